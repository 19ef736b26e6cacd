#include "gui/singleinstance.h"
#include "testsupport/plantedtemp.h"
#include "testsupport/timeoutscale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>
#include <unistd.h>

// The built program started as a process from a scratch folder (its settings live next to it).
class TestControlStartup : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        int exitCode = -1;
        QString output;
    };

    // Variables for the program beside the caller's: an empty value removes one.
    static void apply(QProcessEnvironment& e, const QMap<QString, QString>& env)
    {
        for (auto it = env.begin(); it != env.end(); ++it) {
            if (it.value().isNull())
                e.remove(it.key());
            else
                e.insert(it.key(), it.value());
        }
    }

    Run run(const QTemporaryDir& dir, const QStringList& args, const QMap<QString, QString>& env)
    {
        const QString program = dir.filePath(QStringLiteral("control-gui"));
        if (!QFile::exists(program))
            QFile::link(QStringLiteral(CONTROL_GUI_PROGRAM), program);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        apply(e, env);
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        Run r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.output = QString::fromUtf8(p.readAll());
        return r;
    }

    // The first instance serves messages once its login has failed (or it runs).
    bool readyForMessages(QProcess& p)
    {
        m_firstOutput += QString::fromUtf8(p.readAll());
        return m_firstOutput.contains(QStringLiteral("Authorization error: "));
    }
    QString m_firstOutput;

    static void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    static QStringList entries(const QTemporaryDir& dir)
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private slots:
    void exitsEarly_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--version") << QStringList{"--version"} << "tester" << "" << "ZEDI Control GUI 3.";
        QTest::newRow("-v padded") << QStringList{" -v "} << "tester" << "" << "ZEDI Control GUI 3.";
        QTest::newRow("root") << QStringList{} << "root" << "" << "ZEDI Control GUI should not be run as root!";
        QTest::newRow("USERNAME root") << QStringList{} << "" << "root" << "ZEDI Control GUI should not be run as root!";
        QTest::newRow("version with second argument is no version")
            << QStringList{"--version", "x"} << "root" << "" << "ZEDI Control GUI should not be run as root!";
    }
    void exitsEarly()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, user);
        QFETCH(QString, userName);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const Run r = run(dir, args, {{"USER", user}, {"USERNAME", userName}});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.output.contains(expected), qPrintable(r.output));
        if (expected.contains("root"))
            QVERIFY(!r.output.contains("ZEDI Control GUI 3."));
        // Nothing written next to the program.
        QCOMPARE(entries(dir), QStringList{"control-gui"});
    }

    // The first instance has no database: it waits in the login dialog, with its event loop
    // running. A plain second start hands over and ends; "-ca" closes the first one.
    // A first instance without a database: its login (which loaded the database client library)
    // has failed and it waits in the login dialog, its event loop running.
    void startInLoginDialog(const QTemporaryDir& dir, QProcess& first, const QMap<QString, QString>& env = {})
    {
        const QString program = dir.filePath(QStringLiteral("control-gui"));
        QVERIFY(QFile::link(QStringLiteral(CONTROL_GUI_PROGRAM), program));
        // A fixed language (no database probe) and a profile whose database file is missing,
        // so the login fails whether or not a Firebird server runs here.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config")));
        writeFile(dir.filePath(QStringLiteral("config/control-gui.conf")), "[MAIN]\nLang=ru\n");
        writeFile(dir.filePath(QStringLiteral("config/control-gui_db.conf")),
                  "[DB]\nhost=127.0.0.1\nfile=" + dir.filePath(QStringLiteral("missing.fdb")).toUtf8() + "\n");
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("USER"), QStringLiteral("tester"));
        apply(e, env);
        m_firstOutput.clear();
        first.setProcessEnvironment(e);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(program, QStringList());
        QVERIFY(first.waitForStarted());
        // Lock and socket sit in the user's runtime folder, named after the program file.
        const QString socket =
            SingleInstance::socketPath(SingleInstance::idForProgram(QStringLiteral(CONTROL_GUI_PROGRAM)));
        if (env.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), TestSupport::ScaledMs(20000));
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::Running && readyForMessages(first), TestSupport::ScaledMs(20000));
    }

    void secondStartAndCloseAll()
    {
        QTemporaryDir dir;
        QProcess first;
        startInLoginDialog(dir, first);
        if (QTest::currentTestFailed())
            return;

        const QStringList before = entries(dir);
        const Run second = run(dir, {"db7"}, {{"USER", "tester"}});
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(entries(dir), before);

        const Run closer = run(dir, {" -ca "}, {{"USER", "tester"}});
        QCOMPARE(closer.exitCode, 0);
        QVERIFY(first.waitForFinished(TestSupport::ScaledMs(20000)));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        m_firstOutput += QString::fromUtf8(first.readAll());
        QVERIFY2(m_firstOutput.contains("Closing app on -ca"), qPrintable(m_firstOutput));
    }

    // Ctrl-C at its console and a session's stop end it as a close-all does, at once: the
    // database client library, which takes both signals for a shutdown of its own, left it
    // running until it was killed.
    void endsOnStopSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void endsOnStopSignal()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QProcess first;
        startInLoginDialog(dir, first);
        if (QTest::currentTestFailed())
            return;
        QElapsedTimer stopping;
        stopping.start();
        QCOMPARE(::kill(pid_t(first.processId()), signal), 0);
        const bool ended = first.waitForFinished(TestSupport::ScaledMs(5000));
        const qint64 ms = stopping.elapsed();
        if (!ended) {
            first.kill();
            first.waitForFinished();
        }
        m_firstOutput += QString::fromUtf8(first.readAll());
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after the signal: %2").arg(ms).arg(m_firstOutput.right(2000))));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        qInfo("ended %lld ms after the signal", ms);
    }

    // Another account took the GUI's folder in the shared temporary folder first, with lock files
    // naming a live process of its own there and in the temporary folder itself: the GUI starts,
    // in a private folder recorded in its home, and later starts hand it their argument.
    void startsBesideAnotherAccountsFolder()
    {
        PlantedTemp temp;
        if (!temp.IsValid())
            QSKIP(qPrintable(temp.Error()));
        const QString id = SingleInstance::idForProgram(QStringLiteral(CONTROL_GUI_PROGRAM));
        const QString own = QStringLiteral("zedi-gui-%1").arg(::getuid());
        const QByteArray held = PlantedTemp::LockFileNaming(temp.NobodyProcess(), QStringLiteral("sleep"));
        QVERIFY(temp.AsNobody(QStringLiteral("mkdir -m 755 %1 && printf '%s' '%2' >%1/%3.lock && cp %1/%3.lock %3.lock")
                                  .arg(own, QString::fromUtf8(held), id)));
        const QString home = temp.PrivateFolder(QStringLiteral("home"));
        const QMap<QString, QString> env{{"TMPDIR", temp.Path()}, {"XDG_RUNTIME_DIR", QString()}, {"HOME", home}};
        QTemporaryDir dir;
        QProcess first;
        startInLoginDialog(dir, first, env);
        if (QTest::currentTestFailed())
            return;
        QFile record(home + "/." + own + ".folder");
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString folder = QString::fromUtf8(record.readAll()).trimmed();
        QVERIFY2(folder.startsWith(temp.FilePath(own) + '-'), qPrintable(folder));
        QVERIFY(QFileInfo::exists(folder + '/' + id));
        QVERIFY2(m_firstOutput.contains(QStringLiteral("single instance: %1 belongs to nobody (uid 65534); using %2")
                                            .arg(temp.FilePath(own), folder)),
                 qPrintable(m_firstOutput));

        QMap<QString, QString> second = env;
        second.insert("USER", "tester");
        QCOMPARE(run(dir, {"db7"}, second).exitCode, 0);
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(run(dir, {"-ca"}, second).exitCode, 0);
        QVERIFY(first.waitForFinished(TestSupport::ScaledMs(20000)));
        QCOMPARE(first.exitCode(), 0);
        m_firstOutput += QString::fromUtf8(first.readAll());
        QVERIFY2(m_firstOutput.contains("Closing app on -ca"), qPrintable(m_firstOutput));
    }

    void closeAllWithoutInstance()
    {
        QTemporaryDir dir;
        const Run r = run(dir, {"-ca"}, {{"USER", "tester"}});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(entries(dir), QStringList{"control-gui"});
    }
};

ZEDI_TEST_GUILESS_MAIN(TestControlStartup)
#include "tst_controlstartup.moc"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

    Run run(const QTemporaryDir& dir, const QStringList& args, const QMap<QString, QString>& env)
    {
        const QString program = dir.filePath(QStringLiteral("control-gui"));
        if (!QFile::exists(program))
            QFile::link(QStringLiteral(CONTROL_GUI_PROGRAM), program);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (auto it = env.begin(); it != env.end(); ++it)
            e.insert(it.key(), it.value());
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

    void closeAllWithoutInstance()
    {
        QTemporaryDir dir;
        const Run r = run(dir, {"-ca"}, {{"USER", "tester"}});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(entries(dir), QStringList{"control-gui"});
    }
};

QTEST_GUILESS_MAIN(TestControlStartup)
#include "tst_controlstartup.moc"

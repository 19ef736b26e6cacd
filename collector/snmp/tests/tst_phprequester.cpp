#include "qphprequester.h"
#include "testsupport/timeoutscale.h"
#include "snmptrapreceivers.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The evaluator folders in a temporary folder.
QStringList EvaluatorFolders(const QString& parent)
{
    return QDir(parent).entryList({QStringLiteral("zedi-php-*")}, QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
}

// The account the evaluator runs as: nobody when the test runs as root.
uid_t EvaluatorUid(gid_t* gid)
{
    if (geteuid() == 0)
        if (const passwd* pw = getpwnam("nobody")) {
            *gid = pw->pw_gid;
            return pw->pw_uid;
        }
    *gid = getegid();
    return geteuid();
}

// TMPDIR pointed at a scratch folder the evaluator's account may pass, for a test's life.
class PrivateTemp
{
public:
    PrivateTemp() : m_old(qgetenv("TMPDIR"))
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateTemp() { m_old.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_old); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

class TestPhpRequester : public QObject
{
    Q_OBJECT

    QStringList m_log;
    QTemporaryDir m_bin{QDir::tempPath() + "/zedi php bin-XXXXXX"};
    QString m_php;

    void watch(QPhpRequester* p)
    {
        connect(p, &QPhpRequester::logSignal, this, [this](int level, const QString& text) {
            m_log << QStringLiteral("%1 %2").arg(level).arg(text);
        });
    }
    // The test's interpreter for the evaluator, its log watched, started: true once its first
    // READY (and only one) has come.
    bool startReady(QPhpRequester& php, const QSignalSpy& ready)
    {
        watch(&php);
        php.setPhpProgram(m_php);
        php.startProcessor();
        return QTest::qWaitFor([&] { return ready.count() >= 1; }, TestSupport::ScaledMs(10000)) && ready.count() == 1;
    }
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : m_log)
            n += line.contains(text);
        return n;
    }

private slots:
    void initTestCase()
    {
        const QString php = QStandardPaths::findExecutable("php");
        if (php.isEmpty())
            QSKIP("php-cli is not installed");
        // The interpreter is started as program plus arguments: a path with blanks must work.
        m_php = m_bin.filePath("php");
        QVERIFY(QFile::link(php, m_php));
        QFile::setPermissions(m_bin.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
    }
    void init() { m_log.clear(); }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            qDebug().noquote() << m_log.join('\n');
    }

    void phpString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "abc";
        QTest::newRow("quote and backslash") << "it's C:\\dir\\";
        QTest::newRow("end marker and line feed") << "a?>b\nc\r\n?>";
        QTest::newRow("utf-8") << QString::fromUtf8("Жук ?");
    }
    void phpString()
    {
        QFETCH(QString, text);
        const QString quoted = QPhpRequester::phpString(text);
        QVERIFY(!quoted.contains("?>"));
        QVERIFY(!quoted.contains('\n') && !quoted.contains('\r'));
    }

    // Values reach $IN_DATA unchanged, compareStatus reports only a change, one process serves
    // several blocks, and a result line split across two reads is read whole.
    void evaluate()
    {
        QPhpRequester php;
        watch(&php);
        php.setPhpProgram(m_php);
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QSignalSpy re(&php, &QPhpRequester::RElementStatusChanged);
        QSignalSpy ind(&php, &QPhpRequester::IndicatorChanged);
        QVERIFY(php.isBusy());
        php.startProcessor();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, TestSupport::ScaledMs(10000));
        QVERIFY(!php.isBusy());
        QVERIFY(QFileInfo(php.scriptPath()).permissions() & QFileDevice::ReadOwner);
        QVERIFY(!(QFileInfo(php.scriptPath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
        QVERIFY(!php.scriptPath().startsWith(QCoreApplication::applicationDirPath()));

        const QString nasty = QString::fromUtf8("a'b\\c?>d\ne\\'?> Ж");
        QSnmpTrapVariable v;
        v.oid = ".1.3.6.1.2.1.1.5.0";
        v.value = nasty;
        v.reId = 12;
        v.status = 0;
        const QByteArray logic =
            "$v = $IN_DATA['.1.3.6.1.2.1.1.5.0'];\n"
            "compareStatus($v['RE'], 2, bin2hex($v['VALUE']), $v['RE_STATUS']);\n"
            "compareStatus(13, 0, 'unchanged', 0);\n"
            "global $OUT; fwrite($OUT, 'RE 14 1 par'); fflush($OUT); usleep(300000); fwrite($OUT, \"tial text\\n\");\n";
        php.sendCode(QPhpRequester::buildSEInput({&v}, logic));
        QVERIFY(php.isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, TestSupport::ScaledMs(10000));
        QCOMPARE(re.count(), 2);
        QCOMPARE(re[0][0].toInt(), 12);
        QCOMPARE(re[0][1].toInt(), 2);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(re[0][2].toString().toLatin1())), nasty);
        QCOMPARE(re[1][0].toInt(), 14);
        QCOMPARE(re[1][2].toString(), QString("partial text"));

        v.indValue = "41'5";
        v.status = 1;
        php.sendCode(QPhpRequester::buildIndicatorInput(7, {&v},
            "$v = $IN_DATA['.1.3.6.1.2.1.1.5.0'];\nreturnINDStatus($v['IND'], $v['IND_STATUS'] - 1, '42.5');\n"
            "returnINDStatus('x', 0, 'bad id');\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, TestSupport::ScaledMs(10000));
        QCOMPARE(ind.count(), 1);
        QCOMPARE(ind[0][0].toInt(), 7);
        QCOMPARE(ind[0][1].toInt(), 0);
        QCOMPARE(ind[0][2].toString(), QString("42.5"));
        php.stopProcessor();
    }

    // Argument markers in values stay text: in an element's input they took the element id, in an
    // indicator's input "%5" took the quoted indicator value and ran it as code.
    void markersInValuesStayValues()
    {
        QPhpRequester php;
        watch(&php);
        php.setPhpProgram(m_php);
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QSignalSpy re(&php, &QPhpRequester::RElementStatusChanged);
        QSignalSpy ind(&php, &QPhpRequester::IndicatorChanged);
        php.startProcessor();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, TestSupport::ScaledMs(10000));
        QSnmpTrapVariable v;
        v.oid = ".1.3.6.1.2.1.1.5.0";
        v.value = "%1%2 %3 %4 %5 %99 http:%2F%2Fdevice";
        v.indValue = "%5'.returnREStatus(1,9,'forged').'";
        v.reId = 12;
        v.status = 1;
        php.sendCode(QPhpRequester::buildSEInput({&v}, "$v = $IN_DATA['.1.3.6.1.2.1.1.5.0'];\n"
                                                       "returnREStatus($v['RE'], $v['RE_STATUS'] + 1, bin2hex($v['VALUE']));\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, TestSupport::ScaledMs(10000));
        QCOMPARE(re.count(), 1);
        QCOMPARE(re[0][0].toInt(), 12);
        QCOMPARE(re[0][1].toInt(), 2);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(re[0][2].toString().toLatin1())), v.value);
        php.sendCode(QPhpRequester::buildIndicatorInput(7, {&v}, "$v = $IN_DATA['.1.3.6.1.2.1.1.5.0'];\n"
                                                                "returnINDStatus($v['IND'], $v['IND_STATUS'], "
                                                                "bin2hex($v['VALUE'] . '|' . $v['IND_VALUE']));\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, TestSupport::ScaledMs(10000));
        QCOMPARE(re.count(), 1); // nothing forged
        QCOMPARE(ind.count(), 1);
        QCOMPARE(ind[0][0].toInt(), 7);
        QCOMPARE(ind[0][1].toInt(), 1);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(ind[0][2].toString().toLatin1())), v.value + "|" + v.indValue);
        php.stopProcessor();
    }

    // The logic cannot run programs or write outside its folder, and a failing block does not
    // stop the child.
    void confined()
    {
        QPhpRequester php;
        watch(&php);
        php.setPhpProgram(m_php);
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QSignalSpy re(&php, &QPhpRequester::RElementStatusChanged);
        php.startProcessor();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, TestSupport::ScaledMs(10000));
        QTemporaryDir outside;
        const QString target = outside.filePath("escaped");
        php.sendCode(QPhpRequester::buildSEInput({}, QStringLiteral("@file_put_contents('%1', 'x');\n"
                                                                  "returnREStatus(1, 0, function_exists('exec') && is_callable('exec') ? 'exec' : 'none');\n"
                                                                  "exec('touch %1');\n").arg(target).toUtf8()));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, TestSupport::ScaledMs(10000));
        QVERIFY(!QFile::exists(target));
        QVERIFY(count("STDERROR") > 0);
        if (geteuid() == 0)
            QVERIFY(php.command().contains("setpriv"));
        php.sendCode(QPhpRequester::buildSEInput({}, "returnREStatus(3, 1, 'alive');\n"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, TestSupport::ScaledMs(10000));
        QCOMPARE(re.last()[2].toString(), QString("alive"));
        php.stopProcessor();
        QCOMPARE(count("fail"), 0);
    }

    // As root the evaluator runs as another account: a temporary folder of the owner's own (mode
    // 0700, as the benchmarks' guard sets TMPDIR) would keep it from its script, and it ended at
    // every start. Its folder then lies where that account can reach it; twice.
    void startsBesideAPrivateTempFolder()
    {
        if (geteuid() != 0)
            QSKIP("needs root: only root hands the evaluator to another account");
        QTemporaryDir privateTemp;
        QVERIFY(QFile::setPermissions(privateTemp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
        const auto restore = qScopeGuard([&] { oldTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp); });
        for (int round = 0; round < 2; ++round) {
            QPhpRequester php;
            QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
            QVERIFY(startReady(php, ready));
            QVERIFY2(!php.scriptPath().startsWith(privateTemp.path()), qPrintable(php.scriptPath()));
            QCOMPARE(count("do restart"), 0);
            php.stopProcessor();
        }
    }

    // A killed child is restarted and becomes ready again; the stop ends it for good.
    void restartAndStop()
    {
        QPhpRequester php;
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QVERIFY(startReady(php, ready));
        const qint64 first = php.processId();
        QVERIFY(first > 0);
        ::kill(pid_t(first), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, TestSupport::ScaledMs(15000));
        QCOMPARE(count("do restart"), 1);
        QVERIFY(php.processId() != first);
        php.stopProcessor();
        QCOMPARE(php.processId(), qint64(0));
        QTest::qWait(200);
        QCOMPARE(count("do restart"), 1);
    }

    // A child that ends once the program's event loop has ended (the signal that stops the
    // program reached it too) is not started again: the requester's thread runs on into the stop,
    // and a child started there would only wait to be killed by it, or outlive a stop cut short.
    void noRestartOnceTheProgramStops()
    {
        QPhpRequester php;
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QVERIFY(startReady(php, ready));
        const qint64 first = php.processId();
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        ::kill(pid_t(first), SIGTERM);
        // After a short run the restart waits a second; then it finds the program stopping.
        QTRY_COMPARE_WITH_TIMEOUT(count("do restart"), 1, TestSupport::ScaledMs(10000));
        QTRY_COMPARE_WITH_TIMEOUT(count("not started: the program stops"), 1, TestSupport::ScaledMs(10000));
        QCOMPARE(php.processId(), qint64(0));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(count("PHPR: started"), 1);
        php.stopProcessor();
    }

    // A restart that finds the process's descriptors used up fails to start: the evaluator says
    // so once and keeps trying, and starts once descriptors are free again; a second shortage
    // is said and ridden out the same way.
    void restartOutOfDescriptors()
    {
        QPhpRequester php;
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QVERIFY(startReady(php, ready));
        rlimit limit{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        const rlimit before = limit;
        for (int round = 1; round <= 2; ++round) {
            {
                // Every descriptor under a lowered limit taken, as by a flood of peers; given back
                // at the end of this block however it ends: the test functions after this one need them.
                std::vector<int> taken;
                const auto giveBack = qScopeGuard([&] {
                    for (int fd : taken)
                        ::close(fd);
                    ::setrlimit(RLIMIT_NOFILE, &before);
                });
                limit.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
                QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
                for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                    taken.push_back(fd);
                QCOMPARE(errno, EMFILE);
                ::kill(pid_t(php.processId()), SIGKILL);
                QTRY_COMPARE_WITH_TIMEOUT(count("ALARM: fail to start"), round, TestSupport::ScaledMs(15000));
            }
            rlimit now{};
            QVERIFY(::getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur == before.rlim_cur);
            QTRY_COMPARE_WITH_TIMEOUT(ready.count(), round + 1, TestSupport::ScaledMs(15000));
            QCOMPARE(count("started again after its start failed"), round);
        }
        QCOMPARE(count("do not try to restart"), 0);
        php.stopProcessor();
    }

    // The folder lives as long as the requester runs its evaluator: two restarts of a killed
    // child and a second start keep the one folder the child runs from; the stop, or the end of a
    // requester never stopped, takes it.
    void folderLivesWithTheEvaluator()
    {
        PrivateTemp temp;
        for (const bool stop : {true, false}) {
            {
                QPhpRequester php;
                QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
                QVERIFY(startReady(php, ready));
                const QFileInfo folder(QFileInfo(php.scriptPath()).absolutePath());
                QCOMPARE(folder.absolutePath(), temp.path());
                QCOMPARE(EvaluatorFolders(temp.path()), QStringList{folder.fileName()});
                for (int restart = 1; restart <= 2; ++restart) {
                    ::kill(pid_t(php.processId()), SIGKILL);
                    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1 + restart, TestSupport::ScaledMs(15000));
                    QCOMPARE(EvaluatorFolders(temp.path()), QStringList{folder.fileName()});
                }
                const qint64 child = php.processId();
                php.startProcessor();
                QCOMPARE(php.processId(), child);
                QCOMPARE(QFileInfo(php.scriptPath()).absolutePath(), folder.absoluteFilePath());
                QCOMPARE(EvaluatorFolders(temp.path()), QStringList{folder.fileName()});
                if (stop) {
                    php.stopProcessor();
                    QCOMPARE(EvaluatorFolders(temp.path()), QStringList());
                }
            }
            QCOMPARE(EvaluatorFolders(temp.path()), QStringList());
        }
    }

    // At its start the requester removes the folders owners that ended without their stop left
    // (two of them here), and nothing that might be another's or still in use.
    void removesOnlyStaleFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by killed owners") << "stale" << true;
        QTest::newRow("holds another file") << "extra file" << false;
        QTest::newRow("script is a link") << "script link" << false;
        QTest::newRow("open to others") << "mode 0755" << false;
        QTest::newRow("of another account") << "other owner" << false;
        QTest::newRow("a link named as ours") << "folder link" << false;
        QTest::newRow("named otherwise") << "other name" << false;
        QTest::newRow("an evaluator still runs from it") << "named by a process" << false;
        QTest::newRow("its requester still runs") << "locked" << false;
    }
    void removesOnlyStaleFolders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        gid_t gid = 0;
        const uid_t uid = EvaluatorUid(&gid);
        if (kind == "other owner" && geteuid() != 0)
            QSKIP("needs root: only root makes a folder of another account");
        PrivateTemp temp;
        QStringList names{QStringLiteral("zedi-php-Ab12Cd")};
        if (kind == "stale")
            names << QStringLiteral("zedi-php-Zz9Yy8");
        if (kind == "other name")
            names = QStringList{QStringLiteral("zedi-php-Ab12C"), QStringLiteral("zedi-phpx-Ab12Cd")};
        // A folder as a killed owner's evaluator left it, then changed as the row says.
        const auto make = [&](const QString& path) {
            QDir().mkpath(path);
            QFile script(path + "/eval-shell.php");
            script.open(QIODevice::WriteOnly);
            script.write("<?php\n");
            script.close();
            ::chmod(QFile::encodeName(path).constData(), 0700);
            ::chmod(QFile::encodeName(script.fileName()).constData(), 0600);
            const uid_t owner = kind == "other owner" ? 0 : uid;
            return ::chown(QFile::encodeName(path).constData(), owner, gid) == 0
                && ::chown(QFile::encodeName(script.fileName()).constData(), owner, gid) == 0;
        };
        std::unique_ptr<QPhpRequester> holder;
        QProcess namer;
        const auto endNamer = qScopeGuard([&] { namer.kill(); namer.waitForFinished(); });
        if (kind == "locked") {
            // A requester whose evaluator is not running (here it cannot start): only its lock
            // tells that its folder is in use.
            holder = std::make_unique<QPhpRequester>();
            holder->setPhpProgram(m_bin.filePath("no-such-php"));
            holder->startProcessor();
            QVERIFY(QFile::exists(holder->scriptPath()));
            names = QStringList{QFileInfo(QFileInfo(holder->scriptPath()).absolutePath()).fileName()};
        }
        for (const QString& name : names) {
            const QString path = temp.path() + "/" + name;
            if (kind == "locked")
                break;
            if (kind == "folder link") {
                QTemporaryDir target;
                target.setAutoRemove(false);
                QVERIFY(make(target.path()));
                QVERIFY(QFile::link(target.path(), path));
                continue;
            }
            QVERIFY(make(path));
            if (kind == "extra file") {
                QFile other(path + "/other");
                QVERIFY(other.open(QIODevice::WriteOnly));
            } else if (kind == "script link") {
                // Of the evaluator's account, pointing at a file elsewhere.
                const QString real = temp.path() + "/real-" + name;
                QVERIFY(QFile::rename(path + "/eval-shell.php", real));
                QVERIFY(QFile::link(real, path + "/eval-shell.php"));
                QCOMPARE(::lchown(QFile::encodeName(path + "/eval-shell.php").constData(), uid, gid), 0);
            } else if (kind == "mode 0755") {
                QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0755), 0);
            } else if (kind == "named by a process") {
                namer.start("sh", {"-c", "sleep 120", "open_basedir=" + path});
                QVERIFY(namer.waitForStarted());
            }
        }
        const QStringList before = EvaluatorFolders(temp.path());

        QPhpRequester php;
        QSignalSpy ready(&php, &QPhpRequester::Ready2Process);
        QVERIFY(startReady(php, ready));
        const QString own = QFileInfo(QFileInfo(php.scriptPath()).absolutePath()).fileName();
        QStringList expected = before;
        if (removed)
            for (const QString& name : names)
                expected.removeAll(name);
        expected << own;
        expected.sort();
        QCOMPARE(EvaluatorFolders(temp.path()), expected);
        QCOMPARE(count("Removed the folder"), removed ? names.size() : 0);
        php.stopProcessor();
        // A folder kept is kept whole.
        const QDir kept(temp.path() + "/" + names[0]);
        if (!removed && kept.exists() && !QFileInfo(kept.path()).isSymLink())
            QVERIFY(kept.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).contains("eval-shell.php"));
    }

    void phpMissing()
    {
        QPhpRequester php;
        watch(&php);
        php.setPhpProgram(m_bin.filePath("no-such-php"));
        php.startProcessor();
        QTRY_COMPARE(count("0 PHPR: fail to start (CRITICAL - do not try to restart)"), 1);
        QTest::qWait(100);
        QCOMPARE(count("do restart"), 0);
        QVERIFY(php.isBusy());
    }
};

QObject* NewTestPhpRequester()
{
    return new TestPhpRequester;
}

#include "tst_phprequester.moc"

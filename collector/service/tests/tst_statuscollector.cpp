// The collector: its settings file read in process, and the built program copied into a scratch
// folder and run with --run on the embedded database, spoken to over P3 on 127.0.0.1.
#include <QtTest>
#include "testsupport/timeoutscale.h"
#include "testsupport/mediaports.h"
#include "testsupport/peerflood.h"
#include "testsupport/testmain.h"
#include "testsupport/messagetail.h"
#include "testsupport/evaluatorfolders.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cmainthreadprocessor.h"
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "holdingrelay.h"
#include "p3testclient.h"
#include "scannertestsupport.h"
#include "netnstest.h"
#include "protocols/p7/p7protocol.h"
#include "settings/qinifile.h"
#include "transport/tpktframe.h"

#include <sys/resource.h>

using namespace P3Protocol;

namespace {

bool TcpPortFree(quint16 port)
{
    QTcpServer server;
    return server.listen(QHostAddress::Any, port);
}

// The program in a scratch folder of its own: it writes its settings, logs and database there.
class CollectorRun
{
public:
    CollectorRun()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    }
    ~CollectorRun()
    {
        if (QTest::currentTestFailed()) {
            QFile dump(QDir::temp().filePath(QStringLiteral("status-collector-failed.log")));
            if (dump.open(QIODevice::WriteOnly))
                dump.write(m_output);
        }
        kill();
    }

    // SIGKILL, and what its stop would have removed: its evaluator's folder.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const QStringList folders = TestSupport::EvaluatorFoldersOf(m_process.processId());
        m_process.kill();
        m_process.waitForFinished(TestSupport::ScaledMs(5000));
        TestSupport::RemoveFolders(folders);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString confPath() const { return path(QStringLiteral("status-collector.conf")); }
    // The built-in database restored and patched as "db/REZE.FDB"; its path, or empty with the
    // reason in *error.
    QString patchedDatabase(QString* error) const
    {
        const QString file = path(QStringLiteral("db/REZE.FDB"));
        *error = QDir().mkpath(path(QStringLiteral("db"))) ? FbTest::makePatchedDatabase(file) : QStringLiteral("no folder db");
        return error->isEmpty() ? file : QString();
    }

    // Descriptors the program may open (0: what the test has), as a service unit's limit.
    int descriptorLimit = 0;
    // The folder the program is started in (empty: its own).
    QString workingDirectory;

    // "@P3@" in the settings stands for a free port chosen at each start (p3Port()): another
    // process may take a port between its choice and the program's bind, so a start whose
    // program could not open it is made again with another.
    bool start(const QByteArray& conf = QByteArray())
    {
        if (!conf.contains("@P3@"))
            return launch(conf);
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_p3Port = FreeTcpPort();
            QByteArray filled = conf;
            filled.replace("@P3@", QByteArray::number(m_p3Port));
            if (!launch(filled))
                return false;
            const QString line = waitForLine(QStringLiteral("P3 SERVER ON PORT <%1> - ").arg(m_p3Port));
            if (!line.contains(QStringLiteral("FAILED TO OPEN PORT")))
                return !line.isEmpty();
            kill();
        }
        return false;
    }
    quint16 p3Port() const { return m_p3Port; }
    qint64 processId() const { return m_process.processId(); }

private:
    bool launch(const QByteArray& conf)
    {
        const QString program = path(QStringLiteral("status-collector"));
        if (!m_dir.isValid() || (!QFile::exists(program) && !QFile::copy(QStringLiteral(STATUS_COLLECTOR_BINARY), program)))
            return false;
        m_output.clear();
        if (!conf.isNull()) {
            QFile file(confPath());
            if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size())
                return false;
        }
        m_process.setWorkingDirectory(workingDirectory.isEmpty() ? m_dir.path() : workingDirectory);
        if (descriptorLimit > 0)
            m_process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -n %1 && exec \"$0\" --run").arg(descriptorLimit), program});
        else
            m_process.start(program, {QStringLiteral("--run")});
        return m_process.waitForStarted(TestSupport::ScaledMs(10000));
    }

public:
    // Waits until a line holding the text has been written; returns that line.
    QString waitForLine(const QString& text, int timeoutMs = TestSupport::ScaledMs(20000))
    {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& line : lines())
                    if (line.contains(text)) {
                        found = line;
                        return true;
                    }
                return m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return found;
    }
    // The lines written whole: what follows the last line end is not one yet, so that the
    // count of lines so far is the index of the next line.
    QStringList lines() const
    {
        QStringList whole = QString::fromUtf8(m_output).split(QLatin1Char('\n'));
        whole.removeLast();
        return whole;
    }
    QString output() const { return QString::fromUtf8(m_output); }
    // The end of the output, where a wait that failed stood (a message keeps only its start), or
    // the start of a sanitizer report.
    QString tail() const { return TestSupport::FailureTail(output()); }

    // SIGINT as from the terminal (or another signal); the exit code, or -1 when it did not end
    // in time or not by its own stop.
    int interrupt(int timeoutMs = TestSupport::ScaledMs(20000), int signal = SIGINT)
    {
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(timeoutMs)) {
            m_output += m_process.readAll() + QByteArray("\n[still running after the signal]\n");
            return -1;
        }
        m_output += m_process.readAll();
        if (m_process.exitStatus() != QProcess::NormalExit)
            m_output += QByteArray("\n[ended abnormally: ") + m_process.errorString().toUtf8() + "]\n";
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_p3Port = 0;
};

// Index of the first line holding text, or -1.
int LineIndex(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

// Keep-alives every 100 ms, each with its own command id, and the delay of every answer.
class KeepAliveClock
{
public:
    explicit KeepAliveClock(P3Client& client) : m_client(client)
    {
        m_clock.start();
        QObject::connect(&m_client.socket, &QTcpSocket::readyRead, &m_client, [this] {
            for (int i = m_client.packets.size() - 1; i >= 0; --i) {
                P3CollectorStatus st;
                if (P3CollectorStatus::Read(m_client.packets.at(i), st) && m_unanswered.contains(st.cmdID)) {
                    delays.append(m_clock.elapsed() - m_unanswered.take(st.cmdID));
                    m_client.packets.removeAt(i);
                }
            }
        });
        QObject::connect(&m_ticker, &QTimer::timeout, &m_client, [this] {
            if (m_client.socket.state() != QAbstractSocket::ConnectedState)
                return;
            P3KeepAlive ka;
            ka.cmdID = m_nextId++;
            ka.periodMs = 1000;
            m_client.send(ka);
            m_unanswered.insert(ka.cmdID, m_clock.elapsed());
            if (onSend)
                onSend();
        });
    }
    void start() { m_ticker.start(100); }
    // Stops sending; true once every keep-alive sent is answered.
    bool stop()
    {
        m_ticker.stop();
        return QTest::qWaitFor([&] { return m_unanswered.isEmpty(); }, P3Client::AnswerWaitMs);
    }
    int unanswered() const { return m_unanswered.size(); }
    // The longest wait so far, answered or not.
    qint64 longest() const
    {
        qint64 longest = delays.isEmpty() ? 0 : *std::max_element(delays.begin(), delays.end());
        for (const qint64 sent : m_unanswered)
            longest = qMax(longest, m_clock.elapsed() - sent);
        return longest;
    }
    QVector<qint64> delays;
    std::function<void()> onSend;

private:
    P3Client& m_client;
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QHash<quint32, qint64> m_unanswered;
    quint32 m_nextId = 100;
};

// The collector on a Firebird server behind a relay (a network of the test's own: the relay on
// the server's usual port of 127.0.0.1, the server on one of its own) and a monitored element
// behind a private snmpd, with P7 on.
struct RelayedCollector
{
    FbTest::PrivateServer server;
    FbTest::HoldingRelay relay;
    SnmpTestSupport::SnmpDaemon snmpd;
    CollectorRun run;
    int param = -1;
    FbTest::ServerInfo info;
    QString file;
    quint16 trapPort = 0;

    // Empty once the collector runs; *skip says what is missing here. An answer bound of 0 leaves
    // the shipped one.
    QString start(int answerBound, QString* skip)
    {
        info = server.Start();
        if (!info.available) {
            *skip = info.skipReason;
            return QString();
        }
        if (relay.Start(quint16(info.port), 3050) != 3050)
            return QStringLiteral("the relay cannot listen on port 3050");
        snmpd.addConfigLine(QStringLiteral("sysName zedi-held"));
        QString error;
        if (!snmpd.start(&error))
            return error;
        file = QDir(info.dataDir).filePath(QStringLiteral("REZE.FDB"));
        error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty())
            return error;
        {
            CZURVDatabase model(info.host, file, info.user, info.password, FbTest::uniqueConnectionName(QStringLiteral("model")));
            if (!model.open())
                return model.lastError().text();
            for (const QString& sql : ScannerTest::MonitoredElement(snmpd.port()))
                if (!FbTest::runStatement(&model, sql))
                    return sql;
            param = FbTest::firstValue(&model, QStringLiteral("select param_id from tb_snmp_param_statuses where re_id = 501")).toInt();
        }
        if (param <= 0)
            return QStringLiteral("the monitored element has no parameter");
        trapPort = FreeUdpPort();
        const QString bound = answerBound > 0 ? QStringLiteral("DatabaseAnswerMs=%1\n").arg(answerBound) : QString();
        if (!run.start(QStringLiteral("[MAIN]\nLogLevel=12\nTrapACLs=\nRestoreIntervalMs=100\n%1"
                                      "[DB]\nServer=127.0.0.1\nFile=%2\nLogin=%3\nPassword=%4\n[TRAP]\nForwardPort=%5\n"
                                      "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n[P7]\nEnable=1\nAllowedNetworks=127.0.0.0/8\n")
                           .arg(bound, file, info.user, info.password)
                           .arg(trapPort)
                           .toUtf8()))
            return run.tail();
        return QString();
    }
    // A value of the database read past the relay.
    QVariant stored(const QString& sql) const
    {
        CZURVDatabase direct(info.host, file, info.user, info.password, FbTest::uniqueConnectionName(QStringLiteral("direct")));
        return direct.open() ? FbTest::firstValue(&direct, sql) : QVariant();
    }
    // A call record of element 500 (127.0.0.1) as snmptrapd forwards the agent's trap.
    void sendTalkRecord(const QByteArray& button) const
    {
        const QByteArray record = "op=0,chan_id=3,flags=1,start=1700000000000,dur=12,button=" + button + ",called=100";
        const QByteArray forward = "localhost\nUDP: [127.0.0.1]:40000->[127.0.0.1]:162\n.1.3.6.1.2.1.1.3.0 0:0:00:01.00\n"
                                   ".1.3.6.1.6.3.1.1.4.1.0 .1.3.6.1.4.1.120312.3.10.4\n.1.3.6.1.4.1.120312.3.1.11.0 "
            + record.toHex() + "\n";
        QUdpSocket().writeDatagram(forward, QHostAddress::LocalHost, trapPort);
    }
    // A terminal's P7 announcement from the socket; true once it is answered within ms.
    static bool announce(QUdpSocket& terminal, quint16 hardwareId, quint32 reqId, int ms)
    {
        P7Protocol::P7_ANONCE_PACKET rec;
        rec.reqID = reqId;
        rec.hID = hardwareId;
        // An element of its own is made for it: the database refuses a loopback address.
        rec.seIP = QHostAddress(QStringLiteral("10.9.8.%1").arg(hardwareId % 200 + 1)).toIPv4Address();
        QByteArray datagram;
        rec.Write(datagram);
        terminal.writeDatagram(datagram, QHostAddress::LocalHost, 50001);
        return QTest::qWaitFor(
            [&] {
                while (terminal.hasPendingDatagrams()) {
                    QByteArray answer(int(terminal.pendingDatagramSize()), '\0');
                    terminal.readDatagram(answer.data(), answer.size());
                    QByteArray payload;
                    P7Protocol::P7_ANONCE_ANS_PACKET_CL ans;
                    if (P7Protocol::SplitDatagram(answer, payload) && P7Protocol::P7_ANONCE_ANS_PACKET_CL::Read(payload, ans)
                        && ans.reqID == reqId)
                        return true;
                }
                return false;
            },
            ms);
    }
    // A value of the element polled and stored since the line at index from.
    bool storedSince(int from) const
    {
        const QString stored = QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=zedi-held").arg(param).arg(ScannerTest::SysName);
        return LineIndex(run.lines().mid(from), stored) >= 0;
    }
};

} // namespace

// Starts a RelayedCollector in a network of the test's own (the test runs again there), or
// skips where a prerequisite is missing.
#define START_RELAYED_COLLECTOR(collector, answerBound)                                                 \
    do {                                                                                                \
        if (!m_fbSkip.isEmpty())                                                                        \
            QSKIP(qPrintable(m_fbSkip));                                                                \
        const QString missing = ScannerTest::MissingPrerequisite();                                     \
        if (!missing.isEmpty())                                                                         \
            QSKIP(qPrintable(missing));                                                                 \
        ZEROCONF_IN_OWN_NAMESPACE();                                                                    \
        ZEROCONF_IP(QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")); \
        QString skip;                                                                                   \
        const QString error = (collector).start((answerBound), &skip);                                  \
        if (!skip.isEmpty())                                                                            \
            QSKIP(qPrintable(skip));                                                                    \
        QVERIFY2(error.isEmpty(), qPrintable(error));                                                   \
    } while (false)

class TestStatusCollector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void collectorStatusFromP5_data();
    void collectorStatusFromP5();
    void settingsFile_data();
    void settingsFile();
    void firstStartWithoutSettings();
    void statusTrapToPort162();
    void p3RefusesPeersOutsideAllowedNetworks();
    void sigtermWithItsEvaluatorStopsInOrder_data();
    void sigtermWithItsEvaluatorStopsInOrder();
    void p3AgainstRunningCollector();
    void p3AnsweredWhileDatabasePatches();
    void p3RestoresFromLanHosts();
    void p5PairElectsOneMain();
    void p5WithoutKeyRunsAlone();
    void p7FloodLeavesP3Answering_data();
    void p7FloodLeavesP3Answering();
    void peerFloodsFoldTheLog_data();
    void peerFloodsFoldTheLog();
    void heldDatabaseLinksLeavePollingAndP3();
    void everyDatabaseLinkHeldLeavesP3Answering();
    void busyMonitoringRefusesBackupsAsBackups();
    void lockedOptionRowLeavesP3Answering();
    void killedInsideTheRestoreSwapKeepsItsData();
    void killedCollectorsEvaluatorFolderGoes();

private:
    QString m_fbSkip;
};

void TestStatusCollector::initTestCase()
{
    if (!FbTest::prepareEmbedded(&m_fbSkip) && m_fbSkip.isEmpty())
        m_fbSkip = QStringLiteral("embedded Firebird not usable");
}

void TestStatusCollector::collectorStatusFromP5_data()
{
    QTest::addColumn<int>("p5");
    QTest::addColumn<int>("collector");
    QTest::newRow("INIT") << 0 << 0;
    QTest::newRow("MAIN") << 1 << 2;
    QTest::newRow("SYNC") << 2 << 3;
    QTest::newRow("STANDBY") << 3 << 4;
    QTest::newRow("STANDALONE") << 254 << 1;
    QTest::newRow("NONE") << 255 << 0;
    QTest::newRow("other value passed on") << 7 << 7;
}

void TestStatusCollector::collectorStatusFromP5()
{
    QFETCH(int, p5);
    QFETCH(int, collector);
    QCOMPARE(int(CMainThreadProcessor::collectorStatusFromP5(quint8(p5))), collector);
}

void TestStatusCollector::settingsFile_data()
{
    QTest::addColumn<QByteArray>("content");     // null: no file
    QTest::addColumn<QStringList>("fileChecks"); // "GROUP/Key=value", "GROUP/Key" absent when "!GROUP/Key"
    QTest::addColumn<QStringList>("recordChecks");

    QTest::newRow("P5/Port missing: all eight P5 keys written")
        << QByteArray("[MAIN]\nLogLevel=3\n")
        << QStringList{"P5/Port=0", "P5/Points=", "P5/Group=1", "P5/Priority=0", "P5/KeepAliveInterval=1000",
                       "P5/KeepAliveTimeOut=1500", "P5/KeepAliveRepeat=1", "P5/DBSyncMethod=0", "MAIN/LogLevel=3",
                       "MAIN/TrapACLs=192.168.12.1,192.168.12.2", "MAIN/NetworkList="}
        << QStringList{"logLevel=3", "p5Port=0"};
    QTest::newRow("P5/Port 0 leaves the other P5 keys alone")
        << QByteArray("[P5]\nPort=0\nGroup=abc\n") << QStringList{"P5/Group=abc", "!P5/Points"}
        << QStringList{"p5Port=0", "p5Group=1"};
    QTest::newRow("P5/Port abc replaced with the defaults")
        << QByteArray("[P5]\nPort=abc\nGroup=7\n") << QStringList{"P5/Port=0", "P5/Group=1"}
        << QStringList{"p5Port=0", "p5Group=1"};
    QTest::newRow("P5 values read when a port is set, a bad number gives 0")
        << QByteArray("[P5]\nPort=5005\nGroup=x\nPriority=3\n") << QStringList{"P5/Group=x", "!P5/Points"}
        << QStringList{"p5Port=5005", "p5Group=0", "p5Priority=3"};
    QTest::newRow("misspelled DB/Sever moved to DB/Server")
        << QByteArray("[DB]\nSever=10.0.0.5\nFile=/x/y.fdb\n") << QStringList{"DB/Server=10.0.0.5", "!DB/Sever"}
        << QStringList{"dbServer=10.0.0.5", "dbFile=/x/y.fdb"};
    QTest::newRow("empty DB/Server is the embedded database")
        << QByteArray("[DB]\nServer=\n") << QStringList{"DB/Server="} << QStringList{"dbServer="};
    QTest::newRow("empty TrapACLs stays empty") << QByteArray("[MAIN]\nTrapACLs=\n") << QStringList{"MAIN/TrapACLs="}
                                                << QStringList{"trapACLs="};
    QTest::newRow("blank LogAddress is the default")
        << QByteArray("[MAIN]\nLogAddress=\"   \"\n") << QStringList() << QStringList{"logAddress=0.0.0.0:0"};
    QTest::newRow("unreadable LogLevel is 2") << QByteArray("[MAIN]\nLogLevel=x\n") << QStringList{"MAIN/LogLevel=x"}
                                              << QStringList{"logLevel=2"};
    QTest::newRow("P7/Priority without P7/Enable reset")
        << QByteArray("[P7]\nPriority=5\n") << QStringList{"P7/Enable=0", "P7/Priority=0", "P7/ZCStartSubnet=1"}
        << QStringList{"p7Enable=0", "p7Priority=0"};
    QTest::newRow("P7 completed when enabled") << QByteArray("[P7]\nEnable=2\nPriority=q\n")
                                               << QStringList{"P7/Priority=0", "P7/ZCStartSubnet=1"}
                                               << QStringList{"p7Enable=1", "p7Priority=0"};
    QTest::newRow("P3 listen address and networks read, never written")
        << QByteArray("[P3]\nListenAddress=127.0.0.1\nAllowedNetworks=10.1.0.0/16\n")
        << QStringList() << QStringList{"p3ListenAddress=127.0.0.1", "p3AllowedNetworks=10.1.0.0/16"};
    // One past a field's width reads as no number, never as its low bits; at the width it is taken.
    QTest::newRow("past a narrow field is no number")
        << QByteArray("[MAIN]\nLogLevel=256\n[P3]\nPort=65537\n[TRAP]\nForwardPort=zz\n") << QStringList{"P3/Port=65537"}
        << QStringList{"logLevel=2", "p3Port=39001", "trapForwardPort=162"};
    QTest::newRow("P5/Port past 16 bits is no port")
        << QByteArray("[P5]\nPort=65536\nGroup=7\n") << QStringList{"P5/Port=0", "P5/Group=1"}
        << QStringList{"p5Port=0", "p5Group=1"};
    QTest::newRow("P5 values at and past their widths")
        << QByteArray("[P5]\nPort=65535\nGroup=65536\nPriority=255\n") << QStringList{"P5/Group=65536"}
        << QStringList{"p5Port=65535", "p5Group=0", "p5Priority=255"};
    QTest::newRow("P5/Priority past 8 bits")
        << QByteArray("[P5]\nPort=5005\nGroup=65535\nPriority=256\n") << QStringList()
        << QStringList{"p5Group=65535", "p5Priority=0"};
}

void TestStatusCollector::settingsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fileChecks);
    QFETCH(QStringList, recordChecks);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status-collector.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    CMainThreadProcessor processor(path, nullptr);
    processor.ReadSettings();
    const CollectorSettings& s = processor.Settings();
    const QMap<QString, QString> record{{"logLevel", QString::number(s.logLevel)},
                                        {"logAddress", s.logAddress},
                                        {"trapACLs", s.trapACLs},
                                        {"dbServer", s.dbServer},
                                        {"dbFile", s.dbFile},
                                        {"trapForwardPort", QString::number(s.trapForwardPort)},
                                        {"p3Port", QString::number(s.p3Port)},
                                        {"p3ListenAddress", s.p3ListenAddress},
                                        {"p3AllowedNetworks", s.p3AllowedNetworks},
                                        {"p7Enable", QString::number(int(s.p7Enable))},
                                        {"p7Priority", QString::number(s.p7Priority)},
                                        {"p5Port", QString::number(s.p5Port)},
                                        {"p5Group", QString::number(s.p5Group)},
                                        {"p5Priority", QString::number(s.p5Priority)}};
    for (const QString& check : recordChecks) {
        const QString name = check.section(QLatin1Char('='), 0, 0);
        QVERIFY2(record.contains(name), qPrintable(name));
        QCOMPARE(record.value(name), check.section(QLatin1Char('='), 1));
    }

    QIniFile ini(path);
    QVERIFY(ini.Load());
    for (const QString& check : fileChecks) {
        const bool absent = check.startsWith(QLatin1Char('!'));
        const QString key = check.mid(absent ? 1 : 0).section(QLatin1Char('='), 0, 0);
        const QString group = key.section(QLatin1Char('/'), 0, 0);
        const QString name = key.section(QLatin1Char('/'), 1);
        if (absent) {
            QVERIFY2(!ini.Contains(group, name), qPrintable(key));
            continue;
        }
        QVERIFY2(ini.Contains(group, name), qPrintable(key));
        QCOMPARE(ini.Value(group, name), check.section(QLatin1Char('='), 1));
    }
}

void TestStatusCollector::firstStartWithoutSettings()
{
    if (!TcpPortFree(39001))
        QSKIP("port 39001 is in use on this host");
    // Started from another folder, which stays its working folder: what it writes lies beside the
    // program all the same.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    CollectorRun run;
    run.workingDirectory = elsewhere.path();
    QVERIFY(run.start());
    QVERIFY2(!run.waitForLine(QStringLiteral("SNMP SCANNER ON [")).isEmpty(), qPrintable(run.tail()));
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(run.processId())).canonicalFilePath(),
             QFileInfo(elsewhere.path()).canonicalFilePath());
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // The file: the 19 keys of a first start, owner-only (it holds the database password).
    QFile conf(run.confPath());
    QVERIFY(conf.exists());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(run.confPath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QIniFile ini(run.confPath());
    QVERIFY(ini.Load());
    QStringList keys;
    for (const QString& group : ini.Sections())
        for (const QString& key : ini.Keys(group))
            keys << group + QLatin1Char('/') + key;
    QCOMPARE(keys, (QStringList{"MAIN/LogLevel", "MAIN/LogAddress", "MAIN/TrapACLs", "MAIN/NetworkList", "DB/Server",
                                "DB/File", "DB/Login", "DB/Password", "TRAP/ForwardPort", "P3/Port", "P7/Enable",
                                "P5/Port", "P5/Points", "P5/Group", "P5/Priority", "P5/KeepAliveInterval",
                                "P5/KeepAliveTimeOut", "P5/KeepAliveRepeat", "P5/DBSyncMethod"}));
    QCOMPARE(ini.Value("DB", "Server"), QStringLiteral("127.0.0.1"));
    QCOMPARE(ini.Value("MAIN", "LogLevel"), QStringLiteral("8"));

    // The start lines in their order; the password itself is never written.
    const QStringList lines = run.lines();
    const int started = LineIndex(lines, QStringLiteral("SYSTEM STARTED [ZEDI SNMP collector (app mode)"));
    const int warning = LineIndex(lines, QStringLiteral("database password is the built-in default"));
    const int p3 = LineIndex(lines, QStringLiteral("P3 SERVER ON PORT <39001> - SUCCESSFULLY STARTED"));
    const int p5 = LineIndex(lines, QStringLiteral("P5: P5 server port is empty!"));
    const int trap = LineIndex(lines, QStringLiteral("SNMP TRAP RECEIVER[int] ON PORT <162> - "));
    const int scanner = LineIndex(lines, QStringLiteral("SNMP SCANNER ON [127.0.0.1:/var/zedi/base/REZE.FDB] - "));
    QVERIFY2(started >= 0 && warning > started && p3 > warning && p5 > p3 && trap > p5 && scanner > trap,
             qPrintable(run.tail()));
    QVERIFY(!run.output().contains(QLatin1String(CollectorSettings::DefaultPassword)));
    // The database folder is missing here: the scanner is refused rather than working at "/".
    if (!QFileInfo(QStringLiteral("/var/zedi/base")).isDir())
        QVERIFY2(lines.at(scanner).contains(QStringLiteral("FAIL (database folder /var/zedi/base does not exist)")),
                 qPrintable(lines.at(scanner)));

    // A control program is told the collector runs standalone.
    P3Client client(39001);
    QVERIFY(client.waitPackets(3));
    P3CollectorStatus status;
    QVERIFY(P3CollectorStatus::Read(client.packets.at(0), status));
    QCOMPARE(status.status, quint8(csStandalone));

    QCOMPARE(run.interrupt(), 0);
    const QStringList after = run.lines();
    const int stopping = LineIndex(after, QStringLiteral("SYSTEM STOPPING ...."));
    const int stopped = LineIndex(after, QStringLiteral("SYSTEM STOPPED with code 0"));
    QVERIFY2(stopping > scanner && LineIndex(after, QStringLiteral("P3 SERVER - STOPPED")) > stopping
                 && stopped > stopping,
             qPrintable(run.tail()));
    QVERIFY(QDir(run.path(QStringLiteral("Logs"))).exists());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The status trap goes to port 162 of every "MAIN/TrapACLs" host: run inside a user and network
// namespace of its own where snmptrapd may bind 127.0.0.1:162.
void TestStatusCollector::statusTrapToPort162()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString snmptrapd = QStandardPaths::findExecutable(QStringLiteral("snmptrapd"),
                                                             {"/usr/sbin", "/usr/bin", "/sbin"});
    if (unshare.isEmpty() || snmptrapd.isEmpty())
        QSKIP("unshare or snmptrapd missing");
    {
        QProcess probe;
        probe.start(unshare, {"-Urn", "true"});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            QSKIP("no user and network namespaces here (unshare -Urn fails)");
    }

    QTemporaryDir dir;
    QVERIFY(QFile::copy(QStringLiteral(STATUS_COLLECTOR_BINARY), dir.filePath("status-collector")));
    QFile conf(dir.filePath("status-collector.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Every log level; the second receiver has no route in the namespace: its trap cannot go.
    conf.write(QStringLiteral("[MAIN]\nLogLevel=15\nTrapACLs=127.0.0.1,10.255.0.1\nTrapCommunity=tuxedo\n"
                              "[DB]\nServer=\nFile=%1/missing/REZE.FDB\n[TRAP]\nForwardPort=%2\n[P3]\nPort=%3\n")
                   .arg(dir.path())
                   .arg(FreeUdpPort())
                   .arg(FreeTcpPort())
                   .toUtf8());
    conf.close();
    QFile trapConf(dir.filePath("snmptrapd.conf"));
    QVERIFY(trapConf.open(QIODevice::WriteOnly));
    trapConf.write("authCommunity log tuxedo\ndisableAuthorization no\n");
    trapConf.close();

    // The collector stops itself once the trap is in, or after 10 s.
    const QString script = QStringLiteral(
        "ip link set lo up\n"
        "%1 -f -On -C -c snmptrapd.conf -Lf traps.log udp:127.0.0.1:162 &\n"
        "trapd=$!\n"
        "for i in $(seq 50); do grep -q 'NET-SNMP version' traps.log 2>/dev/null && break; sleep 0.1; done\n"
        "MIBS=: ./status-collector --run > collector.log 2>&1 &\n"
        "collector=$!\n"
        "for i in $(seq 100); do grep -q '120312.4.10' traps.log 2>/dev/null && break; sleep 0.1; done\n"
        "kill -INT $collector; wait $collector; echo \"exit=$?\" >> collector.log\n"
        "kill $trapd; wait $trapd\n")
                               .arg(snmptrapd);
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    sh.setProcessChannelMode(QProcess::MergedChannels);
    sh.start(unshare, {"-Urn", "sh", "-c", script});
    QVERIFY(sh.waitForFinished(TestSupport::ScaledMs(60000)));
    QFile traps(dir.filePath("traps.log"));
    QVERIFY(traps.open(QIODevice::ReadOnly));
    const QString trapText = QString::fromUtf8(traps.readAll());
    QFile log(dir.filePath("collector.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    QVERIFY2(trapText.contains(QStringLiteral(".1.3.6.1.4.1.120312.4.10")), qPrintable(trapText + logText));
    // One status trap, value 1 (standalone).
    QCOMPARE(trapText.count(QStringLiteral(".1.3.6.1.4.1.120312.4.10")), 1);
    // The trap's only INTEGER is the collector status.
    QVERIFY2(QRegularExpression(QStringLiteral("120312\\.4\\.10[^\\n]*= INTEGER: 1\\b")).match(trapText).hasMatch(),
             qPrintable(trapText));
    QVERIFY2(logText.contains(QStringLiteral("exit=0")), qPrintable(logText));
    // A trap that goes is not logged; one that cannot go is, once.
    QVERIFY2(logText.contains(QStringLiteral("P3 SERVER ON PORT")), qPrintable(logText));
    const QRegularExpression stepLine(QStringLiteral("^[0-9:.]+: (Start trap to|Trap OID|var OID|Trap finished)"),
                                      QRegularExpression::MultilineOption);
    QVERIFY2(!stepLine.match(logText).hasMatch(), qPrintable(logText));
    QCOMPARE(logText.count(QStringLiteral("Status trap to [10.255.0.1] - FAIL: Start trap to 10.255.0.1")), 1);
    QVERIFY2(!logText.contains(QStringLiteral("Status trap to [127.0.0.1]")), qPrintable(logText));
}

void TestStatusCollector::p3RefusesPeersOutsideAllowedNetworks()
{
    CollectorRun run;
    QVERIFY(run.start(QStringLiteral("[MAIN]\nLogLevel=9\nTrapACLs=\n[DB]\nServer=\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                     "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\nAllowedNetworks=10.0.0.0/8\n")
                          .arg(run.path(QStringLiteral("missing/REZE.FDB")))
                          .arg(FreeUdpPort())
                          .toUtf8()));
    const quint16 port = run.p3Port();
    QVERIFY2(!run.waitForLine(QStringLiteral("SNMP SCANNER ON [")).isEmpty(), qPrintable(run.tail()));
    P3Client client(port);
    QVERIFY(QTest::qWaitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(10000)));
    QVERIFY(client.packets.isEmpty());
    QVERIFY(!run.waitForLine(QStringLiteral("refused: network not allowed")).isEmpty());
    // SIGTERM stops it in order as SIGINT does, before its database could be opened too.
    QVERIFY2(run.interrupt(TestSupport::ScaledMs(20000), SIGTERM) == 0, qPrintable(run.tail()));
    QVERIFY2(LineIndex(run.lines(), QStringLiteral("SYSTEM STOPPED with code 0")) >= 0, qPrintable(run.tail()));
}

void TestStatusCollector::sigtermWithItsEvaluatorStopsInOrder_data()
{
    QTest::addColumn<bool>("evaluatorFirst");
    QTest::newRow("the evaluator signalled first") << true;
    QTest::newRow("the collector signalled first") << false;
}

// SIGTERM to the collector on its open database and to its evaluator at the same moment, as a
// command that ends every program of a site sends it: the collector stops in order within its
// bound and leaves no evaluator running, round after round.
void TestStatusCollector::sigtermWithItsEvaluatorStopsInOrder()
{
    QFETCH(bool, evaluatorFirst);
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        QSKIP("php-cli is not installed");
    CollectorRun run;
    QString error;
    const QString db = run.patchedDatabase(&error);
    QVERIFY2(!db.isEmpty(), qPrintable(error));
    const QByteArray conf = QStringLiteral("[MAIN]\nLogLevel=13\nTrapACLs=\n[DB]\nServer=\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                           "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n")
                                .arg(db)
                                .arg(FreeUdpPort())
                                .toUtf8();
    for (int round = 0; round < 3; ++round) {
        QVERIFY2(run.start(conf), qPrintable(run.tail()));
        // The client library takes its signals at the first attach: the scanner's database open.
        QVERIFY2(!run.waitForLine(QStringLiteral("SNMP SCANNER ON [")).isEmpty(), qPrintable(run.tail()));
        QStringList folders;
        QList<qint64> evaluators;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         folders = TestSupport::EvaluatorFoldersOf(run.processId());
                         evaluators = folders.isEmpty() ? QList<qint64>() : TestSupport::ProcessesRunningFrom(folders.first());
                         return !evaluators.isEmpty();
                     },
                     TestSupport::ScaledMs(30000)),
                 qPrintable(run.tail()));
        const auto signalEvaluators = [&] {
            for (qint64 pid : evaluators)
                ::kill(pid_t(pid), SIGTERM);
        };
        if (evaluatorFirst)
            signalEvaluators();
        ::kill(pid_t(run.processId()), SIGTERM);
        if (!evaluatorFirst)
            signalEvaluators();
        // Signal 0: the signals have been sent, only the end is waited for.
        const int code = run.interrupt(TestSupport::ScaledMs(20000), 0);
        QVERIFY2(code == 0, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(run.tail())));
        QVERIFY2(LineIndex(run.lines(), QStringLiteral("SYSTEM STOPPED with code 0")) >= 0, qPrintable(run.tail()));
        // An evaluator started again meanwhile would run from the same folder.
        QVERIFY2(QTest::qWaitFor([&] { return TestSupport::ProcessesRunningFrom(folders.first()).isEmpty(); },
                                 TestSupport::ScaledMs(5000)),
                 qPrintable(run.tail()));
        QVERIFY(!QFileInfo::exists(folders.first()));
    }
}

namespace {

QList<P3DBStatus> DbStatuses(const P3Client& client)
{
    QList<P3DBStatus> list;
    for (const QByteArray& p : client.packets) {
        P3DBStatus st;
        if (quint8(p.at(0)) == P3_DB_STATUS && P3DBStatus::Read(p, st))
            list.append(st);
    }
    return list;
}

bool LastDbStatus(const P3Client& client, P3DBStatus* st)
{
    const QList<P3DBStatus> list = DbStatuses(client);
    if (list.isEmpty())
        return false;
    *st = list.last();
    return true;
}

QList<P3DBOperationStatus> OperationStatuses(const P3Client& client)
{
    QList<P3DBOperationStatus> list;
    for (const QByteArray& p : client.packets) {
        P3DBOperationStatus st;
        if (quint8(p.at(0)) == P3_DB_OPERATION_STATUS && P3DBOperationStatus::Read(p, st))
            list.append(st);
    }
    return list;
}

// The codes a client was sent apart from the answers to its own periodic keep-alives, which
// come every few seconds and so also while a slow request is under way.
QList<quint8> UnpromptedCodes(const P3Client& client)
{
    QList<quint8> codes;
    for (const QByteArray& p : client.packets) {
        P3CollectorStatus st;
        if (!(P3CollectorStatus::Read(p, st) && st.cmdID == 1))
            codes.append(quint8(p.at(0)));
    }
    return codes;
}

QByteArray Request(quint8 code, const QByteArray& body = QByteArray())
{
    P3Head head;
    head.code = code;
    QByteArray packet;
    head.Write(packet);
    return packet + body;
}

QByteArray Text(const QByteArray& bytes)
{
    QByteArray b(2, '\0');
    qToLittleEndian(quint16(bytes.size()), b.data());
    return b + bytes;
}

} // namespace

// A collector on an embedded database that does not exist yet (its first start restores and
// patches it), P3 on run.p3Port(): true once its P3 server listens.
bool StartOnMissingDatabase(CollectorRun& run)
{
    return QDir().mkpath(run.path(QStringLiteral("db")))
        && run.start(QStringLiteral("[MAIN]\nLogLevel=13\nTrapACLs=\n[DB]\nServer=\nFile=%1\nPassword=chosen\n"
                                    "[TRAP]\nForwardPort=%2\n[P3]\nPort=@P3@\n")
                         .arg(run.path(QStringLiteral("db/REZE.FDB")))
                         .arg(FreeUdpPort())
                         .toUtf8());
}

// The whole road of a control program on the embedded database that the first start creates
// from the built-in backup: greeting, keep-alive, backup, backup list, restore, option write.
void TestStatusCollector::p3AgainstRunningCollector()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    CollectorRun run;
    QVERIFY2(StartOnMissingDatabase(run), qPrintable(run.tail()));
    const quint16 port = run.p3Port();
    QVERIFY(!run.output().contains(QStringLiteral("built-in default")));
    // No file yet: the worker creates it, so the start is no failure.
    const QString firstScanner = run.waitForLine(QStringLiteral("SNMP SCANNER ON ["));
    QVERIFY2(firstScanner.endsWith(QStringLiteral("SNMP SCANNER ON [:%1] - SUCCESSFULLY STARTED")
                                       .arg(run.path(QStringLiteral("db/REZE.FDB")))),
             qPrintable(run.tail()));

    // The database comes up from the built-in backup; the client follows it to state 0.
    P3Client a(port);
    a.keepAlive(3000);
    P3DBStatus st;
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(a, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
             qPrintable(run.tail()));
    QVERIFY(QFile::exists(run.path(QStringLiteral("db/REZE.FDB"))));

    P3Client b(port);
    b.keepAlive(3000);
    QVERIFY(b.waitPackets(3));
    QCOMPARE(b.codes().mid(0, 3), (QList<quint8>{0, 9, 4}));
    P3CollectorStatus cs;
    QVERIFY(P3CollectorStatus::Read(b.packets.at(0), cs));
    QCOMPARE(cs.status, quint8(csStandalone));
    QCOMPARE(b.packets.at(2).size(), P3DBStatus::FullSize);
    QVERIFY(P3DBStatus::Read(b.packets.at(2), st));
    QCOMPARE(st.pageSize, quint64(16384));
    const quint64 backupBefore = st.newestBackupTime;

    // Keep-alive answered with its command id.
    QVERIFY2(a.sync(0xC0FFEE), qPrintable(run.tail()));
    QVERIFY2(b.sync(0xBEEF), qPrintable(run.tail()));
    a.packets.clear();
    b.packets.clear();

    // Request 1: a rebuild reaches every other client as code 3 with its change code.
    a.send(Request(P3_REQ_REBUILD_SE, QByteArray::fromHex("39300000") + QByteArray(1, '\x05')));
    QVERIFY(QTest::qWaitFor([&] { return b.codes().contains(P3_SE_OPERATION); }, TestSupport::ScaledMs(10000)));
    P3SEOperation se;
    for (const QByteArray& p : b.packets)
        if (quint8(p.at(0)) == P3_SE_OPERATION)
            QVERIFY(P3SEOperation::Read(p, se));
    QCOMPARE(se.seId, 12345u);
    QCOMPARE(se.changeCode, quint8(5));
    QVERIFY2(a.sync(), qPrintable(run.tail()));
    QVERIFY(!a.codes().contains(P3_SE_OPERATION));
    a.packets.clear();
    b.packets.clear();

    // Request 3: a backup without archiving; started, then finished, then a newer backup time.
    a.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(dbOpBackupOnly))));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const auto ops = OperationStatuses(b);
                     return !ops.isEmpty() && ops.last().status >= dbStFinishedOk;
                 },
                 TestSupport::ScaledMs(180000)),
             qPrintable(run.tail()));
    const auto backupOps = OperationStatuses(b);
    // Told as a backup, from its start to its end.
    for (const P3DBOperationStatus& op : backupOps)
        QCOMPARE(op.operation, quint8(dbOpBackup));
    QCOMPARE(backupOps.first().status, quint8(dbStStarted));
    QCOMPARE(backupOps.last().status, quint8(dbStFinishedOk));
    const QString backupName = backupOps.last().text;
    QVERIFY(!backupName.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return LastDbStatus(b, &st) && st.newestBackupTime > backupBefore; }, TestSupport::ScaledMs(20000)));
    QCOMPARE(OperationStatuses(a).size(), backupOps.size());

    // Request 4: the list names the new backup.
    a.packets.clear();
    a.send(Request(P3_REQ_BACKUP_LIST));
    P3DBBackupList list;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QByteArray& p : a.packets)
                if (quint8(p.at(0)) == P3_DB_BACKUP_LIST && P3DBBackupList::Read(p, list))
                    return true;
            return false;
        },
        TestSupport::ScaledMs(20000)));
    // Entries "name|size", the name without ".fbk": the name a restore asks for.
    const QString listed = QFileInfo(backupName).completeBaseName();
    QVERIFY2(list.list.split(QLatin1Char(',')).join(QLatin1Char('\n')).contains(listed + QLatin1Char('|')),
             qPrintable(list.list + " / " + backupName));

    // Request 2: an option of the options dialog reaches every client as code 5; a hidden one
    // is refused.
    a.packets.clear();
    b.packets.clear();
    a.send(Request(P3_REQ_SAVE_OPTION, Text("SYSTEM_CONF_VERSION") + Text("99") + Text("int")));
    a.send(Request(P3_REQ_SAVE_OPTION, Text("DB_BACKUP_COUNT") + Text("25") + Text("int")));
    for (P3Client* c : {&a, &b}) {
        P3DBOptions opt;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const QByteArray& p : c->packets)
                             if (quint8(p.at(0)) == P3_DB_OPTIONS && P3DBOptions::Read(p, opt))
                                 return true;
                         return false;
                     },
                     TestSupport::ScaledMs(20000)),
                 qPrintable(run.tail()));
        QCOMPARE(opt.name, QByteArray("DB_BACKUP_COUNT"));
        QCOMPARE(opt.value, QByteArray("25"));
    }
    QVERIFY2(a.sync(), qPrintable(run.tail()));
    QVERIFY(run.output().contains(QStringLiteral("option write of \"SYSTEM_CONF_VERSION\"")));

    // Values that would let a writer destroy the backups or the log history are refused with
    // a code 6 to the writer, and nobody hears of a change.
    a.packets.clear();
    b.packets.clear();
    const QList<QPair<QByteArray, QByteArray>> outOfBounds{{"DB_BACKUP_COUNT", "1"},
                                                           {"DB_LOGCLEANUP_DAYS", "1"},
                                                           {"DB_ARCHIVE_PATH", run.path(QStringLiteral("db")).toUtf8()}};
    for (const auto& option : outOfBounds)
        a.send(Request(P3_REQ_SAVE_OPTION, Text(option.first) + Text(option.second) + Text(option.first == "DB_ARCHIVE_PATH" ? "string" : "int")));
    QVERIFY2(QTest::qWaitFor([&] { return OperationStatuses(a).size() >= 3; }, TestSupport::ScaledMs(20000)), qPrintable(run.tail()));
    QVERIFY2(a.sync(), qPrintable(run.tail()));
    QVERIFY2(b.sync(), qPrintable(run.tail()));
    const auto refusals = OperationStatuses(a);
    QCOMPARE(refusals.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(refusals.at(i).operation, quint8(255));
        QCOMPARE(refusals.at(i).status, quint8(dbStStartFailed));
        QVERIFY2(refusals.at(i).text.startsWith(QString::fromUtf8(outOfBounds.at(i).first) + ": "), qPrintable(refusals.at(i).text));
    }
    QVERIFY(!a.codes().contains(P3_DB_OPTIONS));
    const QList<quint8> heard = UnpromptedCodes(b);
    QVERIFY2(heard.isEmpty(), qPrintable(QString::number(heard.value(0))));

    // A row written after that backup: the restore must not lose it for good.
    {
        CZURVDatabase live(QString(), run.path(QStringLiteral("db/REZE.FDB")), QStringLiteral("SYSDBA"), QString(),
                           FbTest::uniqueConnectionName(QStringLiteral("live")));
        QVERIFY2(live.open(), qPrintable(live.lastError().text()));
        QVERIFY(FbTest::runStatement(&live, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (903, 'BeforeRestore')"));
        live.connection()->close();
    }

    // Request 5: every client follows the restore through the regeneration stages back to 0.
    // Before it, a restore whose name's count runs past the packet is refused whole: read cut
    // it restored "a.fbk".
    a.packets.clear();
    b.packets.clear();
    a.send(Request(P3_REQ_RESTORE, QByteArray::fromHex("ffff") + "a"));
    QVERIFY2(a.sync(), qPrintable(run.tail()));
    a.send(Request(P3_REQ_RESTORE, Text(listed.toUtf8())));
    for (P3Client* c : {&a, &b}) {
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto list = DbStatuses(*c);
                         return list.size() > 1 && list.last().state == dbsConnected
                             && std::any_of(list.begin(), list.end(), [](const P3DBStatus& s) {
                                    return s.state == dbsRegeneration;
                                });
                     },
                     TestSupport::ScaledMs(180000)),
                 qPrintable(run.tail()));
        QList<quint8> stages;
        for (const P3DBStatus& s : DbStatuses(*c))
            if (s.state == dbsRegeneration && (stages.isEmpty() || stages.last() != s.detail))
                stages.append(s.detail);
        QCOMPARE(stages, (QList<quint8>{1, 2, 3, 4}));
        // Only the listed backup was restored.
        for (const P3DBOperationStatus& op : OperationStatuses(*c))
            QVERIFY2(op.operation != dbOpRestore || op.text.contains(listed), qPrintable(op.text));
    }
    // The safety backup of the live database stays beside the others, packed, and holds the row.
    const QDir backups(run.path(QStringLiteral("db/backup")));
    QVERIFY2(QTest::qWaitFor([&] { return backups.entryList({QStringLiteral("reze_pre-restore_*")}).size() == 1
                                          && backups.entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")}).size() == 1; },
                             TestSupport::ScaledMs(60000)),
             qPrintable(backups.entryList().join(' ')));
    const QStringList safety = backups.entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")});
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(run.path(QStringLiteral("db/backup/")) + safety.first()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(::stat(QFile::encodeName(run.path(QStringLiteral("db/backup"))).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    {
        const QString unpacked = run.path(QStringLiteral("check.fbk"));
        const QString check = run.path(QStringLiteral("check.fdb"));
        FbTest::ToolResult r = FbTest::runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xz -dc \"$0\" > \"$1\""),
                                               run.path(QStringLiteral("db/backup/")) + safety.first(), unpacked});
        QVERIFY2(r.exitCode == 0, r.output.constData());
        r = FbTest::runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), unpacked, check});
        QVERIFY2(r.exitCode == 0, r.output.constData());
        CZURVDatabase db(QString(), check, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("check")));
        QVERIFY(db.open());
        QCOMPARE(FbTest::firstValue(&db, "select se_type_desc from tb_sys_element_types where se_type_id = 903").toString(),
                 QStringLiteral("BeforeRestore"));
    }
    QVERIFY(run.output().contains(QStringLiteral("Pre-restore backup [%1] - OK").arg(safety.first().chopped(3))));

    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.output().right(900)));
    QVERIFY(run.output().contains(QStringLiteral("SNMP SCANNER - STOPPED")));
    QVERIFY(run.output().contains(QStringLiteral("SYSTEM STOPPED with code 0")));

    // The next start finds its database at once.
    QVERIFY(run.start(QByteArray()));
    const QString scanner = run.waitForLine(QStringLiteral("SNMP SCANNER ON ["));
    QVERIFY2(scanner.endsWith(QStringLiteral("SNMP SCANNER ON [:%1] - SUCCESSFULLY STARTED")
                                  .arg(run.path(QStringLiteral("db/REZE.FDB")))),
             qPrintable(run.tail()));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.output().right(900)));
}

namespace {

// The last operation status of the kind a client heard, once it is final (not "started").
bool FinalStatus(const P3Client& client, quint8 operation, int seen, P3DBOperationStatus* st)
{
    const auto list = OperationStatuses(client);
    for (int i = seen; i < list.size(); ++i)
        if (list.at(i).operation == operation && list.at(i).status != dbStStarted) {
            *st = list.at(i);
            return true;
        }
    return false;
}

// The value of a query on the database that a packed backup holds.
QVariant ValueInPackedBackup(const CollectorRun& run, const QString& packed, const QString& sql)
{
    const QString unpacked = run.path(QStringLiteral("check.fbk"));
    const QString check = run.path(QStringLiteral("check.fdb"));
    QFile::remove(unpacked);
    QFile::remove(check);
    FbTest::ToolResult r = FbTest::runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xz -dc \"$0\" > \"$1\""), packed, unpacked});
    if (r.exitCode != 0)
        return QVariant();
    r = FbTest::runTool(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), unpacked, check});
    if (r.exitCode != 0)
        return QVariant();
    CZURVDatabase db(QString(), check, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("check")));
    return db.open() ? FbTest::firstValue(&db, sql) : QVariant();
}

} // namespace

// Two LAN hosts inside P3/AllowedNetworks (addresses of a network namespace of the test's own,
// the collector on a third): the first restores an old backup, asks for backups and sets the
// counts to their floor, five times; the copy taken before the first restore still holds the
// newer row and the backup folder stays bounded. A restore of a missing file takes neither a
// safety copy nor the limit, so the other host's real restore goes through at once; a second
// regeneration within the limit is refused.
void TestStatusCollector::p3RestoresFromLanHosts()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    if (!netns::Inside()) {
        const netns::ChildRun child = netns::RunInNamespace("p3RestoresFromLanHosts", nullptr, {QStringLiteral("--net")}, 900000);
        if (!child.skip.isEmpty())
            QSKIP(qPrintable(child.skip));
        if (!child.passed)
            qWarning().noquote() << child.output.right(20000);
        QVERIFY2(child.passed, "the test failed inside its network namespace");
        return;
    }
    QVERIFY(netns::Ip({"link", "set", "lo", "up"}));
    if (!netns::Ip({"link", "add", "zedi0", "type", "dummy"}))
        QVERIFY(netns::Ip({"link", "add", "zedi0", "type", "veth", "peer", "name", "zedi1"}));
    for (const char* address : {"10.77.0.1/24", "10.77.0.5/24", "10.77.0.6/24"})
        QVERIFY(netns::Ip({"addr", "add", address, "dev", "zedi0"}));
    QVERIFY(netns::Ip({"link", "set", "zedi0", "up"}));
    const QHostAddress collector(QStringLiteral("10.77.0.1"));
    const QHostAddress lanHost(QStringLiteral("10.77.0.5"));
    const QHostAddress admin(QStringLiteral("10.77.0.6"));

    CollectorRun run;
    QString error;
    const QString file = run.patchedDatabase(&error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));
    const QString conf = QStringLiteral("[MAIN]\nLogLevel=13\nTrapACLs=\n%4[DB]\nServer=\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                           "[P3]\nPort=@P3@\nListenAddress=%3\n")
                                .arg(file)
                                .arg(FreeUdpPort())
                                .arg(collector.toString());
    // A short limit: the same host waits five of them between its restores.
    QVERIFY2(run.start(QString(conf).arg(QStringLiteral("RestoreIntervalMs=1000\n")).toUtf8()), qPrintable(run.tail()));
    const quint16 port = run.p3Port();
    P3Client a(port, lanHost, collector);
    P3Client b(port, admin, collector);
    a.keepAlive(3000);
    b.keepAlive(3000);
    P3DBStatus st;
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(a, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)), qPrintable(run.tail()));
    const QDir backups(run.path(QStringLiteral("db/backup")));
    const auto backup = [&](P3Client& c, quint8 op) {
        P3DBOperationStatus done;
        const int seen = OperationStatuses(c).size();
        c.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(op))));
        // Every backup, a regeneration's backup step too, is told as a backup.
        if (!QTest::qWaitFor([&] { return FinalStatus(c, dbOpBackup, seen, &done); }, 180000))
            return QString();
        return done.status == dbStFinishedOk ? done.text : QString();
    };
    const auto restore = [&](P3Client& c, const QString& name) {
        P3DBOperationStatus done;
        const int seen = OperationStatuses(c).size();
        c.send(Request(P3_REQ_RESTORE, Text(name.toUtf8())));
        if (!QTest::qWaitFor([&] { return FinalStatus(c, dbOpRestore, seen, &done); }, 180000))
            return -1;
        // Back to a connected database before the next request.
        if (done.status == dbStFinishedOk)
            (void)QTest::qWaitFor([&] { return LastDbStatus(c, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(60000));
        return int(done.status);
    };
    const QString old = backup(a, dbOpBackupOnly);
    QVERIFY2(!old.isEmpty(), qPrintable(run.tail()));
    {
        CZURVDatabase live(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("live")));
        QVERIFY(live.open());
        QVERIFY(FbTest::runStatement(&live, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (903, 'Newer')"));
        live.connection()->close();
    }

    // A missing file: refused at once, no safety copy, no turn of the limit taken.
    QCOMPARE(restore(a, QStringLiteral("reze20000101000000")), int(dbStStartFailed));
    QVERIFY(backups.entryList({QStringLiteral("reze_pre-restore_*")}).isEmpty());
    QVERIFY2(run.output().contains(QStringLiteral("reze20000101000000.fbk] refused: no such backup")), qPrintable(run.tail()));
    // The administrator's real restore goes through at once.
    QCOMPARE(restore(b, QFileInfo(old).completeBaseName()), int(dbStFinishedOk));
    QTRY_VERIFY_WITH_TIMEOUT(backups.entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")}).size() == 1, TestSupport::ScaledMs(60000));
    const QString first = backups.entryList({QStringLiteral("reze_pre-restore_*.fbk.xz")}).first();

    // Five rounds of the LAN host: a restore, the counts at their floor (lower ones refused), backups.
    QString source = QFileInfo(old).completeBaseName();
    for (int round = 1; round <= 5; ++round) {
        QElapsedTimer wait;
        wait.start();
        int status = -1;
        // Its own limit: five intervals after its previous restore.
        while ((status = restore(a, source)) == int(dbStStartFailed) && wait.elapsed() < 30000)
            QTest::qWait(500);
        QVERIFY2(status == int(dbStFinishedOk), qPrintable(run.tail()));
        // The floors (the restore brought back the old values); a lower value is refused. The
        // collector takes option writes again once its connection is back after the swap.
        for (const char* option : {"DB_BACKUP_COUNT", "DB_ARCHIVE_COUNT"}) {
            const auto accepted = [&] {
                for (const QByteArray& p : a.packets) {
                    P3DBOptions opt;
                    if (quint8(p.at(0)) == P3_DB_OPTIONS && P3DBOptions::Read(p, opt) && opt.name == option && opt.value == "3")
                        return true;
                }
                return false;
            };
            a.packets.clear();
            QElapsedTimer tried;
            tried.start();
            do
                a.send(Request(P3_REQ_SAVE_OPTION, Text(option) + Text("3") + Text("int")));
            while (!QTest::qWaitFor(accepted, 1000) && tried.elapsed() < 60000);
            QVERIFY2(accepted(), qPrintable(run.tail()));
            a.send(Request(P3_REQ_SAVE_OPTION, Text(option) + Text("1") + Text("int")));
            QVERIFY(QTest::qWaitFor([&] { return run.output().count(QStringLiteral("option write of \"%1\" from 10.77.0.5").arg(QLatin1String(option))) > 0
                                                 && run.output().contains(QStringLiteral("refused: value [1] below the minimum 3")); }, TestSupport::ScaledMs(20000)));
        }
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(1100 - QTime::currentTime().msec());
            const QString made = backup(a, dbOpBackup);
            QVERIFY2(!made.isEmpty(), qPrintable(run.tail()));
            source = QFileInfo(made).completeBaseName();
        }
        // The counts hold once the last backup is packed: while xz writes it, one archive more exists.
        QVERIFY2(QTest::qWaitFor([&] { return run.output().contains(QStringLiteral("Database backup archive [") + source); }, TestSupport::ScaledMs(60000)),
                 qPrintable(run.tail()));
        QTRY_VERIFY_WITH_TIMEOUT(backups.entryList({QStringLiteral("reze2*.xz")}).size() <= 3
                                     && backups.entryList({QStringLiteral("reze_pre-restore_*.fbk")}).isEmpty(),
                                 TestSupport::ScaledMs(60000));
        QTRY_VERIFY2_WITH_TIMEOUT(backups.entryList({QStringLiteral("reze2*.fbk")}).size() <= 3,
                 qPrintable(backups.entryList().join(' ') + '\n'
                            + run.lines().filter(QRegularExpression(QStringLiteral("selected from|cleanup|option|Database backup \\["))).join('\n')),
                 TestSupport::ScaledMs(60000));
        QVERIFY2(backups.entryList({QStringLiteral("reze_pre-restore_*")}).contains(first), qPrintable(backups.entryList().join(' ')));
        QCOMPARE(backups.entryList({QStringLiteral("reze_pre-restore_*")}).size(), round + 1);
    }
    QVERIFY(!run.output().contains(QStringLiteral("Safety backup cleanup")));
    QCOMPARE(ValueInPackedBackup(run, backups.filePath(first), QStringLiteral("select se_type_desc from tb_sys_element_types where se_type_id = 903")).toString(),
             QStringLiteral("Newer"));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.output().right(900)));

    // With the default limit of a minute: one regeneration, and the other host's second is refused.
    QVERIFY2(run.start(QString(conf).arg(QString()).toUtf8()), qPrintable(run.tail()));
    P3Client c(run.p3Port(), lanHost, collector);
    P3Client d(run.p3Port(), admin, collector);
    c.keepAlive(3000);
    d.keepAlive(3000);
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(c, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)), qPrintable(run.tail()));
    QVERIFY2(!backup(c, dbOpRegeneration).isEmpty(), qPrintable(run.tail()));
    QVERIFY2(QTest::qWaitFor([&] { return run.output().contains(QStringLiteral("Database restore from [")) && LastDbStatus(c, &st)
                                          && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
             qPrintable(run.tail()));
    QVERIFY(backup(d, dbOpRegeneration).isEmpty());
    QVERIFY2(run.output().contains(QStringLiteral("Database regeneration refused: the previous one started")), qPrintable(run.tail()));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.output().right(900)));
}

// A first start on a fresh database, which needs every schema patch: a control program that
// connects at once keeps getting its keep-alive answers while the patches run, and hears of a
// connected database only once they are applied.
void TestStatusCollector::p3AnsweredWhileDatabasePatches()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    // The collector's own grace for a client's keep-alive: a control program that waited longer
    // for the answer would take the collector for gone.
    const qint64 answerBoundMs = 3000;
    CollectorRun run;
    QVERIFY2(StartOnMissingDatabase(run), qPrintable(run.tail()));
    const quint16 port = run.p3Port();

    // Keep-alives every 100 ms, each with its own command id, until the patches are done and
    // the database is reported connected; every answer's delay is kept.
    // The collector names the level it patches to; its last patch's line ends the patching.
    const QRegularExpression patching(QStringLiteral("trying to patch database from \\d+ to (\\d+)"));
    QString lastPatchApplied;
    auto patchesDone = [&] {
        const QString output = run.output();
        if (lastPatchApplied.isEmpty()) {
            const QRegularExpressionMatch m = patching.match(output);
            if (!m.hasMatch())
                return false;
            lastPatchApplied = QStringLiteral("Patch %1 successfully applied").arg(m.captured(1));
        }
        return output.contains(lastPatchApplied);
    };
    P3Client client(port);
    int sentWhilePatching = 0;
    KeepAliveClock keepAlives(client);
    keepAlives.onSend = [&] {
        if (run.output().contains(QStringLiteral("Start patch ")) && !patchesDone())
            ++sentWhilePatching;
    };
    keepAlives.start();
    P3DBStatus st;
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(client, &st) && st.state == dbsConnected && patchesDone(); },
                             TestSupport::ScaledMs(180000)),
             qPrintable(run.tail()));
    QVERIFY2(keepAlives.stop(), qPrintable(QStringLiteral("%1 keep-alives unanswered").arg(keepAlives.unanswered())));
    QVector<qint64> delays = keepAlives.delays;
    std::sort(delays.begin(), delays.end());
    qInfo("%d keep-alives, %d of them sent while the patches ran; answers: median %lld ms, longest %lld ms",
          int(delays.size()), sentWhilePatching, delays.at(delays.size() / 2), delays.last());
    QVERIFY2(sentWhilePatching >= 2, qPrintable(QString::number(sentWhilePatching)));
    QVERIFY2(delays.last() <= answerBoundMs, qPrintable(QString::number(delays.last())));

    // Until the schema is current the worker does not call the database connected.
    const QStringList lines = run.lines();
    QVERIFY2(LineIndex(lines, QStringLiteral("Status [connected")) > LineIndex(lines, lastPatchApplied),
             qPrintable(run.tail()));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.output().right(900)));
}

ZEDI_TEST_GUILESS_MAIN(TestStatusCollector)
#include "tst_statuscollector.moc"

// Two collectors of one group: the first becomes MAIN and starts its active set, the second
// finds it, goes to standby synchronising and tells its P3 clients so.
void TestStatusCollector::p5PairElectsOneMain()
{
    // Each collector names the other's port before either binds: two ports below the host's
    // ephemeral range, held by a lock file, so that no other test's socket takes them meanwhile.
    MediaPortBlock p5Ports(2);
    QVERIFY(p5Ports.IsValid());
    const quint16 p5a = p5Ports.First(), p5b = quint16(p5Ports.First() + 1);
    auto conf = [](CollectorRun& run, quint16 own, quint16 other, int priority) {
        QDir().mkpath(run.path(QStringLiteral("db")));
        return QStringLiteral("[MAIN]\nLogLevel=12\nTrapACLs=\n[DB]\nServer=127.0.0.1\nFile=%1\nPassword=chosen\n"
                              "[TRAP]\nForwardPort=%2\n[P3]\nPort=@P3@\n[P5]\nPort=%3\nPoints=127.0.0.1:%4\nPriority=%5\n"
                              "KeepAliveInterval=300\nKeepAliveTimeOut=1000\nSharedKey=pair-key\n")
            .arg(run.path(QStringLiteral("db/REZE.FDB")))
            .arg(FreeUdpPort())
            .arg(own)
            .arg(other)
            .arg(priority)
            .toUtf8();
    };
    CollectorRun a, b;
    QVERIFY(a.start(conf(a, p5a, p5b, 0)));
    QVERIFY2(!a.waitForLine(QStringLiteral("P5: CHANGE STATUS [psINIT->psMAIN]")).isEmpty(), qPrintable(a.tail()));
    QVERIFY2(!a.waitForLine(QStringLiteral("SNMP SCANNER ON [127.0.0.1:")).isEmpty(), qPrintable(a.tail()));
    QVERIFY(b.start(conf(b, p5b, p5a, 1)));
    QVERIFY2(!b.waitForLine(QStringLiteral("P5: CHANGE STATUS [psINIT->psSYNC]")).isEmpty(), qPrintable(b.tail()));
    QVERIFY(b.output().contains(QStringLiteral("P5: Main detected as (127.0.0.1:%1) on our group(1) with prio(0)").arg(p5a)));
    QVERIFY(!b.output().contains(QStringLiteral("SNMP SCANNER ON")));
    QVERIFY(!b.output().contains(QStringLiteral("907318")));

    P3Client client(b.p3Port());
    QVERIFY(client.waitPackets(1));
    P3CollectorStatus cs;
    QVERIFY(P3CollectorStatus::Read(client.packets.at(0), cs));
    QCOMPARE(cs.status, quint8(csStandbySync));
    QVERIFY(!a.output().contains(QStringLiteral("-> REINIT")));
}

// A redundancy peer without the group's key would trust anyone: it does not start and says
// why, and the collector works alone.
void TestStatusCollector::p5WithoutKeyRunsAlone()
{
    CollectorRun run;
    QVERIFY(run.start(QStringLiteral("[MAIN]\nLogLevel=9\nTrapACLs=\n[DB]\nServer=127.0.0.1\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                     "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n[P5]\nPort=%3\nPoints=127.0.0.1:%4\n")
                          .arg(run.path(QStringLiteral("missing/REZE.FDB")))
                          .arg(FreeUdpPort())
                          .arg(FreeUdpPort())
                          .arg(FreeUdpPort())
                          .toUtf8()));
    QVERIFY2(!run.waitForLine(QStringLiteral("P5: P5 shared key \"P5/SharedKey\" is empty: redundancy is not started!")).isEmpty(),
             qPrintable(run.tail()));
    QVERIFY2(!run.waitForLine(QStringLiteral("SNMP SCANNER ON [")).isEmpty(), qPrintable(run.tail()));
    QVERIFY(!run.output().contains(QStringLiteral("P5: Start (port")));
    P3Client client(run.p3Port());
    QVERIFY(client.waitPackets(1));
    P3CollectorStatus cs;
    QVERIFY(P3CollectorStatus::Read(client.packets.at(0), cs));
    QCOMPARE(cs.status, quint8(csStandalone));
    QCOMPARE(run.interrupt(), 0);
}

// 1100 connections held on the P7 transfer port, by an outsider or by one allowed address,
// with the collector limited to 1024 descriptors: P3 keeps answering its control programs
// during the flood and after it.
void TestStatusCollector::p7FloodLeavesP3Answering_data()
{
    QTest::addColumn<QString>("p7Networks");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("outsider") << QString() << "P7S: connection from 127.0.0.1:";
    QTest::newRow("one allowed address") << "127.0.0.0/8" << "connections from that address open";
}

void TestStatusCollector::p7FloodLeavesP3Answering()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP(QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up"));
    QFETCH(QString, p7Networks);
    QFETCH(QString, refusal);
    // The test holds the flood's ends: it needs more descriptors than the collector gets.
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max < 4096)
        QSKIP("the test needs 4096 descriptors");
    limit.rlim_cur = limit.rlim_max;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);

    CollectorRun run;
    run.descriptorLimit = 1024;
    QVERIFY(QDir().mkpath(run.path(QStringLiteral("db"))));
    QString conf = QStringLiteral("[MAIN]\nLogLevel=9\nTrapACLs=\n[DB]\nServer=\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                  "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n[P7]\nEnable=1\n")
                       .arg(run.path(QStringLiteral("db/REZE.FDB")))
                       .arg(FreeUdpPort());
    if (!p7Networks.isEmpty())
        conf += QStringLiteral("AllowedNetworks=%1\n").arg(p7Networks);
    QVERIFY(run.start(conf.toUtf8()));
    QVERIFY2(!run.waitForLine(QStringLiteral("P7(P1) SERVER - SUCCESSFULLY STARTED")).isEmpty(), qPrintable(run.tail()));
    const quint16 p3 = run.p3Port();
    P3Client a(p3);
    a.keepAlive(3000);
    QVERIFY(a.waitPackets(3));

    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 1100; ++i) {
        flood.emplace_back(new QTcpSocket);
        flood.back()->connectToHost(QHostAddress::LocalHost, 37010);
    }
    // The collector has closed all but a few: the kernel completes a handshake before the
    // program accepts, so a client end shows connected until the close reaches it.
    auto held = [&] {
        return int(std::count_if(flood.begin(), flood.end(), [](const std::unique_ptr<QTcpSocket>& s) {
            return s->state() != QAbstractSocket::UnconnectedState;
        }));
    };
    QVERIFY2(QTest::qWaitFor([&] { return held() <= 4; }, TestSupport::ScaledMs(120000)),
             qPrintable(QString::number(held()) + "\n" + run.tail()));
    // During: a new control program is greeted and the old one answered.
    P3Client b(p3);
    QVERIFY2(b.waitPackets(3), qPrintable(run.tail()));
    QVERIFY2(a.sync(), qPrintable(run.tail()));
    QVERIFY2(run.output().contains(refusal), qPrintable(run.tail()));
    // The refusals are summed up, not written one by one.
    QVERIFY2(run.lines().filter(QStringLiteral("P7S: connection from")).size() < 50, qPrintable(run.tail()));

    // After: the flood ends and a third control program is greeted as well.
    flood.clear();
    P3Client c(p3);
    QVERIFY(c.waitPackets(3));
    QVERIFY2(b.sync(), qPrintable(run.tail()));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
}

namespace {

QByteArray TrData(quint32 reqId, const QByteArray& chunk)
{
    P7Protocol::P7_TR_DATA_PACKET rec;
    rec.reqID = reqId;
    rec.seID = 7;
    rec.szAll = quint32(chunk.size());
    rec.data = chunk;
    QByteArray packet, frame;
    rec.Write(packet);
    TPKTFrame::Encode(packet, frame);
    return frame;
}

} // namespace

// 10 s of what any peer may send, at the highest file log level: unregistered TR data on the
// P7 transfer port (a terminal network's host) and junk on the forwarded-trap port (any local
// account). The log grows by less than 1 MB, P3 stays answered, the count of the lines left out
// is written once the flood is over and the next line is written as itself; a second flood
// folds again.
void TestStatusCollector::peerFloodsFoldTheLog_data()
{
    QTest::addColumn<bool>("p7");
    QTest::addColumn<QString>("fold");
    QTest::addColumn<QString>("single");
    QTest::newRow("TR data on 37010") << true << "similar lines left out, the last: TR data [from=127.0.0.1:"
                                      << "reqID=424242,seID=7,szAll=5,sz=5] - FAIL[no transaction]";
    QTest::newRow("junk on 1162") << false
                                  << "similar lines left out, the last: ERROR!! Receive wrong trap forward [junk"
                                  << "ERROR!! Receive wrong trap forward [after the flood]";
}

void TestStatusCollector::peerFloodsFoldTheLog()
{
    // The P7 and trap ports are fixed: a network of the test's own.
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP(QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up"));
    QFETCH(bool, p7);
    QFETCH(QString, fold);
    QFETCH(QString, single);
    if (!p7 && ::geteuid() != 0)
        QSKIP("needs root to send as another user");
    const quint16 trapPort = p7 ? FreeUdpPort() : 1162;
    CollectorRun run;
    // A database server nobody runs here: the active set starts at once and waits for it.
    QVERIFY(QDir().mkpath(run.path(QStringLiteral("db"))));
    QVERIFY(run.start(QStringLiteral("[MAIN]\nLogLevel=15\nTrapACLs=\n[DB]\nServer=127.0.0.1\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                     "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n[P7]\nEnable=1\nAllowedNetworks=127.0.0.0/8\n")
                          .arg(run.path(QStringLiteral("db/REZE.FDB")))
                          .arg(trapPort)
                          .toUtf8()));
    QVERIFY2(!run.waitForLine(QStringLiteral("SNMP TRAP RECEIVER[fwd] ON PORT <%1> - ").arg(trapPort)).isEmpty(),
             qPrintable(run.tail()));
    if (p7)
        QVERIFY2(!run.waitForLine(QStringLiteral("P7(P1) SERVER - SUCCESSFULLY STARTED")).isEmpty(), qPrintable(run.tail()));
    P3Client a(run.p3Port());
    a.keepAlive(3000);
    QVERIFY(a.waitPackets(3));

    QByteArray payload;
    if (p7) {
        for (int i = 0; i < 100; ++i)
            payload += TrData(quint32(i), "chunk");
    } else {
        payload = "junk " + QByteArray(2000, 'j');
    }
    const auto folds = [&] { return run.lines().filter(fold).size(); };
    for (int flood = 1; flood <= 2; ++flood) {
        const int foldsBefore = folds();
        const qint64 before = TestSupport::FolderBytes(run.path(QStringLiteral("Logs"))) + run.output().toUtf8().size();
        TestSupport::PeerFlood peer;
        QVERIFY(peer.start(p7 ? TestSupport::PeerFlood::Tcp : TestSupport::PeerFlood::Udp, p7 ? 37010 : trapPort,
                           payload, flood == 1 ? 10000 : 3000, p7 ? -1 : 65534));
        // P3 is answered as in quiet times (a datagram flood once held its answers for 5 s).
        int answered = 0;
        qint64 longest = 0;
        while (peer.running()) {
            QElapsedTimer asked;
            asked.start();
            QVERIFY(a.sync());
            ++answered;
            longest = qMax(longest, asked.elapsed());
        }
        const qint64 sent = peer.wait(5000);
        // The lines of the flood's last moments, the count among them (a line's stamp has ms).
        const QTime ended = QDateTime::fromMSecsSinceEpoch(peer.endedAtMs() - 100).time();
        const QTime stopped = QDateTime::fromMSecsSinceEpoch(peer.endedAtMs()).time();
        QVERIFY2(sent > 10, qPrintable(QString::number(sent)));
        // A count comes once the flood is over, without anything more from the peer.
        QVERIFY2(QTest::qWaitFor([&] { return !TestSupport::LinesSince(run.lines().filter(fold), ended).isEmpty(); }, TestSupport::ScaledMs(20000))
                     || TestSupport::FolderBytes(run.path(QStringLiteral("Logs"))) > before + 1024 * 1024,
                 qPrintable(run.tail()));
        const qint64 grown = TestSupport::FolderBytes(run.path(QStringLiteral("Logs"))) + run.output().toUtf8().size() - before;
        qInfo("flood %d: %lld payloads of %d bytes, %lld bytes of log and output, %d P3 answers, the longest in %lld ms",
              flood, sent, int(payload.size()), grown, answered, longest);
        QVERIFY2(grown < 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY2(longest <= 3000, qPrintable(QStringLiteral("%1 ms for a P3 answer").arg(longest)));
        QVERIFY2(folds() > foldsBefore, qPrintable(run.tail()));

        // After the flood lines are written as themselves again: one of a few sent apart (the
        // first may still fall into the second the flood ended in) is not folded.
        const auto singles = [&] {
            const QStringList found = TestSupport::LinesSince(run.lines().filter(single), stopped);
            return int(std::count_if(found.begin(), found.end(), [](const QString& l) { return !l.contains("left out"); }));
        };
        QTcpSocket peerSocket;
        QUdpSocket junk;
        if (p7) {
            peerSocket.connectToHost(QHostAddress::LocalHost, 37010);
            QVERIFY(peerSocket.waitForConnected(TestSupport::ScaledMs(10000)));
        }
        for (int i = 0; i < 40 && singles() == 0; ++i) {
            if (p7)
                peerSocket.write(TrData(424242, "chunk"));
            else
                junk.writeDatagram("after the flood", QHostAddress::LocalHost, trapPort);
            QTest::qWaitFor([&] { return singles() > 0; }, 500);
        }
        QVERIFY2(singles() > 0, qPrintable(run.tail()));
        QVERIFY(a.sync());
    }
    for (const QString& line : run.lines())
        QVERIFY2(line.toUtf8().size() < 700, qPrintable(line.left(100)));
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
}

// The collector on a Firebird server behind a relay (a network of the test's own: the relay on
// the server's usual port of 127.0.0.1, the server on one of its own) and a monitored element
// behind a private snmpd. The relay holds every connection the collector has made, and a control
// program asks for a regeneration: the worker's next wait for an answer is cut after the bound,
// the P7 server's close at the restore finds its connection held and gives up after its own, the
// scanner's connection goes either way; the regeneration ends, the collector goes on with new
// connections, polls the element again and answers P3. The relay lets go; and once more.
void TestStatusCollector::heldDatabaseLinksLeavePollingAndP3()
{
    const int answerBound = 1000;
    RelayedCollector c;
    START_RELAYED_COLLECTOR(c, answerBound);
    CollectorRun& run = c.run;
    FbTest::HoldingRelay& relay = c.relay;
    P3Client a(run.p3Port());
    a.keepAlive(3000);
    P3DBStatus st;
    const auto connected = [&] { return LastDbStatus(a, &st) && st.state == dbsConnected; };
    QVERIFY2(QTest::qWaitFor(connected, TestSupport::ScaledMs(60000)), qPrintable(run.tail()));
    const auto storedSince = [&](int from) { return c.storedSince(from); };
    QVERIFY2(QTest::qWaitFor([&] { return storedSince(0); }, TestSupport::ScaledMs(60000)), qPrintable(run.tail()));

    for (int round = 1; round <= 2; ++round) {
        const int from = run.lines().size();
        relay.HoldExisting();
        const size_t held = relay.Connections();
        const int seen = OperationStatuses(a).size();
        int asked = seen;
        a.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(dbOpRegeneration))));
        // Control programs are answered all along; the longest wait is that of the closes.
        qint64 longest = 0;
        P3DBOperationStatus done;
        QElapsedTimer clock;
        clock.start();
        while (!FinalStatus(a, dbOpRestore, seen, &done) && clock.elapsed() < 120000) {
            QElapsedTimer answer;
            answer.start();
            QVERIFY2(a.sync(), qPrintable(run.tail()));
            longest = qMax(longest, answer.elapsed());
            // Refused while the worker's connection was being replaced: asked again.
            P3DBOperationStatus backup;
            if (FinalStatus(a, dbOpBackup, asked, &backup) && backup.status == dbStStartFailed) {
                asked = OperationStatuses(a).size();
                a.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(dbOpRegeneration))));
            }
            QTest::qWait(100);
        }
        QVERIFY2(done.status == dbStFinishedOk, qPrintable(run.tail()));
        const int restored = from + LineIndex(run.lines().mid(from), QStringLiteral("Database restore from ["));
        QVERIFY2(QTest::qWaitFor(connected, TestSupport::ScaledMs(60000)) && QTest::qWaitFor([&] { return storedSince(restored); }, TestSupport::ScaledMs(60000)),
                 qPrintable(run.tail()));
        // P7's own connection is back too, so that the next round holds it as well: on a loaded
        // machine it may still be on its way once the worker stores again.
        QVERIFY2(QTest::qWaitFor([&] { return LineIndex(run.lines().mid(restored), QStringLiteral("P7S: RECONNECTED TO THE DATABASE - SUCCESSFULLY")) >= 0; },
                                 TestSupport::ScaledMs(60000)),
                 qPrintable(run.tail()));
        QElapsedTimer answer;
        answer.start();
        QVERIFY(a.sync());
        qInfo("round %d: regeneration done in %lld ms, P3 answered throughout (the longest in %lld ms), again in %lld ms",
              round, clock.elapsed(), longest, answer.elapsed());
        QVERIFY2(answer.elapsed() <= TestSupport::ScaledMs(3000), qPrintable(QString::number(answer.elapsed())));
        const QStringList lines = run.lines().mid(from);
        // The worker's and the closes' own lines show where each connection stood.
        const QRegularExpression told(QStringLiteral("DBA: (?!(Set|Backup|Statistic|Start database statistic|Cleanup|Info))"
                                                     "|did not|RECONNECT|Status \\["));
        const QString connections = lines.filter(told).join('\n').right(TestSupport::MessageTailChars);
        QVERIFY2(LineIndex(lines, QStringLiteral("DBM: DBA: the database did not answer within %1 ms: its connection is cut").arg(answerBound)) >= 0,
                 qPrintable(connections));
        QVERIFY2(LineIndex(lines, QStringLiteral("P7S: DB7: DB: the database connection goes on as [REZE_DATABASE_P7#")) >= 0,
                 qPrintable(connections));
        // The collector works on new connections; the held ones stay held until the relay lets go.
        QVERIFY(relay.Connections() > held);
        relay.Hold(false);
        QVERIFY(a.sync());
    }
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
}

// Every connection to the database server held, new ones too, as a server that takes every
// request and never answers, at the shipped answer bound: the collector's statements wait the
// whole bound on the threads that run them (each connection is cut then), while the thread that
// serves P3 answers every keep-alive within a second, all along and after the release, also
// while a terminal's P7 announcement waits for its lookup. A call record trapped and an option
// written during the hold are stored once the relay lets go, the terminal is answered, and the
// collector polls and stores again; and once more.
void TestStatusCollector::everyDatabaseLinkHeldLeavesP3Answering()
{
    RelayedCollector c;
    START_RELAYED_COLLECTOR(c, 0);
    P3Client a(c.run.p3Port());
    a.keepAlive(3000);
    P3DBStatus st;
    const auto connected = [&] { return LastDbStatus(a, &st) && st.state == dbsConnected; };
    QVERIFY2(QTest::qWaitFor(connected, TestSupport::ScaledMs(60000)), qPrintable(c.run.tail()));
    QVERIFY2(QTest::qWaitFor([&] { return c.storedSince(0); }, TestSupport::ScaledMs(60000)), qPrintable(c.run.tail()));

    QUdpSocket terminal;
    QVERIFY(terminal.bind(QHostAddress(QHostAddress::LocalHost), 0));
    quint32 reqId = 0;
    QVERIFY2(RelayedCollector::announce(terminal, 4700, ++reqId, TestSupport::ScaledMs(20000)), qPrintable(c.run.tail()));
    const int bound = CZURVDatabase::AnswerBoundMs;
    const auto cuts = [&](int from, const QString& connection) {
        const QString cut = connection + QStringLiteral("the database did not answer within %1 ms: its connection is cut").arg(bound);
        return c.run.lines().mid(from).filter(cut).size();
    };
    for (int round = 1; round <= 2; ++round) {
        const int from = c.run.lines().size();
        const QByteArray button = "held" + QByteArray::number(round);
        const QByteArray backups = QByteArray::number(10 + round);
        KeepAliveClock keepAlives(a);
        keepAlives.start();
        c.relay.Hold(true);
        QElapsedTimer held;
        held.start();
        // Asked of the collector while its database does not answer.
        c.sendTalkRecord(button);
        a.send(Request(P3_REQ_SAVE_OPTION, Text("DB_BACKUP_COUNT") + Text(backups) + Text("int")));
        // A device the P7 server has not cached: it is looked up.
        const quint16 device = quint16(4700 + round);
        (void)RelayedCollector::announce(terminal, device, ++reqId, 0);
        // Held until the scanner's and the worker's statements have waited out the bound, or P3
        // stands still.
        QVERIFY2(QTest::qWaitFor([&] { return (cuts(from, QStringLiteral("DB: ")) > 0 && cuts(from, QStringLiteral("DBM: DBA: ")) > 0)
                                              || keepAlives.longest() > TestSupport::ScaledMs(10000); },
                                 TestSupport::ScaledMs(4 * bound)),
                 qPrintable(c.run.tail()));
        const qint64 longestHeld = keepAlives.longest();
        const qint64 heldMs = held.elapsed();
        const int released = c.run.lines().size();
        c.relay.Hold(false);
        QVERIFY2(longestHeld <= TestSupport::ScaledMs(1000),
                 qPrintable(QStringLiteral("P3 stood still for %1 ms while the database was held\n").arg(longestHeld) + c.run.tail()));
        QVERIFY2(cuts(from, QStringLiteral("DB: ")) > 0 && cuts(from, QStringLiteral("DBM: DBA: ")) > 0, qPrintable(c.run.tail()));
        // Back at work: connected, polling and storing, and what came meanwhile is in the database.
        QVERIFY2(QTest::qWaitFor([&] { return connected() && c.storedSince(released); }, TestSupport::ScaledMs(90000)),
                 qPrintable(c.run.tail()));
        const QString record = QStringLiteral("select count(*) from tb_terminal_talk_statistic where se_id = 500 and button_name = '%1'")
                                   .arg(QString::fromLatin1(button));
        QVERIFY2(QTest::qWaitFor([&] { return c.stored(record).toInt() == 1; }, TestSupport::ScaledMs(60000)), qPrintable(c.run.tail()));
        QVERIFY2(QTest::qWaitFor([&] { return c.stored(QStringLiteral("select int_value from db_options where option_name = 'DB_BACKUP_COUNT'"))
                                                  .toByteArray() == backups; },
                                 TestSupport::ScaledMs(60000)),
                 qPrintable(c.run.tail()));
        QVERIFY2(QTest::qWaitFor([&] { return RelayedCollector::announce(terminal, device, ++reqId, 1000); }, TestSupport::ScaledMs(60000)),
                 qPrintable(c.run.tail()));
        QVERIFY2(keepAlives.stop(), qPrintable(QStringLiteral("%1 keep-alives unanswered\n").arg(keepAlives.unanswered()) + c.run.tail()));
        qInfo("round %d: held %lld ms, %d keep-alives, the longest answered in %lld ms while held, %lld ms in all", round,
              heldMs, int(keepAlives.delays.size()), longestHeld, keepAlives.longest());
        QVERIFY2(keepAlives.longest() <= TestSupport::ScaledMs(1000), qPrintable(QString::number(keepAlives.longest())));
    }
    QVERIFY2(c.run.interrupt(60000) == 0, qPrintable(c.run.tail()));
}

// The scanner's thread waits on a held database while a control program asks for more backups
// than may wait for it: the ones past the bound are refused at once, and each refusal is told as
// a backup, whatever kind was asked; a kind 1 told back as operation 1 would read as a failed
// restore.
void TestStatusCollector::busyMonitoringRefusesBackupsAsBackups()
{
    RelayedCollector c;
    START_RELAYED_COLLECTOR(c, 0);
    P3Client a(c.run.p3Port());
    a.keepAlive(3000);
    P3DBStatus st;
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(a, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(60000)),
             qPrintable(c.run.tail()));
    const int from = c.run.lines().size();
    a.packets.clear();
    c.relay.Hold(true);
    // Element 500 rebuilt: the scanner's thread waits in its statement for the answer bound.
    a.send(Request(P3_REQ_REBUILD_SE, QByteArray::fromHex("f4010000")));
    for (int i = 0; i < CMainThreadProcessor::MonitoringWaitLimit + 50; ++i)
        a.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(i % 2 ? dbOpRestore : dbOpSweep))));
    const auto refused = [&] {
        return LineIndex(c.run.lines().mid(from), QStringLiteral("MONITORING BUSY: backup request refused")) >= 0;
    };
    QVERIFY2(QTest::qWaitFor(refused, TestSupport::ScaledMs(20000)), qPrintable(c.run.tail()));
    QVERIFY2(QTest::qWaitFor([&] { return !OperationStatuses(a).isEmpty(); }, TestSupport::ScaledMs(20000)), qPrintable(c.run.tail()));
    QVERIFY(a.sync());
    for (const P3DBOperationStatus& told : OperationStatuses(a)) {
        QCOMPARE(told.status, quint8(dbStStartFailed));
        QCOMPARE(told.operation, quint8(dbOpBackup));
    }
    c.relay.Hold(false);
    QVERIFY2(c.run.interrupt(60000) == 0, qPrintable(c.run.tail()));
}

// Another client holds the row of an option (an open transaction that updated it, as isql or a
// control program editing the options may): a P3 write of that option leaves P3 answering, is
// said to wait, and nobody hears of a change until the lock goes; then the write is made and
// every client hears of it. Twice.
void TestStatusCollector::lockedOptionRowLeavesP3Answering()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    CollectorRun run;
    QString error;
    const QString file = run.patchedDatabase(&error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));
    QVERIFY2(run.start(QStringLiteral("[MAIN]\nLogLevel=13\nTrapACLs=\n[DB]\nServer=\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                      "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n")
                           .arg(file)
                           .arg(FreeUdpPort())
                           .toUtf8()),
             qPrintable(run.tail()));
    P3Client a(run.p3Port());
    P3Client b(run.p3Port());
    a.keepAlive(3000);
    b.keepAlive(3000);
    P3DBStatus st;
    QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(a, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
             qPrintable(run.tail()));
    const auto heard = [](P3Client& c, const QByteArray& value) {
        for (const QByteArray& p : c.packets) {
            P3DBOptions opt;
            if (quint8(p.at(0)) == P3_DB_OPTIONS && P3DBOptions::Read(p, opt) && opt.name == "DB_BACKUP_COUNT" && opt.value == value)
                return true;
        }
        return false;
    };

    const QString name = FbTest::uniqueConnectionName(QStringLiteral("holder"));
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        holder.setDatabaseName(file);
        holder.setUserName(QStringLiteral("SYSDBA"));
        QVERIFY2(holder.open(), qPrintable(holder.lastError().text()));
        for (int round = 1; round <= 2; ++round) {
            const QByteArray value = QByteArray::number(10 + round);
            const int from = run.lines().size();
            QVERIFY(holder.transaction());
            QSqlQuery hold(holder);
            QVERIFY2(hold.exec(QStringLiteral("update db_options set int_value = int_value where option_name = 'DB_BACKUP_COUNT'")),
                     qPrintable(hold.lastError().text()));
            a.packets.clear();
            b.packets.clear();
            KeepAliveClock keepAlives(a);
            keepAlives.start();
            a.send(Request(P3_REQ_SAVE_OPTION, Text("DB_BACKUP_COUNT") + Text(value) + Text("int")));
            const auto waits = [&] { return LineIndex(run.lines().mid(from), QStringLiteral("option write of \"DB_BACKUP_COUNT\" meets a lock: made once the lock goes")) >= 0; };
            (void)QTest::qWaitFor([&] { return waits() || keepAlives.longest() > TestSupport::ScaledMs(1000); }, TestSupport::ScaledMs(20000));
            QVERIFY2(keepAlives.longest() <= TestSupport::ScaledMs(1000), qPrintable(QStringLiteral("P3 stood still for %1 ms").arg(keepAlives.longest())));
            QVERIFY2(waits(), qPrintable(run.tail()));
            // Tried again while the lock stays, and nobody hears of a change meanwhile.
            QTest::qWait(2500);
            QVERIFY2(!heard(a, value) && !heard(b, value), qPrintable(run.tail()));
            QVERIFY(OperationStatuses(a).isEmpty());
            QVERIFY(holder.commit());
            QVERIFY2(QTest::qWaitFor([&] { return heard(a, value) && heard(b, value); }, TestSupport::ScaledMs(20000)), qPrintable(run.tail()));
            // The log line comes through the program's output, which may trail its answers.
            QVERIFY2(QTest::qWaitFor([&] { return LineIndex(run.lines().mid(from), QStringLiteral("option write of \"DB_BACKUP_COUNT\" made once the lock went")) >= 0; },
                                     TestSupport::ScaledMs(5000)),
                     qPrintable(run.tail()));
            QVERIFY(keepAlives.stop());
            qInfo("round %d: %d keep-alives while the row was locked, the longest answered in %lld ms", round,
                  int(keepAlives.delays.size()), keepAlives.longest());
            QVERIFY2(keepAlives.longest() <= TestSupport::ScaledMs(1000), qPrintable(QString::number(keepAlives.longest())));
            QSqlQuery read(holder);
            QVERIFY(read.exec(QStringLiteral("select int_value from db_options where option_name = 'DB_BACKUP_COUNT'")) && read.next());
            QCOMPARE(read.value(0).toByteArray(), value);
        }
        holder.close();
    }
    QSqlDatabase::removeDatabase(name);
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
}

// A collector killed inside a restore's swap, after the old copy was kept and before the
// restored file took the live name (the rename delayed by the tests' fault injection, then
// SIGKILL), starts again on its database with every option written before, even one written
// after the backup it was restoring, and raises the alarm in its log and its event log. Once the
// technician has removed the old copy, the next start raises none.
void TestStatusCollector::killedInsideTheRestoreSwapKeepsItsData()
{
    if (!m_fbSkip.isEmpty())
        QSKIP(qPrintable(m_fbSkip));
    CollectorRun run;
    QString error;
    const QString file = run.patchedDatabase(&error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));
    const auto value = [&](const QString& sql) {
        CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("swap")));
        return db.open() ? FbTest::firstValue(&db, sql) : QVariant();
    };
    {
        // The collector's own element: the event log names it.
        CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName(QStringLiteral("swap")));
        QVERIFY(db.open());
        QVERIFY(FbTest::runStatement(&db, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Host')"));
        QVERIFY(FbTest::runStatement(&db, "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'Collector')"));
    }
    const int options = value(QStringLiteral("select count(*) from db_options")).toInt();
    QVERIFY(options > 0);
    const QByteArray conf = QStringLiteral("[MAIN]\nLogLevel=13\nTrapACLs=\nHostId=500\nRestoreIntervalMs=100\n[DB]\nServer=\nFile=%1\n"
                                           "[TRAP]\nForwardPort=%2\n[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n")
                                .arg(file)
                                .arg(FreeUdpPort())
                                .toUtf8();
    const char* const delay = "ZEDI_TEST_RESTORE_SWAP_DELAY_MS";
    qputenv(delay, "600000");
    const bool started = run.start(conf);
    qunsetenv(delay);
    QVERIFY2(started, qPrintable(run.tail()));
    P3DBStatus st;
    {
        P3Client a(run.p3Port());
        a.keepAlive(3000);
        QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(a, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
                 qPrintable(run.tail()));
        const auto write = [&](const QByteArray& option, const QByteArray& optionValue) {
            const auto echoed = [&] {
                for (const QByteArray& p : a.packets) {
                    P3DBOptions opt;
                    if (quint8(p.at(0)) == P3_DB_OPTIONS && P3DBOptions::Read(p, opt) && opt.name == option && opt.value == optionValue)
                        return true;
                }
                return false;
            };
            a.send(Request(P3_REQ_SAVE_OPTION, Text(option) + Text(optionValue) + Text("int")));
            return QTest::qWaitFor(echoed, P3Client::AnswerWaitMs);
        };
        QVERIFY2(write("DB_BACKUP_COUNT", "7"), qPrintable(run.tail()));
        const int seen = OperationStatuses(a).size();
        a.send(Request(P3_REQ_DB_OPERATION, QByteArray(1, char(dbOpBackupOnly))));
        P3DBOperationStatus done;
        QVERIFY2(QTest::qWaitFor([&] { return FinalStatus(a, dbOpBackup, seen, &done); }, TestSupport::ScaledMs(180000)),
                 qPrintable(run.tail()));
        QCOMPARE(done.status, quint8(dbStFinishedOk));
        // Written after the backup: only the live database holds it.
        QVERIFY2(write("DB_ARCHIVE_COUNT", "9"), qPrintable(run.tail()));
        a.send(Request(P3_REQ_RESTORE, Text(QFileInfo(done.text).completeBaseName().toUtf8())));
        QVERIFY2(!run.waitForLine(QStringLiteral("Database restore: rename delayed by 600000 ms"), TestSupport::ScaledMs(180000)).isEmpty(),
                 qPrintable(run.tail()));
    }
    QCOMPARE(run.interrupt(TestSupport::ScaledMs(20000), SIGKILL), -1);
    const QString old = CZURVDatabase::restoreOldName(file);
    QVERIFY(QFile::exists(old));

    // Started again: its database, every option, and the alarm.
    QVERIFY2(run.start(conf), qPrintable(run.tail()));
    const QString alarm = run.waitForLine(QStringLiteral("ALARM: checkdb: "));
    QVERIFY2(alarm.contains(QStringLiteral("a restore's swap did not finish")), qPrintable(run.tail()));
    {
        P3Client c(run.p3Port());
        c.keepAlive(3000);
        QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(c, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
                 qPrintable(run.tail()));
    }
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
    QCOMPARE(value(QStringLiteral("select count(*) from db_options")).toInt(), options);
    QCOMPARE(value(QStringLiteral("select int_value from db_options where option_name = 'DB_BACKUP_COUNT'")).toInt(), 7);
    QCOMPARE(value(QStringLiteral("select int_value from db_options where option_name = 'DB_ARCHIVE_COUNT'")).toInt(), 9);
    QCOMPARE(value(QStringLiteral("select count(*) from tb_snmp_event_log where description = '%352%: %362% (REZE_old)'")).toInt(), 1);
    QVERIFY(QFile::exists(old));

    // The technician removes the old copy: no alarm at the next start.
    QVERIFY(QFile::remove(old));
    QVERIFY2(run.start(conf), qPrintable(run.tail()));
    {
        P3Client c(run.p3Port());
        c.keepAlive(3000);
        QVERIFY2(QTest::qWaitFor([&] { return LastDbStatus(c, &st) && st.state == dbsConnected; }, TestSupport::ScaledMs(180000)),
                 qPrintable(run.tail()));
    }
    QVERIFY2(run.interrupt(60000) == 0, qPrintable(run.tail()));
    QCOMPARE(LineIndex(run.lines(), QStringLiteral("ALARM: checkdb: ")), -1);
}

// A collector killed (SIGKILL) leaves its evaluator's folder behind; its next start removes it,
// after a second kill too, and a stop by SIGINT leaves none.
void TestStatusCollector::killedCollectorsEvaluatorFolderGoes()
{
    if (QStandardPaths::findExecutable(QStringLiteral("php")).isEmpty())
        QSKIP("php-cli is not installed");
    // The program's temporary folder: one of this test's that the evaluator's account may pass.
    QTemporaryDir temp;
    QVERIFY(QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const auto folders = [&] { return QDir(temp.path()).entryList({QStringLiteral("zedi-php-*")}, QDir::AllEntries | QDir::System); };
    CollectorRun run;
    QDir().mkpath(run.path(QStringLiteral("db")));
    const QByteArray conf = QStringLiteral("[MAIN]\nLogLevel=9\nTrapACLs=\n[DB]\nServer=127.0.0.1\nFile=%1\n[TRAP]\nForwardPort=%2\n"
                                           "[P3]\nPort=@P3@\nListenAddress=127.0.0.1\n")
                                .arg(run.path(QStringLiteral("db/REZE.FDB")))
                                .arg(FreeUdpPort())
                                .toUtf8();
    QStringList left;
    for (int round = 0; round < 3; ++round) {
        const QByteArray oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const bool started = run.start(conf);
        oldTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", oldTemp);
        QVERIFY2(started, qPrintable(run.tail()));
        // Its own folder, with the evaluator running from it; the one a kill left is gone.
        QStringList own;
        QVERIFY2(QTest::qWaitFor([&] { return !(own = TestSupport::EvaluatorFoldersOf(run.processId())).isEmpty(); },
                                 TestSupport::ScaledMs(30000)),
                 qPrintable(run.tail()));
        QCOMPARE(own.size(), 1);
        QCOMPARE(QFileInfo(own.first()).absolutePath(), temp.path());
        QCOMPARE(folders(), QStringList{QFileInfo(own.first()).fileName()});
        // The line goes through the log's queue: it may come after the folders show.
        if (!left.isEmpty())
            QVERIFY2(!run.waitForLine(QStringLiteral("Removed the folder %1").arg(left.first())).isEmpty(), qPrintable(run.tail()));
        if (round < 2) {
            QCOMPARE(run.interrupt(TestSupport::ScaledMs(20000), SIGKILL), -1);
            left = QStringList{own.first()};
            QCOMPARE(folders(), QStringList{QFileInfo(own.first()).fileName()});
        } else {
            QCOMPARE(run.interrupt(TestSupport::ScaledMs(20000), SIGINT), 0);
            QCOMPARE(folders(), QStringList());
        }
    }
}

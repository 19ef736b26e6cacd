#include <QDir>
#include "testsupport/timeoutscale.h"
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "agenttestsupport.h"
#include "sip/sippartytext.h"
#include "tests/sippeer.h"
#include "cp2server.h"
#include "pass/daemonline.h"
#include "qsnmprequest.h"
#include "snmptrapreceivers.h"
#include "testsupport/mediaports.h"
#include "protocols/p1/p1clientcommands.h"
#include "testsupport/snmpfixtures.h"
#include "testsupport/freeports.h"
#include "testsupport/peerflood.h"
#include "testsupport/logreceiver.h"
#include "testsupport/messagetail.h"
#include "testsupport/p1gui.h"
#include "protocols/bytereader.h"

using namespace AgentTest;
using SnmpTestSupport::ReceivedTrap;

namespace {

const int StartTimeoutMs = 20000;

// A real program copied into a scratch folder (its .conf and Logs land there), its log copy
// received over UDP.
class ProgramRun
{
public:
    ProgramRun(const QString& binary, const QString& name) : m_binary(binary), m_name(name)
    {
        TestSupport::BindLogReceiver(m_log);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QString path(const QString& file) const { return m_dir.filePath(file); }
    QString confPath() const { return path(m_name + ".conf"); }
    QString logAddress() const { return QStringLiteral("127.0.0.1:%1").arg(m_log.localPort()); }

    void writeConf(const QString& text)
    {
        QFile conf(confPath());
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(text.toUtf8());
    }
    void start()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_log.state() == QAbstractSocket::BoundState);
        const QString program = path(m_name);
        QVERIFY(QFile::copy(m_binary, program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(path("units")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEDI_SYSTEMD_UNIT_DIR", path("units"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        if (m_countOutput) {
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            QObject::connect(&m_process, &QProcess::readyRead, [this] { m_outputBytes += m_process.readAll().size(); });
        } else {
            m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        }
        m_process.start(program, {"--run"});
        QVERIFY2(m_process.waitForStarted(), qPrintable(m_process.errorString()));
    }
    // An orderly end with code 0; a sanitizer finding in the program changes the code.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        QVERIFY(m_process.waitForFinished(StartTimeoutMs));
        QCOMPARE(m_process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_process.exitCode(), 0);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // For the signals a test sends itself (SIGSTOP and SIGCONT).
    pid_t pid() const { return pid_t(m_process.processId()); }

    // Before start: the program's standard output and error are counted, not shown.
    void countOutput() { m_countOutput = true; }
    qint64 outputBytes()
    {
        m_outputBytes += m_process.readAll().size();
        return m_outputBytes;
    }
    // What the program's log files hold, and their lines.
    qint64 logFileBytes() const { return TestSupport::FolderBytes(path("Logs")); }
    QStringList logFileLines() const
    {
        QStringList all;
        QStringList files;
        for (QDirIterator it(path("Logs"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        files.sort();
        for (const QString& name : qAsConst(files)) {
            QFile file(name);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return all;
    }

    QStringList lines()
    {
        while (m_log.hasPendingDatagrams()) {
            const QString datagram = QString::fromUtf8(m_log.receiveDatagram().data());
            const int at = datagram.indexOf(QLatin1String("] "));
            m_lines << (at >= 0 ? datagram.mid(at + 2) : datagram);
        }
        return m_lines;
    }
    bool waitForLine(const QString& start, int timeoutMs = StartTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            for (const QString& line : lines()) {
                if (line.startsWith(start))
                    return true;
            }
            QTest::qWait(10);
        }
        return false;
    }

private:
    QString m_binary;
    QString m_name;
    QTemporaryDir m_dir;
    QProcess m_process;
    QUdpSocket m_log;
    QStringList m_lines;
    bool m_countOutput = false;
    qint64 m_outputBytes = 0;
};

QStringList WalkedOids(const QString& output)
{
    QStringList oids;
    // Long hexadecimal values go on over further lines.
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String(".1.")))
            oids << line.section(QLatin1String(" = "), 0, 0);
    }
    return oids;
}

bool OidLess(const QString& a, const QString& b)
{
    const QStringList x = a.split('.', Qt::SkipEmptyParts), y = b.split('.', Qt::SkipEmptyParts);
    for (int i = 0; i < qMin(x.size(), y.size()); ++i) {
        if (x[i].toULongLong() != y[i].toULongLong())
            return x[i].toULongLong() < y[i].toULongLong();
    }
    return x.size() < y.size();
}

// The agent on the given ports with the community the trap receiver takes; false when it does
// not report its P2 server started.
bool StartAgent(ProgramRun& agent, quint16 port, quint16 bridge, const QString& moreSettings = QString())
{
    agent.writeConf(QStringLiteral("[MAIN]\nLogLevel=2\nLogAddress=%1\nServerPort=%2\nBridgePort=%3\nTrapCommunity=tuxedo\n")
                        .arg(agent.logAddress())
                        .arg(port)
                        .arg(bridge)
                    + moreSettings);
    agent.start();
    return !QTest::currentTestFailed() && agent.waitForLine(QStringLiteral("P2 server [port=%1] - STARTED").arg(port));
}

// The host's snmpd with the pass-through program that asks the agent's bridge, set up as
// agent/demo/snmpd-status-agent.conf has it.
bool StartSnmpdOn(SnmpTestSupport::SnmpDaemon& snmpd, quint16 bridge, QString* error)
{
    snmpd.addConfigLine(QStringLiteral("pass_persist %1 %2 -p %3").arg(P, QStringLiteral(STATUS_AGENT_PASS_BINARY)).arg(bridge));
    snmpd.addConfigLine(QStringLiteral("[snmp] sendMessageMaxSize 65507"));
    return snmpd.start(error);
}

// The agent with a trap receiver for its traps and snmpd in front of it, as a position has them.
struct AgentWithSnmpd
{
    SnmpTestSupport::TrapReceiver traps;
    const quint16 agentPort = FreeTcpPort();
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    ProgramRun agent{STATUS_AGENT_BINARY, "status-agent"};
    SnmpTestSupport::SnmpDaemon snmpd;

    // Empty once all three run, else why not.
    QString start()
    {
        QString error;
        if (!traps.start(&error))
            return error;
        if (!StartAgent(agent, agentPort, bridge))
            return QStringLiteral("the agent did not start");
        if (!StartSnmpdOn(snmpd, bridge, &error))
            return error;
        return QString();
    }
};

// Starts the three in a test: false with the test skipped where net-snmp's programs are
// missing, or failed where one did not start.
bool StartedOrSkipped(AgentWithSnmpd& side)
{
    if (!SnmpTestSupport::MissingPrograms().isEmpty()) {
        QTest::qSkip(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()), __FILE__, __LINE__);
        return false;
    }
    const QString error = side.start();
    if (!error.isEmpty())
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return error.isEmpty();
}

// The terminal server with P1 on p1Port, reporting to the agent, which sends to the receivers.
void StartServer(ProgramRun& server, quint16 p1Port, quint16 agentPort, const QString& receivers,
                 const QString& moreSettings = QString(), int logLevel = 0)
{
    server.writeConf(QStringLiteral("[MAIN]\nLogLevel=%4\nLogAddress=%5\nMainInPort=%1\nNetworkIFs=zedi-absent0,zedi-absent1\n"
                                    "[SNMP]\nAgentAddress=127.0.0.1:%2\nReceiverAddresses=%3\n")
                         .arg(p1Port)
                         .arg(agentPort)
                         .arg(receivers)
                         .arg(logLevel)
                         .arg(server.logAddress())
                     + moreSettings);
    server.start();
}

// Channel 1 of the server's settings: a SIP point on 127.0.0.1:point with the media ports given.
QString SipPointChannel(quint16 point, const QString& mediaPorts, const QString& pointExtra = QString())
{
    return QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%2\n")
               .arg(point)
               .arg(mediaPorts)
           + pointExtra + QStringLiteral("[CHANNEL.1]\nConnection=SIP.1\n");
}

// The terminal server as StartServer starts it, with a SIP point on 127.0.0.1:point (media from
// the range given) as channel 1, once the point answers an OPTIONS.
bool StartServerWithSipPoint(ProgramRun& server, quint16 p1Port, quint16 agentPort, const QString& receivers,
                             quint16 point, const QString& mediaPorts, const QString& pointExtra = QString(),
                             int logLevel = 0)
{
    StartServer(server, p1Port, agentPort, receivers, SipPointChannel(point, mediaPorts, pointExtra), logLevel);
    SipPeer probe;
    return QTest::qWaitFor([&] {
        probe.SendOptions(point, QStringLiteral("ready"));
        return QTest::qWaitFor([&] { return probe.HasResponse(QStringLiteral("ready"), 200); }, 200);
    }, TestSupport::ScaledMs(StartTimeoutMs));
}

// One value as snmpd gives it through the pass-through program ("" when it has none).
QByteArray SnmpValue(const SnmpTestSupport::SnmpDaemon& snmpd, const QString& oid)
{
    const auto result = snmpd.run("snmpget", {oid});
    if (result.exitCode != 0 || result.out.contains(QLatin1String("No Such")))
        return QByteArray();
    SnmpTestSupport::ReceivedTrap shown;
    if (!SnmpTestSupport::ParseTrapLine("TRAP .1.3.6.1.6.3.1.1.4.1.0 = OID: .1\t" + result.out.trimmed(), shown))
        return QByteArray();
    return shown.value(oid);
}

// The variables as the collector's poll reads them through snmpd, in one request.
struct CollectorPoll
{
    bool finished = false;
    int result = -1; // 0 answered, 1 timed out, 2 failed
    QList<QSnmpRequestVariable> vars;
    QStringList values() const
    {
        QStringList texts;
        for (const QSnmpRequestVariable& v : vars)
            texts << v.value;
        return texts;
    }
};

CollectorPoll PollThroughSnmpd(const SnmpTestSupport::SnmpDaemon& snmpd, const QStringList& oids, int timeoutSeconds = 3)
{
    QSnmpRequestController controller;
    QSnmpCustomRequest* request = controller.createRequest(snmpd.peer(), "get_2c", "tuxedo", "", "");
    for (int i = 0; i < oids.size(); ++i)
        request->addOid(i + 1, 1, oids.at(i), timeoutSeconds, 0, "");
    CollectorPoll poll;
    QObject::connect(&controller, &QSnmpRequestController::RequestFinished, [&](QSnmpCustomRequest* r) {
        if (r != request)
            return;
        poll.finished = true;
        poll.result = r->result;
        for (const QSnmpRequestVariable* v : r->variables)
            poll.vars << *v;
    });
    if (controller.startRequest(request))
        QTest::qWaitFor([&] { return poll.finished; }, TestSupport::ScaledMs(5000 + 2000 * timeoutSeconds));
    return poll;
}

// The collector's two trap readers, as a site has one or the other: its own receiver, and the
// receiver of what the host's snmptrapd forwards as text (the demo's set-up). Each keeps the
// value of every variable of every trap it took, by trap OID.
struct CollectorTrapReaders
{
    csnmptrapd own;
    CSNMPTrapper forwarded;
    SnmpTestSupport::TrapReceiver daemon{QStringLiteral("fixture-only")};
    const quint16 ownPort = SnmpTestSupport::FreeUdpPort();
    QHash<QString, QHash<QString, QString>> ownTraps, forwardedTraps;

    QString start()
    {
        QObject::connect(&own, &csnmptrapd::TrapReceived, [this](QSnmpTrapVariableContainer* t) { keep(ownTraps, t); });
        QObject::connect(&forwarded, &CSNMPTrapper::TrapReceived,
                         [this](QSnmpTrapVariableContainer* t) { keep(forwardedTraps, t); });
        const quint16 forwardPort = SnmpTestSupport::FreeUdpPort();
        if (!own.open(ownPort, QHostAddress(QHostAddress::LocalHost)) || !forwarded.open(forwardPort))
            return QStringLiteral("no trap port");
        // As the collector's sample snmptrapd.conf has it.
        daemon.addConfigLine("authCommunity log,execute,net tuxedo");
        daemon.addConfigLine(QStringLiteral("traphandle default /bin/bash -c 'cat >/dev/udp/127.0.0.1/%1'").arg(forwardPort));
        QString error;
        return daemon.start(&error) ? QString() : error;
    }
    // The agent's trap receiver text.
    QString receivers() const { return QStringLiteral("127.0.0.1:%1,%2").arg(ownPort).arg(daemon.address()); }
    static void keep(QHash<QString, QHash<QString, QString>>& traps, const QSnmpTrapVariableContainer* t)
    {
        for (const QSnmpTrapVariable* v : t->variables)
            traps[t->trapOid].insert(v->oid, v->value);
    }
};

// An agent behind snmpd with the collector's readers: every reading of one text.
struct AgentWithCollector
{
    AgentWithSnmpd side;
    CollectorTrapReaders readers;
    P2Client terminal;

    QString start()
    {
        QString error = side.start();
        if (error.isEmpty())
            error = readers.start();
        if (!error.isEmpty())
            return error;
        if (!terminal.connectTo(side.agentPort))
            return QStringLiteral("no P2 connection");
        terminal.receivers(readers.receivers());
        return QTest::qWaitFor([&] { return side.agent.lines().filter("Register trap receiver").size() == 2; },
                               TestSupport::ScaledMs(StartTimeoutMs))
            ? QString()
            : QStringLiteral("the agent did not take the receivers");
    }
};

QStringList Repeated(const QString& text, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << text;
    return list;
}

// An INVITE of the caller to the point, with the From header given, and the To header and the
// Request-URI where given.
QByteArray InviteFrom(const SipPeer& caller, quint16 point, const QString& callId, const QByteArray& from,
                      const QByteArray& to = QByteArray(), const QByteArray& requestUri = QByteArray())
{
    QByteArray invite = caller.OutOfDialog("INVITE", QHostAddress::LocalHost, point, callId, 1, {}, caller.AudioOffer(40000));
    const auto replace = [&invite](const QByteArray& start, const QByteArray& end, const QByteArray& with) {
        const int at = invite.indexOf(start) + start.size();
        invite.replace(at, invite.indexOf(end, at) - at, with);
    };
    replace("From: ", "\r\n", from + ";tag=f-" + callId.toLatin1());
    if (!to.isEmpty())
        replace("To: ", "\r\n", to);
    if (!requestUri.isEmpty())
        replace("INVITE ", " SIP/2.0", requestUri);
    return invite;
}

// What a local process of another user does to the P2 port: from each of `addresses` loopback
// addresses (127.0.0.2 on) it opens `perAddress` connections and writes `bytes` on each; held
// connections stay open until the agent closes them. Runs in a child as user and group nobody
// and gives its exit code: 0 when every step went and every held connection was closed by the
// agent within 20 s.
int RunAsOtherUser(quint16 port, int addresses, int perAddress, const QByteArray& bytes, bool hold)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        rlimit limit = {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        std::vector<int> held;
        for (int a = 0; a < addresses; ++a) {
            for (int k = 0; k < perAddress; ++k) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in from = {};
                from.sin_family = AF_INET;
                from.sin_addr.s_addr = htonl(0x7F000002u + quint32(a));
                sockaddr_in to = {};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(port);
                if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0
                    || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0)
                    ::_exit(91);
                if (!bytes.isEmpty() && ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) != bytes.size())
                    ::_exit(92);
                if (hold)
                    held.push_back(fd);
                else
                    ::close(fd);
            }
        }
        // Every held connection must end from the agent's side.
        std::vector<pollfd> open;
        for (int fd : held)
            open.push_back(pollfd{fd, POLLIN, 0});
        const time_t deadline = ::time(nullptr) + 20;
        while (!open.empty() && ::time(nullptr) < deadline) {
            if (::poll(open.data(), open.size(), 200) < 0)
                ::_exit(93);
            for (size_t i = open.size(); i-- > 0;) {
                char byte = 0;
                if (open[i].revents != 0 && ::recv(open[i].fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                    ::close(open[i].fd);
                    open.erase(open.begin() + long(i));
                }
            }
        }
        ::_exit(open.empty() ? 0 : 94);
    }
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
        QTest::qWait(10);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// The real status-agent with the real terminal server as its P2 client, a real snmptrapd as
// trap receiver and a real snmpd that asks the agent through the pass-through program.
class TestAgentProcess : public QObject
{
    Q_OBJECT
private slots:
    void writesDefaultConfigurationAndListens();
    void takenPortIsReportedAndBridgeStillAnswers();
    void terminalServerTrapsAndSnmpd();
    void terminalServerSessionsAndVariablesReachSnmpd();
    void otherUsersCannotChangeTheState();
    void answerAfterOwnReportIsNoNews();
    void stoppedTerminalServerIsNotWorking();
    void trapsLeaveFromTheSourceAddress_data();
    void trapsLeaveFromTheSourceAddress();
    void bridgeFloodOfAnotherUserFoldsTheLog();
    void bridgeTextCannotForgeALogLine();
    void serverPortsTakenReachTheAlarmVariable();
    void longCallerThroughTheServerAndSnmpd_data();
    void longCallerThroughTheServerAndSnmpd();
    void pollAndTrapReadOneText_data();
    void pollAndTrapReadOneText();
    void longestTextsFillOneAnswer();
    void trapOfManyLongTextsReachesEveryReader();
    void sipPointAlarmReachesSnmpd();
    void cleanupTestCase();

private:
    // Shared by the cases of one text read every way; started by the first (nullptr, the test
    // failed or skipped, when it does not start).
    AgentWithCollector* readings();
    std::unique_ptr<AgentWithCollector> m_readings;
};

void TestAgentProcess::writesDefaultConfigurationAndListens()
{
    QTcpServer probe;
    const bool portFree = probe.listen(QHostAddress(QHostAddress::LocalHost), 37001);
    probe.close();

    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    agent.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(agent.confPath()).size() > 0, StartTimeoutMs);
    QFile conf(agent.confPath());
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(conf.readAll());
    for (const char* line : {"LogLevel=2", "LogAddress=0.0.0.0:0", "ServerPort=37001", "ServerAddress=127.0.0.1", "TrapCommunity=tuxedo"})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    QCOMPARE(conf.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    if (portFree) {
        QTcpSocket client;
        QTRY_VERIFY_WITH_TIMEOUT((client.connectToHost(QHostAddress(QHostAddress::LocalHost), 37001),
                                  client.waitForConnected(200)),
                                 StartTimeoutMs);
    } else {
        qWarning("port 37001 is taken on this machine: listening not checked");
    }
    agent.stop();
}

// The agent's own P2 port held by another program: said in the log and in the agent's alarm
// variable, which the bridge still serves; the port freed, the agent listens and the variable is
// empty again. Twice, the agent started anew.
void TestAgentProcess::takenPortIsReportedAndBridgeStillAnswers()
{
    const quint16 port = FreeTcpPort();
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    const QByteArray alarmOid = (P + ".1.23.0").toLatin1();
    const QByteArray alarm = QStringLiteral("P2 cannot listen on 127.0.0.1:%1 (").arg(port).toUtf8();
    for (int round = 1; round <= 2; ++round) {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress(QHostAddress::LocalHost), port));
        ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
        agent.writeConf(QStringLiteral("[MAIN]\nLogLevel=2\nLogAddress=%1\nServerPort=%2\nBridgePort=%3\n")
                            .arg(agent.logAddress())
                            .arg(port)
                            .arg(bridge));
        agent.start();
        QVERIFY(agent.waitForLine(QStringLiteral("P2 server [port=%1] - FAILED [").arg(port)));
        QVERIFY(agent.lines().filter("SYSTEM STARTED [").first().contains(QLatin1String("logLevel 2")));
        QVERIFY(agent.lines().filter("- STARTED").isEmpty());
        QCOMPARE(AskBridge(bridge, (P + ".1.1.0|get").toLatin1()), (P + ".1.1.0|integer|0").toLatin1());
        QByteArray answer;
        QVERIFY2(QTest::qWaitFor([&] {
            answer = AskBridge(bridge, alarmOid + "|get");
            return answer.startsWith(alarmOid + "|string|" + alarm);
        }, TestSupport::ScaledMs(5000)), answer.constData());
        QVERIFY2(answer.endsWith("; trying again every 1000 ms"), answer.constData());
        // An existing file is only read.
        QFile conf(agent.confPath());
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(!conf.readAll().contains("TrapCommunity"));

        holder.close();
        QVERIFY(agent.waitForLine(QStringLiteral("P2 listens on 127.0.0.1:%1").arg(port), TestSupport::ScaledMs(5000)));
        QVERIFY2(QTest::qWaitFor([&] {
            answer = AskBridge(bridge, alarmOid + "|get");
            return answer == alarmOid + "|string|";
        }, TestSupport::ScaledMs(5000)), answer.constData());
        agent.stop();
        QVERIFY(agent.waitForLine("SYSTEM STOPPED with code 0"));
    }
}

void TestAgentProcess::terminalServerTrapsAndSnmpd()
{
    AgentWithSnmpd side;
    if (!StartedOrSkipped(side))
        return;
    auto& traps = side.traps;
    auto& agent = side.agent;
    auto& snmpd = side.snmpd;
    const quint16 agentPort = side.agentPort;
    const quint16 bridge = side.bridge;

    // No terminal server yet.
    QCOMPARE(AskBridge(bridge, (P + ".1.1.0|get").toLatin1()), (P + ".1.1.0|integer|0").toLatin1());
    QCOMPARE(AskBridge(bridge, (P + ".7.7.7|get").toLatin1()), QByteArray("NONE||"));

    ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
    StartServer(server, FreeTcpPort(), agentPort, traps.address());

    ReceivedTrap trap;
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, 0, StartTimeoutMs));
    for (const char* oid : {".1.1.0", ".1.2.0", ".1.13.0"})
        QVERIFY2(trap.has(P + oid), qPrintable(trap.oids().join(' ')));
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.5"; }, &trap, 0, StartTimeoutMs));
    QCOMPARE(trap.oids(), (QStringList{P + ".1.18.0", P + ".1.21.0", P + ".1.20.0", P + ".1.19.0", Seq}));
    QCOMPARE(trap.value(P + ".1.21.0"), QByteArray(EXPECTED_AGENT_VERSION));
    QVERIFY(trap.value(P + ".1.20.0").startsWith(QByteArray(ZEDI_VERSION) + '.'));

    // The project's P2 peer (this test, the agent's user) connects in the terminal server's
    // place: it replaces the server's connection, and the server's reconnection replaces it.
    P2Client client;
    int mark = traps.traps().size();
    QVERIFY(client.connectTo(agentPort));
    QVERIFY(agent.waitForLine("P2 client [127.0.0.1:"));
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.5"; }, &trap, mark, StartTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(client.socket.state(), QAbstractSocket::UnconnectedState, StartTimeoutMs);
    QTRY_COMPARE(agent.lines().filter(QRegularExpression("^P2 client \\[127\\.0\\.0\\.1:\\d+\\] replaces \\[")).size(), 2);

    // The terminal server stops: terminal state 0.
    mark = traps.traps().size();
    server.stop();
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, mark));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("0"));

    // The P2 peer with device sessions; the trap receivers outlive the server's link.
    client.socket.abort();
    QVERIFY(client.connectTo(agentPort));
    mark = traps.traps().size();
    client.session(5, 0, 2, QStringLiteral("Гарнитура Headset_#2"));
    client.session(6, 3, 2, "2001", 0, "", {}, 1, "Диспетчер");
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.2"; }, &trap, mark));
    QCOMPARE(trap.oids(), (QStringList{P + ".1.7.1.3.1", Seq}));
    QCOMPARE(trap.value(P + ".1.7.1.3.1"), QByteArray("1"));
    QTRY_COMPARE(AskBridge(bridge, (P + ".2.2.0|get").toLatin1()), (P + ".2.2.0|integer|2").toLatin1());

    // Through snmpd and the pass-through program.
    auto result = snmpd.run("snmpget", {P + ".1.21.0", P + ".1.10.0"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("%1.1.21.0 = STRING: \"%2\"\n%1.1.10.0 = STRING: \"NONE\"\n").arg(P, EXPECTED_AGENT_VERSION));
    result = snmpd.run("snmpgetnext", {P + ".1.1.0"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(P + ".1.2.0 = INTEGER: "), qPrintable(result.out));
    result = snmpd.run("snmpget", {P + ".1.7.1.2.1"});
    QCOMPARE(result.exitCode, 0);
    SnmpTestSupport::ReceivedTrap shown;
    QVERIFY(SnmpTestSupport::ParseTrapLine("TRAP .1.3.6.1.6.3.1.1.4.1.0 = OID: .1\t" + result.out.trimmed(), shown));
    QCOMPARE(QString::fromUtf8(shown.value(P + ".1.7.1.2.1")), QStringLiteral("Гарнитура Headset_#2"));

    result = snmpd.run("snmpwalk", {P});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.err.contains("Error"), qPrintable(result.err));
    const QStringList walked = WalkedOids(result.out);
    for (int i = 1; i < walked.size(); ++i)
        QVERIFY2(OidLess(walked.at(i - 1), walked.at(i)), qPrintable(walked.at(i - 1) + " -> " + walked.at(i)));
    // 14 scalars, two headset rows, two sessions of 13 columns.
    QCOMPARE(walked.size(), 14 + 2 * 3 + 2 * 13);
    for (const char* oid : {".1.1.0", ".1.7.1.1.0", ".1.7.1.3.1", ".2.1.1.2.0", ".2.1.1.13.1", ".1.22.0"})
        QVERIFY2(walked.contains(P + oid), oid);
    QCOMPARE(walked.last(), P + ".2.2.0");

    // Statistic and an empty packet.
    mark = traps.traps().size();
    P2Protocol::P2FixStatistic stat;
    stat.chan_id = 3;
    stat.dur = 12;
    stat.called = "2002";
    client.sendRecord(stat);
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.4"; }, &trap, mark));
    const QByteArray hex = trap.value(P + ".1.11.0");
    QCOMPARE(hex, hex.toLower());
    QCOMPARE(QByteArray::fromHex(hex), QByteArray("op=0,chan_id=3,flags=0,start=0,dur=12,button=,called=2002"));
    // The longest record a position files (a Cyrillic key name and a call text as long as the
    // collector's row keeps, the largest numbers) goes whole through snmptrapd; one no datagram
    // carries is refused with an error line, and the next record goes again. Twice.
    P2Protocol::P2FixStatistic longest;
    longest.chan_id = 0xFFFFFFFFu;
    longest.flags = 255;
    longest.start = ~quint64(0);
    longest.dur = 0xFFFFFFFFu;
    longest.button = QString(512, QChar(0x0416)).toUtf8();
    longest.called = (QStringLiteral("Позиция 1 -> Диспетчерская (sip:") + QString(400, QLatin1Char('7'))
                      + QStringLiteral("@192.168.100.200 -> sip:200@192.168.100.201)"))
                         .leftJustified(512, QChar(0x0416))
                         .toUtf8();
    P2Protocol::P2FixStatistic tooLong = longest;
    tooLong.button = QByteArray(33000, 'a');
    for (int round = 1; round <= 2; ++round) {
        mark = traps.traps().size();
        client.sendRecord(longest);
        QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.4"; }, &trap, mark));
        const QByteArray text = QByteArray::fromHex(trap.value(P + ".1.11.0"));
        QCOMPARE(text, "op=0,chan_id=4294967295,flags=255,start=18446744073709551615,dur=4294967295,button=" + longest.button
                           + ",called=" + longest.called);
        QVERIFY2(text.size() > 1600, QByteArray::number(text.size()).constData());
        const int refusedBefore = agent.lines().filter("TRAP NOT SENT [oid=" + P + ".10.4").size();
        client.sendRecord(tooLong);
        QTRY_COMPARE_WITH_TIMEOUT(agent.lines().filter("TRAP NOT SENT [oid=" + P + ".10.4").size(), refusedBefore + 1,
                                  StartTimeoutMs);
        QVERIFY2(agent.lines().filter("TRAP NOT SENT [oid=" + P + ".10.4").last().contains(
                     QStringLiteral("(%1 such traps so far)").arg(round)),
                 qPrintable(agent.lines().filter("TRAP NOT SENT").join('\n')));
        mark = traps.traps().size();
        client.sendRecord(stat);
        QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.4"; }, &trap, mark));
        QCOMPARE(QByteArray::fromHex(trap.value(P + ".1.11.0")), QByteArray("op=0,chan_id=3,flags=0,start=0,dur=12,button=,called=2002"));
    }
    client.send(QByteArray());
    QVERIFY(agent.waitForLine("RECEIVE WRONG PACKET [len=0, code=255] -> from [127.0.0.1]"));

    // A dynamic variable: its trap goes, the bridge reads it.
    mark = traps.traps().size();
    client.dynVar(1, ".1.3.6.1.4.1.99.5.0", 's', QStringLiteral("Смена 2").toUtf8(), ".1.3.6.1.4.1.99.0.5");
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == ".1.3.6.1.4.1.99.0.5"; }, &trap, mark));
    QCOMPARE(trap.value(".1.3.6.1.4.1.99.5.0"), QStringLiteral("Смена 2").toUtf8());
    QCOMPARE(AskBridge(bridge, ".1.3.6.1.4.1.99.5.0|get"), QStringLiteral(".1.3.6.1.4.1.99.5.0|string|Смена 2").toUtf8());

    // The headset goes.
    mark = traps.traps().size();
    client.session(5, 0, 10, QStringLiteral("Гарнитура Headset_#2"));
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.2"; }, &trap, mark));
    QCOMPARE(trap.value(P + ".1.7.1.3.1"), QByteArray("0"));

    // The peer goes: terminal state 0.
    mark = traps.traps().size();
    client.socket.disconnectFromHost();
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, mark));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("0"));

    agent.stop();
    QVERIFY(agent.waitForLine("SYSTEM STOPPED with code 0"));
    // The community never shows in the log.
    QVERIFY(agent.lines().filter("tuxedo").isEmpty());
}

// What the real terminal server tells its GUI of a session (a radio channel the GUI opens and
// closes) is what snmpd shows in the agent's session table; a variable the GUI hands the server
// to pass on is published and its trap sent, and removed again. Twice.
void TestAgentProcess::terminalServerSessionsAndVariablesReachSnmpd()
{
    using namespace GatewayRadioTest;
    AgentWithSnmpd side;
    if (!StartedOrSkipped(side))
        return;

    // A radio of a gateway on 127.0.0.1 as channel 3 (nobody answers there: the session is up
    // once opened).
    QUdpSocket radio;
    QVERIFY(radio.bind(QHostAddress::LocalHost, FreeUdpPort()));
    const quint16 p1Port = FreeTcpPort();
    ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
    StartServer(server, p1Port, side.agentPort, side.traps.address(),
                QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                               "[CHANNEL.3]\nConnection=RADIO-VEXA.1\n")
                    .arg(FreeUdpPort())
                    .arg(radio.localPort()));
    ReceivedTrap trap;
    QVERIFY(side.traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, 0, StartTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, p1Port);
        return probe.waitForConnected(200);
    }, TestSupport::ScaledMs(StartTimeoutMs)));
    Gui gui;
    gui.Open(p1Port);
    if (QTest::currentTestFailed())
        return;

    const QString row = P + ".2.1.1.%1.0";
    for (int round = 0; round < 2; ++round) {
        // The session as the GUI is told of it, once up.
        P1StatusChannel told;
        gui.Send(Activate(3, "dispatcher", QStringLiteral("Радио %1").arg(round).toUtf8()));
        QVERIFY(gui.WaitFor([&](const QByteArray& p) {
            return readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, told) && told.channel == 3
                && told.sigStatus == CS_UP;
        }, TestSupport::ScaledMs(StartTimeoutMs)));
        QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(side.snmpd, P + ".2.2.0"), QByteArray("1"), TestSupport::ScaledMs(StartTimeoutMs));
        QTRY_COMPARE(SnmpValue(side.snmpd, row.arg(6)), QByteArray::number(told.sigStatus));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(2)), QByteArray::number(told.session));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(3)), QByteArray("3"));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(7)), QByteArray::number(told.mediaStatus));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(12)), ByteReader::upToFirstZero(told.caller));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(13)), ByteReader::upToFirstZero(told.called));
        // An outgoing session of a radio channel.
        QCOMPARE(SnmpValue(side.snmpd, row.arg(5)), QByteArray("1"));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(4)), QByteArray("1"));

        gui.Send(Deactivate(told.session, 0x300 + quint32(round)));
        QVERIFY(gui.WaitForStatus(3, CS_DESTROYED, nullptr, TestSupport::ScaledMs(StartTimeoutMs)));
        QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(side.snmpd, P + ".2.2.0"), QByteArray("0"), TestSupport::ScaledMs(StartTimeoutMs));
        QCOMPARE(SnmpValue(side.snmpd, row.arg(2)), QByteArray());

        // A variable passed on by the server: published with its trap, then removed. snmpd asks
        // the agent only for its own subtree (the listener alarm's variable is one of it).
        const QByteArray oid = P2Protocol::AlarmOid;
        const QByteArray trapOid = P2Protocol::AlarmTrapOid;
        const QByteArray value = QStringLiteral("Смена %1").arg(round + 1).toUtf8();
        P2Protocol::P2DynVar var;
        var.code = 1;
        var.oid = oid;
        var.oid_type = 's';
        var.oid_var = value;
        var.trap_oid = trapOid;
        P1CMDP2ForwardDynVar forward;
        forward.head.cid = 0x400 + quint32(round);
        forward.body = var.Body();
        const int mark = side.traps.traps().size();
        QByteArray packet;
        forward.Write(packet);
        gui.Send(packet);
        // The server sends its own (empty) alarm on this variable when it connects: wait for ours.
        QVERIFY(side.traps.waitFor([&](const ReceivedTrap& t) {
            return t.trapOid == QString::fromLatin1(trapOid) && t.value(QString::fromLatin1(oid)) == value;
        }, &trap, mark));
        QCOMPARE(trap.value(QString::fromLatin1(oid)), value);
        QCOMPARE(SnmpValue(side.snmpd, QString::fromLatin1(oid)), value);
        var.code = 0;
        var.oid_var.clear();
        var.trap_oid.clear();
        forward.body = var.Body();
        packet.clear();
        forward.Write(packet);
        gui.Send(packet);
        QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(side.snmpd, QString::fromLatin1(oid)), QByteArray(),
                                  TestSupport::ScaledMs(StartTimeoutMs));
    }
    server.stop();
    side.agent.stop();
}

// The position reports a change while the agent's status request is out, then answers the
// request with the same status: one trap for the change, none for the answer, twice over.
void TestAgentProcess::answerAfterOwnReportIsNoNews()
{
    if (!SnmpTestSupport::MissingPrograms().isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()));
    QString error;
    SnmpTestSupport::TrapReceiver traps;
    QVERIFY2(traps.start(&error), qPrintable(error));
    const quint16 agentPort = FreeTcpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    // A deadline no busy host reaches while the test holds an answer back.
    QVERIFY(StartAgent(agent, agentPort, SnmpTestSupport::FreeUdpPort(),
                       QStringLiteral("ProbeTimeout=%1\n").arg(TestSupport::ScaledMs(10000))));
    P2Client server;
    QVERIFY(server.connectTo(agentPort));
    server.receivers(traps.address());
    // The configuration state tells the reports apart (it is in every status trap).
    const auto report = [&](int config) { server.terminalStatus(true, 1, 0, 0, config); };
    const auto statusTrap = [&](int skip, QByteArray* config) {
        ReceivedTrap trap;
        const bool got = traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, skip);
        *config = trap.value(P + ".1.13.0");
        return got;
    };
    QByteArray config;
    report(1);
    QVERIFY(statusTrap(0, &config));
    QCOMPARE(config, QByteArray("1"));
    for (int round = 0; round < 2; ++round) {
        // Hold the answers back until a request is out.
        server.answersRequests = false;
        const int seen = server.requestsSeen;
        QTRY_VERIFY(server.requestsSeen > seen);
        const int mark = traps.traps().size();
        report(2);
        QVERIFY(statusTrap(mark, &config));
        QCOMPARE(config, QByteArray("2"));
        // The answer to the request that was out, a few answers as usual, then one more change:
        // the next status trap is that change's.
        server.sendRecord(server.lastStatus);
        server.answersRequests = true;
        const int answered = server.requestsSeen;
        QTRY_VERIFY(server.requestsSeen > answered + 2);
        report(3);
        QVERIFY(statusTrap(mark + 1, &config));
        QVERIFY2(config == "3", qPrintable(QStringLiteral("round %1: the answer was announced again\n%2")
                                               .arg(round).arg(agent.lines().join('\n').right(TestSupport::MessageTailChars))));
        report(1);
        QVERIFY(statusTrap(mark + 2, &config));
        QCOMPARE(config, QByteArray("1"));
    }
}

void TestAgentProcess::otherUsersCannotChangeTheState()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run a peer as another user");
    if (!SnmpTestSupport::MissingPrograms().isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()));
    QString error;
    SnmpTestSupport::TrapReceiver traps;
    QVERIFY2(traps.start(&error), qPrintable(error));
    const quint16 agentPort = FreeTcpPort();
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    QVERIFY(StartAgent(agent, agentPort, bridge));
    const QByteArray state = (P + ".1.1.0|get").toLatin1();
    const auto published = [&](int value) { return (P + ".1.1.0|integer|" + QString::number(value)).toLatin1(); };

    // A working position, reported by the P2 peer as the agent's own user.
    P2Client server;
    QVERIFY(server.connectTo(agentPort));
    server.receivers(traps.address());
    server.terminalStatus(true, 1);
    ReceivedTrap trap;
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("2"));
    int mark = traps.traps().size();

    // Another user connects and closes, sends an automatic terminal's status, and holds 1100
    // connections (more than the agent's 1024 descriptors), from 50 addresses.
    P2Protocol::P2TerminalStatus forged;
    forged.guiPresent = true;
    forged.guiState = 1;
    forged.guiAutomatic = 1;
    QByteArray packet, frame;
    forged.Write(packet);
    QVERIFY(TPKTFrame::Encode(packet, frame));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(RunAsOtherUser(agentPort, 40, 2, QByteArray(), false), 0);
    QCOMPARE(RunAsOtherUser(agentPort, 40, 2, frame, false), 0);
    QCOMPARE(RunAsOtherUser(agentPort, 50, 22, frame, true), 0);
    qInfo("other user's 1260 connections ended by the agent in %lld ms", timer.elapsed());
    QCOMPARE(AskBridge(bridge, state), published(2));
    QVERIFY(agent.waitForLine("P2 connection from [127.0.0."));
    QVERIFY2(!agent.lines().filter(QRegularExpression("^P2 connection from \\[127\\.0\\.0\\.\\d+:\\d+\\] refused - "
                                                      "(owned by user 65534, not 0|owner unknown: )"))
                  .isEmpty(),
             qPrintable(agent.lines().join('\n')));
    QCOMPARE(server.socket.state(), QAbstractSocket::ConnectedState);
    // The first status trap since is the peer's own: none went for the other user's connections.
    server.terminalStatus(true, 2);
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, mark));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("2"));
    QCOMPARE(trap.value(P + ".1.2.0"), QByteArray("4"));
    QCOMPARE(traps.traps().size(), mark + 1);

    // Position dead: another user's status does not make it read working.
    mark = traps.traps().size();
    server.socket.disconnectFromHost();
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, mark));
    QCOMPARE(trap.value(P + ".1.1.0"), QByteArray("0"));
    QCOMPARE(RunAsOtherUser(agentPort, 20, 1, frame, true), 0);
    QCOMPARE(AskBridge(bridge, state), published(0));

    // The agent's own user still gets in.
    P2Client back;
    QVERIFY(back.connectTo(agentPort));
    back.terminalStatus(true, 1, 1);
    QTRY_COMPARE(AskBridge(bridge, state), published(3));
    agent.stop();
}

// The terminal server hangs (SIGSTOP) while a GUI is on it: the agent's unanswered status request
// makes it publish the position as not working within the deadline, and as working again once
// the server goes on (SIGCONT); twice. The requests answered in between send no trap.
void TestAgentProcess::stoppedTerminalServerIsNotWorking()
{
    if (!SnmpTestSupport::MissingPrograms().isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()));
    QString error;
    SnmpTestSupport::TrapReceiver traps;
    QVERIFY2(traps.start(&error), qPrintable(error));
    const quint16 agentPort = FreeTcpPort();
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    // The default deadline, as the file written on a first start holds it.
    QVERIFY(StartAgent(agent, agentPort, bridge, QStringLiteral("ProbeTimeout=%1\n").arg(cp2server::DefaultProbeTimeoutMs)));
    SnmpTestSupport::SnmpDaemon snmpd;
    QVERIFY2(StartSnmpdOn(snmpd, bridge, &error), qPrintable(error));

    const quint16 p1Port = FreeTcpPort();
    ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
    StartServer(server, p1Port, agentPort, traps.address());
    struct Resume
    {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{server.pid()};

    // An automatic terminal's GUI registers: published state 3.
    QTcpSocket gui;
    QVERIFY(QTest::qWaitFor([&] {
        gui.abort();
        gui.connectToHost(QHostAddress(QHostAddress::LocalHost), p1Port);
        return gui.waitForConnected(200);
    }, StartTimeoutMs));
    P1Protocol::P1Ping ping;
    ping.head.cid = 1;
    ping.flags = 1;
    ping.timeout = 60000;
    QByteArray packet, frame;
    ping.Write(packet);
    QVERIFY(TPKTFrame::Encode(packet, frame));
    QCOMPARE(gui.write(frame), qint64(frame.size()));
    // Asked every 50 ms, the log copy drained meanwhile (each request is a log line).
    const auto publishedWithin = [&](int value, int timeoutMs) {
        const QByteArray answer = (P + ".1.1.0|integer|" + QString::number(value)).toLatin1();
        return QTest::qWaitFor([&] {
            agent.lines();
            if (AskBridge(bridge, (P + ".1.1.0|get").toLatin1()) == answer)
                return true;
            QTest::qWait(50);
            return false;
        }, timeoutMs);
    };
    QVERIFY(publishedWithin(3, StartTimeoutMs));
    const auto snmpState = [&] {
        const auto result = snmpd.run("snmpget", {P + ".1.1.0"});
        return result.exitCode == 0 ? result.out.trimmed() : QStringLiteral("failed: ") + result.err;
    };
    QCOMPARE(snmpState(), P + ".1.1.0 = INTEGER: 3");
    const auto isStatusTrap = [](int term) {
        return [term](const ReceivedTrap& t) {
            return t.trapOid == P + ".10.1" && t.value(P + ".1.1.0") == QByteArray::number(term);
        };
    };
    QVERIFY(traps.waitFor(isStatusTrap(3)));
    const int statusTrapsBefore = traps.traps().size();

    for (int round = 1; round <= 2; ++round) {
        const int mark = traps.traps().size();
        QElapsedTimer stopped;
        QCOMPARE(::kill(server.pid(), SIGSTOP), 0);
        stopped.start();
        QVERIFY(publishedWithin(0, 4 * cp2server::DefaultProbeTimeoutMs));
        const qint64 seen = stopped.elapsed();
        qInfo("round %d: published as not working %lld ms after the stop", round, seen);
        // Not before the deadline, and well within a poll period of the monitoring after it.
        QVERIFY2(seen >= cp2server::DefaultProbeTimeoutMs - 300, qPrintable(QString::number(seen)));
        QVERIFY2(seen <= cp2server::DefaultProbeTimeoutMs + 1500, qPrintable(QString::number(seen)));
        QCOMPARE(snmpState(), P + ".1.1.0 = INTEGER: 0");
        QVERIFY(traps.waitFor(isStatusTrap(0), nullptr, mark));
        QCOMPARE(agent.lines().filter(QRegularExpression("^P2 client \\[127\\.0\\.0\\.1:\\d+\\] has left a status request "
                                                          "unanswered for \\d+ ms - published as not working$"))
                     .size(),
                 round);

        QCOMPARE(::kill(server.pid(), SIGCONT), 0);
        QVERIFY(publishedWithin(3, StartTimeoutMs));
        QCOMPARE(snmpState(), P + ".1.1.0 = INTEGER: 3");
        QVERIFY(traps.waitFor(isStatusTrap(3), nullptr, mark + 1));
        QTRY_COMPARE(agent.lines().filter(QRegularExpression("^P2 client \\[127\\.0\\.0\\.1:\\d+\\] answers again - published as reported$"))
                         .size(),
                     round);
    }
    // The many answered requests of the ten seconds or so sent no status trap of their own.
    int statusTraps = 0;
    for (const ReceivedTrap& t : traps.traps().mid(statusTrapsBefore))
        statusTraps += t.trapOid == P + ".10.1" ? 1 : 0;
    QCOMPARE(statusTraps, 4);
    server.stop();
    agent.stop();
}

void TestAgentProcess::trapsLeaveFromTheSourceAddress_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("logLine");
    // Two positions on one host send to one receiver: each from its own address.
    QTest::newRow("second loopback address") << "127.0.0.2" << "127.0.0.2" << "Traps leave from [127.0.0.2]";
    QTest::newRow("none: the system's choice") << "" << "127.0.0.1" << "";
    QTest::newRow("no IP address: ignored") << "position-2" << "127.0.0.1"
                                            << "Trap source address [position-2] is no IP address: ignored";
}

void TestAgentProcess::trapsLeaveFromTheSourceAddress()
{
    QFETCH(QString, setting);
    QFETCH(QString, source);
    QFETCH(QString, logLine);
    if (!SnmpTestSupport::MissingPrograms().isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()));
    QString error;
    SnmpTestSupport::TrapReceiver traps;
    QVERIFY2(traps.start(&error), qPrintable(error));
    const quint16 agentPort = FreeTcpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    QVERIFY(StartAgent(agent, agentPort, SnmpTestSupport::FreeUdpPort(),
                       setting.isEmpty() ? QString() : QStringLiteral("TrapSourceAddress=%1\n").arg(setting)));
    if (!logLine.isEmpty())
        QVERIFY(agent.waitForLine(logLine));
    P2Client server;
    QVERIFY(server.connectTo(agentPort));
    server.receivers(traps.address());
    server.terminalStatus(true, 1);
    ReceivedTrap trap;
    QVERIFY(traps.waitFor([](const ReceivedTrap& t) { return t.trapOid == P + ".10.1"; }, &trap, 0, StartTimeoutMs));
    QCOMPARE(trap.source, source);
    agent.stop();
}

// 10 s of 60 kB datagrams from another user on the bridge, at the highest file log level: the
// log grows by less than 1 MB, the bridge keeps answering, the count of the lines left out is
// written when the flood stops and requests are logged one by one again; a second flood folds
// again.
void TestAgentProcess::bridgeFloodOfAnotherUserFoldsTheLog()
{
    if (::geteuid() != 0)
        QSKIP("needs root to run a peer as another user");
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    agent.countOutput();
    agent.writeConf(QStringLiteral("[MAIN]\nLogLevel=15\nLogAddress=%1\nServerPort=%2\nBridgePort=%3\n")
                        .arg(agent.logAddress())
                        .arg(FreeTcpPort())
                        .arg(bridge));
    agent.start();
    QVERIFY(agent.waitForLine(QStringLiteral("P2 server [port=")));
    const QByteArray state = (P + ".1.1.0|get").toLatin1();
    const QByteArray answer = (P + ".1.1.0|integer|0").toLatin1();
    QCOMPARE(AskBridge(bridge, state), answer);

    QByteArray datagram;
    while (datagram.size() < 60 * 1024)
        datagram += ".1";
    const QString foldLine = QStringLiteral("similar lines left out, the last: REQUEST[method=");
    const auto folds = [&] { return agent.logFileLines().filter(foldLine).size(); };
    for (int flood = 1; flood <= 2; ++flood) {
        const int foldsBefore = folds();
        const qint64 before = agent.logFileBytes() + agent.outputBytes();
        TestSupport::PeerFlood peer;
        QVERIFY(peer.start(TestSupport::PeerFlood::Udp, bridge, datagram, flood == 1 ? 10000 : 3000, 65534));
        // The bridge answers in the flood, whose datagrams fill its socket: asked again and again.
        int answered = 0;
        while (peer.running()) {
            QUdpSocket asker;
            QVERIFY(asker.bind(QHostAddress(QHostAddress::LocalHost), 0));
            asker.writeDatagram(state, QHostAddress(QHostAddress::LocalHost), bridge);
            if (asker.waitForReadyRead(500) && asker.receiveDatagram().data() == answer)
                ++answered;
            QCoreApplication::processEvents();
        }
        const qint64 sent = peer.wait(5000);
        // The lines after the flood (a line's stamp has ms).
        const QTime stopped = QDateTime::fromMSecsSinceEpoch(peer.endedAtMs()).time();
        QVERIFY2(sent > 100, qPrintable(QString::number(sent)));
        QVERIFY2(answered > 0, "the bridge did not answer during the flood");
        // A count comes without a further request: the flood's folded lines are told once their
        // window is over. (On two loaded cores the agent may read the flood's last moments within
        // a window's allowance, leaving nothing to count after it ended.)
        const auto since = [&](const QString& text, const QTime& from) {
            return TestSupport::LinesSince(agent.logFileLines().filter(text), from);
        };
        QTRY_VERIFY_WITH_TIMEOUT(folds() > foldsBefore || agent.logFileBytes() > before + 1024 * 1024, TestSupport::ScaledMs(20000));
        const qint64 grown = agent.logFileBytes() + agent.outputBytes() - before;
        qInfo("flood %d: %lld datagrams of %d bytes, %lld bytes of log and output, %d answers", flood, sent,
              int(datagram.size()), grown, answered);
        QVERIFY2(grown < 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY(folds() > foldsBefore);
        // After the flood requests are logged one by one again: one of a few asked apart (the
        // first may still fall into the second the flood ended in) is not folded.
        const QString own = QStringLiteral("REQUEST[method=get, oid=%1.1.1.0] -> return answer [").arg(P);
        const auto singles = [&] {
            const QStringList found = since(own, stopped);
            return int(std::count_if(found.begin(), found.end(), [](const QString& l) { return !l.contains("left out"); }));
        };
        for (int i = 0; i < 40 && singles() == 0; ++i) {
            QCOMPARE(AskBridge(bridge, state), answer);
            QTest::qWaitFor([&] { return singles() > 0; }, 500);
        }
        QVERIFY2(singles() > 0, qPrintable(agent.logFileLines().mid(agent.logFileLines().size() - 20).join('\n')));
    }
    // Every line was cut: none is much longer than the bound.
    for (const QString& line : agent.logFileLines())
        QVERIFY2(line.toUtf8().size() < 700, qPrintable(line.left(100)));
    agent.stop();
}

// Any local account writes to the bridge: a line break or a terminal escape in its request
// stays inside the one line that logs the request, in the file and in the UDP copy alike.
void TestAgentProcess::bridgeTextCannotForgeALogLine()
{
    const quint16 bridge = SnmpTestSupport::FreeUdpPort();
    ProgramRun agent(STATUS_AGENT_BINARY, "status-agent");
    agent.writeConf(QStringLiteral("[MAIN]\nLogLevel=9\nLogAddress=%1\nServerPort=%2\nBridgePort=%3\n")
                        .arg(agent.logAddress())
                        .arg(FreeTcpPort())
                        .arg(bridge));
    agent.start();
    QVERIFY(agent.waitForLine(QStringLiteral("P2 server [port=")));
    const QByteArray forged = ".1.3\n17:40:00.000: ALARM: P2 FORGED LINE\r\n\x1b[2J\x1b]0;owned\x07|get";
    QCOMPARE(AskBridge(bridge, forged), QByteArray("NONE||"));
    const QString escaped = QStringLiteral("REQUEST[method=get, oid=.1.3\\n17:40:00.000: ALARM: P2 FORGED LINE\\r\\n"
                                           "\\x1b[2J\\x1b]0;owned\\x07] -> return answer [NONE||]");
    QVERIFY(agent.waitForLine(escaped));
    QTRY_COMPARE_WITH_TIMEOUT(agent.logFileLines().filter(escaped).size(), 1, TestSupport::ScaledMs(5000));
    const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}: "));
    for (const QString& line : agent.logFileLines())
        QVERIFY2(stamped.match(line).hasMatch() && !line.startsWith(QLatin1String("17:40:00.000")), qPrintable(line));
    for (const QString& line : agent.lines())
        QVERIFY2(!line.startsWith(QLatin1String("17:40:00.000")) && !line.contains(QChar(0x1b)), qPrintable(line));
    agent.stop();
}

// The ports of the real terminal server's SIP point (UDP) and of its P1 listener (TCP) held
// by other programs when it starts: the alarm variable, read through snmpd, and its trap carry
// both alarms within seconds, and the empty text once both ports are free. Twice, the server
// started anew (the second time the agent still holds the first run's empty text).
void TestAgentProcess::serverPortsTakenReachTheAlarmVariable()
{
    using namespace GatewayRadioTest;
    AgentWithSnmpd side;
    if (!StartedOrSkipped(side))
        return;
    MediaPortBlock media(50);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const QString alarmOid = P + ".1.23.0";
    const int waitMs = TestSupport::ScaledMs(StartTimeoutMs);
    for (int round = 1; round <= 2; ++round) {
        const quint16 p1Port = FreeTcpPort();
        const quint16 point = FreeUdpPort();
        QTcpServer p1Holder;
        QVERIFY(p1Holder.listen(QHostAddress(QHostAddress::AnyIPv4), p1Port));
        auto pointHolder = std::make_unique<QUdpSocket>();
        QVERIFY(pointHolder->bind(QHostAddress(QHostAddress::LocalHost), point, QAbstractSocket::DontShareAddress));
        const QRegularExpression sipAlarm(
            QStringLiteral("SIP point \\S+ cannot bind 127\\.0\\.0\\.1:%1; trying again every \\d+ ms").arg(point));
        const QString p1Alarm = QStringLiteral("P1 cannot listen on 0.0.0.0:%1 (").arg(p1Port);
        const auto bothRaised = [&](const QByteArray& value) {
            const QString text = QString::fromUtf8(value);
            return text.contains(p1Alarm) && text.contains(sipAlarm);
        };
        int mark = side.traps.traps().size();
        ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
        StartServer(server, p1Port, side.agentPort, side.traps.address(),
                    SipPointChannel(point, media.Range(0, 50)));
        QByteArray value;
        QVERIFY2(QTest::qWaitFor([&] { return bothRaised(value = SnmpValue(side.snmpd, alarmOid)); }, waitMs),
                 value.constData());
        ReceivedTrap trap;
        QVERIFY(side.traps.waitFor([&](const ReceivedTrap& t) {
            return t.trapOid == P + ".10.6" && bothRaised(t.value(alarmOid));
        }, &trap, mark, waitMs));
        QVERIFY(QString::fromUtf8(value).contains(QStringLiteral("; ")));

        // Both ports freed: the server binds and listens within seconds, and the alarm ends.
        mark = side.traps.traps().size();
        pointHolder.reset();
        p1Holder.close();
        const QByteArray cleared = (alarmOid + "|string|").toLatin1();
        QVERIFY2(QTest::qWaitFor([&] { return (value = AskBridge(side.bridge, (alarmOid + "|get").toLatin1())) == cleared; },
                                 TestSupport::ScaledMs(10000)),
                 value.constData());
        QCOMPARE(side.snmpd.run("snmpget", {alarmOid}).out.trimmed(), alarmOid + " = \"\"");
        QVERIFY(side.traps.waitFor([&](const ReceivedTrap& t) {
            return t.trapOid == P + ".10.6" && t.has(alarmOid) && t.value(alarmOid).isEmpty();
        }, &trap, mark, waitMs));
        QVERIFY(!server.lines().filter(QRegularExpression(QStringLiteral("SIP point \\S+ bound to 127\\.0\\.0\\.1:%1$").arg(point))).isEmpty());
        server.stop();
    }
}

void TestAgentProcess::longCallerThroughTheServerAndSnmpd_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QByteArray>("to");         // empty: the peer's own
    QTest::addColumn<QByteArray>("requestUri"); // empty: the peer's own
    QTest::addColumn<QByteArray>("called");     // empty: the peer's own To
    const QByteArray uri = "sip:2002@127.0.1.2";
    const int room = SipPartyText::MaxBytes - uri.size() - 3; // ";x="
    const QByteArray from = "<" + uri + ">";
    // A parameter that would take the caller past its bound is left out whole.
    QTest::newRow("a parameter of 5,000 bytes") << from + ";x=" + QByteArray(5000, 'a') << uri << QByteArray() << QByteArray()
                                               << QByteArray();
    QTest::newRow("the longest caller the server takes")
        << from + ";x=" + QByteArray(room, 'a') + ";y=b" << uri + ";x=" + QByteArray(room, 'a') << QByteArray() << QByteArray()
        << QByteArray();
    QTest::newRow("one byte past") << from + ";x=" + QByteArray(room + 1, 'a') << uri << QByteArray() << QByteArray()
                                   << QByteArray();
    // An address alone past the bound is cut.
    QTest::newRow("a user part of 5,000 digits")
        << "<sip:" + QByteArray(5000, '7') + "@127.0.1.2>" << "sip:" + QByteArray(SipPartyText::MaxBytes - 4, '7')
        << QByteArray() << QByteArray() << QByteArray();
    // Many parameters, each just under the bound: the first that fits goes, the others are left
    // out whole.
    QByteArray many = from;
    for (int i = 0; i < 8; ++i)
        many += ";p" + QByteArray::number(i) + "=" + QByteArray(room - 1, char('a' + i));
    QTest::newRow("parameters each just under the bound")
        << many << uri + ";p0=" + QByteArray(room - 1, 'a') << QByteArray() << QByteArray() << QByteArray();
    // The called party: the To with its parameters, behind a Request-URI that names another.
    const QByteArray to = "sip:200@127.0.0.1";
    const int toRoom = SipPartyText::MaxBytes - to.size() - 3;
    QTest::newRow("the longest called party")
        << from << uri << "<" + to + ">;x=" + QByteArray(toRoom, 'c') << to << to + ";x=" + QByteArray(toRoom, 'c');
    QTest::newRow("a Request-URI before the longest To")
        << from << uri << "<" + to + ">;x=" + QByteArray(toRoom, 'c') << QByteArray("sip:300@127.0.0.1")
        << "sip:300@127.0.0.1|" + to;
    const QByteArray longRequest = "sip:" + QByteArray(280, '3') + "@127.0.0.1";
    QTest::newRow("a Request-URI of 294 bytes") << from << uri << "<" + to + ">" << longRequest << longRequest + "|" + to;
    QTest::newRow("a Request-URI past the called bound")
        << from << uri << "<" + to + ">" << "sip:" + QByteArray(3000, '3') + "@127.0.0.1"
        << "sip:" + QByteArray(SipPartyText::MaxBytes - 4, '3');
}

// A LAN caller's INVITE with a long From through the real terminal server: snmpd shows the
// caller as the server takes it (at most its bound), the variable behind it, three in one request
// and the agent's whole tree, every variable answered.
void TestAgentProcess::longCallerThroughTheServerAndSnmpd()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, caller);
    QFETCH(QByteArray, to);
    QFETCH(QByteArray, requestUri);
    QFETCH(QByteArray, called);
    using namespace GatewayRadioTest;
    AgentWithSnmpd side;
    if (!StartedOrSkipped(side))
        return;
    MediaPortBlock media(50);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const quint16 p1Port = FreeTcpPort();
    const quint16 point = FreeUdpPort();
    ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
    QVERIFY(StartServerWithSipPoint(server, p1Port, side.agentPort, side.traps.address(), point, media.Range(0, 50),
                                    QString(), 1));
    Gui gui;
    gui.Open(p1Port);
    if (QTest::currentTestFailed())
        return;

    SipPeer lan(QHostAddress(QStringLiteral("127.0.1.2")));
    const QByteArray invite = InviteFrom(lan, point, QStringLiteral("long-caller"), from, to, requestUri);
    QVERIFY2(invite.size() > from.size(), invite.left(200).constData());
    lan.Send(invite, point);
    QVERIFY(gui.WaitForStatus(1, CS_INCOMING, nullptr, TestSupport::ScaledMs(StartTimeoutMs)));
    QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(side.snmpd, P + ".2.1.1.4.0"), QByteArray("3"), TestSupport::ScaledMs(StartTimeoutMs));

    const QString callerOid = P + ".2.1.1.12.0";
    const QString calledOid = P + ".2.1.1.13.0";
    QCOMPARE(SnmpValue(side.snmpd, callerOid), caller);
    const QByteArray calledShown = SnmpValue(side.snmpd, calledOid);
    if (called.isEmpty())
        QVERIFY2(calledShown.contains("sip:200@127.0.0.1"), calledShown.constData());
    else
        QCOMPARE(calledShown, called);
    // Three in one request, the caller in the middle.
    auto result = side.snmpd.run("snmpget", {P + ".2.1.1.2.0", callerOid, calledOid});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.out.contains("No Such"), qPrintable(result.out.right(300)));
    SnmpTestSupport::ReceivedTrap shown;
    QVERIFY(SnmpTestSupport::ParseTrapLine("TRAP .1.3.6.1.6.3.1.1.4.1.0 = OID: .1\t" + result.out.trimmed().replace('\n', '\t'),
                                           shown));
    QCOMPARE(shown.oids(), (QStringList{P + ".2.1.1.2.0", callerOid, calledOid}));
    QCOMPARE(shown.value(callerOid), caller);
    QCOMPARE(shown.value(calledOid), calledShown);

    // The whole tree: 14 scalars and the sessions' 13 columns, in order, none missing.
    result = side.snmpd.run("snmpwalk", {P});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(!result.out.contains("No Such") && !result.err.contains("Error"), qPrintable(result.err));
    const QStringList walked = WalkedOids(result.out);
    const int sessions = SnmpValue(side.snmpd, P + ".2.2.0").toInt();
    QVERIFY(sessions >= 1);
    QCOMPARE(walked.size(), 14 + 13 * sessions);
    QVERIFY(walked.contains(callerOid));
    QCOMPARE(walked.last(), P + ".2.2.0");
    // The session answers again after the walk.
    QCOMPARE(SnmpValue(side.snmpd, callerOid), caller);
    if (caller.size() + 2 < from.size())
        QTRY_VERIFY(!server.lines().filter(QRegularExpression("SIP caller text.* (left out|cut from)")).isEmpty());
    QVERIFY(side.agent.lines().filter("SNMP text").isEmpty());
    server.stop();
    side.agent.stop();
}

// The SIP point's resource alarm through the real server and agent: 120 incoming calls ringing at
// once (the stack takes 200 waiting for their final answer) raise it, and the agent publishes the
// server's alarm variable with its trap, as snmpd shows; 20 of them cancelled clear it. Twice.
void TestAgentProcess::sipPointAlarmReachesSnmpd()
{
    using namespace GatewayRadioTest;
    AgentWithSnmpd side;
    if (!StartedOrSkipped(side))
        return;
    // A call takes every second port of the range.
    MediaPortBlock media(300);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const quint16 p1Port = FreeTcpPort();
    const quint16 point = FreeUdpPort();
    ProgramRun server(ZQV_TERMINAL_SERVER_BINARY, "zqv-terminal-server");
    QVERIFY(StartServerWithSipPoint(server, p1Port, side.agentPort, side.traps.address(), point, media.Range(0, 290),
                                    QStringLiteral("Capacity=150\n")));
    Gui gui;
    gui.Open(p1Port);
    if (QTest::currentTestFailed())
        return;
    const QString oid = QString::fromLatin1(P2Protocol::AlarmOid);
    const QString trapOid = QString::fromLatin1(P2Protocol::AlarmTrapOid);
    const QByteArray raised("out of resources: SIP point SIP.1 holds 120 requests waiting for their final answer, of "
                            "the 200 its stack takes; past them it answers every new INVITE 503");
    // The gate lets each /24 have 31 calls waiting: callers in four of the loopback's.
    std::vector<std::unique_ptr<SipPeer>> callers;
    for (int n = 1; n <= 8; ++n)
        callers.push_back(std::make_unique<SipPeer>(QHostAddress(QStringLiteral("127.0.%1.%2").arg((n + 1) / 2).arg(n))));
    QStringList callIds;
    int ended = 0;
    auto ringing = [&] {
        int n = 0;
        for (int i = ended; i < callIds.size(); ++i) {
            const QString& callId = callIds.at(i);
            n += std::any_of(callers.begin(), callers.end(),
                             [&](const std::unique_ptr<SipPeer>& c) { return c->HasResponse(callId, 100); });
        }
        return n;
    };
    auto ring = [&](int count) {
        for (int i = 0; i < count; ++i) {
            SipPeer& caller = *callers[size_t(callIds.size() % 8)];
            callIds << QStringLiteral("alarm-%1").arg(callIds.size());
            caller.Send(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), point, callIds.last(), 1, {},
                                           caller.AudioOffer(40000)),
                        point);
        }
    };
    auto cancel = [&](int count) {
        for (int i = 0; i < count; ++i, ++ended) {
            SipPeer& caller = *callers[size_t(ended % 8)];
            caller.Send(caller.OutOfDialog("CANCEL", QHostAddress(QHostAddress::LocalHost), point, callIds.at(ended)), point);
        }
    };
    ring(100);
    for (int round = 1; round <= 2; ++round) {
        const int before = side.traps.traps().size();
        ring(20);
        QVERIFY2(QTest::qWaitFor([&] { return ringing() == 120; }, TestSupport::ScaledMs(StartTimeoutMs)),
                 qPrintable(QString::number(ringing())));
        ReceivedTrap trap;
        QVERIFY2(side.traps.waitFor([&](const ReceivedTrap& t) { return t.trapOid == trapOid && t.value(oid) == raised; },
                                    &trap, before, StartTimeoutMs),
                 qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(SnmpValue(side.snmpd, oid), raised);
        const int mark = side.traps.traps().size();
        cancel(20);
        QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(side.snmpd, oid), QByteArray(), TestSupport::ScaledMs(StartTimeoutMs));
        // Raised once a round: the calls cancelled send no second trap of it.
        const QList<ReceivedTrap> traps = side.traps.traps();
        QVERIFY(std::none_of(traps.begin() + mark, traps.end(), [&](const ReceivedTrap& t) { return t.value(oid) == raised; }));
    }
    QVERIFY(server.lines().filter(QStringLiteral("ALARM CLEARED: SIP point SIP.1 holds 100 requests")).size() >= 2);
    server.stop();
    side.agent.stop();
}

AgentWithCollector* TestAgentProcess::readings()
{
    if (!SnmpTestSupport::MissingPrograms().isEmpty()) {
        QTest::qSkip(qPrintable("net-snmp programs missing: " + SnmpTestSupport::MissingPrograms()), __FILE__, __LINE__);
        return nullptr;
    }
    if (!m_readings) {
        auto rig = std::make_unique<AgentWithCollector>();
        const QString error = rig->start();
        if (!error.isEmpty()) {
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
            return nullptr;
        }
        m_readings = std::move(rig);
    }
    return m_readings.get();
}

void TestAgentProcess::cleanupTestCase()
{
    m_readings.reset();
}

void TestAgentProcess::pollAndTrapReadOneText_data()
{
    QTest::addColumn<QByteArray>("sent");   // the text as the terminal server passes it on
    QTest::addColumn<QString>("stored");    // what the collector keeps, however it reads it
    QTest::addColumn<int>("cutFrom");       // bytes of the text the agent cuts, 0 when none
    const QString zhe(1, QChar(0x0416));
    QTest::newRow("blanks around") << QStringLiteral("  Иванов  ").toUtf8() << QStringLiteral("Иванов") << 0;
    QTest::newRow("a trailing blank") << QStringLiteral("Иванов ").toUtf8() << QStringLiteral("Иванов") << 0;
    QTest::newRow("tabs around") << QByteArray("\t x y \t") << QStringLiteral("x y") << 0;
    QTest::newRow("a line end inside") << QByteArray("a\nb") << QStringLiteral("a\nb") << 0;
    QTest::newRow("line ends inside and at the end") << QStringLiteral("Смена 1\r\nСмена 2\r\n").toUtf8()
                                                    << QStringLiteral("Смена 1\r\nСмена 2") << 0;
    QTest::newRow("a zero byte") << QByteArray("ab\0cd", 5) << QStringLiteral("ab") << 0;
    QTest::newRow("quotes and backslashes") << QByteArray("C:\\ops \"desk\" \\\\x") << QStringLiteral("C:\\ops \"desk\" \\\\x")
                                            << 0;
    QTest::newRow("the longest text") << zhe.repeated(1024).toUtf8() << zhe.repeated(1024) << 0;
    QTest::newRow("one character past") << zhe.repeated(1025).toUtf8() << zhe.repeated(1024) << 2050;
    const QByteArray withLineEnd = "a\n" + QByteArray(int(DaemonLine::OctetValueBytes) - 2, 'x');
    QTest::newRow("the longest text with a line end") << withLineEnd << QString::fromLatin1(withLineEnd) << 0;
    QTest::newRow("one byte past with a line end")
        << withLineEnd + 'y' << QString::fromLatin1(withLineEnd) << int(DaemonLine::OctetValueBytes) + 1;
    // The strangest texts at and past each bound, by every reader.
    const int text = int(DaemonLine::TextBytes);
    const int octet = int(DaemonLine::OctetValueBytes);
    const QString x(1, QLatin1Char('x'));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("a Cyrillic letter across the bound") << (x.repeated(text - 1) + zhe).toUtf8() << x.repeated(text - 1)
                                                        << text + 1;
    QTest::newRow("4-byte characters to the bound") << smile.repeated(text / 4).toUtf8() << smile.repeated(text / 4) << 0;
    QTest::newRow("4-byte characters one byte past") << (x + smile.repeated(text / 4)).toUtf8()
                                                     << x + smile.repeated(text / 4 - 1) << text + 1;
    QTest::newRow("Cyrillic with a line end across the octet bound")
        << (QStringLiteral("\n") + zhe.repeated(octet / 2 + 1)).toUtf8() << zhe.repeated(octet / 2) << octet + 2;
    QTest::newRow("only line ends") << QByteArray("\r\n\n\r\r\n") << QString() << 0;
    QTest::newRow("only blanks") << QByteArray(text, ' ') << QString() << 0;
    QTest::newRow("empty") << QByteArray() << QString() << 0;
    QTest::newRow("a zero byte first") << QByteArray("\0abc", 4) << QString() << 0;
    QTest::newRow("a zero byte at the bound") << QByteArray(text, 'z') + QByteArray("\0tail", 5)
                                              << QString(text, QLatin1Char('z')) << 0;
    QTest::newRow("a CR alone") << QByteArray("a\rb") << QStringLiteral("a\rb") << 0;
    QTest::newRow("invalid UTF-8") << QByteArray("\xFF\xFE" "ab\xC3") << QString::fromUtf8("\xFF\xFE" "ab\xC3") << 0;
    // Its first line end past the octet bound: the part before it goes whole as a text, not cut
    // to the octets (a text ending in a line end lost a third of itself).
    QTest::newRow("a line end past the octet bound")
        << QByteArray(octet - 1, 'q') + QByteArray(10, 'r') + "\nend"
        << QString(octet - 1, QLatin1Char('q')) + QString(10, QLatin1Char('r')) << octet + 13;
    QTest::newRow("a long text ending in a line end") << (zhe.repeated(999) + QStringLiteral("\r\n")).toUtf8()
                                                      << zhe.repeated(999) << 2000;
}

// One text of the agent (a variable the terminal server passes on, with its trap) as the
// collector reads it by poll through snmpd and the pass-through program, by its own trap
// receiver and by the receiver of the host's snmptrapd: one value.
void TestAgentProcess::pollAndTrapReadOneText()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, stored);
    QFETCH(int, cutFrom);
    AgentWithCollector* readingsRig = readings();
    if (!readingsRig)
        return;
    AgentWithCollector& rig = *readingsRig;
    static int number = 0;
    ++number;
    // In the agent's subtree: snmpd asks the agent for that one only.
    const QString oid = P + QStringLiteral(".8.%1.0").arg(number);
    const QString trapOid = QStringLiteral(".1.3.6.1.4.1.99.0.%1").arg(number);
    rig.terminal.dynVar(1, oid.toLatin1(), 's', sent, trapOid.toLatin1());
    QTRY_VERIFY_WITH_TIMEOUT(rig.readers.ownTraps.value(trapOid).contains(oid), TestSupport::ScaledMs(10000));
    QTRY_VERIFY_WITH_TIMEOUT(rig.readers.forwardedTraps.value(trapOid).contains(oid), TestSupport::ScaledMs(10000));
    const CollectorPoll poll = PollThroughSnmpd(rig.side.snmpd, {oid});
    QCOMPARE(poll.result, 0);
    QCOMPARE(poll.vars.size(), 1);
    QCOMPARE(poll.vars.at(0).state, 0);
    QCOMPARE(poll.vars.at(0).value, stored);
    QCOMPARE(rig.readers.ownTraps.value(trapOid).value(oid), stored);
    QCOMPARE(rig.readers.forwardedTraps.value(trapOid).value(oid), stored);
    const QString cutLine = QStringLiteral("SNMP text %1 cut from %2 to ").arg(oid).arg(cutFrom);
    if (cutFrom > 0)
        QVERIFY2(rig.side.agent.waitForLine(cutLine), qPrintable(rig.side.agent.lines().filter("SNMP text").join('\n')));
    else
        QVERIFY(rig.side.agent.lines().filter(oid + QLatin1Char(' ')).filter("SNMP text").isEmpty());
}

// Twenty texts of the longest the daemon's line takes, asked in one request (the collector's
// default): all of them come, cut to the agent's bound; forty in one request are refused as too
// big, at once, where snmpd would drop an answer no datagram carries and leave the collector to
// time out, and the collector asks for them again in parts.
void TestAgentProcess::longestTextsFillOneAnswer()
{
    AgentWithCollector* readingsRig = readings();
    if (!readingsRig)
        return;
    AgentWithCollector& rig = *readingsRig;
    QStringList oids;
    for (int i = 1; i <= 40; ++i) {
        oids << P + QStringLiteral(".9.%1.0").arg(i);
        rig.terminal.dynVar(1, oids.last().toLatin1(), 's', QByteArray(int(DaemonLine::LineBytes), 'x'), QByteArray());
    }
    QTRY_COMPARE_WITH_TIMEOUT(AskBridge(rig.side.bridge, (oids.last() + "|get").toLatin1()).size(),
                              oids.last().size() + 8 + int(DaemonLine::TextBytes), TestSupport::ScaledMs(10000));
    for (int round = 1; round <= 2; ++round) {
        const CollectorPoll twenty = PollThroughSnmpd(rig.side.snmpd, oids.mid(0, 20));
        QCOMPARE(twenty.result, 0);
        QCOMPARE(twenty.values(), Repeated(QString(int(DaemonLine::TextBytes), QLatin1Char('x')), 20));
        QElapsedTimer clock;
        clock.start();
        const CollectorPoll forty = PollThroughSnmpd(rig.side.snmpd, oids, 10);
        QCOMPARE(forty.result, 0);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        // Refused as too big, the collector asks again in parts: every one comes.
        QCOMPARE(forty.values(), Repeated(QString(int(DaemonLine::TextBytes), QLatin1Char('x')), 40));
    }
    // One more than the collector's default.
    const CollectorPoll twentyOne = PollThroughSnmpd(rig.side.snmpd, oids.mid(0, 21));
    QCOMPARE(twentyOne.result, 0);
    QCOMPARE(twentyOne.values(), Repeated(QString(int(DaemonLine::TextBytes), QLatin1Char('x')), 21));
    // Forty sessions, every text of each P2 record at its bound: a walk of the sessions' table, one
    // by one and in bulk (an answer of them all fits no datagram), gives every cell whole.
    const QString zhe(1, QChar(0x0416));
    const QByteArray caller = zhe.repeated(int(DaemonLine::TextBytes) / 2).toUtf8();
    const QString called(int(DaemonLine::TextBytes), QLatin1Char('y'));
    const QString flags(int(DaemonLine::TextBytes), QLatin1Char('f'));
    for (quint32 sid = 1; sid <= 40; ++sid)
        rig.terminal.session(sid, 3, 3, called, 0, flags, {}, 1, caller);
    QTRY_COMPARE_WITH_TIMEOUT(SnmpValue(rig.side.snmpd, P + ".2.2.0"), QByteArray("40"), TestSupport::ScaledMs(10000));
    for (const QStringList& options : {QStringList{}, QStringList{"-Cr40"}}) {
        const auto result = rig.side.snmpd.run(options.isEmpty() ? "snmpwalk" : "snmpbulkwalk", {P + ".2.1.1"}, options);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(!result.out.contains("No Such") && !result.err.contains("Error") && !result.err.contains("Timeout"),
                 qPrintable(result.err));
        QCOMPARE(WalkedOids(result.out).size(), 40 * 13);
        QCOMPARE(result.out.count(called), 40);
        QCOMPARE(result.out.count(flags), 40);
    }
    // The callers as the collector reads them, twenty in one request.
    QStringList callers;
    for (int row = 0; row < 20; ++row)
        callers << P + QStringLiteral(".2.1.1.12.%1").arg(row);
    const CollectorPoll read = PollThroughSnmpd(rig.side.snmpd, callers);
    QCOMPARE(read.result, 0);
    QCOMPARE(read.values(), Repeated(QString::fromUtf8(caller), 20));
    QVERIFY(rig.side.agent.lines().filter("SNMP text caller of session").isEmpty());
}

// A trap of many texts at the agent's bound, Cyrillic: it fits its datagram, and the trap daemon's
// print of it (three characters a byte) for the collector's forwarded receiver must too.
void TestAgentProcess::trapOfManyLongTextsReachesEveryReader()
{
    AgentWithCollector* readingsRig = readings();
    if (!readingsRig)
        return;
    AgentWithCollector& rig = *readingsRig;
    const QString trapOid = QStringLiteral(".1.3.6.1.4.1.99.0.777");
    const QString text = QString(int(DaemonLine::TextBytes) / 2, QChar(0x0416));
    QStringList oids;
    for (int i = 1; i <= 12; ++i) {
        oids << P + QStringLiteral(".7.%1.0").arg(i);
        rig.terminal.dynVar(1, oids.last().toLatin1(), 's', text.toUtf8(), trapOid.toLatin1());
    }
    QTRY_VERIFY_WITH_TIMEOUT(rig.readers.ownTraps.value(trapOid).contains(oids.last()), TestSupport::ScaledMs(10000));
    QCOMPARE(rig.readers.ownTraps.value(trapOid).value(oids.last()), text);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.readers.forwardedTraps.value(trapOid).contains(oids.last()),
                              qPrintable(QStringLiteral("%1 of 12 variables forwarded")
                                             .arg(rig.readers.forwardedTraps.value(trapOid).size() - 1)),
                              TestSupport::ScaledMs(10000));
    QCOMPARE(rig.readers.forwardedTraps.value(trapOid).value(oids.last()), text);
    // Eleven such texts make a print past the datagram: that trap and the next go in two.
    QVERIFY(rig.side.agent.waitForLine(QStringLiteral("TRAP SPLIT [oid=%1]: 11 variables sent in 2 traps").arg(trapOid)));
    QVERIFY(rig.side.agent.waitForLine(QStringLiteral("TRAP SPLIT [oid=%1]: 12 variables sent in 2 traps").arg(trapOid)));
    QVERIFY(rig.side.agent.lines().filter(QStringLiteral("TRAP SPLIT [oid=%1]: 10 variables").arg(trapOid)).isEmpty());
}

QObject* NewTestAgentProcess() { return new TestAgentProcess; }

#include "tst_agentprocess.moc"

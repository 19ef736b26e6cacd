// Every TCP listener of every program, started as the real program inside a private network
// namespace, under the same attacks: a peer that sends and never reads, the slots filled from 16
// and from 50 source addresses, and the descriptors exhausted with a connection pending. The
// terminal's P7 transfer port takes only the collector it selected: a collector on the link
// makes it select one and ask for a download, and the attackers are everyone else.

#include <QDir>
#include "testsupport/evaluatorfolders.h"
#include "testsupport/timeoutscale.h"
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include "fakecollector.h"
#include "fbtestsupport.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"
#include "protocols/p3/p3protocol.h"
#include "protocols/p7/p7protocol.h"
#include "testsupport/namespacerun.h"
#include "testsupport/otheraccount.h"
#include "testsupport/terminalserverrun.h"
#include "transport/tpktframe.h"

// The program ended while descriptors were out (the sanitizer build leaves out UBSan's dynamic type
// check, which would need a descriptor of its own, see the root CMakeLists.txt).
#define ENDED_UNDER_EXHAUSTION(pid)                                                                                    \
    if (::kill(pid_t(pid), 0) != 0)                                                                                    \
    QFAIL("the program ended while descriptors were out")

namespace {

const char* const InsideVariable = "ZEDI_LISTENER_BATTERY_INSIDE";
// The host's own LAN address, the reserved control host, and the LAN hosts that attack: one
// per /24, so that only the per-address and total caps hold them.
const QString HostAddress = QStringLiteral("10.0.0.1");
const QString ControlHost = QStringLiteral("10.0.0.5");
QString LanHost(int i) { return QStringLiteral("10.1.%1.2").arg(i + 1); }
QString LocalHost(int i) { return QStringLiteral("127.0.%1.2").arg(i + 1); }
const int LanHosts = 50;
// The terminal's link-local address from its identity 37 (the fake I2C register).
const QString TerminalLinkLocal = QStringLiteral("169.254.15.37");
const quint32 CollectorSeID = 0x00C0FFEE;
// A peer's answer within a second is the programs' promise on cores of their own; here they run
// sanitized beside other tests on loaded cores, so the second grows with the test's time-out scale.
const int AnsweredWithinMs = TestSupport::ScaledMs(1000);

QByteArray Framed(const QByteArray& payload)
{
    QByteArray frame;
    TPKTFrame::Encode(payload, frame);
    return frame;
}

// A P1 ping, a P3 version request, a P7 transfer operation nobody registered, a P2 status:
// a request of the listener's protocol, answered where the server answers.
QByteArray P1Request()
{
    P1Protocol::P1Ping ping;
    ping.head.cid = 7;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}
// A control program's PING: registers a LAN peer, and every further one is answered.
QByteArray P1ControlRequest()
{
    P1Protocol::P1Ping ping;
    ping.head.code = P1Protocol::P1_PING_L1;
    ping.head.cid = 8;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}
// Keeps a P3 peer registered for the longest period the request can name.
QByteArray P3KeepAliveRequest()
{
    P3Protocol::P3KeepAlive keepAlive;
    keepAlive.cmdID = 4;
    keepAlive.periodMs = 65535;
    QByteArray packet;
    keepAlive.Write(packet);
    return packet;
}
QByteArray P3Request()
{
    P3Protocol::P3Head head;
    head.code = P3Protocol::P3_REQ_VERSION;
    head.cmdID = 3;
    QByteArray packet;
    head.Write(packet);
    return packet;
}
QByteArray P7Request()
{
    P7Protocol::P7_TR_OPERATION_PACKET op;
    op.reqID = 99;
    op.seID = 99;
    QByteArray packet;
    op.Write(packet);
    return packet;
}
QByteArray P2Request()
{
    P2Protocol::P2TerminalStatus status;
    status.guiPresent = true;
    status.guiState = 1;
    QByteArray packet;
    status.Write(packet);
    return packet;
}

qint64 RssKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// User and system time of the process, in clock ticks.
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// The descriptor limit that leaves the process exactly that many new descriptors: a new one
// takes the lowest free number, and the limit bounds numbers, not how many are open.
int LimitLeaving(qint64 pid, int room)
{
    QSet<int> open;
    for (const QString& name : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        open.insert(name.toInt());
    int limit = 0;
    for (int free = 0; free < room || open.contains(limit); ++limit)
        free += open.contains(limit) ? 0 : 1;
    return limit;
}

// The soft limit only: the hard one stays, so that the limit can be raised again.
bool SetDescriptorLimit(qint64 pid, int limit)
{
    return QProcess::execute(QStringLiteral("prlimit"),
                             {QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--nofile=%1:").arg(limit)})
           == 0;
}

using Environment = QMap<QString, QString>;
class ProgramRun;

// One listener: the program that opens it, where it is reached, how it is asked.
struct Listener
{
    std::function<std::unique_ptr<ProgramRun>(Environment)> program;
    quint16 port = 0;
    // Its peers come from the LAN (else only from the host itself, over loopback).
    bool lan = true;
    QByteArray request;
    // Answers every request (else a kept connection counts as served).
    bool answers = true;
    // Has a reserved control host, which must get in when the slots are full.
    bool reserved = false;
    // Closes every peer but the one it selected, which comes from this address.
    bool selectedOnly = false;
    QString served = QStringLiteral("127.0.0.1");
    // Descriptors left for the exhaustion attack: fewer than the connections it keeps, else a
    // refused one frees its descriptor again before they run out.
    int room = 4;
    QString alarm;
    // What the program logs while its port is held by another program, and once it listens.
    QString listenAlarm;
    QString listening;
    // A request answered each time to a registered peer (the many silent peers), and the one
    // that keeps it registered where that is another (sent among them often enough).
    QByteArray registeredRequest;
    QByteArray registration;
};

// A real program in a scratch folder (settings beside it, log files under Logs there).
class ProgramRun
{
public:
    virtual ~ProgramRun() = default;
    virtual bool Start() = 0;
    // Started without waiting for its port.
    virtual bool Launch() = 0;
    virtual qint64 Pid() const = 0;
    virtual QString Folder() const = 0;
    virtual QString Error() const { return QString(); }
    // Once started: what only the running program tells (a port it chose, a request's ids).
    virtual void Complete(Listener&) const {}
    QStringList LogLines() const
    {
        QStringList lines;
        QDirIterator files(Folder() + QStringLiteral("/Logs"), {QStringLiteral("*.log")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        }
        return lines;
    }
    int LinesWith(const QString& text) const { return LogLines().filter(text).size(); }
};

class TerminalServer : public ProgramRun
{
public:
    TerminalServer(quint16 port, const Environment& environment)
    {
        m_run.SetP1Port(port);
        m_run.SetLogLevel(8);
        m_run.SetEnvironment("ZEDI_MAP_DIR", m_run.Path("maps"));
        for (auto it = environment.begin(); it != environment.end(); ++it)
            m_run.SetEnvironment(it.key(), it.value());
    }
    bool Start() override { return m_run.Start(); }
    bool Launch() override { return m_run.Launch(); }
    qint64 Pid() const override { return m_run.ProcessId(); }
    QString Folder() const override { return m_run.Folder(); }
    QString Error() const override { return m_run.Error(); }

protected:
    TerminalServerRun m_run {QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)};
};

// The terminal server with identity 37 on "bond0" (the I2C tools and nmcli are fakes) and a
// collector on the link that answers its announcements with a configuration to download:
// once the terminal has sent RECEIVE READY, its transfer port is open for that collector.
class TerminalWithCollector : public TerminalServer
{
public:
    explicit TerminalWithCollector(const Environment& environment)
        : TerminalServer(37000, environment), m_collector(QHostAddress(QHostAddress::AnyIPv4), 50001)
    {
        m_run.SetEnvironment("PATH", m_run.Path("bin") + ":/bin:/usr/bin");
        m_run.SetEnvironment("ZEDI_NMCLI", m_run.Path("nmcli"));
        m_run.SetEnvironment("ZEDI_POWEROFF", m_run.Path("poweroff"));
        m_run.SetEnvironment("ZEDI_IFCFG_DIR", m_run.Path("ifcfg"));
        P7Protocol::P7_ANONCE_ANS_PACKET_CL answer;
        answer.confStatus = P7Protocol::P7_CONF_DOWNLOAD;
        answer.seID = CollectorSeID;
        answer.srvPrio = 1;
        answer.portTCP = 37010;
        m_collector.SetAutoAnswer(true, answer);
    }
    bool Start() override
    {
        const QByteArray nmcli = "#!/bin/sh\nif [ \"$1 $2\" = 'dev show' ]; then\n  echo \"GENERAL.DEVICE:      $3\"\n"
                                 "  echo 'GENERAL.CONNECTION:  bond link'\nfi\nexit 0\n";
        const QList<QPair<QString, QByteArray>> fakes {{"bin/i2cset", "#!/bin/sh\nexit 0\n"},
                                                       {"bin/i2cget", "#!/bin/sh\necho 0x0025\n"},
                                                       {"nmcli", nmcli},
                                                       {"poweroff", "#!/bin/sh\nexit 0\n"}};
        for (const auto& fake : fakes)
            if (!m_run.WriteFile(fake.first, fake.second)
                || !QFile::setPermissions(m_run.Path(fake.first), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return false;
        // The address a previous row's program left behind would read as a conflict.
        if (!m_collector.IsBound() || !QDir().mkpath(m_run.Path("ifcfg"))
            || QProcess::execute("ip", {"addr", "flush", "dev", "bond0"}) != 0 || !m_run.Start())
            return false;
        // The link-local address claimed, the announcement answered, the selection window
        // closed: the verdict asks for the download.
        return QTest::qWaitFor([this] { return m_collector.Count(P7Protocol::P7_RECEIVE_READY) > 0; }, TestSupport::ScaledMs(30000));
    }
    bool Launch() override { return Start(); }
    QString Error() const override
    {
        return m_run.Error().isEmpty() ? QStringLiteral("no RECEIVE READY from the terminal") : m_run.Error();
    }
    void Complete(Listener& l) const override
    {
        QByteArray payload;
        P7Protocol::P7_RECEIVE_READY_PACKET ready;
        if (!P7Protocol::SplitDatagram(m_collector.Received(P7Protocol::P7_RECEIVE_READY).last().bytes, payload)
            || !P7Protocol::P7_RECEIVE_READY_PACKET::Read(payload, ready))
            return;
        l.port = ready.rcvPort;
        // The transfer's opening operation: answered with a status each time.
        P7Protocol::P7_TR_OPERATION_PACKET begin;
        begin.reqID = ready.reqID;
        begin.seID = ready.seID;
        begin.operation = P7Protocol::P7_OP_BEGIN;
        l.request.clear();
        begin.Write(l.request);
    }

private:
    FakeCollector m_collector;
};

// The collector and the agent: started with --run beside their settings file.
class ServiceRun : public ProgramRun
{
public:
    ServiceRun(const QString& binary, const QString& name, const QByteArray& conf, quint16 port, const QString& ready,
               const Environment& environment)
        : m_binary(binary), m_name(name), m_conf(conf), m_port(port), m_ready(ready), m_environment(environment)
    {
    }
    ~ServiceRun() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            // A collector's stop would have removed its evaluator's folder.
            const QStringList folders = TestSupport::EvaluatorFoldersOf(m_process.processId());
            m_process.kill();
            m_process.waitForFinished(TestSupport::ScaledMs(5000));
            TestSupport::RemoveFolders(folders);
        }
    }
    bool Start() override
    {
        if (!Launch())
            return false;
        // Ready once the port accepts and the program says so.
        return QTest::qWaitFor([this] {
            if (m_process.state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port);
            return probe.waitForConnected(200) && (m_ready.isEmpty() || LinesWith(m_ready) > 0);
        }, TestSupport::ScaledMs(60000)) && m_process.state() == QProcess::Running;
    }
    bool Launch() override
    {
        const QString program = m_dir.filePath(m_name);
        QFile conf(m_dir.filePath(m_name + QStringLiteral(".conf")));
        if (!QFile::copy(m_binary, program) || !conf.open(QIODevice::WriteOnly)
            || conf.write(QByteArray(m_conf).replace("%DIR%", m_dir.path().toUtf8())) <= 0)
            return false;
        conf.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEDI_SYSTEMD_UNIT_DIR"), m_dir.filePath(QStringLiteral("units")));
        for (auto it = m_environment.begin(); it != m_environment.end(); ++it)
            env.insert(it.key(), it.value());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {QStringLiteral("--run")});
        return m_process.waitForStarted();
    }
    qint64 Pid() const override { return m_process.processId(); }
    QString Folder() const override { return m_dir.path(); }

private:
    QString m_binary;
    QString m_name;
    QByteArray m_conf;
    quint16 m_port;
    QString m_ready;
    Environment m_environment;
    QTemporaryDir m_dir;
    QProcess m_process;
};

Listener ListenerNamed(const QString& name)
{
    Listener l;
    if (name == QLatin1String("P1")) {
        l.port = 37000;
        l.program = [](Environment env) {
            env.insert("ZEDI_P1_RESERVED_HOSTS", ControlHost);
            return std::make_unique<TerminalServer>(37000, env);
        };
        l.reserved = true;
        l.request = P1Request();
        l.registeredRequest = P1ControlRequest();
        l.alarm = QStringLiteral("ALARM: out of resources: P1 cannot accept connections");
        l.listenAlarm = QStringLiteral("ALARM: P1 cannot listen on 0.0.0.0:37000");
        l.listening = QStringLiteral("P1 listens on 0.0.0.0:37000");
    } else if (name == QLatin1String("local test server")) {
        // As the control GUI starts it.
        l.port = 37004;
        l.lan = false;
        l.program = [](Environment env) {
            env.insert("ZEDI_P1_LISTEN_ADDRESS", "127.0.0.1");
            env.insert("ZEDI_P1_CONTROL_NETWORKS", "127.0.0.0/8");
            return std::make_unique<TerminalServer>(37004, env);
        };
        l.request = P1Request();
        l.alarm = QStringLiteral("ALARM: out of resources: P1 cannot accept connections");
        l.listenAlarm = QStringLiteral("ALARM: P1 cannot listen on 127.0.0.1:37004");
        l.listening = QStringLiteral("P1 listens on 127.0.0.1:37004");
    } else if (name == QLatin1String("P2")) {
        l.port = 37001;
        l.lan = false;
        l.program = [](const Environment& env) {
            return std::make_unique<ServiceRun>(QStringLiteral(STATUS_AGENT_BINARY), QStringLiteral("status-agent"),
                                                "[MAIN]\nLogLevel=8\nServerPort=37001\nBridgePort=39139\n", 37001, QString(), env);
        };
        l.request = P2Request();
        l.answers = false;
        // One client at a time: a new one replaces the old.
        l.room = 0;
        l.alarm = QStringLiteral("P2: accepting connections failed");
        l.listenAlarm = QStringLiteral("ALARM: P2 cannot listen on 127.0.0.1:37001");
        l.listening = QStringLiteral("P2 listens on 127.0.0.1:37001");
    } else if (name == QLatin1String("P3") || name == QLatin1String("P7 collector")) {
        const bool p3 = name == QLatin1String("P3");
        l.port = p3 ? 39001 : 37010;
        l.program = [](const Environment& env) {
            return std::make_unique<ServiceRun>(
                QStringLiteral(STATUS_COLLECTOR_BINARY), QStringLiteral("status-collector"),
                QStringLiteral("[MAIN]\nLogLevel=9\nTrapACLs=\n[DB]\nServer=\nFile=%DIR%/REZE.FDB\n[TRAP]\nForwardPort=39162\n"
                               "[P3]\nPort=39001\nReservedHosts=%1\n[P7]\nEnable=1\nAllowedNetworks=127.0.0.0/8,10.0.0.0/8\n")
                    .arg(ControlHost)
                    .toUtf8(),
                39001, QStringLiteral("RECONNECTED TO THE DATABASE - SUCCESSFULLY"), env);
        };
        l.request = p3 ? P3Request() : P7Request();
        l.reserved = p3;
        l.alarm = p3 ? QStringLiteral("P3: accepting connections failed") : QStringLiteral("P7S: accepting connections failed");
        l.listenAlarm = p3 ? QStringLiteral("ALARM: P3 cannot listen on 0.0.0.0:39001")
                           : QStringLiteral("ALARM: P7S cannot listen on 0.0.0.0:37010");
        l.listening = p3 ? QStringLiteral("P3 listens on 0.0.0.0:39001") : QStringLiteral("P7S listens on 0.0.0.0:37010");
        if (p3) {
            // The version's answer is the larger one; unregistered, the peers would be dropped as
            // silent after ten seconds rather than by the output bound.
            l.registeredRequest = P3Request();
            l.registration = P3KeepAliveRequest();
        }
    } else if (name == QLatin1String("P7 terminal")) {
        l.program = [](const Environment& env) { return std::make_unique<TerminalWithCollector>(env); };
        l.selectedOnly = true;
        l.room = 2; // the selected collector keeps 4 at most
        // The collector on the same host reaches the terminal from the terminal's own address.
        l.served = TerminalLinkLocal;
        l.alarm = QStringLiteral("P7 transfer: accepting connections failed");
    }
    return l;
}

// A peer from a chosen address; reads what comes unless told not to.
class Peer
{
public:
    Peer(const QString& from, quint16 port, const QString& to, bool reading = true)
    {
        // A peer that reads nothing takes no byte: Qt stops reading once its buffer of one byte
        // is full (a readAll there took a byte at each turn, spinning this process meanwhile).
        // It learns of a close from its next write.
        if (reading)
            QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        else
            m_socket.setReadBufferSize(1);
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, [this] { m_closed = true; });
        m_socket.bind(QHostAddress(from), 0);
        // A small window: what the listener sends waits in its own queue, not in this side's
        // kernel buffer, which loopback would let grow to megabytes per peer.
        if (!reading)
            m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        m_socket.connectToHost(QHostAddress(to), port);
    }
    bool WaitConnected(int ms = TestSupport::ScaledMs(5000))
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, ms)
               && !m_closed;
    }
    // Served: an answer to the request within the time (a kept connection where nothing is
    // answered).
    bool Served(const QByteArray& request, bool answers, int ms)
    {
        m_received.clear();
        m_socket.write(Framed(request));
        if (!answers) {
            QTest::qWait(ms);
            return !m_closed && m_socket.state() == QAbstractSocket::ConnectedState;
        }
        return QTest::qWaitFor([this] { return !m_received.isEmpty(); }, ms);
    }
    bool Closed() const { return m_closed; }
    QTcpSocket& Socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
    bool m_closed = false;
};

} // namespace

// Outside the namespace: runs the table in one (root needed).
class TestListenerBattery : public QObject
{
    Q_OBJECT
private slots:
    void everyListener()
    {
        if (::geteuid() != 0)
            QSKIP("needs root for a private network namespace with LAN addresses (unshare -n)");
        // Some four minutes on an idle machine; the limit (scaled like the test's own time-out)
        // ends a hung inner run before CTest ends the test, so that its output shows.
        const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable,
                                                                  QStringLiteral("1"), 540000);
        if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
            QSKIP(qPrintable(run.message));
        QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
    }
};

// Inside "unshare -n": the LAN addresses on a dummy interface, loopback up.
class TestListenerBatteryInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void attacks_data();
    void attacks();

private:
    void PeerThatDoesNotRead(const Listener& l, ProgramRun& program);
    void ManyReadNothing(const Listener& l, ProgramRun& program);
    void PortHeld(const Listener& l, ProgramRun& program);
    void SlotsFilled(const Listener& l, int sources);
    void DescriptorsExhausted(const Listener& l, ProgramRun& program);
    QString Target(const Listener& l) const { return l.lan ? HostAddress : QStringLiteral("127.0.0.1"); }
    QString Source(const Listener& l, int i) const { return l.lan ? LanHost(i) : LocalHost(i); }

    QString m_firebird; // why the collector cannot run here
    QString m_bond; // why the terminal's link cannot be made here
};

void TestListenerBatteryInside::initTestCase()
{
    if (!FbTest::prepareEmbedded(&m_firebird) && m_firebird.isEmpty())
        m_firebird = QStringLiteral("the embedded Firebird engine cannot be prepared");
    auto ip = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    QVERIFY(ip({"link", "set", "lo", "up"}));
    if (!ip({"link", "add", "zedi0", "type", "dummy"})) {
        if (!ip({"link", "add", "zedi0", "type", "veth", "peer", "name", "zedi1"}))
            QSKIP("neither dummy nor veth interfaces in this namespace");
        QVERIFY(ip({"link", "set", "zedi1", "up"}));
    }
    QStringList addresses {HostAddress + "/24", ControlHost + "/24"};
    for (int i = 0; i < LanHosts; ++i)
        addresses << LanHost(i) + "/24";
    for (const QString& address : addresses)
        QVERIFY(ip({"addr", "add", address, "dev", "zedi0"}));
    QVERIFY(ip({"link", "set", "zedi0", "up"}));
    // The terminal's link to its collectors, where it claims a link-local address.
    if (ip({"link", "add", "bond0", "type", "veth", "peer", "name", "peer0"}))
        QVERIFY(ip({"link", "set", "bond0", "up"}) && ip({"link", "set", "peer0", "up"}));
    else
        m_bond = QStringLiteral("no veth interfaces in this namespace for the terminal's link \"bond0\"");
    // A LAN host's socket buffers rather than loopback's megabytes.
    QFile rmem("/proc/sys/net/ipv4/tcp_rmem");
    QFile wmem("/proc/sys/net/ipv4/tcp_wmem");
    QVERIFY(rmem.open(QIODevice::WriteOnly) && rmem.write("4096 65536 262144\n") > 0);
    QVERIFY(wmem.open(QIODevice::WriteOnly) && wmem.write("4096 65536 262144\n") > 0);
    // The peers' own ports stay clear of the listeners' fixed ones.
    QFile ports("/proc/sys/net/ipv4/ip_local_port_range");
    QVERIFY(ports.open(QIODevice::WriteOnly) && ports.write("40000 60999\n") > 0);
}

void TestListenerBatteryInside::attacks_data()
{
    QTest::addColumn<QString>("listener");
    QTest::addColumn<QString>("attack");
    for (const char* listener : {"P1", "local test server", "P2", "P3", "P7 collector", "P7 terminal"})
        for (const char* attack : {"reads nothing", "16 sources", "50 sources", "descriptors", "port held"}) {
            // The terminal's transfer port is the first free one from 37500: a held one is passed.
            if (QLatin1String(listener) == QLatin1String("P7 terminal") && QLatin1String(attack) == QLatin1String("port held"))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(listener), QLatin1String(attack))))
                << QString::fromLatin1(listener) << QString::fromLatin1(attack);
        }
    // The memory of many peers that leave their answers unread (the listeners that answer
    // registered peers again and again).
    for (const char* listener : {"P1", "P3"})
        QTest::newRow(qPrintable(QStringLiteral("%1: 128 read nothing").arg(QLatin1String(listener))))
            << QString::fromLatin1(listener) << QStringLiteral("128 read nothing");
}

void TestListenerBatteryInside::attacks()
{
    QFETCH(QString, listener);
    QFETCH(QString, attack);
    Listener l = ListenerNamed(listener);
    // ASan holds freed memory back (256 MB by default): the program's own growth is measured.
    Environment env {{QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:quarantine_size_mb=4")}};
    if (listener.startsWith(QLatin1String("P3")) || listener == QLatin1String("P7 collector"))
        if (!m_firebird.isEmpty())
            QSKIP(qPrintable(m_firebird));
    if (l.selectedOnly && !m_bond.isEmpty())
        QSKIP(qPrintable(m_bond));
    std::unique_ptr<ProgramRun> program = l.program(env);
    if (attack == QLatin1String("port held")) {
        PortHeld(l, *program);
        return;
    }
    QVERIFY2(program->Start(), qPrintable(program->Error()));
    program->Complete(l);
    QVERIFY(l.port != 0);
    if (attack == QLatin1String("128 read nothing"))
        ManyReadNothing(l, *program);
    else if (attack == QLatin1String("reads nothing"))
        PeerThatDoesNotRead(l, *program);
    else if (attack == QLatin1String("descriptors"))
        DescriptorsExhausted(l, *program);
    else
        SlotsFilled(l, attack.startsWith(QLatin1String("16")) ? 16 : LanHosts);
}

void TestListenerBatteryInside::PeerThatDoesNotRead(const Listener& l, ProgramRun& program)
{
    const qint64 before = RssKb(program.Pid());
    if (l.selectedOnly) {
        // An outsider is closed at once, whatever it sends.
        Peer outsider(Source(l, 0), l.port, Target(l), false);
        outsider.Socket().write(Framed(l.request).repeated(2000));
        QVERIFY2(QTest::qWaitFor([&] { return outsider.Closed(); }, AnsweredWithinMs), "an outsider was kept");
    }
    // Where only the selected peer is answered, that peer is the one that does not read.
    Peer peer(l.selectedOnly ? l.served : Source(l, 0), l.port, Target(l), false);
    QVERIFY(peer.WaitConnected());
    // Requests as fast as the server takes them, until it closes the peer (some seconds where
    // it answers nothing); registered where the server drops silent peers, so that its output
    // cap closes it, not the silence.
    QByteArray block;
    for (int i = 0; i < 2000; ++i)
        block += Framed(i % 100 == 0 && !l.registration.isEmpty() ? l.registration : l.request);
    QElapsedTimer clock;
    clock.start();
    qint64 peak = before;
    // The loop ends once the peer is closed; a sanitized server on loaded cores answers slowly,
    // so its output queue takes longer to fill: the ceiling is generous.
    const int deadlineMs = l.answers ? 60000 : 4000;
    while (!peer.Closed() && clock.elapsed() < deadlineMs) {
        if (peer.Socket().bytesToWrite() < 4 * block.size())
            peer.Socket().write(block);
        QTest::qWait(20);
        peak = std::max(peak, RssKb(program.Pid()));
    }
    const qint64 grown = (peak - before) / 1024;
    // Sanitizer builds start big: what the attack adds is what counts.
    QVERIFY2(grown < 50, qPrintable(QStringLiteral("grew %1 MB from %2 MB").arg(grown).arg(before / 1024)));
    if (l.answers)
        QVERIFY2(peer.Closed(), "a peer that reads none of the answers was kept");
    // The others are served meanwhile.
    Peer own(l.served, l.port, Target(l));
    QVERIFY(own.WaitConnected());
    QVERIFY(own.Served(l.request, l.answers, AnsweredWithinMs));
}

void TestListenerBatteryInside::ManyReadNothing(const Listener& l, ProgramRun& program)
{
    // 128 registered peers from the LAN ask again and again and read none of the answers:
    // each stays below its own cap, the listener's output is bounded all the same.
    const qint64 before = RssKb(program.Pid());
    const qint64 ticks = CpuTicks(program.Pid());
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 128; ++i)
        peers.push_back(std::make_unique<Peer>(Source(l, i % LanHosts), l.port, Target(l), false));
    for (auto& peer : peers)
        QVERIFY(peer->WaitConnected());
    QByteArray block;
    for (int i = 0; i < 2000; ++i)
        block += Framed(i % 100 == 0 && !l.registration.isEmpty() ? l.registration : l.registeredRequest);
    const auto closed = [&] {
        return int(std::count_if(peers.begin(), peers.end(), [](const std::unique_ptr<Peer>& p) { return p->Closed(); }));
    };
    QElapsedTimer clock;
    clock.start();
    qint64 peak = before;
    // Until the listener's bound on what waits has closed some of them: some ten seconds of a
    // sanitized collector's CPU, which two loaded cores give it slowly.
    while (closed() < 8 && clock.elapsed() < 240000) {
        for (auto& peer : peers)
            if (!peer->Closed() && peer->Socket().bytesToWrite() < 4 * block.size())
                peer->Socket().write(block);
        QTest::qWait(20);
        peak = std::max(peak, RssKb(program.Pid()));
    }
    const qint64 grown = (peak - before) / 1024;
    qInfo("%d of 128 closed after %lld ms, %.1f s of the program's CPU; it grew %lld MB from %lld MB", closed(),
          clock.elapsed(), double(CpuTicks(program.Pid()) - ticks) / double(sysconf(_SC_CLK_TCK)), grown, before / 1024);
    QVERIFY2(grown < 100, qPrintable(QStringLiteral("grew %1 MB from %2 MB").arg(grown).arg(before / 1024)));
    QVERIFY2(closed() >= 8, qPrintable(QStringLiteral("%1 of 128 closed").arg(closed())));
    // Closed as peers that read nothing, each logged; none dropped for another reason (silence,
    // expiry) and left to a close that waits on its output.
    QStringList lines;
    const bool logged = QTest::qWaitFor([&] {
        lines = program.LogLines();
        return lines.filter(QStringLiteral("closed: it reads nothing")).size() >= 8;
    }, TestSupport::ScaledMs(10000));
    const QStringList others = lines.filter(QStringLiteral("silent past")) + lines.filter(QStringLiteral("asked to close"));
    QVERIFY2(logged && others.isEmpty(),
             qPrintable(QStringLiteral("%1 logged as reading nothing; else:\n%2")
                            .arg(lines.filter(QStringLiteral("closed: it reads nothing")).size())
                            .arg(others.mid(0, 20).join('\n'))));
    Peer own(l.served, l.port, Target(l));
    QVERIFY(own.WaitConnected());
    QVERIFY(own.Served(l.request, l.answers, AnsweredWithinMs));
}

void TestListenerBatteryInside::PortHeld(const Listener& l, ProgramRun& program)
{
    // Another local account holds the port when the program starts: one alarm line, and the
    // program serves within two seconds of the port coming free.
    OtherAccountRun holder;
    QVERIFY2(holder.Listen(QHostAddress(QHostAddress::AnyIPv4), l.port), qPrintable(holder.Error()));
    QVERIFY2(program.Launch(), qPrintable(program.Error()));
    QVERIFY2(QTest::qWaitFor([&] { return program.LinesWith(l.listenAlarm) > 0; }, TestSupport::ScaledMs(60000)),
             qPrintable(QStringLiteral("no \"%1\"").arg(l.listenAlarm)));
    QCOMPARE(program.LinesWith(l.listening), 0);
    QCOMPARE(holder.End(), qint64(0));
    QElapsedTimer freed;
    freed.start();
    // The holder is gone: whoever accepts now is the program.
    const bool listening = QTest::qWaitFor([&] {
        Peer next(l.served, l.port, Target(l));
        return next.WaitConnected(500);
    }, TestSupport::ScaledMs(10000));
    const qint64 after = freed.elapsed();
    QVERIFY2(listening, "no listener once the port was free");
    qInfo("listening %lld ms after the port came free", after);
    QVERIFY2(after < 2000, qPrintable(QString::number(after)));
    Peer own(l.served, l.port, Target(l));
    QVERIFY(own.WaitConnected());
    QVERIFY(own.Served(l.request, l.answers, AnsweredWithinMs));
    QCOMPARE(program.LinesWith(l.listenAlarm), 1);
    QTRY_COMPARE(program.LinesWith(l.listening), 1);
}

void TestListenerBatteryInside::SlotsFilled(const Listener& l, int sources)
{
    if (l.selectedOnly) {
        // Outsiders closed at once hold no slot: they connect again at once, one in flight
        // from each source, while the selected peer connects and is served.
        std::vector<std::unique_ptr<Peer>> flood(static_cast<size_t>(sources));
        int closed = 0;
        auto refill = [&] {
            for (size_t i = 0; i < flood.size(); ++i) {
                if (flood[i] && !flood[i]->Closed())
                    continue;
                closed += flood[i] ? 1 : 0;
                flood[i] = std::make_unique<Peer>(Source(l, int(i)), l.port, Target(l));
            }
        };
        QTimer again;
        QObject::connect(&again, &QTimer::timeout, refill);
        again.start(2);
        refill();
        QVERIFY2(QTest::qWaitFor([&] { return closed >= 300; }, TestSupport::ScaledMs(10000)), qPrintable(QStringLiteral("%1 outsiders closed").arg(closed)));
        Peer own(l.served, l.port, Target(l));
        QVERIFY(own.WaitConnected(AnsweredWithinMs));
        QVERIFY2(own.Served(l.request, l.answers, AnsweredWithinMs), "the selected peer was not served during the flood");
        const int during = closed;
        QVERIFY2(QTest::qWaitFor([&] { return closed > during + 100; }, TestSupport::ScaledMs(5000)), "the outsiders are no longer closed");
        again.stop();
        QVERIFY2(QTest::qWaitFor([&] {
            return std::all_of(flood.begin(), flood.end(), [](const std::unique_ptr<Peer>& p) { return p->Closed(); });
        }, TestSupport::ScaledMs(5000)), "an outsider was kept");
        return;
    }
    // Connections held open from every source until the server refuses the next ones.
    std::vector<std::unique_ptr<Peer>> held;
    for (int round = 0; round < 300; ++round) {
        auto peer = std::make_unique<Peer>(Source(l, round % sources), l.port, Target(l));
        held.push_back(std::move(peer));
    }
    // Those the server kept stay open; the rest are closed at accept, which a loaded server
    // reaches late: awaited, not given a fixed time.
    int open = 0;
    (void)QTest::qWaitFor(
        [&] {
            open = 0;
            for (const auto& peer : held)
                open += peer->Closed() ? 0 : 1;
            return open < 300;
        },
        30000);
    QVERIFY2(open > 0 && open < 300, qPrintable(QString::number(open)));
    QElapsedTimer clock;
    clock.start();
    Peer own(QStringLiteral("127.0.0.1"), l.port, Target(l));
    QVERIFY(own.WaitConnected(AnsweredWithinMs));
    QVERIFY2(own.Served(l.request, l.answers, AnsweredWithinMs), "the host's own program was not served");
    if (l.reserved) {
        Peer control(ControlHost, l.port, Target(l));
        QVERIFY(control.WaitConnected(AnsweredWithinMs));
        QVERIFY2(control.Served(l.request, l.answers, AnsweredWithinMs), "the reserved control host was not served");
    }
}

void TestListenerBatteryInside::DescriptorsExhausted(const Listener& l, ProgramRun& program)
{
    const qint64 pid = program.Pid();
    // Room for a few connections, then none; where only the selected peer is kept, fewer than
    // that peer may hold, else it is refused (and its descriptor freed) before they run out.
    // Counted once the program's descriptors have settled: the connection that showed it up may
    // still hold one, and its close would leave a place free once the limit is set.
    int limit = LimitLeaving(pid, l.room);
    QDeadlineTimer settling(TestSupport::ScaledMs(5000));
    for (int same = 0; same < 3 && !settling.hasExpired();) {
        QTest::qWait(100);
        const int now = LimitLeaving(pid, l.room);
        same = now == limit ? same + 1 : 0;
        limit = now;
    }
    QVERIFY(SetDescriptorLimit(pid, limit));
    // Peers until accepting fails (the program's other descriptors come and go meanwhile).
    std::vector<std::unique_ptr<Peer>> held;
    for (int i = 0; i < 48 && program.LinesWith(l.alarm) == 0; ++i) {
        // Only the selected peer's connections stay, so only they take descriptors.
        held.push_back(std::make_unique<Peer>(l.selectedOnly ? l.served : Source(l, i), l.port, Target(l)));
        QTest::qWait(50);
    }
    const bool alarmed = QTest::qWaitFor([&] { return program.LinesWith(l.alarm) > 0; }, TestSupport::ScaledMs(10000));
    // A program that ended before it could write the alarm fails here, not as a missing alarm.
    if (!alarmed)
        ENDED_UNDER_EXHAUSTION(pid);
    if (!alarmed) {
        // What the program held and what the peers saw, for a failure that the log alone does not explain.
        int connected = 0;
        int closed = 0;
        for (const auto& peer : held) {
            connected += peer->Socket().state() == QAbstractSocket::ConnectedState ? 1 : 0;
            closed += peer->Closed() ? 1 : 0;
        }
        QFAIL(qPrintable(QStringLiteral("no \"%1\" (program %2, limit %3, its descriptors %4; %5 peers, %6 connected, %7 closed; log:\n%8)")
                             .arg(l.alarm, ::kill(pid_t(pid), 0) == 0 ? QStringLiteral("running") : QStringLiteral("gone"))
                             .arg(limit)
                             .arg(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(','))
                             .arg(held.size())
                             .arg(connected)
                             .arg(closed)
                             .arg(program.LogLines().mid(std::max(0, program.LogLines().size() - 15)).join('\n'))));
    }
    // No busy loop while descriptors are out: a quiet 2 s comes. The program's own work of the
    // moment (its start, a poll) may fill the first windows on a loaded host; a loop fills all.
    QStringList shares;
    double share = 1.0;
    QElapsedTimer watched;
    watched.start();
    while (share >= 0.1 && watched.elapsed() < TestSupport::ScaledMs(10000)) {
        const qint64 ticks = CpuTicks(pid);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(2000);
        const qint64 spent = CpuTicks(pid) - ticks;
        share = double(spent) / double(sysconf(_SC_CLK_TCK)) / (clock.elapsed() / 1000.0);
        shares << QString::number(share, 'f', 3);
    }
    QCOMPARE(program.LinesWith(l.alarm), 1);
    ENDED_UNDER_EXHAUSTION(pid);
    QVERIFY2(share < 0.1, qPrintable(QStringLiteral("%1 of a core in each 2 s while descriptors were out").arg(shares.join(QStringLiteral(", ")))));
    // Descriptors free again: a new peer is served.
    held.clear();
    ENDED_UNDER_EXHAUSTION(pid);
    QVERIFY(SetDescriptorLimit(pid, 1024));
    QVERIFY(QTest::qWaitFor([&] {
        Peer next(l.served, l.port, Target(l));
        return next.WaitConnected(TestSupport::ScaledMs(1000)) && next.Served(l.request, l.answers, AnsweredWithinMs);
    }, TestSupport::ScaledMs(10000)));
}

ZEDI_TEST_OWN_MAIN(tst_listenerbattery)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestListenerBatteryInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestListenerBattery outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_listenerbattery.moc"

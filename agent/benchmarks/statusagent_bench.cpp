// Answers per second of the agent's text bridge over UDP, and SNMP GETs per second through a
// private snmpd that asks the agent through the pass-through program. Runs the real programs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <memory>

#include "protocols/p2/p2protocol.h"
#include "testsupport/snmpfixtures.h"
#include "transport/tpktframe.h"

namespace {

// The same OID root as cp2server::Prefix. start() hands it to snmpd as the pass_persist subtree,
// and the benchmarks append their variables to it.
const QString P = QStringLiteral(".1.3.6.1.4.1.120312.3");

// Keeps the whole chain alive for the run: agent process, P2 client, snmpd and SNMP session.
// start() builds it in the order the parts depend on each other.
struct Setup
{
    // Declared first and so destroyed last: the agent's program and configuration lie in this
    // folder.
    QTemporaryDir dir;
    QProcess agent;
    quint16 bridge = 0;
    quint16 p2 = 0;
    QTcpSocket client;
    std::unique_ptr<SnmpTestSupport::SnmpDaemon> snmpd;
    netsnmp_session* session = nullptr;
    QString error;

    bool start()
    {
        p2 = FreeTcpPort();
        bridge = SnmpTestSupport::FreeUdpPort();
        // The copy keeps its execute permission and sits beside status-agent.conf; the command
        // line carries just --run, no path to the configuration.
        const QString program = dir.filePath("status-agent");
        QFile::copy(STATUS_AGENT_BINARY, program);
        QFile conf(dir.filePath("status-agent.conf"));
        conf.open(QIODevice::WriteOnly);
        // The P2 peer here only feeds sessions and answers no status request: none is sent.
        conf.write(QStringLiteral("[MAIN]\nLogLevel=0\nServerPort=%1\nBridgePort=%2\nProbeTimeout=0\n").arg(p2).arg(bridge).toUtf8());
        conf.close();
        agent.start(program, {"--run"});
        if (!agent.waitForStarted())
            return fail("agent does not start");
        // waitForStarted tells that the process exists, not that it listens yet. A refused
        // connection returns at once, so 200 rounds of 20 ms give it about 4 s.
        for (int i = 0; i < 200 && client.state() != QAbstractSocket::ConnectedState; ++i) {
            client.connectToHost(QHostAddress(QHostAddress::LocalHost), p2);
            if (!client.waitForConnected(100))
                QThread::msleep(20);
        }
        if (client.state() != QAbstractSocket::ConnectedState)
            return fail("agent does not listen");
        // A typical position: a few devices and twenty calls.
        const char* devices[] = {"Headset_#1", "Headset_#2", "Speaker_#1", "Microphone_#1", "Handset_#1"};
        // Counts on through both loops, so no id repeats: devices get 1 to 5, calls 6 to 25.
        quint32 sid = 1;
        for (const char* name : devices)
            sendSession(sid++, 0, name);
        for (int i = 0; i < 20; ++i)
            sendSession(sid++, 3, "2001");
        // No event loop runs here, so the queued frames have to be pushed out by this wait.
        client.waitForBytesWritten(1000);

        snmpd = std::make_unique<SnmpTestSupport::SnmpDaemon>();
        snmpd->addConfigLine(QStringLiteral("pass_persist %1 %2 -p %3").arg(P, STATUS_AGENT_PASS_BINARY).arg(bridge));
        if (!snmpd->start(&error))
            return false;

        init_snmp("statusagent_bench");
        netsnmp_session s;
        snmp_sess_init(&s);
        s.version = SNMP_VERSION_2c;
        static char community[] = "tuxedo";
        s.community = reinterpret_cast<u_char*>(community);
        s.community_len = strlen(community);
        // The session template just points at these bytes, so they must live until snmp_open has
        // made its own copy.
        const QByteArray peer = snmpd->peer().toLatin1();
        s.peername = const_cast<char*>(peer.constData());
        // Microseconds, so 2 s. Without retries a lost request ends the benchmark instead of
        // passing as a slow one.
        s.timeout = 2000000;
        s.retries = 0;
        session = snmp_open(&s);
        return session ? true : fail("no SNMP session");
    }
    bool fail(const char* why)
    {
        error = QLatin1String(why);
        return false;
    }
    void sendSession(quint32 sid, quint8 ctype, const char* name)
    {
        P2Protocol::P2ChannelStatus rec;
        rec.sid = sid;
        rec.cid = sid;
        rec.ctype = ctype;
        rec.s_status = 2;
        rec.called_id = name;
        QByteArray packet, frame;
        rec.Write(packet);
        TPKTFrame::Encode(packet, frame);
        client.write(frame);
    }
    // Taken down from the asking end: the session, then snmpd, whose pass-through program queries
    // the agent, then the agent itself.
    ~Setup()
    {
        if (session)
            snmp_close(session);
        snmpd.reset();
        agent.terminate();
        agent.waitForFinished(5000);
    }
};

// Benchmark functions receive nothing but the State, so they reach the set-up through this
// pointer; main sets it before any of them runs.
Setup* g_setup = nullptr;

// Connecting the UDP socket fixes the peer, so send and recv need no address and datagrams from
// other ports are not delivered.
int BridgeSocket()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(g_setup->bridge);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    return fd;
}

// One request is in flight at a time, so the rate is that of full round trips. No answer within 2
// s ends the run with an error.
void Bridge(benchmark::State& state, const QByteArray& request)
{
    const int fd = BridgeSocket();
    char buffer[2048];
    for (auto _ : state) {
        send(fd, request.constData(), size_t(request.size()), 0);
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0 || recv(fd, buffer, sizeof(buffer), 0) <= 0) {
            state.SkipWithError("no answer");
            break;
        }
    }
    close(fd);
    state.SetItemsProcessed(state.iterations());
}

void BM_BridgeGet(benchmark::State& state) { Bridge(state, (P + ".1.21.0|get").toLatin1()); }
void BM_BridgeGetNext(benchmark::State& state) { Bridge(state, (P + ".2.1.1.5.10|getnext").toLatin1()); }

void Snmp(benchmark::State& state, int command, const QString& text)
{
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    // Parsed once, outside the timed loop. length goes in as the capacity of name and comes out as
    // the number of parts read.
    read_objid(text.toLatin1().constData(), name, &length);
    for (auto _ : state) {
        // A new PDU for each round, because snmp_synch_response consumes the request; the response
        // belongs to the caller and is freed below.
        netsnmp_pdu* pdu = snmp_pdu_create(command);
        snmp_add_null_var(pdu, name, length);
        netsnmp_pdu* response = nullptr;
        const int status = snmp_synch_response(g_setup->session, pdu, &response);
        const bool ok = status == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR;
        if (response)
            snmp_free_pdu(response);
        if (!ok) {
            state.SkipWithError("SNMP request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SnmpdGet(benchmark::State& state) { Snmp(state, SNMP_MSG_GET, P + ".1.21.0"); }
void BM_SnmpdGetNext(benchmark::State& state) { Snmp(state, SNMP_MSG_GETNEXT, P + ".2.1.1.5.10"); }

} // namespace

// Wall-clock time, as the work is done in other processes while this one waits; its own CPU time
// would make the rates look far too high.
BENCHMARK(BM_BridgeGet)->UseRealTime();
BENCHMARK(BM_BridgeGetNext)->UseRealTime();
BENCHMARK(BM_SnmpdGet)->UseRealTime();
BENCHMARK(BM_SnmpdGetNext)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Setup setup;
    if (!setup.start()) {
        fprintf(stderr, "set-up failed: %s\n", qPrintable(setup.error));
        return 1;
    }
    g_setup = &setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

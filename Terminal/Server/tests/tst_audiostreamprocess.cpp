// A continuous radio stream through the real program: RTP from one gateway radio, mixed to
// another, for two minutes, on a quiet host and with a CPU hog on every core. The delay of
// the stream must stay at the design floor (no audio piling up after a late delivery) and
// nothing may be lost.
#include "gatewayradio.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/p1gui.h"
#include "testsupport/audiopathprobe.h"
#include "testsupport/cpuhog.h"
#include "testsupport/freeports.h"
#include "testsupport/realtimepolicy.h"
#include "testsupport/terminalserverrun.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace GatewayRadioTest;
using namespace AudioPathProbe;

namespace {

constexpr int StreamSeconds = 120;
constexpr int PacketMs = 20;
constexpr int Packets = StreamSeconds * 1000 / PacketMs;
// The delay of a packet's last byte: a quiet host keeps the design floor (median), a busy one
// keeps nearly every packet within the bound.
constexpr double DesignFloorMedianMs = 28.0;
constexpr double BusyHostP99Ms = 45.0;
// The radios' own threads must keep time for the figures to mean anything.
constexpr double HostLatenessLimitMs = 30.0;

// A UDP socket of a radio on 127.0.0.1 (its RTP port; the next one is left for RTCP).
class RadioSocket
{
public:
    RadioSocket()
    {
        for (int attempt = 0; attempt < 50 && m_fd < 0; ++attempt) {
            const quint16 port = FreePortPair();
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port);
            if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                m_fd = fd;
                m_port = port;
            } else {
                close(fd);
            }
        }
    }
    ~RadioSocket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Fd() const { return m_fd; }
    quint16 Port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Above the server's own real-time threads: the test's sound card is the host's.
bool TakeRealTimePolicy()
{
    return TestSupport::TakeRealTimePolicy(20);
}

QByteArray Ping()
{
    P1Ping ping;
    ping.head.cid = 1;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

} // namespace

class TestAudioStreamProcess : public QObject
{
    Q_OBJECT

private slots:
    void continuousStreamKeepsTheDesignFloor_data();
    void continuousStreamKeepsTheDesignFloor();
};

void TestAudioStreamProcess::continuousStreamKeepsTheDesignFloor_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("quiet host") << false;
    QTest::newRow("every core busy") << true;
}

void TestAudioStreamProcess::continuousStreamKeepsTheDesignFloor()
{
    QFETCH(bool, busy);
    {
        bool allowed = false;
        std::thread probe([&] { allowed = TakeRealTimePolicy(); });
        probe.join();
        if (!allowed)
            QSKIP("The radios' threads need a real-time policy (root) to keep time on a busy host");
    }
    RadioSocket radioA;
    RadioSocket radioB;
    QVERIFY(radioA.Fd() >= 0 && radioB.Fd() >= 0);
    const quint16 serverA = FreePortPair();
    quint16 serverB = FreePortPair();
    while (serverB == serverA || serverB == radioA.Port() || serverB == radioB.Port())
        serverB = FreePortPair();

    TerminalServerRun server{QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)};
    server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    QVERIFY2(server.Start(RadioChannels({{serverA, radioA.Port()}, {serverB, radioB.Port()}})), qPrintable(server.Error()));
    Gui gui;
    gui.Open(server.P1Port());
    if (QTest::currentTestFailed())
        return;
    quint32 a = 0;
    quint32 b = 0;
    ActivateAndMix(gui, 1, 2, &a, &b);
    if (QTest::currentTestFailed())
        return;
    // The mix is in place once radio B hears the mixer's frames (silence so far).
    {
        char buffer[2048];
        QVERIFY2(QTest::qWaitFor([&] { return recv(radioB.Fd(), buffer, sizeof buffer, MSG_DONTWAIT) > 12; }, TestSupport::ScaledMs(20000)),
                 "radio B hears nothing from the mixer");
        timeval tv{0, 20000};
        setsockopt(radioB.Fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    std::unique_ptr<CpuHog> hog;
    if (busy)
        hog = std::make_unique<CpuHog>(std::chrono::seconds(StreamSeconds + 30));

    std::vector<Arrival> arrivals;
    arrivals.reserve(size_t(Packets) * 3);
    std::vector<Clock::time_point> sent(static_cast<size_t>(Packets));
    std::atomic<bool> stop{false};
    std::atomic<bool> sending{true};
    double worstLatenessMs = 0;
    std::thread receiver([&] {
        TakeRealTimePolicy();
        char buffer[2048];
        while (!stop) {
            const ssize_t n = recv(radioB.Fd(), buffer, sizeof buffer, 0);
            const QByteArray payload = PcmaPayload(buffer, n);
            if (!payload.isEmpty())
                arrivals.push_back({Clock::now(), payload});
        }
    });
    std::thread sender([&] {
        TakeRealTimePolicy();
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(serverA);
        const auto start = Clock::now() + std::chrono::milliseconds(50);
        for (int i = 0; i < Packets; ++i) {
            const auto due = start + std::chrono::milliseconds(PacketMs * i);
            std::this_thread::sleep_until(due);
            const QByteArray packet = RtpPacket(quint16(i), quint32(i) * 160, QByteArray(160, char(ValueOf(i))));
            sent[size_t(i)] = Clock::now();
            worstLatenessMs =
                std::max(worstLatenessMs, std::chrono::duration<double, std::milli>(sent[size_t(i)] - due).count());
            sendto(radioA.Fd(), packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
        }
        sending = false;
    });
    // The GUI stays alive meanwhile (the program releases the channels of a silent GUI).
    QElapsedTimer pinged;
    pinged.start();
    while (sending) {
        QTest::qWait(200);
        if (pinged.elapsed() > 10000) {
            gui.Send(Ping());
            pinged.restart();
        }
    }
    sender.join();
    QTest::qWait(500); // the tail of the stream on its way (the receiver stops on its own)
    stop = true;
    receiver.join();
    hog.reset();
    server.Stop();

    std::vector<double> latencies;
    int lost = 0;
    for (double ms : LastByteLatencies(arrivals, sent)) {
        if (ms < 0)
            ++lost;
        else
            latencies.push_back(ms);
    }
    const double median = Percentile(latencies, 0.5);
    const double p99 = Percentile(latencies, 0.99);
    const QString figures = QStringLiteral("median %1 ms, p99 %2 ms, max %3 ms, %4 of %5 packets lost; radio late by "
                                           "up to %6 ms")
                                .arg(median, 0, 'f', 1)
                                .arg(p99, 0, 'f', 1)
                                .arg(Percentile(latencies, 1.0), 0, 'f', 1)
                                .arg(lost)
                                .arg(Packets)
                                .arg(worstLatenessMs, 0, 'f', 1);
    qInfo().noquote() << figures;
    if (worstLatenessMs > HostLatenessLimitMs)
        QSKIP(qPrintable(QStringLiteral("The host does not keep real-time threads on time (%1): the figures say "
                                        "nothing about the program")
                             .arg(figures)));
    QVERIFY2(lost == 0, qPrintable(figures));
    if (busy)
        QVERIFY2(p99 <= BusyHostP99Ms, qPrintable(figures));
    else
        QVERIFY2(median <= DesignFloorMedianMs, qPrintable(figures));
}

ZEDI_TEST_GUILESS_MAIN(TestAudioStreamProcess)
#include "tst_audiostreamprocess.moc"

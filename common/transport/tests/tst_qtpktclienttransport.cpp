#include "transport/qtpktclienttransport.h"

#include "tpktcases.h"
#include "testsupport/eventwait.h"
#include "testsupport/freeports.h"
#include "testsupport/otheraccount.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QNetworkInterface>
#include <QtTest>
#include "testsupport/testmain.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <ctime>
#include <memory>
#include <unistd.h>

using namespace TPKTCases;

namespace {

// CPU time of the calling thread: what the transport spends, whatever else loads the host.
qint64 ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Connections of 127.0.0.1:port to itself in TIME_WAIT, from the kernel's table.
int TimeWaitOn(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1) == local && fields.at(2) == local && fields.at(3) == "06")
            ++count;
    }
    return count;
}

QByteArray Counter(int value)
{
    return Bytes({(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF});
}

} // namespace

// The client transport against a plain TCP server on 127.0.0.1.
class TestQTPKTClientTransport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void receive_data();
    void receive();
    void burstOfSmallFramesInOneRead();
    void badLength_data();
    void badLength();
    void send_data();
    void send();
    void rawMode();
    void flushHandsThePacketOverWithoutTheEventLoop();
    void flushReportsALostLinkFromTheEventLoop();
    void connectWhileConnectedKeepsTheConnection();
    void connectWhileDiallingOnlyStoresTheServer();
    void dialToClosedPort();
    void reconnectStartsAFreshStream();
    void close_data();
    void close();
    void closeAbandonsADial();
    void connectionToItselfIsRetried();
    void serverOfAnotherAccountIsNotSpokenTo_data();
    void serverOfAnotherAccountIsNotSpokenTo();
    void destructionReportsNothing();

private:
    // Dials the test server; gives the server's socket for the transport.
    QTcpSocket* ConnectTransport(bool raw);
    static QTcpSocket* NextConnection(QTcpServer& server);
    static quint16 FreePort();

    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTPKTClientTransport> m_transport;
};

void TestQTPKTClientTransport::init()
{
    m_server = std::make_unique<QTcpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    m_transport = std::make_unique<QTPKTClientTransport>();
}

void TestQTPKTClientTransport::cleanup()
{
    m_transport.reset();
    m_server.reset();
}

QTcpSocket* TestQTPKTClientTransport::ConnectTransport(bool raw)
{
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    if (m_transport->Connect(QHostAddress::LocalHost, m_server->serverPort(), raw))
        return nullptr;
    if (!connected.wait(5000))
        return nullptr;
    return NextConnection(*m_server);
}

QTcpSocket* TestQTPKTClientTransport::NextConnection(QTcpServer& server)
{
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 5000))
        return nullptr;
    return server.nextPendingConnection();
}

quint16 TestQTPKTClientTransport::FreePort()
{
    return FreeTcpPort();
}

void TestQTPKTClientTransport::receive_data()
{
    AddReceiveRows();
}

void TestQTPKTClientTransport::receive()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<int>, deliveredAfterChunk);
    QFETCH(QByteArrayList, payloads);

    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy received(m_transport.get(), &QTPKTClientTransport::ServerDataReceived);
    QSignalSpy readyRead(m_transport.get(), &QTcpSocket::readyRead);

    for (int i = 0; i < chunks.size(); ++i) {
        readyRead.clear();
        peer->write(chunks.at(i));
        peer->flush();
        // The transport reads before this spy is told, so the chunk has been looked at.
        QVERIFY(readyRead.wait(5000));
        QTRY_COMPARE(received.size(), deliveredAfterChunk.at(i));
    }
    for (int i = 0; i < payloads.size(); ++i)
        QCOMPARE(received.at(i).at(0).toByteArray(), payloads.at(i));
}

void TestQTPKTClientTransport::burstOfSmallFramesInOneRead()
{
    // Megabytes of seven-byte frames reach the transport in one read: its first receiver keeps
    // the event loop running (as a handler showing a dialog does) until the peer's whole burst
    // has been read behind it. Taking each frame off the front of that buffer moves the rest of
    // it every time, terabytes in all; cutting them in place costs one pass.
    constexpr int Frames = 1200000;
    // Cutting in place needs a few CPU seconds of an instrumented build; moving the rest per
    // frame needs minutes even on a fast memory bus.
    constexpr qint64 CpuBoundMs = 30000;

    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    // Written in place: a million small arrays cost the sanitizer build seconds.
    const QByteArray head = Frame(Counter(0)).left(4);
    QByteArray burst((Frames - 1) * 7, Qt::Uninitialized);
    for (int i = 1; i < Frames; ++i) {
        char* at = burst.data() + (i - 1) * 7;
        std::memcpy(at, head.constData(), 4);
        at[4] = char((i >> 16) & 0xFF);
        at[5] = char((i >> 8) & 0xFF);
        at[6] = char(i & 0xFF);
    }

    int delivered = 0;
    int firstOutOfOrder = -1;
    bool burstRead = false;
    bool tooSlow = false;
    qint64 cpuStart = 0;
    qint64 cpuSpent = -1;
    const QMetaObject::Connection receiver = connect(
        m_transport.get(), &QTPKTClientTransport::ServerDataReceived, this, [&](const QByteArray& payload) {
            if (firstOutOfOrder < 0 && payload != Counter(delivered))
                firstOutOfOrder = delivered;
            ++delivered;
            if (delivered == 1) {
                peer->write(burst);
                // Event by event, without qWaitFor's naps: the peer writes one block per turn.
                QDeadlineTimer deadline(TestSupport::EventWaitMs * 4);
                // Wakes the wait now and then to look at the deadline should the peer stall.
                QTimer wake;
                wake.start(1000);
                while (m_transport->bytesAvailable() < burst.size() && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                burstRead = m_transport->bytesAvailable() >= burst.size();
                cpuStart = ThreadCpuMs();
                return;
            }
            if (delivered == Frames) {
                cpuSpent = ThreadCpuMs() - cpuStart;
            } else if (delivered % 1024 == 0 && ThreadCpuMs() - cpuStart > CpuBoundMs) {
                // Give up rather than let a quadratic cut run for the better part of an hour.
                tooSlow = true;
                m_transport->Close(true);
            }
        });
    const auto disconnectReceiver = qScopeGuard([&] { disconnect(receiver); });

    peer->write(Frame(Counter(0)));
    QTRY_VERIFY_WITH_TIMEOUT(delivered == Frames || tooSlow || !m_transport->IsConnected(),
                             TestSupport::EventWaitMs * 8);
    QVERIFY(burstRead);
    QVERIFY2(!tooSlow, qPrintable(QStringLiteral("%1 of %2 frames in %3 ms of CPU")
                                      .arg(delivered).arg(Frames).arg(CpuBoundMs)));
    QCOMPARE(delivered, Frames);
    QCOMPARE(firstOutOfOrder, -1);
    QVERIFY2(cpuSpent >= 0 && cpuSpent < CpuBoundMs, qPrintable(QString::number(cpuSpent)));
    qInfo("%d frames cut from one read in %lld ms of CPU", Frames - 1, cpuSpent);
    QVERIFY(m_transport->IsConnected());
}

void TestQTPKTClientTransport::badLength_data()
{
    AddBadLengthRows();
}

void TestQTPKTClientTransport::badLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, payloads);

    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy received(m_transport.get(), &QTPKTClientTransport::ServerDataReceived);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy peerClosed(peer, &QTcpSocket::disconnected);

    peer->write(bytes);
    peer->flush();
    QVERIFY(peerClosed.wait(5000));
    QCOMPARE(down.size(), 1);
    QCOMPARE(down.first().first().toBool(), false);
    QCOMPARE(m_transport->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!m_transport->Send("after"));
    QCOMPARE(received.size(), payloads.size());
    for (int i = 0; i < payloads.size(); ++i)
        QCOMPARE(received.at(i).at(0).toByteArray(), payloads.at(i));
}

void TestQTPKTClientTransport::send_data()
{
    AddSendRows();
}

void TestQTPKTClientTransport::send()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, sent);
    QFETCH(QByteArray, lengthBytes);

    QVERIFY(!m_transport->Send("m"));
    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy reported(m_transport.get(), &QTPKTClientTransport::ServerDataSent);

    QCOMPARE(m_transport->Send(payload), sent);
    QVERIFY(m_transport->Send("m"));

    const QByteArray expected = ExpectedWire(payload, sent, lengthBytes);
    QByteArray wire;
    QTRY_VERIFY_WITH_TIMEOUT((wire += peer->readAll()).size() >= expected.size(), TestSupport::ScaledMs(5000));
    QCOMPARE(wire, expected);

    // Both frames leave in one burst; each is reported on its own, in order.
    const QByteArrayList expectedReports = sent ? QByteArrayList{payload, "m"} : QByteArrayList{"m"};
    QTRY_COMPARE(reported.size(), expectedReports.size());
    for (int i = 0; i < expectedReports.size(); ++i)
        QCOMPARE(reported.at(i).at(0).toByteArray(), expectedReports.at(i));
}

void TestQTPKTClientTransport::flushHandsThePacketOverWithoutTheEventLoop()
{
    QVERIFY(!m_transport->Flush());
    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);

    // A program busy after its PING: only the peer's socket is waited on, the transport's
    // event loop does not run.
    QVERIFY(m_transport->Send("ping"));
    QVERIFY(m_transport->Flush());
    QByteArray wire;
    const QByteArray expected = Frame("ping");
    QDeadlineTimer deadline(TestSupport::ScaledMs(5000));
    while (wire.size() < expected.size() && peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
        wire += peer->readAll();
    QCOMPARE(wire, expected);
    QVERIFY(down.isEmpty());
}

void TestQTPKTClientTransport::flushReportsALostLinkFromTheEventLoop()
{
    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    // The peer resets the link; the transport's thread learns it from the write alone.
    const linger reset = {1, 0};
    QVERIFY(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset)) == 0);
    peer->abort();
    pollfd gone = {int(m_transport->socketDescriptor()), POLLIN, 0};
    QVERIFY(::poll(&gone, 1, TestSupport::ScaledMs(5000)) == 1);

    QVERIFY(m_transport->Send("ping"));
    // The caller is in the middle of its work: the loss waits for the event loop.
    QCOMPARE(m_transport->Flush(), false);
    QVERIFY(down.isEmpty());
    QVERIFY(!m_transport->IsConnected());
    QTRY_VERIFY_WITH_TIMEOUT(!down.isEmpty(), TestSupport::ScaledMs(5000));
    QCOMPARE(down.first().first().toBool(), false);
}

void TestQTPKTClientTransport::rawMode()
{
    QTcpSocket* peer = ConnectTransport(true);
    QVERIFY(peer);
    QSignalSpy received(m_transport.get(), &QTPKTClientTransport::ServerDataReceived);
    QSignalSpy reported(m_transport.get(), &QTPKTClientTransport::ServerDataSent);

    QVERIFY(m_transport->Send("OPTIONS * RTSP/1.0\r\n\r\n"));
    QByteArray wire;
    QTRY_COMPARE(wire += peer->readAll(), QByteArray("OPTIONS * RTSP/1.0\r\n\r\n"));
    QTRY_COMPARE(reported.size(), 1);
    QCOMPARE(reported.first().first().toByteArray(), QByteArray("OPTIONS * RTSP/1.0\r\n\r\n"));

    peer->write(Bytes({0x00, 0x01}) + "RTSP/1.0 200 OK\r\n");
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), Bytes({0x00, 0x01}) + "RTSP/1.0 200 OK\r\n");
}

void TestQTPKTClientTransport::connectWhileConnectedKeepsTheConnection()
{
    QCOMPARE(m_transport->Close(false), false);

    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QCOMPARE(m_transport->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    QCOMPARE(m_transport->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);

    // A half frame is waiting; a second Connect (raw, elsewhere) must keep it and the mode.
    peer->write(Frame("kept").left(5));
    peer->flush();
    QSignalSpy readyRead(m_transport.get(), &QTcpSocket::readyRead);
    QVERIFY(readyRead.wait(5000));
    QVERIFY(m_transport->Connect(QHostAddress::LocalHost, FreePort(), true));
    QVERIFY(m_transport->Reconnect(false));

    QSignalSpy received(m_transport.get(), &QTPKTClientTransport::ServerDataReceived);
    peer->write(Frame("kept").mid(5));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("kept"));
    QCOMPARE(m_transport->peerPort(), m_server->serverPort());
    QVERIFY(!m_server->hasPendingConnections());
}

void TestQTPKTClientTransport::connectWhileDiallingOnlyStoresTheServer()
{
    QTcpServer second;
    QVERIFY(second.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);

    QCOMPARE(m_transport->Connect(QHostAddress::LocalHost, m_server->serverPort(), false), false);
    QCOMPARE(m_transport->Connect(QHostAddress::LocalHost, second.serverPort(), false), false);
    QVERIFY(connected.wait(5000));
    QCOMPARE(m_transport->peerPort(), m_server->serverPort());
    QTcpSocket* peer = NextConnection(*m_server);
    QVERIFY(peer);
    QVERIFY(!second.hasPendingConnections());

    // Once the first server drops it, a redial goes to the server stored last.
    peer->disconnectFromHost();
    QVERIFY(down.wait(5000));
    QCOMPARE(m_transport->Reconnect(false), false);
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.size(), 2);
    QCOMPARE(m_transport->peerPort(), second.serverPort());
    QVERIFY(NextConnection(second));
}

void TestQTPKTClientTransport::dialToClosedPort()
{
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QCOMPARE(m_transport->Connect(QHostAddress::LocalHost, FreePort(), false), false);
    QVERIFY(down.wait(5000));
    QCOMPARE(down.size(), 1);
    QCOMPARE(down.first().first().toBool(), false);
    QCOMPARE(connected.size(), 0);
    QVERIFY(!m_transport->Send("x"));
}

void TestQTPKTClientTransport::reconnectStartsAFreshStream()
{
    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy received(m_transport.get(), &QTPKTClientTransport::ServerDataReceived);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);

    // The server dies in the middle of a frame.
    peer->write(Frame("lost in the middle").left(9));
    peer->disconnectFromHost();
    QVERIFY(down.wait(5000));

    QCOMPARE(m_transport->Reconnect(false), false);
    QVERIFY(connected.wait(5000));
    QTcpSocket* newPeer = NextConnection(*m_server);
    QVERIFY(newPeer);
    newPeer->write(Frame("xy"));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().first().toByteArray(), QByteArray("xy"));
}

void TestQTPKTClientTransport::close_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<int>("bytesAtPeer");

    const int frameSize = 60000 + 4;
    QTest::newRow("gentle close writes pending bytes first") << false << frameSize;
    QTest::newRow("abort drops pending bytes") << true << 0;
}

void TestQTPKTClientTransport::close()
{
    QFETCH(bool, abort);
    QFETCH(int, bytesAtPeer);

    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy peerClosed(peer, &QTcpSocket::disconnected);

    // The frame sits in the socket's buffer until the event loop runs again.
    QVERIFY(m_transport->Send(Pattern(60000)));
    QVERIFY(m_transport->Close(abort));
    QByteArray wire;
    connect(peer, &QTcpSocket::readyRead, peer, [&] { wire += peer->readAll(); });
    QVERIFY(peerClosed.wait(5000));
    wire += peer->readAll();
    QCOMPARE(wire.size(), bytesAtPeer);
    QTRY_VERIFY(!down.isEmpty());
    QCOMPARE(down.first().first().toBool(), false);
    QVERIFY(!m_transport->Send("x"));
}

void TestQTPKTClientTransport::closeAbandonsADial()
{
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QCOMPARE(m_transport->Connect(QHostAddress::LocalHost, m_server->serverPort(), false), false);
    QCOMPARE(m_transport->Close(false), false);
    QCOMPARE(m_transport->state(), QAbstractSocket::UnconnectedState);

    // The abandoned dial reports nothing; the next one is the only connection reported.
    QCOMPARE(m_transport->Connect(QHostAddress::LocalHost, m_server->serverPort(), false), false);
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.size(), 1);
    QCOMPARE(down.size(), 0);
}

void TestQTPKTClientTransport::connectionToItselfIsRetried()
{
    // Bound to the port it dials, the socket meets itself (TCP simultaneous open) on every try.
    qRegisterMetaType<QAbstractSocket::SocketState>();
    const quint16 port = FreePort();
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy states(m_transport.get(), &QAbstractSocket::stateChanged);
    m_transport->SetLocalAddress(QHostAddress::LocalHost, port);
    m_transport->Connect(QHostAddress::LocalHost, port, false);

    auto selfConnections = [&] {
        int count = 0;
        for (const QList<QVariant>& args : states) {
            if (args.first().value<QAbstractSocket::SocketState>() == QAbstractSocket::ConnectedState)
                ++count;
        }
        return count;
    };
    const bool retried = QTest::qWaitFor([&] { return selfConnections() >= 3; }, TestSupport::ScaledMs(5000));
    if (selfConnections() == 0)
        QSKIP("the system did not connect the socket to itself");
    QVERIFY(retried);
    QCOMPARE(connected.size(), 0);
    QCOMPARE(down.size(), 0);
    QVERIFY(!m_transport->Send("x"));

    // Without the local bind the next retry dials from a fresh port and finds nobody there.
    m_transport->SetLocalAddress(QHostAddress(QHostAddress::AnyIPv4), 0);
    QVERIFY(down.wait(5000));
    QCOMPARE(connected.size(), 0);
    // Each connection to itself ended with a reset: none left the port in TIME_WAIT, where a
    // server could not bind it for a minute.
    QCOMPARE(TimeWaitOn(port), 0);

    // A real peer on that port is reported.
    QTcpServer peerServer;
    QVERIFY(peerServer.listen(QHostAddress::LocalHost, port));
    QCOMPARE(m_transport->Reconnect(false), false);
    QVERIFY(connected.wait(5000));
    QCOMPARE(connected.size(), 1);
    std::unique_ptr<QTcpSocket> peer(NextConnection(peerServer));
    QVERIFY(peer);
    QVERIFY(peer->peerPort() != port);
    QVERIFY(m_transport->Send("real"));
    QByteArray wire;
    QTRY_COMPARE(wire += peer->readAll(), Frame("real"));
}

void TestQTPKTClientTransport::serverOfAnotherAccountIsNotSpokenTo_data()
{
    QTest::addColumn<bool>("loopback");
    QTest::newRow("loopback") << true;
    QTest::newRow("another address of this host") << false;
}

void TestQTPKTClientTransport::serverOfAnotherAccountIsNotSpokenTo()
{
    // Another local account holds the port while the service is down, on loopback or on one of
    // the host's other addresses: the dial reaches it, and an owner that speaks at once on
    // ServerConnected must never get to.
    QFETCH(bool, loopback);
    if (::geteuid() != 0)
        QSKIP("a listener of another account needs root");
    QHostAddress address(QHostAddress::LocalHost);
    if (!loopback) {
        address.clear();
        for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
            const auto up = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
            if ((ni.flags() & up) != up || (ni.flags() & QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry& entry : ni.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLinkLocal())
                    address = entry.ip();
        }
        if (address.isNull())
            QSKIP("this host has no IPv4 address but loopback");
    }
    const quint16 port = FreePort();
    OtherAccountRun impostor;
    QVERIFY2(impostor.Listen(address, port), qPrintable(impostor.Error()));
    QSignalSpy connected(m_transport.get(), &QTPKTClientTransport::ServerConnected);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    connect(m_transport.get(), &QTPKTClientTransport::ServerConnected, this, [this] { m_transport->Send("PING"); });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("the server at %1:%2 belongs to user 65534")
                                                .arg(QRegularExpression::escape(address.toString()))
                                                .arg(port)));
    m_transport->Connect(address, port, false);
    QVERIFY(down.wait(5000));
    QCOMPARE(connected.size(), 0);
    QVERIFY(!m_transport->IsConnected());
    QVERIFY(!m_transport->Send("x"));
    QCOMPARE(impostor.End(), qint64(0));

    // The service's own listener (this account) on the port is spoken to.
    QTcpServer own;
    QVERIFY(own.listen(address, port));
    m_transport->Reconnect(false);
    QVERIFY(connected.wait(5000));
    std::unique_ptr<QTcpSocket> peer(NextConnection(own));
    QVERIFY(peer);
    QByteArray wire;
    QTRY_COMPARE(wire += peer->readAll(), Frame("PING"));
}

void TestQTPKTClientTransport::destructionReportsNothing()
{
    QTcpSocket* peer = ConnectTransport(false);
    QVERIFY(peer);
    QSignalSpy down(m_transport.get(), &QTPKTClientTransport::ServerDisconnected);
    QSignalSpy peerClosed(peer, &QTcpSocket::disconnected);
    m_transport.reset();
    QCOMPARE(down.size(), 0);
    QVERIFY(peerClosed.wait(5000));
}

ZEDI_TEST_GUILESS_MAIN(TestQTPKTClientTransport)
#include "tst_qtpktclienttransport.moc"

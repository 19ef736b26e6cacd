#include "transport/qtpktservertransport.h"
#include "transport/listenerguard.h"

#include "tpktcases.h"

#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <sys/resource.h>
#include <unistd.h>

using namespace TPKTCases;

// The server transport against plain TCP clients on 127.0.0.1.
class TestQTPKTServerTransport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void receive_data();
    void receive();
    void badLength_data();
    void badLength();
    void send_data();
    void send();
    void listenAgainOnlySwitchesToRaw();
    void freedSlotIsReused();
    void clientLimit();
    void sendToAll();
    void closeAll();
    void receiverClosingTheClientStopsDelivery();
    void guardDecidesAtAccept();
    void packetsPerTurnLeaveTheEventLoopRunning();
    void clientThatDoesNotReadIsClosed();
    void acceptResumesAfterDescriptorsRunOut();

private:
    // Connects a plain client (from the given local address); gives it and the transport's
    // socket for it.
    std::unique_ptr<QTcpSocket> ConnectClient(QTcpSocket** serverSide = nullptr, const QHostAddress& from = QHostAddress());

    std::unique_ptr<QTPKTServerTransport> m_server;
};

void TestQTPKTServerTransport::init()
{
    m_server = std::make_unique<QTPKTServerTransport>();
    QVERIFY(m_server->Listen(QHostAddress::LocalHost, 0, false));
}

void TestQTPKTServerTransport::cleanup()
{
    m_server.reset();
}

std::unique_ptr<QTcpSocket> TestQTPKTServerTransport::ConnectClient(QTcpSocket** serverSide, const QHostAddress& from)
{
    QSignalSpy connected(m_server.get(), &QTPKTServerTransport::ClientConnected);
    auto client = std::make_unique<QTcpSocket>();
    if (!from.isNull() && !client->bind(from, 0))
        return nullptr;
    client->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    if (!client->waitForConnected(5000) || (connected.isEmpty() && !connected.wait(5000)))
        return nullptr;
    if (serverSide)
        *serverSide = SocketArg(connected.first().first());
    return client;
}

void TestQTPKTServerTransport::receive_data()
{
    AddReceiveRows();
}

void TestQTPKTServerTransport::receive()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<int>, deliveredAfterChunk);
    QFETCH(QByteArrayList, payloads);

    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    QSignalSpy received(m_server.get(), &QTPKTServerTransport::DataReceived);
    QSignalSpy readyRead(serverSide, &QTcpSocket::readyRead);

    for (int i = 0; i < chunks.size(); ++i) {
        readyRead.clear();
        client->write(chunks.at(i));
        client->flush();
        // The transport reads before this spy is told, so the chunk has been looked at.
        QVERIFY(readyRead.wait(5000));
        QTRY_COMPARE(received.size(), deliveredAfterChunk.at(i));
    }
    for (int i = 0; i < payloads.size(); ++i) {
        QCOMPARE(SocketArg(received.at(i).at(0)), serverSide);
        QCOMPARE(received.at(i).at(1).toByteArray(), payloads.at(i));
    }
}

void TestQTPKTServerTransport::badLength_data()
{
    AddBadLengthRows();
}

void TestQTPKTServerTransport::badLength()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, payloads);

    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    QSignalSpy received(m_server.get(), &QTPKTServerTransport::DataReceived);
    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    QSignalSpy clientClosed(client.get(), &QTcpSocket::disconnected);

    client->write(bytes);
    client->flush();
    QVERIFY(clientClosed.wait(5000));
    QCOMPARE(gone.size(), 1);
    QCOMPARE(SocketArg(gone.first().first()), serverSide);
    QCOMPARE(m_server->ClientCount(), 0);
    QCOMPARE(received.size(), payloads.size());
    for (int i = 0; i < payloads.size(); ++i)
        QCOMPARE(received.at(i).at(1).toByteArray(), payloads.at(i));
}

void TestQTPKTServerTransport::send_data()
{
    AddSendRows();
}

void TestQTPKTServerTransport::send()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, sent);
    QFETCH(QByteArray, lengthBytes);

    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    QSignalSpy reported(m_server.get(), &QTPKTServerTransport::DataSent);

    QCOMPARE(m_server->Send(serverSide, payload), sent);
    QVERIFY(m_server->Send(serverSide, "m"));

    const QByteArray expected = ExpectedWire(payload, sent, lengthBytes);
    QByteArray wire;
    QTRY_VERIFY_WITH_TIMEOUT((wire += client->readAll()).size() >= expected.size(), 5000);
    QCOMPARE(wire, expected);

    // Both frames leave in one burst; each is reported on its own, in order.
    const QByteArrayList expectedReports = sent ? QByteArrayList{payload, "m"} : QByteArrayList{"m"};
    QTRY_COMPARE(reported.size(), expectedReports.size());
    for (int i = 0; i < expectedReports.size(); ++i) {
        QCOMPARE(SocketArg(reported.at(i).at(0)), serverSide);
        QCOMPARE(reported.at(i).at(1).toByteArray(), expectedReports.at(i));
    }
}

void TestQTPKTServerTransport::listenAgainOnlySwitchesToRaw()
{
    const quint16 port = m_server->serverPort();
    QVERIFY(!m_server->Listen(QHostAddress::LocalHost, 0, true));
    QVERIFY(m_server->isListening());
    QCOMPARE(m_server->serverPort(), port);

    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    QSignalSpy received(m_server.get(), &QTPKTServerTransport::DataReceived);
    QSignalSpy reported(m_server.get(), &QTPKTServerTransport::DataSent);

    client->write("GET / HTTP/1.0\r\n");
    client->flush();
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray("GET / HTTP/1.0\r\n"));

    QVERIFY(m_server->Send(serverSide, "unframed"));
    QByteArray wire;
    QTRY_COMPARE(wire += client->readAll(), QByteArray("unframed"));
    QTRY_COMPARE(reported.size(), 1);
    QCOMPARE(reported.first().at(1).toByteArray(), QByteArray("unframed"));
}

void TestQTPKTServerTransport::freedSlotIsReused()
{
    QTcpSocket* sideA = nullptr;
    QTcpSocket* sideB = nullptr;
    QTcpSocket* sideC = nullptr;
    auto a = ConnectClient(&sideA);
    auto b = ConnectClient(&sideB);
    auto c = ConnectClient(&sideC);
    QVERIFY(a && b && c);
    QCOMPARE(m_server->ClientCount(), 3);
    QCOMPARE(m_server->ClientAt(0), sideA);
    QCOMPARE(m_server->ClientAt(1), sideB);
    QCOMPARE(m_server->ClientAt(2), sideC);
    QCOMPARE(m_server->FindClient(QHostAddress::LocalHost, b->localPort()), sideB);

    // The record is still there while receivers run.
    QTcpSocket* seenInSlot = nullptr;
    quint16 seenPeerPort = 0;
    QObject context;
    connect(m_server.get(), &QTPKTServerTransport::ClientDisconnected, &context, [&](QTcpSocket* client) {
        seenInSlot = m_server->ClientAt(1);
        seenPeerPort = client->peerPort();
    });
    const quint16 portB = b->localPort();
    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    b->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    QCOMPARE(SocketArg(gone.first().first()), sideB);
    QCOMPARE(seenInSlot, sideB);
    QCOMPARE(seenPeerPort, portB);
    QCOMPARE(m_server->ClientCount(), 2);
    QCOMPARE(m_server->ClientAt(1), nullptr);
    QCOMPARE(m_server->FindClient(QHostAddress::LocalHost, portB), nullptr);

    QTcpSocket* sideD = nullptr;
    auto d = ConnectClient(&sideD);
    QVERIFY(d);
    QCOMPARE(m_server->ClientAt(1), sideD);
    QCOMPARE(m_server->ClientCount(), 3);
    QCOMPARE(m_server->FindClient(QHostAddress::LocalHost, d->localPort()), sideD);
    QCOMPARE(m_server->ClientAt(3), nullptr);
    QCOMPARE(m_server->ClientAt(-1), nullptr);

    // Several free slots: the lowest is taken first, whatever order they came free in.
    gone.clear();
    c->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    a->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    QTcpSocket* sideE = nullptr;
    QTcpSocket* sideF = nullptr;
    auto e = ConnectClient(&sideE);
    auto f = ConnectClient(&sideF);
    QVERIFY(e && f);
    QCOMPARE(m_server->ClientAt(0), sideE);
    QCOMPARE(m_server->ClientAt(2), sideF);
    QCOMPARE(m_server->ClientCount(), 3);
}

void TestQTPKTServerTransport::clientLimit()
{
    m_server->SetMaxClients(2);
    m_server->SetLoopbackReserve(0);
    auto a = ConnectClient();
    auto b = ConnectClient();
    QVERIFY(a && b);

    QSignalSpy refused(m_server.get(), &QTPKTServerTransport::ClientRefused);
    QSignalSpy connected(m_server.get(), &QTPKTServerTransport::ClientConnected);
    QTcpSocket over;
    over.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(refused.wait(5000));
    QCOMPARE(refused.first().at(1).value<quint16>(), over.localPort());
    QTRY_COMPARE(over.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(m_server->ClientCount(), 2);

    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    a->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    auto c = ConnectClient();
    QVERIFY(c);
    QCOMPARE(m_server->ClientCount(), 2);
}

void TestQTPKTServerTransport::guardDecidesAtAccept()
{
    // Loopback addresses other than 127.0.0.1 stand for other hosts.
    m_server->Guard()->setAllowedNetworks({QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/30"))});
    m_server->SetMaxClients(1);
    m_server->SetLoopbackReserve(1);
    QSignalSpy connected(m_server.get(), &QTPKTServerTransport::ClientConnected);
    QSignalSpy outsider(m_server.get(), &QTPKTServerTransport::ClientRefusedNetwork);
    QSignalSpy full(m_server.get(), &QTPKTServerTransport::ClientRefused);
    QTcpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    stranger.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(outsider.wait(5000));
    QCOMPARE(outsider.first().at(0).toString(), QStringLiteral("127.0.0.9"));
    QTRY_COMPARE(stranger.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(connected.size(), 0);

    // One place, then the reserve for the host's own address only.
    auto a = ConnectClient(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY(a);
    QCOMPARE(m_server->ClientsFrom(QHostAddress(QStringLiteral("127.0.0.2"))), 1);
    QTcpSocket over;
    QVERIFY(over.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    over.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(full.wait(5000));
    QTRY_COMPARE(over.state(), QAbstractSocket::UnconnectedState);
    auto own = ConnectClient();
    QVERIFY(own);
    QCOMPARE(m_server->ClientCount(), 2);

    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    a->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    QCOMPARE(m_server->ClientsFrom(QHostAddress(QStringLiteral("127.0.0.2"))), 0);
    own->disconnectFromHost();
    QVERIFY(gone.wait(5000));
    QVERIFY(ConnectClient(nullptr, QHostAddress(QStringLiteral("127.0.0.3"))));
}

void TestQTPKTServerTransport::packetsPerTurnLeaveTheEventLoopRunning()
{
    m_server->SetMaxPacketsPerTurn(10);
    auto client = ConnectClient();
    QVERIFY(client);
    QList<QByteArray> payloads;
    int deliveredWhenOthersRan = -1;
    connect(m_server.get(), &QTPKTServerTransport::DataReceived, this, [&](QTcpSocket*, QByteArray data) {
        if (payloads.isEmpty())
            QTimer::singleShot(0, this, [&] { deliveredWhenOthersRan = payloads.size(); });
        payloads.append(data);
    });
    // 1000 small frames in one write, then 2 MB of larger ones: all come, in order, in turns.
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst.append(Frame(QByteArray::number(i)));
    client->write(burst);
    QByteArray bulk;
    for (int i = 0; i < 20000; ++i)
        bulk.append(Frame(QByteArray::number(1000 + i).leftJustified(100, '.')));
    client->write(bulk);
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), 21000, 30000);
    QVERIFY2(deliveredWhenOthersRan > 0 && deliveredWhenOthersRan < 1000, qPrintable(QString::number(deliveredWhenOthersRan)));
    for (int i : {0, 999, 1000, 20999})
        QCOMPARE(payloads.at(i).split('.').first(), QByteArray::number(i));
}

void TestQTPKTServerTransport::clientThatDoesNotReadIsClosed()
{
    // The default cap.
    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    client->setReadBufferSize(1); // reads nothing more
    QSignalSpy overflowed(m_server.get(), &QTPKTServerTransport::ClientOverflowed);
    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    const QByteArray block(30000, 'x');
    // The kernel's buffers take some megabytes first; then the transport's queue fills.
    int sent = 0;
    while (sent < 2000 && m_server->Send(serverSide, block)) {
        ++sent;
        QCoreApplication::processEvents();
    }
    QVERIFY2(sent < 2000, "the queue was never capped");
    QVERIFY(m_server->Send(serverSide, block) == false); // nothing more is queued
    QTRY_COMPARE(overflowed.size(), 1);
    QVERIFY(overflowed.first().at(2).toLongLong() > QTPKTServerTransport::DefaultMaxQueuedBytes);
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(m_server->ClientCount(), 0);
}

void TestQTPKTServerTransport::sendToAll()
{
    QVERIFY(!m_server->SendToAll("nobody"));

    QTcpSocket* sideA = nullptr;
    QTcpSocket* sideB = nullptr;
    auto a = ConnectClient(&sideA);
    auto b = ConnectClient(&sideB);
    QVERIFY(a && b);

    // B's socket closes without the transport noticing, so writes to it fail.
    sideB->blockSignals(true);
    sideB->abort();
    sideB->blockSignals(false);
    QCOMPARE(m_server->ClientCount(), 2);
    QVERIFY(!m_server->Send(sideB, "x"));

    QTcpSocket stranger;
    QVERIFY(!m_server->Send(&stranger, "x"));

    QSignalSpy reported(m_server.get(), &QTPKTServerTransport::DataSent);
    QVERIFY(m_server->SendToAll("all"));
    QByteArray wire;
    QTRY_COMPARE(wire += a->readAll(), Frame("all"));
    QTRY_COMPARE(reported.size(), 1);
    QCOMPARE(SocketArg(reported.first().at(0)), sideA);
}

void TestQTPKTServerTransport::closeAll()
{
    QTcpSocket* sideA = nullptr;
    QTcpSocket* sideB = nullptr;
    auto a = ConnectClient(&sideA);
    auto b = ConnectClient(&sideB);
    QVERIFY(a && b);
    // B still has bytes to write when the transport closes: it is released without a report.
    QVERIFY(m_server->Send(sideB, "pending"));

    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    QSignalSpy aClosed(a.get(), &QTcpSocket::disconnected);
    QSignalSpy bClosed(b.get(), &QTcpSocket::disconnected);
    QVERIFY(m_server->CloseAll());
    QCOMPARE(gone.size(), 1);
    QCOMPARE(SocketArg(gone.first().first()), sideA);
    QCOMPARE(m_server->ClientCount(), 0);
    QCOMPARE(m_server->ClientAt(0), nullptr);
    QVERIFY(!m_server->isListening());
    QVERIFY(aClosed.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(bClosed.size(), 1, 5000);
    QCOMPARE(gone.size(), 1);

    QVERIFY(!m_server->CloseAll());
}

void TestQTPKTServerTransport::receiverClosingTheClientStopsDelivery()
{
    QTcpSocket* serverSide = nullptr;
    auto client = ConnectClient(&serverSide);
    QVERIFY(client);
    QSignalSpy received(m_server.get(), &QTPKTServerTransport::DataReceived);
    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
    QObject context;
    connect(m_server.get(), &QTPKTServerTransport::DataReceived, &context,
            [](QTcpSocket* socket, const QByteArray&) { socket->abort(); });
    QSignalSpy clientClosed(client.get(), &QTcpSocket::disconnected);

    client->write(Frame("first") + Frame("second"));
    client->flush();
    QVERIFY(clientClosed.wait(5000));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().at(1).toByteArray(), QByteArray("first"));
    QCOMPARE(gone.size(), 1);
    QCOMPARE(m_server->ClientCount(), 0);
}

void TestQTPKTServerTransport::acceptResumesAfterDescriptorsRunOut()
{
    // A first connection as in a running server: Qt's socket engine has seen an empty accept.
    auto first = ConnectClient();
    QVERIFY(first);
    QSignalSpy failed(m_server.get(), &QTPKTServerTransport::AcceptFailed);
    QSignalSpy resumed(m_server.get(), &QTPKTServerTransport::AcceptResumed);
    QSignalSpy connected(m_server.get(), &QTPKTServerTransport::ClientConnected);
    rlimit saved;
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    rlimit low = saved;
    low.rlim_cur = rlim_t(open + 64);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &low) == 0);
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(waiting.waitForConnected(5000));
    // Every free descriptor taken before the server's turn to accept.
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;)
        taken.push_back(fd);
    const bool sawFailure = failed.wait(10000);
    // Held for two and a half pauses: the loop must idle meanwhile, and the waiting peer hears
    // at once that it will not be served.
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(2500);
    rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    const auto micros = [](const timeval& t) { return qint64(t.tv_sec) * 1000000 + t.tv_usec; };
    const double cpu = double(micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) - micros(before.ru_stime))
                       / double(wall.nsecsElapsed() / 1000);
    for (int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(sawFailure);
    QVERIFY(failed.first().at(1).toBool());
    QVERIFY2(cpu < 0.1, qPrintable(QStringLiteral("%1 of a core while accepting failed").arg(cpu)));
    QCOMPARE(failed.size(), 1);
    QTRY_COMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
    // New peers are accepted once descriptors are free again.
    auto next = ConnectClient();
    QVERIFY(next);
    QCOMPARE(resumed.size(), 1);
    QCOMPARE(m_server->ClientCount(), 2);
}

ZEDI_TEST_GUILESS_MAIN(TestQTPKTServerTransport)
#include "tst_qtpktservertransport.moc"

#include "transport/qtpktservertransport.h"
#include "alarm/alarmboard.h"
#include "testsupport/timeoutscale.h"
#include "transport/listenerguard.h"

#include "tpktcases.h"
#include "transport/tpktframe.h"

#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testsupport/freeports.h"
#include "testsupport/opendescriptors.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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
    void aTurnsOutputLeavesAtItsEnd();
    void closingClientsLastFramesArriveThoughAnswersFail_data();
    void closingClientsLastFramesArriveThoughAnswersFail();
    void listenAgainOnlySwitchesToRaw();
    void freedSlotIsReused();
    void clientLimit();
    void sendToAll();
    void closeAll();
    void receiverClosingTheClientStopsDelivery();
    void guardDecidesAtAccept();
    void packetsPerTurnLeaveTheEventLoopRunning();
    void clientThatDoesNotReadIsClosed();
    void outputOfAllClientsIsBoundedInTotal();
    void queuedOutputIsHeldOnce();
    void closeThatWaitsOnUnreadOutputEnds();
    void acceptResumesAfterDescriptorsRunOut();
    void acceptingAheadIsBoundedAndLosesNobody_data();
    void acceptingAheadIsBoundedAndLosesNobody();
    void listenIsTriedAgainUntilThePortIsFree_data();
    void listenIsTriedAgainUntilThePortIsFree();
    void closeAllGivesUpAListenTriedAgain();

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
    QTRY_VERIFY_WITH_TIMEOUT((wire += client->readAll()).size() >= expected.size(), TestSupport::ScaledMs(5000));
    QCOMPARE(wire, expected);

    // Both frames leave in one burst; each is reported on its own, in order.
    const QByteArrayList expectedReports = sent ? QByteArrayList{payload, "m"} : QByteArrayList{"m"};
    QTRY_COMPARE(reported.size(), expectedReports.size());
    for (int i = 0; i < expectedReports.size(); ++i) {
        QCOMPARE(SocketArg(reported.at(i).at(0)), serverSide);
        QCOMPARE(reported.at(i).at(1).toByteArray(), expectedReports.at(i));
    }
}

void TestQTPKTServerTransport::aTurnsOutputLeavesAtItsEnd()
{
    // Three clients written to in one turn, the second already gone (reset): the turn's end
    // hands each its frames in one write, without waiting for a write notifier, and the one
    // gone is forgotten there while the others still get theirs.
    QTcpSocket* sides[3] = {};
    std::unique_ptr<QTcpSocket> clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i] = ConnectClient(&sides[i]);
        QVERIFY(clients[i]);
    }
    const linger reset = {1, 0};
    QVERIFY(::setsockopt(int(clients[1]->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0);
    clients[1]->abort();
    QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);

    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            if (round == 0 || i != 1) {
                QVERIFY(m_server->Send(sides[i], QByteArray(1, char('a' + i))));
                QVERIFY(m_server->Send(sides[i], QByteArray(1, char('A' + i))));
            }
        }
        // Posted events only: no socket notifier runs.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(sides[0]->bytesToWrite(), qint64(0));
        QCOMPARE(sides[2]->bytesToWrite(), qint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, TestSupport::ScaledMs(5000));
        QCOMPARE(SocketArg(gone.first().first()), sides[1]);
        QCOMPARE(m_server->ClientCount(), 2);
        for (int i : {0, 2}) {
            const QByteArray head("\x03\x00\x00\x05", 4);
            const QByteArray expected = head + char('a' + i) + head + char('A' + i);
            QByteArray wire;
            QTRY_VERIFY_WITH_TIMEOUT((wire += clients[i]->readAll()).size() >= expected.size(), TestSupport::ScaledMs(5000));
            QCOMPARE(wire, expected);
        }
    }
}

void TestQTPKTServerTransport::closingClientsLastFramesArriveThoughAnswersFail_data()
{
    QTest::addColumn<int>("perTurn");
    QTest::newRow("all in one turn") << int(QTPKTServerTransport::DefaultMaxPacketsPerTurn);
    QTest::newRow("one a turn, the rest left for later turns") << 1;
}

void TestQTPKTServerTransport::closingClientsLastFramesArriveThoughAnswersFail()
{
    // A GUI says goodbye in its last frames and closes at once; each frame is answered. An
    // answer written to the closed peer makes it reset the link, and a failed write aborts
    // Qt's socket with what it had not read: the frames still waiting must come first.
    QFETCH(int, perTurn);
    m_server->SetMaxPacketsPerTurn(perTurn);
    for (int round = 0; round < 2; ++round) {
        QTcpSocket* side = nullptr;
        auto client = ConnectClient(&side);
        QVERIFY(client);
        QByteArrayList received;
        const auto answer = connect(m_server.get(), &QTPKTServerTransport::DataReceived, this,
                                    [&](QTcpSocket* from, QByteArray data) {
                                        received << data;
                                        m_server->Send(from, "ok " + data);
                                    });
        QSignalSpy gone(m_server.get(), &QTPKTServerTransport::ClientDisconnected);
        QByteArray frames;
        QByteArrayList sent;
        for (int i = 0; i < 6; ++i) {
            const QByteArray payload = QByteArray("frame ") + char('0' + i);
            sent << payload;
            QByteArray frame;
            QVERIFY(TPKTFrame::Encode(payload, frame));
            frames += frame;
        }
        // The first frame alone, answered while the rest and the close are on their way.
        client->write(frames.left(frames.size() / 6));
        client->flush();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, TestSupport::ScaledMs(5000));
        client->write(frames.mid(frames.size() / 6));
        client->flush();
        client->close();
        QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, TestSupport::ScaledMs(5000));
        QCOMPARE(received, sent);
        disconnect(answer);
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
    QTRY_COMPARE_WITH_TIMEOUT(payloads.size(), 21000, TestSupport::ScaledMs(30000));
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

namespace {

// A client that reads nothing: small kernel buffers on both ends, so that the transport's
// queue fills after a few kilobytes rather than megabytes.
void ReadNothing(QTcpSocket& client, QTcpSocket* serverSide)
{
    client.setReadBufferSize(1);
    const int small = 4096;
    ::setsockopt(int(client.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    ::setsockopt(int(serverSide->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
}

// The heap in use, without what the allocator holds back after a free (a sanitizer's
// quarantine keeps freed blocks resident).
qint64 HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

} // namespace

void TestQTPKTServerTransport::outputOfAllClientsIsBoundedInTotal()
{
    // Each below its own cap, together past the listener's: those with the most waiting go,
    // a client that reads keeps being served.
    const qint64 total = 512 * 1024;
    m_server->SetMaxQueuedBytes(total);
    m_server->SetMaxQueuedTotal(total);
    QSignalSpy overflowed(m_server.get(), &QTPKTServerTransport::ClientOverflowed);
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    std::vector<QTcpSocket*> silentSides;
    for (int i = 0; i < 4; ++i) {
        QTcpSocket* side = nullptr;
        silent.push_back(ConnectClient(&side));
        QVERIFY(silent.back());
        ReadNothing(*silent.back(), side);
        silentSides.push_back(side);
    }
    QTcpSocket* readerSide = nullptr;
    auto reader = ConnectClient(&readerSide);
    QVERIFY(reader);
    qint64 read = 0;
    connect(reader.get(), &QTcpSocket::readyRead, this, [&] { read += reader->readAll().size(); });
    const QByteArray block(8000, 'x');
    qint64 sentToReader = 0;
    qint64 peak = 0;
    for (int round = 0; round < 400 && overflowed.size() < 4; ++round) {
        for (QTcpSocket* side : silentSides)
            m_server->Send(side, block);
        if (m_server->Send(readerSide, block))
            sentToReader += block.size() + 4;
        peak = qMax(peak, m_server->QueuedTotal());
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(overflowed.size(), 4);
    QVERIFY2(peak <= total, qPrintable(QString::number(peak)));
    for (const QList<QVariant>& closed : qAsConst(overflowed))
        QVERIFY(closed.at(2).toLongLong() < total);
    QTRY_COMPARE(m_server->ClientCount(), 1);
    QCOMPARE(m_server->ClientAt(4), readerSide);
    QTRY_COMPARE_WITH_TIMEOUT(read, sentToReader, TestSupport::ScaledMs(10000));
    QCOMPARE(m_server->QueuedTotal(), 0);
}

void TestQTPKTServerTransport::queuedOutputIsHeldOnce()
{
    // What waits for a client that does not read lies in the socket's buffer only.
    m_server->SetMaxQueuedBytes(0);
    m_server->SetMaxQueuedTotal(0);
    QTcpSocket* side = nullptr;
    auto client = ConnectClient(&side);
    QVERIFY(client);
    ReadNothing(*client, side);
    const QByteArray block(32 * 1024, 'x');
    const int blocks = 1536; // 48 MiB
    const qint64 before = HeapInUse();
    for (int i = 0; i < blocks; ++i)
        QVERIFY(m_server->Send(side, block));
    const qint64 grown = (HeapInUse() - before) / (1024 * 1024);
    QVERIFY2(m_server->QueuedTotal() > qint64(blocks - 64) * block.size(), qPrintable(QString::number(m_server->QueuedTotal())));
    QVERIFY2(grown < 72, qPrintable(QStringLiteral("%1 MB for 48 MB waiting").arg(grown)));
}

void TestQTPKTServerTransport::closeThatWaitsOnUnreadOutputEnds()
{
    // Asked to disconnect with output waiting: a reader gets it all, then the close; a peer that
    // reads nothing is aborted once the drain time is up, counted and logged. Twice over.
    const int drainMs = 300;
    m_server->SetCloseDrainMs(drainMs);
    QStringList log;
    m_server->Guard()->setLog(QStringLiteral("T"), [&log](int, const QString& line) { log << line; });
    QSignalSpy overflowed(m_server.get(), &QTPKTServerTransport::ClientOverflowed);
    const QByteArray block(30000, 'x');
    const int blocks = 4;
    for (int round = 1; round <= 2; ++round) {
        QTcpSocket* silentSide = nullptr;
        auto silent = ConnectClient(&silentSide);
        QVERIFY(silent);
        ReadNothing(*silent, silentSide);
        QTcpSocket* readerSide = nullptr;
        auto reader = ConnectClient(&readerSide);
        QVERIFY(reader);
        qint64 read = 0;
        connect(reader.get(), &QTcpSocket::readyRead, this, [&] { read += reader->readAll().size(); });
        for (int i = 0; i < blocks; ++i)
            QVERIFY(m_server->Send(silentSide, block) && m_server->Send(readerSide, block));
        QVERIFY(silentSide->bytesToWrite() > 0);
        QElapsedTimer clock;
        clock.start();
        silentSide->disconnectFromHost();
        readerSide->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return reader->state() == QAbstractSocket::UnconnectedState; }, TestSupport::ScaledMs(10000)));
        QCOMPARE(read, qint64(blocks * (block.size() + 4)));
        // The silent peer reads nothing, not even the reset: the transport's side tells.
        QVERIFY(QTest::qWaitFor([&] { return overflowed.size() == round; }, TestSupport::ScaledMs(10000)));
        QVERIFY2(clock.elapsed() >= drainMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(overflowed.last().at(2).toLongLong() > 0);
        QTRY_COMPARE(m_server->ClientCount(), 0);
        QCOMPARE(m_server->QueuedTotal(), qint64(0));
        QCOMPARE(log.filter(QStringLiteral("closed: it reads nothing")).size(), round);
        QCOMPARE(log.filter(QStringLiteral("(%1 ms after it was asked to close)").arg(drainMs)).size(), round);
    }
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
    QTRY_COMPARE_WITH_TIMEOUT(bClosed.size(), 1, TestSupport::ScaledMs(5000));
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
    // Failed and recovered, twice: the second episode is told and ends as the first.
    std::vector<std::unique_ptr<QTcpSocket>> served;
    for (int round = 0; round < 2; ++round) {
        failed.clear();
        resumed.clear();
        // Taken before the waiting peer connects: the server accepts on a thread of its own, at once.
        TestSupport::DescriptorsTaken taken;
        QVERIFY(taken.ok());
        QTcpSocket waiting;
        waiting.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
        QVERIFY(waiting.waitForConnected(TestSupport::ScaledMs(5000)));
        const bool sawFailure = failed.wait(10000);
        // An alarm on the process's board while it lasts.
        const QStringList raised = AlarmBoard::RaisedTexts().filter(QLatin1String(": accepting connections failed ("));
        QCOMPARE(raised.size(), 1);
        QVERIFY2(raised.first().startsWith(QLatin1String("out of resources: TCP: accepting connections failed (")),
                 qPrintable(raised.first()));
        QVERIFY(m_server->Guard()->acceptAlarmRaised());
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
        taken.release();
        QVERIFY(sawFailure);
        QVERIFY(failed.first().at(1).toBool());
        QVERIFY2(cpu < 0.1, qPrintable(QStringLiteral("%1 of a core while accepting failed").arg(cpu)));
        QCOMPARE(failed.size(), 1);
        QTRY_COMPARE(waiting.state(), QAbstractSocket::UnconnectedState);
        // New peers are accepted once descriptors are free again.
        auto next = ConnectClient();
        QVERIFY(next);
        QCOMPARE(resumed.size(), 1);
        QVERIFY(!m_server->Guard()->acceptAlarmRaised());
        QVERIFY(AlarmBoard::RaisedTexts().filter(QLatin1String(": accepting connections failed (")).isEmpty());
        QCOMPARE(m_server->ClientCount(), 2 + round);
        served.push_back(std::move(next));
    }
}

void TestQTPKTServerTransport::acceptingAheadIsBoundedAndLosesNobody_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("then served") << false;
    QTest::newRow("then the listener stops") << true;
}

// Connections are accepted on a thread of their own while the listener's thread is busy: at
// most what one hand-over holds, the rest left in the kernel's backlog; none is lost, and
// those still held when the listener stops are closed with it.
void TestQTPKTServerTransport::acceptingAheadIsBoundedAndLosesNobody()
{
    QFETCH(bool, stopped);
    const int crowd = AcceptThread::Capacity + 2 * AcceptThread::BurstSize;
    // One host's crowd: no cap of the guard's in the way.
    m_server->Guard()->setLimits(0, 0);
    m_server->Guard()->setPerNetworkLimit(0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int round = 0; round < 2; ++round) {
        QSignalSpy connected(m_server.get(), &QTPKTServerTransport::ClientConnected);
        to.sin_port = htons(m_server->serverPort());
        // The listener's own thread stays in this function meanwhile.
        const int before = TestSupport::OpenDescriptors();
        std::vector<int> clients;
        for (int i = 0; i < crowd; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            QVERIFY(fd >= 0);
            clients.push_back(fd);
            QVERIFY2(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0, std::strerror(errno));
        }
        const auto held = [&] { return TestSupport::OpenDescriptors() - before - crowd; };
        QElapsedTimer waited;
        waited.start();
        while (held() < AcceptThread::Capacity && waited.elapsed() < TestSupport::ScaledMs(10000))
            ::usleep(1000);
        QCOMPARE(held(), int(AcceptThread::Capacity));
        // And no further, however long the listener's thread is away.
        ::usleep(200 * 1000);
        QCOMPARE(held(), int(AcceptThread::Capacity));
        QCOMPARE(connected.size(), 0);

        if (stopped) {
            QVERIFY(m_server->CloseAll());
            // The listening socket went too.
            QVERIFY2(held() < 0, qPrintable(QStringLiteral("%1 descriptors left").arg(held())));
            QCOMPARE(connected.size(), 0);
            // Every peer hears its end: those the thread held and those left in the backlog.
            for (int fd : clients) {
                char byte = 0;
                QCOMPARE(::recv(fd, &byte, 1, 0) <= 0, true);
                ::close(fd);
            }
            QVERIFY(m_server->Listen(QHostAddress::LocalHost, 0, false));
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), crowd, TestSupport::ScaledMs(10000));
        QCOMPARE(m_server->ClientCount(), crowd);
        for (int fd : clients)
            ::close(fd);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->ClientCount(), 0, TestSupport::ScaledMs(10000));
        QTRY_COMPARE(TestSupport::OpenDescriptors(), before);
    }
}

namespace {

// A connection to itself (a socket bound to the port dials that port), closed in order: its
// TIME_WAIT holds the port for a minute, as a client's dial to a stopped server once did.
bool SelfConnectionInTimeWait(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    const bool done = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0
                      && ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at)) == 0;
    if (fd >= 0)
        ::close(fd);
    return done;
}

// The kernel forgets the TIME_WAIT sockets of the port (socket diagnostics, root only).
bool EndTimeWait(quint16 port)
{
    return QProcess::execute(QStringLiteral("ss"), {QStringLiteral("-K"), QStringLiteral("-tn"), QStringLiteral("state"),
                                                     QStringLiteral("time-wait"),
                                                     QStringLiteral("( sport = :%1 )").arg(port)})
           == 0;
}

} // namespace

void TestQTPKTServerTransport::listenIsTriedAgainUntilThePortIsFree_data()
{
    QTest::addColumn<bool>("timeWait");
    QTest::newRow("held by another listener") << false;
    QTest::newRow("held by a connection to itself in TIME_WAIT") << true;
}

void TestQTPKTServerTransport::listenIsTriedAgainUntilThePortIsFree()
{
    QFETCH(bool, timeWait);
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    auto holder = std::make_unique<QTcpServer>();
    if (timeWait) {
        if (::geteuid() != 0)
            QSKIP("ending a TIME_WAIT needs root");
        QVERIFY(SelfConnectionInTimeWait(port));
    } else {
        QVERIFY(holder->listen(QHostAddress::LocalHost, port));
    }
    QTPKTServerTransport server;
    QStringList lines;
    server.Guard()->setLog(QStringLiteral("T"), [&lines](int, const QString& line) { lines.append(line); });
    QSignalSpy failed(&server, &QTPKTServerTransport::ListenFailed);
    QSignalSpy resumed(&server, &QTPKTServerTransport::ListenResumed);
    QVERIFY(!server.Listen(QHostAddress::LocalHost, port, false));
    QVERIFY(server.ListenPending());
    QCOMPARE(failed.size(), 1);
    // Tried again meanwhile, told once.
    QVERIFY(!resumed.wait(2500));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("ALARM: T cannot listen on 127.0.0.1:%1").arg(port)).size(), 1);
    const QString alarm = QStringLiteral("T cannot listen on 127.0.0.1:%1 (").arg(port);
    QCOMPARE(AlarmBoard::RaisedTexts().filter(alarm).size(), 1);
    QElapsedTimer freed;
    freed.start();
    if (timeWait) {
        if (!EndTimeWait(port))
            QSKIP("the kernel cannot end TIME_WAIT sockets here (ss -K)");
    } else {
        holder.reset();
    }
    QVERIFY(resumed.wait(TestSupport::ScaledMs(3000)));
    QVERIFY2(freed.elapsed() < TestSupport::ScaledMs(2000), qPrintable(QString::number(freed.elapsed())));
    QVERIFY(server.isListening());
    QVERIFY(!server.ListenPending());
    QCOMPARE(lines.filter(QStringLiteral("T listens on 127.0.0.1:%1").arg(port)).size(), 1);
    QVERIFY(AlarmBoard::RaisedTexts().filter(alarm).isEmpty());
    QSignalSpy connected(&server, &QTPKTServerTransport::ClientConnected);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(connected.wait(5000));
}

void TestQTPKTServerTransport::closeAllGivesUpAListenTriedAgain()
{
    // A listen given up is no alarm; a new listen on a port still held is one again, told again.
    auto holder = std::make_unique<QTcpServer>();
    QVERIFY(holder->listen(QHostAddress::LocalHost, 0));
    const quint16 port = holder->serverPort();
    const QString alarm = QStringLiteral("T cannot listen on 127.0.0.1:%1 (").arg(port);
    QTPKTServerTransport server;
    QStringList lines;
    server.Guard()->setLog(QStringLiteral("T"), [&lines](int, const QString& line) { lines.append(line); });
    QSignalSpy resumed(&server, &QTPKTServerTransport::ListenResumed);
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(!server.Listen(QHostAddress::LocalHost, port, false));
        QCOMPARE(lines.filter(QStringLiteral("ALARM: T cannot listen on 127.0.0.1:%1").arg(port)).size(), round);
        QCOMPARE(AlarmBoard::RaisedTexts().filter(alarm).size(), 1);
        QVERIFY(!server.CloseAll());
        QVERIFY(!server.ListenPending());
        QVERIFY(AlarmBoard::RaisedTexts().filter(alarm).isEmpty());
    }
    holder.reset();
    QVERIFY(!resumed.wait(1500));
    QVERIFY(!server.isListening());
}

ZEDI_TEST_GUILESS_MAIN(TestQTPKTServerTransport)
#include "tst_qtpktservertransport.moc"

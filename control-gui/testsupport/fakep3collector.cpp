/*
 * Plays the server side of the P3 protocol for client tests. The transport hands each received
 * payload to onData, which records it, answers a keep-alive with the current status unless
 * silenced, and then emits requestReceived. Tests read the record, push payloads of their own or
 * cut connections; start must have succeeded before the port is of use.
 */
#include "fakep3collector.h"

#include "protocols/p3/p3protocol.h"
#include "testsupport/clientwait.h"
#include "transport/qtpktservertransport.h"

#include <QTcpSocket>

FakeP3Collector::FakeP3Collector(QObject* parent)
    : QObject(parent)
    , m_server(new QTPKTServerTransport(this))
{
    connect(m_server, &QTPKTServerTransport::DataReceived, this, &FakeP3Collector::onData);
    connect(m_server, &QTPKTServerTransport::ClientConnected, this, &FakeP3Collector::clientConnected);
    connect(m_server, &QTPKTServerTransport::ClientDisconnected, this, &FakeP3Collector::clientDisconnected);
}

FakeP3Collector::~FakeP3Collector()
{
    stop();
}

bool FakeP3Collector::start()
{
    // Port 0 lets the system choose a free one, which port then reports.
    return m_server->Listen(QHostAddress::LocalHost, 0, false);
}

quint16 FakeP3Collector::port() const
{
    return m_server->serverPort();
}

QString FakeP3Collector::hostPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

int FakeP3Collector::clientCount() const
{
    return m_server->ClientCount();
}

bool FakeP3Collector::push(const QByteArray& payload)
{
    TestSupport::WaitForAClient(*m_server);
    return m_server->SendToAll(payload);
}

void FakeP3Collector::stop()
{
    // The check makes a second stop harmless, such as the destructor's after a test's own.
    if (m_server->isListening())
        m_server->CloseAll();
}

void FakeP3Collector::dropClients()
{
    TestSupport::WaitForAClient(*m_server);
    QList<QTcpSocket*> clients;
    // Slots may be empty, so the index runs on until every client is found, with 4096 as the
    // bound.
    for (int i = 0; clients.size() < m_server->ClientCount() && i < 4096; ++i)
        if (QTcpSocket* client = m_server->ClientAt(i))
            clients << client;
    // Disconnecting can change the transport's client list, so it waits until all are collected.
    for (QTcpSocket* client : clients)
        client->disconnectFromHost();
}

QList<QByteArray> FakeP3Collector::requestsBesidesKeepAlive() const
{
    QList<QByteArray> list;
    for (const QByteArray& r : m_requests)
        if (!r.isEmpty() && r.at(0) != char(P3Protocol::P3_REQ_KEEP_ALIVE))
            list << r;
    return list;
}

int FakeP3Collector::keepAliveCount() const
{
    return m_requests.size() - requestsBesidesKeepAlive().size();
}

void FakeP3Collector::onData(QTcpSocket* client, const QByteArray& payload)
{
    // Stored before the answer and the signal, so receivers already find it; silenced keep-alives
    // are recorded too.
    m_requests << payload;
    if (!payload.isEmpty() && payload.at(0) == char(P3Protocol::P3_REQ_KEEP_ALIVE) && !m_silent) {
        P3Protocol::P3KeepAlive request;
        P3Protocol::P3CollectorStatus answer;
        // The answer carries the request's cmdID; if the payload can't be read, it keeps its
        // default.
        if (P3Protocol::P3KeepAlive::Read(payload, request))
            answer.cmdID = request.cmdID;
        answer.status = m_status;
        QByteArray packet;
        answer.Write(packet);
        m_server->Send(client, packet);
    }
    emit requestReceived(payload);
}

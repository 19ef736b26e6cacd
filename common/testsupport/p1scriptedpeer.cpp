#include "testsupport/p1scriptedpeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTcpSocket>

#include "protocols/p1/p1protocol.h"
#include "testsupport/clientwait.h"

using namespace P1Protocol;

P1ScriptedPeer::P1ScriptedPeer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTPKTServerTransport::ClientConnected, this, [this](QTcpSocket*) {
        ++m_connections;
        emit ClientConnected();
    });
    connect(&m_server, &QTPKTServerTransport::ClientDisconnected, this, [this](QTcpSocket*) {
        emit ClientDisconnected();
    });
    connect(&m_server, &QTPKTServerTransport::DataReceived, this, &P1ScriptedPeer::OnData);
}

P1ScriptedPeer::~P1ScriptedPeer()
{
    m_server.disconnect(this);
    Close();
}

bool P1ScriptedPeer::Listen(quint16 port)
{
    if (!m_server.Listen(QHostAddress(QHostAddress::LocalHost), port, false))
        return false;
    m_port = m_server.serverPort();
    return m_port != 0;
}

QString P1ScriptedPeer::Address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void P1ScriptedPeer::Close()
{
    if (m_server.isListening())
        m_server.CloseAll();
}

bool P1ScriptedPeer::WaitForAClient() { return TestSupport::WaitForAClient(m_server); }

void P1ScriptedPeer::DropClients()
{
    WaitForAClient();
    QList<QTcpSocket*> clients;
    for (int i = 0; m_server.ClientCount() > clients.size() && i < 1024; ++i)
        if (QTcpSocket* client = m_server.ClientAt(i))
            clients << client;
    for (QTcpSocket* client : clients)
        client->abort();
}

bool P1ScriptedPeer::Inject(const QByteArray& packet)
{
    WaitForAClient();
    return m_server.SendToAll(packet);
}

QList<QByteArray> P1ScriptedPeer::ReceivedWithCode(quint16 code) const
{
    QList<QByteArray> found;
    for (const QByteArray& packet : m_received)
        if (packet.size() >= P1HeaderSize && readUInt16LE(packet, 0) == code)
            found << packet;
    return found;
}

int P1ScriptedPeer::WaitFor(quint16 code, int timeoutMs, int from) const
{
    return WaitForFrame(code, false, 0, timeoutMs, from);
}

int P1ScriptedPeer::WaitForCommand(quint16 code, quint32 cid, int timeoutMs, int from) const
{
    return WaitForFrame(code, true, cid, timeoutMs, from);
}

int P1ScriptedPeer::WaitForFrame(quint16 code, bool byCid, quint32 cid, int timeoutMs, int from) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (int i = from; i < m_received.size(); ++i) {
            const QByteArray& frame = m_received.at(i);
            if (frame.size() >= P1HeaderSize && readUInt16LE(frame, 0) == code && (!byCid || readUInt32LE(frame, 2) == cid))
                return i;
        }
        if (deadline.hasExpired())
            return -1;
        // Sleep in the event loop between looks: a busy poll here takes the CPU from the program
        // the test waits for, which on two loaded cores made its start-up several times slower.
        QEventLoop pause;
        QTimer::singleShot(int(qBound<qint64>(1, deadline.remainingTime(), 10)), &pause, &QEventLoop::quit);
        pause.exec();
    }
}

void P1ScriptedPeer::OnData(QTcpSocket* client, const QByteArray& packet)
{
    m_received << packet;
    emit FrameReceived(packet);
    if (packet.size() < P1HeaderSize)
        return;
    const quint16 code = readUInt16LE(packet, 0);
    const quint32 cid = readUInt32LE(packet, 2);
    if (code == P1_PING && m_answerPing) {
        m_server.Send(client, BuildPacket(P1_PING, cid, 0));
    } else if (code == P1_SA && m_answerActivations) {
        P1ActivateChannel sa;
        if (!P1ActivateChannel::Read(packet, sa))
            return;
        P1StatusChannel up;
        up.head.cid = cid;
        up.session = 50001 + quint32(m_answered.size());
        up.channel = sa.channel;
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        up.caller = sa.caller;
        up.called = m_channelAddresses.value(sa.channel, sa.called);
        m_answered << Answered{up.session, sa.channel, sa.called};
        QByteArray status;
        up.Write(status);
        m_server.Send(client, status);
    } else if (code == P1_UI_SETUP && !m_form.isNull()) {
        P1UISetupRequest rec;
        P1UISetupRequest::Read(packet, rec);
        SendChunk(client, cid, rec.hasReceived ? rec.received : 0);
    }
}

// The next chunk after the acknowledged count; the empty closing frame once all is acknowledged.
void P1ScriptedPeer::SendChunk(QTcpSocket* client, quint32 cid, quint32 received)
{
    const quint32 total = quint32(m_form.size());
    if (received > total)
        return;
    P1UISetupChunk chunk;
    chunk.head.cid = cid;
    chunk.chunkCount = (total + ChunkSize - 1) / ChunkSize;
    chunk.chunkNumber = received / ChunkSize + 1;
    chunk.totalSize = total;
    if (received < total)
        chunk.data = m_form.mid(int(received), ChunkSize);
    else
        chunk.chunkNumber = chunk.chunkCount;
    QByteArray packet;
    chunk.Write(packet);
    m_server.Send(client, packet);
}

bool P1ScriptedPeer::ConfigurationRequested() const
{
    for (const QByteArray& frame : ReceivedWithCode(P1Protocol::P1_SYS_MSG))
        if (frame.contains("RETRST|"))
            return true;
    return false;
}

quint32 P1ScriptedPeer::SessionOf(quint32 channel, const QByteArray& called) const
{
    for (int i = m_answered.size() - 1; i >= 0; --i)
        if (m_answered.at(i).channel == channel && (called.isEmpty() || m_answered.at(i).called == called))
            return m_answered.at(i).session;
    return 0;
}

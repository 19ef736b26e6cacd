/*
 * Gives the tests both network ends of the terminal server: a peer that frames and collects
 * payloads, an agent that listens for the P2 link, and builders for P1 command packets. Incoming
 * bytes are cut into payloads as the event loop runs and pile up in arrival order; the wait
 * methods search that whole list again on every pass. Old payloads therefore match too, so a test
 * clears Received() before a step whose answer could be mistaken for an earlier one.
 */
#pragma once

#include <QElapsedTimer>
#include "testsupport/timeoutscale.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"

// A TPKT peer on a plain socket: a P1 client of the terminal server, or (accepted by
// FakeAgent) the terminal server's P2 link as the SNMP agent sees it.
class TpktPeer : public QObject
{
public:
    // Does not take ownership: an accepted socket stays a child of its QTcpServer.
    explicit TpktPeer(QTcpSocket* socket) : m_socket(socket)
    {
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { Read(); });
    }
    // The delegated constructor has already stored and connected the new socket; m_owned then
    // makes this peer delete it.
    TpktPeer() : TpktPeer(new QTcpSocket) { m_owned.reset(m_socket); }

    bool Connect(quint16 port)
    {
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        return m_socket->waitForConnected(TestSupport::ScaledMs(5000));
    }

    void Send(const QByteArray& payload)
    {
        // The length field is big-endian and counts the 4 header bytes: a payload of 300 bytes
        // gives 304, sent as 01 30. It has 16 bits, so a payload can hold at most 65531 bytes.
        QByteArray frame;
        frame.append('\x03').append('\0');
        frame.append(char((payload.size() + 4) >> 8)).append(char((payload.size() + 4) & 0xFF));
        m_socket->write(frame + payload);
        m_socket->flush();
    }

    // Waits for a payload that the predicate accepts; every payload stays in Received().
    template <typename Predicate>
    bool WaitFor(Predicate accept, int ms = TestSupport::ScaledMs(5000))
    {
        // qWaitFor keeps the event loop running between tries, which is what lets Read() add new
        // payloads during the wait.
        return QTest::qWaitFor([&] {
            for (const QByteArray& p : m_received)
                if (accept(p))
                    return true;
            return false;
        }, ms);
    }
    QList<QByteArray>& Received() { return m_received; }

    // Codes are little-endian; a payload too short to hold one yields 0xFFFF.
    static quint16 P1Code(const QByteArray& p) { return p.size() >= 2 ? readUInt16LE(p, 0) : 0xFFFF; }

    // The result packet answering the command id, if one came.
    bool WaitResult(quint32 cid, P1Protocol::P1Result& result, int ms = 5000)
    {
        // Results for other command ids are passed over, so several commands may be pending at
        // once.
        return WaitFor([&](const QByteArray& p) {
            return P1Code(p) == P1Protocol::P1_RESULT && P1Protocol::P1Result::Read(p, result) && result.head.cid == cid;
        }, ms);
    }

    QList<P1Protocol::P1StatusChannel> Statuses() const
    {
        QList<P1Protocol::P1StatusChannel> found;
        for (const QByteArray& p : m_received) {
            P1Protocol::P1StatusChannel rec;
            if (P1Code(p) == P1Protocol::P1_SESSION_STATUS && P1Protocol::P1StatusChannel::Read(p, rec))
                found << rec;
        }
        return found;
    }

    bool WaitStatus(quint8 sig, quint8 media, P1Protocol::P1StatusChannel* out = nullptr, int ms = 5000)
    {
        // The oldest matching record wins, and out is written only on success.
        return QTest::qWaitFor([&] {
            for (const P1Protocol::P1StatusChannel& s : Statuses())
                if (s.sigStatus == sig && s.mediaStatus == media) {
                    if (out)
                        *out = s;
                    return true;
                }
            return false;
        }, ms);
    }

    QTcpSocket* Socket() const { return m_socket; }

private:
    void Read()
    {
        // TCP keeps no message borders, so one read may hold part of a frame or several. The loop
        // takes out each complete frame and leaves a partial one for the next readyRead. Length
        // bytes 01 30 mean 304: 300 payload bytes are kept and 304 are removed.
        m_buffer.append(m_socket->readAll());
        while (m_buffer.size() >= 4) {
            const int length = (quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3));
            if (length < 4 || m_buffer.size() < length)
                break;
            m_received.append(m_buffer.mid(4, length - 4));
            m_buffer.remove(0, length);
        }
    }

    QTcpSocket* m_socket;
    std::unique_ptr<QTcpSocket> m_owned;
    QByteArray m_buffer;
    QList<QByteArray> m_received;
};

// The SNMP agent's side of P2: accepts the terminal server and keeps the session records.
class FakeAgent : public QObject
{
public:
    FakeAgent()
    {
        // Port 0 lets the system pick a free port, which Port() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_peers.append(new TpktPeer(s));
        });
    }
    // The peers go first, while m_server, which owns their sockets, is still alive.
    ~FakeAgent() override { qDeleteAll(m_peers); }

    quint16 Port() const { return m_server.serverPort(); }

    QList<P2Protocol::P2ChannelStatus> SessionRecords() const
    {
        QList<P2Protocol::P2ChannelStatus> found;
        for (TpktPeer* peer : m_peers)
            for (const QByteArray& p : peer->Received()) {
                P2Protocol::P2ChannelStatus rec;
                // P2 codes take one byte, unlike the two-byte P1 codes; an empty payload must be
                // ruled out before at(0).
                if (!p.isEmpty() && quint8(p.at(0)) == P2Protocol::P2_CHANNEL_STATUS
                    && P2Protocol::P2ChannelStatus::Read(p, rec))
                    found << rec;
            }
        return found;
    }

    // Every P2 message of the code that the terminal server sent, in order.
    QList<QByteArray> Messages(quint8 code) const
    {
        QList<QByteArray> found;
        for (TpktPeer* peer : m_peers)
            for (const QByteArray& p : peer->Received())
                if (!p.isEmpty() && quint8(p.at(0)) == code)
                    found << p;
        return found;
    }

private:
    QTcpServer m_server;
    QList<TpktPeer*> m_peers;
};

inline QByteArray GuiPing(quint32 cid, quint8 flags = 0)
{
    P1Protocol::P1Ping ping;
    ping.head.cid = cid;
    ping.timeout = 30000;
    ping.flags = flags;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

// The P1 mixer command: form 1 with listen and talk lists, form 2 with a mixer list.
inline QByteArray MuxPacket(quint32 cid, quint32 mid, quint8 form, quint32 session, const QVector<quint32>& listen,
                            const QVector<quint32>& talk, const QVector<P1Protocol::P1MuxEntry>& entries = {})
{
    P1Protocol::P1MuxChannel rec;
    rec.head.cid = cid;
    rec.head.mid = mid;
    rec.form = form;
    rec.session = session;
    rec.listen = listen;
    rec.talk = talk;
    rec.entries = entries;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

inline QByteArray ActivatePacket(quint32 cid, quint32 channel, quint32 session = 0)
{
    // Session 0 asks for a new session on the channel; the id of a ringing session answers that
    // call.
    P1Protocol::P1ActivateChannel rec;
    rec.head.cid = cid;
    rec.channel = channel;
    rec.session = session;
    rec.called = "sip:200@10.0.0.2";
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

inline QByteArray DeactivatePacket(quint32 cid, quint32 session, quint8 cause = 16)
{
    P1Protocol::P1DeactivateChannel rec;
    rec.head.cid = cid;
    rec.session = session;
    rec.releaseCause = cause;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

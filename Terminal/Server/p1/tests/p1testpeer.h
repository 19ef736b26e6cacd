#pragma once

#include <QCoreApplication>
#include "testsupport/timeoutscale.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include "protocols/p1/p1protocol.h"

// A P1 peer on a plain socket with its own TPKT framing, for tests against a P1 server.
namespace P1TestSupport {

template <typename Predicate>
bool WaitUntil(Predicate predicate, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(10);
    while (!predicate()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

class Peer
{
public:
    // From a loopback address of its own when from is given (127.0.0.2, say); to another
    // address of the host (a LAN address in a test's namespace) when to is given.
    explicit Peer(quint16 port, const QHostAddress& from = QHostAddress(),
                  const QHostAddress& to = QHostAddress(QHostAddress::LocalHost))
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
        if (!from.isNull())
            m_socket.bind(from, 0);
        m_socket.connectToHost(to, port);
    }

    bool WaitConnected() { return WaitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, TestSupport::ScaledMs(5000)); }

    void Send(const QByteArray& payload)
    {
        QByteArray frame;
        frame.append('\x03').append('\0');
        frame.append(char((payload.size() + 4) >> 8)).append(char((payload.size() + 4) & 0xFF));
        m_socket.write(frame + payload);
        m_socket.flush();
    }
    template <typename Record>
    void SendRecord(const Record& rec)
    {
        QByteArray packet;
        rec.Write(packet);
        Send(packet);
    }

    // Waits for the next packet of the code and returns it (empty on time-out); packets of
    // other codes before it are dropped.
    QByteArray Next(quint16 code, int ms = 5000)
    {
        QByteArray found;
        (void)WaitUntil([&] {
            while (!m_packets.isEmpty()) {
                const QByteArray p = m_packets.takeFirst();
                if (CodeOf(p) == code) {
                    found = p;
                    return true;
                }
            }
            return false;
        }, ms);
        return found;
    }
    // Pings at the level of the code and waits for the answer.
    bool Register(quint16 pingCode)
    {
        if (!WaitConnected())
            return false;
        P1Protocol::P1Ping ping;
        ping.head = {pingCode, 1, 0};
        ping.timeout = 30000;
        SendRecord(ping);
        // What the server sends along with the answer (announcements, status) stays queued.
        return WaitUntil([&] {
            for (int i = 0; i < m_packets.size(); ++i) {
                if (CodeOf(m_packets.at(i)) == pingCode) {
                    m_packets.removeAt(i);
                    return true;
                }
            }
            return false;
        }, TestSupport::ScaledMs(5000));
    }
    // Waits for the answer to the command of that command id and takes it (empty on time-out);
    // what the server sends meanwhile of its own (a ping, a status) stays queued.
    QByteArray AnswerTo(quint32 cid, int ms)
    {
        QByteArray found;
        (void)WaitUntil([&] {
            for (int i = 0; i < m_packets.size(); ++i) {
                if (CidOf(m_packets.at(i)) == cid) {
                    found = m_packets.takeAt(i);
                    return true;
                }
            }
            return false;
        }, ms);
        return found;
    }
    QList<QByteArray>& Packets() { return m_packets; }
    QTcpSocket& Socket() { return m_socket; }

    static quint16 CodeOf(const QByteArray& packet) { return packet.size() >= 2 ? readUInt16LE(packet, 0) : 0xFFFF; }
    static quint32 CidOf(const QByteArray& packet) { return packet.size() >= 6 ? readUInt32LE(packet, 2) : 0xFFFFFFFF; }

private:
    void Read()
    {
        m_buffer.append(m_socket.readAll());
        while (m_buffer.size() >= 4) {
            const int length = (quint8(m_buffer.at(2)) << 8) | quint8(m_buffer.at(3));
            if (m_buffer.size() < length)
                break;
            m_packets.append(m_buffer.mid(4, length - 4));
            m_buffer.remove(0, length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QList<QByteArray> m_packets;
};

template <typename Record>
Record Decode(const QByteArray& packet)
{
    Record rec;
    Record::Read(packet, rec);
    return rec;
}

// A panel form the position's GUI stores: a Designer form whose class is the label, padded with
// a comment to size bytes where a size is given.
inline QByteArray TestPanelForm(const QByteArray& label, int size = 0)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>" + label +
                            "</class><widget class=\"QWidget\" name=\"panel\"/>";
    const QByteArray tail = "</ui>\n";
    const int padding = size - head.size() - tail.size() - 7;
    if (padding < 0)
        return head + tail;
    QByteArray text(padding, 'x');
    for (int i = 0; i < padding; ++i)
        text[i] = char('a' + (i * 7 + i / 251) % 26);
    return head + "<!--" + text + "-->" + tail;
}

// A setup control request (0x8001) of a control program.
inline QByteArray SetupControlPacket(quint32 cid, quint8 type, quint8 operation, const QByteArray& name = QByteArray(),
                                     quint32 mid = 0)
{
    P1Protocol::P1SetupControlRequest request;
    request.head.cid = cid;
    request.head.mid = mid;
    request.setupType = type;
    request.operation = operation;
    request.name = name;
    QByteArray packet;
    request.Write(packet);
    return packet;
}

// An upload chunk (0x8002) of a file of fileSize bytes.
inline QByteArray UploadChunkPacket(quint32 cid, quint8 type, quint32 version, const QByteArray& data,
                                    quint32 fileSize, quint32 chunkCount = 1)
{
    P1Protocol::P1UploadRequest chunk;
    chunk.head.cid = cid;
    chunk.setupType = type;
    chunk.version = version;
    chunk.chunkCount = chunkCount;
    chunk.fileSize = fileSize;
    chunk.data = data;
    QByteArray packet;
    chunk.Write(packet);
    return packet;
}

} // namespace P1TestSupport

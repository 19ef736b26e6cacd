/*
 * Binds a pair of UDP sockets, RTP and RTCP on neighbouring ports, and exchanges hand-built RTP
 * packets with the stream under test. Send passes its arguments through Build and writes the
 * result to a local port. Incoming datagrams wait in the RTP socket until Drain parses them, and
 * WaitFor repeats Drain while running the event loop. RTCP datagrams are not parsed here, so tests
 * use that socket directly.
 */
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

// The far end of an RTP stream in tests: a radio or gateway on 127.0.0.1 that builds and
// reads RTP packets and their header extension by hand, independent of the program's own
// packet layer.
class RadioSimulator
{
public:
    struct Packet
    {
        quint8 pt = 0;
        bool marker = false;
        quint16 sequence = 0;
        quint32 timestamp = 0;
        quint32 ssrc = 0;
        // Stays -1 when the packet has no header extension, which tells that case from an
        // extension with id 0.
        int extensionId = -1;
        QByteArray extension;
        QByteArray payload;
        quint16 fromPort = 0;
    };

    explicit RadioSimulator(const QHostAddress& host = QHostAddress(QHostAddress::LocalHost))
    {
        // RTP on an even port, RTCP on the next one.
        for (int attempt = 0; attempt < 50; ++attempt) {
            QUdpSocket probe;
            if (!probe.bind(host, 0))
                continue;
            // Clearing the low bit gives the even port: a probe on 40001 yields RTP 40000 and RTCP
            // 40001. The probe must close first, since it holds one of the two. If no attempt
            // succeeds, Port() returns 0.
            const quint16 port = quint16(probe.localPort() & ~1);
            probe.close();
            if (rtp.bind(host, port) && rtcp.bind(host, quint16(port + 1)))
                break;
            rtp.close();
            rtcp.close();
        }
    }

    quint16 Port() const { return rtp.localPort(); }

    // A negative extensionId leaves out the extension and its header bit; the marker bit is never
    // set.
    static QByteArray Build(quint8 pt, quint16 sequence, quint32 timestamp, quint32 ssrc, int extensionId,
                            const QByteArray& extension, const QByteArray& payload)
    {
        QByteArray b;
        b.append(char(0x80 | (extensionId >= 0 ? 0x10 : 0)));
        b.append(char(pt & 0x7F));
        b.append(char(sequence >> 8)).append(char(sequence & 0xFF));
        for (int shift : {24, 16, 8, 0})
            b.append(char((timestamp >> shift) & 0xFF));
        for (int shift : {24, 16, 8, 0})
            b.append(char((ssrc >> shift) & 0xFF));
        if (extensionId >= 0) {
            // The length field counts 32-bit words, so 5 bytes become 2 words with 3 zero bytes of
            // padding.
            const int words = (extension.size() + 3) / 4;
            b.append(char(extensionId >> 8)).append(char(extensionId & 0xFF));
            b.append(char(words >> 8)).append(char(words & 0xFF));
            b.append(extension).append(QByteArray(words * 4 - extension.size(), '\0'));
        }
        b.append(payload);
        return b;
    }

    static bool Parse(const QByteArray& b, Packet& p)
    {
        if (b.size() < 12 || (quint8(b.at(0)) >> 6) != 2)
            return false;
        p.pt = quint8(b.at(1)) & 0x7F;
        p.marker = (quint8(b.at(1)) & 0x80) != 0;
        p.sequence = qFromBigEndian<quint16>(b.constData() + 2);
        p.timestamp = qFromBigEndian<quint32>(b.constData() + 4);
        p.ssrc = qFromBigEndian<quint32>(b.constData() + 8);
        // Each CSRC entry adds 4 bytes to the fixed header: with two of them the extension or
        // payload starts at 20.
        int at = 12 + 4 * (quint8(b.at(0)) & 0x0F);
        if (quint8(b.at(0)) & 0x10) {
            if (b.size() < at + 4)
                return false;
            p.extensionId = qFromBigEndian<quint16>(b.constData() + at);
            const int words = qFromBigEndian<quint16>(b.constData() + at + 2);
            p.extension = b.mid(at + 4, words * 4);
            at += 4 + words * 4;
        }
        p.payload = b.mid(at);
        // mid() clips at the end of the data, so an extension length running past the datagram is
        // caught here, after p has been filled.
        return b.size() >= at;
    }

    // Sends from the simulator's RTP socket to a stream's local port.
    void Send(quint16 to, quint8 pt, quint16 sequence, int extensionId, const QByteArray& extension,
              const QByteArray& payload = QByteArray())
    {
        // The timestamp follows the sequence number, 160 samples per step (sequence 3 gives 480),
        // and the fixed SSRC makes all these packets one source.
        rtp.writeDatagram(Build(pt, sequence, quint32(sequence) * 160, 0x5151, extensionId, extension, payload),
                          QHostAddress(QHostAddress::LocalHost), to);
    }

    // Everything received so far, parsed, taken off the socket.
    QList<Packet> Drain()
    {
        while (rtp.hasPendingDatagrams()) {
            const QNetworkDatagram d = rtp.receiveDatagram();
            Packet p;
            if (Parse(d.data(), p)) {
                p.fromPort = quint16(d.senderPort());
                received.append(p);
            }
        }
        QList<Packet> out = received;
        received.clear();
        return out;
    }

    // Waits for a packet that satisfies the predicate; earlier packets are dropped.
    template <class Pred>
    bool WaitFor(Pred pred, Packet* found = nullptr, int timeoutMs = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            rtp.waitForReadyRead(20);
            // Lets stream code living on this thread run its timers and sockets during the wait.
            QCoreApplication::processEvents();
            for (const Packet& p : Drain()) {
                if (pred(p)) {
                    if (found)
                        *found = p;
                    // Packets behind the match in the same batch are lost to later calls, as Drain
                    // has already handed them over.
                    return true;
                }
            }
        }
        return false;
    }

    QUdpSocket rtp;
    QUdpSocket rtcp;
    QList<Packet> received;
};

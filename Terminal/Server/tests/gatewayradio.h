#pragma once

// A radio of the system's gateways simulated over UDP on 127.0.0.1, for tests of the running
// terminal server: builds and reads RTP packets and header extensions by hand.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPair>
#include <QString>
#include <QUdpSocket>
#include <QtEndian>
#include "testsupport/freeports.h"

#include <initializer_list>

namespace GatewayRadioTest {

constexpr int RadioTimeoutMs = 5000;

// Settings of gateway radios on 127.0.0.1, the n-th on "RADIO-VEXA.n" and channel n: each pair is
// the server's local port and the radio's.
inline QByteArray RadioChannels(std::initializer_list<QPair<quint16, quint16>> ports)
{
    QString radios;
    QString channels;
    int n = 0;
    for (const QPair<quint16, quint16>& p : ports) {
        ++n;
        radios += QStringLiteral("[RADIO-VEXA.%1]\nLocalAddress=127.0.0.1:%2\nRemoteAddress=127.0.0.1:%3\n").arg(n).arg(p.first).arg(p.second);
        channels += QStringLiteral("[CHANNEL.%1]\nConnection=RADIO-VEXA.%1\n").arg(n);
    }
    return (radios + channels).toUtf8();
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// 20 ms of A-law voice (no silence), one RTP payload.
inline QByteArray Voice()
{
    QByteArray voice;
    for (int i = 0; i < 160; ++i)
        voice.append(char(i % 2 ? 0x80 : 0x90));
    return voice;
}



// A radio of a gateway: builds and reads RTP packets and header extensions by hand.
class GatewayRadio
{
public:
    struct Packet
    {
        quint8 pt = 0;
        quint16 sequence = 0;
        int extensionId = -1;
        QByteArray extension;
        QByteArray payload;
    };

    GatewayRadio()
    {
        const quint16 port = FreePortPair();
        socket.bind(QHostAddress(QHostAddress::LocalHost), port);
    }
    quint16 Port() const { return socket.localPort(); }

    void Send(quint16 to, quint8 pt, quint16 sequence, int extensionId, const QByteArray& extension,
              const QByteArray& payload = QByteArray())
    {
        QByteArray b;
        b.append(char(0x80 | (extensionId >= 0 ? 0x10 : 0))).append(char(pt));
        b.append(char(sequence >> 8)).append(char(sequence & 0xFF));
        const quint32 ts = quint32(sequence) * 160;
        for (int shift : {24, 16, 8, 0})
            b.append(char((ts >> shift) & 0xFF));
        b.append(Hex("0a 0b 0c 0d"));
        if (extensionId >= 0) {
            b.append(char(extensionId >> 8)).append(char(extensionId & 0xFF));
            b.append(char(0)).append(char(extension.size() / 4));
            b.append(extension);
        }
        b.append(payload);
        socket.writeDatagram(b, QHostAddress(QHostAddress::LocalHost), to);
    }

    // Waits for a packet that satisfies the predicate; the ones before it are dropped.
    template <class Pred>
    bool WaitFor(Pred pred, int timeoutMs = RadioTimeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(20)) {
                QCoreApplication::processEvents();
                continue;
            }
            Packet p;
            if (Parse(socket.receiveDatagram().data(), p) && pred(p))
                return true;
        }
        return false;
    }

    static bool Parse(const QByteArray& d, Packet& p)
    {
        if (d.size() < 12 || (quint8(d.at(0)) >> 6) != 2)
            return false;
        p.pt = quint8(d.at(1)) & 0x7F;
        p.sequence = qFromBigEndian<quint16>(d.constData() + 2);
        int at = 12;
        if (quint8(d.at(0)) & 0x10) {
            p.extensionId = qFromBigEndian<quint16>(d.constData() + at);
            const int words = qFromBigEndian<quint16>(d.constData() + at + 2);
            p.extension = d.mid(at + 4, words * 4);
            at += 4 + words * 4;
        }
        p.payload = d.mid(at);
        return true;
    }

    QUdpSocket socket;
};


} // namespace GatewayRadioTest

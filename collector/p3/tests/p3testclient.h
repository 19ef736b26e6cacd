#pragma once

#include <QtTest>

#include <QTcpSocket>
#include <QTimer>

#include "protocols/p3/p3protocol.h"
#include "testsupport/timeoutscale.h"
#include "transport/tpktframe.h"

// A control program's end: frames requests and collects every packet the collector sends.
class P3Client : public QObject
{
public:
    // An upper bound only: a collector under test on a busy machine, behind a database
    // request, may answer seconds late.
    static inline const int AnswerWaitMs = TestSupport::ScaledMs(30000);

    explicit P3Client(quint16 port) : P3Client(port, QHostAddress(), QHostAddress::LocalHost) {}
    // From a host address of its own (bound before the connect), to the collector's address.
    P3Client(quint16 port, const QHostAddress& from, const QHostAddress& to)
    {
        connect(&socket, &QTcpSocket::readyRead, this, [this] {
            buffer.append(socket.readAll());
            QByteArray payload;
            while (TPKTFrame::Cut(buffer, payload) == TPKTFrame::CutResult::Packet)
                packets.append(payload);
        });
        // Small requests back to back must not wait for delayed acknowledgements.
        connect(&socket, &QTcpSocket::connected, this,
                [this] { socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHost(to, port);
    }

    void send(const QByteArray& payload)
    {
        QByteArray frame;
        QVERIFY(TPKTFrame::Encode(payload, frame));
        socket.write(frame);
    }
    template <typename T>
    void send(const T& rec)
    {
        QByteArray payload;
        rec.Write(payload);
        send(payload);
    }
    // Sends a keep-alive and waits for its answer: everything the server did about the
    // requests before it has arrived by then. The answer is taken off the list.
    bool sync(quint32 cmdID = 0xFEED)
    {
        P3Protocol::P3KeepAlive ka;
        ka.cmdID = cmdID;
        send(ka);
        auto answered = [&] {
            for (int i = 0; i < packets.size(); ++i) {
                P3Protocol::P3CollectorStatus st;
                if (P3Protocol::P3CollectorStatus::Read(packets.at(i), st) && st.cmdID == cmdID) {
                    packets.removeAt(i);
                    return true;
                }
            }
            return false;
        };
        return QTest::qWaitFor(answered, AnswerWaitMs);
    }
    // Keep-alives with command id 1 every periodMs, as a control program sends them.
    void keepAlive(int periodMs)
    {
        keepAliveTimer.setInterval(periodMs);
        QObject::connect(&keepAliveTimer, &QTimer::timeout, this, [this, periodMs] {
            P3Protocol::P3KeepAlive ka;
            ka.cmdID = 1;
            ka.periodMs = quint16(periodMs);
            send(ka);
        });
        keepAliveTimer.start();
    }
    bool waitPackets(int n) { return QTest::qWaitFor([&] { return packets.size() >= n; }, AnswerWaitMs); }
    QList<quint8> codes() const
    {
        QList<quint8> list;
        for (const QByteArray& p : packets)
            list.append(quint8(p.at(0)));
        return list;
    }

    QTcpSocket socket;
    QTimer keepAliveTimer;
    QByteArray buffer;
    QList<QByteArray> packets;
};


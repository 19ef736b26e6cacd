#pragma once

// One operator GUI on P1 for tests of the running terminal server (its own tests and those of
// the programs it reports to), over the project's own client transport.

#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1protocol.h"
#include "transport/qtpktclienttransport.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>

namespace GatewayRadioTest {

using namespace P1Protocol;

constexpr int GuiTimeoutMs = 5000;

// One GUI connection over P1.
class Gui
{
public:
    Gui()
    {
        QObject::connect(m_transport.get(), &QTPKTClientTransport::ServerConnected, m_transport.get(),
                         [this] { m_connected = true; });
        QObject::connect(m_transport.get(), &QTPKTClientTransport::ServerDataReceived, m_transport.get(),
                         [this](QByteArray data) {
                             if (m_watch)
                                 m_watch(data);
                             m_received.append(data);
                         });
    }

    // Sees every packet as it arrives, also those a WaitFor drops.
    void Watch(const std::function<void(const QByteArray&)>& watch) { m_watch = watch; }

    void Open(quint16 port)
    {
        m_transport->Connect(QHostAddress(QHostAddress::LocalHost), port, false);
        QVERIFY(QTest::qWaitFor([this] { return m_connected; }, GuiTimeoutMs));
        P1Ping ping;
        ping.head.cid = 1;
        ping.timeout = 30000;
        QByteArray packet;
        ping.Write(packet);
        QVERIFY(m_transport->Send(packet));
        QVERIFY(WaitFor([](const QByteArray& p) { return readUInt16LE(p, 0) == P1_PING; }));
        // As a real GUI does: without its PING the server drops it once the 30 s have passed,
        // with the sessions it opened.
        m_keepAlive.setInterval(KeepAliveMs);
        QObject::connect(&m_keepAlive, &QTimer::timeout, m_transport.get(), [this, packet] {
            if (m_transport->IsConnected())
                m_transport->Send(packet);
        });
        m_keepAlive.start();
    }
    void Send(const QByteArray& packet) { QVERIFY(m_transport->Send(packet)); }

    // Waits for a packet that satisfies the predicate; packets before it are dropped.
    template <class Pred>
    bool WaitFor(Pred pred, int timeoutMs = GuiTimeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (!m_received.isEmpty()) {
                const QByteArray p = m_received.takeFirst();
                if (pred(p))
                    return true;
            }
            if (clock.elapsed() >= timeoutMs)
                return false;
            QTest::qWait(10);
        }
    }

    // The session of the channel once its signalling status is the given one.
    bool WaitForStatus(quint32 channel, quint8 status, quint32* session, int timeoutMs = GuiTimeoutMs)
    {
        return WaitFor(
            [&](const QByteArray& p) {
                P1StatusChannel s;
                if (readUInt16LE(p, 0) != P1_SESSION_STATUS || !P1StatusChannel::Read(p, s) || s.channel != channel
                    || s.sigStatus != status)
                    return false;
                if (session)
                    *session = s.session;
                return true;
            },
            timeoutMs);
    }

private:
    static constexpr int KeepAliveMs = 10000;
    QTimer m_keepAlive;
    QList<QByteArray> m_received;
    std::function<void(const QByteArray&)> m_watch;
    bool m_connected = false;
    std::unique_ptr<QTPKTClientTransport> m_transport = std::make_unique<QTPKTClientTransport>();
};

inline QByteArray Activate(quint32 channel, const QByteArray& caller = QByteArray(),
                           const QByteArray& called = QByteArray(), quint8 mode = 0)
{
    P1ActivateChannel rec;
    rec.head.cid = 0x100 + channel;
    rec.channel = channel;
    rec.caller = caller;
    rec.called = called;
    rec.mode = mode;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

inline QByteArray Deactivate(quint32 session, quint32 cid)
{
    P1DeactivateChannel rec;
    rec.head.cid = cid;
    rec.session = session;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// A control order for the session: the record with its session, parameter and command id set
// for `fill` to complete.
template <class Fill>
QByteArray Control(quint32 session, P1ParamCode param, Fill fill)
{
    P1ControlChannel rec;
    rec.head.cid = 0x300 + session;
    rec.session = session;
    rec.param = param;
    fill(rec);
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// The session's media direction (bit 0 send, bit 1 receive: 1 holds a SIP call, 3 resumes it).
inline QByteArray MediaModify(quint32 session, quint8 flags)
{
    return Control(session, SP_MEDIA_MODIFY, [flags](P1ControlChannel& rec) { rec.mediaFlags = flags; });
}

// The operator's PTT on a radio session, of the given PTT type.
inline QByteArray Ptt(quint32 session, bool on, quint8 type = 2)
{
    return Control(session, SP_TANGENTA, [on, type](P1ControlChannel& rec) {
        rec.radioFlags = quint8((on ? 1 : 0) | (type << 4));
    });
}

inline QByteArray Mix(quint32 session, std::initializer_list<quint32> peers)
{
    P1MuxChannel rec;
    rec.head.cid = 0x200 + session;
    rec.session = session;
    for (quint32 peer : peers)
        rec.entries.append(P1MuxEntry{peer, 0.0f});
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

inline QByteArray Mix(quint32 session, quint32 peer)
{
    return Mix(session, {peer});
}

// Activates the two channels, waits until both sessions are up (a and b get them) and mixes the
// first into the second.
inline void ActivateAndMix(Gui& gui, quint32 first, quint32 second, quint32* a, quint32* b)
{
    gui.Send(Activate(first));
    QVERIFY(gui.WaitForStatus(first, CS_UP, a));
    gui.Send(Activate(second));
    QVERIFY(gui.WaitForStatus(second, CS_UP, b));
    gui.Send(Mix(*a, *b));
}

} // namespace GatewayRadioTest

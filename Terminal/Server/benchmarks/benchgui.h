#pragma once

// What the benchmarks against the real terminal server share: one operator GUI over P1 (it
// pings as the terminal GUI does), the records it sends, waiting with the event loop running
// (without spinning: a waiting benchmark takes no core from what it measures), and a process's
// CPU time and memory from /proc.

#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p1/p1servermessages.h"
#include "testsupport/eventloopwait.h"
#include "testsupport/processcpu.h"
#include "transport/qtpktclienttransport.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace BenchGui {

using TestSupport::WaitInEventLoop;

using TestSupport::CpuSeconds;

// A "Vm..." figure of /proc/<pid>/status in MB (VmRSS, VmHWM).
inline double MemoryMb(qint64 pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The host's load average over the last minute.
inline double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

// Someone (the program, a peer process) holds the UDP port on 127.0.0.1.
inline bool UdpPortHeld(quint16 port)
{
    QUdpSocket probe;
    return !probe.bind(QHostAddress(QHostAddress::LocalHost), port, QAbstractSocket::DontShareAddress);
}

// One operator GUI over P1, enough to bring sessions up and connect them.
class Gui
{
public:
    Gui()
    {
        QObject::connect(&m_transport, &QTPKTClientTransport::ServerConnected, [this] { m_connected = true; });
        QObject::connect(&m_transport, &QTPKTClientTransport::ServerDataReceived, [this](QByteArray data) {
            P1Protocol::P1Result r;
            if (readUInt16LE(data, 0) == P1Protocol::P1_RESULT && P1Protocol::P1Result::Read(data, r)) {
                m_answered.insert(r.head.cid);
                m_results.insert(r.head.cid, r.result);
                if (r.result != 0 && m_refusals++ < 3)
                    fprintf(stderr, "command %u refused: %u %s\n", r.head.cid, r.result, r.text.constData());
                if (r.result != 0)
                    return;
            }
            P1Protocol::P1StatusChannel s;
            if (readUInt16LE(data, 0) == P1Protocol::P1_SESSION_STATUS && P1Protocol::P1StatusChannel::Read(data, s)) {
                if (s.sigStatus == P1Protocol::CS_UP && !m_up.contains(s.session))
                    m_up.insert(s.session, s.channel);
                else if (s.sigStatus == P1Protocol::CS_DOWN)
                    m_up.remove(s.session);
            }
        });
    }
    bool Open(quint16 port)
    {
        m_transport.Connect(QHostAddress(QHostAddress::LocalHost), port, false);
        if (!WaitInEventLoop([this] { return m_connected; }, 5000))
            return false;
        // As the terminal GUI: a PING every 10 s with a 30 s time-out, else the server drops
        // the GUI and ends its sessions.
        QObject::connect(&m_pinger, &QTimer::timeout, [this] { Ping(); });
        m_pinger.start(10000);
        return Ping();
    }
    bool Ping()
    {
        P1Protocol::P1Ping ping;
        ping.head.cid = ++m_pingCid;
        ping.timeout = 30000;
        QByteArray packet;
        ping.Write(packet);
        return m_transport.Send(packet);
    }
    void Send(const QByteArray& packet) { m_transport.Send(packet); }
    // Commands the server answered with an error.
    int Refusals() const { return m_refusals; }
    // The server has answered the command (with success or an error).
    bool Answered(quint32 cid) const { return m_answered.contains(cid); }
    // The result the server gave the command (meaningful once answered).
    quint32 Result(quint32 cid) const { return m_results.value(cid, 0); }
    // The sessions whose signalling is up, with their channels.
    const QHash<quint32, quint32>& Up() const { return m_up; }
    // The first session up on the channel that was not there before; 0 when none came.
    quint32 SessionUp(quint32 channel, int timeoutMs = 5000)
    {
        const QHash<quint32, quint32> before = m_up;
        quint32 session = 0;
        WaitInEventLoop(
            [&] {
                for (auto it = m_up.cbegin(); it != m_up.cend(); ++it)
                    if (it.value() == channel && !before.contains(it.key()))
                        session = it.key();
                return session != 0;
            },
            timeoutMs);
        return session;
    }

private:
    QTPKTClientTransport m_transport;
    QTimer m_pinger;
    quint32 m_pingCid = 0;
    QHash<quint32, quint32> m_up;
    QSet<quint32> m_answered;
    QHash<quint32, quint32> m_results;
    bool m_connected = false;
    int m_refusals = 0;
};

inline QByteArray Activate(quint32 channel)
{
    P1Protocol::P1ActivateChannel rec;
    rec.head.cid = 0x100 + channel;
    rec.channel = channel;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// An operator's call (ISED) on the channel to the address, by the command cid.
inline QByteArray Call(quint32 cid, quint32 channel, const QString& called)
{
    P1Protocol::P1ActivateChannel rec;
    rec.head.cid = cid;
    rec.channel = channel;
    rec.caller = "100";
    rec.called = called.toLatin1();
    rec.ised = true;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

inline QByteArray Mix(quint32 session, quint32 peer, quint32 cid = 0)
{
    P1Protocol::P1MuxChannel rec;
    rec.head.cid = cid ? cid : 0x200 + session;
    rec.session = session;
    rec.entries.append(P1Protocol::P1MuxEntry{peer, 0.0f});
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// PTT on or off; type 1 is the ED-137 "normal" PTT, 2 the gateway radio's.
inline QByteArray Ptt(quint32 session, bool on, int type)
{
    P1Protocol::P1ControlChannel rec;
    rec.head.cid = 0x300 + session;
    rec.session = session;
    rec.param = P1Protocol::SP_TANGENTA;
    rec.radioFlags = quint8((on ? 1 : 0) | (type << 4));
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace BenchGui

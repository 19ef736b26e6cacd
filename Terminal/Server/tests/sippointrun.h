#pragma once

// The real terminal server with one SIP point on every address of its host (inside a private
// network namespace: the LAN address 10.77.0.1 and the outside one 203.0.113.1), channel 1 on
// that point and the position's GUI registered on P1 over loopback; a caller of the LAN
// (10.77.0.2) whose requests go out with RFC 3261 retransmissions.

#include "callmanager/tests/sippeer.h"
#include "testsupport/freeports.h"
#include "testsupport/heapinuse.h"
#include "testsupport/mediaports.h"
#include "testsupport/namespacerun.h"
#include "testsupport/p1gui.h"
#include "testsupport/terminalserverrun.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <unistd.h>

namespace SipPointTest {

using namespace GatewayRadioTest;

const QString HostLan = QStringLiteral("10.77.0.1");
const QString LanCaller = QStringLiteral("10.77.0.2");
const QString HostOutside = QStringLiteral("203.0.113.1");
const QString Outsider = QStringLiteral("203.0.113.2");
// Short in the tests; a site's default is two minutes.
const int RingingLimitSeconds = 2;
const int InviteRate = 5;
const int SipAnswerMs = 5000;

inline QByteArray DeactivateWithCause(quint32 session, quint8 cause)
{
    P1DeactivateChannel down;
    down.head.cid = 0x600 + session;
    down.session = session;
    down.releaseCause = cause;
    QByteArray packet;
    down.Write(packet);
    return packet;
}

inline QByteArray Answer(quint32 session)
{
    P1ActivateChannel answer;
    answer.head.cid = 0x700 + session;
    answer.session = session;
    answer.ised = true;
    QByteArray packet;
    answer.Write(packet);
    return packet;
}

inline QByteArray PingPacket(quint32 cid)
{
    P1Ping ping;
    ping.head.cid = cid;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    return packet;
}

// Every line of the program's log files.
inline QStringList LogLines(const QString& folder)
{
    QStringList lines;
    QDirIterator files(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    return lines;
}

// Whether the peer has an answer (of that status, or any with 0) to the method of the call.
inline std::function<bool()> AnsweredTo(const SipPeer& peer, const QString& callId, const QString& method, int status)
{
    return [&peer, callId, method, status] {
        for (const SipMessage& m : peer.Responses()) {
            if (m.Header("Call-ID") == callId && m.CSeqMethod() == method && (status == 0 || m.Status() == status))
                return true;
        }
        return false;
    };
}

// The outer test: runs this program's inner tests again inside a network namespace of their own
// ("unshare -n", root only), the variable set; their failures are its own, their skips a skip.
inline void RunInnerTestsInNamespace(const char* variable, int timeoutMs)
{
    if (::geteuid() != 0)
        QSKIP("needs root for a private network namespace with a second address (unshare -n)");
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, variable, QStringLiteral("1"), timeoutMs);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

// The main of such a test: the inner class where the variable is set, else the outer one.
template <class Outside, class Inside> int RunOutsideOrInside(int argc, char* argv[], const char* variable)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(variable)) {
        Inside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    Outside outside;
    return QTest::qExec(&outside, argc, argv);
}

class SipPointRun
{
public:
    // A block of media ports and the point's port, for each case.
    void Prepare()
    {
        media = std::make_unique<MediaPortBlock>(100);
        QVERIFY2(media->IsValid(), "no free block of media ports");
        sipPort = FreeUdpPort();
    }
    void Stop()
    {
        gui.reset();
        if (run)
            QVERIFY2(run->Stop(), qPrintable(run->Error()));
        run.reset();
        media.reset();
    }

    void Start(const QByteArray& extra = QByteArray(), int logLevel = 0, int ringingSeconds = RingingLimitSeconds,
               const QByteArray& pointExtra = QByteArray(), const QString& output = QString())
    {
        run = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        run->SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        // The sanitizer's quarantine of freed memory (256 MB by default) is no memory the program
        // holds: kept small, the resident size is the program's.
        const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
        run->SetEnvironment("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":")
                                                + "quarantine_size_mb=16:allocator_release_to_os_interval_ms=1000");
        if (heap) {
            run->SetEnvironment("LD_PRELOAD", heap->Preload());
            run->SetEnvironment("ZEDI_HEAP_PROBE", heap->Name());
        }
        run->SetLogLevel(logLevel);
        if (!output.isEmpty())
            run->SetOutputFile(run->Path(output));
        // Every address of the host: the outsider reaches the point as the LAN does.
        const QByteArray point = QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=0.0.0.0:%1\nMediaAddress=%2\n"
                                                "MediaPorts=%3\nRingingLimit=%4\nInviteRate=%5\n")
                                     .arg(sipPort)
                                     .arg(HostLan, media->Range(0, 50))
                                     .arg(ringingSeconds)
                                     .arg(InviteRate)
                                     .toUtf8()
                                 + pointExtra + "[CHANNEL.1]\nConnection=SIP.1\n";
        QVERIFY2(run->Start(point + extra), qPrintable(run->Error()));
        gui = std::make_unique<Gui>();
        gui->Open(run->P1Port());
    }

    // An INVITE from the caller; the session the GUI sees ringing on channel 1 (0 when none, or
    // when the first to ring was not the caller's).
    quint32 Ring(SipPeer& caller, const QString& callId)
    {
        caller.SendTo(caller.OutOfDialog("INVITE", QHostAddress(HostLan), sipPort, callId, 1, {}, caller.AudioOffer(40000)),
                      QHostAddress(HostLan), sipPort);
        quint32 session = 0;
        QByteArray callerSeen;
        const bool rang = gui->WaitFor([&](const QByteArray& p) {
            P1StatusChannel s;
            if (readUInt16LE(p, 0) != P1_SESSION_STATUS || !P1StatusChannel::Read(p, s) || s.channel != 1
                || s.sigStatus != CS_INCOMING)
                return false;
            session = s.session;
            callerSeen = s.caller;
            return true;
        });
        if (!rang)
            return 0;
        return callerSeen.contains(caller.Address().toString().toLatin1()) ? session : 0;
    }

    // The GUI answers the ringing session; the caller gets the 200 (ok) and acknowledges it, and
    // the GUI sees the call up.
    bool TakeUp(quint32 session, SipPeer& caller, const QString& callId, SipMessage* ok = nullptr)
    {
        gui->Send(Answer(session));
        if (!WaitFinal(caller, callId, 200))
            return false;
        const SipMessage answer = caller.FinalAnswers(callId).first();
        caller.SendTo(InDialog(caller, "ACK", callId, 1, answer), QHostAddress(HostLan), sipPort);
        if (ok)
            *ok = answer;
        return gui->WaitForStatus(1, CS_UP, nullptr);
    }

    bool WaitFinal(SipPeer& peer, const QString& callId, int status, int ms = SipAnswerMs)
    {
        return QTest::qWaitFor([&] {
            for (const SipMessage& m : peer.FinalAnswers(callId)) {
                if (m.Status() == status && m.CSeqMethod() == QLatin1String("INVITE"))
                    return true;
            }
            return false;
        }, ms);
    }

    // Sends a request as a client transaction over UDP does (RFC 3261 17.1: again after T1 =
    // 0.5 s, then twice the time before, at most T2 = 4 s for a non-INVITE) until the predicate
    // holds; the ms it took, -1 when it never did within ms. *sent counts the transmissions.
    qint64 SendUntil(SipPeer& peer, const QByteArray& request, bool invite, const std::function<bool()>& answered,
                     int ms = 32000, int* sent = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        int interval = 500;
        int transmissions = 0;
        qint64 at = 0;
        while (at < ms) {
            peer.SendTo(request, QHostAddress(HostLan), sipPort);
            ++transmissions;
            if (sent)
                *sent = transmissions;
            const qint64 resend = at + interval;
            if (QTest::qWaitFor(answered, int(std::max<qint64>(1, std::min<qint64>(resend, ms) - clock.elapsed()))))
                return clock.elapsed();
            at = resend;
            interval = invite ? interval * 2 : std::min(interval * 2, 4000);
        }
        return -1;
    }

    QByteArray InDialog(SipPeer& peer, const QString& method, const QString& callId, int cseq, const SipMessage& answer)
    {
        return peer.InDialog(method, QHostAddress(HostLan), sipPort, callId, cseq, answer);
    }

    // The log files and the standard output together.
    qint64 LogBytes() const
    {
        qint64 bytes = QFileInfo(run->Path("output.txt")).size();
        QDirIterator files(run->Path("Logs"), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            bytes += QFileInfo(files.next()).size();
        return bytes;
    }

    std::unique_ptr<TerminalServerRun> run;
    std::unique_ptr<MediaPortBlock> media;
    std::unique_ptr<Gui> gui;
    // When set before Start(), the program answers it with the heap it holds.
    const HeapInUseProbe* heap = nullptr;
    quint16 sipPort = 0;
};

} // namespace SipPointTest

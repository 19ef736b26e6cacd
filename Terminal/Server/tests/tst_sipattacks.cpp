// A SIP point of the real terminal server flooded from a private network namespace beside a
// real caller of the LAN (INVITE, CANCEL and BYE with RFC 3261 retransmissions) and the
// position's GUI registered on P1: LAN hosts and outsiders at and past their rates, more
// outsiders than the table of sources holds, and the attacks that once shut a caller out while
// each source kept within its rates (a crowd of LAN hosts, outsiders with forged To tags,
// outsiders with BYEs of no dialog, thousands of keep-alive sources beside a few flooders,
// outsiders with MESSAGEs whose To tag hides in a quoted parameter or behind a lone CR, sources
// that send only answers).

#include "callmanager/sip/sipgate.h"
#include "sipflood.h"
#include "sippointrun.h"

#include "testsupport/heapinuse.h"
#include "testsupport/namespacerun.h"
#include "testsupport/processmemory.h"
#include "testsupport/timeoutscale.h"

#include <QElapsedTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>
#include <vector>

using namespace GatewayRadioTest;
using namespace SipPointTest;

namespace {

const char* const InsideVariable = "ZEDI_SIP_ATTACKS_INSIDE";
// A caller of the LAN from an address that holds nothing: it has not called before.
const QString NewCaller = QStringLiteral("10.77.0.3");
// What an attack may leave held once it is over: tables kept at their high-water marks (the
// gate's places of sources and their index, the stack's hash tables), 265 KB after 20000
// outsiders. Every transaction gone, every source forgotten but for its place.
const qint64 HeldAfterAttack = 1024 * 1024;

enum Attack { None, LanAtTheirRates, OutsidersPastTheirRate, LanCrowd, LanPollersSpread, ForgedTags, ByesOfNoDialog, KeepAlives, QuotedMessages,
              Answers, ManyOutsiders };

// The hosts of a network of the namespace's interface, from "<network><first>" on.
QStringList Numbered(const QString& network, int first, int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << network + QString::number(first + i);
    return hosts;
}
// In the real caller's /24, and in the host's outside /24.
const QStringList LanFlooders = Numbered(QStringLiteral("10.77.0."), 10, 50);
const QStringList OutsideFlooders = Numbered(QStringLiteral("203.0.113."), 10, 241);

} // namespace

// Outside the namespace: runs the inner tests in one (root needed).
class TestSipAttacks : public QObject
{
    Q_OBJECT
private slots:
    void attacksFromAnotherHost() { RunInnerTestsInNamespace(InsideVariable, 600000); }
};

class TestSipAttacksInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_point.Prepare(); }
    void cleanup() { m_point.Stop(); }
    void attackLeavesACallerAnswered_data();
    void attackLeavesACallerAnswered();

private:
    SipFlood::Options Flood(const QStringList& sources, const QString& method, int perSecond, int seconds) const;
    SipPointRun m_point;
    const HeapInUseProbe m_heap{QStringLiteral(ZEDI_HEAP_PROBE_LIBRARY)};
};

void TestSipAttacksInside::initTestCase()
{
    bool unsupported = false;
    QStringList addresses{HostLan + "/16", LanCaller + "/16", NewCaller + "/16", HostOutside + "/24"};
    for (const QString& host : LanFlooders)
        addresses << host + "/16";
    for (const QString& host : OutsideFlooders)
        addresses << host + "/24";
    const QString error = NamespaceTestSupport::AddPrivateAddresses(addresses, &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The attackers: LAN hosts inside the point's networks, outsiders in 198.18.0.0/15.
    const QString ranges = NamespaceTestSupport::AddLocalRanges({"10.9.0.0/16", "10.10.0.0/16", "10.11.0.0/16", "198.18.0.0/15"});
    QVERIFY2(ranges.isEmpty(), qPrintable(ranges));
}

SipFlood::Options TestSipAttacksInside::Flood(const QStringList& sources, const QString& method, int perSecond,
                                             int seconds) const
{
    return SipFlood::To(sources, HostLan, m_point.sipPort, method, perSecond, seconds);
}

void TestSipAttacksInside::attackLeavesACallerAnswered_data()
{
    QTest::addColumn<int>("attack");
    // A gate that refused everything would fail here.
    QTest::newRow("no attack") << int(None);
    // Each at 100 requests a second, an INVITE among every ten: its request and INVITE rates.
    QTest::newRow("50 LAN hosts at their rates") << int(LanAtTheirRates);
    // Twice their rate, each INVITE behind line ends.
    QTest::newRow("241 outsiders at twice their rate") << int(OutsidersPastTheirRate);
    QTest::newRow("300 LAN hosts at 3 OPTIONS a second") << int(LanCrowd);
    QTest::newRow("1200 LAN hosts in forty /24s at 3 OPTIONS in 10 s") << int(LanPollersSpread);
    QTest::newRow("200 outsiders with forged To tags") << int(ForgedTags);
    QTest::newRow("95 outsiders in five /24s with BYEs of no dialog") << int(ByesOfNoDialog);
    QTest::newRow("4110 keep-alive sources and 20 flooders") << int(KeepAlives);
    QTest::newRow("71 outsiders with quoted MESSAGEs") << int(QuotedMessages);
    QTest::newRow("20 outsiders with answers of no request at their rate") << int(Answers);
    QTest::newRow("20000 outsiders at one INVITE a second each") << int(ManyOutsiders);
}

// A new caller's INVITE is answered before its fourth transmission (within 3.5 s), the CANCEL of
// the ringing call and the BYE of the call up within 2 s; every answer an outsider gets is the
// gate's own 403, and nothing of theirs rings the position; the program's memory stays within
// 100 MB of its start and the heap it holds goes back after, and its log (files and output at
// level 11) grows by less than 100 kB in 20 s.
void TestSipAttacksInside::attackLeavesACallerAnswered()
{
    QFETCH(int, attack);
    // Two calls fill the channel: every INVITE that gets through is refused (busy).
    m_point.heap = &m_heap;
    m_point.Start(QByteArray(), 11, 120, "Capacity=2\n", QStringLiteral("output.txt"));
    if (QTest::currentTestFailed())
        return;
    const qint64 pid = m_point.run->ProcessId();
    SipPeer caller{QHostAddress(LanCaller)};
    const quint32 up = m_point.Ring(caller, "call-up");
    QVERIFY(up != 0);
    SipMessage ok;
    QVERIFY(m_point.TakeUp(up, caller, "call-up", &ok));
    QVERIFY(m_point.Ring(caller, "call-ringing") != 0);
    // Nothing of an outsider rings the position (LAN hosts may: the channel frees once the
    // ringing call is cancelled).
    QStringList strangers;
    m_point.gui->Watch([&strangers](const QByteArray& p) {
        P1StatusChannel s;
        if (readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, s) && s.sigStatus == CS_INCOMING
            && (s.caller.contains("@198.18.") || s.caller.contains("@203.0.113.")))
            strangers << QString::fromUtf8(s.caller);
    });

    const int seconds = attack == QuotedMessages ? 40 : attack == LanAtTheirRates || attack == OutsidersPastTheirRate ? 24 : 20;
    std::vector<std::unique_ptr<SipFlood>> floods;
    // Started once the others have run for a while.
    std::unique_ptr<SipFlood> late;
    const int LateMs = 4000;
    bool outsiders = false;
    switch (attack) {
    case LanAtTheirRates: {
        SipFlood::Options o = Flood(LanFlooders, "OPTIONS", int(LanFlooders.size()) * SipGateSettings::DefaultRequestRate,
                                    seconds);
        o.methods = QStringList{"INVITE", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS", "OPTIONS",
                                "OPTIONS", "OPTIONS"};
        floods.push_back(std::make_unique<SipFlood>(o));
        break;
    }
    case OutsidersPastTheirRate: {
        SipFlood::Options o = Flood(OutsideFlooders, "INVITE", int(OutsideFlooders.size()) * 2 * SipGateSettings::OutsiderRate,
                                    seconds);
        o.prefix = QByteArray("\r\n").repeated(32);
        floods.push_back(std::make_unique<SipFlood>(o));
        outsiders = true;
        break;
    }
    case LanCrowd:
        floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.9", 20, 300), "OPTIONS", 300 * 3, seconds)));
        break;
    case LanPollersSpread:
        // Each host as light as a caller, together more than the out-of-dialog count takes.
        floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.9", 20, 1200, 30), "OPTIONS", 1200 * 3 / 10, seconds)));
        break;
    case ForgedTags: {
        SipFlood::Options o = Flood(SipFlood::Hosts("198.18", 1, 200), "OPTIONS", 200 * SipGateSettings::OutsiderRate, seconds);
        o.toHeader = QStringLiteral("<sip:pos@%2>;tag=forged00000000");
        floods.push_back(std::make_unique<SipFlood>(o));
        outsiders = true;
        break;
    }
    case ByesOfNoDialog: {
        // 32 hosts of one /24 at 2 a second, 63 more in four others at 0.4 a second.
        SipFlood::Options fast = Flood(SipFlood::Hosts("198.18", 11, 32), "BYE", 32 * 2, seconds);
        SipFlood::Options slow = Flood(SipFlood::Hosts("198.18", 12, 63, 16), "BYE", 63 * 2 / 5, seconds);
        fast.toHeader = slow.toHeader = QStringLiteral("<sip:pos@%2>;tag=dialog-x");
        floods.push_back(std::make_unique<SipFlood>(fast));
        floods.push_back(std::make_unique<SipFlood>(slow));
        outsiders = true;
        break;
    }
    case KeepAlives: {
        // 4110 sources, a CRLF keep-alive every 2.3 s each (any address will do: nothing is
        // answered), and once they have all been seen 20 hosts flooding at 3000 requests a
        // second in all.
        SipFlood::Options keepAlives = Flood(SipFlood::Hosts("10.10", 0, 4110), QString(), 4110 * 10 / 23, seconds);
        keepAlives.methods.clear();
        keepAlives.raw = "\r\n\r\n";
        keepAlives.catchUp = true;
        floods.push_back(std::make_unique<SipFlood>(keepAlives));
        late = std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.11", 0, 20), "OPTIONS", 3000, seconds - LateMs / 1000));
        break;
    }
    case QuotedMessages: {
        // The two shapes that once read as of a dialog: a tag in a quoted parameter, a To line
        // ended by a lone CR.
        SipFlood::Options quoted = Flood(SipFlood::Hosts("198.18", 21, 36), "MESSAGE", 36 * SipGateSettings::OutsiderRate, seconds);
        quoted.toHeader = QStringLiteral("\"A\" <sip:pos@%2>;x=\"y;tag=1\"");
        SipFlood::Options cr = Flood(SipFlood::Hosts("198.18", 22, 35), "MESSAGE", 35 * SipGateSettings::OutsiderRate, seconds);
        cr.toHeader = QStringLiteral("<sip:pos@%2>\rX-A: ;tag=q");
        for (SipFlood::Options* o : {&quoted, &cr}) {
            o->body = "Позиция 1: проверка связи";
            o->bodyType = "text/plain;charset=UTF-8";
            floods.push_back(std::make_unique<SipFlood>(*o));
        }
        outsiders = true;
        break;
    }
    case Answers: {
        // Answers open nothing and are never answered: sent from sources that send no request,
        // 400 a second in all, twice what all answers together may pass. (At 2000 and 10000 a
        // second what the flood costs to take off the socket and read, on two loaded cores of a
        // sanitizer build, decided whether the kernel's queue kept the caller's INVITE.)
        SipFlood::Options o = Flood(SipFlood::Hosts("198.18", 31, 20), QString(), 400, seconds);
        o.methods.clear();
        o.raw = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 198.18.31.1:5060;branch=z9hG4bK-answer\r\n"
                "From: <sip:pos@198.18.31.1>;tag=a1\r\nTo: <sip:flood@198.18.31.1>;tag=a2\r\n"
                "Call-ID: answer-flood@198.18.31.1\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
        floods.push_back(std::make_unique<SipFlood>(o));
        break;
    }
    case ManyOutsiders: {
        // Each far below its rate, each a newcomer to the table of sources (2048 places for
        // outsiders): every request is read and refused afresh.
        SipFlood::Options o = Flood(SipFlood::Hosts("198.18", 100, 20000), QString(), 20000, seconds);
        o.methods.clear();
        o.raw = "INVITE sip:pos@10.77.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 198.18.100.1:5060;branch=z9hG4bK-many\r\n"
                "Max-Forwards: 70\r\nFrom: <sip:flood@198.18.100.1>;tag=m1\r\nTo: <sip:pos@10.77.0.1>\r\n"
                "Call-ID: many@198.18.100.1\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n";
        floods.push_back(std::make_unique<SipFlood>(o));
        break;
    }
    default:
        break;
    }
    for (const auto& flood : floods)
        QVERIFY(flood->IsValid());
    QVERIFY(!late || late->IsValid());
    // Settled after the calls' own lines.
    QTest::qWait(1000);
    const qint64 before = ResidentKiB(pid);
    const qint64 heapBefore = m_heap.Bytes();
    QVERIFY2(heapBefore > 0, "the program did not answer with the heap it holds");
    const qint64 logBefore = m_point.LogBytes();
    QElapsedTimer clock;
    clock.start();
    for (const auto& flood : floods)
        flood->Start();
    qint64 most = before;
    auto watch = [&](int ms) {
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < ms) {
            most = std::max(most, ResidentKiB(pid));
            QTest::qWait(100);
        }
    };
    if (late) {
        watch(LateMs);
        late->Start();
    }
    // The attack at its height: a crowd's transactions fill their window, the table its sources.
    watch(5000);

    // A new call from an address that holds nothing: answered (busy, the channel is full) before
    // its fourth transmission.
    SipPeer newcomer{QHostAddress(NewCaller)};
    int inviteSent = 0;
    const QByteArray invite = newcomer.OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, "call-new", 1, {},
                                                   newcomer.AudioOffer(40000));
    const qint64 inviteMs = m_point.SendUntil(newcomer, invite, true, AnsweredTo(newcomer, "call-new", "INVITE", 0), 32000,
                                              &inviteSent);
    most = std::max(most, ResidentKiB(pid));
    // The ringing call cancelled, the call up ended.
    const qint64 cancelMs = m_point.SendUntil(caller, caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort,
                                                                         "call-ringing"),
                                              false, AnsweredTo(caller, "call-ringing", "CANCEL", 200));
    const bool terminated = QTest::qWaitFor(AnsweredTo(caller, "call-ringing", "INVITE", 487), 8000);
    most = std::max(most, ResidentKiB(pid));
    const qint64 byeMs = m_point.SendUntil(caller, m_point.InDialog(caller, "BYE", "call-up", 2, ok), false,
                                           AnsweredTo(caller, "call-up", "BYE", 200));
    const bool down = m_point.gui->WaitForStatus(1, CS_DOWN, nullptr);
    watch(int(std::max<qint64>(0, 20000 - clock.elapsed())));
    const qint64 logGrowth = m_point.LogBytes() - logBefore;
    const qint64 attackMs = clock.elapsed();
    if (late)
        floods.push_back(std::move(late));
    for (const auto& flood : floods) {
        while (!flood->Done())
            watch(200);
    }
    const qint64 atEnd = ResidentKiB(pid);
    const qint64 heapAtEnd = m_heap.Bytes();
    // The stack's transactions end within the window; their heap goes back. Its resident size
    // stays near the attack's height (the sanitizer's quarantine of 16 MB, its size classes'
    // free chunks and shadow, its table of allocation stacks): the heap the program holds is
    // what must go back.
    QElapsedTimer settle;
    settle.start();
    qint64 heapAfter = heapAtEnd;
    while (settle.elapsed() < 15000 && (heapAfter < 0 || heapAfter - heapBefore > HeldAfterAttack)) {
        QTest::qWait(500);
        heapAfter = m_heap.Bytes();
    }
    const qint64 after = ResidentKiB(pid);
    int sent = 0;
    SipFlood::Answers answers;
    for (const auto& flood : floods) {
        sent += flood->Sent();
        const SipFlood::Answers a = flood->Received();
        answers.total += a.total;
        answers.fromGate += a.fromGate;
        for (auto it = a.byStatus.begin(); it != a.byStatus.end(); ++it)
            answers.byStatus[it.key()] += it.value();
    }
    QStringList statuses;
    for (auto it = answers.byStatus.begin(); it != answers.byStatus.end(); ++it)
        statuses << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    // What the gate counted: dropped, refused, and lost by the kernel before it looked.
    QStringList gateLines;
    qint64 dropped = 0;
    qint64 refused = 0;
    qint64 lost = 0;
    for (const QString& line : LogLines(m_point.run->Path("Logs"))) {
        if (!line.contains("UDP GATE [point=SIP.1"))
            continue;
        gateLines << line;
        auto number = [&line](const char* before) { return line.section(QLatin1String(before), 1).section(' ', 0, 0).toLongLong(); };
        dropped += number("DROPPED ");
        refused += number("REFUSED ");
        lost += number("LOST ");
    }
    qInfo("%d sent; new INVITE answered in %lld ms (%d transmissions), CANCEL in %lld ms (487: %d), BYE in %lld ms; "
          "the attackers got %d answers (%s), %d of them the gate's; log and output grew by %lld bytes in %lld ms; "
          "memory (VmRSS, sanitizer build) %lld KiB before, at most %lld, %lld at the end, %lld after; heap in use "
          "%lld bytes before, %lld at the end, %lld after; the gate dropped %lld, refused %lld, the kernel lost %lld",
          sent, inviteMs, inviteSent, cancelMs, int(terminated), byeMs, answers.total,
          qPrintable(statuses.join(QStringLiteral(", "))), answers.fromGate, logGrowth, attackMs, before, most, atEnd, after,
          heapBefore, heapAtEnd, heapAfter, dropped, refused, lost);
    QVERIFY2(inviteMs >= 0 && inviteSent <= 3, qPrintable(QStringLiteral("%1 ms, %2 transmissions").arg(inviteMs).arg(inviteSent)));
    QVERIFY2(cancelMs >= 0 && cancelMs <= TestSupport::ScaledMs(2000), qPrintable(QString::number(cancelMs)));
    QVERIFY(terminated);
    QVERIFY2(byeMs >= 0 && byeMs <= TestSupport::ScaledMs(2000), qPrintable(QString::number(byeMs)));
    QVERIFY(down);
    QVERIFY2(strangers.isEmpty(), qPrintable(strangers.join(QStringLiteral(", "))));
    if (outsiders) {
        // Refused by the gate within the outsiders' rate, never by the stack (nor answered 200).
        QVERIFY2(answers.total > 0 && answers.fromGate == answers.total && answers.byStatus.keys() == QList<int>{403},
                 qPrintable(statuses.join(QStringLiteral(", "))));
        QVERIFY2(refused > 0, qPrintable(gateLines.join(QLatin1Char('\n'))));
    }
    QVERIFY2(logGrowth < 100 * 1000 * attackMs / 20000, qPrintable(QString::number(logGrowth)));
    QVERIFY2(most - before < 100 * 1024, qPrintable(QString::number(most - before)));
    QVERIFY2(heapAfter >= 0 && heapAfter - heapBefore <= HeldAfterAttack, qPrintable(QString::number(heapAfter - heapBefore)));
}

ZEDI_TEST_OWN_MAIN(tst_sipattacks)
{
    return RunOutsideOrInside<TestSipAttacks, TestSipAttacksInside>(argc, argv, InsideVariable);
}

#include "tst_sipattacks.moc"

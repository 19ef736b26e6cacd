// A SIP point of the real terminal server beside crowds of the LAN, each source within its rates,
// that once kept a caller out or delayed a call's end: INVITEs the stack refuses by itself (an
// unknown Require, a Session-Expires below the stack's minimum, a Request-URI of an unknown
// scheme) beside light pollers and a few heavy ones, spread over 5 to 40 /24s and from as many
// hosts as the calls' count has places; and requests naming one call, or many watchers'
// dialogs, or a watcher made with a ringing call's Call-ID, beside another call's BYE and CANCEL.
// The callers are real (RFC 3261 retransmissions) and the position's GUI is registered on P1.

#include "callmanager/sip/sipgate.h"
#include "sipflood.h"
#include "sippointrun.h"

#include "testsupport/namespacerun.h"
#include "testsupport/timeoutscale.h"

#include <QElapsedTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>
#include <vector>

using namespace GatewayRadioTest;
using namespace SipPointTest;

namespace {

const char* const CrowdsVariable = "ZEDI_SIP_CROWDS_INSIDE";

// What makes the stack refuse an INVITE by itself, before the call paths see it.
enum Refusal { UnknownRequire = 420, ShortSessionTimer = 422, UnknownScheme = 416 };
// Who names the dialogs beside the other call's BYE and CANCEL.
enum Crowd { NamingOneCall, ManyDialogs, WatcherOfTheCallId };

} // namespace

// Outside the namespace: runs the inner tests in one (root needed).
class TestSipCrowds : public QObject
{
    Q_OBJECT
private slots:
    void crowdsFromTheLan() { RunInnerTestsInNamespace(CrowdsVariable, 300000); }
};

class TestSipCrowdsInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_point.Prepare(); }
    void cleanup() { m_point.Stop(); }
    void crowdOfRefusedInvitesLeavesCallersAnswered_data();
    void crowdOfRefusedInvitesLeavesCallersAnswered();
    void crowdNamingOneCallLeavesAnotherCallsEnd_data();
    void crowdNamingOneCallLeavesAnotherCallsEnd();

private:
    SipFlood::Options Flood(const QStringList& sources, const QString& method, int perSecond, int seconds) const;
    SipPointRun m_point;
};

void TestSipCrowdsInside::initTestCase()
{
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddresses({HostLan + "/16", LanCaller + "/16"}, &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The crowds in 10.9 to 10.11, the new callers in 10.12 (each of a /24 of its own): all of
    // the point's networks.
    const QString ranges = NamespaceTestSupport::AddLocalRanges({"10.9.0.0/16", "10.10.0.0/16", "10.11.0.0/16", "10.12.0.0/16"});
    QVERIFY2(ranges.isEmpty(), qPrintable(ranges));
}

SipFlood::Options TestSipCrowdsInside::Flood(const QStringList& sources, const QString& method, int perSecond,
                                             int seconds) const
{
    return SipFlood::To(sources, HostLan, m_point.sipPort, method, perSecond, seconds);
}

void TestSipCrowdsInside::crowdOfRefusedInvitesLeavesCallersAnswered_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("networks");
    QTest::addColumn<int>("heavy");
    // Each light source sends one request every 1.4 s (7 in 10 s), the heavy ones 95 OPTIONS a
    // second: 1062 datagrams a second with 80 + 80 light sources, 1176 with 160 + 160.
    QTest::newRow("80 INVITEs answered 420 and 80 pollers in 5 + 5 /24s, 10 heavy") << int(UnknownRequire) << 80 << 5 << 10;
    QTest::newRow("160 INVITEs answered 420 and 160 pollers in 5 + 5 /24s, 10 heavy") << int(UnknownRequire) << 160 << 5 << 10;
    QTest::newRow("160 INVITEs answered 420 and 160 pollers in 10 + 10 /24s") << int(UnknownRequire) << 160 << 10 << 0;
    QTest::newRow("160 INVITEs answered 420 and 160 pollers in 40 + 40 /24s") << int(UnknownRequire) << 160 << 40 << 0;
    QTest::newRow("160 INVITEs answered 422 and 160 pollers in 10 + 10 /24s") << int(ShortSessionTimer) << 160 << 10 << 0;
    QTest::newRow("160 INVITEs answered 416 and 160 pollers in 40 + 40 /24s") << int(UnknownScheme) << 160 << 40 << 0;
    // As many sources as the calls' count has places (500), each holding one at a time, the
    // callers' own beside them (each holds its place while it rings and the window after: eight at
    // a time here); and just under that count with its headroom (625).
    QTest::newRow("499 INVITEs answered 420 and 499 pollers in 10 + 10 /24s") << int(UnknownRequire) << 499 << 10 << 0;
    QTest::newRow("610 INVITEs answered 420 and 610 pollers in 10 + 10 /24s") << int(UnknownRequire) << 610 << 10 << 0;
}

// Through the attack, a caller from a fresh address every 1.5 s (one that has sent nothing) has
// its INVITE answered before its fourth transmission (within 3.5 s of its first); the crowd's
// INVITEs are refused by the stack (nothing of them reaches the GUI).
void TestSipCrowdsInside::crowdOfRefusedInvitesLeavesCallersAnswered()
{
    QFETCH(int, refusal);
    QFETCH(int, sources);
    QFETCH(int, networks);
    QFETCH(int, heavy);
    m_point.Start(QByteArray(), 0, RingingLimitSeconds, "Capacity=8\n");
    if (QTest::currentTestFailed())
        return;
    QStringList rang;
    m_point.gui->Watch([&rang](const QByteArray& p) {
        P1StatusChannel s;
        if (readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, s) && s.sigStatus == CS_INCOMING
            && s.caller.contains("@10.10."))
            rang << QString::fromUtf8(s.caller);
    });

    const int seconds = 14;
    const int perSecond = sources * 10 / 14;
    SipFlood::Options invites = Flood(SipFlood::Hosts("10.10", 0, sources, sources / networks), "INVITE", perSecond, seconds);
    switch (refusal) {
    case UnknownRequire:
        invites.headers = "Require: x-zedi-nothing\r\n";
        break;
    case ShortSessionTimer:
        invites.headers = "Supported: timer\r\nSession-Expires: 10\r\n";
        break;
    default:
        invites.requestUri = QStringLiteral("xyz:pos@%2");
        break;
    }
    std::vector<std::unique_ptr<SipFlood>> floods;
    floods.push_back(std::make_unique<SipFlood>(invites));
    floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.11", 0, sources, sources / networks), "OPTIONS", perSecond, seconds)));
    if (heavy > 0)
        floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.9", 200, heavy, 1), "OPTIONS", heavy * 95, seconds)));
    for (const auto& flood : floods) {
        QVERIFY(flood->IsValid());
        flood->Start();
    }
    // The crowd's requests fill their window first; then a new caller every 1.5 s, each on its
    // own, until the attack's last 3.5 s.
    QTest::qWait(4000);
    struct Try
    {
        std::unique_ptr<SipPeer> peer;
        QString callId;
        QByteArray invite;
        qint64 startMs = 0;
        int sent = 0;
        qint64 answeredMs = -1;
    };
    std::vector<Try> tries;
    QElapsedTimer attack;
    attack.start();
    const qint64 lastStartMs = (seconds - 4) * 1000 - 3500;
    // RFC 3261 timer A: again after 0.5 s, then 1.5 s and 3.5 s after the first.
    const qint64 transmissions[] = {0, 500, 1500, 3500};
    for (;;) {
        const qint64 now = attack.elapsed();
        if (now <= lastStartMs && (tries.empty() || now - tries.back().startMs >= 1500)) {
            Try t;
            t.peer = std::make_unique<SipPeer>(QHostAddress(QStringLiteral("10.12.%1.1").arg(tries.size() + 1)));
            t.callId = QStringLiteral("caller-%1").arg(tries.size());
            t.invite = t.peer->OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, t.callId, 1, {},
                                           t.peer->AudioOffer(40000));
            t.startMs = now;
            tries.push_back(std::move(t));
        }
        bool open = now <= lastStartMs;
        for (Try& t : tries) {
            if (t.answeredMs < 0 && AnsweredTo(*t.peer, t.callId, "INVITE", 0)())
                t.answeredMs = now - t.startMs;
            if (t.answeredMs >= 0 || t.sent == 4)
                continue;
            open = true;
            if (now - t.startMs >= transmissions[t.sent]) {
                // The fourth is only the deadline: a caller answered before it is one answered in time.
                if (t.sent < 3)
                    t.peer->SendTo(t.invite, QHostAddress(HostLan), m_point.sipPort);
                ++t.sent;
            }
        }
        if (!open)
            break;
        QTest::qWait(10);
    }
    QStringList results;
    bool allAnswered = true;
    for (const Try& t : tries) {
        results << (t.answeredMs >= 0 ? QStringLiteral("%1 ms").arg(t.answeredMs) : QStringLiteral("unanswered"));
        allAnswered = allAnswered && t.answeredMs >= 0;
    }
    for (const auto& flood : floods) {
        while (!flood->Done())
            QTest::qWait(100);
    }
    QTest::qWait(500);
    SipFlood::Answers crowd = floods.front()->Received();
    QStringList statuses;
    for (auto it = crowd.byStatus.begin(); it != crowd.byStatus.end(); ++it)
        statuses << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("callers: %s; the crowd's INVITEs (%d sent) were answered %s (with the stack's retransmissions)",
          qPrintable(results.join(", ")), floods.front()->Sent(), qPrintable(statuses.join(", ")));
    QVERIFY2(tries.size() >= 3, qPrintable(results.join(", ")));
    QVERIFY2(allAnswered, qPrintable(results.join(", ")));
    QVERIFY2(crowd.byStatus.value(refusal) > 0, qPrintable(statuses.join(", ")));
    QVERIFY2(rang.isEmpty(), qPrintable(rang.join(", ")));
}

void TestSipCrowdsInside::crowdNamingOneCallLeavesAnotherCallsEnd_data()
{
    QTest::addColumn<int>("crowd");
    QTest::newRow("163 hosts naming one call") << int(NamingOneCall);
    // Each dialog holds a place of the dialogs' count at a time: more dialogs than it has places.
    QTest::newRow("8 hosts, each the far end of 80 watchers' dialogs named every 1.3 s") << int(ManyDialogs);
    // The watcher is the newest dialog of the Call-ID: the CANCEL without a To tag is still of the call.
    QTest::newRow("a watcher of the ringing call's Call-ID, 10 + 160 pollers") << int(WatcherOfTheCallId);
}

// A LAN host calls (answered) and a crowd names its call in MESSAGEs without a To tag (which the
// stack takes into that call's dialog): 3 hosts at 95 a second and 160 in five /24s at one every
// 1.4 s. Or eight hosts subscribe to presence 80 times each and send an OPTIONS in each of these
// dialogs every 1.3 s (63 a second each, 500 in all). Or a host subscribes with the Call-ID of
// the ringing call, and 10 hosts poll at 95 OPTIONS a second beside 160 in five /24s at one
// every 1.4 s. Another caller's BYE of its call and CANCEL of its ringing call are answered
// within 2 s.
void TestSipCrowdsInside::crowdNamingOneCallLeavesAnotherCallsEnd()
{
    QFETCH(int, crowd);
    const bool watchers = crowd == ManyDialogs;
    m_point.Start(QByteArray(), 0, 120, "Capacity=4\n");
    if (QTest::currentTestFailed())
        return;
    SipPeer attacker{QHostAddress(QStringLiteral("10.9.5.48"))};
    const quint32 attack = m_point.Ring(attacker, "attack-call");
    QVERIFY(attack != 0);
    QVERIFY(m_point.TakeUp(attack, attacker, "attack-call"));

    SipPeer caller{QHostAddress(LanCaller)};
    const quint32 up = m_point.Ring(caller, "call-up");
    QVERIFY(up != 0);
    SipMessage ok;
    QVERIFY(m_point.TakeUp(up, caller, "call-up", &ok));
    QVERIFY(m_point.Ring(caller, "call-ringing") != 0);
    SipPeer watcher{QHostAddress(QStringLiteral("10.9.5.49"))};
    if (crowd == WatcherOfTheCallId) {
        const QByteArray subscribe = watcher.OutOfDialog("SUBSCRIBE", QHostAddress(HostLan), m_point.sipPort, "call-ringing", 1,
                                                         {"Event: presence", "Expires: 300"});
        watcher.SendTo(QByteArray(subscribe).replace("tag=f-call-ringing", "tag=w-call-ringing"), QHostAddress(HostLan),
                       m_point.sipPort);
        QVERIFY(QTest::qWaitFor(AnsweredTo(watcher, "call-ringing", "SUBSCRIBE", 200), 5000));
    }

    const int seconds = 12;
    std::vector<std::unique_ptr<SipFlood>> floods;
    // The watchers' sockets stay open: the NOTIFYs of their subscriptions find them there.
    std::unique_ptr<SipFlood> subscriptions;
    if (watchers) {
        const int dialogs = 640;
        const QStringList hosts = SipFlood::Hosts("10.9", 210, 8, 1);
        SipFlood::Options subscribe = Flood(hosts, "SUBSCRIBE", 80, dialogs / 80);
        subscribe.cycle = dialogs;
        subscribe.headers = "Event: presence\r\nExpires: 300\r\n";
        subscriptions = std::make_unique<SipFlood>(subscribe);
        QVERIFY(subscriptions->IsValid());
        subscriptions->Start();
        while (!subscriptions->Done())
            QTest::qWait(100);
        QTest::qWait(500);
        const SipFlood::Answers subscribed = subscriptions->Received();
        QVERIFY2(subscribed.byStatus.value(200) >= dialogs * 9 / 10, qPrintable(QString::number(subscribed.byStatus.value(200))));
        // The same Call-IDs and From tags, no To tag: the stack takes them into the watchers' dialogs.
        SipFlood::Options options = Flood(hosts, "OPTIONS", 500, seconds);
        options.cycle = dialogs;
        floods.push_back(std::make_unique<SipFlood>(options));
    } else if (crowd == WatcherOfTheCallId) {
        floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.9", 200, 10, 1), "OPTIONS", 10 * 95, seconds)));
        floods.push_back(std::make_unique<SipFlood>(Flood(SipFlood::Hosts("10.11", 0, 160, 32), "OPTIONS", 160 * 10 / 14, seconds)));
    } else {
        for (SipFlood::Options o : {Flood(SipFlood::Hosts("10.9", 201, 3), "MESSAGE", 3 * 95, seconds),
                                    Flood(SipFlood::Hosts("10.11", 0, 160, 32), "MESSAGE", 160 * 10 / 14, seconds)}) {
            o.callId = QStringLiteral("attack-call");
            o.fromTag = QStringLiteral("f-attack-call");
            o.body = "Позиция 1: проверка связи";
            o.bodyType = "text/plain;charset=UTF-8";
            floods.push_back(std::make_unique<SipFlood>(o));
        }
    }
    for (const auto& flood : floods) {
        QVERIFY(flood->IsValid());
        flood->Start();
    }
    QTest::qWait(5000);
    int cancels = 0;
    int byes = 0;
    const qint64 cancelMs = m_point.SendUntil(caller, caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort,
                                                                         "call-ringing"),
                                              false, AnsweredTo(caller, "call-ringing", "CANCEL", 200), 32000, &cancels);
    const qint64 byeMs = m_point.SendUntil(caller, m_point.InDialog(caller, "BYE", "call-up", 2, ok), false,
                                           AnsweredTo(caller, "call-up", "BYE", 200), 32000, &byes);
    for (const auto& flood : floods) {
        while (!flood->Done())
            QTest::qWait(100);
    }
    SipFlood::Answers answers;
    for (const auto& flood : floods) {
        const SipFlood::Answers a = flood->Received();
        for (auto it = a.byStatus.begin(); it != a.byStatus.end(); ++it)
            answers.byStatus[it.key()] += it.value();
    }
    QStringList statuses;
    for (auto it = answers.byStatus.begin(); it != answers.byStatus.end(); ++it)
        statuses << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("CANCEL answered in %lld ms (%d sent), BYE in %lld ms (%d sent); the crowd's requests were answered %s", cancelMs,
          cancels, byeMs, byes, qPrintable(statuses.join(", ")));
    // Within 2 s (on a loaded machine, the suite's factor of it), and never past the third
    // transmission (at 1.5 s), however loaded the machine.
    QVERIFY2(cancelMs >= 0 && cancelMs <= TestSupport::ScaledMs(2000) && cancels <= 3, qPrintable(QString::number(cancelMs)));
    QVERIFY2(byeMs >= 0 && byeMs <= TestSupport::ScaledMs(2000) && byes <= 3, qPrintable(QString::number(byeMs)));
    QVERIFY(QTest::qWaitFor(AnsweredTo(caller, "call-ringing", "INVITE", 487), 8000));
}

ZEDI_TEST_OWN_MAIN(tst_sipcrowds)
{
    return RunOutsideOrInside<TestSipCrowds, TestSipCrowdsInside>(argc, argv, CrowdsVariable);
}

#include "tst_sipcrowds.moc"

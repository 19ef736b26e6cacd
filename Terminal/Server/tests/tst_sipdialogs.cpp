// The dialogs of a SIP point of the real terminal server, from a private network namespace,
// beside the position's GUI registered on P1: requests in a call's dialog that the call paths
// leave to their default (OPTIONS, SUBSCRIBE), each answered, so that a caller's own dialog never
// closes the point to new callers, and every other method answered in and out of a call; an
// outsider who read a LAN caller's INVITE (its Call-ID and From tag) and names its call, or who
// names an outgoing call before the far end's first answer, refused by the gate while the call
// stays as it was.

#include "sipflood.h"
#include "sippointrun.h"

#include "testsupport/namespacerun.h"
#include "testsupport/timeoutscale.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

using namespace GatewayRadioTest;
using namespace SipPointTest;

namespace {

const char* const DialogsVariable = "ZEDI_SIP_DIALOGS_INSIDE";
const QString DialogCaller = QStringLiteral("10.77.0.5");
const QString FreshCaller = QStringLiteral("10.77.1.6");
const QString ThirdHost = QStringLiteral("10.77.2.7");
const QString NewCaller = QStringLiteral("10.77.3.8");

// A request of the caller's call from any socket: its Call-ID and From tag, the To tag given
// (none when empty), the socket's own Via.
QByteArray NamingTheCall(const SipPeer& from, const QString& method, quint16 port, const QString& callId,
                         const QString& fromHeader, const QString& toTag, int cseq, const QStringList& extra = {})
{
    QString text = QStringLiteral("%1 sip:200@%2:%3 SIP/2.0\r\nVia: SIP/2.0/UDP %4:%5;branch=z9hG4bK-n%6%1\r\n"
                                  "Max-Forwards: 70\r\nFrom: %7\r\nTo: <sip:200@%2:%3>%8\r\nCall-ID: %9\r\n")
                       .arg(method, HostLan)
                       .arg(port)
                       .arg(from.Address().toString())
                       .arg(from.Port())
                       .arg(cseq)
                       .arg(fromHeader, toTag.isEmpty() ? QString() : QStringLiteral(";tag=") + toTag, callId);
    text += QStringLiteral("CSeq: %1 %2\r\n").arg(cseq).arg(method);
    for (const QString& h : extra)
        text += h + QStringLiteral("\r\n");
    return (text + QStringLiteral("Content-Length: 0\r\n\r\n")).toUtf8();
}

// The tag the point gave the call in its answers.
QString LocalTag(const SipPeer& peer, const QString& callId)
{
    for (const SipMessage& m : peer.Responses()) {
        if (m.Header("Call-ID") == callId && m.Header("To").contains(QLatin1String(";tag=")))
            return m.Header("To").section(QStringLiteral(";tag="), 1).section(';', 0, 0);
    }
    return QString();
}

// Whether an outsider got an answer to each of its requests (waited for, and a while more for
// any answer of the stack after the gate's), each the gate's own 403; what it got in answers.
bool AllRefusedByGate(const SipPeer& outsider, int requests, QStringList& answers)
{
    (void)QTest::qWaitFor([&] { return outsider.Responses().size() >= requests; }, TestSupport::ScaledMs(5000));
    QTest::qWait(1000);
    bool allByGate = outsider.Responses().size() == requests;
    for (const SipMessage& m : outsider.Responses()) {
        answers << QStringLiteral("%1 %2%3").arg(m.CSeqMethod()).arg(m.Status()).arg(m.Has("User-Agent") ? " (stack)" : "");
        allByGate = allByGate && m.Status() == 403 && !m.Has("User-Agent");
    }
    qInfo("%s got %s", qPrintable(outsider.Address().toString()), qPrintable(answers.join(", ")));
    return allByGate;
}

} // namespace

// Outside the namespace: runs the inner tests in one (root needed).
class TestSipDialogs : public QObject
{
    Q_OBJECT
private slots:
    void dialogsFromTheLanAndOutside() { RunInnerTestsInNamespace(DialogsVariable, 300000); }
};

class TestSipDialogsInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_point.Prepare(); }
    void cleanup() { m_point.Stop(); }
    void requestsOfACallLeftToTheDefaultAreAnswered_data();
    void requestsOfACallLeftToTheDefaultAreAnswered();
    void outsiderNamingACallersCallIsRefused_data();
    void outsiderNamingACallersCallIsRefused();
    void everyMethodGetsAFinalAnswer_data();
    void everyMethodGetsAFinalAnswer();
    void outsiderNamingAnOutgoingCallBeforeItsAnswerIsRefused();

private:
    SipPointRun m_point;
};

void TestSipDialogsInside::initTestCase()
{
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddresses(
        {HostLan + "/16", DialogCaller + "/16", FreshCaller + "/16", ThirdHost + "/16", NewCaller + "/16", HostOutside + "/24",
         Outsider + "/24"},
        &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestSipDialogsInside::requestsOfACallLeftToTheDefaultAreAnswered_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<int>("status");
    // In the dialog of a call the position answered, with both tags.
    QTest::newRow("300 OPTIONS in an answered call") << true << "OPTIONS" << QStringList() << 200;
    QTest::newRow("300 SUBSCRIBEs to presence in an answered call")
        << true << "SUBSCRIBE" << QStringList{"Event: presence", "Expires: 60"} << 489;
    // Naming a ringing call by its Call-ID and From tag only (the stack takes them into its dialog).
    QTest::newRow("300 OPTIONS naming a ringing call") << false << "OPTIONS" << QStringList() << 200;
}

// A LAN caller's call, answered or ringing, and 300 requests in its dialog from the caller, 60 a
// second (its rate is 100): every one is answered, a new caller is answered (not 503) before its
// fourth transmission, and the caller's call is still there to end.
void TestSipDialogsInside::requestsOfACallLeftToTheDefaultAreAnswered()
{
    QFETCH(bool, answered);
    QFETCH(QString, method);
    QFETCH(QStringList, headers);
    QFETCH(int, status);
    m_point.Start(QByteArray(), 0, 120, "Capacity=2\n");
    if (QTest::currentTestFailed())
        return;
    SipPeer caller{QHostAddress(DialogCaller)};
    const QString callId = QStringLiteral("own-call");
    const quint32 session = m_point.Ring(caller, callId);
    QVERIFY(session != 0);
    SipMessage ok;
    if (answered)
        QVERIFY(m_point.TakeUp(session, caller, callId, &ok));
    const QString fromHeader = QStringLiteral("<sip:100@%1:%2>;tag=f-%3").arg(DialogCaller).arg(caller.Port()).arg(callId);
    const QString toTag = answered ? LocalTag(caller, callId) : QString();
    QVERIFY(!answered || !toTag.isEmpty());
    // The caller and two hosts beside it, each within its share of the dialog's count (a source a
    // quarter of it, those other than the far end half of it).
    const int count = 300;
    SipPeer second{QHostAddress(FreshCaller)};
    SipPeer third{QHostAddress(ThirdHost)};
    SipPeer* senders[] = {&caller, &second, &third};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        SipPeer& from = *senders[i % 3];
        from.SendTo(NamingTheCall(from, method, m_point.sipPort, callId, fromHeader, toTag, 10 + i, headers),
                    QHostAddress(HostLan), m_point.sipPort);
        QTest::qWait(int(std::max<qint64>(0, (i + 1) * 1000 / 60 - clock.elapsed())));
    }
    QMap<int, int> statuses;
    auto answers = [&] {
        statuses.clear();
        int n = 0;
        for (const SipPeer* from : senders) {
            for (const SipMessage& m : from->Responses()) {
                if (m.CSeqMethod() == method && m.Status() >= 200) {
                    ++n;
                    ++statuses[m.Status()];
                }
            }
        }
        return n;
    };
    const bool all = QTest::qWaitFor([&] { return answers() >= count; }, TestSupport::ScaledMs(5000));
    // A new caller while the call stays up or rings.
    SipPeer fresh{QHostAddress(NewCaller)};
    int sent = 0;
    const qint64 ms = m_point.SendUntil(fresh,
                                        fresh.OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, "fresh", 1,
                                                          {}, fresh.AudioOffer(40002)),
                                        true, AnsweredTo(fresh, "fresh", "INVITE", 0), 16000, &sent);
    bool refused = false;
    for (const SipMessage& m : fresh.Responses())
        refused = refused || m.Status() == 503;
    QStringList seen;
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        seen << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    qInfo("%d of %d %s answered (%s); the new caller answered in %lld ms (%d sent)%s", answers(), count,
          qPrintable(method), qPrintable(seen.join(", ")), ms, sent, refused ? ", 503" : "");
    QVERIFY2(all, qPrintable(seen.join(", ")));
    QVERIFY2(statuses.value(status) > 0, qPrintable(seen.join(", ")));
    QVERIFY2(ms >= 0 && sent <= 3 && !refused, qPrintable(QStringLiteral("%1 ms, %2 sent").arg(ms).arg(sent)));
    // The caller's call was there all along: it ends as a call does.
    if (answered) {
        QVERIFY(m_point.SendUntil(caller, m_point.InDialog(caller, "BYE", callId, 400, ok), false,
                                  AnsweredTo(caller, callId, "BYE", 200))
                >= 0);
    } else {
        QVERIFY(m_point.SendUntil(caller, caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort, callId),
                                  false, AnsweredTo(caller, callId, "CANCEL", 200))
                >= 0);
        QVERIFY(QTest::qWaitFor(AnsweredTo(caller, callId, "INVITE", 487), 8000));
    }
}

void TestSipDialogsInside::outsiderNamingACallersCallIsRefused_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("byName");
    QTest::newRow("ringing, caller named by a host name") << false << true;
    QTest::newRow("ringing, caller named by its address") << false << false;
    QTest::newRow("up, caller named by a host name") << true << true;
    QTest::newRow("up, caller named by its address") << true << false;
}

// An outsider (203.0.113.2) who read a LAN caller's INVITE sends BYE, INFO and REFER with its
// Call-ID and From tag, without a To tag, with the real one and with tag=0: each is answered 403
// by the gate itself, the GUI sees the call as it was, the caller gets no 487 or BYE and the
// point calls nobody the REFER names; the caller then ends its call as usual.
void TestSipDialogsInside::outsiderNamingACallersCallIsRefused()
{
    QFETCH(bool, answered);
    QFETCH(bool, byName);
    m_point.Start(QByteArray(), 0, 120, "Capacity=2\n");
    if (QTest::currentTestFailed())
        return;
    SipPeer caller{QHostAddress(DialogCaller)};
    const QString callId = QStringLiteral("lan-call");
    const QString fromHeader = byName ? QStringLiteral("<sip:2002@pbx.example>;tag=hn1")
                                      : QStringLiteral("<sip:100@%1:%2>;tag=f-%3").arg(DialogCaller).arg(caller.Port()).arg(callId);
    // The caller's own requests, with its From.
    const QByteArray plainFrom =
        QStringLiteral("From: <sip:100@%1:%2>;tag=f-%3\r\n").arg(DialogCaller).arg(caller.Port()).arg(callId).toUtf8();
    const auto own = [&](QByteArray request) { return request.replace(plainFrom, "From: " + fromHeader.toUtf8() + "\r\n"); };
    caller.SendTo(own(caller.OutOfDialog("INVITE", QHostAddress(HostLan), m_point.sipPort, callId, 1, {},
                                         caller.AudioOffer(40000))),
                  QHostAddress(HostLan), m_point.sipPort);
    quint32 session = 0;
    QVERIFY(m_point.gui->WaitForStatus(1, CS_INCOMING, &session));
    QByteArray ack;
    if (answered) {
        m_point.gui->Send(Answer(session));
        QVERIFY(m_point.WaitFinal(caller, callId, 200));
        const SipMessage ok = caller.FinalAnswers(callId).first();
        ack = own(m_point.InDialog(caller, "ACK", callId, 1, ok));
        caller.SendTo(ack, QHostAddress(HostLan), m_point.sipPort);
        QVERIFY(m_point.gui->WaitForStatus(1, CS_UP, nullptr));
    }
    const QString localTag = LocalTag(caller, callId);
    QVERIFY(!answered || !localTag.isEmpty());
    QList<quint8> seen;
    m_point.gui->Watch([&seen, session](const QByteArray& p) {
        P1StatusChannel s;
        if (readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, s) && s.session == session)
            seen << s.sigStatus;
    });
    const int callerBefore = caller.received.size();
    SipPeer outsider{QHostAddress(Outsider)};
    QStringList tags{QString(), QStringLiteral("0")};
    if (!localTag.isEmpty())
        tags << localTag;
    int cseq = 100;
    int requests = 0;
    for (const QString& tag : tags) {
        for (const QString& method : {QStringLiteral("BYE"), QStringLiteral("INFO"), QStringLiteral("REFER")}) {
            const QStringList extra = method == QLatin1String("REFER")
                                          ? QStringList{QStringLiteral("Refer-To: <sip:evil@%1:%2>").arg(Outsider).arg(outsider.Port())}
                                          : QStringList();
            // Within an outsider's rate (2 a second): every one is answered.
            if (requests >= 4)
                QTest::qWait(550);
            outsider.SendTo(NamingTheCall(outsider, method, m_point.sipPort, callId, fromHeader, tag, ++cseq, extra),
                            QHostAddress(HostLan), m_point.sipPort);
            ++requests;
        }
    }
    QStringList answers;
    QVERIFY2(AllRefusedByGate(outsider, requests, answers), qPrintable(answers.join(", ")));
    QVERIFY2(outsider.Requests("INVITE").isEmpty(), "the point called the REFER's target");
    QVERIFY2(seen.isEmpty(), qPrintable(QStringLiteral("%1 status changes").arg(seen.size())));
    QCOMPARE(caller.received.size(), callerBefore);
    // The caller's call is there as it was: it ends as a call does.
    if (answered) {
        QVERIFY(m_point.SendUntil(caller, QByteArray(ack).replace("ACK", "BYE").replace("CSeq: 1 BYE", "CSeq: 2 BYE"), false,
                                  AnsweredTo(caller, callId, "BYE", 200))
                >= 0);
    } else {
        QVERIFY(m_point.SendUntil(caller, own(caller.OutOfDialog("CANCEL", QHostAddress(HostLan), m_point.sipPort, callId)),
                                  false, AnsweredTo(caller, callId, "CANCEL", 200))
                >= 0);
        QVERIFY(QTest::qWaitFor(AnsweredTo(caller, callId, "INVITE", 487), 8000));
    }
    QVERIFY(m_point.gui->WaitForStatus(1, CS_DOWN, nullptr));
}

void TestSipDialogsInside::everyMethodGetsAFinalAnswer_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("toTag");
    QTest::newRow("no call, no To tag") << 0 << "";
    QTest::newRow("no call, a To tag") << 0 << "x1";
    QTest::newRow("ringing, no To tag") << 1 << "";
    QTest::newRow("up, no To tag") << 2 << "";
    QTest::newRow("up, its To tag") << 2 << "real";
}

// Every method, with its usual headers, outside any call, in a ringing call's dialog (without a
// To tag: it has none yet) and in an answered call's (without and with its To tag), from the
// caller: each gets a final answer from the stack or the call paths within 2 s, so that none
// stays a proceeding server transaction.
void TestSipDialogsInside::everyMethodGetsAFinalAnswer()
{
    QFETCH(int, state);
    QFETCH(QString, toTag);
    m_point.Start(QByteArray(), 0, 120, "Capacity=2\n");
    if (QTest::currentTestFailed())
        return;
    SipPeer caller{QHostAddress(DialogCaller)};
    const QString callId = QStringLiteral("probe-call");
    if (state > 0) {
        const quint32 session = m_point.Ring(caller, callId);
        QVERIFY(session != 0);
        if (state == 2)
            QVERIFY(m_point.TakeUp(session, caller, callId));
    }
    const QString fromHeader = QStringLiteral("<sip:100@%1:%2>;tag=f-%3").arg(DialogCaller).arg(caller.Port()).arg(callId);
    const QString tag = toTag == QLatin1String("real") ? LocalTag(caller, callId) : toTag;
    struct M { QString method; QStringList extra; };
    const QList<M> methods{{"OPTIONS", {}}, {"INFO", {}}, {"MESSAGE", {"Content-Type: text/plain"}},
                           {"SUBSCRIBE", {"Event: presence", "Expires: 60"}}, {"SUBSCRIBE", {"Event: dialog", "Expires: 60"}},
                           {"SUBSCRIBE", {"Event: refer", "Expires: 60"}},
                           {"NOTIFY", {"Event: refer", "Subscription-State: active;expires=60"}},
                           {"NOTIFY", {"Event: presence", "Subscription-State: active;expires=60"}},
                           {"PUBLISH", {"Event: presence", "Expires: 60"}}, {"PRACK", {"RAck: 1 1 INVITE"}},
                           {"UPDATE", {}}, {"FOO", {}}, {"REGISTER", {"Expires: 60"}}, {"INVITE", {}},
                           {"REFER", {QStringLiteral("Refer-To: <sip:300@%1>").arg(ThirdHost)}}};
    QStringList results;
    bool all = true;
    int cseq = 10;
    for (const M& m : methods) {
        if (state == 2 && m.method == QLatin1String("REFER"))
            continue;
        ++cseq;
        caller.SendTo(NamingTheCall(caller, m.method, m_point.sipPort, callId, fromHeader, tag, cseq, m.extra),
                      QHostAddress(HostLan), m_point.sipPort);
        int status = 0;
        QTest::qWaitFor([&] {
            for (const SipMessage& r : caller.Responses()) {
                if (r.Header("CSeq") == QStringLiteral("%1 %2").arg(cseq).arg(m.method) && r.Status() >= 200)
                    status = r.Status();
            }
            return status != 0;
        }, 2000);
        results << QStringLiteral("%1(%2) %3").arg(m.method, m.extra.value(0)).arg(status);
        all = all && status != 0;
    }
    qInfo("%s", qPrintable(results.join(", ")));
    QVERIFY2(all, qPrintable(results.join(", ")));
}

// The position calls an outsider (203.0.113.2); before the far end's first answer with a tag the
// stack holds the call's dialog with no remote tag, which takes any From tag. Requests naming it
// from the far end's own address (another port: anybody there, or anybody forging that From),
// with the position's tag as To tag, without a To tag and with tag=0, are each answered 403 by
// the gate; then the far end answers, and its own BYE of the call reaches the stack.
void TestSipDialogsInside::outsiderNamingAnOutgoingCallBeforeItsAnswerIsRefused()
{
    m_point.Start(QByteArray(), 0, 120, "Capacity=2\n");
    if (QTest::currentTestFailed())
        return;
    SipPeer far{QHostAddress(Outsider)};
    m_point.gui->Send(Activate(1, "100", QStringLiteral("sip:300@%1:%2").arg(Outsider).arg(far.Port()).toLatin1()));
    QVERIFY(QTest::qWaitFor([&] { return !far.Requests("INVITE").isEmpty(); }, TestSupport::ScaledMs(5000)));
    const SipMessage invite = far.Requests("INVITE").first();
    const QString callId = invite.Header("Call-ID");
    const QString ownTag = invite.Header("From").section(QStringLiteral(";tag="), 1).section(';', 0, 0);
    QVERIFY(!ownTag.isEmpty());
    SipPeer intruder{QHostAddress(Outsider)};
    int cseq = 100;
    int requests = 0;
    for (const QString& tag : {ownTag, QString(), QStringLiteral("0")}) {
        for (const QString& method : {QStringLiteral("BYE"), QStringLiteral("INFO"), QStringLiteral("CANCEL")}) {
            if (requests >= 4)
                QTest::qWait(550);
            intruder.SendTo(NamingTheCall(intruder, method, m_point.sipPort, callId,
                                          QStringLiteral("<sip:300@%1>;tag=x-%2").arg(Outsider).arg(cseq), tag, ++cseq),
                            QHostAddress(HostLan), m_point.sipPort);
            ++requests;
        }
    }
    QStringList answers;
    QVERIFY2(AllRefusedByGate(intruder, requests, answers), qPrintable(answers.join(", ")));
    // The call goes on: the far end answers, the call is up, and its BYE ends it.
    QVERIFY(far.Requests("CANCEL").isEmpty() && far.Requests("BYE").isEmpty());
    far.Respond(invite, 200, "OK", {QStringLiteral("Contact: <sip:300@%1:%2>").arg(Outsider).arg(far.Port()),
                                     "Content-Type: application/sdp"}, far.AudioOffer(40010));
    QVERIFY(m_point.gui->WaitForStatus(1, CS_UP, nullptr));
    QVERIFY(QTest::qWaitFor([&] { return !far.Requests("ACK").isEmpty(); }, TestSupport::ScaledMs(5000)));
    const QString farTag = far.LastTag();
    const QByteArray bye = NamingTheCall(far, QStringLiteral("BYE"), m_point.sipPort, callId,
                                         QStringLiteral("<sip:300@%1:%2>;tag=%3").arg(Outsider).arg(far.Port()).arg(farTag),
                                         ownTag, 2);
    QVERIFY(m_point.SendUntil(far, bye, false, AnsweredTo(far, callId, "BYE", 200)) >= 0);
    QVERIFY(m_point.gui->WaitForStatus(1, CS_DOWN, nullptr));
}

ZEDI_TEST_OWN_MAIN(tst_sipdialogs)
{
    return RunOutsideOrInside<TestSipDialogs, TestSipDialogsInside>(argc, argv, DialogsVariable);
}

#include "tst_sipdialogs.moc"

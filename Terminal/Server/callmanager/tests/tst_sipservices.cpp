#include "sippeer.h"
#include "sipslotqueue.h"
#include "testsupport/eventwait.h"
#include "testsupport/longestpeermessage.h"
#include "testsupport/mediaports.h"

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/sip/incomingsubscriptions.h"
#include "callmanager/sip/outgoingoptions.h"
#include "callmanager/sip/outgoingsubscriptions.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/sip/sipmediaslot.h"
#include "protocols/p1/p1operatorcommands.h"

#include <QDomDocument>
#include <QtTest>
#include "testsupport/testmain.h"

#include <ctime>

using namespace EngineNamespace;

namespace {

QByteArray Pidf(const QString& tuples)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<presence xmlns=\"urn:ietf:params:xml:ns:pidf\" xmlns:zurv=\"NORG ZURV\" "
                          "entity=\"sip:200@127.0.0.1\">%1</presence>")
        .arg(tuples).toUtf8();
}

QString Tuple(const QString& id, const QString& status, const QString& contact = "sip:200@127.0.0.1",
              const QString& extra = QString())
{
    return QStringLiteral("<tuple id=\"%1\"><status>%2</status>%3<contact>%4</contact></tuple>")
        .arg(id, status, extra, contact);
}

// The peer's audio offer.
const QByteArray PeerSdp = "v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                           "m=audio 40000 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n";

// A request from the peer to a point.
QByteArray Request(const QString& method, quint16 to, quint16 from, const QString& callId, int cseq,
                   const QStringList& extra, const QByteArray& body = QByteArray(),
                   const QString& toHeader = QString(), const QString& fromHeader = QString())
{
    QString text = QStringLiteral("%1 sip:200@127.0.0.1:%2 SIP/2.0\r\n"
                                  "Via: SIP/2.0/UDP 127.0.0.1:%3;rport;branch=z9hG4bK-%4-%5%1\r\n"
                                  "Max-Forwards: 70\r\n"
                                  "From: %6\r\nTo: %7\r\n"
                                  "Call-ID: %4\r\nCSeq: %5 %1\r\n"
                                  "Contact: <sip:watcher@127.0.0.1:%3>\r\n")
                       .arg(method).arg(to).arg(from).arg(callId).arg(cseq)
                       .arg(fromHeader.isEmpty() ? QStringLiteral("<sip:watcher@127.0.0.1:%1>;tag=w-%2").arg(from).arg(callId)
                                                 : fromHeader,
                            toHeader.isEmpty() ? QStringLiteral("<sip:200@127.0.0.1:%1>").arg(to) : toHeader);
    for (const QString& h : extra)
        text += h + QStringLiteral("\r\n");
    text += QStringLiteral("Content-Length: %1\r\n\r\n").arg(body.size());
    return text.toUtf8() + body;
}

// A NOTIFY within the dialog the point's SUBSCRIBE opened and the peer answered with its tag.
QByteArray Notify(const SipMessage& subscribe, const QString& tag, quint16 peerPort, int cseq, const QByteArray& payload)
{
    const QString contact = subscribe.Header("Contact");
    const QString text = QStringLiteral("NOTIFY %1 SIP/2.0\r\n"
                                        "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-n%8\r\n"
                                        "Max-Forwards: 70\r\n"
                                        "From: %3;tag=%4\r\nTo: %5\r\n"
                                        "Call-ID: %6\r\nCSeq: %8 NOTIFY\r\n"
                                        "Contact: <sip:200@127.0.0.1:%2>\r\n"
                                        "Event: presence\r\nSubscription-State: active;expires=60\r\n"
                                        "Content-Type: application/pidf+xml\r\nContent-Length: %7\r\n\r\n")
                             .arg(contact.mid(contact.indexOf('<') + 1).section('>', 0, 0), QString::number(peerPort),
                                  subscribe.Header("To"), tag, subscribe.Header("From"), subscribe.Header("Call-ID"),
                                  QString::number(payload.size()), QString::number(cseq));
    return text.toUtf8() + payload;
}

QList<SipMessage> ResponsesTo(const SipPeer& peer, const QString& method)
{
    QList<SipMessage> found;
    for (const SipMessage& m : peer.Responses()) {
        if (m.CSeqMethod() == method)
            found << m;
    }
    return found;
}

} // namespace

// SIP services: presence subscriptions both ways, OPTIONS keep-alive, call transfer and
// forwarding, between points of one engine over loopback and against peers scripted over UDP.
class TestSipServices : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void subscriberEntries_data();
    void subscriberEntries();
    void pidfReductions_data();
    void pidfReductions();
    void pidfBounds_data();
    void pidfBounds();
    void notifyBodiesTheReaderStopsOnAreRefused_data();
    void notifyBodiesTheReaderStopsOnAreRefused();

    void watcherGetsRateLimitedNotifies();
    void messageFitsTheWatchersReader();
    void presenceTextsStayReadable_data();
    void presenceTextsStayReadable();
    void longestContactLeavesTheMessageRoom_data();
    void longestContactLeavesTheMessageRoom();
    void contactIsWrittenWholeAndReadable_data();
    void contactIsWrittenWholeAndReadable();
    void watcherExpiryAndRefresh();
    void subscriptionAndKeepAliveToPeer();
    void keepAliveTakesAnyAnswerAsLife();
    void requestTheTransportCannotSendIsLogged();
    void transferBetweenPoints_data();
    void transferBetweenPoints();
    void transferRefusals();
    void referFromPeer_data();
    void referFromPeer();
    void redirectedTransferCallIsReported();
    void transferCallOutlivingItsCallGivesItsPortBack();
    void ringingCallForwardedWith302();
    void shutdownEndsWatchersAndSubscriptions();

private:
    void Start(const QStringList& extraA = {});
    CSIPMediaSlot* Call(const QString& point, const QString& caller, const QString& called);
    CSIPMediaSlot* AnswerIncoming(int index);
    // A call from the peer to SIP.B, answered and acknowledged; ok gets B's 200.
    CSIPMediaSlot* AnsweredCallFromPeer(const QString& callId, SipMessage& ok);
    // The NOTIFYs the peer got for one Call-ID.
    QList<SipMessage> Notifies(const SipPeer& peer, const QString& callId) const;

    std::unique_ptr<RecordingQueue> m_queue;
    // The engine's log lines (the points log up to level 3).
    CLogConnector m_log;
    QStringList m_logLines;
    std::unique_ptr<CSIPMediaEngine> m_engine;
    std::unique_ptr<SipPeer> m_peer;
    SlotCMDCounter m_counter;
    quint16 m_portA = 0;
    quint16 m_portB = 0;
    quint16 m_portC = 0;
    // The points' media ports: ten for each point, one range after the other, in one unit of the
    // test ports (twenty runs at once found no three free units for each).
    static constexpr int PointMediaPorts = 10;
    std::unique_ptr<MediaPortBlock> m_media;
    // The first media port of point 0 (A), 1 (B) or 2 (C).
    quint16 FirstMediaPort(int point) const { return quint16(m_media->First() + point * PointMediaPorts); }
    QString MediaRange(int point) const { return m_media->Range(point * PointMediaPorts, PointMediaPorts); }
};

void TestSipServices::init()
{
    CCustomMediaEngine::SharedRadioTable().clear();
    m_queue = std::make_unique<RecordingQueue>();
    m_logLines.clear();
    disconnect(&m_log, nullptr, this, nullptr);
    connect(&m_log, &CLogConnector::DoLogMSG, this, [this](int, const QString& text) { m_logLines.append(text); });
    m_engine = std::make_unique<CSIPMediaEngine>(nullptr, m_queue.get(), &m_log);
    m_peer = std::make_unique<SipPeer>();
    m_portA = FreeUdpPort();
    m_portB = FreeUdpPort();
    m_portC = FreeUdpPort();
    m_media = std::make_unique<MediaPortBlock>(3 * PointMediaPorts);
    QVERIFY2(m_media->IsValid(), "no free block of media ports");
}

void TestSipServices::cleanup()
{
    m_engine.reset();
    m_queue.reset();
    m_peer.reset();
    m_media.reset();
}

void TestSipServices::Start(const QStringList& extraA)
{
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.A", LoopbackPoint(m_portA, MediaRange(0), extraA), 3));
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.B", LoopbackPoint(m_portB, MediaRange(1)), 3));
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.C", LoopbackPoint(m_portC, MediaRange(2)), 3));
    m_engine->StartRegistrations();
}

CSIPMediaSlot* TestSipServices::Call(const QString& point, const QString& caller, const QString& called)
{
    return StartCall(*m_engine, m_counter, point, caller, called);
}

CSIPMediaSlot* TestSipServices::AnswerIncoming(int index)
{
    if (!QTest::qWaitFor([&] { return m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size() > index; }, 3000))
        return nullptr;
    auto* slot = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).at(index)->newSlot);
    SlotCMDActivate answer(m_counter, slot->SlotId(), "", true, "", "", 0, nullptr, nullptr, 1, 2);
    if (m_engine->MakeSlotCMD(&answer) != MediaPending)
        return nullptr;
    return slot;
}

CSIPMediaSlot* TestSipServices::AnsweredCallFromPeer(const QString& callId, SipMessage& ok)
{
    m_peer->Send(Request("INVITE", m_portB, m_peer->Port(), callId, 1, {"Content-Type: application/sdp"}, PeerSdp),
                 m_portB);
    CSIPMediaSlot* b = AnswerIncoming(0);
    const auto answered = [&] {
        return !ResponsesTo(*m_peer, "INVITE").isEmpty() && ResponsesTo(*m_peer, "INVITE").last().Status() == 200;
    };
    if (!b || !QTest::qWaitFor(answered, TestSupport::ScaledMs(5000)))
        return nullptr;
    ok = ResponsesTo(*m_peer, "INVITE").last();
    m_peer->Send(Request("ACK", m_portB, m_peer->Port(), callId, 1, {}, QByteArray(), ok.Header("To"), ok.Header("From")),
                 m_portB);
    const auto up = [&] { return m_queue->LastStatus(b->SlotId()) && m_queue->LastStatus(b->SlotId())->state == 2; };
    return QTest::qWaitFor(up, TestSupport::ScaledMs(5000)) ? b : nullptr;
}

QList<SipMessage> TestSipServices::Notifies(const SipPeer& peer, const QString& callId) const
{
    // Retransmissions (a slow answer on a busy machine) count once.
    QList<SipMessage> found;
    QStringList seen;
    for (const SipMessage& m : peer.Requests("NOTIFY")) {
        if (m.Header("Call-ID") == callId && !seen.contains(m.Header("CSeq"))) {
            seen << m.Header("CSeq");
            found << m;
        }
    }
    return found;
}

void TestSipServices::subscriberEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("event");
    QTest::addColumn<qint64>("expiry");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("hostPort");
    QTest::addColumn<QString>("keepAlive"); // the watched peer, empty when none

    QTest::newRow("full") << "PRESENCE:120:200@127.0.0.1:5070" << "PRESENCE" << qint64(120) << "200@127.0.0.1:5070"
                          << "127.0.0.1:5070" << "127.0.0.1:5070";
    QTest::newRow("no port") << "presence:60:gw@10.1.2.3" << "presence" << qint64(60) << "gw@10.1.2.3"
                             << "10.1.2.3:5060" << "10.1.2.3:5060";
    QTest::newRow("interval not a number") << "PRESENCE:abc:200@127.0.0.1" << "PRESENCE" << qint64(-1)
                                           << "200@127.0.0.1" << "127.0.0.1:5060" << "127.0.0.1:5060";
    QTest::newRow("interval 0") << "PRESENCE:0:200@127.0.0.1" << "PRESENCE" << qint64(0) << "200@127.0.0.1"
                                << "127.0.0.1:5060" << "127.0.0.1:5060";
    QTest::newRow("host name") << "PRESENCE:60:200@gateway.local:5070" << "PRESENCE" << qint64(60)
                               << "200@gateway.local:5070" << "gateway.local:5070" << "";
    QTest::newRow("event only") << "PRESENCE" << "PRESENCE" << qint64(0) << "" << "" << "";
    QTest::newRow("one colon") << "DIALOG:60" << "DIALOG" << qint64(0) << "" << "" << "";
}

void TestSipServices::subscriberEntries()
{
    QFETCH(QString, entry);
    QFETCH(QString, event);
    QFETCH(qint64, expiry);
    QFETCH(QString, target);
    QFETCH(QString, hostPort);
    QFETCH(QString, keepAlive);

    COutgoingSubscriptions list;
    COutgoingSubscription* s = list.Add(entry, "SIP.A");
    QCOMPARE(s->Event(), event);
    QCOMPARE(s->Expiry(), expiry);
    QCOMPARE(s->Target(), target);
    QCOMPARE(s->TargetHostPort(), hostPort);

    COutgoingOptions options;
    options.AddPeer(entry, "SIP.A");
    options.AddPeer(entry, "SIP.B"); // the same peer twice: one keep-alive
    QCOMPARE(options.Count(), keepAlive.isEmpty() ? 0 : 1);
    if (!keepAlive.isEmpty()) {
        const QString host = keepAlive.section(':', 0, 0);
        QVERIFY(options.Find(QHostAddress(host), quint16(keepAlive.section(':', 1).toUInt())));
        QVERIFY(!options.IsReachable(keepAlive));
    }
}

void TestSipServices::pidfReductions_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected"); // per tuple: contact|basic|status|resource|statistic|radio|started

    QTest::newRow("terminal status") << Pidf(Tuple("operator", "<basic>open</basic><zurv:terminal:status>BUSY"
                                                               "</zurv:terminal:status><zurv:terminal:statistic>7 of 8"
                                                               "</zurv:terminal:statistic>"))
                                     << QStringList{"sip:200@127.0.0.1|open|TERM:BUSY|operator|7 of 8||0"};
    QTest::newRow("gateway direction") << Pidf(Tuple("RADIO-1", "<basic>open</basic><zurv:status direction=\"in\">rx"
                                                                "</zurv:status>"))
                                       << QStringList{"sip:200@127.0.0.1|open|GGS:rx:in|RADIO-1|||0"};
    QTest::newRow("radio flags") << Pidf(Tuple("R1", "<basic>open</basic><zurv><radio><state><p>1</p><t>0</t><r>0</r>"
                                                     "<s>1</s><pw>1</pw></state></radio></zurv>"))
                                 << QStringList{"sip:200@127.0.0.1|open|UNKNOWN|R1||37|0"};
    QTest::newRow("radio flags and standby") << Pidf(Tuple("R1", "<basic>open</basic><zurv><radio><state><p>1</p>"
                                                                 "<r>0</r><s>1</s><pw>1</pw></state></radio>"
                                                                 "<standby><state>active</state></standby></zurv>"))
                                             << QStringList{"sip:200@127.0.0.1|open|UNKNOWN|R1||61|0"};
    QTest::newRow("s without r is not read") << Pidf(Tuple("R1", "<zurv><radio><state><t>1</t><s>1</s></state></radio></zurv>"))
                                             << QStringList{"sip:200@127.0.0.1|UNKNOWN|UNKNOWN|R1||2|0"};
    QTest::newRow("radio port") << Pidf(Tuple("RADIO-3", "<basic>open</basic><zurv><radio/></zurv><rtp><l><p>5004</p></l></rtp>"))
                                << QStringList{"sip:200@127.0.0.1|open|UNKNOWN|RADIO-3[RADIO-PORT-5004]|||0"};
    QTest::newRow("standby outside zurv") << Pidf(Tuple("R2", "<basic>closed</basic><standby><s>standby</s></standby>"))
                                          << QStringList{"sip:200@127.0.0.1|closed|UNKNOWN|R2||8|0"};
    QTest::newRow("message") << Pidf(Tuple("operator", "<basic>open</basic><zurv:terminal:status>MSG</zurv:terminal:status>"
                                                       "<zurv:terminal:statistic>hello</zurv:terminal:statistic>"))
                             << QStringList{"sip:200@127.0.0.1|open|TERM:MSG|operator|hello||0"};
    QTest::newRow("started note, tuple without contact skipped")
        << Pidf(Tuple("a", "<basic>open</basic>", "", "") + Tuple("b", "<basic>open</basic>", "sip:300@127.0.0.1",
                                                                    "<note>operator:started</note>"))
        << QStringList{"sip:300@127.0.0.1|open|UNKNOWN|b|||1"};
    // A value of blanks alone names nothing: a contact of blanks is none, a basic of blanks empty.
    QTest::newRow("values of blanks alone")
        << Pidf(Tuple("a", "<basic>open</basic>", "  ") + Tuple("b", "<basic> </basic>"))
        << QStringList{"sip:200@127.0.0.1||UNKNOWN|b|||0"};
    QTest::newRow("not xml") << QByteArray("open") << QStringList{};
}

void TestSipServices::pidfReductions()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    QStringList got;
    for (const PresenceTuple& t : COutgoingSubscription::ReducePidf(body))
        got << QStringList{t.contact, t.basic, t.status, t.resource, t.statistic, t.radioState,
                           QString::number(t.started)}.join('|');
    QCOMPARE(got, expected);
}

void TestSipServices::pidfBounds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("refusal");
    const QString tuple = Tuple("R1", "<basic>open</basic>");
    auto nested = [&](int levels) {
        return Pidf(QString("<a>").repeated(levels) + QString("</a>").repeated(levels) + tuple);
    };
    // Found by fuzzing: a 63 KB NOTIFY over UDP blocked the main thread for seconds; 30,000
    // levels over TCP overflowed the stack.
    QTest::newRow("63 KB nested") << Pidf(QString("<a>").repeated(21000)).left(63000) << "body of 63000 bytes, more than 32768";
    const QByteArray deep = nested(30000);
    QTest::newRow("30,000 levels") << deep << QStringLiteral("body of %1 bytes, more than 32768").arg(deep.size());
    QTest::newRow("4,000 levels") << nested(4000) << "elements nested more than 32 deep";
    // presence, tuple, 30 levels
    QTest::newRow("32 levels") << Pidf(Tuple("R1", "<basic>open</basic>", "sip:200@127.0.0.1",
                                            QString("<a>").repeated(30) + QString("</a>").repeated(30)))
                               << "";
    QTest::newRow("33 levels") << Pidf(QString("<a>").repeated(32) + QString("</a>").repeated(32)) << "elements nested more than 32 deep";
    const QByteArray large = Pidf(tuple.repeated(500));
    QTest::newRow("large") << large << QStringLiteral("body of %1 bytes, more than 32768").arg(large.size());
    QTest::newRow("entities") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE presence [<!ENTITY a \"aaaaaaaaaa\">"
                                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><presence>&b;</presence>")
                              << "document type declaration";
}

void TestSipServices::pidfBounds()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, refusal);
    QElapsedTimer clock;
    clock.start();
    QString reason = QStringLiteral("stale");
    const QList<PresenceTuple> tuples = COutgoingSubscription::ReducePidf(body, &reason);
    QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(1000), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reason, refusal);
    QCOMPARE(tuples.isEmpty(), !refusal.isEmpty());
}

void TestSipServices::notifyBodiesTheReaderStopsOnAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    // Found by fuzzing: the streaming reader is "at end" after its first error, so the depth count
    // stopped there and the tree parser read the rest, 32 KB of levels in about 0.9 s.
    const QList<QPair<const char*, QByteArray>> kinds{
        {"undeclared entity", "<?xml version=\"1.0\"?><presence>&x;"},
        {"control character", QByteArray("<?xml version=\"1.0\"?><presence>\x01")},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"zedi-none\"?><presence>"},
        {"duplicate attribute", "<?xml version=\"1.0\"?><presence a=\"1\" a=\"2\">"},
        {"character reference 1", "<?xml version=\"1.0\"?><presence>&#1;"},
        {"version 2.0", "<?xml version=\"2.0\"?><presence>"},
    };
    for (const auto& kind : kinds) {
        QByteArray open = kind.second;
        while (open.size() + 3 <= COutgoingSubscription::MaxPidfBytes)
            open += "<a>";
        QTest::newRow(qPrintable(QStringLiteral("%1, 32 KB unclosed").arg(QLatin1String(kind.first)))) << open;
        QTest::newRow(qPrintable(QStringLiteral("%1, 4000 closed").arg(QLatin1String(kind.first))))
            << kind.second + QByteArray("<a>").repeated(4000) + QByteArray("</a>").repeated(4000) + "</presence>";
    }
}

// Over loopback UDP to a point's subscription: each body is answered and refused at once, the
// engine's thread (a timer in it) never stalls, and names of several colons still read.
void TestSipServices::notifyBodiesTheReaderStopsOnAreRefused()
{
    QFETCH(QByteArray, body);
    const QString entry = QStringLiteral("PRESENCE:60:200@127.0.0.1:%1").arg(m_peer->Port());
    Start({"UACSubscriberCount=1", "UACSubscriber0=" + entry});
    QTRY_COMPARE(m_peer->Requests("SUBSCRIBE").size(), 1);
    const SipMessage subscribe = m_peer->Requests("SUBSCRIBE").first();
    m_peer->Respond(subscribe, 200, "OK", {QStringLiteral("Contact: <sip:200@127.0.0.1:%1>").arg(m_peer->Port()),
                                           "Expires: 60"});
    const QString tag = m_peer->LastTag();
    auto reports = [&] { return m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size(); };
    QTRY_VERIFY(reports() > 0); // the accepted subscription
    const int before = reports();

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    // An event loop of its own: QTest's waits sleep between their turns and would widen the gaps.
    QEventLoop loop;
    int answeredAt = -1;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, sinceTick.restart());
        ++ticks;
        if (answeredAt < 0 && !ResponsesTo(*m_peer, "NOTIFY").isEmpty())
            answeredAt = ticks;
        // The gap that held the answer back ends with the next tick.
        if (answeredAt >= 0 && ticks > answeredAt + 1)
            loop.quit();
    });
    QTimer::singleShot(TestSupport::EventWaitMs, &loop, &QEventLoop::quit);
    auto threadCpuNs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };
    sinceTick.start();
    ticker.start();
    const QByteArray notify = Notify(subscribe, tag, m_peer->Port(), 1, body);
    const qint64 cpuBefore = threadCpuNs();
    m_peer->Send(notify, m_portA);
    loop.exec();
    const qint64 cpuMs = (threadCpuNs() - cpuBefore) / 1000000;
    ticker.stop();
    QCOMPARE(ResponsesTo(*m_peer, "NOTIFY").size(), 1);
    QCOMPARE(ResponsesTo(*m_peer, "NOTIFY").first().Status(), 200);
    // The thread's own work (answer included), not the wall clock, which a loaded machine stretches.
    QVERIFY2(cpuMs < 10, qPrintable(QStringLiteral("%1 ms of the engine thread").arg(cpuMs)));
    QVERIFY2(longestGap < 100, qPrintable(QStringLiteral("the timer waited %1 ms").arg(longestGap)));
    QCOMPARE(reports(), before);

    // A body with the extension's names is read as before.
    m_peer->Send(Notify(subscribe, tag, m_peer->Port(), 2,
                        Pidf(Tuple("operator", "<basic>open</basic><zurv:terminal:status>BUSY</zurv:terminal:status>"))),
                 m_portA);
    QTRY_COMPARE(ResponsesTo(*m_peer, "NOTIFY").size(), 2);
    QTRY_VERIFY(reports() > before);
    QCOMPARE(m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).last()->status, QString("open~TERM:BUSY"));
}

void TestSipServices::watcherGetsRateLimitedNotifies()
{
    Start();
    m_peer->autoAnswer << "NOTIFY";
    SipPeer second;
    second.autoAnswer << "NOTIFY";
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    QVERIFY(wrapper->IncomingSubscriptions());

    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w1", 1, {"Event: presence", "Expires: 60"}), m_portB);
    QTRY_COMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").size(), 1);
    QCOMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").first().Status(), 200);
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 1);
    SipMessage first = Notifies(*m_peer, "w1").first();
    QVERIFY2(first.Header("Subscription-State").startsWith("active"), qPrintable(first.Header("Subscription-State")));
    QCOMPARE(first.Header("Event"), QString("presence"));
    QCOMPARE(first.Header("Content-Type"), QString("application/pidf+xml"));
    QVERIFY(first.body.contains("<zurv:terminal:status>EMPTY</zurv:terminal:status>"));
    QVERIFY(first.body.contains(QStringLiteral("<contact>sip:200@127.0.0.1:%1</contact>").arg(m_portB).toUtf8()));

    // Without Expires: the package's default, not an ended subscription.
    second.Send(Request("SUBSCRIBE", m_portB, second.Port(), "w2", 1, {"Event: presence"}), m_portB);
    QTRY_COMPARE(Notifies(second, "w2").size(), 1);
    QVERIFY(Notifies(second, "w2").first().Header("Subscription-State").startsWith("active"));
    QTRY_COMPARE(wrapper->IncomingSubscriptions()->ActiveCount(), 2);

    // A new status word goes out at once; the same word with a new statistic passes the limiter
    // once, and the next one within 1000 ms waits for the limiter's timer.
    QVERIFY(wrapper->SetOwnStatus("BUSY", "1"));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 2);
    QVERIFY(Notifies(*m_peer, "w1").last().body.contains(">BUSY<"));
    QVERIFY(!wrapper->SetOwnStatus("BUSY", "1")); // nothing new
    QVERIFY(wrapper->SetOwnStatus("BUSY", "2"));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 3);
    CIncomingSubscription* w1 = wrapper->IncomingSubscriptions()->Find("w1");
    QVERIFY(w1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(wrapper->SetOwnStatus("BUSY", "3"));
    QVERIFY(w1->Pending()); // held back by the limiter
    QTest::qWait(300);
    QCOMPARE(Notifies(*m_peer, "w1").size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(Notifies(*m_peer, "w1").size(), 4, TestSupport::ScaledMs(3000));
    QVERIFY(clock.elapsed() >= 600);
    QVERIFY(!w1->Pending());
    QVERIFY(Notifies(*m_peer, "w1").last().body.contains("<zurv:terminal:statistic>3</zurv:terminal:statistic>"));
    // Right after the limited one: a new status word still goes out at once.
    QVERIFY(wrapper->SetOwnStatus("FREE", "3"));
    QVERIFY(!w1->Pending());
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 5);
    QVERIFY(Notifies(*m_peer, "w1").last().body.contains(">FREE<"));

    // A text message goes to the watcher at that address and port only.
    const int before = Notifies(*m_peer, "w1").size();
    QVERIFY(wrapper->SendTextToSubscribers(QStringLiteral("sip:x@127.0.0.1:%1").arg(second.Port()), "hello"));
    QTRY_COMPARE(Notifies(second, "w2").last().body.contains("<zurv:terminal:statistic>hello"), true);
    QVERIFY(Notifies(second, "w2").last().body.contains(">MSG<"));
    QTest::qWait(100);
    QCOMPARE(Notifies(*m_peer, "w1").size(), before);
    QVERIFY(!wrapper->SendTextToSubscribers("sip:x@127.0.0.1:1", "nobody"));

    // Expires 0: accepted, then one terminated NOTIFY.
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w3", 1, {"Event: presence", "Expires: 0"}), m_portB);
    QTRY_COMPARE(Notifies(*m_peer, "w3").size(), 1);
    QVERIFY(Notifies(*m_peer, "w3").first().Header("Subscription-State").startsWith("terminated"));
    // Another event package is refused.
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w4", 1, {"Event: dialog", "Expires: 60"}), m_portB);
    QTRY_VERIFY(!ResponsesTo(*m_peer, "SUBSCRIBE").isEmpty() && ResponsesTo(*m_peer, "SUBSCRIBE").last().Header("Call-ID") == "w4");
    QCOMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").last().Status(), 489);
}

// A text message goes whole up to the size of presence document every watcher reads, and one
// byte past it is refused at the sender, where it used to go out to be dropped by each watcher.
void TestSipServices::messageFitsTheWatchersReader()
{
    Start();
    m_peer->autoAnswer << "NOTIFY";
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w1", 1, {"Event: presence", "Expires: 60"}), m_portB);
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 1);
    const QString to = QStringLiteral("sip:x@127.0.0.1:%1").arg(m_peer->Port());

    // Cyrillic names and an escaped character: the document grows by the text's UTF-8 bytes and
    // its escapes, the envelope stays.
    const QString probe = QStringLiteral("QUEIN|00000000000000ab+101@10.0.0.5+Диспетчер & Co");
    QVERIFY(wrapper->SendTextToSubscribers(to, probe));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 2);
    const QByteArray probeBody = Notifies(*m_peer, "w1").last().body;
    QVERIFY(probeBody.contains(QStringLiteral("Диспетчер &amp; Co").toUtf8()));
    const int envelope = probeBody.size() - probe.toUtf8().size() - 4; // "&" became "&amp;"
    const int room = COutgoingSubscription::MaxPidfBytes - envelope;

    // "Д" is two bytes: a filler of the room's size, made of both kinds of character.
    auto textOf = [](int bytes) {
        return TestSupport::PeerMessageOfBytes(QStringLiteral("QUEIN|"), QStringLiteral("Д"), bytes);
    };
    const QString fits = textOf(room);
    QVERIFY(wrapper->SendTextToSubscribers(to, fits));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 3);
    const QByteArray whole = Notifies(*m_peer, "w1").last().body;
    QCOMPARE(whole.size(), COutgoingSubscription::MaxPidfBytes);
    QVERIFY(whole.contains(fits.toUtf8()));

    QVERIFY(!wrapper->SendTextToSubscribers(to, textOf(room + 1)));
    QVERIFY(!wrapper->SendTextToSubscribers(to, textOf(60000)));
    // Not sent, and the watcher is served as before.
    QVERIFY(wrapper->SendTextToSubscribers(to, "hello"));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 4);
    QVERIFY(Notifies(*m_peer, "w1").last().body.contains(">hello<"));
}

void TestSipServices::presenceTextsStayReadable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asStatus");
    QTest::addColumn<QString>("read");
    const QString name = QStringLiteral("Диспетчер");
    QTest::newRow("control character in a message") << name + QChar(0x01) + QStringLiteral("x") << false
                                                    << name + QStringLiteral("?x");
    QTest::newRow("zero in a message") << QStringLiteral("QUEIN|a") + QChar(0) + QStringLiteral("b") << false
                                       << QStringLiteral("QUEIN|a?b");
    QTest::newRow("non-character in a message") << name + QChar(0xFFFE) << false << name + QStringLiteral("?");
    QTest::newRow("lone surrogate in a message") << name + QChar(0xD83D) + QStringLiteral("x") << false
                                                 << name + QStringLiteral("?x");
    QTest::newRow("non-BMP and tab kept") << QStringLiteral("a\tb ") + QString::fromUcs4(U"\U0001F600") << false
                                          << QStringLiteral("a\tb ") + QString::fromUcs4(U"\U0001F600");
    // Counted exactly as written: a count that missed one of them fails here.
    QTest::newRow("escapes") << QStringLiteral("&<\r").repeated(3) << false << QStringLiteral("&<\r").repeated(3);
    QTest::newRow("escapes counted higher") << QStringLiteral("]]>\"'>") << false << QStringLiteral("]]>\"'>");
    QTest::newRow("control character in the status") << QStringLiteral("<opt>") + name + QChar(0x1B)
                                                            + QStringLiteral("</opt>")
                                                     << true << QStringLiteral("<opt>") + name + QStringLiteral("?</opt>");
}

// Characters XML cannot carry at all were written as they were: each watcher's reader then
// dropped the whole document (a status, a queue list) as not well-formed, and a zero byte cut
// the body. They go as "?", logged, and the rest of the text arrives.
void TestSipServices::presenceTextsStayReadable()
{
    QFETCH(QString, text);
    QFETCH(bool, asStatus);
    QFETCH(QString, read);
    Start();
    m_peer->autoAnswer << "NOTIFY";
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w1", 1, {"Event: presence", "Expires: 60"}), m_portB);
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 1);
    const QString to = QStringLiteral("sip:x@127.0.0.1:%1").arg(m_peer->Port());
    QVERIFY(wrapper->SendTextToSubscribers(to, QStringLiteral("x")));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 2);
    const int envelope = Notifies(*m_peer, "w1").last().body.size() - 1;
    m_logLines.clear();
    if (asStatus)
        QVERIFY(wrapper->SetOwnStatus("BUSY", text));
    else
        QVERIFY(wrapper->SendTextToSubscribers(to, text));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 3);
    const QByteArray body = Notifies(*m_peer, "w1").last().body;
    // Never larger than the positions count it.
    if (!asStatus)
        QVERIFY2(body.size() - envelope <= P1Protocol::PeerMessageBytes(text), qPrintable(QString::fromUtf8(body)));
    QString refusal;
    const QList<PresenceTuple> tuples = COutgoingSubscription::ReducePidf(body, &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal + QLatin1Char('\n') + QString::fromUtf8(body)));
    QCOMPARE(tuples.size(), 1);
    QCOMPARE(tuples.first().statistic, read);
    if (read != text)
        QVERIFY2(!m_logLines.filter(QStringLiteral("characters XML cannot carry")).isEmpty(),
                 qPrintable(m_logLines.join('\n')));
}

void TestSipServices::longestContactLeavesTheMessageRoom_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("cut");
    // "&" is five bytes in the document, in both places the contact is written.
    QTest::newRow("escaped characters") << QByteArray(600, '&') << true;
    QTest::newRow("Cyrillic") << QStringLiteral("Диспетчер").repeated(40).toUtf8() << true;
    // "sip:" takes four bytes: the character after the 506th of the user ends past the bound.
    QTest::newRow("escape across the bound") << QByteArray(506, 'x') + "&tail" << true;
    QTest::newRow("four-byte character across the bound") << QByteArray(507, 'x') + "\xF0\x9D\x84\x9Etail" << true;
}

// The contact a watcher addressed is written twice into every document it gets: however long
// and however escaped, a message the positions count as fitting still goes, where it used to
// be refused for that watcher.
void TestSipServices::longestContactLeavesTheMessageRoom()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, cut);
    Start();
    m_peer->autoAnswer << "NOTIFY";
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    const QString to = QStringLiteral("<sip:%1@127.0.0.1:%2>").arg(QString::fromUtf8(user)).arg(m_portB);
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "w1", 1, {"Event: presence", "Expires: 60"},
                         QByteArray(), to),
                 m_portB);
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 1);
    const QString text = TestSupport::LongestPeerMessage(QStringLiteral("QUEIN|"), QStringLiteral("Д"));
    QCOMPARE(P1Protocol::PeerMessageBytes(text), P1Protocol::PeerMessageRoom);
    QVERIFY(wrapper->SendTextToSubscribers(QStringLiteral("sip:x@127.0.0.1:%1").arg(m_peer->Port()), text));
    QTRY_COMPARE(Notifies(*m_peer, "w1").size(), 2);
    const QByteArray body = Notifies(*m_peer, "w1").last().body;
    QString refusal;
    const QList<PresenceTuple> tuples = COutgoingSubscription::ReducePidf(body, &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QCOMPARE(tuples.size(), 1);
    QCOMPARE(tuples.first().statistic, text);
    // The contact is the user's own text, cut at a whole character where it must be.
    QVERIFY2(QString::fromUtf8(user).startsWith(CPJSIPWrapper::UriUserPart(tuples.first().contact)),
             qPrintable(tuples.first().contact.left(80)));
    // Both places, as written, within the bound.
    const int entity = body.indexOf("entity=\"") + 8;
    QVERIFY(body.indexOf('"', entity) - entity <= CPJSIPWrapper::MaxPidfContactBytes);
    const int element = body.indexOf("<contact>") + 9;
    QVERIFY(body.indexOf("</contact>", element) - element <= CPJSIPWrapper::MaxPidfContactBytes);
    // A watcher shown another contact than it addressed is said, once.
    QCOMPARE(m_logLines.filter(QStringLiteral("Presence contact of ")).size(), cut ? 1 : 0);
}

void TestSipServices::contactIsWrittenWholeAndReadable_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("written");
    const QString x510(510, QLatin1Char('x'));
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("nothing XML can carry")
        << QString(QChar(0x01)) + QChar(0x1F) + QChar(0xFFFF) + QChar(0xDC00) << QStringLiteral("????");
    QTest::newRow("lone low surrogate at the end") << QStringLiteral("ab") + QChar(0xDC00) << QStringLiteral("ab?");
    QTest::newRow("lone high surrogate at the end") << QStringLiteral("ab") + QChar(0xD834) << QStringLiteral("ab?");
    QTest::newRow("pair reversed") << QString(QChar(0xDD1E)) + QChar(0xD834) << QStringLiteral("??");
    QTest::newRow("U+FFFE refused, byte order mark kept")
        << QString(QChar(0xFFFE)) + QChar(0xFEFF) << QStringLiteral("?") + QChar(0xFEFF);
    QTest::newRow("tab, line feed, carriage return kept") << QStringLiteral("a\t\n\rb") << QStringLiteral("a\t\n\rb");
    // The attribute writes each as a five-byte reference.
    QTest::newRow("tabs as written") << QStringLiteral("x\t").repeated(100) << QStringLiteral("x\t").repeated(85) + 'x';
    QTest::newRow("escape across the bound") << x510 + QStringLiteral("&") << x510;
    QTest::newRow("four-byte character across the bound") << x510 + QString::fromUtf8("\xF0\x9D\x84\x9E") << x510;
    QTest::newRow("four-byte character at the bound")
        << x510.left(508) + QString::fromUtf8("\xF0\x9D\x84\x9Ey") << x510.left(508) + QString::fromUtf8("\xF0\x9D\x84\x9E");
}

// The contact is written twice into every presence document: whatever it holds, the document
// stays readable, each place within the bound as written, cut only between whole characters.
void TestSipServices::contactIsWrittenWholeAndReadable()
{
    QFETCH(QString, contact);
    QFETCH(QString, written);
    const QByteArray carried = CPJSIPWrapper::PidfContact(contact);
    QCOMPARE(QString::fromUtf8(carried), written);
    const QByteArray body = CPJSIPWrapper::CreatePidf(QString::fromUtf8(carried));
    QDomDocument doc;
    QVERIFY2(doc.setContent(body, false), body.constData());
    const QDomElement presence = doc.documentElement();
    QCOMPARE(presence.attribute(QStringLiteral("entity")), written);
    QCOMPARE(presence.firstChildElement(QStringLiteral("tuple")).firstChildElement(QStringLiteral("contact")).text(),
             written);
    const int entity = body.indexOf("entity=\"") + 8;
    QVERIFY2(body.indexOf('"', entity) - entity <= CPJSIPWrapper::MaxPidfContactBytes, body.constData());
    const int element = body.indexOf("<contact>") + 9;
    QVERIFY(body.indexOf("</contact>", element) - element <= CPJSIPWrapper::MaxPidfContactBytes);
}

void TestSipServices::watcherExpiryAndRefresh()
{
    Start();
    m_peer->autoAnswer << "NOTIFY";
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "e1", 1, {"Event: presence", "Expires: 60"}), m_portB);
    QTRY_COMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").size(), 1);
    const SipMessage ok = ResponsesTo(*m_peer, "SUBSCRIBE").first();
    QTRY_COMPARE(Notifies(*m_peer, "e1").size(), 1);

    // A refresh within the dialog, now for 1 s: answered, notified, and ended when it runs out.
    m_peer->Send(Request("SUBSCRIBE", m_portB, m_peer->Port(), "e1", 2, {"Event: presence", "Expires: 1"},
                         QByteArray(), ok.Header("To"), ok.Header("From")),
                 m_portB);
    QTRY_COMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").size(), 2);
    QCOMPARE(ResponsesTo(*m_peer, "SUBSCRIBE").last().Status(), 200);
    QTRY_VERIFY(Notifies(*m_peer, "e1").size() >= 2);
    QVERIFY(Notifies(*m_peer, "e1").at(1).Header("Subscription-State").startsWith("active"));
    QTRY_VERIFY_WITH_TIMEOUT(Notifies(*m_peer, "e1").last().Header("Subscription-State").startsWith("terminated"), TestSupport::ScaledMs(4000));
    QTRY_COMPARE(wrapper->IncomingSubscriptions()->ActiveCount(), 0);
    // The ended watcher leaves the list without a status change walking it.
    QTRY_COMPARE(wrapper->IncomingSubscriptions()->Count(), 0);
    // Its state changes were logged, each once.
    const QString from = QStringLiteral("SIP SUB session NEW STATUS [sub_from=127.0.0.1:%1]: ").arg(m_peer->Port());
    for (const char* state : {"ACCEPTED", "ACTIVE", "TERMINATED"})
        QCOMPARE(m_logLines.filter(from + QLatin1String(state)).size(), 1);
}

void TestSipServices::subscriptionAndKeepAliveToPeer()
{
    const QString entry = QStringLiteral("PRESENCE:60:200@127.0.0.1:%1").arg(m_peer->Port());
    Start({"UACSubscriberCount=1", "UACSubscriber0=" + entry});
    QTRY_COMPARE(m_peer->Requests("SUBSCRIBE").size(), 1);
    const SipMessage subscribe = m_peer->Requests("SUBSCRIBE").first();
    QCOMPARE(subscribe.RequestUri(), QStringLiteral("sip:200@127.0.0.1:%1").arg(m_peer->Port()));
    QCOMPARE(subscribe.Header("Event"), QString("presence"));
    QCOMPARE(subscribe.Header("Expires"), QString("60"));
    QVERIFY(subscribe.Header("To").contains(QStringLiteral("sip:200@127.0.0.1:%1").arg(m_peer->Port())));
    QVERIFY(subscribe.Header("From").contains(QStringLiteral("sip:127.0.0.1:%1").arg(m_portA)));
    QVERIFY(subscribe.Header("Accept").contains("application/pidf+xml"));
    m_peer->Respond(subscribe, 200, "OK", {QStringLiteral("Contact: <sip:200@127.0.0.1:%1>").arg(m_peer->Port()),
                                           "Expires: 60"});
    const QString tag = m_peer->LastTag();

    const QByteArray body = Pidf(Tuple("operator", "<basic>open</basic><zurv:terminal:status>BUSY</zurv:terminal:status>"
                                                   "<zurv:terminal:statistic>3</zurv:terminal:statistic>"));
    auto sendNotify = [&](int cseq, const QByteArray& payload) {
        m_peer->Send(Notify(subscribe, tag, m_peer->Port(), cseq, payload), m_portA);
    };
    sendNotify(1, body);
    QTRY_COMPARE(ResponsesTo(*m_peer, "NOTIFY").size(), 1);
    QCOMPARE(ResponsesTo(*m_peer, "NOTIFY").first().Status(), 200);
    auto reported = [&](const QString& status) {
        for (const NoSlotAddressMSG* m : m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address)) {
            if (m->status == status)
                return m;
        }
        return static_cast<const NoSlotAddressMSG*>(nullptr);
    };
    QTRY_VERIFY(reported("open~TERM:BUSY"));
    QCOMPARE(reported("open~TERM:BUSY")->contact, QString("sip:200@127.0.0.1"));
    QCOMPARE(reported("open~TERM:BUSY")->stat, QString("3"));
    QCOMPARE(reported("open~TERM:BUSY")->resource, QString("operator"));
    // The same content again is answered but not reported again.
    const int reports = m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size();
    sendNotify(2, body);
    QTRY_COMPARE(ResponsesTo(*m_peer, "NOTIFY").size(), 2);
    QCOMPARE(ResponsesTo(*m_peer, "NOTIFY").last().Status(), 200);
    QCOMPARE(m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size(), reports);
    // A 63 KB message (a body nested 21,000 deep) is past the point's message bound: taken off
    // the socket before the stack reads it, unanswered, nothing reported; the next is answered
    // promptly.
    QElapsedTimer clock;
    clock.start();
    sendNotify(3, Pidf(QString("<a>").repeated(21000)).left(63000));
    sendNotify(4, body);
    QTRY_COMPARE(ResponsesTo(*m_peer, "NOTIFY").size(), 3);
    QCOMPARE(ResponsesTo(*m_peer, "NOTIFY").last().Header("CSeq"), QString("4 NOTIFY"));
    QVERIFY2(clock.elapsed() < TestSupport::ScaledMs(1500), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size(), reports);
    // The address statuses are reported again on request.
    const int count = m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size();
    m_engine->UpdateLocalAddresses();
    QCOMPARE(m_queue->Of<NoSlotAddressMSG>(SlotMSG::Address).size(), count + 1);

    // Keep-alive: an OPTIONS every 5000 ms; unanswered, the peer is reported unavailable.
    QTRY_VERIFY_WITH_TIMEOUT(!m_peer->Requests("OPTIONS").isEmpty(), TestSupport::ScaledMs(6500));
    const SipMessage options = m_peer->Requests("OPTIONS").first();
    QCOMPARE(options.RequestUri(), QStringLiteral("sip:127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(!reported("closed~UNKNOWN"));
    QTRY_VERIFY_WITH_TIMEOUT(reported("closed~UNKNOWN"), TestSupport::ScaledMs(6500));
    QCOMPARE(reported("closed~UNKNOWN")->note, QString("remote side is unavailable"));
    QCOMPARE(reported("closed~UNKNOWN")->contact, QStringLiteral("sip:200@127.0.0.1:%1").arg(m_peer->Port()));
    const auto probes = [&] {
        QStringList callIds;
        for (const SipMessage& m : m_peer->Requests("OPTIONS"))
            callIds << m.Header("Call-ID");
        callIds.removeDuplicates();
        return callIds.size();
    };
    // The tick that reports the peer unavailable sends the next probe right after: it is on its way.
    QTRY_VERIFY(probes() >= 2);
    QCOMPARE(probes(), 2); // one probe a tick; the rest are retransmissions
}

// A request the stack's transport could not send (here the host answers the keep-alive with
// "port unreachable": nothing listens there) is logged with the address it went to.
void TestSipServices::requestTheTransportCannotSendIsLogged()
{
    const quint16 closed = FreeUdpPort();
    Start({"UACSubscriberCount=1", QStringLiteral("UACSubscriber0=DIALOG:60:200@127.0.0.1:%1").arg(closed)});
    const QString line = QStringLiteral("CPJSIPTransport SEND MSG [addr=127.0.0.1:%1 -> sz=0] -> FAIL [Send2Host]").arg(closed);
    QTRY_VERIFY2_WITH_TIMEOUT(m_logLines.contains(line), qPrintable(m_logLines.filter(QStringLiteral("127.0.0.1:%1").arg(closed)).join('\n')),
                              TestSupport::ScaledMs(15000));
}

void TestSipServices::keepAliveTakesAnyAnswerAsLife()
{
    // A dialog subscription: its peer is watched like a presence target, but nothing else
    // reacts to the verdicts.
    const QString entry = QStringLiteral("DIALOG:60:200@127.0.0.1:%1").arg(m_peer->Port());
    Start({"UACSubscriberCount=1", "UACSubscriber0=" + entry});
    const QString key = COutgoingOptions::Key(QHostAddress(QHostAddress::LocalHost), m_peer->Port());
    COutgoingOptions* keepAlives = m_engine->Wrapper()->KeepAlives();
    QVERIFY(keepAlives);
    QCOMPARE(keepAlives->Count(), 1);
    QVERIFY(!keepAlives->IsReachable(key));
    // The first request of each Call-ID: one probe a tick, the rest are retransmissions.
    const auto probes = [&] {
        QList<SipMessage> found;
        QStringList callIds;
        for (const SipMessage& m : m_peer->Requests("OPTIONS")) {
            if (!callIds.contains(m.Header("Call-ID"))) {
                callIds << m.Header("Call-ID");
                found << m;
            }
        }
        return found;
    };
    const int tick = TestSupport::ScaledMs(6500);

    // Answered with 404: the peer lives, and the next tick does not take it back.
    QTRY_VERIFY_WITH_TIMEOUT(probes().size() >= 1, tick);
    m_peer->Respond(probes().at(0), 404, "Not Found");
    QTRY_VERIFY(keepAlives->IsReachable(key));
    QTRY_VERIFY_WITH_TIMEOUT(probes().size() >= 2, tick);
    QVERIFY(keepAlives->IsReachable(key));
    // Unanswered until the next tick: unreachable.
    QTRY_VERIFY_WITH_TIMEOUT(probes().size() >= 3, tick);
    QVERIFY(!keepAlives->IsReachable(key));
    // A late answer to the judged probe is not taken; one to the current probe is.
    m_peer->Respond(probes().at(1), 200, "OK");
    QTest::qWait(200);
    QVERIFY(!keepAlives->IsReachable(key));
    m_peer->Respond(probes().at(2), 200, "OK");
    QTRY_VERIFY(keepAlives->IsReachable(key));
}

void TestSipServices::transferBetweenPoints_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("target answers") << true;
    QTest::newRow("target busy") << false;
}

void TestSipServices::transferBetweenPoints()
{
    QFETCH(bool, answered);
    Start();
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:200@127.0.0.1:%1").arg(m_portB));
    QVERIFY(a);
    CSIPMediaSlot* b = AnswerIncoming(0);
    QVERIFY(b);
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(2));
    const quint16 firstPort = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).last()->srcPort;

    // B transfers A to C.
    const QString target = QStringLiteral("sip:300@127.0.0.1:%1").arg(m_portC);
    SlotCMDRefer refer(m_counter, b->SlotId(), target);
    QCOMPARE(m_engine->MakeSlotCMD(&refer), MediaDone);
    QCOMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(11));
    QTRY_VERIFY(m_queue->States(a->SlotId()).contains(12));
    QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 2);
    const SlotIncomingMSG* toC = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).at(1);
    QCOMPARE(toC->connectionName, QString("SIP.C"));
    QCOMPARE(toC->callerAddress, QStringLiteral("sip:100@127.0.0.1:%1").arg(m_portA));
    auto* c = static_cast<CSIPMediaSlot*>(toC->newSlot);

    if (answered) {
        SlotCMDActivate answer(m_counter, c->SlotId(), "", true, "", "", 0, nullptr, nullptr, 1, 2);
        QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    } else {
        SlotCMDActivate busy(m_counter, c->SlotId(), "", false, "", "", 17, nullptr, nullptr, 0, 0);
        QCOMPARE(m_engine->MakeSlotCMD(&busy), MediaPending);
    }
    // A's transferor hears the end of the transfer; A reports its own NOTIFYs.
    QTRY_VERIFY(!m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).isEmpty()
                && m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).last()->state == 3);
    const auto atB = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId());
    QCOMPARE(atB.first()->state, quint8(1));
    QVERIFY(atB.first()->description.contains("SIP/2.0 100"));
    QCOMPARE(atB.last()->address, target.toLatin1());
    QVERIFY2(atB.last()->description.contains(answered ? "SIP/2.0 200" : "SIP/2.0 486"), atB.last()->description);
    QVERIFY(atB.last()->description.contains("Subscription-State: terminated"));
    const auto atA = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId());
    QVERIFY(atA.size() >= 2);
    QCOMPARE(atA.first()->state, quint8(0));
    QCOMPARE(atA.last()->state, quint8(2));
    for (int i = 0; i + 1 < atA.size(); ++i)
        QCOMPARE(atA.at(i)->state, quint8(0)); // active until the transfer call is up or gone

    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    if (answered) {
        // A's call now runs to C: new media towards C's port; the first call ends at B.
        QTRY_COMPARE(m_queue->LastStatus(c->SlotId())->state, quint32(2));
        QTRY_COMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(1));
        // B's transfer request ended with B's call.
        QVERIFY(m_engine->Wrapper()->Subscriptions()->Subscriptions().isEmpty());
        const auto upC = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, c->SlotId());
        QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).size(), 2);
        const SlotRTPMustBeUpMSG* upA = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).last();
        QCOMPARE(upA->dstPort, upC.last()->srcPort);
        QVERIFY(upA->srcPort != firstPort);
        QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
        // The call to C ends normally.
        SlotCMDActivate down(m_counter, a->SlotId(), "", false, "", "", 16, nullptr, nullptr, 0, 0);
        QCOMPARE(m_engine->MakeSlotCMD(&down), MediaPending);
        QTRY_COMPARE(m_queue->LastStatus(c->SlotId())->state, quint32(1));
    } else {
        // The first call goes on.
        QTRY_COMPARE(m_queue->LastStatus(c->SlotId())->state, quint32(1));
        QTest::qWait(200);
        QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
        QCOMPARE(m_engine->Wrapper()->CallCount(), 2);
    }
}

void TestSipServices::transferRefusals()
{
    Start();
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:200@127.0.0.1:%1").arg(m_portB));
    QVERIFY(a);
    QTRY_COMPARE(m_queue->States(a->SlotId()).value(0), 3);
    // Not yet connected: no transfer.
    SlotCMDRefer early(m_counter, a->SlotId(), "sip:300@127.0.0.1:5099");
    QCOMPARE(m_engine->MakeSlotCMD(&early), MediaFailed);
    CSIPMediaSlot* b = AnswerIncoming(0);
    QVERIFY(b);
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(2));
    const int statesB = m_queue->States(b->SlotId()).size();

    // A target that is no URI: nothing sent, the command fails and the call stays up.
    SlotCMDRefer broken(m_counter, b->SlotId(), "no target");
    QCOMPARE(m_engine->MakeSlotCMD(&broken), MediaFailed);
    QCOMPARE(m_queue->States(b->SlotId()).size(), statesB);

    // A has no media port left for the transfer call: the transferor hears of the failure and
    // A's call is up again.
    QString address = "127.0.0.1";
    while (CCustomMediaEngine::ReserveMediaPortInRange(address, FirstMediaPort(0), FirstMediaPort(1) - 1) != 0) {
    }
    const int refersB = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).size();
    SlotCMDRefer noPort(m_counter, b->SlotId(), QStringLiteral("sip:300@127.0.0.1:%1").arg(m_portC));
    QCOMPARE(m_engine->MakeSlotCMD(&noPort), MediaDone);
    QTRY_VERIFY(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).size() > refersB
                && m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).last()->state == 3);
    QVERIFY2(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).last()->description.contains("SIP/2.0 503"),
             m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).last()->description);
    const QList<int> statesA = m_queue->States(a->SlotId());
    QCOMPARE(statesA.mid(statesA.size() - 2), (QList<int>{12, 2}));
    QCOMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1); // no call reached C
}

void TestSipServices::referFromPeer_data()
{
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("target"); // where the transfer call goes
    QTest::newRow("no Refer-To") << QStringList{"Referred-By: <sip:100@127.0.0.1>"} << 400 << QByteArray();
    QTest::newRow("Refer-Sub false") << QStringList{"Refer-To: <sip:500@127.0.0.1:5999>", "Refer-Sub: false"} << 202
                                     << QByteArray("sip:500@127.0.0.1:5999");
    QTest::newRow("host no configuration names") << QStringList{"Refer-To: <sip:500@127.0.0.2:5999>"} << 202
                                                 << QByteArray("sip:500@127.0.0.2:5999");
}

// A peer's REFER within an answered call.
void TestSipServices::referFromPeer()
{
    QFETCH(QStringList, headers);
    QFETCH(int, status);
    QFETCH(QByteArray, target);
    Start();
    m_peer->autoAnswer << "NOTIFY";
    SipMessage ok;
    CSIPMediaSlot* b = AnsweredCallFromPeer("rf1", ok);
    QVERIFY(b);

    m_peer->Send(Request("REFER", m_portB, m_peer->Port(), "rf1", 2, headers, QByteArray(), ok.Header("To"),
                         ok.Header("From")),
                 m_portB);
    QTRY_COMPARE(ResponsesTo(*m_peer, "REFER").size(), 1);
    QCOMPARE(ResponsesTo(*m_peer, "REFER").first().Status(), status);
    if (status != 202) {
        QTest::qWait(100);
        QVERIFY(!m_queue->States(b->SlotId()).contains(12));
        QVERIFY(m_peer->Requests("NOTIFY").isEmpty());
        return;
    }
    QCOMPARE(ResponsesTo(*m_peer, "REFER").first().Header("Refer-Sub"), QString("true"));
    QTRY_VERIFY(!m_peer->Requests("NOTIFY").isEmpty());
    const SipMessage trying = m_peer->Requests("NOTIFY").first();
    QVERIFY(trying.Header("Event").startsWith("refer"));
    QVERIFY(trying.body.startsWith("SIP/2.0 100"));
    QVERIFY(trying.Header("Subscription-State").startsWith("active"));
    QVERIFY(m_queue->States(b->SlotId()).contains(12));
    // The transfer call goes out from B's point to the target.
    QTRY_VERIFY(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).size() >= 1);
    QCOMPARE(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).first()->state, quint8(0));
    QCOMPARE(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()).first()->address, target);
}

// A peer's transfer whose target forwards with 302: the transfer call follows it, and the
// redirection is reported for the call, then again once the transfer call is up there.
void TestSipServices::redirectedTransferCallIsReported()
{
    Start();
    m_peer->autoAnswer << "NOTIFY";
    SipMessage ok;
    CSIPMediaSlot* b = AnsweredCallFromPeer("rd1", ok);
    QVERIFY(b);

    SipPeer forwarder;
    SipPeer target;
    const QString moved = QStringLiteral("sip:600@127.0.0.1:%1").arg(target.Port());
    m_peer->Send(Request("REFER", m_portB, m_peer->Port(), "rd1", 2,
                         {QStringLiteral("Refer-To: <sip:500@127.0.0.1:%1>").arg(forwarder.Port())}, QByteArray(),
                         ok.Header("To"), ok.Header("From")),
                 m_portB);
    QTRY_COMPARE(forwarder.Requests("INVITE").size(), 1);
    forwarder.Respond(forwarder.Requests("INVITE").first(), 302, "Moved Temporarily",
                      {QStringLiteral("Contact: <%1>").arg(moved)});
    QTRY_COMPARE(target.Requests("INVITE").size(), 1);
    auto reports = [&](quint8 state) {
        int n = 0;
        for (const SlotReferMSG* m : m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId()))
            n += m->state == state && m->address == moved.toLatin1() && m->description.isEmpty() ? 1 : 0;
        return n;
    };
    QTRY_COMPARE(reports(0), 1);
    QCOMPARE(reports(2), 0);
    target.Respond(target.Requests("INVITE").first(), 200, "OK",
                   {QStringLiteral("Contact: <%1>").arg(moved), "Content-Type: application/sdp"}, PeerSdp);
    QTRY_COMPARE(target.Requests("ACK").size(), 1);
    QTRY_COMPARE(reports(2), 1);
    QCOMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(2));
}

// A peer's transfer whose first call ends while the transfer call still rings: the transfer
// call takes the call's place, and when the slot goes then, the transfer call's media port goes
// back with it.
void TestSipServices::transferCallOutlivingItsCallGivesItsPortBack()
{
    Start();
    m_peer->autoAnswer << "NOTIFY";
    const auto freePortsOfB = [&] {
        QString address = "127.0.0.1";
        QList<quint16> ports;
        while (const quint16 port = CCustomMediaEngine::ReserveMediaPortInRange(address, FirstMediaPort(1),
                                                                                 FirstMediaPort(2) - 1))
            ports << port;
        for (quint16 port : qAsConst(ports))
            CCustomMediaEngine::ReleaseMediaPort(address, port);
        return ports.size();
    };
    const int free = freePortsOfB();
    QVERIFY(free >= 2);
    SipMessage ok;
    CSIPMediaSlot* b = AnsweredCallFromPeer("lk1", ok);
    QVERIFY(b);

    SipPeer target;
    m_peer->Send(Request("REFER", m_portB, m_peer->Port(), "lk1", 2,
                         {QStringLiteral("Refer-To: <sip:500@127.0.0.1:%1>").arg(target.Port())}, QByteArray(),
                         ok.Header("To"), ok.Header("From")),
                 m_portB);
    QTRY_COMPARE(target.Requests("INVITE").size(), 1);
    QCOMPARE(freePortsOfB(), free - 2);
    m_peer->Send(Request("BYE", m_portB, m_peer->Port(), "lk1", 3, {}, QByteArray(), ok.Header("To"), ok.Header("From")),
                 m_portB);
    QTRY_COMPARE(ResponsesTo(*m_peer, "BYE").size(), 1);
    QTRY_COMPARE(freePortsOfB(), free - 1);

    SlotCMDDestroy destroy(m_counter, b->SlotId());
    QCOMPARE(m_engine->MakeSlotCMD(&destroy), MediaDone);
    QCOMPARE(freePortsOfB(), free);
}

void TestSipServices::ringingCallForwardedWith302()
{
    Start();
    m_peer->Send(Request("INVITE", m_portB, m_peer->Port(), "fw1", 1, {"Content-Type: application/sdp"}, PeerSdp), m_portB);
    QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1);
    auto* b = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first()->newSlot);
    SlotCMDRefer forward(m_counter, b->SlotId(), "sip:400@127.0.0.1:5099");
    QCOMPARE(m_engine->MakeSlotCMD(&forward), MediaDone);
    QTRY_VERIFY(!ResponsesTo(*m_peer, "INVITE").isEmpty() && ResponsesTo(*m_peer, "INVITE").last().Status() == 302);
    QVERIFY(ResponsesTo(*m_peer, "INVITE").last().Header("Contact").contains("sip:400@127.0.0.1:5099"));
    const auto refers = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, b->SlotId());
    QCOMPARE(refers.size(), 1);
    QCOMPARE(refers.first()->state, quint8(3));
    QCOMPARE(refers.first()->address, QByteArray("sip:400@127.0.0.1:5099"));
    QVERIFY(refers.first()->description.isEmpty());
}

void TestSipServices::shutdownEndsWatchersAndSubscriptions()
{
    const QString entry = QStringLiteral("PRESENCE:60:200@127.0.0.1:%1").arg(m_peer->Port());
    Start({"UACSubscriberCount=1", "UACSubscriber0=" + entry});
    SipPeer watcher;
    watcher.autoAnswer << "NOTIFY";
    watcher.Send(Request("SUBSCRIBE", m_portB, watcher.Port(), "s1", 1, {"Event: presence", "Expires: 60"}), m_portB);
    QTRY_COMPARE(Notifies(watcher, "s1").size(), 1);
    QTRY_COMPARE(m_peer->Requests("SUBSCRIBE").size(), 1);
    m_peer->Respond(m_peer->Requests("SUBSCRIBE").first(), 200, "OK",
                    {QStringLiteral("Contact: <sip:200@127.0.0.1:%1>").arg(m_peer->Port()), "Expires: 60"});
    CPJSIPWrapper* wrapper = m_engine->Wrapper();
    QTRY_VERIFY(wrapper->Subscriptions()->Subscriptions().first()->State() >= COutgoingSubscription::StateAccepted);

    // Stopping: the watcher gets its final NOTIFY, the peer an un-SUBSCRIBE.
    wrapper->StopServices();
    QTRY_VERIFY(Notifies(watcher, "s1").last().Header("Subscription-State").startsWith("terminated"));
    QTRY_COMPARE(m_peer->Requests("SUBSCRIBE").size(), 2);
    QCOMPARE(m_peer->Requests("SUBSCRIBE").last().Header("Expires"), QString("0"));
    QVERIFY(!wrapper->IsFinished());
    m_peer->Respond(m_peer->Requests("SUBSCRIBE").last(), 200, "OK", {"Expires: 0"});
    QTRY_VERIFY_WITH_TIMEOUT(wrapper->IsFinished(), TestSupport::ScaledMs(5000));
    wrapper->Shutdown();
    QVERIFY(!wrapper->Subscriptions());
    QVERIFY(!wrapper->KeepAlives());
    QVERIFY(!wrapper->IncomingSubscriptions());
}

ZEDI_TEST_GUILESS_MAIN(TestSipServices)
#include "tst_sipservices.moc"

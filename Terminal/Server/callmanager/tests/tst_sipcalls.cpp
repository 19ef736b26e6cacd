/*
 * Drives a SIP media engine with slot commands and checks what comes out at both of its ends: the
 * messages it posts to a recording queue for the channel manager, and the raw SIP that a scripted
 * UDP peer receives from it on loopback. A fresh engine with two signalling points is built before
 * each test and torn down after it, and helpers place calls, inject INVITEs and register an
 * account whose challenges can then be played. The tests run the event loop while they wait, so
 * commands come first, then a wait for a count or state, then exact comparisons. Some tests
 * exercise the SDP, header and registry code directly, without a call. The last one talks to a
 * real softphone and exchanges RTP with it.
 */
#include "sippeer.h"
#include "testsupport/timeoutscale.h"
#include "sipslotqueue.h"
#include "testsupport/mediaports.h"

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/sip/pjsipsession.h"
#include "callmanager/sip/pjsiptransport.h"
#include "callmanager/sip/sipdatagram.h"
#include "callmanager/sip/pjsipwrapper.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/sip/sipmediaslot.h"
#include "callmanager/sip/sipsdp.h"
#include "callmanager/sip/tolvanregistry.h"

#include <QProcess>
#include <QSet>
#include <algorithm>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

using namespace EngineNamespace;

namespace {


// Splits a body into its lines, so that a test can compare whole lists or look a line up by its
// exact text. Index 0 is the version line and index 1 the origin, which localSdp relies on.
QStringList SdpLines(const QByteArray& sdp)
{
    // The closing CRLF would otherwise leave an empty last string, and the comparisons with
    // complete lists of lines would fail on it.
    QStringList lines = QString::fromUtf8(sdp).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines;
}

// The lines after the origin: the origin carries the clock.
QStringList SdpTail(const QByteArray& sdp)
{
    // Drops two lines, v= and o=, so a list starts at s=. The origin has to go because its numbers
    // change with the time of the run and could not stand in a fixed expectation.
    return SdpLines(sdp).mid(2);
}

// Builds the peer's side of an SDP exchange with one audio media. The extra text goes behind the
// last line, so it belongs to the audio media, and it must be complete lines that end in CRLF,
// because nothing is added to it. The port is filled in first, then formats and extra in one pass,
// so that a marker inside the one is not replaced by the other.
QByteArray AudioOffer(quint16 rtpPort, const QString& extra = QString(), const QString& formats = "8 101")
{
    return QStringLiteral("v=0\r\no=peer 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                          "m=audio %1 RTP/AVP %2\r\na=rtpmap:8 PCMA/8000\r\n%3")
        .arg(rtpPort).arg(formats, extra).toUtf8();
}

} // namespace

// SIP calls: the SDP of the calls, the call paths between two points of one engine over
// loopback, and against a peer scripted over UDP.
class TestSipCalls : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this pair around each test function and, for a function with a data table,
    // around each of its rows. A row therefore starts with a new engine, an empty queue and new
    // ports, and nothing a row leaves ringing reaches the next one.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the function of the same name without
    // the ending. Names have to match exactly, since QtTest pairs them by name.
    void localSdp_data();
    void localSdp();
    void remoteSdp();
    void sdpFieldsPrinted_data();
    void sdpFieldsPrinted();
    void cancelReason_data();
    void cancelReason();
    void dtmfBody_data();
    void dtmfBody();
    void tolvanRegistry();

    void outgoingUris_data();
    void outgoingUris();
    void inspectionOfferCarriesActivationWords();
    void outgoingRefusals();
    void accountCallUris_data();
    void accountCallUris();
    void callBetweenTwoPoints();
    void cyrillicPartiesArriveAsTheyWereCalled();
    void pointWithInvertedMediaRangeGetsMediaPorts();
    void earlyAnswerAndRingingModes_data();
    void earlyAnswerAndRingingModes();
    void rejectionCarriesItsCause_data();
    void rejectionCarriesItsCause();
    void radioCallOffersEd137AndGetsPttId();
    void inspectionCallIsAdmittedIntoTolvan();
    void refusals_data();
    void refusals();
    void cancelWithReason_data();
    void cancelWithReason();
    void busyAndChallengeEndWithTheirCauses_data();
    void busyAndChallengeEndWithTheirCauses();
    void callChallengeAnsweredOnlyForTheAccountsServer_data();
    void callChallengeAnsweredOnlyForTheAccountsServer();
    void redirectAfterAnAnsweredChallengeCarriesNoCredential_data();
    void redirectAfterAnAnsweredChallengeCarriesNoCredential();
    void dialogChallengeAnsweredOnlyToTheRegistrar_data();
    void dialogChallengeAnsweredOnlyToTheRegistrar();
    void transferCallAnswersOnlyTheRegistrarsChallenge_data();
    void transferCallAnswersOnlyTheRegistrarsChallenge();
    void answerCrossingCancelIsEndedWithBye();
    void unansweredCallIsForcedDownAfterTheWait();
    void infoWithinAndOutsideCalls();
    void outsiderReachesTheStackOnlyInItsDialogs();
    void dialogLookupIsTheStacks_data();
    void dialogLookupIsTheStacks();
    void callsWaitingNearTheStacksBoundRaiseTheAlarm();
    void holdInactiveResumeSendOneReinviteEach();
    void redirectIsFollowedAndReported();
    void callsWithBaresip_data();
    void callsWithBaresip();

private:
    // Creates a slot of the engine and activates it as an outgoing call from the point.
    CSIPMediaSlot* Call(const QString& point, const QString& caller, const QString& called, quint8 mode = 0,
                        const RadioSessionParams* radio = nullptr);
    // Returns the text of an INVITE whose branch and From tag are derived from the Call-ID. A test
    // that later sends a CANCEL, INFO or BYE for the same call can thus rebuild the matching
    // headers from the Call-ID alone.
    QByteArray Invite(quint16 to, const QString& callId, const QByteArray& sdp, const QStringList& extra = {});
    // Brings a call in at SIP.B and returns its slot, still unanswered, or null when no incoming
    // message comes in time. The test then decides with an activation whether the call rings, is
    // answered or is refused.
    CSIPMediaSlot* IncomingFromPeer(const QString& callId, const QStringList& extra = {},
                                    const QByteArray& sdp = QByteArray());
    // SIP.C with the account alice at the scripted peer, which names its realm "zedi-test" to the
    // REGISTER and then registers it; the host and port of the account's server.
    QString RegisterAccount();
    // The call of alice to sip:<user>@<server>, its INVITE challenged by the server and answered.
    CSIPMediaSlot* CallChallengedByServer(const QString& server, const QString& user);

    // The engine gets this as a raw pointer, so the queue has to outlive it; cleanup resets the
    // engine first for that reason. Pointers to recorded messages are used in the tests after
    // further messages have arrived.
    std::unique_ptr<RecordingQueue> m_queue;
    // The engine's log lines (the points log up to level 3).
    CLogConnector m_log;
    // Filled by the connection made in init. Tests search it for the reason of a refusal, which
    // the queue's messages carry only as a cause number.
    QStringList m_logLines;
    // Declared after the queue and the log, so that even plain member destruction, which runs in
    // reverse order, ends the engine before the two objects it points to.
    std::unique_ptr<CSIPMediaEngine> m_engine;
    // The far end for most tests: it stores what it receives and answers only when a test tells it
    // to, or for methods put in its autoAnswer set. An INVITE left without an answer is therefore
    // a deliberate state of a test.
    std::unique_ptr<SipPeer> m_peer;
    // Handed to each slot command that a test creates. It lives as long as the test object, so it
    // is not set back between tests.
    SlotCMDCounter m_counter;
    quint16 m_portA = 0;
    quint16 m_portB = 0;
    // SIP.A's media ports are the block's first ten, SIP.B's ten from its second unit on.
    std::unique_ptr<MediaPortBlock> m_media;
    quint16 MediaA() const { return m_media->First(); }
    // The offset has to stay the same as the start of the range given to SIP.B in init, since
    // tests compute the expected ports from this function and not from the point's configuration.
    quint16 MediaB() const { return quint16(m_media->First() + 100); }
};

void TestSipCalls::init()
{
    // The table is reached through a static function and so is not part of the engine that cleanup
    // destroys. Places left over from an earlier row would make the PTT ids of the radio tests
    // start above 1.
    CCustomMediaEngine::SharedRadioTable().clear();
    m_queue = std::make_unique<RecordingQueue>();
    m_logLines.clear();
    // The log object stays the same for all tests, so a connection made by an earlier init would
    // still be there. With two of them a line would be stored twice, and a check such as the one
    // for exactly one redirection line would count 2.
    disconnect(&m_log, nullptr, this, nullptr);
    connect(&m_log, &CLogConnector::DoLogMSG, this, [this](int, const QString& text) { m_logLines.append(text); });
    m_engine = std::make_unique<CSIPMediaEngine>(nullptr, m_queue.get(), &m_log);
    m_peer = std::make_unique<SipPeer>();
    m_portA = FreeUdpPort();
    m_portB = FreeUdpPort();
    // The two points take ten ports each, at offsets 0 and 100 of the block. Points that single
    // tests add use offsets 50 and 150, so 200 ports hold them all without overlap.
    m_media = std::make_unique<MediaPortBlock>(200);
    QVERIFY2(m_media->IsValid(), "no free block of media ports");
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.A", LoopbackPoint(m_portA, m_media->Range(0, 10)), 3));
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.B", LoopbackPoint(m_portB, m_media->Range(100, 10)), 3));
    // Neither of the two points configures an account here. RegisterAccount adds a point with one
    // and has to call this again for the REGISTER to go out.
    m_engine->StartRegistrations();
}

// The engine goes first: it was built on the raw queue pointer, and its points send to the peer
// and take ports from the media block. The other three can then go in this order without anything
// still using them.
void TestSipCalls::cleanup()
{
    m_engine.reset();
    m_queue.reset();
    m_peer.reset();
    m_media.reset();
}

// Creates and activates in one step through the shared helper, with this test's engine and
// counter. It returns before the peer has seen the INVITE, so a test waits for the request, or for
// a status of the slot, before it goes on.
CSIPMediaSlot* TestSipCalls::Call(const QString& point, const QString& caller, const QString& called, quint8 mode,
                                  const RadioSessionParams* radio)
{
    return StartCall(*m_engine, m_counter, point, caller, called, mode, radio);
}

// With the Call-ID "modes" the branch is z9hG4bK-modes and the From tag f-modes. Two calls with
// the same result would be one transaction to the stack, so a test that needs several calls gives
// them different Call-IDs.
QByteArray TestSipCalls::Invite(quint16 to, const QString& callId, const QByteArray& sdp, const QStringList& extra)
{
    QString text = QStringLiteral("INVITE sip:200@127.0.0.1:%1 SIP/2.0\r\n"
                                  "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-%3\r\n"
                                  "Max-Forwards: 70\r\n"
                                  "From: <sip:100@127.0.0.1:%2>;tag=f-%3\r\n"
                                  "To: <sip:200@127.0.0.1:%1>\r\n"
                                  "Call-ID: %3\r\nCSeq: 1 INVITE\r\n"
                                  "Contact: <sip:100@127.0.0.1:%2>\r\n")
                       .arg(to).arg(m_peer->Port()).arg(callId);
    // Header lines are passed without their CRLF, unlike the extra SDP lines of AudioOffer; it is
    // added here.
    for (const QString& h : extra)
        text += h + QStringLiteral("\r\n");
    if (!sdp.isEmpty())
        text += QStringLiteral("Content-Type: application/sdp\r\n");
    // The length counts the bytes of the SDP, and the body is appended as bytes after the headers
    // were converted. Text with Cyrillic letters in a header thus does not disturb the count. An
    // empty body gives the ending "Content-Length: 0" and a blank line, which the refusals test
    // cuts off again.
    text += QStringLiteral("Content-Length: %1\r\n\r\n").arg(sdp.size());
    return text.toUtf8() + sdp;
}

// Empty SDP is replaced by a plain offer on port 40000, which is the remote port tests then expect
// in the media message. A call without any SDP body can therefore not be made with this helper;
// the refusals test builds its own request.
CSIPMediaSlot* TestSipCalls::IncomingFromPeer(const QString& callId, const QStringList& extra, const QByteArray& sdp)
{
    // The count is taken before sending, so the helper works for the second and third call of a
    // test as well. The newest incoming message is then the one of this call, provided nobody else
    // calls in at the same moment.
    const int before = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size();
    m_peer->Send(Invite(m_portB, callId, sdp.isEmpty() ? AudioOffer(40000) : sdp, extra), m_portB);
    if (!QTest::qWaitFor([&] { return m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size() > before; }, 3000))
        return nullptr;
    // The message carries the slot as the engine's general type. The cast is right here because
    // the slots of this engine are made by the SIP engine itself.
    return static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).last()->newSlot);
}

// The rows pair a call type and a radio mode with the complete list of lines after the origin, so
// a line too many fails as much as a missing one. Only the low three bits of the type tell the
// kind of call, and 255 as a radio mode stands for none.
void TestSipCalls::localSdp_data()
{
    QTest::addColumn<int>("callType");
    QTest::addColumn<int>("radioMode");
    QTest::addColumn<QString>("fid");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("tail");

    // Shared beginnings keep the rows down to what differs. The order matters, since the lists are
    // compared element by element: session lines, then the audio media with its formats, then the
    // attributes that depend on the call.
    const QStringList head{"s=halvo-zedi", "c=IN IP4 127.0.0.1", "t=0 0"};
    const QStringList radio = head + QStringList{"m=audio 9000 RTP/AVP 8 123", "a=rtpmap:8 PCMA/8000", "a=ptime:20",
                                                 "a=rtpmap:123 R2S/8000", "a=sendrecv"};
    const QStringList phone = head + QStringList{"m=audio 9000 RTP/AVP 8 101", "a=rtpmap:8 PCMA/8000", "a=ptime:20",
                                                 "a=rtpmap:101 telephone-event/8000", "a=fmtp:101 0-16"};
    QTest::newRow("radio TxRx with fid") << 5 << 2 << "118.000" << false
                                         << radio + QStringList{"a=type:Radio-TxRx", "a=txrxmode:TxRx", "a=fid:118.000",
                                                                "a=rtphe:1"};
    // In these rows Coupling is the radio mode plus 8: 10 is 8 + 2 and prints the same txrxmode,
    // TxRx, as mode 2. An empty fid leaves the attribute out altogether and does not print it
    // without a value.
    QTest::newRow("radio coupling") << 5 << 10 << "" << false
                                    << radio + QStringList{"a=type:Coupling", "a=txrxmode:TxRx", "a=rtphe:1"};
    QTest::newRow("radio receive only") << 5 << 1 << "" << false
                                        << radio + QStringList{"a=type:Radio-Rxonly", "a=txrxmode:Rx", "a=rtphe:1"};
    QTest::newRow("radio idle, transmit only") << 5 << 0 << "" << false
                                               << radio + QStringList{"a=type:Radio-Idle", "a=rtphe:1"};
    QTest::newRow("radio mode 5 offers neither") << 5 << 5 << "" << false << radio + QStringList{"a=rtphe:1"};
    QTest::newRow("plain call") << 255 << 255 << "" << false << phone;
    // The service sits above bit 4: 0x41 is 65, its low three bits are 1 and 65 >> 5 is 2, which
    // prints as duplex. radioCallOffersEd137AndGetsPttId reads the same 2 back out of an incoming
    // call's mode.
    QTest::newRow("IA call duplex") << 0x41 << 255 << "" << false << phone + QStringList{"a=service:duplex"};
    // 0x81 is 129 and 129 >> 5 is 4. Had the service been cut to two bits the result would be 0,
    // and the row shows that a value past the known ones adds no service line.
    QTest::newRow("service 4 is none") << 0x81 << 255 << "" << false << phone;
    // The offer takes its ports and user id from the offer fields of the parameters, one media for
    // P1 and one for ACP. The answer in the next row takes the answer fields instead and, with
    // answer kind 1, names P1 alone.
    QTest::newRow("inspection offer") << 7 << 255 << "" << false
                                      << phone + QStringList{"m=application 37001 P1 TOLVAN", "a=TOLVAN~user:4",
                                                             "m=application 37002 ACP TOLVAN", "a=TOLVAN~user:4"};
    QTest::newRow("inspection answer") << 7 << 255 << "" << true
                                       << phone + QStringList{"m=application 37000 P1 TOLVAN", "a=TOLVAN~user:9"};
}

void TestSipCalls::localSdp()
{
    QFETCH(int, callType);
    QFETCH(int, radioMode);
    QFETCH(QString, fid);
    QFETCH(bool, answer);
    QFETCH(QStringList, tail);
    // Offer and answer fields are both set for each row, with different numbers. Were the two
    // sides mixed up, the expected 37001 and user 4 would come out as 37000 and user 9.
    TolvanMediaParams tolvan;
    tolvan.offerUserId = 4;
    tolvan.offerP1Port = 37001;
    tolvan.offerAcpPort = 37002;
    tolvan.answerPort = 37000;
    tolvan.answerUserId = 9;
    tolvan.answerKind = 1;
    SdpSession sdp;
    QVERIFY(SipSdp::BuildLocalSdp(QHostAddress("127.0.0.1"), 9000, quint8(callType), quint8(radioMode), fid, answer,
                                  &tolvan, sdp));
    const QByteArray text = sdp.Print();
    QCOMPARE(SdpTail(text), tail);
    const QStringList origin = SdpLines(text).at(1).split(' ');
    QCOMPARE(origin.at(0), QString("o=zurv-terminal"));
    // NTP counts from 1900 and is 2208988800 seconds ahead of a Unix clock. A plain Unix time
    // written here would stay far below the limit and fail.
    QVERIFY(origin.at(1).toULongLong() > 3900000000ULL); // NTP seconds
    // Session id and version start out equal. The comparison also proves that the clock is not
    // read once for each of the two fields with a second passing between them.
    QCOMPARE(origin.at(1), origin.at(2));
    QCOMPARE(origin.mid(3), (QStringList{"IN", "IP4", "127.0.0.1"}));

    // A null address cannot be written into a connection line, so the description is refused. The
    // two calls also show that the TOLVAN parameters may be null for a plain call, and that an
    // IPv6 address turns the address type into IP6.
    SdpSession none;
    QVERIFY(!SipSdp::BuildLocalSdp(QHostAddress(), 9000, 255, 255, "", false, nullptr, none));
    QVERIFY(SipSdp::BuildLocalSdp(QHostAddress("::1"), 9000, 255, 255, "", false, nullptr, none));
    QVERIFY(none.Print().contains("c=IN IP6 ::1\r\n"));
}

void TestSipCalls::sdpFieldsPrinted_data()
{
    QTest::addColumn<QString>("field");
    // True means that the field has to survive print and parse unchanged; false means that the
    // description as a whole must print as nothing.
    QTest::addColumn<bool>("printed");
    // Found by fuzzing: "%" in a field was taken for an argument of the next one; a NUL cut the
    // body short.
    QTest::newRow("plain") << "radio-1" << true;
    QTest::newRow("percent") << "100%" << true;
    QTest::newRow("argument markers") << "%1%2%3 %9" << true;
    // The length is given because a conversion without it would stop at the NUL and test the plain
    // text "a".
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << false;
    // Written out as it is, this value would end its own line and open a second media line that
    // nobody put into the description. Refusing to print is the only way to keep the text equal to
    // the structure.
    QTest::newRow("CR LF") << "a\r\nm=video 1 RTP/AVP 0" << false;
}

// Every field of a description comes back from printing and parsing as it was, or the
// description is refused as a whole.
void TestSipCalls::sdpFieldsPrinted()
{
    QFETCH(QString, field);
    QFETCH(bool, printed);
    SdpSession sdp;
    QVERIFY(SipSdp::BuildLocalSdp(QHostAddress("127.0.0.1"), 9000, 5, 2, "118.1", false, nullptr, sdp));
    // The same text is tried in four places that are printed by different code: the origin's user,
    // the session name, a format of the media line and the value of an attribute.
    for (int place = 0; place < 4; ++place) {
        // Starting from an untouched copy on each turn keeps the places apart. With the changes
        // piled up, an empty print could not be put down to the place under test.
        SdpSession changed = sdp;
        switch (place) {
        case 0: changed.originUser = QStringLiteral("u") + field; break;
        case 1: changed.name = field; break;
        case 2: changed.media[0].formats << field; break;
        default: changed.media[0].AddAttribute(QStringLiteral("fid"), field); break;
        }
        // The CR LF row contains blanks too, so it is tried in the session name and the attribute
        // value only, like the row with the argument markers.
        if ((place == 0 || place == 2) && field.contains(' '))
            continue; // origin parts and formats are separated by blanks
        const QByteArray text = changed.Print();
        if (!printed) {
            QVERIFY(text.isEmpty());
            continue;
        }
        SdpSession parsed;
        QVERIFY2(SdpSession::Parse(text, parsed), text.constData());
        // Equal text is not enough by itself: two parts could have moved from one field to its
        // neighbour and still print alike. The comparisons of the single fields below rule that
        // out.
        QCOMPARE(parsed.Print(), text);
        QCOMPARE(parsed.originUser, changed.originUser);
        QCOMPARE(parsed.name, changed.name);
        QCOMPARE(parsed.media.value(0).formats, changed.media[0].formats);
        QCOMPARE(parsed.media.value(0).attributes, changed.media[0].attributes);
    }
}

// Feeds remote descriptions to the parser and reads them through the functions a call uses. The
// output variables and the parameter object are shared by all cases, so a value left from the case
// before shows up as a wrong result of the next.
void TestSipCalls::remoteSdp()
{
    // Radio attributes, service and fid in any case; Coupling with Tx is mode 11.
    SdpSession sdp;
    QVERIFY(SdpSession::Parse(AudioOffer(4000, "a=service:limited\r\na=type:Coupling\r\na=txrxmode:Tx\r\n"
                                               "a=FID:121.5\r\na=rtphe:1\r\na=R2S-KeepAlivePeriod:fast\r\n"
                                               "a=r2s-keepalivemultiplier:4\r\na=ptt-id:7\r\na=sigtime:3\r\n"
                                               "a=bss:RSSI\r\na=ls-pl:LSDeletionEnabled\r\n"
                                               "a=ls-execute:ExecuteLS\r\n"),
                              sdp));
    QString address;
    quint16 port = 0;
    QString service;
    quint8 mode = 0;
    QString fid;
    // The function reports success by its result and writes the rest into its arguments. Address
    // and port come from the connection and media lines, while service, mode and fid come from the
    // attributes of the matched audio media.
    QVERIFY(SipSdp::MatchRemoteMedia(sdp, address, port, service, mode, fid));
    QCOMPARE(address, QString("127.0.0.1"));
    QCOMPARE(int(port), 4000);
    QCOMPARE(service, QString("limited"));
    QCOMPARE(int(mode), 11);
    QCOMPARE(fid, QString("121.5"));
    RadioSessionParams params;
    QVERIFY(SipSdp::ParseEd137RadioParams(sdp, params));
    QCOMPARE(int(params.rtphe), 1);
    QCOMPARE(params.r2sKeepAlivePeriod, quint32(200)); // not a number: the default
    QCOMPARE(params.r2sKeepAliveMultiplier, quint32(4));
    QCOMPARE(int(params.ptt_id), 7);
    QCOMPARE(params.sigtime, quint32(3));
    QCOMPARE(params.bss, QString("RSSI"));
    QCOMPARE(params.Fid, QString("121.5"));
    QCOMPARE(params.ls_pl, QString("LSDeletionEnabled"));
    QCOMPARE(params.ls_execute, QString("ExecuteLS"));
    // None of the direction attributes is in this offer, and the absence counts as send and
    // receive.
    QCOMPARE(SipSdp::MediaDirection(sdp), int(SipSdp::SendRecv));

    // Without a session connection the origin's address counts; without rtphe no ED-137.
    QVERIFY(SdpSession::Parse("v=0\r\no=x 1 1 IN IP4 10.1.2.3\r\ns=-\r\nt=0 0\r\nm=audio 5000 RTP/AVP 0 8\r\n"
                              "c=IN IP4 0.0.0.0\r\na=sendonly\r\n",
                              sdp));
    QVERIFY(SipSdp::MatchRemoteMedia(sdp, address, port, service, mode, fid));
    QCOMPARE(address, QString("10.1.2.3"));
    // With neither type nor txrxmode the mode is 2. The variable held 11 from the case before, so
    // the function has to write the default and may not leave the argument alone.
    QCOMPARE(int(mode), 2);
    QVERIFY(!SipSdp::ParseEd137RadioParams(sdp, params));
    QCOMPARE(SipSdp::MediaDirection(sdp), int(SipSdp::Inactive)); // held by address

    // A repeated attribute: the first "type" and "txrxmode" of a media count; a later rtphe that is
    // no number puts the default back.
    QVERIFY(SdpSession::Parse(AudioOffer(4000, "a=type:Coupling\r\na=type:Radio-Idle\r\na=txrxmode:Rx\r\n"
                                               "a=txrxmode:Tx\r\na=rtphe:1\r\na=rtphe:x\r\n"),
                              sdp));
    QVERIFY(SipSdp::MatchRemoteMedia(sdp, address, port, service, mode, fid));
    // The first pair, Coupling with Rx, gives 10. If the later txrxmode counted, the result would
    // be 11 as in the first case of this test, and if the later type counted, the 8 for Coupling
    // would be missing.
    QCOMPARE(int(mode), 10);
    QVERIFY(!SipSdp::ParseEd137RadioParams(sdp, params));
    QCOMPARE(int(params.rtphe), 255);

    // A number one past its field's width is no number: not its low bits (rtphe 256 is no
    // version 0, ptt-id 256 no PTT id 0); at the width's end it is taken.
    QVERIFY(SdpSession::Parse(AudioOffer(4000, "a=rtphe:256\r\na=ptt-id:256\r\na=sigtime:4294967296\r\n"), sdp));
    QVERIFY(!SipSdp::ParseEd137RadioParams(sdp, params));
    // 255 marks the version as not given, which is why the parse as a whole answers false. Kept to
    // its low byte, 256 would have been 0 and looked like a real version.
    QCOMPARE(int(params.rtphe), 255);
    QCOMPARE(int(params.ptt_id), 0);
    QCOMPARE(params.sigtime, quint32(1));
    QVERIFY(SdpSession::Parse(AudioOffer(4000, "a=rtphe:1\r\na=ptt-id:257\r\na=sigtime:4294967295\r\n"), sdp));
    QVERIFY(SipSdp::ParseEd137RadioParams(sdp, params));
    // The low byte of 257 is 1, so an id cut to its width would have taken the place of another
    // caller's PTT id. The value is dropped for the default 0, and the parse still succeeds
    // because rtphe is good.
    QCOMPARE(int(params.ptt_id), 0);
    // This is 2 to the power of 32 minus 1, the largest value the field holds; one more, in the
    // case above, fell back to the default of 1.
    QCOMPARE(params.sigtime, quint32(4294967295u));

    // PCMU only is no match; text that is no SDP is refused.
    QVERIFY(SdpSession::Parse(AudioOffer(4000, QString(), "0"), sdp));
    QVERIFY(!SipSdp::MatchRemoteMedia(sdp, address, port, service, mode, fid));
    QVERIFY(!SdpSession::Parse("hello", sdp));
    // Found by fuzzing: a NUL cut the field at parse, and the print of that parse did not parse back.
    const QByteArray head("v=0\r\no=x 1 1 IN IP4 10.1.2.3\r\ns=-\r\nt=0 0\r\n");
    // The byte counts 27 and 48 cover the literals with their NUL included. Built from the bare
    // pointer, the array would end before the NUL, and the parser would be given a different text.
    QVERIFY(!SdpSession::Parse(head + QByteArray("m=audio 5000 RTP/AVP 8\0\t9\r\n", 27), sdp));
    QVERIFY(!SdpSession::Parse(head + QByteArray("m=audio 5000 RTP/AVP 8\r\na=rtpmap:8 PCMA\0\t/8000\r\n", 48), sdp));
    // And fields part at any white space: an origin address that ended in vertical tabs before
    // a seventh field lost them in print.
    QVERIFY(SdpSession::Parse("v=0\r\no=x 1 1 IN IP4 P4\v\v !\r\ns=-\r\nt=0 0\r\nm=audio\t5000 RTP/AVP 8\r\n", sdp));
    // The vertical tabs separate fields just as blanks do, so the address is "P4" alone and the
    // surplus field behind them is dropped. The media line, with a tab before its port, is split
    // by the same rule.
    QCOMPARE(sdp.originAddress, QString("P4"));
    QCOMPARE(sdp.media.value(0).port, quint16(5000));
    SdpSession reparsed;
    QVERIFY(SdpSession::Parse(sdp.Print(), reparsed));
    // Compares the two prints and not the input, since the input holds white space that the parser
    // does not keep. What counts is that one print and parse is enough to reach a form that no
    // longer changes.
    QCOMPARE(reparsed.Print(), sdp.Print());

    // A re-offer with sendonly is answered recvonly on the same local SDP.
    SdpSession local;
    QVERIFY(SipSdp::BuildLocalSdp(QHostAddress("127.0.0.1"), 9000, 5, 2, "", false, nullptr, local));
    QVERIFY(SdpSession::Parse(AudioOffer(4000, "a=sendonly\r\n"), sdp));
    // Works on the local description in place, with the remote offer as the guide. A call keeps
    // its local description across re-INVITEs, so the old direction attribute must go when the new
    // one comes, which the next two checks cover.
    SipSdp::AnswerReoffer(sdp, local);
    QVERIFY(local.media.first().HasAttribute("recvonly"));
    QVERIFY(!local.media.first().HasAttribute("sendrecv"));
    QCOMPARE(SipSdp::MediaDirection(local), int(SipSdp::RecvOnly));
    // Inactive is written in two ways at once, as the attribute and as the zero connection
    // address. The address handed in is therefore not the one printed for this direction.
    SipSdp::SetDirection(local, SipSdp::Inactive, "127.0.0.1");
    QVERIFY(local.Print().contains("c=IN IP4 0.0.0.0\r\n"));
    QVERIFY(local.Print().contains("a=inactive\r\n"));

    // TOLVAN media both ways.
    QVERIFY(SdpSession::Parse(AudioOffer(4000) + "m=application 3001 p1 TOLVAN\r\na=TOLVAN~user:x\r\n"
                                                 "a=TOLVAN~user:12\r\nm=application 3002 ACP tolvan\r\n"
                                                 "m=application 0 P1 TOLVAN\r\n",
                              sdp));
    // One description serves for both readings. The offer side takes the user id and skips the
    // attribute whose value is no number, then takes 12; the media names p1 and tolvan match in
    // any case.
    TolvanMediaParams tolvan;
    SipSdp::ParseTolvanOfferMedia(sdp, tolvan);
    QCOMPARE(int(tolvan.offerUserId), 12);
    QCOMPARE(int(tolvan.offerAcpPort), 3002);
    // Read as an answer, the same text gives kind 1 for P1 and port 3001. The last P1 media has
    // port 0, which in SDP means a refused media, and it does not displace the earlier port.
    SipSdp::ParseTolvanAnswerMedia(sdp, tolvan);
    QCOMPARE(int(tolvan.answerKind), 1);
    QCOMPARE(int(tolvan.answerPort), 3001);
}

void TestSipCalls::cancelReason_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("text");
    // The text comes back with its quotation marks, exactly as it stood in the header.
    QTest::newRow("Q.850 with text") << "Q.850;cause=31;text=\"Normal\"" << true << "Q.850" << 31 << "\"Normal\"";
    QTest::newRow("SIP protocol") << "SIP ; cause=600" << true << "SIP" << 600 << "";
    // Without a semicolon nothing is taken at all: the protocol stays empty and the cause keeps
    // the -1 that the test put there. The next row differs, as the protocol is already stored and
    // the cause set to 0 when the number turns out to be unreadable.
    QTest::newRow("no parameters") << "Q.850" << false << "" << -1 << "";
    QTest::newRow("cause not a number") << "Q.850;cause=x" << false << "Q.850" << 0 << "";
}

void TestSipCalls::cancelReason()
{
    QFETCH(QString, value);
    QFETCH(bool, read);
    QFETCH(QString, protocol);
    QFETCH(int, cause);
    QFETCH(QString, text);
    QString gotProtocol;
    // Starting from -1 makes an untouched cause distinguishable from one that was written as 0.
    int gotCause = -1;
    QString gotText;
    QCOMPARE(CPJSIPWrapper::ParseCancelReason(value, gotProtocol, gotCause, gotText), read);
    QCOMPARE(gotProtocol, protocol);
    QCOMPARE(gotCause, cause);
    QCOMPARE(gotText, text);
}

void TestSipCalls::dtmfBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("duration");
    QTest::newRow("two lines with CRLF") << "Signal=5\r\nDuration=250\r\n" << true << "5" << "250";
    // Several allowances in one row: the key is found in lower case, blanks around the value are
    // removed, a bare LF ends the line, and a missing duration becomes 160.
    QTest::newRow("no duration") << "signal= #\n" << true << "#" << "160";
    // A signal line without a value makes the parse fail, but the duration is still filled in. A
    // caller must go by the result and not by the duration having arrived.
    QTest::newRow("empty signal") << "Signal=\r\nDuration=100" << false << "" << "100";
}

void TestSipCalls::dtmfBody()
{
    QFETCH(QString, body);
    QFETCH(bool, found);
    QFETCH(QString, signal);
    QFETCH(QString, duration);
    QString s;
    QString d;
    QCOMPARE(CPJSIPWrapper::ParseDtmfBody(body, s, d), found);
    QCOMPARE(s, signal);
    QCOMPARE(d, duration);
}

// Admits and removes sessions in the registry without an engine. An entry stands for one
// inspection user id, belongs to the peer address that opened it, and lasts until the last session
// in it has left.
void TestSipCalls::tolvanRegistry()
{
    TolvanRegistry registry;
    // The sessions are never started. The registry is given their addresses, which serve here to
    // tell the members of an entry apart.
    CPJSIPSession a, b, c, d;
    TolvanMediaParams p;
    p.offerP1Port = 5000;
    // Admit returns the entry, or null when it refuses, and writes the answer fields into the
    // parameters it was passed. The order of the statement matters for the checks that follow,
    // which read those written fields.
    QCOMPARE(registry.Admit(QHostAddress("10.0.0.1"), p, &a)->id, quint16(1));
    QCOMPARE(int(p.answerPort), 37000);
    QCOMPARE(int(p.answerKind), 1);
    // A new object for each admission, because the previous one now carries answer fields, and
    // these must not be mistaken for something the next peer sent.
    p = TolvanMediaParams();
    p.offerP1Port = 5000;
    QCOMPARE(registry.Admit(QHostAddress("10.0.0.2"), p, &b)->id, quint16(2));
    p = TolvanMediaParams();
    p.offerP1Port = 5000;
    QCOMPARE(registry.Admit(QHostAddress("10.0.0.3"), p, &c)->id, quint16(3));
    // Ids 1, 2 and 3 are in use at this point. Removing the only session of entry 2 frees that id
    // while 3 is still taken, so the next peer gets 2 and not 4.
    registry.Leave(&b);
    // The smallest free id is given; a known id joins its entry only from its own peer.
    p = TolvanMediaParams();
    p.offerP1Port = 5000;
    QCOMPARE(registry.Admit(QHostAddress("10.0.0.4"), p, &d)->id, quint16(2));
    TolvanMediaParams known;
    known.offerP1Port = 5000;
    known.offerUserId = 3;
    QVERIFY(!registry.Admit(QHostAddress("10.0.0.9"), known, &b));
    QCOMPARE(int(known.answerKind), 0);
    QVERIFY(registry.Admit(QHostAddress("10.0.0.3"), known, &b));
    known.offerUserId = 7;
    // An id that was not given out is not created on request either, even for a peer that owns
    // another entry. Only an offer with user id 0 opens a new one.
    QVERIFY(!registry.Admit(QHostAddress("10.0.0.3"), known, &b));
    registry.Leave(&c);
    // Entry 3 had two sessions, c and the b that joined it. It outlives the one that opened it and
    // goes when b leaves.
    QVERIFY(registry.Entries().contains(3));
    registry.Leave(&b);
    QVERIFY(!registry.Entries().contains(3));
}

void TestSipCalls::outgoingUris_data()
{
    QTest::addColumn<QString>("caller");
    // From keeps the host the caller's address names, while Contact gets the point's own address
    // and port, since later requests of the far end must reach this point. A bare name has no host
    // of its own and gets the point's in both.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("contact");
    // %1: the point's port.
    QTest::newRow("SIP URI with user and host") << "sip:alice@10.9.9.9" << "sip:alice@10.9.9.9"
                                                << "sip:alice@127.0.0.1:%1";
    QTest::newRow("bare number") << "100" << "sip:100@127.0.0.1:%1" << "sip:100@127.0.0.1:%1";
    // Without a user in the address no user is made up for the Contact; it is just host and port.
    QTest::newRow("SIP URI without user") << "sip:10.9.9.9" << "sip:10.9.9.9" << "sip:127.0.0.1:%1";
    // The session's addresses are UTF-8 text: they go out as their UTF-8 bytes.
    QTest::newRow("Cyrillic user") << QStringLiteral("диспетчер") << QStringLiteral("sip:диспетчер@127.0.0.1:%1")
                                   << QStringLiteral("sip:диспетчер@127.0.0.1:%1");
}

void TestSipCalls::outgoingUris()
{
    QFETCH(QString, caller);
    QFETCH(QString, from);
    QFETCH(QString, contact);
    const QString called = QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port());
    QVERIFY(Call("SIP.A", caller, called, 255));
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const SipMessage invite = m_peer->Requests("INVITE").first();
    // Not every expected text names the port: replace rather than arg, which warns on a text without %1.
    from.replace(QLatin1String("%1"), QString::number(m_portA));
    // The angle brackets are part of the searched text, so the URI has to end exactly there.
    // Without them, an address with a longer port or with added parameters would match as well.
    QVERIFY2(invite.Header("From").contains(QStringLiteral("<%1>").arg(from)), qPrintable(invite.Header("From")));
    // Each contact text of the table names the port, so arg finds its marker in every row, unlike
    // in the From texts.
    QVERIFY2(invite.Header("Contact").contains(QStringLiteral("<%1>").arg(contact.arg(m_portA))),
             qPrintable(invite.Header("Contact")));
    QVERIFY(invite.Header("To").contains(called));
    // Call type 255: no Subject, no Priority.
    QVERIFY(!invite.Has("Subject"));
    QVERIFY(!invite.Has("Priority"));
}

// An inspection activation's words: P1 port, ACP port, then the user id (0 asks for a new one).
void TestSipCalls::inspectionOfferCarriesActivationWords()
{
    // Create and activate are issued by hand here because the Call helper has no argument for the
    // TOLVAN words. Creating answers with pending and leaves the new slot in the command object,
    // whose id the activation then needs.
    SlotCMDCreate create(m_counter, 3);
    QCOMPARE(m_engine->MakeSlotCMD(&create), MediaPending);
    TolvanActivateParams words;
    words.value1 = 41000;
    words.value2 = 22002;
    words.value3 = 0;
    const QString called = QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port());
    // Call type 7 is the inspection call, and the words go in next to the radio parameters, which
    // stay null. The last two numbers are the mixer ids; they play no part in the offer that is
    // checked here.
    SlotCMDActivate activate(m_counter, create.createdSlot->SlotId(), "SIP.A", true, "100", called, 7, nullptr, &words,
                             11, 22);
    QCOMPARE(m_engine->MakeSlotCMD(&activate), MediaPending);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const QStringList tail = SdpTail(m_peer->Requests("INVITE").first().body);
    QVERIFY2(tail.contains("m=application 41000 P1 TOLVAN") && tail.contains("m=application 22002 ACP TOLVAN"),
             qPrintable(tail.join('\n')));
    // User id 0 must not be sent as an id. The attribute is missing in both media, which leaves it
    // to the called side to give out a number.
    QVERIFY(tail.filter("TOLVAN~user").isEmpty());
}

// Calls that cannot be placed answer 9 and leave nothing behind.
void TestSipCalls::outgoingRefusals()
{
    // Each attempt gets a slot of its own and reports only the result of the activation. None of
    // the slots is destroyed, so the later check for a free first port holds while they still
    // exist, without relying on their destruction.
    auto activate = [&](const QString& point, const QString& called) {
        SlotCMDCreate create(m_counter, 3);
        m_engine->MakeSlotCMD(&create);
        SlotCMDActivate cmd(m_counter, create.createdSlot->SlotId(), point, true, "100", called, 0, nullptr, nullptr, 1, 2);
        return m_engine->MakeSlotCMD(&cmd);
    };
    // A bare called number without an account serving the caller has no host.
    QCOMPARE(activate("SIP.A", "300"), MediaFailed);
    // No point of this name is registered. The called address is a good one, so the name of the
    // point is the only thing that can make this fail.
    QCOMPARE(activate("SIP.X", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port())), MediaFailed);
    // Every media port of the point taken.
    QString address = "127.0.0.1";
    QList<quint16> taken;
    // Reserves until 0 comes back, which means that nothing in the range is left. The bounds are
    // those of SIP.A's configured range, so the call that follows finds no port, and the list
    // keeps the ports for giving them back.
    for (quint16 p; (p = CCustomMediaEngine::ReserveMediaPortInRange(address, MediaA(), MediaA() + 9)) != 0;)
        taken << p;
    QCOMPARE(activate("SIP.A", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port())), MediaFailed);
    // The log line is compared letter for letter, its spelling and both party addresses included.
    // It shows the caller completed to a full SIP URI even though the call stopped before any
    // INVITE was built.
    const QString noPort = QStringLiteral("Proccess initiate SIP session [callerid=sip:100@127.0.0.1:%1, "
                                          "calledid=sip:300@127.0.0.1:%2] - Stopped [CANNOT ALLOCATE FREE MEDIA PORT]")
                               .arg(m_portA)
                               .arg(m_peer->Port());
    QVERIFY2(!m_logLines.filter(noPort).isEmpty(), qPrintable(m_logLines.join('\n').right(2000)));
    for (quint16 p : taken)
        CCustomMediaEngine::ReleaseMediaPort(address, p);
    QCOMPARE(m_engine->Wrapper()->CallCount(), 0);
    // Nothing marks the absence of a request, so the loop is run for a moment in which a sent
    // INVITE would have come in.
    QTest::qWait(100);
    QVERIFY(m_peer->Requests("INVITE").isEmpty());
    // The lowest port can be handed out once more, so the failed call has not kept it. This comes
    // after the ports taken by the test were released.
    QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, MediaA(), MediaA() + 9), MediaA());
}

void TestSipCalls::accountCallUris_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("called");
    // %1: the account's server.
    QTest::newRow("bare called number: at the caller's host") << "sip:alice@%1" << "300";
    QTest::newRow("caller without scheme") << "alice@%1" << "300";
    QTest::newRow("called without scheme") << "sip:alice@%1" << "300@%1";
}

// A call of an account's identity: a bare called number is called at the caller's host, and an
// address without scheme goes on the wire as the sip: URI it stands for.
void TestSipCalls::accountCallUris()
{
    QFETCH(QString, caller);
    QFETCH(QString, called);
    const QString server = RegisterAccount();
    // An empty result means that one of the registration steps did not come through. Without the
    // check the calls below would be placed to a broken address and fail in a less telling way.
    QVERIFY(!server.isEmpty());
    QVERIFY(Call("SIP.C", caller.arg(server), called.contains("%1") ? called.arg(server) : called));
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const SipMessage invite = m_peer->Requests("INVITE").first();
    // In each row the three parties come out the same, whatever was left out in the table: scheme
    // on the caller, scheme on the called party, or the called party's host. The host added to the
    // bare number is the one in the caller's address.
    QCOMPARE(invite.RequestUri(), QStringLiteral("sip:300@%1").arg(server));
    QVERIFY2(invite.Header("To").contains(QStringLiteral("<sip:300@%1>").arg(server)), qPrintable(invite.Header("To")));
    QVERIFY2(invite.Header("From").contains(QStringLiteral("<sip:alice@%1>").arg(server)), qPrintable(invite.Header("From")));
}

// A point whose media range is written the wrong way round still has media ports (the default
// range): it answers a call with media up, and its own call offers a port.
void TestSipCalls::pointWithInvertedMediaRangeGetsMediaPorts()
{
    const quint16 portC = FreeUdpPort();
    // The first number is above the second, so no port can satisfy the range as written.
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.C", LoopbackPoint(portC, "8000-899"), 3));
    // Even ports from 8000 to 8999 are accepted as the fallback. RTP uses the even port of a pair
    // by custom, with the odd one next to it for RTCP.
    auto inDefaultRange = [](quint16 port) { return port >= 8000 && port <= 8999 && port % 2 == 0; };

    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(portC));
    QVERIFY(a);
    QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1);
    auto* c = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first()->newSlot);
    SlotCMDActivate answer(m_counter, c->SlotId(), "SIP.C", true, "", "", 0, nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, c->SlotId()).size(), 1);
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).size(), 1);
    // The called side's message names the port it opened, and the caller's message names the port
    // it was told in the answer. Comparing the two shows that the port in use is also the one that
    // went over the wire.
    const quint16 answered = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, c->SlotId()).first()->srcPort;
    QVERIFY2(inDefaultRange(answered), qPrintable(QString::number(answered)));
    QCOMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).first()->dstPort, answered);

    // Placed while the first call is still up. The port it offers must differ from the answered
    // one, as that is still reserved.
    QVERIFY(Call("SIP.C", "300", QStringLiteral("sip:400@127.0.0.1:%1").arg(m_peer->Port())));
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const QStringList media = SdpLines(m_peer->Requests("INVITE").first().body).filter(QRegularExpression("^m=audio "));
    QCOMPARE(media.size(), 1);
    // The media line splits at blanks, so field 1 of "m=audio 8002 RTP/AVP 8 101" is 8002.
    const quint16 offered = quint16(media.first().section(' ', 1, 1).toUInt());
    QVERIFY2(inDefaultRange(offered) && offered != answered, qPrintable(media.first()));
}

// Point A calls point B of the same engine: B rings and answers, both bring media up on
// ports of their own ranges, hold goes as one re-INVITE, DTMF arrives as its message, and
// A's hang-up ends both sides.
// The called point reports both parties as the text the caller's session gave them.
void TestSipCalls::cyrillicPartiesArriveAsTheyWereCalled()
{
    // Both parties carry letters outside ASCII, in the From and in the request URI, and have to
    // come back as the same text at the called point. The caller is a bare name, so the expected
    // address also has the host and port of SIP.A.
    QVERIFY(Call("SIP.A", QStringLiteral("диспетчер"), QStringLiteral("sip:вышка@127.0.0.1:%1").arg(m_portB)));
    QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1);
    const SlotIncomingMSG* incoming = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first();
    QCOMPARE(incoming->callerAddress, QStringLiteral("sip:диспетчер@127.0.0.1:%1").arg(m_portA));
    QCOMPARE(incoming->calledAddress, QStringLiteral("sip:вышка@127.0.0.1:%1").arg(m_portB));
}

// Follows one call through its states at both slots. The caller goes from 3 (placed) to 4
// (ringing) and 2 (up), the called side from 5 (arrived) to 6 (ringing) and 2. Going down is 7 and
// down is 1 on both. The other tests use the same numbers.
void TestSipCalls::callBetweenTwoPoints()
{
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:200@127.0.0.1:%1").arg(m_portB));
    QVERIFY(a);
    QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1);
    const SlotIncomingMSG* incoming = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first();
    auto* b = static_cast<CSIPMediaSlot*>(incoming->newSlot);
    QCOMPARE(incoming->connectionName, QString("SIP.B"));
    QCOMPARE(incoming->callerAddress, QStringLiteral("sip:100@127.0.0.1:%1").arg(m_portA));
    QCOMPARE(incoming->calledAddress, QStringLiteral("sip:200@127.0.0.1:%1").arg(m_portB));
    QCOMPARE(int(incoming->modePresent), 1);
    QCOMPARE(int(incoming->mode), 0); // DA/IDA call, normal
    // The history is compared as a whole, so a state reported twice or out of order fails. The
    // called slot reports its state together with the incoming message, hence no wait here, while
    // the caller's is awaited.
    QCOMPARE(m_queue->States(b->SlotId()), QList<int>{5});
    QTRY_COMPARE(m_queue->States(a->SlotId()), QList<int>{3});

    // For an incoming slot the mode of the activation selects the answer: 1 rings, 0 answers, and
    // 2 and 3 bring early media, as earlyAnswerAndRingingModes checks on the wire. The party
    // fields stay empty because the call already has its addresses.
    SlotCMDActivate ring(m_counter, b->SlotId(), "SIP.B", true, "", "", 1, nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&ring), MediaPending);
    QTRY_COMPARE(m_queue->States(a->SlotId()), (QList<int>{3, 4}));
    QTRY_COMPARE(m_queue->States(b->SlotId()), (QList<int>{5, 6}));

    SlotCMDActivate answer(m_counter, b->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(2));

    // These lists are snapshots from before the hold. Their first entries keep the ports of the
    // original setup, and the last line of this test compares against them.
    const auto upA = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId());
    const auto upB = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, b->SlotId());
    QCOMPARE(upA.size(), 1);
    QCOMPARE(upB.size(), 1);
    QVERIFY(upA.first()->srcPort >= MediaA() && upA.first()->srcPort <= MediaA() + 9);
    QVERIFY(upB.first()->srcPort >= MediaB() && upB.first()->srcPort <= MediaB() + 9);
    // Each side's remote port is the other side's local one. This holds only if offer and answer
    // were each read by the right party and no side reports its own port back.
    QCOMPARE(upA.first()->dstPort, upB.first()->srcPort);
    QCOMPARE(upB.first()->dstPort, upA.first()->srcPort);
    QCOMPARE(upA.first()->srcAddress, QString("127.0.0.1"));
    // For a call like this the text field carries the remote address for the stream;
    // callsWithBaresip sends its packets there.
    QCOMPARE(upA.first()->params.text, QString("127.0.0.1"));
    QCOMPARE(int(upA.first()->params.priority), 3); // send and receive

    // Hold from A: one re-INVITE; B answers recvonly, and both report the new direction.
    SlotCMDContinue hold(m_counter, a->SlotId(), 1);
    QCOMPARE(m_engine->MakeSlotCMD(&hold), MediaDone);
    QCOMPARE(m_engine->MakeSlotCMD(&hold), MediaDone); // same direction: nothing sent
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, b->SlotId()).size(), 2);
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).size(), 2);
    QCOMPARE(int(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, b->SlotId()).last()->params.priority), 2);
    QCOMPARE(int(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).last()->params.priority), 1);
    // The direction sits above the low two bits, and those tell who holds: 1 for this side, 2 for
    // the far side, 0 for nobody. A gets (1 << 2) | 1 = 5 and B gets (2 << 2) | 2 = 10. After the
    // resume both have 3 << 2 = 12.
    QTRY_COMPARE(int(m_queue->LastStatus(a->SlotId())->holdStatus), (1 << 2) | 1);
    QTRY_COMPARE(int(m_queue->LastStatus(b->SlotId())->holdStatus), (2 << 2) | 2);
    SlotCMDContinue resume(m_counter, a->SlotId(), 3);
    QCOMPARE(m_engine->MakeSlotCMD(&resume), MediaDone);
    QTRY_COMPARE(int(m_queue->LastStatus(a->SlotId())->holdStatus), (3 << 2));
    QTRY_COMPARE(int(m_queue->LastStatus(b->SlotId())->holdStatus), (3 << 2));

    // DTMF and data over INFO.
    SlotCMDDTMF dtmf(m_counter, a->SlotId(), "7", 250, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&dtmf), MediaDone);
    QTRY_COMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).size(), 1);
    QCOMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).first()->digit, QString("7"));
    QCOMPARE(int(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).first()->duration), 250);
    QCOMPARE(int(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).first()->mode), 2);
    // The data starts with two control bytes, which could not stand in a text body as they are.
    // The length is given explicitly and counts 6 bytes.
    SlotCMDSendMSG data(m_counter, b->SlotId(), QByteArray("\x01\x02zedi", 6));
    QCOMPARE(m_engine->MakeSlotCMD(&data), MediaDone);
    QTRY_COMPARE(m_queue->Of<SlotMessageMSG>(SlotMSG::Message, a->SlotId()).size(), 1);
    QCOMPARE(m_queue->Of<SlotMessageMSG>(SlotMSG::Message, a->SlotId()).first()->data, QByteArray("\x01\x02zedi", 6));

    // A hangs up: BYE; both sides down, A with its own cause, B with normal clearing.
    SlotCMDActivate down(m_counter, a->SlotId(), "SIP.A", false, "", "", 31, nullptr, nullptr, 0, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&down), MediaPending);
    QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(7));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    QCOMPARE(int(m_queue->LastStatus(a->SlotId())->cause), 31);
    QTRY_COMPARE(m_queue->LastStatus(b->SlotId())->state, quint32(1));
    // The cause of the side that hangs up stays local. B, which only sees a BYE, reports 16.
    QCOMPARE(int(m_queue->LastStatus(b->SlotId())->cause), 16);
    QCOMPARE(m_engine->MakeSlotCMD(&down), MediaFailed); // already down
    QCOMPARE(m_engine->Wrapper()->CallCount(), 0);

    // The slots give their ports back.
    SlotCMDDestroy destroyA(m_counter, a->SlotId());
    SlotCMDDestroy destroyB(m_counter, b->SlotId());
    QCOMPARE(m_engine->MakeSlotCMD(&destroyA), MediaDone);
    QCOMPARE(m_engine->MakeSlotCMD(&destroyB), MediaDone);
    QString address = "127.0.0.1";
    QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, MediaA(), MediaA() + 9), upA.first()->srcPort);
}

void TestSipCalls::earlyAnswerAndRingingModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("answers");
    // Each list begins with the 100 that the stack sends by itself when the INVITE arrives. The
    // rest is what the activation mode adds; mode 3 sends the ringing and the early media answer
    // one after the other.
    QTest::newRow("ringing") << 1 << QList<int>{100, 180};
    QTest::newRow("early media") << 2 << QList<int>{100, 183};
    QTest::newRow("ringing then early media") << 3 << QList<int>{100, 180, 183};
    QTest::newRow("answer") << 0 << QList<int>{100, 200};
}

void TestSipCalls::earlyAnswerAndRingingModes()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, answers);
    CSIPMediaSlot* b = IncomingFromPeer("modes");
    QVERIFY(b);
    SlotCMDActivate activate(m_counter, b->SlotId(), "SIP.B", true, "", "", quint8(mode), nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&activate), MediaPending);
    // Waits for the full number of answers before reading any, then compares the codes in their
    // order, so a 183 ahead of the 180 would fail.
    QTRY_COMPARE(m_peer->Responses().size(), answers.size());
    QList<int> codes;
    for (const SipMessage& r : m_peer->Responses())
        codes << r.Status();
    QCOMPARE(codes, answers);
    const SipMessage last = m_peer->Responses().last();
    QCOMPARE(last.Header("WG67-Version"), QString("radio.01,phone.01"));
    // A plain 180 carries no SDP and starts no media, so there is nothing to look for in that row.
    // The 183 and the 200 both do, and the stream can begin before the call is up.
    if (last.Status() != 180) {
        // A port of SIP.B's range: the block's units start at a multiple of 100.
        QVERIFY(last.body.contains(QStringLiteral("m=audio %1").arg(MediaB() / 10).toLatin1()));
        // The remote port is the 40000 that IncomingFromPeer offers when it is given no SDP.
        QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, b->SlotId()).size(), 1);
        QCOMPARE(int(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, b->SlotId()).first()->dstPort), 40000);
    }
    // An outgoing slot only reports its state again.
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    SlotCMDActivate again(m_counter, a->SlotId(), "SIP.A", true, "", "", 3, nullptr, nullptr, 1, 2);
    // The slot is already in a call that it placed, so a second activation with a ringing mode has
    // no meaning for it and is answered as failed.
    QCOMPARE(m_engine->MakeSlotCMD(&again), MediaFailed);
}

// An incoming call the position refuses is answered with the SIP code of its cause and the
// cause itself: a congested position (cause 42) answers 503, which a caller can tell from busy.
void TestSipCalls::rejectionCarriesItsCause_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<int>("status");
    // 42 and 17 are the Q.850 causes; the status is the SIP answer each of them is turned into.
    // The Reason header repeats the number, which is what lets a caller see the cause behind the
    // SIP code.
    QTest::newRow("congestion") << 42 << 503;
    QTest::newRow("busy") << 17 << 486;
}

void TestSipCalls::rejectionCarriesItsCause()
{
    QFETCH(int, cause);
    QFETCH(int, status);
    CSIPMediaSlot* b = IncomingFromPeer("congested");
    QVERIFY(b);
    // Rejecting uses the same command as hanging up, flag false and the cause in the mode field.
    // The result is not compared here, since the answer on the wire is the subject.
    SlotCMDActivate reject(m_counter, b->SlotId(), "SIP.B", false, "", "", quint8(cause), nullptr, nullptr, 0, 0);
    m_engine->MakeSlotCMD(&reject);
    // The 100 of the stack comes first, so the wait is for a final status of 200 or above.
    QTRY_VERIFY(!m_peer->Responses().isEmpty() && m_peer->Responses().last().Status() >= 200);
    const SipMessage answer = m_peer->Responses().last();
    QCOMPARE(answer.Status(), status);
    QCOMPARE(answer.Header("Reason"), QStringLiteral("Q.850;cause=%1").arg(cause));
}

// A radio call carries Subject and Priority and exactly the ED-137 offer; an incoming radio
// call is answered with the keep-alive attributes and the first free PTT id.
void TestSipCalls::radioCallOffersEd137AndGetsPttId()
{
    RadioSessionParams radio;
    // The text goes out as the fid of the offer, as the expected list below shows. The call type
    // is 5 | 16 = 21, whose low three bits are the 5 of a radio call.
    radio.priority = 2;
    radio.text = "118.000";
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:radio@127.0.0.1:%1").arg(m_peer->Port()), 5 | 16, &radio);
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const SipMessage invite = m_peer->Requests("INVITE").first();
    QCOMPARE(invite.Header("Subject"), QString("radio"));
    QCOMPARE(invite.Header("Priority"), QString("emergency"));
    QCOMPARE(invite.Header("WG67-Version"), QString("radio.01,phone.01"));
    QVERIFY(invite.Header("Contact").contains(QStringLiteral("sip:100@127.0.0.1:%1").arg(m_portA)));
    // The whole tail is compared, media port included: SIP.A has no other call, so the offer names
    // the first port of its range. The telephone-event format of plain calls is absent, and R2S
    // stands in its place.
    QCOMPARE(SdpTail(invite.body),
             (QStringList{"s=halvo-zedi", "c=IN IP4 127.0.0.1", "t=0 0", QStringLiteral("m=audio %1 RTP/AVP 8 123").arg(MediaA()),
                          "a=rtpmap:8 PCMA/8000", "a=ptime:20", "a=rtpmap:123 R2S/8000", "a=sendrecv",
                          "a=type:Radio-TxRx", "a=txrxmode:TxRx", "a=fid:118.000", "a=rtphe:1"}));
    // The radio's answer gives the stream its ED-137 parameters.
    m_peer->Respond(invite, 200, "OK", {QStringLiteral("Contact: <sip:radio@127.0.0.1:%1>").arg(m_peer->Port()),
                                        "Content-Type: application/sdp"},
                    AudioOffer(42000, "a=rtphe:1\r\na=R2S-KeepAlivePeriod:100\r\na=R2S-KeepAliveMultiplier:3\r\n"
                                      "a=ptt-id:5\r\na=fid:118.000\r\n", "8 123"));
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).size(), 1);
    // The reference points into the recorded message, which the queue keeps. The numbers differ
    // from the defaults of 200 and 10 that this engine puts into its own answers, so they must
    // come from the peer's SDP.
    const RadioSessionParams& got = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).first()->params;
    QCOMPARE(int(got.rtphe), 1);
    QCOMPARE(got.r2sKeepAlivePeriod, quint32(100));
    QCOMPARE(got.r2sKeepAliveMultiplier, quint32(3));
    QCOMPARE(int(got.ptt_id), 5);
    QTRY_COMPARE(m_peer->Requests("ACK").size(), 1);

    // Incoming radio calls: PTT ids 1 and 2 for the same radio address, none once 64 are taken.
    const QStringList headers{"Subject: radio", "Priority: normal"};
    // The duplex service is in the offer to check that it reaches the channel manager: the mode of
    // the incoming message has 5 in its low three bits and 2 in the two bits from bit 5 on.
    const QByteArray offer = AudioOffer(40000, "a=type:Radio-TxRx\r\na=txrxmode:TxRx\r\na=service:duplex\r\n"
                                               "a=fid:121.5\r\na=rtphe:1\r\n", "8 123");
    CSIPMediaSlot* first = IncomingFromPeer("radio-1", headers, offer);
    QVERIFY(first);
    const SlotIncomingMSG* in = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).last();
    QCOMPARE(int(in->mode) & 7, 5);
    QCOMPARE((int(in->mode) >> 5) & 3, 2);
    CSIPMediaSlot* second = IncomingFromPeer("radio-2", headers, offer);
    QVERIFY(second);
    // Answered in the order in which the calls arrived, which decides their PTT ids: the first
    // gets 1 and the second 2.
    for (CSIPMediaSlot* slot : {first, second}) {
        SlotCMDActivate answer(m_counter, slot->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
        QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    }
    // The first 200 of each call (the peer sends no ACK, so they are repeated).
    QMap<QString, SipMessage> okByCall;
    QTRY_VERIFY([&] {
        for (const SipMessage& r : m_peer->Responses()) {
            if (r.Status() == 200 && r.CSeqMethod() == "INVITE" && !okByCall.contains(r.Header("Call-ID")))
                okByCall.insert(r.Header("Call-ID"), r);
        }
        return okByCall.size() == 2;
    }());
    const QList<SipMessage> oks{okByCall.value("radio-1"), okByCall.value("radio-2")};
    QCOMPARE(oks.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QStringList lines = SdpLines(oks.at(i).body);
        QVERIFY2(lines.contains("a=R2S-KeepAliveMultiplier:10"), oks.at(i).body.constData());
        QVERIFY(lines.contains("a=R2S-KeepAlivePeriod:200"));
        QVERIFY(lines.contains(QStringLiteral("a=ptt-id:%1").arg(i + 1)));
    }
    // The shared radio is filed under the full address that was called, port included. Both calls
    // went to the same address, which is why they share one entry and count up within it.
    const QString key = QStringLiteral("sip:200@127.0.0.1:%1").arg(m_portB);
    QVERIFY(CCustomMediaEngine::SharedRadioTable().contains(key));
    QCOMPARE(CCustomMediaEngine::SharedRadioTable()[key].fid, QString("121.5"));
    // The place with index 1 belongs to PTT id 2, so an id is its index plus 1. The stored slot id
    // ties the place to the call, so that it can be given back when that slot is destroyed.
    QCOMPARE(CCustomMediaEngine::SharedRadioTable()[key].places[1].sipSlotId, second->SlotId());
    const auto up = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, second->SlotId());
    QTRY_COMPARE(up.size(), 1);
    QCOMPARE(int(up.first()->params.ptt_id), 2);
    QCOMPARE(int(up.first()->params.sharedRadio), 1);
    QCOMPARE(up.first()->params.sharedRadioKey, key);

    // Marks the whole table as taken by hand. That makes the next call find no place without
    // setting up dozens of real ones.
    for (auto& place : CCustomMediaEngine::SharedRadioTable()[key].places)
        place.used = true;
    CSIPMediaSlot* full = IncomingFromPeer("radio-65", headers, offer);
    QVERIFY(full);
    SlotCMDActivate answer(m_counter, full->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    // The Call-ID is part of the condition because the unacknowledged 200s of the first two calls
    // keep arriving in between. The last answer could otherwise be one of those, with a PTT id in
    // it.
    QTRY_VERIFY(m_peer->Responses().last().Status() == 200 && m_peer->Responses().last().Header("Call-ID") == "radio-65");
    QVERIFY(!m_peer->Responses().last().body.contains("ptt-id"));
    // A full table does not end the call: it is answered 200 with the keep-alive attributes and
    // without an id.
    QVERIFY(m_peer->Responses().last().body.contains("R2S-KeepAlivePeriod"));

    // Destroying a call frees its PTT id.
    CCustomMediaEngine::SharedRadioTable()[key].places[0].used = true;
    // Belongs to the call with id 1, so index 0 has to come free. It was set once more just
    // before, to make sure that the change seen is the one this command makes.
    SlotCMDDestroy destroy(m_counter, first->SlotId());
    QCOMPARE(m_engine->MakeSlotCMD(&destroy), MediaDone);
    QVERIFY(!CCustomMediaEngine::SharedRadioTable()[key].places[0].used);
}

// An inspection call with TOLVAN media: its peer gets a user id, and the answer names the P1
// server port, that id and the call's reference from the mixer ids.
void TestSipCalls::inspectionCallIsAdmittedIntoTolvan()
{
    // The TOLVAN media follows the audio media, and it names no user id, so the registry opens a
    // new entry.
    const QByteArray offer = AudioOffer(40000) + "m=application 5500 P1 TOLVAN\r\n";
    CSIPMediaSlot* b = IncomingFromPeer("inspection", {"Subject: inspection"}, offer);
    QVERIFY(b);
    QCOMPARE(int(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).last()->mode) & 7, 7);
    // The entry exists as soon as the INVITE has been taken in, before anybody answers. A call
    // that is never answered therefore has to leave the registry too.
    QCOMPARE(m_engine->Wrapper()->Tolvan().Entries().size(), 1);
    // The mixer ids 11 and 22 come back in the reference attribute in reverse, as 22~11.
    SlotCMDActivate answer(m_counter, b->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 11, 22);
    QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    QTRY_VERIFY(!m_peer->Responses().isEmpty() && m_peer->Responses().last().Status() == 200);
    const QStringList lines = SdpLines(m_peer->Responses().last().body);
    const int media = lines.indexOf("m=application 37000 P1 TOLVAN");
    QVERIFY2(media > 0, m_peer->Responses().last().body.constData());
    // Compares everything behind the media line, so these two attributes also have to be the last
    // lines of the body. The id is 1 because the registry of this engine was empty.
    QCOMPARE(lines.mid(media + 1), (QStringList{"a=TOLVAN~user:1", "a=TOLVAN~ref:22~11"}));
    // The entry goes with its last call.
    SlotCMDDestroy destroy(m_counter, b->SlotId());
    QCOMPARE(m_engine->MakeSlotCMD(&destroy), MediaDone);
    QVERIFY(m_engine->Wrapper()->Tolvan().Entries().isEmpty());
}

void TestSipCalls::refusals_data()
{
    QTest::addColumn<QByteArray>("sdp");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<bool>("portsTaken");
    QTest::addColumn<int>("status");

    QTest::newRow("PCMU only") << AudioOffer(4000, QString(), "0") << QStringList() << false << 488;
    // An INVITE without a body is legal SIP, in which the answer would carry the offer. This
    // engine takes no such call and treats it like one without a common codec.
    QTest::newRow("no SDP body") << QByteArray() << QStringList() << false << 488;
    QTest::newRow("not SDP") << QByteArray("hello") << QStringList() << false << 488;
    // The offer itself is good in this row; only the ports are missing, which gives a status of
    // its own.
    QTest::newRow("no free media port") << AudioOffer(4000) << QStringList() << true << 480;
    QTest::newRow("To tag of no dialog") << AudioOffer(4000) << QStringList{"To: <sip:200@127.0.0.1>;tag=gone"} << false
                                         << 481;
}

void TestSipCalls::refusals()
{
    QFETCH(QByteArray, sdp);
    QFETCH(QStringList, extra);
    QFETCH(bool, portsTaken);
    QFETCH(int, status);
    QList<quint16> taken;
    QString address = "127.0.0.1";
    // In most rows the loop does not run at all. In the one with the ports taken it ends when the
    // range of SIP.B has nothing more to give.
    while (portsTaken) {
        const quint16 port = CCustomMediaEngine::ReserveMediaPortInRange(address, MediaB(), MediaB() + 9);
        if (port == 0)
            break;
        taken << port;
    }
    // Starts from an INVITE without a body, and the body is added further down. The text must end
    // the way Invite writes it, because the ending is then cut off by its length.
    QByteArray request = Invite(m_portB, "refused", QByteArray(), {});
    if (!extra.isEmpty()) // a second To replaces the first: the stack rejects duplicates otherwise
        request.replace(QStringLiteral("To: <sip:200@127.0.0.1:%1>\r\n").arg(m_portB).toUtf8(), (extra.first() + "\r\n").toUtf8());
    if (!sdp.isEmpty()) {
        // Removes the length line together with the blank line that ends the headers, so that
        // type, real length and body can follow. Left in place, they would have ended the message
        // before the new headers.
        request.chop(QByteArray("Content-Length: 0\r\n\r\n").size());
        request += "Content-Type: application/sdp\r\nContent-Length: " + QByteArray::number(sdp.size()) + "\r\n\r\n" + sdp;
    }
    m_peer->Send(request, m_portB);
    QTRY_VERIFY(!m_peer->Responses().isEmpty() && m_peer->Responses().last().Status() >= 200);
    QCOMPARE(m_peer->Responses().last().Status(), status);
    QVERIFY(!m_peer->Responses().last().Has("Accept-Encoding"));
    // A refused call stays inside the stack's side: the channel manager gets no incoming message
    // and no slot that it would have to clear up. The call count of 0 shows the same for the
    // wrapper.
    QVERIFY(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).isEmpty());
    QCOMPARE(m_engine->Wrapper()->CallCount(), 0);
    for (quint16 port : taken)
        QVERIFY(CCustomMediaEngine::ReleaseMediaPort(address, port));
    // Nothing of the refused call holds a port.
    QCOMPARE(CCustomMediaEngine::ReserveMediaPortInRange(address, MediaB(), MediaB() + 9), MediaB());
}

void TestSipCalls::cancelWithReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("cause");
    QTest::newRow("Q.850 cause 31") << "Reason: Q.850;cause=31;text=\"Normal, unspecified\"" << 31;
    // The 200 is a SIP status and no Q.850 cause, so it must not come out as a cause. The result
    // is 16, the same as for a CANCEL without any Reason.
    QTest::newRow("SIP protocol") << "Reason: SIP;cause=200;text=\"Call completed elsewhere\"" << 16;
    QTest::newRow("no reason") << "" << 16;
    // The cause behind a long text: the header is read whole (its first 511 bytes were read, the
    // rest of the buffer unwritten).
    QTest::newRow("a long text before the cause")
        << "Reason: Q.850;text=\"" + QString(600, QLatin1Char('x')) + "\";cause=17" << 17;
    QTest::newRow("a Cyrillic text") << QStringLiteral("Reason: Q.850;text=\"Отклонено оператором\";cause=21") << 21;
}

void TestSipCalls::cancelWithReason()
{
    QFETCH(QString, reason);
    QFETCH(int, cause);
    CSIPMediaSlot* b = IncomingFromPeer("cancelled");
    QVERIFY(b);
    // Builds the INVITE a second time instead of keeping the first. The text depends only on port
    // and Call-ID, so Via, From and To are the same, and a CANCEL must repeat them exactly to hit
    // the transaction.
    const SipMessage invite = SipMessage::Parse(Invite(m_portB, "cancelled", QByteArray()));
    // The sequence number stays 1, as in the INVITE, and only the method changes. The stack
    // matches a CANCEL by the branch in its Via and that number.
    QString cancel = QStringLiteral("CANCEL %1 SIP/2.0\r\nVia: %2\r\nMax-Forwards: 70\r\nFrom: %3\r\nTo: %4\r\n"
                                    "Call-ID: cancelled\r\nCSeq: 1 CANCEL\r\n")
                         .arg(invite.RequestUri(), invite.Header("Via"), invite.Header("From"), invite.Header("To"));
    if (!reason.isEmpty())
        cancel += reason + QStringLiteral("\r\n");
    cancel += QStringLiteral("Content-Length: 0\r\n\r\n");
    m_peer->Send(cancel.toUtf8(), m_portB);
    // Arrived, going down, down, with nothing in between. The two later entries must both carry
    // the cause, as the channel manager may act on either of them.
    QTRY_COMPARE(m_queue->States(b->SlotId()), (QList<int>{5, 7, 1}));
    const auto statuses = m_queue->Of<SlotStatusMSG>(SlotMSG::Status, b->SlotId());
    QCOMPARE(int(statuses.at(1)->cause), cause);
    QCOMPARE(int(statuses.at(2)->cause), cause);
    QTRY_VERIFY(m_peer->Responses().size() >= 2);
}

void TestSipCalls::busyAndChallengeEndWithTheirCauses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("cause");
    QTest::newRow("busy") << 486 << QStringList() << 17;
    QTest::newRow("not found") << 404 << QStringList() << 1;
    // The point has no account, so there is nothing to answer the challenge with, and the call
    // ends with 127 instead of being sent again.
    QTest::newRow("challenge without an account") << 401 << QStringList{"WWW-Authenticate: Digest realm=\"x\", nonce=\"1\""}
                                                  << 127;
}

void TestSipCalls::busyAndChallengeEndWithTheirCauses()
{
    QFETCH(int, status);
    QFETCH(QStringList, extra);
    QFETCH(int, cause);
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    m_peer->Respond(m_peer->Requests("INVITE").first(), status, "Refused", extra);
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    QCOMPARE(int(m_queue->LastStatus(a->SlotId())->cause), cause);
    QCOMPARE(m_engine->Wrapper()->CallCount(), 0);
    // Time in which a repeated INVITE would show up. The check after it is the one that separates
    // giving up from trying again.
    QTest::qWait(100);
    QCOMPARE(m_peer->Requests("INVITE").size(), 1); // not repeated
}

// Plays a complete registration at the peer: REGISTER, 401 with the realm, REGISTER with the
// credential, 200. The realm named here is the one the account answers to later, so tests that
// want a refusal challenge with another. It returns the server's host and port, or an empty text
// if a step fails.
QString TestSipCalls::RegisterAccount()
{
    const QString server = QStringLiteral("127.0.0.1:%1").arg(m_peer->Port());
    const quint16 portC = FreeUdpPort();
    // The media range starts at offset 150, clear of the points SIP.A and SIP.B, so a call on the
    // account's point cannot take a port those tests count on.
    if (!m_engine->RegisterSignallingPoint("SIP.C", LoopbackPoint(portC, m_media->Range(150, 10),
                                                                  {"UACRegisterCount=1", "UACRegister0=alice:s3cr3t:60@" + server}),
                                           3))
        return QString();
    m_engine->StartRegistrations();
    // QVERIFY and QTRY_COMPARE return without a value when they fail, so they cannot be used in a
    // function that returns one. Waiting by hand and handing back an empty text leaves the failing
    // to the caller.
    if (!QTest::qWaitFor([&] { return m_peer->Requests("REGISTER").size() == 1; }, TestSupport::ScaledMs(5000)))
        return QString();
    m_peer->Respond(m_peer->Requests("REGISTER").first(), 401, "Unauthorized",
                    {"WWW-Authenticate: Digest realm=\"zedi-test\", nonce=\"r1\""});
    if (!QTest::qWaitFor([&] { return m_peer->Requests("REGISTER").size() == 2; }, TestSupport::ScaledMs(5000)))
        return QString();
    // The Contact repeats the point's own address with a lifetime, which is how a registrar
    // confirms the binding. The function does not wait for the engine to read this answer.
    m_peer->Respond(m_peer->Requests("REGISTER").at(1), 200, "OK",
                    {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=60").arg(portC)});
    return server;
}

// Leaves the second INVITE, the one with the credential, unanswered, and the caller goes on from
// there with Requests("INVITE").last(). Null means that a request did not come or that its digest
// was wrong.
CSIPMediaSlot* TestSipCalls::CallChallengedByServer(const QString& server, const QString& user)
{
    // INVITEs may already be stored, so the expected numbers are counted from here: one more for
    // the call, two more once the challenge has been answered.
    const int before = m_peer->Requests("INVITE").size();
    CSIPMediaSlot* a = Call("SIP.C", "alice@" + server, QStringLiteral("sip:%1@%2").arg(user, server));
    if (!a || !QTest::qWaitFor([&] { return m_peer->Requests("INVITE").size() == before + 1; }, TestSupport::ScaledMs(5000)))
        return nullptr;
    m_peer->Respond(m_peer->Requests("INVITE").last(), 407, "Proxy Authentication Required",
                    {"Proxy-Authenticate: Digest realm=\"zedi-test\", nonce=\"n1\""});
    if (!QTest::qWaitFor([&] { return m_peer->Requests("INVITE").size() == before + 2; }, TestSupport::ScaledMs(5000)))
        return nullptr;
    // Recomputes the digest from the parameters in the header and compares. A header that is
    // merely present would not prove that the right password and method went into it.
    const QMap<QString, QString> digest = DigestParams(m_peer->Requests("INVITE").last().Header("Proxy-Authorization"));
    if (digest.value("realm") != "zedi-test" || digest.value("response").toLatin1() != ExpectedDigest(digest, "INVITE", "s3cr3t"))
        return nullptr;
    return a;
}

void TestSipCalls::callChallengeAnsweredOnlyForTheAccountsServer_data()
{
    QTest::addColumn<QString>("route");
    // The column names the way the INVITE takes. Two rows keep the account's server and vary the
    // realm, the other two bring the call to a second socket, directly or by a 302.
    QTest::newRow("to the account's server") << "server";
    QTest::newRow("to the account's server, a realm it never named") << "foreign realm";
    QTest::newRow("to another host") << "other";
    QTest::newRow("moved by 302 to another host") << "moved";
}

// A call of an account's identity answers a challenge with the account's password only where
// its INVITE went to the account's own server and the challenge names the realm that server
// named to the account's REGISTER: another host, one a 302 moved the call to, or a far end
// whose challenge the server passed on gets no digest of it, and the call ends.
void TestSipCalls::callChallengeAnsweredOnlyForTheAccountsServer()
{
    QFETCH(QString, route);
    SipPeer other;
    const QString server = RegisterAccount();
    QVERIFY(!server.isEmpty());
    // Both parts have to stand in the same log line: the general text about a challenge, then the
    // reason given for not answering it.
    const auto logged = [&](const QString& part) {
        return !m_logLines.filter("Challenge to the INVITE of the call to").filter(part).isEmpty();
    };

    // In the row with the 302 the call is first placed to the account's server, as it is in the
    // first two rows, and only the answer sends it elsewhere.
    const QString called = QStringLiteral("sip:300@127.0.0.1:%1").arg(route == "other" ? other.Port() : m_peer->Port());
    CSIPMediaSlot* a = Call("SIP.C", "alice@" + server, called);
    QVERIFY(a);
    if (route == "moved") {
        QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
        m_peer->Respond(m_peer->Requests("INVITE").first(), 302, "Moved Temporarily",
                        {QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(other.Port())});
    }
    // From here on the rows share their code: whoever received the INVITE in the end is the one
    // who challenges it.
    SipPeer& challenger = route == "other" || route == "moved" ? other : *m_peer;
    QTRY_COMPARE(challenger.Requests("INVITE").size(), 1);
    // The other host uses the correct realm on purpose. The refusal there can then only rest on
    // where the INVITE went, and the foreign realm row can only rest on the name.
    const QString realm = route == "foreign realm" ? "far-end" : "zedi-test";
    challenger.Respond(challenger.Requests("INVITE").first(), 407, "Proxy Authentication Required",
                       {QStringLiteral("Proxy-Authenticate: Digest realm=\"%1\", nonce=\"n1\"").arg(realm)});
    if (route == "server") {
        QTRY_COMPARE(challenger.Requests("INVITE").size(), 2);
        QVERIFY(challenger.Requests("INVITE").at(1).Has("Proxy-Authorization"));
        return;
    }
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    QCOMPARE(challenger.Requests("INVITE").size(), 1);
    // Goes through the INVITEs of both sockets, so a credential sent along with the redirected
    // request would be found as well, not just one sent in reply to the challenge.
    for (const SipMessage& invite : m_peer->Requests("INVITE") + other.Requests("INVITE"))
        QVERIFY(!invite.Has("Proxy-Authorization"));
    // Two different reasons are logged, and the row decides which is expected: a wrong realm at
    // the right server, or a right realm at the wrong one.
    QVERIFY2(logged(route == "foreign realm" ? QStringLiteral("realm \"far-end\" is not the realm of sip:%1").arg(server)
                                             : QStringLiteral("the account answers sip:%1 only").arg(server)),
             qPrintable(m_logLines.join('\n').right(2000)));
}

void TestSipCalls::redirectAfterAnAnsweredChallengeCarriesNoCredential_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("to another host") << "away";
    QTest::newRow("to the account's server") << "home";
    QTest::newRow("to the account's server, answered there, then to another host") << "home, away";
    QTest::newRow("one redirect past the bound") << "bound";
}

// The registrar answers the INVITE it challenged (and got answered) with a 302: the call follows
// it without the credential. A new target on another host gets none, and its own challenge is
// not answered; the registrar's challenge to the INVITE redirected to it is answered again, and
// a redirect from there to another host carries none either. Three redirects are followed, the
// fourth ends the call.
void TestSipCalls::redirectAfterAnAnsweredChallengeCarriesNoCredential()
{
    // The route is read as a text: both values that start with "home" share the first part, and
    // the one with "away" behind it goes on from the server to the other host.
    QFETCH(QString, route);
    SipPeer other;
    const QString server = RegisterAccount();
    QVERIFY(!server.isEmpty());
    CSIPMediaSlot* a = CallChallengedByServer(server, "300");
    QVERIFY(a);
    const QString away = QStringLiteral("sip:400@127.0.0.1:%1").arg(other.Port());
    const QString home = QStringLiteral("sip:400@%1").arg(server);
    // Answers the latest INVITE at that socket. A test must therefore have waited for the INVITE
    // it wants to redirect, otherwise an older one would be answered again.
    const auto redirect = [](SipPeer& from, const QString& to) {
        from.Respond(from.Requests("INVITE").last(), 302, "Moved Temporarily", {QStringLiteral("Contact: <%1>").arg(to)});
    };
    const auto answerUp = [&](SipPeer& at) {
        at.Respond(at.Requests("INVITE").last(), 200, "OK",
                   {QStringLiteral("Contact: <sip:400@127.0.0.1:%1>").arg(at.Port()), "Content-Type: application/sdp"},
                   AudioOffer(42000));
        QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    };
    // Looks at all requests the other host got, not only at INVITEs, so the ACKs to its refusals
    // are covered. Answers are left out, as they carry no credential of the caller's.
    const auto noCredentialAtOther = [&] {
        for (const SipMessage& m : other.received)
            QVERIFY2(!m.IsRequest() || (!m.Has("Proxy-Authorization") && !m.Has("Authorization")), qPrintable(m.startLine));
    };

    redirect(*m_peer, route.startsWith("home") ? home : away);
    if (route.startsWith("home")) {
        // INVITE 1 was challenged, 2 carried the credential and was redirected, and this is number
        // 3. It goes to the same server and still has no credential, so the one from before is not
        // carried over to a new target.
        QTRY_COMPARE(m_peer->Requests("INVITE").size(), 3);
        QCOMPARE(m_peer->Requests("INVITE").last().RequestUri(), home);
        QVERIFY(!m_peer->Requests("INVITE").last().Has("Proxy-Authorization"));
        m_peer->Respond(m_peer->Requests("INVITE").last(), 407, "Proxy Authentication Required",
                        {"Proxy-Authenticate: Digest realm=\"zedi-test\", nonce=\"n3\""});
        QTRY_COMPARE(m_peer->Requests("INVITE").size(), 4);
        const QMap<QString, QString> digest = DigestParams(m_peer->Requests("INVITE").last().Header("Proxy-Authorization"));
        // The nonce of the new challenge must be in the answer. A digest over the old nonce would
        // be a stored credential used again.
        QCOMPARE(digest.value("nonce"), QString("n3"));
        QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, "INVITE", "s3cr3t"));
        if (route == "home") {
            answerUp(*m_peer);
            return;
        }
        redirect(*m_peer, away);
    }
    QTRY_COMPARE(other.Requests("INVITE").size(), 1);
    QCOMPARE(other.Requests("INVITE").last().RequestUri(), away);
    if (route == "home, away") {
        answerUp(other);
        noCredentialAtOther();
        return;
    }
    if (route == "bound") {
        // The first redirect brought the call to the other host. These two go to users 401 and 402
        // on it and are the second and third, so three INVITEs have arrived there when the fourth
        // redirect is sent.
        for (int i = 1; i <= 2; ++i) {
            redirect(other, QStringLiteral("sip:40%1@127.0.0.1:%2").arg(i).arg(other.Port()));
            QTRY_COMPARE(other.Requests("INVITE").size(), i + 1);
        }
        redirect(other, away);
        QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
        // Still 3: the fourth redirect placed no request and the call is down, with the reason in
        // the log.
        QCOMPARE(other.Requests("INVITE").size(), 3);
        QVERIFY2(!m_logLines.filter("not followed: 3 redirects followed already").isEmpty(),
                 qPrintable(m_logLines.join('\n').right(2000)));
        noCredentialAtOther();
        return;
    }
    // This is the plain "away" route. The host names the account's own realm, and yet its
    // challenge ends the call, because the INVITE did not go to the account's server.
    other.Respond(other.Requests("INVITE").last(), 407, "Proxy Authentication Required",
                  {"Proxy-Authenticate: Digest realm=\"zedi-test\", nonce=\"n4\""});
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    QCOMPARE(other.Requests("INVITE").size(), 1);
    noCredentialAtOther();
    QVERIFY2(!m_logLines.filter(QStringLiteral("the account answers sip:%1 only").arg(server)).isEmpty(),
             qPrintable(m_logLines.join('\n').right(2000)));
}

void TestSipCalls::dialogChallengeAnsweredOnlyToTheRegistrar_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("realm");
    // Decides where later requests of the call go. With it the server stays in the path, and
    // without it they go straight to the Contact of the far end.
    QTest::addColumn<bool>("recordRoute");
    // Tells whether the INVITE was challenged. In the rows with true the stack has already used a
    // credential in this dialog, which must not slip into the next request.
    QTest::addColumn<bool>("challenged");
    QTest::newRow("re-INVITE, the far end's realm") << "INVITE" << "far-end" << false << true;
    QTest::newRow("re-INVITE of an unchallenged call, the far end's realm") << "INVITE" << "far-end" << false << false;
    QTest::newRow("re-INVITE, the registrar's realm") << "INVITE" << "zedi-test" << false << true;
    QTest::newRow("BYE, the registrar's realm") << "BYE" << "zedi-test" << false << true;
    QTest::newRow("INFO, the registrar's realm") << "INFO" << "zedi-test" << false << true;
    QTest::newRow("REFER, the registrar's realm") << "REFER" << "zedi-test" << false << true;
    QTest::newRow("re-INVITE through a registrar that record-routes") << "INVITE" << "zedi-test" << true << true;
    QTest::newRow("re-INVITE of an unchallenged call through a registrar that record-routes")
        << "INVITE" << "zedi-test" << true << false;
}

// A call of the account's identity, its INVITE challenged by the registrar and answered (or not
// challenged), is answered by a far end whose Contact the registrar does not record-route: every later request
// of the call goes there, carries no credential, and a challenge to it is not answered (not by
// the stack from its cache either, whatever realm it names). The call stays as it was; a BYE
// refused so ends the call here. Through a registrar that record-routes, its challenge to a
// request within the call is answered.
void TestSipCalls::dialogChallengeAnsweredOnlyToTheRegistrar()
{
    QFETCH(QString, request);
    QFETCH(QString, realm);
    QFETCH(bool, recordRoute);
    QFETCH(bool, challenged);
    SipPeer farEnd;
    const QString server = RegisterAccount();
    QVERIFY(!server.isEmpty());
    // The two ways leave a different number of INVITEs at the server, two or one. The code below
    // therefore takes the last of them as the one to answer.
    CSIPMediaSlot* a = challenged ? CallChallengedByServer(server, "300")
                                  : Call("SIP.C", "alice@" + server, QStringLiteral("sip:300@%1").arg(server));
    QVERIFY(a);
    QTRY_VERIFY(!m_peer->Requests("INVITE").isEmpty());
    QStringList answer{QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(farEnd.Port()), "Content-Type: application/sdp"};
    // The lr parameter marks a loose router, so the caller keeps the far end's Contact as the
    // request URI and sends the request itself to the server.
    if (recordRoute)
        answer << QStringLiteral("Record-Route: <sip:%1;lr>").arg(server);
    const SipMessage answered = m_peer->Requests("INVITE").last();
    m_peer->Respond(answered, 200, "OK", answer, AudioOffer(42000));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    // Names the socket at which the rest of the test listens: the server if it stays in the path,
    // otherwise the far end.
    SipPeer& next = recordRoute ? *m_peer : farEnd;
    // The ACK to a 200 carries the number of the INVITE it belongs to, so "2 INVITE" gives "2
    // ACK". Counting ACKs would not do, since the server also received the one that closed its
    // 407.
    const QString ackCSeq = answered.Header("CSeq").section(' ', 0, 0) + " ACK";
    QTRY_VERIFY(std::any_of(next.received.cbegin(), next.received.cend(),
                            [&](const SipMessage& m) { return m.Method() == "ACK" && m.Header("CSeq") == ackCSeq; }));

    int sends = 0;
    const auto send = [&] {
        if (request == "INVITE") {
            // Hold, then resume.
            SlotCMDContinue hold(m_counter, a->SlotId(), quint8(sends++ % 2 ? 3 : 1));
            return m_engine->MakeSlotCMD(&hold);
        }
        if (request == "INFO") {
            SlotCMDDTMF dtmf(m_counter, a->SlotId(), "7", 250, 0);
            return m_engine->MakeSlotCMD(&dtmf);
        }
        if (request == "REFER") {
            SlotCMDRefer refer(m_counter, a->SlotId(), QStringLiteral("sip:500@%1").arg(server));
            return m_engine->MakeSlotCMD(&refer);
        }
        SlotCMDActivate down(m_counter, a->SlotId(), "SIP.C", false, "", "", 16, nullptr, nullptr, 0, 0);
        return m_engine->MakeSlotCMD(&down);
    };
    // At the server the INVITEs of the call setup are already stored, at the far end none, so the
    // expected counts are relative.
    const int before = next.Requests(request).size();
    QVERIFY(send() != MediaFailed);
    QTRY_COMPARE(next.Requests(request).size(), before + 1);
    const SipMessage sent = next.Requests(request).last();
    // The check is left out for a server in the path, which is the account's own and may be sent a
    // credential.
    if (!recordRoute)
        QVERIFY2(!sent.Has("Proxy-Authorization") && !sent.Has("Authorization"), qPrintable(sent.Header("Proxy-Authorization")));
    next.Respond(sent, 407, "Proxy Authentication Required",
                 {QStringLiteral("Proxy-Authenticate: Digest realm=\"%1\", nonce=\"n2\"").arg(realm)});

    if (recordRoute) {
        // The challenged request and its repetition make two. The digest must be made for this
        // request's method, so an answer computed for INVITE would not pass in a row with another
        // one.
        QTRY_COMPARE(m_peer->Requests(request).size(), before + 2);
        const QMap<QString, QString> digest = DigestParams(m_peer->Requests(request).last().Header("Proxy-Authorization"));
        QCOMPARE(digest.value("nonce"), QString("n2"));
        QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, request, "s3cr3t"));
        QVERIFY(farEnd.Requests(request).isEmpty());
        return;
    }
    if (request == "BYE") {
        // A BYE that was refused cannot be left hanging: the slot goes down as if it had been
        // accepted. The other requests leave the call up.
        QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    } else if (request == "REFER") {
        // State 3 of the refer message reports that the transfer did not come about. The call
        // itself keeps state 2, so the user is still talking.
        QTRY_VERIFY(!m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).isEmpty()
                    && m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).last()->state == 3);
        QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    } else {
        // The refused request is over: the next one of its kind goes out, and the call stays up.
        QTRY_COMPARE(next.Requests(request).size(), before + 1);
        QTRY_COMPARE(int(m_queue->LastStatus(a->SlotId())->state), 2);
        // A request waiting for its answer would hold back another of its kind, so the second one
        // going out proves that the refused one has been closed.
        QVERIFY(send() != MediaFailed);
        QTRY_COMPARE(next.Requests(request).size(), before + 2);
        QVERIFY(!next.Requests(request).last().Has("Proxy-Authorization"));
        next.Respond(next.Requests(request).last(), 200, "OK", request == "INVITE" ? QStringList{"Content-Type: application/sdp"} : QStringList(),
                     request == "INVITE" ? AudioOffer(42000) : QByteArray());
        QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    }
    for (const SipMessage& m : farEnd.received) {
        if (m.IsRequest() && m.Method() != "ACK")
            QVERIFY2(!m.Has("Proxy-Authorization") && !m.Has("Authorization"), qPrintable(m.startLine));
    }
    // The far end got no request of this kind before, so this is the total: one for BYE and REFER,
    // which are sent once, and two for the requests that were tried again. A repetition with a
    // credential would make it one more.
    QCOMPARE(farEnd.Requests(request).size(), before + (request == "BYE" || request == "REFER" ? 1 : 2));
    QVERIFY2(!m_logLines.filter(QStringLiteral("Challenge to the %1 of the call to sip:300@127.0.0.1:%2 not answered")
                                    .arg(request).arg(farEnd.Port())).isEmpty(),
             qPrintable(m_logLines.join('\n').right(2000)));
}

void TestSipCalls::transferCallAnswersOnlyTheRegistrarsChallenge_data()
{
    QTest::addColumn<bool>("placed");   // the first call was placed by the account, else it came in
    QTest::addColumn<bool>("elsewhere"); // the transfer goes to a host no configuration names
    QTest::newRow("placed call, to a host no configuration names") << true << true;
    QTest::newRow("received call, to a host no configuration names") << false << true;
    QTest::newRow("placed call, to the registrar") << true << false;
    QTest::newRow("received call, to the registrar") << false << false;
}

// The registrar transfers a call of the account with REFER. To a host that neither the accounts
// nor the presence entries name the transfer is taken and placed; that host's challenge, in the
// registrar's own realm, gets no digest, the transferor hears the refusal and the first call
// stays up. To the registrar, its challenge to the transfer call is answered, also where the
// first call came in.
void TestSipCalls::transferCallAnswersOnlyTheRegistrarsChallenge()
{
    QFETCH(bool, placed);
    QFETCH(bool, elsewhere);
    // A second loopback address makes this a different host and not just another port of the same
    // one. The check after it is needed because not every system lets a program bind to it.
    SipPeer other(QHostAddress(QStringLiteral("127.0.0.2")));
    QVERIFY2(other.Port() != 0, "no socket on 127.0.0.2");
    const QString server = RegisterAccount();
    QVERIFY(!server.isEmpty());
    // The engine reports the progress of a transfer with NOTIFY requests. The peer accepts them by
    // itself, so they need no script and are not sent again.
    m_peer->autoAnswer << "NOTIFY";
    // RegisterAccount does not return the port of SIP.C, so it is read from where the REGISTER
    // came from.
    const quint16 portC = m_peer->Requests("REGISTER").first().fromPort;
    const QString peerAt = QStringLiteral("127.0.0.1:%1").arg(m_peer->Port());

    // The first call, up; the far end's dialog headers for its REFER.
    CSIPMediaSlot* a = nullptr;
    QString callId;
    QString farFrom;
    QString farTo;
    QString requestUri;
    if (placed) {
        a = Call("SIP.C", "alice@" + server, QStringLiteral("sip:300@%1").arg(server));
        QVERIFY(a);
        QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
        const SipMessage invite = m_peer->Requests("INVITE").first();
        m_peer->Respond(invite, 200, "OK", {"Contact: <sip:300@" + peerAt + ">", "Content-Type: application/sdp"},
                        AudioOffer(42000));
        QTRY_COMPARE(m_peer->Requests("ACK").size(), 1);
        callId = invite.Header("Call-ID");
        // The far end's requests have the two parties swapped. Its From is the To of the ACK,
        // which already has the tag from its own 200, and its To is the caller's From with the
        // caller's tag. Both tags must be right for the REFER to belong to the call.
        farFrom = m_peer->Requests("ACK").first().Header("To");
        farTo = invite.Header("From");
        // Takes what stands between the angle brackets of the Contact. That is the address later
        // requests of the dialog are sent to.
        requestUri = invite.Header("Contact").section('<', 1).section('>', 0, 0);
    } else {
        // An INVITE of its own is needed here because the Invite helper addresses user 200 and the
        // REFER has to come from a call to alice. The tag and branch texts are fixed, as just one
        // such call is made.
        callId = "tr-in";
        const QByteArray sdp = AudioOffer(42000);
        const QString invite = QStringLiteral("INVITE sip:alice@127.0.0.1:%1 SIP/2.0\r\n"
                                              "Via: SIP/2.0/UDP %2;branch=z9hG4bK-tr-in\r\nMax-Forwards: 70\r\n"
                                              "From: <sip:100@%2>;tag=f-tr\r\nTo: <sip:alice@%2>\r\n"
                                              "Call-ID: %3\r\nCSeq: 1 INVITE\r\nContact: <sip:100@%2>\r\n"
                                              "Content-Type: application/sdp\r\nContent-Length: %4\r\n\r\n")
                                   .arg(portC).arg(peerAt, callId).arg(sdp.size());
        m_peer->Send(invite.toUtf8() + sdp, portC);
        QTRY_COMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1);
        a = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first()->newSlot);
        SlotCMDActivate answer(m_counter, a->SlotId(), "SIP.C", true, "", "", 0, nullptr, nullptr, 1, 2);
        QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
        QTRY_VERIFY(m_peer->HasResponse(callId, 200));
        const SipMessage ok = m_peer->FinalAnswers(callId).first();
        farFrom = QStringLiteral("<sip:100@%1>;tag=f-tr").arg(peerAt);
        farTo = ok.Header("To");
        requestUri = ok.Header("Contact").section('<', 1).section('>', 0, 0);
        // Completes the received call, since without an ACK the engine would go on repeating its
        // 200. The branch is a new one, because the ACK to a 200 is a transaction by itself.
        m_peer->Send(QStringLiteral("ACK %1 SIP/2.0\r\nVia: SIP/2.0/UDP %2;branch=z9hG4bK-tr-ack\r\nMax-Forwards: 70\r\n"
                                    "From: %3\r\nTo: %4\r\nCall-ID: %5\r\nCSeq: 1 ACK\r\nContent-Length: 0\r\n\r\n")
                         .arg(requestUri, peerAt, farFrom, farTo, callId).toUtf8(),
                     portC);
    }
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));

    // The far end's REFER to the target; the transfer call's INVITE there, challenged in the
    // registrar's realm.
    const auto transferInvites = [&](const SipPeer& at) {
        QList<SipMessage> found;
        for (const SipMessage& m : at.Requests("INVITE"))
            if (m.Header("Call-ID") != callId)
                found << m;
        return found;
    };
    // Requests within a dialog need rising numbers, and the INVITE had 1. Each REFER takes the
    // next one, which also gives it a new branch.
    int cseq = 7;
    // Sends the REFER, waits for the call it causes and challenges that. The number is raised
    // before the challenge goes out, so the first nonce is t8 and the value still stands there for
    // the check of the answer.
    const auto transferChallenged = [&](SipPeer& at, const QString& target) {
        const int before = transferInvites(at).size();
        m_peer->Send(QStringLiteral("REFER %1 SIP/2.0\r\nVia: SIP/2.0/UDP %2;branch=z9hG4bK-tr-refer%7\r\n"
                                    "Max-Forwards: 70\r\nFrom: %3\r\nTo: %4\r\nCall-ID: %5\r\nCSeq: %7 REFER\r\n"
                                    "Contact: <sip:300@%2>\r\nRefer-To: <%6>\r\nContent-Length: 0\r\n\r\n")
                         .arg(requestUri, peerAt, farFrom, farTo, callId, target).arg(cseq).toUtf8(),
                     portC);
        ++cseq;
        // A 403 to the REFER ends the wait at once, and the next line then reports it. Otherwise a
        // refused transfer would show only as a timeout.
        QTRY_VERIFY(transferInvites(at).size() == before + 1 || m_peer->HasResponse(callId, 403));
        QVERIFY(!m_peer->HasResponse(callId, 403));
        QCOMPARE(transferInvites(at).last().RequestUri(), target);
        QVERIFY(!transferInvites(at).last().Has("Proxy-Authorization"));
        at.Respond(transferInvites(at).last(), 407, "Proxy Authentication Required",
                   {QStringLiteral("Proxy-Authenticate: Digest realm=\"zedi-test\", nonce=\"t%1\"").arg(cseq)});
    };
    // Has to run directly after transferChallenged. It counts the INVITEs before the event loop
    // runs again, so the answered one is the next to arrive.
    const auto answeredAtRegistrar = [&] {
        const int before = transferInvites(*m_peer).size();
        QTRY_COMPARE(transferInvites(*m_peer).size(), before + 1);
        const QMap<QString, QString> digest = DigestParams(transferInvites(*m_peer).last().Header("Proxy-Authorization"));
        QCOMPARE(digest.value("nonce"), QStringLiteral("t%1").arg(cseq));
        QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, "INVITE", "s3cr3t"));
    };
    const QString home = QStringLiteral("sip:500@%1").arg(server);
    if (!elsewhere) {
        transferChallenged(*m_peer, home);
        answeredAtRegistrar();
        return;
    }
    transferChallenged(other, QStringLiteral("sip:500@127.0.0.2:%1").arg(other.Port()));
    // The transferor hears the refusal; the first call goes on.
    const auto finalNotifies = [&] {
        int n = 0;
        for (const SipMessage& m : m_peer->Requests("NOTIFY"))
            n += m.Header("Call-ID") == callId && m.Header("Subscription-State").startsWith("terminated")
                         && m.body.startsWith("SIP/2.0 407")
                     ? 1
                     : 0;
        return n;
    };
    QTRY_COMPARE(finalNotifies(), 1);
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    // Leaves time for a repeated INVITE with a digest to reach the other host; the count of one
    // after it shows that none came.
    QTest::qWait(200);
    QCOMPARE(transferInvites(other).size(), 1);
    for (const SipMessage& m : other.received)
        QVERIFY2(!m.IsRequest() || (!m.Has("Proxy-Authorization") && !m.Has("Authorization")), qPrintable(m.startLine));
    QVERIFY2(!m_logLines.filter(QStringLiteral("the account answers sip:%1 only").arg(server)).isEmpty(),
             qPrintable(m_logLines.join('\n').right(2000)));
    // The call can be transferred again, to the registrar, whose challenge is answered.
    transferChallenged(*m_peer, home);
    answeredAtRegistrar();
}

// The peer answers 200 just as the call is being ended: the answer is acknowledged and the
// call ended with BYE.
void TestSipCalls::answerCrossingCancelIsEndedWithBye()
{
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const SipMessage invite = m_peer->Requests("INVITE").first();
    // The ringing answer matters: a caller may send CANCEL only after a provisional answer, so
    // without it the end of the call would take the path of the next test.
    m_peer->Respond(invite, 180, "Ringing");
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(4));
    SlotCMDActivate down(m_counter, a->SlotId(), "SIP.A", false, "", "", 16, nullptr, nullptr, 0, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&down), MediaPending);
    QTRY_COMPARE(m_peer->Requests("CANCEL").size(), 1);
    // The INVITE gets its 200 before the CANCEL is answered, as if the two had crossed on the way.
    // By the rules of SIP the call now exists, and a CANCEL can no longer undo it.
    m_peer->Respond(invite, 200, "OK", {QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(m_peer->Port()),
                                        "Content-Type: application/sdp"},
                    AudioOffer(42000));
    m_peer->Respond(m_peer->Requests("CANCEL").first(), 200, "OK");
    QTRY_COMPARE(m_peer->Requests("ACK").size(), 1);
    QTRY_COMPARE(m_peer->Requests("BYE").size(), 1);
    // The call is still going down until the BYE has been answered, and it must not pass through
    // state 2 in the meantime. For the same reason no media is brought up, although the 200 held a
    // good SDP.
    QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(7));
    QVERIFY(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).isEmpty());
    m_peer->Respond(m_peer->Requests("BYE").first(), 200, "OK");
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    QCOMPARE(int(m_queue->LastStatus(a->SlotId())->cause), 16);
    // A call that is being ended is kept in this list until it is over. If it stayed there, the
    // forced end after the wait would come on top.
    QVERIFY(m_engine->Wrapper()->DowningList().isEmpty());
}

// A call ended before its INVITE got any answer goes down once the wait is over.
void TestSipCalls::unansweredCallIsForcedDownAfterTheWait()
{
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    // Ended at once, before the stack reported anything: state 0 is ended too.
    SlotCMDActivate down(m_counter, a->SlotId(), "SIP.A", false, "", "", 18, nullptr, nullptr, 0, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&down), MediaPending);
    // Started after the command returned, so it begins a little later than the wait inside the
    // wrapper. The margin of 50 ms in the check below covers that.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(7));
    QCOMPARE(m_engine->Wrapper()->DowningList().size(), 1);
    // The peer sends nothing at all, so only the wrapper's own wait can bring the call down. The
    // bound from below proves that it did not simply give up at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->LastStatus(a->SlotId())->state, quint32(1), TestSupport::ScaledMs(4000));
    QVERIFY2(clock.elapsed() >= CPJSIPWrapper::DowningWaitMs - 50, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(int(m_queue->LastStatus(a->SlotId())->cause), 18);
    QCOMPARE(m_engine->Wrapper()->CallCount(), 0);
}

void TestSipCalls::infoWithinAndOutsideCalls()
{
    CSIPMediaSlot* b = IncomingFromPeer("info-call");
    QVERIFY(b);
    SlotCMDActivate answer(m_counter, b->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    QTRY_VERIFY(!m_peer->Responses().isEmpty() && m_peer->Responses().last().Status() == 200);
    const SipMessage ok = m_peer->Responses().last();
    // Builds an INFO with the dialog's tags: the From tag is made as in Invite, and the To tag is
    // the one the engine gave in its 200. The number is used for the branch as well, so each
    // request needs its own.
    auto info = [&](const QString& callId, const QString& toTag, int cseq, const QString& type, const QByteArray& body) {
        const QString text = QStringLiteral("INFO sip:200@127.0.0.1:%1 SIP/2.0\r\n"
                                            "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-info%3\r\n"
                                            "Max-Forwards: 70\r\nFrom: <sip:100@127.0.0.1:%2>;tag=f-%4\r\n"
                                            "To: <sip:200@127.0.0.1:%1>;tag=%5\r\nCall-ID: %4\r\nCSeq: %3 INFO\r\n"
                                            "Content-Type: %6\r\nContent-Length: %7\r\n\r\n")
                                 .arg(m_portB).arg(m_peer->Port()).arg(cseq).arg(callId, toTag, type).arg(body.size());
        m_peer->Send(text.toUtf8() + body, m_portB);
    };
    const QString tag = ok.Header("To").section("tag=", 1);
    const int before = m_peer->Responses().size();
    info("info-call", tag, 2, "application/dtmf-relay", "Signal=5\r\nDuration=250\r\n");
    QTRY_COMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).size(), 1);
    QCOMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).first()->digit, QString("5"));
    QCOMPARE(int(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf, b->SlotId()).first()->duration), 250);
    // An INFO of a type that the engine does not use is still answered 200, but it reaches the
    // channel manager neither as a digit nor as data.
    info("info-call", tag, 3, "text/plain", "hello");
    QTRY_COMPARE(m_peer->Responses().size(), before + 2);
    QCOMPARE(m_peer->Responses().at(before).Status(), 200);
    QCOMPARE(m_peer->Responses().at(before + 1).Status(), 200);
    QCOMPARE(m_queue->Of<SlotDtmfMSG>(SlotMSG::Dtmf).size(), 1);
    QVERIFY(m_queue->Of<SlotMessageMSG>(SlotMSG::Message).isEmpty());
    // Outside any call.
    info("no-call", "nothing", 1, "application/dtmf-relay", "Signal=1\r\n");
    QTRY_COMPARE(m_peer->Responses().size(), before + 3);
    QCOMPARE(m_peer->Responses().last().Status(), 481);

    // The position's own INFO requests name what it allows and supports, as its OPTIONS answer does.
    m_peer->autoAnswer << "INFO";
    SlotCMDDTMF dtmf(m_counter, b->SlotId(), "9", 120, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&dtmf), MediaDone);
    SlotCMDSendMSG data(m_counter, b->SlotId(), QByteArray("zedi"));
    QCOMPARE(m_engine->MakeSlotCMD(&data), MediaDone);
    QTRY_COMPARE(m_peer->Requests("INFO").size(), 2);
    // The digit goes out as two text lines, the data as one line with its base64. The two bodies
    // stand in the order of the commands.
    const QList<QByteArray> bodies{"Signal=9\r\nDuration=120", "Data=" + QByteArray("zedi").toBase64()};
    for (int i = 0; i < 2; ++i) {
        const SipMessage sent = m_peer->Requests("INFO").at(i);
        QCOMPARE(sent.body, bodies.at(i));
        // A header may be spread over several lines in a message. Joining them makes the
        // comparison independent of that.
        QCOMPARE(sent.Headers("Supported").join(", "), QString(CPJSIPWrapper::SupportedExtensions));
        QCOMPARE(sent.Headers("Allow").join(", "), QString(CPJSIPWrapper::AllowedMethods));
    }

    // A data message goes whole (2000 bytes are 2668 base64 characters), or not at all: one
    // whose base64 would pass 60000 characters is refused and nothing leaves.
    QByteArray bytes(2000, '\0');
    // 7 has no common factor with 256, so the bytes run through all 256 values before they repeat,
    // NUL and CR LF included.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    SlotCMDSendMSG whole(m_counter, b->SlotId(), bytes);
    QCOMPARE(m_engine->MakeSlotCMD(&whole), MediaDone);
    QTRY_COMPARE(m_peer->Requests("INFO").size(), 3);
    QCOMPARE(m_peer->Requests("INFO").at(2).body, "Data=" + bytes.toBase64());
    // 45001 bytes make 15001 groups of three, the last one padded, and so 60004 characters. 45000
    // bytes would give exactly 60000.
    SlotCMDSendMSG tooLong(m_counter, b->SlotId(), QByteArray(45001, 'x'));
    QCOMPARE(int(m_engine->MakeSlotCMD(&tooLong)), 10);
    // A digit sent after the refused message must be the fourth INFO. If anything of the refused
    // one had gone out, it would have taken that place.
    SlotCMDDTMF after(m_counter, b->SlotId(), "1", 100, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&after), MediaDone);
    QTRY_COMPARE(m_peer->Requests("INFO").size(), 4);
    QVERIFY(m_peer->Requests("INFO").at(3).body.startsWith("Signal=1"));
}

// A point that serves 10.0.0.0/8 only: the peer on 127.0.0.1 is an outsider. Its INVITE, a BYE
// with a forged To tag and a MESSAGE whose tag hides in a quoted parameter are answered 403 by
// the gate (no User-Agent: not the stack); once the point calls it, its requests of that dialog
// reach the stack (INFO answered, BYE ends the call), and after the end the same BYE is refused.
void TestSipCalls::outsiderReachesTheStackOnlyInItsDialogs()
{
    const quint16 port = FreeUdpPort();
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.O", LoopbackPoint(port, m_media->Range(50, 10),
                                                                     {"AllowedNetworks=10.0.0.0/8"}), 3));
    // Returns the final answer to a given request of a call, or an empty message whose status is
    // 0. The waits below use that 0 as the sign that no answer has come yet.
    auto answerTo = [&](const QString& callId, const QString& method) -> SipMessage {
        for (const SipMessage& m : m_peer->Responses()) {
            if (m.Header("Call-ID") == callId && m.CSeqMethod() == method && m.Status() >= 200)
                return m;
        }
        return SipMessage();
    };
    // Both the gate and the stack can answer 403. Only the stack puts a User-Agent in its answers,
    // so the missing header shows who refused.
    auto byGate = [](const SipMessage& m) { return m.Status() == 403 && !m.Has("User-Agent"); };
    const QHostAddress self(QHostAddress::LocalHost);
    const int incoming = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size();
    m_peer->Send(Invite(port, "out-invite", AudioOffer(40000)), port);
    QTRY_VERIFY(answerTo("out-invite", "INVITE").Status() != 0);
    QVERIFY(byGate(answerTo("out-invite", "INVITE")));
    // The ports are filled in here and the markers %3 and %4 stay open. They receive the tag and
    // the Call-ID where the text is sent.
    const QString forged = QStringLiteral("BYE sip:200@127.0.0.1:%1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-f\r\n"
                                          "Max-Forwards: 70\r\nFrom: <sip:100@127.0.0.1>;tag=x\r\nTo: <sip:200@127.0.0.1>;tag=%3\r\n"
                                          "Call-ID: %4\r\nCSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n")
                                 .arg(port)
                                 .arg(m_peer->Port());
    m_peer->Send(forged.arg("forged", "out-forged").toUtf8(), port);
    QByteArray message = m_peer->OutOfDialog("MESSAGE", self, port, "out-message", 1, {}, "hello");
    // The quoted parameter holds the characters ";tag=1", but a tag inside quotes is no tag. A
    // gate that searched the plain text would take this for a request within a dialog.
    message.replace("To: <sip:200@127.0.0.1:" + QByteArray::number(port) + ">",
                    "To: \"A\" <sip:200@127.0.0.1>;x=\"y;tag=1\"");
    m_peer->Send(message, port);
    QTRY_VERIFY(answerTo("out-forged", "BYE").Status() != 0 && answerTo("out-message", "MESSAGE").Status() != 0);
    QVERIFY(byGate(answerTo("out-forged", "BYE")));
    QVERIFY(byGate(answerTo("out-message", "MESSAGE")));

    // The point calls the outsider: a dialog the stack holds.
    CSIPMediaSlot* a = Call("SIP.O", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const SipMessage invite = m_peer->Requests("INVITE").first();
    m_peer->Respond(invite, 200, "OK", {QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(m_peer->Port()),
                                        "Content-Type: application/sdp"}, AudioOffer(42000));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(m_peer->Requests("ACK").size(), 1);
    const QString callId = invite.Header("Call-ID");
    // Writes a request as the called party would send it: its From is the To of the INVITE with
    // the peer's own tag, its To the caller's From. Another socket can be named as the sender, and
    // then only the Via and the source address differ.
    auto inDialog = [&](const QString& method, int cseq, SipPeer* from = nullptr) {
        SipPeer* sender = from ? from : m_peer.get();
        const QString text = QStringLiteral("%1 sip:100@127.0.0.1:%2 SIP/2.0\r\nVia: SIP/2.0/UDP %9:%3;branch=z9hG4bK-%1%4\r\n"
                                            "Max-Forwards: 70\r\nFrom: %5;tag=%6\r\nTo: %7\r\nCall-ID: %8\r\n"
                                            "CSeq: %4 %1\r\nContent-Length: 0\r\n\r\n")
                                 .arg(method)
                                 .arg(port)
                                 .arg(sender->Port())
                                 .arg(cseq)
                                 .arg(invite.Header("To"), m_peer->LastTag(), invite.Header("From"), callId,
                                      sender->Address().toString());
        sender->Send(text.toUtf8(), port);
    };
    // Another outsider who learnt the dialog's Call-ID and tags: refused by the gate, the call
    // stays up (its BYE would end it, its re-INVITE move it).
    SipPeer sniffer{QHostAddress(QStringLiteral("127.0.0.2"))};
    // Its number, 5, lies above the 1 and 2 that the real far end uses afterwards. Those are still
    // answered 200.
    inDialog("BYE", 5, &sniffer);
    QTRY_VERIFY(!sniffer.Responses().isEmpty());
    QVERIFY2(byGate(sniffer.Responses().first()),
             qPrintable(QStringLiteral("%1 %2").arg(sniffer.Responses().first().Status())
                            .arg(sniffer.Responses().first().Has("User-Agent") ? "from the stack" : "")));
    // Unchanged state 2 right after the refusal: the BYE had the correct Call-ID and tags, and
    // only its source address was wrong.
    QCOMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    inDialog("INFO", 1);
    QTRY_VERIFY(answerTo(callId, "INFO").Status() != 0);
    QCOMPARE(answerTo(callId, "INFO").Status(), 200);
    inDialog("BYE", 2);
    QTRY_VERIFY(answerTo(callId, "BYE").Status() != 0);
    QCOMPARE(answerTo(callId, "BYE").Status(), 200);
    QVERIFY(answerTo(callId, "BYE").Has("User-Agent"));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(1));
    // The dialog has gone: the same BYE again is the outsider's own again.
    const int before = m_peer->Responses().size();
    // Sent with a new number and branch, so it is a new request and not a repetition that the
    // stack would answer from its memory. The dialog is gone, and the gate judges the sender by
    // its address again.
    inDialog("BYE", 3);
    QTRY_COMPARE(m_peer->Responses().size(), before + 1);
    QVERIFY(byGate(m_peer->Responses().last()));
    QCOMPARE(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), incoming);
    QVERIFY(m_queue->Of<SlotMessageMSG>(SlotMSG::Message).isEmpty());
}

void TestSipCalls::dialogLookupIsTheStacks_data()
{
    QTest::addColumn<bool>("ringing");
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("fromTag");
    QTest::addColumn<QString>("toTag");
    // An outsider is only asked for in the lookup. Its source address is not one of this machine,
    // so the request cannot be sent to the stack as well.
    QTest::addColumn<bool>("outsider");
    QTest::addColumn<bool>("held");
    // A watcher's subscription of the same Call-ID (another From tag) made after the call.
    QTest::addColumn<bool>("watcher");
    for (const bool ringing : {true, false}) {
        for (const bool byName : {false, true}) {
            const QString call = QStringLiteral("%1, caller named by its %2: ")
                                     .arg(ringing ? "ringing" : "up", byName ? "host name" : "address");
            // newRow is handed a plain pointer, so the composed names are kept in a list while the
            // rows are added. Going through it, the name is a full text with state, kind of caller
            // and case.
            QList<QByteArray> names;
            const auto row = [&](const char* what) {
                names << (call + QLatin1String(what)).toUtf8();
                return names.last().constData();
            };
            // The stack takes a request of the caller's into the call with both tags, and without
            // a To tag (a CANCEL, a retransmitted INVITE, and anything else naming the call).
            QTest::newRow(row("both tags")) << ringing << byName << "real" << "real" << false << true << false;
            QTest::newRow(row("no To tag")) << ringing << byName << "real" << "none" << false << true << false;
            // Tag 0 is looked up with special care: the lookup uses "0" for a missing tag, so a
            // request that really carries it must not be read as one without a tag.
            QTest::newRow(row("To tag 0")) << ringing << byName << "real" << "0" << false << false << false;
            QTest::newRow(row("another To tag")) << ringing << byName << "real" << "other" << false << false << false;
            QTest::newRow(row("another From tag, no To tag")) << ringing << byName << "other" << "none" << false << false << false;
            QTest::newRow(row("From tag 0, both")) << ringing << byName << "0" << "real" << false << false << false;
            // An outsider is never of a dialog a caller of the networks opened.
            QTest::newRow(row("outsider, both tags")) << ringing << byName << "real" << "real" << true << false << false;
            QTest::newRow(row("outsider, no To tag")) << ringing << byName << "real" << "none" << true << false << false;
            QTest::newRow(row("outsider, To tag 0")) << ringing << byName << "real" << "0" << true << false << false;
        }
        QTest::newRow(ringing ? "ringing, then a watcher of its Call-ID: no To tag" : "up, then a watcher of its Call-ID: no To tag")
            << ringing << false << "real" << "none" << false << true << true;
    }
}

// The gate's lookup of the dialog a request names (cpjsiptransport_udp::HoldsDialog) against the
// stack itself: an INFO the lookup takes as of the call is answered 200 within the call, one it
// does not is answered 481 by the stack; no tag is asked as "0", so a To tag 0 names nothing.
void TestSipCalls::dialogLookupIsTheStacks()
{
    QFETCH(bool, ringing);
    QFETCH(bool, byName);
    QFETCH(QString, fromTag);
    QFETCH(QString, toTag);
    QFETCH(bool, outsider);
    QFETCH(bool, held);
    QFETCH(bool, watcher);
    const QString callId = QStringLiteral("lookup");
    const int before = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size();
    // The From tag follows from the Call-ID and is f-lookup, which the watcher's requests below
    // must not share. Where the caller is named by a host name only the address part is replaced,
    // and the tag behind it stays.
    QByteArray invite = Invite(m_portB, callId, AudioOffer(40000));
    if (byName)
        invite.replace(QStringLiteral("From: <sip:100@127.0.0.1:%1>").arg(m_peer->Port()).toUtf8(),
                       "From: <sip:2002@pbx.example>");
    m_peer->Send(invite, m_portB);
    QTRY_VERIFY(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size() > before);
    auto* b = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).last()->newSlot);
    // Leaves the call either ringing, with its INVITE unanswered, or up. The lookup has to give
    // the same result in both states, while CallProceeding must tell them apart.
    SlotCMDActivate activate(m_counter, b->SlotId(), "SIP.B", true, "", "", quint8(ringing ? 1 : 0), nullptr, nullptr, 1, 2);
    QCOMPARE(m_engine->MakeSlotCMD(&activate), MediaPending);
    const auto answered = [&] {
        const QList<SipMessage> responses = m_peer->Responses();
        return std::any_of(responses.cbegin(), responses.cend(), [&](const SipMessage& m) {
            return m.CSeqMethod() == QLatin1String("INVITE") && m.Status() == (ringing ? 180 : 200);
        });
    };
    QTRY_VERIFY(answered());
    // The tag the engine gave the call is taken from the answers to the INVITE; an answer without
    // a tag is skipped, and a parameter behind the tag is cut off.
    QString localTag;
    for (const SipMessage& m : m_peer->Responses()) {
        if (m.CSeqMethod() == QLatin1String("INVITE") && m.Header("To").contains(";tag="))
            localTag = m.Header("To").section(QStringLiteral(";tag="), 1).section(';', 0, 0);
    }
    QVERIFY(!localTag.isEmpty());
    if (watcher) {
        // The stack finds the newest handle of a Call-ID first.
        // Its From names another host: its requests come from where its SUBSCRIBE came from.
        const QByteArray from = QStringLiteral("From: <sip:100@127.0.0.1:%1>;tag=f-lookup").arg(m_peer->Port()).toUtf8();
        m_peer->Send(m_peer->OutOfDialog("SUBSCRIBE", QHostAddress(QHostAddress::LocalHost), m_portB, callId, 1,
                                         {"Event: presence", "Expires: 300"})
                         .replace(from, "From: <sip:100@192.0.2.9>;tag=w-lookup"),
                     m_portB);
        // In the rows where the call is up, a 200 with this Call-ID already exists from the
        // INVITE. The method is asked for as well, so that the wait is for the answer to the
        // SUBSCRIBE.
        QTRY_VERIFY(m_peer->HasResponse(callId, 200) && m_peer->Responses().last().CSeqMethod() == "SUBSCRIBE");
        const QByteArray options = QStringLiteral("OPTIONS sip:200@127.0.0.1:%1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-w\r\n"
                                                  "From: <sip:100@192.0.2.9>;tag=w-lookup\r\nTo: <sip:200@127.0.0.1:%1>\r\n"
                                                  "Call-ID: %3\r\nCSeq: 2 OPTIONS\r\nContent-Length: 0\r\n\r\n")
                                       .arg(m_portB).arg(m_peer->Port()).arg(callId).toUtf8();
        // Only classified and looked up, not sent. It shows that the newer subscription is itself
        // found under the shared Call-ID, before the caller's request is asked about.
        SipDatagram ofWatcher = SipDatagram::Classify(options.constData(), options.size());
        auto* point = qobject_cast<PJIOQUEUE::cpjsiptransport_udp*>(m_engine->Wrapper()->FindTransportByName("SIP.B"));
        QVERIFY(point && point->HoldsDialog(ofWatcher, 0));
        QCOMPARE(ofWatcher.farEnd, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    }
    // Turns the words of the table into tags. "real" is the one in use, "none" leaves the
    // parameter out altogether, and other values are written as they are.
    const QString from = fromTag == "real" ? QStringLiteral("f-") + callId : fromTag;
    const QString to = toTag == "real" ? localTag : toTag == "none" ? QString() : toTag;
    const QByteArray info = QStringLiteral("INFO sip:200@127.0.0.1:%1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK-i\r\n"
                                           "Max-Forwards: 70\r\nFrom: <sip:100@127.0.0.1:%2>;tag=%3\r\n"
                                           "To: <sip:200@127.0.0.1:%1>%4\r\nCall-ID: %5\r\nCSeq: 2 INFO\r\n"
                                           "Content-Length: 0\r\n\r\n")
                                .arg(m_portB)
                                .arg(m_peer->Port())
                                .arg(from, to.isEmpty() ? QString() : QStringLiteral(";tag=") + to, callId)
                                .toUtf8();
    SipDatagram datagram = SipDatagram::Classify(info.constData(), info.size());
    QCOMPARE(int(datagram.kind), int(SipDatagram::Request));
    auto* point = qobject_cast<PJIOQUEUE::cpjsiptransport_udp*>(m_engine->Wrapper()->FindTransportByName("SIP.B"));
    QVERIFY(point);
    // 0 stands for a sender inside the allowed networks. For an outsider its address is passed, so
    // that the lookup can compare it with the far end of the dialog.
    const quint32 source = outsider ? QHostAddress(QStringLiteral("203.0.113.2")).toIPv4Address() : 0;
    QCOMPARE(point->HoldsDialog(datagram, source), held);
    // A call still waiting for its final answer is one of the calls' part, the watcher or not.
    QCOMPARE(point->CallProceeding(callId.toUtf8(), from.toUtf8()), ringing && fromTag == QLatin1String("real"));
    if (held) {
        QVERIFY(datagram.dialog != 0);
        // The caller's requests come from where its INVITE came from.
        QCOMPARE(datagram.farEnd, QHostAddress(QHostAddress::LocalHost).toIPv4Address());
    }
    if (outsider)
        return;
    // The stack's own reading of the same request.
    m_peer->Send(info, m_portB);
    QTRY_VERIFY(m_peer->Responses().last().CSeqMethod() == QLatin1String("INFO"));
    // The request that was looked up is now sent unchanged, and the stack's answer has to agree
    // with the lookup: 200 for a request of the call, 481 for one of no dialog.
    QCOMPARE(m_peer->Responses().last().Status(), held ? 200 : 481);
}

// 120 incoming calls ringing at once on a point (from four /24s, the gate lets each 31) come near
// the stack's bound of requests waiting for their final answer (200): the resource alarm is
// raised (to the monitoring, as the mixer's is) and logged, cleared once they are down to 100,
// and raised and cleared again.
void TestSipCalls::callsWaitingNearTheStacksBoundRaiseTheAlarm()
{
    // A call takes every second port of the range; the slots of ended calls keep theirs here.
    MediaPortBlock media(300);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    const quint16 port = FreeUdpPort();
    // Up to 140 calls get a port during the test, 120 at first and 20 more later. At two ports
    // each that is 280, which fits into the 290 of the range.
    QVERIFY(m_engine->RegisterSignallingPoint("SIP.R", LoopbackPoint(port, media.Range(0, 290)), 3));
    // Counts the lines instead of only finding one, because the alarm has to appear a second time
    // after it was cleared.
    auto logged = [&](const QString& text) {
        return int(std::count_if(m_logLines.begin(), m_logLines.end(), [&](const QString& l) { return l.contains(text); }));
    };
    const QString raised = QStringLiteral("ALARM: out of resources: SIP point SIP.R holds 120 requests waiting for their "
                                          "final answer, of the 200 its stack takes; past them it answers every new "
                                          "INVITE 503");
    const QString cleared = QStringLiteral("ALARM CLEARED: SIP point SIP.R holds 100 requests waiting for their final "
                                           "answer");
    QStringList alarms;
    connect(&m_log, &CLogConnector::ResourceAlarm, this, [&alarms](const QString& text) { alarms << text; });
    std::vector<std::unique_ptr<SipPeer>> callers;
    for (int n = 1; n <= 8; ++n)
        callers.push_back(std::make_unique<SipPeer>(QHostAddress(QStringLiteral("127.0.%1.%2").arg((n + 1) / 2).arg(n))));
    QStringList callIds;
    // The number of calls so far picks the caller, so the order goes on evenly with the second
    // batch. It waits until the channel manager has got each of them, which means that they are
    // really waiting in the stack.
    auto ring = [&](int count) {
        const int incoming = m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size();
        for (int i = 0; i < count; ++i) {
            SipPeer& caller = *callers[size_t(callIds.size() % 8)];
            callIds << QStringLiteral("near-%1").arg(callIds.size());
            caller.Send(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), port, callIds.last(), 1, {},
                                           AudioOffer(40000)),
                        port);
        }
        return QTest::qWaitFor([&] { return m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size() == incoming + count; },
                               TestSupport::ScaledMs(10000));
    };
    // Runs on across the calls of cancel, so the oldest calls are ended first. The remainder by 8
    // leads to the same caller that placed the call, which is needed because a CANCEL must come
    // from there.
    int ended = 0;
    auto cancel = [&](int count) {
        for (int i = 0; i < count; ++i, ++ended) {
            SipPeer& caller = *callers[size_t(ended % 8)];
            caller.Send(caller.OutOfDialog("CANCEL", QHostAddress(QHostAddress::LocalHost), port, callIds.at(ended)), port);
        }
    };
    QVERIFY(ring(120));
    QTRY_COMPARE_WITH_TIMEOUT(logged(raised), 1, TestSupport::ScaledMs(5000));
    // The first alarm must not be taken back while the calls are still ringing.
    QCOMPARE(logged(QStringLiteral("ALARM CLEARED: SIP point SIP.R")), 0);
    cancel(20);
    QTRY_COMPARE_WITH_TIMEOUT(logged(cleared), 1, TestSupport::ScaledMs(5000));
    // 100 calls are left and 20 more make 120 again, spread over the callers as evenly as before.
    QVERIFY(ring(20));
    QTRY_COMPARE_WITH_TIMEOUT(logged(raised), 2, TestSupport::ScaledMs(5000));
    cancel(20);
    QTRY_COMPARE_WITH_TIMEOUT(logged(cleared), 2, TestSupport::ScaledMs(5000));
    // The monitoring gets the text without the word "ALARM: ", which is 7 characters long, and an
    // empty text when the alarm is over. The log gets a full sentence for both.
    QCOMPARE(alarms, QStringList({raised.mid(7), QString(), raised.mid(7), QString()}));
    // Ends the rest: 20, 20 and 100 make the 140 calls that were placed. The last one is near-139,
    // placed by caller 139 % 8 = 3, so exactly one of the callers receives its 487.
    cancel(100);
    QTRY_VERIFY_WITH_TIMEOUT(std::count_if(callers.begin(), callers.end(),
                                           [&](const std::unique_ptr<SipPeer>& c) {
                                               return c->HasResponse(callIds.last(), 487);
                                           }) == 1,
                             TestSupport::ScaledMs(10000));
}

// Takes an outgoing call from active to held, then to inactive and back, and answers each
// re-INVITE as a far end would. It checks the offer on the wire, the hold state that results and
// that no second request follows.
void TestSipCalls::holdInactiveResumeSendOneReinviteEach()
{
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const QStringList contact{QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(m_peer->Port()),
                              "Content-Type: application/sdp"};
    m_peer->Respond(m_peer->Requests("INVITE").first(), 200, "OK", contact, AudioOffer(42000));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(m_peer->Requests("ACK").size(), 1);

    struct Step
    {
        quint8 direction;
        // Null means that the offer must name no restriction at all, which SDP reads as both
        // directions.
        const char* attribute;
        const char* answer;
        // The expected hold status, put together as in callBetweenTwoPoints: the direction times
        // 4, plus 1 while this side holds. For inactive the direction is 0 and just the 1 is left.
        int hold;
    };
    const Step steps[] = {{1, "a=sendonly", "a=recvonly\r\n", (1 << 2) | 1},
                          {0, "a=inactive", "a=inactive\r\n", 1},
                          {3, nullptr, "", 3 << 2}};
    int invites = 1;
    for (const Step& step : steps) {
        SlotCMDContinue cmd(m_counter, a->SlotId(), step.direction);
        QCOMPARE(m_engine->MakeSlotCMD(&cmd), MediaDone);
        QTRY_COMPARE(m_peer->Requests("INVITE").size(), invites + 1);
        ++invites;
        const SipMessage reinvite = m_peer->Requests("INVITE").last();
        const QStringList lines = SdpLines(reinvite.body);
        if (step.attribute) {
            QVERIFY2(lines.contains(step.attribute), reinvite.body.constData());
        } else {
            for (const char* d : {"a=sendonly", "a=recvonly", "a=inactive"})
                QVERIFY(!lines.contains(d));
        }
        // Only the inactive offer carries the zero address. A hold with sendonly keeps the real
        // one, so that the far end can go on listening.
        QCOMPARE(lines.contains("c=IN IP4 0.0.0.0"), step.direction == 0);
        m_peer->Respond(reinvite, 200, "OK", contact, AudioOffer(42000, step.answer));
        QTRY_COMPARE(int(m_queue->LastStatus(a->SlotId())->holdStatus), step.hold);
        // One ACK for each INVITE, the first included. Waiting for it makes sure that the exchange
        // is closed before the next direction is asked for, because two overlapping re-INVITEs are
        // not allowed in a dialog.
        QTRY_COMPARE(m_peer->Requests("ACK").size(), invites);
        // Gives a surplus re-INVITE time to arrive, for example one set off by the answer itself.
        QTest::qWait(50);
        QCOMPARE(m_peer->Requests("INVITE").size(), invites);
    }
}

// A 302 (a position that forwards its ringing call, for one) is followed: the call goes on to
// the target named by the Contact, and the channel manager hears of the redirection, then
// (once the target answers) that the call is up there.
void TestSipCalls::redirectIsFollowedAndReported()
{
    SipPeer target;
    CSIPMediaSlot* a = Call("SIP.A", "100", QStringLiteral("sip:300@127.0.0.1:%1").arg(m_peer->Port()));
    QVERIFY(a);
    QTRY_COMPARE(m_peer->Requests("INVITE").size(), 1);
    const QString to = QStringLiteral("sip:400@127.0.0.1:%1").arg(target.Port());
    m_peer->Respond(m_peer->Requests("INVITE").first(), 302, "Moved Temporarily", {QStringLiteral("Contact: <%1>").arg(to)});
    QTRY_COMPARE(target.Requests("INVITE").size(), 1);
    const SipMessage invite = target.Requests("INVITE").first();
    QCOMPARE(invite.RequestUri(), to);
    QVERIFY(!SdpLines(invite.body).isEmpty());
    QTRY_COMPARE(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).size(), 1);
    const SlotReferMSG* redirected = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).first();
    // The refer message serves for redirections too: 0 says that the call is moving to the
    // address, and 2, further down, that it is up there. 3 is the failed transfer seen in another
    // test.
    QCOMPARE(int(redirected->state), 0);
    QCOMPARE(redirected->address, to.toLatin1());
    QVERIFY(redirected->description.isEmpty());
    QCOMPARE(m_logLines.filter(QStringLiteral("Incoming call from slot 0x%1 is redirecting to %2. ")
                                   .arg(quintptr(a)).arg(to)).size(), 1);
    // An unfollowed 302 would end the call like any other refusal, so state 1 must not have been
    // reported here.
    QVERIFY(m_queue->LastStatus(a->SlotId())->state != 1); // not ended by the 302

    target.Respond(invite, 200, "OK", {QStringLiteral("Contact: <%1>").arg(to), "Content-Type: application/sdp"},
                   AudioOffer(42000));
    QTRY_COMPARE(m_queue->LastStatus(a->SlotId())->state, quint32(2));
    QTRY_COMPARE(target.Requests("ACK").size(), 1);
    QTRY_COMPARE(m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).size(), 2);
    const SlotReferMSG* up = m_queue->Of<SlotReferMSG>(SlotMSG::Refer, a->SlotId()).last();
    QCOMPARE(int(up->state), 2);
    QCOMPARE(up->address, to.toLatin1());
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).size(), 1);
    // The port comes from the SDP of the target, which is the only party that has sent one.
    QCOMPARE(int(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, a->SlotId()).first()->dstPort), 42000);
}

void TestSipCalls::callsWithBaresip_data()
{
    QTest::addColumn<bool>("fromBaresip");
    QTest::newRow("baresip calls point B") << true;
    QTest::newRow("point A calls baresip") << false;
}

// Calls both ways with Debian's baresip: set up, RTP both ways (baresip plays our voice into
// its audio bridge, whose source sends it back; its sndfile module writes what it decoded),
// ended by our BYE.
void TestSipCalls::callsWithBaresip()
{
    QFETCH(bool, fromBaresip);
    const QString program = QStandardPaths::findExecutable("baresip");
    // The recording module is checked as well as the program, because the end of the test looks
    // for the file it writes.
    if (program.isEmpty() || !QFile::exists("/usr/lib/baresip/modules/sndfile.so"))
        QSKIP("baresip (package baresip-core) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile accounts(dir.filePath("accounts"));
    QVERIFY(accounts.open(QIODevice::WriteOnly));
    // No registration, automatic answer and PCMA as the only codec. The payload type is therefore
    // known to be 8 on both sides.
    accounts.write("<sip:baresip@127.0.0.1>;regint=0;answermode=auto;audio_codecs=PCMA\n");
    accounts.close();
    QProcess baresip;
    baresip.setProcessChannelMode(QProcess::MergedChannels);
    // Runs however the function is left, so a failed check does not leave the process behind. It
    // is declared after the process and the directory and so acts before either is destroyed. The
    // program's output is shown only for a failed test.
    auto stop = qScopeGuard([&baresip] {
        if (QTest::currentTestFailed())
            qWarning().noquote() << baresip.readAll();
        baresip.kill();
        baresip.waitForFinished();
    });
    // baresip binds its SIP port on UDP and TCP; a free UDP port can be taken on TCP by another
    // program running beside this test, and baresip then ends: start again on another port.
    quint16 sipPort = 0;
    for (int attempt = 0; attempt < 3 && sipPort == 0; ++attempt) {
        const quint16 port = FreeUdpPort();
        QFile config(dir.filePath("config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("poll_method epoll\nsip_listen 127.0.0.1:%1\naudio_player aubridge,x\n"
                                    "audio_source aubridge,x\naudio_alert aubridge,x\nmodule_path /usr/lib/baresip/modules\n"
                                    "module g711.so\nmodule aubridge.so\nmodule sndfile.so\n"
                                    "module account.so\nmodule menu.so\nsnd_path %2\nrtp_ports 32000-32998\n")
                         .arg(port).arg(dir.path()).toUtf8());
        config.close();
        QStringList args{"-f", dir.path(), "-n", "127.0.0.1"};
        // The dial command is carried out at the start of the program, so the call comes in at
        // SIP.B without further input.
        if (fromBaresip)
            args << "-e" << QStringLiteral("/dial sip:200@127.0.0.1:%1").arg(m_portB);
        baresip.start(program, args);
        QVERIFY(baresip.waitForStarted());
        // Its SIP port is bound once its stack is up (a probe bind then fails).
        QTRY_VERIFY_WITH_TIMEOUT(baresip.state() == QProcess::NotRunning || [port] {
            QUdpSocket probe;
            return !probe.bind(QHostAddress(QHostAddress::LocalHost), port);
        }(), TestSupport::ScaledMs(10000));
        // Its TCP transport comes after the UDP one: a failure there ends it within moments.
        QTest::qWait(200);
        if (baresip.state() != QProcess::NotRunning) {
            sipPort = port;
            break;
        }
        // Only a port conflict is a reason for another try. If the program ended with anything
        // else, the test fails and shows its output.
        const QByteArray output = baresip.readAll();
        QVERIFY2(output.contains("Address already in use"), output.constData());
    }
    QVERIFY2(sipPort != 0, "baresip found no free SIP port");

    CSIPMediaSlot* slot = nullptr;
    if (fromBaresip) {
        QTRY_COMPARE_WITH_TIMEOUT(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).size(), 1, TestSupport::ScaledMs(10000));
        slot = static_cast<CSIPMediaSlot*>(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first()->newSlot);
        QVERIFY(m_queue->Of<SlotIncomingMSG>(SlotMSG::Incoming).first()->callerAddress.contains("baresip@127.0.0.1"));
        SlotCMDActivate answer(m_counter, slot->SlotId(), "SIP.B", true, "", "", 0, nullptr, nullptr, 1, 2);
        QCOMPARE(m_engine->MakeSlotCMD(&answer), MediaPending);
    } else {
        slot = Call("SIP.A", "100", QStringLiteral("sip:baresip@127.0.0.1:%1").arg(sipPort));
        QVERIFY(slot);
    }
    // Asks for a status before reading it, since an outgoing slot may not have reported one yet at
    // the first poll.
    QTRY_VERIFY_WITH_TIMEOUT(m_queue->LastStatus(slot->SlotId()) && m_queue->LastStatus(slot->SlotId())->state == 2, TestSupport::ScaledMs(10000));
    QTRY_COMPARE(m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, slot->SlotId()).size(), 1);
    const SlotRTPMustBeUpMSG* up = m_queue->Of<SlotRTPMustBeUpMSG>(SlotMSG::RTPMustBeUp, slot->SlotId()).first();
    QCOMPARE(up->params.text, QString("127.0.0.1"));

    // Our side of the stream: a plain socket on the reserved port.
    QUdpSocket rtp;
    // The engine reserves the port number and reports it, but opens no socket for it in this test,
    // so the port can be bound here.
    QVERIFY(rtp.bind(QHostAddress(up->srcAddress), up->srcPort));
    // 160 bytes are 20 ms of PCMA at 8000 samples a second. The tone is a square wave with a
    // period of 8 samples, which is 1000 Hz; its two values differ in the top bit, the sign in
    // A-law.
    QByteArray voice(160, char(0));
    for (int i = 0; i < 160; ++i)
        voice[i] = char(i % 8 < 4 ? 0x9A : 0x1A);
    int received = 0;
    int voiced = 0;
    // 75 packets, one each 20 ms, make a stream of one and a half seconds.
    for (quint16 seq = 0; seq < 75; ++seq) {
        // The first byte is RTP version 2 without extras, the second the payload type 8 of PCMA.
        // Sequence number, timestamp and source id follow with the high byte first, which makes
        // the header 12 bytes.
        QByteArray packet = QByteArray::fromHex("8008");
        packet.append(char(seq >> 8)).append(char(seq & 0xFF));
        // The timestamp counts samples and not packets, so it grows by the 160 samples that each
        // packet holds.
        const quint32 ts = quint32(seq) * 160;
        for (int shift : {24, 16, 8, 0})
            packet.append(char((ts >> shift) & 0xFF));
        packet.append(QByteArray::fromHex("12345678")).append(voice);
        rtp.writeDatagram(packet, QHostAddress(up->params.text), up->dstPort);
        QTest::qWait(20);
        while (rtp.hasPendingDatagrams()) {
            const QByteArray d = rtp.receiveDatagram().data();
            // Longer than the header, so there is a payload, and of type 8 once the marker bit has
            // been masked out of the second byte.
            if (d.size() > 12 && (quint8(d.at(1)) & 0x7F) == 8) {
                ++received;
                // 0xD5 is how A-law writes a sample of zero. A payload with fewer than 40 of these
                // among its samples counts as voice; silence would consist almost entirely of
                // them.
                if (d.mid(12).count(char(0xD5)) < 40)
                    ++voiced;
            }
        }
    }
    QVERIFY2(received > 10, qPrintable(QString::number(received)));
    QVERIFY2(voiced > 0, "our voice never came back");

    // The call is ended on whichever point holds it, so the command must name SIP.B for a received
    // call and SIP.A for a placed one.
    SlotCMDActivate down(m_counter, slot->SlotId(), fromBaresip ? "SIP.B" : "SIP.A", false, "", "", 16, nullptr,
                         nullptr, 0, 0);
    QCOMPARE(m_engine->MakeSlotCMD(&down), MediaPending);
    QTRY_COMPARE_WITH_TIMEOUT(m_queue->LastStatus(slot->SlotId())->state, quint32(1), TestSupport::ScaledMs(5000));
    QCOMPARE(int(m_queue->LastStatus(slot->SlotId())->cause), 16);
    // baresip decoded our voice into its file of received audio.
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList({"*dec*.wav"}, QDir::Files)) {
            // The size must be above a usual WAV header of 44 bytes plus 8000 bytes of sound, so a
            // file that was only opened is not enough. The program may still be writing it when
            // the call ends, hence the polling.
            if (f.size() > 44 + 8000)
                return true;
        }
        return false;
    }(), TestSupport::ScaledMs(3000));
}

// The test class is declared in this source file and not in a header, so the code that moc
// generates for it has to be included here, after the class is complete.
ZEDI_TEST_GUILESS_MAIN(TestSipCalls)
#include "tst_sipcalls.moc"

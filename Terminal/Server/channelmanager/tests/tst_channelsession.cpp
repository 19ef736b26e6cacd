/*
 * Drives a CChannelSession through activation, control, status and teardown without a real engine
 * or mixer, and checks the commands and information records it emits. CommandSink receives the
 * session's signals and returns the answers a manager would give, while the tests hand slot
 * responses and messages straight to the session's handlers. The usual path is NewSession,
 * ConfirmCreation, then Status with CS_UP, which BringUp does in one call; AddMediaSlot extends it
 * with a second slot. Tests on reported records call WatchInfo after the setup whose records they
 * don't want to count.
 */
#include <memory>
#include <vector>

#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/placeholder/placeholdersipengine.h"
#include "callmanager/placeholder/placeholdersipslot.h"
#include "channelmanager/channelsession.h"

using namespace EngineNamespace;
using namespace P1Protocol;

// Stands in for the channel manager: keeps every command the session sends and answers
// with a result chosen per command type (6, "the answer follows", by default).
class CommandSink : public QObject
{
    Q_OBJECT
public:
    // Holds the commands in sending order and owns them. The objects live on the heap, so pointers
    // handed out by OfType stay valid while the vector grows, until the sink is destroyed in
    // cleanup.
    std::vector<std::unique_ptr<SlotCMD>> sent;
    // Keyed by SlotCMD type; a type without an entry gets MediaPending from Take.
    QHash<int, MediaEngineError> results;
    // Becomes the return value of the DropMixer signal. False plays a mixer that refuses the drop,
    // so the session has no later onMixerDropped to wait for.
    bool dropAccepted = true;
    int drops = 0;
    int rtlMaps = 0;

    // Returns borrowed pointers in sending order, so first() is the oldest command of that type
    // and last() the newest. Several tests rely on this order to pick the command they mean.
    QList<SlotCMD*> OfType(int type) const
    {
        QList<SlotCMD*> found;
        for (const auto& c : sent)
            if (c->Type() == type)
                found << c.get();
        return found;
    }

public slots:
    // Takes ownership of the command at once, so the caller must not delete it. The slot runs
    // directly inside the emission, and its return value is what the session gets back from
    // emitting DoSlotCMD.
    MediaEngineError Take(SlotCMD* cmd)
    {
        sent.emplace_back(cmd);
        return results.value(cmd->Type(), MediaPending);
    }
    bool Drop(CChannelSession*)
    {
        ++drops;
        return dropAccepted;
    }
    void RtlMap(CChannelSession*) { ++rtlMaps; }
};

// QtTest runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which fill the table for the test of the same name. init and cleanup surround every data row, so
// no session, sink or engine is carried from one row to the next.
class TestChannelSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlCommands_data();
    void controlCommands();
    void voiceLevelWorksBeforeSignallingIsUp();
    void deactivationWaitsForSignallingAndMixer();
    void sipCallGoingDownByItself_data();
    void sipCallGoingDownByItself();
    void deactivationBeforeTheSlotExists();
    void voiceFileStreams_data();
    void voiceFileStreams();
    void dtmfDigits_data();
    void dtmfDigits();
    void radioFlagBits_data();
    void radioFlagBits();
    void radioValuesReportedOnlyWhenChanged();
    void firstRadioStateAgainstFreshRecord_data();
    void firstRadioStateAgainstFreshRecord();
    void controlDeviceKinds_data();
    void controlDeviceKinds();
    void controlDeviceValues();
    void playerRecorderAndCallInformation();
    void radioGoneWhileTransmitting_data();
    void radioGoneWhileTransmitting();

private:
    // Returns null when the activation reports an error. The session is kept in m_session either
    // way.
    CChannelSession* NewSession(int kind, const QByteArray& called = "sip:200@10.0.0.2");
    // Answers the session's last slot creation with a new slot.
    CPlaceholderSipSlot* ConfirmCreation();
    void Status(CCustomMediaSlot* slot, quint32 state);
    CPlaceholderSipSlot* BringUp(int kind, const QByteArray& called = "sip:200@10.0.0.2");
    void AddMediaSlot();
    // Keeps every information record the session reports.
    void WatchInfo();
    QList<quint16> InfoKinds() const;
    std::unique_ptr<SlotRtpMSG> Radio(quint32 infoKind) const;

    // Not reset by init, so a test must call WatchInfo before it reads this list.
    QList<P1InfoChannel> m_info;

    // The declaration order matters: members are destroyed in reverse, so the session goes before
    // the sink it signals and before the engine that owns its slots. cleanup follows the same
    // order explicitly.
    std::unique_ptr<CPlaceholderSipEngine> m_engine; // owns the slots
    std::unique_ptr<CommandSink> m_sink;
    std::unique_ptr<CChannelSession> m_session;
};

void TestChannelSession::WatchInfo()
{
    // Records from an earlier test may still be here, because the list belongs to the test object
    // and outlives the session.
    m_info.clear();
    // The overload must be named because SendP1Packet exists in more than one form. The sink
    // serves as context object, so the connection ends with the sink or the session, whichever
    // goes first. Call this once per session: a second call would add a second connection and
    // store each record twice.
    connect(m_session.get(), QOverload<const P1InfoChannel&>::of(&CChannelSession::SendP1Packet), m_sink.get(),
            [this](const P1InfoChannel& rec) { m_info << rec; });
}

QList<quint16> TestChannelSession::InfoKinds() const
{
    QList<quint16> kinds;
    for (const P1InfoChannel& rec : m_info)
        kinds << rec.kind;
    return kinds;
}

std::unique_ptr<SlotRtpMSG> TestChannelSession::Radio(quint32 infoKind) const
{
    // Addresses the message to the signalling slot if there is one and uses slot id 0 otherwise.
    // Callers fill in the remaining fields themselves.
    auto msg = std::make_unique<SlotRtpMSG>(m_session->SignallingSlot() ? m_session->SignallingSlot()->SlotId() : 0);
    msg->infoKind = infoKind;
    return msg;
}

void TestChannelSession::init()
{
    // QSignalSpy stores signal arguments as QVariant, which requires the record type to be known
    // to the meta-type system.
    qRegisterMetaType<P1InfoChannel>();
    m_engine = std::make_unique<CPlaceholderSipEngine>(nullptr, nullptr, nullptr);
    m_sink = std::make_unique<CommandSink>();
}

void TestChannelSession::cleanup()
{
    // The session holds pointers to slots owned by the engine and emits into the sink, so it has
    // to go first.
    m_session.reset();
    m_sink.reset();
    m_engine.reset();
}

CChannelSession* TestChannelSession::NewSession(int kind, const QByteArray& called)
{
    m_session = std::make_unique<CChannelSession>(5, kind, QStringLiteral("POINT.5"), false);
    // All three connections must exist before the activation below, since the session sends its
    // slot creation from within that call. Connected later, the sink would miss the command and
    // ConfirmCreation would find nothing to answer.
    connect(m_session.get(), &CChannelSession::DoSlotCMD, m_sink.get(), &CommandSink::Take);
    connect(m_session.get(), &CChannelSession::DropMixer, m_sink.get(), &CommandSink::Drop);
    connect(m_session.get(), &CChannelSession::RTLMapMixer, m_sink.get(), &CommandSink::RtlMap);
    P1ActivateChannel rec;
    rec.head.cid = 11;
    rec.called = called;
    // Starts at a non-zero value so that an activation that leaves the error untouched counts as
    // failed. The other tests preset their error variable for the same reason.
    uint error = 5;
    m_session->ProcessOnActivateChannel(rec, error);
    return error == 0 ? m_session.get() : nullptr;
}

CPlaceholderSipSlot* TestChannelSession::ConfirmCreation()
{
    // Answers the newest creation: the signalling slot's at first, and the media slot's once
    // OnMediaMustBeUp has asked for one. The sink keeps creations that were already answered, so a
    // call without a new request answers the last one again.
    const QList<SlotCMD*> creations = m_sink->OfType(SlotCMD::Create);
    if (creations.isEmpty())
        return nullptr;
    auto* slot = new CPlaceholderSipSlot(m_engine.get(), false);
    m_engine->AddSlot(slot);
    // A copy is answered because the original belongs to the sink and is still read by later
    // checks. The static_cast is sound since OfType returned only commands of type Create.
    auto* answered = static_cast<SlotCMDCreate*>(creations.last()->Clone());
    answered->createdSlot = slot;
    SlotRespMSG response(slot->SlotId(), answered);
    m_session->OnSlotResponse(response);
    return slot;
}

void TestChannelSession::Status(CCustomMediaSlot* slot, quint32 state)
{
    // The second argument is 16 when the state is 1 and 0 for any other state.
    SlotStatusMSG msg(slot->SlotId(), state == 1 ? 16 : 0, state, 0);
    m_session->OnStatusMessage(msg);
}

CPlaceholderSipSlot* TestChannelSession::BringUp(int kind, const QByteArray& called)
{
    if (!NewSession(kind, called))
        return nullptr;
    // Creation and the up status are separate steps: between them the session already has its
    // slot, but signalling is not up. Tests of that in-between state call NewSession and
    // ConfirmCreation themselves.
    CPlaceholderSipSlot* slot = ConfirmCreation();
    if (slot)
        Status(slot, CS_UP);
    return slot;
}

// Needs a session whose signalling slot exists, so BringUp comes first. OnMediaMustBeUp makes the
// session send a second creation command, which ConfirmCreation then answers as the newest one;
// the check on MediaSlot proves that the session took this slot for media and not for signalling.
void TestChannelSession::AddMediaSlot()
{
    RadioSessionParams params;
    params.text = QStringLiteral("10.0.0.2");
    SlotRTPMustBeUpMSG up(m_session->SignallingSlot()->SlotId(), 40000, 50000, QStringLiteral("10.0.0.1"), params);
    m_session->OnMediaMustBeUp(up);
    CPlaceholderSipSlot* media = ConfirmCreation();
    QVERIFY(media);
    QCOMPARE(m_session->MediaSlot(), media);
    Status(media, CS_UP);
}

void TestChannelSession::controlCommands_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("param");
    // One column feeds both dtmfCode and radioFlags; the param column decides which of them the
    // session reads.
    QTest::addColumn<int>("value");    // DTMF code or radio flags
    QTest::addColumn<int>("mode");     // DTMF mode
    QTest::addColumn<int>("duration"); // DTMF duration
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<uint>("expectedError");
    QTest::addColumn<int>("expectedType"); // -1: nothing sent
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedNumber");

    QTest::newRow("DTMF digit") << 3 << 0 << 5 << 2 << 100 << QByteArray() << 0u << int(SlotCMD::DTMF) << "5" << 100;
    // Code 16 turns into the digit "F", and a duration of 0 is replaced by 270, while the 100 in
    // the row above passes through unchanged.
    QTest::newRow("DTMF flash, default duration") << 3 << 0 << 16 << 2 << 0 << QByteArray() << 0u << int(SlotCMD::DTMF)
                                                  << "F" << 270;
    // A code without a digit is still sent, with an empty digit text and the given duration, and
    // reports no error.
    QTest::newRow("DTMF code beyond the table") << 3 << 0 << 20 << 2 << 50 << QByteArray() << 0u
                                                << int(SlotCMD::DTMF) << "" << 50;
    QTest::newRow("DTMF in another mode") << 3 << 0 << 5 << 1 << 100 << QByteArray() << 11u << -1 << "" << 0;
    // 0x31 carries two values: bit 0 is the PTT state (1) and the high four bits are the priority,
    // 0x31 >> 4 = 3. The test body checks both.
    QTest::newRow("PTT on a radio") << 1 << 1 << 0x31 << 0 << 0 << QByteArray() << 0u << int(SlotCMD::Tangenta) << ""
                                    << 3;
    QTest::newRow("PTT on ED-137 without media") << 7 << 1 << 0x31 << 0 << 0 << QByteArray() << 11u << -1 << "" << 0;
    QTest::newRow("transfer of a radio") << 1 << 4 << 0 << 0 << 0 << QByteArray() << 11u << -1 << "" << 0;
    QTest::newRow("voice file by plain name") << 4 << 12 << 0 << 0 << 0 << QByteArray("intro.wav") << 0u
                                              << int(SlotCMD::File) << "intro.wav" << 0;
    // A name that leads out of the voice file folder is refused with error 3, and no command
    // reaches the slot.
    QTest::newRow("voice file outside its folder") << 4 << 12 << 0 << 0 << 0 << QByteArray("../../etc/shadow") << 3u
                                                   << -1 << "" << 0;
}

void TestChannelSession::controlCommands()
{
    QFETCH(int, kind);
    QFETCH(int, param);
    QFETCH(int, value);
    QFETCH(int, mode);
    QFETCH(int, duration);
    QFETCH(QByteArray, fileName);
    QFETCH(uint, expectedError);
    QFETCH(int, expectedType);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedNumber);

    QVERIFY(BringUp(kind));
    // Bringing the session up has already sent commands, so the check compares against this count
    // and not against zero.
    const size_t before = m_sink->sent.size();

    P1ControlChannel rec;
    rec.session = m_session->SessionId();
    rec.param = quint16(param);
    // Both fields get the same value; only the one that belongs to param should influence the
    // command.
    rec.dtmfCode = quint8(value);
    rec.radioFlags = quint8(value);
    rec.dtmfMode = quint8(mode);
    rec.dtmfDuration = quint16(duration);
    rec.fileName = fileName;
    uint error = 5;
    m_session->ProcessOnModifyActiveChannel(rec, error);
    QCOMPARE(error, expectedError);

    // A refused request must leave no trace: besides the error code, the number of sent commands
    // has to stay the same.
    if (expectedType < 0) {
        QCOMPARE(m_sink->sent.size(), before);
        return;
    }
    QCOMPARE(m_sink->sent.size(), before + 1);
    SlotCMD* cmd = m_sink->sent.back().get();
    QCOMPARE(cmd->Type(), expectedType);
    QCOMPARE(cmd->SlotId(), m_session->SignallingSlot()->SlotId());
    // The command's real class selects the checks. expectedNumber means the duration for DTMF and
    // the priority for PTT, and is not looked at for files.
    if (auto* dtmf = dynamic_cast<SlotCMDDTMF*>(cmd)) {
        QCOMPARE(dtmf->digit, expectedText);
        QCOMPARE(int(dtmf->duration), expectedNumber);
    } else if (auto* ptt = dynamic_cast<SlotCMDTangenta*>(cmd)) {
        QCOMPARE(int(ptt->pttOn), 1);
        QCOMPARE(int(ptt->priority), expectedNumber);
    } else if (auto* file = dynamic_cast<SlotCMDFile*>(cmd)) {
        QCOMPARE(file->fileName, expectedText);
    }
}

// The slot is created but never reported as CS_UP, so this covers the state between the two steps.
// Levels must reach the slot even then, limited to the range -20 to 20: 35.7 becomes 20 and -25
// becomes -20.
void TestChannelSession::voiceLevelWorksBeforeSignallingIsUp()
{
    QVERIFY(NewSession(1));
    CPlaceholderSipSlot* slot = ConfirmCreation(); // a radio's one slot carries its media too
    QVERIFY(slot);
    QSignalSpy infos(m_session.get(), QOverload<const P1InfoChannel&>::of(&CChannelSession::SendP1Packet));

    P1ControlChannel rec;
    // Differs from the cid 11 used at activation, so the check below shows that the reply carries
    // the cid of the request.
    rec.head.cid = 42;
    rec.param = SP_VOICE_LEVEL;
    rec.playLevel = 35.7f;
    rec.talkLevel = -25.0f;
    uint error = 5;
    m_session->ProcessOnModifyActiveChannel(rec, error);
    QCOMPARE(error, 0u);
    QCOMPARE(int(slot->RxGain()), 20);
    QCOMPARE(int(slot->TxGain()), -20);
    QCOMPARE(infos.count(), 1);
    // First emission, first argument. The record holds the limited levels that were applied, not
    // the 35.7 and -25 that were asked for.
    const auto info = infos.first().first().value<P1InfoChannel>();
    QCOMPARE(int(info.kind), int(INFO_MEDIA_POWER));
    QCOMPARE(info.head.cid, 42u);
    QCOMPARE(info.plr, 20.0f);
    QCOMPARE(info.tlr, -20.0f);
}

// Ending a call with a media slot has two independent halves, the signalling slot going down and
// the mixer releasing the media slot. Ready2Destroy may come only after both, and exactly once.
void TestChannelSession::deactivationWaitsForSignallingAndMixer()
{
    CPlaceholderSipSlot* signalling = BringUp(3);
    QVERIFY(signalling);
    AddMediaSlot();
    // Fetched before the teardown, while the session still refers to it. The slot object belongs
    // to the engine, and the sink merely stores Destroy commands, so its id can still be read at
    // the end.
    CCustomMediaSlot* media = m_session->MediaSlot();
    QSignalSpy ended(m_session.get(), &CChannelSession::Ready2Destroy);

    P1DeactivateChannel rec;
    rec.head.cid = 9;
    rec.releaseCause = 31;
    uint error = 7;
    m_session->ProcessOnDeactivateChannel(rec, error);
    QCOMPARE(error, 0u);
    QCOMPARE(m_sink->drops, 1);
    // Activate commands serve for starting and stopping, told apart by their activate flag. last()
    // is the one sent by the deactivation, and its mode carries the release cause, 31.
    const QList<SlotCMD*> stops = m_sink->OfType(SlotCMD::Activate);
    auto* lastStop = static_cast<SlotCMDActivate*>(stops.last());
    QVERIFY(!lastStop->activate);
    QCOMPARE(int(lastStop->mode), 31);
    QVERIFY(m_session->WaitDownSignalling());
    QVERIFY(m_session->WaitDownMixer());

    error = 7;
    // A repeated request during teardown is answered with its own error code and must not start a
    // second teardown.
    m_session->ProcessOnDeactivateChannel(rec, error);
    QCOMPARE(error, uint(P1R_SESSION_ALREADY_DOWNING));

    // Signalling down alone is not enough: the mixer still holds the media slot.
    Status(signalling, CS_DOWN);
    QCOMPARE(ended.count(), 0);
    m_session->onMixerDropped({}, 1);
    QCOMPARE(ended.count(), 1);
    QList<quint64> destroyed;
    for (SlotCMD* cmd : m_sink->OfType(SlotCMD::Destroy))
        destroyed << cmd->SlotId();
    // The order is part of the check: signalling slot first, then media slot.
    QCOMPARE(destroyed, (QList<quint64>{signalling->SlotId(), media->SlotId()}));
}

void TestChannelSession::sipCallGoingDownByItself_data()
{
    QTest::addColumn<bool>("dropAccepted");
    QTest::newRow("mixer drops the media") << true;
    QTest::newRow("mixer refuses the drop") << false;
}

// Here the far side ends the call, so no deactivation request comes in and the session has to ask
// for the mixer drop itself. An accepted drop delays the end until onMixerDropped; a refused one
// ends the session immediately, as no confirmation will follow. Both slots are destroyed in either
// case.
void TestChannelSession::sipCallGoingDownByItself()
{
    QFETCH(bool, dropAccepted);
    CPlaceholderSipSlot* signalling = BringUp(3);
    QVERIFY(signalling);
    AddMediaSlot();
    // Drop reads this flag when it is called, so it has to be set before the status below triggers
    // the drop.
    m_sink->dropAccepted = dropAccepted;
    QSignalSpy ended(m_session.get(), &CChannelSession::Ready2Destroy);

    Status(signalling, CS_DOWN);
    QCOMPARE(m_sink->drops, 1);
    QCOMPARE(ended.count(), dropAccepted ? 0 : 1);
    if (dropAccepted) {
        m_session->onMixerDropped({}, 1);
        QCOMPARE(ended.count(), 1);
    }
    QCOMPARE(m_sink->OfType(SlotCMD::Destroy).size(), 2);
}

// With the creation still unanswered there is no slot to stop and nothing to wait for, so the
// session ends inside the deactivation call and sends no Activate command.
void TestChannelSession::deactivationBeforeTheSlotExists()
{
    QVERIFY(NewSession(3));
    QSignalSpy ended(m_session.get(), &CChannelSession::Ready2Destroy);
    P1DeactivateChannel rec;
    rec.releaseCause = 16;
    uint error = 7;
    m_session->ProcessOnDeactivateChannel(rec, error);
    QCOMPARE(error, 0u);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(m_sink->OfType(SlotCMD::Activate).size(), 0);

    // A slot that arrives afterwards is no longer taken.
    ConfirmCreation();
    QVERIFY(!m_session->SignallingSlot());
    QCOMPARE(m_sink->OfType(SlotCMD::Activate).size(), 0);
}

void TestChannelSession::voiceFileStreams_data()
{
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<int>("engineKind");
    QTest::addColumn<bool>("keepAlive");
    QTest::addColumn<int>("rtlMaps");

    // The form of the called address selects the engine kind. An address starting with "rtp:"
    // gives kind 7 with keep-alive commands; one ending in ":map" gives kind 6 and a single
    // RTLMapMixer signal instead.
    QTest::newRow("RTP stream") << QByteArray("rtp:10.0.0.7:5000") << 7 << true << 0;
    QTest::newRow("mapped output") << QByteArray("room1:map") << 6 << false << 1;
}

void TestChannelSession::voiceFileStreams()
{
    QFETCH(QByteArray, called);
    QFETCH(int, engineKind);
    QFETCH(bool, keepAlive);
    QFETCH(int, rtlMaps);

    QVERIFY(NewSession(4, called));
    // The creation command was sent during NewSession, so the engine kind can be checked before
    // any slot exists.
    QCOMPARE(int(static_cast<SlotCMDCreate*>(m_sink->OfType(SlotCMD::Create).first())->engineKind), engineKind);
    CPlaceholderSipSlot* slot = ConfirmCreation();
    QVERIFY(slot);
    Status(slot, CS_UP);
    QCOMPARE(m_sink->rtlMaps, rtlMaps);
    if (keepAlive) {
        // Keep-alives come while the event loop runs, and this macro keeps it running until the
        // first one arrives. The scaled timeout is just an upper limit; a fast run doesn't wait
        // for it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sink->OfType(SlotCMD::RTPKeepAlive).isEmpty(), TestSupport::ScaledMs(3000));
        QCOMPARE(m_sink->OfType(SlotCMD::RTPKeepAlive).first()->SlotId(), slot->SlotId());
    } else {
        // Absence can be shown only by waiting. The wait must stay longer than the keep-alive
        // interval, or the check would pass without proving anything.
        QTest::qWait(1200);
        QVERIFY(m_sink->OfType(SlotCMD::RTPKeepAlive).isEmpty());
    }
}

void TestChannelSession::dtmfDigits_data()
{
    // The whole text is compared, and case matters. "10" and "11" are other names for star and
    // hash, "12" has no meaning, and anything not recognised, the empty text included, gives 255
    // in place of a code.
    QTest::addColumn<QString>("digit");
    QTest::addColumn<int>("code");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("9") << "9" << 9;
    QTest::newRow("A") << "A" << 10;
    QTest::newRow("D") << "D" << 13;
    QTest::newRow("*") << "*" << 14;
    QTest::newRow("10 as star") << "10" << 14;
    QTest::newRow("#") << "#" << 15;
    QTest::newRow("11 as hash") << "11" << 15;
    QTest::newRow("flash") << "flash" << 16;
    QTest::newRow("F") << "F" << 16;
    QTest::newRow("lower case letter") << "a" << 255;
    QTest::newRow("E") << "e" << 255;
    QTest::newRow("Flash capitalised") << "Flash" << 255;
    QTest::newRow("12") << "12" << 255;
    QTest::newRow("empty") << "" << 255;
}

void TestChannelSession::dtmfDigits()
{
    QFETCH(QString, digit);
    QFETCH(int, code);
    // No slot is confirmed: the session reports the digit without one, and the message carries
    // slot id 0.
    QVERIFY(NewSession(3));
    WatchInfo();
    m_session->OnDtmfMessage(SlotDtmfMSG(0, digit, 120, 2));
    // An unrecognised digit is still reported, with code 255, so one record is expected for every
    // row.
    QCOMPARE(m_info.size(), 1);
    QCOMPARE(m_info.first().kind, quint16(INFO_DTMF));
    QCOMPARE(int(m_info.first().dtmf), code);
    QCOMPARE(int(m_info.first().dtmfMode), 2);
    QCOMPARE(int(m_info.first().dtmfDur), 120);
}

void TestChannelSession::radioFlagBits_data()
{
    // The flags byte is P + 2*R + 4*T + 8*own + 16*priority. For the first row that is 1 + 2 + 4 +
    // 8 + 32 = 47. The own bit needs P set as well, and transmit is true exactly when that bit
    // ends up set.
    QTest::addColumn<bool>("ownBefore"); // a first message set bit 3 (own transmission)
    QTest::addColumn<int>("P");
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("T");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("infoKind");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("transmit");

    QTest::newRow("own PTT with everything") << false << 1 << 1 << 1 << 2 << 1 << 1 << 47 << true;
    // Kinds 1 and 4 bring a valid own field. With the other kinds tested, 0 and 3, the field is
    // ignored and the bit keeps its previous value as long as P is set, which the rows further
    // down cover.
    QTest::newRow("own PTT by SELCAL kind") << false << 1 << 0 << 0 << 0 << 1 << 4 << 9 << true;
    QTest::newRow("PTT of another position") << false << 1 << 0 << 0 << 0 << 0 << 1 << 1 << false;
    QTest::newRow("own flag without PTT") << false << 0 << 1 << 0 << 0 << 1 << 1 << 2 << false;
    QTest::newRow("other kind keeps previous own bit") << true << 1 << 0 << 0 << 0 << 0 << 0 << 9 << true;
    QTest::newRow("other kind without previous own bit") << false << 1 << 0 << 0 << 0 << 1 << 3 << 1 << false;
    // Without P the own bit falls, whatever was set before: R and T alone give 2 + 4 = 6.
    QTest::newRow("PTT released clears own bit") << true << 0 << 1 << 1 << 0 << 1 << 0 << 6 << false;
    QTest::newRow("priority in the high bits") << false << 0 << 0 << 0 << 15 << 0 << 0 << 240 << false;
}

void TestChannelSession::radioFlagBits()
{
    QFETCH(bool, ownBefore);
    QFETCH(int, P);
    QFETCH(int, R);
    QFETCH(int, T);
    QFETCH(int, priority);
    QFETCH(int, own);
    QFETCH(int, infoKind);
    QFETCH(int, flags);
    QFETCH(bool, transmit);

    QVERIFY(BringUp(1, "RADIO-PORT-5004@127.0.0.1"));
    WatchInfo();
    if (ownBefore) {
        auto first = Radio(1);
        first->P = 1;
        first->own = 1;
        // Differs from the 3 in the second message, so the later check on li shows that the value
        // comes from that message.
        first->liStatus = 7;
        m_session->OnRadioState(*first);
        QCOMPARE(int(m_session->InfoRecord().radioFlags), 9);
    }
    auto msg = Radio(quint32(infoKind));
    msg->P = quint8(P);
    msg->R = quint8(R);
    msg->T = quint8(T);
    msg->priority = quint8(priority);
    msg->own = quint8(own);
    // These three are the same for every row. Pw is bit 0 and S is bit 6 of the second flags,
    // hence 1 + 64 = 65.
    msg->liStatus = 3;
    msg->Pw = 1;
    msg->S = 1;
    m_session->OnRadioState(*msg);

    // The flags record comes first; kinds 3 and 4 add their own record after it.
    QVERIFY(!m_info.isEmpty());
    // With ownBefore, the preparing message has already left one record at index 0, so the record
    // under test is the next one.
    const P1InfoChannel& rec = m_info.at(ownBefore ? 1 : 0);
    QCOMPARE(rec.kind, quint16(INFO_RADIO_FLAGS));
    QCOMPARE(int(rec.radioFlags), flags);
    QCOMPARE(int(rec.radioFlags2), 65); // Pw and S
    QCOMPARE(int(rec.li), 3);
    QCOMPARE(m_session->Transmit(), transmit);
    QCOMPARE(m_session->Receive(), R != 0);
}

// Sends one message object again and again, changing a few fields each time. Since all other
// fields keep their values, each reported record can be traced to the change just before it.
void TestChannelSession::radioValuesReportedOnlyWhenChanged()
{
    QVERIFY(BringUp(1, "RADIO-PORT-5004@127.0.0.1"));
    WatchInfo();

    // Second flags: each bit by itself.
    auto msg = Radio(3);
    // Seven marks in seven bits: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    msg->Pw = 1, msg->Sh = 1, msg->Rs = 1, msg->Rv = 1, msg->x1 = 1, msg->x2 = 1, msg->S = 1;
    msg->radioChannel = 4;
    msg->frequency = 118.125f;
    msg->sql = 1;
    msg->rte = 2;
    m_session->OnRadioState(*msg);
    // The flags differ from a new session's record and kind 3 has values of its own, so one
    // message yields two records, flags first.
    QCOMPARE(InfoKinds(), (QList<quint16>{INFO_RADIO_FLAGS, INFO_RADIO_INFO}));
    QCOMPARE(int(m_info.first().radioFlags2), 127);
    QCOMPARE(m_info.last().frq, 118.125f);
    QCOMPARE(m_info.last().ch, 4u);

    // The flags stay as they are from here on; only the kind-specific values change.
    auto send = [&] {
        m_info.clear();
        m_session->OnRadioState(*msg);
        return InfoKinds();
    };
    // QCOMPARE needs both sides to have the same type, hence a named empty list.
    const QList<quint16> none;
    QCOMPARE(send(), none);
    msg->infoKind = 2;
    msg->quality = 0.5f;
    QCOMPARE(send(), QList<quint16>{INFO_RADIO_QUALITY});
    // About 0.5000005, a relative change of one millionth, counts as equal. The 0.5001 further
    // down differs by two parts in ten thousand and is reported. An exact comparison would fail
    // the first of these checks.
    msg->quality = 0.5f * (1.0f + 1e-6f);
    QCOMPARE(send(), none);
    msg->quality = 0.5001f;
    QCOMPARE(send(), QList<quint16>{INFO_RADIO_QUALITY});
    msg->infoKind = 3;
    // Was 1 in the first message; a change in this one field is enough for a new kind 3 record.
    msg->sql = 0;
    QCOMPARE(send(), QList<quint16>{INFO_RADIO_INFO});

    msg->infoKind = 4;
    msg->selcalCallId = QStringLiteral("AB-CD");
    QCOMPARE(send(), QList<quint16>{INFO_RADIO_SELCAL});
    QCOMPARE(send(), QList<quint16>{INFO_RADIO_SELCAL}); // never compared
    QCOMPARE(m_info.first().callid, QByteArray("AB-CD"));

    // Kinds 5 and 6 follow the same rule as 2 and 3: the first new values are reported, and the
    // same message again is not.
    msg->infoKind = 5;
    msg->intf = 2;
    msg->channel = 3;
    QCOMPARE(send(), QList<quint16>{INFO_GW_RC});
    QCOMPARE(send(), none);
    msg->infoKind = 6;
    msg->standbyC = 1;
    msg->group = 9;
    QCOMPARE(send(), QList<quint16>{INFO_STANDBY});
    QCOMPARE(send(), none);

    // Every record carries the other kinds' last values along.
    const P1InfoChannel& last = m_session->InfoRecord();
    QCOMPARE(int(last.standbyGrp), 9);
    QCOMPARE(int(last.rcChan), 3);
    QCOMPARE(last.frq, 118.125f);
    QCOMPARE(int(last.sql), 0);
    QCOMPARE(last.q, 0.5001f);
    QCOMPARE(int(last.radioFlags2), 127);
}

// A new session's record takes the radio as powered, as the GUIs do: the first state is told
// when it differs from the power mark alone, a radio without power included.
void TestChannelSession::firstRadioStateAgainstFreshRecord_data()
{
    // Three columns are enough because kind 0 adds no record of its own, which leaves the flags
    // record as the one possible report.
    QTest::addColumn<int>("Pw");
    QTest::addColumn<int>("S");
    QTest::addColumn<bool>("reported");
    QTest::newRow("no power") << 0 << 0 << true;
    QTest::newRow("power mark alone") << 1 << 0 << false;
    QTest::newRow("power and squelch marks") << 1 << 1 << true;
}

void TestChannelSession::firstRadioStateAgainstFreshRecord()
{
    QFETCH(int, Pw);
    QFETCH(int, S);
    QFETCH(bool, reported);

    QVERIFY(BringUp(1, "RADIO-PORT-5004@127.0.0.1"));
    WatchInfo();
    auto msg = Radio(0);
    msg->Pw = quint8(Pw);
    msg->S = quint8(S);
    m_session->OnRadioState(*msg);
    QCOMPARE(m_info.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(m_info.first().kind, quint16(INFO_RADIO_FLAGS));
        // Pw is worth 1 and S 64, so the reported rows expect 0 and 65.
        QCOMPARE(int(m_info.first().radioFlags2), Pw + 64 * S);
    }
}

void TestChannelSession::controlDeviceKinds_data()
{
    // The sub-kind alone chooses the record kind, while the device name matters for the aux state
    // in sub-kind 1. Only the low byte of the value counts there: 0x1203 is read as 3 and sets
    // state 2, 0x01 sets state 1, and other values or devices set nothing.
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("subKind");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("expectedKind"); // -1: nothing reported
    QTest::addColumn<int>("auxState");

    QTest::newRow("MHub state 3") << QByteArray("MHub_Control_3") << 1 << 0x1203u << 14 << 2;
    QTest::newRow("AUX B state 1") << QByteArray("Aux_Control_B") << 1 << 0x01u << 14 << 1;
    QTest::newRow("AUX C other state") << QByteArray("Aux_Control_C") << 1 << 0x02u << 14 << 0;
    QTest::newRow("other device state 3") << QByteArray("Headset_1") << 1 << 0x03u << 14 << 0;
    QTest::newRow("button status") << QByteArray("Headset_1") << 0 << 0u << 13 << 0;
    QTest::newRow("power") << QByteArray("Headset_1") << 2 << 0u << 15 << 0;
    QTest::newRow("buttons") << QByteArray("Headset_1") << 3 << 0u << 11 << 0;
    QTest::newRow("display: not a session matter") << QByteArray("Headset_1") << 4 << 0u << -1 << 0;
    QTest::newRow("encoders") << QByteArray("Headset_1") << 5 << 0u << 12 << 0;
    QTest::newRow("encoder click") << QByteArray("Headset_1") << 6 << 0u << 18 << 0;
    QTest::newRow("mute click") << QByteArray("Headset_1") << 7 << 0u << 19 << 0;
    QTest::newRow("unknown sub-kind") << QByteArray("Headset_1") << 8 << 0u << -1 << 0;
}

void TestChannelSession::controlDeviceKinds()
{
    QFETCH(QByteArray, device);
    QFETCH(int, subKind);
    QFETCH(quint32, value);
    QFETCH(int, expectedKind);
    QFETCH(int, auxState);

    QVERIFY(NewSession(CT_VEXA, device));
    WatchInfo();
    SlotCtlDevMSG msg(0, quint32(subKind));
    msg.value = value;
    m_session->OnControlDeviceMessage(msg);
    // Comparing the whole list also catches an extra record, not just a wrong kind.
    QCOMPARE(InfoKinds(), expectedKind < 0 ? QList<quint16>() : QList<quint16>{quint16(expectedKind)});
    QCOMPARE(int(m_session->AuxState()), auxState);
}

// Checks the bytes on the wire. Each value block starts with a 16-bit length, low byte first,
// followed by that many bytes of fields.
void TestChannelSession::controlDeviceValues()
{
    QVERIFY(NewSession(CT_VEXA, "Aux_Control_B"));
    WatchInfo();
    auto post = [&](SlotCtlDevMSG& msg) {
        m_session->OnControlDeviceMessage(msg);
        QByteArray packet;
        m_info.last().Write(packet);
        // The 17 bytes before the value block are cut off; a change to the packet's header size
        // has to be followed here.
        return packet.mid(17); // value block: count, then the fields
    };

    SlotCtlDevMSG button(0, 0);
    button.buttonId = 7;
    button.flags = 0x21;
    button.red = 10, button.green = 20, button.blue = 30;
    // Length 5, then the button id, the flags and one byte each for red, green and blue.
    QCOMPARE(post(button), QByteArray::fromHex("0500" "07" "21" "0a141e"));

    SlotCtlDevMSG encoder(0, 1);
    encoder.value = 0x04030201;
    // The 32-bit value goes out low byte first. Its low byte is 0x01, so the same message also
    // sets aux state 1.
    QCOMPARE(post(encoder), QByteArray::fromHex("0400" "01020304"));
    QCOMPARE(int(m_session->AuxState()), 1);
    // Value 3 adds state 2 to the 1 already set, giving 3, and the following 0 leaves it alone.
    encoder.value = 0x03;
    post(encoder);
    encoder.value = 0x00;
    post(encoder);
    QCOMPARE(int(m_session->AuxState()), 3); // set, never cleared

    SlotCtlDevMSG power(0, 2);
    power.indicator = 5;
    QCOMPARE(post(power), QByteArray::fromHex("0100" "05"));

    SlotCtlDevMSG buttons(0, 3);
    buttons.buttons = {0x0201, 0x0403};
    // One byte for the number of entries, then two bytes per button with the low byte first: 1 + 2
    // * 2 = 5.
    QCOMPARE(post(buttons), QByteArray::fromHex("0500" "02" "0102" "0304"));

    SlotCtlDevMSG encoders(0, 5);
    encoders.encoders = {{{1, 2, 3}}};
    // Same layout with three bytes per encoder: 1 + 3 = 4.
    QCOMPARE(post(encoders), QByteArray::fromHex("0400" "01" "010203"));

    SlotCtlDevMSG click(0, 6);
    click.value = 0x1230;
    // Only the low byte is sent: 0x1230 becomes 30, and 0x101 for the mute click becomes 01.
    QCOMPARE(post(click), QByteArray::fromHex("0100" "30"));
    SlotCtlDevMSG mute(0, 7);
    mute.value = 0x101;
    QCOMPARE(post(mute), QByteArray::fromHex("0100" "01"));
}

// The session gets no slot here; all messages carry slot id 0 and are still reported. The checks
// read the newest record after each message, so the order of calls matters.
void TestChannelSession::playerRecorderAndCallInformation()
{
    QVERIFY(NewSession(CT_FILE, "intro.wav"));
    WatchInfo();

    // State 1 is reported but leaves the mixer alone; state 2 is reported and also requests the
    // drop.
    m_session->OnPlayerMessage(SlotPlayerMSG(0, 1));
    QCOMPARE(m_sink->drops, 0);
    m_session->OnPlayerMessage(SlotPlayerMSG(0, 2));
    QCOMPARE(InfoKinds(), (QList<quint16>{INFO_PLAYER, INFO_PLAYER}));
    QCOMPARE(int(m_info.last().playerFlags), 2);
    // Playback over: the slot leaves the mixer.
    QCOMPARE(m_sink->drops, 1);

    // As UTF-8, the form in which the GUI reads it and sends it back to play.
    m_session->OnRecorderMessage(SlotRecorderMSG(0, 3, 4500, QStringLiteral("запись.wav")));
    QCOMPARE(m_info.last().kind, quint16(INFO_FILE));
    QCOMPARE(int(m_info.last().fileOperation), 3);
    QCOMPARE(m_info.last().fileSize, 4500u);
    QCOMPARE(m_info.last().fileName, QStringLiteral("запись.wav").toUtf8());

    m_session->OnVadMessage(SlotVadMSG(0, 0x103));
    QCOMPARE(m_info.last().kind, quint16(INFO_VAD));
    // 0x103 is cut to its low byte, 3.
    QCOMPARE(int(m_info.last().vad), 3);

    m_session->OnReferMessage(SlotReferMSG(0, 2, "sip:400@10.0.0.4", "accepted"));
    QCOMPARE(m_info.last().kind, quint16(INFO_REFER_STATUS));
    QCOMPARE(int(m_info.last().referState), 2);
    QCOMPARE(m_info.last().referAddr, QByteArray("sip:400@10.0.0.4"));
    QCOMPARE(m_info.last().referDesc, QByteArray("accepted"));

    // The length is given explicitly because this is binary data, which may hold zero bytes.
    m_session->OnTolvanData(SlotTolvanDataMSG(0, QByteArray("\x01\x02", 2)));
    QCOMPARE(m_info.last().kind, quint16(INFO_PCM_VOICE));
    QCOMPARE(m_info.last().voice, QByteArray("\x01\x02", 2));
    m_session->OnTextMessage(SlotMessageMSG(0, "hello"));
    QCOMPARE(m_info.last().kind, quint16(INFO_MSG));
    QCOMPARE(m_info.last().msg, QByteArray("hello"));

    const struct
    {
        quint32 protocol;
        bool present;
        // Protocols 1 and 2 are reported as 0 and 1, one less than received. Any other value
        // tested gives 255 with the present mark off.
        int reported;
    } tolvan[] = {{1, true, 0}, {2, true, 1}, {7, false, 255}, {0, false, 255}};
    for (const auto& t : tolvan) {
        m_session->OnTolvanConfirm(SlotTolvanConfirmMSG(0, 5060, 12, QStringLiteral("REF1"), t.protocol));
        const P1InfoChannel& rec = m_info.last();
        QCOMPARE(rec.kind, quint16(INFO_TOLVAN_USER));
        QCOMPARE(rec.tolvanRef, QByteArray("REF1"));
        QCOMPARE(int(rec.tolvanId), 12);
        QCOMPARE(int(rec.tolvanPort), 5060);
        QCOMPARE(rec.tolvanProtocolPresent, t.present);
        QCOMPARE(int(rec.tolvanProtocol), t.reported);
    }

    // Handset place: only device events, and only changes.
    m_info.clear();
    // The first message changes the place to 1 and is reported, its repeat is not, and the later 0
    // is a change again, so four messages leave two records.
    m_session->OnUsbMessage(SlotUsbMSG(0, 0, 1));
    m_session->OnUsbMessage(SlotUsbMSG(0, 0, 1));
    m_session->OnUsbMessage(SlotUsbMSG(0, 1, 0));
    m_session->OnUsbMessage(SlotUsbMSG(0, 0, 0));
    QCOMPARE(InfoKinds(), (QList<quint16>{INFO_DEV_PLACE_STATUS, INFO_DEV_PLACE_STATUS}));
    QCOMPARE(int(m_info.first().placeInd), 1);
    QCOMPARE(int(m_info.last().placeInd), 0);
}

void TestChannelSession::radioGoneWhileTransmitting_data()
{
    QTest::addColumn<QByteArray>("called");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<bool>("cleared");

    const QByteArray port("RADIO-PORT-5004@127.0.0.1");
    QTest::newRow("same address with sip prefix") << port << "sip:RADIO-PORT-5004@127.0.0.1" << true << true;
    QTest::newRow("host alone matches after the at sign") << port << "127.0.0.1" << true << true;
    QTest::newRow("host with port is compared whole") << port << "127.0.0.1:5060" << true << false;
    QTest::newRow("prefix is case-sensitive") << port << "SIP:RADIO-PORT-5004@127.0.0.1" << true << false;
    QTest::newRow("other radio") << port << "sip:RADIO-PORT-5006@127.0.0.1" << true << false;
    QTest::newRow("not transmitting") << port << "127.0.0.1" << false << false;
}

void TestChannelSession::radioGoneWhileTransmitting()
{
    QFETCH(QByteArray, called);
    QFETCH(QString, contact);
    QFETCH(bool, transmitting);
    QFETCH(bool, cleared);

    QVERIFY(BringUp(CT_RADIO, called));
    auto ptt = Radio(1);
    ptt->P = 1;
    ptt->R = 1;
    // While transmitting the flags are 1 + 2 + 8 = 11. Without own they are 3, and the lost
    // address must then report nothing.
    ptt->own = transmitting ? 1 : 0;
    m_session->OnRadioState(*ptt);
    QCOMPARE(m_session->Transmit(), transmitting);
    // Called after the PTT message, so that the record it caused is not counted below.
    WatchInfo();

    m_session->OnAddressUnavailable(contact);
    QCOMPARE(m_info.size(), cleared ? 1 : 0);
    if (cleared) {
        QCOMPARE(m_info.first().kind, quint16(INFO_RADIO_FLAGS));
        // Both the PTT bit and the own bit are gone: 11 - 1 - 8 = 2.
        QCOMPARE(int(m_info.first().radioFlags), 2); // receive stays
        QVERIFY(!m_session->Transmit());
    }
}

// The moc include below is needed because the Q_OBJECT classes are defined in this source file and
// not in a header; without it their meta-object code would be missing when linking. It has to come
// after the class definitions.
ZEDI_TEST_GUILESS_MAIN(TestChannelSession)
#include "tst_channelsession.moc"

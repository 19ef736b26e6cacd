#include <memory>
#include <vector>

#include <QtTest>

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/sip/sipmediaslot.h"
#include "channelmanager/channelsession.h"

using namespace EngineNamespace;
using namespace P1Protocol;

// Stands in for the channel manager: keeps every command the session sends and answers
// with a result chosen per command type (6, "the answer follows", by default).
class CommandSink : public QObject
{
    Q_OBJECT
public:
    std::vector<std::unique_ptr<SlotCMD>> sent;
    QHash<int, MediaEngineError> results;
    bool dropAccepted = true;
    int drops = 0;
    int rtlMaps = 0;

    QList<SlotCMD*> OfType(int type) const
    {
        QList<SlotCMD*> found;
        for (const auto& c : sent)
            if (c->Type() == type)
                found << c.get();
        return found;
    }

public slots:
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

private:
    CChannelSession* NewSession(int kind, const QByteArray& called = "sip:200@10.0.0.2");
    // Answers the session's last slot creation with a new slot.
    CSIPMediaSlot* ConfirmCreation();
    void Status(CCustomMediaSlot* slot, quint32 state);
    CSIPMediaSlot* BringUp(int kind, const QByteArray& called = "sip:200@10.0.0.2");
    void AddMediaSlot();

    std::unique_ptr<CSIPMediaEngine> m_engine; // owns the slots
    std::unique_ptr<CommandSink> m_sink;
    std::unique_ptr<CChannelSession> m_session;
};

void TestChannelSession::init()
{
    qRegisterMetaType<P1InfoChannel>();
    m_engine = std::make_unique<CSIPMediaEngine>(nullptr, nullptr, nullptr);
    m_sink = std::make_unique<CommandSink>();
}

void TestChannelSession::cleanup()
{
    m_session.reset();
    m_sink.reset();
    m_engine.reset();
}

CChannelSession* TestChannelSession::NewSession(int kind, const QByteArray& called)
{
    m_session = std::make_unique<CChannelSession>(5, kind, QStringLiteral("POINT.5"), false);
    connect(m_session.get(), &CChannelSession::DoSlotCMD, m_sink.get(), &CommandSink::Take);
    connect(m_session.get(), &CChannelSession::DropMixer, m_sink.get(), &CommandSink::Drop);
    connect(m_session.get(), &CChannelSession::RTLMapMixer, m_sink.get(), &CommandSink::RtlMap);
    P1ActivateChannel rec;
    rec.head.cid = 11;
    rec.called = called;
    uint error = 5;
    m_session->ProcessOnActivateChannel(rec, error);
    return error == 0 ? m_session.get() : nullptr;
}

CSIPMediaSlot* TestChannelSession::ConfirmCreation()
{
    const QList<SlotCMD*> creations = m_sink->OfType(SlotCMD::Create);
    if (creations.isEmpty())
        return nullptr;
    auto* slot = new CSIPMediaSlot(m_engine.get(), false);
    m_engine->AddSlot(slot);
    auto* answered = static_cast<SlotCMDCreate*>(creations.last()->Clone());
    answered->createdSlot = slot;
    SlotRespMSG response(slot->SlotId(), answered);
    m_session->OnSlotResponse(response);
    return slot;
}

void TestChannelSession::Status(CCustomMediaSlot* slot, quint32 state)
{
    SlotStatusMSG msg(slot->SlotId(), state == 1 ? 16 : 0, state, 0);
    m_session->OnStatusMessage(msg);
}

CSIPMediaSlot* TestChannelSession::BringUp(int kind, const QByteArray& called)
{
    if (!NewSession(kind, called))
        return nullptr;
    CSIPMediaSlot* slot = ConfirmCreation();
    if (slot)
        Status(slot, CS_UP);
    return slot;
}

void TestChannelSession::AddMediaSlot()
{
    RadioSessionParams params;
    params.text = QStringLiteral("10.0.0.2");
    SlotRTPMustBeUpMSG up(m_session->SignallingSlot()->SlotId(), 40000, 50000, QStringLiteral("10.0.0.1"), params);
    m_session->OnMediaMustBeUp(up);
    CSIPMediaSlot* media = ConfirmCreation();
    QVERIFY(media);
    QCOMPARE(m_session->MediaSlot(), media);
    Status(media, CS_UP);
}

void TestChannelSession::controlCommands_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("value");    // DTMF code or radio flags
    QTest::addColumn<int>("mode");     // DTMF mode
    QTest::addColumn<int>("duration"); // DTMF duration
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<uint>("expectedError");
    QTest::addColumn<int>("expectedType"); // -1: nothing sent
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedNumber");

    QTest::newRow("DTMF digit") << 3 << 0 << 5 << 2 << 100 << QByteArray() << 0u << int(SlotCMD::DTMF) << "5" << 100;
    QTest::newRow("DTMF flash, default duration") << 3 << 0 << 16 << 2 << 0 << QByteArray() << 0u << int(SlotCMD::DTMF)
                                                  << "F" << 270;
    QTest::newRow("DTMF code beyond the table") << 3 << 0 << 20 << 2 << 50 << QByteArray() << 0u
                                                << int(SlotCMD::DTMF) << "" << 50;
    QTest::newRow("DTMF in another mode") << 3 << 0 << 5 << 1 << 100 << QByteArray() << 11u << -1 << "" << 0;
    QTest::newRow("PTT on a radio") << 1 << 1 << 0x31 << 0 << 0 << QByteArray() << 0u << int(SlotCMD::Tangenta) << ""
                                    << 3;
    QTest::newRow("PTT on ED-137 without media") << 7 << 1 << 0x31 << 0 << 0 << QByteArray() << 11u << -1 << "" << 0;
    QTest::newRow("transfer of a radio") << 1 << 4 << 0 << 0 << 0 << QByteArray() << 11u << -1 << "" << 0;
    QTest::newRow("voice file by plain name") << 4 << 12 << 0 << 0 << 0 << QByteArray("intro.wav") << 0u
                                              << int(SlotCMD::File) << "intro.wav" << 0;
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
    const size_t before = m_sink->sent.size();

    P1ControlChannel rec;
    rec.session = m_session->SessionId();
    rec.param = quint16(param);
    rec.dtmfCode = quint8(value);
    rec.radioFlags = quint8(value);
    rec.dtmfMode = quint8(mode);
    rec.dtmfDuration = quint16(duration);
    rec.fileName = fileName;
    uint error = 5;
    m_session->ProcessOnModifyActiveChannel(rec, error);
    QCOMPARE(error, expectedError);

    if (expectedType < 0) {
        QCOMPARE(m_sink->sent.size(), before);
        return;
    }
    QCOMPARE(m_sink->sent.size(), before + 1);
    SlotCMD* cmd = m_sink->sent.back().get();
    QCOMPARE(cmd->Type(), expectedType);
    QCOMPARE(cmd->SlotId(), m_session->SignallingSlot()->SlotId());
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

void TestChannelSession::voiceLevelWorksBeforeSignallingIsUp()
{
    QVERIFY(NewSession(1));
    CSIPMediaSlot* slot = ConfirmCreation(); // a radio's one slot carries its media too
    QVERIFY(slot);
    QSignalSpy infos(m_session.get(), QOverload<const P1InfoChannel&>::of(&CChannelSession::SendP1Packet));

    P1ControlChannel rec;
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
    const auto info = infos.first().first().value<P1InfoChannel>();
    QCOMPARE(int(info.kind), int(INFO_MEDIA_POWER));
    QCOMPARE(info.head.cid, 42u);
    QCOMPARE(info.plr, 20.0f);
    QCOMPARE(info.tlr, -20.0f);
}

void TestChannelSession::deactivationWaitsForSignallingAndMixer()
{
    CSIPMediaSlot* signalling = BringUp(3);
    QVERIFY(signalling);
    AddMediaSlot();
    CCustomMediaSlot* media = m_session->MediaSlot();
    QSignalSpy ended(m_session.get(), &CChannelSession::Ready2Destroy);

    P1DeactivateChannel rec;
    rec.head.cid = 9;
    rec.releaseCause = 31;
    uint error = 7;
    m_session->ProcessOnDeactivateChannel(rec, error);
    QCOMPARE(error, 0u);
    QCOMPARE(m_sink->drops, 1);
    const QList<SlotCMD*> stops = m_sink->OfType(SlotCMD::Activate);
    auto* lastStop = static_cast<SlotCMDActivate*>(stops.last());
    QVERIFY(!lastStop->activate);
    QCOMPARE(int(lastStop->mode), 31);
    QVERIFY(m_session->WaitDownSignalling());
    QVERIFY(m_session->WaitDownMixer());

    error = 7;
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
    QCOMPARE(destroyed, (QList<quint64>{signalling->SlotId(), media->SlotId()}));
}

void TestChannelSession::sipCallGoingDownByItself_data()
{
    QTest::addColumn<bool>("dropAccepted");
    QTest::newRow("mixer drops the media") << true;
    QTest::newRow("mixer refuses the drop") << false;
}

void TestChannelSession::sipCallGoingDownByItself()
{
    QFETCH(bool, dropAccepted);
    CSIPMediaSlot* signalling = BringUp(3);
    QVERIFY(signalling);
    AddMediaSlot();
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
    QCOMPARE(int(static_cast<SlotCMDCreate*>(m_sink->OfType(SlotCMD::Create).first())->engineKind), engineKind);
    CSIPMediaSlot* slot = ConfirmCreation();
    QVERIFY(slot);
    Status(slot, CS_UP);
    QCOMPARE(m_sink->rtlMaps, rtlMaps);
    if (keepAlive) {
        QTRY_VERIFY_WITH_TIMEOUT(!m_sink->OfType(SlotCMD::RTPKeepAlive).isEmpty(), 3000);
        QCOMPARE(m_sink->OfType(SlotCMD::RTPKeepAlive).first()->SlotId(), slot->SlotId());
    } else {
        QTest::qWait(1200);
        QVERIFY(m_sink->OfType(SlotCMD::RTPKeepAlive).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestChannelSession)
#include "tst_channelsession.moc"

#include <atomic>
#include <memory>

#include <QTemporaryDir>
#include "callmanager/placeholder/standinengines.h"

#include "callmanager/file/voicefilepaths.h"

#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotmsgevent.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxcontext.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/file/filemediaengine.h"
#include "callmanager/placeholder/placeholdersipengine.h"
#include "callmanager/placeholder/placeholdersipslot.h"
#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/tests/slowslot.h"
#include "channelmanager/channelmanager.h"
#include "channelmanager/channelsession.h"
#include "settings/serversettings.h"
#include "testsupport/freeports.h"

using namespace EngineNamespace;
using namespace P1Protocol;

namespace {

// Points and channels: capacities given, missing, not a number and 0; a SIP point shared by
// two channels; a point kind no engine accepts.
const QByteArray Settings = "[MAIN]\nLogLevel=6\n\n"
                            "[SIP.1]\nCapacity=1\nUACRegisterCount=1\nUACRegister0=op1:s3cr:et:60@10.0.0.1;publish=no\n\n"
                            "[SIP.2]\nCapacity=2\n\n"
                            "[H323.1]\nType=h323\n\n"
                            "[RADIO-VEXA.1]\nRemoteAddress=192.168.1.10:5004\nLocalAddress=0.0.0.0:%RADIOPORT%\n\n"
                            "[FILE.1]\nCapacity=abc\n\n"
                            "[AUDIO.1]\nCapacity=0\n\n"
                            "[Channel.1]\nConnection=SIP.1\n\n"
                            "[Channel.2]\nConnection=SIP.2\n\n"
                            "[Channel.3]\nConnection=H323.1\n\n"
                            "[Channel.4]\nConnection=RADIO-VEXA.1\n\n"
                            "[Channel.5]\nConnection=FILE.1\n\n"
                            "[Channel.6]\nConnection=AUDIO.1\n\n"
                            "[Channel.7]\nConnection=SIP.1\n";

// Sees every slot status the engines post to the manager, before the manager handles it
// (the manager may no longer know the slot).
class StatusWatcher : public QObject
{
public:
    // Holds copies of the two values, so nothing here points into a message after its event has
    // been handled.
    struct Status
    {
        quint32 state;
        quint8 cause;
    };
    // Keyed by slot id, with the states in order of arrival. An entry outlives its slot, which
    // lets a test ask how a slot ended after the engine has destroyed it.
    QHash<quint64, QList<Status>> statuses;

    // Scans for the first status with state 1 and hands out that status's cause. When the slot
    // never reported it, or is unknown, the result is false and the caller's cause stays
    // untouched, so callers check the result before they read the cause.
    bool WentDown(quint64 slot, quint8* cause = nullptr) const
    {
        for (const Status& s : statuses.value(slot)) {
            if (s.state == 1) {
                if (cause)
                    *cause = s.cause;
                return true;
            }
        }
        return false;
    }

protected:
    // Runs ahead of the manager's own handling because it is installed on the manager as an event
    // filter. It must return false in every case: true would swallow the event and the manager
    // would never see the slot message.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The event type is checked before the event is cast, and the message type before the
        // message is cast to SlotStatusMSG. Both casts are static and check nothing themselves, so
        // the order matters.
        if (e->type() == CEngineEventTypes::SlotMessage()) {
            const SlotMSG* msg = static_cast<SlotMSGEvent<SlotMSG>*>(e)->Message();
            if (msg->Type() == SlotMSG::Status) {
                const auto* s = static_cast<const SlotStatusMSG*>(msg);
                statuses[msg->SlotId()].append(Status{s->state, s->cause});
            }
        }
        return false;
    }
};

// Packets start with a two-byte little-endian code. A packet shorter than that yields 0xFFFF
// instead of a read past its end.
quint16 CodeOf(const QByteArray& packet) { return packet.size() >= 2 ? readUInt16LE(packet, 0) : 0xFFFF; }

// Fields not set here keep the record's defaults. The cid comes back in the result packet, so a
// test that looks for its own answer passes a distinct one, such as 77 in outgoingCallLifecycle.
P1ActivateChannel Activation(quint32 channel, quint32 cid = 0)
{
    P1ActivateChannel rec;
    rec.head.cid = cid;
    rec.channel = channel;
    rec.called = "sip:200@10.0.0.2";
    return rec;
}

// The default cause 16 is also the one that restartEndsSessionsAndComesBack expects from the
// manager's own deactivations.
P1DeactivateChannel Deactivation(quint32 session, quint8 cause = 16)
{
    P1DeactivateChannel rec;
    rec.session = session;
    rec.releaseCause = cause;
    return rec;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init and cleanup around
// each test and each data row. A slot ending in _data only supplies rows for the test of the same
// name. The class has Q_OBJECT inside a .cpp file, so the .moc file has to be included after it.
class TestChannelManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { StandIn::Install(); }
    void init();
    void cleanup();

    void printsAndRegistersConfiguration();
    void outgoingCallLifecycle();
    void addressesFromSignallingPoint();
    void refusedSlotCreationGivesChannelBack();
    void deactivationBeforeSlotArrives();
    void incomingCallAdmission_data();
    void incomingCallAdmission();
    void addressesAreUtf8BothWays();
    void restartEndsSessionsAndComesBack();
    void restartRequestedInsideRestartWaitsForIt();
    void restartEndsSessionsThatDoNotEnd();
    void textMessageGoesOutAsWritten();
    void voiceFileDeletionNames_data();
    void voiceFileDeletionNames();
    void addressStatus_data();
    void addressStatus();
    void guiPresenceAndPositionStatus();
    void mixerListEditing_data();
    void mixerListEditing();
    void muxMixerListConnectsAndConfirms();
    void muxListenTalkTellsPeersOnce();
    void muxCommandsThatCannotRun();
    void radioHeardOnHeadsetMakesPositionRadio();
    void radioStateLine_data();
    void radioStateLine();
    void mixerOverloadRefusesNewSessionsUntilItIsOver();
    void mixerTakenDownEndsItsAlarm();

private:
    void StartManager(const QByteArray& settings = Settings);
    // Asks the current manager on each call. A restart ends the SIP engine, so a pointer kept
    // across one could refer to an engine that is gone.
    StandIn::SipEngine* Sip() const { return StandIn::Sip(m_manager->EngineFactory()); }
    QList<P1StatusChannel> StatusPackets(quint32 session) const;
    bool HasFinalStatus(quint32 session) const;
    // Counts lines that contain the text, so a shorter text matches more lines: "Register
    // signalling point: OK" counts the points of every name. Checks with m_log.contains, in
    // contrast, need the whole line to be equal.
    int LogCount(const QString& text) const { return m_log.filter(text).size(); }
    // Activates an outgoing call and waits until its signalling is up.
    CChannelSession* UpCall(quint32 channel);
    // Runs a mixer command; returns the error code the P1 server would see.
    uint Mux(quint32 session, quint8 form, const QVector<P1MuxEntry>& entries, quint8 operation,
             const QVector<quint32>& listen = {}, const QVector<quint32>& talk = {}, quint32 cid = 0);
    // The text must match to the last byte; a result with the right cid and error but another text
    // does not count.
    bool HasResult(quint32 cid, uint error, const QByteArray& text) const;

    // The manager keeps using the settings object, and that object was read from a file in this
    // folder, so cleanup releases the three in the reverse of this order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CServerSettings> m_settings;
    std::unique_ptr<CChannelManager> m_manager;
    StatusWatcher m_watcher;
    // Lines logged on the mixer thread are added only when the event loop runs, so a test waits
    // for those with QTRY_VERIFY or QTRY_COMPARE.
    QStringList m_log;
    // Holds the raw packets in sending order. Tests clear it just before the command of interest,
    // so that first(), size() and isEmpty() speak of that command alone.
    QList<QByteArray> m_packets;
};

// Leaves the manager unbuilt, because tests start it with different settings. Logs, packets and
// slot states are emptied here so that no row can pass on what an earlier row left behind.
void TestChannelManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log.clear();
    m_packets.clear();
    m_watcher.statuses.clear();
}

// Also runs after a test that failed early, hence the null check.
void TestChannelManager::cleanup()
{
    if (m_manager)
        m_manager->Shutdown();
    // The manager was given a bare pointer to the settings, so it has to be destroyed first. The
    // folder goes last, since QTemporaryDir deletes its files when it is destroyed.
    m_manager.reset();
    m_settings.reset();
    m_dir.reset();
}

// The order matters: the file is complete before the settings read it, and the log, packet and
// event hooks are in place before Start, so nothing the manager does while starting is missed.
void TestChannelManager::StartManager(const QByteArray& settings)
{
    const QString path = m_dir->filePath("zqv-terminal-server.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A fixed radio port collides with other tests running at the same time.
    const quint16 radioPort = FreePortPair();
    // Zero means that no free port pair was found, and the settings would then carry a useless
    // radio address.
    QVERIFY(radioPort != 0);
    // Replaces each occurrence of the mark, so two radio points in one text get the same port. The
    // work is done on a copy because replace changes the array it is called on, and the settings
    // text is shared by many tests.
    file.write(QByteArray(settings).replace("%RADIOPORT%", QByteArray::number(radioPort)));
    // Closing flushes the buffered text to disk; the settings object on the next line opens the
    // same path by name.
    file.close();
    m_settings = std::make_unique<CServerSettings>(path);
    m_manager = std::make_unique<CChannelManager>(m_settings.get(), 7);
    // A context object: lines from the mixer thread arrive queued.
    connect(m_manager.get(), &CChannelManager::DoLogMSG, this, [this](int, const QString& text) { m_log << text; });
    connect(m_manager.get(), QOverload<const QByteArray&>::of(&CChannelManager::SendP1Packet), this,
            [this](const QByteArray& packet) { m_packets << packet; });
    // The watcher belongs to the test object and is cleared, not rebuilt, between tests, so each
    // new manager needs it installed again.
    m_manager->installEventFilter(&m_watcher);
    m_manager->Start();
    m_manager->RegisterSignallingPoints();
}

// Parses the collected packets anew on each call and keeps their order, so last() is the newest
// state reported for the session. Packets with another code, or that cannot be read as a status,
// are skipped.
QList<P1StatusChannel> TestChannelManager::StatusPackets(quint32 session) const
{
    QList<P1StatusChannel> found;
    for (const QByteArray& packet : m_packets) {
        P1StatusChannel rec;
        if (CodeOf(packet) == P1_SESSION_STATUS && P1StatusChannel::Read(packet, rec) && rec.session == session)
            found << rec;
    }
    return found;
}

// Both halves must be destroyed in one and the same packet; signalling gone in one packet and
// media in another is not the end of a session.
bool TestChannelManager::HasFinalStatus(quint32 session) const
{
    for (const P1StatusChannel& rec : StatusPackets(session)) {
        if (rec.sigStatus == CS_DESTROYED && rec.mediaStatus == CS_DESTROYED)
            return true;
    }
    return false;
}

// Returns null when the activation is refused, when no new session appears, or when signalling is
// not up within three seconds, so callers wrap the result in QVERIFY.
CChannelSession* TestChannelManager::UpCall(quint32 channel)
{
    // A channel can hold several sessions, so the new one is found by comparing the session list
    // before and after, not by channel number.
    const QList<CChannelSession*> before = m_manager->Sessions();
    // Starts at a value other than 0, so reading 0 afterwards proves that the manager wrote a
    // success and did not just leave the variable alone. The other tests use the same 5.
    uint error = 5;
    m_manager->ProcessOnActivateChannel(Activation(channel), error);
    if (error != 0)
        return nullptr;
    CChannelSession* cs = nullptr;
    for (CChannelSession* s : m_manager->Sessions())
        if (!before.contains(s))
            cs = s;
    if (!cs || !QTest::qWaitFor([&] { return cs->StatusRecord().sigStatus == CS_UP; }, 3000))
        return nullptr;
    return cs;
}

// With form 1 the listen and talk lists are given; with form 2 the entries are, and operation then
// says how they change the list: 0 replaces it, 1 adds and 2 removes. The record goes straight to
// the manager, without any encoding to a packet.
uint TestChannelManager::Mux(quint32 session, quint8 form, const QVector<P1MuxEntry>& entries, quint8 operation,
                             const QVector<quint32>& listen, const QVector<quint32>& talk, quint32 cid)
{
    P1MuxChannel rec;
    rec.head.cid = cid;
    rec.form = form;
    rec.session = session;
    rec.entries = entries;
    rec.operation = operation;
    rec.listen = listen;
    rec.talk = talk;
    uint error = 5;
    m_manager->ProcessOnMuxActiveChannel(rec, error);
    return error;
}

bool TestChannelManager::HasResult(quint32 cid, uint error, const QByteArray& text) const
{
    for (const QByteArray& packet : m_packets) {
        // A result packet has the cid at byte 2, the error code at byte 10 and its text from byte
        // 14 to the end. The size is tested first, so neither read can run past a short packet.
        if (CodeOf(packet) == P1_RESULT && packet.size() >= 14 && readUInt32LE(packet, 2) == cid
            && readUInt32LE(packet, 10) == error && packet.mid(14) == text)
            return true;
    }
    return false;
}

void TestChannelManager::printsAndRegistersConfiguration()
{
    StartManager();

    QVERIFY(m_log.contains("Connection 0 [Name=<SIP.1>, Type=<SIP 2.0>]"));
    // The password itself contains a colon, so masking must reach as far as the colon before 60@;
    // stopping at the first one would leave its tail in the log.
    QVERIFY(m_log.contains("UACRegister0=op1:***:60@10.0.0.1;publish=no"));
    QVERIFY2(m_log.filter("s3cr").isEmpty(), "the registration password reached the log");
    QVERIFY(m_log.contains("Channel [ID=7, GID=0, Name=CHANNEL.7, Connection=SIP.1]"));
    // One registration per channel of a SIP point; the other kinds are refused silently.
    QCOMPARE(LogCount("Register signalling point: OK [type=<SIP 2.0>, name=SIP.1]"), 2);
    QCOMPARE(LogCount("Register signalling point: OK [type=<SIP 2.0>, name=SIP.2]"), 1);
    // SIP.1 registers twice, for channels 1 and 7, and SIP.2 once. A total of 3 therefore shows
    // that no other kind of point logged a success.
    QCOMPARE(LogCount("Register signalling point: OK"), 3);

    // Expected capacity by channel number. Channels 3 and 5 fall back to 1, for a missing value
    // and for "abc", but the radio point without a value gets 2. A written 0 is kept as 0 for
    // channel 6 and not replaced by a default.
    const QMap<uint, int> capacities{{1, 1}, {2, 2}, {3, 1}, {4, 2}, {5, 1}, {6, 0}, {7, 1}};
    QCOMPARE(m_manager->ChannelCount(), capacities.size());
    for (auto it = capacities.begin(); it != capacities.end(); ++it) {
        QVERIFY2(m_manager->ChannelRecord(it.key()), qPrintable(QString::number(it.key())));
        QCOMPARE(int(m_manager->ChannelRecord(it.key())->capacity), it.value());
    }
}

// The point's own addresses replace whatever the GUI sent: the radio's far end as
// "RADIO-PORT-<port>@<host>" and its own address, the sound card's output and input devices.
void TestChannelManager::addressesFromSignallingPoint()
{
    StartManager("[MAIN]\nLogLevel=6\n\n"
                 "[RADIO-VEXA.1]\nRemoteAddress=192.168.1.10:5004\nLocalAddress=0.0.0.0:%RADIOPORT%\n\n"
                 "[RADIO-VEXA.2]\nRemoteAddress=192.168.1.11\nLocalAddress=0.0.0.0:%RADIOPORT%\n\n"
                 "[AUDIO.1]\nInDevice=~audio-mic~zedi_in\nOutDevice=~audio-speaker~zedi_out\n\n"
                 "[Channel.4]\nConnection=RADIO-VEXA.1\n\n"
                 "[Channel.5]\nConnection=RADIO-VEXA.2\n\n"
                 "[Channel.6]\nConnection=AUDIO.1\n");
    // The radio port is chosen at run time, so the expected local address is read back from the
    // settings. RADIO-VEXA.2 carries the same address, which lets both radio cases use it.
    const QString local = m_settings->SignallingPointAt(0)->Value(QStringLiteral("LocalAddress"));
    struct Case
    {
        quint32 channel;
        QByteArray called;
        QByteArray caller;
    };
    // Channel 5's remote address has no port, so no RADIO-PORT text can be formed and the called
    // address ends up empty; the address sent with the command does not survive there either.
    for (const Case& c : {Case{4, "RADIO-PORT-5004@192.168.1.10", local.toUtf8()},
                          Case{5, QByteArray(), local.toUtf8()},
                          Case{6, "~audio-speaker~zedi_out", "~audio-mic~zedi_in"}}) {
        // Activation fills in a SIP called address and the next line adds a caller. Both differ
        // from the expected values, so the comparison fails if the point's addresses are not put
        // in their place.
        P1ActivateChannel rec = Activation(c.channel);
        rec.caller = "sip:100@10.0.0.1";
        uint error = 5;
        m_manager->ProcessOnActivateChannel(rec, error);
        QCOMPARE(error, 0u);
        CChannelSession* cs = nullptr;
        for (CChannelSession* s : m_manager->Sessions())
            if (s->ChannelId() == c.channel)
                cs = s;
        QVERIFY2(cs, qPrintable(QString::number(c.channel)));
        // The check runs directly after the activation, without the event loop, so the addresses
        // must already be replaced inside ProcessOnActivateChannel.
        QCOMPARE(cs->StatusRecord().called, c.called);
        QCOMPARE(cs->StatusRecord().caller, c.caller);
    }
}

void TestChannelManager::outgoingCallLifecycle()
{
    StartManager();
    uint error = 5;
    m_manager->ProcessOnActivateChannel(Activation(99), error);
    QCOMPARE(error, uint(P1R_CID_NOT_FOUND));
    QVERIFY(m_log.contains("ERROR: Activate Call (chan=99)- FAIL (unknown channel ID)"));

    // Drops the packets of the failed attempt and of the start, because the test expects the
    // answer to the next activation to be the first packet in the list.
    m_packets.clear();
    error = 5;
    m_manager->ProcessOnActivateChannel(Activation(1, 77), error);
    QCOMPARE(error, 0u);
    QCOMPARE(m_manager->SessionCount(), 1);
    CChannelSession* cs = m_manager->Sessions().first();
    const quint32 session = cs->SessionId();
    // The activation is answered at once, before the slot exists.
    QVERIFY(!m_packets.isEmpty());
    P1Result result;
    QVERIFY(P1Result::Read(m_packets.first(), result));
    QCOMPARE(result.head.cid, 77u);
    QCOMPARE(result.result, 0u);
    QTRY_VERIFY(!StatusPackets(session).isEmpty() && StatusPackets(session).last().sigStatus == CS_UP);
    QCOMPARE(int(m_manager->ChannelRecord(1)->used), 1);

    // Channel 1 has capacity 1 and its session is up, so a second activation is refused and must
    // leave the first call running.
    error = 5;
    m_manager->ProcessOnActivateChannel(Activation(1), error);
    QCOMPARE(error, uint(P1R_NO_MORE_CHANNELS));
    QVERIFY(m_log.contains("ERROR: Activate Call (chan=1)- FAIL (capacity overflow)"));

    error = 5;
    m_manager->ProcessOnDeactivateChannel(Deactivation(session), error);
    QCOMPARE(error, 0u);
    // The Down state comes back from the engine through the event loop, so the final status is
    // awaited. Once it has been sent, the session, the channel's use count and the engine's slot
    // must all be gone.
    QTRY_VERIFY(HasFinalStatus(session));
    QCOMPARE(m_manager->SessionCount(), 0);
    QCOMPARE(int(m_manager->ChannelRecord(1)->used), 0);
    QVERIFY(Sip()->Slots().isEmpty());

    // Session numbers are not reused for the ended call, so its old number is now unknown. The
    // different cause, 31, shows that the log line prints the cause of this command and not of the
    // earlier one.
    error = 5;
    m_manager->ProcessOnDeactivateChannel(Deactivation(session, 31), error);
    QCOMPARE(error, uint(P1R_SESSION_NOT_FOUND));
    QVERIFY(m_log.contains(QStringLiteral("CMD: Deactivate Call (sess=%1, cause=31)- FAIL (not found)").arg(session)));

    // The channel is free again.
    QVERIFY(UpCall(1));
}

// Channel 3 has capacity 1. Without giving the place back, the second round would end with a
// capacity error instead of the unknown channel type.
void TestChannelManager::refusedSlotCreationGivesChannelBack()
{
    StartManager();
    // No engine serves H.323: the creation is refused and the session must not keep the channel.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint error = 5;
        m_manager->ProcessOnActivateChannel(Activation(3), error);
        QCOMPARE(error, uint(P1R_UNKNOWN_CHANNEL_TYPE));
        QCOMPARE(m_manager->SessionCount(), 0);
        QCOMPARE(int(m_manager->ChannelRecord(3)->used), 0);
    }
    QCOMPARE(LogCount("INF: Destroy Call Session (chan=3"), 2);

    // Nothing holds a restart up.
    QSignalSpy restarted(m_manager.get(), &CChannelManager::LongRestarted);
    // RestartManager returns true when the restart is finished by the time it returns, which needs
    // an empty session list.
    QVERIFY(m_manager->RestartManager());
}

void TestChannelManager::deactivationBeforeSlotArrives()
{
    StartManager();
    uint error = 5;
    m_manager->ProcessOnActivateChannel(Activation(1), error);
    QCOMPARE(error, 0u);
    // The number is saved because the session object is deleted during the deactivation below.
    const quint32 session = m_manager->Sessions().first()->SessionId();
    QCOMPARE(Sip()->Slots().size(), 1); // created, its confirmation still on its way

    error = 5;
    m_manager->ProcessOnDeactivateChannel(Deactivation(session), error);
    QCOMPARE(error, 0u);
    // No event has been processed since the activation, yet the session ends inside the call: with
    // no slot assigned to it there is no Down to wait for.
    QCOMPARE(m_manager->SessionCount(), 0);
    QVERIFY(HasFinalStatus(session));
    QCOMPARE(int(m_manager->ChannelRecord(1)->used), 0);
    // The late slot is destroyed rather than left in the engine.
    QTRY_VERIFY(Sip()->Slots().isEmpty());
    // The slot's confirmation arrives when its session no longer exists. That is an expected case
    // and must not be logged as an error.
    QVERIFY(m_log.filter("ERROR: CHANNEL NOT FOUND").isEmpty());
}

void TestChannelManager::incomingCallAdmission_data()
{
    QTest::addColumn<bool>("guiConnected");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("expectedCause");
    QTest::addColumn<QString>("expectedLine");

    // The only difference to a normal call is that OnGUIConnected was never called; the channel is
    // free, yet the call is turned away with cause 47.
    QTest::newRow("no GUI") << false << 1 << 47 << "ERROR: SESSION CANNOT BE CREATED FOR CALL[connection=SIP.1] - NO GUI";
    // The second call is the one refused, with cause 21, although channel 7 is tied to SIP.1 as
    // well.
    QTest::newRow("channel full") << true << 2 << 21
                                  << "ERROR: SESSION NOT CREATED FOR CALL[connection=SIP.1] - NO CAPABILITY";
}

void TestChannelManager::incomingCallAdmission()
{
    QFETCH(bool, guiConnected);
    QFETCH(int, calls);
    QFETCH(int, expectedCause);
    QFETCH(QString, expectedLine);

    StartManager();
    if (guiConnected)
        m_manager->OnGUIConnected(0);

    // Keeps ids and not slot pointers, because the engine destroys a rejected slot while the test
    // waits.
    QList<quint64> callSlots;
    for (int i = 0; i < calls; ++i)
        callSlots << Sip()->SimulateIncomingCall("SIP.1", "sip:100@10.0.0.9", "sip:200@10.0.0.1")->SlotId();

    const quint64 rejected = callSlots.last();
    // In both rows the rejected call is the last one, so one check serves for both: with one call
    // it is that call, with two it is the second.
    QTRY_VERIFY(m_watcher.WentDown(rejected));
    quint8 cause = 0;
    QVERIFY(m_watcher.WentDown(rejected, &cause));
    QCOMPARE(int(cause), expectedCause);
    QVERIFY(!Sip()->FindSlot(rejected)); // destroyed after the rejection
    QVERIFY(m_log.contains(expectedLine));

    if (calls == 2) {
        // The first call got the channel's only session.
        QCOMPARE(m_manager->SessionCount(), 1);
        CChannelSession* cs = m_manager->SessionOfSlot(callSlots.first());
        QVERIFY(cs);
        QVERIFY(cs->IsIncoming());
        QCOMPARE(int(cs->StatusRecord().sigStatus), int(CS_INCOMING));
        QCOMPARE(cs->StatusRecord().caller, QByteArray("sip:100@10.0.0.9"));
    } else {
        QCOMPARE(m_manager->SessionCount(), 0);
    }
}

// A GUI's called address reaches the engine as the text it sent, an incoming caller's reaches the
// GUI as its UTF-8 bytes.
void TestChannelManager::addressesAreUtf8BothWays()
{
    StartManager();
    m_manager->OnGUIConnected(0);
    const QString called = QStringLiteral("sip:диспетчер@10.0.0.2");
    P1ActivateChannel rec = Activation(1);
    rec.called = called.toUtf8();
    uint error = 5;
    m_manager->ProcessOnActivateChannel(rec, error);
    QCOMPARE(error, 0u);
    QCOMPARE(m_manager->SessionCount(), 1);
    CChannelSession* out = m_manager->Sessions().first();
    // The slot is attached only when its confirmation has been handled, so both conditions are
    // polled and the pointer is tested before the status.
    QTRY_VERIFY(out->SignallingSlot() && out->StatusRecord().sigStatus == CS_UP);
    const auto* slot = dynamic_cast<const CPlaceholderSipSlot*>(out->SignallingSlot());
    QVERIFY(slot);
    // Compares decoded text on the engine's side and raw UTF-8 bytes in the status record; reading
    // the bytes as Latin-1 anywhere on the way would break the first of the two.
    QCOMPARE(slot->LastActivation().calledAddress, called);
    QCOMPARE(out->StatusRecord().called, called.toUtf8());
    m_manager->ProcessOnDeactivateChannel(Deactivation(out->SessionId()), error);
    // SIP.1's channel has room for one session, so the outgoing call must be gone before the
    // incoming one can be admitted.
    QTRY_COMPARE(m_manager->SessionCount(), 0);

    const QString caller = QStringLiteral("sip:вышка@10.0.0.9");
    const quint64 incoming = Sip()->SimulateIncomingCall("SIP.1", caller, "sip:200@10.0.0.1")->SlotId();
    QTRY_VERIFY(m_manager->SessionOfSlot(incoming));
    QCOMPARE(m_manager->SessionOfSlot(incoming)->StatusRecord().caller, caller.toUtf8());
}

// Covers both ways a restart can go: at once with no sessions, returning true, and after draining
// with sessions up, returning false and announcing the end through LongRestarted.
void TestChannelManager::restartEndsSessionsAndComesBack()
{
    StartManager();
    QVERIFY(m_manager->RestartManager()); // nothing to wait for
    // One line, although the manager has been started twice by now: in StartManager and in the
    // restart.
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STARTED"), 1);
    QSignalSpy restarted(m_manager.get(), &CChannelManager::LongRestarted);
    QCOMPARE(restarted.count(), 0);

    CChannelSession* first = UpCall(2);
    CChannelSession* second = UpCall(2);
    QVERIFY(first && second);
    // The slot ids are taken now, since the restart deletes both sessions and their slots; the
    // watcher can still answer for the ids afterwards.
    const quint64 slot1 = first->SignallingSlot()->SlotId();
    const quint64 slot2 = second->SignallingSlot()->SlotId();
    m_log.clear();

    QVERIFY(!m_manager->RestartManager());
    QVERIFY(!m_manager->RestartManager()); // already draining: no second round of deactivations
    // Two sessions give two lines. A second RestartManager call that deactivated them again would
    // make it four.
    QCOMPARE(LogCount("INT CMD: Make deactivate channel"), 2);
    uint error = 5;
    m_manager->ProcessOnActivateChannel(Activation(1), error);
    // While draining, a new activation is refused even though channel 1 is free; otherwise new
    // sessions could keep the restart from ever finishing.
    QCOMPARE(error, uint(P1R_FUNCTION_NOT_IMPLEMENTED));

    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(m_manager->SessionCount(), 0);
    quint8 cause = 0;
    QVERIFY(m_watcher.WentDown(slot1, &cause));
    QCOMPARE(int(cause), 16);
    QVERIFY(m_watcher.WentDown(slot2, &cause));
    QCOMPARE(int(cause), 16);
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STOPPED"), 1);
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STARTED"), 1);
    // The same channels, read again from the file.
    QCOMPARE(m_manager->ChannelCount(), 7);
    // The log was cleared before the restart, so these three lines are new registrations and not
    // those of the first start.
    QCOMPARE(LogCount("Register signalling point: OK"), 3);
    QVERIFY(UpCall(2));
    // The signal comes once for the whole drain, although RestartManager was called twice, and a
    // later call does not raise it again.
    QCOMPARE(restarted.count(), 1);
}

// The lambda is queued before the restart and runs in the middle of it, in the event loop that
// spins there. Results are stored in locals and checked afterwards, because RestartManager is
// still on the stack while the lambda runs.
void TestChannelManager::restartRequestedInsideRestartWaitsForIt()
{
    StartManager();
    bool ran = false;
    bool busy = false;
    bool nestedRestart = true;
    QList<uint> errors;
    // Runs inside the event loop the engine factory spins while the SIP engine ends.
    QTimer::singleShot(0, this, [&] {
        ran = true;
        busy = m_manager->IsBusy();
        nestedRestart = m_manager->RestartManager();
        uint error = 5;
        m_manager->ProcessOnActivateChannel(Activation(1), error);
        errors << error;
        error = 5;
        // Session 1234 does not exist, and neither does the one below. The refusal for being busy
        // must come first, otherwise this would give the session-not-found code.
        m_manager->ProcessOnDeactivateChannel(Deactivation(1234), error);
        errors << error;
        P1ControlChannel control;
        control.session = 1234;
        control.param = SP_FILE_OPERATION;
        control.fileName = "a.wav";
        error = 5;
        m_manager->ProcessOnModifyActiveChannel(control, error);
        errors << error;
        P1MSGAddress message;
        message.address = "sip:1@x";
        error = 5;
        m_manager->ProcessOnSendMessage(message, error);
        errors << error;
        P1MuxChannel mux;
        error = 5;
        m_manager->ProcessOnMuxActiveChannel(mux, error);
        errors << error;
    });
    QVERIFY(m_manager->RestartManager());
    // If no event loop ran during the restart, the lambda would not have been called and the
    // checks below would look at the initial values only.
    QVERIFY(ran);
    QVERIFY(busy);
    QVERIFY(!nestedRestart);
    // Activation, deactivation, modification, text message and mux command are each refused with
    // the same code, in that order.
    QCOMPARE(errors, QVector<uint>(5, uint(P1R_FUNCTION_NOT_IMPLEMENTED)).toList());
    // The second request ran after the first, and the manager works afterwards.
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STOPPED"), 2);
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STARTED"), 1);
    QVERIFY(!m_manager->IsBusy());
    QVERIFY(UpCall(1));
}

void TestChannelManager::restartEndsSessionsThatDoNotEnd()
{
    StartManager();
    QVERIFY(UpCall(1));
    // The engine stops reporting: the session waits for a Down that never comes.
    Sip()->SetAutoStates(false);
    // Shortens the wait for sessions that do not end to 100 ms, so the forced end comes well
    // within the three seconds allowed below.
    m_manager->SetDrainTimeout(100);
    QSignalSpy restarted(m_manager.get(), &CChannelManager::LongRestarted);
    QVERIFY(!m_manager->RestartManager());
    // The session is still there right after the call, which shows that it was ended by the
    // timeout and not by the restart request.
    QCOMPARE(m_manager->SessionCount(), 1);
    QVERIFY(restarted.wait(3000));
    QCOMPARE(m_manager->SessionCount(), 0);
    QCOMPARE(LogCount("SESSION(S) DID NOT END"), 1);
    QCOMPARE(LogCount("INFO: CHANNEL MANAGER STARTED"), 1);
}

// Clients write SYS_MSG texts as UTF-8: a Cyrillic address and text reach the SIP peer whole.
void TestChannelManager::textMessageGoesOutAsWritten()
{
    StartManager();
    P1MSGAddress message;
    message.address = QStringLiteral("sip:диспетчер@10.0.0.1").toUtf8();
    // Three zero bytes follow the text, as padding would. They must be cut off, since the
    // comparison below is with the bare text.
    message.text = QStringLiteral("Проверка связи").toUtf8() + QByteArray(3, '\0');
    uint error = 5;
    m_manager->ProcessOnSendMessage(message, error);
    QCOMPARE(error, 0u);
    QCOMPARE(Sip()->TextMessages().size(), 1);
    QCOMPARE(Sip()->TextMessages().first().first, QStringLiteral("sip:диспетчер@10.0.0.1"));
    QCOMPARE(Sip()->TextMessages().first().second, QStringLiteral("Проверка связи"));
}

void TestChannelManager::voiceFileDeletionNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<uint>("expectedError");
    QTest::addColumn<QString>("deleted"); // the name handed to the file engine, empty for none

    // The length 11 is given explicitly: 9 characters of the name and 2 zero bytes. Without it
    // QByteArray would stop at the first zero and the padding would not be tested.
    QTest::newRow("plain name") << QByteArray("alarm.wav\0\0", 11) << 0u << QString("alarm.wav");
    // As the GUI sends it.
    QTest::newRow("Cyrillic name") << QStringLiteral("Тревога вышка.wav").toUtf8() << 0u << QStringLiteral("Тревога вышка.wav");
    // The terminal GUI replays and then deletes the map files this server reported.
    const QString map = VoiceFilePaths::MapFileName(3);
    // A full path is accepted only in this form, the very path the server makes for a map file.
    // The next two rows keep the file name but change the folder, and are refused.
    QTest::newRow("reported map file") << map.toLatin1() << 0u << map;
    QTest::newRow("map name elsewhere") << QByteArray("/etc/rec-map-00000003") << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("map folder escaped")
        << (VoiceFilePaths::MapDirectory() + "/../rec-map-00000003").toLatin1() << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("parent folder") << QByteArray("../zqv-terminal-server.conf") << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("absolute path") << QByteArray("/etc/passwd") << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("sub folder") << QByteArray("sub/a.wav") << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("backslash") << QByteArray("..\\a.wav") << uint(P1R_BAD_PARAMS) << QString();
    QTest::newRow("dot dot") << QByteArray("..") << uint(P1R_BAD_PARAMS) << QString();
    // Without a name there is nothing to delete, so the command is treated as one for an unknown
    // session and not as a bad file name.
    QTest::newRow("empty") << QByteArray() << uint(P1R_SESSION_NOT_FOUND) << QString();
}

void TestChannelManager::voiceFileDeletionNames()
{
    QFETCH(QByteArray, name);
    QFETCH(uint, expectedError);
    QFETCH(QString, deleted);

    StartManager();
    P1ControlChannel control;
    control.session = 4321; // no such session: the command deletes a voice file
    control.param = SP_FILE_OPERATION;
    control.fileName = name;
    uint error = 5;
    m_manager->ProcessOnModifyActiveChannel(control, error);
    QCOMPARE(error, expectedError);
    // The request list shows what really reached the file engine. In the refused rows it has to be
    // empty; an error code alone would not prove that nothing was deleted.
    const QStringList requests = StandIn::File(m_manager->EngineFactory())->DeleteRequests();
    QCOMPARE(requests, deleted.isEmpty() ? QStringList{} : QStringList{deleted});
}

void TestChannelManager::addressStatus_data()
{
    QTest::addColumn<QString>("contact");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("expected"); // -1: nothing is sent
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("stat");

    const QString c = QStringLiteral("sip:300@10.0.0.3");
    QTest::newRow("GGS busy in call") << c << "open~GGS:BUSY:INCALL" << "" << "" << 3 << "" << "st";
    QTest::newRow("GGS ringing") << c << "open~GGS:RINGING" << "" << "" << 4 << "" << "st";
    QTest::newRow("GGS blocked") << c << "open~GGS:BLOCKED" << "" << "" << 1 << "" << "st";
    QTest::newRow("GGS unknown state") << c << "open~GGS:SLEEPING" << "" << "" << -1 << "" << "";
    QTest::newRow("TERM radio") << c << "open~TERM:RADIO" << "" << "" << 8 << "" << "st";
    QTest::newRow("TERM other text") << c << "open~TERM:LUNCH" << "" << "" << 6 << "" << "st";
    QTest::newRow("closed unknown") << c << "closed~UNKNOWN" << "" << "" << 1 << "" << "st";
    QTest::newRow("on the phone") << c << "open~UNKNOWN" << "On the phone" << "" << 3 << "" << "st";
    QTest::newRow("bare open") << c << "open" << "" << "" << -1 << "" << "";
    // The contact is the host of RADIO-VEXA.1, so the ids text names channel 4, the channel tied
    // to that point.
    QTest::newRow("radio by host") << "192.168.1.10" << "open~TERM:FREE" << "" << "" << 0 << "4" << "st";
    // Here the resource carries the port, which matches the radio's 5004. The ids text is again 4,
    // but the last text is now "4:ex": the channel and the message's final argument, instead of
    // "st".
    QTest::newRow("radio by port tag") << "sip:gw@192.168.1.10" << "open~TERM:FREE" << ""
                                       << "[RADIO-PORT-5004]" << 0 << "4" << "4:ex";
}

void TestChannelManager::addressStatus()
{
    QFETCH(QString, contact);
    QFETCH(QString, status);
    QFETCH(QString, note);
    QFETCH(QString, resource);
    QFETCH(int, expected);
    QFETCH(QString, ids);
    QFETCH(QString, stat);

    StartManager();
    m_packets.clear();
    Sip()->PostSlotMessage(new NoSlotAddressMSG(contact, status, note, resource, "st", "ex"));
    // Delivers the message at once. The rows that expect nothing can then be checked immediately,
    // with no need to wait for a packet that should not come.
    QCoreApplication::sendPostedEvents(m_manager.get(), 0);

    QList<P1StatusAddress> sent;
    for (const QByteArray& packet : m_packets) {
        P1StatusAddress rec;
        if (CodeOf(packet) == P1_ADDRESS_STATUS && P1StatusAddress::Read(packet, rec))
            sent << rec;
    }
    // A status that cannot be mapped must produce no packet at all, rather than one with a made-up
    // value.
    if (expected < 0) {
        QVERIFY(sent.isEmpty());
        return;
    }
    QCOMPARE(sent.size(), 1);
    QCOMPARE(QString::fromUtf8(sent.first().address), contact);
    QCOMPARE(int(sent.first().status), expected);
    QCOMPARE(QString::fromUtf8(sent.first().texts[0]), note);
    QCOMPARE(QString::fromUtf8(sent.first().texts[1]), resource);
    QCOMPARE(QString::fromUtf8(sent.first().texts[2]), stat);
    QCOMPARE(QString::fromUtf8(sent.first().texts[3]), ids);
}

void TestChannelManager::guiPresenceAndPositionStatus()
{
    StartManager();
    // Keeps the count as a baseline, so the checks below do not depend on how many updates the
    // start itself caused.
    const int readyBefore = Sip()->LocalAddressUpdates();
    m_packets.clear();

    m_manager->OnGUIConnected(4);
    QVERIFY(m_log.contains("GUI Terminal connected with status <Initializing>"));
    QCOMPARE(Sip()->PresencePublications().last().first, QStringLiteral("BLOCKED"));
    QCOMPARE(Sip()->LocalAddressUpdates(), readyBefore);
    QCOMPARE(m_packets.size(), 1);
    QCOMPARE(m_packets.first(), QByteArray::fromHex("0500" "00000000" "00000000" "00"));

    m_manager->OnGUIConnected(0);
    QVERIFY(m_log.contains("GUI Terminal connected with status <Worked>"));
    QCOMPARE(Sip()->LocalAddressUpdates(), readyBefore + 1);
    QCOMPARE(Sip()->PresencePublications().last().first, QStringLiteral("FREE"));

    // Repeating the same status must do nothing, not even write a log line.
    const int lines = m_log.size();
    m_manager->OnGUIConnected(0);
    QCOMPARE(m_log.size(), lines);
    m_manager->OnGUIConnected(1);
    QVERIFY(m_log.contains("Automatic Terminal connected with status <Worked>"));
    m_manager->OnGUIConnected(2); // blocked
    m_manager->OnGUIConnected(6); // still blocked: nothing changes
    // Status 6 is the blocked bit 2 together with 4, the value that alone gave Initializing above.
    // Blocked wins, so the state is unchanged and only the line from status 2 exists.
    QCOMPARE(m_log.filter("connected with status <Blocked>").size(), 1);
    m_manager->OnGUIConnected(0);

    // A telephone call makes the position busy only when the operator says so.
    P1OperIndicatorCMD indicator;
    // The indicator is set before the call comes up, so the new call is counted as busy from the
    // start.
    indicator.set = 1;
    indicator.indicator = 4;
    m_manager->ProcessOnOperatorIndicator(indicator);
    QVERIFY(UpCall(1));
    QCOMPARE(m_manager->PositionStatus(), QStringLiteral("BUSYOUT"));
    QCOMPARE(Sip()->PresencePublications().last().first, QStringLiteral("BUSYOUT"));

    // The last GUI leaves: every session ends, the position is empty.
    m_manager->OnNoGUIPresent();
    // The sessions need the engine's Down to end, so the count is polled; the position and the
    // indicator flags are read once the last one has gone.
    QTRY_COMPARE(m_manager->SessionCount(), 0);
    QCOMPARE(m_manager->PositionStatus(), QStringLiteral("FREE"));
    QCOMPARE(Sip()->PresencePublications().last().first, QStringLiteral("EMPTY"));
    QCOMPARE(int(m_manager->IndicatorFlags()), 0);

    // A GUI whose further bits are set (refer address, devices absent) is no blocked GUI.
    const int worked = m_log.filter("GUI Terminal connected with status <Worked>").size();
    // 0x18 sets only the bits 8 and 16. The low bits are 0, which is the normal working state, so
    // one more Worked line and the state FREE are expected.
    m_manager->OnGUIConnected(0x18);
    QCOMPARE(m_log.filter("GUI Terminal connected with status <Worked>").size(), worked + 1);
    QCOMPARE(Sip()->PresencePublications().last().first, QStringLiteral("FREE"));
}

namespace {

// Radio channels with room for three sessions, an operator headset and a SIP channel.
const QByteArray MuxSettings = "[MAIN]\nLogLevel=6\n\n"
                               "[RADIO-VEXA.1]\nCapacity=3\nRemoteAddress=127.0.0.1:5004\nLocalAddress=0.0.0.0:%RADIOPORT%\n\n"
                               "[VEXA.1]\nLocation=Headset_1\n\n"
                               "[SIP.1]\nCapacity=1\n\n"
                               "[Channel.1]\nConnection=RADIO-VEXA.1\n\n"
                               "[Channel.2]\nConnection=VEXA.1\n\n"
                               "[Channel.3]\nConnection=SIP.1\n";

QVector<P1MuxEntry> Entries(std::initializer_list<P1MuxEntry> list) { return QVector<P1MuxEntry>(list); }

// Uses the manager's own formatter, so an expected text in a test looks just as the list does in
// the log.
QString MixerText(const QVector<MuxMixerEntry>& list) { return CChannelManager::FormatMixerList(list); }

} // namespace

void TestChannelManager::mixerListEditing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Starting from {3[0] 7[-6.5]}; the command names 7 at -3 and 9 at 0.
    QTest::newRow("replace") << 0 << "{7[-3] 9[0]}";
    // Entry 7 exists already. Adding it again must not give two entries, and its gain becomes -3
    // in place of -6.5.
    QTest::newRow("add moves an entry to the end with its new gain") << 1 << "{3[0] 7[-3] 9[0]}";
    // Removal goes by id alone: 7 is removed although the command names another gain, and 9 is
    // passed over.
    QTest::newRow("remove ignores ids not in the list") << 2 << "{3[0]}";
    QTest::newRow("unknown mode replaces") << 5 << "{7[-3] 9[0]}";
}

// UpdateMixerList is static and works on the list it is given, so no manager is started here.
void TestChannelManager::mixerListEditing()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QVector<MuxMixerEntry> requested{{3, 0.0f}, {7, -6.5f}};
    QCOMPARE(MixerText(requested), QStringLiteral("{3[0] 7[-6.5]}"));
    // The gain as the float it is: -6.1 dB, not its double's -6.099999904632568.
    QCOMPARE(MixerText({{4, -6.1f}, {5, 0.25f}}), QStringLiteral("{4[-6.1] 5[0.25]}"));
    CChannelManager::UpdateMixerList(Entries({{7, -3.0f}, {9, 0.0f}}), requested, quint8(mode));
    QCOMPARE(MixerText(requested), expected);
}

// Follows one session's mixer list through add, add and remove. Each command changes the requested
// list at once, while the reported list changes only when the mixer has confirmed.
void TestChannelManager::muxMixerListConnectsAndConfirms()
{
    StartManager(MuxSettings);
    CChannelSession* a = UpCall(1);
    CChannelSession* b = UpCall(1);
    CChannelSession* c = UpCall(1);
    QVERIFY(a && b && c);
    const quint32 ida = a->SessionId();
    const quint64 slot = a->MediaSlot()->SlotId();
    // Session numbers count up from 1, so a number 1000 above the newest one belongs to no
    // session.
    const quint32 missing = c->SessionId() + 1000;
    m_packets.clear();

    // One usable peer is enough: the unknown one is logged and dropped, the command still
    // succeeds, and the requested list checked below holds only b.
    QCOMPARE(Mux(ida, 2, Entries({{b->SessionId(), -6.0f}, {missing, 0.0f}}), 1, {}, {}, 51), 0u);
    QVERIFY(m_log.contains(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,mixer={%2[-6] %3[0]},slot=%4] - CONNECT")
                               .arg(ida)
                               .arg(b->SessionId())
                               .arg(missing)
                               .arg(slot)));
    QVERIFY(m_log.contains(QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - NO SESSION FOUND").arg(missing)));
    QCOMPARE(MixerText(a->RequestedMixer()), QStringLiteral("{%1[-6]}").arg(b->SessionId()));
    QVERIFY(m_log.contains(QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=1] - START").arg(ida).arg(slot)));
    QVERIFY(HasResult(51, 0, "Muxer command started"));
    // The mixer's confirmation becomes the session's reported mixer list.
    QTRY_VERIFY(!StatusPackets(ida).isEmpty() && StatusPackets(ida).last().mixer.size() == 1);
    QCOMPARE(StatusPackets(ida).last().form, quint8(2));
    QCOMPARE(StatusPackets(ida).last().mixer.first(), (P1MuxEntry{b->SessionId(), -6.0f}));
    QTRY_VERIFY(m_log.contains(
        QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=0,res=1] - FINISH").arg(ida).arg(slot)));

    // Adding c keeps b.
    QCOMPARE(Mux(ida, 2, Entries({{c->SessionId(), 0.0f}}), 1), 0u);
    // The operation is add, so the confirmed list must grow from one entry to two; a replace would
    // leave it at one.
    QTRY_COMPARE(StatusPackets(ida).last().mixer.size(), 2);
    QCOMPARE(a->RequestedMixer().size(), 2);

    // Removing both leaves nothing to send: only the outgoing connections go.
    m_log.clear();
    // The gains given here do not matter for a removal. The list becomes empty, which the manager
    // turns into a disconnect instead of a connect with no peers.
    QCOMPARE(Mux(ida, 2, Entries({{b->SessionId(), 0.0f}, {c->SessionId(), 0.0f}}), 2), 0u);
    QVERIFY(a->RequestedMixer().isEmpty());
    QVERIFY(m_log.contains(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,slot=%2] - DISCONNECT TX").arg(ida).arg(slot)));
    QTRY_VERIFY(StatusPackets(ida).last().mixer.isEmpty());
    QTRY_VERIFY(m_log.contains(
        QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=5,res=1] - FINISH").arg(ida).arg(slot)));
}

// In form 1 a command states the complete lists, so a peer left out of the new command is
// disconnected. The peers' own records have to follow the change too.
void TestChannelManager::muxListenTalkTellsPeersOnce()
{
    StartManager(MuxSettings);
    CChannelSession* a = UpCall(1);
    CChannelSession* listener = UpCall(1);
    CChannelSession* talker = UpCall(1);
    QVERIFY(a && listener && talker);
    const quint32 ida = a->SessionId();

    QCOMPARE(Mux(ida, 1, {}, 0, {}, {talker->SessionId()}), 0u);
    QTRY_COMPARE(a->StatusRecord().talk, QVector<quint32>{talker->SessionId()});
    // The link is entered on both sides: the peer's record names the commanding session, although
    // no command was sent to the peer.
    QCOMPARE(talker->StatusRecord().talk, QVector<quint32>{ida});
    QVERIFY(m_log.contains(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,listen={},talk={%2},slot=%3] - CONNECT")
                               .arg(ida)
                               .arg(talker->SessionId())
                               .arg(a->MediaSlot()->SlotId())));

    // Listener added, talker removed: each peer hears of it exactly once.
    m_packets.clear();
    // Names the listener and an empty talk list in one command, so one step both adds a peer and
    // removes the earlier one.
    QCOMPARE(Mux(ida, 1, {}, 0, {listener->SessionId()}, {}), 0u);
    QTRY_COMPARE(a->StatusRecord().listen, QVector<quint32>{listener->SessionId()});
    QVERIFY(a->StatusRecord().talk.isEmpty());
    const QList<P1StatusChannel> heard = StatusPackets(listener->SessionId());
    QCOMPARE(heard.size(), 1);
    QCOMPARE(heard.first().form, quint8(1));
    QCOMPARE(heard.first().listen, QVector<quint32>{ida});
    const QList<P1StatusChannel> left = StatusPackets(talker->SessionId());
    QCOMPARE(left.size(), 1);
    QVERIFY(left.first().talk.isEmpty());
    // The session itself reports its confirmed lists.
    QCOMPARE(StatusPackets(ida).size(), 1);
    QCOMPARE(StatusPackets(ida).first().listen, QVector<quint32>{listener->SessionId()});

    // Both lists empty: the slot is taken out of the mixer altogether.
    QCOMPARE(Mux(ida, 1, {}, 0, {}, {}), 0u);
    QVERIFY(m_log.contains(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,slot=%2] - DISCONNECT")
                               .arg(ida)
                               .arg(a->MediaSlot()->SlotId())));
    // Emptying the lists must reach the peer as well; its record would otherwise go on naming a
    // session that is no longer connected.
    QTRY_VERIFY(listener->StatusRecord().listen.isEmpty());
    QVERIFY(a->StatusRecord().listen.isEmpty());
}

// Goes through the refusals from the cheapest to the deepest: unknown session, missing media, peer
// down, session ending and, last, a full mixer queue. The code tells the client which kind it was.
void TestChannelManager::muxCommandsThatCannotRun()
{
    StartManager(MuxSettings);
    CChannelSession* a = UpCall(1);
    CChannelSession* b = UpCall(1);
    CChannelSession* c = UpCall(1);
    CChannelSession* call = UpCall(3); // SIP call: no media slot yet
    QVERIFY(a && b && c && call);
    QVERIFY(!call->MediaSlot());
    m_packets.clear();

    // Unknown session, session without media: 7.
    QCOMPARE(Mux(a->SessionId() + 1000, 1, {}, 0, {b->SessionId()}), uint(P1R_SESSION_NOT_FOUND));
    QCOMPARE(Mux(call->SessionId(), 1, {}, 0, {b->SessionId()}), uint(P1R_SESSION_NOT_FOUND));

    // Nobody to connect: 9, with a line per entry.
    QCOMPARE(Mux(a->SessionId(), 1, {}, 0, {call->SessionId()}, {a->SessionId() + 1000}), uint(P1R_NO_MORE_CHANNELS));
    // The same text is logged for a peer that exists without media and, on the next line, for a
    // talk peer that does not exist at all.
    QVERIFY(m_log.contains(QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - NO MEDIA FOUND").arg(call->SessionId())));
    QVERIFY(m_log.contains(QStringLiteral("ERROR: IGNORE MUX TALK [session=%1] - NO MEDIA FOUND").arg(a->SessionId() + 1000)));
    QCOMPARE(Mux(a->SessionId(), 2, Entries({{call->SessionId(), 0.0f}}), 0), uint(P1R_NO_MORE_CHANNELS));
    QVERIFY(m_log.contains(QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - NO MEDIA FOUND").arg(call->SessionId())));
    // A refused command must not leave its entries in the requested list, or a later add would
    // bring them back.
    QVERIFY(a->RequestedMixer().isEmpty());
    QVERIFY(m_log.contains(
        QStringLiteral("ERROR: MAKE MUX OPERATION [session=%1] - NO ONE MEDIA FOUND TO CONNECT").arg(a->SessionId())));
    // None of these reached the mixer or answered by themselves.
    QVERIFY(m_packets.isEmpty());
    QVERIFY(m_log.filter("MUX measure").isEmpty());

    // A peer whose signalling is down cannot be mixed into.
    StandIn::Rtp(m_manager->EngineFactory())->SetAutoStates(false);
    // With automatic states off, this Down is the only one reported, so b stays in the session
    // list with its signalling down and can still be named as a peer.
    b->MediaSlot()->SetState(CS_DOWN, 16, 0);
    QTRY_COMPARE(b->StatusRecord().sigStatus, quint8(CS_DOWN));
    QCOMPARE(Mux(a->SessionId(), 2, Entries({{b->SessionId(), 0.0f}}), 0), uint(P1R_NO_MORE_CHANNELS));
    QVERIFY(m_log.contains(QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - SIGNALLING IS NOT READY").arg(b->SessionId())));

    // A session being taken down: 7.
    uint error = 5;
    m_manager->ProcessOnDeactivateChannel(Deactivation(a->SessionId()), error);
    QCOMPARE(error, 0u);
    // The engine no longer reports states by itself, so a remains in the ending state and is not
    // deleted. That is what makes it possible to use the pointer here and below.
    QVERIFY(a->IsEnding());
    QCOMPARE(Mux(a->SessionId(), 1, {}, 0, {}, {}), uint(P1R_SESSION_NOT_FOUND));

    // Audio fills the mixer's queue: the operator's connection still gets in.
    m_manager->Mixer()->Suspend();
    using Queue = ContextMixerNamespace::CContextMixer::Queue;
    auto* mixerSlots = m_manager->Mixer()->SlotInterface();
    int audioTaken = 0;
    for (int i = 0; i < Queue::Limit; ++i)
        audioTaken += mixerSlots->PutAudio(c->MediaSlot(), new QByteArray(64, '\x55')) ? 1 : 0;
    // The mixer is suspended, so nothing leaves the queue. Audio can take exactly Limit places;
    // the room kept for contexts lies beyond that.
    QCOMPARE(audioTaken, Queue::Limit);
    // This command takes the first of the reserved places. The loop below therefore starts at 1
    // and puts in ContextReserve - 1 more, which fills the reserve completely.
    QCOMPARE(Mux(c->SessionId(), 1, {}, 0, {}, {}), 0u);
    // Contexts fill the rest: 11, and the context is freed (the sanitizer would see a leak).
    for (int i = 1; i < Queue::ContextReserve; ++i)
        QVERIFY(m_manager->Mixer()->ContextInterface()->PutContext(
            new CMuxContext(nullptr, c->MediaSlot(), 1, c->SessionId(), quint8(ContextMixerNamespace::MixDropSlot), 1),
            new QByteArray(1, char(ContextMixerNamespace::MixDropSlot))));
    QCOMPARE(Mux(c->SessionId(), 1, {}, 0, {}, {}), uint(P1R_FUNCTION_NOT_IMPLEMENTED));
    // The refusal comes from the queue and not from the command, which was accepted a moment
    // earlier with the same arguments.
    QVERIFY(m_log.contains(QStringLiteral("ERROR: MAKE MUX OPERATION [session=%1] - INTERNAL SYSTEM ERROR").arg(c->SessionId())));
}

// The map sent with the presence has the form channel:flags. It starts empty, becomes 1:1 when the
// headset hears the radio, and 1:3 once the headset is heard in it as well.
void TestChannelManager::radioHeardOnHeadsetMakesPositionRadio()
{
    StartManager(MuxSettings);
    m_manager->OnGUIConnected(0);
    CChannelSession* radio = UpCall(1);
    CChannelSession* headset = UpCall(2);
    QVERIFY(radio && headset);
    QCOMPARE(m_manager->MuxMap(), QString());

    // The operator hears the radio.
    QCOMPARE(Mux(radio->SessionId(), 2, Entries({{headset->SessionId(), 0.0f}}), 0), 0u);
    // The flags are worked out from confirmed connections, so the mixer's answer is awaited before
    // the map is read.
    QTRY_COMPARE(radio->StatusRecord().mixer.size(), 1);
    QCOMPARE(int(m_manager->MuxFlags(radio)), 1);
    QCOMPARE(m_manager->MuxMap(), QStringLiteral("1:1"));
    QCOMPARE(Sip()->PresencePublications().last().second, QStringLiteral("1:1"));
    // ... and is heard in it.
    QCOMPARE(Mux(headset->SessionId(), 2, Entries({{radio->SessionId(), 0.0f}}), 0), 0u);
    QTRY_COMPARE(headset->StatusRecord().mixer.size(), 1);
    QCOMPARE(m_manager->MuxMap(), QStringLiteral("1:3"));

    // Receiving on a heard radio is busy only when the operator says receiving counts.
    P1OperIndicatorCMD indicator;
    // Indicator 2 is set first to show that reception alone leaves the position FREE. With
    // indicator 1 the same reception makes it RADIO.
    indicator.set = 1;
    indicator.indicator = 2;
    m_manager->ProcessOnOperatorIndicator(indicator);
    auto* rx = new SlotRtpMSG(radio->SignallingSlot()->SlotId());
    rx->R = 1;
    StandIn::Rtp(m_manager->EngineFactory())->PostSlotMessage(rx);
    QTRY_VERIFY(radio->Receive());
    QCOMPARE(m_manager->PositionStatus(), QStringLiteral("FREE"));
    indicator.indicator = 1;
    m_manager->ProcessOnOperatorIndicator(indicator);
    auto* again = new SlotRtpMSG(radio->SignallingSlot()->SlotId());
    // The receive flag is the same as in the first report; what differs is the indicator set in
    // between, along with the quality value and the report kind.
    again->R = 1;
    again->quality = 0.5f;
    again->infoKind = 2;
    StandIn::Rtp(m_manager->EngineFactory())->PostSlotMessage(again);
    QTRY_COMPARE(m_manager->PositionStatus(), QStringLiteral("RADIO"));
    QCOMPARE(Sip()->PresencePublications().last(), qMakePair(QStringLiteral("RADIO"), QStringLiteral("1:3")));
}

// The line of a radio's state names its flags in a fixed order and its frequency with four
// decimals; a report of radio values (kind 2 and above) writes none.
void TestChannelManager::radioStateLine_data()
{
    QTest::addColumn<quint32>("infoKind");
    QTest::addColumn<bool>("allFlags");
    QTest::addColumn<QString>("expected"); // %1 the session id; empty: no line

    // No flag but R is set, so this row also fixes how unset fields look: zeros, and a frequency
    // written as 0.0000.
    QTest::newRow("receive flag alone")
        << 0u << false << "INFO: RTP SLOT INFO [ssn=%1,flags=[R],liStatus=0,chan=0,freq=0.0000,prio=0,own=0]";
    QTest::newRow("every flag, in order")
        << 1u << true
        << "INFO: RTP SLOT INFO [ssn=%1,flags=[P][R][S][T][B][Rv][Sh][Rs][Pw],liStatus=3,chan=2,freq=118.1250,prio=4,own=1]";
    // Flags are set here too, so the missing line is due to the report kind and not to an empty
    // report.
    QTest::newRow("radio values") << 2u << true << "";
    QTest::newRow("standby values") << 6u << false << "";
}

void TestChannelManager::radioStateLine()
{
    QFETCH(quint32, infoKind);
    QFETCH(bool, allFlags);
    QFETCH(QString, expected);

    StartManager(MuxSettings);
    m_manager->OnGUIConnected(0);
    CChannelSession* radio = UpCall(1);
    QVERIFY(radio);
    auto* msg = new SlotRtpMSG(radio->SignallingSlot()->SlotId());
    msg->infoKind = infoKind;
    // In the rows that expect no line, this flag is the only sign that the message was handled;
    // without it an empty log could just mean that nothing had arrived yet.
    msg->R = 1; // the session takes every report: receiving shows it arrived
    if (allFlags) {
        msg->P = msg->S = msg->T = msg->B = msg->Rv = msg->Sh = msg->Rs = msg->Pw = 1;
        msg->liStatus = 3;
        msg->radioChannel = 2;
        // 118.125 can be held exactly in a float, so the four decimals come out as 118.1250 with
        // no rounding error.
        msg->frequency = 118.125f;
        msg->priority = 4;
        msg->own = 1;
    }
    // Clears the lines from the start and from the call setup, so the filter below sees only what
    // this one report wrote.
    m_log.clear();
    StandIn::Rtp(m_manager->EngineFactory())->PostSlotMessage(msg);
    QTRY_VERIFY(radio->Receive());
    const QStringList lines = m_log.filter(QStringLiteral("RTP SLOT INFO"));
    // Comparing with a list of one line also fails if the line was written twice.
    if (expected.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    else
        QCOMPARE(lines, QStringList{expected.arg(radio->SessionId())});
}

ZEDI_TEST_GUILESS_MAIN(TestChannelManager)
#include "tst_channelmanager.moc"

namespace {

// A context the test keeps until the mixer has handed it back.
class WaitedContext : public ContextMixerNamespace::CContext
{
public:
    using CContext::CContext;
    // Overrides what happens when the mixer hands a context back. These contexts live on the
    // test's stack, so the override only records the result: 1 for success, 2 for failure.
    void Done(bool ok) override { done = ok ? 1 : 2; }
    // 0 means still with the mixer. It is atomic because the test polls it while the mixer may
    // write it from its own thread.
    std::atomic<int> done{0};
};

} // namespace

// Runs two rounds of overload and recovery, to show that the alarm can be raised again after it
// was cleared. A call set up between the rounds must survive the second one.
void TestChannelManager::mixerOverloadRefusesNewSessionsUntilItIsOver()
{
    StartManager();
    m_manager->OnGUIConnected(0);
    ContextMixerNamespace::CContextMixer* mixer = m_manager->Mixer();
    // A short window makes the mixer judge its load often, which keeps the waits for raising and
    // clearing the alarm short.
    mixer->SetLoadWindowMs(100);
    // A slot fed by the mixer whose frames take longer than a step while it is slow.
    CPlaceholderMediaEngine engine(mixer->SlotInterface(), nullptr, nullptr);
    auto* slow = new SlowSlot(&engine);
    engine.AddSlot(slow);
    // Sends one command to the mixer and waits until the context comes back. True means that the
    // mixer both took it and reported success.
    auto send = [mixer, slow](int command) {
        WaitedContext context(slow, 2);
        if (!mixer->ContextInterface()->PutContext(&context, new QByteArray(1, char(command))))
            return false;
        return QTest::qWaitFor([&] { return context.done != 0; }, 5000) && context.done == 1;
    };
    QVERIFY(send(ContextMixerNamespace::MixAddRtlSlot));
    // What goes to the monitoring: the alarm's text, then an empty one.
    QSignalSpy alarms(m_manager.get(), &CChannelManager::MixerAlarm);

    CChannelSession* up = nullptr;
    // Each round adds two alarm signals, one with text and one empty, and two refusals. In round 2
    // the counts are therefore 3 after the alarm, 4 after its end, and 4 refusals in total.
    for (int round = 1; round <= 2; ++round) {
        slow->slowFrames = -1;
        QTRY_VERIFY_WITH_TIMEOUT(!mixer->AdmitsSessions(), TestSupport::ScaledMs(10000));
        QTRY_COMPARE_WITH_TIMEOUT(LogCount("ALARM: out of resources: mixer overloaded ("), round, TestSupport::ScaledMs(10000));
        QTRY_COMPARE(alarms.size(), 2 * round - 1);
        QVERIFY2(alarms.last().at(0).toString().startsWith("out of resources: mixer overloaded ("),
                 qPrintable(alarms.last().at(0).toString()));

        // Outgoing: refused with its cause, the channel stays free.
        uint error = 5;
        m_manager->ProcessOnActivateChannel(Activation(2), error);
        QCOMPARE(error, uint(P1R_NO_MORE_CHANNELS));
        // In round 2 the call made after round 1 holds one of channel 2's two places. Capacity is
        // thus still left, and only the overload can be the cause of the refusal.
        QCOMPARE(int(m_manager->ChannelRecord(2)->used), round == 1 ? 0 : 1);
        QCOMPARE(LogCount("ERROR: Activate Call (chan=2)- FAIL (mixer overloaded: "), round);
        // Incoming: rejected as congestion (the SIP answer is 503).
        const quint64 rejected = Sip()->SimulateIncomingCall("SIP.1", "sip:100@10.0.0.9", "sip:200@10.0.0.1")->SlotId();
        QTRY_VERIFY(m_watcher.WentDown(rejected));
        quint8 cause = 0;
        QVERIFY(m_watcher.WentDown(rejected, &cause));
        QCOMPARE(int(cause), 42);
        QCOMPARE(LogCount("ERROR: SESSION NOT CREATED FOR CALL[connection=SIP.1] - OVERLOAD (mixer overloaded: "), round);
        QCOMPARE(m_manager->RefusedForOverload(), 2 * round);
        // The session already up is left as it is.
        if (up)
            QCOMPARE(int(up->StatusRecord().sigStatus), int(CS_UP));

        // Ends the slow frames; the mixer is admitting sessions again some windows later, so this
        // is polled too.
        slow->slowFrames = 0;
        QTRY_VERIFY_WITH_TIMEOUT(mixer->AdmitsSessions(), TestSupport::ScaledMs(10000));
        QTRY_COMPARE_WITH_TIMEOUT(LogCount("ALARM CLEARED: mixer no longer overloaded ("), round, TestSupport::ScaledMs(10000));
        QTRY_COMPARE(alarms.size(), 2 * round);
        QCOMPARE(alarms.last().at(0).toString(), QString());
        // Made only after the first round, so that round 2 has a running call to watch and the
        // channel still has a free place.
        if (round == 1) {
            up = UpCall(2);
            QVERIFY(up);
        }
    }
    // Admitted again: an incoming call gets its session.
    const quint64 admitted = Sip()->SimulateIncomingCall("SIP.1", "sip:100@10.0.0.9", "sip:200@10.0.0.1")->SlotId();
    QTRY_VERIFY(m_manager->SessionOfSlot(admitted));
    // Two outgoing and two incoming calls were refused; the calls admitted in between do not
    // count.
    QCOMPARE(m_manager->RefusedForOverload(), 4);

    // The mixer lets go of the slot before its engine deletes it.
    QVERIFY(send(ContextMixerNamespace::MixDropSlot));
    QCOMPARE(alarms.size(), 4);
}

// A mixer taken down with its alarm raised (the channel manager's restart) takes its alarm along.
void TestChannelManager::mixerTakenDownEndsItsAlarm()
{
    StartManager();
    ContextMixerNamespace::CContextMixer* mixer = m_manager->Mixer();
    mixer->SetLoadWindowMs(100);
    QSignalSpy alarms(m_manager.get(), &CChannelManager::MixerAlarm);
    {
        // The inner block makes the engine, and the slot it owns, end before Shutdown takes the
        // mixer down.
        CPlaceholderMediaEngine engine(mixer->SlotInterface(), nullptr, nullptr);
        auto* slow = new SlowSlot(&engine);
        engine.AddSlot(slow);
        WaitedContext context(slow, 2);
        QVERIFY(mixer->ContextInterface()->PutContext(&context, new QByteArray(1, char(ContextMixerNamespace::MixAddRtlSlot))));
        QTRY_VERIFY(context.done == 1);
        // Starts the overload only after the mixer has confirmed the slot, so the slow frames are
        // sure to be part of its load.
        slow->slowFrames = -1;
        QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, TestSupport::ScaledMs(10000));
        QVERIFY(!alarms.last().at(0).toString().isEmpty());
        // The mixer lets go of the slot before its engine deletes it (and the engine goes before
        // the mixer); an idle mixer clears its alarm only after five windows, long after the
        // shutdown that follows.
        WaitedContext drop(slow, 2);
        QVERIFY(mixer->ContextInterface()->PutContext(&drop, new QByteArray(1, char(ContextMixerNamespace::MixDropSlot))));
        QTRY_VERIFY(drop.done == 1);
        // Still one signal: dropping the slot did not clear the alarm. The second signal counted
        // below can therefore only come from the shutdown.
        QCOMPARE(alarms.size(), 1);
    }
    // cleanup calls Shutdown on the same manager again, so a second call has to be harmless.
    m_manager->Shutdown();
    // Checked without waiting: the empty text that ends the alarm has to be sent before Shutdown
    // returns.
    QCOMPARE(alarms.size(), 2);
    QCOMPARE(alarms.last().at(0).toString(), QString());
    // Nothing of the old mixer comes after.
    QTest::qWait(300);
    // The count stays at 2 after the event loop has run, so no queued signal was left to end the
    // alarm twice.
    QCOMPARE(alarms.size(), 2);
}

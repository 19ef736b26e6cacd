/*
 * Runs the channel processor between a P1 server and a P2 client over local TCP and checks what a
 * GUI and the SNMP agent receive. For each test init() builds the agent, the settings, P1, P2 and
 * the processor in that order, and cleanup() takes them down with the processor first. ConnectGui,
 * ActivateUp and RadioUp bring a connection or session to a known state and return null or session
 * 0 when that fails. Calls and radio events are injected through the installed engines, and their
 * effects are mostly awaited, since they arrive through the event loop.
 */
#include <memory>

#include <QTemporaryDir>
#include "callmanager/placeholder/standinengines.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include "testsupport/freeports.h"
#include "tpktpeer.h"

#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotmsgevent.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/placeholder/placeholdermediaslot.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/placeholder/placeholdersipengine.h"
#include "callmanager/placeholder/placeholdersipslot.h"
#include "channelmanager/channelmanager.h"
#include "channelmanager/channelsession.h"
#include "channelprocessor/channelprocessor.h"
#include "p1/cp1serverprocessor.h"
#include "p2/cp2clientprocessor.h"
#include "settings/serversettings.h"

using namespace P1Protocol;
using namespace EngineNamespace;
using ChannelProcessorNamespace::CChannelProcessor;

namespace {

// The cause with which each slot was reported down, seen before the manager handles it.
class DownCauses : public QObject
{
public:
    // Keyed by slot id; a later report for the same slot replaces the earlier cause.
    QHash<quint64, int> causes;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The event type and then the message type are checked before each static cast, which
        // could not detect a wrong type itself. State 1 is the down report.
        if (e->type() == CEngineEventTypes::SlotMessage()) {
            const SlotMSG* msg = static_cast<SlotMSGEvent<SlotMSG>*>(e)->Message();
            if (msg->Type() == SlotMSG::Status && static_cast<const SlotStatusMSG*>(msg)->state == 1)
                causes.insert(msg->SlotId(), static_cast<const SlotStatusMSG*>(msg)->cause);
        }
        // Returning false lets the event go on to the manager, so the filter only watches.
        return false;
    }
};

} // namespace

// The processor with the real P1 server and P2 client: a GUI on a real socket, the SNMP
// agent as a real TCP server, incoming calls posted by the SIP engine in this process.
class TestChannelProcessor : public QObject
{
    Q_OBJECT
private slots:
    // The engines must be installed before init() creates the first manager, because Sip() and the
    // radio test look them up through its factory.
    void initTestCase() { StandIn::Install(); }
    void init();
    void cleanup();

    void guiCommandsReachTheManagerAndStatusComesBack();
    void incomingCallsDependOnGuiAndRoom();
    void restartAskedByTheP1ServerEndsSessions();
    void managerLogLinesAreRelayedOnce();
    void muxConnectsAudioBetweenSessions();
    void guiPresenceStatisticsAndVersionsReachTheAgent();
    void radioFlagsReachTheGuiInTheInformationRecord();
    void startsWithPathSeparator_data();
    void startsWithPathSeparator();

private:
    // Fetched anew on each call, since every test has its own manager.
    CChannelManager* Manager() const { return m_processor->Manager(); }
    StandIn::SipEngine* Sip() const { return StandIn::Sip(Manager()->EngineFactory()); }
    // A registered GUI connection.
    std::unique_ptr<TpktPeer> ConnectGui();
    quint32 ActivateUp(TpktPeer& gui, quint32 cid);
    // Adds channel 2, a radio with room for two sessions, and reloads the channel table.
    void AddRadioChannel();
    // Activates a session on channel 2 and waits for it to come up.
    P1StatusChannel RadioUp(TpktPeer& gui, quint32 cid);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeAgent> m_agent;
    std::unique_ptr<CServerSettings> m_settings;
    // cleanup() deletes these three by hand, in an order that keeps P1 and P2 alive for as long as
    // the processor uses them.
    P1ProtocolNamespace::CP1ServerProcessor* m_p1 = nullptr;
    P2ProtocolNamespace::CP2ClientProcessor* m_p2 = nullptr;
    CChannelProcessor* m_processor = nullptr;
    DownCauses m_down;
};

void TestChannelProcessor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The agent has to listen before the settings are written, because its port goes into
    // AgentAddress.
    m_agent = std::make_unique<FakeAgent>();
    const QString path = m_dir->filePath("zqv-terminal-server.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // MainInPort=0 leaves the choice of port open, so ConnectGui asks the P1 server for the real
    // one. Capacity=1 allows one session at a time on SIP.1; the tests for refused activations and
    // incoming calls depend on it.
    file.write(QStringLiteral("[MAIN]\nLogLevel=6\nMainInPort=0\nNetworkIFs=lo\n\n[SNMP]\nAgentAddress=127.0.0.1:%1\n\n"
                              "[SIP.1]\nCapacity=1\n\n[Channel.1]\nConnection=SIP.1\n")
                   .arg(m_agent->Port())
                   .toUtf8());
    // Closing flushes the text to disk, where Load() reads it through the path.
    file.close();
    m_settings = std::make_unique<CServerSettings>(path);
    m_settings->Load();
    m_p1 = new P1ProtocolNamespace::CP1ServerProcessor(nullptr, m_settings.get());
    QVERIFY(m_p1->IsListening());
    m_p2 = new P2ProtocolNamespace::CP2ClientProcessor(nullptr);
    m_p2->Start(QString(), m_settings->AgentAddress());
    m_processor = new CChannelProcessor;
    m_processor->Start(m_settings.get(), m_p1, m_p2, 7);
    // An event filter sees events before the manager does. m_down outlives the manager of each
    // test, so the causes left by the previous test are cleared.
    Manager()->installEventFilter(&m_down);
    m_down.causes.clear();
}

void TestChannelProcessor::cleanup()
{
    // The processor is stopped and deleted while P1 and P2 still exist, since it cuts its links to
    // both. The settings go after the objects that were given a pointer to them. Pointers are
    // tested because init() may have returned early from a failed check.
    if (m_processor)
        m_processor->Stop();
    delete m_processor;
    m_processor = nullptr;
    if (m_p2)
        m_p2->Stop();
    delete m_p2;
    m_p2 = nullptr;
    delete m_p1;
    m_p1 = nullptr;
    m_settings.reset();
    m_agent.reset();
    m_dir.reset();
}

std::unique_ptr<TpktPeer> TestChannelProcessor::ConnectGui()
{
    auto gui = std::make_unique<TpktPeer>();
    if (!gui->Connect(m_p1->ServerPort()))
        return nullptr;
    // The ping answer is the sign that the server has taken the connection as a GUI; callers send
    // their commands after it.
    gui->Send(GuiPing(1));
    if (!gui->WaitFor([](const QByteArray& p) { return TpktPeer::P1Code(p) == P1_PING; }))
        return nullptr;
    return gui;
}

quint32 TestChannelProcessor::ActivateUp(TpktPeer& gui, quint32 cid)
{
    // Without the clear, an up report of an earlier session would match at once and the wrong
    // session id would be returned.
    gui.Received().clear();
    gui.Send(ActivatePacket(cid, 1));
    P1Result result;
    P1StatusChannel up;
    // Channel 1 is awaited with signalling up and media at CS_NONE, whereas RadioUp waits for
    // CS_UP on both.
    if (!gui.WaitResult(cid, result) || result.result != 0 || !gui.WaitStatus(CS_UP, CS_NONE, &up))
        return 0;
    return up.session;
}

void TestChannelProcessor::AddRadioChannel()
{
    // The sections are appended to the settings file in use, and registering again makes the
    // manager take them in: the channel count goes from 1 to 2.
    QFile file(m_settings->FilePath());
    QVERIFY(file.open(QIODevice::Append));
    const quint16 local = FreePortPair();
    QVERIFY(local != 0);
    file.write(QStringLiteral("\n[RADIO-VEXA.1]\nCapacity=2\nRemoteAddress=127.0.0.1:5004\nLocalAddress=127.0.0.1:%1\n\n"
                              "[Channel.2]\nConnection=RADIO-VEXA.1\n")
                   .arg(local)
                   .toUtf8());
    file.close();
    m_processor->RegisterSignallingPoints();
    QCOMPARE(Manager()->ChannelCount(), 2);
}

P1StatusChannel TestChannelProcessor::RadioUp(TpktPeer& gui, quint32 cid)
{
    P1StatusChannel up;
    gui.Received().clear();
    gui.Send(ActivatePacket(cid, 2));
    P1Result result;
    // Failure yields a default record, so callers test its session for 0.
    if (!gui.WaitResult(cid, result) || result.result != 0 || !gui.WaitStatus(CS_UP, CS_UP, &up))
        return P1StatusChannel();
    return up;
}

void TestChannelProcessor::guiCommandsReachTheManagerAndStatusComesBack()
{
    auto gui = ConnectGui();
    QVERIFY(gui);

    // Channel 42 is not in the settings, so the command must be refused under its own command id.
    gui->Send(ActivatePacket(21, 42));
    P1Result result;
    QVERIFY(gui->WaitResult(21, result));
    QCOMPARE(result.result, uint(P1R_CID_NOT_FOUND));

    const quint32 session = ActivateUp(*gui, 22);
    QVERIFY(session != 0);

    // The session from command 22 holds the single place of SIP.1, so another activation finds no
    // room.
    gui->Send(ActivatePacket(23, 1));
    QVERIFY(gui->WaitResult(23, result));
    QCOMPARE(result.result, uint(P1R_NO_MORE_CHANNELS));

    P1MSGAddress message;
    message.head.cid = 24;
    message.address = "sip:300@10.0.0.3";
    message.text = "hello";
    QByteArray packet;
    message.Write(packet);
    gui->Send(packet);
    // The message is checked at the engine rather than by a result packet: its list shows that
    // address and text got through.
    QTRY_COMPARE(Sip()->TextMessages().size(), 1);
    QCOMPARE(Sip()->TextMessages().first(), qMakePair(QStringLiteral("sip:300@10.0.0.3"), QStringLiteral("hello")));

    P1MuxChannel mux;
    mux.head.cid = 25;
    mux.session = session;
    packet.clear();
    mux.Write(packet);
    gui->Send(packet);
    QVERIFY(gui->WaitResult(25, result));
    // The manager answers it: not the P1 server's default for an unconnected manager.
    QVERIFY(result.result != uint(P1R_CONTROL_INTERFACE_NOT_ACCESSIBLE));

    // A session ends with both states destroyed. After that its id is unknown, as the second
    // deactivation shows.
    gui->Send(DeactivatePacket(26, session));
    P1StatusChannel last;
    QVERIFY(gui->WaitStatus(CS_DESTROYED, CS_DESTROYED, &last));
    QCOMPARE(last.session, session);

    gui->Send(DeactivatePacket(27, session));
    QVERIFY(gui->WaitResult(27, result));
    QCOMPARE(result.result, uint(P1R_SESSION_NOT_FOUND));

    // The SNMP agent follows the session.
    QTRY_VERIFY(!m_agent->SessionRecords().isEmpty());
    // The macro evaluates the lambda again on each try, so records that arrive late are still
    // counted. Both states must turn up for the same session, channel, type and direction; their
    // order is not checked.
    QTRY_VERIFY([&] {
        bool up = false;
        bool destroyed = false;
        for (const P2Protocol::P2ChannelStatus& rec : m_agent->SessionRecords()) {
            if (rec.sid != session || rec.cid != 1 || rec.ctype != CT_SIP || rec.dir != 1)
                continue;
            up = up || rec.s_status == CS_UP;
            destroyed = destroyed || rec.s_status == CS_DESTROYED;
        }
        return up && destroyed;
    }());
}

void TestChannelProcessor::incomingCallsDependOnGuiAndRoom()
{
    // No GUI is connected yet, so the call must be ended with cause 47.
    const quint64 early = Sip()->SimulateIncomingCall("SIP.1", "sip:100@10.0.0.9", "sip:200@10.0.0.1")->SlotId();
    QTRY_VERIFY(m_down.causes.contains(early));
    QCOMPARE(m_down.causes.value(early), 47);

    auto gui = ConnectGui();
    QVERIFY(gui);
    gui->Received().clear();
    const quint64 first = Sip()->SimulateIncomingCall("SIP.1", "sip:100@10.0.0.9", "sip:200@10.0.0.1")->SlotId();
    P1StatusChannel ringing;
    QVERIFY(gui->WaitStatus(CS_INCOMING, CS_NONE, &ringing));
    QCOMPARE(ringing.caller, QByteArray("sip:100@10.0.0.9"));
    // Slot and GUI must agree: the session looked up by slot has the id that the status packet
    // carried.
    QCOMPARE(Manager()->SessionOfSlot(first)->SessionId(), ringing.session);

    // The first call still rings and fills the capacity of 1, so the second is ended with cause 21
    // while the first stays.
    const quint64 second = Sip()->SimulateIncomingCall("SIP.1", "sip:101@10.0.0.9", "sip:200@10.0.0.1")->SlotId();
    QTRY_VERIFY(m_down.causes.contains(second));
    QCOMPARE(m_down.causes.value(second), 21);
    QVERIFY(!m_down.causes.contains(first));

    // The GUI answers the call that got the channel.
    gui->Send(ActivatePacket(31, 1, ringing.session));
    P1Result result;
    QVERIFY(gui->WaitResult(31, result));
    QCOMPARE(result.result, 0u);
    QVERIFY(gui->WaitStatus(CS_UP, CS_NONE));
}

void TestChannelProcessor::restartAskedByTheP1ServerEndsSessions()
{
    auto gui = ConnectGui();
    QVERIFY(gui);
    const quint32 session = ActivateUp(*gui, 41);
    QVERIFY(session != 0);
    // The spy is set before the request so that the signal cannot be missed.
    QSignalSpy restarted(Manager(), &CChannelManager::LongRestarted);

    gui->Received().clear();
    // Emitting the signal hands back the return value of the connected slot. False says that the
    // restart is not finished at once, here because a session is active; LongRestarted reports its
    // end later.
    const bool immediate = emit m_p1->RestartChannelManager();
    QVERIFY(!immediate);
    P1StatusChannel last;
    QVERIFY(gui->WaitStatus(CS_DESTROYED, CS_DESTROYED, &last));
    QCOMPARE(last.session, session);
    QTRY_COMPARE(restarted.count(), 1);
    // Afterwards the old session is gone, the channel is back, and a new activation works.
    QCOMPARE(Manager()->SessionCount(), 0);
    QCOMPARE(Manager()->ChannelCount(), 1);
    QVERIFY(ActivateUp(*gui, 42) != 0);
}

void TestChannelProcessor::managerLogLinesAreRelayedOnce()
{
    // Start already registered once in init(), before the spy existed, so the spy sees the second
    // round alone. A doubled log connection would make the count 2.
    QSignalSpy lines(m_processor, &CChannelProcessor::DoLogMSG);
    m_processor->RegisterSignallingPoints();
    int registered = 0;
    for (const QList<QVariant>& line : lines)
        registered += line.at(1).toString() == QLatin1String("Register signalling point: OK [type=<SIP 2.0>, name=SIP.1]");
    QCOMPARE(registered, 1);
}

void TestChannelProcessor::muxConnectsAudioBetweenSessions()
{
    AddRadioChannel();
    auto gui = ConnectGui();
    QVERIFY(gui);
    // Both sessions fit on channel 2 because its connection has a capacity of 2.
    const P1StatusChannel a = RadioUp(*gui, 61);
    const P1StatusChannel b = RadioUp(*gui, 62);
    QVERIFY(a.session != 0 && b.session != 0);
    auto* source = Manager()->Session(a.session)->MediaSlot();
    // The dynamic cast gives null for a slot of another type, which the next check catches.
    auto* destination = dynamic_cast<CPlaceholderMediaSlot*>(Manager()->Session(b.session)->MediaSlot());
    QVERIFY(source && destination);

    // b listens to a.
    gui->Received().clear();
    gui->Send(MuxPacket(63, 9, 1, a.session, {b.session}, {}));
    QVERIFY(gui->WaitFor([](const QByteArray& p) { return TpktPeer::P1Code(p) == P1_RESULT; }));
    // The numbers are little-endian: code 3 in two bytes, then command id 63 (3f), mid 9 and
    // result 0 in four bytes each. That makes 14 bytes, and 21 characters of text bring it to 35.
    const QByteArray started = QByteArray::fromHex("0300" "3f000000" "09000000" "00000000") + "Muxer command started";
    QCOMPARE(started.size(), 35);
    // Using first() also demands that the answer comes before any status packet.
    QCOMPARE(gui->Received().first(), started);

    // The confirmed lists, as the session reports them once the mixer has applied them.
    P1StatusChannel expected = a;
    expected.form = 1;
    expected.listen = {b.session};
    expected.talk = {};
    QByteArray expectedBytes;
    expected.Write(expectedBytes);
    auto statusOf = [&](quint32 session) {
        QList<QByteArray> found;
        // After the head of 10 bytes come the form byte and, at offset 11, the session id; the
        // size test keeps the read inside the packet.
        for (const QByteArray& p : gui->Received())
            if (TpktPeer::P1Code(p) == P1_SESSION_STATUS && p.size() > 15 && readUInt32LE(p, 11) == session)
                found << p;
        return found;
    };
    QTRY_VERIFY(!statusOf(a.session).isEmpty());
    // The first 10 bytes, code, command id and mid, belong to the single packet, so the comparison
    // starts after them.
    QCOMPARE(statusOf(a.session).last().mid(10), expectedBytes.mid(10));
    QTRY_VERIFY(!statusOf(b.session).isEmpty());
    P1StatusChannel peer;
    QVERIFY(P1StatusChannel::Read(statusOf(b.session).last(), peer));
    // The link shows on both sides: a lists b, and b lists a.
    QCOMPARE(peer.listen, QVector<quint32>{a.session});

    // Audio put into a's slot comes out of the mixer into b's slot.
    const QByteArray frame(64, char(0x2A));
    auto heard = [&] { return destination->Frames().contains(frame); };
    // The frame must be absent beforehand, or hearing it later would prove nothing.
    QVERIFY(!heard());
    for (int i = 0; i < 10; ++i)
        source->HandAudioToMixer(new QByteArray(frame));
    QTRY_VERIFY(heard());

    // Disconnect: both lists empty.
    gui->Received().clear();
    gui->Send(MuxPacket(64, 10, 1, a.session, {}, {}));
    P1Result result;
    QVERIFY(gui->WaitResult(64, result));
    QCOMPARE(result.result, 0u);
    QCOMPARE(result.text, QByteArray("Muxer command started"));
    // Status packets of both sessions are awaited before the frame count is taken, so that the
    // disconnect has been applied when the baseline is set.
    QTRY_VERIFY(!statusOf(b.session).isEmpty());
    QVERIFY(P1StatusChannel::Read(statusOf(b.session).last(), peer));
    QVERIFY(peer.listen.isEmpty());
    QTRY_VERIFY(!statusOf(a.session).isEmpty());
    const int frames = destination->FrameCount();
    for (int i = 0; i < 10; ++i)
        source->HandAudioToMixer(new QByteArray(frame));
    QTest::qWait(120); // 15 mixer steps: enough for the audio to have arrived, were b still connected
    QCOMPARE(destination->FrameCount(), frames);
}

void TestChannelProcessor::guiPresenceStatisticsAndVersionsReachTheAgent()
{
    // The agent keeps every message, so the last one is the current state. The empty result covers
    // the time before the first arrives.
    auto lastTerminalStatus = [&] {
        const QList<QByteArray> found = m_agent->Messages(P2Protocol::P2_TERMINAL_STATUS);
        return found.isEmpty() ? QByteArray() : found.last();
    };
    QTRY_VERIFY(!lastTerminalStatus().isEmpty());
    QCOMPARE(quint8(lastTerminalStatus().at(1)), quint8(0)); // no GUI yet (initial state)

    auto gui = ConnectGui();
    QVERIFY(gui);
    // Present and working: 128 + 1.
    QTRY_COMPARE(quint8(lastTerminalStatus().at(1)), quint8(0x81));

    // The start value is larger than 32 bits can hold (4294967295), so a truncated field would
    // show. Channel 7 is not configured here, yet its number must arrive unchanged.
    P1StatisticFix stat;
    stat.head.cid = 71;
    stat.flags = 2;
    stat.chan_id = 7;
    stat.start = 1700000000123ULL;
    stat.dur = 42;
    stat.button = "Tower";
    stat.called = "sip:300@10.0.0.3";
    QByteArray packet;
    stat.Write(packet);
    gui->Send(packet);
    QTRY_COMPARE(m_agent->Messages(P2Protocol::P2_STATISTIC).size(), 1);
    P2Protocol::P2FixStatistic forwarded;
    QVERIFY(P2Protocol::P2FixStatistic::Read(m_agent->Messages(P2Protocol::P2_STATISTIC).first(), forwarded));
    QCOMPARE(int(forwarded.flags), 2);
    QCOMPARE(forwarded.chan_id, 7u);
    QCOMPARE(forwarded.start, 1700000000123ULL);
    QCOMPARE(forwarded.dur, 42u);
    QCOMPARE(forwarded.button, QByteArray("Tower"));
    QCOMPARE(forwarded.called, QByteArray("sip:300@10.0.0.3"));

    P1CMDGuiVersion version;
    // Major, minor and patch differ, so exchanged fields would be noticed.
    version.major = 3;
    version.minor = 2;
    version.patch = 1;
    version.build = 777;
    version.is64bit = 1;
    version.debug = 1;
    version.status = 9;
    packet.clear();
    version.Write(packet);
    gui->Send(packet);
    auto lastVersions = [&] {
        P2Protocol::P2HwSwInfo info;
        const QList<QByteArray> found = m_agent->Messages(P2Protocol::P2_VERSIONS);
        if (found.isEmpty() || !P2Protocol::P2HwSwInfo::Read(found.last(), info))
            return P2Protocol::P2HwSwInfo();
        return info;
    };
    // A version record may reach the agent before the GUI has reported its own; g_ver_present
    // tells when that part is filled in.
    QTRY_VERIFY(lastVersions().g_ver_present);
    const P2Protocol::P2HwSwInfo info = lastVersions();
    // 7 is the hardware id that init() passed to Start.
    QCOMPARE(info.hardID, 7u);
    QCOMPARE(int(info.s_ver.is64bit), 1);
    QCOMPARE(int(info.s_ver.debug), 0);
    QCOMPARE(int(info.g_ver.major), 3);
    QCOMPARE(int(info.g_ver.minor), 2);
    QCOMPARE(int(info.g_ver.patch), 1);
    QCOMPARE(int(info.g_ver.build), 777);
    QCOMPARE(int(info.g_ver.is64bit), 1);
    QCOMPARE(int(info.g_ver.debug), 1);
    QCOMPARE(int(info.g_ver.status), 9);

    // A dynamic variable goes to the agent byte for byte, and the GUI hears it was taken.
    P2Protocol::P2DynVar variable;
    variable.code = 1;
    variable.oid = "1.3.6.1.4.1.99.1";
    variable.oid_type = 's';
    variable.oid_var = "on";
    P1CMDP2ForwardDynVar forward;
    forward.head.cid = 72;
    forward.body = variable.Body();
    packet.clear();
    forward.Write(packet);
    gui->Send(packet);
    P1Result result;
    QVERIFY(gui->WaitResult(72, result));
    QCOMPARE(result.result, 0u);
    // The expected message is built from the same body that the GUI sent, so a change on the way
    // breaks the match. The count below rules out a second copy.
    const QByteArray ours = P2Protocol::MakeDynVarMessage(variable.Body());
    QTRY_VERIFY(m_agent->Messages(P2Protocol::P2_DYN_VAR).contains(ours));
    // Besides it only the server's own alarm variable, which it sends on every connection.
    const QList<QByteArray> variables = m_agent->Messages(P2Protocol::P2_DYN_VAR);
    QCOMPARE(variables.count(ours), 1);
    for (const QByteArray& other : variables)
        QVERIFY(other == ours || other.contains(QByteArray(P2Protocol::AlarmOid)));

    // The GUI goes: no GUI, the state back to worked.
    gui->Socket()->disconnectFromHost();
    // 0x81 without the 128 for GUI presence leaves 0x01.
    QTRY_COMPARE(quint8(lastTerminalStatus().at(1)), quint8(0x01));
}

void TestChannelProcessor::radioFlagsReachTheGuiInTheInformationRecord()
{
    AddRadioChannel();
    auto gui = ConnectGui();
    QVERIFY(gui);
    const P1StatusChannel up = RadioUp(*gui, 81);
    QVERIFY(up.session != 0);

    gui->Received().clear();
    // The message carries the id of the signalling slot, which ties it to the session expected in
    // the record below.
    auto* msg = new SlotRtpMSG(Manager()->Session(up.session)->SignallingSlot()->SlotId());
    msg->P = 1;
    msg->R = 1;
    msg->own = 1;
    msg->priority = 1;
    msg->infoKind = 1;
    msg->Pw = 1;
    msg->S = 1;
    msg->liStatus = 0x0102;
    StandIn::Rtp(Manager()->EngineFactory())->PostSlotMessage(msg);

    QVERIFY(gui->WaitFor([](const QByteArray& p) { return TpktPeer::P1Code(p) == P1_SESSION_INFO; }));
    QByteArray info;
    for (const QByteArray& p : gui->Received())
        if (TpktPeer::P1Code(p) == P1_SESSION_INFO)
            info = p;
    QByteArray body;
    AppendUInt32(up.session, body);
    // form 2, session, kind 1, count 4, flags P+2R+8(own PTT)+16*priority, Pw+64*S, li
    const QByteArray expected = QByteArray::fromHex("02") + body + QByteArray::fromHex("0100" "0400" "1b" "41" "0201");
    QCOMPARE(info.mid(10), expected);
}

void TestChannelProcessor::startsWithPathSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // The empty row exercises the guard before at(0), and the relative row shows that a separator
    // further along does not count.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "/dev" << true;
    QTest::newRow("backslash") << "\\dev" << true;
    QTest::newRow("relative") << "dev/x" << false;
}

void TestChannelProcessor::startsWithPathSeparator()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(StartsWithPathSeparator(text), expected);
}

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file, and
// its meta-object code needs that definition in the same translation unit.
ZEDI_TEST_GUILESS_MAIN(TestChannelProcessor)
#include "tst_channelprocessor.moc"

/*
 * Owns the media side of the server: a mixer thread, an engine factory and an event queue, and
 * above them the call sessions that clients or peers open on configured channels. A client command
 * is checked for a running restart, looked up by session or channel and handed to a session, which
 * asks for engine work through signals that end in MakeSlotCMD or in the mixer methods. Answers
 * return as posted events and are sorted out in event(), so the session and slot maps are changed
 * on the manager's thread while the mixer thread only posts. A restart first lets the sessions
 * end, or forces them to, and then runs Shutdown, Start and RegisterSignallingPoints in that
 * order. Channel records count the sessions in use, and creation and DestroySession must stay
 * balanced for the capacity check to hold.
 */
#include "channelmanager/channelmanager.h"

#include "log/onepassargs.h"
#include "log/shortestfloat.h"

#include <QCoreApplication>
#include <climits>
#include <memory>
#include <QRegularExpression>
#include <QThread>
#include <QTimerEvent>

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/custommediaslot.h"
#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotmsgevent.h"
#include "callmanager/factory/enginefactory.h"
#include "callmanager/file/voicefilepaths.h"
#include "callmanager/mixer/contextmixer.h"
#include "callmanager/mixer/mixercommand.h"
#include "callmanager/mixer/muxmsgevent.h"
#include "channelmanager/channelsession.h"
#include "settings/channelconfig.h"
#include "settings/serversettings.h"
#include "settings/signallingpointconfig.h"

using namespace EngineNamespace;
using namespace P1Protocol;

namespace {

// The longest address a session takes (UTF-8 bytes): the longest path the system opens. A longer
// one, a voice file's name from the settings above all, is refused whole: cut, it would name
// another file (or end inside a character).
constexpr int MaxAddressBytes = PATH_MAX - 1;

} // namespace

CChannelManager::CChannelManager(CServerSettings* settings, uint hardwareId, QObject* parent)
    : QObject(parent), m_settings(settings), m_positionStatus(QStringLiteral("FREE"))
{
    m_peerLog.SetRate(LogSubsystem::LogRepeatLimiter::DefaultLinesPerInterval, LogSubsystem::LogRepeatLimiter::FloodIntervalMs);
    // Registered once per process; the queue and the mixer completion post exactly these.
    CEngineEventTypes::MuxDone();
    CEngineEventTypes::SlotMessage();

    m_terminalStatus = P2Protocol::P2TerminalStatus();

    m_hwsw.hardID = hardwareId;
    quint8 debug = 0;
    quint8 is64bit = 0;
    ReadBuildVersion(m_hwsw.s_ver.major, m_hwsw.s_ver.minor, m_hwsw.s_ver.patch, m_hwsw.s_ver.build, debug, is64bit,
                     m_hwsw.s_ver.status);
    m_hwsw.s_ver.is64bit = 1;
    m_hwsw.s_ver.debug = 0;
    m_hwsw.g_ver_present = false;
}

// Engines, mixer and queue go first, while the sessions they may still refer to exist. The channel
// records go next and the sessions last.
CChannelManager::~CChannelManager()
{
    if (m_drainTimer != 0)
        killTimer(m_drainTimer);
    // After a finished Shutdown all three pointers are null, so it is not run a second time here.
    // Any one of them left is enough to need it, since Shutdown checks each pointer by itself.
    if (m_factory || m_mixer || m_queue)
        Shutdown();
    ClearChannelTable();
    const QList<CChannelSession*> sessions = m_sessions.values();
    // The map is emptied before the first delete, and each session is disconnected before its own,
    // so nothing a dying session emits reaches this half-destroyed object or finds a deleted
    // session in the map.
    m_sessions.clear();
    for (CChannelSession* cs : sessions) {
        disconnect(cs, nullptr, this, nullptr);
        delete cs;
    }
}

// ---- lifecycle ----

void CChannelManager::Start()
{
    // The order is fixed by what depends on what: the factory is built from the mixer's slot
    // interface and the queue, so both must exist before it. Shutdown releases them the other way
    // round.
    m_queue = new CChannelManagerQueue<SlotMSG>(this);
    Log(1, QStringLiteral("Manager Queue - created"));

    m_mixer = new ContextMixerNamespace::CContextMixer();
    // Told on the mixer thread; handled here.
    ContextMixerNamespace::CContextMixer* mixer = m_mixer;
    // The notifier carries the mixer's address along, because the queued call may be handled after
    // a restart has put another mixer in place. OnMixerOverload only compares that address and
    // never follows it.
    m_mixer->SetOverloadNotifier([this, mixer](bool overloaded, const QString& line) {
        QMetaObject::invokeMethod(this, [this, mixer, overloaded, line] { OnMixerOverload(mixer, overloaded, line); },
                                  Qt::QueuedConnection);
    });
    // Started only after the notifier is set, so the mixer thread never runs while the notifier is
    // being replaced.
    m_mixer->start(QThread::TimeCriticalPriority);
    Log(1, QStringLiteral("Manager Mixer - created"));

    m_factory = new EngineFactoryNamespace::CEngineFactory(m_mixer->SlotInterface(), m_queue);
    connect(m_factory, &EngineFactoryNamespace::CEngineFactory::DoLogMSG, this, &CChannelManager::LogMSGRedirector);
    // An empty text means the alarm is over. The flag remembers an alarm still standing, so that
    // Shutdown can withdraw it when the factory that raised it is gone.
    connect(m_factory, &EngineFactoryNamespace::CEngineFactory::ResourceAlarm, this, [this](const QString& text) {
        m_sipAlarm = !text.isEmpty();
        emit SipAlarm(text);
    });
    Log(1, QStringLiteral("Manager Engine Factory - created"));

    emit SaveP2Status(m_hwsw);
}

// Takes down whatever Start built: the mixer is suspended, the factory shut down and deleted, then
// the mixer stopped and deleted, and the queue last because the factory was given it. Each step
// tests its own pointer, so a partly built manager is handled as well.
void CChannelManager::Shutdown()
{
    // The factory serves events while it waits for the SIP engine; a second call from there
    // must not take down what the first one is still using.
    if (m_shuttingDown)
        return;
    m_shuttingDown = true;

    if (m_mixer) {
        // The mixer object must outlive the factory, which works on its slot interface. That is
        // why it is only suspended here and stopped further down, once the factory has been
        // deleted.
        m_mixer->Suspend();
        Log(1, QStringLiteral("Manager Mixer - suspended"));
    }
    if (m_factory) {
        m_factory->Shutdown();
        Log(1, QStringLiteral("Manager Engine Factory - shutdowned"));
        EngineFactoryNamespace::CEngineFactory* factory = m_factory;
        // Cleared before the delete, so that a call arriving while the factory is being destroyed
        // sees no factory; MakeSlotCMD then answers MediaUnknown instead of using a dying object.
        m_factory = nullptr;
        delete factory;
        Log(1, QStringLiteral("Manager Engine Factory - destroyed"));
        // Its engines are gone, and their alarm with them.
        if (m_sipAlarm) {
            m_sipAlarm = false;
            emit SipAlarm(QString());
        }
    }
    if (m_mixer) {
        m_mixer->Stop();
        delete m_mixer;
        m_mixer = nullptr;
        Log(1, QStringLiteral("Manager Mixer - destroyed"));
        // The mixer that reported the overload no longer exists, and a late report from it is
        // ignored by OnMixerOverload, so the alarm has to be withdrawn here or it would stay on.
        if (m_mixerAlarm) {
            m_mixerAlarm = false;
            emit MixerAlarm(QString());
        }
    }
    if (m_queue) {
        delete m_queue;
        m_queue = nullptr;
        Log(1, QStringLiteral("Manager Queue - destroyed"));
    }
    // Lowered again because the same object is started and shut down once per restart.
    m_shuttingDown = false;
}

// Receives the posted results of engines and mixer. The casts rest on the event type alone, so
// nothing but the matching event class may be posted under these types.
bool CChannelManager::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == CEngineEventTypes::SlotMessage()) {
        OnSlotMessage(static_cast<SlotMSGEvent<SlotMSG>*>(e)->Message());
        return true;
    }
    // Success and failure carry the same kind of context; which of the two event types arrived is
    // the only record of the result, and it becomes the ok argument.
    if (type == CEngineEventTypes::MuxDone() || type == CEngineEventTypes::MuxFailed()) {
        OnMuxFinished(static_cast<CMuxMSGEvent*>(e)->Context(), type == CEngineEventTypes::MuxDone());
        return true;
    }
    // Timers, deferred deletion and queued calls still need the base class.
    return QObject::event(e);
}

void CChannelManager::LogMSGRedirector(int LogLevel, const QString& msg) { emit DoLogMSG(LogLevel, msg); }

void CChannelManager::ProcessNetworkIFChange(const QNetworkInterface& ni)
{
    // Which interface changed does not matter here: the factory is asked to bring its local
    // addresses up to date as a whole.
    Q_UNUSED(ni);
    if (m_factory)
        m_factory->UpdateLocalAddresses();
}

// Returns true only if the restart was completed within this call. With sessions still up it
// starts draining them and returns false; OnReady2DestroyChannel calls it again for each session
// that ends, and the call that finds the map empty does the work.
bool CChannelManager::RestartManager()
{
    if (m_cycleBusy || m_shuttingDown) {
        // Asked again from inside a running restart: the first finishes, then this one runs.
        m_restartAgain = true;
        return false;
    }
    if (!m_sessions.isEmpty()) {
        BeginRestart();
        return false;
    }

    // True when a drain came before this call. Only then is LongRestarted emitted at the end; a
    // restart that found no sessions reports itself through the return value.
    const bool wasRestarting = m_restarting;
    m_restarting = true;
    // The sessions are gone, so the deadline has no purpose. It must not fire during the cycle
    // either, as Shutdown may serve events.
    EndDrainTimer();
    do {
        // Cleared before the cycle and tested after it, so a request arriving in between causes
        // one more pass. Three requests during one pass still cause only one more, which is enough
        // because each pass loads the settings anew.
        m_restartAgain = false;
        Log(3, QStringLiteral("INFO: CHANNEL MANAGER STOPPED"));
        // While this is set, a session that ends does not start a restart from
        // OnReady2DestroyChannel, and RestartManager only notes the request.
        m_cycleBusy = true;
        Shutdown();
        Start();
        // Needs the factory that Start has just made, and fills the channel table that every new
        // session is checked against.
        RegisterSignallingPoints();
        m_cycleBusy = false;
    } while (m_restartAgain);
    // Lowered before the signals below, so that whoever reacts to them by activating a channel is
    // not refused as restarting.
    m_restarting = false;
    if (wasRestarting)
        emit LongRestarted();
    Log(3, QStringLiteral("INFO: CHANNEL MANAGER STARTED"));
    PublishPresence();
    if (m_factory)
        m_factory->NotifyGuiReady();
    return true;
}

// Starts the drain phase. The steps are ordered for sessions that end at once, inside
// DeactivateAllSessions: the flag must be up for their end to lead back to RestartManager, and the
// timer must already run so that RestartManager can stop it. Started afterwards, it would outlive
// a finished restart.
void CChannelManager::BeginRestart()
{
    // Already draining: the calls made for each ended session, and repeated requests, neither
    // extend the deadline nor deactivate the sessions again.
    if (m_restarting)
        return;
    m_restarting = true;
    // A negative timeout means no deadline: the restart then waits until the last session has
    // ended by itself. Zero lets the timer fire as soon as the event loop runs again.
    if (m_drainTimeoutMs >= 0)
        m_drainTimer = startTimer(m_drainTimeoutMs);
    DeactivateAllSessions();
}

void CChannelManager::EndDrainTimer()
{
    // Zero marks that no timer is running; startTimer gives a running timer a nonzero id.
    if (m_drainTimer != 0) {
        killTimer(m_drainTimer);
        m_drainTimer = 0;
    }
}

void CChannelManager::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == m_drainTimer) {
        // A QObject timer repeats until it is killed, so it is ended first to make the deadline a
        // single shot.
        EndDrainTimer();
        ForceEndRemainingSessions();
        return;
    }
    QObject::timerEvent(e);
}

// The deadline's action. Sessions are not deleted here: each is told to terminate and leaves
// through its usual end signal, which also carries the restart on.
void CChannelManager::ForceEndRemainingSessions()
{
    if (!m_restarting || m_sessions.isEmpty())
        return;
    Log(0, QStringLiteral("ERROR: CHANNEL MANAGER RESTART - %1 SESSION(S) DID NOT END, ENDED NOW").arg(m_sessions.size()));
    // Works on a copy of the ids and looks each one up again, because ending one session can
    // change the map, and even complete the restart, before the loop is through.
    const QList<uint> ids = m_sessions.keys();
    for (uint id : ids) {
        CChannelSession* cs = m_sessions.value(id, nullptr);
        if (cs)
            cs->ForceTerminate();
    }
}

// ---- signalling points and channel table ----

quint16 CChannelManager::ChannelCapacity(const CChannelConfig* channel) const
{
    // The number of sessions a channel may hold at once, read from its signalling point. A missing
    // point gives 1, and so does text that is not a whole number from 0 to 65535: "30" gives 30,
    // while "abc", "-1" and "70000" give 1. A plain "0" is accepted and closes the channel, as 0
    // used is already not below 0.
    const CSignallingPointConfig* point = channel ? channel->SignallingPoint() : nullptr;
    if (!point)
        return 1;
    bool ok = false;
    const quint16 capacity = point->Value(QStringLiteral("Capacity")).toUShort(&ok, 10);
    return ok ? capacity : quint16(1);
}

// Compares the names exactly. If several channels use the same connection, the first in the order
// of the settings is returned; null means that none does.
CChannelConfig* CChannelManager::FindChannelByConnection(const QString& pointName) const
{
    for (int i = 0; i < m_settings->ChannelCount(); ++i) {
        CChannelConfig* channel = m_settings->ChannelAt(i);
        if (channel && channel->ConnectionName() == pointName)
            return channel;
    }
    return nullptr;
}

// The records belong to this table, but the channels they point to belong to the settings and are
// not deleted here.
void CChannelManager::ClearChannelTable()
{
    qDeleteAll(m_channels);
    m_channels.clear();
}

// Reads the settings again and rebuilds the channel table and the factory's list of points from
// them. Every count starts at zero, so no session may exist at this time; RestartManager gets here
// only with an empty session map.
void CChannelManager::RegisterSignallingPoints()
{
    // The records hold pointers to channels of the settings, so they must go before the channel
    // list behind them is cleared.
    ClearChannelTable();
    m_settings->ClearChannels();
    m_settings->ClearSignallingPoints();
    m_settings->Load();
    PrintConfiguration();
    // Each point's own voice file is known before the point's first session: a recording of the
    // player pool that names one (an alarm's announcement too) never writes over it.
    for (int i = 0; i < m_settings->SignallingPointCount(); ++i) {
        const CSignallingPointConfig* point = m_settings->SignallingPointAt(i);
        const QString file = point && point->Kind() == CSignallingPointConfig::VoiceFile ? point->Value(QStringLiteral("FileName")) : QString();
        if (!file.isEmpty())
            VoiceFilePaths::AllowConfiguredName(file, point->Name());
    }

    if (m_factory)
        m_factory->ResetSignallingPoints();

    for (int i = 0; i < m_settings->ChannelCount(); ++i) {
        CChannelConfig* channel = m_settings->ChannelAt(i);
        if (!channel)
            continue;
        const CSignallingPointConfig* point = channel->SignallingPoint();
        quint16 capacity = ChannelCapacity(channel);
        // A radio point gets room for at least two sessions: a missing capacity, which counts as
        // 1, becomes 2, while a configured 5 stays 5.
        if (point && point->Kind() == CT_RADIO && capacity < 2)
            capacity = 2;

        auto* record = new CChannelRecord;
        record->capacity = capacity;
        record->used = 0;
        record->channel = channel;
        // If the settings hold the same channel id twice, the later channel replaces the earlier
        // one. insert() would only overwrite the pointer, so the old record is freed first.
        delete m_channels.value(channel->ChannelId(), nullptr);
        m_channels.insert(channel->ChannelId(), record);

        // The loop runs over channels, not points: a point that no channel names is not
        // registered, and one named by two channels is passed to the factory twice. A channel
        // whose connection is unknown keeps its record but registers nothing.
        const CSignallingPointConfig* registered = m_settings->FindSignallingPoint(channel->ConnectionName());
        if (!registered)
            continue;
        const int kind = registered->Kind();
        // Only the kinds 0 to 4 are passed on as they are. Anything else, such as 7 or -1, becomes
        // 99, so the narrowing to eight bits cannot turn it into a valid kind.
        const quint8 engineKind = kind >= 0 && kind <= 4 ? quint8(kind) : quint8(99);
        // The factory is given just the low three bits of the log level, a value from 0 to 7: a
        // level of 11 arrives as 3.
        if (m_factory
            && m_factory->RegisterSignallingPoint(engineKind, registered->Name(), registered->Entries(),
                                                  m_settings->LogLevel() & 7)) {
            Log(0, QStringLiteral("Register signalling point: OK [type=%1, name=%2]")
                       .arg(ChannelTypeText(quint32(kind)), registered->Name()));
        }
    }

    // Told once, after the last channel, so the factory can rely on having the complete list.
    if (m_factory)
        m_factory->SignallingPointsRegistered();
}

// Makes a registration entry fit for the log. "UACRegister1=user:a:b:60@host" becomes
// "UACRegister1=user:***:60@host": the login ends at the first colon, and the password group takes
// as much as it can, so a password with colons in it is hidden whole. The three stars do not
// depend on the password's length. Entries with other keys are returned unchanged.
QString CChannelManager::MaskRegistrationPassword(const QString& entry)
{
    static const QRegularExpression keyPattern(QStringLiteral("^UACRegister\\d+="),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch key = keyPattern.match(entry);
    if (!key.hasMatch())
        return entry;
    const QString value = entry.mid(key.capturedLength());
    // The password is whatever stands between the login and the ":<interval>@" before the registrar.
    static const QRegularExpression valuePattern(QStringLiteral("^([^:]*):(.*):(\\d*@.*)$"));
    const QRegularExpressionMatch parts = valuePattern.match(value);
    if (parts.hasMatch())
        return key.captured(0) + parts.captured(1) + QStringLiteral(":***:") + parts.captured(3);
    // Reached when the part with interval and registrar does not match, as in "user:secret".
    // Everything after the first colon is replaced, which gives "user:***".
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return entry;
    // Not the usual form: keep only the login.
    return key.captured(0) + value.left(colon) + QStringLiteral(":***");
}

// Runs right after the settings are loaded and before anything is registered, so the log shows the
// configuration as read even if a registration fails later.
void CChannelManager::PrintConfiguration()
{
    for (int i = 0; i < m_settings->SignallingPointCount(); ++i) {
        const CSignallingPointConfig* point = m_settings->SignallingPointAt(i);
        Log(1, QStringLiteral("-----------"));
        // The name and the type are given in one arg() call, which fills both markers in a single
        // pass. With separate calls, a name containing "%3" would take the place meant for the
        // type.
        Log(1, QStringLiteral("Connection %1 [Name=<%2>, Type=%3]")
                   .arg(i)
                   .arg(point->Name(), ChannelTypeText(quint32(point->Kind()))));
        // Entries are written only through the mask, since a registration entry holds a password.
        for (const QString& entry : point->Entries())
            Log(1, MaskRegistrationPassword(entry));
        Log(1, QStringLiteral("-----------"));
    }
    Log(1, QStringLiteral("~~~~~~~~~~~"));
    for (int i = 0; i < m_settings->ChannelCount(); ++i) {
        const CChannelConfig* channel = m_settings->ChannelAt(i);
        Log(1, QStringLiteral("Channel [ID=%1, GID=%2, Name=%3, Connection=%4]")
                   .arg(channel->ChannelId())
                   .arg(channel->GroupId())
                   .arg(channel->GroupName(), channel->ConnectionName()));
    }
    Log(1, QStringLiteral("~~~~~~~~~~~"));
}

// ---- sessions ----

void CChannelManager::ProcessOnActivateChannel(const P1ActivateChannel& cmdRec, uint& error_code)
{
    // Serves two requests in one. With a session number it passes the command to that existing
    // session, which answers an incoming call; with 0 it opens a new outgoing session on the given
    // channel.
    const QString ids = QStringLiteral("(sess=%1, mode=%2, chan=%3)").arg(cmdRec.session).arg(cmdRec.mode).arg(cmdRec.channel);
    if (m_restarting || CommandsBlocked()) {
        error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
        Log(3, QStringLiteral("CMD: Activate Call %1- FAIL (restarting)").arg(ids));
        return;
    }
    // From here on error_code holds the failure that fits the next step, so an early return
    // already leaves the right answer. The session overwrites it once it takes over.
    error_code = P1R_CID_NOT_FOUND;
    Log(3, QStringLiteral("CMD: Activate Call %1- OK (start process)").arg(ids));

    if (cmdRec.session != 0) {
        error_code = P1R_SESSION_NOT_FOUND;
        CChannelSession* cs = m_sessions.value(cmdRec.session, nullptr);
        if (cs) {
            Log(3, QStringLiteral("CMD: Activate Incoming Call (sess=%1, mode=%2)").arg(cmdRec.session).arg(cmdRec.mode));
            cs->ProcessOnActivateChannel(cmdRec, error_code);
        }
        return;
    }

    CChannelRecord* record = m_channels.value(cmdRec.channel, nullptr);
    if (!record) {
        Log(0, QStringLiteral("ERROR: Activate Call (chan=%1)- FAIL (unknown channel ID)").arg(cmdRec.channel));
        error_code = P1R_CID_NOT_FOUND;
        return;
    }
    // With a capacity of 2, a channel at 1 used passes and one at 2 is refused. All the refusals
    // come before the count is raised and the session created, so none of them has anything to
    // undo.
    if (record->used >= record->capacity) {
        Log(0, QStringLiteral("ERROR: Activate Call (chan=%1)- FAIL (capacity overflow)").arg(cmdRec.channel));
        error_code = P1R_NO_MORE_CHANNELS;
        return;
    }
    if (!MixerAdmits(QStringLiteral("ERROR: Activate Call (chan=%1)- FAIL").arg(cmdRec.channel))) {
        error_code = P1R_NO_MORE_CHANNELS;
        return;
    }
    // The command is constant, so the configured addresses are written into a copy. Where the
    // settings name a target, it takes precedence over what the client sent.
    P1ActivateChannel copy = cmdRec;
    FillAddressesFromConnection(copy, record->channel);
    // Measured after the configured addresses are filled in, and in bytes, not characters. With a
    // PATH_MAX of 4096 the limit is 4095: 2047 Cyrillic letters at two bytes each pass with 4094,
    // and 2048 are refused.
    const int longest = qMax(copy.called.size(), copy.caller.size());
    if (longest > MaxAddressBytes) {
        Log(0, QStringLiteral("ERROR: Activate Call (chan=%1)- FAIL (address of %2 bytes, more than %3)")
                   .arg(cmdRec.channel)
                   .arg(longest)
                   .arg(MaxAddressBytes));
        error_code = P1R_BAD_PARAMS;
        return;
    }
    // Counted from here until DestroySession lowers it again; every session in the map stands for
    // one unit of its channel's count.
    ++record->used;
    const CSignallingPointConfig* point = record->channel->SignallingPoint();
    auto* cs = new CChannelSession(record->channel->ChannelId(), point ? point->Kind() : 99,
                                   record->channel->ConnectionName(), false, this);
    Log(3, QStringLiteral("INF: Create Outgoing Call Session (chan=%1, ssn=%2, used=%3, capability=%4, conn=%5)- OK")
               .arg(cmdRec.channel)
               .arg(cs->SessionId())
               .arg(record->used)
               .arg(record->capacity)
               .arg(record->channel->ConnectionName()));
    // The session must be connected and in the map before it starts. Starting can emit commands at
    // once, and even its end, and OnReady2DestroyChannel ignores a session that the map does not
    // hold.
    ConnectSession(cs);
    m_sessions.insert(cs->SessionId(), cs);
    cs->ProcessOnActivateChannel(copy, error_code);
}

// Asks the mixer whether one more session fits beside those already in the map, and logs and
// counts a refusal. Without a mixer there is no load to judge, and the answer is yes. The text
// passed in becomes the beginning of the log line.
bool CChannelManager::MixerAdmits(const QString& what)
{
    // Every session adds streams to the mixer: past what it serves, new ones are refused so
    // that the calls already up keep their audio.
    if (!m_mixer || m_mixer->TakeAdmission(m_sessions.size()))
        return true;
    ++m_refusedForOverload;
    // Admitted by the load but not with what the sessions there will cost: the mixer is at its bound.
    // Refused for audio lost before the mixing while the mixer's own load is low: the figure alone would mislead.
    const QString state = m_mixer->AdmitsSessions()                              ? QStringLiteral("mixer at its bound")
                          : !m_mixer->Overloaded() && m_mixer->LossWindows() > 0 ? QStringLiteral("mixer cutting late audio")
                                                                                 : QStringLiteral("mixer overloaded");
    // Calls from peers reach this as often as they come.
    PeerLog(ZEDI_LOG_SITE, 0,
            OnePass(QStringLiteral("%1 (%2: %3 % of its step time used; %4 new sessions refused so far)"), what, state,
                    m_mixer->AdmissionLoadPercent(), m_refusedForOverload));
    return false;
}

// Runs on the manager's thread as a queued call. The line is logged in any case, while the alarm
// follows only the mixer now in use, as the sender may have been deleted since; its address is
// therefore only compared.
void CChannelManager::OnMixerOverload(const void* mixer, bool overloaded, const QString& line)
{
    Log(0, line);
    // A word of a mixer already taken down is no alarm of the one there is.
    if (!m_mixer || mixer != m_mixer)
        return;
    m_mixerAlarm = overloaded;
    // The alarm text is the log line without its leading word: "ERROR: load too high" is shown as
    // "load too high". An empty text takes the alarm back.
    emit MixerAlarm(overloaded ? line.mid(line.indexOf(QLatin1String(": ")) + 2) : QString());
}

// Written as UTF-8, the encoding in which the session reads its addresses back for the engines.
void CChannelManager::FillAddressesFromConnection(P1ActivateChannel& rec, const CChannelConfig* channel) const
{
    const CSignallingPointConfig* point = channel ? channel->SignallingPoint() : nullptr;
    if (!point)
        return;
    // What the two addresses mean depends on the kind of point. Kinds not listed here keep the
    // addresses the client sent.
    switch (point->Kind()) {
    case CT_VEXA:
        rec.called = point->Value(QStringLiteral("Location")).toUtf8();
        break;
    case CT_RADIO: {
        const QString remote = point->Value(QStringLiteral("RemoteAddress"));
        // Cleared first, so a remote address without a colon leaves the field empty instead of
        // keeping the client's value.
        rec.called.clear();
        // Splits at the first colon and puts the port in front of the host: "host:5004" becomes
        // "RADIO-PORT-5004@host".
        const int colon = remote.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rec.called = QStringLiteral("%1%2@%3")
                             .arg(QStringLiteral("RADIO-PORT-"), remote.mid(colon + 1), remote.left(colon))
                             .toUtf8();
        rec.caller = point->Value(QStringLiteral("LocalAddress")).toUtf8();
        break;
    }
    case CT_FILE: {
        const QString file = point->Value(QStringLiteral("FileName"));
        // A point without a file of its own leaves the name from the command in place, so the
        // client can choose the file.
        if (!file.isEmpty()) {
            rec.called = file.toUtf8();
            VoiceFilePaths::AllowConfiguredName(file, point->Name());
        }
        break;
    }
    case CT_AUDIO:
        // For a sound card the called side is the output device and the calling side the input
        // device.
        rec.called = point->Value(QStringLiteral("OutDevice")).toUtf8();
        rec.caller = point->Value(QStringLiteral("InDevice")).toUtf8();
        break;
    default:
        break;
    }
}

// The counterpart for calls coming from a peer. Null covers a restart, a missing channel, an
// unknown one and a full one alike, without saying which. The session returned is already counted,
// connected and in the map, but nothing has been started on it yet.
CChannelSession* CChannelManager::CreateIncomingSession(CChannelConfig* channel)
{
    if (m_restarting || CommandsBlocked() || !channel)
        return nullptr;
    CChannelRecord* record = m_channels.value(channel->ChannelId(), nullptr);
    if (!record || record->used >= record->capacity)
        return nullptr;
    ++record->used;
    const CSignallingPointConfig* point = channel->SignallingPoint();
    auto* cs = new CChannelSession(channel->ChannelId(), point ? point->Kind() : 99, channel->ConnectionName(), true,
                                   this);
    Log(3, QStringLiteral("INF: Create Incoming Call Session (chan=%1, ssn=%2, used=%3, capability=%4)- OK")
               .arg(channel->ChannelId())
               .arg(cs->SessionId())
               .arg(record->used)
               .arg(record->capacity));
    ConnectSession(cs);
    m_sessions.insert(cs->SessionId(), cs);
    return cs;
}

// The session's only ties to the manager are made here, and one disconnect in DestroySession
// undoes them all. MakeSlotCMD finds the session through sender(), so slot commands have to arrive
// as this signal and not by way of another object.
void CChannelManager::ConnectSession(CChannelSession* cs)
{
    connect(cs, &CChannelSession::DoSlotCMD, this, &CChannelManager::MakeSlotCMD);
    connect(cs, QOverload<const P1InfoChannel&>::of(&CChannelSession::SendP1Packet), this,
            QOverload<const P1InfoChannel&>::of(&CChannelManager::SendP1Packet));
    connect(cs, QOverload<const P1Header&, unsigned int, const QString&>::of(&CChannelSession::SendP1Packet), this,
            QOverload<const P1Header&, unsigned int, const QString&>::of(&CChannelManager::SendP1Packet));
    connect(cs, QOverload<const P1StatusChannel&>::of(&CChannelSession::SendP1Packet), this,
            QOverload<const P1StatusChannel&>::of(&CChannelManager::SendP1Packet));
    connect(cs, &CChannelSession::Ready2Destroy, this, &CChannelManager::OnReady2DestroyChannel);
    connect(cs, &CChannelSession::DropMixer, this, &CChannelManager::MakeDropMixer);
    connect(cs, &CChannelSession::RTLMapMixer, this, &CChannelManager::MakeRTLMapMixer);
    Log(3, QStringLiteral("Channel session [chanID=%1, ssnID=%2] connected").arg(cs->ChannelId()).arg(cs->SessionId()));
}

void CChannelManager::ProcessOnDeactivateChannel(const P1DeactivateChannel& cmdRec, uint& error_code)
{
    // Unlike activation, this does not test m_restarting: while a restart waits for sessions to
    // end, a client may still end its own.
    if (CommandsBlocked()) {
        error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
        return;
    }
    error_code = P1R_SESSION_NOT_FOUND;
    CChannelSession* cs = m_sessions.value(cmdRec.session, nullptr);
    if (!cs) {
        Log(3, QStringLiteral("CMD: Deactivate Call (sess=%1, cause=%2)- FAIL (not found)")
                   .arg(cmdRec.session)
                   .arg(cmdRec.releaseCause));
        return;
    }
    Log(3, QStringLiteral("CMD: Deactivate Call (sess=%1, cause=%2, chan_id=%3)- OK (started)")
               .arg(cmdRec.session)
               .arg(cmdRec.releaseCause)
               .arg(cs->ChannelId()));
    cs->ProcessOnDeactivateChannel(cmdRec, error_code);
}

void CChannelManager::ProcessOnModifyActiveChannel(const P1ControlChannel& cmdRec, uint& error_code)
{
    if (CommandsBlocked()) {
        error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
        return;
    }
    error_code = P1R_SESSION_NOT_FOUND;
    CChannelSession* cs = m_sessions.value(cmdRec.session, nullptr);
    // A live session takes every modification, file operations included. Only when the number
    // matches no session can the command be a request to delete a voice file.
    if (cs) {
        cs->ProcessOnModifyActiveChannel(cmdRec, error_code);
        return;
    }
    // An empty or missing name leaves the answer at P1R_SESSION_NOT_FOUND.
    if (cmdRec.param == SP_FILE_OPERATION && !utf8TextFromZeroPadded(cmdRec.fileName).isEmpty())
        DeleteVoiceFile(cmdRec.fileName, error_code);
}

void CChannelManager::DeleteVoiceFile(const QByteArray& fileName, uint& error_code)
{
    // UTF-8 as the GUIs send it (the sessions read voice file names so too).
    const QString name = utf8TextFromZeroPadded(fileName);
    // The name comes from a client: only a plain file of the voices folder, or a map file
    // this server reported, may be deleted.
    if (!VoiceFilePaths::IsAcceptedName(name)) {
        Log(0, QStringLiteral("ERROR: Delete voice file - FAIL (bad file name)"));
        error_code = P1R_BAD_PARAMS;
        return;
    }
    // The command belongs to MakeSlotCMD from here on, and its result goes to the client as the
    // error code. A result of MediaPending means the deletion was taken on, not that it is done.
    error_code = uint(MakeSlotCMD(new NoSlotCMDDelFile(m_cmdCounter, name)));
}

void CChannelManager::ProcessOnSendMessage(const P1MSGAddress& cmdRec, uint& error_code)
{
    if (CommandsBlocked()) {
        error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
        return;
    }
    // Clients write both texts as UTF-8: read one byte a character, a Cyrillic message would
    // reach the SIP peer garbled.
    error_code = uint(MakeSlotCMD(new NoSlotCMDAddress(m_cmdCounter, utf8TextFromZeroPadded(cmdRec.address),
                                                       QStringLiteral("MSG"), utf8TextFromZeroPadded(cmdRec.text))));
}

// Sends one command to the engines. It takes ownership and deletes the command on every path, also
// when there is no factory, so a caller must not touch it afterwards and the factory must have
// taken what it needs by the time it returns.
MediaEngineError CChannelManager::MakeSlotCMD(SlotCMD* cmd)
{
    if (!cmd)
        return MediaUnknown;
    if (!m_factory) {
        delete cmd;
        return MediaUnknown;
    }
    MediaEngineError result;
    switch (cmd->Type()) {
    case SlotCMD::Create: {
        // Noted after routing, which is early enough because the answer arrives as a posted event.
        // The sender is the session that emitted the signal; the entry lets the answer, which
        // carries the command id, be matched to it.
        result = m_factory->RouteSlotCMD(cmd);
        // Only an accepted creation is answered later; a refused one never will be.
        if (result == MediaPending)
            m_pending.insert(uint(cmd->CommandId()), qobject_cast<CChannelSession*>(sender()));
        break;
    }
    case SlotCMD::Destroy:
        // The slot stops belonging to its session before the engine is told, and this holds
        // whatever the routing answers.
        m_slots.remove(cmd->SlotId());
        result = m_factory->RouteSlotCMD(cmd);
        break;
    default:
        result = m_factory->RouteSlotCMD(cmd);
        break;
    }
    delete cmd;
    return result;
}

// The identity check makes a repeated announcement harmless: the first one removed the session
// from the map, so a second cannot lower the channel's count again.
void CChannelManager::OnReady2DestroyChannel(CChannelSession* cs)
{
    if (!cs || m_sessions.value(cs->SessionId(), nullptr) != cs)
        return;
    DestroySession(cs);

    // The session may still be on the call stack (it announced its own end).
    cs->deleteLater();

    // During a drain every ended session asks for the restart. As long as others remain the
    // request has no effect, and the last one sets off the cycle.
    if (m_restarting && !m_cycleBusy)
        RestartManager();
}

// Removes every trace of a session from the manager but does not delete it; that is left to the
// caller. The order matters: the final status goes out first, while the session is still
// registered.
void CChannelManager::DestroySession(CChannelSession* cs)
{
    // A copy, so the destroyed state is written only into the report and not into the session's
    // own record.
    P1StatusChannel last = cs->StatusRecord();
    last.mediaStatus = CS_DESTROYED;
    last.sigStatus = CS_DESTROYED;
    ReportSessionStatus(last, cs);

    disconnect(cs, nullptr, this, nullptr);

    CChannelRecord* record = m_channels.value(cs->ChannelId(), nullptr);
    if (record) {
        // The test keeps the count from dropping below zero, which for an unsigned count would
        // close the channel with a huge value.
        if (record->used > 0)
            --record->used;
        Log(3, QStringLiteral("INF: Destroy Call Session (chan=%1, ssn=%2, used=%3, capability=%4)- OK")
                   .arg(cs->ChannelId())
                   .arg(cs->SessionId())
                   .arg(record->used)
                   .arg(record->capacity));
    }
    m_sessions.remove(cs->SessionId());
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it.value() == cs)
            it = m_slots.erase(it);
        else
            ++it;
    }
    // A creation the engines accepted but have not answered will still be answered. Its command id
    // moves to m_abandoned, so the answer can be told from one that has a session waiting.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.value() == cs) {
            m_abandoned.insert(it.key());
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    Log(3, QStringLiteral("Channel session [chanID=%1, ssnID=%2] disconnected").arg(cs->ChannelId()).arg(cs->SessionId()));
}

void CChannelManager::DeactivateAllSessions()
{
    // A copy of the ids, each looked up again, because a session may end inside the call below and
    // leave the map.
    const QList<uint> ids = m_sessions.keys();
    for (uint id : ids) {
        CChannelSession* cs = m_sessions.value(id, nullptr);
        if (!cs)
            continue;
        Log(3, QStringLiteral("INT CMD: Make deactivate channel [chanID=%1,ssnID=%2]").arg(cs->ChannelId()).arg(id));
        P1DeactivateChannel rec;
        rec.form = 1;
        rec.session = 0;
        rec.releaseCause = 16;
        uint error = P1R_SESSION_NOT_FOUND;
        // The session is addressed directly, so the 0 in the record's session field is not used
        // for a lookup here. The result is not needed: a session that fails to end is caught by
        // the drain deadline.
        cs->ProcessOnDeactivateChannel(rec, error);
    }
}

// ---- mixer ----

void CChannelManager::ProcessOnMuxActiveChannel(const P1MuxChannel& cmdRec, uint& error_code)
{
    // Turns a client's wish about who hears whom into one mixer command. Form 2 brings a list of
    // sources with gains; the other form brings separate listen and talk lists. Both collect slot
    // pairs in a context and post it, and the session's lists are updated only when the mixer has
    // finished and OnMuxFinished runs.
    if (CommandsBlocked() || !m_mixer) {
        error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
        return;
    }
    error_code = P1R_SESSION_NOT_FOUND;
    CChannelSession* cs = m_sessions.value(cmdRec.session, nullptr);
    if (!cs || !cs->MediaSlot() || cs->IsEnding())
        return;

    // This answer stays if the mixer does not accept the command; only an accepted one turns it
    // into success.
    error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
    const quint32 id = cs->SessionId();
    const quint64 slotId = cs->MediaSlot()->SlotId();
    // Held by a smart pointer until the mixer takes it, so the early returns below free it. The
    // command given here is provisional, and each branch sets the final one.
    auto context = std::make_unique<CMuxContext>(this, cs->MediaSlot(), cmdRec.form, id,
                                                 quint8(ContextMixerNamespace::MixConnect), cmdRec.form);

    if (cmdRec.form == 2) {
        // A reference to the session's own list: the update, and the removal of unusable sources
        // below, change what the session remembers and not just this one command.
        QVector<MuxMixerEntry>& requested = cs->RequestedMixer();
        UpdateMixerList(cmdRec.entries, requested, cmdRec.operation);
        if (!requested.isEmpty()) {
            Log(3,
                OnePass(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,mixer=%2,slot=%3] - CONNECT"), id,
                        FormatMixerList(requested), slotId));
            // Runs backwards so that a removal does not shift entries still to be visited. With
            // {5, 7, 9} and no session 7, the list ends as {5, 9}, while the context receives 9
            // first and then 5.
            for (int i = requested.size() - 1; i >= 0; --i) {
                const MuxMixerEntry entry = requested.at(i);
                const CChannelSession* peer = m_sessions.value(entry.id, nullptr);
                QString problem;
                if (!peer)
                    problem = QStringLiteral("NO SESSION FOUND");
                else if (!peer->MediaSlot())
                    problem = QStringLiteral("NO MEDIA FOUND");
                else if (peer->IsSignallingDown() || peer->IsEnding())
                    problem = QStringLiteral("SIGNALLING IS NOT READY");
                if (!problem.isEmpty()) {
                    Log(0, QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - %2").arg(entry.id).arg(problem));
                    requested.remove(i);
                    continue;
                }
                context->mixerEntries.append(entry);
                context->AddConnection(cs->MediaSlot(), peer->MediaSlot(), entry.gain);
            }
            // Nothing has been posted yet, so the connections the mixer already has stay as they
            // are.
            if (context->connections.isEmpty()) {
                error_code = P1R_NO_MORE_CHANNELS;
                Log(0, QStringLiteral("ERROR: MAKE MUX OPERATION [session=%1] - NO ONE MEDIA FOUND TO CONNECT").arg(id));
                return;
            }
            context->command = ContextMixerNamespace::MixConnect;
        } else {
            // The update left no source, for instance after the last one was removed, so the
            // session's present mix is to be taken apart instead of built.
            Log(3, QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,slot=%2] - DISCONNECT TX").arg(id).arg(slotId));
            context->command = ContextMixerNamespace::MixDisconnectTx;
        }
    } else if (cmdRec.listen.isEmpty() && cmdRec.talk.isEmpty()) {
        Log(3, QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,slot=%2] - DISCONNECT").arg(id).arg(slotId));
        // Two empty lists mean that the session is to hear nobody and be heard by nobody, hence
        // the whole slot is dropped.
        context->command = ContextMixerNamespace::MixDropSlot;
    } else {
        Log(3,
            OnePass(QStringLiteral("INFO: MAKE MUX OPERATION [session=%1,listen=%2,talk=%3,slot=%4] - CONNECT"), id,
                    FormatIdList(cmdRec.listen), FormatIdList(cmdRec.talk), slotId));
        for (quint32 listener : cmdRec.listen) {
            const CChannelSession* peer = m_sessions.value(listener, nullptr);
            if (!peer || !peer->MediaSlot()) {
                Log(0, QStringLiteral("ERROR: IGNORE MUX LISTEN [session=%1] - NO MEDIA FOUND").arg(listener));
                continue;
            }
            // Only peers with a media slot enter the context's lists. These lists later become the
            // session's status, so it names no connection that was never asked for.
            context->listenIds.append(listener);
            context->AddConnection(cs->MediaSlot(), peer->MediaSlot(), 0.0f);
        }
        for (quint32 talker : cmdRec.talk) {
            const CChannelSession* peer = m_sessions.value(talker, nullptr);
            if (!peer || !peer->MediaSlot()) {
                Log(0, QStringLiteral("ERROR: IGNORE MUX TALK [session=%1] - NO MEDIA FOUND").arg(talker));
                continue;
            }
            context->talkIds.append(talker);
            // The slots are swapped compared with the listen loop: there this session comes first
            // and the peer second, here the peer comes first.
            context->AddConnection(peer->MediaSlot(), cs->MediaSlot(), 0.0f);
        }
        if (context->connections.isEmpty()) {
            error_code = P1R_NO_MORE_CHANNELS;
            Log(0, QStringLiteral("ERROR: MAKE MUX OPERATION [session=%1] - NO ONE MEDIA FOUND TO CONNECT").arg(id));
            return;
        }
        context->command = ContextMixerNamespace::MixConnect;
    }

    auto command = std::make_unique<QByteArray>(1, char(context->command));
    // On refusal both objects still belong to the smart pointers and are freed on return.
    if (!m_mixer->ContextInterface()->PutContext(context.get(), command.get())) {
        Log(0, QStringLiteral("ERROR: MAKE MUX OPERATION [session=%1] - INTERNAL SYSTEM ERROR").arg(id));
        return;
    }
    // The mixer owns both now; the context comes back through PostMuxFinished.
    context.release();
    command.release();
    Log(3, QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=%3] - START")
               .arg(id)
               .arg(slotId)
               .arg(cmdRec.operation));
    // Success means that the mixer has taken the command. Whether the connections were made is
    // known only when the completion event comes back.
    error_code = P1R_SUCCESS;
    SendP1Packet(cmdRec.head, P1R_SUCCESS, QStringLiteral("Muxer command started"));
}

// Applies a request to the wanted list: mode 1 adds, mode 2 removes, any other replaces. From {5
// at 1.0, 7 at 1.0}, mode 1 with 5 at 0.5 gives {7 at 1.0, 5 at 0.5}, and mode 2 with 7 then
// leaves {5 at 0.5}.
void CChannelManager::UpdateMixerList(const QVector<P1MuxEntry>& entries, QVector<MuxMixerEntry>& requested,
                                      quint8 mode)
{
    auto indexOf = [&requested](quint32 id) {
        for (int i = 0; i < requested.size(); ++i) {
            if (requested.at(i).id == id)
                return i;
        }
        return -1;
    };
    switch (mode) {
    case 1:
        // Add or move to the end with the new gain.
        for (const P1MuxEntry& e : entries) {
            const int at = indexOf(e.session);
            // Removing the old entry first keeps each session in the list once; if a request names
            // a session twice, the later gain counts.
            if (at >= 0)
                requested.remove(at);
            requested.append(MuxMixerEntry{e.session, e.gain});
        }
        break;
    case 2:
        // Backwards again because of the removals. The break is needed too, as after the removal
        // index i no longer refers to the entry being compared.
        for (int i = requested.size() - 1; i >= 0; --i) {
            for (const P1MuxEntry& e : entries) {
                if (e.session == requested.at(i).id) {
                    requested.remove(i);
                    break;
                }
            }
        }
        break;
    default:
        requested.clear();
        for (const P1MuxEntry& e : entries)
            requested.append(MuxMixerEntry{e.session, e.gain});
        break;
    }
}

// Posts a command that concerns one slot and has no peers. The kind is 2, so its completion takes
// the gain-list branch of OnMuxFinished. Both objects pass to the mixer only if it accepts them
// and are deleted here otherwise.
bool CChannelManager::PostMixerContext(CChannelSession* cs, quint8 command)
{
    if (!cs || !cs->MediaSlot() || !m_mixer)
        return false;
    auto* context = new CMuxContext(this, cs->MediaSlot(), 2, cs->SessionId(), command, 2);
    auto* commandBytes = new QByteArray(1, char(command));
    if (m_mixer->ContextInterface()->PutContext(context, commandBytes))
        return true;
    delete context;
    delete commandBytes;
    return false;
}

// True means the drop was posted, not that the slot has left the mixer. That is reported later to
// the session's onMixerDropped, after the other sessions have removed it from their mixes.
bool CChannelManager::MakeDropMixer(CChannelSession* cs)
{
    if (!cs || !cs->MediaSlot())
        return false;
    Log(3, QStringLiteral("INFO: DROP MUX SLOT [session=%1,slot=%2]").arg(cs->SessionId()).arg(cs->MediaSlot()->SlotId()));
    if (PostMixerContext(cs, ContextMixerNamespace::MixDropSlot))
        return true;
    Log(0, QStringLiteral("ERROR: DROP MUX SLOT [session=%1] - INTERNAL SYSTEM ERROR").arg(cs->SessionId()));
    return false;
}

// Takes the same way as the drop, but the signal behind it expects no result, so a failure shows
// only in the log.
void CChannelManager::MakeRTLMapMixer(CChannelSession* cs)
{
    if (!cs || !cs->MediaSlot())
        return;
    Log(3, QStringLiteral("INFO: ADD RTL MUX SLOT [session=%1,slot=%2]").arg(cs->SessionId()).arg(cs->MediaSlot()->SlotId()));
    if (!PostMixerContext(cs, ContextMixerNamespace::MixAddRtlSlot))
        Log(0, QStringLiteral("ERROR: ADD RTL MUX SLOT [session=%1] - INTERNAL SYSTEM ERROR").arg(cs->SessionId()));
}

// Called by the mixer when it has finished with a context. The session map belongs to the
// manager's thread and must not be touched here.
void CChannelManager::PostMuxFinished(CMuxContext* context, bool ok)
{
    // Mixer thread: only the log line (queued to the main thread) and the posted event.
    Log(3, QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=%3,res=%4] - MUX FINISH")
               .arg(context->sessionId)
               .arg(context->slot ? context->slot->SlotId() : 0)
               .arg(context->command)
               .arg(ok ? 1 : 0));
    // The context must not be used after this line: the manager's thread may already be handling
    // the event.
    QCoreApplication::postEvent(this, new CMuxMSGEvent(ok, context));
}

void CChannelManager::OnMuxFinished(CMuxContext* context, bool ok)
{
    if (!context)
        return;
    // A failed operation leaves the sessions' lists and the peers as they were; it is only logged.
    if (!ok) {
        Log(1, QStringLiteral("ERROR: MUX operation - FAIL [Session=%1, Operation=%2]")
                   .arg(context->sessionId)
                   .arg(context->command));
        return;
    }
    // Found by number and not by a stored pointer, because the session may have ended while the
    // mixer was working.
    CChannelSession* cs = m_sessions.value(context->sessionId, nullptr);
    if (!cs)
        return;
    if (context->muxKind == 2) {
        // A dropped slot can no longer feed anyone, so its number is taken out of the other
        // sessions' lists before the session itself is told.
        if (context->command == ContextMixerNamespace::MixDropSlot)
            RemoveFromMixes(context->sessionId);
        Log(3, QStringLiteral("MUX measure: MAKE MUX OPERATION [session=%1,slot=%2,op=%3,res=%4] - FINISH")
                   .arg(context->sessionId)
                   .arg(context->slot ? context->slot->SlotId() : 0)
                   .arg(context->command)
                   .arg(1));
        cs->onMixerDropped(context->mixerEntries, context->command);
        PublishPresence();
        return;
    }
    const quint32 id = context->sessionId;
    // The old lists are copied, since the notifications below may change the session's status
    // while they are being compared.
    const QVector<quint32> listen = cs->StatusRecord().listen;
    const QVector<quint32> talk = cs->StatusRecord().talk;
    // Only differences are announced. With an old listen list {3, 4} and a new one {4, 5}, session
    // 5 is told of an addition and 3 of a removal, and 4 hears nothing. The talk lists are treated
    // the same way.
    NotifyMuxPeers(id, false, true, IdsNotIn(context->listenIds, listen));
    NotifyMuxPeers(id, true, true, IdsNotIn(listen, context->listenIds));
    NotifyMuxPeers(id, false, false, IdsNotIn(context->talkIds, talk));
    NotifyMuxPeers(id, true, false, IdsNotIn(talk, context->talkIds));
    // Looked up once more, because a notified peer can set off further work and this session might
    // have gone in the meantime.
    if (m_sessions.value(id, nullptr) == cs)
        cs->SetMuxLists(context->listenIds, context->talkIds, context->command);
}

void CChannelManager::RemoveFromMixes(quint32 sessionId)
{
    // Goes through a copy of the session list, so a change to the map during the calls does not
    // disturb the loop.
    const QList<CChannelSession*> sessions = m_sessions.values();
    for (CChannelSession* cs : sessions) {
        cs->RemoveRequestedMixer(sessionId);
        cs->RemovePeer(sessionId);
    }
}

// Tells the other end of each connection about it. Numbers without a live session are skipped, as
// a peer may have ended since the lists were made.
void CChannelManager::NotifyMuxPeers(quint32 sessionId, bool removed, bool listenSide, const QVector<quint32>& ids)
{
    for (quint32 id : ids) {
        CChannelSession* peer = m_sessions.value(id, nullptr);
        if (peer)
            peer->UpdateMuxPeer(sessionId, removed, listenSide);
    }
}

// Returns the elements of a that b lacks, in the order of a and with repetitions kept: {3, 4}
// against {4, 5} gives {3}. An empty b returns all of a.
QVector<quint32> CChannelManager::IdsNotIn(const QVector<quint32>& a, const QVector<quint32>& b)
{
    QVector<quint32> result;
    for (quint32 id : a) {
        if (!b.contains(id))
            result.append(id);
    }
    return result;
}

// Each number is followed by a space and the last space is trimmed, which gives "{3 4}", or "{}"
// for an empty list.
QString CChannelManager::FormatIdList(const QVector<quint32>& ids)
{
    QString text;
    for (quint32 id : ids)
        text += QStringLiteral("%1 ").arg(id);
    return QLatin1Char('{') + text.trimmed() + QLatin1Char('}');
}

// Writes the gain in brackets behind each session number, as in "{3[0.5]}".
QString CChannelManager::FormatMixerList(const QVector<MuxMixerEntry>& entries)
{
    QString text;
    for (const MuxMixerEntry& e : entries)
        text += QStringLiteral("%1[%2] ").arg(e.id).arg(ShortestFloatText(e.gain));
    return QLatin1Char('{') + text.trimmed() + QLatin1Char('}');
}

QString CChannelManager::FormatMixerList(const QVector<P1MuxEntry>& entries)
{
    // Converts the entries as they came in the command, so requested and received lists are
    // written in the same form by one routine.
    QVector<MuxMixerEntry> converted;
    for (const P1MuxEntry& e : entries)
        converted.append(MuxMixerEntry{e.session, e.gain});
    return FormatMixerList(converted);
}

#pragma once

#include <QHash>
#include <QNetworkInterface>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include "callmanager/engine/channelmanagerqueue.h"
#include "callmanager/engine/mediaengineerror.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/mixer/muxcontext.h"
#include "log/logrepeatlimiter.h"
#include "channelmanager/channelrecord.h"
#include "protocols/p1/p1protocol.h"
#include "protocols/p2/p2protocol.h"

class CChannelConfig;
class CChannelSession;
class CServerSettings;

namespace ContextMixerNamespace {
class CContextMixer;
}
namespace EngineFactoryNamespace {
class CEngineFactory;
}
namespace EngineNamespace {
class SlotCMD;
class SlotCtlDevMSG;
class SlotIncomingMSG;
class SlotMSG;
class NoSlotAddressMSG;
} // namespace EngineNamespace

// The heart of the terminal server: owns the channel table and the channel sessions, turns
// P1 commands into slot commands for the media engines, handles what the slots report, asks
// the mixer thread to connect and drop audio, and reports session, address, position and
// device status to the P1 clients and the SNMP agent's P2 link. Main thread only; the engines
// reach it through its queue, the mixer through posted completion events.
class CChannelManager : public QObject, public CMuxContextOwner
{
    Q_OBJECT
public:
    // How long a restart waits for sessions to end before it ends them itself: a session whose
    // end never comes back from its engine would otherwise hold the new configuration back for good.
    static constexpr int DefaultDrainTimeoutMs = 30000;

    CChannelManager(CServerSettings* settings, uint hardwareId, QObject* parent = nullptr);
    ~CChannelManager() override;

    void Start();
    void Shutdown();
    void RegisterSignallingPoints();

    void SetDrainTimeout(int ms) { m_drainTimeoutMs = ms; }

    // Mixer completion, called on the mixer thread: hands the context to the main thread.
    void PostMuxFinished(CMuxContext* context, bool ok) override;

    // Read access for the processor and for tests.
    bool IsRestarting() const { return m_restarting; }
    bool IsBusy() const { return m_cycleBusy || m_shuttingDown; }
    int SessionCount() const { return m_sessions.size(); }
    CChannelSession* Session(uint id) const { return m_sessions.value(id, nullptr); }
    QList<CChannelSession*> Sessions() const { return m_sessions.values(); }
    const CChannelRecord* ChannelRecord(uint channelId) const { return m_channels.value(channelId, nullptr); }
    int ChannelCount() const { return m_channels.size(); }
    CChannelSession* SessionOfSlot(quint64 slotId) const { return m_slots.value(slotId, nullptr); }
    EngineFactoryNamespace::CEngineFactory* EngineFactory() const { return m_factory; }
    ContextMixerNamespace::CContextMixer* Mixer() const { return m_mixer; }
    // New sessions refused because the mixer could not serve more.
    int RefusedForOverload() const { return m_refusedForOverload; }
    const P2Protocol::P2TerminalStatus& TerminalStatus() const { return m_terminalStatus; }
    const P2Protocol::P2HwSwInfo& HwSwInfo() const { return m_hwsw; }
    QString PositionStatus() const { return m_positionStatus; }
    quint8 IndicatorFlags() const { return m_indicator; }

    quint16 ChannelCapacity(const CChannelConfig* channel) const;
    CChannelConfig* FindChannelByConnection(const QString& pointName) const;
    QString PositionStateText() const;
    QString MuxMap() const;
    quint8 MuxFlags(const CChannelSession* cs) const;
    quint8 MuxFlags(const CChannelSession* cs, const QSet<quint32>& heardByOperatorDevices) const;
    // Sessions some operator device (headset, loudspeaker) hears.
    QSet<quint32> HeardByOperatorDevices() const;
    QString RadioChannelsForAddress(const QString& contact, const QString& resource) const;
    void ProcessAddressStatus(const QString& contact, const QString& status, const QString& note,
                              const QString& resource, const QString& stat, const QString& ids);

    static QString FormatIdList(const QVector<quint32>& ids);
    static QString FormatMixerList(const QVector<MuxMixerEntry>& entries);
    static QString FormatMixerList(const QVector<P1Protocol::P1MuxEntry>& entries);
    // Edits a session's requested mixer list by a mixer command: mode 1 adds (or moves to the
    // end with the new gain), mode 2 removes, any other mode replaces the whole list.
    static void UpdateMixerList(const QVector<P1Protocol::P1MuxEntry>& entries, QVector<MuxMixerEntry>& requested,
                                quint8 mode);
    static QVector<quint32> IdsNotIn(const QVector<quint32>& a, const QVector<quint32>& b);
    // "login:password:interval@registrar" with the password shown as "***".
    static QString MaskRegistrationPassword(const QString& entry);

signals:
    void DoLogMSG(int LogLevel, const QString& msg);
    void SendP1Packet(const QByteArray& packet);
    void SaveP2Status(P2Protocol::P2TerminalStatus term_status);
    void SaveP2Status(P1Protocol::ChannelTypes ctype, bool isIncoming, P1Protocol::P1StatusChannel chan_status);
    void SaveP2Status(P1Protocol::P1InfoChannel chan_info);
    void SaveP2Status(P2Protocol::P2FixStatistic cmdRec);
    void SaveP2Status(P2Protocol::P2HwSwInfo gui_ver);
    bool ForwardP2DynVar(const QByteArray& p2_dyn_var_body);
    // The mixer cuts admitted audio: the alarm's text once raised, an empty text once cleared
    // (or once its mixer is gone).
    void MixerAlarm(const QString& text);
    // The SIP stack holds nearly as many calls waiting for their answer as it takes: the same.
    void SipAlarm(const QString& text);
    void LongRestarted();

public slots:
    void ProcessOnActivateChannel(const P1Protocol::P1ActivateChannel& cmdRec, uint& error_code);
    void ProcessOnDeactivateChannel(const P1Protocol::P1DeactivateChannel& cmdRec, uint& error_code);
    void ProcessOnMuxActiveChannel(const P1Protocol::P1MuxChannel& cmdRec, uint& error_code);
    void ProcessOnModifyActiveChannel(const P1Protocol::P1ControlChannel& cmdRec, uint& error_code);
    void ProcessOnSendMessage(const P1Protocol::P1MSGAddress& cmdRec, uint& error_code);
    void ProcessGuiVersionInfo(const P1Protocol::P1CMDGuiVersion& cmdRec);
    bool ProcessOnP2DynVarForward(const P1Protocol::P1CMDP2ForwardDynVar& cmdRec);
    void ProcessOnOperatorIndicator(const P1Protocol::P1OperIndicatorCMD& indicator);
    bool RestartManager();
    void ProcessStatisticFix(const P1Protocol::P1StatisticFix& cmdRec);
    void ProcessNetworkIFChange(const QNetworkInterface& ni);
    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd);
    void SendP1Packet(const P1Protocol::P1StatusChannel& msgRec);
    void SendP1Packet(const P1Protocol::P1InfoChannel& msgRec);
    void SendP1Packet(const P1Protocol::P1Header& hdr, unsigned int error, const QString& dsc);
    void SendP1Packet(const P1Protocol::P1StatusAddress& msgRec);
    void OnReady2DestroyChannel(CChannelSession* cs);
    void OnNoGUIPresent();
    void OnGUIConnected(unsigned char P1status);
    void OnConfigOperation(unsigned char CONFstatus);
    bool MakeDropMixer(CChannelSession* cs);
    void MakeRTLMapMixer(CChannelSession* cs);
    void LogMSGRedirector(int LogLevel, const QString& msg);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    // Channel table and settings.
    void PrintConfiguration();
    void ClearChannelTable();

    // Sessions.
    CChannelSession* CreateIncomingSession(CChannelConfig* channel);
    void ConnectSession(CChannelSession* cs);
    void FillAddressesFromConnection(P1Protocol::P1ActivateChannel& rec, const CChannelConfig* channel) const;
    void DeleteVoiceFile(const QByteArray& fileName, uint& error_code);
    void DeactivateAllSessions();
    void BeginRestart();
    void EndDrainTimer();
    void ForceEndRemainingSessions();
    // P1 commands are refused while the engines are being taken down or rebuilt.
    bool CommandsBlocked() const { return m_cycleBusy || m_shuttingDown || !m_factory; }

    // Slot messages.
    void OnSlotMessage(EngineNamespace::SlotMSG* msg);
    void DispatchToSession(CChannelSession* cs, EngineNamespace::SlotMSG* msg);
    void AdmitIncomingCall(const EngineNamespace::SlotIncomingMSG& msg);
    void RejectIncomingCall(quint64 slotId, const QString& connection, quint8 cause);
    void OnPresence(const EngineNamespace::NoSlotAddressMSG& msg);
    void NotifyAddressUnavailable(const QString& contact);
    CChannelSession* FindAuxSession(quint8* deviceState) const;
    void OnControlDeviceMessage(CChannelSession* cs, const EngineNamespace::SlotCtlDevMSG& msg);

    // Mixer.
    bool PostMixerContext(CChannelSession* cs, quint8 command);
    void OnMuxFinished(CMuxContext* context, bool ok);
    void RemoveFromMixes(quint32 sessionId);
    void NotifyMuxPeers(quint32 sessionId, bool removed, bool listenSide, const QVector<quint32>& ids);

    // Status.
    void ReportSessionStatus(const P1Protocol::P1StatusChannel& msgRec, const CChannelSession* cs);
    void UpdatePositionStatus();
    void PublishPresence();
    void PublishTerminalStatus();
    void SendOperatorIndicator(uint commandId);
    void Log(int level, const QString& text) { emit DoLogMSG(level, text); }
    // A line a peer can cause (each incoming call that is refused): folded when it repeats.
    void PeerLog(const char* site, int level, const QString& text) { m_peerLog.Write(site, level, text); }
    // Whether the mixer takes a new session; counts and logs a refusal (what: the line's start).
    bool MixerAdmits(const QString& what);
    // Takes an ended session out of every table and frees its channel place; no deletion.
    void DestroySession(CChannelSession* cs);
    // Main thread: the alarm of the given mixer raised or cleared.
    void OnMixerOverload(const void* mixer, bool overloaded, const QString& line);

    CServerSettings* m_settings;
    LogSubsystem::LogRepeatLimiter m_peerLog{[this](int level, const QString& text) { Log(level, text); }};
    bool m_restarting = false;
    CChannelManagerQueue<EngineNamespace::SlotMSG>* m_queue = nullptr;
    ContextMixerNamespace::CContextMixer* m_mixer = nullptr;
    EngineFactoryNamespace::CEngineFactory* m_factory = nullptr;
    QHash<uint, CChannelRecord*> m_channels;
    QHash<uint, CChannelSession*> m_sessions;
    QHash<quint64, CChannelSession*> m_slots;
    QHash<uint, CChannelSession*> m_pending;
    // Creations whose session ended before the slot came: the slot is destroyed on arrival.
    QSet<uint> m_abandoned;
    P2Protocol::P2TerminalStatus m_terminalStatus;
    QString m_positionStatus;
    quint8 m_indicator = 0;
    P2Protocol::P2HwSwInfo m_hwsw;
    EngineNamespace::SlotCMDCounter m_cmdCounter;

    bool m_cycleBusy = false;     // a restart is taking the engines down and up again
    bool m_shuttingDown = false;  // Shutdown runs (it serves events while it waits)
    bool m_mixerAlarm = false;    // the mixer's overload alarm was told raised
    bool m_sipAlarm = false;      // the SIP engine's alarm was told raised
    bool m_restartAgain = false;  // a restart was asked for while one was running
    int m_drainTimer = 0;
    int m_drainTimeoutMs = DefaultDrainTimeoutMs;
    int m_refusedForOverload = 0;
};

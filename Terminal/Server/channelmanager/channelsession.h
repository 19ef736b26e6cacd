#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include "callmanager/engine/mediaengineerror.h"
#include "callmanager/engine/radiosessionparams.h"
#include "callmanager/engine/tolvanactivateparams.h"
#include "callmanager/mixer/muxcontext.h"
#include "protocols/p1/p1protocol.h"

namespace EngineNamespace {
class CCustomMediaSlot;
class SlotCMD;
class SlotCtlDevMSG;
class SlotDtmfMSG;
class SlotIncomingMSG;
class SlotMessageMSG;
class SlotPlayerMSG;
class SlotRecorderMSG;
class SlotReferMSG;
class SlotRespMSG;
class SlotRTPMustBeUpMSG;
class SlotRtpMSG;
class SlotStatusMSG;
class SlotTolvanConfirmMSG;
class SlotTolvanDataMSG;
class SlotUsbMSG;
class SlotVadMSG;
} // namespace EngineNamespace

// One use of one channel: a call, a radio link, an operator device or a voice file. It asks
// an engine for its signalling slot (and for SIP calls a second RTP media slot), turns P1
// commands into slot commands, follows the slots' states and keeps the P1 status and
// information records. It ends only when its signalling is down and the mixer has let go of
// its media slot; then it says Ready2Destroy and the channel manager deletes it.
class CChannelSession : public QObject
{
    Q_OBJECT
public:
    CChannelSession(quint32 channelId, int channelKind, const QString& connectionName, bool incoming,
                    QObject* parent = nullptr);
    ~CChannelSession() override;

    // Process-wide session numbers: 1, 2, ...; 0 is never handed out.
    static quint32 NextSessionId();
    // Slot state to P1 status: 0 to 12 stay, except 10; 10 and above 12 become 9 (Unknown).
    static quint8 SlotStatusToP1(quint32 state);
    static uint EngineErrorToP1(int engineResult);
    // Engine kind of a channel kind; voice files pick the streamer kinds by the called address.
    static quint8 EngineKindFor(int channelKind, const QByteArray& calledAddress);
    // A voice file name coming from a client must name a plain file of the "voices" folder:
    // no folder part, no "." or "..".
    static bool IsPlainVoiceFileName(const QString& name);
    // Code of a DTMF digit as the engines name it: 0-9, A-D 10-13, "*"/"10" 14, "#"/"11" 15,
    // "flash"/"F" 16, anything else 255.
    static quint8 DtmfCode(const QString& digit);
    // Radio values equal within one part in 100000 of the smaller magnitude.
    static bool SameRadioValue(float a, float b);

    quint8 EngineKind() const { return EngineKindFor(m_channelKind, m_status.called); }

    void ProcessOnActivateChannel(const P1Protocol::P1ActivateChannel& rec, uint& error_code);
    void ProcessOnDeactivateChannel(const P1Protocol::P1DeactivateChannel& rec, uint& error_code);
    void ProcessOnModifyActiveChannel(const P1Protocol::P1ControlChannel& rec, uint& error_code);

    void OnSlotResponse(const EngineNamespace::SlotRespMSG& msg);
    void OnStatusMessage(const EngineNamespace::SlotStatusMSG& msg);
    void OnIncomingCall(const EngineNamespace::SlotIncomingMSG& msg);
    void OnMediaMustBeUp(const EngineNamespace::SlotRTPMustBeUpMSG& msg);

    // Slot information: each fills its kind of the information record and reports it.
    void OnUsbMessage(const EngineNamespace::SlotUsbMSG& msg);
    void OnRadioState(const EngineNamespace::SlotRtpMSG& msg);
    void OnPlayerMessage(const EngineNamespace::SlotPlayerMSG& msg);
    void OnDtmfMessage(const EngineNamespace::SlotDtmfMSG& msg);
    void OnRecorderMessage(const EngineNamespace::SlotRecorderMSG& msg);
    void OnControlDeviceMessage(const EngineNamespace::SlotCtlDevMSG& msg);
    void OnVadMessage(const EngineNamespace::SlotVadMSG& msg);
    void OnReferMessage(const EngineNamespace::SlotReferMSG& msg);
    void OnTolvanConfirm(const EngineNamespace::SlotTolvanConfirmMSG& msg);
    void OnTolvanData(const EngineNamespace::SlotTolvanDataMSG& msg);
    void OnTextMessage(const EngineNamespace::SlotMessageMSG& msg);
    void OnAddressUnavailable(const QString& contact);

    // Mixer answers.
    void UpdateMuxPeer(quint32 id, bool removed, bool listenSide);
    void SetMuxLists(const QVector<quint32>& listen, const QVector<quint32>& talk, quint8 command);
    void onMixerDropped(const QVector<MuxMixerEntry>& mixer, quint8 command);
    void RemovePeer(quint32 id);
    void RemoveRequestedMixer(quint32 id);

    // Ends the session now, whatever it still waits for (a restart that cannot wait for ever).
    void ForceTerminate();

    bool IsSignallingDown() const;
    bool IsReadyToTerminate() const;

    quint32 SessionId() const { return m_status.session; }
    quint32 ChannelId() const { return m_status.channel; }
    int ChannelKind() const { return m_channelKind; }
    QString ConnectionName() const { return m_connectionName; }
    bool IsIncoming() const { return m_incoming; }
    bool WaitDownSignalling() const { return mWaitDownSignalling4Term; }
    bool WaitDownMixer() const { return mWaitDownMixer4Term; }
    bool IsEnding() const { return mWaitDownSignalling4Term || mWaitDownMixer4Term || m_terminated; }
    bool MixerDropped() const { return m_mixerDropped; }
    bool Transmit() const { return m_transmit; }
    bool Receive() const { return m_receive; }
    quint8 Rtphe() const { return m_radioParams.rtphe; }
    const RadioSessionParams& RadioParams() const { return m_radioParams; }
    EngineNamespace::CCustomMediaSlot* MediaSlot() const { return m_mediaSlot; }
    EngineNamespace::CCustomMediaSlot* SignallingSlot() const { return m_signallingSlot; }
    const P1Protocol::P1StatusChannel& StatusRecord() const { return m_status; }
    const P1Protocol::P1InfoChannel& InfoRecord() const { return m_info; }
    const QVector<MuxMixerEntry>& RequestedMixer() const { return m_requestedMixer; }
    QVector<MuxMixerEntry>& RequestedMixer() { return m_requestedMixer; }
    quint8 AuxState() const { return m_auxState; }
    qint8 RxGain() const { return m_rxGain; }
    qint8 TxGain() const { return m_txGain; }

signals:
    void SendP1Packet(const P1Protocol::P1StatusChannel& msgRec);
    void SendP1Packet(const P1Protocol::P1InfoChannel& msgRec);
    void SendP1Packet(const P1Protocol::P1Header& hdr, unsigned int error, const QString& dsc);
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd);
    void Ready2Destroy(CChannelSession* channel);
    bool DropMixer(CChannelSession* cs);
    void RTLMapMixer(CChannelSession* cs);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    EngineNamespace::MediaEngineError SendCommand(EngineNamespace::SlotCMD* cmd);
    EngineNamespace::MediaEngineError CreateSignallingSlot();
    EngineNamespace::MediaEngineError CreateMediaSlot();
    EngineNamespace::MediaEngineError ActivateSignallingSlot(EngineNamespace::CCustomMediaSlot* slot);
    EngineNamespace::MediaEngineError ActivateMediaSlot();
    EngineNamespace::MediaEngineError DeactivateSlot(EngineNamespace::CCustomMediaSlot* slot, quint8 cause);
    EngineNamespace::MediaEngineError ControlCommand(const P1Protocol::P1ControlChannel& rec, bool& sent,
                                                     bool& badParams);
    bool UpdateSignallingStatus(quint32 state, quint8 cause);
    void UpdateMediaStatus(quint32 state);
    void UpdateHoldStatus(quint8 hold);
    void RadioInfoDetail(const EngineNamespace::SlotRtpMSG& msg);
    void Terminate();
    void ResumeFile();
    void PauseFile();
    bool PlaysVoiceFile() const;
    void ApplyGains();
    void EmitStatus();
    void EmitInfo();
    bool IsRadioLike() const;

    bool mWaitDownSignalling4Term = false;
    bool mWaitDownMixer4Term = false;
    bool m_mediaRequested = false;
    bool m_mixerDropped = true;
    bool m_terminated = false;
    quint8 m_channelKind;
    QString m_connectionName;
    quint8 m_activationMode = 0;
    bool m_incoming;
    qint8 m_rxGain = 0;
    qint8 m_txGain = 0;
    bool m_transmit = false;
    bool m_receive = false;
    quint8 m_hold = 0;
    RadioSessionParams m_radioParams;
    int m_keepAliveTimer = 0;
    P1Protocol::P1StatusChannel m_status;
    QVector<MuxMixerEntry> m_requestedMixer;
    P1Protocol::P1InfoChannel m_info;
    EngineNamespace::CCustomMediaSlot* m_mediaSlot = nullptr;
    EngineNamespace::CCustomMediaSlot* m_signallingSlot = nullptr;
    quint16 m_localPort = 0;
    quint16 m_remotePort = 0;
    QString m_localAddress;
    QString m_remoteAddress;
    quint8 m_mediaMode = 0;
    TolvanActivateParams m_tolvan;
    quint8 m_auxState = 0;
};

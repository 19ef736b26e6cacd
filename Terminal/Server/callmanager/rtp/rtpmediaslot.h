#pragma once

#include "alarm/raisedalarm.h"
#include "callmanager/engine/custommediaslot.h"
#include "callmanager/engine/radiosessionparams.h"
#include "callmanager/rtp/ed137informationfield.h"
#include "callmanager/rtp/jrtpwrapper.h"
#include "callmanager/rtp/radiogatewayprotocol.h"
#include "callmanager/rtp/voiceactivitydetector.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <memory>

class CRTPMediaEngine;
class CPayloadConverterAlaw2PCM8;

namespace EngineNamespace {
class SlotVadCMD;
}

// Where an activation sends a stream, read from its address texts by the engine.
struct RtpStreamAddresses
{
    QString localHost;
    quint16 localPort = 0;
    bool localPortReserved = false; // taken from the media port registry; given back on stop
    QString remoteHost;
    quint16 remotePort = 0;
    QString secondaryHost;
    quint16 secondaryPort = 0;
    bool recording = false;
    QStringList masterParams;
    QStringList slaveParams;
};

// One RTP voice stream of the RTP engine: to a radio of the system's gateways (commands and
// reports in header extensions 0x1337/0x1338), to an ED-137 radio (signalling in 0x0167,
// R2S keep-alives and supervision, optionally relaying a stream group), or to recorders.
// The mixer thread hands it audio to send; everything else runs on the main thread.
class CRTPMediaSlot : public EngineNamespace::CCustomMediaSlot, public CJRTPCommunicator
{
public:
    // ED-137's ranges of the R2S keep-alive period (ms) and multiplier.
    static constexpr quint32 MinKeepAlivePeriod = 20;
    static constexpr quint32 MaxKeepAlivePeriod = 1000;
    static constexpr quint32 MinKeepAliveMultiplier = 2;
    static constexpr quint32 MaxKeepAliveMultiplier = 50;

    CRTPMediaSlot(CRTPMediaEngine* engine, bool ed137);
    ~CRTPMediaSlot() override;

    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    EngineNamespace::MediaEngineError PutMixedAudio(QByteArray* frame, int heardBytes) override;
    bool TakesLongFrames() const override { return m_transport->SendsDirectly(); }
    void MissedMixedAudio(int bytes) override { m_transport->QueueGap(bytes); }
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // The framework's form: a stream without session parameters in the given direction.
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) override;
    // 6 once stopped (the Down state follows as a message), 5 when the stream was not open.
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override;

    // 0 when the stream is open, 9 when it could not be opened: it is then tried again on
    // the engine's timer until it opens or the slot is stopped.
    EngineNamespace::MediaEngineError StartStream(quint8 direction, const RadioSessionParams* params);
    bool RetryPending() const { return m_retryPending; }
    EngineNamespace::MediaEngineError RetryStart(bool first = false);

    // Addresses of the next start; a port reserved before is given back when it changes.
    void SetAddresses(const RtpStreamAddresses& addresses);
    const RtpStreamAddresses& Addresses() const { return m_addresses; }

    // A GRS field relayed to this member of a stream group (big-endian 4 bytes).
    void ApplyRelayedField(quint32 field);

    void OnRTPPayload(quint8 payloadType, const QByteArray& payload, bool audioHanded) override;
    bool OnRTPAudio(const QByteArray& payload) override;
    void StopFeedingMixer() override;
    void OnRTPExtension(quint16 extensionId, const QByteArray& data) override;
    void OnStreamStateChanged() override;
    void OnR2STimer() override;

    bool IsED137Slot() const { return m_ed137; }
    // The session speaks ED-137 (he-ver 0 or 1) rather than the gateway protocol.
    bool SpeaksED137() const { return m_params.rtphe <= 1; }
    bool IsRelay() const { return m_params.sharedRadio != 0; }
    CJRTPWrapper* Transport() const { return m_transport.get(); }
    const RadioSessionParams& Params() const { return m_params; }
    const CED137RTPGrsInformationField& GrsField() const { return m_grs; }
    const CED137RTPZediInformationField& ZediField() const { return m_zedi; }
    const RTPRadioState& RadioState() const { return m_radio; }
    QString LastMessageText() const { return m_lastMessageText; }
    quint8 StartDirection() const { return m_direction; }

private:
    CRTPMediaEngine* RtpEngine() const;
    void SendGateway(const QByteArray& command);
    void PostRadioState(int kind);
    void PostVad();
    quint32 VadValue() const;
    void UpdateState();
    void ReleaseReservedPort();
    void ForgetRelayEntry();
    void CheckKeepAliveRanges();
    EngineNamespace::MediaEngineError ConfigureVad(const EngineNamespace::SlotVadCMD& cmd);

    bool m_ed137;
    RtpStreamAddresses m_addresses;
    quint8 m_direction = 0;
    bool m_hasParams = false;
    bool m_retryPending = false;
    // A stream that cannot be opened (its port held) is deaf until a retry opens it.
    RaisedAlarm m_retryAlarm{QStringLiteral("RTP stream")};
    QString m_lastMessageText = QStringLiteral("EMPTY");
    RadioSessionParams m_params;
    CED137RTPGrsInformationField m_grs;
    CED137RTPZediInformationField m_zedi;
    QElapsedTimer m_clock;
    qint64 m_lastR2S = 0;
    RTPRadioState m_radio;
    quint8 m_lastEventPayloadType = 255;

    // The transmit detector runs on the mixer thread; its retuning holds the same lock.
    VoiceActivityDetector m_rxVad;
    VoiceActivityDetector m_txVad;
    QMutex m_txVadLock;
    std::atomic<bool> m_rxVadOn{false};
    std::atomic<bool> m_rxVoice{false};
    std::atomic<bool> m_txVadOn{false};
    std::atomic<bool> m_txVoice{false};

    std::unique_ptr<CPayloadConverterAlaw2PCM8> m_converter;
    std::unique_ptr<CJRTPWrapper> m_transport;
};

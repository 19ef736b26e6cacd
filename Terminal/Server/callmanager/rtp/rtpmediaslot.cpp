/*
 * Runs one RTP stream between the media engine and its transport. Audio to send passes a voice
 * detector on its way to the transport; received audio goes to the mixer, a second detector and an
 * optional converter. Radio state travels in header extensions: gateway commands and reports, or
 * ED-137 fields, which a relay slot spreads over its group through the engine. SetAddresses must
 * come before StartStream, which opens the transport through RetryStart. The keep-alive timer
 * takes the slot's state down when the peer falls silent.
 */
#include "callmanager/rtp/rtpmediaslot.h"

#include "log/onepassargs.h"

#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/rtp/payloadconverter.h"
#include "callmanager/rtp/rtpmediaengine.h"

#include <QCoreApplication>

using namespace EngineNamespace;

namespace {

// Turns a telephone-event code into key text: 12 gives "A" and 15 gives "D". Codes above 16 give
// an empty text, for which OnRTPPayload posts nothing.
QString EventText(quint8 code)
{
    if (code <= 9)
        return QString::number(code);
    switch (code) {
    case 10:
        return QStringLiteral("*");
    case 11:
        return QStringLiteral("#");
    case 12:
    case 13:
    case 14:
    case 15:
        return QString(QChar('A' + (code - 12)));
    case 16:
        return QStringLiteral("flash");
    default:
        return QString();
    }
}

} // namespace

CRTPMediaSlot::CRTPMediaSlot(CRTPMediaEngine* engine, bool ed137)
    : CCustomMediaSlot(engine), m_ed137(ed137), m_transport(std::make_unique<CJRTPWrapper>())
{
    // The logger holds the bare engine pointer, so the engine must outlive the transport.
    m_transport->SetLogger([engine](int level, const QString& text) { engine->Log(level, text); });
}

CRTPMediaSlot::~CRTPMediaSlot()
{
    // The receive thread calls into this slot, so it has to end before the members it may use are
    // taken apart.
    m_transport->StopReceiveThread();
    m_converter.reset();
    // The slot is being removed on purpose: its stream ends without a state report, which
    // nobody could take any more.
    m_transport->Close();
    ReleaseReservedPort();
    ForgetRelayEntry();
}

CRTPMediaEngine* CRTPMediaSlot::RtpEngine() const
{
    return static_cast<CRTPMediaEngine*>(Engine());
}

bool CRTPMediaSlot::IsUp() const
{
    return m_transport->IsOpen();
}

void CRTPMediaSlot::SetAddresses(const RtpStreamAddresses& addresses)
{
    // A reserved port is kept only if the new addresses hold the same host and port, also as
    // reserved. If the caller now names that port itself, the reservation is given back.
    if (m_addresses.localPortReserved
        && (!addresses.localPortReserved || addresses.localPort != m_addresses.localPort
            || addresses.localHost != m_addresses.localHost))
        ReleaseReservedPort();
    m_addresses = addresses;
}

void CRTPMediaSlot::ReleaseReservedPort()
{
    // The mark is cleared after the release, so Stop followed by the destructor gives the port
    // back once.
    if (!m_addresses.localPortReserved)
        return;
    CCustomMediaEngine::ReleaseMediaPort(m_addresses.localHost, m_addresses.localPort);
    m_addresses.localPortReserved = false;
}

void CRTPMediaSlot::ForgetRelayEntry()
{
    // PTT ids 1 to 63 map to places 0 to 62; an id outside that range would index a wrong place,
    // and id 0 would wrap round.
    if (!IsRelay() || m_params.ptt_id < 1 || m_params.ptt_id > 63)
        return;
    auto group = CCustomMediaEngine::SharedRadioTable().find(m_params.sharedRadioKey);
    if (group == CCustomMediaEngine::SharedRadioTable().end())
        return;
    SharedRadioEntry& entry = group.value().places[size_t(m_params.ptt_id - 1)];
    // The place may belong to another slot by now; only this slot's own entry is cleared.
    if (entry.rtpSlotId == SlotId())
        entry.rtpSlotId = 0;
}

MediaEngineError CRTPMediaSlot::Start(quint8 mode, quint32, quint32)
{
    // Without parameters, those of an earlier StartStream stay in force, together with the running
    // clock.
    return StartStream(mode, nullptr);
}

MediaEngineError CRTPMediaSlot::StartStream(quint8 direction, const RadioSessionParams* params)
{
    m_direction = direction;
    // A retry left from an earlier start ends here; RetryStart sets the mark again if this start
    // fails too.
    m_retryPending = false;
    m_retryAlarm.Clear();
    if (params) {
        m_params = *params;
        CheckKeepAliveRanges();
        m_hasParams = true;
        // Supervision counts from this moment, so the peer has the full time limit for its first
        // packet.
        m_clock.start();
        m_lastR2S = 0;
        if (IsRelay() && m_params.ptt_id >= 1 && m_params.ptt_id <= 63) {
            auto group = CCustomMediaEngine::SharedRadioTable().find(m_params.sharedRadioKey);
            if (group != CCustomMediaEngine::SharedRadioTable().end()) {
                SharedRadioEntry& entry = group.value().places[size_t(m_params.ptt_id - 1)];
                // Only a place already marked used takes the slot id. RelayRadioField finds its
                // receivers through these ids.
                if (entry.used)
                    entry.rtpSlotId = SlotId();
            }
        }
    }
    Engine()->Log(1,
                  OnePass(QStringLiteral("Start RTP Stream [dst=%1:%2,rtsp=%3,MrtspPrm=<%4>,SrtspPrm=<%5>]"),
                          m_addresses.remoteHost, m_addresses.remotePort, m_addresses.recording ? 1 : 0,
                          m_addresses.masterParams.join(QLatin1Char(';')),
                          m_addresses.slaveParams.join(QLatin1Char(';'))));
    return RetryStart(true);
}

void CRTPMediaSlot::CheckKeepAliveRanges()
{
    // The peer's SDP values, within ED-137's ranges (period 20 to 1000 ms, multiplier 2 to
    // 50); anything else takes the default.
    const RadioSessionParams defaults;
    // Each value is replaced on its own, so a bad period does not cost a good multiplier. This
    // runs before the transport gets the parameters and before OnR2STimer multiplies them.
    if (m_params.r2sKeepAlivePeriod < MinKeepAlivePeriod || m_params.r2sKeepAlivePeriod > MaxKeepAlivePeriod) {
        Engine()->Log(0, QStringLiteral("ERROR: R2S-KeepAlivePeriod %1 out of range, %2 used")
                             .arg(m_params.r2sKeepAlivePeriod)
                             .arg(defaults.r2sKeepAlivePeriod));
        m_params.r2sKeepAlivePeriod = defaults.r2sKeepAlivePeriod;
    }
    if (m_params.r2sKeepAliveMultiplier < MinKeepAliveMultiplier
        || m_params.r2sKeepAliveMultiplier > MaxKeepAliveMultiplier) {
        Engine()->Log(0, QStringLiteral("ERROR: R2S-KeepAliveMultiplier %1 out of range, %2 used")
                             .arg(m_params.r2sKeepAliveMultiplier)
                             .arg(defaults.r2sKeepAliveMultiplier));
        m_params.r2sKeepAliveMultiplier = defaults.r2sKeepAliveMultiplier;
    }
}

// Builds the whole setup anew from the stored addresses, so a later try opens the same stream.
// Only the first try logs the failure and raises the alarm; later ones stay quiet until one
// succeeds and clears it.
MediaEngineError CRTPMediaSlot::RetryStart(bool first)
{
    CJRTPWrapper::Setup setup;
    // Payload type 8 is G.711 A-law, one byte per sample; 160 samples last 20 ms at 8000 Hz.
    setup.payloadType = 8;
    setup.packetSize = 160;
    setup.localHost = QHostAddress(m_addresses.localHost);
    setup.localPort = m_addresses.localPort;
    setup.remoteHost = QHostAddress(m_addresses.remoteHost);
    setup.remotePort = m_addresses.remotePort;
    setup.secondaryHost = QHostAddress(m_addresses.secondaryHost);
    setup.secondaryPort = m_addresses.secondaryPort;
    setup.communicator = this;
    // An ED-137 stream opens with direction 3 whatever mode the activation named; the mode counts
    // only for the others.
    setup.direction = m_ed137 ? 3 : m_direction;
    // The transport gets a pointer to this slot's member, not to the caller's parameters, which
    // may be gone at a later try.
    setup.params = m_hasParams ? &m_params : nullptr;
    setup.recording = m_addresses.recording;
    setup.masterParams = m_addresses.masterParams;
    setup.slaveParams = m_addresses.slaveParams;
    setup.logFailure = first;
    const bool opened = m_transport->Open(setup);
    m_retryPending = !opened;
    if (!opened && first) {
        const QString text = QStringLiteral("RTP stream %1 cannot be opened, tried again later").arg(Name());
        Engine()->Log(0, QStringLiteral("ERROR: ") + text);
        m_retryAlarm.Raise(text);
    } else if (opened) {
        m_retryAlarm.Clear();
    }
    UpdateState();
    return opened ? MediaDone : MediaFailed;
}

MediaEngineError CRTPMediaSlot::Stop(quint8 cause)
{
    const bool wasPending = m_retryPending;
    m_retryPending = false;
    m_retryAlarm.Clear();
    if (!m_transport->IsOpen()) {
        // A stream still waiting for a retry is not open but may hold a reserved port, which is
        // given back here. The answer is MediaNotUp all the same.
        if (wasPending)
            ReleaseReservedPort();
        return MediaNotUp;
    }
    ReleaseReservedPort();
    m_transport->Close();
    // The cause is set here because UpdateState reports cause 0 for any state.
    SetState(1, cause, 0);
    return MediaPending;
}

void CRTPMediaSlot::UpdateState()
{
    // State 1 stands for a closed transport as well as for an open one with direction 0.
    // OnR2STimer uses the same number for a stream that is down.
    int state = 1;
    if (m_transport->IsOpen()) {
        switch (m_transport->Direction()) {
        case 3:
            state = 2;
            break;
        case 1:
            state = 3;
            break;
        case 2:
            state = 5;
            break;
        default:
            state = 1;
            break;
        }
    }
    SetState(state, 0, 0);
}

void CRTPMediaSlot::OnStreamStateChanged()
{
    UpdateState();
}

MediaEngineError CRTPMediaSlot::PutAudio(QByteArray* frame)
{
    return PutMixedAudio(frame, -1);
}

MediaEngineError CRTPMediaSlot::PutMixedAudio(QByteArray* frame, int heardBytes)
{
    // The slot owns the frame from here on, so it is freed on every return path.
    std::unique_ptr<QByteArray> block(frame);
    if (!block)
        return MediaDone;
    bool changed = false;
    {
        // ConfigureVad changes the same detector under this lock. The message is posted after the
        // lock is released, so neither side waits while the other posts.
        QMutexLocker lock(&m_txVadLock);
        if (m_txVad.IsEnabled()) {
            changed = m_txVad.Process(*block);
            m_txVoice = m_txVad.IsActive();
        }
    }
    if (changed)
        PostVad();
    m_transport->QueueAudio(*block, heardBytes);
    return MediaDone;
}

quint32 CRTPMediaSlot::VadValue() const
{
    // Bit 0 is received voice and bit 1 sent voice, so voice both ways gives 3. A detector that is
    // switched off counts as silent, even if its last result was voice.
    return quint32((m_rxVadOn && m_rxVoice) ? 1 : 0) + quint32((m_txVadOn && m_txVoice) ? 2 : 0);
}

void CRTPMediaSlot::PostVad()
{
    Engine()->PostSlotMessage(new SlotVadMSG(SlotId(), VadValue()));
}

void CRTPMediaSlot::PostRadioState(int kind)
{
    // The message holds a copy of every field, so a report that arrives before it is read does not
    // alter it.
    auto* msg = new SlotRtpMSG(SlotId());
    msg->T = m_radio.T;
    msg->P = m_radio.P;
    msg->R = m_radio.R;
    msg->S = m_radio.S;
    msg->B = m_radio.B;
    msg->Rv = m_radio.Rv;
    msg->Sh = m_radio.Sh;
    msg->Rs = m_radio.Rs;
    msg->Pw = m_radio.Pw;
    msg->x1 = m_radio.x1;
    msg->x2 = m_radio.x2;
    msg->liStatus = m_radio.liStatus;
    msg->quality = float(m_radio.value);
    msg->frequency = m_radio.freq;
    msg->own = m_radio.own;
    msg->radioChannel = m_radio.chan;
    msg->priority = m_radio.prio;
    msg->infoKind = quint32(kind);
    msg->selcalCallId = m_radio.text;
    // The extra fields hold two bytes each: extra1 0x0203 gives interface 3 and channel 2.
    msg->intf = quint8(m_radio.extra1 & 0xFF);
    msg->channel = quint8(m_radio.extra1 >> 8);
    msg->sql = quint8(m_radio.extra2 & 0xFF);
    msg->rte = quint8(m_radio.extra2 >> 8);
    msg->standbyC = quint8(m_radio.extra3 & 0xFF);
    msg->group = quint8(m_radio.extra3 >> 8);
    Engine()->PostSlotMessage(msg);
}

void CRTPMediaSlot::SendGateway(const QByteArray& command)
{
    // RadioCommand returns an empty array for a kind it does not know, and nothing is sent then.
    if (!command.isEmpty())
        m_transport->SendInfo(RadioGatewayProtocol::CommandExtensionId, command);
}

namespace {

// This list must match the cases of DoSlotCMD: a type added only there would be answered with
// MediaUnknown before its case is reached.
bool RtpSlotHandles(int type)
{
    switch (type) {
    case SlotCMD::Tangenta:
    case SlotCMD::Frequency:
    case SlotCMD::Continue:
    case SlotCMD::Address:
    case SlotCMD::Radio:
    case SlotCMD::ReserveRadio:
    case SlotCMD::SelCal:
    case SlotCMD::RTPKeepAlive:
    case SlotCMD::RadioGWStandby:
    case SlotCMD::Vad:
    case SlotCMD::PCMAudioControl:
        return true;
    default:
        return false;
    }
}

} // namespace

MediaEngineError CRTPMediaSlot::DoSlotCMD(SlotCMD* cmd)
{
    // A type the slot never handles is unknown whether or not the stream is up.
    if (!RtpSlotHandles(cmd->Type()))
        return MediaUnknown;
    if (!m_transport->IsOpen())
        return MediaNotUp;
    const bool ed137 = SpeaksED137();
    switch (cmd->Type()) {
    case SlotCMD::Tangenta: {
        const auto* c = static_cast<const SlotCMDTangenta*>(cmd);
        if (ed137 && !IsRelay()) {
            // The field with the new PTT is handed over before continuous sending is switched, so
            // packets sent because of the key already carry it.
            m_zedi.ApplyPtt(c->pttOn != 0, m_params.ptt_id);
            m_transport->SetExtension(m_zedi.ToBytes());
            // A keyed radio hears a packet every packet time, silence when nothing is mixed in.
            m_transport->SetContinuousSend(c->pttOn != 0);
        } else {
            SendGateway(RadioGatewayProtocol::PttCommand(c->pttOn != 0, c->priority));
        }
        return MediaDone;
    }
    case SlotCMD::Frequency: {
        const auto* c = static_cast<const SlotCMDFrequency*>(cmd);
        if (!ed137)
            SendGateway(RadioGatewayProtocol::FrequencyCommand(c->radioChannel, c->frequency, m_radio));
        return MediaDone;
    }
    case SlotCMD::Continue:
        // Only the two direction bits are taken, so 7 acts as 3. The slot's state follows from the
        // direction and has to be worked out again.
        m_transport->SetDirection(static_cast<const SlotCMDContinue*>(cmd)->value & 3);
        UpdateState();
        return MediaDone;
    case SlotCMD::Address: {
        const QString text = static_cast<const NoSlotCMDAddress*>(cmd)->kind;
        // The text "MSG" is neither sent nor remembered. Any other text is kept for RTPKeepAlive,
        // which sends it again.
        if (!ed137 && text != QLatin1String("MSG")) {
            m_lastMessageText = text;
            m_transport->SendInfo(RadioGatewayProtocol::TextExtensionId, RadioGatewayProtocol::TextMessage(text));
        }
        return MediaDone;
    }
    case SlotCMD::Radio: {
        const auto* c = static_cast<const SlotCMDRadio*>(cmd);
        if (ed137) {
            if (c->radioCommand == SlotCMDRadio::RadioSQL) {
                // Works on a copy. If m_grs itself were changed, ApplyRelayedField would find the
                // relayed field equal to it and return without sending or posting anything.
                CED137RTPGrsInformationField field = m_grs;
                field.SetSqu(c->value == 2);
                RtpEngine()->RelayRadioField(m_params.sharedRadioKey, field.ToUInt32());
            }
        } else {
            SendGateway(RadioGatewayProtocol::RadioCommand(c->radioCommand, c->on, c->value));
        }
        return MediaDone;
    }
    case SlotCMD::ReserveRadio: {
        const auto* c = static_cast<const SlotCMDReserveRadio*>(cmd);
        if (!ed137)
            SendGateway(RadioGatewayProtocol::ReserveCommand(c->intf, c->channel, m_radio));
        return MediaDone;
    }
    case SlotCMD::SelCal: {
        const auto* c = static_cast<const SlotCMDSelCal*>(cmd);
        if (!ed137)
            SendGateway(RadioGatewayProtocol::SelCalCommand(c->on != 0, c->priority, c->callCode));
        return MediaDone;
    }
    case SlotCMD::RTPKeepAlive:
        if (!ed137)
            m_transport->SendInfo(RadioGatewayProtocol::TextExtensionId,
                                  RadioGatewayProtocol::TextMessage(m_lastMessageText));
        return MediaDone;
    case SlotCMD::RadioGWStandby:
        if (!ed137)
            SendGateway(RadioGatewayProtocol::StandbyCommand(static_cast<const SlotCMDRadioGWStandby*>(cmd)->standby));
        return MediaDone;
    case SlotCMD::Vad:
        return ConfigureVad(*static_cast<const SlotVadCMD*>(cmd));
    case SlotCMD::PCMAudioControl: {
        const auto* c = static_cast<const SlotCMDPCMAudioControl*>(cmd);
        // A second "on" keeps the running converter and its block duration; a new duration takes
        // effect only after an "off".
        if (c->on && !m_converter) {
            // No block of 0 ms can ever be complete.
            if (c->blockDuration == 0)
                return MediaRefused;
            m_converter = std::make_unique<CPayloadConverterAlaw2PCM8>(this, c->blockDuration);
        } else if (!c->on && m_converter) {
            m_converter.reset();
        }
        return MediaDone;
    }
    default:
        return MediaUnknown;
    }
}

MediaEngineError CRTPMediaSlot::ConfigureVad(const SlotVadCMD& cmd)
{
    // Bits 0x02 to 0x10 tell which settings the command carries; a setting without its bit keeps
    // its value. Bits 0x01 and 0x20 switch the receive and send detectors, and a clear bit
    // switches that detector off.
    const quint8 flags = cmd.flags;
    const quint16 attack = cmd.setting;
    // Three values are packed into settings: 0xD81400C8 gives hang-over 200, threshold 20 and
    // floor -40. The floor is the only signed one.
    const quint16 hangOver = quint16(cmd.settings & 0xFFFF);
    const quint8 threshold = quint8((cmd.settings >> 16) & 0xFF);
    const qint8 floor = qint8(quint8(cmd.settings >> 24));
    auto tune = [&](VoiceActivityDetector& vad) {
        if (flags & 0x02)
            vad.SetAttack(attack);
        if (flags & 0x04)
            vad.SetHangOver(hangOver);
        if (flags & 0x08)
            vad.SetThreshold(threshold);
        if (flags & 0x10)
            vad.SetFloor(floor);
    };
    const bool rxOn = (flags & 0x01) != 0;
    const bool txOn = (flags & 0x20) != 0;
    tune(m_rxVad);
    m_rxVad.SetEnabled(rxOn);
    bool txChanged = false;
    {
        // PutMixedAudio uses the send detector under the same lock, so it never meets a half-tuned
        // one.
        QMutexLocker lock(&m_txVadLock);
        tune(m_txVad);
        txChanged = m_txVad.IsEnabled() != txOn;
        m_txVad.SetEnabled(txOn);
    }
    // exchange returns the old value, so the flag is set and the change found in one step. New
    // settings alone post no message; only switching a detector on or off does.
    const bool rxChanged = m_rxVadOn.exchange(rxOn) != rxOn;
    m_txVadOn = txOn;
    if (rxChanged || txChanged)
        PostVad();
    return MediaDone;
}

bool CRTPMediaSlot::OnRTPAudio(const QByteArray& payload)
{
    // The mixer's queue takes audio from any thread.
    HandAudioToMixer(new QByteArray(payload));
    return true;
}

void CRTPMediaSlot::StopFeedingMixer()
{
    m_transport->StopReceiveThread();
}

void CRTPMediaSlot::OnRTPPayload(quint8 payloadType, const QByteArray& payload, bool audioHanded)
{
    if (payloadType == 8) {
        if (!payload.isEmpty()) {
            // Audio already given to the mixer through OnRTPAudio must not be queued a second
            // time; the detector and the converter below still need it.
            if (!audioHanded)
                HandAudioToMixer(new QByteArray(payload));
            // Process tells whether the voice state changed, so a message goes out per change and
            // not per packet.
            if (m_rxVad.IsEnabled() && m_rxVad.Process(payload)) {
                m_rxVoice = m_rxVad.IsActive();
                PostVad();
            }
            if (m_converter)
                m_converter->InPayload(payload);
        }
    } else if (payloadType >= 35 && payload.size() == 4 && payloadType != m_lastEventPayloadType) {
        // An event is repeated over several packets of its payload type, and only the first of an
        // unbroken run is reported.
        const QString text = EventText(quint8(payload.at(0)));
        if (!text.isEmpty())
            Engine()->PostSlotMessage(new SlotDtmfMSG(SlotId(), text, 160, 1));
    }
    // Kept for every packet, audio too, since audio between two events separates them: types 8,
    // 101, 101, 8, 101 post two messages.
    m_lastEventPayloadType = payloadType;
}

void CRTPMediaSlot::OnRTPExtension(quint16 extensionId, const QByteArray& data)
{
    if (data.size() < 4)
        return;
    if (extensionId == RadioGatewayProtocol::CommandExtensionId) {
        const CRTPMediaEngine* engine = RtpEngine();
        const int kind = RadioGatewayProtocol::ApplyReport(
            data, m_radio, m_transport->OwnSsrc(),
            [engine](const QHostAddress& address) { return engine->IsLocalAddress(address); });
        // With -1 the head flags are already in m_radio, but they reach the main program only with
        // the next report that is long enough.
        if (kind >= 0)
            PostRadioState(kind);
        return;
    }
    if (extensionId != CED137RTPCustomInformationField::ExtensionId || !SpeaksED137())
        return;
    // Noted before the checks for repeats below: an unchanged field is no news but still proves
    // that the other side is alive.
    m_lastR2S = m_clock.isValid() ? m_clock.elapsed() : 0;
    const CED137RTPCustomInformationField received = CED137RTPCustomInformationField::FromBytes(data);
    if (!IsRelay()) {
        // The same field comes in packet after packet; only a change is posted.
        if (received == m_grs)
            return;
        m_grs = CED137RTPGrsInformationField(received);
        m_radio.P = received.PttOn() ? 1 : 0;
        m_radio.S = received.Squ() ? 1 : 0;
        // The field names the transmitter by its PTT id, so own is set when that id is this
        // slot's.
        m_radio.own = received.PttId() == m_params.ptt_id ? 1 : 0;
        m_radio.Rv = 0;
        m_radio.Pw = 1;
        m_radio.liStatus = 0;
        PostRadioState(1);
        return;
    }
    // Relay: a member's ZEDI field; the group's common GRS field names the transmitter.
    // A keyed member repeats its field in every packet: only a change is news, or a member
    // keyed before would take the channel back from the one that keyed after it.
    if (received == m_zedi)
        return;
    // The group's field already names this transmitter and type, so nothing is relayed and only
    // the member's field is remembered.
    if (received.PttType() == m_grs.PttType() && received.PttId() == m_grs.PttId()) {
        m_zedi = CED137RTPZediInformationField(received);
        return;
    }
    // A member that is not transmitting must not take the channel from the one that is:
    // its keep-alives (PTT off) would otherwise clear the transmitter's PTT every 200 ms.
    if (!received.PttOn() && m_grs.PttOn() && received.PttId() != m_grs.PttId()) {
        m_zedi = CED137RTPZediInformationField(received);
        return;
    }
    // Starting from the group's field keeps its other bits, such as squelch; only the PTT type and
    // id are replaced.
    CED137RTPGrsInformationField next = m_grs;
    next.SetPttType(received.PttType());
    next.SetPttId(received.PttId());
    m_zedi = CED137RTPZediInformationField(received);
    // m_grs is not set here. The relay brings the field back to this slot through its place in the
    // group, and ApplyRelayedField sets m_grs and tells the others in the same way.
    RtpEngine()->RelayRadioField(m_params.sharedRadioKey, next.ToUInt32());
}

void CRTPMediaSlot::ApplyRelayedField(quint32 field)
{
    const CED137RTPCustomInformationField value = CED137RTPCustomInformationField::FromUInt32(field);
    // A field the slot already has is dropped, so relaying the same value twice sends and posts
    // nothing more.
    if (value == m_grs)
        return;
    m_grs = CED137RTPGrsInformationField(value);
    // A slot that is not a relay sends an open squelch as a packet of its own; in the other cases
    // the field becomes the transport's extension.
    if (!IsRelay() && m_grs.Squ())
        m_transport->SendInfo(CED137RTPCustomInformationField::ExtensionId, m_grs.ToBytes());
    else
        m_transport->SetExtension(m_grs.ToBytes());
    m_radio.P = value.PttOn() ? 1 : 0;
    m_radio.S = value.Squ() ? 1 : 0;
    m_radio.own = value.PttId() == m_params.ptt_id ? 1 : 0;
    m_radio.Rv = 0;
    m_radio.Pw = 1;
    m_radio.liStatus = 0;
    PostRadioState(1);
}

void CRTPMediaSlot::OnR2STimer()
{
    // Keep-alives only where no voice flows: they share the voice's SSRC and numbering.
    const bool voiceFlows = m_transport->VoiceSentWithin(m_transport->KeepAliveIntervalMs());
    // A relay repeats the group's field while squelch is off, any other slot its own field while
    // PTT is off.
    if (!IsRelay()) {
        if (!m_zedi.PttOn() && !voiceFlows)
            m_transport->SendInfo(CED137RTPCustomInformationField::ExtensionId, m_zedi.ToBytes());
    } else if (!m_grs.Squ() && !voiceFlows) {
        m_transport->SendInfo(CED137RTPCustomInformationField::ExtensionId, m_grs.ToBytes());
    }

    // R2S supervision: silence from the other side for kap x kam ms takes the slot down.
    const qint64 limit = qint64(m_params.r2sKeepAlivePeriod) * qint64(m_params.r2sKeepAliveMultiplier);
    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
    if (now - m_lastR2S > limit) {
        // A slot already down is not set down again at each tick. The transport stays open, so a
        // packet from the peer can bring the slot back.
        if (!(State() == 1 && HoldStatus() == 0))
            SetState(1, 0, 0);
    } else if (State() == 1) {
        // The peer has been heard within the limit, so the slot returns to state 2, which
        // UpdateState gives for direction 3.
        SetState(2, 0, 0);
    }
}

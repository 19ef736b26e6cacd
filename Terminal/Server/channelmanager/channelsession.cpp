/*
 * Drives one session of a channel between P1 clients and the media engine: P1 activate, deactivate
 * and control records become slot commands, and slot messages become P1 status or info packets.
 * Starting takes two steps, because a created slot arrives later through OnSlotResponse, which
 * stores it and then activates it with the values kept from the request. The handlers share two
 * long-lived records, m_status and m_info, changing fields in place and sending the whole record
 * again, so the form or kind must be set before each send. Ending waits for signalling to be down
 * and for the mixer to let go, in either order. Terminate then destroys the slots and announces
 * the session with Ready2Destroy.
 */
#include "channelmanager/channelsession.h"

#include "log/onepassargs.h"

#include <QDebug>
#include <QMetaMethod>
#include <QTimerEvent>
#include <cmath>

#include "callmanager/engine/custommediaslot.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/file/voicefilepaths.h"

using namespace EngineNamespace;
using namespace P1Protocol;

namespace {

// One command counter shared by every session.
SlotCMDCounter& SessionCommandCounter()
{
    static SlotCMDCounter counter;
    return counter;
}

// The next id to hand out; NextSessionId keeps 0 from being used as a session id.
quint32 g_nextSessionId = 1;

const int KeepAlivePeriodMs = 1000;

// The match is exact and case-sensitive, so "aux_control_b" is not recognised.
bool IsAuxControlDevice(const QByteArray& called)
{
    const QString device = utf8TextFromZeroPadded(called);
    return device == QLatin1String("Aux_Control_B") || device == QLatin1String("Aux_Control_C")
        || device == QLatin1String("MHub_Control_3");
}

qint8 GainFromLevel(float level)
{
    // A NaN has no defined conversion to int, so it is answered with 0 before the cast.
    if (std::isnan(level))
        return 0;
    // The fraction is dropped, then the gain is held within -20..20 dB.
    const float bounded = qBound(-20.0f, level, 20.0f);
    // Bounding before the cast keeps the value within what qint8 can hold. For example 7.9 gives
    // 7, -7.9 gives -7 and 35 gives 20.
    return qint8(int(bounded));
}

// Inverse of DtmfCode for codes 0 to 16. Codes from 17 up give an empty string.
QString DtmfDigit(quint8 code)
{
    if (code <= 9)
        return QString::number(code);
    switch (code) {
    case 10:
        return QStringLiteral("A");
    case 11:
        return QStringLiteral("B");
    case 12:
        return QStringLiteral("C");
    case 13:
        return QStringLiteral("D");
    case 14:
        return QStringLiteral("*");
    case 15:
        return QStringLiteral("#");
    case 16:
        return QStringLiteral("F");
    default:
        return QString();
    }
}

} // namespace

CChannelSession::CChannelSession(quint32 channelId, int channelKind, const QString& connectionName, bool incoming,
                                 QObject* parent)
    : QObject(parent), m_channelKind(quint8(channelKind)), m_connectionName(connectionName), m_incoming(incoming)
{
    m_status.head.code = P1_SESSION_STATUS;
    // Form 2 goes with the mixer entries and form 1 with the listen and talk lists; the methods
    // that change those lists switch the form before they send.
    m_status.form = 2;
    m_status.session = NextSessionId();
    m_status.channel = channelId;

    m_info.head.code = P1_SESSION_INFO;
    m_info.form = 2;
    // Both records must carry the same session id, since clients receive them as separate packets.
    m_info.session = m_status.session;
}

CChannelSession::~CChannelSession()
{
    // Terminate sets the id back to 0, so a timer is still running here only if the session is
    // deleted without having been terminated.
    if (m_keepAliveTimer != 0)
        killTimer(m_keepAliveTimer);
}

quint32 CChannelSession::NextSessionId()
{
    // After 4294967295 has been handed out the counter wraps to 0, and the next call starts again
    // at 1.
    if (g_nextSessionId == 0)
        g_nextSessionId = 1;
    return g_nextSessionId++;
}

// Narrows an engine state to the one byte P1 carries. The range check has to come before the cast:
// a state of 258 would otherwise be cut to 2 and pass for a real status. Because CS_UNKNOWN counts
// as down in IsSignallingDown, a destroyed slot does not hold up the end of the session.
quint8 CChannelSession::SlotStatusToP1(quint32 state)
{
    if (state == CS_DESTROYED || state > CS_ARE_FORWARDED)
        return CS_UNKNOWN;
    return quint8(state);
}

uint CChannelSession::EngineErrorToP1(int engineResult)
{
    // Indexed by the engine result, so the eleven entries and the limit of 10 below must change
    // together. Result 3 gives 9, results 0 and 6 both give 0, and anything outside the table
    // gives 3.
    static const uint table[] = {0, 3, 1, 9, 11, 11, 0, 5, 8, 11, 3};
    if (engineResult < 0 || engineResult > 10)
        return 3;
    return table[engineResult];
}

// Chooses the engine kind from the channel kind; the called address matters for file channels
// alone. Kinds not listed give 99.
quint8 CChannelSession::EngineKindFor(int channelKind, const QByteArray& calledAddress)
{
    switch (channelKind) {
    case CT_VEXA:
        return 0;
    case CT_RADIO:
        return 1;
    case CT_H323:
        return 2;
    case CT_SIP:
    case CT_SIP_RADIO:
    case CT_ED137:
        return 3;
    case CT_FILE: {
        // Both prefixes are needed, because "rtsp:" does not contain "rtp:". This test comes
        // first, so a stream address that also contains ":map" is still kind 7.
        if (calledAddress.contains("rtp:") || calledAddress.contains("rtsp:"))
            return 7;
        if (calledAddress.contains(":map"))
            return 6;
        return 4;
    }
    case CT_AUDIO:
        return 5;
    case CT_AUX_DEVICE:
        return 0;
    default:
        return 99;
    }
}

bool CChannelSession::IsPlainVoiceFileName(const QString& name) { return VoiceFilePaths::IsPlainName(name); }

// CS_ERROR and CS_UNKNOWN count as down too, so a failed slot or one reporting an unrecognised
// state cannot keep the session waiting.
bool CChannelSession::IsSignallingDown() const
{
    const quint8 s = m_status.sigStatus;
    return s == CS_NONE || s == CS_DOWN || s == CS_ERROR || s == CS_UNKNOWN;
}

// Both halves are required. m_mixerDropped is cleared when a media slot arrives and set again once
// the mixer has confirmed the drop or had nothing to drop.
bool CChannelSession::IsReadyToTerminate() const { return IsSignallingDown() && m_mixerDropped; }

// A file channel with engine kind 7, that is one playing an rtp: or rtsp: address, accepts the
// same control commands as a radio.
bool CChannelSession::IsRadioLike() const
{
    return m_channelKind == CT_RADIO || (m_channelKind == CT_FILE && EngineKind() == 7);
}

void CChannelSession::EmitStatus() { emit SendP1Packet(m_status); }

void CChannelSession::EmitInfo() { emit SendP1Packet(m_info); }

MediaEngineError CChannelSession::SendCommand(SlotCMD* cmd)
{
    // The receiver owns the command; without one nobody would free it or carry it out.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&CChannelSession::DoSlotCMD);
    if (!isSignalConnected(signal)) {
        delete cmd;
        return MediaUnknown;
    }
    // The result is the connected slot's return value, which needs a direct connection; a queued
    // one would give a default value. The receiver therefore runs inside this call and may call
    // back into the session before it returns, so callers must check m_terminated or the slot
    // pointers again afterwards.
    return emit DoSlotCMD(cmd);
}

MediaEngineError CChannelSession::CreateSignallingSlot()
{
    return SendCommand(new SlotCMDCreate(SessionCommandCounter(), EngineKind()));
}

// Asks for engine kind 1, the kind EngineKindFor gives a radio channel. The slot itself arrives
// later in OnSlotResponse.
MediaEngineError CChannelSession::CreateMediaSlot()
{
    return SendCommand(new SlotCMDCreate(SessionCommandCounter(), 1));
}

// The caller and called addresses are UTF-8 both ways: the manager writes the configured ones
// (voice file names, sound-card devices) so, the GUIs send and read theirs so, and incoming
// calls' addresses are kept so. Read one byte per character, a Cyrillic voice file name would
// reach the file engine garbled and not be found.
MediaEngineError CChannelSession::ActivateSignallingSlot(CCustomMediaSlot* slot)
{
    // Sends what ProcessOnActivateChannel last stored, so the addresses, mode and parameters must
    // be filled in before this runs, whether it is called from there or from OnSlotResponse.
    return SendCommand(new SlotCMDActivate(SessionCommandCounter(), slot->SlotId(), m_connectionName, true,
                                           utf8TextFromZeroPadded(m_status.caller), utf8TextFromZeroPadded(m_status.called),
                                           m_activationMode, &m_radioParams, &m_tolvan, m_status.session,
                                           m_status.channel));
}

MediaEngineError CChannelSession::ActivateMediaSlot()
{
    if (!m_mediaSlot)
        return MediaNoSlot;
    // Here the two address arguments are the local and remote media endpoints, written as
    // address:port, that OnMediaMustBeUp stored.
    return SendCommand(new SlotCMDActivate(SessionCommandCounter(), m_mediaSlot->SlotId(), m_connectionName, true,
                                           OnePass(QStringLiteral("%1:%2"), m_localAddress, m_localPort),
                                           OnePass(QStringLiteral("%1:%2"), m_remoteAddress, m_remotePort), m_mediaMode,
                                           &m_radioParams, &m_tolvan, m_status.session, m_status.channel));
}

// Uses the activate command with its flag set to false; the release cause travels in the argument
// that holds the mode on activation.
MediaEngineError CChannelSession::DeactivateSlot(CCustomMediaSlot* slot, quint8 cause)
{
    return SendCommand(new SlotCMDActivate(SessionCommandCounter(), slot->SlotId(), m_connectionName, false,
                                           QString(), QString(), cause, nullptr, nullptr, 0, 0));
}

// ---- P1 commands ----

void CChannelSession::ProcessOnActivateChannel(const P1ActivateChannel& rec, uint& error_code)
{
    // Kept in the session because a new slot is not there yet: OnSlotResponse activates it later
    // from these fields.
    m_status.caller = rec.caller;
    m_status.called = rec.called;
    m_activationMode = rec.mode;

    // An incoming session keeps the mode that OnIncomingCall took from the call itself.
    if (!m_incoming) {
        if (rec.newSession && m_channelKind == CT_SIP) {
            m_status.hasMode = true;
            m_status.mode = rec.mode;
        } else {
            m_status.hasMode = false;
        }
    }

    // The requested priority counts for a new session only; a repeated activation sends 255
    // instead.
    m_radioParams.priority = rec.newSession ? rec.rst : 255;
    // The low three bits of the mode select the variant, so mode 13 also counts as 5 (13 & 7). In
    // other variants the text is emptied, which stops an earlier frequency from being sent again.
    m_radioParams.text = (rec.mode & 7) == 5 ? textFromZeroPadded(rec.frequency) : QString();

    // Reset first so that values from an earlier activation do not survive into one with another
    // mode.
    m_tolvan = TolvanActivateParams();
    if ((rec.mode & 7) == 7) {
        m_tolvan.value3 = rec.tolvan3;
        m_tolvan.value1 = rec.tolvan1;
        m_tolvan.value2 = rec.tolvan2;
    }

    // An incoming call already has its slot from OnIncomingCall, so activating it goes straight to
    // the slot, while a first outgoing activation has to create one.
    const bool creating = m_signallingSlot == nullptr;
    const MediaEngineError result = creating ? CreateSignallingSlot() : ActivateSignallingSlot(m_signallingSlot);

    // Pending counts as accepted: the requester gets its header packet now, and the outcome
    // follows later as status packets.
    if (result == MediaDone || result == MediaPending) {
        m_status.head.cid = rec.head.cid;
        ++m_status.head.mid;
        error_code = 0;
        emit SendP1Packet(m_status.head, 0, QString());
        return;
    }
    // A refused creation has one fixed answer. A refused activation of an existing slot gives the
    // translated engine result and leaves the session in place.
    error_code = creating ? uint(P1R_UNKNOWN_CHANNEL_TYPE) : EngineErrorToP1(result);
    // No engine will ever answer a refused creation: the session cannot get a slot, so it
    // gives its channel back at once rather than hold it until a restart.
    if (creating)
        Terminate();
}

void CChannelSession::ProcessOnDeactivateChannel(const P1DeactivateChannel& rec, uint& error_code)
{
    if (!m_signallingSlot) {
        // Still waiting for its slot (or never to get one): nothing to bring down. Answered 0
        // and ended now rather than 7 with the session kept: its slot, when it comes, would
        // bring up the call the operator has just ended (the manager destroys that slot).
        m_status.head.cid = rec.head.cid;
        m_status.cause = rec.releaseCause;
        error_code = 0;
        Terminate();
        return;
    }
    // Returning before the cid is stored keeps the first request's cid, so the delayed packet from
    // Terminate still answers that request.
    if (mWaitDownSignalling4Term || mWaitDownMixer4Term) {
        error_code = P1R_SESSION_ALREADY_DOWNING;
        return;
    }
    if (IsReadyToTerminate()) {
        Terminate();
        error_code = 0;
        return;
    }
    if (m_mediaSlot && !m_mixerDropped) {
        // True means the mixer has something to drop and will answer through onMixerDropped or
        // SetMuxLists with command 1. False means there is nothing to wait for, so the mixer
        // counts as dropped at once.
        const bool dropping = emit DropMixer(this);
        mWaitDownMixer4Term = dropping;
        m_mixerDropped = !dropping;
        if (dropping)
            qInfo().noquote() << "ProcessOnDeactivateChannel - wait mWaitDownMixer4Term ->" << m_status.session;
    }

    m_status.head.cid = rec.head.cid;
    m_status.cause = rec.releaseCause;

    // Local copies are needed because the engine may report the slot down during DeactivateSlot,
    // and Terminate then sets both members to null.
    CCustomMediaSlot* signalling = m_signallingSlot;
    CCustomMediaSlot* media = m_mediaSlot;
    const MediaEngineError sigResult = DeactivateSlot(signalling, rec.releaseCause);
    MediaEngineError mediaResult = MediaDone;
    // One slot may serve both roles, and it must not be deactivated twice. Nothing more is sent if
    // the first command has already ended the session.
    if (media && media != signalling && !m_terminated)
        mediaResult = DeactivateSlot(media, rec.releaseCause);

    // The session ended inside the commands above, so the request is fulfilled.
    if (m_terminated) {
        error_code = 0;
        return;
    }
    if (sigResult == MediaPending || mediaResult == MediaPending) {
        // From here UpdateSignallingStatus finishes the work: it calls Terminate when the slot
        // reports down and the mixer has let go.
        mWaitDownSignalling4Term = true;
        qInfo().noquote() << "ProcessOnDeactivateChannel - wait mWaitDownSignalling4Term ->" << m_status.session;
        error_code = 0;
        return;
    }
    // With nothing pending, no later message needs awaiting if the status already shows signalling
    // down and the mixer is free.
    if (IsReadyToTerminate()) {
        Terminate();
        error_code = 0;
    }
}

void CChannelSession::ProcessOnModifyActiveChannel(const P1ControlChannel& rec, uint& error_code)
{
    // The answer stays "not implemented" unless a branch below replaces it, so an early return
    // reports failure.
    error_code = P1R_FUNCTION_NOT_IMPLEMENTED;
    if (!m_signallingSlot)
        return;

    // Handled before the state check, so levels can be set before the call is up. The session
    // keeps the gains, and OnSlotResponse applies them to a media slot that comes later. The info
    // packet reports the gains really used: a play level of 35 comes back as 20.
    if (rec.param == SP_VOICE_LEVEL) {
        m_rxGain = GainFromLevel(rec.playLevel);
        m_txGain = GainFromLevel(rec.talkLevel);
        ApplyGains();
        m_info.head.cid = rec.head.cid;
        m_info.kind = INFO_MEDIA_POWER;
        m_info.plr = float(m_rxGain);
        m_info.tlr = float(m_txGain);
        EmitInfo();
        error_code = 0;
        return;
    }

    // The remaining controls need a call that is up or ringing in; in other states the slot is
    // left alone.
    const quint8 s = m_status.sigStatus;
    if (s != CS_UP && s != CS_INCOMING && s != CS_INCOMING_FREE)
        return;

    // Tells a command the engine refused from one that was never built, since both can give the
    // same result.
    bool sent = false;
    bool badParams = false;
    const MediaEngineError result = ControlCommand(rec, sent, badParams);
    if (badParams) {
        error_code = P1R_BAD_PARAMS;
        return;
    }
    if (sent && (result == MediaDone || result == MediaPending))
        error_code = 0;
}

MediaEngineError CChannelSession::ControlCommand(const P1ControlChannel& rec, bool& sent, bool& badParams)
{
    SlotCMDCounter& counter = SessionCommandCounter();
    const bool radioLike = IsRadioLike();
    // The slot that carries push-to-talk and VAD: the signalling slot on radio-like channels, the
    // media slot on SIP and ED-137. It is null for other kinds, and while a SIP or ED-137 call has
    // no media slot yet.
    CCustomMediaSlot* radioTarget = nullptr;
    if (radioLike)
        radioTarget = m_signallingSlot;
    else if (m_channelKind == CT_SIP || m_channelKind == CT_ED137)
        radioTarget = m_mediaSlot;
    // The caller must have checked that the signalling slot exists.
    const quint64 sig = m_signallingSlot->SlotId();

    SlotCMD* cmd = nullptr;
    switch (rec.param) {
    // Only SIP with DTMF mode 2 is passed on. A duration of 0 is replaced by 270.
    case SP_DTMF_TRANSLATE:
        if (m_channelKind == CT_SIP && rec.dtmfMode == 2)
            cmd = new SlotCMDDTMF(counter, sig, DtmfDigit(rec.dtmfCode),
                                  rec.dtmfDuration != 0 ? rec.dtmfDuration : quint16(270), rec.dtmfMode);
        break;
    // The lowest bit is the on/off state and the bits from 4 up are a second value: 0x31 gives 1
    // and 3.
    case SP_TANGENTA:
        if (radioTarget)
            cmd = new SlotCMDTangenta(counter, radioTarget->SlotId(), rec.radioFlags & 1, rec.radioFlags >> 4);
        break;
    case SP_RADIO_MODIFY:
        if (radioLike)
            cmd = new SlotCMDFrequency(counter, sig, rec.radioChan, rec.radioFreq);
        break;
    // Only the two lowest bits are passed on; ResumeFile and PauseFile send 3 and 0 through the
    // same command.
    case SP_MEDIA_MODIFY:
        if (radioLike || m_channelKind == CT_SIP)
            cmd = new SlotCMDContinue(counter, sig, rec.mediaFlags & 3);
        break;
    case SP_REFER:
        if (m_channelKind == CT_SIP)
            cmd = new SlotCMDRefer(counter, sig, utf8TextFromZeroPadded(rec.forwardAddr));
        break;
    case SP_RADIO_POWER:
    case SP_RADIO_QUALITY:
    case SP_RADIO_SELF:
    case SP_RADIO_FLAGS_10:
    case SP_RADIO_RS:
        if (radioLike) {
            // Quality is the starting value, which is why SP_RADIO_QUALITY has no branch of its
            // own.
            int radioCommand = SlotCMDRadio::RadioQuality;
            if (rec.param == SP_RADIO_POWER)
                radioCommand = SlotCMDRadio::RadioPower;
            else if (rec.param == SP_RADIO_SELF)
                radioCommand = SlotCMDRadio::RadioSelf;
            else if (rec.param == SP_RADIO_FLAGS_10)
                radioCommand = SlotCMDRadio::RadioKind10;
            else if (rec.param == SP_RADIO_RS)
                radioCommand = SlotCMDRadio::RadioRS;
            // The switch is on only when radioFlags is exactly 1; a value of 3, for instance,
            // means off.
            cmd = new SlotCMDRadio(counter, sig, rec.radioFlags == 1, radioCommand, 0);
        }
        break;
    case SP_RADIO_SQL:
    case SP_RADIO_RTE:
        if (radioLike) {
            cmd = new SlotCMDRadio(counter, sig, rec.radioFlags == 1,
                                   rec.param == SP_RADIO_SQL ? SlotCMDRadio::RadioSQL : SlotCMDRadio::RadioRTE,
                                   rec.mode);
        } else if (rec.param == SP_RADIO_SQL && (m_channelKind == CT_SIP || m_channelKind == CT_ED137)
                   && m_radioParams.rtphe <= 1 && m_radioParams.sharedRadio && m_mediaSlot) {
            // A SIP or ED-137 call that shares a radio takes squelch on its media slot, and only
            // while rtphe is at most 1. RTE has no such path.
            cmd = new SlotCMDRadio(counter, m_mediaSlot->SlotId(), rec.radioFlags == 1, SlotCMDRadio::RadioSQL,
                                   rec.mode);
        }
        break;
    case SP_RADIO_RESERVE:
        if (radioLike)
            cmd = new SlotCMDReserveRadio(counter, sig, rec.intf, rec.chan);
        break;
    case SP_RADIO_SELCAL:
        if (radioLike)
            cmd = new SlotCMDSelCal(counter, sig, rec.radioFlags & 1, rec.radioFlags >> 4, rec.forwardAddr);
        break;
    case SP_FILE_OPERATION:
        if (m_channelKind == CT_FILE) {
            // UTF-8 as the GUIs send it, like the channel's addresses.
            const QString fileName = utf8TextFromZeroPadded(rec.fileName);
            // An empty name asks a streamer to save its ring.
            if (!fileName.isEmpty() && !VoiceFilePaths::IsAcceptedName(fileName)) {
                // Refused before a command is built, so there is nothing to free, and the caller
                // answers with P1R_BAD_PARAMS.
                badParams = true;
                return MediaRefused;
            }
            cmd = new SlotCMDFile(counter, sig, fileName);
        }
        break;
    case SP_FILE_SEEK:
        if (m_channelKind == CT_FILE)
            cmd = new SlotCMDSeek(counter, sig, rec.filePos);
        break;
    case SP_RADIO_STANDBY:
        if (radioLike)
            cmd = new SlotCMDRadioGWStandby(counter, sig, rec.standby);
        break;
    // Red goes in the low byte and green in the high byte of one word, with blue sent separately:
    // red 0x12 and green 0x34 give 0x3412.
    case SP_BUTTON_RGB:
        if (m_channelKind == CT_VEXA)
            cmd = new SlotCMDCtlDevice(counter, sig, 0, quint16(rec.red | (rec.green << 8)), rec.blue, rec.button);
        break;
    case SP_ENCODER_VALUE:
    case SP_ENCODER_VALUE_SHOW:
        if (m_channelKind == CT_VEXA) {
            // The encoder number takes the lowest byte and the three value bytes follow: encoder 5
            // with values 1, 2, 3 gives 0x03020105.
            const quint32 value = quint32(rec.encoder) | (quint32(rec.encoderValue[0]) << 8)
                | (quint32(rec.encoderValue[1]) << 16) | (quint32(rec.encoderValue[2]) << 24);
            // The device command tells its uses apart by this number: 0 for button colour, 1 for
            // an encoder value, 2 for showing one and 3 for mute.
            cmd = new SlotCMDCtlDevice(counter, sig, rec.param == SP_ENCODER_VALUE ? 1 : 2, 0, 0, value);
        }
        break;
    case SP_MUTE:
        if (m_channelKind == CT_VEXA)
            cmd = new SlotCMDCtlDevice(counter, sig, 3, 0, 0, 0);
        break;
    case SP_VAD:
        if (radioTarget) {
            // Packs three settings into one word, with the first in the low 16 bits: 0x0102, 3 and
            // 4 give 0x04030102.
            const quint32 settings
                = quint32(rec.vadParam2) | (quint32(rec.vadParam3) << 16) | (quint32(rec.vadParam4) << 24);
            cmd = new SlotVadCMD(counter, radioTarget->SlotId(), rec.vadFlags, rec.vadParam1, settings);
        }
        break;
    case SP_PCM:
        if (m_mediaSlot)
            cmd = new SlotCMDPCMAudioControl(counter, m_mediaSlot->SlotId(), rec.pcmOn & 1, rec.pcmDuration);
        break;
    // The one control that depends on neither the channel kind nor a media slot.
    case SP_MSG:
        cmd = new SlotCMDSendMSG(counter, sig, rec.msg);
        break;
    case SP_ECHO:
        if (m_mediaSlot)
            cmd = new SlotEcCMD(counter, m_mediaSlot->SlotId(), rec.echoMode);
        break;
    default:
        break;
    }
    // The control is unknown or does not suit this channel. As sent stays false, the caller keeps
    // its "not implemented" answer.
    if (!cmd)
        return MediaUnknown;
    sent = true;
    return SendCommand(cmd);
}

// ---- slot messages ----

void CChannelSession::OnSlotResponse(const SlotRespMSG& msg)
{
    // Answers to other commands are not needed here, and a slot that arrives after Terminate must
    // not be taken into an ended session.
    if (!msg.command || msg.command->Type() != SlotCMD::Create || m_terminated)
        return;
    // The type check above is what makes this cast valid.
    CCustomMediaSlot* created = static_cast<const SlotCMDCreate*>(msg.command.get())->createdSlot;
    if (!created)
        return;

    // Slots are told apart by order of arrival: the first is for signalling and the second for
    // media.
    if (!m_signallingSlot) {
        m_signallingSlot = created;
        const int k = m_channelKind;
        // On these channels one slot does both jobs. It can be mixed from now on, so ending the
        // session has to wait for the mixer again.
        if (k == CT_VEXA || k == CT_RADIO || k == CT_FILE || k == CT_AUDIO) {
            m_mediaSlot = created;
            m_mixerDropped = false;
        }
        // The mode from the request is overridden with 3 for a radio and 0 for the other two; a
        // file channel keeps the requested one.
        if (k == CT_VEXA || k == CT_RADIO || k == CT_AUDIO)
            m_activationMode = k == CT_RADIO ? 3 : 0;
        // Sent before the activation, which may itself lead to a newer status that has to follow
        // this one.
        EmitStatus();
        ActivateSignallingSlot(created);
    } else if (!m_mediaSlot) {
        m_mediaSlot = created;
        m_mediaRequested = false;
        m_mixerDropped = false;
        ActivateMediaSlot();
    }
    // Brings in levels set before the media slot existed. If the activation has ended the session,
    // the slot is null and this does nothing.
    ApplyGains();
}

void CChannelSession::OnMediaMustBeUp(const SlotRTPMustBeUpMSG& msg)
{
    // A session on its way down must not get a new media slot.
    if (mWaitDownSignalling4Term || mWaitDownMixer4Term || m_terminated)
        return;
    m_localAddress = msg.srcAddress;
    m_localPort = msg.srcPort;
    // In this message the text field of the parameters carries the remote address and the priority
    // field carries the media mode.
    m_remoteAddress = msg.params.text;
    m_remotePort = msg.dstPort;
    m_mediaMode = msg.params.priority;

    // The media's ED-137 parameters; the session's own text and priority stay.
    const QString text = m_radioParams.text;
    const quint8 priority = m_radioParams.priority;
    m_radioParams = msg.params;
    m_radioParams.text = text;
    m_radioParams.priority = priority;

    if (!m_mediaSlot) {
        // The slot arrives later, so the flag stops a second message from creating another. The
        // newest endpoints are already stored and will be used when it does arrive.
        if (!m_mediaRequested) {
            m_mediaRequested = true;
            CreateMediaSlot();
        }
        return;
    }
    // The slot exists already, so it is activated again with the new endpoints.
    ActivateMediaSlot();
}

void CChannelSession::OnIncomingCall(const SlotIncomingMSG& msg)
{
    m_status.called = msg.calledAddress.toUtf8();
    m_status.caller = msg.callerAddress.toUtf8();
    m_status.hasMode = msg.modePresent != 0;
    m_status.mode = msg.mode;
    m_signallingSlot = msg.newSlot;
    // Comes last because it sends the status packet, which must already hold the addresses and
    // mode set above.
    UpdateSignallingStatus(CS_INCOMING, 0);
}

void CChannelSession::OnStatusMessage(const SlotStatusMSG& msg)
{
    // Messages are matched by slot id. Terminate clears both pointers, so a late message matches
    // nothing.
    const quint64 slotId = msg.SlotId();
    if (m_signallingSlot && slotId == m_signallingSlot->SlotId()) {
        // Saved because the update overwrites it, and the steps below must run only on the change
        // to CS_UP.
        const quint8 previous = m_status.sigStatus;
        // True means the session has been terminated, so nothing more may be done with it.
        if (UpdateSignallingStatus(msg.state, msg.cause))
            return;
        if (m_channelKind == CT_FILE && previous != CS_UP && m_status.sigStatus == CS_UP) {
            if (m_status.called.contains(":map"))
                emit RTLMapMixer(this);
            // Only "rtp:" streams get the keep-alive; an "rtsp:" address does not match. The id
            // test prevents a second timer when the slot comes up again.
            if (m_status.called.contains("rtp:") && m_keepAliveTimer == 0)
                m_keepAliveTimer = startTimer(KeepAlivePeriodMs, Qt::CoarseTimer);
        }
        UpdateHoldStatus(msg.holdStatus);
    }
    // When one slot serves both roles, a changed status was already copied to the media side
    // above, and this call finds nothing new.
    if (m_mediaSlot && slotId == m_mediaSlot->SlotId())
        UpdateMediaStatus(msg.state);
}

// Returns true only if it has terminated the session. A repeated status sends no packet.
bool CChannelSession::UpdateSignallingStatus(quint32 state, quint8 cause)
{
    const quint8 status = SlotStatusToP1(state);
    if (status == m_status.sigStatus)
        return false;
    qInfo().noquote() << QStringLiteral("Signalling status [sess=%1,ch_type=%3,mix_drop=%4,w_down=%5] -> %2")
                             .arg(m_status.session)
                             .arg(status)
                             .arg(m_channelKind)
                             .arg(int(m_mixerDropped))
                             .arg(int(mWaitDownSignalling4Term));

    m_status.sigStatus = status;
    m_status.cause = cause;
    // A shared slot has one state, so both fields change together and go out in one packet.
    if (m_mediaSlot && m_mediaSlot == m_signallingSlot)
        m_status.mediaStatus = status;
    EmitStatus();

    // An earlier deactivation was waiting for this. If the mixer has not let go yet,
    // onMixerDropped or SetMuxLists ends the session instead.
    if (mWaitDownSignalling4Term && IsReadyToTerminate()) {
        Terminate();
        return true;
    }
    // For these kinds the session ends with the call, even when the other end hung up. Other kinds
    // stay, so a radio channel that goes down keeps its session.
    if (state == CS_DOWN && (m_channelKind == CT_H323 || m_channelKind == CT_SIP || m_channelKind == CT_FILE)) {
        mWaitDownSignalling4Term = false;
        if (m_mixerDropped) {
            Terminate();
            return true;
        }
        // A drop already asked for is not requested twice; its answer will end the session.
        if (!mWaitDownMixer4Term) {
            const bool dropping = emit DropMixer(this);
            mWaitDownMixer4Term = dropping;
            m_mixerDropped = !dropping;
            if (!dropping) {
                Terminate();
                return true;
            }
        }
    }
    return false;
}

void CChannelSession::UpdateMediaStatus(quint32 state)
{
    const quint8 status = SlotStatusToP1(state);
    if (status == m_status.mediaStatus)
        return;
    m_status.mediaStatus = status;
    // The address is filled in only for an error and emptied on any other change, so a later
    // status does not carry an old one.
    if (status == CS_ERROR && m_mediaSlot)
        m_status.me = m_mediaSlot->Address();
    else
        m_status.me.clear();
    EmitStatus();
}

void CChannelSession::UpdateHoldStatus(quint8 hold)
{
    if (hold == m_hold)
        return;
    m_hold = hold;
    m_info.hold = hold;
    m_info.kind = INFO_HOLD;
    EmitInfo();
}

void CChannelSession::timerEvent(QTimerEvent* event)
{
    // The timer runs on until Terminate; a tick without a media slot just does nothing.
    if (event->timerId() != m_keepAliveTimer || !m_mediaSlot)
        return;
    SendCommand(new SlotCMDRTPKeepAlife(SessionCommandCounter(), m_mediaSlot->SlotId()));
}

// ---- termination ----

void CChannelSession::Terminate()
{
    // Several paths lead here, some of them from inside a command sent by this class, so the flag
    // makes the shutdown run once.
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_keepAliveTimer != 0) {
        killTimer(m_keepAliveTimer);
        m_keepAliveTimer = 0;
    }
    // No slot was ever received, so there is nothing to destroy.
    if (!m_signallingSlot) {
        mWaitDownSignalling4Term = false;
        emit Ready2Destroy(this);
        return;
    }
    const quint64 signallingId = m_signallingSlot->SlotId();
    // An id of 0 marks a missing or shared media slot, so a shared slot is destroyed only once.
    const quint64 mediaId = m_mediaSlot && m_mediaSlot != m_signallingSlot ? m_mediaSlot->SlotId() : 0;
    // The ids are taken first and the pointers cleared before any command goes out, so messages
    // that come back during the shutdown no longer match this session.
    m_signallingSlot = nullptr;
    m_mediaSlot = nullptr;

    // Answers the deactivation that was left pending, so it must come before the flag is cleared.
    if (m_status.head.cid != 0 && mWaitDownSignalling4Term)
        emit SendP1Packet(m_status.head, 0, QString());
    mWaitDownSignalling4Term = false;

    SendCommand(new SlotCMDDestroy(SessionCommandCounter(), signallingId));
    if (mediaId != 0)
        SendCommand(new SlotCMDDestroy(SessionCommandCounter(), mediaId));
    // Emitted last because the receiver may dispose of the session; nothing here may follow it.
    emit Ready2Destroy(this);
}

// Ends the session without waiting for the mixer or for signalling. With the waiting flag cleared,
// Terminate sends no answer to a pending deactivation.
void CChannelSession::ForceTerminate()
{
    mWaitDownMixer4Term = false;
    m_mixerDropped = true;
    mWaitDownSignalling4Term = false;
    Terminate();
}

// ---- mixer answers ----

void CChannelSession::onMixerDropped(const QVector<MuxMixerEntry>& mixer, quint8 command)
{
    // The list received is complete, so it replaces the old one.
    m_status.mixer.clear();
    for (const MuxMixerEntry& e : mixer)
        m_status.mixer.append(P1MuxEntry{e.id, e.gain});
    m_status.form = 2;
    EmitStatus();

    // Command 1 answers a drop only if this session was waiting for one. If signalling is still
    // up, the session stays until its down status arrives.
    if (command == 1 && mWaitDownMixer4Term) {
        mWaitDownMixer4Term = false;
        m_mixerDropped = true;
        qInfo().noquote() << "onMixerDropped ->" << m_status.session;
        if (IsReadyToTerminate()) {
            qInfo().noquote() << "onMixerDropped [destroy] ->" << m_status.session;
            Terminate();
        }
        return;
    }
    // A voice file plays while something is connected to it and pauses otherwise.
    if (m_status.mixer.isEmpty())
        PauseFile();
    else
        ResumeFile();
}

void CChannelSession::SetMuxLists(const QVector<quint32>& listen, const QVector<quint32>& talk, quint8 command)
{
    if (m_status.listen != listen)
        m_status.listen = listen;
    if (m_status.talk != talk)
        m_status.talk = talk;
    m_status.form = 1;
    EmitStatus();

    if (command == 1 && mWaitDownMixer4Term) {
        mWaitDownMixer4Term = false;
        m_mixerDropped = true;
        if (IsReadyToTerminate())
            Terminate();
        return;
    }
    // Only listeners decide whether the file plays; talkers make no difference.
    if (!m_status.listen.isEmpty())
        ResumeFile();
    else
        PauseFile();
}

void CChannelSession::UpdateMuxPeer(quint32 id, bool removed, bool listenSide)
{
    m_status.form = 1;
    QVector<quint32>& list = listenSide ? m_status.listen : m_status.talk;
    bool changed = false;
    // Adding a peer already present or removing an absent one changes nothing, and then no status
    // is sent.
    if (removed) {
        changed = list.removeAll(id) > 0;
    } else if (!list.contains(id)) {
        list.append(id);
        changed = true;
    }
    if (!changed)
        return;
    // With listeners 5 and 7, removing 5 leaves the file playing and removing 7 then pauses it.
    if (listenSide && !removed && !m_status.listen.isEmpty())
        ResumeFile();
    else if (listenSide && removed && m_status.listen.isEmpty())
        PauseFile();
    EmitStatus();
}

void CChannelSession::RemovePeer(quint32 id)
{
    bool removed = false;
    // Runs backwards because a removal shifts the later entries down; counting upwards would skip
    // the one after it.
    for (int i = m_status.mixer.size() - 1; i >= 0; --i) {
        if (m_status.mixer.at(i).session == id) {
            m_status.mixer.remove(i);
            removed = true;
        }
    }
    if (removed) {
        m_status.form = 2;
        EmitStatus();
    }
}

// Touches the requested list alone, which is not part of the status record, so no packet is sent.
void CChannelSession::RemoveRequestedMixer(quint32 id)
{
    for (int i = m_requestedMixer.size() - 1; i >= 0; --i) {
        if (m_requestedMixer.at(i).id == id)
            m_requestedMixer.remove(i);
    }
}

// Only a voice-file player pauses and plays: a recording (an RTP or RTSP stream of a file
// channel, or a voice-file recorder) keeps going whoever is connected to it.
bool CChannelSession::PlaysVoiceFile() const
{
    // Being false without a media slot, this also guards the pointer that ResumeFile and PauseFile
    // use.
    return m_channelKind == CT_FILE && EngineKind() == 4 && utf8TextFromZeroPadded(m_status.caller) != QLatin1String("recorder")
        && m_mediaSlot && m_status.mediaStatus == CS_UP;
}

void CChannelSession::ResumeFile()
{
    if (PlaysVoiceFile())
        SendCommand(new SlotCMDContinue(SessionCommandCounter(), m_mediaSlot->SlotId(), 3));
}

void CChannelSession::PauseFile()
{
    if (PlaysVoiceFile())
        SendCommand(new SlotCMDContinue(SessionCommandCounter(), m_mediaSlot->SlotId(), 0));
}

void CChannelSession::ApplyGains()
{
    if (!m_mediaSlot)
        return;
    m_mediaSlot->SetRxGain(m_rxGain);
    m_mediaSlot->SetTxGain(m_txGain);
}

// ---- information messages ----

void CChannelSession::OnUsbMessage(const SlotUsbMSG& msg)
{
    if (msg.kind != 0 || msg.handsetUp == m_info.placeInd)
        return;
    m_info.placeInd = msg.handsetUp;
    m_info.kind = INFO_DEV_PLACE_STATUS;
    EmitInfo();
}

void CChannelSession::OnRadioState(const SlotRtpMSG& msg)
{
    // Builds the flag byte from P (1), R (2) and T (4), with the priority from bit 4 up: P and T
    // with priority 2 give 1 + 4 + 32 = 37.
    const quint8 base = quint8(msg.P + (msg.R ? 2 : 0) + (msg.T ? 4 : 0));
    m_receive = msg.R != 0;

    quint8 flags = quint8(base + 16 * msg.priority);
    // Bit 0x08 says the transmission is our own. Only info kinds 1 and 4 report it; for others the
    // last known value is kept while P is on, and it falls away when P goes off.
    if (msg.P) {
        if (msg.infoKind == 1 || msg.infoKind == 4)
            flags = quint8(flags + ((msg.own != 0) ? 8 : 0));
        else
            flags = quint8(flags + (m_info.radioFlags & 0x08));
    }
    const quint8 flags2 = quint8((msg.Pw ? 1 : 0) + (msg.Sh ? 2 : 0) + (msg.Rs ? 4 : 0) + (msg.Rv ? 8 : 0)
                                 + (msg.x1 ? 16 : 0) + (msg.x2 ? 32 : 0) + (msg.S ? 64 : 0));
    // We are transmitting only when P and the own bit are both set.
    m_transmit = (flags & 0x09) == 0x09;

    if (flags != m_info.radioFlags || flags2 != m_info.radioFlags2 || msg.liStatus != m_info.li) {
        m_info.radioFlags = flags;
        m_info.radioFlags2 = flags2;
        m_info.li = msg.liStatus;
        m_info.kind = INFO_RADIO_FLAGS;
        EmitInfo();
    }
    // May send a second packet for the same message, since it sets another kind on the shared
    // record.
    RadioInfoDetail(msg);
}

bool CChannelSession::SameRadioValue(float a, float b)
{
    // Equal within one part in 100000 of the smaller magnitude.
    return std::fabs(double(a) - double(b)) * 100000.0 <= qMin(std::fabs(double(a)), std::fabs(double(b)));
}

void CChannelSession::RadioInfoDetail(const SlotRtpMSG& msg)
{
    switch (msg.infoKind) {
    case 2:
        if (SameRadioValue(msg.quality, m_info.q))
            return;
        m_info.q = msg.quality;
        m_info.kind = INFO_RADIO_QUALITY;
        break;
    case 3:
        if (msg.radioChannel == m_info.ch && SameRadioValue(msg.frequency, m_info.frq) && msg.sql == m_info.sql
            && msg.rte == m_info.rte)
            return;
        m_info.ch = msg.radioChannel;
        m_info.frq = msg.frequency;
        m_info.sql = msg.sql;
        m_info.rte = msg.rte;
        m_info.kind = INFO_RADIO_INFO;
        break;
    case 4:
        // Unlike the other details this one is sent even if the call id is unchanged, as the same
        // call may come twice.
        m_info.callid = msg.selcalCallId.toUtf8();
        m_info.kind = INFO_RADIO_SELCAL;
        break;
    case 5:
        if (msg.intf == m_info.rcIntf && msg.channel == m_info.rcChan)
            return;
        m_info.rcIntf = msg.intf;
        m_info.rcChan = msg.channel;
        m_info.kind = INFO_GW_RC;
        break;
    case 6:
        if (msg.standbyC == m_info.standbyC && msg.group == m_info.standbyGrp)
            return;
        m_info.standbyC = msg.standbyC;
        m_info.standbyGrp = msg.group;
        m_info.kind = INFO_STANDBY;
        break;
    default:
        return;
    }
    EmitInfo();
}

void CChannelSession::OnPlayerMessage(const SlotPlayerMSG& msg)
{
    // The session itself goes on after playback ends: the result of DropMixer is not used and no
    // waiting flag is set.
    m_info.playerFlags = msg.state;
    m_info.kind = INFO_PLAYER;
    EmitInfo();
    // Playback has ended: nothing more to mix from this slot.
    if (msg.state == 2)
        emit DropMixer(this);
}

// Accepts single characters and also the names "10", "11" and "flash", which stand for *, # and F.
// Anything else, lower-case letters included, gives 255.
quint8 CChannelSession::DtmfCode(const QString& digit)
{
    if (digit.size() == 1) {
        const QChar c = digit.at(0);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return quint8(c.unicode() - '0');
        // For example C gives 10 + 2 = 12.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('D'))
            return quint8(10 + c.unicode() - 'A');
        if (c == QLatin1Char('*'))
            return 14;
        if (c == QLatin1Char('#'))
            return 15;
        if (c == QLatin1Char('F'))
            return 16;
        return 255;
    }
    if (digit == QLatin1String("10"))
        return 14;
    if (digit == QLatin1String("11"))
        return 15;
    if (digit == QLatin1String("flash"))
        return 16;
    return 255;
}

void CChannelSession::OnDtmfMessage(const SlotDtmfMSG& msg)
{
    m_info.kind = INFO_DTMF;
    m_info.dtmf = DtmfCode(msg.digit);
    m_info.dtmfMode = msg.mode;
    m_info.dtmfDur = msg.duration;
    EmitInfo();
}

void CChannelSession::OnRecorderMessage(const SlotRecorderMSG& msg)
{
    m_info.kind = INFO_FILE;
    m_info.fileOperation = msg.fileOperation;
    m_info.fileSize = msg.fileSizeMs;
    // Read back by the GUI as UTF-8 and sent again as a player's address.
    m_info.fileName = msg.fileName.toUtf8();
    EmitInfo();
}

void CChannelSession::OnControlDeviceMessage(const SlotCtlDevMSG& msg)
{
    switch (msg.subKind) {
    case 0:
        m_info.kind = INFO_BUTTON_STATUS;
        m_info.buttonId = msg.buttonId;
        m_info.buttonFlags = msg.flags;
        m_info.colourPresent = true;
        m_info.r = msg.red;
        m_info.g = msg.green;
        m_info.b = msg.blue;
        break;
    case 1:
        if (m_channelKind == CT_VEXA && IsAuxControlDevice(m_status.called)) {
            // Only ever set here: the device reports each of its two states once it reached them.
            const quint8 low = quint8(msg.value & 0xFF);
            // The two states collect as bits: a report of 1 and later one of 3 leave m_auxState at
            // 3.
            if (low == 1)
                m_auxState |= 0x01;
            else if (low == 3)
                m_auxState |= 0x02;
        }
        m_info.kind = INFO_ENCODER_STATUS;
        // Split with the lowest byte first: 0x04030201 becomes 1, 2, 3, 4.
        for (int i = 0; i < 4; ++i)
            m_info.encoderStatus[size_t(i)] = quint8((msg.value >> (8 * i)) & 0xFF);
        break;
    case 2:
        m_info.kind = INFO_POWER_STATUS;
        m_info.powerInd = msg.indicator;
        break;
    case 3:
        m_info.kind = INFO_BUTTON_SET;
        // The record is reused, so the previous list must be emptied first. Each button takes two
        // bytes, low one first: 0x0102 is stored as 02 01.
        m_info.buttonEntries.clear();
        for (quint16 button : msg.buttons) {
            m_info.buttonEntries.append(char(button & 0xFF));
            m_info.buttonEntries.append(char(button >> 8));
        }
        break;
    case 5:
        m_info.kind = INFO_ENCODER_SET;
        m_info.encoderEntries.clear();
        for (const auto& encoder : msg.encoders) {
            for (quint8 b : encoder)
                m_info.encoderEntries.append(char(b));
        }
        break;
    case 6:
        m_info.kind = INFO_ENCODER_CLICK;
        m_info.encoderClick = quint8(msg.value & 0xFF);
        break;
    case 7:
        m_info.kind = INFO_MUTE_CLICK;
        m_info.muteClick = quint8(msg.value & 0xFF);
        break;
    default:
        // Returning here avoids sending the record again with the kind left from an earlier
        // message.
        return;
    }
    EmitInfo();
}

void CChannelSession::OnVadMessage(const SlotVadMSG& msg)
{
    m_info.kind = INFO_VAD;
    m_info.vad = quint8(msg.activity & 0xFF);
    EmitInfo();
}

void CChannelSession::OnReferMessage(const SlotReferMSG& msg)
{
    m_info.kind = INFO_REFER_STATUS;
    m_info.referState = msg.state;
    m_info.referAddr = msg.address;
    m_info.referDesc = msg.description;
    EmitInfo();
}

void CChannelSession::OnTolvanConfirm(const SlotTolvanConfirmMSG& msg)
{
    m_info.kind = INFO_TOLVAN_USER;
    m_info.tolvanRef = msg.ref.toLatin1();
    m_info.tolvanId = msg.id;
    m_info.tolvanPort = msg.port;
    // Protocols 1 and 2 become 0 and 1; any other value is marked as not present and sent as 255.
    m_info.tolvanProtocolPresent = msg.protocol == 1 || msg.protocol == 2;
    m_info.tolvanProtocol = msg.protocol == 1 ? 0 : (msg.protocol == 2 ? 1 : 255);
    EmitInfo();
}

void CChannelSession::OnTolvanData(const SlotTolvanDataMSG& msg)
{
    m_info.kind = INFO_PCM_VOICE;
    m_info.voice = msg.data;
    EmitInfo();
}

void CChannelSession::OnTextMessage(const SlotMessageMSG& msg)
{
    m_info.kind = INFO_MSG;
    m_info.msg = msg.data;
    EmitInfo();
}

void CChannelSession::OnAddressUnavailable(const QString& contact)
{
    if (m_channelKind != CT_RADIO || m_status.sigStatus != CS_UP)
        return;
    QString address = contact;
    if (address.startsWith(QLatin1String("sip:")))
        address = address.mid(4);
    QString called = utf8TextFromZeroPadded(m_status.called);
    // A contact with neither user nor port is compared with the host part alone, so "sip:radio-a"
    // matches a called address of "tx@radio-a".
    if (!address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char(':')) && called.contains(QLatin1Char('@')))
        called = called.mid(called.indexOf(QLatin1Char('@')) + 1);
    if (address != called || !m_transmit)
        return;
    // The radio is gone while we were transmitting: the GUI must stop showing PTT.
    m_transmit = false;
    // Clears P and the own bit but keeps the rest: 0x2D becomes 0x24.
    m_info.radioFlags = quint8(m_info.radioFlags & ~0x09);
    m_info.kind = INFO_RADIO_FLAGS;
    EmitInfo();
}

// The channel manager's handling of what the slots report, and its status reports.

#include "channelmanager/channelmanager.h"

#include "log/onepassargs.h"

#include <QDebug>

#include "callmanager/engine/custommediaengine.h"
#include "callmanager/engine/custommediaslot.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/factory/enginefactory.h"
#include "channelmanager/channelsession.h"
#include "settings/channelconfig.h"
#include "settings/serversettings.h"
#include "settings/signallingpointconfig.h"

using namespace EngineNamespace;
using namespace P1Protocol;

namespace {

// This tag stands in front of the port id in a contact or a resource. RadioChannelsForAddress cuts
// the id out behind it, and OnPresence looks for it in the resource to choose which stat text to
// report.
const char* const RadioPortTag = "RADIO-PORT-";

// The name arrives zero-padded, so it is decoded before the comparison. The match is exact and
// case sensitive: a longer name that merely begins with one of these is not an aux control.
bool IsAuxControlName(const QByteArray& called)
{
    const QString device = utf8TextFromZeroPadded(called);
    return device == QLatin1String("Aux_Control_B") || device == QLatin1String("Aux_Control_C")
        || device == QLatin1String("MHub_Control_3");
}

// Cut before the first ":" unless it is the first character.
QString CutAtColon(const QString& text)
{
    // Turns "host:5060" into "host". The test is > 0 and not >= 0, so ":5060" comes back whole
    // instead of as an empty text.
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon > 0 ? text.left(colon) : text;
}

// Maps a signalling point's kind to the engine kind given to EngineForKind. Kinds 3, 6 and 7 share
// engine kind 3, and 123 shares 0 with kind 0. A channel without a signalling point comes in as -1
// and ends in the default, 99.
quint8 EngineKindOfPoint(int kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        return quint8(kind);
    case 3:
    case 6:
    case 7:
        return 3;
    case 123:
        return 0;
    default:
        return 99;
    }
}

} // namespace

// ---- slot messages ----

void CChannelManager::OnSlotMessage(SlotMSG* msg)
{
    // Sorts a message in three steps: address presence, which belongs to no slot, then the answer
    // to a slot creation, then the look-up of the session by slot id. The casts below rely on
    // Type() matching the message's class, so a new type needs its own check before its cast.
    if (!msg)
        return;
    if (msg->Type() == SlotMSG::Address) {
        OnPresence(*static_cast<NoSlotAddressMSG*>(msg));
        return;
    }

    // A session waiting for its slot is known only by the id of its create command. This answer
    // brings the slot id, so the session moves from m_pending to m_slots here. The code then falls
    // through to the look-up below, which now finds the session and hands it this same answer.
    if (msg->Type() == SlotMSG::Resp) {
        auto* resp = static_cast<SlotRespMSG*>(msg);
        if (resp->command && resp->command->Type() == SlotCMD::Create) {
            const uint commandId = uint(resp->command->CommandId());
            const quint8 engineKind = static_cast<SlotCMDCreate*>(resp->command.get())->engineKind;
            if (m_pending.contains(commandId)) {
                // take() removes the entry as it reads it, so a command id binds a slot once.
                CChannelSession* cs = m_pending.take(commandId);
                if (cs && m_factory) {
                    m_factory->SlotEngines().insert(msg->SlotId(), m_factory->EngineForKind(engineKind));
                    // remove() both tests and clears the mark, so the slot of an ended session is
                    // destroyed once.
                    m_slots.insert(msg->SlotId(), cs);
                }
            } else if (m_abandoned.remove(commandId)) {
                // Its session is gone: nobody will ever use or end this slot.
                Log(3, QStringLiteral("INFO: DESTROY SLOT OF ENDED SESSION [slot=%1]").arg(msg->SlotId()));
                if (m_factory) {
                    // The slot is tied to its engine before the destroy command for it is issued.
                    m_factory->SlotEngines().insert(msg->SlotId(), m_factory->EngineForKind(engineKind));
                    MakeSlotCMD(new SlotCMDDestroy(m_cmdCounter, msg->SlotId()));
                }
                // The answer ends here. Going on would reach the look-up with a slot no session
                // has, and the message would be logged as an error.
                return;
            }
        }
    }

    CChannelSession* cs = m_slots.value(msg->SlotId(), nullptr);
    if (cs) {
        DispatchToSession(cs, msg);
        return;
    }

    // An incoming message counts as a new call only when its slot has no session yet. For a slot
    // already in m_slots the look-up above has sent it to that session's OnIncomingCall.
    if (msg->Type() == SlotMSG::Incoming) {
        AdmitIncomingCall(*static_cast<SlotIncomingMSG*>(msg));
    } else if (msg->Type() == SlotMSG::Status && static_cast<SlotStatusMSG*>(msg)->state == CS_DOWN) {
        PeerLog(ZEDI_LOG_SITE, 2, QStringLiteral("INFO: CHANNEL DOWN STATUS MSG FOR UNKNOWN SLOT[slot=%1]").arg(msg->SlotId()));
    } else {
        // The answers to the commands that refused an incoming call come here too.
        PeerLog(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: CHANNEL NOT FOUND FOR MSG[code=%1, slot=%2]").arg(msg->Type()).arg(msg->SlotId()));
    }
}

// Logs what is worth tracing and passes the message to the session's handler for its type. Control
// device messages also change the manager's own state, and power measurements go to another
// session altogether.
void CChannelManager::DispatchToSession(CChannelSession* cs, SlotMSG* msg)
{
    switch (msg->Type()) {
    case SlotMSG::Usb: {
        const auto& usb = *static_cast<SlotUsbMSG*>(msg);
        cs->OnUsbMessage(usb);
        Log(3, QStringLiteral("INFO: USB SLOT INFO [ssn=%1,handset is up=%2]").arg(cs->SessionId()).arg(usb.handsetUp));
        break;
    }
    case SlotMSG::Resp:
        cs->OnSlotResponse(*static_cast<SlotRespMSG*>(msg));
        // During a restart a session may only now get the answer it was waiting for, so it is told
        // to deactivate after each answer. The table look-up comes after OnSlotResponse on
        // purpose: a session that left the table while handling the answer is not deactivated
        // again. The error value is local and nobody is told of it.
        if (m_restarting && m_sessions.value(cs->SessionId(), nullptr) == cs) {
            P1DeactivateChannel rec;
            rec.form = 1;
            rec.releaseCause = 16;
            uint error = P1R_SESSION_NOT_FOUND;
            cs->ProcessOnDeactivateChannel(rec, error);
        }
        break;
    case SlotMSG::Rtp: {
        const auto& rtp = *static_cast<SlotRtpMSG*>(msg);
        cs->OnRadioState(rtp);
        // The kind limits only the log line; OnRadioState above has already received the message
        // whatever its kind. With P and S set the flags read "[P][S]", and a frequency of 127.5 is
        // written as 127.5000.
        if (rtp.infoKind <= 1) {
            QString flags;
            const struct
            {
                quint8 set;
                const char* text;
            } names[] = {{rtp.P, "[P]"}, {rtp.R, "[R]"}, {rtp.S, "[S]"}, {rtp.T, "[T]"}, {rtp.B, "[B]"},
                         {rtp.Rv, "[Rv]"}, {rtp.Sh, "[Sh]"}, {rtp.Rs, "[Rs]"}, {rtp.Pw, "[Pw]"}};
            for (const auto& n : names) {
                if (n.set)
                    flags += QLatin1String(n.text);
            }
            Log(6,
                OnePass(
                    QStringLiteral("INFO: RTP SLOT INFO [ssn=%1,flags=%2,liStatus=%3,chan=%4,freq=%5,prio=%6,own=%7]"),
                    cs->SessionId(), flags, rtp.liStatus, rtp.radioChannel,
                    QStringLiteral("%1").arg(double(rtp.frequency), 0, 'f', 4), rtp.priority, rtp.own));
        }
        break;
    }
    case SlotMSG::Status: {
        const auto& status = *static_cast<SlotStatusMSG*>(msg);
        // A session can have a signalling slot and a media slot, and both report status here. Only
        // a change on the signalling slot is logged, while OnStatusMessage gets the status of
        // either.
        if (cs->SignallingSlot() && cs->SignallingSlot()->SlotId() == msg->SlotId()) {
            Log(3,
                OnePass(QStringLiteral("INFO: SIGNALLING SLOT STATUS CHANGED [ssn=%1,status=%2,hold_status=%3]"),
                        cs->SessionId(), ChannelStatusText(CChannelSession::SlotStatusToP1(status.state), true),
                        status.holdStatus));
        }
        cs->OnStatusMessage(status);
        break;
    }
    case SlotMSG::Incoming:
        cs->OnIncomingCall(*static_cast<SlotIncomingMSG*>(msg));
        break;
    case SlotMSG::RTPMustBeUp: {
        const auto& up = *static_cast<SlotRTPMustBeUpMSG*>(msg);
        Log(3,
            OnePass(QStringLiteral("INFO: MEDIA MUST BE UP[srcAddress=%1:%2, dstAddress=%3:%4]"), up.srcAddress,
                    up.srcPort, up.params.text, up.dstPort));
        const RadioSessionParams& p = up.params;
        // Only the log line with the radio parameters depends on this bound; the session gets the
        // message in either case. UpdatePositionStatus applies the same bound to a session's
        // Rtphe() to count a SIP session as radio.
        if (p.rtphe <= 1) {
            Log(3,
                OnePass(QStringLiteral(
                            "INFO: MEDIA MUST BE UP GRS [ls-e=%1, ls-pl=%2, he-ver=%3, ptt-id=%4, bss=%5, "
                            "fid=<%6>, ptt_rep=%7, r2s-kap=%8, r2s-kam=%9, sigtime=%10, txrxmode=%11, type=%12]"),
                        p.ls_execute, p.ls_pl, p.rtphe, p.ptt_id, p.bss, p.Fid, p.ptt_rep, p.r2sKeepAlivePeriod,
                        p.r2sKeepAliveMultiplier, p.sigtime, p.txrxmode, p.type));
        }
        cs->OnMediaMustBeUp(up);
        break;
    }
    case SlotMSG::Player:
        cs->OnPlayerMessage(*static_cast<SlotPlayerMSG*>(msg));
        break;
    case SlotMSG::Dtmf:
        cs->OnDtmfMessage(*static_cast<SlotDtmfMSG*>(msg));
        break;
    case SlotMSG::Recorder:
        cs->OnRecorderMessage(*static_cast<SlotRecorderMSG*>(msg));
        break;
    case SlotMSG::CtlDev: {
        const auto& ctl = *static_cast<SlotCtlDevMSG*>(msg);
        // The manager goes first, so the AuxState() it tests is the one from before the session
        // has handled this message. Swapping the two calls could change which values are passed on
        // to the audio device.
        OnControlDeviceMessage(cs, ctl);
        cs->OnControlDeviceMessage(ctl);
        break;
    }
    case SlotMSG::PowerMesure: {
        const auto& power = *static_cast<SlotPowerMesureMSG*>(msg);
        quint8 state = 0;
        // The measurement is sent to the media slot of the aux control session, not to the session
        // that reported it. Without a measurement or an aux session the pointer stays null and
        // nothing is sent; the state must also be 3.
        CChannelSession* aux = power.measure ? FindAuxSession(&state) : nullptr;
        if (aux && state == 3 && aux->MediaSlot())
            MakeSlotCMD(new SlotCMDCtlDevice(m_cmdCounter, aux->MediaSlot()->SlotId(), 2, power.level, power.value, 3));
        break;
    }
    case SlotMSG::Vad:
        cs->OnVadMessage(*static_cast<SlotVadMSG*>(msg));
        break;
    case SlotMSG::Refer:
        cs->OnReferMessage(*static_cast<SlotReferMSG*>(msg));
        break;
    case SlotMSG::TolvanConfirm:
        cs->OnTolvanConfirm(*static_cast<SlotTolvanConfirmMSG*>(msg));
        break;
    case SlotMSG::TolvanData:
        cs->OnTolvanData(*static_cast<SlotTolvanDataMSG*>(msg));
        break;
    case SlotMSG::Message:
        cs->OnTextMessage(*static_cast<SlotMessageMSG*>(msg));
        break;
    default:
        Log(0, QStringLiteral("ERROR: UNKNOWN FACTORY MSG[code=%1]").arg(msg->Type()));
        break;
    }
}

// Decides whether a call on an unknown slot becomes a session. The checks run in order: a channel
// for the connection, a GUI to take the call, room in the mixer, and a session that can be
// created. A session is made only after the first three have passed, so a refusal there leaves
// none to undo.
void CChannelManager::AdmitIncomingCall(const SlotIncomingMSG& msg)
{
    CChannelConfig* channel = FindChannelByConnection(msg.connectionName);
    if (!channel || !m_factory)
        return;
    const CSignallingPointConfig* point = channel->SignallingPoint();
    const quint8 engineKind = EngineKindOfPoint(point ? point->Kind() : -1);
    // Done before the checks below, because each refusal issues commands for this slot and needs
    // its engine entered by then.
    m_factory->SlotEngines().insert(msg.SlotId(), m_factory->EngineForKind(engineKind));

    if (!m_terminalStatus.guiPresent) {
        RejectIncomingCall(msg.SlotId(), channel->ConnectionName(), 47);
        PeerLog(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: SESSION CANNOT BE CREATED FOR CALL[connection=%1] - NO GUI").arg(channel->ConnectionName()));
        return;
    }
    // Switching equipment congestion: the stack answers 503.
    if (!MixerAdmits(QStringLiteral("ERROR: SESSION NOT CREATED FOR CALL[connection=%1] - OVERLOAD").arg(channel->ConnectionName()))) {
        // Unlike the refusals before and after it, this one writes no log line of its own:
        // MixerAdmits has already logged and counted it.
        RejectIncomingCall(msg.SlotId(), channel->ConnectionName(), 42);
        return;
    }
    CChannelSession* cs = CreateIncomingSession(channel);
    if (!cs) {
        RejectIncomingCall(msg.SlotId(), channel->ConnectionName(), 21);
        PeerLog(ZEDI_LOG_SITE, 0, QStringLiteral("ERROR: SESSION NOT CREATED FOR CALL[connection=%1] - NO CAPABILITY").arg(channel->ConnectionName()));
        return;
    }
    // Entered before the session handles the call, so SessionOfSlot finds it while OnIncomingCall
    // runs, and later messages of the slot go to DispatchToSession. The log line below still reads
    // the session id, so the session object must outlive OnIncomingCall even if the call ends
    // inside it.
    m_slots.insert(msg.SlotId(), cs);
    cs->OnIncomingCall(msg);
    // The engines' line of each INVITE received is folded with a flood's refused calls at its
    // place: a call that reaches the position names its caller on a line of its own, folded
    // only with the calls that reach it as well.
    PeerLog(ZEDI_LOG_SITE, 3, OnePass(QStringLiteral("INF: Incoming Call (chan=%1, ssn=%2, caller=%3, called=%4)"),
                                      channel->ChannelId(), cs->SessionId(), msg.callerAddress, msg.calledAddress));
}

// Refuses with two commands whose order matters: the activate command carries the cause, and the
// destroy command then gives up the slot. The slot never enters m_slots, so it has no session to
// clean up.
void CChannelManager::RejectIncomingCall(quint64 slotId, const QString& connection, quint8 cause)
{
    MakeSlotCMD(new SlotCMDActivate(m_cmdCounter, slotId, connection, false, QString(), QString(), cause, nullptr,
                                    nullptr, 0, 0));
    MakeSlotCMD(new SlotCMDDestroy(m_cmdCounter, slotId));
}

// Returns the first aux control session met. The table is a hash, so with several matches the
// choice has no fixed order. deviceState may be null and is written only on a match, so the caller
// must set its starting value.
CChannelSession* CChannelManager::FindAuxSession(quint8* deviceState) const
{
    for (CChannelSession* cs : m_sessions) {
        if (cs->ChannelKind() == CT_VEXA && IsAuxControlName(cs->StatusRecord().called)) {
            if (deviceState)
                *deviceState = cs->AuxState();
            return cs;
        }
    }
    return nullptr;
}

void CChannelManager::OnControlDeviceMessage(CChannelSession* cs, const SlotCtlDevMSG& msg)
{
    if (msg.subKind == 2) {
        // Only the low byte counts, read as unsigned: a value of 0x1FF is stored as 255, never as
        // a negative number.
        m_terminalStatus.powerStatus = qint32(quint8(msg.value & 0xFF));
        emit SaveP2Status(m_terminalStatus);
    } else if (msg.subKind == 4) {
        // The low byte n is stored as 2n + 1, so 0 gives 1 and 3 gives 7. The result is cut to
        // eight bits: 200 gives 401, stored as 145. It is odd in every case, because the cut takes
        // away an even 256.
        m_terminalStatus.displayStatus = quint8(quint8(msg.value & 0xFF) * 2 + 1);
        emit SaveP2Status(m_terminalStatus);
    }
    // The low byte only decides whether the value is passed on; the command itself carries the
    // whole value, upper bits included.
    const quint8 low = quint8(msg.value & 0xFF);
    if (cs->ChannelKind() == CT_VEXA && IsAuxControlName(cs->StatusRecord().called) && cs->AuxState() == 3
        && msg.subKind == 1 && (low == 1 || low == 3))
        MakeSlotCMD(new NoSlotCMDAudioDeviceCtl(m_cmdCounter, msg.value));
}

// ---- presence of addresses ----

void CChannelManager::OnPresence(const NoSlotAddressMSG& msg)
{
    const QString ids = RadioChannelsForAddress(msg.contact, msg.resource);
    // For a radio port the stat text is rebuilt from the matching channels: ids "4,7" and extra
    // "1" give "4,7:1". If no channel matches, the text starts with the colon.
    const QString stat = msg.resource.contains(QLatin1String(RadioPortTag)) ? ids + QLatin1Char(':') + msg.extra : msg.stat;
    ProcessAddressStatus(msg.contact, msg.status, msg.note, msg.resource, stat, ids);
}

// Finds the radio channels whose signalling point has this remote address, as a comma-separated
// list of channel ids. A contact without "@" is compared by host alone. One with "@" needs a radio
// port tag, in the contact or else in the resource, and is compared as "host:port id".
QString CChannelManager::RadioChannelsForAddress(const QString& contact, const QString& resource) const
{
    const QString tag = QLatin1String(RadioPortTag);
    const bool hasAt = contact.contains(QLatin1Char('@'));
    QString key;
    if (!hasAt) {
        QString c = contact;
        // The scheme must go before the cut at the colon: "sip:tower:5060" would otherwise become
        // "sip" instead of "tower".
        if (c.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
            c = c.mid(4);
        key = CutAtColon(c);
    } else if (contact.contains(tag)) {
        // From "sip:RADIO-PORT-12@gate:5060" the rest is "12@gate:5060" and the key becomes
        // "gate:12". If no "@" follows the tag, or no id stands before it, the key stays empty;
        // the resource is not tried as a substitute.
        const QString rest = contact.mid(contact.indexOf(tag) + tag.size());
        const int at = rest.indexOf(QLatin1Char('@'));
        if (at > 0)
            key = QStringLiteral("%1:%2").arg(CutAtColon(rest.mid(at + 1)), rest.left(at));
    } else if (resource.contains(tag)) {
        // Here the port id comes from the resource, up to the closing bracket, and the host from
        // the contact: "[RADIO-PORT-12]" with "sip:user@gate:5060" also gives "gate:12".
        const QString rest = resource.mid(resource.indexOf(tag) + tag.size());
        const int bracket = rest.indexOf(QLatin1Char(']'));
        if (bracket >= 0) {
            const QString host = CutAtColon(contact.mid(contact.indexOf(QLatin1Char('@')) + 1));
            key = QStringLiteral("%1:%2").arg(host, rest.left(bracket));
        }
    }
    // Leaving here keeps an empty key from matching points whose remote address is empty as well.
    if (key.isEmpty())
        return QString();

    QString result;
    for (auto it = m_channels.constBegin(); it != m_channels.constEnd(); ++it) {
        const CChannelConfig* channel = it.value()->channel;
        const CSignallingPointConfig* point = channel ? channel->SignallingPoint() : nullptr;
        if (!point || point->Kind() != CT_RADIO)
            continue;
        QString remote = point->Value(QStringLiteral("RemoteAddress"));
        // Both sides must have the same form. A key made without "@" has no port, so a configured
        // "tower:5060" is cut to "tower" too; otherwise the part after the colon is the port id
        // and must match.
        if (!hasAt)
            remote = CutAtColon(remote);
        // The ids follow the hash's order, so the same channels may be listed as "4,7" or "7,4". A
        // reader must not rely on the order.
        if (remote == key)
            result += result.isEmpty() ? QString::number(it.key()) : QStringLiteral(",%1").arg(it.key());
    }
    return result;
}

// Translates a status text into one address state and sends it to the P1 clients. The forms are
// tried in a fixed order: "~GGS:", "~TERM:", then plain open or closed. A text of no known form,
// or an unknown GGS state, returns early: no session is notified and no packet is sent.
void CChannelManager::ProcessAddressStatus(const QString& contact, const QString& status, const QString& note,
                                           const QString& resource, const QString& stat, const QString& ids)
{
    int number = -1;
    const int ggs = status.indexOf(QLatin1String("~GGS:"));
    const int term = status.indexOf(QLatin1String("~TERM:"));
    if (ggs >= 0) {
        // Skips the five characters of "~GGS:". From "~GGS:BUSY:INCALL" the state is BUSY and the
        // detail INCALL, giving AS_INCOMING_UP. With the detail missing or different, the same
        // state counts as outgoing.
        const QString rest = status.mid(ggs + 5);
        const int colon = rest.indexOf(QLatin1Char(':'));
        const QString state = colon >= 0 ? rest.left(colon) : rest;
        const QString detail = colon >= 0 ? rest.mid(colon + 1) : QString();
        const bool inCall = detail == QLatin1String("INCALL");
        if (state == QLatin1String("UNAVAILABLE") || state == QLatin1String("BLOCKED"))
            number = AS_UNAVAILABLE;
        else if (state == QLatin1String("UNUSE"))
            number = AS_READY;
        else if (state == QLatin1String("BUSY"))
            number = inCall ? AS_INCOMING_UP : AS_OUTGOING_UP;
        else if (state == QLatin1String("RINGING"))
            number = inCall ? AS_INCOMING_CALL : AS_OUTGOING_CALL;
        else
            return;
    } else if (term >= 0) {
        // Every word PositionStateText can return is in this table, so a new position state needs
        // an entry here as well. The remainder after "~TERM:" must match exactly; an unknown word
        // is not dropped but reported as AS_INCOMING_MSG.
        static const QHash<QString, int> states{{"SILENCE", AS_UNAVAILABLE}, {"EMPTY", AS_UNAVAILABLE},
                                                {"BUSYOUT", AS_OUTGOING_UP}, {"BUSYIN", AS_INCOMING_UP},
                                                {"FREE", AS_READY},          {"BLOCKED", AS_BLOCKED},
                                                {"RADIO", AS_ON_RADIO},      {"ALARM", AS_ALARM},
                                                {"ALARMED", AS_ALARMED}};
        number = states.value(status.mid(term + 6), AS_INCOMING_MSG);
    } else if (status.contains(QLatin1String("open~UNKNOWN"))) {
        if (note == QLatin1String("Ringing"))
            number = AS_INCOMING_CALL;
        else if (note == QLatin1String("On the phone"))
            number = AS_INCOMING_UP;
        else
            number = AS_READY;
    } else if (status.contains(QLatin1String("closed~UNKNOWN"))) {
        number = AS_UNAVAILABLE;
    } else {
        return;
    }

    // The sessions hear of it before the clients get the packet.
    if (number == AS_UNAVAILABLE)
        NotifyAddressUnavailable(contact);
    Log(3,
        OnePass(QStringLiteral("Address status info [contact=%1, status=%2, note=%3, ev=%4, stat=%5]"), contact, status,
                note, number, stat));

    P1StatusAddress rec;
    rec.head = P1Header{P1_ADDRESS_STATUS, 0, 0};
    rec.address = contact.toUtf8();
    rec.status = quint8(number);
    // The texts are told apart by position, so the order note, resource, stat, ids must be kept.
    rec.texts = {note.toUtf8(), resource.toUtf8(), stat.toUtf8(), ids.toUtf8()};
    SendP1Packet(rec);
}

void CChannelManager::NotifyAddressUnavailable(const QString& contact)
{
    qDebug().noquote() << "Receive unavailable from" << contact;
    // The loop runs over a copy of the list, since a handler that ends a session would change
    // m_sessions under a running iteration.
    const QList<CChannelSession*> sessions = m_sessions.values();
    for (CChannelSession* cs : sessions)
        cs->OnAddressUnavailable(contact);
}

// ---- status reports ----

void CChannelManager::SendP1Packet(const P1StatusChannel& msgRec)
{
    // sender() names the session only while this slot runs through a direct signal connection from
    // it. Called as a plain function it may yield null, and the P2 status is then not saved.
    ReportSessionStatus(msgRec, qobject_cast<CChannelSession*>(sender()));
}

void CChannelManager::ReportSessionStatus(const P1StatusChannel& msgRec, const CChannelSession* cs)
{
    const QString head = QStringLiteral("Channel Status [chan=%1, ssn=%2, signalling_status=%3, media_status=%4, ")
                             .arg(msgRec.channel)
                             .arg(msgRec.session)
                             .arg(ChannelStatusText(msgRec.sigStatus, true), ChannelStatusText(msgRec.mediaStatus, true));
    // Form 1 carries separate listen and talk lists; other forms carry one mixer list with gains.
    if (msgRec.form == 1)
        Log(3, head + QStringLiteral("listen=%1, talk=%2]").arg(FormatIdList(msgRec.listen), FormatIdList(msgRec.talk)));
    else
        Log(3, head + QStringLiteral("mixer=%1]").arg(FormatMixerList(msgRec.mixer)));

    if (cs)
        emit SaveP2Status(ChannelTypes(cs->ChannelKind()), cs->IsIncoming(), msgRec);
    // The position is worked out before the packet is emitted, so a changed presence is published
    // ahead of the session status that caused it.
    UpdatePositionStatus();
    QByteArray packet;
    msgRec.Write(packet);
    emit SendP1Packet(packet);
}

void CChannelManager::SendP1Packet(const P1InfoChannel& msgRec)
{
    QByteArray packet;
    msgRec.Write(packet);
    UpdatePositionStatus();
    emit SaveP2Status(msgRec);
    emit SendP1Packet(packet);
}

void CChannelManager::SendP1Packet(const P1Header& hdr, unsigned int error, const QString& dsc)
{
    QByteArray packet;
    AppendUInt16(P1_RESULT, packet);
    AppendUInt32(hdr.cid, packet);
    AppendUInt32(hdr.mid, packet);
    AppendUInt32(error, packet);
    // Writes one byte per character, so the text's byte count equals its length. Characters up to
    // 255 keep their code; those above become a zero byte.
    for (const QChar c : dsc)
        packet.append(c.unicode() < 256 ? char(c.unicode()) : '\0');
    emit SendP1Packet(packet);
}

void CChannelManager::SendP1Packet(const P1StatusAddress& msgRec)
{
    QByteArray packet;
    msgRec.Write(packet);
    emit SendP1Packet(packet);
}

// A session's mixer list names the sessions it hears. If headset session 5 lists 2, 3 and 5, the
// result holds 2 and 3: its own entry does not count.
QSet<quint32> CChannelManager::HeardByOperatorDevices() const
{
    QSet<quint32> heard;
    for (const CChannelSession* other : m_sessions) {
        if (other->ChannelKind() != CT_VEXA && other->ChannelKind() != CT_AUDIO)
            continue;
        for (const P1MuxEntry& e : other->StatusRecord().mixer)
            if (e.session != other->SessionId())
                heard.insert(e.session);
    }
    return heard;
}

quint8 CChannelManager::MuxFlags(const CChannelSession* cs) const
{
    return MuxFlags(cs, HeardByOperatorDevices());
}

// Bit 1 means the session hears an operator device, bit 2 that such a device hears the session; 3
// is both ways. The set is passed in so that a caller looping over sessions gathers it once.
quint8 CChannelManager::MuxFlags(const CChannelSession* cs, const QSet<quint32>& heardByOperatorDevices) const
{
    quint8 flags = 0;
    auto isOperatorDevice = [](const CChannelSession* s) {
        return s->ChannelKind() == CT_AUDIO
            || (s->ChannelKind() == CT_VEXA && !s->StatusRecord().called.contains("Line_interface"));
    };
    for (const P1MuxEntry& e : cs->StatusRecord().mixer) {
        // An entry may name a session no longer in the table; it then counts as no device.
        const CChannelSession* peer = m_sessions.value(e.session, nullptr);
        if (peer && isOperatorDevice(peer)) {
            flags |= 1;
            break;
        }
    }
    if (heardByOperatorDevices.contains(cs->SessionId()))
        flags |= 2;
    return flags;
}

QString CChannelManager::MuxMap() const
{
    QString map;
    // Who the operator devices hear, once: asked per session it made this walk quadratic.
    const QSet<quint32> heard = HeardByOperatorDevices();
    for (const CChannelSession* cs : m_sessions) {
        if (cs->ChannelKind() != CT_RADIO && cs->ChannelKind() != CT_SIP)
            continue;
        const quint8 flags = MuxFlags(cs, heard);
        if (flags == 0)
            continue;
        // Entries read "channel:flags", so "12:3,15:2" is channel 12 heard both ways and channel
        // 15 heard by the operator only.
        map += map.isEmpty() ? QStringLiteral("%1:%2").arg(cs->ChannelId()).arg(flags)
                             : QStringLiteral(",%1:%2").arg(cs->ChannelId()).arg(flags);
        // The limit is tested after an entry is added, so the last entry stays whole and the text
        // may run slightly past 1024 characters.
        if (map.size() > 1024)
            break;
    }
    return map;
}

// Derives the position's one status from all sessions. RADIO, ALARM and ALARMED end the search at
// once, while BUSYIN and BUSYOUT can still be replaced by a later session. Sessions come in hash
// order, so among several calls the last one looked at decides.
void CChannelManager::UpdatePositionStatus()
{
    QString status = QStringLiteral("FREE");
    // Who the operator devices hear, gathered once and only when an active radio asks.
    QSet<quint32> heard;
    bool heardKnown = false;
    for (const CChannelSession* cs : m_sessions) {
        const int kind = cs->ChannelKind();
        const bool radio = kind == CT_RADIO || (kind == CT_SIP && cs->Rtphe() <= 1);
        if (radio) {
            // The operator's indicator bits choose what counts: 2 for transmitting radios, 1 for
            // receiving ones and 4 for telephone calls. An active radio must also be connected to
            // an operator device, which the MuxFlags test below checks.
            const bool active = ((m_indicator & 2) && cs->Transmit()) || ((m_indicator & 1) && cs->Receive());
            if (active && !heardKnown) {
                heard = HeardByOperatorDevices();
                heardKnown = true;
            }
            if (active && MuxFlags(cs, heard) != 0) {
                status = QStringLiteral("RADIO");
                break;
            }
        } else if ((kind == CT_H323 || kind == CT_SIP) && cs->StatusRecord().sigStatus == CS_UP) {
            const P1StatusChannel& rec = cs->StatusRecord();
            const QString a = utf8TextFromZeroPadded(rec.caller);
            const QString b = utf8TextFromZeroPadded(rec.called);
            // Of the low three mode bits, the values 2, 3 and 4 leave the call out; 0, 1, 5, 6 and
            // 7 let it count. A record without a mode counts.
            const bool skippedMode
                = rec.hasMode && (((rec.mode & 2) && !(rec.mode & 4)) || (rec.mode & 7) == 4);
            if (!a.contains(QLatin1String("EAVESDROP")) && !skippedMode) {
                // The called side is tested first: an outgoing call to an ALARM name is only
                // BUSYOUT and needs bit 4, and an incoming one leaves the status as it was. ALARM
                // in the caller's name gives the alarm states whatever the indicator says.
                if (b.contains(QLatin1String("ALARM"))) {
                    if (!cs->IsIncoming() && (m_indicator & 4))
                        status = QStringLiteral("BUSYOUT");
                } else if (a.contains(QLatin1String("ALARM"))) {
                    status = cs->IsIncoming() ? QStringLiteral("ALARMED") : QStringLiteral("ALARM");
                } else if (m_indicator & 4) {
                    status = cs->IsIncoming() ? QStringLiteral("BUSYIN") : QStringLiteral("BUSYOUT");
                }
            }
        }
        if (status == QLatin1String("ALARM") || status == QLatin1String("ALARMED"))
            break;
    }
    if (status != m_positionStatus) {
        // Stored before publishing, because PublishPresence reads this member through
        // PositionStateText.
        m_positionStatus = status;
        PublishPresence();
    }
}

// The GUI's condition outranks the sessions: without a GUI the answer is EMPTY, and with a GUI
// that is initializing or blocked it is BLOCKED, whatever calls are up.
QString CChannelManager::PositionStateText() const
{
    if (!m_terminalStatus.guiPresent)
        return QStringLiteral("EMPTY");
    return m_terminalStatus.guiState == 1 ? m_positionStatus : QStringLiteral("BLOCKED");
}

void CChannelManager::PublishPresence()
{
    if (!m_factory)
        return;
    MakeSlotCMD(new NoSlotCMDAddress(m_cmdCounter, QString(), PositionStateText(), MuxMap()));
}

void CChannelManager::PublishTerminalStatus()
{
    emit SaveP2Status(m_terminalStatus);
    PublishPresence();
}

// The command id lets a client match the answer to its request; OnGUIConnected passes 0 because no
// request stands behind that packet.
void CChannelManager::SendOperatorIndicator(uint commandId)
{
    QByteArray packet;
    AppendUInt16(P1_CFG, packet);
    AppendUInt32(commandId, packet);
    AppendUInt32(0, packet);
    AppendUInt8(m_indicator, packet);
    emit SendP1Packet(packet);
}

// ---- GUI presence ----

void CChannelManager::OnGUIConnected(unsigned char P1status)
{
    // The values are stored in guiState and used as bare numbers elsewhere: PositionStateText
    // tests for 1 and OnNoGUIPresent stores 1. They must not be renumbered here alone.
    enum { Initializing = 0, Worked = 1, Blocked = 2 };
    // Blocked is bit 1 alone, not "2 or more": the GUI's further bits (refer address, devices
    // absent, passive) would otherwise report every such position as blocked.
    const bool automatic = (P1status & 1) != 0;
    const bool blocked = (P1status & 2) != 0;
    const bool initializing = (P1status & 4) != 0;
    bool ready = false;

    if (!m_terminalStatus.guiPresent) {
        m_terminalStatus.guiPresent = true;
        m_terminalStatus.guiAutomatic = automatic ? 1 : 0;
        m_terminalStatus.guiState = initializing ? Initializing : (blocked ? Blocked : Worked);
        // On a first connection a blocked GUI counts as ready too; on later changes only the step
        // to Worked does.
        ready = m_terminalStatus.guiState != Initializing;
    } else {
        const bool automaticChanged = (m_terminalStatus.guiAutomatic != 0) != automatic;
        int next = m_terminalStatus.guiState;
        switch (m_terminalStatus.guiState) {
        case Worked:
            next = initializing ? Initializing : (blocked ? Blocked : Worked);
            break;
        case Blocked:
            // Blocked wins while the position is already blocked. A status of 6, with both bits
            // set, keeps it blocked, whereas from Worked the same status leads to Initializing.
            next = blocked ? Blocked : (initializing ? Initializing : Worked);
            break;
        default:
            next = initializing ? Initializing : (blocked ? Blocked : Worked);
            break;
        }
        // A repeated status changes nothing and ends here, without a log line, a presence update
        // or an indicator packet.
        if (next == m_terminalStatus.guiState && !automaticChanged)
            return;
        m_terminalStatus.guiAutomatic = automatic ? 1 : 0;
        // Must be worked out before guiState is overwritten on the next lines, as it compares the
        // old state with the new one.
        ready = next != m_terminalStatus.guiState && next == Worked;
        m_terminalStatus.guiState = next;
    }
    if (ready && m_factory)
        m_factory->NotifyGuiReady();

    QString state;
    switch (m_terminalStatus.guiState) {
    case Initializing:
        state = QStringLiteral("Initializing");
        break;
    case Worked:
        state = QStringLiteral("Worked");
        break;
    case Blocked:
        state = QStringLiteral("Blocked");
        break;
    default:
        state = QStringLiteral("UNKNOWN TERMINAL STATUS [%1]").arg(m_terminalStatus.guiState);
        break;
    }
    Log(3, (m_terminalStatus.guiAutomatic ? QStringLiteral("Automatic Terminal connected with status <%1>")
                                          : QStringLiteral("GUI Terminal connected with status <%1>"))
               .arg(state));
    PublishTerminalStatus();
    SendOperatorIndicator(0);
}

// Ends the sessions and puts the position back to its state without a GUI. With guiPresent false,
// AdmitIncomingCall refuses new calls and the presence text is EMPTY, so the guiState of 1 set
// here does not show as a working position.
void CChannelManager::OnNoGUIPresent()
{
    Log(3, QStringLiteral("Make free channel table on NO GUI event [size=%1]").arg(m_sessions.size()));
    DeactivateAllSessions();
    m_terminalStatus.guiPresent = false;
    m_terminalStatus.guiState = 1;
    m_terminalStatus.guiAutomatic = 0;
    m_indicator = 0;
    PublishTerminalStatus();
}

void CChannelManager::OnConfigOperation(unsigned char CONFstatus)
{
    if (qint32(CONFstatus) == m_terminalStatus.configStatus)
        return;
    m_terminalStatus.configStatus = CONFstatus;
    PublishTerminalStatus();
}

void CChannelManager::ProcessOnOperatorIndicator(const P1OperIndicatorCMD& indicator)
{
    // With set at 0 the command is a plain query. Both forms are answered with the value now in
    // force, under the request's own id.
    if (indicator.set != 0)
        m_indicator = indicator.indicator;
    SendOperatorIndicator(indicator.head.cid);
}

void CChannelManager::ProcessGuiVersionInfo(const P1CMDGuiVersion& cmdRec)
{
    m_hwsw.g_ver_present = true;
    // The version is kept in m_hwsw, so the whole record is sent on and HwSwInfo() returns it
    // later.
    m_hwsw.g_ver = P2Protocol::P2VersionGroup::FromP1(cmdRec);
    emit SaveP2Status(m_hwsw);
}

void CChannelManager::ProcessStatisticFix(const P1StatisticFix& cmdRec)
{
    emit SaveP2Status(P2Protocol::P2FixStatistic(cmdRec));
}

bool CChannelManager::ProcessOnP2DynVarForward(const P1CMDP2ForwardDynVar& cmdRec)
{
    // The result comes from the slot connected to the signal. With no slot connected, Qt returns a
    // default bool, so the caller sees false.
    return emit ForwardP2DynVar(cmdRec.body);
}

// Activation, deactivation and the session parameter commands of the manager.
#include "manager/terminalchannelmanager.h"

#include <QDateTime>

#include <algorithm>
#include <QTimer>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/resourcedirectory.h"
#include "mainwindow/addresshelpers.h"
#include "manager/logtexts.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

bool isSipOrGgs(const TerminalChannel* channel)
{
    return channel->kind == CT_SIP || channel->kind == CT_SIP_RADIO;
}

} // namespace

uint TerminalChannelManager::sendActivate(TerminalChannel* channel, uint session, uint channelId,
                                          const QString& caller, const QString& called, uchar mode)
{
    if (!p1)
        return 0;
    const uint cid = p1->nextCommandId();
    pendingCommands.insert(cid, channel);
    p1->sendActivateChannel(cid, session, channelId, caller, called, mode, false, 0, QByteArray(), {});
    return cid;
}

void TerminalChannelManager::sendControl(uint session, ushort kind, const P1ControlChannel& value)
{
    if (p1)
        p1->sendControlChannel(p1->nextCommandId(), session, kind, value);
}

void TerminalChannelManager::activateChannel(TerminalChannel* channel, uchar mode, QString subject)
{
    if (!channel)
        return;
    // An ED-137 radio is called side by side, each at its own address with its frequency: one
    // activation naming every address at once reaches no radio.
    if (channel->kind == CT_ED137 && !channel->isSessionChannel) {
        activateEd137Sides(channel);
        return;
    }
    const bool sip = isSipOrGgs(channel);
    if ((generalSettings.DAGONG || generalSettings.DAGONGO) && channel->kind == CT_SIP && !channel->isEavesdrop() &&
        ((generalSettings.DAGONG && channel->isSessionChannel && mode == 0) ||
         (generalSettings.DAGONGO && !channel->isSessionChannel))) {
        for (TerminalChannel* other : activeCallChannels(false, false))
            if (other != channel)
                deactivateChannel(other, 16, false, 0);
    }
    QString caller = channel->callerAddress(false, -1, false);
    if (sip) {
        if (caller.isEmpty())
            caller = generalSettings.DefaultAON;
        channel->setAutoRedial(subject == QLatin1String("AUTOREDIAL"));
        if (subject == QLatin1String("AUTOREDIAL"))
            subject.clear();
        if (channel->isEavesdrop() && channel->eavesdropTarget) {
            subject = QStringLiteral("EAVESDROP");
            if (channel->calledListIndex() < 0)
                channel->selectCalledAddress(channel->eavesdropTarget->firstFreeCalledIndex(false), true);
        }
    }
    if (!subject.isEmpty()) {
        // The eavesdropper child already carries its keyword from its creation.
        if (sip && !caller.contains(subject + QLatin1Char('_')))
            caller = insertCallModePrefix(caller, subject);
        channel->lastStatus.caller = caller.toUtf8();
    } else {
        const bool simplex = channel->overridingOwner ? channel->overridingOwner->isSimplex()
                                                      : (!channel->isSessionChannel && (channel->simplexOn() || channel->isSimplex()));
        if (simplex) {
            if (sip)
                caller = insertCallModePrefix(caller, QStringLiteral("SIMPLEX"));
            channel->lastStatus.caller = caller.toUtf8();
        }
    }
    channel->setLogicState(ZURV::LogicWSA);
    channel->deactivationCause = 16;
    const uint session =
        (channel->isSessionChannel || channel->alerting()) ? channelSessionId(channel, false, false) : 0;

    if (generalSettings.HSASS && channel->kind == CT_SIP &&
        (subject.isEmpty() || subject == QLatin1String("CONF") || subject == QLatin1String("INTRUSIONDUP")) &&
        !channel->isEavesdrop()) {
        bool keyword = false;
        for (const char* word : {"SIMPLEX_", "INTRUSION_", "PRIO_", "EAVESDROP_", "INTERCEPT_"})
            keyword = keyword || caller.contains(QLatin1String(word));
        if (!keyword)
            if (TerminalChannel* handset = handsetChannel()) {
                TerminalChannel* target =
                    channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
                target->setTemporaryVexaDevices(handset->channelId, handset->channelId);
            }
    }

    if (!channel->isSessionChannel && sip) {
        if (channel->alarmCall) {
            mode = 9;
        } else if (subject == QLatin1String("EAVESDROP") || channel->isEavesdrop()) {
            caller = stripCallModePrefix(caller);
            mode = 2;
        } else if (subject == QLatin1String("INTRUSION")) {
            caller = stripCallModePrefix(caller);
            mode = 48;
        } else if (subject == QLatin1String("INTRUSIONDUP")) {
            caller = stripCallModePrefix(caller);
            mode = 16;
        } else if (subject == QLatin1String("PRIO")) {
            caller = stripCallModePrefix(caller);
            mode = 1;
        } else if (generalSettings.GgsPrio == 1) {
            mode = uchar(mode + 8);
        } else if (generalSettings.GgsPrio == 2) {
            mode = channel->halfduplex() ? 17 : uchar(mode + 16);
        }
        if (caller.contains(QLatin1String("SIMPLEX"))) {
            mode = uchar(mode + 32);
            caller = stripCallModePrefix(caller);
        } else if (caller.contains(QLatin1String("CONF"))) {
            // A position (a resource of type 0) is told that the call is a conference call.
            const bool position = resourceDirectory &&
                                  resourceDirectory->isTerminalAddress(channel->calledAddress(false, -1, true));
            if (!position)
                caller = stripCallModePrefix(caller);
        }
    }

    if (channel->kind == CT_RADIO) {
        log(QStringLiteral("Activating radio '%1', channels '%2'")
                .arg(channel->title(true, true), channel->radioChannelsText()));
        const QString called = channel->calledAddress(false, -1, true);
        for (P1CID id : channel->channelIDs(0, 0)) {
            channel->setLogicStateSubchannel(int(id), ZURV::LogicWSA, false);
            sendActivate(channel, session, id, caller, called, mode);
        }
        return;
    }
    if (channel->isSimultaneousCall()) {
        createSimcalHelpers(channel);
        log(QStringLiteral("SIMCAL: activate helpers for '%1'").arg(channel->title(true, true)));
        channel->helperChannel = nullptr;
        for (TerminalChannel* helper : qAsConst(channel->helperList)) {
            helper->setLogicState(ZURV::LogicWSA);
            helper->deactivationCause = 16;
            sendActivate(helper, 0, helper->channelId, caller, helper->calledAddress(true, -1, true), mode);
        }
        return;
    }
    const bool rtp = caller.contains(QLatin1String("rtp:"), Qt::CaseInsensitive) || channel->isRtpChannel();
    channel->setLogicStateSubchannel(int(channel->channelId), ZURV::LogicWSA, false);
    sendActivate(channel, session, rtp ? uint(dynamicChannelId) : channel->channelId, caller,
                 channel->calledAddress(false, -1, true), mode);
}

void TerminalChannelManager::createSimcalHelpers(TerminalChannel* channel)
{
    if (!channel || !channel->helperList.isEmpty())
        return;
    log(QStringLiteral("SIMCAL: creating helpers for '%1'").arg(channel->title(true, true)));
    for (const QString& address : channel->calledAddress(true, -1, true).split(QLatin1Char(','), Qt::SkipEmptyParts))
        channel->helperList << createSimcalHelper(channel, address);
}

void TerminalChannelManager::deactivateChannel(TerminalChannel* channel, uchar cause, bool immediate,
                                               uchar sessionSelector)
{
    if (!channel)
        return;
    if (channel->isSimultaneousCall() && !channel->parentChannel) {
        log(QStringLiteral("SIMCAL: deactivate helpers for '%1'").arg(channel->title(true, true)));
        const QList<TerminalChannel*> helpers = channel->helperList;
        for (TerminalChannel* helper : helpers)
            if (helper && helper->logicState() != ZURV::LogicNone)
                deactivateChannel(helper, cause, immediate, sessionSelector);
        return;
    }
    channel->deactivationRequested = true;
    channel->deactivationCause = cause;
    uint session = 0;
    switch (sessionSelector) {
    case 0:
        session = channelSessionId(channel, true, false);
        break;
    case 1:
        session = channelSessionId(channel, false, false);
        if (session == 0)
            session = channelSessionId(channel, true, false);
        break;
    case 2:
        session = channelSessionId(channel, false, false);
        break;
    default:
        break;
    }
    // An ED-137 radio ends side by side, as its side keys end it: a side still waiting for its
    // session gives its own command up, a session shared by both sides ends once.
    if (channel->kind == CT_ED137 && !channel->isSessionChannel && !immediate && !hasLinkedCalls(channel) &&
        deactivateEd137Sides(channel, cause))
        return;
    if (!session && !channel->isSessionChannel && isSipOrGgs(channel)) {
        // A key that shows an incoming call has no session of its own: it ends that call.
        for (TerminalChannel* linked : channel->linkedChannels(true))
            if (linked && linked->isSessionChannel && linked->parentChannel == channel &&
                channelSessionId(linked, false, false) != 0) {
                deactivateChannel(linked, cause, immediate, sessionSelector);
                return;
            }
    }
    if (session) {
        if (immediate) {
            unregisterPendingCommands(channel);
            if (channel->parentChannel)
                unregisterPendingCommands(channel->parentChannel);
            removeSession(session);
            return;
        }
        const ZURV::ButtonLogicState state = channel->logicState();
        if (state == ZURV::LogicWSD || (!channel->isSessionChannel && state == ZURV::LogicNone)) {
            log(QStringLiteral("DBG: channel already deactivating(ed)"));
            return;
        }
        channel->setLogicState(ZURV::LogicWSD);
        channel->setLogicStateSubchannel(int(channel->channelId), ZURV::LogicWSD, false);
        TerminalChannel* owner = channel;
        if (!channel->isSessionChannel && channel->parentChannel) {
            channel->parentChannel->setLogicState(ZURV::LogicWSD);
            owner = channel->parentChannel;
        }
        // A radio's channel ids that have not answered yet end on their answer.
        if (channel->kind == CT_RADIO)
            deferPendingActivations(channel);
        if (p1) {
            const uint cid = p1->nextCommandId();
            pendingCommands.insert(cid, owner);
            p1->sendDeactivateChannel(cid, session, cause);
            if (channel->kind == CT_RADIO) {
                for (P1CID id : channel->channelIDs(channel->channelId, 0)) {
                    if (sessionOfSubchannel(channel, id) == session)
                        id = channel->channelId;
                    const uint other = sessionOfSubchannel(channel, id);
                    channel->setLogicStateSubchannel(int(id), ZURV::LogicWSD, false);
                    // No session, no SD and no answer to wait for.
                    if (!other)
                        continue;
                    const uint next = p1->nextCommandId();
                    pendingCommands.insert(next, channel);
                    p1->sendDeactivateChannel(next, other, cause);
                }
            }
            // An ED-137 radio may receive and transmit in sessions of their own: both end.
            if (channel->kind == CT_ED137 && !hasLinkedCalls(channel)) {
                QList<uint> sides;
                for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
                    if (it.value() == channel && it.key() != session)
                        sides << it.key();
                std::sort(sides.begin(), sides.end());
                for (uint side : qAsConst(sides)) {
                    const uint next = p1->nextCommandId();
                    pendingCommands.insert(next, channel);
                    p1->sendDeactivateChannel(next, side, cause);
                }
            }
        }
        eavesdropUpdateTimer->start();
        return;
    }
    if (channel->logicState() == ZURV::LogicWSA)
        deferPendingActivations(channel);
    // The sessions that did answer already (a radio's other channel ids, say) end now.
    QList<uint> answered;
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (it.value() == channel)
            answered << it.key();
    std::sort(answered.begin(), answered.end());
    unregisterPendingCommands(channel);
    if (p1)
        for (uint bound : qAsConst(answered)) {
            const uint cid = p1->nextCommandId();
            pendingCommands.insert(cid, channel);
            p1->sendDeactivateChannel(cid, bound, cause);
        }
    channel->setLogicState(ZURV::LogicWSD);
    channel->setLogicState(ZURV::LogicNone);
}

void TerminalChannelManager::deferPendingActivations(TerminalChannel* channel)
{
    QList<uint> commands;
    for (auto it = pendingCommands.cbegin(); it != pendingCommands.cend(); ++it)
        if (it.value() == channel)
            commands << it.key();
    std::sort(commands.begin(), commands.end());
    if (commands.isEmpty() && channel->logicState() != ZURV::LogicWSA)
        return;
    log(QStringLiteral("DBG: channel commands in cache: %1").arg(commands.size()));
    // Every activation still waiting ends on its answer: a radio sends one per channel id, and a
    // session answered to a dropped command would run on out of every button's reach.
    for (uint command : qAsConst(commands)) {
        pendingCommands.remove(command);
        pendingDeactivations << command;
        log(QStringLiteral("DBG: (DEACTIVATE) added command %1 to pending deactivation").arg(command));
    }
}

// ---- PTT, hold and parameters ---------------------------------------------------------------

namespace {
// A TETRA radio is keyed and unkeyed by these DTMF codes whatever the telephone-keying codes of the
// position's settings are: the radio side does not follow them.
constexpr uchar TetraDtmfPttOn = 14;
constexpr uchar TetraDtmfPttOff = 15;
} // namespace

int TerminalChannelManager::pttPriorityOf(TerminalChannel* channel) const
{
    const int priority = channel->pttPriority();
    return priority < 0 ? generalSettings.RadioDefPrio : priority;
}

bool TerminalChannelManager::pttBlockedByOtherPosition(TerminalChannel* radio) const
{
    if (!radio || radio->logicStatePtt() != ZURV::LogicMO)
        return false;
    // The priority travels in the flags of the transmit side that reported the other position's
    // PTT; the last record of any other kind (quality, squelch of the receive side, hold) carries
    // none. Without such a report the transmission in progress counts as of the highest priority.
    const P1InfoChannel& flags = radio->lastRadioFlags;
    const bool reported = (flags.radioFlags & 0x09) == 0x01;
    const quint8 other = reported ? quint8(flags.radioFlags >> 4) : 0;
    return other <= quint8(pttPriorityOf(radio));
}

bool TerminalChannelManager::hasLinkedCalls(const TerminalChannel* channel)
{
    return (channel->parentChannel && channel->parentChannel->isSessionChannel) || !channel->linkedRx.isEmpty() ||
           !channel->linkedTx.isEmpty();
}

void TerminalChannelManager::routeEd137PttTalker(TerminalChannel* channel, bool remove)
{
    if (channel->kind != CT_ED137 || channel->radioToTelSingle() || channel->conferenceId() > 0)
        return;
    TerminalChannel* ptt = findDeviceChannel(channel->vexaPtt(), 0);
    TerminalChannel* device = generalSettings.RadioMuxPttTalker && ptt && ptt->isTalkerDevice()
                                  ? ptt
                                  : findDeviceChannel(channel->vexaTalker(), 2);
    muxSetTalker(channel, device, remove, false);
}

void TerminalChannelManager::pttOn(TerminalChannel* channel, uint session)
{
    if (!channel)
        return;
    routeEd137PttTalker(channel, false);
    P1ControlChannel value;
    value.radioFlags = quint8((pttPriorityOf(channel) << 4) | 1);
    if (session) {
        sendControl(session, SP_TANGENTA, value);
    } else {
        const bool linked = hasLinkedCalls(channel);
        if (channel->kind == CT_ED137 && (linked || channel->tetraMode())) {
            if (!channel->tetraMode()) {
                if (linked)
                    setRadioSquelch(channel, 2);
            } else {
                channel->setLogicStatePtt(ZURV::LogicWM);
                if (channel->logicState() == ZURV::LogicS) {
                    sendDtmf(channel, TetraDtmfPttOn, 2, 0);
                    TerminalChannel* holder = linked && !channel->linkedTx.isEmpty() ? channel->linkedTx.first() : channel;
                    const quint8 m = holder->infoOf(INFO_HOLD).hold;
                    log(QStringLiteral("PTTON: tetra early hold=%1").arg(m));
                    if ((m & 0x03) && (m & 0x04) && !(m & 0x08))
                        channel->setLogicStatePtt(ZURV::LogicM);
                } else {
                    channel->clickRadioTx();
                }
            }
        } else {
            for (uint s : pttSessionsOfChannel(channel))
                sendControl(s, SP_TANGENTA, value);
        }
    }
    channel->radioAlertStartMs = QDateTime::currentMSecsSinceEpoch();
}

void TerminalChannelManager::pttOff(TerminalChannel* channel, uint session)
{
    if (!channel)
        return;
    routeEd137PttTalker(channel, true);
    P1ControlChannel value;
    value.radioFlags = quint8(pttPriorityOf(channel) << 4);
    if (session) {
        sendControl(session, SP_TANGENTA, value);
        return;
    }
    const bool linked = hasLinkedCalls(channel);
    if (channel->kind == CT_ED137 && linked && !channel->tetraMode())
        setRadioSquelch(channel, 1);
    else if (channel->kind == CT_ED137 && channel->tetraMode())
        sendDtmf(channel, TetraDtmfPttOff, 2, 0);
    else
        for (uint s : pttSessionsOfChannel(channel))
            sendControl(s, SP_TANGENTA, value);
}

bool TerminalChannelManager::pttAllowed(TerminalChannel* channel) const
{
    if (!channel)
        return false;
    if (channel->radioToTelSingle() && channel->radioToTelParty &&
        channel->radioToTelParty->logicState() == ZURV::LogicS)
        return false;
    if (channel->kind == CT_RADIO && channel->widget && channel->selcalInProgress())
        return false;
    return true;
}

void TerminalChannelManager::holdOn(TerminalChannel* channel)
{
    if (!channel)
        return;
    const uint real = channelSessionId(channel, true, false);
    log(QStringLiteral("HOLD ON: s=%1, reals=%2, ch=%3").arg(channelSessionId(channel, false, false)).arg(real).arg(channel->channelId));
    // Music on hold follows the call button up the chain of owners.
    bool moh = false;
    for (TerminalChannel* c = channel; c; c = c->isSessionChannel ? c->parentChannel : nullptr) {
        if (c->kind == CT_SIP && c->widget) {
            moh = c->playMoh();
            break;
        }
    }
    P1ControlChannel value;
    value.mediaFlags = moh ? 1 : 0;
    sendControl(real, SP_MEDIA_MODIFY, value);
}

void TerminalChannelManager::holdOff(TerminalChannel* channel)
{
    if (!channel)
        return;
    const uint real = channelSessionId(channel, true, false);
    log(QStringLiteral("HOLD OFF: s=%1, reals=%2, ch=%3").arg(channelSessionId(channel, false, false)).arg(real).arg(channel->channelId));
    P1ControlChannel value;
    value.mediaFlags = 3;
    sendControl(real, SP_MEDIA_MODIFY, value);
}

void TerminalChannelManager::sendRadioModify(uint session, uchar radioChan, float frequency)
{
    P1ControlChannel value;
    value.radioFlags = 1;
    value.radioChan = radioChan;
    value.radioFreq = frequency;
    sendControl(session, SP_RADIO_MODIFY, value);
}

void TerminalChannelManager::setRadioPower(TerminalChannel* channel)
{
    P1ControlChannel value;
    value.radioFlags = 1;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_POWER, value);
}

void TerminalChannelManager::setRadioPowerOff(TerminalChannel* channel)
{
    P1ControlChannel value;
    value.radioFlags = 0;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_POWER, value);
}

void TerminalChannelManager::setRadioSquelch(TerminalChannel* channel, uchar sqlMode)
{
    P1ControlChannel value;
    value.mode = sqlMode;
    for (uint s : pttSessionsOfChannel(channel))
        sendControl(s, SP_RADIO_SQL, value);
}

void TerminalChannelManager::sendDtmf(TerminalChannel* channel, uchar code, uchar mode, ushort duration)
{
    P1ControlChannel value;
    value.dtmfCode = code;
    value.dtmfMode = mode;
    value.dtmfDuration = duration;
    sendControl(channelSessionId(channel, false, false), SP_DTMF_TRANSLATE, value);
}

void TerminalChannelManager::setEchoCancel(TerminalChannel* channel, bool on, int direction)
{
    if (p1)
        p1->sendEcho(p1->nextCommandId(), channelSessionId(channel, true, false), on,
                              direction == 0 || direction == 2, direction == 0 || direction == 1);
}

void TerminalChannelManager::fileOperation(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    P1ControlChannel value;
    value.fileName = fileName.toUtf8();
    sendControl(0, SP_FILE_OPERATION, value);
}

void TerminalChannelManager::fileSeek(TerminalChannel* channel, uint position)
{
    P1ControlChannel value;
    value.filePos = position;
    sendControl(channelSessionId(channel, false, false), SP_FILE_SEEK, value);
}

void TerminalChannelManager::on_channelVadRequired(SessionRxTxMode mode)
{
    auto* channel = qobject_cast<TerminalChannel*>(sender());
    if (!channel)
        return;
    log(QStringLiteral("VAD: required %1 for %2").arg(rxTxModeName(int(mode)), channel->title(true, true)));
    sendVadRequest(channel, mode);
}

void TerminalChannelManager::sendVadRequest(TerminalChannel* channel, SessionRxTxMode mode)
{
    if (!p1 || !channel)
        return;
    p1->sendVad(p1->nextCommandId(), channelSessionId(channel, true, false),
                         mode == SessionRxTx || mode == SessionRx, mode == SessionRxTx || mode == SessionTx, true,
                         generalSettings.VADV, generalSettings.VADS, generalSettings.VADN, quint8(generalSettings.VADE));
}

void TerminalChannelManager::holdOffAfterCallEnded(TerminalChannel* ended)
{
    if (!ended || activeCallCount(true) > 0)
        return;
    QList<TerminalChannel*> held;
    for (TerminalChannel* channel : channelList())
        if (channel != ended && channel->kind == CT_SIP && channel->isOnHold() && !channel->isEavesdrop() &&
            !(channel->isSessionChannel && channel->parentChannel && channel->parentChannel->kind == CT_SIP_RADIO))
            held << channel;
    if (held.isEmpty())
        return;
    // Highest call class first, then the highest level: the last after sorting.
    std::stable_sort(held.begin(), held.end(), [](const TerminalChannel* a, const TerminalChannel* b) {
        const auto key = [](const TerminalChannel* c) { return qMakePair(c->lastStatus.mode & 0x07, (c->lastStatus.mode >> 3) & 0x03); };
        return key(a) < key(b);
    });
    TerminalChannel* retrieved = held.last();
    log(QStringLiteral("HOLD: holdOffAfterCallEnded for '%1'->'%2'").arg(ended->title(true, true), retrieved->title(true, true)));
    holdOff(retrieved);
}

void TerminalChannelManager::setRadioStandby(TerminalChannel* channel, uint subchannelId)
{
    sendControl(sessionOfSubchannel(channel, subchannelId), SP_RADIO_STANDBY, P1ControlChannel());
}

void TerminalChannelManager::setRadioReserve(TerminalChannel* channel, uchar intf, uchar chan)
{
    P1ControlChannel value;
    value.intf = intf;
    value.chan = chan;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_RESERVE, value);
}

void TerminalChannelManager::setRadioRs(TerminalChannel* channel, uchar mode)
{
    P1ControlChannel value;
    value.radioFlags = mode;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_RS, value);
}

void TerminalChannelManager::setRadioRte(TerminalChannel* channel, uchar rteMode)
{
    P1ControlChannel value;
    value.mode = rteMode;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_RTE, value);
}

void TerminalChannelManager::setRadioSelf(TerminalChannel* channel, uchar mode)
{
    P1ControlChannel value;
    value.radioFlags = mode;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_SELF, value);
}

void TerminalChannelManager::sendRadioSelcal(TerminalChannel* channel, const QByteArray& code, uchar flags)
{
    if (!channel)
        return;
    P1ControlChannel value;
    value.radioFlags = quint8(flags | (pttPriorityOf(channel) << 4));
    value.forwardAddr = code;
    sendControl(channelSessionId(channel, false, false), SP_RADIO_SELCAL, value);
}

bool TerminalChannelManager::docChannelUp() const
{
    return docChannel1 && docChannel1->lastStatus.sigStatus == CS_UP;
}

void TerminalChannelManager::sendDocFileOperation()
{
    if (!docChannelUp())
        return;
    sendControl(channelSessionId(docChannel1, false, false), SP_FILE_OPERATION, P1ControlChannel());
    sendControl(channelSessionId(docChannel2, false, false), SP_FILE_OPERATION, P1ControlChannel());
}

void TerminalChannelManager::on_channelSendRadioBearing(P1Mode pttOn, P1Frequency radioFreq, P1AddressID address,
                                                        P1IPPort port)
{
    if (p1)
        p1->sendRadioInfo(p1->nextCommandId(), pttOn, address,
                                   port, radioFreq);
}

void TerminalChannelManager::activateEd137Subchannel(TerminalChannel* radio, bool rx)
{
    if (!radio || radio->kind != CT_ED137)
        return;
    const bool same = radio->ed137SameRxTxAddress();
    if (same) {
        const ZURV::ButtonLogicState other = rx ? radio->logicStateTx() : radio->logicStateRx();
        if (other != ZURV::LogicNone && other != ZURV::LogicWM) {
            // One session serves both directions: the other side's state is this side's.
            radio->setLogicStateSubchannel(-1, ZURV::LogicS, rx);
            if (rx)
                radio->setLogicStateRx(other);
            else
                radio->setLogicStateTx(other);
            return;
        }
    }
    QString caller = radio->callerAddress(false, -1, false);
    if (caller.isEmpty())
        caller = generalSettings.DefaultAON;
    radio->lastStatus.caller = caller.toUtf8();
    const QString called = radio->ed137Address(rx, -1, true);
    const QString frequency = radio->ed137Frequency(rx, -1);
    radio->deactivationCause = 16;
    const bool tetra = radio->tetraMode();
    radio->setLogicStateSubchannel(-1, ZURV::LogicWSA, rx);
    if (!p1)
        return;
    const uint cid = p1->nextCommandId();
    pendingCommands.insert(cid, radio);
    // Ending one side before its session reports must cancel this side's command only.
    radio->setProperty(rx ? "ed137RxCommand" : "ed137TxCommand", cid);
    const uchar rst = tetra ? 0 : same ? 2 : rx ? 1 : 3;
    p1->sendActivateChannel(cid, 0, radio->channelId, caller, called, tetra ? 0 : 5, !tetra, rst,
                                     tetra ? QByteArray() : frequency.toUtf8().leftJustified(7, '\0', true), {});
}

bool TerminalChannelManager::ed137SideCommandPending(TerminalChannel* radio, bool rx) const
{
    const uint cid = radio->property(rx ? "ed137RxCommand" : "ed137TxCommand").toUInt();
    return cid != 0 && pendingCommands.value(cid) == radio;
}

void TerminalChannelManager::activateEd137Sides(TerminalChannel* radio)
{
    if (!radio || radio->kind != CT_ED137)
        return;
    // Sides that share an address come up in one session.
    const bool shared = radio->ed137SameRxTxAddress();
    for (const bool rx : {true, false}) {
        const ZURV::ButtonLogicState side = rx ? radio->logicStateRx() : radio->logicStateTx();
        // A side the caller marked as coming but did not command yet is off too.
        const bool off = side == ZURV::LogicNone || side == ZURV::LogicErr ||
                         (side == ZURV::LogicWM && !ed137SideCommandPending(radio, rx) &&
                          !ed137SubchannelSession(radio, rx, -1));
        if (!off)
            continue;
        if (rx)
            radio->setLogicStateRx(ZURV::LogicWM);
        else
            radio->setLogicStateTx(ZURV::LogicWM);
        if (!rx && shared && radio->logicStateRx() == ZURV::LogicWM)
            continue;
        activateEd137Subchannel(radio, rx);
    }
}

bool TerminalChannelManager::deactivateEd137Sides(TerminalChannel* radio, uchar cause)
{
    bool any = false;
    for (const bool rx : {true, false}) {
        const ZURV::ButtonLogicState side = rx ? radio->logicStateRx() : radio->logicStateTx();
        if (side == ZURV::LogicWD) {
            log(QStringLiteral("DBG: channel already deactivating(ed)"));
            any = true;
        } else if (side == ZURV::LogicWM || side == ZURV::LogicM) {
            radio->deactivationRequested = true;
            any = true;
            deactivateEd137Subchannel(radio, rx, cause, false);
        }
    }
    return any;
}

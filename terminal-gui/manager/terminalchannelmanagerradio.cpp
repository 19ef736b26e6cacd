// Radios: session status of standard and ED-137 radios, standby and best signal selection,
// retransmission, receive calls with their conference forwarding, radio-to-telephone patches,
// and the voice-file session status that follows them.
#include "manager/terminalchannelmanager.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QTimer>

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/channelstats.h"
#include "manager/logtexts.h"
#include "radio/shortdoclogger.h"

using namespace P1Protocol;

namespace {

QString bssModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("Off");
    case 1:
        return QStringLiteral("Rx");
    case 2:
        return QStringLiteral("RTx");
    default:
        return QStringLiteral("?");
    }
}

void setFollower(TerminalChannel* c, bool on)
{
    c->setProperty("retransFollower", on);
}

} // namespace

// ---- small lists ---------------------------------------------------------------------------------

QList<TerminalChannel*> TerminalChannelManager::conferenceMembers(int conferenceId, const QByteArray& kinds) const
{
    QList<TerminalChannel*> result;
    ConferenceManager* conferences = ConferenceManager::instance();
    if (conferenceId <= 0 || !conferences->hasConference(conferenceId))
        return result;
    for (TerminalChannel* c : conferences->members(conferenceId))
        if (c && isKnownChannel(c) && (kinds.isEmpty() || kinds.contains(char(c->kind))))
            result << c;
    return result;
}

void TerminalChannelManager::muxListenersToSession(uint session, const QList<TerminalChannel*>& listeners, bool remove)
{
    if (!session)
        return;
    muxSessionToChannels(session, listeners, remove);
}

TerminalChannel* TerminalChannelManager::bssGroupRadio(int groupId) const
{
    for (TerminalChannel* c : channelList())
        if (isRadioKind(c) && !c->powerSwitch() && !c->bssSwitch() && int(c->bssGroupId) == groupId)
            return c;
    return nullptr;
}

// ---- session status --------------------------------------------------------------------------

void TerminalChannelManager::radioRxMixAfterActivate(TerminalChannel* radio, uint session, uint subchannel,
                                                     const QString& form)
{
    if (radio->conferenceId() >= 1) {
        updateConferenceOfChannel(radio, false);
        return;
    }
    if (radio->powerSwitch() || radio->isBssOn())
        return;
    QList<TerminalChannel*> list;
    if (radio->kind == CT_RADIO) {
        if (radio->pttSwitch() || !radio->channelIDs(0, 1).contains(subchannel) ||
            radio->activeSubchannelIdRx(true, true) == 0)
            return;
        const ZURV::ButtonLogicState rx = radio->logicStateRx();
        const bool qualifies = form == QLatin1String("2") ? (rx == ZURV::LogicWM || rx == ZURV::LogicM)
                                                          : rx == ZURV::LogicWM;
        if (!qualifies)
            return;
    }
    if (TerminalChannel* listener = findDeviceChannel(radio->vexaListener(), 1))
        list << listener;
    if (dualHeadsetMode == 2 && muxPairA && muxPairB &&
        (list.contains(muxPairA) || list.contains(muxPairB)))
        list << muxPairA << muxPairB;
    if (!(splitMode && radio->splitAllowed()))
        list += extraListeners(list);
    list = uniqueChannelList(list);
    if (list.isEmpty())
        return;
    if (radio->kind == CT_ED137)
        log(QStringLiteral("RADIO ED137 MUX AFTER ACTIVATE: s=%1, ch=%2, rx=1").arg(session).arg(subchannel));
    else if (form == QLatin1String("2"))
        log(QStringLiteral("RADIO MUX AFTER ACTIVATE 2: s=%1, ch=%2").arg(session).arg(subchannel));
    else
        log(QStringLiteral("RADIO MUX AFTER ACTIVATE: s=%1, ch=%2").arg(session).arg(subchannel));
    if (!muxChannel2(radio, list, 1, true, true, -127.0f, 0))
        log(QStringLiteral("MUX FAILED: some sessions are missing"));
}

void TerminalChannelManager::radioRxFollowUps(TerminalChannel* radio, bool retransmission)
{
    if (radioToTelAddMode && radio->radioToTel() && radio->logicStateRx() == ZURV::LogicM) {
        const QList<TerminalChannel*> calls = activeCallChannels(false, true);
        log(OnePass(QStringLiteral("P+T: r=%1, g=%2"), radio->title(true, true), calls.size()));
        if (!calls.isEmpty())
            muxChannel2(radio, calls, 1, true, true, -127.0f, 0);
    }
    repatchRadioToTelSingle(radio);
    if (!retransmission || !(radio->retranslateMode() & 0x02))
        return;
    bool otherReceives = false;
    for (TerminalChannel* other : otherRadioChannels(radio, false)) {
        if (other->logicStateRx() != ZURV::LogicM)
            continue;
        if (radio->logicStateRx() == ZURV::LogicM && !other->listenOnly())
            muxChannelToChannel(radio, other, 1, true, true, -127.0f, 0);
        muxChannelToChannel(other, radio, 1, true, true, -127.0f, 0);
        otherReceives = otherReceives || other->rxMediaOn(false);
    }
    if (radio->rxMediaOn(false))
        for (TerminalChannel* other : otherRadioChannels(radio, false))
            if (!other->listenOnly() && other->logicStatePtt() != ZURV::LogicM) {
                setFollower(other, true);
                pttOn(other, 0);
            }
    if (otherReceives && !radio->listenOnly() && radio->logicStatePtt() != ZURV::LogicM) {
        setFollower(radio, true);
        pttOn(radio, 0);
    }
}

bool TerminalChannelManager::intP1SessionStatus_Radio(TerminalChannel* channel, uint cmdID, P1StatusChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    const uint s = rec.session;
    const uint c = rec.channel;
    const QString key = joinCallerCalled(QString::fromUtf8(rec.caller), QString::fromUtf8(rec.called));
    const bool up = rec.sigStatus == CS_UP && rec.mediaStatus == CS_UP;
    const bool rxSub = channel->channelIDs(0, 1).contains(c);
    const bool txSub = channel->channelIDs(0, 2).contains(c);
    auto destroyed = [&] {
        channel->setLogicStateSubchannel(int(c), ZURV::LogicNone, rxSub);
        channel->setLogicState(ZURV::LogicNone);
        QList<P1CID> mixed;
        for (TerminalChannel* m : channelsMixedWith(channel, channel->activeSubchannelId(true)))
            mixed << channelSessionId(m, false, false);
        channel->setSessionStatus(rec, mixed);
        removePendingCommand(cmdID);
        unregisterPendingCommands(channel);
        removeSession(s);
    };
    auto followUps = [&](bool first) {
        if (channel->isBssOn() && channel->logicStateRx() == ZURV::LogicWM && rxSub)
            BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), true, true);
        if (channel->logicStateRx() == ZURV::LogicWM && rxSub)
            channel->setLogicStateRx(ZURV::LogicM);
        if (channel->logicStateTx() == ZURV::LogicWM && txSub)
            channel->setLogicStateTx(ZURV::LogicM);
        radioRxFollowUps(channel, first);
    };
    auto sendFrequency = [&] {
        const float frequency = channel->radioFrequency();
        if (frequency > 0)
            sendRadioModify(s, uchar(c), frequency);
    };
    const ZURV::ButtonLogicState state = channel->logicState();
    if (state == ZURV::LogicWSA) {
        addSession(s, channel, c, key);
        if (rec.sigStatus == CS_DESTROYED) {
            destroyed();
        } else if (up) {
            channel->setLogicState(ZURV::LogicS);
            channel->setLogicStateSubchannel(int(c), ZURV::LogicS, rxSub);
            removePendingCommand(cmdID);
            sendFrequency();
            radioRxMixAfterActivate(channel, s, c, QString());
            followUps(true);
            addressStatusTimer->start();
        }
    } else if (state == ZURV::LogicS || state == ZURV::LogicWSD) {
        if (up && channel->subchannelLogicState(c) == ZURV::LogicWSA) {
            channel->setLogicStateSubchannel(int(c), ZURV::LogicS, rxSub);
            removePendingCommand(cmdID);
            addSession(s, channel, c, key);
            sendFrequency();
            radioRxMixAfterActivate(channel, s, c, QStringLiteral("2"));
            followUps(false);
            addressStatusTimer->start();
        } else if (rec.sigStatus == CS_DESTROYED) {
            destroyed();
        }
    } else if (rec.sigStatus == CS_DESTROYED) {
        removePendingCommand(cmdID);
        removeSession(s);
    }
    return true;
}

void TerminalChannelManager::endEd137Side(TerminalChannel* radio, bool rx, uint cmdID, const P1StatusChannel& rec)
{
    const ZURV::ButtonLogicState before = rx ? radio->logicStateRx() : radio->logicStateTx();
    const P1CID sub = rx ? radio->activeSubchannelIdRx(true, true) : radio->activeSubchannelId(true);
    radio->setLogicStateSubchannel(int(sub), ZURV::LogicNone, rx);
    if (rx)
        radio->setLogicStateRx(ZURV::LogicNone);
    else
        radio->setLogicStateTx(ZURV::LogicNone);
    QList<P1CID> mixed;
    for (TerminalChannel* m : channelsMixedWith(radio, radio->activeSubchannelId(true)))
        mixed << channelSessionId(m, false, false);
    radio->setSessionStatus(rec, mixed);
    removePendingCommand(cmdID);
    removeSession(rec.session);
    if (rec.sigStatus != CS_DESTROYED && rec.sigStatus != CS_DOWNING)
        endSession(rec.session, 16, false);
    if (before != ZURV::LogicWM && before != ZURV::LogicM)
        return;
    if (radio->advanceToNextCalledListIndex(false, rx)) {
        if (rx)
            radio->setLogicStateRx(ZURV::LogicWM);
        else
            radio->setLogicStateTx(ZURV::LogicWM);
        activateEd137Subchannel(radio, rx);
    } else if (radio->conferenceId() < 1) {
        playAcousticSignal(8, false);
    }
}

bool TerminalChannelManager::intP1SessionStatus_RadioEd137(TerminalChannel* channel, uint cmdID, P1StatusChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    const QString called = QString::fromUtf8(rec.called);
    const QVector<int> rxIdx = channel->ed137CalledIndexes(called, true, true);
    const QVector<int> txIdx = channel->ed137CalledIndexes(called, false, true);
    // A called address that matches neither side (or both) concerns both sides.
    const QString mode = txIdx.isEmpty() && !rxIdx.isEmpty()   ? QStringLiteral("rx")
                         : rxIdx.isEmpty() && !txIdx.isEmpty() ? QStringLiteral("tx")
                                                                : QStringLiteral("rxtx");
    const int activeRx = channel->activeSubchannelIndexRx();
    const int activeTx = channel->activeSubchannelIndex();
    auto listText = [](const QVector<int>& v) {
        QStringList parts;
        for (int i : v)
            parts << QString::number(i);
        return parts.join(QLatin1Char(','));
    };
    log(OnePass(
        QStringLiteral("DBG: P1SessionStatus: RadioEd137: s=%1, ch=%2, rtm=%3, rxci=%4, txci=%5, arxci=%6, atxci=%7"),
        rec.session, rec.channel, mode, listText(rxIdx), listText(txIdx), activeRx, activeTx));
    const bool down = rec.sigStatus == CS_DESTROYED || rec.sigStatus == CS_DOWNING;
    const bool up = rec.sigStatus == CS_UP && rec.mediaStatus == CS_UP;
    const bool mediaLost = rec.mediaStatus == CS_DOWN && channel->statusBySession.value(rec.session).mediaStatus == CS_UP;
    const QString key = joinCallerCalled(QString::fromUtf8(rec.caller), called);

    // A standby address of either side only clears itself. Only an address of one side alone
    // counts as standby: one the other side also uses goes through the sides below, so that a
    // side in session on it is not left up when its session ends.
    const bool rxStandby = !rxIdx.isEmpty() && !rxIdx.contains(activeRx) && txIdx.isEmpty();
    if (rxStandby || (!txIdx.isEmpty() && !txIdx.contains(activeTx) && rxIdx.isEmpty())) {
        if (down) {
            // Subchannels are 0 (main) to 3; the channel reads any other number as the active one.
            const int index = rxStandby ? rxIdx.first() : txIdx.first();
            if (index >= 0 && index <= 3)
                channel->setLogicStateSubchannel(index, ZURV::LogicNone, rxStandby);
            removePendingCommand(cmdID);
            removeSession(rec.session);
        }
        return true;
    }
    bool handled = false;
    auto side = [&](bool rx) {
        const ZURV::ButtonLogicState st = rx ? channel->logicStateRx() : channel->logicStateTx();
        if (st == ZURV::LogicWM) {
            addSession(rec.session, channel, rec.channel, key);
            handled = true;
            if (up) {
                if (rx)
                    channel->setLogicStateRx(ZURV::LogicM);
                else
                    channel->setLogicStateTx(ZURV::LogicM);
                channel->setLogicStateSubchannel(rx ? activeRx : activeTx, ZURV::LogicS, rx);
                removePendingCommand(cmdID);
                if (rx) {
                    radioRxMixAfterActivate(channel, rec.session, rec.channel, QString());
                    if (channel->isBssOn())
                        BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), true, true);
                    radioRxFollowUps(channel, true);
                } else {
                    if (channel->conferenceId() >= 1)
                        updateConferenceOfChannel(channel, false);
                    radioRxFollowUps(channel, true);
                    if (channel->logicStatePtt() == ZURV::LogicWM)
                        pttOn(channel, 0);
                }
                if (channel->generatorState() && channel->logicStatePtt() == ZURV::LogicM)
                    muxGeneratorToChannel(channel, false);
                addressStatusTimer->start();
            } else if (down || mediaLost) {
                endEd137Side(channel, rx, cmdID, rec);
            }
        } else if ((st == ZURV::LogicM || st == ZURV::LogicWD) && (down || (st == ZURV::LogicM && mediaLost))) {
            handled = true;
            endEd137Side(channel, rx, cmdID, rec);
        }
    };
    if (mode != QLatin1String("tx"))
        side(true);
    if (mode != QLatin1String("rx"))
        side(false);
    if (!handled && down) {
        removePendingCommand(cmdID);
        removeSession(rec.session);
    }
    return true;
}

void TerminalChannelManager::deactivateEd137Subchannel(TerminalChannel* radio, bool rx, int cause, bool local)
{
    if (!radio)
        return;
    radio->deactivationCause = quint8(cause);
    const uint session = ed137SubchannelSession(radio, rx, -1);
    auto setSide = [radio, rx](ZURV::ButtonLogicState st) {
        if (rx)
            radio->setLogicStateRx(st);
        else
            radio->setLogicStateTx(st);
    };
    const int activeIndex = rx ? radio->activeSubchannelIndexRx() : radio->activeSubchannelIndex();
    if (session && local) {
        unregisterPendingCommands(radio);
        removeSession(session);
        return;
    }
    if (session && !hasLinkedCalls(radio)) {
        radio->setLogicStateSubchannel(activeIndex, ZURV::LogicWSD, rx);
        setSide(ZURV::LogicWD);
        auto otherSide = [radio, rx] { return rx ? radio->logicStateTx() : radio->logicStateRx(); };
        if (radio->tetraMode() && otherSide() == ZURV::LogicM) {
            radio->setLogicStateSubchannel(rx ? radio->activeSubchannelIndex() : radio->activeSubchannelIndexRx(),
                                           ZURV::LogicNone, !rx);
            if (rx) {
                radio->setLogicStateTx(ZURV::LogicWD);
                radio->setLogicStateTx(ZURV::LogicNone);
            } else {
                radio->setLogicStateRx(ZURV::LogicWD);
                radio->setLogicStateRx(ZURV::LogicNone);
            }
        }
        // The shared session stays while the other side still uses it; once TETRA has taken that
        // side down too, nothing holds it and it is ended.
        if (radio->ed137SameRxTxAddress() && otherSide() != ZURV::LogicNone) {
            radio->setLogicStateSubchannel(activeIndex, ZURV::LogicNone, rx);
            setSide(ZURV::LogicNone);
            return;
        }
        if (p1) {
            const uint cmd = p1->nextCommandId();
            pendingCommands.insert(cmd, radio);
            p1->sendDeactivateChannel(cmd, session, quint8(cause));
        }
        eavesdropUpdateTimer->start();
        return;
    }
    if (session) {
        for (TerminalChannel* child : rx ? radio->linkedRx : radio->linkedTx)
            deactivateChannel(child, 16, false, 0);
        return;
    }
    log(QStringLiteral("DBG: no session in channel deactivate"));
    const QList<uint> pending = pendingCommands.keys(radio);
    log(QStringLiteral("DBG: channel commands in cache: %1").arg(pending.size()));
    // The other side's activation stays pending: only this side's command is cancelled.
    const uint sideCommand = radio->property(rx ? "ed137RxCommand" : "ed137TxCommand").toUInt();
    if (pending.contains(sideCommand)) {
        pendingCommands.remove(sideCommand);
        pendingDeactivations << sideCommand;
        log(QStringLiteral("DBG: (DEACTIVATE) added command %1 to pending deactivation").arg(sideCommand));
    }
    radio->setLogicStateSubchannel(activeIndex, ZURV::LogicNone, rx);
    setSide(ZURV::LogicWD);
    setSide(ZURV::LogicNone);
}

// ---- standby, usage, called status, BSS mode ------------------------------------------------

namespace {

QString subchannelSuffix(P1CID subchannelId)
{
    return subchannelId ? QStringLiteral(", subchan %1").arg(subchannelId) : QString();
}

} // namespace

void TerminalChannelManager::on_channelRadioLIStatusChanged(P1ParamCode status, P1ParamCode prevstatus,
                                                            P1CID subchannelId)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(OnePass(QStringLiteral("Ch '%1' li status changed from %2 to %3%4"), radio->title(true, true),
                quint16(prevstatus), quint16(status), subchannelSuffix(subchannelId)));
    if (radio->kind != CT_RADIO && radio->kind != CT_ED137)
        return;
    // Line interface codes from 300 on are failures: a failed line gives up its place in the
    // best signal selection and takes it back when it recovers.
    constexpr P1ParamCode failed = 300;
    if (status >= failed && prevstatus < failed) {
        BssProcessor::instance()->setChannelLineFailed(radio->radioGroupID(), radio->subSessionName(0), true);
        BssProcessor::instance()->setChannelUsage(radio->radioGroupID(), radio->subSessionName(0), false, false);
        radio->setRadioBssActive(false);
    } else if (status < failed && prevstatus >= failed) {
        BssProcessor::instance()->setChannelLineFailed(radio->radioGroupID(), radio->subSessionName(0), false);
        if (radio->isBssOn() && radio->logicStateRx() == ZURV::LogicM)
            BssProcessor::instance()->setChannelUsage(radio->radioGroupID(), radio->subSessionName(0), status != 1, false);
    }
}

void TerminalChannelManager::on_channelRadioPowerStatusChanged(bool status, bool prevstatus, P1CID subchannelId)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(OnePass(QStringLiteral("Ch '%1' power status changed from %2 to %3%4"), radio->title(true, true),
                int(prevstatus), int(status), subchannelSuffix(subchannelId)));
}

void TerminalChannelManager::on_channelRadioStandbyActiveChanged(P1CID activeCIDRx, P1CID activeCID,
                                                                 P1CID prevActiveCIDRx, P1CID prevActiveCID)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(OnePass(QStringLiteral("STANDBY: ch '%1' ACTIVE CHANGED: acidrx=%2>%3, acidtx=%4>%5"), radio->title(true, true),
                prevActiveCIDRx, activeCIDRx, prevActiveCID, activeCID));
    if (activeCIDRx)
        radio->showChannelUsage(channelStats->usageCount(activeCIDRx), activeCIDRx);
    if (radio->logicState() != ZURV::LogicS)
        return;
    if (activeCIDRx != prevActiveCIDRx && (!radio->isBssOn() || radio->radioBssActive())) {
        QList<TerminalChannel*> listeners;
        if (TerminalChannel* l = findDeviceChannel(radio->vexaListener(), 1))
            listeners << l;
        if (dualHeadsetMode == 2 && (listeners.contains(muxPairA) || listeners.contains(muxPairB)))
            listeners << muxPairA << muxPairB;
        listeners.removeAll(nullptr);
        if (!(splitMode && radio->splitAllowed()))
            listeners += extraListeners(listeners);
        const uint active = activeCIDRx ? sessionOfSubchannel(radio, activeCIDRx) : 0;
        for (uint s : sessionsOfChannel(radio, false, 1)) {
            if (!s)
                continue;
            bool remove = true;
            if (s == active && radio->logicStateRx() == ZURV::LogicM)
                remove = generalSettings.MuteRxOnRadioPtt == 0 || radio->selfListening()
                             ? false
                             : radio->logicStatePtt() == ZURV::LogicM;
            muxListenersToSession(s, listeners, remove);
        }
    }
    if (activeCID != prevActiveCID) {
        TerminalChannel* talker = findDeviceChannel(radio->vexaTalker(), 2);
        const uint active = activeCID ? sessionOfSubchannel(radio, activeCID) : 0;
        const bool keyed = radio->logicStateTx() == ZURV::LogicM && radio->logicStatePtt() == ZURV::LogicM;
        const uint talkerSession = channelSessionId(talker, false, false);
        for (uint p : sessionsOfChannel(radio, false, 2)) {
            if (!p)
                continue;
            const bool remove = !keyed ? true : p == active ? false : !radio->pttOnAllChannels();
            if (talkerSession)
                muxChangeListener(talkerSession, {p}, remove);
        }
    }
}

void TerminalChannelManager::on_statsChannelUsageChanged(quint32 channelId, int usageCount)
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_RADIO && c->channelIDs(0, 0).contains(channelId))
            c->showChannelUsage(usageCount, channelId);
}

void TerminalChannelManager::on_channelCalledStatusChanged(P1Protocol::P1AddressStatus status, P1Protocol::P1AddressStatus prevstatus,
                                                           P1CID subchannelId)
{
    TerminalChannel* radio = senderChannel();
    if (!radio || status == prevstatus)
        return;
    QString text = QStringLiteral("chan '%1' called status %2 -> %3")
                       .arg(radio->title(true, true), AddressStatusText(prevstatus), AddressStatusText(status));
    if (subchannelId)
        text += QStringLiteral(", subchan %1").arg(subchannelId);
    log(text);
    if (radio->kind == CT_RADIO) {
        if (status == 1) {
            BssProcessor::instance()->setChannelUsage(radio->radioGroupID(), radio->subSessionName(0), false, false);
            radio->setRadioBssActive(false);
        } else if (prevstatus == 1) {
            if (radio->isBssOn() && radio->logicStateRx() == ZURV::LogicM)
                BssProcessor::instance()->setChannelUsage(radio->radioGroupID(), radio->subSessionName(0), true, false);
            if (radio->logicState() == ZURV::LogicS && radio->radioFrequency() > 0.0f)
                sendRadioModify(channelSessionId(radio, true, false), uchar(radio->channelId), radio->radioFrequency());
        }
    }
    // Ready, unavailable and outgoing call change the colours the device keys show.
    if ((radio->kind == CT_RADIO || radio->kind == CT_SIP || radio->kind == CT_SIP_RADIO || radio->kind == CT_ED137) &&
        (status == AS_READY || status == AS_UNAVAILABLE || status == AS_OUTGOING_CALL))
        updateChannelDisplay(radio, 500);
}

void TerminalChannelManager::on_channelBssModeChanged(BSSMode mode, BSSMode prevMode)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(QStringLiteral("BSS mode changed: ch '%1' %2->%3").arg(radio->title(true, true), bssModeName(prevMode), bssModeName(mode)));
    if (radio->bssSwitch())
        return;
    const QVector<P1CID> ids = radio->channelIDs(0, 1);
    if (ids.size() <= 1) {
        log(QStringLiteral("BSS mode changed, but button is not multichannel!"));
        playAcousticSignal(4, false);
        return;
    }
    if (mode != 0 && prevMode == 0) {
        for (P1CID id : ids)
            BssProcessor::instance()->setGroupConfig(int(radio->bssGroupId), radio->subSessionName(id));
        for (P1CID id : ids)
            BssProcessor::instance()->setChannelUsage(int(radio->bssGroupId), radio->subSessionName(id), true, true);
    } else if (mode == 0) {
        radio->setBssActiveSubchannelId(0);
    }
}

// ---- best signal selection -----------------------------------------------------------------------

void TerminalChannelManager::bssLogMsg(int radioGroupID, QString msg)
{
    if (radioGroupID < 0)
        log(QStringLiteral("BSS proc: %1").arg(msg));
    else
        log(QStringLiteral("BSS proxy %1: %2").arg(radioGroupID).arg(msg));
}

void TerminalChannelManager::bssActivityUpdated(int radioGroupID, GroupActivity ac)
{
    if (radioGroupID < bssGroupLimit) {
        if (ac.count < 1)
            return;
        TerminalChannel* newlyActive = nullptr;
        for (int i = 0; i < qMin(ac.count, VoqumMaxChannels); ++i) {
            const ChannelActivity& e = ac.channels[i];
            const QList<TerminalChannel*> found = channelsByButtonId({e.chName}, true);
            if (found.isEmpty())
                continue;
            log(QStringLiteral("BSS activity on group %1, ch %2 is %3active")
                    .arg(radioGroupID)
                    .arg(e.chName, e.isActive ? QString() : QStringLiteral("in")));
            if (found.first()->setRadioBssActive(e.isActive) && e.isActive)
                newlyActive = found.first();
        }
        if (newlyActive)
            emit channelBssActivityChanged(newlyActive, 0);
        return;
    }
    TerminalChannel* radio = bssGroupRadio(radioGroupID);
    if (!radio)
        return;
    P1CID active = 0;
    for (int i = 0; i < qMin(ac.count, VoqumMaxChannels); ++i) {
        const ChannelActivity& e = ac.channels[i];
        log(QStringLiteral("BSS activity on group %1, ch %2 is %3active")
                .arg(radioGroupID)
                .arg(e.chName, e.isActive ? QString() : QStringLiteral("in")));
        const int at = e.chName.indexOf(QLatin1String("-private-"));
        if (e.isActive && at > 0)
            active = e.chName.mid(at + 9).toUInt();
    }
    log(QStringLiteral("BSS active subchannel is %1").arg(active));
    if (!active)
        return;
    const P1CID previous = radio->bssActiveSubchannelId();
    if (radio->setBssActiveSubchannelId(active))
        emit channelBssActivityChanged(radio, previous);
}

void TerminalChannelManager::on_channelBssActivityChanged(TerminalChannel* radio, P1CID prev)
{
    if (!radio)
        return;
    if (radio->isBssOn()) {
        QStringList ids = bssGroupUpdateTimer->property("bssgids").toStringList();
        ids << QString::number(radio->radioGroupID());
        ids = uniqueStringList(ids);
        bssGroupUpdateTimer->setProperty("bssgids", ids);
        auto keyedOrWaiting = [](const TerminalChannel* c) {
            return c->logicStatePtt() == ZURV::LogicM || c->logicStatePtt() == ZURV::LogicWM;
        };
        bool delayed = false;
        if (keyedOrWaiting(radio)) {
            delayed = radio->carrierSpacing() != 0;
            for (TerminalChannel* other : radioGroupChannels(radio->radioGroupID(), radio))
                delayed = delayed || (other->isBssOn() && keyedOrWaiting(other));
        }
        const int delay = delayed ? 200 : 0;
        log(OnePass(QStringLiteral("BSS activity on group %1: ch '%2' is %3ACTIVE now. Delay %4ms."),
                    radio->radioGroupID(), radio->title(true, true),
                    radio->radioBssActive() ? QString() : QStringLiteral("NOT "), delay));
        bssGroupUpdateTimer->start(delay);
        return;
    }
    if (!radio->followsBssSubchannel())
        return;
    log(QStringLiteral("BSS activity on group %1: ch '%2' is ACTIVE now.").arg(radio->bssGroupId).arg(radio->title(true, true)));
    TerminalChannel* listener = findDeviceChannel(radio->vexaListener(), 1);
    muxSetListener(radio, listener, false, true, 0, -127.0f);
    const uint old = prev ? sessionOfSubchannel(radio, prev) : 0;
    if (old && listener)
        muxListenersToSession(old, {listener}, true);
    if (radio->bssMode() == 2 && radio->logicStatePtt() == ZURV::LogicM) {
        TerminalChannel* talker = findDeviceChannel(radio->vexaTalker(), 2);
        if (radio->pttOnAllChannels()) {
            muxSetTalker(radio, talker, false, false);
            if (old && talker)
                muxChangeListener(channelSessionId(talker, false, false), {old}, true);
        } else {
            if (old)
                pttOff(radio, old);
            pttOn(radio, 0);
        }
    }
}

void TerminalChannelManager::on_bssGroupUpdateTimer()
{
    const QStringList ids = bssGroupUpdateTimer->property("bssgids").toStringList();
    bssGroupUpdateTimer->setProperty("bssgids", QStringList());
    for (const QString& text : ids) {
        const int g = text.toInt();
        const QList<TerminalChannel*> members = radioGroupChannels(g, nullptr);
        TerminalChannel* A = nullptr;
        for (TerminalChannel* m : members)
            if (m->radioBssActive()) {
                A = m;
                break;
            }
        log(QStringLiteral("BSS activity on group %1: delayed processing, ACTIVE ch is '%2'")
                .arg(g)
                .arg(A ? A->title(true, true) : QStringLiteral("NONE")));
        int mode = 0;
        float level = -127.0f;
        if (A && A->bssGroupSwitchRadio && !A->bssGroupSwitchRadio->isBssPrioOn()) {
            for (TerminalChannel* other : otherBssRadios(A->bssGroupSwitchRadio))
                if (other->isBssPrioOn()) {
                    mode = 2;
                    level = float(generalSettings.RadioRxPrioVolBss);
                }
        }
        const bool keepA = A && A->isBssOn() && A->logicStatePtt() != ZURV::LogicM && A->logicStatePtt() != ZURV::LogicWM;
        for (TerminalChannel* m : members) {
            muxAddListenerDelayed(m, true);
            if (m == A && keepA)
                muxSetListener(A, findDeviceChannel(A->vexaListener(), 1), false, true, mode, level);
        }
        for (TerminalChannel* m : members)
            if (!(m == A && keepA))
                muxSetListener(m, findDeviceChannel(m->vexaListener(), 1), true, true, 0, -127.0f);
    }
    eavesdropUpdateTimer->start();
}

// ---- retransmission ------------------------------------------------------------------------------

void TerminalChannelManager::on_channelRetranslateChanged(uchar mode, uchar prevmode)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(OnePass(QStringLiteral("Retranslate changed on channel %1: %2 -> %3"), radio->title(true, true), prevmode,
                mode));
    const bool relayBefore = prevmode & 0x02;
    const bool relayNow = mode & 0x02;
    if (relayBefore && !relayNow) {
        const QList<TerminalChannel*> partners = otherRadioChannels(radio, false);
        muxChannel2(radio, partners, 2, true, false, -127.0f, 0);
        bool partnerReceives = false;
        for (TerminalChannel* p : partners) {
            muxChannelToChannel(p, radio, 2, true, false, -127.0f, 0);
            partnerReceives = partnerReceives || (p->logicStateRx() == ZURV::LogicM && p->rxMediaOn(false));
        }
        if (partnerReceives)
            return;
        if (!radio->listenOnly() && radio->logicStatePtt() == ZURV::LogicM) {
            pttOff(radio, 0);
            setFollower(radio, false);
        }
        for (TerminalChannel* p : partners)
            if (!p->listenOnly() && p->logicStatePtt() == ZURV::LogicM) {
                pttOff(p, 0);
                setFollower(p, false);
            }
    } else if (!relayBefore && relayNow) {
        const QList<TerminalChannel*> partners = otherRadioChannels(radio, false);
        bool partnerMedia = false;
        for (TerminalChannel* p : partners) {
            if (p->logicStateRx() != ZURV::LogicM)
                continue;
            if (radio->logicStateRx() == ZURV::LogicM && !p->listenOnly())
                muxChannelToChannel(radio, p, 1, true, false, -127.0f, 0);
            muxChannelToChannel(p, radio, 1, true, false, -127.0f, 0);
            partnerMedia = partnerMedia || p->rxMediaOn(false);
        }
        if (radio->rxMediaOn(false))
            for (TerminalChannel* p : partners)
                if (!p->listenOnly() && p->logicStatePtt() != ZURV::LogicM) {
                    setFollower(p, true);
                    pttOn(p, 0);
                }
        if (partnerMedia && !radio->listenOnly() && radio->logicStatePtt() != ZURV::LogicM) {
            setFollower(radio, true);
            pttOn(radio, 0);
        }
    } else if (!relayBefore && !relayNow && ((mode ^ prevmode) & 0x01)) {
        TerminalChannel* talker = findDeviceChannel(radio->vexaTalker(), 2);
        if (!talker)
            return;
        if (!(mode & 0x01)) {
            for (TerminalChannel* p : otherRadioChannels(radio, false))
                if (findDeviceChannel(p->vexaTalker(), 2) != talker)
                    muxChannelToChannel(talker, p, 2, false, false, -127.0f, 0);
        } else if (radio->logicStatePtt() == ZURV::LogicM) {
            muxChannel2(talker, otherRadioChannels(radio, true), 1, false, false, -127.0f, 0);
        }
    }
}

// ---- receive calls and the conference ------------------------------------------------------------

void TerminalChannelManager::forwardToConference(TerminalChannel* source, bool on, const QString& what)
{
    const int c = source->conferenceId();
    if (c <= 0)
        return;
    log(OnePass(QStringLiteral("CONF: %1 conf=%2 srcch=%3"), what, c, source->title(true, true)));
    const QString onOff = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    const char kinds[] = {char(CT_RADIO), char(CT_ED137), char(CT_SIP_RADIO)};
    const QByteArray radioKinds(kinds, sizeof kinds);
    if (what.startsWith(QLatin1String("vad")))
        for (TerminalChannel* m : conferenceMembers(c, QByteArray(1, char(CT_SIP))))
            if (isEd137SessionChannel(m)) {
                log(QStringLiteral("CONF: SQL %1 to %2").arg(onOff, m->title(true, true)));
                setRadioSquelch(m, on ? 2 : 1);
            }
    for (TerminalChannel* m : conferenceMembers(c, radioKinds)) {
        if (m == source)
            continue;
        log(QStringLiteral("CONF: PTT %1 to %2").arg(onOff, m->title(true, true)));
        keyRadio(m, on);
    }
}

TerminalChannel* TerminalChannelManager::patchedRadioOf(const TerminalChannel* telephone)
{
    return telephone->isSessionChannel && telephone->parentChannel ? telephone->parentChannel->radioToTelParty
                                                                   : telephone->radioToTelParty;
}

void TerminalChannelManager::keyRadio(TerminalChannel* radio, bool on)
{
    if (!radio)
        return;
    if (on)
        pttOn(radio, 0);
    else
        pttOff(radio, 0);
}

void TerminalChannelManager::on_channelCallStarted_RadioRx()
{
    TerminalChannel* radio = senderChannel();
    if (generalSettings.SSVROG)
        emit cancelScreensaver();
    if (!radio || !radio->shortdocAllowed())
        return;
    shortdocLogger->callStarted(radio, radio->rxCallStartedMs, true);
    forwardToConference(radio, true, QStringLiteral("vad on"));
}

void TerminalChannelManager::on_channelCallEnded_RadioRx()
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    // A call that never started has nothing to report and nobody to release.
    if (radio->rxCallStartedMs <= 0) {
        log(QStringLiteral("RX CALL: end of a call that never started on '%1' ignored").arg(radio->title(true, true)));
        return;
    }
    if (radio->shortdocAllowed())
        shortdocLogger->callEnded(radio, radio->rxCallEndedMs, true);
    const qint64 start = radio->rxCallStartedMs;
    const qint64 end = radio->rxCallEndedMs > 0 ? radio->rxCallEndedMs : QDateTime::currentMSecsSinceEpoch();
    const QString caller = radio->lastStatus.caller.isEmpty() ? radio->callerAddress(false, 0, false)
                                                              : QString::fromUtf8(radio->lastStatus.caller);
    const QString called = radio->lastStatus.called.isEmpty() ? radio->calledAddress(false, -1, true)
                                                              : QString::fromUtf8(radio->lastStatus.called);
    QString address = caller + QStringLiteral(" -> ") + called;
    address.remove(QStringLiteral("sip:"));
    if (p1)
        p1->sendStatisticFix(p1->nextCommandId(), radio->channelId, quint64(start),
                                      uint(quint32(end - start)), radio->title(true, true).toUtf8(), address.toUtf8(),
                                      true, radio->indirect, isRadioKind(radio), false, false);
    forwardToConference(radio, false, QStringLiteral("vad off"));
    // The radio is free again: each other member hears its own "free" signal.
    for (TerminalChannel* member : conferenceMembers(radio->conferenceId(), QByteArray()))
        if (member != radio)
            voiceEventPlay(member->freePttEvent(), member);
}

bool TerminalChannelManager::intP1SessionInfo_DtmfInfo(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_SIP)
        return true;
    const bool on = rec.dtmf == terminalSettings.DtmfPttOn;
    if (!on && rec.dtmf != terminalSettings.DtmfPttOff)
        return true;
    if (channel->radioToTelSingle()) {
        keyRadio(patchedRadioOf(channel), on);
        return true;
    }
    forwardToConference(channel, on, QStringLiteral("dtmf"));
    return true;
}

bool TerminalChannelManager::intP1SessionInfo_TangentaInfo_Tel(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_SIP)
        return true;
    const P1InfoChannel prev = channel->radioFlagsBySession.value(rec.session, channel->lastRadioFlags);
    log(QStringLiteral("  P1SessionInfo: s=%1, ch=%2, f=%3>%4, f2=%5>%6")
            .arg(rec.session)
            .arg(sessionChannelIds.value(rec.session, 0))
            .arg(prev.radioFlags)
            .arg(rec.radioFlags)
            .arg(prev.radioFlags2)
            .arg(rec.radioFlags2));
    if (!((prev.radioFlags ^ rec.radioFlags) & 0x08))
        return true;
    const bool on = (rec.radioFlags & 0x09) == 0x09;
    if (channel->conferenceId() <= 0) {
        log(QStringLiteral("CONF: PTT %1 NOCONF srcch=%2").arg(on ? QStringLiteral("ON") : QStringLiteral("OFF"),
                                                                channel->title(true, true)));
        TerminalChannel* parent = channel->parentChannel;
        if (isEd137SessionChannel(channel) && parent &&
            !(parent->linkedTx.contains(channel) && !parent->linkedRx.contains(channel)))
            parent->setMediaState(on ? 2 : 1, 1);
        return true;
    }
    forwardToConference(channel, on, QStringLiteral("ptt"));
    return true;
}

bool TerminalChannelManager::intP1SessionInfo_VadInfo(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind == CT_SIP && channel->radioToTelSingle())
        keyRadio(patchedRadioOf(channel), rec.vad & 0x01);
    return true;
}

void TerminalChannelManager::on_channelMediaVadRxStatusChanged(bool vadOn)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    log(QStringLiteral("VAD: rx changed to %1 for %2").arg(vadOn ? QStringLiteral("ON") : QStringLiteral("OFF"),
                                                            channel->title(true, true)));
    forwardToConference(channel, vadOn, QStringLiteral("ptt"));
}

// ---- radio-to-telephone patches and eavesdropper pauses -----------------------------------------

void TerminalChannelManager::on_channelRadioToTelChanged(bool radioToTelOn)
{
    TerminalChannel* radio = senderChannel();
    if (!radio)
        return;
    log(QStringLiteral("P+T: channel %1: %2").arg(radio->title(true, true), radioToTelOn ? QStringLiteral("ON") : QStringLiteral("OFF")));
    const QList<TerminalChannel*> calls = activeCallChannels(false, true);
    log(OnePass(QStringLiteral("P+T: r=%1, g=%2"), radio->title(true, true), calls.size()));
    if (calls.isEmpty())
        return;
    uchar op = 2;
    if (radioToTelAddMode) {
        if (radio->logicStateRx() != ZURV::LogicM)
            return;
        op = radioToTelOn ? 1 : 2;
    }
    muxChannel2(radio, calls, op, true, true, -127.0f, 0);
}

void TerminalChannelManager::patchRadioToTel(TerminalChannel* a, TerminalChannel* b, bool mux)
{
    if (!a || !b)
        return;
    log(QStringLiteral("P<>T: %1 '%2'<>'%3'").arg(mux ? QStringLiteral("mux") : QStringLiteral("demux"),
                                                  a->title(true, true), b->title(true, true)));
    TerminalChannel* radio = a->kind == CT_SIP ? b : a;
    TerminalChannel* telephone = a->kind == CT_SIP ? a : b;
    const uchar op = mux ? 1 : 2;
    muxChannelToChannel(radio, telephone, op, true, false, -127.0f, 0);
    muxChannelToChannel(telephone, radio, op, false, false, -127.0f, 0);
}

void TerminalChannelManager::on_channelRadioToTelSingle_PartyChannelChanged(TerminalChannel* party,
                                                                           TerminalChannel* prevParty)
{
    TerminalChannel* s = senderChannel();
    if (!s)
        return;
    log(QStringLiteral("P<>T: %1, party %2 -> %3")
            .arg(s->title(true, true), prevParty ? prevParty->title(true, true) : QStringLiteral("NONE"),
                 party ? party->title(true, true) : QStringLiteral("NONE")));
    if (!party) {
        if (prevParty && prevParty->radioToTelParty == s)
            patchRadioToTel(s, prevParty, false);
    } else if (party->radioToTelParty == s) {
        patchRadioToTel(s, party, true);
    }
}

void TerminalChannelManager::repatchRadioToTelSingle(TerminalChannel* channel)
{
    if (!channel || !channel->radioToTelSingle())
        return;
    if (TerminalChannel* party = patchedRadioOf(channel))
        patchRadioToTel(channel, party, true);
}

bool TerminalChannelManager::radioTxSwitchAllowed(TerminalChannel* radio) const
{
    if (!radio || !radio->radioToTelSingle() || !radio->radioToTelParty)
        return true;
    return radio->radioToTelParty->logicState() != ZURV::LogicS;
}

void TerminalChannelManager::toggleEavesdropSimp(TerminalChannel* source, bool off, bool radio)
{
    if (!source || !p1)
        return;
    QList<TerminalChannel*> members = monitoringSessionChannels();
    TerminalChannel* doc = deviceChannelByName(radio ? generalSettings.GDocR : generalSettings.GDocO, true, QString());
    if (doc && doc->lastStatus.sigStatus == CS_UP)
        members << doc;
    TerminalChannel* recorder = radio ? docChannel2 : docChannel1;
    if (recorder && recorder->lastStatus.sigStatus == CS_UP)
        members << recorder;
    QVector<P1MuxEntry> entries;
    QStringList docs;
    for (TerminalChannel* m : uniqueChannelList(members)) {
        const uint s = channelSessionId(m, false, false);
        entries << P1MuxEntry{s, m->heardPlayVolume()};
        docs << QString::number(s);
    }
    const uint session = channelSessionId(source, false, false);
    log(OnePass(QStringLiteral("DBG: toggleEavesdropSimp: s=%1, docs=%2, off=%3"), session, docs.join(QLatin1Char(',')),
                off ? 1 : 0));
    if (!entries.isEmpty())
        p1->sendMuxChannel(p1->nextCommandId(), session, entries, off ? 2 : 1);
}

void TerminalChannelManager::muxEventPlayerToEavesdroppers(int eventId)
{
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (player && channelSessionId(player, false, false) != 0)
        toggleEavesdropSimp(player, false, false);
}

void TerminalChannelManager::pauseAllEavesdropperChildChannels()
{
    for (TerminalChannel* c : eavesdroppingChannels())
        holdOn(c);
}

void TerminalChannelManager::resumeAllEavesdropperChildChannels()
{
    // Busy: a call shown on a session channel or an own call in any state but idle (a held or
    // still ringing one too), or a radio that transmits or receives.
    if (sessionCallCount(false, true, false, false) > 0 || ownCallCount(false, true) > 0 ||
        transmittingRadioCount(true) > 0 || receivingRadioCount(true) > 0)
        return;
    for (TerminalChannel* c : eavesdroppingChannels())
        holdOff(c);
}

// ---- voice files ---------------------------------------------------------------------------------

bool TerminalChannelManager::isAlarmRecorder(const TerminalChannel* channel)
{
    return channel && channel->kind == CT_FILE && channel->fileName.startsWith(QLatin1String("alarm_out_")) &&
           channel->ownCaller == QLatin1String("recorder");
}

bool TerminalChannelManager::intP1SessionStatus_File(TerminalChannel* channel, uint cmdID, P1StatusChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    const quint8 stored = channel->lastStatus.sigStatus;
    const QString name = channel->fileName;
    auto forget = [&] {
        removePendingCommand(cmdID);
        unregisterPendingCommands(channel);
        removeSession(rec.session);
    };
    if (rec.sigStatus == CS_UP && stored != CS_UP) {
        removePendingCommand(cmdID);
        addSession(rec.session, channel, rec.channel,
                   joinCallerCalled(QString::fromUtf8(rec.caller), QString::fromUtf8(rec.called)));
        log(QStringLiteral("  P1SessionStatus: file '%1|%2' activated")
                .arg(QString::fromUtf8(rec.caller), QString::fromUtf8(rec.called)));
        channel->setSessionStatus(rec, {});
        // The call an alarm player belongs to.
        const auto owningCall = [this, channel]() -> TerminalChannel* {
            for (TerminalChannel* call : channelList())
                if (call->kind == CT_SIP && call->alarmHelpers.contains(channel))
                    return call;
            return nullptr;
        };
        if (isAlarmRecorder(channel)) {
            log(QStringLiteral("OUTALARM_PHASE_2(mic): recorder created"));
            emit outgoingAlarmRecorderReady(channel);
        } else if (name == QLatin1String("alarmplayer") || name == QLatin1String("alarm_out_siren")) {
            TerminalChannel* call = owningCall();
            const bool siren = name == QLatin1String("alarm_out_siren");
            if (call && channel->property("alarmJoinPending").toBool()) {
                // The alarm call was answered, or the siren ended, before this player was up.
                channel->setProperty("alarmJoinPending", QVariant());
                log(siren ? QStringLiteral("OUTALARM_PHASE_3: siren player up, mux it to the answered alarm call")
                          : QStringLiteral("OUTALARM_PHASE_3.3: message player up, mux it to the alarm call"));
                muxChannelToChannel(channel, call, siren ? 1 : 0, false, false, -127.0f, 0);
            } else if (!siren && call && call->alarmHelpers.value(0) == channel &&
                       channel->property("alarmPlaybacks").toInt() >= 1) {
                log(QStringLiteral("OUTALARM_PHASE_X: outgoing alarm player call started repeated playback, remux player to alarm call"));
                muxChannelToChannel(call->alarmHelpers.first(), call, 0, false, false, -127.0f, 0);
            }
        } else if (name == QLatin1String("alarmplayerself")) {
            log(QStringLiteral("OUTALARM_PHASE_S: alarm self player created, mux player to sao speaker"));
            if (TerminalChannel* speaker = findDeviceChannel(defaultPlayDeviceIds.value(2, -1), 1))
                muxChannelToChannel(channel, speaker, 1, false, false, -127.0f, 0);
        } else if (name == QLatin1String("alarmplayercb")) {
            log(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_1: alarm callback player created, answer incoming alarm call"));
            channel->setProperty("alarmCallbackPlayerUp", true);
            if (TerminalChannel* call = owningCall())
                activateChannel(call, 0, QString());
            else
                deactivateChannel(channel, 16, false, 0);
        } else if (name == generalSettings.GDocR || name == generalSettings.GDocO) {
            eavesdropUpdateTimer->start();
        } else if (name == generalSettings.GDocRo && !name.isEmpty()) {
            updateRoomDocumentor();
        } else if (channel->property("holdPlayerFlag").toBool()) {
            for (TerminalChannel* call : channelList())
                if (call->mohPlayer == channel) {
                    log(QStringLiteral("playerStartMoh(%1) delayed mux on activate").arg(call->title(true, true)));
                    muxChannelToChannel(channel, call, 1, false, false, -127.0f, 0);
                }
        }
    } else {
        channel->setSessionStatus(rec, {});
    }
    if (rec.sigStatus == stored) {
        if (rec.sigStatus == CS_DESTROYED)
            forget();
        return true;
    }
    if (rec.sigStatus == CS_ERROR && isAlarmRecorder(channel)) {
        log(QStringLiteral("OUTALARM_PHASE_2(mic): recorder failed"));
        emit outgoingAlarmRecorderFailed(channel);
    }
    if (name.startsWith(QLatin1String("shortdoc_rec"))) {
        if (rec.sigStatus == CS_UP) {
            // Events of the short documentation are dated from here.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            shortdocRecordingStartMs = now;
            shortdocStartTime = now;
            channel->callStartedMs = now;
            if (shortdocLogger)
                shortdocLogger->trim();
        } else if (rec.sigStatus == CS_DESTROYED) {
            forget();
            deleteChannel(channel);
        }
        emit shortdocChannelSignallingChanged(P1ChannelStatus(rec.sigStatus));
    } else if (name == QLatin1String("gen")) {
        if (rec.sigStatus == CS_UP) {
            TerminalChannel* talker = findDeviceChannel(channel->vexaTalker(), 2);
            const QList<TerminalChannel*> targets = generatorChannels;
            for (TerminalChannel* target : targets)
                muxSetTalker(target, talker, true, false);
            // Brought up after a reload before any use: nothing to mix yet.
            if (!targets.isEmpty())
                muxChannel2(channel, targets, 1, false, false, -127.0f, 0);
        } else if (rec.sigStatus == CS_DESTROYED) {
            forget();
            deleteChannel(channel);
            generatorChannel = nullptr;
        }
    } else if (name.startsWith(QLatin1String("shortdoc_player"))) {
        if (rec.sigStatus == CS_DESTROYED) {
            forget();
            deleteChannel(channel);
        }
    } else if (rec.sigStatus == CS_DESTROYED) {
        forget();
    }
    return true;
}

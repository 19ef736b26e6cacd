// Session information: the dispatcher, radio flags, hold with its music, text messages and the
// generator player.
#include "manager/terminalchannelmanager.h"

#include "log/onepassargs.h"

#include <QTimer>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "BSS/source/bssprocessor.h"

using namespace P1Protocol;

namespace {

bool ownPtt(quint8 f)
{
    return (f & 0x09) == 0x09;
}

bool isUpChannel(const TerminalChannel* c)
{
    return c && c->lastStatus.sigStatus == CS_UP;
}

} // namespace

void TerminalChannelManager::P1SessionInfo(uint cmdID, P1InfoChannel rec)
{
    TerminalChannel* channel = channelBySession(cmdID, rec.session);
    if (!channel)
        return;
    SessionRxTxMode mode = SessionRxTx;
    bool store = true;
    switch (rec.kind) {
    case INFO_DTMF:
        store = intP1SessionInfo_DtmfInfo(channel, cmdID, rec);
        break;
    case INFO_RADIO_FLAGS:
        store = channel->kind == CT_SIP ? intP1SessionInfo_TangentaInfo_Tel(channel, cmdID, rec)
                                        : intP1SessionInfo_TangentaInfo(channel, cmdID, rec, mode);
        break;
    case INFO_RADIO_INFO:
        if (rec.frq > 0)
            channel->setRadioFrequency(rec.frq);
        channel->setSquelchState(rec.sql);
        channel->setRteMode(rec.rte);
        break;
    case INFO_RADIO_QUALITY: {
        const uint sub = sessionChannelIds.value(rec.session, 0);
        const SessionRxTxMode m = sessionRxTxMode(channel, rec.session);
        if (channel->radioGroupID() >= 0 && channel->isBssOn() && !channel->bssSwitch() && !channel->powerSwitch() &&
            (m == SessionRxTx || m == SessionRx) && sub == channel->activeSubchannelIdRx(true, true))
            BssProcessor::instance()->setVoqumScore(channel->radioGroupID(), VoqumScore{channel->subSessionName(0), rec.q});
        else if (channel->followsBssSubchannel())
            BssProcessor::instance()->setVoqumScore(int(channel->bssGroupId), VoqumScore{channel->subSessionName(rec.ch), rec.q});
        break;
    }
    case INFO_PLAYER: {
        QString text = QStringLiteral("P1SessionInfo: %1 %2 %3")
                           .arg(channel->callerAddress(false, -1, false) == QLatin1String("recorder")
                                    ? QStringLiteral("recorder")
                                    : QStringLiteral("player"),
                                channel->calledAddress(false, -1, true), channel->fileName);
        if (rec.playerFlags & 0x01)
            text += QStringLiteral(" started");
        else
            text += QStringLiteral(" stopped") + ((rec.playerFlags & 0x02) ? QStringLiteral(" by repeat counter")
                                                                          : QStringLiteral(" by no listeners"));
        log(text);
        // The siren has had its time: the recorded message follows it into the alarm call.
        if (!(rec.playerFlags & 0x01) && channel->fileName == QLatin1String("alarm_out_siren") &&
            channel->alarmSirenTimerStarted) {
            log(QStringLiteral("OUTALARM_PHASE_3.3: outgoing alarm siren finished, connect message player to alarm call"));
            channel->alarmSirenTimerStarted = false;
            if (TerminalChannel* call = alarmHelperOwner(channel))
                if (TerminalChannel* player = call->alarmHelpers.value(0, nullptr)) {
                    // The message player joins when it is up, as the siren does.
                    if (channelSessionId(player, true, false) != 0) {
                        muxChannelToChannel(player, call, 0, false, false, -127.0f, 0);
                    } else {
                        log(QStringLiteral("OUTALARM_PHASE_3.3: message player not up yet, it joins the call when it is"));
                        player->setProperty("alarmJoinPending", true);
                    }
                }
        }
        break;
    }
    case INFO_HOLD:
        store = intP1SessionInfo_HoldInfo(channel, cmdID, rec);
        break;
    case INFO_GW_RC:
        channel->showReserveActive(rec.rcIntf == 1 && rec.rcChan == 0);
        break;
    case INFO_BUTTON_STATUS:
        store = intP1SessionInfo_ButtonStatus(channel, cmdID, rec);
        break;
    case INFO_ENCODER_STATUS:
        store = intP1SessionInfo_EncoderStatus(channel, cmdID, rec);
        break;
    case INFO_DEV_PLACE_STATUS:
        store = intP1SessionInfo_DevPlaceStatus(channel, cmdID, rec);
        break;
    case INFO_VAD:
        store = intP1SessionInfo_VadInfo(channel, cmdID, rec);
        break;
    case INFO_MSG:
        store = intP1SessionInfo_Msg(channel, cmdID, rec);
        break;
    case INFO_POWER_STATUS:
        store = intP1SessionInfo_PowerStatus(channel, cmdID, rec);
        break;
    case INFO_ENCODER_CLICK:
        store = intP1SessionInfo_EncoderClick(channel, cmdID, rec);
        break;
    case INFO_MUTE_CLICK:
        store = intP1SessionInfo_MuteClick(channel, cmdID, rec);
        break;
    default:
        break;
    }
    if (store)
        channel->setSessionInfo(rec, false, rec.kind == INFO_RADIO_FLAGS ? int(mode) : 0);
    if (rec.kind == INFO_BUTTON_SET)
        refreshVexaButtonColours(2000);
}

SessionRxTxMode TerminalChannelManager::sessionRxTxMode(TerminalChannel* radio, uint session) const
{
    if (!radio)
        return SessionRxTxNone;
    bool rx = false;
    bool tx = false;
    if (radio->kind == CT_RADIO) {
        const uint sub = sessionChannelIds.value(session, 0);
        rx = radio->channelIDs(0, 1).contains(sub);
        tx = radio->channelIDs(0, 2).contains(sub);
    } else if (radio->kind == CT_ED137) {
        rx = session && session == ed137SubchannelSession(radio, true, -1);
        tx = session && session == ed137SubchannelSession(radio, false, -1);
    }
    if (rx == tx)
        return SessionRxTx;
    return rx ? SessionRx : SessionTx;
}

QList<TerminalChannel*> TerminalChannelManager::radioListenerList(TerminalChannel* radio, bool muting) const
{
    QList<TerminalChannel*> list;
    TerminalChannel* listener = findDeviceChannel(radio->vexaListener(), 1);
    if (listener)
        list << listener;
    if (dualHeadsetMode == 2 && muxPairA && muxPairB &&
        (muting || list.contains(muxPairA) || list.contains(muxPairB)))
        list << muxPairA << muxPairB;
    if (muting || !(splitMode && radio->splitAllowed()))
        list += extraListeners(list);
    list += documentorChannels();
    // The radio documentor, a line interface or a recorder on the network alike.
    TerminalChannel* doc = deviceChannelByName(generalSettings.GDocR, true, QString());
    if (isUpChannel(doc))
        list << doc;
    return uniqueChannelList(list);
}

bool TerminalChannelManager::intP1SessionInfo_TangentaInfo(TerminalChannel* channel, uint cmdID, P1InfoChannel rec,
                                                           SessionRxTxMode& mode)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_RADIO && channel->kind != CT_ED137)
        return true;
    const uint s = sessionChannelIds.value(rec.session, 0);
    mode = sessionRxTxMode(channel, rec.session);
    const bool R = mode != SessionTx;
    const bool T = mode != SessionRx;
    const P1InfoChannel prev = channel->radioFlagsBySession.value(rec.session, channel->lastRadioFlags);
    log(OnePass(QStringLiteral("  P1SessionInfo: s=%1, ch=%2, rtm=%3, f=%4>%5, f2=%6>%7"), rec.session, s,
                rxTxModeName(mode), prev.radioFlags, rec.radioFlags, prev.radioFlags2, rec.radioFlags2));

    // A standby transmitter or receiver reports too: keep its record, act on the active ones only.
    // Every session of the radio counts, not only its transmitters: a radio with one transmitter
    // and a reserve receiver would otherwise take the standby receiver's squelch for its own.
    // A line that stays failed is not acted upon either; the reports that change the line's
    // state are: judged by the previous status alone, the report of a recovery would be stored
    // unseen and the subchannel would stay failed for good.
    QList<uint> sessions = channel->kind == CT_ED137 ? sessionChannels.keys(channel) : sessionsOfChannel(channel, false, 0);
    sessions.removeAll(0u);
    if (sessions.size() > 1) {
        // The sessions of an ED-137 radio share its channel id: its active sides are sessions.
        const bool standbySide =
            channel->kind == CT_ED137
                ? rec.session != ed137SubchannelSession(channel, true, -1) &&
                      rec.session != ed137SubchannelSession(channel, false, -1)
                : (T && mode != SessionRx && s != channel->activeSubchannelId(true)) ||
                      (R && mode != SessionTx && s != channel->activeSubchannelIdRx(true, true));
        constexpr P1ParamCode lineFailed = 300;
        const bool stillFailed = channel->infoOf(INFO_RADIO_FLAGS, rec.session).li >= lineFailed && rec.li >= lineFailed;
        if (standbySide || stillFailed) {
            log(QStringLiteral("  P1SessionInfo: IGNORE: event from standby s=%1, ch=%2").arg(rec.session).arg(s));
            channel->setSessionInfo(rec, true, int(mode));
            // Another failure code of a subchannel in use is still its line's status.
            if (!standbySide)
                channel->setLIStatus(rec.li, s);
            return false;
        }
    }

    const quint8 f = rec.radioFlags;
    const quint8 f2 = rec.radioFlags2;
    const bool own = ownPtt(f);
    bool pttDecided = false;
    if ((mode == SessionRxTx || mode == SessionTx) && !(f2 & 0x10) && ((f2 ^ prev.radioFlags2) & 0x20) == 0 &&
        !(channel->retranslateMode() != 0 && channel->property("retransFollower").toBool()) &&
        ((f ^ prev.radioFlags) & 0x08)) {
        pttDecided = true;
        TerminalChannel* party = channel->radioToTelParty;
        const bool patched = channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS;
        if (channel->conferenceId() < 0 && !patched) {
            const int setting = generalSettings.MuteRxOnRadioPtt;
            if (setting > 0) {
                const QList<TerminalChannel*> radios =
                    setting == 1 ? QList<TerminalChannel*>{channel} : radioChannels(true, true);
                bool otherKeyed = false;
                for (TerminalChannel* r : radios)
                    if (r != channel && r->logicStatePtt() == ZURV::LogicM)
                        otherKeyed = true;
                for (TerminalChannel* r : radios) {
                    if (r->logicStateRx() != ZURV::LogicM)
                        continue;
                    bool mute;
                    if (r->selfListening())
                        mute = true;
                    else if (own)
                        mute = true;
                    else if (r->isBssOn() && !r->radioBssActive())
                        mute = true;
                    else if (setting >= 2 && otherKeyed)
                        mute = true;
                    else if (r->rxDelayedMuxValue() != 0) {
                        muxAddListenerDelayed(r, false);
                        continue;
                    } else
                        mute = false;
                    muxAddListenerDelayed(r, true);
                    const QList<TerminalChannel*> listeners = radioListenerList(r, mute);
                    QList<uint> sessions;
                    if (r->kind == CT_ED137) {
                        sessions << ed137SubchannelSession(r, true, -1);
                    } else {
                        sessions << sessionOfSubchannel(r, r->activeSubchannelIdRx(true, true));
                        if (mute)
                            for (P1CID id : r->channelIDs(0, 1))
                                sessions << sessionOfSubchannel(r, id);
                    }
                    QList<uint> done;
                    for (uint session : sessions) {
                        if (!session || done.contains(session))
                            continue;
                        done << session;
                        muxListenersToSession(session, listeners, mute);
                    }
                    if (mute)
                        r->radioRxCallForcedEnd();
                    else
                        r->radioRxCallForcedStart();
                }
            }
            TerminalChannel* talker = findDeviceChannel(channel->vexaTalker(), 2);
            if (generalSettings.RadioMuxPttTalker) {
                TerminalChannel* ptt = findDeviceChannel(channel->vexaPtt(), 0);
                if (ptt && ptt->isTalkerDevice())
                    talker = ptt;
            }
            if (!channel->linkedTx.isEmpty())
                if (TerminalChannel* linkedTalker = findDeviceChannel(channel->linkedTx.first()->vexaTalker(), 2))
                    talker = linkedTalker;
            muxSetTalker(channel, talker, !own, false);
            if (dualHeadsetMode == 2 && talker && talker == muxPairA && muxPairB)
                muxSetTalker(channel, muxPairB, !own, false);
            if (!own)
                channel->setVexaPtt(-1);
            if (channel->generatorState()) {
                if (own)
                    muxGeneratorToChannel(channel, false);
                else
                    remuxTalker(channel);
            }
        } else if (generalSettings.MuteRxOnRadioPtt > 0) {
            const uchar op = own ? 2 : 1;
            const QString what = own ? QStringLiteral("demux") : QStringLiteral("mux");
            if (patched) {
                log(QStringLiteral("P<>T: %1 on PTT").arg(what));
                muxChannelToChannel(channel, party, op, true, false, -127.0f, 0);
            } else if (channel->conferenceId() > 0) {
                log(QStringLiteral("CONF: %1 on PTT").arg(what));
                QList<TerminalChannel*> others = conferenceMembers(channel->conferenceId(), {});
                others.removeAll(channel);
                muxChannel2(channel, others, op, true, false, -127.0f, 0);
            }
        }
    }

    if (channel->kind == CT_RADIO && ((f2 ^ prev.radioFlags2) & 0x01)) {
        const bool power = f2 & 0x01;
        for (TerminalChannel* r : radioChannels(false, true)) {
            if (!r->channelIDs(0, 0).contains(s))
                continue;
            r->setPowerStatus(power, s);
            if (power && r->logicState() == ZURV::LogicNone && !r->powerSwitch() &&
                (r->logicStateRx() != ZURV::LogicNone || r->logicStateTx() != ZURV::LogicNone ||
                 r->logicStatePtt() != ZURV::LogicNone))
                activateChannel(r, 0, QString());
            if (r->radioGroupID() >= 0 && r->isBssOn() && r->logicStateRx() == ZURV::LogicM && !r->bssSwitch() &&
                !r->powerSwitch()) {
                BssProcessor::instance()->setChannelUsage(r->radioGroupID(), r->subSessionName(0), power, false);
                if (!power)
                    r->setRadioBssActive(false);
            }
        }
    }

    if (channel->kind == CT_RADIO && T && f != prev.radioFlags) {
        const bool other = (f & 0x01) && !(f & 0x08);
        for (TerminalChannel* r : radioChannels(true, true))
            if (r->kind == CT_RADIO && r != channel && r->logicState() != ZURV::LogicS && r->activeSubchannelId(true) == s)
                r->setLogicStatePtt(other ? ZURV::LogicMO : ZURV::LogicNone);
    }

    if (!(pttDecided && channel->generatorState()) && !(f2 & 0x10) && !((f2 ^ prev.radioFlags2) & 0x20) &&
        !channel->bssSwitch() && !channel->powerSwitch()) {
        if (T && (((f | prev.radioFlags) & 0x08) != 0) && ((f ^ prev.radioFlags) & 0x01))
            BssProcessor::instance()->setPttActivity(BssProcessor::AllGroups, VoqumPtt{bool(f & 0x01), channel->subSessionName(0)});
        if (R && ((f ^ prev.radioFlags) & 0x02)) {
            if (channel->radioGroupID() >= 0 && channel->isBssOn())
                BssProcessor::instance()->setVadActivity(channel->radioGroupID(), channel->subSessionName(0), bool(f & 0x02));
            else if (channel->followsBssSubchannel())
                BssProcessor::instance()->setVadActivity(int(channel->bssGroupId), channel->subSessionName(s), bool(f & 0x02));
        }
    }

    if (T && (f2 & 0x20) && !(prev.radioFlags2 & 0x20))
        pttOff(channel, 0);

    // A one-channel radio shows its main or reserve transmitter from the flags.
    if (channel->kind == CT_RADIO && channel->reserveInsideRadio() &&
        (!channel->property("mainReserveIndicated").toBool() || ((f2 ^ prev.radioFlags2) & 0x04))) {
        channel->setProperty("mainReserveIndicated", true);
        channel->showReserveActive(f2 & 0x04);
    }

    return true;
}

bool TerminalChannelManager::intP1SessionInfo_HoldInfo(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if ((channel->kind != CT_SIP && channel->kind != CT_ED137) || channel->isEavesdrop())
        return true;
    const quint8 m = rec.hold;
    TerminalChannel* tetra = nullptr;
    if (channel->kind == CT_SIP && channel->parentChannel && channel->parentChannel->tetraMode())
        tetra = channel->parentChannel;
    else if (channel->tetraMode())
        tetra = channel;
    if (tetra) {
        const ZURV::ButtonLogicState before = tetra->logicStatePtt();
        ZURV::ButtonLogicState after = before;
        if ((m & 0x03) && (m & 0x0C) == 0x04) {
            if (before == ZURV::LogicWM)
                after = ZURV::LogicM;
        } else if ((m & 0x03) && (m & 0x0C) == 0x08) {
            after = ZURV::LogicMO;
        } else if (before != ZURV::LogicWM) {
            after = ZURV::LogicNone;
        }
        tetra->setLogicStatePtt(after);
        log(QStringLiteral("DBG: tetra ptt %1>%2").arg(int(before)).arg(int(after)));
        if (tetra->conferenceId() > 0 && after != before &&
            (after == ZURV::LogicNone || after == ZURV::LogicMO || after == ZURV::LogicM))
            updateConferenceOfChannel(tetra, false);
        return true;
    }
    if (channel->kind != CT_SIP)
        return true;
    const bool special = channel->alarmCall || channel->alarmCallback;
    // Whether the call was on hold is the hold information's own word: the session status that
    // brings the media back up may come first and clear the button's hold mark.
    const bool wasHeld = channel->isOnHold() || channel->isOnHoldLocally() || channel->isHeldByPeer();
    channel->heldByPeer = (m & 0x03) == 2;
    switch (m & 0x03) {
    case 1:
        channel->setOnHoldLocally(true);
        if ((m & 0x0C) == 0x04) {
            muxSetTalker(channel, findDeviceChannel(channel->vexaTalker(), 2), true, false);
            if (channel->playMoh())
                playerStartMoh(channel);
        }
        break;
    case 2:
        channel->setOnHoldLocally(false);
        if (!(m & 0x0C) && !special && !channel->confOn() && channel->conferenceId() <= 0)
            playAcousticSignal(10, false);
        break;
    case 0:
        if (wasHeld) {
            if (channel->isOnHoldLocally()) {
                muxSetTalker(channel, findDeviceChannel(channel->vexaTalker(), 2), false, false);
                if (channel->playMoh())
                    playerStopMoh(channel);
            } else if (!special) {
                // The peer took the call back: its hold tone stops unless another peer still holds a
                // call (the tone is one player for all of them; stopped, the other held controller
                // would hear silence as if his call had dropped).
                const bool otherHeld = heldCallCount(true, true, channel) > 0;
                if (!otherHeld)
                    muxAcousticSignal(10, true);
                log(QStringLiteral("GUI: acoustic signal 10 %1").arg(otherHeld ? QStringLiteral("kept") : QStringLiteral("stopped")));
            }
        }
        channel->setOnHoldLocally(false);
        break;
    default:
        break;
    }
    eavesdropUpdateTimer->start();
    return true;
}

void TerminalChannelManager::playerStartMoh(TerminalChannel* call)
{
    if (!call)
        return;
    TerminalChannel* player = call->mohPlayer;
    if (!player) {
        player = createFileChannel(QStringLiteral("event10"), false, false, -1, 0, 0);
        player->setProperty("holdPlayerFlag", true);
        call->mohPlayer = player;
    }
    const QString title = call->title(true, true);
    if (player->lastStatus.sigStatus == CS_UP) {
        log(QStringLiteral("playerStartMoh(%1)->mux now").arg(title));
        fileSeek(player, 0);
        muxChannelToChannel(player, call, 0, false, false, -127.0f, 0);
    } else {
        log(QStringLiteral("playerStartMoh(%1)->mux on activate").arg(title));
        activateChannel(player, 0, QString());
    }
}

void TerminalChannelManager::playerStopMoh(TerminalChannel* call)
{
    if (!call || !call->mohPlayer)
        return;
    log(QStringLiteral("playerStopMoh(%1)").arg(call->title(true, true)));
    TerminalChannel* player = call->mohPlayer;
    if (channelSessionId(player, false, false)) {
        muxChannel2(player, {}, 0, false, false, -127.0f, 0);
        fileSeek(player, 0);
    }
}

bool TerminalChannelManager::intP1SessionInfo_Msg(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    const QString text = QString::fromUtf8(rec.msg);
    if (!text.startsWith(QLatin1String("IM")))
        return true;
    const int bar = text.indexOf(QLatin1Char('|'), 1);
    if (bar < 0) {
        sendChannelMessage(channel, QStringLiteral("%1|%2").arg(QStringLiteral("IM")).arg(terminalSettings.InspectionMode));
        return true;
    }
    // The mode is process-wide: only the inspecting position, admitted as such, may change it.
    if (!channel->inspection || !channel->isSessionChannel) {
        log(QStringLiteral("GUI: inspection mode change '%1' ignored: not an admitted inspection call").arg(text));
        return true;
    }
    bool ok = false;
    const int newMode = text.mid(bar + 1).toInt(&ok);
    if (!ok || newMode == terminalSettings.InspectionMode)
        return true;
    if (terminalSettings.InspectionMode == 1)
        remuxTalker(channel);
    terminalSettings.InspectionMode = newMode;
    if (newMode == 1)
        muxGeneratorToChannel(channel, false);
    eavesdropUpdateTimer->start();
    return true;
}

void TerminalChannelManager::muxGeneratorToChannel(TerminalChannel* channel, bool seek)
{
    if (!channel)
        return;
    if (channel->isSimplexSession())
        return;
    if (channel->kind == CT_SIP && channel->logicState() != ZURV::LogicS)
        return;
    if (isRadioKind(channel) && channel->logicStateTx() != ZURV::LogicM)
        return;
    generatorChannels.removeAll(channel);
    generatorChannels << channel;
    if (!generatorChannel) {
        ensureGeneratorChannel();
        return;
    }
    if (channel->kind == CT_SIP || isRadioKind(channel))
        muxSetTalker(channel, findDeviceChannel(channel->vexaTalker(), 2), true, false);
    if (seek)
        fileSeek(generatorChannel, 0);
    muxChannelToChannel(generatorChannel, channel, 1, false, false, -127.0f, 0);
}

void TerminalChannelManager::ensureGeneratorChannel()
{
    if (generatorChannel)
        return;
    generatorChannel = createFileChannel(QStringLiteral("gen"), false, false, -1, 0, 0);
    activateChannel(generatorChannel, 0, QString());
}

bool TerminalChannelManager::intP1SessionInfo_PowerStatus(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    if (!channel)
        channel = channelBySession(cmdID, rec.session);
    if (!channel)
        return false;
    // Only the auxiliary control boards report the position's power supply.
    if (channel->hasAuxPowerStatus())
        emit auxPowerStatusChanged(rec.powerInd);
    return true;
}

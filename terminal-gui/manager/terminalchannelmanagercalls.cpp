// Telephone call states from the server: ring-back, answer and mixing, call end and its signals.
#include <QDateTime>
#include <QTimer>

#include <memory>

#include "core/generalsettings.h"
#include "manager/logtexts.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

bool mediaUp(quint8 media)
{
    return media == CS_UP || media == CS_OUTGOING || media == CS_INCOMING;
}

} // namespace

void TerminalChannelManager::resetButtonAfterIncomingCall(TerminalChannel* button)
{
    unregisterPendingCommands(button);
    button->setLogicState(ZURV::LogicNone);
    button->setIntrusionOn(false);
    button->setConfOn(false);
    button->setSimplexOn(false);
    button->setAlerting(false);
}

bool TerminalChannelManager::buttonHasOtherCall(const TerminalChannel* button, const TerminalChannel* ended) const
{
    for (TerminalChannel* c : sessionChannels)
        if (c && c != ended && c->isSessionChannel && c->parentChannel == button && c->logicState() != ZURV::LogicNone)
            return true;
    return false;
}

void TerminalChannelManager::mixCall(TerminalChannel* channel, bool incoming)
{
    TerminalChannel* shownOn = channel->isSessionChannel ? channel->parentChannel : nullptr;
    TerminalChannel* owner = shownOn ? shownOn : channel;
    log(QStringLiteral("%1 MUX: s=%2, ch=%3")
            .arg(incoming ? QStringLiteral("INCOMING") : QStringLiteral("OUTGOING"))
            .arg(channelSessionId(channel, false, false))
            .arg(channel->channelId));
    const P1StatusChannel& rec = channel->lastStatus;
    const bool intrusion = channel->isIntrusion() || isIntrusionCall(rec);
    const bool simplex = channel->isSimplex() || channel->simplexOn();
    QList<TerminalChannel*> listeners;
    QList<TerminalChannel*> talkers;
    const auto addDevice = [](QList<TerminalChannel*>& list, TerminalChannel* device) {
        if (device && !list.contains(device))
            list << device;
    };
    if (incoming) {
        const bool conference = isConferenceCall(rec);
        int listenerId = owner->vexaListener();
        int talkerId = owner->vexaTalker();
        if (conference) {
            if (TerminalChannel* handset = handsetChannel()) {
                listenerId = talkerId = int(handset->channelId);
            } else {
                const ChannelDeviceSettings settings = readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
                listenerId = settings.playDeviceId;
                talkerId = settings.talkDeviceId;
                channel->playVolume = settings.playValue;
                channel->talkVolume = settings.talkValue;
            }
        }
        const bool simplexNoIntrusion = isSimplexCall(rec) && !isIntrusionCall(rec);
        for (TerminalChannel* shown : {channel, shownOn}) {
            if (!shown)
                continue;
            shown->setIntrusionOn(isIntrusionCall(rec));
            shown->setConfOn(conference);
            shown->setSimplexOn(simplexNoIntrusion);
        }
        if (shownOn)
            channel->setRadioToTelSingle(shownOn->radioToTelSingle());
        addDevice(listeners, findDeviceChannel(listenerId, 1));
        if (!(intrusion || simplex || owner->halfduplex()))
            addDevice(talkers, findDeviceChannel(talkerId, 2));
    } else {
        TerminalChannel* origin = channel->overridingOwner;
        if (owner->emergency() || (origin && origin->emergency()))
            voiceEventPlay(11, channel);
        const bool heldDown = channel->isButtonDown();
        if (origin) {
            if (!origin->isSimplex())
                addDevice(listeners, findDeviceChannel(origin->vexaListener(), 1));
            addDevice(talkers, findDeviceChannel(origin->vexaTalker(), 2));
            if (origin->confCircular())
                for (TerminalChannel* member : channelsByButtonId(origin->circularList(), true))
                    if (member != channel)
                        addDevice(listeners, member);
        } else {
            if (!(simplex || intrusion || (channel->halfduplex() && !heldDown)))
                addDevice(listeners, findDeviceChannel(owner->vexaListener(), 1));
            if (!(channel->isEavesdrop() || (channel->halfduplex() && !heldDown) ||
                  (channel->isRtpChannel() && channel->channelId == 0)))
                addDevice(talkers, findDeviceChannel(owner->vexaTalker(), 2));
        }
    }
    if (dualHeadsetMode == 2 && muxPairA && muxPairB &&
        (listeners.contains(muxPairA) || listeners.contains(muxPairB))) {
        addDevice(listeners, muxPairA);
        addDevice(listeners, muxPairB);
    }
    if (!(splitMode && channel->splitAllowed()))
        for (TerminalChannel* extra : extraListeners(listeners))
            addDevice(listeners, extra);
    if (channel->inspection)
        listeners.clear();
    // The handset also talks when it listens but is not the first listener.
    if (!incoming) {
        TerminalChannel* handset = handsetChannel();
        if (handset && listeners.indexOf(handset) > 0 && !talkers.contains(handset))
            muxChannelToChannel(handset, channel, 1, false, false, -127.0f, 2);
    }
    const bool quietInspection = channel->inspection && terminalSettings.InspectionMode != 0;
    if (!channel->radioToTelSingle() && !quietInspection) {
        log(QStringLiteral("TIME: Up->MuxCmd: %1").arg(takeTiming(channel)));
        if (!listeners.isEmpty())
            muxChannel2(channel, listeners, 0, false, false, -127.0f, 0);
        for (TerminalChannel* talker : qAsConst(talkers))
            muxChannelToChannel(talker, channel, 1, false, false, -127.0f, 1);
    }
    if (!channel->isEavesdrop())
        pauseAllEavesdropperChildChannels();
    if (radioToTelAddMode) {
        const QList<TerminalChannel*> radios = radioAndIntercomChannels(false);
        log(QStringLiteral("P+T: r=%1, g=%2").arg(radios.size()).arg(channel->title(true, true)));
        for (TerminalChannel* radio : radios)
            muxChannelToChannel(radio, channel, 1, true, true, -127.0f, 0);
    }
    if (channel->radioToTelSingle())
        repatchRadioToTelSingle(channel);
    channel->startHandsetStillOnBaseTimer(generalSettings.HSSOBTO);
    if ((channel->inspection && terminalSettings.InspectionMode == 1) || (shownOn && shownOn->generatorState()))
        muxGeneratorToChannel(channel, false);
    echoTimer->start();
}

void TerminalChannelManager::connectedCallActions(TerminalChannel* channel, const P1StatusChannel& rec)
{
    // The button's DTMF digits follow the answer.
    for (const QChar c : channel->dtmf()) {
        if (c.isDigit())
            sendDtmf(channel, uchar(c.digitValue()), 2, 0);
        else if (c == QLatin1Char('*'))
            sendDtmf(channel, 14, 2, 0);
        else if (c == QLatin1Char('#'))
            sendDtmf(channel, 15, 2, 0);
    }
    const bool intrusionDup = channel->callerAddress(false, -1, false).contains(QLatin1String("INTRUSIONDUP"));
    if (channel->dtmfNeedDialer() && !isIntrusionCall(rec) && !channel->isIntrusion() && !intrusionDup &&
        !channel->overridingOwner)
        emit channelNeedDialer(channel);
}

void TerminalChannelManager::markTiming(TerminalChannel* channel)
{
    timingMarks.insert(channel, monotonicNowMs());
}

qint64 TerminalChannelManager::takeTiming(TerminalChannel* channel)
{
    const qint64 now = monotonicNowMs();
    const qint64 mark = timingMarks.value(channel, now);
    timingMarks.insert(channel, now);
    return now - mark;
}

bool TerminalChannelManager::intP1SessionStatus_Sip(TerminalChannel* channel, uint cmdID, const P1StatusChannel& rec)
{
    if (!channel)
        channel = channelBySession(cmdID, rec.session);
    if (!channel)
        return false;
    const quint8 sig = rec.sigStatus;
    const quint8 media = rec.mediaStatus;
    const ZURV::ButtonLogicState state = channel->logicState();
    const auto returnLine = [&] {
        log(QStringLiteral("DBG: setSessionStatus RETURN s=%1, ch=%2").arg(rec.session).arg(rec.channel));
    };

    if (state == ZURV::LogicWSA && channel->isSessionChannel) {
        TerminalChannel* shownOn = channel->parentChannel;
        if (sig == CS_UP && mediaUp(media)) {
            log(QStringLiteral("TIME: SaCmd->Up: %1").arg(takeTiming(channel)));
            // The ring signal stops with the call that rang, unless another call still rings with it;
            // a call answered without ringing (listening in, auto-answer) leaves other rings alone.
            const int ring = incomingCallEventId(channel);
            const bool rang = shownOn && shownOn->alerting();
            if (alertingCallCount(false, false, ring) < (rang ? 2 : 1))
                muxAcousticSignal(ring, true);
            channel->setLogicState(ZURV::LogicS);
            if (shownOn) {
                shownOn->setLogicState(ZURV::LogicS);
                shownOn->setAlerting(false);
                if (shownOn->autoanswer() || shownOn->radioToTelSingle() || shownOn->halfduplex() ||
                    isIntrusionCall(rec) || isSimplexCall(rec))
                    shownOn->simulateAlerting();
            }
            removePendingCommand(cmdID);
            // The call stays queued until its session ends: answered, it drops out of the queue
            // announcement, but a call of higher priority may still release it and the global
            // hang-up names it.
            sendQueueInfo();
            // The alarm marks come first: the admission took such a call as an alarm even when its
            // caller also names a listening-in kind, and its dialog waits for the alarm speaker.
            if (channel->alarmCall) {
                log(QStringLiteral("INALARM_NEW_PHASE_2: incoming alarm call answered, mux call with speaker"));
                if (TerminalChannel* speaker = findDeviceChannel(defaultPlayDeviceIds.value(2, -1), 1))
                    muxChannelToChannel(channel, speaker, 1, false, false, -127.0f, 0);
                sendAlarmCallStatus(channel, QStringLiteral("SAOCALLANSWERED"));
            } else if (channel->alarmCallback) {
                log(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_2: incoming alarm callback call answered, mux with player"));
                if (TerminalChannel* player = channel->alarmHelpers.value(0, nullptr))
                    muxChannelToChannel(player, channel, 1, false, false, -127.0f, 0);
            } else if (channel->inspection || (rec.mode & 7) == 7) {
                // A loudspeaker only: the fall-back to any playing device would put the listened
                // position into the operator's headset over his own calls. A sound-card speaker is
                // a loudspeaker as well.
                if (TerminalChannel* speaker = speakerChannel(false))
                    muxChannelToChannel(channel, speaker, 1, false, false, -127.0f, 0);
            } else if (channel->isEavesdrop()) {
                log(QStringLiteral("DBG: INCOMING EAVESDROPPER MUX PENDING"));
                eavesdropUpdateTimer->start();
            } else {
                voiceEventTimer->start();
                if (channel->conferenceId() > 0)
                    updateConferenceOfChannel(channel, false);
                else
                    mixCall(channel, true);
            }
            channel->setSessionStatus(rec, {});
            returnLine();
            return false;
        }
        if (sig == CS_DESTROYED) {
            channel->setSessionStatus(rec, {});
            channel->setLogicState(ZURV::LogicNone);
            if (shownOn && sessionsOfChannel(shownOn, false, 0).isEmpty() && !buttonHasOtherCall(shownOn, channel))
                resetButtonAfterIncomingCall(shownOn);
            removePendingCommand(cmdID);
            unregisterPendingCommands(channel);
            removeSession(rec.session);
            voiceEventTimer->start();
            echoTimer->start();
            return false;
        }
        if (sig == CS_INCOMING_FREE)
            sendQueueInfo();
        channel->setSessionStatus(rec, {});
        returnLine();
        return false;
    }

    if (state == ZURV::LogicWSA) {
        if (!sessionChannels.contains(rec.session) && sig != CS_DESTROYED)
            addSession(rec.session, channel, rec.channel,
                       joinCallerCalled(QString::fromUtf8(rec.caller), QString::fromUtf8(rec.called)));
        // The session now names the channel; the command is no longer needed to find it.
        if (sig != CS_DESTROYED && sig != CS_DOWNING)
            removePendingCommand(cmdID);
        if (sig == CS_OUTGOING_FREE && media == CS_NONE && !channel->isSimplex() && !channel->isEavesdrop() &&
            !channel->isIntrusion() && !channel->isIntercept() && !channel->halfduplex() && !channel->alarmCall &&
            (!channel->lastStatus.hasMode || channel->lastStatus.sigStatus == CS_OUTGOING ||
             channel->lastStatus.sigStatus == CS_NONE)) {
            // With the handset lifted the ring-back sounds there.
            if (TerminalChannel* handset = handsetChannel())
                voiceEventPlay(1, handset);
            else
                playAcousticSignal(1, false);
            return true;
        }
        if (sig == CS_UP && mediaUp(media)) {
            muteAcousticSignal(1);
            voiceEventTimer->start();
            channel->setLogicState(ZURV::LogicS);
            if (channel->isEavesdrop() && channel->eavesdropTarget)
                channel->eavesdropTarget->setEavesdropOn(true);
            channel->setIntrusionOn(isIntrusionCall(rec));
            channel->setConfOn(isConferenceCall(rec) || channel->conferenceId() > 0);
            channel->setSimplexOn(isSimplexCall(rec) && !isIntrusionCall(rec));
            removePendingCommand(cmdID);
            if (channel->alarmCall) {
                log(QStringLiteral("OUTALARM_PHASE_3: outgoing alarm call answered, start siren"));
                sendSaoCallState(channel->ownAlarmId, channel->alarmPaths, channel->calledAddress(false, -1, true),
                                 QStringLiteral("SAOCALLANSWERED"));
                if (TerminalChannel* siren = channel->alarmHelpers.value(1, nullptr)) {
                    // A position that answers at once can be quicker than the siren's player: a mux
                    // sent before the player is up names no session, and the siren never plays.
                    if (channelSessionId(siren, true, false) != 0) {
                        muxChannelToChannel(siren, channel, 1, false, false, -127.0f, 0);
                    } else {
                        log(QStringLiteral("OUTALARM_PHASE_3: siren player not up yet, it joins the call when it is"));
                        siren->setProperty("alarmJoinPending", true);
                    }
                }
                return true;
            }
            if (channel->conferenceId() > 0) {
                updateConferenceOfChannel(channel, false);
                return true;
            }
            mixCall(channel, false);
            connectedCallActions(channel, rec);
            return true;
        }
        if ((sig == CS_OUTGOING || sig == CS_OUTGOING_FREE) && mediaUp(media) && !mediaUp(channel->lastStatus.mediaStatus)) {
            muteAcousticSignal(1);
            voiceEventTimer->start();
            if (channel->conferenceId() > 0) {
                updateConferenceOfChannel(channel, false);
                return true;
            }
            log(QStringLiteral("OUTGOING EARLY MUX: s=%1, ch=%2").arg(rec.session).arg(rec.channel));
            mixCall(channel, false);
            return true;
        }
        if (sig != CS_DESTROYED && sig != CS_DOWNING)
            return true;
    } else if (!(sig == CS_DESTROYED || (sig == CS_DOWNING && !channel->isSessionChannel))) {
        return true;
    }

    // The call ended.
    voiceEventTimer->start();
    echoTimer->start();
    const uchar cause = rec.cause;
    channel->setSessionStatus(rec, {});
    channel->setLogicState(ZURV::LogicNone);
    if (state != ZURV::LogicWSA)
        channel->setAlerting(false);
    channel->setReleaseCode(cause, uint(channel->calledListIndex() + 1));
    if (channel->isSessionChannel) {
        TerminalChannel* shownOn = channel->parentChannel;
        // A refused call shown on a busy button leaves the button's own call alone.
        if (shownOn && sessionsOfChannel(shownOn, false, 0).isEmpty() && shownOn->logicState() != ZURV::LogicWSA &&
            !buttonHasOtherCall(shownOn, channel))
            resetButtonAfterIncomingCall(shownOn);
        removePendingCommand(cmdID);
        unregisterPendingCommands(channel);
        removeSession(rec.session);
    } else {
        if (channel->alarmCall) {
            const bool confirmed = cause == 16;
            log(confirmed ? QStringLiteral("OUTALARM_PHASE_3.4: outgoing alarm call finished and confirmed")
                          : QStringLiteral("OUTALARM_PHASE_3.4: outgoing alarm call finished unsuccessfully"));
            sendSaoCallState(channel->ownAlarmId, channel->alarmPaths, channel->calledAddress(false, -1, true),
                             confirmed ? QStringLiteral("SAOCALLCONFIRMED") : QStringLiteral("SAOCALLCANCELLED"));
            emit outgoingAlarmRepeatsCompleted(channel->ownAlarmId);
        }
        const bool audible = state == ZURV::LogicWSA || !pendingCommands.values().contains(channel) ||
                             channel->isIntercept();
        if (cause == 17 && audible)
            playAcousticSignal(2, false);
        else if (cause == 21 && audible)
            playAcousticSignal(4, false);
        else if (cause == 41) {
            log(QStringLiteral("DBG: outgoing call rejected on destination overload"));
            channel->indicateOverloaded();
            playAcousticSignal(7, false);
        }
        removePendingCommand(cmdID);
        unregisterPendingCommands(channel);
        removeSession(rec.session);
        if (isKnownChannel(channel)) {
            if (cause != 0 && cause != 16 && cause != 28 && channel->advanceToNextCalledListIndex(false, false)) {
                activateChannel(channel, 0, callKindKeyword(channel, rec.session));
                return true;
            }
            channel->resetCalledListIndex(false);
            if (channel->autoRedial() && cause != 0 && cause != 16 && cause != 28)
                channel->autoRedialMs = QDateTime::currentMSecsSinceEpoch();
            if (cause == 28)
                playAcousticSignal(4, false);
        }
    }
    channel->setIntrusionOn(false);
    channel->setConfOn(false);
    channel->setSimplexOn(false);
    eavesdropResumeTimer->start();
    return true;
}

TerminalChannel* TerminalChannelManager::eventPlayerChannel(int eventId) const
{
    const QString name = QStringLiteral("event%1").arg(eventId);
    // A call's hold music plays the file of signal 10 under the same name: it is the call's, and
    // silencing the signal must not take the music off the held party.
    for (TerminalChannel* c : channels.values(dynamicChannelId))
        if (c->calledAddress(false, -1, true) == name && c->fileName == name && !c->property("holdPlayerFlag").toBool())
            return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::dynamicChannelByAddress(const QString& address) const
{
    for (TerminalChannel* c : channels.values(dynamicChannelId))
        if (c->calledAddress(false, -1, true) == address)
            return c;
    return nullptr;
}

bool TerminalChannelManager::playAcousticSignal(int eventId, bool force, std::function<void()> callback)
{
    if (eventId <= 0)
        return false;
    emit acousticSignalRequested(eventId, force);
    if (eventId == 8)
        voiceEventTimer->start();
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (!player || channelSessionId(player, false, false) == 0)
        return false;
    // Ring-back, hold and the call signals are part of the conversation: the documentation and
    // the positions listening in hear them, even when the operator has them muted.
    const bool documented = isContinuousAcousticSignal(eventId);
    const auto document = [&](bool played) {
        if (documented)
            toggleEavesdropSimp(player, false, false);
        return played;
    };
    if (!force)
        for (const CAcousticVoice& voice : qAsConst(acousticSignals))
            if (voice.eventId == eventId && voice.muted)
                return document(false);
    TerminalChannel* device = findDeviceChannel(acousticSignalDevice(eventId), 1);
    if (!device)
        return document(false);
    if (!mixedChannels(player, 0).isEmpty())
        muxChannel2(player, {}, 0, false, false, -127.0f, 0);
    fileSeek(player, 0);
    disconnect(player, &TerminalChannel::voiceEventPlaybackFinished, this, nullptr);
    if (callback) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(player, &TerminalChannel::voiceEventPlaybackFinished, this, [once, callback] {
            QObject::disconnect(*once);
            callback();
        }, Qt::DirectConnection);
    }
    return document(muxChannelToChannel(player, device, 0, false, false, -127.0f, 0));
}

// Telephone call states from the server: ring-back, answer and mixing, call end and its signals.
#include <QDateTime>
#include <QTimer>

#include <memory>

#include "core/generalsettings.h"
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

void TerminalChannelManager::mixCall(TerminalChannel* channel, bool incoming)
{
    TerminalChannel* shownOn = channel->isSessionChannel ? channel->parentChannel : nullptr;
    TerminalChannel* owner = shownOn ? shownOn : channel;
    log(QStringLiteral("%1 MUX: s=%2, ch=%3")
            .arg(incoming ? QStringLiteral("INCOMING") : QStringLiteral("OUTGOING"))
            .arg(channelSessionId(channel, false, false))
            .arg(channel->channelId));
    const bool simplex = channel->isSimplex() || channel->simplexOn();
    QList<TerminalChannel*> listeners;
    QList<TerminalChannel*> talkers;
    if (TerminalChannel* listener = findDeviceChannel(owner->vexaListener(), 1))
        if (!(!incoming && (simplex || channel->isIntrusion())))
            listeners << listener;
    const bool talk = incoming ? !(channel->isIntrusion() || simplex || owner->halfduplex())
                               : !(channel->isEavesdrop() || (channel->halfduplex() && !channel->isButtonDown()));
    if (talk)
        if (TerminalChannel* talker = findDeviceChannel(owner->vexaTalker(), 2))
            talkers << talker;
    if (channel->inspection)
        listeners.clear();
    if (!listeners.isEmpty())
        muxChannel2(channel, listeners, 0, false, false, -127.0f, 0);
    for (TerminalChannel* talker : qAsConst(talkers))
        muxChannelToChannel(talker, channel, 1, false, false, -127.0f, 1);
    echoTimer->start();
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
            const int ring = incomingCallEventId(channel);
            if (alertingCallCount(false, false, ring) < 2)
                muxAcousticSignal(ring, true);
            channel->setLogicState(ZURV::LogicS);
            if (shownOn) {
                shownOn->setLogicState(ZURV::LogicS);
                shownOn->setAlerting(false);
            }
            removePendingCommand(cmdID);
            incomingQueue.removeAll(channel);
            sendQueueInfo();
            if (channel->alarmCall) {
                log(QStringLiteral("INALARM_NEW_PHASE_2: incoming alarm call answered, mux call with speaker"));
                if (TerminalChannel* speaker = findDeviceChannel(defaultPlayDeviceIds.value(2, -1), 1))
                    muxChannelToChannel(channel, speaker, 1, false, false, -127.0f, 0);
            } else if (channel->alarmCallback) {
                log(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_2: incoming alarm callback call answered, mux with player"));
                if (TerminalChannel* player = channel->alarmHelpers.value(0, nullptr))
                    muxChannelToChannel(player, channel, 1, false, false, -127.0f, 0);
            } else if (channel->inspection || (rec.mode & 7) == 7) {
                if (TerminalChannel* speaker = speakerChannel(true))
                    muxChannelToChannel(channel, speaker, 1, false, false, -127.0f, 0);
            } else if (channel->isEavesdrop()) {
                log(QStringLiteral("DBG: INCOMING EAVESDROPPER MUX PENDING"));
                eavesdropperTimer->start();
            } else {
                voiceEventPlayersTimer->start();
                mixCall(channel, true);
            }
            channel->setSessionStatus(rec, {});
            returnLine();
            return false;
        }
        if (sig == CS_DESTROYED) {
            channel->setSessionStatus(rec, {});
            channel->setLogicState(ZURV::LogicNone);
            if (shownOn && sessionsOfChannel(shownOn, false, 0).isEmpty())
                resetButtonAfterIncomingCall(shownOn);
            removePendingCommand(cmdID);
            unregisterPendingCommands(channel);
            removeSession(rec.session);
            voiceEventPlayersTimer->start();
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
                       QString::fromUtf8(rec.caller) + QLatin1Char('#') + QString::fromUtf8(rec.called));
        // The session now names the channel; the command is no longer needed to find it.
        if (sig != CS_DESTROYED && sig != CS_DOWNING)
            removePendingCommand(cmdID);
        if (sig == CS_OUTGOING_FREE && media == CS_NONE && !channel->isSimplex() && !channel->isEavesdrop() &&
            !channel->isIntrusion() && !channel->isIntercept() && !channel->halfduplex() && !channel->alarmCall &&
            (!channel->lastStatus.hasMode || channel->lastStatus.sigStatus == CS_OUTGOING ||
             channel->lastStatus.sigStatus == CS_NONE)) {
            playAcousticSignal(1, false);
            return true;
        }
        if (sig == CS_UP && mediaUp(media)) {
            muteAcousticSignal(1);
            voiceEventPlayersTimer->start();
            channel->setLogicState(ZURV::LogicS);
            if (channel->isEavesdrop() && channel->eavesdropTarget)
                channel->eavesdropTarget->setEavesdropOn(true);
            channel->setIntrusionOn(isIntrusionCall(rec));
            channel->setConfOn(isConferenceCall(rec));
            channel->setSimplexOn(isSimplexCall(rec) && !isIntrusionCall(rec));
            removePendingCommand(cmdID);
            if (channel->alarmCall) {
                log(QStringLiteral("OUTALARM_PHASE_3: outgoing alarm call answered, start siren"));
                sendSaoCallState(channel->ownAlarmId, channel->alarmPaths, channel->calledAddress(false, -1, true),
                                 QStringLiteral("SAOCALLANSWERED"));
                if (TerminalChannel* siren = channel->alarmHelpers.value(1, nullptr))
                    muxChannelToChannel(siren, channel, 1, false, false, -127.0f, 0);
                return true;
            }
            mixCall(channel, false);
            // The button's DTMF digits follow the answer.
            for (const QChar c : channel->dtmf()) {
                if (c.isDigit())
                    sendDtmf(channel, uchar(c.digitValue()), 2, 0);
                else if (c == QLatin1Char('*'))
                    sendDtmf(channel, 14, 2, 0);
                else if (c == QLatin1Char('#'))
                    sendDtmf(channel, 15, 2, 0);
            }
            return true;
        }
        if ((sig == CS_OUTGOING || sig == CS_OUTGOING_FREE) && mediaUp(media) && !mediaUp(channel->lastStatus.mediaStatus)) {
            muteAcousticSignal(1);
            voiceEventPlayersTimer->start();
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
    voiceEventPlayersTimer->start();
    echoTimer->start();
    const uchar cause = rec.cause;
    channel->setSessionStatus(rec, {});
    channel->setLogicState(ZURV::LogicNone);
    if (state != ZURV::LogicWSA)
        channel->setAlerting(false);
    channel->setReleaseCode(cause, uint(channel->calledListIndex() + 1));
    if (channel->isSessionChannel) {
        TerminalChannel* shownOn = channel->parentChannel;
        if (shownOn && sessionsOfChannel(shownOn, false, 0).isEmpty() && shownOn->logicState() != ZURV::LogicWSA)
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
        const bool audible = state == ZURV::LogicWSA || !commandChannels.values().contains(channel) ||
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
    for (TerminalChannel* c : fileChannels(false))
        if (c->fileName == name)
            return c;
    return nullptr;
}

bool TerminalChannelManager::playAcousticSignal(int eventId, bool force, std::function<void()> callback)
{
    if (eventId <= 0)
        return false;
    emit acousticSignalRequested(eventId);
    if (eventId == 8)
        voiceEventPlayersTimer->start();
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (!player || channelSessionId(player, false, false) == 0)
        return false;
    if (!force)
        for (const CAcousticVoice& voice : qAsConst(acousticVoices))
            if (voice.eventId == eventId && voice.muted)
                return false;
    TerminalChannel* device = findDeviceChannel(acousticSignalDevice(eventId), 1);
    if (!device)
        return false;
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
    return muxChannelToChannel(player, device, 0, false, false, -127.0f, 0);
}

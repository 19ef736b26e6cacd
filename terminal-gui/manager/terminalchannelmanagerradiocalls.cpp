// Incoming calls that carry a radio (ED-137 receivers and transmitters calling the position).
#include "core/generalsettings.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;
using namespace SessionTexts;

bool TerminalChannelManager::intP1SessionStatus_IncomingRadioCall(const P1StatusChannel& rec,
                                                                  bool rejectOnUnknownDestination)
{
    int side = 0;
    TerminalChannel* radio = findEd137RadioForStatus(rec, &side);
    if (!radio) {
        log(QStringLiteral("INCOMING CALL RADIO: destination %1 not found -> %2")
                .arg(textOf(rec.caller),
                     rejectOnUnknownDestination ? QStringLiteral("reject") : QStringLiteral("ignore")));
        if (!rejectOnUnknownDestination)
            return false;
        TerminalChannel* channel = createIncomingChannel(rec);
        channel->setSessionStatus(rec, {});
        deactivateChannel(channel, 21, false, 0);
        return true;
    }
    TerminalChannel* channel = createIncomingChannel(rec);
    channel->setSessionStatus(rec, {});
    if (!guiReady) {
        log(QStringLiteral("INCOMING CALL RADIO: GUI NOT READY -> REJECT!"));
        deactivateChannel(channel, 21, false, 0);
        return true;
    }
    log(QStringLiteral("INCOMING CALL RADIO: found destination %1").arg(radio->title(true, true)));
    channel->parentChannel = radio;
    radio->linkChannel(channel, side);
    // Heard as the radio: with its self-listening volume while that is on.
    channel->playVolume = radio->heardPlayVolume();
    channel->talkVolume = radio->talkVolume;
    if (generalSettings.SSVROG)
        emit cancelScreensaver();
    activateChannel(channel, 0, QString());
    return true;
}

bool TerminalChannelManager::isIncomingRadioCall(const TerminalChannel* channel) const
{
    if (!channel || channel->kind != CT_SIP || !channel->isSessionChannel || !channel->parentChannel)
        return false;
    if (channel->parentChannel->kind != CT_ED137)
        return false;
    return (channel->lastStatus.mode & 7) == 5 || channel->parentChannel->tetraMode() ||
           channel->parentChannel->linkedRx.contains(const_cast<TerminalChannel*>(channel)) ||
           channel->parentChannel->linkedTx.contains(const_cast<TerminalChannel*>(channel));
}

bool TerminalChannelManager::intP1SessionStatus_IncomingRadioCall(TerminalChannel* channel, uint cmdID,
                                                                  const P1StatusChannel& rec)
{
    if (!channel)
        channel = channelBySession(cmdID, rec.session);
    if (!isIncomingRadioCall(channel))
        return false;
    TerminalChannel* radio = channel->parentChannel;
    const auto returnLine = [&] {
        log(QStringLiteral("DBG: setSessionStatus RETURN s=%1, ch=%2").arg(rec.session).arg(rec.channel));
    };
    const auto drop = [&] {
        channel->setLogicState(ZURV::LogicNone);
        channel->setSessionStatus(rec, {});
        removePendingCommand(cmdID);
        deleteChannel(channel);
        removeSession(rec.session);
    };
    if (channel->logicState() == ZURV::LogicWSA) {
        if (rec.sigStatus == CS_UP && rec.mediaStatus == CS_UP) {
            channel->setLogicState(ZURV::LogicS);
            if (radio->logicState() != ZURV::LogicS)
                radio->setLogicState(ZURV::LogicS);
            const int direction = radio->linkDirection(channel);
            if (direction == 0 || direction == 1)
                radio->setLogicStateRx(ZURV::LogicM);
            if (direction == 0 || direction == 2)
                radio->setLogicStateTx(ZURV::LogicM);
            removePendingCommand(cmdID);
            if (radio->conferenceId() > 0) {
                updateConferenceOfChannel(radio, false);
            } else if (channel->conferenceId() > 0) {
                updateConferenceOfChannel(channel, false);
            } else {
                log(QStringLiteral("INCOMING RADIO MUX: s=%1, ch=%2").arg(rec.session).arg(rec.channel));
                // Heard where the radio's own receivers are heard: its device, both headsets of
                // an instructor pair, and the further listeners.
                QList<TerminalChannel*> listeners;
                if (TerminalChannel* listener = findDeviceChannel(radio->vexaListener(), 1))
                    listeners << listener;
                if (dualHeadsetMode == 2 && muxPairA && muxPairB &&
                    (listeners.contains(muxPairA) || listeners.contains(muxPairB)))
                    listeners << muxPairA << muxPairB;
                if (!(splitMode && radio->splitAllowed()))
                    listeners += extraListeners(listeners);
                listeners = uniqueChannelList(listeners);
                if (!radio->radioToTelSingle() && !listeners.isEmpty())
                    muxChannel2(channel, listeners, 0, false, false, -127.0f, 0);
                radioRxFollowUps(radio, true);
                if (radio->generatorState())
                    muxGeneratorToChannel(channel, false);
            }
            channel->setSessionStatus(rec, {});
            returnLine();
            return false;
        }
        if (rec.sigStatus == CS_DESTROYED) {
            drop();
            return false;
        }
        channel->setSessionStatus(rec, {});
        returnLine();
        return false;
    }
    if (rec.sigStatus == CS_DESTROYED)
        drop();
    return true;
}

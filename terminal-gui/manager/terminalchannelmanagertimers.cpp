// Timed rules over the calls: answer time-outs, maximum duration, automatic refer, handset on
// base and call silence. Every time-out is measured on the monotonic clock.
#include <QDateTime>

#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

// A stamp of 0 means the event has not happened and is never too old. The limit itself is still
// allowed: with stamp 1000 and limit 30000, 31000 is in time and 31001 is not.
bool olderThan(qint64 stamp, qint64 now, int limit)
{
    return stamp > 0 && now - stamp > limit;
}

} // namespace

void TerminalChannelManager::on_outgoingCallsTimer()
{
    if (!guiReady)
        return;
    const qint64 now = monotonicNowMs();
    int timedOut = 0;
    int tooLong = 0;
    for (TerminalChannel* c : channelList()) {
        // Leaves top-level CT_SIP channels with a call in progress. Sessions under a button are
        // not timed here.
        if (c->kind != CT_SIP || c->isSessionChannel || c->parentChannel || c->isEavesdrop() ||
            c->logicState() == ZURV::LogicNone)
            continue;
        // Either sign is enough, so a call marked answered is not timed out for want of a connect
        // stamp.
        const bool connected = c->connectedMono > 0 || c->answered;
        // autoRedial splits the answer limit in two: ordinary calls follow AnswerTimeout,
        // redialled ones ATOR below. A limit of 0 turns its rule off. Each rule ends with
        // continue, so a call is ended by one rule per pass.
        if (generalSettings.AnswerTimeout > 0 && !c->autoRedial() && !connected &&
            olderThan(c->sessionStartMono, now, generalSettings.AnswerTimeout)) {
            deactivateChannel(c, 19, false, 0);
            // Alarm calls are ended the same way but not counted, so they alone bring neither the
            // signal nor the log line.
            if (!c->alarmCall)
                ++timedOut;
            continue;
        }
        if (generalSettings.ATOR > 0 && c->autoRedial() && !connected &&
            olderThan(c->sessionStartMono, now, generalSettings.ATOR)) {
            deactivateChannel(c, 19, false, 0);
            continue;
        }
        // Alarm calls are left out because alarmPathTime limits them further down; a call that is
        // not connected has no stamp and passes too.
        if (generalSettings.MaxDuration > 0 && c->logicState() == ZURV::LogicS && !c->alarmCall &&
            !c->isRtpChannel() && olderThan(c->connectedMono, now, generalSettings.MaxDuration)) {
            deactivateChannel(c, 21, false, 0);
            ++tooLong;
            continue;
        }
        if (c->alarmCall && c->alarmPathTime > 0 && alarmConfirmOverdue(c, now)) {
            log(QStringLiteral("OUTALARM_PHASE_X: outgoing alarm call confirm timed out, cancelling call"));
            deactivateChannel(c, 21, false, 0);
            // The overdue alarm call is ended first, then reported as cancelled to the other
            // positions and the statistics, and only then are its repeats declared complete.
            sendSaoCallState(c->ownAlarmId, c->alarmPaths, c->calledAddress(false, -1, true),
                             QStringLiteral("SAOCALLCANCELLED"));
            emit outgoingAlarmRepeatsCompleted(c->ownAlarmId);
        }
    }
    // One signal per pass however many calls ran out together. The settings are in milliseconds,
    // hence the division for the log.
    if (timedOut > 0) {
        playAcousticSignal(8, false);
        log(QStringLiteral("outgoing calls timed out: %1 (%2 secs timeout)")
                .arg(timedOut)
                .arg(generalSettings.AnswerTimeout / 1000));
    }
    if (tooLong > 0) {
        playAcousticSignal(8, false);
        log(QStringLiteral("outgoing calls reached maximum duration limit: %1 (%2 secs limit)")
                .arg(tooLong)
                .arg(generalSettings.MaxDuration / 1000));
    }
}

qint64 TerminalChannelManager::alarmConfirmStartMono(TerminalChannel* call, qint64 now)
{
    // Not released means no confirmation time is running; a start kept from an earlier release is
    // dropped, and 0 tells the caller so.
    if (call->alarmReleasedMs <= 0) {
        alarmConfirmStarts.remove(call);
        return 0;
    }
    auto it = alarmConfirmStarts.find(call);
    // The stored stamp is compared too, so a new release of the same call gets a new start. A
    // release at wall time 5000, first seen at 5200 with the monotonic clock at 900, has age 200
    // and starts at 700; later passes reuse 700.
    if (it == alarmConfirmStarts.end() || it->first != call->alarmReleasedMs) {
        // The release is stamped on the wall clock; its age moves to the monotonic clock once,
        // so a later clock step neither cancels the call nor keeps it for ever.
        const qint64 age = qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - call->alarmReleasedMs);
        it = alarmConfirmStarts.insert(call, qMakePair(call->alarmReleasedMs, now - age));
    }
    return it->second;
}

// The limit runs over two phases: in LogicS from the release, in LogicWSA from the start of the
// session. In other states the call is not overdue. The caller makes sure that alarmPathTime is
// above 0.
bool TerminalChannelManager::alarmConfirmOverdue(TerminalChannel* call, qint64 now)
{
    const int limit = call->alarmPathTime;
    if (call->logicState() == ZURV::LogicS) {
        const qint64 start = alarmConfirmStartMono(call, now);
        return call->connectedMono > 0 && start != 0 && now - start > limit;
    }
    return call->logicState() == ZURV::LogicWSA && olderThan(call->sessionStartMono, now, limit);
}

void TerminalChannelManager::on_autoreferTimer()
{
    if (!guiReady || generalSettings.ARNoAnsTO <= 0 || generalSettings.ARNoAnsAddr.isEmpty())
        return;
    const qint64 now = monotonicNowMs();
    // Gathered first and referred afterwards, so sendRefer does not act on calls while the channel
    // list is being walked.
    QList<TerminalChannel*> due;
    // Each session is judged by its own alerting time, so of several calls waiting on one button
    // only those past the limit are referred.
    for (TerminalChannel* c : channelList())
        if (c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_SIP &&
            c->parentChannel->alerting() && olderThan(c->alertingStartMono, now, generalSettings.ARNoAnsTO))
            due << c;
    for (TerminalChannel* c : qAsConst(due)) {
        log(QStringLiteral("INCOMING CALL: AUTOREFER %1 to %2")
                .arg(c->calledAddress(false, -1, true), generalSettings.ARNoAnsAddr));
        sendRefer(c, generalSettings.ARNoAnsAddr.toUtf8(), true);
    }
}

void TerminalChannelManager::on_channelHandsetStillOnBaseTimedOut()
{
    TerminalChannel* channel = senderChannel();
    if (!channel || channel->logicState() != ZURV::LogicS)
        return;
    // The call's session is the sender's; its button is what the operator ends.
    TerminalChannel* session = channel;
    if (channel->isSessionChannel && channel->parentChannel)
        channel = channel->parentChannel;
    // The listening device is tried first and the talking one only if that is no handset. With no
    // handset on either side the call is left alone.
    TerminalChannel* device = findDeviceChannel(channel->vexaListener(), 1);
    if (!device || !device->isHandset())
        device = findDeviceChannel(channel->vexaTalker(), 2);
    if (!device || !device->isHandset())
        return;
    const bool up = device->lastStatus.sigStatus == CS_UP;
    // The handset's place report, not its keys' reports after it (255 while none came reads lifted).
    const bool lifted = device->infoOf(INFO_DEV_PLACE_STATUS, channelSessionId(device, false, false)).placeInd & 1;
    // Only a call that is in the handset ends: it hears the handset or the handset hears it.
    const bool inHandset = mixedChannels(session, 0).contains(device) || mixedChannels(device, 0).contains(session);
    // All three must hold: a device that is not up, a lifted handset, or one not mixed with this
    // session leaves the call running.
    const bool onBase = up && !lifted && inHandset;
    log(QStringLiteral("DBG: isHandsetStillOnBase? : %1 -> %2")
            .arg(channel->title(true, true), onBase ? QStringLiteral("yes, deactivate call") : QStringLiteral("no")));
    if (onBase)
        deactivateChannel(channel, 17, false, 0);
}

void TerminalChannelManager::on_channelMaxCallSilenceReached(SessionRxTxMode mode)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    QString name = QStringLiteral("?");
    // The mode only words the log line; the call is ended whatever its value, and an unlisted one
    // shows as "?".
    switch (int(mode)) {
    case 0: name = QStringLiteral("rxtx"); break;
    case 1: name = QStringLiteral("rx"); break;
    case 2: name = QStringLiteral("tx"); break;
    case -1: name = QStringLiteral("none"); break;
    default: break;
    }
    log(QStringLiteral("VAD: MaxCallSilenceReached(no %1 vad): %2").arg(name, channel->title(true, true)));
    deactivateChannel(channel, 16, false, 0);
}

// These tables are keyed by the channel pointer. An entry outliving its channel could be taken for
// that of a new channel created at the same address.
void TerminalChannelManager::forgetSessionEventState(TerminalChannel* channel)
{
    if (lastEndedCallChannel == channel)
        lastEndedCallChannel = nullptr;
    queueEntryIds.remove(channel);
    confirmationPending.remove(channel);
    alarmConfirmStarts.remove(channel);
    timingMarks.remove(channel);
    // Here the channel is part of the value, not the key, so the whole cache has to be walked.
    for (auto it = addressStatusCache.begin(); it != addressStatusCache.end();)
        it = it.value().first == channel ? addressStatusCache.erase(it) : std::next(it);
}

// One CT_RADIO channel in LogicS with an empty called address is enough for false. Switch channels
// and radios in other states are not asked, so without any active radio the answer is true.
bool TerminalChannelManager::radioAddressesKnown() const
{
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_RADIO && !c->powerSwitch() && !c->bssSwitch() && !c->pttSwitch() &&
            c->logicState() == ZURV::LogicS && c->calledAddress(false, -1, true).isEmpty())
            return false;
    return true;
}

// Acoustic signals: the table, playing and silencing the players, the ring signal of a call,
// the alarm self player and the short documentation recorders.
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

bool isIncomingCallSignal(int eventId)
{
    return eventId == 6 || (eventId >= 12 && eventId <= 25);
}

bool isUp(const TerminalChannel* c)
{
    return c && c->lastStatus.sigStatus == CS_UP;
}

} // namespace

bool TerminalChannelManager::isContinuousAcousticSignal(int eventId)
{
    return eventId == 1 || eventId == 10 || isIncomingCallSignal(eventId);
}

void TerminalChannelManager::reloadAcousticSignals()
{
    QList<QPair<int, QString>> table;
    table << qMakePair(1, tr("КПВ\n")) << qMakePair(2, tr("Занятость\nтерминала"))
          << qMakePair(3, tr("Подтверждение\nнажатия")) << qMakePair(4, tr("Ошибочное\nдействие"))
          << qMakePair(5, tr("Тангента\nзаблокирована")) << qMakePair(6, tr("Входящий\nвызов"));
    for (int id = 12; id <= 25; ++id)
        table << qMakePair(id, tr("Входящий\nвызов") + QStringLiteral(" %1").arg(id - 10));
    table << qMakePair(7, tr("Перегрузка\nнаправления")) << qMakePair(8, tr("Сигнал\nнеобслуживания"))
          << qMakePair(9, tr("Экстренный\nвызов")) << qMakePair(10, tr("Удержание\nвызова"))
          << qMakePair(11, tr("Зуммер\n"));
    acousticSignals.clear();
    for (const auto& entry : qAsConst(table))
        acousticSignals << readAcousticSignal(entry.first, entry.second);
}

bool TerminalChannelManager::voiceEventPlay(int eventId, TerminalChannel* device)
{
    if (eventId <= 0 || !device)
        return false;
    log(QStringLiteral("voiceEventPlay(%1 -> %2)").arg(eventId).arg(device->title(true, true)));
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (!player || channelSessionId(player, false, false) == 0)
        return false;
    if (!player->lastStatus.mixer.isEmpty())
        muxChannelToChannel(player, device, 2, false, false, -127.0f, 0);
    fileSeek(player, 0);
    muxChannelToChannel(player, device, 1, false, false, -127.0f, 0);
    return true;
}

void TerminalChannelManager::muxAcousticSignal(int eventId, bool always)
{
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (!player || channelSessionId(player, false, false) == 0)
        return;
    if (!always && player->lastStatus.mixer.isEmpty())
        return;
    if (!isIncomingCallSignal(eventId) || alertingCallCount(false, true, eventId) == 0) {
        muxChannel2(player, {}, 0, false, false, -127.0f, 0);
        fileSeek(player, 0);
        return;
    }
    // Still wanted by another ringing call: off the operator's devices only, the documentation
    // keeps hearing it.
    QList<TerminalChannel*> listeners = mixedChannels(player, 0);
    for (TerminalChannel* keep : monitoringSessionChannels())
        listeners.removeAll(keep);
    TerminalChannel* docLine = findDeviceChannelByName(generalSettings.GDocO, QString());
    if (isUp(docLine))
        listeners.removeAll(docLine);
    if (isUp(docChannel1))
        listeners.removeAll(docChannel1);
    // An empty set is handed on too: the mixer logs that nothing was left to take off.
    muxChannel2(player, listeners, 2, false, false, -127.0f, 0);
}

void TerminalChannelManager::muteAcousticSignal(int eventId)
{
    muxAcousticSignal(eventId, true);
}

void TerminalChannelManager::stopAllAcousticSignals()
{
    for (const CAcousticVoice& voice : qAsConst(acousticSignals))
        muxAcousticSignal(voice.eventId, true);
}

void TerminalChannelManager::updateVoiceEventPlayers()
{
    if (heldCallCount(true, true) == 0)
        muxAcousticSignal(10, true);
    if (alertingCallCount(true, true, -1) == 0)
        for (const CAcousticVoice& voice : qAsConst(acousticSignals))
            if (isIncomingCallSignal(voice.eventId))
                muxAcousticSignal(voice.eventId, true);
    if (ownCallCount(true, true) == 0)
        muxAcousticSignal(1, true);
}

int TerminalChannelManager::incomingCallEventId(TerminalChannel* channel) const
{
    while (channel && channel->isSessionChannel && channel->parentChannel)
        channel = channel->parentChannel;
    if (channel && channel->incomingVoiceEvent > 0) {
        TerminalChannel* player = eventPlayerChannel(channel->incomingVoiceEvent);
        if (player && channelSessionId(player, false, false) != 0)
            return channel->incomingVoiceEvent;
    }
    for (const CAcousticVoice& voice : acousticSignals)
        if (isIncomingCallSignal(voice.eventId) && voice.preferred)
            return voice.eventId;
    return 6;
}

int TerminalChannelManager::alertingCallCount(bool audibleOnly, bool stopAtFirst, int eventId) const
{
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (c->kind != CT_SIP || !c->alerting() || c->alertingSimulated() || c->alarmCall)
            continue;
        if (audibleOnly && (c->muteIncomingCall() || c->handsetWaiting))
            continue;
        if (eventId > 0 && incomingCallEventId(c) != eventId)
            continue;
        ++count;
        if (stopAtFirst)
            break;
    }
    return count;
}

int TerminalChannelManager::heldCallCount(bool remoteOnly, bool stopAtFirst, const TerminalChannel* except) const
{
    const auto shownOn = [](const TerminalChannel* c) {
        return c && c->isSessionChannel && c->parentChannel ? c->parentChannel : c;
    };
    // A hold by the far end is the hold information's word: its media may stay up (the far end
    // only stops sending), so that the button shows no hold, and the hold is recorded on the
    // channel of the call's session (an incoming call's session channel).
    QSet<const TerminalChannel*> heldByFarEnd;
    for (TerminalChannel* c : channelList())
        if (c->kind == CT_SIP && c->heldByPeer && c->logicState() == ZURV::LogicS)
            heldByFarEnd.insert(shownOn(c));
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (c->kind != CT_SIP || c->logicState() != ZURV::LogicS || c->isSessionChannel || c == shownOn(except) ||
            c->eavesdropTarget || c->isEavesdrop() || c->alarmCall || c->alarmCallback)
            continue;
        const bool heldHere = c->isOnHold() && !(remoteOnly && c->isOnHoldLocally());
        if (!heldHere && !heldByFarEnd.contains(c))
            continue;
        ++count;
        if (stopAtFirst)
            break;
    }
    return count;
}

void TerminalChannelManager::createAlarmSelfPlayer(int alarmId, const QString& file)
{
    log(QStringLiteral("OUTALARM_PHASE_S: create alarm self player for %1").arg(file));
    TerminalChannel* player = createFileChannel(file, false, false, -1, 0, 0);
    player->fileName = QStringLiteral("alarmplayerself");
    player->deleteOnSessionEnd = true;
    player->ownAlarmId = alarmId;
    QPointer<TerminalChannel> guarded(player);
    connect(player, &TerminalChannel::voiceEventPlaybackFinished, this, [this, guarded, alarmId] {
        if (!guarded)
            return;
        log(QStringLiteral("OUTALARM_PHASE_S: alarm self player played once, destroy"));
        deactivateChannel(guarded, 16, false, 0);
        emit outgoingAlarmRepeatsCompleted(alarmId);
    });
    activateChannel(player, 1, QString());
}

TerminalChannel* TerminalChannelManager::alarmSelfPlayer(int alarmId) const
{
    for (TerminalChannel* c : channelList())
        if (c->fileName == QLatin1String("alarmplayerself") && c->ownAlarmId == alarmId)
            return c;
    return nullptr;
}

void TerminalChannelManager::activateShortdocRecorder(int parameter)
{
    for (TerminalChannel** slot : {&docChannel1, &docChannel2}) {
        if (!*slot) {
            const QString name = slot == &docChannel1 ? QStringLiteral("shortdoc_rec_tel")
                                                              : QStringLiteral("shortdoc_rec_rad");
            *slot = createFileChannel(name, true, true, parameter, 0, 0);
            // The called address (the file) first, then the caller ("recorder"), as every other
            // documentation channel line of the manager names them.
            log(QStringLiteral("DOC: creating doc file channel %1 %2")
                    .arg((*slot)->calledAddress(false, -1, true), (*slot)->callerAddress(false, -1, false)));
        }
        if (!isUp(*slot))
            activateChannel(*slot, 0, QString());
    }
}

void TerminalChannelManager::stopDocumentation()
{
    for (TerminalChannel* recorder : {docChannel1, docChannel2}) {
        if (!isUp(recorder))
            continue;
        log(QStringLiteral("DOC: deactivating doc file channel %1 %2")
                .arg(recorder->calledAddress(false, -1, true), recorder->callerAddress(false, -1, false)));
        deactivateChannel(recorder, 16, false, 0);
    }
}

void TerminalChannelManager::deactivateShortdocPlayer()
{
    for (TerminalChannel* c : fileChannels(false)) {
        if (!c->fileName.startsWith(QLatin1String("shortdoc_player")))
            continue;
        const QString called = c->calledAddress(false, -1, true);
        log(QStringLiteral("DOC: Deactivating shortdoc player %1 %2")
                .arg(c->fileName.contains(QLatin1String("rad")) ? QStringLiteral("shortdoc_player_rad")
                                                                : QStringLiteral("shortdoc_player_tel"),
                     called));
        deactivateChannel(c, 16, false, 0);
        fileOperation(called);
    }
}

void TerminalChannelManager::deactivateAlarmRecordChannel(const QString& file)
{
    endAlarmRecorder(findDeviceChannelByName(file, QStringLiteral("recorder")));
}

void TerminalChannelManager::deactivateIncomingAlarmRecorder()
{
    endAlarmRecorder(incomingAlarmRecorder);
}

void TerminalChannelManager::endAlarmRecorder(TerminalChannel* recorder)
{
    if (!isUp(recorder))
        return;
    log(QStringLiteral("ALARM: deactivating alarm record file channel %1 %2")
            .arg(recorder->calledAddress(false, -1, true), recorder->callerAddress(false, -1, false)));
    deactivateChannel(recorder, 16, false, 0);
}

// Outgoing alarm calls: the recorder of a microphone alarm, the siren and the message repeats.
#include <QDateTime>
#include <QPointer>

#include <memory>

#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

TerminalChannel* TerminalChannelManager::createAlarmRecordChannel(const QString& name, int alarmId, int maxDurationMs)
{
    TerminalChannel* recorder = nullptr;
    for (TerminalChannel* c : fileChannels(false))
        if (c->fileName == name && c->ownCaller == QLatin1String("recorder"))
            recorder = c;
    if (recorder)
        deactivateChannel(recorder, 16, false, 0);
    else
        recorder = createFileChannel(name, true, false, -1, 0, 0);
    recorder->fileParam = maxDurationMs;
    recorder->ownAlarmId = alarmId;
    log(QStringLiteral("ALARM: creating alarm record file channel %1 %2")
            .arg(recorder->calledAddress(false, -1, true), recorder->callerAddress(false, -1, false)));
    activateChannel(recorder, 0, QString());
    return recorder;
}

TerminalChannel* TerminalChannelManager::alarmMicrophone() const
{
    return findDeviceChannel(defaultTalkDeviceIds.value(2, -1), 2);
}

void TerminalChannelManager::on_outgoingAlarmRecorderReady(TerminalChannel* recorder)
{
    if (!recorder)
        return;
    log(QStringLiteral("OUTALARM_PHASE_2.1(mic): recorder created, start welcome buzzer"));
    TerminalChannel* microphone = alarmMicrophone();
    if (!microphone) {
        playAcousticSignal(4, true);
        deactivateChannel(recorder, 16, false, 0);
        return;
    }
    QPointer<TerminalChannel> guardedRecorder(recorder);
    QPointer<TerminalChannel> guardedMicrophone(microphone);
    const auto connectMicrophone = [this, guardedRecorder, guardedMicrophone] {
        if (!guardedRecorder || !guardedMicrophone)
            return;
        muxChannelToChannel(guardedMicrophone, guardedRecorder, 0, false, false, -127.0f, 0);
        // The recorded message is documented too; the button's release takes it out again.
        toggleEavesdropSimp(guardedMicrophone, false, false);
        guardedRecorder->sessionStartMs = QDateTime::currentMSecsSinceEpoch();
    };
    for (const CAcousticVoice& voice : qAsConst(acousticSignals)) {
        if (voice.eventId == 3 && voice.mutedG) {
            log(QStringLiteral("OUTALARM_PHASE_2.3(mic): welcome buzzer %1, mux mic to recorder").arg(QStringLiteral("muted")));
            connectMicrophone();
            return;
        }
    }
    const bool buzzing = playAcousticSignal(3, true, [this, connectMicrophone] {
        log(QStringLiteral("OUTALARM_PHASE_2.3(mic): welcome buzzer %1, mux mic to recorder").arg(QStringLiteral("finished")));
        connectMicrophone();
    });
    // A buzzer that cannot play would never call back: the announcement is recorded all the same.
    if (!buzzing) {
        log(QStringLiteral("OUTALARM_PHASE_2.3(mic): welcome buzzer %1, mux mic to recorder").arg(QStringLiteral("not played")));
        connectMicrophone();
    }
}

void TerminalChannelManager::on_channelAlarmSignalTimedOut()
{
    TerminalChannel* siren = senderChannel();
    if (!siren)
        return;
    log(QStringLiteral("OUTALARM_PHASE_3.2: outgoing alarm siren timed out, stop it"));
    muxChannel2(siren, {}, 0, false, false, -127.0f, 0);
}

void TerminalChannelManager::watchAlarmPlayer(TerminalChannel* call, TerminalChannel* player, uchar repeatCount)
{
    QPointer<TerminalChannel> guardedCall(call);
    QPointer<TerminalChannel> guardedPlayer(player);
    auto finished = std::make_shared<int>(0);
    auto repeats = std::make_shared<int>(repeatCount);
    connect(player, &TerminalChannel::voiceEventPlaybackFinished, this,
            [this, guardedCall, guardedPlayer, finished, repeats, repeatCount] {
                if (!guardedCall || !guardedPlayer)
                    return;
                const int c = *repeats;
                const int done = ++*finished;
                // The player's next Up knows from this that it repeats.
                guardedPlayer->setProperty("alarmPlaybacks", done);
                if (done == 1) {
                    sendChannelMessage(guardedCall, QStringLiteral("SAOSESMSGALLOWHANGUP"));
                    if (c == 0 || c > 1) {
                        log(c == 0 ? QStringLiteral("OUTALARM_PHASE_X: outgoing alarm player played once, starting endless playback")
                                   : QStringLiteral("OUTALARM_PHASE_X: outgoing alarm player played once, starting remaining %1 repeats playback")
                                         .arg(c - 1));
                        *repeats = c == 0 ? 0 : c - 1;
                        deactivateChannel(guardedPlayer, 16, false, 0);
                        deactivateChannel(guardedPlayer, 16, true, 0);
                        // The old session is gone here already: the next Up starts the repeats.
                        // The activation's mode is the play count, 0 for endless.
                        guardedPlayer->lastStatus.sigStatus = CS_DESTROYED;
                        activateChannel(guardedPlayer, uchar(*repeats), QString());
                        return;
                    }
                } else if (c == 0) {
                    return;
                }
                // The path's repeat count, not what was left of it after the first playback.
                log(QStringLiteral("OUTALARM_PHASE_X: outgoing alarm player reached playback repeat count of %1, stopping alarm call")
                        .arg(int(repeatCount)));
                deactivateChannel(guardedCall, 16, false, 0);
            });
}

// Alarm buttons of the panel: an outgoing alarm (TDO) calls every path of its alarm at once and
// is cancelled by switching it off; an incoming alarm button (FP) opens the incoming alarm dialog.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include "alarms/alarmerincoming.h"
#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/sipaddresses.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarm.h"
#include "saoalarmlist.h"
#include "zurvbutton.h"
#include "zurvidentifiers.h"

using namespace P1Protocol;

namespace {

constexpr int alarmModeTdo = 1;
constexpr int alarmModeFp = 3;
// Calls between two passes of the event loop while an alarm starts.
constexpr int callsPerPass = 10;
// 1800000 ms is 30 minutes, the limit handed to the recorder of a microphone alarm.
constexpr int recorderLimitMs = 1800000;

using ChannelRefs = QList<QPointer<TerminalChannel>>;

} // namespace

// Each QPointer turns null when its channel is deleted, so a loop over this copy can end sessions
// that remove channels, including ones it has not reached yet.
QList<QPointer<TerminalChannel>> TerminalMain::guardedChannels(const QList<TerminalChannel*>& list)
{
    ChannelRefs refs;
    for (TerminalChannel* c : list)
        refs << c;
    return refs;
}

// Timers, sockets and posted events run here, so channels, the alarm table and the button itself
// may change during the call. User input stays queued until later, which keeps a second button
// press from re-entering a starting alarm.
void TerminalMain::yieldToSessions()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Null stands for a missing or empty alarm list; the two button handlers answer a null with
// acoustic signal 4 and stop.
const SaoAlarm* TerminalMain::alarmOfButton(TerminalChannel* button) const
{
    if (!m_alarms || m_alarms->isEmpty())
        return nullptr;
    return m_alarms->alarm(button->alarmId());
}

void TerminalMain::endAndDeleteChannel(TerminalChannel* channel)
{
    // A guarded pointer whose channel is gone arrives as null and ends here.
    if (!channel || !m_chanManager->containsChannel(channel))
        return;
    m_chanManager->deactivateChannel(channel, 16, false, 0);
    // Ending a session may already have taken the channel away.
    if (m_chanManager->containsChannel(channel))
        m_chanManager->deleteChannel(channel);
}

// Ends the call together with its first two helper channels. The helpers are copied out first
// because the list belongs to the call, which may no longer exist after the last step.
void TerminalMain::dropAlarmCall(TerminalChannel* call)
{
    if (!call || !m_chanManager->containsChannel(call))
        return;
    const ChannelRefs helpers = guardedChannels(call->alarmHelpers.mid(0, 2));
    for (const QPointer<TerminalChannel>& helper : helpers)
        endAndDeleteChannel(helper);
    endAndDeleteChannel(call);
}

void TerminalMain::dropAlarmCalls(TerminalChannel* button)
{
    for (const QPointer<TerminalChannel>& call : guardedChannels(m_chanManager->alarmCallChannels(button)))
        dropAlarmCall(call);
    // The manager's list is emptied so that no later walk over this button's calls meets a deleted
    // channel.
    m_chanManager->setAlarmCallChannels(button, {});
}

void TerminalMain::ui_buttonAlarmStatusChanged(bool alarmOn)
{
    if (!m_chanManager)
        return;
    // The button is found through sender(), so this slot works only when run by a signal of the
    // button's widget; a direct call finds no sender.
    TerminalChannel* button = m_chanManager->channelForButton(sender());
    if (!button)
        return;
    const QString title = button->title(true, true);
    const int alarmId = button->alarmId();
    writeLog(OnePass(QStringLiteral("GUI: ALARM '%1' (%2) status changed to %3. Mode %4"), title, alarmId,
                     alarmOn ? QStringLiteral("ON") : QStringLiteral("OFF"),
                     button->alarmMode() == alarmModeTdo ? QStringLiteral("TDO") : QStringLiteral("FP")),
             8);
    sendOperatorAction(alarmOn ? 176 : 177, title);
    const SaoAlarm* alarm = alarmOfButton(button);
    if (!alarm) {
        m_chanManager->playAcousticSignal(4, true);
        return;
    }
    // Buttons of the other mode do nothing on a switch; their dialog is handled on release.
    if (button->alarmMode() != alarmModeTdo)
        return;

    // With latching buttons, a press during LogicM first tries to cancel. If some call was
    // unfinished, the press is used up by the cancel. If all were finished, the handler goes on,
    // and alarmOn decides between a new start and switching off.
    if (alarmButtonLatches() && button->logicState() == ZURV::LogicM && !cancelRunningAlarm(button, *alarm))
        return;
    // Calls of an earlier run go before a new one starts, so the button's list holds the calls of
    // one run only.
    dropAlarmCalls(button);
    if (alarmOn) {
        startAlarm(button, *alarm);
        return;
    }
    // Switched off: the alarm is cancelled, also one still waiting for its recorder.
    setAlarmButtonOn(button, false);
    if (button->logicState() == ZURV::LogicWM || button->logicState() == ZURV::LogicM)
        button->setLogicState(ZURV::LogicNone);
}

void TerminalMain::setAlarmButtonOn(TerminalChannel* button, bool on)
{
    if (auto* widget = qobject_cast<ZURVButton*>(button ? button->widget : nullptr))
        widget->alarmOn = on;
}

// Drops every call of the button and returns true if none was unfinished, leaving the button's
// state to the caller. Otherwise it resets the button itself, sounds the finish buzzer and returns
// false.
bool TerminalMain::cancelRunningAlarm(TerminalChannel* button, const SaoAlarm& alarm)
{
    if (alarm.voiceSelfPlay > 0) {
        if (TerminalChannel* player = m_chanManager->alarmSelfPlayer(alarm.id)) {
            writeLog(QStringLiteral("OUTALARM_PHASE_Z: cancelling self player"), 8);
            m_chanManager->deactivateChannel(player, 16, false, 0);
        }
    }
    writeLog(QStringLiteral("OUTALARM_PHASE_Z: cancelling incompleted alarm calls"), 8);
    bool incomplete = false;
    // Calls ended and deleted by the manager are out of the list; a walk over guarded copies
    // also survives the deletions the cancels cause.
    for (const QPointer<TerminalChannel>& call : guardedChannels(m_chanManager->alarmCallChannels(button))) {
        if (!call || !m_chanManager->containsChannel(call))
            continue;
        const int state = call->logicState();
        // Both states count as unfinished, but only LogicWSA is reported as cancelled. Address and
        // run id are read from the call, so the report must precede dropAlarmCall.
        if (state == ZURV::LogicWSA || state == ZURV::LogicS) {
            const QString address = call->calledAddress(false, -1, true);
            writeLog(QStringLiteral("OUTALARM_PHASE_Z: cancelling incompleted alarm call %1").arg(address), 8);
            incomplete = true;
            if (state == ZURV::LogicWSA)
                m_chanManager->sendSaoCallState(call->alarmId(), call->property("runId").toString(), address,
                                                QStringLiteral("SAOCALLCANCELLED"));
        }
        dropAlarmCall(call);
    }
    m_chanManager->setAlarmCallChannels(button, {});
    if (!incomplete)
        return true;
    setAlarmButtonOn(button, false);
    button->setLogicState(ZURV::LogicNone);
    playFinishBuzzer(true);
    return false;
}

// Works in two phases: first all call channels are created, then they are activated one by one.
// The event loop runs in between, so after each pass the button is checked and the calls are taken
// afresh or through guards.
void TerminalMain::startAlarm(TerminalChannel* button, const SaoAlarm& alarm)
{
    if (alarmButtonLatches())
        setAlarmButtonOn(button, true);
    // A voice alarm leaves this state at the end of this function. A microphone alarm stays in it
    // on return, since its progress depends on the recorder;
    // chanManagerOutgoingAlarmRecorderFailed releases a button still waiting here.
    button->setLogicState(ZURV::LogicWM);
    const bool voice = alarm.voiceFileId > 0;
    QString messageName;
    if (voice) {
        writeLog(QStringLiteral("OUTALARM_PHASE_1(voice): start alarm calls"), 8);
        messageName = QStringLiteral("alarm%1").arg(alarm.voiceFileId);
    } else {
        writeLog(outgoingAlarmLogLine(QStringLiteral("OUTALARM_PHASE_1(mic): create recorder, start alarm calls")), 8);
        // ui_buttonAlarmReleased builds the same name to find and stop the recorder, so both must
        // change together. Alarm 12 gives alarm_out_12.
        messageName = QStringLiteral("alarm_out_%1").arg(alarm.id);
        m_chanManager->createAlarmRecordChannel(messageName, alarm.id, recorderLimitMs);
    }
    const QString runId = createUuid(true);
    // Copies: the alarm table may be reloaded during a pass of the event loop.
    const int alarmId = alarm.id;
    // From the first pass on, the alarm reference may dangle; only these copies are used below.
    const QList<SaoAlarmPath> paths = alarm.paths;
    const int sirenEvent = alarm.signalFileId;
    const int sirenInterval = alarm.signalDuration;
    const bool selfPlay = alarm.voiceSelfPlay > 0;
    QPointer<TerminalChannel> guard(button);

    QList<TerminalChannel*> calls;
    for (int i = 0; i < paths.size(); ++i) {
        const SaoAlarmPath& path = paths.at(i);
        const QString address = normalizeSipPrefix(path.address, true);
        // With HID 7, a path with hostId 7 is only reported and one with hostId 8 is called. With
        // HID 0 every path is called, even one whose hostId is 0.
        if (generalSettings.HID == 0 || generalSettings.HID != path.hostId) {
            calls << m_chanManager->createAlarmCallChannel(button->channelId, address, alarmId, sirenEvent,
                                                           sirenInterval, int(path.confirmTimeout), messageName,
                                                           path.pathId, path.options, path.customCaller,
                                                           path.repeatCount);
        } else {
            // This position itself: reported as reached at once, never called.
            for (const char* state : {"SAOCALLCREATED", "SAOCALLANSWERED", "SAOCALLCONFIRMED"})
                m_chanManager->sendSaoCallState(alarmId, runId, address, QString::fromLatin1(state));
        }
        // The index starts at 0, so passes follow paths 1, 11 and 21: three passes for 25 paths.
        // The list is stored before the pass so that handlers running in it see the calls, and
        // read back after it because some may have been removed.
        if (i % callsPerPass == 0) {
            m_chanManager->setAlarmCallChannels(button, calls);
            yieldToSessions();
            if (!guard)
                return;
            calls = m_chanManager->alarmCallChannels(button);
        }
    }
    // Stores the calls added since the last pass as well.
    m_chanManager->setAlarmCallChannels(button, calls);

    const ChannelRefs refs = guardedChannels(calls);
    for (int n = 1; n <= refs.size(); ++n) {
        TerminalChannel* call = refs.at(n - 1);
        if (!call || !m_chanManager->containsChannel(call))
            continue;
        // The run id is set before activation so that reports sent while the call comes up already
        // carry it. cancelRunningAlarm reads this property back.
        call->setProperty("runId", runId);
        // The call's reports of its answer and end go to the same run.
        call->alarmPaths = runId;
        call->calledParams.insert(QStringLiteral("runid"), runId);
        m_chanManager->activateChannel(call, 0, QString());
        m_chanManager->sendSaoCallState(alarmId, runId, call->calledAddress(false, -1, true),
                                        QStringLiteral("SAOCALLCREATED"));
        // Here the count starts at 1, so passes follow the 10th and 20th call.
        if (n % callsPerPass == 0) {
            yieldToSessions();
            if (!guard)
                return;
        }
    }
    if (voice) {
        writeLog(QStringLiteral("OUTALARM_PHASE_2(voice): alarm calls started, indicate button"), 8);
        // Only a button still waiting moves on; one cancelled during a pass keeps its state.
        if (button->logicState() == ZURV::LogicWM)
            button->setLogicState(ZURV::LogicM);
        if (selfPlay)
            m_chanManager->createAlarmSelfPlayer(alarmId, messageName);
    }
}

void TerminalMain::ui_buttonAlarmReleased()
{
    if (!m_chanManager)
        return;
    TerminalChannel* button = m_chanManager->channelForButton(sender());
    if (!button)
        return;
    const int alarmId = button->alarmId();
    writeLog(OnePass(QStringLiteral("GUI: ALARM '%1' (%2) button released"), button->title(true, true), alarmId), 8);
    sendOperatorAction(177, button->title(true, true));
    const SaoAlarm* alarm = alarmOfButton(button);
    if (!alarm) {
        m_chanManager->playAcousticSignal(4, true);
        return;
    }
    // One timestamp serves the recorder and all calls, so their release times are equal.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (button->alarmMode() == alarmModeTdo) {
        // For a microphone alarm, releasing the button ends the announcement: the microphone is
        // taken off the recorder and the recorder is stopped.
        if (alarm->voiceFileId <= 0) {
            writeLog(outgoingAlarmLogLine(QStringLiteral("OUTALARM_PHASE_4(mic): button released, stop recorder, demux mic")), 8);
            const QString name = QStringLiteral("alarm_out_%1").arg(alarmId);
            TerminalChannel* recorder = m_chanManager->deviceChannelByName(name, true, QStringLiteral("recorder"));
            TerminalChannel* mic = alarmRecorderMicrophone();
            if (recorder && mic) {
                m_chanManager->toggleEavesdropSimp(mic, true, false);
                m_chanManager->muxChannelToChannel(mic, recorder, 2, false, false, -127.0f, 0);
            }
            if (recorder) {
                recorder->alarmReleasedMs = now;
                // A recorder whose session never started has sessionStartMs 0 and is logged with
                // duration 0, not with the whole time since the epoch.
                writeLog(outgoingAlarmLogLine(QStringLiteral("OUTALARM_PHASE_4.1(mic): record duration %1")
                                                  .arg(recorder->sessionStartMs > 0 ? now - recorder->sessionStartMs : 0)),
                         8);
            }
            m_chanManager->deactivateAlarmRecordChannel(name);
            for (TerminalChannel* call : m_chanManager->alarmCallChannels(button))
                call->alarmReleasedMs = now;
            // A release after the hold that cancelled the alarm replays nothing.
            const bool running = button->logicState() == ZURV::LogicWM || button->logicState() == ZURV::LogicM;
            // The recording just finished is replayed under the recorder's name.
            if (alarm->voiceSelfPlay > 0 && running)
                m_chanManager->createAlarmSelfPlayer(alarmId, name);
        } else {
            writeLog(QStringLiteral("OUTALARM_PHASE_4(voice): button released"), 8);
            for (TerminalChannel* call : m_chanManager->alarmCallChannels(button))
                call->alarmReleasedMs = now;
        }
    } else if (button->alarmMode() == alarmModeFp && m_alarmer) {
        // A release toggles the dialog: it hides when already showing this button, and otherwise
        // switches to this button and comes to the front.
        if (m_alarmer->channel() == button && m_alarmer->isVisible()) {
            m_alarmer->hide();
        } else {
            m_alarmer->setChannel(button);
            m_alarmer->show();
            m_alarmer->raise();
        }
        button->setAlerting(false);
    }
}

TerminalChannel* TerminalMain::alarmRecorderMicrophone() const
{
    // The one the recorder was given when it came up: taken out again, and its documentation off.
    return m_chanManager ? m_chanManager->alarmMicrophone() : nullptr;
}

void TerminalMain::ui_buttonAlarmCallStatusChanged(QString address, ZURVButton::AlarmCallStatus status)
{
    if (!m_chanManager)
        return;
    TerminalChannel* button = m_chanManager->channelForButton(sender());
    if (!button)
        return;
    writeLog(OnePass(QStringLiteral("GUI: ALARM '%1' (%2) call status changed, addr=%3, st=%4"),
                     button->title(true, true), button->alarmId(), address, int(status)),
             8);
    // The dialog is refreshed only while it is visible and showing this button; in other cases the
    // status change is just logged.
    if (button->alarmMode() == alarmModeFp && m_alarmer && m_alarmer->isVisible() &&
        m_alarmer->channel() == button) {
        m_alarmer->setChannel(button);
        button->setAlerting(false);
    }
}

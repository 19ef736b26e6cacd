// The main window's side of alarms: the outgoing alarm buttons' progress and the incoming alarm
// shown on the toolbar's large alarm button.
#include "core/dialoghelpers.h"
#include "channel/terminalchannel.h"
#include "core/sipaddresses.h"
#include "core/stylehelpers.h"
#include "mainwindow/addresshelpers.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarm.h"
#include "saoalarmlist.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>

namespace {

// The page of the top toolbar that holds the incoming alarm buttons.
const int AlarmToolbarPage = 2;

} // namespace

void TerminalMain::playFinishBuzzer(bool cancelled)
{
    bool muted = false;
    for (const CAcousticVoice& voice : qAsConst(m_chanManager->acousticSignalList()))
        if (voice.eventId == 3)
            muted = voice.muted;
    writeLog(QStringLiteral("OUTALARM_PHASE_%1: finish buzzer %2")
                 .arg(cancelled ? QStringLiteral("Z") : QStringLiteral("X"),
                      muted ? QStringLiteral("muted") : QStringLiteral("started")),
             8);
    if (!muted)
        m_chanManager->playAcousticSignal(3, true);
}

void TerminalMain::chanManagerOutgoingAlarmRecorderReady(TerminalChannel* recorderChannel)
{
    writeLog(outgoingAlarmLogLine(QStringLiteral("OUTALARM_PHASE_2.2(mic): recorder created, indicate button")), 8);
    if (!recorderChannel)
        return;
    for (TerminalChannel* button : m_chanManager->alarmButtonChannels(recorderChannel->alarmId()))
        if (button->logicState() == ZURV::ButtonLogicState(5))
            button->setLogicState(ZURV::ButtonLogicState(6));
}

void TerminalMain::chanManagerOutgoingAlarmRecorderFailed(TerminalChannel* recorderChannel)
{
    // The calls go out without a new announcement, as without a microphone; the button does not
    // wait for a recorder that never comes, so that the next press alarms again instead of
    // switching off an alarm that never showed as running.
    writeLog(outgoingAlarmLogLine(QStringLiteral("OUTALARM_PHASE_2.2(mic): recorder failed, release button")), 8);
    if (!recorderChannel)
        return;
    bool released = false;
    for (TerminalChannel* button : m_chanManager->alarmButtonChannels(recorderChannel->alarmId())) {
        if (button->logicState() != ZURV::LogicWM)
            continue;
        setAlarmButtonOn(button, false);
        button->setLogicState(ZURV::LogicNone);
        released = true;
    }
    if (released)
        m_chanManager->playAcousticSignal(4, true);
}

void TerminalMain::chanManagerOutgoingAlarmRepeatsCompleted(int alarmId)
{
    writeLog(QStringLiteral("OUTALARM_PHASE_X: alarm player playback completed, indicate button?"), 8);
    const SaoAlarm* alarm = m_alarms->alarm(alarmId);
    for (TerminalChannel* button : m_chanManager->alarmButtonChannels(alarmId)) {
        if (button->logicState() != ZURV::ButtonLogicState(6) || button->alarmMode() != 1)
            continue;
        bool pending = false;
        for (TerminalChannel* call : m_chanManager->alarmCallChannels(button)) {
            const int state = call->logicState();
            pending = pending || state == 2 || state == 3;
        }
        if (!pending && alarm && alarm->voiceSelfPlay > 0 && m_chanManager->alarmSelfPlayer(alarmId))
            pending = true;
        if (pending) {
            writeLog(QStringLiteral("OUTALARM_PHASE_X: not all alarm calls completed, do not indicate button"), 8);
            continue;
        }
        writeLog(QStringLiteral("OUTALARM_PHASE_X: all alarm calls completed, indicate button!"), 8);
        setAlarmButtonOn(button, false);
        button->setLogicState(ZURV::LogicNone);
        playFinishBuzzer(false);
    }
}

void TerminalMain::chanManagerIncomingAlarmCall(TerminalChannel* incomingChannel, QString srcName)
{
    if (!incomingChannel)
        return;
    // One incoming alarm at a time, and none of this position's own alarm calls beside it; a
    // call back to an earlier alarm ends too, as the alarm button lets go of it below.
    for (TerminalChannel* channel : m_chanManager->channelList()) {
        if (channel == incomingChannel || !(channel->alarmCall || channel->alarmCallback))
            continue;
        // An alarm call this position made is no session channel; an incoming alarm is.
        if (channel->alarmCall && !channel->isSessionChannel && !incomingAlarmEndsOwnAlarmCalls())
            continue;
        if (!channel->isSessionChannel)
            channel->deleteOnSessionEnd = true;
        m_chanManager->deactivateChannel(channel, 16, false, 0);
    }
    ui->btAlarmIn->setProperty("alarmChanOut", QVariant());
    writeLog(QStringLiteral("Incoming alarm call started"), 8);
    writeLog(incomingAlarmLogLine(QStringLiteral("INALARM_NEW_PHASE_1: show incoming alarm large gui button")), 8);

    const QString caller = incomingChannel->callerAddress(false, -1, false);
    ui->btAlarmIn->setProperty("alarmChanIn", quint64(reinterpret_cast<quintptr>(incomingChannel)));
    ui->btAlarmIn->setProperty("alarmAddr", normalizeSipPrefix(caller, true));

    static const QRegularExpression alarmWord(QStringLiteral("%1(\\d*)_").arg(QStringLiteral("ALARM")));
    int alarmId = -1;
    const QRegularExpressionMatch match = alarmWord.match(caller);
    if (match.hasMatch()) {
        bool ok = false;
        alarmId = match.captured(1).toInt(&ok);
        if (!ok)
            alarmId = -1;
    }
    ui->btAlarmIn->setProperty("alarmId", alarmId);
    incomingChannel->ownAlarmId = alarmId;

    const QString display = !srcName.simplified().isEmpty()
        ? srcName.simplified()
        : m_chanManager->callDisplayName(stripCallModePrefix(caller), false);
    const SaoAlarm* alarm = alarmId >= 0 ? m_alarms->alarm(alarmId) : nullptr;
    const QString name = alarm ? alarm->alarmName : QString();
    const QString shownAddress = formatAddressForDisplay(normalizeSipPrefix(display, false), false);
    const QString text = tr("ТРЕВОГА!%1%2")
                             .arg(QLatin1Char('\n') + (name.isEmpty() ? QStringLiteral("  ") : name),
                                  shownAddress.isEmpty() ? QString() : QLatin1Char('\n') + shownAddress);
    // The right column's key is 80 px wide: its lines are fitted there and whole in the tool tip.
    showButtonLines(ui->btAlarmIn, text, QSize(74, 58));
    ui->btAlarmInLarge->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("  ")));

    ui->btAlarmIn->hide();
    ui->btToolbarSwitcher->setEnabled(false);
    ui->btGlobalHangupAlarm->setVisible(ui->btGlobalHangup->property("hasSessions").toBool());
    ui->btAlarmInLarge->show();
    ui->wToolbars->setCurrentIndex(AlarmToolbarPage);
    m_alertTimer->start();
    // The run the calling position raised, when the call says; the collector otherwise finds it
    // by the alarm and this position's address.
    const QString runId = incomingChannel->calledParams.value(QStringLiteral("runid"));
    incomingChannel->alarmPaths = !runId.isEmpty()
        ? runId
        : QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd-hh-mm-")) + QString::number(alarmId);
    m_chanManager->sendAlarmCallStatus(incomingChannel, QStringLiteral("SAOCALLCREATED"));
}

void TerminalMain::chanManagerIncomingAlarmPlayerReady()
{
}

void TerminalMain::chanManagerIncomingAlarmCallEnded(TerminalChannel* incomingChannel)
{
    const QVariant shown = ui->btAlarmIn->property("alarmChanIn");
    if (shown.isValid() && shown.toULongLong() == quint64(reinterpret_cast<quintptr>(incomingChannel)))
        ui->btAlarmIn->setProperty("alarmChanIn", QVariant());
}

void TerminalMain::alertTimer()
{
    const bool on = !ui->btAlarmIn->property("alarmOn").toBool();
    setPropertyAndPolish(ui->btAlarmIn, "alarmOn", on);
    ui->btAlarmIn->update();
    setPropertyAndPolish(ui->btAlarmInLarge, "alarmOn", on);
    ui->btAlarmInLarge->update();
}

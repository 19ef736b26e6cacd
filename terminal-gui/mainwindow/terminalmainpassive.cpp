// Passive (reserve) mode of the position: a passive position holds no radio sessions; the
// status goes to the server in every PING, to the other positions and onto the passive button.
#include "mainwindow/terminalmain.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/reservemanager.h"
#include "widgets/unattendedoverlay.h"
#include "gui/screensaverex.h"

namespace {

constexpr int statusPassive = 1;
// Delay in milliseconds between leaving the passive status and the timeout of m_radioStatesTimer.
constexpr int restoreAfterPassiveMs = 1400;

// A status outside 0 to 2 gives an empty word, so the log line then shows a gap rather than a
// number.
QString reserveStatusWord(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("Active");
    case 1:
        return QStringLiteral("Passive");
    case 2:
        return QStringLiteral("ActiveNone");
    default:
        return QString();
    }
}

} // namespace

// An unforced call is dropped when the button's "tbvis" property is false or the status stays the
// same. A forced call repeats the whole announcement even for an unchanged status, but then sends
// no operator action and leaves the radios alone.
void TerminalMain::setTerminalPassiveMode(int status, bool forced)
{
    // Read before m_p1 is overwritten below. Without m_p1 the previous status equals the new one,
    // so only a forced call gets past the next test.
    const int previous = m_p1 ? m_p1->passiveStatus : status;
    if (!forced && (!ui->btPassiveTerminal->property("tbvis").toBool() || status == previous))
        return;
    restartIdleDetector();
    writeLog(QStringLiteral("GUI: reserve status %1 -> %2").arg(reserveStatusWord(previous), reserveStatusWord(status)), 8);
    if (reserveManager)
        reserveManager->setSelfStatus(status, true);
    // The new status has to be stored before the PING goes out, because the PING carries it.
    if (m_p1) {
        m_p1->passiveStatus = status;
        m_p1->sendPing(QStringLiteral("-"));
    }
    if (m_screensaver)
        m_screensaver->reserve = status == statusPassive;
    // The caption knows two cases only: 1 shows the reserve text, 0 and 2 both show the main one.
    // The "resst" property keeps the exact number for the style.
    ui->btPassiveTerminal->setText(tr("ВЕЛК") + QLatin1Char('\n') + (status == statusPassive ? tr("РЕЗ") : tr("ОСН")));
    setPropertyAndPolish(ui->btPassiveTerminal, "resst", status);
    ui->btPassiveTerminal->update();
    // A start or a reload sets the status it already has: that is no action of the operator's.
    if (status != previous)
        sendOperatorAction(status == statusPassive ? 176 : 177, ui->btPassiveTerminal->accessibleName());
    if (m_chanManager)
        m_chanManager->sendReserveStatus(QString(), false);
    // Runs last and gets the old status as an argument, since m_p1 already holds the new one.
    onAfterTerminalPassiveModeChanged(status, previous);
}

// While maintenance mode is on the result is 1 whatever is asked for: 0 becomes 1, and 2 becomes
// 1.
int TerminalMain::automaticReserveStatus(int status)
{
    return maintenanceModeOn ? statusPassive : status;
}

// Only entering or leaving status 1 touches the radios. 0 to 1 shuts them down, 1 to 0 or 1 to 2
// schedules the restore, and 0 to 2 does neither.
void TerminalMain::onAfterTerminalPassiveModeChanged(int status, int previous)
{
    if (status == previous)
        return;
    if (status == statusPassive) {
        // A restore still waiting from an earlier return to active must not fire while the
        // position is passive.
        m_radioStatesTimer->stop();
        radioStatesRestored = true;
        deactivateRadios(true);
    } else if (previous == statusPassive && !m_radioStatesTimer->isActive()) {
        radioStatesRestored = false;
        deactivateRadios(true);
        m_radioStatesTimer->start(restoreAfterPassiveMs);
    }
}

// With skipSaving the flag is up only while the clicks below run. It also keeps ed137ModeAction
// from taking these clicks as a radio-to-telephone selection.
void TerminalMain::deactivateRadios(bool skipSaving)
{
    writeLog(QStringLiteral("GUI: deactivating all radios"), 8);
    if (!m_chanManager)
        return;
    if (skipSaving)
        skipRxTxStateSaving = true;
    for (TerminalChannel* radio : m_chanManager->radioChannels(false, true))
        if (radio->bssSwitch() && radio->isBssOn())
            radio->clickRadioBss(false);
    // The clicks run the receive and transmit slots, which end the sessions.
    for (const QPointer<TerminalChannel>& radio : m_chanManager->radioChannelsInSession()) {
        if (radio && radio->logicStateTx() == ZURV::LogicM)
            radio->clickRadioTx();
        // The transmit click may have removed the radio, so the guarded pointer and the manager's
        // list are both asked again before the receive side is clicked.
        if (radio && m_chanManager->containsChannel(radio) && radio->logicStateRx() == ZURV::LogicM)
            radio->clickRadioRx();
    }
    if (skipSaving)
        skipRxTxStateSaving = false;
}

void TerminalMain::setPositionUnattended(bool unattended)
{
    // Taken before the flag changes: the operator action goes out only on a real change, while the
    // PING is sent on each call.
    const bool before = m_p1 && m_p1->devicesAbsent;
    if (m_p1) {
        m_p1->devicesAbsent = unattended;
        m_p1->sendPing(QStringLiteral("-"));
    }
    if (m_screensaver)
        m_screensaver->unattended = unattended;
    if (unattended) {
        // The overlay is fitted to the window each time it is shown, so a size change while it was
        // hidden does no harm.
        m_unattendedOverlay->setGeometry(rect());
        m_unattendedOverlay->raise();
        m_unattendedOverlay->show();
        if (!before && m_p1)
            m_p1->sendOperatorAction(181, tr("Да"), QString(), 1, 0, quint64(QDateTime::currentMSecsSinceEpoch()));
    } else {
        m_unattendedOverlay->hide();
        if (before && m_p1)
            m_p1->sendOperatorAction(181, tr("Нет"), QString(), 0, 0, quint64(QDateTime::currentMSecsSinceEpoch()));
    }
}

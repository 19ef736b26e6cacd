// The tool buttons' press, release, click and toggle: reports to the server, one-shot functions,
// press-and-hold functions counted by auto-repeat clicks, pop-up windows and confirmations.
#include "mainwindow/terminalmain.h"

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include "alarms/emergencymenu.h"
#include "core/dialoghelpers.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "devices/devicetester.h"
#include "dialer/dialer.h"
#include "dialer/interceptlist.h"
#include "dialogs/logwindow.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatormanager.h"
#include "operators/reservemanager.h"
#include "operators/roleselector.h"
#include "radio/shortdoc.h"
#include "zurvbutton.h"
#include "conference/conferenceroom.h"
#include "core/stylehelpers.h"
#include "gui/aboutdialog.h"
#include "channel/terminalchannel.h"

namespace {

// A button that has never been counted has no such property and reads as 0, the same as one whose
// count was reset.
int clicksOf(const QPushButton* button)
{
    return button->property("clicks").toInt();
}

// Null when the button has no progress bar of its own; callers test for that. Only direct children
// count, so a bar nested deeper in the button is not picked up.
QProgressBar* barOf(QPushButton* button)
{
    return button->findChild<QProgressBar*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Pressed and checked look the same: the content moves right and down by widening the left and top
// margins to 2 and dropping the others to 0.
QMargins TerminalMain::vexaButtonMargins(bool down, bool checked) const
{
    if (down)
        return QMargins(2, 2, 0, 0);
    return checked ? QMargins(2, 2, 0, 0) : QMargins(1, 1, 1, 1);
}

void TerminalMain::pressedLook(QPushButton* button)
{
    if (QLayout* layout = button->layout())
        layout->setContentsMargins(vexaButtonMargins(button->isDown(), button->isChecked()));
}

// Keeps the hold count on the button and mirrors it in the bar. The count may reach 11 while the
// bar stops at 10. The barShown argument affects only the display, so a hold is counted even while
// its bar is still hidden.
void TerminalMain::setClicks(QPushButton* button, int clicks, bool barShown)
{
    button->setProperty("clicks", clicks);
    if (QProgressBar* bar = barOf(button)) {
        bar->setValue(qMin(clicks, 10));
        bar->setVisible(clicks > 0 && barShown);
        if (bar->isVisible())
            bar->raise();
    }
}

void TerminalMain::placeUnder(QWidget* window, QWidget* button)
{
    // A position of (0, 0) is taken to mean "not placed yet". Once the window has been put under
    // its button or moved elsewhere, later openings leave it where it is.
    if (window->pos() == QPoint(0, 0))
        window->move(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

// A held auto-repeat button emits released, clicked and pressed again and again while it stays
// down. Only a press with a count of 0 is reported and sounded, so a long hold does not flood the
// server or the loudspeaker.
void TerminalMain::toolbuttonPressed()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const int clicks = clicksOf(button);
    if (!m_toolbarModeButtons.contains(button) && clicks == 0)
        sendOperatorAction(160, button->accessibleName());
    // The pressed look: every button's indicator labels shift while it is down.
    updateToolbarButtonIndicators(button);
    if (button == ui->btVexas)
        pressedLook(button);
    if (button == ui->btExtraVol) {
        sendOperatorAction(176, button->accessibleName());
        writeLog(QStringLiteral("GUI: ExtraVol ON"), 8);
        // The level is set before the channels are routed again, so each muxToListenerDevice call
        // runs with the new value. The release handler does the same with 0.
        m_chanManager->extraVolume = generalSettings.GGSEV;
        for (TerminalChannel* channel : m_chanManager->activeCallChannels(true, true))
            m_chanManager->muxToListenerDevice(channel, false, 0, -127.0f);
        for (TerminalChannel* channel : m_chanManager->radioAndIntercomChannels(false))
            m_chanManager->muxToListenerDevice(channel, false, 1, -127.0f);
    }
    if (clicks != 0)
        return;
    // These keys give no press sound while they have nothing to act on. The release or click
    // handler then decides which sound the operator hears.
    const bool quietUnlessActive = button == ui->btGlobalAnswer || button == ui->btGlobalHangup ||
                                   button == ui->btGlobalHangupAlarm || button == ui->btIntercept || button == ui->btHold;
    if (!quietUnlessActive || button->property("isActive").toBool())
        m_chanManager->playAcousticSignal(3, false);
}

// Does the work of a short press. Repeated releases during a hold arrive with the button still
// down, so the counted keys ignore them. The real release reads the count, acts on it and sets it
// back to 0.
void TerminalMain::toolbuttonReleased()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const int clicks = clicksOf(button);
    const bool down = button->isDown();
    // The property exists only after setClicks has run for this button. It separates keys that
    // count holds from plain ones, whose releases are reported even while they are down.
    const bool counted = button->property("clicks").isValid();
    if (!m_toolbarModeButtons.contains(button) && !(counted && down))
        sendOperatorAction(161, button->accessibleName());
    updateToolbarButtonIndicators(button);

    if (button == ui->btGlobalHangup || button == ui->btGlobalHangupAlarm) {
        sendOperatorAction(176, button->accessibleName());
        m_chanManager->playAcousticSignal(3, false);
        const int n = m_chanManager->globalHangup();
        // Nothing was hung up, so the key's look may be out of date: it is worked out again, and
        // the missed and rejected marks on the dialer key are cleared.
        if (n == 0) {
            updateGlobalHangupAndAnswer();
            setPropertyAndPolish(ui->btIndirect, "missedcalls", false);
            setPropertyAndPolish(ui->btIndirect, "rejectedcalls", false);
        }
        writeLog(QStringLiteral("globalHangup: affected sessions: %1").arg(n), 8);
    } else if (button == ui->btGlobalAnswer) {
        sendOperatorAction(176, button->accessibleName());
        const int n = m_chanManager->answerFirstAlertingCall();
        if (n == 0) {
            m_chanManager->playAcousticSignal(3, false);
            updateGlobalHangupAndAnswer();
        }
        writeLog(QStringLiteral("globalAnswer: affected sessions: %1").arg(n), 8);
    } else if (button == ui->btLockTerminal) {
        if (down)
            return;
        // The lock changes only on letting go after a full hold. A count of 9 does nothing but
        // reset; a count of 10 toggles. The icon has by then already been switched by
        // toolbuttonHoldClick.
        if (clicks > 9) {
            const bool locked = m_p1 && m_p1->terminalLocked;
            sendOperatorAction(locked ? 177 : 176, button->accessibleName());
            setTerminalLock(!locked);
        }
        setClicks(button, 0, false);
    } else if (button == ui->btConf) {
        if (currentButtonMode() == QLatin1String("DEV_SELECTOR") || down)
            return;
        // Up to 4 repeats count as a short press. From 5 to 9 the release only resets the count.
        // At 10 the hold has already switched the whole mode, and the release must not toggle
        // anything on top of that.
        if (isConferenceActive() && clicks <= 4)
            toggleConferenceAdding();
        setClicks(button, 0, false);
    } else if (button == ui->btReferGroup) {
        if (down)
            return;
        if (clicks <= 4) {
            // A short press moves between modes 1 and 2. Mode 3 goes back to 2 and first drops the
            // chosen refer channel. Mode 0 is left alone here, because only the full hold enters
            // it or leaves it from this button.
            if (referGroupMode == 2) {
                setReferGroupMode(1);
            } else if (referGroupMode == 3) {
                m_chanManager->setReferChannel(nullptr);
                setReferGroupMode(2);
            } else if (referGroupMode == 1) {
                setReferGroupMode(2);
            }
        }
        setClicks(button, 0, false);
    } else if (button == ui->btDualHeadset) {
        if (down)
            return;
        // A short press turns mode 1 off and takes 0 or 2 to mode 1. Mode 2 is reached only by the
        // full hold.
        if (clicks <= 4)
            setDualHeadsetMode(m_chanManager->dualHeadsetMode == 1 ? 0 : 1);
        setClicks(button, 0, false);
    } else if (button == ui->btRadioToTel) {
        if (down)
            return;
        // The mode stays on while short presses turn its indication off and on again.
        if (radioToTelAddModeOn() && clicks <= 4)
            setAddToRadioToTelIndication(!isAddToRadioToTelMode());
        setClicks(button, 0, false);
    } else if (button == ui->btRetrans) {
        if (down)
            return;
        if (clicks < 5)
            toggleRetransMode();
        setClicks(button, 0, false);
    } else if (button == ui->btVexas) {
        pressedLook(button);
        if (down)
            return;
        if (clicks < 5)
            setDeviceSelectorActive(!isDeviceSelectorActive());
        setClicks(button, 0, false);
    } else if (button == ui->btExtraVol) {
        sendOperatorAction(177, button->accessibleName());
        writeLog(QStringLiteral("GUI: ExtraVol OFF"), 8);
        // Cleared before the channels are routed again, for the same reason as on the press: the
        // routing below must run with the normal level.
        m_chanManager->extraVolume = 0;
        for (TerminalChannel* channel : m_chanManager->activeCallChannels(true, true))
            m_chanManager->muxToListenerDevice(channel, false, 0, -127.0f);
        for (TerminalChannel* channel : m_chanManager->radioAndIntercomChannels(false))
            m_chanManager->muxToListenerDevice(channel, false, 1, -127.0f);
    } else if (button == ui->btAlarmIn) {
        if (!down)
            alarmInReleased();
    } else if (button == ui->btPassiveTerminal) {
        if (!down)
            setClicks(button, 0, false);
    } else if (button == ui->btShortDoc) {
        // A long press or an active device selector leaves the window as it is; in the selector
        // mode the click handler offers the device choice instead.
        if (currentButtonMode() == QLatin1String("DEV_SELECTOR") || down || clicks > 4)
            return;
        placeUnder(m_shortDoc, button);
        m_shortDoc->setVisible(!m_shortDoc->isVisible());
    }
}

// Called for each auto-repeat click. It raises the count by one, decides whether the bar is worth
// showing and runs the hold function once, when the count reaches 10.
void TerminalMain::toolbuttonHoldClick(QPushButton* button)
{
    // A click while the button is not down is the short press: its release has done the work.
    if (!button->isDown())
        return;
    // The lock key stops at 10 and the others at 11. A capped count stays put however long the
    // finger remains, so it can't overflow or start a second round.
    const int cap = button == ui->btLockTerminal ? 10 : 11;
    const int clicks = qMin(clicksOf(button) + 1, cap);
    bool shown = true;
    // Where a short press has a meaning of its own, the bar waits for the third repeat so that it
    // does not flash on a brief touch. Where only the hold does something, it shows from the
    // first.
    if (button == ui->btConf)
        shown = !isConferenceActive() || clicks >= 3;
    else if (button == ui->btReferGroup)
        shown = referGroupMode == 0 || clicks >= 3;
    else if (button == ui->btDualHeadset || button == ui->btAlarmIn)
        shown = clicks >= 3;
    else if (button == ui->btRetrans)
        shown = !isRetransFull() || clicks >= 3;
    else if (button == ui->btRadioToTel)
        shown = !radioToTelAddModeOn() || clicks >= 3;
    else if (button == ui->btPassiveTerminal || button == ui->btVexas)
        shown = clicks >= 3 && clicks <= 10;
    // True on the step from 9 to 10 only. The lock key, capped at 10, computes 10 again on the
    // next repeat, but its old count is then no longer below 10, so the function does not run
    // twice.
    const bool fire = clicksOf(button) < 10 && clicks == 10;
    setClicks(button, clicks, shown);
    if (!fire)
        return;
    if (button == ui->btLockTerminal) {
        const bool locked = m_p1 && m_p1->terminalLocked;
        // Shows the state that letting go will bring, as a sign that the hold was long enough. The
        // lock itself is changed by the release, which sets the icon again through
        // setTerminalLock.
        button->setIcon(QIcon(QStringLiteral(":/images/lock_%1.png").arg(locked ? QStringLiteral("green") : QStringLiteral("red"))));
    } else if (button == ui->btConf) {
        setAddToConferenceMode(!isConferenceActive());
    } else if (button == ui->btReferGroup) {
        setReferGroupMode(referGroupMode == 0 ? 1 : 0);
    } else if (button == ui->btDualHeadset) {
        setDualHeadsetMode(m_chanManager->dualHeadsetMode == 2 ? 0 : 2);
    } else if (button == ui->btRetrans) {
        setRetransFull(!isRetransFull());
    } else if (button == ui->btRadioToTel) {
        setAddToRadioToTelMode(!radioToTelAddModeOn());
    } else if (button == ui->btPassiveTerminal) {
        // In a group of more than two positions the hold always asks for 0. Otherwise it toggles
        // on passiveStatus: 1 becomes 0, and any other value, or no processor, becomes 1.
        if (m_newReserveManager && reserveManager && reserveManager->groupSize() > 2)
            setTerminalPassiveMode(0, true);
        else
            // The position keeps no partner link state of its own: the hold switches between
            // passive and active.
            setTerminalPassiveMode(m_p1 && m_p1->passiveStatus == 1 ? 0 : 1, true);
        // Hidden at once, although the count is still 10. The next repeat gives 11, which is
        // outside the range in which this key shows its bar, so the bar stays hidden for the rest
        // of the hold.
        if (QProgressBar* bar = barOf(button))
            bar->hide();
    } else if (button == ui->btVexas) {
        if (m_showVexaTester && m_deviceTester) {
            if (m_deviceTester->isVisible()) {
                m_deviceTester->hide();
            } else {
                // The channel list is handed over before each showing, so the tester offers the
                // devices as they are now and not those of its last opening.
                m_deviceTester->setDeviceChannels(offeredDeviceChannels());
                m_deviceTester->show();
            }
        }
        if (QProgressBar* bar = barOf(button))
            bar->hide();
    }
}

// Handles keys that act on the click itself and passes the hold keys on to toolbuttonHoldClick. In
// the device selector mode several keys open a device choice for their function instead of doing
// it.
void TerminalMain::toolbuttonClicked(bool checked)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    // Kept as a copy because the confirmations below capture it by value and use it after this
    // handler has returned.
    const QString name = button->accessibleName();
    if (!name.isEmpty() && button != ui->btVexas && button != ui->btIndirect && button != ui->btAcoustics &&
        button != ui->btTools && button != ui->btFreqRadio && clicksOf(button) == 0)
        sendOperatorAction(162, name);
    uncheckModeButtons(button);
    // Read after uncheckModeButtons, which gets the clicked button and may change the mode, and
    // kept for all branches. Closing the selector in the acoustics branch does not alter this
    // value.
    const bool deviceSelector = currentButtonMode() == QLatin1String("DEV_SELECTOR");

    if (button == ui->btHold) {
        if (!checked)
            return;
        // Only an active key holds a call; otherwise the operator just hears the refusal sound.
        if (button->property("isActive").toBool()) {
            sendOperatorAction(176, name);
            const bool held = m_chanManager->holdCurrentCall(false);
            writeLog(QStringLiteral("globalOnHold: affected sessions: %1").arg(held ? 1 : 0), 8);
        } else {
            m_chanManager->playAcousticSignal(4, false);
        }
        // The key is checkable but must act as a push key, so it is released again. Blocking its
        // signals keeps this from arriving in toolbuttonToggled as a second action.
        const bool blocked = button->blockSignals(true);
        button->setChecked(false);
        button->blockSignals(blocked);
    } else if (button == ui->btIndirect) {
        if (deviceSelector)
            createIndirectChannelButton(tr("Косвенная связь"), QStringLiteral("{INDIRECT_CALL_BUTTON}"),
                                        indirectChannelId, true);
        else
            toggleDialerFromToolbar();
    } else if ((button == ui->btConf || button == ui->btConfRoom) && deviceSelector) {
        createIndirectChannelButton(tr("Конференц-связь"), QStringLiteral("{CONFERENCE}"), 0);
    } else if (button == ui->btShortDoc && deviceSelector) {
        createIndirectChannelButton(tr("ШЕЛВ"), QStringLiteral("{SHORTDOC}"), 0);
    } else if (button == ui->btLockTerminal || button == ui->btReferGroup || button == ui->btDualHeadset ||
               button == ui->btRetrans || button == ui->btRadioToTel || button == ui->btPassiveTerminal ||
               button == ui->btVexas || button == ui->btAlarmIn || (button == ui->btConf && !deviceSelector)) {
        toolbuttonHoldClick(button);
    } else if (button == ui->btTools) {
        QWidget* tools = ui->widgetTools;
        if (tools->isVisible()) {
            tools->hide();
            // A stamp of 0 tells idleTimer to leave the window alone. Opening it below writes the
            // current time, from which the time-out is counted.
            tools->setProperty("lastactiontime", 0);
        } else {
            placeUnder(tools, button);
            tools->show();
            // The size is fitted to the contents first and then frozen, so the window can't be
            // resized while it is open.
            tools->adjustSize();
            tools->setFixedSize(tools->size());
            tools->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
        }
        sendOperatorAction(tools->isVisible() ? 176 : 177, name);
    } else if (button == ui->btCalibrate) {
        sendOperatorAction(176, name);
        startCalibrator();
    } else if (button == ui->btExit) {
        // The report and the closing sit in the callback, so a declined question sends nothing
        // further and the interface goes on. The other confirmations here follow the same pattern.
        askConfirmation(tr("Интерфейс будет закрыт."), tr("Продолжить?"),
                        [this, name] {
                            sendOperatorAction(176, name);
                            close();
                        },
                        {}, false);
    } else if (button == ui->btRestart) {
        askConfirmation(tr("Интерфейс будет перезапущен."), tr("Продолжить?"),
                        [this, name] {
                            sendOperatorAction(176, name);
                            restartApp();
                        },
                        {}, false);
    } else if (button == ui->btLogin) {
        // The text carries markup, so the name is escaped: a "<" in it is shown as a character and
        // not read as a tag.
        askConfirmation(tr("Авторизованный оператор: <b>%1</b>.").arg(operatorManager->currentOperatorName().toHtmlEscaped()),
                        tr("Завершить сеанс работы оператора?"),
                        [this, name] {
                            sendOperatorAction(162, name);
                            // The 1 makes the channel manager reset for the login, so the session
                            // ends together with its calls.
                            requestOperatorLogin(1);
                        },
                        {}, false);
    } else if (button == ui->btConfigUpdate) {
        askConfirmation(tr("Обновление конфигурации."), tr("Получена новая конфигурация с СТКУ. Выполнить обновление?"),
                        [this, name] {
                            sendOperatorAction(176, name);
                            configStartManualUpdate();
                        },
                        {}, false);
    } else if (button == ui->btSelectRole) {
        m_roleSelector->setRoles(currentRoleName, roleNames);
        placeUnder(m_roleSelector, button);
        m_roleSelector->show();
        m_roleSelector->raise();
        // The window's opening is reported besides the click, as the reserve-role key does.
        sendOperatorAction(162, name);
    } else if (button == ui->btIntercept) {
        // Tested before the active state, so an open list can be closed even after the last call
        // that could be intercepted has gone.
        if (m_intercept->isVisible()) {
            m_intercept->hide();
        } else if (button->property("isActive").toBool()) {
            sendOperatorAction(176, name);
            placeUnder(m_intercept, button);
            m_intercept->show();
        } else {
            m_chanManager->playAcousticSignal(4, false);
        }
    } else if (button == ui->btAcoustics) {
        // The selector mode is ended first, because the same key then shows or hides the voice
        // selector, and the two are not meant to be used at once.
        if (deviceSelector)
            setDeviceSelectorActive(false);
        if (m_voiceSelector->isVisible()) {
            m_voiceSelector->hide();
        } else {
            placeUnder(m_voiceSelector, button);
            // The signals are prepared before the window appears, so it opens with its contents
            // ready.
            prepareAcousticSignals();
            m_voiceSelector->show();
        }
        sendOperatorAction(m_voiceSelector->isVisible() ? 176 : 177, name);
    } else if (button == ui->btConfRoom && !deviceSelector) {
        m_confRoom->setVisible(!m_confRoom->isVisible());
        if (m_confRoom->isVisible()) {
            m_confRoom->activateWindow();
            m_confRoom->raise();
        }
    } else if (button == ui->btVexasReset) {
        resetChannelDevices();
    } else if (button == ui->btAbout) {
        if (m_about->isVisible()) {
            m_about->hide();
        } else {
            // Centres the box on the main window. For a window of 1920 by 1080 at the origin and a
            // box of 400 by 300, this is (959, 539) minus (199, 149), so the box goes to (760,
            // 390).
            m_about->move(geometry().center() - m_about->rect().center());
            m_about->show();
            m_about->activateWindow();
            m_about->raise();
        }
    } else if (button == ui->btAlarmInLarge) {
        writeLog(QStringLiteral("INALARM_NEW_PHASE_1.1: incoming alarm large gui button pressed, show regular button"), 8);
        sendOperatorAction(162, button->text().simplified());
        // Emits the regular alarm key's released signal from the event loop, so toolbuttonReleased
        // sees that key as the sender. It is not down then, so alarmInReleased runs as if the key
        // had been touched.
        QMetaObject::invokeMethod(ui->btAlarmIn, "released", Qt::QueuedConnection);
        // Puts the toolbar back on the page that matches the switcher's present state, without
        // changing that state or sending a report.
        replayToggled(ui->btToolbarSwitcher);
        ui->btToolbarSwitcher->setEnabled(true);
        ui->btAlarmIn->show();
    } else if (button == ui->btReserveRole) {
        // One key works both ways. From the reserve role it goes back to the role stored in
        // PrevRole; from any other role it goes to the reserve role.
        const bool inReserve = currentRoleName == reserveRoleName;
        const QString role = inReserve ? button->property("PrevRole").toString() : reserveRoleName;
        const QString question = inReserve ? tr("Вернуться с резервной роли на <b>%1</b>?").arg(role.toHtmlEscaped())
                                           : tr("Переключиться на резервную роль <b>%1</b>?").arg(role.toHtmlEscaped());
        askConfirmation(question + QLatin1Char('\n') + tr("Интерфейс будет перезапущен."), tr("Продолжить?"),
                        [this, role] { switchRole(role, true); }, {}, false);
        sendOperatorAction(162, name);
    } else if (button == ui->btSayAgain) {
        // A replay needs the documentation recording to replay from. Both windows ask whether the
        // recording runs, not whether the dialog's player is ready: the player is made only from
        // the file information that the replay itself asks for, so the first press of a key that
        // waited for it would always be refused.
        if (m_chanManager->isShortdocRecording()) {
            sendOperatorAction(176, name);
            // A replay that plays is stopped; a new press while none plays asks for one.
            if (m_shortDoc->isPlaying())
                m_shortDoc->stopPlaying();
            else
                m_shortDoc->sayAgain();
        } else {
            // No recording means nothing to repeat: the refusal sounds, and the documentation key,
            // if shown, is clicked for the operator, which toggles its window through the release
            // handler.
            m_chanManager->playAcousticSignal(4, false);
            if (ui->btShortDoc->isVisible())
                ui->btShortDoc->animateClick(100);
        }
    } else if (button == ui->btEmergencyMenu) {
        // An open menu can always be closed, even if its entries have gone meanwhile. An empty
        // menu is not opened; the early return then skips the report, as nothing changed.
        if (m_emergency->isVisible()) {
            m_emergency->hide();
        } else if (m_emergency->hasEntries()) {
            m_emergency->show();
        } else {
            m_chanManager->playAcousticSignal(4, false);
            return;
        }
        sendOperatorAction(m_emergency->isVisible() ? 176 : 177, name);
    }
}

// Shows or hides the dialer and picks its page by what waits for the operator. The missed and
// rejected marks are cleared either way, so closing the dialer also counts as having seen them.
void TerminalMain::toggleDialerFromToolbar()
{
    QPushButton* button = ui->btIndirect;
    if (m_dialer->isVisible()) {
        m_dialer->hide();
    } else {
        // First placement only: to the left of the key, with a gap of 12 pixels between the
        // dialer's right edge and the key.
        if (m_dialer->pos() == QPoint(0, 0))
            m_dialer->move(button->mapToGlobal(QPoint(-(m_dialer->width() + 12), 0)));
        const bool marked = button->property("missedcalls").toBool() || button->property("rejectedcalls").toBool();
        const bool newCall = button->property("hasIncomingNew").toBool();
        const bool activeCall = button->property("hasIncomingActive").toBool();
        // A new incoming call wins and opens the queue, with or without missed marks. Marks
        // without a new call open the history, even if an incoming call is active. With neither
        // marks nor calls the dialer keeps its last page.
        if ((marked && newCall) || (!marked && (newCall || activeCall)))
            m_dialer->showQueuePage();
        else if (marked && !newCall)
            m_dialer->showHistoryPage();
        m_dialer->show();
    }
    setPropertyAndPolish(button, "missedcalls", false);
    setPropertyAndPolish(button, "rejectedcalls", false);
    sendOperatorAction(m_dialer->isVisible() ? 176 : 177, button->accessibleName());
}

void TerminalMain::startCalibrator()
{
    // The result tells only whether the program could be started, not whether the calibration
    // worked. The second program is tried only if the first can't start.
    const bool ok = QProcess::startDetached(QStringLiteral("xinput_calibrator"), {});
    writeLog(QStringLiteral("CONFIG: Starting calibrator xinput_calibrator: %1").arg(ok ? QStringLiteral("OK") : QStringLiteral("FAIL")), 8);
    if (ok)
        return;
    const bool second = QProcess::startDetached(QStringLiteral("gCal"), {QStringLiteral("9")});
    writeLog(QStringLiteral("CONFIG: Starting calibrator gCal 9: %1").arg(second ? QStringLiteral("OK") : QStringLiteral("FAIL")), 8);
    // The operator touched the key and must learn that nothing will come.
    if (!second)
        showMessage(tr("Калибровка экрана недоступна."), tr("Программа калибровки не установлена на этой позиции."), true);
}

// Applies the checked state of the toggle keys. It also runs for a state replayed by
// replayToggled, so each branch sets things from the given value. The report at the end is for
// real changes only.
void TerminalMain::toolbuttonToggled(bool checked)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString text = button->text().simplified();
    writeLog(QStringLiteral("GUI: toggled '%1' %2")
                 .arg(text.isEmpty() ? button->objectName().mid(2) : text, checked ? QStringLiteral("ON") : QStringLiteral("OFF")),
             8);
    if (button == ui->btToolbarSwitcher) {
        ui->wToolbars->setCurrentIndex(checked ? 1 : 0);
    } else if (button == ui->btRefer) {
        if (checked)
            setReferGroupMode(0);
        else
            chanManagerReferCancelRequired();
    } else if (button == ui->btLog) {
        if (m_logWindow)
            m_logWindow->setVisible(checked);
        // The delay gathers quick changes: each start sets the timer back to 200 ms, so the saver
        // runs after the last of them.
        m_uiSaverTimer->start(200);
    } else if (button == ui->btFullscreen) {
        if (checked)
            showFullScreen();
        else
            showNormal();
        m_uiSaverTimer->start(200);
    } else if (button == ui->btGlobalHandset || button == ui->btGlobalHeadset) {
        globalDeviceToggled(button, checked);
    } else if (button == ui->btVolume) {
        volumeButtonToggled(checked);
    } else if (button == ui->btSplit) {
        splitToggled(checked);
    } else if (button == ui->btIncomingMute) {
        incomingMuteToggled(checked);
    } else if (button == ui->btRadioToTelSingle) {
        setRadioToTelSingleMode(checked);
    } else if (button == ui->btTransfer) {
        // Nothing to transfer, so the key goes back to unchecked with its signals blocked.
        // Otherwise the change would come straight back into this slot.
        if (checked && !button->property("isActive").toBool()) {
            const bool blocked = button->blockSignals(true);
            button->setChecked(false);
            button->blockSignals(blocked);
            m_chanManager->playAcousticSignal(4, false);
        }
    } else if (button == ui->btRadioTransfer && !checked) {
        // Switching radio transfer off forgets the target: the label text, the styled mark and the
        // stored channel are all cleared, so the next use starts without an old destination.
        if (auto* label = button->findChild<QLabel*>(QStringLiteral("indRadioTransfer"))) {
            showFittedName(label, QString());
            label->setProperty("hasText", !label->text().isEmpty());
        }
        setPropertyAndPolish(button, "ratrdest", QStringLiteral("0"));
        button->setProperty("ratrchan", QVariant());
    } else if (button == ui->btRadioCarrierSpacing) {
        carrierSpacingValue = checked ? 1 : 0;
    } else if (button == ui->btEavesdrop && currentButtonMode() == QLatin1String("DEV_SELECTOR")) {
        // In the device selector mode a touch only chooses the key for configuration. The check
        // mark is put back silently and the return skips the report, as the function itself was
        // not switched.
        const bool blocked = button->blockSignals(true);
        button->setChecked(!checked);
        button->blockSignals(blocked);
        createIndirectChannelButton(tr("ПРОСЛ"), QStringLiteral("{EAVESDROP}"), 0);
        return;
    }
    if (!m_replayingToggle)
        sendOperatorAction(checked ? 176 : 177, button->accessibleName());
}

// Runs the toggle handling again for the state the key already has, which setChecked would not do,
// since it emits nothing when the value stays the same. It is queued, so it follows the current
// handler, and the guarded pointer covers a key deleted before then.
void TerminalMain::replayToggled(QPushButton* button)
{
    QPointer<QPushButton> key(button);
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            if (!key)
                return;
            // Raised only around the emit. The slot runs inside that call when connected directly,
            // sees the flag and sends no operator report for a change the operator did not make.
            m_replayingToggle = true;
            emit key->toggled(key->isChecked());
            m_replayingToggle = false;
        },
        Qt::QueuedConnection);
}

void TerminalMain::createIndirectChannelButton(const QString& text, const QString& id, uint channelId, bool indirect)
{
    // A temporary channel: the selector's end of its configuration deletes it.
    showDeviceSelectorFor(text, id, channelId, indirect);
}

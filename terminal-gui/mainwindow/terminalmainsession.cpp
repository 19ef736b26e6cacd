// The position's session state on the main window: operator login, language, lock, idle
// handling and maintenance.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "dialer/pttpanel.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "operators/operatorlogindialog.h"
#include "operators/operatormanager.h"
#include "gui/screensaverex.h"
#include "widgets/textslider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Each call opens the settings file anew and syncs before it returns, so a value is written out
// before any step that follows, such as the restart that switchLanguage may ask for next. The
// codec has to match the one in readSetting, or stored Cyrillic text would come back garbled.
void writeSetting(const QString& key, const QVariant& value)
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
    settings.sync();
}

// A missing key yields the fallback, so callers need no check for a first start. The result is an
// untyped variant read from an INI file, which is why callers convert it with toString or toBool
// before comparing.
QVariant readSetting(const QString& key, const QVariant& fallback)
{
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(key, fallback);
}

// Push buttons under a widget, in tree order, each once.
void collectButtons(QWidget* root, QList<QPushButton*>& into)
{
    // The search goes through all levels below the root. The contains check lets setTerminalLock
    // fill one list from several containers without repeats, even if one of them lies inside
    // another.
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (!into.contains(button))
            into << button;
}

} // namespace

bool TerminalMain::isValidLanguageCode(const QString& code)
{
    // Two or three lower-case letters, then optionally an underscore and two capitals: "ru" and
    // "en_US" pass, while "EN", "en-US" and "../ru" do not. Path separators and dots can therefore
    // never reach a file name built from the code.
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}(_[A-Z]{2})?$"));
    return pattern.match(code).hasMatch();
}

// Counterpart of loginAuthSuccess: it takes the operator away, marks the GUI as not ready and
// shows the login page. A non-zero endCalls also resets the channel manager; with zero that step
// is skipped.
void TerminalMain::requestOperatorLogin(int endCalls)
{
    writeLog(QStringLiteral("CONFIG: operator requestLogin"), 8);
    hideSubwindows();
    // The id is cleared before the signal goes out, so a directly connected slot that reads it
    // already finds -1. The operative setup below is likewise loaded after the change.
    operatorManager->currentId = -1;
    emit operatorManager->operatorChanged();
    m_chanManager->loadOperativeSetup();
    m_chanManager->setGuiReady(false);
    if (m_p1) {
        m_p1->operatorLoggedIn = false;
        m_p1->sendPing(QStringLiteral("-"));
    }
    if (endCalls)
        m_chanManager->resetForLogin();
    if (m_pttPanel)
        m_pttPanel->setChannels({});
    // Stores the -1 set above, so the settings no longer name the operator who has just left.
    writeSetting(QStringLiteral("Misc/LastOper"), operatorManager->currentId);
    m_login->showLogin(false);
    ui->stackMain->setCurrentWidget(ui->pageLogin);
    // Lets pending paint and timer events run so that the login page appears now. Key presses,
    // touches and socket traffic stay queued and can't re-enter this half-finished change.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// Runs the whole change of operator in one pass: identity first, then removal of the old
// conferences, radios and calls, then the new setup and a rebuild of the panels under the loading
// state. Only at the end is the position reported as logged in.
void TerminalMain::loginAuthSuccess(OperatorInfo operinfo)
{
    ui->stackMain->setCurrentIndex(0);
    writeSetting(QStringLiteral("Misc/LastOper"), operinfo.id);
    writeLog(
        OnePass(QStringLiteral("CONFIG: Operator changed to %1/%2/%3"), operinfo.name, operinfo.login, operinfo.id), 8);
    if (m_p1)
        m_p1->sendOperatorAction(176, ui->btLogin->accessibleName(), operinfo.name, 0, 0,
                                 quint64(QDateTime::currentMSecsSinceEpoch()));
    operatorManager->currentId = operinfo.id;
    emit operatorManager->operatorChanged();
    setGuiLoading(true);
    hideSubwindows();
    ConferenceManager::instance()->reset();
    // The previous operator's radios and calls go without their states being saved for the new one.
    deactivateRadios(true);
    deactivateGgs();
    if (m_pttPanel)
        m_pttPanel->setChannels({});
    // The run-time calls go, then the operator's own device and volume setup comes in.
    m_chanManager->removePanelChannels();
    m_chanManager->deactivateShortdocPlayer();
    m_chanManager->loadOperativeSetup();
    // These refreshes come after the old channels have been removed and the new setup loaded, so
    // the buttons show what the new operator has and not the calls just dropped.
    updateGlobalHangupAndAnswer();
    updateHold();
    updateGlobalVexaFunctions();
    updateIntercept();
    updateTransfer();
    reloadUi(0);
    reloadConferenceRoomSources();
    reloadPhonebook();
    reloadEmergencyMenu();
    chanManagerVexaChannelInfoChanged();
    restoreGeneratorStates();
    // Readiness is given back only after the panels, phone book and generator states are in place.
    // The loading state ends after it, and the ping with operatorLoggedIn set follows last.
    m_chanManager->setGuiReady(true);
    setGuiLoading(false);
    if (m_p1) {
        m_p1->operatorLoggedIn = true;
        m_p1->sendPing(QStringLiteral("-"));
    }
    restartIdleDetector();
    // A countdown that is already running is left alone together with its flag. Otherwise the flag
    // is cleared first, so the restore is marked as still due when the timer fires after 1.4
    // seconds.
    if (!m_radioStatesTimer->isActive()) {
        radioStatesRestored = false;
        m_radioStatesTimer->start(1400);
    }
}

// The new code is stored before anyone is asked. If the operator declines the restart, the choice
// still stands for the next start, and a second request for the same language ends at the "not
// needed" branch.
void TerminalMain::switchLanguage(QString langName, bool forceRestart)
{
    // With nothing stored the language counts as "ru", so a request for "ru" on a fresh position
    // does nothing.
    const QString old = readSetting(QStringLiteral("Misc/Lang"), QStringLiteral("ru")).toString();
    writeLog(QStringLiteral("CONFIG: Reloading language...old='%1' new='%2'").arg(old, langName), 8);
    if (langName.isEmpty() || langName == old) {
        writeLog(QStringLiteral("CONFIG: Reloading language...not needed"), 8);
        return;
    }
    // The name comes from the network and later becomes part of a file name.
    if (!isValidLanguageCode(langName)) {
        writeLog(QStringLiteral("CONFIG: Reloading language...ignoring invalid language code '%1'").arg(langName), 0);
        return;
    }
    writeSetting(QStringLiteral("Misc/Lang"), langName);
    writeLog(QStringLiteral("CONFIG: Reloading language...applying '%1'").arg(langName), 8);
    // One closure serves both the forced and the confirmed path, so the server gets its report
    // only when the restart really goes ahead.
    auto restart = [this] {
        if (m_p1)
            m_p1->sendOperatorAction(176, tr("Смена языка интерфейса"), QString(), 0, 0,
                                     quint64(QDateTime::currentMSecsSinceEpoch()));
        restartApp();
    };
    if (forceRestart) {
        restart();
        return;
    }
    // The box does not block: the panel keeps working while it waits for the answer.
    askConfirmation(languageRestartQuestion(), tr("Продолжить?"), restart, nullptr, false);
}

QString TerminalMain::languageRestartQuestion() const
{
    return tr("Системный язык изменен.") + QLatin1Char(' ') + tr("Требуется перезапуск графического интерфейса.");
}

void TerminalMain::setTerminalLock(bool locked)
{
    // The first call always runs to the end, even if the state seems unchanged, because the
    // widgets have not been matched to it yet. Later calls return early only when the processor
    // exists and already holds the requested state.
    if (m_lockInitialized && m_p1 && locked == m_p1->terminalLocked)
        return;
    const QString un = locked ? QString() : QStringLiteral("un");
    writeLog(QStringLiteral("GUI: %1locking...").arg(un), 8);
    ui->guiContainer->setEnabled(!locked);
    QList<QPushButton*> buttons;
    collectButtons(ui->wToolbars, buttons);
    collectButtons(ui->widgetToolbarRight, buttons);
    collectButtons(ui->widgetTools, buttons);
    // The lock button is left out because holding it is how the operator unlocks the position
    // again.
    for (QPushButton* button : qAsConst(buttons))
        if (button != ui->btLockTerminal)
            button->setEnabled(!locked);
    // Set after the loop on purpose: the loop may just have enabled the volume button, and MVOL
    // must still be able to keep both volume controls disabled on an unlocked position.
    ui->btVolume->setEnabled(!locked && generalSettings.MVOL);
    ui->sliderVolume->setEnabled(!locked && generalSettings.MVOL);
    if (locked)
        hideSubwindows();
    if (m_p1) {
        m_p1->terminalLocked = locked;
        m_p1->sendPing(QStringLiteral("-"));
    }
    ui->btLockTerminal->setIcon(
        QIcon(QStringLiteral(":/images/lock_%1.png").arg(locked ? QStringLiteral("red") : QStringLiteral("green"))));
    writeLog(QStringLiteral("GUI: %1locked").arg(un), 8);
    m_lockInitialized = true;
}

void TerminalMain::userIdle()
{
    // Listeners hear of the idle time on each call, also when the saver is already running or is
    // held back by the checks below.
    emit idle();
    if (m_screensaver->isRunning())
        return;
    // Calls hold the saver back only when SSVROG is set. One ringing call, active call, active
    // session or receiving radio is enough to block it.
    if (generalSettings.SSVROG && m_chanManager &&
        (m_chanManager->alertingCallCount(saverCountsAudibleRingsOnly(), true, -1) || m_chanManager->activeCallCount(true) ||
         m_chanManager->activeSessionCount(false, true, false, false) || m_chanManager->receivingRadioCount(true))) {
        writeLog(QStringLiteral("CONFIG: saver time -> blocked by active calls"), 8);
        return;
    }
    // Only a box on screen holds the saver back: a closed one may linger until it is deleted.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) {
            writeLog(QStringLiteral("CONFIG: saver time -> blocked by message box"), 8);
            return;
        }
    }
    if (m_screensaver->startSaver())
        writeLog(QStringLiteral("CONFIG: saver time -> started"), 8);
}

// Closes windows left untouched for the configured time. With a time-out of 60000, a window last
// used 59999 ms ago stays and one used 60000 ms ago goes. A time-out of zero or less turns this
// off.
void TerminalMain::idleTimer()
{
    // The general settings keep the time-out in milliseconds already.
    const qint64 timeout = generalSettings.WndTO;
    if (timeout <= 0)
        return;
    QList<QWidget*> candidates = m_subwindows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget))
            candidates << widget;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (QWidget* widget : qAsConst(candidates)) {
        if (!widget->isVisible())
            continue;
        bool ok = false;
        const qint64 last = widget->property("lastactiontime").toLongLong(&ok);
        // A window without the time stamp, or with a stamp of 0, is never closed here. The tools
        // window gets 0 when it is hidden by its button.
        if (!ok || last <= 0 || now - last < timeout)
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            // Cancel is tried before Ok, so an unattended question ends with the refusing answer
            // where there is one. The button is clicked instead of hiding the box, so the box's
            // usual result handling runs.
            QAbstractButton* button = box->button(QMessageBox::Cancel);
            // A box that offers neither asks for a decision nobody may take for the operator.
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->animateClick(100);
        } else {
            widget->hide();
        }
    }
}

void TerminalMain::setMaintenanceMode(bool maintenanceOn)
{
    if (maintenanceOn == maintenanceModeOn)
        return;
    maintenanceModeOn = maintenanceOn;
    writeLog(QStringLiteral("CONFIG: Maintenance mode %1").arg(maintenanceOn ? QStringLiteral("ON") : QStringLiteral("OFF")), 8);
    // The file is rewritten only when the stored value differs, so applying a mode that was itself
    // read from the settings causes no write.
    if (readSetting(QStringLiteral("Misc/Maint"), false).toBool() != maintenanceOn)
        writeSetting(QStringLiteral("Misc/Maint"), maintenanceOn);
    if (m_p1) {
        m_p1->maintenanceMode = maintenanceOn;
        m_p1->sendPing(QStringLiteral("-"));
        m_p1->sendOperatorAction(maintenanceOn ? 176 : 177, tr("Техобслуживание"), QString(), 0, 0,
                                 quint64(QDateTime::currentMSecsSinceEpoch()));
    }
    m_screensaver->maintenance = maintenanceOn;
    // Turning maintenance on also asks for passive mode. Turning it off does not touch the passive
    // state.
    if (maintenanceOn)
        setTerminalPassiveMode(1, false);
}

#include "mainwindow.h"
#include "appstate.h"
#include "gui/aboutdialog.h"
#include "gui/idledetector.h"
#include "gui/screensaverex.h"

// The screen saver belongs to the window for its whole life; the idle detector of the program
// starts it, any input on it (or an important event line) stops it.
void MainWindow::setupScreensaver()
{
    m_screensaver = new ScreensaverEx(appLocale, this);
    connect(m_screensaver, &ScreensaverEx::logMsg, this, &MainWindow::logMessage);
    connect(m_screensaver, &ScreensaverEx::saverStopped, this, &MainWindow::screensaverStopped);
    connect(this, &MainWindow::screensaverCancelRequested, this, &MainWindow::cancelScreensaver);
}

void MainWindow::restartIdleDetector()
{
    if (idleDetector)
        idleDetector->restart();
}

void MainWindow::userIdle()
{
    if (m_screensaver && !m_screensaver->isRunning() && m_screensaver->startSaver())
        logMessage(QStringLiteral("CONFIG: saver time -> started"));
}

void MainWindow::screensaverStopped(QEvent::Type eventType)
{
    restartIdleDetector();
    logMessage(QStringLiteral("CONFIG: saver stopped by gui event %1").arg(int(eventType)));
}

void MainWindow::cancelScreensaver()
{
    restartIdleDetector();
    if (m_screensaver && m_screensaver->stopSaver(QEvent::None))
        logMessage(QStringLiteral("CONFIG: saver stopped by channel event"));
}

void MainWindow::about()
{
    AboutDialog::setShowBranding(featureSettings.value(QStringLiteral("ShowBranding")).toBool());
    AboutDialog dialog(this);
    dialog.exec();
}

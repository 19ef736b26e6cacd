// The reserve group learns when this position's GUI is being rebuilt: a position under the
// loading overlay keeps the status elected before, and takes a fresh one once ready again.
#include "mainwindow/terminalmain.h"
#include "core/p1/terminalp1processor.h"
#include "manager/terminalchannelmanager.h"
#include "operators/reservemanager.h"

#include <QCoreApplication>

bool TerminalMain::updateReserveGuiReady(bool ready)
{
    if (!reserveManager || reserveManager->guiReady == ready)
        return false;
    reserveManager->guiReady = ready;
    if (!ready) {
        reserveManager->savedStatus = reserveManager->electActive();
        emit reserveManager->managerLogMsg(
            QStringLiteral("setGuiReady(false) saved=%1").arg(reserveManager->savedStatus));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        return true;
    }
    const int saved = reserveManager->savedStatus;
    int status = saved >= 0 ? saved : reserveManager->electActive();
    QString text = QStringLiteral("setGuiReady(true) saved=%1 -> %2").arg(saved).arg(status);
    reserveManager->savedStatus = -1;
    if (!reserveManager->isConfigured()) {
        status = 2;
        text += QStringLiteral(" -> %1 (manager not configured)").arg(status);
    }
    emit reserveManager->managerLogMsg(text);
    emit reserveManager->selfStatusChanged(status, status, true);
    return true;
}


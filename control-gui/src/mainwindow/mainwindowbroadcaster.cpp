// The media broadcaster tool window: one per main window, found again by class and hostid -1.
#include "mainwindow.h"

#include "mediabroadcaster.h"
#include "toolwindowfactory.h"

#include <QApplication>

void MainWindow::acMediaBroadcasterTriggered()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("MediaBroadcaster") && w->property("hostid").toInt() == -1) {
            if (w->isHidden())
                w->show();
            w->activateWindow();
            w->raise();
            return;
        }
    }
    auto* broadcaster = new MediaBroadcaster(m_p1Manager, m_db, this);
    connect(broadcaster, &QObject::destroyed, this, &MainWindow::editorDestroyed);
    connect(broadcaster, &MediaBroadcaster::logMsg, this, &MainWindow::logMessage);
    broadcaster->setAttribute(Qt::WA_DeleteOnClose);
    ToolWindowFactory::setToolWindowFlags(broadcaster);
    broadcaster->show();
    broadcaster->activateWindow();
    broadcaster->raise();
}

void MainWindow::deleteMediaBroadcasters()
{
    qDeleteAll(findChildren<MediaBroadcaster*>(QString(), Qt::FindDirectChildrenOnly));
}

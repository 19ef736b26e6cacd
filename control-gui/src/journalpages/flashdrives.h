#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

class QAction;
class QMenu;
class QTimer;
class QWidget;
class ScriptRunner;

// The flash drives of the machine as the main window's drive menu: listed, mounted and ejected
// by the mount program "zedimounter" through a ScriptRunner; the hot-plug watcher only says
// that something changed. The menu is the drop-down of every journal export button.
class FlashDrives : public QObject
{
    Q_OBJECT
public:
    // window: parent of the menu and the message boxes; its descendants' export buttons follow the menu.
    explicit FlashDrives(QWidget* window);
    ~FlashDrives() override;

    QMenu* usbDeviceMenu() const { return m_menu; }
    QTimer* usbRefreshTimer() const { return m_refreshTimer; }
    ScriptRunner* flashMounter() const { return m_mounter; }
    // The drive entries ("device|name|mount point") of the last listing.
    QStringList entries() const { return m_entries; }

    // Values of the action records.
    void setUser(const QString& name, int id) { m_userName = name; m_userId = id; }

    void runFlashMounter(const QString& command, const QString& argument);

    // A path on a drive as the user sees it: from the drive's name on when it lies under the
    // drive's mount point (at any depth: /media/<name>, /run/media/<user>/<name>), else whole.
    static QString shownPath(const QString& path, const QString& mountPoint, const QString& name);

signals:
    void logMessage(const QString& text);
    void eventLogLine(const QString& text, int severity);
    // An action record text for the control position's own host.
    void actionRecord(const QString& record);
    // Every listing's drive entries (for the file manager dialog while it is open).
    void devicesListed(const QStringList& entries);
    // The export actions of the menu.
    void exportRequested(QAction* action);

public slots:
    void populateUSBDevices();
    void parseUSBDevices(const QString& devicelist = QString());
    void usbDeviceMenuEjectSelected();
    void usbDeviceAdded(const QString& dev);
    void usbDeviceRemoved(const QString& dev);
    void usbDeviceChanged(const QString& dev);

private slots:
    void flashmounter_scriptStarted();
    void flashmounter_scriptError(QProcess::ProcessError error);
    void flashmounter_outputDataAvailable(const QString& data);
    void flashmounter_scriptFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void flashmounter_scriptFinished(int exitCode, QProcess::ExitStatus exitStatus, const QByteArray& outputData);

private:
    QWidget* m_window;
    QMenu* m_menu;
    QTimer* m_refreshTimer;
    ScriptRunner* m_mounter = nullptr;
    QStringList m_entries;
    QString m_userName;
    int m_userId = -1;
};

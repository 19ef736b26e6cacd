#pragma once

#include "protocols/p3/p3protocol.h"

#include <QColor>
#include <QDialog>
#include <QModelIndex>
#include <QPointer>
#include <QProcess>

class CP3MonitoringClient;
class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeView;
class QTreeWidget;
class ScriptRunner;
class rsyncRunner;

// The collector's database backups over P3: start a backup, list the backups and restore one,
// and copy backups between the collector's rsync module and a flash drive. One page per opening:
// mode 0 backup, 1 restore, 2 file manager.
class dbtoolsremote : public QDialog
{
    Q_OBJECT
public:
    dbtoolsremote(CP3MonitoringClient* client, QWidget* parent = nullptr);
    ~dbtoolsremote() override;

    void setMonitoringClient(CP3MonitoringClient* client);
    void setMode(int mode);
    int mode() const { return m_mode; }
    void requestBackupList();
    // Rebuilds the drive list from the lines of a "zedimounter list" output (file manager only).
    void updateFlashDevices(const QStringList& lines);
    void runFlashMounter(const QString& command, const QString& argument);
    void startPull(const QString& remoteName, const QString& destination);
    void startPush(const QString& localFile);

    // The name a pull asks the collector's module for, from a name of the collector's list.
    static QString collectorFileName(const QString& remoteName);

signals:
    void monitoringMessage(QString msg);

public slots:
    void intAccept();
    void intBackupMessage(QString msg, QColor msgColor);
    void intBackupMessage(QString msg);
    void on_btBackupStart_clicked();
    void on_btRestoreStart_clicked();
    void onDB_BackupOperationStatus(QString filename, P3Protocol::DbOperationType op,
                                    P3Protocol::DbOperationStatus status);
    void onDB_StatusChanged(P3Protocol::P3DBStatus dbStatusRec);
    void onDB_BackupList(QString filelist);
    void on_treeBackups_itemSelectionChanged();
    void onTreeFlash_currentChanged(QModelIndex current, QModelIndex previous);
    void onFlashCurrentIndexChanged(int index);
    void on_btFlashRoot_clicked();
    void on_btFlashRemove_clicked();
    void on_btFlashMount_clicked();
    void on_btPull_clicked();
    void on_btPush_clicked();
    void scriptStarted();
    void scriptFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void scriptFinished(int exitCode, QProcess::ExitStatus exitStatus, QByteArray outputData);
    void scriptError(QProcess::ProcessError error);
    void outputDataAvailable(QString data);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupForm();
    QWidget* setupFilemanPage();
    bool clientConnected() const;
    QTreeWidget* backupTree() const;
    QString reportLabel(const ScriptRunner* runner) const;
    void connectRunner(ScriptRunner* runner);
    void setBusy(bool busy);

    QTabWidget* tabsMain = nullptr;
    QProgressBar* pbProgress = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QWidget* widgetBackupToolbar = nullptr;
    QToolButton* btBackupStart = nullptr;
    QToolButton* btBackupTerminate = nullptr;
    QComboBox* cbBackupOp = nullptr;
    QTextEdit* edBackupLog = nullptr;
    QTreeWidget* treeBackups = nullptr;
    QWidget* widgetRestoreToolbar = nullptr;
    QToolButton* btRestoreStart = nullptr;
    QToolButton* btRestoreTerminate = nullptr;
    QPlainTextEdit* edRestoreLog = nullptr;
    QWidget* pFileman = nullptr;
    QComboBox* cbFlash = nullptr;
    QToolButton* btFlashRoot = nullptr;
    QToolButton* btFlashMount = nullptr;
    QToolButton* btFlashRemove = nullptr;
    QTreeView* treeFlash = nullptr;
    QLineEdit* edFlashPath = nullptr;
    QToolButton* btPull = nullptr;
    QToolButton* btPush = nullptr;
    QTreeWidget* treeBackups2 = nullptr;
    QPlainTextEdit* edFilemanLog = nullptr;

    int m_mode = -1;
    QPointer<CP3MonitoringClient> m_client;
    P3Protocol::P3DBStatus m_lastDbStatus;
    bool m_listRequested = false;
    rsyncRunner* m_rsync = nullptr;
    ScriptRunner* m_mounter = nullptr;
    QFileSystemModel* m_flashModel = nullptr;
};

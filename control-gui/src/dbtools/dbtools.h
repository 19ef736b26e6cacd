#pragma once

#include <QColor>
#include <QDialog>
#include <QModelIndex>
#include <QProcess>

class QDialogButtonBox;
class QFileSystemModel;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeView;
class ScriptRunner;

// Backs up or restores this position's own database through the installation scripts run with
// sudo, showing their output. Mode 0 backup, 1 restore; chosen once before the first show.
class dbtools : public QDialog
{
    Q_OBJECT
public:
    explicit dbtools(QWidget* parent = nullptr);
    ~dbtools() override;

    void setMode(int mode);
    int mode() const { return m_mode; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void intAccept();
    void intBackupMessage(QString msg, QColor msgColor = Qt::black);
    void on_treeBackups_currentChanged(QModelIndex curIndex, QModelIndex prevIndex);
    void scriptStarted();
    void scriptFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void scriptError(QProcess::ProcessError error);
    void outputDataAvailable(QString data);
    void on_btBackupStart_clicked();
    void on_btBackupTerminate_clicked();
    void on_btRestoreStart_clicked();
    void on_btRestoreTerminate_clicked();

private:
    void setupForm();
    bool confirmInterrupt();
    // Empties the restore folder and copies the backup into it; false when either step failed.
    bool prepareRestoreFolder(const QString& backupPath);
    void setIdle(bool idle);

    QTabWidget* tabsMain = nullptr;
    QWidget* tabBackup = nullptr;
    QWidget* tabRestore = nullptr;
    QToolButton* btBackupStart = nullptr;
    QToolButton* btBackupTerminate = nullptr;
    QTextEdit* edBackupLog = nullptr;
    QTreeView* treeBackups = nullptr;
    QToolButton* btRestoreStart = nullptr;
    QToolButton* btRestoreTerminate = nullptr;
    QPlainTextEdit* edRestoreLog = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    int m_mode = -1;
    ScriptRunner* m_runner = nullptr;
    QFileSystemModel* m_backupsModel = nullptr;
    QString m_scriptsFolder;
    QString m_restoreFolder;
};

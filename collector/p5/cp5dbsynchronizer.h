#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include "p5protocol.h"
#include "protocols/p3/p3protocol.h"

class DatabaseThread;
class QFBNoGarbBackupRequest;
class QFBRestoreRequestExt;
class QRSYNCRequest;

// Moves the database of a redundancy group: on the MAIN keeps a recent backup
// "p5operative.fbk" in the working directory; on a standby pulls the MAIN's backup with rsync,
// restores it into a temporary file beside the database and swaps it in.
class cp5DBSynchronizer : public QObject
{
    Q_OBJECT
public:
    enum Mode : quint8 { smNone = 0, smMain = 1, smStandby = 2 };
    enum MainState : quint8 { smsIdle = 0, smsLock = 1, smsWaitDBBackup = 2 };
    enum StandbyState : quint8 { sssIdle = 0, sssWaitLockBackup = 1, sssWaitBackupFile = 2, sssWaitDBRestore = 3, sssWaitDBPlaced = 4 };
    enum { BackupCheckMs = 60000, StaleSeconds = 3600 };

    static const char* const BackupName;

    cp5DBSynchronizer(QObject* parent, const QString& workDir, const QString& dbFile, const QString& dbLogin,
                      const QString& dbPassword);
    ~cp5DBSynchronizer() override;

    static QString modeText(quint8 mode);
    static QString subStateText(quint8 mode, quint8 state);
    QString statusText() const;

    void setMode(quint8 mode);
    void onDBConnected();
    // The standby pulls with its own rsync credentials; the notice names module and file only.
    void startRsync(const QHostAddress& host, const P5Protocol::BackupNoticeRecord& notice);
    bool requestResync();
    bool markResyncPending();
    void setDbStatus(const P3Protocol::P3DBStatus& status) { m_dbStatus = status; }

    quint8 mode() const { return m_mode; }
    // A restored database is being swapped in and checked (on a thread of its own).
    bool swapping() const { return m_swapping; }
    quint8 subState() const { return m_state; }
    quint32 syncedBackupId() const { return m_syncedBackupId; }
    quint8 errorByte() const { return 0; }
    QString backupFile() const;
    bool isBackupStale() const;

    // The database server of the tools ("127.0.0.1"); tests name a server on another port.
    void setDatabaseHost(const QString& host) { m_dbHost = host; }
    void setRsyncCredentials(const QString& user, const QString& password);
    // Tests reach an rsync daemon on a port of their own; 0 is the standard port.
    void setRsyncPort(quint16 port) { m_rsyncPort = port; }

signals:
    void logmsg(int level, QString MSG);
    void NewStatus();
    void NewBKGenerated();
    void NewDBSyncronized();

public slots:
    void DoLogMsg(int EventLogLevel, QString EventMsg);
    void BKRequestFinished();
    void RSYNCRequestFinished();
    void RestoreRequestFinished();
    void ReplaceRequestFinished();
    void ReplaceRequestFailed(QString err);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void startBackup(const QString& file, bool force);
    void placeBackup(const QString& source, const QString& target);
    void startRestore(const QString& file);
    void setMainState(quint8 state);
    void setStandbyState(quint8 state);
    void setSubState(quint8 state);
    // Runs on the check's thread: the renames and the check of the restored file; *line says
    // how it ended.
    static bool swapInRestored(const QString& dbFile, const QString& temp, const QString& host, const QString& login,
                               const QString& password, QString* line);
    void swapEnded(bool ok, const QString& line);

    QString m_workDir;
    QString m_dbFile;
    QString m_dbLogin;
    QString m_dbPassword;
    QString m_dbHost = QStringLiteral("127.0.0.1");
    QString m_rsyncUser;
    QString m_rsyncPassword;
    quint16 m_rsyncPort = 0;
    quint8 m_mode = smNone;
    quint8 m_state = 0;
    QFBNoGarbBackupRequest* m_backup = nullptr;
    QRSYNCRequest* m_rsync = nullptr;
    QFBRestoreRequestExt* m_restore = nullptr;
    DatabaseThread* m_swapThread = nullptr;
    bool m_swapping = false;
    P3Protocol::P3DBStatus m_dbStatus;
    int m_timerId = 0;
    quint32 m_syncedBackupId = 0;
    bool m_resyncPending = false;
    bool m_placeFailed = false;
    // After a failed pull or restore the next attempt waits, doubling up to a minute.
};

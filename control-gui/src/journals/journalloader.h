#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QThread;
class ZURVDatabase;

// What one journal read brought back.
struct JournalRows
{
    bool ok = false;
    QStringList columns;  // the result's column names, lower case
    QVector<QVector<QVariant>> rows;
};
Q_DECLARE_METATYPE(JournalRows)

class JournalLoaderWorker;

// Runs the journal pages' queries on a thread of its own with its own connection to the database
// of the given ZURVDatabase, so that the GUI thread stays free while a page loads. Each load of a
// client supersedes the client's older ones: a load not started yet is dropped, and only the newest
// load's rows are handed out. The worker's statement log goes to the given database's LogMsg.
class JournalLoader : public QObject
{
    Q_OBJECT
public:
    explicit JournalLoader(ZURVDatabase* database, QObject* parent = nullptr);
    ~JournalLoader() override;

    // Queues the reading of at most cap rows of sql for client (any key the caller owns) and
    // returns the load's number; loaded() carries it with the rows.
    int load(const void* client, const QString& sql, const QVariantList& values, int cap);
    // True while a load of the client is queued or running.
    bool isBusy(const void* client) const;

signals:
    // Only for a client's newest load.
    void loaded(const void* client, int ticket, const JournalRows& result);
    // The worker connection's statement log, passed on to the database's LogMsg.
    void logMessage(const QString& line);

private:
    friend class JournalLoaderWorker;
    // The worker asks before it starts a load.
    bool isNewest(const void* client, int ticket) const;
    void finished(const void* client, int ticket, const JournalRows& result);

    ZURVDatabase* m_database;
    QThread* m_thread;
    JournalLoaderWorker* m_worker;
    mutable QMutex m_lock;
    QHash<const void*, int> m_newest;  // guarded by m_lock
    QSet<const void*> m_done;  // clients whose newest load has come; GUI thread only
    int m_nextTicket = 0;
};

/*
 * Passes journal queries from the GUI thread to a worker object on a second thread and brings the
 * rows back as queued calls. load() numbers the request, notes it as the client's newest and posts
 * run(); run() reads the rows and posts finished(), which emits loaded(). The number is compared
 * twice, before the reading and after the return, because a newer load can arrive in between.
 * m_newest is shared by both threads under m_lock, while the worker's m_db is used on the worker's
 * thread alone.
 */
#include "journalloader.h"

#include "basefilteredsqlquerymodel.h"
#include "zurvdatabase.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <memory>

// Lives on the loader's thread; its connection is made, used and closed there.
class JournalLoaderWorker : public QObject
{
public:
    explicit JournalLoaderWorker(JournalLoader* owner) : m_owner(owner) {}

    struct Target
    {
        QString host, file, user, password;
        bool operator==(const Target& o) const
        {
            return host == o.host && file == o.file && user == o.user && password == o.password;
        }
    };

    void run(const void* client, int ticket, const Target& target, const QString& sql, const QVariantList& values,
             int cap)
    {
        // A newer load of the same client is queued behind this one: its rows would never be shown.
        if (!m_owner->isNewest(client, ticket))
            return;
        use(target);
        JournalRows result;
        // A null query leaves ok false and the lists empty; the result is posted all the same, so
        // finished() runs and isBusy() can turn false.
        if (QSqlQuery* query = m_db->dbExec(sql, values.isEmpty() ? std::nullopt : std::optional<QVariantList>(values),
                                            false, true)) {
            const QSqlRecord record = query->record();
            for (int i = 0; i < record.count(); ++i)
                result.columns << record.fieldName(i).toLower();
            result.rows.reserve(qMin(cap, BaseFilteredSqlQueryModel::MaxRows));
            result.ok = BaseFilteredSqlQueryModel::takeRows(query, result.rows, cap);
        }
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, client, ticket, result] { owner->finished(client, ticket, result); },
            Qt::QueuedConnection);
    }

    // The connection to the target, made anew when the target changed.
    void use(const Target& target)
    {
        if (m_db && m_target == target)
            return;
        // Reset first, so the old connection is gone before the new one is made; a plain
        // assignment would build the new object first.
        m_db.reset();
        m_db = std::make_unique<ZURVDatabase>(target.host, target.file, target.user, target.password);
        m_target = target;
        // m_db belongs to the worker's thread and m_owner to another, so Qt queues the log lines
        // over to the owner.
        QObject::connect(m_db.get(), &ZURVDatabase::LogMsg, m_owner, &JournalLoader::logMessage);
    }

    // Attaches ahead of the first load, which would otherwise wait for it.
    void prepare(const Target& target)
    {
        use(target);
        m_db->checkConnection();
    }

    void close() { m_db.reset(); }

private:
    JournalLoader* m_owner;
    Target m_target;
    std::unique_ptr<ZURVDatabase> m_db;
};

namespace {
// The database the GUI's connection names now (it follows a change of database).
JournalLoaderWorker::Target targetOf(const ZURVDatabase* database)
{
    // Copied on the calling thread, so the worker gets plain strings and does not touch the GUI's
    // connection.
    return {database->db.hostName(), database->db.databaseName(), database->db.userName(), database->db.password()};
}
} // namespace

JournalLoader::JournalLoader(ZURVDatabase* database, QObject* parent)
    : QObject(parent), m_database(database), m_thread(new QThread(this)), m_worker(new JournalLoaderWorker(this))
{
    qRegisterMetaType<JournalRows>();
    if (database)
        connect(this, &JournalLoader::logMessage, database, &ZURVDatabase::LogMsg);
    m_thread->setObjectName(QStringLiteral("journal loader"));
    // A QObject with a parent cannot change threads, hence the worker has none and the destructor
    // deletes it.
    m_worker->moveToThread(m_thread);
    m_thread->start();
    if (database) {
        QMetaObject::invokeMethod(
            m_worker, [w = m_worker, target = targetOf(database)] { w->prepare(target); }, Qt::QueuedConnection);
    }
}

JournalLoader::~JournalLoader()
{
    // The connection closes on its own thread; a load still running ends first.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

// Example: loads 5 and 6 of one client are posted in turn. If 5 has not begun, run() drops it; if
// it is already reading, finished() drops its rows, and only 6 is emitted.
int JournalLoader::load(const void* client, const QString& sql, const QVariantList& values, int cap)
{
    const int ticket = ++m_nextTicket;
    {
        QMutexLocker locker(&m_lock);
        m_newest[client] = ticket;
    }
    m_done.remove(client);
    const JournalLoaderWorker::Target target = m_database ? targetOf(m_database) : JournalLoaderWorker::Target();
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, client, ticket, target, sql, values, cap] { w->run(client, ticket, target, sql, values, cap); },
        Qt::QueuedConnection);
    return ticket;
}

bool JournalLoader::isBusy(const void* client) const
{
    QMutexLocker locker(&m_lock);
    return m_newest.contains(client) && !m_done.contains(client);
}

bool JournalLoader::isNewest(const void* client, int ticket) const
{
    QMutexLocker locker(&m_lock);
    // An unknown client yields 0, which matches no ticket as the numbers start at 1.
    return m_newest.value(client) == ticket;
}

void JournalLoader::finished(const void* client, int ticket, const JournalRows& result)
{
    if (!isNewest(client, ticket))
        return;
    m_done.insert(client);
    emit loaded(client, ticket, result);
}

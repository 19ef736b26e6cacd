#pragma once

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

class CZURVDatabase;

// Helpers for tests against real Firebird databases: embedded Classic mode, the built-in
// database restored and patched in a scratch folder, child tools and the private server.
namespace FbTest {

// Classic-mode embedded engine with a private lock folder for this process (children inherit
// it); call in initTestCase before any database call. Returns false with a reason when the
// embedded engine cannot be used here.
bool prepareEmbedded(QString* reason = nullptr);

struct ToolResult
{
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray output; // standard output and error together
    // Why it failed, for a message: not started, ran past its limit, or its exit code.
    QString failure() const;
};
// Runs a Firebird tool (gbak, gfix, isql-fb, fbstat) with the test environment; the limit is
// as on an idle machine and grows with the time-out scale.
ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QByteArray& input = QByteArray(), int timeoutMs = 60000);

// Restores the built-in backup ":/DB/REZE.fbk" into the file with gbak -c (replacing it).
// Test databases write asynchronously unless asked otherwise: tests never survive a crash.
// Returns an empty text on success, else what went wrong.
QString restoreBuiltIn(const QString& targetFile, bool asyncWrites = true);

struct ServerInfo;

// Opens the file (embedded, or through the server when one is given) and runs the collector's
// patch runner on it; the log lines it wrote go to *log. Returns the level afterwards (-1 when
// the database could not be opened).
int patchDatabase(const QString& file, QStringList* log = nullptr, const ServerInfo* server = nullptr);

// The highest patch the linked patch set carries (the level a patched database reaches).
int highestCarriedPatch();

// Restores and patches once per process into a template, then copies it to the file: the
// cheap way to a database at the highest carried level.
QString makePatchedDatabase(const QString& targetFile);

// Records the log lines of a database object.
class LogCollector : public QObject
{
    Q_OBJECT
public:
    explicit LogCollector(CZURVDatabase* db);
    QStringList lines;
    QList<int> levels;
    bool contains(const QString& text) const { return lines.contains(text); }
    int indexOf(const QString& text, int from = 0) const { return lines.indexOf(text, from); }
    void clear() { lines.clear(); levels.clear(); }
};

// The private server of the CTest fixture.
struct ServerInfo
{
    bool available = false;
    QString skipReason;
    QString host;     // "127.0.0.1/<port>": a host name for the connection
    int port = 0;
    QString user;
    QString password;
    QString dataDir;  // where its databases go
};
ServerInfo serverInfo();
// The server that the fixture program started in the folder.
ServerInfo serverInfoIn(const QString& dir);

// A Firebird server of the test's own, started by the fixture program in a scratch folder and
// stopped with the object: for a test where the CTest fixture's server cannot be reached (a
// network namespace of its own).
class PrivateServer
{
public:
    PrivateServer() = default;
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    // Starts it and waits until it listens; available false, with the reason, when it does not.
    ServerInfo Start();

private:
    QTemporaryDir m_dir;
    bool m_started = false;
};

// A fresh connection name for tests that open several databases in one process.
QString uniqueConnectionName(const QString& base);

// One statement in its own transaction on the object's connection; true when it committed.
bool runStatement(CZURVDatabase* db, const QString& sql, QVector<QVariant> binds = {});
// The first column of the first row, or an invalid value.
QVariant firstValue(CZURVDatabase* db, const QString& sql, QVector<QVariant> binds = {});

// Row locks for a test that holds a writer back: the update runs in a new transaction of db,
// which is left open for the caller to end. A concurrent write of the same rows makes it fail
// ("update conflicts with concurrent update") while the test is taking the hold; it is tried
// again until it goes through or timeoutMs (scaled) have passed. False, with the errors seen
// and the number of tries, when it never went through.
bool holdRows(QSqlDatabase& db, const QString& update, int timeoutMs, QString* error = nullptr);

} // namespace FbTest

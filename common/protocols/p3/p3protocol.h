#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// P3: monitoring between the collector (server) and the control programs. Every packet is one
// TPKT payload beginning with a 9-byte head: code (u8), cmdID (u32), counter (u32). Integers
// are little-endian; a text is a u16 count and its bytes (UTF-8, the version text Latin-1).
// Readers take the whole payload, head included, and stop at the first missing required
// field; a text is read up to its first zero byte. A count larger than what remains refuses
// the request (not read cut to what remains: a cut name would name another backup file or
// option). Write appends the whole packet.
namespace P3Protocol {

constexpr int P3HeadSize = 9;

// Control program to collector.
enum P3RequestCode : quint8 {
    P3_REQ_KEEP_ALIVE = 0,
    P3_REQ_REBUILD_SE = 1,
    P3_REQ_SAVE_OPTION = 2,
    P3_REQ_DB_OPERATION = 3,
    P3_REQ_BACKUP_LIST = 4,
    P3_REQ_RESTORE = 5,
    P3_REQ_RESYNC = 6,
    P3_REQ_VERSION = 7
};

// Collector to control program.
enum P3PacketCode : quint8 {
    P3_COLLECTOR_STATUS = 0,
    P3_RE_STATUS = 1,
    P3_INDICATOR_STATUS = 2,
    P3_SE_OPERATION = 3,
    P3_DB_STATUS = 4,
    P3_DB_OPTIONS = 5,
    P3_DB_OPERATION_STATUS = 6,
    P3_DB_BACKUP_LIST = 7,
    P3_DB_RESYNC_STATUS = 8,
    P3_VERSION = 9
};

enum ECollectorStatus : quint8 {
    csInitializing = 0,
    csStandalone = 1,
    csMain = 2,
    csStandbySync = 3,
    csStandby = 4
};

enum DbOperationType : quint8 {
    dbOpBackup = 0,          // backup, then the backup file is archived
    dbOpRestore = 1,
    dbOpRegeneration = 2,    // backup followed by a restore from it
    dbOpBackupOnly = 3,      // backup without the archiving
    dbOpArchive = 4,
    dbOpUnarchive = 5,
    dbOpSweep = 6,
    dbOpEventLogCleanup = 7,
    dbOpDataInit = 8,
    // Code 6 to the requester of an option write the collector refused (status dbStStartFailed):
    // its text is "<option>: <reason>", not a backup file name.
    dbOpOptionRefused = 255
};

enum DbOperationStatus : quint8 {
    dbStStarted = 0,
    dbStStartFailed = 1,
    dbStFinishedOk = 2,
    dbStFinishedWithErrors = 3,
    dbStAlreadyRunning = 4
};

enum P3DBState : quint8 {
    dbsConnected = 0,
    dbsFailure = 1,
    dbsRegeneration = 2,
    dbsNoData = 255          // what a client holds before its first code 4
};

enum P3ResyncResult : quint8 {
    rsRunning = 0,
    rsQueued = 1,
    rsFailed = 2,
    rsCompleted = 3
};

enum P3ResyncError : quint8 {
    rsErrNone = 0,
    rsErrPreparing = 1,
    rsErrStandby = 2,
    rsErrNoRedundancy = 3
};

// Bits of P3DBStatus::flags.
constexpr quint8 P3DBFlagRegenerationRequired = 0x01;
constexpr quint8 P3DBFlagSyncRunning = 0x08;

struct P3Head
{
    quint8 code = 0;
    quint32 cmdID = 0;
    quint32 counter = 0;

    void Write(QByteArray& packet) const;
    // False when fewer than 9 bytes are there.
    static bool Read(const QByteArray& packet, P3Head& head);
};

// ---- requests ----

// Code 0. The period is optional on the wire: 10000 when absent or cut.
struct P3KeepAlive
{
    static constexpr quint16 DefaultPeriodMs = 10000;
    quint32 cmdID = 0;
    bool hasPeriod = true;
    quint16 periodMs = DefaultPeriodMs;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3KeepAlive& rec);
};

// Code 1. The change code is optional on the wire: 0 when absent.
struct P3RebuildRequest
{
    quint32 cmdID = 0;
    quint32 seId = 0;
    bool hasChangeCode = true;
    quint8 changeCode = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3RebuildRequest& rec);
};

// Code 3.
struct P3DbOperationRequest
{
    quint32 cmdID = 0;
    quint8 operation = dbOpBackup;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3DbOperationRequest& rec);
};

// Code 5.
struct P3RestoreRequest
{
    quint32 cmdID = 0;
    QString fileName;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3RestoreRequest& rec);
};

// Codes 4, 6 and 7 carry the head alone.
struct P3BareRequest
{
    quint8 code = P3_REQ_BACKUP_LIST;
    quint32 cmdID = 0;

    void Write(QByteArray& packet) const;
};

// ---- collector packets ----

// Code 0.
struct P3CollectorStatus
{
    quint32 cmdID = 0;
    quint32 counter = 0;
    quint8 status = csInitializing;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3CollectorStatus& rec);
};

// Code 1. The scanner's SE-status change flag does not travel.
struct P3REStatus
{
    quint32 counter = 0;
    quint32 seId = 0;
    quint32 reId = 0;
    quint8 seStatus = 0;
    quint8 reStatus = 0;
    QString description;
    quint64 logId = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3REStatus& rec);
};

// Code 2.
struct P3IndicatorStatus
{
    quint32 counter = 0;
    quint32 seId = 0;
    quint32 indicatorId = 0;
    QString value;
    quint64 logId = 0;
    quint8 status = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3IndicatorStatus& rec);
};

// Code 3: a system element changed; its counter is always 0.
struct P3SEOperation
{
    quint8 operation = 0;
    quint32 seId = 0;
    quint8 changeCode = 0;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3SEOperation& rec);
};

// Code 4: the 68-byte database status record. On the wire state 0 carries all 68 bytes,
// states 1 and 2 end after their one-byte detail (11 bytes), any other state after the
// state byte (10 bytes).
struct P3DBStatus
{
    static constexpr int FullSize = 68;
    quint8 code = P3_DB_STATUS;
    quint32 cmdID = 0;
    quint32 counter = 0;
    quint8 state = dbsFailure;
    // State 1: the error code; state 2: the regeneration stage (0 backup, 1 restore, 2 update,
    // 3 reconnection, 4 sweep, 5 unpacking).
    quint8 detail = 255;
    // State 0 only.
    quint64 creationTime = 0;      // ms since the epoch, UTC
    quint64 pageSize = 0;
    quint64 pages = 0;
    quint64 newestBackupTime = 0;  // ms since the epoch, 0 without backups
    quint64 oldestTransaction = 0;
    quint64 oldestActiveTransaction = 0;
    quint64 nextTransaction = 0;
    quint8 flags = 0;
    quint8 reserved = 0;

    // Wire size for the state.
    int WireSize() const;
    void Write(QByteArray& packet) const;
    // Needs the head and the state, and the fields that state carries.
    static bool Read(const QByteArray& packet, P3DBStatus& rec);
};

// Code 5 from the collector and request 2 to it: option name, value and type, each the bytes
// of a UTF-8 text (read up to a zero byte).
struct P3DBOptions
{
    quint8 code = P3_DB_OPTIONS;
    quint32 cmdID = 0;
    quint32 counter = 0;
    QByteArray name;
    QByteArray value;
    QByteArray type;

    void Write(QByteArray& packet) const;
    // Any code: the caller has dispatched on it already.
    static bool Read(const QByteArray& packet, P3DBOptions& rec);
};

// Code 6.
struct P3DBOperationStatus
{
    quint32 counter = 0;
    quint8 operation = dbOpBackup;
    quint8 status = dbStStarted;
    QString text;  // the backup file name, or the operation's information text

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3DBOperationStatus& rec);
};

// Code 7: "name|size" entries joined by ",".
struct P3DBBackupList
{
    quint32 counter = 0;
    QString list;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3DBBackupList& rec);
};

// Code 8.
struct P3DBReSYNCStatus
{
    quint32 cmdID = 0;
    quint32 counter = 0;
    quint8 result = rsFailed;
    quint8 error = rsErrNoRedundancy;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3DBReSYNCStatus& rec);
};

// Code 9: the text travels as Latin-1.
struct P3Version
{
    quint32 cmdID = 0;
    quint32 counter = 0;
    QString text;

    void Write(QByteArray& packet) const;
    static bool Read(const QByteArray& packet, P3Version& rec);
};

} // namespace P3Protocol

Q_DECLARE_METATYPE(P3Protocol::DbOperationType)
Q_DECLARE_METATYPE(P3Protocol::DbOperationStatus)
Q_DECLARE_METATYPE(P3Protocol::P3DBStatus)

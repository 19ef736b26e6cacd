#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace P3Protocol {

// Database maintenance operations, carried over P3 and in the collector's status signals.
enum DbOperationType : quint8
{
    DbOpBackup = 0,            // followed by packing of the backup file
    DbOpRestore = 1,
    DbOpRegeneration = 2,      // a backup followed by a restore from it
    DbOpBackupNoPack = 3,
    DbOpPack = 4,
    DbOpUnpack = 5,
    DbOpOptimisation = 6,      // sweep
    DbOpLogCleanup = 7,
    DbOpDataInitialisation = 8,
};

// Progress of one maintenance operation.
enum DbOperationStatus : quint8
{
    DbOpStarted = 0,
    DbOpStartFailed = 1,
    DbOpFinished = 2,
    DbOpFinishedWithErrors = 3,
    DbOpAlreadyRunning = 4,
};

} // namespace P3Protocol

Q_DECLARE_METATYPE(P3Protocol::DbOperationType)
Q_DECLARE_METATYPE(P3Protocol::DbOperationStatus)

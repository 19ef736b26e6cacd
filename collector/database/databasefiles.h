#pragma once

#include <QString>

// The database file and its backups on disk: free room, replacing a file in one step, and the
// files a restore leaves beside the live database.
namespace DatabaseFiles {

// Bytes free to this program in the file system of the folder, or -1 (the reason in *error).
qint64 freeBytes(const QString& folder, QString* error);

// rename(2): `to` is replaced in one step, so that it names the old file or the new one at every
// moment, never none (a crash in between a removal and a rename left no database).
bool replace(const QString& from, const QString& to, QString* error);

// What the start found of a database file that is missing.
struct Recovery
{
    QString used;     // the file put in its place; empty: none was fit
    QString problems; // why the others were not taken, "; "-joined
};

// A live database that is missing but whose old copy or restored file a restore left beside it
// (the copy kept first, then the restored one): the first that opens as a central database takes
// its name. The caller raises the alarm.
Recovery recoverMissing(const QString& host, const QString& live, const QString& user, const QString& password);

} // namespace DatabaseFiles

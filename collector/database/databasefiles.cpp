#include "databasefiles.h"

#include "czurvdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/statvfs.h>

namespace DatabaseFiles {

qint64 freeBytes(const QString& folder, QString* error)
{
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool replace(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

Recovery recoverMissing(const QString& host, const QString& live, const QString& user, const QString& password)
{
    Recovery found;
    QStringList problems;
    // The old copy is the database as it was when its restore began: nothing written before is
    // lost, and the restore can be asked for again. The restored file comes next.
    for (const QString& candidate : {CZURVDatabase::restoreOldName(live), CZURVDatabase::restoreTempName(live)}) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isFile())
            continue;
        QString reason;
        if (!CZURVDatabase::checkRestoredDatabase(host, candidate, user, password, &reason)) {
            problems << QStringLiteral("[%1] %2").arg(candidate, reason);
            continue;
        }
        if (!replace(candidate, live, &reason)) {
            problems << QStringLiteral("[%1] cannot take its name: %2").arg(candidate, reason);
            continue;
        }
        found.used = candidate;
        break;
    }
    found.problems = problems.join(QStringLiteral("; "));
    return found;
}

} // namespace DatabaseFiles

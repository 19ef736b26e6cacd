#pragma once

#include <QFile>
#include <QString>
#include <unistd.h>

// Puts a built program at target, where a test runs it from a scratch folder of its own: a hard
// link where the file system allows one, else a copy with the program's permissions. The
// sanitized programs are large; a copy per case costs seconds of disk on a busy machine and
// keeps a fresh file out of the page cache.
inline bool PlaceProgram(const QString& binary, const QString& target)
{
    if (::link(QFile::encodeName(binary).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(binary, target) && QFile::setPermissions(target, QFile::permissions(binary));
}

/*
 * Provides the steps that stage and install a file: a complete owner-only copy, a rename over the
 * target, and a check for names without a path.
 */
#include "p1/setupfiles.h"

#include <QFile>
#include <QSaveFile>

#include "files/savefilecommit.h"

#include <cstdio>

namespace P1ProtocolNamespace {
namespace SetupFiles {

bool CopyOwnerOnly(QIODevice& source, const QString& path)
{
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    // Before any byte is written, so no content is ever readable by others.
    if (!target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray block;
    while (!(block = source.read(65536)).isEmpty()) {
        // Returning early leaves the QSaveFile uncommitted, so its temporary file is discarded and
        // path keeps what it had.
        if (target.write(block) != block.size())
            return false;
    }
    return CommitSaveFile(target);
}

bool ReplaceFile(const QString& from, const QString& to)
{
    // A rename works only within one file system, which holds for staged files since they lie
    // beside their target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace SetupFiles
} // namespace P1ProtocolNamespace

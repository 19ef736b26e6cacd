#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

namespace TestSupport {

// The private folders ("open_basedir=.../zedi-php-XXXXXX") of the status evaluators a collector
// process runs as its children. A test that kills the collector removes them afterwards, as the
// collector's own stop would have.
inline QStringList EvaluatorFoldersOf(qint64 pid)
{
    QStringList folders;
    const QStringList tasks = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : children.readAll().split(' ')) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(child.trimmed())));
            if (child.trimmed().isEmpty() || !cmdline.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& arg : cmdline.readAll().split('\0')) {
                const QString folder = QFile::decodeName(arg.mid(int(qstrlen("open_basedir="))));
                if (arg.startsWith("open_basedir=") && QFileInfo(folder).fileName().startsWith(QLatin1String("zedi-php-")))
                    folders << folder;
            }
        }
    }
    return folders;
}

// Every process, whoever its parent, whose command line runs an evaluator from the folder.
inline QList<qint64> ProcessesRunningFrom(const QString& folder)
{
    QList<qint64> found;
    const QByteArray wanted = "open_basedir=" + QFile::encodeName(folder);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

inline void RemoveFolders(const QStringList& folders)
{
    for (const QString& folder : folders)
        QDir(folder).removeRecursively();
}

} // namespace TestSupport

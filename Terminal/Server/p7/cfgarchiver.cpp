#include "p7/cfgarchiver.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "files/savefilecommit.h"

#include "archive/ziparchive.h"

using ZipArchive::CZipArchiveReader;
using ZipArchive::CZipArchiveWriter;

CFGArchiver::CFGArchiver(QObject* parent)
    : QObject(parent)
{
}

void CFGArchiver::addFile(const QString& path)
{
    if (!m_items.contains(path))
        m_items.append(path);
}

void CFGArchiver::addDirectory(const QString& path)
{
    QString dir = path;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // A link is listed as it is and never walked (write leaves it out): one to a folder above
    // put that folder's files in again at every level, and one to a file elsewhere carried a
    // file from outside the configuration.
    if (QFileInfo(path).isSymLink()) {
        addFile(path);
        return;
    }
    bool empty = true;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString entry = it.next();
        empty = false;
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            addDirectory(entry);
        else
            addFile(entry);
    }
    if (empty)
        addFile(dir);
}

bool CFGArchiver::write(const QString& archivePath)
{
    m_leftOut.clear();
    CZipArchiveWriter writer;
    if (!writer.Open(archivePath))
        return false;

    QString base = QFileInfo(archivePath).absolutePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    auto relative = [&base](QString path) { return path.remove(base); };

    // Entry times are the files' own, so an unchanged configuration rebuilds into the same bytes.
    auto seconds = [](const QFileInfo& info) { return info.lastModified().toSecsSinceEpoch(); };

    // What the reader would refuse, or cannot be read, is left out and told: one file never
    // costs the whole archive.
    const auto leaveOut = [this](const QString& path, const QString& why) { m_leftOut.append(qMakePair(path, why)); };
    QStringList dirEntries;
    auto addDirEntry = [&](const QString& absoluteDir, const QFileInfo& info) {
        const QString name = relative(absoluteDir);
        if (name.isEmpty() || name == QLatin1String("/") || dirEntries.contains(name))
            return;
        if (writer.AddDirectory(name, info.permissions(), seconds(info)))
            dirEntries.append(name);
        else
            leaveOut(absoluteDir, writer.ErrorString());
    };

    for (const QString& item : m_items) {
        const QFileInfo info(item);
        if (info.isSymLink()) {
            leaveOut(item, QStringLiteral("a link, not followed"));
            continue;
        }
        if (info.isDir()) {
            addDirEntry(info.absoluteFilePath() + QLatin1Char('/'), info);
            continue;
        }
        if (!info.exists())
            continue; // a missing file is simply not part of the configuration
        const QString dir = info.absolutePath() + QLatin1Char('/');
        const QString name = relative(dir) + info.fileName();
        const QString refusal = writer.Refusal(name, info.size());
        if (!refusal.isEmpty()) {
            leaveOut(item, refusal);
            continue;
        }
        QFile file(item);
        if (!file.open(QIODevice::ReadOnly)) {
            leaveOut(item, file.errorString());
            continue;
        }
        if (dir != base)
            addDirEntry(dir, QFileInfo(info.absolutePath()));
        if (!writer.AddFile(name, file.readAll(), info.permissions(), seconds(info)))
            leaveOut(item, writer.ErrorString());
    }
    return writer.Close();
}

namespace {

QString WithoutTrailingSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool IsInside(const QString& root, const QString& path)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Follows the entry's path on disk as it is now: every part that exists must resolve inside
// the destination (a link already on disk may not lead out), and what is missing will be made
// as plain directories and files.
bool ResolvesInside(const QString& root, const QString& path, bool isDir)
{
    QString current = root;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QFileInfo info(current + QLatin1Char('/') + parts.at(i));
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath(); // empty for a dangling link
            if (target.isEmpty() || !IsInside(root, target))
                return false;
            current = target;
        } else if (info.exists()) {
            current = info.absoluteFilePath();
        } else {
            return true;
        }
        const bool last = i == parts.size() - 1;
        const QFileInfo resolved(current);
        if ((!last || isDir) ? !resolved.isDir() : resolved.isDir())
            return false;
    }
    return true;
}

} // namespace

bool extractArchive(const QString& archivePath, const QString& destination, const ArchiveEntryFilter& accept)
{
    if (!QFileInfo(archivePath).isFile()) {
        qInfo().noquote() << QStringLiteral("Archive [%1] is not found").arg(archivePath);
        return false;
    }
    auto finish = [&archivePath](bool ok) {
        qInfo().noquote() << QStringLiteral("Archive [%1] extracted - %2").arg(archivePath, ok ? "OK" : "FAIL");
        return ok;
    };

    CZipArchiveReader reader;
    if (!reader.Open(archivePath)) {
        qInfo().noquote() << QStringLiteral("Archive [%1] refused: %2").arg(archivePath, reader.ErrorString());
        return finish(false);
    }
    const QVector<ZipArchive::Entry>& entries = reader.Entries();
    qInfo() << "Number of items in the zip archive =" << entries.size();

    const QDir dest(destination);
    const QString root = dest.canonicalPath();
    bool ok = !root.isEmpty();
    for (const ZipArchive::Entry& entry : entries) {
        if (entry.isSymLink)
            qInfo() << "SymLink:" << entry.name;
        else if (entry.isDir)
            qInfo() << "Dir:" << entry.name;
        else
            qInfo() << "File:" << entry.name << entry.size;

        // The configuration never holds links: an earlier link would change what a later
        // path means on disk.
        const QString path = WithoutTrailingSlash(entry.name);
        bool entryOk = !entry.isSymLink && ZipArchive::EntryNameIsSafe(path) && !root.isEmpty()
            && ResolvesInside(root, path, entry.isDir);
        if (entryOk && accept)
            entryOk = accept(path, entry.isDir);
        if (!entryOk) {
            qInfo().noquote() << QStringLiteral("Refused entry [%1]").arg(entry.name);
            ok = false;
        }
    }

    // Every entry must read back whole (sizes and CRCs) before anything is written.
    for (int i = 0; ok && i < entries.size(); ++i) {
        if (entries.at(i).isDir)
            continue;
        if (!reader.Read(i, [](const char*, qint64) { return true; })) {
            qInfo().noquote() << QStringLiteral("Corrupt entry: %1").arg(reader.ErrorString());
            ok = false;
        }
    }

    if (ok) {
        for (const ZipArchive::Entry& entry : entries) {
            if (entry.isDir && !QDir(root).mkpath(WithoutTrailingSlash(entry.name)))
                ok = false;
        }
        for (int i = 0; i < entries.size(); ++i) {
            const ZipArchive::Entry& entry = entries.at(i);
            if (entry.isDir)
                continue;
            const QString target = root + QLatin1Char('/') + entry.name;
            if (!QDir(root).mkpath(QFileInfo(target).absolutePath())) {
                ok = false;
                continue;
            }
            // Written beside the target and renamed over it: a failure leaves the old file whole.
            QSaveFile file(target);
            file.setDirectWriteFallback(false);
            bool written = file.open(QIODevice::WriteOnly)
                && reader.Read(i, [&file](const char* bytes, qint64 n) { return file.write(bytes, n) == n; });
            written = written && CommitSaveFile(file);
            if (!written) {
                file.cancelWriting();
                ok = false;
                continue;
            }
            // Our own files stay writable, whatever the archive says, so the next unpack succeeds.
            if (entry.permissions)
                QFile::setPermissions(target, entry.permissions | QFile::ReadOwner | QFile::WriteOwner);
        }
    }
    return finish(ok);
}

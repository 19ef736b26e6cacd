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
#include "protocols/p7/p7protocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ZipArchive::CZipArchiveReader;
using ZipArchive::CZipArchiveWriter;

namespace {

// The archive reaches the other positions through the collector, which takes an upload of at
// most its "P7/MaxConfigSize": an archive past it would carry nothing at all.
ZipArchive::Limits ConfigurationLimits()
{
    ZipArchive::Limits limits;
    limits.maxArchiveSize = P7Protocol::P7DefaultMaxConfigBytes;
    return limits;
}

// Opens the file at `relative` below the folder `base` for reading without following a link on
// the way, the folders' included: what the listing saw as a file may have been swapped for a
// link since. Anything but a regular file is refused before it is read (a FIFO holds its reader
// until a writer comes, a device may never end). -1 and why when refused.
int OpenPlainFile(const QString& base, const QString& relative, struct stat* st, QString* why)
{
    int dir = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int i = 0; dir >= 0 && i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        const int next = ::openat(dir, QFile::encodeName(parts.at(i)).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (last ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY));
        const int error = errno;
        ::close(dir);
        dir = next;
        if (dir < 0) {
            *why = error == ELOOP || error == ENOTDIR ? QStringLiteral("a link, not followed")
                                                      : QString::fromLocal8Bit(std::strerror(error));
            return -1;
        }
    }
    if (dir < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::fstat(dir, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(dir);
        *why = QStringLiteral("not a regular file");
        return -1;
    }
    return dir;
}

} // namespace

CFGArchiver::CFGArchiver(QObject* parent)
    : QObject(parent), m_limits(ConfigurationLimits())
{
}

void CFGArchiver::addFile(const QString& path)
{
    // A set beside the list: a folder of tens of thousands of files took a minute to list.
    if (!m_listed.contains(path)) {
        m_listed.insert(path);
        m_items.append(path);
    }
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
    // In the order of their names, not the file system's: at an archive's bounds the same files
    // go and the same stay out at every rebuild.
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                          QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            addDirectory(entry.filePath());
        else
            addFile(entry.filePath());
    }
    if (entries.isEmpty())
        addFile(dir);
}

bool CFGArchiver::write(const QString& archivePath)
{
    m_leftOut.clear();
    CZipArchiveWriter writer(m_limits);
    if (!writer.Open(archivePath))
        return false;

    QString base = QFileInfo(archivePath).absolutePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    auto relative = [&base](const QString& path) { return path.startsWith(base) ? path.mid(base.size()) : path; };

    // Entry times are the files' own, so an unchanged configuration rebuilds into the same bytes.
    auto seconds = [](const QFileInfo& info) { return info.lastModified().toSecsSinceEpoch(); };

    // What the reader would refuse, or cannot be read, is left out and told: one file never
    // costs the whole archive.
    const auto leaveOut = [this](const QString& path, const QString& why) { m_leftOut.append(qMakePair(path, why)); };
    QSet<QString> dirEntries;
    auto addDirEntry = [&](const QString& absoluteDir, const QFileInfo& info) {
        const QString name = relative(absoluteDir);
        if (name.isEmpty() || name == QLatin1String("/") || dirEntries.contains(name))
            return;
        if (writer.AddDirectory(name, info.permissions(), seconds(info)))
            dirEntries.insert(name);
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
            // Listed as a folder of its own only when nothing in it was: empty, or not readable.
            if (!QDir(item).isReadable())
                leaveOut(item, QStringLiteral("a folder that cannot be read"));
            else
                addDirEntry(info.absoluteFilePath() + QLatin1Char('/'), info);
            continue;
        }
        if (!info.exists())
            continue; // a missing file is simply not part of the configuration
        const QString dir = info.absolutePath() + QLatin1Char('/');
        const QString name = relative(dir) + info.fileName();
        QString refusal = writer.Refusal(name, info.size());
        if (!refusal.isEmpty()) {
            leaveOut(item, refusal);
            continue;
        }
        struct stat st;
        const int fd = OpenPlainFile(base, name, &st, &refusal);
        if (fd < 0) {
            leaveOut(item, refusal);
            continue;
        }
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            leaveOut(item, file.errorString());
            continue;
        }
        // What the file held when opened (within an entry's bound, see Refusal), whole: a file
        // written meanwhile would go cut.
        const QByteArray data = file.read(qMin<qint64>(qint64(st.st_size), m_limits.maxEntrySize) + 1);
        struct stat after;
        if (file.error() != QFileDevice::NoError) {
            leaveOut(item, file.errorString());
            continue;
        }
        if (::fstat(fd, &after) != 0 || after.st_size != st.st_size || after.st_mtim.tv_sec != st.st_mtim.tv_sec
            || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec || data.size() != st.st_size) {
            leaveOut(item, QStringLiteral("changed while it was read"));
            continue;
        }
        if (dir != base)
            addDirEntry(dir, QFileInfo(info.absolutePath()));
        if (!writer.AddFile(name, data, info.permissions(), seconds(info)))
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

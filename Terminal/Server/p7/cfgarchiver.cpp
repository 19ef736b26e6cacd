#include "p7/cfgarchiver.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtGui/private/qzipreader_p.h>
#include <QtGui/private/qzipwriter_p.h>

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
    bool empty = true;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString entry = it.next();
        empty = false;
        if (it.fileInfo().isDir())
            addDirectory(entry);
        else
            addFile(entry);
    }
    if (empty)
        addFile(dir);
}

bool CFGArchiver::write(const QString& archivePath)
{
    QZipWriter writer(archivePath, QIODevice::WriteOnly | QIODevice::Truncate);
    if (writer.status() != QZipWriter::NoError)
        return false;
    writer.setCompressionPolicy(QZipWriter::AutoCompress);

    QString base = QFileInfo(archivePath).absolutePath();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    auto relative = [&base](QString path) { return path.remove(base); };

    QStringList dirEntries;
    auto addDirEntry = [&](const QString& absoluteDir, QFile::Permissions permissions) {
        const QString name = relative(absoluteDir);
        if (name.isEmpty() || name == QLatin1String("/") || dirEntries.contains(name))
            return;
        dirEntries.append(name);
        writer.setCreationPermissions(permissions);
        writer.addDirectory(name);
    };

    for (const QString& item : m_items) {
        const QFileInfo info(item);
        if (info.isDir()) {
            addDirEntry(info.absoluteFilePath() + QLatin1Char('/'), info.permissions());
            continue;
        }
        QFile file(item);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString dir = info.absolutePath() + QLatin1Char('/');
        if (dir != base)
            addDirEntry(dir, QFileInfo(info.absolutePath()).permissions());
        writer.setCreationPermissions(info.permissions());
        writer.addFile(relative(dir) + info.fileName(), file.readAll());
    }
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

namespace {

bool EntryPathIsSafe(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QString WithoutTrailingSlash(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

bool extractArchive(const QString& archivePath, const QString& destination, const ArchiveEntryFilter& accept)
{
    QZipReader reader(archivePath);
    if (!reader.exists()) {
        qInfo().noquote() << QStringLiteral("Archive [%1] is not found").arg(archivePath);
        return false;
    }

    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    qInfo() << "Number of items in the zip archive =" << entries.size();
    const QDir dest(destination);
    const QString destRoot = QDir::cleanPath(dest.absolutePath()) + QLatin1Char('/');
    bool ok = reader.status() == QZipReader::NoError;
    for (const QZipReader::FileInfo& entry : entries) {
        if (entry.isFile)
            qInfo() << "File:" << entry.filePath << entry.size;
        else if (entry.isDir)
            qInfo() << "Dir:" << entry.filePath;
        else if (entry.isSymLink)
            qInfo() << "SymLink:" << entry.filePath;

        const QString path = WithoutTrailingSlash(entry.filePath);
        bool entryOk = entry.isValid() && EntryPathIsSafe(path);
        if (entryOk && entry.isSymLink) {
            const QString target = QString::fromUtf8(reader.fileData(entry.filePath));
            const QString resolved = QDir::cleanPath(
                QFileInfo(dest.absoluteFilePath(path)).absolutePath() + QLatin1Char('/') + target);
            entryOk = !QDir::isAbsolutePath(target) && (resolved + QLatin1Char('/')).startsWith(destRoot);
        }
        if (entryOk && accept)
            entryOk = accept(path, entry.isDir);
        if (!entryOk) {
            qInfo().noquote() << QStringLiteral("Refused entry [%1]").arg(entry.filePath);
            ok = false;
        }
    }

    // Checked as a whole first, so that a refused archive leaves the destination untouched.
    if (ok) {
        for (const QZipReader::FileInfo& entry : entries) {
            if (entry.isDir && !dest.mkpath(WithoutTrailingSlash(entry.filePath)))
                ok = false;
        }
        for (const QZipReader::FileInfo& entry : entries) {
            if (entry.isDir)
                continue;
            const QString target = dest.absoluteFilePath(entry.filePath);
            if (!dest.mkpath(QFileInfo(target).absolutePath())) {
                ok = false;
                continue;
            }
            if (entry.isSymLink) {
                QFile::remove(target);
                ok = QFile::link(QString::fromUtf8(reader.fileData(entry.filePath)), target) && ok;
                continue;
            }
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(reader.fileData(entry.filePath)) != entry.size) {
                ok = false;
                continue;
            }
            file.close();
            // Our own files stay writable, whatever the archive says, so the next unpack succeeds.
            if (entry.permissions)
                file.setPermissions(entry.permissions | QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    qInfo().noquote() << QStringLiteral("Archive [%1] extracted - %2").arg(archivePath, ok ? "OK" : "FAIL");
    reader.close();
    return ok;
}

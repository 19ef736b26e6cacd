#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Builds a zip archive of a list of files and directories. Entry names are relative to the
// archive's own directory; every directory on the way gets one directory entry, an empty
// directory is stored as a directory entry of its own.
class CFGArchiver : public QObject
{
    Q_OBJECT
public:
    explicit CFGArchiver(QObject* parent = nullptr);

    // Listed once; a missing file is skipped by write.
    void addFile(const QString& path);
    // Everything below the directory; the directory itself when it holds nothing.
    void addDirectory(const QString& path);
    bool write(const QString& archivePath);

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};

// Decides whether an entry (its path inside the archive, without a trailing "/") may be unpacked.
using ArchiveEntryFilter = std::function<bool(const QString& entryPath, bool isDirectory)>;

// Unpacks the archive into the destination directory, overwriting files of the same names.
// Nothing is written when any entry is refused (an absolute path, a "." or ".." component, a
// link entry of any kind, a path that leads outside the destination on disk, an entry the
// filter rejects) or does not read back whole, or when the archive is corrupt or larger than
// the limits of ZipArchive::Limits.
bool extractArchive(const QString& archivePath, const QString& destination,
                    const ArchiveEntryFilter& accept = ArchiveEntryFilter());

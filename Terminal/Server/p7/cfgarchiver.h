#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "archive/ziparchive.h"

// Builds a zip archive of a list of files and directories. Entry names are relative to the
// archive's own directory; every directory on the way gets one directory entry, an empty
// directory is stored as a directory entry of its own. Links are not followed (nor a folder on
// the way that became one since the listing), only regular files are read, and what
// extractArchive would refuse, or the collector's upload would, is left out (see leftOut).
class CFGArchiver : public QObject
{
    Q_OBJECT
public:
    explicit CFGArchiver(QObject* parent = nullptr);

    // Listed once; a missing file is skipped by write.
    void addFile(const QString& path);
    // Everything below the directory; the directory itself when it holds nothing.
    void addDirectory(const QString& path);
    // False only when the archive itself cannot be written.
    bool write(const QString& archivePath);

    const QStringList& items() const { return m_items; }
    // What the last write left out, each path with the reason: a link, a name or a size the
    // archive cannot carry (an archive of at most P7Protocol::P7DefaultMaxConfigBytes), a file
    // that is not a regular one, cannot be read or changed while read.
    const QList<QPair<QString, QString>>& leftOut() const { return m_leftOut; }

private:
    ZipArchive::Limits m_limits;
    QStringList m_items;
    QSet<QString> m_listed;
    QList<QPair<QString, QString>> m_leftOut;
};

// Decides whether an entry (its path inside the archive, without a trailing "/") may be unpacked.
using ArchiveEntryFilter = std::function<bool(const QString& entryPath, bool isDirectory)>;

// Unpacks the archive into the destination directory, overwriting files of the same names.
// Nothing is written when any entry is refused (a name ZipArchive::EntryNameIsSafe refuses, a
// link entry of any kind, a path that leads outside the destination on disk, an entry the
// filter rejects) or does not read back whole, or when the archive is corrupt or larger than
// the limits of ZipArchive::Limits.
bool extractArchive(const QString& archivePath, const QString& destination,
                    const ArchiveEntryFilter& accept = ArchiveEntryFilter());

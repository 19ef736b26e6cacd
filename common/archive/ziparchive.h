#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QVector>

#include <functional>

typedef struct zip zip_t;

// Zip archives through libzip: every size and CRC is checked, and an archive that lies about
// them is an error, never an endless read. Entries carry Unix permissions in their external
// attributes, directories end with "/".
namespace ZipArchive {

// What one archive may hold; larger entries and archives are refused before they are read.
struct Limits
{
    qint64 maxEntrySize = 64ll * 1024 * 1024;    // uncompressed bytes of one entry
    qint64 maxArchiveSize = 256ll * 1024 * 1024; // the archive file, and all entries uncompressed
    qint64 maxEntries = 65535;
};

struct Entry
{
    QString name;        // as stored, a directory with its trailing "/"
    bool isDir = false;
    bool isSymLink = false;
    QFileDevice::Permissions permissions; // empty when the archive gives none
    qint64 size = 0;           // uncompressed, as the archive declares it
    qint64 compressedSize = 0;
};

// The rule every writer and reader of archives here shares for an entry's name (a directory's
// without its trailing "/"): relative, its parts split by "/" alone and none of them empty, "."
// or ".."; no backslash (a separator to other readers, so that "..\" climbs there) and no control
// character (libzip stores none but tab, CR and LF, and a file name holding those breaks the
// lines that name voice files). A writer leaves out what fails it, a reader refuses it.
bool EntryNameIsSafe(const QString& name);

// Unix mode bits <-> Qt permissions (owner and user are the same thing here).
QFileDevice::Permissions PermissionsFromMode(quint32 mode);
quint32 ModeFromPermissions(QFileDevice::Permissions permissions);

class CZipArchiveReader
{
public:
    explicit CZipArchiveReader(const Limits& limits = Limits());
    ~CZipArchiveReader();
    CZipArchiveReader(const CZipArchiveReader&) = delete;
    CZipArchiveReader& operator=(const CZipArchiveReader&) = delete;

    // Opens and lists the archive; false (see ErrorString) for a missing, corrupt or oversized one.
    bool Open(const QString& path);
    // The same on bytes in memory; the bytes must outlive the reader.
    bool OpenData(const QByteArray& data);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

    const QVector<Entry>& Entries() const { return m_entries; }
    // The entry's bytes, checked against its declared size and CRC; false on any mismatch.
    bool Read(int index, QByteArray& data);
    // Hands the entry's bytes to sink piece by piece (nothing kept); sink returns false to stop.
    bool Read(int index, const std::function<bool(const char*, qint64)>& sink);
    QString ErrorString() const { return m_error; }

private:
    bool List();
    bool Fail(const QString& text);

    Limits m_limits;
    zip_t* m_zip = nullptr;
    QVector<Entry> m_entries;
    QString m_error;
};

// Writes what CZipArchiveReader with the same limits takes back: an entry it would refuse (a
// name EntryNameIsSafe refuses, an entry or an archive past the limits) is refused here, and the
// archive stays as it was, so that one entry that cannot be carried never costs the others.
class CZipArchiveWriter
{
public:
    explicit CZipArchiveWriter(const Limits& limits = Limits()) : m_limits(limits) {}
    ~CZipArchiveWriter();
    CZipArchiveWriter(const CZipArchiveWriter&) = delete;
    CZipArchiveWriter& operator=(const CZipArchiveWriter&) = delete;

    // Starts a new archive at path; the file appears (replacing any old one) at Close.
    bool Open(const QString& path);
    // Why an entry of that name (a directory's with its trailing "/") and size would be refused;
    // empty when it may be added. Callers may ask before they read a file.
    QString Refusal(const QString& name, qint64 size) const;
    // name without or with its trailing "/". Entry times are given so that unchanged input
    // rebuilds into the same bytes. False, with the archive unchanged, for an entry refused.
    bool AddDirectory(const QString& name, QFileDevice::Permissions permissions, qint64 mtime = 0);
    // Compressed when that makes the entry smaller, unless compress is false.
    bool AddFile(const QString& name, const QByteArray& data, QFileDevice::Permissions permissions, qint64 mtime = 0,
                 bool compress = true);
    bool Close();
    QString ErrorString() const { return m_error; }

private:
    bool Fail(const QString& text);
    // Takes back an entry added whose settings failed.
    bool Drop(qint64 index);
    static qint64 Cost(const QString& name, qint64 size);

    Limits m_limits;
    zip_t* m_zip = nullptr;
    QString m_path;
    int m_count = 0;
    // What the archive's file may come to (entries, their headers and the end record), at most.
    qint64 m_bytes = 0;
    QString m_error;
};

} // namespace ZipArchive

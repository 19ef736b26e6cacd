/*
 * Reads and writes zip archives through libzip, with the same kinds of limits on both sides. The
 * reader checks the size of the archive first, lets libzip open it, and lists all entries against
 * the limits before any data is unpacked; Read then streams one entry by its index and holds it to
 * its declared size. The writer must be opened first, judges each entry before libzip sees it, and
 * keeps a count and a worst-case byte total for that. Added entries reach the target only at
 * Close; destroying the writer earlier drops them. Methods that can fail return false and leave
 * the reason in m_error.
 */
#include "archive/ziparchive.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "files/savefilecommit.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace ZipArchive {

namespace {

// Read passes data on in pieces of at most this size, so an entry needs no more memory than this
// unless the sink collects it.
const qint64 ReadChunk = 64 * 1024;

// For failures where there is no archive handle to ask. The text is copied into a QString before
// zip_error_fini, which may free the string libzip returned.
QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString ZipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

// The file is known to exist when libzip opens it: its "No such file" means a size or offset
// of 0xFFFFFFFF that asks for a Zip64 record the archive lacks.
QString OpenErrorText(int code)
{
    if (code == ZIP_ER_NOENT)
        return QStringLiteral("Zip archive inconsistent (missing Zip64 record)");
    return ZipErrorText(code);
}

// Shorter than the end record alone: no archive at all (libzip would take it as a new, empty one).
const qint64 MinimumArchiveSize = 22;

} // namespace

// Judges a name without the closing slash of a directory: splitting "voices/" gives "voices" and
// an empty part, which is refused. Callers that hold a directory name strip the slash first, as
// Refusal does. Only whole parts are compared with the dots, so "a..b" passes while "a/../b" does
// not.
bool EntryNameIsSafe(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Sets Owner and User together, as Qt has separate flags for the file's owner and the current user
// while the mode has one set of bits. Mode 0640 gives ReadOwner, ReadUser, WriteOwner, WriteUser
// and ReadGroup. Type bits and set-id bits are ignored.
QFileDevice::Permissions PermissionsFromMode(quint32 mode)
{
    QFileDevice::Permissions p;
    if (mode & S_IRUSR) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) p |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP) p |= QFileDevice::ExeGroup;
    if (mode & S_IROTH) p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) p |= QFileDevice::WriteOther;
    if (mode & S_IXOTH) p |= QFileDevice::ExeOther;
    return p;
}

// The reverse of PermissionsFromMode: either of Owner and User is enough to set the owner bit, so
// a value that has been through both functions keeps its mode. The type bits are left at 0 for the
// caller to add.
quint32 ModeFromPermissions(QFileDevice::Permissions p)
{
    quint32 mode = 0;
    if (p & (QFileDevice::ReadOwner | QFileDevice::ReadUser)) mode |= S_IRUSR;
    if (p & (QFileDevice::WriteOwner | QFileDevice::WriteUser)) mode |= S_IWUSR;
    if (p & (QFileDevice::ExeOwner | QFileDevice::ExeUser)) mode |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (p & QFileDevice::ReadOther) mode |= S_IROTH;
    if (p & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (p & QFileDevice::ExeOther) mode |= S_IXOTH;
    return mode;
}

// ---- reader ----

CZipArchiveReader::CZipArchiveReader(const Limits& limits) : m_limits(limits) {}

CZipArchiveReader::~CZipArchiveReader() { Close(); }

// May be called repeatedly and on a reader that was not opened. m_error is left alone, which lets
// Fail set the text and then call this.
void CZipArchiveReader::Close()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_entries.clear();
}

// Used while opening and listing: a failure there closes the archive and empties the list, so no
// partly checked entries remain. Read does not use it, so one bad entry leaves the others
// readable.
bool CZipArchiveReader::Fail(const QString& text)
{
    m_error = text;
    Close();
    return false;
}

bool CZipArchiveReader::Open(const QString& path)
{
    Close();
    m_error.clear();
    const QFileInfo info(path);
    // Refuses folders as well as missing paths. OpenErrorText depends on this check when it reads
    // "No such file" as something else.
    if (!info.isFile())
        return Fail(QStringLiteral("not found"));
    // Checked before libzip parses anything, so an oversized file costs no more than a look at its
    // size.
    if (info.size() > m_limits.maxArchiveSize)
        return Fail(QStringLiteral("archive of %1 bytes is larger than %2").arg(info.size()).arg(m_limits.maxArchiveSize));
    if (info.size() < MinimumArchiveSize)
        return Fail(QStringLiteral("Not a zip archive"));
    int code = 0;
    // ZIP_CHECKCONS: the local headers must agree with the central directory.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip)
        return Fail(OpenErrorText(code));
    return List();
}

// Same checks and result as Open, for an archive in memory. The bytes are not copied (the 0 passed
// to libzip as its free flag), so the caller must keep them alive and unchanged until Close or the
// next opening.
bool CZipArchiveReader::OpenData(const QByteArray& data)
{
    Close();
    m_error.clear();
    if (data.size() > m_limits.maxArchiveSize)
        return Fail(QStringLiteral("archive of %1 bytes is larger than %2").arg(data.size()).arg(m_limits.maxArchiveSize));
    if (data.size() < MinimumArchiveSize)
        return Fail(QStringLiteral("Not a zip archive"));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    if (!source) {
        const QString text = ZipErrorText(&error);
        zip_error_fini(&error);
        return Fail(text);
    }
    // On success the archive owns the source and frees it when discarded; on failure it still
    // belongs to this method and has to be freed here.
    m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip) {
        zip_source_free(source);
        const QString text = OpenErrorText(zip_error_code_zip(&error));
        zip_error_fini(&error);
        return Fail(text);
    }
    zip_error_fini(&error);
    return List();
}

// Fills m_entries in libzip's order without skipping any, so position i in the list is also the
// index Read hands to libzip. Leaving an entry out here would make Read return the wrong data.
bool CZipArchiveReader::List()
{
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    // Tested before the list is reserved, so a huge declared count cannot ask for memory.
    if (count < 0 || count > m_limits.maxEntries)
        return Fail(QStringLiteral("%1 entries").arg(count));
    qint64 total = 0;
    m_entries.reserve(int(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
            return Fail(QString::fromUtf8(zip_strerror(m_zip)));
        // libzip marks in valid which fields it filled in; the others must not be relied on.
        const zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        if ((st.valid & needed) != needed || !st.name)
            return Fail(QStringLiteral("entry %1 without name or size").arg(i));
        Entry entry;
        entry.name = QString::fromUtf8(st.name);
        // Compared as unsigned before the casts below: a declared size of 2^63 would turn negative
        // as qint64 and slip under the limit.
        if (st.size > zip_uint64_t(m_limits.maxEntrySize))
            return Fail(QStringLiteral("entry [%1] of %2 bytes is larger than %3")
                            .arg(entry.name, QString::number(st.size), QString::number(m_limits.maxEntrySize)));
        // Sums the unpacked sizes, so many small entries that each pass the check above are still
        // bounded together. The test follows each addition, so the sum goes past the bound by at
        // most one entry.
        total += qint64(st.size);
        if (total > m_limits.maxArchiveSize)
            return Fail(QStringLiteral("entries hold more than %1 bytes").arg(m_limits.maxArchiveSize));
        entry.size = qint64(st.size);
        // Anything past the archive bound is recorded as the bound plus one, which keeps the cast
        // in range and still shows as too large. With a bound of 1000, a declared 4000000000
        // becomes 1001.
        entry.compressedSize = st.comp_size > zip_uint64_t(m_limits.maxArchiveSize) ? m_limits.maxArchiveSize + 1
                                                                                     : qint64(st.comp_size);

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) != 0)
            return Fail(QString::fromUtf8(zip_strerror(m_zip)));
        // The upper 16 bits are a Unix mode only if the entry says it was made on Unix. Otherwise
        // mode is 0: the entry is no link, is a directory only by its closing slash, and keeps its
        // default permissions.
        const quint32 mode = opsys == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        entry.isSymLink = (mode & S_IFMT) == S_IFLNK;
        // The link test wins, so a link whose name ends in a slash is not taken for a directory.
        entry.isDir = !entry.isSymLink && (entry.name.endsWith(QLatin1Char('/')) || (mode & S_IFMT) == S_IFDIR);
        if (mode & 0777)
            entry.permissions = PermissionsFromMode(mode);
        m_entries.append(entry);
    }
    return true;
}

// Streams one entry to the sink and returns true only if exactly entry.size bytes came, the sink
// took them all and libzip found no error. The sink gets data before the end is known, so after
// false the caller must throw away what it has received.
bool CZipArchiveReader::Read(int index, const std::function<bool(const char*, qint64)>& sink)
{
    if (!m_zip || index < 0 || index >= m_entries.size()) {
        m_error = QStringLiteral("no entry %1").arg(index);
        return false;
    }
    const Entry& entry = m_entries.at(index);
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        m_error = QStringLiteral("entry [%1]: %2").arg(entry.name, QString::fromUtf8(zip_strerror(m_zip)));
        return false;
    }
    QByteArray buffer(int(ReadChunk), Qt::Uninitialized);
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        // A wrong checksum also arrives here as a negative result, since libzip can compare it
        // only once the data has been read to its end.
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            m_error = QStringLiteral("entry [%1]: %2").arg(entry.name, QString::fromUtf8(zip_file_strerror(file)));
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += n;
        // Never more than the entry says it holds, whatever the data does.
        if (total > entry.size) {
            m_error = QStringLiteral("entry [%1] holds more than its %2 bytes").arg(entry.name, QString::number(entry.size));
            ok = false;
            break;
        }
        // Comes after the size check, so the sink is never handed more than entry.size bytes in
        // total. Its false stops the reading.
        if (!sink(buffer.constData(), n)) {
            m_error = QStringLiteral("entry [%1] not taken").arg(entry.name);
            ok = false;
            break;
        }
    }
    // Catches data that ends early: a declared 1000 bytes with only 7 present ends the loop
    // without an error from the read itself.
    if (ok && total != entry.size) {
        m_error = QStringLiteral("entry [%1] holds %2 of its %3 bytes").arg(entry.name, QString::number(total), QString::number(entry.size));
        ok = false;
    }
    // Runs however the loop ended, so the handle is not leaked. Its own error is reported only if
    // nothing failed before, which keeps the first cause in m_error.
    const int closed = zip_fclose(file);
    if (ok && closed != 0) {
        m_error = QStringLiteral("entry [%1]: %2").arg(entry.name, ZipErrorText(closed));
        ok = false;
    }
    return ok;
}

// Collects the entry in one array through the streaming Read. The space reserved is the declared
// size, which List has already held to maxEntrySize. On failure data is emptied, so no partial
// content is left with the caller.
bool CZipArchiveReader::Read(int index, QByteArray& data)
{
    data.clear();
    if (index >= 0 && index < m_entries.size())
        data.reserve(int(m_entries.at(index).size));
    const bool ok = Read(index, [&data](const char* bytes, qint64 n) {
        data.append(bytes, int(n));
        return true;
    });
    if (!ok)
        data.clear();
    return ok;
}

// ---- writer ----

CZipArchiveWriter::~CZipArchiveWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

// Unlike the reader's, it leaves the archive open, so after a refused entry the caller can go on
// adding or close.
bool CZipArchiveWriter::Fail(const QString& text)
{
    m_error = text;
    return false;
}

// Starts a new archive; one still open is discarded with its entries, and nothing of it is
// written.
bool CZipArchiveWriter::Open(const QString& path)
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_error.clear();
    m_bytes = 0;
    int code = 0;
    // libzip writes a temporary file beside the target and renames it at close.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip)
        return Fail(ZipErrorText(code));
    m_path = path;
    m_count = 0;
    return true;
}

namespace {

// The end record, and what one entry's two headers hold besides its name twice (libzip's extra
// fields included, with room to spare).
const qint64 EndRecordBytes = 22;
const qint64 HeaderBytes = 256;

// Puts the Unix mode with its type bits into the upper half of the attributes, where List looks
// for it. An mtime of 0 or less sets no time and leaves the choice to libzip.
bool SetAttributes(zip_t* zip, zip_int64_t index, quint32 type, QFileDevice::Permissions permissions, qint64 mtime)
{
    const quint32 mode = type | ModeFromPermissions(permissions);
    if (zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(mode) << 16) != 0)
        return false;
    return mtime <= 0 || zip_file_set_mtime(zip, zip_uint64_t(index), time_t(mtime), 0) == 0;
}

} // namespace

// An upper estimate that counts data at its unpacked size, since the compressed size is not known
// before Close. The name counts twice, for the local and the central header, and in UTF-8 bytes: a
// Cyrillic letter costs 4.
qint64 CZipArchiveWriter::Cost(const QString& name, qint64 size)
{
    return size + HeaderBytes + 2 * qint64(name.toUtf8().size());
}

// Returns the reason an entry cannot be taken, or an empty string if it can. It changes nothing,
// so the adding methods call it before they touch libzip.
QString CZipArchiveWriter::Refusal(const QString& name, qint64 size) const
{
    QString bare = name;
    while (bare.endsWith(QLatin1Char('/')))
        bare.chop(1);
    if (!EntryNameIsSafe(bare))
        return QStringLiteral("a name an archive cannot carry");
    if (size > m_limits.maxEntrySize)
        return QStringLiteral("%1 bytes, more than an entry may hold (%2)").arg(size).arg(m_limits.maxEntrySize);
    if (m_count + 1 > m_limits.maxEntries)
        return QStringLiteral("the archive holds its %1 entries already").arg(m_limits.maxEntries);
    // Both what the reader counts (the entries' sizes) and the file stay within the archive's bound.
    if (EndRecordBytes + m_bytes + Cost(name, size) > m_limits.maxArchiveSize)
        return QStringLiteral("the archive would come to more than %1 bytes").arg(m_limits.maxArchiveSize);
    return QString();
}

// Takes back an entry that was added but could not be completed. The error text is fetched first,
// because zip_delete may replace it. m_count and m_bytes need no correction, as they are raised
// only after the last step that can fail.
bool CZipArchiveWriter::Drop(qint64 index)
{
    const QString text = QString::fromUtf8(zip_strerror(m_zip));
    zip_delete(m_zip, zip_uint64_t(index));
    return Fail(text);
}

bool CZipArchiveWriter::AddDirectory(const QString& name, QFileDevice::Permissions permissions, qint64 mtime)
{
    if (!m_zip)
        return Fail(QStringLiteral("not open"));
    // Brings "voices", "voices/" and "voices//" to the same "voices/", so cost and stored name
    // agree.
    QString dir = name;
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    dir += QLatin1Char('/');
    const QString refusal = Refusal(dir, 0);
    if (!refusal.isEmpty())
        return Fail(refusal);
    const zip_int64_t index = zip_dir_add(m_zip, dir.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return Fail(QString::fromUtf8(zip_strerror(m_zip)));
    if (!SetAttributes(m_zip, index, S_IFDIR, permissions, mtime))
        return Drop(index);
    ++m_count;
    m_bytes += Cost(dir, 0);
    return true;
}

bool CZipArchiveWriter::AddFile(const QString& name, const QByteArray& data, QFileDevice::Permissions permissions,
                                qint64 mtime, bool compress)
{
    if (!m_zip)
        return Fail(QStringLiteral("not open"));
    const QString refusal = Refusal(name, data.size());
    if (!refusal.isEmpty())
        return Fail(refusal);
    // The source owns a copy: libzip reads it only at close.
    void* copy = nullptr;
    // No data means a null pointer with length 0. malloc(0) may itself return null, which would
    // look like running out of memory.
    if (!data.isEmpty()) {
        copy = std::malloc(size_t(data.size()));
        if (!copy)
            return Fail(QStringLiteral("out of memory"));
        std::memcpy(copy, data.constData(), size_t(data.size()));
    }
    // The closing 1 lets libzip release the copy with free(), which is why it comes from malloc.
    // If no source is made, the copy is still owned here.
    zip_source_t* source = zip_source_buffer(m_zip, copy, zip_uint64_t(data.size()), 1);
    if (!source) {
        std::free(copy);
        return Fail(QString::fromUtf8(zip_strerror(m_zip)));
    }
    // Once added, the source belongs to the archive; if adding fails it must be freed here, and
    // the copy goes with it.
    const zip_int64_t index = zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        return Fail(QString::fromUtf8(zip_strerror(m_zip)));
    }
    // Stored when deflating would not make it smaller.
    const zip_int32_t method = data.isEmpty() || !compress ? ZIP_CM_STORE : ZIP_CM_DEFAULT;
    if (zip_set_file_compression(m_zip, zip_uint64_t(index), method, 0) != 0
        || !SetAttributes(m_zip, index, S_IFREG, permissions, mtime))
        return Drop(index);
    ++m_count;
    m_bytes += Cost(name, data.size());
    return true;
}

// Ends the archive in every case: after success or failure m_zip is null, and another Open is
// needed before adding more.
bool CZipArchiveWriter::Close()
{
    if (!m_zip)
        return Fail(QStringLiteral("not open"));
    if (m_count == 0) {
        // libzip writes no file for an empty archive; peers expect one (the end record alone).
        zip_discard(m_zip);
        m_zip = nullptr;
        // Writes the end record through QSaveFile, so the target changes only when the commit
        // succeeds.
        QSaveFile file(m_path);
        // The 18 bytes not listed are zero: no entries, a directory of no length and no comment.
        static const char EndRecord[22] = {'P', 'K', 5, 6};
        if (!file.open(QIODevice::WriteOnly) || file.write(EndRecord, sizeof EndRecord) != sizeof EndRecord
            || !CommitSaveFile(file))
            return Fail(file.errorString());
        return true;
    }
    // The data is read, compressed and written here, so a full disk shows up now and not at
    // AddFile. A failed zip_close leaves the handle alive, so it is discarded after its error text
    // has been copied.
    if (zip_close(m_zip) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        return Fail(text);
    }
    m_zip = nullptr;
    return true;
}

} // namespace ZipArchive

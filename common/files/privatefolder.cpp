#include "files/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

// Links followed in one path at most, as the kernel does.
constexpr int MaxLinks = 40;
// A record holds one path.
constexpr qint64 MaxRecordBytes = 4096;

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString AccountText(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QStringLiteral("%1 (uid %2)").arg(QString::fromLocal8Bit(found->pw_name)).arg(uid);
    return QStringLiteral("uid %1").arg(uid);
}

bool Trusted(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

bool OthersMayWrite(mode_t mode)
{
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why another account could change what lies in the folder: it is theirs, or they may write it
// and it is not sticky (they could rename or remove what is not theirs). Empty when neither.
QString ChangeableBy(const QString& path, const struct stat& st)
{
    if (!Trusted(st.st_uid))
        return QStringLiteral("%1 belongs to %2").arg(path, AccountText(st.st_uid));
    if (OthersMayWrite(st.st_mode) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("%1 may be written by other accounts").arg(path);
    return QString();
}

// The absolute path with every link resolved, when no other account can change where it leads:
// each folder on the way passes ChangeableBy and each link is this account's or root's. Empty,
// with *why set, otherwise (also when a part is missing or not a folder).
QString ResolveSafely(const QString& path, QString* why)
{
    QStringList todo = QDir::cleanPath(QDir(path).absolutePath()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = QStringLiteral("/");
    struct stat st {};
    if (::lstat("/", &st) != 0) {
        *why = QStringLiteral("/: ") + ErrnoText(errno);
        return QString();
    }
    *why = ChangeableBy(done, st);
    if (!why->isEmpty())
        return QString();
    int links = 0;
    while (!todo.isEmpty()) {
        const QString name = todo.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            const int slash = done.lastIndexOf(QLatin1Char('/'));
            done = slash > 0 ? done.left(slash) : QStringLiteral("/");
            continue;
        }
        const QString next = done == QLatin1String("/") ? done + name : done + QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(next);
        if (::lstat(encoded.constData(), &st) != 0) {
            *why = QStringLiteral("%1: %2").arg(next, ErrnoText(errno));
            return QString();
        }
        if (S_ISLNK(st.st_mode)) {
            if (!Trusted(st.st_uid)) {
                *why = QStringLiteral("%1 is a link of %2").arg(next, AccountText(st.st_uid));
                return QString();
            }
            if (++links > MaxLinks) {
                *why = QStringLiteral("%1: too many links").arg(path);
                return QString();
            }
            char target[4096];
            const ssize_t length = ::readlink(encoded.constData(), target, sizeof target - 1);
            if (length <= 0) {
                *why = QStringLiteral("%1: %2").arg(next, ErrnoText(errno));
                return QString();
            }
            const QString to = QFile::decodeName(QByteArray(target, int(length)));
            if (to.startsWith(QLatin1Char('/')))
                done = QStringLiteral("/");
            todo = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            *why = QStringLiteral("%1 is not a folder").arg(next);
            return QString();
        }
        *why = ChangeableBy(next, st);
        if (!why->isEmpty())
            return QString();
        done = next;
    }
    return done;
}

// Why the folder (no link) is not this account's alone; with fix, one that others may only
// read or enter is made owner-only.
QString WhyNotOwnFolder(const QString& path, bool fix)
{
    struct stat st {};
    const QByteArray encoded = QFile::encodeName(path);
    if (::lstat(encoded.constData(), &st) != 0)
        return QStringLiteral("%1: %2").arg(path, ErrnoText(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link of %2").arg(path, AccountText(st.st_uid));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to %2").arg(path, AccountText(st.st_uid));
    if (OthersMayWrite(st.st_mode))
        return QStringLiteral("%1 may be written by other accounts").arg(path);
    if ((st.st_mode & 077) == 0)
        return QString();
    if (fix && ::chmod(encoded.constData(), 0700) == 0)
        return QString();
    return QStringLiteral("%1 may be entered by other accounts").arg(path);
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A folder for records: resolved safely, this account's, and nobody else may write it.
QString RecordFolder(const QString& folder, QString* why)
{
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder");
        return QString();
    }
    const QString real = ResolveSafely(folder, why);
    if (real.isEmpty())
        return QString();
    struct stat st {};
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0) {
        *why = QStringLiteral("%1: %2").arg(real, ErrnoText(errno));
        return QString();
    }
    if (st.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to %2").arg(real, AccountText(st.st_uid));
        return QString();
    }
    if (OthersMayWrite(st.st_mode)) {
        *why = QStringLiteral("%1 may be written by other accounts").arg(real);
        return QString();
    }
    return real;
}

QString HomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.startsWith(QLatin1Char('/')))
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QString();
}

// Whether the record names a folder this code made beside the wanted one and still private.
bool IsRecordedFolder(const QString& recorded, const QString& parent, const QString& name)
{
    const QString prefix = JoinPath(parent, name) + QLatin1Char('-');
    if (!recorded.startsWith(prefix) || recorded.size() != prefix.size() + 6)
        return false;
    for (const QChar c : recorded.mid(prefix.size()))
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return WhyNotOwnFolder(recorded, false).isEmpty();
}

// The record's text when it is a plain file of this account's.
QString ReadRecord(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > MaxRecordBytes)
        return QString();
    QByteArray bytes(int(st.st_size), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (n < 0)
        return QString();
    bytes.truncate(int(n));
    return QFile::decodeName(bytes.trimmed());
}

QString RecordedFolder(const QString& record, const QString& parent, const QString& name)
{
    const int fd = ::open(QFile::encodeName(record).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const QString recorded = ReadRecord(fd);
    ::close(fd);
    return IsRecordedFolder(recorded, parent, name) ? recorded : QString();
}

// Under the record's lock, so that two starts at once make one folder: the one recorded by the
// other start, else a new one, recorded.
QString MakeRecordedFolder(const QString& record, const QString& parent, const QString& name, QString* why)
{
    const int fd = ::open(QFile::encodeName(record).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("%1: %2").arg(record, ErrnoText(errno));
        return QString();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 is not a file of this account").arg(record);
        ::close(fd);
        return QString();
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    QString folder = ReadRecord(fd);
    if (!IsRecordedFolder(folder, parent, name)) {
        QByteArray pattern = QFile::encodeName(JoinPath(parent, name) + QStringLiteral("-XXXXXX"));
        if (!::mkdtemp(pattern.data())) {
            *why = QStringLiteral("%1: %2").arg(JoinPath(parent, name + QStringLiteral("-XXXXXX")), ErrnoText(errno));
            ::close(fd);
            return QString();
        }
        folder = QFile::decodeName(pattern);
        const QByteArray line = pattern + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, line.constData(), size_t(line.size()), 0) != line.size()
            || ::fsync(fd) != 0) {
            *why = QStringLiteral("%1: %2").arg(record, ErrnoText(errno));
            ::rmdir(pattern.constData());
            ::close(fd);
            return QString();
        }
    }
    ::close(fd);
    return folder;
}

} // namespace

QString TemporaryFolder()
{
    const QString temp = qEnvironmentVariable("TMPDIR");
    struct stat st {};
    if (temp.startsWith(QLatin1Char('/')) && ::stat(QFile::encodeName(temp).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QDir::cleanPath(temp);
    return QStringLiteral("/tmp");
}

Place Existing(const QString& path)
{
    Place place;
    const int slash = QDir::cleanPath(path).lastIndexOf(QLatin1Char('/'));
    if (!path.startsWith(QLatin1Char('/')) || slash < 0) {
        place.error = QStringLiteral("%1 is not an absolute path").arg(path);
        return place;
    }
    const QString clean = QDir::cleanPath(path);
    const QString parent = ResolveSafely(slash == 0 ? QStringLiteral("/") : clean.left(slash), &place.error);
    if (parent.isEmpty())
        return place;
    const QString folder = JoinPath(parent, clean.mid(slash + 1));
    place.error = WhyNotOwnFolder(folder, false);
    if (place.error.isEmpty())
        place.path = folder;
    return place;
}

Place Prepare(const QString& wanted, const QString& recordFolder)
{
    Place place;
    const QString clean = QDir::cleanPath(QDir(wanted).absolutePath());
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = clean.mid(slash + 1);
    if (name.isEmpty()) {
        place.error = QStringLiteral("%1 is not a folder name").arg(wanted);
        return place;
    }
    QString why;
    const QString parent = ResolveSafely(slash == 0 ? QStringLiteral("/") : clean.left(slash), &why);
    if (parent.isEmpty()) {
        place.error = QStringLiteral("no private folder for %1: %2").arg(clean, why);
        return place;
    }

    // The record is looked for first: a folder made while the wanted one was another account's
    // stays the place of this account's programs, also once the wanted one is free. Home first,
    // then the program's folder: one that cannot take a record (a read-only home) passes the
    // record on to the next.
    QStringList recordsRefused;
    QStringList records;
    for (const QString& candidate : {HomeFolder(), recordFolder}) {
        QString refused;
        const QString folder = RecordFolder(candidate, &refused);
        if (folder.isEmpty())
            recordsRefused << refused;
        else
            records << JoinPath(folder, QLatin1Char('.') + name + QStringLiteral(".folder"));
    }
    for (const QString& record : qAsConst(records)) {
        place.path = RecordedFolder(record, parent, name);
        if (!place.path.isEmpty()) {
            place.passedOver = WhyNotOwnFolder(JoinPath(parent, name), false);
            return place;
        }
    }

    const QString folder = JoinPath(parent, name);
    const QByteArray encoded = QFile::encodeName(folder);
    QString passedOver;
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        passedOver = QStringLiteral("%1 cannot be made: %2").arg(folder, ErrnoText(errno));
    else
        passedOver = WhyNotOwnFolder(folder, true);
    if (passedOver.isEmpty()) {
        place.path = folder;
        return place;
    }
    if (records.isEmpty()) {
        place.error = QStringLiteral("%1, and no other folder can be recorded (%2)").arg(passedOver, recordsRefused.join(QStringLiteral("; ")));
        return place;
    }
    QStringList failures;
    for (const QString& record : qAsConst(records)) {
        place.path = MakeRecordedFolder(record, parent, name, &why);
        if (!place.path.isEmpty()) {
            place.passedOver = passedOver;
            return place;
        }
        failures << why;
    }
    place.error = QStringLiteral("%1, and no other folder can be made: %2").arg(passedOver, failures.join(QStringLiteral("; ")));
    return place;
}

} // namespace PrivateFolder

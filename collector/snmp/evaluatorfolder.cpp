#include "evaluatorfolder.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char EvaluatorFolder::Prefix[] = "zedi-php-";
const char EvaluatorFolder::ScriptName[] = "eval-shell.php";

namespace {

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The entries of an open folder, without "." and "..".
QStringList Entries(int fd)
{
    QStringList names;
    const int copy = ::dup(fd);
    if (copy < 0)
        return {QStringLiteral("?")};
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return {QStringLiteral("?")};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// The command lines of the running processes.
QList<QByteArray> CommandLines()
{
    QList<QByteArray> lines;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly))
            lines << cmdline.readAll();
    }
    return lines;
}

} // namespace

EvaluatorFolder::~EvaluatorFolder()
{
    remove();
}

bool EvaluatorFolder::create(const QString& parent, QString* error)
{
    remove();
    QByteArray name = QFile::encodeName(parent + QLatin1Char('/') + QLatin1String(Prefix) + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(name.data())) {
        *error = ErrnoText();
        return false;
    }
    m_path = QFile::decodeName(name);
    m_fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Locked before the script is there: a folder holding the script was locked by its owner. A
    // sweep that holds it for its check only delays this a moment.
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
        *error = ErrnoText();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        ::rmdir(name.constData());
        return false;
    }
    return true;
}

QString EvaluatorFolder::scriptPath() const
{
    return m_path.isEmpty() ? QString() : m_path + QLatin1Char('/') + QLatin1String(ScriptName);
}

bool EvaluatorFolder::writeScript(const QByteArray& bytes, uid_t uid, gid_t gid, QString* error)
{
    if (m_fd < 0) {
        *error = QStringLiteral("no folder");
        return false;
    }
    const int fd = ::openat(m_fd, ScriptName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = ErrnoText();
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? ErrnoText() : QStringLiteral("nothing written");
            ::close(fd);
            return false;
        }
        done += n;
    }
    bool ok = true;
    if (uid != uid_t(-1))
        ok = ::fchown(fd, uid, gid) == 0 && ::fchown(m_fd, uid, gid) == 0;
    if (!ok)
        *error = ErrnoText();
    ::close(fd);
    return ok;
}

void EvaluatorFolder::remove()
{
    if (m_fd < 0)
        return;
    // The evaluator may have written files of its own there.
    QDir(m_path).removeRecursively();
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

QStringList EvaluatorFolder::removeStale(const QString& parent, uid_t uid)
{
    QStringList removed;
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return removed;
    // Read once, when the first folder gets that far: an evaluator (or its setpriv) still running
    // from a folder names it there.
    QList<QByteArray> commandLines;
    bool commandLinesRead = false;
    const auto namedByAProcess = [&](const QByteArray& path) {
        if (!commandLinesRead) {
            commandLines = CommandLines();
            commandLinesRead = true;
        }
        return std::any_of(commandLines.cbegin(), commandLines.cend(), [&](const QByteArray& line) { return line.contains(path); });
    };
    const QRegularExpression ours(QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QLatin1String(Prefix)));
    for (const QString& name : Entries(parentFd)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray entry = QFile::encodeName(name);
        // Everything from here on goes through the folder opened once: a name swapped meanwhile
        // changes nothing.
        const int fd = ::openat(parentFd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat folder {};
        struct stat script {};
        const bool stale = ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == uid
            && (folder.st_mode & 07777) == 0700 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && Entries(fd) == QStringList{QLatin1String(ScriptName)}
            && ::fstatat(fd, ScriptName, &script, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(script.st_mode)
            && script.st_uid == uid && script.st_nlink == 1
            && !namedByAProcess(QFile::encodeName(parent + QLatin1Char('/') + name));
        if (stale && ::unlinkat(fd, ScriptName, 0) == 0 && ::unlinkat(parentFd, entry.constData(), AT_REMOVEDIR) == 0)
            removed << name;
        ::close(fd);
    }
    ::close(parentFd);
    return removed;
}

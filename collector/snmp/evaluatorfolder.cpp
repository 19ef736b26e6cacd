#include "evaluatorfolder.h"

#include <QDir>
#include <QFile>
#include <QList>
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

// Calls visit with each entry of an open folder but "." and ".." until it returns false.
template <typename Visit>
void ForEachEntry(int fd, Visit visit)
{
    const int copy = ::dup(fd);
    if (copy < 0)
        return;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0 && !visit(entry->d_name))
            break;
    }
    ::closedir(dir);
}

// The prefix and mkdtemp's six letters or digits, nothing more (a pattern's "$" would let a line
// feed follow).
bool IsOurName(const char* name)
{
    const size_t prefix = std::strlen(EvaluatorFolder::Prefix);
    if (std::strncmp(name, EvaluatorFolder::Prefix, prefix) != 0 || std::strlen(name) != prefix + 6)
        return false;
    return std::all_of(name + prefix, name + prefix + 6, [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Reads no more than two entries, however many a planted folder holds.
bool HoldsOnlyScript(int fd)
{
    int seen = 0;
    bool script = false;
    ForEachEntry(fd, [&](const char* name) {
        script = ++seen == 1 && std::strcmp(name, EvaluatorFolder::ScriptName) == 0;
        return seen < 2;
    });
    return seen == 1 && script;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes what an open folder holds through its descriptor: a link is removed, never followed, a
// folder swapped for a link on the way is refused by O_NOFOLLOW, and no more than MaxDepth levels
// are opened. True when the folder is left empty.
bool EmptyFolder(int fd, int depth)
{
    // Removing entries while reading may hide others from readdir: a few passes, while one removes
    // something.
    for (int pass = 0; pass < 4; ++pass) {
        int seen = 0;
        int removed = 0;
        ForEachEntry(fd, [&](const char* name) {
            ++seen;
            if (::unlinkat(fd, name, 0) == 0) {
                ++removed;
            } else if ((errno == EISDIR || errno == EPERM) && depth < EvaluatorFolder::MaxDepth) {
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    const bool empty = EmptyFolder(sub, depth + 1);
                    ::close(sub);
                    if (empty && ::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                        ++removed;
                }
            }
            return true;
        });
        if (seen == 0)
            return true;
        if (removed == 0)
            return false;
    }
    return false;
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
    m_name = name.mid(name.lastIndexOf('/') + 1);
    // The folder is removed at the end through the one it was made in.
    m_parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd >= 0)
        m_fd = ::openat(m_parentFd, m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Locked before the script is there: a folder holding the script was locked by its owner. A
    // sweep that holds it for its check only delays this a moment.
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
        *error = ErrnoText();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        ::rmdir(name.constData());
        if (m_parentFd >= 0)
            ::close(m_parentFd);
        m_parentFd = -1;
        m_path.clear();
        m_name.clear();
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
    // The evaluator's account owns the folder and may have moved it and put a link or a folder of
    // its own at its name: what goes is what the folder made holds, and its name only while it
    // still names that folder.
    struct stat made {};
    struct stat named {};
    if (EmptyFolder(m_fd, 0) && ::fstat(m_fd, &made) == 0
        && ::fstatat(m_parentFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(made, named))
        ::unlinkat(m_parentFd, m_name.constData(), AT_REMOVEDIR);
    ::close(m_fd);
    ::close(m_parentFd);
    m_fd = -1;
    m_parentFd = -1;
    m_path.clear();
    m_name.clear();
}

QStringList EvaluatorFolder::removeStale(const QString& parent, uid_t uid)
{
    QStringList removed;
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return removed;
    // Read once, when the first folder gets that far: an evaluator (or its setpriv) still running
    // from a folder names it there, by the folder's name alone: another spelling of the
    // temporary folder (a link, TMPDIR set otherwise) names the same folder.
    QList<QByteArray> commandLines;
    bool commandLinesRead = false;
    const auto namedByAProcess = [&](const QByteArray& name) {
        if (!commandLinesRead) {
            commandLines = CommandLines();
            commandLinesRead = true;
        }
        return std::any_of(commandLines.cbegin(), commandLines.cend(), [&](const QByteArray& line) { return line.contains(name); });
    };
    ForEachEntry(parentFd, [&](const char* entry) {
        if (!IsOurName(entry))
            return true;
        // Everything from here on goes through the folder opened once: a name swapped meanwhile
        // changes nothing.
        const int fd = ::openat(parentFd, entry, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return true;
        struct stat folder {};
        struct stat script {};
        struct stat named {};
        const bool stale = ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == uid
            && (folder.st_mode & 07777) == 0700 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && HoldsOnlyScript(fd)
            && ::fstatat(fd, ScriptName, &script, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(script.st_mode)
            && script.st_uid == uid && script.st_nlink == 1 && !namedByAProcess(QByteArray(entry));
        // The name is checked to be that folder still just before it goes: rmdir takes no
        // descriptor, but only an empty folder goes by it.
        if (stale && ::unlinkat(fd, ScriptName, 0) == 0
            && ::fstatat(parentFd, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(folder, named)
            && ::unlinkat(parentFd, entry, AT_REMOVEDIR) == 0)
            removed << QFile::decodeName(entry);
        ::close(fd);
        return true;
    });
    ::close(parentFd);
    return removed;
}

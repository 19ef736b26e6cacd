#include "log/qlog.h"

#include "log/qtmessagelog.h"
#include "transport/qudptransport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimerEvent>
#include <QVector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogSubsystem {

namespace {

QString ProgramFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

QLog::QLog(const QHostAddress& address, quint16 port, QObject* parent)
    : QObject(parent)
    , m_address(address)
    , m_port(port)
{
    const QFileInfo program(ProgramFilePath());
    m_programName = program.fileName();
    // ZEDI_LOG_DIR names another folder: a benchmark run from a build folder keeps its log out of it.
    const QString folder = qEnvironmentVariable("ZEDI_LOG_DIR").trimmed();
    m_logDir = folder.isEmpty() ? program.absolutePath() + QStringLiteral("/Logs") : QDir::cleanPath(QDir(folder).absolutePath());
    m_timerId = startTimer(HourCheckIntervalMs, Qt::CoarseTimer);
    // The first check (the first timer tick) clears what older runs left.
    m_lastHour = QStringLiteral("-");
    if (m_port != 0) {
        m_udp = new QUDPTransport(this);
        m_udp->Bind(QHostAddress(QStringLiteral("0.0.0.0")), 0);
    }
}

QLog::~QLog()
{
    for (QFile* file : qAsConst(m_files))
        CloseFile(file, QStringLiteral("closed log on system stop"));
    m_files.clear();
    if (m_timerId != 0)
        killTimer(m_timerId);
    delete m_udp;
    m_udp = nullptr;
}

quint16 QLog::UdpLocalPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

QDateTime QLog::CurrentDateTime() const
{
    return QDateTime::currentDateTime();
}

namespace {

// Characters that end a line or steer a terminal: a peer's text must not start a line of its own.
bool NeedsEscape(ushort c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

QString EscapeOf(ushort c)
{
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c <= 0xFF)
        return QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
}

// UTF-8 bytes of the code unit at i (a surrogate pair counts at its first half).
int Utf8Bytes(const QString& text, int i)
{
    const ushort c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        return 4;
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
        return 0;
    return 3;
}

} // namespace

QString QLog::BoundedText(const QString& text)
{
    // Most lines are short and plain: they pass unchanged without being encoded.
    bool plain = text.size() * 3 <= MaxLineBytes;
    for (int i = 0; plain && i < text.size(); ++i)
        plain = !NeedsEscape(text.at(i).unicode());
    if (plain)
        return text;

    // The escaped text's length first: the mark of a cut, which counts the rest, fits within
    // the bound as well, so that a line once bounded passes any later bound unchanged.
    qint64 total = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        total += NeedsEscape(c) ? EscapeOf(c).size() : Utf8Bytes(text, i);
    }
    if (total <= MaxLineBytes) {
        QString escaped;
        escaped.reserve(text.size());
        for (const QChar c : text)
            escaped += NeedsEscape(c.unicode()) ? EscapeOf(c.unicode()) : QString(c);
        return escaped;
    }
    // "…" (3 bytes), " [+", the count, " bytes]": the count has at most the digits of the total.
    const int room = MaxLineBytes - 13 - QString::number(total).size();
    // Cut never inside a character or an escape.
    QString kept;
    int keptBytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        const QString escape = NeedsEscape(c) ? EscapeOf(c) : QString();
        const int bytes = escape.isEmpty() ? Utf8Bytes(text, i) : escape.size();
        if (keptBytes + bytes > room)
            break;
        keptBytes += bytes;
        if (escape.isEmpty())
            kept.append(text.at(i));
        else
            kept.append(escape);
    }
    return kept + QStringLiteral("\u2026 [+%1 bytes]").arg(total - keptBytes);
}

void QLog::WriteMSG(const QString& fullText, const QString& source, bool toFile)
{
    // Lines carry what peers send: none may fill the disk or the console on its own.
    const QString text = BoundedText(fullText);
    const QDateTime now = CurrentDateTime();
    if (m_udp) {
        const QString stamp = now.toString(QStringLiteral("yyyyMMdd hh:mm:ss.zzz"));
        const QString datagram = source.isEmpty()
            ? QStringLiteral("%1: [%2] %3").arg(stamp, m_programName, text)
            : QStringLiteral("%1: [%2:%3] %4").arg(stamp, m_programName, source, text);
        // Straight on the socket: the copy is fire and forget and must not show up as DataSent.
        m_udp->writeDatagram(datagram.toUtf8(), m_address, m_port);
    }
    if (toFile) {
        // The line with its time stamp; the opening line of a new file fits in the bound's slack.
        ReserveRoom(text.size() * 3 + 16, now);
        WriteFileLine(FileFor(source, now), text, now);
    }
}

QFile* QLog::FileFor(const QString& source, const QDateTime& now)
{
    const QString path = QStringLiteral("%1/%2/%3_%4.log")
                             .arg(m_logDir, now.toString(QStringLiteral("yyyy_MM_dd")),
                                  now.toString(QStringLiteral("hh")),
                                  source.isEmpty() ? m_programName : source);
    if (QFile* file = m_files.value(path))
        return file;

    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }
    auto* file = new QFile(path);
    const bool existed = file->exists();
    // Logs name peers and operators: owner and group only, whatever the umask. No link followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0640);
    if (fd >= 0)
        ::fchmod(fd, 0640);
    // A file that does not open stays in the table for the rest of the hour: its lines are lost,
    // and the next hour tries a new file.
    if (fd >= 0 && !file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        ::close(fd);
    if (file->isOpen())
        WriteFileLine(file, QStringLiteral("opened %1 log").arg(existed ? QStringLiteral("existing")
                                                                         : QStringLiteral("new")), now);
    m_files.insert(path, file);
    return file;
}

void QLog::WriteFileLine(QFile* file, const QString& text, const QDateTime& now)
{
    const QString line = QStringLiteral("%1: %2").arg(now.toString(QStringLiteral("hh:mm:ss.zzz")), text);
    if (file->isOpen()) {
        const QByteArray bytes = line.toUtf8() + '\n';
        file->write(bytes);
        file->flush();
        if (m_folderBytes >= 0)
            m_folderBytes += bytes.size();
    }
    // A Qt message that reaches the log has been printed by the message handler already.
    if (!QtMessageLog::EchoScope::Active()) {
        QtMessageLog::EchoScope echo;
        qDebug().noquote() << line;
    }
}

void QLog::CloseFile(QFile* file, const QString& lastLine)
{
    if (file->isOpen())
        WriteFileLine(file, lastLine, CurrentDateTime());
    file->close();
    delete file;
}

void QLog::CheckHour()
{
    const QDateTime now = CurrentDateTime();
    const QString hour = now.toString(QStringLiteral("hh"));
    const QString dayHour = now.toString(QStringLiteral("yyyy_MM_dd hh"));
    if (dayHour != m_lastHour) {
        m_lastHour = dayHour;
        DeleteOldLogs(now);
    }
    // Counted afresh each minute: another program may write to the same folder.
    m_folderBytes = -1;
    ReserveRoom(0, now);
    const QStringList paths = m_files.keys();
    for (const QString& path : paths) {
        if (QFileInfo(path).fileName().startsWith(hour))
            continue;
        CloseFile(m_files.take(path), QStringLiteral("closed log by time ending"));
    }
}

void QLog::DeleteOldLogs(const QDateTime& now)
{
    if (m_keepDays <= 0)
        return;
    const QDate oldestKept = now.date().addDays(-m_keepDays);
    QDir logs(m_logDir);
    const QStringList days = logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& day : days) {
        const QDate date = QDate::fromString(day, QStringLiteral("yyyy_MM_dd"));
        if (!date.isValid() || date >= oldestKept)
            continue;
        // Only what this log writes: "<hh>_<source>.log" files, then the folder when empty.
        QDir folder(logs.filePath(day));
        const QStringList files = folder.entryList({QStringLiteral("*.log")}, QDir::Files | QDir::System);
        for (const QString& name : files)
            folder.remove(name);
        logs.rmdir(day);
    }
}

namespace {

struct LogFile {
    QString day;
    QString name;
    qint64 bytes = 0;
};

// The files this log writes ("<yyyy_MM_dd>/<hh>_<source>.log"), oldest first.
QVector<LogFile> LogFiles(const QString& logDir)
{
    QVector<LogFile> files;
    QDir logs(logDir);
    QStringList days = logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    days.sort();
    for (const QString& day : qAsConst(days)) {
        if (!QDate::fromString(day, QStringLiteral("yyyy_MM_dd")).isValid())
            continue;
        QDir folder(logs.filePath(day));
        const QFileInfoList entries =
            folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::System | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& entry : entries)
            files.append({day, entry.fileName(), entry.size()});
    }
    return files;
}

} // namespace

void QLog::ReserveRoom(qint64 bytes, const QDateTime& now)
{
    if (m_keepBytes <= 0)
        return;
    if (m_folderBytes >= 0 && m_folderBytes + bytes <= m_keepBytes)
        return;
    const QVector<LogFile> files = LogFiles(m_logDir);
    m_folderBytes = 0;
    for (const LogFile& file : files)
        m_folderBytes += file.bytes;
    if (m_folderBytes + bytes <= m_keepBytes)
        return;

    // Down to nine tenths of the bound, so that the next lines do not each remove a file.
    const qint64 target = m_keepBytes - m_keepBytes / 10 - bytes;
    QDir logs(m_logDir);
    int removed = 0;
    qint64 removedBytes = 0;
    QString first, last;
    for (const LogFile& file : files) {
        if (m_folderBytes <= target)
            break;
        const QString path = logs.filePath(file.day + QLatin1Char('/') + file.name);
        // An open file of the hour goes too when the older ones were not enough; the next
        // line opens it anew.
        if (QFile* open = m_files.take(path)) {
            open->close();
            delete open;
        }
        if (!QFile::remove(path))
            continue;
        m_folderBytes -= file.bytes;
        removedBytes += file.bytes;
        ++removed;
        if (first.isEmpty())
            first = file.day + QLatin1Char('/') + file.name;
        last = file.day + QLatin1Char('/') + file.name;
        logs.rmdir(file.day);
    }
    if (removed == 0)
        return;
    WriteFileLine(FileFor(QString(), now),
                  QStringLiteral("log folder above its bound of %1 bytes: removed the %2 oldest files (%3 bytes, %4 to %5)")
                      .arg(m_keepBytes)
                      .arg(removed)
                      .arg(removedBytes)
                      .arg(first, last),
                  now);
}

void QLog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        CheckHour();
    else
        QObject::timerEvent(event);
}

void ParseLogAddress(const QString& text, QHostAddress& address, quint16& port)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 7) {
        address = QHostAddress(text.left(colon));
        bool ok = false;
        port = text.mid(colon + 1).toUShort(&ok, 10);
        if (!ok)
            port = 0;
    } else {
        address = QHostAddress(text);
        port = 0;
    }
}

} // namespace LogSubsystem

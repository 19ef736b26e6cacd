#include "voicefilepaths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

namespace VoiceFilePaths {

namespace {

QMutex s_mutex;
QString s_programDirectory;
QSet<QString> s_configured;
// Point name to its own "FileName".
QHash<QString, QString> s_ownFiles;
QStringList s_playerFolders;
// The map folder wanted and the private folder prepared for it.
QString s_mapWanted;
QString s_mapPrepared;

QString WantedMapDirectory()
{
    const QString dir = qEnvironmentVariable("ZEDI_MAP_DIR").trimmed();
    return QDir::cleanPath(QDir(dir.isEmpty() ? DefaultMapDirectory(ProgramDirectory()) : dir).absolutePath());
}

} // namespace

void SetProgramDirectory(const QString& directory)
{
    QMutexLocker lock(&s_mutex);
    s_programDirectory = directory;
}

QString ProgramDirectory()
{
    {
        QMutexLocker lock(&s_mutex);
        if (!s_programDirectory.isEmpty())
            return s_programDirectory;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const int slash = program.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? program.left(slash) : QDir::currentPath();
}

QString VoicesDirectory() { return ProgramDirectory() + QStringLiteral("/voices"); }

QString DefaultMapDirectory(const QString& programDirectory)
{
    // Two servers of one machine (two positions, as the demo runs them) each keep their own maps:
    // the start of one removes the maps left in its folder, and both count from 0.
    const QString canonical = QFileInfo(programDirectory).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash((canonical.isEmpty() ? programDirectory : canonical).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(12);
    return QDir(PrivateFolder::TemporaryFolder()).filePath(QStringLiteral("zqv-terminal-server-maps-") + QString::fromLatin1(digest));
}

QString MapDirectory()
{
    const QString wanted = WantedMapDirectory();
    QMutexLocker lock(&s_mutex);
    return wanted == s_mapWanted && !s_mapPrepared.isEmpty() ? s_mapPrepared : wanted;
}

PrivateFolder::Place PrepareMapDirectory()
{
    const QString wanted = WantedMapDirectory();
    const PrivateFolder::Place place = PrivateFolder::Prepare(wanted, ProgramDirectory());
    QMutexLocker lock(&s_mutex);
    if (!place.path.isEmpty() && (wanted != s_mapWanted || s_mapPrepared.isEmpty())) {
        s_mapWanted = wanted;
        s_mapPrepared = place.path;
    }
    return place;
}

QString MapFileName(quint32 counter)
{
    return MapDirectory() + QStringLiteral("/rec-map-") + QStringLiteral("%1").arg(counter, 8, 10, QLatin1Char('0'));
}

bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool IsMapFilePath(const QString& path)
{
    static const QRegularExpression pattern(QStringLiteral("^rec-map-[0-9]{8,10}$"));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    // Compared as written: a path with "." or ".." parts is not one this server reported.
    return path.left(slash) == MapDirectory() && pattern.match(path.mid(slash + 1)).hasMatch();
}

bool IsAcceptedName(const QString& name) { return IsPlainName(name) || IsMapFilePath(name); }

void AllowConfiguredName(const QString& name, const QString& point)
{
    QMutexLocker lock(&s_mutex);
    s_configured.insert(name);
    if (!point.isEmpty())
        s_ownFiles.insert(point, name);
}

QString Resolve(const QString& name, bool create)
{
    if (IsMapFilePath(name))
        return name;
    bool configured = false;
    {
        QMutexLocker lock(&s_mutex);
        configured = !name.isEmpty() && s_configured.contains(name);
    }
    if (configured && name.startsWith(QLatin1Char('/')))
        return name;
    if (!configured && !IsPlainName(name))
        return QString();
    const QString voices = VoicesDirectory();
    if (create && !QFileInfo::exists(voices))
        QDir().mkpath(voices);
    const QString canonical = QFileInfo(voices).canonicalFilePath();
    return (canonical.isEmpty() ? voices : canonical) + QLatin1Char('/') + name;
}

QString ResolveRecordTarget(const QString& name)
{
    if (!IsPlainName(name))
        return QString();
    return Resolve(name, true);
}

bool IsOwnVoiceFile(const QString& point, const QString& name)
{
    QMutexLocker lock(&s_mutex);
    return !name.isEmpty() && !point.isEmpty() && s_ownFiles.value(point) == name;
}

bool IsAlarmRecording(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^alarm_out_[0-9]{1,10}$"));
    if (!pattern.match(name).hasMatch())
        return false;
    QMutexLocker lock(&s_mutex);
    return !s_configured.contains(name);
}

void SetPlayerFolders(const QStringList& folders)
{
    QMutexLocker lock(&s_mutex);
    s_playerFolders.clear();
    for (const QString& folder : folders) {
        const QString trimmed = folder.trimmed();
        if (trimmed.startsWith(QLatin1Char('/')))
            s_playerFolders.append(trimmed);
    }
}

QString ResolvePlayerFile(const QString& name)
{
    if (!name.startsWith(QLatin1Char('/')))
        return QString();
    // Symbolic links and ".." are resolved before the folder is compared.
    const QFileInfo file(name);
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return QString();
    QStringList folders;
    {
        QMutexLocker lock(&s_mutex);
        folders = s_playerFolders;
    }
    for (const QString& folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && real.startsWith(root + QLatin1Char('/')))
            return real;
    }
    return QString();
}

} // namespace VoiceFilePaths

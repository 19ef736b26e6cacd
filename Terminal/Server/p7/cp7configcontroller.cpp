#include "p7/cp7configcontroller.h"

#include "log/onepassargs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "archive/ziparchive.h"

#include "p7/cfgarchiver.h"
#include "xml/panelform.h"

namespace P7ProtocolNamespace {

namespace {

const QString ArchiveBase = QStringLiteral("zurv-config");
const QString SettingsFileName = QStringLiteral("zqv-terminal-server.conf");
const QString PanelFormFileName = QStringLiteral("uiConfiguration.ui");
const QString VoicesDirName = QStringLiteral("voices");

struct EntryContent
{
    bool isDir = false;
    bool isSymLink = false;
    QFile::Permissions permissions;
    QByteArray data;

    bool operator==(const EntryContent& o) const
    {
        return isDir == o.isDir && isSymLink == o.isSymLink && permissions == o.permissions && data == o.data;
    }
};

bool ReadEntries(const QString& path, QMap<QString, EntryContent>& entries, QString* error)
{
    ZipArchive::CZipArchiveReader reader;
    bool ok = reader.Open(path);
    for (int i = 0; ok && i < reader.Entries().size(); ++i) {
        const ZipArchive::Entry& info = reader.Entries().at(i);
        EntryContent entry;
        entry.isDir = info.isDir;
        entry.isSymLink = info.isSymLink;
        entry.permissions = info.permissions;
        if (!info.isDir)
            ok = reader.Read(i, entry.data);
        entries.insert(info.name, entry);
    }
    if (!ok && error)
        *error = reader.ErrorString();
    return ok;
}

// The archive's panel form as the P1 upload checks it (a departure for unsafe input: the archive
// was installed as it came): one its GUI would refuse is not installed.
bool ArchivedFormAccepted(const QString& archive, QString* refusal)
{
    QMap<QString, EntryContent> entries;
    if (!ReadEntries(archive, entries, refusal))
        return false;
    const auto form = entries.constFind(PanelFormFileName);
    if (form == entries.constEnd() || form->isDir)
        return true;
    QString reason;
    const PanelForm::Check check = PanelForm::Unpack(form->data, nullptr, &reason);
    if (check == PanelForm::Check::Ok)
        return true;
    *refusal = QStringLiteral("its panel form (%1 bytes) %2").arg(form->data.size()).arg(PanelForm::CheckText(check, reason));
    return false;
}

} // namespace

CP7ConfigController::CP7ConfigController(const QString& programDir, QObject* parent)
    : QObject(parent),
      m_programDir(QDir::cleanPath(programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir))
{
}

QString CP7ConfigController::AutoconfigFileName(quint32 version, quint64 hash)
{
    return OnePass(QStringLiteral("%1.%2.%3.zip"), ArchiveBase,
                   QStringLiteral("%1").arg(version, 8, 16, QLatin1Char('0')),
                   QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
}

void CP7ConfigController::Init()
{
    m_initialised = true;
    m_currentArchivePath = m_programDir + QLatin1Char('/') + ArchiveBase + QStringLiteral(".2save.zip");
    RegisterItems();
    FindAutoconfig();
    Rebuild();
    if (!m_autoconfigArchivePath.isEmpty())
        Compare();
}

void CP7ConfigController::RegisterItems()
{
    m_items.clear();
    const QString dir = m_programDir + QLatin1Char('/');
    for (const QString& file : {SettingsFileName, PanelFormFileName}) {
        m_items.append(qMakePair(false, dir + file));
        Log(QStringLiteral("Register config file <%1>").arg(dir + file));
    }
    m_items.append(qMakePair(true, dir + VoicesDirName));
    Log(QStringLiteral("Register config dir <%1>").arg(dir + VoicesDirName));
}

bool CP7ConfigController::IsConfigurationEntry(const QString& entryPath, bool isDirectory) const
{
    const QString dir = m_programDir + QLatin1Char('/');
    for (const auto& item : m_items) {
        const QString name = item.second.mid(dir.size());
        if (!item.first) {
            if (!isDirectory && entryPath == name)
                return true;
        } else if (entryPath == name ? isDirectory : entryPath.startsWith(name + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

void CP7ConfigController::FindAutoconfig()
{
    Rebuild();
    m_autoconfigArchivePath.clear();

    // "????????.????????????????.zip" behind "zurv-config.", on the whole name.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::wildcardToRegularExpression(
            QStringLiteral("%1.%2").arg(ArchiveBase, QStringLiteral("????????.????????????????.zip")))));

    bool taken = false;
    QDirIterator it(m_programDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (!pattern.match(name).hasMatch())
            continue;
        Log(QStringLiteral("file autoconfig - %1 - found").arg(name));
        if (taken) {
            QFile::remove(path);
            continue;
        }
        const QString rest = name.mid(ArchiveBase.size() + 1);
        bool versionOk = false;
        bool hashOk = false;
        const quint32 version = rest.left(8).toUInt(&versionOk, 16);
        const quint64 hash = rest.mid(9, 16).toULongLong(&hashOk, 16);
        if (!versionOk) {
            QFile::remove(path);
            m_version = 0;
        } else if (!hashOk) {
            QFile::remove(path);
            m_version = 0;
            m_hash = 0;
        } else {
            taken = true;
            m_autoconfigArchivePath = path;
            m_version = version;
            m_hash = hash;
        }
    }
    if (taken)
        Compare();
    else
        m_synchronized = false;
}

bool CP7ConfigController::Rebuild()
{
    if (QFile::exists(m_currentArchivePath))
        QFile::remove(m_currentArchivePath);
    CFGArchiver archiver;
    for (const auto& item : m_items) {
        if (item.first)
            archiver.addDirectory(item.second);
        else
            archiver.addFile(item.second);
    }
    const bool ok = archiver.write(m_currentArchivePath);
    if (!ok)
        QFile::remove(m_currentArchivePath);
    // Told once while it stays so: the archive is rebuilt at every start and configuration. Only
    // what is newly left out is told, each item up to a few lines a rebuild and the rest counted:
    // a folder of thousands of files past the archive's bounds told each of them at every change.
    if (ok && archiver.leftOut() != m_leftOut) {
        const QSet<QPair<QString, QString>> told(m_leftOut.cbegin(), m_leftOut.cend());
        int named = 0;
        int unnamed = 0;
        for (const auto& left : archiver.leftOut()) {
            if (told.contains(left))
                continue;
            if (named < LeftOutLines) {
                Log(QStringLiteral("Config item <%1> left out of the archive [%2]").arg(left.first, left.second));
                ++named;
            } else {
                ++unnamed;
            }
        }
        if (unnamed > 0)
            Log(QStringLiteral("Config: %1 items left out of the archive, %2 of them newly and not named above")
                    .arg(archiver.leftOut().size())
                    .arg(unnamed));
        m_leftOut = archiver.leftOut();
    }
    Log(QStringLiteral("Rebuild current config <%1> - %2").arg(m_currentArchivePath, ok ? "OK" : "FAIL"));
    return ok;
}

bool CP7ConfigController::SameContent(const QString& archiveA, const QString& archiveB, QString* error)
{
    QMap<QString, EntryContent> a;
    QMap<QString, EntryContent> b;
    if (!ReadEntries(archiveA, a, error) || !ReadEntries(archiveB, b, error))
        return false;
    return a == b;
}

void CP7ConfigController::Compare()
{
    QString error;
    m_synchronized = SameContent(m_autoconfigArchivePath, m_currentArchivePath, &error);
    // A corrupt archive only counts as different; it is never applied as it stands.
    if (!error.isEmpty())
        Log(QStringLiteral("Archive <%1> cannot be read [%2]").arg(m_autoconfigArchivePath, error));
}

bool CP7ConfigController::Apply()
{
    bool ok = false;
    QString refusal;
    if (!m_autoconfigArchivePath.isEmpty() && !ArchivedFormAccepted(m_autoconfigArchivePath, &refusal)) {
        // Nothing of it is installed: the position keeps the configuration it serves.
        emit DoLogMsg(0, QStringLiteral("ERROR: autoconfig <%1> refused: %2").arg(m_autoconfigArchivePath, refusal));
    } else if (!m_autoconfigArchivePath.isEmpty()) {
        ok = extractArchive(m_autoconfigArchivePath, m_programDir + QLatin1Char('/'),
                            [this](const QString& path, bool isDir) { return IsConfigurationEntry(path, isDir); });
    }
    Log(QStringLiteral("Unpack config <%1> - %2").arg(m_autoconfigArchivePath, ok ? "OK" : "FAIL"));
    Rebuild();
    if (!m_autoconfigArchivePath.isEmpty())
        Compare();
    return ok;
}

void CP7ConfigController::SaveAsAutoconfig(const QString& source, quint32 version, quint64 hash, bool removeSource)
{
    const QString from = source.isEmpty() ? m_currentArchivePath : source;
    if (from.isEmpty() || !QFile::exists(from))
        return;
    const QString target = m_programDir + QLatin1Char('/') + AutoconfigFileName(version, hash);
    if (!m_autoconfigArchivePath.isEmpty() && QFile::exists(m_autoconfigArchivePath))
        QFile::remove(m_autoconfigArchivePath);
    m_autoconfigArchivePath = target;
    if (QFile::exists(target))
        QFile::remove(target);
    QFile::copy(from, target);
    if (removeSource)
        QFile::remove(from);
}

} // namespace P7ProtocolNamespace

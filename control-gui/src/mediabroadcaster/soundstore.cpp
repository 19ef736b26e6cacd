/*
 * Keeps the broadcaster's playlists and sound names on disk through free functions that hold no
 * state between calls. A playlist is a folder, and its order lives in the "Files" group of an INI
 * file under the keys 1..n. Readers and writers open that file afresh each time, so a change on
 * disk shows at the next call. Creating, renaming and removing a folder first pass the name
 * through isPlaylistFolderName() or the stricter isValidPlaylistName(), because the name is joined
 * to the store's path.
 */
#include "soundstore.h"

#include "log/onepassargs.h"

#include "controlsettings.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const QLatin1String audSuffix(".aud");

QString infoPath(const QString& playlistDir)
{
    return playlistDir + QStringLiteral("/playlist.info");
}

} // namespace

QString soundDisplayName(const QString& name, bool strip)
{
    // The suffix test ignores case and the cut of 4 is the length of ".aud": "Gong.AUD" becomes
    // "Gong" with strip and stays as it is without, while "gong.wav" becomes "gong.wav.aud".
    const bool hasSuffix = name.endsWith(audSuffix, Qt::CaseInsensitive);
    if (strip)
        return hasSuffix ? name.left(name.size() - 4) : name;
    return hasSuffix ? name : name + audSuffix;
}

QString ffmpegProgram()
{
    return mainSettingText(QStringLiteral("MAIN/FfmpegProgram"), QStringLiteral("ffmpeg"));
}

QStringList soundConversionArguments(const QString& source, const QString& output)
{
    // The order counts: options after the source apply to the output. "-y" overwrites an existing
    // output instead of asking, and "-f alaw" names the raw format so that it does not depend on
    // the output's extension.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-y"), QStringLiteral("-i"), source,
            QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-ac"), QStringLiteral("1"),
            QStringLiteral("-acodec"), QStringLiteral("pcm_alaw"), QStringLiteral("-f"), QStringLiteral("alaw"),
            output};
}

bool isPlaylistFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && name != QLatin1String("_files") && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

bool isValidPlaylistName(const QString& name)
{
    // The trimmed test refuses a name of blanks only, which the folder check alone would let
    // through.
    if (name.trimmed().isEmpty() || !isPlaylistFolderName(name))
        return false;
    // Path separators move the folder; "=", ";", "[", "]" and line breaks break INI keys and groups.
    static const QString refused = QStringLiteral("/\\=;[]\"");
    for (QChar c : name)
        if (refused.contains(c) || c.unicode() < 0x20 || c == QChar(0x7F))
            return false;
    return true;
}

QStringList readPlaylistFiles(const QString& playlistDir)
{
    QSettings info(infoPath(playlistDir), QSettings::IniFormat);
    // Reading and writing must use the same codec, or names outside ASCII would not come back as
    // they were written.
    info.setIniCodec("UTF-8");
    info.beginGroup(QStringLiteral("Files"));
    // A playlist without an info file has no keys and so reads as an empty list.
    QStringList keys = info.childKeys();
    // As text the keys would sort 1, 10, 2. Keys that are no number all count as 0, so they come
    // before position 1, and the stable sort keeps their order among themselves.
    std::stable_sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    QStringList files;
    for (const QString& key : keys)
        files << info.value(key).toString();
    return files;
}

bool writePlaylistFiles(const QString& playlistDir, const QStringList& files)
{
    QSettings info(infoPath(playlistDir), QSettings::IniFormat);
    info.setIniCodec("UTF-8");
    info.beginGroup(QStringLiteral("Files"));
    // Empties the current group first. Otherwise a list cut from five entries to three would keep
    // the old keys 4 and 5.
    info.remove(QString());
    for (int i = 0; i < files.size(); ++i)
        info.setValue(QString::number(i + 1), files.at(i));
    info.endGroup();
    // Forces the write now, so that status() can report a failure; left to the destructor, it
    // would come too late for the return value.
    info.sync();
    return info.status() == QSettings::NoError;
}

QString playlistFilePathIn(const QString& storageDir, const QString& filesDir, const QString& playlist, int position)
{
    QSettings info(infoPath(storageDir + QLatin1Char('/') + playlist), QSettings::IniFormat);
    info.setIniCodec("UTF-8");
    // Looks the key up by number, position 0 being "Files/1". This agrees with the order of
    // readPlaylistFiles() as long as the keys run 1..n, as writePlaylistFiles() leaves them.
    const QString value = info.value(QStringLiteral("Files/%1").arg(position + 1)).toString();
    return value.isEmpty() ? QString() : filesDir + QLatin1Char('/') + value;
}

QStringList playlistNames(const QString& storageDir)
{
    QStringList names = QDir(storageDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("_files"));
    QCollator collator;
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

QStringList soundFilesInUse(const QString& storageDir, const QString& filesDir, const QStringList& playlists)
{
    QStringList used;
    for (const QString& playlist : playlists) {
        if (!isPlaylistFolderName(playlist))
            continue;
        for (const QString& file : readPlaylistFiles(storageDir + QLatin1Char('/') + playlist))
            if (!file.isEmpty() && QFileInfo(filesDir + QLatin1Char('/') + file).isFile())
                used << file;
    }
    // A file used by several playlists is listed once, at its first place.
    used.removeDuplicates();
    return used;
}

QString createPlaylistFolder(const QString& storageDir, const QString& base)
{
    QDir store(storageDir);
    for (int i = 0; i <= 100; ++i) {
        const QString name = i == 0 ? base : OnePass(QStringLiteral("%1 %2"), base, i);
        // mkdir() fails on a folder that already exists, so the attempt itself is the test for a
        // free name and the loop moves on to the next number.
        if (isValidPlaylistName(name) && store.mkdir(name))
            return name;
    }
    return QString();
}

bool removePlaylistFolder(const QString& storageDir, const QString& name)
{
    if (!isPlaylistFolderName(name))
        return false;
    QDir folder(storageDir + QLatin1Char('/') + name);
    // Only a real folder directly under the store (no link leading elsewhere).
    const QFileInfo info(folder.path());
    // Both sides are made canonical, so a store path that itself goes through a link still
    // compares equal. The link test matters because the recursive removal below deletes content.
    if (!info.isDir() || info.isSymLink()
        || QFileInfo(info.absolutePath()).canonicalFilePath() != QFileInfo(storageDir).canonicalFilePath())
        return false;
    return folder.removeRecursively();
}

bool renamePlaylistFolder(const QString& storageDir, const QString& oldName, const QString& newName)
{
    // The old name needs only the looser check, so a folder called "a;b" can still be renamed to
    // something valid.
    if (!isPlaylistFolderName(oldName) || !isValidPlaylistName(newName))
        return false;
    QDir store(storageDir);
    if (store.exists(newName))
        return false;
    return store.rename(oldName, newName);
}

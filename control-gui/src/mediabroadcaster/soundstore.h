#pragma once

#include <QString>
#include <QStringList>

// The broadcaster's store on disk: "<program>/broadcasts" with the sound files in "_files" (8 kHz
// mono A-law, ".aud") and one folder per playlist holding "playlist.info".

// A sound file's shown name: with strip, ".aud" (any case) is cut off; without, it is added
// unless already there.
QString soundDisplayName(const QString& name, bool strip);

// The converter: the main settings' "MAIN/FfmpegProgram", else "ffmpeg" through PATH.
QString ffmpegProgram();
// ffmpeg's arguments turning any sound file into headerless 8 kHz mono A-law at output.
QStringList soundConversionArguments(const QString& source, const QString& output);

// One folder directly under the store: not empty, ".", "..", "_files", no path separator.
bool isPlaylistFolderName(const QString& name);
// A playlist name the user may give is one folder directly under the store: not empty, not ".", "..", "_files",
// no path separator, and nothing that would break the INI files naming it.
bool isValidPlaylistName(const QString& name);

// The "Files" entries of a playlist.info in position order (keys as numbers, a bad key is 0).
QStringList readPlaylistFiles(const QString& playlistDir);
// Rewrites the group "Files" as the keys 1..n; false when the file could not be written.
bool writePlaylistFiles(const QString& playlistDir, const QStringList& files);
// The value at a position (from 0) of a playlist, as a path in filesDir; empty when none.
QString playlistFilePathIn(const QString& storageDir, const QString& filesDir, const QString& playlist, int position);

// The playlist folders of the store, by name in locale order ("_files" left out).
QStringList playlistNames(const QString& storageDir);
// Sound file names (with ".aud") named by any of the playlists and present in filesDir.
QStringList soundFilesInUse(const QString& storageDir, const QString& filesDir, const QStringList& playlists);

// Makes the first free "<base>", "<base> 1" .. "<base> 100" folder; empty when none could be made.
QString createPlaylistFolder(const QString& storageDir, const QString& base);
// Removes a playlist folder with its content; only a valid name directly under the store.
bool removePlaylistFolder(const QString& storageDir, const QString& name);
// Renames a playlist folder; both names must be valid and the new one free.
bool renamePlaylistFolder(const QString& storageDir, const QString& oldName, const QString& newName);

#pragma once

#include "files/privatefolder.h"

#include <QString>
#include <QStringList>

// Where voice files and recording map files live, and which names a client may use.
// Voice files are plain names inside "voices" of the program directory; map files are the
// ones this server writes into its own map directory.
namespace VoiceFilePaths {

// The settings file's folder; until set, the folder of the program file.
void SetProgramDirectory(const QString& directory);
QString ProgramDirectory();
// "voices" in the program directory.
QString VoicesDirectory();
// The map folder of a server whose settings lie in that folder, when ZEDI_MAP_DIR is not set:
// "zqv-terminal-server-maps-" and a digest of the folder, in the temporary folder.
QString DefaultMapDirectory(const QString& programDirectory);
// ZEDI_MAP_DIR, else DefaultMapDirectory; once prepared, the private folder that stands for it.
QString MapDirectory();
// Makes the map folder private to this service (PrivateFolder::Prepare: another one, recorded,
// where another account has taken the name); MapDirectory names it from then on.
PrivateFolder::Place PrepareMapDirectory();
// The name of the n-th map file: "<map dir>/rec-map-" and n with at least eight digits.
QString MapFileName(quint32 counter);

// A file name without folders, "." or "..".
bool IsPlainName(const QString& name);
// A path of a map file this server could have reported.
bool IsMapFilePath(const QString& path);
// A plain name or a map file path: what a client may play, record or delete.
bool IsAcceptedName(const QString& name);
// A voice file the channel configuration names ("FileName") for a point: used as it stands,
// also when absolute, since it comes from the configuration and not from a client.
void AllowConfiguredName(const QString& name, const QString& point = QString());
// The file a name stands for; empty for names that are neither accepted nor configured.
// With create set, a missing "voices" folder is made.
QString Resolve(const QString& name, bool create);

// Where a recording of that name goes: a plain name inside "voices" (made when missing);
// empty for anything else, configured absolute names too: a recording is never written
// outside "voices".
QString ResolveRecordTarget(const QString& name);
// Whether the channel configuration names it as that point's own voice file ("FileName").
bool IsOwnVoiceFile(const QString& point, const QString& name);
// The message a position's alarm recorder makes anew at every microphone alarm: "alarm_out_"
// and the alarm's number, named by no point of the channel configuration.
bool IsAlarmRecording(const QString& name);

// Folders whose files a client may play by absolute name (setting "PlayerFolders"; none by
// default).
void SetPlayerFolders(const QStringList& folders);
// The real path of an absolute name to play when it resolves inside one of those folders;
// empty otherwise. Only for playing: nothing is ever written or deleted there.
QString ResolvePlayerFile(const QString& name);

} // namespace VoiceFilePaths

#pragma once

#include <QString>

// The embedded Firebird engine runs in Super mode by default, which locks a database file
// against every other process: gbak, gfix, fbstat and isql-fb children could not attach.
// In Classic mode embedded connections and those tools share the file. The mode comes from the
// firebird.conf of the folder named by FIREBIRD, read once by the client library.

// Writes "<folder>/firebird.conf" with ServerMode = Classic and points FIREBIRD at the folder,
// unless FIREBIRD is already set (an installation's own choice wins). Call it before the first
// database call of the process; child processes inherit the setting. Returns false when the
// file could not be written; true when the setting is in place or FIREBIRD was set before.
bool useEmbeddedClassicMode(const QString& folder);

#pragma once

#include <QString>

class QIODevice;

// File steps shared by configuration upload, installation and download: staged files are
// written whole before they get their name, and an installed file replaces its target in one
// rename, so a reader never sees a half-written or missing target.
namespace P1ProtocolNamespace {
namespace SetupFiles {

// Copies the rest of source into path through a temporary file of the same folder, readable
// by the owner only (configuration files hold credentials); path appears only when complete.
bool CopyOwnerOnly(QIODevice& source, const QString& path);
// Renames from over to, replacing an existing to atomically.
bool ReplaceFile(const QString& from, const QString& to);
// A name that stays inside its folder: not empty, ".", "..", and no slash or backslash.
bool IsPlainFileName(const QString& name);

} // namespace SetupFiles
} // namespace P1ProtocolNamespace

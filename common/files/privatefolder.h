#pragma once

#include <QString>

// A folder that only this account can enter, for the fixed places (a lock and its socket, the
// files a service keeps between its runs) that would otherwise lie in a folder every account can
// write: another account that makes the name first must neither stop the program nor see or
// replace what it keeps there. Paths are taken with their links resolved, and only through
// folders and links no other account can change.
namespace PrivateFolder {

struct Place
{
    // The folder to use, its links resolved; empty when there is none (error says why).
    QString path;
    // Why the wanted folder was passed over for another one (empty when it was taken).
    QString passedOver;
    QString error;
};

// The folder when only this account can enter it: a real folder (not a link), owned by this
// account, without rights for others, reached through folders and links that no other account
// can change.
Place Existing(const QString& path);

// The wanted folder, made owner-only when missing, when it is private (one of this account that
// others may only read or enter is made owner-only). When another account made it, or others
// may write it, another one is made beside it ("<name>-XXXXXX", by mkdtemp) and its name is
// kept in the record ".<name>.folder" in the account's home, else (no home of its own, or one
// that takes no record) in recordFolder (the program's folder): later calls take that folder,
// while it stays private, before the wanted one, so that every start of the account meets in
// the same folder. Refused (empty path) when the folder
// above the wanted one can be changed by another account, or when no record can be kept.
Place Prepare(const QString& wanted, const QString& recordFolder);

// The shared temporary folder: TMPDIR where it names a folder, else /tmp (as the C library takes
// it for its temporary files). A TMPDIR left naming a folder since removed (a test's or a
// benchmark's) must not keep a GUI from starting or a server from keeping its maps.
QString TemporaryFolder();

} // namespace PrivateFolder

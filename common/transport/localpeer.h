#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// Who holds the other end of an accepted TCP connection on this host: the kernel's socket
// table knows the owner of every local socket, so a service that serves its own user only can
// tell the peer's user without trusting anything the peer says.
namespace LocalPeer {

// The user owning the peer's socket of the connected socket `descriptor`, asked of the
// kernel's socket diagnostics, or read from /proc/net/tcp and tcp6 where those cannot be
// asked. False when the peer is not on this host, its socket is no longer an established one
// (a peer that has already closed is owned by nobody the kernel still names), or the table
// could not be read; `why` then says which.
// `remote`, where given, is set when the kernel holds no socket at the other end at all: the
// peer is on another host (whatever address it connected from or to).
bool OwnerUid(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr);

// The same from /proc/net/tcp and tcp6 only.
bool OwnerUidFromTable(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr);

// Accounts named by a setting such as "operator, 1001 nobody": user names or numbers separated
// by commas, semicolons or blanks. Names this host does not know go to bad.
QSet<uint> ParseAccounts(const QString& text, QStringList* bad = nullptr);

} // namespace LocalPeer

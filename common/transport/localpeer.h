#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <unordered_map>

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

// Owners of many connections in a row (those of one accept burst), answered as OwnerUid does.
// Where the kernel's diagnostics cannot be asked, each table is read once for all of them, not
// once for each: with thousands of sockets open one read takes tens of milliseconds. The table
// is a picture of its moment, so a lookup keeps it only for connections accepted before it
// was read; one lookup then serves a burst and is let go.
class OwnerLookup
{
public:
    enum class Source { Any, TableOnly };
    explicit OwnerLookup(Source source = Source::Any) : m_source(source) {}

    bool OwnerUid(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr);
    // How often /proc/net/tcp or tcp6 was read.
    int TableReads() const { return m_reads; }

private:
    struct Entry
    {
        unsigned state = 0;
        uint uid = 0;
    };
    struct Table
    {
        bool read = false;
        QString error; // why it could not be read
        // Both ends and ports of each socket as its owner sees them.
        std::unordered_map<std::string, Entry> entries;
    };
    bool ReadTable(int family, Table* table);

    Source m_source;
    bool m_diagnosticsFailed = false;
    Table m_tables[2]; // IPv4, IPv6
    int m_reads = 0;
};

// Accounts named by a setting such as "operator, 1001 nobody": user names or numbers separated
// by commas, semicolons or blanks. Names this host does not know go to bad.
QSet<uint> ParseAccounts(const QString& text, QStringList* bad = nullptr);

} // namespace LocalPeer

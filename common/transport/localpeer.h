#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstring>
#include <unordered_map>

#include <sys/socket.h>
#include <sys/types.h>

// Who holds the other end of an accepted TCP connection on this host: the kernel's socket
// table knows the owner of every local socket, so a service that serves its own user only can
// tell the peer's user without trusting anything the peer says.
namespace LocalPeer {

struct PeerEnds;

// The user owning the peer's socket of the connected socket `descriptor`, asked of the
// kernel's socket diagnostics, or read from /proc/net/tcp and tcp6 where those cannot be
// asked. False when the peer is not on this host, its socket is no longer an established one
// (a peer that has already closed is owned by nobody the kernel still names), or the table
// could not be read; `why` then says which.
// `remote`, where given, is set when the kernel holds no socket at the other end at all: the
// peer is on another host (whatever address it connected from or to).
bool OwnerUid(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr);

// Opens the calling thread's socket to the kernel's diagnostics ahead of the first question
// (it is kept for the thread's life): a listener that later runs out of descriptors can still ask.
void PrepareLookups();

// The same from /proc/net/tcp and tcp6 only.
bool OwnerUidFromTable(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr);

// Owners of many connections in a row (those of one accept burst), answered as OwnerUid does.
// Where the kernel's diagnostics cannot be asked, the first connection is searched for alone
// (the reading stops at its line) and the table is then read whole once for all the others, not
// once for each: with thousands of sockets open one reading takes tens of milliseconds. The
// table is a picture of its moment, so a lookup keeps it only for connections accepted before
// it was read; one lookup then serves a burst and is let go.
class OwnerLookup
{
public:
    enum class Source { Any, TableOnly };
    explicit OwnerLookup(Source source = Source::Any) : m_source(source) {}

    // peer: the peer's address as accept gave it, where the caller has it.
    bool OwnerUid(int descriptor, uid_t* uid, QString* why = nullptr, bool* remote = nullptr,
                  const sockaddr_storage* peer = nullptr);
    // How often /proc/net/tcp or tcp6 was read.
    int TableReads() const { return m_reads; }

private:
    struct Entry
    {
        unsigned state = 0;
        uint uid = 0;
    };
    // Both ends and ports of a socket as its owner sees them: its own address and port, then
    // the other's.
    using Key = std::array<quint8, 36>;
    struct KeyHash
    {
        size_t operator()(const Key& key) const
        {
            // FNV-1a: the ports vary most and are hashed like the rest.
            size_t hash = 1469598103934665603ull;
            for (quint8 byte : key)
                hash = (hash ^ byte) * 1099511628211ull;
            return hash;
        }
    };
    struct Table
    {
        bool searched = false; // for one connection, without keeping the table
        bool read = false;
        QString error; // why it could not be read
        std::unordered_map<Key, Entry, KeyHash> entries;
    };
    static Key MakeKey(const quint8* own, quint16 ownPort, const quint8* other, quint16 otherPort, int size);
    // OwnerUid for the ends as one family names them; remote: no socket of that family there.
    bool OwnerOf(const PeerEnds& ends, uid_t* uid, QString* why, bool* remote);
    // With wanted: true once its line is found (into found), reading no further. Without: every
    // line into table. False when the table cannot be read (m_scanError says why).
    bool ScanTable(int family, const Key* wanted, Entry* found, Table* table);

    Source m_source;
    bool m_diagnosticsFailed = false;
    QString m_scanError;
    Table m_tables[2]; // IPv4, IPv6
    int m_reads = 0;
};

// Accounts named by a setting such as "operator, 1001 nobody": user names or numbers separated
// by commas, semicolons or blanks. Names this host does not know go to bad.
QSet<uint> ParseAccounts(const QString& text, QStringList* bad = nullptr);

} // namespace LocalPeer

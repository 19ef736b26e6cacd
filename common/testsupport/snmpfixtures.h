#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "testsupport/freeports.h"

// Private net-snmp daemons for tests: snmptrapd and snmpd on high ports of 127.0.0.1, each with
// its own configuration in a scratch folder. Community strings only ever stand in 0600 files
// (the daemons' configuration and an snmp.conf found through SNMPCONFPATH), never on a
// command line or in a log.
namespace SnmpTestSupport {

// Empty when snmpd, snmptrapd and the command-line tools are all on PATH, else what is missing.
QString MissingPrograms();

// A UDP port of 127.0.0.1 that no other test and no ephemeral bind takes (freeports.h).
using ::FreeUdpPort;

// Folder with a 0600 snmp.conf for the command-line tools and the library: SNMPv2c with the
// community as default, no MIB files, state files inside the folder.
class ClientConfig
{
public:
    explicit ClientConfig(const QString& community);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    // The calling process's environment with SNMPCONFPATH, MIBS and SNMP_PERSISTENT_DIR set.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

struct TrapVariable
{
    QString oid;
    QString type;     // "INTEGER", "STRING", "OID", "Timeticks", ... as snmptrapd prints it
    QByteArray value; // strings decoded (quoted or hexadecimal form), else the printed text
};

struct ReceivedTrap
{
    QString trapOid;
    QList<TrapVariable> vars; // without sysUpTime.0 and snmpTrapOID.0
    QString source;           // the sender's IP address, where the receiver logged it
    qint64 uptime = -1;       // sysUpTime.0 in hundredths of a second, -1 when missing

    bool has(const QString& oid) const;
    QByteArray value(const QString& oid) const;
    QStringList oids() const;
};

// snmptrapd -f -On -n -C -c <conf> -Lf <log> udp:127.0.0.1:<port>, accepting v2c traps with
// the community ("authCommunity log"); every trap becomes one line of its log.
class TrapReceiver
{
public:
    explicit TrapReceiver(const QString& community = QStringLiteral("tuxedo"));
    ~TrapReceiver();

    // Further configuration lines (traphandle, authCommunity execute ...), added before the start.
    void addConfigLine(const QString& line) { m_lines << line; }
    // Starts the daemon and waits until it listens; the error says why not.
    bool start(QString* error = nullptr);
    void stop();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString address() const;

    // Every trap logged so far, in order.
    QList<ReceivedTrap> traps() const;
    // Waits until at least count traps have been logged.
    bool waitForCount(int count, int timeoutMs = 10000) const;
    // Waits for a trap after the first `skip` ones that matches; returns it in found.
    bool waitFor(const std::function<bool(const ReceivedTrap&)>& match, ReceivedTrap* found = nullptr,
                 int skip = 0, int timeoutMs = 10000) const;
    QString logPath() const;

private:
    QString m_community;
    QStringList m_lines;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// snmpd -f -C -c <conf> -I -smux -Lf <log> udp:127.0.0.1:<port> with MIBS=: and a read-only
// community for 127.0.0.1; further configuration lines (pass, pass_persist ...) are added
// before the start. Its tools run with the client configuration of the same community.
class SnmpDaemon
{
public:
    explicit SnmpDaemon(const QString& community = QStringLiteral("tuxedo"));
    ~SnmpDaemon();

    void addConfigLine(const QString& line) { m_lines << line; }
    // A read-write community in place of the read-only one (an rocommunity of the same name
    // would win over an rwcommunity, so only one of them is written).
    void setWritable(bool writable) { m_writable = writable; }
    bool start(QString* error = nullptr);
    void stop();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString peer() const;
    qint64 pid() const { return m_process.processId(); }
    QString logText() const;

    struct ToolResult
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Runs an SNMP command-line tool (snmpget, snmpgetnext, snmpwalk ...) with -On against
    // this daemon: arguments are the OIDs and options after the peer.
    ToolResult run(const QString& tool, const QStringList& oids, const QStringList& options = {},
                   int timeoutMs = 20000) const;

private:
    QString m_community;
    QStringList m_lines;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_writable = false;
    std::unique_ptr<ClientConfig> m_client;
};

// Parses one trap line of the receiver's log ("TRAP <var>\t<var>...").
bool ParseTrapLine(const QString& line, ReceivedTrap& trap);

} // namespace SnmpTestSupport

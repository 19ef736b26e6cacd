#pragma once

#include "testsupport/snmpfixtures.h"

#include <QStringList>

struct FakeSnmpDaemon;

// A fake SNMP device: a private snmpd with one read-write community whose enterprise branches
// are served by a pass_persist script from table files ("norg-v1.table", "norg-v2.table",
// "ec.table" of the snmpdevice folder, plus rows added here). Every set that reaches the script
// is appended to a log before it is answered: "SET <oid> <type> <value>" or "REFUSED ..." for a
// read-only row.
// The daemon of a community keeps running for the whole test program: each device started on it
// gives it a fresh set of rows and a fresh log, so a test sees only its own tables and sets. A
// second device started while the first still lives gets a daemon of its own.
class FakeSnmpDevice
{
public:
    explicit FakeSnmpDevice(const QString& community = QStringLiteral("tuxedo"));
    ~FakeSnmpDevice();
    FakeSnmpDevice(const FakeSnmpDevice&) = delete;
    FakeSnmpDevice& operator=(const FakeSnmpDevice&) = delete;

    // Table files of the snmpdevice folder by name; loaded at start.
    void addTable(const QString& name) { m_tables << name; }
    // One more row: pass_persist type (integer, gauge, string, octet ...) and value; readOnly refuses sets.
    void addRow(const QString& oid, const QString& type, const QString& value, bool readOnly = false);

    bool start(QString* error = nullptr);
    // start() for a test: false, with a warning that says why, when the tools are missing or the
    // daemon does not come up (the test then skips).
    bool startForTest();
    // Ends the daemon (the next device starts a new one).
    void stop();
    // "127.0.0.1:<port>"
    QString address() const;
    quint16 port() const;

    // A set through the device's community (snmpset type letter and value), as a peer makes it;
    // later reads give the new value.
    bool set(const QString& oid, const QString& type, const QString& value) const;

    // Lines of the set log, in order.
    QStringList setLog() const;
    void clearSetLog() const;

private:
    QString m_community;
    QStringList m_tables;
    QStringList m_extraRows;
    FakeSnmpDaemon* m_daemon = nullptr;
    bool m_ownDaemon = false;
    QString m_log;
};

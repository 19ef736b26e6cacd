#pragma once

#include "testsupport/snmpfixtures.h"

#include <QStringList>
#include <QTemporaryDir>

// A fake SNMP device: a private snmpd with one read-write community whose enterprise branches
// are served by a pass_persist script from table files ("norg-v1.table", "norg-v2.table",
// "ec.table" of the snmpdevice folder, plus rows added here). Every set that reaches the script
// is appended to a log: "SET <oid> <type> <value>" or "REFUSED ..." for a read-only row.
class FakeSnmpDevice
{
public:
    explicit FakeSnmpDevice(const QString& community = QStringLiteral("tuxedo"));

    // Table files of the snmpdevice folder by name; loaded at start.
    void addTable(const QString& name) { m_tables << name; }
    // One more row: pass_persist type (integer, gauge, string, octet ...) and value; readOnly refuses sets.
    void addRow(const QString& oid, const QString& type, const QString& value, bool readOnly = false);

    bool start(QString* error = nullptr);
    // start() for a test: false, with a warning that says why, when the tools are missing or the
    // daemon does not come up (the test then skips).
    bool startForTest();
    void stop() { m_daemon.stop(); }
    // "127.0.0.1:<port>"
    QString address() const { return m_daemon.peer(); }
    quint16 port() const { return m_daemon.port(); }

    // Lines of the set log, in order.
    QStringList setLog() const;
    void clearSetLog() const;

private:
    SnmpTestSupport::SnmpDaemon m_daemon;
    QTemporaryDir m_dir;
    QStringList m_tables;
    QStringList m_extraRows;
};

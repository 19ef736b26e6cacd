#pragma once

#include "snmpcommunities.h"

#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

class CSNMPValue;

// Runs the net-snmp command-line tools for a table of CSNMPValue requests: one tool run per
// operation, all requests on one command line, answers written back into the values. The
// configurator does not own the values. GUI thread only; every operation blocks for one run.
class CSNMPConfigurator : public QObject
{
    Q_OBJECT
public:
    explicit CSNMPConfigurator(QObject* parent = nullptr);

    void setAddress(const QString& address);
    QString address() const { return m_address; }
    // The device family whose write community set operations use.
    void setFamily(SnmpDeviceFamily family) { m_family = family; }
    SnmpDeviceFamily family() const { return m_family; }

    void clearRequests();
    void addRequest(CSNMPValue* value);

    bool get();
    bool getV1();
    bool set();
    bool setV1();
    bool getNext();
    bool getNextV1();
    // The identifiers below the requested one (SNMPv1); empty with an error text on failure.
    QStringList walk();

    QString errorText() const { return m_errorText; }

    // Runs a tool with the given environment; output is its standard output on success, else
    // its standard error.
    bool runTool(const QString& program, const QStringList& arguments, QString& output,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    void parseOutput(const QString& output);

    // True for an IPv4 address or host name with an optional ":port"; normalized drops an empty port.
    static bool checkAddress(const QString& address, QString* normalized = nullptr);

private:
    enum class Operation { Get, Set, GetNext, Walk };
    bool run(Operation operation, const QString& version, QString& output);
    bool runGetSet(Operation operation, const QString& version);
    bool runGetNext(const QString& version);

    QHash<QString, CSNMPValue*> m_requests;
    QString m_errorText;
    QString m_address;
    SnmpDeviceFamily m_family = SnmpDeviceFamily::NorgGateway;
    bool m_toolRan = false;
};

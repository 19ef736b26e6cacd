#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "log/logrepeatlimiter.h"

class QUDPTransport;

// One variable value as the scanner's variable lists and the trap receivers carry it.
class QSnmpTrapVariable
{
public:
    QString oid;
    QString value;
    int reId = -1;
    int status = -1;
    int paramId = -1;
    QString indValue;
};

// One received trap.
class QSnmpTrapVariableContainer
{
public:
    QSnmpTrapVariableContainer() = default;
    QSnmpTrapVariableContainer(const QSnmpTrapVariableContainer&) = delete;
    QSnmpTrapVariableContainer& operator=(const QSnmpTrapVariableContainer&) = delete;
    ~QSnmpTrapVariableContainer() { qDeleteAll(variables); }
    // A copy of its own, for a trap kept or handed to another thread after the receiver's
    // signal (the receiver deletes its own at once).
    QSnmpTrapVariableContainer* clone() const
    {
        auto* copy = new QSnmpTrapVariableContainer;
        copy->source = source;
        copy->trapOid = trapOid;
        copy->moment = moment;
        for (const QSnmpTrapVariable* v : variables)
            copy->variables << new QSnmpTrapVariable(*v);
        return copy;
    }
    QList<QSnmpTrapVariable*> variables;
    QString source;
    QString trapOid;
    QString moment;
};

// Traps that the host's trap daemon has decoded and forwards as text to 127.0.0.1:<port>.
class CSNMPTrapper : public QObject
{
    Q_OBJECT
public:
    explicit CSNMPTrapper(QObject* parent = nullptr);
    ~CSNMPTrapper() override;

    bool open(ushort port);
    void close();
    // The container for one forwarded datagram, or nullptr (logged) when it is malformed.
    QSnmpTrapVariableContainer* parseForwardedTrap(const QByteArray& data);
    void log(int level, const QString& text);

signals:
    void DoLog(int LogLevel, QString MSG);
    void TrapReceived(QSnmpTrapVariableContainer* trap);

public slots:
    void onTrapDataReceived(QByteArray data, QHostAddress Addr, ushort Port);

private:
    QUDPTransport* m_transport = nullptr;
    // Any local process can send to the port: a flood of bad forwards is folded into a count.
    LogSubsystem::LogRepeatLimiter m_peerLog{[this](int level, const QString& text) { log(level, text); }};
};

// The collector's own receiver: decodes SNMP messages arriving on the trap port.
class csnmptrapd : public QObject
{
    Q_OBJECT
public:
    explicit csnmptrapd(QObject* parent = nullptr);
    ~csnmptrapd() override;

    // Binds 0.0.0.0:<port>, or the given address (tests use 127.0.0.1).
    bool open(ushort port, const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4));
    void close();
    // Communities accepted on v1 and v2c traps; empty accepts any (the collector always sets
    // some: "TRAP/Communities", else the read communities in use).
    void setAcceptedCommunities(const QStringList& communities) { m_communities = communities; }
    QStringList acceptedCommunities() const { return m_communities; }
    QSnmpTrapVariableContainer* wrap_snmp_parse(const QByteArray& data, const QHostAddress& addr, ushort port);

signals:
    void DoLog(int LogLevel, QString MSG);
    void TrapReceived(QSnmpTrapVariableContainer* trap);

public slots:
    void onTrapDataReceived(QByteArray data, QHostAddress Addr, ushort Port);

private:
    void limitedLog(const char* site, const QString& line);

    QUDPTransport* m_transport = nullptr;
    QStringList m_communities;
    LogSubsystem::LogRepeatLimiter m_logLimiter{[this](int level, const QString& text) { emit DoLog(level, text); }};
};

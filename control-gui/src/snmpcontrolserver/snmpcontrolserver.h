#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include "log/logrepeatlimiter.h"

class QUDPTransport;

// Makes the control GUI visible to SNMP managers: answers the local snmpd extension's text
// requests for the version and the logged-in user on 127.0.0.1, and sends SNMPv2c status traps
// with the same two values to the configured receivers. GUI thread only.
class SNMPControlServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 39041;

    explicit SNMPControlServer(QObject* parent = nullptr);
    ~SNMPControlServer() override;

    // (Re)starts the responder on 127.0.0.1; port 0 means the default. A bind failure shows
    // only in the log.
    bool start(quint16 port);
    void stop();
    bool isRunning() const { return m_transport != nullptr; }

    // Receivers separated by ","; double quotes are dropped. Sends the status trap.
    void setTrapReceivers(QString receivers);
    QStringList trapReceivers() const { return m_trapReceivers; }
    // To every receiver; with empty values when the program stops.
    void sendStatusTrap(bool stopping);

    // The setting "SNMPControlServer/TrapCommunity" of the main settings file ("tuxedo" when unset).
    static QString trapCommunity();
    // The reply to one request text ("<oid>|get" or "<oid>[|getnext]"); operation gets the
    // operation the request was read as.
    QString reply(const QString& request, QString* operation = nullptr) const;

public slots:
    void onSNMPDDataReceived(QByteArray data, QHostAddress addr, ushort port);

signals:
    void logmsg(uchar loglevel, QString msg);

private:
    QString valueOf(int servedIndex) const;
    void ensureLibrary();
    void shutdownLibrary();

    QUDPTransport* m_transport = nullptr;
    // Any local process may ask: a flood of requests is folded into a count.
    LogSubsystem::LogRepeatLimiter m_requestLog{[this](int level, const QString& msg) { emit logmsg(uchar(level), msg); }};
    const QStringList m_servedOids;
    QStringList m_trapReceivers;
    bool m_libraryUp = false;
};

// "3.2.0.80 (release)" from the build's version resources; "?" when they do not read.
QString buildVersionText();

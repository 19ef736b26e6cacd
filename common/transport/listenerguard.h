#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

// Who a listening TCP server keeps: peers of the allowed networks only, at most so many
// connections per source address and in total. It also keeps the server listening when
// accepting fails (descriptors exhausted: Qt pauses accepting for good): the failure is logged
// once and accepting resumes after a second. Refusals are logged at most once a second per
// kind, with the count held back. Lives on the server's thread.
class ListenerGuard : public QObject
{
    Q_OBJECT
public:
    using Subnet = QPair<QHostAddress, int>;
    using LogFunction = std::function<void(int level, const QString& line)>;
    enum { ResumeAfterMs = 1000, RefusalLogIntervalMs = 1000 };

    // name starts each log line ("P3", "P7S"...).
    ListenerGuard(QTcpServer* server, const QString& name, LogFunction log, QObject* parent = nullptr);

    void setAllowedNetworks(const QList<Subnet>& networks) { m_networks = networks; }
    void setLimits(int perSource, int total)
    {
        m_perSource = perSource;
        m_total = total;
    }
    int perSourceLimit() const { return m_perSource; }
    int totalLimit() const { return m_total; }

    // For each new connection: true when it may stay (it is counted until release); false
    // when the caller must close it (the reason is logged).
    bool admit(QTcpSocket* client);
    // For each connection that admit kept, when it goes.
    void release(QTcpSocket* client);
    int count() const { return m_sources.size(); }

    // Makes a server whose accepting failed listen again on the same socket: Qt's socket engine
    // keeps its first error for good and would report every later empty accept as a failure,
    // so the server gets a fresh engine; the queue of waiting peers is kept. False when the
    // socket could not be taken over (error set).
    static bool RenewListening(QTcpServer* server, QString* error = nullptr);
    int acceptErrors() const { return m_acceptErrors; }

private:
    void onAcceptError();
    void resume();
    void refuse(const QString& kind, const QString& line);

    QTcpServer* m_server;
    QString m_name;
    LogFunction m_log;
    QList<Subnet> m_networks;
    int m_perSource = 0;
    int m_total = 0;
    QHash<QTcpSocket*, QHostAddress> m_sources;
    QHash<QHostAddress, int> m_perAddress;
    bool m_acceptFailing = false;
    int m_acceptErrors = 0;
    QElapsedTimer m_clock;
    QHash<QString, qint64> m_refusalLoggedMs;
    QHash<QString, int> m_refusalsHeld;
};

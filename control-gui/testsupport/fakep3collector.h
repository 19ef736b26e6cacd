#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QTPKTServerTransport;
class QTcpSocket;

// A scripted P3 collector on 127.0.0.1 for client tests: answers keep-alives with its status
// (unless told to fall silent), records every request and pushes whatever the test gives it.
class FakeP3Collector : public QObject
{
    Q_OBJECT
public:
    explicit FakeP3Collector(QObject* parent = nullptr);
    ~FakeP3Collector() override;

    // Listens on a free port of 127.0.0.1; false when that fails.
    bool start();
    quint16 port() const;
    QString hostPort() const;
    int clientCount() const;

    // Keep-alives are still recorded but no longer answered.
    void setSilent(bool silent) { m_silent = silent; }
    void setCollectorStatus(quint8 status) { m_status = status; }
    // One payload to every connected client; with none yet, waits for one first.
    bool push(const QByteArray& payload);
    // Drops every client and stops listening.
    void stop();
    // Drops every client and goes on listening; with none yet, waits for one first.
    void dropClients();

    const QList<QByteArray>& requests() const { return m_requests; }
    // Requests other than keep-alives.
    QList<QByteArray> requestsBesidesKeepAlive() const;
    int keepAliveCount() const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(QByteArray payload);
    void clientConnected();
    void clientDisconnected();

private:
    void onData(QTcpSocket* client, const QByteArray& payload);

    QTPKTServerTransport* m_server;
    QList<QByteArray> m_requests;
    bool m_silent = false;
    quint8 m_status = 1;
};

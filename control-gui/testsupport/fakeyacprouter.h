#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include "testsupport/eventwait.h"

class QTPKTServerTransport;
class QTcpSocket;

// A gateway router's YACP service on 127.0.0.1 for client tests: decodes every command with the
// YACP module and keeps it, and sends whatever PDU a test writes in the module's XML form
// (decoded and DER-encoded through the module, so every answer is a real encoding).
class FakeYacpRouter : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        qint64 cseq = -1;    // -1 when the payload did not decode
        int command = 0;     // YAcpCommand selector (0 for anything but a command)
        QByteArray der;      // the payload as received
        QByteArray xer;      // canonical XML form of the decoded PDU
    };

    explicit FakeYacpRouter(QObject* parent = nullptr);
    ~FakeYacpRouter() override;

    // Listens on 127.0.0.1 (a free port when 0); false when that fails.
    bool start(quint16 port = 0);
    quint16 port() const;
    int clientCount() const;
    // Drops every client and stops listening.
    void stop();

    // The DER encoding of a YAcpPDU written in XML; empty when the text does not decode.
    static QByteArray encode(const QByteArray& pduXer);
    // The canonical XML form of a BER-encoded YAcpPDU; empty when it does not decode.
    static QByteArray decode(const QByteArray& der, qint64* cseq = nullptr, int* command = nullptr);

    // One PDU to every client; false without clients or when the XML does not decode.
    bool sendXer(const QByteArray& pduXer);
    bool sendRaw(const QByteArray& payload);
    bool sendResponse(qint64 cseq, const QByteArray& responseXer);
    bool sendSignal(qint64 cseq, const QByteArray& signalXer);
    bool sendOnConnect(qint64 userRef, quint64 ownerId);

    // Pieces of answers in the module's XML form.
    static QByteArray fixedConnectionXer(int id, const QString& name, const QString& type, const QByteArray& resourceXer,
                                         int ownerId = 1);
    static QByteArray targetXer(const QString& kind, int id, const QString& name, int board, int channel,
                                int ownerId = 1);
    static QByteArray boardXer(const QString& name, const QString& state, const QString& host, int port);
    static QByteArray sessionStateXer(quint64 ownerId, quint64 id, const QString& state, qint64 userRef = 1);

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Waits until at least count requests have arrived.
    bool waitForRequests(int count, int timeoutMs = TestSupport::EventWaitMs) const;

signals:
    void requestReceived(qint64 cseq, int command);
    void clientConnected();
    void clientDisconnected();

private:
    void onData(QTcpSocket* client, const QByteArray& payload);

    QTPKTServerTransport* m_server;
    QList<Request> m_requests;
};

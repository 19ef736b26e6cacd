#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include "protocols/p7/p7protocol.h"
#include "transport/qtpktservertransport.h"

// The collector's end of autoconfiguration over real sockets on a loopback address: records
// the terminal's datagrams, answers announcements, receives uploads and pushes downloads.
class FakeCollector : public QObject
{
    Q_OBJECT
public:
    struct Datagram
    {
        quint8 code = 0;
        QByteArray bytes;
        QHostAddress from;
        quint16 port = 0;
    };

    // Binds UDP on the address; udpPort 0 lets the system choose.
    explicit FakeCollector(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 udpPort = 0);

    bool IsBound() const { return m_udp.state() == QAbstractSocket::BoundState; }
    QHostAddress Address() const { return m_address; }
    quint16 UdpPort() const { return m_udp.localPort(); }
    QList<Datagram> Received(quint8 code) const;
    int Count(quint8 code) const { return Received(code).size(); }
    void ClearReceived() { m_datagrams.clear(); }

    // Every announcement gets this answer (its reqID replaced by the announcement's).
    void SetAutoAnswer(bool on, const P7Protocol::P7_ANONCE_ANS_PACKET_CL& answer = P7Protocol::P7_ANONCE_ANS_PACKET_CL());
    void SendRaw(const QByteArray& datagram, const QHostAddress& to, quint16 port);
    void SendAnswer(P7Protocol::P7_ANONCE_ANS_PACKET_CL answer, const Datagram& to);
    void SendApply(const P7Protocol::P7_APPLY_ANS_PACKET& apply, const Datagram& to);

    // Upload side: listens for the terminal's TR connection and answers STATUS 1 until
    // OPERATION end, then finalStatus; with an apply answer set, sends it after STATUS 3.
    bool ListenTR();
    quint16 TRPort() const { return m_trServer.serverPort(); }
    void SetUploadEnd(quint8 finalStatus, bool sendApply, const P7Protocol::P7_APPLY_ANS_PACKET& apply);
    QByteArray Uploaded() const { return m_uploaded; }
    QList<P7Protocol::P7_TR_DATA_PACKET> UploadChunks() const { return m_chunks; }
    QList<quint8> UploadOperations() const { return m_operations; }

    // Download side: connects to the terminal's receive port and sends the packets one by one,
    // each time waiting for the STATUS answer (a missing answer gives status 0).
    // The terminal takes transfers only from the collector it selected: connect to the address
    // the terminal announced from, so that the connection comes from the address it answered.
    QList<P7Protocol::P7_TR_STATUS_PACKET> Push(quint16 port, const QList<QByteArray>& packets,
                                                const QHostAddress& to = QHostAddress(QHostAddress::LocalHost));
    // OPERATION begin, the file in 1024-byte DATA chunks, OPERATION end.
    static QList<QByteArray> FilePackets(quint32 reqID, quint32 seID, const QByteArray& file);

private slots:
    void OnReadyRead();
    void OnTRData(QTcpSocket* client, QByteArray data);

private:
    QHostAddress m_address;
    QUdpSocket m_udp;
    QList<Datagram> m_datagrams;
    bool m_autoAnswer = false;
    P7Protocol::P7_ANONCE_ANS_PACKET_CL m_answer;

    QTPKTServerTransport m_trServer;
    quint8 m_finalStatus = P7Protocol::P7_TR_SAVED;
    bool m_sendApply = false;
    P7Protocol::P7_APPLY_ANS_PACKET m_apply;
    QByteArray m_uploaded;
    QList<P7Protocol::P7_TR_DATA_PACKET> m_chunks;
    QList<quint8> m_operations;
};

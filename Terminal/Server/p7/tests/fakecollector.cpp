/*
 * Plays the collector for the tests: UDP datagrams are stored and, if wanted, answered, while file
 * transfers run over TCP in both directions. OnReadyRead() puts every datagram it can split into
 * m_datagrams, from which Received() picks by code; a stored datagram also carries the return
 * address for the Send methods. Uploads come in through OnTRData(), which answers the packets it
 * can read with a status, while Push() goes the opposite way and acts as client. The slots need a
 * running event loop, so a test has to wait with one.
 */
#include "fakecollector.h"

#include <QNetworkDatagram>
#include <QSignalSpy>

#include "transport/qtpktclienttransport.h"

using namespace P7Protocol;

FakeCollector::FakeCollector(const QHostAddress& address, quint16 udpPort)
    : m_address(address)
{
    m_udp.bind(address, udpPort);
    connect(&m_udp, &QUdpSocket::readyRead, this, &FakeCollector::OnReadyRead);
    connect(&m_trServer, &QTPKTServerTransport::DataReceived, this, &FakeCollector::OnTRData);
}

QList<FakeCollector::Datagram> FakeCollector::Received(quint8 code) const
{
    QList<Datagram> list;
    for (const Datagram& d : m_datagrams) {
        if (d.code == code)
            list << d;
    }
    return list;
}

void FakeCollector::SetAutoAnswer(bool on, const P7_ANONCE_ANS_PACKET_CL& answer)
{
    m_autoAnswer = on;
    m_answer = answer;
}

void FakeCollector::SendRaw(const QByteArray& datagram, const QHostAddress& to, quint16 port)
{
    m_udp.writeDatagram(datagram, to, port);
}

// The answer comes by value because its reqID is overwritten with the one read from the
// announcement; if "to" holds no announcement, the reqID given by the caller goes out.
void FakeCollector::SendAnswer(P7_ANONCE_ANS_PACKET_CL answer, const Datagram& to)
{
    P7_ANONCE_PACKET anonce;
    QByteArray payload;
    if (SplitDatagram(to.bytes, payload) && P7_ANONCE_PACKET::Read(payload, anonce))
        answer.reqID = anonce.reqID;
    QByteArray datagram;
    answer.Write(datagram);
    SendRaw(datagram, to.from, to.port);
}

void FakeCollector::SendApply(const P7_APPLY_ANS_PACKET& apply, const Datagram& to)
{
    QByteArray datagram;
    apply.Write(datagram);
    SendRaw(datagram, to.from, to.port);
}

void FakeCollector::OnReadyRead()
{
    // One readyRead can stand for several datagrams, so the queue is emptied here.
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram in = m_udp.receiveDatagram();
        QByteArray payload;
        if (!SplitDatagram(in.data(), payload))
            continue;
        Datagram d;
        d.code = quint8(payload.at(0));
        d.bytes = in.data();
        d.from = QHostAddress(in.senderAddress().toIPv4Address());
        d.port = quint16(in.senderPort());
        m_datagrams << d;
        if (m_autoAnswer && d.code == P7_ANONCE)
            SendAnswer(m_answer, d);
    }
}

bool FakeCollector::ListenTR()
{
    return m_trServer.Listen(m_address, 0, false);
}

void FakeCollector::SetUploadEnd(quint8 finalStatus, bool sendApply, const P7_APPLY_ANS_PACKET& apply)
{
    m_finalStatus = finalStatus;
    m_sendApply = sendApply;
    m_apply = apply;
}

void FakeCollector::OnTRData(QTcpSocket* client, QByteArray data)
{
    P7_TR_STATUS_PACKET status;
    P7_TR_OPERATION_PACKET op;
    P7_TR_DATA_PACKET chunk;
    status.status = P7_TR_IN_PROGRESS;
    if (P7_TR_OPERATION_PACKET::Read(data, op)) {
        m_operations << op.operation;
        status.reqID = op.reqID;
        status.seID = op.seID;
        if (op.operation == P7_OP_END)
            status.status = m_finalStatus;
    } else if (P7_TR_DATA_PACKET::Read(data, chunk)) {
        m_chunks << chunk;
        m_uploaded += chunk.data;
        status.reqID = chunk.reqID;
        status.seID = chunk.seID;
    } else {
        return;
    }
    // Progress is the sum of all data bytes so far; m_uploaded is not cleared between uploads to
    // one collector.
    status.progress = quint32(m_uploaded.size());
    QByteArray packet;
    status.Write(packet);
    m_trServer.Send(client, packet);
    // The apply answer travels by UDP to the sender of the latest SEND READY, after the status has
    // been handed to the TCP side.
    if (status.status == P7_TR_SAVED && m_sendApply) {
        const QList<Datagram> ready = Received(P7_SEND_READY);
        if (!ready.isEmpty())
            SendApply(m_apply, ready.last());
    }
}

QList<QByteArray> FakeCollector::FilePackets(quint32 reqID, quint32 seID, const QByteArray& file)
{
    QList<QByteArray> packets;
    P7_TR_OPERATION_PACKET op;
    op.reqID = reqID;
    op.seID = seID;
    op.operation = P7_OP_BEGIN;
    QByteArray packet;
    op.Write(packet);
    packets << packet;
    const quint32 noAll = ChunkCount(quint64(file.size()));
    for (quint32 no = 1; no <= noAll; ++no) {
        P7_TR_DATA_PACKET chunk;
        chunk.reqID = reqID;
        chunk.seID = seID;
        chunk.no = no;
        chunk.noAll = noAll;
        chunk.szAll = quint32(file.size());
        // Chunk numbers start at 1: of 2500 bytes, with 1024 to a chunk, number 3 starts at 2048
        // and mid() gives the remaining 452.
        chunk.data = file.mid(int(no - 1) * P7ChunkSize, P7ChunkSize);
        packet.clear();
        chunk.Write(packet);
        packets << packet;
    }
    op.operation = P7_OP_END;
    packet.clear();
    op.Write(packet);
    packets << packet;
    return packets;
}

QList<P7_TR_STATUS_PACKET> FakeCollector::Push(quint16 port, const QList<QByteArray>& packets, const QHostAddress& to)
{
    QList<P7_TR_STATUS_PACKET> answers;
    QTPKTClientTransport client;
    QSignalSpy connected(&client, &QTPKTClientTransport::ServerConnected);
    QSignalSpy received(&client, &QTPKTClientTransport::ServerDataReceived);
    client.Connect(to, port, false);
    // The signal may have come during Connect() already, and wait() would then wait for a second
    // one. An empty result means no connection, in contrast to status 0 for an unanswered packet.
    if (connected.isEmpty() && !connected.wait(3000))
        return answers;
    for (const QByteArray& packet : packets) {
        const int before = received.count();
        client.Send(packet);
        P7_TR_STATUS_PACKET status;
        status.status = 0;
        // "before" is the index of the first answer that arrives after this Send() began.
        if (received.count() > before || received.wait(500))
            P7_TR_STATUS_PACKET::Read(received.at(before).at(0).toByteArray(), status);
        answers << status;
    }
    client.Close(false);
    return answers;
}

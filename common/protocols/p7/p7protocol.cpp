/*
 * Turns autoconfiguration records into bytes and back, one Write and Read pair per record. The
 * datagram writers go through StartDatagram, which puts the 20-byte head and the code in front,
 * while the TR writers put down their code themselves and no head. A received datagram goes
 * through SplitDatagram first, and the payload it yields goes to the Read of the expected record.
 * Each Read passes StartReading before it touches a field. Codes repeat between the two
 * directions, so the caller must pick the record by who sent it, not by the code alone.
 */
#include "protocols/p7/p7protocol.h"

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

namespace P7Protocol {

namespace {

// Starts a datagram: the head, then the code.
ByteWriter StartDatagram(QByteArray& datagram, quint8 code)
{
    ByteWriter w(datagram, ByteOrder::BigEndian);
    w.writeBytes(Head());
    w.writeUInt8(code);
    return w;
}

// True when the record holds at least size bytes and begins with the code; the reader is
// then behind the code.
bool StartReading(ByteReader& r, int size, quint8 code)
{
    // size counts the code byte too. The length test comes first, so the field reads of a
    // fixed-size record cannot run out halfway and a refused record has no field written.
    return r.remaining() >= size && r.expectUInt8(code);
}

} // namespace

QByteArray Head()
{
    // Built once on the first call; later calls return an implicitly shared copy. Its length must
    // stay equal to P7HeadSize, where SplitDatagram cuts.
    static const QByteArray head = QByteArray::fromHex("0a0908070605040302010102030405060708090a");
    return head;
}

bool SplitDatagram(const QByteArray& datagram, QByteArray& payload)
{
    // With <=, a bare head of 20 bytes is refused and 21 bytes give a payload of just the code. On
    // refusal payload keeps its old content.
    if (datagram.size() <= P7HeadSize || !datagram.startsWith(Head()))
        return false;
    payload = datagram.mid(P7HeadSize);
    return true;
}

QString ConfStatusText(quint8 status)
{
    switch (status) {
    case P7_CONF_SYNCHRONIZED:
        return QStringLiteral("CONF synchronized");
    case P7_CONF_DOWNLOAD:
        return QStringLiteral("CONF must be downloaded from server");
    case P7_CONF_UPLOAD:
        return QStringLiteral("CONF must be uploaded to server");
    case P7_CONF_INIT:
        return QStringLiteral("CONF init");
    default:
        // A status of 3, for instance, reads "Unknown CONF status [code=3]".
        return QStringLiteral("Unknown CONF status [code=%1]").arg(status);
    }
}

quint32 ChunkCount(quint64 size)
{
    // Adding 1023 before the division rounds up: 0 bytes give 0 chunks, 1 and 1024 give 1, 1025
    // gives 2, and 64 MiB gives 65536.
    return quint32((size + P7ChunkSize - 1) / P7ChunkSize);
}

void P7_ANONCE_PACKET::Write(QByteArray& datagram) const
{
    ByteWriter w = StartDatagram(datagram, P7_ANONCE);
    w.writeUInt32(reqID);
    w.writeUInt8(hrdtype);
    w.writeUInt16(hID);
    w.writeUInt32(seIP);
    // confVer and confHash travel together or not at all. A record written with confVer 0
    // therefore comes back from Read with 0xFFFFFFFF, and its confHash is dropped.
    if (confVer != 0) {
        w.writeUInt32(confVer);
        w.writeUInt64(confHash);
    }
}

bool P7_ANONCE_PACKET::Read(const QByteArray& payload, P7_ANONCE_PACKET& rec)
{
    ByteReader r(payload, ByteOrder::BigEndian);
    // The 8 bytes are code 1, reqID 4, hrdtype 1 and hID 2.
    if (!StartReading(r, 8, P7_ANONCE) || !r.readUInt32(rec.reqID) || !r.readUInt8(rec.hrdtype)
        || !r.readUInt16(rec.hID))
        return false;
    // seIP and confHash missing read as 0, confVer missing as 0xFFFFFFFF.
    rec.seIP = 0;
    rec.confVer = 0xFFFFFFFFu;
    rec.confHash = 0;
    // The && keeps the wire order: confHash is tried only behind a complete confVer. Its own
    // result is ignored because a missing hash does not refuse the record.
    if (r.readUInt32(rec.seIP) && r.readUInt32(rec.confVer))
        r.readUInt64(rec.confHash);
    return true;
}

void P7_RECEIVE_READY_PACKET::Write(QByteArray& datagram) const
{
    ByteWriter w = StartDatagram(datagram, P7_RECEIVE_READY);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
    w.writeUInt16(rcvPort);
}

bool P7_RECEIVE_READY_PACKET::Read(const QByteArray& payload, P7_RECEIVE_READY_PACKET& rec)
{
    ByteReader r(payload, ByteOrder::BigEndian);
    // 11 is code 1, reqID 4, seID 4 and rcvPort 2; && evaluates left to right, which fixes the
    // field order.
    return StartReading(r, 11, P7_RECEIVE_READY) && r.readUInt32(rec.reqID) && r.readUInt32(rec.seID)
        && r.readUInt16(rec.rcvPort);
}

void P7_SEND_READY_PACKET::Write(QByteArray& datagram) const
{
    ByteWriter w = StartDatagram(datagram, P7_SEND_READY);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
    w.writeUInt32(userID);
}

bool P7_SEND_READY_PACKET::Read(const QByteArray& payload, P7_SEND_READY_PACKET& rec)
{
    ByteReader r(payload, ByteOrder::BigEndian);
    return StartReading(r, 13, P7_SEND_READY) && r.readUInt32(rec.reqID) && r.readUInt32(rec.seID)
        && r.readUInt32(rec.userID);
}

void P7_ANONCE_ANS_PACKET_CL::Write(QByteArray& datagram) const
{
    ByteWriter w = StartDatagram(datagram, P7_ANONCE_ANSWER);
    w.writeUInt32(reqID);
    w.writeUInt8(confStatus);
    w.writeUInt32(seID);
    w.writeUInt32(seIP);
    w.writeUInt8(srvPrio);
    w.writeUInt16(portTCP);
}

bool P7_ANONCE_ANS_PACKET_CL::Read(const QByteArray& payload, P7_ANONCE_ANS_PACKET_CL& rec)
{
    ByteReader r(payload, ByteOrder::BigEndian);
    if (!StartReading(r, PayloadSize, P7_ANONCE_ANSWER))
        return false;
    // Read sets code from the constant, and Write sends the constant as well, never the field.
    rec.code = P7_ANONCE_ANSWER;
    return r.readUInt32(rec.reqID) && r.readUInt8(rec.confStatus) && r.readUInt32(rec.seID)
        && r.readUInt32(rec.seIP) && r.readUInt8(rec.srvPrio) && r.readUInt16(rec.portTCP);
}

void P7_APPLY_ANS_PACKET::Write(QByteArray& datagram) const
{
    ByteWriter w = StartDatagram(datagram, P7_APPLY_ANSWER);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
    w.writeUInt32(confVer);
    w.writeUInt64(confHash);
}

bool P7_APPLY_ANS_PACKET::Read(const QByteArray& payload, P7_APPLY_ANS_PACKET& rec)
{
    ByteReader r(payload, ByteOrder::BigEndian);
    return StartReading(r, PayloadSize, P7_APPLY_ANSWER) && r.readUInt32(rec.reqID) && r.readUInt32(rec.seID)
        && r.readUInt32(rec.confVer) && r.readUInt64(rec.confHash);
}

void P7_TR_OPERATION_PACKET::Write(QByteArray& packet) const
{
    ByteWriter w(packet, ByteOrder::BigEndian);
    w.writeUInt8(P7_TR_OPERATION);
    // The operation stands before the ids here, while status in P7_TR_STATUS_PACKET follows them.
    w.writeUInt8(operation);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
}

bool P7_TR_OPERATION_PACKET::Read(const QByteArray& packet, P7_TR_OPERATION_PACKET& rec)
{
    ByteReader r(packet, ByteOrder::BigEndian);
    // A STATUS packet also begins with 0 and is longer than 10 bytes, so it would pass this test.
    return StartReading(r, 10, P7_TR_OPERATION) && r.readUInt8(rec.operation) && r.readUInt32(rec.reqID)
        && r.readUInt32(rec.seID);
}

void P7_TR_DATA_PACKET::Write(QByteArray& packet) const
{
    ByteWriter w(packet, ByteOrder::BigEndian);
    w.writeUInt8(P7_TR_DATA);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
    w.writeUInt32(no);
    w.writeUInt32(noAll);
    w.writeUInt32(szAll);
    w.writeBytes(data);
}

bool P7_TR_DATA_PACKET::Read(const QByteArray& packet, P7_TR_DATA_PACKET& rec)
{
    ByteReader r(packet, ByteOrder::BigEndian);
    if (!StartReading(r, 21, P7_TR_DATA) || !r.readUInt32(rec.reqID) || !r.readUInt32(rec.seID)
        || !r.readUInt32(rec.no) || !r.readUInt32(rec.noAll) || !r.readUInt32(rec.szAll))
        return false;
    // The chunk has no length field; it ends where the packet ends. A packet of exactly 21 bytes
    // gives an empty chunk.
    rec.data = r.readRest();
    return true;
}

void P7_TR_STATUS_PACKET::Write(QByteArray& packet) const
{
    ByteWriter w(packet, ByteOrder::BigEndian);
    w.writeUInt8(P7_TR_STATUS);
    w.writeUInt32(reqID);
    w.writeUInt32(seID);
    w.writeUInt8(status);
    w.writeUInt32(progress);
}

bool P7_TR_STATUS_PACKET::Read(const QByteArray& packet, P7_TR_STATUS_PACKET& rec)
{
    ByteReader r(packet, ByteOrder::BigEndian);
    return StartReading(r, 14, P7_TR_STATUS) && r.readUInt32(rec.reqID) && r.readUInt32(rec.seID)
        && r.readUInt8(rec.status) && r.readUInt32(rec.progress);
}

} // namespace P7Protocol

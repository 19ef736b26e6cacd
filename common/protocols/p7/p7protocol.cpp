#include "protocols/p7/p7protocol.h"

#include <QtEndian>

namespace P7Protocol {

namespace {

void putU8(QByteArray& data, quint8 v)
{
    data.append(char(v));
}

void putU16(QByteArray& data, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    data.append(b, 2);
}

void putU32(QByteArray& data, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    data.append(b, 4);
}

void putU64(QByteArray& data, quint64 v)
{
    char b[8];
    qToBigEndian(v, b);
    data.append(b, 8);
}

quint8 getU8(const QByteArray& data, int pos)
{
    return quint8(data.at(pos));
}

quint16 getU16(const QByteArray& data, int pos)
{
    return qFromBigEndian<quint16>(data.constData() + pos);
}

quint32 getU32(const QByteArray& data, int pos)
{
    return qFromBigEndian<quint32>(data.constData() + pos);
}

quint64 getU64(const QByteArray& data, int pos)
{
    return qFromBigEndian<quint64>(data.constData() + pos);
}

void startDatagram(QByteArray& datagram, quint8 code)
{
    datagram.append(Head());
    putU8(datagram, code);
}

} // namespace

QByteArray Head()
{
    static const QByteArray head = QByteArray::fromHex("0a0908070605040302010102030405060708090a");
    return head;
}

bool SplitDatagram(const QByteArray& datagram, QByteArray& payload)
{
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
        return QStringLiteral("Unknown CONF status [code=%1]").arg(status);
    }
}

quint32 ChunkCount(quint64 size)
{
    return quint32((size + P7ChunkSize - 1) / P7ChunkSize);
}

void P7_ANONCE_PACKET::Write(QByteArray& datagram) const
{
    startDatagram(datagram, P7_ANONCE);
    putU32(datagram, reqID);
    putU8(datagram, hrdtype);
    putU16(datagram, hID);
    putU32(datagram, seIP);
    if (confVer != 0) {
        putU32(datagram, confVer);
        putU64(datagram, confHash);
    }
}

bool P7_ANONCE_PACKET::Read(const QByteArray& payload, P7_ANONCE_PACKET& rec)
{
    if (payload.size() < 8 || getU8(payload, 0) != P7_ANONCE)
        return false;
    rec.reqID = getU32(payload, 1);
    rec.hrdtype = getU8(payload, 5);
    rec.hID = getU16(payload, 6);
    rec.seIP = payload.size() >= 12 ? getU32(payload, 8) : 0;
    rec.confVer = payload.size() >= 16 ? getU32(payload, 12) : 0xFFFFFFFFu;
    rec.confHash = payload.size() >= 24 ? getU64(payload, 16) : 0;
    return true;
}

void P7_RECEIVE_READY_PACKET::Write(QByteArray& datagram) const
{
    startDatagram(datagram, P7_RECEIVE_READY);
    putU32(datagram, reqID);
    putU32(datagram, seID);
    putU16(datagram, rcvPort);
}

bool P7_RECEIVE_READY_PACKET::Read(const QByteArray& payload, P7_RECEIVE_READY_PACKET& rec)
{
    if (payload.size() < 11 || getU8(payload, 0) != P7_RECEIVE_READY)
        return false;
    rec.reqID = getU32(payload, 1);
    rec.seID = getU32(payload, 5);
    rec.rcvPort = getU16(payload, 9);
    return true;
}

void P7_SEND_READY_PACKET::Write(QByteArray& datagram) const
{
    startDatagram(datagram, P7_SEND_READY);
    putU32(datagram, reqID);
    putU32(datagram, seID);
    putU32(datagram, userID);
}

bool P7_SEND_READY_PACKET::Read(const QByteArray& payload, P7_SEND_READY_PACKET& rec)
{
    if (payload.size() < 13 || getU8(payload, 0) != P7_SEND_READY)
        return false;
    rec.reqID = getU32(payload, 1);
    rec.seID = getU32(payload, 5);
    rec.userID = getU32(payload, 9);
    return true;
}

void P7_ANONCE_ANS_PACKET_CL::Write(QByteArray& datagram) const
{
    startDatagram(datagram, P7_ANONCE_ANSWER);
    putU32(datagram, reqID);
    putU8(datagram, confStatus);
    putU32(datagram, seID);
    putU32(datagram, seIP);
    putU8(datagram, srvPrio);
    putU16(datagram, portTCP);
}

bool P7_ANONCE_ANS_PACKET_CL::Read(const QByteArray& payload, P7_ANONCE_ANS_PACKET_CL& rec)
{
    if (payload.size() < PayloadSize || getU8(payload, 0) != P7_ANONCE_ANSWER)
        return false;
    rec.code = P7_ANONCE_ANSWER;
    rec.reqID = getU32(payload, 1);
    rec.confStatus = getU8(payload, 5);
    rec.seID = getU32(payload, 6);
    rec.seIP = getU32(payload, 10);
    rec.srvPrio = getU8(payload, 14);
    rec.portTCP = getU16(payload, 15);
    return true;
}

void P7_APPLY_ANS_PACKET::Write(QByteArray& datagram) const
{
    startDatagram(datagram, P7_APPLY_ANSWER);
    putU32(datagram, reqID);
    putU32(datagram, seID);
    putU32(datagram, confVer);
    putU64(datagram, confHash);
}

bool P7_APPLY_ANS_PACKET::Read(const QByteArray& payload, P7_APPLY_ANS_PACKET& rec)
{
    if (payload.size() < PayloadSize || getU8(payload, 0) != P7_APPLY_ANSWER)
        return false;
    rec.reqID = getU32(payload, 1);
    rec.seID = getU32(payload, 5);
    rec.confVer = getU32(payload, 9);
    rec.confHash = getU64(payload, 13);
    return true;
}

void P7_TR_OPERATION_PACKET::Write(QByteArray& packet) const
{
    putU8(packet, P7_TR_OPERATION);
    putU8(packet, operation);
    putU32(packet, reqID);
    putU32(packet, seID);
}

bool P7_TR_OPERATION_PACKET::Read(const QByteArray& packet, P7_TR_OPERATION_PACKET& rec)
{
    if (packet.size() < 10 || getU8(packet, 0) != P7_TR_OPERATION)
        return false;
    rec.operation = getU8(packet, 1);
    rec.reqID = getU32(packet, 2);
    rec.seID = getU32(packet, 6);
    return true;
}

void P7_TR_DATA_PACKET::Write(QByteArray& packet) const
{
    putU8(packet, P7_TR_DATA);
    putU32(packet, reqID);
    putU32(packet, seID);
    putU32(packet, no);
    putU32(packet, noAll);
    putU32(packet, szAll);
    packet.append(data);
}

bool P7_TR_DATA_PACKET::Read(const QByteArray& packet, P7_TR_DATA_PACKET& rec)
{
    if (packet.size() < 21 || getU8(packet, 0) != P7_TR_DATA)
        return false;
    rec.reqID = getU32(packet, 1);
    rec.seID = getU32(packet, 5);
    rec.no = getU32(packet, 9);
    rec.noAll = getU32(packet, 13);
    rec.szAll = getU32(packet, 17);
    rec.data = packet.mid(21);
    return true;
}

void P7_TR_STATUS_PACKET::Write(QByteArray& packet) const
{
    putU8(packet, P7_TR_STATUS);
    putU32(packet, reqID);
    putU32(packet, seID);
    putU8(packet, status);
    putU32(packet, progress);
}

bool P7_TR_STATUS_PACKET::Read(const QByteArray& packet, P7_TR_STATUS_PACKET& rec)
{
    if (packet.size() < 14 || getU8(packet, 0) != P7_TR_STATUS)
        return false;
    rec.reqID = getU32(packet, 1);
    rec.seID = getU32(packet, 5);
    rec.status = getU8(packet, 9);
    rec.progress = getU32(packet, 10);
    return true;
}

} // namespace P7Protocol

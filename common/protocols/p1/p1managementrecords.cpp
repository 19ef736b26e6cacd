#include "protocols/p1/p1managementrecords.h"

namespace P1Protocol {

bool P1SetupControlRequest::Read(const QByteArray& packet, P1SetupControlRequest& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.setupType) && ReadUInt8(data, rec.operation)
        && ReadString(data, rec.name);
}

void P1SetupControlRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(setupType, packet);
    AppendUInt8(operation, packet);
    AppendString(name, packet);
}

bool P1SetupControlReply::Read(const QByteArray& packet, P1SetupControlReply& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt32(data, rec.version);
}

void P1SetupControlReply::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt32(version, packet);
}

bool P1UploadRequest::Read(const QByteArray& packet, P1UploadRequest& rec)
{
    QByteArray data = packet;
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.setupType) || !ReadUInt32(data, rec.version)
        || !ReadUInt32(data, rec.chunkIndex) || !ReadUInt32(data, rec.chunkCount) || !ReadUInt32(data, rec.fileSize))
        return false;
    rec.data = data;
    return true;
}

void P1UploadRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(setupType, packet);
    AppendUInt32(version, packet);
    AppendUInt32(chunkIndex, packet);
    AppendUInt32(chunkCount, packet);
    AppendUInt32(fileSize, packet);
    packet.append(data);
}

bool P1UploadReply::Read(const QByteArray& packet, P1UploadReply& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadUInt8(data, rec.setupType) && ReadUInt32(data, rec.received)
        && ReadUInt32(data, rec.fileIndex);
}

void P1UploadReply::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(setupType, packet);
    AppendUInt32(received, packet);
    AppendUInt32(fileIndex, packet);
}

bool P1AppControlRequest::Read(const QByteArray& packet, P1AppControlRequest& rec)
{
    QByteArray data = packet;
    rec.argument.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.action))
        return false;
    ReadString(data, rec.argument);
    return true;
}

void P1AppControlRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(action, packet);
    AppendString(argument, packet);
}

bool P1IPDefineRequest::Read(const QByteArray& packet, P1IPDefineRequest& rec)
{
    QByteArray data = packet;
    return ReadHeader(data, rec.head) && ReadString(data, rec.address) && ReadString(data, rec.intf);
}

void P1IPDefineRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendString(address, packet);
    AppendString(intf, packet);
}

bool P1ReferRequest::Read(const QByteArray& packet, P1ReferRequest& rec)
{
    QByteArray data = packet;
    rec.description.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.kind) || !ReadString(data, rec.target))
        return false;
    ReadString(data, rec.description);
    return true;
}

void P1ReferRequest::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(kind, packet);
    AppendString(target, packet);
    AppendString(description, packet);
}

bool P1TolvanTunnel::Read(const QByteArray& packet, P1TolvanTunnel& rec)
{
    QByteArray data = packet;
    rec.hasUser = false;
    rec.user = 0;
    rec.embedded.clear();
    if (!ReadHeader(data, rec.head) || !ReadUInt8(data, rec.kind))
        return false;
    rec.embedded = data;
    if (rec.kind == TOLVAN_SESLIST)
        rec.hasUser = ReadUInt16(data, rec.user);
    return true;
}

void P1TolvanTunnel::Write(QByteArray& packet) const
{
    WriteHeader(head, packet);
    AppendUInt8(kind, packet);
    if (kind == TOLVAN_SESLIST) {
        if (hasUser)
            AppendUInt16(user, packet);
    } else {
        packet.append(embedded);
    }
}

} // namespace P1Protocol

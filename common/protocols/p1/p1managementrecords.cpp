#include "protocols/p1/p1managementrecords.h"

namespace P1Protocol {

bool P1SetupControlRequest::Read(const QByteArray& packet, P1SetupControlRequest& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt8(rec.setupType) && r.readUInt8(rec.operation)
        && r.readCounted(rec.name);
}

void P1SetupControlRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(setupType);
    w.writeUInt8(operation);
    w.writeCounted(name);
}

bool P1SetupControlReply::Read(const QByteArray& packet, P1SetupControlReply& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt32(rec.version);
}

void P1SetupControlReply::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt32(version);
}

bool P1UploadRequest::Read(const QByteArray& packet, P1UploadRequest& rec)
{
    ByteReader r(packet);
    if (!ReadHeader(r, rec.head) || !r.readUInt8(rec.setupType) || !r.readUInt32(rec.version)
        || !r.readUInt32(rec.chunkIndex) || !r.readUInt32(rec.chunkCount) || !r.readUInt32(rec.fileSize))
        return false;
    rec.data = r.readRest();
    return true;
}

void P1UploadRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(setupType);
    w.writeUInt32(version);
    w.writeUInt32(chunkIndex);
    w.writeUInt32(chunkCount);
    w.writeUInt32(fileSize);
    w.writeBytes(data);
}

bool P1UploadReply::Read(const QByteArray& packet, P1UploadReply& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readUInt8(rec.setupType) && r.readUInt32(rec.received)
        && r.readUInt32(rec.fileIndex);
}

void P1UploadReply::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(setupType);
    w.writeUInt32(received);
    w.writeUInt32(fileIndex);
}

bool P1AppControlRequest::Read(const QByteArray& packet, P1AppControlRequest& rec)
{
    ByteReader r(packet);
    rec.argument.clear();
    return ReadHeader(r, rec.head) && r.readUInt8(rec.action) && r.readOptionalCounted(rec.argument);
}

void P1AppControlRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(action);
    w.writeCounted(argument);
}

bool P1IPDefineRequest::Read(const QByteArray& packet, P1IPDefineRequest& rec)
{
    ByteReader r(packet);
    return ReadHeader(r, rec.head) && r.readCounted(rec.address) && r.readCounted(rec.intf);
}

void P1IPDefineRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeCounted(address);
    w.writeCounted(intf);
}

bool P1ReferRequest::Read(const QByteArray& packet, P1ReferRequest& rec)
{
    ByteReader r(packet);
    rec.description.clear();
    return ReadHeader(r, rec.head) && r.readUInt8(rec.kind) && r.readCounted(rec.target)
        && r.readOptionalCounted(rec.description);
}

void P1ReferRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(kind);
    w.writeCounted(target);
    w.writeCounted(description);
}

bool P1TolvanTunnel::Read(const QByteArray& packet, P1TolvanTunnel& rec)
{
    ByteReader r(packet);
    rec.hasUser = false;
    rec.user = 0;
    rec.embedded.clear();
    if (!ReadHeader(r, rec.head) || !r.readUInt8(rec.kind))
        return false;
    rec.embedded = r.readRest();
    if (rec.kind == TOLVAN_SESLIST)
        rec.hasUser = ByteReader(rec.embedded).readUInt16(rec.user);
    return true;
}

void P1TolvanTunnel::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHeader(head, w);
    w.writeUInt8(kind);
    if (kind == TOLVAN_SESLIST) {
        if (hasUser)
            w.writeUInt16(user);
    } else {
        w.writeBytes(embedded);
    }
}

} // namespace P1Protocol

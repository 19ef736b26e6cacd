/*
 * Converts the packets to and from bytes, each beginning with a nine-byte head of code, command id
 * and counter. A Write emits the head and then its fields; the matching Read takes them in the
 * same order. Readers collect the required fields in locals and copy them to the caller's record
 * only at the end, so a failed read leaves that record as it was. Bytes behind the last known
 * field are ignored. Optional fields are recognised only by whether the packet still holds bytes
 * for them.
 */
#include "protocols/p3/p3protocol.h"

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

namespace P3Protocol {

namespace {

// Takes 1 + 4 + 4 = 9 bytes; the offsets of all later fields build on this.
void WriteHead(ByteWriter& w, quint8 code, quint32 cmdID, quint32 counter)
{
    w.writeUInt8(code);
    w.writeUInt32(cmdID);
    w.writeUInt32(counter);
}

// The head of a packet that must carry the given code.
bool ReadHead(ByteReader& r, quint8 code, quint32& cmdID, quint32& counter)
{
    return r.expectUInt8(code) && r.readUInt32(cmdID) && r.readUInt32(counter);
}

// For packets whose counter has no meaning to the reader: it has to be present but is dropped.
bool ReadHead(ByteReader& r, quint8 code, quint32& cmdID)
{
    quint32 counter = 0;
    return ReadHead(r, code, cmdID, counter);
}

// The whole counted field is consumed before the bytes are cut at the first zero, so the next
// field still starts at the right place.
bool ReadTextBytes(ByteReader& r, QByteArray& bytes)
{
    if (!r.readCounted(bytes))
        return false;
    bytes = ByteReader::upToFirstZero(bytes);
    return true;
}

// The caller's text changes only on success.
bool ReadText(ByteReader& r, QString& text)
{
    QByteArray bytes;
    if (!ReadTextBytes(r, bytes))
        return false;
    text = QString::fromUtf8(bytes);
    return true;
}

// A text past the largest count is cut there; the shared writer would wrap the count to a short
// remainder.
void WriteCounted(ByteWriter& w, const QByteArray& bytes) { w.writeCounted(bytes.left(0xFFFF)); }

// The limit applies to the encoded bytes, not to characters: 40000 Cyrillic letters make 80000
// bytes and are cut to 65535.
void WriteText(ByteWriter& w, const QString& text) { WriteCounted(w, text.toUtf8()); }

} // namespace

void P3Head::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, code, cmdID, counter);
}

// Accepts whatever code arrives, so a receiver can look at the head first and then pick the reader
// that fits; those readers parse the packet again from its first byte.
bool P3Head::Read(const QByteArray& packet, P3Head& head)
{
    ByteReader r(packet);
    P3Head h;
    if (!r.readUInt8(h.code) || !r.readUInt32(h.cmdID) || !r.readUInt32(h.counter))
        return false;
    head = h;
    return true;
}

// ---- requests ----

void P3KeepAlive::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_REQ_KEEP_ALIVE, cmdID, 0);
    // The packet is 9 bytes without a period and 11 with one. Nothing else marks the difference,
    // so a further field could not follow an omitted period.
    if (hasPeriod)
        w.writeUInt16(periodMs);
}

bool P3KeepAlive::Read(const QByteArray& packet, P3KeepAlive& rec)
{
    ByteReader r(packet);
    quint32 cmdID = 0;
    if (!ReadHead(r, P3_REQ_KEEP_ALIVE, cmdID))
        return false;
    rec.cmdID = cmdID;
    // A failure here is not an error; it only means that the sender gave no period.
    rec.hasPeriod = r.readUInt16(rec.periodMs);
    // Set explicitly, since a reused record may still hold the period of an earlier packet.
    if (!rec.hasPeriod)
        rec.periodMs = DefaultPeriodMs;
    return true;
}

void P3RebuildRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_REQ_REBUILD_SE, cmdID, 0);
    w.writeUInt32(seId);
    // The same rule by length: 13 bytes without the change code, 14 with it.
    if (hasChangeCode)
        w.writeUInt8(changeCode);
}

bool P3RebuildRequest::Read(const QByteArray& packet, P3RebuildRequest& rec)
{
    ByteReader r(packet);
    quint32 cmdID = 0, seId = 0;
    if (!ReadHead(r, P3_REQ_REBUILD_SE, cmdID) || !r.readUInt32(seId))
        return false;
    rec.cmdID = cmdID;
    rec.seId = seId;
    // hasChangeCode tells an omitted code from a 0 that was really sent, since both leave
    // changeCode at 0.
    rec.hasChangeCode = r.readUInt8(rec.changeCode);
    if (!rec.hasChangeCode)
        rec.changeCode = 0;
    return true;
}

void P3DbOperationRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_REQ_DB_OPERATION, cmdID, 0);
    w.writeUInt8(operation);
}

bool P3DbOperationRequest::Read(const QByteArray& packet, P3DbOperationRequest& rec)
{
    ByteReader r(packet);
    quint32 cmdID = 0;
    quint8 operation = 0;
    if (!ReadHead(r, P3_REQ_DB_OPERATION, cmdID) || !r.readUInt8(operation))
        return false;
    rec.cmdID = cmdID;
    // The value is passed on unchecked; whether the operation is a known one is left to the
    // caller.
    rec.operation = operation;
    return true;
}

void P3RestoreRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_REQ_RESTORE, cmdID, 0);
    WriteText(w, fileName);
}

bool P3RestoreRequest::Read(const QByteArray& packet, P3RestoreRequest& rec)
{
    ByteReader r(packet);
    quint32 cmdID = 0;
    QString fileName;
    if (!ReadHead(r, P3_REQ_RESTORE, cmdID) || !ReadText(r, fileName))
        return false;
    rec.cmdID = cmdID;
    rec.fileName = fileName;
    return true;
}

void P3BareRequest::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    // The head is the whole packet, and the code comes from the record, so one type serves several
    // requests without parameters.
    WriteHead(w, code, cmdID, 0);
}

// ---- collector packets ----

void P3CollectorStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    // The command id is carried here and returned by Read, unlike in the status packets below that
    // send it as 0.
    WriteHead(w, P3_COLLECTOR_STATUS, cmdID, counter);
    w.writeUInt8(status);
}

bool P3CollectorStatus::Read(const QByteArray& packet, P3CollectorStatus& rec)
{
    ByteReader r(packet);
    P3CollectorStatus v;
    if (!ReadHead(r, P3_COLLECTOR_STATUS, v.cmdID, v.counter) || !r.readUInt8(v.status))
        return false;
    rec = v;
    return true;
}

void P3REStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    // The command id goes out as 0, and Read discards what it finds there.
    WriteHead(w, P3_RE_STATUS, 0, counter);
    w.writeUInt32(seId);
    w.writeUInt32(reId);
    w.writeUInt8(seStatus);
    w.writeUInt8(reStatus);
    WriteText(w, description);
    // Its offset depends on the text before it: with the description "abc" the fixed fields take
    // 19 bytes, the count 2 and the text 3, so the id starts at offset 24.
    w.writeUInt64(logId);
}

bool P3REStatus::Read(const QByteArray& packet, P3REStatus& rec)
{
    ByteReader r(packet);
    P3REStatus v;
    quint32 cmdID = 0;
    if (!ReadHead(r, P3_RE_STATUS, cmdID, v.counter) || !r.readUInt32(v.seId) || !r.readUInt32(v.reId)
        || !r.readUInt8(v.seStatus) || !r.readUInt8(v.reStatus) || !ReadText(r, v.description)
        || !r.readUInt64(v.logId))
        return false;
    rec = v;
    return true;
}

void P3IndicatorStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_INDICATOR_STATUS, 0, counter);
    w.writeUInt32(seId);
    w.writeUInt32(indicatorId);
    WriteText(w, value);
    w.writeUInt64(logId);
    // Here the status comes last, behind the text and the log id, whereas P3REStatus puts its
    // statuses before the text.
    w.writeUInt8(status);
}

bool P3IndicatorStatus::Read(const QByteArray& packet, P3IndicatorStatus& rec)
{
    ByteReader r(packet);
    P3IndicatorStatus v;
    quint32 cmdID = 0;
    if (!ReadHead(r, P3_INDICATOR_STATUS, cmdID, v.counter) || !r.readUInt32(v.seId)
        || !r.readUInt32(v.indicatorId) || !ReadText(r, v.value) || !r.readUInt64(v.logId)
        || !r.readUInt8(v.status))
        return false;
    rec = v;
    return true;
}

namespace {
// Covers the set id (4 bytes) and the change code (1 byte), but not the three zeros that follow
// them.
constexpr quint16 SEOperationDataLength = 5;
}

void P3SEOperation::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_SE_OPERATION, 0, 0);
    w.writeUInt8(operation);
    w.writeUInt16(SEOperationDataLength);
    w.writeUInt32(seId);
    w.writeUInt8(changeCode);
    // Fills the packet up to 9 + 1 + 2 + 5 + 3 = 20 bytes; Read does not require these zeros.
    w.writeZeros(3);
}

bool P3SEOperation::Read(const QByteArray& packet, P3SEOperation& rec)
{
    ByteReader r(packet);
    P3SEOperation v;
    quint32 cmdID = 0, counter = 0;
    quint16 length = 0;
    // A declared length above 5 is accepted and the surplus ignored; a smaller one is refused even
    // if the bytes are there.
    if (!ReadHead(r, P3_SE_OPERATION, cmdID, counter) || !r.readUInt8(v.operation) || !r.readUInt16(length)
        || length < SEOperationDataLength || !r.readUInt32(v.seId) || !r.readUInt8(v.changeCode))
        return false;
    rec = v;
    return true;
}

// Has to agree with the branches of Write: a connected state emits 9 + 1 + 7 x 8 + 2 = 68 bytes,
// failure and regeneration 11, and the other states 10.
int P3DBStatus::WireSize() const
{
    switch (state) {
    case dbsConnected:
        return FullSize;
    case dbsFailure:
    case dbsRegeneration:
        return P3HeadSize + 2;
    default:
        return P3HeadSize + 1;
    }
}

void P3DBStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_DB_STATUS, cmdID, counter);
    w.writeUInt8(state);
    // The state byte alone tells the reader which layout follows, so Write and Read have to branch
    // on the same states.
    if (state == dbsConnected) {
        w.writeUInt64(creationTime);
        w.writeUInt64(pageSize);
        w.writeUInt64(pages);
        w.writeUInt64(newestBackupTime);
        w.writeUInt64(oldestTransaction);
        w.writeUInt64(oldestActiveTransaction);
        w.writeUInt64(nextTransaction);
        w.writeUInt8(flags);
        w.writeUInt8(reserved);
    } else if (state == dbsFailure || state == dbsRegeneration) {
        w.writeUInt8(detail);
    }
}

bool P3DBStatus::Read(const QByteArray& packet, P3DBStatus& rec)
{
    ByteReader r(packet);
    P3DBStatus v;
    if (!ReadHead(r, P3_DB_STATUS, v.cmdID, v.counter) || !r.readUInt8(v.state))
        return false;
    // For a state without further fields nothing more is read, and the rest of the fresh record
    // keeps its defaults.
    if (v.state == dbsConnected) {
        if (!r.readUInt64(v.creationTime) || !r.readUInt64(v.pageSize) || !r.readUInt64(v.pages)
            || !r.readUInt64(v.newestBackupTime) || !r.readUInt64(v.oldestTransaction)
            || !r.readUInt64(v.oldestActiveTransaction) || !r.readUInt64(v.nextTransaction)
            || !r.readUInt8(v.flags) || !r.readUInt8(v.reserved))
            return false;
        // The low byte of the time is the byte at that offset: a creationTime of 0x1234 gives a
        // detail of 0x34.
        v.detail = quint8(v.creationTime & 0xFF);  // the two share offset 10 in the record
    } else if (v.state == dbsFailure || v.state == dbsRegeneration) {
        if (!r.readUInt8(v.detail))
            return false;
    }
    rec = v;
    return true;
}

void P3DBOptions::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    // The code is taken from the record, so the caller has to set it before writing.
    WriteHead(w, code, cmdID, counter);
    WriteCounted(w, name);
    WriteCounted(w, value);
    WriteCounted(w, type);
}

bool P3DBOptions::Read(const QByteArray& packet, P3DBOptions& rec)
{
    ByteReader r(packet);
    P3DBOptions v;
    // No particular code is expected here, so the caller has to check the code before choosing
    // this reader; another packet could otherwise parse as options.
    if (!r.readUInt8(v.code) || !r.readUInt32(v.cmdID) || !r.readUInt32(v.counter)
        || !ReadTextBytes(r, v.name) || !ReadTextBytes(r, v.value) || !ReadTextBytes(r, v.type))
        return false;
    rec = v;
    return true;
}

void P3DBOperationStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_DB_OPERATION_STATUS, 0, counter);
    w.writeUInt8(operation);
    w.writeUInt8(status);
    // The text stands last, so the operation and status keep the fixed offsets 9 and 10.
    WriteText(w, text);
}

bool P3DBOperationStatus::Read(const QByteArray& packet, P3DBOperationStatus& rec)
{
    ByteReader r(packet);
    P3DBOperationStatus v;
    quint32 cmdID = 0;
    if (!ReadHead(r, P3_DB_OPERATION_STATUS, cmdID, v.counter) || !r.readUInt8(v.operation)
        || !r.readUInt8(v.status) || !ReadText(r, v.text))
        return false;
    rec = v;
    return true;
}

void P3DBBackupList::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_DB_BACKUP_LIST, 0, counter);
    // The list travels as one text whose inner format is not looked at; past 65535 bytes its end
    // is cut off.
    WriteText(w, list);
}

bool P3DBBackupList::Read(const QByteArray& packet, P3DBBackupList& rec)
{
    ByteReader r(packet);
    P3DBBackupList v;
    quint32 cmdID = 0;
    if (!ReadHead(r, P3_DB_BACKUP_LIST, cmdID, v.counter) || !ReadText(r, v.list))
        return false;
    rec = v;
    return true;
}

void P3DBReSYNCStatus::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    // Both head values are kept in the record, and the packet has a fixed size of 9 + 2 = 11
    // bytes.
    WriteHead(w, P3_DB_RESYNC_STATUS, cmdID, counter);
    w.writeUInt8(result);
    w.writeUInt8(error);
}

bool P3DBReSYNCStatus::Read(const QByteArray& packet, P3DBReSYNCStatus& rec)
{
    ByteReader r(packet);
    P3DBReSYNCStatus v;
    if (!ReadHead(r, P3_DB_RESYNC_STATUS, v.cmdID, v.counter) || !r.readUInt8(v.result) || !r.readUInt8(v.error))
        return false;
    rec = v;
    return true;
}

void P3Version::Write(QByteArray& packet) const
{
    ByteWriter w(packet);
    WriteHead(w, P3_VERSION, cmdID, counter);
    // Latin-1, unlike the UTF-8 texts of the other packets, so Read has to decode it the same way:
    // "é" travels as the single byte 0xE9, which is not valid UTF-8 on its own.
    WriteCounted(w, text.toLatin1());
}

bool P3Version::Read(const QByteArray& packet, P3Version& rec)
{
    ByteReader r(packet);
    P3Version v;
    QByteArray bytes;
    if (!ReadHead(r, P3_VERSION, v.cmdID, v.counter) || !ReadTextBytes(r, bytes))
        return false;
    v.text = QString::fromLatin1(bytes);
    rec = v;
    return true;
}

} // namespace P3Protocol

/*
 * Builds and parses the group's datagrams, and puts on and takes off the trailer and signature
 * around them. To send, a Write function comes first, then AppendFreshness, then Sign, so the
 * signature covers the nonce and time too. Receiving works back from the tail with Verify,
 * TakeFreshness and Split: the first two each cut their own part off the end, which Split would
 * otherwise leave in the payload. No state is kept between calls.
 */
#include "p5protocol.h"

#include <QMessageAuthenticationCode>

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

namespace P5Protocol {

namespace {

// Assigning the marker drops whatever the array held. The returned writer goes on appending to the
// caller's array, which must therefore outlive it.
ByteWriter Start(QByteArray& datagram, quint8 code)
{
    datagram = Marker();
    ByteWriter w(datagram, ByteOrder::LittleEndian);
    w.writeUInt8(code);
    return w;
}

void WriteText(ByteWriter& w, const QByteArray& text)
{
    // The cut keeps the length within its one byte: a text of 200 bytes goes out as length 127 and
    // its first 127 bytes.
    const QByteArray cut = text.left(127);
    w.writeUInt8(quint8(cut.size()));
    w.writeBytes(cut);
}

// A length byte and that many bytes; a text that runs past the end refuses the datagram.
bool ReadText(ByteReader& r, QByteArray* text)
{
    return r.readCounted(*text, CountSize::OneByte);
}

} // namespace

QByteArray Marker()
{
    static const char bytes[MarkerSize] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x0A, 0x0B, 0x0C, 0x0D,
                                           0x0E, 0x0F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    return QByteArray(bytes, MarkerSize);
}

QByteArray WriteHello(quint32 counter)
{
    QByteArray d;
    ByteWriter w = Start(d, Hello);
    w.writeUInt32(counter);
    return d;
}

QByteArray WriteHelloAnswer(const HelloAnswerRecord& rec)
{
    QByteArray d;
    ByteWriter w = Start(d, HelloAnswer);
    w.writeUInt32(rec.counter);
    w.writeUInt8(rec.status);
    w.writeUInt16(rec.group);
    w.writeUInt8(rec.priority);
    // Zero padding that ReadHelloAnswer does not read: 5 bytes for status 0, 6 for 2 and 3. An
    // answer with status 2 is thus 20 + 1 + 8 + 6 = 35 bytes long, one with status 1 only 29.
    if (rec.status == 0)
        w.writeZeros(1 + 4);
    else if (rec.status == 2 || rec.status == 3)
        w.writeZeros(4 + 2);
    return d;
}

QByteArray WriteBackupNotice(const BackupNoticeRecord& rec)
{
    QByteArray d;
    ByteWriter w = Start(d, BackupNotice);
    w.writeUInt32(rec.backupId);
    w.writeUInt8(rec.method);
    if (rec.method == 0) {
        WriteText(w, rec.user);
        WriteText(w, rec.password);
        w.writeUInt8(rec.compression);
        WriteText(w, rec.module);
        WriteText(w, rec.file);
    }
    return d;
}

QByteArray WriteSyncComplete(quint32 backupId, quint8 error)
{
    QByteArray d;
    ByteWriter w = Start(d, SyncComplete);
    w.writeUInt32(backupId);
    w.writeUInt8(error);
    return d;
}

bool Split(const QByteArray& datagram, quint8* code, QByteArray* payload)
{
    // Exactly 20 bytes are refused because the code byte is missing; 21 bytes can pass and give an
    // empty payload.
    if (datagram.size() <= MarkerSize || !datagram.startsWith(Marker()))
        return false;
    const quint8 c = quint8(datagram.at(MarkerSize));
    if (c != Hello && c != BackupNotice && c != HelloAnswer && c != SyncComplete)
        return false;
    *code = c;
    *payload = datagram.mid(MarkerSize + 1);
    return true;
}

bool ReadHelloAnswer(const QByteArray& payload, HelloAnswerRecord* rec)
{
    if (payload.size() < 8)
        return false;
    ByteReader r(payload, ByteOrder::LittleEndian);
    return r.readUInt32(rec->counter) && r.readUInt8(rec->status) && r.readUInt16(rec->group)
        && r.readUInt8(rec->priority);
}

bool ReadBackupNotice(const QByteArray& payload, BackupNoticeRecord* rec)
{
    if (payload.size() < 5)
        return false;
    ByteReader r(payload, ByteOrder::LittleEndian);
    r.readUInt32(rec->backupId);
    r.readUInt8(rec->method);
    if (rec->method != 0)
        return false;
    // Each limit is the least the remaining fields can take: here four length bytes and the
    // compression byte, so five. After a refusal rec may already hold some fields.
    if (r.remaining() <= 4 || !ReadText(r, &rec->user))
        return false;
    if (r.remaining() <= 3 || !ReadText(r, &rec->password))
        return false;
    if (r.remaining() <= 2 || !r.readUInt8(rec->compression) || !ReadText(r, &rec->module))
        return false;
    if (r.remaining() <= 0 || !ReadText(r, &rec->file))
        return false;
    return true;
}

void AppendFreshness(QByteArray& datagram, const Freshness& f)
{
    ByteWriter w(datagram, ByteOrder::LittleEndian);
    w.writeUInt64(f.nonce);
    w.writeUInt64(quint64(f.timeMs));
}

bool TakeFreshness(QByteArray& datagram, Freshness* f)
{
    // The minimum is 20 + 1 + 16 = 37 bytes, so marker and code survive the cut.
    if (datagram.size() < MarkerSize + 1 + FreshnessSize)
        return false;
    const QByteArray tail = datagram.right(FreshnessSize);
    ByteReader r(tail, ByteOrder::LittleEndian);
    quint64 time = 0;
    r.readUInt64(f->nonce);
    r.readUInt64(time);
    f->timeMs = qint64(time);
    datagram.chop(FreshnessSize);
    return true;
}

void Sign(QByteArray& datagram, const QByteArray& key)
{
    if (key.isEmpty())
        return;
    datagram += QMessageAuthenticationCode::hash(datagram, key, QCryptographicHash::Sha256);
}

bool Verify(QByteArray& datagram, const QByteArray& key)
{
    if (key.isEmpty())
        return true;
    if (datagram.size() <= MarkerSize + MacSize)
        return false;
    const QByteArray body = datagram.left(datagram.size() - MacSize);
    const QByteArray mac = QMessageAuthenticationCode::hash(body, key, QCryptographicHash::Sha256);
    // Compare in constant time: the key must not leak through timing.
    const QByteArray got = datagram.right(MacSize);
    quint8 diff = 0;
    for (int i = 0; i < MacSize; ++i)
        diff |= quint8(mac.at(i)) ^ quint8(got.at(i));
    if (diff != 0)
        return false;
    // Replaced only after a match, so a refused datagram keeps its HMAC.
    datagram = body;
    return true;
}

} // namespace P5Protocol

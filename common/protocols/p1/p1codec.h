#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

// Primitive encodings of P1: little-endian integers and floats, strings with a u8 or u16
// byte count, id lists with a u16 element count. Every reader takes its item from the front
// of the array and removes it; false means too few bytes were left, and the array is then
// of no further use. They wrap ByteReader and ByteWriter, which the records use directly.
namespace P1Protocol {

typedef quint32 P1CID;
typedef quint32 P1SessionID;
typedef quint32 P1RadioChanID;
typedef quint16 P1ParamCode;
typedef quint8 P1Mode;
typedef float P1Frequency;
typedef QByteArray P1AddressID;
typedef quint16 P1IPPort;

// The 10-byte head in front of every P1 packet.
struct P1Header
{
    quint16 code = 0;
    P1CID cid = 0;
    quint32 mid = 0;
};

constexpr int P1HeaderSize = 10;

bool ReadUInt8(QByteArray& data, quint8& value);
bool ReadUInt16(QByteArray& data, quint16& value);
bool ReadUInt32(QByteArray& data, quint32& value);
bool ReadUInt64(QByteArray& data, quint64& value);
bool ReadFloat(QByteArray& data, float& value);
// Exactly n bytes; false when fewer remain.
bool ReadBytes(QByteArray& data, int n, QByteArray& value);
bool ReadHeader(QByteArray& data, P1Header& head);
bool ReadHeader(ByteReader& reader, P1Header& head);
// A u8 (short form) or u16 count, then count x elementSize bytes. False when the count is
// missing or counts more bytes than remain: such a packet is refused whole rather than read cut,
// since a cut address or file name would name another peer or file. The data then stays as it was.
bool ReadString(QByteArray& data, QByteArray& value, bool shortForm = false, int elementSize = 1);
// An id list: ReadString with 4-byte elements, the bytes then read as u32 values.
bool ReadIdList(QByteArray& data, QVector<quint32>& ids);

void AppendUInt8(quint8 value, QByteArray& data);
void AppendUInt16(quint16 value, QByteArray& data);
void AppendUInt32(quint32 value, QByteArray& data);
void AppendUInt64(quint64 value, QByteArray& data);
void AppendFloat(float value, QByteArray& data);
void WriteHeader(const P1Header& head, QByteArray& data);
void WriteHeader(const P1Header& head, ByteWriter& writer);
// The count is the size modulo 256 (short form) or 65536, and exactly that many bytes
// follow, so an oversized value is cut and the packet stays consistent.
void AppendString(const QByteArray& value, QByteArray& data, bool shortForm = false);
void AppendIdList(const QVector<quint32>& ids, QByteArray& data);

// A complete packet: zeroed head with code, CID and MID written in place, then the body.
QByteArray BuildPacket(quint16 code, P1CID cid, quint32 mid, const QByteArray& body = QByteArray());

} // namespace P1Protocol

// Positional access; a reader whose bytes are not all inside the array returns 0, a writer
// ignores a negative position.
quint16 readUInt16LE(const QByteArray& data, int pos);
quint32 readUInt32LE(const QByteArray& data, int pos);
// Writes at the position, growing the array when the position is at or past its end.
void putUInt16LE(QByteArray& data, quint16 value, int pos);
void putUInt32LE(QByteArray& data, quint32 value, int pos);

// Text of the bytes up to the first zero byte (or all of them). Addresses and names that
// the terminal server compares or logs are Latin-1; texts the GUIs show are UTF-8.
QString textFromZeroPadded(const QByteArray& data);
QString utf8TextFromZeroPadded(const QByteArray& data);

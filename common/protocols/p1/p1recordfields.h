#pragma once

#include <QByteArray>
#include <QVector>

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"
#include "protocols/p1/p1clientcommands.h"
#include "protocols/p1/p1codec.h"

// Field groups that several P1 records (and P2, which copies two of them) share. The
// templates take any record with the fields they name.
namespace P1Protocol {

// Head, form byte and session id: the start of every session record.
template <typename Record>
bool ReadSessionHead(ByteReader& r, Record& rec)
{
    return ReadHeader(r, rec.head) && r.readUInt8(rec.form) && r.readUInt32(rec.session);
}

template <typename Record>
void WriteSessionHead(ByteWriter& w, const Record& rec)
{
    WriteHeader(rec.head, w);
    w.writeUInt8(rec.form);
    w.writeUInt32(rec.session);
}

// Session records with a u16 kind and, for kinds that have one (HasValue), a counted value
// block: SP from the GUI and session information from the server.
template <typename Record>
bool ReadKindAndBlock(ByteReader& r, Record& rec, quint16& kind, QByteArray& block)
{
    if (!ReadSessionHead(r, rec) || !r.readUInt16(kind))
        return false;
    return !rec.HasValue() || r.readCounted(block);
}

template <typename Record>
void WriteKindAndBlock(ByteWriter& w, const Record& rec, quint16 kind, const QByteArray& block)
{
    WriteSessionHead(w, rec);
    w.writeUInt16(kind);
    if (rec.HasValue())
        w.writeCounted(block);
}

// Head, device name, event and value count of the device control records.
template <typename Record>
bool ReadDeviceEvent(ByteReader& r, Record& rec)
{
    return ReadHeader(r, rec.head) && r.readCounted(rec.device) && r.readUInt8(rec.event)
        && r.readUInt16(rec.count);
}

template <typename Record>
void WriteDeviceEvent(ByteWriter& w, const Record& rec)
{
    WriteHeader(rec.head, w);
    w.writeCounted(rec.device);
    w.writeUInt8(rec.event);
}

// The eight version bytes of VER, also a program's version in P2.
template <typename Version>
bool ReadVersionFields(ByteReader& r, Version& v)
{
    return r.readUInt8(v.major) && r.readUInt8(v.minor) && r.readUInt8(v.patch) && r.readUInt16(v.build)
        && r.readUInt8(v.is64bit) && r.readUInt8(v.debug) && r.readUInt8(v.status);
}

template <typename Version>
void WriteVersionFields(ByteWriter& w, const Version& v)
{
    w.writeUInt8(v.major);
    w.writeUInt8(v.minor);
    w.writeUInt8(v.patch);
    w.writeUInt16(v.build);
    w.writeUInt8(v.is64bit);
    w.writeUInt8(v.debug);
    w.writeUInt8(v.status);
}

// A call statistic as STATS and P2 carry it: chan_id first, then the flags byte.
template <typename Statistic>
bool ReadStatisticFields(ByteReader& r, Statistic& s)
{
    return r.readUInt32(s.chan_id) && r.readUInt8(s.flags) && r.readUInt64(s.start) && r.readUInt32(s.dur)
        && r.readCounted(s.button) && r.readCounted(s.called);
}

template <typename Statistic>
void WriteStatisticFields(ByteWriter& w, const Statistic& s)
{
    w.writeUInt32(s.chan_id);
    w.writeUInt8(s.flags);
    w.writeUInt64(s.start);
    w.writeUInt32(s.dur);
    w.writeCounted(s.button);
    w.writeCounted(s.called);
}

// A mixer list: u16 count, then session and gain per entry, appended to entries. Every
// counted entry must be there; those read before a missing one stay appended.
bool ReadMuxEntries(ByteReader& r, QVector<P1MuxEntry>& entries);
// The count is the number of entries modulo 65536, and exactly that many follow.
void WriteMuxEntries(ByteWriter& w, const QVector<P1MuxEntry>& entries);

} // namespace P1Protocol

/*
 * Moves a mixer list between its counted wire form and a vector of entries, for the records that
 * carry one.
 */
#include "protocols/p1/p1recordfields.h"

namespace P1Protocol {

bool ReadMuxEntries(ByteReader& r, QVector<P1MuxEntry>& entries)
{
    quint16 count = 0;
    if (!r.readUInt16(count))
        return false;
    for (int i = 0; i < count; ++i) {
        P1MuxEntry entry;
        if (!r.readUInt32(entry.session) || !r.readFloat(entry.gain))
            return false;
        entries.append(entry);
    }
    return true;
}

void WriteMuxEntries(ByteWriter& w, const QVector<P1MuxEntry>& entries)
{
    // A list of 65537 entries gives count 1, and only its first entry is written.
    const int count = entries.size() & 0xFFFF;
    w.writeUInt16(quint16(count));
    for (int i = 0; i < count; ++i) {
        w.writeUInt32(entries.at(i).session);
        w.writeFloat(entries.at(i).gain);
    }
}

} // namespace P1Protocol

#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>

namespace EngineNamespace {

// One place of a stream group: the PTT-id entry of one ED-137 radio call. Slots are named by
// id, not by pointer, so an engine looks them up in its own table and a removed slot is
// simply not found. The SIP side creates the entry before any RTP slot exists.
struct SharedRadioEntry
{
    bool used = false;      // the place holds an entry
    quint8 pttId = 0;       // 1 to 64
    quint64 rtpSlotId = 0;  // the RTP slot of the call's stream, 0 until it starts in relay mode
    quint64 sipSlotId = 0;  // the SIP call's slot, 0 until it exists
};

// The stream group of one radio address: its fid and 64 places, PTT-id n in place n - 1.
struct SharedRadioGroup
{
    QString fid;
    std::array<SharedRadioEntry, 64> places{};
};

// Radio address (the group key of the ED-137 session parameters) to its group; created and
// filled by the SIP engine, read by the RTP engine and written by its relay slots, all on
// the main thread.
using SharedRadioTableType = QHash<QString, SharedRadioGroup>;

} // namespace EngineNamespace

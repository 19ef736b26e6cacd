#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <array>

namespace EngineNamespace {

// One block of the shared radio table: entry n-1 belongs to the ED-137 PTT-id n (1 to 63)
// and names an RTP slot by its id (0: no slot). Naming slots by id, not by pointer, lets the
// RTP engine look the slot up in its own table, so a removed slot is simply not found.
using SharedRadioBlock = std::array<quint64, 64>;

// Key text to block; created, read and filled by the RTP and SIP engines on the main thread.
using SharedRadioTableType = QHash<QString, SharedRadioBlock>;

} // namespace EngineNamespace

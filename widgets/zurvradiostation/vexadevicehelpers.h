#ifndef VEXADEVICEHELPERS_H
#define VEXADEVICEHELPERS_H

#include "zurvradiostation_global.h"

#include <QString>
#include <QStringList>

// Helpers that read the names under which the terminal server reports the position's
// operator devices: "<Kind>..._#<position>", optionally displayed as
// "<display text> (<internal name>)", or sound-card names carrying "~audio-...~" markers.

// Position number from the "_#N" suffix; 1 without a valid suffix. With mapHeadset the
// headspk side of a headset (positions 5 to 8 on a "Headset_" name) maps to 1 to 4.
ZURVRADIOSTATION_EXPORT int getVexaDevicePosition(const QString &name, bool mapHeadset);
// The internal name inside the trailing " (...)", or the whole name.
ZURVRADIOSTATION_EXPORT QString getVexaInternalName(const QString &name);
// Whether the name is a headset's speaker side: its internal name holds "Headset_" and ends
// in a position 5 to 8 (the position of a displayed name is that of its internal name).
ZURVRADIOSTATION_EXPORT bool isVexaHeadsetSpeakerName(const QString &name,
                                                      Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// Whether the name is of a PTT capable device kind; position receives its position (0 when not).
ZURVRADIOSTATION_EXPORT bool isVexaPttDevice(const QString &name, int &position, bool fromStart);
// Whether the name contains one of the device kind words.
ZURVRADIOSTATION_EXPORT bool isVexaDevice(const QString &name);
// Icon base name (nameOnly) or resource path ":/<theme>/vexa/<base><suffix>.png" of a device.
ZURVRADIOSTATION_EXPORT QString getVexaIconName(const QString &name, bool nameOnly, const QString &suffix,
                                                const QString &theme);

namespace ZURV {
// Icon path ":/icons/vexa/<base>[-<colour>].png" for a sub-button; the path is not checked.
ZURVRADIOSTATION_EXPORT QString getVexaIconNameForButton(const QString &name, const QString &colour);

// Device id that stands for several PTT devices; no device has it.
constexpr int MultiplePttDevicesId = 7777;

// The PTT device a station takes from its configured PTT device list: none (-1) for an empty
// list, MultiplePttDevicesId for several entries, else the one entry as a decimal id. An entry
// that is not a number names no device (-1), so that it can never select device 0.
ZURVRADIOSTATION_EXPORT int pttDeviceIdFromList(const QStringList &list);
} // namespace ZURV

#endif // VEXADEVICEHELPERS_H

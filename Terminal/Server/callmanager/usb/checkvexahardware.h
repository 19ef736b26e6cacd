#pragma once

#include <QString>

// True when an operator device with the device code 0x8020 is attached, that is a node in
// "<device root>/8020/" (the device root is "/dev/vexa" or ZEDI_VEXA_DIR). Reads only the file system.
bool CheckVexaHardware();
// The same below another device root.
bool CheckVexaHardware(const QString& root);

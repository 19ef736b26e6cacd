#pragma once

#include <QString>

// True when an operator device with the device code 0x8020 is attached: the device nodes sit
// in "/dev/vexa/<code in hex>/<device name>". Reads only the file system.
bool CheckVexaHardware();
// The same below another folder than "/dev/vexa".
bool CheckVexaHardware(const QString& folder);

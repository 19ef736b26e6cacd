/*
 * Tells whether a device of one fixed code is attached by enumerating the device root afresh on
 * each call.
 */
#include "callmanager/usb/checkvexahardware.h"

#include "callmanager/usb/vexaenumerator.h"

namespace {
const quint32 HardwareDeviceCode = 0x8020;
}

bool CheckVexaHardware()
{
    return CheckVexaHardware(VexaDeviceRoot());
}

bool CheckVexaHardware(const QString& root)
{
    vexaEnumerator::usbEnum scan(L"VEXA", root);
    scan.enumerate();
    return scan.findByCode(HardwareDeviceCode) != nullptr;
}

#pragma once

#include "callmanager/placeholder/placeholdermediaslot.h"

class CUSBMediaEngine;

// The device control values last passed to a USB slot.
struct UsbDeviceControl
{
    quint32 subKind = 0;
    quint16 value16 = 0;
    quint8 value8 = 0;
    quint32 value32 = 0;
};

// USB operator device slot (stand-in until the device subsystem exists). Its own DoSlotCMD
// answers 8 to everything; device control reaches it through the engine.
class CUSBMediaSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CUSBMediaSlot(CUSBMediaEngine* engine);

    // 0 with the device up, 5 otherwise; the frame is released in every case.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;

    void ControlDevice(const UsbDeviceControl& control) { m_controls.append(control); }
    const QList<UsbDeviceControl>& DeviceControls() const { return m_controls; }

private:
    QList<UsbDeviceControl> m_controls;
};

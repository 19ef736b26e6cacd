#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

#include <QList>

class CPlaceholderUsbEngine;

// The device control values last passed to a stand-in USB slot.
struct UsbDeviceControl
{
    quint32 subKind = 0;
    quint16 value16 = 0;
    quint8 value8 = 0;
    quint32 value32 = 0;
};

// Stand-in USB device slot for tests of the factory and the channel manager. Its own DoSlotCMD
// answers 8 to everything; device control reaches it through the engine.
class CPlaceholderUsbSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CPlaceholderUsbSlot(CPlaceholderUsbEngine* engine);

    // 0 with the device up, 5 otherwise; the frame is released in every case.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;

    void ControlDevice(const UsbDeviceControl& control) { m_controls.append(control); }
    const QList<UsbDeviceControl>& DeviceControls() const { return m_controls; }

private:
    QList<UsbDeviceControl> m_controls;
};

// Stand-in USB device engine: creates device slots, starts and stops them and passes device
// control to them.
class CPlaceholderUsbEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CPlaceholderUsbEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CPlaceholderUsbEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
};

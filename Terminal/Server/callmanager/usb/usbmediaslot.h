#pragma once

#include "callmanager/engine/custommediaslot.h"
#include "callmanager/usb/usbvexadevice.h"

#include <QMap>
#include <QObject>
#include <QPair>
#include <QVector>
#include <array>

class CUSBMediaEngine;
class CUSBMediaSlot;
class QTimer;

namespace EngineNamespace {
class SlotCMDCtlDevice;
class SlotMSG;
}

// Runs the keep-alive step of a USB slot every 1000 ms.
class CUSBControlDeviceKeepAliver : public QObject
{
    Q_OBJECT
public:
    explicit CUSBControlDeviceKeepAliver(CUSBMediaSlot* slot);
    ~CUSBControlDeviceKeepAliver() override;

    static constexpr int PeriodMs = 1000;
    // The next step comes a whole period from now.
    void restart();

public slots:
    void slotUpdateDateTime();

private:
    QTimer* m_timer;
    CUSBMediaSlot* m_slot;
};

// One VEXA device channel: carries audio between the mixer and the device, turns the device's
// reports into slot messages, sends the settings the manager asks for, keeps control devices
// alive and switches echo cancellation for the device.
class CUSBMediaSlot : public EngineNamespace::CCustomMediaSlot, public CUSBVexaDeviceCommunicator
{
public:
    explicit CUSBMediaSlot(CUSBMediaEngine* engine);
    ~CUSBMediaSlot() override;

    // Mixer thread: 0 when the device took the block, 3 when it refused it, 5 when it is not Up.
    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // 0 when the device is Up; 6 while it is coming up (or will be started once its stop is through).
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) override;
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override;

    void deviceStateChanged(unsigned int state) override;
    void deviceMessage(VexaFrameItem* item) override;

    // Settings command of a device control: 0 when the device took it, 9 otherwise.
    EngineNamespace::MediaEngineError SendSettings(const EngineNamespace::SlotCMDCtlDevice& cmd);
    // Echo cancellation mode bits: bit 0 on, bit 1 capture, bit 2 playback. 9 when the echo
    // canceller serves another device.
    EngineNamespace::MediaEngineError SetEchoCancellation(quint8 mode);
    void KeepAliveStep();

    CUSBVexaDevice* Device() const { return m_device; }
    quint16 DeviceAddress() const { return m_deviceAddress; }

private:
    bool Post(quint16 type, quint16 flags, const QByteArray& payload);
    void PostControl(EngineNamespace::SlotMSG* message);
    void EnsureKeepAliver();

    CUSBMediaEngine* m_owner;
    CUSBVexaDevice* m_device;
    QMap<quint8, quint8> m_keys;
    quint16 m_deviceAddress = 0;
    quint8 m_statusBits = 255;
    QVector<quint16> m_pairs;
    QVector<std::array<quint8, 3>> m_triples;
    CUSBControlDeviceKeepAliver* m_keepAliver = nullptr;
    bool m_opened = false;
    // An activation that came while the device's stop was still going through.
    bool m_startWhenDown = false;
};

#pragma once

#include "callmanager/usb/vexaenumerator.h"
#include "callmanager/usb/vexaframeitem.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class CUSBDeviceProcessor;
class EchoCanceller;

// What a device object tells its owner, always in the main thread.
class CUSBVexaDeviceCommunicator
{
public:
    virtual ~CUSBVexaDeviceCommunicator() = default;
    // 0 Down, 1 Up, 2 Started, 3 Stopped.
    virtual void deviceStateChanged(unsigned int state) = 0;
    // One message from the device; the item stays the caller's.
    virtual void deviceMessage(VexaFrameItem* item) = 0;
};

// Main-thread face of one VEXA device: starts and stops its I/O thread, posts messages to it,
// binds the echo canceller, and turns the thread's signals into communicator calls.
class CUSBVexaDevice : public QObject
{
    Q_OBJECT
public:
    enum State { Down = 0, Up = 1, Started = 2, Stopped = 3 };

    CUSBVexaDevice(const QString& name, CUSBVexaDeviceCommunicator* communicator);
    ~CUSBVexaDevice() override;

    void setDeviceName(const QString& name) { m_name = name; }
    const QString& deviceName() const { return m_name; }

    void Start();
    // Blocks until the I/O thread has ended (one poll period at most).
    void Stop();
    // False (the caller keeps the item) without a thread or with a full write queue. Any thread.
    bool post(VexaFrameItem* item);

    // Binds the echo canceller to this device: capture cleans the microphone, playback feeds
    // what the device plays as far end. False when another user holds the canceller.
    bool setEchoCanceller(std::shared_ptr<EchoCanceller> canceller, bool capture, bool playback);
    void clearEchoCanceller();
    EchoCanceller* echoCanceller() const { return m_echo.get(); }

    // Any thread.
    int state() const { return m_state.load(); }
    int deviceCode() const { return m_code; }
    CUSBDeviceProcessor* processor() const { return m_thread; }

protected:
    virtual void reportState(unsigned int state);
    virtual void handMessage(VexaFrameItem* item);

private slots:
    void OnReady2Read();
    void OnDeviceUp(vexaEnumerator::vexaUSBDevEnum code);
    void OnDeviceDown(bool restoring);

private:
    void setState(State state);

    QString m_name;
    CUSBVexaDeviceCommunicator* m_communicator;
    CUSBDeviceProcessor* m_thread = nullptr;
    std::atomic<int> m_state{Down};
    int m_code = 0;
    std::shared_ptr<EchoCanceller> m_echo;
    bool m_echoCapture = false;
    bool m_echoPlayback = false;
};

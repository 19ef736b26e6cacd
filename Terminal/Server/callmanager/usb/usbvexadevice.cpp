#include "callmanager/usb/usbvexadevice.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/usb/usbdeviceprocessor.h"

CUSBVexaDevice::CUSBVexaDevice(const QString& name, CUSBVexaDeviceCommunicator* communicator)
    : m_name(name), m_communicator(communicator)
{
}

CUSBVexaDevice::~CUSBVexaDevice()
{
    if (m_thread) {
        disconnect(m_thread, nullptr, this, nullptr);
        if (!m_thread->isFinished())
            m_thread->stopAndWait(true);
        delete m_thread;
        m_thread = nullptr;
    }
    clearEchoCanceller();
}

void CUSBVexaDevice::Start()
{
    if (!m_thread) {
        qRegisterMetaType<vexaEnumerator::vexaUSBDevEnum>("vexaEnumerator::vexaUSBDevEnum");
        m_thread = new CUSBDeviceProcessor(m_name);
        connect(m_thread, &CUSBDeviceProcessor::Ready2Read, this, &CUSBVexaDevice::OnReady2Read);
        connect(m_thread, &CUSBDeviceProcessor::DeviceUp, this, &CUSBVexaDevice::OnDeviceUp);
        connect(m_thread, &CUSBDeviceProcessor::DeviceDown, this, &CUSBVexaDevice::OnDeviceDown);
        m_thread->bindEchoCanceller(m_echo, m_echoCapture, m_echoPlayback);
    }
    m_thread->start(QThread::TimeCriticalPriority);
    if (m_state.load() != Started)
        setState(Started);
}

void CUSBVexaDevice::Stop()
{
    if (!m_thread || !m_thread->isRunning())
        return;
    m_thread->stopAndWait(true);
    if (m_state.load() != Stopped)
        setState(Stopped);
}

bool CUSBVexaDevice::post(VexaFrameItem* item)
{
    return m_thread && m_thread->post(item);
}

bool CUSBVexaDevice::setEchoCanceller(std::shared_ptr<EchoCanceller> canceller, bool capture, bool playback)
{
    if (canceller && !canceller->Claim(this))
        return false;
    if (m_echo && m_echo != canceller)
        m_echo->Release(this);
    m_echo = std::move(canceller);
    m_echoCapture = m_echo && capture;
    m_echoPlayback = m_echo && playback;
    if (m_thread)
        m_thread->bindEchoCanceller(m_echo, m_echoCapture, m_echoPlayback);
    return true;
}

void CUSBVexaDevice::clearEchoCanceller()
{
    if (m_echo)
        m_echo->Release(this);
    m_echo.reset();
    m_echoCapture = m_echoPlayback = false;
    if (m_thread)
        m_thread->bindEchoCanceller(nullptr, false, false);
}

void CUSBVexaDevice::reportState(unsigned int state)
{
    if (m_communicator)
        m_communicator->deviceStateChanged(state);
}

void CUSBVexaDevice::handMessage(VexaFrameItem* item)
{
    if (m_communicator)
        m_communicator->deviceMessage(item);
}

void CUSBVexaDevice::setState(State state)
{
    m_state.store(state);
    reportState(unsigned(state));
}

void CUSBVexaDevice::OnReady2Read()
{
    if (!m_thread)
        return;
    // One item per signal: the thread signals once per item, so items and DeviceUp keep their order.
    if (VexaFrameItem* item = m_thread->takeReceived()) {
        // Messages of a settling or stopped device are not the channel's business yet.
        if (m_state.load() == Up)
            handMessage(item);
        delete item;
    }
}

void CUSBVexaDevice::OnDeviceUp(vexaEnumerator::vexaUSBDevEnum code)
{
    m_code = int(code.code);
    if (m_state.load() != Up)
        setState(Up);
}

void CUSBVexaDevice::OnDeviceDown(bool restoring)
{
    if (restoring && m_state.load() != Down)
        setState(Down);
}

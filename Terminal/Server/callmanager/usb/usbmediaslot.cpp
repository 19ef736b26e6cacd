#include "callmanager/usb/usbmediaslot.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/usb/usbmediaengine.h"

#include <QTimer>

using namespace EngineNamespace;

namespace {

enum : quint16 {
    Audio = 0x1000,
    KeyReport = 0x1003,
    KeepAlive = 0x1004,
    Opening = 0x1005,
    Status = 0x1006,
    Value1007 = 0x1007,
    Settings = 0x1060,
    Settings1 = 0x1061,
    Settings2 = 0x1062,
    EncoderSettings = 0x1063,
    Value1080 = 0x1080,
    Value1081 = 0x1081,
    Value1083 = 0x1083,
    Pairs = 0x1084,
    Triples = 0x1085,
    Value1086 = 0x1086
};

bool NeedsKeepAlive(int code)
{
    return code == 0x8020 || code == 0x6001 || code == 0x8004;
}

quint8 Byte(const QByteArray& bytes, int index)
{
    return quint8(bytes.at(index));
}

QByteArray Bytes4(quint8 b0, quint8 b1, quint8 b2, quint8 b3)
{
    const char bytes[4] = {char(b0), char(b1), char(b2), char(b3)};
    return QByteArray(bytes, 4);
}

} // namespace

CUSBControlDeviceKeepAliver::CUSBControlDeviceKeepAliver(CUSBMediaSlot* slot)
    : m_timer(new QTimer(this)), m_slot(slot)
{
    connect(m_timer, &QTimer::timeout, this, &CUSBControlDeviceKeepAliver::slotUpdateDateTime);
    m_timer->start(PeriodMs);
}

CUSBControlDeviceKeepAliver::~CUSBControlDeviceKeepAliver()
{
    disconnect(m_timer, nullptr, this, nullptr);
    m_slot = nullptr;
    delete m_timer;
}

void CUSBControlDeviceKeepAliver::restart()
{
    m_timer->start(PeriodMs);
}

void CUSBControlDeviceKeepAliver::slotUpdateDateTime()
{
    if (m_slot)
        m_slot->KeepAliveStep();
}

CUSBMediaSlot::CUSBMediaSlot(CUSBMediaEngine* engine)
    : CCustomMediaSlot(engine), m_owner(engine), m_device(new CUSBVexaDevice(QString(), this))
{
    EnsureKeepAliver();
}

CUSBMediaSlot::~CUSBMediaSlot()
{
    Stop(0);
    delete m_device;
}

MediaEngineError CUSBMediaSlot::PutAudio(QByteArray* frame)
{
    MediaEngineError result = MediaNotUp;
    if (m_device->state() == CUSBVexaDevice::Up) {
        auto* item = new VexaFrameItem(Audio, 0, *frame);
        result = m_device->post(item) ? MediaDone : MediaRefused;
        if (result != MediaDone)
            delete item;
    }
    delete frame;
    return result;
}

MediaEngineError CUSBMediaSlot::DoSlotCMD(SlotCMD*)
{
    return MediaUnknown;
}

MediaEngineError CUSBMediaSlot::Start(quint8, quint32, quint32)
{
    switch (m_device->state()) {
    case CUSBVexaDevice::Stopped:
        // The stopped thread's last Down is still on its way; starting now would let it knock
        // the new start down again.
        m_startWhenDown = true;
        return MediaPending;
    case CUSBVexaDevice::Down:
        m_device->Start();
        break;
    default:
        break;
    }
    if (m_device->state() != CUSBVexaDevice::Up)
        return MediaPending;
    EnsureKeepAliver();
    return MediaDone;
}

MediaEngineError CUSBMediaSlot::Stop(quint8)
{
    m_startWhenDown = false;
    delete m_keepAliver;
    m_keepAliver = nullptr;
    m_device->Stop();
    return MediaPending;
}

bool CUSBMediaSlot::IsUp() const
{
    return m_device->state() == CUSBVexaDevice::Up;
}

void CUSBMediaSlot::deviceStateChanged(unsigned int state)
{
    switch (state) {
    case CUSBVexaDevice::Down:
        m_opened = false;
        SetState(1, 0, 0);
        if (m_startWhenDown) {
            m_startWhenDown = false;
            m_device->Start();
        }
        break;
    case CUSBVexaDevice::Up:
        // Keep-alives also after a reactivation, whose Start found the device not yet Up; the
        // period counts from this first step, which a keep-aliver made now runs itself.
        if (m_keepAliver) {
            m_keepAliver->restart();
            KeepAliveStep();
        } else {
            EnsureKeepAliver();
        }
        SetState(2, 0, 0);
        break;
    case CUSBVexaDevice::Started:
        m_opened = false;
        SetState(3, 0, 0);
        break;
    case CUSBVexaDevice::Stopped:
        m_opened = false;
        SetState(7, 0, 0);
        break;
    case 4:
        SetState(8, 0, 0);
        break;
    default:
        break;
    }
}

void CUSBMediaSlot::PostControl(SlotMSG* message)
{
    Engine()->PostSlotMessage(message);
}

void CUSBMediaSlot::deviceMessage(VexaFrameItem* item)
{
    const QByteArray& p = item->payload;
    switch (item->type) {
    case Audio:
        HandAudioToMixer(new QByteArray(p));
        break;
    case KeyReport: {
        m_deviceAddress = item->flags;
        if (p.isEmpty())
            break;
        const quint8 state = Byte(p, 0);
        const quint8 key = p.size() > 1 ? Byte(p, 1) : 0;
        const auto known = m_keys.constFind(key);
        if (known != m_keys.constEnd() && known.value() == state)
            break;
        m_keys.insert(key, state);
        auto* msg = new SlotCtlDevMSG(SlotId(), 0);
        msg->flags = state;
        msg->buttonId = key;
        PostControl(msg);
        break;
    }
    case Status: {
        if (p.isEmpty() || Byte(p, 0) == m_statusBits)
            break;
        m_statusBits = Byte(p, 0);
        Engine()->PostSlotMessage(new SlotUsbMSG(SlotId(), 0, quint8(m_statusBits & 0x01)));
        SetState((m_statusBits & 0x02) ? 1 : 2, 0, 0);
        break;
    }
    case Value1007:
    case Value1081:
    case Value1083:
    case Value1086: {
        if (p.isEmpty())
            break;
        const quint8 value = Byte(p, 0);
        quint32 kind = 7;
        if (item->type == Value1081)
            kind = 2;
        else if (item->type == Value1083)
            kind = 4;
        else if (item->type == Value1086)
            kind = 6;
        auto* msg = new SlotCtlDevMSG(SlotId(), kind);
        // The manager reads the level of kinds 2 and 4 from the value, the session the
        // indicator of kind 2.
        msg->value = value;
        if (kind == 2)
            msg->indicator = value;
        PostControl(msg);
        break;
    }
    case Value1080: {
        if (p.size() < 4)
            break;
        auto* msg = new SlotCtlDevMSG(SlotId(), 1);
        msg->value = quint32(Byte(p, 0)) | (quint32(Byte(p, 1)) << 8) | (quint32(Byte(p, 2)) << 16)
            | (quint32(Byte(p, 3)) << 24);
        PostControl(msg);
        break;
    }
    case Pairs: {
        if (p.isEmpty())
            break;
        m_pairs.clear();
        const int n = Byte(p, 0);
        if (p.size() != 2 * n + 2)
            break;
        for (int i = 1; i <= n; ++i)
            m_pairs.append(quint16(i | (Byte(p, 2 * i) << 8)));
        auto* msg = new SlotCtlDevMSG(SlotId(), 3);
        msg->buttons = m_pairs;
        PostControl(msg);
        break;
    }
    case Triples: {
        if (p.isEmpty())
            break;
        m_triples.clear();
        const int n = Byte(p, 0);
        if (p.size() != 2 * n + 2)
            break;
        for (int i = 1; i <= n; ++i)
            m_triples.append({quint8(i), Byte(p, 2 * i), Byte(p, 2 * i + 1)});
        auto* msg = new SlotCtlDevMSG(SlotId(), 5);
        msg->encoders = m_triples;
        PostControl(msg);
        break;
    }
    default:
        break;
    }
}

bool CUSBMediaSlot::Post(quint16 type, quint16 flags, const QByteArray& payload)
{
    auto* item = new VexaFrameItem(type, flags, payload);
    if (m_device->post(item))
        return true;
    delete item;
    return false;
}

MediaEngineError CUSBMediaSlot::SendSettings(const SlotCMDCtlDevice& cmd)
{
    // A0 A1 A2 from the 16-bit and 8-bit values, D and B0 B1 B2 from the 32-bit value (the
    // power level the manager passes for kind 2 rides in the 16-bit and 8-bit values).
    const quint8 a0 = quint8(cmd.value16 & 0xFF);
    const quint8 a1 = quint8(cmd.value16 >> 8);
    const quint8 a2 = cmd.value8;
    const quint8 d = quint8(cmd.value32 & 0xFF);
    const quint8 b0 = quint8(((cmd.value32 >> 8) & 0xFF) | a0);
    const quint8 b1 = quint8(((cmd.value32 >> 16) & 0xFF) | a1);
    const quint8 b2 = quint8(((cmd.value32 >> 24) & 0xFF) | a2);

    bool taken = false;
    switch (cmd.subKind) {
    case 0: {
        QString base;
        int position = 0;
        bool audio = false;
        parseVexaDeviceName(m_device->deviceName(), base, position, audio);
        const bool encoder = base == QLatin1String("Encoder");
        const quint8 fourth = encoder ? quint8(d * 16) : d;
        taken = Post(encoder ? EncoderSettings : Settings, m_deviceAddress, Bytes4(a0, a1, a2, fourth));
        break;
    }
    case 1:
    case 2:
        taken = Post(cmd.subKind == 1 ? Settings1 : Settings2, 0, Bytes4(d, b0, b1, b2));
        break;
    case 3:
        taken = Post(Value1086, 0, QByteArray(2, '\0'));
        break;
    default:
        break;
    }
    return taken ? MediaDone : MediaFailed;
}

MediaEngineError CUSBMediaSlot::SetEchoCancellation(quint8 mode)
{
    if (!(mode & 0x01)) {
        m_device->clearEchoCanceller();
        return MediaDone;
    }
    std::shared_ptr<EchoCanceller> canceller = EchoCanceller::shared();
    if (m_device->setEchoCanceller(canceller, mode & 0x02, mode & 0x04))
        return MediaDone;
    // One far-end producer and one capture consumer per canceller: a second device is refused.
    if (canceller->TakeRefusalReport())
        Engine()->Log(0, QStringLiteral("ERROR: ECHO CANCELLER ALREADY IN USE, REFUSED [device=%1]").arg(Name()));
    return MediaFailed;
}

void CUSBMediaSlot::EnsureKeepAliver()
{
    if (m_keepAliver)
        return;
    m_keepAliver = new CUSBControlDeviceKeepAliver(this);
    KeepAliveStep();
}

void CUSBMediaSlot::KeepAliveStep()
{
    if (m_device->state() != CUSBVexaDevice::Up) {
        m_opened = false;
        return;
    }
    const int code = m_device->deviceCode();
    if (NeedsKeepAlive(code)) {
        if (!m_opened) {
            Post(Opening, 0, QByteArray());
            m_opened = true;
        }
        Post(KeepAlive, m_deviceAddress, QByteArray());
    } else if (code == 0x8003) {
        m_opened = true;
    }
}

#include "custommediaengine.h"

#include "custommediaslot.h"
#include "logconnector.h"
#include "slotcmd.h"
#include "slotmsg.h"

#include <QDebug>
#include <QMap>
#include <QNetworkInterface>

#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace EngineNamespace {

namespace {

// Local address text to its ports (port to reserved flag). Ordered, so the lowest free port
// is handed out first.
using MediaPortRegistry = QHash<QString, QMap<quint16, bool>>;

MediaPortRegistry& PortRegistry()
{
    static MediaPortRegistry registry;
    return registry;
}

// A call's session lets its media port go when the call ends, and the call's media slot closes
// its sockets a moment later: the next call given that port failed to bind it and had no media
// for the second its transport waits to try again. A port (or its RTCP neighbour) some socket of
// the host still binds is passed over; an address that cannot be asked (not the host's) tells
// nothing, and its port goes as before.
bool MediaPortBound(const QString& address, quint16 port)
{
    const QHostAddress host(address);
    sockaddr_storage at{};
    socklen_t size = 0;
    bool isIPv4 = false;
    const quint32 ipv4 = host.toIPv4Address(&isIPv4);
    if (isIPv4) {
        auto* a = reinterpret_cast<sockaddr_in*>(&at);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(ipv4);
        size = sizeof(sockaddr_in);
    } else if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&at);
        a->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = host.toIPv6Address();
        std::memcpy(&a->sin6_addr, &bytes, sizeof bytes);
        size = sizeof(sockaddr_in6);
    } else {
        return false;
    }
    for (const int candidate : {int(port), int(port) + 1}) {
        if (candidate > 65535)
            break;
        const int fd = ::socket(at.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (at.ss_family == AF_INET)
            reinterpret_cast<sockaddr_in*>(&at)->sin_port = htons(quint16(candidate));
        else
            reinterpret_cast<sockaddr_in6*>(&at)->sin6_port = htons(quint16(candidate));
        const bool inUse = ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0 && errno == EADDRINUSE;
        ::close(fd);
        if (inUse)
            return true;
    }
    return false;
}

} // namespace

CCustomMediaEngine::CCustomMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
    : m_localAddresses(QNetworkInterface::allAddresses()), m_mixer(mixer), m_queue(queue), m_log(log)
{
}

CCustomMediaEngine::~CCustomMediaEngine()
{
    ClearSlots();
}

MediaEngineError CCustomMediaEngine::AddSlot(CCustomMediaSlot* slot)
{
    if (m_slots.contains(slot->SlotId()))
        return MediaDuplicateSlot;
    m_slots.insert(slot->SlotId(), slot);
    return MediaDone;
}

bool CCustomMediaEngine::RemoveSlot(CCustomMediaSlot* slot)
{
    if (m_slots.remove(slot->SlotId()) == 0)
        return false;
    qDebug().noquote() << "Make clean slot (operative):" << slot->Name();
    slot->StopFeedingMixer();
    if (m_mixer) {
        // The mixer may still hold the slot (a drop that was refused or never sent): wait
        // until it has let go before the slot is deleted.
        m_mixer->ReleaseSlot(slot);
        m_mixer->DropSlotAudio(slot);
    }
    delete slot;
    return true;
}

bool CCustomMediaEngine::IsLocalAddress(const QHostAddress& address) const
{
    return m_localAddresses.contains(address);
}

MediaEngineError CCustomMediaEngine::PutAudioToMixer(CCustomMediaSlot* slot, QByteArray* audio)
{
    if (!m_mixer) {
        delete audio;
        return MediaMixerRefused;
    }
    return m_mixer->PutAudio(slot, audio) ? MediaDone : MediaMixerRefused;
}

MediaEngineError CCustomMediaEngine::PostSlotMessage(SlotMSG* message)
{
    if (m_queue && m_queue->Post(message))
        return MediaDone;
    // Nobody else would free a refused message (SetState ignores the result).
    delete message;
    return MediaQueueRefused;
}

MediaEngineError CCustomMediaEngine::MakeSlotCMD(SlotCMD* cmd)
{
    if (cmd->Type() != SlotCMD::Destroy)
        return MediaUnknown;
    CCustomMediaSlot* slot = m_slots.value(cmd->SlotId(), nullptr);
    if (!slot)
        return MediaNoSlot;
    return RemoveSlot(slot) ? MediaDone : MediaNoSlot;
}

void CCustomMediaEngine::ResetSignallingPoints() {}

bool CCustomMediaEngine::RegisterSignallingPoint(const QString&, const QStringList&, int)
{
    return false;
}

void CCustomMediaEngine::RelayRadioField(const QString&, quint32) {}

void CCustomMediaEngine::UpdateLocalAddresses() {}

void CCustomMediaEngine::Log(int level, const QString& text)
{
    if (m_log)
        emit m_log->DoLogMSG(level, text);
}

void CCustomMediaEngine::ClearSlots()
{
    const QHash<quint64, CCustomMediaSlot*> held = m_slots;
    m_slots.clear();
    for (CCustomMediaSlot* slot : held) {
        qDebug().noquote() << "Make clean slot (clear):" << slot->Name();
        slot->StopFeedingMixer();
        // Returns at once when the mixer is suspended or stopped, as it is at shutdown.
        if (m_mixer) {
            m_mixer->ReleaseSlot(slot);
            m_mixer->DropSlotAudio(slot);
        }
        delete slot;
    }
}

MediaEngineError CCustomMediaEngine::AdoptCreatedSlot(SlotCMDCreate* cmd, CCustomMediaSlot* slot)
{
    const MediaEngineError added = AddSlot(slot);
    if (added != MediaDone) {
        delete slot;
        return added;
    }
    cmd->createdSlot = slot;
    // An accepted creation answers 6 rather than 0: the manager waits for the response only
    // for these, since a refused creation is never answered.
    const MediaEngineError posted = PostSlotMessage(new SlotRespMSG(slot->SlotId(), cmd->Clone()));
    return posted == MediaDone ? MediaPending : posted;
}

void CCustomMediaEngine::AcceptMediaPortRange(const QString& address, quint16 first, quint16 last)
{
    if (last < first) {
        // Nothing to hand out: every call on this address would find no media port.
        qWarning().noquote() << "FAIL port diapazone " << first << "-" << last << "holds no port for addr" << address;
        return;
    }
    qInfo().noquote() << "DEBUG: port diapazone " << first << "-" << last << "ACCEPTED for addr" << address;
    MediaPortRegistry& registry = PortRegistry();
    // Other addresses, and other points' ranges of this address, keep their ports; a port
    // already known keeps its reserved flag. Emptying the registry here would leave every point
    // registered before without media ports.
    QMap<quint16, bool>& ports = registry[address];
    // Odd ports carry RTCP: only even ones are handed out. An int loop ends after 65535.
    for (int port = first; port <= int(last); ++port) {
        if (port % 2 == 0 && !ports.contains(quint16(port)))
            ports.insert(quint16(port), false);
    }
}

quint16 CCustomMediaEngine::FindFreeMediaPort(QString& address, quint16 first, quint16 last)
{
    MediaPortRegistry& registry = PortRegistry();
    // The lowest free port no socket still binds; else the lowest free one, whose transport
    // tries its bind again.
    auto takeFree = [first, last](const QString& owner, QMap<quint16, bool>& ports) -> quint16 {
        auto fallback = ports.end();
        for (auto it = ports.lowerBound(first); it != ports.end() && it.key() <= last; ++it) {
            if (it.value())
                continue;
            if (!MediaPortBound(owner, it.key())) {
                it.value() = true;
                return it.key();
            }
            if (fallback == ports.end())
                fallback = it;
        }
        if (fallback == ports.end())
            return 0;
        fallback.value() = true;
        return fallback.key();
    };

    auto found = registry.find(address);
    if (found != registry.end())
        return takeFree(found.key(), found.value());

    const QHostAddress requested(address);
    QAbstractSocket::NetworkLayerProtocol family;
    if (requested == QHostAddress(QHostAddress::AnyIPv4))
        family = QAbstractSocket::IPv4Protocol;
    else if (requested == QHostAddress(QHostAddress::AnyIPv6))
        family = QAbstractSocket::IPv6Protocol;
    else
        return 0;

    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (QHostAddress(it.key()).protocol() != family)
            continue;
        const quint16 port = takeFree(it.key(), it.value());
        if (port != 0) {
            address = it.key();
            return port;
        }
    }
    return 0;
}

quint16 CCustomMediaEngine::ReserveMediaPort(QString& address)
{
    return ReserveMediaPortInRange(address, 0, 65535);
}

quint16 CCustomMediaEngine::ReserveMediaPortInRange(QString& address, quint16 first, quint16 last)
{
    const QString requested = address;
    const quint16 port = FindFreeMediaPort(address, first, last);
    qInfo().noquote() << "DEBUG: port " << port << "RESERVED for addr" << address << "to addr" << requested;
    return port;
}

bool CCustomMediaEngine::ReleaseMediaPort(const QString& address, quint16 port)
{
    bool released = false;
    MediaPortRegistry& registry = PortRegistry();
    auto found = registry.find(address);
    if (found != registry.end()) {
        auto entry = found.value().find(port);
        if (entry != found.value().end() && entry.value()) {
            entry.value() = false;
            released = true;
        }
    }
    qInfo().noquote() << "DEBUG: port " << port << "FREE for addr" << address << (released ? "true" : "false");
    return released;
}

void CCustomMediaEngine::RemoveMediaAddress(const QString& address)
{
    MediaPortRegistry& registry = PortRegistry();
    auto found = registry.find(address);
    if (found != registry.end())
        found.value().clear();
}

void CCustomMediaEngine::ClearMediaPortRanges()
{
    PortRegistry().clear();
}

SharedRadioTableType& CCustomMediaEngine::SharedRadioTable()
{
    static SharedRadioTableType table;
    return table;
}

} // namespace EngineNamespace

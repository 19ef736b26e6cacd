#include "arpipchecker.h"

#include "log/onepassargs.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/if_ether.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int SendsPerPhase = 3;
// Sender and target fields end at byte 42; a shorter frame cannot carry an ARP answer.
const int ArpFrameMinimum = 42;

void PutU16(quint8* at, quint16 value)
{
    at[0] = quint8(value >> 8);
    at[1] = quint8(value);
}

void PutU32(quint8* at, quint32 value)
{
    at[0] = quint8(value >> 24);
    at[1] = quint8(value >> 16);
    at[2] = quint8(value >> 8);
    at[3] = quint8(value);
}

quint16 GetU16(const quint8* at)
{
    return quint16((at[0] << 8) | at[1]);
}

quint32 GetU32(const quint8* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

} // namespace

ARPipChecker::ARPipChecker() = default;

ARPipChecker::~ARPipChecker()
{
    Close();
}

void ARPipChecker::SetTiming(int probeWaitMs, int claimWaitMs)
{
    m_probeWaitMs = qMax(1, probeWaitMs);
    m_claimWaitMs = qMax(1, claimWaitMs);
}

bool ARPipChecker::Check(const QHostAddress& candidate, const QString& interfaceName)
{
    m_candidate = candidate;
    bool free = false;
    if (Open(interfaceName) && Probe())
        free = Claim();
    Close();
    return free;
}

bool ARPipChecker::Open(const QString& interfaceName)
{
    Close();
    std::memset(m_deviceAddress, 0, sizeof(m_deviceAddress));
    const QByteArray name = interfaceName.toLatin1();
    std::memcpy(m_deviceAddress + 2, name.constData(), size_t(qMin(name.size(), 14)));

    // SOCK_PACKET: whole frames with their link header, addressed by interface name.
    m_socket = ::socket(AF_PACKET, SOCK_PACKET, htons(ETH_P_ARP));
    if (m_socket < 0)
        return false;
    if (::bind(m_socket, reinterpret_cast<const sockaddr*>(m_deviceAddress), sizeof(m_deviceAddress)) != 0) {
        Close();
        return false;
    }
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.ifr_name, name.constData(), size_t(qMin(name.size(), IFNAMSIZ - 1)));
    if (::ioctl(m_socket, SIOCGIFHWADDR, &request) != 0) {
        Close();
        return false;
    }
    std::memcpy(m_hardware, request.ifr_hwaddr.sa_data, sizeof(m_hardware));
    const int flags = ::fcntl(m_socket, F_GETFL, 0);
    ::fcntl(m_socket, F_SETFL, flags | O_NONBLOCK);
    return true;
}

void ARPipChecker::Close()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

QByteArray ARPipChecker::BuildFrame(quint16 operation, const quint8* senderHardware, quint32 senderProtocol,
                                    const quint8* targetHardware, quint32 targetProtocol)
{
    QByteArray frame(FrameSize, '\0');
    quint8* data = reinterpret_cast<quint8*>(frame.data());
    std::memset(data, 0xFF, 6);
    std::memcpy(data + 6, senderHardware, 6);
    PutU16(data + 12, ETH_P_ARP);
    PutU16(data + 14, ARPHRD_ETHER);
    PutU16(data + 16, ETH_P_IP);
    data[18] = 6;
    data[19] = 4;
    PutU16(data + 20, operation);
    std::memcpy(data + 22, senderHardware, 6);
    PutU32(data + 28, senderProtocol);
    std::memcpy(data + 32, targetHardware, 6);
    PutU32(data + 38, targetProtocol);
    return frame;
}

bool ARPipChecker::SendARP(quint16 operation, const quint8* senderHardware, quint32 senderProtocol,
                           const quint8* targetHardware, quint32 targetProtocol)
{
    const QByteArray frame = BuildFrame(operation, senderHardware, senderProtocol, targetHardware, targetProtocol);
    qInfo("ARPipChecker: send ARP socket=%d", m_socket);
    const ssize_t sent = ::sendto(m_socket, frame.constData(), size_t(frame.size()), 0,
                                  reinterpret_cast<const sockaddr*>(m_deviceAddress), sizeof(m_deviceAddress));
    if (sent < 0) {
        qInfo("ARPipChecker: send errno=%d", errno);
        return false;
    }
    return true;
}

bool ARPipChecker::IsConflict(const quint8* frame, int length, quint32 candidate, const quint8* ownHardware)
{
    if (length < ArpFrameMinimum)
        return false;
    if (GetU16(frame + 12) != ETH_P_ARP || GetU16(frame + 20) != OperationReply)
        return false;
    if (GetU32(frame + 28) != candidate)
        return false;
    const quint8* senderHardware = frame + 22;
    const quint8* targetHardware = frame + 32;
    return std::memcmp(targetHardware, ownHardware, 6) == 0 || std::memcmp(targetHardware, senderHardware, 6) == 0;
}

QString ARPipChecker::HardwareText(const quint8* hardware)
{
    return QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", hardware[0], hardware[1], hardware[2], hardware[3],
                             hardware[4], hardware[5]);
}

bool ARPipChecker::Probe()
{
    return Exchange(false, m_probeWaitMs);
}

bool ARPipChecker::Claim()
{
    return Exchange(true, m_claimWaitMs);
}

bool ARPipChecker::Exchange(bool announce, int waitMs)
{
    const quint32 candidate = m_candidate.toIPv4Address();
    const quint8 zeroHardware[6] = {};
    const char* phase = announce ? "CLAIME" : "PROBE";
    QElapsedTimer clock;
    clock.start();
    qint64 lastSend = 0;
    int sends = 0;
    for (;;) {
        if (Stopped())
            return false;
        const bool waitOver = clock.elapsed() - lastSend > waitMs - 1;
        if (sends == SendsPerPhase && waitOver)
            return true;
        if (sends == 0 || (waitOver && sends < SendsPerPhase)) {
            const bool sent = announce
                ? SendARP(OperationRequest, m_hardware, candidate, m_hardware, candidate)
                : SendARP(OperationRequest, m_hardware, 0, zeroHardware, candidate);
            if (!sent)
                return false;
            lastSend = clock.elapsed();
            ++sends;
            qInfo("ARPipChecker: send %s[%d] - OK", phase, sends);
        }

        pollfd readable;
        readable.fd = m_socket;
        readable.events = POLLIN;
        readable.revents = 0;
        // In slices, so that a stop is seen soon.
        const int ready = ::poll(&readable, 1, m_stop ? qMin(waitMs, int(StopSliceMs)) : waitMs);
        if (ready == 0) {
            if (!announce && clock.elapsed() - lastSend > waitMs - 1)
                qInfo("ARPipChecker: PROBE [%d] - poll timeout", sends);
            continue;
        }
        if (ready < 0) {
            // A signal landing on the thread is no failure of the link: wait again.
            if (errno == EINTR)
                continue;
            qInfo("ARPipChecker: receive %s - FAIL[%d]", phase, errno);
            return false;
        }

        quint8 frame[FrameSize] = {};
        const ssize_t length = ::recv(m_socket, frame, sizeof(frame), 0);
        if (length < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            qInfo().noquote() << OnePass(QStringLiteral("ARPipChecker: IPv4 %1 receive FAIL[%2]"),
                                         m_candidate.toString(), errno);
            return false;
        }
        if (IsConflict(frame, int(length), candidate, m_hardware)) {
            qInfo().noquote() << QStringLiteral("ARPipChecker: IPv4 %1 is BUSY by %2")
                                     .arg(m_candidate.toString(), HardwareText(frame + 22));
            return false;
        }
    }
}

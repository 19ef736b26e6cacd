#include "zeroconfipsetuper.h"

#include <QNetworkInterface>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const NoAddress = "0.0.0.0";

// Closes the request socket on every way out of SetIP.
class SocketGuard
{
public:
    explicit SocketGuard(int socket) : m_socket(socket) {}
    ~SocketGuard()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    int Get() const { return m_socket; }

private:
    int m_socket;
};

} // namespace

ZeroConfIPSetuper::ZeroConfIPSetuper() = default;

ZeroConfIPSetuper::~ZeroConfIPSetuper()
{
    if (m_addressSet)
        ResetIP();
}

bool ZeroConfIPSetuper::SetIP(const QString& address, const QString& mask, const QString& interfaceLabel)
{
    if (m_addressSet)
        ResetIP();
    m_addressSet = false;
    m_address = address.toLatin1();
    m_mask = mask.toLatin1();
    m_label = interfaceLabel.toLatin1();

    // A label cut to the request's size could name another interface: refuse it instead.
    if (m_label.isEmpty() || m_label.size() >= IFNAMSIZ) {
        qInfo("ZeroConfIPSetuper: interface=%s FAIL", m_label.constData());
        return false;
    }
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.ifr_name, m_label.constData(), size_t(m_label.size()));

    sockaddr_in ip;
    std::memset(&ip, 0, sizeof(ip));
    ip.sin_family = AF_INET;
    if (::inet_pton(AF_INET, m_address.constData(), &ip.sin_addr) != 1) {
        qInfo("ZeroConfIPSetuper: set ip=%s FAIL", m_address.constData());
        return false;
    }
    sockaddr_in netmask;
    std::memset(&netmask, 0, sizeof(netmask));
    netmask.sin_family = AF_INET;
    if (::inet_pton(AF_INET, m_mask.constData(), &netmask.sin_addr) != 1) {
        qInfo("ZeroConfIPSetuper: set mask=%s FAIL", m_mask.constData());
        return false;
    }

    SocketGuard socket(::socket(AF_INET, SOCK_DGRAM, 0));
    if (socket.Get() < 0) {
        qInfo("ZeroConfIPSetuper: create AF_INET socket FAIL");
        return false;
    }
    std::memcpy(&request.ifr_addr, &ip, sizeof(ip));
    if (::ioctl(socket.Get(), SIOCSIFADDR, &request) != 0) {
        qInfo("ZeroConfIPSetuper: ioctl set ip=%s FAIL", m_address.constData());
        return false;
    }
    // From here the address is in place, so a later ResetIP must take it away even when the
    // mask below fails.
    const bool removing = m_address == NoAddress;
    m_addressSet = !removing;
    if (!removing) {
        std::memcpy(&request.ifr_netmask, &netmask, sizeof(netmask));
        if (::ioctl(socket.Get(), SIOCSIFNETMASK, &request) != 0) {
            qInfo("ZeroConfIPSetuper: ioctl set mask=%s FAIL", m_mask.constData());
            return false;
        }
    }
    qInfo("ZeroConfIPSetuper: SET [ip=%s,mask=%s,interface=%s] - OK", m_address.constData(), m_mask.constData(),
          m_label.constData());
    return true;
}

void ZeroConfIPSetuper::ResetIP()
{
    if (!m_addressSet)
        return;
    m_addressSet = false;
    SetIP(QString::fromLatin1(NoAddress), QStringLiteral("255.255.255.255"), QString::fromLatin1(m_label));
}

bool ZeroConfIPSetuper::IsInterfaceRunning(const QString& interfaceName)
{
    for (const QNetworkInterface& entry : QNetworkInterface::allInterfaces()) {
        if (entry.name() == interfaceName)
            return entry.flags() & QNetworkInterface::IsRunning;
    }
    return false;
}

#include "arpipselector.h"

#include <QDateTime>
#include <QPair>

#include <cstdlib>

namespace {

const int ByteValues = 256;
const quint8 LastThirdByte = 254;

} // namespace

ARPipSelector::ARPipSelector()
{
    std::srand(static_cast<unsigned>(quint32(QDateTime::currentMSecsSinceEpoch())));
}

ARPipSelector::~ARPipSelector() = default;

void ARPipSelector::Reset(quint8 third, quint8 fourth)
{
    m_third = third == 0 ? 1 : third;
    m_fourth = fourth == 0 ? 1 : fourth;
    m_tried = {0, 255};
    m_candidate.clear();
}

int ARPipSelector::SelectIP(quint8 third, quint8 fourth, QHostAddress& address, QString& interfaceName,
                            const QString& filter)
{
    Reset(third, fourth);

    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    bool found = false;
    for (const QNetworkInterface& candidate : interfaces) {
        if (candidate.name().startsWith(m_preferredInterface) && (candidate.flags() & QNetworkInterface::IsRunning)) {
            m_interface = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        for (const QNetworkInterface& candidate : interfaces) {
            if ((candidate.flags() & QNetworkInterface::IsRunning) && !(candidate.flags() & QNetworkInterface::IsLoopBack)) {
                m_interface = candidate;
                found = true;
                break;
            }
        }
    }
    if (!found)
        return NoInterface;
    if (m_interface.name() != filter && filter != QLatin1String("*"))
        return NoInterface;

    interfaceName = m_interface.name();
    if (!(m_interface.flags() & QNetworkInterface::IsRunning))
        return NotRunning;

    const QPair<QHostAddress, int> linkLocal = QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16"));
    for (const QNetworkAddressEntry& entry : m_interface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && entry.ip().isInSubnet(linkLocal)) {
            address = entry.ip();
            return ExistingAddress;
        }
    }
    return Search(address, interfaceName) ? SelectedAddress : NoAddress;
}

bool ARPipSelector::SearchIP(quint8 third, quint8 fourth, QHostAddress& address, const QString& interfaceName)
{
    Reset(third, fourth);
    return Search(address, interfaceName);
}

bool ARPipSelector::Search(QHostAddress& address, const QString& interfaceName)
{
    for (;;) {
        if (m_checker.Stopped())
            return false;
        m_candidate = QStringLiteral("%1.%2.%3.%4").arg(m_prefix[0]).arg(m_prefix[1]).arg(m_third).arg(m_fourth);
        qInfo().noquote() << QStringLiteral("ARPipSelector: try select ip=%1 on eth=%2")
                                 .arg(m_candidate, m_interface.hardwareAddress());
        m_tried.insert(m_fourth);
        address = QHostAddress(m_candidate);
        const bool free = m_candidateCheck ? m_candidateCheck(address, interfaceName)
                                           : m_checker.Check(address, interfaceName);
        if (free)
            return true;

        if (int(m_tried.size()) == ByteValues) {
            // A third byte past 254 would wrap around and never end: stop there as well.
            if (m_third >= LastThirdByte)
                return false;
            m_tried = {0, 255};
            ++m_third;
        }
        m_fourth = NextFourthByte(m_tried, std::rand());
        if (m_fourth == 0)
            return false;
    }
}

quint8 ARPipSelector::NextFourthByte(const std::set<quint8>& tried, int randomValue)
{
    const int candidate = qAbs(randomValue % 254) + 1;
    if (!tried.count(quint8(candidate)))
        return quint8(candidate);
    for (int value = candidate + 1; value <= 254; ++value) {
        if (!tried.count(quint8(value)))
            return quint8(value);
    }
    if (candidate == 1)
        return 0;
    if (!tried.count(quint8(candidate - 1)))
        return quint8(candidate - 1);
    for (int value = 1; value <= 254; ++value) {
        if (!tried.count(quint8(value)))
            return quint8(value);
    }
    return 0;
}

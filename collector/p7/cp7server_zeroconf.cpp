// The P7 server's link-local address on "bond0".
#include "cp7server.h"

#include "zeroconf/arpipselector.h"

void cp7server::setZeroConfigTiming(int tickMs, int probeWaitMs, int claimWaitMs)
{
    m_zcTickMs = tickMs;
    m_zcProbeWaitMs = probeWaitMs;
    m_zcClaimWaitMs = claimWaitMs;
}

void cp7server::startZeroConfig()
{
    // The probes wait for the link for seconds: they run beside this thread, which serves on.
    ZeroConfigSelection::Request request;
    request.third = m_zcStartSubnet;
    request.fourth = quint8((m_priority + 1) & 0xFF);
    request.filter = m_wantedInterface;
    request.probeWaitMs = m_zcProbeWaitMs;
    request.claimWaitMs = m_zcClaimWaitMs;
    m_zcSelection.Begin(request); // one at a time: a tick during a search adds none
}

void cp7server::onZeroConfigSelected(int result, QHostAddress address, QString interfaceName)
{
    m_zcState = result;
    m_zcAddress = address;
    if (!interfaceName.isEmpty())
        m_interfaceName = interfaceName;
    switch (m_zcState) {
    case ARPipSelector::NoInterface:
        LogMsg(3, QStringLiteral("ZERO CONFIG - %1 not found").arg(m_wantedInterface));
        break;
    case ARPipSelector::NotRunning:
        LogMsg(3, QStringLiteral("ZERO CONFIG - %1 not running").arg(m_wantedInterface));
        break;
    case ARPipSelector::NoAddress:
        LogMsg(3, QStringLiteral("ZERO CONFIG - can not select IP"));
        break;
    case ARPipSelector::ExistingAddress:
        LogMsg(3, QStringLiteral("ZERO CONFIG - we found existing IP=%1").arg(m_zcAddress.toString()));
        break;
    case ARPipSelector::SelectedAddress:
        if (!m_zcSetuper.SetIP(m_zcAddress.toString(), QStringLiteral("255.255.0.0"),
                               m_interfaceName + QStringLiteral(":ZQV"))) {
            LogMsg(3, QStringLiteral("ZERO CONFIG - can not set IP=%1").arg(m_zcAddress.toString()));
            // Without an address in place the next tick has to select again, not just watch;
            // the server serves on meanwhile.
            m_zcState = ARPipSelector::NoAddress;
            break;
        }
        LogMsg(3, QStringLiteral("ZERO CONFIG - IP=%1 selected").arg(m_zcAddress.toString()));
        break;
    default:
        break;
    }
    if (m_started && !m_zcTimerId)
        m_zcTimerId = startTimer(m_zcTickMs, Qt::CoarseTimer);
}

void cp7server::checkZeroConfig()
{
    switch (m_zcState) {
    case ARPipSelector::NoInterface:
    case ARPipSelector::NotRunning:
    case ARPipSelector::NoAddress:
        startZeroConfig();
        break;
    case ARPipSelector::SelectedAddress:
        if (ZeroConfIPSetuper::IsInterfaceRunning(m_interfaceName))
            break;
        LogMsg(3, QStringLiteral("ZERO CONFIG - INTERFACE DOWN [%1] - REMOVE IP=%2").arg(m_interfaceName, m_zcAddress.toString()));
        m_zcState = ARPipSelector::NotRunning;
        m_zcSetuper.ResetIP();
        break;
    default:
        break;
    }
}

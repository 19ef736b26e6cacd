#include "qzeroconfigdriver.h"

#include "arpipselector.h"

#include <QTimerEvent>

namespace {

const char* const LinkLocalMask = "255.255.0.0";
const char* const LabelSuffix = ":ZQV";

} // namespace

QZeroConfigDriver::QZeroConfigDriver(QObject* parent)
    : QObject(parent)
    , m_probeWaitMs(ARPipChecker::DefaultProbeWaitMs)
    , m_claimWaitMs(ARPipChecker::DefaultClaimWaitMs)
{
    SetInterfaceName(QStringLiteral("bond0"));
    connect(&m_selection, &ZeroConfigSelection::Selected, this, &QZeroConfigDriver::OnSelected);
}

QZeroConfigDriver::~QZeroConfigDriver()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    // A search under way ends here, before the members its result would reach.
    m_selection.Cancel();
    // m_setuper removes the address it set as it goes.
}

void QZeroConfigDriver::PreferredBytes(int hardId, int hardType, quint8& third, quint8& fourth)
{
    if (hardId <= 254) {
        third = quint8(hardType);
        fourth = quint8(hardId);
        return;
    }
    third = 2;
    const quint8 low = quint8(hardId & 0xFF);
    fourth = (low == 0 || low == 255) ? 1 : low;
}

void QZeroConfigDriver::SetInterfaceName(const QString& name)
{
    m_interfaceName = name;
    m_label = name + QLatin1String(LabelSuffix);
}

void QZeroConfigDriver::SetProbeTiming(int probeWaitMs, int claimWaitMs)
{
    m_probeWaitMs = probeWaitMs;
    m_claimWaitMs = claimWaitMs;
}

void QZeroConfigDriver::Start(int hardId, int hardType)
{
    m_hardId = hardId;
    m_hardType = hardType;
    RunZeroConfig();
}

void QZeroConfigDriver::RunZeroConfig()
{
    quint8 third = 0;
    quint8 fourth = 0;
    PreferredBytes(m_hardId, m_hardType, third, fourth);
    // The probes wait for the link for seconds: they run beside this thread, which serves on.
    ZeroConfigSelection::Request request;
    request.third = third;
    request.fourth = fourth;
    request.filter = m_interfaceName;
    request.preferredInterface = m_interfaceName;
    request.probeWaitMs = m_probeWaitMs;
    request.claimWaitMs = m_claimWaitMs;
    m_selection.Begin(request); // one at a time: a tick during a search adds none
}

void QZeroConfigDriver::OnSelected(int result, QHostAddress address, QString interfaceName)
{
    m_result = result;
    m_address = address;
    m_foundInterface = interfaceName;
    switch (m_result) {
    case ARPipSelector::NoInterface:
        emit DoLogMSG(3, QStringLiteral("ZERO CONFIG - %1 not found").arg(m_interfaceName));
        break;
    case ARPipSelector::NotRunning:
        emit DoLogMSG(3, QStringLiteral("ZERO CONFIG - %1 not running").arg(m_interfaceName));
        break;
    case ARPipSelector::NoAddress:
        emit DoLogMSG(3, QStringLiteral("ZERO CONFIG - can not select IP"));
        break;
    case ARPipSelector::ExistingAddress:
        emit DoLogMSG(3, QStringLiteral("ZERO CONFIG - we found existing IP=%1").arg(m_address.toString()));
        break;
    case ARPipSelector::SelectedAddress:
        if (m_setuper.SetIP(m_address.toString(), QString::fromLatin1(LinkLocalMask), m_label)) {
            emit DoLogMSG(0, QStringLiteral("ZERO CONFIG - set IP=%1 OK").arg(m_address.toString()));
        } else {
            // No address is in place: count it as none obtained, so the ticks keep trying.
            emit DoLogMSG(0, QStringLiteral("ZERO CONFIG - can not set IP=%1").arg(m_address.toString()));
            m_result = ARPipSelector::NoAddress;
        }
        break;
    default:
        break;
    }

    RestartTimer();
    const bool complete = m_result == ARPipSelector::ExistingAddress || m_result == ARPipSelector::SelectedAddress;
    emit ZeroConfigDone(complete);
}

void QZeroConfigDriver::CheckZeroConfig()
{
    if (m_result == ARPipSelector::NoInterface || m_result == ARPipSelector::NotRunning ||
        m_result == ARPipSelector::NoAddress) {
        RunZeroConfig();
        return;
    }
    if (!ZeroConfIPSetuper::IsInterfaceRunning(m_foundInterface)) {
        emit DoLogMSG(3, QStringLiteral("ZERO CONFIG - INTERFACE DOWN [%1] - REMOVE IP=%2")
                             .arg(m_foundInterface, m_address.toString()));
        m_result = ARPipSelector::NotRunning;
        // Only an address this object set is taken away; one that was found stays.
        m_setuper.ResetIP();
    }
}

void QZeroConfigDriver::RestartTimer()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = startTimer(m_checkPeriodMs, Qt::CoarseTimer);
}

void QZeroConfigDriver::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        CheckZeroConfig();
    else
        QObject::timerEvent(event);
}

// Operator devices kept up: the device timer brings free device channels up again, starts the
// radio restore once they are, and the device information tells whether anyone is at the position.
#include "mainwindow/terminalmain.h"

#include <QPointer>
#include <QTimer>

#include "channel/terminalchannel.h"
#include "manager/terminalchannelmanager.h"

namespace {

constexpr int deviceCheckMs = 5000;
constexpr int radioRestoreMs = 1400;

} // namespace

void TerminalMain::vexaDevicesTimer()
{
    m_vexaShutdownTimer->stop();
    m_vexaDevicesTimer->stop();
    if (m_chanManager) {
        // An activation may pass through the event loop, where session statuses can remove
        // devices: walk a guarded copy and skip what the manager no longer holds.
        for (const QPointer<TerminalChannel>& device : guardedChannels(m_chanManager->deviceChannels(true))) {
            if (!device || !m_chanManager || !m_chanManager->containsChannel(device))
                continue;
            writeLog(QStringLiteral("Activating vexa channel %1 %2 by timer")
                         .arg(device->channelId)
                         .arg(device->calledAddress(false, -1, true)),
                     8);
            m_chanManager->activateChannel(device, 0, QString());
        }
    }
    // A phase in progress processes events: its own timer is idle then but must stay so.
    if (!radioStatesRestored && !m_radioRestoreRunning && !m_radioStatesTimer->isActive())
        m_radioStatesTimer->start(radioRestoreMs);
    m_vexaDevicesTimer->start(deviceCheckMs);
}

void TerminalMain::checkPositionAttended()
{
    // Only in the steady phase: right after a reload the devices are still coming up.
    if (!m_chanManager || !m_vexaDevicesTimer->isActive() || m_vexaDevicesTimer->interval() != deviceCheckMs)
        return;
    bool talker = false;
    for (TerminalChannel* device : m_chanManager->activeDeviceChannels())
        talker = talker || device->isTalkerDevice();
    setPositionUnattended(!talker);
}

// The standard radio station's further sub-buttons: selective calling, main/reserve equipment,
// standby subchannel, power and the best signal group's priority.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"
#include "radio/selcaller.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

constexpr int addressUnavailable = 1;

// Subchannel 0 is the default; the standby handler asks about the individual receive and transmit
// subchannels as well.
bool unavailable(const TerminalChannel* channel, P1CID subchannel = 0)
{
    return int(channel->calledStatus(subchannel)) == addressUnavailable;
}

bool pttHeld(const TerminalChannel* channel)
{
    return channel->logicStatePtt() == ZURV::LogicM || channel->logicStatePtt() == ZURV::LogicMO;
}

} // namespace

bool TerminalMain::refusedAsUnavailable(const TerminalChannel* channel) const
{
    return radioSubButtonsRefuseUnavailable() && unavailable(channel);
}

// Returns true when a toolbar mode has taken the click, and the caller must then stop. With no
// mode or another one it returns false and the sub-button does its own work. The power and
// priority handlers do not use it: they honour DEV_SELECTOR only.
bool TerminalMain::radioSubButtonModeAction(TerminalChannel* channel)
{
    const QString mode = currentButtonMode();
    if (mode == QLatin1String("DEV_SELECTOR"))
        showDeviceSelector(channel);
    else if (mode == QLatin1String("RADIOCTRL"))
        showRadioParameters(channel);
    else if (mode == QLatin1String("RADIOTRANSFER"))
        chooseTransferRadio(channel);
    else if (mode == QLatin1String("GENERATOR"))
        toggleGenerator(channel);
    else
        return false;
    return true;
}

void TerminalMain::ui_radioSelcalPressed()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: RADIO %1 selcal pressed").arg(channel->title(true, true)), 8);
    if (refusedAsUnavailable(channel)) {
        refuseAction();
    } else if (channel->logicStateRx() == ZURV::LogicM && channel->logicStateTx() == ZURV::LogicM) {
        // The click opens selective calling.
    } else if (m_selcaller && m_selcaller->channel() == channel && m_selcaller->isVisible()) {
        channel->setSelcalOn(false);
        m_selcaller->hide();
    } else {
        refuseAction();
    }
}

void TerminalMain::ui_radioSelcalClicked()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || !m_selcaller)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: RADIO %1 selcal clicked").arg(title), 8);
    // Reported before the checks, so a click that is then refused or taken by a toolbar mode is
    // reported as well.
    sendOperatorAction(162, title);
    // Availability is tested first, so a radio refused for it is not handed to a toolbar mode
    // either.
    if (refusedAsUnavailable(channel) || radioSubButtonModeAction(channel))
        return;
    // One window serves the radios in turn. A click on the radio it already shows closes it; a
    // click on another moves it there, with the channel set before show() so that the previous
    // radio does not appear first.
    if (m_selcaller->channel() == channel && m_selcaller->isVisible()) {
        channel->setSelcalOn(false);
        m_selcaller->hide();
        return;
    }
    m_selcaller->setChannel(channel);
    m_selcaller->show();
    m_selcaller->raise();
}

// The press only signals a refusal and hands nothing on to the click handler, which therefore
// tests availability and LogicS again before it acts.
void TerminalMain::ui_radioReservePressed(bool reserve)
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: RADIO %1 reserve pressed %2")
                 .arg(channel->title(true, true), reserve ? QStringLiteral("RES") : QStringLiteral("MAIN")),
             8);
    if (refusedAsUnavailable(channel) || channel->logicState() != ZURV::LogicS)
        refuseAction();
}

void TerminalMain::ui_radioReserveClicked(bool reserve)
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: RADIO %1 reserve clicked %2").arg(title, reserve ? QStringLiteral("RES") : QStringLiteral("MAIN")), 8);
    sendOperatorAction(162, title);
    if (refusedAsUnavailable(channel) || radioSubButtonModeAction(channel) || channel->logicState() != ZURV::LogicS)
        return;
    // Equipment is not switched while PTT is held. Otherwise reserveInsideRadio() chooses between
    // two requests, both given 1 for reserve and 0 for main.
    if (pttHeld(channel))
        refuseAction();
    else if (channel->reserveInsideRadio())
        m_chanManager->setRadioRs(channel, reserve ? 1 : 0);
    else
        m_chanManager->setRadioReserve(channel, reserve ? 1 : 0, 0);
}

void TerminalMain::ui_radioStandbyPressed(int, quint32, quint32)
{
    TerminalChannel* channel = senderRadio();
    if (channel && (refusedAsUnavailable(channel) || channel->logicState() != ZURV::LogicS))
        refuseAction();
}

// Takes a pair of subchannels, of which 0 sends no request. With rx 5 and tx 6 two requests go
// out, with 5 and 5 one, with 0 and 6 only the transmit one.
void TerminalMain::ui_radioStandbyClicked(int index, quint32 rx, quint32 tx)
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(OnePass(QStringLiteral("GUI: RADIO %1 standby clicked idx=%2, rxchan=%3 txchan=%4"), title, index, rx, tx),
             8);
    sendOperatorAction(162, title);
    if (refusedAsUnavailable(channel) || radioSubButtonModeAction(channel) || channel->logicState() != ZURV::LogicS)
        return;
    // One available subchannel of the pair is enough to go on: rx 5 unavailable with tx 6
    // available passes, both unavailable is refused.
    if (pttHeld(channel) || (unavailable(channel, rx) && unavailable(channel, tx))) {
        refuseAction();
        return;
    }
    if (rx != 0)
        m_chanManager->setRadioStandby(channel, rx);
    if (tx != 0 && tx != rx)
        m_chanManager->setRadioStandby(channel, tx);
}

// Unlike selective calling, reserve and standby, power is not refused for an unavailable radio.
void TerminalMain::ui_radioPowerSwitched(bool powerOn)
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    sendOperatorAction(162, channel->title(true, true));
    if (currentButtonMode() == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    writeLog(QStringLiteral("GUI: RADIO power switched %1").arg(powerOn ? QStringLiteral("ON") : QStringLiteral("OFF")), 8);
    if (powerOn)
        m_chanManager->setRadioPower(channel);
    else
        m_chanManager->setRadioPowerOff(channel);
}

void TerminalMain::ui_radioBssSwitchedPriority(bool bssPrioOn)
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    if (currentButtonMode() == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    // With the BSS off the request ends here, before another group loses its priority or its
    // volume is touched.
    if (!channel->isBssOn())
        return;
    writeLog(QStringLiteral("GUI: RADIO bss switched priority %1 for group #%2")
                 .arg(bssPrioOn ? QStringLiteral("ON") : QStringLiteral("OFF"))
                 .arg(channel->radioGroupID()),
             8);
    const QList<TerminalChannel*> radios = m_chanManager->radioChannels(true, true);
    if (bssPrioOn) {
        // Priority belongs to one group at a time: the first other master gives it up.
        for (TerminalChannel* master : radios) {
            if (master->bssSwitch() && master->isBssOn() && master->buttonID() != channel->buttonID() &&
                master->isBssPrioOn()) {
                master->clickRadioBssPriority(false);
                break;
            }
        }
    }
    // The change falls on radios of the other groups that are being received, not on the chosen
    // group. Priority on passes them mode 2 with the configured RadioRxPrioVolBss, priority off
    // passes mode 0. Radios with a negative group id are left out.
    for (TerminalChannel* radio : radios) {
        if (!radio->isBssOn() || !radio->radioBssActive() || radio->logicStateRx() != ZURV::LogicM ||
            radio->radioGroupID() < 0 || radio->radioGroupID() == channel->radioGroupID())
            continue;
        if (bssPrioOn)
            m_chanManager->muxToListenerDevice(radio, true, 2, float(generalSettings.RadioRxPrioVolBss));
        else
            m_chanManager->muxToListenerDevice(radio, true, 0, -127.0f);
    }
    // The cast gives null for a missing widget or one of another kind, so the button is set only
    // on a station widget that has one.
    if (auto* widget = qobject_cast<ZURVRadioStation*>(channel->widget))
        if (channel->bssSwitch() && widget->bssButton())
            widget->bssButton()->setBssPrioOn(bssPrioOn);
}

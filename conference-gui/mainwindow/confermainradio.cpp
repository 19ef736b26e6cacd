// The standard radio station's receive sub-button in the conference window. A conference position
// asks for both sides when it opens a radio, and switching receive off drops the transmitter
// too; the session stays while the radio belongs to a conference.
#include "mainwindow/confermain.h"

#include "BSS/source/bssprocessor.h"
#include "channel/terminalchannel.h"
#include "core/stylehelpers.h"
#include "devices/cdeviceselector.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"

namespace {

constexpr int addressUnavailable = 1;
constexpr int signalError = 4;
constexpr uint causeNormal = 16;

} // namespace

void ConferMain::refuseRadioAction()
{
    if (TerminalChannelManager* manager = channelManager())
        manager->playAcousticSignal(signalError, false);
}

void ConferMain::ui_clickedRadioRx()
{
    TerminalChannelManager* manager = channelManager();
    TerminalChannel* channel = senderRadio();
    if (!manager || !channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIO RX %1").arg(title), 8);
    sendOperatorAction(162, title, tr("ПРМ"));
    if (radioConferenceAction(channel) || radioModeAction(channel, false))
        return;
    sendOperatorAction(168, title);
    const bool unavailable = int(channel->calledStatus(0)) == addressUnavailable;
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        if (!manager->hasListenerDevice(channel) || unavailable) {
            refuseRadioAction();
            return;
        }
        if (!radioBssActivationPending)
            manager->releaseDependentRadios(channel);
        channel->setLogicStateRx(ZURV::LogicWM);
        if (channel->logicStateTx() == ZURV::LogicNone)
            channel->setLogicStateTx(ZURV::LogicWM);
        markRadioConfirmation(channel);
        manager->activateChannel(channel, 0, QString());
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD: {
        const bool deactivating = channel->logicState() == ZURV::LogicWSD;
        logRadioSessionCommand(channel);
        // A click while a request is open cancels it.
        manager->deactivateChannel(channel, causeNormal, deactivating, 0);
        break;
    }
    case ZURV::LogicS:
        if (unavailable)
            refuseRadioAction();
        else if (channel->logicStateRx() == ZURV::LogicM)
            conferenceReceiverOff(channel);
        else if (channel->logicStateRx() != ZURV::LogicWM)
            radioReceiverOn(channel);
        break;
    default:
        break;
    }
}

void ConferMain::conferenceReceiverOff(TerminalChannel* channel)
{
    TerminalChannelManager* manager = channelManager();
    TerminalChannel* party = channel->radioToTelParty;
    if (channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS) {
        remixPatchedRadioDevices(channel);
        return;
    }
    if (!manager->rxReleaseAllowed(channel)) {
        refuseRadioAction();
        return;
    }
    channel->setLogicStateRx(ZURV::LogicWD);
    if (TerminalChannel* listener = manager->findDeviceChannel(channel->vexaListener(), 1))
        manager->muxSetListener(channel, listener, true, true, 0, -127.0f);
    channel->setLogicStateRx(ZURV::LogicNone);
    if (channel->logicStatePtt() == ZURV::LogicMO)
        channel->setLogicStatePtt(ZURV::LogicNone);
    channel->setLogicStateTx(ZURV::LogicNone);
    // A conference member keeps its session: the conference still mixes it.
    if (channel->conferenceId() <= 0)
        manager->deactivateChannel(channel, causeNormal, false, 0);
    if (channel->logicState() == ZURV::LogicS)
        patchRadioToCalls(channel, true);
    if (channel->isBssOn()) {
        BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), false,
                                                  bssSwitchInProgress);
        channel->setRadioBssActive(false);
    }
}

// The ED-137 station's receive click opens or closes the station as a whole: the transmit
// subchannel follows the receive subchannel.
void ConferMain::ui_clickedRadioEd137Rx()
{
    TerminalChannelManager* manager = channelManager();
    TerminalChannel* channel = senderEd137();
    if (!manager || !channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIOED137 RX %1").arg(title), 8);
    sendOperatorAction(162, title, tr("ПРМ"));
    if (radioConferenceAction(channel) || ed137ModeAction(channel, false))
        return;
    const ZURV::ButtonLogicState rx = channel->logicStateRx();
    if (rx == ZURV::LogicWM || rx == ZURV::LogicWD) {
        // A second click while a side is still being (de)multiplexed gives both sides up.
        const bool demux = rx == ZURV::LogicWD;
        writeLog(QStringLiteral("radioed137 '%1' is processing %2 command")
                     .arg(title, demux ? QStringLiteral("WDemux") : QStringLiteral("WMux")),
                 8);
        manager->deactivateEd137Subchannel(channel, true, causeNormal, demux);
        manager->deactivateEd137Subchannel(channel, false, causeNormal, demux);
        return;
    }
    if (rx != ZURV::LogicNone && rx != ZURV::LogicErr && rx != ZURV::LogicM)
        return;
    if (int(channel->calledStatus(0)) == addressUnavailable) {
        refuseRadioAction();
        return;
    }
    TerminalChannel* listener = manager->findDeviceChannel(channel->vexaListener(), 1);
    if (rx != ZURV::LogicM) {
        if (channel->tetraMode() && channel->logicStatePtt() == ZURV::LogicNone)
            channel->setLogicStatePtt(ZURV::LogicWM);
        // Only a transmit side that is off is asked for: an open one keeps its session, and
        // sides that share an address come up in one.
        manager->activateEd137Sides(channel);
        if (channel->logicStateRx() == ZURV::LogicM && listener)
            manager->muxSetListener(channel, listener, false, true, 0, -127.0f);
    } else {
        TerminalChannel* party = channel->radioToTelParty;
        if (channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS) {
            remixPatchedRadioDevices(channel);
        } else if (!manager->rxReleaseAllowed(channel)) {
            refuseRadioAction();
            return;
        } else {
            manager->deactivateEd137Subchannel(channel, true, causeNormal, false);
            if (channel->logicStateRx() == ZURV::LogicNone && listener)
                manager->muxSetListener(channel, listener, true, true, 0, -127.0f);
            if (channel->logicStatePtt() == ZURV::LogicMO)
                channel->setLogicStatePtt(ZURV::LogicNone);
            manager->deactivateEd137Subchannel(channel, false, causeNormal, false);
        }
    }
    markRadioConfirmation(channel);
}

void ConferMain::connectRadioConfigButton(QWidget* widget)
{
    if (qobject_cast<ZURVRadioStation*>(widget))
        connect(widget, SIGNAL(clickedRadioConfig()), this, SLOT(ui_clickedRadioConfig()), Qt::UniqueConnection);
    else if (qobject_cast<ZURVRadioStationEd137*>(widget))
        connect(widget, SIGNAL(clickedRadioConfig()), this, SLOT(ui_clickedRadioEd137Config()), Qt::UniqueConnection);
}

// The station's configuration sub-button: its devices, or, while a conference is being put
// together, the station joins it.
void ConferMain::ui_clickedRadioConfig()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: clicked CONFIG %1").arg(channel->title(true, true)), 8);
    if (!isConferenceCreateActive() && channel->conferenceId() <= 0) {
        showDeviceSelector(channel);
        return;
    }
    if (channel->conferenceId() > 0 || !addChannelToConference(channel))
        refuseRadioAction();
}

void ConferMain::ui_clickedRadioEd137Config()
{
    TerminalChannel* channel = senderEd137();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: clicked CONFIG %1").arg(channel->title(true, true)), 8);
    if (channel->conferenceId() > 0)
        refuseRadioAction();
    else
        showDeviceSelector(channel);
}

void ConferMain::showDeviceSelector(TerminalChannel* channel)
{
    if (!channel || !channelManager())
        return;
    if (channel->conferenceId() > 0) {
        refuseRadioAction();
        return;
    }
    if (channel->radioToTelSingle()) {
        refuseRadioAction();
        flashWidgetProperty(form()->btRadioToTelSingle, QStringLiteral("indicator_error"));
        return;
    }
    // A group radio under best signal selection is set up through its BSS switch.
    const bool groupMember = channel->kind == 1 && channel->isBssOn() && !channel->bssSwitch();
    TerminalChannel* target = groupMember && channel->bssGroupSwitchRadio ? channel->bssGroupSwitchRadio : channel;
    cdeviceselector* selector = deviceSelector();
    if (selector && selector->isVisible() && selector->channel() == target) {
        if (groupMember)
            refuseRadioAction();
        selector->hide();
        selector->setChannel(nullptr);
        setDeviceSelectorActive(false);
        sendDeviceSelectorAction(177, channel);
        return;
    }
    TerminalMain::showDeviceSelector(channel);
}

// In the radio control mode the BSS sub-button opens the radio parameters like the other
// sub-buttons; otherwise the group switches as on the terminal.
void ConferMain::ui_radioBssSwitched(bool bssOn)
{
    TerminalChannel* channel = senderRadio();
    if (channel && currentButtonMode() == QLatin1String("RADIOCTRL")) {
        sendOperatorAction(162, channel->title(true, true));
        showRadioParameters(channel);
        return;
    }
    TerminalMain::ui_radioBssSwitched(bssOn);
}

// Device choices of the device dialogs that reach beyond one channel: the indirect call
// function's devices handed over to the calls in progress, acoustic signal devices, and the
// end of a device selector session; the emergency menu's buttons.
#include "alarms/emergencymenu.h"
#include "devices/cvoiceselector.h"
#include "channel/terminalchannel.h"
#include "mainwindow/terminalmain.h"
#include "manager/terminalchannelmanager.h"
#include "mainwindow/terminalmainform.h"
#include "zurvbutton.h"

void TerminalMain::handOverIndirectDevices(TerminalChannel* chan, bool listener)
{
    // The stand-in channel of a tool function ("{CONFERENCE}" and the like) is no indirect
    // channel, but its tool button shows the devices just chosen.
    if (!chan || !m_chanManager || !(chan->indirect || chan->property("temporaryChannel").toBool()))
        return;
    updateToolbarDeviceIndicators();
    if (chan->buttonID() != QLatin1String("{INDIRECT_CALL_BUTTON}") || m_chanManager->handsetChannel())
        return;
    for (TerminalChannel* c : m_chanManager->indirectChannelsInCall(true)) {
        if (c == chan)
            continue;
        // A call shown on a panel button takes its devices through that button's channel.
        TerminalChannel* target = (c->isSessionChannel && c->parentChannel) ? c->parentChannel : c;
        if (listener)
            target->setVexaListener(chan->vexaListener());
        else
            target->setVexaTalker(chan->vexaTalker());
    }
}

void TerminalMain::OnAcousticDeviceChanged(TerminalChannel* chan, quint32 oldDevice, int eventId)
{
    Q_UNUSED(oldDevice)
    if (!m_chanManager)
        return;
    m_chanManager->saveAcousticDevice(chan, eventId);
    updateToolbarDeviceIndicators();
}

void TerminalMain::OnChannelConfigFinished(TerminalChannel* chan)
{
    // The indirect function's stand-in channel is deleted by the one who made it
    // (showDeviceSelectorFor); a run-time call channel lives on with its call.
    if (chan && (chan->indirect || chan->property("dynamicChannel").toBool() || chan->property("temporaryChannel").toBool()))
        updateToolbarDeviceIndicators();
}

void TerminalMain::connectEmergencyButtons()
{
    for (ZURVButton* button : m_emergency->scenarioButtons()) {
        connect(button, &ZURVButton::buttonPressed, this, &TerminalMain::ui_buttonPressed, Qt::UniqueConnection);
        connect(button, &ZURVButton::buttonReleased, this, &TerminalMain::ui_buttonReleased, Qt::UniqueConnection);
        connect(button, &ZURVButton::buttonClicked, this, &TerminalMain::ui_buttonClicked, Qt::UniqueConnection);
        connect(button, &ZURVButton::calledStatusChanged, this, &TerminalMain::ui_buttonCalledStatusChanged,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

// The acoustic signal selector lists the devices and the signals whose players are in session.
void TerminalMain::prepareAcousticSignals()
{
    if (!m_chanManager)
        return;
    QList<CAcousticVoice> playable;
    for (const CAcousticVoice& voice : m_chanManager->acousticSignalList()) {
        TerminalChannel* player = m_chanManager->eventPlayerChannel(voice.eventId);
        if (player && m_chanManager->channelSessionId(player, false, false) != 0)
            playable << voice;
    }
    m_voiceSelector->setDeviceChannels(m_chanManager->deviceChannels(false));
    m_voiceSelector->setEvents(playable);
}

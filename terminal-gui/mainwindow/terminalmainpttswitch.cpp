// Radios keyed from elsewhere than their own PTT key: a radio station configured as PTT switch
// keys every radio whose transmitter is on; the PTT panel's buttons act as their radio's key.
#include "mainwindow/terminalmain.h"

#include <QMetaObject>

#include "channel/terminalchannel.h"
#include "dialer/pttpanel.h"
#include "manager/terminalchannelmanager.h"
#include "zurvbutton.h"

using namespace P1Protocol;

namespace {

// Values compared with radioButtonKind(). A button with fixation toggles on click, one without it
// keys on press and unkeys on release; each slot returns early for the other kind, so one touch is
// not handled twice.
constexpr int kindFixation = 0;
constexpr int kindNoFixation = 1;

} // namespace

// Works in two passes: the usable radios are collected first, and only then is any state changed.
// If none qualifies the action is refused and the switch keeps its state.
void TerminalMain::pttSwitchOn(TerminalChannel* switchChannel)
{
    QList<TerminalChannel*> taken;
    // The switch itself is left out, as are radios whose transmit side is not LogicM, whose PTT is
    // LogicMO, or whose PTT device is not usable.
    for (TerminalChannel* radio : m_chanManager->pttSwitchRadios())
        if (radio != switchChannel && radio->logicStateTx() == ZURV::LogicM &&
            radio->logicStatePtt() != ZURV::LogicMO && m_chanManager->pttDeviceUsable(radio))
            taken << radio;
    if (taken.isEmpty()) {
        refuseAction();
        return;
    }
    switchChannel->setLogicStatePtt(ZURV::LogicWM);
    for (TerminalChannel* radio : taken) {
        // The link is set even for a radio that is already waiting for its PTT; pttSwitchOff
        // clears it again.
        radio->pttSwitchChannel = switchChannel;
        // The radio gets the switch's talker before the PTT command is sent;
        // restorePttSwitchTalker() gives back its own on release.
        radio->switchTalkerForPtt(uint(switchChannel->vexaTalker()));
        // A PTT command is already on its way for this radio, so no second one is sent.
        if (radio->logicStatePtt() == ZURV::LogicWM)
            continue;
        radio->setLogicStatePtt(ZURV::LogicWM);
        // A SIP radio is keyed by activating its channel, other kinds by a PTT command.
        // pttSwitchOff has to make the same distinction.
        if (radio->kind == CT_SIP_RADIO)
            m_chanManager->activateChannel(radio, 0, QString());
        else
            m_chanManager->pttOn(radio, 0);
    }
}

void TerminalMain::pttSwitchOff(TerminalChannel* switchChannel)
{
    switchChannel->setLogicStatePtt(ZURV::LogicNone);
    for (TerminalChannel* radio : m_chanManager->pttSwitchFollowers(switchChannel)) {
        // Only a keyed radio or one waiting to be keyed gets the off command. A follower in
        // another state, such as LogicNone, just has its talker and link reset below.
        if (radio->logicStatePtt() == ZURV::LogicM || radio->logicStatePtt() == ZURV::LogicWM) {
            radio->setLogicStatePtt(ZURV::LogicWD);
            if (radio->kind == CT_SIP_RADIO)
                m_chanManager->deactivateChannel(radio, 16, false, 0);
            else
                m_chanManager->pttOff(radio, 0);
        }
        // Also radios whose PTT already fell back get their own talker again.
        radio->restorePttSwitchTalker();
        radio->pttSwitchChannel = nullptr;
    }
}

void TerminalMain::ui_pttSwitchClicked()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || radioButtonKind(channel) != kindFixation)
        return;
    // remove() is true only if the channel was in the set, so one entry swallows exactly one
    // click.
    if (m_skipNextClick.remove(channel))
        return;
    writeLog(QStringLiteral("GUI: clicked PTT %1").arg(channel->title(true, true)), 8);
    if (currentButtonMode() == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    // Only LogicNone counts as off. A click while the switch is in LogicWM therefore releases it
    // instead of keying again.
    if (channel->logicStatePtt() == ZURV::LogicNone)
        pttSwitchOn(channel);
    else
        pttSwitchOff(channel);
}

void TerminalMain::ui_pttSwitchPressed()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    writeLog(QStringLiteral("GUI: pressed PTT %1").arg(channel->title(true, true)), 8);
    // In these modes a press must not key the transmitters. The release opens the device selector
    // in DEV_SELECTOR; in the others it still reaches pttSwitchOff, which without followers only
    // resets the switch's own PTT state.
    static const QStringList releaseModes = {"DEV_SELECTOR", "RADIOCTRL", "RADIOTRANSFER", "GENERATOR",
                                             "RETR",         "RADIOSQL",  "ADD2TEL",       "SADD2TEL"};
    if (releaseModes.contains(currentButtonMode()))
        return;
    pttSwitchOn(channel);
}

void TerminalMain::ui_pttSwitchReleased()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    writeLog(QStringLiteral("GUI: released PTT %1").arg(channel->title(true, true)), 8);
    if (currentButtonMode() == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    pttSwitchOff(channel);
}

// ---- PTT panel ----------------------------------------------------------------------------------

void TerminalMain::connectPttPanelButtons()
{
    if (!m_pttPanel)
        return;
    // Can be run again after the panel has changed: Qt::UniqueConnection refuses a duplicate
    // connection, so a button touched once does not run its slot twice.
    for (TerminalChannel* channel : m_pttPanel->channels()) {
        ZURVButton* button = m_pttPanel->buttonOf(channel);
        if (!button)
            continue;
        connect(button, &ZURVButton::buttonClicked, this, &TerminalMain::pttpanel_buttonClicked, Qt::UniqueConnection);
        connect(button, &ZURVButton::buttonPressed, this, &TerminalMain::pttpanel_buttonPressed, Qt::UniqueConnection);
        connect(button, &ZURVButton::buttonReleased, this, &TerminalMain::pttpanel_buttonReleased,
                Qt::UniqueConnection);
    }
}

// Common path of the three panel slots; act names the channel method to run. It relies on
// sender(), so it works only when called from within a slot that a signal has started.
void TerminalMain::forwardPttPanelButton(void (TerminalChannel::*act)())
{
    if (!sender() || !m_chanManager)
        return;
    const QVariant value = sender()->property("rdchan");
    // The type must match exactly before the stored bytes are read as a channel pointer below; a
    // missing property gives an invalid QVariant and ends here.
    if (value.userType() != qMetaTypeId<TerminalChannel*>())
        return;
    // The panel may outlive a reload: only a channel the manager still holds counts. The pointer
    // is compared as stored; a cast would touch a channel that may be gone.
    TerminalChannel* channel = *static_cast<TerminalChannel* const*>(value.constData());
    if (!channel || !m_chanManager->containsChannel(channel))
        return;
    // The channel hands the key to its station widget when that is enabled.
    if (channel->kind == CT_RADIO || channel->kind == CT_ED137 || channel->kind == CT_SIP_RADIO)
        (channel->*act)();
}

void TerminalMain::pttpanel_buttonPressed()
{
    forwardPttPanelButton(&TerminalChannel::pressRadioMain);
}

void TerminalMain::pttpanel_buttonReleased()
{
    forwardPttPanelButton(&TerminalChannel::releaseRadioMain);
}

void TerminalMain::pttpanel_buttonClicked()
{
    forwardPttPanelButton(&TerminalChannel::clickRadioMain);
}

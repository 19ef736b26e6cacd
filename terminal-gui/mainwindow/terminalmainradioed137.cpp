// The ED-137 radio station: its PTT key, the receive and transmit sides (each a subchannel
// session of its own), the standby switch and the called status of its subchannels.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/statustexts.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

constexpr int addressUnavailable = 1;
constexpr int kindFixation = 0;
constexpr int kindNoFixation = 1;

} // namespace

// Qt knows the sender only while a slot runs. The result is null without a manager, which is why
// callers that got a channel go on to use m_chanManager without testing it.
TerminalChannel* TerminalMain::senderEd137() const
{
    return m_chanManager ? m_chanManager->channelForEd137Station(sender()) : nullptr;
}

// Returns true when the current mode has used up the click, and the caller must then leave the PTT
// and the sides alone. The order counts: a running radio-to-telephone selection is checked after
// the modes above it but before RADIOCTRL.
bool TerminalMain::ed137ModeAction(TerminalChannel* channel, bool pressed)
{
    const QString mode = currentButtonMode();
    if (mode == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return true;
    }
    if (mode == QLatin1String("GENERATOR")) {
        toggleGenerator(channel);
        // A press that has just switched the generator on is followed by a click from the same
        // touch; the entry makes a click slot drop it, so the generator is not toggled straight
        // back.
        if (pressed && channel->generatorState())
            m_skipNextClick.insert(channel);
        return true;
    }
    if (mode == QLatin1String("RETR")) {
        toggleRadioRetranslation(channel);
        return true;
    }
    if (mode == QLatin1String("RADIOSQL")) {
        // Only standard radios keep a squelch state: an ED-137 radio is always asked for 2.
        if (channel->logicState() == ZURV::LogicS)
            m_chanManager->setRadioSquelch(channel, 2);
        else
            refuseAction();
        return true;
    }
    if (mode == QLatin1String("ADD2TEL")) {
        channel->toggleRadioToTel();
        return true;
    }
    // Clicks made by the program while skipRxTxStateSaving is up, as in deactivateRadios, must go
    // on to switch the radio and not pick it for the telephone.
    if (!skipRxTxStateSaving && rttsState > 0) {
        selectRadioToTelSingleChannel(channel);
        return true;
    }
    if (mode == QLatin1String("RADIOCTRL")) {
        refuseAction();
        return true;
    }
    return false;
}

// Expects the caller to have checked that the PTT is allowed and to have set the waiting state. It
// sends the command for this radio first, then for the radios it is retransmitted to.
void TerminalMain::ed137PttOn(TerminalChannel* channel)
{
    markConfirmation(channel);
    m_chanManager->pttOn(channel, 0);
    // Keying a radio of a BSS group makes it the group's preferred transmitter. ed137SideClicked
    // withdraws that preference before it lets the transmit side be switched off.
    if (!skipRxTxStateSaving && channel->isBssOn() && channel->bssGroupSwitchRadio)
        channel->bssGroupSwitchRadio->setBssPreferredTx(channel, true);
    if (channel->retranslateMode() != 0) {
        for (TerminalChannel* radio : m_chanManager->otherRadioChannels(channel, true)) {
            // Marked before its PTT goes on and unmarked in ed137PttOff only after the off
            // command, so the mark covers the whole time the radio is keyed as a follower.
            radio->setProperty("retransFollower", true);
            m_chanManager->pttOn(radio, 0);
        }
    }
    // Only some radios count as keyed at once; for the others this line leaves the state as it is.
    if (channel->pttTakesEffectAtOnce())
        channel->setLogicStatePtt(ZURV::LogicM);
}

// Mirror of ed137PttOn. The followers are found again from the current retransmission mode, so
// that mode has to be the same as when the PTT went on.
void TerminalMain::ed137PttOff(TerminalChannel* channel)
{
    m_chanManager->pttOff(channel, 0);
    if (channel->retranslateMode() != 0) {
        for (TerminalChannel* radio : m_chanManager->otherRadioChannels(channel, true)) {
            m_chanManager->pttOff(radio, 0);
            radio->setProperty("retransFollower", false);
        }
    }
    if (channel->pttTakesEffectAtOnce())
        channel->setLogicStatePtt(ZURV::LogicNone);
}

// A click or press on an idle radio: a TETRA radio opens its transmit side, others refuse.
void TerminalMain::ed137IdleKey(TerminalChannel* channel)
{
    if (channel->tetraMode() && channel->logicStateTx() == ZURV::LogicNone) {
        // The PTT is set to waiting before the transmit side is opened, so the wish to talk is
        // already on record when the side comes up. A TETRA radio whose transmit side is not in
        // LogicNone is refused like the rest.
        channel->setLogicStatePtt(ZURV::LogicWM);
        channel->clickRadioTx();
    } else {
        refuseAction();
    }
}

// Serves buttons with fixation. Conference and mode actions come first, then the priority check,
// and only what passes these reaches the PTT.
void TerminalMain::ui_clickedRadioEd137Main()
{
    TerminalChannel* channel = senderEd137();
    if (!channel || radioButtonKind(channel) != kindFixation)
        return;
    if (m_skipNextClick.remove(channel))
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIOED137 %1").arg(title), 8);
    sendOperatorAction(162, title);
    if (radioConferenceAction(channel) || ed137ModeAction(channel, false))
        return;
    if (radioPttPriorityBlocks(channel, true))
        return;
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        ed137IdleKey(channel);
        break;
    case ZURV::LogicS:
        // A first click with the PTT in LogicNone sets LogicWM and sends the on command; a click
        // once it is in LogicM sets LogicWD and sends the off command. Without an open transmit
        // side or permission both are refused.
        if (channel->logicStateTx() != ZURV::LogicM || !m_chanManager->pttAllowed(channel)) {
            refuseAction();
        } else if (channel->logicStatePtt() == ZURV::LogicM) {
            channel->setLogicStatePtt(ZURV::LogicWD);
            ed137PttOff(channel);
        } else {
            channel->setLogicStatePtt(ZURV::LogicWM);
            ed137PttOn(channel);
        }
        break;
    // A radio that is between states ignores the click without a refusal.
    default:
        break;
    }
}

// Serves buttons without fixation; its counterpart is ui_releasedRadioEd137Main. Both test the
// button kind, so a button with fixation passes through neither.
void TerminalMain::ui_pressedRadioEd137Main()
{
    TerminalChannel* channel = senderEd137();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: pressed RADIOED137 %1").arg(title), 8);
    sendOperatorAction(160, title);
    // In a conference the press does nothing; the release carries out the conference action.
    if (isAddToConferenceMode() || channel->conferenceId() > 0)
        return;
    if (ed137ModeAction(channel, true))
        return;
    if (radioPttPriorityBlocks(channel, true))
        return;
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        ed137IdleKey(channel);
        break;
    case ZURV::LogicS:
        // A press never switches the PTT off.
        if (channel->logicStateTx() == ZURV::LogicM && m_chanManager->pttAllowed(channel)) {
            // A PTT that is already on keeps LogicM and is not put back to waiting, but the
            // command is sent again.
            if (channel->logicStatePtt() != ZURV::LogicM)
                channel->setLogicStatePtt(ZURV::LogicWM);
            ed137PttOn(channel);
        } else {
            refuseAction();
        }
        break;
    default:
        break;
    }
}

void TerminalMain::ui_releasedRadioEd137Main()
{
    TerminalChannel* channel = senderEd137();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: released RADIOED137 %1").arg(title), 8);
    sendOperatorAction(161, title);
    if (radioConferenceAction(channel))
        return;
    // In these modes the press did not key the radio, so its release must not send an off command.
    static const QStringList modes = {"DEV_SELECTOR", "GENERATOR", "RETR", "RADIOSQL", "ADD2TEL", "SADD2TEL", "RADIOCTRL"};
    if (modes.contains(currentButtonMode()))
        return;
    if (radioPttPriorityBlocks(channel, false))
        return;
    // Nothing was keyed, or it may not be, so the release ends quietly without a refusal.
    if (channel->logicState() != ZURV::LogicS || !m_chanManager->pttAllowed(channel))
        return;
    // The state passes through LogicWD and is already LogicNone when the off command goes out: a
    // released key does not wait for an answer.
    channel->setLogicStatePtt(ZURV::LogicWD);
    channel->setLogicStatePtt(ZURV::LogicNone);
    ed137PttOff(channel);
}

void TerminalMain::ui_clickedRadioEd137Tx()
{
    ed137SideClicked(false);
}

void TerminalMain::ui_clickedRadioEd137Rx()
{
    ed137SideClicked(true);
}

// Toggles one side of the station. A waiting side has its command cancelled, an open one is
// closed, and an idle or failed one is opened. It is called directly by the two slots above, so
// the sender is still known here.
void TerminalMain::ed137SideClicked(bool rx)
{
    TerminalChannel* channel = senderEd137();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIOED137 %1 %2").arg(rx ? QStringLiteral("RX") : QStringLiteral("TX"), title), 8);
    sendOperatorAction(162, title, rx ? tr("ПРМ") : tr("ПРД"));
    if (ed137ModeAction(channel, false))
        return;
    auto sideState = [channel, rx] { return rx ? channel->logicStateRx() : channel->logicStateTx(); };
    auto setSide = [channel](bool receive, ZURV::ButtonLogicState state) {
        if (receive)
            channel->setLogicStateRx(state);
        else
            channel->setLogicStateTx(state);
    };
    const ZURV::ButtonLogicState state = sideState();
    // A second click during a change calls the change off. The last argument tells which kind was
    // pending: false for opening (LogicWM), true for closing (LogicWD).
    if (state == ZURV::LogicWM || state == ZURV::LogicWD) {
        const bool demux = state == ZURV::LogicWD;
        writeLog(QStringLiteral("radioed137 '%1' is processing %2 command")
                     .arg(title, demux ? QStringLiteral("WDemux") : QStringLiteral("WMux")),
                 8);
        m_chanManager->deactivateEd137Subchannel(channel, rx, 16, demux);
        return;
    }
    // Any other state is neither on nor off for this side, so the click is ignored.
    if (state != ZURV::LogicNone && state != ZURV::LogicErr && state != ZURV::LogicM)
        return;
    // Applies in both directions: while the address is unavailable a side can be neither opened
    // nor closed by a click.
    if (channel->calledStatus(0) == addressUnavailable) {
        refuseAction();
        return;
    }
    if (state == ZURV::LogicM) {
        if (!rx) {
            if (!radioTxReleaseAllowed(channel)) {
                refuseAction();
                return;
            }
            // Null when the radio is not under a BSS switch; the transmit side is then closed
            // directly.
            TerminalChannel* master = channel->bssGroupSwitchRadio;
            if (master && master->bssPreferredTxPartner == channel) {
                // This click only withdraws the transmit preference of the group.
                master->setBssPreferredTx(nullptr, true);
                return;
            }
            channel->setLogicStateTx(ZURV::LogicWD);
            m_chanManager->deactivateEd137Subchannel(channel, false, 16, false);
        } else {
            TerminalChannel* party = channel->radioToTelParty;
            // The radio is patched alone to a telephone party that is in a call. The receive
            // session stays open for that call and only the devices are mixed anew.
            if (channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS) {
                remixPatchedRadioDevices(channel);
            } else if (m_chanManager->rxReleaseAllowed(channel)) {
                channel->setLogicStateRx(ZURV::LogicWD);
                m_chanManager->deactivateEd137Subchannel(channel, true, 16, false);
                TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1);
                // The listener is taken off here only if the side has already reached LogicNone
                // when the deactivation returns.
                if (channel->logicStateRx() == ZURV::LogicNone && listener)
                    m_chanManager->muxSetListener(channel, listener, true, true, 0, -127.0f);
            } else {
                refuseAction();
                return;
            }
        }
    } else {
        // Has to come before the activation: that call may bring the side to LogicM at once, which
        // is tested below, and setting LogicWM afterwards would overwrite it.
        setSide(rx, ZURV::LogicWM);
        m_chanManager->activateEd137Subchannel(channel, rx);
        // The two sides of a TETRA radio come up together; only the clicked one is commanded.
        if (channel->tetraMode() && (rx ? channel->logicStateTx() : channel->logicStateRx()) == ZURV::LogicNone)
            setSide(!rx, ZURV::LogicWM);
        TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1);
        // Counterpart of the call made on closing: the listener is connected here only when the
        // receive side is already open.
        if (rx && channel->logicStateRx() == ZURV::LogicM && listener)
            m_chanManager->muxSetListener(channel, listener, false, true, 0, -127.0f);
    }
    if (!radioBssActivationPending)
        markConfirmation(channel);
}

// Moves the radio to the chosen subchannel. With reception running on subchannel 0 and a click on
// 1, the receive side is closed, the standby is set to 1 and the side is opened again. A side that
// is idle or already uses 1 is not interrupted.
void TerminalMain::ui_radioEd137StandbyClicked(quint8 channelIndex)
{
    TerminalChannel* channel = senderEd137();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(OnePass(QStringLiteral("GUI: RADIOED137 %1 standby clicked channelid %2"), title, channelIndex), 8);
    sendOperatorAction(162, title);
    const QString mode = currentButtonMode();
    if (mode == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    if (mode == QLatin1String("GENERATOR")) {
        toggleGenerator(channel);
        return;
    }
    if (mode == QLatin1String("RADIOCTRL")) {
        refuseAction();
        return;
    }
    // The radio may not change while a PTT is on.
    if (channel->logicStatePtt() == ZURV::LogicM || channel->logicStatePtt() == ZURV::LogicMO) {
        refuseAction();
        return;
    }
    auto active = [](ZURV::ButtonLogicState s) { return s == ZURV::LogicWM || s == ZURV::LogicM; };
    // Both answers are worked out before anything is closed, because closing changes the very
    // states and subchannel ids they are read from.
    const bool rxOther = active(channel->logicStateRx()) && channel->activeSubchannelIdRx(true, true) != channelIndex;
    const bool txOther = active(channel->logicStateTx()) && channel->activeSubchannelId(true) != channelIndex;
    // Both sides that use another subchannel are closed before setStandby() and reopened after it,
    // so that the new sessions start on the chosen one.
    if (rxOther) {
        channel->setLogicStateRx(ZURV::LogicWD);
        m_chanManager->deactivateEd137Subchannel(channel, true, 16, false);
    }
    if (txOther) {
        channel->setLogicStateTx(ZURV::LogicWD);
        m_chanManager->deactivateEd137Subchannel(channel, false, 16, false);
    }
    channel->setStandby(channelIndex, 0);
    if (rxOther) {
        channel->setLogicStateRx(ZURV::LogicWM);
        m_chanManager->activateEd137Subchannel(channel, true);
    }
    if (txOther) {
        channel->setLogicStateTx(ZURV::LogicWM);
        m_chanManager->activateEd137Subchannel(channel, false);
    }
}

// Only gives the refusal signal for a radio that is not in LogicS; the change itself is made by
// the click slot.
void TerminalMain::ui_radioEd137StandbyPressed(quint8)
{
    TerminalChannel* channel = senderEd137();
    if (channel && currentButtonMode() != QLatin1String("RADIOCTRL") && channel->logicState() != ZURV::LogicS)
        refuseAction();
}

void TerminalMain::ui_radioEd137CalledStatusChanged(int status, int prevStatus, int subChannelId, bool isRx)
{
    // An id of -1 stands for the station as a whole. Only a change to or from "unavailable"
    // restarts the idle detector: 1 to 0 does, 0 to 2 and 1 to 1 do not.
    if (subChannelId == -1) {
        if ((status == addressUnavailable || prevStatus == addressUnavailable) && quint8(status) != quint8(prevStatus))
            restartIdleDetector();
        return;
    }
    TerminalChannel* channel = senderEd137();
    if (!channel)
        return;
    writeLog(OnePass(QStringLiteral("GUI: chan '%1' called status %2 -> %3, subchan %4, isRx %5"),
                     channel->title(true, true), addressStatusName(prevStatus), addressStatusName(status), subChannelId,
                     isRx ? 1 : 0),
             8);
    // The room is informed of each subchannel change, whichever side it concerns.
    if (m_confRoom)
        m_confRoom->updateChannelState(channel);
}

// The training-intercom radio station (GGS): its key opens the intercom session while held, the
// receive and transmit sub-buttons only choose what the session will carry.
#include "mainwindow/terminalmain.h"

#include "BSS/source/bssprocessor.h"
#include "channel/terminalchannel.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

// The press and release handlers of the main key return for any other kind before they log, report
// or change anything.
constexpr int kindNoFixation = 1;
constexpr int addressUnavailable = 1;

// A channel without a parent gives false; the parent is tested first because the second test goes
// through its pointer.
bool simplexParent(const TerminalChannel* channel)
{
    return channel->parentChannel && channel->parentChannel->isSimplex();
}

} // namespace

// QObject::sender() is only meaningful inside a slot run by a signal, so the handlers that use
// this must be reached through a signal connection. A missing manager gives null, which the
// handlers test before they use m_chanManager.
TerminalChannel* TerminalMain::senderGgs() const
{
    return m_chanManager ? m_chanManager->channelForGgsStation(sender()) : nullptr;
}

// Writes a line only while an activation (LogicWSA) or a deactivation (LogicWSD) is pending; in
// other states the call does nothing.
void TerminalMain::logGgsSessionCommand(TerminalChannel* channel)
{
    if (channel->logicState() == ZURV::LogicWSA)
        writeLog(QStringLiteral("radioggs '%1' is processing SessionActivate command").arg(channel->title(true, true)), 8);
    else if (channel->logicState() == ZURV::LogicWSD)
        writeLog(QStringLiteral("radioggs '%1' is processing SessionDeactivate command").arg(channel->title(true, true)), 8);
}

void TerminalMain::ui_pressedRadioGgsMain()
{
    TerminalChannel* channel = senderGgs();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: pressed RADIOGGS %1").arg(title), 8);
    // The press is reported before the mode and blocking checks, so a press that is refused
    // further down is still reported. The release sends 161 and the sub-buttons 162 in the same
    // way.
    sendOperatorAction(160, title);
    if (ed137ModeAction(channel, false))
        return;
    // The press asks for the blocked signal with true; the release passes false, so one blocked
    // key stroke is not signalled twice.
    if (instructorPttBlocks() || radioPttPriorityBlocks(channel, true))
        return;
    // A call ringing on the intercom is answered by its key, as on a call button.
    if (channel->alerting() && channel->logicState() != ZURV::LogicS) {
        // Without a linked session there is nothing to answer, and only the alert is cleared. Both
        // branches then return, so the key stroke that answers a call does not also open an
        // outgoing session.
        if (TerminalChannel* ringing = linkedSessionChannel(channel)) {
            markConfirmation(ringing);
            m_chanManager->activateChannel(ringing, 0, QString());
        } else {
            channel->setAlerting(false);
        }
        return;
    }
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr: {
        // Talking must be enabled (Tx on) and the intercom partner reachable.
        const QString mode = currentButtonMode();
        // The key demands a called status of exactly 0, which is stricter than the sub-buttons,
        // which refuse only addressUnavailable. With Tx at LogicNone the press is refused even if
        // the partner can be reached.
        if (int(channel->calledStatus(0)) != 0 || channel->logicStateTx() != ZURV::LogicM ||
            !m_chanManager->canActivateCall(channel, mode)) {
            refuseAction();
            return;
        }
        markConfirmation(channel);
        // The mode was read once above, so the activation gets the same mode that canActivateCall
        // accepted; the mode buttons are unchecked only afterwards.
        m_chanManager->activateChannel(channel, 0, mode);
        uncheckModeButtons(nullptr);
        // With BSS on, the group is told that this session is in use; the release handler
        // withdraws that with false.
        if (channel->isBssOn())
            BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), true, true);
        break;
    }
    // The session is already up, so the press opens nothing; it is only refused when the parent is
    // simplex.
    case ZURV::LogicS:
        if (simplexParent(channel))
            refuseAction();
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD:
        logGgsSessionCommand(channel);
        break;
    default:
        break;
    }
}

// Ends what the press began: an open session is closed, a pending one is cancelled and an error is
// cleared.
void TerminalMain::ui_releasedRadioGgsMain()
{
    TerminalChannel* channel = senderGgs();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: released RADIOGGS %1").arg(title), 8);
    sendOperatorAction(161, title);
    static const QStringList modes = {"DEV_SELECTOR", "GENERATOR", "RETR", "RADIOSQL", "ADD2TEL", "SADD2TEL", "RADIOCTRL"};
    // In these modes the release is logged and reported but leaves the session as it is.
    if (modes.contains(currentButtonMode()))
        return;
    if (instructorPttBlocks() || radioPttPriorityBlocks(channel, false))
        return;
    switch (channel->logicState()) {
    case ZURV::LogicS:
        // With Tx switched off the session is kept when the key comes up, and a session under a
        // simplex parent is not closed from here either.
        if (simplexParent(channel) || channel->logicStateTx() != ZURV::LogicM)
            return;
        if (channel->isBssOn())
            BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), false,
                                                      bssSwitchInProgress);
        m_chanManager->deactivateChannel(channel, 16, false, 0);
        // Both ends of the pair are tested because both are passed on, and the talker is set only
        // after the session has been told to close.
        if (m_chanManager->dualHeadsetMode == 2 && m_chanManager->muxPairA && m_chanManager->muxPairB)
            m_chanManager->muxSetTalker(m_chanManager->muxPairA, m_chanManager->muxPairB, true, false);
        break;
    // A press in LogicErr tries the activation again. If that press is refused, for example
    // because Tx is off, the state is still LogicErr here and goes back to LogicNone.
    case ZURV::LogicErr:
        // Releasing the key clears an error.
        channel->setLogicState(ZURV::LogicNone);
        break;
    // The key came up before the session was established. With Tx on the activation is cancelled,
    // otherwise the session could come up with nobody holding the key.
    case ZURV::LogicWSA:
        logGgsSessionCommand(channel);
        if (channel->logicStateTx() == ZURV::LogicM)
            m_chanManager->deactivateChannel(channel, 16, false, 0);
        break;
    case ZURV::LogicWSD:
        logGgsSessionCommand(channel);
        break;
    default:
        break;
    }
}

void TerminalMain::ui_clickedRadioGgsRx()
{
    ggsSideClicked(true);
}

void TerminalMain::ui_clickedRadioGgsTx()
{
    ggsSideClicked(false);
}

// Outside a pending session a click flips one direction flag and opens no session; the main key
// reads the Tx flag when it is pressed.
void TerminalMain::ggsSideClicked(bool rx)
{
    TerminalChannel* channel = senderGgs();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIOGGS %1 %2").arg(rx ? QStringLiteral("RX") : QStringLiteral("TX"), title), 8);
    sendOperatorAction(162, title, rx ? tr("ПРМ") : tr("ПРД"));
    if (ed137ModeAction(channel, false))
        return;
    const ZURV::ButtonLogicState state = channel->logicState();
    if (state == ZURV::LogicWSA || state == ZURV::LogicWSD) {
        logGgsSessionCommand(channel);
        // A pending activation is cancelled; a deactivation that still waits for its answer is
        // forced: the session is dropped here, as on a call button.
        m_chanManager->deactivateChannel(channel, 16, state == ZURV::LogicWSD, 0);
        return;
    }
    // This relies on the order of the enumerators: states placed after LogicWSD ignore the click,
    // so reordering them changes which states can be toggled.
    if (state > ZURV::LogicWSD)
        return;
    if (int(channel->calledStatus(0)) == addressUnavailable) {
        refuseAction();
        return;
    }
    // Only the receive button closes the parent's session, and it does so before the flag changes;
    // a transmit click leaves the parent alone.
    if (rx && channel->parentChannel)
        m_chanManager->deactivateChannel(channel->parentChannel, 16, false, 0);
    const ZURV::ButtonLogicState side = rx ? channel->logicStateRx() : channel->logicStateTx();
    // Only LogicM counts as on. A side at LogicNone becomes LogicM, and the next click takes it
    // back to LogicNone; a side in some other state is switched on.
    const ZURV::ButtonLogicState next = side == ZURV::LogicM ? ZURV::LogicNone : ZURV::LogicM;
    if (rx)
        channel->setLogicStateRx(next);
    else
        channel->setLogicStateTx(next);
    if (!radioBssActivationPending)
        markConfirmation(channel);
}

void TerminalMain::deactivateGgs()
{
    writeLog(QStringLiteral("GUI: deactivating all ggs"), 8);
    if (!m_chanManager)
        return;
    // The list holds guarded pointers, which turn null if a channel is deleted while the loop
    // runs, hence the test before each use. Channels in LogicWSD are passed over because they are
    // closing already.
    for (const QPointer<TerminalChannel>& channel : guardedChannels(m_chanManager->channelList()))
        if (channel && channel->kind == CT_SIP &&
            (channel->logicState() == ZURV::LogicS || channel->logicState() == ZURV::LogicWSA))
            m_chanManager->deactivateChannel(channel, 16, false, 0);
}

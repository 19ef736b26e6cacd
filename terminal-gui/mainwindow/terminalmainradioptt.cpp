// The standard radio station's main sub-button: the on-screen PTT key pressed, released or
// clicked, the stuck-PTT warnings, and the checks every radio slot shares (instructor PTT,
// priority of another position's transmission, toolbar modes, conferences, group keying).
#include "mainwindow/terminalmain.h"

#include <QDateTime>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "manager/terminalchannelmanager.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

constexpr int addressUnavailable = 1;
constexpr int signalPttBlocked = 5;
// The kind decides which slots act: 0 is served by ui_clickedRadioMain, 1 by the press and release
// pair. A key therefore never runs both ways for one stroke.
constexpr int kindFixation = 0;
constexpr int kindNoFixation = 1;

} // namespace

// Gives null when there is no manager, so a slot that got a channel from here may use
// m_chanManager without testing it again.
TerminalChannel* TerminalMain::senderRadio() const
{
    return m_chanManager ? m_chanManager->channelForRadioStation(sender()) : nullptr;
}

// The channel's own kind wins. Only when it is -1 is the widget's buttonKind property read, and if
// that is absent or not a number the result stays -1, which matches neither kind, so the main key
// does nothing.
int TerminalMain::radioButtonKind(const TerminalChannel* channel)
{
    const int kind = channel->buttonKind();
    if (kind != -1 || !channel->widget)
        return kind;
    bool ok = false;
    const int declared = channel->widget->property("buttonKind").toInt(&ok);
    return ok ? declared : kind;
}

// Applies only in dualHeadsetMode 2, where the PTT state of muxPairB is asked; in other modes the
// on-screen keys are not held back.
bool TerminalMain::instructorPttBlocks()
{
    if (!m_chanManager || m_chanManager->dualHeadsetMode != 2 || !isInstructorPttOn(m_chanManager->muxPairB))
        return false;
    writeLog(QStringLiteral("GUI: instructor ptt is on -> ignore onscreen action"), 8);
    return true;
}

// An idle channel (LogicNone) is not blocked here, so a GGS session can still be opened while
// another position transmits. withSignal lets the press be heard and the matching release stay
// silent.
bool TerminalMain::radioPttPriorityBlocks(TerminalChannel* channel, bool withSignal)
{
    if (channel->logicState() == ZURV::LogicNone || !m_chanManager || !m_chanManager->pttBlockedByOtherPosition(channel))
        return false;
    if (withSignal && m_chanManager)
        m_chanManager->playAcousticSignal(signalPttBlocked, false);
    return true;
}

// Returns true when the toolbar mode has used up the click, even if the action itself was refused;
// callers must then stop, or the same click would also key or switch the radio.
bool TerminalMain::radioModeAction(TerminalChannel* channel, bool released)
{
    const QString mode = currentButtonMode();
    if (mode == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return true;
    }
    if (mode == QLatin1String("RADIOCTRL")) {
        showRadioParameters(channel);
        return true;
    }
    if (mode == QLatin1String("RADIOTRANSFER")) {
        chooseTransferRadio(channel);
        return true;
    }
    if (mode == QLatin1String("GENERATOR")) {
        toggleGenerator(channel);
        if (released && channel->generatorState())
            m_skipNextClick.insert(channel);
        return true;
    }
    if (mode == QLatin1String("RETR")) {
        toggleRadioRetranslation(channel);
        return true;
    }
    if (mode == QLatin1String("RADIOSQL")) {
        // Squelch can be changed only in an open session. State 2 goes to 1, and any other state
        // goes to 2.
        if (channel->logicState() == ZURV::LogicS)
            m_chanManager->setRadioSquelch(channel, channel->squelchState() == 2 ? 1 : 2);
        else
            refuseAction();
        return true;
    }
    if (mode == QLatin1String("ADD2TEL")) {
        channel->toggleRadioToTel();
        return true;
    }
    // Tested after the named modes, so an active toolbar mode takes precedence over choosing a
    // single radio for the call.
    if (!skipRxTxStateSaving && rttsState > 0) {
        selectRadioToTelSingleChannel(channel);
        return true;
    }
    return false;
}

// Returns false only when add mode is off and the radio is in no conference. A radio that already
// has a conference id, say 5, is refused without trying to add it again, and the click still
// counts as used.
bool TerminalMain::radioConferenceAction(TerminalChannel* channel)
{
    if (!isAddToConferenceMode() && channel->conferenceId() <= 0)
        return false;
    if (channel->conferenceId() > 0 || !addChannelToConferenceQuick(channel))
        refuseAction();
    return true;
}

// Two independent groups may follow the keyed radio: the radios of its BSS group and those in
// retransmission. The caller has already keyed the radio itself.
void TerminalMain::keyRadioFollowers(TerminalChannel* channel)
{
    if (!skipRxTxStateSaving && channel->isBssOn() && channel->bssGroupSwitchRadio) {
        TerminalChannel* master = channel->bssGroupSwitchRadio;
        master->setBssPreferredTx(channel, true);
        // The preferred transmitter is set for the group in any case, but the other radios are
        // keyed as well only with carrier spacing and a BSS mode other than 1.
        if (master->carrierSpacing() && master->bssMode() != 1) {
            for (TerminalChannel* radio : m_chanManager->radioGroupChannels(channel->radioGroupID(), channel)) {
                // A radio whose transmitter is not on is left out of the group keying.
                if (radio->logicStateTx() != ZURV::LogicM)
                    continue;
                // A radio that is already keyed keeps LogicM instead of falling back to the
                // waiting state.
                if (radio->logicStatePtt() != ZURV::LogicM)
                    radio->setLogicStatePtt(ZURV::LogicWM);
                m_chanManager->pttOn(radio, 0);
            }
        }
    }
    if (channel->retranslateMode() != 0) {
        for (TerminalChannel* radio : m_chanManager->otherRadioChannels(channel, true)) {
            // The mark is set before pttOn and cleared after pttOff, so it is true during both
            // calls.
            radio->setProperty("retransFollower", true);
            m_chanManager->pttOn(radio, 0);
        }
    }
}

// Counterpart of keyRadioFollowers. The carrier spacing condition must match the one used there,
// or radios keyed with the group would stay keyed.
void TerminalMain::releaseRadioFollowers(TerminalChannel* channel, bool toIdle)
{
    TerminalChannel* master = channel->bssGroupSwitchRadio;
    if (channel->isBssOn() && master && master->carrierSpacing() && master->bssMode() != 1) {
        for (TerminalChannel* radio : m_chanManager->radioGroupChannels(channel->radioGroupID(), channel)) {
            if (radio->logicStateTx() != ZURV::LogicM)
                continue;
            radio->setLogicStatePtt(ZURV::LogicWD);
            // The key without fixation goes straight to idle on release, whereas a latched key
            // passes false and leaves the followers in LogicWD.
            if (toIdle)
                radio->setLogicStatePtt(ZURV::LogicNone);
            m_chanManager->pttOff(radio, 0);
        }
    }
    if (channel->retranslateMode() != 0) {
        for (TerminalChannel* radio : m_chanManager->otherRadioChannels(channel, true)) {
            m_chanManager->pttOff(radio, 0);
            radio->setProperty("retransFollower", false);
        }
    }
}

void TerminalMain::logRadioSessionCommand(TerminalChannel* channel)
{
    if (channel->logicState() == ZURV::LogicWSA)
        writeLog(QStringLiteral("radio '%1' is processing SessionActivate command").arg(channel->title(true, true)), 8);
    else if (channel->logicState() == ZURV::LogicWSD)
        writeLog(QStringLiteral("radio '%1' is processing SessionDeactivate command").arg(channel->title(true, true)), 8);
}

// The radio is put into the waiting state and keyed before its followers. Callers check Tx,
// permission and the PTT device first, because nothing is checked here.
void TerminalMain::keyRadioPtt(TerminalChannel* channel)
{
    if (channel->logicStatePtt() != ZURV::LogicM)
        channel->setLogicStatePtt(ZURV::LogicWM);
    markConfirmation(channel);
    m_chanManager->pttOn(channel, 0);
    keyRadioFollowers(channel);
}

// Called after pttOff to set the talker between the two ends of the headset pair again; it does
// nothing unless dualHeadsetMode is 2 and both ends exist.
void TerminalMain::rejoinInstructorHeadset()
{
    if (m_chanManager->dualHeadsetMode == 2 && m_chanManager->muxPairB && m_chanManager->muxPairA)
        m_chanManager->muxSetTalker(m_chanManager->muxPairB, m_chanManager->muxPairA, true, false);
}

void TerminalMain::ui_pressedRadioMain()
{
    auto* widget = qobject_cast<ZURVRadioStation*>(sender());
    TerminalChannel* channel = senderRadio();
    if (!widget || !channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: pressed RADIO %1").arg(title), 8);
    sendOperatorAction(160, title);
    // An unreachable radio refuses its PTT in both programs, the conference console too: the
    // operator hears at once that nothing goes out, and such a radio joins no conference.
    if (channel->calledStatus(0) == addressUnavailable) {
        refuseAction();
        return;
    }
    // The conference action runs on release. Without this return the press would key the
    // transmitter before the release could add the radio to the conference.
    if (isAddToConferenceMode() || channel->conferenceId() > 0)
        return;
    static const QStringList releaseModes = {"DEV_SELECTOR", "RADIOCTRL", "RADIOTRANSFER", "GENERATOR",
                                             "RETR",         "RADIOSQL",  "ADD2TEL",       "SADD2TEL"};
    // For the same reason a press is ignored in these modes: radioModeAction is called when the
    // key comes up.
    if (releaseModes.contains(currentButtonMode()))
        return;
    if (instructorPttBlocks() || radioPttPriorityBlocks(channel, true))
        return;
    switch (channel->logicState()) {
    case ZURV::LogicS:
        // Keying needs an open session, Tx on, permission for this channel and a usable PTT
        // device; if one is lacking the operator hears a refusal.
        if (channel->logicStateTx() == ZURV::LogicM && m_chanManager->pttAllowed(channel) &&
            m_chanManager->pttDeviceUsable(channel))
            keyRadioPtt(channel);
        else
            refuseAction();
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD:
        logRadioSessionCommand(channel);
        break;
    // The main key does not open a session. That is done with the receive and transmit
    // sub-buttons, so a press on an idle radio is refused.
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        refuseAction();
        break;
    default:
        break;
    }
}

void TerminalMain::ui_releasedRadioMain()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || radioButtonKind(channel) != kindNoFixation)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: released RADIO %1").arg(title), 8);
    sendOperatorAction(161, title);
    // Silent, because the press has already given the refusal for an unreachable radio.
    if (channel->calledStatus(0) == addressUnavailable)
        return;
    // The conference is asked before the toolbar mode, so in add mode the release goes to the
    // conference even if a mode button is also active.
    if (radioConferenceAction(channel) || radioModeAction(channel, true))
        return;
    if (instructorPttBlocks() || radioPttPriorityBlocks(channel, false))
        return;
    if (channel->logicState() == ZURV::LogicS) {
        if (!m_chanManager->pttAllowed(channel) || !m_chanManager->pttDeviceUsable(channel))
            return;
        channel->setLogicStatePtt(ZURV::LogicWD);
        // The state passes through LogicWD and ends idle before pttOff is called, so the key does
        // not show a wait for the answer.
        channel->setLogicStatePtt(ZURV::LogicNone);
        m_chanManager->pttOff(channel, 0);
        rejoinInstructorHeadset();
        releaseRadioFollowers(channel, true);
    } else {
        logRadioSessionCommand(channel);
    }
}

// The latched form of the key: one click keys the radio and the next one unkeys it, depending on
// whether the PTT state is LogicM.
void TerminalMain::ui_clickedRadioMain()
{
    TerminalChannel* channel = senderRadio();
    if (!channel || radioButtonKind(channel) != kindFixation)
        return;
    if (m_skipNextClick.remove(channel))
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIO %1").arg(title), 8);
    sendOperatorAction(162, title);
    if (channel->calledStatus(0) == addressUnavailable) {
        refuseAction();
        return;
    }
    if (radioConferenceAction(channel) || radioModeAction(channel, false))
        return;
    if (instructorPttBlocks() || radioPttPriorityBlocks(channel, true))
        return;
    switch (channel->logicState()) {
    case ZURV::LogicS:
        // The PTT device is checked only in the keying branch below, so a keyed radio can still be
        // unkeyed after its device has become unusable.
        if (channel->logicStateTx() != ZURV::LogicM || !m_chanManager->pttAllowed(channel)) {
            refuseAction();
        } else if (channel->logicStatePtt() == ZURV::LogicM) {
            // Unlike the release handler, this leaves the state at LogicWD, and the followers are
            // left there too.
            channel->setLogicStatePtt(ZURV::LogicWD);
            m_chanManager->pttOff(channel, 0);
            rejoinInstructorHeadset();
            releaseRadioFollowers(channel, false);
        } else if (m_chanManager->pttDeviceUsable(channel)) {
            channel->setLogicStatePtt(ZURV::LogicWM);
            keyRadioPtt(channel);
        } else {
            refuseAction();
        }
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD:
        logRadioSessionCommand(channel);
        break;
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        refuseAction();
        break;
    default:
        break;
    }
}

// Only warns with the log and the signal; the PTT itself is dropped in ui_pttStuckRelease.
void TerminalMain::ui_pttStuck()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: ptt stuck on RADIO %1").arg(channel->title(true, true)), 8);
    m_chanManager->playAcousticSignal(signalPttBlocked, false);
}

// Gives the same warning and then unkeys the radio. Neither its followers nor its PTT logic state
// are touched here.
void TerminalMain::ui_pttStuckRelease()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    writeLog(QStringLiteral("GUI: ptt stuck release on RADIO %1").arg(channel->title(true, true)), 8);
    m_chanManager->playAcousticSignal(signalPttBlocked, false);
    m_chanManager->pttOff(channel, 0);
}

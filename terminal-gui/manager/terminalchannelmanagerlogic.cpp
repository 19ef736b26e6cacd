// Logic state changes of the channels: displays, press confirmation, radio retransmission and
// the outcome of simultaneous calls.
#include <QDateTime>

#include "log/onepassargs.h"
#include <QTimer>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

// The number indexes the table directly, so state 3 gives "S", while -1 or 12 gives a null string.
QString stateName(int state)
{
    static const char* const names[] = {"None", "Err", "WSA", "S", "WSD", "WM", "M", "WD", "MO", "IN", "IA", "AR"};
    return state >= 0 && state < 12 ? QLatin1String(names[state]) : QString();
}

// States in which the radio slots below leave the channel display as it is.
bool isWaiting(ZURV::ButtonLogicState s)
{
    return s == ZURV::LogicWSA || s == ZURV::LogicWSD || s == ZURV::LogicWM || s == ZURV::LogicWD;
}

} // namespace

// Without force, a channel is only accepted when the setting for its kind is on: NAC for CT_SIP,
// NACR for the radio kinds. Otherwise the call changes nothing, and that holds for on == false
// too, so an existing mark stays.
void TerminalChannelManager::setConfirmationPending(TerminalChannel* channel, bool on, bool force)
{
    if (!channel)
        return;
    if (!force && !(generalSettings.NAC && channel->kind == CT_SIP) && !(generalSettings.NACR && isRadioKind(channel)))
        return;
    if (on)
        confirmationPending.insert(channel);
    else
        confirmationPending.remove(channel);
}

// remove() both tests and clears the mark, so one arming gives at most one signal, however many
// state changes follow. A channel in a conference (id above 0) loses its mark without a sound.
void TerminalChannelManager::playPendingConfirmation(TerminalChannel* channel)
{
    if (!channel || !confirmationPending.remove(channel))
        return;
    if (channel->conferenceId() <= 0)
        playAcousticSignal(3, true);
}

// The button colours are refreshed even for a null channel; the radio signal needs a channel of a
// radio kind. The delay is only passed on to the colour refresh.
void TerminalChannelManager::updateChannelDisplay(TerminalChannel* channel, int delay)
{
    refreshVexaButtonColours(delay);
    if (channel && isRadioKind(channel))
        emit channelDisplayStateChanged_Radio(channel);
}

void TerminalChannelManager::on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    // A repeated state is still announced, but it must not use up the pending confirmation or
    // touch the mixer.
    if (state == prev) {
        emit channelLogicStateChanged(channel, state, state);
        emit channelCircularLogicStateChanged(channel);
        return;
    }
    eavesdropUpdateTimer->start();
    if (state == ZURV::LogicS)
        playPendingConfirmation(channel);
    // In dual headset mode 2 the last-but-one argument means remove: muxPairA talks to muxPairB
    // while activeCallChannels() still returns a call, and the route is taken out once the list is
    // empty.
    if (dualHeadsetMode == 2 && (state == ZURV::LogicS || state == ZURV::LogicNone) && muxPairB &&
        muxPairA)
        muxSetTalker(muxPairB, muxPairA, activeCallChannels(false, true).isEmpty(), false);
    updateChannelDisplay(channel, -1);
    emit channelLogicStateChanged(channel, state, prev);
    emit channelCircularLogicStateChanged(channel);
    // A simultaneous call that ends with helper calls left goes through deactivateChannel() as
    // well. This comes last, after the state change has been announced.
    if (state == ZURV::LogicNone && channel->isSimultaneousCall() && !channel->helperList.isEmpty())
        deactivateChannel(channel, 16, false, 0);
}

void TerminalChannelManager::on_channelLogicStateChangedRadio(ZURV::ButtonLogicState state,
                                                              ZURV::ButtonLogicState prev, LogicStateType type)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    if (state != prev)
        eavesdropUpdateTimer->start();
    if (!isWaiting(state))
        updateChannelDisplay(channel, -1);
    // The type goes out as a plain int. on_channelLogicStateChangedRadioRxTx() uses the same
    // signal with 3 for reception and 2 for transmission.
    emit channelLogicStateChanged_Radio(channel, state, prev, int(type));
    // The main window's own slot still listens to the plain signal for the radio's main button.
    if (type == LogicStateOwn)
        emit channelLogicStateChanged(channel, state, prev);
}

void TerminalChannelManager::on_channelLogicStateChangedRadioPtt(ZURV::ButtonLogicState state,
                                                                 ZURV::ButtonLogicState prev)
{
    TerminalChannel* channel = senderChannel();
    if (!channel || state == prev)
        return;
    // Any other state is neither on nor off: the routing steps are skipped, yet the eavesdrop
    // resume timer at the end is started, as it is for off.
    const bool on = state == ZURV::LogicM;
    const bool off = state == ZURV::LogicNone;
    // During a selcal the operator's voice is not routed anywhere and no confirmation sounds; only
    // the display and the eavesdropping pause below still follow the PTT.
    if (!channel->selcalInProgress()) {
        TerminalChannel* talker = findDeviceChannel(channel->vexaTalker(), 2);
        // What the operator says on the radio goes to the positions listening in and to the
        // radio documentation while the PTT is held.
        if ((on || off) && !channel->radioToTelSingle())
            toggleEavesdropSimp(talker, off, true);
        if (channel->retranslateMode() != 0 && talker) {
            const QList<TerminalChannel*> partners = otherRadioChannels(channel, true);
            // On release the talker is taken off the partners one by one, because a partner whose
            // own talker resolves to the same device has to keep it.
            if (off) {
                for (TerminalChannel* partner : partners)
                    if (findDeviceChannel(partner->vexaTalker(), 2) != talker)
                        muxChannelToChannel(talker, partner, 2, false, false, -127.0f, 0);
            } else if (on && !partners.isEmpty()) {
                // On press no such check is needed, as adding the talker cuts nothing off; one
                // command covers the whole partner list.
                muxChannel2(talker, partners, 1, false, false, -127.0f, 0);
            }
        }
        if (channel->overridingOwner)
            emit channelCircularLogicStateChanged(channel);
        if (channel->pttSwitchChannel)
            emit channelPttSwitchLogicStateChanged(channel);
        if (on)
            playPendingConfirmation(channel);
        // The instructor hears the trainee on the intercom, unless the instructor's own key is held.
        if (dualHeadsetMode == 2 && channel->kind == CT_SIP_RADIO && muxPairB && muxPairA &&
            (on || off))
            muxSetTalker(muxPairB, muxPairA, off || muxPairB->instructorPttOn(), false);
    }
    if (!isWaiting(state))
        updateChannelDisplay(channel, -1);
    // Our own eavesdropping pauses while we transmit.
    if (on)
        pauseAllEavesdropperChildChannels();
    else
        eavesdropResumeTimer->start();
}

void TerminalChannelManager::on_channelLogicStateChangedRadioRxTx(ZURV::ButtonLogicState state,
                                                                  ZURV::ButtonLogicState prev, bool isRx)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    const int type = isRx ? 3 : 2;
    // Listeners still get the repeated state, but the relay routes and the operator report are
    // left alone.
    if (state == prev) {
        emit channelLogicStateChanged_Radio(channel, state, prev, type);
        return;
    }
    if (channel->logicState() == ZURV::LogicS) {
        // Relaying hangs on bit 1 of the mode: 2 and 3 relay received audio, 1 does not. The PTT
        // slot above accepts any non-zero mode.
        const bool relay = (channel->kind == CT_RADIO || channel->kind == CT_ED137) && (channel->retranslateMode() & 2);
        if (isRx && relay && state == ZURV::LogicM) {
            // Only partners that are receiving at this moment are joined. Each leg takes the
            // receive side of one radio to the transmit side of the other; a listen-only partner
            // gets no audio, but its own reception is still passed to this channel.
            for (TerminalChannel* partner : otherRadioChannels(channel, false)) {
                if (partner->logicStateRx() != ZURV::LogicM)
                    continue;
                if (!partner->listenOnly())
                    muxChannelToChannel(channel, partner, 1, true, false, -127.0f, 0);
                muxChannelToChannel(partner, channel, 1, true, false, -127.0f, 0);
            }
        } else if (isRx && relay && state == ZURV::LogicNone) {
            // Both directions are removed for all partners, whatever their present receive state,
            // so a route to a partner that stopped receiving in the meantime goes too.
            const QList<TerminalChannel*> partners = otherRadioChannels(channel, false);
            if (!partners.isEmpty())
                muxChannel2(channel, partners, 2, true, false, -127.0f, 0);
            for (TerminalChannel* partner : partners)
                muxChannelToChannel(partner, channel, 2, true, false, -127.0f, 0);
        }
        if (state == ZURV::LogicM)
            playPendingConfirmation(channel);
        eavesdropUpdateTimer->start();
        if ((state == ZURV::LogicM || state == ZURV::LogicNone) && p1) {
            // Reception reports 192 on LogicM and 193 on LogicNone, transmission 194 and 195.
            // Other states never get here.
            const uchar code = isRx ? (state == ZURV::LogicM ? 192 : 193) : (state == ZURV::LogicM ? 194 : 195);
            p1->sendOperatorAction(code, channel->title(true, true), QString(), 0, 0,
                                            quint64(QDateTime::currentMSecsSinceEpoch()));
        }
    }
    if (!isWaiting(state))
        updateChannelDisplay(channel, 500);
    emit channelLogicStateChanged_Radio(channel, state, prev, type);
}

// Runs the race between the helper calls of one simultaneous call. The first helper to reach
// LogicS while the call is in LogicWSA wins and lends the call its state; the call ends when the
// winner ends, or when no helper is left before an answer.
void TerminalChannelManager::on_helperLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev)
{
    TerminalChannel* helper = senderChannel();
    TerminalChannel* call = helper ? helper->helpedChannel : nullptr;
    if (!helper || !call)
        return;
    // The index also selects the called address further down, so the order of helperList has to
    // match the order of the addresses. It is read before any helper is deactivated.
    const int position = call->helperList.indexOf(helper);
    log(OnePass(QStringLiteral("SIMCAL: helpee '%1' helper %5 (%2) logic %3->%4"), call->title(true, true),
                helper->calledAddress(false, -1, true), stateName(prev), stateName(state), position));
    const ZURV::ButtonLogicState callState = call->logicState();
    if (state == ZURV::LogicS && callState == ZURV::LogicWSA) {
        // Another helper has already won.
        if (call->helperChannel)
            return;
        call->helperChannel = helper;
        call->setLogicState(ZURV::LogicS);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        call->callStartedMs = call->sessionStartMs = call->connectedMs = now;
        call->sessionStartMono = call->connectedMono = monotonicNowMs();
        emit call->callStarted();
        call->selectCalledAddress(position, true);
        // The loop walks a copy, so it stays valid if deactivateChannel() changes helperList. With
        // helpers 0, 1 and 2 and an answer from 1, helpers 0 and 2 are ended; their LogicNone then
        // matches no branch here, since helperChannel is 1 and the call has left LogicWSA.
        const QList<TerminalChannel*> others = call->helperList;
        for (TerminalChannel* other : others)
            if (other && other != helper)
                deactivateChannel(other, 16, false, 0);
    } else if (state == ZURV::LogicNone && callState == ZURV::LogicS && call->helperChannel == helper) {
        if (call->callStartedMs > 0)
            call->callEndedMs = QDateTime::currentMSecsSinceEpoch();
        emit call->callEnded();
        call->setLogicState(ZURV::LogicNone);
        call->resetCalledListIndex(true);
    } else if (state == ZURV::LogicNone && callState == ZURV::LogicWSA) {
        // Before an answer, one helper still under way keeps the call alive: if two of three have
        // dropped out, nothing happens until the third reaches LogicNone as well.
        for (TerminalChannel* other : qAsConst(call->helperList))
            if (other && other->logicState() != ZURV::LogicNone)
                return;
        if (call->callStartedMs > 0)
            call->callEndedMs = QDateTime::currentMSecsSinceEpoch();
        emit call->callEnded();
        call->setLogicState(ZURV::LogicNone);
    }
}

// For CT_SIP alerting only affects the display. For other kinds alerting on the receive side
// pauses our eavesdropping and its end starts the resume timer; alerting on the transmit side is
// ignored.
void TerminalChannelManager::on_channelAlertingChanged(bool alerting, bool isrx)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    if (channel->kind == CT_SIP)
        updateChannelDisplay(channel, -1);
    else if (isrx && alerting)
        pauseAllEavesdropperChildChannels();
    else if (isrx)
        eavesdropResumeTimer->start();
}

// The phase of the flash is not needed here, as the colours are worked out anew on each change.
void TerminalChannelManager::on_channelFlashingChanged(bool flashOn)
{
    Q_UNUSED(flashOn)
    updateChannelDisplay(senderChannel(), -1);
}

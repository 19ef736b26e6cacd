// Operator devices: their keys, encoders, handset placement, the global hang-up, device channels
// going up and down, and the device session status.
#include "manager/terminalchannelmanager.h"
#include "gui/plaintooltip.h"

#include "log/onepassargs.h"

#include <QColor>
#include <QLabel>
#include <QStyle>
#include <QTimer>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "manager/logtexts.h"
#include "vexadevicehelpers.h"
#include "zurvbutton.h"

using namespace P1Protocol;

namespace {

// Null counts as not up, so the result of a lookup that may find nothing can be passed straight
// in, as encoderColourOf and extraListeners do.
bool isUpDevice(const TerminalChannel* c)
{
    return c && c->lastStatus.sigStatus == CS_UP;
}

// Dereferences without a check: callers must have ruled out a null channel first.
QString deviceAddress(const TerminalChannel* c)
{
    return c->calledAddress(false, -1, true);
}

} // namespace

// ---- device keys -------------------------------------------------------------------------------

QList<TerminalChannel*> TerminalChannelManager::intercomChannelsForPttDevice(TerminalChannel* device) const
{
    QList<TerminalChannel*> result;
    if (!device)
        return result;
    // With this setting at 2 a handset's key is the hang-up key of intP1SessionInfo_ButtonStatus,
    // so it opens no intercom. A press that found nothing to hang up still reaches deviceKeyPress,
    // but can then key radios only.
    if (generalSettings.GlobaHangupOnPtt == 2 && vexaNameIsHandset(deviceAddress(device), false))
        return result;
    // Assignments are looked up by the decimal text of the device's channel id, so channel 12 is
    // searched for as "12".
    const QString id = QString::number(device->channelId);
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP_RADIO && c->isUsable() && c->vexaPttList().contains(id))
            result << c;
    return uniqueChannelList(result);
}

// Works on changes, not on states: the new flags are compared with the last ones stored for the
// same button. Bit 0x04 only restyles the device's label, bit 0x01 is the key itself and ends in
// deviceKeyPress. When a found channel leads to a false result, the record has already been stored
// here with setSessionInfo.
bool TerminalChannelManager::intP1SessionInfo_ButtonStatus(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
        return true;
    const VexaButtonStatus previous = channel->buttonStatusById.value(rec.buttonId);
    // XOR leaves just the bits that differ. Previous 0x01 and new 0x05 give 0x04: the label is
    // restyled, but the key, held down before and after, is not pressed again.
    const quint8 changed = previous.flags ^ rec.buttonFlags;
    const bool pressed = rec.buttonFlags & 0x01;
    const QString address = deviceAddress(channel);

    if (changed & 0x04) {
        channel->setSessionInfo(rec, true, 0);
        const VexaButtonStatus now{rec.buttonId, rec.buttonFlags, quint8(rec.colourPresent), rec.r, rec.g, rec.b};
        // State 6 stands for all PTT buttons down and 2 for the rest; the value only picks the
        // icon suffix and the word in the log.
        const quint8 state = channel->pttButtonsAllDown(now) ? 6 : 2;
        if (auto* label = qobject_cast<QLabel*>(channel->widget)) {
            label->setProperty("vexa_devicetype",
                               getVexaIconName(address, true, QString(), QStringLiteral("images")) + vexaButtonStatusSuffix(state));
            // Qt does not re-evaluate style sheet selectors when a dynamic property changes.
            // Without unpolish and polish the label would keep its old icon.
            label->style()->unpolish(label);
            label->style()->polish(label);
            label->update();
        }
        vexaInfoTimer->start();
        log(QStringLiteral("  P1SessionInfo: PTT %1 changed status to %2")
                .arg(address, state == 2 ? QStringLiteral("Up") : QStringLiteral("AllDown")));
    }
    // A report that leaves bit 0x01 as it was ends here, so repeated reports of a held key do not
    // key the radios again.
    if (!(changed & 0x01))
        return true;
    emit cancelScreensaver();

    // The order of the conditions matters: globalHangup acts as soon as it is called, so it stands
    // last and runs only for a handset key going down. A result of 0 means there was nothing to
    // hang up, and the press goes on as an ordinary PTT. The release is not caught here.
    if (generalSettings.GlobaHangupOnPtt == 2 && pressed && vexaNameIsHandset(address, false) && globalHangup() != 0)
        return true;

    // Two headsets share one position and B has precedence over A. Each key's press and release
    // call muxSetTalker with opposite flags, so the release reverses what the press did to the
    // other headset's microphone.
    if (dualHeadsetMode == 2 && muxPairA && muxPairB) {
        if (channel == muxPairB) {
            // During a call B's key only switches who talks. The record is stored by hand and the
            // method returns before deviceKeyPress, so the key neither transmits on a radio nor
            // starts an intercom call.
            const QList<TerminalChannel*> calls = activeCallChannels(false, true);
            if (!calls.isEmpty()) {
                channel->setSessionInfo(rec, true, 0);
                for (TerminalChannel* call : calls)
                    muxSetTalker(call, muxPairB, !pressed, false);
                muxSetTalker(muxPairA, muxPairB, !pressed, false);
                return false;
            }
            // No call: the key hands the talking over for whatever comes next.
            const int first = int(muxPairA->channelId);
            const int second = int(muxPairB->channelId);
            const int talker = pressed ? second : first;
            // Channels whose talker is either half of the pair follow the key. With A as channel
            // 12 and B as channel 15, a press sets them to 15 and the release back to 12; channels
            // assigned to some third device are left alone.
            for (TerminalChannel* c : channelList())
                if (!c->isDeviceChannel() && c->kind != CT_FILE && (c->vexaTalker() == first || c->vexaTalker() == second))
                    c->setVexaTalker(talker);
            if (pressed)
                muxSetTalker(muxPairB, muxPairA, true, false);
            muxSetTalker(muxPairA, muxPairB, !pressed, false);
            // On release the talker is A's id, so A's radios get A back as their PTT device too.
            // The key change then still goes on to deviceKeyPress.
            if (!pressed)
                for (TerminalChannel* radio : radiosForPttDeviceChannel(muxPairA, true)) {
                    muxSetTalker(radio, muxPairB, true, false);
                    radio->setVexaPtt(talker);
                }
        } else if (channel == muxPairA) {
            // While B holds the same button down, a change of A's key is recorded but keys
            // nothing.
            if (muxPairB->buttonStatusById.value(rec.buttonId).flags & 0x01) {
                channel->setSessionInfo(rec, true, 0);
                return false;
            }
            muxSetTalker(muxPairB, muxPairA, !pressed, false);
        }
    }
    return deviceKeyPress(channel, rec, pressed);
}

// Radios come first and intercoms are the fallback. The device's assigned channels are filtered by
// button, the radios are keyed or released one by one, and the counts gathered on the way decide
// whether a warning sounds, the work is done or the intercoms get the key. Both press and release
// take this path, and the result is always true.
bool TerminalChannelManager::deviceKeyPress(TerminalChannel* device, const P1InfoChannel& rec, bool pressed)
{
    const QString address = deviceAddress(device);
    auto keyedByButton = [&](TerminalChannel* c, const char* what) {
        if (!device->hasVexaButtons(1))
            return true;
        // For a member of a BSS group the button list is read from the group's switch radio, not
        // from the member. A device without such buttons keys everything assigned to it.
        const TerminalChannel* listOwner = c->isBssOn() && c->bssGroupSwitchRadio ? c->bssGroupSwitchRadio : c;
        if (listOwner->vexaPttButtonList(device->channelId, false).contains(rec.buttonId))
            return true;
        log(OnePass(QStringLiteral("  P1SessionInfo: PTT %1 assigned to %2 '%3' but not button %4"), address,
                    QLatin1String(what), c->title(true, true), rec.buttonId));
        return false;
    };
    QList<TerminalChannel*> intercoms;
    for (TerminalChannel* c : intercomChannelsForPttDevice(device))
        if (keyedByButton(c, "ggs"))
            intercoms << c;
    QList<TerminalChannel*> radios;
    for (TerminalChannel* c : radiosForPttDeviceChannel(device, false))
        if (keyedByButton(c, "radio"))
            radios << c;
    log(OnePass(QStringLiteral("  P1SessionInfo: radios for PTT %1: %2"), address, radios.size()));

    bool runIntercom = false;
    // With no radio and no intercom the operator hears the signal on the press only; the release
    // stays silent.
    if (radios.isEmpty()) {
        log(QStringLiteral("  P1SessionInfo: no active Radios for PTT %1").arg(address));
        if (intercoms.isEmpty()) {
            if (pressed)
                playAcousticSignal(4, false);
            return true;
        }
        runIntercom = true;
    } else {
        // -1 means no group is preferred and members of every group may key. The loop does not
        // stop at a match, so with several candidates the last one in the list decides.
        int preferredGroup = -1;
        for (TerminalChannel* r : radios)
            if (r->isBssOn() && r->radioBssActive() && r->bssGroupSwitchRadio && r->bssGroupSwitchRadio->isBssPrioOn())
                preferredGroup = r->bssGroupSwitchRadio->radioGroupID();
        // The first three counters grow on a press only. "handled" is set on press and release
        // alike, once a radio has passed the transmitter, device and permission checks, even if it
        // is then skipped in favour of another group member.
        int notTaken = 0;
        int taken = 0;
        int blocked = 0;
        bool handled = false;
        for (TerminalChannel* r : radios) {
            if (r->logicStateTx() != ZURV::LogicM || !pttDeviceUsable(r)) {
                if (pressed)
                    ++notTaken;
                continue;
            }
            if (!pttAllowed(r)) {
                if (pressed)
                    ++notTaken;
                continue;
            }
            handled = true;
            if (pressed) {
                // Skipped without raising notTaken: leaving out a radio of a group that is not
                // preferred is a normal choice and must not cause the refusal signal.
                if (r->isBssOn() && preferredGroup >= 0 && r->radioGroupID() != preferredGroup)
                    continue;
                if (r->isBssOn() && r->bssGroupSwitchRadio) {
                    // The transmitter the operator chose for the group keys alone while it can.
                    TerminalChannel* master = r->bssGroupSwitchRadio;
                    TerminalChannel* preferred = master->bssPreferredTxPartner;
                    // A preferred transmitter that has dropped out is forgotten on the group's
                    // switch radio as well. Otherwise every other member would be skipped below in
                    // favour of one that cannot transmit.
                    if (preferred && preferred->logicStateTx() != ZURV::LogicM) {
                        log(QStringLiteral("  P1SessionInfo: forgetting inactive preferred tx %1")
                                .arg(preferred->title(true, true)));
                        master->setBssPreferredTx(nullptr, true);
                        preferred = nullptr;
                    }
                    if (preferred && preferred != r) {
                        log(QStringLiteral("  P1SessionInfo: skip %1, preferred is %2")
                                .arg(r->title(true, true), preferred->title(true, true)));
                        continue;
                    }
                    // With a carrier spacing of 0 only the active member transmits. With any other
                    // spacing the inactive members are keyed along with it.
                    if (!r->radioBssActive() && master->carrierSpacing() == 0) {
                        log(QStringLiteral("  P1SessionInfo: skip %1, not active").arg(r->title(true, true)));
                        continue;
                    }
                }
                if (pttBlockedByOtherPosition(r)) {
                    ++blocked;
                    continue;
                }
                // Moves the microphone from the device that keyed this radio last to the one
                // pressed now. A device that is no talker itself is represented by the radio's
                // assigned talker. This has to run before setVexaPtt below, because it reads the
                // previous PTT device from the radio.
                if (generalSettings.RadioMuxPttTalker) {
                    TerminalChannel* ptt = findDeviceChannel(r->vexaPtt(), 0);
                    TerminalChannel* a = ptt && ptt->isTalkerDevice() ? ptt : findDeviceChannel(r->vexaTalker(), 2);
                    TerminalChannel* b = device->isTalkerDevice() ? device : findDeviceChannel(r->vexaTalker(), 2);
                    if (a != b) {
                        muxSetTalker(r, a, true, false);
                        if (r->logicStatePtt() == ZURV::LogicM)
                            muxSetTalker(r, b, false, false);
                    }
                }
                r->setVexaPtt(int(device->channelId));
                // An intercom radio is keyed by setting up its call, other radios by pttOn. If its
                // PTT state is already something other than LogicNone, no second call is started,
                // yet the radio still counts as taken. One that is in LogicS with a linked
                // incoming leg counts as blocked.
                if (r->kind == CT_SIP_RADIO) {
                    if (r->logicStatePtt() == ZURV::LogicNone) {
                        if (r->logicState() == ZURV::LogicS && !r->linkedRx.isEmpty()) {
                            ++blocked;
                            continue;
                        }
                        activateChannel(r, 0, QString());
                    }
                } else {
                    pttOn(r, 0);
                }
                ++taken;
                // The other radios of a retransmission are keyed with this one. The follower mark
                // is set before pttOn and, on release, cleared only after pttOff, so it is in
                // place during both calls.
                if (r->retranslateMode() != 0)
                    for (TerminalChannel* other : otherRadioChannels(r, true)) {
                        other->setProperty("retransFollower", true);
                        pttOn(other, 0);
                    }
                if (r->bssGroupSwitchRadio)
                    r->bssGroupSwitchRadio->setVexaPtt(int(device->channelId));
            } else {
                if (r->kind == CT_SIP_RADIO) {
                    // An intercom call with linked legs outlives the key: it is neither hung up
                    // nor loses its PTT device.
                    if (r->linkedRx.isEmpty() && r->linkedTx.isEmpty()) {
                        r->setVexaPtt(-1);
                        deactivateChannel(r, 16, false, 0);
                    }
                } else {
                    pttOff(r, 0);
                }
                if (r->retranslateMode() != 0)
                    for (TerminalChannel* other : otherRadioChannels(r, true)) {
                        pttOff(other, 0);
                        other->setProperty("retransFollower", false);
                    }
                if (r->bssGroupSwitchRadio)
                    r->bssGroupSwitchRadio->setVexaPtt(-1);
            }
        }
        // A single blocked radio decides the outcome, even if others were keyed. With one taken
        // and one blocked, signal 5 sounds and the intercoms are not tried.
        if (blocked > 0) {
            playAcousticSignal(5, false);
            return true;
        }
        // Radios were refused and none was keyed. Example: two radios without a transmitter give
        // notTaken 2, taken 0 and handled false, so an assigned intercom gets the key, and without
        // one signal 4 sounds. If a radio had passed the checks, the key is used up and the
        // intercoms stay untouched.
        if (notTaken > 0 && taken == 0) {
            if (intercoms.isEmpty()) {
                playAcousticSignal(4, false);
                return true;
            }
            if (handled)
                return true;
            runIntercom = true;
        } else if (!handled) {
            // This is the way a release reaches the intercoms: notTaken stays 0 on a release, so a
            // key whose press fell through to the intercom must be let through here to end what it
            // started.
            runIntercom = !intercoms.isEmpty();
        }
    }
    if (!runIntercom)
        return true;

    log(OnePass(QStringLiteral("  P1SessionInfo: ggs for PTT %1: %2"), address, intercoms.size()));
    // Counts the intercoms for which the key had a meaning, not just those that changed state; 0
    // at the end gives the operator the warning signal.
    int counted = 0;
    for (TerminalChannel* c : intercoms) {
        const ZURV::ButtonLogicState state = c->logicState();
        const bool free = c->calledStatus(0) != 1 && c->calledStatus(0) != 7;
        if (c->pttTakesEffectAtOnce()) {
            // A radio-access call on the intercom: the key opens and closes the squelch.
            log(QStringLiteral("  P1SessionInfo: SQL %1 to %2")
                    .arg(pressed ? QStringLiteral("ON") : QStringLiteral("OFF"), c->title(true, true)));
            setRadioSquelch(c, pressed ? 2 : 1);
            ++counted;
        } else if (c->alerting()) {
            // A press while the intercom is alerting answers the first linked leg. The leg is
            // marked as awaiting confirmation before it is activated, and a leg that is still
            // LogicWSA with an incoming status is left as it is.
            if (pressed && !c->linkedRx.isEmpty()) {
                TerminalChannel* linked = c->linkedRx.first();
                if (!(linked->logicState() == ZURV::LogicWSA && linked->lastStatus.sigStatus == CS_INCOMING)) {
                    setConfirmationPending(linked, true);
                    activateChannel(linked, 0, QString());
                }
            }
            ++counted;
        } else if (pressed) {
            // Half-duplex in an established call: the key only turns the direction, with opposite
            // flags for talker and listener. The release swaps both flags back and the call itself
            // stays up.
            if (c->halfduplex() && state == ZURV::LogicS) {
                muxSetTalker(c, findDeviceChannel(c->vexaTalker(), 2), false, false);
                muxSetListener(c, findDeviceChannel(c->vexaListener(), 1), true, true);
                c->requestVad(2);
                ++counted;
            } else if (c->isSimplex() && (state == ZURV::LogicNone || state == ZURV::LogicErr) && free) {
                activateChannel(c, 0, QString());
                ++counted;
            } else if (!c->isSimplex() && !c->halfduplex()) {
                if ((state == ZURV::LogicNone || state == ZURV::LogicErr) && free)
                    activateChannel(c, 0, QString());
                else if (state == ZURV::LogicS || state == ZURV::LogicWSA)
                    deactivateChannel(c, 16, false, 0);
                ++counted;
            }
        } else {
            if (c->halfduplex() && state == ZURV::LogicS) {
                muxSetListener(c, findDeviceChannel(c->vexaListener(), 1), false, true);
                muxSetTalker(c, findDeviceChannel(c->vexaTalker(), 2), true, false);
                c->requestVad(1);
                ++counted;
            } else if (c->isSimplex() && (state == ZURV::LogicS || state == ZURV::LogicWSA || state == ZURV::LogicWSD)) {
                c->setAutoRedial(false);
                deactivateChannel(c, 16, state == ZURV::LogicWSD, 0);
                ++counted;
            } else if (!c->isSimplex() && !c->halfduplex()) {
                ++counted;
            }
        }
    }
    if (counted == 0)
        playAcousticSignal(4, false);
    return true;
}

// Tells whether the channel has a device to talk into. With IgnoreHasVexas set the answer is yes
// before the channel is even looked at, so null passes too; otherwise null and kinds other than
// radio and SIP are refused.
bool TerminalChannelManager::pttDeviceUsable(TerminalChannel* channel) const
{
    if (terminalSettings.IgnoreHasVexas)
        return true;
    if (!channel || !(isRadioKind(channel) || channel->kind == CT_SIP))
        return false;
    return findDeviceChannel(channel->vexaTalker(), 2) != nullptr;
}

// The common filter of globalHangup and firstQueuedCall. Monitoring, intercepted and alarm calls,
// and calls linked to another leg, are out of reach of the hang-up key. The channel must not be
// null.
bool TerminalChannelManager::globalHangupReaches(const TerminalChannel* c) const
{
    if (c->kind != CT_SIP || c->isEavesdrop() || c->isIntercept() || c->alarmCall || c->alarmCallback)
        return false;
    if (!c->linkedRx.isEmpty() || !c->linkedTx.isEmpty())
        return false;
    // All three low mode bits must be set for the exemption: mode 0x0F gives 7 and is spared, mode
    // 0x05 gives 5 and can be hung up.
    if (c->isSessionChannel && (c->lastStatus.mode & 7) == 7)
        return false;
    // A call on a training intercom is the intercom's, not a telephone call to hang up.
    return !(c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_SIP_RADIO);
}

// Takes the calls in the order of indirectCalls and returns the first live one the hang-up may
// reach, or null. Overridden calls and those with a circular list are passed over.
TerminalChannel* TerminalChannelManager::firstQueuedCall() const
{
    for (TerminalChannel* c : indirectCalls)
        if (c->isSessionChannel && c->logicState() != ZURV::LogicNone && !c->overridingOwner && !c->hasCircularList() &&
            globalHangupReaches(c))
            return c;
    return nullptr;
}

// Returns how many calls were found, not how many were ended. The device key handler needs only
// the difference between zero and non-zero, to know whether the press is used up.
int TerminalChannelManager::globalHangup()
{
    // While a conference is being held the hang-up ends it as a whole: every member's call and
    // the mode, which would otherwise put the next call into it.
    const int conferenceCalls = addToConferenceMode && !keepConferencesOnCreateOff ? endAddToConference() : -1;
    QList<TerminalChannel*> collected;
    int counted = 0;
    for (TerminalChannel* c : channelList()) {
        if (!globalHangupReaches(c))
            continue;
        // Missed and rejected calls and redial are cleared on every channel in reach, idle ones
        // included. That is why the test for an ended conference comes after these lines and not
        // before the loop.
        c->resetMissedCalls();
        c->resetRejectedCalls();
        c->setAutoRedial(false);
        if (conferenceCalls >= 0)
            continue;
        // A session channel counts in any state, a channel without a parent only in LogicS or
        // LogicWSA.
        const bool counts = c->isSessionChannel || (!c->parentChannel && (c->logicState() == ZURV::LogicS ||
                                                                            c->logicState() == ZURV::LogicWSA));
        if (!counts)
            continue;
        ++counted;
        // A circular call is ended through its own button, at once. The others are only collected,
        // because just one of them is hung up below. An overridden call is counted but left alone.
        if (c->hasCircularList())
            c->buttonClicked();
        else if (!c->overridingOwner)
            collected << c;
    }
    if (conferenceCalls >= 0)
        return conferenceCalls;
    std::sort(collected.begin(), collected.end(), [this](TerminalChannel* a, TerminalChannel* b) {
        return channelSessionId(a, false, false) < channelSessionId(b, false, false);
    });
    // One press ends one collected call. With session ids 4, 9 and 11 the highest, 11, is hung up;
    // in add-to-conference mode it is the lowest, 4. The return value is 3 in both cases, and the
    // next press takes the next call.
    if (!collected.isEmpty())
        deactivateChannel(addToConferenceMode ? collected.first() : collected.last(), 16, false, 0);
    return counted;
}

// ---- encoders ----------------------------------------------------------------------------------

quint32 TerminalChannelManager::encoderColourOf(TerminalChannel* speaker) const
{
    if (!isUpDevice(speaker))
        return 0x000000;
    // The speaker's last mute report, whatever volume reports came after it.
    const auto mute = speaker->infoByKind.constFind(INFO_MUTE_CLICK);
    const bool muted = mute != speaker->infoByKind.cend() && mute->muteClick == 1;
    return muted ? 0x200000 : 0x002000;
}

// Works from both ends: an encoder repaints all four of its lights, while a speaker repaints just
// the one at its own position. Null is accepted, since the sender of a signal may not resolve to a
// channel.
void TerminalChannelManager::updateEncoderLeds(TerminalChannel* device)
{
    if (!device || !p1)
        return;
    if (!device->isSpeaker()) {
        if (!deviceAddress(device).contains(QLatin1String("Encoder")) || !isUpDevice(device))
            return;
        const uint session = channelSessionId(device, false, false);
        // Positions run from 1 to 4. One without a speaker yields null and therefore a dark light,
        // which also clears a colour left from before.
        for (int p = 1; p <= 4; ++p)
            p1->sendButtonRgb(p1->nextCommandId(), session, uchar(p),
                                       QColor::fromRgb(encoderColourOf(deviceChannelAtPosition(p, false))));
        return;
    }
    TerminalChannel* encoder = encoderChannel(-1, true);
    if (!encoder)
        return;
    const int p = getVexaDevicePosition(device->deviceName(), false);
    p1->sendButtonRgb(p1->nextCommandId(), channelSessionId(encoder, false, false), uchar(p),
                               QColor::fromRgb(encoderColourOf(device)));
    // Forgets that this knob was given the speaker's volume. The next report from the knob then
    // fetches the speaker's stored value in intP1SessionInfo_EncoderStatus instead of overwriting
    // it.
    encoderPositionsSent.remove(p);
}

bool TerminalChannelManager::intP1SessionInfo_EncoderClick(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
        return true;
    // A click on an encoder knob mutes the device at the knob's position.
    TerminalChannel* target = deviceChannelAtPosition(rec.encoderClick >> 4, true);
    if (target && p1)
        p1->sendMute(p1->nextCommandId(), channelSessionId(target, false, false));
    emit cancelScreensaver();
    return true;
}

bool TerminalChannelManager::intP1SessionInfo_MuteClick(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
        return true;
    TerminalChannel* encoder = encoderChannel(-1, true);
    if (!encoder || !p1)
        return true;
    const int position = getVexaDevicePosition(channel->deviceName(), false);
    // The colour is taken from the incoming record, not from encoderColourOf, which reads the last
    // mute report stored on the channel.
    const QColor colour = rec.muteClick ? QColor(0x20, 0, 0, 255) : QColor(0, 0x20, 0, 255);
    p1->sendButtonRgb(p1->nextCommandId(), channelSessionId(encoder, false, false), uchar(position),
                               colour);
    emit cancelScreensaver();
    return true;
}

// Keeps speaker volume and encoder knob in step in both directions. encoderPositionsSent holds the
// positions whose knob already has the speaker's value; until then a knob's report is not passed
// on, or its start value would replace the speaker's volume.
bool TerminalChannelManager::intP1SessionInfo_EncoderStatus(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
        return true;
    if (channel->isSpeaker()) {
        TerminalChannel* encoder = encoderChannel(-1, true);
        // The encoder's set-up list stays known when its knobs report after it.
        const bool hasSetInfo = encoder && !encoder->infoByKind.value(INFO_ENCODER_SET).encoderEntries.isEmpty();
        if (encoder && hasSetInfo && p1) {
            const int p = getVexaDevicePosition(channel->deviceName(), false);
            if (!encoderPositionsSent.contains(p))
                log(QStringLiteral("  P1SessionInfo: init encoder value from speaker %1").arg(p));
            // The first status byte is not forwarded; the position derived from the speaker's name
            // addresses the knob instead. A negative position is never remembered as sent.
            p1->sendEncoderValue(p1->nextCommandId(), channelSessionId(encoder, false, false),
                                          uchar(p), 0, rec.encoderStatus[1], rec.encoderStatus[2],
                                          rec.encoderStatus[3], false);
            if (p >= 0)
                encoderPositionsSent.insert(p);
        }
    } else if (vexaNameIsEncoder(deviceAddress(channel), false) && p1) {
        // The high four bits give the knob's position, so 0x20 belongs to the speaker at position
        // 2.
        const int id = rec.encoderStatus[0] >> 4;
        if (TerminalChannel* speaker = deviceChannelAtPosition(id, true)) {
            if (encoderPositionsSent.contains(id)) {
                p1->sendEncoderValue(p1->nextCommandId(), channelSessionId(speaker, false, false), 0,
                                              0, rec.encoderStatus[1], rec.encoderStatus[2], rec.encoderStatus[3],
                                              false);
            } else {
                // The knob is not yet in step, so its own value is dropped and the speaker's last
                // reported one is sent back to the encoder. If the stored first byte is 0 nothing
                // is sent and the position stays open, so the next report tries again.
                const P1InfoChannel stored = speaker->infoByKind.value(INFO_ENCODER_STATUS);
                if (stored.encoderStatus[0] != 0) {
                    log(QStringLiteral("  P1SessionInfo: init encoder value from speaker %1").arg(id));
                    p1->sendEncoderValue(p1->nextCommandId(), channelSessionId(channel, false, false),
                                                  uchar(id), 0, stored.encoderStatus[1], stored.encoderStatus[2],
                                                  stored.encoderStatus[3], false);
                    encoderPositionsSent.insert(id);
                }
            }
        }
    }
    emit cancelScreensaver();
    return true;
}

// ---- handset placement -------------------------------------------------------------------------

void TerminalChannelManager::moveCallToDevice(TerminalChannel* call, int deviceId)
{
    call->setTemporaryVexaDevices(uint(deviceId), uint(deviceId));
    call->setVexaListener(deviceId);
    call->setVexaTalker(deviceId);
}

// Lifting the handset brings calls to it, and putting it down ends the calls it carries. Lifting
// works in stages, and a later stage runs only if the earlier ones moved nothing: the incoming
// call, running session calls, circular calls, then the other active calls.
bool TerminalChannelManager::intP1SessionInfo_DevPlaceStatus(TerminalChannel* channel, uint cmdID, P1InfoChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
        return true;
    // The last placement of this device, whatever other records came in between.
    const quint8 previous = quint8(channel->property("lastPlaceInd").toUInt());
    // Stored before any check so that each record becomes the basis for the next comparison. A
    // device without the property starts from 0: a first record with bit 0x01 set therefore counts
    // as lifting, one without it changes nothing.
    channel->setProperty("lastPlaceInd", uint(rec.placeInd));
    if (!((previous ^ rec.placeInd) & 0x01) || !vexaNameIsHandset(deviceAddress(channel), false))
        return true;
    emit cancelScreensaver();
    const bool lifted = rec.placeInd & 0x01;
    log(QStringLiteral("  P1SessionInfo: new handset is %1").arg(lifted ? QStringLiteral("up") : QStringLiteral("down")));
    const int d = int(channel->channelId);
    // Conference members and circular calls keep their devices. A simplex call may move or be
    // ended only if it belongs to a parent channel.
    auto movable = [](TerminalChannel* c) {
        return c->conferenceId() <= 0 && !c->hasCircularList() && (!c->isSimplex() || c->parentChannel);
    };
    if (lifted) {
        if (generalSettings.HSASS)
            for (TerminalChannel* c : circularListChannels())
                if (c->vexaListener() != d || c->vexaTalker() != d)
                    c->setTemporaryVexaDevices(uint(d), uint(d));
        int moved = 0;
        if (generalSettings.HSASS || generalSettings.HSAA) {
            // The first linked leg is moved before the call is answered, so the device assignment
            // is in place when the call is activated. Either setting moves it, but only HSAA
            // answers.
            TerminalChannel* incoming = findIncomingIndirectCall(true, nullptr);
            if (incoming && !incoming->linkedRx.isEmpty()) {
                moveCallToDevice(incoming->linkedRx.first(), d);
                ++moved;
                if (generalSettings.HSAA)
                    activateChannel(incoming, 0, QString());
            }
        }
        // Ring-back that was heard elsewhere continues on the handset.
        const auto ringBackToHandset = [this, channel] {
            muxAcousticSignal(1, true);
            voiceEventPlay(1, channel);
        };
        if (moved == 0 && generalSettings.HSASS) {
            for (TerminalChannel* c : channelList())
                if (c->isSessionChannel && c->parentChannel && c->logicState() != ZURV::LogicNone &&
                    c->conferenceId() <= 0 && !c->isSimplex()) {
                    // The assignment is changed on the parent channel, not on the session channel
                    // that was found.
                    moveCallToDevice(c->parentChannel, d);
                    ++moved;
                }
            if (moved == 0) {
                log(QStringLiteral("Processing active circulars..."));
                bool allWaiting = true;
                for (TerminalChannel* circular : circularListChannels()) {
                    if (circular->logicState() == ZURV::LogicNone)
                        continue;
                    QList<TerminalChannel*> group{circular};
                    // The circular call and its members move together; the duplicates are removed
                    // so that no channel is moved or counted twice.
                    group += channelsByButtonId(circular->circularList(), false);
                    for (TerminalChannel* c : uniqueChannelList(group)) {
                        moveCallToDevice(c, d);
                        ++moved;
                        allWaiting = allWaiting && c->logicState() == ZURV::LogicWSA;
                    }
                }
                // Ring-back goes to the handset only if every moved channel is still in LogicWSA;
                // one in another state is enough to prevent it. The test of moved is needed
                // because allWaiting starts as true even with no channel at all.
                if (moved > 0 && allWaiting)
                    ringBackToHandset();
            }
        }
        if (moved == 0 && generalSettings.HSASS) {
            // The second pass, without waiting calls, runs only if the first moved nothing.
            for (bool withWaiting : {true, false}) {
                for (TerminalChannel* c : activeCallChannels(withWaiting, true)) {
                    if (!movable(c) || c->overridingOwner)
                        continue;
                    // The assignment change re-mixes the call.
                    moveCallToDevice(c, d);
                    ++moved;
                    if (c->lastStatus.sigStatus != CS_UP)
                        ringBackToHandset();
                }
                if (moved > 0)
                    break;
            }
        }
    } else {
        if (generalSettings.HSASS)
            for (TerminalChannel* c : circularListChannels())
                if (c->logicState() == ZURV::LogicNone && c->vexaListener() == d && c->vexaTalker() == d)
                    c->restoreTemporaryVexaDevices();
        // Needs no setting: putting the handset down ends calls that both listen and talk on it. A
        // call with just one direction here goes on.
        for (TerminalChannel* c : activeCallChannels(true, true))
            if (movable(c) && c->vexaListener() == d && c->vexaTalker() == d)
                deactivateChannel(c, 16, false, 0);
    }
    // Emitted after calls have been moved or ended, so receivers find the new assignments.
    emit handsetStateChanged(channel);
    return true;
}

// ---- device channels up and down ---------------------------------------------------------------

QList<TerminalChannel*> TerminalChannelManager::channelsInSession(bool keyedOnly) const
{
    return callsInSession(keyedOnly);
}

// True only for a second half, positions 5 to 8, whose first half exists. The first halves at 1 to
// 4 answer false and are treated as ordinary headsets.
bool TerminalChannelManager::isStereoHeadsetHalf(TerminalChannel* device) const
{
    return stereoHeadsetPartner(device) != nullptr;
}

TerminalChannel* TerminalChannelManager::stereoHeadsetPartner(TerminalChannel* device) const
{
    if (!device)
        return nullptr;
    const QString name = device->deviceName();
    if (!name.startsWith(QLatin1String("Headset_#")))
        return nullptr;
    const int position = getVexaDevicePosition(name, false);
    if (position < 5 || position > 8)
        return nullptr;
    // The first half sits four positions lower: Headset_#7 belongs to Headset_#3. Null is returned
    // if there is no such channel.
    return deviceChannelByName(QStringLiteral("Headset_#%1").arg(position - 4), false, QString());
}

// The opposite direction of stereoHeadsetPartner: for a first half such as Headset_#2 it finds
// Headset_#6. The half is added only if it is up and not already among the given devices; null
// entries are skipped.
QList<TerminalChannel*> TerminalChannelManager::extraListeners(const QList<TerminalChannel*>& devices) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* d : devices) {
        if (!d)
            continue;
        // The second half of a stereo headset hears what its first half hears.
        const QString name = d->deviceName();
        const int position = getVexaDevicePosition(name, false);
        if (name.startsWith(QLatin1String("Headset_#")) && position >= 1 && position <= 4)
            if (TerminalChannel* half = deviceChannelByName(QStringLiteral("Headset_#%1").arg(position + 4), false,
                                                             QString()))
                if (isUpDevice(half) && !devices.contains(half))
                    result << half;
    }
    return uniqueChannelList(result);
}

void TerminalChannelManager::on_vexaChannelFirstUp()
{
    updateEncoderLeds(senderChannel());
}

// Re-mixes the running calls when a device appears or vanishes. For each call R and T say whether
// it should be heard and whether it should get a microphone right now; other parts of the mix are
// left as they are. Statuses other than up and down are only logged and end the screensaver.
void TerminalChannelManager::on_vexaChannelUpDown(P1ChannelStatus signallingStatus)
{
    TerminalChannel* D = senderChannel();
    if (!D)
        return;
    const int d = int(D->channelId);
    log(OnePass(QStringLiteral("Vexa ch=%1 s=%2 is %3! Remuxing active sessions...."), deviceAddress(D),
                channelSessionId(D, false, false), p1ChannelStatusName(signallingStatus, false)));
    emit cancelScreensaver();
    const bool down = signallingStatus == CS_DOWN;
    const bool up = signallingStatus == CS_UP;
    if (down || up) {
        const bool stereoHalf = isStereoHeadsetHalf(D);
        TerminalChannel* handset = handsetChannel();
        for (TerminalChannel* C : channelsInSession(false)) {
            bool R = true;
            bool T = true;
            // A radio gets the microphone only while keyed. It is heard only while receiving, if
            // in a BSS group only as the active member, and not while keyed when receive muting is
            // on without self-listening. Example: muting on and PTT held give R false and T true;
            // after release R is true and T false.
            if (C->kind == CT_RADIO) {
                const bool keyed = C->logicStatePtt() == ZURV::LogicM;
                if (C->logicStateRx() != ZURV::LogicM) {
                    R = false;
                    T = keyed;
                } else if (C->isBssOn() && !C->radioBssActive()) {
                    R = false;
                    T = keyed;
                } else if (generalSettings.MuteRxOnRadioPtt <= 0 || C->selfListening()) {
                    T = keyed;
                } else {
                    R = !keyed;
                    T = keyed;
                }
            }
            if (down) {
                // Only calls that really had the lost device in their mix are touched. It is
                // unlinked (2) together with its second headset half before the assigned listener
                // is linked (1).
                if (R && mixedChannels(C, C->activeSubchannelIdRx(true, true)).contains(D)) {
                    muxChannelToChannel(C, D, 2, true, true, -127.0f, 0);
                    muxChannel2(C, extraListeners({D}), 2, true, true, -127.0f, 0);
                    muxChannelToChannel(C, findDeviceChannel(C->vexaListener(), 1), 1, true, true, -127.0f, 0);
                }
                // The same for the microphone, with the order of channels reversed: the device is
                // now the source and the call the destination.
                if (T && channelsMixedWith(C, C->activeSubchannelId(true)).contains(D)) {
                    muxChannelToChannel(D, C, 2, false, false, -127.0f, 0);
                    muxChannelToChannel(findDeviceChannel(C->vexaTalker(), 2), C, 1, false, false, -127.0f, 0);
                }
                continue;
            }
            // With HSASS on and a different handset present, telephone calls are not drawn to the
            // new device.
            if (generalSettings.HSASS && handset && handset != D && C->kind == CT_SIP)
                continue;
            if (R) {
                const int listener = C->vexaListener();
                // The new device takes a call assigned to it, or one without an assignment if it
                // is the first default device. The fallback -1 keeps an empty default list from
                // matching a real channel id.
                if (listener == d || (listener < 0 && defaultPlayDeviceIds.value(0, -1) == d)) {
                    if (TerminalChannel* L = findDeviceChannel(listener, 1)) {
                        // All devices heard so far are unlinked first, the configured listener
                        // too, so that the call does not play in two places. L may be among them
                        // and is linked again right after.
                        for (TerminalChannel* heard : mixedChannels(C, C->activeSubchannelIdRx(true, true)))
                            if (heard->isDeviceChannel())
                                muxChannelToChannel(C, heard, 2, true, true, -127.0f, 0);
                        if (TerminalChannel* kept = deviceChannelByName(terminalSettings.VexaListenerName, false, QString()))
                            muxChannelToChannel(C, kept, 2, true, true, -127.0f, 0);
                        muxChannelToChannel(C, L, 1, true, true, -127.0f, 0);
                        if (!(splitMode && C->splitAllowed()))
                            muxChannel2(C, extraListeners({L}), 1, true, true, -127.0f, 0);
                    }
                }
                // The assignment names the first half of a stereo headset, so a second half coming
                // up does not match the test above. It is linked here if its partner is the
                // listener or already in the mix. A call that may be split in split mode is left
                // out.
                if (stereoHalf && !(splitMode && C->splitAllowed())) {
                    TerminalChannel* P = stereoHeadsetPartner(D);
                    if (P && (C->vexaListener() == int(P->channelId) || mixedChannels(C, C->activeSubchannelIdRx(true, true)).contains(P)))
                        muxChannelToChannel(C, D, 1, true, true, -127.0f, 0);
                }
            }
            if (T) {
                const int talker = C->vexaTalker();
                if (talker == d || (talker < 0 && defaultTalkDeviceIds.value(0, -1) == d)) {
                    if (TerminalChannel* K = findDeviceChannel(talker, 2)) {
                        // Other microphones are removed before K is linked; unlike in the
                        // listening loop, K itself is spared.
                        for (TerminalChannel* mixed : channelsMixedWith(C, C->activeSubchannelId(true)))
                            if (mixed->isDeviceChannel() && mixed != K)
                                muxChannelToChannel(mixed, C, 2, false, false, -127.0f, 0);
                        if (TerminalChannel* kept = deviceChannelByName(terminalSettings.VexaTalkerName, false, QString()))
                            muxChannelToChannel(kept, C, 2, false, false, -127.0f, 0);
                        muxChannelToChannel(K, C, 1, false, false, -127.0f, 0);
                    }
                }
            }
        }
        if (stereoHalf)
            emit vexaStereoHeadsetDied(D, down);
        // Presence is signalled only when it flips: a further headset going up while one is known
        // to be present emits nothing. Second halves of stereo headsets do not count.
        if (vexaNameIsHeadset(deviceAddress(D), false) && !stereoHalf &&
            ((up && !dualHeadsetPresent) || (down && dualHeadsetPresent))) {
            dualHeadsetPresent = up;
            emit vexaDualHeadsetPresenceChanged(D, up);
            updateEncoderLeds(D);
            if (down)
                return;
        } else {
            updateEncoderLeds(D);
            if (down)
                return;
        }
        // Reached only when a device came up, since both branches above return on a loss.
        if (d == roomDocumentorId || D->isDocumentationTarget())
            updateRoomDocumentor();
    }
}

// ---- device session status ---------------------------------------------------------------------

bool TerminalChannelManager::intP1SessionStatus_Audio(TerminalChannel* channel, uint cmdID, P1StatusChannel rec)
{
    channel = handlerChannel(channel, cmdID, rec.session);
    if (!channel)
        return false;
    const QString called = QString::fromUtf8(rec.called);
    const bool changed = channel->lastStatus.called != rec.called || channel->lastStatus.sigStatus != rec.sigStatus;
    if (auto* label = qobject_cast<QLabel*>(channel->widget)) {
        label->setText(QString());
        label->setToolTip(plainToolTip(OnePass(tr("%1 (канал %2)"), channel->deviceDisplayName(), channel->channelId)));
        // The called address may be empty; the caller's then supplies the icon. Statuses without a
        // suffix of their own show the plain icon.
        const QString address = called.isEmpty() ? QString::fromUtf8(rec.caller) : called;
        QString suffix;
        if (rec.sigStatus == CS_INCOMING_FREE)
            suffix = QStringLiteral("-free");
        else if (rec.sigStatus == CS_DOWN || rec.sigStatus == CS_ERROR)
            suffix = QStringLiteral("-red");
        else if (rec.sigStatus == CS_UP)
            suffix = QStringLiteral("-green");
        label->setProperty("vexa_devicetype", getVexaIconName(address, true, QString(), QStringLiteral("images")) + suffix);
        label->style()->unpolish(label);
        label->style()->polish(label);
        label->update();
    }
    // CS_NONE refreshes the label only: nothing is stored and the pending command stays
    // registered.
    if (rec.sigStatus == CS_NONE)
        return true;
    if (rec.sigStatus == CS_DESTROYED) {
        channel->setLogicState(ZURV::LogicNone);
        channel->setSessionStatus(rec, {});
        removePendingCommand(cmdID);
        unregisterPendingCommands(channel);
        removeSession(rec.session);
    } else {
        // Read before setSessionStatus overwrites it; the test for a repeated "up" below depends
        // on the old value.
        const quint8 storedSig = channel->lastStatus.sigStatus;
        channel->setLogicState(ZURV::LogicS);
        removePendingCommand(cmdID);
        addSession(rec.session, channel, rec.channel, joinCallerCalled(QString::fromUtf8(rec.caller), called));
        channel->setSessionStatus(rec, {});
        // A repeated "up" that lists mixer entries, while no channel is mixed with the device
        // locally, points to listeners only. The update timer starts if every entry with a known
        // owner is a monitoring channel or a documentation target; sessions without a known owner
        // do not speak against it.
        if (storedSig == rec.sigStatus && rec.sigStatus == CS_UP && rec.mediaStatus == CS_UP && !rec.mixer.isEmpty() &&
            channelsMixedWith(channel, 0).isEmpty()) {
            bool onlyListeners = true;
            for (const P1MuxEntry& e : rec.mixer) {
                TerminalChannel* owner = sessionChannels.value(e.session, nullptr);
                if (owner && !owner->isMonitoringOnly() && !owner->isDocumentationTarget())
                    onlyListeners = false;
            }
            if (onlyListeners)
                eavesdropUpdateTimer->start();
        }
        if (changed) {
            log(QStringLiteral("  P1SessionStatus: vexa device '%1' changed status to %2")
                    .arg(called, p1ChannelStatusName(rec.sigStatus, true)));
            // A recorder setting may hold the channel number as text. Once the device reports, the
            // number is replaced by its address: "17" on channel 17 becomes the called address.
            // After that the comparison with the number normally no longer matches.
            const QString id = QString::number(channel->channelId);
            if (generalSettings.GDocR == id) {
                generalSettings.GDocR = called;
                log(QStringLiteral("  P1SessionStatus: radio documentor is '%1'").arg(called));
            }
            if (generalSettings.GDocO == id) {
                generalSettings.GDocO = called;
                log(QStringLiteral("  P1SessionStatus: tel documentor is '%1'").arg(called));
            }
            if (generalSettings.GDocRo == id) {
                generalSettings.GDocRo = called;
                log(QStringLiteral("  P1SessionStatus: room documentor is '%1'").arg(called));
            }
            if (rec.sigStatus == CS_UP) {
                // Runs from the event loop 50 ms later, after this handler has finished. With this
                // object as context the call is dropped if the manager is gone by then.
                if (int(channel->channelId) == roomDocumentorId || channel->isDocumentationTarget())
                    QTimer::singleShot(50, this, &TerminalChannelManager::updateRoomDocumentor);
                if (terminalSettings.ShowTitle && called.contains(QLatin1String("Aux_Control_B")))
                    applicationTitle = tr("ЗУРВ") + QLatin1Char(' ') + tr("ЖОВ");
            }
        }
    }
    // Also reached for a destroyed session, because the change was determined before the branches.
    if (changed)
        vexaInfoTimer->start();
    return true;
}

/*
 * Applies status and info reports to a channel: it stores them, then turns what changed into
 * timestamps, button lamps, logic states and signals. setSessionStatus() compares a report with
 * lastStatus, so many of its branches react to a transition rather than to a level, and the old
 * values must be read before the new report is stored. setSessionInfo() files a report under
 * several keys, which findInfo() and infoOf() look up later, and then acts on its kind. The two
 * meet in statusBySession, where the info side finds the channel number that belongs to a session.
 */
#include "channel/terminalchannel.h"

#include <QSet>
#include <QTimer>

#include "channel/terminalchannellocal.h"
#include "zurvbutton.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttontx.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;

namespace {

// Reduces the mixer list to its session ids, so two reports can be compared as sets; order and
// repeated entries drop out.
QSet<quint32> mixerSessions(const P1StatusChannel& status)
{
    QSet<quint32> ids;
    for (const P1MuxEntry& e : status.mixer)
        ids.insert(e.session);
    return ids;
}

} // namespace

// ---- session status and info -------------------------------------------------------------------

void TerminalChannel::setSessionStatus(const P1StatusChannel& status, const QList<P1CID>& txMixedSessions)
{
    // These snapshots describe the state before this report. They must be taken before lastStatus
    // is overwritten below, or every transition test would compare the report with itself.
    const bool wasOnHold = isOnHold();
    const quint8 prevMedia = lastStatus.mediaStatus;
    const quint8 prevSig = lastStatus.sigStatus;
    const QSet<quint32> oldSet = mixerSessions(lastStatus);
    const QSet<quint32> newSet = mixerSessions(status);
    const QSet<quint32> added = QSet<quint32>(newSet).subtract(oldSet);
    // The union of old and new, so sessions that stayed mixed are included too: old {1,2} and new
    // {2,3} give added {3} and affected {1,2,3}.
    const QSet<quint32> affected = QSet<quint32>(oldSet).unite(added);

    statusByChannel.insert(status.channel, status);
    statusBySession.insert(status.session, status);
    lastStatus = status;
    const quint8 sig = status.sigStatus;
    const quint8 media = status.mediaStatus;

    switch (kind) {
    case 3: {
        // Only the first outgoing signal after CS_NONE opens a session, so later outgoing reports
        // leave the start time and the cleared call times alone.
        if ((sig == CS_OUTGOING || sig == CS_OUTGOING_FREE) && prevSig == CS_NONE && !isSimplex() && !isEavesdrop()
            && !isIntrusion()) {
            sessionStartMs = nowMs();
            sessionStartMono = monotonicNowMs();
            connectedMono = 0;
            autoRedialMs = connectedMs = callStartedMs = callEndedMs = alarmReleasedMs = 0;
        }
        // The connect time is stamped when signalling comes up, and again when media turns active
        // while signalling is already up. A repeated report with nothing changed keeps the earlier
        // stamp.
        if (sig == CS_UP && (prevSig != CS_UP || (activeMedia(media) && !activeMedia(prevMedia)))) {
            connectedMs = nowMs();
            connectedMono = monotonicNowMs();
        }
        // CS_DOWNING ends the call early on a panel channel only; a session channel waits until
        // its media is destroyed.
        const bool ending = media == CS_DESTROYED || (sig == CS_DOWNING && !isSessionChannel);
        if (!isEavesdrop()) {
            // Starting needs media that was CS_NONE before, so media going down and coming back
            // within a call does not count as a second call.
            if (activeMedia(media) && prevMedia == CS_NONE) {
                callStartedMs = nowMs();
                callEndedMs = 0;
                log(QStringLiteral("CALL: started"));
                emit callStarted();
            }
            // An end is reported when media had been down or active before, or when the call was
            // never answered, which covers calls that ended without any media.
            if (ending && (prevMedia == CS_DOWN || activeMedia(prevMedia) || !answered)) {
                callEndedMs = nowMs();
                log(QStringLiteral("CALL: ended"));
                emit callEnded();
            }
        }
        // callStartedMs and callEndedMs are left out on purpose of this reset, so the times of the
        // finished call stay readable afterwards.
        if (sig == CS_DESTROYED || (sig == CS_DOWNING && !isSessionChannel)) {
            sessionStartMs = connectedMs = alarmReleasedMs = 0;
            sessionStartMono = connectedMono = 0;
            heldByPeer = false;
        }
        ZURVButton* b = button();
        if (b && !overridingOwner) {
            // A range test that relies on the numeric order of the CS_ constants: the states from
            // CS_UP to CS_INCOMING_FREE count as live, and outside them both media lamps are off.
            const bool sigLive = sig >= CS_UP && sig <= CS_INCOMING_FREE;
            b->setMediaOn(activeMedia(media) && sigLive);
            b->setMediaErrorOn(media == CS_ERROR && sigLive);
        }
        if (logicState() == ZURV::LogicS) {
            // Hold is derived from media leaving CS_UP during a session; holdStartMs is stamped on
            // that edge only, so further reports while held do not move it.
            if ((media == CS_DOWN || media == CS_OUTGOING || media == CS_INCOMING) && prevMedia == CS_UP) {
                log(QStringLiteral("HOLD: setSessionStatus ON"));
                holdStartMs = nowMs();
                if (b)
                    b->setOnHold(true);
            } else if (media == CS_UP && prevMedia != CS_UP) {
                log(QStringLiteral("HOLD: setSessionStatus OFF"));
                if (b)
                    b->setOnHold(false);
            }
            // Runs after the media test, so when one report drops both media and signalling, the
            // hold mark just set is taken off again.
            if (b && prevSig == CS_UP && sig != CS_UP) {
                log(QStringLiteral("HOLD: setSessionStatus OFF2"));
                b->setOnHold(false);
            }
        } else if (b) {
            b->setOnHold(false);
        }
        // A channel without a widget passes its media state to the channel that is shown for it.
        // The empty first branch keeps sessions with mode 5 from doing so.
        if (!widget) {
            if (isSessionChannel && (status.mode & 7) == 5) {
            } else if (isSessionChannel && parentChannel) {
                parentChannel->setMediaState(media, -1);
            } else if (!isSessionChannel && helpedChannel) {
                helpedChannel->setMediaState(media, -1);
            }
        }
        break;
    }
    case 1:
        if (!radio())
            break;
        // LogicWM and LogicWD are waiting states that a report resolves: WM becomes M once
        // sessions are mixed, WD becomes none. WM with nothing mixed yet keeps waiting.
        if (!txMixedSessions.isEmpty() && logicStateTx() == ZURV::LogicWM)
            setLogicStateTx(ZURV::LogicM);
        else if (logicStateTx() == ZURV::LogicWD)
            setLogicStateTx(ZURV::LogicNone);
        // Receive follows the same rule, but its mixed sessions are looked up from the active
        // receive subchannel instead of being passed in.
        if (!mixedSessions(activeSubchannelIdRx(true, true)).isEmpty() && logicStateRx() == ZURV::LogicWM)
            setLogicStateRx(ZURV::LogicM);
        else if (logicStateRx() == ZURV::LogicWD)
            setLogicStateRx(ZURV::LogicNone);
        break;
    case 6:
        if (auto* g = ggs()) {
            // The receive lamp follows the parent's stored status, while the transmit lamp can
            // light only on a channel without a parent.
            if (!overridingOwner) {
                g->rxButton()->setMediaOn(parentChannel && parentChannel->lastStatus.mediaStatus == CS_UP
                                              && parentChannel->lastStatus.sigStatus == CS_UP,
                                          true);
                g->txButton()->setMediaOn(!parentChannel && media == CS_UP && sig == CS_UP, true);
            }
        } else if (isSessionChannel && parentChannel) {
            parentChannel->setMediaState(media, -1);
        }
        break;
    case 4:
        // Only the step from an empty mixer to a filled one counts, so later mixer changes do not
        // restart the duration timer. With a negative interval the flag is set but no timer runs.
        if (fileName == QLatin1String("alarm_out_siren") && oldSet.isEmpty() && !added.isEmpty()) {
            log(QStringLiteral("OUTALARM_PHASE_3.1: outgoing alarm siren muxed, start duration timer %1 ms")
                    .arg(alarmSignalTimer->interval()));
            alarmSirenTimerStarted = true;
            if (alarmSignalTimer->interval() >= 0)
                alarmSignalTimer->start();
        }
        break;
    case 0:
    case 5:
        // Encoder values and indicators belong to one connection of the device, so they are
        // dropped at every up or down report.
        if (sig == CS_DOWN || sig == CS_UP) {
            lastInfo.encoderStatus[2] = 0;
            deviceIndicators.fill('\0');
            lastInfo.encoderEntries.clear();
        }
        // Three edges are told apart: up to down, down to up, and up from any other state, which
        // is announced as the first up. On a return the cached button and device states are
        // cleared before the signal, so receivers do not read old ones.
        if (sig == CS_DOWN && prevSig == CS_UP) {
            emit vexaChannelUpDown(CS_DOWN);
        } else if (sig == CS_UP && prevSig == CS_DOWN) {
            buttonStatusById.clear();
            deviceStatusById.clear();
            emit vexaChannelUpDown(CS_UP);
        } else if (sig == CS_UP && prevSig != CS_UP) {
            emit vexaChannelFirstUp();
        }
        if (!affected.isEmpty()) {
            P1MuxList sessions;
            for (quint32 id : affected)
                sessions.append(P1MuxEntry{id, 0});
            emit mixerAffectedSessions(sessions);
        }
        break;
    default:
        break;
    }
    // Compared with the value taken at the top, so the signal is sent once per real change,
    // whichever branch caused it.
    if (isOnHold() != wasOnHold)
        emit holdStateChanged(isOnHold());
}

// Packs both ids into one key with the kind in the low 16 bits, so pairs cannot collide: session 5
// with kind 3 gives 5 * 65536 + 3 = 327683.
quint64 TerminalChannel::sessionKindKey(P1CID session, quint16 kind)
{
    return (quint64(session) << 16) | kind;
}

// Session 0 asks for the latest report of that kind from any session. The pointer leads into the
// hash, so use it before another report is stored; null means none was found.
const P1InfoChannel* TerminalChannel::findInfo(quint16 kind, P1CID session) const
{
    if (session == 0) {
        const auto found = infoByKind.constFind(kind);
        return found == infoByKind.cend() ? nullptr : &found.value();
    }
    const auto found = infoBySessionKind.constFind(sessionKindKey(session, kind));
    return found == infoBySessionKind.cend() ? nullptr : &found.value();
}

P1InfoChannel TerminalChannel::infoOf(quint16 kind, P1CID session) const
{
    const P1InfoChannel* found = findInfo(kind, session);
    return found ? *found : P1InfoChannel();
}

// rxTxMode selects the side that radio flags update: 0 both, 1 receive, 2 transmit. Other values
// touch neither button and just end a selcal in progress on a radio.
void TerminalChannel::setSessionInfo(const P1InfoChannel& info, bool storeOnly, int rxTxMode)
{
    infoBySession.insert(info.session, info);
    infoByKind.insert(info.kind, info);
    infoBySessionKind.insert(sessionKindKey(info.session, info.kind), info);
    if (info.kind == INFO_RADIO_FLAGS)
        radioFlagsBySession.insert(info.session, info);
    if (info.kind == INFO_BUTTON_STATUS)
        buttonStatusById.insert(info.buttonId, VexaButtonStatus{info.buttonId, info.buttonFlags,
                                                                quint8(info.colourPresent), info.r, info.g, info.b});
    // Store-only reports feed the lookups but leave lastInfo, lamps and signals as they were.
    if (storeOnly)
        return;
    // The receive lamp is read before it is switched below; the call timing needs the difference
    // between old and new.
    ZURVSubButtonBase* rxButton = rxSubButton();
    const bool prevRx = rxButton && rxButton->alerting();
    lastInfo = info;

    switch (info.kind) {
    case INFO_RADIO_FLAGS: {
        if (!radio() && !ed137())
            break;
        const bool rx = receiveActivity(info);
        if (rxTxMode == 0 || rxTxMode == 2) {
            // Kept before the PTT state changes: the bearing sent at that change reads these flags.
            lastRadioFlags = info;
            if (radio())
                setSelcalInProgress(info.radioFlags2 & 0x30);
            // Bit 0x01 says PTT is on and bit 0x08 picks the state: flags 0x09 give LogicM, 0x01
            // gives LogicMO.
            if (info.radioFlags & 0x01) {
                setLogicStatePtt((info.radioFlags & 0x08) ? ZURV::LogicM : ZURV::LogicMO);
                radioAlertStartMs = 0;
            } else {
                setLogicStatePtt(ZURV::LogicNone);
            }
            txSubButton()->setMediaOn(transmitMediaMark(info), true, false);
            if (rxTxMode == 0)
                rxButton->setMediaOn(rx, false, false);
        } else if (rxTxMode == 1) {
            if (radio())
                setSelcalInProgress(false);
            rxButton->setMediaOn(rx, false, false);
        } else if (radio()) {
            setSelcalInProgress(false);
        }
        if ((rxTxMode == 0 || rxTxMode == 1) && rx != prevRx && logicStateRx() == ZURV::LogicM) {
            if (rx) {
                // Reception that returns while the end delay runs continues the same call, so
                // short gaps do not split it. A new call is started only if PTT is not in LogicM.
                if (rxCallEndDelayTimer->isActive()) {
                    log(QStringLiteral("RX CALL: end call delay timer stop on setSessionInfo"));
                    rxCallEndDelayTimer->stop();
                } else if (logicStatePtt() != ZURV::LogicM) {
                    if (radio())
                        rxCallStartDelayTimer->stop();
                    startRxCall(QStringLiteral("RX CALL: started on setSessionInfo"));
                }
            } else if (rxCallStartedMs > 0) {
                log(QStringLiteral("RX CALL: end call delay timer start on setSessionInfo"));
                rxCallEndDelayTimer->start();
            }
        }
        const auto status = statusBySession.constFind(info.session);
        setLIStatus(info.li, status == statusBySession.cend() ? 0 : status->channel);
        break;
    }
    case INFO_PLAYER:
        // The low two bits must be exactly 2, so flags 2 and 6 match but 3 does not. Listeners are
        // then disconnected, making the signal one-shot, except for the alarm player, whose
        // listeners stay.
        if (kind == 4 && (info.playerFlags & 3) == 2) {
            emit voiceEventPlaybackFinished();
            if (fileName != QLatin1String("alarmplayer"))
                disconnect(this, &TerminalChannel::voiceEventPlaybackFinished, nullptr, nullptr);
        }
        break;
    case INFO_STANDBY:
        if (auto* r = radio()) {
            // Standby is addressed by channel number, which is known only once a status for this
            // session has arrived; until then the report is just stored.
            const auto status = statusBySession.constFind(info.session);
            if (status != statusBySession.cend())
                r->setStandby(status->channel, info.standbyC, true);
        }
        break;
    case INFO_ENCODER_STATUS:
        if (isDeviceChannel()) {
            const QString name = deviceName();
            const quint8 idPrm = info.encoderStatus[0];
            const bool aux = (containsCi(name, "Aux_Control_B") && idPrm == 2)
                             || (containsCi(name, "Aux_Control_C") && idPrm == 1);
            if (aux) {
                const auto previous = auxEncoderStatus;
                auxEncoderStatus = info.encoderStatus;
                // A change in byte 2 takes precedence: if bytes 2 and 3 change together, only the
                // availability signal is sent.
                if (info.encoderStatus[2] != previous[2])
                    emit displayBrightnessAvailable();
                else if (info.encoderStatus[3] != previous[3])
                    emit displayBrightnessChanged(info.encoderStatus[3]);
            } else if (isSpeaker()) {
                // Low byte first: bytes 0x34 and 0x12 give 0x1234.
                speakerControlCode = quint16(info.encoderStatus[0] | (info.encoderStatus[1] << 8));
                speakerControlByte = info.encoderStatus[2];
                emit speakerVolumeChanged(info.encoderStatus[3]);
            }
        }
        break;
    case INFO_VAD:
        setVadActivity(info.vad & 1, info.vad & 2);
        break;
    case INFO_REFER_STATUS:
        applyReferStatus(info);
        break;
    case INFO_MSG:
        if (textOf(info.msg).startsWith(QLatin1String("SAOSESMSGALLOWHANGUP"))) {
            log(QStringLiteral("INALARM_NEW_PHASE_3: incoming alarm call is now allowed to hangup"));
            alarmHangupAllowed = true;
        }
        break;
    default:
        break;
    }
}

void TerminalChannel::applyReferStatus(const P1InfoChannel& info)
{
    const QString address = textOf(info.referAddr);
    const QString desc = textOf(info.referDesc);
    const bool refOwner = info.referState & 1;
    const bool refCompleted = info.referState & 2;
    // A completed refer succeeded if it has no description, or if the description shows both a
    // terminated subscription and 200 OK; a description with just one of them counts as failed.
    const bool ok = refCompleted
                    && (desc.isEmpty()
                        || (desc.contains(QLatin1String("Subscription-State: terminated"))
                            && desc.contains(QLatin1String("200 OK"))));
    emit referStatusChanged(address, refOwner, refCompleted, ok);
}

// The standard radio station's receive and transmit sub-buttons, its receive alerting (priority
// elevation, retransmission on receive), the called status of its subchannels and its frequency.
#include "mainwindow/terminalmain.h"

#include "log/onepassargs.h"

#include <QDateTime>

#include "BSS/source/bssprocessor.h"
#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/generalsettings.h"
#include "core/statustexts.h"
#include "manager/terminalchannelmanager.h"
#include "zurvradiostation.h"

using namespace P1Protocol;

namespace {

constexpr int addressUnavailable = 1;
// The receive indication of the radio's own transmission comes within these times.
constexpr qint64 ownPttEchoMs = 200;
constexpr qint64 followerReleaseEchoMs = 500;

} // namespace

// Depending on the session state, a click opens the session with the transmitter on, cancels a
// pending one, or switches the transmitter within the open session.
void TerminalMain::ui_clickedRadioTx()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIO TX %1").arg(title), 8);
    sendOperatorAction(162, title, tr("ПРД"));
    // The conference console refuses an unreachable radio only where the click would open its
    // transmitter: its mode actions and the cancelling of an open request still work.
    const bool unreachable = channel->calledStatus(0) == addressUnavailable;
    if (refusedAsUnavailable(channel)) {
        refuseAction();
        return;
    }
    if (radioModeAction(channel, false))
        return;
    // Sent in addition to 162, and only when no toolbar mode has used up the click.
    sendOperatorAction(169, title);
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        if (unreachable || !m_chanManager->pttDeviceUsable(channel)) {
            refuseAction();
            return;
        }
        // While a BSS activation is pending, the radios that depend on this one are not released
        // and no confirmation is marked, here and in the other branches.
        if (!radioBssActivationPending)
            m_chanManager->releaseDependentRadios(channel);
        // LogicWM records the request. Tx, and Rx where it is to come along, are set before
        // activateChannel so that both requests stand when the session is opened.
        channel->setLogicStateTx(ZURV::LogicWM);
        if (channel->rxActivateWithTx() && channel->logicStateRx() == ZURV::LogicNone)
            channel->setLogicStateRx(ZURV::LogicWM);
        markRadioConfirmation(channel);
        m_chanManager->activateChannel(channel, 0, QString());
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD: {
        // Read before the calls below so that the log and the request refer to the same state: a
        // pending activation passes false, a pending deactivation passes true.
        const bool deactivating = channel->logicState() == ZURV::LogicWSD;
        logRadioSessionCommand(channel);
        // A second click cancels the activation still open.
        m_chanManager->deactivateChannel(channel, 16, deactivating, 0);
        break;
    }
    case ZURV::LogicS:
        if (unreachable) {
            refuseAction();
        } else if (channel->logicStateTx() == ZURV::LogicM) {
            // While the radio is patched to a single call that is active, its transmitter cannot
            // be switched off.
            if (!radioTxReleaseAllowed(channel)) {
                refuseAction();
                return;
            }
            TerminalChannel* master = channel->bssGroupSwitchRadio;
            // If this radio is the group's preferred transmitter, the click only withdraws the
            // preference and returns before the code that unkeys the radio and switches Tx off.
            if (master && master->bssPreferredTxPartner == channel) {
                master->setBssPreferredTx(nullptr, true);
                return;
            }
            // A keyed PTT is released before Tx goes off, as otherwise the radio would stay keyed
            // with its transmitter marked off. LogicMO is only reset, without a pttOff.
            if (channel->logicStatePtt() == ZURV::LogicM) {
                channel->setLogicStatePtt(ZURV::LogicWD);
                m_chanManager->pttOff(channel, 0);
            } else if (channel->logicStatePtt() == ZURV::LogicMO) {
                channel->setLogicStatePtt(ZURV::LogicNone);
            }
            channel->setLogicStateTx(ZURV::LogicNone);
            // With Rx off as well, the session carries nothing more and is closed. If Rx is at
            // LogicM the session stays open for listening.
            if (channel->logicStateRx() == ZURV::LogicNone)
                m_chanManager->deactivateChannel(channel, 16, false, 0);
        } else if (channel->logicStateTx() == ZURV::LogicWM) {
            // The transmitter is being switched on already.
        } else if (m_chanManager->findDeviceChannel(channel->vexaTalker(), 2)) {
            if (!radioBssActivationPending) {
                m_chanManager->releaseDependentRadios(channel);
                markRadioConfirmation(channel);
            }
            channel->setLogicStateTx(ZURV::LogicM);
        } else {
            refuseAction();
        }
        break;
    default:
        break;
    }
}

// Unlike the transmit click, this one refuses an unreachable radio in every session state and also
// honours the conference checks.
void TerminalMain::ui_clickedRadioRx()
{
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    const QString title = channel->title(true, true);
    writeLog(QStringLiteral("GUI: clicked RADIO RX %1").arg(title), 8);
    sendOperatorAction(162, title, tr("ПРМ"));
    if (channel->calledStatus(0) == addressUnavailable) {
        refuseAction();
        return;
    }
    if (radioConferenceAction(channel) || radioModeAction(channel, false))
        return;
    sendOperatorAction(168, title);
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        // Without a listening device there is nowhere to play the reception, so the session is not
        // opened at all.
        if (!m_chanManager->hasListenerDevice(channel)) {
            refuseAction();
            return;
        }
        if (!radioBssActivationPending)
            m_chanManager->releaseDependentRadios(channel);
        // Only Rx is requested; Tx keeps its state, so the radio can be opened for listening
        // alone.
        channel->setLogicStateRx(ZURV::LogicWM);
        markRadioConfirmation(channel);
        m_chanManager->activateChannel(channel, 0, QString());
        break;
    case ZURV::LogicWSA:
    case ZURV::LogicWSD: {
        const bool deactivating = channel->logicState() == ZURV::LogicWSD;
        logRadioSessionCommand(channel);
        m_chanManager->deactivateChannel(channel, 16, deactivating, 0);
        break;
    }
    case ZURV::LogicS:
        // Reception is being switched on already, so a further click is ignored rather than
        // reversing it halfway.
        if (channel->logicStateRx() == ZURV::LogicWM)
            break;
        if (channel->logicStateRx() == ZURV::LogicM)
            radioReceiverOff(channel);
        else
            radioReceiverOn(channel);
        break;
    default:
        break;
    }
}

// Switches reception on within an open session; the caller has checked that Rx is neither LogicM
// nor LogicWM.
void TerminalMain::radioReceiverOn(TerminalChannel* channel)
{
    // While a BSS activation is pending only the flag is set: no device is mixed in, no other
    // radio is released and no usage is reported.
    if (radioBssActivationPending) {
        channel->setLogicStateRx(ZURV::LogicM);
        return;
    }
    // The device is looked up before the dependent radios are released, so a refusal leaves the
    // other radios as they were.
    TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1);
    if (!listener) {
        refuseAction();
        return;
    }
    m_chanManager->releaseDependentRadios(channel);
    markRadioConfirmation(channel);
    if ((generalSettings.MuteRxOnRadioPtt != 0 && channel->logicStatePtt() == ZURV::LogicM) ||
        (channel->isBssOn() && !channel->radioBssActive())) {
        // The keyed PTT or the best signal selection decides what is heard.
        channel->setLogicStateRx(ZURV::LogicM);
    } else {
        // LogicWM is set before the request to the mixer. The third argument false joins the
        // listener, and radioReceiverOff passes true to take it out.
        channel->setLogicStateRx(ZURV::LogicWM);
        m_chanManager->muxSetListener(channel, listener, false, true, 0, -127.0f);
    }
    patchRadioToCalls(channel, false);
    if (channel->isBssOn())
        BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), true, true);
}

// Switches reception off, and closes the session too if the transmitter is off as well.
void TerminalMain::radioReceiverOff(TerminalChannel* channel)
{
    TerminalChannel* party = channel->radioToTelParty;
    // The call still needs the radio's reception, so Rx keeps its state and only the operator's
    // own devices are switched.
    if (channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS) {
        remixPatchedRadioDevices(channel);
        return;
    }
    if (!m_chanManager->rxReleaseAllowed(channel)) {
        refuseAction();
        return;
    }
    // Rx is LogicWD while the listener is taken out and LogicNone afterwards. A missing listener
    // device does not stop the switch-off.
    channel->setLogicStateRx(ZURV::LogicWD);
    if (TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1))
        m_chanManager->muxSetListener(channel, listener, true, true, 0, -127.0f);
    channel->setLogicStateRx(ZURV::LogicNone);
    // For example, with Rx just off and Tx at LogicNone the session ends, while with Tx at LogicM
    // it stays up for transmitting.
    if (channel->logicStateTx() == ZURV::LogicNone) {
        if (channel->logicStatePtt() == ZURV::LogicMO)
            channel->setLogicStatePtt(ZURV::LogicNone);
        m_chanManager->deactivateChannel(channel, 16, false, 0);
    }
    // The state is read again because the session may have been closed just above; the patch is
    // removed only from a session that is still open.
    if (channel->logicState() == ZURV::LogicS)
        patchRadioToCalls(channel, true);
    if (channel->isBssOn()) {
        BssProcessor::instance()->setChannelUsage(channel->radioGroupID(), channel->subSessionName(0), false,
                                                  bssSwitchInProgress);
        channel->setRadioBssActive(false);
    }
}

void TerminalMain::remixPatchedRadioDevices(TerminalChannel* channel)
{
    // Only the operator's own listening changes; the patch stays up.
    TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1);
    TerminalChannel* talker = m_chanManager->findDeviceChannel(channel->vexaTalker(), 2);
    // Works as a toggle: if the listener is already mixed with the radio, listener and talker are
    // both taken out, otherwise they are joined again.
    if (listener && m_chanManager->mixedChannels(channel, 0).contains(listener)) {
        m_chanManager->muxSetListener(channel, listener, true, true, 0, -127.0f);
        if (talker)
            m_chanManager->muxSetTalker(channel, talker, true, false);
        return;
    }
    if (listener)
        m_chanManager->muxSetListener(channel, listener, false, true, 0, -127.0f);
    if (talker) {
        const bool talking = channel->logicStatePtt() == ZURV::LogicM && channel->logicStateTx() == ZURV::LogicM;
        // The talker is joined only while the radio is really keyed. With PTT and Tx both at
        // LogicM, talking is true and the argument becomes false, which joins; in any other case
        // true takes the talker out.
        m_chanManager->muxSetTalker(channel, talker, !talking, false);
    }
}

// Joins the radio to the active calls or takes it out again, provided the add mode is on and the
// radio is marked for it. With no active call it logs g=0 and leaves the mixer alone.
void TerminalMain::patchRadioToCalls(TerminalChannel* channel, bool remove)
{
    if (!m_chanManager->radioToTelAddMode || !channel->radioToTel())
        return;
    const QList<TerminalChannel*> calls = m_chanManager->activeCallChannels(false, true);
    writeLog(OnePass(QStringLiteral("P+T: r=%1, g=%2"), channel->title(true, true), calls.size()), 8);
    if (!calls.isEmpty())
        m_chanManager->muxChannel2(channel, calls, remove ? 2 : 1, true, false, -127.0f, 0);
}

// The transmitter is held only if all three hold: a single patch, a party and that party in an
// open session. A radio without a party may be switched off.
bool TerminalMain::radioTxReleaseAllowed(TerminalChannel* channel) const
{
    TerminalChannel* party = channel->radioToTelParty;
    return !(channel->radioToTelSingle() && party && party->logicState() == ZURV::LogicS);
}

void TerminalMain::markRadioConfirmation(TerminalChannel* channel)
{
    if (!radioBssActivationPending)
        markConfirmation(channel);
}

// Does two separate things with a receive alert: lowers the other radios under a priority radio,
// and passes the reception on to the retransmitting radios.
void TerminalMain::ui_radioAlertingChanged(bool alertOn, bool isRx)
{
    if (!isRx)
        return;
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    if (channel->hasRxPriority() && !channel->isBssOn()) {
        writeLog(QStringLiteral("GUI: RADIO %1 rx priority elevation %2")
                     .arg(channel->title(true, true), alertOn ? QStringLiteral("ON") : QStringLiteral("OFF")),
                 8);
        for (TerminalChannel* radio : m_chanManager->radioChannels(true, true)) {
            // Only radios that are being listened to are changed; those under BSS are left out,
            // just as a BSS radio does not start the elevation.
            if (radio == channel || radio->logicStateRx() != ZURV::LogicM || radio->isBssOn())
                continue;
            if (alertOn)
                m_chanManager->muxToListenerDevice(radio, true, 2, float(generalSettings.RadioRxPrioVol));
            else
                m_chanManager->muxToListenerDevice(radio, true, 0, -127.0f);
        }
    }
    // Retransmission on receive is the bit 0x02: mode 1 stops here, modes 2 and 3 go on. A radio
    // that is itself keyed is not passed on either.
    if (!(channel->retranslateMode() & 0x02) || channel->logicStatePtt() == ZURV::LogicM)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The time of the radio's last PTT on, which the manager stamps with every pttOn.
    const qint64 lastPttOn = channel->radioAlertStartMs;
    // A radio that has never been released as a follower has no such property and reads as 0,
    // which the test for greater than zero leaves out.
    const qint64 lastFollowerRelease = channel->property("lastFollowerReleaseTime").toLongLong();
    // Without these waits the echo of a transmission would count as reception, and the radios
    // could key one another in turn. An alert 150 ms after PTT on is dropped, one after 200 ms
    // passes; after a follower release the limit is 500 ms.
    if ((lastPttOn > 0 && now - lastPttOn < ownPttEchoMs) ||
        (lastFollowerRelease > 0 && now - lastFollowerRelease < followerReleaseEchoMs))
        return;
    for (TerminalChannel* radio : m_chanManager->otherRadioChannels(channel, true)) {
        // A follower that is already keyed is not keyed again, and one that is not keyed gets no
        // pttOff.
        if (alertOn && radio->logicStatePtt() != ZURV::LogicM) {
            radio->setProperty("retransFollower", true);
            m_chanManager->pttOn(radio, 0);
        } else if (!alertOn && radio->logicStatePtt() == ZURV::LogicM) {
            m_chanManager->pttOff(radio, 0);
            // Stamped on the follower, not on this radio: the follower's own next receive alert
            // reads it above and is ignored for a while.
            radio->setProperty("lastFollowerReleaseTime", now);
            radio->setProperty("retransFollower", false);
        }
    }
}

void TerminalMain::ui_radioCalledStatusChanged(int status, int prevStatus, int subChannelId)
{
    if (subChannelId == -1) {
        // The idle detector is restarted only on a change to or from unavailable. The comparison
        // uses the low 8 bits, so 1 and 257 count as the same status.
        if ((status == addressUnavailable || prevStatus == addressUnavailable) && quint8(status) != quint8(prevStatus))
            restartIdleDetector();
        return;
    }
    TerminalChannel* channel = senderRadio();
    if (!channel)
        return;
    QString line
        = OnePass(QStringLiteral("GUI: chan '%1' called status %2 -> %3, subchan %4"), channel->title(true, true),
                  addressStatusName(prevStatus), addressStatusName(status), subChannelId);
    // A subchannel that becomes reachable while the PTT is held elsewhere would otherwise stay
    // unkeyed until the next press.
    if (prevStatus == addressUnavailable && status != addressUnavailable) {
        const uint session = m_chanManager->sessionOfSubchannel(channel, uint(subChannelId));
        // Only a transmitting subchannel can hold this position's PTT.
        for (uint other : m_chanManager->sessionsOfChannel(channel, false, 2)) {
            if (other == session)
                continue;
            // That session's flags report, or the radio's own flags for session 0 or none.
            const P1InfoChannel* own = other == 0 ? nullptr : channel->findInfo(INFO_RADIO_FLAGS, other);
            // Taken by value, so the test below works on the same report whether it came from the
            // session or from the radio's last flags.
            const P1InfoChannel info = own ? *own : channel->lastRadioFlags;
            // The PTT is keyed in that session: the new subchannel takes it too.
            if (info.li < 300 && (info.radioFlags & 0x01) && (info.radioFlags & 0x08)) {
                // A match on session 0 ends the search without keying the new subchannel, and the
                // change is only logged.
                if (other == 0)
                    break;
                line += QStringLiteral(" -> ptt is active in other session, set ptt on in this session");
                writeLog(line, 8);
                // Keys just the session that has come back, and the first match ends the search,
                // so pttOn is called at most once.
                m_chanManager->pttOn(channel, session);
                return;
            }
        }
    }
    writeLog(line, 8);
    if (m_confRoom)
        m_confRoom->updateChannelState(channel);
}

void TerminalMain::ui_radioFrequencyChanged(float) {}

void TerminalMain::ui_radioLogmsg(QString msg)
{
    if (auto* radio = qobject_cast<ZURVRadioStation*>(sender()))
        msg = QStringLiteral("%1 [%2]: %3").arg(radio->radioTitle().simplified(), radio->radioFrequencyStr(true), msg);
    writeLog(QStringLiteral("GUI: radio: ") + msg, 8);
}

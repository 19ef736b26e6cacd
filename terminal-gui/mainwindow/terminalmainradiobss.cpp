// Best signal selection on the panel: a BSS switch on a radio station switches its whole radio
// group, the switched-on groups are activated in two timed phases.
#include "mainwindow/terminalmain.h"

#include <QCoreApplication>
#include <QTimer>

#include "BSS/source/bssprocessor.h"
#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/numberlists.h"
#include "core/p1/terminalp1processor.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

// The timer's interval also tells activatePendingRadioBss which phase is due, so these two values
// must stay different. A group switched on alone is finished after about 100 + 250 = 350 ms.
constexpr int pendingBssFirstPhaseMs = 100;
constexpr int pendingBssSecondPhaseMs = 250;
constexpr int addressUnavailable = 1;

} // namespace

// Switching off is carried out here at once. Switching on only stores the devices and queues the
// group; activatePendingRadioBss opens the radios later. In the two button modes tested first the
// switch opens a dialog instead.
void TerminalMain::ui_radioBssSwitched(bool bssOn)
{
    if (!m_chanManager)
        return;
    TerminalChannel* channel = m_chanManager->channelForRadioStation(sender());
    if (!channel)
        return;
    sendOperatorAction(162, channel->title(true, true));
    const QString mode = currentButtonMode();
    if (mode == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return;
    }
    if (mode == QLatin1String("RADIOCTRL")) {
        showRadioParameters(channel);
        return;
    }

    const int group = channel->radioGroupID();
    const QString onOff = bssOn ? QStringLiteral("ON") : QStringLiteral("OFF");
    // A group stays in the list until its second phase is done. Until then a further switch, on or
    // off, is rejected with a sound.
    if (pendingBssGroups.contains(group)) {
        writeLog(QStringLiteral("GUI: RADIO bss NOT switched %1 for group #%2 -> group activation in progress")
                     .arg(onOff)
                     .arg(group),
                 8);
        m_chanManager->playAcousticSignal(4, false);
        return;
    }
    writeLog(QStringLiteral("GUI: RADIO bss switched %1 for group #%2").arg(onOff).arg(group), 8);
    if (!bssOn)
        channel->setBssPreferredTx(nullptr, true);

    // Counts the powered radios of the group other than the switch's own button. With three
    // radios, one of them without power, the count is 2.
    int powered = 0;
    for (TerminalChannel* radio : m_chanManager->radioGroupChannels(group, channel)) {
        if (radio->buttonID() == channel->buttonID())
            continue;
        if (radio->isPowerOn(0)) {
            ++powered;
            if (bssOn) {
                // Nothing is opened yet: the radio is only given the switch's listener and talker
                // for the time under BSS.
                radio->saveVexaDevicesForBss(uint(channel->vexaListener()), uint(channel->vexaTalker()));
            } else {
                // Up only while this radio is being switched off, so that handlers run by the
                // clicks can tell them from the operator's.
                bssSwitchInProgress = true;
                // A SIP radio is always looked at, other kinds only while they have a session.
                // Just the sides that are in LogicM are clicked, since a click on an idle side
                // would open it.
                if (radio->kind == CT_SIP_RADIO || m_chanManager->radioChannelsInSession().contains(radio)) {
                    if (radio->logicStateRx() == ZURV::LogicM)
                        radio->clickRadioRx();
                    if (radio->logicStateTx() == ZURV::LogicM)
                        radio->clickRadioTx();
                }
                radio->setBssOn(false);
                bssSwitchInProgress = false;
            }
        } else {
            if (radio->isBssOn())
                radio->setBssOn(false);
            // A radio without power is taken out of the selection in both directions, even when
            // the group is being switched on.
            BssProcessor::instance()->setChannelUsage(radio->radioGroupID(), radio->subSessionName(0), false, true);
        }
    }
    // Removing before adding keeps each group in the list at most once.
    pendingBssGroups.removeAll(group);
    if (bssOn)
        pendingBssGroups << group;

    // With no other powered radio in the group the switch's BSS state is not changed, nothing is
    // saved and no sound is played.
    if (powered > 0) {
        channel->setBssOn(bssOn);
        m_chanManager->refreshRadioDisplay(channel, -1);
        channel->setVexaPtt(-1);
        writeLog(QStringLiteral("GUI: BSS RADIO group #%1 btn count is %2").arg(group).arg(powered), 8);
        saveRadioButtonStates();
        // Switching off is confirmed now; the sound for switching on waits for the end of the
        // second phase.
        if (!bssOn && generalSettings.NACR)
            m_chanManager->playAcousticSignal(3, bssOffConfirmationForced(), [] {});
    }
    // There is one timer for all groups. If group 5 is switched on while group 3 waits out its 250
    // ms, the timer restarts at 100 ms and both go through the first phase.
    if (!pendingBssGroups.isEmpty())
        m_pendingBssTimer->start(pendingBssFirstPhaseMs);
}

void TerminalMain::activatePendingRadioBss()
{
    if (pendingBssGroups.isEmpty() || !m_chanManager)
        return;
    // While this is up ed137SideClicked does not call markConfirmation for the clicks made below.
    radioBssActivationPending = true;
    // Kept in a local because the timer may be restarted with another interval while events run in
    // the loop.
    const int phase = m_pendingBssTimer->interval();
    // A copy, since the loop removes finished groups from the member and events may add new ones.
    const QList<int> groups = pendingBssGroups;
    for (int group : groups) {
        if (phase != pendingBssFirstPhaseMs && phase != pendingBssSecondPhaseMs)
            continue; // an unknown phase leaves the group pending
        for (const QPointer<TerminalChannel>& radio : guardedChannels(m_chanManager->radioGroupChannels(group, nullptr))) {
            // The manager may drop channels while events run below; a dropped one waits only
            // for its deletion.
            if (!radio || !m_chanManager->containsChannel(radio))
                continue;
            // Left out are radios that cannot be reached, the BSS switch itself and radios without
            // power.
            if (int(radio->calledStatus(0)) == addressUnavailable || radio->bssSwitch() || !radio->isPowerOn(0))
                continue;
            if (phase == pendingBssFirstPhaseMs) {
                radio->setBssOn(true);
                // A completely idle radio that is not SIP gets only its receive side clicked; its
                // transmit side is set to waiting beforehand. In the other case each side still in
                // LogicNone is clicked on its own.
                if (radio->kind != CT_SIP_RADIO && radio->logicState() == ZURV::LogicNone) {
                    radio->setLogicStateTx(ZURV::LogicWM);
                    radio->clickRadioRx();
                } else {
                    if (radio->logicStateRx() == ZURV::LogicNone)
                        radio->clickRadioRx();
                    if (radio->logicStateTx() == ZURV::LogicNone)
                        radio->clickRadioTx();
                }
                yieldToSessions();
                if (!m_chanManager)
                    break;
            } else {
                // The radio is offered to the selection only now, 250 ms after the first phase
                // asked for its sessions.
                BssProcessor::instance()->setChannelUsage(group, radio->subSessionName(0), true, true);
            }
        }
        // From here on the operator can switch this group again.
        if (phase == pendingBssSecondPhaseMs) {
            pendingBssGroups.removeAll(group);
            if (generalSettings.NACR && m_chanManager)
                m_chanManager->playAcousticSignal(3, true);
        }
    }
    if (phase == pendingBssFirstPhaseMs)
        m_pendingBssTimer->start(pendingBssSecondPhaseMs);
    radioBssActivationPending = false;
}

// Tells the server which channels have receive prevention, as the command word, a bar and the list
// of ids, then refreshes the button colours. Each half is skipped when the object it needs is
// absent.
void TerminalMain::onAfterLoadRadioButtonStates()
{
    if (m_p1 && m_chanManager)
        m_p1->sendMessage(m_p1->nextCommandId(), QByteArray(),
                          QStringLiteral("%1|%2")
                              .arg(QStringLiteral("RXPRVNT"), uintVectorToString(m_chanManager->rxPreventChannelIds()))
                              .toUtf8());
    if (m_chanManager)
        m_chanManager->refreshVexaButtonColours(2000);
}

// Opens the radios that have a power switch and are not BSS switches. One that is in a state other
// than LogicNone or LogicErr is already in use or changing, so it is left as it is.
void TerminalMain::activateRadioPowerSwitches()
{
    writeLog(QStringLiteral("CONFIG: Activating radio power switches..."), 8);
    if (!m_chanManager)
        return;
    for (TerminalChannel* radio : m_chanManager->radioChannels(false, true)) {
        if (!radio->powerSwitch() || radio->bssSwitch())
            continue;
        const ZURV::ButtonLogicState state = radio->logicState();
        if (state != ZURV::LogicNone && state != ZURV::LogicErr)
            continue;
        writeLog(QStringLiteral("CONFIG: Activating radio power switch channel %1").arg(radio->channelId), 8);
        m_chanManager->activateChannel(radio, 0, QString());
    }
}

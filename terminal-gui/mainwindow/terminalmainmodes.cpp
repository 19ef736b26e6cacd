// The toolbar's action modes: which one is on, the setters that switch them with their button
// indications, and the operator action record every handler reports.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/stylehelpers.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

#include "devices/cdeviceselector.h"
#include "dialer/dialer.h"

namespace {

// A null button and a property that was never set both read as false, so a mode is off until its
// setter first runs.
bool flag(const QPushButton* button, const char* name)
{
    return button && button->property(name).toBool();
}

bool checked(const QPushButton* button)
{
    return button && button->isChecked();
}

void enableAll(std::initializer_list<QPushButton*> buttons, bool enabled)
{
    for (QPushButton* button : buttons)
        if (button)
            button->setEnabled(enabled);
}

} // namespace

// Without a P1 link the record is dropped, not queued. The mode setters below pass 176 for a
// function going on and 177 for one going off.
void TerminalMain::sendOperatorAction(uchar code, const QString& button, const QString& address)
{
    if (m_p1)
        m_p1->sendOperatorAction(code, button, address, 0, 0, quint64(QDateTime::currentMSecsSinceEpoch()));
}

// The order of the tests is the precedence: with both btIntrusion and btTransfer checked the
// answer is INTRUSION. An empty string means that no mode applies, or that skipRxTxStateSaving
// suppresses them all.
QString TerminalMain::currentButtonMode() const
{
    if (skipRxTxStateSaving)
        return QString();
    if (checked(ui->btIntrusion))
        return QStringLiteral("INTRUSION");
    if (checked(ui->btIntrusionDuplex))
        return QStringLiteral("INTRUSIONDUP");
    if (checked(ui->btPriority))
        return QStringLiteral("PRIO");
    if (checked(ui->btIntercept))
        return QStringLiteral("INTERCEPT");
    if (isDeviceSelectorActive())
        return QStringLiteral("DEV_SELECTOR");
    if (checked(ui->btEavesdrop))
        return QStringLiteral("EAVESDROP");
    // The button also stays checked while a forwarding address is set, as P1GuiStatus() does it.
    // REFER is therefore reported only while the address is still empty.
    if (checked(ui->btRefer) && m_chanManager && m_chanManager->referAddress.isEmpty())
        return QStringLiteral("REFER");
    // Mode 3 is left out: the group is still shown as active, but the other keys are usable again.
    if (referGroupMode == 1 || referGroupMode == 2)
        return QStringLiteral("REFERGROUP");
    if (checked(ui->btTransfer))
        return QStringLiteral("TRANSFER");
    if (checked(ui->btGenerator))
        return QStringLiteral("GENERATOR");
    if (checked(ui->btFreqRadio))
        return QStringLiteral("RADIOCTRL");
    if (checked(ui->btRadioTransfer))
        return QStringLiteral("RADIOTRANSFER");
    if (isAddToConferenceMode())
        return QStringLiteral("CONF");
    if (isAddToRadioToTelMode())
        return QStringLiteral("ADD2TEL");
    if (checked(ui->btRadioToTelSingle))
        return QStringLiteral("SADD2TEL");
    if (isRetransActive())
        return QStringLiteral("RETR");
    if (checked(ui->btRadioSql))
        return QStringLiteral("RADIOSQL");
    if (checked(ui->btAutoRedial))
        return QStringLiteral("AUTOREDIAL");
    return QString();
}

// Once setDeviceSelectorActive() has written the property, it decides alone; before that the
// button's checked state stands in.
bool TerminalMain::isDeviceSelectorActive() const
{
    const QVariant active = ui->btVexas->property("isActive");
    return active.isValid() ? active.toBool() : ui->btVexas->isChecked();
}

bool TerminalMain::isConferenceActive() const { return flag(ui->btConf, "isActive"); }
bool TerminalMain::isAddToConferenceMode() const { return flag(ui->btConf, "add2conf"); }
bool TerminalMain::isAddToRadioToTelMode() const { return flag(ui->btRadioToTel, "add2r2t"); }
bool TerminalMain::radioToTelAddModeOn() const { return m_chanManager && m_chanManager->radioToTelAddMode; }
bool TerminalMain::isRetransActive() const { return flag(ui->btRetrans, "isActive"); }
bool TerminalMain::isRetransFull() const { return flag(ui->btRetrans, "retrfull"); }

// With a null argument every listed button is unchecked. Modes kept as button properties, such as
// those of btConf, btRetrans and btRadioToTel, are not touched and must be ended by their own
// setters.
void TerminalMain::uncheckModeButtons(QPushButton* except)
{
    for (QPushButton* button : {ui->btHold, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority, ui->btIntercept,
                                ui->btEavesdrop, ui->btAutoRedial, ui->btGenerator, ui->btFreqRadio, ui->btRadioSql,
                                ui->btRadioTransfer}) {
        if (button == except || !button->isChecked())
            continue;
        // Blocked: no toggle handler may act on a mode that a handler ends.
        const bool blocked = button->blockSignals(true);
        button->setChecked(false);
        // Puts back the earlier blocking state, so a button that the caller had already blocked
        // stays blocked.
        button->blockSignals(blocked);
    }
}

// Changes the "add2conf" flag and locks the competing keys, but leaves "isActive" alone. Adding
// can thus be paused by toggleConferenceAdding() while the conference goes on.
void TerminalMain::setAddToConferenceIndication(bool on)
{
    setPropertyAndPolish(ui->btConf, "add2conf", on);
    enableAll({ui->btAutoRedial, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority, ui->btIntercept,
               ui->btRadioSql, ui->btEavesdrop, ui->btRefer, ui->btReferGroup, ui->btTransfer, ui->btRetrans,
               ui->btRadioToTel, ui->btRadioToTelSingle},
              !on);
}

void TerminalMain::toggleConferenceAdding()
{
    setAddToConferenceIndication(!isAddToConferenceMode());
}

void TerminalMain::setAddToConferenceMode(bool on)
{
    setAddToConferenceIndication(on);
    // Shown before the manager acts: its end of the conference comes back here by its signals.
    setPropertyAndPolish(ui->btConf, "isActive", on);
    // A reset id matches no running conference. addChannelToConferenceQuick() sets it again with
    // the first channel added.
    quickConferenceId = -1;
    if (m_chanManager)
        m_chanManager->setAddToConferenceMode(on);
    sendOperatorAction(on ? 176 : 177, ui->btConf->accessibleName());
}

// The end of any other conference is ignored; only the one that the conference key filled switches
// its mode off.
void TerminalMain::conferenceDestroyed(int confId)
{
    if (isConferenceActive() && confId == quickConferenceId) {
        writeLog(QStringLiteral("CONF: conference %1 of the conference key ended").arg(confId), 8);
        setAddToConferenceMode(false);
    }
}

// Only a switch-off is followed. When setAddToConferenceMode(false) caused it, "isActive" is
// already false and the call ends here instead of running in a circle.
void TerminalMain::chanManagerAddToConferenceModeChanged(bool on)
{
    if (!on && isConferenceActive())
        setAddToConferenceMode(false);
}

// Modes 1 and 2 light the key and lock the others, 3 keeps it lit with the others free, and 0 ends
// the group.
void TerminalMain::setReferGroupMode(int mode)
{
    if (mode == 1 && referGroupMode == 0)
        chanManagerReferCancelRequired();
    // Only a mode that changes is a function switched on or off: a forwarding order of the
    // control position ends a refer group that is not there as often as one that is.
    const bool changed = mode != referGroupMode;
    referGroupMode = mode;
    setPropertyAndPolish(ui->btReferGroup, "isActive", mode != 0);
    setPropertyAndPolish(ui->btReferGroup, "refergrcre", mode == 1);
    setPropertyAndPolish(ui->btReferGroup, "refergrdest", mode == 2);
    enableAll({ui->btAutoRedial, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority, ui->btIntercept,
               ui->btRadioSql, ui->btEavesdrop, ui->btRefer, ui->btConf, ui->btConfRoom, ui->btTransfer,
               ui->btRetrans, ui->btRadioToTel, ui->btRadioToTelSingle},
              mode == 0 || mode == 3);
    // Runs for every call with 0, even when the mode was 0 already; only the operator record below
    // depends on a change.
    if (mode == 0 && m_chanManager) {
        m_chanManager->clearReferGroup(false);
        m_chanManager->setReferChannel(nullptr);
    }
    // Each change to another non-zero mode sends a 176 of its own: going 0, 1, 2, 0 reports 176,
    // 176, 177.
    if (changed)
        sendOperatorAction(mode == 0 ? 177 : 176, ui->btRefer->accessibleName());
}

// The other keys get the old state as their enabled flag: they lock when the mode goes on and
// unlock when it goes off.
void TerminalMain::toggleRetransMode()
{
    const bool was = isRetransActive();
    setPropertyAndPolish(ui->btRetrans, "isActive", !was);
    enableAll({ui->btAutoRedial, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority, ui->btIntercept,
               ui->btRadioSql, ui->btEavesdrop, ui->btRefer, ui->btReferGroup, ui->btTransfer, ui->btConf,
               ui->btConfRoom, ui->btRadioToTel, ui->btRadioToTelSingle},
              was);
    sendOperatorAction(was ? 177 : 176, ui->btRetrans->accessibleName());
}

// The flag is read by toggleRadioRetranslation() when a radio is switched on; changing it does not
// alter radios already retransmitting.
void TerminalMain::setRetransFull(bool full)
{
    setPropertyAndPolish(ui->btRetrans, "retrfull", full);
    ui->btRetrans->setText(tr("РЕТР\n%1").arg(full ? tr("ПОЛН") : tr("ЧАСТ")));
}

void TerminalMain::setAddToRadioToTelIndication(bool on)
{
    setPropertyAndPolish(ui->btRadioToTel, "add2r2t", on);
    enableAll({ui->btHold, ui->btAutoRedial, ui->btIntrusion, ui->btIntrusionDuplex, ui->btPriority, ui->btIntercept,
               ui->btRadioSql, ui->btEavesdrop, ui->btRefer, ui->btReferGroup, ui->btTransfer, ui->btRetrans,
               ui->btConf, ui->btConfRoom, ui->btRadioToTelSingle},
              !on);
}

// The indication, the manager's flag and the record come first, and only then are the present
// calls and radios joined or parted. Without a manager just the button and the record change.
void TerminalMain::setAddToRadioToTelMode(bool on)
{
    setAddToRadioToTelIndication(on);
    if (m_chanManager)
        m_chanManager->radioToTelAddMode = on;
    setPropertyAndPolish(ui->btRadioToTel, "isActive", on);
    sendOperatorAction(on ? 176 : 177, ui->btRadioToTel->accessibleName());
    if (!m_chanManager)
        return;
    const QList<TerminalChannel*> calls = m_chanManager->activeCallChannels(false, true);
    const QList<TerminalChannel*> radios = m_chanManager->radioChannels(true, true);
    writeLog(QStringLiteral("P+T: r=%1, g=%2").arg(radios.size()).arg(calls.size()), 8);
    if (!calls.isEmpty()) {
        for (TerminalChannel* radio : radios) {
            // Switching on takes only radios whose receive state is LogicM; switching off goes
            // through all listed radios, whatever they receive.
            if (on && radio->logicStateRx() != ZURV::LogicM)
                continue;
            if (radio->bssSwitch())
                continue;
            const uchar direction = !on ? 2 : (radio->radioToTel() ? 1 : 2);
            m_chanManager->muxChannel2(radio, calls, direction, true, false, -127.0f, 0);
        }
    }
    // Kept outside the test for calls, so radios leave the mode even when no call is left to part
    // them from.
    if (!on)
        for (TerminalChannel* radio : radios)
            radio->cancelRadioToTelMode();
}

void TerminalMain::markConfirmation(TerminalChannel* channel)
{
    if (skipRxTxStateSaving || !m_chanManager || !channel)
        return;
    // Without force only the kinds whose general flag asks for the press confirmation.
    m_chanManager->setConfirmationPending(channel, true);
}

// Only gives the signal: it changes no mode and stops nothing, so a caller that wants to give up
// must return by itself.
void TerminalMain::refuseAction()
{
    if (m_chanManager)
        m_chanManager->playAcousticSignal(4, false);
}

// ---- single radio-to-telephone patch ----------------------------------------------------

namespace {

// Sets one end only; a patch needs a second call with the channels exchanged. The signal is
// emitted only on a real change, after the new party is stored.
void setParty(TerminalChannel* channel, TerminalChannel* party)
{
    TerminalChannel* previous = channel->radioToTelParty;
    if (previous == party)
        return;
    channel->radioToTelParty = party;
    emit channel->radioToTelSingle_PartyChannelChanged(party, previous);
}

void unpatch(TerminalChannel* channel)
{
    channel->setRadioToTelSingle(false);
    setParty(channel, nullptr);
}

} // namespace

void TerminalMain::setRadioToTelSingleMode(bool on)
{
    setPropertyAndPolish(ui->btRadioToTelSingle, "isActive", on);
    sendOperatorAction(on ? 176 : 177, ui->btRadioToTelSingle->accessibleName());
    writeLog(QStringLiteral("P<>T: %1").arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")), 8);
    setRadioToTelSingleState(on ? 1 : 0);
}

// Steps through the selection: 1 waits for the radio, 2 for the telephone, 3 completes and 0
// cancels. State 3 is never stored: a full run takes rttsState through 1, 2 and back to 0.
void TerminalMain::setRadioToTelSingleState(int state)
{
    if (state == 0) {
        // Only a selection still running is undone. After state 3 rttsState is already 0, so the
        // switch-off that follows from unchecking the button leaves the finished patch in place.
        if (rttsState > 0)
            for (TerminalChannel* chosen : {m_rttsRadio.data(), m_rttsTel.data()})
                if (chosen)
                    unpatch(chosen);
        rttsState = 0;
    } else if (state == 3) {
        rttsState = 0;
        TerminalChannel* radio = m_rttsRadio;
        TerminalChannel* tel = m_rttsTel;
        // Both picks are needed; if either is missing or deleted, the selection just ends. Two
        // channels already joined are parted instead of joined again.
        if (radio && tel) {
            if (radio->radioToTelParty == tel) {
                unpatch(radio);
                unpatch(tel);
            } else {
                setParty(radio, tel);
                setParty(tel, radio);
            }
        }
        // Unchecked through the toolbar, which switches the mode off.
        QTimer::singleShot(0, ui->btRadioToTelSingle, [this] { ui->btRadioToTelSingle->setChecked(false); });
    } else {
        rttsState = state;
    }
    // Must follow the branches above, which still need the picks. State 2 keeps them, because the
    // radio chosen first is waiting for its telephone.
    if (rttsState == 0 || rttsState == 1) {
        m_rttsRadio = nullptr;
        m_rttsTel = nullptr;
    }
    setPropertyAndPolish(ui->btRadioToTelSingle, "add2r2t", rttsState == 1);
    setPropertyAndPolish(ui->btRadioToTelSingle, "add2r2ttel", rttsState == 2);
    // While a selection runs the dialer's dial key picks its channel for the patch.
    if (m_dialer)
        m_dialer->radioToTelephone = rttsState != 0;
}

void TerminalMain::selectRadioToTelSingleChannel(TerminalChannel* channel)
{
    const bool radioKind = channel && (channel->kind == 1 || channel->kind == 7);
    const bool telKind = channel && channel->kind == 3;
    // A channel of the wrong kind is refused without changing rttsState, so the operator can go on
    // to press a fitting one. The radio step takes kinds 1 and 7, the telephone step kind 3.
    if (!channel || (rttsState == 1 && !radioKind) || (rttsState == 2 && !telKind)) {
        refuseAction();
        return;
    }
    if (channel->selectedInDesigner() && m_deviceSelector)
        m_deviceSelector->hide();
    if (rttsState == 1) {
        // Pressing a radio that has a party ends that patch. State 3 then finds no picks, since
        // state 1 cleared them, and only closes the mode.
        if (channel->radioToTelParty) {
            m_chanManager->clearRadioToTelSingle(channel);
            setRadioToTelSingleState(3);
            return;
        }
        m_rttsRadio = channel;
        channel->setRadioToTelSingle(true);
        setRadioToTelSingleState(2);
    } else if (rttsState == 2) {
        // A telephone patched to another radio is released first, so that the old radio does not
        // keep it as its party.
        if (channel->radioToTelParty && channel->radioToTelParty != m_rttsRadio)
            m_chanManager->clearRadioToTelSingle(channel);
        m_rttsTel = channel;
        channel->setRadioToTelSingle(true);
        // The parent is marked too when it is a session channel or when this channel has links of
        // its own.
        if (TerminalChannel* parent = channel->parentChannel)
            if (parent->isSessionChannel || !channel->linkedRx.isEmpty() || !channel->linkedTx.isEmpty())
                parent->setRadioToTelSingle(true);
        setRadioToTelSingleState(3);
    }
}

// Outside a running selection the channel is ignored without a tone, so ordinary selections pass
// through here unnoticed.
void TerminalMain::radioToTelSingleChannelSelected(TerminalChannel* channel)
{
    if (channel && !skipRxTxStateSaving && rttsState > 0)
        selectRadioToTelSingleChannel(channel);
}

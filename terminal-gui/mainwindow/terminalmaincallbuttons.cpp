// Call buttons: press, release and click by the toolbar's action mode, and the called
// party's status changes.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "conference/conferenceroom.h"
#include "core/generalsettings.h"
#include "dialer/dialer.h"
#include "mainwindow/addresshelpers.h"
#include "mainwindow/terminalmainform.h"
#include "core/statustexts.h"
#include "manager/terminalchannelmanager.h"

#include <QDateTime>
#include <QPushButton>
#include <QTimer>

namespace {

// The incoming session shown on a button, if any.
TerminalChannel* linkedSession(const TerminalChannel* channel)
{
    // Takes the first non-null linked channel that is a session, so when several sessions are
    // linked the order of linkedChannels() decides which one the button works with.
    for (TerminalChannel* linked : channel->linkedChannels(true))
        if (linked && linked->isSessionChannel)
            return linked;
    return nullptr;
}

// A button whose kind was never applied works as its declared kind (latching by default).
ZURVButton::ZURVButtonKind kindOf(const ZURVButton* button)
{
    // The handlers compare the result with FixationKind and NoFixationKind. Comparing
    // effectiveButtonKind() directly would let a button that still reports UndefinedKind fail both
    // tests.
    const ZURVButton::ZURVButtonKind kind = button->effectiveButtonKind();
    return kind == ZURVButton::UndefinedKind ? button->buttonKind() : kind;
}

// A call being set up or in progress counts as busy. LogicWSD does not, so transferStep() will not
// take a call that is already ending as its source unless the channel is alerting.
bool isBusyState(ZURV::ButtonLogicState state)
{
    return state == ZURV::LogicS || state == ZURV::LogicWSA;
}

} // namespace

// Gives code outside this source file the same lookup and accepts null, which linkedSession()
// itself would dereference.
TerminalChannel* TerminalMain::linkedSessionChannel(const TerminalChannel* channel)
{
    return channel ? linkedSession(channel) : nullptr;
}

// Press half of a hold-to-call button: the press starts or answers the call and
// ui_buttonReleased() ends it. Qt then emits clicked after released, so one touch of a button can
// run through all three handlers, and each has to filter out what another has handled.
void TerminalMain::ui_buttonPressed()
{
    const QString mode = currentButtonMode();
    auto* button = qobject_cast<ZURVButton*>(sender());
    if (!button || !m_chanManager)
        return;
    // Latching buttons do their work in ui_buttonClicked(). INTRUSION is the exception and is
    // served on press for either kind of button.
    if (kindOf(button) != ZURVButton::NoFixationKind && mode != QLatin1String("INTRUSION"))
        return;
    // For these three modes the press does nothing at all, not even a log entry. The click that
    // follows carries the action.
    if (mode == QLatin1String("CONF") || mode == QLatin1String("REFERGROUP") || mode == QLatin1String("INTERCEPT"))
        return;
    const QString text = button->text().simplified();
    writeLog(QStringLiteral("GUI: pressed '%1'").arg(text), 8);
    // The three handlers report 160 for a press, 161 for a release and 162 for a click, each with
    // the simplified button text.
    sendOperatorAction(160, text);
    // These modes do not apply to call buttons. The refusal is given here for non-latching
    // buttons, and ui_buttonClicked() then returns silently for them, so that one touch is refused
    // once.
    if (mode == QLatin1String("RETR") || mode == QLatin1String("ADD2TEL") || mode == QLatin1String("RADIOSQL") ||
        mode == QLatin1String("RADIOCTRL")) {
        refuseAction();
        return;
    }
    TerminalChannel* channel = m_chanManager->channelForButton(button);
    if (!channel)
        return;
    // The mode gets the first say. Only when it does not consume the press do the circular list
    // and then the call state decide.
    if (modeActionOnButton(channel, button, mode, false))
        return;
    if (channel->hasCircularList()) {
        circularCall(channel, false);
        return;
    }
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        // The toolbar is cleared before the call starts, while callStep() still gets the mode read
        // at entry. The request for redial therefore survives the clearing, unless
        // callStepRereadsMode() makes callStep() read the toolbar again.
        if (mode == QLatin1String("AUTOREDIAL") &&
            (channel->isSimplex() || kindOf(button) == ZURVButton::NoFixationKind))
            uncheckModeButtons(nullptr);
        callStep(channel, mode, true);
        break;
    case ZURV::LogicWSA:
        writeLog(QStringLiteral("button '%1' is processing SessionActivate command").arg(text), 8);
        break;
    case ZURV::LogicS: {
        // In an established call a press can only switch a half-duplex channel to talking. A
        // full-duplex call is left as it is until the release.
        TerminalChannel* linked = linkedSession(channel);
        if (linked && linked->isSimplex()) {
            refuseAction();
        } else if (channel->halfduplex()) {
            // The audio belongs to the linked session when there is one, otherwise to the button's
            // own channel, so both mux calls and the VAD request must use the same target.
            TerminalChannel* target = linked ? linked : channel;
            // The press passes 1 for the talker path and 2 for the listener path, and requests VAD
            // 2. The release passes the opposite numbers in the opposite order and requests VAD 1.
            // Change the two places together, or the channel will not return to the state it had
            // before the press.
            m_chanManager->muxChannelToChannel(m_chanManager->findDeviceChannel(target->vexaTalker(), 2), target, 1,
                                               false, false, -127.0f, 0);
            m_chanManager->muxChannelToChannel(target, m_chanManager->findDeviceChannel(target->vexaListener(), 1), 2,
                                               false, false, -127.0f, 0);
            target->requestVad(2);
        }
        break;
    }
    case ZURV::LogicWSD:
        writeLog(QStringLiteral("button '%1' is processing SessionDeactivate command").arg(text), 8);
        break;
    default:
        break;
    }
}

// Carries out what the toolbar mode asks of this button and returns true when the press or click
// is used up, so that the caller starts or ends no call. The order of the tests is the priority
// between modes. The click argument tells the two callers apart.
bool TerminalMain::modeActionOnButton(TerminalChannel* channel, ZURVButton* button, const QString& mode, bool click)
{
    if (mode == QLatin1String("DEV_SELECTOR")) {
        showDeviceSelector(channel);
        return true;
    }
    if (mode == QLatin1String("GENERATOR")) {
        // A press that switched the generator on swallows the click that follows it.
        if (toggleGenerator(channel) && !click)
            m_skipNextClick.insert(channel);
        return true;
    }
    // With both conditions met, a touch selects the channel for the radio-to-telephone link
    // whatever remaining mode is set, so this test has to stay ahead of TRANSFER and the modes
    // below it.
    if (!skipRxTxStateSaving && rttsState > 0) {
        selectRadioToTelSingleChannel(channel);
        return true;
    }
    // A button with a circular list has no single party to transfer or refer to. In those modes it
    // falls through, and the caller treats it as a group call.
    const bool circular = channel->hasCircularList();
    if (mode == QLatin1String("TRANSFER") && !circular) {
        transferStep(channel, button);
        return true;
    }
    if (mode == QLatin1String("REFER") && !circular) {
        // The refer channel is set first because the button's check mark is then derived from the
        // resulting referAddress, not from the touch itself.
        m_chanManager->setReferChannel(channel);
        // Blocking keeps setChecked() from emitting signals that would run the toolbar's handlers
        // as if the operator had pressed the key. The former blocking state is put back rather
        // than simply cleared, so an outer block stays in force.
        const bool blocked = ui->btRefer->blockSignals(true);
        ui->btRefer->setChecked(!m_chanManager->referAddress.isEmpty());
        ui->btRefer->blockSignals(blocked);
        return true;
    }
    if (click && mode == QLatin1String("REFERGROUP") && !circular) {
        // In mode 1 each click adds or removes a group member. In mode 2 the click names the
        // destination and moves on to mode 3. With any other value the click is used up without
        // effect.
        if (referGroupMode == 1) {
            toggleReferGroupMember(channel);
        } else if (referGroupMode == 2) {
            m_chanManager->setReferChannel(channel);
            setReferGroupMode(3);
        }
        return true;
    }
    if (mode == QLatin1String("RADIOTRANSFER")) {
        requestRadioTransfer(channel);
        return true;
    }
    // Reaching this point means the operator is dealing with the party itself, so the missed and
    // rejected counters are cleared. The modes that returned above leave them standing.
    button->setMissedCallsCount(0);
    button->setRejectedCallsCount(0);
    if (mode == QLatin1String("EAVESDROP")) {
        eavesdropStep(channel);
        return true;
    }
    // An alerting channel is answered rather than called. In LogicS the touch falls through
    // instead, so the caller can treat it as acting on a running call.
    if (channel->alerting() && channel->logicState() != ZURV::LogicS) {
        answerStep(channel);
        return true;
    }
    return false;
}

// Returns true when the click was spent on the conference, even if adding the channel failed and
// was refused. A channel already in a conference gives false, and its click goes on to the
// ordinary handling.
bool TerminalMain::callButtonConferenceAction(TerminalChannel* channel)
{
    if (!isAddToConferenceMode() || channel->confOn())
        return false;
    if (!addChannelToConferenceQuick(channel))
        refuseAction();
    return true;
}

// Serves latching buttons in each mode and non-latching ones only while a mode is chosen. Here the
// click toggles: it calls from idle, cancels an attempt, resumes a locally held call or ends a
// running one.
void TerminalMain::ui_buttonClicked()
{
    const QString mode = currentButtonMode();
    auto* button = qobject_cast<ZURVButton*>(sender());
    if (!button || !m_chanManager)
        return;
    const bool fixation = kindOf(button) == ZURVButton::FixationKind;
    // Without a mode, the press and release of a non-latching button have already done the whole
    // job, and going on would act on the same touch a second time.
    if (!fixation && mode.isEmpty())
        return;
    const QString text = button->text().simplified();
    writeLog(QStringLiteral("GUI: clicked '%1'").arg(text), 8);
    sendOperatorAction(162, text);
    if (mode == QLatin1String("RETR") || mode == QLatin1String("ADD2TEL") || mode == QLatin1String("RADIOSQL") ||
        mode == QLatin1String("RADIOCTRL")) {
        if (fixation)
            refuseAction();
        return;
    }
    TerminalChannel* channel = m_chanManager->channelForButton(button);
    if (!channel)
        return;
    // remove() both tests and clears the mark left by a generator press, so exactly one click is
    // swallowed and the next one works again.
    if (m_skipNextClick.remove(channel))
        return;
    // A channel whose first emergencyMenuIds entry is above 0 skips the conference step, and its
    // click is handled like any other.
    if (channel->emergencyMenuIds[0] <= 0 && callButtonConferenceAction(channel))
        return;
    if (modeActionOnButton(channel, button, mode, true))
        return;
    if (channel->hasCircularList()) {
        circularCall(channel, true);
        return;
    }
    switch (channel->logicState()) {
    case ZURV::LogicNone:
    case ZURV::LogicErr:
        // While auto redial is on, the click on an idle or failed channel cancels the redial and
        // does not place another call.
        if (channel->autoRedial()) {
            channel->setAutoRedial(false);
            updateGlobalHangupAndAnswer();
        } else {
            callStep(channel, mode, false);
        }
        break;
    case ZURV::LogicWSA:
        writeLog(QStringLiteral("button '%1' is processing SessionActivate command").arg(text), 8);
        // Redial is switched off before the deactivation, so that code reacting to the end of the
        // attempt already finds the flag cleared.
        channel->setAutoRedial(false);
        m_chanManager->deactivateChannel(channel, 16, false, 1);
        uncheckModeButtons(nullptr);
        break;
    case ZURV::LogicS: {
        TerminalChannel* linked = linkedSession(channel);
        // A call this side put on hold is resumed by the click. If only the other party holds it,
        // the second test fails and the click goes on to the branches below, normally ending the
        // call.
        if (channel->isOnHold() && channel->isOnHoldLocally()) {
            m_chanManager->holdOff(channel);
        } else if (linked && linked->isSimplex()) {
            refuseAction();
        } else if (channel->radioToTelSingle()) {
            TerminalChannel* listener = m_chanManager->findDeviceChannel(channel->vexaListener(), 1);
            TerminalChannel* talker = m_chanManager->findDeviceChannel(channel->vexaTalker(), 2);
            // The answer is taken once, before anything is changed, and given to both setters, so
            // listener and talker switch together. Asking again after muxSetListener() could give
            // the opposite result. With no listener device it is false.
            const bool found = listener && m_chanManager->mixedChannels(channel, 0).contains(listener);
            m_chanManager->muxSetListener(channel, listener, found, false, 0, -127.0f);
            m_chanManager->muxSetTalker(channel, talker, found, false);
        } else {
            m_chanManager->deactivateChannel(channel, 16, false, 1);
        }
        uncheckModeButtons(nullptr);
        break;
    }
    case ZURV::LogicWSD:
        writeLog(QStringLiteral("button '%1' is processing SessionDeactivate command").arg(text), 8);
        channel->setAutoRedial(false);
        // A click while the session is already being deactivated repeats the request with true as
        // the third argument, where the other states in this switch pass false.
        m_chanManager->deactivateChannel(channel, 16, true, 1);
        uncheckModeButtons(nullptr);
        break;
    default:
        break;
    }
}

// Ends what ui_buttonPressed() began: hangs up, returns a half-duplex channel to listening, or
// stops a circular group. The filters at the top match those of the press, but they judge the mode
// as it stands at the release, which may have changed since.
void TerminalMain::ui_buttonReleased()
{
    const QString mode = currentButtonMode();
    auto* button = qobject_cast<ZURVButton*>(sender());
    if (!button || !m_chanManager)
        return;
    if (kindOf(button) != ZURVButton::NoFixationKind && mode != QLatin1String("INTRUSION"))
        return;
    if (mode == QLatin1String("CONF") || mode == QLatin1String("REFERGROUP") || mode == QLatin1String("INTERCEPT"))
        return;
    const QString text = button->text().simplified();
    writeLog(QStringLiteral("GUI: released '%1'").arg(text), 8);
    sendOperatorAction(161, text);
    // In these modes the touch chose something and did not hold a call open, so the release must
    // not reach the deactivation below. The list is built once and shared by later calls.
    static const QStringList ignored = {QStringLiteral("RETR"),       QStringLiteral("ADD2TEL"),
                                        QStringLiteral("SADD2TEL"),   QStringLiteral("REFER"),
                                        QStringLiteral("TRANSFER"),   QStringLiteral("AUTOREDIAL"),
                                        QStringLiteral("RADIOSQL"),   QStringLiteral("RADIOCTRL"),
                                        QStringLiteral("RADIOTRANSFER")};
    if (ignored.contains(mode))
        return;
    TerminalChannel* channel = m_chanManager->channelForButton(button);
    // A channel taken into a conference stays in it when the button is let go.
    if (!channel || channel->confOn() || mode == QLatin1String("DEV_SELECTOR"))
        return;
    // A channel marked as selected, for example as a transfer source, spends this release on
    // losing the mark. Its call is not ended.
    if (channel->selectedInDesigner_) {
        channel->selectedInDesigner_ = false;
        return;
    }
    if (channel->hasCircularList()) {
        // A group already stopping is set to idle here. Any other state is stopped through
        // circularRelease().
        if (channel->logicState() == ZURV::LogicWSD) {
            channel->setLogicState(ZURV::LogicNone);
            writeLog(QStringLiteral("button '%1' is processing SessionDeactivate command").arg(text), 8);
        } else {
            circularRelease(channel, true);
        }
        return;
    }
    switch (channel->logicState()) {
    case ZURV::LogicS: {
        TerminalChannel* linked = linkedSession(channel);
        // The press was refused for a simplex session, so the release leaves it alone as well.
        if (linked && linked->isSimplex())
            break;
        // A half-duplex call outlives the release and goes back to listening. An intrusion, or a
        // full-duplex call, lasts only as long as the button is held.
        if (channel->halfduplex() && !channel->isIntrusion()) {
            TerminalChannel* target = linked ? linked : channel;
            m_chanManager->muxChannelToChannel(target, m_chanManager->findDeviceChannel(target->vexaListener(), 1), 1,
                                               false, false, -127.0f, 0);
            m_chanManager->muxChannelToChannel(m_chanManager->findDeviceChannel(target->vexaTalker(), 2), target, 2,
                                               false, false, -127.0f, 0);
            target->requestVad(1);
        } else {
            m_chanManager->deactivateChannel(channel, 16, false, 1);
        }
        break;
    }
    // The error shown after a failed call lasts until the button is let go, then the channel is
    // idle again.
    case ZURV::LogicErr:
        channel->setLogicState(ZURV::LogicNone);
        break;
    case ZURV::LogicWSA:
        writeLog(QStringLiteral("button '%1' is processing SessionActivate command").arg(text), 8);
        // The release of the very press that began a half-duplex call must not cancel it. For
        // example, press and release while connecting: "firstpress" is true, the call goes on and
        // the mark is removed below. A second press and release while still connecting finds no
        // mark and cancels the attempt.
        if (channel->halfduplex() && button->property("firstpress").toBool())
            writeLog(QStringLiteral("Halfduplex got a chance!"), 8);
        else
            m_chanManager->deactivateChannel(channel, 16, false, 2);
        break;
    case ZURV::LogicWSD:
        writeLog(QStringLiteral("button '%1' is processing SessionDeactivate command").arg(text), 8);
        break;
    default:
        break;
    }
    // An invalid QVariant removes a dynamic property in Qt, so the next release reads it as false.
    if (channel->halfduplex())
        button->setProperty("firstpress", QVariant());
}

// Common start of an outgoing call for a press and a click. It checks that the call may be made,
// prepares the channel, activates it and then clears the toolbar mode, so a chosen mode serves one
// call. A refused call leaves the mode chosen.
void TerminalMain::callStep(TerminalChannel* channel, const QString& entryMode, bool press)
{
    const QString mode = callStepRereadsMode() ? currentButtonMode() : entryMode;
    const int status = channel->calledStatus(0);
    // A channel with a linked session is already occupied by that call, so a second one is not
    // started over it.
    if (status == 1 || status == 7 || !m_chanManager->canActivateCall(channel, mode) || linkedSession(channel)) {
        refuseAction();
        return;
    }
    markConfirmation(channel);
    // A fresh call begins again in the list of called addresses. Moving on to the next entry
    // happens in ui_buttonCalledStatusChanged() when an attempt fails.
    channel->resetCalledListIndex(false);
    // Set only for a press, since that is the case with a release to be forgiven, and before the
    // activation, so the mark is there when the release comes.
    if (press && channel->halfduplex())
        channel->widget->setProperty("firstpress", true);
    m_chanManager->activateChannel(channel, 0, mode);
    uncheckModeButtons(nullptr);
}

// Accepts an incoming call by activating the linked session, not the button's own channel. When
// there is no session, or it is already being activated with signalling status 5, only the
// alerting is switched off.
void TerminalMain::answerStep(TerminalChannel* channel)
{
    TerminalChannel* linked = linkedSession(channel);
    if (!linked || (linked->logicState() == ZURV::LogicWSA && linked->lastStatus.sigStatus == 5)) {
        channel->setAlerting(false);
        return;
    }
    markConfirmation(linked);
    m_chanManager->activateChannel(linked, 0, QString());
}

// Works as a toggle: a touch while the listening child channel is active stops it, and otherwise a
// child is created and activated. A refused touch returns before the toolbar mode is cleared, so
// the operator can pick another button.
void TerminalMain::eavesdropStep(TerminalChannel* channel)
{
    if (channel->hasCircularList() || channel->calledStatus(0) == 1) {
        refuseAction();
        return;
    }
    uncheckModeButtons(nullptr);
    if (TerminalChannel* child = channel->eavesdropperChild) {
        // A child left over in LogicNone does not count as listening, so the code goes on to
        // createEavesdropperChild().
        if (child->logicState() != ZURV::LogicNone) {
            m_chanManager->deactivateChannel(child, 16, false, 0);
            return;
        }
    }
    TerminalChannel* child = m_chanManager->createEavesdropperChild(channel);
    if (!child)
        return;
    markConfirmation(child);
    // The mode is given as a literal because the toolbar has already been cleared above.
    m_chanManager->activateChannel(child, 0, QStringLiteral("EAVESDROP"));
}

// Takes two touches. The first picks the call to be transferred and keeps it in transferSource,
// and the second picks the destination and sends the transfer.
void TerminalMain::transferStep(TerminalChannel* channel, ZURVButton* button)
{
    const QString text = button->text().simplified();
    TerminalChannel* source = m_chanManager->transferSource;
    if (!source) {
        // Only a call in progress, being set up or ringing can be transferred. An idle button is
        // refused and the source stays empty.
        if (!isBusyState(channel->logicState()) && !channel->alerting()) {
            refuseAction();
            return;
        }
        writeLog(QStringLiteral("GUI: transfer set src %1").arg(text), 8);
        channel->setSelectedInDesigner(true);
        m_chanManager->transferSource = channel;
        if (channel->indirect && m_dialer)
            m_dialer->hide();
        return;
    }
    // Touching the source again is refused but does not cancel the choice, so the next touch can
    // still name a destination.
    if (source == channel) {
        writeLog(QStringLiteral("GUI: transfer dst=src %1").arg(text), 8);
        refuseAction();
        return;
    }
    writeLog(QStringLiteral("GUI: transfer set dst %1").arg(text), 8);
    source->setSelectedInDesigner(false);
    // The pair is stored for transferCall(), which takes it out again. The source is cleared
    // before that call, so the next transfer starts with a new first touch.
    m_transferDestinations.insert(source, channel);
    m_chanManager->transferSource = nullptr;
    ui->btTransfer->setChecked(false);
    transferCall(source);
}

void TerminalMain::transferCall(TerminalChannel* source)
{
    // take() removes the pair whether or not the transfer can go out, so a stale destination is
    // not reused. It yields null when nothing was stored for this source.
    TerminalChannel* destination = m_transferDestinations.take(source);
    if (!source || !destination || !m_chanManager)
        return;
    const QString address = stripCallModePrefix(destination->calledAddress(false, -1, true), true);
    // The refer has to go out within the call's own session. A button channel is therefore
    // replaced by its linked session, and is used itself only when it has none.
    TerminalChannel* referring = source;
    if (!source->isSessionChannel)
        if (TerminalChannel* linked = linkedSession(source))
            referring = linked;
    m_chanManager->sendRefer(referring, address.toUtf8(), !referring->answered);
}

// Looks up each id separately to keep the list's order and drops repeats. With ids A, B, A the
// channels of A appear once, at the front, so a member is not called or released twice.
QList<TerminalChannel*> TerminalMain::circularMembers(TerminalChannel* channel) const
{
    // In the order of the list, which the lookup by ids does not keep.
    QList<TerminalChannel*> members;
    for (const QString& id : channel->circularList())
        for (TerminalChannel* member : m_chanManager->channelsByButtonId({id}, true))
            if (!members.contains(member))
                members << member;
    return members;
}

void TerminalMain::circularCall(TerminalChannel* channel, bool click)
{
    // While the group is connecting or running, a click stops it. A press does nothing, because
    // its own release will do the stopping.
    if (channel->logicState() == ZURV::LogicWSA || channel->logicState() == ZURV::LogicS) {
        if (click)
            circularRelease(channel, false);
        return;
    }
    if (!m_chanManager->canActivateCall(channel, QString()) && !terminalSettings.IgnoreHasVexas) {
        refuseAction();
        return;
    }
    // The button is set to connecting before any member is activated, so member changes that
    // arrive during the loop find the group already started.
    channel->setLogicState(ZURV::LogicWSA);
    markConfirmation(channel);
    for (TerminalChannel* member : circularMembers(channel)) {
        // Each member remembers the circular button: its state follows the members, and the
        // members' calls use its devices.
        if (member->kind == 1 && member->logicState() == ZURV::LogicS && member->logicStateTx() == ZURV::LogicM) {
            member->overridingOwner = channel;
            m_chanManager->pttOn(member, 0);
        } else if (member->kind == 3 &&
                   (member->logicState() == ZURV::LogicNone || member->logicState() == ZURV::LogicErr) &&
                   member->calledStatus(0) != 1) {
            const int status = member->calledStatus(0);
            // Called status 0, 9 or 10 gets an ordinary call. With another status, say 3, the
            // member is called with INTRUSION if CircularIntrusion is on, and is otherwise passed
            // over without being tied to this button. Status 1 was already excluded.
            if (status == 0 || status == 9 || status == 10) {
                member->overridingOwner = channel;
                // Only a click can start the group as a conference. A held button calls the
                // members separately even when confCircular() is set.
                if (click && channel->confCircular()) {
                    member->setConfOn(true);
                    m_chanManager->activateChannel(member, 0, QStringLiteral("CONF"));
                } else {
                    m_chanManager->activateChannel(member, 0, QString());
                }
            } else if (generalSettings.CircularIntrusion) {
                member->overridingOwner = channel;
                m_chanManager->activateChannel(member, 0, QStringLiteral("INTRUSION"));
            }
        }
    }
}

// Stops the members and leaves the button in LogicWSD while calls are still ending. The release
// argument is true when it comes from letting the button go and false when a click stops the
// group.
void TerminalMain::circularRelease(TerminalChannel* channel, bool release)
{
    const ZURV::ButtonLogicState previous = channel->logicState();
    channel->setLogicState(ZURV::LogicWSD);
    int counted = 0;
    for (TerminalChannel* member : circularMembers(channel)) {
        if (member->kind == 1 && member->logicState() == ZURV::LogicS) {
            m_chanManager->pttOff(member, 0);
        } else if (member->kind == 3 && member->logicState() != ZURV::LogicNone) {
            ++counted;
            m_chanManager->deactivateChannel(member, 16, false, 0);
        }
    }
    // Only kind 3 members are counted, since pttOff() ends no call to wait for. With two keyed
    // radios and no calls the count is 0 and the button goes idle at once. With one call ending it
    // stays in LogicWSD.
    if (counted == 0 || (release && previous == ZURV::LogicNone))
        channel->setLogicState(ZURV::LogicNone);
}

// Follows the called party's status. A change to status 1 ends the calls on the channel and may
// move an outgoing attempt on to the next address. Other changes are logged and passed to the idle
// detector and the conference window.
void TerminalMain::ui_buttonCalledStatusChanged(int status, int prevStatus, int subChannelId)
{
    if (!m_chanManager)
        return;
    // m_calledStatusSender names the channel when it is set. Otherwise the button that sent the
    // signal is looked up.
    TerminalChannel* channel = m_calledStatusSender ? m_calledStatusSender.data()
                                                    : m_chanManager->channelForButton(sender());
    if (!channel)
        return;
    QString text = QStringLiteral("GUI: chan '%1' called status %2 -> %3")
                       .arg(channel->title(true, true), addressStatusName(prevStatus), addressStatusName(status));
    if (subChannelId != -1)
        text += QStringLiteral(", subchan %1").arg(subChannelId);
    if (status != 1) {
        writeLog(text, 8);
    } else {
        // The listening child depends on the party as a whole, so a change of one sub-channel does
        // not end it.
        if (subChannelId == -1 && channel->eavesdropperChild) {
            writeLog(text + QStringLiteral(" -> deactivate eavesdropper child"), 8);
            m_chanManager->deactivateChannel(channel->eavesdropperChild, 19, false, 0);
            channel->eavesdropperChild->setLogicState(ZURV::LogicNone);
        }
        TerminalChannel* linked = linkedSession(channel);
        // Any sign of an incoming leg counts, not just a linked session, because an incoming call
        // must not be followed by dialling the next address.
        const bool incoming = channel->alerting() || linked || !channel->linkedRx.isEmpty() || !channel->linkedTx.isEmpty();
        const bool busy = channel->logicState() != ZURV::LogicNone || incoming;
        // Sub-channel numbers run one above the list index: with calledListIndex() 0 only
        // sub-channel 1 ends the call, and a change on sub-channel 2 is merely logged. The value
        // -1 concerns the whole channel.
        if (busy && (subChannelId == -1 || subChannelId == channel->calledListIndex() + 1)) {
            writeLog(text + QStringLiteral(" -> deactivate ") +
                         (incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing")),
                     8);
            // Kept because endCall() resets the state to LogicNone, and the test for trying the
            // next address needs to know whether the call was still connecting.
            const ZURV::ButtonLogicState before = channel->logicState();
            auto endCall = [this](TerminalChannel* call) {
                // The end time is written before callEnded() is emitted, so receivers can read it.
                // A call that never started gets no end time.
                if (call->callStartedMs > 0)
                    call->callEndedMs = QDateTime::currentMSecsSinceEpoch();
                emit call->callEnded();
                m_chanManager->deactivateChannel(call, 19, false, 0);
                call->setLogicState(ZURV::LogicNone);
                m_chanManager->deactivateChannel(call, 19, true, 0);
            };
            if (incoming && linked) {
                endCall(linked);
                channel->setLogicState(ZURV::LogicNone);
            } else {
                endCall(channel);
                channel->setAlerting(false);
            }
            m_chanManager->playAcousticSignal(8, false);
            // Only an outgoing attempt that was still connecting moves on to the next address. An
            // established call that drops is not dialled again. Auto redial is carried over to the
            // new attempt.
            if (!incoming && before == ZURV::LogicWSA && channel->advanceToNextCalledListIndex(false, false))
                m_chanManager->activateChannel(channel, 0,
                                               channel->autoRedial() ? QStringLiteral("AUTOREDIAL") : QString());
            // The update waits 100 ms, so it sees the states after the calls above have settled.
            // Giving this as context drops the call if the window is destroyed first.
            QTimer::singleShot(100, this, &TerminalMain::updateGlobalHangupAndAnswer);
        } else {
            writeLog(text, 8);
        }
    }
    // Both entering and leaving status 1 count as activity, but not the changes of single
    // sub-channels.
    if (subChannelId == -1 && (status == 1 || prevStatus == 1))
        restartIdleDetector();
    if (m_confRoom)
        m_confRoom->updateChannelState(channel);
}

void TerminalMain::toggleReferGroupMember(TerminalChannel* channel)
{
    if (!channel || !m_chanManager)
        return;
    // Membership is read before the list changes, so the new mark is simply its opposite.
    // removeAll() also clears any duplicates, and the state is saved once both agree.
    const bool member = m_chanManager->referGroup.contains(channel);
    if (member)
        m_chanManager->referGroup.removeAll(channel);
    else
        m_chanManager->referGroup.append(channel);
    channel->setReferMark(!member);
    m_chanManager->saveReferState();
}

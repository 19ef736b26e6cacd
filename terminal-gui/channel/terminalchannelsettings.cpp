/*
 * Reads and writes a channel's settings, counters and indicators, most of which live on the widget
 * rather than in the channel. Methods first fetch the button, the radio or the shared station core
 * and, where that is absent, return a neutral value or do nothing, so callers need not check the
 * channel kind. Some values are kept in the channel as well, so they survive without a widget.
 * Panel marks are stored as dynamic properties under string names, which setter and getter must
 * spell alike, and a repaint follows where the mark is drawn.
 */
#include "channel/terminalchannel.h"

#include <QTimer>

#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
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
#include "manager/logtexts.h"

using namespace P1Protocol;

// ---- settings, counters, indicators -----------------------------------------------------------------

float TerminalChannel::radioFrequency() const
{
    // Without a station the result is 0.0, and the text version below returns the matching "0.0".
    auto* core = stationCore();
    return core ? core->radioFrequency() : 0.0f;
}

QString TerminalChannel::radioFrequencyText() const
{
    auto* core = stationCore();
    return core ? core->radioFrequencyStr(true) : QStringLiteral("0.0");
}

void TerminalChannel::setRadioFrequency(float frequency)
{
    if (auto* core = stationCore())
        core->setRadioFrequency(frequency);
}

bool TerminalChannel::radioFrequencyInit() const
{
    auto* core = stationCore();
    return core && core->radioFrequencyInit();
}

// Asked of the two station types that offer this check; any other channel refuses the change.
bool TerminalChannel::radioFrequencyChangeAllowed() const
{
    if (auto* r = radio())
        return r->radioFrequencyChangeAllowed();
    if (auto* e = ed137())
        return e->radioFrequencyChangeAllowed();
    return false;
}

void TerminalChannel::setVoiceDetectFlashTimeout(int ms)
{
    if (auto* core = stationCore())
        core->setRadioVoiceDetectFlashTimeout(ms);
}

void TerminalChannel::setPttStuckTime(int ms)
{
    if (auto* core = stationCore())
        core->setRadioPttStuckTime(ms);
}

void TerminalChannel::setPttStuckReleaseTime(int ms)
{
    if (auto* core = stationCore())
        core->setRadioPttStuckReleaseTime(ms);
}

void TerminalChannel::setRxCallEndDelay(int ms)
{
    // Setting the interval of a running QTimer restarts it, so a delay already under way begins
    // again with the new length.
    if (rxCallEndDelayTimer)
        rxCallEndDelayTimer->setInterval(ms);
}

void TerminalChannel::setMissedIndicationTimeout(int ms)
{
    if (auto* b = button())
        b->setMissedIndicationTimeout(ms);
}

void TerminalChannel::setRejectedIndicationTimeout(int ms)
{
    if (auto* b = button())
        b->setRejectedIndicationTimeout(ms);
}

void TerminalChannel::startHandsetStillOnBaseTimer(int ms)
{
    if (!handsetStillOnBaseTimer)
        return;
    // Zero or a negative time cancels the wait; a positive one starts it, or restarts it if it is
    // already running.
    if (ms <= 0)
        handsetStillOnBaseTimer->stop();
    else
        handsetStillOnBaseTimer->start(ms);
}

int TerminalChannel::missedCallsCount() const
{
    return fromButton(&ZURVButton::missedCalls, 0);
}

int TerminalChannel::rejectedCallsCount() const
{
    return fromButton(&ZURVButton::rejectedCalls, 0);
}

namespace {
// The panel button a call counts on: a session channel counts on the button it belongs to.
ZURVButton* countingButton(TerminalChannel* c)
{
    // Climbs from session channels to the first panel channel. It gives null when the chain ends
    // or leaves kind 3 first, and the call is then not counted.
    while (c && c->kind == 3) {
        if (!c->isSessionChannel)
            return qobject_cast<ZURVButton*>(c->widget);
        c = c->parentChannel;
    }
    return nullptr;
}
} // namespace

void TerminalChannel::incrementMissedCalls()
{
    // Counts on the owning panel button, whereas resetMissedCalls() clears the channel's own
    // button.
    if (auto* b = countingButton(this))
        b->setMissedCallsCount(b->missedCalls() + 1);
}

void TerminalChannel::incrementRejectedCalls()
{
    if (auto* b = countingButton(this))
        b->setRejectedCallsCount(b->rejectedCalls() + 1);
}

void TerminalChannel::resetMissedCalls()
{
    if (auto* b = button())
        b->setMissedCallsCount(0);
}

void TerminalChannel::resetRejectedCalls()
{
    if (auto* b = button())
        b->setRejectedCallsCount(0);
}

bool TerminalChannel::autoRedial() const
{
    return fromButton(&ZURVButton::autoRedial, false);
}

void TerminalChannel::setAutoRedial(bool on)
{
    if (auto* b = button())
        b->setAutoRedial(on);
    // Switching off also discards a pending redial time, even without a button; switching on
    // leaves that time alone.
    if (!on)
        autoRedialMs = 0;
}

int TerminalChannel::maxCallSilenceMs() const
{
    auto* b = button();
    if (!b)
        return -1;
    const int value = b->maxCallSilence();
    // Values 1 to 999 are seconds and become milliseconds, so 30 gives 30000. Others pass
    // unchanged: 0 stays 0 and 1000 stays 1000. Without a button the result is -1.
    return value >= 1 && value <= 999 ? value * 1000 : value;
}

void TerminalChannel::setMaxCallSilence(int value)
{
    if (auto* b = button())
        b->setMaxCallSilence(value);
    // The timers read the value back through maxCallSilenceMs(), so the button must be updated
    // first and the seconds conversion is applied here too.
    for (QTimer* t : qAsConst(vadTimers))
        t->setInterval(maxCallSilenceMs());
}

bool TerminalChannel::muteIncomingCall() const
{
    return fromButton(&ZURVButton::muteIncomingCall, false);
}

void TerminalChannel::setMuteIncomingCall(bool on)
{
    if (auto* b = button()) {
        b->setMuteIncomingCall(on);
        b->update();
    }
}

bool TerminalChannel::parallelChannel() const
{
    return fromButton(&ZURVButton::parallelChannel, false);
}

// Climbs from a session channel through its parents until one has a button, whose setting then
// decides; a chain that ends without a button gives false.
bool TerminalChannel::playMoh() const
{
    const TerminalChannel* c = this;
    while (!c->button()) {
        if (c->isSessionChannel && c->parentChannel)
            c = c->parentChannel;
        else
            return false;
    }
    return c->button()->playMoh();
}

void TerminalChannel::setSimplexOn(bool on)
{
    // Kept in the channel too, so the setting holds without a button. During a session voice
    // detection is requested again, since simplex has changed under it.
    ownSimplexOn = on;
    if (auto* b = button())
        b->setSimplexOn(on);
    if (logicState() == ZURV::LogicS)
        requestVad(-1);
}

bool TerminalChannel::shortdocAllowed() const
{
    // Exclusion is a property of a station, so channels without one are allowed; volumeAllowed()
    // works the same way.
    auto* core = stationCore();
    return !core || !core->excludeFromShortdoc();
}

bool TerminalChannel::volumeAllowed() const
{
    auto* core = stationCore();
    return !core || !core->excludeFromVolume();
}

bool TerminalChannel::volumeAdjustAllowed() const
{
    // A button's own answer wins; the station is asked only when there is no button, and with
    // neither, adjusting is allowed.
    if (auto* b = button())
        return b->volumeAdjustAllowed();
    auto* core = stationCore();
    return !core || core->volumeAdjustAllowed();
}

bool TerminalChannel::selectedInDesigner() const
{
    return hasWidgetOfKind() && widget->property("selectedInDesigner").toBool();
}

void TerminalChannel::setSelectedInDesigner(bool on)
{
    // The member follows every call, even without a widget. The widget is restyled only if its
    // property really changes, which spares needless style refreshes.
    selectedInDesigner_ = on;
    if (!hasWidgetOfKind() || widget->property("selectedInDesigner").toBool() == on)
        return;
    widget->setProperty("selectedInDesigner", on);
    if (auto* b = button())
        b->refreshStyle(false);
    else if (auto* core = stationCore())
        core->refreshStyle();
}

void TerminalChannel::setNacMark(bool value, bool force)
{
    // Unless forced, the mark is accepted only when the setting for this kind of channel is on:
    // NAC for kind 3, NACR for radios. Otherwise the old flag stays, even when the call wanted to
    // clear it.
    if (force || (generalSettings.NAC && kind == 3) || (generalSettings.NACR && isRadioKind(this)))
        voiceEventFlag = value;
}

// ---- marks the panel attaches to its widgets -------------------------------------------------------
// The display name, refer and emergency marks, the RTE mode and the receive prevent mark are
// the panel's state kept on the widget as dynamic properties; the widget is repainted after a change.

QString TerminalChannel::buttonDisplayName() const
{
    auto* b = button();
    return b ? b->property("buttonDisplayName").toString() : QString();
}

void TerminalChannel::setButtonDisplayName(const QString& name, bool flag)
{
    auto* b = button();
    if (!b)
        return;
    // simplified() trims the ends and reduces inner white space to single blanks, so "  Tower
    // North " is stored as "Tower North".
    const QString text = name.simplified();
    const bool parentIsSession = parentChannel && parentChannel->isSessionChannel;
    // The repaint is skipped if nothing relevant changed. Letter case is ignored, so a name that
    // differs only in case keeps the stored spelling. The parent's state is compared too, because
    // it can change while name and flag do not.
    if (text.compare(b->property("buttonDisplayName").toString(), Qt::CaseInsensitive) == 0
        && flag == b->property("buttonDisplayNameFlag").toBool()
        && parentIsSession == b->property("buttonDisplayParentSession").toBool())
        return;
    b->setProperty("buttonDisplayName", text);
    b->setProperty("buttonDisplayNameFlag", flag);
    b->setProperty("buttonDisplayParentSession", parentIsSession);
    b->update();
}

void TerminalChannel::setReferMark(bool on)
{
    if (auto* b = button()) {
        b->setProperty("referMark", on);
        b->update();
    }
}

QHash<QString, ZURVButton::SaoAlarmCallStatus> TerminalChannel::alarmCallStatuses() const
{
    auto* b = button();
    return b ? b->alarmCallStatuses() : QHash<QString, ZURVButton::SaoAlarmCallStatus>();
}

void TerminalChannel::setAlarmCallStatus(const QString& path, ZURVButton::AlarmCallStatus status, qint64 time)
{
    if (auto* b = button())
        b->setAlarmCallStatus(path, status, time);
}

void TerminalChannel::buttonClicked()
{
    // Emits the button's own signal, so whatever is connected to it reacts as it would to a click
    // on the panel.
    if (auto* b = button())
        emit b->buttonClicked();
}

void TerminalChannel::setEmergencyAnsweredMark(bool on)
{
    if (auto* b = button()) {
        b->setProperty("emergencyAnswered", on);
        // The member and the property carry the same mark and must change together.
        b->checkMarkOn = on;
        b->update();
    }
}

bool TerminalChannel::reserveInsideRadio() const
{
    auto* r = radio();
    // True only if the setting is on and channel 0 is the sole one available of 0 to 3.
    return r && terminalSettings.RadioReserveRS && r->isChannelAvailable(0) && !r->isChannelAvailable(1)
           && !r->isChannelAvailable(2) && !r->isChannelAvailable(3);
}

bool TerminalChannel::isOnReserve() const
{
    if (!radio())
        return false;
    // Each from its own report: the flags or the gateway's remote-control one, whatever came last.
    if (reserveInsideRadio())
        return lastRadioFlags.radioFlags2 & 0x04;
    // With no remote-control report stored, infoOf() hands back a default record, so there is no
    // null to check here.
    const P1InfoChannel rc = infoOf(INFO_GW_RC);
    return rc.rcIntf == 1 && rc.rcChan == 0;
}

bool TerminalChannel::reserveSwitchInSession() const
{
    auto* r = radio();
    // The switch buttons count only while the radio is in session; then either of them being in a
    // state other than none is enough.
    if (!r || r->logicState() != ZURV::LogicS)
        return false;
    auto* main = r->reserveMainButton();
    auto* reserve = r->reserveResButton();
    return (main && main->logicState() != ZURV::LogicNone) || (reserve && reserve->logicState() != ZURV::LogicNone);
}

void TerminalChannel::showReserveActive(bool reserve)
{
    auto* r = radio();
    if (!r)
        return;
    // In session exactly one side is meant to be LogicM, reserve or main; outside a session both
    // are cleared. Either button may be absent, so each is checked by itself.
    const bool inSession = r->logicState() == ZURV::LogicS;
    if (auto* b = r->reserveResButton())
        b->setLogicState(inSession && reserve ? ZURV::LogicM : ZURV::LogicNone);
    if (auto* b = r->reserveMainButton())
        b->setLogicState(inSession && !reserve ? ZURV::LogicM : ZURV::LogicNone);
}

bool TerminalChannel::powerSwitch() const
{
    auto* r = radio();
    // With a radio the widget is the source; the channel's own copy answers only when there is
    // none.
    return r ? r->powerSwitch() : ownPowerSwitch;
}

void TerminalChannel::setBearingAddress(const QString& address)
{
    if (auto* core = stationCore()) {
        core->setBearingAddress(address);
        // Setting an address also turns sending on, even if the address is empty.
        core->setSendBearing(true);
    }
}

int TerminalChannel::rteMode() const
{
    auto* r = radio();
    return r ? quint8(r->property("rteMode").toUInt()) : 0;
}

void TerminalChannel::setRteMode(int mode)
{
    if (auto* r = radio()) {
        // Only the low byte is kept, so 258 is stored as 2 and -1 as 255. The getter narrows the
        // same way.
        r->setProperty("rteMode", uint(quint8(mode)));
        r->mainButton()->update();
    }
}

int TerminalChannel::rteSecondByte() const
{
    auto* r = radio();
    return r ? r->property("rteSecondByte").toInt() : 0;
}

void TerminalChannel::setRteSecondByte(int value)
{
    if (auto* r = radio())
        r->setProperty("rteSecondByte", value);
}

uchar TerminalChannel::squelchState() const
{
    auto* r = radio();
    return r ? uchar(r->property("radioSquelch").toUInt()) : 0;
}

void TerminalChannel::setSquelchState(uchar code)
{
    if (auto* r = radio())
        r->setProperty("radioSquelch", uint(code));
}

int TerminalChannel::rteModeNormal() const
{
    auto* r = radio();
    return r ? r->rteModeNormal() : 0;
}

int TerminalChannel::rteModeSelcal() const
{
    auto* r = radio();
    return r ? r->rteModeSelcal() : 0;
}

bool TerminalChannel::rteModesDiffer() const
{
    // Zero means that no mode is given, so 0 and 3 do not differ, 3 and 3 do not, but 2 and 3 do.
    return rteModeNormal() != 0 && rteModeSelcal() != 0 && rteModeNormal() != rteModeSelcal();
}

void TerminalChannel::setRxPreventIndicator(bool on, P1CID subchannel)
{
    auto* r = radio();
    if (!r)
        return;
    if (r->rxPreventOff()) {
        // Subchannel 0 applies to whichever is active; any other id must match the active receive
        // subchannel, so reports for a subchannel not in use leave the mark alone.
        if (subchannel != 0 && subchannel != r->activeSubchannelIdRx(true, true))
            return;
        r->rxButton()->setProperty("rxPreventMark", on);
        r->rxButton()->update();
    } else if (r->rxPreventOffLocal()) {
        // In local mode the mark is always cleared, whatever value was passed in.
        r->rxButton()->setProperty("rxPreventMark", false);
        r->rxButton()->update();
    }
}

bool TerminalChannel::rxPreventedAndReceiving() const
{
    if (!rxPreventOff())
        return false;
    auto* b = rxSubButton();
    // Receiving counts only if the button is visible, in LogicM and without the prevent mark set
    // by setRxPreventIndicator().
    return b && !b->property("rxPreventMark").toBool() && b->isVisible() && b->logicState() == ZURV::LogicM;
}

QVector<int> TerminalChannel::ed137CalledIndexes(const QString& address, bool rx, bool resolve) const
{
    auto* e = ed137();
    if (!e)
        return {};
    QVector<int> indexes = e->findCalledIndexes(address, rx);
    // The address is searched as given first, then through its resolved forms, so direct matches
    // come first in the result.
    if (resolve && resourceDirectory)
        indexes += e->findCalledIndexes(resourceDirectory->resolveList(address), rx);
    // One entry can match in both searches. The first occurrence is kept, so order is preserved:
    // 2, 0 followed by 0, 3 gives 2, 0, 3.
    QVector<int> unique;
    for (int i : indexes)
        if (!unique.contains(i))
            unique << i;
    return unique;
}

/*
 * Keeps the state of one channel and hides from its callers which widget, if any, stands behind
 * it. The number in kind decides everything: 3 goes with a call button, 1, 6 and 7 with three
 * radio station classes, and the constructor creates timers and signal connections to match. The
 * typed accessors return null when kind or class doesn't fit, and most getters go through them and
 * fall back to a neutral value or to a field of the channel. A channel with a nonzero session id
 * is a session channel; ring times and conference ids are passed up to its parent, and some hold
 * queries are answered by following the parent link. The predicates at the end read the call mode
 * from the words and bits of the last status.
 */
#include "channel/terminalchannel.h"

#include <QElapsedTimer>
#include <QTimer>

#include "channel/terminalchannellocal.h"
#include "core/generalsettings.h"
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
using ZURV::ButtonLogicState;

QMap<int, QString> aonsTable;
int carrierSpacingValue = 0;

// Counts from the first call in this process, so values can be compared with each other but mean
// nothing as a time of day. Changes of the system clock don't affect them.
qint64 monotonicNowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Never 0, so that 0 keeps meaning "not set".
    return clock.elapsed() + 1;
}

// ---- construction -------------------------------------------------------------------------

TerminalChannel::TerminalChannel(QObject* widget_, uint channelID, uchar kind_, QObject* parent, int sessionId)
    : QObject(parent), widget(widget_), channelId(channelID), kind(kind_)
{
    // Runs before any connection is made, so the argument types are already known to Qt by name.
    registerMetaTypes();
    lastStatus.session = quint32(sessionId);
    isSessionChannel = sessionId != 0;
    deviceIndicators = QByteArray(24, '\0');
    playVolume = float(vexaPlayVolume());
    talkVolume = float(vexaTalkVolume());

    // Timers exist only for the kinds that use them, so code that touches one must check the
    // pointer or the kind first.
    if (kind == 0 || kind == 5) {
        handsetStillOnBaseTimer = new QTimer(this);
        handsetStillOnBaseTimer->setSingleShot(true);
        handsetStillOnBaseTimer->setInterval(-1);
        connect(handsetStillOnBaseTimer, &QTimer::timeout, this, &TerminalChannel::handsetStillOnBaseTimedOut);
    }
    if (isRadioKind(this)) {
        rxCallStartDelayTimer = new QTimer(this);
        rxCallStartDelayTimer->setSingleShot(true);
        // An interval of 0 fires on the next pass of the event loop, while the end timer below
        // waits 1.5 seconds.
        rxCallStartDelayTimer->setInterval(0);
        // The slot is overloaded, and qOverload<>() picks the version without parameters; a plain
        // member pointer would be ambiguous.
        connect(rxCallStartDelayTimer, &QTimer::timeout, this,
                qOverload<>(&TerminalChannel::on_radioRxCallStartDelayTimer));
        rxCallEndDelayTimer = new QTimer(this);
        rxCallEndDelayTimer->setSingleShot(true);
        rxCallEndDelayTimer->setInterval(1500);
        connect(rxCallEndDelayTimer, &QTimer::timeout, this, &TerminalChannel::on_radioRxCallEndDelayTimer);
    }
    if (kind == 3) {
        // Both timers share one slot, which can tell them apart by the "rxtxmode" property. Their
        // place in the list is the mode minus one, so the order of creation matters.
        for (int mode = 1; mode <= 2; ++mode) {
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setInterval(maxCallSilenceMs());
            timer->setProperty("rxtxmode", mode);
            timer->setProperty("tout", false);
            connect(timer, &QTimer::timeout, this, &TerminalChannel::on_vadTimerTimeout);
            vadTimers << timer;
        }
    }
    // The interval stays -1 until setAlarmSignalTimeout supplies one.
    if (kind == 4) {
        alarmSignalTimer = new QTimer(this);
        alarmSignalTimer->setSingleShot(true);
        alarmSignalTimer->setInterval(-1);
        connect(alarmSignalTimer, &QTimer::timeout, this, &TerminalChannel::alarmSignalTimedOut);
    }

    // The widget is known here just as a QObject, so connections are made by signature text. A
    // misspelt signal or a changed parameter list still compiles and shows up only as a warning at
    // run time.
    if (widget) {
        switch (kind) {
        case 1:
            connect(widget, SIGNAL(logmsg(QString)), this, SIGNAL(LogMsg(QString)));
            // Direct connections run in the order they were made, so the channel handles the
            // change itself before its own signal tells others about it.
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SLOT(int_radioAlertingChanged(bool, bool)));
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SIGNAL(alertingChanged(bool, bool)));
            connect(widget, SIGNAL(flashingChanged(bool)), this, SIGNAL(flashingChanged(bool)));
            connect(widget, SIGNAL(retranslateChanged(uchar, uchar)), this, SIGNAL(retranslateChanged(uchar, uchar)));
            connect(widget, SIGNAL(radioToTelChanged(bool)), this, SIGNAL(radioToTelChanged(bool)));
            connect(widget, SIGNAL(standbyActiveChanged(uint, uint, uint, uint)), this,
                    SLOT(int_radioStandbyActiveChanged(uint, uint, uint, uint)));
            connect(widget, SIGNAL(radioSelcalSwitched(bool)), this, SIGNAL(radioSelcalSwitched(bool)));
            connect(widget, SIGNAL(frequencyChanged(float)), this, SIGNAL(radioFrequencyChanged(float)));
            break;
        // A call button needs no handling by the channel here; both signals are simply passed on.
        case 3:
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SIGNAL(alertingChanged(bool, bool)));
            connect(widget, SIGNAL(mediaVadRxStatusChanged(bool)), this, SIGNAL(mediaVadRxStatusChanged(bool)));
            break;
        case 6:
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SLOT(int_radioAlertingChanged(bool, bool)));
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SIGNAL(alertingChanged(bool, bool)));
            connect(widget, SIGNAL(flashingChanged(bool)), this, SIGNAL(flashingChanged(bool)));
            break;
        case 7:
            connect(widget, SIGNAL(logmsg(QString)), this, SIGNAL(LogMsg(QString)));
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SLOT(int_radioAlertingChanged(bool, bool)));
            connect(widget, SIGNAL(alertingChanged(bool, bool)), this, SIGNAL(alertingChanged(bool, bool)));
            connect(widget, SIGNAL(flashingChanged(bool)), this, SIGNAL(flashingChanged(bool)));
            connect(widget, SIGNAL(retranslateChanged(uchar, uchar)), this, SIGNAL(retranslateChanged(uchar, uchar)));
            connect(widget, SIGNAL(radioToTelChanged(bool)), this, SIGNAL(radioToTelChanged(bool)));
            break;
        default:
            break;
        }
    }
    saveOriginalDevices();
}

// The static initialiser runs once, however many channels are created. The quoted names must match
// the spelling in the signal signatures, because queued connections look types up by that text.
void TerminalChannel::registerMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<SessionRxTxMode>("SessionRxTxMode");
        qRegisterMetaType<ZURV::ButtonLogicState>("ZURV::ButtonLogicState");
        qRegisterMetaType<P1ChannelStatus>("P1Protocol::P1ChannelStatus");
        qRegisterMetaType<P1AddressStatus>("P1Protocol::P1AddressStatus");
        qRegisterMetaType<P1CID>("P1Protocol::P1CID");
        qRegisterMetaType<P1Mode>("P1Protocol::P1Mode");
        qRegisterMetaType<P1Frequency>("P1Protocol::P1Frequency");
        qRegisterMetaType<P1AddressID>("P1Protocol::P1AddressID");
        qRegisterMetaType<P1IPPort>("P1Protocol::P1IPPort");
        qRegisterMetaType<P1ParamCode>("P1Protocol::P1ParamCode");
        qRegisterMetaType<P1MuxList>("P1Protocol::P1MuxList");
        qRegisterMetaType<BSSMode>("BSSMode");
        return true;
    }();
    Q_UNUSED(done)
}

// The timers are also children of this object, but deleting a child detaches it, so QObject
// doesn't delete it twice. Timers that the kind never created must be null here, which delete
// accepts.
TerminalChannel::~TerminalChannel()
{
    if (bearingTimer)
        bearingTimer->stop();
    delete bearingTimer;
    // The timer leaves the list before it is deleted, so the list holds no dangling pointer at any
    // time.
    while (!vadTimers.isEmpty())
        delete vadTimers.takeLast();
    delete rxCallEndDelayTimer;
    delete rxCallStartDelayTimer;
    delete handsetStillOnBaseTimer;
    delete alarmSignalTimer;
}

// ---- widget access --------------------------------------------------------------------------

ZURVButton* TerminalChannel::button() const
{
    // Both the kind and the class must fit. The cast also gives null for a null widget, so callers
    // have a single check to make.
    return kind == 3 ? qobject_cast<ZURVButton*>(widget) : nullptr;
}

ZURVRadioStation* TerminalChannel::radio() const
{
    return kind == 1 ? qobject_cast<ZURVRadioStation*>(widget) : nullptr;
}

ZURVRadioStationGgs* TerminalChannel::ggs() const
{
    return kind == 6 ? qobject_cast<ZURVRadioStationGgs*>(widget) : nullptr;
}

ZURVRadioStationEd137* TerminalChannel::ed137() const
{
    return kind == 7 ? qobject_cast<ZURVRadioStationEd137*>(widget) : nullptr;
}

// Does the same lookup as radioWidget but returns the interface shared by the stations, while
// radioWidget returns the QWidget side.
ZURVRadioStationCore* TerminalChannel::stationCore() const
{
    if (auto* r = radio())
        return r;
    if (auto* g = ggs())
        return g;
    if (auto* e = ed137())
        return e;
    return nullptr;
}

QWidget* TerminalChannel::radioWidget() const
{
    if (auto* r = radio())
        return r;
    if (auto* g = ggs())
        return g;
    if (auto* e = ed137())
        return e;
    return nullptr;
}

// The three station classes have different sub-buttons with a common base, so callers can read a
// state without knowing the station. Call buttons and channels without a widget give null; the RX,
// TX and BSS versions work alike.
ZURVSubButtonBase* TerminalChannel::mainSubButton() const
{
    if (auto* r = radio())
        return r->mainButton();
    if (auto* g = ggs())
        return g->mainButton();
    if (auto* e = ed137())
        return e->mainButton();
    return nullptr;
}

ZURVSubButtonBase* TerminalChannel::rxSubButton() const
{
    if (auto* r = radio())
        return r->rxButton();
    if (auto* g = ggs())
        return g->rxButton();
    if (auto* e = ed137())
        return e->rxButton();
    return nullptr;
}

ZURVSubButtonBase* TerminalChannel::txSubButton() const
{
    if (auto* r = radio())
        return r->txButton();
    if (auto* g = ggs())
        return g->txButton();
    if (auto* e = ed137())
        return e->txButton();
    return nullptr;
}

ZURVSubButtonBase* TerminalChannel::bssSubButton() const
{
    if (auto* r = radio())
        return r->bssButton();
    if (auto* g = ggs())
        return g->bssButton();
    if (auto* e = ed137())
        return e->bssButton();
    return nullptr;
}

// True only for kinds 1, 3, 6 and 7 with a widget of the matching class. Callers rely on it before
// they dereference widget.
bool TerminalChannel::hasWidgetOfKind() const
{
    return button() || radioWidget();
}

bool TerminalChannel::widgetBool(const char* name) const
{
    return hasWidgetOfKind() && widget->property(name).toBool();
}

// ---- identity and state -------------------------------------------------------------------

QString TerminalChannel::buttonID() const
{
    return hasWidgetOfKind() ? widget->property("buttonID").toString() : QString();
}

// -1 means there is no station.
int TerminalChannel::radioGroupID() const
{
    auto* core = stationCore();
    return core ? core->radioGroupID() : -1;
}

int TerminalChannel::buttonKind() const
{
    // A call button whose kind was never applied works as its declared kind, as the window
    // treats its press and click.
    if (auto* b = button())
        return b->effectiveButtonKind() == ZURVButton::UndefinedKind ? b->buttonKind() : b->effectiveButtonKind();
    // Kinds 1 and 7 report the effective kind, kind 6 its declared kind, and a channel without a
    // matching widget 0.
    if (auto* r = radio())
        return r->effectiveButtonKind();
    if (auto* g = ggs())
        return g->buttonKind();
    if (auto* e = ed137())
        return e->effectiveButtonKind();
    return 0;
}

// While an overriding owner is set, the widget's state is ignored and the channel's own one
// counts, as it does for channels without a matching widget.
ButtonLogicState TerminalChannel::logicState() const
{
    if (!overridingOwner) {
        if (auto* b = button())
            return b->logicState();
        if (auto* core = stationCore())
            return core->logicState();
    }
    return ownLogicState;
}

// This and the next two read single parts of a station. On a call button they give LogicNone, so
// that value alone doesn't prove that no call is running.
ButtonLogicState TerminalChannel::logicStatePtt() const
{
    auto* b = mainSubButton();
    return b ? b->logicState() : ZURV::LogicNone;
}

ButtonLogicState TerminalChannel::logicStateRx() const
{
    auto* b = rxSubButton();
    return b ? b->logicState() : ZURV::LogicNone;
}

ButtonLogicState TerminalChannel::logicStateTx() const
{
    auto* b = txSubButton();
    return b ? b->logicState() : ZURV::LogicNone;
}

// An error state counts as idle. A station at LogicNone whose TX side is in LogicS is not idle,
// because both sides are checked too.
bool TerminalChannel::isIdle() const
{
    const auto idle = [](ButtonLogicState s) { return s == ZURV::LogicNone || s == ZURV::LogicErr; };
    if (!idle(logicState()))
        return false;
    // An ED-137 radio's sides wait for their sessions while the station itself is still idle.
    return !radioWidget() || (idle(logicStateRx()) && idle(logicStateTx()));
}

bool TerminalChannel::isUsable() const
{
    // Channels without a widget and the other kinds have nothing to configure and count as usable.
    if (!widget || !(kind == 1 || kind == 3 || kind == 6 || kind == 7))
        return true;
    if (auto* r = radio())
        return r->bssSwitch() || r->pttSwitch() || !r->channelStatusTable.isEmpty();
    if (auto* b = button()) {
        if (b->alarmEnabled() || !b->circularList().isEmpty())
            return true;
        // An id without '-' and '_', such as "b12", passes without an address, and so does
        // "PTT_1". An id such as "btn_3" needs both a channel id and a called address.
        const QString id = b->buttonID();
        if ((!id.contains(QLatin1Char('-')) && !id.contains(QLatin1Char('_'))) || id.contains(QLatin1String("PTT")))
            return true;
        return b->channelID() != 0 && !b->called().isEmpty();
    }
    if (auto* g = ggs())
        return g->channelID() != 0 && !g->called().isEmpty();
    // A caller address is required, plus at least one RX or TX address.
    if (auto* e = ed137()) {
        if (e->caller().isEmpty())
            return false;
        return !e->rxAddrListIsEmpty() || !e->txAddrListIsEmpty();
    }
    return true;
}

bool TerminalChannel::isRadioChannelAvailable(uint index) const
{
    auto* r = radio();
    return r && r->isChannelAvailable(int(index));
}

// Index -1 asks for the active subchannel, other values for a place in the list. With two RX
// channels index 2 gives 0, as does a negative index below -1 or a channel that isn't of kind 1.
P1CID TerminalChannel::rxChannelId(int index) const
{
    auto* r = radio();
    if (!r)
        return 0;
    if (index == -1)
        return r->activeSubchannelIdRx(true, true);
    return index >= 0 && index < r->rxChannels.size() ? r->rxChannels.at(index) : 0;
}

P1CID TerminalChannel::txChannelId(int index) const
{
    auto* r = radio();
    if (!r)
        return 0;
    if (index == -1)
        return r->activeSubchannelId(true);
    return index >= 0 && index < r->txChannels.size() ? r->txChannels.at(index) : 0;
}

bool TerminalChannel::selcalInProgress() const
{
    // The second argument is the answer when there is no such station; fromButton below is used in
    // the same way.
    return fromRadio(&ZURVRadioStation::selcalInprogress, false);
}

void TerminalChannel::setSelcalInProgress(bool on)
{
    if (auto* r = radio())
        r->setSelcalInprogress(on);
}

// Without an RX button the result is an invalid QVariant, which converts to false, so rxAlertOn
// needs no null check.
QVariant TerminalChannel::rxButtonProperty(const char* name) const
{
    auto* b = rxSubButton();
    return b ? b->property(name) : QVariant();
}

QVariant TerminalChannel::txButtonProperty(const char* name) const
{
    auto* b = txSubButton();
    return b ? b->property(name) : QVariant();
}

bool TerminalChannel::rxAlertOn() const
{
    return rxButtonProperty("alertOn").toBool();
}

bool TerminalChannel::txAlertOn() const
{
    return txButtonProperty("alertOn").toBool();
}

// Kind 6 has no branch here, so the call has no effect on it.
void TerminalChannel::setStandbySwitch(bool on)
{
    if (auto* r = radio())
        r->setStandbySwitch(on);
    else if (auto* e = ed137())
        e->setStandbySwitch(on);
}

int TerminalChannel::freePttEvent() const
{
    // Read by name from whatever widget is set; a widget without this property gives 0.
    return widget ? widget->property("freepttevent").toInt() : 0;
}

void TerminalChannel::setMuted(bool on)
{
    // Listeners hear only real changes, not repeated calls with the same value.
    if (muted == on)
        return;
    muted = on;
    emit muteStateChanged(muted);
}

// ---- call button -----------------------------------------------------------------------------

bool TerminalChannel::alerting() const
{
    // A training intercom rings on its station like a call button.
    if (auto* g = ggs())
        return g->alerting();
    return fromButton(&ZURVButton::alerting, false);
}

// Besides switching the widget, this records the start on two clocks, with 0 meaning that nothing
// rings. Calling it again with true restarts both times. The parent gets the same values, so a
// session's ring can be read there as well.
void TerminalChannel::setAlerting(bool on)
{
    if (auto* b = button())
        b->setAlerting(on);
    else if (auto* g = ggs())
        g->setAlerting(on);
    const qint64 t = on ? nowMs() : 0;
    const qint64 mono = on ? monotonicNowMs() : 0;
    alertingStartMs = t;
    alertingStartMono = mono;
    if (parentChannel) {
        parentChannel->alertingStartMs = t;
        parentChannel->alertingStartMono = mono;
    }
}

bool TerminalChannel::alertingSimulated() const
{
    return fromButton(&ZURVButton::alertingSimulated, false);
}

void TerminalChannel::simulateAlerting()
{
    if (auto* b = button())
        b->simulateAlerting();
}

bool TerminalChannel::isButtonDown() const
{
    return fromButton(&ZURVButton::isDown, false);
}

bool TerminalChannel::autoanswer() const
{
    return fromButton(&ZURVButton::autoanswer, false);
}

bool TerminalChannel::emergency() const
{
    return fromButton(&ZURVButton::emergency, false);
}

bool TerminalChannel::confCircular() const
{
    return fromButton(&ZURVButton::confCircular, false);
}

bool TerminalChannel::dtmfNeedDialer() const
{
    return fromButton(&ZURVButton::DTMFNeedDialer, false);
}

bool TerminalChannel::requireRxVadEvents() const
{
    return fromButton(&ZURVButton::requireRxVadEvents, false);
}

QString TerminalChannel::dtmf() const
{
    return fromButton(&ZURVButton::DTMF, QString());
}

QString TerminalChannel::calledResources() const
{
    return fromButton(&ZURVButton::calledResources, QString());
}

int TerminalChannel::alarmMode() const
{
    auto* b = button();
    return b ? int(b->alarmMode()) : 0;
}

// Without a button the channel's own alarm id is returned instead of a fixed value.
int TerminalChannel::alarmId() const
{
    return fromButton(&ZURVButton::alarmId, ownAlarmId);
}

// Only channels of kind 4 have this timer; for others the call does nothing.
void TerminalChannel::setAlarmSignalTimeout(int ms)
{
    if (alarmSignalTimer)
        alarmSignalTimer->setInterval(ms);
}

int TerminalChannel::calledListIndex() const
{
    auto* b = button();
    return b ? b->calledIndex : ownCalledListIndex;
}

void TerminalChannel::setEavesdropOn(bool on)
{
    if (auto* b = button())
        b->setEavesdropOn(on);
}

void TerminalChannel::setPriorityOn(bool on)
{
    if (auto* b = button())
        b->setPriorityOn(on);
}

void TerminalChannel::setIntrusionOn(bool on)
{
    if (auto* b = button())
        b->setIntrusionOn(on);
}

void TerminalChannel::setReleaseCode(int code, uint n)
{
    if (auto* b = button())
        b->setReleaseCode(code, n);
}

bool TerminalChannel::intrusionOn() const
{
    return fromButton(&ZURVButton::intrusionOn, false);
}

bool TerminalChannel::simplexOn() const
{
    return fromButton(&ZURVButton::simplexOn, ownSimplexOn);
}

void TerminalChannel::indicateOverloaded()
{
    if (auto* b = button())
        b->indicateOverloaded(1500);
}

void TerminalChannel::indicateOverloadedShort()
{
    if (auto* b = button())
        b->indicateOverloaded(500);
}

// The flag is kept on the channel too, so the state can be read when there is no button.
void TerminalChannel::setOnHoldLocally(bool on)
{
    heldLocally = on;
    if (auto* b = button())
        b->setOnHoldLocally(on);
}

// Climbs from a plain channel through its parents until it meets a session channel or the top, and
// reads the flag there. A session channel answers for itself. isHeldByPeer takes the same path, so
// the two walks should stay alike.
bool TerminalChannel::isOnHoldLocally() const
{
    const TerminalChannel* c = this;
    while (!c->isSessionChannel && c->parentChannel)
        c = c->parentChannel;
    return c->heldLocally;
}

bool TerminalChannel::isHeldByPeer() const
{
    const TerminalChannel* c = this;
    while (!c->isSessionChannel && c->parentChannel)
        c = c->parentChannel;
    return c->heldByPeer;
}

// ---- conference and hold ------------------------------------------------------------------------

bool TerminalChannel::confOn() const
{
    // A widget that knows about conferences has the last word. The channel's own flag is read for
    // the rest, kind 6 included.
    if (auto* b = button())
        return b->confOn();
    if (auto* r = radio())
        return r->confOn();
    if (auto* e = ed137())
        return e->confOn();
    return ownConfOn;
}

void TerminalChannel::setConfOn(bool on)
{
    ownConfOn = on;
    if (auto* b = button())
        b->setConfOn(on);
    else if (auto* r = radio())
        r->setConfOn(on);
    else if (auto* e = ed137())
        e->setConfOn(on);
}

// The early return stops repeated updates. A new id goes to the parent first, which hands it on to
// its own parent, and then to the widget, where any id above 0 lights the conference state and 0
// or less clears it.
void TerminalChannel::setConferenceId(int id)
{
    if (conferenceId_ == id)
        return;
    conferenceId_ = id;
    if (parentChannel)
        parentChannel->setConferenceId(id);
    if (auto* b = button())
        b->setConfOn(id > 0);
    else if (auto* r = radio())
        r->setConfOn(id > 0);
    else if (auto* e = ed137())
        e->setConfOn(id > 0);
}

bool TerminalChannel::isOnHold() const
{
    if (kind == 3) {
        // A session channel has no hold state of its own here and asks its parent; without a
        // parent it is not on hold.
        if (isSessionChannel)
            return parentChannel && parentChannel->isOnHold();
        auto* b = button();
        return b && b->onHold();
    }
    // Either of the two lowest hold bits counts, and only in LogicS: a value of 2 means held, a
    // value of 4 does not.
    if (kind == 7)
        return logicState() == ZURV::LogicS && (infoOf(INFO_HOLD).hold & 3) != 0;
    return false;
}

// ---- device control records ----------------------------------------------------------------------

void TerminalChannel::setDevCtlStatus(const P1MSGDevCtlStatus& status)
{
    // Translates the device codes 0 to 3 into the signalling states used for calls, so code that
    // reads lastStatus works for device channels too. An unknown code becomes CS_NONE.
    lastDevCtlStatus = status;
    switch (status.status) {
    case 0: lastStatus.sigStatus = CS_DOWN; break;
    case 1: lastStatus.sigStatus = CS_UP; break;
    case 2: lastStatus.sigStatus = CS_OUTGOING; break;
    case 3: lastStatus.sigStatus = CS_DOWNING; break;
    default: lastStatus.sigStatus = CS_NONE; break;
    }
}

void TerminalChannel::setDevCtlInfo(const P1MSGDevCtlInfo& info)
{
    // The values are cut to the length that belongs to the event: 5 bytes for event 0, 4 for event
    // 1, 1 for event 2 and none otherwise. Shorter data is not padded, so readers must check the
    // size.
    lastDevCtlInfo = info;
    const int size = info.event == 0 ? 5 : info.event == 1 ? 4 : info.event == 2 ? 1 : 0;
    lastDevCtlInfo.values = info.values.left(size);
}

bool TerminalChannel::instructorPttOn() const
{
    // Looks at bit 0 of the first byte: 0x03 means on, 0x02 off. Just the latest record is kept,
    // so a following record with another event makes this false until event 0 comes again.
    return lastDevCtlInfo.event == 0 && !lastDevCtlInfo.values.isEmpty() && (quint8(lastDevCtlInfo.values.at(0)) & 0x01);
}

// ---- session-mode predicates -------------------------------------------------------------------

QString TerminalChannel::sessionModeText() const
{
    // The caller field of the status also carries mode words, which the predicates below search
    // for.
    return textOf(lastStatus.caller);
}

// One sign is enough: the flag, the word in either caller text, or the low three mode bits being
// 2, 3 or 4. The first bit test covers 2 and 3 together, because it ignores the lowest bit.
bool TerminalChannel::isEavesdrop() const
{
    const quint8 flags = lastStatus.mode;
    return eavesdropper || sessionModeText().contains(QLatin1String("EAVESDROP"))
           || ownCaller.contains(QLatin1String("EAVESDROP")) || (flags & 6) == 2 || (flags & 7) == 4;
}

bool TerminalChannel::isPriority() const
{
    if (kind != 3)
        return false;
    // The button's own switch decides when there is one; the status is read only for session
    // channels without a button.
    if (auto* b = button())
        return b->priorityOn();
    if (!isSessionChannel)
        return false;
    // The low three bits must be 1 and the next two 0: 0x01 and 0x21 match, 0x09 does not.
    const quint8 flags = lastStatus.mode;
    return sessionModeText().contains(QLatin1String("PRIO")) || ((flags & 7) == 1 && (flags & 0x18) == 0);
}

// The underscore matters, since it keeps "INTRUSIONDUP" from matching here. As a mode, exactly
// 0x30 counts.
bool TerminalChannel::isIntrusion() const
{
    return sessionModeText().contains(QLatin1String("INTRUSION_")) || lastStatus.mode == 0x30;
}

bool TerminalChannel::isIntrusionDuplex() const
{
    if (sessionModeText().contains(QLatin1String("INTRUSIONDUP")))
        return true;
    // The low bits must be 0, the middle two bits 2 and the top three bits anything but 1. So 0x10
    // is a duplex intrusion, while 0x30 is excluded and belongs to isIntrusion.
    const quint8 flags = lastStatus.mode;
    return (flags & 7) == 0 && ((flags >> 3) & 3) == 2 && (flags >> 5) != 1;
}

bool TerminalChannel::isIntercept() const
{
    return sessionModeText().contains(QLatin1String("INTERCEPT"));
}

bool TerminalChannel::isSimplex() const
{
    // The order matters: a button's setting hides the session's mode, and a kind 6 station is
    // simplex whatever its status says.
    if (auto* b = button())
        return b->simplex();
    if (kind == 6 && ggs())
        return true;
    if (kind != 3 && kind != 6)
        return false;
    if (!isSessionChannel)
        return false;
    // The top three bits must be 1, except for the combination that isIntrusion claims: 0x20 and
    // 0x31 are simplex, 0x30 is not.
    const quint8 flags = lastStatus.mode;
    return sessionModeText().contains(QLatin1String("SIMPLEX"))
           || ((flags >> 5) == 1 && ((flags & 7) != 0 || ((flags >> 3) & 3) != 2));
}

// While the button's generator is on, the channel doesn't count as half duplex, whatever the
// button is set to.
bool TerminalChannel::halfduplex() const
{
    auto* b = button();
    return b && b->halfduplex() && !b->generatorOn;
}

// An eavesdropping session is always listen-only. An inspection, known by low mode bits of 7 or by
// the flag, is so only when InspectionMode is 2.
bool TerminalChannel::isMonitoringOnly() const
{
    if (isSessionChannel && isEavesdrop())
        return true;
    const bool inspectionCall = (isSessionChannel && (lastStatus.mode & 7) == 7) || inspection;
    return inspectionCall && terminalSettings.InspectionMode == 2;
}

bool TerminalChannel::isGeneralDocChannel() const
{
    // The check for a positive setting comes before the cast: 0 would otherwise match a channel
    // with id 0, and a negative number would turn into a large id.
    return generalSettings.GDocRoL > 0 && uint(generalSettings.GDocRoL) == channelId;
}

// Calls of kind 3 and 6 count as talking unless they are listen-only; call state is not checked
// here. Kinds 1 and 7 talk only while the main button is in LogicM, and the remaining kinds never
// do.
bool TerminalChannel::talksNow() const
{
    if (isMonitoringOnly())
        return false;
    if (kind == 3 || kind == 6)
        return true;
    if (kind == 1 || kind == 7)
        return logicStatePtt() == ZURV::LogicM;
    return false;
}

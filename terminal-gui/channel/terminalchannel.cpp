#include "channel/terminalchannel.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "core/terminalshared.h"
#include "vexadevicehelpers.h"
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
using ZURV::ButtonLogicState;

QMap<int, QString> aonsTable;
int carrierSpacingValue = 0;

qint64 monotonicNowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Never 0, so that 0 keeps meaning "not set".
    return clock.elapsed() + 1;
}

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString textOf(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes);
}

bool activeMedia(int media)
{
    return media == CS_UP || media == CS_OUTGOING || media == CS_INCOMING;
}

QSet<quint32> mixerSessions(const P1StatusChannel& status)
{
    QSet<quint32> ids;
    for (const P1MuxEntry& e : status.mixer)
        ids.insert(e.session);
    return ids;
}

QHash<QString, QString> parseParams(const QString& text)
{
    QHash<QString, QString> params;
    const int semi = text.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return params;
    const QStringList items = text.mid(semi + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            params.insert(item, QString());
        else
            params.insert(item.left(eq), item.mid(eq + 1));
    }
    return params;
}

QString paramsText(const QHash<QString, QString>& params, bool leadingSeparator)
{
    QStringList items;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        items << (it.value().isEmpty() ? it.key() : it.key() + QLatin1Char('=') + it.value());
    const QString text = items.join(QLatin1Char(';'));
    return leadingSeparator && !items.isEmpty() ? QLatin1Char(';') + text : text;
}

bool containsCi(const QString& text, const char* word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// A headset's speaker output: positions 5 to 8 of a "Headset_" internal name.
bool isHeadsetSpeakerName(const QString& name)
{
    if (!containsCi(name, "Headset"))
        return false;
    const QString internal = getVexaInternalName(name);
    const int position = getVexaDevicePosition(internal, false);
    return position >= 5 && position <= 8 && containsCi(internal, "Headset_");
}

QStringList idTexts(const QVector<uint>& ids)
{
    QStringList list;
    for (uint id : ids)
        list << QString::number(id);
    return list;
}

} // namespace

// ---- construction -------------------------------------------------------------------------

TerminalChannel::TerminalChannel(QObject* widget_, uint channelID, uchar kind_, QObject* parent, int sessionId)
    : QObject(parent), widget(widget_), channelId(channelID), kind(kind_)
{
    registerMetaTypes();
    lastStatus.session = quint32(sessionId);
    isSessionChannel = sessionId != 0;
    deviceIndicators = QByteArray(24, '\0');
    playVolume = float(vexaPlayVolume());
    talkVolume = float(vexaTalkVolume());

    if (kind == 0 || kind == 5) {
        handsetStillOnBaseTimer = new QTimer(this);
        handsetStillOnBaseTimer->setSingleShot(true);
        handsetStillOnBaseTimer->setInterval(-1);
        connect(handsetStillOnBaseTimer, &QTimer::timeout, this, &TerminalChannel::handsetStillOnBaseTimedOut);
    }
    if (isRadioKind()) {
        rxCallStartDelayTimer = new QTimer(this);
        rxCallStartDelayTimer->setSingleShot(true);
        rxCallStartDelayTimer->setInterval(0);
        connect(rxCallStartDelayTimer, &QTimer::timeout, this,
                qOverload<>(&TerminalChannel::on_radioRxCallStartDelayTimer));
        rxCallEndDelayTimer = new QTimer(this);
        rxCallEndDelayTimer->setSingleShot(true);
        rxCallEndDelayTimer->setInterval(1500);
        connect(rxCallEndDelayTimer, &QTimer::timeout, this, &TerminalChannel::on_radioRxCallEndDelayTimer);
    }
    if (kind == 3) {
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
    if (kind == 4) {
        alarmSignalTimer = new QTimer(this);
        alarmSignalTimer->setSingleShot(true);
        alarmSignalTimer->setInterval(-1);
        connect(alarmSignalTimer, &QTimer::timeout, this, &TerminalChannel::alarmSignalTimedOut);
    }

    if (widget) {
        switch (kind) {
        case 1:
            connect(widget, SIGNAL(logmsg(QString)), this, SIGNAL(LogMsg(QString)));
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

TerminalChannel::~TerminalChannel()
{
    if (bearingTimer)
        bearingTimer->stop();
    delete bearingTimer;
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

int TerminalChannel::radioGroupID() const
{
    auto* core = stationCore();
    return core ? core->radioGroupID() : -1;
}

int TerminalChannel::buttonKind() const
{
    if (auto* b = button())
        return b->effectiveButtonKind();
    if (auto* r = radio())
        return r->effectiveButtonKind();
    if (auto* g = ggs())
        return g->buttonKind();
    if (auto* e = ed137())
        return e->effectiveButtonKind();
    return 0;
}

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

bool TerminalChannel::isUsable() const
{
    if (!widget || !(kind == 1 || kind == 3 || kind == 6 || kind == 7))
        return true;
    if (auto* r = radio())
        return r->bssSwitch() || r->pttSwitch() || !r->channelStatusTable.isEmpty();
    if (auto* b = button()) {
        if (b->alarmEnabled() || !b->circularList().isEmpty())
            return true;
        const QString id = b->buttonID();
        if ((!id.contains(QLatin1Char('-')) && !id.contains(QLatin1Char('_'))) || id.contains(QLatin1String("PTT")))
            return true;
        return b->channelID() != 0 && !b->called().isEmpty();
    }
    if (auto* g = ggs())
        return g->channelID() != 0 && !g->called().isEmpty();
    if (auto* e = ed137()) {
        if (e->caller().isEmpty())
            return false;
        return !e->rxAddrListIsEmpty() || !e->txAddrListIsEmpty();
    }
    return true;
}

bool TerminalChannel::isRadioChannelAvailable(uint id) const
{
    auto* r = radio();
    return r && r->isChannelAvailable(int(id));
}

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
    return fromRadio(&ZURVRadioStation::selcalInprogress, false);
}

void TerminalChannel::setSelcalInProgress(bool on)
{
    if (auto* r = radio())
        r->setSelcalInprogress(on);
}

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

void TerminalChannel::setStandbySwitch(bool on)
{
    if (auto* r = radio())
        r->setStandbySwitch(on);
    else if (auto* e = ed137())
        e->setStandbySwitch(on);
}

int TerminalChannel::freePttEvent() const
{
    return widget ? widget->property("freepttevent").toInt() : 0;
}

void TerminalChannel::setMuted(bool on)
{
    if (muted == on)
        return;
    muted = on;
    emit muteStateChanged(muted);
}

// ---- call button -----------------------------------------------------------------------------

bool TerminalChannel::alerting() const
{
    return fromButton(&ZURVButton::alerting, false);
}

void TerminalChannel::setAlerting(bool on)
{
    if (auto* b = button())
        b->setAlerting(on);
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

int TerminalChannel::alarmId() const
{
    return fromButton(&ZURVButton::alarmId, ownAlarmId);
}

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

void TerminalChannel::setOnHoldLocally(bool on)
{
    heldLocally = on;
    if (auto* b = button())
        b->setOnHoldLocally(on);
}

bool TerminalChannel::isOnHoldLocally() const
{
    const TerminalChannel* c = this;
    while (!c->isSessionChannel && c->parentChannel)
        c = c->parentChannel;
    return c->heldLocally;
}

// ---- conference and hold ------------------------------------------------------------------------

bool TerminalChannel::confOn() const
{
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
        if (isSessionChannel)
            return parentChannel && parentChannel->isOnHold();
        auto* b = button();
        return b && b->onHold();
    }
    if (kind == 7)
        return logicState() == ZURV::LogicS && (lastInfo.hold & 3) != 0;
    return false;
}

// ---- called status -------------------------------------------------------------------------------

P1AddressStatus TerminalChannel::calledStatus(P1CID subchannelId) const
{
    if (auto* r = radio())
        return P1AddressStatus(r->calledStatus(subchannelId));
    if (auto* b = button())
        return P1AddressStatus(b->calledStatus(subchannelId));
    if (auto* g = ggs())
        return P1AddressStatus(g->calledStatus());
    if (auto* e = ed137())
        return P1AddressStatus(e->calledStatus(subchannelId, false));
    return AS_READY;
}

void TerminalChannel::setCalledStatus(P1AddressStatus status, P1CID subchannelId)
{
    const P1AddressStatus previous = calledStatus(subchannelId);
    if (auto* r = radio())
        r->setCalledStatus(status, subchannelId);
    else if (auto* b = button())
        b->setCalledStatus(status, subchannelId);
    else if (auto* g = ggs())
        g->setCalledStatus(status);
    else if (auto* e = ed137())
        e->setCalledStatus(status, subchannelId, false);
    emit calledStatusChanged(calledStatus(subchannelId), previous, subchannelId);
}

// ---- ED-137 ----------------------------------------------------------------------------------

QString TerminalChannel::ed137Frequency(bool rx, int index) const
{
    auto* e = ed137();
    if (!e)
        return QString();
    if (index == -1)
        index = rx ? e->activeSubchannelIdRx(false) : e->activeSubchannelId(false);
    const QStringList list = rx ? e->rxFreqList() : e->txFreqList();
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

int TerminalChannel::ed137CalledIndex(const QString& address, bool resolve) const
{
    auto* e = ed137();
    if (!e)
        return -1;
    bool rx = false;
    int index = e->findCalledIndex(address, rx);
    if (index == -1 && resolve && resourceDirectory)
        index = e->findCalledIndex(resourceDirectory->resolveList(address), rx);
    return index;
}

// ---- parameters and PTT buttons ----------------------------------------------------------------

QString TerminalChannel::callerParamsText(bool leadingSeparator) const
{
    return paramsText(callerParams, leadingSeparator);
}

QString TerminalChannel::calledParamsText(bool leadingSeparator) const
{
    return paramsText(calledParams, leadingSeparator);
}

QVector<uchar> TerminalChannel::vexaPttButtonList(uint device, bool sorted) const
{
    QVector<uchar> buttons;
    if (auto* b = button())
        buttons = b->vexaPttButtonList(device);
    else if (auto* core = stationCore())
        buttons = core->vexaPttButtonList(device);
    else {
        const QStringList entries = ownVexaPttButtonList.split(QLatin1Char(','));
        for (const QString& entry : entries) {
            const int colon = entry.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            bool ok = false;
            const uint id = entry.left(colon).toUInt(&ok);
            if (ok && id == device)
                buttons << uchar(entry.mid(colon + 1).toUInt() % 256);
        }
    }
    if (sorted)
        std::sort(buttons.begin(), buttons.end());
    return buttons;
}

// ---- device control records ----------------------------------------------------------------------

void TerminalChannel::setDevCtlStatus(const P1MSGDevCtlStatus& status)
{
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
    lastDevCtlInfo = info;
    const int size = info.event == 0 ? 5 : info.event == 1 ? 4 : info.event == 2 ? 1 : 0;
    lastDevCtlInfo.values = info.values.left(size);
}

// ---- session-mode predicates -------------------------------------------------------------------

QString TerminalChannel::sessionModeText() const
{
    return textOf(lastStatus.caller);
}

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
    if (auto* b = button())
        return b->priorityOn();
    if (!isSessionChannel)
        return false;
    const quint8 flags = lastStatus.mode;
    return sessionModeText().contains(QLatin1String("PRIO")) || ((flags & 7) == 1 && (flags & 0x18) == 0);
}

bool TerminalChannel::isIntrusion() const
{
    return sessionModeText().contains(QLatin1String("INTRUSION_")) || lastStatus.mode == 0x30;
}

bool TerminalChannel::isIntrusionDuplex() const
{
    if (sessionModeText().contains(QLatin1String("INTRUSIONDUP")))
        return true;
    const quint8 flags = lastStatus.mode;
    return (flags & 7) == 0 && ((flags >> 3) & 3) == 2 && (flags >> 5) != 1;
}

bool TerminalChannel::isIntercept() const
{
    return sessionModeText().contains(QLatin1String("INTERCEPT"));
}

bool TerminalChannel::isSimplex() const
{
    if (auto* b = button())
        return b->simplex();
    if (kind == 6 && ggs())
        return true;
    if (kind != 3 && kind != 6)
        return false;
    if (!isSessionChannel)
        return false;
    const quint8 flags = lastStatus.mode;
    return sessionModeText().contains(QLatin1String("SIMPLEX"))
           || ((flags >> 5) == 1 && ((flags & 7) != 0 || ((flags >> 3) & 3) != 2));
}

bool TerminalChannel::halfduplex() const
{
    auto* b = button();
    return b && b->halfduplex() && !b->generatorOn;
}

bool TerminalChannel::isMonitoringOnly() const
{
    if (isSessionChannel && isEavesdrop())
        return true;
    const bool inspectionCall = (isSessionChannel && (lastStatus.mode & 7) == 7) || inspection;
    return inspectionCall && terminalSettings.InspectionMode == 2;
}

bool TerminalChannel::isGeneralDocChannel() const
{
    return generalSettings.GDocRoL > 0 && uint(generalSettings.GDocRoL) == channelId;
}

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

// ---- logic states and call bookkeeping ------------------------------------------------------------

ButtonLogicState TerminalChannel::setLogicState(ButtonLogicState state)
{
    const ButtonLogicState previous = ownLogicState;
    const bool previousAnswered = answered;
    ownLogicState = state;
    if (state == ZURV::LogicWSA) {
        answered = false;
        heldLocally = false;
        activationRequestMs = nowMs();
    } else if (state == ZURV::LogicS && !answerOnRxVoice) {
        answered = true;
    }
    if (widget && !overridingOwner) {
        if (auto* b = button())
            b->setLogicState(state);
        else if (auto* r = radio())
            r->setLogicState(state);
        else if (auto* e = ed137())
            e->setLogicState(state);
        else if (auto* g = ggs()) {
            if (!parentChannel) {
                if (state == ZURV::LogicS)
                    setLogicStatePtt(ZURV::LogicM);
                else if (state == ZURV::LogicWSA)
                    setLogicStatePtt(ZURV::LogicWM);
                else if (state == ZURV::LogicNone || state == ZURV::LogicErr)
                    setLogicStatePtt(ZURV::LogicNone);
                else if (state == ZURV::LogicWSD)
                    setLogicStatePtt(ZURV::LogicWD);
            }
            g->setLogicState(state);
        }
    }
    if (state == ZURV::LogicNone) {
        handsetWaiting = false;
        if (handsetStillOnBaseTimer)
            handsetStillOnBaseTimer->stop();
        for (QTimer* t : qAsConst(vadTimers)) {
            t->stop();
            t->setProperty("tout", false);
        }
        vadMode = -1;
        restoreTemporaryVexaDevices();
        infoBySession.clear();
        radioFlagsBySession.clear();
        buttonStatusById.clear();
        deviceStatusById.clear();
    }
    if (state != previous && !isEavesdrop())
        emit logicStateChanged(state, previous);
    if (state == ZURV::LogicS)
        requestVad(-1);
    if (answered != previousAnswered)
        emit answeredChanged(answered);
    if (state == ZURV::LogicNone) {
        holdStartMs = activationRequestMs = sessionStartMs = connectedMs = autoRedialMs = 0;
        sessionStartMono = connectedMono = alertingStartMono = 0;
        alertingStartMs = radioAlertStartMs = radioAlertEndMs = alarmReleasedMs = 0;
        callStartedMs = callEndedMs = rxCallStartedMs = rxCallEndedMs = 0;
    }
    return state;
}

bool TerminalChannel::hasLinkedSessions() const
{
    return (isSessionChannel && (lastStatus.mode & 7) == 5) || (parentChannel && parentChannel->isSessionChannel)
           || !linkedRx.isEmpty() || !linkedTx.isEmpty();
}

bool TerminalChannel::receiveActivity(const P1InfoChannel& info) const
{
    return (info.radioFlags & 0x02) || (info.radioFlags2 & 0x40);
}

bool TerminalChannel::transmitMediaMark(const P1InfoChannel& info) const
{
    return (info.radioFlags & 0x04) && (logicStatePtt() == ZURV::LogicM || (autoPtt && (info.radioFlags & 0x08)));
}

const P1InfoChannel* TerminalChannel::radioFlagsOfSubchannel(P1CID subchannel) const
{
    if (subchannel == 0)
        return nullptr;
    auto status = statusByChannel.constFind(subchannel);
    if (status == statusByChannel.cend())
        return nullptr;
    auto flags = radioFlagsBySession.constFind(status->session);
    return flags == radioFlagsBySession.cend() ? nullptr : &flags.value();
}

void TerminalChannel::startRxCall(const QString& text)
{
    rxCallEndedMs = 0;
    rxCallStartedMs = nowMs();
    log(text);
    emit radioRxCallStarted();
}

void TerminalChannel::endRxCall(const QString& text, qint64 endedMs)
{
    rxCallEndedMs = endedMs;
    log(text);
    emit radioRxCallEnded();
    rxCallStartedMs = 0;
}

void TerminalChannel::startTxCall()
{
    log(QStringLiteral("TX CALL: started"));
    callStartedMs = nowMs();
    callEndedMs = 0;
    emit callStarted();
}

void TerminalChannel::endTxCall()
{
    log(QStringLiteral("TX CALL: ended"));
    callEndedMs = nowMs();
    emit callEnded();
}

void TerminalChannel::setLogicStatePtt(ButtonLogicState state)
{
    if (!radioWidget())
        return;
    const ButtonLogicState prev = logicStatePtt();
    if (auto* r = radio())
        r->mainButton()->setLogicState(state);
    else if (auto* g = ggs())
        g->mainButton()->setLogicState(state);
    else if (auto* e = ed137())
        e->mainButton()->setLogicState(state);

    const bool wasTransmitting = prev == ZURV::LogicM || prev == ZURV::LogicWD;
    const bool fromIdle = prev == ZURV::LogicNone || prev == ZURV::LogicWM;
    if (auto* r = radio()) {
        if (autoPtt || r->pttSwitch() || state == prev)
            return;
        const bool selcal = selcalInProgress();
        emit logicStatePttChanged(state, prev);
        if (state == ZURV::LogicNone) {
            if (!selcal) {
                stopBearingTimer();
                int_sendRadioBearing();
            }
            if (wasTransmitting && callStartedMs > 0) {
                endTxCall();
                if (generalSettings.MuteRxOnRadioPtt > 0)
                    rxCallStartDelayTimer->stop();
            }
        } else if (state == ZURV::LogicM) {
            if (!selcal) {
                int_sendRadioBearing();
                startBearingTimer();
            }
            if (fromIdle) {
                if (generalSettings.MuteRxOnRadioPtt > 0)
                    rxCallStartDelayTimer->stop();
                if (!selcal) {
                    startTxCall();
                }
            }
        }
        return;
    }
    if (autoPtt || state == prev)
        return;
    emit logicStatePttChanged(state, prev);
    if (kind == 6) {
        if (state == ZURV::LogicNone) {
            stopBearingTimer();
            int_sendRadioBearing();
            if (wasTransmitting && callStartedMs > 0) {
                endTxCall();
            }
        } else if (state == ZURV::LogicM) {
            int_sendRadioBearing();
            startBearingTimer();
            if (fromIdle) {
                startTxCall();
            }
        }
        return;
    }
    // ED-137
    if (state == ZURV::LogicM) {
        int_sendRadioBearing();
        startBearingTimer();
        if (fromIdle) {
            startTxCall();
            if (hasLinkedSessions())
                setMediaState(CS_UP, 2);
        }
    } else if (state == ZURV::LogicMO) {
        if (tetraMode())
            startRxCall(QStringLiteral("RX CALL: started on setLogicStatePtt"));
    } else if (state == ZURV::LogicNone) {
        stopBearingTimer();
        int_sendRadioBearing();
        if (wasTransmitting && callStartedMs > 0) {
            endTxCall();
            callStartedMs = 0;
            if (hasLinkedSessions())
                setMediaState(CS_DOWN, 2);
        }
        if (tetraMode() && rxCallStartedMs > 0) {
            rxCallEndDelayTimer->stop();
            endRxCall(QStringLiteral("RX CALL: ended on setLogicStatePtt"), nowMs());
        }
    }
}

void TerminalChannel::setLogicStateRx(ButtonLogicState state)
{
    if (!radioWidget())
        return;
    const ButtonLogicState prev = logicStateRx();
    rxSubButton()->setLogicState(state);
    ZURVRadioStationCore* core = stationCore();

    if (auto* r = radio()) {
        if (state != ZURV::LogicNone) {
            r->updateSelcalState();
            r->updateTitle();
            if (state == ZURV::LogicM) {
                const P1InfoChannel* flags = nullptr;
                if (radioFlagsBySession.isEmpty())
                    flags = &lastInfo;
                else
                    flags = radioFlagsOfSubchannel(r->activeSubchannelIdRx(true, true));
                const bool voice = flags && receiveActivity(*flags);
                r->rxButton()->setMediaOn(voice, false, false);
                if (prev == ZURV::LogicM)
                    return;
                if (voice && logicStatePtt() != ZURV::LogicM) {
                    rxCallStartDelayTimer->stop();
                    startRxCall(QStringLiteral("RX CALL: started on setLogicStateRx"));
                }
            } else if (state == prev) {
                return;
            }
        } else {
            r->cancelRetranslateMode();
            r->updateSessionlessState(ZURVRadioStation::RadioChannelsRx);
            r->updateSelcalState();
            r->updateTitle();
            if (prev == ZURV::LogicNone)
                return;
            if (rxCallStartedMs > 0) {
                rxCallStartDelayTimer->stop();
                rxCallEndDelayTimer->stop();
                endRxCall(QStringLiteral("RX CALL: ended on setLogicStateRx"), nowMs());
            }
        }
        emit logicStateRxChanged(state, prev);
        return;
    }

    bool voice = false;
    if (kind == 7)
        voice = receiveActivity(lastRadioFlags);
    else
        voice = parentChannel && lastStatus.mediaStatus == CS_UP;
    if (state != ZURV::LogicNone) {
        core->updateSelcalState();
        core->updateTitle();
        if (state == ZURV::LogicM) {
            rxSubButton()->setMediaOn(voice, false, false);
            if (prev == ZURV::LogicM)
                return;
            if (voice && logicStatePtt() != ZURV::LogicM)
                startRxCall(QStringLiteral("RX CALL: started on setLogicStateRx"));
        } else if (state == prev) {
            return;
        }
    } else {
        core->cancelRetranslateMode();
        core->updateSelcalState();
        core->updateTitle();
        if (prev == ZURV::LogicNone)
            return;
        if (rxCallStartedMs > 0) {
            rxCallEndDelayTimer->stop();
            endRxCall(QStringLiteral("RX CALL: ended on setLogicStateRx"), nowMs());
        }
    }
    emit logicStateRxChanged(state, prev);
}

void TerminalChannel::setLogicStateTx(ButtonLogicState state)
{
    if (!radioWidget())
        return;
    const ButtonLogicState prev = logicStateTx();
    txSubButton()->setLogicState(state);
    ZURVRadioStationCore* core = stationCore();
    core->setPttAllowed(state == ZURV::LogicM);
    if (state != ZURV::LogicNone) {
        core->updateSelcalState();
        if (state == ZURV::LogicM) {
            if (auto* r = radio()) {
                if (const P1InfoChannel* flags = radioFlagsOfSubchannel(r->activeSubchannelId(true)))
                    r->txButton()->setMediaOn(transmitMediaMark(*flags), true, false);
            } else if (kind == 7) {
                txSubButton()->setMediaOn(transmitMediaMark(lastRadioFlags), true, false);
            } else {
                const bool mark = !parentChannel && lastStatus.mediaStatus == CS_UP && lastStatus.sigStatus == CS_UP;
                txSubButton()->setMediaOn(mark || autoPtt, true);
            }
        }
    } else {
        if (auto* r = radio())
            r->mainButton()->setLogicState(ZURV::LogicNone);
        else if (auto* g = ggs())
            g->mainButton()->setLogicState(ZURV::LogicNone);
        else if (auto* e = ed137())
            e->mainButton()->setLogicState(ZURV::LogicNone);
        core->cancelRetranslateMode();
        if (auto* r = radio())
            r->updateSessionlessState(ZURVRadioStation::RadioChannelsTx);
        core->updateSelcalState();
    }
    if (state != prev)
        emit logicStateTxChanged(state, prev);
}

void TerminalChannel::setLogicStateSubchannel(int subchannel, ButtonLogicState state, bool isRx)
{
    if (auto* r = radio()) {
        auto it = r->channelStatusTable.find(uint(subchannel));
        if (it == r->channelStatusTable.end() || it->logicState == state)
            return;
        it->logicState = state;
        if (state == ZURV::LogicS && it->seslessValid && it->standby == 0)
            r->setStandby(uint(subchannel), (it->seslessFlags & 0x18) == 8 ? 3 : 0, false);
        return;
    }
    if (auto* e = ed137()) {
        emit e->logmsg(QStringLiteral("setLogicStateSubchannel(%1,%2,%3)").arg(subchannel).arg(int(state)).arg(isRx ? 1 : 0));
        uint sub = uint(subchannel) % 256;
        if (sub > 3)
            sub = uint(isRx ? e->activeSubchannelIdRx(false) : e->activeSubchannelId(false)) % 256;
        const uint key = (isRx ? 1000u : 0u) + sub;
        auto& table = e->subchannelStatesForUpdate();
        if (table.value(key, ZURV::LogicNone) == state)
            return;
        table.insert(key, state);
        e->updateStandbyStatus();
    }
}

void TerminalChannel::setSeslessFlags(int subchannel, uint flags)
{
    auto* r = radio();
    if (!r)
        return;
    auto it = r->channelStatusTable.find(uint(subchannel));
    if (it == r->channelStatusTable.end())
        return;
    emit r->logmsg(QStringLiteral("setSeslessFlags(%1,%2,oldf=%3)")
                       .arg(subchannel)
                       .arg(flags)
                       .arg(it->seslessValid ? it->seslessFlags : 0));
    if (it->seslessValid && it->seslessFlags == quint8(flags))
        return;
    it->seslessValid = true;
    it->seslessTime = nowMs();
    it->seslessFlags = quint8(flags);
    r->updateSessionlessState(ZURVRadioStation::RadioChannelsAll);
    if (r->logicState() != ZURV::LogicNone)
        return;
    const bool power = flags & 0x20;
    if (r->powerSwitch()) {
        r->powerButton()->setPowerOn(power);
        return;
    }
    it->powerOn = power;
    bool anyPowered = false;
    for (const RadioChannelStatus& s : qAsConst(r->channelStatusTable))
        anyPowered = anyPowered || s.powerOn;
    r->setEnabled(anyPowered);
}

void TerminalChannel::setMediaState(uchar media, int rxTxMode)
{
    const bool wasOnHold = isOnHold();
    const quint8 previousMedia = lastStatus.mediaStatus;
    lastStatus.mediaStatus = media;
    if (auto* g = ggs()) {
        if (!overridingOwner) {
            g->rxButton()->setMediaOn(media == CS_UP && parentChannel && parentChannel->lastStatus.sigStatus == CS_UP,
                                      true);
            g->txButton()->setMediaOn(!parentChannel && media == CS_UP && lastStatus.sigStatus == CS_UP, true);
        }
    } else if (auto* e = ed137()) {
        if (rxTxMode == 0 || rxTxMode == 1)
            e->rxButton()->setMediaOn(media == CS_UP && !linkedRx.isEmpty(), true, false);
        if (rxTxMode == 0 || rxTxMode == 2)
            e->txButton()->setMediaOn(media == CS_UP && !linkedTx.isEmpty(), true, false);
    } else if (auto* b = button()) {
        if (!overridingOwner) {
            b->setMediaOn(activeMedia(media));
            b->setMediaErrorOn(media == CS_ERROR);
        }
        if (logicState() != ZURV::LogicS) {
            b->setOnHold(false);
        } else {
            const bool sessionCase = isSessionChannel || !parentChannel;
            if ((media == CS_DOWN || media == CS_OUTGOING || media == CS_INCOMING) && previousMedia == CS_UP) {
                if (!sessionCase && parentChannel->lastStatus.sigStatus == CS_UP) {
                    log(QStringLiteral("HOLD: setMediaState ON"));
                    holdStartMs = nowMs();
                    b->setOnHold(true);
                }
            } else if (media == CS_UP && previousMedia != CS_UP) {
                log(QStringLiteral("HOLD: setMediaState OFF"));
                b->setOnHold(false);
            }
            if (!isSessionChannel && parentChannel && parentChannel->lastStatus.sigStatus != CS_UP) {
                log(QStringLiteral("HOLD: setMediaState OFF2"));
                b->setOnHold(false);
            }
        }
    }
    if (isOnHold() != wasOnHold)
        emit holdStateChanged(isOnHold());
}

void TerminalChannel::unlinkIncomingChannel(TerminalChannel* channel, uint side)
{
    if (side == 0 || side == 1)
        linkedRx.removeAll(channel);
    if (side == 0 || side == 2)
        linkedTx.removeAll(channel);
    if (linkedRx.isEmpty())
        setLogicStateRx(ZURV::LogicNone);
    if (linkedTx.isEmpty())
        setLogicStateTx(ZURV::LogicNone);
    if (logicStateRx() == ZURV::LogicNone && logicStateTx() == ZURV::LogicNone)
        setLogicState(ZURV::LogicNone);
}

void TerminalChannel::radioRxCallForcedStart()
{
    on_radioRxCallStartDelayTimer(QStringLiteral("radioRxCallForcedStart"));
}

void TerminalChannel::radioRxCallForcedEnd()
{
    if (!radio())
        return;
    rxCallStartDelayTimer->stop();
    if (logicStateRx() == ZURV::LogicM && rxCallStartedMs > 0) {
        rxCallEndDelayTimer->stop();
        endRxCall(QStringLiteral("RX CALL: ended on radioRxCallForcedEnd"), nowMs());
    }
}

void TerminalChannel::on_radioRxCallStartDelayTimer(QString src)
{
    auto* r = radio();
    if (rxCallStartedMs > 0 || !r || logicStateRx() != ZURV::LogicM)
        return;
    const P1InfoChannel* flags = radioFlagsOfSubchannel(r->activeSubchannelIdRx(true, true));
    if (!flags || !receiveActivity(*flags))
        return;
    const int delay = src == QLatin1String("timer") ? rxCallStartDelayTimer->interval() : 0;
    startRxCall(QStringLiteral("RX CALL: started on %1 with delay %2").arg(src).arg(delay));
}

void TerminalChannel::on_radioRxCallStartDelayTimer()
{
    on_radioRxCallStartDelayTimer(QStringLiteral("timer"));
}

void TerminalChannel::on_radioRxCallEndDelayTimer()
{
    // The end is dated back to when voice stopped: by the delay actually configured.
    endRxCall(QStringLiteral("RX CALL: ended on delay timer"), nowMs() - rxCallEndDelayTimer->interval());
}

void TerminalChannel::int_radioAlertingChanged(bool alertOn, bool isrx)
{
    if (!isrx)
        return;
    if (auto* r = radio()) {
        if (alertOn || r->activeSubchannelIdRx(true, true) != 0)
            return;
        rxCallStartDelayTimer->stop();
        rxCallEndDelayTimer->stop();
        // Only a running receive call has an end to report.
        if (rxCallStartedMs > 0)
            endRxCall(QStringLiteral("RX CALL: ended on AlertingChanged"), nowMs());
    } else if (ggs()) {
        if (alertOn) {
            startRxCall(QStringLiteral("RX CALL: started on AlertingChanged"));
        } else {
            rxCallEndDelayTimer->stop();
            if (rxCallStartedMs > 0)
                endRxCall(QStringLiteral("RX CALL: ended on AlertingChanged"), nowMs());
        }
    }
}

// ---- session status and info -------------------------------------------------------------------

void TerminalChannel::setSessionStatus(const P1StatusChannel& status, const QList<P1CID>& txMixedSessions)
{
    const bool wasOnHold = isOnHold();
    const quint8 prevMedia = lastStatus.mediaStatus;
    const quint8 prevSig = lastStatus.sigStatus;
    const QSet<quint32> oldSet = mixerSessions(lastStatus);
    const QSet<quint32> newSet = mixerSessions(status);
    const QSet<quint32> added = QSet<quint32>(newSet).subtract(oldSet);
    const QSet<quint32> affected = QSet<quint32>(oldSet).unite(added);

    statusByChannel.insert(status.channel, status);
    statusBySession.insert(status.session, status);
    lastStatus = status;
    const quint8 sig = status.sigStatus;
    const quint8 media = status.mediaStatus;

    switch (kind) {
    case 3: {
        if ((sig == CS_OUTGOING || sig == CS_OUTGOING_FREE) && prevSig == CS_NONE && !isSimplex() && !isEavesdrop()
            && !isIntrusion()) {
            sessionStartMs = nowMs();
            sessionStartMono = monotonicNowMs();
            connectedMono = 0;
            autoRedialMs = connectedMs = callStartedMs = callEndedMs = alarmReleasedMs = 0;
        }
        if (sig == CS_UP && (prevSig != CS_UP || (activeMedia(media) && !activeMedia(prevMedia)))) {
            connectedMs = nowMs();
            connectedMono = monotonicNowMs();
        }
        const bool ending = media == CS_DESTROYED || (sig == CS_DOWNING && !isSessionChannel);
        if (!isEavesdrop()) {
            if (activeMedia(media) && prevMedia == CS_NONE) {
                callStartedMs = nowMs();
                callEndedMs = 0;
                log(QStringLiteral("CALL: started"));
                emit callStarted();
            }
            if (ending && (prevMedia == CS_DOWN || activeMedia(prevMedia) || !answered)) {
                callEndedMs = nowMs();
                log(QStringLiteral("CALL: ended"));
                emit callEnded();
            }
        }
        if (sig == CS_DESTROYED || (sig == CS_DOWNING && !isSessionChannel)) {
            sessionStartMs = connectedMs = alarmReleasedMs = 0;
            sessionStartMono = connectedMono = 0;
        }
        ZURVButton* b = button();
        if (b && !overridingOwner) {
            const bool sigLive = sig >= CS_UP && sig <= CS_INCOMING_FREE;
            b->setMediaOn(activeMedia(media) && sigLive);
            b->setMediaErrorOn(media == CS_ERROR && sigLive);
        }
        if (logicState() == ZURV::LogicS) {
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
            if (b && prevSig == CS_UP && sig != CS_UP) {
                log(QStringLiteral("HOLD: setSessionStatus OFF2"));
                b->setOnHold(false);
            }
        } else if (b) {
            b->setOnHold(false);
        }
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
        if (!txMixedSessions.isEmpty() && logicStateTx() == ZURV::LogicWM)
            setLogicStateTx(ZURV::LogicM);
        else if (logicStateTx() == ZURV::LogicWD)
            setLogicStateTx(ZURV::LogicNone);
        if (!mixedSessions(activeSubchannelIdRx(true, true)).isEmpty() && logicStateRx() == ZURV::LogicWM)
            setLogicStateRx(ZURV::LogicM);
        else if (logicStateRx() == ZURV::LogicWD)
            setLogicStateRx(ZURV::LogicNone);
        break;
    case 6:
        if (auto* g = ggs()) {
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
        if (sig == CS_DOWN || sig == CS_UP) {
            lastInfo.encoderStatus[2] = 0;
            deviceIndicators.fill('\0');
            lastInfo.encoderEntries.clear();
        }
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
    if (isOnHold() != wasOnHold)
        emit holdStateChanged(isOnHold());
}

void TerminalChannel::setSessionInfo(const P1InfoChannel& info, bool storeOnly, int rxTxMode)
{
    infoBySession.insert(info.session, info);
    if (info.kind == INFO_RADIO_FLAGS)
        radioFlagsBySession.insert(info.session, info);
    if (info.kind == INFO_BUTTON_STATUS)
        buttonStatusById.insert(info.buttonId, VexaButtonStatus{info.buttonId, info.buttonFlags,
                                                                quint8(info.colourPresent), info.r, info.g, info.b});
    if (storeOnly)
        return;
    ZURVSubButtonBase* rxButton = rxSubButton();
    const bool prevRx = rxButton && rxButton->alerting();
    lastInfo = info;

    switch (info.kind) {
    case INFO_RADIO_FLAGS: {
        if (!radio() && !ed137())
            break;
        const bool rx = receiveActivity(info);
        if (rxTxMode == 0 || rxTxMode == 2) {
            if (radio())
                setSelcalInProgress(info.radioFlags2 & 0x30);
            if (info.radioFlags & 0x01) {
                setLogicStatePtt((info.radioFlags & 0x08) ? ZURV::LogicM : ZURV::LogicMO);
                radioAlertStartMs = 0;
            } else {
                setLogicStatePtt(ZURV::LogicNone);
            }
            txSubButton()->setMediaOn(transmitMediaMark(info), true, false);
            if (rxTxMode == 0)
                rxButton->setMediaOn(rx, false, false);
            lastRadioFlags = info;
        } else if (rxTxMode == 1) {
            if (radio())
                setSelcalInProgress(false);
            rxButton->setMediaOn(rx, false, false);
        } else if (radio()) {
            setSelcalInProgress(false);
        }
        if ((rxTxMode == 0 || rxTxMode == 1) && rx != prevRx && logicStateRx() == ZURV::LogicM) {
            if (rx) {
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
        if (kind == 4 && (info.playerFlags & 3) == 2) {
            emit voiceEventPlaybackFinished();
            if (fileName != QLatin1String("alarmplayer"))
                disconnect(this, &TerminalChannel::voiceEventPlaybackFinished, nullptr, nullptr);
        }
        break;
    case INFO_STANDBY:
        if (auto* r = radio()) {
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
                if (info.encoderStatus[2] != previous[2])
                    emit displayBrightnessAvailable();
                else if (info.encoderStatus[3] != previous[3])
                    emit displayBrightnessChanged(info.encoderStatus[3]);
            } else if (isSpeaker()) {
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
    const bool ok = refCompleted
                    && (desc.isEmpty()
                        || (desc.contains(QLatin1String("Subscription-State: terminated"))
                            && desc.contains(QLatin1String("200 OK"))));
    emit referStatusChanged(address, refOwner, refCompleted, ok);
}

// ---- VAD ---------------------------------------------------------------------------------------

namespace {
QString vadModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("rxtx");
    case 1: return QStringLiteral("rx");
    case 2: return QStringLiteral("tx");
    case -1: return QStringLiteral("none");
    default: return QStringLiteral("?");
    }
}
QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}
} // namespace

QString TerminalChannel::vadTimersText() const
{
    return QStringLiteral("to_rx=%1, to_tx=%2")
        .arg(vadTimers.first()->remainingTime())
        .arg(vadTimers.last()->remainingTime());
}

void TerminalChannel::requestVad(int mode)
{
    if (vadTimers.isEmpty())
        return;
    const int previous = vadMode;
    QTimer* rxTimer = vadTimers.first();
    QTimer* txTimer = vadTimers.last();
    if (mode != -1) {
        vadMode = maxCallSilenceMs() > 0 ? mode : -1;
    } else {
        const bool linked = (parentChannel && parentChannel->isSessionChannel) || !linkedRx.isEmpty()
                            || !linkedTx.isEmpty();
        bool rx = false;
        if (rxTimer->interval() > 0 && (linked || (!isSimplex() && !halfduplex())))
            rx = true;
        else if (answerOnRxVoice && !answered)
            rx = true;
        else
            rx = requireRxVadEvents();
        const bool tx = txTimer->interval() > 0 && !(linked && simplexOn());
        vadMode = rx && tx ? 0 : rx ? 1 : tx ? 2 : -1;
    }
    if (vadMode == previous)
        return;
    for (QTimer* t : qAsConst(vadTimers)) {
        t->stop();
        t->setProperty("tout", false);
    }
    if ((vadMode == 0 || vadMode == 1) && rxTimer->interval() > 0)
        rxTimer->start();
    if ((vadMode == 0 || vadMode == 2) && txTimer->interval() > 0)
        txTimer->start();
    log(QStringLiteral("VAD: REQ rx=%1, tx=%2, %3")
            .arg(onOff(vadMode == 0 || vadMode == 1), onOff(vadMode == 0 || vadMode == 2), vadTimersText()));
    emit vadRequired(SessionRxTxMode(vadMode));
}

void TerminalChannel::setVadActivity(bool rx, bool tx)
{
    if (kind == 3) {
        if (auto* b = button())
            b->setMediaVad(rx, tx, false);
        else if (isSessionChannel && parentChannel)
            parentChannel->setVadActivity(rx, tx);
    }
    if (!vadTimers.isEmpty()) {
        auto apply = [](QTimer* t, bool voice) {
            if (voice)
                t->stop();
            else if (t->interval() > 0 && !t->isActive())
                t->start();
            t->setProperty("tout", false);
        };
        if (vadMode == 0 || vadMode == 1)
            apply(vadTimers.first(), rx);
        if (vadMode == 0 || vadMode == 2)
            apply(vadTimers.last(), tx);
        log(QStringLiteral("VAD: set rx=%1, tx=%2, %3").arg(onOff(rx), onOff(tx), vadTimersText()));
    }
    if (answerOnRxVoice && !answered && rx) {
        answered = true;
        emit answeredChanged(true);
        requestVad(-1);
    }
}

void TerminalChannel::on_vadTimerTimeout()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    if (!timer)
        return;
    const int timerMode = timer->property("rxtxmode").toInt();
    timer->setProperty("tout", true);
    log(QStringLiteral("VAD: timeout reqmode=%1, timermode=%2, %3")
            .arg(vadModeText(vadMode), vadModeText(timerMode), vadTimersText()));
    if (vadMode != 0) {
        emit maxCallSilenceReached(SessionRxTxMode(timerMode));
        return;
    }
    QTimer* other = timer == vadTimers.first() ? vadTimers.last() : vadTimers.first();
    if (!other->isActive() && other->property("tout").toBool())
        emit maxCallSilenceReached(SessionRxTx);
}

// ---- radio features ------------------------------------------------------------------------------

bool TerminalChannel::bssSwitch() const
{
    return fromRadio(&ZURVRadioStation::bssSwitch, false);
}

bool TerminalChannel::isBssOn() const
{
    auto* core = stationCore();
    if (!core)
        return false;
    if (core->bssSwitch())
        return bssSubButton() && bssSubButton()->bssOn();
    // A station without its own switch keeps its mark on the widget.
    return widget->property("radioBssOn").toBool();
}

void TerminalChannel::setBssOn(bool on)
{
    auto* core = stationCore();
    if (!core)
        return;
    if (on && !core->bssSwitch())
        setBssMode(0);
    if (core->bssSwitch()) {
        const ButtonLogicState state = widget->property("radioBssOn").toBool() ? ZURV::LogicS : ZURV::LogicNone;
        if (auto* r = radio())
            r->setLogicState(state);
        else if (auto* g = ggs())
            g->setLogicState(state);
        else if (auto* e = ed137())
            e->setLogicState(state);
        if (auto* bss = bssSubButton())
            bss->setBssOn(on);
    } else {
        widget->setProperty("radioBssOn", on);
        rxSubButton()->setBssOn(on);
        rxSubButton()->setBssActiveChannel(false);
        core->updateTitle();
        widget->setProperty("radioBssActive", false);
        core->refreshStyle();
    }
    if (!on)
        restoreVexaDevicesForBss();
    emit radioBssSwitched(on);
}

void TerminalChannel::clickRadioBss(bool on)
{
    auto* r = radio();
    if (r && r->isEnabled())
        QMetaObject::invokeMethod(r, "int_bssSwitched", Q_ARG(bool, on));
}

void TerminalChannel::clickRadioBssPriority(bool on)
{
    if (auto* r = radio())
        QMetaObject::invokeMethod(r, "int_bssSwitchedPriority", Q_ARG(bool, on));
}

bool TerminalChannel::isBssPrioOn() const
{
    auto* r = radio();
    return r && r->bssSwitch() && r->bssButton()->bssPrioOn();
}

void TerminalChannel::setBssSupportPrio(bool on)
{
    auto* r = radio();
    if (r && r->bssSwitch())
        r->bssButton()->setBssSupportPrio(on);
}

bool TerminalChannel::radioBssActive() const
{
    auto* core = stationCore();
    return core && !core->bssSwitch() && widget->property("radioBssActive").toBool();
}

bool TerminalChannel::setRadioBssActive(bool active)
{
    auto* core = stationCore();
    if (!core || core->bssSwitch())
        return false;
    const bool before = radioBssActive();
    if (active && !isBssOn())
        return false;
    rxSubButton()->setBssActiveChannel(active);
    widget->setProperty("radioBssActive", active);
    core->refreshStyle();
    return before != radioBssActive();
}

int TerminalChannel::bssMode() const
{
    if (bssMode_ != 0)
        return bssMode_;
    auto* core = stationCore();
    return core && core->bssSwitch() ? 1 : 0;
}

void TerminalChannel::setBssMode(int mode)
{
    if (bssMode_ == mode)
        return;
    const int previous = bssMode();
    bssMode_ = mode;
    if (auto* r = radio()) {
        ZURVRadioButtonBase* target = r->bssSwitch() ? static_cast<ZURVRadioButtonBase*>(r->bssButton())
                                                     : static_cast<ZURVRadioButtonBase*>(r->rxButton());
        if (target->bssMode() != bssMode())
            target->setBssMode(bssMode());
    }
    if (bssSwitch()) {
        setBssPreferredTx(nullptr, true);
        return;
    }
    emit radioBssModeChanged(mode, previous);
}

P1CID TerminalChannel::bssActiveSubchannelId() const
{
    auto* r = radio();
    return r ? r->bssActiveSubchannelId() : bssActiveSubchannelId_;
}

bool TerminalChannel::setBssActiveSubchannelId(P1CID id)
{
    const bool changed = bssActiveSubchannelId_ != id;
    bssActiveSubchannelId_ = id;
    if (auto* r = radio())
        r->setBssActiveSubchannelId(id);
    return changed;
}

bool TerminalChannel::followsBssSubchannel() const
{
    auto* core = stationCore();
    return bssMode() != 0 && !(core && core->bssSwitch()) && !isBssOn();
}

void TerminalChannel::setBssPreferredTx(TerminalChannel* partner, bool clear)
{
    auto mark = [](TerminalChannel* station, bool on) {
        if (!station || !(station->radio() || station->ed137()))
            return;
        if (on && !station->isBssOn())
            return;
        station->widget->setProperty("bssPreferredTx", on);
        station->txSubButton()->setBssPreferredTx(on);
    };
    auto* core = stationCore();
    if (core && core->bssSwitch()) {
        if (!partner && clear) {
            mark(bssPreferredTxPartner, false);
            bssPreferredTxPartner = nullptr;
            return;
        }
        if (bssMode() != 1)
            return;
        mark(bssPreferredTxPartner, false);
        bssPreferredTxPartner = partner;
        if (partner)
            mark(partner, true);
        return;
    }
    mark(this, partner != nullptr);
}

P1CID TerminalChannel::activeSubchannelId(bool flag) const
{
    if (followsBssSubchannel() && bssMode() == 2)
        return bssActiveSubchannelId();
    if (auto* r = radio())
        return r->activeSubchannelId(flag);
    if (auto* e = ed137())
        return quint8(e->activeSubchannelId(flag));
    return 0;
}

P1CID TerminalChannel::activeSubchannelIdRx(bool flag, bool flag2) const
{
    if (followsBssSubchannel())
        return bssActiveSubchannelId();
    if (auto* r = radio())
        return r->activeSubchannelIdRx(flag, flag2);
    if (auto* e = ed137())
        return quint8(e->activeSubchannelIdRx(flag));
    return 0;
}

int TerminalChannel::activeSubchannelIndex() const
{
    auto* r = radio();
    return r ? r->activeSubchannelIndex() : 0;
}

int TerminalChannel::activeSubchannelIndexRx() const
{
    auto* r = radio();
    return r ? r->activeSubchannelIndexRx() : 0;
}

int TerminalChannel::rxDelayedMuxValue() const
{
    auto* r = radio();
    if (!r)
        return 0;
    const int index = r->activeSubchannelIndexRx();
    const QVector<uint> values = r->rxDelayedMuxValues();
    return index >= 0 && index < values.size() ? int(values.at(index)) : 0;
}

int TerminalChannel::subchannelLogicState(P1CID id) const
{
    auto* r = radio();
    return r ? r->channelStatusTable.value(id).logicState : 0;
}

P1AddressStatus TerminalChannel::subchannelCalledStatus(int position) const
{
    auto* r = radio();
    if (!r || position < -1 || position > 3)
        return AS_READY;
    const P1CID rxId = position == -1 ? r->activeSubchannelIdRx(true, true) : r->rxChannels.value(position);
    const P1CID txId = position == -1 ? r->activeSubchannelId(true) : r->txChannels.value(position);
    auto statusOf = [r](P1CID id) { return r->channelStatusTable.contains(id) ? r->channelStatusTable.value(id).calledStatus : 0; };
    if (rxId && txId && rxId != txId)
        return statusOf(rxId) == 1 && statusOf(txId) == 1 ? AS_UNAVAILABLE : AS_READY;
    const P1CID id = rxId ? rxId : txId;
    return id ? P1AddressStatus(statusOf(id)) : AS_READY;
}

void TerminalChannel::setSubchannelChannelId(int position, P1CID id, bool rx)
{
    auto* r = radio();
    if (!r || position < 0 || position > 3)
        return;
    QVector<uint>& list = rx ? r->rxChannels : r->txChannels;
    while (list.size() <= position)
        list.append(0);
    list[position] = id;
    r->updateChannelIDList();
}

void TerminalChannel::setStandby(uint channel, uchar standby)
{
    if (auto* r = radio())
        r->setStandby(channel, standby, true);
    else if (auto* e = ed137())
        e->setStandby(uchar(channel), standby, true);
}

void TerminalChannel::int_radioStandbyActiveChanged(uint rxId, uint txId, uint prevRxId, uint prevTxId)
{
    if (radio()) {
        QVector<P1CID> ids;
        if (rxId && rxId != prevRxId && statusByChannel.contains(rxId))
            ids << rxId;
        if (txId && txId != prevTxId && statusByChannel.contains(txId) && !ids.contains(txId))
            ids << txId;
        for (P1CID id : ids) {
            const quint32 session = statusByChannel.value(id).session;
            if (!infoBySession.contains(session))
                continue;
            const P1InfoChannel info = infoBySession.value(session);
            log(QStringLiteral("STANDBY: s=%1 ch=%2 became main -> reapply last flags=%3+%4")
                    .arg(session)
                    .arg(id)
                    .arg(info.radioFlags)
                    .arg(info.radioFlags2));
            int direction = 0;
            if (statusBySession.contains(session)) {
                const P1CID channel = statusBySession.value(session).channel;
                const bool rxCapable = channelIDs(0, 1).contains(channel);
                const bool txCapable = channelIDs(0, 2).contains(channel);
                direction = rxCapable && !txCapable ? 1 : txCapable && !rxCapable ? 2 : 0;
            }
            setSessionInfo(info, false, direction);
        }
        if (rxId == 0 && prevRxId != 0 && logicStateRx() == ZURV::LogicM && rxSubButton()->alerting())
            rxSubButton()->setMediaOn(false, true, false);
        if (txId == 0 && prevTxId != 0 && logicStateTx() == ZURV::LogicM && txSubButton()->alerting())
            txSubButton()->setMediaOn(false, true, false);
    }
    emit radioStandbyActiveChanged(rxId, txId, prevRxId, prevTxId);
}

bool TerminalChannel::rxMediaOn(bool withSelfListening) const
{
    auto* b = rxSubButton();
    if (!b)
        return false;
    if (withSelfListening && radio())
        return b->alerting() || b->sessionlessVoice();
    return b->alerting();
}

bool TerminalChannel::txMediaOn() const
{
    auto* b = txSubButton();
    return b && b->alerting();
}

bool TerminalChannel::isPowerOn(P1CID subchannel) const
{
    auto* r = radio();
    if (!r)
        return true;
    if (r->powerSwitch())
        return r->powerButton()->powerOn();
    if (subchannel == 0)
        return r->isEnabled();
    return r->channelStatusTable.contains(subchannel) ? r->channelStatusTable.value(subchannel).powerOn : true;
}

void TerminalChannel::setPowerStatus(bool on, P1CID subchannel)
{
    const bool previous = isPowerOn(subchannel);
    auto* r = radio();
    if (r && !r->bssSwitch()) {
        if (r->powerSwitch()) {
            r->powerButton()->setPowerOn(on);
        } else if (r->channelStatusTable.contains(subchannel)) {
            r->channelStatusTable[subchannel].powerOn = on;
            bool any = false;
            for (const RadioChannelStatus& s : qAsConst(r->channelStatusTable))
                any = any || s.powerOn;
            r->setEnabled(any);
        }
    }
    emit radioPowerStatusChanged(on, previous, subchannel);
}

P1ParamCode TerminalChannel::liStatus(P1CID session, P1CID subchannel) const
{
    if (infoBySession.contains(session))
        return infoBySession.value(session).li;
    if (auto* r = radio())
        return r->channelStatusTable.contains(subchannel) ? r->channelStatusTable.value(subchannel).liStatus
                                                           : r->stationLiStatus;
    if (auto* e = ed137())
        return e->liStatus();
    return 0;
}

void TerminalChannel::setLIStatus(P1ParamCode status, P1CID subchannel)
{
    const P1ParamCode previous = liStatus(0, 0);
    if (auto* r = radio())
        r->setLIStatus(status, subchannel);
    else if (auto* e = ed137())
        e->setLIStatus(status);
    if (status != previous)
        emit radioLIStatusChanged(status, previous, subchannel);
}

bool TerminalChannel::sendBearing() const
{
    auto* core = stationCore();
    return core && core->sendBearing();
}

QString TerminalChannel::bearingAddress() const
{
    auto* core = stationCore();
    return core ? core->bearingAddress() : QString();
}

void TerminalChannel::startBearingTimer()
{
    if (!sendBearing() || bearingAddress().isEmpty())
        return;
    if (!bearingTimer) {
        bearingTimer = new QTimer(this);
        connect(bearingTimer, &QTimer::timeout, this, &TerminalChannel::int_sendRadioBearing);
    }
    bearingTimer->start(500);
}

void TerminalChannel::stopBearingTimer()
{
    if (bearingTimer)
        bearingTimer->stop();
}

void TerminalChannel::int_sendRadioBearing()
{
    if (!sendBearing())
        return;
    const QStringList parts = bearingAddress().split(QLatin1Char(':'));
    const QByteArray host = parts.value(0).toLatin1();
    const quint16 port = quint16(parts.value(1).toUShort());
    const quint16 third = quint16(parts.value(2).toUShort());
    const bool pttFlag = lastInfo.radioFlags & 0x01;
    const P1Mode pttOn = kind == 6 ? P1Mode(third & 0xFF) : P1Mode(pttFlag ? 1 : 0);
    if (port != 0 && !host.isEmpty())
        emit sendRadioBearing(pttOn, radioFrequency(), host, port);
    if (kind == 6)
        return;
    if (!(kind == 1 || kind == 7) || !pttFlag)
        stopBearingTimer();
}

bool TerminalChannel::generatorState() const
{
    if (auto* b = button())
        return b->generatorOn;
    if (auto* r = radio())
        return r->txButton()->generator;
    if (auto* g = ggs())
        return g->txButton()->property("generatorOn").toBool();
    if (auto* e = ed137())
        return e->txButton()->generator;
    return false;
}

void TerminalChannel::setGeneratorState(bool on, bool silent)
{
    if (auto* b = button()) {
        b->generatorOn = on;
        b->update();
    } else if (auto* r = radio()) {
        r->txButton()->generator = on;
        r->txButton()->update();
    } else if (auto* g = ggs()) {
        g->txButton()->setProperty("generatorOn", on);
        g->txButton()->update();
    } else if (auto* e = ed137()) {
        e->txButton()->generator = on;
        e->txButton()->update();
    }
    if (!silent)
        emit generatorStateChanged(on);
}

bool TerminalChannel::selcalOn() const
{
    auto* r = radio();
    return r && r->selcalButton()->logicState() != ZURV::LogicNone;
}

void TerminalChannel::setSelcalOn(bool on)
{
    if (auto* r = radio())
        r->selcalButton()->setSelcalOn(on);
}

bool TerminalChannel::selfListening() const
{
    auto* r = radio();
    return r && r->rxButton()->selfListening;
}

void TerminalChannel::setSelfListening(bool on)
{
    auto* r = radio();
    if (!r || r->rxButton()->selfListening == on)
        return;
    r->rxButton()->selfListening = on;
    r->rxButton()->update();
}

uchar TerminalChannel::retranslateMode() const
{
    if (auto* r = radio())
        return r->retranslateMode();
    if (auto* e = ed137())
        return e->retranslateMode();
    return 0;
}

void TerminalChannel::toggleRetranslateMode(bool full)
{
    if (auto* r = radio())
        r->toggleRetranslateMode(full);
    else if (auto* e = ed137())
        e->toggleRetranslateMode(full);
}

bool TerminalChannel::radioToTel() const
{
    if (auto* r = radio())
        return r->radioToTel();
    if (auto* e = ed137())
        return e->radioToTel();
    return false;
}

void TerminalChannel::toggleRadioToTel()
{
    if (auto* r = radio())
        r->toggleRadioToTel();
    else if (auto* e = ed137())
        e->toggleRadioToTel();
}

void TerminalChannel::cancelRadioToTelMode()
{
    if (auto* r = radio())
        r->cancelRadioToTelMode();
    else if (auto* e = ed137())
        e->cancelRadioToTelMode();
}

bool TerminalChannel::radioToTelSingle() const
{
    if (auto* r = radio())
        return r->radioToTelSingle();
    if (auto* e = ed137())
        return e->radioToTelSingle();
    if (auto* b = button())
        return b->telRadioOn;
    return radioToTelSingle_;
}

void TerminalChannel::setRadioToTelSingle(bool on)
{
    radioToTelSingle_ = on;
    if (auto* r = radio())
        r->setRadioToTelSingle(on);
    else if (auto* e = ed137())
        e->setRadioToTelSingle(on);
    else if (auto* b = button()) {
        if (b->telRadioOn != on) {
            b->telRadioOn = on;
            b->update();
        }
    }
}

namespace {
void invokeIfEnabled(QWidget* station, const char* slot)
{
    if (station && station->isEnabled())
        QMetaObject::invokeMethod(station, slot);
}
} // namespace

void TerminalChannel::clickRadioRx()
{
    invokeIfEnabled(radioWidget(), "int_clickedRadioRx");
}

void TerminalChannel::clickRadioTx()
{
    invokeIfEnabled(radioWidget(), "int_clickedRadioTx");
}

void TerminalChannel::clickRadioMain()
{
    invokeIfEnabled(radioWidget(), "int_clickedRadioMain");
}

void TerminalChannel::pressRadioMain()
{
    invokeIfEnabled(radioWidget(), "int_pressedRadioMain");
}

void TerminalChannel::releaseRadioMain()
{
    invokeIfEnabled(radioWidget(), "int_releasedRadioMain");
}

bool TerminalChannel::pttSwitch() const
{
    return fromRadio(&ZURVRadioStation::pttSwitch, false);
}

bool TerminalChannel::hasBssOrPttSwitch() const
{
    auto* r = radio();
    return r && (r->bssSwitch() || r->pttSwitch());
}

bool TerminalChannel::tetraMode() const
{
    auto* e = ed137();
    return e && e->tetraMode();
}

bool TerminalChannel::listenOnly() const
{
    if (auto* r = radio())
        return r->listenOnly();
    if (auto* e = ed137())
        return e->listenOnly();
    return false;
}

int TerminalChannel::carrierSpacing() const
{
    auto* r = radio();
    return r && r->carrierSpacing() ? carrierSpacingValue : 0;
}

bool TerminalChannel::pttOnAllChannels() const
{
    return fromRadio(&ZURVRadioStation::pttOnAllChannels, false);
}

QStringList TerminalChannel::dependentList() const
{
    auto* core = stationCore();
    return core ? core->dependentList() : QStringList();
}

bool TerminalChannel::splitAllowed() const
{
    auto* core = stationCore();
    return !core || !core->excludeFromSplit();
}

bool TerminalChannel::globalHeadsetAllowed() const
{
    auto* r = radio();
    return !r || !r->excludeFromGlobalHeadset();
}

bool TerminalChannel::hasRxPriority() const
{
    if (auto* r = radio())
        return r->rxPriority() != 0;
    if (auto* e = ed137())
        return e->rxPriority() != 0;
    return false;
}

void TerminalChannel::setRxPriority(bool on)
{
    if (auto* r = radio())
        r->setRxPriority(on ? 1 : 0);
    else if (auto* e = ed137())
        e->setRxPriority(on ? 1 : 0);
}

bool TerminalChannel::rxPreventOff() const
{
    if (auto* r = radio())
        return r->rxPreventOff();
    if (auto* e = ed137())
        return e->rxPreventOff();
    return false;
}

bool TerminalChannel::rxPreventOffLocal() const
{
    if (auto* r = radio())
        return r->rxPreventOffLocal();
    if (auto* e = ed137())
        return e->rxPreventOffLocal();
    return false;
}

bool TerminalChannel::rxActivateWithTx() const
{
    return fromRadio(&ZURVRadioStation::rxActivateWithTx, false);
}

QString TerminalChannel::title(bool simplified, bool withFrequency) const
{
    QString text;
    if (auto* r = radio()) {
        text = r->radioTitle();
        if (r->bssSwitch()) {
            text += QLatin1Char(' ') + QCoreApplication::translate("TerminalChannel", "BSS");
            if (r->radioGroupID() >= 0)
                text += QStringLiteral(":%1").arg(r->radioGroupID());
        }
        const QString frequency = r->radioFrequencyStr(true);
        if (withFrequency && !frequency.isEmpty())
            text += QStringLiteral(" [%1]").arg(frequency);
    } else if (auto* core = stationCore()) {
        text = core->radioTitle();
        const QString frequency = core->radioFrequencyStr(true);
        if (!frequency.isEmpty())
            text += QStringLiteral(" [%1]").arg(frequency);
    } else if (auto* b = button()) {
        text = b->text();
    } else if (kind == 3) {
        if (isSessionChannel && parentChannel)
            text = parentChannel->title(true, true);
        else if (helpedChannel)
            text = helpedChannel->title(true, true);
    }
    return simplified ? text.simplified() : text;
}

void TerminalChannel::setRadioTitle(const QString& text)
{
    if (auto* r = radio())
        r->setRadioTitle(text);
}

QString TerminalChannel::radioTransferKey() const
{
    QString ids;
    if (auto* r = radio()) {
        for (int i = 0; i < 4; ++i)
            ids += QStringLiteral("%1+%2+").arg(r->rxChannels.value(i)).arg(r->txChannels.value(i));
        ids.chop(1);
    }
    QString name = title(false, true);
    const int bracket = name.indexOf(QLatin1String(" ["));
    if (bracket >= 0)
        name.truncate(bracket);
    auto* core = stationCore();
    const QString standby = core && core->standbySwitch() ? QStringLiteral("stbsw") : QString();
    return ids + QLatin1Char('~') + QString::fromLatin1(name.toUtf8().toBase64()) + QLatin1Char('~') + standby;
}

QString TerminalChannel::radioChannelsText() const
{
    auto* r = radio();
    return r ? radioStationChannelIdsText(r) : QString();
}

QString TerminalChannel::subSessionName(uint n) const
{
    if (n == 0)
        return buttonID();
    return QStringLiteral("%1%2%3").arg(buttonID(), QStringLiteral("-private-")).arg(n);
}

// ---- devices ------------------------------------------------------------------------------------

int TerminalChannel::vexaListener() const
{
    return hasWidgetOfKind() ? widget->property("vexaListener").toInt() : ownVexaListener;
}

void TerminalChannel::setVexaListener(int id)
{
    const int previous = ownVexaListener;
    ownVexaListener = id;
    if (hasWidgetOfKind()) {
        const int old = widget->property("vexaListener").toInt();
        widget->setProperty("vexaListener", id);
        emit listenerAssignmentChanged(P1CID(old), P1CID(widget->property("vexaListener").toInt()));
        return;
    }
    emit listenerAssignmentChanged(P1CID(previous), P1CID(id));
}

int TerminalChannel::vexaTalker() const
{
    return hasWidgetOfKind() ? widget->property("vexaTalker").toInt() : ownVexaTalker;
}

void TerminalChannel::setVexaTalker(int id)
{
    const int previous = ownVexaTalker;
    ownVexaTalker = id;
    int old = previous;
    int now = id;
    if (hasWidgetOfKind()) {
        old = widget->property("vexaTalker").toInt();
        widget->setProperty("vexaTalker", id);
        now = widget->property("vexaTalker").toInt();
    }
    if (old != now)
        emit talkerAssignmentChanged(P1CID(old), P1CID(now));
}

int TerminalChannel::vexaPtt() const
{
    return hasWidgetOfKind() ? widget->property("vexaPtt").toInt() : ownVexaPtt;
}

void TerminalChannel::setVexaPtt(int id)
{
    ownVexaPtt = id;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPtt", id);
}

QStringList TerminalChannel::vexaPttList() const
{
    return hasWidgetOfKind() ? widget->property("vexaPttList").toStringList() : ownVexaPttList;
}

void TerminalChannel::setVexaPttList(const QStringList& list)
{
    ownVexaPttList = list;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPttList", list);
}

QString TerminalChannel::vexaPttButtonList() const
{
    return hasWidgetOfKind() ? widget->property("vexaPttButtonList").toString() : ownVexaPttButtonList;
}

void TerminalChannel::setVexaPttButtonList(const QString& text)
{
    ownVexaPttButtonList = text;
    if (hasWidgetOfKind())
        widget->setProperty("vexaPttButtonList", text);
}

void TerminalChannel::setVexaPttButtonList(uint deviceId, const QVector<uchar>& buttons)
{
    if (auto* b = button())
        b->setVexaPttButtonList(deviceId, buttons);
    else if (auto* core = stationCore())
        core->setVexaPttButtonList(deviceId, buttons);
}

QMultiMap<uint, uchar> TerminalChannel::vexaPttButtons() const
{
    QMultiMap<uint, uchar> buttons;
    if (auto* b = button()) {
        const QMultiHash<uint, quint8> table = b->vexaPttButtons();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            buttons.insert(it.key(), it.value());
    } else if (auto* core = stationCore()) {
        buttons = core->vexaPttButtons();
    }
    return buttons;
}

int TerminalChannel::pttPriority() const
{
    auto* core = stationCore();
    return core ? core->pttPriority() : -1;
}

double TerminalChannel::vexaPlayVolume() const
{
    return hasWidgetOfKind() ? widget->property("vexaPlayVolume").toDouble() : 0.0;
}

double TerminalChannel::vexaTalkVolume() const
{
    return hasWidgetOfKind() ? widget->property("vexaTalkVolume").toDouble() : 0.0;
}

void TerminalChannel::setVexaChannelsInfo(const QMap<int, QString>& info)
{
    if (auto* b = button())
        b->setVexaChannelsInfo(info);
    else if (auto* core = stationCore())
        core->setVexaChannelsInfo(info);
}

void TerminalChannel::setMuxedVexas(const QMap<uint, QString>& rx, const QMap<uint, QString>& tx)
{
    log(QStringLiteral("DBG: setMuxedVexas[%1](%2|%3)")
            .arg(callerAddress(false, -1, false).simplified(), QStringList(rx.values()).join(QLatin1Char(',')),
                 QStringList(tx.values()).join(QLatin1Char(','))));
    if (helpedChannel && helpedChannel->helperChannel == this)
        helpedChannel->setMuxedVexas(rx, tx);
    if (auto* b = button())
        b->setMuxedVexaChannels(rx, tx);
    else if (auto* core = stationCore())
        core->setMuxedVexaChannels(rx, tx);
}

bool TerminalChannel::hasVexaButtons(int n) const
{
    return isDeviceChannel() && lastInfo.buttonEntries.size() / 2 >= n;
}

bool TerminalChannel::isVexaRgbButton(int n) const
{
    return n >= 1 && hasVexaButtons(n) && quint8(lastInfo.buttonEntries.at((n - 1) * 2 + 1)) > 3;
}

QPair<quint32, quint16> TerminalChannel::lastVexaButtonStatus(uchar button) const
{
    if (!buttonStatusById.contains(button))
        return qMakePair(quint32(0), quint16(0));
    const VexaButtonStatus s = buttonStatusById.value(button);
    return qMakePair(quint32(s.id) | quint32(s.flags) << 8 | quint32(s.colourValid) << 16 | quint32(s.red) << 24,
                     quint16(s.green | s.blue << 8));
}

bool TerminalChannel::savedProperty(const char* name) const
{
    return widget && widget->property(name).isValid();
}

void TerminalChannel::saveAndAssignListener(const char* name, uint listener, bool assignAlways)
{
    if (!savedProperty(name)) {
        widget->setProperty(name, uint(vexaListener()));
        setVexaListener(int(listener));
    } else if (assignAlways) {
        setVexaListener(int(listener));
    }
}

void TerminalChannel::saveAndAssignTalker(const char* name, uint talker, bool assignAlways)
{
    if (!savedProperty(name)) {
        widget->setProperty(name, uint(vexaTalker()));
        setVexaTalker(int(talker));
    } else if (assignAlways) {
        setVexaTalker(int(talker));
    }
}

void TerminalChannel::restoreSet(const char* listener, const char* talker, const char* pttList)
{
    if (!widget)
        return;
    if (listener && savedProperty(listener)) {
        setVexaListener(widget->property(listener).toInt());
        widget->setProperty(listener, QVariant());
    }
    if (talker && savedProperty(talker)) {
        setVexaTalker(widget->property(talker).toInt());
        widget->setProperty(talker, QVariant());
    }
    if (pttList && isRadioKind() && savedProperty(pttList)) {
        setVexaPttList(widget->property(pttList).toStringList());
        widget->setProperty(pttList, QVariant());
    }
}

void TerminalChannel::saveVexaDevicesForBss(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("prebssVexaListener", listener, false);
    saveAndAssignTalker("prebssVexaTalker", talker, false);
}

void TerminalChannel::restoreVexaDevicesForBss()
{
    restoreSet("prebssVexaListener", "prebssVexaTalker", nullptr);
}

void TerminalChannel::setTemporaryVexaDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("pretmpVexaListener", listener, false);
    saveAndAssignTalker("pretmpVexaTalker", talker, false);
}

void TerminalChannel::restoreTemporaryVexaDevices()
{
    restoreSet("pretmpVexaListener", "pretmpVexaTalker", nullptr);
}

int TerminalChannel::savedTemporaryVexaTalker() const
{
    return savedProperty("pretmpVexaTalker") ? widget->property("pretmpVexaTalker").toInt() : -1;
}

void TerminalChannel::switchTalkerForPtt(uint talker)
{
    if (!widget)
        return;
    saveAndAssignTalker("prepttswVexaTalker", talker, false);
}

void TerminalChannel::restorePttSwitchTalker()
{
    restoreSet(nullptr, "prepttswVexaTalker", nullptr);
}

void TerminalChannel::setInstalledVexaDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("preinstVexaListener", listener, false);
    saveAndAssignTalker("preinstVexaTalker", talker, false);
}

void TerminalChannel::restoreInstalledVexaDevices()
{
    restoreSet("preinstVexaListener", "preinstVexaTalker", nullptr);
}

void TerminalChannel::splitDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    if (listener != uint(-1))
        saveAndAssignListener("presplitVexaListener", listener, false);
    if (talker == uint(-1))
        return;
    saveAndAssignTalker("presplitVexaTalker", talker, false);
    if (isRadioKind() && !savedProperty("presplitVexaPttList")) {
        QStringList list = vexaPttList();
        widget->setProperty("presplitVexaPttList", list);
        list.removeAll(QString::number(vexaTalker()));
        list.append(QString::number(talker));
        setVexaPttList(list);
    }
}

void TerminalChannel::restorePresplitDevices()
{
    restoreSet("presplitVexaListener", "presplitVexaTalker", "presplitVexaPttList");
}

void TerminalChannel::presetDevices(uint listener, uint talker)
{
    if (!widget)
        return;
    saveAndAssignListener("preinstVexaListener", listener, true);
    saveAndAssignTalker("preinstVexaTalker", talker, true);
}

void TerminalChannel::restorePresetDevices()
{
    restoreSet("preinstVexaListener", "preinstVexaTalker", nullptr);
}

void TerminalChannel::setDualHeadsetDevices(int listener, int talker, const QVector<uint>& pttDevices)
{
    if (!widget)
        return;
    if (listener != -1)
        saveAndAssignListener("predhVexaListener", uint(listener), true);
    if (talker != -1)
        saveAndAssignTalker("predhVexaTalker", uint(talker), true);
    if (isRadioKind()) {
        if (!savedProperty("predhVexaPttList"))
            widget->setProperty("predhVexaPttList", vexaPttList());
        QStringList list;
        for (uint id : pttDevices) {
            const QString text = QString::number(id);
            if (!list.contains(text))
                list << text;
        }
        setVexaPttList(list);
    }
}

void TerminalChannel::restoreDualHeadsetDevices()
{
    restoreSet("predhVexaListener", "predhVexaTalker", "predhVexaPttList");
}

void TerminalChannel::saveOriginalDevices()
{
    if (!widget)
        return;
    widget->setProperty("originalVexaListener", uint(vexaListener()));
    widget->setProperty("originalVexaTalker", uint(vexaTalker()));
    widget->setProperty("originalVexaPttList", vexaPttList());
    widget->setProperty("originalVexaPttButtonList", vexaPttButtonList());
    widget->setProperty("originalMuteIncomingCall", muteIncomingCall());
}

void TerminalChannel::restoreOriginalDevices()
{
    if (!widget)
        return;
    if (savedProperty("originalVexaListener"))
        setVexaListener(widget->property("originalVexaListener").toInt());
    if (savedProperty("originalVexaTalker"))
        setVexaTalker(widget->property("originalVexaTalker").toInt());
    if (savedProperty("originalVexaPttList"))
        setVexaPttList(widget->property("originalVexaPttList").toStringList());
    if (savedProperty("originalVexaPttButtonList"))
        setVexaPttButtonList(widget->property("originalVexaPttButtonList").toString());
    if (savedProperty("originalMuteIncomingCall"))
        setMuteIncomingCall(widget->property("originalMuteIncomingCall").toBool());
}

// ---- addresses, called lists, channel ids ---------------------------------------------------------

QString TerminalChannel::calledEntry(const QString& list, int index) const
{
    const QStringList entries = list.split(QLatin1Char(','));
    if (index >= 0 && index < entries.size())
        return entries.at(index);
    const int current = calledListIndex();
    if (current >= 0 && current < entries.size())
        return entries.at(current);
    return list;
}

QString TerminalChannel::resolveCalled(const QString& text, const QString& resources) const
{
    QString resolved = text;
    if (agentDirectory)
        resolved = agentDirectory->addressList(resolved, resources);
    if (resourceDirectory)
        resolved = resourceDirectory->addressList(resolved);
    return resolved;
}

QString TerminalChannel::callerAddress(bool all, int index, bool withDefault) const
{
    QString result;
    switch (kind) {
    case 0:
    case 5:
        result = textOf(lastStatus.caller);
        break;
    case 1:
        if (auto* r = radio())
            result = r->radioTitle();
        break;
    case 3:
        if (auto* b = button()) {
            result = b->caller();
            if (!all) {
                result = calledEntry(result, index);
                bool ok = false;
                const int number = result.toInt(&ok);
                if (ok && number > 0 && aonsTable.contains(number))
                    result = aonsTable.value(number);
            }
        } else if (isSessionChannel || !(indirect || isEavesdrop())) {
            result = textOf(lastStatus.caller);
        } else {
            result = ownCaller;
        }
        break;
    case 4:
    case 123:
        result = ownCaller;
        break;
    case 6:
        if (auto* g = ggs())
            result = g->caller();
        else if (!isSessionChannel && (indirect || isEavesdrop()))
            result = ownCaller;
        else
            result = textOf(lastStatus.caller);
        break;
    case 7:
        if (auto* e = ed137())
            result = e->caller();
        break;
    default:
        break;
    }
    if (withDefault && result.isEmpty())
        result = generalSettings.DefaultAON;
    return result;
}

QString TerminalChannel::calledAddress(bool all, int index, bool resolve) const
{
    switch (kind) {
    case 0:
    case 5:
        return textOf(lastStatus.called);
    case 1: {
        auto calledOf = [this](P1CID id) {
            return statusByChannel.contains(id) ? QString::fromLatin1(statusByChannel.value(id).called.split('\0').first())
                                                : QString();
        };
        if (all) {
            QStringList list;
            for (const P1StatusChannel& s : statusByChannel)
                list << QString::fromLatin1(s.called.split('\0').first());
            return uniqueStringList(list).join(QLatin1Char(','));
        }
        const QString rx = calledOf(rxChannelId(index));
        const QString tx = calledOf(txChannelId(index));
        return rx == tx ? rx : rx + QLatin1Char(',') + tx;
    }
    case 3:
        if (auto* b = button()) {
            const QString called = b->called();
            if (all)
                return resolve && !called.isEmpty() ? resolveCalled(called, b->calledResources()) : called;
            const QString entry = calledEntry(called, index);
            if (!resolve || entry.isEmpty())
                return entry;
            QString resolved = entry;
            if (agentDirectory)
                resolved = agentDirectory->addressFor(resolved, qMax(0, calledResourceId(index)));
            if (resourceDirectory)
                resolved = resourceDirectory->addressList(resolved);
            return resolved;
        }
        if (eavesdropper && eavesdropTarget)
            return eavesdropTarget->calledAddress(all, index == -1 ? calledListIndex() : index, resolve);
        if (!isSessionChannel && (indirect || eavesdropper || helpedChannel))
            return ownCalled;
        return textOf(lastStatus.called);
    case 4:
    case 123:
        return ownCalled;
    case 6:
        if (auto* g = ggs()) {
            const QString called = g->called();
            return resolve && !called.isEmpty() ? resolveCalled(called, QString()) : called;
        }
        if (!isSessionChannel && (indirect || isEavesdrop()))
            return ownCalled;
        return textOf(lastStatus.called);
    case 7:
        return ed137Address(true, index, resolve) + QLatin1Char(',') + ed137Address(false, index, resolve);
    default:
        return QString();
    }
}

QString TerminalChannel::ed137Address(bool rx, int index, bool resolve) const
{
    if (auto* e = ed137()) {
        if (index == -1)
            index = rx ? e->activeSubchannelIdRx(false) : e->activeSubchannelId(false);
        const QStringList list = rx ? e->rxAddrList() : e->txAddrList();
        const QString entry = index >= 0 && index < list.size() ? list.at(index) : QString();
        return resolve && !entry.isEmpty() ? resolveCalled(entry, QString()) : entry;
    }
    if (kind == 7)
        return textOf(lastStatus.called);
    return calledAddress(false, -1, true);
}

bool TerminalChannel::ed137SameRxTxAddress() const
{
    return ed137Address(false, -1, true) == ed137Address(true, -1, true);
}

bool TerminalChannel::isRtpChannel() const
{
    return containsCi(callerAddress(false, -1, false), "rtp:") || containsCi(calledAddress(false, -1, true), "rtp:");
}

void TerminalChannel::copyCalledAddressFrom(TerminalChannel* other)
{
    if (other && other->kind == kind)
        ownCalled = other->calledAddress(false, -1, true);
}

bool TerminalChannel::isDocumentationTarget() const
{
    const QStringList targets{generalSettings.GDocO, generalSettings.GDocR, generalSettings.GDocRo};
    if (kind == 0) {
        const QString called = calledAddress(false, -1, true);
        for (const QString& t : targets)
            if (!t.isEmpty() && called.contains(t, Qt::CaseInsensitive))
                return true;
        return false;
    }
    if (kind == 4) {
        const QString called = calledAddress(false, -1, true);
        for (const QString& t : targets)
            if (!t.isEmpty() && called == t)
                return true;
    }
    return false;
}

bool TerminalChannel::isBoardOrTrunkResource(int index) const
{
    if (!resourceDirectory)
        return false;
    const ResourceRecord r = resourceDirectory->find(calledAddress(false, index, false));
    return !r.res_name.isEmpty() && (r.res_type == 2 || r.res_type == 3);
}

int TerminalChannel::alarmIdFromCaller() const
{
    static const QRegularExpression re(QStringLiteral("%1(\\d*)_").arg(QStringLiteral("ALARM")));
    const QRegularExpressionMatch m = re.match(callerAddress(false, -1, false));
    if (!m.hasMatch())
        return 5000;
    return m.captured(1).toInt();
}

void TerminalChannel::setAlarmIdInCaller(int id)
{
    static const QRegularExpression re(QStringLiteral("%1\\d*_").arg(QStringLiteral("ALARM")));
    const QString replacement = id <= 0 ? QStringLiteral("%1_").arg(QStringLiteral("ALARM"))
                                        : QStringLiteral("%1%2_").arg(QStringLiteral("ALARM")).arg(id);
    ownCaller = callerAddress(false, -1, false).replace(re, replacement);
}

bool TerminalChannel::hasCallerParam(const QString& key, bool nonEmpty) const
{
    return callerParams.contains(key) && (!nonEmpty || !callerParams.value(key).isEmpty());
}

void TerminalChannel::setCallerParam(const QString& key, const QString& value, bool remove)
{
    if (remove)
        callerParams.remove(key);
    else
        callerParams.insert(key, value);
}

void TerminalChannel::setCallerParams(const QString& text)
{
    callerParams = parseParams(text);
}

void TerminalChannel::setCalledParams(const QString& text)
{
    calledParams = parseParams(text);
}

bool TerminalChannel::isSimultaneousCall() const
{
    auto* b = button();
    return b && (b->simultaneousActivate() || terminalSettings.ForceSimCal) && b->called().contains(QLatin1Char(','));
}

int TerminalChannel::calledResourceId(int index) const
{
    auto* b = button();
    if (!b)
        return -1;
    const QStringList ids = b->calledResources().split(QLatin1Char(','));
    if (index < 0 || index >= ids.size())
        index = b->calledIndex;
    bool ok = false;
    const int id = ids.value(index).toInt(&ok);
    return ok && resourceDirectory && resourceDirectory->containsId(id) ? id : -1;
}

void TerminalChannel::resetCalledListIndex(bool firstEntry)
{
    ownCalledListIndex = -1;
    auto* b = button();
    if (!b)
        return;
    b->calledIndex = 0;
    if (!firstEntry)
        b->calledIndex = firstFreeCalledIndex(false);
    b->update();
}

int TerminalChannel::firstFreeCalledIndex(bool ignoreStatus) const
{
    auto* b = button();
    if (!b)
        return -1;
    if (ignoreStatus)
        return 0;
    const int count = b->called().split(QLatin1Char(',')).size();
    for (int i = 0; i < count; ++i) {
        const int status = b->calledStatus(uint(i + 1));
        if (status != AS_UNAVAILABLE && status != AS_BLOCKED)
            return i;
    }
    return 0;
}

bool TerminalChannel::advanceToNextCalledListIndex(bool ic, bool rx)
{
    bool result = false;
    auto freeStatus = [](int status) { return status != AS_UNAVAILABLE && status != AS_BLOCKED; };
    if (auto* b = button()) {
        if (b->called().contains(QLatin1Char(','))) {
            const int n = b->called().split(QLatin1Char(',')).size();
            const int d = b->calledIndex;
            if (ic) {
                b->calledIndex = d + 1 < n ? d + 1 : 0;
                b->update();
                result = n > 1 && b->calledIndex != d;
            } else {
                for (int step = 1; step < n; ++step) {
                    const int i = (d + step) % n;
                    const int code = b->releaseCode(uint(i + 1), 1000);
                    if ((code == 0 || code == 16) && freeStatus(b->calledStatus(uint(i + 1)))) {
                        b->calledIndex = i;
                        b->update();
                        result = n > 1 && i != d;
                        break;
                    }
                }
            }
        }
    } else if (kind == 3 && eavesdropper && eavesdropTarget) {
        const int n = eavesdropTarget->calledAddress(true, -1, false).split(QLatin1Char(',')).size();
        const int d = ownCalledListIndex;
        if (ic) {
            ownCalledListIndex = d + 1 < n ? d + 1 : 0;
            result = n > 1 && ownCalledListIndex != d;
        } else {
            for (int step = 1; step < n; ++step) {
                const int i = ((d < 0 ? -1 : d) + step + n) % n;
                if (freeStatus(eavesdropTarget->calledStatus(P1CID(i + 1)))) {
                    ownCalledListIndex = i;
                    result = n > 1 && i != d;
                    break;
                }
            }
        }
    } else if (auto* e = ed137()) {
        result = e->switchToNextAvailableSubchannel(rx);
    }
    log(QStringLiteral("DBG: advanceToNextCalledListIndex(ic=%1,rx=%2)=%3").arg(ic ? 1 : 0).arg(rx ? 1 : 0).arg(result ? 1 : 0));
    return result;
}

bool TerminalChannel::selectCalledAddress(int index, bool force)
{
    ownCalledListIndex = index;
    if (auto* b = button()) {
        const int n = b->called().split(QLatin1Char(',')).size();
        if (index < 0 || index >= n)
            return false;
        const int status = b->calledStatus(uint(index + 1));
        if (!force && (status == AS_UNAVAILABLE || status == AS_BLOCKED))
            return false;
        b->calledIndex = index;
        b->update();
        return true;
    }
    if (kind == 3 && eavesdropper && eavesdropTarget) {
        const int n = eavesdropTarget->calledAddress(true, -1, false).split(QLatin1Char(',')).size();
        if (index < 0 || index >= n)
            return false;
        if (force)
            return true;
        const int status = eavesdropTarget->calledStatus(P1CID(index + 1));
        return status != AS_UNAVAILABLE && status != AS_BLOCKED;
    }
    return false;
}

int TerminalChannel::calledIndexOf(const QString& address, bool resolve) const
{
    if (radio()) {
        for (auto it = statusByChannel.cbegin(); it != statusByChannel.cend(); ++it)
            if (textOf(it->called) == address)
                return int(it.key());
        return int(channelId);
    }
    if (auto* b = button()) {
        QString called = b->called();
        if (!called.contains(QLatin1Char(',')))
            return 0;
        if (resolve)
            called = resolveCalled(called, b->calledResources());
        const QStringList entries = called.split(QLatin1Char(','));
        const int at = entries.indexOf(address);
        if (at >= 0)
            return at + 1;
        const QStringList ids = b->calledResources().split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!ids.isEmpty() && resourceDirectory) {
            const int id = resourceDirectory->idOf(address);
            const int idAt = ids.indexOf(QString::number(id));
            if (idAt >= 0)
                return idAt + 1;
        }
        return 0;
    }
    return kind == 3 ? 0 : int(channelId);
}

QStringList TerminalChannel::circularList() const
{
    return fromButton(&ZURVButton::circularList, QStringList());
}

QStringList TerminalChannel::alarmPathsExclusions() const
{
    return fromButton(&ZURVButton::alarmPathsExclusions, QStringList());
}

P1StatusChannel TerminalChannel::subchannelStatus(P1CID id) const
{
    if (id != 0 && statusByChannel.contains(id))
        return statusByChannel.value(id);
    return lastStatus;
}

bool isRxChannelId(const TerminalChannel* channel, P1CID id)
{
    return id != 0 && channel && channel->channelIDs(0, 1).contains(id);
}

bool isTxChannelId(const TerminalChannel* channel, P1CID id)
{
    return id != 0 && channel && channel->channelIDs(0, 2).contains(id);
}

QVector<P1CID> TerminalChannel::channelIDs(P1CID exclude, int mode) const
{
    QVector<P1CID> ids;
    if (auto* r = radio()) {
        if (!r->designerMode()) {
            ids << r->activeSubchannelId(true) << r->activeSubchannelIdRx(true, true);
            for (int i = 0; i < 4; ++i)
                ids << r->rxChannels.value(i) << r->txChannels.value(i);
            ids.removeAll(0);
            const QVector<uint> rxIds = r->rxChannels;
            const QVector<uint> txIds = r->txChannels;
            if (mode == 1)
                ids.erase(std::remove_if(ids.begin(), ids.end(),
                                         [&](P1CID id) { return txIds.contains(id) && !rxIds.contains(id); }),
                          ids.end());
            else if (mode == 2)
                ids.erase(std::remove_if(ids.begin(), ids.end(),
                                         [&](P1CID id) { return rxIds.contains(id) && !txIds.contains(id); }),
                          ids.end());
        }
    } else {
        ids << channelId;
    }
    ids.removeAll(exclude);
    QVector<P1CID> unique;
    for (P1CID id : ids)
        if (!unique.contains(id))
            unique << id;
    return unique;
}

QVector<P1CID> TerminalChannel::mixedSessions(P1CID subchannel) const
{
    const P1StatusChannel& status =
        subchannel != 0 && statusByChannel.contains(subchannel) ? *statusByChannel.find(subchannel) : lastStatus;
    QVector<P1CID> ids;
    for (const P1MuxEntry& e : status.mixer)
        if (!ids.contains(e.session))
            ids << e.session;
    if (kind == 7)
        for (const P1StatusChannel& s : statusBySession)
            for (const P1MuxEntry& e : s.mixer)
                if (!ids.contains(e.session))
                    ids << e.session;
    return ids;
}

QVector<P1CID> TerminalChannel::mixedSessionsOfSession(P1CID session) const
{
    QVector<P1CID> ids;
    const P1StatusChannel status = statusBySession.value(session);
    for (const P1MuxEntry& e : status.mixer)
        if (!ids.contains(e.session))
            ids << e.session;
    return ids;
}

void TerminalChannel::onMixerAffectedSessions(const P1MuxList& sessions)
{
    if (!radio())
        return;
    if (!sessions.isEmpty() && logicStateTx() == ZURV::LogicWM)
        setLogicStateTx(ZURV::LogicM);
    else if (logicStateTx() == ZURV::LogicWD)
        setLogicStateTx(ZURV::LogicNone);
    if (!mixedSessions(activeSubchannelIdRx(true, true)).isEmpty() && logicStateRx() == ZURV::LogicWM)
        setLogicStateRx(ZURV::LogicM);
    else if (logicStateRx() == ZURV::LogicWD)
        setLogicStateRx(ZURV::LogicNone);
}

void TerminalChannel::linkChannel(TerminalChannel* ch, int direction)
{
    if (direction == 0 || direction == 1)
        linkedRx.append(ch);
    if (direction == 0 || direction == 2)
        linkedTx.append(ch);
}

TerminalChannel* TerminalChannel::firstLinkedChannel(bool rx) const
{
    const QList<TerminalChannel*>& list = rx ? linkedRx : linkedTx;
    return list.isEmpty() ? nullptr : list.first();
}

int TerminalChannel::linkDirection(TerminalChannel* ch) const
{
    const bool inRx = linkedRx.contains(ch);
    const bool inTx = linkedTx.contains(ch);
    return inRx && !inTx ? 1 : inTx && !inRx ? 2 : 0;
}

// ---- settings, counters, indicators -----------------------------------------------------------------

float TerminalChannel::radioFrequency() const
{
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
    if (!on)
        autoRedialMs = 0;
}

int TerminalChannel::maxCallSilenceMs() const
{
    auto* b = button();
    if (!b)
        return -1;
    const int value = b->maxCallSilence();
    return value >= 1 && value <= 999 ? value * 1000 : value;
}

void TerminalChannel::setMaxCallSilence(int value)
{
    if (auto* b = button())
        b->setMaxCallSilence(value);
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
    ownSimplexOn = on;
    if (auto* b = button())
        b->setSimplexOn(on);
    if (logicState() == ZURV::LogicS)
        requestVad(-1);
}

bool TerminalChannel::shortdocAllowed() const
{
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
    if (force || (generalSettings.NAC && kind == 3) || (generalSettings.NACR && isRadioKind()))
        voiceEventFlag = value;
}

// ---- device channels ---------------------------------------------------------------------------

bool TerminalChannel::isSpeaker() const
{
    return containsCi(calledAddress(false, -1, true), "Speaker");
}

bool TerminalChannel::isHandset() const
{
    return containsCi(calledAddress(false, -1, true), "Handset");
}

bool TerminalChannel::isHeadset() const
{
    const QString called = calledAddress(false, -1, true);
    return containsCi(called, "Headset") && !isHeadsetSpeakerName(called);
}

bool TerminalChannel::isListenerDevice() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    int position = 0;
    if (isVexaDevice(called))
        return vexaListenerKind(called, &position);
    return hasAudioListenerMarker(called) || hasAudioListenerMarker(callerAddress(false, -1, false));
}

bool TerminalChannel::isTalkerDevice() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    int position = 0;
    if (isVexaDevice(called))
        return vexaTalkerKind(called, &position);
    return hasAudioTalkerMarker(called) || hasAudioTalkerMarker(callerAddress(false, -1, false));
}

bool TerminalChannel::isMicrophone() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    if (isVexaDevice(called))
        return containsCi(called, "Table_microphone") || containsCi(called, "Microphone");
    return containsCi(called, "~audio-mic~") || containsCi(callerAddress(false, -1, false), "~audio-mic~");
}

QString TerminalChannel::deviceName() const
{
    if (!isDeviceChannel())
        return QString();
    const QString called = calledAddress(false, -1, true);
    return called.isEmpty() ? callerAddress(false, -1, false) : called;
}

QString TerminalChannel::deviceDisplayName() const
{
    if (!isDeviceChannel())
        return QString();
    const QString name = deviceName();
    if (isVexaDevice(name) || hasAudioTalkerMarker(name) || hasAudioListenerMarker(name)
        || containsCi(name, "~audio-rec~"))
        return getVexaDisplayName(name, -1);
    return callerAddress(false, -1, false);
}

bool TerminalChannel::isAuxControl() const
{
    const QString name = deviceName();
    return containsCi(name, "Aux_Control_B") || containsCi(name, "Aux_Control_C");
}

bool TerminalChannel::isAuxControlB() const
{
    return containsCi(deviceName(), "Aux_Control_B");
}

bool TerminalChannel::isMHubControl() const
{
    return containsCi(deviceName(), "MHub_Control_3");
}

bool TerminalChannel::hasAuxPowerStatus() const
{
    const QString name = deviceName();
    return containsCi(name, "Aux_Control_B") || containsCi(name, "MHub_Control_3");
}

bool TerminalChannel::pttButtonsAllDown(const VexaButtonStatus& status) const
{
    const QString name = deviceName();
    const bool pedal = containsCi(name, "PTT_pedal_interface");
    if (!pedal && !containsCi(name, "MHub_Control_3"))
        return false;
    if (buttonStatusById.isEmpty())
        return !pedal;
    for (VexaButtonStatus copy : buttonStatusById) {
        if (status.id != 0xFF && status.id == copy.id)
            copy.flags = status.flags;
        if (!(copy.flags & 0x04))
            return false;
    }
    return true;
}

bool TerminalChannel::isPttButtonSelectable(uchar buttonId) const
{
    const QString name = deviceName();
    if (!containsCi(name, "MHub_Control_3") && !containsCi(name, "PTT_pedal_interface"))
        return true;
    if (!buttonStatusById.contains(buttonId))
        return false;
    return !(buttonStatusById.value(buttonId).flags & 0x04);
}

// ---- free functions ----------------------------------------------------------------------------

QList<TerminalChannel*> uniqueChannelList(const QList<TerminalChannel*>& list)
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : list)
        if (!result.contains(c))
            result << c;
    return result;
}

QStringList uniqueStringList(const QStringList& list)
{
    QStringList result;
    for (const QString& s : list)
        if (!result.contains(s))
            result << s;
    return result;
}

bool hasAudioTalkerMarker(const QString& name)
{
    return containsCi(name, "~audio-hand~") || containsCi(name, "~audio-head~") || containsCi(name, "~audio-mic~");
}

bool hasAudioListenerMarker(const QString& name)
{
    return containsCi(name, "~audio-hand~") || containsCi(name, "~audio-head~")
           || containsCi(name, "~audio-speaker~");
}

bool vexaListenerKind(const QString& name, int* position)
{
    *position = 0;
    if (!containsCi(name, "Headset") && !containsCi(name, "Handset") && !containsCi(name, "Speaker"))
        return false;
    *position = getVexaDevicePosition(name, false);
    return true;
}

bool vexaTalkerKind(const QString& name, int* position)
{
    *position = 0;
    if (!containsCi(name, "Headset") && !containsCi(name, "Handset") && !containsCi(name, "Table_microphone")
        && !containsCi(name, "Microphone"))
        return false;
    *position = getVexaDevicePosition(getVexaInternalName(name), false);
    return !isHeadsetSpeakerName(name);
}

QString audioDeviceKindName(const QString& name)
{
    static const char* const markers[][2] = {{"~audio-hand~", "Handset"},
                                             {"~audio-head~", "Headset"},
                                             {"~audio-mic~", "Table_microphone"},
                                             {"~audio-speaker~", "Speaker"},
                                             {"~audio-rec~", "Line_interface"}};
    for (const auto& m : markers)
        if (containsCi(name, m[0]))
            return QString::fromLatin1(m[1]).toLower();
    return QStringLiteral("unknown");
}

QString getVexaDisplayName(const QString& name, int position)
{
    const QString key = QStringLiteral("getVexaDisplayName") + name + QString::number(position);
    const QString cached = displayNameCache.value(key);
    if (!cached.isEmpty())
        return cached;

    QString kindText;
    int number = -1;
    if (hasAudioTalkerMarker(name) || hasAudioListenerMarker(name) || containsCi(name, "~audio-rec~")) {
        kindText = audioDeviceKindName(name);
        number = position >= 0 ? position : getVexaDevicePosition(name, false);
    } else {
        static const QRegularExpression suffix(QStringLiteral("(_#(\\d+))$"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = suffix.match(name);
        if (m.hasMatch()) {
            kindText = name.toLower().left(m.capturedStart(1));
            bool ok = false;
            number = m.captured(2).toInt(&ok);
            if (!ok)
                number = -1;
        } else {
            kindText = name.toLower();
        }
    }
    auto tr = [](const char* text) { return QCoreApplication::translate("general", text); };
    QString text;
    if (kindText == QLatin1String("speaker"))
        text = tr("Динамик");
    else if (kindText == QLatin1String("handset"))
        text = tr("Трубка");
    else if (kindText == QLatin1String("headset") && number >= 5 && number <= 8) {
        text = tr("Гарнитурный динамик");
        number -= 4;
    } else if (kindText == QLatin1String("headset"))
        text = tr("Гарнитура");
    else if (kindText == QLatin1String("table_microphone") || kindText == QLatin1String("microphone"))
        text = tr("Микрофон");
    else if (kindText == QLatin1String("line_interface"))
        text = tr("Линия звукозаписи магнитофона");
    else if (kindText == QLatin1String("ptt_pedal_interface"))
        text = tr("Педаль");
    else if (kindText == QLatin1String("tangenta"))
        text = tr("Кнопочная панель");
    else if (kindText == QLatin1String("encoder"))
        text = tr("Регулятор");
    else if (kindText == QLatin1String("aux_control_b") || kindText == QLatin1String("aux_control_c")
             || kindText == QLatin1String("mhub_control_3"))
        text = tr("Мультихаб");
    else
        text = name;
    if (number > 0)
        text = QStringLiteral("%1 #%2").arg(text).arg(number);
    displayNameCache.insert(key, text);
    return text;
}

QString stringListToString(const QStringList& list)
{
    return list.join(QLatin1Char(','));
}

QString radioStationChannelIdsText(ZURVRadioStation* station)
{
    if (!station)
        return QString();
    return QStringLiteral("rx:") + idTexts(station->rxChannels).join(QLatin1Char(',')) + QStringLiteral(" tx:")
           + idTexts(station->txChannels).join(QLatin1Char(','));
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
    const QString text = name.simplified();
    const bool parentIsSession = parentChannel && parentChannel->isSessionChannel;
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
    if (auto* b = button())
        emit b->buttonClicked();
}

void TerminalChannel::setEmergencyAnsweredMark(bool on)
{
    if (auto* b = button()) {
        b->setProperty("emergencyAnswered", on);
        b->checkMarkOn = on;
        b->update();
    }
}

bool TerminalChannel::reserveInsideRadio() const
{
    auto* r = radio();
    return r && terminalSettings.RadioReserveRS && r->isChannelAvailable(0) && !r->isChannelAvailable(1)
           && !r->isChannelAvailable(2) && !r->isChannelAvailable(3);
}

bool TerminalChannel::isOnReserve() const
{
    if (!radio())
        return false;
    if (reserveInsideRadio())
        return lastInfo.radioFlags2 & 0x04;
    return lastInfo.rcIntf == 1 && lastInfo.rcChan == 0;
}

bool TerminalChannel::reserveSwitchInSession() const
{
    auto* r = radio();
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
    const bool inSession = r->logicState() == ZURV::LogicS;
    if (auto* b = r->reserveResButton())
        b->setLogicState(inSession && reserve ? ZURV::LogicM : ZURV::LogicNone);
    if (auto* b = r->reserveMainButton())
        b->setLogicState(inSession && !reserve ? ZURV::LogicM : ZURV::LogicNone);
}

bool TerminalChannel::powerSwitch() const
{
    auto* r = radio();
    return r ? r->powerSwitch() : ownPowerSwitch;
}

void TerminalChannel::setBearingAddress(const QString& address)
{
    if (auto* core = stationCore()) {
        core->setBearingAddress(address);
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

bool TerminalChannel::selcalNeedsRteSwitch() const
{
    return rteModeNormal() != 0 && rteModeSelcal() != 0 && rteModeNormal() != rteModeSelcal();
}

void TerminalChannel::setRxPreventIndicator(bool on, P1CID subchannel)
{
    auto* r = radio();
    if (!r)
        return;
    if (r->rxPreventOff()) {
        if (subchannel != 0 && subchannel != r->activeSubchannelIdRx(true, true))
            return;
        r->rxButton()->setProperty("rxPreventMark", on);
        r->rxButton()->update();
    } else if (r->rxPreventOffLocal()) {
        r->rxButton()->setProperty("rxPreventMark", false);
        r->rxButton()->update();
    }
}

bool TerminalChannel::rxPreventedAndReceiving() const
{
    if (!rxPreventOff())
        return false;
    auto* b = rxSubButton();
    return b && !b->property("rxPreventMark").toBool() && b->isVisible() && b->logicState() == ZURV::LogicM;
}

QVector<int> TerminalChannel::ed137CalledIndexes(const QString& address, bool rx, bool resolve) const
{
    auto* e = ed137();
    if (!e)
        return {};
    QVector<int> indexes = e->findCalledIndexes(address, rx);
    if (resolve && resourceDirectory)
        indexes += e->findCalledIndexes(resourceDirectory->resolveList(address), rx);
    QVector<int> unique;
    for (int i : indexes)
        if (!unique.contains(i))
            unique << i;
    return unique;
}

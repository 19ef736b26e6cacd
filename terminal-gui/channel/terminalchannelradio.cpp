#include "channel/terminalchannel.h"

#include "log/onepassargs.h"

#include <QCoreApplication>
#include <QTimer>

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

// ---- radio features ------------------------------------------------------------------------------

void TerminalChannel::showChannelUsage(int usageCount, uint channelId)
{
    ZURVRadioStation* station = kind == CT_RADIO ? radio() : nullptr;
    ZURVRadioButtonRx* rx = station ? station->rxButton() : nullptr;
    if (!rx)
        return;
    int shown = 0;
    if (station->rxPreventOff()) {
        if (channelId != 0 && channelId != activeSubchannelIdRx(true, true))
            return;
        shown = usageCount;
    } else if (!station->rxPreventOffLocal()) {
        return;
    }
    if (rx->channelUsage == shown)
        return;
    rx->channelUsage = shown;
    rx->update();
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
    // The line status travels in the session's flags report, whatever kinds came after it.
    if (const P1InfoChannel* flags = session != 0 ? findInfo(INFO_RADIO_FLAGS, session) : nullptr)
        return flags->li;
    if (auto* r = radio())
        return r->channelStatusTable.contains(subchannel) ? r->channelStatusTable.value(subchannel).liStatus
                                                           : r->stationLiStatus;
    if (auto* e = ed137())
        return e->liStatus();
    return 0;
}

void TerminalChannel::setLIStatus(P1ParamCode status, P1CID subchannel)
{
    // The status is kept per subchannel: the change is judged against that subchannel's own
    // last status, or a recovery of a subchannel's line would never be seen.
    const P1ParamCode previous = liStatus(0, subchannel);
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
    // The radio's own flags report: quality or squelch reports that follow carry no PTT flag.
    const bool pttFlag = lastRadioFlags.radioFlags & 0x01;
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
    // While the tone runs the PTT (the call button) latches: one press keeps it sending.
    if (auto* b = button()) {
        b->setGeneratorOn(on);
    } else if (auto* r = radio()) {
        r->txButton()->generator = on;
        r->txButton()->update();
        r->setPttLatched(on);
    } else if (auto* g = ggs()) {
        g->txButton()->setProperty("generatorOn", on);
        g->txButton()->update();
    } else if (auto* e = ed137()) {
        e->txButton()->generator = on;
        e->txButton()->update();
        e->setPttLatched(on);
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
    return OnePass(QStringLiteral("%1%2%3"), buttonID(), QStringLiteral("-private-"), n);
}

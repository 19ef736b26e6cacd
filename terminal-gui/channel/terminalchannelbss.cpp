#include "channel/terminalchannel.h"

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
            // Only its flags report is reapplied: the session's later reports are of other kinds.
            const P1InfoChannel* flags = findInfo(INFO_RADIO_FLAGS, session);
            if (!flags)
                continue;
            const P1InfoChannel info = *flags;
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

#include "channel/terminalchannel.h"

#include "log/onepassargs.h"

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

using namespace P1Protocol;
using ZURV::ButtonLogicState;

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
        infoByKind.clear();
        infoBySessionKind.clear();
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
                    flags = &lastRadioFlags;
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
    startRxCall(OnePass(QStringLiteral("RX CALL: started on %1 with delay %2"), src, delay));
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

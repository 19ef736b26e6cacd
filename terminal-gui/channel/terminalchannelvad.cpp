/*
 * Watches for silence on a channel with the timers in vadTimers, the first for receive and the
 * last for transmit. requestVad() decides which sides are watched and starts their timers,
 * setVadActivity() stops a timer on voice and starts it on silence, and on_vadTimerTimeout()
 * reports silence that has lasted too long. They share vadMode (0 both, 1 rx, 2 tx, -1 none) and
 * the "tout" property, which marks a timer as expired.
 */
#include "channel/terminalchannel.h"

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
    // first() and last() need a non-empty list. A timer that is not running shows as -1.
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
        // An explicit mode takes effect only with a silence limit above 0; otherwise nothing is
        // watched.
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
        // With both intervals at 5000 and an unlinked channel that is neither simplex nor half
        // duplex, rx and tx are both true and the mode is 0.
        vadMode = rx && tx ? 0 : rx ? 1 : tx ? 2 : -1;
    }
    // Asking for the current mode again leaves running countdowns alone.
    if (vadMode == previous)
        return;
    for (QTimer* t : qAsConst(vadTimers)) {
        t->stop();
        t->setProperty("tout", false);
    }
    // A QTimer started with interval 0 would fire at once, so 0 means that the side has no limit.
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
            // Repeated silence reports must not restart a running countdown, or the limit would
            // never be reached.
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
        // Set before requestVad(), which would otherwise still demand rx voice for answering.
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
    // With both sides watched, one quiet side is not enough. If rx expires while tx still counts,
    // nothing is sent; the later tx timeout finds rx expired and reports both.
    QTimer* other = timer == vadTimers.first() ? vadTimers.last() : vadTimers.first();
    if (!other->isActive() && other->property("tout").toBool())
        emit maxCallSilenceReached(SessionRxTx);
}

// Call start and end bookkeeping: the STATS record of every call.
#include <QWidget>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"
#include "radio/shortdoclogger.h"

using namespace P1Protocol;
using namespace SessionTexts;

namespace {

// Calls the bookkeeping leaves out: listening in, interception, ED-137 session channels,
// inspection and calls shown on an intercom radio.
bool excludedFromStats(const TerminalChannel* c)
{
    if (c->isEavesdrop() || c->isIntercept() || isInspectionCall(c) || isEd137SessionChannel(c))
        return true;
    // A session opened under an ED-137 button is left out through its parent, even when the
    // session's own kind is something else.
    if (c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_ED137)
        return true;
    // A channel that is itself CT_SIP_RADIO stays in the bookkeeping; only another kind whose
    // parent is such a radio is dropped.
    return c->kind != CT_SIP_RADIO && c->parentChannel && c->parentChannel->kind == CT_SIP_RADIO;
}

// Gives the place within the direct parent widget. A channel without a QWidget counts as (0, 0),
// so it sorts with the top left corner.
QPoint positionOf(const TerminalChannel* c)
{
    const auto* w = qobject_cast<const QWidget*>(c->widget);
    return w ? w->pos() : QPoint(0, 0);
}

} // namespace

void TerminalChannelManager::on_channelCallStarted()
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    // Runs ahead of the exclusion test on purpose of order: a call that gets no record, such as
    // listening in, still ends the screensaver, while an inspection call does not.
    if (generalSettings.SSVROG && !isInspectionCall(channel))
        emit cancelScreensaver();
    if (excludedFromStats(channel))
        return;
    // -1 is passed in place of a start stamp that has not been set.
    if (channel->shortdocAllowed())
        shortdocLogger->callStarted(channel, channel->callStartedMs > 0 ? channel->callStartedMs : -1, false);
    emit channelCallStarted(channel);
}

void TerminalChannelManager::on_channelCallEnded()
{
    TerminalChannel* channel = senderChannel();
    if (!channel || excludedFromStats(channel))
        return;
    if (channel->shortdocAllowed())
        shortdocLogger->callEnded(channel, channel->callEndedMs > 0 ? channel->callEndedMs : -1, false);
    quint64 start = quint64(channel->callStartedMs);
    quint32 duration = quint32(channel->callEndedMs - channel->callStartedMs);
    if (channel->kind == CT_SIP && !channel->answered) {
        start = quint64(channel->isSessionChannel ? channel->alertingStartMs : channel->sessionStartMs);
        // An unanswered call has no length, so the field carries the cause counted down from the
        // largest signed 32-bit value: cause 19 is sent as 2147483628. Read as milliseconds that
        // would be over 24 days, which keeps it apart from ordinary lengths.
        duration = quint32(2147483647 - int(channel->lastStatus.cause));
        // An incoming call's ringing has stopped (and its start with it) before the call ends:
        // the record then carries the moment it ended, or the journals would file it in 1970,
        // outside every period the control GUI asks for.
        if (start == 0)
            start = quint64(channel->callEndedMs > 0 ? channel->callEndedMs : QDateTime::currentMSecsSinceEpoch());
    }
    // Only the two addresses come from the helper; times, channel id and flags of the record stay
    // those of the ended channel.
    const TerminalChannel* source = channel->helperChannel ? channel->helperChannel : channel;
    QString caller = textOf(source->lastStatus.caller);
    if (caller.isEmpty())
        caller = source->callerAddress(false, -1, false);
    QString called = textOf(source->lastStatus.called);
    if (called.isEmpty())
        called = source->calledAddress(false, -1, true);
    QString names;
    if (!isRadioKind(channel)) {
        QString nameA = callDisplayName(caller, true);
        QString nameB = callDisplayName(called, true);
        if (nameA.isEmpty())
            nameA = QStringLiteral("?");
        if (nameB.isEmpty())
            nameB = QStringLiteral("?");
        // Equal names say nothing about direction, and two unknown parties are both "?", so in
        // these cases the record shows the addresses alone. Otherwise names A and B with sip:101
        // and sip:102 end up as "A -> B (101 -> 102)".
        if (nameA != nameB)
            names = QStringLiteral("%1 -> %2").arg(nameA, nameB);
    }
    QString address = names.isEmpty() ? QStringLiteral("%1 -> %2").arg(caller, called)
                                      : QStringLiteral("%1 (%2 -> %3)").arg(names, caller, called);
    address.remove(QStringLiteral("sip:"));
    // A session has its record titled after the button it belongs to, though the channel id sent
    // is the session's own.
    const TerminalChannel* shownOn =
        channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    if (p1)
        p1->sendStatisticFix(p1->nextCommandId(), channel->channelId, start, duration,
                                      shownOn->title(true, true).toUtf8(), address.toUtf8(), channel->isSessionChannel,
                                      channel->indirect, isRadioKind(channel), false, false);
    TerminalChannel* selected = channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    // The mark is cleared only if it is on this button; another call ending leaves the selection
    // where it is.
    if (selected == lastEndedCallChannel) {
        selected->setSelectedInDesigner(false);
        lastEndedCallChannel = nullptr;
    }
    if (channel->kind == CT_SIP && channel->radioToTelSingle()) {
        TerminalChannel* holder = channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
        if (holder->radioToTelParty)
            pttOff(holder->radioToTelParty, 0);
    }
    // Comes last, so listeners run after the record is handed over and the selection and PTT are
    // released. Excluded calls do not get this far.
    emit channelCallEnded(channel);
}

// Column by column: (10, 50) comes before (20, 0), and y decides only when x is equal.
bool TerminalChannelManager::panelPositionLess(const TerminalChannel* a, const TerminalChannel* b)
{
    const QPoint pa = positionOf(a);
    const QPoint pb = positionOf(b);
    return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
}

bool TerminalChannelManager::sessionStartLess(const TerminalChannel* a, const TerminalChannel* b)
{
    return a->sessionStartMs < b->sessionStartMs;
}

// A channel with no hold stamp, 0, sorts ahead of those that have one.
bool TerminalChannelManager::holdStartLess(const TerminalChannel* a, const TerminalChannel* b)
{
    return a->holdStartMs < b->holdStartMs;
}

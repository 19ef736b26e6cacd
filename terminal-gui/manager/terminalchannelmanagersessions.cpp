// Session statuses of telephone calls: admission of incoming calls and the SIP call states.
#include <QDateTime>
#include <QRegularExpression>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/sipaddresses.h"
#include "core/sipaddressmatch.h"
#include "mainwindow/addresshelpers.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"
#include "saoalarmlist.h"

using namespace P1Protocol;
using namespace SessionTexts;

namespace {

int subjOf(const P1StatusChannel& rec) { return rec.mode & 7; }
int prioOf(const P1StatusChannel& rec) { return (rec.mode >> 3) & 3; }
int telOf(const P1StatusChannel& rec) { return (rec.mode >> 5) & 7; }

// The text up to the first ';' stays in the record; the rest is returned.
QString cutParameters(QByteArray& field)
{
    const QString text = textOf(field);
    const int semi = text.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return QString();
    field = text.left(semi).toUtf8();
    return text.mid(semi + 1);
}

} // namespace

int TerminalChannelManager::callKeywordNumber(const QString& text, const QString& keyword)
{
    const QRegularExpression re(QRegularExpression::escape(keyword) + QStringLiteral("(\\d*)_"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || m.captured(1).isEmpty())
        return -1;
    bool ok = false;
    const int n = m.captured(1).toInt(&ok, 10);
    return ok ? n : -1;
}

void TerminalChannelManager::endSession(uint session, uchar cause, bool forget)
{
    if (session == 0)
        return;
    if (forget) {
        removeSession(session);
        return;
    }
    if (p1)
        p1->sendDeactivateChannel(p1->nextCommandId(), session, cause);
}

namespace {

// One side of a call shown on a button: the button names who transferred the call (what follows
// "|" in the call's called address) and picks, among its own called addresses, the one the call
// came from.
void takeLinkedCall(TerminalChannel* channel, TerminalChannel* linked)
{
    if (linked->isSessionChannel) {
        const QString called = linked->calledAddress(false, -1, true);
        const int bar = called.indexOf(QLatin1Char('|'));
        channel->setReferrer(bar >= 0 ? called.mid(bar + 1) : QString());
    }
    const QString list = channel->calledAddress(true, -1, true);
    if (!list.contains(QLatin1Char(',')))
        return;
    if (!linked->isSessionChannel) {
        channel->resetCalledListIndex(false);
        return;
    }
    const QStringList caller = splitSipAddresses(linked->callerAddress(false, -1, false));
    int index = 0;
    for (const QString& entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList own = splitSipAddresses(entry);
        if (own.value(0) == caller.value(0) && own.value(1) == caller.value(1)) {
            channel->selectCalledAddress(index, true);
            return;
        }
        ++index;
    }
}

} // namespace

void TerminalChannelManager::linkIncomingChannel(TerminalChannel* incoming, TerminalChannel* shownOn)
{
    if (!incoming || !shownOn)
        return;
    incoming->parentChannel = shownOn;
    if (!shownOn->linkedRx.contains(incoming))
        shownOn->linkChannel(incoming, 0);
    // Both channels of the pair take the link.
    takeLinkedCall(incoming, shownOn);
    takeLinkedCall(shownOn, incoming);
}

int TerminalChannelManager::transmittingRadioCount(bool stopAtFirst) const
{
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (c->kind == CT_RADIO && c->logicState() == ZURV::LogicS && c->logicStatePtt() == ZURV::LogicM) {
            ++count;
            if (stopAtFirst)
                break;
        }
    }
    return count;
}

bool isInspectionCall(const TerminalChannel* c)
{
    return c && (c->inspection || (c->isSessionChannel && (c->lastStatus.mode & 7) == 7));
}

bool isEd137SessionChannel(const TerminalChannel* c)
{
    return c && ((c->isSessionChannel && (c->lastStatus.mode & 7) == 5) ||
                 (c->kind == CT_ED137 && ((c->parentChannel && c->parentChannel->isSessionChannel) ||
                                          !c->linkedRx.isEmpty() || !c->linkedTx.isEmpty())));
}

int TerminalChannelManager::sessionCallCount(bool unansweredOnly, bool stopAtFirst, bool simplexOnly,
                                             bool includeIdle) const
{
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (!c->isSessionChannel || c->isEavesdrop() || c->isIntercept() || c->alarmCall || c->alarmCallback ||
            isEd137SessionChannel(c))
            continue;
        if ((!includeIdle && c->logicState() == ZURV::LogicNone) || (unansweredOnly && c->answered) ||
            (simplexOnly && !c->isSimplex()))
            continue;
        if (++count >= 1 && stopAtFirst)
            break;
    }
    return count;
}

int TerminalChannelManager::activeSessionCount(bool unansweredOnly, bool stopAtFirst, bool simplexOnly,
                                               bool includeIdle) const
{
    return sessionCallCount(unansweredOnly, stopAtFirst, simplexOnly, includeIdle);
}

int TerminalChannelManager::ownCallCount(bool unansweredOnly, bool stopAtFirst) const
{
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (c->kind != CT_SIP || c->isSessionChannel || c->parentChannel || c->isEavesdrop() || c->alarmCall ||
            c->alarmCallback || c->hasCircularList() || c->conferenceId() > 0 || c->logicState() == ZURV::LogicNone)
            continue;
        if (unansweredOnly && c->answered)
            continue;
        if (++count >= 1 && stopAtFirst)
            break;
    }
    return count;
}

uchar TerminalChannelManager::preemptIndirectCall(uchar callType, uchar priorityClass, bool checkOnly)
{
    QList<TerminalChannel*> candidates;
    for (int i = indirectCalls.size() - 1; i >= 0; --i) {
        TerminalChannel* c = indirectCalls.at(i);
        if (!c->isSessionChannel || !c->answered || c->logicState() != ZURV::LogicS || c->isEavesdrop() ||
            c->isIntercept() || isEd137SessionChannel(c) || !c->parentChannel ||
            c->parentChannel->kind == CT_SIP_RADIO || (c->isOnHold() && c->isOnHoldLocally()))
            continue;
        candidates << c;
    }
    TerminalChannel* found = nullptr;
    for (TerminalChannel* c : qAsConst(candidates))
        if (!found && (c->lastStatus.mode & 7) < callType && ((c->lastStatus.mode >> 3) & 3) < priorityClass)
            found = c;
    for (TerminalChannel* c : qAsConst(candidates))
        if (!found && ((c->lastStatus.mode & 7) < callType || ((c->lastStatus.mode >> 3) & 3) < priorityClass))
            found = c;
    if (!found)
        return 0;
    if (!checkOnly)
        deactivateChannel(found, 17, false, 0);
    return 1;
}

bool TerminalChannelManager::isDuplicateIncomingCall(TerminalChannel* incoming) const
{
    if (!incoming)
        return false;
    const QString caller = stripCallModePrefix(incoming->callerAddress(false, -1, false));
    for (TerminalChannel* c : channelList())
        if (c != incoming && c->kind == CT_SIP && c->logicState() != ZURV::LogicNone &&
            stripCallModePrefix(c->callerAddress(false, -1, false)) == caller)
            return true;
    return false;
}

bool TerminalChannelManager::eavesdropTargetBusy(const P1StatusChannel& rec) const
{
    const QString source = stripCallModePrefix(textOf(rec.caller).section(QLatin1Char(';'), 0, 0));
    for (TerminalChannel* c : channelList()) {
        for (TerminalChannel* linked : c->linkedRx) {
            if (!linked || (linked->logicState() != ZURV::LogicWSA && linked->logicState() != ZURV::LogicS))
                continue;
            // User and host: the same party behind another port is still the busy target.
            if (compareSipAddresses(linked->calledAddress(false, -1, true), source, false, false) == 2)
                return true;
        }
    }
    return false;
}

bool TerminalChannelManager::releaseLowerPriorityCall(int subj, int prio, bool checkOnly)
{
    QList<TerminalChannel*> candidates;
    for (TerminalChannel* c : channelList()) {
        if (c->kind != CT_SIP || c->isSessionChannel || c->parentChannel || c->isEavesdrop() || c->alarmCall ||
            c->alarmCallback || c->hasCircularList() || c->isOnHoldLocally())
            continue;
        if (c->logicState() != ZURV::LogicS && c->logicState() != ZURV::LogicWSA)
            continue;
        if (subjOf(c->lastStatus) < subj || prioOf(c->lastStatus) < prio)
            candidates << c;
    }
    if (candidates.isEmpty())
        return false;
    if (checkOnly)
        return true;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TerminalChannel* a, const TerminalChannel* b) { return a->callStartedMs < b->callStartedMs; });
    deactivateChannel(candidates.first(), 17, false, 0);
    return true;
}

int TerminalChannelManager::answerFirstAlertingCall()
{
    QMap<uint, TerminalChannel*> ringing;
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it) {
        TerminalChannel* c = it.value();
        if (c && c->kind == CT_SIP && c->isSessionChannel && !c->isEavesdrop() && !c->isIntercept() &&
            c->parentChannel && c->parentChannel->alerting())
            ringing.insert(it.key(), c);
    }
    if (ringing.isEmpty())
        return 0;
    // The operator hears the press confirmation once the call is really answered; a muted
    // confirmation signal is heard only where the telephone buttons ask for it ("NAC").
    bool muted = false;
    for (const CAcousticVoice& voice : qAsConst(acousticSignals))
        muted = muted || (voice.eventId == 3 && voice.muted);
    setConfirmationPending(ringing.first(), true, !muted);
    activateChannel(ringing.first(), 0, QString());
    return ringing.size();
}

void TerminalChannelManager::intP1SessionStatus_NoChannel(uint cmdID, P1StatusChannel rec)
{
    if (rec.sigStatus != CS_INCOMING) {
        if (pendingDeactivations.contains(cmdID)) {
            log(QStringLiteral("DBG: (DEACTIVATE) s=%1 by cmd=%2 is pending deactivation -> deactivate!")
                    .arg(rec.session)
                    .arg(cmdID));
            pendingDeactivations.removeAll(cmdID);
            endSession(rec.session, 16, false);
        } else {
            log(QStringLiteral("DBG: P1SessionStatus: no channels for s=%1 cmd=%2").arg(rec.session).arg(cmdID));
        }
        return;
    }
    const int subj = subjOf(rec);
    const int prio = prioOf(rec);
    log(QStringLiteral("INCOMING CALL: s=%1, ch=%2, clr=%3, cld=%4, subj=%5, prio=%6, tel=%7")
            .arg(rec.session)
            .arg(rec.channel)
            .arg(textOf(rec.caller), textOf(rec.called), QString::number(subj), QString::number(prio),
                 QString::number(telOf(rec))));
    P1StatusChannel copy = rec;
    const QString calledParams = cutParameters(copy.called);
    const QString callerParams = cutParameters(copy.caller);
    const QString caller = textOf(copy.caller);
    const QString called = textOf(copy.called);

    if (subj != 7 && intP1SessionStatus_IncomingRadioCall(copy, subj == 5))
        return;

    const bool eavesdrop = isEavesdropCall(copy);
    const bool intrusion = isIntrusionCall(copy);
    const bool priority = isPriorityCall(copy);
    const bool simplex = isSimplexCall(copy);
    const bool conference = isConferenceCall(copy);
    const bool intercept = isInterceptCall(copy);
    const bool alarm = isAlarmCall(copy);

    // An inspection answers at once and opens the operator's microphone: only for positions
    // this one knows. Anyone else goes through the ordinary admission.
    const bool inspection = subj == 7 && isRegisteredPeer(caller);
    if (subj == 7 && !inspection)
        log(QStringLiteral("INCOMING CALL: INSPECTION from unknown caller %1 -> ordinary admission").arg(caller));

    TerminalChannel* channel = createIncomingChannel(copy);
    markTiming(channel);
    log(QStringLiteral("TIME: IN: %1").arg(0));
    indirectCalls.append(channel);
    channel->setSessionStatus(copy, {});
    // The channel reads the parameters after the address's first ';', which the cut took away.
    channel->setCallerParams(QLatin1Char(';') + callerParams);
    channel->setCalledParams(QLatin1Char(';') + calledParams);
    channel->setConfOn(conference);

    if (inspection) {
        log(QStringLiteral("INCOMING CALL: INSPECTION from %1").arg(caller));
        channel->inspection = true;
        activateChannel(channel, 0, QString());
        return;
    }
    if (!guiReady) {
        log(QStringLiteral("INCOMING CALL: GUI NOT READY -> REJECT!"));
        deactivateChannel(channel, 21, false, 0);
        return;
    }
    if (called.contains(QLatin1Char('|')) &&
        compareSipAddresses(caller, stripCallModePrefix(generalSettings.DefaultAON.section(QLatin1Char(';'), 0, 0)),
                            false, true) != 0) {
        log(QStringLiteral("INCOMING CALL: REFERRER CYCLE -> REJECT!"));
        deactivateChannel(channel, 28, false, 0);
        playAcousticSignal(4, false);
        if (p1)
            p1->sendOperatorAction(180, QString(), caller + QStringLiteral(" -> ") + called, 0, 0,
                                            quint64(QDateTime::currentMSecsSinceEpoch()));
        return;
    }
    if (intercept) {
        const QString interceptor = stripCallModePrefix(
            QString(caller).replace(QRegularExpression(QStringLiteral("INTERCEPT[0-9a-f]*_")), QString()));
        // Taking over a queued call is for positions this one knows; others are answered as when
        // nothing is queued.
        const bool trusted = isRegisteredPeer(caller);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("INTERCEPT([0-9a-f]*)_")).match(caller);
        bool ok = false;
        const quint64 id = m.hasMatch() ? m.captured(1).toULongLong(&ok, 16) : 0;
        TerminalChannel* target = nullptr;
        if (trusted && ok && id != 0)
            // An answered call is the operator's: a late intercept does not take it away.
            for (TerminalChannel* queued : qAsConst(indirectCalls))
                if (queueEntryIds.value(queued) == id && !queued->answered)
                    target = findIncomingIndirectCall(false, queued);
        if (!trusted || !ok || id == 0) {
            log(QStringLiteral("INCOMING CALL: INTERCEPTOR -> NO UNANSWERED INCOMING CALLS!"));
            deactivateChannel(channel, 21, false, 0);
        } else if (!target || target == channel) {
            log(QStringLiteral("INCOMING CALL: INTERCEPTOR -> CALL %1 NOT FOUND!").arg(id));
            deactivateChannel(channel, 21, false, 0);
        } else {
            log(QStringLiteral("INCOMING CALL: INTERCEPTOR -> CALL %1 INTERCEPTED TO %2")
                    .arg(QString::number(id, 16), interceptor));
            sendRefer(target, interceptor.toUtf8(), true);
            deactivateChannel(channel, 23, false, 0);
        }
        return;
    }
    TerminalChannel* destination = findButtonForIncomingCall(channel, false);
    if (!destination)
        channel->indirect = true;
    const auto linkBoth = [&] {
        if (destination)
            linkIncomingChannel(channel, destination);
    };
    if (p1 && p1->passiveStatus == 1) {
        log(QStringLiteral("INCOMING CALL: TERMINAL IN PASSIVE MODE -> REJECT!"));
        linkBoth();
        deactivateChannel(channel, 27, false, 0);
        return;
    }
    if (hasOutgoingAlarmRecorder()) {
        log(QStringLiteral("INCOMING CALL: ALARM RECORDING IS ACTIVE -> REJECT!"));
        deactivateChannel(channel, 21, false, 0);
        return;
    }
    if (alarm) {
        log(QStringLiteral("INALARM_NEW_PHASE_0: incoming alarm call received"));
        log(QStringLiteral("INCOMING CALL: ALARM from %1").arg(caller));
        channel->alarmCall = true;
        channel->indirect = true;
        channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
        activateChannel(channel, 0, QString());
        if (generalSettings.SSVROG)
            emit cancelScreensaver();
        emit incomingAlarmCall(channel, destination ? destination->title(true, true) : QString());
        return;
    }
    if (isAlarmDestination(copy)) {
        log(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_0: incoming alarm callback call received, create player"));
        log(QStringLiteral("INCOMING CALL: ALARM CALLBACK from %1 > %2").arg(caller, called));
        const int alarmId = callKeywordNumber(called, QStringLiteral("ALARM"));
        const SaoAlarm* definition = alarms ? alarms->alarm(alarmId) : nullptr;
        if (!definition) {
            log(QStringLiteral("INCOMING CALL: ALARM CALLBACK from %1 -> unknown alarm").arg(caller));
            deactivateChannel(channel, 21, false, 0);
            return;
        }
        channel->alarmCallback = true;
        channel->indirect = true;
        channel->ownAlarmId = alarmId;
        channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
        const QString file = definition->voiceFileId > 0 ? QStringLiteral("alarm%1").arg(definition->voiceFileId)
                                                         : QStringLiteral("alarm_out_%1").arg(alarmId);
        TerminalChannel* player = createFileChannel(file, false, false, -1, 0, 0);
        player->fileName = QStringLiteral("alarmplayercb");
        player->ownAlarmId = alarmId;
        channel->alarmHelpers << player;
        activateChannel(player, 0, QString());
        // Shown on a call key of the indirect call queue, where the operator can end it.
        emit incomingAlarmCallback(channel);
        return;
    }
    if (eavesdrop) {
        if (generalSettings.EavesdroppingAllowed && !eavesdropTargetBusy(copy)) {
            log(QStringLiteral("INCOMING CALL: EAVESDROPPER"));
            activateChannel(channel, 0, QString());
        } else {
            log(QStringLiteral("INCOMING CALL: EAVESDROPPER -> NOT ALLOWED!"));
            deactivateChannel(channel, 21, false, 0);
        }
        return;
    }
    const auto busyTarget = [&](const QString& prefix, uchar cause) {
        if (!generalSettings.ARBusyAddr.isEmpty()) {
            log(prefix + QStringLiteral("AUTO REFER to %1").arg(generalSettings.ARBusyAddr));
            sendRefer(channel, generalSettings.ARBusyAddr.toUtf8(), true);
        } else {
            log(prefix + QStringLiteral("BUSY"));
            linkBoth();
            deactivateChannel(channel, cause, false, 0);
        }
    };
    // PrioAns 1 releases a lower call, 0 holds the calls in progress when a lower one exists.
    const auto higherPriorityPasses = [&] {
        if (generalSettings.PrioAns == 1)
            return preemptIndirectCall(uchar(subj), uchar(prio), false) != 0 ||
                   releaseLowerPriorityCall(subj, prio, false);
        if (generalSettings.PrioAns == 0 && (preemptIndirectCall(uchar(subj), uchar(prio), true) != 0 ||
                                             releaseLowerPriorityCall(subj, prio, true))) {
            const QList<TerminalChannel*> held = activeCallChannels(false, false);
            for (TerminalChannel* c : held)
                holdOn(c);
            channel->heldForCall = held;
            return true;
        }
        return false;
    };
    if (intrusion) {
        if (!generalSettings.IntrusionAllowed) {
            log(QStringLiteral("INCOMING CALL: INTRUDER -> NOT ALLOWED!"));
            deactivateChannel(channel, 21, false, 0);
            return;
        }
        log(QStringLiteral("INCOMING CALL: INTRUDER"));
    }
    if (priority) {
        if (!generalSettings.PrioA) {
            log(QStringLiteral("INCOMING CALL: PRIORITY -> NOT ALLOWED!"));
            deactivateChannel(channel, 21, false, 0);
            return;
        }
        log(QStringLiteral("INCOMING CALL: PRIORITY"));
    }
    if (!intrusion) {
        if (!referAddress.isEmpty() && (referGroup.isEmpty() || referGroup.contains(destination))) {
            log(QStringLiteral("INCOMING CALL: REFER to %1").arg(referAddress));
            sendRefer(channel, referAddress.toUtf8(), true);
            return;
        }
        if ((generalSettings.MuteGGSOnRadioPtt && transmittingRadioCount(true) > 0) ||
            (generalSettings.MuteGGSOnRadioRx && receivingRadioCount(true) > 0)) {
            busyTarget(QStringLiteral("INCOMING CALL: block (radio) -> "), 17);
            return;
        }
        if (generalSettings.MuteGGSOnGgs && activeCallCount(true) > 0) {
            if (higherPriorityPasses()) {
                log(QStringLiteral("INCOMING CALL: block (ggs) -> BUT allowed with higher prio"));
            } else if (!generalSettings.ARBusyAddr.isEmpty()) {
                busyTarget(QStringLiteral("INCOMING CALL: block (ggs) -> "), 17);
                return;
            } else if (isDuplicateIncomingCall(channel)) {
                log(QStringLiteral("INCOMING CALL: block (ggs) -> BUSY"));
                log(QStringLiteral("INCOMING CALL: double -> activate and ignore"));
                activateChannel(channel, 0, QString());
                deleteChannel(channel);
                return;
            } else {
                busyTarget(QStringLiteral("INCOMING CALL: block (ggs) -> "), 17);
                return;
            }
        } else if (!simplex && generalSettings.MaxCalls >= 0) {
            const int count = activeCallCount(false);
            if (count >= generalSettings.MaxCalls) {
                if (higherPriorityPasses() || (generalSettings.MaxCalls == 0 && prio != 0)) {
                    log(QStringLiteral("INCOMING CALL: reached calls limit -> BUT allowed with higher prio"));
                } else {
                    busyTarget(QStringLiteral("INCOMING CALL: reached calls limit (%1) -> ").arg(count), 41);
                    return;
                }
            }
        }
    }
    if (!destination) {
        channel->indirect = true;
        channel->setCalledStatus(P1Protocol::P1AddressStatus(0), 0);
        log(QStringLiteral("INCOMING CALL: INDIRECT called %1").arg(called));
        if (generalSettings.SSVROG)
            emit cancelScreensaver();
        emit incomingCall(channel);
        sendQueueInfo();
        return;
    }
    const bool destinationBusy = !sessionsOfChannel(destination, false, 0).isEmpty() ||
                                 (destination->logicState() != ZURV::LogicNone &&
                                  destination->logicState() != ZURV::LogicErr) ||
                                 destination->alerting();
    if (destinationBusy) {
        QString line = QStringLiteral("INCOMING CALL: destination %1 found but busy").arg(called);
        if (destination->parallelChannel()) {
            log(line + QStringLiteral(" and the channel is parallel, ignoring call"));
            unbindChannelSessions(channel);
            deleteChannel(channel);
        } else if (!generalSettings.ARBusyAddr.isEmpty()) {
            log(line + QStringLiteral(", referring to %1").arg(generalSettings.ARBusyAddr));
            sendRefer(channel, generalSettings.ARBusyAddr.toUtf8(), true);
        } else {
            // Not linked: the button keeps the call it rings or talks with.
            log(line + QStringLiteral(", rejecting"));
            destination->incrementMissedCalls();
            deactivateChannel(channel, 17, false, 0);
        }
        return;
    }
    if (destination->kind == CT_SIP_RADIO && destination->logicStateRx() != ZURV::LogicM) {
        log(QStringLiteral("INCOMING CALL: RADIOGGS destination %1 found but has rx disabled, rejecting").arg(called));
        deactivateChannel(channel, 17, false, 0);
        return;
    }
    linkBoth();
    destination->setConfOn(conference);
    // The call is heard as its key: with the key's self-listening volume while that is on.
    channel->playVolume = destination->heardPlayVolume();
    channel->talkVolume = destination->talkVolume;
    const bool silent = !intrusion && ((generalSettings.SGORPtt && transmittingRadioCount(true) > 0) ||
                                       (generalSettings.SGORRx && receivingRadioCount(true) > 0) ||
                                       (generalSettings.SGOG && activeCallCount(true) > 0));
    log(QStringLiteral("INCOMING CALL: MUTE %1").arg(silent ? 1 : 0));
    // Answered at once or ringing: the operator has to see the panel.
    const auto activateIncoming = [this, channel](uchar mode) {
        if (generalSettings.SSVROG)
            emit cancelScreensaver();
        activateChannel(channel, mode, QString());
        log(QStringLiteral("TIME: IN->SaCmd: %1").arg(takeTiming(channel)));
    };
    if (intrusion) {
        playAcousticSignal(9, false);
        activateIncoming(0);
        return;
    }
    if (!silent && !conference) {
        if (simplex) {
            if (destination->kind == CT_SIP_RADIO || simplexCallCount() <= 1) {
                activateIncoming(0);
            } else {
                log(QStringLiteral("INCOMING CALL: another simplex is already active, rejecting"));
                deactivateChannel(channel, 17, false, 0);
            }
            return;
        }
        if (destination->autoanswer() || destination->radioToTelSingle() || destination->kind == CT_SIP_RADIO) {
            activateIncoming(0);
            return;
        }
    }
    destination->setAlerting(true);
    channel->alertingStartMono = monotonicNowMs();
    channel->alertingStartMs = QDateTime::currentMSecsSinceEpoch();
    destination->setPriorityOn(priority);
    activateIncoming(1);
    if (silent)
        return;
    if (destination->muteIncomingCall()) {
        // Silent for the operator, but the documentation and the positions listening in hear it ring.
        muxEventPlayerToEavesdroppers(incomingCallEventId(destination));
        playAcousticSignal(11, false);
    } else if (!playAcousticSignal(incomingCallEventId(destination), false)) {
        playAcousticSignal(11, false);
    }
}

int TerminalChannelManager::simplexCallCount() const
{
    int count = 0;
    for (TerminalChannel* c : uniqueChannelList(sessionChannels.values()))
        if (c->isSessionChannel && isSimplexCall(c->lastStatus))
            ++count;
    return count;
}

quint64 TerminalChannelManager::queueEntryId(TerminalChannel* channel)
{
    auto it = queueEntryIds.find(channel);
    if (it == queueEntryIds.end())
        it = queueEntryIds.insert(channel, nextQueueEntryId++);
    return it.value();
}

QStringList TerminalChannelManager::queueEntryParts(const QString& entry)
{
    // The sender keeps "+" out of the id and the name only: a caller such as "+74951234567@gw"
    // keeps its own, so the address is whatever lies between the first and the last one.
    const int first = entry.indexOf(QLatin1Char('+'));
    if (first < 0)
        return {entry, QString(), QString()};
    const int last = entry.lastIndexOf(QLatin1Char('+'));
    if (last == first)
        return {entry.left(first), queueAddressUnescaped(entry.mid(first + 1)), QString()};
    return {entry.left(first), queueAddressUnescaped(entry.mid(first + 1, last - first - 1)), entry.mid(last + 1)};
}

QString TerminalChannelManager::queueAddressEscaped(QString address)
{
    // The address is the peer's: a "," (legal in a SIP user part) or a "|" would split the
    // entry for every receiver. Escaped as SIP escapes them, the address keeps its meaning.
    return address.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char(','), QLatin1String("%2C"))
        .replace(QLatin1Char('|'), QLatin1String("%7C"));
}

QString TerminalChannelManager::queueAddressUnescaped(const QString& address)
{
    // Only the three escapes the sender writes: the receivers call back and match the caller by
    // its own address, and any other "%" sequence is the caller's own.
    QString plain;
    plain.reserve(address.size());
    for (int i = 0; i < address.size(); ++i) {
        const QStringRef code = address.midRef(i, 3);
        if (code.compare(QLatin1String("%25"), Qt::CaseInsensitive) == 0)
            plain += QLatin1Char('%');
        else if (code.compare(QLatin1String("%2C"), Qt::CaseInsensitive) == 0)
            plain += QLatin1Char(',');
        else if (code.compare(QLatin1String("%7C"), Qt::CaseInsensitive) == 0)
            plain += QLatin1Char('|');
        else {
            plain += address.at(i);
            continue;
        }
        i += 2;
    }
    return plain;
}

void TerminalChannelManager::sendQueueInfo()
{
    if (!p1)
        return;
    // The list goes in one message that replaces the receivers' list: whole entries only, in
    // queue order, as many as a message to other positions carries; the rest are logged.
    const QString head = QStringLiteral("QUEIN|");
    QString list;
    int bytes = P1Protocol::PeerMessageBytes(head);
    int leftOut = 0;
    for (TerminalChannel* call : qAsConst(indirectCalls)) {
        if (!call->isSessionChannel || call->answered || call->isEavesdrop() || call->isIntercept() ||
            isEd137SessionChannel(call) || call->logicState() == ZURV::LogicNone)
            continue;
        QString caller = call->callerAddress(false, -1, false);
        if (caller.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
            caller.remove(0, 4);
        // The receivers split on ",", "+" and "|": a name must not hold them. The name is looked
        // up by the address as it is, before its escape.
        QString name = callDisplayName(caller, true);
        for (const QChar c : {QLatin1Char(','), QLatin1Char('+'), QLatin1Char('|')})
            name.replace(c, QLatin1Char(' '));
        const QString entry = QStringLiteral("%1+%2+%3")
                                  .arg(queueEntryId(call), 16, 16, QLatin1Char('0'))
                                  .arg(queueAddressEscaped(caller), name);
        const int entryBytes = P1Protocol::PeerMessageBytes(entry) + (list.isEmpty() ? 0 : 1);
        if (bytes + entryBytes > P1Protocol::PeerMessageRoom) {
            ++leftOut;
            continue;
        }
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += entry;
        bytes += entryBytes;
    }
    if (leftOut > 0)
        log(QStringLiteral("ERROR: QUEIN: %1 queued calls left out of the list, it would not fit a message to other "
                           "positions").arg(leftOut));
    p1->sendMessage(p1->nextCommandId(), QByteArray(), (head + list).toUtf8());
}

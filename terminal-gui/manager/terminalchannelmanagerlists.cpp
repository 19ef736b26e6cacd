// The channel manager's further queries over its registry and queues, and its registry-wide updates.
#include "manager/terminalchannelmanager.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTimer>

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "manager/logtexts.h"
#include "zurvbutton.h"

using namespace P1Protocol;

namespace {

// A radio-type or ED-137 session, or a session shown on an ED-137 radio: no telephone call.
bool ed137Session(const TerminalChannel* c)
{
    return isEd137SessionChannel(c) || (c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_ED137);
}

bool inState(const TerminalChannel* c, ZURV::ButtonLogicState state)
{
    return c->logicState() == state;
}

} // namespace

QList<TerminalChannel*> TerminalChannelManager::eavesdroppingChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->eavesdropTarget && c->isEavesdrop() && inState(c, ZURV::LogicS))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::monitoringCallsInSession() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->isMonitoringOnly() && inState(c, ZURV::LogicS))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::conferenceCalls(bool onlyInSession) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->confOn() && (!onlyInSession || inState(c, ZURV::LogicS)))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::indirectChannelsInCall(bool includeWaiting) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->indirect && (inState(c, ZURV::LogicS) || (includeWaiting && inState(c, ZURV::LogicWSA))))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::queuedIndirectCalls(bool includeUnanswered) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : indirectCalls)
        if (c->isSessionChannel && (includeUnanswered || c->answered) && !c->isEavesdrop() && !c->isIntercept() &&
            !inState(c, ZURV::LogicNone))
            result << c;
    return result;
}

bool TerminalChannelManager::isCallerQueued(TerminalChannel* incoming) const
{
    if (!incoming)
        return false;
    const QString caller = incoming->callerAddress(false, -1, false);
    for (TerminalChannel* c : queuedIndirectCalls(true))
        if (c != incoming && c->callerAddress(false, -1, false) == caller)
            return true;
    return false;
}

QList<TerminalChannel*> TerminalChannelManager::queuedAlarmCalls() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : indirectCalls)
        if (c->isSessionChannel && c->alarmCall)
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::alarmCallbackChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && !c->isSessionChannel && c->alarmCallback)
            result << c;
    return result;
}

int TerminalChannelManager::enqueueIndirectCall(TerminalChannel* incoming)
{
    indirectCalls << incoming;
    return indirectCalls.size();
}

QList<TerminalChannel*> TerminalChannelManager::mixedChannels(TerminalChannel* channel, P1CID subchannel) const
{
    QList<TerminalChannel*> result;
    if (!channel)
        return result;
    if (!channel->isSessionChannel && channel->parentChannel)
        channel = channel->parentChannel;
    for (P1CID session : channel->mixedSessions(subchannel))
        if (TerminalChannel* c = channelBySession(0, session))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::activeHeadsetDevices() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_VEXA && c->lastStatus.sigStatus == CS_UP &&
            vexaNameIsHeadset(c->calledAddress(false, -1, true), false))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::radiosForPttDevice(uint pttDevice, const QString& deviceName,
                                                                   bool onlyTxMixed) const
{
    const QString id = QString::number(pttDevice);
    QList<TerminalChannel*> result;
    // A handset's key hangs up instead of keying while the global hang-up is on.
    if (generalSettings.GlobaHangupOnPtt == 2 && vexaNameIsHandset(deviceName, false))
        return result;
    for (TerminalChannel* c : channels) {
        if (!isRadioKind(c) || !c->isUsable() || c->powerSwitch() || c->bssSwitch() || c->pttSwitch() ||
            c->listenOnly())
            continue;
        const TerminalChannel* keyed = c->isBssOn() ? c->bssGroupSwitchRadio : c;
        if (!keyed || !keyed->vexaPttList().contains(id))
            continue;
        if (onlyTxMixed && c->logicStateTx() != ZURV::LogicM)
            continue;
        result << c;
    }
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::radiosForPttDeviceChannel(TerminalChannel* device,
                                                                          bool onlyTxMixed) const
{
    if (!device)
        return {};
    return radiosForPttDevice(device->channelId, device->calledAddress(false, -1, true), onlyTxMixed);
}

QList<TerminalChannel*> TerminalChannelManager::telephoneChannelsForPttDevice(TerminalChannel* device) const
{
    QList<TerminalChannel*> result;
    if (!device)
        return result;
    if (generalSettings.GlobaHangupOnPtt == 2 && vexaNameIsHandset(device->calledAddress(false, -1, true), false))
        return result;
    const QString id = QString::number(device->channelId);
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->isUsable() && !c->isEavesdrop() && c->vexaPttList().contains(id))
            result << c;
    return uniqueChannelList(result);
}

int TerminalChannelManager::releaseDependentRadios(TerminalChannel* radio)
{
    if (!radio || radio->isBssOn())
        return 0;
    int count = 0;
    for (TerminalChannel* c : channelsByButtonId(radio->dependentList(), true)) {
        if ((c->kind != CT_RADIO && c->kind != CT_SIP_RADIO) || c->powerSwitch() || c->isBssOn() ||
            inState(c, ZURV::LogicNone))
            continue;
        if (c->logicStateTx() == ZURV::LogicM)
            c->clickRadioTx();
        if (c->logicStateRx() == ZURV::LogicM)
            c->clickRadioRx();
        ++count;
    }
    return count;
}

QList<TerminalChannel*> TerminalChannelManager::circularListChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->hasCircularList())
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::alarmButtonChannels(int alarmId) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->widget && c->alarmId() == alarmId)
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::radioAndIntercomChannels(bool onlyRadioToTel) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels) {
        const bool rxMixed = c->logicStateRx() == ZURV::LogicM;
        const bool selected = ((c->kind == CT_RADIO || c->kind == CT_ED137) && rxMixed) ||
                              (c->kind == CT_SIP_RADIO && inState(c, ZURV::LogicS) && rxMixed);
        if (selected && (!onlyRadioToTel || c->radioToTel()))
            result << c;
    }
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::pttSwitchRadios() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if ((isRadioKind(c) && inState(c, ZURV::LogicS)) ||
            (c->kind == CT_SIP_RADIO && c->logicStateTx() == ZURV::LogicM))
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::emergencyMenuChannels(int menuId, int itemId) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->emergencyMenuIds[0] == menuId && (itemId <= 0 || c->emergencyMenuIds[1] == itemId))
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::otherBssRadios(TerminalChannel* except) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_RADIO && c != except && c->bssSwitch())
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::pttSwitchFollowers(TerminalChannel* switchChannel) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->pttSwitchChannel == switchChannel)
            result << c;
    return uniqueChannelList(result);
}

QList<TerminalChannel*> TerminalChannelManager::radioAndTelephoneChannels() const
{
    return uniqueChannelList(radioChannels(true, true) + ownTelephoneChannels());
}

TerminalChannel* TerminalChannelManager::findIncomingIndirectCall(bool indirectOnly, TerminalChannel* channel) const
{
    if (channel)
        return containsChannel(channel) && indirectCalls.contains(channel) ? channel : nullptr;
    TerminalChannel* first = nullptr;
    for (TerminalChannel* c : indirectCalls) {
        if (!c->isSessionChannel || inState(c, ZURV::LogicNone) || c->answered || c->isEavesdrop() ||
            ed137Session(c) || c->isIntercept())
            continue;
        if (c->indirect)
            return c;
        if (!first)
            first = c;
    }
    return indirectOnly ? nullptr : first;
}

TerminalChannel* TerminalChannelManager::firstAnsweredIndirectCall() const
{
    for (TerminalChannel* c : indirectCalls)
        if (c->isSessionChannel && c->answered && !c->isEavesdrop() && !c->isIntercept() && !ed137Session(c) &&
            inState(c, ZURV::LogicS) && c->parentChannel && c->parentChannel->kind != CT_SIP_RADIO)
            return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::alarmHelperOwner(TerminalChannel* helper) const
{
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->alarmHelpers.contains(helper))
            return c;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::fpAlarmButton(int alarmId) const
{
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP && c->alarmId() == alarmId && c->alarmMode() == 3)
            return c;
    return nullptr;
}

uint TerminalChannelManager::firstCallChannelId() const
{
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        if (it.key() != 0 && (it.value()->kind == CT_SIP || it.value()->kind == CT_SIP_RADIO))
            return uint(it.key());
    return 0;
}

QHash<uint, int> TerminalChannelManager::callStateCounts() const
{
    QHash<uint, int> counts;
    for (TerminalChannel* c : channels) {
        if (c->kind != CT_SIP || c->isEavesdrop() || c->isIntercept() || c->alarmCall || c->alarmCallback ||
            ed137Session(c) || isInspectionCall(c) || c->isRtpChannel() || c->helpedChannel ||
            (c->parentChannel && c->parentChannel->kind == CT_SIP_RADIO))
            continue;
        const ZURV::ButtonLogicState state = c->logicState();
        if (c->isSessionChannel) {
            if (state == ZURV::LogicWSA) {
                ++counts[5];
                if (!c->isSimplex())
                    ++counts[8];
            } else if (state == ZURV::LogicWSD) {
                ++counts[7];
            }
            if (c->indirect && state == ZURV::LogicWSA)
                ++counts[9];
            if (c->indirect && state == ZURV::LogicS)
                ++counts[10];
        } else {
            ++counts[uint(state)];
            if (c->autoRedial())
                ++counts[11];
        }
    }
    return counts;
}

void TerminalChannelManager::applyGeneralSettings()
{
    const GeneralSettings& g = generalSettings;
    for (TerminalChannel* c : channels) {
        c->setMissedIndicationTimeout(g.MissedIndicationTimeout);
        c->setRejectedIndicationTimeout(g.RejIndTO);
        c->setVoiceDetectFlashTimeout(g.RadioDetectAlert);
        c->setBssSupportPrio(g.BSS_PRIO);
        c->setPttStuckTime(g.RadioPttSt);
        c->setPttStuckReleaseTime(g.RadioPttStR);
        c->setRxCallEndDelay(g.RadioRxCED);
        if (c->maxCallSilenceMs() < 0)
            c->setMaxCallSilence(g.MaxSilence);
        const bool bearings = g.TM == -1 || (g.TM == 1 && c->kind == CT_SIP_RADIO);
        if (bearings && !g.DefBA.isEmpty() && c->bearingAddress().isEmpty())
            c->setBearingAddress(g.DefBA);
    }
}

void TerminalChannelManager::setAddToConferenceMode(bool on)
{
    if (addToConferenceMode == on)
        return;
    addToConferenceMode = on;
    if (!on && keepConferencesOnCreateOff) {
        // No channel here is a member of a conference made the terminal GUI's way.
        log(QStringLiteral("CONF: destroyConference=%1").arg(0));
    } else if (!on) {
        ConferenceManager* conferences = ConferenceManager::instance();
        const int active = conferences->activeConference();
        conferences->destroyConference(active < 0 ? 1 : active);
    }
    emit addToConferenceModeChanged(on);
}

int TerminalChannelManager::endAddToConference()
{
    if (!addToConferenceMode)
        return 0;
    int calls = 0;
    const int active = ConferenceManager::instance()->activeConference();
    for (TerminalChannel* member : conferenceMembers(active < 0 ? 1 : active, QByteArray()))
        if (!member->isIdle())
            ++calls;
    log(QStringLiteral("CONF: conference ended as a whole, member calls %1").arg(calls));
    setAddToConferenceMode(false);
    return calls;
}

// ---- call kinds and activation preconditions ------------------------------------------------

QString TerminalChannelManager::callKindKeyword(TerminalChannel* channel, uint session) const
{
    if (!channel)
        return QString();
    if (channel->autoRedial())
        return QStringLiteral("AUTOREDIAL");
    if (channel->confOn() || channel->conferenceId() > 0)
        return QStringLiteral("CONF");
    const P1StatusChannel rec = session && channel->statusBySession.contains(session)
                                    ? channel->statusBySession.value(session)
                                    : channel->lastStatus;
    if (isConferenceCall(rec))
        return QStringLiteral("CONF");
    if (channel->intrusionOn() || isIntrusionCall(rec))
        return QStringLiteral("INTRUSION");
    if (channel->isPriority() || isPriorityCall(rec))
        return QStringLiteral("PRIO");
    if (channel->simplexOn() || isSimplexCall(rec))
        return QStringLiteral("SIMPLEX");
    return QString();
}

bool TerminalChannelManager::isAlarmCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("ALARM");
}

bool TerminalChannelManager::isAlarmDestination(const P1StatusChannel& rec)
{
    return rec.called.contains("ALARM");
}

bool TerminalChannelManager::isInterceptCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("INTERCEPT");
}

bool TerminalChannelManager::isConferenceCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("CONF");
}

bool TerminalChannelManager::isIntrusionCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("INTRUSION") || rec.mode == 48;
}

bool TerminalChannelManager::isPriorityCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("PRIO") || ((rec.mode & 0x07) == 1 && ((rec.mode >> 3) & 0x03) == 0);
}

bool TerminalChannelManager::isSimplexCall(const P1StatusChannel& rec)
{
    return rec.caller.contains("SIMPLEX") || (rec.mode >> 5) == 1;
}

bool TerminalChannelManager::isEavesdropCall(const P1StatusChannel& rec)
{
    const int kind = rec.mode & 0x07;
    return rec.caller.contains("EAVESDROP") || (kind >= 2 && kind <= 4);
}

bool TerminalChannelManager::canActivateCall(TerminalChannel* channel, const QString& subject) const
{
    if (terminalSettings.IgnoreHasVexas)
        return true;
    if (!channel || (channel->kind != CT_SIP && channel->kind != CT_SIP_RADIO))
        return false;
    const bool talker = findDeviceChannel(channel->vexaTalker(), 2);
    // A simplex button, or a call marked simplex now, only talks.
    if (channel->isSimplex() || channel->simplexOn() || subject == QLatin1String("INTRUSION") ||
        subject == QLatin1String("SIMPLEX"))
        return talker;
    return talker && findDeviceChannel(channel->vexaListener(), 1);
}

bool TerminalChannelManager::hasListenerDevice(TerminalChannel* channel) const
{
    if (terminalSettings.IgnoreHasVexas)
        return true;
    return channel && (channel->kind == CT_SIP || isRadioKind(channel)) && findDeviceChannel(channel->vexaListener(), 1);
}

bool TerminalChannelManager::hasTalkerDevice(TerminalChannel* channel) const
{
    if (terminalSettings.IgnoreHasVexas)
        return true;
    return channel && (channel->kind == CT_SIP || isRadioKind(channel)) && findDeviceChannel(channel->vexaTalker(), 2);
}

TerminalChannel* TerminalChannelManager::testListenerChannel() const
{
    TerminalChannel* first = channelById(defaultPlayDeviceIds.value(0, -1));
    if (first && first->lastStatus.sigStatus == CS_UP)
        return first;
    if (TerminalChannel* speaker = speakerChannel(false))
        return speaker;
    return findDeviceChannelByName(terminalSettings.VexaListenerName, QString());
}

void TerminalChannelManager::on_autoredialTimer()
{
    if (!guiReady || generalSettings.RedialPause <= 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (TerminalChannel* c : channelList()) {
        const ZURV::ButtonLogicState state = c->logicState();
        if (!c->autoRedial() || (state != ZURV::LogicNone && state != ZURV::LogicErr) || c->answered ||
            c->autoRedialMs <= 0 || now - c->autoRedialMs <= generalSettings.RedialPause)
            continue;
        log(QStringLiteral("autoredial %1").arg(c->title(true, false)));
        activateChannel(c, 0, QStringLiteral("AUTOREDIAL"));
    }
}

void TerminalChannelManager::on_channelPttSwitchLogicStateChanged(TerminalChannel* chan)
{
    TerminalChannel* q = chan ? chan->pttSwitchChannel : nullptr;
    if (!q || q->logicStatePtt() != ZURV::LogicWM)
        return;
    for (TerminalChannel* follower : pttSwitchFollowers(q))
        if (follower->logicStatePtt() != ZURV::LogicM)
            return;
    q->setLogicStatePtt(ZURV::LogicM);
}

void TerminalChannelManager::on_channelCircularLogicStateChanged(TerminalChannel* chan)
{
    TerminalChannel* owner = chan ? chan->overridingOwner : nullptr;
    if (!owner)
        return;
    QList<TerminalChannel*> members;
    for (TerminalChannel* c : channelsByButtonId(owner->circularList(), true))
        if (c->overridingOwner)
            members << c;
    const auto active = [](const TerminalChannel* c) {
        return c->kind == CT_SIP ? c->logicState() != ZURV::LogicNone
                                 : isRadioKind(c) && c->logicStatePtt() == ZURV::LogicM;
    };
    const auto reset = [this, owner, &members] {
        if (owner->buttonKind() != ZURVButton::FixationKind)
            return;
        owner->setLogicState(ZURV::LogicNone);
        for (TerminalChannel* m : qAsConst(members))
            m->overridingOwner = nullptr;
        voiceEventTimer->start();
    };
    switch (owner->logicState()) {
    case ZURV::LogicNone:
        if (isRadioKind(chan) && chan->logicStatePtt() == ZURV::LogicNone)
            chan->overridingOwner = nullptr;
        return;
    case ZURV::LogicWSA: {
        bool established = !members.isEmpty();
        bool idle = true;
        for (TerminalChannel* m : qAsConst(members)) {
            if (m->kind == CT_SIP) {
                established = established && (m->logicState() == ZURV::LogicS || m->lastStatus.cause == 27);
                idle = idle && m->logicState() == ZURV::LogicNone;
            } else if (isRadioKind(m)) {
                established = established && m->logicStatePtt() == ZURV::LogicM;
                idle = idle && (m->logicStatePtt() == ZURV::LogicNone || m->logicStatePtt() == ZURV::LogicMO);
            }
        }
        if (established) {
            owner->setLogicState(ZURV::LogicS);
            owner->setSimplexOn(owner->isSimplex());
        } else if (idle) {
            reset();
        }
        return;
    }
    case ZURV::LogicS:
        if (active(chan))
            return;
        Q_FALLTHROUGH();
    case ZURV::LogicWSD: {
        auto* pressable = qobject_cast<QAbstractButton*>(owner->widget);
        if (owner->buttonKind() != ZURVButton::FixationKind && pressable && pressable->isDown())
            return;
        for (TerminalChannel* m : qAsConst(members))
            if (active(m))
                return;
        reset();
        return;
    }
    default:
        return;
    }
}

#include "manager/terminalchannelmanager.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QTimer>

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "mainwindow/addresshelpers.h"
#include "manager/channelstats.h"
#include "manager/logtexts.h"
#include "manager/operativesetup.h"
#include "radio/shortdoclogger.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;

namespace {

QTimer* makeTimer(QObject* parent, int interval, bool singleShot)
{
    auto* timer = new QTimer(parent);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

QString addressesOf(const TerminalChannel* channel)
{
    return QStringLiteral("%1->%2")
        .arg(channel->callerAddress(false, -1, false).simplified(), channel->calledAddress(false, -1, true).simplified());
}

} // namespace

TerminalChannelManager::TerminalChannelManager(TerminalP1Processor* p1_, SaoAlarmList* alarms_,
                                               QStringList* mainList_, QObject* parent)
    : QObject(parent)
    , p1(p1_)
    , alarms(alarms_)
    , mainList(mainList_)
{
    TerminalChannel::registerMetaTypes();
    shortdocLogger = new ShortdocLogger(this);
    channelStats = new ChannelStats(this);
    connect(channelStats, &ChannelStats::channelUsageChanged, this, &TerminalChannelManager::on_statsChannelUsageChanged);
    connect(channelStats, &ChannelStats::logmsg, this, &TerminalChannelManager::channelLogMsg);
    retranslationStats = new ChannelRetranslationStats(this);

    outgoingCallsTimer = makeTimer(this, 1000, false);
    connect(outgoingCallsTimer, &QTimer::timeout, this, &TerminalChannelManager::on_outgoingCallsTimer);
    autoredialTimer = makeTimer(this, 1000, false);
    connect(autoredialTimer, &QTimer::timeout, this, &TerminalChannelManager::on_autoredialTimer);
    autoreferTimer = makeTimer(this, 1000, false);
    connect(autoreferTimer, &QTimer::timeout, this, &TerminalChannelManager::on_autoreferTimer);
    operatorStatusTimer = makeTimer(this, 1000, false);
    connect(operatorStatusTimer, &QTimer::timeout, this, &TerminalChannelManager::sendOperatorStatus);
    vexaInfoTimer = makeTimer(this, 100, true);
    connect(vexaInfoTimer, &QTimer::timeout, this, &TerminalChannelManager::vexaChannelInfoChanged);
    eavesdropUpdateTimer = makeTimer(this, 200, true);
    connect(eavesdropUpdateTimer, &QTimer::timeout, this, &TerminalChannelManager::updateEavesdroppersAndDocumentors);
    eavesdropResumeTimer = makeTimer(this, 200, true);
    connect(eavesdropResumeTimer, &QTimer::timeout, this, &TerminalChannelManager::resumeAllEavesdropperChildChannels);
    voiceEventTimer = makeTimer(this, 100, true);
    connect(voiceEventTimer, &QTimer::timeout, this, &TerminalChannelManager::updateVoiceEventPlayers);
    addressStatusTimer = makeTimer(this, 2000, true);
    connect(addressStatusTimer, &QTimer::timeout, this, &TerminalChannelManager::processPendingAddressStatuses);
    conferenceUpdateTimer = makeTimer(this, 200, true);
    connect(conferenceUpdateTimer, &QTimer::timeout, this, &TerminalChannelManager::updateConference);
    bssGroupUpdateTimer = makeTimer(this, 200, true);
    bssGroupUpdateTimer->setProperty("bssgids", QStringList());
    connect(bssGroupUpdateTimer, &QTimer::timeout, this, &TerminalChannelManager::on_bssGroupUpdateTimer);
    delayedActionTimer = makeTimer(this, 2000, true);
    connect(delayedActionTimer, &QTimer::timeout, this, [this] { refreshVexaButtonColours(-1); });
    alarmRecordIncomingTimer = makeTimer(this, 0, true);
    connect(alarmRecordIncomingTimer, &QTimer::timeout, this, &TerminalChannelManager::on_alarmRecordIncomingTimer);
    alarmSubscriptionTimer = makeTimer(this, 10000, false);
    connect(alarmSubscriptionTimer, &QTimer::timeout, this, &TerminalChannelManager::on_alarmSubscriptionTimer);
    referMsgIdClearTimer = makeTimer(this, 15000, true);
    connect(referMsgIdClearTimer, &QTimer::timeout, this, &TerminalChannelManager::on_referMsgIdClearTimer);
    echoTimer = makeTimer(this, 100, true);
    connect(echoTimer, &QTimer::timeout, this, &TerminalChannelManager::updateEchoCancellation);
    outgoingCallsTimer->start();
    autoredialTimer->start();
    autoreferTimer->start();
    operatorStatusTimer->start();

    loadOperativeSetup();
    init(false);

    connect(this, &TerminalChannelManager::channelCircularLogicStateChanged, this,
            &TerminalChannelManager::on_channelCircularLogicStateChanged);
    connect(this, &TerminalChannelManager::channelPttSwitchLogicStateChanged, this,
            &TerminalChannelManager::on_channelPttSwitchLogicStateChanged);
    connect(this, &TerminalChannelManager::channelBssActivityChanged, this,
            &TerminalChannelManager::on_channelBssActivityChanged);
    connect(this, &TerminalChannelManager::outgoingAlarmRecorderReady, this,
            &TerminalChannelManager::on_outgoingAlarmRecorderReady);
    connect(BssProcessor::instance(), &BssProcessor::ActivityUpdated, this, &TerminalChannelManager::bssActivityUpdated);
    connect(BssProcessor::instance(), &BssProcessor::LogMsg, this, &TerminalChannelManager::bssLogMsg);
}

TerminalChannelManager::~TerminalChannelManager()
{
    for (QTimer* timer : {echoTimer, referMsgIdClearTimer, addressStatusTimer, operatorStatusTimer, autoreferTimer,
                          autoredialTimer, outgoingCallsTimer, voiceEventTimer, conferenceUpdateTimer,
                          eavesdropResumeTimer, eavesdropUpdateTimer, vexaInfoTimer, alarmRecordIncomingTimer,
                          alarmSubscriptionTimer})
        timer->stop();
    deactivateShortdocPlayer();
    init(false);
    delete operativeSetup;
    operativeSetup = nullptr;
}

// ---- lifecycle ---------------------------------------------------------------------------------

void TerminalChannelManager::init(bool hard)
{
    log(QStringLiteral("INIT%1").arg(hard ? QStringLiteral(" HARD") : QString()));
    echoListener = nullptr;
    echoTalker = nullptr;
    mixUpdatesSuspended = false;
    guiReady = false;
    if (hard) {
        pendingAddressStatuses.clear();
        // A soft init (reload, role switch, login) keeps them: a session of the dropped panel that
        // was still being set up is ended when its first status comes, not left running.
        pendingDeactivations.clear();
    }
    // The cache names channels of the panel being dropped; a new channel may get an old address.
    addressStatusCache.clear();
    sessionChannelIds.clear();
    sessionAddresses.clear();
    addressChannels.clear();
    sessionChannels.clear();
    pendingCommands.clear();
    alarmStatusLists.clear();
    indirectCalls.clear();
    remoteQueues.clear();
    sendQueueInfo();
    clearReferGroup(hard);
    radioTransfers.clear();
    qDeleteAll(delayedListenerTimers);
    delayedListenerTimers.clear();
    emit displayBrightnessControlAvailable(nullptr);

    // A radio is registered under each of its channel ids: delete each channel once.
    const QList<TerminalChannel*> all = uniqueChannelList(channels.values());
    for (TerminalChannel* channel : all) {
        forgetChannel(channel);
        delete channel;
    }
    channels.clear();

    shortdocLogger->records.clear();
    docChannel1 = nullptr;
    docChannel2 = nullptr;
    emit shortdocChannelSignallingChanged(CS_DESTROYED);
    interceptChannelId = 0;
    incomingAlarmRecorder = nullptr;
    referChannel = nullptr;
    transferSource = nullptr;
    channelStats->clearChannelUsers();
    retranslationStats->channelAddresses.clear();
    BssProcessor::instance()->init();
    lastOperatorStatus.clear();
    // Each channel left generatorChannels through forgetChannel above; the generator too.
    generatorChannel = nullptr;
    generatorChannels.clear();
    encoderPositionsSent.clear();
    // The device channels go with the panel; their successors start dark.
    sentButtonColours.clear();
    dualHeadsetPresent = false;
    muxPairA = nullptr;
    muxPairB = nullptr;
    // The title is left as start-up made it, whatever "ShowTitle" says: turned round to
    // "ВЕЛК ЗУРВ" it would name the console's product instead of the position's in the about box.
}

void TerminalChannelManager::setGuiReady(bool ready)
{
    if (ready == guiReady)
        return;
    guiReady = ready;
    if (!ready)
        return;
    if (p1)
        p1->sendPing(QStringLiteral("-"));
    processPendingAddressStatuses();
    loadReferState();
    // A restored target has announced itself while loading; without one the cycle check is reset.
    if (referAddress.isEmpty())
        sendReferId(referAddress, QString());
}

void TerminalChannelManager::setShutdownInProgress(bool on)
{
    if (on == mixUpdatesSuspended)
        return;
    mixUpdatesSuspended = on;
    log(QStringLiteral("ShutdownInProgress mode %1").arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")));
}

void TerminalChannelManager::clearReferGroup(bool keepMarks)
{
    if (!keepMarks)
        for (TerminalChannel* member : qAsConst(referGroup))
            member->setReferMark(false);
    referGroup.clear();
    // While the panel is rebuilt (not ready) the file keeps the group for the next load.
    if (guiReady)
        saveReferState();
}

void TerminalChannelManager::saveReferSnapshot()
{
    // A held backup is left whole, its group included: refreshing the group now would store the
    // group a remote order put in place instead of the one to return to.
    if (!referBackupAddress.isEmpty())
        return;
    referBackupName = referName;
    referBackupAddress = referAddress.isEmpty() ? QStringLiteral("-") : referAddress;
    referBackupGroup.clear();
    for (TerminalChannel* member : qAsConst(referGroup))
        referBackupGroup << member->buttonID();
}

void TerminalChannelManager::restoreReferBackup()
{
    for (TerminalChannel* member : qAsConst(referGroup))
        member->setReferMark(false);
    referGroup = channelsByButtonId(referBackupGroup, true);
    for (TerminalChannel* member : qAsConst(referGroup))
        member->setReferMark(true);
    const QString text = referBackupName + QLatin1Char('|') +
                         (referBackupAddress == QLatin1String("-") ? QString() : referBackupAddress);
    referBackupAddress.clear();
    referBackupName.clear();
    referBackupGroup.clear();
    setReferState(text);
}

void TerminalChannelManager::clearReferBackup()
{
    referBackupAddress.clear();
    referBackupName.clear();
    referBackupGroup.clear();
    // A backup left in the file would come back at the next start and be restored later.
    saveReferState();
}

// ---- the one way out of the tables ---------------------------------------------------------

void TerminalChannelManager::forgetChannel(TerminalChannel* channel)
{
    if (!channel)
        return;
    forgetSessionEventState(channel);
    for (auto it = channels.begin(); it != channels.end();)
        it = it.value() == channel ? channels.erase(it) : std::next(it);
    for (auto it = pendingCommands.begin(); it != pendingCommands.end();)
        it = it.value() == channel ? pendingCommands.erase(it) : std::next(it);
    for (auto it = sessionChannels.begin(); it != sessionChannels.end();) {
        if (it.value() == channel) {
            sessionChannelIds.remove(it.key());
            sessionAddresses.remove(it.key());
            it = sessionChannels.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = addressChannels.begin(); it != addressChannels.end();)
        it = it.value() == channel ? addressChannels.erase(it) : std::next(it);
    for (auto it = radioTransfers.begin(); it != radioTransfers.end();)
        it = it.value() == channel ? radioTransfers.erase(it) : std::next(it);
    if (indirectCalls.removeAll(channel) > 0)
        sendQueueInfo();
    referGroup.removeAll(channel);
    generatorChannels.removeAll(channel);
    ConferenceManager::instance()->forgetChannel(channel);
    alarmStatusLists.remove(channel);
    for (auto it = alarmStatusLists.begin(); it != alarmStatusLists.end(); ++it)
        it.value().removeAll(channel);
    if (QObject* pending = delayedListenerTimers.take(channel))
        pending->deleteLater();
    for (TerminalChannel** p : {&docChannel1, &docChannel2, &incomingAlarmRecorder, &referChannel,
                                &transferSource, &generatorChannel, &muxPairA, &muxPairB,
                                &echoListener, &echoTalker})
        if (*p == channel)
            *p = nullptr;

    // Partner pointers of the channels that stay.
    const QList<TerminalChannel*> others = uniqueChannelList(channels.values());
    for (TerminalChannel* other : others) {
        for (TerminalChannel** p : {&other->parentChannel, &other->radioToTelParty, &other->overridingOwner,
                                    &other->pttSwitchChannel, &other->eavesdropTarget, &other->eavesdropperChild,
                                    &other->mohPlayer, &other->bssPreferredTxPartner, &other->bssGroupSwitchRadio,
                                    &other->helpedChannel, &other->helperChannel})
            if (*p == channel)
                *p = nullptr;
        other->alarmHelpers.removeAll(channel);
        other->linkedRx.removeAll(channel);
        other->linkedTx.removeAll(channel);
        other->helperList.removeAll(channel);
        other->heldForCall.removeAll(channel);
    }
    // Whatever the channel still points to must not hear from it any more.
    channel->disconnect(this);
}

// ---- registry and sessions --------------------------------------------------------------------

void TerminalChannelManager::addSession(uint session, TerminalChannel* channel, uint channelId, const QString& key)
{
    if (!channel)
        return;
    sessionChannels.insert(session, channel);
    sessionChannelIds.insert(session, channelId ? channelId : channel->channelId);
    sessionAddresses.insert(session, key);
    log(QStringLiteral("DBG: addSession(s=%1,%2,%3) -> chan %4").arg(session).arg(channelId).arg(key, addressesOf(channel)));
}

int TerminalChannelManager::removeSession(uint session)
{
    log(QStringLiteral("DBG: removeSession(%1)").arg(session));
    const int bound = sessionChannels.contains(session) ? 1 : 0;
    TerminalChannel* channel = sessionChannels.value(session, nullptr);
    if (channel) {
        log(QStringLiteral("DBG: removeSession(%1) -> chan %2").arg(session).arg(addressesOf(channel)));
        if (channel->generatorState())
            remuxTalker(channel);
        else if (channel->parentChannel && channel->parentChannel->generatorState())
            remuxTalker(channel->parentChannel);
        if (channel->alarmCall && !channel->isSessionChannel) {
            log(QStringLiteral("OUTALARM_PHASE_X: alarm call ended, destroy siren and player"));
            const QList<TerminalChannel*> helpers = channel->alarmHelpers;
            channel->alarmHelpers.clear();
            for (TerminalChannel* helper : helpers) {
                deactivateChannel(helper, 16, false, 0);
                deleteChannel(helper);
            }
        }
        if (!channel->isSessionChannel) {
            if (!channel->eavesdropTarget) {
                if (channel->deleteOnSessionEnd) {
                    deleteChannel(channel);
                    channel = nullptr;
                } else {
                    channel->statusBySession.remove(session);
                }
            } else {
                if (channel->isEavesdrop())
                    channel->eavesdropTarget->setEavesdropOn(false);
                channel->statusBySession.remove(session);
            }
        } else {
            if (channel->alarmCallback) {
                log(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_X: incoming alarm callback call ended, delete player"));
                const QList<TerminalChannel*> helpers = channel->alarmHelpers;
                channel->alarmHelpers.clear();
                for (TerminalChannel* helper : helpers) {
                    deactivateChannel(helper, 16, false, 0);
                    deleteChannel(helper);
                }
            } else if (channel->alarmCall) {
                log(QStringLiteral("INALARM_NEW_PHASE_X: incoming alarm call ended, notify gui"));
                emit incomingAlarmCallEnded(channel);
                sendAlarmCallStatus(channel, QStringLiteral("SAOCALLCONFIRMED"));
            }
            if (!channel->heldForCall.isEmpty())
                holdOffAfterCallEnded(channel);
            TerminalChannel* shownOn = channel->parentChannel;
            // Decided by what the call is shown on, not by the call's own mode byte: a call on an
            // ED-137 or TETRA radio only leaves the radio's sides, a call on a button always ends
            // there, so no button keeps showing a call whose session is gone.
            const bool radioSide = shownOn && (shownOn->kind == CT_ED137 || shownOn->tetraMode());
            if (radioSide)
                shownOn->unlinkIncomingChannel(channel, 0);
            // The ended call leaves the tables and its button's link first, so whoever hears of
            // the end no longer counts it among the calls.
            deleteChannel(channel);
            channel = nullptr;
            if (shownOn && !radioSide)
                emit incomingCallEnded(shownOn);
        }
    }
    sessionChannelIds.remove(session);
    sessionAddresses.remove(session);
    sessionChannels.remove(session);
    return bound;
}

bool TerminalChannelManager::deleteChannel(TerminalChannel* channel)
{
    if (!channel)
        return false;
    log(QStringLiteral("DBG: deleteChannel(%1, %2)")
            .arg(channel->callerAddress(false, -1, false).simplified(), channel->calledAddress(false, -1, true).simplified()));
    clearRadioToTelSingle(channel);
    // The parent's links to it go with the forget path below.
    const bool found = std::find(channels.cbegin(), channels.cend(), channel) != channels.cend();
    if (!found) {
        // Not ours (any more): only make sure nothing points at it.
        forgetChannel(channel);
        return false;
    }
    forgetChannel(channel);
    // The deletion may run inside one of the channel's own signals: let it return first. An
    // eavesdropper child only borrows its target's button: the button stays on the panel.
    if (channel->widget && !channel->eavesdropTarget)
        channel->widget->deleteLater();
    channel->widget = nullptr;
    channel->deleteLater();
    return true;
}

int TerminalChannelManager::unbindChannelSessions(TerminalChannel* channel)
{
    int count = 0;
    for (auto it = sessionChannels.begin(); it != sessionChannels.end();) {
        if (it.value() == channel) {
            sessionChannelIds.remove(it.key());
            sessionAddresses.remove(it.key());
            it = sessionChannels.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

int TerminalChannelManager::unregisterPendingCommands(TerminalChannel* channel)
{
    int count = 0;
    for (auto it = pendingCommands.begin(); it != pendingCommands.end();) {
        if (it.value() == channel) {
            it = pendingCommands.erase(it);
            ++count;
        } else {
            ++it;
        }
    }
    return count;
}

int TerminalChannelManager::removePendingCommand(uint cmdId)
{
    return pendingCommands.remove(cmdId);
}

TerminalChannel* TerminalChannelManager::channelBySession(uint cmdId, uint session) const
{
    if (pendingCommands.contains(cmdId))
        return pendingCommands.value(cmdId);
    if (session == 0xFFFFFFFFu)
        return nullptr;
    return sessionChannels.value(session, nullptr);
}

uint TerminalChannelManager::channelSessionId(TerminalChannel* channel, bool followOwner, bool rx) const
{
    if (!channel)
        return 0;
    if (channel->kind == CT_RADIO) {
        const uint id = rx ? channel->activeSubchannelIdRx(true, true) : channel->activeSubchannelId(true);
        return sessionOfSubchannel(channel, id);
    }
    if (channel->kind == CT_ED137) {
        const bool linked = hasLinkedCalls(channel);
        if (!linked) {
            const QString key = channel->callerAddress(false, -1, true) + QLatin1Char('#') +
                                channel->ed137Address(rx, -1, true);
            return sessionForChannelKey(channel, key);
        }
        const QList<TerminalChannel*>& list = rx ? channel->linkedRx : channel->linkedTx;
        return list.isEmpty() ? 0 : channelSessionId(list.first(), true, rx);
    }
    TerminalChannel* chosen = channel;
    if (followOwner) {
        if (channel->isSimultaneousCall()) {
            if (!channel->parentChannel) {
                if (channel->helperChannel)
                    chosen = channel->helperChannel;
                else if (!channel->helperList.isEmpty())
                    chosen = channel->helperList.first();
                if (!chosen)
                    return 0;
            } else if (!channel->parentChannel->isSessionChannel) {
                chosen = channel->parentChannel;
            }
        } else if (!channel->isSessionChannel && channel->parentChannel) {
            chosen = channel->parentChannel;
        }
    }
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (it.value() == chosen)
            return it.key();
    return 0;
}

uint TerminalChannelManager::sessionOfSubchannel(TerminalChannel* channel, uint subchannelId) const
{
    if (!channel)
        return 0;
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (it.value() == channel && (subchannelId == 0 || sessionChannelIds.value(it.key()) == subchannelId))
            return it.key();
    return 0;
}

uint TerminalChannelManager::sessionForChannelKey(TerminalChannel* channel, const QString& key) const
{
    if (!channel)
        return 0;
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (it.value() == channel && (key.isEmpty() || sessionAddresses.value(it.key()) == key))
            return it.key();
    return 0;
}

TerminalChannel* TerminalChannelManager::channelForButton(QObject* widget) const
{
    auto* button = qobject_cast<ZURVButton*>(widget);
    if (!button)
        return nullptr;
    return ownChannelOfWidget(int(button->channelID()), widget);
}

// The channel registered under the id that the widget itself carries, never an eavesdropper
// child; the first one registered wins.
TerminalChannel* TerminalChannelManager::ownChannelOfWidget(int channelId, QObject* widget) const
{
    const QList<TerminalChannel*> list = channels.values(channelId);
    for (auto it = list.crbegin(); it != list.crend(); ++it) // insertion order
        if ((*it)->widget == widget && !(*it)->eavesdropTarget)
            return *it;
    return nullptr;
}

TerminalChannel* TerminalChannelManager::channelForRadioStation(QObject* widget) const
{
    auto* station = qobject_cast<ZURVRadioStation*>(widget);
    if (!station || station->designerMode())
        return nullptr;
    return ownChannelOfWidget(int(station->firstAvailableChannelId(ZURVRadioStation::RadioChannelsAll)), widget);
}

TerminalChannel* TerminalChannelManager::channelForEd137Station(QObject* widget) const
{
    auto* station = qobject_cast<ZURVRadioStationEd137*>(widget);
    if (!station)
        return nullptr;
    return ownChannelOfWidget(int(station->channelID()), widget);
}

TerminalChannel* TerminalChannelManager::channelForGgsStation(QObject* widget) const
{
    auto* station = qobject_cast<ZURVRadioStationGgs*>(widget);
    if (!station)
        return nullptr;
    return ownChannelOfWidget(int(station->channelID()), widget);
}

void TerminalChannelManager::clearRadioToTelSingle(TerminalChannel* channel)
{
    if (!channel)
        return;
    if (TerminalChannel* party = channel->radioToTelParty) {
        party->setRadioToTelSingle(false);
        if (TerminalChannel* previous = party->radioToTelParty) {
            party->radioToTelParty = nullptr;
            emit party->radioToTelSingle_PartyChannelChanged(nullptr, previous);
        }
    }
    channel->setRadioToTelSingle(false);
    if (TerminalChannel* previous = channel->radioToTelParty) {
        channel->radioToTelParty = nullptr;
        emit channel->radioToTelSingle_PartyChannelChanged(nullptr, previous);
    }
    if (channel->parentChannel &&
        (channel->parentChannel->isSessionChannel || !channel->linkedRx.isEmpty() || !channel->linkedTx.isEmpty()))
        channel->parentChannel->setRadioToTelSingle(false);
}

void TerminalChannelManager::reregisterChannel(TerminalChannel* channel)
{
    if (!channel)
        return;
    for (auto it = channels.begin(); it != channels.end();)
        it = it.value() == channel ? channels.erase(it) : std::next(it);
    const QVector<P1CID> ids = channel->channelIDs(0, 0);
    if (ids.isEmpty())
        channels.insert(0, channel);
    for (P1CID id : ids)
        if (!channels.contains(int(id), channel))
            channels.insert(int(id), channel);
}

// ---- session status (the part the commands rely on) ---------------------------------------------

void TerminalChannelManager::P1SessionStatus(uint cmdID, P1StatusChannel rec)
{
    // Also while a reload takes the panel down: the ends of the sessions it asked for must come
    // through (it waits for the devices to go idle), and a call arriving meanwhile is refused.
    // Only the mixes that follow a status wait for the new panel.
    TerminalChannel* channel = channelBySession(cmdID, rec.session);
    if (!channel) {
        intP1SessionStatus_NoChannel(cmdID, rec);
        return;
    }
    // A deferred activation whose session was bound and ended meanwhile has nothing left to end.
    pendingDeactivations.removeAll(cmdID);
    if (isIncomingRadioCall(channel)) {
        if (intP1SessionStatus_IncomingRadioCall(channel, cmdID, rec) && isKnownChannel(channel) &&
            channelBySession(cmdID, rec.session) == channel)
            channel->setSessionStatus(rec, {});
        return;
    }
    // Telephone and intercom calls have their own states (ring-back, answer, release causes);
    // eavesdroppers too, in either direction: their logic state is what gets them mixed.
    if (channel->kind == CT_SIP || channel->kind == CT_SIP_RADIO) {
        if (!intP1SessionStatus_Sip(channel, cmdID, rec))
            return;
        channel = channelBySession(cmdID, rec.session);
        if (!channel || !isKnownChannel(channel))
            return;
        // A record the handler has already applied is not applied twice; one that only brings a
        // new mixer list is: it tells which devices hear the call now.
        if (channel->lastStatus.session != rec.session || channel->lastStatus.sigStatus != rec.sigStatus ||
            channel->lastStatus.mediaStatus != rec.mediaStatus || channel->lastStatus.mixer != rec.mixer)
            channel->setSessionStatus(rec, {});
        showMixedDevices(channel);
        return;
    }
    // Radios, devices and voice files follow their own handlers, then take the record.
    bool tail = false;
    switch (channel->kind) {
    case CT_RADIO:
        tail = intP1SessionStatus_Radio(channel, cmdID, rec);
        break;
    case CT_ED137:
        tail = intP1SessionStatus_RadioEd137(channel, cmdID, rec);
        break;
    case CT_VEXA:
    case CT_AUDIO:
        tail = intP1SessionStatus_Audio(channel, cmdID, rec);
        break;
    case CT_FILE:
        tail = intP1SessionStatus_File(channel, cmdID, rec);
        break;
    default:
        log(QStringLiteral("  P1SessionStatus: UNKNOWN channelType!"));
        return;
    }
    // A voice file may have been deleted by its handler.
    if (tail && containsChannel(channel)) {
        QList<P1CID> devices;
        for (TerminalChannel* d : channelsMixedWith(channel, channel->activeSubchannelId(true)))
            if (d->isDeviceChannel())
                devices << channelSessionId(d, false, false);
        channel->setSessionStatus(rec, devices);
        showMixedDevices(channel);
    }
}

void TerminalChannelManager::P1Error(uint cmdID, uint errorCode, QString errorMsg)
{
    Q_UNUSED(errorMsg)
    if (errorCode == 0)
        return;
    TerminalChannel* channel = pendingCommands.value(cmdID, nullptr);
    if (!channel)
        return;
    const ZURV::ButtonLogicState state = channel->logicState();
    if (channel->kind == CT_VEXA || channel->kind == CT_AUDIO) {
        log(QStringLiteral("P1Error: error activating vexa/audio device"));
    } else if ((channel->kind == CT_SIP || channel->kind == CT_SIP_RADIO) &&
               (state == ZURV::LogicWSA || state == ZURV::LogicWSD)) {
        channel->setLogicState(ZURV::LogicErr);
        channel->overridingOwner = nullptr;
        removePendingCommand(cmdID);
    } else if (channel->kind == CT_ED137) {
        refuseEd137Side(channel, cmdID);
    } else if (channel->kind == CT_FILE && channel->fileName.startsWith(QLatin1String("shortdoc_rec")) &&
               (state == ZURV::LogicWSA || state == ZURV::LogicWSD)) {
        emit shortdocChannelSignallingChanged(CS_DESTROYED);
    } else if (isAlarmRecorder(channel)) {
        log(QStringLiteral("OUTALARM_PHASE_2(mic): recorder refused"));
        removePendingCommand(cmdID);
        emit outgoingAlarmRecorderFailed(channel);
    }
}

void TerminalChannelManager::refuseEd137Side(TerminalChannel* radio, uint cmdID)
{
    // The side the server refused to open goes back to idle instead of waiting for good; a
    // session shared by both sides was the transmit side's too.
    const bool shared = radio->ed137SameRxTxAddress();
    for (const bool rx : {true, false}) {
        const uint command = radio->property(rx ? "ed137RxCommand" : "ed137TxCommand").toUInt();
        const ZURV::ButtonLogicState side = rx ? radio->logicStateRx() : radio->logicStateTx();
        const bool refused = command == cmdID || (!rx && shared && side == ZURV::LogicWM &&
                                                   radio->property("ed137RxCommand").toUInt() == cmdID);
        if (!refused || side != ZURV::LogicWM)
            continue;
        log(QStringLiteral("P1Error: %1 side of '%2' refused").arg(rx ? QStringLiteral("rx") : QStringLiteral("tx"),
                                                                   radio->title(true, true)));
        radio->setLogicStateSubchannel(rx ? radio->activeSubchannelIndexRx() : radio->activeSubchannelIndex(),
                                       ZURV::LogicNone, rx);
        if (rx)
            radio->setLogicStateRx(ZURV::LogicNone);
        else
            radio->setLogicStateTx(ZURV::LogicNone);
    }
    removePendingCommand(cmdID);
}

void TerminalChannelManager::channelLogMsg(QString msg)
{
    // A channel's line names the channel it is about.
    QString descriptor;
    if (const TerminalChannel* channel = senderChannel())
        descriptor = QStringLiteral("'%1' %2->%3")
                         .arg(channel->title(true, true).simplified(),
                              channel->callerAddress(false, -1, false).simplified(),
                              channel->calledAddress(false, -1, true).simplified());
    emit LogMsg(QStringLiteral("TC: %1: %2").arg(msg, descriptor.simplified()));
}

void TerminalChannelManager::refreshVexaButtonColours(int delay)
{
    if (delay >= 0) {
        delayedActionTimer->start(delay);
        return;
    }
    if (!p1)
        return;
    for (TerminalChannel* device : activeDeviceChannels()) {
        const uint deviceId = device->channelId;
        const uint session = channelSessionId(device, false, false);
        SentButtonColours& sent = sentButtonColours[deviceId];
        if (sent.session != session) {
            sent.session = session;
            sent.colours.clear();
        }
        QHash<uchar, quint32> colours;
        // Buttons shown before start from "nothing", so a button whose channel left goes dark.
        for (auto it = sent.colours.cbegin(); it != sent.colours.cend(); ++it)
            colours.insert(it.key(), 0x050505u);
        for (TerminalChannel* channel : channelList()) {
            if (channel->isDeviceChannel())
                continue;
            const quint32 colour = buttonColourOf(channel);
            for (uchar button : channel->vexaPttButtons().values(deviceId)) {
                // The most urgent channel on a shared button wins (lower rank in the table).
                const quint32 current = colours.value(button, 0x050505u);
                if (!colours.contains(button) || buttonColourRank(colour) < buttonColourRank(current))
                    colours.insert(button, colour);
            }
        }
        for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
            if (sent.colours.contains(it.key()) && sent.colours.value(it.key()) == it.value())
                continue;
            sent.colours.insert(it.key(), it.value());
            p1->sendButtonRgb(p1->nextCommandId(), session, it.key(), QColor::fromRgb(it.value()));
        }
    }
}

namespace {

// Colours of the device buttons, most urgent first.
const quint32 buttonColourTable[] = {
    0x9F0505, // a radio transmitting, or a call alerting
    0x059F05, // a radio receiving with media, or a call in session
    0x9F4005, // waiting for activation or deactivation
    0x05409F, // a radio whose best-signal selection chose this receiver
    0x052F05, // a radio in session, idle
    0x2F2020, // the called party unavailable
    0x050505, // nothing to show
};

} // namespace

int TerminalChannelManager::buttonColourRank(quint32 colour)
{
    for (int i = 0; i < int(sizeof buttonColourTable / sizeof buttonColourTable[0]); ++i)
        if (buttonColourTable[i] == colour)
            return i;
    return int(sizeof buttonColourTable / sizeof buttonColourTable[0]);
}

quint32 TerminalChannelManager::buttonColourOf(const TerminalChannel* channel)
{
    const ZURV::ButtonLogicState state = channel->logicState();
    if (isRadioKind(channel)) {
        if (channel->logicStatePtt() == ZURV::LogicM)
            return buttonColourTable[0];
        if (channel->logicStateRx() == ZURV::LogicM && channel->rxMediaOn(false))
            return buttonColourTable[1];
        if (state == ZURV::LogicWSA || state == ZURV::LogicWSD)
            return buttonColourTable[2];
        if (channel->isBssOn() && channel->radioBssActive())
            return buttonColourTable[3];
        if (state == ZURV::LogicS)
            return buttonColourTable[4];
        return buttonColourTable[6];
    }
    if (channel->alerting())
        return buttonColourTable[0];
    if (state == ZURV::LogicS)
        return buttonColourTable[1];
    if (state == ZURV::LogicWSA || state == ZURV::LogicWSD)
        return buttonColourTable[2];
    if (channel->calledStatus(0) == 1)
        return buttonColourTable[5];
    return buttonColourTable[6];
}

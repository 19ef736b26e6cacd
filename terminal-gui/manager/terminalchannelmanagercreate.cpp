// Channel creation, panel channel removal and the channel lists of the manager.
#include "manager/terminalchannelmanager.h"

#include <QLabel>

#include <algorithm>

#include "conference/conferencemanager.h"
#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "mainwindow/addresshelpers.h"
#include "manager/logtexts.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;

namespace {

// The radio times of the general settings and the best-signal group of a station.
void prepareStation(ZURVRadioStationCore* core)
{
    core->setRadioVoiceDetectFlashTimeout(generalSettings.RadioDetectAlert);
    core->setRadioPttStuckTime(generalSettings.RadioPttSt);
    core->setRadioPttStuckReleaseTime(generalSettings.RadioPttStR);
}

void registerBssGroup(ZURVRadioStationCore* core)
{
    if (core->radioGroupID() >= 0 && !core->bssSwitch() && !core->powerSwitch())
        BssProcessor::instance()->setGroupConfig(core->radioGroupID(), core->buttonID());
}

} // namespace

void TerminalChannelManager::registerChannel(int key, TerminalChannel* channel)
{
    channels.insert(key, channel);
}

void TerminalChannelManager::wireChannel(TerminalChannel* channel, Wiring column)
{
    using TC = TerminalChannel;
    using M = TerminalChannelManager;
    connect(channel, &TC::LogMsg, this, &M::channelLogMsg);
    const auto radioState = [this](LogicStateType type) {
        return [this, type](ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev) {
            on_channelLogicStateChangedRadio(state, prev, type);
        };
    };
    const auto rxTx = [this](bool isRx) {
        return [this, isRx](ZURV::ButtonLogicState state, ZURV::ButtonLogicState prev) {
            on_channelLogicStateChangedRadioRxTx(state, prev, isRx);
        };
    };
    const auto bssSwitched = [this, channel](bool on) { emit radioBssSwitched(channel, on); };
    switch (column) {
    case Wiring::Button:
        connect(channel, &TC::logicStateChanged, this, &M::on_channelLogicStateChanged);
        connect(channel, &TC::referrerChanged, this, &M::on_channelReferrerChanged);
        connect(channel, &TC::referStatusChanged, this, &M::on_channelReferStatusChanged);
        connect(channel, &TC::radioToTelSingle_PartyChannelChanged, this,
                &M::on_channelRadioToTelSingle_PartyChannelChanged);
        connect(channel, &TC::alertingChanged, this, &M::on_channelAlertingChanged);
        connect(channel, &TC::callStarted, this, &M::on_channelCallStarted);
        connect(channel, &TC::callEnded, this, &M::on_channelCallEnded);
        connect(channel, &TC::listenerAssignmentChanged, this, &M::on_channelListenerAssignmentChanged);
        connect(channel, &TC::talkerAssignmentChanged, this, &M::on_channelTalkerAssignmentChanged);
        connect(channel, &TC::calledStatusChanged, this, &M::on_channelCalledStatusChanged);
        connect(channel, &TC::handsetStillOnBaseTimedOut, this, &M::on_channelHandsetStillOnBaseTimedOut);
        connect(channel, &TC::vadRequired, this, &M::on_channelVadRequired);
        connect(channel, &TC::maxCallSilenceReached, this, &M::on_channelMaxCallSilenceReached);
        connect(channel, &TC::mediaVadRxStatusChanged, this, &M::on_channelMediaVadRxStatusChanged);
        connect(channel, &TC::holdStateChanged, this, &M::on_channelHoldStateChanged);
        connect(channel, &TC::muteStateChanged, this, &M::on_channelMuteStateChanged);
        connect(channel, &TC::generatorStateChanged, this, &M::on_channelGeneratorStateChanged);
        break;
    case Wiring::Ggs:
    case Wiring::Ed137:
    case Wiring::Radio: {
        const bool ed137 = column == Wiring::Ed137;
        const bool radio = column == Wiring::Radio;
        connect(channel, &TC::logicStateChanged, this, radioState(LogicStateOwn));
        connect(channel, &TC::logicStatePttChanged, this, radioState(LogicStatePttButton));
        if (ed137)
            connect(channel, &TC::holdStateChanged, this, &M::on_channelHoldStateChanged);
        connect(channel, &TC::logicStateRxChanged, this, rxTx(true));
        connect(channel, &TC::logicStateTxChanged, this, rxTx(false));
        connect(channel, &TC::logicStatePttChanged, this, &M::on_channelLogicStateChangedRadioPtt);
        connect(channel, &TC::sendRadioBearing, this, &M::on_channelSendRadioBearing);
        connect(channel, &TC::retranslateChanged, this, &M::on_channelRetranslateChanged);
        connect(channel, &TC::radioToTelChanged, this, &M::on_channelRadioToTelChanged);
        if (ed137 || radio)
            connect(channel, &TC::radioToTelSingle_PartyChannelChanged, this,
                    &M::on_channelRadioToTelSingle_PartyChannelChanged);
        connect(channel, &TC::alertingChanged, this, &M::on_channelAlertingChanged);
        connect(channel, &TC::flashingChanged, this, &M::on_channelFlashingChanged);
        connect(channel, &TC::callStarted, this, &M::on_channelCallStarted);
        connect(channel, &TC::callEnded, this, &M::on_channelCallEnded);
        connect(channel, &TC::radioRxCallStarted, this, &M::on_channelCallStarted_RadioRx);
        connect(channel, &TC::radioRxCallEnded, this, &M::on_channelCallEnded_RadioRx);
        connect(channel, &TC::listenerAssignmentChanged, this, &M::on_channelListenerAssignmentChanged);
        connect(channel, &TC::talkerAssignmentChanged, this, &M::on_channelTalkerAssignmentChanged);
        connect(channel, &TC::calledStatusChanged, this, &M::on_channelCalledStatusChanged);
        if (radio) {
            connect(channel, &TC::radioStandbyActiveChanged, this, &M::on_channelRadioStandbyActiveChanged);
            connect(channel, &TC::radioStandbyActiveChanged, this,
                    [this, channel](P1CID, P1CID, P1CID, P1CID) { emit radioStandbyActiveChanged(channel); });
        }
        if (ed137 || radio) {
            connect(channel, &TC::radioLIStatusChanged, this, &M::on_channelRadioLIStatusChanged);
            connect(channel, &TC::radioPowerStatusChanged, this, &M::on_channelRadioPowerStatusChanged);
        }
        if (radio)
            connect(channel, &TC::radioSelcalSwitched, this,
                    [this, channel](bool on) { emit radioSelcalSwitched(channel, on); });
        connect(channel, &TC::radioBssSwitched, this, bssSwitched);
        if (radio) {
            connect(channel, &TC::radioBssModeChanged, this, &M::on_channelBssModeChanged);
            connect(channel, &TC::radioFrequencyChanged, this,
                    [this, channel](float f) { emit radioFrequencyChanged(channel, f); });
        }
        connect(channel, &TC::generatorStateChanged, this, &M::on_channelGeneratorStateChanged);
        break;
    }
    case Wiring::Incoming:
    case Wiring::Indirect:
        connect(channel, &TC::logicStateChanged, this, &M::on_channelLogicStateChanged);
        connect(channel, &TC::callStarted, this, &M::on_channelCallStarted);
        connect(channel, &TC::callEnded, this, &M::on_channelCallEnded);
        connect(channel, &TC::listenerAssignmentChanged, this, &M::on_channelListenerAssignmentChanged);
        connect(channel, &TC::talkerAssignmentChanged, this, &M::on_channelTalkerAssignmentChanged);
        connect(channel, &TC::handsetStillOnBaseTimedOut, this, &M::on_channelHandsetStillOnBaseTimedOut);
        if (column == Wiring::Indirect) {
            connect(channel, &TC::holdStateChanged, this, &M::on_channelHoldStateChanged);
            connect(channel, &TC::muteStateChanged, this, &M::on_channelMuteStateChanged);
        }
        break;
    case Wiring::Alarm:
        connect(channel, &TC::logicStateChanged, this, &M::on_channelLogicStateChanged);
        connect(channel, &TC::callStarted, this, &M::on_channelCallStarted);
        connect(channel, &TC::callEnded, this, &M::on_channelCallEnded);
        break;
    case Wiring::Device:
        connect(channel, &TC::vexaChannelUpDown, this, &M::on_vexaChannelUpDown);
        connect(channel, &TC::vexaChannelFirstUp, this, &M::on_vexaChannelFirstUp);
        connect(channel, &TC::mixerAffectedSessions, this, &M::on_mixerAffectedSessions);
        connect(channel, &TC::displayBrightnessAvailable, this, &M::on_displayBrightnessAvailable);
        connect(channel, &TC::displayBrightnessChanged, this, &M::on_displayBrightnessChanged);
        break;
    case Wiring::LogOnly:
        break;
    }
}

TerminalChannel* TerminalChannelManager::senderChannel() const
{
    return qobject_cast<TerminalChannel*>(sender());
}

void TerminalChannelManager::on_channelHoldStateChanged(bool holdOn)
{
    if (TerminalChannel* channel = senderChannel())
        emit holdStateChanged(channel, holdOn);
}

void TerminalChannelManager::on_channelGeneratorStateChanged(bool on)
{
    if (TerminalChannel* channel = senderChannel())
        emit generatorStateChanged(channel, on);
}

TerminalChannel* TerminalChannelManager::createButtonChannel(ZURVButton* button)
{
    if (!button)
        return nullptr;
    const bool h323 = button->caller().contains(QLatin1String("h323:")) || button->called().contains(QLatin1String("h323:"));
    auto* channel = new TerminalChannel(button, button->channelID(), h323 ? CT_H323 : CT_SIP, this, 0);
    registerChannel(int(button->channelID()), channel);
    button->setMissedIndicationTimeout(generalSettings.MissedIndicationTimeout);
    button->setRejectedIndicationTimeout(generalSettings.RejIndTO);
    wireChannel(channel, Wiring::Button);
    applyChannelDeviceSettings(button, channel, false);
    return channel;
}

TerminalChannel* TerminalChannelManager::createRadioChannel(ZURVRadioStation* radio)
{
    if (!radio)
        return nullptr;
    const bool designer = radio->designerMode();
    const uint id = designer ? 0xFFFFFFFFu : radio->firstAvailableChannelId(ZURVRadioStation::RadioChannelsAll);
    auto* channel = new TerminalChannel(radio, id, CT_RADIO, this, 0);
    QVector<uint> ids;
    if (!designer)
        ids << radio->activeSubchannelId(true) << radio->activeSubchannelIdRx(true, true);
    for (int i = 0; i < 4; ++i)
        ids << radio->rxChannels.value(i) << radio->txChannels.value(i);
    QVector<uint> unique;
    for (uint subchannel : qAsConst(ids))
        if (subchannel != 0 && !unique.contains(subchannel))
            unique << subchannel;
    if (unique.isEmpty())
        unique << id;
    for (uint subchannel : qAsConst(unique))
        registerChannel(int(subchannel), channel);
    prepareStation(radio);
    wireChannel(channel, Wiring::Radio);
    registerBssGroup(radio);
    channel->showChannelUsage(0, 0);
    applyRadioDeviceSettings(radio, channel);
    return channel;
}

TerminalChannel* TerminalChannelManager::createGgsChannel(ZURVRadioStationGgs* station)
{
    if (!station)
        return nullptr;
    auto* channel = new TerminalChannel(station, station->channelID(), CT_SIP_RADIO, this, 0);
    registerChannel(int(station->channelID()), channel);
    prepareStation(station);
    wireChannel(channel, Wiring::Ggs);
    registerBssGroup(station);
    applyRadioDeviceSettings(station, channel);
    return channel;
}

TerminalChannel* TerminalChannelManager::createEd137Channel(ZURVRadioStationEd137* station)
{
    if (!station)
        return nullptr;
    auto* channel = new TerminalChannel(station, station->channelID(), CT_ED137, this, 0);
    registerChannel(int(station->channelID()), channel);
    prepareStation(station);
    wireChannel(channel, Wiring::Ed137);
    registerBssGroup(station);
    applyRadioDeviceSettings(station, channel);
    return channel;
}

TerminalChannel* TerminalChannelManager::createDeviceChannel(P1CID id, QLabel* label)
{
    auto* channel = new TerminalChannel(label, id, CT_VEXA, this, 0);
    channel->fileName = QStringLiteral("dev%1").arg(id);
    registerChannel(int(id), channel);
    wireChannel(channel, Wiring::Device);
    applyDeviceVolumes(channel->fileName, channel);
    return channel;
}

TerminalChannel* TerminalChannelManager::createIndirectChannel(P1CID id)
{
    auto* channel = new TerminalChannel(nullptr, id, CT_SIP, this, 0);
    channel->indirect = true;
    registerChannel(int(id), channel);
    wireChannel(channel, Wiring::Indirect);
    return channel;
}

TerminalChannel* TerminalChannelManager::createIncomingChannel(const P1StatusChannel& rec)
{
    const QString caller = latin1UpToZero(rec.caller);
    const QString called = latin1UpToZero(rec.called);
    const bool h323 = caller.contains(QLatin1String("h323:")) || called.contains(QLatin1String("h323:"));
    auto* channel = new TerminalChannel(nullptr, rec.channel, h323 ? CT_H323 : CT_SIP, this, int(rec.session));
    channel->ownCaller = caller;
    channel->ownCalled = called;
    registerChannel(int(rec.channel), channel);
    addSession(rec.session, channel, rec.channel, caller + QLatin1Char('#') + called);
    wireChannel(channel, Wiring::Incoming);
    return channel;
}

TerminalChannel* TerminalChannelManager::createEavesdropperChild(TerminalChannel* parentChannel)
{
    if (!parentChannel)
        return nullptr;
    if (parentChannel->eavesdropperChild)
        return parentChannel->eavesdropperChild;
    auto* child = new TerminalChannel(nullptr, parentChannel->channelId, parentChannel->kind, this, 0);
    child->setEavesdropper(true);
    parentChannel->eavesdropperChild = child;
    child->eavesdropTarget = parentChannel;
    const ChannelDeviceSettings settings = readChannelDeviceSettings(QStringLiteral("{EAVESDROP}"));
    child->setVexaListener(settings.playDeviceId);
    child->setVexaTalker(settings.talkDeviceId);
    child->playVolume = settings.playValue;
    child->talkVolume = settings.talkValue;
    QString caller = parentChannel->callerAddress(false, -1, false);
    if (caller.isEmpty() && parentChannel->kind == CT_SIP)
        caller = generalSettings.DefaultAON;
    if (child->kind == CT_SIP)
        caller = insertCallModePrefix(caller, QStringLiteral("EAVESDROP"));
    child->ownCaller = caller;
    child->copyCalledAddressFrom(parentChannel);
    child->resetCalledListIndex(false);
    registerChannel(int(parentChannel->channelId), child);
    wireChannel(child, Wiring::LogOnly);
    connect(child, &TerminalChannel::listenerAssignmentChanged, this,
            &TerminalChannelManager::on_channelListenerAssignmentChanged);
    return child;
}

TerminalChannel* TerminalChannelManager::createSimcalHelper(TerminalChannel* helpee, const QString& address)
{
    if (!helpee)
        return nullptr;
    auto* helper = new TerminalChannel(nullptr, helpee->channelId, CT_SIP, this, 0);
    helper->helpedChannel = helpee;
    helper->ownCalled = address;
    helper->ownCaller = helpee->callerAddress(false, -1, true);
    helper->setVexaListener(helpee->vexaListener());
    helper->setVexaTalker(helpee->vexaTalker());
    registerChannel(int(helpee->channelId), helper);
    wireChannel(helper, Wiring::LogOnly);
    connect(helper, &TerminalChannel::logicStateChanged, this, &TerminalChannelManager::on_helperLogicStateChanged);
    connect(helper, &TerminalChannel::referStatusChanged, helpee, &TerminalChannel::referStatusChanged);
    return helper;
}

TerminalChannel* TerminalChannelManager::createInterceptChannel(const QString& address)
{
    auto* channel = new TerminalChannel(nullptr, uint(interceptChannelId), CT_SIP, this, 0);
    channel->configFlag = true;
    channel->deleteOnSessionEnd = true;
    channel->indirect = true;
    channel->ownCalled = address;
    registerChannel(interceptChannelId, channel);
    connect(channel, &TerminalChannel::LogMsg, this, &TerminalChannelManager::channelLogMsg);
    return channel;
}

TerminalChannel* TerminalChannelManager::createAlarmCallbackChannel(P1CID id, const QString& address, int alarmId)
{
    auto* channel = new TerminalChannel(nullptr, id, CT_SIP, this, 0);
    channel->alarmCallback = true;
    channel->ownAlarmId = alarmId;
    channel->indirect = true;
    channel->ownCaller = generalSettings.DefaultAON;
    channel->ownCalled = address;
    channel->setAlarmIdInCaller(alarmId);
    channel->setVexaListener(defaultPlayDeviceIds.value(2, -1));
    registerChannel(int(id), channel);
    wireChannel(channel, Wiring::Alarm);
    return channel;
}

TerminalChannel* TerminalChannelManager::createAlarmCallChannel(P1CID id, const QString& address, int alarmId,
                                                                int sirenEvent, int sirenInterval, int pathTime,
                                                                const QString& playerFile, int pathTarget,
                                                                uint pathFlags, const QString& caller,
                                                                uchar repeatCount)
{
    auto* channel = new TerminalChannel(nullptr, id, CT_SIP, this, 0);
    channel->ownAlarmId = alarmId;
    channel->alarmCall = true;
    // A temporary call: it goes at its session end, out of its alarm button's list as well.
    channel->deleteOnSessionEnd = true;
    channel->alarmPathTime = pathTime;
    channel->indirect = true;
    const bool marked = pathTarget > 0 || (pathFlags & 1u);
    QString from = caller.isEmpty() ? generalSettings.DefaultAON : caller;
    if (from.isEmpty())
        log(QStringLiteral("ALARM: alarm %1 to %2: the position has no number of its own (general setting "
                           "DefaultAON is empty), the call goes out from the server's address")
                .arg(alarmId)
                .arg(address));
    if (marked)
        from = insertCallModePrefix(from, QStringLiteral("ALARM"));
    channel->ownCaller = from;
    channel->ownCalled = address;
    if (marked)
        channel->setAlarmIdInCaller(alarmId);
    registerChannel(int(id), channel);
    wireChannel(channel, Wiring::Alarm);

    TerminalChannel* player = createFileChannel(playerFile, false, false, -1, 0, 0);
    player->fileName = QStringLiteral("alarmplayer");
    player->ownAlarmId = alarmId;
    channel->alarmHelpers << player;
    watchAlarmPlayer(channel, player, repeatCount);
    const QString sirenFile =
        sirenEvent > 0 ? QStringLiteral("alarm%1").arg(sirenEvent) : QStringLiteral("event%1").arg(11);
    TerminalChannel* siren = createFileChannel(sirenFile, false, false, -1, 0, 0);
    siren->fileName = QStringLiteral("alarm_out_siren");
    siren->ownAlarmId = alarmId;
    siren->setAlarmSignalTimeout(sirenInterval);
    channel->alarmHelpers << siren;
    connect(siren, &TerminalChannel::alarmSignalTimedOut, this, &TerminalChannelManager::on_channelAlarmSignalTimedOut);
    activateChannel(siren, sirenInterval < 0 ? 1 : 0, QString());
    activateChannel(player, 1, QString());
    return channel;
}

TerminalChannel* TerminalChannelManager::createDocChannel(const QString& name)
{
    auto* channel = new TerminalChannel(nullptr, uint(dynamicChannelId), CT_FILE, this, 0);
    channel->fileName = name;
    channel->ownCaller = QStringLiteral("0.0.0.0:0");
    channel->ownCalled = name;
    registerChannel(dynamicChannelId, channel);
    connect(channel, &TerminalChannel::LogMsg, this, &TerminalChannelManager::channelLogMsg);
    return channel;
}

TerminalChannel* TerminalChannelManager::createFileChannel(const QString& name, bool recorder, bool map, int mapIndex,
                                                           float playVolume, float talkVolume)
{
    auto* channel = new TerminalChannel(nullptr, uint(dynamicChannelId), CT_FILE, this, 0);
    channel->fileName = name;
    if (!recorder) {
        channel->playVolume = playVolume;
        channel->ownCalled = name;
    } else {
        channel->ownCaller = QStringLiteral("recorder");
        channel->talkVolume = talkVolume;
        channel->ownCalled = !map ? name : mapIndex == -1 ? QStringLiteral(":map") : QStringLiteral("%1:map").arg(mapIndex);
    }
    channel->fileParam = mapIndex;
    registerChannel(dynamicChannelId, channel);
    connect(channel, &TerminalChannel::LogMsg, this, &TerminalChannelManager::channelLogMsg);
    return channel;
}

void TerminalChannelManager::removePanelChannels()
{
    log(QStringLiteral("INITRG: %1").arg(channels.size()));
    BssProcessor::instance()->init();
    const QList<TerminalChannel*> doomed = panelChannels();
    endSessionsOf(doomed);
    for (TerminalChannel* channel : qAsConst(doomed))
        deleteChannel(channel);
    log(QStringLiteral("INITRG: %1").arg(channels.size()));
}

QList<TerminalChannel*> TerminalChannelManager::panelChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : uniqueChannelList(channels.values())) {
        if (channel->kind != CT_SIP && channel->kind != CT_RADIO && channel->kind != CT_ED137 &&
            channel->kind != CT_SIP_RADIO)
            continue;
        if (channel->indirect && channel->widget && channel->widget->objectName() == QLatin1String("DialButton"))
            continue;
        result << channel;
    }
    return result;
}

void TerminalChannelManager::endSessionsOf(const QList<TerminalChannel*>& doomed)
{
    // Deleting a channel sends nothing: a session left behind would run on, out of every
    // button's reach, so each one ends first.
    const auto isDoomed = [&doomed](TerminalChannel* c) {
        return c && (doomed.contains(c) || (c->parentChannel && doomed.contains(c->parentChannel)));
    };
    QList<uint> sessions;
    const auto ending = [](const TerminalChannel* c) {
        return c->logicState() == ZURV::LogicWSD || (c->parentChannel && c->parentChannel->logicState() == ZURV::LogicWSD);
    };
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it)
        if (isDoomed(it.value()) && !ending(it.value()))
            sessions << it.key();
    std::sort(sessions.begin(), sessions.end());
    for (uint session : qAsConst(sessions)) {
        log(QStringLiteral("INITRG: ending s=%1").arg(session));
        endSession(session, 16, false);
    }
    // A channel still being activated has no session yet: its answer ends it on arrival.
    for (auto it = pendingCommands.cbegin(); it != pendingCommands.cend(); ++it) {
        TerminalChannel* c = it.value();
        if (isDoomed(c) && (c->logicState() == ZURV::LogicWSA || c->logicStateRx() == ZURV::LogicWSA ||
                            c->logicStateTx() == ZURV::LogicWSA) &&
            !pendingDeactivations.contains(it.key())) {
            log(QStringLiteral("INITRG: cmd=%1 ends on its answer").arg(it.key()));
            pendingDeactivations << it.key();
        }
    }
}

void TerminalChannelManager::resetForLogin()
{
    ConferenceManager::instance()->reset();
    for (TerminalChannel* channel : alertingChannels(false))
        deactivateChannel(channel, 16, false, 0);
    for (TerminalChannel* channel : activeCallChannels(true, true))
        deactivateChannel(channel, 16, false, 0);
    for (TerminalChannel* channel : radioChannelsInSession())
        deactivateChannel(channel, 16, false, 0);
    // The new operator starts in silence: no ring, alarm or hold signal left from the last one.
    stopAllAcousticSignals();
}

void TerminalChannelManager::activateDocChannel()
{
    QStringList names{generalSettings.GDocR};
    if (generalSettings.GDocO != generalSettings.GDocR)
        names << generalSettings.GDocO;
    if (generalSettings.GDocRoL > 0 && !generalSettings.GDocRo.isEmpty() &&
        generalSettings.GDocRo != generalSettings.GDocR && generalSettings.GDocRo != generalSettings.GDocO)
        names << generalSettings.GDocRo;
    for (const QString& name : qAsConst(names)) {
        if (!name.startsWith(QLatin1String("rtp:")) && !name.startsWith(QLatin1String("rtsp:")))
            continue;
        TerminalChannel* channel = deviceChannelByName(name, true, QString());
        if (!channel) {
            channel = createDocChannel(name);
            log(QStringLiteral("DOC: creating rtp doc channel %1").arg(channel->calledAddress(false, -1, true)));
        }
        if (channel->lastStatus.sigStatus != CS_UP)
            activateChannel(channel, 0, QString());
    }
}

QList<TerminalChannel*> TerminalChannelManager::alarmCallChannels(TerminalChannel* alarmButton) const
{
    return alarmStatusLists.value(alarmButton);
}

void TerminalChannelManager::setAlarmCallChannels(TerminalChannel* alarmButton, const QList<TerminalChannel*>& list)
{
    alarmStatusLists[alarmButton] = list;
}

// ---- lists and counts --------------------------------------------------------------------------

namespace {

bool radioKind(const TerminalChannel* c)
{
    return c->kind == CT_RADIO || c->kind == CT_ED137 || c->kind == CT_SIP_RADIO;
}

// An incoming call presented on a training-intercom radio.
bool intercomShown(const TerminalChannel* c)
{
    return c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_SIP_RADIO;
}

bool ownCall(const TerminalChannel* c)
{
    return c->kind == CT_SIP && !c->isEavesdrop() && !intercomShown(c);
}

} // namespace

QList<TerminalChannel*> TerminalChannelManager::activeCallChannels(bool includeWaiting, bool includeHeld) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channelList()) {
        if (!ownCall(channel))
            continue;
        const ZURV::ButtonLogicState state = channel->logicState();
        const bool counts = state == ZURV::LogicS || (includeWaiting && state == ZURV::LogicWSA);
        if (counts && (includeHeld || !channel->isOnHold()))
            result << channel;
    }
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::alertingChannels(bool excludeMuted) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channels)
        if (channel->alerting() && (!excludeMuted || (!channel->muteIncomingCall() && !channel->handsetWaiting)))
            result << channel;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::transferCandidates(bool stopAtFirst) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels) {
        if (c->kind != CT_SIP || !(c->logicState() == ZURV::LogicS || c->alerting()) || c->isEavesdrop() ||
            c->isIntrusion() || c->isIntercept() || c->alarmCall || c->alarmCallback || c->helpedChannel ||
            isEd137SessionChannel(c) || (c->parentChannel && c->parentChannel->kind == CT_ED137 && c->isSessionChannel) ||
            (c->isOnHold() && c->isOnHoldLocally()))
            continue;
        result << c;
        if (stopAtFirst)
            break;
    }
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::heldCalls(bool includeRemote) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (ownCall(c) && c->isOnHold() && (includeRemote || c->isOnHoldLocally()))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::ownTelephoneChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (ownCall(c))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::callsInSession(bool radiosOnlyPttMixed) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList()) {
        if (c->logicState() != ZURV::LogicS)
            continue;
        if (c->kind == CT_SIP || (radioKind(c) && (!radiosOnlyPttMixed || c->logicStatePtt() == ZURV::LogicM)))
            result << c;
    }
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::intercomChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_SIP_RADIO)
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::fileChannels(bool excludeDestroyed) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channels)
        if (c->kind == CT_FILE && (!excludeDestroyed || c->lastStatus.sigStatus != CS_DESTROYED))
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::radioGroupChannels(int groupId, TerminalChannel* except) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (radioKind(c) && c != except && !c->powerSwitch() && !c->bssSwitch() && c->radioGroupID() == groupId)
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::otherRadioChannels(TerminalChannel* except, bool excludeListenOnly) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (radioKind(c) && c != except && c->retranslateMode() != 0 && !c->powerSwitch() && !c->bssSwitch() &&
            !(excludeListenOnly && c->listenOnly()))
            result << c;
    return result;
}

TerminalChannel* TerminalChannelManager::firstCallInSession(bool includeWaiting) const
{
    for (TerminalChannel* c : channels) {
        const ZURV::ButtonLogicState state = c->logicState();
        if (c->kind == CT_SIP && (state == ZURV::LogicS || (includeWaiting && state == ZURV::LogicWSA)) &&
            !c->isSessionChannel && !c->parentChannel && !c->isEavesdrop() && !c->hasCircularList())
            return c;
    }
    return nullptr;
}

TerminalChannel* TerminalChannelManager::containsChannel(TerminalChannel* channel) const
{
    return channel && std::find(channels.cbegin(), channels.cend(), channel) != channels.cend() ? channel : nullptr;
}

uint TerminalChannelManager::sessionOfChannelId(uint channelId) const
{
    for (auto it = sessionChannelIds.cbegin(); it != sessionChannelIds.cend(); ++it)
        if (it.value() == channelId)
            return it.key();
    return 0;
}

int TerminalChannelManager::receivingRadioCount(bool stopAtFirst) const
{
    int count = 0;
    for (TerminalChannel* c : channelList()) {
        if (c->kind == CT_RADIO && c->logicState() == ZURV::LogicS && c->logicStateRx() == ZURV::LogicM &&
            c->rxMediaOn(false)) {
            ++count;
            if (stopAtFirst)
                break;
        }
    }
    return count;
}

QList<TerminalChannel*> TerminalChannelManager::radioChannels(bool excludePowerSwitch, bool unique) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channels)
        if (radioKind(channel) && !(excludePowerSwitch && channel->powerSwitch()))
            result << channel;
    return unique ? uniqueChannelList(result) : result;
}

QList<TerminalChannel*> TerminalChannelManager::radioChannelsInSession() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : radioChannels(false, true))
        if (channel->logicState() == ZURV::LogicS)
            result << channel;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::deviceChannels(bool needActivation) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channelList()) {
        if (channel->kind != CT_VEXA && channel->kind != CT_AUDIO)
            continue;
        if (needActivation && channel->logicState() != ZURV::LogicNone && channel->lastStatus.sigStatus != CS_NONE &&
            channel->lastStatus.sigStatus != CS_DESTROYED)
            continue;
        result << channel;
    }
    // By display priority only; equal priorities keep the registry order.
    const auto priority = [](const TerminalChannel* c) {
        const QString called = c->calledAddress(false, -1, true);
        return getVexaDisplayNamePriority(called.isEmpty() ? c->callerAddress(false, -1, false) : called);
    };
    std::stable_sort(result.begin(), result.end(),
                     [&priority](const TerminalChannel* a, const TerminalChannel* b) { return priority(a) < priority(b); });
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::extraDeviceChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channelList())
        if (channel->kind == CT_AUX_DEVICE)
            result << channel;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::channelsByButtonId(const QStringList& ids, bool anyKind) const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : channelList())
        if ((anyKind || channel->kind == CT_SIP) && channel->widget && !channel->eavesdropTarget &&
            ids.contains(channel->buttonID()))
            result << channel;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::monitoringSessionChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* channel : sessionChannels)
        if (channel && channel->isMonitoringOnly() && !result.contains(channel))
            result << channel;
    return result;
}

int TerminalChannelManager::activeCallCount(bool stopAtFirst) const
{
    int count = 0;
    for (TerminalChannel* c : channels) {
        if (c->kind != CT_SIP || c->isEavesdrop() || c->isIntrusion() || c->isIntercept() || c->alarmCall ||
            c->alarmCallback || isEd137SessionChannel(c) ||
            (c->isSessionChannel && c->parentChannel && c->parentChannel->kind == CT_ED137))
            continue;
        const ZURV::ButtonLogicState state = c->logicState();
        if ((state != ZURV::LogicS && state != ZURV::LogicWSA) || (!c->isSessionChannel && c->parentChannel) ||
            (c->isOnHold() && c->isOnHoldLocally()))
            continue;
        ++count;
        if (stopAtFirst)
            break;
    }
    return count;
}

// Who hears whom beyond the operator's own devices: eavesdroppers and documentors, conferences,
// and the devices each channel shows after a mixer change.
#include "manager/terminalchannelmanager.h"

#include "log/onepassargs.h"

#include <algorithm>

#include "conference/conferencemanager.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "vexadevicehelpers.h"

using namespace P1Protocol;

namespace {

bool isUpStatus(const TerminalChannel* c)
{
    return c && c->lastStatus.sigStatus == CS_UP;
}

QString idsText(const QList<uint>& ids)
{
    QStringList parts;
    for (uint id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

bool isShortdocFile(const TerminalChannel* c)
{
    return c->fileName.startsWith(QLatin1String("shortdoc_rec")) || c->fileName.startsWith(QLatin1String("shortdoc_player"));
}

} // namespace

// ---- eavesdroppers and documentors ---------------------------------------------------------------

QList<TerminalChannel*> TerminalChannelManager::documentorChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : channelList())
        if (c->isMonitoringOnly() && c->logicState() == ZURV::LogicS)
            result << c;
    return result;
}

QList<TerminalChannel*> TerminalChannelManager::channelsMixedWith(TerminalChannel* channel, uint subchannel) const
{
    QList<TerminalChannel*> result;
    const uint session = channelSessionId(channel, true, false);
    if (!session)
        return result;
    for (TerminalChannel* c : channelList())
        if (c != channel && c->mixedSessions(subchannel).contains(session))
            result << c;
    return result;
}

QList<uint> TerminalChannelManager::listenerChannelSessions(TerminalChannel* channel, uint subchannel) const
{
    QList<uint> result;
    for (TerminalChannel* c : channelsMixedWith(channel, subchannel))
        result << channelSessionId(c, true, false);
    return result;
}

QList<uint> TerminalChannelManager::getSesToDoc(uint kind)
{
    QList<uint> ids;
    for (auto it = sessionChannels.cbegin(); it != sessionChannels.cend(); ++it) {
        TerminalChannel* p = it.value();
        if (!p || p->isEavesdrop() || p->isIntercept() || p->isDocumentationTarget() || isShortdocFile(p))
            continue;
        const ZURV::ButtonLogicState state = p->logicState();
        const bool waitingWithMedia = state == ZURV::LogicWSA &&
                                      (p->lastStatus.sigStatus == CS_OUTGOING || p->lastStatus.sigStatus == CS_OUTGOING_FREE) &&
                                      p->lastStatus.mediaStatus == CS_UP;
        if ((state != ZURV::LogicS && !waitingWithMedia) || p->isOnHold())
            continue;
        if (p->kind == CT_SIP && (kind == 0 || kind == 2)) {
            ids << it.key();
            ids += listenerChannelSessions(p, p->activeSubchannelId(true));
        } else if (isRadioKind(p) && (kind == 0 || kind == 1)) {
            const uint rxSession = channelSessionId(p, false, true);
            if (p->logicStateRx() == ZURV::LogicM && rxSession && !(p->isBssOn() && !p->radioBssActive()))
                ids << rxSession;
            if (p->logicStatePtt() == ZURV::LogicM && !p->radioToTelSingle())
                ids << channelSessionId(p, false, false);
        }
    }
    QList<uint> kept;
    for (uint id : ids) {
        if (!id || kept.contains(id))
            continue;
        TerminalChannel* c = sessionChannels.value(id, nullptr);
        if (!c || c->isEavesdrop() || c->isIntercept() || c->isDocumentationTarget() || isShortdocFile(c) ||
            c->powerSwitch() || c->bssSwitch())
            continue;
        kept << id;
    }
    log(QStringLiteral("DBG: getSesToDoc(%1): %2").arg(kind).arg(idsText(kept)));
    return kept;
}

void TerminalChannelManager::updateEavesdroppersAndDocumentors()
{
    if (mixUpdatesSuspended || !p1)
        return;
    // A documentor reached over the network ("rtp:", "rtsp:") is a file channel of that name:
    // it documents the calls as a line interface does.
    TerminalChannel* docO = deviceChannelByName(generalSettings.GDocO, true, QString());
    TerminalChannel* docR = deviceChannelByName(generalSettings.GDocR, true, QString());
    QList<TerminalChannel*> listeners = documentorChannels();
    listeners << docO << docR << docChannel1 << docChannel2;
    listeners.removeAll(nullptr);
    listeners = uniqueChannelList(listeners);
    for (int i = listeners.size() - 1; i >= 0; --i)
        if (!isUpStatus(listeners.at(i)))
            listeners.removeAt(i);
    TerminalChannel* roomDoc = deviceChannelByName(generalSettings.GDocRo, true, QString());

    for (TerminalChannel* es : listeners) {
        const uint esSession = channelSessionId(es, false, false);
        log(QStringLiteral("DBG: updateEavesdrop: es=%1").arg(esSession));
        // The sources es hears: the channels whose listener lists hold it.
        for (TerminalChannel* l : channelsMixedWith(es, 0)) {
            const bool device = l->kind == CT_VEXA || l->fileName == QLatin1String("gen");
            if (device) {
                if (generalSettings.GDocRoL > 0 && !generalSettings.GDocRo.isEmpty() &&
                    int(l->channelId) == generalSettings.GDocRoL && es == roomDoc)
                    continue;
                bool stays = false;
                // Whoever else hears that source keeps it connected.
                for (TerminalChannel* U : mixedChannels(l, 0)) {
                    log(QStringLiteral("DBG: updateEavesdrop: check disconnect eaves: clr=%1 cld=%2")
                            .arg(U->callerAddress(false, -1, false), U->calledAddress(false, -1, true)));
                    if (U->isMonitoringOnly() || U->isDocumentationTarget())
                        continue;
                    if ((isRadioKind(U) && U->logicStatePtt() == ZURV::LogicM) || U->kind == CT_SIP ||
                        (U->fileName.startsWith(QLatin1String("alarm_out_")) &&
                         U->calledAddress(false, -1, true) == QLatin1String("recorder"))) {
                        stays = true;
                        break;
                    }
                }
                if (stays)
                    continue;
                log(QStringLiteral("DBG: updateEavesdrop: '%1' -> disconnect eaves").arg(l->deviceName()));
                p1->sendMuxChannel(p1->nextCommandId(), channelSessionId(l, false, false),
                                            {P1MuxEntry{esSession, 0}}, 2);
            } else {
                if (!isRadioKind(l))
                    continue;
                if (l->logicStateRx() == ZURV::LogicM && (!l->isBssOn() || l->radioBssActive()))
                    continue;
                log(QStringLiteral("DBG: updateEavesdrop: '%1' -> disconnect eaves").arg(l->title(true, true)));
                p1->sendMuxChannel(p1->nextCommandId(), channelSessionId(l, false, true),
                                            {P1MuxEntry{esSession, 0}}, 2);
            }
        }
    }

    auto levelOf = [](const TerminalChannel* c) {
        return c->heardPlayVolume();
    };
    const QList<uint> ste = getSesToDoc(0);
    for (TerminalChannel* es : documentorChannels()) {
        const uint esSession = channelSessionId(es, false, false);
        log(QStringLiteral("DBG: updateEavesdrop: es=%1, ste=%2").arg(esSession).arg(idsText(ste)));
        for (uint s : ste)
            p1->sendMuxChannel(p1->nextCommandId(), s, {P1MuxEntry{esSession, levelOf(es)}}, 1);
    }
    auto pass = [&](QList<TerminalChannel*> docs, uint kind, const char* what) {
        for (TerminalChannel* doc : docs) {
            if (!isUpStatus(doc))
                continue;
            const uint docSession = channelSessionId(doc, false, false);
            const QList<uint> std = getSesToDoc(kind);
            log(QStringLiteral("DBG: updateEavesdrop: %1=%2, std=%3").arg(QLatin1String(what)).arg(docSession).arg(idsText(std)));
            for (uint s : std)
                p1->sendMuxChannel(p1->nextCommandId(), s, {P1MuxEntry{docSession, levelOf(doc)}}, 1);
        }
    };
    pass({docO, docChannel1}, 2, "ods");
    pass({docR, docChannel2}, 1, "rds");
}

void TerminalChannelManager::updateRoomDocumentor()
{
    if (generalSettings.GDocRoL < 0 || generalSettings.GDocRo.isEmpty())
        return;
    log(QStringLiteral("DBG: updateRoomDocumentor(%1, %2)").arg(generalSettings.GDocRoL).arg(generalSettings.GDocRo));
    // The room microphone (only while it is up) into the room's documentation line.
    muxSetListener(findDeviceChannel(generalSettings.GDocRoL, 0), findDeviceChannelByName(generalSettings.GDocRo, QString()),
                   false, false, 0, -127.0f);
}

// ---- conferences -----------------------------------------------------------------------------------

void TerminalChannelManager::updateConferenceOfChannel(TerminalChannel* channel, bool dropDevices)
{
    if (!channel)
        return;
    ConferenceManager* manager = ConferenceManager::instance();
    const int id = channel->conferenceId();
    const bool exists = id > 0 && manager->hasConference(id);
    const bool operatorIn = id == manager->activeConference() || (exists && manager->hasOperator(id));
    log(QStringLiteral("CONF: upd conf=%1 ch=%2").arg(id).arg(channel->title(true, true)));
    TerminalChannel* play = nullptr;
    TerminalChannel* talk = nullptr;
    if (operatorIn) {
        const ChannelDeviceSettings devices = readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
        play = findDeviceChannel(devices.playDeviceId, 1);
        talk = findDeviceChannel(devices.talkDeviceId, 2);
    }
    if (exists) {
        if (dropDevices) {
            for (TerminalChannel* d : deviceChannels(false)) {
                if (mixedChannels(channel, 0).contains(d))
                    muxChannelToChannel(channel, d, 2, true, true, -127.0f, 0);
                if (channelsMixedWith(channel, 0).contains(d))
                    muxChannelToChannel(d, channel, 2, false, false, -127.0f, 0);
            }
        }
        const QList<TerminalChannel*> members = conferenceMembers(id, {});
        for (TerminalChannel* m : members) {
            QList<TerminalChannel*> others = members;
            others.removeAll(m);
            if (m->isMuted()) {
                muxChannel2(m, {}, 0, true, true, -127.0f, 0);
            } else {
                QList<TerminalChannel*> listeners = others;
                if (play)
                    listeners << play;
                muxChannel2(m, listeners, 1, true, true, -127.0f, 0);
            }
            QList<TerminalChannel*> sources = others;
            if (talk)
                sources << talk;
            for (TerminalChannel* source : sources)
                muxChannelToChannel(source, m, source->isMuted() ? 2 : 1, true, false, -127.0f, 0);
        }
    } else {
        muxChannel2(channel, {}, 0, true, true, -127.0f, 0);
        for (TerminalChannel* heard : channelsMixedWith(channel, 0))
            muxChannelToChannel(heard, channel, 2, true, false, -127.0f, 0);
    }
}

// The older conference form: the channel carries the conference mark itself and one bulk remix
// follows the additions made within the timer's 200 ms.
void TerminalChannelManager::addChanToConference_Legacy(TerminalChannel* channel)
{
    if (!channel)
        return;
    channel->setConfOn(true);
    conferenceUpdateTimer->start();
}

void TerminalChannelManager::updateConference()
{
    if (mixUpdatesSuspended)
        return;
    const QList<TerminalChannel*> calls = conferenceCalls(true);
    log(QStringLiteral("CONF: chcount=%1").arg(calls.size()));
    const ChannelDeviceSettings devices = readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
    TerminalChannel* handset = handsetChannel();
    TerminalChannel* play = findDeviceChannel(handset ? int(handset->channelId) : devices.playDeviceId, 1);
    TerminalChannel* talk = findDeviceChannel(handset ? int(handset->channelId) : devices.talkDeviceId, 2);
    for (TerminalChannel* c : calls) {
        QList<TerminalChannel*> others = calls;
        others.removeAll(c);
        muxChannel2(c, others, 1, true, true, -127.0f, 0);
        for (TerminalChannel* o : others)
            muxChannelToChannel(o, c, 1, true, false, -127.0f, 0);
        if (play)
            muxChannelToChannel(c, play, 1, true, true, devices.playValue, 1);
        if (talk)
            muxChannelToChannel(talk, c, 1, false, false, devices.talkValue, 1);
    }
    if (!calls.isEmpty())
        pauseAllEavesdropperChildChannels();
}

void TerminalChannelManager::setOperatorInConference(int conferenceId, bool on)
{
    log(QStringLiteral("CONF: upd oper conf=%1 mux=%2").arg(conferenceId).arg(on ? QStringLiteral("ON") : QStringLiteral("OFF")));
    ConferenceManager::instance()->setOperatorIn(conferenceId, on);
    const ChannelDeviceSettings devices = readChannelDeviceSettings(QStringLiteral("{CONFERENCE}"));
    TerminalChannel* play = findDeviceChannel(devices.playDeviceId, 1);
    TerminalChannel* talk = findDeviceChannel(devices.talkDeviceId, 2);
    if (on && ConferenceManager::instance()->hasConference(conferenceId)) {
        QList<TerminalChannel*> members = conferenceMembers(conferenceId, {});
        members.removeAll(play);
        members.removeAll(talk);
        if (talk)
            muxChannel2(talk, members, 1, false, false, devices.talkValue, 1);
        if (play)
            for (TerminalChannel* m : members)
                if (!m->isMuted())
                    muxChannelToChannel(m, play, 1, true, true, devices.playValue, 1);
        return;
    }
    // Out of the conference: only the conference members leave the operator's devices; the
    // radios and calls that these devices serve on their own keep their mixes.
    auto isMember = [](const TerminalChannel* c) {
        return c->conferenceId() > 0 || (c->parentChannel && c->parentChannel->conferenceId() > 0);
    };
    if (play)
        for (TerminalChannel* heard : channelsMixedWith(play, 0))
            if (isMember(heard))
                muxChannelToChannel(heard, play, 2, true, true, -127.0f, 0);
    if (talk) {
        QList<TerminalChannel*> members;
        for (TerminalChannel* c : channelList())
            if (c != talk && c != play && isMember(c) && channelSessionId(c, true, false))
                members << c;
        if (!members.isEmpty())
            muxChannel2(talk, members, 2, false, false, -127.0f, 0);
    }
}

// ---- the hold button -------------------------------------------------------------------------

bool TerminalChannelManager::holdCurrentCall(bool checkOnly)
{
    int held = 0;
    QList<TerminalChannel*> heldHere;
    for (TerminalChannel* c : channelList()) {
        // Alarm, inspection and simplex calls are not the operator's to park.
        if (c->kind != CT_SIP || c->isEavesdrop() || c->isIntercept() || c->isRtpChannel() ||
            c->logicState() != ZURV::LogicS || (c->parentChannel && !c->isSessionChannel) || c->alarmCall ||
            c->alarmCallback || c->inspection || c->isSimplexSession())
            continue;
        if (!c->isOnHold()) {
            if (checkOnly)
                return true;
            holdOn(c);
            ++held;
        } else if (c->isOnHoldLocally()) {
            if (checkOnly)
                return true;
            heldHere << c;
        }
    }
    if (held > 0 || heldHere.isEmpty())
        return held > 0;
    std::stable_sort(heldHere.begin(), heldHere.end(), sessionStartLess);
    holdOff(heldHere.first());
    return true;
}

// ---- devices shown after a mixer change ------------------------------------------------------------

void TerminalChannelManager::on_mixerAffectedSessions(P1MuxList sessions)
{
    TerminalChannel* device = senderChannel();
    if (!device)
        return;
    QList<uint> ids;
    for (const P1MuxEntry& e : sessions)
        ids << e.session;
    log(QStringLiteral("Vexa mixerAffectedSessions(%1) -> %2").arg(idsText(ids), device->calledAddress(false, -1, true)));
    for (uint s : ids) {
        TerminalChannel* c = channelBySession(0, s);
        if (!c)
            continue;
        QMap<uint, QString> heard;
        QMap<uint, QString> hearing;
        mixedDeviceMaps(c, &hearing, &heard);
        c->setMuxedVexas(hearing, heard);
    }
}

namespace {

QString shortDeviceName(const QString& name)
{
    for (const char* marker : {"~audio-hand~", "~audio-head~", "~audio-mic~", "~audio-speaker~", "~audio-rec~"})
        if (name.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return audioDeviceKindName(name);
    return getVexaInternalName(name);
}

} // namespace

void TerminalChannelManager::mixedDeviceMaps(TerminalChannel* channel, QMap<uint, QString>* receive,
                                             QMap<uint, QString>* transmit) const
{
    for (TerminalChannel* d : mixedChannels(channel, channel->activeSubchannelIdRx(true, true)))
        if (d->isDeviceChannel() && !d->deviceName().isEmpty())
            receive->insert(d->channelId, shortDeviceName(d->deviceName()));
    for (TerminalChannel* d : channelsMixedWith(channel, channel->activeSubchannelId(true)))
        if (d->isDeviceChannel() && !d->deviceName().isEmpty())
            transmit->insert(d->channelId, shortDeviceName(d->deviceName()));
}

void TerminalChannelManager::showMixedDevices(TerminalChannel* channel)
{
    if (mixUpdatesSuspended || channel->powerSwitch() ||
        !(channel->kind == CT_RADIO || channel->kind == CT_SIP || channel->kind == CT_SIP_RADIO ||
          channel->kind == CT_ED137))
        return;
    QMap<uint, QString> receive;
    QMap<uint, QString> transmit;
    mixedDeviceMaps(channel, &receive, &transmit);
    if (channel->isSessionChannel && channel->parentChannel) {
        log(QStringLiteral("TIME: MuxCmd->Muxed: %1").arg(takeTiming(channel)));
        channel->parentChannel->setMuxedVexas(receive, transmit);
    } else {
        channel->setMuxedVexas(receive, transmit);
    }
}

// ---- device assignments ------------------------------------------------------------------------

// The device a channel was given: the default one for -1, else exactly that device.
TerminalChannel* TerminalChannelManager::assignedDevice(int id, int kind) const
{
    if (id == -1)
        return findDeviceChannel(-1, kind);
    TerminalChannel* device = channelById(id);
    return device && device->isDeviceChannel() ? device : nullptr;
}

bool TerminalChannelManager::passAssignmentToBssGroup(TerminalChannel* channel, int newId, bool listener)
{
    if (!isRadioKind(channel) || !channel->isBssOn())
        return true;
    if (channel->bssSwitch()) {
        for (TerminalChannel* member : radioGroupChannels(channel->radioGroupID(), channel))
            if (member->isPowerOn(0)) {
                if (listener)
                    member->setVexaListener(newId);
                else
                    member->setVexaTalker(newId);
            }
        return false;
    }
    return channel->radioBssActive();
}

void TerminalChannelManager::showChannelDevices(TerminalChannel* channel)
{
    QMap<uint, QString> listeners;
    QMap<uint, QString> talkers;
    if (TerminalChannel* l = findDeviceChannel(channel->vexaListener(), 1))
        listeners.insert(l->channelId, l->deviceDisplayName());
    if (TerminalChannel* t = findDeviceChannel(channel->vexaTalker(), 2))
        talkers.insert(t->channelId, t->deviceDisplayName());
    channel->setMuxedVexas(listeners, talkers);
}

void TerminalChannelManager::on_channelTalkerAssignmentChanged(P1CID oldId, P1CID newId)
{
    TerminalChannel* channel = senderChannel();
    if (!channel || channel->isEavesdrop())
        return;
    log(OnePass(QStringLiteral("Ch '%1' T %2 > %3"), channel->title(true, true), int(oldId), int(newId)));
    if (!passAssignmentToBssGroup(channel, int(newId), false))
        return;
    TerminalChannel* owner = !channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    if (channelSessionId(owner, false, false) && channel->logicState() == ZURV::LogicS) {
        TerminalChannel* oldDevice = findDeviceChannel(int(oldId), 2);
        TerminalChannel* newDevice = assignedDevice(int(newId), 2);
        if (oldDevice && oldDevice != newDevice)
            muxChannelToChannel(oldDevice, channel, 2, false, false, -127.0f, 0);
        if (isUpStatus(newDevice) && (!isRadioKind(channel) || channel->logicStatePtt() == ZURV::LogicM))
            muxChannelToChannel(newDevice, channel, 1, false, false, -127.0f, 0);
    }
    if (channel->hasCircularList())
        showChannelDevices(channel);
}

void TerminalChannelManager::on_channelListenerAssignmentChanged(P1CID oldId, P1CID newId)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    log(OnePass(QStringLiteral("Ch '%1' L %2 > %3"), channel->title(true, true), int(oldId), int(newId)));
    if (channel->buttonID() == QLatin1String("{EAVESDROP}")) {
        const QList<TerminalChannel*> eavesdroppers = eavesdroppingChannels();
        log(QStringLiteral("Eavesdropper listener assignment changing for %1 chans....").arg(eavesdroppers.size()));
        for (TerminalChannel* e : eavesdroppers)
            e->setVexaListener(int(newId));
        return;
    }
    if (!passAssignmentToBssGroup(channel, int(newId), true))
        return;
    TerminalChannel* owner = !channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    if (!channelSessionId(owner, false, false) || channel->logicState() != ZURV::LogicS)
        return;
    showChannelDevices(channel);
    QList<TerminalChannel*> listeners;
    TerminalChannel* newDevice = assignedDevice(int(newId), 1);
    if (isUpStatus(newDevice))
        listeners << newDevice;
    listeners << muxPairA << muxPairB;
    listeners.removeAll(nullptr);
    listeners += extraListeners(listeners);
    if (TerminalChannel* oldDevice = findDeviceChannel(int(oldId), 1))
        if (oldDevice != newDevice && !listeners.contains(oldDevice))
            muxChannelToChannel(channel, oldDevice, 2, true, true, -127.0f, 0);
    muxChannel2(channel, uniqueChannelList(listeners), 1, true, true, -127.0f, 0);
}

void TerminalChannelManager::on_channelMuteStateChanged(bool muted)
{
    TerminalChannel* channel = senderChannel();
    if (!channel)
        return;
    updateConferenceOfChannel(channel, false);
    emit muteStateChanged(channel, muted);
}

void TerminalChannelManager::muxToListenerDevice(TerminalChannel* channel, bool flag, int option, float level)
{
    Q_UNUSED(flag)
    if (!channel || !channelSessionId(channel, true, true))
        return;
    TerminalChannel* owner = !channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    TerminalChannel* device = findDeviceChannel(owner->vexaListener(), 1);
    const uint deviceSession = channelSessionId(device, false, false);
    if (!deviceSession || !channel->mixedSessions(channel->activeSubchannelIdRx(true, true)).contains(deviceSession))
        return;
    muxChannelToChannel(channel, device, 1, true, true, level, option);
}

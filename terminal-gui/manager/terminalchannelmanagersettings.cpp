// The operator's device settings of the manager.
#include "manager/terminalchannelmanager.h"

#include <QDateTime>

#include <algorithm>

#include "core/devicepriority.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "manager/logtexts.h"
#include "manager/operativesetup.h"
#include "zurvbutton.h"

using namespace P1Protocol;

namespace {

// Device ids: "no device" is stored as -1 or, by the single-device savers, as its unsigned
// form 4294967295; both read back as -1 so that the choice survives a reload.
bool parseDeviceId(const QString& text, int* id)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok) {
        *id = value;
        return true;
    }
    if (text.toUInt(&ok) == 4294967295u && ok) {
        *id = -1;
        return true;
    }
    return false;
}

bool parseFloat(const QString& text, float* value)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    if (ok)
        *value = v;
    return ok;
}

QString gText(float value)
{
    return QString::number(double(value), 'g', 6);
}

} // namespace

void TerminalChannelManager::loadOperativeSetup()
{
    delete operativeSetup;
    operativeSetup = new COperativeSetup(COperativeSetup::fileNameForOperator(currentOperatorId));
    // The signal levels and switches are the operator's own, like the device volumes.
    reloadAcousticSignals();
    for (TerminalChannel* device : deviceChannels(false))
        applyDeviceVolumes(device->fileName, device);
    on_displayBrightnessAvailable();
}

QString TerminalChannelManager::channelKey(TerminalChannel* channel) const
{
    if (!channel)
        return QString();
    if (channel->isDeviceChannel())
        return channel->fileName;
    return channel->widget ? channel->widget->property("buttonID").toString() : QString();
}

ChannelDeviceSettings TerminalChannelManager::readChannelDeviceSettings(const QString& key) const
{
    ChannelDeviceSettings s;
    if (!operativeSetup)
        return s;
    const auto value = [this, &key](const char* name, bool* found = nullptr) {
        return operativeSetup->value(key, QLatin1String(name), found);
    };
    parseDeviceId(value("talk-device-id"), &s.talkDeviceId);
    parseDeviceId(value("play-device-id"), &s.playDeviceId);
    bool ok = false;
    s.muteIn = value("mute-in").toInt(&ok) == 1 && ok;
    const int evid = value("in-evid").toInt(&ok);
    s.inEvid = ok ? evid : 0;
    s.pttDeviceList = value("ptt-device-list");
    s.pttButtonList = value("ptt-button-list");
    parseFloat(value("talk-value"), &s.talkValue);
    parseFloat(value("play-value"), &s.playValue);
    return s;
}

void TerminalChannelManager::saveChannelDevices(const QString& key, const ChannelDeviceSettings& s)
{
    if (!operativeSetup)
        return;
    operativeSetup->setValue(key, QStringLiteral("play-device-id"), QString::number(s.playDeviceId));
    operativeSetup->setValue(key, QStringLiteral("talk-device-id"), QString::number(s.talkDeviceId));
    operativeSetup->setValue(key, QStringLiteral("play-value"), gText(s.playValue));
    operativeSetup->setValue(key, QStringLiteral("talk-value"), gText(s.talkValue));
}

void TerminalChannelManager::applyChannelDeviceSettings(ZURVButton* button, TerminalChannel* channel, bool reset)
{
    if (!button || !operativeSetup)
        return;
    const QString key = button->buttonID();
    int id = -1;
    if (parseDeviceId(operativeSetup->value(key, QStringLiteral("talk-device-id")), &id))
        button->setVexaTalker(id);
    else if (reset)
        button->setVexaTalker(-1);
    bool found = false;
    QString play = operativeSetup->value(key, QStringLiteral("play-device-id"), &found);
    if (!found)
        play = operativeSetup->value(key, QStringLiteral("acoustic-device"));
    if (parseDeviceId(play, &id))
        button->setVexaListener(id);
    else if (reset)
        button->setVexaListener(-1);
    const QString pttList = operativeSetup->value(key, QStringLiteral("ptt-device-list"), &found);
    if (found && !pttList.isEmpty())
        button->setVexaPttList(pttList.split(QLatin1Char(','), Qt::SkipEmptyParts));
    else if (reset)
        button->setVexaPttList(QStringList());
    const QString pttButtons = operativeSetup->value(key, QStringLiteral("ptt-button-list"), &found);
    if (found)
        button->setVexaPttButtonList(pttButtons);
    else if (reset)
        button->setVexaPttButtonList(QString());
    bool ok = false;
    const int mute = operativeSetup->value(key, QStringLiteral("mute-in")).toInt(&ok);
    if (ok || reset) {
        button->setMuteIncomingCall(ok && mute == 1);
        button->update();
    }
    if (channel) {
        float value = 0;
        if (parseFloat(operativeSetup->value(key, QStringLiteral("talk-value")), &value) || reset)
            channel->talkVolume = value;
        value = 0;
        if (parseFloat(operativeSetup->value(key, QStringLiteral("play-value")), &value) || reset)
            channel->playVolume = value;
        const int evid = operativeSetup->value(key, QStringLiteral("in-evid")).toInt(&ok);
        if (ok || reset)
            channel->incomingVoiceEvent = ok ? evid : 0;
    }
}

void TerminalChannelManager::applyRadioDeviceSettings(QObject* radio, TerminalChannel* channel)
{
    if (!radio || !operativeSetup)
        return;
    const QString key = radio->property("buttonID").toString();
    int id = -1;
    if (parseDeviceId(operativeSetup->value(key, QStringLiteral("talk-device-id")), &id))
        radio->setProperty("vexaTalker", id);
    if (parseDeviceId(operativeSetup->value(key, QStringLiteral("play-device-id")), &id))
        radio->setProperty("vexaListener", id);
    bool found = false;
    const QString pttList = operativeSetup->value(key, QStringLiteral("ptt-device-list"), &found);
    if (found && !pttList.isEmpty())
        radio->setProperty("vexaPttList", pttList.split(QLatin1Char(','), Qt::SkipEmptyParts));
    const QString pttButtons = operativeSetup->value(key, QStringLiteral("ptt-button-list"), &found);
    if (found)
        radio->setProperty("vexaPttButtonList", pttButtons);
    if (channel)
        applyDeviceVolumes(key, channel);
}

void TerminalChannelManager::applyDeviceVolumes(const QString& key, TerminalChannel* channel)
{
    if (!channel || !operativeSetup)
        return;
    parseFloat(operativeSetup->value(key, QStringLiteral("talk-value")), &channel->talkVolume);
    parseFloat(operativeSetup->value(key, QStringLiteral("play-value")), &channel->playVolume);
}

void TerminalChannelManager::saveTalkVolume(TerminalChannel* channel)
{
    if (!channel || !operativeSetup)
        return;
    const QString value = gText(channel->talkVolume);
    const QString volumeText = QString::number(double(channel->talkVolume), 'f', 1);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (channel->isDeviceChannel()) {
        operativeSetup->setValue(channel->fileName, QStringLiteral("talk-value"), value);
        if (p1)
            p1->sendOperatorAction(167, channel->deviceDisplayName(), volumeText, 0, channel->channelId, quint64(now));
        return;
    }
    if (!channel->widget)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("talk-value"), value);
    if (p1)
        p1->sendOperatorAction(167, channel->title(true, true), volumeText, 0, channel->channelId, quint64(now));
    if (channelSessionId(channel, false, false)) {
        if (channel->kind != CT_RADIO || channel->logicStatePtt() == ZURV::LogicM)
            muxChannelToChannel(findDeviceChannel(channel->vexaTalker(), 2), channel, 1, false, false, -127.0f, 0);
    } else if (channel->kind == CT_RADIO && channel->bssSwitch()) {
        // A BSS group keys through its active receiver: remix whichever member transmits.
        for (TerminalChannel* member : radioGroupChannels(channel->radioGroupID(), nullptr))
            if (!member->bssSwitch() && member->isPowerOn(0) && member->radioBssActive() &&
                member->logicStatePtt() == ZURV::LogicM)
                remixTalkDevice(member, 0, 0, -127.0f);
    }
}

void TerminalChannelManager::savePlayVolume(TerminalChannel* channel)
{
    if (!channel || !operativeSetup)
        return;
    const QString key = channelKey(channel);
    if (key.isEmpty())
        return;
    const float volume = channel->selfListening() ? channel->acousticVolume : channel->playVolume;
    operativeSetup->setValue(key, QStringLiteral("play-value"), gText(volume));
    if (p1)
        p1->sendOperatorAction(166, channel->title(true, true), QString::number(double(volume), 'f', 1), 0,
                                        channel->channelId, quint64(QDateTime::currentMSecsSinceEpoch()));
    if (channel->buttonID() == QLatin1String("{EAVESDROP}")) {
        const QList<TerminalChannel*> eavesdroppers = eavesdroppingChannels();
        log(QStringLiteral("Eavesdropper listener volume changing for %1 chans....").arg(eavesdroppers.size()));
        for (TerminalChannel* e : eavesdroppers) {
            e->playVolume = channel->playVolume;
            muxToListenerDevice(e, false, 0, -127.0f);
        }
        return;
    }
    // A device's own volume counts in every mix into it; only a call or radio is mixed again here.
    if (!channel->isDeviceChannel())
        muxToListenerDevice(channel, isRadioKind(channel), 0, -127.0f);
}

void TerminalChannelManager::savePlayDevice(TerminalChannel* channel)
{
    if (!channel || !channel->widget || !operativeSetup)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("play-device-id"),
                             QString::number(quint32(channel->vexaListener())));
    reportOperatorAction(163, channel, deviceNameById(channel->vexaListener()));
}

void TerminalChannelManager::saveTalkDevice(TerminalChannel* channel)
{
    if (!channel || !channel->widget || !operativeSetup)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("talk-device-id"),
                             QString::number(quint32(channel->vexaTalker())));
    reportOperatorAction(164, channel, deviceNameById(channel->vexaTalker()));
}

namespace {

const char* const deviceKeys[] = {"talk-device-id", "play-device-id", "ptt-device-list", "ptt-button-list",
                                  "mute-in",        "in-evid",        "talk-value",      "play-value"};

const char* const pseudoGroups[] = {"{INDIRECT_CALL_BUTTON}", "{DIALER_DIAL_BUTTON}", "{CONFERENCE}", "{SHORTDOC}",
                                    "{EAVESDROP}"};

} // namespace

void TerminalChannelManager::reportOperatorAction(uchar action, TerminalChannel* channel, const QString& address)
{
    if (p1)
        p1->sendOperatorAction(action, channel->title(true, true), address, 0, channel->channelId,
                                        quint64(QDateTime::currentMSecsSinceEpoch()));
}

void TerminalChannelManager::resetOperativeSettings()
{
    if (!operativeSetup)
        return;
    const QList<TerminalChannel*> all = channelList();
    QMap<int, QString> usable;
    getVexaChannelsInfo(usable);
    for (TerminalChannel* channel : all) {
        const QString group = channel->widget ? channel->widget->property("buttonID").toString() : QString();
        if (!group.isEmpty())
            for (const char* key : deviceKeys)
                operativeSetup->remove(group, QLatin1String(key));
        if (channel->isDeviceChannel())
            continue;
        // Back to the devices, PTT lists and mute mark the panel configured for the channel.
        channel->restoreOriginalDevices();
        QMap<int, QString> info = usable;
        QMap<int, QString> own;
        channelDevicesInfo(own, channel);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            info.insert(it.key(), it.value());
        channel->setVexaChannelsInfo(info);
    }
    for (const char* group : pseudoGroups)
        for (const char* key : deviceKeys)
            operativeSetup->remove(QLatin1String(group), QLatin1String(key));
    operativeSetup->setValue(QStringLiteral("{CONFERENCE}"), QStringLiteral("play-device-id"),
                             QString::number(defaultPlayDeviceIds.value(0, -1)));
    operativeSetup->setValue(QStringLiteral("{CONFERENCE}"), QStringLiteral("talk-device-id"),
                             QString::number(defaultTalkDeviceIds.value(0, -1)));
    log(QStringLiteral("CONFIG: resetOperativeSettings -> %1 channels").arg(all.size()));
    refreshVexaButtonColours(0);
}

void TerminalChannelManager::saveMuteIncoming(TerminalChannel* channel)
{
    const QString group = channelKey(channel);
    if (group.isEmpty() || !operativeSetup)
        return;
    operativeSetup->setValue(group, QStringLiteral("mute-in"), QString::number(channel->muteIncomingCall() ? 1 : 0));
    if (channel->alerting())
        ringFollowsButton(channel);
}

void TerminalChannelManager::saveIncomingVoiceEvent(TerminalChannel* channel)
{
    const QString group = channelKey(channel);
    if (group.isEmpty() || !operativeSetup)
        return;
    operativeSetup->setValue(group, QStringLiteral("in-evid"), QString::number(channel->incomingVoiceEvent));
    if (channel->alerting())
        ringFollowsButton(channel);
}

void TerminalChannelManager::ringFollowsButton(TerminalChannel* button)
{
    // A button that rings now rings, or falls silent, with its new setting at once.
    const int event = incomingCallEventId(button);
    if (!button->muteIncomingCall())
        playAcousticSignal(event, false);
    // Any ring signal no audible call wants any more is taken off the operator's devices.
    for (const CAcousticVoice& voice : qAsConst(acousticSignals)) {
        const bool ring = voice.eventId == 6 || (voice.eventId >= 12 && voice.eventId <= 25);
        if (ring && (voice.eventId != event || button->muteIncomingCall()) &&
            alertingCallCount(true, true, voice.eventId) == 0)
            muxAcousticSignal(voice.eventId, false);
    }
}

void TerminalChannelManager::savePttDeviceList(TerminalChannel* channel)
{
    const QString group = channelKey(channel);
    if (group.isEmpty() || !operativeSetup)
        return;
    const QStringList list = channel->vexaPttList();
    operativeSetup->setValue(group, QStringLiteral("ptt-device-list"), list.join(QLatin1Char(',')));
    reportOperatorAction(165, channel, deviceListText(list, channel));
}

void TerminalChannelManager::savePttButtonList(TerminalChannel* channel)
{
    const QString group = channelKey(channel);
    if (group.isEmpty() || !operativeSetup)
        return;
    operativeSetup->setValue(group, QStringLiteral("ptt-button-list"), channel->vexaPttButtonList());
    reportOperatorAction(165, channel, deviceListText(channel->vexaPttList(), channel));
}

void TerminalChannelManager::remixTalkDevice(TerminalChannel* channel, int mode, int value, float level)
{
    if (!channel || !channelSessionId(channel, false, false))
        return;
    TerminalChannel* owner = channel->isSessionChannel && channel->parentChannel ? channel->parentChannel : channel;
    muxChannelToChannel(findDeviceChannel(owner->vexaTalker(), 2), channel, 1, (mode & 0xFF) != 0, mode != 0, level,
                        value);
}

QString TerminalChannelManager::deviceNameById(int id) const
{
    TerminalChannel* device = id < 0 ? nullptr : channels.value(id, nullptr);
    return device ? device->deviceDisplayName() : QString();
}

QString TerminalChannelManager::deviceListText(const QStringList& ids, TerminalChannel* channel) const
{
    QStringList parts;
    for (const QString& idText : ids) {
        bool ok = false;
        const int id = idText.toInt(&ok);
        const QString name = ok ? deviceNameById(id) : QString();
        if (name.isEmpty())
            continue;
        QStringList buttons;
        if (channel)
            for (uchar b : channel->vexaPttButtonList(uint(id), true))
                buttons << QString::number(b);
        parts << (buttons.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, buttons.join(QLatin1Char(','))));
    }
    return parts.join(QLatin1Char(','));
}

void TerminalChannelManager::getVexaChannelsInfo(QMap<int, QString>& info) const
{
    for (TerminalChannel* device : deviceChannels(false)) {
        if (device->lastStatus.sigStatus != CS_UP)
            continue;
        const QString name = device->deviceDisplayName();
        if (!name.isEmpty())
            info.insert(int(device->channelId), name);
    }
}

void TerminalChannelManager::devicesInfo(QMap<int, QString>& info, int listener, int talker,
                                         const QStringList& pttList) const
{
    const QString play = deviceNameById(listener);
    if (!play.isEmpty())
        info.insert(-3, play);
    const QString talk = deviceNameById(talker);
    if (!talk.isEmpty())
        info.insert(-4, talk);
    QStringList named;
    for (const QString& id : pttList) {
        bool ok = false;
        const QString name = deviceNameById(id.toInt(&ok));
        if (ok && !name.isEmpty())
            named << name;
    }
    if (!named.isEmpty())
        info.insert(-5, named.size() > 1 ? QStringLiteral("*") : named.first());
}

void TerminalChannelManager::channelDevicesInfo(QMap<int, QString>& info, TerminalChannel* channel) const
{
    if (channel)
        devicesInfo(info, channel->vexaListener(), channel->vexaTalker(), channel->vexaPttList());
}

void TerminalChannelManager::buttonDevicesInfo(QMap<int, QString>& info, const ZURVButton* button) const
{
    if (button)
        devicesInfo(info, button->vexaListener(), button->vexaTalker(), button->vexaPttList());
}

QList<TerminalChannel*> TerminalChannelManager::activeDeviceChannels() const
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* device : deviceChannels(false))
        if (device->logicState() == ZURV::LogicS && device->lastStatus.sigStatus == CS_UP)
            result << device;
    std::stable_sort(result.begin(), result.end(), deviceChannelLessThan);
    return result;
}

bool deviceChannelLessThan(const TerminalChannel* a, const TerminalChannel* b)
{
    if (!a || !b)
        return false;
    auto nameOf = [](const TerminalChannel* c) {
        const QString name = c->deviceName();
        return name.isEmpty() ? c->callerAddress(false, -1, false) : name;
    };
    const QString left = nameOf(a);
    const QString right = nameOf(b);
    const int pa = getVexaDisplayNamePriority(left);
    const int pb = getVexaDisplayNamePriority(right);
    if (pa != pb)
        return pa < pb;
    return left < right;
}

CAcousticVoice TerminalChannelManager::readAcousticSignal(int eventId, const QString& name)
{
    CAcousticVoice voice;
    voice.eventId = eventId;
    voice.name = name;
    if (!operativeSetup)
        return voice;
    const QString group = QStringLiteral("acoustic-signals");
    const QString n = QString::number(eventId);
    parseFloat(operativeSetup->value(group, n), &voice.level);
    const auto flag = [&](const QString& key, bool* value) {
        bool ok = false;
        const int v = operativeSetup->value(group, n + key).toInt(&ok);
        if (ok)
            *value = v != 0;
        return ok;
    };
    flag(QStringLiteral("muted"), &voice.muted);
    // Signal 3 is the press confirmation: its flags and the "NAC"/"NACR" switches are one value.
    const bool confirmation = eventId == 3;
    if (!flag(QStringLiteral("mutedg"), &voice.mutedG) && confirmation)
        voice.mutedG = !generalSettings.NAC;
    if (!flag(QStringLiteral("mutedr"), &voice.mutedR) && confirmation)
        voice.mutedR = !generalSettings.NACR;
    if (confirmation) {
        generalSettings.NAC = !voice.mutedG;
        generalSettings.NACR = !voice.mutedR;
    }
    flag(QStringLiteral("pref"), &voice.preferred);
    bool ok = false;
    const int device = operativeSetup->value(group, n + QStringLiteral("dev")).toInt(&ok);
    voice.device = ok ? device : -1;
    return voice;
}

int TerminalChannelManager::acousticSignalDevice(int eventId) const
{
    bool ok = false;
    const int device = operativeSetup ? operativeSetup->value(QStringLiteral("acoustic-signals"),
                                                              QStringLiteral("%1dev").arg(eventId)).toInt(&ok)
                                      : 0;
    return ok && device != 0 ? device : defaultPlayDeviceIds.value(0, -1);
}

QString TerminalChannelManager::miscValue(const QString& key) const
{
    return operativeSetup ? operativeSetup->value(QStringLiteral("misc"), key) : QString();
}

void TerminalChannelManager::setMiscValue(const QString& key, const QString& text)
{
    if (operativeSetup)
        operativeSetup->setValue(QStringLiteral("misc"), key, text);
}

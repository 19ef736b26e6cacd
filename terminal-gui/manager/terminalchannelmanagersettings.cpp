// The operator's device settings of the manager.
#include "manager/terminalchannelmanager.h"

#include <QDateTime>

#include "core/p1/terminalp1processor.h"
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
    for (TerminalChannel* device : deviceChannels(false))
        applyDeviceVolumes(device->fileName, device);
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
    s.inEventId = ok ? evid : 0;
    s.pttDeviceList = value("ptt-device-list").split(QLatin1Char(','), Qt::SkipEmptyParts);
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
        if (p1Processor)
            p1Processor->sendOperatorAction(167, channel->deviceDisplayName(), volumeText, 0, channel->channelId, quint64(now));
        return;
    }
    if (!channel->widget)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("talk-value"), value);
    if (p1Processor)
        p1Processor->sendOperatorAction(167, channel->title(true, true), volumeText, 0, channel->channelId, quint64(now));
    if (channelSessionId(channel, false, false) &&
        (channel->kind != CT_RADIO || channel->logicStatePtt() == ZURV::LogicM))
        muxChannelToChannel(findDeviceChannel(channel->vexaTalker(), 2), channel, 1, false, false, -127.0f, 0);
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
    if (p1Processor)
        p1Processor->sendOperatorAction(166, channel->title(true, true), QString::number(double(volume), 'f', 1), 0,
                                        channel->channelId, quint64(QDateTime::currentMSecsSinceEpoch()));
}

void TerminalChannelManager::savePlayDevice(TerminalChannel* channel)
{
    if (!channel || !channel->widget || !operativeSetup)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("play-device-id"),
                             QString::number(quint32(channel->vexaListener())));
    if (p1Processor) {
        TerminalChannel* device = channels.value(channel->vexaListener(), nullptr);
        p1Processor->sendOperatorAction(163, channel->title(true, true), device ? device->deviceDisplayName() : QString(),
                                        0, channel->channelId, quint64(QDateTime::currentMSecsSinceEpoch()));
    }
}

void TerminalChannelManager::saveTalkDevice(TerminalChannel* channel)
{
    if (!channel || !channel->widget || !operativeSetup)
        return;
    operativeSetup->setValue(channelKey(channel), QStringLiteral("talk-device-id"),
                             QString::number(quint32(channel->vexaTalker())));
    if (p1Processor) {
        TerminalChannel* device = channels.value(channel->vexaTalker(), nullptr);
        p1Processor->sendOperatorAction(164, channel->title(true, true), device ? device->deviceDisplayName() : QString(),
                                        0, channel->channelId, quint64(QDateTime::currentMSecsSinceEpoch()));
    }
}

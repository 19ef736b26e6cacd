#include "channel/terminalchannel.h"

#include "log/onepassargs.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "channel/terminalchannellocal.h"
#include "core/terminalshared.h"
#include "vexadevicehelpers.h"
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

namespace {

QStringList idTexts(const QVector<uint>& ids)
{
    QStringList list;
    for (uint id : ids)
        list << QString::number(id);
    return list;
}

} // namespace

// ---- device channels ---------------------------------------------------------------------------

bool TerminalChannel::isSpeaker() const
{
    return containsCi(calledAddress(false, -1, true), "Speaker");
}

bool TerminalChannel::isHandset() const
{
    return containsCi(calledAddress(false, -1, true), "Handset");
}

bool TerminalChannel::isHeadset() const
{
    const QString called = calledAddress(false, -1, true);
    return containsCi(called, "Headset") && !isVexaHeadsetSpeakerName(called);
}

bool TerminalChannel::isListenerDevice() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    int position = 0;
    if (isVexaDevice(called))
        return vexaListenerKind(called, &position);
    return hasAudioListenerMarker(called) || hasAudioListenerMarker(callerAddress(false, -1, false));
}

bool TerminalChannel::isTalkerDevice() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    int position = 0;
    if (isVexaDevice(called))
        return vexaTalkerKind(called, &position);
    return hasAudioTalkerMarker(called) || hasAudioTalkerMarker(callerAddress(false, -1, false));
}

bool TerminalChannel::isMicrophone() const
{
    if (!isDeviceChannel())
        return false;
    const QString called = calledAddress(false, -1, true);
    if (isVexaDevice(called))
        return containsCi(called, "Table_microphone") || containsCi(called, "Microphone");
    return containsCi(called, "~audio-mic~") || containsCi(callerAddress(false, -1, false), "~audio-mic~");
}

QString TerminalChannel::deviceName() const
{
    if (!isDeviceChannel())
        return QString();
    const QString called = calledAddress(false, -1, true);
    return called.isEmpty() ? callerAddress(false, -1, false) : called;
}

QString TerminalChannel::deviceDisplayName() const
{
    if (!isDeviceChannel())
        return QString();
    const QString name = deviceName();
    if (isVexaDevice(name) || hasAudioTalkerMarker(name) || hasAudioListenerMarker(name)
        || containsCi(name, "~audio-rec~"))
        return getVexaDisplayName(name, -1);
    return callerAddress(false, -1, false);
}

bool TerminalChannel::isAuxControl() const
{
    const QString name = deviceName();
    return containsCi(name, "Aux_Control_B") || containsCi(name, "Aux_Control_C");
}

bool TerminalChannel::isAuxControlB() const
{
    return containsCi(deviceName(), "Aux_Control_B");
}

bool TerminalChannel::isMHubControl() const
{
    return containsCi(deviceName(), "MHub_Control_3");
}

bool TerminalChannel::hasAuxPowerStatus() const
{
    const QString name = deviceName();
    return containsCi(name, "Aux_Control_B") || containsCi(name, "MHub_Control_3");
}

bool TerminalChannel::pttButtonsAllDown(const VexaButtonStatus& status) const
{
    const QString name = deviceName();
    const bool pedal = containsCi(name, "PTT_pedal_interface");
    if (!pedal && !containsCi(name, "MHub_Control_3"))
        return false;
    if (buttonStatusById.isEmpty())
        return !pedal;
    for (VexaButtonStatus copy : buttonStatusById) {
        if (status.id != 0xFF && status.id == copy.id)
            copy.flags = status.flags;
        if (!(copy.flags & 0x04))
            return false;
    }
    return true;
}

bool TerminalChannel::hasPttInputs(int n) const
{
    return (kind == P1Protocol::CT_VEXA || kind == P1Protocol::CT_AUDIO || kind == P1Protocol::CT_AUX_DEVICE) &&
           buttonStatusById.size() >= n;
}

bool TerminalChannel::isPttButtonSelectable(uchar buttonId) const
{
    const QString name = deviceName();
    if (!containsCi(name, "MHub_Control_3") && !containsCi(name, "PTT_pedal_interface"))
        return true;
    if (!buttonStatusById.contains(buttonId))
        return false;
    return !(buttonStatusById.value(buttonId).flags & 0x04);
}

// ---- free functions ----------------------------------------------------------------------------

QList<TerminalChannel*> uniqueChannelList(const QList<TerminalChannel*>& list)
{
    QList<TerminalChannel*> result;
    for (TerminalChannel* c : list)
        if (!result.contains(c))
            result << c;
    return result;
}

QStringList uniqueStringList(const QStringList& list)
{
    QStringList result;
    for (const QString& s : list)
        if (!result.contains(s))
            result << s;
    return result;
}

bool hasAudioTalkerMarker(const QString& name)
{
    return containsCi(name, "~audio-hand~") || containsCi(name, "~audio-head~") || containsCi(name, "~audio-mic~");
}

bool hasAudioListenerMarker(const QString& name)
{
    return containsCi(name, "~audio-hand~") || containsCi(name, "~audio-head~")
           || containsCi(name, "~audio-speaker~");
}

bool vexaListenerKind(const QString& name, int* position)
{
    *position = 0;
    if (!containsCi(name, "Headset") && !containsCi(name, "Handset") && !containsCi(name, "Speaker"))
        return false;
    *position = getVexaDevicePosition(name, false);
    return true;
}

bool vexaTalkerKind(const QString& name, int* position)
{
    *position = 0;
    if (!containsCi(name, "Headset") && !containsCi(name, "Handset") && !containsCi(name, "Table_microphone")
        && !containsCi(name, "Microphone"))
        return false;
    *position = getVexaDevicePosition(getVexaInternalName(name), false);
    return !isVexaHeadsetSpeakerName(name);
}

QString audioDeviceKindName(const QString& name)
{
    static const char* const markers[][2] = {{"~audio-hand~", "Handset"},
                                             {"~audio-head~", "Headset"},
                                             {"~audio-mic~", "Table_microphone"},
                                             {"~audio-speaker~", "Speaker"},
                                             {"~audio-rec~", "Line_interface"}};
    for (const auto& m : markers)
        if (containsCi(name, m[0]))
            return QString::fromLatin1(m[1]).toLower();
    return QStringLiteral("unknown");
}

QString getVexaDisplayName(const QString& name, int position)
{
    const QString key = QStringLiteral("getVexaDisplayName") + name + QString::number(position);
    const QString cached = displayNameCache.value(key);
    if (!cached.isEmpty())
        return cached;

    QString kindText;
    int number = -1;
    if (hasAudioTalkerMarker(name) || hasAudioListenerMarker(name) || containsCi(name, "~audio-rec~")) {
        kindText = audioDeviceKindName(name);
        number = position >= 0 ? position : getVexaDevicePosition(name, false);
    } else {
        static const QRegularExpression suffix(QStringLiteral("(_#(\\d+))$"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = suffix.match(name);
        if (m.hasMatch()) {
            kindText = name.toLower().left(m.capturedStart(1));
            bool ok = false;
            number = m.captured(2).toInt(&ok);
            if (!ok)
                number = -1;
        } else {
            kindText = name.toLower();
        }
    }
    auto tr = [](const char* text) { return QCoreApplication::translate("general", text); };
    QString text;
    if (kindText == QLatin1String("speaker"))
        text = tr("Динамик");
    else if (kindText == QLatin1String("handset"))
        text = tr("Трубка");
    else if (kindText == QLatin1String("headset") && number >= 5 && number <= 8) {
        text = tr("Гарнитурный динамик");
        number -= 4;
    } else if (kindText == QLatin1String("headset"))
        text = tr("Гарнитура");
    else if (kindText == QLatin1String("table_microphone") || kindText == QLatin1String("microphone"))
        text = tr("Микрофон");
    else if (kindText == QLatin1String("line_interface"))
        text = tr("Линия звукозаписи магнитофона");
    else if (kindText == QLatin1String("ptt_pedal_interface"))
        text = tr("Педаль");
    else if (kindText == QLatin1String("tangenta"))
        text = tr("Кнопочная панель");
    else if (kindText == QLatin1String("encoder"))
        text = tr("Регулятор");
    else if (kindText == QLatin1String("aux_control_b") || kindText == QLatin1String("aux_control_c")
             || kindText == QLatin1String("mhub_control_3"))
        text = tr("Мультихаб");
    else
        text = name;
    if (number > 0)
        text = OnePass(QStringLiteral("%1 #%2"), text, number);
    displayNameCache.insert(key, text);
    return text;
}

QString stringListToString(const QStringList& list)
{
    return list.join(QLatin1Char(','));
}

QString radioStationChannelIdsText(ZURVRadioStation* station)
{
    if (!station)
        return QString();
    return QStringLiteral("rx:") + idTexts(station->rxChannels).join(QLatin1Char(',')) + QStringLiteral(" tx:")
           + idTexts(station->txChannels).join(QLatin1Char(','));
}

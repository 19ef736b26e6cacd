// The operator's changes to the acoustic signals: the test playback and the saved settings.
#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "manager/operativesetup.h"
#include "manager/terminalchannelmanager.h"

namespace {
const QString signalGroup = QStringLiteral("acoustic-signals");
}

void TerminalChannelManager::setAcousticTestMode(bool on, int eventId)
{
    TerminalChannel* player = eventPlayerChannel(eventId);
    if (!player)
        return;
    // Each test plays the signal from its start, and ending it rewinds the file as silencing a
    // signal does: a signal played once would otherwise stay at its end, a looping one resume
    // where it stopped. Ending needs no device (it may have gone meanwhile).
    if (!on) {
        muxChannel2(player, {}, 0, false, false, -127.0f, 0);
        fileSeek(player, 0);
        return;
    }
    TerminalChannel* device = findDeviceChannel(acousticSignalDevice(eventId), 0);
    if (!device)
        return;
    fileSeek(player, 0);
    muxChannelToChannel(player, device, 0, false, false, -127.0f, 0);
}

void TerminalChannelManager::saveAcousticDevice(TerminalChannel* device, int eventId)
{
    if (!device)
        return;
    const int id = int(device->channelId);
    if (eventId == -1) {
        if (operativeSetup)
            operativeSetup->setValue(signalGroup, QStringLiteral("acoustic-device"), QString::number(id));
        if (!acousticSignals.isEmpty())
            acousticSignals.first().device = id;
        return;
    }
    if (operativeSetup)
        operativeSetup->setValue(signalGroup, QStringLiteral("%1dev").arg(eventId), QString::number(id));
    for (CAcousticVoice& voice : acousticSignals)
        if (voice.eventId == eventId)
            voice.device = id;
}

void TerminalChannelManager::saveAcousticSignal(const CAcousticVoice& changed)
{
    const QString n = QString::number(changed.eventId);
    if (operativeSetup) {
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        operativeSetup->setValue(signalGroup, n, QString::number(double(changed.level)));
        operativeSetup->setValue(signalGroup, n + QStringLiteral("muted"), flag(changed.muted));
        operativeSetup->setValue(signalGroup, n + QStringLiteral("mutedg"), flag(changed.mutedG));
        operativeSetup->setValue(signalGroup, n + QStringLiteral("mutedr"), flag(changed.mutedR));
        operativeSetup->setValue(signalGroup, n + QStringLiteral("pref"), flag(changed.preferred));
    }
    for (CAcousticVoice& voice : acousticSignals) {
        if (voice.eventId != changed.eventId)
            continue;
        voice.level = changed.level;
        voice.muted = changed.muted;
        voice.mutedG = changed.mutedG;
        voice.mutedR = changed.mutedR;
        voice.preferred = changed.preferred;
    }
    // The press confirmation's flags are the "NAC"/"NACR" switches.
    if (changed.eventId == 3) {
        generalSettings.NAC = !changed.mutedG;
        generalSettings.NACR = !changed.mutedR;
    }
    if (TerminalChannel* player = eventPlayerChannel(changed.eventId))
        player->playVolume = changed.level;
}

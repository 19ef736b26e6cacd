#pragma once

#include <QAudioFormat>
#include <QString>

// The sound-card device name of the channel configuration:
//   ["~audio-" kind "~"] alsa-name [":CH-" NN sep II] ["~:AGC:"] ["_#" position]

// The name given to ALSA, searched in Qt's device names and keying the playback registry.
QString NormalizeAudioDeviceName(const QString& name);
int AudioDeviceChannelCount(const QString& name);
// The output channel; only meaningful when the count exceeds 1.
int AudioDeviceChannelIndex(const QString& name);
bool AudioDeviceWantsAgc(const QString& name);

// 8000 Hz, mono, 16-bit signed little-endian PCM.
void SetDefaultAudioFormat(QAudioFormat& format);
QString AudioFormatText(const QAudioFormat& format);

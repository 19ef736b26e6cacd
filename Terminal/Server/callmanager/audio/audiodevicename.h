#pragma once

#include <QAudioFormat>
#include <QString>

// The sound-card device name of the channel configuration:
//   ["~audio-" kind "~"] alsa-name [":CH-" NN sep II] ["~:AGC:"] ["_#" position]

// The name given to ALSA, searched in Qt's device names and keying the playback registry.
QString NormalizeAudioDeviceName(const QString& name);
// A device name as Qt's audio devices give it (ALSA's bytes one per character) as the text
// ALSA's UTF-8 bytes stand for, the form the channel configuration names it in.
QString TextOfQtAudioDeviceName(const QString& qtName);
int AudioDeviceChannelCount(const QString& name);
// The output channel; only meaningful when the count exceeds 1.
int AudioDeviceChannelIndex(const QString& name);
bool AudioDeviceWantsAgc(const QString& name);

// 8000 Hz, mono, 16-bit signed little-endian PCM.
void SetDefaultAudioFormat(QAudioFormat& format);
QString AudioFormatText(const QAudioFormat& format);

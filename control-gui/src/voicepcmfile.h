#pragma once

#include <QAudioFormat>
#include <QString>

class QAudioDeviceInfo;
class QAudioOutput;
class QObject;

// Decodes an A-law voice file (G.711, 8000 Hz) into a temporary file of signed 16-bit
// little-endian PCM in the program's temporary directory ("voicepcm_XXXXXX.tmp"), for the
// preview players. Returns the new file's path, or the source path when decoding failed. With
// stereo every sample is written twice; with removeSource the source goes once it is read.
QString makeVoicePcmTempFile(const QString& sourcePath, bool stereo, bool removeSource);

// G.711 A-law expansion of one byte to a 16-bit sample.
qint16 alawSampleToPcm(quint8 alaw);

// The voice preview format (8000 Hz mono signed 16-bit little-endian PCM) when the device takes
// it, else the device's nearest one with a warning (to the log and to the warning text) of what
// the device supports; the warning names the device with nameDevice.
QAudioFormat voicePcmPlaybackFormat(const QAudioDeviceInfo& device, bool nameDevice, QString* warning);

// Plays a file of 8000 Hz mono signed 16-bit little-endian PCM on the default output (the nearest
// format when that one is not supported; the reason goes to the warning text and the log). The
// file is removed when its playback stops. Null without a path, without any output device or
// when the file cannot be opened (an output on it would never end).
// The warning names the device unless the caller's log line has no place for it.
QAudioOutput* startPcmPlayback(const QString& path, QObject* parent, QString* warning, bool nameDevice = true);

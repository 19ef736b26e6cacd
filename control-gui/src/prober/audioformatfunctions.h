#pragma once

#include <QAudioFormat>
#include <QList>
#include <QString>
#include <QStringList>

// 16-bit PCM arithmetic and the texts of audio format lists, for the prober's voice paths.

// The prober's voice: 8000 Hz mono 16-bit signed little-endian PCM.
QAudioFormat voicePcmFormat();
// Bytes of the format in the duration, cut down to a multiple of channel count × sample size.
qint64 bytesForDuration(const QAudioFormat& format, qint64 microseconds);
inline double sampleToFraction(qint16 pcm) { return pcm / 32768.0; }
inline int fractionToSample(double real) { return int(real * 32767); }

// "a,b,c": each element followed by ",", the last "," removed.
QString audioFormatListToString(const QStringList& list);

template <typename T>
QString joinNumberList(const QList<T>& list)
{
    QString text;
    for (const T& value : list)
        text += QStringLiteral("%1,").arg(qlonglong(value));
    text.chop(1);
    return text;
}

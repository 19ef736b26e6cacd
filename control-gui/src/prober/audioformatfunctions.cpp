#include "audioformatfunctions.h"

QAudioFormat voicePcmFormat()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

qint64 bytesForDuration(const QAudioFormat& format, qint64 microseconds)
{
    const qint32 bytesPerSecond = format.sampleRate() * format.channelCount() * (format.sampleSize() / 8);
    qint64 bytes = qint64(bytesPerSecond) * microseconds / 1000000;
    const qint64 unit = qint64(format.channelCount()) * format.sampleSize();
    if (unit > 0)
        bytes -= bytes % unit;
    return bytes;
}

QString audioFormatListToString(const QStringList& list)
{
    QString text;
    for (const QString& value : list)
        text += QStringLiteral("%1,").arg(value);
    text.chop(1);
    return text;
}

/*
 * Reads device names by searching for fixed marks and falls back to defaults where a mark is
 * absent. It keeps no state and opens no device. The playback registry is keyed by the normalized
 * name, so two spellings that normalize alike share one output.
 */
#include "audiodevicename.h"

#include "log/onepassargs.h"

namespace {

const QString Prefix = QStringLiteral("~audio-");
const QString RecordPrefix = QStringLiteral("~audio-rec~");
const QString ChannelMarker = QStringLiteral(":CH-");

// Two characters at a position as a decimal number, or the fallback.
int TwoDigits(const QString& name, int at, int fallback)
{
    // The size test refuses a lone digit at the end of the name, which toInt alone would accept.
    bool ok = false;
    const int value = name.mid(at, 2).toInt(&ok);
    return ok && at + 2 <= name.size() ? value : fallback;
}

} // namespace

// toLatin1 gives back the raw bytes, so the two characters C3 A9 become one accented letter. Text
// already decoded must not pass through again.
QString TextOfQtAudioDeviceName(const QString& qtName) { return QString::fromUtf8(qtName.toLatin1()); }

QString NormalizeAudioDeviceName(const QString& name)
{
    QString result = name;
    if (result.startsWith(Prefix)) {
        result = result.mid(Prefix.size());
        const int tilde = result.indexOf(QLatin1Char('~'));
        if (tilde > 0)
            result = result.mid(tilde + 1);
        // Leaves the text after the last colon: ~audio-rec~hw:Headset_#2 is Headset_#2 after the
        // loop and Headset after the cut below.
        int colon;
        while ((colon = result.indexOf(QLatin1Char(':'))) >= 0)
            result = result.mid(colon + 1);
    }
    const int position = result.lastIndexOf(QLatin1String("_#"));
    if (position >= 0)
        result.truncate(position);
    return result;
}

int AudioDeviceChannelCount(const QString& name)
{
    // Digits stand at fixed offsets from the marker: in :CH-02/01 the count is at +4 and the index
    // at +7.
    const int marker = name.indexOf(ChannelMarker);
    if (marker >= 0)
        return TwoDigits(name, marker + 4, 1);
    return name.startsWith(RecordPrefix) ? 2 : 1;
}

int AudioDeviceChannelIndex(const QString& name)
{
    const int marker = name.indexOf(ChannelMarker);
    if (marker >= 0)
        return TwoDigits(name, marker + 7, 0);
    const int position = name.indexOf(QLatin1String("_#"));
    // Positions count from 1: _#2 on a recording name gives index 1, while _#3 falls through to 0.
    if (name.startsWith(RecordPrefix) && position >= 1) {
        bool ok = false;
        const int index = name.mid(position + 2).toInt(&ok) - 1;
        if (ok && (index == 0 || index == 1))
            return index;
    }
    return 0;
}

bool AudioDeviceWantsAgc(const QString& name)
{
    return name.contains(QLatin1String("~:AGC:"));
}

void SetDefaultAudioFormat(QAudioFormat& format)
{
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
}

QString AudioFormatText(const QAudioFormat& format)
{
    return OnePass(QStringLiteral("Format [rate=%1, chan=%2, sample=%3, codec=%4, order=%5, stype=%6]"),
                   format.sampleRate(), format.channelCount(), format.sampleSize(), format.codec(),
                   int(format.byteOrder()), int(format.sampleType()));
}

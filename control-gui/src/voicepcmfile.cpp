#include "voicepcmfile.h"

#include "log/onepassargs.h"

#include "appstate.h"
#include "audioformatfunctions.h"
#include "log/onepassargs.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QFile>
#include <QTemporaryFile>

qint16 alawSampleToPcm(quint8 alaw)
{
    const int v = alaw ^ 0x55;
    int t = (v & 0x0F) * 16;
    const int segment = (v >> 4) & 7;
    if (segment == 0)
        t += 8;
    else
        t = (t + 264) << (segment - 1);
    return qint16((v & 0x80) ? t : -t);
}

QString makeVoicePcmTempFile(const QString& sourcePath, bool stereo, bool removeSource)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return sourcePath;
    const QByteArray alaw = source.readAll();
    source.close();
    if (removeSource)
        source.remove();
    QByteArray pcm;
    pcm.reserve(alaw.size() * (stereo ? 4 : 2));
    for (char a : alaw) {
        const qint16 sample = alawSampleToPcm(quint8(a));
        const char bytes[2] = {char(sample & 0xFF), char((sample >> 8) & 0xFF)};
        pcm.append(bytes, 2);
        if (stereo)
            pcm.append(bytes, 2);
    }
    // Written into the temporary file that reserved the name: no other process can take the
    // name between reserving and writing.
    QTemporaryFile out(tmpDir + QStringLiteral("/voicepcm_XXXXXX.tmp"));
    out.setAutoRemove(false);
    if (!out.open())
        return sourcePath;
    if (out.write(pcm) != pcm.size() || !out.flush()) {
        out.remove();
        return sourcePath;
    }
    return out.fileName();
}

QAudioFormat voicePcmPlaybackFormat(const QAudioDeviceInfo& device, bool nameDevice, QString* warning)
{
    QAudioFormat format = voicePcmFormat();
    if (device.isFormatSupported(format))
        return format;
    QList<int> orders, types;
    for (QAudioFormat::Endian e : device.supportedByteOrders())
        orders << int(e);
    for (QAudioFormat::SampleType t : device.supportedSampleTypes())
        types << int(t);
    // Each pattern gets exactly its own arguments: Qt warns about every one left over.
    const QString supported = QStringLiteral("supported: cod=%1 sr=%2 ch=%3 ss=%4 bo=%5 st=%6.")
                                  .arg(audioFormatListToString(device.supportedCodecs()),
                                       joinNumberList(device.supportedSampleRates()),
                                       joinNumberList(device.supportedChannelCounts()),
                                       joinNumberList(device.supportedSampleSizes()), joinNumberList(orders),
                                       joinNumberList(types));
    QString text = nameDevice ? QStringLiteral("Cannot play audio on %1, %2").arg(device.deviceName(), supported)
                              : QStringLiteral("Cannot play audio, %1").arg(supported);
    format = device.nearestFormat(format);
    // One pass: the codec name is the platform's text.
    text += OnePass(QStringLiteral(" Switched to %1, %2 Hz, %3 b, %4 ch, e %5, s %6."), format.codec(),
                    format.sampleRate(), format.sampleSize(), format.channelCount(), int(format.byteOrder()),
                    int(format.sampleType()));
    qWarning("%s", qPrintable(text));
    if (warning)
        *warning = text;
    return format;
}

QAudioOutput* startPcmPlayback(const QString& path, QObject* parent, QString* warning, bool nameDevice)
{
    if (path.isEmpty())
        return nullptr;
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty() || device.isNull()) {
        // Nothing will play it, so nothing would ever delete it.
        QFile::remove(path);
        return nullptr;
    }
    const QAudioFormat format = voicePcmPlaybackFormat(device, nameDevice, warning);
    // An output on a file that is not open plays nothing and need not report an end.
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        QFile::remove(path);
        return nullptr;
    }
    auto* output = new QAudioOutput(device, format, parent);
    file->setParent(output);
    // The decoded file is temporary: gone when its playback stops.
    QObject::connect(output, &QAudioOutput::stateChanged, output, [output, file](QAudio::State state) {
        if (state == QAudio::StoppedState) {
            if (!file->fileName().isEmpty())
                QFile::remove(file->fileName());
        } else if (state == QAudio::IdleState) {
            output->stop();
            file->close();
        }
    }, Qt::DirectConnection);
    output->start(file);
    if (output->state() == QAudio::StoppedState)
        file->remove(); // the device refused to start: no state change will come to delete it
    return output;
}

#include "probehost.h"

#include "log/onepassargs.h"

#include <QAudioDeviceInfo>
#include <QAudioOutput>
#include <QTimer>
#include <QtDebug>
#include <cmath>

#include "audioformatfunctions.h"
#include "levelmeter.h"
#include "log/onepassargs.h"
#include "p1channel.h"
#include "waveform.h"
#include "yacpclient.h"

using namespace P1Protocol;

ProbeHost::ProbeHost(int hostId, P1Client* p1Client, QObject* parent)
    : QObject(parent), hostId(hostId), p1Client(p1Client)
{
    qRegisterMetaType<P1Protocol::P1ChannelStatus>("P1Protocol::P1ChannelStatus");
    qRegisterMetaType<P1Protocol::P1SessionID>("P1Protocol::P1SessionID");
    format = voicePcmFormat();

    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    emit logMsg(QStringLiteral("Audio device: %1").arg(device.deviceName()));
    if (!device.isFormatSupported(format)) {
        const QString text = unsupportedText(device.deviceName(), QAudioFormat(), false);
        qWarning().noquote() << text;
        emit logMsg(text);
    }

    audioOutput = new QAudioOutput(format, this);
    audioOutput->setCategory(QStringLiteral("DevaZuvirar"));
    audioOutput->setVolume(volume);
    audioOutput->setNotifyInterval(50);
    connect(audioOutput, &QAudioOutput::stateChanged, this, [this](QAudio::State state) {
        if (!destroying)
            emit logMsg(QStringLiteral("Audio: state=%1").arg(int(state)));
    });
    connect(audioOutput, &QAudioOutput::notify, this, [this] {
        if (!destroying)
            writeAudio(false);
    });

    levelWindow = int(bytesForDuration(format, 100000));
    waveform = new Waveform;
    levelMeter = new LevelMeter;
    levelTimer = new QTimer(this);
    levelTimer->setInterval(format.sampleRate() / 100);
    connect(levelTimer, &QTimer::timeout, this, &ProbeHost::levelTick);
}

ProbeHost::~ProbeHost()
{
    destroying = true;
    stopYacpClient();
    waveEnabled = false;
    stopMonitoring(true, true);
    // Widgets no view ever took would be lost otherwise; placed ones belong to the view.
    if (waveform && !waveform->parent())
        delete waveform;
    if (levelMeter && !levelMeter->parent())
        delete levelMeter;
}

QString ProbeHost::unsupportedText(const QString& deviceName, const QAudioFormat& nearest, bool withNearest) const
{
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    QString text = QStringLiteral("Cannot play audio on %7, supported: cod=%1 sr=%2 ch=%3 ss=%4 bo=%5 st=%6.")
                       .arg(audioFormatListToString(device.supportedCodecs()), joinNumberList(device.supportedSampleRates()),
                            joinNumberList(device.supportedChannelCounts()), joinNumberList(device.supportedSampleSizes()),
                            joinNumberList(device.supportedByteOrders()), joinNumberList(device.supportedSampleTypes()),
                            deviceName);
    // One pass: a codec name the sound system reports never takes the numbers after it.
    if (withNearest)
        text += OnePass(QStringLiteral(" Nearest: %1, %2 Hz, %3 b, %4 ch, e %5, s %6."), nearest.codec(),
                        nearest.sampleRate(), nearest.sampleSize(), nearest.channelCount(), int(nearest.byteOrder()),
                        int(nearest.sampleType()));
    return text;
}

void ProbeHost::listAudioDevices()
{
    for (const QAudioDeviceInfo& device : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput)) {
        emit logMsg(device.deviceName());
        qDebug().noquote() << "Audio : " + device.deviceName();
    }
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    emit logMsg(QStringLiteral("Audio device default: %1").arg(device.deviceName()));
    if (!device.isFormatSupported(format)) {
        const QString text = unsupportedText(device.deviceName(), device.nearestFormat(format), true);
        qWarning().noquote() << text;
        emit logMsg(text);
    }
}

void ProbeHost::setLocalPorts(quint16 p1Port, quint16 yacpPort)
{
    p1LocalPort = p1Port;
    yacpLocalPort = yacpPort;
}

int ProbeHost::connectionKind() const
{
    if (!tolvanUser.prot)
        return 0;
    if (tolvanUser.pid == 0)
        return 1;
    if (tolvanUser.pid == 1)
        return 2;
    return 0;
}

void ProbeHost::onP1SessionStatus(const P1StatusChannel& rec)
{
    if (sessionStatuses.isEmpty())
        tolvanSessionId = rec.session;
    const auto found = sessionStatuses.constFind(rec.session);
    const quint8 previous = found != sessionStatuses.constEnd() ? found->sigStatus : 0;
    sessionStatuses.insert(rec.session, rec);
    if (rec.sigStatus == 7 || rec.sigStatus == 10)
        sessionStatuses.remove(rec.session);
    if (rec.sigStatus != previous)
        emit tolvanSessionStateChanged(rec.session, P1ChannelStatus(rec.sigStatus), P1ChannelStatus(previous));
}

void ProbeHost::onP1SessionInfo(const P1InfoChannel& rec)
{
    if (!sessionStatuses.contains(rec.session))
        return;
    mergeP1Info(sessionInfos[rec.session], rec, false);

    switch (rec.kind) {
    case 23:
        if (tolvanSessionId == 0)
            tolvanSessionId = rec.session;
        tolvanUser.ref = rec.tolvanRef;
        tolvanUser.id = rec.tolvanId;
        tolvanUser.prot = rec.tolvanProtocolPresent;
        tolvanUser.pid = rec.tolvanProtocol;
        tolvanUser.port = rec.tolvanPort;
        if (tolvanUser.pid == 1 && tolvanUser.prot) {
            createYacpClient();
            startYacpClient(true);
        }
        break;
    case 24: {
        if (!rec.msg.startsWith("IM") || !rec.msg.contains('|'))
            break;
        const QString text = textFromZeroPadded(rec.msg);
        bool ok = false;
        const int mode = text.section('|', 1, 1).toInt(&ok, 10);
        if (ok) {
            inspectionMode = quint8(mode);
            emit logMsg(QStringLiteral("Current inspection mode is %1").arg(inspectionMode));
            emit p1InspectionModeChanged();
        }
        break;
    }
    case 22:
        if (pcmEnabled && !destroying)
            onVoice(rec.voice);
        break;
    default:
        break;
    }
}

void ProbeHost::onVoice(const QByteArray& chunk)
{
    if (waveEnabled) {
        const qint64 keep = bytesForDuration(format, 10000000);
        if (waveBuffer.size() > 2 * keep) {
            const qint64 excess = waveBuffer.size() - keep;
            emit logMsg(QStringLiteral("Wave: release: %1").arg(excess));
            waveBuffer.remove(0, int(excess));
        }
        const bool wasEmpty = waveBuffer.isEmpty();
        waveBuffer.append(chunk);
        if (wasEmpty) {
            if (waveform)
                waveform->setupWindow(format, 4096, 10000000);
            audioClock.start();
            levelTimer->start();
        }
    }
    if (audioEnabled) {
        playbackBuffer.append(chunk);
        // An output that does not take the voice must not make it pile up: keep the newest 2 s.
        const int limit = int(bytesForDuration(format, qint64(MaxPlaybackMs) * 1000));
        if (playbackBuffer.size() > limit)
            playbackBuffer.remove(0, playbackBuffer.size() - limit);
    }
    writeAudio(true);
}

void ProbeHost::writeAudio(bool waveChanged)
{
    if (waveEnabled && waveChanged && waveform)
        waveform->bufferChanged(0, waveBuffer.size(), waveBuffer);
    const int n = qMin(playbackBuffer.size(), audioOutput->bytesFree());
    if (n > 0 && audioDevice) {
        const qint64 written = audioDevice->write(playbackBuffer.constData(), n);
        if (written > 0)
            playbackBuffer.remove(0, int(written));
    }
}

void ProbeHost::levelTick()
{
    if (destroying)
        return;
    const qint64 position = bytesForDuration(format, audioClock.elapsed() * 1000);
    if (waveform)
        waveform->audioPositionChanged(position);
    if (position < levelWindow)
        return;
    const qint64 end = qMin<qint64>(position, waveBuffer.size());
    measureLevel(end - levelWindow, levelWindow);
}

void ProbeHost::measureLevel(qint64 start, qint64 length)
{
    if (start < 0 || start + length > waveBuffer.size()) {
        if (levelMeter)
            levelMeter->reset();
        return;
    }
    const char* data = waveBuffer.constData() + start;
    double peak = 0;
    double sum = 0;
    const qint64 numSamples = length / 2;
    for (qint64 i = 0; i < numSamples; ++i) {
        const qint16 sample = qint16(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8));
        const double value = sampleToFraction(sample);
        peak = qMax(peak, value);
        sum += value * value;
    }
    const double rms = numSamples > 0 ? qBound(0.0, std::sqrt(sum / numSamples), 1.0) : 0.0;
    measuredRms = rms;
    measuredPeak = peak;
    if (levelMeter)
        levelMeter->levelChanged(rms, peak, int(numSamples));
}

void ProbeHost::setPcmEnabled(bool on)
{
    pcmEnabled = on;
    if (!on)
        stopMonitoring(true, true);
}

void ProbeHost::setWaveEnabled(bool on)
{
    if (on == waveEnabled)
        return;
    waveEnabled = on;
    if (!on)
        stopMonitoring(true, false);
}

void ProbeHost::setAudioEnabled(bool on)
{
    if (on == audioEnabled)
        return;
    audioEnabled = on;
    if (!on) {
        stopMonitoring(false, true);
        return;
    }
    if (destroying)
        return;
    emit logMsg(QStringLiteral("Audio: default buffer: %1 bytes").arg(audioOutput->bufferSize()));
    audioDevice = audioOutput->start();
    emit logMsg(QStringLiteral("Audio: buffer after start: %1 bytes").arg(audioOutput->bufferSize()));
    // An output that cannot open stays stopped without signalling it: say so in the log.
    if (audioOutput->state() == QAudio::StoppedState && audioOutput->error() != QAudio::NoError)
        emit logMsg(QStringLiteral("Audio: state=%1").arg(int(audioOutput->state())));
}

void ProbeHost::setVolume(double value)
{
    if (value == volume)
        return;
    volume = value;
    audioOutput->setVolume(volume);
}

void ProbeHost::stopMonitoring(bool wave, bool audio)
{
    if (audio) {
        audioDevice = nullptr;
        audioOutput->stop();
        playbackBuffer.clear();
    }
    if (wave) {
        levelTimer->stop();
        audioClock.invalidate();
        if (!destroying) {
            if (waveform)
                waveform->clear();
            if (levelMeter)
                levelMeter->reset();
        }
        waveBuffer.clear();
    }
}

void ProbeHost::retire()
{
    stopMonitoring(true, true);
    destroying = true;
}

void ProbeHost::createYacpClient()
{
    stopYacpClient();
    emit logMsg(QStringLiteral("Creating YACP client. Local port %1.").arg(yacpLocalPort));
    yacpClient = new YACPClient(nullptr, hostAddress, tolvanUser.port, localAddress, yacpLocalPort);
    connect(yacpClient, &YACPClient::logMsg, this,
            [this](int, QString msg) { emit logMsg(QStringLiteral("YACPC: ") + msg); });
    connect(yacpClient, &YACPClient::connectionStateChanged, this, &ProbeHost::YACPConnectionStateChanged);
    connect(yacpClient, &YACPClient::acpStateChanged, this, &ProbeHost::acpStateChanged);
    connect(yacpClient, &YACPClient::resourceChanged, this, &ProbeHost::acpResourceChanged);
    connect(yacpClient, &YACPClient::acpSessionListChanged, this, &ProbeHost::acpSessionListChanged);
}

void ProbeHost::startYacpClient(bool fullrestart)
{
    if (!yacpClient)
        return;
    emit logMsg(QStringLiteral("Starting YACP client"));
    yacpClient->start(fullrestart);
}

void ProbeHost::stopYacpClient()
{
    if (!yacpClient)
        return;
    emit logMsg(QStringLiteral("Stopping YACP client"));
    yacpClient->disconnect();
    disconnect(yacpClient, nullptr, this, nullptr);
    yacpClient->stop();
    delete yacpClient;
    yacpClient = nullptr;
}

void ProbeHost::YACPConnectionStateChanged(bool is_connected)
{
    emit connectionStateChanged(is_connected);
}

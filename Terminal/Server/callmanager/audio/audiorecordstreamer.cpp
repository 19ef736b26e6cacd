/*
 * Captures one input on a dedicated thread and delivers it as A-law blocks. QAudioInput pushes
 * bytes into a CAudioRecIO; the loop in run() lets Qt's events through, waits briefly on that
 * buffer and has ProcessCaptured drain it. Blocks are converted, measured, cleaned of echo,
 * levelled and encoded, in that order, before the communicator gets them. The input, its buffer
 * and the converter are made and destroyed on the capture thread, so the loop uses them without a
 * lock. m_restart and m_micPresent alter the states reported outwards.
 */
#include "audiorecordstreamer.h"

#include "audiocommunicator.h"
#include "audiodevicename.h"
#include "captureconverter.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/mixer/alawcodec.h"
#include "osplaybackdevice.h"
#include "osvolumecontroller.h"
#include "speexagc.h"

#include <QAudioInput>
#include <QCoreApplication>
#include <QDebug>

#include <cmath>
#include <cstring>

namespace {

// The state's name as Qt's message output writes it.
QString StateName(QAudio::State state)
{
    switch (state) {
    case QAudio::ActiveState:
        return QStringLiteral("ActiveState");
    case QAudio::SuspendedState:
        return QStringLiteral("SuspendedState");
    case QAudio::StoppedState:
        return QStringLiteral("StoppedState");
    case QAudio::IdleState:
        return QStringLiteral("IdleState");
    case QAudio::InterruptedState:
        return QStringLiteral("InterruptedState");
    }
    return QString::number(int(state));
}

} // namespace

CAudioRecIO::CAudioRecIO(const QAudioFormat& format, QObject* parent) : QIODevice(parent), m_format(format) {}

// Adds what QIODevice itself has buffered, since the device is opened without the Unbuffered flag.
qint64 CAudioRecIO::bytesAvailable() const
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
    return m_pending + QIODevice::bytesAvailable();
}

// Stores a copy of the block, then trims the queue from its oldest end. With 2097152 bytes
// pending, a write of 370 makes 2097522, so one round drops 1024 and leaves 2096498.
qint64 CAudioRecIO::writeData(const char* data, qint64 maxSize)
{
    if (maxSize <= 0)
        return maxSize;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        m_chunks.append(QByteArray(data, int(maxSize)));
        m_pending += maxSize;
        while (m_pending > MaxPending) {
            // 1024 is a multiple of the four bytes in a 16-bit stereo frame, so the remaining
            // audio stays aligned. With chunks of 370 bytes, a round removes two whole ones and
            // cuts 284 bytes off the third.
            qint64 drop = 1024;
            while (drop > 0 && !m_chunks.isEmpty()) {
                QByteArray& front = m_chunks.first();
                if (front.size() <= drop) {
                    drop -= front.size();
                    m_pending -= front.size();
                    m_chunks.removeFirst();
                } else {
                    front.remove(0, int(drop));
                    m_pending -= drop;
                    drop = 0;
                }
            }
        }
    }
    // The semaphore is a flag, not a count of blocks: it is raised only when it is down.
    if (m_ready.available() == 0)
        m_ready.release();
    // The whole length is reported even when older bytes were dropped, so the writer sees no short
    // write.
    return maxSize;
}

// Fills the request across chunk borders and keeps the rest of a chunk used in part: from two
// chunks of 320 bytes, a read of 500 takes 320 and 180 and leaves 140. An empty queue gives 0,
// which for a sequential device means no data now, not the end.
qint64 CAudioRecIO::readData(char* data, qint64 maxSize)
{
    qint64 copied = 0;
    qint64 left;
    {
        // Held during the copy too, because writeData may remove the front chunk.
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        while (copied < maxSize && !m_chunks.isEmpty()) {
            QByteArray& front = m_chunks.first();
            const qint64 n = qMin<qint64>(front.size(), maxSize - copied);
            std::memcpy(data + copied, front.constData(), size_t(n));
            copied += n;
            if (n == front.size())
                m_chunks.removeFirst();
            else
                front.remove(0, int(n));
        }
        m_pending -= copied;
        left = m_pending;
    }
    if (left > 0) {
        if (m_ready.available() == 0)
            m_ready.release();
    } else {
        m_ready.tryAcquire(m_ready.available());
    }
    return copied;
}

bool CAudioRecIO::waitForReadyRead(int msecs)
{
    if (m_ready.available() > 0)
        return true;
    if (!m_ready.tryAcquire(1, msecs))
        return false;
    // The permit is given back so that the flag stays up until readData has emptied the queue.
    m_ready.release();
    return true;
}

CAudioRecordStreamer::CAudioRecordStreamer(const QString& name, CAudioCommunicator* communicator)
    : m_name(name), m_normalised(NormalizeAudioDeviceName(name)), m_communicator(communicator)
{
    SetDefaultAudioFormat(m_format);
}

CAudioRecordStreamer::~CAudioRecordStreamer()
{
    // The thread must have left run() before the members it uses are destroyed.
    requestInterruption();
    wait();
    m_echo.release();
}

// Quiet samples add nothing to the sum but still count in the divisor. If half the samples have
// magnitude 1000 and half 100, the mean is 500 and the level 16. Full scale gives only 27, far
// below the upper bound.
int CAudioRecordStreamer::MeasureLevel(const QVector<qint16>& samples)
{
    if (samples.isEmpty())
        return 0;
    double sum = 0;
    for (const qint16 s : samples) {
        const int magnitude = std::abs(int(s));
        if (magnitude > 200)
            sum += magnitude;
    }
    const double mean = sum / samples.size();
    // Means up to 1 give 0, which keeps log10 away from zero and from negative results.
    const double level = mean > 1 ? 6.0 * std::log10(mean) : 0.0;
    return qBound(0, int(level), 255);
}

// Every later supporting "default" name replaces the choice, so the last of them wins: for "hw:0",
// "default:A" and "default:B", all supporting, the result is 2.
int CAudioRecordStreamer::ChooseCandidate(const QStringList& names, const QVector<bool>& supports)
{
    int candidate = -1;
    for (int i = 0; i < names.size() && i < supports.size(); ++i) {
        if (!supports.at(i))
            continue;
        if (candidate < 0 || names.at(i).startsWith(QLatin1String("default"), Qt::CaseInsensitive))
            candidate = i;
    }
    return candidate;
}

// The order is a preference, because FindDevice stops at the first format that some device
// supports. 8000 Hz mono leads, being the rate and layout the thread delivers; 8000 Hz stereo
// comes after 48000 Hz mono.
QList<QAudioFormat> CAudioRecordStreamer::CandidateFormats()
{
    QList<QAudioFormat> formats;
    for (int channels : {1, 2}) {
        for (int rate : {8000, 16000, 24000, 32000, 40000, 48000}) {
            QAudioFormat f;
            SetDefaultAudioFormat(f);
            f.setSampleRate(rate);
            f.setChannelCount(channels);
            formats.append(f);
        }
    }
    return formats;
}

// Fills m_device, m_format and m_agcWanted for StartInput. The format outranks the device: a
// "default" device that supports only 16000 Hz loses to another that supports 8000 Hz mono.
bool CAudioRecordStreamer::FindDevice()
{
    qDebug().noquote() << "Device" << m_name << " -> START FINDING IN SYSTEM";
    if (COSPlaybackDevice::ListDevices(true, m_normalised).isEmpty()) {
        qDebug().noquote() << "Device" << m_name << " -> DO NOT FOUND IN SYSTEM";
        return false;
    }
    qDebug().noquote() << "Device" << m_name << " -> SOMEONE FOUND IN SYSTEM";
    SetDefaultAudioFormat(m_format);
    m_agcWanted = AudioDeviceWantsAgc(m_name);
    qDebug().noquote() << "Device" << m_name << " -> GET ALL DEVS START";
    // kept, names and, below, supports share one order, so the chosen index fits all three.
    QList<QAudioDeviceInfo> kept;
    QStringList names;
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioInput)) {
        const QString name = TextOfQtAudioDeviceName(d.deviceName());
        if (name.contains(m_normalised)) {
            kept.append(d);
            names.append(name);
        }
    }
    qDebug().noquote() << "Device" << m_name << " -> GET ALL DEVS STOP";
    for (const QAudioFormat& format : CandidateFormats()) {
        QVector<bool> supports;
        for (const QAudioDeviceInfo& d : kept)
            supports.append(d.isFormatSupported(format));
        const int chosen = ChooseCandidate(names, supports);
        if (chosen >= 0) {
            m_device = kept.at(chosen);
            m_format = format;
            qDebug().noquote() << "For input device" << m_name << "[FOUND " << m_device.deviceName()
                               << "] agn=" << (m_agcWanted ? "true" : "false") << "selected format:"
                               << AudioFormatText(m_format);
            return true;
        }
    }
    qDebug().noquote() << "Device" << m_name << "not selected in system - FAIL";
    return false;
}

// Runs on the capture thread, from run() and from the watchdog. When no device is found, m_input
// and m_io stay null and the watchdog tries again later.
void CAudioRecordStreamer::StartInput()
{
    StopInput();
    qDebug().noquote() << "Device" << m_name << " -> TRY UP";
    if (!FindDevice()) {
        qDebug().noquote() << "Device" << m_name << " -> NOT FOUND";
        return;
    }
    if (!m_device.isFormatSupported(m_format))
        qDebug() << "Default format is not supported!!!";
    m_input = new QAudioInput(m_device, m_format);
    // This object lives in the thread that created it, so a direct connection is what makes the
    // slot run on the capture thread, beside the flags it reads. It is made before start() to
    // catch the first change.
    connect(m_input, &QAudioInput::stateChanged, this, &CAudioRecordStreamer::OnInStateChanged, Qt::DirectConnection);
    m_io = new CAudioRecIO(m_format, m_input);
    m_io->open(QIODevice::ReadWrite);
    // Qt takes a buffer size only before start().
    m_input->setBufferSize(370);
    m_input->start(m_io);
    qDebug().noquote() << "Device" << m_name << " -> STARTED";
    // A restart may have settled on another format, so the converter is built anew.
    m_converter = std::make_unique<CCaptureConverter>(m_format.sampleRate(), m_format.channelCount());
    if (m_agcWanted)
        m_agc = std::make_unique<CSpeexAgc>();
    else
        m_agc.reset();
}

void CAudioRecordStreamer::StopInput()
{
    if (m_input) {
        qDebug().noquote() << "Device" << m_name << " -> STOPPED";
        // Disconnected first, so that stop() does not report a state for an input being taken down
        // on purpose.
        disconnect(m_input, nullptr, this, nullptr);
        m_input->stop();
        delete m_input; // with its CAudioRecIO
        m_input = nullptr;
        m_io = nullptr;
    }
    m_agc.reset();
}

// Decides what the outside hears. A pending watchdog restart is reported as stopped whatever Qt
// says, and so is an active input whose jack is unplugged; other states pass unchanged.
void CAudioRecordStreamer::OnInStateChanged(QAudio::State state)
{
    QAudio::State reported;
    QString text;
    if (m_micPresent) {
        reported = m_restart ? QAudio::StoppedState : state;
        text = m_restart ? QStringLiteral("DEBUG::CAudioRecordStreamer - state changed[state=StoppedState] micON -> WATCHDOG")
                         : QStringLiteral("DEBUG::CAudioRecordStreamer - state changed[state=%1] micON").arg(StateName(state));
    } else if (m_restart) {
        reported = QAudio::StoppedState;
        text = QStringLiteral("DEBUG::CAudioRecordStreamer - state changed[state=StoppedState] micOFF -> WATCHDOG");
    } else if (state != QAudio::ActiveState) {
        reported = state;
        text = QStringLiteral("DEBUG::CAudioRecordStreamer - state changed[state=%1] micOFF").arg(StateName(state));
    } else {
        reported = QAudio::StoppedState;
        text = QStringLiteral("DEBUG::CAudioRecordStreamer - state changed[state=StoppedState] micOFF");
    }
    qDebug().noquote() << text << m_name;
    emit StateChanged(reported);
}

// Sends the input's present state through the same rules again, because Qt signals nothing when
// only m_restart or m_micPresent has changed.
void CAudioRecordStreamer::ReportState()
{
    OnInStateChanged(m_input ? m_input->state() : QAudio::StoppedState);
}

void CAudioRecordStreamer::ProcessCaptured()
{
    while (m_io) {
        const QByteArray raw = m_io->readAll();
        // Counted before conversion: the watchdog judges what the device delivers, not what the
        // converter returns.
        m_watchdogBytes += raw.size();
        if (raw.isEmpty())
            break;
        QByteArray pcm = m_converter->Convert(raw);
        const int samples = pcm.size() / 2;
        auto* s = reinterpret_cast<qint16*>(pcm.data());
        for (int i = 0; i < samples; ++i) {
            // Keeps the newest 400 samples. Blocks of 80 fill the window at every fifth block, 50
            // ms of audio; a block of 1000 is measured once, on its last 400. The samples are
            // taken before echo and gain processing, so the level is that of the converted input.
            m_levels.append(s[i]);
            if (m_levels.size() > LevelSamples)
                m_levels.removeFirst();
        }
        if (EchoCanceller* echo = m_echo.current(); echo && m_echo.captureFlag() && !pcm.isEmpty())
            echo->ProcessCapture(pcm.data(), pcm.size(), 1, 0);
        // The encoding below reads through s, taken earlier, so it relies on pcm keeping its
        // buffer and length here.
        if (m_agc)
            m_agc->Process(pcm);
        QByteArray alaw(samples, '\0');
        for (int i = 0; i < samples; ++i)
            alaw[i] = char(ContextMixerNamespace::LinearToALaw(s[i]));
        if (m_levels.size() == LevelSamples) {
            const int level = MeasureLevel(m_levels);
            m_levels.clear();
            if (m_communicator)
                m_communicator->OnAudioLevel(level, 0, 30);
        }
        if (m_communicator && !alaw.isEmpty())
            m_communicator->OnCapturedAudio(alaw);
    }
    const qint64 now = m_clock.elapsed();
    // Each window longer than 999 ms is judged as a whole. If a silent one ends at 1000 and
    // StartInput returns at 3500, the next verdict falls at 4500 or later.
    if (now - m_lastCheck > WatchdogMs) {
        m_lastCheck = now;
        if (m_watchdogBytes == 0) {
            qInfo().noquote() << "WATCHDOG: restart audio MIC!!!" << m_name;
            // Set before StartInput, so that states signalled while the input comes up are already
            // reported as stopped. The first window with data clears it.
            m_restart = true;
            StartInput();
            // Finding and opening the device can take seconds on a busy machine: the new
            // input's silence counts from its start, or it would be restarted before its first data.
            m_lastCheck = m_clock.elapsed();
        } else {
            m_restart = false;
        }
        m_watchdogBytes = 0;
    }
}

void CAudioRecordStreamer::run()
{
    m_restart = false;
    m_micPresent = true;
    StartInput();
    QElapsedTimer jackTimer;
    // The jack is set up only here, after the first start; without it m_micPresent stays true.
    if (m_input && m_device.deviceName().contains(QLatin1String("PCH"))) {
        m_jack = std::make_unique<COSVolumeController>(QStringLiteral("HDA Intel PCH"), QString(), QString(),
                                                       QString(), QString(), QStringLiteral("Mic Jack"));
        jackTimer.start();
        bool changed = false;
        m_micPresent = m_jack->ReadJack(&changed);
    }
    // Started after StartInput, so the time spent finding the device does not count as silence.
    m_clock.start();
    m_lastCheck = 0;
    m_watchdogBytes = 0;
    while (!isInterruptionRequested()) {
        // CAudioWrapper publishes the canceller from its own thread; it is adopted here, before
        // ProcessCaptured asks for it.
        m_echo.adopt();
        if (!m_input) {
            qDebug().noquote() << "DEBUG: wait for up device [" << m_name << "] -> 2000ms";
            // Waits in steps of 20 ms so that an interruption is noticed quickly, as whoever stops
            // the thread blocks in wait(). After the full 2000 ms the watchdog finds no bytes and
            // calls StartInput again.
            for (int i = 0; i < 100 && !isInterruptionRequested(); ++i)
                QThread::msleep(20);
            if (isInterruptionRequested())
                break;
        }
        // The thread has no exec() loop, so events for the QAudioInput living here are delivered
        // by this call.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The result is not needed: ProcessCaptured also has to run without data, for the
        // watchdog.
        if (m_io)
            m_io->waitForReadyRead(10);
        // The flag can flip either way in the call, on a restart or on recovery, and both are
        // reported.
        const bool restartBefore = m_restart;
        ProcessCaptured();
        if (restartBefore != m_restart)
            ReportState();
        if (m_jack && jackTimer.elapsed() >= 2000) {
            bool changed = false;
            m_micPresent = m_jack->ReadJack(&changed);
            if (changed)
                ReportState();
            jackTimer.restart();
        }
    }
    // Done here because the QAudioInput belongs to this thread.
    StopInput();
    m_jack.reset();
    m_converter.reset();
}

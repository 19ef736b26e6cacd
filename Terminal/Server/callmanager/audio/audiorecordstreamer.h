#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include "callmanager/audio/echo/echocancellerattachment.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QSemaphore>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

class CAudioCommunicator;
class CCaptureConverter;
class COSVolumeController;
class CSpeexAgc;
class QAudioInput;

// The buffer between QAudioInput (push mode) and the capture thread. Keeps at most 2 MiB,
// dropping the oldest bytes beyond.
class CAudioRecIO : public QIODevice
{
public:
    static constexpr qint64 MaxPending = 2097152;

    explicit CAudioRecIO(const QAudioFormat& format, QObject* parent = nullptr);

    bool waitForReadyRead(int msecs) override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QAudioFormat m_format;
    mutable CPriorityInheritanceMutex m_mutex;
    QList<QByteArray> m_chunks;
    qint64 m_pending = 0;
    QSemaphore m_ready;
};

// The capture thread of one sound-card input: finds the device among Qt's inputs, captures it
// through QAudioInput, brings the audio to 8000 Hz mono, cleans the echo, levels it when the
// name asks for it, encodes A-law, measures the level and hands the blocks to its
// communicator. A watchdog restarts an input that delivers nothing for more than 999 ms.
class CAudioRecordStreamer : public QThread
{
    Q_OBJECT
public:
    static constexpr int WatchdogMs = 999;
    static constexpr int LevelSamples = 400;

    CAudioRecordStreamer(const QString& name, CAudioCommunicator* communicator);
    ~CAudioRecordStreamer() override;

    EchoCancellerAttachment& Echo() { return m_echo; }

    // The level of 8000 Hz samples: 6 log10 of the mean of the magnitudes above 200, 0..255.
    static int MeasureLevel(const QVector<qint16>& samples);
    // Of the kept devices (in Qt's order) with their support of one format: the first that
    // supports it, replaced by a later supporting one whose name begins with "default"; -1.
    static int ChooseCandidate(const QStringList& names, const QVector<bool>& supports);
    // The formats tried, in order: 8000 to 48000 Hz mono, then stereo.
    static QList<QAudioFormat> CandidateFormats();

signals:
    void StateChanged(QAudio::State state);

public slots:
    void OnInStateChanged(QAudio::State state);

protected:
    void run() override;

private:
    bool FindDevice();
    void StartInput();
    void StopInput();
    void ProcessCaptured();
    void ReportState();

    QString m_name;
    QString m_normalised;
    CAudioCommunicator* m_communicator;
    QAudioDeviceInfo m_device;
    QAudioFormat m_format;
    QAudioInput* m_input = nullptr;
    CAudioRecIO* m_io = nullptr;
    bool m_agcWanted = false;
    std::unique_ptr<CSpeexAgc> m_agc;
    std::unique_ptr<CCaptureConverter> m_converter;
    QVector<qint16> m_levels;
    qint64 m_watchdogBytes = 0;
    qint64 m_lastCheck = 0;
    bool m_restart = false;
    bool m_micPresent = true;
    std::unique_ptr<COSVolumeController> m_jack;
    QElapsedTimer m_clock;
    EchoCancellerAttachment m_echo;
};

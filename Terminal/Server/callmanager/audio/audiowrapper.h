#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include <QAudio>
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <memory>

class CAudioCommunicator;
class CAudioPlayStreamer;
class CAudioRecordStreamer;
class EchoCanceller;

// One sound-card slot's pair of devices: starts and stops the input's capture thread, shares
// the output's playback thread, holds the echo-canceller switch and folds the two device
// states into one for the slot. Lives on the main thread; PutPlayAudio comes from the mixer's.
class CAudioWrapper : public QObject
{
    Q_OBJECT
public:
    explicit CAudioWrapper(QObject* parent = nullptr);
    ~CAudioWrapper() override;

    void Start(const QString& input, const QString& output, CAudioCommunicator* communicator);
    void Stop();
    // Takes the block; freed when there is no playback thread.
    void PutPlayAudio(QByteArray* alaw);
    // Bit 0 on, bit 1 capture, bit 2 playback. False when the process-wide canceller is in
    // use by another slot (one far-end producer and one capture consumer at a time).
    bool SetEchoCanceller(int mode);

    bool IsStarted() const { return m_started; }
    const QString& Input() const { return m_input; }
    const QString& Output() const { return m_output; }
    int CombinedState() const;
    CAudioPlayStreamer* Player() const { return m_player; }
    CAudioRecordStreamer* Capture() const { return m_capture; }

public slots:
    void OnInStateChanged(QAudio::State state);
    void OnOutStateChanged(bool isUP);

private:
    void StartCapture();
    void StartPlayback();
    void Report();
    void HandEcho(bool capture, bool playback, std::shared_ptr<EchoCanceller> canceller);

    bool m_started = false;
    std::shared_ptr<EchoCanceller> m_echo;
    bool m_echoCapture = false;
    bool m_echoPlayback = false;
    QString m_input;
    QString m_output;
    CAudioCommunicator* m_communicator = nullptr;
    CAudioRecordStreamer* m_capture = nullptr;
    QAudio::State m_inState = QAudio::StoppedState;
    CPriorityInheritanceMutex m_playMutex; // PutPlayAudio (mixer thread) against Stop (main thread)
    CAudioPlayStreamer* m_player = nullptr;
    QAudio::State m_outState = QAudio::StoppedState;
    int m_outChannel = 0;
    QAudioFormat m_format;
};

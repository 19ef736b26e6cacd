/*
 * Joins a capture thread that this object owns with a playback thread borrowed by name, and passes
 * their states to the communicator as one number. Start sets up both sides, and queued signals
 * bring later changes back to this object's thread. Playback blocks take another path, through
 * PutPlayAudio under m_playMutex, which Stop also takes to detach the player before releasing it.
 * A canceller is claimed before either thread gets it, outlasts Stop, and is given up by
 * SetEchoCanceller or the destructor.
 */
#include "audiowrapper.h"

#include "audiocommunicator.h"
#include "audiodevicename.h"
#include "audioplaystreamer.h"
#include "audiorecordstreamer.h"
#include "callmanager/audio/echo/echocanceller.h"

#include <QDebug>

CAudioWrapper::CAudioWrapper(QObject* parent) : QObject(parent)
{
    SetDefaultAudioFormat(m_format);
}

CAudioWrapper::~CAudioWrapper()
{
    // Both threads must have let go of the canceller's user before the claim is released.
    Stop();
    if (m_echo)
        m_echo->Release(this);
    m_echo.reset();
}

void CAudioWrapper::Start(const QString& input, const QString& output, CAudioCommunicator* communicator)
{
    // Has to come before the names are overwritten, since Stop releases the player under the old
    // m_output.
    if (m_started)
        Stop();
    m_input = input;
    m_output = output;
    m_communicator = communicator;
    m_inState = QAudio::StoppedState;
    m_outState = QAudio::StoppedState;
    StartCapture();
    StartPlayback();
    m_started = true;
    Report();
}

void CAudioWrapper::Stop()
{
    if (!m_started)
        return;
    m_communicator = nullptr;
    if (m_capture) {
        m_capture->requestInterruption();
        m_capture->wait();
        delete m_capture;
        m_capture = nullptr;
    }
    CAudioPlayStreamer* player;
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
        player = m_player;
        // Once this is null under the lock, no further block of this slot can be queued, which
        // Forget below requires.
        m_player = nullptr;
    }
    if (player) {
        disconnect(player, nullptr, this, nullptr);
        player->Forget(this);
        // The player may go on for other slots, so this slot's canceller is withdrawn explicitly.
        if (m_echoPlayback && m_echo)
            player->Echo().publish(nullptr, false, true);
        CAudioPlayStreamer::Release(m_output);
    }
    m_inState = QAudio::StoppedState;
    m_outState = QAudio::StoppedState;
    m_started = false;
}

void CAudioWrapper::StartCapture()
{
    if (m_input.isEmpty())
        return;
    if (m_capture) {
        m_capture->requestInterruption();
        m_capture->wait();
        delete m_capture;
    }
    m_capture = new CAudioRecordStreamer(m_input, m_communicator);
    connect(m_capture, &CAudioRecordStreamer::StateChanged, this, &CAudioWrapper::OnInStateChanged, Qt::QueuedConnection);
    // Published before the thread starts, so that its first pass can adopt it.
    if (m_echo && m_echoCapture)
        m_capture->Echo().publish(m_echo, true, false);
    m_capture->start(QThread::TimeCriticalPriority);
}

void CAudioWrapper::StartPlayback()
{
    if (m_output.isEmpty())
        return;
    qDebug().noquote() << "Try Up Out Audio " << m_output;
    const int channels = AudioDeviceChannelCount(m_output);
    m_outChannel = channels > 1 ? AudioDeviceChannelIndex(m_output) : 0;
    CAudioPlayStreamer* player = CAudioPlayStreamer::Acquire(m_output, channels);
    if (m_echo && m_echoPlayback)
        player->Echo().publish(m_echo, false, true);
    connect(player, &CAudioPlayStreamer::StateChanged, this, &CAudioWrapper::OnOutStateChanged, Qt::QueuedConnection);
    {
        // The mixer thread may use the player from here on, so m_outChannel is set beforehand.
        std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
        m_player = player;
    }
    // A shared player may have signalled its state before this slot connected, so the state is
    // read directly.
    if (player->isRunning())
        OnOutStateChanged(player->DeviceOpen());
    else
        player->start(QThread::TimeCriticalPriority);
}

void CAudioWrapper::PutPlayAudio(QByteArray* alaw)
{
    // Held through Enqueue, so that Stop cannot release the player in the middle of the call.
    // Enqueue frees a block it refuses.
    std::lock_guard<CPriorityInheritanceMutex> lock(m_playMutex);
    if (m_player)
        m_player->Enqueue(alaw, m_outChannel, this);
    else
        delete alaw;
}

void CAudioWrapper::HandEcho(bool capture, bool playback, std::shared_ptr<EchoCanceller> canceller)
{
    if (capture && m_capture)
        m_capture->Echo().publish(canceller, true, false);
    if (playback && m_player)
        m_player->Echo().publish(canceller, false, true);
}

// Mode 7 serves both directions; mode 6 lacks bit 0 and switches off. A failed claim leaves the
// present settings untouched.
bool CAudioWrapper::SetEchoCanceller(int mode)
{
    if (mode & 0x01) {
        std::shared_ptr<EchoCanceller> canceller = EchoCanceller::shared();
        if (!canceller || !canceller->Claim(this))
            return false;
        if (m_echo && m_echo != canceller)
            m_echo->Release(this);
        m_echo = canceller;
        m_echoCapture = mode & 0x02;
        m_echoPlayback = mode & 0x04;
        HandEcho(m_echoCapture, m_echoPlayback, m_echo);
        return true;
    }
    // The threads are handed null before the claim is given up.
    HandEcho(m_echoCapture, m_echoPlayback, nullptr);
    if (m_echo)
        m_echo->Release(this);
    m_echo.reset();
    m_echoCapture = false;
    m_echoPlayback = false;
    return true;
}

// 2 means that a named device is stopped, 0 that none is. A side without a name does not count: an
// active input with an empty output gives 0.
int CAudioWrapper::CombinedState() const
{
    if ((!m_input.isEmpty() && m_inState == QAudio::StoppedState)
        || (!m_output.isEmpty() && m_outState == QAudio::StoppedState))
        return 2;
    return 0;
}

void CAudioWrapper::Report()
{
    if (m_communicator)
        m_communicator->OnAudioState(CombinedState());
}

void CAudioWrapper::OnInStateChanged(QAudio::State state)
{
    // A report of a capture thread that has since been replaced or stopped.
    if (sender() && sender() != m_capture)
        return;
    qDebug() << "In state changed -> " << state;
    m_inState = state;
    Report();
}

void CAudioWrapper::OnOutStateChanged(bool isUP)
{
    m_outState = isUP ? QAudio::ActiveState : QAudio::StoppedState;
    Report();
}

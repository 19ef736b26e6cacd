#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include "callmanager/audio/echo/echocancellerattachment.h"
#include "osplaybackdevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSemaphore>
#include <QThread>

// One queued playback block: A-law bytes for one output channel from one source (a wrapper).
// A block without bytes tells the thread that the source has left.
class CAudioPlayData
{
public:
    CAudioPlayData(QByteArray* alaw, int channel, const void* source)
        : alaw(alaw), channel(channel), source(source) {}
    virtual ~CAudioPlayData() { delete alaw; }

    QByteArray* alaw;
    int channel;
    const void* source;
};

// The playback thread of one output device, shared by every sound-card slot that names it:
// decodes the queued A-law blocks into a 16-bit mix buffer (each source mixed in at its own
// position, with saturation), writes the buffer to the ALSA device in measured chunks, and
// gives what it wrote to the echo canceller as far-end signal.
class CAudioPlayStreamer : public QThread
{
    Q_OBJECT
public:
    static constexpr int QueueLimit = 4096;

    // The registry (main thread): one streamer per normalised output name, counted users.
    // A new streamer is not started; the caller starts it.
    static CAudioPlayStreamer* Acquire(const QString& deviceName, int channels);
    static void Release(const QString& deviceName);
    static CAudioPlayStreamer* Find(const QString& deviceName);
    static int Users(const QString& deviceName);

    CAudioPlayStreamer(const QString& deviceName, int channels);
    ~CAudioPlayStreamer() override;

    // Any thread. False (the block freed) when the queue is full or the channel does not exist.
    bool Enqueue(QByteArray* alaw, int channelIndex, const void* source);
    // The source's blocks are all queued: its mix position is dropped.
    void Forget(const void* source);

    bool DeviceOpen() const { return m_deviceOpen.load(); }
    EchoCancellerAttachment& Echo() { return m_echo; }
    int Channels() const { return m_channels; }
    const QString& DeviceName() const { return m_name; }

    // Thread side, public for tests of a streamer that does not run.
    void Mix(const QByteArray& alaw, int channel, const void* source);
    void WriteOut(bool force);
    COSPlaybackDevice& Device() { return m_device; }
    const QByteArray& MixBuffer() const { return m_mix; }
    int QueuedBlocks();

signals:
    void StateChanged(bool isUP);

protected:
    void run() override;

private:
    void OpenDevice();
    void CloseDevice();
    CAudioPlayData* TakeBlock();

    QString m_name;
    int m_channels;
    QSemaphore m_stop;
    CPriorityInheritanceMutex m_queueMutex;
    QList<CAudioPlayData*> m_queue;
    QSemaphore m_data;
    COSPlaybackDevice m_device;
    std::atomic<bool> m_deviceOpen{false};
    QByteArray m_mix;
    QHash<QPair<const void*, int>, int> m_positions; // byte offset of each source's next sample
    QElapsedTimer m_clock;
    qint64 m_openedAt = 0;
    EchoCancellerAttachment m_echo;
};

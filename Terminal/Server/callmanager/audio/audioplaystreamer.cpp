/*
 * Plays the audio of several sources on one output device. Users of a device share one streamer
 * through a counted registry. Enqueue and Forget put entries in a locked queue and signal a
 * semaphore; the streamer's thread takes them out, adds them into one interleaved buffer and
 * writes that to the device in portions chosen by how full the device is. The mix buffer and the
 * source positions belong to that thread alone and need no lock. A device that fails to open or
 * closes is retried until the streamer is stopped.
 */
#include "audioplaystreamer.h"

#include "audiodevicename.h"
#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/engine/realtimethread.h"
#include "callmanager/mixer/alawcodec.h"

#include <QDebug>

#include <algorithm>

namespace {

// Both tables exist from program start; streamers left at exit are stopped and deleted.
struct Registry
{
    // Both tables hold the same keys, and a user count is at least 1 while its key exists. They
    // have no lock, so callers must not use them from several threads at once.
    QHash<QString, CAudioPlayStreamer*> streamers;
    QHash<QString, int> users;
    ~Registry() { qDeleteAll(streamers); }
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

CAudioPlayStreamer* CAudioPlayStreamer::Acquire(const QString& deviceName, int channels)
{
    Registry& r = TheRegistry();
    const QString key = NormalizeAudioDeviceName(deviceName);
    // A later user gets the existing streamer with the channel count of the first; its own
    // channels argument is not used.
    if (CAudioPlayStreamer* s = r.streamers.value(key)) {
        ++r.users[key];
        return s;
    }
    auto* s = new CAudioPlayStreamer(deviceName, channels);
    r.streamers.insert(key, s);
    r.users.insert(key, 1);
    return s;
}

void CAudioPlayStreamer::Release(const QString& deviceName)
{
    Registry& r = TheRegistry();
    const QString key = NormalizeAudioDeviceName(deviceName);
    if (!r.users.contains(key))
        return;
    if (--r.users[key] > 0)
        return;
    r.users.remove(key);
    // The last user's release blocks here until the playback thread has ended.
    delete r.streamers.take(key);
}

CAudioPlayStreamer* CAudioPlayStreamer::Find(const QString& deviceName)
{
    // Adds no user, so the pointer holds only while somebody else keeps the streamer acquired.
    return TheRegistry().streamers.value(NormalizeAudioDeviceName(deviceName));
}

int CAudioPlayStreamer::Users(const QString& deviceName)
{
    return TheRegistry().users.value(NormalizeAudioDeviceName(deviceName));
}

CAudioPlayStreamer::CAudioPlayStreamer(const QString& deviceName, int channels)
    : m_name(deviceName), m_channels(channels), m_device(channels)
{
}

CAudioPlayStreamer::~CAudioPlayStreamer()
{
    // One permit is enough: run takes it either at the top of its loop or in the wait for a closed
    // device. Only after the thread has ended may the rest be torn down.
    m_stop.release();
    if (!isFinished())
        wait();
    m_echo.release();
    std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
    for (CAudioPlayData* d : m_queue) {
        m_data.tryAcquire();
        delete d;
    }
    m_queue.clear();
}

bool CAudioPlayStreamer::Enqueue(QByteArray* alaw, int channelIndex, const void* source)
{
    // A channel the device does not have has no place in the interleaved buffer.
    if (channelIndex < 0 || channelIndex >= m_channels) {
        // The block is given up by the caller even when the result is false.
        delete alaw;
        return false;
    }
    auto* data = new CAudioPlayData(alaw, channelIndex, source);
    {
        std::unique_lock<CPriorityInheritanceMutex> lock(m_queueMutex);
        if (m_queue.size() > QueueLimit) {
            lock.unlock();
            delete data;
            return false;
        }
        m_queue.append(data);
    }
    // Signalled after the append, so the thread that wakes finds the entry.
    m_data.release();
    return true;
}

void CAudioPlayStreamer::Forget(const void* source)
{
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
        // The null block is a marker that travels behind the source's queued audio, so its
        // position is forgotten only after that audio is mixed. It ignores QueueLimit, since a
        // lost marker would leave the position behind.
        m_queue.append(new CAudioPlayData(nullptr, 0, source));
    }
    m_data.release();
}

int CAudioPlayStreamer::QueuedBlocks()
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
    return m_queue.size();
}

CAudioPlayData* CAudioPlayStreamer::TakeBlock()
{
    std::lock_guard<CPriorityInheritanceMutex> lock(m_queueMutex);
    return m_queue.isEmpty() ? nullptr : m_queue.takeFirst();
}

void CAudioPlayStreamer::Mix(const QByteArray& alaw, int channel, const void* source)
{
    if (m_channels < 1 || m_channels > 2 || channel < 0 || channel >= m_channels)
        return;
    const int frame = m_channels * 2;
    const auto key = qMakePair(source, channel);
    // Byte offset of this source's next sample. A new source starts at the front of the pending
    // audio: if A has mixed 160 mono samples and stands at 320, B starts at 0 and is added over
    // them. On stereo, channel 1 uses offsets 2, 6, 10.
    int p = m_positions.value(key, channel * 2);
    for (const char code : alaw) {
        const int sample = ContextMixerNamespace::ALawToLinear(quint8(code));
        // Grows to the end of the whole frame, with silence for the other channel: stereo channel
        // 1 at offset 2 in an empty buffer appends 4 bytes.
        if (p + 2 > m_mix.size())
            m_mix.append(QByteArray(p + frame - channel * 2 - m_mix.size(), '\0'));
        auto* at = reinterpret_cast<unsigned char*>(m_mix.data()) + p;
        // Several sources on one output are added, limited to the 16-bit range.
        const int sum = std::clamp(int(qint16(at[0] | (at[1] << 8))) + sample, -32768, 32767);
        at[0] = quint8(sum & 0xFF);
        at[1] = quint8((sum >> 8) & 0xFF);
        p += frame;
    }
    m_positions.insert(key, p);
}

void CAudioPlayStreamer::WriteOut(bool force)
{
    const int ch = m_channels;
    // Limits the delay: with more than 640 samples per channel pending, all of it is dropped. The
    // positions must go too, as they point into the dropped audio.
    if (m_mix.size() > ch * 1280) {
        m_mix.clear();
        m_positions.clear();
    }
    int error = 0;
    bool xrun = false;
    int free = m_device.AvailableBytes(&error, &xrun);
    free -= free % (ch == 2 ? 4 : 2);
    const int queued = std::max(0, m_device.BufferBytes() - free - 160);
    int length = 0;
    // A nearly empty device gets a large portion, a fuller one small portions unless the backlog
    // grows. Mono with 300 bytes queued and 600 pending writes at most 128; with 1100 pending, at
    // most 512.
    if (queued < ch * 256 && m_mix.size() >= ch * 128)
        length = ch * 256;
    else if (queued < ch * 128 && force)
        length = ch * 256;
    else if (m_mix.size() >= ch * 512)
        length = std::min(m_mix.size() < ch * 1024 ? ch * 128 : ch * 512, free);
    length = std::min(length, m_mix.size());
    if (length <= 0)
        return;
    const QByteArray chunk = m_mix.left(length);
    int taken = 0;
    if (m_device.Write(chunk, &taken)) {
        if (EchoCanceller* echo = m_echo.current(); echo && m_echo.playbackFlag())
            echo->PutPlayback(chunk, ch, 0); // the canceller is mono: the first channel
    } else {
        const bool open = m_device.IsOpen();
        m_deviceOpen = open;
        emit StateChanged(open);
    }
    if (taken <= 0)
        return;
    m_mix.remove(0, taken);
    // Positions move with the data. Mono with 256 bytes taken turns 320 into 64, and a source left
    // behind at 100 goes to 0, the front of its own channel.
    for (auto it = m_positions.begin(); it != m_positions.end(); ++it)
        it.value() = std::max(it.value() - taken, it.key().second * 2);
}

void CAudioPlayStreamer::OpenDevice()
{
    const bool open = m_device.Open(NormalizeAudioDeviceName(m_name));
    if (!open)
        qDebug().noquote() << "Play device" << m_name << "not open:" << m_device.LastError();
    m_deviceOpen = open;
    emit StateChanged(open);
}

void CAudioPlayStreamer::CloseDevice()
{
    m_device.Close();
    m_deviceOpen = false;
    emit StateChanged(false);
}

void CAudioPlayStreamer::run()
{
    setPriority(QThread::TimeCriticalPriority);
    // Before the device opens, so that the sound library's helper thread runs at the same
    // policy: at the ordinary one a busy host holds either for longer than the device buffers,
    // and the headset hears gaps in a signal or loses it.
    TakeTimeCriticalPolicy(this, RealTimeLevel::Playback);
    m_clock.start();
    OpenDevice();
    m_openedAt = m_clock.elapsed();
    bool wasOpen = m_device.IsOpen();
    emit StateChanged(wasOpen);
    bool writing = false;
    bool primed = false;
    int countdown = 0;
    while (!m_stop.tryAcquire()) {
        m_echo.adopt();
        if (!m_device.IsOpen()) {
            if (wasOpen)
                emit StateChanged(false);
            // Waiting on the stop semaphore lets a stop request cut the pause short. The queue is
            // not read meanwhile, so Enqueue refuses blocks once it is over the limit.
            if (m_stop.tryAcquire(1, 500))
                break;
            OpenDevice();
            m_openedAt = m_clock.elapsed();
            wasOpen = false;
            continue;
        }
        if (!wasOpen)
            emit StateChanged(true);
        if (writing)
            WriteOut(false);
        if (primed) {
            primed = !m_mix.isEmpty();
        } else {
            // Writing begins only with more than 640 bytes pending, a cushion against late blocks:
            // two blocks of 320 are not enough, a third is. Once the buffer runs empty the cushion
            // is built again.
            writing = primed = m_mix.size() > 640;
        }
        CAudioPlayData* block = nullptr;
        // The timeout keeps the loop turning when no audio arrives, so that the remainder is still
        // played.
        if (m_data.tryAcquire(1, 16))
            block = TakeBlock();
        if (block) {
            if (block->alaw) {
                Mix(*block->alaw, block->channel, block->source);
            } else {
                // Otherwise a new source at the same address would take over the old position.
                // Samples already mixed still play.
                for (int c = 0; c < m_channels; ++c)
                    m_positions.remove(qMakePair(block->source, c));
            }
            delete block;
            countdown = 2;
            if (!writing && primed)
                writing = true;
        } else {
            if (!m_mix.isEmpty())
                WriteOut(true);
            // The second empty wait in a row ends writing, so one late block does not. The count
            // goes 2, 1, 0 and rests at -1.
            if (countdown != -1 && --countdown == 0)
                writing = false;
        }
        // Read after the writes: if WriteOut found the device closed it has reported that itself,
        // and the next pass does not report it twice.
        wasOpen = m_device.IsOpen();
    }
    CloseDevice();
}

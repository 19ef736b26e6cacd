/*
 * Runs a poll loop on one thread that owns the device descriptor and links the device to two
 * mutex-guarded queues. Bytes read go through the inherited frame parser into the read queue, and
 * each audio frame parsed adds one to a debt that is paid with a block from the jitter buffer.
 * Posted audio is moved into that buffer, while posted commands are packed and written directly.
 * Both kinds share one send buffer, so a partly written frame must be finished before another is
 * packed. An I/O error closes the node, and the loop opens one again after a pause.
 */
#include "callmanager/usb/usbdeviceprocessor.h"

#include "callmanager/audio/echo/echocanceller.h"
#include "callmanager/mixer/alawcodec.h"

#include <QDebug>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using ContextMixerNamespace::ALawToLinear;
using ContextMixerNamespace::LinearToALaw;

namespace {

// The one type routed through the jitter buffer and echo canceller; every other type is handled as
// a command.
const quint16 AudioType = 0x1000;

// Tells a node path from a location name: "/dev/x" is a path, "Aux_Control_B_#2" is not.
bool IsNodePath(const QString& name)
{
    return name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'));
}

} // namespace

// The playback buffer holds 64 samples of two bytes, 128 bytes in all, and is reused for each
// block.
CUSBDeviceProcessor::CUSBDeviceProcessor(const QString& deviceName, QObject* parent)
    : QThread(parent), m_deviceName(deviceName), m_textMode(deviceName == QLatin1String("PTT_pedal_interface")),
      m_playback(AudioBlock * 2, '\0')
{
}

// The thread must have ended before the node is closed and the queues are freed, because it uses
// both without regard to this destructor. Items still queued belong to the processor and are
// deleted here.
CUSBDeviceProcessor::~CUSBDeviceProcessor()
{
    if (isRunning())
        stopAndWait(true);
    closeNode();
    m_echo.release();
    qDeleteAll(m_writeQueue);
    qDeleteAll(m_readQueue);
}

// On success the processor owns the item.
bool CUSBDeviceProcessor::post(VexaFrameItem* item)
{
    QMutexLocker lock(&m_writeMutex);
    if (m_writeQueue.size() > QueueLimit)
        return false;
    if (item->type == AudioType) {
        m_writeQueue.append(item);
    } else {
        // Finds the first audio item and inserts before it: with C1, A1, A2 queued, posting C2
        // gives C1, C2, A1, A2.
        int at = 0;
        while (at < m_writeQueue.size() && m_writeQueue.at(at)->type != AudioType)
            ++at;
        m_writeQueue.insert(at, item);
    }
    // Released only after the insert, so whoever acquires a permit finds an item in the queue.
    m_writeCount.release();
    // Written under the mutex because closeNode closes the pipe under it too; otherwise the byte
    // could go to a descriptor number already reused. The pipe does not block, and if it is full
    // the bytes already in it wake the thread. With no pipe, openPath sends the wake later.
    if (m_wake[1] >= 0) {
        const char wake = 'w';
        (void)::write(m_wake[1], &wake, 1);
    }
    return true;
}

// Never blocks. A permit stands for one queued message, so takeFirst cannot meet an empty list,
// and the caller owns what it gets.
VexaFrameItem* CUSBDeviceProcessor::takeReceived()
{
    if (!m_readCount.tryAcquire())
        return nullptr;
    QMutexLocker lock(&m_readMutex);
    return m_readQueue.takeFirst();
}

// The permit stays in the semaphore until run() takes it, so a request made during a pause or a
// poll is not lost.
void CUSBDeviceProcessor::stopAndWait(bool wait)
{
    m_stop.release();
    if (wait && !isFinished())
        QThread::wait();
}

// Only publishes the change; the thread takes it over when it next handles audio.
void CUSBDeviceProcessor::bindEchoCanceller(std::shared_ptr<EchoCanceller> canceller, bool capture, bool playback)
{
    m_echo.publish(std::move(canceller), capture, playback);
}

void CUSBDeviceProcessor::run()
{
    m_clock.start();
    m_fd = -1;
    m_link = LinkDown;
    m_owedFrames = 0;
    m_lastAudioSent = 0;
    m_jitter.clear();
    for (;;) {
        // Checked at the top of every pass, so the node is closed on the I/O thread and DeviceDown
        // is the last link signal before it ends.
        if (m_stop.tryAcquire()) {
            closeNode();
            setLink(LinkDown);
            m_candidates.clear();
            return;
        }
        // Cannot spin: openNode pauses by itself when it opens nothing.
        if (m_fd < 0) {
            openNode();
            continue;
        }
        if (m_link == LinkSettling && m_settle.elapsed() >= SettleMs)
            setLink(LinkUp);

        bool readFailed = false;
        // A newly opened node is read once before the first poll. The flag is set beforehand
        // because a failing read clears it again.
        if (!m_drained) {
            m_drained = true;
            readFailed = !readNode();
        }
        if (!readFailed && m_fd >= 0) {
            pollfd fds[2];
            fds[0].fd = m_fd;
            // POLLOUT is asked for only while part of a frame waits; an idle node is nearly always
            // writable and would make poll return at once on every pass.
            fds[0].events = short(POLLIN | (m_writePending ? POLLOUT : 0));
            fds[0].revents = 0;
            fds[1].fd = m_wake[0];
            fds[1].events = POLLIN;
            fds[1].revents = 0;
            // The 10 ms timeout bounds how late a stop request, the end of settling or an owed
            // audio frame is noticed on a quiet device.
            const int result = ::poll(fds, 2, PollMs);
            if (result < 0) {
                if (errno == EINTR)
                    processWriteQueue();
                else
                    fail(errno);
            } else if (result > 0) {
                const bool wake = fds[1].revents & POLLIN;
                if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    // poll sets no errno for these events, and fail ignores 0, so a fixed non-zero
                    // code is passed.
                    fail(EINVAL);
                } else {
                    // The queue is served after a wake, but also once a pending frame is finished:
                    // a command put back by processWriteQueue has already had its wake byte
                    // drained.
                    bool queue = wake;
                    if (wake)
                        drainWakePipe();
                    // A frame held back by a full device is finished before anything else goes out.
                    if ((fds[0].revents & POLLOUT) && finishPending())
                        queue = true;
                    if ((fds[0].revents & POLLIN) && !readNode())
                        queue = false;
                    if (queue && m_fd >= 0)
                        processWriteQueue();
                }
            }
        }
        // Pays audio that could not be sent on arrival, because the jitter buffer was empty or the
        // device was full.
        if (m_owedFrames != 0 && m_fd >= 0)
            sendAudioFrame();
    }
}

// Signals on every call, even if the state is unchanged, so a device that stays absent gives
// DeviceDown after each scan.
void CUSBDeviceProcessor::setLink(LinkState state)
{
    m_link = state;
    switch (state) {
    case LinkDown:
        emit DeviceDown(true);
        break;
    case LinkSettling:
        m_settle.restart();
        break;
    case LinkUp:
        emit DeviceUp(vexaEnumerator::vexaUSBDevEnum{m_code});
        break;
    }
}

void CUSBDeviceProcessor::openNode()
{
    if (m_fd >= 0)
        closeNode();
    // Scans only when the earlier candidates are used up. Each call opens one, so siblings are
    // tried in turn without a new scan.
    if (m_candidates.isEmpty()) {
        vexaEnumerator::usbEnum scan(L"VEXA");
        scan.enumerate();
        if (IsNodePath(m_deviceName)) {
            if (const vexaEnumerator::vexaUSBDevice* device = scan.findByPath(m_deviceName))
                m_candidates.append(*device);
            // A path names one exact node, so these values make openPath skip the check of the
            // reported address.
            m_audio = true;
            m_wantedPosition = -2;
        } else {
            QList<const vexaEnumerator::vexaUSBDevice*> found;
            QString base;
            scan.select(m_deviceName, found, base, m_wantedPosition, m_audio);
            for (const vexaEnumerator::vexaUSBDevice* device : found)
                m_candidates.append(*device);
        }
        if (m_candidates.isEmpty())
            setLink(LinkDown);
    }
    if (!m_candidates.isEmpty())
        openPath(m_candidates.takeFirst());
    if (m_fd < 0)
        pause(RetryMs);
}

bool CUSBDeviceProcessor::openPath(const vexaEnumerator::vexaUSBDevice& device)
{
    // O_NONBLOCK lets the read loop end with EAGAIN, O_NOCTTY keeps a terminal node from becoming
    // the controlling terminal, and O_CLOEXEC keeps it out of child processes.
    const int fd = ::open(device.path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        setLink(LinkDown);
        return false;
    }
    m_writePending = false;
    m_pendingOffset = m_pendingLength = 0;
    {
        QMutexLocker lock(&m_writeMutex);
        if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
            m_wake[0] = m_wake[1] = -1;
        // Items posted while no node was open wake the thread now.
        if (!m_writeQueue.isEmpty() && m_wake[1] >= 0) {
            const char wake = 'w';
            (void)::write(m_wake[1], &wake, 1);
        }
    }
    m_fd = fd;
    m_drained = false;
    m_code = device.code;
    // With a wanted position of 1 or more, settling starts only after the first frame has
    // confirmed the position.
    m_identified = m_audio || m_wantedPosition < 1;
    if (m_identified)
        setLink(LinkSettling);
    return true;
}

// Drops everything tied to this node, including an unfinished frame and the audio debt. The write
// queue is kept, and its items go out once a node is open again.
void CUSBDeviceProcessor::closeNode()
{
    {
        QMutexLocker lock(&m_writeMutex);
        for (int& end : m_wake) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_drained = false;
    m_writePending = false;
    m_owedFrames = 0;
    reset();
}

// Reads until the node has nothing more, at most 80 bytes at a time, and delivers after each
// chunk.
bool CUSBDeviceProcessor::readNode()
{
    for (;;) {
        if (m_fd < 0)
            return false;
        const ssize_t n = ::read(m_fd, m_receive, ReadSize);
        if (n > 0) {
            pushChunk(m_receive, quint32(n));
            if (!deliver())
                return false;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        const int error = errno;
        m_drained = false;
        fail(error);
        return false;
    }
}

bool CUSBDeviceProcessor::deliver()
{
    for (;;) {
        quint16 type = 0;
        quint16 flags = 0;
        // Goes in as the capacity of the payload buffer and comes back as the payload's length.
        quint32 length = PayloadSize;
        const bool got = m_textMode ? readTextMessage(type, m_payload, length, flags)
                                    : readFrame(type, m_payload, length, flags);
        if (!got)
            return true;
        if (!m_identified) {
            // The position is in bits 8 to 11 of the flags: 0x0200 gives 2 and matches a wanted 2,
            // while 0x0100 gives 1 and closes the node.
            if (int((flags >> 8) & 0x0F) != m_wantedPosition) {
                // A sibling at another position: try the next candidate.
                closeNode();
                return false;
            }
            m_identified = true;
            setLink(LinkSettling);
        }
        auto* item = new VexaFrameItem(type, flags, QByteArray(reinterpret_cast<const char*>(m_payload), int(length)));
        if (type == AudioType) {
            adoptEchoCanceller();
            EchoCanceller* echo = m_echo.current();
            // Each A-law byte becomes a 16-bit sample, hence length * 2 bytes. The samples are
            // processed in place and encoded back into the item before it is queued, so the reader
            // gets the processed audio.
            if (echo && m_echo.captureFlag() && length > 0) {
                for (quint32 i = 0; i < length; ++i)
                    m_linear[i] = qint16(ALawToLinear(m_payload[i]));
                echo->ProcessCapture(reinterpret_cast<char*>(m_linear), int(length * 2));
                char* out = item->payload.data();
                for (quint32 i = 0; i < length; ++i)
                    out[i] = char(LinearToALaw(m_linear[i]));
            }
            ++m_owedFrames;
            sendAudioFrame();
        }
        {
            QMutexLocker lock(&m_readMutex);
            // When the queue is over its limit the newest message is discarded, not the oldest.
            if (m_readQueue.size() > QueueLimit) {
                lock.unlock();
                delete item;
                qDebug() << "IF -> delete";
                item = nullptr;
            } else {
                m_readQueue.append(item);
            }
        }
        if (item) {
            m_readCount.release();
            emit Ready2Read();
        }
        // The audio reply above may have failed and closed the node, so parsing must not go on.
        if (m_fd < 0)
            return false;
    }
}

void CUSBDeviceProcessor::sendAudioFrame()
{
    // The send buffer still holds the earlier frame; the debt stays and is tried again on a later
    // pass.
    if (m_writePending && !finishPending())
        return;
    char block[AudioBlock];
    int taken = AudioBlock;
    const int report = m_jitter.take(block, taken);
    if (taken == 0) {
        // Zero means no audio is flowing. After a send at 1000 ms, an empty buffer at 1020 keeps
        // the debt and waits; from 1032 on, the buffer is cleared and the debt forgotten.
        if (m_lastAudioSent != 0 && m_clock.elapsed() - m_lastAudioSent < AudioGapMs)
            return;
        if (m_lastAudioSent != 0) {
            m_jitter.clear();
            m_lastAudioSent = 0;
        }
        m_owedFrames = 0;
        return;
    }
    if (report != 0)
        qDebug() << "JITTER UNDERFLOW [" << report << "] repeated";

    adoptEchoCanceller();
    EchoCanceller* echo = m_echo.current();
    if (echo && m_echo.playbackFlag()) {
        auto* far = reinterpret_cast<qint16*>(m_playback.data());
        for (int i = 0; i < AudioBlock; ++i)
            far[i] = qint16(ALawToLinear(quint8(block[i])));
        echo->PutPlayback(m_playback);
    }

    quint32 length = sizeof(m_send);
    if (!packFrame(AudioType, reinterpret_cast<const quint8*>(block), AudioBlock, 0, m_send, length)) {
        qDebug().noquote() << QStringLiteral("VEXA PACK ERROR [DATA SIZE=%1, FLAGS=%2]").arg(AudioBlock).arg(0);
        return;
    }
    // Counts as paid once packed, since a partly written frame stays in the send buffer and is
    // finished later.
    --m_owedFrames;
    // At least 1, because 0 is reserved for no audio sent.
    m_lastAudioSent = qMax<qint64>(1, m_clock.elapsed());
    writeFrame(length);
}

void CUSBDeviceProcessor::processWriteQueue()
{
    for (;;) {
        // The node is tested first, so no permit is used up while there is nowhere to write.
        if (m_fd < 0 || !m_writeCount.tryAcquire())
            return;
        VexaFrameItem* item = nullptr;
        {
            QMutexLocker lock(&m_writeMutex);
            item = m_writeQueue.takeFirst();
        }
        if (item->type == AudioType) {
            const int dropped = m_jitter.put(item->payload.constData(), item->payload.size());
            if (dropped > 0)
                qDebug() << "JITTER OVERFLOW [" << dropped << "] dropped";
            delete item;
            continue;
        }
        drainWakePipe();
        if (m_writePending && !finishPending()) {
            // Still held back (or the node failed): the command waits at the head.
            QMutexLocker lock(&m_writeMutex);
            // Put back at the head with its permit, so command order and the match between permits
            // and items are kept.
            if (m_writeQueue.size() <= QueueLimit) {
                m_writeQueue.prepend(item);
                m_writeCount.release();
            } else {
                delete item;
            }
            return;
        }
        quint32 length = sizeof(m_send);
        const bool packed = packFrame(item->type, reinterpret_cast<const quint8*>(item->payload.constData()),
                                      quint32(item->payload.size()), item->flags, m_send, length);
        if (!packed)
            qDebug().noquote() << QStringLiteral("VEXA PACK ERROR [DATA SIZE=%1, FLAGS=%2]")
                                      .arg(item->payload.size())
                                      .arg(item->flags);
        // The frame now lives in the send buffer, so the item can go before the write.
        delete item;
        if (!packed || !writeFrame(length))
            return;
    }
}

bool CUSBDeviceProcessor::writeFrame(quint32 length)
{
    const ssize_t n = ::write(m_fd, m_send, length);
    if (n == ssize_t(length)) {
        m_writePending = false;
        return true;
    }
    // If 24 of 40 bytes are taken, the offset becomes 24 and 16 stay pending.
    if (n >= 0) {
        m_pendingOffset = quint32(n);
        m_pendingLength = length - quint32(n);
        m_writePending = true;
        return false;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        // The device is full: the whole frame waits and goes out first once it can.
        m_pendingOffset = 0;
        m_pendingLength = length;
        m_writePending = true;
        return false;
    }
    fail(errno);
    return false;
}

bool CUSBDeviceProcessor::finishPending()
{
    if (!m_writePending)
        return true;
    if (m_fd < 0)
        return false;
    const ssize_t n = ::write(m_fd, m_send + m_pendingOffset, m_pendingLength);
    if (n == ssize_t(m_pendingLength)) {
        m_writePending = false;
        return true;
    }
    // Moves on by what was taken: offset 24 with 16 left becomes 34 with 6 after 10 bytes.
    if (n >= 0) {
        m_pendingOffset += quint32(n);
        m_pendingLength -= quint32(n);
        return false;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return false;
    fail(errno);
    return false;
}

void CUSBDeviceProcessor::fail(int error)
{
    if (error == 0)
        return;
    closeNode();
    pause(RetryMs);
}

void CUSBDeviceProcessor::pause(int ms)
{
    // Waiting on the stop semaphore rather than sleeping ends the pause at once on a stop; the
    // permit is returned so that run() sees it.
    if (m_stop.tryAcquire(1, ms))
        m_stop.release();
}

void CUSBDeviceProcessor::drainWakePipe()
{
    if (m_wake[0] < 0)
        return;
    char sink[64];
    // Ends when the non-blocking read finds the pipe empty.
    while (::read(m_wake[0], sink, sizeof(sink)) > 0) {
    }
}

void CUSBDeviceProcessor::adoptEchoCanceller()
{
    m_echo.adopt();
}

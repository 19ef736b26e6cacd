#pragma once

#include "callmanager/audio/echo/echocancellerattachment.h"
#include "callmanager/usb/vexaenumerator.h"
#include "callmanager/usb/vexaframeitem.h"
#include "callmanager/usb/vexajitterbuffer.h"
#include "callmanager/usb/vexaprotocol.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <memory>

class EchoCanceller;

// The I/O thread of one VEXA device: finds and opens the device's node, tells a control device
// apart from its siblings by the address it reports, parses what the device sends into the read
// queue, writes commands and audio from the write queue, and reports the link going Up and Down.
//
// Audio to the device is paced by the device: one audio frame out for every audio frame in,
// taken from a jitter buffer the mixer fills. The thread also feeds the echo canceller.
class CUSBDeviceProcessor : public QThread, public CvexaProtocol
{
    Q_OBJECT
public:
    static constexpr int QueueLimit = 4096;
    static constexpr int PollMs = 10;
    static constexpr int RetryMs = 2000;
    static constexpr int SettleMs = 1000;
    static constexpr int ReadSize = 80;
    static constexpr int PayloadSize = 2048;
    static constexpr int AudioBlock = 64;
    // Without audio from the device for this long the jitter buffer starts afresh.
    static constexpr int AudioGapMs = 32;

    explicit CUSBDeviceProcessor(const QString& deviceName, QObject* parent = nullptr);
    ~CUSBDeviceProcessor() override;

    // Any thread. False (the caller keeps the item) when the write queue is full. Commands go
    // ahead of queued audio, in the order posted.
    bool post(VexaFrameItem* item);
    // Main thread: the next message from the device, or null.
    VexaFrameItem* takeReceived();
    void stopAndWait(bool wait);
    // Main thread: hands the echo canceller (or none) to the thread. capture switches cleaning of
    // the device's microphone on, playback the far-end feed of what the device plays.
    void bindEchoCanceller(std::shared_ptr<EchoCanceller> canceller, bool capture, bool playback);

    const QString& deviceName() const { return m_deviceName; }

signals:
    void Ready2Read();
    void DeviceUp(vexaEnumerator::vexaUSBDevEnum code);
    void DeviceDown(bool restoring);

protected:
    void run() override;

private:
    enum LinkState { LinkDown = 0, LinkSettling = 1, LinkUp = 2 };

    void setLink(LinkState state);
    void openNode();
    bool openPath(const vexaEnumerator::vexaUSBDevice& device);
    void closeNode();
    // False when the node had to be closed.
    bool readNode();
    bool deliver();
    void sendAudioFrame();
    void processWriteQueue();
    // Writes the pending rest of a frame; true when nothing is pending any more.
    bool finishPending();
    // Writes a freshly packed frame of the send buffer.
    bool writeFrame(quint32 length);
    void fail(int error);
    // Waits up to ms for a stop request without consuming it.
    void pause(int ms);
    void drainWakePipe();
    void adoptEchoCanceller();

    const QString m_deviceName;
    const bool m_textMode;

    QSemaphore m_stop;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    bool m_drained = false;
    bool m_writePending = false;
    quint32 m_pendingOffset = 0;
    quint32 m_pendingLength = 0;

    quint8 m_receive[ReadSize];
    quint8 m_send[ReadSize];
    quint8 m_payload[PayloadSize];
    qint16 m_linear[PayloadSize];
    QByteArray m_playback; // 16-bit far-end samples of one audio block

    QMutex m_writeMutex; // also guards the wake pipe's write end
    QSemaphore m_writeCount;
    QList<VexaFrameItem*> m_writeQueue;
    QMutex m_readMutex;
    QSemaphore m_readCount;
    QList<VexaFrameItem*> m_readQueue;

    VexaJitterBuffer m_jitter;
    LinkState m_link = LinkDown;
    QElapsedTimer m_settle;
    QElapsedTimer m_clock;
    int m_owedFrames = 0;
    qint64 m_lastAudioSent = 0;

    QList<vexaEnumerator::vexaUSBDevice> m_candidates;
    int m_wantedPosition = 0;
    bool m_audio = false;
    bool m_identified = false;
    quint32 m_code = 0;

    EchoCancellerAttachment m_echo;
};

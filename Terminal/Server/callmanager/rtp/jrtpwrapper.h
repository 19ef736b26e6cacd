#pragma once

#include "callmanager/engine/radiosessionparams.h"
#include "callmanager/rtp/packet/rtpsession.h"
#include "callmanager/engine/priorityinheritancemutex.h"
#include "callmanager/rtp/rtsp/rtsprecordsession.h"
#include "transport/qudptransport.h"

#include <QEvent>
#include <QHash>
#include <QHostAddress>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The stream's callbacks towards its slot.
class CJRTPCommunicator
{
public:
    virtual ~CJRTPCommunicator() = default;
    // audioHanded: the payload's audio already went to the mixer from the receive thread.
    virtual void OnRTPPayload(quint8 payloadType, const QByteArray& payload, bool audioHanded) = 0;
    // Receive thread: A-law audio of a packet, for the mixer; false when it is not taken
    // here (OnRTPPayload then hands it over on the main thread).
    virtual bool OnRTPAudio(const QByteArray& payload)
    {
        Q_UNUSED(payload)
        return false;
    }
    virtual void OnRTPExtension(quint16 extensionId, const QByteArray& data) = 0;
    virtual void OnStreamStateChanged() = 0;
    virtual void OnR2STimer() = 0;
};

// A host and a port; port 0 means no destination.
struct QRTPIPAddress
{
    QHostAddress host;
    quint16 port = 0;

    bool operator==(const QRTPIPAddress& o) const { return port == o.port && SameHost(o); }
    bool SameHost(const QRTPIPAddress& o) const { return host.isEqual(o.host, QHostAddress::TolerantConversion); }
};

// One block of outgoing audio, from the mixer thread to the stream on the main thread.
class CRTPMediaMSGEvent : public QEvent
{
public:
    explicit CRTPMediaMSGEvent(const QByteArray& block);
    QByteArray block;
};

// The network side of one RTP slot: two UDP sockets (RTP on the local port, RTCP on the
// next), the RTP session that builds and reads the packets, packetisation of the outgoing
// audio, the header extension every packet carries, duplicate suppression and the R2S
// timer. Main thread only, except the sending: a stream without recorders sends the mixer's
// audio on the mixer's thread, and everything that sends or changes the send state holds the
// send lock; a recording stream gets its audio through the main thread.
class CJRTPWrapper : public QObject, public RTPPacketNamespace::CRTPPacketSink
{
    Q_OBJECT
public:
    struct Setup
    {
        quint8 payloadType = 8;
        quint16 packetSize = 160;
        QHostAddress localHost;
        quint16 localPort = 0;
        QHostAddress remoteHost;
        quint16 remotePort = 0;
        QHostAddress secondaryHost;
        quint16 secondaryPort = 0;
        CJRTPCommunicator* communicator = nullptr;
        quint8 direction = 3;
        const RadioSessionParams* params = nullptr;
        bool recording = false;
        QStringList masterParams;
        QStringList slaveParams;
        bool logFailure = true; // a stream tried again says so once
    };

    static constexpr int R2STimerMs = 200;
    static constexpr int RecentSequences = 20;
    // Outgoing audio waiting for the main thread, in mixer frames (256 ms); past it the
    // oldest frames are dropped and counted.
    static constexpr int MaxQueuedBlocks = 32;
    // The mixer counts as feeding the stream while its frames came within this time.
    static constexpr int FeedGapMs = 100;
    // Received datagrams waiting for the main thread, per stream (1 s of 20 ms packets);
    // past it the receive thread still hands the audio to the mixer but drops the rest of
    // the datagram, and counts it.
    static constexpr int MaxPendingDatagrams = 50;
    // The timestamps never lag the stream's clock by more: time that passed without audio
    // (a stream fed nothing, or fed slower than real time) shows as a timestamp step.
    static constexpr int ClockSlackMs = 1000;
    // Largest gap told at once (an hour of 8 kHz samples); the timestamps wrap anyway.
    static constexpr int MaxGapSamples = 8000 * 3600;
    // Filling packets sent at once after a late timer, at most.
    static constexpr int MaxFillCatchUp = 3;

    explicit CJRTPWrapper(QObject* parent = nullptr);
    ~CJRTPWrapper() override;

    // Closes an open stream first. False, with the stream left closed, when the RTP socket
    // cannot be bound.
    bool Open(const Setup& setup);
    void Close();
    bool IsOpen() const { return m_open; }

    quint8 Direction() const { return m_direction; }
    void SetDirection(quint8 direction)
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_sendMutex);
        m_direction = direction & 3;
        m_receiveDirection.store(m_direction, std::memory_order_relaxed);
    }
    bool IsED137() const { return m_params.rtphe <= 1; }
    const RadioSessionParams& Params() const { return m_params; }
    // The R2S keep-alive period in ms (ED-137's 20 to 1000, else the default).
    int KeepAliveIntervalMs() const
    {
        const quint32 period = m_params.r2sKeepAlivePeriod;
        return period >= 20 && period <= 1000 ? int(period) : R2STimerMs;
    }

    // Makes the field the extension of every voice packet. Unless the mixer feeds the stream
    // (the next voice packet then carries it), one silence packet leaves with it at once.
    void SetExtension(const QByteArray& field);
    // While on, a packet leaves every packet time: voice, or silence while the mixer feeds
    // nothing (an ED-137 radio keyed by this position).
    void SetContinuousSend(bool on);
    bool ContinuousSend() const { return m_fillTimer.isActive(); }
    // A voice packet (voice or filling silence) left within the given time.
    bool VoiceSentWithin(qint64 ms) const;
    // Any thread (the mixer's): one block of outgoing audio, sent at once unless the stream
    // records (the main thread then sends it). heard: the block's first bytes that are mixed
    // audio, the rest being silence the mixer filled in (-1: all of it counts as audio).
    void QueueAudio(const QByteArray& block, int heard = -1);
    // Any thread (the mixer's): that many samples of time passed without audio for the stream
    // (steps the mixer could not run). The timestamps move on by them, so the receiver sees
    // the gap; audio waiting for a packet leaves first, filled up with silence.
    void QueueGap(int samples);
    int QueuedBlocks() const;
    // Samples of time the stream's timestamps skipped for audio it never got (any thread).
    qint64 GapSamples() const { return m_gapSamples.load(std::memory_order_relaxed); }
    // Audio goes out on the caller's thread, packetised from blocks of any length (any thread).
    bool SendsDirectly() const { return m_directSend.load(std::memory_order_relaxed); }
    // Outgoing frames dropped by all streams because the main thread fell behind.
    static qint64 DroppedBlocks();
    // Received datagrams whose main-thread part all streams dropped because the main thread fell behind.
    static qint64 DroppedDatagrams();
    QByteArray CurrentExtension() const { return m_extension; }
    // One packet without payload carrying the extension (a keep-alive in ED-137 mode).
    void SendInfo(quint16 extensionId, const QByteArray& bytes);

    // Stops reading the RTP socket on the receive thread (it is read on the main thread from
    // then on until the next open): no audio reaches the mixer from there any more.
    void StopReceiveThread();
    bool OnReceiveThread() const { return m_receiveId != 0; }

    // Both sockets on or off (link supervision); only while open.
    void SetActive(bool on);
    bool IsActive() const { return m_active; }
    // Bound to a loopback address: such a stream does not depend on the host's link.
    bool IsLoopbackBound() const { return m_open && m_local.host.isLoopback(); }

    quint32 OwnSsrc() const { return m_session ? m_session->OwnSsrc() : 0; }
    RTPPacketNamespace::CRTPSession* Session() const { return m_session.get(); }
    const QRTPIPAddress& LocalAddress() const { return m_local; }
    const QRTPIPAddress& PrimaryDestination() const { return m_primary; }
    const QRTPIPAddress& SecondaryDestination() const { return m_secondary; }
    quint16 PacketSize() const { return m_packetSize; }
    int BufferedBytes() const { return m_sendBuffer.size(); }
    CRTSP_Client_Record_Session* MasterRecorder() const { return m_masterRecorder; }
    CRTSP_Client_Record_Session* SlaveRecorder() const { return m_slaveRecorder; }
    // Recorder path of a stream without "path" and "u": one number per stream, shared by both recorders.
    quint32 PathNumber() const { return m_pathNumber; }

    // Recorder parameters of an activation address: "key=value" items.
    struct RecorderParams
    {
        unsigned framing = 1;
        int channel = -1;
        bool rtcpChannel = false;
        bool hasPayloadSize = false;
        quint16 payloadSize = 0;
        QString path;
    };
    static RecorderParams ReadRecorderParams(const QStringList& list, quint16 givenPacketSize, quint32 pathNumber);
    // Audio and reports (a gateway's header extensions) come from the stream's own address and
    // port, RTCP from the port after it: any other sender on the radio's host (another local
    // account) would otherwise have its audio mixed out to the position's other channels and its
    // reports taken as the radio's state. A gateway that sends from another port is named by that
    // port in the channel's settings.
    bool IsFromThisSender(const QRTPIPAddress& address) const { return address == m_primary; }
    bool IsFromThisSendersRtcp(const QRTPIPAddress& address) const
    {
        return m_primary.port != 0 && address == QRTPIPAddress{m_primary.host, quint16(m_primary.port + 1)};
    }

    // Log lines of the stream (level, text); the slot hands them to its engine.
    void SetLogger(std::function<void(int, const QString&)> log) { m_log = std::move(log); }

    bool event(QEvent* e) override;

    void SendRtpData(const QByteArray& packet) override;
    void SendRtcpData(const QByteArray& packet) override;

public slots:
    void onRTPDataReceived(QByteArray data, QHostAddress address, ushort port);
    void onRTCPDataReceived(QByteArray data, QHostAddress address, ushort port);
    void onR2STimer();
    void MasterRTSPStatusChanged(ERTSPRecorderStatus old_st, ERTSPRecorderStatus new_st);
    void SlaveRTSPStatusChanged(ERTSPRecorderStatus old_st, ERTSPRecorderStatus new_st);

private:
    void SendAudio(const QByteArray& block, int heard = -1);
    // Under the send lock: the stream's clock moves on by samples without audio.
    void SkipAudio(int samples);
    void SendUdp(bool rtcp, const QByteArray& packet, const QRTPIPAddress& to);
    void SendVoicePacket(const QByteArray& payload);
    // Sends the whole packets of the send buffer (needs a packet size); the rest waits.
    void SendWholePackets();
    void DrainQueuedAudio();
    bool MixerFeeds() const;
    void onFillTimer();
    bool IsDuplicate(const QByteArray& datagram);
    void StartReceiveThread();
    void ReadOnReceiveThread(int fd);
    void ProcessDatagram(const QByteArray& data, bool audioHanded);
    void OpenRecorders(const Setup& setup);
    void CloseRecorders();
    void SendToDestinations(bool rtcp, const QByteArray& packet);
    void SpreadPacketPhase();

    bool m_open = false;
    bool m_active = false;
    quint8 m_direction = 0;
    quint8 m_payloadType = 8;
    quint16 m_packetSize = 160;
    bool m_recording = false;
    QStringList m_masterParams;
    QStringList m_slaveParams;
    QRTPIPAddress m_local;
    QRTPIPAddress m_primary;
    QRTPIPAddress m_secondary;
    CJRTPCommunicator* m_communicator = nullptr;
    RadioSessionParams m_params;
    QByteArray m_extension = QByteArray(4, '\0');
    QByteArray m_sendBuffer;
    std::unique_ptr<QUDPTransport> m_rtpSocket;
    std::unique_ptr<QUDPTransport> m_rtcpSocket;
    // The family each send socket was bound with, by descriptor (RTP, RTCP); under the send lock.
    struct SocketFamily
    {
        int fd = -1;
        int family = 0;
    };
    SocketFamily m_sendFamily[2];
    std::unique_ptr<RTPPacketNamespace::CRTPSession> m_session;
    // Both readers of the RTP socket (the receive thread and the main thread's watchdog
    // read) filter duplicates under one lock.
    CPriorityInheritanceMutex m_duplicateMutex;
    QHash<quint16, quint32> m_recentSequences;
    QList<quint16> m_sequenceOrder;
    QTimer m_r2sTimer;
    QTimer m_fillTimer;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastVoiceMs{-1000000};
    qint64 m_fillStartMs = 0;
    qint64 m_fillPackets = 0;
    // Held for every send and every change of what sending reads (session, sockets, buffer,
    // extension, direction, open state); taken before m_queueMutex, never after it.
    CPriorityInheritanceMutex m_sendMutex;
    std::atomic<bool> m_directSend{false};
    // Filler silence at the end of the send buffer (mixer steps whose sources ran short).
    int m_trailingFill = 0;
    mutable CPriorityInheritanceMutex m_queueMutex;
    // Audio for the main thread; gap: samples of time without audio before the block (also
    // the blocks dropped for a main thread that fell behind).
    struct QueuedBlock
    {
        QByteArray block;
        int gap = 0;
    };
    QList<QueuedBlock> m_queuedBlocks;
    int m_queuedGap = 0; // gap after the last queued block
    std::atomic<qint64> m_gapSamples{0};
    bool m_wakePosted = false;
    std::atomic<qint64> m_lastFeedMs{-1000000};
    std::function<void(int, const QString&)> m_log;
    // The receive thread's registration and what it reads of the stream; the stream's number
    // tells a datagram of an earlier open apart.
    quint64 m_receiveId = 0;
    std::atomic<quint8> m_receiveDirection{0};
    std::atomic<int> m_pendingDatagrams{0};
    quint64 m_openCount = 0;
    CRTSP_Client_Record_Session* m_masterRecorder = nullptr;
    CRTSP_Client_Record_Session* m_slaveRecorder = nullptr;
    const quint32 m_pathNumber;
};

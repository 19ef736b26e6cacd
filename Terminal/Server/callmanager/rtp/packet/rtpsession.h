#pragma once

#include "callmanager/rtp/packet/rtppacket.h"
#include "callmanager/engine/priorityinheritancemutex.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

namespace RTPPacketNamespace {

// Where a session's packets go: the owner's own sockets (or an RTSP connection).
class CRTPPacketSink
{
public:
    virtual ~CRTPPacketSink() = default;
    virtual void SendRtpData(const QByteArray& packet) = 0;
    virtual void SendRtcpData(const QByteArray& packet) = 0;
};

// One RTP session of one stream (RFC 3550): own SSRC, sequence and timestamp counters,
// RTP packets with an optional header extension, and RTCP sender or receiver reports with
// the CNAME at the usual randomised interval. It never touches the network: packets leave
// through the sink, and the owner hands received datagrams in. Main thread only, except that
// an owner may send from another thread while it holds the lock given to SetSendLock (the
// session's own report timer takes it too).
class CRTPSession : public QObject
{
    Q_OBJECT
public:
    // clockRate: timestamp units per second (8000 for G.711).
    explicit CRTPSession(CRTPPacketSink* sink, quint32 clockRate = 8000, QObject* parent = nullptr);
    ~CRTPSession() override;

    void SetDefaultPayloadType(quint8 pt) { m_defaultPayloadType = pt & 0x7F; }
    void SetDefaultMark(bool marker) { m_defaultMarker = marker; }
    void SetDefaultTimestampIncrement(quint32 increment) { m_defaultIncrement = increment; }
    quint8 DefaultPayloadType() const { return m_defaultPayloadType; }
    void SetSendLock(CPriorityInheritanceMutex* lock) { m_sendLock = lock; }
    // Audio left out of the stream (silence the mixer filled in): the next packet's timestamp
    // moves on by it, so that the timestamps keep following the sampling clock.
    void SkipTimestamp(quint32 units) { Advance(units); }
    // With a slack (ms, 0 off): a packet whose timestamp would lie more than the slack behind
    // the session's clock (time passed without packets: a stream fed nothing, or fed slower than
    // real time) gets the clock's time instead, so that the receiver sees the gap.
    void SetClockSlack(int ms) { m_clockSlackUnits = qint64(ms) * m_clockRate / 1000; }

    // Each packet carries the current timestamp; the timestamp then advances by the increment.
    void SendPacket(const QByteArray& payload);
    void SendPacket(const QByteArray& payload, quint8 payloadType, bool marker, quint32 timestampIncrement);
    void SendPacketEx(const QByteArray& payload, quint16 extensionId, const QByteArray& extensionData);
    void SendPacketEx(const QByteArray& payload, quint8 payloadType, bool marker, quint32 timestampIncrement,
                      quint16 extensionId, const QByteArray& extensionData);

    // A received RTP datagram: parsed and counted for the reports. False when it is not RTP.
    bool ReceiveRtp(const QByteArray& datagram, RTPPacket& packet);
    // A received RTCP datagram: a sender report's time is kept for the next report block.
    bool ReceiveRtcp(const QByteArray& datagram);

    // A report now, and the next one at a new randomised time.
    void SendReport();
    // A last report with BYE; no further reports.
    void SendBye();

    quint32 OwnSsrc() const { return m_ssrc; }
    quint16 NextSequence() const { return m_sequence; }
    quint32 NextTimestamp() const { return m_timestamp; }
    QString CName() const { return m_cname; }
    void SetCName(const QString& cname) { m_cname = cname; }
    // Fixes the random starting values, so that tests can build the expected bytes.
    void SetCounters(quint32 ssrc, quint16 sequence, quint32 timestamp);
    quint32 SentPackets() const { return m_packetCount; }
    quint32 SentOctets() const { return m_octetCount; }

    // RFC 3550's minimum report interval, before randomisation.
    static constexpr int ReportIntervalMs = 5000;
    // Sources kept for the reports: the current one and a few recent; a stream of fresh
    // SSRCs must not grow the table.
    static constexpr int MaxSources = 4;
    int SourceCount() const { return m_sources.size(); }

private:
    struct SourceStats
    {
        quint16 baseSequence = 0;
        quint16 maxSequence = 0;
        quint32 cycles = 0;
        quint32 received = 0;
        quint32 expectedPrior = 0;
        quint32 receivedPrior = 0;
        double jitter = 0;
        qint64 lastTransit = 0;
        bool haveTransit = false;
        quint32 lastSR = 0;
        qint64 lastSRArrivalMs = -1;
        quint64 lastSeen = 0;
    };

    // The source's statistics, made (pushing out the least recently seen) when new.
    SourceStats& Source(quint32 ssrc, bool* fresh = nullptr);

    void Send(const RTPPacket& packet);
    void Advance(qint64 units)
    {
        m_timestamp += quint32(units);
        m_advanced += units;
    }
    void ScheduleReport(bool initial);
    void OnReportTimer();
    RTCPCompound BuildReport();
    qint64 ArrivalUnits() const;

    CRTPPacketSink* m_sink;
    quint32 m_clockRate;
    quint32 m_ssrc;
    quint16 m_sequence;
    quint32 m_timestamp;
    quint8 m_defaultPayloadType = 0;
    bool m_defaultMarker = false;
    quint32 m_defaultIncrement = 0;
    quint32 m_packetCount = 0;
    quint32 m_octetCount = 0;
    quint32 m_lastSentTimestamp = 0;
    // Timestamp units advanced since the first packet, and the clock then (units).
    qint64 m_advanced = 0;
    qint64 m_clockStart = 0;
    bool m_clockStarted = false;
    qint64 m_clockSlackUnits = 0;
    bool m_sentSinceReport = false;
    bool m_byeSent = false;
    QString m_cname;
    QHash<quint32, SourceStats> m_sources;
    quint64 m_seenCounter = 0;
    QElapsedTimer m_clock;
    QTimer m_reportTimer;
    CPriorityInheritanceMutex* m_sendLock = nullptr;
};

} // namespace RTPPacketNamespace

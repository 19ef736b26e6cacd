/*
 * Runs the sending and receiving sides of an RTP stream and reports on both through RTCP. Outgoing
 * payloads pass through Send, which stamps them with the session's counters and gives the bytes to
 * the sink. Received datagrams update a small table of per-source statistics. BuildReport turns
 * the counters and that table into a report, sent when the single-shot timer fires or the owner
 * asks, and each report arms the timer again until a BYE ends the cycle.
 */
#include "callmanager/rtp/packet/rtpsession.h"

#include <QDateTime>
#include <QHostInfo>
#include <QRandomGenerator>
#include <cmath>
#include <mutex>

namespace RTPPacketNamespace {

namespace {

// Seconds between 1900 (NTP) and 1970 (Unix).
constexpr quint64 NtpUnixOffset = 2208988800ULL;

// NTP time as 32.32 fixed point: whole seconds above, binary fraction below, with millisecond
// resolution. A remainder of 500 ms becomes (500 << 32) / 1000 = 0x80000000, half a second.
quint64 NtpNow()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const quint64 seconds = quint64(ms / 1000) + NtpUnixOffset;
    const quint64 fraction = (quint64(ms % 1000) << 32) / 1000;
    return (seconds << 32) | fraction;
}

} // namespace

CRTPSession::CRTPSession(CRTPPacketSink* sink, quint32 clockRate, QObject* parent)
    : QObject(parent), m_sink(sink), m_clockRate(clockRate ? clockRate : 8000)
{
    QRandomGenerator* random = QRandomGenerator::global();
    m_ssrc = random->generate();
    m_sequence = quint16(random->generate());
    m_timestamp = random->generate();
    m_cname = QStringLiteral("zedi@%1").arg(QHostInfo::localHostName());
    // Arrival times, jitter and report delays are all measured on this clock, so it must run
    // before any packet is handled.
    m_clock.start();
    m_reportTimer.setSingleShot(true);
    connect(&m_reportTimer, &QTimer::timeout, this, &CRTPSession::OnReportTimer);
    ScheduleReport(true);
}

CRTPSession::~CRTPSession() = default;

// Leaves m_advanced alone: the slack check in Send works with distances moved, not with absolute
// timestamps, so new starting values do not look like a gap.
void CRTPSession::SetCounters(quint32 ssrc, quint16 sequence, quint32 timestamp)
{
    m_ssrc = ssrc;
    m_sequence = sequence;
    m_timestamp = timestamp;
}

void CRTPSession::SendPacket(const QByteArray& payload)
{
    SendPacket(payload, m_defaultPayloadType, m_defaultMarker, m_defaultIncrement);
}

void CRTPSession::SendPacket(const QByteArray& payload, quint8 payloadType, bool marker, quint32 timestampIncrement)
{
    RTPPacket p;
    p.payloadType = payloadType;
    p.marker = marker;
    p.payload = payload;
    Send(p);
    Advance(timestampIncrement);
}

void CRTPSession::SendPacketEx(const QByteArray& payload, quint16 extensionId, const QByteArray& extensionData)
{
    SendPacketEx(payload, m_defaultPayloadType, m_defaultMarker, m_defaultIncrement, extensionId, extensionData);
}

void CRTPSession::SendPacketEx(const QByteArray& payload, quint8 payloadType, bool marker, quint32 timestampIncrement,
                               quint16 extensionId, const QByteArray& extensionData)
{
    RTPPacket p;
    p.payloadType = payloadType;
    p.marker = marker;
    p.payload = payload;
    p.hasExtension = true;
    p.extensionId = extensionId;
    p.extensionData = extensionData;
    Send(p);
    Advance(timestampIncrement);
}

void CRTPSession::Send(const RTPPacket& packet)
{
    RTPPacket p = packet;
    if (m_clockSlackUnits > 0) {
        // The packet's audio ends about now: its first sample is one payload earlier.
        const qint64 first = ArrivalUnits() - p.payload.size() * qint64(m_clockRate) / 8000;
        if (!m_clockStarted) {
            m_clockStarted = true;
            // The clock origin is the first packet sent with a slack set. Advances made before it,
            // such as skipped silence, are dropped from the sum because they lie before that
            // origin.
            m_clockStart = first;
            m_advanced = 0;
        }
        // With 8000 units per second and a slack of 800, a first 160-byte packet at 1000 ms sets
        // the origin to 7840. If the next comes at 1500 ms, first is 11840 and behind is 11840 -
        // 7840 - 160 = 3840, so the timestamp jumps by that. Packets sent faster than real time
        // give a negative value and are never moved back.
        const qint64 behind = first - m_clockStart - m_advanced;
        if (behind > m_clockSlackUnits)
            Advance(behind);
    }
    // The 16-bit counter wraps from 65535 to 0 by itself.
    p.sequence = m_sequence++;
    p.timestamp = m_timestamp;
    p.ssrc = m_ssrc;
    ++m_packetCount;
    m_octetCount += quint32(p.payload.size());
    m_lastSentTimestamp = p.timestamp;
    m_sentSinceReport = true;
    if (m_sink)
        m_sink->SendRtpData(p.Serialize());
}

qint64 CRTPSession::ArrivalUnits() const
{
    return m_clock.elapsed() * qint64(m_clockRate) / 1000;
}

bool CRTPSession::ReceiveRtp(const QByteArray& datagram, RTPPacket& packet)
{
    if (!RTPPacket::Parse(datagram, packet))
        return false;
    bool fresh = false;
    SourceStats& s = Source(packet.ssrc, &fresh);
    // Starting both ends at this packet makes the delta below 0 and the expected count 1.
    if (fresh) {
        s.baseSequence = packet.sequence;
        s.maxSequence = packet.sequence;
    }
    // Sequence wrap: a small step forward past 65535 starts a new cycle.
    const quint16 delta = quint16(packet.sequence - s.maxSequence);
    // With a maximum of 65534, sequence 2 gives a delta of 4 and adds a cycle, so the extended
    // maximum is 65538. A late packet, 98 after 100, gives 65534 and leaves the maximum alone.
    // Late packets and duplicates still count as received.
    if (delta < 3000) {
        if (packet.sequence < s.maxSequence)
            s.cycles += 65536;
        s.maxSequence = packet.sequence;
    }
    ++s.received;
    // Interarrival jitter of RFC 3550, in timestamp units.
    const qint64 transit = ArrivalUnits() - qint64(packet.timestamp);
    // The first packet has no earlier transit time to compare with. After that each difference
    // moves the average by a sixteenth: from 0, a difference of 160 gives 10.
    if (s.haveTransit) {
        const double d = std::fabs(double(transit - s.lastTransit));
        s.jitter += (d - s.jitter) / 16.0;
    }
    s.lastTransit = transit;
    s.haveTransit = true;
    return true;
}

// The reference points into the hash, so use it before the table changes again. Each call marks
// the source as the most recently seen.
CRTPSession::SourceStats& CRTPSession::Source(quint32 ssrc, bool* fresh)
{
    auto it = m_sources.find(ssrc);
    if (fresh)
        *fresh = it == m_sources.end();
    if (it == m_sources.end()) {
        // Room is made before the insert, since a new entry starts with lastSeen 0 and would
        // itself be chosen as the oldest.
        while (m_sources.size() >= MaxSources) {
            auto oldest = m_sources.begin();
            for (auto o = m_sources.begin(); o != m_sources.end(); ++o) {
                if (o.value().lastSeen < oldest.value().lastSeen)
                    oldest = o;
            }
            m_sources.erase(oldest);
        }
        it = m_sources.insert(ssrc, SourceStats());
    }
    it.value().lastSeen = ++m_seenCounter;
    return it.value();
}

bool CRTPSession::ReceiveRtcp(const QByteArray& datagram)
{
    RTCPCompound c;
    if (!RTCPCompound::Parse(datagram, c))
        return false;
    if (c.isSenderReport) {
        SourceStats& s = Source(c.ssrc);
        // The middle 32 bits of the NTP time, the form a report block echoes: the low 16 bits of
        // the seconds and the high 16 of the fraction.
        s.lastSR = quint32(c.ntpTimestamp >> 16);
        s.lastSRArrivalMs = m_clock.elapsed();
    }
    if (c.bye)
        m_sources.remove(c.ssrc);
    return true;
}

// Not a plain read: it moves each reported source's prior counts forward, so every call closes a
// loss interval and its result should be sent.
RTCPCompound CRTPSession::BuildReport()
{
    RTCPCompound c;
    c.isSenderReport = m_sentSinceReport;
    c.ssrc = m_ssrc;
    c.cname = m_cname;
    if (c.isSenderReport) {
        c.ntpTimestamp = NtpNow();
        c.rtpTimestamp = m_lastSentTimestamp;
        c.packetCount = m_packetCount;
        c.octetCount = m_octetCount;
    }
    for (auto it = m_sources.begin(); it != m_sources.end() && c.reports.size() < 31; ++it) {
        SourceStats& s = it.value();
        // A source known only from its sender reports has no reception to describe.
        if (s.received == 0)
            continue;
        RTCPReportBlock b;
        b.ssrc = it.key();
        const quint32 extendedMax = s.cycles + s.maxSequence;
        // Base 100, maximum 199 and 95 packets received give 100 expected and 5 lost. Duplicates
        // can make the loss negative.
        const quint32 expected = extendedMax - s.baseSequence + 1;
        const qint64 lost = qint64(expected) - qint64(s.received);
        b.cumulativeLost = qint32(qBound<qint64>(-0x800000, lost, 0x7FFFFF));
        const quint32 expectedInterval = expected - s.expectedPrior;
        const quint32 receivedInterval = s.received - s.receivedPrior;
        s.expectedPrior = expected;
        s.receivedPrior = s.received;
        const qint64 lostInterval = qint64(expectedInterval) - qint64(receivedInterval);
        // Loss as a fraction of 256: 5 of 100 gives 1280 / 100 = 12. The expected count grows only
        // when a packet arrives, so the lost share stays below the whole and the result fits a
        // byte.
        b.fractionLost = expectedInterval == 0 || lostInterval <= 0 ? 0 : quint8((lostInterval << 8) / expectedInterval);
        b.highestSequence = extendedMax;
        b.jitter = quint32(s.jitter);
        b.lastSR = s.lastSR;
        // In units of 1/65536 second, so 2000 ms gives 131072. It stays 0 until a sender report
        // has come.
        if (s.lastSRArrivalMs >= 0)
            b.delaySinceLastSR = quint32((m_clock.elapsed() - s.lastSRArrivalMs) * 65536 / 1000);
        c.reports.append(b);
    }
    return c;
}

void CRTPSession::SendReport()
{
    if (m_byeSent)
        return;
    const RTCPCompound c = BuildReport();
    // Cleared only after BuildReport has read it. If nothing is sent before the next report, that
    // one is a receiver report.
    m_sentSinceReport = false;
    if (m_sink)
        m_sink->SendRtcpData(c.Serialize());
    ScheduleReport(false);
}

void CRTPSession::OnReportTimer()
{
    if (!m_sendLock) {
        SendReport();
        return;
    }
    // Held over both building and sending, because a sending thread changes the same counters.
    // SendReport itself takes no lock, so that an owner already holding it can call it.
    std::lock_guard<CPriorityInheritanceMutex> lock(*m_sendLock);
    SendReport();
}

void CRTPSession::SendBye()
{
    if (m_byeSent)
        return;
    RTCPCompound c = BuildReport();
    c.bye = true;
    // Set before the sink is called, so a report asked for from inside the sink does nothing.
    m_byeSent = true;
    m_reportTimer.stop();
    if (m_sink)
        m_sink->SendRtcpData(c.Serialize());
}

void CRTPSession::ScheduleReport(bool initial)
{
    // RFC 3550 6.3: the minimum interval (halved for the first report), times a random
    // factor from 0.5 to 1.5 so that the streams of one host do not report in step.
    const double base = initial ? ReportIntervalMs / 2.0 : double(ReportIntervalMs);
    // Regular waits run from about 2052 to 6156 ms, the first from about 1026 to 3078 ms. Starting
    // the timer replaces a pending wait, so a report sent by hand also delays the next one.
    const double factor = 0.5 + QRandomGenerator::global()->generateDouble();
    m_reportTimer.start(int(base * factor / 1.21828)); // e - 3/2 compensation of RFC 3550 A.7
}

} // namespace RTPPacketNamespace

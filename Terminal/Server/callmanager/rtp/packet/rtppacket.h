#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// RTP and RTCP packets as they travel (RFC 3550): building and parsing only, no state.
namespace RTPPacketNamespace {

constexpr int RTPHeaderSize = 12;
constexpr quint8 RTPVersion = 2;

// One RTP packet. The header extension is the 16-bit-profile form: a profile identifier,
// then its data in whole 32-bit words.
struct RTPPacket
{
    bool marker = false;
    quint8 payloadType = 0;
    quint16 sequence = 0;
    quint32 timestamp = 0;
    quint32 ssrc = 0;
    QVector<quint32> csrc;
    bool hasExtension = false;
    quint16 extensionId = 0;
    QByteArray extensionData; // a multiple of 4 bytes when built; as received when parsed
    QByteArray payload;

    // Extension data that is not a whole number of words is padded with zero bytes.
    QByteArray Serialize() const;
    // False for anything that is not a well-formed version 2 packet; padding is removed.
    static bool Parse(const QByteArray& datagram, RTPPacket& packet);
};

// RTCP report block of a sender or receiver report.
struct RTCPReportBlock
{
    quint32 ssrc = 0;
    quint8 fractionLost = 0;
    qint32 cumulativeLost = 0; // 24-bit signed on the wire
    quint32 highestSequence = 0;
    quint32 jitter = 0;
    quint32 lastSR = 0;
    quint32 delaySinceLastSR = 0;
};

// The parts of a compound RTCP packet this system reads and writes.
struct RTCPCompound
{
    bool isSenderReport = false;
    quint32 ssrc = 0;
    quint64 ntpTimestamp = 0; // sender report only
    quint32 rtpTimestamp = 0;
    quint32 packetCount = 0;
    quint32 octetCount = 0;
    QVector<RTCPReportBlock> reports;
    QString cname; // empty when no SDES CNAME came
    bool bye = false;

    // A sender or receiver report, then SDES with the CNAME (always a first packet of
    // the compound, as RFC 3550 asks).
    QByteArray Serialize() const;
    // False unless the compound begins with SR or RR and every packet's length fits.
    static bool Parse(const QByteArray& datagram, RTCPCompound& compound);
};

constexpr quint8 RTCP_SR = 200;
constexpr quint8 RTCP_RR = 201;
constexpr quint8 RTCP_SDES = 202;
constexpr quint8 RTCP_BYE = 203;

} // namespace RTPPacketNamespace

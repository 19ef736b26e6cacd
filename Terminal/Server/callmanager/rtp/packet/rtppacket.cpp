/*
 * Converts RTP packets and compound RTCP packets to big-endian bytes and back. Each Serialize
 * writes the fields in wire order through a ByteWriter and works out the length fields before the
 * data they cover. Each Parse fills a local object and assigns it to the caller's only after the
 * last check, so a refused datagram leaves the caller's object untouched. Counts limited by narrow
 * header fields are capped on writing, and on reading they are checked against the bytes really
 * present.
 */
#include "callmanager/rtp/packet/rtppacket.h"

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

namespace RTPPacketNamespace {

QByteArray RTPPacket::Serialize() const
{
    QByteArray out;
    out.reserve(RTPHeaderSize + csrc.size() * 4 + extensionData.size() + 4 + payload.size());
    ByteWriter w(out, ByteOrder::BigEndian);
    // The count field has four bits. A sixteenth entry would spill into the extension bit, so
    // entries past 15 are left out.
    const int csrcCount = qMin(csrc.size(), 15);
    // An extension and two CSRC entries give 0x80 | 0x10 | 2 = 0x92. The padding bit 0x20 is never
    // set, so the payload always runs to the end of the datagram.
    w.writeUInt8(quint8((RTPVersion << 6) | (hasExtension ? 0x10 : 0) | csrcCount));
    w.writeUInt8(quint8((marker ? 0x80 : 0) | (payloadType & 0x7F)));
    w.writeUInt16(sequence);
    w.writeUInt32(timestamp);
    w.writeUInt32(ssrc);
    for (int i = 0; i < csrcCount; ++i)
        w.writeUInt32(csrc.at(i));
    if (hasExtension) {
        // The length field counts whole words after the four-byte extension header. Five bytes of
        // data give 2 words and 3 zero bytes, and Parse then returns all 8 bytes, as the original
        // length is not sent.
        const int words = (extensionData.size() + 3) / 4;
        w.writeUInt16(extensionId);
        w.writeUInt16(quint16(words));
        w.writeBytes(extensionData);
        w.writeZeros(words * 4 - extensionData.size());
    }
    w.writeBytes(payload);
    return out;
}

bool RTPPacket::Parse(const QByteArray& datagram, RTPPacket& packet)
{
    ByteReader r(datagram, ByteOrder::BigEndian);
    quint8 first = 0;
    quint8 second = 0;
    if (!r.readUInt8(first) || !r.readUInt8(second))
        return false;
    if ((first >> 6) != RTPVersion)
        return false;
    // Payload types 72 to 76 with the marker are RTCP sent to the RTP port.
    if (second >= 200 && second <= 204)
        return false;
    RTPPacket p;
    p.marker = (second & 0x80) != 0;
    p.payloadType = second & 0x7F;
    if (!r.readUInt16(p.sequence) || !r.readUInt32(p.timestamp) || !r.readUInt32(p.ssrc))
        return false;
    const int csrcCount = first & 0x0F;
    for (int i = 0; i < csrcCount; ++i) {
        quint32 c = 0;
        if (!r.readUInt32(c))
            return false;
        p.csrc.append(c);
    }
    if (first & 0x10) {
        quint16 words = 0;
        p.hasExtension = true;
        // The order of the reads matters: words must be filled before it sizes the data. A length
        // of 0 is valid and gives an empty extension.
        if (!r.readUInt16(p.extensionId) || !r.readUInt16(words) || !r.readBytes(int(words) * 4, p.extensionData))
            return false;
    }
    QByteArray rest = r.readRest();
    // The last byte of a padded packet tells how many bytes to drop, itself included. If 20 bytes
    // remain and the last is 4, the payload is 16 bytes. A pad equal to the whole rest is accepted
    // and gives an empty payload.
    if (first & 0x20) {
        if (rest.isEmpty())
            return false;
        // The cast keeps the count positive where char is signed: 0xC8 must read as 200, not -56,
        // or it would slip past the size check below.
        const int pad = quint8(rest.at(rest.size() - 1));
        if (pad == 0 || pad > rest.size())
            return false;
        rest.chop(pad);
    }
    p.payload = rest;
    packet = p;
    return true;
}

QByteArray RTCPCompound::Serialize() const
{
    QByteArray out;
    ByteWriter w(out, ByteOrder::BigEndian);
    // The count shares its byte with the version and has five bits, so blocks past 31 are not
    // sent.
    const int count = qMin(reports.size(), 31);

    // Report: header, sender info for SR, report blocks.
    const int reportWords = 1 + (isSenderReport ? 5 : 0) + 6 * count; // after the header word
    // RTCP lengths are in words, not counting the header word. A sender report with two blocks has
    // 1 + 5 + 12 = 18, which is 76 bytes with the header.
    w.writeUInt8(quint8((RTPVersion << 6) | count));
    w.writeUInt8(isSenderReport ? RTCP_SR : RTCP_RR);
    w.writeUInt16(quint16(reportWords));
    w.writeUInt32(ssrc);
    if (isSenderReport) {
        w.writeUInt64(ntpTimestamp);
        w.writeUInt32(rtpTimestamp);
        w.writeUInt32(packetCount);
        w.writeUInt32(octetCount);
    }
    for (int i = 0; i < count; ++i) {
        const RTCPReportBlock& b = reports.at(i);
        w.writeUInt32(b.ssrc);
        // The loss count shares a word with the fraction, so only its low 24 bits go out in two's
        // complement: -1 becomes 0xFFFFFF. The caller must keep it within the signed 24-bit range.
        w.writeUInt32((quint32(b.fractionLost) << 24) | (quint32(b.cumulativeLost) & 0x00FFFFFF));
        w.writeUInt32(b.highestSequence);
        w.writeUInt32(b.jitter);
        w.writeUInt32(b.lastSR);
        w.writeUInt32(b.delaySinceLastSR);
    }

    // SDES with one chunk: SSRC, CNAME item, end item, padding to a word.
    const QByteArray name = cname.toUtf8().left(255);
    // Type byte, size byte, text and at least one zero that ends the item list. A 10-byte name
    // makes 13 bytes, rounded up to 16, so the chunk is 20 bytes with its SSRC, the length field
    // is 5 and 4 zeros follow the name.
    const int itemBytes = 2 + name.size() + 1;
    const int chunkBytes = 4 + ((itemBytes + 3) / 4) * 4;
    w.writeUInt8(quint8((RTPVersion << 6) | 1));
    w.writeUInt8(RTCP_SDES);
    w.writeUInt16(quint16(chunkBytes / 4));
    w.writeUInt32(ssrc);
    w.writeUInt8(1); // CNAME
    w.writeUInt8(quint8(name.size()));
    w.writeBytes(name);
    w.writeZeros(chunkBytes - 4 - 2 - name.size());

    if (bye) {
        w.writeUInt8(quint8((RTPVersion << 6) | 1));
        w.writeUInt8(RTCP_BYE);
        w.writeUInt16(1);
        w.writeUInt32(ssrc);
    }
    return out;
}

bool RTCPCompound::Parse(const QByteArray& datagram, RTCPCompound& compound)
{
    RTCPCompound c;
    int offset = 0;
    bool first = true;
    // One to three stray bytes at the end stop the loop and are refused by the offset check after
    // it.
    while (offset + 4 <= datagram.size()) {
        ByteReader head(datagram.mid(offset, 4), ByteOrder::BigEndian);
        quint8 b0 = 0;
        quint8 type = 0;
        quint16 words = 0;
        head.readUInt8(b0);
        head.readUInt8(type);
        head.readUInt16(words);
        // At least 4 even when words is 0, so the offset moves on in each round and the loop ends.
        const int length = (int(words) + 1) * 4;
        if ((b0 >> 6) != RTPVersion || offset + length > datagram.size())
            return false;
        if (first && type != RTCP_SR && type != RTCP_RR)
            return false;
        first = false;
        const int count = b0 & 0x1F;
        // This reader sees only the current packet's body, so a report count too large for it
        // fails here instead of reading into the next packet.
        ByteReader r(datagram.mid(offset + 4, length - 4), ByteOrder::BigEndian);
        switch (type) {
        case RTCP_SR:
        case RTCP_RR: {
            c.isSenderReport = type == RTCP_SR;
            if (!r.readUInt32(c.ssrc))
                return false;
            if (c.isSenderReport
                && !(r.readUInt64(c.ntpTimestamp) && r.readUInt32(c.rtpTimestamp) && r.readUInt32(c.packetCount)
                     && r.readUInt32(c.octetCount)))
                return false;
            for (int i = 0; i < count; ++i) {
                RTCPReportBlock b;
                quint32 lost = 0;
                if (!(r.readUInt32(b.ssrc) && r.readUInt32(lost) && r.readUInt32(b.highestSequence)
                      && r.readUInt32(b.jitter) && r.readUInt32(b.lastSR) && r.readUInt32(b.delaySinceLastSR)))
                    return false;
                b.fractionLost = quint8(lost >> 24);
                qint32 cumulative = qint32(lost & 0x00FFFFFF);
                // Extends the 24-bit sign to 32 bits: 0xFFFFFF is 16777215, less 16777216 gives
                // -1.
                if (cumulative & 0x00800000)
                    cumulative -= 0x01000000;
                b.cumulativeLost = cumulative;
                c.reports.append(b);
            }
            break;
        }
        case RTCP_SDES: {
            // The first chunk's CNAME is the one that matters here.
            quint32 chunkSsrc = 0;
            if (count > 0 && r.readUInt32(chunkSsrc)) {
                quint8 item = 0;
                quint8 size = 0;
                // Item type 0 has no size byte and ends the list, so it must be tested before the
                // size is read. Items other than type 1 are read past.
                while (r.readUInt8(item) && item != 0 && r.readUInt8(size)) {
                    QByteArray text;
                    // An item that runs past its packet refuses the compound.
                    if (!r.readBytes(size, text))
                        return false;
                    if (item == 1) {
                        c.cname = QString::fromUtf8(text);
                        break;
                    }
                }
            }
            break;
        }
        case RTCP_BYE:
            c.bye = true;
            break;
        // Other packet types are accepted and stepped over by their length.
        default:
            break;
        }
        offset += length;
    }
    // A datagram too short for a single header never clears first, so an empty one is refused too.
    if (first || offset != datagram.size())
        return false;
    compound = c;
    return true;
}

} // namespace RTPPacketNamespace

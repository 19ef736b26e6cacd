#include "vexaprotocol.h"

#include <QDebug>
#include <cstring>

namespace {

const char SyncBytes[4] = {0x2D, char(0xAB), char(0xE5), char(0xE4)};

quint16 Get16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}

void Put16(quint8* p, quint16 v)
{
    p[0] = quint8(v & 0xFF);
    p[1] = quint8(v >> 8);
}

void Put32(quint8* p, quint32 v)
{
    Put16(p, quint16(v & 0xFFFF));
    Put16(p + 2, quint16(v >> 16));
}

} // namespace

quint16 CvexaProtocol::checksum(const quint8* bytes, int length)
{
    quint16 c = 0xAAAA;
    for (int i = 0; i + 1 < length; i += 2) {
        const quint16 x = quint16(c ^ quint16(bytes[i] | (bytes[i + 1] << 8)));
        c = quint16((x << 1) | (x >> 15));
    }
    return c;
}

void CvexaProtocol::pushChunk(const quint8* bytes, quint32 length)
{
    if (length > 0)
        m_received.append(reinterpret_cast<const char*>(bytes), int(length));
}

bool CvexaProtocol::readFrame(quint16& type, quint8* payload, quint32& length, quint16& flags)
{
    const quint32 capacity = length;
    length = 0;
    for (;;) {
        const int start = m_received.indexOf(char(0x2D));
        if (start < 0) {
            m_received.clear();
            return false;
        }
        if (start > 0)
            m_received.remove(0, start);
        if (m_received.size() < 4)
            return false;
        if (std::memcmp(m_received.constData(), SyncBytes, 4) != 0) {
            m_received.remove(0, 1);
            continue;
        }
        if (m_received.size() < HeaderSize)
            return false;
        const char* head = m_received.constData();
        const quint16 words = Get16(head + 4);
        if (words > MaxPayloadWords) {
            // Not a header we believe: hunt again from the next byte.
            m_received.remove(0, 1);
            continue;
        }
        const int frameLength = FrameOverhead + 2 * words;
        if (m_received.size() < frameLength)
            return false;
        head = m_received.constData();
        const quint16 sum = Get16(head + frameLength - 2);
        if (sum != checksum(reinterpret_cast<const quint8*>(head), frameLength - 2)) {
            // The word is kept, not checked: devices that leave it 0 would lose every report.
            // Counted; the first one and then every thousandth is logged.
            if (m_badFrames++ % 1000 == 0)
                qInfo().noquote() << QStringLiteral("WARNING: VEXA PROTOCOL checksum differs [msg=%1,sz=%2,count=%3]")
                                         .arg(Get16(head + 10))
                                         .arg(2 * words)
                                         .arg(m_badFrames);
        }
        type = Get16(head + 10);
        flags = Get16(head + 12);
        quint32 size = quint32(2 * words);
        if (size > capacity) {
            qInfo().noquote() << QStringLiteral("ERROR: VEXA PROTOCOL Detected overflow data [msg=%1,sz=%2,buf_sz=%3]")
                                     .arg(type)
                                     .arg(size)
                                     .arg(capacity);
            size = capacity;
        }
        if (size > 0)
            std::memcpy(payload, head + HeaderSize, size);
        length = size;
        m_received.remove(0, frameLength);
        return true;
    }
}

bool CvexaProtocol::readTextMessage(quint16& type, quint8* payload, quint32& length, quint16& flags)
{
    const quint32 capacity = length;
    length = 0;
    const QByteArray all = m_received;
    m_received.clear();

    bool inside = false;
    QByteArray text;
    for (int i = 0; i < all.size(); ++i) {
        const char c = all.at(i);
        if (!inside) {
            if (c == '#')
                inside = true;
            continue;
        }
        if (c != '*') {
            text.append(c);
            if (text.size() > MaxTextLength) {
                // A device that never ends its message must not grow this without bound.
                text.clear();
                inside = false;
            }
            continue;
        }
        int state = -1;
        if (text.contains("Break"))
            state = 0;
        else if (text.contains("Call"))
            state = 1;
        else if (text.contains("FREE"))
            state = 4;
        else if (text.contains("BUSY"))
            state = 0;
        inside = false;
        if (state < 0)
            continue; // the text gathered so far stays and later characters are added to it
        m_received = all.mid(i + 1);
        type = 0x1003;
        flags = 0;
        if (capacity > 0) {
            payload[0] = quint8(state);
            length = 1;
        }
        return true;
    }
    if (inside)
        m_received = QByteArray("#") + text;
    return false;
}

bool CvexaProtocol::packFrame(quint16 type, const quint8* payload, quint32 payloadLength, quint16 flags,
                              quint8* buffer, quint32& bufferLength)
{
    const quint32 words = payloadLength / 2;
    if (bufferLength < payloadLength + FrameOverhead || words > 0xFFFF) {
        bufferLength = payloadLength + FrameOverhead;
        return false;
    }
    Put32(buffer, SyncWord);
    Put16(buffer + 4, quint16(words));
    Put32(buffer + 6, m_sendCounter);
    Put16(buffer + 10, type);
    Put16(buffer + 12, flags);
    if (words > 0)
        std::memcpy(buffer + HeaderSize, payload, 2 * words);
    const int body = HeaderSize + int(2 * words);
    Put16(buffer + body, checksum(buffer, body));
    ++m_sendCounter;
    bufferLength = quint32(body + 2);
    return true;
}

void CvexaProtocol::reset()
{
    m_received.clear();
}

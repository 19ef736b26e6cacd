#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte level of the VEXA operator devices: binary frames both ways, and the "#...*" text
// channel the PTT pedal interface sends. No I/O and no locking: one device thread owns it.
//
// Frame (little-endian): sync 0xE4E5AB2D, payload length N in 16-bit words, sequence number,
// type, flags, 2N payload bytes, checksum over everything before it.
class CvexaProtocol
{
public:
    static constexpr quint32 SyncWord = 0xE4E5AB2D;
    static constexpr int HeaderSize = 14;
    static constexpr int FrameOverhead = 16;
    // A header announcing more is taken for damage, not waited for.
    static constexpr quint16 MaxPayloadWords = 2048;
    // A text message longer than this without its "*" is dropped.
    static constexpr int MaxTextLength = 256;

    CvexaProtocol() = default;
    virtual ~CvexaProtocol() = default;

    // One read from the device.
    void pushChunk(const quint8* bytes, quint32 length);
    // Next complete frame (its checksum word is not checked, only counted). length: in the payload capacity, out the bytes
    // delivered (a longer payload is cut and reported). False (length 0) when none is complete.
    bool readFrame(quint16& type, quint8* payload, quint32& length, quint16& flags);
    // Next key report of the text channel ("Break"/"BUSY" 0, "Call" 1, "FREE" 4) as type 0x1003.
    bool readTextMessage(quint16& type, quint8* payload, quint32& length, quint16& flags);
    // Builds one frame with the current sequence number. bufferLength: in the capacity, out the
    // frame length; false (with the size needed) when it does not fit.
    bool packFrame(quint16 type, const quint8* payload, quint32 payloadLength, quint16 flags, quint8* buffer,
                   quint32& bufferLength);
    // Forgets every byte received and any partly received frame; the sequence number stays.
    void reset();

    static quint16 checksum(const quint8* bytes, int length);

    quint32 sendCounter() const { return m_sendCounter; }
    void setSendCounter(quint32 value) { m_sendCounter = value; }
    // Frames whose checksum word differs from the computed one, since construction.
    int badFrames() const { return m_badFrames; }

private:
    QByteArray m_received; // bytes not yet consumed, in arrival order
    quint32 m_sendCounter = 0;
    int m_badFrames = 0;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

// The 4-byte ED-137 radio information field of the RTP header extension 0x0167, in
// transmission order. Byte 0: PTT type (bits 7-5), SQU (bit 4), PTT-id bits 5-2 (bits 3-0);
// byte 1: PTT-id bits 1-0 (bits 7-6) and further flags; bytes 2 and 3: additional features.
class CED137RTPCustomInformationField
{
public:
    static constexpr quint16 ExtensionId = 0x0167;

    CED137RTPCustomInformationField() = default;
    explicit CED137RTPCustomInformationField(const std::array<quint8, 4>& bytes) : m_bytes(bytes) {}
    // The first 4 bytes; missing ones count as 0.
    static CED137RTPCustomInformationField FromBytes(const QByteArray& bytes);
    // Big-endian packing, as the stream registry relays a field.
    static CED137RTPCustomInformationField FromUInt32(quint32 value);

    quint8 PttType() const { return quint8(m_bytes[0] >> 5); }
    bool PttOn() const { return PttType() != 0; }
    bool Squ() const { return (m_bytes[0] & 0x10) != 0; }
    quint8 PttId() const { return quint8(((m_bytes[0] & 0x0F) << 2) | (m_bytes[1] >> 6)); }

    void SetPttType(quint8 type) { m_bytes[0] = quint8((m_bytes[0] & 0x1F) | ((type & 7) << 5)); }
    void SetSqu(bool on) { m_bytes[0] = quint8(on ? (m_bytes[0] | 0x10) : (m_bytes[0] & ~0x10)); }
    void SetPttId(quint8 id)
    {
        m_bytes[0] = quint8((m_bytes[0] & 0xF0) | ((id >> 2) & 0x0F));
        m_bytes[1] = quint8((m_bytes[1] & 0x3F) | (id << 6));
    }

    QByteArray ToBytes() const { return QByteArray(reinterpret_cast<const char*>(m_bytes.data()), 4); }
    quint32 ToUInt32() const
    {
        return (quint32(m_bytes[0]) << 24) | (quint32(m_bytes[1]) << 16) | (quint32(m_bytes[2]) << 8) | m_bytes[3];
    }
    const std::array<quint8, 4>& Bytes() const { return m_bytes; }

    bool operator==(const CED137RTPCustomInformationField& o) const { return m_bytes == o.m_bytes; }
    bool operator!=(const CED137RTPCustomInformationField& o) const { return m_bytes != o.m_bytes; }

protected:
    std::array<quint8, 4> m_bytes{{0, 0, 0, 0}};
};

// Radio to ZEDI: squelch and the PTT-id of the transmitting session. Starts as 00 02 00 00.
class CED137RTPGrsInformationField : public CED137RTPCustomInformationField
{
public:
    CED137RTPGrsInformationField() : CED137RTPCustomInformationField(std::array<quint8, 4>{{0x00, 0x02, 0x00, 0x00}}) {}
    explicit CED137RTPGrsInformationField(const CED137RTPCustomInformationField& f)
        : CED137RTPCustomInformationField(f) {}
};

// ZEDI to radio: PTT of this position. Starts as 00 00 00 00.
class CED137RTPZediInformationField : public CED137RTPCustomInformationField
{
public:
    CED137RTPZediInformationField() = default;
    explicit CED137RTPZediInformationField(const CED137RTPCustomInformationField& f)
        : CED137RTPCustomInformationField(f) {}

    // PTT of this position: type 1 when on (whatever the operator's PTT type), the session's
    // PTT-id; SQU and the other bits are kept.
    void ApplyPtt(bool on, quint8 pttId)
    {
        m_bytes[0] = quint8((m_bytes[0] & 0x10) | ((pttId >> 2) & 0x0F) | (on ? 0x20 : 0x00));
        m_bytes[1] = quint8((m_bytes[1] & 0x3F) | (pttId << 6));
    }
};

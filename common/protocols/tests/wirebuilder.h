#pragma once

#include <QByteArray>
#include <cstring>

// Builds expected wire bytes by hand, little-endian, independent of the codec under test.
class Wire
{
public:
    Wire& u8(unsigned v) { m_bytes.append(char(v & 0xFF)); return *this; }
    Wire& u16(unsigned v) { return u8(v).u8(v >> 8); }
    Wire& u32(quint32 v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Wire& u64(quint64 v) { return u32(quint32(v)).u32(quint32(v >> 32)); }
    Wire& f32(float f)
    {
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        return u32(bits);
    }
    Wire& raw(const QByteArray& b) { m_bytes.append(b); return *this; }
    Wire& str(const QByteArray& b) { return u16(unsigned(b.size())).raw(b); }
    Wire& sstr(const QByteArray& b) { return u8(unsigned(b.size())).raw(b); }
    Wire& head(unsigned code, quint32 cid = 0, quint32 mid = 0) { return u16(code).u32(cid).u32(mid); }
    // A value block: u16 count, then the bytes of the inner builder.
    Wire& block(const Wire& inner) { return str(inner.m_bytes); }
    QByteArray bytes() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

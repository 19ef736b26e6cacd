/*
 * Builds the byte strings of the commands to the radio gateways and decodes the gateways' reports
 * into an RTPRadioState. Nothing is kept between calls: the command builders return a new array,
 * and ApplyReport writes only to the state passed in. Frequency and reserve commands take their
 * priority and status bytes from such a state, so a report applied earlier shapes the head of a
 * later command.
 */
#include "callmanager/rtp/radiogatewayprotocol.h"

#include "protocols/bytereader.h"
#include "protocols/bytewriter.h"

#include <cstring>

namespace RadioGatewayProtocol {

namespace {

QByteArray Bytes(std::initializer_list<quint8> bytes)
{
    QByteArray out;
    out.reserve(int(bytes.size()));
    for (quint8 b : bytes)
        out.append(char(b));
    return out;
}

// Bit 6 is set whatever the state; B goes to bit 7 and Sh to bit 5, where ApplyReport reads them
// in the third byte. B set and Sh clear gives 0xC0.
quint8 StatusByte(const RTPRadioState& s)
{
    return quint8(0x40 | (s.B ? 0x80 : 0) | (s.Sh ? 0x20 : 0));
}

quint8 PrioPByte(const RTPRadioState& s)
{
    return quint8(((s.prio & 0x0F) << 4) | (s.P ? 1 : 0));
}

// The caller must have checked that byte at + 3 exists. The cast to quint8 keeps a char above 0x7F
// from spreading its sign over the higher bytes.
quint32 BigEndian32(const QByteArray& b, int at)
{
    return (quint32(quint8(b.at(at))) << 24) | (quint32(quint8(b.at(at + 1))) << 16)
        | (quint32(quint8(b.at(at + 2))) << 8) | quint32(quint8(b.at(at + 3)));
}

} // namespace

QByteArray PttCommand(bool on, quint8 pttType)
{
    return Bytes({0x03, quint8((pttType << 4) | (on ? 0x04 : 0x00)), 0x00, 0x00});
}

QByteArray FrequencyCommand(quint32 chan, float frequency, const RTPRadioState& state)
{
    QByteArray out = Bytes({0x02, PrioPByte(state), StatusByte(state), 0x00});
    ByteWriter w(out, ByteOrder::BigEndian);
    w.writeUInt32(chan);
    w.writeFloat(frequency);
    return out;
}

QByteArray RadioCommand(int kind, bool on, quint8 value)
{
    // Kinds 0 to 3 carry the switch in the third byte, one bit lower for each kind, and kind 4
    // carries it in the fourth. Kinds 5 and 6 ignore on and send value in an 8-byte command.
    switch (kind) {
    case 0:
        return Bytes({0x04, 0x00, quint8(on ? 0x80 : 0x00), 0x00});
    case 1:
        return Bytes({0x05, 0x00, quint8(on ? 0x40 : 0x00), 0x00});
    case 2:
        return Bytes({0x06, 0x00, quint8(on ? 0x20 : 0x00), 0x00});
    case 3:
        return Bytes({0x07, 0x00, quint8(on ? 0x10 : 0x00), 0x00});
    case 4:
        return Bytes({0x08, 0x00, 0x00, quint8(on ? 0x01 : 0x00)});
    case 5:
        return Bytes({0x0B, 0x00, 0x00, 0x00, value, 0x00, 0x00, 0x00});
    case 6:
        return Bytes({0x0C, 0x00, 0x00, 0x00, value, 0x00, 0x00, 0x00});
    default:
        return QByteArray();
    }
}

QByteArray ReserveCommand(quint8 a, quint8 b, const RTPRadioState& state)
{
    return Bytes({0x0A, PrioPByte(state), StatusByte(state), 0x00, a, b, 0x00, 0x00});
}

QByteArray SelCalCommand(bool flag, quint8 mode, const QByteArray& code)
{
    // The length byte holds the cut length and zeros fill the rest, so the command is 12 bytes for
    // any code: 4 code bytes give length 4 and 3 zeros.
    const int n = qMin(code.size(), 7);
    QByteArray out = Bytes({0x09, quint8((mode << 4) | (flag ? 0x04 : 0x00)), 0x00, 0x00, quint8(n)});
    out.append(code.left(n));
    out.append(QByteArray(7 - n, '\0'));
    return out;
}

QByteArray StandbyCommand(quint8 value)
{
    return Bytes({0x0D, 0x00, 0x00, 0x00, value, 0x00, 0x00, 0x00});
}

QByteArray TextMessage(const QString& text)
{
    QByteArray out(8, '\0');
    for (int i = 0; i < 8 && i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        out[i] = char(c > 255 ? 0 : c);
    }
    return out;
}

int ApplyReport(const QByteArray& r, RTPRadioState& s, quint32 ownSsrc,
                const std::function<bool(const QHostAddress&)>& isLocalAddress)
{
    if (r.size() < 4)
        return -1;
    const quint8 code = quint8(r.at(0));
    const quint8 b1 = quint8(r.at(1));
    const quint8 b2 = quint8(r.at(2));
    const quint8 b3 = quint8(r.at(3));
    s.prio = quint8(b1 >> 4);
    s.T = (b1 >> 3) & 1;
    s.P = (b1 >> 2) & 1;
    // Without P nobody owns the radio; a body of code 0x82 or 0x85 then decides own anew.
    if (!s.P)
        s.own = 0;
    s.R = (b1 >> 1) & 1;
    s.S = b1 & 1;
    s.B = (b2 >> 7) & 1;
    s.Rv = (b2 >> 6) & 1;
    s.Sh = (b2 >> 5) & 1;
    s.Pw = (b2 >> 4) & 1;
    // The low 4 bits of b2 are the upper part, the top 5 bits of b3 the lower: b2 0x01 and b3 0x08
    // give 33.
    s.liStatus = quint16(((b2 & 0x0F) << 5) | (b3 >> 3));
    s.x2 = (b3 >> 2) & 1;
    s.x1 = (b3 >> 1) & 1;
    s.Rs = b3 & 1;

    const int n = r.size();
    auto at = [&r](int i) { return quint8(r.at(i)); };
    switch (code) {
    case 0x82: {
        if (n < 12)
            return -1;
        // The address comes low byte first, unlike the numbers read with BigEndian32: byte 7 is
        // its first octet.
        const QHostAddress address(quint32((quint32(at(7)) << 24) | (quint32(at(6)) << 16) | (quint32(at(5)) << 8)
                                           | at(4)));
        s.own = isLocalAddress && isLocalAddress(address) ? 1 : 0;
        return 1;
    }
    case 0x83:
        if (n < 8)
            return -1;
        s.value = BigEndian32(r, 4);
        return 2;
    case 0x84: {
        if (n < 12)
            return -1;
        s.chan = BigEndian32(r, 4);
        const quint32 bits = BigEndian32(r, 8);
        // Copies the bit pattern; an assignment would convert the integer's value instead.
        // 0x42F60000 becomes 123.0.
        std::memcpy(&s.freq, &bits, sizeof bits);
        // Bytes 12 to 15 are optional: a 12-byte report is still kind 3, and extra2 falls to 0
        // instead of keeping an old value.
        s.extra2 = n >= 16 ? quint16(at(12) | (at(13) << 8)) : 0;
        return 3;
    }
    case 0x85: {
        if (n < 16)
            return -1;
        s.own = BigEndian32(r, 8) == ownSsrc ? 1 : 0;
        // A text length that runs past the report gives an empty text, never bytes from beyond it.
        const int length = at(12);
        // The text starts at byte 13, so a 16-byte report has room for 3 characters: length 3
        // passes, 4 does not.
        s.text = length < n - 12 ? QString::fromLatin1(ByteReader::upToFirstZero(r.mid(13, length))) : QString();
        return 4;
    }
    case 0x86:
        if (n < 8)
            return -1;
        s.extra1 = quint16(at(4) | (at(5) << 8));
        return 5;
    case 0x87:
        if (n < 8)
            return -1;
        // Bytes 4, 5 and 6 holding 1, 7 and 1 give 0x0703.
        s.extra3 = quint16((at(4) & 1) | ((at(6) & 1) << 1) | (at(5) << 8));
        return 6;
    // An unknown code still counts as a report, as its head flags were taken.
    default:
        return 0;
    }
}

} // namespace RadioGatewayProtocol

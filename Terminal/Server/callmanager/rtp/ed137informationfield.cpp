/*
 * Builds the four-byte field from a byte array or a packed number, byte 0 first.
 */
#include "callmanager/rtp/ed137informationfield.h"

CED137RTPCustomInformationField CED137RTPCustomInformationField::FromBytes(const QByteArray& bytes)
{
    std::array<quint8, 4> b{{0, 0, 0, 0}};
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        b[size_t(i)] = quint8(bytes.at(i));
    return CED137RTPCustomInformationField(b);
}

CED137RTPCustomInformationField CED137RTPCustomInformationField::FromUInt32(quint32 value)
{
    // 0x10800000 becomes 10 80 00 00, which reads as SQU on and PTT-id 2.
    return CED137RTPCustomInformationField(
        std::array<quint8, 4>{{quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)}});
}

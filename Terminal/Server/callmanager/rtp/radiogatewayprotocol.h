#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QtGlobal>
#include <functional>

// Last reported state of one radio, as the slot reports it to the channel manager.
struct RTPRadioState
{
    quint8 T = 0, P = 0, R = 0, S = 0, B = 0, Rv = 0, Sh = 0, Rs = 0, Pw = 0;
    quint8 x1 = 0, x2 = 0; // the two unnamed flags of the report head
    quint16 liStatus = 0;  // 9 bits
    quint8 prio = 0;       // 4 bits
    quint32 value = 0;     // report value (quality)
    quint32 chan = 0;
    float freq = 0.0f;
    quint8 own = 0;
    QString text;
    quint16 extra1 = 0; // reserved interface (low byte) and channel
    quint16 extra2 = 0; // squelch (low byte) and RTE
    quint16 extra3 = 0; // standby bits (low byte) and group
};

// Commands to the system's radio gateways (extension 0x1337, texts in 0x1338) and their
// reports, over the same RTP stream as the voice. Numbers after the 4-byte head are big-endian.
namespace RadioGatewayProtocol {

constexpr quint16 CommandExtensionId = 0x1337;
constexpr quint16 TextExtensionId = 0x1338;

QByteArray PttCommand(bool on, quint8 pttType);
QByteArray FrequencyCommand(quint32 chan, float frequency, const RTPRadioState& state);
// Kinds 0 to 6; an empty array for any other kind (nothing is sent).
QByteArray RadioCommand(int kind, bool on, quint8 value);
QByteArray ReserveCommand(quint8 a, quint8 b, const RTPRadioState& state);
QByteArray SelCalCommand(bool flag, quint8 mode, const QByteArray& code);
QByteArray StandbyCommand(quint8 value);
// 8 bytes: the first 8 characters, each above 255 as 0, padded with 0.
QByteArray TextMessage(const QString& text);

// Applies a report (extension 0x1337, at least 4 bytes) to the state: the head flags always
// (they are whole in any report of 4 bytes, and they are the gateway's only word on the radio),
// the body only when the report is long enough for its code.
// Returns the report kind (0 to 6), or -1 when the body was too short: none of it was taken
// and nothing is to be reported.
int ApplyReport(const QByteArray& report, RTPRadioState& state, quint32 ownSsrc,
                const std::function<bool(const QHostAddress&)>& isLocalAddress);

} // namespace RadioGatewayProtocol

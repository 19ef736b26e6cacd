#pragma once

// An audio path measured end to end: numbered A-law packets sent into the program as RTP, what
// comes out walked back to the packets, and the delay of each packet's last byte.

#include <QByteArray>
#include <chrono>
#include <vector>

#include <sys/types.h>

namespace AudioPathProbe {

using Clock = std::chrono::steady_clock;

struct Arrival
{
    Clock::time_point at;
    QByteArray payload;
};

// The value all bytes of a packet carry: never a silence code, a value of its own in turn.
quint8 ValueOf(int packet);
QByteArray RtpPacket(quint16 sequence, quint32 timestamp, const QByteArray& payload);
// The A-law payload of a received RTP datagram (payload type 8), empty for anything else.
QByteArray PcmaPayload(const char* datagram, ssize_t size);
double Percentile(std::vector<double> values, double p);
// Per sent packet, the delay of its last byte in ms; -1 for a packet not heard whole. The bytes
// of one value belong to one input packet, in order (the mixer may split a packet by silence
// when it arrives just after a step).
std::vector<double> LastByteLatencies(const std::vector<Arrival>& arrivals, const std::vector<Clock::time_point>& sent,
                                      int bytesPerPacket = 160);

} // namespace AudioPathProbe

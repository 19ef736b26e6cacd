/*
 * Builds RTP packets whose payload value identifies them, extracts the payload of received ones,
 * and works out from the bytes heard how late each packet's end arrived. ValueOf ties both ends
 * together: the sender fills packets with it, and LastByteLatencies searches by it.
 */
#include "audiopathprobe.h"

#include <algorithm>

namespace AudioPathProbe {

quint8 ValueOf(int packet)
{
    // Leaves 253 values: packet 84 gets 0x56 because 0x55 is skipped, and packet 253 starts again
    // at 1.
    static const std::vector<quint8> values = [] {
        std::vector<quint8> v;
        for (int c = 1; c < 256; ++c) {
            if (c != 0x55 && c != 0xD5)
                v.push_back(quint8(c));
        }
        return v;
    }();
    return values[size_t(packet) % values.size()];
}

QByteArray RtpPacket(quint16 sequence, quint32 timestamp, const QByteArray& payload)
{
    QByteArray b;
    b.append(char(0x80)).append(char(8));
    b.append(char(sequence >> 8)).append(char(sequence & 0xFF));
    for (int shift : {24, 16, 8, 0})
        b.append(char((timestamp >> shift) & 0xFF));
    b.append("\x0a\x0b\x0c\x0d", 4);
    b.append(payload);
    return b;
}

QByteArray PcmaPayload(const char* datagram, ssize_t size)
{
    if (size < 12 || (datagram[1] & 0x7F) != 8)
        return QByteArray();
    // Each contributing source adds 4 bytes to the fixed 12, so two of them move the payload to
    // 20.
    ssize_t at = 12 + 4 * (datagram[0] & 0x0F);
    // The extension's length counts 32-bit words after its own 4-byte header: length 1 adds 8
    // bytes.
    if ((datagram[0] & 0x10) && size >= at + 4)
        at += 4 + 4 * ((quint8(datagram[at + 2]) << 8) | quint8(datagram[at + 3]));
    return size > at ? QByteArray(datagram + at, int(size - at)) : QByteArray();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank, with p from 0 to 1: for five values, 0.5 gives index 2.
    return values[size_t(std::min<double>(double(values.size() - 1), p * double(values.size() - 1) + 0.5))];
}

std::vector<double> LastByteLatencies(const std::vector<Arrival>& arrivals, const std::vector<Clock::time_point>& sent,
                                      int bytesPerPacket)
{
    const int packets = int(sent.size());
    std::vector<int> count(sent.size(), 0);
    std::vector<Clock::time_point> last(sent.size());
    int current = 0;
    for (const Arrival& arrival : arrivals) {
        for (char c : arrival.payload) {
            const quint8 v = quint8(c);
            if (v == 0xD5 || v == 0x55)
                continue;
            int k = current;
            // The search only goes forward, and 250 steps are fewer than the 253 values, so a
            // value matches at most one packet in reach.
            while (k < packets && k < current + 250 && ValueOf(k) != v)
                ++k;
            if (k >= packets || ValueOf(k) != v)
                continue;
            current = k;
            ++count[size_t(k)];
            // Overwritten by each further byte, so the last one's arrival remains.
            last[size_t(k)] = arrival.at;
        }
    }
    std::vector<double> latencies(sent.size(), -1);
    for (int k = 0; k < packets; ++k) {
        if (count[size_t(k)] >= bytesPerPacket)
            latencies[size_t(k)] = std::chrono::duration<double, std::milli>(last[size_t(k)] - sent[size_t(k)]).count();
    }
    return latencies;
}

} // namespace AudioPathProbe

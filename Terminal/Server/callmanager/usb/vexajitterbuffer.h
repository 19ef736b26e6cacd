#pragma once

#include <QByteArray>

// Audio to a device waits here between the mixer's 8 ms tick and the device's own clock.
// Playing starts once more than 16 ms are held and pauses again after five underflows in a row.
class VexaJitterBuffer
{
public:
    static constexpr int Capacity = 320;   // 40 ms of A-law
    static constexpr int StartLevel = 128; // more than this starts playing
    static constexpr int Credits = 5;

    VexaJitterBuffer() { m_bytes.reserve(Capacity); }

    // Returns the number of bytes that did not fit.
    int put(const char* bytes, int n);
    // Delivers n bytes into destination when it can (n is set to what was delivered). The result
    // is the underflow report number: non-zero with a delivered block means underflows preceded it.
    int take(char* destination, int& n);
    void clear();

    int size() const { return m_bytes.size(); }
    bool isReady() const { return m_ready; }

private:
    QByteArray m_bytes;
    bool m_ready = false;
    int m_credits = 0;
};

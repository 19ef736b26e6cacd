#include "vexajitterbuffer.h"

#include <cstring>

int VexaJitterBuffer::put(const char* bytes, int n)
{
    if (n <= 0)
        return 0;
    if (m_bytes.size() + n <= Capacity) {
        m_bytes.append(bytes, n);
        m_ready = m_bytes.size() > StartLevel;
        if (m_ready)
            m_credits = Credits;
        return 0;
    }
    const int fits = Capacity - m_bytes.size();
    if (fits > 0)
        m_bytes.append(bytes, fits);
    return n - fits;
}

int VexaJitterBuffer::take(char* destination, int& n)
{
    const int requested = n;
    n = 0;
    if (!m_ready)
        return 0;
    if (m_bytes.size() < requested) {
        --m_credits;
    } else {
        std::memcpy(destination, m_bytes.constData(), size_t(requested));
        m_bytes.remove(0, requested);
        n = requested;
    }
    m_ready = m_credits != 0;
    return m_credits == Credits ? requested - n : n;
}

void VexaJitterBuffer::clear()
{
    m_bytes.clear();
    m_ready = false;
    m_credits = 0;
}

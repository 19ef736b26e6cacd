#pragma once

#include <QDir>

#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace TestSupport {

// Descriptors this process holds: sockets, files and pipes alike.
inline int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// The process out of descriptors: its limit lowered to what it holds and 64 more, and every
// free one taken but one, which a peer's own socket takes. Given back, the limit restored, on
// release or at the end of the scope, also when a check failed in between.
class DescriptorsTaken
{
public:
    DescriptorsTaken()
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return;
        rlimit low = m_saved;
        low.rlim_cur = rlim_t(OpenDescriptors() + 64);
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return;
        m_lowered = true;
        for (int fd; (fd = ::dup(0)) >= 0;)
            m_taken.push_back(fd);
        if (!m_taken.empty()) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~DescriptorsTaken() { release(); }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    // Whether the limit was lowered and descriptors were left to take.
    bool ok() const { return m_lowered && !m_taken.empty(); }
    void release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
        m_lowered = false;
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    std::vector<int> m_taken;
};

} // namespace TestSupport

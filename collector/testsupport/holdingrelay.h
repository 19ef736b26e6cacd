#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace FbTest {

// A TCP relay on 127.0.0.1 in front of a database server, on a thread of its own, that can stop
// passing the client's bytes on: the server then never hears the client's requests, and the
// client library waits for answers that do not come.
class HoldingRelay
{
public:
    HoldingRelay() = default;
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    // The relay's port once it listens (on listenPort, or a port of the system's choice when 0);
    // 0 when it cannot.
    quint16 Start(quint16 target, quint16 listenPort = 0);
    // Holds every connection, also those made later.
    void Hold(bool on);
    // Holds the connections made so far; later ones pass.
    void HoldExisting();
    // Holds the connections made so far for ms, then lets them go on.
    void HoldExistingFor(int ms);
    // Connections made so far.
    size_t Connections() const { return m_pairCount.load(); }

private:
    void Run();
    void Accept();
    bool held(size_t pair) const { return m_hold || pair < m_holdBelow; }

    int m_listener = -1;
    quint16 m_target = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hold{false};
    std::atomic<size_t> m_holdBelow{0};
    std::atomic<size_t> m_pairCount{0};
    std::atomic<qint64> m_releaseAtMs{0}; // steady clock, 0: no release planned
    std::vector<std::pair<int, int>> m_pairs; // client, server; relay thread only
    std::thread m_thread;
};

} // namespace FbTest

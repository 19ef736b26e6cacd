#include "callmanager/audio/echo/echocanceller.h"

#include <atomic>

namespace {

// Replaced only at the start of the service, before the media threads that read it exist;
// the atomic access keeps a late reader safe all the same.
std::shared_ptr<EchoCanceller> g_sharedEchoCanceller;

bool SupportedRate(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

} // namespace

EchoCanceller::EchoCanceller(int sampleRate) : m_sampleRate(sampleRate)
{
    if (!SupportedRate(sampleRate))
        return;
    const size_t frame = size_t(sampleRate / 100);
    m_nearFrame.assign(frame, 0);
    m_farFrame.assign(frame, 0);
    m_outFrame.assign(frame, 0);
    m_initialised = true;
}

EchoCanceller::~EchoCanceller() = default;

std::shared_ptr<EchoCanceller> EchoCanceller::shared()
{
    return std::atomic_load(&g_sharedEchoCanceller);
}

void EchoCanceller::setShared(std::shared_ptr<EchoCanceller> instance)
{
    std::atomic_store(&g_sharedEchoCanceller, std::move(instance));
}

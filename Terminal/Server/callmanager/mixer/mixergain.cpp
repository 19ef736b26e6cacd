#include "mixergain.h"

#include "callmanager/engine/priorityinheritancemutex.h"

#include <QHash>

#include <cmath>
#include <cstring>
#include <mutex>

namespace ContextMixerNamespace {

namespace {

// Keyed by the gain's bits: values equal in effect but not in bits (0 and -0, NaNs) just get a
// table each.
quint32 GainKey(float gain)
{
    quint32 bits = 0;
    std::memcpy(&bits, &gain, sizeof bits);
    return bits;
}

// The real-time mixer thread makes gains, and so may any other thread.
struct SharedGainTables
{
    CPriorityInheritanceMutex lock;
    QHash<quint32, std::weak_ptr<const CMixerGain::Table>> tables;
};

SharedGainTables& Shared()
{
    static SharedGainTables shared;
    return shared;
}

} // namespace

CMixerGain::Table CMixerGain::Build(float gain)
{
    Table table;
    const bool unity = gain == 0.0f;
    const float factor = unity ? 1.0f : std::pow(10.0f, gain / 10.0f);
    for (int code = 0; code < 256; ++code) {
        const int sample = ALawToLinear(quint8(code));
        int scaled = sample;
        if (!unity) {
            const float product = std::floor(float(sample) * factor);
            // Any value beyond one full scale saturates every sum alike.
            if (product != product)
                scaled = 0;
            else if (product >= 65536.0f)
                scaled = 65536;
            else if (product <= -65536.0f)
                scaled = -65536;
            else
                scaled = int(product);
        }
        table.scaled[size_t(code)] = scaled;
        table.alone[size_t(code)] = LinearToALaw(Saturate(scaled));
    }
    return table;
}

void CMixerGain::Set(float gain)
{
    m_gain = gain;
    m_unity = gain == 0.0f;
    SharedGainTables& shared = Shared();
    const quint32 key = GainKey(gain);
    std::lock_guard<CPriorityInheritanceMutex> locker(shared.lock);
    if (auto table = shared.tables.value(key).lock()) {
        m_table = std::move(table);
        return;
    }
    // Gains nobody holds any more leave (this gain's old table too: a gain changed in place, or
    // the unity table every new connection starts from, must not keep a place taken); past the
    // limit a gain is mixed from a table of its own, as fast for one connection, only not shared.
    m_table.reset();
    if (shared.tables.size() >= SharedLimit) {
        for (auto it = shared.tables.begin(); it != shared.tables.end();) {
            if (it.value().expired())
                it = shared.tables.erase(it);
            else
                ++it;
        }
    }
    auto table = std::make_shared<const Table>(Build(gain));
    if (shared.tables.size() < SharedLimit)
        shared.tables.insert(key, table);
    m_table = std::move(table);
}

int CMixerGain::SharedTables()
{
    SharedGainTables& shared = Shared();
    std::lock_guard<CPriorityInheritanceMutex> locker(shared.lock);
    int held = 0;
    for (const auto& table : qAsConst(shared.tables))
        held += table.expired() ? 0 : 1;
    return held;
}

} // namespace ContextMixerNamespace

// Presence NOTIFY bodies: any bytes are reduced or refused, within the time and depth bounds.
#include "callmanager/sip/outgoingsubscriptions.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

// The calling thread's CPU time: a loaded host stretches the wall time of a body, not its CPU.
double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const double start = ThreadCpuMs();
    QString refusal;
    const QList<PresenceTuple> tuples = COutgoingSubscription::ReducePidf(body, &refusal);
    if (!refusal.isEmpty() && !tuples.isEmpty())
        abort();
    // A sanitizer build is slow; a body that holds the engine's thread this long is a finding.
    if (ThreadCpuMs() - start > 250)
        abort();
    return 0;
}

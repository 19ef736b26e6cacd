// Presence NOTIFY bodies: any bytes are reduced or refused, within the time and depth bounds.
#include "callmanager/sip/outgoingsubscriptions.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    QElapsedTimer clock;
    clock.start();
    QString refusal;
    const QList<PresenceTuple> tuples = COutgoingSubscription::ReducePidf(body, &refusal);
    if (!refusal.isEmpty() && !tuples.isEmpty())
        abort();
    // A sanitizer build is slow; a body that holds the engine's thread this long is a finding.
    if (clock.elapsed() > 250)
        abort();
    return 0;
}

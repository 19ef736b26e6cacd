/*
 * Stores the name of a stop signal before emitting it, and returns false for any other signal.
 */
#include "stopsignals.h"

StopSignals::StopSignals(QObject* parent)
    : SignalHandler(SigInt | SigTerm, parent)
{
}

bool StopSignals::OnSignal(int signal)
{
    if (signal != SigInt && signal != SigTerm)
        return false;
    m_asked = signal == SigInt ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
    emit stopAsked(m_asked);
    return true;
}

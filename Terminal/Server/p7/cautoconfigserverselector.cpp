/*
 * Gathers answers by address until a timer fires, then empties the list and signals the earliest
 * one; Add alone never starts that timer.
 */
#include "p7/cautoconfigserverselector.h"

#include <QTimerEvent>

namespace P7ProtocolNamespace {

CAutoconfigServerSelector::CAutoconfigServerSelector(QObject* parent)
    : QObject(parent)
{
    // Queued connections can copy the signal's packet argument only if its type is registered.
    qRegisterMetaType<P7Protocol::P7_ANONCE_ANS_PACKET_CL>();
}

void CAutoconfigServerSelector::Add(const QHostAddress& address, ushort port,
                                    const P7Protocol::P7_ANONCE_ANS_PACKET_CL& answer)
{
    for (Entry& entry : m_entries) {
        if (entry.address == address) {
            // Updated in place, so a repeat keeps its rank: after A, B, A the winner is still A,
            // with its newer port and answer.
            entry.port = port;
            entry.answer = answer;
            return;
        }
    }
    m_entries.append(Entry{address, port, answer});
}

void CAutoconfigServerSelector::StartWindow(int ms)
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = startTimer(ms, Qt::PreciseTimer);
}

void CAutoconfigServerSelector::Clear()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_timerId = 0;
    m_entries.clear();
}

void CAutoconfigServerSelector::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    Entry first;
    // With no answers the signal still goes out, carrying AnyIPv4 and port 0.
    first.address = QHostAddress(QHostAddress::AnyIPv4);
    if (!m_entries.isEmpty())
        first = m_entries.first();
    // Before the signal, since the timer repeats until killed and a directly connected slot may
    // start a new window, which a later Clear would wipe.
    Clear();
    emit NewServerSelected(first.address, first.port, first.answer);
}

} // namespace P7ProtocolNamespace

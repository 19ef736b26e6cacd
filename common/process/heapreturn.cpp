#include "process/heapreturn.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

HeapReturn::HeapReturn(QObject* parent, int threshold, int delayMs)
    : QObject(parent), m_threshold(threshold)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_released = 0;
        ReturnNow();
    });
}

void HeapReturn::NoteReleased()
{
    // The timer is not restarted by later releases: a steady stream of closes still gets its
    // memory back once a period.
    if (++m_released >= m_threshold && !m_timer.isActive())
        m_timer.start();
}

void HeapReturn::ReturnNow()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

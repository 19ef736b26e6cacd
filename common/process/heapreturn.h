#pragma once

#include <QObject>
#include <QTimer>

// Hands heap memory freed by many closed connections back to the system. glibc returns only
// the top of its heap by itself: the pages of thousands of freed socket buffers below a
// surviving allocation stay resident, and rounds of connections made the process grow for good.
class HeapReturn : public QObject
{
    Q_OBJECT
public:
    // Released objects after which the freed memory is worth returning.
    static constexpr int DefaultThreshold = 64;
    // Time between the first release of a burst and the return; at most one return per period.
    static constexpr int DefaultDelayMs = 1000;

    explicit HeapReturn(QObject* parent = nullptr, int threshold = DefaultThreshold, int delayMs = DefaultDelayMs);

    // One object was freed; a return follows once enough have been.
    void NoteReleased();
    // Returns the free pages now (malloc_trim); the releases counted so far are settled.
    static void ReturnNow();

private:
    QTimer m_timer;
    int m_threshold;
    int m_released = 0;
};

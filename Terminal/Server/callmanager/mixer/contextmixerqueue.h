#pragma once

#include "callmanager/engine/priorityinheritancemutex.h"

#include <mutex>

#include "contextmixerinterface.h"
#include "slotmixerinterface.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QVector>
#include <QAtomicInt>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// The mixer's one inbox: audio from the engines' threads and contexts from the channel
// manager. Audio is bounded in items and in bytes; the item bound grows with the sources the
// mixer has connected (set by the mixer), so that every source's audio of a stall the mixer
// still makes up fits however many streams there are. The counts are semaphores and may run
// ahead of the lists (dropped audio leaves its count behind); taking a count without an item
// is harmless.
// Waiters are woken after the lock is let go: a mixer woken under it would at once wait again
// for the lock its waker still holds. Blocks the mixer has mixed come back here and are freed
// by the next PutAudio, on the thread that queues audio (see ReturnAudio).
template <class TSlot, class TContext>
class CContextMixerQueue : public SlotMixerInterface<TSlot>, public ContextMixerInterface<TContext>
{
public:
    // Audio items queued at most while few sources are connected.
    static constexpr int Limit = 1000;
    // The item bound never grows beyond this, nor the queued audio beyond MaxAudioBytes
    // (16 MiB: a few streams of oversized blocks stay within memory too).
    static constexpr int MaxLimit = 32768;
    static constexpr qint64 MaxAudioBytes = 16 * 1024 * 1024;
    // Places beyond the item bound that only contexts may take: audio that floods an
    // overloaded mixer must not lock the operators' connections out of it.
    static constexpr int ContextReserve = 100;
    // Mixed blocks kept for the threads that queue audio to free at most, in items and in
    // bytes; beyond, the mixer frees them itself (nothing queues audio any more, or far less
    // than it mixes).
    static constexpr int MaxReturnedAudio = MaxLimit;
    static constexpr qint64 MaxReturnedBytes = MaxAudioBytes;

    struct AudioItem
    {
        TSlot* slot = nullptr;
        QByteArray* audio = nullptr;
    };

    // A context with its command, or a slot release (released set, done signalled when the
    // mixer has let go of the slot). Releases travel in the context list, so they come after
    // every context queued before them.
    struct ContextItem
    {
        TContext* context = nullptr;
        QByteArray* command = nullptr;
        TSlot* released = nullptr;
        QSemaphore* done = nullptr;
    };

    CContextMixerQueue() = default;
    ~CContextMixerQueue() override
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        for (const AudioItem& item : qAsConst(m_audio))
            delete item.audio;
        qDeleteAll(m_returned);
        // Contexts still queued never come back through Done: nobody else would free them.
        for (const ContextItem& item : qAsConst(m_contexts)) {
            delete item.command;
            delete item.context;
            if (item.done)
                item.done->release();
        }
    }

    CContextMixerQueue(const CContextMixerQueue&) = delete;
    CContextMixerQueue& operator=(const CContextMixerQueue&) = delete;

    bool PutAudio(TSlot* slot, QByteArray* audio) override
    {
        if (!audio)
            return false;
        QVector<QByteArray*> mixed;
        bool queued = false;
        {
            // The bounds are checked under the lock: threads that checked them at once before
            // it each took the last place, past the bounds by a block each.
            std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
            if (m_total.available() < m_audioLimit.loadRelaxed()
                && m_audioBytes.load(std::memory_order_relaxed) + audio->size() <= MaxAudioBytes) {
                m_audioBytes.fetch_add(audio->size(), std::memory_order_relaxed);
                m_audio.append(AudioItem{slot, audio});
                m_audioCount.release();
                m_total.release();
                mixed.swap(m_returned);
                m_returnedBytes = 0;
                queued = true;
            }
        }
        if (!queued) {
            delete audio;
            m_refusedAudio.fetchAndAddRelaxed(1);
            return false;
        }
        m_wake.WakeAll();
        qDeleteAll(mixed);
        return true;
    }

    bool PutContext(TContext* context, QByteArray* command) override
    {
        {
            std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
            if (m_total.available() >= m_audioLimit.loadRelaxed() + ContextReserve)
                return false;
            m_contexts.append(ContextItem{context, command, nullptr, nullptr});
            m_contextCount.release();
            m_total.release();
        }
        m_wake.WakeAll();
        return true;
    }

    void DropSlotAudio(TSlot* slot) override
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        for (auto it = m_audio.begin(); it != m_audio.end();) {
            if (it->slot == slot) {
                m_audioBytes.fetch_sub(it->audio->size(), std::memory_order_relaxed);
                delete it->audio;
                it = m_audio.erase(it);
            } else {
                ++it;
            }
        }
    }

    void ReleaseSlot(TSlot* slot) override
    {
        QSemaphore done;
        {
            std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
            // Nobody serves the queue (not started, suspended or stopped): the mixer touches
            // no slot, so there is nothing to wait for. Waiting on the mixer's own thread
            // would never end.
            if (!m_servicer || m_servicer == QThread::currentThread())
                return;
            m_contexts.append(ContextItem{nullptr, nullptr, slot, &done});
            m_contextCount.release();
            m_total.release(); // never refused: a release must not wait for room
        }
        m_wake.WakeAll();
        done.acquire();
    }

    // Mixer thread: at most one audio item and one context item per call, audio first.
    bool Take(int timeoutMs, AudioItem& audio, ContextItem& context)
    {
        return Take(QDeadlineTimer(qMax(0, timeoutMs), Qt::PreciseTimer), audio, context);
    }

    // The same, waiting on the monotonic clock until an absolute deadline at most.
    bool Take(const QDeadlineTimer& deadline, AudioItem& audio, ContextItem& context)
    {
        audio = AudioItem();
        context = ContextItem();
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        // One wait: a wake without an item (Wake) returns to the caller's loop.
        if (m_total.available() == 0 && !m_woken && !deadline.hasExpired())
            m_wake.Wait(m_mutex, deadline);
        m_woken = false;
        if (!m_total.tryAcquire())
            return false;
        if (m_audioCount.tryAcquire() && !m_audio.isEmpty()) {
            audio = m_audio.takeFirst();
            m_audioBytes.fetch_sub(audio.audio->size(), std::memory_order_relaxed);
            if (m_contextCount.tryAcquire() && !m_contexts.isEmpty()) {
                context = m_contexts.takeFirst();
                m_total.tryAcquire();
            }
            return true;
        }
        if (m_contextCount.tryAcquire() && !m_contexts.isEmpty()) {
            context = m_contexts.takeFirst();
            return true;
        }
        return false;
    }

    // Mixer thread: the blocks it took and mixed, for the next PutAudio to free. A block is
    // allocated by the thread that received it, and freeing it on another thread takes the
    // allocator's lock of that thread's heap, which the receiving thread holds for every block
    // it allocates: the mixer's thread waited on it (a lock without priority inheritance) three
    // to five times as long as it took to mix the blocks. The vector is left empty.
    void ReturnAudio(QVector<QByteArray*>& mixed)
    {
        qint64 bytes = 0;
        for (const QByteArray* block : qAsConst(mixed))
            bytes += block->size();
        {
            std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
            if (m_returned.size() + mixed.size() <= MaxReturnedAudio && m_returnedBytes + bytes <= MaxReturnedBytes) {
                m_returned += mixed;
                m_returnedBytes += bytes;
                mixed.clear();
                return;
            }
        }
        qDeleteAll(mixed);
        mixed.clear();
    }
    // Mixed blocks waiting to be freed by the next PutAudio.
    int ReturnedAudio() const
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        return m_returned.size();
    }

    // Mixer thread: on while its loop serves the queue. Turning it off completes every
    // waiting release, since from then on the mixer touches no slot.
    void SetServiced(bool on)
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        m_servicer = on ? QThread::currentThread() : nullptr;
        if (on)
            return;
        for (auto it = m_contexts.begin(); it != m_contexts.end();) {
            if (it->done) {
                it->done->release();
                it = m_contexts.erase(it);
            } else {
                ++it;
            }
        }
    }

    int QueuedAudio() const
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        return m_audio.size();
    }
    int QueuedContexts() const
    {
        std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
        return m_contexts.size();
    }
    // Ends a waiting Take early (the mixer is to look at its stop and run flags).
    void Wake()
    {
        {
            std::lock_guard<CPriorityInheritanceMutex> lock(m_mutex);
            m_woken = true;
        }
        m_wake.WakeAll();
    }
    // Mixer thread: the item bound for audio, kept within [Limit, MaxLimit].
    void SetAudioLimit(int items) { m_audioLimit.storeRelaxed(qBound(Limit, items, MaxLimit)); }
    int AudioLimit() const { return m_audioLimit.loadRelaxed(); }
    // Audio refused because the queue was full, since the last call.
    int TakeRefusedAudio() { return m_refusedAudio.fetchAndStoreRelaxed(0); }

private:
    mutable CPriorityInheritanceMutex m_mutex;
    QSemaphore m_total{0};
    QSemaphore m_audioCount{0};
    QSemaphore m_contextCount{0};
    QList<AudioItem> m_audio;
    QVector<QByteArray*> m_returned;
    qint64 m_returnedBytes = 0;
    QList<ContextItem> m_contexts;
    QThread* m_servicer = nullptr;
    CPriorityInheritanceCondition m_wake;
    bool m_woken = false;
    QAtomicInt m_refusedAudio{0};
    QAtomicInt m_audioLimit{Limit};
    std::atomic<qint64> m_audioBytes{0};
};

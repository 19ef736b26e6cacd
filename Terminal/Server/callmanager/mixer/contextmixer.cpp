#include "contextmixer.h"

#include <QElapsedTimer>

namespace ContextMixerNamespace {

CContextMixer::CContextMixer() : QThread(nullptr) {}

CContextMixer::~CContextMixer()
{
    if (isRunning())
        Stop();
}

void CContextMixer::Suspend()
{
    if (!m_run.tryAcquire())
        return;
    // Wait for the loop to confirm, unless no loop runs that could.
    while (!m_suspendAck.tryAcquire(1, 10)) {
        if (!isRunning())
            return;
    }
}

void CContextMixer::Stop()
{
    m_stop.release();
    wait();
}

void CContextMixer::run()
{
    m_queue.SetServiced(true);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    bool suspended = false;

    for (;;) {
        if (m_stop.available() > 0)
            break;
        if (!suspended && m_run.available() == 0) {
            // Acknowledge only here, between rounds: nothing is being mixed or processed.
            suspended = true;
            m_queue.SetServiced(false);
            m_suspendAck.release();
        }

        qint32 wait = qint32(lastTick + TickMs - clock.elapsed());
        if (wait < 0)
            wait = 0;

        bool handled = false;
        if (!suspended) {
            Queue::AudioItem audio;
            Queue::ContextItem context;
            if (m_queue.Take(wait / 2, audio, context)) {
                if (audio.audio)
                    m_core.ProcessAudio(audio.slot, audio.audio);
                if (context.done) {
                    m_core.RemoveSlot(context.released, false);
                    context.done->release();
                } else if (context.context || context.command) {
                    m_core.ProcessContext(context.context, context.command);
                }
                handled = true;
            }
        }
        if (!handled && (suspended || m_run.available() == 0))
            QThread::msleep(ulong(wait));

        const qint64 now = clock.elapsed();
        if (now - lastTick > TickMs - 1) {
            lastTick = clock.elapsed();
            if (!suspended && m_run.available() > 0)
                m_core.MixTick();
        }
    }

    if (!suspended)
        m_queue.SetServiced(false);
    m_core.ClearAll();
}

} // namespace ContextMixerNamespace

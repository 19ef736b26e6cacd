#include "zeroconfigselection.h"

#include "arpipselector.h"

ZeroConfigSelection::ZeroConfigSelection(QObject* parent) : QObject(parent) {}

ZeroConfigSelection::~ZeroConfigSelection()
{
    // The thread posts to this object: it has to be gone before the object is.
    Cancel();
}

bool ZeroConfigSelection::Begin(const Request& request)
{
    if (m_running)
        return false;
    Join();
    m_running = true;
    const quint64 run = ++m_run;
    m_stop = false;
    const std::atomic<bool>* stop = &m_stop;
    m_thread = std::thread([this, request, run, stop]() {
        QHostAddress address;
        QString interfaceName;
        int result = ARPipSelector::NoAddress;
        {
            ARPipSelector selector;
            selector.SetPreferredInterface(request.preferredInterface);
            if (request.probeWaitMs > 0)
                selector.Checker().SetTiming(request.probeWaitMs, request.claimWaitMs);
            selector.SetStopFlag(stop);
            result = selector.SelectIP(request.third, request.fourth, address, interfaceName, request.filter);
        }
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this, [this, run, result, address, interfaceName]() { Finish(run, result, address, interfaceName); },
            Qt::QueuedConnection);
    });
    return true;
}

void ZeroConfigSelection::Cancel()
{
    m_stop = true;
    Join();
    // A result already posted for the run is dropped by its number.
    ++m_run;
    m_running = false;
}

void ZeroConfigSelection::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ZeroConfigSelection::Finish(quint64 run, int result, const QHostAddress& address, const QString& interfaceName)
{
    if (run != m_run || !m_running)
        return;
    Join();
    m_running = false;
    emit Selected(result, address, interfaceName);
}

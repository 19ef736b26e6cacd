/*
 * Turns the first signal into one stop event for the processor, provided the application is set
 * and its thread is running.
 */
#include "service/zediapplication.h"

#include "service/mainthreadprocessorbase.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

CZediApplication::CZediApplication(int mask, QObject* parent)
    : SignalHandler(mask, parent)
{
}

void CZediApplication::SetApplication(QCoreApplication* application)
{
    m_application = application;
    if (application)
        EnableDelivery();
}

bool CZediApplication::OnSignal(int)
{
    // The QPointer members become null when their object is destroyed, so a deleted application or
    // processor is refused here too.
    if (!m_application || !m_processor || m_stopPosted || !m_application->thread()->isRunning())
        return false;
    // Posted, never called: whatever runs now finishes before the loop ends.
    QCoreApplication::postEvent(m_processor, new QEvent(QEvent::Type(CMainThreadProcessorBase::StopEventType)));
    m_stopPosted = true;
    return true;
}

#pragma once

#include "muxcontext.h"
#include "callmanager/engine/engineeventtypes.h"

#include <QEvent>

// Carries a finished mixing context to the channel manager's thread, of the registered
// mux-done or mux-failed type. The event owns the context.
class CMuxMSGEvent : public QEvent
{
public:
    CMuxMSGEvent(bool ok, CMuxContext* context)
        : QEvent(ok ? EngineNamespace::CEngineEventTypes::MuxDone()
                    : EngineNamespace::CEngineEventTypes::MuxFailed()),
          m_context(context)
    {
    }
    ~CMuxMSGEvent() override { delete m_context; }

    CMuxMSGEvent(const CMuxMSGEvent&) = delete;
    CMuxMSGEvent& operator=(const CMuxMSGEvent&) = delete;

    CMuxContext* Context() const { return m_context; }
    bool Succeeded() const { return type() == EngineNamespace::CEngineEventTypes::MuxDone(); }

private:
    CMuxContext* m_context;
};

#pragma once

#include <QEvent>

namespace EngineNamespace {

// The event types that carry slot messages and mixing results to the channel manager.
// They are registered once per process and read from here by both the posting and the
// dispatching side, so a second manager in the same process (a restart, a test) sees
// exactly the numbers that are posted to it.
class CEngineEventTypes
{
public:
    static QEvent::Type SlotMessage(); // asks for 20000
    static QEvent::Type MuxDone();     // asks for 20001
    static QEvent::Type MuxFailed();   // asks for 20002
};

} // namespace EngineNamespace

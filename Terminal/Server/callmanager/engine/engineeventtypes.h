#pragma once

#include <QEvent>

namespace EngineNamespace {

// The event types that carry slot messages and mixing results to the channel manager, and
// the outgoing audio of RTP slots to their streams.
// They are registered once per process and read from here by both the posting and the
// dispatching side, so a second manager in the same process (a restart, a test) sees
// exactly the numbers that are posted to it.
class CEngineEventTypes
{
public:
    static QEvent::Type SlotMessage(); // asks for 20000
    static QEvent::Type MuxDone();     // asks for 20001
    static QEvent::Type MuxFailed();   // asks for 20002
    static QEvent::Type RtpAudio();    // asks for 20003: outgoing audio of an RTP slot to its stream
};

} // namespace EngineNamespace

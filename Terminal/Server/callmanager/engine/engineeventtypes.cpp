/*
 * Registers four Qt event types together the first time an accessor is called, and answers later
 * calls from the same stored numbers.
 */
#include "engineeventtypes.h"

namespace EngineNamespace {

namespace {

struct RegisteredTypes
{
    QEvent::Type muxDone;
    QEvent::Type muxFailed;
    QEvent::Type slotMessage;
    QEvent::Type rtpAudio;
};

const RegisteredTypes& Types()
{
    // Thread-safe one-time registration; the hints are the numbers the rest of the system knows.
    static const RegisteredTypes types = [] {
        RegisteredTypes t;
        // Qt grants the hint only while that number is free: if 20001 is already registered,
        // another number comes back, so posting and dispatching code must compare with the
        // accessors, not the literals.
        t.muxDone = QEvent::Type(QEvent::registerEventType(20001));
        t.muxFailed = QEvent::Type(QEvent::registerEventType(20002));
        t.slotMessage = QEvent::Type(QEvent::registerEventType(20000));
        t.rtpAudio = QEvent::Type(QEvent::registerEventType(20003));
        return t;
    }();
    return types;
}

} // namespace

QEvent::Type CEngineEventTypes::SlotMessage() { return Types().slotMessage; }
QEvent::Type CEngineEventTypes::MuxDone() { return Types().muxDone; }
QEvent::Type CEngineEventTypes::MuxFailed() { return Types().muxFailed; }
QEvent::Type CEngineEventTypes::RtpAudio() { return Types().rtpAudio; }

} // namespace EngineNamespace

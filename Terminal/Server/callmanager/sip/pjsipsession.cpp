/*
 * Keeps a call's state with the time it was entered, ties the call to its media slot, and has the
 * wrapper forget the call on destruction.
 */
#include "pjsipsession.h"

#include "pjsipwrapper.h"

CPJSIPSession::CPJSIPSession(CPJSIPWrapper* owner, nua_handle_s* handle, bool isIncoming)
    : invite(handle), incoming(isIncoming ? 1 : 0), state(isIncoming ? Incoming : None), wrapper(owner)
{
    // The clock must run before it is read, as elapsed() on a QElapsedTimer that was never started
    // is undefined.
    clock.start();
    stateTime = clock.elapsed();
}

CPJSIPSession::~CPJSIPSession()
{
    if (wrapper)
        wrapper->ForgetSession(this);
}

QString CPJSIPSession::StateText(int state)
{
    // A number without a case keeps this name, and its value still shows in the result.
    const char* name = "Unknown";
    switch (state) {
    case None: name = "None"; break;
    case Down: name = "Down"; break;
    case Up: name = "Up"; break;
    case Outgoing: name = "Outgoing"; break;
    case OutgoingFree: name = "OutgoingFree"; break;
    case Incoming: name = "Incoming"; break;
    case IncomingFree: name = "IncomingFree"; break;
    case Downing: name = "Downing"; break;
    case Error: name = "Error"; break;
    case Destroyed: name = "Destroyed"; break;
    case Forward: name = "Forward"; break;
    case AreForwarded: name = "AreForwarded"; break;
    default: break;
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(state);
}

// Accepts any transition; setting the same state again also renews stateTime, which counts
// milliseconds since construction.
void CPJSIPSession::SetState(int newState)
{
    state = newState;
    stateTime = clock.elapsed();
}

// A null owner detaches the slot and leaves the reference as "0x0".
void CPJSIPSession::SetSlot(CSIPMediaSlot* owner)
{
    slot = owner;
    // The slot's address in decimal names the call in log lines.
    slotReference = "0x" + QByteArray::number(quintptr(owner));
}

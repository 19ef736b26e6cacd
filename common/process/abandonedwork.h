#pragma once

// Calls under way on threads of their own that a caller may give up on while they still run
// inside a library (a database detach the engine never finishes). Such a library's own shutdown
// at process exit waits for its calls to return, that is for good: once one has been given up
// on, the process must end without that shutdown.
namespace AbandonedWork {

// One call begins, or returns, on its own thread.
void Begin();
void Finish();
// Calls begun and not yet returned.
int UnderWay();

// Called once a call has been given up on, after the library has set up its exit handlers (it
// has done work by then). At exit, ahead of the handlers registered until now, the calls under
// way get graceMs to return; the handlers run after them, or, when calls are still under way by
// then, the process ends at once with its exit status, saying so on stderr.
void GuardExit(int graceMs = 5000);
// Registers the guard again, ahead of exit handlers the library added since, while a call
// given up on is still under way; nothing otherwise. Both register up to a bound in all.
void RenewGuard();

} // namespace AbandonedWork

#pragma once

#include <QtGlobal>

// The Firebird client library, at its first attach, takes SIGINT and SIGTERM for a shutdown of its
// own: it closes every attachment of the process and leaves the process running. It calls on to a
// handler it found in place, not to the default action. A program whose own handler ends it on
// those signals (in order, on open connections) keeps the library from it.

// An entry point of the client library (its major version first, then any), resolved at run time
// so that no program builds against its headers; null when the library lacks it.
QFunctionPointer fbClientSymbol(const char* name);

// Registers the client library's shutdown confirmation that refuses a shutdown asked for by a
// signal and hands the signal to the program's SignalHandler when that did not have it (so that
// the program's stop starts whichever handler got it); the library's other shutdowns (at exit)
// go on. Call it once, before the first database
// call. False (with a warning) when the library or its hook is missing.
bool keepDatabaseOnSignals();

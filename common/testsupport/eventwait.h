#pragma once

#include <QtTest>

#include "timeoutscale.h"

namespace TestSupport {
// How long a test waits for an event that normally comes at once (a frame on the wire, a state
// change). Generous on purpose: a sanitizer build on a loaded two-core machine stalls for
// seconds, and a passing test never waits it out.
inline const int EventWaitMs = ScaledMs(30000);

// How long a test waits for a built program to start, reload its panel or end: an ASan-built GUI
// program loading its plug-ins takes many seconds on a loaded machine.
inline const int ProgramStartMs = ScaledMs(120000);
}

// QtTest's own waits default to 5 s, too short for the same reason.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestSupport::EventWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestSupport::EventWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestSupport::EventWaitMs)

#pragma once

#include <cstdlib>

namespace TestSupport {
// The factor CTest's time-out of the test was multiplied by (ZEDI_TEST_TIMEOUT_SCALE in the
// test's environment, 1 when unset): a limit inside a test must grow with the time-out around it,
// or a loaded machine that the outer time-out allows for fails the inner limit first.
inline double TimeoutScale()
{
    static const double scale = [] {
        const char* text = std::getenv("ZEDI_TEST_TIMEOUT_SCALE");
        const double value = text ? std::atof(text) : 1.0;
        return value >= 1.0 ? value : 1.0;
    }();
    return scale;
}

// A limit in ms, of a test or of a program it runs, as it holds on an idle machine, scaled.
inline int ScaledMs(int ms)
{
    const double scaled = ms * TimeoutScale();
    return scaled < 2147483647.0 ? int(scaled) : 2147483647;
}

} // namespace TestSupport

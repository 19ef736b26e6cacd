#pragma once

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Whether a sanitizer build looks for leaks before the process ends.
enum class LeakCheckAtEnd { Run, Skip };

// Ends the process once its orderly shutdown is done (windows closed, settings written, the
// application object gone), without running the exit handlers. Qt's PulseAudio engine, a global
// destroyed at exit, disconnects from its sound server without holding its main loop's lock;
// while the server is still talking (a stream just closed) the process aborts in the sound
// library now and then. Leaks are still looked for first, unless the caller says otherwise.
[[noreturn]] inline void EndProcessWithoutExitHandlers(int code, LeakCheckAtEnd leaks = LeakCheckAtEnd::Run)
{
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    if (leaks == LeakCheckAtEnd::Run)
        __lsan_do_leak_check();
#else
    (void)leaks;
#endif
    ::_exit(code);
}

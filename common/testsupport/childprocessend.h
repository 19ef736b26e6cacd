#pragma once

#include <cstdio>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Ends a test's child process once its results are written, without running the exit handlers.
// Qt's PulseAudio engine, a global destroyed at exit, disconnects from its sound server without
// holding its main loop's lock; while the server is still talking (a stream just closed) the
// process aborts now and then in the sound library, after every case has passed. Leaks are
// still looked for first.
[[noreturn]] inline void EndChildProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    ::_exit(code);
}

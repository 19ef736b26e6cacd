#pragma once

#include "process/processend.h"

// Ends a test's child process once its results are written, without running the exit handlers
// (Qt's PulseAudio engine may abort the process at exit after every case has passed).
[[noreturn]] inline void EndChildProcess(int code)
{
    EndProcessWithoutExitHandlers(code);
}

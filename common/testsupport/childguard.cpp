// Compiled into every test program (zedi-test-main): whatever the test starts ends with it.
// A test that fails, times out under CTest (which kills only the test process) or is killed
// otherwise must not leave its programs, X servers or inner runs behind, holding ports and
// cores for the tests after it. QProcess, fork and the scripts a test runs all keep the test's
// process group, so the test takes a group of its own and a small watcher, forked before main,
// kills that group once the test process is gone, however it ended. An inner run (a test
// program started by a test) also ends with its parent, and then its own watcher ends its group.
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char ZediChildGuardVariable[] = "ZEDI_TEST_CHILD_GUARD";

void zediWatchGroup(pid_t test)
{
    // Told by the kernel when the test's main thread (so the test) is gone.
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangUp, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    ::prctl(PR_SET_NAME, "zedi-test-guard");
    // The watcher holds none of the test's output open: CTest would wait for it.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    if (::getppid() == test) {
        int signal = 0;
        sigwait(&hangUp, &signal);
    }
    ::kill(-test, SIGKILL); // the watcher too, last
    ::_exit(0);
}

const bool zediChildGuard = [] {
    // An inner run dies with the test that started it, like every other child of that test.
    if (std::getenv(ZediChildGuardVariable)) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() == 1)
            ::_exit(1);
    }
    const pid_t test = ::getpid();
    // Only a group of its own is the test's to end (a shell's job, or one made here).
    if (::getpgrp() != test && ::setpgid(0, 0) != 0)
        return false;
    ::setenv(ZediChildGuardVariable, "1", 1);
    const pid_t watcher = ::fork();
    if (watcher == 0)
        zediWatchGroup(test);
    return watcher > 0;
}();

} // namespace

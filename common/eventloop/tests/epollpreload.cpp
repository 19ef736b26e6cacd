// Loaded with LD_PRELOAD into test programs (tst_*) so that their main thread runs on the epoll
// dispatcher: the whole test set of a program then exercises it.
#include "eventloop/epolleventdispatcher.h"

#include <climits>
#include <cstring>

#include <unistd.h>

__attribute__((constructor)) static void InstallEpollDispatcherForTestProgram()
{
    char path[PATH_MAX] = {};
    if (::readlink("/proc/self/exe", path, sizeof path - 1) <= 0)
        return;
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    if (std::strncmp(name, "tst_", 4) == 0)
        EpollEventDispatcher::InstallForMainThread();
}

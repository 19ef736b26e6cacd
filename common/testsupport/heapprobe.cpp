// Preloaded into a program under test (LD_PRELOAD, see heapinuse.h): answers every datagram on
// the abstract Unix socket named by ZEDI_HEAP_PROBE with the bytes of heap the program has
// allocated and not freed, as decimal text. Its resident size also counts what the allocator
// keeps of freed memory (a sanitizer's quarantine, size-class caches and shadow, glibc's free
// pages), which stays at the high-water mark of a burst.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int g_socket = -1;

long long HeapInUse()
{
    // AddressSanitizer's allocator when the program has it, glibc's otherwise.
    using Current = size_t (*)();
    static const auto current = reinterpret_cast<Current>(dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"));
    if (current)
        return static_cast<long long>(current());
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

void* Serve(void*)
{
    for (;;) {
        char request[16];
        sockaddr_un from{};
        socklen_t fromLength = sizeof from;
        if (recvfrom(g_socket, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) < 0) {
            if (errno == EINTR)
                continue;
            return nullptr;
        }
        char answer[32];
        const int length = std::snprintf(answer, sizeof answer, "%lld", HeapInUse());
        sendto(g_socket, answer, size_t(length), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}

__attribute__((constructor)) void StartHeapProbe()
{
    const char* name = std::getenv("ZEDI_HEAP_PROBE");
    if (name == nullptr || *name == '\0')
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = std::min(std::strlen(name), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name, length);
    // The program's own children are not probed.
    unsetenv("LD_PRELOAD");
    unsetenv("ZEDI_HEAP_PROBE");
    g_socket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (g_socket < 0)
        return;
    if (bind(g_socket, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0) {
        close(g_socket);
        g_socket = -1;
        return;
    }
    // Every signal stays the program's: one its threads block (to wait for it) never lands here.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Serve, nullptr) == 0)
        pthread_detach(thread);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

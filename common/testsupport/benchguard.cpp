// Compiled into every benchmark program (zedi_add_benchmark): whatever a benchmark starts ends
// with it, and its temporary folders go, however it ended (a SIGTERM, a SIGKILL, a crash). A
// benchmark stays in its caller's process group, so that the terminal's Ctrl-C reaches it from
// scripts/bench.sh (the tests' guard takes a group of its own). Instead every process it starts
// inherits a mark in its environment, and its temporary folders lie in one folder of its own
// (TMPDIR), as do the logs of the benchmark and its programs (ZEDI_LOG_DIR); a small watcher,
// forked before main, kills the marked processes once the benchmark is gone and removes that
// folder.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const char ZediBenchGuardVariable[] = "ZEDI_BENCH_GUARD";

// The mark in /proc/<pid>/environ: the guard's variable whose ":"-separated list holds the id.
bool Marked(pid_t pid, const std::string& token)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string environ;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        environ.append(buffer, size_t(n));
    ::close(fd);
    const std::string prefix = std::string(ZediBenchGuardVariable) + "=";
    for (size_t at = 0; at < environ.size();) {
        const size_t end = environ.find('\0', at);
        const std::string entry = environ.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry.compare(0, prefix.size(), prefix) == 0 && (":" + entry.substr(prefix.size()) + ":").find(token) != std::string::npos)
            return true;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

bool Zombie(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* f = std::fopen(path, "re");
    if (!f)
        return true;
    char line[512] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    const char* close = std::strrchr(line, ')');
    return n == 0 || !close || close[1] == '\0' || close[2] == 'Z' || close[2] == 'X';
}

// Kills every live process carrying the mark; true when none was left to kill.
bool KillMarked(const std::string& token)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool none = true;
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == self || !Marked(pid_t(pid), token) || Zombie(pid_t(pid)))
            continue;
        none = false;
        ::kill(pid_t(pid), SIGKILL);
    }
    ::closedir(proc);
    return none;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*)
{
    ::remove(path);
    return 0;
}

[[noreturn]] void Watch(pid_t benchmark, const std::string& token, const std::string& folder)
{
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangUp, nullptr);
    // The group's Ctrl-C or SIGTERM ends the benchmark; the watcher stays to clean up after it.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    ::prctl(PR_SET_NAME, "zedi-bench-guard");
    // The watcher holds none of the benchmark's output open: a pipe reader would wait for it.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
    }
    while (::getppid() == benchmark) {
        int signal = 0;
        sigwait(&hangUp, &signal);
    }
    // A process killed meanwhile may have started another: look again until none is left.
    for (int round = 0; round < 100 && !KillMarked(token); ++round)
        ::usleep(20000);
    if (!folder.empty())
        ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::_exit(0);
}

void EndOnSignal(int sig)
{
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

const bool zediBenchGuard = [] {
    const pid_t benchmark = ::getpid();
    const std::string id = std::to_string(benchmark);
    const char* outer = std::getenv(ZediBenchGuardVariable);
    const std::string mark = outer && *outer ? std::string(outer) + ":" + id : id;
    ::setenv(ZediBenchGuardVariable, mark.c_str(), 1);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zedi-bench-XXXXXX";
    if (::mkdtemp(&folder[0])) {
        ::setenv("TMPDIR", folder.c_str(), 1);
        // A log of the benchmark's own (or of a program it starts) goes there too, not beside
        // the program in its build folder.
        ::setenv("ZEDI_LOG_DIR", (folder + "/Logs").c_str(), 1);
    } else {
        folder.clear();
    }
    const pid_t watcher = ::fork();
    if (watcher == 0)
        Watch(benchmark, ":" + id + ":", folder);
    // A library that takes SIGTERM or SIGINT for an orderly shutdown of its own (the embedded
    // database does) chains to the handler it found: that one ends the benchmark.
    for (const int sig : {SIGTERM, SIGINT})
        std::signal(sig, EndOnSignal);
    return watcher > 0;
}();

} // namespace

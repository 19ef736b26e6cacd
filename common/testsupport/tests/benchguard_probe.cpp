// Stands for a benchmark under its guard: a temporary folder, a child, and a shell that starts a
// grandchild; prints the folder and the two processes' ids, one a line, and waits to be ended.
// With --library-takes-signals it takes SIGTERM and SIGINT as a library with an orderly shutdown of
// its own does: its handler calls the handler it found, if any, and the program goes on.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

struct sigaction found[NSIG];

void libraryHandler(int sig)
{
    if (found[sig].sa_handler != SIG_DFL && found[sig].sa_handler != SIG_IGN)
        found[sig].sa_handler(sig);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--library-takes-signals") == 0) {
        for (const int sig : {SIGTERM, SIGINT}) {
            struct sigaction own {};
            own.sa_handler = libraryHandler;
            ::sigaction(sig, &own, &found[sig]);
        }
    }
    QTemporaryDir folder;
    // Kept for the run's life: a QProcess that goes kills its process.
    auto* child = new QProcess;
    child->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    auto* shell = new QProcess;
    shell->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 600 & echo $!; wait")});
    if (!folder.isValid() || !child->waitForStarted() || !shell->waitForStarted() || !shell->waitForReadyRead())
        return 1;
    std::printf("%s\n%lld\n%s", qPrintable(folder.path()), qint64(child->processId()), shell->readLine().constData());
    std::fflush(stdout);
    // A caught signal only wakes the wait: ending is the signal's work.
    for (;;)
        ::pause();
}

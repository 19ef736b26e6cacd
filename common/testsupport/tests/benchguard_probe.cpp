// Stands for a benchmark under its guard: a temporary folder, a child, and a shell that starts a
// grandchild; prints the folder and the two processes' ids, one a line, and waits to be ended.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    ::pause();
    return 0;
}

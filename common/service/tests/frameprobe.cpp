// A service with a processor that only reports its start and stop on standard output,
// run by the frame tests as a real process.
#include "service/mainthreadprocessorbase.h"
#include "service/serviceframe.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

class ProbeProcessor : public CMainThreadProcessorBase
{
public:
    using CMainThreadProcessorBase::CMainThreadProcessorBase;

    void Start() override
    {
        if (!m_stopped)
            return;
        m_stopped = false;
        Report(QStringLiteral("started|%1|%2|%3")
                   .arg(QCoreApplication::applicationName(), QDir::currentPath(),
                        parent() ? QStringLiteral("parent") : QStringLiteral("no parent")));
        // like a part of a service that asks for the orderly end
        if (qEnvironmentVariableIsSet("ZEDI_PROBE_STOP_AT_START"))
            intStop();
    }

    void Stop(int res) override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        // like a stop stuck in a call that never returns
        if (qEnvironmentVariableIsSet("ZEDI_PROBE_STOP_HANGS")) {
            Report(QStringLiteral("stop hangs"));
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
        Report(QStringLiteral("stopped %1").arg(res));
    }

private:
    static void Report(const QString& line)
    {
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    }

    bool m_stopped = true;
};

// like a library's exit handler that waits for a call of its own that never returns
void exitHangs()
{
    std::fprintf(stdout, "exit hangs\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZEDI_PROBE_EXIT_HANGS"))
        std::atexit(exitHangs);
    ServiceIdentity identity;
    identity.name = QStringLiteral("ZEDI Frame probe");
    identity.description = QStringLiteral("Frame probe service");
    bool ok = false;
    const int mask = qEnvironmentVariableIntValue("ZEDI_PROBE_MASK", &ok);
    identity.signalMask = ok ? mask : 14;
    const int stopTimeoutMs = qEnvironmentVariableIntValue("ZEDI_PROBE_STOP_TIMEOUT_MS", &ok);
    if (ok)
        identity.stopTimeoutMs = stopTimeoutMs;
    return ServiceMain(argc, argv, identity, [](QObject* parent) { return new ProbeProcessor(parent); });
}

#include "namespacerun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace NamespaceTestSupport {

ChildRun RunSelfInNamespace(const QStringList& unshareArgs, const char* variable, const QString& value,
                            int timeoutMs)
{
    ChildRun run;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), unshareArgs + QStringList {QStringLiteral("--"), QCoreApplication::applicationFilePath()});
    if (!child.waitForStarted(5000)) {
        run.outcome = ChildRun::Skipped;
        run.message = QStringLiteral("unshare is not available to make a network namespace");
        return run;
    }
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        run.message = QStringLiteral("the run in the namespace did not finish in %1 ms: ").arg(timeoutMs)
                    + QString::fromLocal8Bit(child.readAll());
        return run;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!output.contains(QLatin1String("Start testing of"))) {
        run.outcome = ChildRun::Skipped;
        run.message = QStringLiteral("cannot make a network namespace: ") + output.trimmed();
        return run;
    }
    const QStringList skips = output.split(QLatin1Char('\n')).filter(QStringLiteral("SKIP   : "));
    if (!skips.isEmpty()) {
        run.outcome = ChildRun::Skipped;
        run.message = skips.join(QLatin1Char(' '));
        return run;
    }
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    run.outcome = passed ? ChildRun::Passed : ChildRun::Failed;
    if (!passed)
        run.message = output;
    return run;
}

} // namespace NamespaceTestSupport

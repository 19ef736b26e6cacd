#include "namespacerun.h"
#include "timeoutscale.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace NamespaceTestSupport {

namespace {

// Starts this program again as the program or after the wrapper; false when it does not start.
bool startSelf(QProcess& child, const char* variable, const QString& value, const QProcessEnvironment& extra,
               const QString& wrapper, const QStringList& wrapperArgs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QString::fromLatin1(variable), value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (wrapper.isEmpty())
        child.start(QCoreApplication::applicationFilePath(), QStringList());
    else
        child.start(wrapper, wrapperArgs + QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath()});
    return child.waitForStarted(TestSupport::ScaledMs(5000));
}

// A run that never started its tests is a skip with the reason, or a failure when none is given.
ChildRun finishChild(QProcess& child, int timeoutMs, const QString& noStartReason);

} // namespace

ChildRun RunSelfWith(const char* variable, const QString& value, const QProcessEnvironment& extra, int timeoutMs)
{
    timeoutMs = TestSupport::ScaledMs(timeoutMs);
    QProcess child;
    if (!startSelf(child, variable, value, extra, QString(), QStringList())) {
        ChildRun run;
        run.message = QStringLiteral("the test program did not start again: ") + child.errorString();
        return run;
    }
    return finishChild(child, timeoutMs, QString());
}

ChildRun RunSelfInNamespace(const QStringList& unshareArgs, const char* variable, const QString& value,
                            int timeoutMs)
{
    timeoutMs = TestSupport::ScaledMs(timeoutMs);
    QProcess child;
    if (!startSelf(child, variable, value, QProcessEnvironment(), QStringLiteral("unshare"), unshareArgs)) {
        ChildRun run;
        run.outcome = ChildRun::Skipped;
        run.message = QStringLiteral("unshare is not available to make a network namespace");
        return run;
    }
    return finishChild(child, timeoutMs, QStringLiteral("cannot make a network namespace: "));
}

namespace {

// How much of a failed inner run's output the test prints: its end shows where it stood.
const int OutputTailBytes = 64 * 1024;

// QtTest cuts a check's message after about a thousand characters: the end of the inner run's
// output goes to the test's own output whole, the message keeps what fits.
QString reportFailure(const QString& headline, const QString& output)
{
    const QByteArray bytes = output.toLocal8Bit();
    const bool cut = bytes.size() > OutputTailBytes;
    const QByteArray tail = bytes.right(OutputTailBytes);
    std::fprintf(stderr, "--- %s\n--- the inner run's output%s:\n%s\n--- end of the inner run's output\n",
                 headline.toLocal8Bit().constData(),
                 cut ? qPrintable(QStringLiteral(" (its last %1 bytes)").arg(OutputTailBytes)) : "", tail.constData());
    std::fflush(stderr);
    return headline + QLatin1Char('\n') + output.right(600);
}

ChildRun finishChild(QProcess& child, int timeoutMs, const QString& noStartReason)
{
    ChildRun run;
    if (!child.waitForFinished(timeoutMs)) {
        // The inner run's own children end with it (the test programs' child guard).
        child.kill();
        child.waitForFinished(TestSupport::ScaledMs(5000));
        run.message = reportFailure(QStringLiteral("the inner run did not finish in %1 ms").arg(timeoutMs),
                                    QString::fromLocal8Bit(child.readAll()));
        return run;
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!output.contains(QLatin1String("Start testing of"))) {
        run.outcome = noStartReason.isEmpty() ? ChildRun::Failed : ChildRun::Skipped;
        run.message = noStartReason + output.trimmed();
        return run;
    }
    // A failure counts before any skip: an inner run that skipped one case and failed another
    // must not be reported as skipped.
    const bool passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                     && !output.contains(QLatin1String("FAIL!  : "));
    if (!passed) {
        run.outcome = ChildRun::Failed;
        // The failures first: the outer case's message is cut after a thousand characters.
        const QStringList lines = output.split(QLatin1Char('\n'));
        QStringList failures;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String("FAIL!  : ")))
                failures << lines.at(i) << lines.value(i + 1);
        }
        if (failures.isEmpty())
            failures << QStringLiteral("the inner run failed (exit %1%2)")
                            .arg(child.exitCode())
                            .arg(child.exitStatus() == QProcess::CrashExit ? QStringLiteral(", crashed") : QString());
        run.message = reportFailure(failures.join(QLatin1Char('\n')), output);
        return run;
    }
    const QStringList skips = output.split(QLatin1Char('\n')).filter(QStringLiteral("SKIP   : "));
    run.outcome = skips.isEmpty() ? ChildRun::Passed : ChildRun::Skipped;
    if (!skips.isEmpty())
        run.message = skips.join(QLatin1Char(' '));
    return run;
}

} // namespace

QString AddPrivateAddress(const QString& address, bool* unsupported)
{
    return AddPrivateAddresses({address}, unsupported);
}

QString AddPrivateAddresses(const QStringList& addresses, bool* unsupported)
{
    *unsupported = false;
    const auto ip = [](const QStringList& args) { return QProcess::execute(QStringLiteral("ip"), args) == 0; };
    if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        return QStringLiteral("the loopback interface does not come up");
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("zedi0"), QStringLiteral("type"), QStringLiteral("dummy")})) {
        if (!ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("zedi0"), QStringLiteral("type"), QStringLiteral("veth"),
                 QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("zedi1")})) {
            *unsupported = true;
            return QStringLiteral("neither dummy nor veth interfaces in this namespace");
        }
        if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("zedi1"), QStringLiteral("up")}))
            return QStringLiteral("the veth peer does not come up");
    }
    for (const QString& address : addresses) {
        if (!ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), QStringLiteral("zedi0")}))
            return QStringLiteral("the address %1 could not be set on zedi0").arg(address);
    }
    if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("zedi0"), QStringLiteral("up")}))
        return QStringLiteral("zedi0 does not come up");
    return QString();
}

QString AddLocalRanges(const QStringList& prefixes)
{
    for (const QString& prefix : prefixes) {
        if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("local"),
                                                   prefix, QStringLiteral("dev"), QStringLiteral("lo")})
            != 0)
            return QStringLiteral("no local route for %1 on the loopback").arg(prefix);
    }
    return QString();
}

} // namespace NamespaceTestSupport

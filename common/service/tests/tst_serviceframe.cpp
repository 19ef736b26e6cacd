/*
 * Checks how ServiceMain behaves from outside, by running a small probe service as a real process
 * and comparing its output, exit code and effects on the system. A FakeSystemctl supplies the
 * environment of each run, so systemctl calls and unit files end in a temporary folder. ProbeRun
 * starts the process when constructed; a test then waits for the start line, may send a signal,
 * and calls Finish before it looks at the results. Only parsesCommand works inside the test
 * process, and the last test runs the three real programs in place of the probe.
 */
#include "fakesystemctl.h"
#include "testsupport/timeoutscale.h"

#include "service/serviceframe.h"
#include "version/buildversion.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString Probe = QStringLiteral(ZEDI_FRAME_PROBE);
// The unit file name expected for the probe's identity: "ZEDI Frame probe" in lower case, blanks
// turned into hyphens, plus ".service".
const QString UnitName = QStringLiteral("zedi-frame-probe.service");

// The build text comes from the test's own GetBuildInfo, so test and probe must be built with the
// same build information.
QString VersionLine()
{
    return QStringLiteral("ZEDI Frame probe ") + GetBuildInfo() + QLatin1Char('\n');
}

// Compared character for character with the probe's standard error, so the blank before each line
// break and the tabs count. --service is accepted as well but not listed.
QString UsageText()
{
    return QStringLiteral("Usage: zedi-frame-probe [--help|--version|--run|--start|--stop|--install|--uninstall]"
                          " \n--help\t\t show this message"
                          " \n--version\t show version information"
                          " \n--run\t\t run application (default)"
                          " \n--start\t\t start service"
                          " \n--stop\t\t stop service"
                          " \n--install\t install service"
                          " \n--uninstall\t uninstall service\n");
}

// Ends after the second bar; the caller adds "parent" or "no parent". The folder is the probe's
// own although ProbeRun starts it elsewhere, so a match shows that the program changed its working
// folder.
QString StartedLine(const QString& mode)
{
    return QStringLiteral("started|ZEDI Frame probe (%1)|%2|").arg(mode, QFileInfo(Probe).absolutePath());
}

// One run of the probe with the fake systemctl, started in a folder other than the program's.
class ProbeRun
{
public:
    // Returns without waiting for the start. A program that cannot be started shows up later as
    // false from WaitForLine or Finish. Extra entries have the form NAME=value; only the first
    // equals sign separates, so a value may contain more of them.
    ProbeRun(const FakeSystemctl& fake, const QStringList& arguments, const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = fake.Environment();
        // An inherited message pattern or logging rule would change what Qt writes to standard
        // error, which several tests compare exactly.
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        for (const QString& entry : extraEnv)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(fake.UnitDirectory());
        m_process.start(Probe, arguments);
    }

    // A failed check leaves the test function early, possibly with the probe still running or
    // hanging in its stop. SIGKILL ends it even then, and the wait makes sure it is gone before
    // the fake's folder, declared earlier and so destroyed later, is removed.
    ~ProbeRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(TestSupport::ScaledMs(5000));
        }
    }

    // Waits until standard output holds a line starting with the text.
    bool WaitForLine(const QString& start)
    {
        QElapsedTimer timer;
        timer.start();
        // The text counts only at the very start of the output or right after a line break. The
        // match may come before the rest of that line has arrived; Finish collects the remainder.
        while (!Output().contains(QLatin1Char('\n') + start) && !Output().startsWith(start)) {
            if (timer.elapsed() > 10000 || m_process.state() == QProcess::NotRunning)
                return false;
            // Short waits let the loop look at the timer and the process state again. No event
            // loop runs here, so this call is also what moves data from the pipe.
            m_process.waitForReadyRead(200);
            m_stdout += m_process.readAllStandardOutput();
        }
        return true;
    }

    // Needs a running probe: processId is 0 without one, and kill with 0 addresses the caller's
    // whole process group. The tests therefore wait for the start line first.
    void Signal(int posixSignal) { ::kill(pid_t(m_process.processId()), posixSignal); }
    qint64 Pid() const { return m_process.processId(); }

    // Appends to what WaitForLine has already read, so Output holds the whole run. Standard error
    // is read only here, so Errors is empty before. ExitCode and Crashed have a meaning only once
    // this has returned true.
    bool Finish()
    {
        const bool finished = m_process.waitForFinished(TestSupport::ScaledMs(10000));
        m_stdout += m_process.readAllStandardOutput();
        m_stderr += m_process.readAllStandardError();
        return finished;
    }

    QString Output() const { return QString::fromLocal8Bit(m_stdout); }
    QString Errors() const { return QString::fromLocal8Bit(m_stderr); }
    int ExitCode() const { return m_process.exitCode(); }
    bool Crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }

private:
    QProcess m_process;
    QByteArray m_stdout;
    QByteArray m_stderr;
};

} // namespace

// Qt Test runs each slot once per row of the _data slot of the same name. No test shares a fake
// with another, so none depends on what an earlier one installed.
class TestServiceFrame : public QObject
{
    Q_OBJECT
private slots:
    void parsesCommand_data();
    void parsesCommand();
    void printsAndExits_data();
    void printsAndExits();
    void foregroundRunEndsOnSignal_data();
    void foregroundRunEndsOnSignal();
    void processorEndsForegroundRun();
    void runRaisesOpenFileLimit();
    void stuckStopEndsAtItsDeadline_data();
    void stuckStopEndsAtItsDeadline();
    void installsControlsRunsAndUninstallsService();
    void servicesNameAndDescribeThemselves_data();
    void servicesNameAndDescribeThemselves();
};

// The numbers are ParseCommand's results: 0 version, 1 help, 2 service, 3 run, 4 start, 5 stop, 6
// install, 7 uninstall, 8 unknown.
void TestServiceFrame::parsesCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::newRow("no argument") << QStringList() << 2;
    // With more than one argument the contents do not matter: --run alone gives 3, but with
    // "extra" behind it the result is 2, as with no argument.
    QTest::newRow("two arguments") << QStringList({"--run", "extra"}) << 2;
    QTest::newRow("--version") << QStringList({"--version"}) << 0;
    QTest::newRow("--help") << QStringList({"--help"}) << 1;
    QTest::newRow("--service") << QStringList({"--service"}) << 2;
    QTest::newRow("blanks around --run") << QStringList({" --run\t"}) << 3;
    QTest::newRow("--start") << QStringList({"--start"}) << 4;
    QTest::newRow("--stop") << QStringList({"--stop"}) << 5;
    QTest::newRow("--install") << QStringList({"--install"}) << 6;
    QTest::newRow("--uninstall") << QStringList({"--uninstall"}) << 7;
    QTest::newRow("capitals") << QStringList({"--RUN"}) << 8;
    // An empty argument is still an argument, so it is an unknown command (8) and not the missing
    // one (2).
    QTest::newRow("empty") << QStringList({""}) << 8;
    QTest::newRow("short form") << QStringList({"-v"}) << 8;
}

void TestServiceFrame::parsesCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    // Owns the bytes that argv points into, so it must not change once the pointers are taken.
    QByteArrayList storage({"program"});
    for (const QString& argument : arguments)
        storage.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    // Ends the array as main's argv ends. It is not counted: "--run", "extra" gives an argument
    // count of 3 with the program name.
    argv.push_back(nullptr);
    QCOMPARE(ParseCommand(int(storage.size()), argv.data()), command);
}

// These commands write to standard error alone, hence the single column of expected text.
void TestServiceFrame::printsAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("errors");
    QTest::newRow("--version") << QStringList({"--version"}) << VersionLine();
    QTest::newRow("blanks around --version") << QStringList({" --version "}) << VersionLine();
    QTest::newRow("--help") << QStringList({"--help"}) << VersionLine() + UsageText();
    QTest::newRow("capitals") << QStringList({"--RUN"})
                              << "Unknown command --RUN\n" + VersionLine() + UsageText();
    // A fresh fake has an empty unit folder, which is the state of a service that was never
    // installed.
    QTest::newRow("--start, not installed") << QStringList({"--start"}) << "Service is not installed\n";
    QTest::newRow("--stop, not installed") << QStringList({"--stop"}) << "Service is not installed\n";
}

void TestServiceFrame::printsAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, errors);
    FakeSystemctl fake;
    QVERIFY(fake.IsValid());
    ProbeRun run(fake, arguments);
    QVERIFY(run.Finish());
    QVERIFY(!run.Crashed());
    // Holds for every row: an unknown command and a service that is not installed also exit with
    // 0, so only the text tells them apart.
    QCOMPARE(run.ExitCode(), 0);
    QCOMPARE(run.Errors(), errors);
    // The probe's processor reports on standard output, so an empty one shows that it was neither
    // started nor stopped.
    QCOMPARE(run.Output(), QString());
}

// Mask 14 is 2 + 4 + 8: SIGINT and SIGTERM are taken over, but not SIGHUP (16), which then kills
// the process. Mask 2 takes SIGINT alone, so SIGTERM kills it. The column "orderly" tells the two
// endings apart.
void TestServiceFrame::foregroundRunEndsOnSignal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("posixSignal");
    QTest::addColumn<bool>("orderly");
    QTest::newRow("--run, SIGTERM") << QStringList({"--run"}) << "14" << int(SIGTERM) << true;
    QTest::newRow("--run, SIGINT") << QStringList({"--run"}) << "14" << int(SIGINT) << true;
    QTest::newRow("no argument, not installed") << QStringList() << "14" << int(SIGTERM) << true;
    // Two arguments parse as the service command (2), so "--stop now" stops nothing; without an
    // installed unit the program runs in the foreground.
    QTest::newRow("two arguments, not installed") << QStringList({"--stop", "now"}) << "14" << int(SIGINT) << true;
    QTest::newRow("SIGHUP keeps its default action") << QStringList({"--run"}) << "14" << int(SIGHUP) << false;
    QTest::newRow("mask 2: SIGINT") << QStringList({"--run"}) << "2" << int(SIGINT) << true;
    QTest::newRow("mask 2: SIGTERM keeps its default action")
        << QStringList({"--run"}) << "2" << int(SIGTERM) << false;
}

void TestServiceFrame::foregroundRunEndsOnSignal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mask);
    QFETCH(int, posixSignal);
    QFETCH(bool, orderly);
    FakeSystemctl fake;
    ProbeRun run(fake, arguments, {"ZEDI_PROBE_MASK=" + mask});
    // A signal sent before the start line could arrive while the handler is not yet in place and
    // meet the default action.
    QVERIFY2(run.WaitForLine(QStringLiteral("started|")), qPrintable(run.Errors()));
    run.Signal(posixSignal);
    QVERIFY(run.Finish());
    if (orderly) {
        QVERIFY2(!run.Crashed(), qPrintable(run.Errors()));
        QCOMPARE(run.ExitCode(), 0);
        // the terminal server's processor has no parent in the foreground, and the program's
        // folder is the working folder
        QCOMPARE(run.Output(), StartedLine(QStringLiteral("app mode")) + "no parent\nstopped 0\n");
    } else {
        // Qt reports a process ended by a signal as a crash; the processor's Stop must not have
        // run.
        QVERIFY(run.Crashed());
        QVERIFY(!run.Output().contains(QStringLiteral("stopped")));
    }
    // A foreground run leaves systemctl alone, whatever way it ends.
    QCOMPARE(fake.TakeCalls(), QStringList());
}

void TestServiceFrame::processorEndsForegroundRun()
{
    FakeSystemctl fake;
    // No signal is sent: the processor asks for the end from within its own Start. The run must
    // still go through Stop once, with result 0.
    ProbeRun run(fake, {QStringLiteral("--run")}, {QStringLiteral("ZEDI_PROBE_STOP_AT_START=1")});
    QVERIFY(run.Finish());
    QVERIFY(!run.Crashed());
    QCOMPARE(run.ExitCode(), 0);
    QCOMPARE(run.Output(), StartedLine(QStringLiteral("app mode")) + "no parent\nstopped 0\n");
}

// "Max open files" of /proc/<pid>/limits: soft and hard, -1 for unlimited.
static QPair<qint64, qint64> OpenFileLimits(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    // Zero for both limits when the file or its line is missing, which the caller's check for more
    // than 256 turns into a failure.
    if (!limits.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray& line : limits.readAll().split('\n')) {
        if (!line.startsWith("Max open files"))
            continue;
        // "Max open files" has 14 characters. What follows is padded with blanks; simplified
        // leaves for example "1024 524288 files", so field 0 is the soft and field 1 the hard
        // limit.
        const QList<QByteArray> fields = line.mid(14).simplified().split(' ');
        auto value = [](const QByteArray& f) { return f == "unlimited" ? qint64(-1) : f.toLongLong(); };
        return {value(fields.value(0)), value(fields.value(1))};
    }
    return {0, 0};
}

void TestServiceFrame::runRaisesOpenFileLimit()
{
    // Started from a shell's 1024 (here 256), the service takes what the hard limit allows.
    rlimit own{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &own), 0);
    if (own.rlim_max != RLIM_INFINITY && own.rlim_max <= 256)
        QSKIP("the hard limit of open files is 256 or less: nothing to raise");
    rlimit lowered = own;
    // Only the soft limit goes down. A lowered hard limit could not be raised again without
    // privileges.
    lowered.rlim_cur = 256;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    FakeSystemctl fake;
    ProbeRun run(fake, {QStringLiteral("--run")});
    // The probe inherited the lowered limit when it was started, so the test takes its own back at
    // once, before a check can leave the function.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &own), 0);
    QVERIFY2(run.WaitForLine(QStringLiteral("started|")), qPrintable(run.Errors()));
    const auto limits = OpenFileLimits(run.Pid());
    QVERIFY2(limits.first > 256, qPrintable(QString::number(limits.first)));
    QCOMPARE(limits.first, limits.second);
    run.Signal(SIGTERM);
    QVERIFY(run.Finish());
}

// The expected output shows where each run got stuck: the first never reaches "stopped 0", the
// second finishes the processor's stop and hangs afterwards, where the deadline holds only because
// it covers the exit too.
void TestServiceFrame::stuckStopEndsAtItsDeadline_data()
{
    QTest::addColumn<QString>("hang");
    QTest::addColumn<QString>("output");
    QTest::newRow("the processor's stop") << QStringLiteral("ZEDI_PROBE_STOP_HANGS=1") << QStringLiteral("stop hangs\n");
    QTest::newRow("an exit handler") << QStringLiteral("ZEDI_PROBE_EXIT_HANGS=1") << QStringLiteral("stopped 0\nexit hangs\n");
}

void TestServiceFrame::stuckStopEndsAtItsDeadline()
{
    // A stop that never returns (a database detach spinning in the engine, the database client's
    // exit handler waiting for it) ends the program at its deadline with the stop's code, not
    // never.
    QFETCH(QString, hang);
    QFETCH(QString, output);
    FakeSystemctl fake;
    ProbeRun run(fake, {QStringLiteral("--run")}, {hang, QStringLiteral("ZEDI_PROBE_STOP_TIMEOUT_MS=1500")});
    QVERIFY2(run.WaitForLine(QStringLiteral("started|")), qPrintable(run.Errors()));
    // Started before the signal, so the measured time includes the whole count of 1500 ms and
    // cannot come out shorter when the deadline works.
    QElapsedTimer clock;
    clock.start();
    run.Signal(SIGTERM);
    QVERIFY(run.Finish());
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    // The deadline ends the process with _exit, which counts as a normal exit and keeps the stop's
    // code 0.
    QVERIFY2(!run.Crashed(), qPrintable(run.Errors()));
    QCOMPARE(run.ExitCode(), 0);
    QCOMPARE(run.Output(), StartedLine(QStringLiteral("app mode")) + QStringLiteral("no parent\n") + output);
    QVERIFY2(run.Errors().contains(QStringLiteral("SYSTEM STOP did not finish within 1500 ms: the program ends now\n")),
             qPrintable(run.Errors()));
}

void TestServiceFrame::installsControlsRunsAndUninstallsService()
{
    // One fake serves the whole sequence, and its active marker and unit file carry over from step
    // to step, so the order of the steps matters.
    FakeSystemctl fake;
    QVERIFY(fake.IsValid());
    const QString unitFile = fake.UnitDirectory() + "/" + UnitName;
    {
        ProbeRun run(fake, {QStringLiteral("--install")});
        QVERIFY(run.Finish());
        QCOMPARE(run.ExitCode(), 0);
        QVERIFY2(run.Errors().endsWith(QStringLiteral("Service successfully started\n")), qPrintable(run.Errors()));
        // The reload comes first so that systemd knows the new unit before it is enabled and
        // started. TakeCalls also empties the record, so the next comparison sees only later
        // calls.
        QCOMPARE(fake.TakeCalls(), QStringList({"daemon-reload", "enable " + UnitName, "start " + UnitName}));
        QFile unit(unitFile);
        QVERIFY(unit.open(QIODevice::ReadOnly));
        const QByteArray text = unit.readAll();
        // The path is canonical, with links resolved, and quoted so that blanks in it do not split
        // the command. The line break in front makes sure the key begins a line.
        QVERIFY(text.contains(
            QStringLiteral("\nExecStart=\"%1\" --service\n").arg(QFileInfo(Probe).canonicalFilePath()).toLocal8Bit()));
        // Back after a restart ordered over P1 (exit code 0) and after a crash, without a limit
        // on starts; its ports kept out of the ephemeral range before each start.
        for (const QByteArray& line : {QByteArray("\nRestart=always\n"), QByteArray("\nRestartSec=1\n"),
                                       QByteArray("\nStartLimitIntervalSec=0\n")})
            QVERIFY2(text.contains(line), text.constData());
        const QString ports = fake.SysctlDirectory() + QStringLiteral("/60-zedi-reserved-ports.conf");
        // The minus sign tells systemd to go on with the start even when sysctl fails.
        QVERIFY2(text.contains(QStringLiteral("\nExecStartPre=-/usr/sbin/sysctl -q -p \"%1\"\n").arg(ports).toLocal8Bit()),
                 text.constData());
        QFile reserved(ports);
        QVERIFY(reserved.open(QIODevice::ReadOnly));
        // Only the first range is checked; the comma shows that more ports follow.
        QVERIFY(reserved.readAll().contains("\nnet.ipv4.ip_local_reserved_ports = 37000-37010,"));
        // systemd itself reads the unit, where its tool is installed: every key known.
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (!analyze.isEmpty()) {
            QProcess verify;
            // The tool's complaints come on standard error, and readAll would otherwise return
            // standard output alone.
            verify.setProcessChannelMode(QProcess::MergedChannels);
            verify.start(analyze, {QStringLiteral("verify"), unitFile});
            QVERIFY(verify.waitForFinished(TestSupport::ScaledMs(60000)));
            const QString said = QString::fromLocal8Bit(verify.readAll());
            // The tool may complain about other units of the machine, so its exit code is not
            // used; only a message that names this unit fails the test.
            QVERIFY2(!said.contains(UnitName), qPrintable(said));
        }
    }
    // Expects exit code 0 even for "Cannot start service" and "Cannot stop service": the outcome
    // is in the text alone.
    const auto says = [&](const QString& option, const QString& text) {
        ProbeRun run(fake, {option});
        return run.Finish() && run.ExitCode() == 0 && run.Errors() == text + QLatin1Char('\n');
    };
    // The install has already started the service, so the fake's active marker exists.
    QVERIFY(says(QStringLiteral("--start"), QStringLiteral("Service is already running")));
    QVERIFY(says(QStringLiteral("--stop"), QStringLiteral("Service successfully stopped")));
    QVERIFY(!fake.IsActive());
    QVERIFY(says(QStringLiteral("--stop"), QStringLiteral("Service is not running")));
    // The fake exits with 1 before it touches its marker, so the service stays inactive and the
    // next start can succeed.
    fake.SetFailing(QStringLiteral("start"), true);
    QVERIFY(says(QStringLiteral("--start"), QStringLiteral("Cannot start service")));
    fake.SetFailing(QStringLiteral("start"), false);
    QVERIFY(says(QStringLiteral("--start"), QStringLiteral("Service successfully started")));
    // The failed stop leaves the service active, which the uninstall below relies on when it
    // expects a stop.
    fake.SetFailing(QStringLiteral("stop"), true);
    QVERIFY(says(QStringLiteral("--stop"), QStringLiteral("Cannot stop service")));
    fake.SetFailing(QStringLiteral("stop"), false);
    // Drops the calls of the commands above, so that the check after the service run sees only its
    // own.
    fake.TakeCalls();

    {
        // what systemd runs: the installed service, stopped with SIGTERM
        ProbeRun run(fake, {QStringLiteral("--service")});
        QVERIFY2(run.WaitForLine(QStringLiteral("started|")), qPrintable(run.Errors()));
        run.Signal(SIGTERM);
        QVERIFY(run.Finish());
        QVERIFY(!run.Crashed());
        QCOMPARE(run.ExitCode(), 0);
        // With the unit installed, --service runs in service mode, and here the processor has a
        // parent, unlike in the foreground.
        QCOMPARE(run.Output(), StartedLine(QStringLiteral("service mode")) + "parent\nstopped 0\n");
        QCOMPARE(fake.TakeCalls(), QStringList());
    }
    {
        ProbeRun run(fake, {QStringLiteral("--uninstall")});
        QVERIFY(run.Finish());
        QCOMPARE(run.ExitCode(), 0);
        QVERIFY2(run.Errors().startsWith(QStringLiteral("Service successfully stopped\n")), qPrintable(run.Errors()));
        // The stop is there because is-active succeeded: the last start worked and the stop after
        // it was made to fail.
        QCOMPARE(fake.TakeCalls(), QStringList({"is-active --quiet " + UnitName, "stop " + UnitName,
                                                "disable " + UnitName, "daemon-reload"}));
        QVERIFY(!QFile::exists(unitFile));
        QVERIFY(!QFile::exists(fake.SysctlDirectory() + QStringLiteral("/60-zedi-reserved-ports.conf")));
    }
    {
        ProbeRun run(fake, {QStringLiteral("--uninstall")});
        QVERIFY(run.Finish());
        // Nothing is left to uninstall, and here that is an error, whereas --start and --stop
        // without an installed service exit with 0.
        QVERIFY(run.ExitCode() != 0);
    }
}

// The unit follows from the name, not from the description: "ZEDI SNMP agent" gives
// zedi-snmp-agent.service, while its description reads differently.
void TestServiceFrame::servicesNameAndDescribeThemselves_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("description");
    QTest::newRow("terminal server") << QStringLiteral(ZQV_TERMINAL_SERVER_BINARY) << "ZEDI Terminal server"
                                     << "zedi-terminal-server.service" << "ZEDI Terminal server";
    QTest::newRow("agent") << QStringLiteral(STATUS_AGENT_BINARY) << "ZEDI SNMP agent" << "zedi-snmp-agent.service"
                           << "SNMP agent for terminal server";
    QTest::newRow("collector") << QStringLiteral(STATUS_COLLECTOR_BINARY) << "ZEDI SNMP collector"
                               << "zedi-snmp-collector.service" << "SNMP collector for control system";
}

// The real programs, each linked into a folder of its own so that what it writes beside itself
// (a first settings file) lands there.
void TestServiceFrame::servicesNameAndDescribeThemselves()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, description);
    FakeSystemctl fake;
    QVERIFY(fake.IsValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QFileInfo(program).fileName());
    // A hard link needs no copying but works only within one file system; otherwise the program is
    // copied, with its permissions, so it stays executable. A symbolic link would not do, since a
    // program that looks up its own path gets the target's folder.
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(path).constData()) != 0)
        QVERIFY(QFile::copy(program, path));

    // Hands back standard error even on failure, so that the failing check can print it. True only
    // for a normal exit with code 0 within the time.
    const auto run = [&](const QString& option, QString* errors) {
        QProcess process;
        QProcessEnvironment env = fake.Environment();
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder.path());
        process.start(path, {option});
        const bool finished = process.waitForFinished(TestSupport::ScaledMs(20000));
        *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    QString errors;
    QVERIFY2(run(QStringLiteral("--version"), &errors), qPrintable(errors));
    QCOMPARE(errors, name + QLatin1Char(' ') + GetBuildInfo() + QLatin1Char('\n'));

    // The real program writes its unit into the fake's folder; the start that follows merely sets
    // the fake's marker, so no service runs.
    QVERIFY2(run(QStringLiteral("--install"), &errors), qPrintable(errors));
    QFile file(fake.UnitDirectory() + QLatin1Char('/') + unit);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString text = QString::fromUtf8(file.readAll());
    // The description must be the first key of the first section, and the line break after it
    // rules out any further text.
    QVERIFY2(text.startsWith(QStringLiteral("[Unit]\nDescription=%1\n").arg(description)), qPrintable(text));
}

ZEDI_TEST_GUILESS_MAIN(TestServiceFrame)
#include "tst_serviceframe.moc"

/*
 * Drives the service layer through install, start, stop and uninstall against a fake systemctl,
 * then compares the commands issued and the files written with exact expected text. A
 * RecordingService plays the program run with "-i" or "-u", while a QServiceController asks about
 * the same service by name, so the two meet only through the unit files and systemctl. Taking the
 * recorded calls also empties the record, so each comparison covers just the steps since the one
 * before. The last test uses no fake: it runs the service in this process and ends it with a real
 * SIGTERM.
 */
#include "fakesystemctl.h"

#include "service/qservicebase.h"
#include "service/qservicecontroller.h"
#include "service/qsystemdunit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>

namespace {

const QString ServiceName = QStringLiteral("ZEDI Terminal server");
const QString UnitName = QStringLiteral("zedi-terminal-server.service");

// An argument vector that lives as long as the test needs it.
struct Arguments
{
    // The pointers in argv lead into storage, the object's own copy, so they hold only while this
    // object lives.
    explicit Arguments(const QByteArrayList& arguments) : storage(arguments)
    {
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        // argv ends in a null pointer as main's does; whoever counts the arguments has to leave it
        // out.
        argv.push_back(nullptr);
    }
    QByteArrayList storage;
    std::vector<char*> argv;
};

// Records which of its operations the service layer calls.
class RecordingService : public QServiceBase
{
public:
    // Delegates so that the temporary Arguments outlives the base constructor, which reads argc
    // and argv from it.
    explicit RecordingService(const QByteArrayList& arguments)
        : RecordingService(Arguments(arguments))
    {
    }

    QStringList calls;

protected:
    // Creates nothing, because the test's main already made the one QCoreApplication a process may
    // have.
    void createApplication(int&, char**) override { calls << "createApplication"; }
    int executeApplication() override
    {
        calls << "executeApplication";
        return QCoreApplication::exec();
    }
    void start() override
    {
        // The zero timer fires only once the event loop runs, so the signal arrives after
        // executeApplication has been entered. Raised directly here, it would come before there is
        // a loop to end.
        calls << "start";
        // systemd stops the service with SIGTERM once it runs
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    }
    void stop() override { calls << "stop"; }

private:
    // The base copies the arguments, so the vector may go once it is built.
    explicit RecordingService(Arguments&& arguments)
        : QServiceBase(int(arguments.argv.size()) - 1, arguments.argv.data(), ServiceName)
    {
        setServiceDescription(QStringLiteral("ZEDI Terminal server"));
    }
};

// The test binary stands in as the service program, so its own path is what the unit's ExecStart
// line must name.
QByteArray Program()
{
    return QCoreApplication::applicationFilePath().toLocal8Bit();
}

QString ReadFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened reads as an empty string, the same as an empty file. Where the
    // difference matters, check that the file exists as well.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestServiceLayer : public QObject
{
    Q_OBJECT
private slots:
    void namesUnitAfterService_data();
    void namesUnitAfterService();
    void quotesProgramAndDescriptionInUnit();
    void installsStartsStopsAndUninstalls();
    void socketUnitHoldsTheListeners();
    void manualStartupIsNotEnabled();
    void reportsFailuresOfSystemctl();
    void runStopsOnTerminationSignal();
};

void TestServiceLayer::namesUnitAfterService_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("unit");
    QTest::newRow("terminal server") << "ZEDI Terminal server" << "zedi-terminal-server.service";
    QTest::newRow("collector") << "ZEDI SNMP collector" << "zedi-snmp-collector.service";
    // Letters are lowered, each run of other characters becomes one hyphen and the ends are
    // trimmed, so neither a slash nor ".." gets into the file name.
    QTest::newRow("odd characters") << " Zedi/../Agent: 2 " << "zedi-agent-2.service";
}

void TestServiceLayer::namesUnitAfterService()
{
    QFETCH(QString, service);
    QFETCH(QString, unit);
    QCOMPARE(QSystemdUnit::UnitNameFor(service), unit);
}

void TestServiceLayer::quotesProgramAndDescriptionInUnit()
{
    // Both arguments hold characters that mean something in a unit file: a percent sign starts a
    // specifier, a line break starts a new directive, and a quote would end the quoted program
    // path.
    const QString text = QSystemdUnit::UnitText(QStringLiteral("Load 100%\nExecStartPre=/bin/false"),
                                                QStringLiteral("/opt/my zedi/a\"b"));
    // The percent sign is doubled and the line break turned into a space, which keeps the second
    // half inside the description.
    QVERIFY2(text.contains(QStringLiteral("\nDescription=Load 100%% ExecStartPre=/bin/false\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nExecStart=\"/opt/my zedi/a\\\"b\" --service\n")), qPrintable(text));
    // The leading line break matters: the words may occur within the description but not at the
    // start of a line, where systemd would run them.
    QVERIFY(!text.contains(QStringLiteral("\nExecStartPre=/bin/false")));
}

void TestServiceLayer::installsStartsStopsAndUninstalls()
{
    FakeSystemctl fake;
    QVERIFY(fake.IsValid());
    fake.Apply();
    QServiceController controller(ServiceName);
    // While no unit is installed the controller answers false to all three without running
    // systemctl, as the empty call list shows.
    QVERIFY(!controller.isInstalled());
    QVERIFY(!controller.isRunning());
    QVERIFY(!controller.start());
    QCOMPARE(fake.TakeCalls(), QStringList());

    RecordingService installer({Program(), "-i"});
    // Automatic startup is what adds the enable call; without it an install only reloads systemd.
    installer.setStartupType(QServiceController::AutoStartup);
    QCOMPARE(installer.exec(), 0);
    // Installing must not touch the service's own operations, so no application is created and
    // nothing is started.
    QCOMPARE(installer.calls, QStringList());
    QCOMPARE(fake.TakeCalls(), QStringList({"daemon-reload", "enable " + UnitName}));
    QVERIFY(controller.isInstalled());
    // The whole file is compared, so a changed, added or reordered directive fails here. Both
    // placeholders are filled in one arg call, which keeps a percent sign in the first path from
    // being taken for a placeholder.
    QCOMPARE(ReadFile(fake.UnitDirectory() + "/" + UnitName),
             QStringLiteral("[Unit]\nDescription=ZEDI Terminal server\nAfter=network.target\nStartLimitIntervalSec=0\n\n"
                            "[Service]\nType=simple\nEnvironmentFile=-/etc/default/zedi\n"
                            "ExecStartPre=-/usr/sbin/sysctl -q -p \"%2/60-zedi-reserved-ports.conf\"\n"
                            "ExecStart=\"%1\" --service\nKillSignal=SIGTERM\nRestart=always\nRestartSec=1\n"
                            "LimitNOFILE=65536\n\n"
                            "[Install]\nWantedBy=multi-user.target\n")
                 .arg(QCoreApplication::applicationFilePath(), fake.SysctlDirectory()));
    // Only lines naming a net.ipv4 setting are compared, so other text in the file may change
    // freely, but a second such setting would fail.
    QCOMPARE(ReadFile(fake.SysctlDirectory() + "/60-zedi-reserved-ports.conf").split('\n').filter("net.ipv4"),
             QStringList({"net.ipv4.ip_local_reserved_ports = 37000-37010,37500-37599,39001,39039,39041,50000-50001,53700"}));

    QVERIFY(!controller.isRunning());
    QVERIFY(controller.start());
    QVERIFY(controller.isRunning());
    QVERIFY(controller.stop());
    QVERIFY(!controller.isRunning());
    // Each controller method costs exactly one systemctl call. Five calls for the five steps also
    // show that start and stop don't query the state themselves.
    QCOMPARE(fake.TakeCalls(), QStringList({"is-active --quiet " + UnitName, "start " + UnitName,
                                            "is-active --quiet " + UnitName, "stop " + UnitName,
                                            "is-active --quiet " + UnitName}));

    // A new object does the uninstall, so what it needs to know comes from its name and the
    // installed files, not from the installer's memory.
    RecordingService uninstaller({Program(), "-u"});
    QCOMPARE(uninstaller.exec(), 0);
    QCOMPARE(fake.TakeCalls(), QStringList({"disable " + UnitName, "daemon-reload"}));
    QVERIFY(!controller.isInstalled());
    QVERIFY(!QFile::exists(fake.UnitDirectory() + "/" + UnitName));
    // The last of the system's units takes the port reservation with it.
    QVERIFY(!QFile::exists(fake.SysctlDirectory() + "/60-zedi-reserved-ports.conf"));
}

void TestServiceLayer::socketUnitHoldsTheListeners()
{
    // The socket unit keeps the ports across the service's restarts; a stop ends both.
    FakeSystemctl fake;
    fake.Apply();
    const QString socketName = QStringLiteral("zedi-terminal-server.socket");
    // The second round uses the same fake and directories, so it fails if uninstalling leaves
    // something that changes the next install.
    for (int round = 0; round < 2; ++round) {
        RecordingService installer({Program(), "-i"});
        installer.setStartupType(QServiceController::AutoStartup);
        installer.setListenStreams({QStringLiteral("0.0.0.0:37000"), QStringLiteral("127.0.0.1:37004")});
        QCOMPARE(installer.exec(), 0);
        // One enable call names both units, the socket first.
        QCOMPARE(fake.TakeCalls(), QStringList({"daemon-reload", "enable " + socketName + " " + UnitName}));
        QCOMPARE(ReadFile(fake.UnitDirectory() + "/" + socketName),
                 QStringLiteral("[Unit]\nDescription=ZEDI Terminal server listening sockets\n\n"
                                "[Socket]\nListenStream=0.0.0.0:37000\nListenStream=127.0.0.1:37004\nFreeBind=true\n"
                                "Backlog=4096\nService=%1\n\n[Install]\nWantedBy=sockets.target\n")
                     .arg(UnitName));
        const QString unit = ReadFile(fake.UnitDirectory() + "/" + UnitName);
        // Requires pulls the socket in with the service, and After makes systemd open it first.
        // The text is matched as one block, so the order of the lines counts too.
        QVERIFY2(unit.contains("\nAfter=network.target\nRequires=" + socketName + "\nAfter=" + socketName + "\n"),
                 qPrintable(unit));
        QVERIFY2(unit.contains(" --service\nSockets=" + socketName + "\n"), qPrintable(unit));
        // systemd itself reads both, where its tool is installed: every key known.
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (!analyze.isEmpty()) {
            QProcess verify;
            // systemd-analyze reports problems on the error channel, while readAll reads standard
            // output, so the two are merged.
            verify.setProcessChannelMode(QProcess::MergedChannels);
            verify.start(analyze, {QStringLiteral("verify"), fake.UnitDirectory() + "/" + socketName,
                                   fake.UnitDirectory() + "/" + UnitName});
            QVERIFY(verify.waitForFinished(60000));
            const QString said = QString::fromLocal8Bit(verify.readAll());
            // The exit code is not looked at. Output counts only if it names one of the two units,
            // so complaints about other units of the machine don't fail the test.
            QVERIFY2(!said.contains(socketName) && !said.contains(UnitName), qPrintable(said));
        }

        QServiceController controller(ServiceName);
        QVERIFY(controller.start());
        QVERIFY(controller.stop());
        // Starting names the service alone, since its Requires line brings the socket up. Stopping
        // must name both: a socket left listening would start the service again at the next
        // connection.
        QCOMPARE(fake.TakeCalls(), QStringList({"start " + UnitName, "stop " + socketName + " " + UnitName}));

        RecordingService uninstaller({Program(), "-u"});
        QCOMPARE(uninstaller.exec(), 0);
        QCOMPARE(fake.TakeCalls(), QStringList({"disable " + socketName + " " + UnitName, "daemon-reload"}));
        QVERIFY(!QFile::exists(fake.UnitDirectory() + "/" + socketName));
    }

    // A service installed again without listeners leaves no socket unit from before.
    QVERIFY(QFile(fake.UnitDirectory() + "/" + socketName).open(QIODevice::WriteOnly));
    RecordingService plain({Program(), "-i"});
    QCOMPARE(plain.exec(), 0);
    QVERIFY(!QFile::exists(fake.UnitDirectory() + "/" + socketName));
    QVERIFY(!ReadFile(fake.UnitDirectory() + "/" + UnitName).contains("Sockets="));
}

void TestServiceLayer::manualStartupIsNotEnabled()
{
    FakeSystemctl fake;
    fake.Apply();
    // No startup type is set, so this covers the default: the unit is installed, but no enable
    // call is made.
    RecordingService installer({Program(), "-i"});
    QCOMPARE(installer.exec(), 0);
    QCOMPARE(fake.TakeCalls(), QStringList({"daemon-reload"}));
    QVERIFY(QServiceController(ServiceName).isInstalled());
}

void TestServiceLayer::reportsFailuresOfSystemctl()
{
    FakeSystemctl fake;
    fake.Apply();
    QServiceController controller(ServiceName);

    // a failed enable leaves nothing installed behind
    fake.SetFailing(QStringLiteral("enable"), true);
    RecordingService installer({Program(), "-i"});
    installer.setStartupType(QServiceController::AutoStartup);
    // The unit file has to be taken away again after the failed enable, or the controller would
    // report a service whose install returned an error.
    QVERIFY(installer.exec() != 0);
    QVERIFY(!controller.isInstalled());
    fake.SetFailing(QStringLiteral("enable"), false);

    QVERIFY(RecordingService({Program(), "-u"}).exec() != 0); // not installed
    // The same installer object succeeds once enable works again, so a failed attempt leaves no
    // state that blocks a retry.
    QCOMPARE(installer.exec(), 0);
    fake.TakeCalls();

    fake.SetFailing(QStringLiteral("start"), true);
    QVERIFY(!controller.start());
    QVERIFY(!controller.isRunning());
    // The start above failed, so the fake is told directly that the unit is active before stopping
    // is tried.
    fake.SetActive(true);
    fake.SetFailing(QStringLiteral("stop"), true);
    QVERIFY(!controller.stop());

    // a unit that systemd refuses to disable stays installed
    fake.SetFailing(QStringLiteral("disable"), true);
    QVERIFY(RecordingService({Program(), "-u"}).exec() != 0);
    QVERIFY(controller.isInstalled());

    // no systemctl at all
    qputenv("ZEDI_SYSTEMCTL", fake.UnitDirectory().toLocal8Bit() + "/missing-systemctl");
    QVERIFY(!controller.start());
    // The fake was last told that the unit is active, so the false answer comes from the missing
    // program.
    QVERIFY(!controller.isRunning());
}

void TestServiceLayer::runStopsOnTerminationSignal()
{
    // With no switch after the program name, exec runs the service in the foreground.
    RecordingService service({Program()});
    QCOMPARE(service.exec(), 0);
    // The order is the contract: start comes before the loop is entered, and stop after it has
    // ended.
    QCOMPARE(service.calls, QStringList({"createApplication", "start", "executeApplication", "stop"}));
    struct sigaction action;
    // A null new action makes sigaction only report the current one.
    sigaction(SIGTERM, nullptr, &action);
    QVERIFY(action.sa_handler == SIG_DFL);
}

ZEDI_TEST_GUILESS_MAIN(TestServiceLayer)
#include "tst_servicelayer.moc"

// The built control GUI ends with code 0 and its settings saved after its prober played sound:
// Qt's PulseAudio engine, torn down by the exit handlers, could abort the process then.
// Ten runs of the real program on a private X screen, driven by input events only, against a
// probed terminal (a real terminal server) in a private network.
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cmath>

#include "cguitestsupport.h"
#include "fbtestsupport.h"
#include "namespacerun.h"
#include "privatepulse.h"
#include "probedterminal.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/programplacement.h"
#include "testsupport/testmain.h"
#include "testsupport/xvfbrun.h"
#include "zurvdatabase.h"

namespace {

const char InsideVariable[] = "ZEDI_CONTROLEXIT_INSIDE";
const int Runs = 10;
// How Qt publishes the rows of a tree widget.
const char TreeItemRole[] = "tree item";

// The rectangle nearest to the point.
QRect nearest(const QList<QRect>& rects, const QPoint& to)
{
    QRect best;
    for (const QRect& r : rects)
        if (best.isNull() || (r.center() - to).manhattanLength() < (best.center() - to).manhattanLength())
            best = r;
    return best;
}

} // namespace

// The check fails with what the screen and the program show then (gathered only on failure: it
// walks every widget).
#define EXPECT(condition)                                                                                          \
    do {                                                                                                           \
        if (!(condition))                                                                                          \
            QFAIL(qPrintable(QStringLiteral(#condition) + QStringLiteral(": ") + state()));                        \
    } while (false)

class TestControlExit : public QObject
{
    Q_OBJECT
private slots:
    void exitsAfterProberSound();
};

// Runs inside "unshare -n": the local test terminal server and the probed one take their
// standard ports there.
class TestControlExitInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exitsAfterProberSound();
};

void TestControlExit::exitsAfterProberSound()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)) || !QFile::exists(QStringLiteral(CONTROL_GUI_PROGRAM)))
        QSKIP("the control GUI or zqv-terminal-server is not built");
    for (const char* tool : {"pulseaudio", "parec", "xdotool", "Xvfb", "dbus-daemon", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable, QStringLiteral("inside"),
                                                              Runs * 120000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

void TestControlExitInside::initTestCase()
{
    // The local test server's SIP point needs a private address.
    bool unsupported = false;
    const QString error = NamespaceTestSupport::AddPrivateAddress(QStringLiteral("10.77.0.5/24"), &unsupported);
    if (unsupported)
        QSKIP(qPrintable(error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The program's link dials the local server's port 37004 while that server starts; an
    // ephemeral port of the same number made the link connect to itself once, and the server
    // then never came up in that run. Ephemeral ports stay above it here.
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    QVERIFY(range.open(QIODevice::WriteOnly) && range.write("40000 60999\n") > 0);
}

// An administrator opens "Инструменты" > "Технический контроль", unfolds the element group,
// picks the position, presses "Подключиться" and then the session's "Звук": the position's tone
// plays on the sound server's null sink. Then "Файл" > "Питание" > "Выход из Графического
// Интерфейса" and "Да". The program ends with code 0, and the prober's unfolded group is in the
// settings file. Ten times, with one X screen, sound server and probed terminal for all.
void TestControlExitInside::exitsAfterProberSound()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    XvfbRun xvfb;
    if (!xvfb.Start(QSize(1280, 1024)))
        QSKIP("Xvfb is not available");
    AccessibilityBus bus;
    if (!bus.Start(xvfb.Display()))
        QSKIP(qPrintable(bus.Failure()));
    PrivatePulse pulse;
    if (!pulse.start())
        QSKIP(qPrintable(pulse.failure));
    ProbedTerminal terminal(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(terminal.start(), qPrintable(terminal.error()));
    const double toneRms = SoundCheck::alawRms(terminal.toneSecond());

    // The site: an administrator, and the position at the probed terminal's address.
    CguiTest::ScratchProgram program;
    const QString database = program.dir() + "/REZE.FDB";
    QString error = FbTest::makePatchedDatabase(database);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QString group;
    {
        ZURVDatabase db(QString(), database, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        QVERIFY2(db.dbAddUser(-1, "admin91", "Secret-91", 1, 0, 0, false, error) > 0, qPrintable(error));
        QVERIFY2(db.dbAddSystemElement(1, QStringLiteral("127.0.0.1"), QStringLiteral("Позиция 1"), error) > 0, qPrintable(error));
        QSqlQuery* type = db.dbQuery(QStringLiteral("select se_type_desc from tb_sys_element_types where se_type_id = 1"));
        QVERIFY(type && type->next());
        group = type->value(0).toString();
        delete type;
    }
    QVERIFY(!group.isEmpty());
    program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", database));
    const QString settingsFile = program.configPath("control-gui.conf");
    program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowProber=true\n"
                                            "AutoLoginUser=admin91\nAutoLoginPass=Secret-91\n");
    // The local test server the prober calls through, where the program starts it.
    QVERIFY(QDir(program.dir()).mkpath("server"));
    const QString localServer = program.dir() + "/server/zqv-terminal-server";
    QVERIFY(PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), localServer));
    // The program's local servers still running; a failed run ends them so that they do not
    // outlive the test, but the run fails: the program ends its server itself.
    const auto localServers = [&] {
        QStringList found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            if (pid.toInt() > 1 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(localServer))
                found << pid;
        return found;
    };
    auto endLocalServer = qScopeGuard([&] {
        for (const QString& pid : localServers())
            ::kill(pid_t(pid.toInt()), SIGKILL);
    });

    QProcessEnvironment extra = bus.Environment();
    extra.insert(QStringLiteral("PULSE_SERVER"), "unix:" + pulse.socket());
    for (int run = 1; run <= Runs; ++run) {
        // Folded when the run starts: only the user's unfolding puts it into the settings.
        {
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.remove("Prober/OpenTypes");
        }
        GuiProgramProcess gui;
        QVERIFY(StartGuiProgram(gui, QStringLiteral(CONTROL_GUI_PROGRAM), program.dir(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                                QStringLiteral("xcb"), xvfb.Display(), {}, extra));
        bus.Follow(gui.processId());
        const auto state = [&] {
            const QString text = QStringLiteral("run %1 (the program %2); on the screen:\n%3\nprogram output:\n%4\nprobed terminal:\n%5")
                .arg(run)
                .arg(gui.state() == QProcess::Running ? QStringLiteral("runs") : QStringLiteral("ended with %1").arg(gui.exitCode()))
                .arg(bus.Dump(), QString::fromLocal8Bit(gui.readAll()).right(3000), terminal.seen().join('\n').right(2000));
            // The whole of it beside the screen's picture: the inner run's message is cut short.
            const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
            if (!shots.isEmpty() && QDir().mkpath(shots)) {
                xvfb.Screen().save(QDir(shots).filePath(QStringLiteral("controlexit-failed-run%1.png").arg(run)));
                QFile file(QDir(shots).filePath(QStringLiteral("controlexit-failed-run%1.txt").arg(run)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(text.toUtf8());
            }
            return text;
        };
        // "Инструменты" > "Технический контроль".
        EXPECT(xvfb.Click(bus.WaitFor("menu item", "Инструменты", TestSupport::ProgramStartMs)));
        EXPECT(xvfb.Click(bus.WaitFor("menu item", "Технический контроль", TestSupport::EventWaitMs)));
        // The group unfolds with a double click; a click picks the position; "Подключиться" once
        // the console's link to the local server is up (the button is enabled then).
        const QString prober = QStringLiteral(" - технический контроль");
        EXPECT(xvfb.Click(bus.WaitFor(TreeItemRole, group, TestSupport::EventWaitMs, prober), 2));
        const QRect position = bus.WaitFor(TreeItemRole, "Позиция 1", TestSupport::EventWaitMs, prober);
        EXPECT(xvfb.Click(position));
        QRect connect;
        EXPECT(QTest::qWaitFor([&] {
            connect = nearest(bus.FindAll("push button", "Подключиться", prober), position.center());
            return !connect.isNull();
        }, CguiTest::LocalServerStartMs));
        // The probed terminal's operator answers only while its own link is up.
        EXPECT(QTest::qWaitFor([&] { return terminal.connected(); }, TestSupport::EventWaitMs));
        EXPECT(xvfb.Click(connect));
        EXPECT(QTest::qWaitFor([&] { return terminal.inspections() == run && terminal.toneMixed(); }, TestSupport::EventWaitMs));

        // "Звук" on the session's row: the tone reaches the null sink.
        QProcess parec;
        parec.setProcessEnvironment(pulse.environment());
        parec.start("parec", SoundCheck::monitorRecording("probe.monitor"));
        QVERIFY(parec.waitForStarted(TestSupport::ScaledMs(5000)));
        // Qt publishes the table's cells but not the panel a cell shows: the button is found in the
        // session's cell, where the panel's grid puts it (left of the volume slider at the right
        // edge, in the lower part beside the protocol, user and status).
        const QRect session = bus.WaitFor("cell", QString(), TestSupport::EventWaitMs, prober);
        EXPECT(!session.isNull());
        EXPECT(xvfb.Click(QRect(session.right() - 60 - 5, session.center().y() + 24 - 5, 10, 10)));
        QByteArray recorded;
        double db = -100;
        const bool heard = QTest::qWaitFor([&] {
            recorded += parec.readAllStandardOutput();
            const double rms = SoundCheck::loudestRms(recorded);
            db = rms > 0 ? 20 * std::log10(rms / toneRms) : -100;
            return db > -6;
        }, TestSupport::EventWaitMs);
        ::kill(pid_t(parec.processId()), SIGINT);
        parec.waitForFinished(TestSupport::ScaledMs(5000));
        if (!heard)
            QFAIL(qPrintable(QStringLiteral("the sink's loudest level is %1 dB from the tone's; ").arg(db) + state()));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (run == 1 && !shots.isEmpty() && QDir().mkpath(shots))
            xvfb.Screen().save(QDir(shots).filePath(QStringLiteral("controlexit-prober-sound.png")));

        // The local server's console goes nowhere: a pipe into the program would hold every line.
        const QStringList running = localServers();
        QVERIFY2(running.size() == 1, qPrintable(running.join(' ')));
        for (int fd : {1, 2}) {
            const QString target = QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(running.first()).arg(fd)).symLinkTarget();
            QVERIFY2(target == QLatin1String("/dev/null"), qPrintable(QStringLiteral("run %1: descriptor %2 of the local server is %3")
                                                                          .arg(run).arg(fd).arg(target)));
        }

        // The user's exit, while the sound still plays.
        EXPECT(xvfb.Click(bus.WaitFor("menu item", "Файл", TestSupport::EventWaitMs)));
        EXPECT(xvfb.Click(bus.WaitFor("menu item", "Питание", TestSupport::EventWaitMs)));
        EXPECT(xvfb.Click(bus.WaitFor("menu item", "Выход из Графического Интерфейса", TestSupport::EventWaitMs)));
        EXPECT(xvfb.Click(bus.WaitFor("push button", "Да", TestSupport::EventWaitMs)));
        EXPECT(gui.waitForFinished(TestSupport::ProgramStartMs));
        const QString output = QString::fromLocal8Bit(gui.readAll());
        QVERIFY2(gui.exitStatus() == QProcess::NormalExit && gui.exitCode() == 0,
                 qPrintable(QStringLiteral("run %1 ended with %2 %3:\n%4")
                                .arg(run)
                                .arg(gui.exitStatus() == QProcess::NormalExit ? "code" : "signal")
                                .arg(gui.exitCode())
                                .arg(output.right(3000))));
        const QStringList survivors = localServers();
        QVERIFY2(survivors.isEmpty(), qPrintable(QStringLiteral("run %1: the local test server outlived the program "
                                                                "(process %2); program output:\n%3")
                                                     .arg(run)
                                                     .arg(survivors.join(' '), output.right(3000))));
        QSettings settings(settingsFile, QSettings::IniFormat);
        QCOMPARE(settings.value("Prober/OpenTypes").toList(), QVariantList{1});
    }
}

ZEDI_TEST_OWN_MAIN(tst_controlexit)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // This test plays nothing itself; the program it starts gets the private sound server.
    qputenv("PULSE_SERVER", "unix:/nonexistent/zedi-controlexit-test");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestControlExitInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestControlExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controlexit.moc"

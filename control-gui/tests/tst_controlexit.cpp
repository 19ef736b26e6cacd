// The built control GUI's prober, driven by input events only on a private X screen, its widgets
// read over a private accessibility bus, in a private network: the program ends with code 0 and
// its settings saved after its prober played sound (Qt's PulseAudio engine, torn down by the exit
// handlers, could abort the process then), ten runs against a probed terminal (a real terminal
// server); and a probe whose call fails keeps its card, whose state and release cause the user
// reads whole in its tool tip.
#include <QProcess>
#include <QRegularExpression>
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
// The prober's window title ends so.
const QString ProberTitle = QStringLiteral(" - технический контроль");

// The rectangle nearest to the point.
QRect nearest(const QList<QRect>& rects, const QPoint& to)
{
    QRect best;
    for (const QRect& r : rects)
        if (best.isNull() || (r.center() - to).manhattanLength() < (best.center() - to).manhattanLength())
            best = r;
    return best;
}

// The site the prober works in: an administrator who logs in by himself, the positions given
// (name and address) in the database, and the local test server where the program starts it.
// Local servers still running are ended with the site, so that none outlives the test.
class ProberSite
{
public:
    ~ProberSite()
    {
        for (const QString& pid : localServers())
            ::kill(pid_t(pid.toInt()), SIGKILL);
    }
    // False with the reason in `error`.
    bool make(const QList<QPair<QString, QString>>& positions)
    {
        database = program.dir() + "/REZE.FDB";
        error = FbTest::makePatchedDatabase(database);
        if (!error.isEmpty())
            return false;
        {
            ZURVDatabase db(QString(), database, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
            if (db.dbAddUser(-1, "admin91", "Secret-91", 1, 0, 0, false, error) <= 0)
                return false;
            for (const auto& position : positions)
                if (db.dbAddSystemElement(1, position.second, position.first, error) <= 0)
                    return false;
            QSqlQuery* type = db.dbQuery(QStringLiteral("select se_type_desc from tb_sys_element_types where se_type_id = 1"));
            if (type && type->next())
                group = type->value(0).toString();
            delete type;
        }
        if (group.isEmpty()) {
            error = QStringLiteral("the database names no terminal type");
            return false;
        }
        program.writeConfig("control-gui_db.conf", CguiTest::profileText(0, "Local", "", database));
        settingsFile = program.configPath("control-gui.conf");
        program.writeConfig("control-gui.conf", "[MAIN]\nLogLevel=0\nLang=ru\n[Debug]\nShowProber=true\n"
                                                "AutoLoginUser=admin91\nAutoLoginPass=Secret-91\n");
        localServer = program.dir() + "/server/zqv-terminal-server";
        if (!QDir(program.dir()).mkpath("server") || !PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), localServer)) {
            error = QStringLiteral("the local test server could not be placed");
            return false;
        }
        return true;
    }
    // The program's local servers running now (their process ids).
    QStringList localServers() const
    {
        QStringList found;
        if (localServer.isEmpty())
            return found;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            if (pid.toInt() > 1 && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(localServer))
                found << pid;
        return found;
    }

    CguiTest::ScratchProgram program;
    QString database;
    QString settingsFile;
    QString localServer;
    // The element type's group in the prober's tree.
    QString group;
    QString error;
};

// Opens "Инструменты" > "Технический контроль", unfolds the group of positions and picks the
// position; true once the position is picked.
bool openProberAt(const XvfbRun& xvfb, AccessibilityBus& bus, const QString& group, const QString& position, QRect* picked)
{
    if (!xvfb.Click(bus.WaitFor("menu item", "Инструменты", TestSupport::ProgramStartMs))
        || !xvfb.Click(bus.WaitFor("menu item", "Технический контроль", TestSupport::EventWaitMs)))
        return false;
    // The group unfolds with a double click; a click picks the position.
    if (!xvfb.Click(bus.WaitFor(TreeItemRole, group, TestSupport::EventWaitMs, ProberTitle), 2))
        return false;
    *picked = bus.WaitFor(TreeItemRole, position, TestSupport::EventWaitMs, ProberTitle);
    return xvfb.Click(*picked);
}

// The "Подключиться" next to the picked position, once the console's link to the local server is
// up (the button is enabled then); null when it never is.
QRect connectButton(AccessibilityBus& bus, const QRect& picked)
{
    QRect connect;
    const bool enabled = QTest::qWaitFor([&] {
        connect = nearest(bus.FindAll("push button", "Подключиться", ProberTitle), picked.center());
        return !connect.isNull();
    }, CguiTest::LocalServerStartMs);
    return enabled ? connect : QRect();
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
    void failedProbeShowsItsCause();
};

// Runs inside "unshare -n": the local test terminal server and the probed one take their
// standard ports there.
class TestControlExitInside : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void exitsAfterProberSound();
    void failedProbeShowsItsCause();
};

void TestControlExit::exitsAfterProberSound()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)) || !QFile::exists(QStringLiteral(CONTROL_GUI_PROGRAM)))
        QSKIP("the control GUI or zqv-terminal-server is not built");
    for (const char* tool : {"pulseaudio", "parec", "xdotool", "Xvfb", "dbus-daemon", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable, QStringLiteral("exit"),
                                                              Runs * 120000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

void TestControlExit::failedProbeShowsItsCause()
{
    if (!QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)) || !QFile::exists(QStringLiteral(CONTROL_GUI_PROGRAM)))
        QSKIP("the control GUI or zqv-terminal-server is not built");
    for (const char* tool : {"xdotool", "Xvfb", "dbus-daemon", "ip"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-n")}, InsideVariable,
                                                              QStringLiteral("failed-probe"), 300000);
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
    if (qEnvironmentVariable(InsideVariable) != QLatin1String("exit"))
        return;
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    PrivatePulse pulse;
    if (!pulse.start())
        QSKIP(qPrintable(pulse.failure));
    ProbedTerminal terminal(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QVERIFY2(terminal.start(), qPrintable(terminal.error()));
    const double toneRms = SoundCheck::alawRms(terminal.toneSecond());

    // The position at the probed terminal's address.
    ProberSite site;
    QVERIFY2(site.make({{QStringLiteral("Позиция 1"), QStringLiteral("127.0.0.1")}}), qPrintable(site.error));

    QProcessEnvironment extra = bus.Environment();
    extra.insert(QStringLiteral("PULSE_SERVER"), "unix:" + pulse.socket());
    for (int run = 1; run <= Runs; ++run) {
        // Folded when the run starts: only the user's unfolding puts it into the settings.
        {
            QSettings settings(site.settingsFile, QSettings::IniFormat);
            settings.remove("Prober/OpenTypes");
        }
        GuiProgramProcess gui;
        QVERIFY(StartGuiProgram(gui, QStringLiteral(CONTROL_GUI_PROGRAM), site.program.dir(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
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
        QRect position;
        EXPECT(openProberAt(xvfb, bus, site.group, QStringLiteral("Позиция 1"), &position));
        const QRect connect = connectButton(bus, position);
        EXPECT(!connect.isNull());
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
        const QRect session = bus.WaitFor("cell", QString(), TestSupport::EventWaitMs, ProberTitle);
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
        const QStringList running = site.localServers();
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
        const QStringList survivors = site.localServers();
        QVERIFY2(survivors.isEmpty(), qPrintable(QStringLiteral("run %1: the local test server outlived the program "
                                                                "(process %2); program output:\n%3")
                                                     .arg(run)
                                                     .arg(survivors.join(' '), output.right(3000))));
        QSettings settings(site.settingsFile, QSettings::IniFormat);
        QCOMPARE(settings.value("Prober/OpenTypes").toList(), QVariantList{1});
    }
}

// An administrator probes a position at an address where no terminal answers: the local test
// server's call to it ends at once with its release cause. The card keeps its 360 px and stays
// listed; the position's long name and the state with its cause are shortened where they do not
// fit, and each reads whole in the tool tip where the user rests the pointer on it.
void TestControlExitInside::failedProbeShowsItsCause()
{
    if (qEnvironmentVariable(InsideVariable) != QLatin1String("failed-probe"))
        return;
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    // A name as long as a site gives its positions.
    const QString name = QStringLiteral("Диспетчерская служба аэропорта Шереметьево, рабочее место руководителя полётов 2");
    ProberSite site;
    QVERIFY2(site.make({{name, QStringLiteral("127.0.0.2")}}), qPrintable(site.error));
    GuiProgramProcess gui;
    QVERIFY(StartGuiProgram(gui, QStringLiteral(CONTROL_GUI_PROGRAM), site.program.dir(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("xcb"), xvfb.Display(), {}, bus.Environment()));
    bus.Follow(gui.processId());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    const auto shot = [&](const QString& file) {
        if (!shots.isEmpty() && QDir().mkpath(shots))
            xvfb.Screen().save(QDir(shots).filePath(file));
    };
    const auto state = [&] {
        shot(QStringLiteral("controlexit-failed-probe-failed.png"));
        return QStringLiteral("on the screen:\n%1\nprogram output:\n%2")
            .arg(bus.Dump(), QString::fromLocal8Bit(gui.readAll()).right(3000));
    };
    QRect position;
    EXPECT(openProberAt(xvfb, bus, site.group, name, &position));
    const QRect connect = connectButton(bus, position);
    EXPECT(!connect.isNull());
    EXPECT(xvfb.Click(connect));
    // The card is the session's cell (Qt publishes the cell, not the panel it shows).
    const QRect card = bus.WaitFor("cell", QString(), TestSupport::EventWaitMs, ProberTitle);
    EXPECT(!card.isNull());

    // The tool tip shown once the pointer rests on a point of the card (moved off the card first,
    // so that it shows anew), when its text matches.
    const auto toolTipAt = [&](const QPoint& at, const QRegularExpression& text) {
        const QPoint off = card.bottomLeft() + QPoint(20, 60);
        xvfb.Input({"mousemove", QString::number(off.x()), QString::number(off.y())});
        QTest::qWait(300);
        xvfb.Input({"mousemove", QString::number(at.x()), QString::number(at.y())});
        QString found;
        const bool shown = QTest::qWaitFor([&] {
            for (const QString& tip : bus.Names(QStringLiteral("tool tip")))
                if (text.match(tip).hasMatch())
                    found = tip;
            return !found.isEmpty();
        }, TestSupport::ScaledMs(2500));
        return shown ? found : QString();
    };
    // The state's line is the card's lowest, its value right of the captions; the call ends on
    // its own: the state is pointed at until it shows the ended call's cause.
    const QRegularExpression ended(QStringLiteral("^(Downing\\(7\\)|Destroyed\\(10\\)), причина [1-9][0-9]*$"));
    const QPoint statusValue(card.left() + 150, card.top() + card.height() * 85 / 100);
    QString cause;
    EXPECT(QTest::qWaitFor([&] {
        cause = toolTipAt(statusValue, ended);
        return !cause.isEmpty();
    }, TestSupport::EventWaitMs));
    shot(QStringLiteral("controlexit-failed-probe-cause.png"));
    // The name in the card's title reads whole there too.
    EXPECT(toolTipAt(QPoint(card.left() + 120, card.top() + 26),
                     QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$'))) == name);
    shot(QStringLiteral("controlexit-failed-probe-name.png"));
    qInfo().noquote() << "the ended probe's state:" << cause;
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

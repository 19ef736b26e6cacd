// The built control GUI against a database host that takes the connection and never answers (a
// listener of the test's own on 127.0.0.1): while its attach waits, the program answers input
// (a click on its splash hides the splash), and within the attach's bound the login dialog tells
// the user that the database did not answer. The user's OK tries again, with the same outcome;
// "Отмена" ends the program. On a private X screen, driven by input events only.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <vector>

#include "cguitestsupport.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/freeports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/xvfbrun.h"
#include "zurvdatabase.h"

namespace {

// The part of the screen that is not the root window's black: the splash, before the main window
// shows (and the pointer, which the frame buffer shows too).
QRect drawnArea(const QImage& screen)
{
    QRect area;
    for (int y = 0; y < screen.height(); y += 4)
        for (int x = 0; x < screen.width(); x += 4)
            if ((screen.pixel(x, y) & 0xFFFFFF) != 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

// Whether the window whose area this is shows there: its corners, away from the pointer.
bool shows(const QImage& screen, const QRect& area)
{
    const QRect inner = area.adjusted(8, 8, -8, -8);
    for (const QPoint& p : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()})
        if ((screen.pixel(p) & 0xFFFFFF) == 0)
            return false;
    return true;
}

// Takes TCP connections and never answers them, as a database host gone silent.
class SilentHost
{
public:
    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                m_held.emplace_back(s);
        });
        return m_server.listen(QHostAddress::LocalHost, FreeTcpPort());
    }
    quint16 port() const { return m_server.serverPort(); }
    int taken() const { return int(m_held.size()); }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_held;
};

} // namespace

class TestControlDbAttach : public QObject
{
    Q_OBJECT
private slots:
    void silentDatabaseHostLeavesTheProgramLive();
};

void TestControlDbAttach::silentDatabaseHostLeavesTheProgramLive()
{
    if (!QFile::exists(QStringLiteral(CONTROL_GUI_PROGRAM)))
        QSKIP("the control GUI is not built");
    for (const char* tool : {"xdotool", "Xvfb", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    SilentHost host;
    QVERIFY(host.listen());
    CguiTest::UdpLogListener log;
    CguiTest::ScratchProgram program;
    program.writeConfig("control-gui_db.conf",
                        CguiTest::profileText(0, "Молчащая", QStringLiteral("127.0.0.1/%1").arg(host.port()),
                                              QStringLiteral("/srv/zedi/REZE.FDB")));
    // A fixed language: no probe of the database before the window.
    program.writeConfig("control-gui.conf", QStringLiteral("[MAIN]\nLang=ru\nLogAddress=%1\n").arg(log.address()).toUtf8());

    GuiProgramProcess gui;
    QVERIFY(StartGuiProgram(gui, QStringLiteral(CONTROL_GUI_PROGRAM), program.dir(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("xcb"), xvfb.Display(), {}, bus.Environment()));
    bus.Follow(gui.processId());
    const auto state = [&] {
        return QStringLiteral("the program %1; on the screen:\n%2\nits log:\n%3\nits output:\n%4")
            .arg(gui.state() == QProcess::Running ? QStringLiteral("runs") : QStringLiteral("ended with %1").arg(gui.exitCode()))
            .arg(bus.Dump(), log.lines().join('\n').right(3000), QString::fromLocal8Bit(gui.readAll()).right(2000));
    };
    const QString failure = QStringLiteral("Ошибка инициализации.\n") + ZURVDatabase::notAnsweredText() + QLatin1Char('.');
    const QString attachStart = QStringLiteral("changeDatabase: ");
    const auto attaches = [&] { return log.lines().filter(attachStart).size(); };
    QRect splash;
    for (int round = 1; round <= 2; ++round) {
        // The program's attach is under way: the splash is up.
        QVERIFY2(QTest::qWaitFor([&] { return attaches() >= round; }, TestSupport::ProgramStartMs), qPrintable(state()));
        QElapsedTimer attaching;
        attaching.start();
        // The splash alone (the first time: all that is drawn; then where it was).
        QVERIFY2(QTest::qWaitFor([&] {
                     if (splash.isNull())
                         splash = drawnArea(xvfb.Screen());
                     const QImage screen = xvfb.Screen();
                     return !splash.isNull() && shows(screen, splash) && drawnArea(screen) == splash;
                 }, TestSupport::ScaledMs(5000)),
                 qPrintable(state()));
        // Input is answered meanwhile: a click on the splash hides it.
        QVERIFY(xvfb.Click(splash));
        const bool hidden = QTest::qWaitFor([&] { return !shows(xvfb.Screen(), splash); }, ZURVDatabase::AttachBoundMs);
        const qint64 answeredMs = attaching.elapsed();
        QVERIFY2(hidden && answeredMs < ZURVDatabase::AttachBoundMs,
                 qPrintable(QStringLiteral("round %1: the click was answered after %2 ms, the attach waits %3 ms\n")
                                .arg(round)
                                .arg(answeredMs)
                                .arg(int(ZURVDatabase::AttachBoundMs))
                     + state()));
        // It is this host's answer that the attach waits for.
        QVERIFY2(QTest::qWaitFor([&] { return host.taken() >= round; }, TestSupport::ScaledMs(5000)), qPrintable(state()));
        // The user is told once the bound has passed.
        const QRect told = bus.WaitFor(QStringLiteral("label"), failure, ZURVDatabase::AttachBoundMs + TestSupport::ScaledMs(10000));
        const qint64 toldMs = attaching.elapsed();
        QVERIFY2(!told.isNull(), qPrintable(state()));
        qInfo("round %d: input answered %lld ms into the attach, the user told after %lld ms", round, answeredMs, toldMs);
        QVERIFY2(toldMs <= ZURVDatabase::AttachBoundMs + TestSupport::ScaledMs(5000), qPrintable(QString::number(toldMs)));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (round == 1 && !shots.isEmpty() && QDir().mkpath(shots))
            xvfb.Screen().save(QDir(shots).filePath(QStringLiteral("controlgui-database-not-answering.png")));
        QVERIFY2(log.waitFor(QStringLiteral("the database did not answer within %1 ms: left to the engine").arg(int(ZURVDatabase::AttachBoundMs))),
                 qPrintable(state()));
        // Again, or the end.
        const QString button = round == 1 ? QStringLiteral("OK") : QStringLiteral("Отмена");
        QVERIFY2(xvfb.Click(bus.WaitFor(QStringLiteral("push button"), button, TestSupport::EventWaitMs)), qPrintable(state()));
    }
    // Cancelled: code 2, also with the attaches still left to the engine.
    QVERIFY2(gui.waitForFinished(TestSupport::ScaledMs(30000)), qPrintable(state()));
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gui.exitCode(), 2);
}

ZEDI_TEST_OWN_MAIN(tst_controldbattach)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestControlDbAttach test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controldbattach.moc"

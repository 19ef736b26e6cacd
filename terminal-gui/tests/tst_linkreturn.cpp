// The built terminal GUI when its link to the terminal server goes and comes back: against the
// real server (restarted, or the GUI stopped until the server drops it and then resumed), the
// players of the acoustic signals open once on each new link, none is refused, and a key of the
// tool row pressed on the screen plays its confirmation on the headset again; against the
// scripted P1 peer, the device channels, the radio restore and the colours of the device keys
// come back with every link, and each start journals only the operator's own presses.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>

#include "guisettings.h"
#include "panelforms.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/freeports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/udploglistener.h"
#include "testsupport/xvfbrun.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

constexpr uint headsetChannel = 7;
constexpr uint fileChannel = 2147483647;
constexpr int signalCount = 25;

const QString ready = QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.");

// What the program's log says of one link, from a line on: the players it opened, the sessions
// the server brought up for them and for the headset, and the refusals it got.
struct LinkView
{
    QHash<int, int> activations;  // signal -> SA commands for its player
    QHash<int, quint32> upPlayers; // signal -> its player's session, once up
    quint32 headset = 0;
    QStringList errors;

    static LinkView Of(const QStringList& lines)
    {
        static const QRegularExpression sa(QStringLiteral("CMD: SA c=\\d+ s=0, ch=%1, clr=[^,]*, cld=event(\\d+), mode=").arg(fileChannel));
        static const QRegularExpression up(
            QStringLiteral("< P1SessionStatus: c=\\d+, s=(\\d+), ch=(\\d+), med=[^,]*, sig=Up\\(2\\),.*, cld=([^,]*), m="));
        LinkView view;
        for (const QString& line : lines) {
            QRegularExpressionMatch m = sa.match(line);
            if (m.hasMatch())
                ++view.activations[m.captured(1).toInt()];
            m = up.match(line);
            if (m.hasMatch()) {
                const quint32 session = m.captured(1).toUInt();
                if (m.captured(2).toUInt() == headsetChannel)
                    view.headset = session;
                else if (m.captured(2).toUInt() == fileChannel && m.captured(3).startsWith(QLatin1String("event")))
                    view.upPlayers.insert(m.captured(3).mid(5).toInt(), session);
            }
        }
        // The refusals of commands to channels and sessions, each with its command. (The
        // server refuses the system messages to other positions too: this one has no SIP
        // point to carry them.)
        static const QRegularExpression refusal(QStringLiteral("< P1Error: cmd=(\\d+) "));
        static const QRegularExpression command(QStringLiteral("CMD: (SA|SD|SP|MUX) c=(\\d+) "));
        QHash<QString, QString> commands;
        for (const QString& line : lines) {
            const QRegularExpressionMatch m = command.match(line);
            if (m.hasMatch())
                commands.insert(m.captured(2), line.mid(m.capturedStart()));
        }
        for (const QString& line : lines) {
            const QString id = refusal.match(line).captured(1);
            if (commands.contains(id))
                view.errors << line + QStringLiteral("\n  for ") + commands.value(id);
        }
        return view;
    }
    // Every signal's player opened once and up, and the headset up.
    bool Complete() const
    {
        if (headset == 0)
            return false;
        for (int id = 1; id <= signalCount; ++id)
            if (activations.value(id) != 1 || !upPlayers.contains(id))
                return false;
        return true;
    }
    QString Describe() const
    {
        QStringList out;
        for (int id = 1; id <= signalCount; ++id)
            out << QStringLiteral("event%1: %2 SA, session %3").arg(id).arg(activations.value(id)).arg(upPlayers.value(id));
        return out.join(QLatin1Char('\n')) + QStringLiteral("\nheadset %1\n").arg(headset) + errors.join(QLatin1Char('\n'));
    }
};

} // namespace

class TestLinkReturn : public QObject
{
    Q_OBJECT
private slots:
    void signalsPlayAgainAfterTheLinkReturns_data();
    void signalsPlayAgainAfterTheLinkReturns();
    void devicesRadiosAndKeysComeBackWithEveryLink();
    void onlyTheOperatorsPressesAreJournaled();
};

void TestLinkReturn::signalsPlayAgainAfterTheLinkReturns_data()
{
    QTest::addColumn<bool>("stopGui");
    QTest::newRow("server restarted") << false;
    QTest::newRow("GUI stopped until the server drops it") << true;
}

// The position as it runs: the real server with the voice-file channel of every position, the
// headset on its sound card, a voice file per signal; the built program under Xvfb. On the first
// link and on each of two returns of it, every signal's player is opened once and comes up, no
// command is refused, and "ОТБОЙ" pressed with the pointer plays the key confirmation on the
// headset until the file's end.
void TestLinkReturn::signalsPlayAgainAfterTheLinkReturns()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    QFETCH(bool, stopGui);
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    UdpLogListener guiLog;
    UdpLogListener serverLog;
    QVERIFY(guiLog.Start() && serverLog.Start());

    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.AddAlsaFileOutput(QStringLiteral("zedi_headset"));
    QVERIFY(server.WriteSignalVoices());
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"),
                             plainForm(callButton("c1", "Director", 10, 10),
                                       {{"toolbar", "btGlobalHangup=2"},
                                        {"toolbar1", "btGlobalHangup"},
                                        {"vexachannels", QByteArray::number(headsetChannel)},
                                        {"defvexachannels", "7,7,7,7"}})));
    // The same port after a restart: the program dials the one it knows.
    server.SetP1Port(FreeTcpPort());
    const QByteArray settings = QStringLiteral("[MAIN]\nLogLevel=5\nLogAddress=%1\n[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset_#1\n"
                                               "[CHANNEL.%2]\nConnection=AUDIO.HS\n")
                                    .arg(serverLog.Address())
                                    .arg(headsetChannel)
                                    .toUtf8();
    QVERIFY2(server.Start(settings), qPrintable(server.Error()));

    QTemporaryDir folder;
    // The server drops a stopped program within about 15 s of its last PING (its 8 s, the
    // server's 5 s tick and 2 s of grace), not the 37 s of the default 30 s.
    QVERIFY(WriteGuiSettings(folder.path(), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), guiLog.Address(), 8000));
    QProcess gui;
    auto end = qScopeGuard([&gui] {
        ::kill(pid_t(gui.processId()), SIGCONT);
        gui.kill();
        gui.waitForFinished();
    });
    QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), folder.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("xcb"), xvfb.Display(), {}, bus.Environment()));
    bus.Follow(gui.processId());

    const QStringList& lines = guiLog.Lines();
    int guiFrom = 0;
    int serverFrom = 0;
    for (int link = 0; link <= 2; ++link) {
        const QString name = link == 0 ? QStringLiteral("first link") : QStringLiteral("return %1").arg(link);
        QVERIFY2(guiLog.WaitFor(ready, TestSupport::ProgramStartMs, guiFrom), qPrintable(name + '\n' + guiLog.Tail()));
        LinkView view;
        QVERIFY2(QTest::qWaitFor([&] { return (view = LinkView::Of(lines.mid(guiFrom))).Complete(); }, TestSupport::EventWaitMs),
                 qPrintable(name + '\n' + view.Describe() + guiLog.Tail()));
        QVERIFY2(view.errors.isEmpty(), qPrintable(name + '\n' + view.errors.join('\n')));
        const QStringList refused = serverLog.Lines().mid(serverFrom).filter(QStringLiteral("- FAIL"));
        QVERIFY2(refused.isEmpty(), qPrintable(name + '\n' + refused.join('\n')));

        // The key confirmation: its player mixed into the headset, and taken off at its end.
        const QRect hangup = bus.WaitFor(QStringLiteral("push button"), QStringLiteral("ОТБОЙ"), TestSupport::EventWaitMs);
        QVERIFY2(!hangup.isNull(), qPrintable(bus.Dump()));
        const QString player = QStringLiteral(", s=%1, ch=%2, ").arg(view.upPlayers.value(3)).arg(fileChannel);
        const int pressed = lines.size();
        QVERIFY(xvfb.Click(hangup));
        const QString mixed = player + QStringLiteral(".*m='%1:").arg(view.headset);
        QVERIFY2(QTest::qWaitFor([&] { return !lines.mid(pressed).filter(QRegularExpression(mixed)).isEmpty(); },
                                 TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(": no confirmation on the headset\n") + guiLog.Tail()));
        const int heard = lines.indexOf(QRegularExpression(mixed), pressed);
        QVERIFY2(QTest::qWaitFor([&] { return !lines.mid(heard).filter(QRegularExpression(player + ".*m=''")).isEmpty(); },
                                 TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(": the confirmation never ends\n") + guiLog.Tail()));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && link == 2) {
            QVERIFY(QDir().mkpath(shots));
            QVERIFY(xvfb.Screen().save(shots + QStringLiteral("/terminal-gui-link-returned.png")));
        }
        if (link == 2)
            break;

        // The link goes and comes back.
        guiFrom = lines.size();
        serverFrom = serverLog.Lines().size();
        if (stopGui) {
            // Every command extends the link's life by 5 s; a keep-alive PING sets it to the
            // PING's time-out again.
            QVERIFY(guiLog.WaitFor(QStringLiteral("CMD: PING c="), TestSupport::EventWaitMs, guiFrom));
            QCOMPARE(::kill(pid_t(gui.processId()), SIGSTOP), 0);
            // The server's ping time-out drops the link.
            QVERIFY2(serverLog.WaitFor(QStringLiteral("Make free channel table on NO GUI event"), 60000, serverFrom),
                     qPrintable(serverLog.Tail()));
            serverFrom = serverLog.Lines().size();
            QCOMPARE(::kill(pid_t(gui.processId()), SIGCONT), 0);
        } else {
            QVERIFY2(server.Stop(), qPrintable(server.Error()));
            QVERIFY2(guiLog.WaitFor(QStringLiteral("P1Processor disconnected"), TestSupport::EventWaitMs, guiFrom),
                     qPrintable(guiLog.Tail()));
            serverFrom = serverLog.Lines().size();
            QVERIFY2(server.Start(settings), qPrintable(server.Error()));
        }
        QVERIFY2(guiLog.WaitFor(QStringLiteral("INIT HARD"), TestSupport::EventWaitMs, guiFrom), qPrintable(guiLog.Tail()));
    }
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// Against the scripted peer, which brings up every session asked for: a headset (device 7) whose
// key 2 carries the call button, and a radio whose receive side was on when the program last ran.
// On the first link and after each of two drops: the headset is activated once, the radio's
// receive side is restored, and the headset's new session is sent the colour of its key (a
// device that comes back knows nothing of what its earlier session was shown).
void TestLinkReturn::devicesRadiosAndKeysComeBackWithEveryLink()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    peer.SetAnswerActivations(true);
    peer.SetChannelAddress(headsetChannel, "Headset_#1");
    QByteArray call = callButton("c1", "Director", 10, 10);
    call.insert(call.lastIndexOf("</widget>"), prop("vexaPttButtonList", "string", "7:2"));
    peer.SetForm(plainForm(call + radio("r1", "TWR 118.1", 101, 250, 10),
                           {{"vexachannels", QByteArray::number(headsetChannel)}, {"defvexachannels", "7,7,7,7"}}));
    UdpLogListener log;
    QVERIFY(log.Start());
    QTemporaryDir folder;
    // Redialled at the next keep-alive tick: every 2 s, not 10.
    QVERIFY(WriteGuiSettings(folder.path(), peer.Address(), log.Address(), 6000));
    {
        QSettings state(folder.filePath(QStringLiteral("config/radiostate.conf")), QSettings::IniFormat);
        state.setValue(QStringLiteral("r1/Rx"), true);
    }
    QProcess gui;
    auto end = qScopeGuard([&gui] {
        gui.kill();
        gui.waitForFinished();
    });
    QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), folder.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            QStringLiteral("offscreen")));

    // New sessions asked for on the channel (with that called address when one is given).
    const auto activations = [&peer](int from, quint32 channel, const QByteArray& called = QByteArray()) {
        int n = 0;
        for (const QByteArray& frame : peer.Received().mid(from)) {
            P1ActivateChannel sa;
            n += P1ActivateChannel::Read(frame, sa) && sa.head.code == P1_SA && sa.session == 0 && sa.channel == channel &&
                         (called.isEmpty() || sa.called == called)
                     ? 1
                     : 0;
        }
        return n;
    };
    const auto keyColours = [&peer](int from, quint32 session) {
        int n = 0;
        for (const QByteArray& frame : peer.Received().mid(from)) {
            P1ControlChannel sp;
            n += P1ControlChannel::Read(frame, sp) && sp.head.code == P1_SP && sp.param == SP_BUTTON_RGB &&
                         sp.session == session && sp.button == 2
                     ? 1
                     : 0;
        }
        return n;
    };
    int from = 0;
    for (int link = 0; link <= 2; ++link) {
        const QString name = link == 0 ? QStringLiteral("first link") : QStringLiteral("return %1").arg(link);
        QVERIFY2(log.WaitFor(ready, TestSupport::ProgramStartMs), qPrintable(name + '\n' + log.Tail()));
        QVERIFY2(QTest::qWaitFor([&] { return activations(from, 101) > 0; }, TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(": the radio was not restored\n") + log.Tail()));
        quint32 headset = 0;
        QVERIFY(QTest::qWaitFor([&] { return (headset = peer.SessionOf(headsetChannel)) != 0 && activations(from, headsetChannel) > 0; },
                                TestSupport::EventWaitMs));
        QVERIFY2(QTest::qWaitFor([&] { return keyColours(from, headset) > 0; }, TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(": the headset's key 2 was never shown its colour\n") + log.Tail()));
        // Once each on this link, the players too.
        QCOMPARE(activations(from, headsetChannel), 1);
        QCOMPARE(activations(from, 101), 1);
        for (int id = 1; id <= signalCount; ++id)
            QVERIFY2(activations(from, fileChannel, "event" + QByteArray::number(id)) == 1, qPrintable(name + QString::number(id)));
        QCOMPARE(activations(from, fileChannel, "gen"), 1); // the tone generator's player
        QCOMPARE(keyColours(from, headset), 1);
        if (link == 2)
            break;
        from = peer.Received().size();
        const int lines = log.Lines().size();
        const int connections = peer.Connections();
        peer.DropClients();
        QVERIFY(log.WaitFor(QStringLiteral("INIT HARD"), TestSupport::EventWaitMs, lines));
        QVERIFY(QTest::qWaitFor([&] { return peer.Connections() > connections; }, TestSupport::EventWaitMs));
        QVERIFY(log.WaitFor(ready, TestSupport::ProgramStartMs, lines));
    }
    // What the operator had on is still kept for the next start.
    QSettings state(folder.filePath(QStringLiteral("config/radiostate.conf")), QSettings::IniFormat);
    QCOMPARE(state.value(QStringLiteral("r1/Rx")).toBool(), true);
#endif
}

// The built program started twice on a private X screen, against the scripted peer: neither the
// start nor the dialer's opening (from the tool row, by a click on the screen) sends the dialer's
// clear key as an operator's press; the operator's own press of that key is journaled once.
void TestLinkReturn::onlyTheOperatorsPressesAreJournaled()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    peer.SetAnswerActivations(true);
    peer.SetForm(plainForm(callButton("c1", "Director", 10, 10), {{"toolbar", "btIndirect=2"}, {"toolbar1", "btIndirect"}}));
    UdpLogListener log;
    QVERIFY(log.Start());
    QTemporaryDir folder;
    QVERIFY(WriteGuiSettings(folder.path(), peer.Address(), log.Address()));
    const QString dialerKey = QStringLiteral("НОМЕРОНАБИРАТЕЛЬ");
    const QString clearKey = QStringLiteral("Удаление набранного номера");
    // Frames the program sent that carry the text (its operator actions name the key).
    const auto sent = [&peer](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        int n = 0;
        for (const QByteArray& frame : peer.Received())
            n += frame.contains(bytes) ? 1 : 0;
        return n;
    };
    int logFrom = 0;
    for (int start = 1; start <= 2; ++start) {
        QProcess gui;
        auto end = qScopeGuard([&gui] {
            gui.kill();
            gui.waitForFinished();
        });
        QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), folder.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                                QStringLiteral("xcb"), xvfb.Display(), {}, bus.Environment()));
        bus.Follow(gui.processId());
        QVERIFY2(log.WaitFor(ready, TestSupport::ProgramStartMs, logFrom), qPrintable(log.Tail()));
        logFrom = log.Lines().size();
        const QRect toolbarKey = bus.WaitFor(QStringLiteral("push button"), dialerKey, TestSupport::ProgramStartMs);
        QVERIFY2(!toolbarKey.isNull(), qPrintable(bus.Dump()));
        // Opened and closed twice; the clear key pressed once, at the first opening. Each toggle
        // journals the tool key, after whatever the program sent before.
        int toggles = sent(dialerKey);
        for (int opening = 1; opening <= 2; ++opening) {
            QVERIFY(xvfb.Click(toolbarKey));
            QVERIFY(QTest::qWaitFor([&] { return sent(dialerKey) == toggles + 1; }, TestSupport::EventWaitMs));
            if (opening == 1) {
                // The page keys of the dialog, top to bottom: queue, dialer, phone book, history.
                QList<QRect> pages;
                QVERIFY(QTest::qWaitFor([&] {
                    pages = bus.FindAll(QStringLiteral("radio button"), QString());
                    return pages.size() == 4;
                }, TestSupport::EventWaitMs));
                std::sort(pages.begin(), pages.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
                QVERIFY(xvfb.Click(pages.at(1)));
                const QRect clear = bus.WaitFor(QStringLiteral("push button"), clearKey, TestSupport::EventWaitMs);
                QVERIFY2(!clear.isNull(), qPrintable(bus.Dump()));
                const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
                if (!shots.isEmpty() && start == 1) {
                    QVERIFY(QDir().mkpath(shots));
                    QVERIFY(xvfb.Screen().save(shots + QStringLiteral("/terminal-gui-dialer-opened.png")));
                }
                QVERIFY(xvfb.Click(clear));
                QVERIFY(QTest::qWaitFor([&] { return sent(clearKey) >= start; }, TestSupport::EventWaitMs));
            }
            QVERIFY(xvfb.Click(toolbarKey));
            QVERIFY(QTest::qWaitFor([&] { return sent(dialerKey) == toggles + 2; }, TestSupport::EventWaitMs));
            toggles += 2;
        }
        QCOMPARE(sent(clearKey), start);
    }
#endif
}

ZEDI_TEST_MAIN(TestLinkReturn)
#include "tst_linkreturn.moc"

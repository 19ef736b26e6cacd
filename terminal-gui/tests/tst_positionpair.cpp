// Two operator positions as a site runs them: each the real terminal server with its SIP point,
// a headset that plays to a sink of a private PulseAudio server and a microphone that records
// another sink's monitor, and the built terminal GUI beside the other one on an Xvfb screen,
// pressed with the pointer where the accessibility bus shows its keys. What each controller hears
// is read from the monitor of that position's headset: the hold tone at the held position only
// while the call is held (also when another caller gives up meanwhile), and each alarm's own
// announcement after its siren. Each SIP point takes four calls at once.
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

#include <memory>

#include "panelforms.h"
#include "privatepulse.h"
#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/freeports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/mediaports.h"
#include "testsupport/terminalserverrun.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/udploglistener.h"
#include "testsupport/xvfbrun.h"

using namespace PanelForms;

// One position of the pair.
struct PairPosition
{
    int number = 0; // 1 or 2
    quint16 sip = 0;
    std::unique_ptr<TerminalServerRun> server;
    QTemporaryDir folder;
    QProcess gui;
    UdpLogListener guiLog;
    UdpLogListener serverLog;
    std::unique_ptr<MonitorRecording> headset;

    QString User() const { return QStringLiteral("10%1").arg(number); }
    QString Address() const { return QStringLiteral("sip:%1@127.0.0.1:%2").arg(User()).arg(sip); }
    // A line of the GUI's log from the index on, waited for.
    bool Logged(const QString& text, int from, int timeoutMs = TestSupport::EventWaitMs) const
    {
        return guiLog.WaitFor(text, timeoutMs, from);
    }
    int Lines() const { return guiLog.Lines().size(); }
};

namespace {

constexpr int alarmId = 5;
// The hold tone (acoustic signal 10) of the held position: no harmonic of the 1 kHz square wave
// every other signal plays.
constexpr double holdTone = 420;
// Levels (RMS) of a tone in a piece of 250 ms: heard above, absent below.
constexpr double toneHeard = 800;
constexpr double toneAbsent = 200;
const QString guiReady = QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.");
const QSize screenSize(2560, 1024);

// The panel of one position: the call key to the other and the alarm key, the headset (7) and the
// microphone (8) as every device pair, hold and hang-up on the tool row, the alarm that calls
// the other position with the microphone's announcement after a 3 s siren, once.
QByteArray Panel(const PairPosition& own, const PairPosition& other)
{
    const QByteArray call = "<widget class=\"ZURVButton\" name=\"c1\">" + geometry(20, 200, 160, 80) +
                            prop("buttonID", "string", "c1") +
                            prop("text", "string", QStringLiteral("Позиция %1").arg(other.number).toUtf8()) +
                            prop("channelID", "uint", "1") + prop("caller", "string", own.Address().toUtf8()) +
                            prop("called", "string", other.Address().toUtf8()) + "</widget>\n";
    QByteArray alarm = alarmButton("a1", "ТРЕВОГА", alarmId, 200, 200);
    alarm.insert(alarm.lastIndexOf("</widget>"), prop("channelID", "uint", "1"));
    return plainForm(call + alarm,
                     {{"vexachannels", "7,8"},
                      {"defvexachannels", "7,8,7,8,7,8"},
                      {"toolbar", "btHold=2|btGlobalHangup=2"},
                      {"toolbar0", "btGlobalHangup,btHold"},
                      {"general", "DefaultAON=" + own.Address().toUtf8()},
                      {"alarms", QByteArray::number(alarmId) + "|ТРЕВОГА|3000|0|#c03030:#ffffff|0|0"},
                      {"alarmpaths", QByteArray::number(alarmId) + "=0| Позиция " + QByteArray::number(other.number) + "| " +
                                         other.Address().toUtf8() + "|1|1|0| |1"}});
}

} // namespace

class TestPositionPair : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void holdToneOnlyWhileHeld();
    void holdToneOutlastsAnotherCallsEnd();
    void everyAlarmItsOwnMessage();

private:
    // Presses a key of the position's window with the pointer where the accessibility bus shows
    // it; false when it does not show.
    bool Press(PairPosition& at, const QString& key);
    QRect Key(PairPosition& at, const QString& key);
    // Position 1 calls position 2 with its call key, and position 2 answers with its own; position
    // 1's hang-up key ends the call.
    void CallAnswered();
    void HangUp();
    // The last session status of the channel in the GUI's log from the index on holds the text.
    bool ChannelStatus(PairPosition& at, uint channel, const QString& text, int from);
    // The tone's level in each piece of 250 ms heard at the position from the sample on.
    QString Levels(const PairPosition& at, qint64 from, double hertz) const;
    // One alarm held on position 1 while its microphone hears the tone: position 2 takes the
    // call, hears the siren and then the announcement, and the call ends after one playback.
    struct AlarmRun
    {
        QString failure;
        bool recorderFailed = false;
        QImage keyAfterRelease;
        // Position 2's headset from the siren's end to the call's.
        qint64 messageFrom = 0;
        qint64 messageTo = 0;
    };
    AlarmRun RunAlarm(double tone);

    std::unique_ptr<PrivatePulse> m_pulse;
    std::unique_ptr<XvfbRun> m_xvfb;
    std::unique_ptr<AccessibilityBus> m_bus;
    PairPosition m_positions[2];
    QString m_shots;
};

void TestPositionPair::initTestCase()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    for (const char* tool : {"pulseaudio", "parec", "pacat", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    m_shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!m_shots.isEmpty())
        QVERIFY(QDir().mkpath(m_shots));
    m_pulse = std::make_unique<PrivatePulse>();
    QVERIFY2(m_pulse->start({QStringLiteral("headset1"), QStringLiteral("headset2"), QStringLiteral("mic1"),
                             QStringLiteral("mic2")}),
             qPrintable(m_pulse->failure));
    m_xvfb = std::make_unique<XvfbRun>();
    if (!m_xvfb->Start(screenSize))
        QSKIP("Xvfb is not available");
    m_bus = std::make_unique<AccessibilityBus>();
    if (!m_bus->Start(m_xvfb->Display()))
        QSKIP(qPrintable(m_bus->Failure()));

    const MediaPortBlock media(20);
    QVERIFY2(media.IsValid(), "no free block of media ports");
    for (int i = 0; i < 2; ++i) {
        m_positions[i].number = i + 1;
        m_positions[i].sip = FreeUdpPort();
        QVERIFY(m_positions[i].sip);
    }
    for (int i = 0; i < 2; ++i) {
        PairPosition& p = m_positions[i];
        QVERIFY(p.guiLog.Start() && p.serverLog.Start());
        p.server = std::make_unique<TerminalServerRun>(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
        const QString n = QString::number(p.number);
        p.server->AddAlsaPulseOutput("zedi_headset" + n, "headset" + n, m_pulse->socket());
        p.server->AddAlsaPulseInput("zedi_mic" + n, "mic" + n + ".monitor", m_pulse->socket());
        // Every signal a 1 kHz square wave (the siren, event 11, too); the hold tone a sine of its own.
        QVERIFY(p.server->WriteSignalVoices());
        QVERIFY(p.server->WriteFile(QStringLiteral("voices/event10"), SoundCheck::alawSine(holdTone, 6000)));
        QVERIFY(p.server->WriteFile(QStringLiteral("uiConfiguration.ui"), Panel(p, m_positions[1 - i])));
        QVERIFY2(p.server->Start(QStringLiteral("[MAIN]\nLogLevel=5\nLogAddress=%1\n"
                                                "[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\n"
                                                "MediaPorts=%3\nCapacity=4\n[CHANNEL.1]\nConnection=SIP.A\n"
                                                "[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset%4_#1\n[CHANNEL.7]\nConnection=AUDIO.HS\n"
                                                "[AUDIO.MIC]\nInDevice=~audio-mic~zedi_mic%4_#1\n[CHANNEL.8]\nConnection=AUDIO.MIC\n"
                                                "[FILE.2147483647]\nCapacity=64\n[CHANNEL.2147483647]\nConnection=FILE.2147483647\n")
                                     .arg(p.serverLog.Address())
                                     .arg(p.sip)
                                     .arg(media.Range(i * 10, 10))
                                     .arg(p.number)
                                     .toUtf8()),
                 qPrintable(p.server->Error()));

        // Side by side on the screen.
        QVERIFY(QDir().mkpath(p.folder.filePath(QStringLiteral("config"))));
        {
            QSettings settings(p.folder.filePath(QStringLiteral("config/terminal-gui.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(p.server->P1Port()));
            settings.setValue(QStringLiteral("MAIN/LogAddress"), p.guiLog.Address());
            settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
            settings.setValue(QStringLiteral("Geometry/TerminalMain_P"), QPoint(i * screenSize.width() / 2, 0));
            settings.setValue(QStringLiteral("Geometry/TerminalMain_S"), QSize(screenSize.width() / 2 - 10, 1000));
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        QVERIFY(StartGuiProgram(p.gui, QStringLiteral(TERMINAL_GUI_PATH), p.folder.path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                                QStringLiteral("xcb"), m_xvfb->Display(), {}, m_bus->Environment()));
    }
    for (PairPosition& p : m_positions) {
        QVERIFY2(p.Logged(guiReady, 0, TestSupport::ProgramStartMs), qPrintable(p.guiLog.Tail()));
        // The headset and the microphone in session.
        for (uint device : {7u, 8u})
            QVERIFY2(QTest::qWaitFor([&] { return ChannelStatus(p, device, QStringLiteral("sig=Up(2)"), 0); },
                                     TestSupport::ScaledMs(30000)),
                     qPrintable(QStringLiteral("position %1's device %2 is not up\n%3").arg(p.number).arg(device).arg(p.guiLog.Tail())));
        p.headset = std::make_unique<MonitorRecording>();
        QVERIFY2(p.headset->Start(*m_pulse, QStringLiteral("headset%1.monitor").arg(p.number)),
                 "parec does not record the headset's monitor");
    }
#endif
}

void TestPositionPair::cleanupTestCase()
{
    for (PairPosition& p : m_positions) {
        if (p.gui.state() != QProcess::NotRunning) {
            p.gui.terminate();
            if (!p.gui.waitForFinished(TestSupport::ScaledMs(10000))) {
                p.gui.kill();
                p.gui.waitForFinished();
            }
        }
        p.headset.reset();
        if (p.server)
            QVERIFY2(p.server->Stop(), qPrintable(p.server->Error()));
    }
    m_bus.reset();
    m_xvfb.reset();
    m_pulse.reset();
}

QRect TestPositionPair::Key(PairPosition& at, const QString& key)
{
    m_bus->Follow(at.gui.processId());
    // Checkable tool keys show as check boxes.
    return m_bus->WaitFor(QString(), key, TestSupport::EventWaitMs);
}

bool TestPositionPair::Press(PairPosition& at, const QString& key)
{
    const QRect where = Key(at, key);
    if (where.isNull()) {
        qWarning().noquote() << "no key" << key << "at position" << at.number << '\n' << m_bus->Dump();
        return false;
    }
    return m_xvfb->Click(where);
}

void TestPositionPair::CallAnswered()
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    int from1 = p1.Lines();
    int from2 = p2.Lines();
    QVERIFY(Press(p1, QStringLiteral("Позиция 2")));
    QVERIFY2(QTest::qWaitFor([&] { return ChannelStatus(p2, 1, QStringLiteral("sig=Incoming"), from2); }, TestSupport::EventWaitMs),
             qPrintable(p2.guiLog.Tail()));
    QVERIFY(Press(p2, QStringLiteral("Позиция 1")));
    for (PairPosition* p : {&p1, &p2})
        QVERIFY2(QTest::qWaitFor([&] { return ChannelStatus(*p, 1, QStringLiteral("med=Up(2), sig=Up(2)"), p == &p1 ? from1 : from2); },
                                 TestSupport::EventWaitMs),
                 qPrintable(p->guiLog.Tail()));
}

void TestPositionPair::HangUp()
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    const int from1 = p1.Lines();
    const int from2 = p2.Lines();
    QVERIFY(Press(p1, QStringLiteral("ОТБОЙ")));
    for (PairPosition* p : {&p1, &p2})
        QVERIFY2(QTest::qWaitFor([&] { return ChannelStatus(*p, 1, QStringLiteral("sig=Destroyed"), p == &p1 ? from1 : from2); },
                                 TestSupport::EventWaitMs),
                 qPrintable(p->guiLog.Tail()));
}

bool TestPositionPair::ChannelStatus(PairPosition& at, uint channel, const QString& text, int from)
{
    const QString marker = QStringLiteral("< P1SessionStatus: ");
    const QString of = QStringLiteral(", ch=%1, ").arg(channel);
    const QStringList& lines = at.guiLog.Lines();
    for (int i = lines.size() - 1; i >= from; --i)
        if (lines.at(i).contains(marker) && lines.at(i).contains(of))
            return lines.at(i).contains(text);
    return false;
}

QString TestPositionPair::Levels(const PairPosition& at, qint64 from, double hertz) const
{
    QStringList out;
    const qint64 n = MonitorRecording::Rate / 4;
    for (qint64 start = from; start + n <= at.headset->Now(); start += n)
        out << QString::number(int(at.headset->ToneLevel(start, start + n, hertz)));
    return QStringLiteral("%1 Hz: %2").arg(hertz).arg(out.join(QLatin1Char(' ')));
}

// A call from position 1 to position 2, answered there, held by position 1 with its hold key and
// taken back with its call key, twice: position 2 hears the hold tone from the hold on and not
// after the call is taken back. Position 1's hang-up key ends the call.
void TestPositionPair::holdToneOnlyWhileHeld()
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    CallAnswered();
    if (QTest::currentTestFailed())
        return;
    int from2 = p2.Lines();

    const qint64 piece = MonitorRecording::Rate / 4;
    const auto level = [&](qint64 at) { return p2.headset->ToneLevel(at, at + piece, holdTone); };
    // From the sample on: the tone heard in the last piece recorded.
    const auto heardNow = [&] {
        const qint64 now = p2.headset->Now();
        return level(now - piece) >= toneHeard;
    };
    for (int round = 1; round <= 2; ++round) {
        const QString name = QStringLiteral("round %1: ").arg(round);
        // Not held yet: no hold tone.
        qint64 mark = p2.headset->Now();
        QVERIFY(QTest::qWaitFor([&] { return p2.headset->Now() >= mark + 4 * piece; }, TestSupport::EventWaitMs));
        QVERIFY2(!p2.headset->ToneHeard(mark, holdTone, toneAbsent).contains(true), qPrintable(name + Levels(p2, mark, holdTone)));

        // Held: the tone comes and stays.
        mark = p2.headset->Now();
        QVERIFY(Press(p1, QStringLiteral("УДЕРЖ")));
        QVERIFY2(QTest::qWaitFor(heardNow, TestSupport::EventWaitMs), qPrintable(name + Levels(p2, mark, holdTone)));
        mark = p2.headset->Now();
        QVERIFY(QTest::qWaitFor([&] { return p2.headset->Now() >= mark + 8 * piece; }, TestSupport::EventWaitMs));
        // A short gap (an underrun on a loaded machine) is no end.
        QVERIFY2(p2.headset->ToneHeard(mark, holdTone, toneHeard).count(false) <= 2, qPrintable(name + Levels(p2, mark, holdTone)));
        if (round == 1 && !m_shots.isEmpty())
            QVERIFY(m_xvfb->Screen().save(m_shots + QStringLiteral("/positions-call-held.png")));

        // Taken back: the tone ends within two seconds (the new offer and its answer on a loaded
        // machine), and stays away for three.
        from2 = p2.Lines();
        mark = p2.headset->Now();
        QVERIFY(Press(p1, QStringLiteral("Позиция 2")));
        QVERIFY2(p2.Logged(QStringLiteral("HOLD_INFO"), from2), qPrintable(p2.guiLog.Tail()));
        qint64 quiet = -1;
        const qint64 endWithin = TestSupport::ScaledMs(2000) / 250 * piece;
        QVERIFY(QTest::qWaitFor([&] { return p2.headset->Now() >= mark + endWithin + piece; }, TestSupport::EventWaitMs));
        for (qint64 at = mark; at + piece <= mark + endWithin && quiet < 0; at += piece)
            if (level(at) < toneAbsent)
                quiet = at;
        QVERIFY2(quiet >= 0, qPrintable(name + QStringLiteral("the hold tone goes on after the retrieval\n") +
                                        Levels(p2, mark, holdTone)));
        QVERIFY(QTest::qWaitFor([&] { return p2.headset->Now() >= quiet + 12 * piece; }, TestSupport::EventWaitMs));
        QVERIFY2(!p2.headset->ToneHeard(quiet, holdTone, toneAbsent).contains(true),
                 qPrintable(name + QStringLiteral("the hold tone comes back\n") + Levels(p2, mark, holdTone)));
        if (round == 1 && !m_shots.isEmpty())
            QVERIFY(m_xvfb->Screen().save(m_shots + QStringLiteral("/positions-call-taken-back.png")));
    }

    HangUp();
}

// Position 1 holds its call to position 2, and meanwhile another caller rings position 2 and
// gives up (a missed call): the end of that call leaves the held call's hold tone playing at
// position 2 until position 1 takes the call back.
void TestPositionPair::holdToneOutlastsAnotherCallsEnd()
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    CallAnswered();
    if (QTest::currentTestFailed())
        return;
    int from2 = p2.Lines();

    const qint64 piece = MonitorRecording::Rate / 4;
    const auto heardNow = [&] {
        const qint64 now = p2.headset->Now();
        return p2.headset->ToneLevel(now - piece, now, holdTone) >= toneHeard;
    };
    qint64 mark = p2.headset->Now();
    QVERIFY(Press(p1, QStringLiteral("УДЕРЖ")));
    QVERIFY2(QTest::qWaitFor(heardNow, TestSupport::EventWaitMs), qPrintable(Levels(p2, mark, holdTone)));

    // A third caller rings position 2 and gives up before anybody answers.
    SipPeer caller;
    const QString callId = QStringLiteral("missed-while-held");
    from2 = p2.Lines();
    const auto logged = [&](const QString& status) {
        for (const QString& line : p2.guiLog.Lines().mid(from2))
            if (line.contains(QStringLiteral("< P1SessionStatus: ")) && line.contains(QStringLiteral("clr=sip:100@127.0.0.1")) &&
                line.contains(status))
                return true;
        return false;
    };
    caller.Send(caller.OutOfDialog(QStringLiteral("INVITE"), QHostAddress(QHostAddress::LocalHost), p2.sip, callId, 1, {},
                                   caller.AudioOffer(FreeUdpPort())),
                p2.sip);
    const auto answers = [&] {
        QStringList lines;
        for (const SipMessage& m : caller.Responses())
            lines << m.startLine;
        return lines.join(QLatin1Char(' '));
    };
    QVERIFY2(QTest::qWaitFor([&] { return logged(QStringLiteral("sig=Incoming")); }, TestSupport::EventWaitMs),
             qPrintable(answers() + QLatin1Char('\n') + p2.guiLog.Lines().mid(from2).join(QLatin1Char('\n')).right(3000)));
    caller.Send(caller.OutOfDialog(QStringLiteral("CANCEL"), QHostAddress(QHostAddress::LocalHost), p2.sip, callId, 1), p2.sip);
    QVERIFY(QTest::qWaitFor([&] { return caller.HasResponse(callId, 487); }, TestSupport::EventWaitMs));
    for (const SipMessage& answer : caller.FinalAnswers(callId))
        if (answer.Status() == 487)
            caller.Send(caller.InDialog(QStringLiteral("ACK"), QHostAddress(QHostAddress::LocalHost), p2.sip, callId, 1, answer),
                        p2.sip);
    QVERIFY2(QTest::qWaitFor([&] { return logged(QStringLiteral("sig=Destroyed")); }, TestSupport::EventWaitMs),
             qPrintable(p2.guiLog.Tail()));

    // The held call's tone goes on: four seconds after the other call's end, a short gap (an
    // underrun on a loaded machine) being no end.
    mark = p2.headset->Now();
    QVERIFY(QTest::qWaitFor([&] { return p2.headset->Now() >= mark + 16 * piece; }, TestSupport::EventWaitMs));
    QVERIFY2(p2.headset->ToneHeard(mark, holdTone, toneHeard).count(false) <= 2,
             qPrintable(QStringLiteral("the hold tone stopped with the other call\n") + Levels(p2, mark, holdTone) + QLatin1Char('\n') +
                        p2.guiLog.Lines().mid(from2).filter(QRegularExpression(QStringLiteral("event10|HOLD"))).join(QLatin1Char('\n'))));

    // Taken back: the tone ends; the call is hung up.
    from2 = p2.Lines();
    mark = p2.headset->Now();
    QVERIFY(Press(p1, QStringLiteral("Позиция 2")));
    QVERIFY2(p2.Logged(QStringLiteral("HOLD_INFO"), from2), qPrintable(p2.guiLog.Tail()));
    QVERIFY2(QTest::qWaitFor([&] { return !heardNow(); }, TestSupport::ScaledMs(4000)), qPrintable(Levels(p2, mark, holdTone)));
    HangUp();
}

TestPositionPair::AlarmRun TestPositionPair::RunAlarm(double tone)
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    AlarmRun run;
    ToneSource microphone;
    if (!microphone.Start(*m_pulse, QStringLiteral("mic1"), tone)) {
        run.failure = QStringLiteral("pacat does not play the microphone's tone");
        return run;
    }
    const QRect key = Key(p1, QStringLiteral("ТРЕВОГА"));
    if (key.isNull()) {
        run.failure = QStringLiteral("no alarm key\n") + m_bus->Dump();
        return run;
    }
    const int from1 = p1.Lines();
    const int from2 = p2.Lines();
    // The alarm's own steps at both positions, then the tail of the one that stopped.
    const auto fail = [&](const QString& what, const PairPosition& p) {
        const QRegularExpression steps(QStringLiteral("ALARM|siren|P1Error|P1SessionInfo|no channels"));
        // A failure's message is cut short by the test library: the steps go to the output whole.
        qWarning().noquote() << what << "\n-- position 1:\n" << p1.guiLog.Lines().mid(from1).filter(steps).join(QLatin1Char('\n'))
                             << "\n-- position 2:\n" << p2.guiLog.Lines().mid(from2).filter(steps).join(QLatin1Char('\n'));
        run.failure = what + QLatin1Char('\n') + p.guiLog.Tail();
        return run;
    };
    // Held as the operator holds it to speak: until the microphone goes into the recording (or
    // the recording fails), and a second and a half longer.
    if (!m_xvfb->Input({QStringLiteral("mousemove"), QString::number(key.center().x()), QString::number(key.center().y()),
                        QStringLiteral("mousedown"), QStringLiteral("1")}))
        return fail(QStringLiteral("xdotool does not press"), p1);
    auto release = qScopeGuard([this] { m_xvfb->Input({QStringLiteral("mouseup"), QStringLiteral("1")}); });
    if (!p1.Logged(QStringLiteral("GUI: ALARM 'ТРЕВОГА' (5) status changed to ON"), from1))
        return fail(QStringLiteral("the hold did not switch the alarm on"), p1);
    const auto recording = [&] {
        const QStringList lines = p1.guiLog.Lines().mid(from1);
        run.recorderFailed = !lines.filter(QStringLiteral("recorder failed")).isEmpty();
        return run.recorderFailed || !lines.filter(QStringLiteral("OUTALARM_PHASE_2.3(mic)")).isEmpty();
    };
    if (!QTest::qWaitFor(recording, TestSupport::EventWaitMs))
        return fail(QStringLiteral("the microphone never went into the recording"), p1);
    if (!run.recorderFailed)
        QTest::qWait(1500);
    release.dismiss();
    m_xvfb->Input({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (!p1.Logged(QStringLiteral("OUTALARM_PHASE_4(mic): button released"), from1))
        return fail(QStringLiteral("the release did not end the recording"), p1);
    microphone.Stop();
    const QImage screen = m_xvfb->Screen();
    run.keyAfterRelease = screen.copy(key);
    if (!m_shots.isEmpty())
        screen.save(m_shots + QStringLiteral("/positions-alarm-%1-released.png").arg(int(tone)));

    // Position 2 takes the alarm by itself, hears the siren and then the announcement; position 1
    // ends the call after one playback.
    if (!p2.Logged(QStringLiteral("INALARM_NEW_PHASE_2"), from2, TestSupport::ScaledMs(20000)))
        return fail(QStringLiteral("position 2 did not take the alarm"), p2);
    if (!p1.Logged(QStringLiteral("OUTALARM_PHASE_3.3"), from1, TestSupport::ScaledMs(20000)))
        return fail(QStringLiteral("the siren never ended"), p1);
    run.messageFrom = p2.headset->Now();
    if (!p1.Logged(QStringLiteral("OUTALARM_PHASE_X: alarm player playback completed"), from1, TestSupport::ScaledMs(30000)))
        return fail(QStringLiteral("the alarm call did not end"), p1);
    // Its last samples reach the monitor a little after the log says.
    const qint64 piece = MonitorRecording::Rate / 4;
    run.messageTo = p2.headset->Now() + 2 * piece;
    if (!QTest::qWaitFor([&] { return p2.headset->Now() >= run.messageTo; }, TestSupport::EventWaitMs))
        run.failure = QStringLiteral("position 2's headset stopped recording");
    return run;
}

// Three alarms in a row from position 1, each with another tone into its microphone: position 2
// hears each one's own announcement after the siren, and no earlier one's. A recording that
// cannot be written (its name taken by a link, which the recorder never follows) leaves the key
// idle, its call still goes out, and the next hold alarms again with its own announcement.
void TestPositionPair::everyAlarmItsOwnMessage()
{
    PairPosition& p1 = m_positions[0];
    PairPosition& p2 = m_positions[1];
    // None a harmonic of the siren's 1 kHz square wave, nor of another.
    const QList<double> tones{500, 700, 1300, 1700};
    const QRect key = Key(p1, QStringLiteral("ТРЕВОГА"));
    QVERIFY2(!key.isNull(), qPrintable(m_bus->Dump()));
    // A point of the key's face clear of its text.
    const QPoint face(8, key.height() / 2);
    const QRgb idle = m_xvfb->Screen().copy(key).pixel(face);
    if (!m_shots.isEmpty())
        QVERIFY(m_xvfb->Screen().save(m_shots + QStringLiteral("/positions-alarm-idle.png")));
    const auto heardTones = [&](const AlarmRun& run) {
        QStringList out;
        for (double t : tones)
            out << Levels(p2, run.messageFrom, t).left(200);
        return out.join(QLatin1Char('\n'));
    };
    const auto ownMessage = [&](int alarm) {
        const AlarmRun run = RunAlarm(tones.at(alarm));
        const QString name = QStringLiteral("alarm %1 (%2 Hz): ").arg(alarm + 1).arg(tones.at(alarm));
        if (!run.failure.isEmpty() || run.recorderFailed)
            return name + (run.recorderFailed ? QStringLiteral("recorder failed") : run.failure);
        if (run.keyAfterRelease.pixel(face) == idle)
            return name + QStringLiteral("the running alarm's key looks idle");
        const qint64 piece = MonitorRecording::Rate / 4;
        for (int other = 0; other < tones.size(); ++other) {
            int heard = 0;
            for (qint64 at = run.messageFrom; at + piece <= run.messageTo; at += piece)
                heard += p2.headset->ToneLevel(at, at + piece, tones.at(other)) >= (other == alarm ? toneHeard : toneAbsent) ? 1 : 0;
            if (other == alarm && heard < 3)
                return name + QStringLiteral("its announcement is not heard\n") + heardTones(run);
            if (other != alarm && heard > 0)
                return name + QStringLiteral("another alarm's tone in its announcement\n") + heardTones(run);
        }
        return QString();
    };
    for (int alarm = 0; alarm < 3; ++alarm) {
        const QString failure = ownMessage(alarm);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (alarm == 0 && !m_shots.isEmpty())
            QVERIFY(m_xvfb->Screen().save(m_shots + QStringLiteral("/positions-alarm-heard.png")));
    }

    // The recording fails: the key goes back to idle, the alarm's call still reaches position 2.
    const QString message = p1.server->Path(QStringLiteral("voices/alarm_out_%1").arg(alarmId));
    QVERIFY(QFile::remove(message));
    QVERIFY(p1.server->WriteFile(QStringLiteral("silence"), QByteArray(8000, char(0xD5))));
    QVERIFY(QFile::link(p1.server->Path(QStringLiteral("silence")), message));
    const AlarmRun failed = RunAlarm(tones.at(3));
    QVERIFY2(failed.failure.isEmpty(), qPrintable(failed.failure));
    QVERIFY(failed.recorderFailed);
    QVERIFY2(p1.guiLog.Lines().filter(QStringLiteral("OUTALARM_PHASE_2.2(mic): recorder failed, release button")).size() == 1,
             qPrintable(p1.guiLog.Tail()));
    QCOMPARE(failed.keyAfterRelease.pixel(face), idle);
    if (!m_shots.isEmpty())
        QVERIFY(m_xvfb->Screen().save(m_shots + QStringLiteral("/positions-alarm-recording-failed.png")));

    // The next hold alarms again, with its own announcement.
    QVERIFY(QFile::remove(message));
    const QString failure = ownMessage(3);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

ZEDI_TEST_MAIN(TestPositionPair)
#include "tst_positionpair.moc"

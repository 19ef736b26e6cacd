// The acoustic signals as the operator meets them: the signals dialog opened from its key of the
// tool row and used with the mouse against the scripted P1 peer (the commands on the wire), and
// every signal of the table played through the real terminal server to a headset that is a
// PulseAudio null sink, heard on its monitor: a signal played once ends and leaves the headset,
// a ringing one loops until its test ends.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QProgressBar>
#include <QtTest>
#include "testsupport/timeoutscale.h"
#include "testsupport/testmain.h"

#include <cmath>
#include <memory>
#include <tuple>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "devices/cdeviceselector.h"
#include "devices/cvoiceselector.h"
#include "devices/voiceeventselector.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/terminalchannelmanager.h"
#include "p1settle.h"
#include "panelforms.h"
#include "privatepulse.h"
#include "protocols/p1/p1protocol.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/terminalserverrun.h"
#include "windowtestfolder.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

constexpr uint headsetChannel = 7;
constexpr uint speakerChannel = 8;

// A position with a headset (device channel 7, the signals' default device), a loudspeaker and
// the signals key on its tool row.
QByteArray SignalsPanel()
{
    return plainForm(callButton("c1", "Director", 10, 10),
                     {{"toolbar", "btAcoustics=2|btGlobalHangup=2"},
                      {"toolbar1", "btAcoustics,btGlobalHangup"},
                      {"vexachannels", QByteArray::number(headsetChannel) + ',' + QByteArray::number(speakerChannel)},
                      {"defvexachannels", "7,7,7,7"}});
}

} // namespace

class TestAcousticSignals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dialogChoosesThenPlaysOnTheDevice();
    void incomingSignalChoices_data();
    void incomingSignalChoices();
    void signalsEndOrLoopOnTheRealHeadset();

private:
    bool Start(const QByteArray& form);
    // The signals dialog opened from its key, as the operator opens it.
    cvoiceselector* OpenDialog();
    // A signal chosen in the dialog's list by a touch on its row.
    bool Choose(cvoiceselector* dialog, int eventId);
    QToolButton* DeviceButton(cvoiceselector* dialog, uint channel) const;
    QList<QByteArray> ReceivedSince(int from, quint16 code) const;
    // The mixer lists the window set for the session from index from on, and its rewinds.
    QList<QVector<quint32>> Mixes(int from, quint32 session) const;
    int Rewinds(int from, quint32 session) const;
    // Every frame sent so far has reached the peer.
    bool Settle();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<TerminalMain> m_window;
    QStringList m_log;
};

void TestAcousticSignals::initTestCase()
{
    initTerminalResources();
}

void TestAcousticSignals::init()
{
    QVERIFY(PrepareWindowTest(m_dir, m_peer));
    m_log.clear();
}

void TestAcousticSignals::cleanup()
{
    if (QTest::currentTestFailed())
        for (const QString& line : qAsConst(m_log).mid(qMax(0, m_log.size() - 200)))
            qWarning("  log: %s", qPrintable(line));
    delete m_window;
    qApp->setStyleSheet(QString());
    m_peer.reset();
    m_dir.reset();
}

bool TestAcousticSignals::Start(const QByteArray& form)
{
    if (!form.isNull())
        m_peer->SetForm(form);
    qApp->setStyleSheet(themeStyleSheet(QString()));
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    m_window->resize(1280, 800);
    m_window->show();
    const bool ready = QTest::qWaitFor([&] { return m_log.contains(QStringLiteral("CONFIG: Configuration updated. Setting GUI ready.")); },
                                       TestSupport::ProgramStartMs);
    return ready && QTest::qWaitForWindowExposed(m_window);
}

cvoiceselector* TestAcousticSignals::OpenDialog()
{
    Ui_TerminalMain* ui = m_window->form();
    for (int page = 0; page < 4 && !ui->btAcoustics->isVisible(); ++page)
        QTest::mouseClick(ui->btToolbarSwitcher, Qt::LeftButton);
    if (!ui->btAcoustics->isVisible())
        return nullptr;
    QTest::mouseClick(ui->btAcoustics, Qt::LeftButton);
    auto* dialog = m_window->findChild<cvoiceselector*>();
    if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isVisible(); }, TestSupport::EventWaitMs))
        return nullptr;
    return QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
}

bool TestAcousticSignals::Choose(cvoiceselector* dialog, int eventId)
{
    QListWidget* list = dialog->list();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->data(Qt::UserRole).toInt() != eventId)
            continue;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        return list->currentItem() == item;
    }
    return false;
}

QToolButton* TestAcousticSignals::DeviceButton(cvoiceselector* dialog, uint channel) const
{
    for (QToolButton* b : dialog->devicesArea()->findChildren<QToolButton*>())
        if (b->property("channelid").toUInt() == channel)
            return b;
    return nullptr;
}

QList<QByteArray> TestAcousticSignals::ReceivedSince(int from, quint16 code) const
{
    QList<QByteArray> frames;
    const QList<QByteArray>& all = m_peer->Received();
    for (int i = from; i < all.size(); ++i)
        if (all.at(i).size() >= P1HeaderSize && readUInt16LE(all.at(i), 0) == code)
            frames << all.at(i);
    return frames;
}

QList<QVector<quint32>> TestAcousticSignals::Mixes(int from, quint32 session) const
{
    QList<QVector<quint32>> lists;
    for (const QByteArray& frame : ReceivedSince(from, P1_MUX)) {
        P1MuxChannel mux;
        if (!P1MuxChannel::Read(frame, mux) || mux.session != session)
            continue;
        QVector<quint32> list;
        for (const P1MuxEntry& e : mux.entries)
            list << e.session;
        lists << (mux.form == 1 ? mux.listen : list);
    }
    return lists;
}

int TestAcousticSignals::Rewinds(int from, quint32 session) const
{
    int n = 0;
    for (const QByteArray& frame : ReceivedSince(from, P1_SP)) {
        P1ControlChannel sp;
        if (P1ControlChannel::Read(frame, sp) && sp.session == session && sp.param == SP_FILE_SEEK && sp.filePos == 0)
            ++n;
    }
    return n;
}

bool TestAcousticSignals::Settle()
{
    return SettleP1(m_window->p1Processor(), *m_peer);
}

// The dialog from the signals key of the tool row, used with the mouse: the first press of a
// device that is not yet the signal's only chooses it; a press of the chosen device plays the
// signal there from its start, and again at each further press (also after a signal played once
// has ended); a running test moves to another device when that one is pressed; the selection of
// another signal, leaving the dialog by its key and its close button end the test. The window's
// commands to the players on the wire say so each time.
void TestAcousticSignals::dialogChoosesThenPlaysOnTheDevice()
{
    m_peer->SetAnswerActivations(true);
    m_peer->SetChannelAddress(headsetChannel, "Headset_#1");
    m_peer->SetChannelAddress(speakerChannel, "Speaker_#2");
    QVERIFY(Start(SignalsPanel()));
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(QTest::qWaitFor([&] { return m_peer->SessionOf(headsetChannel) != 0 && m_peer->SessionOf(speakerChannel) != 0; },
                            TestSupport::EventWaitMs));
    const quint32 headset = m_peer->SessionOf(headsetChannel);
    const quint32 speaker = m_peer->SessionOf(speakerChannel);
    const auto player = [&](int id) { return cm->channelSessionId(cm->eventPlayerChannel(id), false, false); };
    QVERIFY(QTest::qWaitFor([&] { return player(2) != 0 && player(6) != 0; }, TestSupport::EventWaitMs));
    using Mixed = QList<QVector<quint32>>;

    cvoiceselector* dialog = OpenDialog();
    QVERIFY(dialog);
    // The device buttons are made anew each time the dialog opens.
    const auto press = [&](uint channel) {
        QToolButton* b = DeviceButton(dialog, channel);
        if (!b || !b->isEnabled())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return Settle();
    };
    const auto chosen = [&](uint channel) {
        QToolButton* b = DeviceButton(dialog, channel);
        return b && b->property("vexa_selected").toBool();
    };
    const QString headsetName = cm->channelById(headsetChannel)->deviceDisplayName();
    const QString speakerName = cm->channelById(speakerChannel)->deviceDisplayName();

    // Signal 2, played once, has no device of its own yet.
    const quint32 once = player(2);
    QVERIFY(Choose(dialog, 2));
    QVERIFY2(dialog->group()->title().endsWith(QStringLiteral(" > РП по умолчанию")), qPrintable(dialog->group()->title()));
    QVERIFY(!chosen(headsetChannel) && !chosen(speakerChannel));
    // The first press only chooses the headset: nothing is mixed or rewound.
    int from = m_peer->Received().size();
    QVERIFY(press(headsetChannel));
    QCOMPARE(Mixes(from, once), Mixed{});
    QCOMPARE(Rewinds(from, once), 0);
    QVERIFY(chosen(headsetChannel) && !chosen(speakerChannel));
    QVERIFY2(dialog->group()->title().endsWith(QStringLiteral(" > ") + headsetName), qPrintable(dialog->group()->title()));
    // The title with the signal and its device is read whole in the dialog's fixed width, also for
    // the longest names of the table.
    const QFontMetrics metrics(dialog->group()->font());
    for (const QString& name : {QStringLiteral("Перегрузка направления"), QStringLiteral("Подтверждение нажатия")})
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Сигнал: %1 > Гарнитура #1").arg(name)) < dialog->group()->width() - 16,
                 qPrintable(name));
    // The chosen device pressed: the signal plays there from its start.
    from = m_peer->Received().size();
    QVERIFY(press(headsetChannel));
    QCOMPARE(Mixes(from, once), Mixed{{headset}});
    QCOMPARE(Rewinds(from, once), 1);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QVERIFY(QDir().mkpath(shots));
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/terminal-gui-acoustic-signals-playing.png")));
    }
    // Pressed again it plays again from the start (not a stop); so too after the server reported
    // the file played to its end.
    for (bool ended : {false, true}) {
        if (ended) {
            P1InfoChannel end;
            end.session = once;
            end.kind = INFO_PLAYER;
            end.playerFlags = 2;
            QVERIFY(m_peer->Inject(P1Records::bytes(end)));
            QVERIFY(Settle());
        }
        from = m_peer->Received().size();
        QVERIFY(press(headsetChannel));
        QCOMPARE(Mixes(from, once), (Mixed{{}, {headset}}));
        QCOMPARE(Rewinds(from, once), 2);
    }
    // The running test moves to the speaker when it is pressed, and back to the headset.
    for (const auto& [to, session, name] : {std::make_tuple(speakerChannel, speaker, speakerName),
                                            std::make_tuple(headsetChannel, headset, headsetName)}) {
        from = m_peer->Received().size();
        QVERIFY(press(to));
        QCOMPARE(Mixes(from, once), (Mixed{{}, {session}}));
        QVERIFY(chosen(to));
        QVERIFY2(dialog->group()->title().endsWith(QStringLiteral(" > ") + name), qPrintable(dialog->group()->title()));
        QCOMPARE(cm->acousticSignalDevice(2), int(to));
    }
    // Another signal chosen: the test ends, and the new one does not start by itself.
    from = m_peer->Received().size();
    QVERIFY(Choose(dialog, 6));
    QVERIFY(Settle());
    QCOMPARE(Mixes(from, once), Mixed{{}});
    QVERIFY(!Mixes(from, player(6)).contains(QVector<quint32>{headset}));

    // Signal 6 rings in a loop: chosen on the headset, played, then left by the dialog's key and,
    // the second time round, by its close button; each ends the test. Opened again, the headset
    // stays the signal's device, and a press plays at once.
    const quint32 ring = player(6);
    from = m_peer->Received().size();
    QVERIFY(press(headsetChannel));
    QCOMPARE(Mixes(from, ring), Mixed{});
    for (bool byClose : {false, true}) {
        from = m_peer->Received().size();
        QVERIFY(press(headsetChannel));
        QCOMPARE(Mixes(from, ring), Mixed{{headset}});
        from = m_peer->Received().size();
        if (byClose) {
            auto* close = dialog->findChild<QAbstractButton*>(QStringLiteral("btClose"));
            QVERIFY(close);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::mouseClick(m_window->form()->btAcoustics, Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QCOMPARE(Mixes(from, ring), Mixed{{}});
        QVERIFY(OpenDialog() == dialog);
        QCOMPARE(dialog->list()->currentItem()->data(Qt::UserRole).toInt(), 6);
        QVERIFY(chosen(headsetChannel));
    }
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    // The level keys stay hidden and disabled (no operator reaches them); each step moves the
    // chosen signal's level by a tenth of a dB.
    auto* up = dialog->findChild<QToolButton*>(QStringLiteral("btPbListReceiveUp"));
    auto* dn = dialog->findChild<QToolButton*>(QStringLiteral("btPbListReceiveDn"));
    QVERIFY(up && dn && up->isHidden() && dn->isHidden() && !up->isEnabled());
    QVERIFY(up->autoRepeat() && up->autoRepeatDelay() == 100 && up->autoRepeatInterval() == 80);
    const auto level = [this] {
        for (const CAcousticVoice& v : m_window->channelManager()->acousticSignalList())
            if (v.eventId == 6)
                return v.level;
        return -99.0f;
    };
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("pbReceiveProgress"));
    QVERIFY(bar);
    QVERIFY(OpenDialog() == dialog);
    QVERIFY(Choose(dialog, 6));
    for (QToolButton* key : {up, up, dn}) {
        const int before = bar->value();
        QVERIFY(QMetaObject::invokeMethod(dialog, key == up ? "on_btPbListReceiveUp_clicked" : "on_btPbListReceiveDn_clicked"));
        QCOMPARE(bar->value(), before + (key == up ? 1 : -1));
        QCOMPARE(level(), float(bar->value()) / 10.0f);
    }
}

void TestAcousticSignals::incomingSignalChoices_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("players without a session") << false;
    QTest::newRow("players in session") << true;
}

// The incoming-call signal choice of a channel offers, after "off" and "default", only the
// incoming-call signals whose player has a session, opens on the channel's choice and answers a
// touch on any row, the chosen one too.
void TestAcousticSignals::incomingSignalChoices()
{
    QFETCH(bool, answered);
    m_peer->SetAnswerActivations(answered);
    QVERIFY(Start(SignalsPanel()));
    TerminalChannelManager* cm = m_window->channelManager();
    const QList<int> incoming{6, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
    const auto inSession = [cm](int id) {
        TerminalChannel* player = cm->eventPlayerChannel(id);
        return player && cm->channelSessionId(player, false, false) != 0;
    };
    QVERIFY(QTest::qWaitFor([&] {
        for (int id : incoming)
            if (!cm->eventPlayerChannel(id) || (answered && !inSession(id)))
                return false;
        return true;
    }, TestSupport::EventWaitMs));
    if (!answered)
        QVERIFY(!inSession(6));
    auto* deviceSelector = m_window->findChild<cdeviceselector*>();
    QVERIFY(deviceSelector);
    voiceeventSelector* dialog = deviceSelector->eventSelector();
    QListWidget* list = dialog->list();
    auto* up = dialog->findChild<QPushButton*>(QStringLiteral("btListUp"));
    auto* down = dialog->findChild<QPushButton*>(QStringLiteral("btListDn"));
    QVERIFY(up && down);
    const auto ids = [list] {
        QList<int> out;
        for (int row = 0; row < list->count(); ++row)
            out << list->item(row)->data(Qt::UserRole).toInt();
        return out;
    };
    const auto chosen = [list] {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.size() == 1 && list->currentItem() == selected.first()
                   ? selected.first()->data(Qt::UserRole).toInt()
                   : -100;
    };

    dialog->showForEvent(13);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(list->item(0)->text(), QStringLiteral("ОТКЛЮЧИТЬ СИГНАЛ"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("СИГНАЛ ПО УМОЛЧАНИЮ"));
    if (!answered) {
        // Nothing the position could play: the two fixed choices, no selection, nothing to page.
        QCOMPARE(ids(), (QList<int>{-1, 0}));
        QVERIFY(list->selectedItems().isEmpty() && !list->currentItem());
        QVERIFY(!up->isEnabled() && !down->isEnabled());
        return;
    }
    QCOMPARE(ids(), QList<int>({-1, 0}) + incoming);
    for (int row = 2; row < list->count(); ++row)
        QVERIFY2(!list->item(row)->text().contains(QLatin1Char('\n')), qPrintable(list->item(row)->text()));
    QCOMPARE(chosen(), 13);
    // Opened at the top of a list longer than one page.
    QVERIFY(!up->isEnabled() && down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    QVERIFY(up->isEnabled());

    // A touch on the row already chosen still answers.
    QSignalSpy answers(dialog, &voiceeventSelector::eventSelected);
    QListWidgetItem* current = list->currentItem();
    list->scrollToItem(current);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(current).center());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().first().toInt(), 13);

    // Muted and default open on their fixed rows; a signal no longer offered opens on none.
    dialog->showForEvent(-1);
    QCOMPARE(chosen(), -1);
    dialog->hide();
    dialog->showForEvent(0);
    QCOMPARE(chosen(), 0);
    dialog->hide();
    dialog->showForEvent(11);
    QVERIFY(list->selectedItems().isEmpty() && !list->currentItem());
    dialog->hide();
}

// Every signal of the table played through the real terminal server to the headset, a null sink
// of a private PulseAudio server, from the signals dialog as the operator tries them (a first
// press of the headset chooses it for the signal, the next plays): a signal played once is heard,
// ends and leaves the headset (the window sees its player unmixed) and stays silent; a ringing
// signal loops until its test ends, at the choice of the next signal or at the dialog's close
// button. The key confirmation of a tool-row key ends the same way.
void TestAcousticSignals::signalsEndOrLoopOnTheRealHeadset()
{
#ifndef ZQV_TERMINAL_SERVER_BINARY
    QSKIP("the terminal server is not part of this build");
#else
    for (const char* tool : {"pulseaudio", "parec"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    PrivatePulse pulse;
    QVERIFY2(pulse.start(), qPrintable(pulse.failure));
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.AddAlsaPulseOutput(QStringLiteral("zedi_headset"), QStringLiteral("probe"), pulse.socket());
    // One tone of 200 ms (1600 samples) for every signal.
    QVERIFY(std::abs(SoundCheck::alawRms(TerminalServerRun::SignalTone()) - 6272) < 1);
    QVERIFY(server.WriteSignalVoices());
    QVERIFY(server.WriteFile(QStringLiteral("uiConfiguration.ui"), SignalsPanel()));
    // The headset, and the players of the signals on the run-time channel of voice files.
    QVERIFY2(server.Start(QStringLiteral("[MAIN]\nLogLevel=0\n[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset_#1\n"
                                         "[CHANNEL.%1]\nConnection=AUDIO.HS\n"
                                         "[FILE.2147483647]\nCapacity=40\n[CHANNEL.2147483647]\nConnection=FILE.2147483647\n")
                              .arg(headsetChannel)
                              .toUtf8()),
             qPrintable(server.Error()));
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/ServerAddress"), QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    }
    QVERIFY(Start(QByteArray()));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* headset = nullptr;
    // The sound server runs: a headset that does not come up is the server's fault, not a
    // missing tool.
    QVERIFY2(QTest::qWaitFor([&] { return (headset = cm->channelById(int(headsetChannel))) && headset->lastStatus.sigStatus == CS_UP; },
                             TestSupport::ScaledMs(30000)),
             "the terminal server did not open the test's PulseAudio output as the headset");
    const auto player = [cm](int id) { return cm->eventPlayerChannel(id); };
    QVERIFY(QTest::qWaitFor([&] {
        for (int id = 1; id <= 25; ++id)
            if (!player(id) || cm->channelSessionId(player(id), false, false) == 0)
                return false;
        return true;
    }, TestSupport::EventWaitMs));

    MonitorRecording monitor;
    QVERIFY2(monitor.Start(pulse, QStringLiteral("probe.monitor")), "parec does not record the sink's monitor");
    // Silent from a moment after start on, for the given lengths of the file more (a looping
    // player would have sounded again), and the player off the headset.
    const auto fallsSilent = [&](qint64 from, qint64 start, int lengths, TerminalChannel* signalPlayer) {
        qint64 silent = -1;
        if (!QTest::qWaitFor([&] { return (silent = monitor.SilentFrom(start, 400)) >= 0; }, TestSupport::EventWaitMs))
            return QStringLiteral("never ends: %1").arg(monitor.Describe(from));
        if (!QTest::qWaitFor([&] { return monitor.Now() > silent + lengths * 1600; }, TestSupport::EventWaitMs) ||
            monitor.HeardSince(silent))
            return QStringLiteral("sounds again after its end: %1").arg(monitor.Describe(from));
        if (!QTest::qWaitFor([&] { return cm->mixedChannels(signalPlayer, 0).isEmpty(); }, TestSupport::EventWaitMs))
            return QStringLiteral("ended but still mixed into the headset");
        return QString();
    };
    // A signal played once: heard, then silent for good. The end is looked for after the sound
    // began: on a busy machine the silence before it can be longer than the silence that ends it.
    const auto endsOnce = [&](qint64 from, TerminalChannel* signalPlayer) {
        qint64 heard = -1;
        if (!QTest::qWaitFor([&] { return (heard = monitor.FirstHeard(from)) >= 0; }, TestSupport::EventWaitMs))
            return QStringLiteral("never heard: %1").arg(monitor.Describe(from));
        return fallsSilent(from, heard, 4, signalPlayer);
    };

    // The signals key plays the key confirmation: it ends by itself.
    qint64 from = monitor.Now();
    cvoiceselector* dialog = OpenDialog();
    QVERIFY(dialog);
    QString verdict = endsOnce(from, player(3));
    QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("key confirmation: ") + verdict));
    QCOMPARE(dialog->list()->count(), 25);

    // A ringing signal whose test ends falls silent for good.
    const auto endsNow = [&](qint64 from, TerminalChannel* signalPlayer) { return fallsSilent(from, from, 2, signalPlayer); };
    // Ringing, ring-back, hold: still sounding five lengths of its file after it was first heard,
    // where a signal played once has long ended.
    const auto loops = [&](qint64 from) {
        qint64 heard = -1;
        if (!QTest::qWaitFor([&] { return (heard = monitor.FirstHeard(from)) >= 0; }, TestSupport::EventWaitMs))
            return QStringLiteral("never heard: %1").arg(monitor.Describe(from));
        if (!QTest::qWaitFor([&] { return monitor.Now() > heard + 5 * 1600; }, TestSupport::EventWaitMs) ||
            !monitor.KeepsSounding(heard))
            return QStringLiteral("stops by itself: %1").arg(monitor.Describe(from));
        return QString();
    };

    int ringing = 0; // the looping signal under test, ended by the choice of the next one
    for (int row = 0; row < dialog->list()->count(); ++row) {
        const int id = dialog->list()->item(row)->data(Qt::UserRole).toInt();
        const QString name = QStringLiteral("signal %1").arg(id);
        from = monitor.Now();
        QVERIFY2(Choose(dialog, id), qPrintable(name));
        if (ringing) {
            verdict = endsNow(from, player(ringing));
            QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("signal %1 at the choice of %2: ").arg(ringing).arg(id) + verdict));
            ringing = 0;
        }
        QToolButton* headsetButton = DeviceButton(dialog, headsetChannel);
        QVERIFY(headsetButton);
        // The first press chooses the headset for the signal and plays nothing.
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        QVERIFY2(headsetButton->property("vexa_selected").toBool(), qPrintable(name));
        QVERIFY2(cm->mixedChannels(player(id), 0).isEmpty(), qPrintable(name));
        from = monitor.Now();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        verdict = TerminalChannelManager::isContinuousAcousticSignal(id) ? loops(from) : endsOnce(from, player(id));
        QVERIFY2(verdict.isEmpty(), qPrintable(name + QStringLiteral(": ") + verdict));
        if (TerminalChannelManager::isContinuousAcousticSignal(id))
            ringing = id;
    }
    // The incoming-call ring chosen once more plays at the first press, its headset kept; the
    // dialog's close button ends it (and whatever rang last).
    from = monitor.Now();
    QVERIFY(Choose(dialog, 6));
    if (ringing && ringing != 6) {
        verdict = endsNow(from, player(ringing));
        QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("signal %1 at the choice of 6: ").arg(ringing) + verdict));
    }
    if (ringing != 6) {
        from = monitor.Now();
        QTest::mouseClick(DeviceButton(dialog, headsetChannel), Qt::LeftButton);
        verdict = loops(from);
        QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("signal 6 again: ") + verdict));
    }
    from = monitor.Now();
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    verdict = endsNow(from, player(6));
    QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("signal 6 at the close button: ") + verdict));

    // A key of the tool row ("ОТБОЙ") confirms its press once; the headset falls silent.
    QVERIFY(m_window->form()->btGlobalHangup->isVisible());
    from = monitor.Now();
    QTest::mouseClick(m_window->form()->btGlobalHangup, Qt::LeftButton);
    verdict = endsOnce(from, player(3));
    QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("ОТБОЙ: ") + verdict));
    delete m_window;
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

ZEDI_TEST_MAIN(TestAcousticSignals)
#include "tst_acousticsignals.moc"

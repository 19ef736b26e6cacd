// The acoustic signals as the operator meets them: the signals dialog opened from its key of the
// tool row and used with the mouse against the scripted P1 peer (the commands on the wire), and
// every signal of the table played through the real terminal server to a headset that is a
// PulseAudio null sink, heard on its monitor: a signal played once ends and leaves the headset,
// a ringing one loops until it is stopped.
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

// A position with a headset (device channel 7, the signals' default device) and the signals key
// on its tool row.
QByteArray SignalsPanel()
{
    return plainForm(callButton("c1", "Director", 10, 10),
                     {{"toolbar", "btAcoustics=2|btGlobalHangup=2"},
                      {"toolbar1", "btAcoustics,btGlobalHangup"},
                      {"vexachannels", QByteArray::number(headsetChannel)},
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
    void dialogPlaysAndStopsOnTheHeadset();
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

// The dialog from the signals key of the tool row: a press of the headset button plays the chosen
// signal there at once (no first press that only chooses the device), a further press stops it,
// a press after a signal played once has ended plays it again, and leaving the dialog stops what
// plays. The window's commands to the player on the wire say so each time.
void TestAcousticSignals::dialogPlaysAndStopsOnTheHeadset()
{
    m_peer->SetAnswerActivations(true);
    m_peer->SetChannelAddress(headsetChannel, "Headset_#1");
    QVERIFY(Start(SignalsPanel()));
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(QTest::qWaitFor([&] { return m_peer->SessionOf(headsetChannel) != 0; }, TestSupport::EventWaitMs));
    const quint32 headset = m_peer->SessionOf(headsetChannel);
    const auto player = [&](int id) { return cm->channelSessionId(cm->eventPlayerChannel(id), false, false); };
    QVERIFY(QTest::qWaitFor([&] { return player(2) != 0 && player(6) != 0; }, TestSupport::EventWaitMs));

    cvoiceselector* dialog = OpenDialog();
    QVERIFY(dialog);
    // The device buttons are made anew each time the dialog opens.
    QToolButton* headsetButton = nullptr;
    const auto playing = [&] {
        headsetButton = DeviceButton(dialog, headsetChannel);
        return headsetButton && headsetButton->property("vexa_playing").toBool();
    };
    struct Case
    {
        int id;
        bool once;
    };
    for (const Case& signal : {Case{2, true}, Case{6, false}}) {
        const quint32 session = player(signal.id);
        QVERIFY(!playing() && headsetButton && headsetButton->isEnabled());
        QVERIFY(Choose(dialog, signal.id));
        // Played at the first press, from its start.
        int from = m_peer->Received().size();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        QVERIFY(Settle());
        QCOMPARE(Mixes(from, session), QList<QVector<quint32>>{{headset}});
        QCOMPARE(Rewinds(from, session), 1);
        QVERIFY(playing());
        QVERIFY2(dialog->group()->title().endsWith(QStringLiteral(" > ") + cm->channelById(headsetChannel)->deviceDisplayName()),
                 qPrintable(dialog->group()->title()));
        // The title with the signal and its device is read whole in the dialog's fixed width,
        // also for the longest names of the table.
        const QFontMetrics metrics(dialog->group()->font());
        for (const QString& name : {QStringLiteral("Перегрузка направления"), QStringLiteral("Подтверждение нажатия")})
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Сигнал: %1 > Гарнитура #1").arg(name)) <
                         dialog->group()->width() - 16,
                     qPrintable(name));
        if (signal.once) {
            const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
            if (!shots.isEmpty()) {
                QVERIFY(QDir().mkpath(shots));
                QVERIFY(dialog->grab().save(shots + QStringLiteral("/terminal-gui-acoustic-signals-playing.png")));
            }
        }
        // A further press stops it (taken off the headset and rewound), not a restart.
        from = m_peer->Received().size();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        QVERIFY(Settle());
        QCOMPARE(Mixes(from, session), QList<QVector<quint32>>{{}});
        QVERIFY(!playing());
        // And once more: playing again; the second time round it is the same.
        from = m_peer->Received().size();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        QVERIFY(Settle());
        QCOMPARE(Mixes(from, session), QList<QVector<quint32>>{{headset}});
        QVERIFY(playing());
        if (signal.once) {
            // The server reports the file played to its end: the test is over, and the next
            // press plays the signal again instead of stopping what no longer plays.
            P1InfoChannel end;
            end.session = session;
            end.kind = INFO_PLAYER;
            end.playerFlags = 2;
            QVERIFY(m_peer->Inject(P1Records::bytes(end)));
            QVERIFY(QTest::qWaitFor([&] { return !playing(); }, TestSupport::EventWaitMs));
            from = m_peer->Received().size();
            QTest::mouseClick(headsetButton, Qt::LeftButton);
            QVERIFY(Settle());
            QCOMPARE(Mixes(from, session), QList<QVector<quint32>>{{headset}});
            QVERIFY(playing());
        }
        // Leaving the dialog by its key stops what plays; opened again it plays at the first press.
        from = m_peer->Received().size();
        QTest::mouseClick(m_window->form()->btAcoustics, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, TestSupport::EventWaitMs));
        QVERIFY(Settle());
        QCOMPARE(Mixes(from, session), QList<QVector<quint32>>{{}});
        QVERIFY(OpenDialog() == dialog);
        QVERIFY(!playing());
    }
    // Closed with its own close button while a signal plays: stopped too.
    QVERIFY(!playing() && headsetButton);
    QVERIFY(Choose(dialog, 6));
    QTest::mouseClick(headsetButton, Qt::LeftButton);
    QVERIFY(playing());
    QVERIFY(Settle());
    const int from = m_peer->Received().size();
    auto* close = dialog->findChild<QAbstractButton*>(QStringLiteral("btClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(Settle());
    QCOMPARE(Mixes(from, player(6)), QList<QVector<quint32>>{{}});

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
// of a private PulseAudio server, from the signals dialog as the operator tries them: a signal
// played once is heard, ends and leaves the headset (the window sees its player unmixed) and
// stays silent; a ringing signal loops until the next press stops it. The key confirmation of a
// tool-row key ends the same way.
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
    // A signal played once: heard, then silent for good, its player off the headset.
    const auto endsOnce = [&](qint64 from, TerminalChannel* signalPlayer) {
        qint64 heard = -1;
        if (!QTest::qWaitFor([&] { return (heard = monitor.FirstHeard(from)) >= 0; }, TestSupport::EventWaitMs))
            return QStringLiteral("never heard: %1").arg(monitor.Describe(from));
        // The end is looked for after the sound began: on a busy machine the silence before it
        // can be longer than the silence that ends it.
        qint64 silent = -1;
        if (!QTest::qWaitFor([&] { return (silent = monitor.SilentFrom(heard, 400)) >= 0; }, TestSupport::EventWaitMs))
            return QStringLiteral("never ends: %1").arg(monitor.Describe(from));
        // Four lengths of the file more: a looping player would have sounded again.
        if (!QTest::qWaitFor([&] { return monitor.Now() > silent + 4 * 1600; }, TestSupport::EventWaitMs) ||
            monitor.HeardSince(silent))
            return QStringLiteral("sounds again after its end: %1").arg(monitor.Describe(from));
        if (!QTest::qWaitFor([&] { return cm->mixedChannels(signalPlayer, 0).isEmpty(); }, TestSupport::EventWaitMs))
            return QStringLiteral("ended but still mixed into the headset");
        return QString();
    };

    // The signals key plays the key confirmation: it ends by itself.
    qint64 from = monitor.Now();
    cvoiceselector* dialog = OpenDialog();
    QVERIFY(dialog);
    QString verdict = endsOnce(from, player(3));
    QVERIFY2(verdict.isEmpty(), qPrintable(QStringLiteral("key confirmation: ") + verdict));
    QCOMPARE(dialog->list()->count(), 25);

    for (int row = 0; row < dialog->list()->count(); ++row) {
        const int id = dialog->list()->item(row)->data(Qt::UserRole).toInt();
        const QString name = QStringLiteral("signal %1").arg(id);
        QVERIFY2(Choose(dialog, id), qPrintable(name));
        QToolButton* headsetButton = DeviceButton(dialog, headsetChannel);
        QVERIFY(headsetButton);
        from = monitor.Now();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        if (!TerminalChannelManager::isContinuousAcousticSignal(id)) {
            verdict = endsOnce(from, player(id));
            QVERIFY2(verdict.isEmpty(), qPrintable(name + QStringLiteral(": ") + verdict));
            QVERIFY2(!headsetButton->property("vexa_playing").toBool(), qPrintable(name));
            continue;
        }
        // Ringing, ring-back, hold: still sounding five lengths of its file after it was first
        // heard, where a signal played once has long ended ...
        qint64 heard = -1;
        QVERIFY2(QTest::qWaitFor([&] { return (heard = monitor.FirstHeard(from)) >= 0; }, TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(" never heard: ") + monitor.Describe(from)));
        QVERIFY(QTest::qWaitFor([&] { return monitor.Now() > heard + 5 * 1600; }, TestSupport::EventWaitMs));
        QVERIFY2(monitor.KeepsSounding(heard), qPrintable(name + QStringLiteral(" stops by itself: ") + monitor.Describe(from)));
        QVERIFY2(headsetButton->property("vexa_playing").toBool(), qPrintable(name));
        // ... until the next press stops it.
        from = monitor.Now();
        QTest::mouseClick(headsetButton, Qt::LeftButton);
        qint64 silent = -1;
        QVERIFY2(QTest::qWaitFor([&] { return (silent = monitor.SilentFrom(from, 400)) >= 0; }, TestSupport::EventWaitMs),
                 qPrintable(name + QStringLiteral(" not stopped: ") + monitor.Describe(from)));
        QVERIFY(QTest::qWaitFor([&] { return monitor.Now() > silent + 2 * 1600; }, TestSupport::EventWaitMs));
        QVERIFY2(!monitor.HeardSince(silent), qPrintable(name + QStringLiteral(" sounds again: ") + monitor.Describe(from)));
        QVERIFY(cm->mixedChannels(player(id), 0).isEmpty());
    }

    // A key of the tool row ("ОТБОЙ") confirms its press once; the headset falls silent.
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(QStringLiteral("btClose")), Qt::LeftButton);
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

// The main window's panel widget handlers against the scripted P1 peer: action modes, call
// buttons clicked with the mouse, indirect calls, radio transfers, the P1 record log and the
// restart of the built program.
#include <QApplication>
#include <QDomDocument>
#include <QProgressBar>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUiLoader>
#include <QtTest>
#include <memory>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "core/terminalstartup.h"
#include "dialer/callhistorystore.h"
#include "devices/cvoiceselector.h"
#include "dialer/dialer.h"
#include "mainwindow/radiotransferinfo.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/channelstats.h"
#include "manager/terminalchannelmanager.h"
#include "panelforms.h"
#include "protocols/p1/p1eventlog.h"
#include "protocols/p1/p1protocol.h"
#include "devices/cdeviceselector.h"
#include "radio/radiofreq.h"
#include "radio/selcaller.h"
#include "testsupport/p1scriptedpeer.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

template <typename Record>
QByteArray Frame(quint32 cid, const Record& rec)
{
    Record r = rec;
    r.head.cid = cid;
    QByteArray packet;
    r.Write(packet);
    return packet;
}

template <typename Record>
QList<Record> Decoded(const QList<QByteArray>& frames)
{
    QList<Record> list;
    for (const QByteArray& frame : frames) {
        Record rec;
        if (Record::Read(frame, rec))
            list << rec;
    }
    return list;
}

QByteArray GuiStatus(quint8 kind)
{
    P1MSGGuiStatusIndicator rec;
    rec.head.cid = 77;
    rec.kind = kind;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

QByteArray noFixationButton(const QByteArray& id, const QByteArray& text, int x, int y)
{
    return "<widget class=\"ZURVButton\" name=\"" + id + "\">" + geometry(x, y, 150, 70) + prop("buttonID", "string", id) +
           prop("text", "string", text) + prop("called", "string", "sip:" + id + "@10.0.0.1") +
           prop("buttonKind", "enum", "ZURVButton::NoFixationKind") + "</widget>\n";
}

// A radio place configured without channels: it can take over a radio from another position.
QByteArray emptyRadio(const QByteArray& id, int x, int y)
{
    return "<widget class=\"ZURVRadioStation\" name=\"" + id + "\">" + geometry(x, y, 230, 150) +
           prop("buttonID", "string", id) + "</widget>\n";
}

const QByteArray panel = plainForm(callButton("c1", "Director", 10, 10) + noFixationButton("c2", "Tower line", 170, 10) +
                                       callButton("c3", "Fire", 330, 10) + emptyRadio("rfree", 10, 200),
                                   {{"toolbar", "btTransfer=2|btEavesdrop=2|btIndirect=2"}});

} // namespace

class TestMainHandlers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modePriority_data();
    void modePriority();
    void uncheckKeepsToggleHandlersQuiet();
    void callButtonClicks();
    void pressAndHoldButton();
    void halfDuplexKeepsEarlyRelease();
    void unavailableCallsNextAddress();
    void circularButton_data();
    void circularButton();
    void transferAndEavesdrop();
    void indirectCallFlashes();
    void simplexIndirectCall_data();
    void simplexIndirectCall();
    void radioTransfer_data();
    void radioTransfer();
    void transferRadiosInPanelOrder();
    void offerRadioAndRetransmit();
    void recordLogFormats_data();
    void recordLogFormats();
    void recordsLoggedBeforeManager();
    void singleRadioToTelephonePatch();
    void idleOperatorAnswersCancel();
    void logPrefixOfSender();
    void toolbarDecorations();
    void panelGeometry_data();
    void panelGeometry();
    void hangupAndAnswerFollowCounters();
    void toolbarIndications();
    void outgoingRadioTransferAnswer_data();
    void outgoingRadioTransferAnswer();
    void restartOfBuiltProgram_data();
    void restartOfBuiltProgram();
    void dualHeadsetMode();
    void stereoHeadsetSplitOffer_data();
    void stereoHeadsetSplitOffer();
    void selcalSwitchedInRadioParameters_data();
    void selcalSwitchedInRadioParameters();
    void instructorPtt_data();
    void instructorPtt();
    void acousticSignalSettingsChanged();
    void reserveFollowsGuiLoading();
    void deviceSelectorForToolbarFunction_data();
    void deviceSelectorForToolbarFunction();
    void radioParameters_data();
    void radioParameters();

private:
    bool Start(const QByteArray& form);
    ZURVButton* Button(const QString& id) const;
    TerminalChannel* ChannelOf(const QString& id) const;
    // Operator actions (STATS flags) and the frames the peer got from index from on.
    QList<int> Actions(int from) const;
    int Received() const { return m_peer->Received().size(); }
    QList<QByteArray> ReceivedSince(int from, quint16 code) const;
    // Answers the last SA with an Up session status for the session id.
    bool AnswerUp(quint32 session, int from);
    bool Launch(QProcess& gui, const QStringList& arguments);
    // An operator device in session under the given device name.
    TerminalChannel* Device(uint id, const QByteArray& name);
    QMessageBox* VisibleBox() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<P1ScriptedPeer> m_peer;
    QPointer<TerminalMain> m_window;
    QStringList m_log;
};

void TestMainHandlers::initTestCase()
{
    initTerminalResources();
}

void TestMainHandlers::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("config"));
    fillGlobalPaths(m_dir->path() + QStringLiteral("/config/"), QStringLiteral("terminal-gui"));
    m_peer = std::make_unique<P1ScriptedPeer>();
    QVERIFY(m_peer->Listen());
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MAIN/ServerAddress"), m_peer->Address());
    settings.setValue(QStringLiteral("Misc/FullscreenOn"), false);
    // No operator devices in a test: calls need none.
    settings.setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    m_log.clear();
}

void TestMainHandlers::cleanup()
{
    qApp->setStyleSheet(QString());
    delete m_window;
    m_peer.reset();
    m_dir.reset();
}

bool TestMainHandlers::Start(const QByteArray& form)
{
    m_peer->SetForm(form);
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    if (m_peer->WaitFor(P1_PING, 5000) < 0)
        return false;
    const bool loaded = QTest::qWaitFor(
        [&] {
            for (const QByteArray& frame : m_peer->ReceivedWithCode(P1_SYS_MSG))
                if (frame.contains("RETRST|"))
                    return true;
            return false;
        },
        15000);
    terminalSettings.IgnoreHasVexas = true;
    // The shipped style sheets: the screenshots show the indications as an operator sees them.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    m_window->resize(1280, 800);
    m_window->show();
    return loaded && QTest::qWaitForWindowExposed(m_window);
}

ZURVButton* TestMainHandlers::Button(const QString& id) const
{
    for (ZURVButton* button : m_window->form()->guiContainer->findChildren<ZURVButton*>())
        if (button->buttonID() == id)
            return button;
    return nullptr;
}

TerminalChannel* TestMainHandlers::ChannelOf(const QString& id) const
{
    return m_window->channelManager()->channelForButton(Button(id));
}

QList<QByteArray> TestMainHandlers::ReceivedSince(int from, quint16 code) const
{
    QList<QByteArray> frames;
    const QList<QByteArray>& all = m_peer->Received();
    for (int i = from; i < all.size(); ++i) {
        const QByteArray& frame = all.at(i);
        if (frame.size() >= P1HeaderSize && quint16(uchar(frame.at(0)) | (uchar(frame.at(1)) << 8)) == code)
            frames << frame;
    }
    return frames;
}

QList<int> TestMainHandlers::Actions(int from) const
{
    QList<int> actions;
    for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)))
        actions << rec.flags;
    return actions;
}

bool TestMainHandlers::AnswerUp(quint32 session, int from)
{
    const QList<QByteArray> activations = ReceivedSince(from, P1_SA);
    if (activations.isEmpty())
        return false;
    P1ActivateChannel sa;
    if (!P1ActivateChannel::Read(activations.last(), sa))
        return false;
    P1StatusChannel up;
    up.session = session;
    up.channel = sa.channel;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    up.caller = sa.caller;
    up.called = sa.called;
    return m_peer->Inject(Frame(sa.head.cid, up));
}

void TestMainHandlers::modePriority_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<bool>("referTarget");
    QTest::addColumn<int>("referGroup");
    QTest::addColumn<QString>("mode");
    QTest::newRow("none") << QStringList() << false << 0 << QString();
    QTest::newRow("intrusion over eavesdrop") << QStringList({"btEavesdrop", "btIntrusion"}) << false << 0 << "INTRUSION";
    QTest::newRow("duplex intrusion over priority") << QStringList({"btPriority", "btIntrusionDuplex"}) << false << 0
                                                    << "INTRUSIONDUP";
    QTest::newRow("device selector over eavesdrop") << QStringList({"btVexas", "btEavesdrop"}) << false << 0
                                                    << "DEV_SELECTOR";
    QTest::newRow("refer without target") << QStringList({"btRefer", "btTransfer"}) << false << 0 << "REFER";
    QTest::newRow("refer with target gives transfer") << QStringList({"btRefer", "btTransfer"}) << true << 0
                                                      << "TRANSFER";
    QTest::newRow("refer with target alone") << QStringList({"btRefer"}) << true << 0 << QString();
    QTest::newRow("refer group collecting") << QStringList({"btTransfer"}) << false << 1 << "REFERGROUP";
    QTest::newRow("refer group done") << QStringList({"btTransfer"}) << false << 3 << "TRANSFER";
    QTest::newRow("generator over radio control") << QStringList({"btFreqRadio", "btGenerator"}) << false << 0
                                                  << "GENERATOR";
    QTest::newRow("radio transfer over squelch") << QStringList({"btRadioSql", "btRadioTransfer"}) << false << 0
                                                 << "RADIOTRANSFER";
    QTest::newRow("single patch over auto-redial") << QStringList({"btAutoRedial", "btRadioToTelSingle"}) << false << 0
                                                   << "SADD2TEL";
    QTest::newRow("auto-redial alone") << QStringList({"btAutoRedial"}) << false << 0 << "AUTOREDIAL";
}

void TestMainHandlers::modePriority()
{
    QFETCH(QStringList, checked);
    QFETCH(bool, referTarget);
    QFETCH(int, referGroup);
    m_window = new TerminalMain;
    for (const QString& name : checked) {
        auto* button = m_window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->setCheckable(true);
        const bool blocked = button->blockSignals(true);
        button->setChecked(true);
        button->blockSignals(blocked);
    }
    if (referTarget)
        m_window->channelManager()->referAddress = QStringLiteral("sip:2001@10.0.0.9");
    m_window->referGroupMode = referGroup;
    QTEST(m_window->currentButtonMode(), "mode");
    // While saved radio states are replayed no mode is on.
    m_window->skipRxTxStateSaving = true;
    QCOMPARE(m_window->currentButtonMode(), QString());
}

void TestMainHandlers::uncheckKeepsToggleHandlersQuiet()
{
    m_window = new TerminalMain;
    Ui_TerminalMain* ui = m_window->form();
    QList<QPushButton*> modes = {ui->btIntrusion, ui->btEavesdrop, ui->btGenerator, ui->btRadioTransfer, ui->btHold};
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QPushButton* button : modes) {
        button->setCheckable(true);
        button->setChecked(true);
        spies << std::make_shared<QSignalSpy>(button, &QPushButton::toggled);
    }
    m_window->uncheckModeButtons(ui->btEavesdrop);
    QVERIFY(ui->btEavesdrop->isChecked());
    for (int i = 0; i < modes.size(); ++i) {
        if (modes.at(i) != ui->btEavesdrop)
            QVERIFY2(!modes.at(i)->isChecked(), qPrintable(modes.at(i)->objectName()));
        QCOMPARE(spies.at(i)->size(), 0);
    }
}

void TestMainHandlers::callButtonClicks()
{
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    ZURVButton* c1 = Button(QStringLiteral("c1"));
    QVERIFY(c1);
    QCOMPARE(c1->buttonKind(), ZURVButton::FixationKind);

    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-idle-panel.png")));
        TerminalChannel* ringing = ChannelOf(QStringLiteral("c3"));
        ringing->setAlerting(true);
        // One flash phase later the ringing button differs from the idle one.
        const QImage idle = Button(QStringLiteral("c3"))->grab().toImage();
        QVERIFY(QTest::qWaitFor([&] { return Button(QStringLiteral("c3"))->grab().toImage() != idle; }, 2000));
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-ringing-button.png")));
        ringing->setAlerting(false);
    }

    // Press and release of a latching button do nothing; the click calls.
    int from = Received();
    QTest::mousePress(c1, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(Actions(from), QList<int>());
    QTest::mouseRelease(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QCOMPARE(Actions(from), QList<int>({162}));
    // The action record goes out before the activation.
    const QList<QByteArray>& all = m_peer->Received();
    int statsAt = -1, saAt = -1;
    for (int i = from; i < all.size(); ++i) {
        if (statsAt < 0 && !Decoded<P1StatisticFix>({all.at(i)}).isEmpty() && all.at(i).contains("Director"))
            statsAt = i;
        if (saAt < 0 && ReceivedSince(i, P1_SA).size() && ReceivedSince(i, P1_SA).first() == all.at(i))
            saAt = i;
    }
    QVERIFY(statsAt >= 0 && statsAt < saAt);
    const P1StatisticFix stats = Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)).first();
    QCOMPARE(stats.button, QByteArray("Director"));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
    QVERIFY2(sa.called.contains("c1@10.0.0.1"), sa.called.constData());
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);

    // The server's answer puts the button in session; the next click ends the call.
    QVERIFY(AnswerUp(4101, from));
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, 3000));
    QCOMPARE(c1->logicState(), ZURV::LogicS);
    from = Received();
    QTest::mouseClick(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, 3000));
    const P1DeactivateChannel sd = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first();
    QCOMPARE(sd.session, 4101u);
    QCOMPARE(int(sd.releaseCause), 16);
    QCOMPARE(Actions(from), QList<int>({162}));
    // The server's end of the session makes the answered outgoing call a history record (4).
    {
        P1StatusChannel down;
        down.session = 4101;
        down.channel = sa.channel;
        down.sigStatus = CS_DESTROYED;
        down.mediaStatus = CS_DESTROYED;
        down.cause = 16;
        down.caller = sa.caller;
        down.called = sa.called;
        QVERIFY(m_peer->Inject(Frame(sa.head.cid, down)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicNone; }, 3000));
        auto* dialer = m_window->findChild<Dialer*>();
        QVERIFY(dialer && !dialer->history()->records.isEmpty());
        const CallHistoryRecord& record = dialer->history()->records.first();
        QCOMPARE(record.status, 4u);
        QVERIFY2(record.called.contains(QStringLiteral("c1@10.0.0.1")), qPrintable(record.called));
        QCOMPARE(record.display, QStringLiteral("Director"));
    }

    // An unavailable called party: refused with signal 4, nothing activated.
    ZURVButton* c3 = Button(QStringLiteral("c3"));
    ChannelOf(QStringLiteral("c3"))->setCalledStatus(P1AddressStatus(1), 0);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return Actions(from).size() == 1; }, 3000));
    QTest::qWait(100);
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(sounds.at(0).at(0).toInt(), 4);
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked 'Fire'")));
}

void TestMainHandlers::pressAndHoldButton()
{
    QVERIFY(Start(panel));
    ZURVButton* c2 = Button(QStringLiteral("c2"));
    TerminalChannel* channel = ChannelOf(QStringLiteral("c2"));
    QVERIFY(c2 && channel);
    // A click with no mode on does nothing on a press-and-hold button.
    int from = Received();
    emit c2->buttonClicked();
    QTest::qWait(50);
    QCOMPARE(Actions(from), QList<int>());

    QTest::mousePress(c2, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QCOMPARE(Actions(from), QList<int>({160}));
    QVERIFY(AnswerUp(4102, from));
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, 3000));
    from = Received();
    QTest::mouseRelease(c2, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, 3000));
    QCOMPARE(Actions(from).first(), 161);
    QCOMPARE(Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first().session, 4102u);
}

void TestMainHandlers::halfDuplexKeepsEarlyRelease()
{
    const QByteArray half = "<widget class=\"ZURVButton\" name=\"h1\">" + geometry(10, 10, 150, 70) +
                            prop("buttonID", "string", "h1") + prop("text", "string", "Half") +
                            prop("called", "string", "sip:h1@10.0.0.1") +
                            prop("buttonKind", "enum", "ZURVButton::NoFixationKind") +
                            prop("halfduplex", "bool", "true") + "</widget>\n";
    QVERIFY(Start(plainForm(half)));
    ZURVButton* button = Button(QStringLiteral("h1"));
    TerminalChannel* channel = ChannelOf(QStringLiteral("h1"));
    QVERIFY(channel->halfduplex());
    const int from = Received();
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QVERIFY(button->property("firstpress").toBool());
    // Released before the server answered: the call is kept.
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(m_log.contains(QStringLiteral("Halfduplex got a chance!")));
    QVERIFY(!button->property("firstpress").isValid());
    QTest::qWait(100);
    QVERIFY(ReceivedSince(from, P1_SD).isEmpty());
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);
}

void TestMainHandlers::unavailableCallsNextAddress()
{
    const QByteArray two = "<widget class=\"ZURVButton\" name=\"m1\">" + geometry(10, 10, 150, 70) +
                           prop("buttonID", "string", "m1") + prop("text", "string", "Two lines") +
                           prop("called", "string", "sip:first@10.0.0.1,sip:second@10.0.0.1") + "</widget>\n";
    QVERIFY(Start(plainForm(two)));
    TerminalChannel* channel = ChannelOf(QStringLiteral("m1"));
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("m1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QVERIFY(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first().called.contains("first@"));
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);
    // The first address becomes unavailable while it is being called: the next one is called.
    from = Received();
    QSignalSpy sounds(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested);
    channel->setCalledStatus(P1AddressStatus(1), P1CID(channel->calledListIndex() + 1));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QVERIFY(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).last().called.contains("second@"));
    QVERIFY(!sounds.isEmpty() && sounds.first().at(0).toInt() == 8);
    QVERIFY(m_log.filter(QStringLiteral(" -> deactivate outgoing")).size() == 1);
}

void TestMainHandlers::circularButton_data()
{
    QTest::addColumn<bool>("conference");
    QTest::newRow("plain") << false;
    QTest::newRow("conference") << true;
}

void TestMainHandlers::circularButton()
{
    QFETCH(bool, conference);
    const QByteArray circular = "<widget class=\"ZURVButton\" name=\"all\">" + geometry(10, 100, 150, 70) +
                                prop("buttonID", "string", "all") + prop("text", "string", "All") +
                                "<property name=\"circularList\"><stringlist><string>c1</string><string>c3</string>"
                                "</stringlist></property>" +
                                prop("confCircular", "bool", conference ? "true" : "false") + "</widget>\n";
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + callButton("c3", "Fire", 170, 10) + circular)));
    TerminalChannel* all = ChannelOf(QStringLiteral("all"));
    QVERIFY(all && all->hasCircularList());
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("all")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, 3000));
    QCOMPARE(all->logicState(), ZURV::LogicWSA);
    QStringList called;
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
        called << QString::fromUtf8(sa.called);
    QVERIFY2(called.at(0).contains(QStringLiteral("c1@")) && called.at(1).contains(QStringLiteral("c3@")),
             qPrintable(called.join(QLatin1Char(' '))));
    QCOMPARE(ChannelOf(QStringLiteral("c1"))->confOn(), conference);
    QCOMPARE(ChannelOf(QStringLiteral("c3"))->confOn(), conference);
    // The next click ends the members' calls.
    from = Received();
    QTest::mouseClick(Button(QStringLiteral("all")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ChannelOf(QStringLiteral("c1"))->logicState() != ZURV::LogicWSA; }, 3000));
    QCOMPARE(all->logicState(), ZURV::LogicWSD);
}

void TestMainHandlers::transferAndEavesdrop()
{
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    ZURVButton* c1 = Button(QStringLiteral("c1"));
    ZURVButton* c3 = Button(QStringLiteral("c3"));
    TerminalChannel* first = ChannelOf(QStringLiteral("c1"));
    int from = Received();
    QTest::mouseClick(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    QVERIFY(AnswerUp(4201, from));
    QVERIFY(QTest::qWaitFor([&] { return first->logicState() == ZURV::LogicS; }, 3000));

    // TRANSFER: the call in session is the source, the same button again is refused, another
    // button's address receives the call.
    ui->btTransfer->setCheckable(true);
    // Without a call to transfer the button refuses to switch on.
    ui->btTransfer->setProperty("isActive", true);
    ui->btTransfer->setChecked(true);
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("TRANSFER"));
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    QTest::mouseClick(c1, Qt::LeftButton);
    QCOMPARE(cm->transferSource, first);
    QVERIFY(first->selectedInDesigner());
    QTest::mouseClick(c1, Qt::LeftButton);
    QCOMPARE(sounds.size(), 1);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SP).isEmpty(); }, 3000));
    QVERIFY(ReceivedSince(from, P1_SP).first().contains("c3@10.0.0.1"));
    QVERIFY(!ui->btTransfer->isChecked());
    QVERIFY(!cm->transferSource);
    QVERIFY(!first->selectedInDesigner());

    // EAVESDROP on an idle button activates its eavesdropper child with mode 2.
    ui->btEavesdrop->setCheckable(true);
    ui->btEavesdrop->setChecked(true);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
    QCOMPARE(int(sa.mode), 2);
    QVERIFY(sa.called.contains("c3@10.0.0.1"));
    QVERIFY(!ui->btEavesdrop->isChecked());
    QVERIFY(ChannelOf(QStringLiteral("c3"))->eavesdropperChild);
}

void TestMainHandlers::indirectCallFlashes()
{
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // A call to this position's own address that no button shows.
    P1StatusChannel rec;
    rec.session = 4301;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.caller = "sip:2345@10.0.0.20";
    rec.called = "sip:9000@10.0.0.2";
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY2(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, 3000),
             qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    ZURVButton* button = m_window->indirectCallButtons().first();
    QCOMPARE(button->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    QCOMPARE(button->text(), QStringLiteral("2345"));
    QCOMPARE(button->effectiveButtonKind(), ZURVButton::FixationKind);
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel && channel->alerting());
    QVERIFY(m_log.contains(QStringLiteral("INCOMING CALL: MUTE 0")));
    QVERIFY(!sounds.isEmpty());

    // The answer button lights and btIndirect flashes every 500 ms while the call waits.
    QVERIFY(QTest::qWaitFor([&] { return ui->btIndirect->property("hasIncomingNew").toBool(); }, 3000));
    QVERIFY(ui->btGlobalAnswer->property("hasSessions").toBool());
    QList<bool> phases;
    QElapsedTimer clock;
    clock.start();
    bool last = ui->btIndirect->property("alertOn").toBool();
    QList<qint64> flips;
    while (clock.elapsed() < 1700 && flips.size() < 3) {
        QTest::qWait(20);
        const bool now = ui->btIndirect->property("alertOn").toBool();
        if (now != last)
            flips << clock.elapsed();
        last = now;
    }
    QVERIFY2(flips.size() >= 3, qPrintable(QString::number(flips.size())));
    for (int i = 1; i < flips.size(); ++i)
        QVERIFY(qAbs(flips.at(i) - flips.at(i - 1) - 500) <= 150);
    auto* label = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indAddr"));
    QVERIFY(label && label->property("hasText").toBool());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-indirect-call.png")));
    }

    // The caller gives up: the temporary button goes and the missed call is in the history (3).
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().isEmpty(); }, 3000));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer && !dialer->history()->records.isEmpty());
    QCOMPARE(dialer->history()->records.first().status, 3u);
    QCOMPARE(dialer->history()->records.first().caller, QStringLiteral("sip:2345@10.0.0.20"));
}

void TestMainHandlers::simplexIndirectCall_data()
{
    QTest::addColumn<bool>("silenceWhileCalling");
    QTest::addColumn<bool>("answered");
    QTest::newRow("nothing else going on: answered at once") << false << true;
    QTest::newRow("silenced while a call is in progress") << true << false;
}

void TestMainHandlers::simplexIndirectCall()
{
    QFETCH(bool, silenceWhileCalling);
    QFETCH(bool, answered);
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    const bool sgog = generalSettings.SGOG;
    generalSettings.SGOG = silenceWhileCalling;
    if (silenceWhileCalling) {
        const int from = Received();
        QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
        QVERIFY(AnswerUp(4501, from));
        QVERIFY(QTest::qWaitFor([&] { return ChannelOf(QStringLiteral("c1"))->logicState() == ZURV::LogicS; }, 3000));
    }
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    const int from = Received();
    P1StatusChannel rec;
    rec.session = 4502;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.caller = "sip:SIMPLEX_2345@10.0.0.20";
    rec.called = "sip:9000@10.0.0.2";
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    const bool made = QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, 3000);
    generalSettings.SGOG = sgog;
    QVERIFY2(made, qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    ZURVButton* button = m_window->indirectCallButtons().first();
    QCOMPARE(button->effectiveButtonKind(), ZURVButton::NoFixationKind);
    TerminalChannel* channel = cm->channelForButton(button);
    QCOMPARE(channel->alerting(), !answered);
    QVERIFY(m_log.contains(QStringLiteral("INCOMING CALL: MUTE %1").arg(answered ? 0 : 1)));
    // Answered: an activation of the incoming session with mode 0; silenced: no ring signal.
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    if (!answered) {
        for (const QList<QVariant>& signal : sounds)
            QVERIFY(signal.at(0).toInt() != 11);
    }
}

void TestMainHandlers::radioTransfer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("radioGoneFirst");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("action");
    QTest::newRow("accepted") << QStringLiteral("Да") << false << QByteArray(",") << 176;
    QTest::newRow("refused") << QStringLiteral("Отмена") << false << QByteArray(",-") << 177;
    QTest::newRow("no free radio at acceptance") << QStringLiteral("Да") << true << QByteArray(",-") << 177;
}

void TestMainHandlers::radioTransfer()
{
    QFETCH(QString, answer);
    QFETCH(bool, radioGoneFirst);
    QFETCH(QByteArray, result);
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    QCOMPARE(cm->freeTransferRadios(false).size(), 1);
    TerminalChannel* radio = cm->freeTransferRadios(true).first();
    const QString info = QStringLiteral("17~") + QString::fromLatin1(QByteArray("TWR 118.1").toBase64()) +
                         QStringLiteral("~stbsw");
    int from = Received();
    emit cm->incomingRadioTransfer(QStringLiteral("sip:op2@10.0.0.30"), info, QStringLiteral("t-1"));
    QMessageBox* box = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 3000));
    QVERIFY2(box->text().contains(QStringLiteral("<b>op2@10.0.0.30</b>")), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("<b>TWR 118.1</b>")));
    QCOMPARE(box->informativeText(), QStringLiteral("Принять переадресацию?"));
    if (radioGoneFirst)
        radio->setSubchannelChannelId(0, 55, true);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == answer)
            button->click();
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, 3000));
    const QByteArray sent = ReceivedSince(from, P1_SYS_MSG).last();
    QVERIFY2(sent.contains("RATRMSG|t-1," + info.toUtf8() + result), sent.constData());
    if (result == ",")
        QVERIFY(!sent.contains(info.toUtf8() + ",-"));
    QVERIFY(QTest::qWaitFor([&] { return !Actions(from).isEmpty(); }, 3000));
    QTEST(Actions(from).last(), "action");
    if (answer == QStringLiteral("Да") && !radioGoneFirst) {
        QCOMPARE(radio->rxChannelId(0), 17u);
        QCOMPARE(radio->txChannelId(0), 17u);
        QCOMPARE(radio->title(false, false), QStringLiteral("TWR 118.1"));
        QVERIFY(cm->freeTransferRadios(false).isEmpty());
    }
}

void TestMainHandlers::transferRadiosInPanelOrder()
{
    const QByteArray form = plainForm(emptyRadio("right", 400, 10) + emptyRadio("lowLeft", 10, 300) +
                                      emptyRadio("topLeft", 10, 10) + emptyRadio("lowRight", 400, 300));
    QVERIFY(Start(form));
    QStringList order;
    for (TerminalChannel* channel : m_window->channelManager()->freeTransferRadios(false))
        order << channel->buttonID();
    // Row by row, left to right.
    QCOMPARE(order, QStringList({"topLeft", "right", "lowLeft", "lowRight"}));
}

void TestMainHandlers::offerRadioAndRetransmit()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + PanelForms::radio("r1", "TWR", 101, 10, 200))));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannel* radio = cm->radioChannels(false, true).value(0);
    QVERIFY(radio);
    ui->btRadioTransfer->setCheckable(true);
    ui->btRadioTransfer->setChecked(true);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // No radio chosen yet: the click is refused and the mode stays on.
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
    QCOMPARE(sounds.size(), 1);
    QVERIFY(ui->btRadioTransfer->isChecked());
    m_window->chooseTransferRadio(radio);
    QCOMPARE(ui->btRadioTransfer->property("ratrdest").toString(), radio->radioTransferKey());
    QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, 3000));
    const QByteArray offer = ReceivedSince(from, P1_SYS_MSG).last();
    QVERIFY2(offer.contains("RATRCMD|") && offer.contains("," + radio->radioTransferKey().toUtf8()), offer.constData());
    QVERIFY(!ui->btRadioTransfer->isChecked());
    QCOMPARE(cm->radioTransfers.size(), 1);
    QCOMPARE(cm->radioTransfers.begin().value(), radio);

    // Retransmission: refused while another position retransmits the channel, else announced.
    cm->retranslationStats->channelAddresses.insert(101, {QStringLiteral("10.0.0.7")});
    m_window->toggleRadioRetranslation(radio);
    QCOMPARE(sounds.size(), 2);
    QCOMPARE(int(radio->retranslateMode()), 0);
    cm->retranslationStats->channelAddresses.clear();
    from = Received();
    m_window->toggleRadioRetranslation(radio);
    QVERIFY(radio->retranslateMode() != 0);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, 3000));
    QVERIFY2(ReceivedSince(from, P1_SYS_MSG).last().contains("RETRST|101"), ReceivedSince(from, P1_SYS_MSG).last().constData());
}

void TestMainHandlers::recordLogFormats_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("error ok") << ErrorLogText(5, 0, QStringLiteral("fine")) << "< P1OK: cmd=5 errorcode=0 msg='fine'";
    QTest::newRow("error") << ErrorLogText(6, 3, QStringLiteral("no")) << "< P1Error: cmd=6 errorcode=3 msg='no'";
    P1InfoChannel unknown;
    unknown.session = 9;
    unknown.kind = 30;
    QTest::newRow("unknown info") << SessionInfoLogText(2, unknown) << "< P1SessionInfo: c=2, s=9, code=30<unknown>";
    P1InfoChannel hold;
    hold.session = 9;
    hold.kind = INFO_HOLD;
    hold.hold = 1;
    QTest::newRow("hold info") << SessionInfoLogText(3, hold) << "< P1SessionInfo: c=3, s=9, code=HOLD_INFO, m=1";
    P1InfoChannel button;
    button.kind = INFO_BUTTON_STATUS;
    button.buttonId = 4;
    button.buttonFlags = 4;
    button.colourPresent = true;
    button.r = 255;
    button.b = 16;
    QTest::newRow("button colour") << SessionInfoLogText(1, button)
                                   << "< P1SessionInfo: c=1, s=0, code=BUTTON_STATUS, id=4, flags=4, rgb=#ff0010";
    P1StatusChannel status;
    status.form = 1;
    status.session = 7;
    status.channel = 3;
    status.mediaStatus = 13;
    status.sigStatus = 2;
    status.cause = 16;
    status.caller = QByteArray("sip:1@a\0junk", 12);
    status.called = "sip:2@b";
    status.listen = {1, 2};
    status.talk = {5};
    QTest::newRow("status list kind 1")
        << SessionStatusLogText(4, status)
        << "< P1SessionStatus: c=4, s=7, ch=3, med=(13), sig=Up(2), me=, rc=16, mp=1, mode=0, clr=sip:1@a, cld=sip:2@b, "
           "listen='1,2', talk='5', cdc=:";
    P1StatusChannel mixed = status;
    mixed.form = 2;
    mixed.mediaStatus = 2;
    mixed.mixer = {{11, -3.3f}, {12, 0}};
    mixed.list1 = {{8, 0, 255, 9, 9, 9, 9, 9, 9, 9}};
    QTest::newRow("status list kind 2")
        << SessionStatusLogText(4, mixed)
        << "< P1SessionStatus: c=4, s=7, ch=3, med=Up(2), sig=Up(2), me=, rc=16, mp=2, mode=0, clr=sip:1@a, cld=sip:2@b, "
           "m='11:-3.3,12:0.0', cdc=80:";
    P1StatusAddress address;
    address.address = "sip:3@c";
    address.status = 1;
    address.texts = {{"n", "t", "s", "c"}};
    QTest::newRow("address") << AddressStatusLogText(8, address)
                             << "< P1AddressStatus: c=8, adr=sip:3@c, st=Unavailable(1), note=n, tuple=t, stat=s, cid=c";
}

void TestMainHandlers::recordLogFormats()
{
    QFETCH(QString, line);
    QTEST(line, "expected");
}

void TestMainHandlers::recordsLoggedBeforeManager()
{
    QVERIFY(Start(panel));
    ZURVButton* c1 = Button(QStringLiteral("c1"));
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    const int from = Received();
    QTest::mouseClick(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, 3000));
    // The manager's reaction to the record is the logic state change it logs.
    int recordLine = -1;
    int stateAtRecord = -1;
    const QMetaObject::Connection watch = connect(m_window, &TerminalMain::logWritten, this, [&](const QString& line, int) {
        if (recordLine < 0 && line.startsWith(QStringLiteral("< P1SessionStatus: ")) && line.contains(QStringLiteral("s=4401"))) {
            recordLine = m_log.size();
            stateAtRecord = channel->logicState();
        }
    });
    QVERIFY(AnswerUp(4401, from));
    const bool up = QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, 3000);
    disconnect(watch);
    QVERIFY(up);
    QVERIFY(recordLine >= 0);
    QCOMPARE(stateAtRecord, int(ZURV::LogicWSA));
    QVERIFY(m_log.at(recordLine - 1).contains(QStringLiteral("sig=Up(2)")));
    int stateLine = -1;
    for (int i = 0; i < m_log.size(); ++i)
        if (m_log.at(i).startsWith(QStringLiteral("chanManagerChannelLogicStateChanged(WSA->S)")))
            stateLine = i;
    QVERIFY(stateLine > recordLine - 1);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-button-in-session.png")));
    }
}

void TestMainHandlers::singleRadioToTelephonePatch()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + PanelForms::radio("r1", "TWR", 101, 10, 200))));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    ui->btRadioToTelSingle->setCheckable(true);
    TerminalChannel* tel = ChannelOf(QStringLiteral("c1"));
    TerminalChannel* radio = nullptr;
    for (TerminalChannel* c : cm->radioChannels(false, true))
        if (c->buttonID() == QLatin1String("r1"))
            radio = c;
    QVERIFY(tel && radio);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    auto choose = [&](bool patched) {
        ui->btRadioToTelSingle->setChecked(true);
        m_window->setRadioToTelSingleMode(true);
        QCOMPARE(m_window->rttsState, 1);
        QVERIFY(ui->btRadioToTelSingle->property("add2r2t").toBool());
        // A telephone button is no radio: refused, the state stays.
        m_window->selectRadioToTelSingleChannel(tel);
        QCOMPARE(m_window->rttsState, 1);
        QCOMPARE(sounds.size(), 1);
        sounds.clear();
        m_window->selectRadioToTelSingleChannel(radio);
        if (!patched) {
            QCOMPARE(m_window->rttsState, 2);
            QVERIFY(ui->btRadioToTelSingle->property("add2r2ttel").toBool());
            m_window->selectRadioToTelSingleChannel(tel);
        }
        QCOMPARE(m_window->rttsState, 0);
        // The button goes off right after the choice.
        QTRY_VERIFY(!ui->btRadioToTelSingle->isChecked());
    };
    choose(false);
    QCOMPARE(radio->radioToTelParty, tel);
    QCOMPARE(tel->radioToTelParty, radio);
    QVERIFY(radio->radioToTelSingle() && tel->radioToTelSingle());
    // Choosing a patched radio again ends its patch.
    choose(true);
    QVERIFY(!radio->radioToTelParty && !tel->radioToTelParty);
    QVERIFY(!radio->radioToTelSingle() && !tel->radioToTelSingle());
}

void TestMainHandlers::toolbarIndications()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) +
                            "<widget class=\"ZURVButton\" name=\"c9\">" + geometry(170, 10, 150, 70) +
                            prop("buttonID", "string", "c9") + prop("called", "string", "sip:2345@10.0.0.1") +
                            "</widget>\n")));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    // The hang-up button names the call: a button without text shows the SIP user part.
    m_window->updateGlobalHangupInfo();
    QCOMPARE(ui->btGlobalHangup->text(), QStringLiteral("Отбой"));
    ChannelOf(QStringLiteral("c9"))->setLogicState(ZURV::LogicWSA);
    m_window->updateGlobalHangupInfo();
    QCOMPARE(ui->btGlobalHangup->text(), QStringLiteral("2345"));
    ChannelOf(QStringLiteral("c9"))->setLogicState(ZURV::LogicNone);

    // Incoming-call mute: checked while no incoming-call signal is on.
    CAcousticVoice ring;
    ring.eventId = 12;
    ring.muted = true;
    CAcousticVoice other;
    other.eventId = 3;
    cm->acousticVoices = {ring, other};
    m_window->updateToolbarButtonsState();
    QVERIFY(ui->btIncomingMute->isChecked());
    cm->acousticVoices[0].muted = false;
    m_window->updateToolbarButtonsState();
    QVERIFY(!ui->btIncomingMute->isChecked());

    // Device functions: without devices they are off; a button off the toolbar is left alone.
    ui->btGlobalHandset->setCheckable(true);
    // Checked as a restored state: the toggle itself would refuse it without a handset.
    const bool quiet = ui->btGlobalHandset->blockSignals(true);
    ui->btGlobalHandset->setChecked(true);
    ui->btGlobalHandset->blockSignals(quiet);
    ui->btGlobalHandset->setProperty("tbvis", false);
    ui->btGlobalHandset->setProperty("isActive", true);
    m_window->updateGlobalVexaFunctions();
    QVERIFY(ui->btGlobalHandset->isChecked());
    QVERIFY(ui->btGlobalHandset->property("isActive").toBool());
    ui->btGlobalHandset->setProperty("tbvis", true);
    m_window->updateGlobalVexaFunctions();
    QVERIFY(!ui->btGlobalHandset->isChecked());
    QVERIFY(!ui->btGlobalHandset->property("isActive").toBool());

    // The dialer queue label: 13 pixels per digit, empty text for an empty queue.
    m_window->dialerQueueChanged(12);
    auto* count = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indCnt"));
    QCOMPARE(count->width(), 26);
    QCOMPARE(count->text(), QStringLiteral("12"));
    m_window->dialerQueueChanged(0);
    QVERIFY(count->text().isEmpty());
    QCOMPARE(count->property("hasText").toString(), QStringLiteral("0"));
}

void TestMainHandlers::outgoingRadioTransferAnswer_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    QTest::newRow("taken") << QString() << 176 << QStringLiteral("Переадресация успешно завершена.")
                           << int(QMessageBox::Information);
    QTest::newRow("refused") << QStringLiteral("-") << 177 << QStringLiteral("В переадресации отказано.")
                             << int(QMessageBox::Critical);
}

void TestMainHandlers::outgoingRadioTransferAnswer()
{
    QFETCH(QString, result);
    QVERIFY(Start(plainForm(PanelForms::radio("r1", "TWR", 101, 10, 10))));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = cm->radioChannels(false, true).value(0);
    QVERIFY(radio);
    const int from = Received();
    emit cm->outgoingRadioTransferResult(radio, QStringLiteral("sip:op2@10.0.0.30"), QStringLiteral("101~~"),
                                         QStringLiteral("t-9"), result);
    QMessageBox* box = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, 3000));
    QTEST(box->informativeText(), "message");
    QTEST(int(box->icon()), "icon");
    QCOMPARE(box->text(), QStringLiteral("Переадресация радио."));
    box->close();
    QVERIFY(QTest::qWaitFor([&] { return !Actions(from).isEmpty(); }, 3000));
    QTEST(Actions(from).first(), "action");
    const P1StatisticFix stats = Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)).first();
    QVERIFY2(stats.called.endsWith(") -> sip:op2@10.0.0.30"), stats.called.constData());
}

void TestMainHandlers::idleOperatorAnswersCancel()
{
    m_window = new TerminalMain;
    const int timeout = generalSettings.WndTO;
    generalSettings.WndTO = 1;
    int accepted = 0, rejected = 0, keptRejected = 0;
    QMessageBox* closing = m_window->askConfirmation(
        QStringLiteral("q1"), QString(), [&] { ++accepted; }, [&] { ++rejected; }, false);
    QMessageBox* kept = m_window->askConfirmation(QStringLiteral("q2"), QString(), {}, [&] { ++keptRejected; }, true);
    QCOMPARE(kept->property("lastactiontime").toLongLong(), 0);
    // The operator has been idle longer than the dialog time-out.
    closing->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch() - 5000);
    QPointer<QMessageBox> closingBox = closing;
    m_window->idleTimer();
    QTRY_COMPARE(rejected, 1);
    QCOMPARE(accepted, 0);
    QTRY_VERIFY(closingBox.isNull());
    QVERIFY(kept->isVisible());
    QCOMPARE(keptRejected, 0);
    generalSettings.WndTO = timeout;
}

void TestMainHandlers::logPrefixOfSender()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    {
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()));
    }
    m_window = new TerminalMain;
    emit m_window->channelManager()->LogMsg(QStringLiteral("from the manager"));
    m_window->writeLog(QStringLiteral("written directly"), 8);
    QByteArray all;
    QVERIFY(QTest::qWaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray datagram(int(receiver.pendingDatagramSize()), 0);
            receiver.readDatagram(datagram.data(), datagram.size());
            all += datagram + '\n';
        }
        return all.contains("written directly");
    }, 3000));
    QVERIFY2(all.contains("TCM::from the manager"), all.constData());
    QVERIFY(!all.contains("::written directly"));
}

void TestMainHandlers::toolbarDecorations()
{
    m_window = new TerminalMain;
    QPushButton full(QStringLiteral("A"));
    full.resize(84, 70);
    QPushButton minimal(QStringLiteral("B"));
    minimal.resize(84, 70);
    m_window->addButtonIndicatorLabels(&full, false);
    m_window->addButtonIndicatorLabels(&minimal, true);
    QCOMPARE(full.findChildren<QLabel*>().size(), 4);
    QCOMPARE(minimal.findChildren<QLabel*>().size(), 2);
    QCOMPARE(full.findChild<QLabel*>(QStringLiteral("l"))->geometry(), QRect(66, 4, 16, 16));
    QCOMPARE(full.findChild<QLabel*>(QStringLiteral("tp"))->geometry(), QRect(50, 52, 16, 16));
    m_window->addClickProgress(&full);
    auto* bar = full.findChild<QProgressBar*>();
    QVERIFY(bar && !bar->isVisibleTo(&full));
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(full.property("clicks").toInt(), 0);

    // Panel buttons: by page title first, then by text.
    QPushButton a1(QStringLiteral("Я")), a2(QStringLiteral("А")), b1(QStringLiteral("Б"));
    a1.setProperty("tabTitle", QStringLiteral("А"));
    a2.setProperty("tabTitle", QStringLiteral("А"));
    b1.setProperty("tabTitle", QStringLiteral("Б"));
    QList<QAbstractButton*> buttons = {&b1, &a1, &a2};
    std::sort(buttons.begin(), buttons.end(), TerminalMain::buttonOrderLess);
    QCOMPARE(buttons, QList<QAbstractButton*>({&a2, &a1, &b1}));
}

void TestMainHandlers::panelGeometry_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("name");
    const QString p = QStringLiteral("<property name=\"%1\"><number>%2</number></property>");
    QTest::newRow("position only") << p.arg("x").arg(5) + p.arg("y").arg(7) << QRect(5, 7, 90, 70) << QString();
    QTest::newRow("full") << p.arg("x").arg(5) + p.arg("y").arg(7) + p.arg("w").arg(15) + p.arg("h").arg(10) +
                                 QStringLiteral("<property name=\"button_name\"><string>Tower</string></property>")
                          << QRect(5, 7, 15, 10) << QStringLiteral("Tower");
}

void TestMainHandlers::panelGeometry()
{
    QFETCH(QString, xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<termbutton>") + xml + QStringLiteral("</termbutton>")));
    QTEST(TerminalMain::readGeometryProperties(doc.documentElement()), "rect");
    QTEST(TerminalMain::readConfigProperty(doc.documentElement(), QStringLiteral("button_name")), "name");
}

void TestMainHandlers::hangupAndAnswerFollowCounters()
{
    QVERIFY(Start(panel));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    // Waiting for deactivation counts for hang-up too; an idle panel has nothing to hang up.
    m_window->updateGlobalHangupAndAnswer();
    QVERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
    for (ZURV::ButtonLogicState state : {ZURV::LogicWSA, ZURV::LogicS, ZURV::LogicWSD}) {
        channel->setLogicState(state);
        m_window->updateGlobalHangupAndAnswer();
        QVERIFY2(ui->btGlobalHangup->property("hasSessions").toBool(), qPrintable(QString::number(state)));
        QVERIFY(ui->btGlobalHangupAlarm->property("hasSessions").toBool());
        QVERIFY(!ui->btGlobalAnswer->property("hasSessions").toBool());
    }
    channel->setLogicState(ZURV::LogicNone);
    QTRY_VERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
}

bool TestMainHandlers::Launch(QProcess& gui, const QStringList& arguments)
{
#ifndef TERMINAL_GUI_PATH
    Q_UNUSED(gui) Q_UNUSED(arguments)
    return false;
#else
    const QString program = m_dir->filePath(QStringLiteral("terminal-gui"));
    if (!QFile::exists(program)) {
        if (!QFile::copy(QStringLiteral(TERMINAL_GUI_PATH), program))
            return false;
        QFile::setPermissions(program, QFile::permissions(QStringLiteral(TERMINAL_GUI_PATH)));
        const QDir plugins(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
        for (const QString& name : plugins.entryList({QStringLiteral("*.so")}, QDir::Files))
            QFile::link(plugins.filePath(name), m_dir->filePath(name));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USER"), QStringLiteral("op"));
    env.remove(QStringLiteral("USERNAME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // A private runtime folder: the single-instance lock of this test only.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    gui.setProcessEnvironment(env);
    gui.setProgram(program);
    gui.setArguments(arguments);
    gui.start();
    return gui.waitForStarted();
#endif
}

void TestMainHandlers::restartOfBuiltProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("service mode") << QStringList({"--service"}) << 1 << false;
    QTest::newRow("desktop") << QStringList() << 0 << true;
}

void TestMainHandlers::restartOfBuiltProgram()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QFETCH(QStringList, arguments);
    QFETCH(bool, comesBack);
    QDir(m_dir->path()).mkpath(QStringLiteral("xdg"));
    QProcess gui;
    QVERIFY(Launch(gui, arguments));
    QVERIFY(QTest::qWaitFor([&] { return m_peer->Connections() == 1 && m_peer->WaitFor(P1_PING, 100) >= 0; }, 20000));
    QVERIFY(m_peer->Inject(GuiStatus(0)));
    // The peer's frame leaves its socket only while this event loop runs.
    const bool ended = QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, 20000);
    if (!ended) {
        gui.kill();
        gui.waitForFinished(5000);
    }
    QVERIFY2(ended, gui.readAllStandardError().right(3000).constData());
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QTEST(gui.exitCode(), "exitCode");
    if (comesBack) {
        // The new instance comes up only after the old one let go of its lock.
        QVERIFY2(QTest::qWaitFor([&] { return m_peer->Connections() >= 2 && m_peer->ClientCount() == 1; }, 20000),
                 qPrintable(QString::number(m_peer->Connections())));
        // Close the restarted program.
        QTest::qWait(500);
        QVERIFY(m_peer->Inject(GuiStatus(1)));
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ClientCount() == 0; }, 20000));
    } else {
        QTest::qWait(1500);
        QCOMPARE(m_peer->Connections(), 1);
    }
#endif
}

QTEST_MAIN(TestMainHandlers)
#include "tst_mainhandlers.moc"

TerminalChannel* TestMainHandlers::Device(uint id, const QByteArray& name)
{
    TerminalChannel* device = m_window->channelManager()->createDeviceChannel(id, new QLabel(m_window));
    device->lastStatus.sigStatus = CS_UP;
    device->lastStatus.called = name;
    device->lastStatus.caller = name;
    return device;
}

QMessageBox* TestMainHandlers::VisibleBox() const
{
    for (QMessageBox* box : m_window->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

const QByteArray headsetPanel = plainForm(callButton("c1", "Director", 10, 10) + radio("r1", "TWR", 101, 10, 200),
                                          {{"toolbar", "btDualHeadset=2|btSplit=2|btVexas=2"}});

void TestMainHandlers::dualHeadsetMode()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannel* call = ChannelOf(QStringLiteral("c1"));
    TerminalChannel* radio = cm->radioChannels(true, true).value(0);
    QVERIFY(call && radio);
    const int callListener = call->vexaListener();
    const int radioListener = radio->vexaListener();
    const QStringList radioPtt = radio->vexaPttList();

    // One headset: the mode stays off and the operator is told why.
    Device(7, "Headset_#2");
    int from = Received();
    m_window->setDualHeadsetMode(1);
    QCOMPARE(cm->dualHeadsetMode, 0);
    QMessageBox* box = VisibleBox();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Работа с двумя гарнитурами."));
    box->close();
    QVERIFY(!Actions(from).contains(176));
    QVERIFY(ui->btVexas->isEnabled());

    // The headset at position 1 is headset 1 even when it is found second.
    Device(8, "Headset_#1");
    from = Received();
    m_window->setDualHeadsetMode(1);
    QCOMPARE(cm->dualHeadsetMode, 1);
    QCOMPARE(cm->dualHeadsetFirst, cm->channelById(8));
    QCOMPARE(cm->dualHeadsetSecond, cm->channelById(7));
    QTRY_VERIFY(Actions(from).contains(176));
    QCOMPARE(radio->vexaListener(), 8);
    QCOMPARE(radio->vexaTalker(), 8);
    QCOMPARE(radio->vexaPttList(), QStringList{QStringLiteral("8")});
    QCOMPARE(call->vexaListener(), 7);
    QCOMPARE(call->vexaTalker(), 7);
    QVERIFY(!ui->btVexas->isEnabled());

    m_window->setDualHeadsetMode(2);
    QCOMPARE(radio->vexaListener(), 8);
    QCOMPARE(radio->vexaPttList(), (QStringList{QStringLiteral("8"), QStringLiteral("7")}));
    QCOMPARE(call->vexaListener(), 8);
    QCOMPARE(call->vexaTalker(), 8);

    // A headset unplugged while the button is hidden leaves the mode alone.
    ui->btDualHeadset->hide();
    emit cm->vexaDualHeadsetPresenceChanged(cm->channelById(7), false);
    QCOMPARE(cm->dualHeadsetMode, 2);
    ui->btDualHeadset->show();
    from = Received();
    emit cm->vexaDualHeadsetPresenceChanged(cm->channelById(7), false);
    QCOMPARE(cm->dualHeadsetMode, 0);
    QTRY_VERIFY(Actions(from).contains(177));
    QVERIFY(!cm->dualHeadsetFirst && !cm->dualHeadsetSecond);
    QCOMPARE(call->vexaListener(), callListener);
    QCOMPARE(radio->vexaListener(), radioListener);
    QCOMPARE(radio->vexaPttList(), radioPtt);
    QVERIFY(ui->btVexas->isEnabled());
}

void TestMainHandlers::stereoHeadsetSplitOffer_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("died");
    QTest::addColumn<QString>("answer"); // empty: no question expected
    QTest::addColumn<bool>("checkedAfter");
    QTest::newRow("split not configured") << true << false << false << false << QString() << false;
    QTest::newRow("split button hidden") << false << true << true << true << QString() << true;
    QTest::newRow("connected, yes") << true << true << false << false << QStringLiteral("Да") << true;
    QTest::newRow("connected, cancel") << true << true << false << false << QStringLiteral("Отмена") << false;
    QTest::newRow("connected, split already on") << true << true << true << false << QString() << true;
    QTest::newRow("lost") << true << true << true << true << QString() << false;
}

void TestMainHandlers::stereoHeadsetSplitOffer()
{
    QFETCH(bool, visible);
    QFETCH(bool, configured);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, died);
    QFETCH(QString, answer);
    QVERIFY(Start(headsetPanel));
    const QVector<int> saved = defaultTalkDeviceIds;
    defaultTalkDeviceIds = QVector<int>(64, -1);
    if (configured)
        defaultTalkDeviceIds[4] = 9;
    QCOMPARE(m_window->isSplitConfigured(), configured);
    Ui_TerminalMain* ui = m_window->form();
    ui->btSplit->setVisible(visible);
    const bool blocked = ui->btSplit->blockSignals(true);
    ui->btSplit->setChecked(checkedBefore);
    ui->btSplit->blockSignals(blocked);
    // Both halves of the stereo headset are connected: split can be switched on.
    Device(8, "Headset_#1");
    emit m_window->channelManager()->vexaStereoHeadsetDied(Device(9, "Headset_#5"), died);
    QMessageBox* box = VisibleBox();
    if (answer.isEmpty()) {
        QVERIFY(!box);
    } else {
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Подключена стереогарнитура"));
        QCOMPARE(box->informativeText(), QStringLiteral("Активировать режим СПЛИТ?"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer)
                button->click();
    }
    defaultTalkDeviceIds = saved;
    QTEST(ui->btSplit->isChecked(), "checkedAfter");
}

void TestMainHandlers::selcalSwitchedInRadioParameters_data()
{
    QTest::addColumn<int>("rx");
    QTest::addColumn<int>("tx");
    QTest::addColumn<int>("calledStatus");
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("shown");
    QTest::newRow("both sides mixed") << int(ZURV::LogicM) << int(ZURV::LogicM) << 0 << false << true;
    QTest::newRow("receive only") << int(ZURV::LogicM) << int(ZURV::LogicNone) << 0 << false << false;
    QTest::newRow("unavailable") << int(ZURV::LogicM) << int(ZURV::LogicM) << 1 << false << false;
    QTest::newRow("open for the radio") << int(ZURV::LogicM) << int(ZURV::LogicM) << 0 << true << false;
}

void TestMainHandlers::selcalSwitchedInRadioParameters()
{
    QFETCH(int, rx);
    QFETCH(int, tx);
    QFETCH(int, calledStatus);
    QFETCH(bool, openBefore);
    QVERIFY(Start(headsetPanel));
    TerminalChannel* radio = m_window->channelManager()->radioChannels(true, true).value(0);
    QVERIFY(radio);
    radio->setLogicStateRx(ZURV::ButtonLogicState(rx));
    radio->setLogicStateTx(ZURV::ButtonLogicState(tx));
    radio->setCalledStatus(P1AddressStatus(calledStatus), 0);
    auto* selcaller = m_window->findChild<Selcaller*>();
    QVERIFY(selcaller);
    if (openBefore) {
        selcaller->setChannel(radio);
        selcaller->show();
        QVERIFY(radio->selcalOn());
    }
    m_window->onSelcalSwitched(nullptr);
    QCOMPARE(selcaller->isVisible(), openBefore);
    m_window->onSelcalSwitched(radio);
    QFETCH(bool, shown);
    QCOMPARE(selcaller->isVisible(), shown);
    if (shown)
        QCOMPARE(selcaller->channel(), radio);
    QCOMPARE(radio->selcalOn(), shown);
}

void TestMainHandlers::instructorPtt_data()
{
    QTest::addColumn<bool>("device");
    QTest::addColumn<int>("event");
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<bool>("on");
    QTest::newRow("no device") << false << 0 << QByteArray("\x01", 1) << false;
    QTest::newRow("ptt pressed") << true << 0 << QByteArray("\x03\x00\x00\x00", 4) << true;
    QTest::newRow("ptt released") << true << 0 << QByteArray("\x02\x00\x00\x00", 4) << false;
    QTest::newRow("indicator event") << true << 1 << QByteArray("\x01\x00\x0a\x05", 4) << false;
    QTest::newRow("no values") << true << 0 << QByteArray() << false;
}

void TestMainHandlers::instructorPtt()
{
    QFETCH(bool, device);
    QFETCH(int, event);
    QFETCH(QByteArray, values);
    m_window = new TerminalMain;
    TerminalChannel* headset = nullptr;
    if (device) {
        headset = Device(8, "Headset_#1");
        P1MSGDevCtlInfo info;
        info.device = "Headset_#1";
        info.event = quint8(event);
        info.values = values;
        headset->setDevCtlInfo(info);
    }
    QTEST(m_window->isInstructorPttOn(headset), "on");
}

void TestMainHandlers::acousticSignalSettingsChanged()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    CAcousticVoice ring;
    ring.eventId = 12;
    CAcousticVoice confirmation;
    confirmation.eventId = 3;
    cm->acousticVoices = {ring, confirmation};
    m_window->updateToolbarButtonsState();
    QVERIFY(!ui->btIncomingMute->isChecked());
    const bool nac = generalSettings.NAC;
    const bool nacr = generalSettings.NACR;

    // The press confirmation's telephone flag is the "NAC" switch.
    confirmation.level = 0.5f;
    confirmation.mutedG = true;
    emit m_window->findChild<cvoiceselector*>()->AcousticLevelChanged(confirmation);
    QCOMPARE(cm->acousticVoices.at(1).level, 0.5f);
    QVERIFY(cm->acousticVoices.at(1).mutedG);
    QVERIFY(!generalSettings.NAC);
    QVERIFY(generalSettings.NACR);

    // Muting the only incoming-call signal shows the mute on the toolbar.
    ring.muted = true;
    ring.preferred = true;
    emit m_window->findChild<cvoiceselector*>()->AcousticLevelChanged(ring);
    QVERIFY(cm->acousticVoices.at(0).muted);
    QVERIFY(cm->acousticVoices.at(0).preferred);
    QVERIFY(ui->btIncomingMute->isChecked());
    generalSettings.NAC = nac;
    generalSettings.NACR = nacr;
}

void TestMainHandlers::reserveFollowsGuiLoading()
{
    QVERIFY(Start(headsetPanel));
    auto logged = [this](const QString& text) {
        for (const QString& line : qAsConst(m_log))
            if (line.contains(text))
                return true;
        return false;
    };
    // Ready after the first load: no group configured, so the position is ActiveNone.
    QVERIFY2(logged(QStringLiteral("ReserveMan: setGuiReady(true) saved=-1 -> 2 -> 2 (manager not configured)")),
             qPrintable(m_log.join(QLatin1Char('\n'))));
    QVERIFY(logged(QStringLiteral("ReserveMan: status ActiveNone -> ActiveNone FORCED")));
    m_log.clear();
    m_window->setGuiLoading(true);
    QVERIFY(logged(QStringLiteral("ReserveMan: setGuiReady(false) saved=2")));
    m_window->setGuiLoading(true);
    QCOMPARE(m_log.filter(QStringLiteral("setGuiReady")).size(), 1);
    m_window->setGuiLoading(false);
    QVERIFY(logged(QStringLiteral("ReserveMan: setGuiReady(true) saved=2 -> 2 -> 2 (manager not configured)")));
}

void TestMainHandlers::deviceSelectorForToolbarFunction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buttonId");
    QTest::addColumn<uint>("channelId");
    QTest::addColumn<bool>("indirect");
    QTest::newRow("conference") << QStringLiteral("Конференц-связь") << QStringLiteral("{CONFERENCE}") << 0u << false;
    QTest::newRow("indirect calls") << QStringLiteral("Косвенная связь") << QStringLiteral("{INDIRECT_CALL_BUTTON}")
                                    << 33u << true;
}

void TestMainHandlers::deviceSelectorForToolbarFunction()
{
    QFETCH(QString, text);
    QFETCH(QString, buttonId);
    QFETCH(uint, channelId);
    QFETCH(bool, indirect);
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    const int channelsBefore = cm->channelList().size();
    const int from = Received();
    m_window->showDeviceSelectorFor(text, buttonId, channelId, indirect);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector->isVisible());
    TerminalChannel* channel = selector->channel();
    QVERIFY(channel);
    QCOMPARE(channel->buttonID(), buttonId);
    QCOMPARE(channel->indirect, indirect);
    QVERIFY(cm->channelList().contains(channel));
    QVERIFY(selector->windowTitle().endsWith(QStringLiteral(": ") + text));
    QTRY_VERIFY(Actions(from).contains(176));
    // Once the selector lets go of it, the function's stand-in channel is gone again.
    QPointer<TerminalChannel> guarded = channel;
    selector->setChannel(nullptr);
    selector->hide();
    QVERIFY(!cm->channelList().contains(channel));
    QTRY_VERIFY(guarded.isNull());
    QCOMPARE(cm->channelList().size(), channelsBefore);
}

void TestMainHandlers::radioParameters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    QTest::newRow("in session") << int(ZURV::LogicS) << true;
    QTest::newRow("idle") << int(ZURV::LogicNone) << false;
}

void TestMainHandlers::radioParameters()
{
    QFETCH(int, state);
    QVERIFY(Start(headsetPanel));
    TerminalChannel* radio = m_window->channelManager()->radioChannels(true, true).value(0);
    QVERIFY(radio);
    radio->setLogicState(ZURV::ButtonLogicState(state));
    Ui_TerminalMain* ui = m_window->form();
    ui->btFreqRadio->setCheckable(true);
    ui->btFreqRadio->setChecked(true);
    m_window->showRadioParameters(nullptr);
    m_window->showRadioParameters(radio);
    QFETCH(bool, shown);
    QCOMPARE(m_window->findChild<radioFreq*>()->isVisible(), shown);
    QCOMPARE(ui->btFreqRadio->isChecked(), !shown);
}

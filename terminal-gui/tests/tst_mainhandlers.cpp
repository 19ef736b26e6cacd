// The main window's panel widget handlers against the scripted P1 peer: action modes, call
// buttons clicked with the mouse, indirect calls, radio transfers, the P1 record log and the
// restart of the built program.
#include <QApplication>
#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUdpSocket>
#include <QUiLoader>
#include <QtTest>

#include "core/stylehelpers.h"
#include "testsupport/textcontrast.h"
#include "testsupport/testmain.h"
#include <memory>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/terminalshared.h"
#include "conference/conferencemanager.h"
#include "conference/conferenceroom.h"
#include "core/terminalstartup.h"
#include "dialer/callhistorystore.h"
#include "devices/cvoiceselector.h"
#include "dialer/dialer.h"
#include "mainwindow/radiotransferinfo.h"
#include "mainwindow/terminalmain.h"
#include "mainwindow/terminalmainform.h"
#include "manager/channelstats.h"
#include "manager/terminalchannelmanager.h"
#include "p1settle.h"
#include "panelforms.h"
#include "protocols/p1/p1eventlog.h"
#include "protocols/p1/p1protocol.h"
#include "devices/cdeviceselector.h"
#include "devices/cdeviceselectorform.h"
#include "gui/clickablelabel.h"
#include "widgets/textslider.h"
#include "devices/voiceeventselector.h"
#include "devices/devicetester.h"
#include "alarms/alarmerincoming.h"
#include "alarms/emergencymenu.h"
#include "saoalarmlist.h"
#include "manager/operativesetup.h"
#include "radio/radiofreq.h"
#include "radio/selcaller.h"
#include "radio/shortdoc.h"
#include "testsupport/eventwait.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/logreceiver.h"
#include "windowtestfolder.h"
#include "zurvbutton.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostation.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;
using namespace PanelForms;

namespace {

// Serialises a record as the peer sends it, under the given cid. The tests pass the cid of a
// command they answer, or 0 for a status that arrives on its own, such as an incoming call.
template <typename Record>
QByteArray Frame(quint32 cid, const Record& rec)
{
    // The head is changed in a copy, so a test can keep one status record, alter its state and
    // frame it again under another cid without the earlier cid sticking to it.
    Record r = rec;
    r.head.cid = cid;
    QByteArray packet;
    r.Write(packet);
    return packet;
}

// Reads each frame as the wanted record type and drops the frames that type refuses. The result
// can therefore be shorter than the input, and an index in it need not match an index in the
// frames; the order is kept.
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

using P1Records::incomingCall;

// Builds the status indicator with which the peer steers the built program in
// restartOfBuiltProgram: kind 0 makes it end, and in a desktop run come back, while kind 1 closes
// the restarted program.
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
const QByteArray panel = plainForm(callButton("c1", "Director", 10, 10) + noFixationButton("c2", "Tower line", 170, 10) +
                                       callButton("c3", "Fire", 330, 10) + emptyRadio("rfree", 10, 200),
                                   {{"toolbar", "btTransfer=2|btEavesdrop=2|btIndirect=2"}});

} // namespace

// Drives a real main window in the test's own process, with a scripted peer in place of the
// server. A typical test starts the window on a form, takes the peer's frame count as a mark,
// clicks a widget, and then looks at the frames, log lines and channel states that follow the
// mark. The built program runs as a separate process only in restartOfBuiltProgram.
class TestMainHandlers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order they are declared. A slot ending in _data fills
    // the table for the slot of the same name without that ending, and init and cleanup run around
    // every row of such a table, so rows share no window, peer or settings folder.
    void initTestCase();
    void init();
    void cleanup();
    void modePriority_data();
    void modePriority();
    void uncheckKeepsToggleHandlersQuiet();
    void callButtonClicks();
    void pressAndHoldButton();
    void halfDuplexKeepsEarlyRelease();
    void halfDuplexIncomingCallTalksOnPress();
    void unavailableCallsNextAddress();
    void circularButton_data();
    void circularButton();
    void circularIntrusionFollowsTheButton();
    void transferAndEavesdrop();
    void indirectCallFlashes();
    void gatewayCallFindsAgentButton_data();
    void gatewayCallFindsAgentButton();
    void indirectKeyTakesConfiguredSilence();
    void answeredCallRecordedOnce();
    void transferredCallNamesReferrer();
    void indirectCallWaitsInDialerQueue();
    void missedMarkLeavesTheScreen_data();
    void missedMarkLeavesTheScreen();
    void simplexIndirectCall_data();
    void simplexIndirectCall();
    void radioTransfer_data();
    void radioTransfer();
    void transferRadiosInPanelOrder();
    void offerRadioAndRetransmit();
    void relayIgnoresOwnTransmission();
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
    // ---- device and signal dialogs ----
    void deviceSelectorChoices();
    void deviceSelectorSizing_data();
    void deviceSelectorSizing();
    void deviceSelectorIncomingSignal();
    void indirectDevicesHandedOver();
    void alarmConfirmationLog();
    void alarmLogPlaceholders_data();
    void alarmLogPlaceholders();
    void emergencyMenuLayout_data();
    void emergencyMenuLayout();
    void emergencyMenuMarksAndCalls();
    void positionSetupTestsAndBrightness();
    void positionSetupSpeakerVolume();
    void brightnessMidpoint_data();
    void brightnessMidpoint();
    void acousticSignalSelector();
    void deviceSelectorPttInputs();
    void deviceSelectorTextsTranslated();
    // ---- end of device and signal dialogs ----
    void conferenceRoomAndShortDocumentation();
    void chosenPlaybackLeavesSayAgainKeyDark();
    void trainingIntercomRingsOnItsKey();
    void alarmCallbackShownOnKey();
    void hostOnlyMatch_data();
    void hostOnlyMatch();

private:
    // Gives the form to the peer, builds the window and waits for both the configuration request
    // and the window on the screen. False means that one of these steps ran out of time; tests
    // wrap it in QVERIFY, because what follows dereferences widgets of the loaded panel.
    bool Start(const QByteArray& form);
    // Null when the panel has no such button, for instance for an id missing from the form.
    ZURVButton* Button(const QString& id) const;
    TerminalChannel* ChannelOf(const QString& id) const;
    // Operator actions (STATS flags) and the frames the peer got from index from on.
    QList<int> Actions(int from) const;
    // The mark for the "from" arguments below: taken before an action, it separates the frames
    // that action causes from the older ones. Taken after the action, it could already count the
    // frame the test is waiting for.
    int Received() const { return m_peer->Received().size(); }
    // Picks the frames of one record code; frames of other kinds that arrive between them, such as
    // pings, stay out of the counts.
    QList<QByteArray> ReceivedSince(int from, quint16 code) const;
    // The display controls (SP encoder values) the peer got from index from on.
    QList<P1ControlChannel> DeviceControls(int from) const;
    // Answers the last SA with an Up session status for the session id.
    bool AnswerUp(quint32 session, int from);
    // Starts the built program on the test's folder. It returns false when the build gives no path
    // to the program, a case the calling test skips beforehand.
    bool Launch(QProcess& gui, const QStringList& arguments);
    // An operator device in session under the given device name.
    TerminalChannel* Device(uint id, const QByteArray& name);
    // Opens the position set-up as an operator does, by holding btVexas; null when it stays shut.
    DeviceTester* OpenPositionSetup();
    // The first message box of the window that is on the screen, or null. Boxes that are closed
    // but not yet deleted are still children of the window, hence the look at visibility.
    QMessageBox* VisibleBox() const;

    // The folder for the settings file and the operator setups of one test row. It is released
    // last in cleanup, after the window and the peer that work with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The scripted server side: it hands out the form, keeps the received frames in order and
    // injects records into the window's connection.
    std::unique_ptr<P1ScriptedPeer> m_peer;
    // A guarded pointer, which turns null when the window is deleted. Cleanup can therefore delete
    // through it after a test that failed before a window was built, or that built none.
    QPointer<TerminalMain> m_window;
    // Lines the window logged since Start connected to it. Tests that build a window without Start
    // leave this list empty, and lines written inside the window's constructor are not in it
    // either.
    QStringList m_log;
};

void TestMainHandlers::initTestCase()
{
    initTerminalResources();
}

// Runs before each row. Nothing of the previous row is taken over: the folder, the peer and the
// log begin anew, and the test function itself decides when and how the window is built.
void TestMainHandlers::init()
{
    // First the folder and the peer, then the settings below, since these go into the file
    // prepared here. If this check fails, Qt Test does not run the test function.
    QVERIFY(PrepareWindowTest(m_dir, m_peer));
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    // No operator devices in a test: calls need none.
    settings.setValue(QStringLiteral("Debug/IgnoreHasVexas"), true);
    // The fixture object lives through all tests, so without this a search in the log could find a
    // line from the test before.
    m_log.clear();
}

// Takes things down in the reverse order of their use: the window while its peer still listens,
// then the style sheet, the peer, and the folder at the end.
void TestMainHandlers::cleanup()
{
    // The window goes first: taking the sheet away from a live window restyles every widget.
    delete m_window;
    qApp->setStyleSheet(QString());
    // The peer goes only after the window, so the window's destructor does not run against a
    // connection that has just been cut.
    m_peer.reset();
    m_dir.reset();
}

// Everything the window must find on start-up is set before the event loop runs. The window
// connects by itself and asks for its configuration, so a form or a plug-in path given after the
// waits below would come too late for the first load.
bool TestMainHandlers::Start(const QByteArray& form)
{
    // The peer hands this form out when the window asks for it, so it must be there before the
    // window exists.
    m_peer->SetForm(form);
    // The shipped style sheets: the screenshots show the indications as an operator sees them.
    // Set before the window is built, as the program does: set later, it restyles every widget.
    qApp->setStyleSheet(themeStyleSheet(QString()));
    // Kept in the guarded member, so cleanup deletes it even when a check in the test ends the
    // function early.
    m_window = new TerminalMain;
#ifdef ZEDI_WIDGET_PLUGIN_DIR
    // The form loader needs this folder to create the project's own widget classes named in the
    // form. It is added before the event loop runs, and thus before a configuration can arrive.
    m_window->formLoader()->addPluginPath(QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR));
#endif
    // Direct access to the lines as the window writes them. Because this connection is made first,
    // a slot that a test connects to the same signal later finds the line already stored in m_log.
    connect(m_window, &TerminalMain::logWritten, this, [this](const QString& line, int) { m_log << line; });
    // A ping shows that the connection is up and records are flowing. Without it the longer wait
    // for the configuration would be pointless, so the function gives up here.
    if (m_peer->WaitFor(P1_PING, TestSupport::EventWaitMs) < 0)
        return false;
    // The result is kept and not returned at once, so the window is still set up and shown, and
    // the last line reports both conditions together.
    const bool loaded = QTest::qWaitFor([&] { return m_peer->ConfigurationRequested(); }, TestSupport::ProgramStartMs);
    // The same switch that init wrote to the settings file, now also set on the settings object in
    // memory, after the configuration request has been seen.
    terminalSettings.IgnoreHasVexas = true;
    // A fixed size makes the positions of the form's widgets and the saved pictures comparable
    // from run to run.
    m_window->resize(1280, 800);
    m_window->show();
    return loaded && QTest::qWaitForWindowExposed(m_window);
}

// Looks only inside the panel container. The keys made for indirect calls and the keys of the
// emergency menu are found in other ways, through indirectCallButtons or by object name. With a
// repeated id the first one found wins.
ZURVButton* TestMainHandlers::Button(const QString& id) const
{
    for (ZURVButton* button : m_window->form()->guiContainer->findChildren<ZURVButton*>())
        if (button->buttonID() == id)
            return button;
    return nullptr;
}

// Follows the same way from widget to channel as the window does, so a test sees the channel that
// its click will act on. The id has to exist on the panel.
TerminalChannel* TestMainHandlers::ChannelOf(const QString& id) const
{
    return m_window->channelManager()->channelForButton(Button(id));
}

// Device displays are set through SP records, which also carry file operations and seeks and the
// address of a transfer. Only the encoder value ones are kept, so an empty result means that no
// device was given a new value.
QList<P1ControlChannel> TestMainHandlers::DeviceControls(int from) const
{
    QList<P1ControlChannel> controls;
    for (const P1ControlChannel& rec : Decoded<P1ControlChannel>(ReceivedSince(from, P1_SP)))
        if (rec.param == SP_ENCODER_VALUE)
            controls << rec;
    return controls;
}

// Goes through the peer's list from the mark to its end. A mark equal to the present size gives an
// empty list, which is the normal state right after an action.
QList<QByteArray> TestMainHandlers::ReceivedSince(int from, quint16 code) const
{
    QList<QByteArray> frames;
    // A reference to the peer's own list, taken again at each call. A test that polls in a wait
    // loop thus sees the frames that arrived since the last look.
    const QList<QByteArray>& all = m_peer->Received();
    for (int i = from; i < all.size(); ++i) {
        const QByteArray& frame = all.at(i);
        // The record code sits in the first two bytes, low byte first: bytes 0x34 0x12 read as
        // code 0x1234. The size is compared first, so a frame shorter than a header is passed over
        // instead of being read beyond its end.
        if (frame.size() >= P1HeaderSize && quint16(uchar(frame.at(0)) | (uchar(frame.at(1)) << 8)) == code)
            frames << frame;
    }
    return frames;
}

// The flags of the action records in the order they were sent. Comparing the whole list, as with
// {162}, proves that the action was recorded once and that nothing else was recorded beside it.
QList<int> TestMainHandlers::Actions(int from) const
{
    QList<int> actions;
    for (const P1StatisticFix& rec : Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)))
        actions << rec.flags;
    return actions;
}

// Plays the server's answer to the newest activation after the mark. The session number is chosen
// by the test, which later recognises it in the deactivation. False when there is no activation
// yet, so the callers first wait for one.
bool TestMainHandlers::AnswerUp(quint32 session, int from)
{
    // With several activations after the mark only the last is answered. A test that needs all of
    // them up, such as circularButton, builds the answers itself.
    const QList<QByteArray> activations = ReceivedSince(from, P1_SA);
    if (activations.isEmpty())
        return false;
    P1ActivateChannel sa;
    if (!P1ActivateChannel::Read(activations.last(), sa))
        return false;
    // Channel, caller and called come back unchanged from the activation, and the frame carries
    // its cid, so the window can match the status to the call it is waiting for.
    P1StatusChannel up;
    up.session = session;
    up.channel = sa.channel;
    up.sigStatus = CS_UP;
    up.mediaStatus = CS_UP;
    up.caller = sa.caller;
    up.called = sa.called;
    return m_peer->Inject(Frame(sa.head.cid, up));
}

// Each row checks toolbar buttons, in some cases adds a refer target or a refer group state, and
// names the one mode that must win. An empty mode means that none applies, as with btRefer checked
// alone while a target is already known.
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
    // The same checked button gives two results depending on the group state: 1 still collects and
    // reports REFERGROUP, 3 is finished and lets the transfer through.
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

// Asks the window for its mode with given buttons checked. No peer traffic is needed, so the
// window is built directly and Start is left out.
void TestMainHandlers::modePriority()
{
    QFETCH(QStringList, checked);
    QFETCH(bool, referTarget);
    QFETCH(int, referGroup);
    m_window = new TerminalMain;
    for (const QString& name : checked) {
        auto* button = m_window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        // setChecked has no effect on a button that is not checkable, and whether a toolbar button
        // is depends on the configuration, which is not loaded here.
        button->setCheckable(true);
        // Signals stay blocked during the change, so no toggle handler can react and uncheck
        // another mode button. The test wants combinations that such handlers might not allow.
        const bool blocked = button->blockSignals(true);
        button->setChecked(true);
        button->blockSignals(blocked);
    }
    if (referTarget)
        m_window->channelManager()->referAddress = QStringLiteral("sip:2001@10.0.0.9");
    // Set for every row, zero included, so the mode is computed from a known group state.
    m_window->referGroupMode = referGroup;
    QTEST(m_window->currentButtonMode(), "mode");
    // While saved radio states are replayed no mode is on.
    m_window->skipRxTxStateSaving = true;
    QCOMPARE(m_window->currentButtonMode(), QString());
}

// Switching the other modes off must not look like an operator's action: the buttons change state,
// and their toggled signal stays silent.
void TestMainHandlers::uncheckKeepsToggleHandlersQuiet()
{
    m_window = new TerminalMain;
    Ui_TerminalMain* ui = m_window->form();
    QList<QPushButton*> modes = {ui->btIntrusion, ui->btEavesdrop, ui->btGenerator, ui->btRadioTransfer, ui->btHold};
    // A QSignalSpy is a QObject and cannot be copied, so the list holds shared pointers to the
    // spies.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QPushButton* button : modes) {
        button->setCheckable(true);
        button->setChecked(true);
        // The spy is attached after the button has been checked; otherwise the test's own change
        // would be the first toggle it counts.
        spies << std::make_shared<QSignalSpy>(button, &QPushButton::toggled);
    }
    // The argument is the button to spare. It must still be checked afterwards, which is verified
    // before the loop over the others.
    m_window->uncheckModeButtons(ui->btEavesdrop);
    QVERIFY(ui->btEavesdrop->isChecked());
    for (int i = 0; i < modes.size(); ++i) {
        if (modes.at(i) != ui->btEavesdrop)
            QVERIFY2(!modes.at(i)->isChecked(), qPrintable(modes.at(i)->objectName()));
        // Applies to the spared button as well as to those that went off: neither kind may have
        // sent toggled.
        QCOMPARE(spies.at(i)->size(), 0);
    }
}

// Follows one latching button through a whole call: click, activation, answer, second click,
// deactivation, end of session and history record. Then a second button is refused because its
// address is unavailable.
void TestMainHandlers::callButtonClicks()
{
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    ZURVButton* c1 = Button(QStringLiteral("c1"));
    QVERIFY(c1);
    QCOMPARE(c1->buttonKind(), ZURVButton::FixationKind);

    // Pictures are an optional by-product: without the variable the block is skipped, and the
    // checks after it run just the same.
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-idle-panel.png")));
        TerminalChannel* ringing = ChannelOf(QStringLiteral("c3"));
        // Ringing, the button differs from the idle one.
        const QImage idle = Button(QStringLiteral("c3"))->grab().toImage();
        // Alerting is set on the channel, as an incoming call would do, and the wait ends when the
        // drawn button differs from its idle picture.
        ringing->setAlerting(true);
        QVERIFY(QTest::qWaitFor([&] { return Button(QStringLiteral("c3"))->grab().toImage() != idle; }, TestSupport::EventWaitMs));
        // The picture in the flash phase: the whole button in the ringing colour.
        ZURVButton* fire = Button(QStringLiteral("c3"));
        // The flash phase can change while the window is being grabbed. The picture is accepted
        // only if alertOn holds both before and after the grab; otherwise the loop takes another.
        QPixmap shot;
        QVERIFY(QTest::qWaitFor([&] {
            if (!fire->property("alertOn").toBool())
                return false;
            shot = m_window->grab();
            return fire->property("alertOn").toBool();
        }, TestSupport::EventWaitMs));
        const QImage lit = shot.toImage();
        // The same spot of the button in two coordinate systems: 8 pixels from its left edge at
        // half height, mapped to the window for the large picture and used as it is in the
        // button's own idle picture.
        const QPoint inside = fire->mapTo(m_window, QPoint(8, fire->height() / 2));
        QVERIFY2(lit.pixelColor(inside) != idle.pixelColor(QPoint(8, fire->height() / 2)), qPrintable(lit.pixelColor(inside).name()));
        QVERIFY(shot.save(shots + QStringLiteral("/terminal-gui-ringing-button.png")));
        // Ringing is ended again, so the rest of the test starts from an idle panel whether
        // pictures are taken or not.
        ringing->setAlerting(false);
    }

    // Press and release of a latching button do nothing; the click calls.
    int from = Received();
    QTest::mousePress(c1, Qt::LeftButton);
    // A check that nothing happens needs some time in the event loop; without it a record caused
    // by the press would not have reached the peer yet.
    QTest::qWait(50);
    QCOMPARE(Actions(from), QList<int>());
    QTest::mouseRelease(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // One record for the click, none for the press and the release. The whole list is compared, so
    // an extra record would show.
    QCOMPARE(Actions(from), QList<int>({162}));
    // The action record goes out before the activation.
    const QList<QByteArray>& all = m_peer->Received();
    // Both stay at -1 until a matching frame is found. The comparison after the loop requires the
    // action record to be found and to lie before the activation.
    int statsAt = -1, saAt = -1;
    for (int i = from; i < all.size(); ++i) {
        // The frame has to decode as an action record and also contain the button's text, so an
        // unrelated frame cannot set the position.
        if (statsAt < 0 && !Decoded<P1StatisticFix>({all.at(i)}).isEmpty() && all.at(i).contains("Director"))
            statsAt = i;
        // ReceivedSince returns the activations from index i on. If the first of them equals frame
        // i, then frame i is itself the first activation.
        if (saAt < 0 && ReceivedSince(i, P1_SA).size() && ReceivedSince(i, P1_SA).first() == all.at(i))
            saAt = i;
    }
    QVERIFY(statsAt >= 0 && statsAt < saAt);
    const P1StatisticFix stats = Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)).first();
    QCOMPARE(stats.button, QByteArray("Director"));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
    QVERIFY2(sa.called.contains("c1@10.0.0.1"), sa.called.constData());
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    // The state between the activation and the answer. The button does not go into session by the
    // click alone.
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);

    // The server's answer puts the button in session; the next click ends the call.
    QVERIFY(AnswerUp(4101, from));
    // Changing the state takes a round trip through the peer's socket, so it is awaited. The
    // button is compared right afterwards because it has to show the same state as its channel.
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    QCOMPARE(c1->logicState(), ZURV::LogicS);
    // A new mark: the second click is judged by its own frames, apart from the activation sent
    // before.
    from = Received();
    QTest::mouseClick(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    const P1DeactivateChannel sd = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first();
    // The window returns the session number it learned from the answer, 4101, which shows that the
    // status was tied to this call.
    QCOMPARE(sd.session, 4101u);
    QCOMPARE(int(sd.releaseCause), 16);
    QCOMPARE(Actions(from), QList<int>({162}));
    // The server's end of the session makes the answered outgoing call a history record (4).
    {
        P1StatusChannel down;
        // The session is ended with the numbers and addresses of the activation, so the window
        // finds the channel by them and files the record under the button's text.
        down.session = 4101;
        down.channel = sa.channel;
        down.sigStatus = CS_DESTROYED;
        down.mediaStatus = CS_DESTROYED;
        down.cause = 16;
        down.caller = sa.caller;
        down.called = sa.called;
        QVERIFY(m_peer->Inject(Frame(sa.head.cid, down)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
        auto* dialer = m_window->findChild<Dialer*>();
        // The newest history record is the first in the list. The list is checked for emptiness
        // before first() is taken from it.
        QVERIFY(dialer && !dialer->history()->records.isEmpty());
        const CallHistoryRecord& record = dialer->history()->records.first();
        QCOMPARE(record.status, 4u);
        QVERIFY2(record.called.contains(QStringLiteral("c1@10.0.0.1")), qPrintable(record.called));
        QCOMPARE(record.display, QStringLiteral("Director"));
    }

    // An unavailable called party: refused with signal 4, nothing activated.
    ZURVButton* c3 = Button(QStringLiteral("c3"));
    ChannelOf(QStringLiteral("c3"))->setCalledStatus(P1AddressStatus(1), 0);
    // Attached after the first call, so it counts only the signals that the refused click causes.
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    // The refused click still leaves an action record. Waiting for it proves that the click was
    // handled before the absence of an activation is judged.
    QVERIFY(QTest::qWaitFor([&] { return Actions(from).size() == 1; }, TestSupport::EventWaitMs));
    QTest::qWait(100);
    QVERIFY(ReceivedSince(from, P1_SA).isEmpty());
    // Exactly one signal, and its first argument is the event number 4. transferAndEavesdrop
    // relies on the same number to tell a refusal from a plain key click.
    QCOMPARE(sounds.size(), 1);
    QCOMPARE(sounds.at(0).at(0).toInt(), 4);
    QVERIFY(m_log.contains(QStringLiteral("GUI: clicked 'Fire'")));
}

// On this kind of key the press calls and the release hangs up. The action flags differ from those
// of a latching button: 160 for the press and 161 for the release, where a click gives 162.
void TestMainHandlers::pressAndHoldButton()
{
    QVERIFY(Start(panel));
    ZURVButton* c2 = Button(QStringLiteral("c2"));
    TerminalChannel* channel = ChannelOf(QStringLiteral("c2"));
    QVERIFY(c2 && channel);
    // A click with no mode on does nothing on a press-and-hold button.
    int from = Received();
    // The signal is emitted directly. A real mouse click would include a press, and the press
    // alone already starts a call on this key.
    emit c2->buttonClicked();
    QTest::qWait(50);
    QCOMPARE(Actions(from), QList<int>());

    QTest::mousePress(c2, Qt::LeftButton);
    // The mark from before the stray click is still used here, so the comparison after it also
    // covers that click: one record of flag 160 in total.
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QCOMPARE(Actions(from), QList<int>({160}));
    QVERIFY(AnswerUp(4102, from));
    // The release comes only after the session is up. A half-duplex key released earlier behaves
    // differently, as halfDuplexKeepsEarlyRelease shows.
    QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    from = Received();
    QTest::mouseRelease(c2, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    // The first record after the mark belongs to the release; the deactivation names the session
    // the peer gave in its answer.
    QCOMPARE(Actions(from).first(), 161);
    QCOMPARE(Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first().session, 4102u);
}

// With the half-duplex property a short tap is enough to start the call: the early release does
// not end it, and the channel goes on waiting for the answer.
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
    // Makes sure the form's property reached the channel. Without it the rest would test an
    // ordinary press-and-hold key.
    QVERIFY(channel->halfduplex());
    const int from = Received();
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // The press leaves this mark on the button. It tells the first press, which sets the call up,
    // from later ones, and the early release below uses it up.
    QVERIFY(button->property("firstpress").toBool());
    // Released before the server answered: the call is kept.
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(m_log.contains(QStringLiteral("Halfduplex got a chance!")));
    // The property has to be gone and not merely false, so isValid is tested.
    QVERIFY(!button->property("firstpress").isValid());
    // Time for a deactivation to arrive, if one was wrongly sent; only then does its absence mean
    // something.
    QTest::qWait(100);
    QVERIFY(ReceivedSince(from, P1_SD).isEmpty());
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);
}

// An incoming call answered on a half-duplex key is talked on as the key's own calls are: a press
// puts the key's microphone into the call and takes the call off its listener, the release gives
// it back.
void TestMainHandlers::halfDuplexIncomingCallTalksOnPress()
{
    // The form gives the key a listener, device 8, and a talker, device 7. The two differ, so each
    // mix record below tells which direction it concerns.
    const QByteArray half = "<widget class=\"ZURVButton\" name=\"h2\">" + geometry(10, 10, 150, 70) +
                            prop("buttonID", "string", "h2") + prop("text", "string", "Half") +
                            prop("called", "string", "sip:h2@10.0.0.1") +
                            prop("buttonKind", "enum", "ZURVButton::NoFixationKind") +
                            prop("halfduplex", "bool", "true") + prop("vexaListener", "number", "8") +
                            prop("vexaTalker", "number", "7") + "</widget>\n";
    QVERIFY(Start(plainForm(half, {{"general", "DefaultAON=sip:9000@10.0.0.2"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    // The manager finds a device by its session number. Headset 7 is given session 7007 and
    // speaker 8 session 7008; these are the numbers that show up in the mix records.
    cm->sessionChannels.insert(7007, Device(7, "Headset_#1"));
    cm->sessionChannels.insert(7008, Device(8, "Speaker_#2"));
    ZURVButton* button = Button(QStringLiteral("h2"));
    TerminalChannel* key = ChannelOf(QStringLiteral("h2"));
    QVERIFY(key->halfduplex());
    int from = Received();
    // The called address equals the DefaultAON of the form, so this is a call to the position
    // itself, and its caller is the address on the key.
    QVERIFY(m_peer->Inject(Frame(0, incomingCall(4501, "sip:h2@10.0.0.1", "sip:9000@10.0.0.2"))));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // The same session number as in the incoming call: the position's activation is an answer to
    // session 4501, and the server confirms that session.
    QVERIFY(AnswerUp(4501, from));
    QVERIFY(QTest::qWaitFor([&] { return key->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    // Each mix of the call with a device, as (session, entry, operation).
    const auto text = [](const QList<QList<quint32>>& list) {
        // Formats the mixes for failure messages and for the search below. A mix from headset
        // session 7007 reads "7007>4501 op 1".
        QStringList out;
        for (const QList<quint32>& m : list)
            out << QStringLiteral("%1>%2 op %3").arg(m.value(0)).arg(m.value(1)).arg(m.value(2));
        return out.join(QStringLiteral(", "));
    };
    const auto mixes = [&](int since) {
        // Keeps a mix when exactly one side is the call. The inequality of the two comparisons is
        // an exclusive or, so mixes between two devices, and a mix of the call with itself, are
        // left out.
        QList<QList<quint32>> found;
        for (const P1MuxChannel& m : Decoded<P1MuxChannel>(ReceivedSince(since, P1_MUX)))
            for (const P1MuxEntry& e : m.entries)
                if ((m.session == 4501u) != (e.session == 4501u))
                    found << QList<quint32>{m.session, e.session, m.operation};
        return found;
    };
    // The answer's own mix first: the listener hears the call, the key talks only when pressed.
    QVERIFY(QTest::qWaitFor([&] { return mixes(from).contains(QList<quint32>({4501, 7008, 0})); },
                            TestSupport::EventWaitMs));
    // The text "7007>" would mean that the headset is a source, that is, that the operator could
    // be heard before pressing the key.
    QVERIFY2(!text(mixes(from)).contains(QStringLiteral("7007>")), qPrintable(text(mixes(from))));
    // Lets the outstanding traffic of the answer finish, so a late mix of the set-up is not
    // counted for the first press.
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    // Both mixes have to appear after the mark, in either order.
    const auto waitFor = [&](int since, const QList<quint32>& a, const QList<quint32>& b) {
        return QTest::qWaitFor([&] { return mixes(since).contains(a) && mixes(since).contains(b); },
                               TestSupport::EventWaitMs);
    };
    // The second round starts from what the first release left behind. It fails if the release
    // does not put the listener back or leaves the microphone in the call.
    for (int round = 0; round < 2; ++round) {
        from = Received();
        QTest::mousePress(button, Qt::LeftButton);
        // The press brings two changes: operation 1 adds the headset to the call, and operation 2
        // takes the call off the speaker.
        QVERIFY2(waitFor(from, {7007, 4501, 1}, {4501, 7008, 2}), qPrintable(text(mixes(from))));
        from = Received();
        QTest::mouseRelease(button, Qt::LeftButton);
        // The release is the mirror image: the call goes to the speaker again, and the headset
        // leaves the call.
        QVERIFY2(waitFor(from, {4501, 7008, 1}, {7007, 4501, 2}), qPrintable(text(mixes(from))));
        // Talking ends with the release; the call goes on.
        QVERIFY(ReceivedSince(from, P1_SD).isEmpty());
        // The channel stays in session, so the next press talks on the same call and no new one is
        // set up.
        QCOMPARE(key->logicState(), ZURV::LogicS);
    }
}

// A button with a list of addresses moves on by itself when the address being called is reported
// unavailable, instead of ending the attempt.
void TestMainHandlers::unavailableCallsNextAddress()
{
    // The two addresses stand in one property, separated by a comma. The list index starts at 0,
    // so the first call goes to sip:first.
    const QByteArray two = "<widget class=\"ZURVButton\" name=\"m1\">" + geometry(10, 10, 150, 70) +
                           prop("buttonID", "string", "m1") + prop("text", "string", "Two lines") +
                           prop("called", "string", "sip:first@10.0.0.1,sip:second@10.0.0.1") + "</widget>\n";
    QVERIFY(Start(plainForm(two)));
    TerminalChannel* channel = ChannelOf(QStringLiteral("m1"));
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("m1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first().called.contains("first@"));
    QCOMPARE(channel->logicState(), ZURV::LogicWSA);
    // The first address becomes unavailable while it is being called: the next one is called.
    from = Received();
    QSignalSpy sounds(m_window->channelManager(), &TerminalChannelManager::acousticSignalRequested);
    // The second argument counts the addresses from 1, while calledListIndex counts from 0: with
    // the first address being called, index 0 gives 1.
    channel->setCalledStatus(P1AddressStatus(1), P1CID(channel->calledListIndex() + 1));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).last().called.contains("second@"));
    // The operator hears signal 8 for the change of address; a refused call, as in
    // callButtonClicks, gives signal 4.
    QVERIFY(!sounds.isEmpty() && sounds.first().at(0).toInt() == 8);
    // One line for one abandoned attempt. More lines would mean that the second attempt had been
    // dropped as well.
    QVERIFY(m_log.filter(QStringLiteral(" -> deactivate outgoing")).size() == 1);
}

// One flow, run for a plain circular button and for one that joins its members in a conference;
// confOn of the members is what separates the two.
void TestMainHandlers::circularButton_data()
{
    QTest::addColumn<bool>("conference");
    QTest::newRow("plain") << false;
    QTest::newRow("conference") << true;
}

// A member already in a call is broken into when intrusion is allowed; it follows the circular
// button as every member does.
void TestMainHandlers::circularIntrusionFollowsTheButton()
{
    // The circular button has no address of its own: it lists the ids of other buttons of the
    // panel, and a click on it calls these.
    const QByteArray circular = "<widget class=\"ZURVButton\" name=\"all\">" + geometry(10, 100, 150, 70) +
                                prop("buttonID", "string", "all") + prop("text", "string", "All") +
                                "<property name=\"circularList\"><stringlist><string>c1</string><string>c3</string>"
                                "</stringlist></property></widget>\n";
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + callButton("c3", "Fire", 170, 10) + circular)));
    // Set once the window has loaded its configuration, just before the click that depends on it.
    generalSettings.CircularIntrusion = true;
    // Marks one member as already in a call. Only this member is to be activated with intrusion;
    // c1 is called in the ordinary way.
    Button(QStringLiteral("c3"))->setCalledStatus(AS_OUTGOING_UP, 0);
    TerminalChannel* all = ChannelOf(QStringLiteral("all"));
    const int from = Received();
    QTest::mouseClick(Button(QStringLiteral("all")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    // The settings object is shared by all tests of the program, so the switch goes back as soon
    // as both activations are out.
    generalSettings.CircularIntrusion = false;
    // Both members have the circular button's channel as their owner, the one broken into
    // included. Through this link their states count for the circular button.
    QCOMPARE(ChannelOf(QStringLiteral("c1"))->overridingOwner, all);
    QCOMPARE(ChannelOf(QStringLiteral("c3"))->overridingOwner, all);
    bool intrusion = false;
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
        // The intrusion mode of the activation.
        intrusion = intrusion || (QString::fromUtf8(sa.called).contains(QStringLiteral("c3@")) && sa.mode == 48);
    QVERIFY(intrusion);
}

// Two members, called together, answered together and ended together. The circular button's own
// state follows theirs: waiting, in session, ending, and idle once both are gone.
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
    // One activation for each member. The circular button adds none of its own, so the count is
    // exactly two.
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    QCOMPARE(all->logicState(), ZURV::LogicWSA);
    QStringList called;
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)))
        called << QString::fromUtf8(sa.called);
    // The order of the calls is the order of the ids in circularList, not the order in which the
    // answers come.
    QVERIFY2(called.at(0).contains(QStringLiteral("c1@")) && called.at(1).contains(QStringLiteral("c3@")),
             qPrintable(called.join(QLatin1Char(' '))));
    QCOMPARE(ChannelOf(QStringLiteral("c1"))->confOn(), conference);
    QCOMPARE(ChannelOf(QStringLiteral("c3"))->confOn(), conference);
    // Both members answer: the circular button is in session with them.
    QList<P1StatusChannel> sessions;
    // Increased with each member, so c1 becomes session 4301 and c3 session 4302.
    quint32 session = 4301;
    // AnswerUp replies only to the newest activation. Here each of the two gets its own answer
    // under its own cid.
    for (const P1ActivateChannel& sa : Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA))) {
        P1StatusChannel up;
        up.session = session++;
        up.channel = sa.channel;
        up.sigStatus = CS_UP;
        up.mediaStatus = CS_UP;
        up.caller = sa.caller;
        up.called = sa.called;
        QVERIFY(m_peer->Inject(Frame(sa.head.cid, up)));
        // Kept, so the same records can be sent again with the destroyed state at the end.
        sessions << up;
    }
    QVERIFY(QTest::qWaitFor([&] { return all->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(m_window->form()->guiContainer->grab().save(
            shots + QStringLiteral("/terminal-gui-circular-in-session-%1.png").arg(conference ? "conference" : "plain")));
    }
    // The next click ends the members' calls; once they are gone the button is idle again.
    from = Received();
    QTest::mouseClick(Button(QStringLiteral("all")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SD).size() == 2; }, TestSupport::EventWaitMs));
    // Between the click and the server's confirmation the button is in its ending state, and both
    // deactivations have already gone out.
    QCOMPARE(all->logicState(), ZURV::LogicWSD);
    // Each record is taken by value: the changes below must not reach the stored list.
    for (P1StatusChannel gone : qAsConst(sessions)) {
        gone.sigStatus = CS_DESTROYED;
        gone.mediaStatus = CS_DESTROYED;
        gone.cause = 16;
        QVERIFY(m_peer->Inject(Frame(0, gone)));
    }
    QVERIFY(QTest::qWaitFor([&] { return all->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
    // The link from the member to the circular button is removed, so the next click on c1 alone is
    // again an ordinary call.
    QCOMPARE(ChannelOf(QStringLiteral("c1"))->overridingOwner, nullptr);
}

// Two toolbar modes in a row. A transfer needs two clicks, the call in session first and the
// target second. An eavesdrop needs one click, and a second one under the same mode ends it.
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
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(4201, from));
    QVERIFY(QTest::qWaitFor([&] { return first->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));

    // TRANSFER: the call in session is the source, the same button again is refused, another
    // button's address receives the call.
    ui->btTransfer->setCheckable(true);
    // Without a call to transfer the button refuses to switch on.
    ui->btTransfer->setProperty("isActive", true);
    // The mode is switched on only after isActive has been set by hand, because the toolbar
    // handler looks at that property before it accepts the button.
    ui->btTransfer->setChecked(true);
    QCOMPARE(m_window->currentButtonMode(), QStringLiteral("TRANSFER"));
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    QTest::mouseClick(c1, Qt::LeftButton);
    // The first click under TRANSFER does not end the call, as it would without a mode: it stores
    // the call as the source and marks the button on the screen.
    QCOMPARE(cm->transferSource, first);
    QVERIFY(first->selectedInDesigner());
    // Cancelling the refer on the toolbar gives the chosen call up (its mark too), and the next
    // click chooses it again; the toolbar's own cancel plays no refusal.
    ui->btRefer->click();
    ui->btRefer->click();
    QVERIFY(!ui->btRefer->isChecked());
    // Giving the transfer up has to clear both the stored source and the mark. If one of them
    // stayed, the next click would be taken for the choice of the target.
    QVERIFY(!cm->transferSource);
    QVERIFY(!first->selectedInDesigner());
    for (const QList<QVariant>& sound : qAsConst(sounds))
        QVERIFY(sound.at(0).toInt() != 4);
    sounds.clear(); // the toolbar's key clicks
    QTest::mouseClick(c1, Qt::LeftButton);
    QCOMPARE(cm->transferSource, first);
    QVERIFY(first->selectedInDesigner());
    QTest::mouseClick(c1, Qt::LeftButton);
    // The third click hits the source itself. It is refused with a single signal, and the source
    // stays chosen for the next click.
    QCOMPARE(sounds.size(), 1);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SP).isEmpty(); }, TestSupport::EventWaitMs));
    // The transfer goes out as an SP record that carries the target's address. The target is not
    // called by this position, so no activation is expected here.
    QVERIFY(ReceivedSince(from, P1_SP).first().contains("c3@10.0.0.1"));
    // A finished transfer resets the mode button, the source and the mark together, which returns
    // the panel to ordinary calls.
    QVERIFY(!ui->btTransfer->isChecked());
    QVERIFY(!cm->transferSource);
    QVERIFY(!first->selectedInDesigner());

    // EAVESDROP on an idle button activates its eavesdropper child with mode 2.
    ui->btEavesdrop->setCheckable(true);
    ui->btEavesdrop->setChecked(true);
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
    // The button's own channel stays idle. The call is made by a child channel, recognisable by
    // mode 2 in the activation and by eavesdropperChild.
    QCOMPARE(int(sa.mode), 2);
    QVERIFY(sa.called.contains("c3@10.0.0.1"));
    QVERIFY(!ui->btEavesdrop->isChecked());
    TerminalChannel* child = ChannelOf(QStringLiteral("c3"))->eavesdropperChild;
    QVERIFY(child);

    // Answered: the operator listens in and the button shows it; EAVESDROP on it again ends the
    // listening, and the button is free for the next time.
    QVERIFY(AnswerUp(4202, from));
    QVERIFY(QTest::qWaitFor([&] { return child->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    // The button shows the state of its child: this flag follows the child into the session and
    // goes out with it.
    QVERIFY(c3->eavesdropOn());
    // A session whose caller is on the listened host counts as that source, whoever its user;
    // another host does not.
    const auto eavesdropped = [this](const QByteArray& caller) {
        // Only the caller is filled in, since the question is decided by the host part of that
        // address.
        P1StatusChannel status;
        status.caller = caller;
        return m_window->channelManager()->isEavesdroppedSource(status);
    };
    QVERIFY(eavesdropped("sip:c3@10.0.0.1"));
    QVERIFY(eavesdropped("sip:other@10.0.0.1"));
    QVERIFY(!eavesdropped("sip:c3@10.0.0.2"));
    ui->btEavesdrop->setChecked(true);
    // The mark is taken after the mode is on again, so the deactivation found below comes from
    // this click.
    from = Received();
    QTest::mouseClick(c3, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
    const P1DeactivateChannel sd = Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first();
    // The session of the listening child, 4202, and not that of the transferred call, 4201.
    QCOMPARE(sd.session, 4202u);
    P1StatusChannel gone;
    gone.session = 4202;
    gone.sigStatus = CS_DESTROYED;
    // The deactivation's cid is used for the reply, so the end of the session is matched to the
    // command that asked for it.
    QVERIFY(m_peer->Inject(Frame(sd.head.cid, gone)));
    QVERIFY(QTest::qWaitFor([&] { return child->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
    QVERIFY(!c3->eavesdropOn());
    QVERIFY(!eavesdropped("sip:other@10.0.0.1"));
}

void TestMainHandlers::gatewayCallFindsAgentButton_data()
{
    // The trunk name in the caller and the presence of the agent's button are varied separately:
    // both must be there for the call to ring on the button.
    QTest::addColumn<bool>("agentButton");
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QString>("indirectText"); // empty: the call rings on the agent's button
    QTest::newRow("through the agent's trunk") << true << QByteArray("sip:2001@10.0.0.50;resource=TRUNK-E1-1") << QString();
    QTest::newRow("no trunk named") << true << QByteArray("sip:2001@10.0.0.50") << QStringLiteral("Иванов");
    QTest::newRow("no button for the agent") << false << QByteArray("sip:2001@10.0.0.50;resource=TRUNK-E1-1")
                                             << QStringLiteral("Иванов");
}

// A call from an agent through a gateway trunk: its address matches no button, the trunk it came
// over and the agent directory lead to the agent's button, and the agent's name is its caller's.
void TestMainHandlers::gatewayCallFindsAgentButton()
{
    QFETCH(bool, agentButton);
    QFETCH(QByteArray, caller);
    QFETCH(QString, indirectText);
    // The agent's key carries the agent's name where other keys have a SIP address. The address
    // that callButton wrote is replaced in the form text for that.
    QByteArray agent = callButton("ag", "Line 5", 170, 10);
    agent.replace("sip:ag@10.0.0.1", "Иванов");
    const Sections sections = {{"resources", "TRK1|5|10.0.0.50|2|E1:1|gw||31"}, {"agents", "1|0|Иванов|2001|desk|31"}};
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + (agentButton ? agent : QByteArray()), sections)));
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(m_peer->Inject(Frame(0, incomingCall(4311, caller, "sip:9000@10.0.0.2"))));
    // The log line marks the moment when the window has decided where the call belongs. The rest
    // of the test can then look at either outcome.
    QVERIFY2(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("INCOMING CALL: s=4311")).size() == 1; }, TestSupport::EventWaitMs),
             qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    if (indirectText.isEmpty()) {
        TerminalChannel* button = ChannelOf(QStringLiteral("ag"));
        QVERIFY(button);
        QVERIFY(QTest::qWaitFor([&] { return button->alerting(); }, TestSupport::EventWaitMs));
        QVERIFY(m_window->indirectCallButtons().isEmpty());
        // The call itself stays a channel of its own, found by its session. The key rings as its
        // parent, and the caller's name is asked from the call's channel.
        TerminalChannel* incoming = cm->channelBySession(0, 4311);
        QVERIFY(incoming);
        QCOMPARE(incoming->parentChannel, button);
        QCOMPARE(cm->incomingCallerDisplayName(incoming, true), QStringLiteral("Иванов"));
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    // Without a matching key the name still comes from the directory, so the temporary key reads
    // Иванов and not 2001.
    QCOMPARE(m_window->indirectCallButtons().first()->text(), indirectText);
    if (agentButton)
        QVERIFY(!ChannelOf(QStringLiteral("ag"))->alerting());
}

// The maximum silence of the configuration (seconds, kept in milliseconds) reaches the key of an
// incoming call as it is, not scaled a second time.
void TestMainHandlers::indirectKeyTakesConfiguredSilence()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10), {{"general", "MaxSilence=30"}})));
    // The section gives 30 seconds and the setting holds 30 * 1000 = 30000 milliseconds. This is
    // checked first, so a failure below points to the key and not to the loading.
    QCOMPARE(generalSettings.MaxSilence, 30000);
    TerminalChannelManager* cm = m_window->channelManager();
    QVERIFY(m_peer->Inject(Frame(0, incomingCall(4391, "sip:stranger@10.0.0.77", "sip:9000@10.0.0.2"))));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    TerminalChannel* key = cm->channelForButton(m_window->indirectCallButtons().first());
    QVERIFY(key);
    // Scaled twice the value would be 30000000. Equal to the setting means that it was handed on
    // as milliseconds.
    QCOMPARE(key->maxCallSilenceMs(), 30000);
}

// A transferred call shown on a button with two called addresses: the button names who
// transferred it (what follows "|" in the call's called address) and points at the address the
// call came from.
void TestMainHandlers::transferredCallNamesReferrer()
{
    QByteArray button = callButton("c1", "Director", 10, 10);
    // The caller's address is put second in the list, so a button that merely kept its index would
    // point at 0, the wrong address.
    button.replace("sip:c1@10.0.0.1", "sip:c0@10.0.0.3,sip:c1@10.0.0.1");
    QVERIFY(Start(plainForm(button, {{"general", "DefaultAON=sip:9000@10.0.0.2"}})));
    QVERIFY(m_peer->Inject(Frame(0, incomingCall(4331, "sip:c1@10.0.0.1", "sip:9000@10.0.0.2|sip:3000@10.0.0.9"))));
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    QVERIFY(channel);
    QVERIFY(QTest::qWaitFor([&] { return channel->alerting(); }, TestSupport::EventWaitMs));
    QCOMPARE(channel->referrer(), QStringLiteral("sip:3000@10.0.0.9"));
    ZURVButton* shown = Button(QStringLiteral("c1"));
    QTRY_COMPARE(shown->property("buttonDisplayName").toString(), QStringLiteral("3000"));
    // Counted from 0: the caller's address is the second of the two, so index 1.
    QCOMPARE(shown->calledIndex, 1);
}

// A call to a panel button, answered and ended: one history record, an answered incoming one,
// stamped with the answer and not with the end.
void TestMainHandlers::answeredCallRecordedOnce()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10), {{"general", "DefaultAON=sip:9000@10.0.0.2"}})));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);
    // The list may already hold records, so the test compares with the size found here.
    const int before = dialer->history()->records.size();
    P1StatusChannel rec = incomingCall(4321, "sip:c1@10.0.0.1", "sip:9000@10.0.0.2");
    const int from = Received();
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    TerminalChannel* button = ChannelOf(QStringLiteral("c1"));
    // The position takes the call on its button; the peer lets it ring a while before it is up.
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // Leaves a clear gap between the arrival of the call and its answer. A record stamped with the
    // arrival would then lie before the time noted next.
    QTest::qWait(300);
    // Taken just before the answer is injected. Together with the time taken when the button is in
    // session, it encloses the moment of the answer.
    const QDateTime answered = QDateTime::currentDateTime();
    QVERIFY(AnswerUp(4321, from));
    QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    const QDateTime up = QDateTime::currentDateTime();
    QTest::qWait(300); // talks a while
    const QDateTime hangup = QDateTime::currentDateTime();
    // The record of the incoming call is used again with its end state, so session, channel and
    // addresses are the same as before.
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return button->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
    // Waits until the traffic has run dry, so a second record for the same call would already be
    // in the list when it is counted.
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    const QList<CallHistoryRecord>& records = dialer->history()->records;
    QCOMPARE(records.size(), before + 1);
    QCOMPARE(records.first().status, 1u);
    // The stamp has to fall between the two times around the answer, and before the hang-up, which
    // follows 300 ms later.
    QVERIFY2(records.first().time >= answered && records.first().time <= up && records.first().time < hangup,
             qPrintable(records.first().time.toString(Qt::ISODateWithMs)));
}

// A call that no key of the panel shows gets a temporary key, and the toolbar announces it:
// btIndirect flashes and shows the address, and the answer button lights up.
void TestMainHandlers::indirectCallFlashes()
{
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // A call to this position's own address that no button shows.
    P1StatusChannel rec;
    // The record is written out field by field. Its caller matches none of the panel's addresses,
    // which is what makes the call indirect.
    rec.session = 4301;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.caller = "sip:2345@10.0.0.20";
    rec.called = "sip:9000@10.0.0.2";
    // Sent with cid 0, as a message that answers no command.
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY2(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs),
             qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    ZURVButton* button = m_window->indirectCallButtons().first();
    // All these temporary keys carry the same fixed id, so one of them is told from another by its
    // channel and not by its name.
    QCOMPARE(button->buttonID(), QStringLiteral("{INDIRECT_CALL_BUTTON}"));
    QCOMPARE(button->text(), QStringLiteral("2345"));
    // The key latches: a click answers and another click ends. simplexIndirectCall shows the call
    // for which the kind differs.
    QCOMPARE(button->effectiveButtonKind(), ZURVButton::FixationKind);
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel && channel->alerting());
    QVERIFY(m_log.contains(QStringLiteral("INCOMING CALL: MUTE 0")));
    QVERIFY(!sounds.isEmpty());

    // The answer button lights and btIndirect flashes every 500 ms while the call waits.
    QVERIFY(QTest::qWaitFor([&] { return ui->btIndirect->property("hasIncomingNew").toBool(); }, TestSupport::EventWaitMs));
    QVERIFY(ui->btGlobalAnswer->property("hasSessions").toBool());
    QList<bool> phases;
    QElapsedTimer clock;
    // The loop below samples the flash property every 20 ms and notes the time of each change. It
    // leaves after three changes, so the limit matters only when flashing is slow or missing.
    clock.start();
    // The phase at the start is unknown, so only changes against this value count, and the first
    // flip can come at any time up to 500 ms.
    bool last = ui->btIndirect->property("alertOn").toBool();
    QList<qint64> flips;
    // Three flips take 1.5 s; a starved GUI thread gets the time-out scale on top.
    while (clock.elapsed() < TestSupport::ScaledMs(1700) && flips.size() < 3) {
        QTest::qWait(20);
        const bool now = ui->btIndirect->property("alertOn").toBool();
        if (now != last)
            flips << clock.elapsed();
        last = now;
    }
    QVERIFY2(flips.size() >= 3, qPrintable(QString::number(flips.size())));
    // Compares the distances between neighbouring flips, which do not depend on the starting
    // phase. With 500 ms expected, 350 to 650 ms is accepted.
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
    // The call ends without ever having been in session, which is why it becomes a record of
    // status 3 and not of status 1 as in answeredCallRecordedOnce.
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer && !dialer->history()->records.isEmpty());
    QCOMPARE(dialer->history()->records.first().status, 3u);
    QCOMPARE(dialer->history()->records.first().caller, QStringLiteral("sip:2345@10.0.0.20"));
}

// An indirect call waits on the dialer's queue page, counted on btIndirect, and the operator
// finds it there when btIndirect opens the dialer (answering it from there runs against the real
// server in the radio handlers' test).
void TestMainHandlers::indirectCallWaitsInDialerQueue()
{
    // The form names 26 as the indirect channel; the incoming record below uses 0x1a, which is the
    // same number.
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10),
                            {{"toolbar", "btIndirect=2"}, {"indirectchannels", "26"}})));
    Ui_TerminalMain* ui = m_window->form();
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);
    // An empty queue before the call, so the count of 1 afterwards belongs to this call.
    QCOMPARE(dialer->queueEntryCount(), 0);
    P1StatusChannel rec;
    rec.session = 4311;
    rec.channel = 0x1a;
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.hasMode = true;
    rec.caller = "sip:2345@10.0.0.20";
    rec.called = "sip:9000@10.0.0.2";
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    ZURVButton* button = m_window->indirectCallButtons().first();
    // The temporary key lives inside the dialer and not on the panel. The operator therefore sees
    // it only after the dialer has been opened.
    QVERIFY(dialer->isAncestorOf(button));
    QCOMPARE(dialer->queueEntryCount(), 1);
    auto* count = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indCnt"));
    QVERIFY(count);
    // The label is updated through the event loop, a little later than the queue itself, so it is
    // polled.
    QTRY_COMPARE(count->text(), QStringLiteral("1"));

    // btIndirect opens the dialer on its queue page with the waiting call.
    QTest::mouseClick(ui->btIndirect, Qt::LeftButton);
    // Opening takes two steps: first the dialer becomes visible, then the queue page with the key
    // in it.
    QTRY_VERIFY(dialer->isVisible());
    QTRY_VERIFY(button->isVisible());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(dialer->grab().save(shots + QStringLiteral("/dialer-queue-waiting-call.png")));
    }

    // The call ends: its button leaves the queue and the count goes.
    rec.sigStatus = CS_DESTROYED;
    rec.mediaStatus = CS_DESTROYED;
    rec.cause = 16;
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    QTRY_COMPARE(dialer->queueEntryCount(), 0);
    // An empty queue shows an empty text and no zero.
    QTRY_COMPARE(count->text(), QString());

    // A call still waiting when the link drops goes with its channel (ASan watches the button).
    rec.session = 4312;
    // The same record again as a new call, with the cause reset to 0, so nothing of the ended call
    // 4311 is left in it.
    rec.sigStatus = CS_INCOMING;
    rec.mediaStatus = CS_NONE;
    rec.cause = 0;
    QVERIFY(m_peer->Inject(Frame(0, rec)));
    QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
    QPointer<ZURVButton> waiting = m_window->indirectCallButtons().first();
    // Cuts the connection while the key still waits. No end of session will arrive for it, so the
    // window has to clean up on the loss of the link alone.
    m_peer->DropClients();
    // The guarded pointer turns null when the key is really deleted. A key that was merely hidden
    // would keep it set.
    QTRY_VERIFY(waiting.isNull());
    QTRY_COMPARE(dialer->queueEntryCount(), 0);
}

void TestMainHandlers::missedMarkLeavesTheScreen_data()
{
    // Two ways for the operator to take notice of the marks, run through the same checks.
    QTest::addColumn<bool>("hangup");
    QTest::newRow("dialer opened") << false;
    QTest::newRow("hang-up with nothing to end") << true;
}

// Opening the dialer from btIndirect, or a hang-up that ends nothing, clears the missed and
// rejected marks on the screen, not only in the key's properties.
void TestMainHandlers::missedMarkLeavesTheScreen()
{
    QFETCH(bool, hangup);
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10),
                            {{"toolbar", "btIndirect=2|btGlobalHangup=2"}, {"indirectchannels", "26"}})));
    Ui_TerminalMain* ui = m_window->form();
    QPushButton* key = ui->btIndirect;
    // The key gets a style sheet of its own, so the colours are known: blue in the normal state,
    // red with either mark.
    key->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(0, 0, 255); border: none; }"
                                      "QPushButton[missedcalls=\"true\"] { background-color: rgb(255, 0, 0); }"
                                      "QPushButton[rejectedcalls=\"true\"] { background-color: rgb(255, 0, 0); }"));
    // Reads a pixel near the top edge in the middle of the key, from a fresh picture at each call.
    const auto colour = [key] { return key->grab().toImage().pixelColor(key->width() / 2, 3); };
    // Qt does not look at property selectors again when a dynamic property changes, so the helper
    // sets the value and also has the widget polished anew.
    setPropertyAndPolish(key, "missedcalls", true);
    setPropertyAndPolish(key, "rejectedcalls", true);
    // Shows that the marks do turn the key red; otherwise the blue at the end would prove nothing.
    QCOMPARE(colour(), QColor(255, 0, 0));
    if (hangup) {
        // The hang-up button may be hidden, and the mouse click is meant for a visible widget.
        // Nothing is in session, so the click finds no call to end.
        ui->btGlobalHangup->show();
        QTest::mouseClick(ui->btGlobalHangup, Qt::LeftButton);
    } else {
        QTest::mouseClick(key, Qt::LeftButton);
    }
    QVERIFY(!key->property("missedcalls").toBool());
    QVERIFY(!key->property("rejectedcalls").toBool());
    // The properties could be cleared while the old colour stayed. The picture proves that the key
    // was polished again.
    QCOMPARE(colour(), QColor(0, 0, 255));
}

// The two rows differ in the SGOG setting and in whether a call is already in session. Together
// these decide whether the new call is answered at once or waits in silence.
void TestMainHandlers::simplexIndirectCall_data()
{
    QTest::addColumn<bool>("silenceWhileCalling");
    QTest::addColumn<bool>("answered");
    QTest::newRow("nothing else going on: answered at once") << false << true;
    QTest::newRow("silenced while a call is in progress") << true << false;
}

// A caller whose user part starts with SIMPLEX_ gets a press-and-hold key. With nothing else going
// on the call is answered by itself; with the setting on and another call in session it alerts
// without a ring.
void TestMainHandlers::simplexIndirectCall()
{
    QFETCH(bool, silenceWhileCalling);
    QFETCH(bool, answered);
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    // Kept in order to put the shared setting back before the first check that depends on the
    // incoming call.
    const bool sgog = generalSettings.SGOG;
    generalSettings.SGOG = silenceWhileCalling;
    // The silence applies only while another call is going on, so this row first brings c1 into
    // session 4501.
    if (silenceWhileCalling) {
        const int from = Received();
        QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        QVERIFY(AnswerUp(4501, from));
        QVERIFY(QTest::qWaitFor([&] { return ChannelOf(QStringLiteral("c1"))->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
    }
    // Attached after the first call is up, so the sounds of placing it are not counted.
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
    // The result is stored and checked after the setting has been restored, so a failure here does
    // not carry the changed setting into the next test.
    const bool made = QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs);
    generalSettings.SGOG = sgog;
    QVERIFY2(made, qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
    ZURVButton* button = m_window->indirectCallButtons().first();
    QCOMPARE(button->effectiveButtonKind(), ZURVButton::NoFixationKind);
    TerminalChannel* channel = cm->channelForButton(button);
    // An answered call no longer alerts. A silenced one still does, and the key shows it although
    // nothing is heard.
    QCOMPARE(channel->alerting(), !answered);
    // The log shows the decision as a number: 0 for the call that is answered at once, 1 for the
    // silenced one.
    QVERIFY(m_log.contains(QStringLiteral("INCOMING CALL: MUTE %1").arg(answered ? 0 : 1)));
    // Answered: an activation of the incoming session with mode 0; silenced: no ring signal.
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    if (!answered) {
        // Signal 11 must be missing from the signals requested while the call is silenced; signals
        // with other numbers are allowed.
        for (const QList<QVariant>& signal : sounds)
            QVERIFY(signal.at(0).toInt() != 11);
    }
}

// The answer "Да" is not enough by itself. In the third row the only free radio is taken while the
// question is open, and the result is then the same as a refusal: ",-" and action 177.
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

// Another position offers a radio. The operator is asked, and the answer goes back to the sender
// with the transfer's id; on acceptance the free radio place takes the channel over.
void TestMainHandlers::radioTransfer()
{
    QFETCH(QString, answer);
    QFETCH(bool, radioGoneFirst);
    QFETCH(QByteArray, result);
    QVERIFY(Start(panel));
    TerminalChannelManager* cm = m_window->channelManager();
    // The panel has one radio place without channels, rfree, and it is the one that can receive
    // the transfer.
    QCOMPARE(cm->freeTransferRadios(false).size(), 1);
    TerminalChannel* radio = cm->freeTransferRadios(true).first();
    // Three fields separated by "~": the channel number, the title in Base64 and the text stbsw.
    // Base64 keeps a title with spaces or a separator from breaking the fields.
    const QString info = QStringLiteral("17~") + QString::fromLatin1(QByteArray("TWR 118.1").toBase64()) +
                         QStringLiteral("~stbsw");
    int from = Received();
    // The manager's signal is emitted directly, in place of a message from the other position. The
    // last argument is the transfer id that has to come back in the answer.
    emit cm->incomingRadioTransfer(QStringLiteral("sip:op2@10.0.0.30"), info, QStringLiteral("t-1"));
    QMessageBox* box = nullptr;
    // The assignment inside the condition keeps the box that was found; the wait goes on while
    // there is no modal widget or while it is no message box.
    QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, TestSupport::EventWaitMs));
    QVERIFY2(box->text().contains(QStringLiteral("<b>op2@10.0.0.30</b>")), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("<b>TWR 118.1</b>")));
    QCOMPARE(box->informativeText(), QStringLiteral("Принять переадресацию?"));
    // Gives the radio place channel 55 while the question is still open. The free radio therefore
    // has to be looked for again at the moment of acceptance.
    if (radioGoneFirst)
        radio->setSubchannelChannelId(0, 55, true);
    // The button is found by its text, so the row can name the answer as the operator reads it.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == answer)
            button->click();
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, TestSupport::EventWaitMs));
    const QByteArray sent = ReceivedSince(from, P1_SYS_MSG).last();
    // The answer repeats the id and the whole description, followed by "," when the radio was
    // taken and by ",-" when it was not.
    QVERIFY2(sent.contains("RATRMSG|t-1," + info.toUtf8() + result), sent.constData());
    // The accepted form "," is also the beginning of ",-", so contains alone would let a refusal
    // pass for an acceptance.
    if (result == ",")
        QVERIFY(!sent.contains(info.toUtf8() + ",-"));
    QVERIFY(QTest::qWaitFor([&] { return !Actions(from).isEmpty(); }, TestSupport::EventWaitMs));
    QTEST(Actions(from).last(), "action");
    if (answer == QStringLiteral("Да") && !radioGoneFirst) {
        // Both directions get channel 17 from the description, and the place takes over the
        // decoded title. It is then no longer free for another transfer.
        QCOMPARE(radio->rxChannelId(0), 17u);
        QCOMPARE(radio->txChannelId(0), 17u);
        QCOMPARE(radio->title(false, false), QStringLiteral("TWR 118.1"));
        QVERIFY(cm->freeTransferRadios(false).isEmpty());
    }
}

void TestMainHandlers::transferRadiosInPanelOrder()
{
    // The four places are listed in the form in a mixed order, so the expected order can come only
    // from their positions: y = 10 before y = 300, and x = 10 before x = 400 within a row.
    const QByteArray form = plainForm(emptyRadio("right", 400, 10) + emptyRadio("lowLeft", 10, 300) +
                                      emptyRadio("topLeft", 10, 10) + emptyRadio("lowRight", 400, 300));
    QVERIFY(Start(form));
    QStringList order;
    for (TerminalChannel* channel : m_window->channelManager()->freeTransferRadios(false))
        order << channel->buttonID();
    // Row by row, left to right.
    QCOMPARE(order, QStringList({"topLeft", "right", "lowLeft", "lowRight"}));
}

// The sending side of a radio transfer, followed by the retransmission of a radio. Both are
// announced to other positions in SYS_MSG records.
void TestMainHandlers::offerRadioAndRetransmit()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + PanelForms::radio("r1", "TWR", 101, 10, 200))));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    // value(0) gives null for an empty list instead of reading past its end, and the check after
    // it reports the missing radio.
    TerminalChannel* radio = cm->radioChannels(false, true).value(0);
    QVERIFY(radio);
    ui->btRadioTransfer->setCheckable(true);
    ui->btRadioTransfer->setChecked(true);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // No radio chosen yet: the click is refused and the mode stays on.
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
    // The mode is on, but no radio has been chosen, so the click on a telephone button gives one
    // signal and changes nothing.
    QCOMPARE(sounds.size(), 1);
    QVERIFY(ui->btRadioTransfer->isChecked());
    m_window->chooseTransferRadio(radio);
    // The chosen radio is remembered as a key text in a property of the mode button. The offer
    // sent below contains the same key.
    QCOMPARE(ui->btRadioTransfer->property("ratrdest").toString(), radio->radioTransferKey());
    QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, TestSupport::EventWaitMs));
    const QByteArray offer = ReceivedSince(from, P1_SYS_MSG).last();
    QVERIFY2(offer.contains("RATRCMD|") && offer.contains("," + radio->radioTransferKey().toUtf8()), offer.constData());
    QVERIFY(!ui->btRadioTransfer->isChecked());
    // The offer stays on record with its radio until the other side answers, so that the answer
    // can be matched to it.
    QCOMPARE(cm->radioTransfers.size(), 1);
    QCOMPARE(cm->radioTransfers.begin().value(), radio);

    // Retransmission: refused while another position retransmits the channel, else announced.
    cm->retranslationStats->channelAddresses.insert(101, {QStringLiteral("10.0.0.7")});
    // Channel 101 is listed as retransmitted by 10.0.0.7. The request is refused with a second
    // signal, and the mode stays 0.
    m_window->toggleRadioRetranslation(radio);
    QCOMPARE(sounds.size(), 2);
    QCOMPARE(int(radio->retranslateMode()), 0);
    // With the list empty no other position holds the channel, and the same call now succeeds.
    cm->retranslationStats->channelAddresses.clear();
    from = Received();
    m_window->toggleRadioRetranslation(radio);
    QVERIFY(radio->retranslateMode() != 0);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SYS_MSG).isEmpty(); }, TestSupport::EventWaitMs));
    // The announcement names the channel, 101, so that others can enter this position as its
    // holder.
    QVERIFY2(ReceivedSince(from, P1_SYS_MSG).last().contains("RETRST|101"), ReceivedSince(from, P1_SYS_MSG).last().constData());
}

// A relaying radio hears its own transmission: within 200 ms of its own PTT on, its receive
// indication keys no partner; a reception later on does.
void TestMainHandlers::relayIgnoresOwnTransmission()
{
    QVERIFY(Start(plainForm(PanelForms::radio("r1", "TWR", 101, 10, 200) + PanelForms::radio("r2", "APP", 102, 260, 200))));
    TerminalChannelManager* cm = m_window->channelManager();
    const QList<TerminalChannel*> radios = cm->radioChannels(false, true);
    QCOMPARE(radios.size(), 2);
    TerminalChannel* relay = radios.at(0);
    TerminalChannel* partner = radios.at(1);
    // Both radios are put into the state a relay needs: in session, with the transmit side mixed
    // and retransmission on. Bit 2 of the mode confirms the last of these.
    for (TerminalChannel* radio : radios) {
        radio->setLogicState(ZURV::LogicS);
        radio->setLogicStateTx(ZURV::LogicM);
        radio->toggleRetranslateMode(true);
        QVERIFY(radio->retranslateMode() & 2);
    }
    // The reception is signalled on the radio's widget, as the station itself would do it.
    QObject* station = relay->widget;
    for (int round = 0; round < 2; ++round) {
        partner->setProperty("retransFollower", false);
        // Starts the relay's own transmission, so the reception reported right after it falls into
        // the 200 ms in which the radio hears itself.
        cm->pttOn(relay, 0);
        // Invoked by name, since the test holds the station as a plain QObject. The result is
        // checked because a name or argument mismatch shows up only at run time.
        QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, true), Q_ARG(bool, true)));
        QVERIFY(!partner->property("retransFollower").toBool());
        // Ends this first reception, so that the next one is a new start and not the continuation
        // of the old.
        QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, false), Q_ARG(bool, true)));
        // Moves the stored time one second into the past instead of waiting: the next reception
        // then lies well outside the 200 ms.
        relay->radioAlertStartMs -= 1000;
        QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, true), Q_ARG(bool, true)));
        // A real reception keys the partner, which is now the follower. The partner's property is
        // reset at the start of the next round.
        QVERIFY(partner->property("retransFollower").toBool());
        QVERIFY(QMetaObject::invokeMethod(station, "alertingChanged", Q_ARG(bool, false), Q_ARG(bool, true)));
    }
}

// The lines are produced here, while the table is filled, from records built by hand. Each row
// thus holds the finished text and the text it must equal.
void TestMainHandlers::recordLogFormats_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("error ok") << ErrorLogText(5, 0, QStringLiteral("fine")) << "< P1OK: cmd=5 errorcode=0 msg='fine'";
    QTest::newRow("error") << ErrorLogText(6, 3, QStringLiteral("no")) << "< P1Error: cmd=6 errorcode=3 msg='no'";
    P1InfoChannel unknown;
    unknown.session = 9;
    // A kind without a name in the log's table: the line shows the number and <unknown>, so no
    // record goes unreported.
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
    // Red 255 and blue 16 are set and green keeps its default; the line shows them as two hex
    // digits each: ff, 00, 10.
    button.r = 255;
    button.b = 16;
    QTest::newRow("button colour") << SessionInfoLogText(1, button)
                                   << "< P1SessionInfo: c=1, s=0, code=BUTTON_STATUS, id=4, flags=4, rgb=#ff0010";
    P1StatusChannel status;
    status.form = 1;
    status.session = 7;
    status.channel = 3;
    // A status value without a name is written as the bare number in brackets, (13), next to the
    // named Up(2).
    status.mediaStatus = 13;
    status.sigStatus = 2;
    status.cause = 16;
    // The array is 12 bytes long with a zero byte after the first 7. The line shows only
    // "sip:1@a", so the text ends at the zero and the rest stays out.
    status.caller = QByteArray("sip:1@a\0junk", 12);
    status.called = "sip:2@b";
    status.listen = {1, 2};
    status.talk = {5};
    QTest::newRow("status list kind 1")
        << SessionStatusLogText(4, status)
        << "< P1SessionStatus: c=4, s=7, ch=3, med=(13), sig=Up(2), me=, rc=16, mp=0, mode=0, clr=sip:1@a, cld=sip:2@b, "
           "listen='1,2', talk='5', cdc=:";
    P1StatusChannel mixed = status;
    // The form decides which lists the line shows: form 1 prints listen and talk, form 2 prints
    // the mixer entries, even though the copied record still holds the other lists.
    mixed.form = 2;
    mixed.mediaStatus = 2;
    // Levels are printed with one decimal: -3.3 as it is and 0 as 0.0.
    mixed.mixer = {{11, -3.3f}, {12, 0}};
    // The line shows cdc=80, from the first two entries, 8 and 0. The 255 after them ends the
    // list, and the values that follow it are not printed.
    mixed.list1 = {{8, 0, 255, 9, 9, 9, 9, 9, 9, 9}};
    QTest::newRow("status list kind 2")
        << SessionStatusLogText(4, mixed)
        << "< P1SessionStatus: c=4, s=7, ch=3, med=Up(2), sig=Up(2), me=, rc=16, mp=0, mode=0, clr=sip:1@a, cld=sip:2@b, "
           "m='11:-3.3,12:0.0', cdc=80:";
    // A record that carries its mode byte: mp says so, mode is that byte.
    P1StatusChannel moded = mixed;
    moded.hasMode = true;
    moded.mode = 37;
    QTest::newRow("status with its mode byte")
        << SessionStatusLogText(4, moded)
        << "< P1SessionStatus: c=4, s=7, ch=3, med=Up(2), sig=Up(2), me=, rc=16, mp=1, mode=37, clr=sip:1@a, cld=sip:2@b, "
           "m='11:-3.3,12:0.0', cdc=80:";
    P1StatusAddress address;
    address.address = "sip:3@c";
    address.status = 1;
    // The four texts appear under their own names in the order of the array: note, tuple, stat and
    // cid.
    address.texts = {{"n", "t", "s", "c"}};
    QTest::newRow("address") << AddressStatusLogText(8, address)
                             << "< P1AddressStatus: c=8, adr=sip:3@c, st=Unavailable(1), note=n, tuple=t, stat=s, cid=c";
}

// The comparison only; the formatting under test already ran in the data function.
void TestMainHandlers::recordLogFormats()
{
    QFETCH(QString, line);
    QTEST(line, "expected");
}

// The log must show a record before its effect. Read the other way round, a state change would
// seem to come from the record before it.
void TestMainHandlers::recordsLoggedBeforeManager()
{
    QVERIFY(Start(panel));
    ZURVButton* c1 = Button(QStringLiteral("c1"));
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    const int from = Received();
    QTest::mouseClick(c1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // The manager's reaction to the record is the logic state change it logs.
    int recordLine = -1;
    // The channel's state at the moment the record is logged. If the manager had already handled
    // the record, this would be the session state.
    int stateAtRecord = -1;
    // Connected after the slot that Start made, and Qt calls slots in the order of their
    // connection. The line is therefore already in m_log, and the stored size points one past it.
    const QMetaObject::Connection watch = connect(m_window, &TerminalMain::logWritten, this, [&](const QString& line, int) {
        if (recordLine < 0 && line.startsWith(QStringLiteral("< P1SessionStatus: ")) && line.contains(QStringLiteral("s=4401"))) {
            recordLine = m_log.size();
            stateAtRecord = channel->logicState();
        }
    });
    QVERIFY(AnswerUp(4401, from));
    const bool up = QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs);
    // The slot refers to local variables of this function, so it is removed before any check can
    // leave the function.
    disconnect(watch);
    QVERIFY(up);
    QVERIFY(recordLine >= 0);
    // Still waiting for the answer while the record is being written to the log.
    QCOMPARE(stateAtRecord, int(ZURV::LogicWSA));
    // recordLine is the size of the log after the line was added, so the line itself stands at
    // recordLine - 1.
    QVERIFY(m_log.at(recordLine - 1).contains(QStringLiteral("sig=Up(2)")));
    int stateLine = -1;
    // Runs through the whole log without stopping, so the last matching state change is the one
    // compared.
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

// Joins one radio and one telephone. The choice goes through rttsState: 1 waits for a radio, 2 for
// the telephone, 0 is finished. Choosing a radio that is already patched ends the patch and skips
// state 2.
void TestMainHandlers::singleRadioToTelephonePatch()
{
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10) + PanelForms::radio("r1", "TWR", 101, 10, 200))));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    ui->btRadioToTelSingle->setCheckable(true);
    TerminalChannel* tel = ChannelOf(QStringLiteral("c1"));
    TerminalChannel* radio = nullptr;
    // Looks for the radio by its id rather than trusting its place in the list.
    for (TerminalChannel* c : cm->radioChannels(false, true))
        if (c->buttonID() == QLatin1String("r1"))
            radio = c;
    QVERIFY(tel && radio);
    QSignalSpy sounds(cm, &TerminalChannelManager::acousticSignalRequested);
    // One pass through the choice. The argument tells whether the radio is patched already, in
    // which case the first valid choice completes the pass.
    auto choose = [&](bool patched) {
        ui->btRadioToTelSingle->setChecked(true);
        // The handler is called directly after the button is checked, and the state is compared
        // right away.
        m_window->setRadioToTelSingleMode(true);
        QCOMPARE(m_window->rttsState, 1);
        QVERIFY(ui->btRadioToTelSingle->property("add2r2t").toBool());
        // A telephone button is no radio: refused, the state stays.
        m_window->selectRadioToTelSingleChannel(tel);
        QCOMPARE(m_window->rttsState, 1);
        // The refused telephone button gives one signal. The spy is emptied afterwards, so the
        // second pass can count from zero again.
        QCOMPARE(sounds.size(), 1);
        sounds.clear();
        m_window->selectRadioToTelSingleChannel(radio);
        // An unpatched radio moves the choice on to the telephone, and the button shows this with
        // its second property, add2r2ttel.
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
    // The patch is stored on both sides, each channel naming the other, so it can be ended from
    // either one.
    QCOMPARE(radio->radioToTelParty, tel);
    QCOMPARE(tel->radioToTelParty, radio);
    QVERIFY(radio->radioToTelSingle() && tel->radioToTelSingle());
    // Choosing a patched radio again ends its patch.
    choose(true);
    // Both references have to go. One left over would point from an unpatched channel to its
    // former partner.
    QVERIFY(!radio->radioToTelParty && !tel->radioToTelParty);
    QVERIFY(!radio->radioToTelSingle() && !tel->radioToTelSingle());
}

// Several toolbar indications are computed from channel states, signals and devices. The test
// changes the source by hand, calls the matching update function and reads the button.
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
    // With no call there is nobody to name, and the button shows its own caption.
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
    // Signal 12 counts as an incoming-call signal, and signal 3 does not. Signal 3 is not muted
    // here, yet the mute button shows checked.
    cm->acousticSignals = {ring, other};
    m_window->updateToolbarButtonsState();
    QVERIFY(ui->btIncomingMute->isChecked());
    cm->acousticSignals[0].muted = false;
    m_window->updateToolbarButtonsState();
    QVERIFY(!ui->btIncomingMute->isChecked());

    // Device functions: without devices they are off; a button off the toolbar is left alone.
    ui->btGlobalHandset->setCheckable(true);
    // Checked as a restored state: the toggle itself would refuse it without a handset.
    const bool quiet = ui->btGlobalHandset->blockSignals(true);
    ui->btGlobalHandset->setChecked(true);
    ui->btGlobalHandset->blockSignals(quiet);
    // tbvis tells whether the button is on the toolbar. While it is false the update must not
    // touch the button, so the checked state set by hand survives.
    ui->btGlobalHandset->setProperty("tbvis", false);
    ui->btGlobalHandset->setProperty("isActive", true);
    m_window->updateGlobalVexaFunctions();
    QVERIFY(ui->btGlobalHandset->isChecked());
    QVERIFY(ui->btGlobalHandset->property("isActive").toBool());
    ui->btGlobalHandset->setProperty("tbvis", true);
    // The same call with the button on the toolbar: no handset is connected, so the button goes
    // off and becomes inactive.
    m_window->updateGlobalVexaFunctions();
    QVERIFY(!ui->btGlobalHandset->isChecked());
    QVERIFY(!ui->btGlobalHandset->property("isActive").toBool());
    // Two headsets offer the dual-headset mode only while both are connected, as the mode takes them.
    ui->btDualHeadset->setProperty("tbvis", true);
    Device(7, "Headset_#1");
    // The channel is kept in a variable, since its status is changed below to play the headset's
    // disconnection and return.
    TerminalChannel* second = Device(8, "Headset_#2");
    for (int round = 0; round < 2; ++round) {
        // The device stays known to the manager and only its status says that it is gone. Counting
        // known headsets would therefore give a wrong answer.
        second->lastStatus.sigStatus = CS_DESTROYED;
        m_window->updateGlobalVexaFunctions();
        QVERIFY(!ui->btDualHeadset->property("isActive").toBool());
        second->lastStatus.sigStatus = CS_UP;
        m_window->updateGlobalVexaFunctions();
        QVERIFY(ui->btDualHeadset->property("isActive").toBool());
    }

    // The dialer queue label: 13 pixels per digit, empty text for an empty queue.
    m_window->dialerQueueChanged(12);
    auto* count = ui->btIndirect->findChild<QLabel*>(QStringLiteral("indCnt"));
    // Two digits at 13 pixels each make 26.
    QCOMPARE(count->width(), 26);
    QCOMPARE(count->text(), QStringLiteral("12"));
    m_window->dialerQueueChanged(0);
    QVERIFY(count->text().isEmpty());
    // The property is compared as text, "0", the form in which a style sheet selector would see
    // it.
    QCOMPARE(count->property("hasText").toString(), QStringLiteral("0"));
}

// An empty result means that the other position took the radio, and "-" that it refused, matching
// the end of the answer that radioTransfer sees being sent.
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

// The sender learns the outcome in a message box, and the action record keeps it. The row gives
// the text, the icon and the flag for each result.
void TestMainHandlers::outgoingRadioTransferAnswer()
{
    QFETCH(QString, result);
    QVERIFY(Start(plainForm(PanelForms::radio("r1", "TWR", 101, 10, 10))));
    TerminalChannelManager* cm = m_window->channelManager();
    TerminalChannel* radio = cm->radioChannels(false, true).value(0);
    QVERIFY(radio);
    const int from = Received();
    // The signal of the manager is emitted directly, with the radio, the other position, the
    // description and the transfer id, so no second position is needed.
    emit cm->outgoingRadioTransferResult(radio, QStringLiteral("sip:op2@10.0.0.30"), QStringLiteral("101~~"),
                                         QStringLiteral("t-9"), result);
    QMessageBox* box = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }, TestSupport::EventWaitMs));
    QTEST(box->informativeText(), "message");
    QTEST(int(box->icon()), "icon");
    QCOMPARE(box->text(), QStringLiteral("Переадресация радио."));
    // The record is awaited after the box has been closed, so it does not matter whether it is
    // written before or after the operator dismisses the message.
    box->close();
    QVERIFY(QTest::qWaitFor([&] { return !Actions(from).isEmpty(); }, TestSupport::EventWaitMs));
    QTEST(Actions(from).first(), "action");
    const P1StatisticFix stats = Decoded<P1StatisticFix>(ReceivedSince(from, P1_STATS)).first();
    // The action record names the target after an arrow, which ties the entry to the position the
    // radio was offered to.
    QVERIFY2(stats.called.endsWith(") -> sip:op2@10.0.0.30"), stats.called.constData());
}

// A question that the operator leaves alone is answered as a cancel once the time-out has passed.
// The test sets up one box for each case and lets the idle check run once.
void TestMainHandlers::idleOperatorAnswersCancel()
{
    m_window = new TerminalMain;
    // The whole settings object is copied, as load replaces the time-out and the object is shared
    // with the other tests.
    const GeneralSettings saved = generalSettings;
    // One second, as the configuration gives it.
    generalSettings.load(QStringLiteral("WndTO=1"));
    int accepted = 0, rejected = 0, keptRejected = 0, youngRejected = 0;
    // The arguments after the texts are the action for yes, the action for no, and a flag that
    // keeps the box open however long the operator is idle.
    QMessageBox* closing = m_window->askConfirmation(
        QStringLiteral("q1"), QString(), [&] { ++accepted; }, [&] { ++rejected; }, false);
    QMessageBox* kept = m_window->askConfirmation(QStringLiteral("q2"), QString(), {}, [&] { ++keptRejected; }, true);
    QMessageBox* young = m_window->askConfirmation(QStringLiteral("q3"), QString(), {}, [&] { ++youngRejected; }, false);
    // A box that must stay has 0 as its time of last action, which takes it out of the time-out.
    QCOMPARE(kept->property("lastactiontime").toLongLong(), 0);
    // The operator has been idle longer than the dialog time-out on the first box only.
    closing->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch() - 5000);
    // Brought up to the present, so this box is younger than the one-second limit when the check
    // runs.
    young->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch());
    // A box without Cancel gets its OK clicked; one with neither Cancel nor OK stays open.
    const auto oldBox = [&](QMessageBox::StandardButtons buttons) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("old"), buttons);
        // Deletes the box when it closes, so its guarded pointer turns null and tells a closed box
        // from one that is merely hidden.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Five seconds back, against a limit of one second: old enough to be handled by the first
        // check.
        box->setProperty("lastactiontime", QDateTime::currentMSecsSinceEpoch() - 5000);
        box->show();
        return box;
    };
    QPointer<QMessageBox> okOnly = oldBox(QMessageBox::Ok);
    int okClicked = 0;
    connect(okOnly.data(), &QMessageBox::buttonClicked, this, [&] { ++okClicked; });
    QPointer<QMessageBox> closeOnly = oldBox(QMessageBox::Close);
    QPointer<QMessageBox> closingBox = closing;
    // Called directly, so the outcome does not depend on when the window's own timer would run.
    m_window->idleTimer();
    // The cancel counts as a refusal and runs the second action once; the count of acceptances
    // after it must still be 0.
    QTRY_COMPARE(rejected, 1);
    QCOMPARE(accepted, 0);
    QTRY_VERIFY(closingBox.isNull());
    QTRY_COMPARE(okClicked, 1);
    QVERIFY(kept->isVisible());
    QCOMPARE(keptRejected, 0);
    QVERIFY(young->isVisible());
    QCOMPARE(youngRejected, 0);
    // Close is neither Cancel nor OK. The box is as old as the others, yet no button is pressed
    // for the operator.
    QVERIFY(!closeOnly.isNull() && closeOnly->isVisible());
    young->close();
    // This box has no parent window that would delete it, so the test does so itself.
    delete closeOnly;
    generalSettings = saved;
}

// Lines that come from the manager are marked with TCM::, while lines the window writes itself
// have no such prefix. A UDP socket takes the place of the log server.
void TestMainHandlers::logPrefixOfSender()
{
    QUdpSocket receiver;
    QVERIFY(TestSupport::BindLogReceiver(receiver));
    {
        // The inner block ends the life of the settings object, which writes the address to the
        // file before the window is built and reads it.
        QSettings settings(settingsFilePath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MAIN/LogAddress"), QStringLiteral("127.0.0.1:%1").arg(receiver.localPort()));
    }
    m_window = new TerminalMain;
    emit m_window->channelManager()->LogMsg(QStringLiteral("from the manager"));
    m_window->writeLog(QStringLiteral("written directly"), 8);
    QByteArray all;
    // Datagrams are collected until the later of the two messages has come. Each is followed by a
    // line break, so a text cannot be found across the border of two datagrams.
    QVERIFY(QTest::qWaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            // The buffer is made to the size of the waiting datagram; a shorter one would cut the
            // text, as the rest of a datagram is discarded when it is read.
            QByteArray datagram(int(receiver.pendingDatagramSize()), 0);
            receiver.readDatagram(datagram.data(), datagram.size());
            all += datagram + '\n';
        }
        return all.contains("written directly");
    }, TestSupport::EventWaitMs));
    QVERIFY2(all.contains("TCM::from the manager"), all.constData());
    QVERIFY(!all.contains("::written directly"));
}

// Checks the small labels the window puts on toolbar buttons, with positions computed from the
// button's size, and the order in which panel buttons are sorted.
void TestMainHandlers::toolbarDecorations()
{
    m_window = new TerminalMain;
    // The caller's name strip of the indirect key lies along its bottom from the start.
    QPushButton* indirect = m_window->form()->btIndirect;
    QCOMPARE(indirect->findChild<QLabel*>(QStringLiteral("indAddr"))->geometry(),
             QRect(2, indirect->height() - 19, indirect->width() - 4, 18));
    QPushButton full(QStringLiteral("A"));
    full.resize(84, 70);
    QPushButton minimal(QStringLiteral("B"));
    minimal.resize(84, 70);
    m_window->addButtonIndicatorLabels(&full, false);
    m_window->addButtonIndicatorLabels(&minimal, true);
    // The full set has four labels and the minimal one two, on buttons of equal size.
    QCOMPARE(full.findChildren<QLabel*>().size(), 4);
    QCOMPARE(minimal.findChildren<QLabel*>().size(), 2);
    // On a button of 84 x 70 the first label ends 2 pixels before the right edge: 84 - 16 - 2 =
    // 66. The label "tp" lies one label width further left, at 50, and 2 pixels above the bottom:
    // 70 - 16 - 2 = 52.
    QCOMPARE(full.findChild<QLabel*>(QStringLiteral("l"))->geometry(), QRect(66, 4, 16, 16));
    QCOMPARE(full.findChild<QLabel*>(QStringLiteral("tp"))->geometry(), QRect(50, 52, 16, 16));
    m_window->addClickProgress(&full);
    auto* bar = full.findChild<QProgressBar*>();
    // The button has not been shown, so isVisible would be false in any case. isVisibleTo tells
    // whether the bar would appear together with its parent.
    QVERIFY(bar && !bar->isVisibleTo(&full));
    // The bar is full after 10 clicks, the same number that OpenPositionSetup holds btVexas for.
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(full.property("clicks").toInt(), 0);

    // Panel buttons: by page title first, then by text.
    QPushButton a1(QStringLiteral("Я")), a2(QStringLiteral("А")), b1(QStringLiteral("Б"));
    a1.setProperty("tabTitle", QStringLiteral("А"));
    a2.setProperty("tabTitle", QStringLiteral("А"));
    b1.setProperty("tabTitle", QStringLiteral("Б"));
    QList<QAbstractButton*> buttons = {&b1, &a1, &a2};
    // The title decides first: the page А with the texts А and Я comes before the page Б. Sorted
    // by text alone, Б would come between them.
    std::sort(buttons.begin(), buttons.end(), TerminalMain::buttonOrderLess);
    QCOMPARE(buttons, QList<QAbstractButton*>({&a2, &a1, &b1}));
}

// A missing property takes its default: 0 for the position, 90 for the width and 70 for the
// height. A missing name gives an empty text.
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
    // The value is the text of the first child element, whatever nodes it is made of.
    QTest::newRow("value with a comment") << QStringLiteral("<property name=\"button_name\"><string><!-- pos 2 -->Вышка "
                                                            "<![CDATA[<2>]]></string></property>")
                                          << QRect(0, 0, 90, 70) << QStringLiteral("Вышка <2>");
}

// The properties are wrapped in a root element, since a document with several top elements would
// not parse.
void TestMainHandlers::panelGeometry()
{
    QFETCH(QString, xml);
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<termbutton>") + xml + QStringLiteral("</termbutton>")));
    QTEST(TerminalMain::readGeometryProperties(doc.documentElement()), "rect");
    QTEST(TerminalMain::readConfigProperty(doc.documentElement(), QStringLiteral("button_name")), "name");
}

// The hang-up buttons light for calls that the operator could end, the answer button only for
// calls that wait for an answer.
void TestMainHandlers::hangupAndAnswerFollowCounters()
{
    QVERIFY(Start(panel));
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannel* channel = ChannelOf(QStringLiteral("c1"));
    // Waiting for deactivation counts for hang-up too; an idle panel has nothing to hang up.
    m_window->updateGlobalHangupAndAnswer();
    QVERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
    // All three states of an outgoing call light both hang-up buttons, the ordinary one and the
    // alarm one, and none of them lights the answer button.
    for (ZURV::ButtonLogicState state : {ZURV::LogicWSA, ZURV::LogicS, ZURV::LogicWSD}) {
        channel->setLogicState(state);
        m_window->updateGlobalHangupAndAnswer();
        QVERIFY2(ui->btGlobalHangup->property("hasSessions").toBool(), qPrintable(QString::number(state)));
        QVERIFY(ui->btGlobalHangupAlarm->property("hasSessions").toBool());
        QVERIFY(!ui->btGlobalAnswer->property("hasSessions").toBool());
    }
    channel->setLogicState(ZURV::LogicNone);
    // No update is called after the last change: the window has to notice the idle channel by
    // itself, so the property is polled.
    QTRY_VERIFY(!ui->btGlobalHangup->property("hasSessions").toBool());
}

// A conference call rings on a training intercom (it is not answered at once there): the
// station's key flashes on the window, a press answers it, the release ends it; twice.
void TestMainHandlers::trainingIntercomRingsOnItsKey()
{
    QByteArray form = plainForm("<widget class=\"ZURVRadioStationGgs\" name=\"g1\">" + geometry(10, 10, 230, 150) +
                                    prop("buttonID", "string", "g1") + prop("radioTitle", "string", "ZUD") +
                                    prop("channelID", "uint", "31") + prop("called", "string", "sip:ggs@10.0.0.8") +
                                    prop("buttonKind", "enum", "ZURVRadioStationGgs::NoFixationKind") + "</widget>\n",
                                {{"general", "DefaultAON=sip:9000@10.0.0.2"}});
    // Enters the station's class in the form's list of custom widgets, ahead of the closing tag,
    // so the loader knows the class by name.
    form.replace(" </customwidgets>", "  <customwidget><class>ZURVRadioStationGgs</class><extends>QWidget</extends>"
                                      "<header>zurvradiostationggs.h</header></customwidget>\n </customwidgets>");
    QVERIFY(Start(form));
    auto* station = m_window->form()->guiContainer->findChild<ZURVRadioStationGgs*>(QStringLiteral("g1"));
    QVERIFY(station);
    // The station is a composite widget and no ZURVButton, so its channel is found by a function
    // of its own instead of ChannelOf.
    TerminalChannel* channel = m_window->channelManager()->channelForGgsStation(station);
    QVERIFY(channel);
    // The operator switches listening and talking on.
    QTest::mouseClick(station->rxButton(), Qt::LeftButton);
    QTest::mouseClick(station->txButton(), Qt::LeftButton);
    // Both directions are awaited, since each click is answered through the peer. Only with
    // listening and talking on does the station reach the state in which the conference call is to
    // ring.
    QTRY_COMPARE_WITH_TIMEOUT(channel->logicStateRx(), ZURV::LogicM, TestSupport::EventWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(channel->logicStateTx(), ZURV::LogicM, TestSupport::EventWaitMs);
    QWidget* key = station->mainButton();
    // The centre of the key in window coordinates, for reading its colour from pictures of the
    // whole window.
    const QPoint keyCentre = key->mapTo(m_window, key->rect().center());

    // The second session shows that the first one left the station ready to ring again.
    for (quint32 session : {4601u, 4602u}) {
        const int from = Received();
        P1StatusChannel call = incomingCall(session, "sip:CONF_ggs@10.0.0.8", "sip:9000@10.0.0.2");
        QVERIFY(m_peer->Inject(Frame(0, call)));
        QVERIFY2(QTest::qWaitFor([&] { return channel->alerting(); }, TestSupport::EventWaitMs),
                 qPrintable(m_log.filter(QStringLiteral("INCOMING")).join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        QList<P1ActivateChannel> sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA));
        QCOMPARE(sa.size(), 1);
        QCOMPARE(sa.first().session, session);
        // The lowest bit of the mode is 1 while the call is only ringing; in the activation sent
        // by the press it is 0. That bit tells the two activations apart.
        QCOMPARE(int(sa.first().mode) & 1, 1);
        // The key flashes: both phases show on the window, one of them in another colour than idle.
        QSet<QRgb> seen;
        // Pictures are taken until two different colours have been seen in the centre of the key.
        // A key that lights up without flashing would give one colour and run into the time limit.
        QVERIFY(QTest::qWaitFor([&] {
            seen.insert(m_window->grab().toImage().pixel(keyCentre));
            return seen.size() >= 2;
        }, TestSupport::EventWaitMs));
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && session == 4601) {
            QDir().mkpath(shots);
            QTRY_VERIFY_WITH_TIMEOUT(key->property("alertOn").toBool(), TestSupport::EventWaitMs);
            QVERIFY(m_window->grab().save(shots + QStringLiteral("/terminal-gui-intercom-ringing.png")));
        }

        // Pressed: the ringing call is answered (SA mode 0 on its session).
        int pressed = Received();
        QTest::mousePress(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(pressed, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        const P1ActivateChannel answer = Decoded<P1ActivateChannel>(ReceivedSince(pressed, P1_SA)).first();
        // The press answers the ringing session and does not start a new call to the station's
        // address.
        QCOMPARE(answer.session, session);
        QCOMPARE(int(answer.mode) & 1, 0);
        call.sigStatus = CS_UP;
        call.mediaStatus = CS_UP;
        // The answer uses the cid of the press's activation, so the session status is matched to
        // that command.
        QVERIFY(m_peer->Inject(Frame(answer.head.cid, call)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
        QVERIFY(!channel->alerting());
        // Both signs of ringing have to end with the answer: the channel's state and the flash on
        // the key.
        QVERIFY(!key->property("alertOn").toBool());

        // Released: the call ends (SD on its session), and the station is free again.
        const int released = Received();
        QTest::mouseRelease(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(released, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        const P1DeactivateChannel sd = Decoded<P1DeactivateChannel>(ReceivedSince(released, P1_SD)).first();
        // The release ends the conference session only. Listening and talking on the station were
        // switched on with other keys.
        QCOMPARE(sd.session, session);
        call.sigStatus = CS_DESTROYED;
        call.mediaStatus = CS_DESTROYED;
        call.cause = 16;
        // The end is confirmed under the cid of the deactivation, and the channel returns to idle
        // for the next session.
        QVERIFY(m_peer->Inject(Frame(sd.head.cid, call)));
        QVERIFY(QTest::qWaitFor([&] { return channel->logicState() == ZURV::LogicNone; }, TestSupport::EventWaitMs));
        QVERIFY(!channel->alerting());
    }
    // A caller who gives up while it rings: the key stops flashing.
    P1StatusChannel call = incomingCall(4603, "sip:CONF_ggs@10.0.0.8", "sip:9000@10.0.0.2");
    QVERIFY(m_peer->Inject(Frame(0, call)));
    QVERIFY(QTest::qWaitFor([&] { return channel->alerting(); }, TestSupport::EventWaitMs));
    // Here nobody pressed the key: the end arrives as a message of its own, with cid 0.
    call.sigStatus = CS_DESTROYED;
    call.mediaStatus = CS_DESTROYED;
    call.cause = 16;
    QVERIFY(m_peer->Inject(Frame(0, call)));
    QVERIFY(QTest::qWaitFor([&] { return !channel->alerting(); }, TestSupport::EventWaitMs));
    QVERIFY(!key->property("alertOn").toBool());
}

// An alarm call-back reaches the position that raised the alarm: it is answered with the alarm's
// message and shows on a call key of the panel, whose click ends it, and it is filed as an
// incoming call; twice.
void TestMainHandlers::alarmCallbackShownOnKey()
{
    // The alarm in the form has the number 5. The same number appears in the called address of the
    // call-back, ALARM5_9000, and in the name of the message player, alarm_out_5.
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10),
                            {{"general", "DefaultAON=sip:9000@10.0.0.2"},
                             {"alarms", "5|Fire|5|0|#3060c0:#ffffff|0|1"},
                             {"toolbar", "btIndirect=2"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    // The command the position sent for the session since index from, or none.
    const auto sentFor = [this](quint16 code, quint32 session, int from, quint32* cid) {
        for (const QByteArray& frame : ReceivedSince(from, code)) {
            // One function serves both commands. Only the record type that belongs to the code is
            // read; the other object stays unused.
            P1ActivateChannel sa;
            P1DeactivateChannel sd;
            const bool match = code == P1_SA ? P1ActivateChannel::Read(frame, sa) && sa.session == session
                                             : P1DeactivateChannel::Read(frame, sd) && sd.session == session;
            // The cid is handed back only where the caller wants to reply to the command, so a
            // null pointer is allowed.
            if (match) {
                if (cid)
                    *cid = code == P1_SA ? sa.head.cid : sd.head.cid;
                return true;
            }
        }
        return false;
    };
    for (quint32 session : {4701u, 4702u}) {
        const int start = Received();
        const QDateTime callStart = QDateTime::currentDateTime();
        P1StatusChannel call = incomingCall(session, "sip:2001@10.0.0.7", "sip:ALARM5_9000@10.0.0.2");
        QVERIFY(m_peer->Inject(Frame(0, call)));
        // The call-back's message player first, then its key.
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(start, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        // The player is started before the call-back is answered, so the first activation after
        // the mark has to be the player's.
        QCOMPARE(Decoded<P1ActivateChannel>(ReceivedSince(start, P1_SA)).first().called, QByteArray("alarm_out_5"));
        QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().size() == 1; }, TestSupport::EventWaitMs));
        ZURVButton* key = m_window->indirectCallButtons().first();
        QCOMPARE(key->text(), QStringLiteral("2001"));
        // The player is up: the call-back is answered, and the key shows it in session.
        int from = Received();
        // The newest activation at this point is the player's. It gets session 4801 or 4802, which
        // keeps it apart from the call-backs 4701 and 4702.
        QVERIFY(AnswerUp(session + 100, start));
        quint32 cid = 0;
        // The activation is looked for by the call-back's session, so one sent for another session
        // in the meantime does not count.
        QVERIFY(QTest::qWaitFor([&] { return sentFor(P1_SA, session, from, &cid); }, TestSupport::EventWaitMs));
        call.sigStatus = CS_UP;
        call.mediaStatus = CS_UP;
        QVERIFY(m_peer->Inject(Frame(cid, call)));
        TerminalChannel* shown = cm->channelForButton(key);
        QVERIFY(shown);
        QVERIFY(QTest::qWaitFor([&] { return shown->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
        QVERIFY(!m_log.filter(QStringLiteral("INALARM_NEW_DESTINATION_PHASE_2")).isEmpty());

        // The operator finds it behind btIndirect and ends it on its key: SD on the call-back's
        // session; then the key goes, and the message player with it.
        if (!key->isVisible())
            QTest::mouseClick(m_window->form()->btIndirect, Qt::LeftButton);
        // The key lies in the dialer, so it becomes visible once the dialer is open; in the second
        // round the dialer may be open already.
        QTRY_VERIFY_WITH_TIMEOUT(key->isVisible(), TestSupport::EventWaitMs);
        const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
        if (!shots.isEmpty() && session == 4701) {
            QDir().mkpath(shots);
            QVERIFY(key->window()->grab().save(shots + QStringLiteral("/terminal-gui-alarm-callback.png")));
        }
        from = Received();
        // The click ends the call-back only. The test must still play the server's confirmation
        // before the key goes.
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return sentFor(P1_SD, session, from, nullptr); }, TestSupport::EventWaitMs));
        call.sigStatus = CS_DESTROYED;
        call.mediaStatus = CS_DESTROYED;
        call.cause = 16;
        QVERIFY(m_peer->Inject(Frame(0, call)));
        QVERIFY(QTest::qWaitFor([&] { return m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
        // The player has a session of its own and does not end with the call-back, so the position
        // has to send a second deactivation, for 4801 or 4802.
        QVERIFY(QTest::qWaitFor([&] { return sentFor(P1_SD, session + 100, from, nullptr); }, TestSupport::EventWaitMs));
        // Filed here as the incoming call it was, once; the key that showed it files nothing.
        const QList<CallHistoryRecord>& records = m_window->findChild<Dialer*>()->history()->records;
        // (A repeat within half a second is merged into the record before.)
        QVERIFY(QTest::qWaitFor([&] { return !records.isEmpty() && records.first().time >= callStart; },
                                TestSupport::EventWaitMs));
        // At most one record for each round: session 4701 allows one and 4702 allows two. Fewer
        // are possible when the second is merged into the first.
        QVERIFY(records.size() <= int(session - 4700));
        // Each record must name the outside caller and the alarm address. A record of the player,
        // or of the key as an outgoing call, would fail here.
        for (const CallHistoryRecord& r : records) {
            QVERIFY2(isIncomingCallResult(r.status), qPrintable(QString::number(r.status) + ' ' + r.caller));
            QCOMPARE(r.caller, QStringLiteral("sip:2001@10.0.0.7"));
            QCOMPARE(r.called, QStringLiteral("sip:ALARM5_9000@10.0.0.2"));
        }
    }
}

void TestMainHandlers::hostOnlyMatch_data()
{
    // Rows with a key name expect the call to ring there and nowhere else. Rows with an empty key
    // expect a temporary key, even though the host is that of two position keys.
    QTest::addColumn<QByteArray>("caller");
    QTest::addColumn<QString>("key"); // the key the call rings on; empty: an indirect call
    QTest::addColumn<int>("subject"); // 7: an inspection call (of a prober)
    QTest::newRow("position user A on A's key") << QByteArray("sip:2001@10.0.0.5") << "p1" << 0;
    QTest::newRow("user B of A's host without a key") << QByteArray("sip:2003@10.0.0.5") << "" << 0;
    QTest::newRow("another port of A's host") << QByteArray("sip:probe@10.0.0.5:5064") << "" << 0;
    QTest::newRow("A's host without a user") << QByteArray("sip:10.0.0.5") << "" << 0;
    QTest::newRow("a prober's inspection from A's host") << QByteArray("sip:10.0.0.5:5064") << "" << 7;
    QTest::newRow("a gateway's caller on its trunk key") << QByteArray("sip:84951234567@10.0.0.50") << "trk" << 0;
    QTest::newRow("a gateway's host without a user on its trunk key") << QByteArray("sip:10.0.0.50") << "trk" << 0;
    QTest::newRow("an exchange's caller on the exchange key") << QByteArray("sip:3456@10.0.0.60") << "pbx" << 0;
    QTest::newRow("an exchange's host without a user on its key") << QByteArray("sip:10.0.0.60") << "pbx" << 0;
}

// A call whose caller shares only the host with a key's address: the key of another user of that
// host (a position) never takes it; a gateway's trunk key and an exchange's key, whose callers
// bring the outside number, still do, and answer and end it. A missed call is named after its
// caller, not after a key.
void TestMainHandlers::hostOnlyMatch()
{
    // The panel has four keys: two positions on one host, a trunk and an exchange. Each row rings
    // once from an address that shares the host with some of them.
    QFETCH(QByteArray, caller);
    QFETCH(QString, key);
    QFETCH(int, subject);
    QByteArray trunk = callButton("trk", "Город", 10, 90);
    // The trunk key holds the resource name in place of an address. The resources section of the
    // form places TRK1 on host 10.0.0.50.
    trunk.replace("sip:trk@10.0.0.1", "TRK1");
    QByteArray exchange = callButton("pbx", "АТС", 170, 90);
    // The exchange key has an address without a user part, and this is what lets it take callers
    // with any number of that host.
    exchange.replace("sip:pbx@10.0.0.1", "sip:10.0.0.60");
    QByteArray positions = callButton("p1", "Позиция 1", 10, 10) + callButton("p2", "Позиция 2", 170, 10);
    positions.replace("sip:p1@10.0.0.1", "sip:2001@10.0.0.5").replace("sip:p2@10.0.0.1", "sip:2002@10.0.0.5");
    QVERIFY(Start(plainForm(positions + trunk + exchange, {{"general", "DefaultAON=sip:9000@10.0.0.2"},
                                                            {"resources", "TRK1|5|10.0.0.50|2|E1:1|gw||31"}})));
    P1StatusChannel call = incomingCall(4801, caller, "sip:9000@10.0.0.2");
    // The subject takes the lowest three bits of the mode: they are cleared with ~7 and then set,
    // while the higher bits stay as incomingCall made them.
    call.mode = quint8((call.mode & ~7) | subject);
    QVERIFY(m_peer->Inject(Frame(0, call)));
    QVERIFY(QTest::qWaitFor([&] { return m_log.filter(QStringLiteral("INCOMING CALL: s=4801")).size() == 1; },
                            TestSupport::EventWaitMs));
    const QStringList keys = {"p1", "p2", "trk", "pbx"};
    if (key.isEmpty()) {
        QVERIFY(QTest::qWaitFor([&] { return !m_window->indirectCallButtons().isEmpty(); }, TestSupport::EventWaitMs));
        // The temporary key must not borrow the name of a position key that happens to be on the
        // same host.
        QVERIFY2(!m_window->indirectCallButtons().first()->text().startsWith(QStringLiteral("Позиция")),
                 qPrintable(m_window->indirectCallButtons().first()->text()));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return ChannelOf(key)->alerting(); }, TestSupport::EventWaitMs));
    }
    // Checked in both cases. With an empty key this covers all four keys of the panel.
    for (const QString& other : keys)
        if (other != key)
            QVERIFY2(!ChannelOf(other)->alerting(), qPrintable(other));
    if (!key.isEmpty()) {
        // Answered on its key, and ended there: the key ends the call it shows.
        int from = Received();
        QTest::mouseClick(Button(key), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
        // The activation carries the incoming session, 4801: the click answered the waiting call
        // and did not dial the key's address.
        QCOMPARE(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first().session, 4801u);
        QVERIFY(AnswerUp(4801, from));
        QVERIFY(QTest::qWaitFor([&] { return ChannelOf(key)->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));
        from = Received();
        QTest::mouseClick(Button(key), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SD).isEmpty(); }, TestSupport::EventWaitMs));
        QCOMPARE(Decoded<P1DeactivateChannel>(ReceivedSince(from, P1_SD)).first().session, 4801u);
    }
    // The call ends (the caller gave up, or after the key ended it): kept under the caller's name.
    call.sigStatus = CS_DESTROYED;
    call.mediaStatus = CS_DESTROYED;
    call.cause = 16;
    // One ending for both cases. For a call answered on a key it confirms the deactivation, and
    // for a call nobody answered it is the caller giving up.
    QVERIFY(m_peer->Inject(Frame(0, call)));
    auto* dialer = m_window->findChild<Dialer*>();
    QVERIFY(dialer);
    QVERIFY(QTest::qWaitFor([&] { return !dialer->history()->records.isEmpty(); }, TestSupport::EventWaitMs));
    const CallHistoryRecord& record = dialer->history()->records.first();
    // The history must not name a position that did not call. For a call shown on a key the record
    // takes that key's text.
    if (key.isEmpty())
        QVERIFY2(!record.display.startsWith(QStringLiteral("Позиция")), qPrintable(record.display));
    else
        QCOMPARE(record.display, Button(key)->text());
}

// Starts the program on the offscreen platform, so no display is needed, with its files in the
// test's folder.
bool TestMainHandlers::Launch(QProcess& gui, const QStringList& arguments)
{
#ifndef TERMINAL_GUI_PATH
    // Without the program's path nothing can be started; the macros keep the compiler from warning
    // about the unused arguments.
    Q_UNUSED(gui) Q_UNUSED(arguments)
    return false;
#else
    return StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), m_dir->path(), QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                           QStringLiteral("offscreen"), QString(), arguments);
#endif
}

// In service mode the program ends with code 1 and stays away, leaving the restart to whoever
// started it. In a desktop run it ends with 0 and brings up its own successor.
void TestMainHandlers::restartOfBuiltProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("service mode") << QStringList({"--service"}) << 1 << false;
    QTest::newRow("desktop") << QStringList() << 0 << true;
}

// The only test that runs the real program as a process. The window of the fixture is not built
// here, and the peer talks to the program alone.
void TestMainHandlers::restartOfBuiltProgram()
{
#ifndef TERMINAL_GUI_PATH
    QSKIP("the terminal-gui program is not built");
#else
    QFETCH(QStringList, arguments);
    QFETCH(bool, comesBack);
    // A folder for the program's desktop files inside the test's own folder, made before the
    // program starts.
    QDir(m_dir->path()).mkpath(QStringLiteral("xdg"));
    QProcess gui;
    QVERIFY(Launch(gui, arguments));
    // One connection and a ping show that the program is up and talking. The short wait of 100 ms
    // is repeated by the outer wait until the start-up limit is reached.
    QVERIFY(QTest::qWaitFor([&] { return m_peer->Connections() == 1 && m_peer->WaitFor(P1_PING, 100) >= 0; }, TestSupport::ProgramStartMs));
    QVERIFY(m_peer->Inject(GuiStatus(0)));
    // The peer's frame leaves its socket only while this event loop runs.
    const bool ended = QTest::qWaitFor([&] { return gui.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs);
    // A program that did not end is killed and waited for before the check reports it, so no
    // process outlives the test.
    if (!ended) {
        gui.kill();
        gui.waitForFinished(TestSupport::ScaledMs(5000));
    }
    // The end of the program's error output is shown with the failure, as the process itself
    // leaves no other trace here.
    QVERIFY2(ended, gui.readAllStandardError().right(3000).constData());
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QTEST(gui.exitCode(), "exitCode");
    if (comesBack) {
        // The new instance comes up only after the old one let go of its lock.
        QVERIFY2(QTest::qWaitFor([&] { return m_peer->Connections() >= 2 && m_peer->ClientCount() == 1; }, TestSupport::ProgramStartMs),
                 qPrintable(QString::number(m_peer->Connections())));
        // Close the restarted program.
        QTest::qWait(500);
        // Kind 1 closes the program without another restart. The client count falls to 0, which
        // shows that the successor has ended too.
        QVERIFY(m_peer->Inject(GuiStatus(1)));
        QVERIFY(QTest::qWaitFor([&] { return m_peer->ClientCount() == 0; }, TestSupport::ProgramStartMs));
    } else {
        // Gives an unwanted successor time to connect; a connection count that is still 1 then
        // means that none was started.
        QTest::qWait(1500);
        QCOMPARE(m_peer->Connections(), 1);
    }
#endif
}

ZEDI_TEST_MAIN(TestMainHandlers)
// The conference room and the short documentation dialog of the real main window: the room's
// sources come from the built panel, two idle buttons make conference 2 called with "CONF", and
// the record button starts both recorders, whose Up shows on the toolbar.
void TestMainHandlers::conferenceRoomAndShortDocumentation()
{
    // The conference part and the documentation part run on one window, so the recorders are
    // started while a conference is already being set up.
    QVERIFY(Start(panel));
    auto* room = m_window->findChild<ConferenceRoom*>();
    QVERIFY(room);
    QListWidget* page = nullptr;
    // The room keeps its source pages as items of a list: one role tells the kind of page and
    // another holds the page widget. The loop picks the page with the buttons of the panel.
    for (int i = 0; i < room->listGroups->count(); ++i)
        if (room->listGroups->item(i)->data(ConferenceRoom::RoleKind).toInt() == ConferenceRoom::SourceButtons)
            page = qobject_cast<QListWidget*>(room->listGroups->item(i)->data(ConferenceRoom::RolePage).value<QWidget*>());
    QVERIFY(page);
    QStringList titles;
    for (int i = 0; i < page->count(); ++i)
        titles << page->item(i)->text();
    QVERIFY(titles.contains(QStringLiteral("Director")));
    QVERIFY(titles.contains(QStringLiteral("Fire")));
    int from = Received();
    // The two items are selected by their text before the add button is clicked, so both go into
    // the conference in one step.
    for (int i = 0; i < page->count(); ++i)
        if (page->item(i)->text() == QLatin1String("Director") || page->item(i)->text() == QLatin1String("Fire"))
            page->item(i)->setSelected(true);
    room->btSourcesAddToConf->click();
    // The room picks the conference itself; the operator's conference button shows checked with
    // it.
    QCOMPARE(ConferenceManager::instance()->activeConference(), 2);
    QVERIFY(room->btConfOper->isChecked());
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    // The members are called in the name of the conference: the caller of both channels carries
    // CONF_.
    QVERIFY(ChannelOf(QStringLiteral("c1"))->lastStatus.caller.contains("CONF_"));
    QVERIFY(ChannelOf(QStringLiteral("c3"))->lastStatus.caller.contains("CONF_"));
    QVERIFY(m_log.contains(QStringLiteral("CONF: conf 2 changed: added 2, removed 0")));

    auto* doc = m_window->findChild<shortDoc*>();
    QVERIFY(doc);
    // Say-again without a documentation recording: refused.
    m_window->form()->btSayAgain->click();
    // The click comes while nothing is being recorded, so there is nothing to replay and no
    // request may stay pending.
    QVERIFY(!doc->isSayAgainActive());
    from = Received();
    doc->btRecord->click();
    // One click starts two recorders, each with its own activation.
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    // Only the later activation is answered. One recorder up is enough for the toolbar key to
    // light and for the manager to report a recording.
    QVERIFY(AnswerUp(7101, from));
    QVERIFY(QTest::qWaitFor([&] { return m_window->form()->btShortDoc->property("isActive").toBool(); }, TestSupport::EventWaitMs));
    QVERIFY(m_window->channelManager()->isShortdocRecording());
    // With the recorders running the tool button asks for the replay (of the last seconds).
    doc->btSayagainTime->click();
    from = Received();
    m_window->form()->btSayAgain->click();
    QVERIFY(doc->isSayAgainActive());
    // Counts the requests for file information: file operations without a file name. Other SP
    // records are skipped.
    const auto fileRequests = [&](int since) {
        int n = 0;
        for (const P1ControlChannel& c : Decoded<P1ControlChannel>(ReceivedSince(since, P1_SP)))
            n += c.param == SP_FILE_OPERATION && c.fileName.isEmpty() ? 1 : 0;
        return n;
    };
    QVERIFY(QTest::qWaitFor([&] { return fileRequests(from) > 0; }, TestSupport::EventWaitMs));
    // The server describes the recording of session 7101: the file tel.wav with the length 20000.
    // Only after this does the dialog call a player.
    QVERIFY(m_peer->Inject(Frame(0, P1Records::fileInfo(7101, QByteArrayLiteral("tel.wav"), 20000))));
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // The player is a session of its own, 7102, so its running and stopping can be told from the
    // recorder's.
    QVERIFY(AnswerUp(7102, from));
    QVERIFY(QTest::qWaitFor([&] { return doc->btPlayStart->isEnabled(); }, TestSupport::EventWaitMs));
    // The player reports that it runs. The replay counts as playing from this report on and not
    // from the request.
    QVERIFY(m_peer->Inject(Frame(0, P1Records::playerInfo(7102, true))));
    QVERIFY(QTest::qWaitFor([&] { return doc->isPlaying(); }, TestSupport::EventWaitMs));
    // The pending request ends when the replay begins; from here the dialog reports it as playing.
    QVERIFY(!doc->isSayAgainActive());
    // The replay shows on the say-again key; the documentation key still shows the recording.
    QVERIFY(m_window->form()->btSayAgain->property("isActive").toBool());
    QVERIFY(m_window->form()->btShortDoc->property("isActive").toBool());

    // Pressed again while it plays, the button stops the replay instead of asking for another.
    from = Received();
    m_window->form()->btSayAgain->click();
    QVERIFY(!doc->isSayAgainActive());
    QVERIFY(m_peer->Inject(Frame(0, P1Records::playerInfo(7102, false))));
    QVERIFY(QTest::qWaitFor([&] { return !doc->isPlaying(); }, TestSupport::EventWaitMs));
    // Waits until the exchange is finished, so a new file request caused by the click would have
    // been counted.
    QVERIFY(SettleP1(m_window->p1Processor(), *m_peer));
    QCOMPARE(fileRequests(from), 0);
    // The say-again key goes dark with the replay, while the documentation key goes on showing the
    // recorder that still runs.
    QVERIFY(!m_window->form()->btSayAgain->property("isActive").toBool());
    QVERIFY(m_window->form()->btShortDoc->property("isActive").toBool());
}

// A playback the operator starts in the documentation dialog leaves the say-again key dark; the
// key's own replay after it lights the key until the key is pressed again. Twice, all through the
// keys of the window and of the dialog.
void TestMainHandlers::chosenPlaybackLeavesSayAgainKeyDark()
{
    // Two toolbar pages are configured, and the documentation keys stand on the second. All steps
    // go through keys the operator can see.
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10),
                            {{"toolbar", "btShortDoc=2|btSayAgain=2"}, {"toolbar1", "btShortDoc,btSayAgain"}})));
    Ui_TerminalMain* ui = m_window->form();
    auto* doc = m_window->findChild<shortDoc*>();
    QVERIFY(doc);
    QPushButton* sayAgain = ui->btSayAgain;
    // The documentation keys sit on the second toolbar page.
    if (!ui->btToolbarSwitcher->isChecked())
        QTest::mouseClick(ui->btToolbarSwitcher, Qt::LeftButton);
    // The page change is awaited, since a click on a key that is not yet visible would miss it.
    QVERIFY(QTest::qWaitFor([&] { return ui->btShortDoc->isVisible() && sayAgain->isVisible(); }, TestSupport::EventWaitMs));
    // The positions the dialog asked the given player to jump to. The session is compared because
    // each replay gets a new player.
    const auto seeks = [&](int since, quint32 session) {
        QList<quint32> positions;
        for (const P1ControlChannel& c : Decoded<P1ControlChannel>(ReceivedSince(since, P1_SP)))
            if (c.param == SP_FILE_SEEK && c.session == session)
                positions << c.filePos;
        return positions;
    };
    // Plays the server's report that the player started or stopped, and waits until the dialog has
    // taken it over.
    const auto running = [&](quint32 session, bool on) {
        return m_peer->Inject(Frame(0, P1Records::playerInfo(session, on))) &&
               QTest::qWaitFor([&] { return doc->isPlaying() == on; }, TestSupport::EventWaitMs);
    };
    // The server's file information on the recorder; the dialog's player is called and answered.
    quint32 player = 7300;
    // Brings up a player: file information on recorder 7101, the dialog's activation, and the
    // answer. The number is raised for each player, 7301, 7302 and so on, so later seeks can be
    // tied to the newest one.
    const auto playerUp = [&](int since) {
        return m_peer->Inject(Frame(0, P1Records::fileInfo(7101, QByteArrayLiteral("tel.wav"), 60000))) &&
               QTest::qWaitFor([&] { return !ReceivedSince(since, P1_SA).isEmpty(); }, TestSupport::EventWaitMs) &&
               AnswerUp(++player, since) &&
               QTest::qWaitFor([&] { return doc->btPlayStart->isEnabled(); }, TestSupport::EventWaitMs);
    };

    // Documentation on from the dialog, which hides itself once the recorder is up.
    QTest::mouseClick(ui->btShortDoc, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return doc->isVisible(); }, TestSupport::EventWaitMs));
    int from = Received();
    QTest::mouseClick(doc->btRecord, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ReceivedSince(from, P1_SA).size() == 2; }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(7101, from));
    // Two conditions at once: the recorder is up and the dialog has hidden itself. The next click
    // on the key then opens the dialog and does not close it.
    QVERIFY(QTest::qWaitFor([&] { return m_window->channelManager()->isShortdocRecording() && !doc->isVisible(); },
                            TestSupport::EventWaitMs));
    // Opened again: the say-again replay is set to the last seconds in the dialog's parameters.
    from = Received();
    QTest::mouseClick(ui->btShortDoc, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return doc->isVisible(); }, TestSupport::EventWaitMs));
    QTest::mouseClick(doc->btConfig, Qt::LeftButton);
    QVERIFY(doc->btSayagainTime->isVisible());
    QTest::mouseClick(doc->btSayagainTime, Qt::LeftButton);
    // The second click on the same key closes the parameters again, so the play keys of the dialog
    // are in reach.
    QTest::mouseClick(doc->btConfig, Qt::LeftButton);
    // Opening the dialog with a recording behind it asks for a player too. The mark was taken
    // before the dialog was opened, so this activation is found.
    QVERIFY(playerUp(from));

    // The second round starts from the state the first left behind: a player stopped by the
    // say-again key, and the dialog still open.
    for (int round = 1; round <= 2; ++round) {
        // The dialog's own play key: the recording from its start.
        from = Received();
        QTest::mouseClick(doc->btPlayStart, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !seeks(from, player).isEmpty(); }, TestSupport::EventWaitMs));
        // One seek, to 0: the recording is played from its beginning.
        QCOMPARE(seeks(from, player), QList<quint32>{0});
        QVERIFY(!doc->isSayAgainActive());
        QVERIFY(running(player, true));
        // The player runs in the same way as in a replay, so the say-again key must look at who
        // started it and not only at whether something plays.
        QVERIFY2(!sayAgain->property("isActive").toBool(), "a playback chosen in the dialog lit the say-again key");
        QTest::mouseClick(doc->btPlayStop, Qt::LeftButton);
        QVERIFY(running(player, false));
        QVERIFY(!sayAgain->property("isActive").toBool());

        // The say-again key asks for the file again and replays its last 30 s on a new player.
        from = Received();
        QTest::mouseClick(sayAgain, Qt::LeftButton);
        QVERIFY(doc->isSayAgainActive());
        QVERIFY(playerUp(from));
        QVERIFY(QTest::qWaitFor([&] { return !seeks(from, player).isEmpty(); }, TestSupport::EventWaitMs));
        // The file is 60000 ms long and the replay takes the last 30 s: 60000 - 30000 = 30000.
        QCOMPARE(seeks(from, player), QList<quint32>{30000});
        QVERIFY(running(player, true));
        QVERIFY2(sayAgain->property("isActive").toBool(), "the say-again replay left its key dark");
        // Pressed while it plays, the key stops the replay.
        QTest::mouseClick(sayAgain, Qt::LeftButton);
        QVERIFY(running(player, false));
        QVERIFY(!sayAgain->property("isActive").toBool());
        // Stopping the replay with the toolbar key leaves the dialog open.
        QVERIFY(doc->isVisible());
    }
}

#include "tst_mainhandlers.moc"

// Creates an operator device by hand, since no real one exists in a test. The label belongs to the
// window and is deleted with it. The name stands in both address fields, and with the Up status
// the device counts as connected.
TerminalChannel* TestMainHandlers::Device(uint id, const QByteArray& name)
{
    TerminalChannel* device = m_window->channelManager()->createDeviceChannel(id, new QLabel(m_window));
    device->lastStatus.sigStatus = CS_UP;
    device->lastStatus.called = name;
    device->lastStatus.caller = name;
    return device;
}

// The short click on btVexas has another meaning, so the set-up opens only after the key was held.
// The hold is played through the key's auto-repeat, as it happens with a finger on the screen.
DeviceTester* TestMainHandlers::OpenPositionSetup()
{
    QPushButton* vexas = m_window->form()->btVexas;
    auto* tester = m_window->findChild<DeviceTester*>();
    // A missing dialog, or a key that is hidden or disabled, gives null at once instead of a wait
    // that could not succeed.
    if (!tester || !vexas->isVisible() || !vexas->isEnabled())
        return nullptr;
    // The hold is counted in auto-repeat clicks; short repeats keep it brief.
    vexas->setAutoRepeatDelay(20);
    vexas->setAutoRepeatInterval(10);
    QTest::mousePress(vexas, Qt::LeftButton);
    // The window counts the repeats in the property "clicks"; 10 of them make a hold. At 10 ms
    // each this takes a fraction of a second.
    const bool held = QTest::qWaitFor([vexas] { return vexas->property("clicks").toInt() >= 10; }, TestSupport::EventWaitMs);
    // The key is released whether the hold was reached or not, so it does not stay pressed for the
    // checks that follow.
    QTest::mouseRelease(vexas, Qt::LeftButton);
    if (!held || !QTest::qWaitFor([tester] { return tester->isVisible(); }, TestSupport::EventWaitMs))
        return nullptr;
    return QTest::qWaitForWindowExposed(tester) ? tester : nullptr;
}

// Used where a box is shown without waiting, right after the call that opens it. For boxes that
// appear later the tests poll for the active modal widget.
QMessageBox* TestMainHandlers::VisibleBox() const
{
    for (QMessageBox* box : m_window->findChildren<QMessageBox*>())
        if (box->isVisible())
            return box;
    return nullptr;
}

// The panel of the device tests: one telephone button, one radio on channel 101, and the toolbar
// keys for two headsets, split and device choice, which these tests need to be visible.
const QByteArray headsetPanel = plainForm(callButton("c1", "Director", 10, 10) + radio("r1", "TWR", 101, 10, 200),
                                          {{"toolbar", "btDualHeadset=2|btSplit=2|btVexas=2"}});

// With two headsets mode 1 separates the work, the radio on the first and the telephone on the
// second. Mode 2 puts both on the first and accepts the PTT of either. Leaving the mode has to
// bring back the devices used before.
void TestMainHandlers::dualHeadsetMode()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    TerminalChannel* call = ChannelOf(QStringLiteral("c1"));
    TerminalChannel* radio = cm->radioChannels(true, true).value(0);
    QVERIFY(call && radio);
    // The devices from before the mode, taken for the telephone and for the radio, are compared at
    // the end with what is restored.
    const int callListener = call->vexaListener();
    const int radioListener = radio->vexaListener();
    const QStringList radioPtt = radio->vexaPttList();

    // One headset: the mode stays off and the operator is told why.
    Device(7, "Headset_#2");
    int from = Received();
    m_window->setDualHeadsetMode(1);
    // Refused: the mode stays 0, no action 176 is recorded, and the device choice remains
    // available.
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
    // Device 8 was connected second but is named Headset_#1, so it becomes the first of the pair.
    // The number in the name decides, not the order of arrival.
    QCOMPARE(cm->muxPairA, cm->channelById(8));
    QCOMPARE(cm->muxPairB, cm->channelById(7));
    QTRY_VERIFY(Actions(from).contains(176));
    // Mode 1 for the radio: listener, talker and PTT all come from the first headset. The
    // telephone button gets the second one, 7.
    QCOMPARE(radio->vexaListener(), 8);
    QCOMPARE(radio->vexaTalker(), 8);
    QCOMPARE(radio->vexaPttList(), QStringList{QStringLiteral("8")});
    QCOMPARE(call->vexaListener(), 7);
    QCOMPARE(call->vexaTalker(), 7);
    // While the mode rules over the devices, the operator cannot choose them by hand.
    QVERIFY(!ui->btVexas->isEnabled());

    m_window->setDualHeadsetMode(2);
    QCOMPARE(radio->vexaListener(), 8);
    // In mode 2 the radio keeps listening on headset 8 but can be keyed from either headset, with
    // the first one leading the list.
    QCOMPARE(radio->vexaPttList(), (QStringList{QStringLiteral("8"), QStringLiteral("7")}));
    QCOMPARE(call->vexaListener(), 8);
    QCOMPARE(call->vexaTalker(), 8);

    // A headset unplugged while the button is hidden leaves the mode alone.
    ui->btDualHeadset->hide();
    // The signal is emitted directly, in place of a headset being unplugged. The hidden button
    // makes the window ignore it.
    emit cm->vexaDualHeadsetPresenceChanged(cm->channelById(7), false);
    QCOMPARE(cm->dualHeadsetMode, 2);
    ui->btDualHeadset->show();
    from = Received();
    emit cm->vexaDualHeadsetPresenceChanged(cm->channelById(7), false);
    // Now the button is visible, and the same event ends the mode, with action 177 for its end.
    QCOMPARE(cm->dualHeadsetMode, 0);
    QTRY_VERIFY(Actions(from).contains(177));
    QVERIFY(!cm->muxPairA && !cm->muxPairB);
    QCOMPARE(call->vexaListener(), callListener);
    QCOMPARE(radio->vexaListener(), radioListener);
    // The PTT list is part of what the mode changed, so it must come back as well as the listener
    // and the talker.
    QCOMPARE(radio->vexaPttList(), radioPtt);
    QVERIFY(ui->btVexas->isEnabled());
}

// The question may appear only when the split is configured, its button is visible, it is not
// already on, and the headset came and did not go. A lost headset switches the split off without
// asking.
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

// One row is one event of a stereo headset, with the expected question and the state of the split
// button afterwards.
void TestMainHandlers::stereoHeadsetSplitOffer()
{
    QFETCH(bool, visible);
    QFETCH(bool, configured);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, died);
    QFETCH(QString, answer);
    QVERIFY(Start(headsetPanel));
    // This table is shared by the whole program, so the test works on its own content and puts the
    // old one back at the end.
    const QVector<int> saved = defaultTalkDeviceIds;
    // All 64 entries start at -1. With a single entry set the split counts as configured, which is
    // checked before the event.
    defaultTalkDeviceIds = QVector<int>(64, -1);
    if (configured)
        defaultTalkDeviceIds[4] = 9;
    QCOMPARE(m_window->isSplitConfigured(), configured);
    Ui_TerminalMain* ui = m_window->form();
    ui->btSplit->setVisible(visible);
    // Signals stay blocked, so setting the starting state does not itself switch the split on or
    // off.
    const bool blocked = ui->btSplit->blockSignals(true);
    ui->btSplit->setChecked(checkedBefore);
    ui->btSplit->blockSignals(blocked);
    // Both halves of the stereo headset are connected: split can be switched on.
    Device(8, "Headset_#1");
    // The signal reports a stereo headset; its second argument tells whether it was lost. The
    // headset with number 5 is created in the same call.
    emit m_window->channelManager()->vexaStereoHeadsetDied(Device(9, "Headset_#5"), died);
    QMessageBox* box = VisibleBox();
    if (answer.isEmpty()) {
        // No question in the rows with an empty answer, among them the loss of the headset, which
        // changes the button directly.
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

// The selcal dialog opens for a radio that is mixed on both sides and available. A second request
// for the radio it already shows closes it.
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

// Receive and transmit state are set separately, since the dialog needs both: it sends through the
// radio as well as listening to it.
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
    // Brings the dialog to the state of an earlier request. The radio carries the same fact in
    // selcalOn, which has to be true together with the dialog.
    if (openBefore) {
        selcaller->setChannel(radio);
        selcaller->show();
        QVERIFY(radio->selcalOn());
    }
    // A request without a radio changes nothing: the dialog stays open or closed as it was.
    m_window->onSelcalSwitched(nullptr);
    QCOMPARE(selcaller->isVisible(), openBefore);
    m_window->onSelcalSwitched(radio);
    QFETCH(bool, shown);
    QCOMPARE(selcaller->isVisible(), shown);
    if (shown)
        QCOMPARE(selcaller->channel(), radio);
    // The flag on the radio has to agree with the dialog in every row, also where the request was
    // refused.
    QCOMPARE(radio->selcalOn(), shown);
}

// Only event 0 reports the PTT, and the lowest bit of its first byte holds the state: 0x03 has it
// set and 0x02 has not. The indicator row has that bit set as well, but its event is 1.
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

// A plain function of the last report of the device, so the window needs no peer. Without a device
// the pointer is null and the answer is false.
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

// Changes made in the signal dialog have to reach three places: the manager's list of signals, the
// NAC switches and the mute indication on the toolbar.
void TestMainHandlers::acousticSignalSettingsChanged()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Ui_TerminalMain* ui = m_window->form();
    CAcousticVoice ring;
    ring.eventId = 12;
    CAcousticVoice confirmation;
    confirmation.eventId = 3;
    cm->acousticSignals = {ring, confirmation};
    m_window->updateToolbarButtonsState();
    QVERIFY(!ui->btIncomingMute->isChecked());
    // Both switches belong to the shared settings and are put back at the end.
    const bool nac = generalSettings.NAC;
    const bool nacr = generalSettings.NACR;

    // The press confirmation's telephone flag is the "NAC" switch.
    confirmation.level = 0.5f;
    confirmation.mutedG = true;
    // The dialog's own signal is emitted with a complete new record, as the dialog does after a
    // change. The manager finds the entry by its event number.
    emit m_window->findChild<cvoiceselector*>()->AcousticLevelChanged(confirmation);
    QCOMPARE(cm->acousticSignals.at(1).level, 0.5f);
    QVERIFY(cm->acousticSignals.at(1).mutedG);
    // mutedG on the press confirmation switches NAC off. The flag for the radio is not set, so
    // NACR stays on.
    QVERIFY(!generalSettings.NAC);
    QVERIFY(generalSettings.NACR);

    // Muting the only incoming-call signal shows the mute on the toolbar.
    ring.muted = true;
    ring.preferred = true;
    emit m_window->findChild<cvoiceselector*>()->AcousticLevelChanged(ring);
    QVERIFY(cm->acousticSignals.at(0).muted);
    QVERIFY(cm->acousticSignals.at(0).preferred);
    // Signal 12 was the only incoming-call signal that could be heard, so the toolbar has to show
    // the mute now, without a call of the update function by the test.
    QVERIFY(ui->btIncomingMute->isChecked());
    generalSettings.NAC = nac;
    generalSettings.NACR = nacr;
}

// While the panel is being loaded the position is not ready, and the reserve logic is told so. The
// test follows this through the log lines.
void TestMainHandlers::reserveFollowsGuiLoading()
{
    QVERIFY(Start(headsetPanel));
    // Looks for a part of a line, so the text may stand behind a prefix.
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
    // Empties the log, so the lines below can come only from the loading that is played next.
    m_log.clear();
    m_window->setGuiLoading(true);
    QVERIFY(logged(QStringLiteral("ReserveMan: setGuiReady(false) saved=2")));
    m_window->setGuiLoading(true);
    // The second true is no change, so it must not be reported again: one line for two calls.
    QCOMPARE(m_log.filter(QStringLiteral("setGuiReady")).size(), 1);
    m_window->setGuiLoading(false);
    // The saved status is now 2 from the first load, where it was -1 at the start.
    QVERIFY(logged(QStringLiteral("ReserveMan: setGuiReady(true) saved=2 -> 2 -> 2 (manager not configured)")));
}

// Two toolbar functions that have no panel button of their own: conferences, and indirect calls
// with their channel 33.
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
    // Once the selector lets go of it and has returned, the function's stand-in channel is gone.
    QPointer<TerminalChannel> guarded = channel;
    // The channel is still in the list directly after the dialog lets it go. Its deletion waits
    // for the event loop, because the dialog's own code may still be running with it.
    selector->setChannel(nullptr);
    selector->hide();
    QVERIFY(cm->channelList().contains(channel));
    QTRY_VERIFY(guarded.isNull());
    // The pointer is dangling by now and serves only as a value to search for; it is not followed.
    QVERIFY(!cm->channelList().contains(channel));
    QCOMPARE(cm->channelList().size(), channelsBefore);
}

// The parameters are shown for a radio in session and refused for an idle one. A refusal leaves
// the mode button checked, so the operator can choose another radio.
void TestMainHandlers::radioParameters_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    QTest::newRow("in session") << int(ZURV::LogicS) << true;
    QTest::newRow("idle") << int(ZURV::LogicNone) << false;
}

// The first call passes no radio. The window has to take it without effect, and the second call
// with the real radio gives the result of the row.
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
    // The mode ends with a successful choice: the dialog is visible and the button unchecked, or
    // the other way round.
    QCOMPARE(ui->btFreqRadio->isChecked(), !shown);
}

// ---- device and signal dialogs ----

namespace {

// In the order of creation, which the dialogs also use for the position of their device keys.
QList<QToolButton*> DeviceButtons(QWidget* area)
{
    return area->findChildren<QToolButton*>();
}

// Finds a key by the device id that the dialog stored on it. Null when the device has no key in
// this area, which the tests use to show that a speaker cannot be chosen for talking.
QToolButton* DeviceButton(QWidget* area, uint id)
{
    for (QToolButton* button : DeviceButtons(area))
        if (button->property("channelid").toUInt() == id)
            return button;
    return nullptr;
}

} // namespace

// Goes through the device dialog for a call in session: the choice of devices, the volumes with
// their delay, the effect on the running mix, and what ends up in the operator's file.
void TestMainHandlers::deviceSelectorChoices()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    // Points the operator setups at the test's folder. The variable is static, so it is emptied
    // again at the end of the test.
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    // The operator's number becomes part of the file name, so the choices below are stored in
    // operative3.conf.
    cm->currentOperatorId = 3;
    cm->loadOperativeSetup();
    Device(7, "Headset_#1");
    TerminalChannel* speakerDevice = Device(8, "Speaker_#2");
    TerminalChannel* call = ChannelOf(QStringLiteral("c1"));
    int from = Received();
    QTest::mouseClick(Button(QStringLiteral("c1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    QVERIFY(AnswerUp(4201, from));
    QVERIFY(QTest::qWaitFor([&] { return call->logicState() == ZURV::LogicS; }, TestSupport::EventWaitMs));

    m_window->showDeviceSelector(call);
    auto* selector = m_window->findChild<cdeviceselector*>();
    QVERIFY(selector->isVisible());
    QCOMPARE(selector->channel(), call);
    CDeviceSelectorForm* ui = selector->form();
    // The headset plays and captures, the speaker only plays.
    const QList<QToolButton*> play = DeviceButtons(ui->wdReceiveDevices);
    const QList<QToolButton*> talk = DeviceButtons(ui->wdSendDevices);
    QCOMPARE(play.size(), 2);
    QCOMPARE(talk.size(), 1);
    QToolButton* speaker = DeviceButton(ui->wdReceiveDevices, 8);
    QToolButton* headset = DeviceButton(ui->wdReceiveDevices, 7);
    QVERIFY(speaker && headset);
    // The key shows the position number from the device's name, Speaker_#2, and not its id 8.
    QCOMPARE(speaker->text(), QStringLiteral("2   "));
    QCOMPARE(speaker->property("vexa_signalling_status").toString(), QStringLiteral("Up"));
    QVERIFY(speaker->property("vexa_devicetype").toString().endsWith(QLatin1String("-green")));

    // Each signal follows the write into the channel.
    QList<int> seenListener;
    // The slot reads the listener at the moment of the signal. The pair of old and new value shows
    // that the channel was written before the signal was sent.
    connect(selector, &cdeviceselector::PlayDeviceChanged, this,
            [&](TerminalChannel* c, int old) { seenListener << old << c->vexaListener(); });
    const int oldListener = call->vexaListener();
    from = Received();
    QTest::mouseClick(speaker, Qt::LeftButton);
    // One signal with the old listener as its argument and the new one, 8, already in the channel.
    QCOMPARE(seenListener, QList<int>({oldListener, 8}));
    QVERIFY(speaker->isChecked() && speaker->property("vexa_selected").toBool());
    QVERIFY(!headset->isChecked());
    // A second click on the chosen device keeps it and reports again.
    QTest::mouseClick(speaker, Qt::LeftButton);
    QVERIFY(speaker->isChecked());
    // The second click adds 8 and 8: the signal comes again although nothing changed.
    QCOMPARE(seenListener, QList<int>({oldListener, 8, 8, 8}));
    QTRY_VERIFY(!ReceivedSince(from, P1_MUX).isEmpty());
    QTest::mouseClick(talk.at(0), Qt::LeftButton);
    // The headset is the only device that captures, so its key is the single one in the talk area.
    QCOMPARE(call->vexaTalker(), 7);

    // The call is mixed into the speaker's session from here on.
    cm->sessionChannels.insert(7008, speakerDevice);
    // The call's status is given a mix entry for the speaker's session. Without a running mix
    // there would be nothing for the new volume to be applied to.
    call->lastStatus.mixer = {P1MuxEntry{7008, 0}};
    from = Received();
    // Volumes go through the 100 ms delay: a burst of moves applies once.
    QSignalSpy playVolume(selector, &cdeviceselector::PlayVolumeChanged);
    QSignalSpy talkVolume(selector, &cdeviceselector::TalkVolumeChanged);
    // Five moves in a row, each restarting the delay. Only the last, -5, is applied, as -0.5 dB,
    // since one slider step is a tenth of a decibel.
    for (int v = -1; v >= -5; --v)
        ui->sliderReceiveVolume->setValue(v);
    ui->sliderSendVolume->setValue(15);
    QTRY_COMPARE(playVolume.size(), 1);
    // The two sliders have separate delays: the move of the talk slider is reported once and is
    // not swallowed by those of the other.
    QCOMPARE(talkVolume.size(), 1);
    QCOMPARE(call->playVolume, -0.5f);
    QCOMPARE(call->talkVolume, 1.5f);
    QCOMPARE(ui->lPlayVolume->text(), QStringLiteral("-0.5\nдБ"));
    // The new play volume reaches the running mix: the call mixed again into the speaker.
    const auto callMixes = [&] {
        // Keeps the mix records of the call's session, 4201, and leaves out those of the devices.
        QList<P1MuxChannel> mixes;
        for (const P1MuxChannel& m : Decoded<P1MuxChannel>(ReceivedSince(from, P1_MUX)))
            if (m.session == 4201u)
                mixes << m;
        return mixes;
    };
    QTRY_COMPARE(callMixes().size(), 1);
    const P1MuxChannel remix = callMixes().first();
    QCOMPARE(remix.operation, quint8(1));
    QCOMPARE(remix.entries.size(), 1);
    // One record with one target: the speaker alone is mixed again, with operation 1.
    QCOMPARE(remix.entries.first().session, 7008u);
    QCOMPARE(ui->lTalkVolume->text(), QStringLiteral("+1.5\nдБ"));
    // A click on the value label brings the slider back to 0.
    QTest::mouseClick(ui->lTalkVolume, Qt::LeftButton);
    // Going back to 0 takes the same delayed way as a move of the slider, so it gives a second
    // signal.
    QTRY_COMPARE(talkVolume.size(), 2);
    QCOMPARE(call->talkVolume, 0.0f);
    // A move just before the dialog closes is dropped.
    ui->sliderReceiveVolume->setValue(10);
    selector->hide();
    // Longer than the 100 ms delay. If the timer were still running, the change would have been
    // applied by now.
    QTest::qWait(150);
    QCOMPARE(playVolume.size(), 1);
    // Closing also lets go of the channel and takes its mark off the panel.
    QCOMPARE(selector->channel(), nullptr);
    QVERIFY(!call->selectedInDesigner());

    const QString file = m_dir->path() + QStringLiteral("/config/operative3.conf");
    // The file is written after a delay, so its existence is polled.
    QTRY_VERIFY(QFile::exists(file));
    QSettings stored(file, QSettings::IniFormat);
    // The setup is written a while after each change: an earlier change may be on disk before the last.
    QTRY_COMPARE((stored.sync(), stored.value(QStringLiteral("c1/talk-value")).toString()), QStringLiteral("0"));
    // The values are stored under the id of the button, c1, so the operator finds the same choice
    // after the next load.
    QCOMPARE(stored.value(QStringLiteral("c1/play-device-id")).toString(), QStringLiteral("8"));
    QCOMPARE(stored.value(QStringLiteral("c1/talk-device-id")).toString(), QStringLiteral("7"));
    // The play volume is the last one applied, -0.5, and not the move to 10 that was dropped when
    // the dialog closed.
    QCOMPARE(stored.value(QStringLiteral("c1/play-value")).toString(), QStringLiteral("-0.5"));

    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        m_window->showDeviceSelector(call);
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        QVERIFY(selector->grab().save(shots + QStringLiteral("/terminal-gui-device-selector.png")));
        selector->hide();
    }
    COperativeSetup::directoryOverride.clear();
}

// The first row has a microphone only, so the play area stays empty at its smallest width. The
// second has five speakers, one more than fits into a column, which makes the area wider.
void TestMainHandlers::deviceSelectorSizing_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<int>("playButtons");
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("no play device") << QStringList({"Desk mic~audio-mic~"}) << 0 << 120 << QList<int>();
    // The speakers are created in the order 5, 1, 4, 2, 3, so a sorted display cannot come from
    // the order of creation.
    QTest::newRow("five play devices")
        << QStringList({"Speaker_#5", "Speaker_#1", "Speaker_#4", "Speaker_#2", "Speaker_#3"}) << 5 << 180
        << QList<int>({0, 0, 0, 0, 1});
}

// The keys are arranged in the grid when the dialog is opened, and the dialog's size follows from
// the number of columns.
void TestMainHandlers::deviceSelectorSizing()
{
    QFETCH(QStringList, devices);
    QFETCH(int, playButtons);
    QVERIFY(Start(headsetPanel));
    uint id = 20;
    // Ids run on from 20 in the order of the list and have no relation to the numbers in the
    // names.
    for (const QString& name : devices)
        Device(id++, name.toLatin1());
    m_window->showDeviceSelector(ChannelOf(QStringLiteral("c1")));
    auto* selector = m_window->findChild<cdeviceselector*>();
    CDeviceSelectorForm* ui = selector->form();
    const QList<QToolButton*> play = DeviceButtons(ui->wdReceiveDevices);
    QCOMPARE(play.size(), playButtons);
    // Columns of four, filled top to bottom, in position order.
    auto* grid = static_cast<QGridLayout*>(ui->wdReceiveDevices->layout());
    QList<int> columns;
    for (int k = 0; k < play.size(); ++k) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(play.at(k)), &row, &column, &rowSpan, &columnSpan);
        // Key k stands in row k % 4: the fifth, k = 4, starts a new column at row 0.
        QCOMPARE(row, k % 4);
        // The texts run from 1 upwards, which proves the sorting by the number in the name.
        QCOMPARE(play.at(k)->text(), QStringLiteral("%1   ").arg(k + 1));
        columns << column;
    }
    QTEST(columns, "columns");
    QCOMPARE(ui->gbReceive->height(), 268);
    QTEST(ui->gbReceive->width(), "width");
    // The size is fixed after the rebuild.
    QCOMPARE(selector->minimumSize(), selector->maximumSize());
    selector->hide();
}

// The key for the incoming-call signal can mute the signal or choose another, and it shows the
// number of the signal in use.
void TestMainHandlers::deviceSelectorIncomingSignal()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannel* call = ChannelOf(QStringLiteral("c1"));
    // Event 12 is displayed as "2" and event 13, chosen later, as "3": the display leaves out the
    // offset of 10.
    call->incomingVoiceEvent = 12;
    call->setMuteIncomingCall(false);
    m_window->showDeviceSelector(call);
    auto* selector = m_window->findChild<cdeviceselector*>();
    CDeviceSelectorForm* ui = selector->form();
    QVERIFY(ui->btMuteIncoming->isEnabled());
    QCOMPARE(selector->incomingVoiceNumLabel()->text(), QStringLiteral("2"));

    // The signal selector opens on the channel's signal and offers the two fixed choices.
    QTest::mouseClick(ui->btMuteIncoming, Qt::LeftButton);
    voiceeventSelector* events = selector->eventSelector();
    QVERIFY(events->isVisible());
    // Its keys take no focus but keep the dialog's auto-default.
    for (QPushButton* key : events->findChildren<QPushButton*>())
        QVERIFY2(key->autoDefault() && key->focusPolicy() == Qt::NoFocus, qPrintable(key->objectName()));
    // The selector opens on the event stored in the channel, so the operator sees the present
    // choice.
    QCOMPARE(events->currentEventId(), 12);
    QCOMPARE(events->list()->item(0)->text(), QStringLiteral("ОТКЛЮЧИТЬ СИГНАЛ"));
    QCOMPARE(events->list()->item(1)->text(), QStringLiteral("СИГНАЛ ПО УМОЛЧАНИЮ"));

    QStringList order;
    connect(selector, &cdeviceselector::IncomingVoiceEventChanged, this,
            [&](TerminalChannel*, int old) { order << QStringLiteral("event %1").arg(old); });
    connect(selector, &cdeviceselector::MuteIncomingChanged, this,
            [&](TerminalChannel* c) { order << QStringLiteral("mute %1").arg(c->muteIncomingCall()); });
    // Switching the signal off only mutes.
    int from = Received();
    // The click goes to the list's viewport, where the items are drawn, at the centre of the first
    // row.
    QTest::mouseClick(events->list()->viewport(), Qt::LeftButton, {},
                      events->list()->visualItemRect(events->list()->item(0)).center());
    QVERIFY(!events->isVisible());
    QCOMPARE(order, QStringList({"mute 1"}));
    // The event number is kept while muted, so the former signal is known when the sound is
    // switched on again.
    QCOMPARE(call->incomingVoiceEvent, 12);
    QCOMPARE(selector->incomingVoiceNumLabel()->text(), QString());
    // Muting is recorded as action 176, and the choice of another signal, which ends the mute, as
    // 177.
    QTRY_VERIFY(Actions(from).contains(176));
    // Another signal unmutes after storing the event.
    order.clear();
    from = Received();
    emit events->eventSelected(13);
    // The event comes first and the unmuting second, so the channel never sounds with the old
    // signal in between.
    QCOMPARE(order, QStringList({"event 12", "mute 0"}));
    QCOMPARE(call->incomingVoiceEvent, 13);
    QCOMPARE(selector->incomingVoiceNumLabel()->text(), QStringLiteral("3"));
    QTRY_VERIFY(Actions(from).contains(177));
    selector->hide();

    // A call made at run time offers the choice only when the manager drops it with its session
    // (a conference source, for one); one the window keeps (an indirect call key) does not.
    call->setProperty("dynamicChannel", true);
    // The value goes there and back, so the key has to follow the channel at each opening and not
    // keep the state of the first.
    for (bool temporary : {false, true, false}) {
        call->deleteOnSessionEnd = temporary;
        m_window->showDeviceSelector(call);
        QVERIFY(selector->isVisible());
        QCOMPARE(ui->btMuteIncoming->isEnabled(), temporary);
        selector->hide();
    }
    call->setProperty("dynamicChannel", false);
}

// The devices chosen for the function of indirect calls also go to the indirect calls already in
// progress, which have channels of their own.
void TestMainHandlers::indirectDevicesHandedOver()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Device(7, "Headset_#1");
    Device(8, "Speaker_#2");
    // An indirect call in progress, shown on its run-time button.
    auto* callButton = new ZURVButton(m_window);
    // The call is built by hand: a run-time key, a channel for it, the indirect mark and the
    // session state. That mark is what makes it a receiver of the choice.
    callButton->setButtonID(QStringLiteral("indirect-call"));
    TerminalChannel* running = cm->createButtonChannel(callButton);
    QVERIFY(running);
    running->indirect = true;
    running->setLogicState(ZURV::LogicS);
    m_window->showDeviceSelectorFor(QStringLiteral("Косвенная связь"), QStringLiteral("{INDIRECT_CALL_BUTTON}"), 33,
                                    true);
    auto* selector = m_window->findChild<cdeviceselector*>();
    TerminalChannel* function = selector->channel();
    QVERIFY(function && function->indirect);
    QTest::mouseClick(DeviceButton(selector->form()->wdReceiveDevices, 8), Qt::LeftButton);
    QCOMPARE(function->vexaListener(), 8);
    // The device arrives in the running call without the dialog having been opened for it.
    QCOMPARE(running->vexaListener(), 8);
    QTest::mouseClick(DeviceButtons(selector->form()->wdSendDevices).at(0), Qt::LeftButton);
    QCOMPARE(running->vexaTalker(), 7);
    selector->hide();
    QCOMPARE(cm->channelList().contains(running), true);
}
namespace {

// An alarm with three paths. The second address is written without "sip:", so the matching of
// notices is tested against both spellings.
SaoAlarm FireAlarm()
{
    SaoAlarm alarm;
    alarm.id = 5;
    alarm.alarmName = QStringLiteral("Пожар");
    const QList<QPair<int, QString>> paths = {{1, QStringLiteral("sip:p1@10.0.0.31")},
                                              {2, QStringLiteral("p2@10.0.0.32")},
                                              {3, QStringLiteral("sip:p3@10.0.0.33")}};
    for (const auto& p : paths) {
        SaoAlarmPath path;
        path.pathId = p.first;
        path.pathName = QStringLiteral("Пост %1").arg(p.first);
        path.address = p.second;
        alarm.paths << path;
    }
    return alarm;
}

// An alarm notice between positions: an address status record with status 6.
QByteArray AlarmNotice(const QString& text)
{
    // The notice text travels in the first of the four texts of the address status, with its
    // fields separated by "|".
    P1StatusAddress rec;
    rec.head.cid = 77;
    rec.status = AS_INCOMING_MSG;
    rec.address = "sip:9001@10.0.0.9";
    rec.texts[0] = text.toUtf8();
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// Reads the status from the row's data; -1 stands for a row that has none yet, which keeps it
// apart from the real status numbers.
int RowStatus(alarmerIncoming* log, int row)
{
    const QVariant v = log->list()->item(row)->data(alarmerIncoming::StatusRole);
    return v.isValid() ? int(v.value<ZURVButton::SaoAlarmCallStatus>().status) : -1;
}

// A picture of one row as the delegate draws it, since the colours are not stored anywhere in the
// item.
QImage RowImage(alarmerIncoming* log, int row)
{
    const QRect rect = log->list()->visualItemRect(log->list()->item(row));
    return log->list()->viewport()->grab(rect).toImage();
}

// Looks for one pixel of exactly this colour. Blended pixels at the edges of letters do not match,
// but a filled area or the inside of a stroke does.
bool HasColour(alarmerIncoming* log, int row, const QColor& colour)
{
    const QImage image = RowImage(log, row);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Text cut at the row's right edge leaves ink in its last columns.
bool AlarmTimeClipped(alarmerIncoming* log, int row)
{
    // Only the last four columns are searched, and only for the dark green of the confirmation
    // text.
    const QImage image = RowImage(log, row);
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() - 4; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(Qt::darkGreen))
                return true;
    return false;
}

} // namespace

// The log follows one alarm: rows for its paths, then the notices of other positions, which move
// each row from created to answered to confirmed or cancelled.
void TestMainHandlers::alarmConfirmationLog()
{
    QVERIFY(Start(plainForm(alarmButton("a1", "Пожар", 5, 10, 10, "ZURVButton::AlarmModeFp"))));
    // The alarm definitions are entered directly, under the number 5 that the button on the panel
    // carries.
    m_window->alarmList()->insert(FireAlarm());
    ZURVButton* button = Button(QStringLiteral("a1"));
    // Path 3 is excluded on the button itself. The alarm still has three paths, but this button's
    // log shows two.
    button->setAlarmPathsExclusions({QStringLiteral("3")});
    TerminalChannel* channel = ChannelOf(QStringLiteral("a1"));
    auto* log = m_window->findChild<alarmerIncoming*>();
    QCOMPARE(log->windowTitle(), QStringLiteral("Аварийное Оповещение - журнал подтверждений"));
    // The release of the alarm button binds the log to it and shows it.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(log->isVisible());
    QCOMPARE(log->channel(), channel);
    QCOMPARE(log->windowTitle(), QStringLiteral("Аварийное Оповещение - Пожар"));
    // The excluded path gets no row.
    QCOMPARE(log->list()->count(), 2);
    QCOMPARE(log->list()->item(1)->data(alarmerIncoming::PathRole).value<SaoAlarmPath>().pathId, 2);
    // No notice has come yet, so the row has no status.
    QCOMPARE(RowStatus(log, 0), -1);
    // Kept for comparison: the refreshes below must change this item and not replace it, or the
    // operator's scroll position and selection would be lost.
    QListWidgetItem* first = log->list()->item(0);

    // Notices name the paths in other spellings; the log matches them without "sip:" and case,
    // and the visible log follows each notice by itself, keeping its rows.
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch() - 10000;
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("SAOCALLCREATED|%1|5|P1@10.0.0.31").arg(t0))));
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("SAOCALLANSWERED|%1|5|P1@10.0.0.31").arg(t0 + 4000))));
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("SAOCALLCREATED|%1|5|SIP:p2@10.0.0.32").arg(t0))));
    // The first path has been created and answered, which is status 2; the second has only been
    // created, status 1.
    QTRY_COMPARE(RowStatus(log, 0), 2);
    QTRY_COMPARE(RowStatus(log, 1), 1);
    QCOMPARE(log->list()->item(0), first);
    // The rows are judged by their pictures next, so the log has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(log));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(log->grab().save(shots + QStringLiteral("/terminal-gui-alarm-log-answered.png")));
    }
    // The answered row is painted red.
    QVERIFY(HasColour(log, 0, QColor(Qt::red)));

    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("SAOCALLCONFIRMED|%1|5|P1@10.0.0.31").arg(t0 + 9000))));
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("SAOCALLCANCELLED|%1|5|SIP:p2@10.0.0.32").arg(t0 + 9000))));
    // Status 3 is a confirmed path and 5 a cancelled one. Each has its own colour: dark green and
    // dark grey.
    QTRY_COMPARE(RowStatus(log, 0), 3);
    QTRY_COMPARE(RowStatus(log, 1), 5);
    QCOMPARE(log->list()->item(0), first);
    QVERIFY(HasColour(log, 0, QColor(Qt::darkGreen)));
    QVERIFY(HasColour(log, 1, QColor(Qt::darkGray)));
    // Both times fit beside each other in the row: the confirmation time is not clipped.
    QVERIFY(!AlarmTimeClipped(log, 0));
    if (!shots.isEmpty())
        QVERIFY(log->grab().save(shots + QStringLiteral("/terminal-gui-alarm-log-confirmed.png")));

    // A second release of the same button hides the log; a hidden log is not refreshed.
    QTest::mouseClick(button, Qt::LeftButton);
    // The same button opens and closes the log by turns. After the second opening the first row is
    // still the same item.
    QTRY_VERIFY(!log->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(log->isVisible());
    QCOMPARE(log->list()->item(0), first);

    const int from = Received();
    QTest::mouseClick(log->findChild<QPushButton*>(QStringLiteral("btClose")), Qt::LeftButton);
    QVERIFY(!log->isVisible());
    QTRY_VERIFY(Actions(from).contains(162));
    // Without a channel the log has no alarm to show: the rows go and the title returns to its
    // general form.
    log->setChannel(nullptr);
    QCOMPARE(log->list()->count(), 0);
    QCOMPARE(log->windowTitle(), QStringLiteral("Аварийное Оповещение - журнал подтверждений"));
    QVERIFY(m_log.contains(QStringLiteral("ALARMER_IN: Updating data done")) ||
            !m_log.filter(QStringLiteral("ALARMER_IN: Updating data done")).isEmpty());
}

void TestMainHandlers::alarmLogPlaceholders_data()
{
    // The rows vary the exclusions and the alarm number. When no path is left, two placeholder
    // rows tell the operator to look at the settings.
    QTest::addColumn<int>("alarmId");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("two of three") << 5 << QStringList({"2"}) << QStringList({"Пост 1", "Пост 3"});
    QTest::newRow("all excluded") << 5 << QStringList({"1", "2", "3"})
                                  << QStringList({"СПИСОК ПУСТ", "ПРОВЕРЬТЕ НАСТРОЙКИ"});
    QTest::newRow("unknown alarm") << 6 << QStringList() << QStringList({"СПИСОК ПУСТ", "ПРОВЕРЬТЕ НАСТРОЙКИ"});
    // "12" is no exclusion of path 1 or 2.
    QTest::newRow("exact identifiers") << 5 << QStringList({"12"}) << QStringList({"Пост 1", "Пост 2", "Пост 3"});
}

// The log is built without a window: it needs an alarm list and a channel whose button names the
// alarm.
void TestMainHandlers::alarmLogPlaceholders()
{
    QFETCH(int, alarmId);
    QFETCH(QStringList, excluded);
    QFETCH(QStringList, rows);
    SaoAlarmList alarms;
    alarms.insert(FireAlarm());
    alarmerIncoming log(nullptr, &alarms);
    // A child of the log, so it is deleted with it and needs no clean-up of its own.
    auto* widget = new ZURVButton(&log);
    widget->setAlarmId(alarmId);
    widget->setAlarmPathsExclusions(excluded);
    // A local object declared after the log, hence destroyed before it. The log must let go of it
    // at the end of the test while it still exists.
    TerminalChannel channel(widget, 0, 3, nullptr, 0);
    log.setChannel(&channel);
    QStringList names;
    for (int i = 0; i < log.list()->count(); ++i)
        names << log.list()->item(i)->data(alarmerIncoming::PathRole).value<SaoAlarmPath>().pathName;
    QCOMPARE(names, rows);
    // Placeholders are disabled rows.
    QCOMPARE(log.list()->item(0)->flags() == Qt::NoItemFlags, rows.first() == QStringLiteral("СПИСОК ПУСТ"));
    // Only the paging keys are no auto-default; no key takes the focus.
    QStringList autoDefault;
    // Every push button of the log is looked at. None may take the focus, and the list of
    // auto-default keys must hold btClose alone.
    for (QPushButton* key : log.findChildren<QPushButton*>()) {
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        if (key->autoDefault())
            autoDefault << key->objectName();
    }
    QCOMPARE(autoDefault, QStringList{"btClose"});
    // Releases the local channel before it goes out of scope.
    log.setChannel(nullptr);
    // The time line: no seconds when answered at creation, whole seconds otherwise.
    QVERIFY(!AlarmCallItemDelegate::timeText(5000, 5000).contains(QLatin1Char('(')));
    // 65500 - 5000 = 60500 ms, shown as 60: the part below a second is dropped and not rounded.
    QVERIFY(AlarmCallItemDelegate::timeText(65500, 5000).endsWith(QStringLiteral(" (60)")));
}
namespace {

// The emergency configuration carries its texts in Base64, so commas and bars inside a text cannot
// be taken for separators.
QString B64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Long enough to need several lines on a scenario button; the tool tip and the channel's title
// must still give it in one piece.
QString LongScenarioText()
{
    return QStringLiteral("Дежурный диспетчер аэропорта");
}

// "emenubt" with keys 1..12 calling "sip:9<key>@10.0.0.5"; key 11 has a text longer than its button.
QString EmergencyButtons()
{
    // Each entry is number, text and address, separated by "|", and the entries are joined with
    // commas.
    QStringList entries;
    for (int key = 1; key <= 12; ++key)
        entries << QStringLiteral("%1|%2|%3").arg(key).arg(B64(key == 11 ? LongScenarioText() : QStringLiteral("ДС%1").arg(key)),
                                                        B64(QStringLiteral("sip:9%1@10.0.0.5").arg(key)));
    return entries.join(QLatin1Char(','));
}

// One scenario: its number, its name, the text of its procedure and its list of key numbers, the
// last three in Base64. In the encoded list the commas between the keys do not clash with those
// between scenarios.
QString Scenario(int id, const QString& name, const QString& keys)
{
    return QStringLiteral("%1|%2|%3|%4").arg(id).arg(B64(name), B64(QStringLiteral("Порядок действий")), B64(keys));
}

// Returns the key numbers in layout order. They are the third part of the button id between
// underscores; the conference and clear buttons of the area are no ZURVButton and are passed over.
QStringList ButtonKeys(QWidget* area)
{
    QStringList keys;
    QLayout* layout = area->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* button = qobject_cast<ZURVButton*>(layout->itemAt(i)->widget()))
            keys << button->buttonID().section(QLatin1Char('_'), 2, 2);
    return keys;
}

} // namespace

// Up to six keys go to the bottom. With more, the last six stay there and the ones before them
// move to the left, at most five, so a page holds eleven keys.
void TestMainHandlers::emergencyMenuLayout_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("bottom");
    QTest::addColumn<bool>("leftShown");
    QTest::newRow("six") << "1,2,3,4,5,6" << QStringList() << QStringList({"1", "2", "3", "4", "5", "6"}) << false;
    QTest::newRow("seven") << "1,2,3,4,5,6,7" << QStringList({"1"}) << QStringList({"2", "3", "4", "5", "6", "7"})
                           << true;
    QTest::newRow("twelve, first eleven used")
        << "1,2,3,4,5,6,7,8,9,10,11,12" << QStringList({"1", "2", "3", "4", "5"})
        << QStringList({"6", "7", "8", "9", "10", "11"}) << true;
    // Seven numbers without a definition produce no button, but they still count for the layout:
    // the left area is shown and stays empty.
    QTest::newRow("undefined keys count") << "40,41,42,43,44,45,46" << QStringList() << QStringList() << true;
    QTest::newRow("empty") << "" << QStringList() << QStringList() << false;
}

// Opens the menu's data without a click: scenarios are given directly, and the page of the first
// is examined.
void TestMainHandlers::emergencyMenuLayout()
{
    QFETCH(QString, keys);
    QVERIFY(Start(panel));
    auto* menu = m_window->findChild<emergencyMenu*>();
    QSignalSpy needEvents(menu, &emergencyMenu::scenarioButtonsNeedEvents);
    // Broken entries are skipped; the later definition of a key wins.
    const QString buttons = EmergencyButtons() + QStringLiteral(",x|%1|%2,3|%3|%4")
                                                     .arg(B64("?"), B64("?"), B64(QStringLiteral("Третья")),
                                                          B64(QStringLiteral("sip:333@10.0.0.5")));
    menu->setScenarios(Scenario(3, QStringLiteral("Пожар"), keys) + QStringLiteral(",bad|x|y|z,7|short"), buttons);
    // The signal asks for the new buttons to be connected. It comes once for each reading of the
    // scenarios, however many buttons there are.
    QCOMPARE(needEvents.size(), 1);
    // The entries "bad" and "7|short" are malformed, so one of the three leads to a page.
    QCOMPARE(menu->tabs()->count(), 1);
    QCOMPARE(menu->tabs()->tabText(0), QStringLiteral("Пожар"));
    QWidget* page = menu->tabs()->widget(0);
    auto* left = page->findChild<QWidget*>(QStringLiteral("pButtonsLeft"));
    auto* bottom = page->findChild<QWidget*>(QStringLiteral("pButtonsBottom"));
    QTEST(ButtonKeys(left), "left");
    QTEST(ButtonKeys(bottom), "bottom");
    QFETCH(bool, leftShown);
    QCOMPARE(!left->isHidden(), leftShown);
    QVERIFY(bottom->findChild<QPushButton*>(QStringLiteral("btEMConference_3")));
    QVERIFY(bottom->findChild<QPushButton*>(QStringLiteral("btClearMarks_3")));
    // Key 3 exists only in the rows that list it, so the check is made when the button is found.
    if (auto* third = menu->findChild<ZURVButton*>(QStringLiteral("EMenuButton_3_3"))) {
        // Key 3 was defined twice, first as ДС3 and then as Третья; text and address both come
        // from the later entry.
        QCOMPARE(third->text(), QStringLiteral("Третья"));
        // No idle device icon at all, its PTT device's included.
        QVERIFY(!third->displayVexasAtIdle());
        QCOMPARE(m_window->channelManager()->channelForButton(third)->calledAddress(false, -1, false),
                 QStringLiteral("sip:333@10.0.0.5"));
    }
    // A second configuration replaces every page and button.
    QPointer<QWidget> oldPage = page;
    menu->setScenarios(QString(), buttons);
    // The old page is deleted at once, not hidden: the guarded pointer is already null when the
    // call returns.
    QVERIFY(oldPage.isNull());
    QVERIFY(!menu->hasScenarios());
    QVERIFY(menu->scenarioButtons().isEmpty());
    // An empty configuration also sends the signal, so the listener learns that the buttons are
    // gone.
    QCOMPARE(needEvents.size(), 2);
}

// Scenario keys are ordinary call keys with an extra mark for "already answered". The mark is
// shared between positions through short notices, and the test plays both the receiving and the
// sending side.
void TestMainHandlers::emergencyMenuMarksAndCalls()
{
    // Scenario calls go out on the position's indirect channel.
    QVERIFY(Start(plainForm(callButton("c1", "Director", 10, 10), {{"indirectchannels", "33"}})));
    TerminalChannelManager* cm = m_window->channelManager();
    auto* menu = m_window->findChild<emergencyMenu*>();
    // Key 12 belongs to both scenarios. A mark for scenario 3 must not appear on the key of the
    // same number in scenario 4.
    menu->setScenarios(Scenario(3, QStringLiteral("Пожар"), QStringLiteral("11,12")) + QLatin1Char(',') +
                           Scenario(4, QStringLiteral("Авария"), QStringLiteral("12")),
                       EmergencyButtons());
    ZURVButton* button = menu->findChild<ZURVButton*>(QStringLiteral("EMenuButton_3_12"));
    ZURVButton* other = menu->findChild<ZURVButton*>(QStringLiteral("EMenuButton_3_11"));
    ZURVButton* sameKey = menu->findChild<ZURVButton*>(QStringLiteral("EMenuButton_4_12"));
    QVERIFY(button && other && sameKey);
    // A scenario key works by clicks, not by press and hold.
    QCOMPARE(button->effectiveButtonKind(), ZURVButton::FixationKind);
    TerminalChannel* channel = cm->channelForButton(button);
    QVERIFY(channel);
    // A key number of 0 asks for all channels of the scenario, and 12 for the one channel of that
    // key.
    QCOMPARE(cm->emergencyScenarioChannels(3, 0).size(), 2);
    QCOMPARE(cm->emergencyScenarioChannels(3, 12), QList<TerminalChannel*>({channel}));

    // The emergency tool button shows the menu; its button places the call.
    m_window->form()->btEmergencyMenu->click();
    QVERIFY(menu->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    int from = Received();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    const P1ActivateChannel sa = Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first();
    // The address of key 12 is the prefix 9 with the key number behind it: 912.
    QVERIFY2(sa.called.contains("912@10.0.0.5"), sa.called.constData());

    // Another position reports the answer: the mark goes on this button only.
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("EMENUANS|3|12"))));
    // The notice names scenario 3 and key 12, so exactly one of the three buttons gets the mark.
    QTRY_VERIFY(button->checkMarkOn);
    QVERIFY(!other->checkMarkOn);
    QVERIFY(!sameKey->checkMarkOn);
    // The long text is broken into lines that all fit inside the button.
    const QStringList lines = other->text().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() > 1, qPrintable(other->text()));
    // Joined with spaces again, the lines give the full text: it was broken at spaces, and nothing
    // was cut off.
    QCOMPARE(lines.join(QLatin1Char(' ')), LongScenarioText());
    const QFontMetrics metrics(other->font());
    // All lines together have to fit into the height less 8 pixels, and each of them into the
    // width less 18.
    QVERIFY(lines.size() * metrics.lineSpacing() <= other->height() - 8);
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= other->width() - 18, qPrintable(line));
    QCOMPARE(other->toolTip(), LongScenarioText());
    QCOMPARE(cm->channelForButton(other)->title(true, true), LongScenarioText());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(menu->grab().save(shots + QStringLiteral("/terminal-gui-emergency-menu-mark.png")));
    }
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("EMENUANS|3"))));
    // A notice without a key number marks every key of the scenario, as happens when the scenario
    // is answered as a whole.
    QTRY_VERIFY(other->checkMarkOn);
    QVERIFY(m_peer->Inject(AlarmNotice(QStringLiteral("EMENUCLR|3"))));
    QTRY_VERIFY(!button->checkMarkOn);
    // Clearing has no key number either and takes the marks off all keys of the scenario.
    QVERIFY(!other->checkMarkOn);

    // An answer here marks the button and tells the others.
    from = Received();
    // The signal of the channel is emitted in place of a real answer to the call.
    emit channel->answeredChanged(true);
    QVERIFY(button->checkMarkOn);
    QTRY_VERIFY(!ReceivedSince(from, P1_SYS_MSG).isEmpty());
    // The notice sent has the same form as the one received above, so another position marks the
    // same key.
    QVERIFY(ReceivedSince(from, P1_SYS_MSG).first().contains("EMENUANS|3|12"));
    // The clear button clears the scenario here and everywhere.
    from = Received();
    menu->findChild<QPushButton*>(QStringLiteral("btClearMarks_3"))->click();
    QVERIFY(!button->checkMarkOn);
    QTRY_VERIFY(!ReceivedSince(from, P1_SYS_MSG).isEmpty());
    const QByteArray clear = ReceivedSince(from, P1_SYS_MSG).first();
    QVERIFY(clear.contains("EMENUCLR|3"));
    // A bar behind the number would make it a notice for a single key; clearing concerns the whole
    // scenario.
    QVERIFY(!clear.contains("EMENUCLR|3|"));

    // The conference button ignores a second press within a second.
    auto* conference = menu->findChild<QPushButton*>(QStringLiteral("btEMConference_3"));
    conference->click();
    QVERIFY(conference->isChecked());
    // The button disables itself with the first press, so a second click is lost instead of ending
    // the conference just begun.
    QVERIFY(!conference->isEnabled());
    conference->click();
    QVERIFY(conference->isChecked());
    // It becomes usable again by itself after the pause, and the press remains in effect.
    QTRY_VERIFY_WITH_TIMEOUT(conference->isEnabled(), TestSupport::EventWaitMs);

    m_window->form()->btEmergencyMenu->click();
    QVERIFY(!menu->isVisible());

    // Scenarios read while the menu holds no indirect channel still call on the position's one.
    QCOMPARE(button->channelID(), 33u);
    // Without a channel in the menu the new buttons have to take the number from the position's
    // configuration, which is still 33.
    menu->setIndirectChannel(nullptr);
    menu->setScenarios(Scenario(3, QStringLiteral("Пожар"), QStringLiteral("12")), EmergencyButtons());
    // The old button was deleted with its page, so the pointer is fetched again by name before it
    // is used.
    button = menu->findChild<ZURVButton*>(QStringLiteral("EMenuButton_3_12"));
    QVERIFY(button);
    QCOMPARE(button->channelID(), 33u);
    // The old buttons' channels went with them (the manager's timers read a channel's button).
    QCOMPARE(cm->emergencyScenarioChannels(3, 0), QList<TerminalChannel*>({cm->channelForButton(button)}));
    // Scenario 4 is missing from the new configuration, so no channel may be left for it.
    QCOMPARE(cm->emergencyScenarioChannels(4, 0).size(), 0);
    m_window->form()->btEmergencyMenu->click();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    from = Received();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ReceivedSince(from, P1_SA).isEmpty(); }, TestSupport::EventWaitMs));
    // The call goes out on channel 33, which shows that the button's number is really used and not
    // just displayed.
    QCOMPARE(Decoded<P1ActivateChannel>(ReceivedSince(from, P1_SA)).first().channel, 33u);
}
// The position set-up tests each device by ear and sets the display's brightness. The receive test
// plays a generator into the device, and the transmit test loops the microphone back; only one
// test runs at a time.
void TestMainHandlers::positionSetupTestsAndBrightness()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    cm->currentOperatorId = 4;
    cm->loadOperativeSetup();
    // Operator devices in session.
    TerminalChannel* headset = Device(7, "Headset_#1");
    // A test mixes sessions, so each device needs a session number under which the manager finds
    // it: 7007 for the headset and 7008 for the speaker.
    cm->sessionChannels.insert(7007, headset);
    cm->sessionChannels.insert(7008, Device(8, "Speaker_#2"));
    DeviceTester* tester = OpenPositionSetup();
    QVERIFY(tester);
    // The page keys of the form keep the dialog's focus; only the first has the large icon.
    auto* freqKey = tester->findChild<QPushButton*>(QStringLiteral("btOpenFreq"));
    QVERIFY(freqKey && freqKey->focusPolicy() != Qt::NoFocus && freqKey->iconSize() != QSize(48, 48));
    QCOMPARE(tester->findChild<QPushButton*>(QStringLiteral("btOpenParams"))->iconSize(), QSize(48, 48));
    // No brightness device yet: no brightness page.
    QVERIFY(!tester->brightnessPage()->isVisible());
    // The device id finds the headset on both pages. The speaker has a key for receiving only.
    QToolButton* rxTest = DeviceButton(tester->receivePage(), 7);
    QToolButton* txTest = DeviceButton(tester->transmitPage(), 7);
    QVERIFY(rxTest && txTest);
    QVERIFY(DeviceButton(tester->receivePage(), 8));
    QVERIFY(!DeviceButton(tester->transmitPage(), 8));

    // The receive test plays the generator "gen" into the headset. Its player came up with the
    // panel (here its session 7010): the click mixes that session into the headset's, and starts
    // no second player.
    QVERIFY(cm->generatorChannel);
    // The generator's channel exists from the start; here it is given a session, so the mix can
    // name it.
    cm->sessionChannels.insert(7010, cm->generatorChannel);
    // Mixes whose source is the generator's session, 7010. The loopback test and the volume
    // changes produce mixes with other sources.
    const auto generatorMixes = [&](int since) {
        QList<P1MuxChannel> mixes;
        for (const P1MuxChannel& m : Decoded<P1MuxChannel>(ReceivedSince(since, P1_MUX)))
            if (m.session == 7010u)
                mixes << m;
        return mixes;
    };
    int from = Received();
    QTest::mouseClick(rxTest, Qt::LeftButton);
    QVERIFY(rxTest->isChecked() && rxTest->property("vexa_selected").toBool());
    QTRY_VERIFY(!generatorMixes(from).isEmpty());
    QCOMPARE(generatorMixes(from).first().operation, quint8(1));
    // The target of the mix is the headset's session; operation 1 adds the generator to it.
    QCOMPARE(generatorMixes(from).first().entries.value(0).session, 7007u);
    // A second player would appear as an activation with "gen" in its address.
    for (const QByteArray& frame : ReceivedSince(from, P1_SA))
        QVERIFY(!frame.contains("gen"));
    // One test at a time: the loopback test ends the generator test.
    from = Received();
    QTest::mouseClick(txTest, Qt::LeftButton);
    QVERIFY(txTest->isChecked());
    // Two signs of the ended test: the key is unchecked and its highlight property is off.
    QVERIFY(!rxTest->isChecked());
    QVERIFY(!rxTest->property("vexa_selected").toBool());
    QTRY_VERIFY(!ReceivedSince(from, P1_MUX).isEmpty());
    // A volume change of the headset's receive side re-runs its transmit test.
    QSlider* rxSlider = rxTest->parentWidget()->findChild<QSlider*>();
    const int before = ReceivedSince(from, P1_MUX).size();
    // The slider of the receive page belongs to the same device as the running transmit test. -5
    // means -0.5 dB, as in the device dialog.
    rxSlider->setValue(-5);
    QTRY_COMPARE(headset->playVolume, -0.5f);
    QTRY_VERIFY(ReceivedSince(from, P1_MUX).size() > before);
    tester->hide();
    // Closing the set-up ends the running test, so no loopback stays in the operator's ear.
    QVERIFY(!txTest->isChecked());

    // The brightness device appears; a click on its value sets the middle of its range.
    TerminalChannel* aux = Device(9, "Aux_Control_B_#1");
    cm->sessionChannels.insert(7009, aux);
    // The four bytes are the control byte, the smallest value, the largest value and the present
    // one; the slider takes its range, 60 to 100, from them.
    aux->auxEncoderStatus = {{0x10, 60, 100, 70}};
    emit aux->displayBrightnessAvailable();
    // The dialog learns of the device by the signal, even while it is hidden, and shows the page
    // at its next opening.
    QCOMPARE(tester->brightnessChannel(), aux);
    tester->show();
    QVERIFY(QTest::qWaitForWindowExposed(tester));
    QVERIFY(tester->brightnessPage()->isVisible());
    auto* label = tester->brightnessPage()->findChild<QLabel*>();
    QSlider* slider = tester->brightnessPage()->findChild<QSlider*>();
    QCOMPARE(slider->minimum(), 60);
    QCOMPARE(slider->maximum(), 100);
    from = Received();
    QTest::mouseClick(label, Qt::LeftButton);
    // 60 + (100 - 60) / 2 = 80. The slider jumps at once, while the device is told after the
    // delay.
    QCOMPARE(slider->value(), 80);
    QTRY_COMPARE(int(aux->auxEncoderStatus[3]), 80);
    QTRY_COMPARE(label->text(), QStringLiteral("80"));
    // Leaves time for a second control, which would mean that a single click was sent twice.
    QTest::qWait(150);
    // One display control for the device's session (the way the server reaches the device): its
    // control byte, then the values in the device's order, the new brightness last.
    const QList<P1ControlChannel> sent = DeviceControls(from);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().session, 7009u);
    QCOMPARE(int(sent.first().param), int(SP_ENCODER_VALUE));
    // The order on the wire differs from that of the status: after the control byte come the
    // largest value, the smallest and then the new brightness.
    QCOMPARE(QList<int>({sent.first().encoder, sent.first().encoderValue[0], sent.first().encoderValue[1],
                         sent.first().encoderValue[2]}),
             QList<int>({0x10, 100, 60, 80}));
    QVERIFY(ReceivedSince(from, P1_DEV_CTL).isEmpty());
    // Kept for the operator under "misc", so the brightness can be set again at the next start.
    QCOMPARE(cm->operativeSetup->value(QStringLiteral("misc"), QStringLiteral("dispbr")), QStringLiteral("80"));
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(tester->grab().save(shots + QStringLiteral("/terminal-gui-position-setup.png")));
    }
    // The device reports another brightness: the slider follows without sending.
    from = Received();
    // A change that comes from the device must not be sent back to it, or the two would answer
    // each other without end.
    emit aux->displayBrightnessChanged(65);
    QCOMPARE(slider->value(), 65);
    QTest::qWait(150);
    QVERIFY(DeviceControls(from).isEmpty());
    tester->hide();
    COperativeSetup::directoryOverride.clear();
}

// With LSHV on, a speaker's volume is set in the device itself, in percent. The dialog shows what
// the speaker reports and sends changes as a control word; it does not use the volume of the mix
// for it.
void TestMainHandlers::positionSetupSpeakerVolume()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    COperativeSetup::directoryOverride = m_dir->path() + QStringLiteral("/config");
    cm->currentOperatorId = 5;
    cm->loadOperativeSetup();
    const bool lshv = generalSettings.LSHV;
    generalSettings.LSHV = true;
    // Puts the setting and the folder back when the function is left, also when a check fails in
    // the middle and returns early.
    auto restore = qScopeGuard([lshv] {
        generalSettings.LSHV = lshv;
        COperativeSetup::directoryOverride.clear();
    });
    cm->sessionChannels.insert(7007, Device(7, "Headset_#1"));
    TerminalChannel* speaker = Device(8, "Speaker_#2");
    cm->sessionChannels.insert(7008, speaker);
    // The volume the speaker is known to have before the dialog opens; its slider has to start
    // there.
    speaker->playVolume = 30.0f;
    DeviceTester* tester = OpenPositionSetup();
    QVERIFY(tester);
    // Speaker volume mode: the speaker's slider runs in percent, the headset's stays in dB.
    QSlider* speakerSlider = DeviceButton(tester->receivePage(), 8)->parentWidget()->findChild<QSlider*>();
    QSlider* headsetSlider = DeviceButton(tester->receivePage(), 7)->parentWidget()->findChild<QSlider*>();
    // 0 to 100 in percent for the speaker. The headset keeps the range -40 to 20 in tenths of a
    // decibel, that is, -4 to +2 dB.
    QCOMPARE(QList<int>({speakerSlider->minimum(), speakerSlider->maximum(), speakerSlider->value()}),
             QList<int>({0, 100, 30}));
    QCOMPARE(QList<int>({headsetSlider->minimum(), headsetSlider->maximum()}), QList<int>({-40, 20}));
    // Opening shows each value at once and leaves no delayed apply that would overwrite a device report.
    for (QSlider* slider : {speakerSlider, headsetSlider})
        QVERIFY(!qobject_cast<QTimer*>(slider->property("tmr").value<QObject*>())->isActive());

    // The speaker reports its control word and volume; the open dialog follows without sending.
    P1InfoChannel report;
    report.head.cid = 7008;
    report.session = 7008;
    report.kind = INFO_ENCODER_STATUS;
    // Control byte, two bytes for the range of the device, and the volume 40. The two middle bytes
    // come back in the control word below in exchanged order, 5 before 3.
    report.encoderStatus = {{0x01, 0x03, 0x05, 40}};
    QByteArray packet;
    report.Write(packet);
    int from = Received();
    QVERIFY(m_peer->Inject(packet));
    // The open dialog follows the device, and the channel's volume is changed with it.
    QTRY_COMPARE(speakerSlider->value(), 40);
    QCOMPARE(speaker->playVolume, 40.0f);
    auto* speakerLabel = speakerSlider->parentWidget()->findChild<QLabel*>();
    // A reported value is shown as a whole number, while a move of the slider, below, writes it
    // with sign and decimal.
    QCOMPARE(speakerLabel->text(), QStringLiteral("40"));

    // A move sends the device one control word carrying the new volume; nothing is stored.
    from = Received();
    speakerSlider->setValue(60);
    QTRY_VERIFY(!DeviceControls(from).isEmpty());
    QTest::qWait(150);
    QList<P1ControlChannel> sent = DeviceControls(from);
    // One control for one move, counted after the delay has passed with a margin.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().session, 7008u);
    // The first byte is that of the report; the new volume, 60, is the last.
    QCOMPARE(QList<int>({sent.first().encoder, sent.first().encoderValue[0], sent.first().encoderValue[1],
                         sent.first().encoderValue[2]}),
             QList<int>({0x01, 5, 3, 60}));
    QVERIFY(ReceivedSince(from, P1_DEV_CTL).isEmpty());
    QCOMPARE(speaker->playVolume, 60.0f);
    QCOMPARE(speakerLabel->text(), QStringLiteral("+60.0"));
    QVERIFY(!Actions(from).contains(166));
    // The speaker remembers its own volume, so a copy in the operator's setup could only
    // contradict it later.
    QVERIFY(cm->operativeSetup->value(speaker->fileName, QStringLiteral("play-value")).isEmpty());
    // A click on the value sets 10 %.
    from = Received();
    QTest::mouseClick(speakerLabel, Qt::LeftButton);
    QTRY_VERIFY(!DeviceControls(from).isEmpty());
    // The click on the value does not mean 0 here, which would make the speaker silent, but 10.
    QCOMPARE(int(DeviceControls(from).first().encoderValue[2]), 10);
    tester->hide();
}

// The middle is the minimum plus half the width in whole numbers.
void TestMainHandlers::brightnessMidpoint_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("middle");
    QTest::newRow("from 0") << 0 << 100 << 50;
    // Half the width alone (20) would lie below the minimum.
    QTest::newRow("minimum above half the width") << 60 << 100 << 80;
    // 1 + (8 - 1) / 2 = 1 + 3 = 4: the half is rounded down.
    QTest::newRow("odd width") << 1 << 8 << 4;
    QTest::newRow("single value") << 30 << 30 << 30;
}

// A static function without a device or a window, so the corner cases of the range are tried on it
// directly.
void TestMainHandlers::brightnessMidpoint()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QTEST(DeviceTester::brightnessMidpoint(minimum, maximum), "middle");
}
namespace {

// Fills in the fields these tests vary; the mute flags keep their defaults. A device of -1 means
// that the signal has none of its own.
CAcousticVoice Voice(int id, const QString& name, float level, bool preferred, int device)
{
    CAcousticVoice v;
    v.eventId = id;
    v.name = name;
    v.level = level;
    v.preferred = preferred;
    v.device = device;
    return v;
}

// An operator device that plays, outside any manager.
std::unique_ptr<TerminalChannel> PlayDevice(uint id, const QByteArray& name)
{
    // Built without a widget and a manager, which is enough for a dialog that only reads the name
    // and the state. The caller owns it through the pointer.
    auto device = std::make_unique<TerminalChannel>(nullptr, id, 0, nullptr, 0);
    device->lastStatus.sigStatus = CS_UP;
    device->lastStatus.called = name;
    device->lastStatus.caller = name;
    return device;
}

} // namespace

// The dialog tells the manager what to do through three signals. Recording all of them in one list
// shows their order, which matters: a test must stop on the old device before the device changes
// and start again after it.
void TestMainHandlers::acousticSignalSelector()
{
    qApp->setStyleSheet(themeStyleSheet(QString()));
    cvoiceselector dialog(nullptr);
    auto headset = PlayDevice(7, "Headset_#1");
    auto speaker = PlayDevice(8, "Speaker_#2");
    dialog.setDeviceChannels({headset.get(), speaker.get()});
    // One text for each signal, in the order of arrival. Each comparison below is preceded by
    // clear, so it covers a single action of the operator.
    QStringList sequence;
    connect(&dialog, &cvoiceselector::AcousticLevelChanged, this, [&](CAcousticVoice v) {
        sequence << QStringLiteral("level %1 %2 %3").arg(v.eventId).arg(double(v.level)).arg(v.preferred);
    });
    connect(&dialog, &cvoiceselector::AcousticSetTestMode, this,
            [&](bool on, int id) { sequence << QStringLiteral("test %1 %2").arg(on).arg(id); });
    connect(&dialog, &cvoiceselector::AcousticDeviceChanged, this, [&](TerminalChannel* c, quint32 old, int id) {
        sequence << QStringLiteral("device %1 %2 %3").arg(c->channelId).arg(old).arg(id);
    });
    // Signal 3 is the press confirmation and has no device; 6 is the default signal; 6 and 12 both
    // play on the headset, 7.
    dialog.setEvents({Voice(3, QStringLiteral("Подтверждение\nнажатия"), 0, false, -1),
                      Voice(6, QStringLiteral("Вызов 1"), 0, true, 7), Voice(12, QStringLiteral("Вызов 2"), -1, false, 7)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Only the confirmation mute key has its own small font; the level steps are at most 48 x 48.
    QCOMPARE(dialog.button("btMute")->font().pointSize(), 11);
    QVERIFY(!dialog.button("btMuteGgs")->testAttribute(Qt::WA_SetFont));
    QVERIFY(!dialog.button("btMuteRadio")->testAttribute(Qt::WA_SetFont));
    for (const char* step : {"btPbListReceiveUp", "btPbListReceiveDn"}) {
        QCOMPARE(dialog.button(step)->maximumSize(), QSize(48, 48));
        QCOMPARE(dialog.button(step)->minimumSize(), QSize(0, 0));
    }
    // The press confirmation has three mute buttons; the others one.
    QCOMPARE(dialog.list()->currentRow(), 0);
    QVERIFY(dialog.button("btMuteGgs")->isVisible() && dialog.button("btMuteRadio")->isVisible());
    QVERIFY(!dialog.button("btPreferred")->isVisible());
    // The line break in the signal's name becomes a space in the title, and a signal without a
    // device names the default one.
    QCOMPARE(dialog.group()->title(), QStringLiteral("Сигнал: Подтверждение нажатия > РП по умолчанию"));
    dialog.list()->setCurrentRow(1);
    QVERIFY(!dialog.button("btMuteGgs")->isVisible());
    // The default signal cannot be made the default again or lose the flag by a click, only by the
    // choice of another, so its key is checked and disabled.
    QVERIFY(dialog.button("btPreferred")->isChecked() && !dialog.button("btPreferred")->isEnabled());
    QCOMPARE(dialog.group()->title(), QStringLiteral("Сигнал: Вызов 1 > %1").arg(headset->deviceDisplayName()));

    // Choosing signal 12 as the default takes the flag from signal 6 first.
    dialog.list()->setCurrentRow(2);
    sequence.clear();
    dialog.button("btPreferred")->click();
    // The flag leaves signal 6 before 12 gets it, so at no moment are there two defaults. The
    // levels, 0 and -1, go along unchanged.
    QCOMPARE(sequence, QStringList({"level 6 0 0", "level 12 -1 1"}));
    QVERIFY(!dialog.button("btPreferred")->isEnabled());

    // A burst of slider moves: one level change, then the test of the new level.
    sequence.clear();
    dialog.slider()->setValue(-12);
    dialog.slider()->setValue(-15);
    // The wait covers the delay of the slider. The value -12 of the first move appears nowhere in
    // the result.
    QTRY_COMPARE(sequence.size(), 3);
    // -15 becomes -1.5. The test that is ended is that of signal 6, shown before this one, and
    // then signal 12 starts with the new level.
    QCOMPARE(sequence, QStringList({"level 12 -1.5 1", "test 0 6", "test 1 12"}));
    QCOMPARE(dialog.levelLabel()->text(), QStringLiteral("-1.5\nдБ"));

    // Another device while the test runs: the test moves to it.
    sequence.clear();
    auto deviceButton = [&](uint id) { return DeviceButton(dialog.devicesArea(), id); };
    deviceButton(8)->click();
    // The running test is ended first, then the change from device 7 to 8 is reported, then the
    // test starts on the new device.
    QCOMPARE(sequence, QStringList({"test 0 12", "device 8 7 12", "test 1 12"}));
    QVERIFY(deviceButton(8)->property("vexa_selected").toBool());
    QVERIFY(!deviceButton(7)->property("vexa_selected").toBool());
    // Another signal ends the running test; the new one does not start by itself.
    sequence.clear();
    dialog.list()->setCurrentRow(1);
    // The end of the running test on 12 is followed by one for 6, the signal now shown; no "test
    // 1" follows.
    QCOMPARE(sequence, QStringList({"test 0 12", "test 0 6"}));
    // A signal without a device of its own: the first press of a device only chooses it, a press
    // of the chosen one plays, and each further press plays again.
    dialog.list()->setCurrentRow(0);
    sequence.clear();
    deviceButton(8)->click();
    // The old device was -1, meaning none. In the signal's unsigned 32-bit argument this reads
    // 4294967295.
    QCOMPARE(sequence, QStringList({"device 8 4294967295 3"}));
    QVERIFY(deviceButton(8)->property("vexa_selected").toBool());
    QCOMPARE(dialog.group()->title(), QStringLiteral("Сигнал: Подтверждение нажатия > %1").arg(speaker->deviceDisplayName()));
    sequence.clear();
    deviceButton(8)->click();
    // (The test first ends the one of the signal shown before, as every test start does.)
    QCOMPARE(sequence, QStringList({"device 8 8 3", "test 0 6", "test 1 3"}));
    sequence.clear();
    deviceButton(8)->click();
    // With this signal's own test running, the press ends it, reports the unchanged device and
    // starts again.
    QCOMPARE(sequence, QStringList({"test 0 3", "device 8 8 3", "test 1 3"}));
    // Another signal chosen while it plays, and its chosen device pressed.
    sequence.clear();
    dialog.list()->setCurrentRow(1);
    QCOMPARE(sequence, QStringList({"test 0 3", "test 0 6"}));
    sequence.clear();
    deviceButton(7)->click();
    QCOMPARE(sequence, QStringList({"device 7 7 6", "test 1 6"}));
    // Hiding the dialog ends the test, and so does closing it; left again with no test running,
    // it emits nothing. Shown and refilled, the signal's chosen device plays at once.
    for (bool byClose : {false, true}) {
        for (bool testing : {true, false}) {
            sequence.clear();
            if (byClose)
                dialog.close();
            else
                dialog.hide();
            // Leaving the dialog ends a running test once. On the second way out none is running,
            // and the list stays empty.
            QCOMPARE(sequence, testing ? QStringList({"test 0 6"}) : QStringList());
            dialog.show();
            // The same events are set again, as on each opening by the window; the dialog has to
            // find the signal last shown.
            dialog.setEvents(dialog.events());
            QCOMPARE(dialog.list()->currentItem()->data(Qt::UserRole).toInt(), 6);
        }
        sequence.clear();
        // Starts a test again, so the next round of the outer loop, with close in place of hide,
        // has one to end.
        deviceButton(7)->click();
        QCOMPARE(sequence, QStringList({"device 7 7 6", "test 1 6"}));
    }

    // A refill keeps the signal last shown; an empty list says so.
    dialog.setEvents(dialog.events());
    QCOMPARE(dialog.list()->currentItem()->data(Qt::UserRole).toInt(), 6);
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(dialog.grab().save(shots + QStringLiteral("/terminal-gui-acoustic-signals.png")));
    }
    // The chosen signal's row is readable, dark text on its light selection, also while another
    // window has the focus (the selection is then drawn in the inactive colours).
    QWidget other;
    // A second window takes the focus, which makes the list draw its selection in the inactive
    // colours.
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!dialog.isActiveWindow());
    QListWidget* list = dialog.list();
    // The outer 2 pixels of the row are left out, so its frame or a neighbouring row does not
    // count as text or background.
    const QRect row = list->visualItemRect(list->currentItem()).adjusted(2, 2, -2, -2);
    QColor text, background;
    const double contrast = textContrast(list->viewport()->grab().toImage(), row, &text, &background);
    // The ratio between the colour of the text and that of the background is measured in the
    // picture; the message names both colours.
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3").arg(text.name(), background.name()).arg(contrast)));
    // Without events a single row says so, and the controls that need a signal are reset or
    // hidden.
    dialog.setEvents({});
    QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("СОБЫТИЯ НЕ НАСТРОЕНЫ"));
    QCOMPARE(dialog.group()->title(), QStringLiteral("Выберите сигнал"));
    QCOMPARE(dialog.levelLabel()->text(), QStringLiteral("-"));
    QVERIFY(!dialog.button("btMute")->isVisible());
}
void TestMainHandlers::deviceSelectorTextsTranslated()
{
    // The form's own texts go through the dialog's translation context.
    class Marker : public QTranslator
    {
    public:
        // A translator without a loaded file reports itself as empty; this one has no file but
        // does supply texts.
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override
        {
            // An empty result for other contexts leaves their texts as they are, so the brackets
            // appear only on texts looked up in the dialog's own context.
            if (qstrcmp(context, "cdeviceselector") != 0)
                return QString();
            return QLatin1Char('<') + QString::fromUtf8(source) + QLatin1Char('>');
        }
    } marker;
    // Installed before the dialog is built, because the texts are looked up when the form is set
    // up.
    qApp->installTranslator(&marker);
    // Removed on leaving the function in any way. The guard is declared after the translator and
    // so runs before the translator is destroyed.
    const auto restore = qScopeGuard([&] { qApp->removeTranslator(&marker); });
    cdeviceselector selector(nullptr, nullptr);
    CDeviceSelectorForm* ui = selector.form();
    // Angle brackets around a text show that it was passed through the translation; a text set
    // directly would appear without them.
    QCOMPARE(ui->gbReceive->title(), QStringLiteral("<Прием>"));
    QCOMPARE(ui->gbSend->title(), QStringLiteral("<Передача>"));
    QCOMPARE(ui->gbPtt->title(), QStringLiteral("<Тангенты>"));
    QCOMPARE(ui->gbMisc->title(), QStringLiteral("<Разное>"));
    QCOMPARE(ui->lPlayVolume->text(), QStringLiteral("<0.0 дБ>"));
    QCOMPARE(ui->lTalkVolume->text(), QStringLiteral("<0.0 дБ>"));
    QCOMPARE(ui->btMuteIncoming->accessibleName(), QStringLiteral("<Отключение сигнала Входящий Вызов>"));
    QCOMPARE(ui->btClose->accessibleName(), QStringLiteral("<Закрыть окно>"));
}

// A PTT device can be chosen as a whole or by single inputs. Which of the two applies depends on
// whether the device has reported inputs. The device stands in the radio's PTT list as long as at
// least one of its inputs is chosen.
void TestMainHandlers::deviceSelectorPttInputs()
{
    QVERIFY(Start(headsetPanel));
    TerminalChannelManager* cm = m_window->channelManager();
    Device(7, "Headset_#1");
    TerminalChannel* pedal = Device(9, "PTT_pedal_interface_#1");
    // Three reported inputs, entered as the device's reports would leave them. The third is held
    // down at this moment.
    for (quint8 input : {1, 2, 3}) {
        VexaButtonStatus status;
        status.id = input;
        status.flags = input == 3 ? 0x04 : 0; // input 3 is down
        pedal->buttonStatusById.insert(input, status);
    }
    TerminalChannel* radio = cm->radioChannels(true, true).value(0);
    QVERIFY(radio);
    // An empty list at the start, so the first expected text can be read directly: nothing before,
    // 7 after.
    radio->setVexaPttList({});
    m_window->showDeviceSelector(radio);
    auto* selector = m_window->findChild<cdeviceselector*>();
    CDeviceSelectorForm* ui = selector->form();
    QVERIFY(ui->gbPtt->isVisible());
    // Both devices have a key in the PTT area, though only the headset can also be listened to.
    QToolButton* headsetPtt = DeviceButton(ui->wdPtt, 7);
    QToolButton* pedalPtt = DeviceButton(ui->wdPtt, 9);
    QVERIFY(headsetPtt && pedalPtt);

    QStringList order;
    // The slot reads the list when the signal arrives and sets it beside the old one, so the text
    // shows the change itself.
    connect(selector, &cdeviceselector::PttListChanged, this, [&](TerminalChannel* c, QString old) {
        order << QStringLiteral("list %1 > %2").arg(old, c->vexaPttList().join(QLatin1Char(',')));
    });
    connect(selector, &cdeviceselector::PttButtonListChanged, this,
            [&](TerminalChannel*, P1CID device, ButtonIdList old) {
                order << QStringLiteral("inputs %1 %2").arg(device).arg(old.size());
            });
    QTest::mouseClick(headsetPtt, Qt::LeftButton);
    // The two spaces come from the empty old list: "list", then nothing, then "> 7".
    QCOMPARE(order, QStringList({"list  > 7"}));

    // A device with inputs of its own opens its input row instead of being chosen.
    const auto opensInputRow = [&](QToolButton* device, int inputs) {
        // True when the click opened the row with the given number of inputs and neither checked
        // the device nor sent a signal.
        order.clear();
        QTest::mouseClick(device, Qt::LeftButton);
        return !device->isChecked() && order.isEmpty() && ui->pPttButtons->isVisible() &&
               DeviceButtons(ui->pPttButtons).size() == inputs;
    };
    QVERIFY(opensInputRow(pedalPtt, 3));
    QVERIFY(pedalPtt->parentWidget()->property("activebtn").toBool());
    const QList<QToolButton*> inputs = DeviceButtons(ui->pPttButtons);
    QVERIFY(inputs.at(0)->isEnabled());
    // The input that is held down cannot be chosen while it is pressed.
    QVERIFY(!inputs.at(2)->isEnabled());
    // Its first input puts it into the PTT list; its last one cleared takes it out.
    QTest::mouseClick(inputs.at(0), Qt::LeftButton);
    // The inputs are reported first, with 0 as the number chosen before, and then the device joins
    // the list.
    QCOMPARE(order, QStringList({"inputs 9 0", "list 7 > 7,9"}));
    QVERIFY(pedalPtt->isChecked());
    order.clear();
    QTest::mouseClick(inputs.at(1), Qt::LeftButton);
    // The device is in the list already, so a second input changes only the inputs.
    QCOMPARE(order, QStringList({"inputs 9 1"}));
    order.clear();
    QTest::mouseClick(inputs.at(0), Qt::LeftButton);
    QTest::mouseClick(inputs.at(1), Qt::LeftButton);
    // The numbers are those before each change: 2, then 1. With the last input gone the device
    // leaves the list.
    QCOMPARE(order, QStringList({"inputs 9 2", "inputs 9 1", "list 7,9 > 7"}));
    QVERIFY(!pedalPtt->isChecked());
    // A second click on the open device closes its row.
    QTest::mouseClick(pedalPtt, Qt::LeftButton);
    // The row closes without a change in the choice.
    QVERIFY(!ui->pPttButtons->isVisible());
    selector->hide();

    // The inputs of its own are the ones a device reported, whatever its kind: a pedal interface
    // that has reported none is chosen as a whole, a four-key PTT box that reported two opens its row.
    TerminalChannel* bare = Device(11, "PTT_pedal_interface_#2");
    TerminalChannel* box = Device(12, "Tangenta_x4_#1");
    // Two inputs on a box made for four: the row has to show the inputs reported, not the number
    // in the name.
    for (quint8 input : {1, 2}) {
        VexaButtonStatus status;
        status.id = input;
        box->buttonStatusById.insert(input, status);
    }
    // The argument is the number of an input: the box knows 2 but not 3, and the bare interface
    // does not know even 1.
    QVERIFY(!bare->hasPttInputs(1) && box->hasPttInputs(2) && !box->hasPttInputs(3));
    m_window->showDeviceSelector(radio);
    QToolButton* barePtt = DeviceButton(ui->wdPtt, 11);
    QToolButton* boxPtt = DeviceButton(ui->wdPtt, 12);
    QVERIFY(barePtt && boxPtt);
    order.clear();
    QTest::mouseClick(barePtt, Qt::LeftButton);
    QVERIFY(barePtt->isChecked());
    QVERIFY(!ui->pPttButtons->isVisible());
    // The device joins the list as a whole, like the headset, and no row of inputs opens.
    QCOMPARE(order, QStringList({"list 7 > 7,11"}));
    QVERIFY(opensInputRow(boxPtt, 2));
    QTest::mouseClick(DeviceButtons(ui->pPttButtons).at(1), Qt::LeftButton);
    // The first choice on the box: its input is reported with 0 before it, and the list grows from
    // two devices to three.
    QCOMPARE(order, QStringList({"inputs 12 0", "list 7,11 > 7,11,12"}));
    selector->hide();
    // Twice over: the box's row opens again with its chosen input.
    m_window->showDeviceSelector(radio);
    // The keys are made again at each opening, so the pointer from before must not be used.
    boxPtt = DeviceButton(ui->wdPtt, 12);
    QVERIFY(boxPtt && boxPtt->isChecked());
    QTest::mouseClick(boxPtt, Qt::LeftButton);
    QVERIFY(ui->pPttButtons->isVisible());
    // The choice was stored in the channel and not in the dialog's widgets, so it is there again
    // after a new opening.
    QVERIFY(DeviceButtons(ui->pPttButtons).at(1)->isChecked());
    const QString shots = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(selector->grab().save(shots + QStringLiteral("/terminal-gui-device-selector-ptt-inputs.png")));
    }
    selector->hide();
}
// ---- end of device and signal dialogs ----

/*
 * Drives the radio sub-buttons with mouse events, logic states, device tables and short timers,
 * and checks the signals, properties and painted pixels that result. Tests that look at pixels get
 * their button from a helper that gives it one flat style, so a differing pixel comes from the
 * marks the widget paints itself. Long presses are measured in auto-repeat steps rather than in
 * fixed waits, with delays shortened to keep them quick. Many tests are table driven: a _data
 * method fills the rows and its partner fetches them by column name. The class has no fields, so
 * no state passes between tests.
 */
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonpower.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttonselcal.h"
#include "zurvradioggsbuttontx.h"

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/subbuttonslots.h"
#include "testsupport/timeoutscale.h"

#include <functional>
#include <memory>

using DeviceTable = QMap<int, QString>;

namespace {

// Buttons from shownButton() are 90 by 50 pixels, so x = 10 falls on them and x = 300 lies far
// past their right edge at the same height.
const QPoint inside(10, 10);
const QPoint outside(300, 10);
// Every state looks the same, down or up, so only the painted marks differ between grabs.
const char *plainLook = "QPushButton { border: none; background: rgb(200, 200, 200); color: black; }";

// The size is fixed because the pixel tests look for marks at positions that follow from it. The
// returned pointer owns the button, which closes when the test ends.
template <typename Button>
std::unique_ptr<Button> shownButton()
{
    auto button = std::make_unique<Button>();
    button->setStyleSheet(plainLook);
    button->resize(90, 50);
    button->show();
    return button;
}

void moveTo(QWidget *w, const QPoint &local)
{
    // The fourth argument is NoButton because a move is caused by no button; the fifth says the
    // left one is held, without which QAbstractButton ignores the move. Sending the event straight
    // to the widget lets a point outside it arrive, as during a real drag.
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Holds the pressed button until its auto-repeat has made exactly `steps` steps.
template <typename Button>
bool holdUntil(Button *button, int steps)
{
    // The spy serves only for its wait(), which runs the event loop until the next repeat emits
    // clicked(); the steps themselves are read from the button.
    QSignalSpy repeats(button, &QAbstractButton::clicked);
    // Each step may take up to 2000 ms, after which the helper fails instead of looping for ever
    // on a button that does not count.
    while (button->holdSteps() < steps) {
        if (!repeats.wait(2000))
            return false;
    }
    // Equality rejects a button that counted past the wanted step, which matters for rows one step
    // below a limit; isDown() confirms the press has not ended by itself.
    return button->holdSteps() == steps && button->isDown();
}

// Pixels of a strong red in the given area of the button's image.
int redPixels(QWidget *w, const QRect &area)
{
    // grab() renders the widget afresh, so no repaint has to be awaited. The area is read in image
    // pixels, which match widget coordinates at a device pixel ratio of 1.
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The loose limits also take in the blended edges of red text, while the flat
            // background fails because its green and blue are 200.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++count;
        }
    return count;
}

// Pixels that differ from the plain background in the given area.
int markedPixels(QWidget *w, const QRect &area)
{
    // Any deviation from the background counts, however faint, so this works only on a button with
    // the plain style of shownButton().
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != QColor(200, 200, 200))
                ++count;
    return count;
}

} // namespace

class TestZurvRadioGgsButtons : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot ending in _data before the test of the same name and does not count it
    // as a test itself.
    void pressesGoThroughPrivateSlots_data();
    void pressesGoThroughPrivateSlots();
    void voiceShownOnlyWhileMultiplexed_data();
    void voiceShownOnlyWhileMultiplexed();
    void delayedOffCanResume();
    void idleEndsVoiceIndication();
    void sameLogicStateChangesNothing();
    void pressedOffset_data();
    void pressedOffset();
    void positionNumber_data();
    void positionNumber();
    void designerLabel_data();
    void designerLabel();
    void deviceFromTable_data();
    void deviceFromTable();
    void pttDevice_data();
    void pttDevice();
    void bssShowsExtraDevices();
    void notPressableEmitsPressedOnly();
    void dragOutReleaseReportedOnce_data();
    void dragOutReleaseReportedOnce();
    void powerHold_data();
    void powerHold();
    void bssPresses_data();
    void bssPresses();
    void bssOffDropsPriority();
    void bssSupportPrioDrivesAutoRepeat();
    void selcalOnIsSilent();
    void pttStuckSupervision_data();
    void pttStuckSupervision();
};

void TestZurvRadioGgsButtons::voiceShownOnlyWhileMultiplexed_data()
{
    // Ten states are tried, and the voice report may start an indication in just one of them,
    // state 6.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shown");
    for (int state : {0, 1, 2, 3, 4, 5, 7, 8, 11})
        QTest::addRow("state %d", state) << state << false;
    QTest::newRow("multiplexed") << 6 << true;
}

void TestZurvRadioGgsButtons::voiceShownOnlyWhileMultiplexed()
{
    QFETCH(int, state);
    QFETCH(bool, shown);
    ZURVRadioGgsButtonRx rx;
    // The flag comes back as the second argument of alertingChanged(), which is why {true, true}
    // is expected further down.
    rx.isRx = true;
    // The state is set before the spies exist, so they count only what the voice report causes.
    rx.setLogicState(ZURV::ButtonLogicState(state));
    QSignalSpy alerting(&rx, &ZURVRadioGgsButtonBase::alertingChanged);
    QSignalSpy flashing(&rx, &ZURVRadioGgsButtonBase::flashingChanged);

    rx.setMediaOn(true, false);
    QCOMPARE(rx.alerting(), shown);
    QCOMPARE(rx.property("alerting").toBool(), shown);
    // The first flash phase is on at once.
    QCOMPARE(rx.property("alertOn").toBool(), shown);
    // Starting the indication emits one flash signal at once, for the first phase, and does not
    // wait for the flash timer.
    QCOMPARE(flashing.count(), shown ? 1 : 0);
    QCOMPARE(alerting.count(), shown ? 1 : 0);
    if (shown) {
        QCOMPARE(flashing.at(0).at(0).toBool(), true);
        QCOMPARE(alerting.at(0), (QVariantList{true, true}));
        // A second report creates no second flash.
        rx.setMediaOn(true, false);
        QCOMPARE(alerting.count(), 1);
        QVERIFY(flashing.wait(1000)); // the 300 ms flash goes on
        QCOMPARE(flashing.last().at(0).toBool(), false);
    }
}

void TestZurvRadioGgsButtons::delayedOffCanResume()
{
    ZURVRadioGgsButtonTx tx;
    // The stopper is shortened to 150 ms so that the 300 ms wait below would surely show one that
    // was not cancelled.
    tx.setVoiceDetectFlashTimeout(150);
    tx.setLogicState(ZURV::LogicM);
    QSignalSpy alerting(&tx, &ZURVRadioGgsButtonBase::alertingChanged);
    tx.setMediaOn(true, false);
    // The second argument asks for a delayed end: the indication goes on and the stopper is
    // started.
    tx.setMediaOn(false, true);
    QVERIFY(tx.alerting()); // still flashing until the stopper ends it
    tx.setMediaOn(true, false);
    QTest::qWait(300);
    QVERIFY(tx.alerting()); // the stopper was cancelled
    // Resuming within the delay continues the same indication, so receivers see no end and no
    // second start.
    QCOMPARE(alerting.count(), 1);

    tx.setMediaOn(false, true);
    // This time nothing resumes the voice, so the stopper runs out; the limit is scaled for slow
    // machines.
    QTRY_VERIFY_WITH_TIMEOUT(!tx.alerting(), TestSupport::ScaledMs(2000));
    QCOMPARE(alerting.count(), 2);
    // The second value is false because isRx was not set on this sub-button.
    QCOMPARE(alerting.last(), (QVariantList{false, false}));
    QCOMPARE(tx.property("alertOn").toBool(), false);
    // The end must also leave the flash in its off phase, or the sub-button would stay highlighted
    // while nobody speaks.
    QCOMPARE(tx.flashPhase(), false);
}

void TestZurvRadioGgsButtons::idleEndsVoiceIndication()
{
    ZURVRadioGgsButtonRx rx;
    rx.isRx = true;
    rx.setLogicState(ZURV::LogicM);
    rx.setMediaOn(true, false);
    // The spies are created after the voice has started, so the counts of 1 below belong to its
    // end alone.
    QSignalSpy alerting(&rx, &ZURVRadioGgsButtonBase::alertingChanged);
    QSignalSpy flashing(&rx, &ZURVRadioGgsButtonBase::flashingChanged);
    rx.setLogicState(ZURV::LogicNone);
    QVERIFY(!rx.alerting());
    QCOMPARE(alerting.count(), 1);
    QCOMPARE(alerting.at(0), (QVariantList{false, true}));
    // The single flash signal is the switch back to the off phase.
    QCOMPARE(flashing.count(), 1);
    // With a 300 ms flash, a timer still running would report a change within these 500 ms.
    QVERIFY(!flashing.wait(500)); // the flash timer is gone
    // A state other than idle keeps a running indication.
    rx.setLogicState(ZURV::LogicM);
    rx.setMediaOn(true, false);
    rx.setLogicState(ZURV::LogicS);
    QVERIFY(rx.alerting());
}

void TestZurvRadioGgsButtons::sameLogicStateChangesNothing()
{
    ZURVRadioGgsButtonTx tx;
    tx.setLogicState(ZURV::LogicS);
    QCOMPARE(tx.property("logic_insession").toBool(), true);
    QCOMPARE(tx.property("logic_inmux").toBool(), false);
    // The marker replaces the boolean with text. Setting the same state again must return before
    // writing properties, otherwise the text would be overwritten.
    tx.setProperty("logic_insession", QStringLiteral("marker"));
    tx.setLogicState(ZURV::LogicS);
    QCOMPARE(tx.property("logic_insession").toString(), QString("marker"));
    // States without a style of their own clear all six properties.
    tx.setLogicState(ZURV::LogicWSD);
    for (const char *name : {"logic_wsessionactivate", "logic_insession", "logic_inerror", "logic_wmux", "logic_inmux",
                             "logic_inmuxother"})
        QCOMPARE(tx.property(name).toBool(), false);
}

void TestZurvRadioGgsButtons::pressedOffset_data()
{
    QTest::addColumn<int>("addressStatus");
    // An invalid QVariant means the property is not set at all, which is expected to act like
    // true; only an explicit false blocks the shift.
    QTest::addColumn<QVariant>("pttAllowed");
    QTest::addColumn<bool>("shifts");
    QTest::newRow("ready") << 0 << QVariant() << true;
    QTest::newRow("ptt allowed") << 0 << QVariant(true) << true;
    QTest::newRow("ptt not allowed") << 0 << QVariant(false) << false;
    // Status 1 suppresses the pressed shift, whereas status 2 in the next row still allows it.
    QTest::newRow("unavailable") << 1 << QVariant() << false;
    QTest::newRow("busy") << 2 << QVariant() << true;
}

void TestZurvRadioGgsButtons::pressedOffset()
{
    QFETCH(int, addressStatus);
    QFETCH(QVariant, pttAllowed);
    QFETCH(bool, shifts);
    auto rx = shownButton<ZURVRadioGgsButtonRx>();
    rx->isRx = true;
    rx->addressStatus = addressStatus;
    if (pttAllowed.isValid())
        rx->setProperty("radioPttAllowed", pttAllowed);
    // With the flat style an icon is needed on the button, since a shift of its contents would
    // otherwise leave the image unchanged. Device 5 supplies it.
    rx->setVexaChannelsInfo({{5, "Handset_#2"}});
    rx->setVexa(5);
    QCOMPARE(rx->deviceIcon(), QString(":/icons/vexa/handset.png"));

    const QImage up = rx->grab().toImage();
    rx->setDown(true);
    const QImage down = rx->grab().toImage();
    // The two images are compared whole: any difference means the contents moved when the button
    // went down.
    QCOMPARE(up != down, shifts);
}

void TestZurvRadioGgsButtons::positionNumber_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("numbered");
    // Position 1 is drawn for a speaker but left out for a headset, so the kind of device matters
    // as well as the number.
    QTest::newRow("speaker 1") << "Speaker_#1" << true;
    QTest::newRow("headset 1") << "Headset_#1" << false;
    QTest::newRow("handset 2") << "Handset_#2" << true;
}

void TestZurvRadioGgsButtons::positionNumber()
{
    QFETCH(QString, device);
    QFETCH(bool, numbered);
    auto tx = shownButton<ZURVRadioGgsButtonTx>();
    tx->isTx = true;
    tx->setVexaChannelsInfo({{1, device}});
    tx->setVexa(1);
    // The number box lies 15 pixels left of the top icon box.
    const int w = tx->width();
    // Both corners belong to the rectangle: at a width of 90 it covers x from 56 to 70 and y from
    // 3 to 18.
    const QRect numberBox(QPoint(w - 34, 3), QPoint(w - 20, 18));
    QCOMPARE(markedPixels(tx.get(), numberBox) > 0, numbered);
}

void TestZurvRadioGgsButtons::designerLabel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<bool>("listenOnly");
    QTest::addColumn<bool>("labelled");
    // The main sub-button is labelled in the editor even when not listen-only, while the receive
    // one needs both the editor and listenOnly. On the panel neither row expects a label.
    QTest::newRow("main in editor") << "main" << true << false << true;
    QTest::newRow("main on panel") << "main" << false << false << false;
    QTest::newRow("listen-only receive in editor") << "rx" << true << true << true;
    QTest::newRow("receive in editor") << "rx" << true << false << false;
    QTest::newRow("listen-only receive on panel") << "rx" << false << true << false;
}

void TestZurvRadioGgsButtons::designerLabel()
{
    QFETCH(QString, kind);
    QFETCH(bool, designer);
    QFETCH(bool, listenOnly);
    QFETCH(bool, labelled);
    std::unique_ptr<ZURVRadioGgsButtonBase> button;
    if (kind == "main")
        button = shownButton<ZURVRadioGgsButtonMain>();
    else
        button = shownButton<ZURVRadioGgsButtonRx>();
    // A fixed pixel size makes the label large enough to count, whatever default font the machine
    // has.
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->listenOnly = listenOnly;
    button->setDesignerMode(designer);
    // More than 5 red pixels are asked for, so a few stray ones do not pass for a label.
    QCOMPARE(redPixels(button.get(), QRect(0, 0, 40, 20)) > 5, labelled);
}

void TestZurvRadioGgsButtons::deviceFromTable_data()
{
    using Table = DeviceTable;
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("id");
    QTest::addColumn<Table>("table");
    QTest::addColumn<bool>("designer");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("position");

    // An entry under the button's own id comes first: id 4 gives handset 3, although key -1 offers
    // a speaker.
    QTest::newRow("own device") << true << 4 << Table{{4, "Handset_#3"}, {-1, "Speaker_#1"}} << false
                                << ":/icons/vexa/handset.png" << 3;
    // On the receive side key -3 is preferred to key -1, so the speaker at position 2 is shown.
    QTest::newRow("widget key before common key")
        << true << 4 << Table{{-3, "Speaker_#2"}, {-1, "Handset_#1"}} << false << ":/icons/vexa/speaker.png" << 2;
    // A transmit sub-button passes over key -3, which the receive side would use, and takes the
    // handset under key -2.
    QTest::newRow("transmit side keys") << false << 4 << Table{{-3, "Speaker_#2"}, {-2, "Handset_#1"}} << false
                                        << ":/icons/vexa/handset.png" << 1;
    // An absent device is stored under 2147483647 minus its id, here 2147483643 for id 4. That
    // entry is preferred to the common key -1 and gives the red form of the icon.
    QTest::newRow("absent device shown red")
        << true << 4 << Table{{-1, "Speaker_#1"}, {2147483647 - 4, "Handset_#2"}} << false
        << ":/icons/vexa/handset-red.png" << 2;
    // No absent form for "no device": the common device shows.
    QTest::newRow("no id takes the common device")
        << true << -1 << Table{{-1, "Handset_#1"}, {2147483647, "Speaker_#1"}} << false << ":/icons/vexa/handset.png"
        << 1;
    // The only entry belongs to device 9, so id 4 finds nothing: the icon says so and the position
    // is -1.
    QTest::newRow("nothing known") << true << 4 << Table{{9, "Handset_#1"}} << false << ":/icons/vexa/nodevice.png"
                                   << -1;
    // The same table in the editor gives no icon at all, as devices are not expected to be known
    // while a panel is drawn.
    QTest::newRow("nothing known in editor") << true << 4 << Table{{9, "Handset_#1"}} << true << "" << -1;
    // The number in the name is not always the position shown: headset 6 appears on the receive
    // side as headspk at position 2.
    QTest::newRow("headspk side of a headset")
        << true << 4 << Table{{4, "Headset_#6"}} << false << ":/icons/vexa/headspk.png" << 2;
}

void TestZurvRadioGgsButtons::deviceFromTable()
{
    QFETCH(bool, receive);
    QFETCH(int, id);
    // QFETCH is a macro, and the comma in QMap<int, QString> would split its argument, hence the
    // alias.
    QFETCH(DeviceTable, table);
    QFETCH(bool, designer);
    QFETCH(QString, icon);
    QFETCH(int, position);
    ZURVRadioGgsButtonBase button;
    button.isRx = receive;
    button.isTx = !receive;
    button.setDesignerMode(designer);
    // Both the id and the table are in place before updateVexasInfo() is asked to look the device
    // up.
    button.setVexa(id);
    button.setVexaChannelsInfo(table);
    button.updateVexasInfo();
    QCOMPARE(button.deviceIcon(), icon);
    QCOMPARE(button.devicePosition(), position);
}

void TestZurvRadioGgsButtons::pttDevice_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("pttName");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("muxedIcon");
    // Key -5 carries the PTT name. With "*" the id decides, so id 3 finds the handset in the
    // table.
    QTest::newRow("own device") << 3 << "*" << ":/icons/vexa/handset.png" << ":/icons/vexa/handset-white.png";
    // Id 7777 has no entry in the table, yet it gives the icon for several devices and not the one
    // for a missing device.
    QTest::newRow("several") << 7777 << "*" << ":/icons/vexa/multiptt.png" << ":/icons/vexa/multiptt-white.png";
    // The name "-" states that there is no PTT device and leaves the icon empty. An empty name, as
    // in the next row, inserts no key, and the device counts as unknown.
    QTest::newRow("none") << -1 << "-" << "" << "";
    QTest::newRow("unknown") << -1 << "" << ":/icons/vexa/nodevice.png" << ":/icons/vexa/nodevice.png";
    // Any other name is itself the device: id 8 is not in the table, but the speaker is shown.
    QTest::newRow("named by the GUI") << 8 << "Speaker_#2" << ":/icons/vexa/speaker.png"
                                      << ":/icons/vexa/speaker-white.png";
}

void TestZurvRadioGgsButtons::pttDevice()
{
    QFETCH(int, id);
    QFETCH(QString, pttName);
    QFETCH(QString, icon);
    QFETCH(QString, muxedIcon);
    ZURVRadioGgsButtonMain main;
    QMap<int, QString> table{{3, "Handset_#1"}};
    if (!pttName.isEmpty())
        table.insert(-5, pttName);
    main.setVexaChannelsInfo(table);
    main.setVexa(id);
    // Device 3 is in the table, so the empty extra icon checked at the end cannot come from a
    // failed lookup.
    main.setVexaExtraListener(3);
    QCOMPARE(main.deviceIcon(), icon);
    QCOMPARE(main.muxedIcon(), muxedIcon);
    // The main sub-button keeps no extra devices.
    QCOMPARE(main.extraListener().icon, QString());
}

void TestZurvRadioGgsButtons::bssShowsExtraDevices()
{
    ZURVRadioGgsButtonBss bss;
    bss.isBss = true;
    bss.setVexaChannelsInfo({{3, "Handset_#2"}, {-1, "Speaker_#1"}, {-5, "-"}});
    bss.setVexaExtraListener(3);
    // Talker 6 has no entry, and key -1 serves the listener only, so the icon for a missing device
    // is expected.
    bss.setVexaExtraTalker(6);
    QCOMPARE(bss.extraListener().icon, QString(":/icons/vexa/handset.png"));
    QCOMPARE(bss.extraListener().muxedIcon, QString(":/icons/vexa/handset-white.png"));
    QCOMPARE(bss.extraListener().position, 2);
    QCOMPARE(bss.extraTalker().icon, QString(":/icons/vexa/nodevice.png")); // no talker key
    QCOMPARE(bss.deviceIcon(), QString());                                   // "-": no PTT device
    // In the editor a missing device is not marked.
    bss.setDesignerMode(true);
    QCOMPARE(bss.extraTalker().icon, QString());
}

void TestZurvRadioGgsButtons::notPressableEmitsPressedOnly()
{
    auto selcal = shownButton<ZURVRadioGgsButtonSelcal>();
    // The SELCAL sub-button starts out not pressable. It still reports that it was touched through
    // pressed(), but holds back clicked() and with it selcalClicked().
    QVERIFY(!selcal->pressable);
    QSignalSpy pressed(selcal.get(), &QAbstractButton::pressed);
    QSignalSpy clicked(selcal.get(), &QAbstractButton::clicked);
    QSignalSpy selcalClicked(selcal.get(), &ZURVRadioGgsButtonSelcal::selcalClicked);
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(selcalClicked.count(), 0);

    selcal->pressable = true;
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(selcalClicked.count(), 1);
}

void TestZurvRadioGgsButtons::dragOutReleaseReportedOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("main") << "main";
    QTest::newRow("power") << "power";
    QTest::newRow("best signal") << "bss";
    QTest::newRow("best signal with priority") << "bssprio";
}

void TestZurvRadioGgsButtons::dragOutReleaseReportedOnce()
{
    QFETCH(QString, kind);
    std::unique_ptr<ZURVRadioGgsButtonBase> button;
    if (kind == "main") {
        button = shownButton<ZURVRadioGgsButtonMain>();
    } else if (kind == "power") {
        button = shownButton<ZURVRadioGgsButtonPower>();
    } else {
        auto bss = shownButton<ZURVRadioGgsButtonBss>();
        // Supporting priority switches the sub-button to auto-repeat, so both ways of handling a
        // press are covered.
        bss->setBssSupportPrio(kind == "bssprio");
        button = std::move(bss);
    }
    QSignalSpy pressed(button.get(), &QAbstractButton::pressed);
    QSignalSpy released(button.get(), &QAbstractButton::released);
    QSignalSpy clicked(button.get(), &QAbstractButton::clicked);

    // A finger slides off the sub-button before lifting: one press, one release, no click.
    QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // A plain QAbstractButton goes up and emits released() as soon as the pointer leaves it. These
    // sub-buttons must stay down until the finger lifts.
    moveTo(button.get(), outside);
    QVERIFY(button->isDown()); // leaving does not release
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(pressed.count(), 1);
    // The release is reported even though it happens outside; without it a PTT press would have no
    // end for its receivers.
    QCOMPARE(released.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->isDown());

    // A stray release without a press reports nothing.
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(released.count(), 1);
}

void TestZurvRadioGgsButtons::powerHold_data()
{
    QTest::addColumn<bool>("powerOn");
    QTest::addColumn<int>("addressStatus");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("switched"); // -1: nothing, else the requested state
    QTest::addColumn<bool>("dropsOut");  // the radio becomes unavailable while held
    // The limit is 20 steps, so 19 is the longest hold that must do nothing.
    QTest::newRow("short hold") << false << 0 << 19 << -1 << false;
    QTest::newRow("full hold switches on") << false << 0 << 20 << 1 << false;
    QTest::newRow("full hold switches off") << true << 0 << 20 << 0 << false;
    // With 25 steps the hold is longer than needed, so only the status can be the reason that
    // nothing is switched.
    QTest::newRow("unavailable radio") << false << 1 << 25 << -1 << false;
    // The hold itself is complete here; the status has to be looked at again on release.
    QTest::newRow("unavailable while held") << false << 0 << 20 << -1 << true;
}

void TestZurvRadioGgsButtons::powerHold()
{
    QFETCH(bool, powerOn);
    QFETCH(int, addressStatus);
    QFETCH(int, steps);
    QFETCH(int, switched);
    QFETCH(bool, dropsOut);
    auto power = shownButton<ZURVRadioGgsButtonPower>();
    QVERIFY(power->autoRepeat());
    // The first repeat comes after 20 ms and the next ones every 10 ms, so 20 steps take about 210
    // ms.
    power->setAutoRepeatDelay(20);
    power->setAutoRepeatInterval(10);
    power->setPowerOn(powerOn);
    QCOMPARE(power->logicState(), powerOn ? ZURV::LogicS : ZURV::LogicNone);
    power->addressStatus = addressStatus;
    QSignalSpy spy(power.get(), &ZURVRadioGgsButtonPower::powerSwitched);

    QTest::mousePress(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    if (addressStatus == 1) {
        // Held well past the full bar: the steps never count.
        QSignalSpy repeats(power.get(), &QAbstractButton::clicked);
        // The repeats are counted by their clicked() signals, because holdUntil() would wait for
        // steps that are never counted here.
        QTRY_VERIFY(repeats.count() >= steps);
        QCOMPARE(power->holdSteps(), 0);
    } else {
        QVERIFY(holdUntil(power.get(), steps));
        QVERIFY(power->holdProgressBar()->isVisible());
        QCOMPARE(power->holdProgressBar()->value(), steps);
    }
    // Reaching the full bar only arms the switch, and the decision falls on release.
    QCOMPARE(spy.count(), 0); // nothing while held
    if (dropsOut)
        power->addressStatus = 1;
    QTest::mouseRelease(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(spy.count(), switched < 0 ? 0 : 1);
    // The signal carries the wanted state, the opposite of the current one: a radio that is on
    // asks for 0.
    if (switched >= 0)
        QCOMPARE(spy.at(0).at(0).toBool(), bool(switched));
    // The count goes back to zero after every release, so two short holds cannot add up to a full
    // one.
    QCOMPARE(power->holdSteps(), 0);
    QVERIFY(!power->holdProgressBar()->isVisible());
}

void TestZurvRadioGgsButtons::bssPresses_data()
{
    QTest::addColumn<bool>("supportPrio");
    QTest::addColumn<int>("steps"); // auto-repeat steps before the release; 0: a plain click
    QTest::addColumn<int>("switched");
    QTest::addColumn<int>("prioSwitched");
    // Without priority support a plain click switches best-signal mode. With it, a short press
    // toggles the priority and only a hold of 15 steps switches the mode, so 14 still counts as
    // short.
    QTest::newRow("click without priority") << false << 0 << 1 << 0;
    QTest::newRow("short press with priority") << true << 3 << 0 << 1;
    QTest::newRow("almost full hold with priority") << true << 14 << 0 << 1;
    QTest::newRow("full hold with priority") << true << 15 << 1 << 0;
}

void TestZurvRadioGgsButtons::bssPresses()
{
    QFETCH(bool, supportPrio);
    QFETCH(int, steps);
    QFETCH(int, switched);
    QFETCH(int, prioSwitched);
    auto bss = shownButton<ZURVRadioGgsButtonBss>();
    bss->setBssSupportPrio(supportPrio);
    bss->setAutoRepeatDelay(20);
    bss->setAutoRepeatInterval(10);
    // Best-signal mode is on and priority is off beforehand, so the requests expected below are
    // false for the mode and true for the priority.
    bss->setBssOn(true);
    QSignalSpy bssSpy(bss.get(), &ZURVRadioGgsButtonBss::bssSwitched);
    QSignalSpy prioSpy(bss.get(), &ZURVRadioGgsButtonBss::bssSwitchedPriority);

    QTest::mousePress(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    if (steps > 0)
        QVERIFY(holdUntil(bss.get(), steps));
    QTest::mouseRelease(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(bssSpy.count(), switched);
    QCOMPARE(prioSpy.count(), prioSwitched);
    if (switched)
        QCOMPARE(bssSpy.at(0).at(0).toBool(), false); // on asks for off
    if (prioSwitched)
        QCOMPARE(prioSpy.at(0).at(0).toBool(), true);
    QVERIFY(!bss->holdProgressBar()->isVisible());

    // An unavailable radio ignores the sub-button.
    bss->addressStatus = 1;
    // The spies keep their earlier counts, so unchanged numbers mean that this click was ignored.
    QTest::mouseClick(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(bssSpy.count(), switched);
    QCOMPARE(prioSpy.count(), prioSwitched);
}

void TestZurvRadioGgsButtons::bssOffDropsPriority()
{
    ZURVRadioGgsButtonBss bss;
    bss.setBssOn(true);
    QCOMPARE(bss.logicState(), ZURV::LogicM);
    bss.setBssPrioOn(true);
    QCOMPARE(bss.property("radioBssPrio").toBool(), true);
    // The spy is created after priority was switched on, so it sees only the loss of it.
    QSignalSpy prioSpy(&bss, &ZURVRadioGgsButtonBss::bssSwitchedPriority);
    // Priority has no meaning without best-signal mode, so switching the mode off clears it and
    // reports false.
    bss.setBssOn(false);
    QCOMPARE(bss.logicState(), ZURV::LogicNone);
    QCOMPARE(bss.property("radioBssPrio").toBool(), false);
    QCOMPARE(prioSpy.count(), 1);
    QCOMPARE(prioSpy.at(0).at(0).toBool(), false);
    // Priority is already off, so a repeated call must not report the loss again.
    bss.setBssOn(false);
    QCOMPARE(prioSpy.count(), 1);
}

void TestZurvRadioGgsButtons::bssSupportPrioDrivesAutoRepeat()
{
    ZURVRadioGgsButtonBss bss;
    // Auto-repeat is what measures a hold, so it is wanted only when a long press differs from a
    // short one.
    QVERIFY(!bss.autoRepeat());
    bss.setBssSupportPrio(true);
    QVERIFY(bss.autoRepeat());
    bss.setBssSupportPrio(false);
    QVERIFY(!bss.autoRepeat());
}

void TestZurvRadioGgsButtons::selcalOnIsSilent()
{
    ZURVRadioGgsButtonSelcal selcal;
    QSignalSpy clicked(&selcal, &ZURVRadioGgsButtonSelcal::selcalClicked);
    QSignalSpy alerting(&selcal, &ZURVRadioGgsButtonBase::alertingChanged);
    // Setting the state from the program must not look like a press, or a receiver that answers
    // selcalClicked() with setSelcalOn() could call itself again.
    selcal.setSelcalOn(true);
    QVERIFY(selcal.selcalOn());
    QCOMPARE(selcal.logicState(), ZURV::LogicM);
    QCOMPARE(selcal.property("logic_inmux").toBool(), true);
    selcal.setSelcalOn(false);
    QCOMPARE(selcal.logicState(), ZURV::LogicNone);
    QCOMPARE(clicked.count(), 0);
    // LogicM changes the look here, but without a voice report it starts no indication.
    QCOMPARE(alerting.count(), 0);
}

void TestZurvRadioGgsButtons::pttStuckSupervision_data()
{
    // A stuck time of 0 switches the supervision off.
    QTest::addColumn<int>("stuckMs");
    QTest::addColumn<int>("releaseMs");
    QTest::addColumn<bool>("followUp"); // also watch the repetitions and the end
    QTest::newRow("off") << 0 << 0 << false;
    QTest::newRow("stuck only") << 100 << 0 << true;
    // The release time of 50 ms runs out before the stuck time of 150 ms, so the release signal
    // must come first.
    QTest::newRow("release before stuck") << 150 << 50 << false;
}

void TestZurvRadioGgsButtons::pttStuckSupervision()
{
    QFETCH(int, stuckMs);
    QFETCH(int, releaseMs);
    QFETCH(bool, followUp);
    ZURVRadioGgsButtonMain main;
    main.setRadioPttStuckTime(stuckMs);
    main.setRadioPttStuckReleaseTime(releaseMs);
    QSignalSpy stuck(&main, &ZURVRadioGgsButtonMain::pttStuck);
    QSignalSpy release(&main, &ZURVRadioGgsButtonMain::pttStuckRelease);
    QList<QString> order;
    // The two spies count separately and cannot tell which signal came first, so both signals also
    // write to one list.
    connect(&main, &ZURVRadioGgsButtonMain::pttStuck, this, [&] { order << "stuck"; });
    connect(&main, &ZURVRadioGgsButtonMain::pttStuckRelease, this, [&] { order << "release"; });

    // Outside state 6 nothing is supervised.
    main.setLogicState(ZURV::LogicS);
    // Entering LogicM starts the timing; the step through LogicS before it must not.
    main.setLogicState(ZURV::LogicM);
    if (stuckMs == 0) {
        // If 0 were taken as a time, the signal would come at once, well within these 400 ms.
        QVERIFY(!stuck.wait(400));
        QCOMPARE(release.count(), 0);
        return;
    }
    // wait() returns at the first signal, so the count of 1 is read before a repetition can
    // arrive.
    QVERIFY(stuck.wait(1000));
    QVERIFY(main.pttIsStuck());
    QCOMPARE(stuck.count(), 1);
    QCOMPARE(order.first(), releaseMs > 0 ? QString("release") : QString("stuck"));
    QCOMPARE(release.count(), releaseMs > 0 ? 1 : 0);
    if (!followUp)
        return;
    // Then once a second, with the frame flashing.
    QVERIFY(!stuck.wait(800));
    // Together with the 800 ms of silence this gives a window from 800 to 1400 ms after the first
    // signal, around the expected 1000 ms.
    QVERIFY(stuck.wait(600));
    QCOMPARE(stuck.count(), 2);
    QVERIFY(main.pttStuckFlashPhase());
    // Any change of state ends the supervision.
    main.setLogicState(ZURV::LogicS);
    QVERIFY(!main.pttIsStuck());
    // The wait is longer than the one-second period, so a repetition still pending would be
    // noticed.
    QVERIFY(!stuck.wait(1200));
}

// The press handling of each sub-button is its private slots, which clicked() and released() reach.
void TestZurvRadioGgsButtons::pressesGoThroughPrivateSlots_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("power") << QStringLiteral("power");
    QTest::newRow("best signal") << QStringLiteral("best signal");
    QTest::newRow("selective calling") << QStringLiteral("selective calling");
}

void TestZurvRadioGgsButtons::pressesGoThroughPrivateSlots()
{
    // Each helper returns a text saying what went wrong, and an empty text means success, so a
    // failure prints its own reason.
    QFETCH(QString, role);
    QString wrong;
    if (role == QLatin1String("power"))
        wrong = TestSupport::PowerSlotsWrong<ZURVRadioGgsButtonPower>();
    else if (role == QLatin1String("best signal"))
        wrong = TestSupport::BssSlotsWrong<ZURVRadioGgsButtonBss>();
    else
        wrong = TestSupport::SelcalSlotsWrong<ZURVRadioGgsButtonSelcal>();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

ZEDI_TEST_MAIN(TestZurvRadioGgsButtons)
#include "tst_zurvradioggsbuttons.moc"

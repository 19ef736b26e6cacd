/*
 * Drives the ED-137 sub-buttons with synthetic mouse events and setter calls, then checks the
 * signals, properties and painted pixels that come out. The helpers show a button in a plain grey
 * style, hold it for an exact number of auto-repeat steps and find red marks in a grabbed image.
 * Tests with a _data slot run once per row, often with one row on each side of a hold threshold.
 * Where real time does not matter, the auto-repeat times are shortened, because the thresholds
 * count steps and not milliseconds.
 */
#include "zurvradioed137buttonbase.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonpower.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"

#include <QApplication>
#include <QProgressBar>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/subbuttonslots.h"
#include "testsupport/timeoutscale.h"

#include <memory>

namespace {

// The default test button is 80 x 50 pixels, so x = 10 lies on it and x = 300 lies well past its
// right edge.
const QPoint inside(10, 10);
const QPoint outside(300, 10);
using DeviceTable = QMap<int, QString>;

// A plain look, so that the hand-painted marks can be found by colour.
const char *const plainStyle = "QPushButton { background-color: rgb(200, 200, 200); border: none; }";

// Sub-buttons are tested on a shown window, as on a panel.
template <typename Button>
std::unique_ptr<Button> shownButton(const QSize &size = QSize(80, 50))
{
    // Handed back through a unique_ptr, so each test destroys its own window when it ends, also
    // when a failed check returns early.
    auto button = std::make_unique<Button>();
    button->setStyleSheet(plainStyle);
    button->resize(size);
    button->show();
    return button;
}

// The event carries the left button as held, because QAbstractButton ignores moves without it.
// sendEvent() delivers at once, so the effect can be checked right after the call.
void moveTo(QWidget *w, const QPoint &local)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Holds the pressed button until its auto-repeat has made exactly `steps` steps.
template <typename Button>
bool holdUntil(Button *button, int steps, int stepTimeoutMs = 2000)
{
    // Each auto-repeat emits clicked() while the button stays down. The role connected its own
    // slot in its constructor, before this spy, so the step is already counted when wait()
    // returns.
    QSignalSpy repeats(button, &QAbstractButton::clicked);
    while (button->holdSteps() < steps) {
        if (!repeats.wait(stepTimeoutMs))
            return false;
    }
    // Fails when the count ran past the wanted value, since one step too many would put a "one
    // step short" case on the other side of the threshold.
    return button->holdSteps() == steps && button->isDown();
}

// The plain background (200, 200, 200) fails on green and blue. The half-transparent stuck frame,
// QColor(255, 0, 0, 150), blends over it to about (232, 82, 82) and passes.
bool isRed(const QColor &c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}

// Bounding box of the red pixels within the area.
QRect redArea(const QImage &image, const QRect &area)
{
    // A null QRect united with a first rectangle becomes that rectangle. With no red pixel the
    // result stays QRect(), which the tests compare against to prove that nothing was painted.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isRed(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

// Qt Test calls the private slots one by one and feeds a test from the slot of the same name
// ending in _data. The class has no fields, so nothing carries over from one test to the next.
class TestZurvRadioEd137Buttons : public QObject
{
    Q_OBJECT
private slots:
    void pressesGoThroughPrivateSlots_data();
    void pressesGoThroughPrivateSlots();
    void sessionlessReports_data();
    void sessionlessReports();
    void voiceIndicationClearsAtIdle();
    void mainDesignerLabel();
    void pttStuckSupervision();
    void rxMainChannelWarning_data();
    void rxMainChannelWarning();
    void rxWarningMovesWhenPressed();
    void txReleases_data();
    void txReleases();
    void txHoldThresholdRealTime_data();
    void txHoldThresholdRealTime();
    void dragOutReleaseReportedOnce_data();
    void dragOutReleaseReportedOnce();
    void powerHold_data();
    void powerHold();
    void bssWithoutPrioritySupportClicksAtOnce();
    void bssWithPrioritySupport_data();
    void bssWithPrioritySupport();
    void bssOnOffAndPriority();
    void selcal();
    void deviceIcons();
    void absentDeviceOnlyForRealIds();
};

// In the expected lines v, lz and sl follow the three arguments of setMediaOn(), and rx goes with
// isRx. A report made in state 6 is logged with ->HIDE and does not alert yet, but it is
// remembered and alerts once the sub-button is back at idle.
void TestZurvRadioEd137Buttons::sessionlessReports_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<bool>("alertingNow");
    QTest::addColumn<bool>("alertingBackAtIdle");

    QTest::newRow("hidden: no trace at all") << false << int(ZURV::LogicS) << QStringList() << false << false;
    QTest::newRow("shown, in transmission: only logged")
        << true << int(ZURV::LogicM) << QStringList{"setMediaOn(v=1,lz=0,sl=1,rx=1)->HIDE"} << false << true;
    QTest::newRow("shown at idle") << true << int(ZURV::LogicNone) << QStringList{"setMediaOn(v=1,lz=0,sl=1,rx=1)"}
                                   << true << true;
}

void TestZurvRadioEd137Buttons::sessionlessReports()
{
    QFETCH(bool, show);
    QFETCH(int, state);
    QFETCH(QStringList, logged);
    QFETCH(bool, alertingNow);
    QFETCH(bool, alertingBackAtIdle);

    ZURVRadioEd137ButtonRx rx;
    rx.isRx = true;
    rx.showSessionlessVad = show;
    rx.setLogicState(ZURV::ButtonLogicState(state));
    // Connected after the state is set, so that the lines compared below come from setMediaOn()
    // alone.
    QSignalSpy log(&rx, &ZURVRadioEd137ButtonBase::logmsg);
    rx.setMediaOn(true, false, true);
    QStringList lines;
    for (const auto &args : log)
        lines << args.at(0).toString();
    QCOMPARE(lines, logged);
    QCOMPARE(rx.alerting(), alertingNow);

    // A report made while hidden does not come back once showing is switched on again.
    rx.showSessionlessVad = true;
    // Passing through state 3 makes the step to idle a real change of state, also for the row that
    // started at idle.
    rx.setLogicState(ZURV::LogicS);
    rx.setLogicState(ZURV::LogicNone);
    QCOMPARE(rx.alerting(), alertingBackAtIdle);
    QCOMPARE(rx.property("alerting").toBool(), alertingBackAtIdle);
}

void TestZurvRadioEd137Buttons::voiceIndicationClearsAtIdle()
{
    ZURVRadioEd137ButtonTx tx;
    tx.setLogicState(ZURV::LogicS);
    QSignalSpy alerting(&tx, &ZURVRadioEd137ButtonBase::alertingChanged);
    tx.setMediaOn(true, false, false);
    tx.setMediaOn(true, false, false);
    // Two equal reports give one signal, because the second one changes nothing.
    QCOMPARE(alerting.count(), 1);
    QVERIFY(tx.property("alertExOn").toBool()); // the first flash phase is on at once
    QCOMPARE(alerting.at(0), (QVariantList{true, false}));

    // A lazy stop waits for the stop timer.
    tx.setVoiceDetectFlashTimeout(40);
    tx.setMediaOn(false, true, false);
    QVERIFY(tx.alerting());
    QTRY_VERIFY_WITH_TIMEOUT(!tx.alerting(), TestSupport::ScaledMs(1000));
    QVERIFY(!tx.property("alertExOn").toBool());

    // Voice starts again and no stop is reported this time, so going idle has to end the
    // indication by itself, without waiting for the stop timer.
    tx.setMediaOn(true, false, false);
    tx.setLogicState(ZURV::LogicNone);
    QVERIFY(!tx.alerting());
    QVERIFY(!tx.property("logic_insession").toBool());
}

void TestZurvRadioEd137Buttons::mainDesignerLabel()
{
    auto main = shownButton<ZURVRadioEd137ButtonMain>(QSize(96, 60));
    QFont font = main->font();
    font.setPixelSize(16);
    main->setFont(font);
    const QRect labelArea(0, 0, 60, 20);
    // Taken before designer mode is on, to show that this corner has no red of its own. Otherwise
    // the search below could find something other than the label.
    QCOMPARE(redArea(main->grab().toImage(), labelArea), QRect());

    main->setDesignerMode(true);
    const QRect label = redArea(main->grab().toImage(), labelArea);
    QVERIFY2(!label.isEmpty(), "no red label in designer mode");
    QVERIFY2(label.left() >= 3 && label.left() <= 6 && label.top() <= 5, qPrintable(QString("%1,%2").arg(label.x()).arg(label.y())));

    // Switching the mode off has to take the label away again, not just stop it from being added.
    main->setDesignerMode(false);
    QCOMPARE(redArea(main->grab().toImage(), labelArea), QRect());
}

void TestZurvRadioEd137Buttons::pttStuckSupervision()
{
    auto main = shownButton<ZURVRadioEd137ButtonMain>(QSize(96, 60));
    main->setDesignerMode(true);
    main->setRadioPttStuckTime(300); // far apart, so that a slow machine keeps the order
    main->setRadioPttStuckReleaseTime(30);
    QSignalSpy stuck(main.get(), &ZURVRadioEd137ButtonMain::pttStuck);
    QSignalSpy released(main.get(), &ZURVRadioEd137ButtonMain::pttStuckRelease);
    // Entering state 6 restarts the supervisor with the two times as they are at this moment, so
    // both have to be set before this call.
    main->setLogicState(ZURV::LogicM);
    QVERIFY(released.wait(1000));
    QCOMPARE(stuck.count(), 0); // the release time is the shorter one
    QVERIFY(stuck.wait(1000));
    QVERIFY(main->pttIsStuck());
    // The flasher repeats the report every second and shows the frame every other time.
    QVERIFY(stuck.wait(1500));
    QVERIFY(main->pttStuckFlashPhase());
    // The frame is painted only while the button is stuck and the flash phase is on, so the image
    // is taken directly after both were checked.
    const QImage image = main->grab().toImage();
    QVERIFY(isRed(image.pixelColor(90, 30))); // the stuck frame near the right edge
    QVERIFY(!redArea(image, QRect(3, 0, 40, 10)).isEmpty()); // and the designer label with it

    main->setLogicState(ZURV::LogicS);
    QVERIFY(!main->pttIsStuck());
    // Leaving state 6 must also stop the repeated report. The wait of 1200 ms is longer than the
    // one second between reports, so a flasher still running would be caught.
    QVERIFY(!stuck.wait(1200));
    QCOMPARE(released.count(), 1);
}

// The warning does not depend on the logic state or on the button being enabled, so the four rows
// share one expected result.
void TestZurvRadioEd137Buttons::rxMainChannelWarning_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("idle") << int(ZURV::LogicNone) << true;
    QTest::newRow("in session") << int(ZURV::LogicS) << true;
    QTest::newRow("in transmission") << int(ZURV::LogicM) << true;
    QTest::newRow("disabled") << int(ZURV::LogicNone) << false;
}

void TestZurvRadioEd137Buttons::rxMainChannelWarning()
{
    QFETCH(int, state);
    QFETCH(bool, enabled);
    auto rx = shownButton<ZURVRadioEd137ButtonRx>();
    rx->isRx = true;
    rx->setLogicState(ZURV::ButtonLogicState(state));
    rx->setEnabled(enabled);
    const QRect corner(0, 0, 20, 20);
    QCOMPARE(redArea(rx->grab().toImage(), corner), QRect());

    // A plain field, so setting it causes no repaint. grab() renders the widget afresh and
    // therefore sees the new value.
    rx->mainChannelWarning = true;
    const QRect disc = redArea(rx->grab().toImage(), corner);
    // A quarter disc of radius 8 round (3, 3), opening towards the lower right.
    QVERIFY2(disc.left() <= 3 && disc.top() <= 3 && disc.right() >= 9 && disc.right() <= 11 && disc.bottom() <= 11,
             qPrintable(QString("%1,%2 %3x%4").arg(disc.x()).arg(disc.y()).arg(disc.width()).arg(disc.height())));
    // (6, 6) is about 4.2 pixels from the centre (3, 3), well within the radius of 8, so this
    // tells a filled disc from a mere outline.
    QVERIFY(isRed(rx->grab().toImage().pixelColor(6, 6)));
}

void TestZurvRadioEd137Buttons::rxWarningMovesWhenPressed()
{
    auto rx = shownButton<ZURVRadioEd137ButtonRx>();
    rx->mainChannelWarning = true;
    const QRect corner(0, 0, 20, 20);
    const QRect released = redArea(rx->grab().toImage(), corner);
    // Pressed in the middle of the button and held during the second grab, because the shift lasts
    // only as long as the button is down.
    QTest::mousePress(rx.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 25));
    QVERIFY(rx->isDown());
    const QRect pressed = redArea(rx->grab().toImage(), corner);
    QTest::mouseRelease(rx.get(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 25));
    QVERIFY(!released.isEmpty());
    // While pressed, the marks are drawn one pixel further right and down. A box starting at (3,
    // 3) must then start at (4, 4) with its size unchanged.
    QCOMPARE(pressed, released.translated(1, 1));
}

// repetitions is the number of auto-repeat clicked() signals to wait for before the release. With
// 3 or 5 the bar is far from its 50 steps, so the hold rows that expect one click get it from the
// exceptions in handleReleased(): state 6, preferred transmitter or addressStatus 1.
void TestZurvRadioEd137Buttons::txReleases_data()
{
    QTest::addColumn<bool>("hold");
    QTest::addColumn<bool>("preferred");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("addressStatus");
    QTest::addColumn<int>("repetitions");
    QTest::addColumn<int>("clicks");

    QTest::newRow("plain click") << false << false << 0 << 0 << 0 << 1;
    QTest::newRow("hold, released early") << true << false << 0 << 0 << 3 << 0;
    QTest::newRow("hold, in transmission: one click ends it") << true << false << int(ZURV::LogicM) << 0 << 3 << 1;
    QTest::newRow("hold, preferred transmitter: once, at the release") << true << true << 0 << 0 << 5 << 1;
    QTest::newRow("hold, unavailable: once, at the release") << true << false << 0 << 1 << 5 << 1;
}

void TestZurvRadioEd137Buttons::txReleases()
{
    QFETCH(bool, hold);
    QFETCH(bool, preferred);
    QFETCH(int, state);
    QFETCH(int, addressStatus);
    QFETCH(int, repetitions);
    QFETCH(int, clicks);

    auto tx = shownButton<ZURVRadioEd137ButtonTx>();
    QCOMPARE(tx->autoRepeatDelay(), 200);
    QCOMPARE(tx->autoRepeatInterval(), 10);
    tx->setHoldToActivate(hold);
    QCOMPARE(tx->autoRepeat(), hold);
    tx->setBssPreferredTx(preferred);
    tx->setLogicState(ZURV::ButtonLogicState(state));
    tx->addressStatus = addressStatus;
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioEd137ButtonTx::buttonClicked);
    QSignalSpy repeats(tx.get(), &QAbstractButton::clicked);

    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // Counts clicked() signals and not holdSteps(), because handleClicked() adds no step in state
    // 6 or with addressStatus 1, and waiting for steps would time out there.
    while (repeats.count() < repetitions)
        QVERIFY(repeats.wait(1000));
    // Each repetition emits released() too. handleReleased() has to skip those while isDown() is
    // true, or a held button would report again and again.
    QCOMPARE(buttonClicked.count(), 0); // nothing while held
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), clicks);
    // On the real release Qt emits released() first and clicked() after it. The reset therefore
    // comes before the last clicked(), which finds the button up and adds no step.
    QCOMPARE(tx->holdSteps(), 0);
    QVERIFY(tx->holdProgressBar()->isHidden());
}

// The two rows sit on either side of HoldSteps: 49 >= 50 is false and reports nothing, 50 >= 50 is
// true and reports once.
void TestZurvRadioEd137Buttons::txHoldThresholdRealTime_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("clicks");
    QTest::newRow("one step short") << 49 << 0;
    QTest::newRow("full bar") << 50 << 1;
}

// Keeps the real 200 ms delay and 10 ms interval, unlike the power and best signal hold tests, so
// that the time needed to fill the bar is checked as well as the count.
void TestZurvRadioEd137Buttons::txHoldThresholdRealTime()
{
    QFETCH(int, steps);
    QFETCH(int, clicks);
    auto tx = shownButton<ZURVRadioEd137ButtonTx>();
    tx->setHoldToActivate(true);
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioEd137ButtonTx::buttonClicked);
    // Started before the press, so the measured time covers the whole delay. For 50 steps the
    // lower bound is 180 + 49 * 10 * 95 / 100 = 645 ms in integers, against a nominal 200 + 49 *
    // 10 = 690 ms, which leaves room for timers that fire slightly early.
    QElapsedTimer held;
    held.start();
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(holdUntil(tx.get(), steps));
    // 200 ms delay plus 10 ms per further step: the bar cannot fill in less than ~0.68 s.
    QVERIFY2(held.elapsed() >= 180 + (steps - 1) * 10 * 95 / 100, qPrintable(QString::number(held.elapsed())));
    QVERIFY(tx->holdProgressBar()->isVisible());
    QCOMPARE(tx->holdProgressBar()->value(), steps);
    // A QRect made from two points includes both corners, so the bar is 75 pixels wide and 8 high
    // on the 80 pixel wide button.
    QCOMPARE(tx->holdProgressBar()->geometry(), QRect(QPoint(2, 1), QPoint(76, 8)));
    QCOMPARE(buttonClicked.count(), 0);
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), clicks);
}

// txClicks is compared in the two transmit rows only. Without hold to activate, handleReleased()
// reports each released(), also one outside the button; with it, a release before the first step
// leaves the count below 50 and reports nothing.
void TestZurvRadioEd137Buttons::dragOutReleaseReportedOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("txClicks");
    QTest::newRow("main") << "main" << 0;
    QTest::newRow("transmit") << "tx" << 1; // reported through its own released()
    QTest::newRow("transmit with hold") << "txhold" << 0;
    QTest::newRow("power") << "power" << 0;
    QTest::newRow("best signal with priority") << "bss" << 0;
}

void TestZurvRadioEd137Buttons::dragOutReleaseReportedOnce()
{
    QFETCH(QString, kind);
    QFETCH(int, txClicks);
    std::unique_ptr<ZURVRadioEd137ButtonBase> button;
    ZURVRadioEd137ButtonTx *tx = nullptr;
    if (kind == "main") {
        button = shownButton<ZURVRadioEd137ButtonMain>();
    } else if (kind.startsWith("tx")) {
        auto t = shownButton<ZURVRadioEd137ButtonTx>();
        t->setHoldToActivate(kind == "txhold");
        // The base pointer takes over ownership below, but buttonClicked() belongs to the transmit
        // class, so a typed pointer to the same object is kept for the spy.
        tx = t.get();
        button = std::move(t);
    } else if (kind == "power") {
        button = shownButton<ZURVRadioEd137ButtonPower>();
    } else {
        auto bss = shownButton<ZURVRadioEd137ButtonBss>();
        bss->setBssSupportPrio(true);
        button = std::move(bss);
    }
    QSignalSpy pressed(button.get(), &QAbstractButton::pressed);
    QSignalSpy released(button.get(), &QAbstractButton::released);
    QSignalSpy clicked(button.get(), &QAbstractButton::clicked);
    std::unique_ptr<QSignalSpy> buttonClicked;
    if (tx)
        buttonClicked = std::make_unique<QSignalSpy>(tx, &ZURVRadioEd137ButtonTx::buttonClicked);

    // A finger slides off the sub-button before lifting: one press, one release, no click.
    QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    moveTo(button.get(), outside);
    QVERIFY(button->isDown()); // leaving does not release
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(pressed.count(), 1);
    // Releasing outside must still give one released(), or whoever acts on pressed() and
    // released() would take the button as held for good. A second one would end the same press
    // twice.
    QCOMPARE(released.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->isDown());
    if (tx)
        QCOMPARE(buttonClicked->count(), txClicks);

    // A second press released inside is reported once as well.
    QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // The spy counts from the start of the test: one release outside and one inside make two.
    QCOMPARE(released.count(), 2);
}

// handleReleased() switches when the steps exceed HoldSteps - 1, so 19 is too few and 20 is
// enough. The step count of the last row is not used, since powerHold() just waits there.
void TestZurvRadioEd137Buttons::powerHold_data()
{
    QTest::addColumn<int>("addressStatus");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("switched");
    QTest::newRow("one step short") << 0 << 19 << false;
    QTest::newRow("full bar") << 0 << 20 << true;
    QTest::newRow("unavailable never switches") << 1 << 0 << false;
}

void TestZurvRadioEd137Buttons::powerHold()
{
    QFETCH(int, addressStatus);
    QFETCH(int, steps);
    QFETCH(bool, switched);
    auto power = shownButton<ZURVRadioEd137ButtonPower>();
    QVERIFY(power->autoRepeat());
    QCOMPARE(power->iconSize(), QSize(48, 48));
    // The threshold counts steps; shorter steps keep the test fast.
    power->setAutoRepeatDelay(20);
    power->setAutoRepeatInterval(5);
    power->addressStatus = addressStatus;
    QSignalSpy switchedSpy(power.get(), &ZURVRadioEd137ButtonPower::powerSwitched);
    QTest::mousePress(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // With addressStatus 1 no steps are made, and holdUntil() with 0 steps would return before any
    // repeat. Waiting 200 ms, with a 20 ms delay and 5 ms interval, gives the repeats time to do
    // something wrong.
    if (addressStatus == 1)
        QTest::qWait(200);
    else
        QVERIFY(holdUntil(power.get(), steps));
    QTest::mouseRelease(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switchedSpy.count(), switched ? 1 : 0);
    if (switched)
        QCOMPARE(switchedSpy.at(0).at(0).toBool(), true); // the power was off
    QVERIFY(power->holdProgressBar()->isHidden());

    // The hold above merely asked for power through powerSwitched(). The sub-button shows power on
    // when its owner answers with setPowerOn(), which the test does here itself.
    power->setPowerOn(true);
    QCOMPARE(power->logicState(), ZURV::LogicS);
    QVERIFY(power->property("logic_insession").toBool());
}

// With neither priority support nor hold to activate, clicked() toggles best signal at once and
// handleReleased() returns early, so one press cannot report twice.
void TestZurvRadioEd137Buttons::bssWithoutPrioritySupportClicksAtOnce()
{
    auto bss = shownButton<ZURVRadioEd137ButtonBss>();
    QVERIFY(!bss->autoRepeat());
    QSignalSpy switched(bss.get(), &ZURVRadioEd137ButtonBss::bssSwitched);
    QSignalSpy priority(bss.get(), &ZURVRadioEd137ButtonBss::bssSwitchedPriority);
    QTest::mouseClick(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);
    QCOMPARE(priority.count(), 0);
    QVERIFY(bss->holdProgressBar()->isHidden());

    // handleClicked() checks addressStatus before anything else, so the count stays at the one
    // switch from before.
    bss->addressStatus = 1;
    QTest::mouseClick(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), 1);

    // Priority support switched on and off again leaves no auto-repeat behind.
    bss->setBssSupportPrio(true);
    QVERIFY(bss->autoRepeat());
    bss->setBssSupportPrio(false);
    QVERIFY(!bss->autoRepeat());
}

// A press ends in exactly one of the two signals. At 14 steps the test 14 > 14 fails and the
// release toggles priority; at 15 it holds and the release toggles best signal instead.
void TestZurvRadioEd137Buttons::bssWithPrioritySupport_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("bssSwitches");
    QTest::addColumn<int>("prioritySwitches");
    QTest::newRow("short press toggles priority") << 0 << 0 << 1;
    QTest::newRow("one step short") << 14 << 0 << 1;
    QTest::newRow("full bar toggles best signal") << 15 << 1 << 0;
}

void TestZurvRadioEd137Buttons::bssWithPrioritySupport()
{
    QFETCH(int, steps);
    QFETCH(int, bssSwitches);
    QFETCH(int, prioritySwitches);
    auto bss = shownButton<ZURVRadioEd137ButtonBss>();
    bss->setBssSupportPrio(true);
    QCOMPARE(bss->autoRepeatDelay(), 300); // the push button's defaults
    QCOMPARE(bss->autoRepeatInterval(), 100);
    // Shortened to save time, after the defaults were checked. The threshold is unaffected, as it
    // counts steps.
    bss->setAutoRepeatDelay(20);
    bss->setAutoRepeatInterval(5);
    QSignalSpy switched(bss.get(), &ZURVRadioEd137ButtonBss::bssSwitched);
    QSignalSpy priority(bss.get(), &ZURVRadioEd137ButtonBss::bssSwitchedPriority);
    QTest::mousePress(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // Without any step the press is released before the first repeat, so there is no bar to look
    // for.
    if (steps > 0) {
        QVERIFY(holdUntil(bss.get(), steps));
        QVERIFY(bss->holdProgressBar()->isVisible());
    }
    // Which signal is due is known only at the release, so neither may come while the button is
    // held.
    QCOMPARE(switched.count() + priority.count(), 0);
    QTest::mouseRelease(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), bssSwitches);
    QCOMPARE(priority.count(), prioritySwitches);
    if (prioritySwitches)
        QCOMPARE(priority.at(0).at(0).toBool(), true);
    QVERIFY(bss->holdProgressBar()->isHidden());
    QCOMPARE(bss->holdSteps(), 0);
}

void TestZurvRadioEd137Buttons::bssOnOffAndPriority()
{
    ZURVRadioEd137ButtonBss bss;
    QSignalSpy priority(&bss, &ZURVRadioEd137ButtonBss::bssSwitchedPriority);
    bss.setBssOn(true);
    QVERIFY(bss.bssOn());
    QCOMPARE(bss.logicState(), ZURV::LogicM);
    bss.setBssPrioOn(true);
    QVERIFY(bss.property("radioBssPrio").toBool());
    // Setting the priority from outside stores and shows it but reports nothing.
    QCOMPARE(priority.count(), 0);

    // Priority makes no sense without best signal, so switching best signal off clears it as well.
    // Here the setter does emit bssSwitchedPriority(false), because the owner did not ask for that
    // change itself.
    bss.setBssOn(false);
    QCOMPARE(bss.logicState(), ZURV::LogicNone);
    QVERIFY(!bss.bssPrioOn());
    QVERIFY(!bss.property("radioBssPrio").toBool());
    QCOMPARE(priority.count(), 1);
    QCOMPARE(priority.at(0).at(0).toBool(), false);
}

void TestZurvRadioEd137Buttons::selcal()
{
    auto selcal = shownButton<ZURVRadioEd137ButtonSelcal>(QSize(24, 60));
    QVERIFY(!selcal->pressable);
    QVERIFY(selcal->property("radioSELCAL").toBool());
    QSignalSpy selcalClicked(selcal.get(), &ZURVRadioEd137ButtonSelcal::selcalClicked);
    QSignalSpy pressed(selcal.get(), &QAbstractButton::pressed);
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    // The press itself is still announced while pressable is false; it is the role's own signal
    // that is held back.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(selcalClicked.count(), 0);

    // Normally the station decides this from its receive and transmit states. The test sets the
    // field directly in its place.
    selcal->pressable = true;
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 30));
    QCOMPARE(selcalClicked.count(), 1);

    // Switching SELCAL on only shows it.
    selcal->setSelcalOn(true);
    QVERIFY(selcal->selcalOn());
    QCOMPARE(selcal->logicState(), ZURV::LogicM);
    QCOMPARE(selcalClicked.count(), 1);
    selcal->setSelcalOn(false);
    QCOMPARE(selcal->logicState(), ZURV::LogicNone);
    QCOMPARE(selcalClicked.count(), 1);
}

void TestZurvRadioEd137Buttons::deviceIcons()
{
    // Each entry maps a device id to a name with a number. Key -5 holds the PTT entry, which
    // decides when the chosen id is not in the table: "*" gives the multiptt icon, "-" gives no
    // icon, and without any entry the nodevice icon is shown.
    const DeviceTable devices{{1, "Headset_#2"}, {2, "Handset_#3"}, {-5, "*"}};

    ZURVRadioEd137ButtonMain main;
    main.setVexa(9); // not in the table: the PTT entry decides
    main.setVexaChannelsInfo(devices);
    QCOMPARE(main.deviceIcon(), QString(":/icons/vexa/multiptt.png"));
    QCOMPARE(main.muxedIcon(), QString(":/icons/vexa/multiptt-white.png"));
    main.setVexaChannelsInfo({{-5, "-"}});
    QCOMPARE(main.deviceIcon(), QString());
    main.setVexaChannelsInfo({});
    QCOMPARE(main.deviceIcon(), QString(":/icons/vexa/nodevice.png"));
    main.setVexaChannelsInfo(devices);
    // Id 2 is in the table, so its own entry wins over the PTT entry, and "Handset_#3" gives
    // position 3.
    main.setVexa(2);
    QCOMPARE(main.deviceIcon(), QString(":/icons/vexa/handset.png"));
    QCOMPARE(main.devicePosition(), 3);
    // The main sub-button keeps no extra devices.
    main.setVexaExtraListener(1);
    QCOMPARE(main.extraListener().icon, QString());

    ZURVRadioEd137ButtonBss bss;
    bss.centeredIcon = true;
    // Extra listener and talker are looked up in the same table as the main device, so the table
    // comes first: talker 2 is "Handset_#3" and gets position 3.
    bss.setVexaChannelsInfo(devices);
    bss.setVexaExtraListener(1);
    bss.setVexaExtraTalker(2);
    QCOMPARE(bss.extraListener().icon, QString(":/icons/vexa/headset.png"));
    QCOMPARE(bss.extraListener().muxedIcon, QString(":/icons/vexa/headset-white.png"));
    QCOMPARE(bss.extraTalker().position, 3);

    // In designer mode a missing device shows no icon at all.
    ZURVRadioEd137ButtonRx rx;
    rx.isRx = true;
    rx.setVexa(5);
    QCOMPARE(rx.deviceIcon(), QString(":/icons/vexa/nodevice.png"));
    rx.setDesignerMode(true);
    QCOMPARE(rx.deviceIcon(), QString());

    // The headspk side of a headset shows as its own device.
    ZURVRadioEd137ButtonTx tx;
    // For a headset the number also tells the side: number 6 is shown as headspk at position 2,
    // while the number 3 of a handset stays 3.
    tx.setVexaChannelsInfo({{4, "Headset_#6"}});
    tx.setVexa(4);
    QCOMPARE(tx.deviceIcon(), QString(":/icons/vexa/headspk.png"));
    QCOMPARE(tx.devicePosition(), 2);
}

void TestZurvRadioEd137Buttons::absentDeviceOnlyForRealIds()
{
    // An absent device is filed under 2147483647 minus its id: id 5 under 2147483642 and id 0
    // under 2147483647 itself. For -1 the subtraction would overflow an int, so -1 has to be found
    // under its own key.
    const DeviceTable devices{{-1, "Headset_#2"}, {2147483647 - 5, "Handset_#3"}, {2147483647, "Handset_#4"}};
    ZURVRadioEd137ButtonRx rx;
    rx.isRx = true;
    rx.setVexaChannelsInfo(devices);
    // A configured device that is absent now: its own icon, in red.
    rx.setVexa(5);
    QCOMPARE(rx.deviceIcon(), QString(":/icons/vexa/handset-red.png"));
    QCOMPARE(rx.devicePosition(), 3);
    // No device configured: the common device; there is no absent form of "none".
    rx.setVexa(-1);
    QCOMPARE(rx.deviceIcon(), QString(":/icons/vexa/headset.png"));
    // 0 is a real id, unlike -1, so it still gets the absent form: 2147483647 - 0 leads to
    // "Handset_#4", shown in red at position 4.
    rx.setVexa(0);
    QCOMPARE(rx.deviceIcon(), QString(":/icons/vexa/handset-red.png"));
    QCOMPARE(rx.devicePosition(), 4);
}

// The press handling of each sub-button is its private slots, which clicked() and released() reach.
void TestZurvRadioEd137Buttons::pressesGoThroughPrivateSlots_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("transmit") << QStringLiteral("transmit");
    QTest::newRow("power") << QStringLiteral("power");
    QTest::newRow("best signal") << QStringLiteral("best signal");
    QTest::newRow("selective calling") << QStringLiteral("selective calling");
}

// A template argument cannot come from a data row, so the role name picks which check to
// instantiate. Any name not listed falls through to selective calling, so a new row needs a branch
// of its own.
void TestZurvRadioEd137Buttons::pressesGoThroughPrivateSlots()
{
    QFETCH(QString, role);
    QString wrong;
    if (role == QLatin1String("transmit"))
        wrong = TestSupport::TxSlotsWrong<ZURVRadioEd137ButtonTx>();
    else if (role == QLatin1String("power"))
        wrong = TestSupport::PowerSlotsWrong<ZURVRadioEd137ButtonPower>();
    else if (role == QLatin1String("best signal"))
        wrong = TestSupport::BssSlotsWrong<ZURVRadioEd137ButtonBss>();
    else
        wrong = TestSupport::SelcalSlotsWrong<ZURVRadioEd137ButtonSelcal>();
    // The checks return a description of what went wrong, or an empty string when the slots
    // behave, so the text doubles as the failure message.
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The Q_OBJECT class is defined in this source file and not in a header, so its moc file has to be
// included here, after the class.
ZEDI_TEST_MAIN(TestZurvRadioEd137Buttons)
#include "tst_zurvradioed137buttons.moc"

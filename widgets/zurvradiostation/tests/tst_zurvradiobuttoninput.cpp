/*
 * Drives the main, transmit, power, best-signal and selective-calling sub-buttons with synthetic
 * mouse events and checks which signals come out. A press test builds a button, sets its mode,
 * attaches QSignalSpy objects, presses, lets the event loop run the auto-repeat and compares the
 * signal counts after the release. Auto-repeat is the clock of the hold gestures: holdSteps()
 * grows with its repetitions, and whether the hold was long enough is decided at release. The PTT
 * supervision tests set logic states instead of pressing, then check when the stuck and release
 * signals arrive. Elapsed times are compared with lower bounds.
 */
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/subbuttonslots.h"
#include "testsupport/eventwait.h"

#include <memory>

namespace {

// Lies within the 80 x 50 buttons that shownButton() makes, so a press or release here hits the
// button.
const QPoint inside(10, 10);

// Sub-buttons are tested on a shown window, as on a panel.
template <typename Button>
std::unique_ptr<Button> shownButton()
{
    auto button = std::make_unique<Button>();
    button->resize(80, 50);
    button->show();
    return button;
}

// Sends the move synchronously with the left button marked as held, as in a drag. The causing
// button is NoButton because a move is caused by no button; the held state goes into the buttons
// argument.
void moveTo(QWidget *w, const QPoint &local)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Holds the pressed button until its auto-repeat has made exactly `steps` steps.
template <typename Button>
bool holdUntil(Button *button, int steps, int stepTimeoutMs = 2000)
{
    // QAbstractButton emits clicked() on every auto-repeat, so this spy wakes the loop once a
    // repetition has happened. The caller must have pressed the button already. The timeout
    // applies to one wait, not to the whole hold.
    QSignalSpy repeats(button, &QAbstractButton::clicked);
    // With 0 steps the loop is skipped and the function returns without running the event loop,
    // which gives a plain short press.
    while (button->holdSteps() < steps) {
        if (!repeats.wait(stepTimeoutMs))
            return false;
    }
    // Equality, not "at least": an overshoot would make a row such as "one step short" test the
    // wrong side of the threshold. The button must also still be down, so that the caller's
    // release ends this same hold.
    return button->holdSteps() == steps && button->isDown();
}

} // namespace

// Qt Test runs the private slots and pairs a test with the slot of the same name plus "_data"; a
// renamed test loses its rows unless both names change together.
class TestZurvRadioButtonInput : public QObject
{
    Q_OBJECT
private slots:
    void pressesGoThroughPrivateSlots_data();
    void pressesGoThroughPrivateSlots();
    void notPressableEmitsPressedOnly();
    void dragOutReleaseReportedOnce_data();
    void dragOutReleaseReportedOnce();
    void txHoldThresholdRealTime_data();
    void txHoldThresholdRealTime();
    void txInTransmissionOneClickEnds();
    void txPreferredTransmitterClicksOnceAtRelease();
    void txUnavailableClicksAtReleaseOnly();
    void powerHoldThreshold_data();
    void powerHoldThreshold();
    void powerUnavailableNeverSwitches();
    void bssHoldThreshold_data();
    void bssHoldThreshold();
    void bssPlainClickSwitchesAtOnce();
    void bssOffClearsPriority();
    void selcal();
    void pttStuckSupervision_data();
    void pttStuckSupervision();
    void pttStuckRepeatsAndFlashes();
    void pttStuckSupervisedAsSubButton();
};

// A sub-button that is not pressable still reports the touch through pressed(), but does not go
// down, so the release that follows gives neither clicked() nor selcalClicked(). The test relies
// on pressable being false by default here.
void TestZurvRadioButtonInput::notPressableEmitsPressedOnly()
{
    auto selcal = shownButton<ZURVRadioButtonSelcal>();
    QVERIFY(!selcal->pressable);
    QSignalSpy pressed(selcal.get(), &QAbstractButton::pressed);
    QSignalSpy clicked(selcal.get(), &QAbstractButton::clicked);
    QSignalSpy selcalClicked(selcal.get(), &ZURVRadioButtonSelcal::selcalClicked);
    QTest::mousePress(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(!selcal->isDown());
    QTest::mouseRelease(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(selcalClicked.count(), 0);
}

void TestZurvRadioButtonInput::dragOutReleaseReportedOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("main") << "main";
    QTest::newRow("transmit") << "tx";
    QTest::newRow("transmit hold") << "txhold";
    QTest::newRow("power") << "power";
    QTest::newRow("best signal") << "bss";
}

void TestZurvRadioButtonInput::dragOutReleaseReportedOnce()
{
    QFETCH(QString, kind);
    // The base pointer lets one test body run over four classes. Mode setters that exist only on a
    // concrete class must be called before the object is moved into it, as in the transmit branch.
    std::unique_ptr<ZURVRadioButtonBase> button;
    if (kind == "main") {
        button = shownButton<ZURVRadioButtonMain>();
    } else if (kind.startsWith("tx")) {
        // Both "tx" and "txhold" come here; only the second turns on hold-to-activate, so the drag
        // is tried with and without it.
        auto tx = shownButton<ZURVRadioButtonTx>();
        tx->setHoldToActivate(kind == "txhold");
        button = std::move(tx);
    } else if (kind == "power") {
        button = shownButton<ZURVRadioButtonPower>();
    } else {
        button = shownButton<ZURVRadioButtonBss>();
    }
    QSignalSpy pressed(button.get(), &QAbstractButton::pressed);
    QSignalSpy released(button.get(), &QAbstractButton::released);
    QSignalSpy clicked(button.get(), &QAbstractButton::clicked);

    // A finger slides off the sub-button before lifting: one press, one release, no click.
    QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // x = 200 is outside the 80-pixel width. A stock QAbstractButton would emit released() at this
    // move and stay silent at the real release; these buttons keep the press until the finger
    // lifts.
    moveTo(button.get(), QPoint(200, 10));
    QVERIFY(button->isDown()); // leaving does not release
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 1);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->isDown());

    // A release inside is reported once as well.
    QTest::mousePress(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // The spies are not cleared between the two presses, so 2 means one release from the drag and
    // one from this press.
    QTest::mouseRelease(button.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(released.count(), 2);
}

// The two rows sit on either side of the threshold: 49 steps give no click, 50 give one.
void TestZurvRadioButtonInput::txHoldThresholdRealTime_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("clicks");
    QTest::newRow("one step short") << 49 << 0;
    QTest::newRow("full bar") << 50 << 1;
}

void TestZurvRadioButtonInput::txHoldThresholdRealTime()
{
    QFETCH(int, steps);
    QFETCH(int, clicks);
    auto tx = shownButton<ZURVRadioButtonTx>();
    // Turning on hold-to-activate also turns on auto-repeat. Without repetitions holdSteps() could
    // not grow and holdUntil() would time out.
    tx->setHoldToActivate(true);
    QVERIFY(tx->autoRepeat());
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioButtonTx::buttonClicked);

    // Started before the press, so the measured time cannot be shorter than the hold. For 50 steps
    // the bound is 180 + 49 * 10 * 95 / 100 = 645 ms in integer arithmetic, against a nominal 200
    // + 490 = 690 ms; the margin allows for coarse Qt timers, which may fire up to 5 % early.
    QElapsedTimer held;
    held.start();
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(holdUntil(tx.get(), steps));
    // 200 ms delay plus 10 ms per further step: the bar cannot fill in less than ~0.68 s.
    QVERIFY2(held.elapsed() >= 180 + (steps - 1) * 10 * 95 / 100, qPrintable(QString::number(held.elapsed())));
    QVERIFY(tx->holdProgressBar()->isVisible());
    QCOMPARE(tx->holdProgressBar()->value(), steps);
    QCOMPARE(buttonClicked.count(), 0); // nothing while held
    // The release makes the decision: 49 steps are discarded and 50 emit buttonClicked() once. In
    // both cases the step count returns to 0 and the bar is hidden, ready for the next press.
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), clicks);
    QCOMPARE(tx->holdSteps(), 0);
    QVERIFY(tx->holdProgressBar()->isHidden());

    // A short press never acts.
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // 150 ms ends before the 200 ms auto-repeat delay, so no step is counted. The count must stay
    // at the value reached by the long hold.
    QTest::qWait(150);
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), clicks);
}

// In LogicM the hold requirement is lifted: no full bar is needed, and buttonClicked() comes once
// at release although auto-repeat emits clicked() meanwhile. A button that acted on each
// repetition would fail the count of 0 while held.
void TestZurvRadioButtonInput::txInTransmissionOneClickEnds()
{
    auto tx = shownButton<ZURVRadioButtonTx>();
    tx->setHoldToActivate(true);
    tx->setLogicState(ZURV::LogicM);
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioButtonTx::buttonClicked);
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::qWait(300); // a few repetitions go by
    QCOMPARE(buttonClicked.count(), 0);
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), 1);
    QCOMPARE(tx->holdSteps(), 0);
    QVERIFY(tx->holdProgressBar()->isHidden());
}

// For the preferred transmitter hold-to-activate does not demand a full bar either. Five steps are
// far below the 50 needed otherwise, yet the release gives exactly one buttonClicked().
void TestZurvRadioButtonInput::txPreferredTransmitterClicksOnceAtRelease()
{
    auto tx = shownButton<ZURVRadioButtonTx>();
    tx->setHoldToActivate(true);
    tx->setBssPreferredTx(true);
    QVERIFY(tx->property("radioBssPrefTx").toBool());
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioButtonTx::buttonClicked);
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(holdUntil(tx.get(), 5)); // auto-repeat is running
    QCOMPARE(buttonClicked.count(), 0);
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), 1);
    QVERIFY(tx->holdProgressBar()->isHidden());
}

void TestZurvRadioButtonInput::txUnavailableClicksAtReleaseOnly()
{
    auto tx = shownButton<ZURVRadioButtonTx>();
    tx->setHoldToActivate(true);
    tx->addressStatus = 1;
    QSignalSpy buttonClicked(tx.get(), &ZURVRadioButtonTx::buttonClicked);
    QSignalSpy repeats(tx.get(), &QAbstractButton::clicked);
    QTest::mousePress(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // holdUntil() cannot be used here: with addressStatus 1 the steps stay at 0 while clicked()
    // keeps arriving, so its loop would not end. The repetitions are counted directly instead.
    QTRY_VERIFY(repeats.count() >= 3);
    QCOMPARE(tx->holdSteps(), 0); // the bar does not fill
    QCOMPARE(buttonClicked.count(), 0);
    QTest::mouseRelease(tx.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(buttonClicked.count(), 1);
}

// The threshold is 20 steps, tried from both power states because the signal must carry the
// opposite of the current one.
void TestZurvRadioButtonInput::powerHoldThreshold_data()
{
    QTest::addColumn<bool>("powerOn");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("switches");
    QTest::newRow("19 steps") << false << 19 << 0;
    QTest::newRow("20 steps switches on") << false << 20 << 1;
    QTest::newRow("20 steps switches off") << true << 20 << 1;
}

void TestZurvRadioButtonInput::powerHoldThreshold()
{
    QFETCH(bool, powerOn);
    QFETCH(int, steps);
    QFETCH(int, switches);
    auto power = shownButton<ZURVRadioButtonPower>();
    // Push-button defaults: a full bar takes 300 ms + 19 x 100 ms = 2.2 s.
    QVERIFY(power->autoRepeat());
    QCOMPARE(power->autoRepeatDelay(), 300);
    QCOMPARE(power->autoRepeatInterval(), 100);
    QCOMPARE(power->iconSize(), QSize(48, 48));
    // The defaults are checked first, then shortened. Twenty steps now take about 10 + 19 x 5 =
    // 105 ms instead of 2.2 s, and the threshold still holds because it counts steps, not time.
    power->setAutoRepeatDelay(10); // same steps, shorter wait
    power->setAutoRepeatInterval(5);
    power->setPowerOn(powerOn);
    QCOMPARE(int(power->logicState()), powerOn ? 3 : 0);

    QSignalSpy switched(power.get(), &ZURVRadioButtonPower::powerSwitched);
    QTest::mousePress(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(holdUntil(power.get(), steps));
    QCOMPARE(switched.count(), 0);
    QTest::mouseRelease(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), switches);
    // The argument is the requested new state, so a button that is on asks for false. The guard
    // matters: first() on an empty spy is not allowed.
    if (switches)
        QCOMPARE(switched.first().first().toBool(), !powerOn);
    QVERIFY(power->holdProgressBar()->isHidden());
}

void TestZurvRadioButtonInput::powerUnavailableNeverSwitches()
{
    auto power = shownButton<ZURVRadioButtonPower>();
    power->setAutoRepeatDelay(10);
    power->setAutoRepeatInterval(5);
    power->addressStatus = 1;
    QSignalSpy switched(power.get(), &ZURVRadioButtonPower::powerSwitched);
    QSignalSpy repeats(power.get(), &QAbstractButton::clicked);
    QTest::mousePress(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    // 25 repetitions are more than the 20 steps that switch an available button, so a count of 0
    // shows that addressStatus 1 blocks the switch and not that the hold was too short.
    QTRY_VERIFY(repeats.count() >= 25);
    QTest::mouseRelease(power.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), 0);
}

// The threshold is 15 steps. With priority support a shorter press, even one with 0 steps, asks
// for the priority switch, and a full bar asks for the BSS switch instead. In the hold-only mode a
// shorter press does nothing.
void TestZurvRadioButtonInput::bssHoldThreshold_data()
{
    QTest::addColumn<bool>("supportPrio");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("bssSwitches");
    QTest::addColumn<int>("prioSwitches");
    QTest::newRow("priority: short press") << true << 0 << 0 << 1;
    QTest::newRow("priority: 14 steps") << true << 14 << 0 << 1;
    QTest::newRow("priority: 15 steps") << true << 15 << 1 << 0;
    QTest::newRow("hold only: 14 steps") << false << 14 << 0 << 0;
    QTest::newRow("hold only: 15 steps") << false << 15 << 1 << 0;
}

void TestZurvRadioButtonInput::bssHoldThreshold()
{
    QFETCH(bool, supportPrio);
    QFETCH(int, steps);
    QFETCH(int, bssSwitches);
    QFETCH(int, prioSwitches);
    auto bss = shownButton<ZURVRadioButtonBss>();
    QCOMPARE(bss->autoRepeatDelay(), 300); // push-button defaults: 1.7 s for a full bar
    QCOMPARE(bss->autoRepeatInterval(), 100);
    bss->setBssSupportPrio(supportPrio);
    // The two modes are set as opposites, so a row has just one of them to turn auto-repeat on.
    bss->setBssHoldToActivate(!supportPrio);
    QVERIFY(bss->autoRepeat());
    bss->setAutoRepeatDelay(10);
    bss->setAutoRepeatInterval(5);

    QSignalSpy switched(bss.get(), &ZURVRadioButtonBss::bssSwitched);
    QSignalSpy prio(bss.get(), &ZURVRadioButtonBss::bssSwitchedPriority);
    QTest::mousePress(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QVERIFY(holdUntil(bss.get(), steps));
    QTest::mouseRelease(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), bssSwitches);
    QCOMPARE(prio.count(), prioSwitches);
    // The button starts switched off, so both signals ask for true. A row expects at most one of
    // the two signals.
    if (bssSwitches)
        QCOMPARE(switched.first().first().toBool(), true);
    if (prioSwitches)
        QCOMPARE(prio.first().first().toBool(), true);
    QVERIFY(bss->holdProgressBar()->isHidden());
}

// With neither priority support nor hold-to-activate there is no auto-repeat, and one click is
// enough. The button is on (state 6), so the click asks for false.
void TestZurvRadioButtonInput::bssPlainClickSwitchesAtOnce()
{
    auto bss = shownButton<ZURVRadioButtonBss>();
    QVERIFY(!bss->autoRepeat());
    bss->setBssOn(true);
    QCOMPARE(int(bss->logicState()), 6);
    QSignalSpy switched(bss.get(), &ZURVRadioButtonBss::bssSwitched);
    QTest::mouseClick(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.first().first().toBool(), false);
    QVERIFY(bss->holdProgressBar()->isHidden());

    // An unavailable button swallows the click: the count stays at the 1 from before.
    bss->addressStatus = 1;
    QTest::mouseClick(bss.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(switched.count(), 1);
}

// Switching BSS off also takes the priority away and reports it with bssSwitchedPriority(false).
// The spy is attached after the set-up, so it sees only that change; the second setBssOn(false)
// has no priority left to clear and emits nothing.
void TestZurvRadioButtonInput::bssOffClearsPriority()
{
    ZURVRadioButtonBss bss;
    bss.setBssOn(true);
    bss.setBssPrioOn(true);
    QVERIFY(bss.property("radioBssPrio").toBool());
    QSignalSpy prio(&bss, &ZURVRadioButtonBss::bssSwitchedPriority);
    bss.setBssOn(false);
    QCOMPARE(prio.count(), 1);
    QCOMPARE(prio.first().first().toBool(), false);
    QVERIFY(!bss.property("radioBssPrio").toBool());
    QVERIFY(!bss.bssPrioOn());
    QCOMPARE(int(bss.logicState()), 0);
    bss.setBssOn(false);
    QCOMPARE(prio.count(), 1);
}

void TestZurvRadioButtonInput::selcal()
{
    auto selcal = shownButton<ZURVRadioButtonSelcal>();
    QSignalSpy clicked(selcal.get(), &ZURVRadioButtonSelcal::selcalClicked);
    QSignalSpy switched(selcal.get(), &ZURVRadioButtonSelcal::selcalSwitched);
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(clicked.count(), 0);

    selcal->pressable = true; // the station allows it while receive and transmit are in state 6
    QTest::mouseClick(selcal.get(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(clicked.count(), 1);

    // selcalSwitched() comes from the state change, not from the click: after the accepted click
    // and this setter the count is 1. On is logic state 6, off is 0.
    selcal->setSelcalOn(true);
    QCOMPARE(int(selcal->logicState()), 6);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.first().first().toBool(), true);
    selcal->setSelcalOn(false);
    QCOMPARE(int(selcal->logicState()), 0);
    QCOMPARE(switched.last().first().toBool(), false);
}

// 0 and negative times both mean "off" for that timer. The stuck and release times are
// independent, so either can run alone.
void TestZurvRadioButtonInput::pttStuckSupervision_data()
{
    QTest::addColumn<int>("stuckMs");
    QTest::addColumn<int>("releaseMs");
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("stuck only") << 120 << 0;
    QTest::newRow("release before stuck") << 200 << 60;
    QTest::newRow("release only") << -5 << 90;
}

void TestZurvRadioButtonInput::pttStuckSupervision()
{
    QFETCH(int, stuckMs);
    QFETCH(int, releaseMs);
    ZURVRadioButtonMain main;
    main.setRadioPttStuckTime(stuckMs);
    main.setRadioPttStuckReleaseTime(releaseMs);
    QSignalSpy stuck(&main, &ZURVRadioButtonMain::pttStuck);
    QSignalSpy release(&main, &ZURVRadioButtonMain::pttStuckRelease);

    // Entering LogicM starts the timers with the times valid at that moment. Had the later 10 ms
    // values reached them, the 120 ms row would report after about 10 ms and miss its bound of 120
    // * 95 / 100 = 114 ms.
    QElapsedTimer since;
    main.setLogicState(ZURV::LogicM);
    since.start();
    // Changing the times while active does not touch the running timers.
    main.setRadioPttStuckTime(10);
    main.setRadioPttStuckReleaseTime(10);

    qint64 releaseAt = -1;
    qint64 stuckAt = -1;
    const qint64 limit = 300;
    // Ends once the expected signals are in. In the rows without a stuck time the stuck spy stays
    // empty, so the loop runs the full 300 ms and gives an unwanted signal time to show up.
    while (since.elapsed() < limit && (stuck.isEmpty() || (releaseMs > 0 && release.isEmpty()))) {
        QTest::qWait(2);
        // The arrival time is noted once, at the first poll that sees the signal. Polling runs the
        // event loop for 2 ms, so a noted time may be slightly late but not early.
        if (releaseAt < 0 && !release.isEmpty())
            releaseAt = since.elapsed();
        if (stuckAt < 0 && !stuck.isEmpty())
            stuckAt = since.elapsed();
    }
    if (stuckMs > 0) {
        QCOMPARE(stuck.count(), 1);
        QVERIFY2(stuckAt >= stuckMs * 95 / 100, qPrintable(QString::number(stuckAt)));
        QVERIFY(main.pttIsStuck());
    } else {
        QCOMPARE(stuck.count(), 0);
        QVERIFY(!main.pttIsStuck());
    }
    if (releaseMs > 0) {
        QCOMPARE(release.count(), 1);
        QVERIFY2(releaseAt >= releaseMs * 95 / 100, qPrintable(QString::number(releaseAt)));
        if (stuckMs > releaseMs)
            QVERIFY(releaseAt < stuckAt);
    } else {
        QCOMPARE(release.count(), 0);
    }

    // Any state change ends the supervision.
    main.setLogicState(ZURV::LogicS);
    QVERIFY(!main.pttIsStuck());
    const int stuckCount = stuck.count();
    QTest::qWait(100);
    QCOMPARE(stuck.count(), stuckCount);
}

void TestZurvRadioButtonInput::pttStuckRepeatsAndFlashes()
{
    QWidget window;
    // Black without a border gives a known background, so the flash frame can be recognised by its
    // pixel colour.
    window.setStyleSheet(QStringLiteral("ZURVRadioButtonMain { background-color: rgb(0,0,0); border: none; }"));
    auto *main = new ZURVRadioButtonMain(&window);
    main->setGeometry(0, 0, 100, 50);
    window.resize(100, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    main->setRadioPttStuckTime(50);
    QSignalSpy stuck(main, &ZURVRadioButtonMain::pttStuck);
    main->setLogicState(ZURV::LogicM);
    QVERIFY(stuck.wait(1000));
    QVERIFY(main->pttIsStuck());
    QVERIFY(!main->pttStuckFlashPhase());
    // Frame: 20 % of 50 = 10 pixel pen around (7, 7)-(92, 37); not shown before the first flash.
    QCOMPARE(main->grab().toImage().pixelColor(7, 25), QColor(0, 0, 0));

    QElapsedTimer again;
    again.start();
    // While the state stays LogicM the signal repeats about once a second. The flash phase is
    // false at the first signal and true at the second, when the frame must be visibly red with no
    // green or blue.
    QVERIFY(stuck.wait(2000));
    QVERIFY2(again.elapsed() >= 900, qPrintable(QString::number(again.elapsed())));
    QVERIFY(main->pttStuckFlashPhase());
    const QColor frame = main->grab().toImage().pixelColor(7, 25);
    QVERIFY2(frame.red() > 120 && frame.green() == 0 && frame.blue() == 0, qPrintable(frame.name()));
    QCOMPARE(stuck.count(), 2);
}

// The terminal GUI's channel objects hold the main sub-button as a plain sub-button: a state set
// that way starts and ends the PTT supervision too, there and back and once more.
void TestZurvRadioButtonInput::pttStuckSupervisedAsSubButton()
{
    ZURVRadioButtonMain main;
    main.setRadioPttStuckTime(30);
    QSignalSpy stuck(&main, &ZURVRadioButtonMain::pttStuck);
    // The calls go through the base class pointer on purpose: setLogicState() must reach the
    // supervision that way too. The second round shows that an ended supervision can start again.
    ZURVSubButtonBase *subButton = &main;
    for (int round = 1; round <= 2; ++round) {
        subButton->setLogicState(ZURV::LogicM);
        QVERIFY(stuck.wait(TestSupport::EventWaitMs));
        QVERIFY(main.pttIsStuck());
        subButton->setLogicState(ZURV::LogicS);
        QVERIFY(!main.pttIsStuck());
        stuck.clear();
    }
}

// The press handling of each sub-button is its private slots, which clicked() and released() reach.
void TestZurvRadioButtonInput::pressesGoThroughPrivateSlots_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("transmit") << QStringLiteral("transmit");
    QTest::newRow("power") << QStringLiteral("power");
    QTest::newRow("best signal") << QStringLiteral("best signal");
    QTest::newRow("selective calling") << QStringLiteral("selective calling");
}

void TestZurvRadioButtonInput::pressesGoThroughPrivateSlots()
{
    QFETCH(QString, role);
    // The checkers return a text that says what went wrong, and an empty one when the slots behave
    // as expected; it doubles as the failure message below.
    QString wrong;
    if (role == QLatin1String("transmit"))
        wrong = TestSupport::TxSlotsWrong<ZURVRadioButtonTx>();
    else if (role == QLatin1String("power"))
        wrong = TestSupport::PowerSlotsWrong<ZURVRadioButtonPower>();
    else if (role == QLatin1String("best signal"))
        wrong = TestSupport::BssSlotsWrong<ZURVRadioButtonBss>();
    else
        wrong = TestSupport::SelcalSlotsWrong<ZURVRadioButtonSelcal>();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here; without
// it the meta-object code would be missing at link time.
ZEDI_TEST_MAIN(TestZurvRadioButtonInput)
#include "tst_zurvradiobuttoninput.moc"

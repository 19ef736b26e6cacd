/*
 * Drives a ZURVRadioStationGgs and its eight sub-buttons through their public interface with Qt
 * Test and checks what a GUI would see: visible sub-buttons, signals, texts, widths, icons and
 * states. Tests build their own stations, on the stack or through shownStation(), so no widget
 * state passes from one test to the next. Table-driven tests pair a slot ending in _data with the
 * slot of the same name, which runs once per row and reads the row with QFETCH. The last test puts
 * stations in many states on one panel, saves their pictures and requires the later ones to differ
 * from the idle one.
 */
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonpower.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttonselcal.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostationggs.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

namespace {

// Local click position near a sub-button's top left corner; it has to stay small enough to hit the
// reserve, receive and transmit sub-buttons, which share the station's height between two rows.
const QPoint inside(8, 8);

// A panel look close to the GUIs' style sheets, so that states are told apart on screenshots.
const char *panelStyle = R"(
ZURVRadioStationGgs { background: rgb(52, 60, 70); }
ZURVRadioGgsButtonBase { background: rgb(214, 214, 210); color: black; border: 1px solid rgb(110, 110, 110);
                         border-radius: 3px; font-weight: bold; }
ZURVRadioGgsButtonBase:disabled { background: rgb(150, 150, 150); color: rgb(90, 90, 90); }
ZURVRadioGgsButtonBase[radioChanSwitch="true"] { border-radius: 0px; }
ZURVRadioGgsButtonBase[logic_wsessionactivate="true"], ZURVRadioGgsButtonBase[logic_wmux="true"] {
    background: rgb(235, 200, 90); }
ZURVRadioGgsButtonBase[logic_insession="true"] { background: rgb(130, 190, 130); }
ZURVRadioGgsButtonBase[logic_inerror="true"] { background: rgb(200, 70, 70); }
ZURVRadioGgsButtonBase[logic_inmux="true"] { background: rgb(30, 130, 60); color: white; }
ZURVRadioGgsButtonBase[logic_inmux="true"][alertOn="true"] { background: rgb(250, 225, 60); color: black; }
ZURVRadioGgsButtonBase[logic_inmuxother="true"] { background: rgb(90, 120, 200); color: white; }
)";

// A station that can place its intercom call, shown as on a panel.
std::unique_ptr<ZURVRadioStationGgs> shownStation(int width = 220, int height = 64)
{
    // Returned by unique_ptr because the station has no parent widget that would delete it.
    auto station = std::make_unique<ZURVRadioStationGgs>();
    // A non-zero channel and a called address are both needed for the station to be enabled, and a
    // disabled widget does not react to the simulated clicks.
    station->setChannelID(17);
    station->setCaller("3101");
    station->setCalled("7001");
    station->resize(width, height);
    // Showing the station also activates its layout, so the sub-buttons have real positions and
    // widths when a test reads them or clicks on them.
    station->show();
    return station;
}

// Lists the sub-buttons that are not hidden, joined by commas in the fixed order of the table
// below, so expected strings must use the same order, as in "main,osn,rez,rx,tx". isHidden() asks
// about the sub-button itself, whereas isVisible() would also depend on its ancestors being shown.
QString visibleSubButtons(ZURVRadioStationGgs &s)
{
    const QList<QPair<QString, QWidget *>> buttons = {
        {"bss", s.bssButton()},    {"power", s.powerButton()},         {"main", s.mainButton()},
        {"selcal", s.selcalButton()}, {"osn", s.reserveButton(false)}, {"rez", s.reserveButton(true)},
        {"rx", s.rxButton()},      {"tx", s.txButton()}};
    QStringList shown;
    for (const auto &button : buttons)
        if (!button.second->isHidden())
            shown << button.first;
    return shown.join(',');
}

// Sends a mouse move that reports which buttons are held, as during a drag. QTest::mouseMove() has
// no parameter for held buttons, so the event is built by hand.
void moveTo(QWidget *w, const QPoint &local, Qt::MouseButtons buttons)
{
    // A move changes no button, hence Qt::NoButton as the event's own button, with the held ones
    // in the next argument. sendEvent() delivers at once and does not take ownership, so an event
    // on the stack is enough and its effects can be checked right after the call.
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// Qt Test finds the test functions among the private slots and runs them in the order declared
// here. The object has no fields and no init or cleanup slots; it also serves as the context
// object for the lambda connections in deletedOnlyInDesignerMode().
class TestZurvRadioStationGgs : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void layoutModes_data();
    void layoutModes();
    void enabledState_data();
    void enabledState();
    void mainButtonPointer_data();
    void mainButtonPointer();
    void pressKind_data();
    void pressKind();
    void subButtonClicks();
    void subButtonSignalsForwarded_data();
    void subButtonSignalsForwarded();
    void bssSignalsNeedGroup_data();
    void bssSignalsNeedGroup();
    void selcalFollowsReceiveAndTransmit();
    void calledStatus();
    void logicState();
    void titles_data();
    void titles();
    void pttWidth_data();
    void pttWidth();
    void reserveWidth();
    void widthsSurviveLayoutUpdates();
    void valuesKeptInRange();
    void pttDevice_data();
    void pttDevice();
    void devicesReachSubButtons();
    void pttButtonList_data();
    void pttButtonList();
    void pttButtonListPerChannel();
    void retransmissionAndRadioToTel();
    void invalidMarks();
    void cloneCopiesConfiguration();
    void designerMode();
    void editorMoveReportsGeometry();
    void deletedOnlyInDesignerMode();
    void fontsFollowStation_data();
    void fontsFollowStation();
    void screenshots();
};

// Pins down what the constructor alone leaves behind, before a setter is called and without
// showing the station: minimum size, grid cells, captions and role flags.
void TestZurvRadioStationGgs::construction()
{
    ZURVRadioStationGgs s;
    QCOMPARE(s.minimumSize(), QSize(80, 50));
    QCOMPARE(s.property("selectedInDesigner").toBool(), false);
    QCOMPARE(s.property("radioBssActive").toBool(), false);
    // The search goes by the common base class, so the number changes when a sub-button is added
    // or stops deriving from that base. Later tests rely on the same search to reach all of them.
    QCOMPARE(s.findChildren<ZURVRadioGgsButtonBase *>().size(), 8);
    auto *grid = qobject_cast<QGridLayout *>(s.layout());
    // A failed QVERIFY returns from the test, so the pointer is not used below when the layout is
    // of another kind.
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 1);
    QCOMPARE(grid->contentsMargins(), QMargins(2, 2, 2, 2));

    // Expected cell and caption of one sub-button. The column span has no field because it is 1
    // for all of them.
    struct Cell {
        QWidget *button;
        int row, column, rowSpan;
        QString text;
    };
    // Four sub-buttons span both rows. The two reserve ones share column 4 and receive and
    // transmit share column 5, one above the other, which is why their row span is 1.
    const QList<Cell> cells = {{s.bssButton(), 0, 0, 2, "BSS"},
                               {s.powerButton(), 0, 1, 2, "ПИТАНИЕ"},
                               {s.mainButton(), 0, 2, 2, ""}, // the empty title replaced "000.0 ТНГ"
                               {s.selcalButton(), 0, 3, 2, "S\nE\nL\nC\nA\nL"},
                               {s.reserveButton(false), 0, 4, 1, "ОСН"},
                               {s.reserveButton(true), 1, 4, 1, "РЕЗ"},
                               {s.rxButton(), 0, 5, 1, "ПРМ "},
                               {s.txButton(), 1, 5, 1, "ПРД "}};
    for (const Cell &cell : cells) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(cell.button), &row, &column, &rowSpan, &columnSpan);
        // All four numbers are compared as one list, so a wrong row, column or span fails the same
        // check.
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({cell.row, cell.column, cell.rowSpan, 1}));
        // The cast is needed because the table holds plain QWidget pointers, which have no text().
        QCOMPARE(static_cast<QPushButton *>(cell.button)->text(), cell.text);
    }
    // The role flags are plain members that other code can read without a cast; the main
    // sub-button carries none of the three.
    QVERIFY(s.rxButton()->isRx && s.txButton()->isTx && s.bssButton()->isBss);
    QVERIFY(!s.mainButton()->isRx && !s.mainButton()->isTx && !s.mainButton()->isBss);
    QCOMPARE(s.mainButton()->property("radioPttAllowed").toBool(), false);
    // The roles are repeated as properties because style sheet selectors match on properties, as
    // panelStyle does with [radioChanSwitch="true"] to square the corners of the reserve
    // sub-buttons.
    QVERIFY(s.mainButton()->property("radioMain").toBool());
    QVERIFY(s.rxButton()->property("radioRX").toBool());
    QVERIFY(s.txButton()->property("radioTX").toBool());
    QVERIFY(s.reserveButton(false)->property("radioChanSwitch").toBool());
    QVERIFY(s.reserveButton(true)->property("radioChanSwitch").toBool());
    QCOMPARE(s.buttonKind(), ZURVRadioStationGgs::NoFixationKind);
    // Without a focus policy a click on the station does not move the keyboard focus to it.
    QCOMPARE(s.focusPolicy(), Qt::NoFocus);
}

// The modes are an ordered list because a later one can hide what an earlier one showed.
void TestZurvRadioStationGgs::layoutModes_data()
{
    QTest::addColumn<QStringList>("modes"); // switched on in this order
    QTest::addColumn<QString>("visible");
    QTest::newRow("plain") << QStringList() << "main,rx,tx";
    QTest::newRow("listen only") << QStringList{"listenOnly"} << "rx";
    QTest::newRow("power") << QStringList{"power"} << "power";
    QTest::newRow("bss") << QStringList{"bss"} << "bss";
    QTest::newRow("selcal") << QStringList{"selcal"} << "main,selcal,rx,tx";
    QTest::newRow("reserve") << QStringList{"reserve"} << "main,osn,rez,rx,tx";
    // The next two rows use the same modes in opposite order: with reserve last the normal
    // sub-buttons return beside the reserve pair, with bss last the best signal sub-button stands
    // alone.
    QTest::newRow("bss then reserve") << QStringList{"bss", "reserve"} << "main,osn,rez,rx,tx";
    QTest::newRow("reserve then bss") << QStringList{"reserve", "bss"} << "bss";
    QTest::newRow("selcal then listen only") << QStringList{"selcal", "listenOnly"} << "rx";
    // Reserve does not displace listen only: the pair is added to the single receive sub-button,
    // while main and transmit stay hidden.
    QTest::newRow("listen only with reserve") << QStringList{"listenOnly", "reserve"} << "osn,rez,rx";
    QTest::newRow("power then selcal") << QStringList{"power", "selcal"} << "main,selcal,rx,tx";
    // Power replaces main, receive and transmit but leaves the reserve pair in view, unlike bss
    // two cases above, which hides it.
    QTest::newRow("reserve then power") << QStringList{"reserve", "power"} << "power,osn,rez";
}

// Applies the row's modes one after another to a shown station, then compares the visible set. No
// mode is switched off by hand, so anything that disappears was hidden by a later setter.
void TestZurvRadioStationGgs::layoutModes()
{
    QFETCH(QStringList, modes);
    QFETCH(QString, visible);
    auto s = shownStation();
    for (const QString &mode : modes) {
        if (mode == "listenOnly")
            s->setListenOnly(true);
        else if (mode == "power")
            s->setPowerSwitch(true);
        else if (mode == "bss")
            s->setBSSSwitch(true);
        else if (mode == "selcal")
            s->setSelcal(true);
        else if (mode == "reserve")
            s->setReserveSwitch(true);
    }
    QCOMPARE(visibleSubButtons(*s), visible);
    // The receive sub-button keeps its one-row cell in every mode.
    auto *grid = qobject_cast<QGridLayout *>(s->layout());
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(s->rxButton()), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(rowSpan, 1);
    // Compared with the station's own getter and not with a fixed value, so the row that ends in
    // another mode and the rows that never switch listen only on are covered too.
    QCOMPARE(s->rxButton()->listenOnly, s->listenOnly());
}

// Outside the special modes a station is enabled with both a non-zero channel and a non-empty
// called address. Editor, best signal and power modes enable it without either; listen only does
// not.
void TestZurvRadioStationGgs::enabledState_data()
{
    // The column is uint, so the rows need the u suffix: Qt Test insists that the type of a value
    // matches its column.
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QString>("called");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("new") << 0u << "" << "" << false;
    QTest::newRow("channel alone") << 5u << "" << "" << false;
    QTest::newRow("called alone") << 0u << "7001" << "" << false;
    QTest::newRow("both") << 5u << "7001" << "" << true;
    QTest::newRow("editor") << 0u << "" << "designer" << true;
    QTest::newRow("best signal") << 0u << "" << "bss" << true;
    QTest::newRow("power") << 0u << "" << "power" << true;
    QTest::newRow("listen only") << 0u << "" << "listenOnly" << false;
}

// Writes channel and address in each row, even when they are 0 and empty, so the rows also show
// that writing such values does not enable the station.
void TestZurvRadioStationGgs::enabledState()
{
    QFETCH(uint, channel);
    QFETCH(QString, called);
    QFETCH(QString, mode);
    QFETCH(bool, enabled);
    ZURVRadioStationGgs s;
    s.setChannelID(channel);
    s.setCalled(called);
    if (mode == "designer")
        s.setDesignerMode(true);
    else if (mode == "bss")
        s.setBSSSwitch(true);
    else if (mode == "power")
        s.setPowerSwitch(true);
    else if (mode == "listenOnly")
        s.setListenOnly(true);
    QCOMPARE(s.isEnabled(), enabled);
    // Of the rows above, just "both" gets here, with channel 5 and address "7001". The rows
    // enabled by a mode have no address to clear.
    if (enabled && channel && !called.isEmpty()) {
        s.setCalled(QString()); // clearing the address disables it again
        QVERIFY(!s.isEnabled());
    }
}

// Both rows press on the main sub-button; they differ in where the button is let go.
void TestZurvRadioStationGgs::mainButtonPointer_data()
{
    QTest::addColumn<bool>("slideOff");
    QTest::addColumn<int>("clicks");
    QTest::newRow("press and release") << false << 1;
    QTest::newRow("slide off before the release") << true << 0;
}

// The station must report a press as soon as the mouse goes down, then one release wherever the
// pointer ends up, and a click when the release happens on the sub-button.
void TestZurvRadioStationGgs::mainButtonPointer()
{
    QFETCH(bool, slideOff);
    QFETCH(int, clicks);
    auto s = shownStation();
    QSignalSpy pressed(s.get(), &ZURVRadioStationGgs::pressedRadioMain);
    QSignalSpy released(s.get(), &ZURVRadioStationGgs::releasedRadioMain);
    QSignalSpy clicked(s.get(), &ZURVRadioStationGgs::clickedRadioMain);
    QWidget *main = s->mainButton();
    QTest::mousePress(main, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 0);
    // 40 pixels past the right edge is clearly outside. The release is still sent to the main
    // sub-button, as it would be while that widget holds the mouse.
    const QPoint releaseAt = slideOff ? QPoint(main->width() + 40, 8) : inside;
    // Qt buttons notice that the pointer has left through move events with the left button held,
    // so the move has to come before the release.
    if (slideOff)
        moveTo(main, releaseAt, Qt::LeftButton);
    QTest::mouseRelease(main, Qt::LeftButton, Qt::NoModifier, releaseAt);
    // Counted again because neither sliding off nor letting go may add a second press.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(released.count(), 1); // a PTT is never left pressed
    QCOMPARE(clicked.count(), clicks);
}

// Counts expected after the mouse goes down. Kind 0 on a sub-button that is not pressable reports
// a click in place of the press; the three other combinations report a press and no click.
void TestZurvRadioStationGgs::pressKind_data()
{
    QTest::addColumn<bool>("pressable");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("clicked");
    QTest::newRow("pressable, latching") << true << 0 << 1 << 0;
    QTest::newRow("pressable, momentary") << true << 1 << 1 << 0;
    QTest::newRow("not pressable, latching") << false << 0 << 0 << 1;
    QTest::newRow("not pressable, momentary") << false << 1 << 1 << 0;
}

// The mouse is not released here, so both counts show what the press alone sets off.
void TestZurvRadioStationGgs::pressKind()
{
    QFETCH(bool, pressable);
    QFETCH(int, kind);
    QFETCH(int, pressed);
    QFETCH(int, clicked);
    auto s = shownStation();
    // Every write counts: the second kind decides.
    s->setButtonKind(kind == 0 ? ZURVRadioStationGgs::NoFixationKind : ZURVRadioStationGgs::FixationKind);
    // Written by name as a plain int, so the property has to accept the number and the getter has
    // to hand the same number back.
    s->setProperty("buttonKind", kind);
    QCOMPARE(int(s->buttonKind()), kind);
    // Set after the kind and directly on the sub-button, so the row's value is what the press
    // below meets.
    s->mainButton()->pressable = pressable;
    QSignalSpy pressedSpy(s.get(), &ZURVRadioStationGgs::pressedRadioMain);
    QSignalSpy clickedSpy(s.get(), &ZURVRadioStationGgs::clickedRadioMain);
    QTest::mousePress(s->mainButton(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(pressedSpy.count(), pressed);
    QCOMPARE(clickedSpy.count(), clicked);
}

// Clicks the four smaller sub-buttons and checks that the station reports them in its own signals,
// so a GUI need not connect to the sub-buttons themselves.
void TestZurvRadioStationGgs::subButtonClicks()
{
    auto s = shownStation();
    // The reserve pair is hidden in a plain station, so it has to be switched on before it can be
    // clicked.
    s->setReserveSwitch(true);
    QSignalSpy rx(s.get(), &ZURVRadioStationGgs::clickedRadioRx);
    QSignalSpy tx(s.get(), &ZURVRadioStationGgs::clickedRadioTx);
    QSignalSpy reserveClicked(s.get(), &ZURVRadioStationGgs::radioReserveClicked);
    QSignalSpy reservePressed(s.get(), &ZURVRadioStationGgs::radioReservePressed);
    QTest::mouseClick(s->rxButton(), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseClick(s->txButton(), Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(rx.count(), 1);
    QCOMPARE(tx.count(), 1);
    QTest::mouseClick(s->reserveButton(false), Qt::LeftButton, Qt::NoModifier, inside);
    QTest::mouseClick(s->reserveButton(true), Qt::LeftButton, Qt::NoModifier, inside);
    // One full click on each of the two gives one press and one click apiece, hence 2 of both.
    QCOMPARE(reservePressed.count(), 2);
    QCOMPARE(reserveClicked.count(), 2);
    // The first index picks the emission, the second its argument. Both reserve sub-buttons share
    // these signals, and the bool tells them apart: false for the one from reserveButton(false),
    // true for the other.
    QCOMPARE(reservePressed.at(0).at(0).toBool(), false); // "ОСН"
    QCOMPARE(reserveClicked.at(0).at(0).toBool(), false);
    QCOMPARE(reservePressed.at(1).at(0).toBool(), true); // "РЕЗ"
    QCOMPARE(reserveClicked.at(1).at(0).toBool(), true);
}

// The signals have different parameter lists, so the rows carry them as SIGNAL() strings, which
// fit one column where member pointers of different types would not.
void TestZurvRadioStationGgs::subButtonSignalsForwarded_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("stationSignal");
    QTest::addColumn<QVariantList>("arguments");
    QTest::newRow("power") << "power" << QByteArray(SIGNAL(radioPowerSwitched(bool))) << QVariantList{true};
    QTest::newRow("stuck") << "stuck" << QByteArray(SIGNAL(pttStuck())) << QVariantList();
    QTest::newRow("stuck release") << "stuckRelease" << QByteArray(SIGNAL(pttStuckRelease())) << QVariantList();
    // The second argument gives the direction: true for receive here, false for transmit in the
    // next row. The first says that the alert is on.
    QTest::newRow("receive voice") << "rxAlerting" << QByteArray(SIGNAL(alertingChanged(bool, bool)))
                                   << QVariantList{true, true};
    QTest::newRow("transmit voice") << "txAlerting" << QByteArray(SIGNAL(alertingChanged(bool, bool)))
                                    << QVariantList{true, false};
    QTest::newRow("transmit flash") << "txFlashing" << QByteArray(SIGNAL(flashingChanged(bool)))
                                    << QVariantList{true};
}

// Triggers a sub-button and expects exactly one matching signal from the station with unchanged
// arguments. The station is not shown, so forwarding may not depend on visibility.
void TestZurvRadioStationGgs::subButtonSignalsForwarded()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, stationSignal);
    QFETCH(QVariantList, arguments);
    ZURVRadioStationGgs s;
    // The string form of the spy looks the signal up by its signature, so a renamed signal or
    // changed parameter in the station fails at run time and not when compiling.
    QSignalSpy spy(&s, stationSignal.constData());
    if (source == "power") {
        // Qt signals are public member functions, so the test can raise them on the sub-button
        // without going through the mouse or timers.
        emit s.powerButton()->powerSwitched(true);
    } else if (source == "stuck") {
        emit s.mainButton()->pttStuck();
    } else if (source == "stuckRelease") {
        emit s.mainButton()->pttStuckRelease();
    } else {
        // Real voice reports on a multiplexed receive or transmit sub-button.
        ZURVRadioGgsButtonBase *button = source.startsWith("rx") ? static_cast<ZURVRadioGgsButtonBase *>(s.rxButton())
                                                                  : s.txButton();
        // The state goes first, so that the voice report meets a sub-button that is already
        // multiplexed.
        button->setLogicState(ZURV::LogicM);
        // The same call serves three rows. On transmit it makes the station send both
        // alertingChanged(true, false) and flashingChanged(true), and each row spies on one of
        // them.
        button->setMediaOn(true, false);
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), arguments);
}

// Group 0 is a real group and -1 means none, so a test for non-zero would be wrong in the station.
void TestZurvRadioStationGgs::bssSignalsNeedGroup_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("expected");
    QTest::newRow("no group") << -1 << 0;
    QTest::newRow("group 0") << 0 << 1;
    QTest::newRow("group 3") << 3 << 1;
}

// Without a group the station must swallow both best signal requests, although the sub-button
// itself is clicked and changed in the same way.
void TestZurvRadioStationGgs::bssSignalsNeedGroup()
{
    QFETCH(int, group);
    QFETCH(int, expected);
    auto s = shownStation();
    s->setBSSSwitch(true);
    s->setRadioGroupID(group);
    QSignalSpy switched(s.get(), &ZURVRadioStationGgs::radioBssSwitched);
    QSignalSpy priority(s.get(), &ZURVRadioStationGgs::radioBssSwitchedPriority);
    // Without priority support a click asks at once.
    QTest::mouseClick(s->bssButton(), Qt::LeftButton, Qt::NoModifier, inside);
    // The click comes while best signal is off, so the one request it causes asks for on, which
    // the argument below confirms.
    QCOMPARE(switched.count(), expected);
    if (expected)
        QCOMPARE(switched.at(0).at(0).toBool(), true);
    // These three calls together may give one priority report. Switching on and setting the
    // priority must not add their own, or the count for groups 0 and 3 would exceed 1.
    s->bssButton()->setBssOn(true);
    s->bssButton()->setBssPrioOn(true);
    s->bssButton()->setBssOn(false); // drops the priority
    QCOMPARE(priority.count(), expected);
}

// SELCAL can be used while receive and transmit are both in LogicM. The test sets their states
// directly and calls updateSelcalState() after each change so that the station evaluates them
// again. The spy counts add up from step to step.
void TestZurvRadioStationGgs::selcalFollowsReceiveAndTransmit()
{
    auto s = shownStation();
    s->setSelcal(true);
    ZURVRadioGgsButtonSelcal *selcal = s->selcalButton();
    QSignalSpy clicked(s.get(), &ZURVRadioStationGgs::radioSelcalClicked);
    QSignalSpy pressed(s.get(), &ZURVRadioStationGgs::radioSelcalPressed);

    // Not both multiplexed: a press is only reported as a press.
    s->rxButton()->setLogicState(ZURV::LogicM);
    s->updateSelcalState();
    QVERIFY(!selcal->pressable);
    QTest::mouseClick(selcal, Qt::LeftButton, Qt::NoModifier, inside);
    // The mouse went down and up, yet just the press is reported, because a sub-button that is not
    // pressable must not start a call.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);

    s->txButton()->setLogicState(ZURV::LogicM);
    s->updateSelcalState();
    // With both directions in LogicM the same mouse click is now reported as a click, the first
    // one counted.
    QVERIFY(selcal->pressable);
    QTest::mouseClick(selcal, Qt::LeftButton, Qt::NoModifier, inside);
    QCOMPARE(clicked.count(), 1);

    // SELCAL on while a direction drops out: the GUI is asked to switch it off.
    selcal->setSelcalOn(true);
    // LogicWM does not count as multiplexed, so leaving LogicM for it is enough to lose SELCAL.
    s->rxButton()->setLogicState(ZURV::LogicWM);
    s->updateSelcalState();
    QVERIFY(!selcal->pressable);
    // The second click signal comes from updateSelcalState() itself, as no mouse event was sent
    // since the count of 1.
    QCOMPARE(clicked.count(), 2);
    selcal->setSelcalOn(false);
    s->updateSelcalState();
    // With SELCAL off there is nothing left to switch off, so a further update under the same
    // states stays silent and does not repeat the request.
    QCOMPARE(clicked.count(), 2);
}

// Shows how a status set on the station spreads to the sub-buttons and when it ends an alert
// caused by voice.
void TestZurvRadioStationGgs::calledStatus()
{
    ZURVRadioStationGgs s;
    // Both directions are brought to an alert first; otherwise the check that status 1 clears it
    // would have nothing to clear.
    s.rxButton()->setLogicState(ZURV::LogicM);
    s.txButton()->setLogicState(ZURV::LogicM);
    s.rxButton()->setMediaOn(true, false);
    s.txButton()->setMediaOn(true, false);

    s.setCalledStatus(1);
    QCOMPARE(s.calledStatus(), 1);
    QCOMPARE(s.property("addressstatus").toInt(), 1);
    // The sub-buttons hold the status as a plain member. The property of that name exists on the
    // station alone, which the isValid() check below confirms.
    for (ZURVRadioGgsButtonBase *button : s.findChildren<ZURVRadioGgsButtonBase *>()) {
        QCOMPARE(button->addressStatus, 1);
        QVERIFY(!button->alerting());
        QVERIFY(!button->property("addressstatus").isValid());
    }
    // Voice reported again while unavailable stays until the status changes.
    s.txButton()->setMediaOn(true, false);
    // Setting a status that is already in force has no effect: the alert raised just before would
    // be gone if the clearing ran again.
    s.setCalledStatus(1);
    QVERIFY(s.txButton()->alerting());

    s.setCalledStatus(8);
    QCOMPARE(s.property("addressstatus").toInt(), 8);
    QCOMPARE(s.mainButton()->addressStatus, 8);
    // The alert survives the change from 1 to 8, so clearing belongs to particular statuses and
    // not to a change as such.
    QVERIFY(s.txButton()->alerting());
}

// The station has a logic state of its own. Most of the time it leaves the sub-buttons alone; the
// change to LogicNone resets the main and reserve ones.
void TestZurvRadioStationGgs::logicState()
{
    ZURVRadioStationGgs s;
    // All five get a state other than LogicNone, so a reset, or the lack of one, can be seen on
    // each.
    s.mainButton()->setLogicState(ZURV::LogicM);
    s.rxButton()->setLogicState(ZURV::LogicM);
    s.txButton()->setLogicState(ZURV::LogicM);
    s.reserveButton(false)->setLogicState(ZURV::LogicS);
    s.reserveButton(true)->setLogicState(ZURV::LogicErr);

    s.setLogicState(ZURV::LogicS);
    QCOMPARE(s.logicState(), ZURV::LogicS);
    QVERIFY(!s.property("logic_insession").isValid()); // the station styles no state itself
    // LogicS on the station is stored but not handed down, so the main sub-button keeps LogicM.
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicM);
    QCOMPARE(s.reserveButton(false)->logicState(), ZURV::LogicS);

    s.setLogicState(ZURV::LogicNone);
    // LogicNone is handed down whatever the sub-buttons held: LogicM, LogicS and LogicErr all end
    // here.
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicNone);
    QCOMPARE(s.reserveButton(false)->logicState(), ZURV::LogicNone);
    QCOMPARE(s.reserveButton(true)->logicState(), ZURV::LogicNone);
    // The GUI keeps the receive and transmit states.
    QCOMPARE(s.rxButton()->logicState(), ZURV::LogicM);
    QCOMPARE(s.txButton()->logicState(), ZURV::LogicM);

    // The same state again touches nothing.
    s.mainButton()->setLogicState(ZURV::LogicM);
    // The station is in LogicNone already. If it reset the sub-buttons again, the LogicM set just
    // above would be lost.
    s.setLogicState(ZURV::LogicNone);
    QCOMPARE(s.mainButton()->logicState(), ZURV::LogicM);
}

void TestZurvRadioStationGgs::titles_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("frequencyText");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("no frequency") << "" << 0.0 << "" << "main" << "ТРЕН";
    QTest::newRow("almost zero") << "" << 0.000005 << "" << "main" << "ТРЕН";
    QTest::newRow("118.1") << "" << 118.1 << "118.1" << "main" << "ТРЕН\n118.1";
    QTest::newRow("121.5") << "" << 121.5 << "121.5" << "main" << "ТРЕН\n121.5";
    QTest::newRow("120") << "" << 120.0 << "120.0" << "main" << "ТРЕН\n120.0";
    QTest::newRow("136.975") << "" << 136.975 << "136.975" << "main" << "ТРЕН\n136.975";
    // In the plain layout the receive sub-button keeps its short caption, trailing space included;
    // title and frequency appear there in listen only mode, as in the next row.
    QTest::newRow("receive plain") << "" << 120.0 << "120.0" << "rx" << "ПРМ ";
    QTest::newRow("listen only") << "listenOnly" << 118.25 << "118.25" << "rx" << "ТРЕН\n118.25\nПРМ";
    QTest::newRow("power") << "power" << 118.25 << "118.25" << "power" << "ТРЕН\n118.25\nПИТАНИЕ";
    // Best signal shows the group number set by the test in place of the frequency.
    QTest::newRow("best signal") << "bss" << 118.25 << "118.25" << "bss" << "ТРЕН\nBSS:3";
}

// Sets mode, group, title and frequency in that order and reads the caption from the sub-button
// that the mode puts in view.
void TestZurvRadioStationGgs::titles()
{
    QFETCH(QString, mode);
    QFETCH(double, frequency);
    QFETCH(QString, frequencyText);
    QFETCH(QString, button);
    QFETCH(QString, text);
    ZURVRadioStationGgs s;
    // Mode setters do not rewrite the titles; the next title, frequency or group change does.
    if (mode == "listenOnly")
        s.setListenOnly(true);
    else if (mode == "power")
        s.setPowerSwitch(true);
    else if (mode == "bss")
        s.setBSSSwitch(true);
    QSignalSpy changed(&s, &ZURVRadioStationGgs::frequencyChanged);
    s.setRadioGroupID(3);
    s.setRadioTitle("ТРЕН");
    s.setProperty("radioFrequency", frequency);
    // The identical second write shows that the station does not compare with the old value before
    // it reports.
    s.setProperty("radioFrequency", frequency);
    QCOMPARE(changed.count(), 2); // every write reports
    // The frequency is held as float, and 118.1 rounds differently in float and double, so the
    // expected value is narrowed the same way first.
    QCOMPARE(changed.at(0).at(0).toFloat(), float(frequency));
    QCOMPARE(s.radioFrequencyStr(true), frequencyText);
    // With false the text brings its own leading line break, ready to be appended to a title. An
    // empty frequency gives no line break either, or captions would end in a blank line.
    QCOMPARE(s.radioFrequencyStr(false), frequencyText.isEmpty() ? QString() : "\n" + frequencyText);

    // The casts give the branches a common pointer type, which the conditional operator needs
    // because the sub-button classes differ.
    QPushButton *target = button == "main"    ? static_cast<QPushButton *>(s.mainButton())
                          : button == "rx"    ? s.rxButton()
                          : button == "power" ? static_cast<QPushButton *>(s.powerButton())
                                              : s.bssButton();
    QCOMPARE(target->text(), text);
    // The group also reaches the receive sub-button, in each of the modes tested.
    QCOMPARE(s.rxButton()->radioGroupID(), 3);
}

// Both -1 and 0 mean that the main sub-button has no fixed width.
void TestZurvRadioStationGgs::pttWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("fixed");
    QTest::newRow("unset") << -1 << false;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("40") << 40 << true;
}

void TestZurvRadioStationGgs::pttWidth()
{
    QFETCH(int, width);
    QFETCH(bool, fixed);
    auto s = shownStation();
    // A width of 60 is set first, so the rows for -1 and 0 have to undo a fixed width and not just
    // leave a new station as it was.
    s->setRadioPttWidth(60);
    s->setRadioPttWidth(width);
    ZURVRadioGgsButtonMain *main = s->mainButton();
    // A fixed width is held as a style sheet on the sub-button itself, from which Qt derives the
    // minimum and maximum widths checked here.
    if (fixed) {
        // Fixed, at the width plus whatever frame the style sheet's box model adds.
        QCOMPARE(main->styleSheet(), QString("min-width:%1px;max-width:%1px;").arg(width));
        QCOMPARE(main->minimumWidth(), main->maximumWidth());
        // For 40 the accepted range is 40 to 44, which leaves room for a frame without tying the
        // test to one platform style.
        QVERIFY(main->minimumWidth() >= width && main->minimumWidth() <= width + 4);
        // With this constraint the station cannot become narrower than its layout needs, so the
        // fixed width is not squeezed.
        QCOMPARE(s->layout()->sizeConstraint(), QLayout::SetMinimumSize);
        // The new width is applied by a later layout pass, so the QTRY macro runs the event loop
        // until it matches or times out.
        QTRY_COMPARE(main->width(), main->minimumWidth());
    } else {
        QCOMPARE(main->minimumWidth(), 0);
        // QWIDGETSIZE_MAX is Qt's value for a widget without a maximum.
        QCOMPARE(main->maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(main->styleSheet(), QString());
        QCOMPARE(s->layout()->sizeConstraint(), QLayout::SetDefaultConstraint);
        // The main sub-button takes the width that receive and transmit leave.
        QTRY_VERIFY(main->width() > s->rxButton()->width());
        // Main must end to the left of receive, and receive must end inside the station: nothing
        // overlaps and nothing is cut off.
        QVERIFY(main->geometry().right() < s->rxButton()->geometry().left());
        QVERIFY(s->rxButton()->geometry().right() < s->width());
    }
}

// Checks that the reserve sub-buttons take a fixed width from their caption and font.
void TestZurvRadioStationGgs::reserveWidth()
{
    auto s = shownStation();
    s->setReserveSwitch(true);
    // Measured with the sub-button's own font after it was switched on, because the result has to
    // match the font that is in force at that moment.
    const QRect text = QFontMetrics(s->reserveButton(false)->font()).boundingRect("ОСН");
    // Both sub-buttons get their width from this one caption, so the pair lines up. A caption 26
    // pixels wide, for example, gives 38.
    const int expected = text.width() + 12;
    for (bool backup : {false, true}) {
        ZURVRadioGgsButtonBase *reserve = s->reserveButton(backup);
        QCOMPARE(reserve->styleSheet(), QString("min-width:%1px;max-width:%1px;").arg(expected));
        QCOMPARE(reserve->minimumWidth(), reserve->maximumWidth());
        QVERIFY(reserve->minimumWidth() >= expected && reserve->minimumWidth() <= expected + 4);
    }
}

void TestZurvRadioStationGgs::widthsSurviveLayoutUpdates()
{
    // Under the panel's style sheet a fixed width gains the sub-button's frame; later layout
    // updates (the one after construction, a new channel, a new font) keep it as it is.
    QWidget panel;
    // Set before the station is created, so the station and its sub-buttons are styled with the
    // border from the start.
    panel.setStyleSheet(panelStyle);
    // The panel owns the station and deletes it at the end of the test.
    auto *s = new ZURVRadioStationGgs(&panel);
    s->setChannelID(17);
    s->setCalled("7001");
    s->setGeometry(0, 0, 300, 64);
    panel.resize(300, 64);
    panel.show();
    s->setReserveSwitch(true);
    s->setRadioPttWidth(60);
    ZURVRadioGgsButtonMain *main = s->mainButton();
    ZURVRadioGgsButtonBase *reserve = s->reserveButton(false);
    // Read once, frame included, and used as the reference for the later rounds. If an update
    // added the frame to a width that already contained it, the value would grow with each round.
    const int mainWidth = main->minimumWidth();
    const int reserveWidth = reserve->minimumWidth();
    QVERIFY2(mainWidth > 60, qPrintable(QString::number(mainWidth))); // the style's border
    for (int round = 0; round < 2; ++round) {
        // The channel is a new one in each round, 18 and then 19, so the setter cannot skip the
        // update because nothing changed.
        s->setChannelID(18 + round);
        QCOMPARE(main->minimumWidth(), mainWidth);
        QCOMPARE(main->maximumWidth(), mainWidth);
        QCOMPARE(reserve->minimumWidth(), reserveWidth);
    }

    // A freed width stays free: no minimum, no maximum, however often the layout is updated.
    s->setRadioPttWidth(0);
    // Freed widths are checked over two updates as well, because a stale minimum or maximum could
    // return with the next layout pass.
    for (int round = 0; round < 2; ++round) {
        s->setChannelID(20 + round);
        QCOMPARE(main->minimumWidth(), 0);
        QCOMPARE(main->maximumWidth(), QWIDGETSIZE_MAX);
    }
    QTRY_VERIFY(main->width() > s->rxButton()->width());
}

// Feeds values outside the limits and checks what is kept. Most writes go through setProperty(),
// the way a panel description sets values by name.
void TestZurvRadioStationGgs::valuesKeptInRange()
{
    ZURVRadioStationGgs s;
    // Pairs of written and kept value. The accepted range is -1 to 15, and a value outside it
    // becomes -1, not the nearest limit: 16 gives -1, not 15.
    const QList<QPair<int, int>> pttPriorities = {{16, -1}, {15, 15}, {-1, -1}, {-2, -1}, {0, 0}};
    for (const auto &p : pttPriorities) {
        s.setProperty("pttPriority", p.first);
        QCOMPARE(s.pttPriority(), p.second);
    }
    // Just 0 and 1 are kept. Since 1 is written first, the result for 2 shows that a bad value
    // resets the priority to 0 and does not leave the old 1 in place. The receive sub-button must
    // follow each time.
    const QList<QPair<int, int>> rxPriorities = {{1, 1}, {2, 0}, {-1, 0}};
    for (const auto &p : rxPriorities) {
        s.setProperty("rxPriority", p.first);
        QCOMPARE(s.rxPriority(), p.second);
        QCOMPARE(s.rxButton()->priority(), p.second);
    }
    // Volumes, unlike priorities, are limited to the nearest bound: 25.5 becomes 20 and -30
    // becomes -20.
    s.setProperty("vexaPlayVolume", 25.5);
    s.setProperty("vexaTalkVolume", -30.0);
    QCOMPARE(s.vexaPlayVolume(), 20.0);
    QCOMPARE(s.vexaTalkVolume(), -20.0);
    // These modes are kept in one unsigned byte, so larger values wrap: 300 - 256 = 44, and -1
    // becomes 255.
    s.setProperty("rteModeNormal", 300);
    s.setProperty("rteModeSelcal", -1);
    QCOMPARE(s.property("rteModeNormal").toInt(), 44);
    QCOMPARE(s.property("rteModeSelcal").toInt(), 255);
}

// One numeric entry gives that device. Two entries give 7777 and neither of their own ids; an
// empty list or text that is not a number gives -1.
void TestZurvRadioStationGgs::pttDevice_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("device");
    QTest::newRow("one") << QStringList{"12"} << 12;
    QTest::newRow("several") << QStringList{"12", "13"} << 7777;
    QTest::newRow("none") << QStringList() << -1;
    QTest::newRow("not a number") << QStringList{"abc"} << -1;
}

// Two sources compete for the device shown on the main and best signal sub-buttons: the list and
// the single vexaPtt value. The most recent write decides, and a vexaPtt of -1 hands the choice
// back to the list.
void TestZurvRadioStationGgs::pttDevice()
{
    QFETCH(QStringList, list);
    QFETCH(int, device);
    ZURVRadioStationGgs s;
    // A value that the list must displace, even in the row with an empty list, where -1 and not 5
    // is expected.
    s.setVexaPtt(5);
    // The list decides whatever vexaPtt holds.
    s.setVexaPttList(list);
    QCOMPARE(s.mainButton()->vexa(), device);
    QCOMPARE(s.bssButton()->vexa(), device);
    // Now the single value comes last and wins over the list.
    s.setVexaPtt(9);
    QCOMPARE(s.mainButton()->vexa(), 9);
    QCOMPARE(s.bssButton()->vexa(), 9);
    s.setVexaPtt(-1);
    QCOMPARE(s.mainButton()->vexa(), device);
    // The getter returns what was written, not the device that the list supplied in its place.
    QCOMPARE(s.vexaPtt(), -1);
}

// Follows device settings from the station to the sub-buttons that show them.
void TestZurvRadioStationGgs::devicesReachSubButtons()
{
    ZURVRadioStationGgs s;
    // The icon is chosen by the device's name, not its id, so these names have to be known before
    // a listener or talker can get the right picture.
    s.setVexaChannelsInfo({{3, "Handset_#2"}, {4, "Speaker_#1"}, {-5, "*"}});
    s.setVexaListener(3);
    s.setVexaTalker(4);
    QCOMPARE(s.rxButton()->deviceIcon(), QString(":/icons/vexa/handset.png"));
    QCOMPARE(s.txButton()->deviceIcon(), QString(":/icons/vexa/speaker.png"));
    // The best signal sub-button stands for both directions and so holds the listener as well as
    // the talker as extra devices.
    QCOMPARE(s.bssButton()->extraListener().id, 3);
    QCOMPARE(s.bssButton()->extraTalker().id, 4);
    QCOMPARE(s.bssButton()->extraListener().icon, QString(":/icons/vexa/handset.png"));
    // The main sub-button shows the PTT device only.
    QCOMPARE(s.mainButton()->extraListener().id, -1);
    QCOMPARE(s.mainButton()->deviceIcon(), QString(":/icons/vexa/multiptt.png"));

    // The first map is for receiving and the second for transmitting. Multiplexed devices use the
    // white icons; of the two transmit entries, id 2 is passed over and 4 is shown.
    s.setMuxedVexaChannels({{3, "Handset_#2"}}, {{2, "line_interface_#1"}, {4, "Speaker_#1"}});
    QCOMPARE(s.rxButton()->muxedIcon(), QString(":/icons/vexa/handset-white.png"));
    QCOMPARE(s.txButton()->muxedVexa(), 4); // line interfaces are not shown

    // One station setting feeds both directions, while the stuck times below go to the main
    // sub-button.
    s.setRadioVoiceDetectFlashTimeout(1500);
    QCOMPARE(s.rxButton()->voiceDetectFlashTimeout(), 1500);
    QCOMPARE(s.txButton()->voiceDetectFlashTimeout(), 1500);
    s.setRadioPttStuckTime(5000);
    s.setRadioPttStuckReleaseTime(9000);
    QCOMPARE(s.mainButton()->radioPttStuckTime(), 5000);
    QCOMPARE(s.mainButton()->radioPttStuckReleaseTime(), 9000);

    s.setPttAllowed(true);
    QCOMPARE(s.mainButton()->property("radioPttAllowed").toBool(), true);
}

// The text is a comma separated list of channel:button pairs. An entry without a button means
// button 0, channel 0 and entries that are not numbers are dropped, and a trailing comma is
// harmless.
void TestZurvRadioStationGgs::pttButtonList_data()
{
    using Buttons = QVector<uchar>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<Buttons>("buttons");
    // For one channel the button read last comes first, so "3:1,3:2" gives 2 and then 1.
    QTest::newRow("pairs") << "3:1,3:2,5:4" << 3u << Buttons{2, 1};
    QTest::newRow("second channel") << "3:1,3:2,5:4" << 5u << Buttons{4};
    QTest::newRow("channel alone") << "7" << 7u << Buttons{0};
    // Sections that are empty are skipped, so the 5 is taken as the channel and the button falls
    // back to 0.
    QTest::newRow("empty channel section") << ":5" << 5u << Buttons{0};
    QTest::newRow("channel 0 dropped") << "0:1" << 0u << Buttons{};
    QTest::newRow("not a number") << "abc,0:3," << 0u << Buttons{};
    // Buttons are bytes, so 300 wraps to 300 - 256 = 44.
    QTest::newRow("button kept as a byte") << "9:300" << 9u << Buttons{44};
}

// Parses the row's text and asks for one channel. A channel without an entry gives an empty
// vector.
void TestZurvRadioStationGgs::pttButtonList()
{
    QFETCH(QString, text);
    QFETCH(uint, channel);
    QFETCH(QVector<uchar>, buttons);
    ZURVRadioStationGgs s;
    s.setVexaPttButtonList(text);
    QCOMPARE(s.vexaPttButtonList(channel), buttons);
    // For "9:300" this means that the 300 is still in the text although the table holds 44.
    QCOMPARE(s.vexaPttButtonList(), text); // the text stays as written
}

// Replacing the buttons of one channel must leave the others alone and must bring the text back in
// line with the table.
void TestZurvRadioStationGgs::pttButtonListPerChannel()
{
    ZURVRadioStationGgs s;
    s.setVexaPttButtonList("3:1,5:4");
    s.setVexaPttButtonList(3, QVector<uchar>{7, 8});
    // The vector is written as 7, 8 and comes back as 8, 7, the same newest first order that
    // parsing a text gives.
    QCOMPARE(s.vexaPttButtonList(3), (QVector<uchar>{8, 7}));
    QCOMPARE(s.vexaPttButtonList(5), QVector<uchar>{4});
    // The rebuilt text reads back to the same table.
    ZURVRadioStationGgs copy;
    copy.setVexaPttButtonList(s.vexaPttButtonList());
    QCOMPARE(copy.vexaPttButtonList(3), (QVector<uchar>{8, 7}));
    QCOMPARE(copy.vexaPttButtonList(5), QVector<uchar>{4});
    // The text lists the buttons in the order they were written, 7 before 8. Reading it again puts
    // the later 8 in front, so the copy above ends with the same 8, 7 and not with a second
    // reversal.
    QCOMPARE(s.vexaPttButtonList(), QString("3:7,3:8,5:4"));
}

// Follows both modes through switching on, off and cancelling, and checks the values on the
// sub-buttons and the signals sent.
void TestZurvRadioStationGgs::retransmissionAndRadioToTel()
{
    ZURVRadioStationGgs s;
    QSignalSpy retranslate(&s, &ZURVRadioStationGgs::retranslateChanged);
    QSignalSpy radioToTel(&s, &ZURVRadioStationGgs::radioToTelChanged);

    // The argument selects the mode to switch on from the off state: true gives 3, false gives 1.
    s.toggleRetranslateMode(true);
    QCOMPARE(s.retranslateMode(), quint8(3));
    QCOMPARE(s.rxButton()->retranslateMode, quint8(3));
    QCOMPARE(s.txButton()->retranslateMode, quint8(3));
    // Mode 3 is on, so the toggle goes to 0 even though false would select mode 1 when switched
    // off.
    s.toggleRetranslateMode(false);
    QCOMPARE(s.retranslateMode(), quint8(0));
    s.toggleRetranslateMode(false);
    QCOMPARE(s.txButton()->retranslateMode, quint8(1));
    s.cancelRetranslateMode();
    s.cancelRetranslateMode(); // already off: no signal
    // Three toggles and one effective cancel.
    QCOMPARE(retranslate.count(), 4);
    // Each pair is the new mode followed by the old one, so the second number always equals the
    // first of the pair before.
    const QList<QPair<int, int>> expected = {{3, 0}, {0, 3}, {1, 0}, {0, 1}};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(retranslate.at(i).at(0).value<uchar>(), uchar(expected[i].first));
        QCOMPARE(retranslate.at(i).at(1).value<uchar>(), uchar(expected[i].second));
    }

    s.toggleRadioToTel();
    QVERIFY(s.rxButton()->radioToTel);
    s.cancelRadioToTelMode();
    QVERIFY(!s.rxButton()->radioToTel);
    // A repeated cancel is silent here as well, which leaves two signals in total.
    s.cancelRadioToTelMode();
    QCOMPARE(radioToTel.count(), 2);
    QCOMPARE(radioToTel.at(0).at(0).toBool(), true);
    QCOMPARE(radioToTel.at(1).at(0).toBool(), false);
}

// The two marks are independent: clearing the hardware mark must not take the other one with it,
// on any sub-button.
void TestZurvRadioStationGgs::invalidMarks()
{
    ZURVRadioStationGgs s;
    s.setInvalid(true);
    s.setInvalidHw(true);
    s.setInvalidHw(false);
    for (ZURVRadioGgsButtonBase *button : s.findChildren<ZURVRadioGgsButtonBase *>()) {
        QVERIFY(button->invalid);
        QVERIFY(!button->invalidHw);
    }
}

// Fills a source station with settings, clones it and checks both what arrives and what must stay
// behind.
void TestZurvRadioStationGgs::cloneCopiesConfiguration()
{
    ZURVRadioStationGgs source;
    source.setButtonID("GGS-1");
    source.setButtonKind(ZURVRadioStationGgs::FixationKind);
    source.setSelcal(true);
    source.setReserveSwitch(true);
    source.setRteModeNormal(7);
    source.setChannelID(42);
    source.setCaller("3101");
    source.setCalled("7001");
    source.setRadioTitle("ТРЕН");
    source.setRadioFrequency(121.5f);
    source.setRadioFrequencyInit(true);
    source.setRadioGroupID(2);
    source.setRadioPttWidth(40);
    source.setBearingAddress("10.0.0.1");
    source.setVexaListener(3);
    source.setVexaTalker(4);
    source.setVexaPtt(6);
    source.setVexaPlayVolume(-4.5);
    source.setPttPriority(9);
    source.setRxPriority(1);
    source.setExcludeFromSplit(true);
    source.setVolumeAdjustAllowed(false);
    source.setVexaPttList({"6"});
    source.setVexaPttButtonList("6:2");
    source.setDependentList({"a", "b"});
    source.resize(230, 70);
    // Editor mode and called status are set on the source solely to show below that the clone does
    // not take them over.
    source.setDesignerMode(true);
    source.setCalledStatus(3);

    source.cloneTo(nullptr); // nothing happens
    ZURVRadioStationGgs target;
    // Differs from the source's 6, so the check at the end can tell that the target kept its own
    // value.
    target.setVexaPtt(8);
    source.cloneTo(&target);
    QCOMPARE(target.buttonKind(), ZURVRadioStationGgs::FixationKind);
    QVERIFY(target.selcal() && target.reserveSwitch());
    QCOMPARE(target.rteModeNormal(), 7);
    QCOMPARE(target.channelID(), 42u);
    QCOMPARE(target.caller(), QString("3101"));
    QCOMPARE(target.called(), QString("7001"));
    // Title and frequency are checked through the finished caption, which shows that the target
    // rebuilt its texts and did not just store the values.
    QCOMPARE(target.mainButton()->text(), QString("ТРЕН\n121.5"));
    QVERIFY(target.radioFrequencyInit());
    QCOMPARE(target.radioGroupID(), 2);
    QCOMPARE(target.radioPttWidth(), 40);
    QCOMPARE(target.bearingAddress(), QString("10.0.0.1"));
    // The listener and talker are read from the sub-buttons, so they must have been passed on
    // within the target too.
    QCOMPARE(target.rxButton()->vexa(), 3);
    QCOMPARE(target.txButton()->vexa(), 4);
    QCOMPARE(target.vexaPlayVolume(), -4.5);
    QCOMPARE(target.pttPriority(), 9);
    QCOMPARE(target.rxPriority(), 1);
    QVERIFY(target.excludeFromSplit());
    QVERIFY(!target.volumeAdjustAllowed());
    QCOMPARE(target.vexaPttButtonList(6), QVector<uchar>{2});
    QCOMPARE(target.dependentList(), (QStringList{"a", "b"}));
    QCOMPARE(target.size(), QSize(230, 70));
    // The target owes this to the copied channel 42 and address "7001", because the editor mode
    // that enables the source is not copied.
    QVERIFY(target.isEnabled());
    // Not copied: the button id, vexaPtt, the editor mode and the run-time state.
    QCOMPARE(target.buttonID(), QString());
    QCOMPARE(target.vexaPtt(), 8);
    QVERIFY(!target.designerMode());
    QCOMPARE(target.calledStatus(), 0);
}

// Enters and leaves editor mode and checks that both directions reach the station and all its
// sub-buttons.
void TestZurvRadioStationGgs::designerMode()
{
    ZURVRadioStationGgs s;
    QVERIFY(!s.isEnabled());
    s.setProperty("designerMode", true);
    QVERIFY(s.designerMode());
    QVERIFY(s.isEnabled());
    QCOMPARE(s.changeGeometryMode(), quint8(1));
    // Mouse tracking delivers moves even when no button is held; without it the station would hear
    // of the pointer during a drag alone.
    QVERIFY(s.hasMouseTracking());
    QCOMPARE(s.contextMenuPolicy(), Qt::CustomContextMenu);
    for (ZURVRadioGgsButtonBase *button : s.findChildren<ZURVRadioGgsButtonBase *>()) {
        QVERIFY(button->designerMode());
        // With this attribute the mouse passes through the sub-buttons to the station behind them,
        // so an editor click selects or drags the station and does not press a sub-button.
        QVERIFY(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    s.setDesignerMode(false);
    // This station has neither channel nor address, so leaving editor mode must disable it again.
    QVERIFY(!s.isEnabled());
    QCOMPARE(s.changeGeometryMode(), quint8(0));
    for (ZURVRadioGgsButtonBase *button : s.findChildren<ZURVRadioGgsButtonBase *>()) {
        QVERIFY(!button->designerMode());
        QVERIFY(!button->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

// Drags a station on a panel as an editor user would and follows the reports that result.
void TestZurvRadioStationGgs::editorMoveReportsGeometry()
{
    QWidget panel;
    panel.resize(400, 200);
    auto *s = new ZURVRadioStationGgs(&panel);
    s->setGeometry(16, 8, 200, 60);
    panel.show();
    s->setDesignerMode(true);
    QSignalSpy selected(s, &ZURVRadioStationGgs::selected);
    QSignalSpy geometry(s, &ZURVRadioStationGgs::geometryChanged);

    // The press lands on the station itself: the sub-buttons let it through.
    QWidget *hit = panel.childAt(QPoint(16 + 20, 8 + 20));
    // childAt() skips widgets that are transparent for the mouse, so it finds the station although
    // a sub-button lies at that point.
    QCOMPARE(hit, s);
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(selected.count(), 1);
    // The pointer goes from 20 to 26, and the station moves by 8 pixels, from 16 to 24: the
    // distance is rounded to the grid, not cut off. The row is unchanged, so y stays 8.
    moveTo(s, QPoint(26, 20), Qt::LeftButton); // 6 pixels right: two grid steps
    QCOMPARE(s->pos(), QPoint(24, 8));
    // The station has moved 8 pixels to the right under a pointer that stands still, so the same
    // spot is now 26 - 8 = 18 in its own coordinates.
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(18, 20));
    // The whole drag gives one report, counted after the release.
    QCOMPARE(geometry.count(), 1);
}

// The deleted signal tells an editor that an item is gone; a station that goes away outside editor
// mode must keep quiet.
void TestZurvRadioStationGgs::deletedOnlyInDesignerMode()
{
    // The unique_ptr lets the test choose the moment of destruction with reset().
    auto editing = std::make_unique<ZURVRadioStationGgs>();
    editing->setDesignerMode(true);
    int count = 0;
    // The connection is direct, so the lambda has run by the time reset() returns, even though the
    // signal is sent while the station is being destroyed.
    connect(editing.get(), &ZURVRadioStationGgs::deleted, this, [&count] { ++count; });
    editing.reset();
    QCOMPARE(count, 1);

    auto panel = std::make_unique<ZURVRadioStationGgs>();
    // Both lambdas count in the same variable, so it starts again from 0.
    count = 0;
    connect(panel.get(), &ZURVRadioStationGgs::deleted, this, [&count] { ++count; });
    panel.reset();
    QCOMPARE(count, 0);
}

// The SELCAL sub-button uses a font 4 units smaller than the station's, but at least 1: 20 gives
// 16, while 3 would give -1 and is raised to 1.
void TestZurvRadioStationGgs::fontsFollowStation_data()
{
    QTest::addColumn<bool>("pixels");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("selcalSize");
    QTest::newRow("20 px") << true << 20 << 16;
    QTest::newRow("3 px") << true << 3 << 1;
    QTest::newRow("10 pt") << false << 10 << 6;
    QTest::newRow("2 pt") << false << 2 << 1;
}

// A font set on the station has to reach the sub-buttons in the unit in which it was given.
void TestZurvRadioStationGgs::fontsFollowStation()
{
    QFETCH(bool, pixels);
    QFETCH(int, size);
    QFETCH(int, selcalSize);
    ZURVRadioStationGgs s;
    QFont font = s.font();
    // QFont keeps either a pixel or a point size and reports -1 for the other, so setting and
    // checking have to use the same unit.
    if (pixels)
        font.setPixelSize(size);
    else
        font.setPointSize(size);
    s.setFont(font);
    const QFont selcal = s.selcalButton()->font();
    QCOMPARE(pixels ? selcal.pixelSize() : selcal.pointSize(), selcalSize);
    for (QPushButton *button : {static_cast<QPushButton *>(s.mainButton()), static_cast<QPushButton *>(s.rxButton()),
                                static_cast<QPushButton *>(s.reserveButton(true))})
        QCOMPARE(pixels ? button->font().pixelSize() : button->font().pointSize(), size);
}

// Saves one picture per state for viewing and checks that each state is visibly different from
// idle. It does not compare with stored reference pictures, so fonts and platform styles may vary.
void TestZurvRadioStationGgs::screenshots()
{
    // The environment variable lets a build choose the directory; otherwise one below the system's
    // temporary directory is used.
    QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("zurvggs-screenshots");
    // mkpath() also succeeds when the directory exists, so repeated runs write over their earlier
    // pictures.
    QVERIFY(QDir().mkpath(dir));

    const QMap<int, QString> devices = {{3, "Headset_#2"},       {4, "Handset_#1"},   {6, "Handset_#2"},
                                        {-1, "Speaker_#1"},      {-2, "Handset_#1"}, {-5, "Handset_#2"},
                                        {2147483647 - 9, "Handset_#3"}};
    // Builds the common starting point for all pictures. The panel owns the station it returns, so
    // the list of pointers below must not delete any.
    auto makeStation = [&](QWidget *panel, int x, int y) {
        auto *s = new ZURVRadioStationGgs(panel);
        s->setGeometry(x, y, 230, 64);
        QFont font = s->font();
        font.setPixelSize(13);
        s->setFont(font);
        s->setChannelID(17);
        s->setCaller("3101");
        s->setCalled("7001");
        s->setRadioTitle("ТРЕН-1");
        s->setRadioFrequency(118.1f);
        s->setVexaChannelsInfo(devices);
        s->setVexaListener(3);
        s->setVexaTalker(4);
        s->setVexaPttList({"6"});
        return s;
    };
    // One picture: the name becomes part of the file name, and setUp changes a finished station
    // just before it is drawn.
    struct Shot {
        QString name;
        std::function<void(ZURVRadioStationGgs *)> setUp;
    };
    // "idle" has to stay first, because the loop below keeps the picture at index 0 for
    // comparison. Names must differ from each other, or one file would replace another.
    const QList<Shot> shots = {
        {"idle", [](ZURVRadioStationGgs *) {}},
        {"session",
         [](ZURVRadioStationGgs *s) {
             s->mainButton()->setLogicState(ZURV::LogicS);
             s->rxButton()->setLogicState(ZURV::LogicS);
             s->txButton()->setLogicState(ZURV::LogicWM);
         }},
        {"ptt-active",
         [](ZURVRadioStationGgs *s) {
             s->setPttAllowed(true);
             s->mainButton()->setLogicState(ZURV::LogicM);
             s->rxButton()->setLogicState(ZURV::LogicM);
             s->txButton()->setLogicState(ZURV::LogicM);
             s->setMuxedVexaChannels({{3, "Headset_#2"}}, {{6, "Handset_#2"}});
             // Gives the pressed look directly, without a mouse event.
             s->mainButton()->setDown(true);
         }},
        {"receive-voice",
         [](ZURVRadioStationGgs *s) {
             s->rxButton()->setLogicState(ZURV::LogicM);
             s->txButton()->setLogicState(ZURV::LogicS);
             s->setMuxedVexaChannels({{3, "Headset_#2"}}, {});
             s->rxButton()->setMediaOn(true, false);
         }},
        {"selcal-reserve-marks",
         [](ZURVRadioStationGgs *s) {
             s->setSelcal(true);
             s->setReserveSwitch(true);
             s->setRxPriority(1);
             s->toggleRetranslateMode(true);
             s->toggleRadioToTel();
             s->rxButton()->setLogicState(ZURV::LogicS);
             s->txButton()->setLogicState(ZURV::LogicS);
         }},
        {"best-signal",
         [](ZURVRadioStationGgs *s) {
             s->setBSSSwitch(true);
             s->setRadioGroupID(4);
             s->bssButton()->setBssOn(true);
         }},
        {"best-signal-receive",
         [](ZURVRadioStationGgs *s) {
             s->setRadioGroupID(4);
             s->rxButton()->setLogicState(ZURV::LogicM);
             s->rxButton()->setBssOn(true);
             s->rxButton()->setBssActiveChannel(true);
         }},
        {"power",
         [](ZURVRadioStationGgs *s) {
             s->setPowerSwitch(true);
             s->setRadioTitle("ТРЕН-2");
             s->powerButton()->setPowerOn(true);
         }},
        {"listen-only-editor",
         [](ZURVRadioStationGgs *s) {
             s->setListenOnly(true);
             s->setRadioTitle("ТРЕН-3");
             s->setDesignerMode(true);
         }},
        {"editor", [](ZURVRadioStationGgs *s) { s->setDesignerMode(true); }},
        {"no-called-address", [](ZURVRadioStationGgs *s) { s->setCalled(QString()); }},
        {"invalid",
         [](ZURVRadioStationGgs *s) {
             s->setInvalid(true);
             s->setInvalidHw(true);
         }},
        {"unavailable",
         [](ZURVRadioStationGgs *s) {
             // Device 9 is not among the names given in makeStation(), so this also draws a talker
             // that the station has no name for.
             s->setVexaTalker(9);
             s->setCalledStatus(1);
             s->mainButton()->setLogicState(ZURV::LogicErr);
         }},
        {"ptt-stuck",
         [](ZURVRadioStationGgs *s) {
             s->setRadioPttStuckTime(1);
             s->mainButton()->setLogicState(ZURV::LogicM);
             QSignalSpy stuck(s->mainButton(), &ZURVRadioGgsButtonMain::pttStuck);
             // wait() runs the event loop until the signal arrives or the time is up, which lets
             // the station's timers work.
             stuck.wait(500); // stuck at once
             stuck.wait(1500); // the flashing frame is on in every other second
         }},
    };

    QWidget panel;
    panel.setStyleSheet(panelStyle);
    // Two stations per row, each row 84 pixels high, with an odd count rounded up. The 14 shots
    // give 7 rows and a height of 7 * 84 + 10 = 598.
    panel.resize(500, 84 * ((shots.size() + 1) / 2) + 10);
    QImage idle;
    QList<ZURVRadioStationGgs *> stations;
    for (int i = 0; i < shots.size(); ++i)
        stations << makeStation(&panel, 10 + (i % 2) * 250, 10 + (i / 2) * 84);
    panel.show();
    // The stations need their final layout before they are changed and drawn, so the test waits
    // for the window and then a little longer.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTest::qWait(20); // the stations' one more layout pass
    for (int i = 0; i < shots.size(); ++i) {
        shots[i].setUp(stations[i]);
        // Drawn straight after setUp, so the picture shows the state before other events can alter
        // it, such as a flash that goes out.
        const QImage image = stations[i]->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY2(image.save(QDir(dir).filePath(QStringLiteral("ggs-%1.png").arg(shots[i].name))),
                 qPrintable(shots[i].name));
        // The first pass stores the comparison picture, which the later passes rely on. All
        // stations have the same size, so a difference comes from what is drawn.
        if (i == 0)
            idle = image;
        else
            QVERIFY2(image != idle, qPrintable(shots[i].name));
    }
    // By now all stations have been set up, so this last picture shows the states side by side.
    QVERIFY(panel.grab().save(QDir(dir).filePath("ggs-panel.png")));
    qInfo() << "screenshots in" << dir;
}

// The class is declared in a .cpp file, so the moc output included below has to be compiled with
// it; without it the slots would have no meta-object and the program would not link.
ZEDI_TEST_MAIN(TestZurvRadioStationGgs)
#include "tst_zurvradiostationggs.moc"

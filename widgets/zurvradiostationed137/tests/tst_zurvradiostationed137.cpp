/*
 * Drives the radio station widget the way a panel form, an operator and the GUI would, and checks
 * what comes back: property values, visible sub-buttons, texts, signals and painted colours. The
 * helpers build a shown station with up to four loopback addresses, name its eleven sub-buttons,
 * switch modes by name and record the main PTT signals in order. The data functions supply rows
 * that the test of the same name fetches, and the tests share no station, so they can run singly.
 * Within a test the order of calls matters: spies are attached before the action, and modes are
 * applied one after another because a later one may clear an earlier one. The last test puts
 * fourteen stations on one sheet, saves a picture and samples its pixels.
 */
#include "zurvradioed137buttonbase.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonpower.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttonselcal.h"
#include "zurvradioed137buttontx.h"
#include "zurvradiostationed137.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

using Station = ZURVRadioStationEd137;

namespace {

// The tests take a prefix with mid(0, n), so the position in this list is the zero-based
// subchannel: n = 2 gives r0 and r1. The station pads a shorter receive list to four entries
// itself.
const QStringList fourRadios{"sip:r0@127.0.0.1", "sip:r1@127.0.0.1", "sip:r2@127.0.0.1", "sip:r3@127.0.0.1"};

// A configured station with addresses for the first `radios` subchannels, shown as on a panel.
std::unique_ptr<Station> shownStation(int radios = 2, const QSize &size = QSize(260, 64))
{
    // A channel number and at least one address are both needed for the station to be enabled; a
    // disabled one would swallow the synthetic mouse presses. The caller owns the station, and
    // spies or recorders declared after it are destroyed before it.
    auto station = std::make_unique<Station>();
    station->setChannelID(7);
    station->setRxAddrList(fourRadios.mid(0, radios));
    station->setTxAddrList(fourRadios.mid(0, radios));
    station->resize(size);
    station->show();
    return station;
}

// The keys are the names used in the visible column of the layout data. The standby keys count
// from 1 while standbyButton() counts from 0, so "standby3" is standbyButton(2).
QMap<QString, QWidget *> subButtons(const Station &s)
{
    return {{"bss", s.bssButton()},           {"power", s.powerButton()},       {"main", s.mainButton()},
            {"selcal", s.selcalButton()},     {"standby1", s.standbyButton(0)}, {"standby2", s.standbyButton(1)},
            {"standby3", s.standbyButton(2)}, {"standby4", s.standbyButton(3)}, {"rx", s.rxButton()},
            {"tx", s.txButton()},             {"config", s.configButton()}};
}

// Asks for visibility relative to the station, so the answer depends on what the station itself
// has hidden and not on whether its window is on screen. The names come back in alphabetical
// order, and expected lists have to be written in that order: "rx" before "selcal" before
// "standby1".
QStringList visibleSubButtons(const Station &s)
{
    QStringList names;
    const auto buttons = subButtons(s);
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        if (it.value()->isVisibleTo(&s))
            names << it.key();
    }
    names.sort();
    return names;
}

// Switches one mode on and leaves the others to the station, so that a caller can apply several in
// turn and see which survive. QFAIL marks the test as failed but returns from this helper alone;
// the caller carries on with its next statement.
void applyMode(Station &s, const QString &mode)
{
    if (mode == "listenOnly")
        s.setListenOnly(true);
    else if (mode == "powerSwitch")
        s.setPowerSwitch(true);
    else if (mode == "bssSwitch")
        s.setBSSSwitch(true);
    else if (mode == "selcal")
        s.setSelcal(true);
    else if (mode == "standbySwitch")
        s.setStandbySwitch(true);
    else if (mode == "conference")
        s.setConferenceMode(true);
    else
        QFAIL(qPrintable("unknown mode " + mode));
}

// Records the main PTT signals of a station in the order they come.
struct MainSignals {
    // Names in order of arrival. One list for all three signals shows their order among each
    // other, which three separate spies could not.
    QStringList seen;
    // The lambdas keep a pointer to this recorder, so it must stay where it is and must not be
    // copied in place of the original. The tests declare it after the station and let no main
    // signal come once it is gone.
    explicit MainSignals(Station *s)
    {
        QObject::connect(s, &Station::pressedRadioMain, [this] { seen << "pressed"; });
        QObject::connect(s, &Station::releasedRadioMain, [this] { seen << "released"; });
        QObject::connect(s, &Station::clickedRadioMain, [this] { seen << "clicked"; });
    }
};

// Delivers the move synchronously, with the held buttons given by the caller, because drag
// handling depends on them. The event's own button is NoButton, as is usual for a move, and the
// local point may lie outside the widget, which is how sliding off is played.
void sendMove(QWidget *w, const QPoint &local, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Style for the screenshot sheet. The state rules for the sub-buttons have equal weight, so where
// several match, the later one wins: an unavailable address is grey whatever the logic state says,
// and transmission overrides waiting. Reordering the rules changes the colours that the screenshot
// test samples.
const char *const panelStyle = R"(
ZURVRadioStationEd137 { background-color: rgb(60, 70, 84); }
ZURVRadioStationEd137[confmode="true"] { background-color: rgb(96, 64, 118); }
ZURVRadioEd137ButtonBase { background-color: rgb(214, 214, 214); color: black; border: 1px solid rgb(90, 90, 90); border-radius: 5px; }
ZURVRadioEd137ButtonBase:disabled { background-color: rgb(150, 150, 150); color: rgb(95, 95, 95); }
ZURVRadioEd137ButtonBase[radioChanSwitch="true"] { border-radius: 0px; }
ZURVRadioEd137ButtonBase[logic_wsessionactivate="true"] { background-color: rgb(240, 220, 120); }
ZURVRadioEd137ButtonBase[logic_insession="true"] { background-color: rgb(150, 210, 150); }
ZURVRadioEd137ButtonBase[logic_inerror="true"] { background-color: rgb(230, 110, 110); }
ZURVRadioEd137ButtonBase[logic_wmux="true"] { background-color: rgb(120, 190, 230); }
ZURVRadioEd137ButtonBase[logic_inmux="true"] { background-color: rgb(30, 130, 40); color: white; }
ZURVRadioEd137ButtonBase[alertOn="true"] { background-color: rgb(250, 240, 60); color: black; }
ZURVRadioEd137ButtonBase[addressstatus="1"] { background-color: rgb(120, 120, 120); color: rgb(210, 210, 210); }
)";

} // namespace

// QtTest runs the private slots in the order of declaration. A slot whose name ends in _data is
// not a test itself; it fills the table for the slot of the same name, which then runs once per
// row.
class TestZurvRadioStationEd137 : public QObject
{
    Q_OBJECT
private slots:
    void propertiesAreTheConfiguredSet();
    void propertyWrites_data();
    void propertyWrites();
    void propertySideEffects();
    void layoutModes_data();
    void layoutModes();
    void standbySubButtons();
    void pttWidth();
    void enabledState();
    void conferenceModeKeepsConfiguredKind();
    void mainButtonSignals();
    void pressKinds_data();
    void pressKinds();
    void roleSubButtonSignals();
    void standbySignalsCarrySubchannel();
    void bssSignalsNeedGroup_data();
    void bssSignalsNeedGroup();
    void selcalState();
    void selcalFontNeverBelowOne_data();
    void selcalFontNeverBelowOne();
    void vexaDevices();
    void pttDeviceFromList_data();
    void pttDeviceFromList();
    void pttButtonList_data();
    void pttButtonList();
    void frequencyText_data();
    void frequencyText();
    void titlesFollowModes();
    void retranslateAndRadioToTel();
    void invalidMarks();
    void forwardedSubButtonSignals();
    void cloneCopiesConfiguration();
    void designerModeAndEditor();
    void screenshots();
};

// Compares names and order in one go, so a property that is added, removed, renamed or moved makes
// the test fail until the expected list is changed as well.
void TestZurvRadioStationEd137::propertiesAreTheConfiguredSet()
{
    // The panel forms store these names; the form loader writes them in this order.
    const QStringList expected{"buttonID", "channelID", "caller", "rxAddrList", "txAddrList", "rxFreqList",
                               "txFreqList", "rxMcastList", "vexaListener", "vexaTalker", "vexaPtt",
                               "vexaPlayVolume", "vexaTalkVolume", "pttPriority", "rxPriority", "rxPreventOff",
                               "rxPreventOffLocal", "txHoldToActivate", "showSessionlessVad",
                               "excludeFromShortdoc", "excludeFromVolume", "excludeFromSplit",
                               "volumeAdjustAllowed", "vexaPttList", "vexaPttButtonList", "dependentList",
                               "radioGroupID", "radioPttWidth", "buttonKind", "listenOnly", "powerSwitch",
                               "bssSwitch", "bssAllowPreferredTxSelection", "selcal", "rteModeNormal",
                               "rteModeSelcal", "standbySwitch", "designerMode", "radioFrequency",
                               "radioFrequencyInit", "radioFrequencyChangeAllowed", "radioTitle", "tetraMode",
                               "sendBearing", "bearingAddress"};
    // Starting at propertyOffset() leaves out what QWidget and other base classes declare, so the
    // list holds the station's own properties alone. Dynamic properties such as confmode are not
    // part of the meta object and do not appear here either.
    const QMetaObject &meta = Station::staticMetaObject;
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        QVERIFY2(p.isReadable() && p.isWritable() && p.isDesignable() && p.isStored(), p.name());
        names << p.name();
    }
    QCOMPARE(names, expected);
    // The type name is compared as text because it is what the meta object exposes to code that
    // handles properties generically.
    QCOMPARE(QString(meta.property(meta.indexOfProperty("buttonKind")).typeName()), QString("ZURVButtonKind"));
    QVERIFY(meta.property(meta.indexOfProperty("buttonKind")).isEnumType());
}

// Each row writes one value and states what must be read back, which may differ where the setter
// limits, narrows or pads. Rows sit on both sides of a limit: priority 15 is kept, while 16 and -2
// both read as -1.
void TestZurvRadioStationEd137::propertyWrites_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");

    QTest::newRow("ptt priority 15 kept") << "pttPriority" << QVariant(15) << QVariant(15);
    QTest::newRow("ptt priority 16 unset") << "pttPriority" << QVariant(16) << QVariant(-1);
    QTest::newRow("ptt priority -2 unset") << "pttPriority" << QVariant(-2) << QVariant(-1);
    QTest::newRow("rx priority 1") << "rxPriority" << QVariant(1) << QVariant(1);
    QTest::newRow("rx priority 2 is none") << "rxPriority" << QVariant(2) << QVariant(0);
    // The two volume rows go beyond either end: 25.5 comes back as 20 and -30 as -20. The third,
    // -3.5, lies inside and must not be altered or rounded.
    QTest::newRow("play volume capped") << "vexaPlayVolume" << QVariant(25.5) << QVariant(20.0);
    QTest::newRow("talk volume floored") << "vexaTalkVolume" << QVariant(-30.0) << QVariant(-20.0);
    QTest::newRow("talk volume kept") << "vexaTalkVolume" << QVariant(-3.5) << QVariant(-3.5);
    // 300 is 256 + 44, so keeping the low byte leaves 44.
    QTest::newRow("rte mode keeps one byte") << "rteModeNormal" << QVariant(300) << QVariant(44);
    // The low byte of -1 has all bits set. Read back as unsigned it is 255; a sign-extending
    // conversion would give -1 again.
    QTest::newRow("rte selcal mode zero-extended") << "rteModeSelcal" << QVariant(-1) << QVariant(255);
    // 118.1 has no exact float form; the nearest is about 118.0999985. The expected value takes
    // the same detour through float, since comparing with the double 118.1 would fail.
    QTest::newRow("frequency narrowed to float") << "radioFrequency" << QVariant(118.1) << QVariant(double(118.1f));
    // Two entries become four with empty strings at the end, while the next row shows that five
    // entries are not cut to four.
    QTest::newRow("receive addresses padded")
        << "rxAddrList" << QVariant(QStringList{"a", "b"}) << QVariant(QStringList{"a", "b", "", ""});
    QTest::newRow("long transmit list kept")
        << "txAddrList" << QVariant(QStringList{"a", "b", "c", "d", "e"})
        << QVariant(QStringList{"a", "b", "c", "d", "e"});
    QTest::newRow("multicast padded") << "rxMcastList" << QVariant(QStringList{"239.0.0.1"})
                                      << QVariant(QStringList{"239.0.0.1", "", "", ""});
    QTest::newRow("channel id") << "channelID" << QVariant(7u) << QVariant(7u);
}

// Writes by name through setProperty, the path a form loader takes, and not through the C++
// setter. setProperty returns false for a name that is not a declared property, so a misspelt row
// fails here and does not pass by creating a dynamic property.
void TestZurvRadioStationEd137::propertyWrites()
{
    QFETCH(QString, name);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    Station station;
    QVERIFY(station.setProperty(qPrintable(name), written));
    QCOMPARE(station.property(qPrintable(name)), read);
}

// Covers what a write does beyond its own property: values handed on to sub-buttons, signals sent,
// and lists judged as empty or not.
void TestZurvRadioStationEd137::propertySideEffects()
{
    Station station;
    // A new station already has four empty entries, so code may index all four subchannels before
    // anything is configured. Four empty strings still count as an empty list.
    QCOMPARE(station.property("rxAddrList").toStringList(), (QStringList{"", "", "", ""}));
    QVERIFY(station.rxAddrListIsEmpty());
    QCOMPARE(station.radioTitle(), QString());
    // QCOMPARE treats a null and an empty string as equal, so the comparison above cannot tell
    // them apart; this line does.
    QVERIFY(station.radioTitle().isNull());

    station.setRxPriority(1);
    QCOMPARE(station.rxButton()->priority(), 1);
    // An out-of-range priority is brought to 0 before it is passed on, so the sub-button never
    // holds the 7.
    station.setRxPriority(7);
    QCOMPARE(station.rxButton()->priority(), 0);

    station.setTxHoldToActivate(true);
    QVERIFY(station.txButton()->holdToActivate());
    // Hold to activate also turns on the button's auto-repeat, so the two flags have to be kept
    // together.
    QVERIFY(station.txButton()->autoRepeat());

    station.setShowSessionlessVad(false);
    QVERIFY(!station.rxButton()->showSessionlessVad);
    QVERIFY(!station.txButton()->showSessionlessVad);

    station.setRadioGroupID(4);
    QCOMPARE(station.rxButton()->radioGroupID(), 4);

    // The spy is attached before the first write. Two equal writes give two signals, so a listener
    // must not take the signal as proof that the value is new.
    QSignalSpy frequency(&station, &Station::frequencyChanged);
    station.setRadioFrequency(121.5f);
    station.setRadioFrequency(121.5f);
    QCOMPARE(frequency.count(), 2); // also when unchanged

    // Designer mode does not change what channelID reads.
    station.setChannelID(9);
    station.setDesignerMode(true);
    QCOMPARE(station.property("channelID").toUInt(), 9u);

    // A receive list given with two entries has four; emptiness looks at the given two.
    station.setRxAddrList({"", "sip:b@127.0.0.1"});
    // The first entry is empty and the second is not, so looking at the first alone would wrongly
    // report an empty list. The transmit list was left alone and is judged separately.
    QCOMPARE(station.rxAddrList().size(), 4);
    QVERIFY(!station.rxAddrListIsEmpty());
    QVERIFY(station.txAddrListIsEmpty());

    station.setLIStatus(12);
    QCOMPARE(station.liStatus(), ushort(12));
}

// The modes column is applied from left to right, and visible is the sorted set that must remain.
// rxRows is 2 where the transmit sub-button is hidden and receive takes over its row; otherwise it
// is 1.
void TestZurvRadioStationEd137::layoutModes_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<int>("radios");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<int>("rxRows");

    QTest::newRow("plain") << QStringList() << 2 << QStringList{"main", "rx", "tx"} << 1;
    QTest::newRow("listen only") << QStringList{"listenOnly"} << 2 << QStringList{"rx"} << 2;
    QTest::newRow("power") << QStringList{"powerSwitch"} << 2 << QStringList{"power"} << 1;
    QTest::newRow("best signal") << QStringList{"bssSwitch"} << 2 << QStringList{"bss"} << 1;
    QTest::newRow("selcal") << QStringList{"selcal"} << 2 << QStringList{"main", "rx", "selcal", "tx"} << 1;
    // Standby needs a second address: with one radio there is nothing to switch to, and the mode
    // shows nothing beyond the plain set.
    QTest::newRow("standby, one radio") << QStringList{"standbySwitch"} << 1 << QStringList{"main", "rx", "tx"} << 1;
    QTest::newRow("standby, two radios")
        << QStringList{"standbySwitch"} << 2 << QStringList{"main", "rx", "standby1", "standby2", "tx"} << 1;
    QTest::newRow("standby, four radios")
        << QStringList{"standbySwitch"} << 4
        << QStringList{"main", "rx", "standby1", "standby2", "standby3", "standby4", "tx"} << 1;
    // Three radios already bring four standby sub-buttons. There are two or four of them, not
    // three, so the grid block stays complete.
    QTest::newRow("standby and selcal")
        << QStringList{"standbySwitch", "selcal"} << 3
        << QStringList{"main", "rx", "selcal", "standby1", "standby2", "standby3", "standby4", "tx"} << 1;
    // Order shows here: standby and selcal are both on when listen only arrives, and of the two
    // standby alone survives. With transmit gone, receive spans both rows.
    QTest::newRow("listen only keeps standby, clears selcal")
        << QStringList{"standbySwitch", "selcal", "listenOnly"} << 2 << QStringList{"rx", "standby1", "standby2"}
        << 2;
    QTest::newRow("power clears standby and selcal")
        << QStringList{"standbySwitch", "selcal", "powerSwitch"} << 4 << QStringList{"power"} << 1;
    QTest::newRow("best signal clears standby")
        << QStringList{"standbySwitch", "bssSwitch"} << 4 << QStringList{"bss"} << 1;
    // The exclusion works in the other direction too: the mode set last wins, so selcal after
    // power brings the main, receive and transmit sub-buttons back.
    QTest::newRow("selcal clears power") << QStringList{"powerSwitch", "selcal"} << 2
                                         << QStringList{"main", "rx", "selcal", "tx"} << 1;
    QTest::newRow("conference") << QStringList{"conference"} << 2 << QStringList{"config", "main", "rx"} << 2;
    // Conference mode hides the standby, selcal and transmit sub-buttons even though those modes
    // were switched on before. The config sub-button appears and receive takes two rows.
    QTest::newRow("conference over standby and selcal")
        << QStringList{"standbySwitch", "selcal", "conference"} << 4 << QStringList{"config", "main", "rx"} << 2;
    QTest::newRow("conference with listen only")
        << QStringList{"listenOnly", "conference"} << 2 << QStringList{"config", "main", "rx"} << 2;
    // Unlike power on its own, which shows a single sub-button, conference keeps power and adds
    // its own three.
    QTest::newRow("conference with power")
        << QStringList{"powerSwitch", "conference"} << 2 << QStringList{"config", "main", "power", "rx"} << 2;
}

// Checks visibility first and then the grid positions, which must be the same in all modes apart
// from the row span of the receive sub-button.
void TestZurvRadioStationEd137::layoutModes()
{
    QFETCH(QStringList, modes);
    QFETCH(int, radios);
    QFETCH(QStringList, visible);
    QFETCH(int, rxRows);
    auto station = shownStation(radios);
    for (const QString &mode : modes)
        applyMode(*station, mode);
    QCOMPARE(visibleSubButtons(*station), visible);

    auto *grid = qobject_cast<QGridLayout *>(station->layout());
    // QVERIFY leaves the test when the layout is not a grid, so the calls below never work on a
    // null pointer.
    QVERIFY(grid);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(station->rxButton()), &row, &column, &rowSpan, &columnSpan);
    // Receive sits at row 0, column 6. With transmit shown the expected position is {0, 6, 1, 1},
    // without it {0, 6, 2, 1}.
    QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({0, 6, rxRows, 1}));
    // The grid: main in column 2, standby in 4 and 5, transmit under receive.
    grid->getItemPosition(grid->indexOf(station->standbyButton(3)), &row, &column, &rowSpan, &columnSpan);
    // A hidden widget remains an item of its layout, so indexOf() finds the fourth standby
    // sub-button in modes that do not show it. Taking it out of the grid when hiding it would
    // break this check.
    QCOMPARE(QList<int>({row, column}), QList<int>({1, 5}));
    grid->getItemPosition(grid->indexOf(station->txButton()), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({1, 6}));
}

// Goes from two radios, with the named pair, to four, with numbers, on the same station. That
// shows address changes rebuild texts, visibility and enabled state while the mode is already on.
void TestZurvRadioStationEd137::standbySubButtons()
{
    auto station = shownStation(2);
    station->setStandbySwitch(true);
    QCOMPARE(station->standbyButton(0)->text(), QString("ОСН"));
    QCOMPARE(station->standbyButton(1)->text(), QString("РЕЗ"));
    // updateButtons made called status entries for the reserve radios' transmit sides.
    QCOMPARE(station->calledStatusTable(), (QHash<uint, int>{{1, 0}, {2, 0}, {3, 0}}));

    // An address for subchannel 3 brings all four, numbered; the one without address is disabled.
    station->setRxAddrList({fourRadios[0], fourRadios[1], "", fourRadios[3]});
    // The receive list has a gap at index 2 and the transmit list ends after index 1. Index 2
    // therefore has no address on either side and is disabled, while index 3 has a receive address
    // alone and that is enough to enable it.
    station->setTxAddrList({fourRadios[0], fourRadios[1]});
    QCOMPARE(visibleSubButtons(*station),
             (QStringList{"main", "rx", "standby1", "standby2", "standby3", "standby4", "tx"}));
    QStringList texts;
    QList<bool> enabled;
    for (int i = 0; i < 4; ++i) {
        texts << station->standbyButton(i)->text();
        enabled << station->standbyButton(i)->isEnabled();
    }
    QCOMPARE(texts, (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(enabled, (QList<bool>{true, true, false, true}));

    // Every standby sub-button has the width of "ОСН" plus 12 pixels (here without border and padding).
    station->setStyleSheet("QPushButton { border: none; padding: 0px; }");
    // Makes the layout compute its geometry now. Otherwise the new widths would come with a later
    // layout event and the loop would read old ones.
    station->layout()->activate();
    // Measured with the sub-button's own font and not written as a number, so the expectation
    // holds with whatever font the machine supplies.
    const int width = QFontMetrics(station->standbyButton(0)->font()).boundingRect("ОСН").width() + 12;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(station->standbyButton(i)->width(), width);
        // The width is fixed through the sub-button's own style sheet, with equal minimum and
        // maximum, so a style sheet on the station or panel can still set colours without losing
        // it.
        QCOMPARE(station->standbyButton(i)->styleSheet(), QString("min-width:%1px;max-width:%1px;").arg(width));
    }
    // This property is what the style rules select on to give the standby sub-buttons square
    // corners.
    QCOMPARE(station->standbyButton(0)->property("radioChanSwitch").toBool(), true);
}

// Sets a fixed width and takes it back on one station, because the second half must undo all that
// the first half left behind: size limits, style sheet and layout constraint.
void TestZurvRadioStationEd137::pttWidth()
{
    auto station = shownStation(2, QSize(300, 64));
    station->setStyleSheet("QPushButton { border: none; padding: 0px; }");
    station->setRadioPttWidth(60);
    station->layout()->activate();
    QCOMPARE(station->mainButton()->width(), 60);
    QCOMPARE(station->mainButton()->styleSheet(), QString("min-width:60px;max-width:60px;"));
    // With a fixed main width the layout also holds the station to its minimum size, so the
    // station cannot be made narrower than its contents need.
    QCOMPARE(station->layout()->sizeConstraint(), QLayout::SetMinimumSize);

    // A free width again: the main sub-button takes what the grid leaves, within the station.
    station->setRadioPttWidth(0);
    station->layout()->activate();
    // 0 and QWIDGETSIZE_MAX are Qt's values for no limit. Leaving either at 60 would keep the
    // sub-button fixed although the property says otherwise.
    QCOMPARE(station->mainButton()->minimumWidth(), 0);
    QCOMPARE(station->mainButton()->maximumWidth(), QWIDGETSIZE_MAX);
    QCOMPARE(station->mainButton()->styleSheet(), QString());
    QCOMPARE(station->layout()->sizeConstraint(), QLayout::SetDefaultConstraint);
    // Wider than 60 proves that it grew again. right() is the last pixel inside, so in a station
    // 300 wide it may be 299 at most; the same bound is checked for transmit, the rightmost
    // column.
    QVERIFY2(station->mainButton()->width() > 60 && station->mainButton()->geometry().right() < 300,
             qPrintable(QString::number(station->mainButton()->width())));
    QVERIFY(station->txButton()->geometry().right() < 300);
}

// Walks one station through the conditions step by step: it needs a channel other than 0 and an
// address among the first four, unless designer, best-signal or power mode enables it without
// them. The station has no parent, so isEnabled() shows its own state and no inherited one.
void TestZurvRadioStationEd137::enabledState()
{
    Station station;
    QVERIFY(!station.isEnabled());
    station.setChannelID(5);
    QVERIFY(!station.isEnabled()); // a channel without address
    // The address is in the last of the four places and on the transmit side alone, so one entry
    // anywhere in either list is enough.
    station.setTxAddrList({"", "", "", "sip:t@127.0.0.1"});
    QVERIFY(station.isEnabled());
    station.setCaller("sip:pos@127.0.0.1");
    QVERIFY(station.isEnabled());
    // Channel 0 means none: the station goes off although address and caller are still set.
    station.setChannelID(0);
    QVERIFY(!station.isEnabled());
    station.setCaller(QString());
    QVERIFY(!station.isEnabled());
    // Only the first four addresses count.
    station.setChannelID(5);
    station.setTxAddrList({"", "", "", "", "sip:t@127.0.0.1"});
    QVERIFY(!station.isEnabled());

    station.setDesignerMode(true);
    QVERIFY(station.isEnabled());
    // Leaving designer mode must work out the state anew; here channel 5 has no counted address,
    // so the station is disabled again.
    station.setDesignerMode(false);
    QVERIFY(!station.isEnabled());
    // At this point there is a channel but no address in the first four places, so the station is
    // enabled by the mode alone.
    station.setBSSSwitch(true);
    QVERIFY(station.isEnabled());
    station.setPowerSwitch(true);
    QVERIFY(station.isEnabled());
}

// Separates the configured kind, which a form stores, from the effective kind, which decides
// behaviour. Conference mode replaces the second for its duration and must leave the first alone.
void TestZurvRadioStationEd137::conferenceModeKeepsConfiguredKind()
{
    auto station = shownStation(2);
    QCOMPARE(station->effectiveButtonKind(), Station::UndefinedKind);
    station->setButtonKind(Station::NoFixationKind);
    // Set to 60 beforehand so that the -1 read in conference mode shows that the mode itself
    // dropped the width.
    station->setRadioPttWidth(60);
    station->setRadioTitle("ТНГ");

    station->setConferenceMode(true);
    QCOMPARE(station->buttonKind(), Station::NoFixationKind); // the configured kind stays
    QCOMPARE(station->effectiveButtonKind(), Station::FixationKind);
    // confmode and confon are read by name: they are not among the declared properties, and style
    // sheets select on confmode to colour the station.
    QVERIFY(station->property("confmode").toBool());
    QCOMPARE(station->radioPttWidth(), -1);
    QVERIFY(!station->displayVexasAtIdle());
    QVERIFY(!station->mainButton()->displayVexasAtIdle);
    QCOMPARE(station->rxButton()->text(), QString());
    QVERIFY(!station->rxButton()->icon().isNull()); // the headset
    // The conference keys show their pictures at the pictures' own 24 px, as on a standard radio.
    QVERIFY(station->configButton()->isVisible());
    QCOMPARE(station->rxButton()->iconSize(), QSize(24, 24));
    QCOMPARE(station->configButton()->iconSize(), QSize(24, 24));
    MainSignals seen(station.get());
    QTest::mousePress(station->mainButton(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCOMPARE(seen.seen, QStringList{"pressed"}); // the main sub-button stays pressable
    // The press is completed before the mode changes, so the button is not left held down when the
    // kind switches back.
    QTest::mouseRelease(station->mainButton(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));

    station->setConferenceMode(false);
    QCOMPARE(station->buttonKind(), Station::NoFixationKind);
    QCOMPARE(station->effectiveButtonKind(), Station::NoFixationKind);
    QVERIFY(!station->property("confmode").toBool());
    QCOMPARE(station->rxButton()->text(), QString("ПРМ "));
    QVERIFY(station->rxButton()->icon().isNull());

    // A clone made in conference mode has the configured kind too.
    station->setConferenceMode(true);
    Station clone;
    // Copying the effective kind here would turn a passing mode into configuration: the clone
    // would keep FixationKind for good.
    station->cloneTo(&clone);
    QCOMPARE(clone.buttonKind(), Station::NoFixationKind);
    QVERIFY(!clone.conferenceMode());

    // The first configured kind decides; later writes change only the property.
    Station fresh;
    fresh.setButtonKind(Station::FixationKind);
    fresh.setButtonKind(Station::NoFixationKind);
    // The property reads the second value and the behaviour follows the first. Code that needs the
    // behaviour must ask effectiveButtonKind() and not buttonKind().
    QCOMPARE(fresh.buttonKind(), Station::NoFixationKind);
    QCOMPARE(fresh.effectiveButtonKind(), Station::FixationKind);
    fresh.setConfOn(true);
    QVERIFY(fresh.property("confon").toBool());
}

// Checks the normal press and the one that slides off. In both, released has to come, since a
// press without it would leave the PTT on.
void TestZurvRadioStationEd137::mainButtonSignals()
{
    auto station = shownStation(2);
    MainSignals seen(station.get());
    QWidget *main = station->mainButton();
    const QPoint in(10, 10);

    QTest::mousePress(main, Qt::LeftButton, Qt::NoModifier, in);
    QCOMPARE(seen.seen, QStringList{"pressed"});
    QTest::mouseRelease(main, Qt::LeftButton, Qt::NoModifier, in);
    // released comes before clicked, so a listener has already ended the PTT when it learns of the
    // click.
    QCOMPARE(seen.seen, (QStringList{"pressed", "released", "clicked"}));

    // Sliding off before lifting ends the PTT all the same, without a click.
    seen.seen.clear();
    QTest::mousePress(main, Qt::LeftButton, Qt::NoModifier, in);
    // 40 pixels beyond the right edge is clearly outside the button, with the left button still
    // held as in a real slide.
    sendMove(main, QPoint(main->width() + 40, 10), Qt::LeftButton);
    QTest::mouseRelease(main, Qt::LeftButton, Qt::NoModifier, QPoint(main->width() + 40, 10));
    QCOMPARE(seen.seen, (QStringList{"pressed", "released"}));
}

// The rows pair the sub-button's pressable flag with the configured kind and name what the press
// alone must send.
void TestZurvRadioStationEd137::pressKinds_data()
{
    QTest::addColumn<bool>("pressable");
    QTest::addColumn<int>("kind"); // -2: never configured
    QTest::addColumn<QStringList>("onPress");

    // While pressable is true the kind plays no part: the first two rows differ in kind and give
    // the same result.
    QTest::newRow("pressable, no kind") << true << -2 << QStringList{"pressed"};
    QTest::newRow("pressable, latching") << true << int(Station::FixationKind) << QStringList{"pressed"};
    QTest::newRow("not pressable, momentary") << false << int(Station::NoFixationKind) << QStringList{"pressed"};
    // A latching key that is not pressable reports a click at the moment of the press, without
    // waiting for the release. A momentary one still sends pressed, and with no kind configured
    // nothing is sent.
    QTest::newRow("not pressable, latching") << false << int(Station::FixationKind) << QStringList{"clicked"};
    QTest::newRow("not pressable, no kind") << false << -2 << QStringList();
}

void TestZurvRadioStationEd137::pressKinds()
{
    QFETCH(bool, pressable);
    QFETCH(int, kind);
    QFETCH(QStringList, onPress);
    auto station = shownStation(2);
    if (kind != -2)
        station->setButtonKind(Station::ZURVButtonKind(kind));
    // The flag is written straight to the sub-button, after the kind has been configured, so the
    // press meets exactly the pair named in the row.
    station->mainButton()->pressable = pressable;
    MainSignals seen(station.get());
    QTest::mousePress(station->mainButton(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Compared before the release, so that the released and clicked signals which may follow
    // cannot blur what the press did.
    QCOMPARE(seen.seen, onPress);
    QTest::mouseRelease(station->mainButton(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

// Each role sub-button has its own signal on the station. The spies live through the whole test,
// so later counts include earlier clicks.
void TestZurvRadioStationEd137::roleSubButtonSignals()
{
    auto station = shownStation(2);
    QSignalSpy rx(station.get(), &Station::clickedRadioRx);
    QSignalSpy tx(station.get(), &Station::clickedRadioTx);
    QSignalSpy config(station.get(), &Station::clickedRadioConfig);
    QSignalSpy power(station.get(), &Station::radioPowerSwitched);
    QTest::mouseClick(station->rxButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(station->txButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(rx.count(), 1);
    QCOMPARE(tx.count(), 1);

    // With hold to activate a short press does not transmit.
    station->setTxHoldToActivate(true);
    // mouseClick lifts the button straight after pressing it, far too soon to count as a hold, so
    // the count stays at the 1 from before.
    QTest::mouseClick(station->txButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(tx.count(), 1);

    station->setConferenceMode(true);
    // The config sub-button is shown in conference mode alone, hence the mode switch before the
    // click.
    QTest::mouseClick(station->configButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(config.count(), 1);

    // The power sub-button is hidden here, so its signal is emitted directly. This checks that the
    // station passes the signal and its argument on, not how a click produces it.
    emit station->powerButton()->powerSwitched(true);
    QCOMPARE(power.count(), 1);
    QCOMPARE(power.at(0).at(0).toBool(), true);
}

// The signals carry the zero-based subchannel: the third sub-button, which shows "3" to the user,
// reports 2. Four addresses are needed so that it is visible and enabled.
void TestZurvRadioStationEd137::standbySignalsCarrySubchannel()
{
    auto station = shownStation(4);
    station->setStandbySwitch(true);
    QSignalSpy clicked(station.get(), &Station::radioStandbyClicked);
    QSignalSpy pressed(station.get(), &Station::radioStandbyPressed);
    QTest::mouseClick(station->standbyButton(2), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<uchar>(), uchar(2));
    QCOMPARE(pressed.at(0).at(0).value<uchar>(), uchar(2));
    // The station leaves the choice to the GUI.
    QCOMPARE(station->activeSubchannelId(), 0);
}

void TestZurvRadioStationEd137::bssSignalsNeedGroup_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("reports");
    // -1 is the value without a group, while 0 is a real group and must report. A test for zero in
    // place of a test for negative would lose it.
    QTest::newRow("no group: dropped") << -1 << 0;
    QTest::newRow("group 0") << 0 << 1;
    QTest::newRow("group 2") << 2 << 1;
}

// Uses the same steps with and without a group, so the group decides only whether signals leave
// the station; the sub-button's state and text change either way.
void TestZurvRadioStationEd137::bssSignalsNeedGroup()
{
    QFETCH(int, group);
    QFETCH(int, reports);
    auto station = shownStation(2);
    station->setBSSSwitch(true);
    station->setRadioGroupID(group);
    QSignalSpy switched(station.get(), &Station::radioBssSwitched);
    QSignalSpy priority(station.get(), &Station::radioBssSwitchedPriority);
    QTest::mouseClick(station->bssButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The click asks the GUI for a change. The state is then set by hand below, standing in for
    // the answer.
    QCOMPARE(switched.count(), reports);

    // The GUI's answer comes back as state; switching best signal off clears priority.
    station->bssButton()->setBssOn(true);
    station->bssButton()->setBssPrioOn(true);
    QCOMPARE(station->bssButton()->logicState(), ZURV::LogicM);
    station->bssButton()->setBssOn(false);
    // One report at most, and it carries false: it comes from switching best signal off, and
    // switching priority on by setter sent none.
    QCOMPARE(priority.count(), reports);
    // Without a group the spy is empty and at(0) would be out of range.
    if (reports)
        QCOMPARE(priority.at(0).at(0).toBool(), false);
    // No title is set, so the text starts with a bare line break. Without a group it still shows
    // the number, as "BSS:-1".
    QCOMPARE(station->bssButton()->text(), QString("\nBSS:%1").arg(group));
}

// Follows SELCAL through one session with a single click spy: 0 while not transmitting, 1 after a
// real click, 2 and 3 for requests to switch off, and still 3 after the session ends.
void TestZurvRadioStationEd137::selcalState()
{
    auto station = shownStation(2);
    station->setSelcal(true);
    ZURVRadioEd137ButtonSelcal *selcal = station->selcalButton();
    QCOMPARE(selcal->text(), QString("S\nE\nL\nC\nA\nL"));
    QSignalSpy clicked(station.get(), &Station::radioSelcalClicked);
    QSignalSpy pressed(station.get(), &Station::radioSelcalPressed);

    // Not in transmission on both sides: a press is only a press.
    QTest::mouseClick(selcal, Qt::LeftButton, Qt::NoModifier, QPoint(5, 20));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);

    station->rxButton()->setLogicState(ZURV::LogicM);
    station->txButton()->setLogicState(ZURV::LogicM);
    // The two sides are set directly on the sub-buttons, so the station is told to look again. It
    // makes selcal pressable when both are in LogicM.
    station->updateSelcalState();
    QVERIFY(selcal->pressable);
    QTest::mouseClick(selcal, Qt::LeftButton, Qt::NoModifier, QPoint(5, 20));
    QCOMPARE(clicked.count(), 1);

    // SELCAL is on; the receive side drops out of transmission: the GUI is asked to switch it off.
    selcal->setSelcalOn(true);
    station->rxButton()->setLogicState(ZURV::LogicWM);
    station->updateSelcalState();
    QVERIFY(!selcal->pressable);
    // This is a click signal without a mouse click: the station reuses it as the request to switch
    // off. A listener therefore has to treat it as a toggle and not as proof of a user action.
    QCOMPARE(clicked.count(), 2);
    station->updateSelcalState();
    QCOMPARE(clicked.count(), 3); // at each such call while it is on

    // The end of the session switches it off without asking.
    station->setLogicState(ZURV::LogicS);
    // The session is entered first so that there is a change to LogicNone. With the session gone
    // there is nobody to ask, and selcal is switched off directly.
    station->setLogicState(ZURV::LogicNone);
    QVERIFY(!selcal->selcalOn());
    QCOMPARE(selcal->logicState(), ZURV::LogicNone);
    QCOMPARE(clicked.count(), 3);
}

// The rows fit a reduction by four with a floor of 1: 20 gives 16 and 12 gives 8, while 3 and 2
// would fall below 1 and stop there. -1 is what QFont returns for the unit that is not in use.
void TestZurvRadioStationEd137::selcalFontNeverBelowOne_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("selcalPixelSize");
    QTest::addColumn<int>("selcalPointSize");
    QTest::newRow("20 px") << 20 << -1 << 16 << -1;
    QTest::newRow("3 px") << 3 << -1 << 1 << -1;
    QTest::newRow("12 pt") << -1 << 12 << -1 << 8;
    QTest::newRow("2 pt") << -1 << 2 << -1 << 1;
}

void TestZurvRadioStationEd137::selcalFontNeverBelowOne()
{
    QFETCH(int, pixelSize);
    QFETCH(int, pointSize);
    QFETCH(int, selcalPixelSize);
    QFETCH(int, selcalPointSize);
    auto station = shownStation(2);
    QFont font = station->font();
    // A QFont is sized in pixels or in points, and setting one unit discards the other. The
    // smaller selcal font has to be computed in the unit the station's font uses, or it would
    // start from -1.
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    else
        font.setPointSize(pointSize);
    station->setFont(font);
    const QFont selcal = station->selcalButton()->font();
    QCOMPARE(selcal.pixelSize(), selcalPixelSize);
    if (selcalPointSize > 0)
        QCOMPARE(selcal.pointSize(), selcalPointSize);
    // The reduction is for selcal alone; the other sub-buttons take the station's font as it is.
    QCOMPARE(station->mainButton()->font(), font);
    QCOMPARE(station->standbyButton(3)->font(), font);
}

// Shows which sub-button receives which voice device and timing value when it is set once on the
// station.
void TestZurvRadioStationEd137::vexaDevices()
{
    Station station;
    const QMap<int, QString> devices{{3, "Headset_#2"}, {4, "Handset_#1"}, {12, "PTT_pedal_interface_#1"}};
    station.setVexaChannelsInfo(devices);
    // A braced list needs one element type, so the different sub-button classes are cast to their
    // common base.
    for (ZURVRadioEd137ButtonBase *b : {static_cast<ZURVRadioEd137ButtonBase *>(station.rxButton()),
                                        static_cast<ZURVRadioEd137ButtonBase *>(station.txButton()),
                                        static_cast<ZURVRadioEd137ButtonBase *>(station.mainButton()),
                                        static_cast<ZURVRadioEd137ButtonBase *>(station.bssButton())})
        QCOMPARE(b->vexaChannelsInfo(), devices);

    station.setVexaListener(3);
    QCOMPARE(station.rxButton()->vexa(), 3);
    // The best-signal sub-button stands alone in its mode, so it carries the listener and talker
    // as extras beside its own device.
    QCOMPARE(station.bssButton()->extraListener().id, 3);
    QCOMPARE(station.mainButton()->extraListener().id, -1); // the main sub-button keeps none
    station.setVexaTalker(4);
    QCOMPARE(station.txButton()->vexa(), 4);
    QCOMPARE(station.bssButton()->extraTalker().id, 4);
    QCOMPARE(station.mainButton()->extraTalker().id, -1);

    // The first map goes to the receive side and the second to the transmit side; swapping them
    // would show the headset on transmit.
    station.setMuxedVexaChannels({{3, "Headset_#2"}}, {{4, "Handset_#1"}});
    QCOMPARE(station.rxButton()->muxedVexa(), 3);
    QCOMPARE(station.txButton()->muxedVexa(), 4);

    station.setRadioVoiceDetectFlashTimeout(1500);
    QCOMPARE(station.rxButton()->voiceDetectFlashTimeout(), 1500);
    QCOMPARE(station.txButton()->voiceDetectFlashTimeout(), 1500);
    station.setRadioPttStuckTime(5000);
    station.setRadioPttStuckReleaseTime(7000);
    QCOMPARE(station.mainButton()->radioPttStuckTime(), 5000);
    QCOMPARE(station.mainButton()->radioPttStuckReleaseTime(), 7000);

    station.setDisplayVexasAtIdle(false);
    // Searches the children and so reaches all sub-buttons, hidden ones included. A sub-button
    // that the setter forgets fails here.
    for (ZURVRadioEd137ButtonBase *b : station.findChildren<ZURVRadioEd137ButtonBase *>())
        QVERIFY(!b->displayVexasAtIdle);
}

// One entry is used as the device number itself. Two give 7777 and neither of the two numbers, and
// a text that is no number counts as no device, not as device 0.
void TestZurvRadioStationEd137::pttDeviceFromList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("device");
    QTest::newRow("one device") << QStringList{"12"} << 12;
    QTest::newRow("several devices") << QStringList{"12", "13"} << 7777;
    QTest::newRow("none") << QStringList() << -1;
    QTest::newRow("not a number is no device") << QStringList{"pedal"} << -1;
}

// Main and best-signal must agree, since both act as PTT.
void TestZurvRadioStationEd137::pttDeviceFromList()
{
    QFETCH(QStringList, list);
    QFETCH(int, device);
    Station station;
    station.setVexaPtt(5);
    station.setVexaPttList(list); // the list decides whatever vexaPtt holds
    QCOMPARE(station.mainButton()->vexa(), device);
    QCOMPARE(station.bssButton()->vexa(), device);
    // A later single device of 0 or more overrides the list. Writing -1 takes it back and the
    // list's result returns, so -1 must not be handed to the sub-buttons as it stands.
    station.setVexaPtt(9);
    QCOMPARE(station.mainButton()->vexa(), 9);
    station.setVexaPtt(-1);
    QCOMPARE(station.mainButton()->vexa(), device);
    QCOMPARE(station.bssButton()->vexa(), device);
}

// The text is a comma-separated list of channel:button pairs. Buttons for a channel are read
// newest first, so "3:1,3:2" gives 2, 1 for channel 3.
void TestZurvRadioStationEd137::pttButtonList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QVector<uchar>>("buttons");
    QTest::newRow("two buttons, newest first") << "3:1,3:2,5:4" << 3u << QVector<uchar>{2, 1};
    QTest::newRow("second channel") << "3:1,3:2,5:4" << 5u << QVector<uchar>{4};
    QTest::newRow("channel only") << "7" << 7u << QVector<uchar>{0};
    // Empty sections are skipped, so in ":5" the 5 moves to the channel place and the button
    // defaults to 0, as it does for the plain "7" above.
    QTest::newRow("empty channel section skipped") << ":5" << 5u << QVector<uchar>{0};
    // 257 is 256 + 1, and the low byte that is kept is 1.
    QTest::newRow("button kept as a byte") << "6:257" << 6u << QVector<uchar>{1};
    // "abc" does not parse and counts as channel 0, which is dropped just like the explicit 0; the
    // trailing comma adds nothing.
    QTest::newRow("channel 0 dropped") << "abc,0:3," << 0u << QVector<uchar>{};
}

// The property and the per-channel lists are two views of one setting, with overloads that differ
// in their arguments: no channel means the text, a channel means its buttons.
void TestZurvRadioStationEd137::pttButtonList()
{
    QFETCH(QString, text);
    QFETCH(uint, channel);
    QFETCH(QVector<uchar>, buttons);
    Station station;
    station.setVexaPttButtonList(text);
    QCOMPARE(station.vexaPttButtonList(), text); // the text stays as written
    QCOMPARE(station.vexaPttButtonList(channel), buttons);

    // Writing one channel's buttons rebuilds the text.
    station.setVexaPttButtonList(9u, QVector<uchar>{4, 5});
    // Writing 4, 5 gives "9:4,9:5" and reading gives 5, 4, so writing back a list just read
    // reverses it. contains() is used because the text may also hold other channels.
    QVERIFY(station.vexaPttButtonList().contains("9:4,9:5"));
    QCOMPARE(station.vexaPttButtonList(9u), (QVector<uchar>{5, 4}));
    Station reread;
    reread.setVexaPttButtonList(station.vexaPttButtonList());
    // The rebuilt text must parse to the same buttons in the same order for the channel that was
    // not touched, so rebuilding may not turn the other channels' lists round.
    QCOMPARE(reread.vexaPttButtonList(channel), station.vexaPttButtonList(channel));
}

// A frequency text begins with a line break so that it can be put straight under the title.
// Trailing zeros go but one decimal stays, and a value next to zero counts as not set and gives no
// text at all.
void TestZurvRadioStationEd137::frequencyText_data()
{
    QTest::addColumn<float>("frequency");
    QTest::addColumn<QString>("text");
    QTest::newRow("118.25") << 118.25f << "\n118.25";
    QTest::newRow("121.5") << 121.5f << "\n121.5";
    QTest::newRow("118.0 keeps one zero") << 118.0f << "\n118.0";
    // The nearest float is about 136.9750061, so the text has to be rounded to a few decimals;
    // printing the value in full would show the excess.
    QTest::newRow("136.975") << 136.975f << "\n136.975";
    QTest::newRow("zero") << 0.0f << "";
    QTest::newRow("almost zero") << 0.000005f << "";
}

// The argument true asks for the bare number without the leading break, for use outside a button
// text.
void TestZurvRadioStationEd137::frequencyText()
{
    QFETCH(float, frequency);
    QFETCH(QString, text);
    Station station;
    station.setRadioFrequency(frequency);
    QCOMPARE(station.radioFrequencyStr(false), text);
    QCOMPARE(station.radioFrequencyStr(true), text.trimmed());
}

// One station passes through several modes, so each expected text also shows that the title and
// frequency set earlier were kept.
void TestZurvRadioStationEd137::titlesFollowModes()
{
    Station station;
    station.setRadioTitle("ТНГ");
    station.setRadioFrequency(118.25f);
    QCOMPARE(station.mainButton()->text(), QString("ТНГ\n118.25"));
    QCOMPARE(station.rxButton()->text(), QString("ПРМ "));

    // Mode setters leave the texts; the next title change writes them for the new mode.
    station.setListenOnly(true);
    QCOMPARE(station.rxButton()->text(), QString("ПРМ "));
    // Writing the same title again is enough to refresh the texts; the setter may not return early
    // when the value is unchanged. The same way of refreshing is used for the screenshots.
    station.setRadioTitle("ТНГ");
    QCOMPARE(station.rxButton()->text(), QString("ТНГ\n118.25\nПРМ"));

    station.setPowerSwitch(true);
    station.setRadioFrequency(121.5f);
    QCOMPARE(station.powerButton()->text(), QString("ТНГ\n121.5\nПИТАНИЕ"));

    station.setBSSSwitch(true);
    station.setRadioGroupID(2);
    // The best-signal text has the title and group but no frequency, although 121.5 is still set.
    // Setting the group also writes the texts.
    QCOMPARE(station.bssButton()->text(), QString("ТНГ\nBSS:2"));

    // A title that looks like a placeholder stays as it is.
    station.setBSSSwitch(false);
    station.setRadioTitle("%1 %2");
    // If title and frequency were put in by chained arg() calls, the second would replace the %1
    // inside the title. The title must come through untouched.
    QCOMPARE(station.mainButton()->text(), QString("%1 %2\n121.5"));
}

// Both modes are switched by toggling and ended by a cancel that is silent when there is nothing
// to cancel, so the signal counts are compared exactly.
void TestZurvRadioStationEd137::retranslateAndRadioToTel()
{
    Station station;
    QSignalSpy retranslate(&station, &Station::retranslateChanged);
    QSignalSpy radioToTel(&station, &Station::radioToTelChanged);

    station.toggleRetranslateMode(true);
    QCOMPARE(station.retranslateMode(), quint8(3));
    QCOMPARE(station.rxButton()->retranslateMode, quint8(3));
    QCOMPARE(station.txButton()->retranslateMode, quint8(3));
    station.toggleRetranslateMode(false);
    // Toggling leaves a non-zero mode whatever the argument is: 3 goes to 0 although this call
    // passes false. The argument picks 3 or 1 only when starting from 0.
    QCOMPARE(station.retranslateMode(), quint8(0));
    station.toggleRetranslateMode(false);
    QCOMPARE(station.retranslateMode(), quint8(1));
    station.cancelRetranslateMode();
    station.cancelRetranslateMode(); // already off: nothing
    // Changes 0 to 3, 3 to 0, 0 to 1 and 1 to 0 make four signals. The arguments are the new mode
    // and then the old one.
    QCOMPARE(retranslate.count(), 4);
    QCOMPARE(retranslate.at(0), (QVariantList{QVariant::fromValue(uchar(3)), QVariant::fromValue(uchar(0))}));
    QCOMPARE(retranslate.at(3), (QVariantList{QVariant::fromValue(uchar(0)), QVariant::fromValue(uchar(1))}));

    station.toggleRadioToTel();
    QVERIFY(station.rxButton()->radioToTel);
    station.cancelRadioToTelMode();
    station.cancelRadioToTelMode();
    QVERIFY(!station.rxButton()->radioToTel);
    // One for switching on and one for the first cancel; the second cancel finds the mode off.
    QCOMPARE(radioToTel.count(), 2);
    QCOMPARE(radioToTel.at(1).at(0).toBool(), false);

    station.setRadioToTelSingle(true);
    QVERIFY(station.rxButton()->radioToTelSingle);
    QVERIFY(station.txButton()->radioToTelSingle);
}

// The two marks are independent: switching the hardware mark on and off again must leave the
// general mark standing on the station and on its sub-buttons.
void TestZurvRadioStationEd137::invalidMarks()
{
    Station station;
    station.setInvalid(true);
    station.setInvalidHw(true);
    station.setInvalidHw(false);
    const auto buttons = station.findChildren<ZURVRadioEd137ButtonBase *>();
    // A fixed number, so a sub-button that is added or no longer a child is noticed, and the loop
    // below cannot pass by running over nothing.
    QCOMPARE(buttons.size(), 11);
    for (ZURVRadioEd137ButtonBase *b : buttons) {
        QVERIFY(b->invalid);
        QVERIFY(!b->invalidHw);
    }
    QVERIFY(station.invalid());
    QVERIFY(!station.invalidHw());

    station.setPttAllowed(true);
    QCOMPARE(station.mainButton()->property("radioPttAllowed").toBool(), true);
}

// Provokes the signals on the sub-buttons themselves and listens on the station, which is where
// the GUI connects.
void TestZurvRadioStationEd137::forwardedSubButtonSignals()
{
    Station station;
    QSignalSpy alerting(&station, &Station::alertingChanged);
    QSignalSpy flashing(&station, &Station::flashingChanged);
    QSignalSpy log(&station, &Station::logmsg);
    QSignalSpy stuck(&station, &Station::pttStuck);
    QSignalSpy stuckRelease(&station, &Station::pttStuckRelease);

    // The session state comes before the media, so the voice is reported as belonging to a
    // session.
    station.rxButton()->setLogicState(ZURV::LogicS);
    station.rxButton()->setMediaOn(true, false, false);
    QCOMPARE(alerting.count(), 1);
    // The second argument tells the sides apart: true for receive, and false for the same steps on
    // transmit further down.
    QCOMPARE(alerting.at(0), (QVariantList{true, true}));
    // At least one and no exact number, as flashing may report more than once.
    QVERIFY(flashing.count() >= 1);
    QVERIFY(!log.isEmpty());
    station.txButton()->setLogicState(ZURV::LogicS);
    station.txButton()->setMediaOn(true, false, false);
    QCOMPARE(alerting.at(1), (QVariantList{true, false}));

    station.setRadioPttStuckTime(20);
    station.setRadioPttStuckReleaseTime(10);
    station.mainButton()->setLogicState(ZURV::LogicM);
    // Both times are set before the main sub-button enters LogicM, which starts the waiting. The
    // release time is the shorter one, so its signal has come by the time pttStuck ends the wait.
    // The 1000 ms are an upper limit and not a delay.
    QVERIFY(stuck.wait(1000));
    QCOMPARE(stuckRelease.count(), 1);
}

// Gives the source values that differ from the defaults before cloning; a property left at its
// default would compare equal even if cloning forgot it.
void TestZurvRadioStationEd137::cloneCopiesConfiguration()
{
    Station source;
    QFont font = source.font();
    font.setPixelSize(15);
    source.setFont(font);
    source.setButtonID("ED-1");
    source.setButtonKind(Station::FixationKind);
    source.setChannelID(7);
    source.setCaller("sip:pos@127.0.0.1");
    source.setRxAddrList({"sip:a@127.0.0.1", "sip:b@127.0.0.1"});
    source.setTxAddrList({"sip:c@127.0.0.1"});
    source.setRxFreqList({"118.25"});
    source.setTxFreqList({"118.25", "121.5"});
    source.setRxMcastList({"239.1.1.1"});
    source.setSelcal(true);
    source.setStandbySwitch(true);
    source.setRteModeNormal(5);
    source.setRteModeSelcal(6);
    source.setRadioTitle("ТНГ");
    source.setRadioFrequency(118.25f);
    source.setRadioFrequencyInit(true);
    source.setRadioGroupID(3);
    source.setRadioPttWidth(70);
    source.setBearingAddress("127.0.0.1:9000");
    source.setSendBearing(true);
    source.setTetraMode(true);
    source.setVexaListener(3);
    source.setVexaTalker(4);
    source.setVexaPtt(8);
    source.setVexaPlayVolume(5.5);
    source.setVexaTalkVolume(-2.5);
    source.setPttPriority(4);
    source.setRxPriority(1);
    source.setRxPreventOff(true);
    source.setTxHoldToActivate(true);
    source.setShowSessionlessVad(false);
    source.setExcludeFromVolume(true);
    source.setVolumeAdjustAllowed(false);
    source.setVexaPttList({"12", "13"});
    source.setVexaPttButtonList("3:1");
    source.setDependentList({"ED-2"});
    source.resize(230, 70);
    source.setLogicState(ZURV::LogicS); // run-time state is not copied
    source.setCalledStatus(1, uint(-1), false);

    source.cloneTo(nullptr); // nothing happens
    Station clone;
    source.cloneTo(&clone);
    // Walks the meta object and names no properties, so one added later is compared too. To be a
    // real check it also needs a value set on the source above.
    const QMetaObject &meta = Station::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QString name = meta.property(i).name();
        if (name == "buttonID" || name == "vexaPtt")
            continue;
        QCOMPARE(clone.property(qPrintable(name)), source.property(qPrintable(name)));
    }
    QCOMPARE(clone.buttonID(), QString());
    // The button's ID and its single PTT device belong to the original and go back to their
    // defaults, which is why the loop skips them.
    QCOMPARE(clone.vexaPtt(), -1);
    QCOMPARE(clone.size(), QSize(230, 70));
    QCOMPARE(clone.font().pixelSize(), 15);
    QCOMPARE(clone.logicState(), ZURV::LogicNone);
    QCOMPARE(clone.stationCalledStatus(), 0);
    // The source's device 8 is not taken over, so the clone falls back to the copied list; its two
    // entries give 7777.
    QCOMPARE(clone.mainButton()->vexa(), 7777);
}

// Uses a parent panel because moving by drag changes the position within a parent. The second half
// checks that deletion is announced in designer mode and silent outside it.
void TestZurvRadioStationEd137::designerModeAndEditor()
{
    QWidget panel;
    panel.resize(400, 200);
    auto *station = new Station(&panel);
    // 16 and 8 are multiples of 4, so the station starts on the grid and any change of position
    // comes from the drag.
    station->setGeometry(16, 8, 220, 64);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QSignalSpy selected(station, &Station::selected);
    QSignalSpy geometry(station, &Station::geometryChanged);
    QSignalSpy deleted(station, &Station::deleted);
    station->setDesignerMode(true);
    QVERIFY(station->isEnabled());
    QCOMPARE(station->changeGeometryMode(), quint8(1));
    for (ZURVRadioEd137ButtonBase *b : station->findChildren<ZURVRadioEd137ButtonBase *>()) {
        // With the sub-buttons transparent to the mouse, a press anywhere on the station reaches
        // the station itself, which can then be selected and dragged as one piece.
        QVERIFY(b->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(b->designerMode());
    }
    QCOMPARE(station->contextMenuPolicy(), Qt::CustomContextMenu);

    // A drag of 6 pixels to the right lands on the 4-pixel grid at 24.
    QTest::mousePress(station, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(selected.count(), 1);
    sendMove(station, QPoint(26, 20), Qt::LeftButton);
    QTest::mouseRelease(station, Qt::LeftButton, Qt::NoModifier, QPoint(26, 20));
    // 16 + 6 is 22, halfway between 20 and 24, and it goes up to 24. The vertical position did not
    // move and stays at 8.
    QCOMPARE(station->pos(), QPoint(24, 8));
    // One report for the whole drag, not one for each move and another for the release.
    QCOMPARE(geometry.count(), 1);

    station->setDesignerMode(false);
    QCOMPARE(station->changeGeometryMode(), quint8(0));
    QVERIFY(!station->mainButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!station->isEnabled()); // no channel configured
    // Deleting a child takes it out of its parent, so the panel will not delete it again. The
    // spies are separate objects and can still be read afterwards.
    delete station;
    QCOMPARE(deleted.count(), 0); // outside designer mode

    auto *edited = new Station(&panel);
    QSignalSpy editedDeleted(edited, &Station::deleted);
    edited->setDesignerMode(true);
    // The signal leaves from the destructor, so a listener may use it as notice but must not call
    // back into the half-destroyed station.
    delete edited;
    QCOMPARE(editedDeleted.count(), 1);
}

// Builds one sheet with a station for each notable state, saves it for people to look at, and
// checks a few pixels so that wrong colours are caught without looking.
void TestZurvRadioStationEd137::screenshots()
{
    // The environment variable picks the directory; without it the pictures go below the current
    // one. mkpath also succeeds when the directory already exists.
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    const QMap<int, QString> devices{{1, "Headset_#2"}, {2, "Handset_#1"}, {3, "PTT_pedal_interface_#1"}};

    // radios is the number of addresses, 0 meaning that the station stays unconfigured. setUp
    // brings the station into its state after the sheet is shown.
    struct Shot {
        QString caption;
        int radios;
        std::function<void(Station &)> setUp;
    };
    // Puts a session on subchannel tx and, if different, marks rx as the receiving one. Both count
    // from 0, so the caption "tx on 2, rx on 3" is inSession(s, 1, 2). If they are equal, the
    // second call is left out so that it does not overwrite the first.
    auto inSession = [](Station &s, int tx, int rx) {
        s.setStandby(uchar(tx), 2, true);
        if (rx != tx)
            s.setStandby(uchar(rx), 1, true);
        // The state is written straight into the station's table, which updates no button; the
        // call that follows does.
        s.subchannelStatesForUpdate()[Station::subchannelKey(uint(tx), false)] = ZURV::LogicS;
        s.updateStandbyStatus();
    };
    // The position in this list matters twice: it gives the cell on the sheet, three to a row, and
    // the checks at the end pick stations 2, 5, 6 and 13 by index. New shots belong at the end
    // unless those numbers are changed too.
    const QList<Shot> shots = {
        {"idle, main and reserve", 2, [](Station &s) { s.setStandbySwitch(true); }},
        {"idle, four radios, SELCAL", 4, [](Station &s) {
             s.setStandbySwitch(true);
             s.setSelcal(true);
         }},
        {"session: tx on 2, rx on 3", 4, [&](Station &s) {
             s.setStandbySwitch(true);
             inSession(s, 1, 2);
             s.rxButton()->setLogicState(ZURV::LogicS);
             s.txButton()->setLogicState(ZURV::LogicS);
         }},
        {"PTT: transmitting", 2, [&](Station &s) {
             s.setStandbySwitch(true);
             s.setSelcal(true);
             inSession(s, 0, 0);
             s.mainButton()->setLogicState(ZURV::LogicM);
             s.rxButton()->setLogicState(ZURV::LogicM);
             s.txButton()->setLogicState(ZURV::LogicM);
             s.updateSelcalState();
         }},
        {"voice on receive", 2, [&](Station &s) {
             s.setStandbySwitch(true);
             inSession(s, 0, 0);
             s.rxButton()->setLogicState(ZURV::LogicS);
             s.rxButton()->setMediaOn(true, false, false);
         }},
        {"main radio unavailable", 2, [&](Station &s) {
             s.setStandbySwitch(true);
             inSession(s, 0, 0);
             // The session is set up first and then its subchannel 0 is marked and loses its
             // standby role. The second radio stays available, so this gives a warning and not a
             // grey station.
             s.setCalledStatus(1, 0, false);
             s.setStandby(0, 0, false);
         }},
        {"station unavailable", 2, [](Station &s) {
             s.setStandbySwitch(true);
             // The second argument is the subchannel. Both configured ones have to be marked
             // before the station as a whole counts as unavailable and turns grey.
             s.setCalledStatus(1, 0, false);
             s.setCalledStatus(1, 1, false);
         }},
        {"listen only", 2, [](Station &s) {
             s.setListenOnly(true);
             // Mode setters leave the texts alone, so writing the same title again brings them
             // into line with the new mode. The best-signal shot does without this because setting
             // the group does the same.
             s.setRadioTitle(s.radioTitle());
         }},
        {"power switch", 2, [](Station &s) {
             s.setPowerSwitch(true);
             s.setRadioTitle(s.radioTitle());
             s.powerButton()->setPowerOn(true);
         }},
        {"best signal", 2, [](Station &s) {
             s.setBSSSwitch(true);
             s.setRadioGroupID(2);
         }},
        {"conference mode", 2, [](Station &s) { s.setConferenceMode(true); }},
        {"designer mode", 2, [](Station &s) {
             s.setStandbySwitch(true);
             s.setDesignerMode(true);
         }},
        {"invalid, hardware fault", 2, [](Station &s) {
             s.setInvalid(true);
             s.setInvalidHw(true);
         }},
        {"not configured", 0, [](Station &) {}},
    };

    QWidget sheet;
    sheet.setStyleSheet(panelStyle);
    auto *grid = new QGridLayout(&sheet);
    QList<Station *> stations;
    for (int i = 0; i < shots.size(); ++i) {
        auto *cell = new QVBoxLayout;
        auto *caption = new QLabel(shots[i].caption);
        auto *station = new Station;
        station->setFixedSize(250, 64);
        // Without a channel and addresses the station stays disabled, which the last check relies
        // on.
        if (shots[i].radios > 0) {
            station->setChannelID(7);
            station->setRxAddrList(fourRadios.mid(0, shots[i].radios));
            station->setTxAddrList(fourRadios.mid(0, shots[i].radios));
        }
        station->setRadioTitle("ТНГ");
        station->setRadioFrequency(118.25f);
        station->setVexaChannelsInfo(devices);
        station->setVexaListener(1);
        station->setVexaTalker(2);
        station->setVexaPtt(3);
        cell->addWidget(caption);
        cell->addWidget(station);
        // Adding the cell to the sheet's grid also makes caption and station children of the
        // sheet. It lives on the stack and deletes them at the end, so the list of stations only
        // borrows them.
        grid->addLayout(cell, i / 3, i % 3);
        stations << station;
    }
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // States are applied once all stations are visible, which also shows that a state change
    // reaches a station already on screen.
    for (int i = 0; i < shots.size(); ++i)
        shots[i].setUp(*stations[i]);
    // Lets pending layout and style changes take effect, so that the picture shows the final
    // states.
    QApplication::processEvents();

    const QImage image = sheet.grab().toImage();
    const QString file = dir + "/zurvradiostationed137_states.png";
    QVERIFY(image.save(file, "PNG"));
    QVERIFY(QFileInfo(file).size() > 0);
    qInfo() << "screenshot:" << file;

    // The sheet shows what the states mean: the transmitting standby sub-button in the
    // transmission colour, the receiving one as waiting, the unavailable station greyed.
    auto colourAt = [&](QWidget *w) { return image.pixelColor(w->mapTo(&sheet, QPoint(3, w->height() / 2))); };
    // Samples three pixels in from the left edge at half height: inside the one-pixel border,
    // clear of the rounded corners and left of the text. The widget position is used as an image
    // position, which presumes one image pixel per widget pixel.
    QCOMPARE(colourAt(stations[2]->standbyButton(1)), QColor(30, 130, 40));
    QCOMPARE(colourAt(stations[2]->standbyButton(2)), QColor(120, 190, 230));
    QCOMPARE(colourAt(stations[2]->standbyButton(0)), QColor(214, 214, 214));
    // This grey comes from the addressstatus rule. The rule for disabled sub-buttons has a lighter
    // grey, 150, so the check tells an unavailable station from a merely disabled one.
    QCOMPARE(colourAt(stations[6]->mainButton()), QColor(120, 120, 120));
    QVERIFY(stations[5]->rxButton()->mainChannelWarning);
    QVERIFY(!stations[13]->isEnabled());
}

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file and not in a header; its generated code needs the full class definition above it.
ZEDI_TEST_MAIN(TestZurvRadioStationEd137)
#include "tst_zurvradiostationed137.moc"

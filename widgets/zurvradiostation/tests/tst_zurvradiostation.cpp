/*
 * Checks a whole radio station widget: which sub-buttons its modes show and how wide they are, the
 * texts and fonts they get, the properties it stores and copies, and the signals it passes on.
 * Tests that need layout, style or mouse input put the station in a shown window through Panel;
 * the others use a bare station. Modes are usually set up as "property=value" steps applied in
 * order, because a later mode can cancel an earlier one. Results are read from the sub-buttons,
 * the properties or QSignalSpy objects. The last test renders typical states to image files.
 */
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradiostation.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QMenu>
#include <QMetaProperty>
#include <QPainter>
#include <QPointer>
#include <QTranslator>
#include <QtTest>
#include "testsupport/testmain.h"

#include <functional>
#include <memory>

using Steps = QStringList;

namespace {

// A panel-like style sheet: the station frame, the rounded group outline and flat state colours.
const char *const panelStyle =
    "ZURVRadioStation { background-color: rgb(52,56,62); border: 1px solid rgb(90,96,104); }"
    "ZURVRadioButtonBase { background-color: rgb(30,30,30); color: white; border: 1px solid rgb(110,110,110);"
    "  border-radius: 5px; }"
    "ZURVRadioButtonBase[radioChanSwitch=\"true\"] { border-radius: 0px; }"
    "ZURVRadioButtonBase:disabled { color: rgb(110,110,110); }"
    "ZURVRadioButtonBase[logic_inerror=\"true\"] { background-color: rgb(170,30,30); }"
    "ZURVRadioButtonBase[logic_wsessionactivate=\"true\"] { background-color: rgb(170,150,40); }"
    "ZURVRadioButtonBase[logic_insession=\"true\"] { background-color: rgb(40,130,60); }"
    "ZURVRadioButtonBase[logic_wmux=\"true\"] { background-color: rgb(40,140,150); }"
    "ZURVRadioButtonBase[logic_inmux=\"true\"] { background-color: rgb(30,70,170); }"
    "ZURVRadioButtonBase[logic_inmuxother=\"true\"] { background-color: rgb(130,60,150); }"
    "ZURVRadioButtonBase[alertOn=\"true\"] { background-color: rgb(90,140,230); }"
    "ZURVRadioButtonBase[addressstatus=\"1\"] { background-color: rgb(90,90,90); color: rgb(160,160,160); }";

// A shown window holding one station, as on a panel.
struct Panel {
    // Owns the station through the QWidget parent relation; the raw pointer below must not be
    // deleted and is valid as long as the panel lives.
    QWidget window;
    ZURVRadioStation *station;

    explicit Panel(const QSize &size = QSize(380, 64))
    {
        // The style is in place before the station is created, so the 1-pixel borders and flat
        // colours that the width checks count on apply from the start. The station is a child made
        // before show(), so it appears with the window.
        window.setStyleSheet(QString::fromLatin1(panelStyle));
        station = new ZURVRadioStation(&window);
        station->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        window.show();
    }
    void settle()
    {
        // Mode and font changes reach the geometry through posted events. Handling them and then
        // activating the layout makes the widths final; without this, a test could read the
        // geometry from before the change.
        QCoreApplication::processEvents();
        station->layout()->activate();
    }
};

QMap<QString, QWidget *> namedSubButtons(ZURVRadioStation *s)
{
    // The keys are the names used in the expected lists and in the "element" column. QMap sorts
    // them, so an expected list has to be in alphabetical order.
    QMap<QString, QWidget *> map{{"bss", s->bssButton()},
                                 {"power", s->powerButton()},
                                 {"main", s->mainButton()},
                                 {"selcal", s->selcalButton()},
                                 {"restartMain", s->reserveMainButton()},
                                 {"restartReserve", s->reserveResButton()},
                                 {"rx", s->rxButton()},
                                 {"tx", s->txButton()},
                                 {"config", s->configButton()}};
    // The names count from 1 while the list counts from 0: standby1 is at index 0.
    for (int i = 0; i < s->standbyButtons().size(); ++i)
        map.insert(QStringLiteral("standby%1").arg(i + 1), s->standbyButtons().at(i));
    return map;
}

QStringList shownSubButtons(ZURVRadioStation *s)
{
    const QMap<QString, QWidget *> map = namedSubButtons(s);
    QStringList names;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // isHidden() asks whether the widget itself was hidden, whereas isVisible() would also be
        // false for every child of a window that is not shown. The answer therefore depends on the
        // station's mode alone.
        if (!it.value()->isHidden())
            names << it.key();
    }
    return names;
}

// Applies "property=value" steps; conferenceMode is a setter, not a property.
bool apply(ZURVRadioStation *s, const Steps &steps)
{
    for (const QString &step : steps) {
        // Only the first "=" separates; further ones stay in the value. "radioTitle=A%2B%1" gives
        // the name radioTitle and the value "A%2B%1".
        const QString name = step.section('=', 0, 0);
        const QString value = step.section('=', 1);
        // setProperty() converts the text to the property's type and returns false for an
        // undeclared name or a value it cannot convert, which ends the run. For conferenceMode it
        // would just add a dynamic property and report failure, hence the direct call.
        if (name == "conferenceMode")
            s->setConferenceMode(value == "1");
        else if (!s->setProperty(qPrintable(name), value))
            return false;
    }
    return true;
}

// Returns how many grid rows the receive sub-button spans, 2 when it fills the full height. Only
// the row span is of interest, but getItemPosition() delivers four values. The sub-button must be
// in the grid.
int rxRows(ZURVRadioStation *s)
{
    auto *grid = qobject_cast<QGridLayout *>(s->layout());
    int row, column, rows, columns;
    grid->getItemPosition(grid->indexOf(s->rxButton()), &row, &column, &rows, &columns);
    return rows;
}

// The held buttons are passed in, so the receiver sees a drag. The event is delivered before the
// function returns.
void sendMove(QWidget *w, const QPoint &local, Qt::MouseButtons buttons)
{
    QMouseEvent move(QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Records the order in which the main sub-button's six station signals arrive.
struct MainSignalLog {
    // Separate spies would give counts but not the order between different signals; one shared
    // list gives both.
    QStringList names;
    explicit MainSignalLog(ZURVRadioStation *s)
    {
        // Builds one slot per signal. The slots keep a pointer to this log, so the log must not be
        // copied or moved while connected, and the station must emit none of these signals after
        // the log is gone.
        auto record = [this](const char *name) { return [this, name] { names << QString::fromLatin1(name); }; };
        QObject::connect(s, &ZURVRadioStation::pressedRadioMain, s, record("pressedRadioMain"));
        QObject::connect(s, &ZURVRadioStation::releasedRadioMain, s, record("releasedRadioMain"));
        QObject::connect(s, &ZURVRadioStation::clickedRadioMain, s, record("clickedRadioMain"));
        QObject::connect(s, &ZURVRadioStation::pttSwitchPressed, s, record("pttSwitchPressed"));
        QObject::connect(s, &ZURVRadioStation::pttSwitchReleased, s, record("pttSwitchReleased"));
        QObject::connect(s, &ZURVRadioStation::pttSwitchClicked, s, record("pttSwitchClicked"));
    }
};

} // namespace

// The tests share no station: each one creates its own, so modes set in one test cannot reach
// another.
class TestZurvRadioStation : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void layoutModes_data();
    void layoutModes();
    void standbyChoicesFollowChannels();
    void mainWidthAndSwitchWidths();
    void fontsReachSubButtons();
    void frequencyText_data();
    void frequencyText();
    void titles_data();
    void titles();
    void powerWordTranslatedAlike();
    void frequencyChangedEveryWrite();
    void storedProperties_data();
    void storedProperties();
    void devices();
    void pttButtonList_data();
    void pttButtonList();
    void pttButtonListRewrite();
    void conferenceModeKeepsConfiguredKind();
    void cloneCopiesConfigurationOnly();
    void retransmissionAndRadioToTelephone();
    void mainPress_data();
    void mainPress();
    void mainDragOutReleasesWithoutClick();
    void subButtonSignals();
    void bssSignalsNeedGroup_data();
    void bssSignalsNeedGroup();
    void selcalFollowsTransmission();
    void forwardedSubButtonSignals();
    void invalidMarksAreIndependent();
    void enabledAndDesignerMode();
    void deletedOnlyInDesignerMode();
    void sizeHintFollowsFixedPolicy();
    void screenshots();
};

void TestZurvRadioStation::construction()
{
    ZURVRadioStation s;
    QCOMPARE(s.minimumSize(), QSize(80, 50));
    QCOMPARE(s.focusPolicy(), Qt::NoFocus);
    // Comparing with QVariant(false) is stricter than toBool(): a property that was not set at all
    // gives an invalid QVariant, which converts to false but is not equal to QVariant(false).
    QCOMPARE(s.property("selectedInDesigner"), QVariant(false));
    QCOMPARE(s.property("radioBssActive"), QVariant(false));
    auto *grid = qobject_cast<QGridLayout *>(s.layout());
    QVERIFY(grid);
    QCOMPARE(grid->spacing(), 1);
    QCOMPARE(grid->contentsMargins(), QMargins(2, 2, 2, 2));
    // The trailing space belongs to the label in the normal layout.
    QCOMPARE(s.rxButton()->text(), QString("ПРМ "));
    QCOMPARE(s.txButton()->text(), QString("ПРД "));
    QCOMPARE(s.mainButton()->property("radioPttAllowed"), QVariant(false));
    QCOMPARE(s.selcalButton()->whatsThis(), QString("S\nE\nL\nC\nA\nL"));
    QVERIFY(s.bssButton()->centeredIcon);
    QCOMPARE(s.bssButton()->bssMode(), 1);
    QVERIFY(s.rxButton()->isRx && s.txButton()->isTx);
    QVERIFY(s.configButton()->property("radioConfig").toBool());
    QVERIFY(!s.configButton()->icon().isNull());
    QStringList names;
    // Fixes the order of standbyButtons(): index 0 is choice 1. Other tests address the choices by
    // index and rely on it.
    for (ZURVRadioButtonBase *b : s.standbyButtons()) {
        names << b->objectName();
        QVERIFY(b->property("radioChanSwitch").toBool());
    }
    QCOMPARE(names, (QStringList{"btStandby1", "btStandby2", "btStandby3", "btStandby4"}));
    QVERIFY(s.reserveMainButton()->property("radioChanSwitch").toBool());
    QVERIFY(s.reserveResButton()->property("radioChanSwitch").toBool());

    // Every property is readable, writable, designable and stored: 51 of the station's own.
    const QMetaObject *meta = s.metaObject();
    // propertyOffset() leaves out what QWidget and other base classes declare. A property added to
    // the station must be readable, writable, designable and stored, and the number here has to be
    // raised with it.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 51);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        QVERIFY2(p.isReadable() && p.isWritable() && p.isDesignable() && p.isStored(), p.name());
    }
    // The configured kind has a default, but the effective kind stays undefined until a kind is
    // applied with setButtonKind().
    QCOMPARE(s.buttonKind(), ZURVRadioStation::NoFixationKind);
    QCOMPARE(s.effectiveButtonKind(), ZURVRadioStation::UndefinedKind);
}

// The steps are applied from left to right, and the rows pin down which mode survives. "rows" is
// the number of grid rows the receive sub-button spans.
void TestZurvRadioStation::layoutModes_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("rows");

    QTest::newRow("default") << Steps{} << QStringList{"main", "rx", "tx"} << 1;
    // The power mode leaves just the power sub-button and drops the options set before it. The
    // next row shows that they are really dropped: switching selcal on again brings back main,
    // receive and transmit, but not the standby choices.
    QTest::newRow("power clears standby and selcal")
        << Steps{"standbySwitch=1", "selcal=1", "powerSwitch=1"} << QStringList{"power"} << 1;
    QTest::newRow("selcal after power") << Steps{"standbySwitch=1", "selcal=1", "powerSwitch=1", "selcal=1"}
                                        << QStringList{"main", "rx", "selcal", "tx"} << 1;
    QTest::newRow("ptt switch") << Steps{"selcal=1", "reserveSwitch=1", "standbySwitch=1", "pttSwitch=1"}
                                << QStringList{"main"} << 1;
    // Listen-only hides main and transmit, and the receive sub-button grows to two rows. Restart
    // and standby choices survive it, as the next row shows, while switching selcal on ends it.
    QTest::newRow("listen only") << Steps{"listenOnly=1"} << QStringList{"rx"} << 2;
    QTest::newRow("listen only keeps restart and standby")
        << Steps{"reserveSwitch=1", "standbySwitch=1", "listenOnly=1"}
        << QStringList{"restartMain", "restartReserve", "rx", "standby1", "standby2"} << 2;
    QTest::newRow("selcal ends listen only") << Steps{"listenOnly=1", "selcal=1"}
                                             << QStringList{"main", "rx", "selcal", "tx"} << 1;
    QTest::newRow("bss") << Steps{"selcal=1", "reserveSwitch=1", "bssSwitch=1"} << QStringList{"bss"} << 1;
    QTest::newRow("selcal, restart and standby")
        << Steps{"selcal=1", "reserveSwitch=1", "standbySwitch=1"}
        << QStringList{"main", "restartMain", "restartReserve", "rx", "selcal", "standby1", "standby2", "tx"} << 1;
    // Two standby choices are shown as long as there are at most two channels. A third or a fourth
    // channel brings up all four choices, including one that has no channel.
    QTest::newRow("third channel") << Steps{"standbySwitch=1", "channelID3=11"}
                                   << QStringList{"main", "rx", "standby1", "standby2", "standby3", "standby4", "tx"}
                                   << 1;
    QTest::newRow("fourth channel") << Steps{"standbySwitch=1", "channelID4=13"}
                                    << QStringList{"main", "rx", "standby1", "standby2", "standby3", "standby4", "tx"}
                                    << 1;
    // Conference mode overrides the other options on screen but does not forget them: the next row
    // gets its SELCAL sub-button back when the mode ends.
    QTest::newRow("conference") << Steps{"selcal=1", "standbySwitch=1", "reserveSwitch=1", "conferenceMode=1"}
                                << QStringList{"config", "main", "rx"} << 2;
    QTest::newRow("conference ended") << Steps{"selcal=1", "conferenceMode=1", "conferenceMode=0"}
                                      << QStringList{"main", "rx", "selcal", "tx"} << 1;
}

void TestZurvRadioStation::layoutModes()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, shown);
    QFETCH(int, rows);
    Panel panel;
    QVERIFY(apply(panel.station, steps));
    // Both sides are in alphabetical order, so the list comparison works like a comparison of
    // sets.
    QCOMPARE(shownSubButtons(panel.station), shown);
    QCOMPARE(rxRows(panel.station), rows);
    // The visible sub-buttons share the station's width without overlapping.
    panel.settle();
    // Collects the area of the sub-buttons checked so far. Testing each one against this sum
    // before adding it covers every pair in a single pass.
    QRegion covered;
    for (const QString &name : shown) {
        QWidget *w = namedSubButtons(panel.station).value(name);
        QVERIFY2(w->width() > 0 && panel.station->rect().contains(w->geometry()), qPrintable(name));
        QVERIFY2(!covered.intersects(w->geometry()), qPrintable(name));
        covered += w->geometry();
    }
}

void TestZurvRadioStation::standbyChoicesFollowChannels()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setStandbySwitch(true);
    // Reads the four choices in index order, so an expected list can be read as choices 1 to 4.
    auto texts = [s] {
        QStringList t;
        for (auto *b : s->standbyButtons())
            t << b->text();
        return t;
    };
    auto enabled = [s] {
        QList<bool> e;
        for (auto *b : s->standbyButtons())
            e << b->isEnabled();
        return e;
    };
    QCOMPARE(texts(), (QStringList{"ОСН", "РЕЗ", "3", "4"}));
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false}));

    // With two channels the choices keep the names for main and reserve, and a choice is enabled
    // as soon as its channel is not 0.
    s->setChannelID(7);
    s->setChannelID2(9);
    QCOMPARE(texts(), (QStringList{"ОСН", "РЕЗ", "3", "4"}));
    QCOMPARE(enabled(), (QList<bool>{true, true, false, false}));

    // A third channel numbers the choices; a transmit-only channel counts as available.
    s->setTxChannels({7, 9, 12, 0});
    QCOMPARE(texts(), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(enabled(), (QList<bool>{true, true, true, false}));
    // The fourth choice has no channel: it is shown because a third channel exists, but stays
    // disabled.
    QVERIFY(!s->standbyButtons().at(3)->isHidden());

    // Writing 0 for channel 2 disables its choice even though the transmit list set above had 9
    // for it.
    s->setChannelID2(0);
    QCOMPARE(enabled(), (QList<bool>{true, false, true, false}));
}

void TestZurvRadioStation::mainWidthAndSwitchWidths()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    ZURVRadioButtonMain *main = s->mainButton();

    // The width goes into the sub-button's style sheet as its content width; the panel style
    // adds its 1-pixel border on each side.
    const int frame = 2;
    s->setRadioPttWidth(60);
    panel.settle();
    // 60 pixels of content plus the border on both sides make 62 on screen, so the style sheet
    // must carry 60 and not 62.
    QCOMPARE(main->width(), 60 + frame);
    QCOMPARE(main->styleSheet(), QString("min-width:60px;max-width:60px;"));
    // The layout's size constraint goes together with the fixed width: minimum size while a width
    // is set, default again once the width is 0.
    QCOMPARE(s->layout()->sizeConstraint(), QLayout::SetMinimumSize);

    // 0 removes the fixed width: the main sub-button takes what the grid leaves, the others keep theirs.
    s->setRadioPttWidth(0);
    panel.settle();
    QVERIFY2(main->width() > 100, qPrintable(QString::number(main->width())));
    QVERIFY(main->styleSheet().isEmpty());
    QCOMPARE(s->layout()->sizeConstraint(), QLayout::SetDefaultConstraint);
    QVERIFY(s->rxButton()->width() > 10);
    QVERIFY(s->rect().contains(s->txButton()->geometry()));

    // In PTT-switch mode the main sub-button is never narrowed.
    s->setRadioPttWidth(60);
    s->setPttSwitch(true);
    panel.settle();
    QVERIFY(s->pttAllowed());
    QCOMPARE(main->property("radioPttAllowed"), QVariant(true));
    QVERIFY(main->pttSwitch);
    QVERIFY2(main->width() > 300, qPrintable(QString::number(main->width())));

    // Restart and standby sub-buttons are as wide as the text "ОСН" plus 12 pixels.
    s->setPttSwitch(false);
    QVERIFY(!main->pttSwitch);
    s->setReserveSwitch(true);
    s->setStandbySwitch(true);
    panel.settle();
    // Measured with the sub-button's own font, because that is the font the text is drawn in. The
    // result depends on the platform's fonts, so it is computed and not written as a number.
    const int expected = QFontMetrics(s->reserveMainButton()->font()).boundingRect("ОСН").width() + 12;
    for (ZURVRadioButtonBase *b : s->standbyButtons() + QList<ZURVRadioButtonBase *>{s->reserveMainButton(),
                                                                                     s->reserveResButton()}) {
        // The maximum width of the widget includes the border, while the style sheet holds the
        // content width, hence the difference of 2 pixels between the two checks.
        QCOMPARE(b->maximumWidth(), expected + frame);
        QCOMPARE(b->styleSheet(), QString("min-width:%1px;max-width:%1px;").arg(expected));
    }
    QCOMPARE(s->reserveMainButton()->width(), expected + frame);

}

void TestZurvRadioStation::fontsReachSubButtons()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setReserveSwitch(true);
    s->setSelcal(true);

    QFont font = s->font();
    font.setPixelSize(22);
    s->setFont(font);
    // Main and receive take the station's font as it is; the SELCAL sub-button gets a smaller one.
    // The values here fit "4 less, but at least 1": 22 gives 18, 3 would give -1 and becomes 1,
    // and 12 points give 8.
    QCOMPARE(s->mainButton()->font().pixelSize(), 22);
    QCOMPARE(s->rxButton()->font().pixelSize(), 22);
    QCOMPARE(s->selcalButton()->font().pixelSize(), 18);
    // The switch widths follow the font.
    const int wide = QFontMetrics(s->reserveMainButton()->font()).boundingRect("ОСН").width() + 12;
    QCOMPARE(s->reserveMainButton()->maximumWidth(), wide + 2); // plus the panel style's border

    // A tiny font never gives the SELCAL sub-button a size of 0 or less.
    font.setPixelSize(3);
    s->setFont(font);
    QCOMPARE(s->selcalButton()->font().pixelSize(), 1);
    QVERIFY(s->reserveMainButton()->maximumWidth() < wide + 2);
    // A font given in points reports a pixelSize() of -1, so the reduction has to be done in the
    // unit the font was set in. Both units are tested for that reason.
    QFont points;
    points.setPointSize(3);
    s->setFont(points);
    QCOMPARE(s->selcalButton()->font().pointSizeF(), 1.0);
    points.setPointSize(12);
    s->setFont(points);
    QCOMPARE(s->selcalButton()->font().pointSizeF(), 8.0);
    QCOMPARE(s->txButton()->font().pointSizeF(), 12.0);
}

// Trailing zeros are dropped, but one decimal stays, so 118 reads "118.0". A value near 0 counts
// as "no frequency" and gives an empty text, while a negative one is shown.
void TestZurvRadioStation::frequencyText_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << 118.25 << "118.25";
    QTest::newRow("one decimal") << 121.5 << "121.5";
    QTest::newRow("whole keeps one zero") << 118.0 << "118.0";
    QTest::newRow("three decimals") << 136.975 << "136.975";
    QTest::newRow("zero") << 0.0 << "";
    QTest::newRow("below threshold") << 0.000005 << "";
    QTest::newRow("negative") << -5.5 << "-5.5";
}

// The property takes a double but the station keeps a float, so 136.975 is not held exactly; the
// text has to be rounded to come out as "136.975". With false as argument the text starts with a
// line break, to follow a title, unless it is empty.
void TestZurvRadioStation::frequencyText()
{
    QFETCH(double, frequency);
    QFETCH(QString, text);
    ZURVRadioStation s;
    QVERIFY(s.setProperty("radioFrequency", frequency));
    QCOMPARE(s.radioFrequencyStr(true), text);
    QCOMPARE(s.radioFrequencyStr(false), text.isEmpty() ? QString() : "\n" + text);
}

void TestZurvRadioStation::titles_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    // In the normal layout the title and frequency belong to main. The receive sub-button keeps
    // its plain label, as the next row checks.
    QTest::newRow("main") << Steps{"radioTitle=ТНГ", "radioFrequency=118.25"} << "main" << "ТНГ\n118.25";
    QTest::newRow("receive") << Steps{"radioTitle=ТНГ", "radioFrequency=118.25"} << "rx" << "ПРМ ";
    QTest::newRow("no frequency") << Steps{"radioTitle=ТНГ"} << "main" << "ТНГ";
    // The title is user text and must come through unchanged. Inserted with chained QString::arg()
    // calls, its own %1 or %2 would be taken for a placeholder and replaced.
    QTest::newRow("placeholders in the title") << Steps{"radioTitle=A%2B%1", "radioFrequency=121.5"} << "main"
                                               << "A%2B%1\n121.5";
    // With main hidden, the title and frequency move to the sub-button that is left, above its own
    // label. Here that label has no trailing space.
    QTest::newRow("listen only") << Steps{"listenOnly=1", "radioTitle=ТНГ", "radioFrequency=118.25"} << "rx"
                                 << "ТНГ\n118.25\nПРМ";
    QTest::newRow("power") << Steps{"powerSwitch=1", "radioTitle=ТНГ", "radioFrequency=118.25"} << "power"
                           << "ТНГ\n118.25\nПИТАНИЕ";
    // In BSS mode the group number takes the place of the frequency: group 3 gives "BSS:3", and
    // 118.25 is not shown.
    QTest::newRow("bss") << Steps{"bssSwitch=1", "radioTitle=ТНГ", "radioFrequency=118.25", "radioGroupID=3"}
                         << "bss" << "ТНГ\nBSS:3";
    QTest::newRow("bss title with placeholder") << Steps{"bssSwitch=1", "radioGroupID=3", "radioTitle=%2"}
                                                << "bss" << "%2\nBSS:3";
    // In conference mode the receive sub-button shows an icon in place of text. When the mode
    // ends, its label has to return.
    QTest::newRow("conference") << Steps{"radioTitle=ТНГ", "conferenceMode=1"} << "rx" << "";
    QTest::newRow("conference ended") << Steps{"radioTitle=ТНГ", "conferenceMode=1", "conferenceMode=0"} << "rx"
                                      << "ПРМ ";
}

void TestZurvRadioStation::titles()
{
    QFETCH(Steps, steps);
    QFETCH(QString, element);
    QFETCH(QString, text);
    ZURVRadioStation s;
    QVERIFY(apply(&s, steps));
    // The map holds QWidget pointers; the cast gives access to text() and icon(), which every
    // sub-button has through QAbstractButton.
    auto *button = qobject_cast<QAbstractButton *>(namedSubButtons(&s).value(element));
    QCOMPARE(button->text(), text);
    if (element == "rx") // the conference headset shows only in conference mode
        QCOMPARE(!button->icon().isNull(), s.conferenceMode());
}

// A translation of the power word reaches the power sub-button at construction and in its title.
void TestZurvRadioStation::powerWordTranslatedAlike()
{
    // Translates a single word in a single context. For other texts it returns a null string,
    // which tells Qt to look further and finally use the source text.
    class PowerTranslator : public QTranslator
    {
    public:
        // A QTranslator without a loaded file reports itself as empty, and installTranslator()
        // would then return false.
        bool isEmpty() const override { return false; }
        QString translate(const char *context, const char *source, const char *, int) const override
        {
            return qstrcmp(context, "QObject") == 0 && QString::fromUtf8(source) == QStringLiteral("ПИТАНИЕ")
                       ? QStringLiteral("POWER")
                       : QString();
        }
    } translator;
    // Has to come before the station is created: the first check reads the text set at
    // construction, the second the text composed with the title.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    ZURVRadioStation s;
    auto *power = qobject_cast<QAbstractButton *>(namedSubButtons(&s).value("power"));
    QCOMPARE(power->text(), QStringLiteral("POWER"));
    QVERIFY(apply(&s, Steps{"powerSwitch=1", "radioTitle=ТНГ"}));
    QCOMPARE(power->text(), QStringLiteral("ТНГ\nPOWER"));
    QCoreApplication::removeTranslator(&translator);
}

// Writing the same frequency again must emit again, so the setter has no "unchanged" shortcut.
// 121.5 is exact in a float, so the argument can be compared directly.
void TestZurvRadioStation::frequencyChangedEveryWrite()
{
    ZURVRadioStation s;
    QSignalSpy changed(&s, &ZURVRadioStation::frequencyChanged);
    s.setRadioFrequency(121.5f);
    s.setRadioFrequency(121.5f);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toFloat(), 121.5f);
}

void TestZurvRadioStation::storedProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    // Volumes are limited to -20 to 20: 25.5 is stored as 20 and -30 as -20.
    QTest::newRow("play volume above") << "vexaPlayVolume" << QVariant(25.5) << QVariant(20.0);
    QTest::newRow("play volume below") << "vexaPlayVolume" << QVariant(-30.0) << QVariant(-20.0);
    QTest::newRow("talk volume inside") << "vexaTalkVolume" << QVariant(-7.5) << QVariant(-7.5);
    // The PTT priority is not limited but rejected: 16 and -2 both become -1, where limiting 16
    // would give 15. The receive priority likewise falls back to 0 for 2.
    QTest::newRow("ptt priority 16") << "pttPriority" << QVariant(16) << QVariant(-1);
    QTest::newRow("ptt priority 15") << "pttPriority" << QVariant(15) << QVariant(15);
    QTest::newRow("ptt priority -2") << "pttPriority" << QVariant(-2) << QVariant(-1);
    QTest::newRow("rx priority 1") << "rxPriority" << QVariant(1) << QVariant(1);
    QTest::newRow("rx priority 2") << "rxPriority" << QVariant(2) << QVariant(0);
    // The mode is kept in one byte, so 260 becomes 260 - 256 = 4, while 255 still fits.
    QTest::newRow("rte mode byte") << "rteModeNormal" << QVariant(260) << QVariant(4);
    QTest::newRow("rte selcal byte") << "rteModeSelcal" << QVariant(255) << QVariant(255);
    // The list holds exactly four numbers. Extra texts are cut off, missing ones are filled with
    // "0", and a text that is negative or no number becomes "0" in its place, without shifting the
    // others.
    QTest::newRow("delayed mux six texts") << "rxDelayedMuxValuesStr"
                                           << QVariant(QStringList{"1", "2", "3", "4", "5", "6"})
                                           << QVariant(QStringList{"1", "2", "3", "4"});
    QTest::newRow("delayed mux one text") << "rxDelayedMuxValuesStr" << QVariant(QStringList{"9"})
                                          << QVariant(QStringList{"9", "0", "0", "0"});
    QTest::newRow("delayed mux not numbers") << "rxDelayedMuxValuesStr" << QVariant(QStringList{"x", "-1", "7"})
                                             << QVariant(QStringList{"0", "0", "7", "0"});
    // A short receive list is filled up to four entries and "abc" becomes "0". Unlike the delayed
    // mux values, a channel list longer than four, as in the next row, is kept whole.
    QTest::newRow("receive list short") << "rxChannelsStr" << QVariant(QStringList{"5", "abc"})
                                        << QVariant(QStringList{"5", "0", "0", "0"});
    QTest::newRow("transmit list long") << "txChannelsStr" << QVariant(QStringList{"1", "2", "3", "4", "5"})
                                        << QVariant(QStringList{"1", "2", "3", "4", "5"});
    // The value passes through a float, so what comes back is the double nearest to 118.1f and not
    // 118.1 itself.
    QTest::newRow("frequency narrowed") << "radioFrequency" << QVariant(118.1) << QVariant(double(118.1f));
}

void TestZurvRadioStation::storedProperties()
{
    QFETCH(QString, name);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    ZURVRadioStation s;
    QVERIFY(s.setProperty(qPrintable(name), written));
    QCOMPARE(s.property(qPrintable(name)), read);
    if (name == "rxPriority")
        QCOMPARE(s.rxButton()->priority(), read.toInt());
}

void TestZurvRadioStation::devices()
{
    ZURVRadioStation s;
    // Reads the device of main and of BSS together, because the PTT device has to reach both.
    auto pttDevices = [&s] { return qMakePair(s.mainButton()->vexa(), s.bssButton()->vexa()); };

    // One entry gives its number, several give 7777 in place of a device number, and an empty list
    // gives -1.
    s.setVexaPttList({"12"});
    QCOMPARE(pttDevices(), qMakePair(12, 12));
    s.setVexaPttList({"12", "13"});
    QCOMPARE(pttDevices(), qMakePair(7777, 7777));
    s.setVexaPttList({});
    QCOMPARE(pttDevices(), qMakePair(-1, -1));
    // An entry that is no number names no device (not device 0).
    s.setVexaPttList({"pedal"});
    QCOMPARE(pttDevices(), qMakePair(-1, -1));
    s.setVexaPttList({"12"});
    // The last write decides: vexaPtt replaces the 12 from the list, and the next list write
    // replaces the 5 again.
    s.setVexaPtt(5);
    QCOMPARE(pttDevices(), qMakePair(5, 5));
    s.setVexaPttList({"13"}); // the list wins whatever vexaPtt holds
    QCOMPARE(pttDevices(), qMakePair(13, 13));
    // Writing -1 is stored but does not clear the device: the sub-buttons stay with 13, the entry
    // of the list.
    s.setVexaPtt(-1);
    QCOMPARE(s.vexaPtt(), -1);
    QCOMPARE(pttDevices(), qMakePair(13, 13));

    // The listener belongs to receive and the talker to transmit. Main and BSS keep their PTT
    // device and carry these two as extra devices.
    s.setVexaListener(3);
    s.setVexaTalker(4);
    QCOMPARE(s.rxButton()->vexa(), 3);
    QCOMPARE(s.txButton()->vexa(), 4);
    for (ZURVRadioButtonBase *b : {static_cast<ZURVRadioButtonBase *>(s.mainButton()),
                                   static_cast<ZURVRadioButtonBase *>(s.bssButton())}) {
        QCOMPARE(b->extraListener().id, 3);
        QCOMPARE(b->extraTalker().id, 4);
    }

    // The icon comes from the device name: "Headset_#1" leads to headset.png, so the number part
    // is dropped and the rest is in lower case. Main has device 13 from the list above and so
    // shows the pedal.
    const QMap<int, QString> info{{3, "Headset_#1"}, {4, "Handset_#2"}, {13, "PTT_pedal_interface_#1"}};
    s.setVexaChannelsInfo(info);
    for (ZURVRadioButtonBase *b : {static_cast<ZURVRadioButtonBase *>(s.rxButton()),
                                   static_cast<ZURVRadioButtonBase *>(s.txButton()),
                                   static_cast<ZURVRadioButtonBase *>(s.mainButton()),
                                   static_cast<ZURVRadioButtonBase *>(s.bssButton())})
        QCOMPARE(b->vexaChannelsInfo(), info);
    QCOMPARE(s.rxButton()->deviceIcon(), QString(":/icons/vexa/headset.png"));
    QCOMPARE(s.mainButton()->deviceIcon(), QString(":/icons/vexa/ptt_pedal_interface.png"));

    // The first map is for the listening side, the second for the talking side; the key is the
    // device number passed on to the sub-button.
    s.setMuxedVexaChannels({{3, "Headset_#1"}}, {{4, "Handset_#2"}});
    QCOMPARE(s.rxButton()->muxedVexa(), 3);
    QCOMPARE(s.txButton()->muxedVexa(), 4);

    s.setDisplayVexasAtIdle(false);
    for (ZURVRadioButtonBase *b : s.findChildren<ZURVRadioButtonBase *>())
        QVERIFY(!b->displayVexasAtIdle);
}

// Entries have the form "channel:button" and are separated by commas. "entries" counts what the
// table keeps, whatever channel is asked for.
void TestZurvRadioStation::pttButtonList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("channel");
    QTest::addColumn<QVector<uchar>>("buttons");
    QTest::addColumn<int>("entries");
    // The buttons of a channel come back with the last entry first: "3:1,3:2" gives 2, then 1.
    QTest::newRow("two channels") << "3:1,3:2,5:4" << 3u << QVector<uchar>{2, 1} << 3;
    QTest::newRow("second channel") << "3:1,3:2,5:4" << 5u << QVector<uchar>{4} << 3;
    // An entry without a button stands for button 0. Empty sections are skipped, so in the next
    // row ":5" reads as channel 5 without a button.
    QTest::newRow("channel only") << "7" << 7u << QVector<uchar>{0} << 1;
    QTest::newRow("empty channel section skipped") << ":5" << 5u << QVector<uchar>{0} << 1;
    // An entry whose channel is 0 or no number is dropped, as is the empty text after the last
    // comma. The table ends up empty, but the station keeps the text.
    QTest::newRow("no channel") << "abc,0:3," << 0u << QVector<uchar>{} << 0;
    QTest::newRow("channel 0 dropped") << "0:1" << 0u << QVector<uchar>{} << 0;
    // The button number is cut to one byte: 300 - 256 = 44.
    QTest::newRow("low byte of the button") << "3:300" << 3u << QVector<uchar>{44} << 1;
    QTest::newRow("unknown channel") << "3:1" << 4u << QVector<uchar>{} << 1;
}

void TestZurvRadioStation::pttButtonList()
{
    QFETCH(QString, text);
    QFETCH(uint, channel);
    QFETCH(QVector<uchar>, buttons);
    QFETCH(int, entries);
    ZURVRadioStation s;
    s.setVexaPttButtonList(text);
    QCOMPARE(s.vexaPttButtonList(), text); // stored as written
    QCOMPARE(s.vexaPttButtonList(channel), buttons);
    // The station does not tell the number of entries, so the same text goes through a table of
    // its own.
    ZURVPttButtonTable table;
    table.setText(text);
    QCOMPARE(table.size(), entries);
}

void TestZurvRadioStation::pttButtonListRewrite()
{
    ZURVRadioStation s;
    s.setVexaPttButtonList("0:1,9:3,9:4");
    // Writing through the channel overload rebuilds the text from the table: the entry for channel
    // 0 disappears, and the channels come in ascending order, so 5 stands before 9.
    s.setVexaPttButtonList(5u, QVector<uchar>{1, 2});
    QCOMPARE(s.vexaPttButtonList(5u), (QVector<uchar>{2, 1}));
    QCOMPARE(s.vexaPttButtonList(), QString("5:1,5:2,9:3,9:4"));
    // An empty button list removes the channel from the table and from the text.
    s.setVexaPttButtonList(9u, QVector<uchar>{});
    QCOMPARE(s.vexaPttButtonList(), QString("5:1,5:2"));

    // The rewritten text reads back to the same table, in the same order (copy and paste).
    ZURVRadioStation copy;
    s.cloneTo(&copy);
    QCOMPARE(copy.vexaPttButtonList(5u), (QVector<uchar>{2, 1}));
}

void TestZurvRadioStation::conferenceModeKeepsConfiguredKind()
{
    // buttonKind() returns the last kind written, effectiveButtonKind() the one in force. The
    // first call fixes the effective kind; the second changes the configuration alone.
    ZURVRadioStation s;
    s.setButtonKind(ZURVRadioStation::FixationKind);
    s.setButtonKind(ZURVRadioStation::NoFixationKind);
    QCOMPARE(s.buttonKind(), ZURVRadioStation::NoFixationKind);
    QCOMPARE(s.effectiveButtonKind(), ZURVRadioStation::FixationKind); // the first kind decides

    ZURVRadioStation m;
    m.setButtonKind(ZURVRadioStation::NoFixationKind);
    m.setRadioPttWidth(60);
    // Conference mode lays its own values over the station: latching kind, no devices shown at
    // idle and no fixed PTT width. The kind must not be written into the configuration, or it
    // would be saved and copied with the station.
    m.setConferenceMode(true);
    QCOMPARE(m.effectiveButtonKind(), ZURVRadioStation::FixationKind);
    QCOMPARE(m.buttonKind(), ZURVRadioStation::NoFixationKind); // the configuration is untouched
    QCOMPARE(m.property("confmode"), QVariant(true));
    QVERIFY(!m.displayVexasAtIdle());
    QCOMPARE(m.radioPttWidth(), -1);

    // A copy of a station in conference mode carries the configured kind, not the mode's.
    ZURVRadioStation copy;
    m.cloneTo(&copy);
    QVERIFY(!copy.conferenceMode());
    QCOMPARE(copy.buttonKind(), ZURVRadioStation::NoFixationKind);
    QCOMPARE(copy.effectiveButtonKind(), ZURVRadioStation::NoFixationKind);

    // Leaving the mode must bring back the effective kind that was in force before it.
    m.setConferenceMode(false);
    QCOMPARE(m.effectiveButtonKind(), ZURVRadioStation::NoFixationKind);
    QCOMPARE(m.property("confmode"), QVariant(false));

    m.setConfOn(true);
    QCOMPARE(m.property("confon"), QVariant(true));
}

void TestZurvRadioStation::cloneCopiesConfigurationOnly()
{
    ZURVRadioStation source;
    // QVariantMap is sorted by key, so the values are written in alphabetical order and not as
    // listed. vexaPtt thus comes before vexaPttList, and the list has the last word on the PTT
    // device.
    const QVariantMap configuration{
        {"buttonID", "RAD-1"}, {"channelID2", 9u}, {"rxChannelsStr", QStringList{"7", "9", "11", "0"}},
        {"txChannelsStr", QStringList{"7", "9", "12", "0"}}, {"vexaListener", 3}, {"vexaTalker", 4},
        {"vexaPtt", 6}, {"vexaPlayVolume", 5.5}, {"vexaTalkVolume", -3.0}, {"pttPriority", 7}, {"rxPriority", 1},
        {"rxPreventOff", true}, {"rxPreventOffLocal", true}, {"txHoldToActivate", true},
        {"bssHoldToActivate", true}, {"rxActivateWithTx", false}, {"showSessionlessVad", false},
        {"excludeFromShortdoc", true}, {"excludeFromVolume", true}, {"excludeFromSplit", true},
        {"excludeFromGlobalHeadset", true}, {"volumeAdjustAllowed", false}, {"vexaPttList", QStringList{"12", "13"}},
        {"vexaPttButtonList", "3:1,3:2"}, {"dependentList", QStringList{"RAD-2"}}, {"radioGroupID", 4},
        {"radioPttWidth", 70}, {"buttonKind", int(ZURVRadioStation::FixationKind)}, {"selcal", true},
        {"reserveSwitch", true}, {"standbySwitch", true}, {"bssAllowPreferredTxSelection", true},
        {"carrierSpacing", true}, {"pttOnAllChannels", false}, {"rteModeNormal", 2}, {"rteModeSelcal", 3},
        {"radioFrequency", 121.5}, {"radioFrequencyInit", true}, {"radioFrequencyChangeAllowed", true},
        {"radioTitle", "ТНГ"}, {"sendBearing", true}, {"bearingAddress", "10.1.1.1"},
        {"rxDelayedMuxValuesStr", QStringList{"1", "2", "3", "4"}}};
    for (auto it = configuration.cbegin(); it != configuration.cend(); ++it)
        QVERIFY2(source.setProperty(qPrintable(it.key()), it.value()), qPrintable(it.key()));
    QFont font = source.font();
    font.setPixelSize(17);
    source.setFont(font);
    source.resize(333, 77);
    // These three are run-time state, set on the source so that the checks at the end can tell a
    // copied state from a default one.
    source.setLogicState(ZURV::LogicS);
    source.toggleRetranslateMode(true);
    source.setInvalid(true);

    ZURVRadioStation target;
    source.cloneTo(&target);
    source.cloneTo(nullptr); // nothing happens

    const QStringList notCopied{"buttonID", "channelID2", "channelID3", "channelID4", "vexaPtt", "designerMode"};
    const QMetaObject *meta = source.metaObject();
    // Walks over the station's declared properties and not over the map above, so a new property
    // is checked without a change here. One that is meant to stay behind must be added to
    // notCopied; it is then compared with a fresh station's default.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (notCopied.contains(p.name()))
            QCOMPARE(target.property(p.name()), ZURVRadioStation().property(p.name()));
        else
            QVERIFY2(target.property(p.name()) == source.property(p.name()), p.name());
    }
    // Size and font are QWidget properties below propertyOffset(), so the loop does not reach
    // them.
    QCOMPARE(target.size(), QSize(333, 77));
    QCOMPARE(target.font().pixelSize(), 17);
    QCOMPARE(target.mainButton()->vexa(), 7777); // from the list, not from vexaPtt
    // Run-time state stays behind.
    QCOMPARE(target.logicState(), ZURV::LogicNone);
    QCOMPARE(int(target.retranslateMode()), 0);
    QVERIFY(!target.invalid());
}

void TestZurvRadioStation::retransmissionAndRadioToTelephone()
{
    ZURVRadioStation s;
    QSignalSpy retranslate(&s, &ZURVRadioStation::retranslateChanged);
    QSignalSpy radioToTel(&s, &ZURVRadioStation::radioToTelChanged);

    // From off, true switches to mode 3 and false to mode 1. From any other mode the argument does
    // not matter and the result is 0.
    s.toggleRetranslateMode(true);
    QCOMPARE(int(s.rxButton()->retranslateMode), 3);
    QCOMPARE(int(s.txButton()->retranslateMode), 3);
    s.toggleRetranslateMode(false); // any mode toggles off
    QCOMPARE(int(s.retranslateMode()), 0);
    s.toggleRetranslateMode(false);
    QCOMPARE(int(s.txButton()->retranslateMode), 1);
    s.cancelRetranslateMode();
    s.cancelRetranslateMode(); // already off: no signal
    QCOMPARE(retranslate.count(), 4);
    // The signal carries the new mode first, then the old one. Four changes give four signals; the
    // second cancel finds the mode already off and adds none.
    const QList<QPair<int, int>> expected{{3, 0}, {0, 3}, {1, 0}, {0, 1}};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(qMakePair(retranslate.at(i).at(0).toInt(), retranslate.at(i).at(1).toInt()), expected.at(i));

    // The same rule in simpler form: the toggle and the first cancel are reported, the repeated
    // cancel is not. The single flag set below reaches both sub-buttons without a signal.
    s.toggleRadioToTel();
    QVERIFY(s.rxButton()->radioToTel);
    s.cancelRadioToTelMode();
    s.cancelRadioToTelMode();
    QVERIFY(!s.rxButton()->radioToTel);
    QCOMPARE(radioToTel.count(), 2);
    QCOMPARE(radioToTel.at(0).at(0).toBool(), true);
    QCOMPARE(radioToTel.at(1).at(0).toBool(), false);

    s.setRadioToTelSingle(true);
    QVERIFY(s.rxButton()->radioToTelSingle && s.txButton()->radioToTelSingle);
    QCOMPARE(radioToTel.count(), 2);
}

// The kind is 1 for momentary, 0 for latching and -1 for undefined; -2 is used in this test alone
// and skips the call.
void TestZurvRadioStation::mainPress_data()
{
    QTest::addColumn<bool>("pressable");
    QTest::addColumn<int>("kind"); // -2: no kind applied
    QTest::addColumn<bool>("pttSwitch");
    QTest::addColumn<QStringList>("emitted");
    // Qt emits released() before clicked() at the end of a press, and the station keeps that
    // order.
    const QStringList ordinary{"pressedRadioMain", "releasedRadioMain", "clickedRadioMain"};
    QTest::newRow("pressable, momentary") << true << 1 << false << ordinary;
    QTest::newRow("pressable, latching") << true << 0 << false << ordinary;
    QTest::newRow("pressable, no kind") << true << -2 << false << ordinary;
    // In PTT-switch mode the same three steps go out under the pttSwitch names, so a receiver can
    // tell the two uses apart.
    QTest::newRow("pressable, ptt switch")
        << true << 1 << true << QStringList{"pttSwitchPressed", "pttSwitchReleased", "pttSwitchClicked"};
    // Without pressable just one signal is left, and the kind picks it: a momentary station
    // reports the press, a latching one the click, and one without a defined kind stays silent.
    QTest::newRow("not pressable, momentary") << false << 1 << false << QStringList{"pressedRadioMain"};
    QTest::newRow("not pressable, momentary, ptt switch") << false << 1 << true << QStringList{"pttSwitchPressed"};
    QTest::newRow("not pressable, latching") << false << 0 << false << QStringList{"clickedRadioMain"};
    QTest::newRow("not pressable, latching, ptt switch") << false << 0 << true << QStringList{"pttSwitchClicked"};
    QTest::newRow("not pressable, no kind") << false << -2 << false << QStringList{};
    QTest::newRow("not pressable, undefined kind") << false << -1 << false << QStringList{};
}

void TestZurvRadioStation::mainPress()
{
    QFETCH(bool, pressable);
    QFETCH(int, kind);
    QFETCH(bool, pttSwitch);
    QFETCH(QStringList, emitted);
    Panel panel;
    ZURVRadioStation *s = panel.station;
    // A station without a channel is disabled, and a disabled widget gets no mouse clicks, so the
    // test would see nothing.
    s->setChannelID(7);
    if (kind != -2)
        s->setButtonKind(ZURVRadioStation::ZURVButtonKind(kind));
    s->setPttSwitch(pttSwitch);
    s->mainButton()->pressable = pressable;
    QVERIFY(s->isEnabled());
    // Created after the set-up, so the list contains what the click causes and nothing else.
    MainSignalLog log(s);
    QTest::mouseClick(s->mainButton(), Qt::LeftButton);
    QCOMPARE(log.names, emitted);
}

void TestZurvRadioStation::mainDragOutReleasesWithoutClick()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setChannelID(7);
    MainSignalLog log(s);
    ZURVRadioButtonMain *main = s->mainButton();
    QTest::mousePress(main, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // 50 pixels beyond the right edge, so both the move and the release happen outside. The
    // release is still reported, since a PTT must end when the finger lifts, but it does not count
    // as a click.
    sendMove(main, QPoint(main->width() + 50, 10), Qt::LeftButton);
    QVERIFY(main->isDown()); // sliding off does not end the PTT
    QTest::mouseRelease(main, Qt::LeftButton, Qt::NoModifier, QPoint(main->width() + 50, 10));
    QCOMPARE(log.names, (QStringList{"pressedRadioMain", "releasedRadioMain"}));
}

void TestZurvRadioStation::subButtonSignals()
{
    // Wider than the default panel, because restart and four standby choices are shown beside
    // main, receive and transmit.
    Panel panel(QSize(480, 64));
    ZURVRadioStation *s = panel.station;
    s->setRxChannels({7, 9, 11, 0});
    s->setTxChannels({7, 9, 12, 0});
    s->setStandbySwitch(true);
    s->setReserveSwitch(true);

    QSignalSpy standbyClicked(s, &ZURVRadioStation::radioStandbyClicked);
    QSignalSpy standbyPressed(s, &ZURVRadioStation::radioStandbyPressed);
    // Index 2 is choice 3. The signal carries the choice number and that choice's receive and
    // transmit channels, which differ here (11 and 12) so that a mix-up would show.
    QTest::mouseClick(s->standbyButtons().at(2), Qt::LeftButton);
    QCOMPARE(standbyClicked.count(), 1);
    QCOMPARE(standbyClicked.at(0), (QVariantList{3, 11u, 12u}));
    QCOMPARE(standbyPressed.count(), 1);
    QCOMPARE(standbyPressed.at(0), (QVariantList{3, 11u, 12u}));
    // The fourth choice has no channel (it is disabled); its signal carries zeros.
    QVERIFY(!s->standbyButtons().at(3)->isEnabled());
    // Emitted by hand, because a disabled sub-button does not react to the mouse. The spy's second
    // entry belongs to it.
    emit s->standbyButtons().at(3)->clicked();
    QCOMPARE(standbyClicked.at(1), (QVariantList{4, 0u, 0u}));

    QSignalSpy reserveClicked(s, &ZURVRadioStation::radioReserveClicked);
    QSignalSpy reservePressed(s, &ZURVRadioStation::radioReservePressed);
    // Both restart sub-buttons use one signal; its argument is false for main and true for
    // reserve.
    QTest::mouseClick(s->reserveMainButton(), Qt::LeftButton);
    QTest::mouseClick(s->reserveResButton(), Qt::LeftButton);
    QCOMPARE(reserveClicked.count(), 2);
    QCOMPARE(reserveClicked.at(0).at(0).toBool(), false);
    QCOMPARE(reserveClicked.at(1).at(0).toBool(), true);
    QCOMPARE(reservePressed.count(), 2);
    QCOMPARE(reservePressed.at(1).at(0).toBool(), true);

    QSignalSpy rx(s, &ZURVRadioStation::clickedRadioRx);
    QSignalSpy tx(s, &ZURVRadioStation::clickedRadioTx);
    QTest::mouseClick(s->rxButton(), Qt::LeftButton);
    QTest::mouseClick(s->txButton(), Qt::LeftButton);
    QCOMPARE(rx.count(), 1);
    QCOMPARE(tx.count(), 1);

    QSignalSpy power(s, &ZURVRadioStation::radioPowerSwitched);
    // The power sub-button is hidden in this layout and needs a hold to switch, so its signal is
    // emitted directly. The test covers the forwarding alone.
    emit s->powerButton()->powerSwitched(true);
    QCOMPARE(power.count(), 1);
    QCOMPARE(power.at(0).at(0).toBool(), true);

    QSignalSpy config(s, &ZURVRadioStation::clickedRadioConfig);
    // The configuration sub-button is shown only in conference mode, so the mode has to come
    // before the click.
    s->setConferenceMode(true);
    QTest::mouseClick(s->configButton(), Qt::LeftButton);
    QCOMPARE(config.count(), 1);
}

// -1 means no group, while 0 is a valid group number; a check for "greater than 0" would fail the
// second row.
void TestZurvRadioStation::bssSignalsNeedGroup_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("emitted");
    QTest::newRow("no group") << -1 << 0;
    QTest::newRow("group 0") << 0 << 1;
    QTest::newRow("group 2") << 2 << 1;
}

void TestZurvRadioStation::bssSignalsNeedGroup()
{
    QFETCH(int, group);
    QFETCH(int, emitted);
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setRadioGroupID(group);
    s->setBSSSwitch(true);
    QVERIFY(s->isEnabled()); // enabled in BSS mode without channels
    QSignalSpy switched(s, &ZURVRadioStation::radioBssSwitched);
    QSignalSpy priority(s, &ZURVRadioStation::radioBssSwitchedPriority);
    // BSS is off at first, so the click asks for true. Without a group the click still reaches the
    // sub-button, but the station does not pass it on.
    QTest::mouseClick(s->bssButton(), Qt::LeftButton);
    QCOMPARE(switched.count(), emitted);
    if (emitted)
        QCOMPARE(switched.at(0).at(0).toBool(), true);
    emit s->bssButton()->bssSwitchedPriority(true);
    QCOMPARE(priority.count(), emitted);
}

void TestZurvRadioStation::selcalFollowsTransmission()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setChannelID(7);
    s->setSelcal(true);
    QSignalSpy clicked(s, &ZURVRadioStation::radioSelcalClicked);
    QSignalSpy pressed(s, &ZURVRadioStation::radioSelcalPressed);
    QSignalSpy switched(s, &ZURVRadioStation::radioSelcalSwitched);

    // Not both sides transmitting: a press reaches the GUI only as pressed.
    QTest::mouseClick(s->selcalButton(), Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);

    // SELCAL becomes pressable when receive and transmit are both in LogicM. The states are set on
    // the sub-buttons directly, and updateSelcalState() then works out the result from both.
    s->rxButton()->setLogicState(ZURV::LogicM);
    s->txButton()->setLogicState(ZURV::LogicM);
    s->updateSelcalState();
    QVERIFY(s->selcalButton()->pressable);
    QTest::mouseClick(s->selcalButton(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    s->selcalButton()->setSelcalOn(true);
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toBool(), true);

    // The receive side leaves multiplexing while SELCAL is on: the GUI is asked to switch it off.
    s->rxButton()->setLogicState(ZURV::LogicWM);
    s->updateSelcalState();
    QVERIFY(!s->selcalButton()->pressable);
    // The second radioSelcalClicked() comes from the station and not from the mouse: losing the
    // condition while SELCAL is on sends the same request as a click. Once SELCAL is off, a
    // further update has nothing to ask for.
    QCOMPARE(clicked.count(), 2);
    s->selcalButton()->setSelcalOn(false);
    s->updateSelcalState();
    QCOMPARE(clicked.count(), 2);

    // The flag is kept by the station and handed to main, so both must show it.
    s->setSelcalInprogress(true);
    QVERIFY(s->selcalInprogress() && s->mainButton()->selcalInprogress);
}

void TestZurvRadioStation::forwardedSubButtonSignals()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    s->setChannelID(7);
    QSignalSpy alerting(s, &ZURVRadioStation::alertingChanged);
    QSignalSpy flashing(s, &ZURVRadioStation::flashingChanged);
    QSignalSpy log(s, &ZURVRadioStation::logmsg);
    s->rxButton()->setLogicState(ZURV::LogicS);
    s->rxButton()->setMediaOn(true, false, false);
    QCOMPARE(alerting.count(), 1);
    // The second argument names the side: true for receive, false for transmit, as the check after
    // the transmit part shows.
    QCOMPARE(alerting.at(0), (QVariantList{true, true}));
    QVERIFY(flashing.count() >= 1);
    QVERIFY(!log.isEmpty());
    // Log texts of the sub-buttons go out through the station; only the beginning is compared, so
    // the details after the bracket may change.
    QVERIFY(log.last().at(0).toString().startsWith("setMediaOn("));
    s->txButton()->setLogicState(ZURV::LogicS);
    s->txButton()->setMediaOn(true, false, false);
    QCOMPARE(alerting.last(), (QVariantList{true, false}));

    QSignalSpy stuck(s, &ZURVRadioStation::pttStuck);
    QSignalSpy stuckRelease(s, &ZURVRadioStation::pttStuckRelease);
    // The release time is the shorter one, so by the time the stuck signal arrives the release
    // signal must have come exactly once.
    s->setRadioPttStuckTime(40);
    s->setRadioPttStuckReleaseTime(20);
    s->mainButton()->setLogicState(ZURV::LogicM);
    QVERIFY(stuck.wait(2000));
    QCOMPARE(stuckRelease.count(), 1);
    // Leaving LogicM ends the supervision, so no further stuck signal disturbs the rest of the
    // test.
    s->mainButton()->setLogicState(ZURV::LogicNone);

    s->setRadioVoiceDetectFlashTimeout(1234);
    QCOMPARE(s->rxButton()->voiceDetectFlashTimeout(), 1234);
    QCOMPARE(s->txButton()->voiceDetectFlashTimeout(), 1234);
}

void TestZurvRadioStation::invalidMarksAreIndependent()
{
    ZURVRadioStation s;
    // Both marks are set and one is taken back: the other must survive on every sub-button.
    s.setInvalid(true);
    s.setInvalidHw(true);
    s.setInvalidHw(false);
    const QList<ZURVRadioButtonBase *> buttons = s.findChildren<ZURVRadioButtonBase *>();
    // Nine single sub-buttons plus four standby choices. A new sub-button changes this number.
    QCOMPARE(buttons.size(), 13);
    for (ZURVRadioButtonBase *b : buttons) {
        QVERIFY(b->invalid);
        QVERIFY(!b->invalidHw);
    }
    // An unchanged mark touches nothing, even a sub-button changed by hand.
    buttons.first()->invalid = false;
    s.setInvalid(true);
    QVERIFY(!buttons.first()->invalid);
}

void TestZurvRadioStation::enabledAndDesignerMode()
{
    Panel panel;
    ZURVRadioStation *s = panel.station;
    // Without a channel and outside the special modes the station is disabled; this is the base
    // state the rest of the test returns to.
    QVERIFY(!s->isEnabled()); // no channel
    QCOMPARE(s->channelID(), 0u);

    s->setDesignerMode(true);
    QVERIFY(s->isEnabled());
    // In designer mode a station without a channel reports the largest 32-bit value instead of 0.
    QCOMPARE(s->channelID(), 0xFFFFFFFFu);
    QCOMPARE(s->property("designerMode"), QVariant(true));
    QCOMPARE(int(s->changeGeometryMode()), 1);
    // Transparent sub-buttons let the mouse events through to the station below, which needs them
    // for selecting and dragging.
    for (QPushButton *b : s->findChildren<QPushButton *>())
        QVERIFY(b->testAttribute(Qt::WA_TransparentForMouseEvents));
    for (ZURVRadioButtonBase *b : s->findChildren<ZURVRadioButtonBase *>())
        QVERIFY(b->designerMode());

    // A press over a sub-button reaches the station: it asks to be selected and PTT stays silent.
    QSignalSpy selected(s, &ZURVRadioStation::selected);
    QSignalSpy geometry(s, &ZURVRadioStation::geometryChanged);
    QSignalSpy pressedMain(s, &ZURVRadioStation::pressedRadioMain);
    const QPoint overMain = s->mainButton()->geometry().center();
    // Asks Qt which widget is under the point, the way a real press would be routed. Sending the
    // press to the station below is justified by this check.
    QWidget *target = QApplication::widgetAt(s->mapToGlobal(overMain));
    QCOMPARE(target, static_cast<QWidget *>(s));
    QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, overMain);
    sendMove(s, overMain + QPoint(9, 0), Qt::LeftButton);
    QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, overMain + QPoint(9, 0));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(pressedMain.count(), 0);
    // The whole drag is reported once. The mouse moves 9 pixels, but the station ends at x = 8.
    QCOMPARE(geometry.count(), 1);
    QCOMPARE(s->pos(), QPoint(8, 0));

    s->setDesignerMode(false);
    QVERIFY(!s->isEnabled());
    QCOMPARE(int(s->changeGeometryMode()), 0);
    QVERIFY(!s->mainButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Other modes enable a station without channels too.
    s->setPowerSwitch(true);
    QVERIFY(s->isEnabled());
    s->setPowerSwitch(false);
    QVERIFY(!s->isEnabled());
    // Any channel is enough: here the second one is set while the first is still 0.
    s->setChannelID2(5);
    QVERIFY(s->isEnabled());
}

void TestZurvRadioStation::deletedOnlyInDesignerMode()
{
    int deletions = 0;
    {
        // The block ends the station's life before the count is read; a plain station must go
        // without the deleted() signal.
        ZURVRadioStation plain;
        connect(&plain, &ZURVRadioStation::deleted, this, [&] { ++deletions; });
    }
    QCOMPARE(deletions, 0);

    // Deleting through the editor menu.
    QWidget parent;
    parent.resize(400, 100);
    // The parent would delete the station at the end of the test. QPointer turns null when the
    // menu does it earlier, which is what the last checks wait for.
    QPointer<ZURVRadioStation> s = new ZURVRadioStation(&parent);
    s->setGeometry(0, 0, 300, 64);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    s->setDesignerMode(true);
    connect(s.data(), &ZURVRadioStation::deleted, this, [&] { ++deletions; });
    QStringList entries;
    // ShowContextMenu() blocks while the menu is open, so the action has to be queued before the
    // call; the timer then fires inside the menu's own event loop.
    QTimer::singleShot(0, [&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without an open menu the list of entries stays empty, and the comparison after the call
        // reports it.
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator())
                entries << a->text();
            if (a->text() == "&Удалить кнопку радиостанции")
                menu->setActiveAction(a);
        }
        // Return triggers the active action, which the loop has set to the delete entry. It also
        // closes the menu, so the blocked call can return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    s->ShowContextMenu(QPoint(5, 5));
    QCOMPARE(entries, (QStringList{"&Изменить размеры и расположение", "&Удалить кнопку радиостанции", "&Вырезать",
                                   "&Копировать"}));
    // Waits with the event loop running, since the station need not be gone at the moment the menu
    // call returns. The signal must have come once and not a second time during destruction.
    QTRY_VERIFY(s.isNull());
    QCOMPARE(deletions, 1);
}

void TestZurvRadioStation::sizeHintFollowsFixedPolicy()
{
    ZURVRadioStation s;
    s.resize(321, 71);
    // The qualified call skips the station's own sizeHint() and gives the value it is compared
    // with.
    const QSize generic = s.QWidget::sizeHint();
    QCOMPARE(s.sizeHint(), generic);
    // A fixed direction reports the current size as hint, so a layout keeps it; the other
    // direction stays with the generic hint. The directions are tested separately because they
    // must not influence each other.
    s.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QCOMPARE(s.sizeHint(), QSize(321, generic.height()));
    s.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QCOMPARE(s.sizeHint(), QSize(generic.width(), 71));
}

void TestZurvRadioStation::screenshots()
{
    // The directory can be set through the environment; otherwise it is made below the working
    // directory. mkpath() also creates missing parents and succeeds when the directory already
    // exists.
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    const QMap<int, QString> devices{{1, "Headset_#2"}, {2, "Handset_#1"}, {3, "PTT_pedal_interface_#1"},
                                     {-1, "Headset_#2"}, {-2, "Handset_#1"}, {-5, "PTT_pedal_interface_#1"}};
    // The common base of the shots. It runs before a shot's own set-up, so that the set-up can
    // change its values.
    auto configure = [&](ZURVRadioStation *s) {
        s->setRadioTitle("ТНГ");
        s->setRadioFrequency(118.25f);
        s->setChannelID(7);
        s->setVexaListener(1);
        s->setVexaTalker(2);
        s->setVexaPttList({"3"});
        s->setVexaChannelsInfo(devices);
    };
    // The caption serves twice: as the text above the picture and as the base of the file name, so
    // two shots must not share one.
    struct Shot {
        QString caption;
        QSize size;
        std::function<void(ZURVRadioStation *)> setUp;
    };
    const QList<Shot> shots = {
        {"idle", {300, 64}, [](ZURVRadioStation *) {}},
        {"in session, receiving", {300, 64},
         [](ZURVRadioStation *s) {
             // The station's state and the states of its sub-buttons are set separately: receive
             // is in LogicM with media on, while main and transmit are just in session.
             s->setLogicState(ZURV::LogicS);
             for (ZURVRadioButtonBase *b : {static_cast<ZURVRadioButtonBase *>(s->mainButton()),
                                            static_cast<ZURVRadioButtonBase *>(s->txButton())})
                 b->setLogicState(ZURV::LogicS);
             s->rxButton()->setLogicState(ZURV::LogicM);
             s->rxButton()->setMediaOn(true, false, false);
         }},
        {"transmitting (PTT)", {300, 64},
         [](ZURVRadioStation *s) {
             s->setPttAllowed(true);
             s->mainButton()->setLogicState(ZURV::LogicM);
             s->rxButton()->setLogicState(ZURV::LogicM);
             s->txButton()->setLogicState(ZURV::LogicM);
         }},
        {"listen only", {160, 64}, [](ZURVRadioStation *s) {
             // The mode decides which sub-button carries the title, so the title is written again
             // after the mode change. The power and best-signal shots do the same.
             s->setListenOnly(true);
             s->setRadioTitle("ТНГ");
         }},
        {"power switch", {160, 64}, [](ZURVRadioStation *s) {
             s->setPowerSwitch(true);
             s->setRadioTitle("ТНГ");
             s->powerButton()->setPowerOn(true);
         }},
        {"best signal", {160, 64}, [](ZURVRadioStation *s) {
             s->setRadioGroupID(2);
             s->setBSSSwitch(true);
             s->setRadioTitle("ТНГ");
         }},
        {"best signal on", {160, 64}, [](ZURVRadioStation *s) {
             s->setRadioGroupID(2);
             s->setBSSSwitch(true);
             s->setRadioTitle("ТНГ");
             ZURVSubButtonBase *bss = s->bssButton(); // as the GUI's channel objects hold it
             bss->setBssOn(true);
         }},
        {"PTT switch", {160, 64}, [](ZURVRadioStation *s) { s->setPttSwitch(true); }},
        {"selcal, restart, 3 channels", {420, 64},
         [](ZURVRadioStation *s) {
             s->setSelcal(true);
             s->setReserveSwitch(true);
             s->setStandbySwitch(true);
             s->setChannelID2(9);
             s->setChannelID3(11);
             s->setLogicState(ZURV::LogicS);
             s->setStandby(9, 0, false);
         }},
        {"conference mode", {200, 64}, [](ZURVRadioStation *s) { s->setConferenceMode(true); }},
        {"unavailable", {300, 64}, [](ZURVRadioStation *s) { s->setCalledStatus(1, 0); }},
        {"invalid", {300, 64}, [](ZURVRadioStation *s) {
             s->setInvalid(true);
             s->setInvalidHw(true);
         }},
        {"designer", {300, 64}, [](ZURVRadioStation *s) { s->setDesignerMode(true); }},
    };

    const int captionHeight = 16;
    int sheetWidth = 0;
    int sheetHeight = 6;
    // A first pass over the list gives the size of the sheet. The widest shot is 420, so the width
    // is 432; the 13 shots take 64 + 16 + 8 = 88 pixels each, which makes 6 + 13 * 88 = 1150 in
    // height.
    for (const Shot &shot : shots) {
        sheetWidth = std::max(sheetWidth, shot.size.width() + 12);
        sheetHeight += shot.size.height() + captionHeight + 8;
    }
    QImage sheet(sheetWidth, sheetHeight, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before anything is painted on it.
    sheet.fill(QColor(36, 38, 42));
    QPainter painter(&sheet);
    QFont captionFont = painter.font();
    captionFont.setPixelSize(11);
    painter.setFont(captionFont);
    painter.setPen(Qt::white);
    int y = 6;
    for (const Shot &shot : shots) {
        // Every shot gets a fresh window, which takes its station along at the end of the pass; no
        // state leaks into the next picture.
        QWidget window;
        window.setStyleSheet(QString::fromLatin1(panelStyle));
        auto *s = new ZURVRadioStation(&window);
        s->setGeometry(QRect(QPoint(0, 0), shot.size));
        window.resize(shot.size);
        QFont font = s->font();
        // A fixed pixel size makes the text size independent of the screen resolution. It is set
        // before the texts and modes, so that widths derived from the font start from the right
        // one.
        font.setPixelSize(12);
        s->setFont(font);
        configure(s);
        shot.setUp(s);
        window.show();
        // The picture is taken after the window has been exposed and pending events are handled;
        // earlier, layout and style might not be applied yet.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QImage image = s->grab().toImage();
        QVERIFY(!image.isNull());
        painter.drawText(QRect(6, y, sheetWidth - 12, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, shot.caption);
        painter.drawImage(6, y + captionHeight, image);
        QString file = shot.caption;
        // Runs of other characters become one dash, at the end too: "transmitting (PTT)" is saved
        // as radiostation-transmitting-PTT-.png.
        file.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        QVERIFY(image.save(dir + "/radiostation-" + file + ".png"));
        // Has to advance by the same amount that the first pass added per shot, or the last
        // pictures would fall off the sheet.
        y += shot.size.height() + captionHeight + 8;
    }
    // Painting must be finished before the image is saved, so that everything drawn has reached
    // it.
    painter.end();
    const QString file = dir + "/radiostation-states.png";
    QVERIFY2(sheet.save(file), qPrintable(file));
}

// Supplies main() for the test class. The moc output is included because the Q_OBJECT class is
// defined in this .cpp.
ZEDI_TEST_MAIN(TestZurvRadioStation)
#include "tst_zurvradiostation.moc"

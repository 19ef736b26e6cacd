// Page container in operator use: pages present at set-up, page alerting, flashing,
// missed-call marks and hidden pages.
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiostationed137.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradiostationggs.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvtabbar.h"
#include "zurvtabwidget.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

namespace {

// Tab text colours are compared with this for equality, so it must match the colour of an alerting
// page's tab to the last unit.
const QColor alertColour(221, 221, 0);

// Steps of page visibility changes: page index, visible.
using Steps = QList<QPair<int, bool>>;

// A container with one page per title, shown and set up as the form loader leaves it.
struct Panel {
    // The window lives in the struct by value and owns the container as its child, which in turn
    // owns the pages. Nothing here is deleted by hand.
    QWidget window;
    ZURVTabWidget *tabs;

    explicit Panel(const QStringList &titles)
    {
        // No events are processed in the constructor, so a test can still put widgets on the pages
        // before the set-up runs.
        tabs = new ZURVTabWidget(&window);
        for (const QString &title : titles)
            tabs->addTab(new QWidget, title);
        window.resize(640, 400);
        tabs->resize(640, 400);
    }
    template <typename W>
    W *add(int page)
    {
        // The page itself becomes the direct parent. Container set-up wires only such direct
        // children, and only those that exist when it runs, so call this before setUp() unless the
        // test wants an unwired widget.
        return new W(tabs->widget(page));
    }
    void setUp()
    {
        // Set-up waits for the event loop: showing the window and processing events once is what
        // fills the page list and connects the widgets.
        window.show();
        QCoreApplication::processEvents();
    }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    // The colour a tab text shows (a tab never coloured shows the normal one).
    QColor colour(int position) const
    {
        // The argument is a tab position, not a page index; the two part as soon as an earlier
        // page is hidden. An unset colour comes back invalid, hence the fallback to the palette.
        const QColor set = tabs->tabBar()->tabTextColor(position);
        return set.isValid() ? set : normal();
    }
    QColor normal() const { return tabs->palette().color(QPalette::ButtonText); }
    bool hasIcon(int position) const { return !tabs->tabIcon(position).isNull(); }
};

// Makes a station of any kind alert (or stop) through its receive sub-button.
void setStationAlerting(QWidget *station, bool on)
{
    // The three station kinds have separate receive buttons with different setMediaOn signatures,
    // so the kind is found by cast. A widget of another kind is left alone.
    if (auto *s = qobject_cast<ZURVRadioStation *>(station)) {
        s->rxButton()->setLogicState(ZURV::LogicS);
        s->rxButton()->setMediaOn(on, false, false);
    } else if (auto *g = qobject_cast<ZURVRadioStationGgs *>(station)) {
        g->rxButton()->setLogicState(ZURV::LogicM); // voice shows only when multiplexed
        g->rxButton()->setMediaOn(on, false);
    } else if (auto *e = qobject_cast<ZURVRadioStationEd137 *>(station)) {
        e->rxButton()->setLogicState(ZURV::LogicS);
        e->rxButton()->setMediaOn(on, false, false);
    }
}

} // namespace

// QtTest runs the slots in declared order, but each test builds its own Panel, so no marks, counts
// or timers pass from one to the next. A slot ending in _data supplies the rows for the test it is
// named after.
class TestZurvTabWidget : public QObject
{
    Q_OBJECT
private slots:
    void setUpKeepsPagesPresentThen();
    void designerModeBeforeSetUpLeavesNoPages();
    void alertingCallButtonsCountInTitle();
    void alertingStationFlashesWithoutTitle_data();
    void alertingStationFlashesWithoutTitle();
    void alertingOffWithoutOnLeavesPageIdle();
    void flashAlternatesEvery300ms();
    void missedCallMarkCountsNotices();
    void ignoresWidgetsNotDirectlyOnAPage();
    void hidingAndShowingPages_data();
    void hidingAndShowingPages();
    void marksStayWithTheirPageWhileTabsAreHidden();
    void currentTabChangedCarriesTitle();
};

void TestZurvTabWidget::setUpKeepsPagesPresentThen()
{
    Panel p({"Alpha", "Bravo", "Charlie"});
    QCOMPARE(p.tabs->tabsCount(), 0); // nothing before the event loop turns
    p.setUp();
    QCOMPARE(p.tabs->tabsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(p.tabs->tab(i), p.tabs->widget(i));
        QCOMPARE(p.tabs->tabTitle(i), p.tabs->tabText(i));
        QVERIFY(p.tabs->isTabVisible(i));
        // Set-up also stores the title on the page as a dynamic property. Without it property()
        // would return an invalid value, whose text is empty.
        QCOMPARE(p.tabs->widget(i)->property("tabTitle").toString(), p.tabs->tabText(i));
    }
    // Three pages make 0 to 2 the valid indexes, so 3 and -1 are the nearest misses on either
    // side. Lookups there yield null, an empty title or false.
    QCOMPARE(p.tabs->tab(3), nullptr);
    QCOMPARE(p.tabs->tab(-1), nullptr);
    QCOMPARE(p.tabs->tabTitle(3), QString(""));
    QCOMPARE(p.tabs->tabTitle(-1), QString(""));
    QVERIFY(!p.tabs->isTabVisible(3));

    // A page added later is no page of the set-up: not counted, its widgets unwired.
    p.tabs->addTab(new QWidget, "Delta");
    // The Qt tab widget knows page 3 although tabsCount() stays at 3, so the button gets a real
    // parent page and only the missing wiring keeps its alert from showing.
    auto *late = p.add<ZURVButton>(3);
    late->setAlerting(true);
    QCOMPARE(p.tabs->tabsCount(), 3);
    QCOMPARE(p.tabs->tabText(3), QString("Delta"));
    QCOMPARE(p.colour(3), p.normal());
}

void TestZurvTabWidget::designerModeBeforeSetUpLeavesNoPages()
{
    Panel p({"Alpha", "Bravo"});
    // This button stands on its page before the set-up, so a normal set-up would have wired it.
    // The alert at the end can therefore tell whether pages were taken in.
    auto *button = p.add<ZURVButton>(0);
    p.tabs->setDesignerMode(true);
    p.setUp();
    QCOMPARE(p.tabs->tabsCount(), 0);
    QCOMPARE(p.tabs->tab(0), nullptr);
    // Leaving designer mode does not make up for the skipped set-up: the page list stays empty and
    // the alert below leaves the title as it was.
    p.tabs->setDesignerMode(false);
    button->setAlerting(true);
    QCOMPARE(p.tabs->tabText(0), QString("Alpha"));
}

void TestZurvTabWidget::alertingCallButtonsCountInTitle()
{
    Panel p({"Alpha", "Bravo"});
    auto *first = p.add<ZURVButton>(0);
    auto *second = p.add<ZURVButton>(0);
    p.setUp();

    first->setAlerting(true);
    // The suffix is the number of alerting call buttons on the page, so the title runs through *1,
    // *2, *1 and then loses the suffix at 0.
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha *1", "Bravo"}));
    // No events are processed between the alert and this check, so the first alert has to colour
    // the tab at once and not at the first timer tick.
    QCOMPARE(p.colour(0), alertColour);
    second->setAlerting(true);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha *2", "Bravo"}));
    first->setAlerting(false);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha *1", "Bravo"}));
    QVERIFY(p.colour(0) == alertColour || p.colour(0) == p.normal()); // still flashing
    second->setAlerting(false);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Bravo"}));
    QCOMPARE(p.colour(0), p.normal());
    // The flashing has stopped: the colour stays.
    QTest::qWait(350);
    // The wait of 350 ms is longer than one flash interval of 300 ms, so a timer left running
    // would have fired and recoloured the tab by now.
    QCOMPARE(p.colour(0), p.normal());
}

void TestZurvTabWidget::alertingStationFlashesWithoutTitle_data()
{
    // The column holds a class name as text, because a test table cannot hold the widget: its
    // parent page does not exist until the test has built the panel.
    QTest::addColumn<QString>("kind");
    QTest::newRow("radio station") << "ZURVRadioStation";
    QTest::newRow("training-intercom station") << "ZURVRadioStationGgs";
    QTest::newRow("ED-137 station") << "ZURVRadioStationEd137";
}

void TestZurvTabWidget::alertingStationFlashesWithoutTitle()
{
    QFETCH(QString, kind);
    Panel p({"Alpha", "Bravo"});
    QWidget *station = nullptr;
    if (kind == "ZURVRadioStation")
        station = p.add<ZURVRadioStation>(1);
    else if (kind == "ZURVRadioStationGgs")
        station = p.add<ZURVRadioStationGgs>(1);
    else
        station = p.add<ZURVRadioStationEd137>(1);
    // A call button shares the page with the station, to show that the page's colour depends on
    // both while the number in the title depends on the call button alone.
    auto *button = p.add<ZURVButton>(1);
    p.setUp();

    setStationAlerting(station, true);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Bravo"}));
    QCOMPARE(p.colour(1), alertColour);
    QCOMPARE(p.colour(0), p.normal());

    // A call button alerting beside it counts; the station never does.
    button->setAlerting(true);
    QCOMPARE(p.tabs->tabText(1), QString("Bravo *1"));
    button->setAlerting(false);
    QCOMPARE(p.tabs->tabText(1), QString("Bravo"));
    QVERIFY(p.colour(1) == alertColour || p.colour(1) == p.normal()); // the station still alerts

    setStationAlerting(station, false);
    // With the last alerting widget quiet, the normal colour has to return immediately, whichever
    // half of the flash was showing.
    QCOMPARE(p.colour(1), p.normal());
    QCOMPARE(p.tabs->tabText(1), QString("Bravo"));
}

void TestZurvTabWidget::alertingOffWithoutOnLeavesPageIdle()
{
    Panel p({"Alpha"});
    auto *button = p.add<ZURVButton>(0);
    p.setUp();
    // Emitting the signal by hand delivers the end of an alert that never began, twice over. A
    // counter without a floor would stand at -2, and the real alert below would bring it to -1
    // instead of 1.
    emit button->alertingChanged(false, false);
    emit button->alertingChanged(false, false);
    QCOMPARE(p.tabs->tabText(0), QString("Alpha"));
    QCOMPARE(p.colour(0), p.normal());
    // The count stayed at 0: one alert shows one button, one end ends it.
    button->setAlerting(true);
    QCOMPARE(p.tabs->tabText(0), QString("Alpha *1"));
    button->setAlerting(false);
    QCOMPARE(p.tabs->tabText(0), QString("Alpha"));
    QCOMPARE(p.colour(0), p.normal());
}

void TestZurvTabWidget::flashAlternatesEvery300ms()
{
    Panel p({"Alpha", "Bravo"});
    auto *button = p.add<ZURVButton>(1);
    p.setUp();
    QTimer *flash = nullptr;
    // The flash timer is reached through its dynamic property pageIndex, as the container offers
    // no accessor in use here. A timer without that property returns an invalid value, which does
    // not equal 1.
    for (QTimer *timer : p.tabs->findChildren<QTimer *>()) {
        if (timer->property("pageIndex") == QVariant(1))
            flash = timer;
    }
    // QVERIFY leaves the test on failure, so the pointer is not dereferenced when no timer was
    // found.
    QVERIFY(flash);
    QVERIFY(!flash->isActive());

    button->setAlerting(true);
    QCOMPARE(p.colour(1), alertColour);
    QVERIFY(flash->isActive());
    QCOMPARE(flash->interval(), 300);
    QElapsedTimer clock;
    clock.start();
    // The QTRY macros keep the event loop turning while they wait; without it the timer could not
    // fire.
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(1), p.normal(), TestSupport::ScaledMs(1000));
    // The lower bound is 250 and not 300 because a coarse Qt timer may fire up to 5 percent early,
    // at 285 ms, and the clock starts a little after the timer does.
    QVERIFY2(clock.elapsed() >= 250, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(1), alertColour, TestSupport::ScaledMs(1000));
    QCOMPARE(p.colour(0), p.normal());
    button->setAlerting(false);
    QVERIFY(!flash->isActive());
}

void TestZurvTabWidget::missedCallMarkCountsNotices()
{
    Panel p({"Alpha", "Bravo"});
    auto *first = p.add<ZURVButton>(0);
    auto *second = p.add<ZURVButton>(0);
    p.setUp();

    // The icon stands as long as at least one button has a notice. Here the buttons with notices
    // number one, two, one and none, and the icon goes only at the last step.
    first->setMissedCallsCount(1);
    QVERIFY(p.hasIcon(0));
    QVERIFY(!p.hasIcon(1));
    second->setMissedCallsCount(2);
    first->setMissedCallsCount(0);
    QVERIFY(p.hasIcon(0)); // one notice still stands
    second->setMissedCallsCount(0);
    QVERIFY(!p.hasIcon(0));
    emit second->missedCallsChanged(false); // a third "false" keeps the counter at 0
    QVERIFY(!p.hasIcon(0));
    // A counter that had sunk to -1 on the extra false would reach only 0 here and show no icon,
    // so this call proves the floor.
    first->setMissedCallsCount(1);
    QVERIFY(p.hasIcon(0));
    first->setMissedCallsCount(0);
    QVERIFY(!p.hasIcon(0));
}

void TestZurvTabWidget::ignoresWidgetsNotDirectlyOnAPage()
{
    Panel p({"Alpha"});
    // The group puts one level between page and button, making the button a grandchild of the
    // page. It exists before set-up, so its depth and not its timing is the reason it is ignored.
    auto *group = new QWidget(p.tabs->widget(0));
    auto *nested = new ZURVButton(group);
    p.setUp();
    nested->setAlerting(true);
    nested->setMissedCallsCount(1);
    QCOMPARE(p.tabs->tabText(0), QString("Alpha"));
    QCOMPARE(p.colour(0), p.normal());
    QVERIFY(!p.hasIcon(0));
}

void TestZurvTabWidget::hidingAndShowingPages_data()
{
    QTest::addColumn<Steps>("steps");
    // Expected tab texts from left to right, once all steps of the row have been applied.
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("hide 1 and 2") << Steps{{1, false}, {2, false}} << QStringList{"P0", "P3"};
    // Page 2 has to land behind its nearest visible predecessor. Page 1 is hidden, so that is page
    // 0, and the tab goes to position 1, before P3.
    QTest::newRow("show 2 again between") << Steps{{1, false}, {2, false}, {2, true}}
                                          << QStringList{"P0", "P2", "P3"};
    QTest::newRow("show 0 with no visible predecessor")
        << Steps{{0, false}, {1, false}, {0, true}} << QStringList{"P0", "P2", "P3"};
    // The only predecessor of page 1 is hidden as well, so it takes position 0.
    QTest::newRow("show 1 after hidden 0 goes first") << Steps{{0, false}, {1, false}, {1, true}}
                                                      << QStringList{"P1", "P2", "P3"};
    QTest::newRow("show a visible page again") << Steps{{2, true}} << QStringList{"P0", "P1", "P2", "P3"};
    QTest::newRow("hide twice") << Steps{{3, false}, {3, false}} << QStringList{"P0", "P1", "P2"};
    QTest::newRow("out of range") << Steps{{4, false}, {-1, false}} << QStringList{"P0", "P1", "P2", "P3"};
}

void TestZurvTabWidget::hidingAndShowingPages()
{
    // The alias is needed by the macro: the comma inside the pair type would otherwise split the
    // argument in two.
    QFETCH(Steps, steps);
    QFETCH(QStringList, tabs);
    Panel p({"P0", "P1", "P2", "P3"});
    p.setUp();
    for (const auto &step : steps)
        p.tabs->setTabVisible(step.first, step.second);
    QCOMPARE(p.tabTexts(), tabs);
    // The page list still addresses every page present at set-up.
    QCOMPARE(p.tabs->tabsCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // The loop index is a page index and covers hidden pages too, whereas tabTexts() walks the
        // tab positions that remain. After hiding 1 and 2, count() is 2 but tabsCount() is still
        // 4.
        QCOMPARE(p.tabs->tabTitle(i), QString("P%1").arg(i));
        QCOMPARE(p.tabs->isTabVisible(i), tabs.contains(QString("P%1").arg(i)));
    }
    QCOMPARE(p.tabs->tab(4), nullptr);
}

void TestZurvTabWidget::marksStayWithTheirPageWhileTabsAreHidden()
{
    Panel p({"Alpha", "Bravo", "Charlie"});
    auto *onBravo = p.add<ZURVButton>(1);
    auto *onCharlie = p.add<ZURVButton>(2);
    auto *stationOnCharlie = p.add<ZURVRadioStation>(2);
    p.setUp();

    // Bravo hidden: Charlie now sits at tab position 1.
    p.tabs->setTabVisible(1, false);
    // Charlie has page index 2 but tab position 1. Marks placed by page index would miss its tab,
    // since only positions 0 and 1 exist now.
    onCharlie->setAlerting(true);
    onCharlie->setMissedCallsCount(1);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Charlie *1"}));
    QCOMPARE(p.colour(1), alertColour);
    QCOMPARE(p.colour(0), p.normal());
    QVERIFY(p.hasIcon(1));
    QVERIFY(!p.hasIcon(0));
    // The flashing goes on on Charlie's tab, never on Alpha's.
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(1), p.normal(), TestSupport::ScaledMs(1000));
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(1), alertColour, TestSupport::ScaledMs(1000));
    QCOMPARE(p.colour(0), p.normal());

    // Bravo alerts while hidden, and shows its marks when it comes back.
    onBravo->setAlerting(true);
    onBravo->setMissedCallsCount(3);
    // Bravo's alert must not spill onto a visible tab; its count and icon are kept until the tab
    // returns.
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Charlie *1"}));
    p.tabs->setTabVisible(1, true);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Bravo *1", "Charlie *1"}));
    QVERIFY(p.hasIcon(1));
    QVERIFY(p.hasIcon(2));
    QVERIFY(!p.hasIcon(0));

    // Charlie hidden and shown again keeps its count, icon and flashing.
    p.tabs->setTabVisible(2, false);
    // The station starts before the call button stops, so the page never falls idle in between. It
    // returns without a number, the count having dropped from 1 to 0 while hidden, yet still
    // flashing.
    setStationAlerting(stationOnCharlie, true);
    onCharlie->setAlerting(false);
    p.tabs->setTabVisible(2, true);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Bravo *1", "Charlie"}));
    QVERIFY(p.hasIcon(2));
    // Both colours are awaited, since the flash phase in which the tab reappears is not fixed.
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(2), alertColour, TestSupport::ScaledMs(1000));
    QTRY_COMPARE_WITH_TIMEOUT(p.colour(2), p.normal(), TestSupport::ScaledMs(1000));

    onBravo->setAlerting(false);
    onBravo->setMissedCallsCount(0);
    setStationAlerting(stationOnCharlie, false);
    QCOMPARE(p.tabTexts(), (QStringList{"Alpha", "Bravo", "Charlie"}));
    QCOMPARE(p.colour(1), p.normal());
    QCOMPARE(p.colour(2), p.normal());
    QVERIFY(!p.hasIcon(1));
    // Charlie's single missed call was never reset, so clearing Bravo's notice must not take this
    // icon away.
    QVERIFY(p.hasIcon(2));
}

void TestZurvTabWidget::currentTabChangedCarriesTitle()
{
    Panel p({"Alpha", "Bravo"});
    p.setUp();
    QSignalSpy spy(p.tabs, &ZURVTabWidget::currentTabChanged);
    // The first page added is already current, so this is a real change and gives exactly one
    // notice.
    p.tabs->setCurrentIndex(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(spy.at(0).at(1).toString(), QString("Bravo"));
    // Pages go from the back: removing page 1 makes page 0 current, and removing that leaves none.
    // The last notice then carries -1 and an empty title instead of a failed lookup.
    p.tabs->removeTab(1);
    p.tabs->removeTab(0);
    QCOMPARE(spy.last().at(0).toInt(), -1);
    QCOMPARE(spy.last().at(1).toString(), QString(""));
}

ZEDI_TEST_MAIN(TestZurvTabWidget)
#include "tst_zurvtabwidget.moc"

// A whole operator panel form, loaded through QUiLoader and the widget plug-ins: a page
// container holding all four other widget kinds on two pages. Writes screenshots of a page
// in normal and editor mode for review, and checks the panel on a real X screen (Xvfb).
#include "zurvbutton.h"
#include "testsupport/timeoutscale.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QUiLoader>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// The container covers the whole 760 x 420 panel. The first page has three call buttons and a
// station, the second two stations and a call button. The tests look widgets up by these names and
// compare titles, numbers and geometry with this text, so a change here has to be carried over to
// them.
const char *const panelForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="panel">
  <property name="geometry"><rect><x>0</x><y>0</y><width>760</width><height>420</height></rect></property>
  <widget class="ZURVTabWidget" name="tabs">
   <property name="geometry"><rect><x>0</x><y>0</y><width>760</width><height>420</height></rect></property>
   <property name="currentIndex"><number>0</number></property>
   <widget class="QWidget" name="page1">
    <attribute name="title"><string>Сектор 1</string></attribute>
    <widget class="ZURVButton" name="btnDispatcher">
     <property name="geometry"><rect><x>12</x><y>12</y><width>140</width><height>90</height></rect></property>
     <property name="text"><string>Диспетчер</string></property>
     <property name="called"><string>201</string></property>
     <property name="channelID"><number>11</number></property>
    </widget>
    <widget class="ZURVButton" name="btnNeighbour">
     <property name="geometry"><rect><x>164</x><y>12</y><width>140</width><height>90</height></rect></property>
     <property name="text"><string>Смежный</string></property>
     <property name="called"><string>202</string></property>
    </widget>
    <widget class="ZURVButton" name="btnAlarm">
     <property name="geometry"><rect><x>316</x><y>12</y><width>140</width><height>90</height></rect></property>
     <property name="text"><string>Тревога</string></property>
     <property name="isAlarmButton"><bool>true</bool></property>
    </widget>
    <widget class="ZURVRadioStation" name="rsApproach">
     <property name="geometry"><rect><x>12</x><y>120</y><width>380</width><height>64</height></rect></property>
     <property name="radioTitle"><string>Подход</string></property>
    </widget>
   </widget>
   <widget class="QWidget" name="page2">
    <attribute name="title"><string>Сектор 2</string></attribute>
    <widget class="ZURVRadioStationGgs" name="rsTraining">
     <property name="geometry"><rect><x>12</x><y>12</y><width>300</width><height>64</height></rect></property>
     <property name="radioTitle"><string>Тренажёр</string></property>
    </widget>
    <widget class="ZURVRadioStationEd137" name="rsTower">
     <property name="geometry"><rect><x>12</x><y>90</y><width>380</width><height>64</height></rect></property>
     <property name="radioTitle"><string>Вышка</string></property>
    </widget>
    <widget class="ZURVButton" name="btnPlanner">
     <property name="geometry"><rect><x>12</x><y>170</y><width>140</width><height>90</height></rect></property>
     <property name="text"><string>Планирование</string></property>
    </widget>
   </widget>
  </widget>
 </widget>
 <resources/>
 <connections/>
</ui>
)";

// A panel theme like the terminal GUI's: flat colours, so that pixels can be checked.
const char *const panelTheme = R"(
QWidget#panel { background-color: rgb(36, 38, 42); }
QTabWidget::pane { border: 1px solid rgb(90, 96, 104); }
QTabBar::tab { background-color: rgb(60, 64, 70); padding: 6px 16px; margin-right: 2px; }
QTabBar::tab:selected { background-color: rgb(84, 90, 100); }
ZURVButton { background-color: rgb(70, 110, 160); color: white; border: none; }
ZURVButton[alertOn="true"] { background-color: rgb(221, 221, 0); color: black; }
ZURVButton[logic_insession="true"] { background-color: rgb(40, 130, 60); }
ZURVRadioStation, ZURVRadioStationGgs, ZURVRadioStationEd137 {
  background-color: rgb(52, 56, 62); border: 1px solid rgb(90, 96, 104); }
ZURVRadioButtonBase, ZURVRadioGgsButtonBase, ZURVRadioEd137ButtonBase {
  background-color: rgb(30, 30, 30); color: white; border: 1px solid rgb(110, 110, 110); border-radius: 5px; }
ZURVRadioButtonBase[logic_insession="true"], ZURVRadioGgsButtonBase[logic_insession="true"],
ZURVRadioEd137ButtonBase[logic_insession="true"] { background-color: rgb(40, 130, 60); }
)";

// Has to equal the plain ZURVButton background in panelTheme, because pixels are compared with it
// exactly.
const QColor callButtonColour(70, 110, 160);

// The loaded form with its container and widgets looked up by name.
struct LoadedPanel {
    // Owns the loaded form; the container and the other widgets are its children and are deleted
    // with it, so the plain pointers taken from it must not outlive this struct.
    QScopedPointer<QWidget> panel;
    ZURVTabWidget *tabs = nullptr;

    // Returns false if the form cannot be built, after printing the loader's message, or if it has
    // no ZURVTabWidget named "tabs". The other methods need a successful load first.
    bool load()
    {
        QUiLoader loader;
        // Dropping the default paths leaves the test's own plug-in folder as the one place to load
        // from, so copies installed elsewhere are not picked up.
        loader.clearPluginPaths();
        loader.addPluginPath(QStringLiteral(ZURV_PLUGIN_DIR));
        QByteArray form(panelForm);
        // The buffer refers to the byte array and does not copy it, so both have to live until
        // load() returns.
        QBuffer buffer(&form);
        panel.reset(loader.load(&buffer));
        if (!panel) {
            qWarning() << loader.errorString();
            return false;
        }
        tabs = panel->findChild<ZURVTabWidget *>("tabs");
        return tabs != nullptr;
    }
    template <typename W>
    W *get(const char *name) const
    {
        // Null if no child has both this name and this type, so a widget created as another class
        // is not found either.
        return panel->findChild<W *>(name);
    }
    // The pixel of the call button "Диспетчер" that the checks read: inside its plain
    // background, away from its text and marks.
    QPoint callButtonProbe() const
    {
        // For the 140 pixel wide button this is the point (70, 6) inside it, converted to panel
        // coordinates. Those match the pixels of a grabbed panel image.
        auto *button = get<ZURVButton>("btnDispatcher");
        return button->mapTo(panel.data(), QPoint(button->width() / 2, 6));
    }
};

// Puts the panel into a busy moment: a call alerting, a station in session, a missed call.
void setBusyState(LoadedPanel &p)
{
    // Spreads the states over both pages: the alert and the missed call are on the first, the
    // station in session is on the second. "btnDispatcher" is left alone, so its colour can still
    // be checked afterwards. The panel must be loaded, as the looked-up pointers are used
    // unchecked.
    p.get<ZURVButton>("btnNeighbour")->setAlerting(true);
    p.get<ZURVButton>("btnAlarm")->setMissedCallsCount(1);
    auto *tower = p.get<ZURVRadioStationEd137>("rsTower");
    tower->rxButton()->setLogicState(ZURV::LogicS);
    tower->rxButton()->setMediaOn(true, false, false);
}

} // namespace

// Each test loads a fresh panel, so states set in one do not show in another. The tests go from
// the loaded values to the page marks, then to pixels of a grabbed image and at last to pixels of
// an X screen.
class TestZurvPanelForm : public QObject
{
    Q_OBJECT
private slots:
    void loadsEveryWidgetKind();
    void pageMarksFollowTheForm();
    void screenshots();
    void panelOnARealScreen();
};

void TestZurvPanelForm::loadsEveryWidgetKind()
{
    LoadedPanel p;
    QVERIFY(p.load());
    p.panel->show();
    QCoreApplication::processEvents();

    QCOMPARE(p.tabs->count(), 2);
    QCOMPARE(p.tabs->tabsCount(), 2);
    QCOMPARE(p.tabs->tabTitle(0), QString("Сектор 1"));
    QCOMPARE(p.tabs->tabTitle(1), QString("Сектор 2"));
    // Loading a form must leave the container in normal mode; the editor has to be switched on
    // explicitly.
    QVERIFY(!p.tabs->designerMode());

    QWidget *page1 = p.tabs->tab(0);
    QWidget *page2 = p.tabs->tab(1);
    auto *dispatcher = p.get<ZURVButton>("btnDispatcher");
    auto *alarm = p.get<ZURVButton>("btnAlarm");
    auto *approach = p.get<ZURVRadioStation>("rsApproach");
    auto *training = p.get<ZURVRadioStationGgs>("rsTraining");
    auto *tower = p.get<ZURVRadioStationEd137>("rsTower");
    auto *planner = p.get<ZURVButton>("btnPlanner");
    // All lookups are checked at once before any pointer is used.
    QVERIFY(dispatcher && alarm && approach && training && tower && planner);
    // Checks that the loader kept the nesting of the form: these three belong to the first page,
    // the next three to the second.
    for (QWidget *w : {static_cast<QWidget *>(dispatcher), static_cast<QWidget *>(alarm),
                       static_cast<QWidget *>(approach)})
        QCOMPARE(w->parentWidget(), page1);
    for (QWidget *w : {static_cast<QWidget *>(training), static_cast<QWidget *>(tower),
                       static_cast<QWidget *>(planner)})
        QCOMPARE(w->parentWidget(), page2);
    QCOMPARE(dispatcher->text(), QString("Диспетчер"));
    QCOMPARE(dispatcher->called(), QString("201"));
    // The unsigned literal matches the getter's type, since QCOMPARE wants the same type on both
    // sides.
    QCOMPARE(dispatcher->channelID(), 11u);
    QVERIFY(alarm->isAlarmButton());
    QCOMPARE(approach->radioTitle(), QString("Подход"));
    QCOMPARE(training->radioTitle(), QString("Тренажёр"));
    QCOMPARE(tower->radioTitle(), QString("Вышка"));
    // The pages have no layout, so a widget stays exactly where the form puts it.
    QCOMPARE(tower->geometry(), QRect(12, 90, 380, 64));

    // The editor reaches every widget of the form through the container.
    p.tabs->setDesignerMode(true);
    // Widgets of both pages are asked, so the mode has to reach the page that is not current too.
    QVERIFY(dispatcher->designerMode() && approach->designerMode() && training->designerMode()
            && tower->designerMode() && planner->designerMode());
}

void TestZurvPanelForm::pageMarksFollowTheForm()
{
    LoadedPanel p;
    QVERIFY(p.load());
    p.panel->show();
    QCoreApplication::processEvents();
    // Created after the panel is shown, so signals from loading and showing are not recorded.
    QSignalSpy current(p.tabs, &ZURVTabWidget::currentTabChanged);

    setBusyState(p);
    // One alerting call and one missed call together give "*1", not "*2".
    QCOMPARE(p.tabs->tabText(0), QString("Сектор 1 *1"));
    QCOMPARE(p.tabs->tabText(1), QString("Сектор 2")); // a station never counts in the title
    QCOMPARE(p.tabs->tabBar()->tabTextColor(0), QColor(221, 221, 0));
    // The station in session colours the second title, though it adds no number to it.
    QCOMPARE(p.tabs->tabBar()->tabTextColor(1), QColor(221, 221, 0));
    // The first page has the missed call and gets an icon; the second has none and gets no icon.
    QVERIFY(!p.tabs->tabIcon(0).isNull());
    QVERIFY(p.tabs->tabIcon(1).isNull());

    // The terminal GUI hides a page for a role and shows it again: the marks stay.
    p.tabs->setTabVisible(0, false);
    // Indexes count the visible pages only: with the first page hidden, "Сектор 2" moves from
    // index 1 to 0.
    QCOMPARE(p.tabs->count(), 1);
    QCOMPARE(p.tabs->tabText(0), QString("Сектор 2"));
    QVERIFY(p.tabs->tabIcon(0).isNull());
    // Hiding the current page makes the other one current, and the signal carries its new index
    // and its title.
    QCOMPARE(current.last().at(0).toInt(), 0);
    QCOMPARE(current.last().at(1).toString(), QString("Сектор 2"));
    // Changes the state of the second page while it stands at index 0. The mark has to stay with
    // the page when it moves back to index 1, not with the index.
    p.get<ZURVButton>("btnPlanner")->setAlerting(true);
    QCOMPARE(p.tabs->tabText(0), QString("Сектор 2 *1"));
    p.tabs->setTabVisible(0, true);
    QCOMPARE(p.tabs->tabText(0), QString("Сектор 1 *1"));
    QCOMPARE(p.tabs->tabText(1), QString("Сектор 2 *1"));
    QVERIFY(!p.tabs->tabIcon(0).isNull());
    // The alert alone gave the second page its "*1" without an icon, so alerts and missed calls
    // are marked separately.
    QVERIFY(p.tabs->tabIcon(1).isNull());

    // Takes back both states of the first page; number, colour and icon must all go. The second
    // page still has its alert and its station in session.
    p.get<ZURVButton>("btnNeighbour")->setAlerting(false);
    p.get<ZURVButton>("btnAlarm")->setMissedCallsCount(0);
    QCOMPARE(p.tabs->tabText(0), QString("Сектор 1"));
    // The title falls back to the palette's button text colour rather than to a fixed one.
    QCOMPARE(p.tabs->tabBar()->tabTextColor(0), p.tabs->palette().color(QPalette::ButtonText));
    QVERIFY(p.tabs->tabIcon(0).isNull());
}

void TestZurvPanelForm::screenshots()
{
    // The environment variable chooses the folder; without it the pictures go to "screenshots"
    // below the current folder.
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    LoadedPanel p;
    QVERIFY(p.load());
    // The theme makes the backgrounds flat, which is what allows single pixels to be compared with
    // exact colours.
    p.panel->setStyleSheet(QString::fromLatin1(panelTheme));
    p.panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.panel.data()));
    QCoreApplication::processEvents();
    setBusyState(p);

    // grab() paints the widget into a pixmap at once, so the states just set are in the picture
    // without another round of events.
    const QImage normal = p.panel->grab().toImage();
    QVERIFY(normal.save(dir + "/panel-normal.png"));
    // setBusyState() does not touch this button, so it must show the theme's plain colour; any
    // other colour means that the theme or the probe point is off.
    QCOMPARE(QColor(normal.pixel(p.callButtonProbe())), callButtonColour);

    p.tabs->setDesignerMode(true);
    // Lets the editor's tool buttons be shown and laid out before the second picture is taken.
    QCoreApplication::processEvents();
    const QImage editor = p.panel->grab().toImage();
    QVERIFY(editor.save(dir + "/panel-editor.png"));
    QVERIFY(p.tabs->newTabButton()->isVisible() && p.tabs->newButtonButton()->isVisible());
    // The dot grid shows on the empty part of the page.
    const QPoint empty = p.tabs->mapTo(p.panel.data(), QPoint(600, 360));
    // The point (600, 360) is clear of the first page's widgets, which end at x 456 and y 184. A
    // single pixel is read, so it has to hit a dot: another grid step or origin would need another
    // point.
    QCOMPARE(QColor(editor.pixel(empty)), QColor(Qt::lightGray));
    // The same pixel must differ in normal mode, which proves that the grey comes from the editor.
    QVERIFY(QColor(normal.pixel(empty)) != QColor(Qt::lightGray));
    qInfo() << "screenshots written to" << dir;
}

void TestZurvPanelForm::panelOnARealScreen()
{
    // On another platform, such as offscreen, the test starts its own program again under xvfb-run
    // and judges the child's result. The child finds the platform "xcb", skips this branch and
    // does the real check, so no further process is started.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        // Run this same test again in a real X server.
        const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
        if (xvfbRun.isEmpty())
            QSKIP("xvfb-run is not installed (packages xvfb and xauth): no real window checked");
        QProcess child;
        // Starts from the current environment, so the screenshot folder and other settings reach
        // the child too.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The X client libraries leave allocations behind in modules unloaded before exit,
        // which the leak checker cannot name; the offscreen runs check this code for leaks.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(env);
        // Joins both output streams, so a failure message can show everything the child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // "-a" lets xvfb-run find a free display number, "-s" hands the screen size and the 24 bit
        // colour depth to the server, and the last argument limits the child to this one test.
        child.start(xvfbRun, {"-a", "-s", "-screen 0 1024x768x24", QCoreApplication::applicationFilePath(),
                              "panelOnARealScreen"});
        QVERIFY2(child.waitForFinished(TestSupport::ScaledMs(90000)), "the test under xvfb-run did not finish");
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // A skipped test also ends with exit code 0, so the PASS line is required as well.
        QVERIFY2(output.contains("PASS   : TestZurvPanelForm::panelOnARealScreen()"), output.constData());
        return;
    }

    LoadedPanel p;
    QVERIFY(p.load());
    p.panel->setStyleSheet(QString::fromLatin1(panelTheme));
    // Without a frame the window starts exactly where move() puts it.
    p.panel->setWindowFlag(Qt::FramelessWindowHint);
    // At (40, 30) the 760 x 420 panel ends at (799, 449). The point 20 pixels further out, (819,
    // 469), is therefore still on the 1024 x 768 screen that the child is given.
    p.panel->move(40, 30);
    p.panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.panel.data()));
    QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // Global coordinates, because the picture is taken of the whole screen and not of the panel.
    const QPoint probe = p.panel->mapToGlobal(p.callButtonProbe());
    // The server shows the window once it has drawn it; wait for the button's colour.
    QColor seen;
    // An exposed window may not have reached the screen yet. The macro evaluates the expression
    // again and again, so each try takes a new picture, until the colour fits or the time runs
    // out.
    QTRY_VERIFY_WITH_TIMEOUT((seen = screen->grabWindow(0).toImage().pixelColor(probe)) == callButtonColour, TestSupport::ScaledMs(5000));
    // Taken once the button's colour has been seen, so the saved picture shows the drawn panel.
    const QImage shot = screen->grabWindow(0).toImage();
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    // The result is not checked: a picture that cannot be written does not fail this test.
    shot.save(dir + "/panel-xvfb.png");
    // Outside the window the screen is the server's own background.
    QVERIFY(shot.pixelColor(p.panel->frameGeometry().bottomRight() + QPoint(20, 20)) != callButtonColour);
}

ZEDI_TEST_MAIN(TestZurvPanelForm)
#include "tst_zurvpanelform.moc"

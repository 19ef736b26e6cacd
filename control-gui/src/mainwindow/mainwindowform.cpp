/*
 * Builds the fixed part of the main window: actions, tabbed pages, menus, tool bar and status bar.
 * Small helpers create the recurring kinds of object with their names, and the members of
 * Ui_MainWindow keep the results. setupUi is the entry; it calls setupSchemePage for the first
 * tab, which in turn calls setupCounterBar for the bar below the message log. Texts are kept apart
 * in retranslateUi, which dereferences those members and so runs only once they exist. Slots are
 * connected last, when the whole tree hangs below the window.
 */
#include "mainwindowform.h"

#include "mainwindowtr.h"

#include <QAction>
#include <QFile>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Ui_MainWindow is no QObject and has no tr of its own, so the unqualified tr calls in its methods
// land here and go on to mainWindowTr.
QString tr(const char* text)
{
    return mainWindowTr(text);
}

// The window becomes the parent and deletes the action with itself. Pass nullptr as icon for an
// action without a picture, as miSchemePrint does. No text is set here, so a new action also needs
// a row in the table of retranslateUi, or it appears blank.
QAction* action(QMainWindow* window, const char* name, const char* icon, bool checkable = false)
{
    auto* a = new QAction(window);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    // A missing picture leaves the action without icon, so tool bars show its text instead.
    if (icon && QFile::exists(QString::fromLatin1(icon)))
        a->setIcon(QIcon(QString::fromLatin1(icon)));
    return a;
}

// Giving the widget to the constructor installs the layout on it, so call this once per widget; Qt
// refuses a second layout. One margin value serves all four sides: with margins 6, a widget of 187
// x 297 keeps 175 x 285 for its content.
QGridLayout* grid(QWidget* widget, const char* name, int spacing, int margins)
{
    auto* layout = new QGridLayout(widget);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins, margins, margins, margins);
    return layout;
}

// Without a parent the result is a separate top-level widget that nothing deletes until it is
// handed over. Tab pages are made that way and get their parent from addTab,
// scrollAreaWidgetContents from setWidget.
QWidget* namedWidget(const char* name, QWidget* parent = nullptr)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// treeSE and treeSEGeo share this setup, so a change here alters both trees alike.
QTreeWidget* elementTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setMinimumWidth(100);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Word wrap gives rows of different heights; scrolling by pixel moves smoothly through a tall
    // row instead of jumping over it whole.
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setIndentation(14);
    tree->setWordWrap(true);
    tree->setColumnCount(1);
    // The hidden header still rules the column width: 200 pixels by default, at least 50, and not
    // stretched to the view. A tree narrower than its column therefore scrolls sideways instead of
    // squeezing the text.
    tree->header()->setVisible(false);
    tree->header()->setCascadingSectionResizes(true);
    tree->header()->setMinimumSectionSize(50);
    tree->header()->setDefaultSectionSize(200);
    tree->header()->setStretchLastSection(false);
    return tree;
}

// A tool button with one image while off and another while on.
QIcon twoStateIcon(const QString& off, const QString& on)
{
    // A checkable button paints the On file while it is checked and the Off file otherwise, so no
    // slot has to swap pictures. The arguments come in the order off, on; swapping them inverts
    // the display without any error.
    QIcon icon;
    icon.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(on, QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

// Makes one checkable counter for the bar below the message log. The caller adds it to the layout,
// and its text comes from retranslateUi. minimumWidth false leaves out the 82 pixel minimum;
// btEventCountInfo is the one counter built that way.
QToolButton* counterButton(QWidget* parent, const char* name, const char* image, bool minimumWidth = true)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    // A click on a counter leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = button->font();
    font.setBold(true);
    font.setWeight(75);
    button->setFont(font);
    if (minimumWidth)
        button->setMinimumWidth(82);
    // Both pictures derive from one name: "error" gives :/images/log/off/error.png for the
    // unchecked state and :/images/log/error.png for the checked one. A new counter needs both
    // files under these paths.
    button->setIcon(twoStateIcon(QStringLiteral(":/images/log/off/%1.png").arg(QLatin1String(image)),
                                 QStringLiteral(":/images/log/%1.png").arg(QLatin1String(image))));
    return button;
}

// plain selects a flat line, as for frame; otherwise the line is drawn sunken, as for frameLine1.
QFrame* verticalLine(QWidget* parent, const char* name, bool plain)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(plain ? QFrame::Plain : QFrame::Sunken);
    return line;
}

// The selectors match object names, so renaming one of these widgets silently drops its rule.
// #btAlarmSound comes with two ids and therefore outranks the general QToolButton rule: its
// min-width is 30px where the other buttons of the bar get 80px.
const char* const MessageLogStyle = "QWidget#pMessageLogContainer { border: 1px solid gray; background-color: rgb(255, 255, 255); }\n"
                                    "QListWidget#messageLog { border: 1px solid gray; }\n"
                                    "#pMessageLogCounters QToolButton { min-width: 80px; }\n"
                                    "#pMessageLogCounters #btAlarmSound { min-width: 30px; }";

// sub-page is the part of the groove before the handle, so the green gradient grows with the
// value, and add-page is the rest. The negative margins let the handle stand out 4px above and
// below the 10px groove; without them it would be confined to the groove's height.
const char* const VolumeStyle =
    "QSlider::groove:horizontal { border: 1px solid #bbb; background: white; height: 10px; border-radius: 1px; }\n"
    "QSlider::sub-page:horizontal { background: qlineargradient(x1: 0, y1: 0.2, x2: 1, y2: 1, stop: 0 #caef92, "
    "stop: 1 #1aac1a); border: 1px solid #777; height: 10px; border-radius: 1px; }\n"
    "QSlider::add-page:horizontal { background: #fff; border: 1px solid #777; height: 10px; border-radius: 1px; }\n"
    "QSlider::handle:horizontal { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #eee, stop: 1 #ccc); "
    "border: 1px solid #777; width: 13px; margin-top: -4px; margin-bottom: -4px; border-radius: 1px; }\n"
    "QSlider::handle:horizontal:hover { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #fff, "
    "stop: 1 #ddd); border: 1px solid #444; border-radius: 1px; }\n"
    "QSlider::sub-page:horizontal:disabled { background: #bbb; border-color: #999; }\n"
    "QSlider::add-page:horizontal:disabled { background: #eee; border-color: #999; }\n"
    "QSlider::handle:horizontal:disabled { background: #eee; border: 1px solid #aaa; border-radius: 1px; }";

} // namespace

void Ui_MainWindow::setupUi(QMainWindow* MainWindow)
{
    // A name given by the caller before setupUi is kept.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(1254, 1014);
    MainWindow->setMouseTracking(false);
    MainWindow->setIconSize(QSize(16, 16));
    MainWindow->setDocumentMode(false);

    // A trailing true makes the action a toggle with a checked state; the others only trigger. The
    // object name repeats the member name, and slots are matched by the object name, so both have
    // to be renamed together.
    acExitToTech = action(MainWindow, "acExitToTech", ":/images/exit.png");
    miFileLoad = action(MainWindow, "miFileLoad", ":/images/tab_control.png");
    miFileSave = action(MainWindow, "miFileSave", ":/images/save.png");
    miSchemePrint = action(MainWindow, "miSchemePrint", nullptr);
    miSetup = action(MainWindow, "miSetup", ":/images/config.png");
    acShowShemeTree = action(MainWindow, "acShowShemeTree", ":/images/select.png", true);
    acShowProtocol = action(MainWindow, "acShowProtocol", ":/images/filter.png", true);
    acShemeHandPanning = action(MainWindow, "acShemeHandPanning", ":/images/hand.png", true);
    acUserChange = action(MainWindow, "acUserChange", ":/images/users.png");
    acDBBackup = action(MainWindow, "acDBBackup", ":/images/database_save.png");
    acDBRestore = action(MainWindow, "acDBRestore", ":/images/database-add.png");
    acPowerRestart = action(MainWindow, "acPowerRestart", ":/images/power/restart.png");
    acPowerShutdown = action(MainWindow, "acPowerShutdown", ":/images/power/shutdown.png");
    acSchemeItemsMovable = action(MainWindow, "acSchemeItemsMovable", ":/images/lock_off.png", true);
    acPowerRestartApp = action(MainWindow, "acPowerRestartApp", ":/images/refresh.png");
    acPowerCloseApp = action(MainWindow, "acPowerCloseApp", ":/images/exit.png");
    acTrainerUpdater = action(MainWindow, "acTrainerUpdater", ":/images/scheme/zurvterminal.png");
    acTrainerUpdaterPresetBtn = action(MainWindow, "acTrainerUpdaterPresetBtn", ":/images/open.png");
    acTrainerUpdaterPresetMenu = action(MainWindow, "acTrainerUpdaterPresetMenu", ":/images/open.png");
    acDBParameterUpdate = action(MainWindow, "acDBParameterUpdate", ":/images/database-gear.png");
    acMonitoringComplect = action(MainWindow, "acMonitoringComplect", ":/images/database-go.png");
    acResources = action(MainWindow, "acResources", ":/images/table_gear.png");
    acMonitoringSync = action(MainWindow, "acMonitoringSync", ":/images/refresh.png");
    acDBFileman = action(MainWindow, "acDBFileman", ":/images/usbdrive.png");
    acZURVControlConfig = action(MainWindow, "acZURVControlConfig", ":/images/role.png");
    miSystemAccessControl = action(MainWindow, "miSystemAccessControl", ":/images/users.png");
    acSchemeArrowView = action(MainWindow, "acSchemeArrowView", ":/images/link_0.png", true);
    acProber = action(MainWindow, "acProber", ":/images/newrecord.png");
    acProber->setMenuRole(QAction::TextHeuristicRole);
    acMediaBroadcaster = action(MainWindow, "acMediaBroadcaster", ":/images/stats/radio.png");
    acMediaBroadcaster->setMenuRole(QAction::TextHeuristicRole);
    acAgents = action(MainWindow, "acAgents", ":/images/users-agents.png");
    // On macOS Qt may move a menu entry into the application menu when its text looks like a
    // standard one such as settings. NoRole rules that out and keeps acAgents in miOptions.
    acAgents->setMenuRole(QAction::NoRole);

    centralWidget = namedWidget("centralWidget", MainWindow);
    gridLayout_23 = grid(centralWidget, "gridLayout_23", 6, 11);
    mainTabs = new QTabWidget(centralWidget);
    mainTabs->setObjectName(QStringLiteral("mainTabs"));
    mainTabs->setUsesScrollButtons(true);
    gridLayout_23->addWidget(mainTabs, 0, 0);
    // This call creates tbScheme, so it has to come before the addTab that uses it.
    setupSchemePage();
    // Tabs start without a title; retranslateUi sets the titles by index, which makes tbScheme tab
    // 0 for good.
    mainTabs->addTab(tbScheme, QString());
    // The journal and statistics pages get their widgets with the journals.
    for (auto [page, name] : {std::pair{&tbLog, "tbLog"}, {&tbStats, "tbStats"}, {&tbLogins, "tbLogins"},
                              {&tbOperatorActions, "tbOperatorActions"}, {&tbSao, "tbSao"},
                              {&tbStatistics, "tbStatistics"}}) {
        *page = namedWidget(name);
        // The list order is the tab order: tbLog becomes tab 1 and tbStatistics tab 6. pageTitles
        // in retranslateUi follows the same order, so insert or move a page in both places.
        mainTabs->addTab(*page, QString());
    }
    // The main window takes ownership of the central widget and fits it between tool bar and
    // status bar.
    MainWindow->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(MainWindow);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 1254, 22));
    miFile = new QMenu(menuBar);
    miFile->setObjectName(QStringLiteral("miFile"));
    // The parent only settles who deletes the submenu. It becomes visible in miFile through its
    // menuAction, added further down.
    miDBTools = new QMenu(miFile);
    miDBTools->setObjectName(QStringLiteral("miDBTools"));
    miDBTools->setIcon(QIcon(QStringLiteral(":/images/database.png")));
    menuPower = new QMenu(miFile);
    menuPower->setObjectName(QStringLiteral("menuPower"));
    menuPower->setIcon(QIcon(QStringLiteral(":/images/power/standby.png")));
    miOptions = new QMenu(menuBar);
    miOptions->setObjectName(QStringLiteral("miOptions"));
    MainWindow->setMenuBar(menuBar);
    mainToolbar = new QToolBar(MainWindow);
    mainToolbar->setObjectName(QStringLiteral("mainToolbar"));
    // The bar is pinned: it can be neither dragged nor floated, and the top is its one allowed
    // area.
    mainToolbar->setMovable(false);
    mainToolbar->setFloatable(false);
    mainToolbar->setAllowedAreas(Qt::TopToolBarArea);
    mainToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    MainWindow->addToolBar(Qt::TopToolBarArea, mainToolbar);
    statusBar = new QStatusBar(MainWindow);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(true);
    MainWindow->setStatusBar(statusBar);

    // Order of the calls is order on screen. Nine actions go into no menu or bar here:
    // acShowShemeTree, acShowProtocol, acShemeHandPanning, acSchemeItemsMovable,
    // acTrainerUpdaterPresetBtn, acMonitoringSync, acSchemeArrowView, acProber and
    // acMediaBroadcaster. They exist as members for other code to place.
    menuBar->addAction(miFile->menuAction());
    menuBar->addAction(miOptions->menuAction());
    miFile->addAction(miDBTools->menuAction());
    miFile->addSeparator();
    miFile->addAction(miSchemePrint);
    miFile->addSeparator();
    miFile->addAction(acUserChange);
    miFile->addAction(menuPower->menuAction());
    miFile->addSeparator();
    miFile->addAction(acExitToTech);
    miDBTools->addAction(acDBBackup);
    miDBTools->addAction(acDBRestore);
    miDBTools->addSeparator();
    miDBTools->addAction(acDBFileman);
    menuPower->addAction(acPowerRestartApp);
    menuPower->addAction(acPowerCloseApp);
    menuPower->addSeparator();
    menuPower->addAction(acPowerRestart);
    menuPower->addAction(acPowerShutdown);
    miOptions->addAction(miSetup);
    miOptions->addSeparator();
    miOptions->addAction(miSystemAccessControl);
    miOptions->addAction(acZURVControlConfig);
    miOptions->addSeparator();
    miOptions->addAction(acResources);
    miOptions->addAction(acAgents);
    miOptions->addSeparator();
    miOptions->addAction(acDBParameterUpdate);
    miOptions->addAction(acMonitoringComplect);
    miOptions->addSeparator();
    miOptions->addAction(acTrainerUpdater);
    miOptions->addAction(acTrainerUpdaterPresetMenu);
    mainToolbar->addAction(acExitToTech);
    mainToolbar->addAction(miFileLoad);
    mainToolbar->addAction(miFileSave);

    // Needs every action, menu, tab and button made above; called earlier it would follow pointers
    // that have no value yet.
    retranslateUi(MainWindow);
    // The start tabs are chosen before the slots are connected, so this choice does not reach a
    // slot bound by name.
    mainTabs->setCurrentIndex(0);
    tabsSchemeTrees->setCurrentIndex(0);
    // Searches the children the window has at this moment. An object created or named after this
    // line gets no automatic connection and needs an explicit connect.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Nests two splitters: splitterMainVert holds the scheme area above the message log, and inside
// the upper half splitterMainHorz holds the trees to the left of the scene.
void Ui_MainWindow::setupSchemePage()
{
    tbScheme = namedWidget("tbScheme");
    gridLayout_7 = grid(tbScheme, "gridLayout_7", 0, 4);
    splitterMainVert = new QSplitter(Qt::Vertical, tbScheme);
    splitterMainVert->setObjectName(QStringLiteral("splitterMainVert"));
    splitterMainVert->setHandleWidth(2);
    // Neither half can be dragged shut; each stops at its minimum size.
    splitterMainVert->setChildrenCollapsible(false);
    // The splitter sits in row 1, which leaves row 0 above it free.
    gridLayout_7->addWidget(splitterMainVert, 1, 0);

    widgetSchemeTop = namedWidget("widgetSchemeTop", splitterMainVert);
    gridLayout_10 = grid(widgetSchemeTop, "gridLayout_10", 0, 0);
    splitterMainHorz = new QSplitter(Qt::Horizontal, widgetSchemeTop);
    splitterMainHorz->setObjectName(QStringLiteral("splitterMainHorz"));
    splitterMainHorz->setHandleWidth(2);
    splitterMainHorz->setChildrenCollapsible(false);
    gridLayout_10->addWidget(splitterMainHorz, 0, 0);
    // The order of the addWidget calls fixes the panes: widgetSchemeTop is pane 0 and
    // pMessageLogContainer, added at the end of this method, pane 1.
    splitterMainVert->addWidget(widgetSchemeTop);

    pNavPlaceholder = namedWidget("pNavPlaceholder", splitterMainHorz);
    // The splitter handle respects these limits, so the tree panel stays between 200 and 400
    // pixels wide and the scene takes the rest of the change.
    pNavPlaceholder->setMinimumWidth(200);
    pNavPlaceholder->setMaximumWidth(400);
    gridLayout_2 = grid(pNavPlaceholder, "gridLayout_2", 0, 0);
    tabsSchemeTrees = new QTabWidget(pNavPlaceholder);
    tabsSchemeTrees->setObjectName(QStringLiteral("tabsSchemeTrees"));
    tabsSchemeTrees->setTabPosition(QTabWidget::South);
    tabsSchemeTrees->setUsesScrollButtons(false);
    gridLayout_2->addWidget(tabsSchemeTrees, 0, 0);
    // Tab 0 holds treeSE and tab 1 treeSEGeo. retranslateUi titles them by these indexes.
    tabTreeTypes = namedWidget("tabTreeTypes");
    gridLayout_3 = grid(tabTreeTypes, "gridLayout_3", 0, 0);
    treeSE = elementTree(tabTreeTypes, "treeSE");
    gridLayout_3->addWidget(treeSE, 0, 0);
    tabsSchemeTrees->addTab(tabTreeTypes, QString());
    tabTreeGeo = namedWidget("tabTreeGeo");
    gridLayout_5 = grid(tabTreeGeo, "gridLayout_5", 0, 0);
    treeSEGeo = elementTree(tabTreeGeo, "treeSEGeo");
    gridLayout_5->addWidget(treeSEGeo, 0, 0);
    tabsSchemeTrees->addTab(tabTreeGeo, QString());
    splitterMainHorz->addWidget(pNavPlaceholder);

    // Gets no layout here; its one child at this point is the properties panel below.
    pScenePlaceholder = namedWidget("pScenePlaceholder", splitterMainHorz);
    splitterMainHorz->addWidget(pScenePlaceholder);
    // Placed by plain geometry, outside any layout. This parent is temporary:
    // MainWindow::setupSystemElementPropsWindow turns the panel into a tool window of the main
    // window.
    pSystemElementProps = namedWidget("pSystemElementProps", pScenePlaceholder);
    pSystemElementProps->setGeometry(QRect(14, 10, 187, 297));
    pSystemElementProps->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    gridLayout_6 = grid(pSystemElementProps, "gridLayout_6", 2, 6);
    scrollArea = new QScrollArea(pSystemElementProps);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The area does not resize its content, so the content keeps the size given to it.
    // int_showSystemElementPropsWindow depends on that when it sizes the label, the content and
    // the area one by one.
    scrollArea->setWidgetResizable(false);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollAreaWidgetContents = namedWidget("scrollAreaWidgetContents");
    // Matches the panel: 187 less two margins of 6 is 175, and 297 less 12 is 285.
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 175, 285));
    gridLayout_4 = grid(scrollAreaWidgetContents, "gridLayout_4", 0, 0);
    lTmp = new QLabel(scrollAreaWidgetContents);
    lTmp->setObjectName(QStringLiteral("lTmp"));
    lTmp->setTextFormat(Qt::RichText);
    lTmp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Text can be marked and copied with the mouse, and links in the rich text react to clicks.
    lTmp->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::TextSelectableByMouse);
    gridLayout_4->addWidget(lTmp, 0, 0);
    // Done after the content has its layout and label, as QScrollArea expects; the area owns the
    // content from here on.
    scrollArea->setWidget(scrollAreaWidgetContents);
    // Spans rows 0 and 1 of the one column.
    gridLayout_6->addWidget(scrollArea, 0, 0, 2, 1);

    pMessageLogContainer = namedWidget("pMessageLogContainer", splitterMainVert);
    pMessageLogContainer->setStyleSheet(QString::fromLatin1(MessageLogStyle));
    verticalLayout_3 = new QVBoxLayout(pMessageLogContainer);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    messageLog = new QListWidget(pMessageLogContainer);
    messageLog->setObjectName(QStringLiteral("messageLog"));
    // Ignored makes the layout disregard the list's own height hints, so the log takes whatever
    // height the splitter leaves and can shrink without pushing the counter bar out.
    messageLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    messageLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    messageLog->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list measures one item and uses that size for the rest, which keeps a long log quick.
    // Items of a different height would be drawn wrongly.
    messageLog->setUniformItemSizes(true);
    verticalLayout_3->addWidget(messageLog);
    // Uses pMessageLogContainer as parent and sets pMessageLogCounters, so it belongs between the
    // creation of the one and the addWidget of the other.
    setupCounterBar();
    verticalLayout_3->addWidget(pMessageLogCounters);
    splitterMainVert->addWidget(pMessageLogContainer);
}

// Fills the bar from left to right: sound switch, volume, line, six counters, line, last event.
// Position follows from the order of the addWidget calls, not from the order of creation.
void Ui_MainWindow::setupCounterBar()
{
    pMessageLogCounters = namedWidget("pMessageLogCounters", pMessageLogContainer);
    // Fixed height keeps the bar at its hint, at least 28 pixels, while the list above absorbs
    // changes of the splitter.
    pMessageLogCounters->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pMessageLogCounters->setMinimumHeight(28);
    horizontalLayout_3 = new QHBoxLayout(pMessageLogCounters);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(6);
    horizontalLayout_3->setContentsMargins(6, 0, 6, 0);

    btAlarmSound = new QToolButton(pMessageLogCounters);
    btAlarmSound->setObjectName(QStringLiteral("btAlarmSound"));
    btAlarmSound->setFocusPolicy(Qt::NoFocus);
    btAlarmSound->setAutoRaise(true);
    btAlarmSound->setCheckable(true);
    btAlarmSound->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Checked means sound on: the high volume picture belongs to the On state, the muted one to
    // Off.
    btAlarmSound->setIcon(twoStateIcon(QStringLiteral(":/images/audio-volume-muted.png"),
                                       QStringLiteral(":/images/audio-volume-high.png")));
    btAlarmSound->setMinimumSize(32, 22);
    btAlarmSound->setMaximumSize(30, 22);
    horizontalLayout_3->addWidget(btAlarmSound);
    sliderAlarmVolume = new QSlider(Qt::Horizontal, pMessageLogCounters);
    sliderAlarmVolume->setObjectName(QStringLiteral("sliderAlarmVolume"));
    // The range has to come before the value. A new slider ends at 99, so setValue(100) first
    // would be cut to 99 and the volume would start just below full.
    sliderAlarmVolume->setRange(0, 100);
    sliderAlarmVolume->setValue(100);
    sliderAlarmVolume->setTickPosition(QSlider::NoTicks);
    sliderAlarmVolume->setFixedHeight(22);
    sliderAlarmVolume->setFocusPolicy(Qt::NoFocus);
    sliderAlarmVolume->setStyleSheet(QString::fromLatin1(VolumeStyle));
    horizontalLayout_3->addWidget(sliderAlarmVolume);
    frame = verticalLine(pMessageLogCounters, "frame", true);
    horizontalLayout_3->addWidget(frame);
    btEventCountEmergency = counterButton(pMessageLogCounters, "btEventCountEmergency", "emergency");
    btEventCountError = counterButton(pMessageLogCounters, "btEventCountError", "error");
    btEventCountAlarm = counterButton(pMessageLogCounters, "btEventCountAlarm", "alarm");
    btEventCountWarning = counterButton(pMessageLogCounters, "btEventCountWarning", "warning");
    // The picture is named "success" although the button is called Ok; the other counters use the
    // matching word.
    btEventCountOk = counterButton(pMessageLogCounters, "btEventCountOk", "success");
    btEventCountInfo = counterButton(pMessageLogCounters, "btEventCountInfo", "info", false);
    // This list sets the order on screen, from emergency down to info.
    for (QToolButton* counter : {btEventCountEmergency, btEventCountError, btEventCountAlarm, btEventCountWarning,
                                 btEventCountOk, btEventCountInfo})
        horizontalLayout_3->addWidget(counter);
    frameLine1 = verticalLine(pMessageLogCounters, "frameLine1", false);
    horizontalLayout_3->addWidget(frameLine1);
    btLastEvent = new QToolButton(pMessageLogCounters);
    btLastEvent->setObjectName(QStringLiteral("btLastEvent"));
    btLastEvent->setFocusPolicy(Qt::NoFocus);
    btLastEvent->setAutoRaise(true);
    btLastEvent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btLastEvent->setIcon(QIcon(QStringLiteral(":/images/empty_16x1.png")));
    btLastEvent->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Stretch 1 against 0 for the other entries gives this button the width left over.
    horizontalLayout_3->addWidget(btLastEvent, 1);
}

// Sets texts and tool tips only, so it can run again after a change of language. It also puts the
// start texts back into lTmp, the counters and btLastEvent, so a later call has to be followed by
// filling them again.
void Ui_MainWindow::retranslateUi(QMainWindow* MainWindow)
{
    MainWindow->setWindowTitle(tr("МэйнУиндоу"));
    // One row per action. The table is built on each call because it copies the member pointers,
    // which setupUi must have set.
    const struct
    {
        QAction* action;
        const char* text;
        // nullptr sets no tool tip, and Qt then derives one from the action's text.
        const char* tooltip;
    } actions[] = {
        {acExitToTech, "Выход", nullptr},
        {miFileLoad, "Загрузить", "Загрузить схему из файла"},
        {miFileSave, "Сохранить", "Сохранить схему"},
        {miSchemePrint, "Печать схемы", nullptr},
        {miSetup, "Основные", nullptr},
        {acShowShemeTree, "Отображать дерево объектов", "Отображать дерево объектов комплекса"},
        {acShowProtocol, "Отображать окно протокола", "Отображать окно протокола"},
        {acShemeHandPanning, "Переключение режима управления схемой мышью",
         "<html><head/><body><p>Переключение между режимами работы мыши:</p><p><span style=\" "
         "text-decoration: underline;\">кнопка нажата</span>: панорамирование схемы перетаскиванием за "
         "свободное пространство между объектами</p><p><span style=\" text-decoration: underline;\">кнопка "
         "не нажата</span>: выделение нескольких объектов на схеме</p></body></html>"},
        {acUserChange, "Сменить пользователя", "Сменить пользователя"},
        {acDBBackup, "Резервное копирование", "Резервное копирование БД"},
        {acDBRestore, "Восстановление", "Восстановление БД из резервной копии"},
        {acPowerRestart, "Перезагрузка системы", "Перезагрузка системы"},
        {acPowerShutdown, "Завершение работы системы", "Завершение работы системы"},
        {acSchemeItemsMovable, "Блокировка перемещения объектов на схеме", "Блокировка перемещения объектов на схеме"},
        {acPowerRestartApp, "Перезапуск Графического Интерфейса", "Перезапуск Графического Интерфейса"},
        {acPowerCloseApp, "Выход из Графического Интерфейса", nullptr},
        {acTrainerUpdater, "Конфигурация ВЕЛК Тренажера", nullptr},
        {acTrainerUpdaterPresetBtn, "Загрузка конфигураций", "Загрузка готовых конфигураций Тренажера"},
        {acTrainerUpdaterPresetMenu, "Загрузка набора конфигураций", "Загрузка готового набора конфигураций"},
        {acDBParameterUpdate, "Параметры БД", "Настройка параметров БД"},
        {acMonitoringComplect, "Редактор мониторинга", "Редактор Системы Мониторинга"},
        {acResources, "Ресурсы сети", "Конфигурирование сетевых ресурсов системы"},
        {acMonitoringSync, "Синхронизировать", "Выполнить синхронизацию настроек"},
        {acDBFileman, "Файловый менеджер", nullptr},
        {acZURVControlConfig, "Расширенные настройки", nullptr},
        {miSystemAccessControl, "Права доступа", nullptr},
        {acSchemeArrowView, "Режим отображения линий коммутации", "Режим отображения линий коммутации"},
        {acProber, "Технический контроль", "Технический контроль"},
        {acMediaBroadcaster, "Медиатранслятор", "Медиатранслятор"},
        {acAgents, "Абоненты сети", "Конфигурация абонентов сети"},
    };
    for (const auto& a : actions) {
        a.action->setText(tr(a.text));
        if (a.tooltip)
            a.action->setToolTip(tr(a.tooltip));
    }
    // Index i belongs to tab i of mainTabs: 0 is tbScheme, 1 tbLog, 2 tbStats, up to 6 for
    // tbStatistics.
    const char* const pageTitles[] = {"Схема Комплекса", "Журнал Мониторинга", "Статистика по ВЕЛК", "Журнал RAVA",
                                      "Журнал ВЕЛК", "Аварийное Оповещение", "Статистика отказов"};
    // The 7 is both the length of pageTitles and the number of tabs; raise it together with them
    // when a page is added.
    for (int i = 0; i < 7; ++i)
        mainTabs->setTabText(i, tr(pageTitles[i]));
    tabsSchemeTrees->setTabText(0, tr("По типам"));
    tabsSchemeTrees->setTabText(1, tr("По расположению"));
    // elementTree hides the header, so this label is not seen unless the header is shown again.
    treeSE->setHeaderLabel(tr("Объекты Комплекса"));
    treeSEGeo->setHeaderLabel(tr("Объекты Комплекса"));
    // Stands in until int_showSystemElementPropsWindow puts in the details of an element.
    lTmp->setText(tr("......."));
    btAlarmSound->setToolTip(tr("Звуковое оповещение о важных событиях Системы Мониторинга"));
    btAlarmSound->setText(QString());
    // A start text only; the real counts are written from outside this class.
    for (QToolButton* counter : {btEventCountEmergency, btEventCountError, btEventCountAlarm, btEventCountWarning,
                                 btEventCountOk, btEventCountInfo})
        counter->setText(QStringLiteral("9999"));
    btLastEvent->setText(QString());
    miFile->setTitle(tr("Файл"));
    miDBTools->setTitle(tr("Управление БД"));
    menuPower->setTitle(tr("Питание"));
    miOptions->setTitle(tr("Настройки системы"));
    mainToolbar->setWindowTitle(tr("Основные операции"));
}

/*
 * Builds the conference window's widget tree in code. Small helpers create named, uniformly
 * configured buttons, labels, layouts and tables, and setupUi joins them into one central grid:
 * the top strip and conference area, the right column, a line and the bottom bar. The results are
 * kept in the form's members, through which the window code reaches them later, while Qt's
 * parent-child tree owns the objects. setupUi runs in a fixed order: widgets first, then their
 * texts through retranslateUi, then the starting toolbar page, and last the connection of slots by
 * object name.
 */
#include "mainwindow/confermainform.h"

#include "widgets/textslider.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// With fixedSize the button is locked to 80 by 68 px, the grid unit of the toolbars. Callers that
// pass false must set their own size limits or accept the size the style and the layout give.
QPushButton* button(QWidget* parent, const char* name, bool checkable = false, bool fixedSize = true)
{
    auto* b = new QPushButton(parent);
    // The object name is more than a label: connectSlotsByName finds the button by it, and
    // findChild and style sheet id selectors use the same string. A renamed button loses such
    // links without a compile error.
    b->setObjectName(QString::fromLatin1(name));
    // Pressing a key of the window must not pull keyboard focus away from the widget that has it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCheckable(checkable);
    if (fixedSize) {
        b->setFixedSize(80, 68);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return b;
}

// A held button clicks again after the delay and then at the interval. Zero or negative values
// leave Qt's default in place, which is how callers omit the interval. With 100 and 50, holding
// for 300 ms gives repeated clicks at 100, 150, 200, 250 and 300 ms, so the connected slots must
// tolerate being called many times per press.
void repeat(QPushButton* b, int delay, int interval = -1)
{
    b->setAutoRepeat(true);
    if (delay > 0)
        b->setAutoRepeatDelay(delay);
    if (interval > 0)
        b->setAutoRepeatInterval(interval);
}

// A null path leaves the current icon alone and fixes just the size at which an icon set elsewhere
// will be drawn.
void icon(QPushButton* b, const char* path, QSize size)
{
    if (path)
        b->setIcon(QIcon(QString::fromLatin1(path)));
    b->setIconSize(size);
}

// Passing the owner to the constructor installs the layout on that widget at once. A widget holds
// one layout, so call this once per owner; a nested layout has to be made without an owner and
// added to its parent layout. On a grid the spacing applies to both rows and columns.
template <typename Layout>
Layout* layout(QWidget* owner, const char* name, int spacing, QMargins margins)
{
    auto* l = new Layout(owner);
    l->setObjectName(QString::fromLatin1(name));
    l->setSpacing(spacing);
    l->setContentsMargins(margins);
    return l;
}

// The parent may be null for pages of a stack or the contents of a scroll area. Such a widget has
// no owner until addWidget or setWidget adopts it, so that call must follow in the same setup.
QWidget* widget(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The plain text format shows names containing characters such as < literally instead of reading
// them as markup, and without text interaction the label cannot be selected or take clicks for
// itself.
QLabel* plainLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setLineWidth(0);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

// The flat scroll buttons below the lists: up and down arrows, repeating after 200 ms.
QPushButton* scrollButton(QWidget* parent, const char* name, bool up)
{
    // The fixed size is declined here because these buttons share the width of their bar: they may
    // grow from 100 px and take the bar's height.
    QPushButton* b = button(parent, name, false, false);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    b->setMinimumWidth(100);
    icon(b, up ? ":/images/dialer/arrow-up-dis.png" : ":/images/dialer/arrow-down-dis.png", QSize(32, 32));
    repeat(b, 200);
    b->setFlat(true);
    return b;
}

// Unlike the scroll buttons, this one changes the repeat interval to 200 ms and keeps Qt's default
// delay before the first repeat. Its width stays between 60 and 70 px, while the height follows
// the bar that holds it.
QPushButton* groupButton(QWidget* parent, const char* name, const char* image)
{
    QPushButton* b = button(parent, name, false, false);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    b->setMinimumSize(60, 0);
    b->setMaximumSize(70, QWIDGETSIZE_MAX);
    icon(b, image, QSize(32, 32));
    b->setAutoRepeat(true);
    b->setAutoRepeatInterval(200);
    b->setFlat(true);
    return b;
}

// A smaller fixed key than the 80 by 68 px default, so that a row of them fits the 300 px works
// column.
QPushButton* editButton(QWidget* parent, const char* name, const char* image, bool checkable)
{
    QPushButton* b = button(parent, name, checkable, false);
    b->setFixedSize(70, 54);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    icon(b, image, QSize(32, 32));
    return b;
}

QTableWidget* table(QWidget* parent, const char* name, int columns)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QString::fromLatin1(name));
    // The columns must exist before the header items are set: Qt ignores an item for a column
    // beyond the count, and the table would then not take ownership of it.
    if (t->columnCount() < columns)
        t->setColumnCount(columns);
    for (int c = 0; c < columns; ++c)
        t->setHorizontalHeaderItem(c, new QTableWidgetItem);
    t->setFocusPolicy(Qt::NoFocus);
    t->setFrameShape(QFrame::NoFrame);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without auto scroll the list does not move by itself when the current cell changes or a drag
    // nears the edge.
    t->setAutoScroll(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(false);
    // Clicks still reach the table's signals, but nothing is marked as selected. The row-wise
    // behaviour on the next line takes effect only if the selection mode is changed later.
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setShowGrid(false);
    t->setWordWrap(false);
    t->setCornerButtonEnabled(false);
    // A hidden header still governs the section sizes, so the minimum and default sizes set below
    // apply although no header is drawn. Three default columns take 3 x 95 = 285 px, which fits
    // the 296 px left for the table in the conference editor.
    t->horizontalHeader()->setVisible(false);
    t->horizontalHeader()->setMinimumSectionSize(48);
    t->horizontalHeader()->setDefaultSectionSize(95);
    t->horizontalHeader()->setHighlightSections(false);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setMinimumSectionSize(48);
    t->verticalHeader()->setHighlightSections(false);
    return t;
}

} // namespace

// Call this once on a fresh window, before other code uses the form's members: they get their
// values here. A second call would build another tree and connect the named slots again. Widgets
// created without a parent are adopted before the slots are connected, so the window's tree is
// complete by then.
void Ui_ConferMain::setupUi(QMainWindow* window)
{
    // A name the caller has already given is kept, so style sheets and lookups that rely on it go
    // on working.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("ConferMain"));
    window->setEnabled(true);
    window->resize(986, 1006);
    window->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->setDocumentMode(true);
    window->setDockOptions(QMainWindow::AnimatedDocks);
    window->setUnifiedTitleAndToolBarOnMac(false);

    centralWidget = widget(window, "centralWidget");
    gridLayout_9 = layout<QGridLayout>(centralWidget, "gridLayout_9", 0, QMargins(4, 4, 4, 2));
    // Two members hold the same layout. A change through either is seen through both, and neither
    // may be deleted separately. The queue panel's gridLayout_2 and gridLayout_queue are paired in
    // the same way.
    gridLayout = gridLayout_9;
    widgetMain = widget(centralWidget, "widgetMain");
    widgetMainLayout = layout<QVBoxLayout>(widgetMain, "widgetMainLayout", 0, QMargins());

    // Top strip.
    widgetToolbarTop = widget(widgetMain, "widgetToolbarTop");
    widgetToolbarTop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Equal minimum and maximum fix the strip at 76 px. The tallest item is the 70 px switcher,
    // which needs 74 px with the layout's margins of 2 above and below; a taller button would be
    // squeezed.
    widgetToolbarTop->setMinimumSize(0, 76);
    widgetToolbarTop->setMaximumSize(QWIDGETSIZE_MAX, 76);
    layoutToolbar = layout<QHBoxLayout>(widgetToolbarTop, "layoutToolbar", 2, QMargins(2, 2, 2, 2));
    wToolbars = new QStackedWidget(widgetToolbarTop);
    wToolbars->setObjectName(QStringLiteral("wToolbars"));
    wToolbars->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum overrides the one computed from the pages. A stack otherwise asks for
    // its widest page, and toolbar0 with its 16 buttons of 80 px needs 1280 px, more than the
    // window's starting width of 986.
    wToolbars->setMinimumWidth(87);

    toolbar0 = widget(nullptr, "toolbar0");
    horizontalLayout_2 = layout<QHBoxLayout>(toolbar0, "horizontalLayout_2", 0, QMargins());
    btHold = button(toolbar0, "btHold", true);
    btAutoRedial = button(toolbar0, "btAutoRedial", true);
    btIntrusion = button(toolbar0, "btIntrusion", true);
    btIntrusionDuplex = button(toolbar0, "btIntrusionDuplex", true);
    btPriority = button(toolbar0, "btPriority", true);
    btEavesdrop = button(toolbar0, "btEavesdrop", true);
    btConf = button(toolbar0, "btConf");
    repeat(btConf, 100, 50);
    btRefer = button(toolbar0, "btRefer", true);
    btReferGroup = button(toolbar0, "btReferGroup");
    repeat(btReferGroup, 100, 50);
    btTransfer = button(toolbar0, "btTransfer", true);
    btGlobalHandset = button(toolbar0, "btGlobalHandset", true);
    icon(btGlobalHandset, ":/images/vexa/handset24.png", QSize(48, 48));
    btGlobalHeadset = button(toolbar0, "btGlobalHeadset", true);
    icon(btGlobalHeadset, ":/images/vexa/headset24.png", QSize(48, 48));
    btPassiveTerminal = button(toolbar0, "btPassiveTerminal");
    repeat(btPassiveTerminal, 100, 50);
    btSplit = button(toolbar0, "btSplit", true);
    icon(btSplit, ":/images/split_off.png", QSize(70, 48));
    btDualHeadset = button(toolbar0, "btDualHeadset");
    repeat(btDualHeadset, 100, 50);
    icon(btDualHeadset, ":/images/dualheadset-0.png", QSize(70, 48));
    btExtraVol = button(toolbar0, "btExtraVol");
    // The order in this list is the order on screen from left to right. A button that is hidden
    // gives up its place and those after it move left.
    for (QPushButton* b : {btHold, btAutoRedial, btIntrusion, btIntrusionDuplex, btPriority, btEavesdrop, btConf,
                           btRefer, btReferGroup, btTransfer, btGlobalHandset, btGlobalHeadset, btPassiveTerminal,
                           btSplit, btDualHeadset, btExtraVol})
        horizontalLayout_2->addWidget(b);
    // The stretching spacer takes the spare width, so the buttons stay together at the left
    // instead of spreading out.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    wToolbars->addWidget(toolbar0);

    toolbar1 = widget(nullptr, "toolbar1");
    horizontalLayout_3 = layout<QHBoxLayout>(toolbar1, "horizontalLayout_3", 0, QMargins());
    btIntercept = button(toolbar1, "btIntercept");
    btRetrans = button(toolbar1, "btRetrans");
    repeat(btRetrans, 50, 50);
    btRadioToTel = button(toolbar1, "btRadioToTel");
    repeat(btRadioToTel, 100, 50);
    btRadioToTelSingle = button(toolbar1, "btRadioToTelSingle", true);
    btRadioSql = button(toolbar1, "btRadioSql", true);
    btDialer = button(toolbar1, "btDialer");
    icon(btDialer, ":/images/dialpad.png", QSize(64, 64));
    btIncomingMute = button(toolbar1, "btIncomingMute", true);
    icon(btIncomingMute, ":/images/incoming_call_mute_off.png", QSize(48, 48));
    btGenerator = button(toolbar1, "btGenerator", true);
    icon(btGenerator, ":/images/sine.png", QSize(32, 32));
    btShortDoc = button(toolbar1, "btShortDoc");
    btShortDoc->setAutoRepeatDelay(200);
    icon(btShortDoc, nullptr, QSize(48, 48));
    btSayAgain = button(toolbar1, "btSayAgain");
    btFreqRadio = button(toolbar1, "btFreqRadio", true);
    btRadioTransfer = button(toolbar1, "btRadioTransfer", true);
    btRadioCarrierSpacing = button(toolbar1, "btRadioCarrierSpacing", true);
    btEmergencyMenu = button(toolbar1, "btEmergencyMenu");
    for (QPushButton* b : {btIntercept, btRetrans, btRadioToTel, btRadioToTelSingle, btRadioSql, btDialer,
                           btIncomingMute, btGenerator, btShortDoc, btSayAgain, btFreqRadio, btRadioTransfer,
                           btRadioCarrierSpacing, btEmergencyMenu})
        horizontalLayout_3->addWidget(b);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    wToolbars->addWidget(toolbar1);

    toolbar2 = widget(nullptr, "toolbar2");
    horizontalLayout = layout<QHBoxLayout>(toolbar2, "horizontalLayout", 0, QMargins());
    btGlobalHangupAlarm = button(toolbar2, "btGlobalHangupAlarm");
    btAlarmInLarge = button(toolbar2, "btAlarmInLarge", false, false);
    // The width may grow from 80 px while the height stays that of the other keys. The alarm text
    // is put on this button with its line breaks replaced by spaces, so it needs width rather than
    // height.
    btAlarmInLarge->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btAlarmInLarge->setMinimumSize(80, 68);
    btAlarmInLarge->setMaximumSize(QWIDGETSIZE_MAX, 68);
    horizontalLayout->addWidget(btGlobalHangupAlarm);
    horizontalLayout->addWidget(btAlarmInLarge);
    // Pages are numbered in the order they are added: toolbar0 is 0, toolbar1 is 1 and toolbar2 is
    // 2. The alarm handling compares the current index with 2, and setup ends on index 1, so a
    // page inserted earlier would break both.
    wToolbars->addWidget(toolbar2);
    layoutToolbar->addWidget(wToolbars);
    layoutToolbar->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));

    btToolbarSwitcher = button(widgetToolbarTop, "btToolbarSwitcher", true, false);
    btToolbarSwitcher->setFixedSize(70, 70);
    btToolbarSwitcher->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QIcon switcher;
    switcher.addFile(QStringLiteral(":/images/toolbar_switch_off.png"), QSize(), QIcon::Normal, QIcon::Off);
    // The checked picture is registered for the Active mode alone. When a checked button is drawn
    // in Normal mode, Qt first looks for the same on/off state in the other mode, so this picture
    // is still the one used.
    switcher.addFile(QStringLiteral(":/images/toolbar_switch_on.png"), QSize(), QIcon::Active, QIcon::On);
    btToolbarSwitcher->setIcon(switcher);
    btToolbarSwitcher->setIconSize(QSize(48, 48));
    btToolbarSwitcher->setChecked(false);
    layoutToolbar->addWidget(btToolbarSwitcher);

    widgetClock = widget(widgetToolbarTop, "widgetClock");
    verticalLayout_8 = layout<QVBoxLayout>(widgetClock, "verticalLayout_8", 0, QMargins(2, 0, 2, 0));
    lTerminalName = plainLabel(widgetClock, "lTerminalName");
    lTerminalNameEx = plainLabel(widgetClock, "lTerminalNameEx");
    for (QLabel* l : {lTerminalName, lTerminalNameEx}) {
        l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        verticalLayout_8->addWidget(l);
    }
    layoutToolbar->addWidget(widgetClock);
    widgetMainLayout->addWidget(widgetToolbarTop);

    // Conference area: sources, works (queue and editor), conference list.
    guiContainer = widget(widgetMain, "guiContainer");
    horizontalLayout_4 = layout<QHBoxLayout>(guiContainer, "horizontalLayout_4", 1, QMargins());
    pSources = widget(guiContainer, "pSources");
    // This layout's object name is gridLayout, but the member gridLayout holds the central grid,
    // whose object name is gridLayout_9. A lookup by name and the member therefore give different
    // layouts.
    gridLayout_src = layout<QGridLayout>(pSources, "gridLayout", 1, QMargins(2, 2, 0, 1));
    // Made without an owner because pSources already has its grid. The addLayout call further down
    // nests it there and takes ownership.
    guiLayout = new QVBoxLayout();
    guiLayout->setObjectName(QStringLiteral("guiLayout"));
    guiLayout->setSpacing(0);
    guiLayout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(pSources);
    label->setObjectName(QStringLiteral("label"));
    // The font is a modified copy, so it has no effect until it is set on the label again.
    QFont big = label->font();
    big.setPointSize(48);
    big.setWeight(QFont::Normal);
    label->setFont(big);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    guiLayout->addWidget(label, 1);
    pListScroll_3 = widget(pSources, "pListScroll_3");
    pListScroll_3->setMinimumSize(0, 60);
    pListScroll_3->setMaximumSize(QWIDGETSIZE_MAX, 60);
    gridLayout_11 = layout<QGridLayout>(pListScroll_3, "gridLayout_11", 2, QMargins(2, 2, 2, 2));
    btSourcesDn = scrollButton(pListScroll_3, "btSourcesDn", false);
    btSourcesUp = scrollButton(pListScroll_3, "btSourcesUp", true);
    btSourcesGroupHome = button(pListScroll_3, "btSourcesGroupHome", false, false);
    btSourcesGroupHome->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    btSourcesGroupHome->setMinimumSize(80, 0);
    btSourcesGroupHome->setMaximumSize(100, QWIDGETSIZE_MAX);
    icon(btSourcesGroupHome, ":/images/arrow32-back.png", QSize(32, 32));
    btSourcesGroupHome->setFlat(true);
    gridLayout_11->addWidget(btSourcesGroupHome, 0, 0);
    gridLayout_11->addWidget(btSourcesUp, 0, 1);
    gridLayout_11->addWidget(btSourcesDn, 0, 2);
    // Both arrow columns share the spare width equally, while the home button in column 0 has no
    // stretch and stays within its 80 to 100 px.
    gridLayout_11->setColumnStretch(1, 1);
    gridLayout_11->setColumnStretch(2, 1);
    pSourceGroupSwitcher = widget(pSources, "pSourceGroupSwitcher");
    pSourceGroupSwitcher->setMinimumSize(0, 50);
    pSourceGroupSwitcher->setMaximumSize(QWIDGETSIZE_MAX, 50);
    horizontalLayout_7 = layout<QHBoxLayout>(pSourceGroupSwitcher, "horizontalLayout_7", 6, QMargins(2, 2, 2, 2));
    btSourcesGroupUp = groupButton(pSourceGroupSwitcher, "btSourcesGroupUp", ":/images/arrow32-back.png");
    lSourceGroupName = new QLabel(pSourceGroupSwitcher);
    lSourceGroupName->setObjectName(QStringLiteral("lSourceGroupName"));
    lSourceGroupName->setAlignment(Qt::AlignCenter);
    lSourceGroupName->setTextFormat(Qt::PlainText); // a stored group name
    btSourcesGroupDn = groupButton(pSourceGroupSwitcher, "btSourcesGroupDn", ":/images/arrow32-forward.png");
    horizontalLayout_7->addWidget(btSourcesGroupUp);
    horizontalLayout_7->addWidget(lSourceGroupName);
    horizontalLayout_7->addWidget(btSourcesGroupDn);
    gridLayout_src->addWidget(pSourceGroupSwitcher, 0, 0);
    gridLayout_src->addLayout(guiLayout, 1, 0);
    gridLayout_src->addWidget(pListScroll_3, 2, 0);
    // The middle row takes the spare height; the group switcher and the scroll bar around it are
    // held at 50 and 60 px.
    gridLayout_src->setRowStretch(1, 1);

    pWorks = widget(guiContainer, "pWorks");
    pWorks->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pWorks->setMinimumSize(300, 0);
    pWorks->setMaximumSize(300, QWIDGETSIZE_MAX);
    verticalLayout = layout<QVBoxLayout>(pWorks, "verticalLayout", 1, QMargins(0, 2, 0, 0));
    pQueue = widget(pWorks, "pQueue");
    // The queue panel keeps its own height, at least 200 px, and the conference editor below gets
    // what is left of the column.
    pQueue->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pQueue->setMinimumHeight(200);
    // The id selector confines the border to this panel. A rule without a selector would be
    // inherited by the child widgets, and a changed object name would make the border vanish.
    pQueue->setStyleSheet(QStringLiteral("#pQueue {\nborder: 1px solid #ccc;\n}"));
    gridLayout_queue = layout<QGridLayout>(pQueue, "gridLayout_2", 2, QMargins(1, 1, 1, 1));
    gridLayout_2 = gridLayout_queue;
    queueScrollArea = new QScrollArea(pQueue);
    queueScrollArea->setObjectName(QStringLiteral("queueScrollArea"));
    queueScrollArea->setStyleSheet(QStringLiteral("QScrollArea {\n background-color: transparent;\n}"));
    queueScrollArea->setFrameShape(QFrame::NoFrame);
    queueScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Anything wider than the viewport is cut off, with no way to scroll to it. The panel's 300 px
    // less 1 px margins leave the area 298 px wide, and shapeQueueButton makes the call buttons 5
    // px narrower, 293 px.
    queueScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    queueScrollArea->setWidgetResizable(true);
    queueScrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents = widget(nullptr, "scrollAreaWidgetContents");
    scrollAreaWidgetContents->setGeometry(QRect(0, 0, 298, 122));
    scrollAreaWidgetContents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scrollAreaWidgetContents->setMinimumHeight(50);
    verticalLayout_2 = layout<QVBoxLayout>(scrollAreaWidgetContents, "verticalLayout_2", 1, QMargins());
    // The contents always take exactly the size their rows ask for, so they grow and shrink as
    // call buttons are shown or hidden. This replaces the geometry and minimum height set above
    // once the layout is activated, and it also holds against the resizable scroll area, which is
    // why the area's top alignment matters.
    verticalLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    lQueueEmpty = new QLabel(scrollAreaWidgetContents);
    lQueueEmpty->setObjectName(QStringLiteral("lQueueEmpty"));
    lQueueEmpty->setStyleSheet(QStringLiteral("color: #aaa;"));
    lQueueEmpty->setAlignment(Qt::AlignCenter);
    verticalLayout_2->addWidget(lQueueEmpty);
    // The contents must have their layout before this call, otherwise Qt may not show them. From
    // here on the scroll area owns them.
    queueScrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout_queue->addWidget(queueScrollArea, 0, 0, 2, 1);
    verticalLayout->addWidget(pQueue);

    pConfEdit = widget(pWorks, "pConfEdit");
    gridLayout_5 = layout<QGridLayout>(pConfEdit, "gridLayout_5", 2, QMargins(1, 1, 1, 1));
    pConfEditToolbar = widget(pConfEdit, "pConfEditToolbar");
    horizontalLayout_5 = layout<QHBoxLayout>(pConfEditToolbar, "horizontalLayout_5", 2, QMargins(2, 2, 2, 1));
    btConfCreate = editButton(pConfEditToolbar, "btConfCreate", ":/images/conf_add_green.png", true);
    btConfLeave = editButton(pConfEditToolbar, "btConfLeave", ":/images/dialog-apply.png", false);
    btConfTerminate = editButton(pConfEditToolbar, "btConfTerminate", ":/images/dialog-close2.png", false);
    horizontalLayout_5->addWidget(btConfCreate);
    horizontalLayout_5->addWidget(btConfLeave);
    horizontalLayout_5->addWidget(btConfTerminate);
    // The three buttons use 3 x 70 px plus two gaps of 2, 214 px in all. Of the 294 px inside the
    // margins the spacer takes the remaining 80 and keeps the buttons at the left.
    horizontalLayout_5->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pConfContents = widget(pConfEdit, "pConfContents");
    gridLayout_7 = layout<QGridLayout>(pConfContents, "gridLayout_7", 0, QMargins(2, 0, 0, 0));
    tableConfContents = table(pConfContents, "tableConfContents", 3);
    // Scrolling moves by whole rows, so the top row is not left half cut.
    tableConfContents->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tableConfContents->horizontalHeader()->setStretchLastSection(false);
    gridLayout_7->addWidget(tableConfContents, 0, 0);
    pListScroll_2 = widget(pConfEdit, "pListScroll_2");
    pListScroll_2->setMinimumSize(0, 60);
    pListScroll_2->setMaximumSize(QWIDGETSIZE_MAX, 60);
    gridLayout_6 = layout<QGridLayout>(pListScroll_2, "gridLayout_6", 2, QMargins(2, 2, 2, 2));
    btConfContUp = scrollButton(pListScroll_2, "btConfContUp", true);
    btConfContDn = scrollButton(pListScroll_2, "btConfContDn", false);
    gridLayout_6->addWidget(btConfContUp, 0, 0);
    gridLayout_6->addWidget(btConfContDn, 0, 1);
    gridLayout_5->addWidget(pConfEditToolbar, 0, 0);
    gridLayout_5->addWidget(pConfContents, 1, 0);
    gridLayout_5->addWidget(pListScroll_2, 2, 0);
    gridLayout_5->setRowStretch(1, 1);
    verticalLayout->addWidget(pConfEdit);

    pConfs = widget(guiContainer, "pConfs");
    pConfs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pConfs->setMinimumSize(300, 0);
    pConfs->setMaximumSize(300, QWIDGETSIZE_MAX);
    gridLayout_3 = layout<QGridLayout>(pConfs, "gridLayout_3", 2, QMargins(1, 2, 2, 1));
    pConfList = widget(pConfs, "pConfList");
    gridLayout_8 = layout<QGridLayout>(pConfList, "gridLayout_8", 0, QMargins());
    tableConfList = table(pConfList, "tableConfList", 1);
    // The single column fills the table's width, unlike the editor's table, whose columns keep the
    // widths they are given.
    tableConfList->horizontalHeader()->setStretchLastSection(true);
    gridLayout_8->addWidget(tableConfList, 0, 0);
    pListScroll = widget(pConfs, "pListScroll");
    pListScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pListScroll->setMinimumSize(0, 60);
    pListScroll->setMaximumSize(QWIDGETSIZE_MAX, 60);
    gridLayout_4 = layout<QGridLayout>(pListScroll, "gridLayout_4", 2, QMargins(2, 2, 2, 2));
    btConfListUp = scrollButton(pListScroll, "btConfListUp", true);
    btConfListDn = scrollButton(pListScroll, "btConfListDn", false);
    gridLayout_4->addWidget(btConfListUp, 0, 0);
    gridLayout_4->addWidget(btConfListDn, 0, 1);
    // Row 0 is left empty and takes no height. The scroll bar is fixed at 60 px, so the list gets
    // the rest without a row stretch.
    gridLayout_3->addWidget(pConfList, 1, 0);
    gridLayout_3->addWidget(pListScroll, 2, 0);

    // The sources take the whole width change, since the other two columns are fixed at 300 px. At
    // the starting width of 986 the central margins leave 978 px: minus 600 and two 1 px gaps, the
    // sources get 376 px, or 290 px while the 86 px right column is shown.
    horizontalLayout_4->addWidget(pSources, 1);
    horizontalLayout_4->addWidget(pWorks, 0);
    horizontalLayout_4->addWidget(pConfs, 0);
    widgetMainLayout->addWidget(guiContainer);
    verticalLayout_3 = nullptr;

    // Right column.
    widgetToolbarRight = widget(centralWidget, "widgetToolbarRight");
    widgetToolbarRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    widgetToolbarRight->setMinimumSize(86, 0);
    widgetToolbarRight->setMaximumSize(86, QWIDGETSIZE_MAX);
    verticalLayout_5 = layout<QVBoxLayout>(widgetToolbarRight, "verticalLayout_5", 2, QMargins(2, 2, 2, 2));
    btConfigUpdate = button(widgetToolbarRight, "btConfigUpdate");
    // The window code sets no picture of its own and the button has no text: it keeps the
    // terminal form's picture so that it is not shown blank when an update waits.
    icon(btConfigUpdate, nullptr, QSize(64, 64));
    btIndirect = button(widgetToolbarRight, "btIndirect");
    icon(btIndirect, ":/images/indirect2.png", QSize(56, 56));
    QFont indirectFont = btIndirect->font();
    indirectFont.setPointSize(10);
    indirectFont.setBold(true);
    btIndirect->setFont(indirectFont);
    pFnButton = widget(widgetToolbarRight, "pFnButton");
    pFnButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pFnButton->setMinimumSize(84, 72);
    pFnButton->setMaximumSize(86, 72);
    layFnButton = layout<QGridLayout>(pFnButton, "layFnButton", 0, QMargins());
    // The incoming alarm fits its lines into 74 by 58 px, a margin inside this key's 80 by 68, so
    // the two sizes must change together. A watch on this button's show and hide events also shows
    // and hides the right column, which works because the key is a child of that column.
    btAlarmIn = button(widgetToolbarRight, "btAlarmIn");
    btAlarmIn->setAutoRepeat(true);
    btAlarmIn->setAutoRepeatDelay(200);
    btVolume = button(widgetToolbarRight, "btVolume", true);
    icon(btVolume, nullptr, QSize(48, 48));
    sliderVolume = new TextSlider(Qt::Vertical, widgetToolbarRight);
    sliderVolume->setObjectName(QStringLiteral("sliderVolume"));
    sliderVolume->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The range has 61 positions. A page step of 1 makes a click beside the handle move it by one,
    // and a tick interval of 3 divides the span of 60 evenly, with marks falling on both ends.
    sliderVolume->setRange(-40, 20);
    sliderVolume->setPageStep(1);
    sliderVolume->setTickPosition(QSlider::TicksBothSides);
    sliderVolume->setTickInterval(3);
    sliderVolume->setFocusPolicy(Qt::NoFocus);

    widgetTools = widget(widgetToolbarRight, "widgetTools");
    verticalLayout_7 = layout<QVBoxLayout>(widgetTools, "verticalLayout_7", 0, QMargins());
    // The tools decline the fixed size: eleven keys of 68 px would add 748 px to the column's
    // height.
    btAcoustics = button(widgetTools, "btAcoustics", false, false);
    icon(btAcoustics, ":/images/config_audio.png", QSize(42, 42));
    btLog = button(widgetTools, "btLog", true, false);
    btFullscreen = button(widgetTools, "btFullscreen", true, false);
    btVexasReset = button(widgetTools, "btVexasReset", false, false);
    btCalibrate = button(widgetTools, "btCalibrate", false, false);
    btSelectRole = button(widgetTools, "btSelectRole", false, false);
    btReserveRole = button(widgetTools, "btReserveRole", false, false);
    btLogin = button(widgetTools, "btLogin", false, false);
    icon(btLogin, nullptr, QSize(48, 48));
    btAbout = button(widgetTools, "btAbout", false, false);
    btRestart = button(widgetTools, "btRestart", false, false);
    btExit = button(widgetTools, "btExit", false, false);
    for (QPushButton* b : {btAcoustics, btLog, btFullscreen, btVexasReset, btCalibrate, btSelectRole, btReserveRole,
                           btLogin, btAbout, btRestart, btExit})
        verticalLayout_7->addWidget(b);

    btLockTerminal = button(widgetToolbarRight, "btLockTerminal");
    repeat(btLockTerminal, 200, 100);
    icon(btLockTerminal, ":/images/lock.png", QSize(48, 48));
    btGlobalAnswer = button(widgetToolbarRight, "btGlobalAnswer");
    btGlobalHangup = button(widgetToolbarRight, "btGlobalHangup");
    verticalLayout_5->addWidget(btConfigUpdate);
    verticalLayout_5->addWidget(btIndirect);
    verticalLayout_5->addWidget(pFnButton);
    verticalLayout_5->addWidget(btAlarmIn);
    verticalLayout_5->addWidget(btVolume);
    verticalLayout_5->addWidget(sliderVolume);
    verticalLayout_5->addWidget(widgetTools);
    // Spare height collects here and pushes the lock, answer and hang-up keys to the bottom. The
    // volume slider above also expands, so the two share the space while it is shown.
    verticalLayout_5->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_5->addWidget(btLockTerminal);
    verticalLayout_5->addWidget(btGlobalAnswer);
    verticalLayout_5->addWidget(btGlobalHangup);

    line_3 = new QFrame(centralWidget);
    line_3->setObjectName(QStringLiteral("line_3"));
    line_3->setFrameShape(QFrame::HLine);
    line_3->setFrameShadow(QFrame::Sunken);

    // Bottom bar: clock, network indicator, devices, tools.
    widgetToolbarBottom = widget(centralWidget, "widgetToolbarBottom");
    widgetToolbarBottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    widgetToolbarBottom->setMinimumSize(0, 44);
    widgetToolbarBottom->setMaximumSize(QWIDGETSIZE_MAX, 44);
    // Built by hand because the layout helper sets one spacing for both directions, and this bar
    // needs 8 px between columns but 2 px between rows.
    gridLayout_10 = new QGridLayout(widgetToolbarBottom);
    gridLayout_10->setObjectName(QStringLiteral("gridLayout_10"));
    gridLayout_10->setHorizontalSpacing(8);
    gridLayout_10->setVerticalSpacing(2);
    gridLayout_10->setContentsMargins(10, 0, 10, 0);
    pClock = widget(widgetToolbarBottom, "pClock");
    pClock->setMinimumWidth(200);
    horizontalLayout_6 = layout<QHBoxLayout>(pClock, "horizontalLayout_6", 10, QMargins());
    lClockTime = plainLabel(pClock, "lClockTime");
    lClockTime->setLineWidth(1); // unlike the date, the time keeps the label's default line width
    lClockDate = plainLabel(pClock, "lClockDate");
    horizontalLayout_6->addWidget(lClockTime);
    horizontalLayout_6->addWidget(lClockDate);
    // The 629 px is a preferred width, not a demand: the expanding policy lets the spacer shrink
    // to nothing, so it does not keep the window from getting narrower.
    horizontalLayout_6->addItem(new QSpacerItem(629, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btVexas = button(widgetToolbarBottom, "btVexas", false, false);
    btVexas->setMinimumWidth(100);
    icon(btVexas, ":/images/vexas.png", QSize(32, 32));
    btVexas->setAutoRepeat(true);
    btVexas->setAutoRepeatDelay(200);
    btTools = button(widgetToolbarBottom, "btTools", false, false);
    btTools->setMinimumWidth(100);
    btTools->setMaximumWidth(100);
    icon(btTools, ":/images/config_tools.png", QSize(32, 32));
    // The button helper makes push buttons, so the name and focus policy are repeated here for a
    // tool button.
    btNetworkStatus = new QToolButton(widgetToolbarBottom);
    btNetworkStatus->setObjectName(QStringLiteral("btNetworkStatus"));
    btNetworkStatus->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    btNetworkStatus->setMinimumWidth(26);
    btNetworkStatus->setFocusPolicy(Qt::NoFocus);
    btNetworkStatus->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Actions added to this button serve both mouse keys: a press opens them as a menu at once,
    // and the context menu policy above lists the same actions on a right click.
    btNetworkStatus->setPopupMode(QToolButton::InstantPopup);
    btNetworkStatus->setAutoRaise(true);
    btNetworkStatus->setArrowType(Qt::NoArrow);
    gridLayout_10->addWidget(pClock, 0, 0);
    gridLayout_10->addWidget(btNetworkStatus, 0, 1);
    gridLayout_10->addWidget(btVexas, 0, 2);
    gridLayout_10->addWidget(btTools, 0, 3);
    // The clock's column takes the spare width and keeps the three buttons together at the right
    // edge.
    gridLayout_10->setColumnStretch(0, 1);

    // The line and the bottom bar span both columns, while widgetMain shares its row with the
    // right column. Hiding that column therefore hands its 86 px to widgetMain and leaves the bar
    // unchanged.
    gridLayout_9->addWidget(widgetMain, 0, 0);
    gridLayout_9->addWidget(widgetToolbarRight, 0, 1);
    gridLayout_9->addWidget(line_3, 1, 0, 1, 2);
    gridLayout_9->addWidget(widgetToolbarBottom, 2, 0, 1, 2);
    // The window takes ownership of the whole tree here and deletes a central widget it had
    // before.
    window->setCentralWidget(centralWidget);

    // What the shared window code expects of the terminal form and this frame has not: kept
    // hidden (the conference room button, the power mark, the login page stack).
    terminalOnly = widget(centralWidget, "terminalOnly");
    // The holder is in no layout and would otherwise appear with the window on top of its upper
    // left corner. While it is hidden, shared code may show or hide the children without effect on
    // the screen.
    terminalOnly->hide();
    btConfRoom = button(terminalOnly, "btConfRoom");
    pHwStatus = widget(terminalOnly, "pHwStatus");
    lPowerStatus = new QLabel(pHwStatus);
    lPowerStatus->setObjectName(QStringLiteral("lPowerStatus"));
    // There is no such layout in this frame, so code shared with the terminal window has to test
    // the pointer before using it.
    clockLayout = nullptr;
    stackMain = new QStackedWidget(terminalOnly);
    stackMain->setObjectName(QStringLiteral("stackMain"));
    pageGui = widget(nullptr, "pageGui");
    layoutMain = layout<QHBoxLayout>(pageGui, "layoutMain", 0, QMargins());
    // The order of adding sets the page numbers: pageGui is 0 and becomes the current page,
    // pageLogin is 1.
    stackMain->addWidget(pageGui);
    pageLogin = widget(nullptr, "pageLogin");
    layoutLogin = layout<QGridLayout>(pageLogin, "layoutLogin", 0, QMargins());
    stackMain->addWidget(pageLogin);

    // The texts are set through the form's members, so this must come after the last widget they
    // belong to has been created.
    retranslateUi(window);
    // Before the slots are connected, so this first switch reaches no slot.
    wToolbars->setCurrentIndex(1);
    // Connects window slots named on_<object name>_<signal> to the matching children. It looks at
    // the children present at this moment, so widgets added later must be connected by hand.
    QMetaObject::connectSlotsByName(window);
}

// Can run again when the language changes, but it resets the terminal name, clock and date to dots
// and clears the source group name. The code that fills them has to write its current values again
// afterwards.
void Ui_ConferMain::retranslateUi(QMainWindow* window)
{
    // The tool buttons and the window carry the terminal window's texts, translated in this form's context.
    retranslateSharedTexts(window, "ConferMain");
    // The lookup context is fixed to ConferMain, matching the shared texts above. If no
    // translation is found, Qt returns the source text itself.
    auto tr = [](const char* text) { return QCoreApplication::translate("ConferMain", text); };
    for (QLabel* l : {lTerminalName, lTerminalNameEx, lClockTime, lClockDate})
        l->setText(tr("..."));
    label->setText(tr("...."));
    // The whole string, markup included, is the key of the translation, so even a changed tag
    // loses it. The label keeps Qt's automatic text format; with plain text the tags would be
    // shown to the user.
    lQueueEmpty->setText(tr("<html><head/><body><p><br/></p><p><br/></p><p><span style=\" font-size:10pt; "
                            "font-weight:600;\">Новые входящие вызовы<br/>отсутствуют</span></p></body></html>"));
    // These keys show a picture alone, and the empty text leaves the icon the whole face of the
    // button.
    for (QAbstractButton* b : {btSourcesDn, btSourcesUp, btSourcesGroupHome, btConfLeave, btConfTerminate,
                               btConfContUp, btConfContDn, btConfListUp, btConfListDn})
        b->setText(QString());
    lSourceGroupName->setText(QString());
}

/*
 * Container of pages that hold call buttons and radio stations, working in one of two modes. In
 * normal use the alert and missed-call signals of the panel widgets are traced to their page,
 * counted in that page's record and shown on its tab as a flashing colour, a number and an icon.
 * The records share their index with m_pages, which keeps hidden pages too, so that index may
 * differ from a tab position. assignProps() has to fill these lists before a mark can appear.
 * Designer mode adds menus and corner buttons for creating, copying and removing pages and
 * widgets, lets the mouse move and resize the container, and reports edits through signals.
 */
#include "zurvtabwidget.h"

#include "zurvbutton.h"
#include "zurvidentifiers.h"
#include "zurvlogicstate.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabbar.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

const QColor alertTextColour(221, 221, 0);
const char *const missedCallIcon = ":/icons/missedcall24.png";

// Keep the class list in step with forPanelWidget() and assignControlEvents(): senderPageIndex()
// ignores signals from a class that is absent here, even if they are connected.
bool isPanelWidget(QObject *object)
{
    return qobject_cast<ZURVButton *>(object) || qobject_cast<ZURVRadioStation *>(object)
        || qobject_cast<ZURVRadioStationGgs *>(object) || qobject_cast<ZURVRadioStationEd137 *>(object);
}

// The four panel widget classes share these operations but no base class.
template <typename Action>
void forPanelWidget(QObject *object, Action action)
{
    // The callable is instantiated for all four classes, so what it calls must exist in each under
    // the same name. For null or a foreign object nothing runs.
    if (auto *b = qobject_cast<ZURVButton *>(object))
        action(b);
    else if (auto *s = qobject_cast<ZURVRadioStation *>(object))
        action(s);
    else if (auto *g = qobject_cast<ZURVRadioStationGgs *>(object))
        action(g);
    else if (auto *e = qobject_cast<ZURVRadioStationEd137 *>(object))
        action(e);
}

QFont stationFont()
{
    // Starting from the application's button font keeps its family; size and weight are fixed
    // here.
    QFont font = QApplication::font("QPushButton");
    font.setPointSize(16);
    font.setWeight(75);
    return font;
}

} // namespace

ZURVTabWidget::ZURVTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    m_tabBar = new ZURVTabBar(this);
    // QTabWidget requires its bar to be installed before the first page is added.
    setTabBar(m_tabBar);
    m_tabBar->setExpanding(false); // installing a tab bar resets it
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QTabWidget::currentChanged, this, &ZURVTabWidget::emitCurrentTabChanged);
    // The form loader adds the pages and their widgets after construction.
    QTimer::singleShot(0, this, &ZURVTabWidget::assignProps);
    // Until the event loop runs these two calls, the page list is still empty and signals of the
    // panel widgets are not received. Both do nothing if designer mode is already on by then.
    QTimer::singleShot(0, this, &ZURVTabWidget::assignControlEvents);
}

ZURVTabWidget::~ZURVTabWidget() = default;

void ZURVTabWidget::setEffect(Effect effect)
{
    m_effect = effect;
    repaint();
}

void ZURVTabWidget::refreshStyle()
{
    ZURV::refreshStyle(this);
}

void ZURVTabWidget::emitCurrentTabChanged(int index)
{
    // The index is -1 once no page is left, and listeners then get an empty title. Otherwise they
    // get the text now on the tab, which during an alert includes the count added by
    // applyTabText(), unlike tabTitle().
    emit currentTabChanged(index, index < 0 ? QString() : tabText(index));
}

// ---- pages ------------------------------------------------------------------

int ZURVTabWidget::tabsCount()
{
    // Hidden pages are included here, whereas count() covers just the tabs now in the bar.
    return m_pages.size();
}

// The index is a place in m_pages, which hiding does not shift. With pages A, B, C and B hidden,
// tab(2) still gives C, although C then stands at tab position 1.
QWidget *ZURVTabWidget::tab(int index)
{
    if (index < 0 || index >= m_pages.size())
        return nullptr;
    return m_pages.at(index);
}

QString ZURVTabWidget::tabTitle(int index) const
{
    // The title comes from the property stored by assignProps(), so it is available for a hidden
    // page and free of the alert count.
    if (index < 0 || index >= m_pages.size() || !m_pages.at(index))
        return QString();
    return m_pages.at(index)->property("tabTitle").toString();
}

bool ZURVTabWidget::isTabVisible(int index)
{
    if (index < 0 || index >= m_pages.size() || !m_pages.at(index))
        return false;
    return m_pages.at(index)->property("tabVisible").toBool();
}

// Hiding takes the page out of the bar without deleting it; its entry in m_pages and its
// properties are what bring it back. A call that asks for the present state returns early, so a
// shown page is not inserted again.
void ZURVTabWidget::setTabVisible(int index, bool visible)
{
    if (index < 0 || index >= m_pages.size())
        return;
    QWidget *page = m_pages.at(index);
    if (!page || page->property("tabVisible").toBool() == visible)
        return;
    if (visible) {
        // The page goes right after the nearest earlier page that is shown, or first if there is
        // none. With A, B, C, D and both B and C hidden, showing C finds A at tab 0 and inserts at
        // 1; showing B afterwards also gives 1 and pushes C to 2.
        int position = 0;
        for (int j = index - 1; j >= 0; --j) {
            QWidget *before = m_pages.at(j);
            if (before && before->property("tabVisible").toBool() && indexOf(before) >= 0) {
                position = indexOf(before) + 1;
                break;
            }
        }
        insertTab(position, page, page->property("tabTitle").toString());
    } else {
        const int position = indexOf(page);
        if (position >= 0)
            removeTab(position);
    }
    page->setProperty("tabVisible", visible);
    if (visible && index < m_alertOptions.size()) {
        // The page brings its alert and missed-call marks back with it.
        applyTabColour(index);
        // insertTab() has just set the plain title, so the text needs rewriting only when there is
        // a count to append.
        if (m_alertOptions.at(index).alertingButtons > 0)
            applyTabText(index);
        applyTabIcon(index);
    }
}

// Rebuilds the page records from the tabs in the bar and starts all counts from zero. A page that
// is hidden during the call is not among the tabs and would drop out of m_pages, so call this
// while all pages are shown.
void ZURVTabWidget::assignProps()
{
    if (m_designerMode)
        return;
    m_pages.clear();
    for (int i = 0; i < count(); ++i) {
        QWidget *page = widget(i);
        page->setProperty("tabTitle", tabText(i));
        page->setProperty("tabVisible", true);
        m_pages.append(page);
    }
    // Clearing the list does not delete the timers. They would live on as children of this widget
    // and, if running, keep firing with an outdated pageIndex.
    for (const PageAlertOptions &options : qAsConst(m_alertOptions))
        delete options.flashTimer;
    m_alertOptions.clear();
    m_missedCalls.clear();
    // m_pages, m_alertOptions and m_missedCalls must keep the same length and order, because one
    // index addresses a page in all three.
    for (int j = 0; j < m_pages.size(); ++j) {
        PageAlertOptions options;
        options.flashTimer = new QTimer(this);
        // All timers share one slot, and on_AlertTimer() reads this property to learn which page
        // to flash.
        options.flashTimer->setProperty("pageIndex", j);
        connect(options.flashTimer, &QTimer::timeout, this, &ZURVTabWidget::on_AlertTimer);
        m_alertOptions.append(options);
        m_missedCalls.append(0);
    }
}

// Can be called again after widgets were added: the unique connections keep a widget from being
// linked twice, which would count each of its alerts double.
void ZURVTabWidget::assignControlEvents()
{
    if (m_designerMode)
        return;
    // The search is recursive, so panel widgets nested below a page's direct children are
    // connected as well; senderPageIndex() later turns their signals away.
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *w : descendants) {
        if (auto *b = qobject_cast<ZURVButton *>(w)) {
            connect(b, &ZURVButton::alertingChanged, this, &ZURVTabWidget::on_buttonAlertingChanged,
                    Qt::UniqueConnection);
            connect(b, &ZURVButton::missedCallsChanged, this, &ZURVTabWidget::on_buttonMissedCallsChanged,
                    Qt::UniqueConnection);
        } else if (auto *s = qobject_cast<ZURVRadioStation *>(w)) {
            connect(s, &ZURVRadioStation::alertingChanged, this, &ZURVTabWidget::on_buttonAlertingChanged,
                    Qt::UniqueConnection);
        } else if (auto *g = qobject_cast<ZURVRadioStationGgs *>(w)) {
            connect(g, &ZURVRadioStationGgs::alertingChanged, this, &ZURVTabWidget::on_buttonAlertingChanged,
                    Qt::UniqueConnection);
        } else if (auto *e = qobject_cast<ZURVRadioStationEd137 *>(w)) {
            connect(e, &ZURVRadioStationEd137::alertingChanged, this, &ZURVTabWidget::on_buttonAlertingChanged,
                    Qt::UniqueConnection);
        }
    }
}

// ---- alerting and missed calls ---------------------------------------------

// The marks are kept per page, not per tab position: hiding a page shifts the positions of
// the tabs behind it, which would otherwise show its marks on a neighbour.
// A page is found in the page list, not among the tabs now shown: with a page hidden, a tab
// position names another page than the alert record and flash timer of that position.
int ZURVTabWidget::senderPageIndex(QObject *sender) const
{
    if (!sender || !sender->isWidgetType() || !isPanelWidget(sender))
        return -1;
    // The cast relies on the isWidgetType() test above. Only the direct parent is compared, so a
    // panel widget placed inside another one matches no page, yields -1 and is not counted.
    QWidget *page = static_cast<QWidget *>(sender)->parentWidget();
    if (!page)
        return -1;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i) == page)
            return i;
    }
    return -1;
}

void ZURVTabWidget::applyTabColour(int i)
{
    // value() gives null for an index out of range, and indexOf() gives -1 for null or a hidden
    // page. Marks of a hidden page therefore stay in its record until setTabVisible() applies
    // them.
    const int position = indexOf(m_pages.value(i));
    if (position < 0 || i >= m_alertOptions.size())
        return;
    m_tabBar->setTabTextColor(position, m_alertOptions.at(i).flashPhase ? alertTextColour
                                                                          : palette().color(QPalette::ButtonText));
}

void ZURVTabWidget::applyTabText(int i)
{
    const int position = indexOf(m_pages.value(i));
    if (position < 0 || i >= m_alertOptions.size())
        return;
    const int buttons = m_alertOptions.at(i).alertingButtons;
    const QString title = m_pages.at(i)->property("tabTitle").toString();
    // With two alerting buttons the title Main becomes "Main *2", and with none it is Main again.
    // Starting from the stored title and not from the tab's text keeps suffixes from piling up.
    // The two-argument arg() fills both places in one pass, so a %2 inside a title is left as it
    // is.
    setTabText(position, buttons > 0 ? QStringLiteral("%1 *%2").arg(title, QString::number(buttons)) : title);
}

void ZURVTabWidget::applyTabIcon(int i)
{
    const int position = indexOf(m_pages.value(i));
    if (position < 0 || i >= m_missedCalls.size())
        return;
    // An empty QIcon removes the mark.
    setTabIcon(position, m_missedCalls.at(i) > 0 ? QIcon(QString::fromLatin1(missedCallIcon)) : QIcon());
}

// Several widgets of a page may alert at once, so they are counted: the first starts the flashing
// and the last one ends it. If A starts, B starts and A stops, alertingWidgets goes 1, 2, 1 and
// the timer keeps running. This expects a widget to signal changes only, as a repeated true would
// be counted again.
void ZURVTabWidget::on_buttonAlertingChanged(bool alerting, bool isrx)
{
    Q_UNUSED(isrx)
    const int i = senderPageIndex(sender());
    if (i < 0 || i >= m_alertOptions.size())
        return;
    PageAlertOptions &options = m_alertOptions[i];
    // Stations make the tab flash but do not enter the number in its title, which counts
    // ZURVButton objects alone.
    const bool isButton = qobject_cast<ZURVButton *>(sender()) != nullptr;
    if (alerting) {
        if (options.alertingWidgets++ == 0) {
            options.flashTimer->start(300);
            // Setting the highlighted phase now lights the tab at once, without waiting 300 ms for
            // the first tick.
            options.flashPhase = true;
            applyTabColour(i);
        }
        if (isButton) {
            ++options.alertingButtons;
            applyTabText(i);
        }
    } else {
        // A stop without a counted start, for instance from a widget that was alerting before it
        // was connected, would leave -1. The next start would then not see 0 and the tab would not
        // flash, hence the clamp to zero.
        if (--options.alertingWidgets <= 0) {
            options.alertingWidgets = 0;
            options.flashTimer->stop();
            // The timer can stop in either phase, so the normal colour has to be restored
            // explicitly.
            options.flashPhase = false;
            applyTabColour(i);
        }
        if (isButton) {
            options.alertingButtons = qMax(0, options.alertingButtons - 1);
            applyTabText(i);
        }
    }
}

void ZURVTabWidget::on_AlertTimer()
{
    QObject *timer = sender();
    if (!timer)
        return;
    bool ok = false;
    const int i = timer->property("pageIndex").toInt(&ok);
    if (!ok || i < 0 || i >= m_alertOptions.size())
        return;
    // For a hidden page the phase keeps toggling with nothing to paint, and the tab joins in when
    // it is shown again.
    m_alertOptions[i].flashPhase = !m_alertOptions[i].flashPhase;
    applyTabColour(i);
}

void ZURVTabWidget::on_buttonMissedCallsChanged(bool missed)
{
    if (!qobject_cast<ZURVButton *>(sender()))
        return;
    const int i = senderPageIndex(sender());
    if (i < 0 || i >= m_missedCalls.size())
        return;
    int &missedCount = m_missedCalls[i];
    // The icon changes only when the count leaves or reaches zero: through 0, 1, 2, 1, 0 it is set
    // at the first step and removed at the last.
    if (missed) {
        if (missedCount++ == 0)
            applyTabIcon(i);
    } else if (--missedCount <= 0) {
        missedCount = 0;
        applyTabIcon(i);
    }
}

void ZURVTabWidget::flashTab()
{
}

// ---- designer mode ----------------------------------------------------------

void ZURVTabWidget::setDesignerMode(bool on)
{
    // Entering twice would create a second set of actions, menus and corner buttons and double the
    // editor connections.
    if (on == m_designerMode)
        return;
    m_designerMode = on;
    setInChangeGeometryMode(on);
    setMouseTracking(on);
    setMovable(on);
    setTabsClosable(on);
    setUsesScrollButtons(on);
    m_tabBar->setDesignerMode(on);
    m_tabBar->setMouseTracking(on);

    if (on) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        // Only these are cut on leaving: the GUIs' own connections, and the forwarding of
        // page switches to currentTabChanged, must survive the editor.
        m_editorConnections
            << connect(this, &QWidget::customContextMenuRequested, this, &ZURVTabWidget::ShowContextMenu)
            << connect(this, &QTabWidget::tabCloseRequested, this, &ZURVTabWidget::on_tabCloseRequested)
            << connect(this, &QTabWidget::currentChanged, this, &ZURVTabWidget::int_proxy_geometrychanged)
            << connect(m_tabBar, &QTabBar::tabMoved, this, &ZURVTabWidget::int_proxy_geometrychanged)
            << connect(m_tabBar, &ZURVTabBar::tabParamsChanged, this, &ZURVTabWidget::int_proxy_tabparamschanged);
        createEditorObjects();
        // The tooltips belong to the close buttons that setTabsClosable() made above, so this
        // cannot come before it.
        updateCloseTabButtonTooltips();
    } else {
        // m_designerMode is already false here, so the int_proxy slots pass nothing on during the
        // teardown, although their connections are cut only below.
        deleteEditorObjects();
        setContextMenuPolicy(Qt::DefaultContextMenu);
        for (const QMetaObject::Connection &connection : qAsConst(m_editorConnections))
            disconnect(connection);
        m_editorConnections.clear();
    }
    setDescendantsDesignerMode(on);
}

void ZURVTabWidget::createEditorObjects()
{
    const QIcon tabNew(QStringLiteral(":/zurvtabwidget/icons/tab_new.png"));
    const QIcon buttonNew(QStringLiteral(":/zurvtabwidget/icons/button_new.png"));
    // Takes slots without parameters only. The actions are children of this widget, and
    // deleteEditorObjects() deletes them sooner when the mode ends.
    auto action = [this](const QIcon &icon, const QString &text, void (ZURVTabWidget::*slot)()) {
        auto *a = new QAction(icon, text, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    m_acNewTab = action(tabNew, tr("Добавить новую страницу"), &ZURVTabWidget::on_newTabButtonClicked);
    m_acNewTabCopy = action(tabNew, tr("Добавить копию активной страницы"), &ZURVTabWidget::on_newTabCopyButtonClicked);
    m_acDelPanel = action(QIcon(QStringLiteral(":/zurvtabwidget/icons/tab_control_del.png")),
                          tr("Удалить эту панель"), &ZURVTabWidget::on_acDelPanel_triggered);
    m_pageMenu = new QMenu(this);
    m_pageMenu->addAction(m_acNewTab);
    m_pageMenu->addAction(m_acNewTabCopy);
    m_pageMenu->addSeparator();
    m_pageMenu->addAction(m_acDelPanel);

    m_newTabButton = new QToolButton(this);
    m_newTabButton->setObjectName(QStringLiteral("newTabButton"));
    m_newTabButton->setCursor(Qt::ArrowCursor);
    m_newTabButton->setAutoRaise(true);
    m_newTabButton->setDefaultAction(m_acNewTab);
    m_newTabButton->setMenu(m_pageMenu);
    // In this mode a click on the button runs the default action, while the arrow beside it opens
    // the menu.
    m_newTabButton->setPopupMode(QToolButton::MenuButtonPopup);
    // Page tools sit at the left end of the tab bar and widget tools at the right. The corner
    // follows the tab position at this moment; every position but North takes the bottom one.
    setCornerWidget(m_newTabButton, tabPosition() == North ? Qt::TopLeftCorner : Qt::BottomLeftCorner);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_newTabButton->show();

    m_acNewButton = action(buttonNew, tr("Добавить кнопку ГГС"), &ZURVTabWidget::on_newButtonButtonClicked);
    m_acNewAlarmButton = action(buttonNew, tr("Добавить кнопку Аварийного Оповещения"),
                                &ZURVTabWidget::on_newAlarmButtonButtonClicked);
    m_acNewRadio = action(buttonNew, tr("Добавить кнопку радиостанции"), &ZURVTabWidget::on_newRadioButtonClicked);
    m_acNewRadioGgs = action(buttonNew, tr("Добавить кнопку радиостанции (ZUD)"),
                             &ZURVTabWidget::on_newRadioGgsButtonClicked);
    m_acNewRadioEd137 = action(buttonNew, tr("Добавить кнопку радиостанции (ED-137)"),
                               &ZURVTabWidget::on_newRadioEd137ButtonClicked);
    m_widgetMenu = new QMenu(this);
    m_widgetMenu->addAction(m_acNewButton);
    m_widgetMenu->addSeparator();
    m_widgetMenu->addAction(m_acNewRadio);
    m_widgetMenu->addAction(m_acNewRadioGgs);
    m_widgetMenu->addAction(m_acNewRadioEd137);
    m_widgetMenu->addSeparator();
    m_widgetMenu->addAction(m_acNewAlarmButton);

    m_newButtonButton = new QToolButton(this);
    m_newButtonButton->setObjectName(QStringLiteral("newButtonButton"));
    m_newButtonButton->setCursor(Qt::ArrowCursor);
    m_newButtonButton->setAutoRaise(true);
    m_newButtonButton->setDefaultAction(m_acNewButton);
    m_newButtonButton->setIcon(buttonNew);
    // setDefaultAction() copies the action's icon, text and tooltip to the button, so the button's
    // own tooltip has to be set after it.
    m_newButtonButton->setToolTip(tr("Добавить новую кнопку на активную страницу"));
    m_newButtonButton->setMenu(m_widgetMenu);
    m_newButtonButton->setPopupMode(QToolButton::MenuButtonPopup);
    setCornerWidget(m_newButtonButton, tabPosition() == North ? Qt::TopRightCorner : Qt::BottomRightCorner);
    m_newButtonButton->show();
}

void ZURVTabWidget::deleteEditorObjects()
{
    // The members are reached by address so that they can be reset as well: setSaoEnabled() and
    // ShowContextMenu() take a null action to mean that the editor objects do not exist.
    for (QAction **a : {&m_acNewTab, &m_acNewTabCopy, &m_acDelPanel, &m_acNewButton, &m_acNewAlarmButton,
                        &m_acNewRadio, &m_acNewRadioGgs, &m_acNewRadioEd137}) {
        delete *a;
        *a = nullptr;
    }
    delete m_pageMenu;
    m_pageMenu = nullptr;
    delete m_widgetMenu;
    m_widgetMenu = nullptr;

    // The button is detached before it is deleted. Both left corners are emptied because the tab
    // position may have changed since the button was placed.
    setCornerWidget(nullptr, Qt::TopLeftCorner);
    setCornerWidget(nullptr, Qt::BottomLeftCorner);
    delete m_newTabButton;
    m_newTabButton = nullptr;
    setCornerWidget(nullptr, Qt::TopRightCorner);
    setCornerWidget(nullptr, Qt::BottomRightCorner);
    delete m_newButtonButton;
    m_newButtonButton = nullptr;
}

void ZURVTabWidget::setDescendantsDesignerMode(bool on)
{
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *w : descendants)
        forPanelWidget(w, [on](auto *panelWidget) { panelWidget->setDesignerMode(on); });
}

void ZURVTabWidget::setInChangeGeometryMode(bool on)
{
    // m_changeGeometryMode is 0 for off, 1 for moving and 2 for resizing by the corner. This
    // method sets 0 or 1; the 2 comes from updateGeometryCursor() when the mouse is pressed.
    const quint8 mode = on ? 1 : 0;
    if (mode == m_changeGeometryMode)
        return;
    m_changeGeometryMode = mode;
    setCursor(Qt::ArrowCursor);
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *w : descendants)
        forPanelWidget(w, [on](auto *panelWidget) { panelWidget->setInChangeGeometryMode(on); });
    update();
}

void ZURVTabWidget::int_proxy_geometrychanged()
{
    // The editor slots report through here, so nothing is emitted once designer mode is off.
    if (m_designerMode)
        emit geometryChanged();
}

void ZURVTabWidget::int_proxy_tabparamschanged(int tabindex)
{
    if (m_designerMode)
        emit tabParamsChanged(tabindex);
}

void ZURVTabWidget::setSaoEnabled(bool enabled)
{
    // The action exists only in designer mode and the flag is not stored, so the call has to be
    // repeated after the mode is entered anew.
    if (m_acNewAlarmButton)
        m_acNewAlarmButton->setVisible(enabled);
}

void ZURVTabWidget::setClipboardControl(QWidget *widget, bool cut)
{
    // Just the pointer is kept. The copy is made on pasting, so it gets the state the widget has
    // then and not the one it had when it was chosen.
    m_clipboardWidget = widget;
    m_clipboardCut = cut;
}

void ZURVTabWidget::updateCloseTabButtonTooltips()
{
    for (int i = 0; i < m_tabBar->count(); ++i) {
        // The style decides on which side a close button sits, so both are tried; a side without
        // one gives null.
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget *button = m_tabBar->tabButton(i, side))
                button->setToolTip(tr("Удалить страницу"));
        }
    }
}

QPoint ZURVTabWidget::getNewButtonPosUpdated()
{
    // Staggers new widgets so that they do not cover each other exactly. From (186, 6) the next
    // place is (196, 6); the one after would have x = 206, which is above 199, so it becomes (6,
    // 16).
    m_newButtonPos.rx() += 10;
    if (m_newButtonPos.x() > 199) {
        m_newButtonPos.ry() += 10;
        m_newButtonPos.setX(6);
    }
    return m_newButtonPos;
}

// ---- creating and copying widgets -------------------------------------------

ZURVButton *ZURVTabWidget::createButton(QWidget *page)
{
    QWidget *parent = page ? page : currentWidget();
    if (!parent)
        return nullptr; // without a page the button would become a window of its own
    auto *button = new ZURVButton(parent);
    // Each new button gets an ID of its own, and copyControl() does not overwrite it with that of
    // the source button.
    button->setButtonID(createUuid(false));
    button->setText(tr("Новая\nкнопка"));
    button->setFont(ZURVButton::fontDefault());
    button->setGeometry(4, 4, 140, 90);
    // Only the 140 by 90 size of the geometry above remains; the position is replaced by the next
    // staggered one.
    button->move(getNewButtonPosUpdated());
    button->setDesignerMode(true);
    button->show();
    return button;
}

namespace {

// One body serves the three station classes, which must all offer the setters used here. The
// caller passes the position because the running offset is a member of ZURVTabWidget.
template <typename Station>
Station *createStation(QWidget *parent, const QString &title, const QPoint &position)
{
    auto *station = new Station(parent);
    station->setButtonID(createUuid(false));
    station->setRadioTitle(title);
    station->setFont(stationFont());
    station->setGeometry(4, 4, 170, 70);
    station->move(position);
    station->setDesignerMode(true);
    station->show();
    return station;
}

} // namespace

ZURVRadioStation *ZURVTabWidget::createRadioButton(QWidget *page)
{
    QWidget *parent = page ? page : currentWidget();
    // Leaving before getNewButtonPosUpdated() is called means that a refused request does not use
    // up a position.
    if (!parent)
        return nullptr;
    return createStation<ZURVRadioStation>(parent, tr("Радио"), getNewButtonPosUpdated());
}

ZURVRadioStationGgs *ZURVTabWidget::createRadioGgsButton(QWidget *page)
{
    QWidget *parent = page ? page : currentWidget();
    if (!parent)
        return nullptr;
    return createStation<ZURVRadioStationGgs>(parent, tr("Радио"), getNewButtonPosUpdated());
}

ZURVRadioStationEd137 *ZURVTabWidget::createRadioEd137Button(QWidget *page)
{
    QWidget *parent = page ? page : currentWidget();
    if (!parent)
        return nullptr;
    return createStation<ZURVRadioStationEd137>(parent, tr("Радио"), getNewButtonPosUpdated());
}

// Creates a new widget of the source's class on the page, or on the current page if that is null,
// and copies the settings over. Returns null for other classes, which cloneTab() uses as a filter.
// The copy stands at the next staggered position, so callers move it and announce it with
// emitButtonCreated().
QWidget *ZURVTabWidget::copyControl(QWidget *source, QWidget *page)
{
    if (auto *from = qobject_cast<ZURVButton *>(source)) {
        ZURVButton *to = createButton(page);
        if (!to)
            return nullptr;
        to->setFont(from->font());
        to->setText(from->text());
        to->setButtonKind(from->buttonKind());
        to->setAutoanswer(from->autoanswer());
        to->setEmergency(from->emergency());
        to->setConfCircular(from->confCircular());
        to->setSimplex(from->simplex());
        to->setHalfduplex(from->halfduplex());
        to->setChannelID(from->channelID());
        to->setCaller(from->caller());
        to->setCalled(from->called());
        to->setCalledResources(from->calledResources());
        to->setSimultaneousActivate(from->simultaneousActivate());
        to->setVexaListener(from->vexaListener());
        to->setVexaTalker(from->vexaTalker());
        to->setVexaPlayVolume(from->vexaPlayVolume());
        to->setVexaTalkVolume(from->vexaTalkVolume());
        to->setVolumeAdjustAllowed(from->volumeAdjustAllowed());
        to->setMuteIncomingCall(from->muteIncomingCall());
        to->update();
        to->setParallelChannel(from->parallelChannel());
        to->setPlayMoh(from->playMoh());
        to->setMaxCallSilence(from->maxCallSilence());
        to->setRequireRxVadEvents(from->requireRxVadEvents());
        to->setCircularList(from->circularList());
        to->updateEnabledState();
        to->setAlarmMode(from->alarmMode());
        to->setAlarmId(from->alarmId());
        to->setAlarmPathsExclusions(from->alarmPathsExclusions());
        to->setDTMF(from->DTMF());
        to->setDTMFNeedDialer(from->DTMFNeedDialer());
        to->setIsAlarmButton(from->isAlarmButton());
        to->setVexaPttList(from->vexaPttList());
        to->setVexaPttButtonList(from->vexaPttButtonList());
        // createButton() gave the default size, while the source may have been resized.
        to->resize(from->size());
        to->refreshStyle(false);
        return to;
    }
    if (auto *from = qobject_cast<ZURVRadioStation *>(source)) {
        ZURVRadioStation *to = createRadioButton(page);
        if (to)
            from->cloneTo(to);
        return to;
    }
    if (auto *from = qobject_cast<ZURVRadioStationGgs *>(source)) {
        ZURVRadioStationGgs *to = createRadioGgsButton(page);
        if (to)
            from->cloneTo(to);
        return to;
    }
    if (auto *from = qobject_cast<ZURVRadioStationEd137 *>(source)) {
        ZURVRadioStationEd137 *to = createRadioEd137Button(page);
        if (to)
            from->cloneTo(to);
        return to;
    }
    return nullptr;
}

void ZURVTabWidget::emitButtonCreated(QWidget *widget, bool fromCopyPaste)
{
    // The generic lambda passes the widget on with its concrete class. For other widgets no signal
    // is emitted.
    forPanelWidget(widget, [this, fromCopyPaste](auto *panelWidget) { emit buttonCreated(panelWidget, fromCopyPaste); });
}

namespace {

void emitSelected(QWidget *widget)
{
    forPanelWidget(widget, [](auto *panelWidget) { emit panelWidget->selected(); });
}

} // namespace

void ZURVTabWidget::cloneTab(QWidget *from, QWidget *to)
{
    if (!from || !to)
        return;
    const QList<QWidget *> sources = from->findChildren<QWidget *>();
    for (QWidget *source : sources) {
        QWidget *copy = copyControl(source, to);
        if (!copy)
            continue; // station sub-buttons and other helpers
        bool inGeometryMode = false;
        // Modes 1 and 2 of the source both become plain "on" for the copy, since the setter takes
        // a bool.
        forPanelWidget(source, [&inGeometryMode](auto *s) { inGeometryMode = s->changeGeometryMode() != 0; });
        forPanelWidget(copy, [inGeometryMode](auto *c) { c->setInChangeGeometryMode(inGeometryMode); });
        // pos() is relative to the parent, so the same values put the copy at the matching place
        // on the new page.
        copy->move(source->pos());
        emitButtonCreated(copy, true);
    }
}

void ZURVTabWidget::pasteClipboardControl(QPoint globalPos)
{
    QWidget *page = currentWidget();
    if (!m_clipboardWidget || !page)
        return;
    QWidget *copy = copyControl(m_clipboardWidget, page);
    if (!copy)
        return;
    // The page is offset within the container by the tab bar, so the point is mapped through the
    // page itself.
    copy->move(page->mapFromGlobal(globalPos));
    emitButtonCreated(copy, true);
    int_proxy_geometrychanged();
    emitSelected(copy);
    // A cut widget is removed only after its copy exists, and clearing the pointer makes the cut
    // good for one paste. A copied widget stays on the clipboard and can be pasted again. The
    // pointer is tested once more because slots run by the signals above may have changed it.
    if (m_clipboardCut && m_clipboardWidget) {
        m_clipboardWidget->deleteLater();
        m_clipboardWidget = nullptr;
        m_clipboardCut = false;
    }
}

// ---- editor actions ---------------------------------------------------------

void ZURVTabWidget::on_newButtonButtonClicked()
{
    if (ZURVButton *button = createButton(nullptr)) {
        // The order matters to listeners: one that connects to the button while handling
        // buttonCreated still receives the selected() emitted last.
        emit buttonCreated(button, false);
        int_proxy_geometrychanged();
        emit button->selected();
    }
}

void ZURVTabWidget::on_newAlarmButtonButtonClicked()
{
    if (ZURVButton *button = createButton(nullptr)) {
        // Flag and text are set before buttonCreated, so listeners see a finished alarm button.
        button->setIsAlarmButton(true);
        button->setText(tr("Оповещение"));
        emit buttonCreated(button, false);
        int_proxy_geometrychanged();
        emit button->selected();
    }
}

void ZURVTabWidget::on_newRadioButtonClicked()
{
    if (ZURVRadioStation *station = createRadioButton(nullptr)) {
        emit buttonCreated(station, false);
        int_proxy_geometrychanged();
        emit station->selected();
    }
}

void ZURVTabWidget::on_newRadioGgsButtonClicked()
{
    if (ZURVRadioStationGgs *station = createRadioGgsButton(nullptr)) {
        emit buttonCreated(station, false);
        int_proxy_geometrychanged();
        emit station->selected();
    }
}

void ZURVTabWidget::on_newRadioEd137ButtonClicked()
{
    if (ZURVRadioStationEd137 *station = createRadioEd137Button(nullptr)) {
        emit buttonCreated(station, false);
        int_proxy_geometrychanged();
        emit station->selected();
    }
}

void ZURVTabWidget::on_newTabButtonClicked()
{
    // count() is read before the page is added: with two pages present the new one is called "#
    // 3".
    const int index = addTab(new QWidget, QStringLiteral("# %1").arg(count() + 1));
    setCurrentIndex(index);
    // The new tab brings its own close button, which has no tooltip yet.
    updateCloseTabButtonTooltips();
    int_proxy_geometrychanged();
}

void ZURVTabWidget::on_newTabCopyButtonClicked()
{
    QWidget *current = currentWidget();
    const QString title = current ? tabText(currentIndex()) + QLatin1Char('*') : QStringLiteral("# %1").arg(count() + 1);
    auto *page = new QWidget;
    const int index = addTab(page, title);
    // Without a current page the source is null, cloneTab() returns at once and the new page stays
    // empty.
    cloneTab(current, page);
    setCurrentIndex(index);
    updateCloseTabButtonTooltips();
    int_proxy_geometrychanged();
}

bool ZURVTabWidget::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, tr("Редактор интерфейса"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::NoButton);
    // No, Cancel and Escape all count as a refusal.
    return box.exec() == QMessageBox::Yes;
}

void ZURVTabWidget::on_tabCloseRequested(int index)
{
    QWidget *page = widget(index);
    if (!page)
        return;
    if (!page->findChildren<QPushButton *>().isEmpty()
        && !confirm(tr("Удаляемая страница содержит кнопки!\nУдалить страницу без возможности восстановления?")))
        return;
    // removeTab() does not delete the page, so that is requested separately. The deferred deletion
    // keeps the page valid for indexOf() on the next line.
    page->deleteLater();
    // The position is looked up again because tabs may have moved while the question was open.
    removeTab(indexOf(page));
    // The container is not left without pages: closing the last one adds a fresh one, by way of
    // the corner button if it exists. on_newTabButtonClicked() then reports the change itself.
    if (count() > 0)
        int_proxy_geometrychanged();
    else if (m_newTabButton)
        m_newTabButton->click();
    else
        on_newTabButtonClicked();
}

void ZURVTabWidget::on_acDelPanel_triggered()
{
    if (!confirm(tr("Удалить панель со всем содержимым без возможности восстановления?")))
        return;
    int_proxy_geometrychanged();
    deleteLater();
}

void ZURVTabWidget::ShowContextMenu(QPoint pos)
{
    if (!m_designerMode)
        return;
    QMenu menu;
    // The editor actions are created and deleted together, so testing one is enough for all.
    if (m_acNewButton) {
        menu.addAction(m_acNewButton);
        menu.addSeparator();
        menu.addAction(m_acNewRadio);
        menu.addAction(m_acNewRadioGgs);
        menu.addAction(m_acNewRadioEd137);
        menu.addSeparator();
        menu.addAction(m_acNewAlarmButton);
        menu.addSeparator();
        menu.addAction(m_acNewTab);
        menu.addAction(m_acNewTabCopy);
        menu.addSeparator();
        menu.addAction(m_acDelPanel);
        menu.addSeparator();
    }
    QAction *resize = menu.addAction(QIcon(QStringLiteral(":/zurvtabwidget/icons/resize.png")),
                                     tr("&Изменить размеры и расположение"));
    resize->setCheckable(true);
    resize->setChecked(m_changeGeometryMode != 0);
    QAction *paste = nullptr;
    if (m_clipboardWidget) {
        menu.addSeparator();
        paste = menu.addAction(QIcon(QStringLiteral(":/zurvtabwidget/icons/edit_paste.png")), tr("&Вставить"));
    }
    const QPoint globalPos = mapToGlobal(pos);
    QPointer<ZURVTabWidget> self(this);
    // The menu runs its own event loop, in which this widget may be destroyed; self has to be
    // tested before a member is used.
    QAction *chosen = menu.exec(globalPos);
    if (!self || !chosen)
        return;
    // Choosing a checkable action has already flipped it, so isChecked() is the state the user
    // wants.
    if (chosen == resize)
        setInChangeGeometryMode(resize->isChecked());
    else if (paste && chosen == paste)
        pasteClipboardControl(globalPos);
}

// ---- moving and resizing the container --------------------------------------

void ZURVTabWidget::updateGeometryCursor(const QPoint &parentPos)
{
    // Resizing needs both distances to be at most 16. With right 299 and bottom 199, a press at
    // (290, 190) is 9 from each edge and selects mode 2; at (290, 150) the bottom is 49 away, so
    // mode 1 moves the container.
    const QRect g = geometry();
    if (g.right() - parentPos.x() > 16 || g.bottom() - parentPos.y() > 16) {
        setCursor(Qt::SizeAllCursor);
        m_changeGeometryMode = 1;
    } else {
        setCursor(Qt::SizeFDiagCursor);
        m_changeGeometryMode = 2;
    }
}

void ZURVTabWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_designerMode && m_changeGeometryMode != 0) {
        m_pressPos = event->localPos().toPoint();
        m_geometryDrag = true;
        raise();
        updateGeometryCursor(mapToParent(m_pressPos));
    }
    QTabWidget::mousePressEvent(event);
}

void ZURVTabWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_designerMode && m_changeGeometryMode != 0) {
        const QPoint parentPos = mapToParent(event->localPos().toPoint());
        if (event->buttons() & Qt::LeftButton) {
            raise();
            // Positions are taken in the parent's coordinates because the container itself shifts
            // during the drag. With its corner at (100, 50) and the mouse at (400, 300), resizing
            // gives 300 by 250. When moving, a press at local (20, 10) and the mouse at (150, 90)
            // give (130, 80), which keeps the pressed point under the cursor.
            if (m_changeGeometryMode == 2)
                resize(parentPos.x() - geometry().left(), parentPos.y() - geometry().top());
            else
                move(parentPos - m_pressPos);
        } else {
            // Without the left button only the cursor shape hints at what a press would do; the
            // mode itself is chosen in mousePressEvent().
            const QRect g = geometry();
            const bool corner = g.right() - parentPos.x() <= 16 && g.bottom() - parentPos.y() <= 16;
            setCursor(corner ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
        }
    }
    QTabWidget::mouseMoveEvent(event);
}

void ZURVTabWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_designerMode && m_changeGeometryMode != 0) {
        // A drag begun at the container's own (0,0) counts too: the press, not its position, tells.
        const bool dragged = m_geometryDrag;
        m_geometryDrag = false;
        m_pressPos = QPoint();
        setCursor(Qt::SizeAllCursor);
        // Back to plain moving; the next press decides again between moving and resizing.
        m_changeGeometryMode = 1;
        if (dragged)
            int_proxy_geometrychanged();
    }
    QTabWidget::mouseReleaseEvent(event);
}

void ZURVTabWidget::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the resize handle and the grid lie on top.
    QTabWidget::paintEvent(event);
    if (!m_designerMode)
        return;
    QPainter painter(this);
    if (m_changeGeometryMode != 0)
        painter.drawPixmap(QRect(width() - 16, height() - 16, 16, 16),
                           QPixmap(QStringLiteral(":/zurvtabwidget/icons/resize_corner.png")));
    QPolygon grid;
    // An upper bound that avoids growing the polygon point by point. A width of 10 gives 3
    // columns, at 0, 4 and 8, and (10 + 3) / 4 is 3; a width of 9 gives 2 columns with room for 3.
    grid.reserve(((width() + 3) / 4) * ((height() + 3) / 4));
    for (int x = 0; x < width() - 1; x += 4) {
        for (int y = 0; y < height() - 1; y += 4)
            grid << QPoint(x, y);
    }
    painter.setPen(QPen(Qt::lightGray));
    painter.drawPoints(grid);
}

/*
 * Builds the non-modal system settings window, in which a side list stands in for the hidden tab
 * bar, and works out on destruction which terminals its edits touched. The constructor creates
 * every page, wires the signals and loads the data; pages that the role or the feature flags rule
 * out are removed only after they have been built. Snapshots of the reserve assignments and group
 * sizes are taken while loading. The destructor reads the same data again, compares it and leaves
 * the result in dynamic properties. The free functions at the top give the page builders uniform
 * pages, toolbars and buttons.
 */
#include "systemsetupdialog.h"

#include "appstate.h"
#include "controlsettings.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// A path that yields no image gives an icon without sizes, which is the test for falling back to
// the style's standard pixmap. A negative fallback turns this off, and the empty icon is returned.
QIcon setupIcon(const char* path, int fallback)
{
    QIcon icon{QString::fromLatin1(path)};
    if (icon.availableSizes().isEmpty() && fallback >= 0)
        icon = QApplication::style()->standardIcon(QStyle::StandardPixmap(fallback));
    return icon;
}

// Empty text makes an icon-only button, otherwise the text stands beside the icon. A null icon
// path leaves the button without an icon, and fallbackIcon is then not used.
QToolButton* makeSetupToolButton(QWidget* parent, const char* objectName, const QString& text, const char* icon,
                                 int minWidth, int minHeight, int fallbackIcon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(objectName));
    b->setText(text);
    if (icon)
        b->setIcon(setupIcon(icon, fallbackIcon));
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setMinimumSize(minWidth, minHeight);
    return b;
}

// The page has no parent yet; it gets one when it is added to the tab widget. Passing null for
// toolbar makes a page without one, and toolbarName is then ignored.
QWidget* makeSetupPage(const char* objectName, const char* toolbarName, QWidget** toolbar)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(objectName));
    auto* layout = new QVBoxLayout(page);
    if (toolbar) {
        *toolbar = makeSetupToolbar(page, toolbarName);
        layout->addWidget(*toolbar);
    }
    return page;
}

// The toolbar is a child of the page but is not placed in the page's layout; makeSetupPage does
// that, and any other caller must do it too.
QWidget* makeSetupToolbar(QWidget* page, const char* objectName)
{
    auto* toolbar = new QWidget(page);
    toolbar->setObjectName(QLatin1String(objectName));
    toolbar->setMinimumHeight(30);
    auto* row = new QGridLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    return toolbar;
}

// The toolbar must carry a QGridLayout, as makeSetupToolbar gives it, because the cast is
// unchecked. Each item takes one cell of row 0, so the item count is the next free column: after
// three buttons in columns 0 to 2 the fourth goes to column 3.
void addSetupToolbarButton(QWidget* toolbar, QWidget* button)
{
    auto* row = static_cast<QGridLayout*>(toolbar->layout());
    row->addWidget(button, 0, row->count());
}

// The expanding spacer takes up the spare width and so keeps the buttons added before it at the
// left. It counts as an item, so a button added afterwards would land to its right.
void closeSetupToolbar(QWidget* toolbar)
{
    auto* row = static_cast<QGridLayout*>(toolbar->layout());
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, row->count());
}

// The page must already have a layout; the line goes below whatever has been added so far.
void addSetupToolbarLine(QWidget* page, const char* objectName)
{
    auto* line = new QFrame(page);
    line->setObjectName(QLatin1String(objectName));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    page->layout()->addWidget(line);
}

SystemSetupDialog::SystemSetupDialog(ZURVDatabase* database, QWidget* parent)
    : QDialog(parent), ui(new Ui_SystemSetupDialog), db(database)
{
    // openFor recognises an open dialog by this -1. A widget without the property reads as 0, so
    // the value has to be set explicitly.
    setProperty("hostid", -1);
    setProperty("saochanged", false);
    buildForm();
    setWindowTitle(applicationTitle + tr(" - основные системные настройки"));
    QPushButton* close = ui->buttonBox->button(QDialogButtonBox::Cancel);
    close->setText(tr("Закрыть"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The titles are changed while all tabs are still present, so indexOf finds both pages, and
    // before loadPages copies the tab titles into the side list.
    if (!feature("ShowBranding")) {
        ui->tabsMain->setTabText(ui->tabsMain->indexOf(ui->tabOperators), tr("Операторы Терминалов"));
        ui->tabsMain->setTabText(ui->tabsMain->indexOf(ui->tabReserves), tr("Резервирование Терминалов"));
    }
    ui->tabsMain->tabBar()->hide();
    resize(1017, 854);
    setMinimumSize(size());
    ui->tabsMain->setCurrentIndex(0);
    connect(ui->tabsMain, &QTabWidget::currentChanged, this, &SystemSetupDialog::onPageChanged);
    // List rows and tab indexes match because loadPages fills the list in tab order. The current
    // row is -1 when the list has none, and the page then stays as it is.
    connect(ui->listTabs, &QListWidget::itemSelectionChanged, this, [this] {
        if (ui->listTabs->currentRow() >= 0)
            ui->tabsMain->setCurrentIndex(ui->listTabs->currentRow());
    });

    // Users page: role menu, start states.
    ui->btUserDel->setEnabled(false);
    ui->btUserEdit->setEnabled(false);
    ui->gbUserEdit->hide();
    ui->pUserRights->hide();
    addUserMenu = new QMenu(this);
    // A null result leaves roleNames empty and the menu without entries. The query object belongs
    // to the caller and is deleted here.
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select role_id, role_name from tb_user_roles order by role_id"))) {
        while (q->next())
            roleNames.insert(q->value(0).toInt(), q->value(1).toString());
        delete q;
    }
    // QHash keeps no order, so the query's "order by" is lost on insertion and the ids are sorted
    // again for the menu.
    QList<int> roles = roleNames.keys();
    std::sort(roles.begin(), roles.end());
    for (int role : roles) {
        // Role 0 keeps its name in roleNames but cannot be chosen for a new user.
        if (role == 0)
            continue;
        QAction* a = addUserMenu->addAction(roleNames.value(role));
        a->setData(role);
        connect(a, &QAction::triggered, this, &SystemSetupDialog::on_acAddUser);
    }
    ui->btUserAdd->setMenu(addUserMenu);
    ui->btUserAdd->setPopupMode(QToolButton::InstantPopup);
    // Column widths of the users' list (it shows one column, stretched to the panel).
    ui->treeUsers->setColumnWidth(0, 250);
    ui->treeUsers->setColumnWidth(1, 200);
    connect(ui->treeUsers, &QTreeWidget::itemSelectionChanged, this,
            &SystemSetupDialog::treeUsers_ItemSelectionChanged);
    // textEdited, like clicked for the check boxes below, fires on user input only. Filling the
    // editors from code with setText or setChecked therefore does not run these slots.
    for (QLineEdit* e : ui->gbUserEdit->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, &SystemSetupDialog::usersOption_textEdited);
    for (QCheckBox* c : ui->pUserRights->findChildren<QCheckBox*>())
        connect(c, &QCheckBox::clicked, this, &SystemSetupDialog::usersOption_Clicked);

    // Outer gateway page.
    connect(ui->treeGws, &QTreeWidget::itemSelectionChanged, this, &SystemSetupDialog::treeGws_ItemSelectionChanged);
    ui->btOuterGwDel->setEnabled(false);

    // Reserve page.
    connect(ui->listReserveGroups, &QListWidget::itemSelectionChanged, this,
            &SystemSetupDialog::reserveGroupList_itemSelectionChanged);
    // Despite the slot's name this runs on every keystroke, not when editing ends.
    connect(ui->edReserveGroupName, &QLineEdit::textEdited, this, &SystemSetupDialog::reserveGroupProp_editingFinished);
    connect(ui->btReserveMoveToGroup, &QToolButton::clicked, this, &SystemSetupDialog::reserveGroupMove_clicked);
    connect(ui->btReserveMoveToFree, &QToolButton::clicked, this, &SystemSetupDialog::reserveGroupMove_clicked);
    connect(ui->btReserveUp, &QToolButton::clicked, this, &SystemSetupDialog::reserveMove_clicked);
    connect(ui->btReserveDn, &QToolButton::clicked, this, &SystemSetupDialog::reserveMove_clicked);
    connect(ui->listReserveGroupContent, &QListWidget::itemSelectionChanged, this,
            &SystemSetupDialog::onReserveContentSelectionChanged);
    connect(ui->listReserveGroupAvailable, &QListWidget::itemSelectionChanged, this, [this] {
        ui->btReserveMoveToGroup->setEnabled(!ui->listReserveGroupAvailable->selectedItems().isEmpty());
    });

    connect(ui->btDBListApply, &QToolButton::clicked, this, [this] { saveDbProfileList(); });

    restoreWindowGeometry(this, QString());
    // Loading comes after the widgets exist and the signals are connected, so selections made by
    // the loaders already reach the slots.
    loadPages();
    setDbListPendingVisible(false);
}

// When a dialog is already open, it is returned as it is and both arguments are ignored.
SystemSetupDialog* SystemSetupDialog::openFor(QWidget* mainWindow, ZURVDatabase* db)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<SystemSetupDialog*>(w); open && open->property("hostid").toInt() == -1) {
            open->show();
            open->activateWindow();
            open->raise();
            return open;
        }
    auto* d = new SystemSetupDialog(db, mainWindow);
    // The window's slots are looked up by signature at run time, so any QWidget can be passed, or
    // null; a slot the window lacks is simply not connected.
    const QMetaObject* mo = mainWindow ? mainWindow->metaObject() : nullptr;
    if (mo && mo->indexOfSlot("editorDestroyed(QObject*)") >= 0)
        connect(d, SIGNAL(destroyed(QObject*)), mainWindow, SLOT(editorDestroyed(QObject*)));
    if (mo && mo->indexOfSlot("systemSetup_CurrentUsernameChanged()") >= 0)
        connect(d, SIGNAL(currentUsernameChanged()), mainWindow, SLOT(systemSetup_CurrentUsernameChanged()));
    // Closing destroys the dialog, and that is what produces the change report. The pointer
    // returned by this function is therefore valid only until the window is closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Changing the window flags hides a widget, so this has to come before show().
    d->setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    d->show();
    d->activateWindow();
    d->raise();
    return d;
}

// Dynamic properties set here outlive this body: QObject's own destructor emits destroyed() later,
// when the object is no longer a SystemSetupDialog. A receiver can read them through property()
// but cannot cast to this class. The database must still be usable, since the settings and
// reserves are read again.
SystemSetupDialog::~SystemSetupDialog()
{
    // The outputs are children of the dialog: stopped here, deleted with it.
    stopAlarmOutputs();
    QStringList hosts;
    if (hostSettingsChanged) {
        bool ok = false;
        const auto now = readHostSettings(&ok);
        // With ok false the loop does not start, so a failed read reports no host instead of all
        // of them.
        for (auto it = now.begin(); ok && it != now.end(); ++it) {
            // Ids below 1 are skipped, which includes the key 0 that a row with a null host id
            // gets. A host without a snapshot has nothing to be compared with.
            if (it.key() < 1 || !hostSettingsSnapshot.contains(it.key()))
                continue;
            const QHash<QString, QString>& before = hostSettingsSnapshot[it.key()];
            // One differing column is enough to report the host.
            for (auto col = it.value().begin(); col != it.value().end(); ++col)
                if (col.value() != before.value(col.key())) {
                    hosts << QString::number(it.key());
                    break;
                }
        }
    }
    if (feature("ShowReserves")) {
        // Every member of a group gets the group's member list with its configuration: a
        // terminal that joins, leaves or changes group changes the list of the other members of
        // its old and new group too, even when a group keeps its size (one member replaced by
        // another). A priority alone is the terminal's own.
        const auto now = reserveAssignments();
        // Example: terminal 5 moves from group 1 to group 2. The first loop adds host 5 and group
        // 1, the second adds host 5 again and group 2, and then the members of both groups are
        // added. If only its priority changes, host 5 is added but no group.
        QSet<int> groups;
        for (auto it = reserveSnapshot.begin(); it != reserveSnapshot.end(); ++it)
            if (!now.contains(it.key()) || now.value(it.key()) != it.value()) {
                hosts << QString::number(it.key());
                // The default group -1 makes a terminal that has lost its assignment count as
                // having left its old group.
                if (now.value(it.key(), qMakePair(-1, 0)).first != it.value().first)
                    groups << it.value().first;
            }
        // This pass also catches terminals that had no assignment when the dialog was opened.
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!reserveSnapshot.contains(it.key()) || reserveSnapshot.value(it.key()) != it.value()) {
                hosts << QString::number(it.key());
                if (reserveSnapshot.value(it.key(), qMakePair(-1, 0)).first != it.value().first)
                    groups << it.value().first;
            }
        // Sizes reveal groups that were created or deleted as well. The default -1 differs from a
        // real size of 0, so a deleted empty group is still noticed.
        const auto sizes = reserveGroupSizes();
        for (auto it = groupSizeSnapshot.begin(); it != groupSizeSnapshot.end(); ++it)
            if (sizes.value(it.key(), -1) != it.value())
                groups << it.key();
        for (auto it = sizes.begin(); it != sizes.end(); ++it)
            if (!groupSizeSnapshot.contains(it.key()))
                groups << it.key();
        for (int g : groups)
            for (const QString& host : reserveGroupHosts(g))
                if (host.toInt() > 0)
                    hosts << host;
    }
    // Both passes can append the same host, hence the reduction. The property stays unset when
    // nothing changed, whereas "vertrig" is set either way.
    hosts = uniqueList(hosts);
    if (!hosts.isEmpty())
        setProperty("hostschanged", hosts);
    setProperty("vertrig", outerGatewaysChanged);
    delete addUserMenu;
    // This frees only the structure of pointers. The widgets are children of the dialog and are
    // destroyed later by the base class.
    delete ui;
}

// A flag with no entry reads as false, so its page is not offered.
bool SystemSetupDialog::feature(const char* name) const
{
    return featureSettings.value(QLatin1String(name)).toBool();
}

void SystemSetupDialog::buildForm()
{
    setObjectName(QStringLiteral("SystemSetupDialog"));
    auto* grid = new QGridLayout(this);
    ui->listTabs = new QListWidget(this);
    ui->listTabs->setObjectName(QStringLiteral("listTabs"));
    ui->listTabs->setFixedWidth(200);
    ui->listTabs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->listTabs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listTabs->setIconSize(QSize(28, 28));
    ui->listTabs->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->listTabs->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Long page titles wrap rather than being cut at the list's fixed width; so the rows are not
    // of uniform size, which would give a wrapped title the one-line height of the first row.
    ui->listTabs->setWordWrap(true);
    // Every page fits; a reserved scroll bar made titles measure two lines and paint one.
    ui->listTabs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The style sheets reach the items of views and combo boxes only through a styled delegate.
    ui->listTabs->setItemDelegate(new QStyledItemDelegate(ui->listTabs));
    ui->lPageTitle = new QLabel(tr("Расширенные"), this);
    ui->lPageTitle->setObjectName(QStringLiteral("lPageTitle"));
    ui->lPageTitle->setTextFormat(Qt::PlainText);
    ui->lPageTitle->setIndent(8);
    ui->lPageTitle->setTextInteractionFlags(Qt::NoTextInteraction);
    ui->tabsMain = new QTabWidget(this);
    ui->tabsMain->setObjectName(QStringLiteral("tabsMain"));
    ui->tabsMain->setFocusPolicy(Qt::NoFocus);
    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, Qt::Horizontal, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    for (QAbstractButton* b : ui->buttonBox->buttons())
        b->setMinimumHeight(28);
    grid->addWidget(ui->listTabs, 0, 0, 2, 1);
    grid->addWidget(ui->lPageTitle, 0, 1);
    grid->addWidget(ui->tabsMain, 1, 1);
    grid->addWidget(ui->buttonBox, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // Each builder creates the page that the following addTab inserts, so the pairs must stay
    // together. Their sequence fixes the order of the side list.
    buildProgramOptionsPage();
    ui->tabsMain->addTab(ui->tabControlMisc, tr("Настройки RAVA"));
    buildUsersPage();
    ui->tabsMain->addTab(ui->tabUsers, tr("Пользователи RAVA"));
    buildMonitoringPage();
    ui->tabsMain->addTab(ui->tabSNMP, tr("Мониторинг"));
    buildOuterGatewaysPage();
    ui->tabsMain->addTab(ui->tabOuterGw, tr("Внешние шлюзы"));
    buildAlarmsPage();
    ui->tabsMain->addTab(ui->tabAlarms, tr("Аварийное Оповещение"));
    buildEmergencyMenuPage();
    ui->tabsMain->addTab(ui->tabEmergencyMenu, tr("Аварийное Меню"));
    buildOperatorsPage();
    ui->tabsMain->addTab(ui->tabOperators, tr("Операторы ВЕЛК"));
    buildReservesPage();
    ui->tabsMain->addTab(ui->tabReserves, tr("Резервирование ВЕЛК"));
    buildMiscPage();
    ui->tabsMain->addTab(ui->tabMisc, tr("Разное"));
    buildDbListPage();
    ui->tabsMain->addTab(ui->tabDB, tr("Список БД"));
    buildExtendedPage();
    ui->tabsMain->addTab(ui->tabExtended, tr("Расширенные"));

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->tabsMain->setCurrentIndex(0);
    // Connects the on_<object>_<signal> slots by object name. It must follow the builders, since
    // it finds only children that already exist and are named.
    QMetaObject::connectSlotsByName(this);
}

// removeTab does not delete the page, so its editors and the ui pointers stay valid. A page that
// is already gone gives index -1 and is skipped: the operators page can be removed once for the
// role and again for its feature flag.
void SystemSetupDialog::removePage(QWidget* page)
{
    const int index = ui->tabsMain->indexOf(page);
    if (index >= 0)
        ui->tabsMain->removeTab(index);
}

// Returns one row per host id, with upper-case column names so that lookups do not depend on the
// case the driver reports. Null values become empty strings, so a change between null and empty is
// not seen as a difference. ok tells a failed query from one without rows.
QHash<int, QHash<QString, QString>> SystemSetupDialog::readHostSettings(bool* ok) const
{
    QHash<int, QHash<QString, QString>> out;
    *ok = false;
    // get_se_settings(NULL) answers one row of defaults only: the procedure runs once per element.
    QSqlQuery* q = db->dbQuery(
        QStringLiteral("select s.* from tb_sys_elements e left join get_se_settings(e.host_id) s on (1 = 1)"));
    if (!q)
        return out;
    *ok = true;
    while (q->next()) {
        const QSqlRecord r = q->record();
        QHash<QString, QString> row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toUpper(), q->value(i).toString());
        out.insert(q->value(QStringLiteral("out_host_id")).toInt(), row);
    }
    delete q;
    return out;
}

// Besides loading, this decides which pages remain. The side list is filled last, once the
// removals have settled the tab indexes.
void SystemSetupDialog::loadPages()
{
    QString error;
    dbOptions = db->dbGetOptions(error);
    loadProgramOptions();
    loadMiscPage();
    loadPrinters();
    loadMonitoringPage();
    loadOuterGateways(-1);
    loadDbProfileList();
    loadExtendedPage();
    // The users and operators pages are kept for role 1 only.
    if (currentUserRole == 1) {
        loadUsers(-1);
    } else {
        removePage(ui->tabUsers);
        removePage(ui->tabOperators);
    }
    // Pages whose editors are not part of this dialog yet are not offered.
    if (feature("ShowSao")) {
        buildAlarmElementMenu();
        loadAlarmVoiceLists();
        loadAlarms(-1);
    } else {
        removePage(ui->tabAlarms);
    }
    if (feature("ShowReserves")) {
        // These snapshots are the destructor's reference, so they must be taken before the user
        // can change a group.
        reserveSnapshot = reserveAssignments();
        groupSizeSnapshot = reserveGroupSizes();
        loadReserveGroups(-1);
    } else {
        removePage(ui->tabReserves);
    }
    // Runs after the loaders, so it meets the loaded values and not blank editors. Widgets of
    // removed pages are included, because they are still descendants of the dialog.
    for (QWidget* w : findChildren<QWidget*>())
        storeOriginalValue(w);
    // The page was loaded above even if it is removed here: intAccept calls its save method in
    // either case. The same holds for the extended page.
    if (!feature("ShowDBList"))
        removePage(ui->tabDB);
    if (!feature("ShowZURVControlConfig"))
        removePage(ui->tabExtended);
    if (!feature("ShowOperatorFeatures"))
        removePage(ui->tabOperators);
    // Runs once the constructor has returned, with the page current then: a page chosen in
    // between keeps its row and title.
    QMetaObject::invokeMethod(
        this, [this] { onPageChanged(ui->tabsMain->currentIndex()); }, Qt::QueuedConnection);
    // The page list: one row per remaining page, in tab order.
    ui->listTabs->blockSignals(true);
    // Signals are blocked because clearing and selecting rows would otherwise run the handler that
    // switches pages.
    ui->listTabs->clear();
    // Rows follow the remaining tabs: if only the alarms page at index 4 is removed, the emergency
    // menu moves from 5 to 4 in both the tabs and the list.
    for (int i = 0; i < ui->tabsMain->count(); ++i)
        ui->listTabs->addItem(new QListWidgetItem(QIcon(QStringLiteral(":/images/empty_24x1.png")),
                                                  ui->tabsMain->tabText(i)));
    ui->listTabs->setCurrentRow(ui->tabsMain->currentIndex());
    ui->listTabs->blockSignals(false);
}

void SystemSetupDialog::onPageChanged(int index)
{
    // Blocking stops the list from answering with a page switch of its own when the change came
    // from the tab widget.
    ui->listTabs->blockSignals(true);
    ui->listTabs->setCurrentRow(index);
    ui->listTabs->blockSignals(false);
    ui->lPageTitle->setText(ui->tabsMain->tabText(index));
    // Pages are compared by pointer, because removed pages shift the indexes.
    if (ui->tabsMain->widget(index) == ui->tabEmergencyMenu)
        activateEmergencyMenuPage();
    // The operators are read afresh each time their page is shown; loadPages does not load them.
    if (ui->tabsMain->widget(index) == ui->tabOperators)
        loadOperators(-1);
    if (ui->tabsMain->widget(index) == ui->tabMisc && emergencyMenusChanged)
        loadMiscPage();
}

// The savers run in this order and the first failure stops the chain, leaving the dialog open.
// What was saved before it stays saved: if savePrinters fails, the program options and misc
// settings are already stored, while monitoring, the profile list and the extended page are not
// attempted.
void SystemSetupDialog::intAccept()
{
    if (!saveProgramOptions() || !saveMiscSettings() || !savePrinters() || !saveMonitoringSettings() || !saveDbProfileList()
        || !saveExtendedPage())
        return;
    accept();
}

// Closing hides the window first, so the geometry is stored on close as well as on a plain hide,
// while the window still exists.
void SystemSetupDialog::hideEvent(QHideEvent* event)
{
    saveWindowGeometry(this, QString());
    QDialog::hideEvent(event);
}

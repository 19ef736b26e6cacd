// The emergency menu page: addressees (call buttons), scenarios that call them in order, and
// menus of scenarios. Edits are stored 500 ms after the last change.
#include "systemsetupdialog.h"

#include "resourceseditor.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCoreApplication>
#include <climits>
#include <iterator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each kind of entry keeps its database id under its own item role, so a role passed with a list
// says which id is read. The copies in the scenario and menu lists carry the same role as the
// entries they come from.
const int ButtonIdRole = Qt::UserRole + 1;
const int ScenarioIdRole = Qt::UserRole + 2;
const int MenuIdRole = Qt::UserRole + 3;

// The left-hand list of a sub-page. A maxWidth of zero or less sets no limit, and in-place editing
// is off because names are changed in the editors beside the list.
QListWidget* makeEntryList(QWidget* parent, const char* name, int maxWidth)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    if (maxWidth > 0)
        list->setMaximumWidth(maxWidth);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(24, 24));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

// Single shot, so one burst of edits gives one store. Calling start() again while it runs begins
// the 500 ms anew: edits at 0, 300 and 600 ms are stored once, at about 1100 ms.
QTimer* makeSaveTimer(QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(500);
    return timer;
}

// Returns the id of the selected entry, or -1 when there is none. An item can stay current in a Qt
// list after its selection is cleared, so both are checked and a current but unselected item
// counts as none.
int currentId(QListWidget* list, int role)
{
    QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->data(role).toInt() : -1;
}

// Finds an entry by its id instead of by its row, because the row or the selection may have
// changed since the id was remembered. Returns null when no item carries the id.
QListWidgetItem* itemWithId(QListWidget* list, int role, int id)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(role).toInt() == id)
            return list->item(i);
    return nullptr;
}

// The tool row of a sub-page: add and delete.
QWidget* toolRow(QWidget* page, const char* name, QToolButton** add, QToolButton** del, const char* addName,
                 const char* delName)
{
    auto* row = new QWidget(page);
    row->setObjectName(QLatin1String(name));
    row->setMinimumHeight(30);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *add = makeSetupToolButton(row, addName, QCoreApplication::translate("SystemSetupDialog", "Добавить"),
                               ":/images/add.png");
    *del = makeSetupToolButton(row, delName, QCoreApplication::translate("SystemSetupDialog", "Удалить"),
                               ":/images/delete_red.png");
    // Both buttons already exist here, since the calls above filled the caller's pointers. The
    // trailing stretch keeps them at the left.
    for (QToolButton* b : {*add, *del}) {
        b->setAutoRaise(true);
        layout->addWidget(b);
    }
    layout->addStretch();
    return row;
}

// An ordered list with its arrows and count beside it, the move buttons and the available list below.
struct TwinLists
{
    // The pointer fields are addresses of the caller's own widget pointers; buildTwinLists creates
    // the widgets and writes them back through these. Callers fill the struct by position, so a
    // change in the order of the fields must be repeated in both initializers.
    QListWidget** entry;
    QToolButton** up;
    QToolButton** down;
    QLabel** count;
    QToolButton** add;
    QToolButton** remove;
    QListWidget** available;
    // Object names by index: 0 ordered list, 1 up, 2 down, 3 count, 4 add, 5 remove, 6 available
    // list. The name at index 4 must contain "add" and the one at 5 must not, because
    // moveEmergencyListItems tells the direction of a move from the name of the clicked button.
    const char* names[7];
    QString availableTitle;
    const char* movesName;
    const char* availableLabelName;
};

// Builds one ordered list with its source list in the given box, and is shared by scenarios
// (addressees) and menus (scenarios). It only creates and places widgets: the clicks are connected
// in activateEmergencyMenuPage and the lists are filled by the show methods.
void buildTwinLists(QGroupBox* box, const TwinLists& t)
{
    // Two columns: the ordered list with the arrow column at its right in row 0, then the move
    // buttons, the title and the available list, each across both columns.
    auto* grid = new QGridLayout(box);
    *t.entry = new QListWidget(box);
    (*t.entry)->setObjectName(QLatin1String(t.names[0]));
    (*t.entry)->setMinimumHeight(150);
    (*t.entry)->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (*t.entry)->setIconSize(QSize(16, 16));
    grid->addWidget(*t.entry, 0, 0);
    auto* column = new QVBoxLayout;
    *t.up = makeSetupToolButton(box, t.names[1], QString(), ":/images/arrowshapes.up-arrow.png", 30, 30,
                                QStyle::SP_ArrowUp);
    *t.down = makeSetupToolButton(box, t.names[2], QString(), ":/images/arrowshapes.down-arrow.png", 30, 30,
                                  QStyle::SP_ArrowDown);
    (*t.up)->setFixedSize(30, 30);
    (*t.down)->setFixedSize(30, 30);
    (*t.up)->setAutoRepeat(true);
    (*t.down)->setAutoRepeat(true);
    *t.count = new QLabel(box);
    (*t.count)->setObjectName(QLatin1String(t.names[3]));
    (*t.count)->setMinimumHeight(30);
    (*t.count)->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(*t.up);
    column->addWidget(*t.down);
    // The stretch pushes the count to the bottom of the column, away from the arrows.
    column->addStretch();
    column->addWidget(*t.count);
    grid->addLayout(column, 0, 1);
    auto* movesRow = new QWidget(box);
    movesRow->setObjectName(QLatin1String(t.movesName));
    auto* moves = new QHBoxLayout(movesRow);
    moves->setContentsMargins(0, 0, 0, 0);
    *t.add = makeSetupToolButton(movesRow, t.names[4], QString(), ":/images/media-eject.png", 30, 30, QStyle::SP_ArrowUp);
    *t.remove =
        makeSetupToolButton(movesRow, t.names[5], QString(), ":/images/media-mount.png", 30, 30, QStyle::SP_ArrowDown);
    (*t.add)->setFixedSize(30, 30);
    (*t.remove)->setFixedSize(30, 30);
    (*t.add)->setToolTip(QCoreApplication::translate("SystemSetupDialog", "Добавить терминал в группу"));
    (*t.remove)->setToolTip(QCoreApplication::translate("SystemSetupDialog", "Удалить терминал из группы"));
    // Equal stretches on both sides centre the two move buttons between the lists.
    moves->addStretch();
    moves->addWidget(*t.add);
    moves->addWidget(*t.remove);
    moves->addStretch();
    grid->addWidget(movesRow, 1, 0, 1, 2);
    auto* availableLabel = new QLabel(t.availableTitle, box);
    availableLabel->setObjectName(QLatin1String(t.availableLabelName));
    grid->addWidget(availableLabel, 2, 0, 1, 2);
    *t.available = new QListWidget(box);
    (*t.available)->setObjectName(QLatin1String(t.names[6]));
    (*t.available)->setMinimumHeight(100);
    (*t.available)->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (*t.available)->setIconSize(QSize(16, 16));
    grid->addWidget(*t.available, 3, 0, 1, 2);
}

} // namespace

// Creates the widgets of the three sub-pages without reading the database or connecting the lists
// and editors. The pointers stored in ui here are what the activate, show and save methods work
// on, so this must run before them.
void SystemSetupDialog::buildEmergencyMenuPage()
{
    // Made without a parent here; the sub-pages below get theirs when they are added to the tab
    // widget.
    ui->tabEmergencyMenu = new QWidget;
    ui->tabEmergencyMenu->setObjectName(QStringLiteral("tabEmergencyMenu"));
    auto* pageLayout = new QGridLayout(ui->tabEmergencyMenu);
    pageLayout->setObjectName(QStringLiteral("gridLayout_14"));
    pageLayout->setContentsMargins(2, 2, 2, 2);
    ui->tabsEmergencyMenu = new QTabWidget(ui->tabEmergencyMenu);
    ui->tabsEmergencyMenu->setObjectName(QStringLiteral("tabsEmergencyMenu"));
    pageLayout->addWidget(ui->tabsEmergencyMenu);

    // Addressees.
    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("tabEMButtons"));
    auto* grid = new QGridLayout(buttons);
    grid->setObjectName(QStringLiteral("gridLayout_15"));
    grid->addWidget(toolRow(buttons, "toolbarReserves_2", &ui->btEMButtonAdd, &ui->btEMButtonDel, "btEMButtonAdd",
                            "btEMButtonDel"),
                    0, 0, 1, 3);
    // Narrow enough to leave the parameters their labels and an address field.
    ui->listEMButtons = makeEntryList(buttons, "listEMButtons", 200);
    // The pages share one grid pattern: the tool row across three columns in row 0, the entry list
    // at the left of row 1 and the parameters beside it.
    grid->addWidget(ui->listEMButtons, 1, 0);
    ui->gbEMButtonParams = new QGroupBox(tr("Параметры"), buttons);
    ui->gbEMButtonParams->setObjectName(QStringLiteral("gbEMButtonParams"));
    ui->gbEMButtonParams->setFlat(true);
    // Usable only while an addressee is selected; none is when the page opens.
    ui->gbEMButtonParams->setEnabled(false);
    // A grid, not a form layout: the form gave the address row's label only the first label's width.
    auto* form = new QGridLayout(ui->gbEMButtonParams);
    ui->edEMBtnName = new QPlainTextEdit(ui->gbEMButtonParams);
    ui->edEMBtnName->setObjectName(QStringLiteral("edEMBtnName"));
    ui->edEMBtnName->setFixedHeight(65);
    ui->edEMBtnName->setMaximumWidth(200);
    form->addWidget(namedLabel(tr("Текст на кнопке вызова"), "label_20", ui->gbEMButtonParams), 0, 0);
    form->addWidget(ui->edEMBtnName, 0, 1, Qt::AlignLeft);
    ui->edEMBtnAddr = new QLineEdit(ui->gbEMButtonParams);
    ui->edEMBtnAddr->setObjectName(QStringLiteral("edEMBtnAddr"));
    // Room for an address such as "sip:101@10.0.1.200" beside the whole label; wider where the page is.
    ui->edEMBtnAddr->setMinimumWidth(200);
    ui->edEMBtnAddr->setMaximumWidth(400);
    ui->edEMBtnAddr->setFont(QFont(QStringLiteral("Courier New"), 12));
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(ui->edEMBtnAddr);
    ui->btEMBtnAddr = makeSetupToolButton(ui->gbEMButtonParams, "btEMBtnAddr", QStringLiteral("..."),
                                          ":/images/details.png", 28, 28);
    ui->btEMBtnAddr->setFixedSize(28, 28);
    // The button is given the text "..." as well as an icon; this style shows the icon alone,
    // which fits the fixed 28 by 28 size.
    ui->btEMBtnAddr->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addressRow->addWidget(ui->btEMBtnAddr);
    addressRow->addStretch();
    form->addWidget(namedLabel(tr("Адрес для исходящего вызова"), "label_21", ui->gbEMButtonParams), 1, 0);
    form->addLayout(addressRow, 1, 1);
    // The second column takes the spare width, so the address field can grow to its 400 pixel
    // limit while the labels keep their natural width.
    form->setColumnStretch(1, 1);
    grid->addWidget(ui->gbEMButtonParams, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    // The order of the addTab calls matters: addressees get index 0, scenarios 1 and menus 2, and
    // the currentChanged handler in activateEmergencyMenuPage picks the list to re-read by this
    // index.
    ui->tabsEmergencyMenu->addTab(buttons, QIcon(QStringLiteral(":/images/user.png")), tr("Адресаты"));

    // Scenarios.
    auto* scenarios = new QWidget;
    scenarios->setObjectName(QStringLiteral("tabEMScenarios"));
    grid = new QGridLayout(scenarios);
    grid->setObjectName(QStringLiteral("gridLayout_16"));
    grid->addWidget(toolRow(scenarios, "toolbarReserves_3", &ui->btEMScenarioAdd, &ui->btEMScenarioDel,
                            "btEMScenarioAdd", "btEMScenarioDel"),
                    0, 0, 1, 3);
    ui->listEMScenarios = makeEntryList(scenarios, "listEMScenarios", 200);
    grid->addWidget(ui->listEMScenarios, 1, 0);
    ui->gbEMScenarioParams = new QGroupBox(tr("Параметры"), scenarios);
    ui->gbEMScenarioParams->setObjectName(QStringLiteral("gbEMScenarioParams"));
    ui->gbEMScenarioParams->setFlat(true);
    // Like the addressee parameters, this box and the addressees box stay disabled until
    // showEmergencyScenario finds a selected scenario.
    ui->gbEMScenarioParams->setEnabled(false);
    auto* params = new QVBoxLayout(ui->gbEMScenarioParams);
    QLabel* nameLabel = namedLabel(tr("Название сценария"), "label_22", ui->gbEMScenarioParams);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    params->addWidget(nameLabel);
    ui->edEMScnName = new QPlainTextEdit(ui->gbEMScenarioParams);
    ui->edEMScnName->setObjectName(QStringLiteral("edEMScnName"));
    ui->edEMScnName->setFixedHeight(65);
    params->addWidget(ui->edEMScnName);
    params->addWidget(namedLabel(tr("Текст"), "label_23", ui->gbEMScenarioParams));
    params->addWidget(buildScenarioTextToolbar(ui->gbEMScenarioParams));
    ui->edEMScnText = new QTextEdit(ui->gbEMScenarioParams);
    ui->edEMScnText->setObjectName(QStringLiteral("edEMScnText"));
    ui->edEMScnText->setFont(QFont(ui->edEMScnText->font().family(), 12));
    ui->edEMScnText->setAutoFormatting(QTextEdit::AutoAll);
    ui->edEMScnText->document()->setIndentWidth(30);
    // The stretch factor gives the text editor all the height the name field and labels leave.
    params->addWidget(ui->edEMScnText, 1);
    grid->addWidget(ui->gbEMScenarioParams, 1, 1);
    ui->gbEMScenarioButtons = new QGroupBox(tr("Адресаты сценария"), scenarios);
    ui->gbEMScenarioButtons->setObjectName(QStringLiteral("gbEMScenarioButtons"));
    ui->gbEMScenarioButtons->setFlat(true);
    ui->gbEMScenarioButtons->setMaximumWidth(220);
    ui->gbEMScenarioButtons->setEnabled(false);
    buildTwinLists(ui->gbEMScenarioButtons,
                   {&ui->listEMScenarioButtons, &ui->btEMScenarioButtonUp, &ui->btEMScenarioButtonDn,
                    &ui->lEMScenarioButtonsCount, &ui->btEMScenarioButtonAdd, &ui->btEMScenarioButtonDel,
                    &ui->listEMScenarioButtonsAvail,
                    {"listEMScenarioButtons", "btEMScenarioButtonUp", "btEMScenarioButtonDn", "lEMScenarioButtonsCount",
                     "btEMScenarioButtonAdd", "btEMScenarioButtonDel", "listEMScenarioButtonsAvail"},
                    tr("Доступные адресаты"), "widget_4", "label_25"});
    // Several addressees can be picked and added in one click; moveEmergencyListItems takes them
    // one at a time and checks the limit before each.
    ui->listEMScenarioButtonsAvail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(ui->gbEMScenarioButtons, 1, 2);
    grid->setColumnStretch(1, 1);
    ui->tabsEmergencyMenu->addTab(scenarios, QIcon(QStringLiteral(":/images/accept_list.png")), tr("Сценарии"));

    // Menus.
    auto* menus = new QWidget;
    menus->setObjectName(QStringLiteral("tabEMMenus"));
    grid = new QGridLayout(menus);
    grid->setObjectName(QStringLiteral("gridLayout_21"));
    grid->addWidget(toolRow(menus, "toolbarReserves_4", &ui->btEMMenuAdd, &ui->btEMMenuDel, "btEMMenuAdd",
                            "btEMMenuDel"),
                    0, 0, 1, 3);
    ui->listEMMenus = makeEntryList(menus, "listEMMenus", 250);
    grid->addWidget(ui->listEMMenus, 1, 0);
    ui->gbEMMenuParams = new QGroupBox(tr("Параметры"), menus);
    ui->gbEMMenuParams->setObjectName(QStringLiteral("gbEMMenuParams"));
    ui->gbEMMenuParams->setFlat(true);
    ui->gbEMMenuParams->setEnabled(false);
    auto* menuLayout = new QVBoxLayout(ui->gbEMMenuParams);
    auto* nameRow = new QFormLayout;
    ui->edEMMenuName = new QLineEdit(ui->gbEMMenuParams);
    ui->edEMMenuName->setObjectName(QStringLiteral("edEMMenuName"));
    ui->edEMMenuName->setMaximumWidth(200);
    nameRow->addRow(namedLabel(tr("Название меню"), "label_24", ui->gbEMMenuParams), ui->edEMMenuName);
    menuLayout->addLayout(nameRow);
    menuLayout->addWidget(namedLabel(tr("Сценарии"), "label_27", ui->gbEMMenuParams));
    // The inner box exists because buildTwinLists sets a layout of its own on the box it gets, and
    // gbEMMenuParams already has one.
    auto* twin = new QGroupBox(ui->gbEMMenuParams);
    twin->setFlat(true);
    buildTwinLists(twin, {&ui->listEMMenuScenarios, &ui->btEMMenuScenarioUp, &ui->btEMMenuScenarioDn,
                          &ui->lEMMenuScenariosCount, &ui->btEMMenuScenarioAdd, &ui->btEMMenuScenarioDel,
                          &ui->listEMMenuScenariosAvail,
                          {"listEMMenuScenarios", "btEMMenuScenarioUp", "btEMMenuScenarioDn", "lEMMenuScenariosCount",
                           "btEMMenuScenarioAdd", "btEMMenuScenarioDel", "listEMMenuScenariosAvail"},
                          tr("Доступные сценарии"), "widget_5", "label_26"});
    menuLayout->addWidget(twin, 1);
    grid->addWidget(ui->gbEMMenuParams, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    ui->tabsEmergencyMenu->addTab(menus, QIcon(QStringLiteral(":/images/tab_control.png")), tr("Меню"));
    ui->tabsEmergencyMenu->setCurrentIndex(0);
}

// Fills the three entry lists, creates the save timers and connects the page. The show and save
// methods use these timers, so none of them may run before this has. The order inside matters too:
// lists first, then timers, then connections, then the first display.
void SystemSetupDialog::activateEmergencyMenuPage()
{
    // The property marks the page as set up. A second pass would connect each signal again, so
    // that one click on add would insert two entries, and would replace the timers.
    if (ui->tabEmergencyMenu->property("popped").toBool())
        return;
    ui->tabEmergencyMenu->setProperty("popped", true);
    // One row for each entry list: where its entries come from, the role for their ids and their
    // icon. The queries must give the id first and the name second.
    const struct
    {
        QListWidget* list;
        const char* sql;
        int role;
        const char* icon;
    } lists[] = {{ui->listEMButtons, "select btn_id, btn_name from tb_emerg_buttons", ButtonIdRole, ":/images/user.png"},
                 {ui->listEMScenarios, "select scn_id, scn_name from tb_emerg_scenarios", ScenarioIdRole,
                  ":/images/accept_list.png"},
                 {ui->listEMMenus, "select menu_id, menu_name from tb_emerg_menus", MenuIdRole, ":/images/tab_control.png"}};
    for (const auto& l : lists) {
        // Keeps the list from signalling while it is cleared and refilled; the block ends with
        // each pass of the loop.
        const QSignalBlocker block(l.list);
        l.list->clear();
        if (QSqlQuery* q = db->dbQuery(QLatin1String(l.sql))) {
            while (q->next()) {
                // A null id would turn into 0 through toInt() and look like a real entry, so such
                // a row is left out.
                if (q->value(0).isNull())
                    continue;
                auto* item = new QListWidgetItem(QIcon(QLatin1String(l.icon)), q->value(1).toString(), l.list);
                item->setData(l.role, q->value(0).toInt());
            }
            delete q;
        }
    }
    // One timer for each kind of entry, so a waiting scenario edit is neither delayed nor stored
    // by typing in an addressee or a menu.
    emButtonSaveTimer = makeSaveTimer(this);
    emScenarioSaveTimer = makeSaveTimer(this);
    emMenuSaveTimer = makeSaveTimer(this);
    connect(emButtonSaveTimer, &QTimer::timeout, this, &SystemSetupDialog::saveEmergencyButton);
    connect(emScenarioSaveTimer, &QTimer::timeout, this, &SystemSetupDialog::saveEmergencyScenario);
    connect(emMenuSaveTimer, &QTimer::timeout, this, &SystemSetupDialog::saveEmergencyMenu);

    // Addressees.
    connect(ui->btEMButtonAdd, &QToolButton::clicked, this, [this] {
        const int id = emergencyAdd(QStringLiteral("select button_id from emerg_add_button(?, ?)"),
                                    {tr("Новый\nадресат"), QString()});
        if (id <= 0)
            return;
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/user.png")), tr("Новый\nадресат"),
                                         ui->listEMButtons);
        item->setData(ButtonIdRole, id);
        ui->listEMButtons->setCurrentItem(item);
    });
    connect(ui->btEMButtonDel, &QToolButton::clicked, this, [this] {
        deleteEmergencyEntry(ui->listEMButtons, ButtonIdRole, tr("Удалить выбранного адресата?"),
                             QStringLiteral("delete from tb_emerg_buttons where btn_id = ?"));
    });
    connect(ui->listEMButtons, &QListWidget::itemSelectionChanged, this, &SystemSetupDialog::showEmergencyButton);
    // Each change starts the timer directly, and an edit made while it runs restarts it.
    // qOverload<>() picks the start() without arguments, since QTimer also has one that takes an
    // interval.
    connect(ui->edEMBtnName, &QPlainTextEdit::textChanged, emButtonSaveTimer, qOverload<>(&QTimer::start));
    // textChanged, not textEdited, because pickEmergencyButtonAddress sets the address from code
    // and that change has to be stored as well. showEmergencyButton blocks the signal while it
    // loads, so loading starts no store.
    connect(ui->edEMBtnAddr, &QLineEdit::textChanged, emButtonSaveTimer, qOverload<>(&QTimer::start));
    connect(ui->btEMBtnAddr, &QToolButton::clicked, this, &SystemSetupDialog::pickEmergencyButtonAddress);

    // Scenarios.
    connect(ui->btEMScenarioAdd, &QToolButton::clicked, this, [this] {
        const int id = emergencyAdd(QStringLiteral("select scenario_id from emerg_add_scenario(?, ?)"),
                                    {tr("Новый\nсценарий"), QString()});
        if (id <= 0)
            return;
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/accept_list.png")), tr("Новый\nсценарий"),
                                         ui->listEMScenarios);
        item->setData(ScenarioIdRole, id);
        ui->listEMScenarios->setCurrentItem(item);
    });
    connect(ui->btEMScenarioDel, &QToolButton::clicked, this, [this] {
        deleteEmergencyEntry(ui->listEMScenarios, ScenarioIdRole, tr("Удалить выбранный сценарий?"),
                             QStringLiteral("delete from tb_emerg_scenarios where scn_id = ?"));
    });
    connect(ui->listEMScenarios, &QListWidget::itemSelectionChanged, this, &SystemSetupDialog::showEmergencyScenario);
    connect(ui->edEMScnName, &QPlainTextEdit::textChanged, emScenarioSaveTimer, qOverload<>(&QTimer::start));
    connect(ui->edEMScnText, &QTextEdit::textChanged, emScenarioSaveTimer, qOverload<>(&QTimer::start));
    setupScenarioTextToolbar();
    // The arrows reorder the addressees in the widget only; the new order reaches the database
    // when the scenario is next stored.
    connect(ui->btEMScenarioButtonUp, &QToolButton::clicked, this,
            [this] { moveEmergencyEntryRow(ui->listEMScenarioButtons, true); });
    connect(ui->btEMScenarioButtonDn, &QToolButton::clicked, this,
            [this] { moveEmergencyEntryRow(ui->listEMScenarioButtons, false); });
    // Add and remove call the same method with the same argument. The argument says which pair of
    // lists is meant, and the clicked button says which way the items go.
    connect(ui->btEMScenarioButtonAdd, &QToolButton::clicked, this, [this] { moveEmergencyListItems(true); });
    connect(ui->btEMScenarioButtonDel, &QToolButton::clicked, this, [this] { moveEmergencyListItems(true); });
    // Enables an arrow only where the current row can move that way. With three rows, row 0 can go
    // down, row 1 both ways and row 2 up; with no current row, -1, both arrows are off.
    auto arrows = [](QListWidget* list, QToolButton* up, QToolButton* down) {
        const int r = list->currentRow();
        up->setEnabled(r > 0);
        down->setEnabled(r >= 0 && r < list->count() - 1);
    };
    // The lambda holds a copy of arrows, as the local one is gone when this method returns. The
    // handler also runs when the show and move methods emit the signal themselves, which refreshes
    // the arrows after the number of rows changes.
    connect(ui->listEMScenarioButtons, &QListWidget::itemSelectionChanged, this, [this, arrows] {
        arrows(ui->listEMScenarioButtons, ui->btEMScenarioButtonUp, ui->btEMScenarioButtonDn);
    });

    // Menus.
    connect(ui->btEMMenuAdd, &QToolButton::clicked, this, [this] {
        const int id = emergencyAdd(QStringLiteral("select menu_id from emerg_add_menu(?)"), {tr("Новое меню")});
        if (id <= 0)
            return;
        auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/tab_control.png")), tr("Новое меню"),
                                         ui->listEMMenus);
        item->setData(MenuIdRole, id);
        ui->listEMMenus->setCurrentItem(item);
        // Set when a menu is added, deleted or stored; selecting a menu or a failed store leaves
        // it as it was.
        emergencyMenusChanged = true;
    });
    connect(ui->btEMMenuDel, &QToolButton::clicked, this, [this] {
        deleteEmergencyEntry(ui->listEMMenus, MenuIdRole, tr("Удалить выбранное меню?"),
                             QStringLiteral("delete from tb_emerg_menus where menu_id = ?"));
    });
    connect(ui->listEMMenus, &QListWidget::itemSelectionChanged, this, &SystemSetupDialog::showEmergencyMenu);
    // textEdited comes from the user's typing and not from setText(), so loading a menu name does
    // not start a store.
    connect(ui->edEMMenuName, &QLineEdit::textEdited, emMenuSaveTimer, qOverload<>(&QTimer::start));
    connect(ui->btEMMenuScenarioUp, &QToolButton::clicked, this,
            [this] { moveEmergencyEntryRow(ui->listEMMenuScenarios, true); });
    connect(ui->btEMMenuScenarioDn, &QToolButton::clicked, this,
            [this] { moveEmergencyEntryRow(ui->listEMMenuScenarios, false); });
    connect(ui->btEMMenuScenarioAdd, &QToolButton::clicked, this, [this] { moveEmergencyListItems(false); });
    connect(ui->btEMMenuScenarioDel, &QToolButton::clicked, this, [this] { moveEmergencyListItems(false); });
    connect(ui->listEMMenuScenarios, &QListWidget::itemSelectionChanged, this, [this, arrows] {
        arrows(ui->listEMMenuScenarios, ui->btEMMenuScenarioUp, ui->btEMMenuScenarioDn);
    });

    // A sub-tab shown again re-reads its selected entry (what another station stored shows).
    connect(ui->tabsEmergencyMenu, &QTabWidget::currentChanged, this, [this](int index) {
        // In the order of the tabs. The signal is emitted on the list although its selection is
        // the same, so the matching show method runs again; this also refreshes the addressees
        // offered to a scenario after they were edited on the first tab. An index of -1 is
        // ignored.
        QListWidget* const lists[] = {ui->listEMButtons, ui->listEMScenarios, ui->listEMMenus};
        if (index >= 0 && index < int(std::size(lists)))
            QMetaObject::invokeMethod(lists[index], "itemSelectionChanged", Qt::QueuedConnection);
    });

    // Brings the editors in line with the lists: where nothing is selected they are emptied and
    // disabled, and the shown id becomes -1.
    showEmergencyButton();
    showEmergencyScenario();
    showEmergencyMenu();
}

// Runs an insert procedure that returns the new id and commits it. The result is the id, or -1 on
// failure; the callers treat zero and below as nothing added.
int SystemSetupDialog::emergencyAdd(const QString& sql, const QVariantList& values)
{
    // The procedure inserts: it runs in a transaction of its own and is committed.
    int id = -1;
    if (!db->dbBeginTransaction())
        return id;
    if (QSqlQuery* q = db->dbExec(sql, values)) {
        if (q->next())
            id = q->value(0).toInt();
        delete q;
    }
    const QString error = db->lastError.text();
    // Without a positive id no commit is tried, and control falls through to the rollback and the
    // message.
    if (id > 0 && db->dbCommit())
        return id;
    // Nothing can be rolled back on a connection that has closed, so this is tried only while it
    // is open.
    if (db->db.isOpen())
        db->dbRollback();
    showCritical(this, tr("Ошибка при добавлении!\n\n%1").arg(error));
    return -1;
}

// Deletes the selected entry after a confirmation, in the database first: if that fails or the
// user declines, the list is left as it is. The same code serves the three lists; idRole and sql
// must belong to the list passed in.
void SystemSetupDialog::deleteEmergencyEntry(QListWidget* list, int idRole, const QString& question,
                                             const QString& sql)
{
    QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    // Names such as "Новый\nадресат" hold a line break; simplified() turns it into a space so the
    // name reads as one line in the question.
    if (!askQuestion(question, item->text().simplified(), this))
        return;
    QString error;
    if (!db->dbExecuteInTransaction(sql, QVariantList{item->data(idRole)}, error)) {
        showCritical(this, tr("Ошибка при удалении!\n\n%1").arg(error));
        return;
    }
    // The deleted entry's waiting edit has nothing left to store.
    const bool buttons = list == ui->listEMButtons, scenarios = list == ui->listEMScenarios;
    // A reference to the member itself, so that setting it to -1 below changes the dialog's state
    // and not a copy.
    int& shown = buttons ? emShownButtonId : scenarios ? emShownScenarioId : emShownMenuId;
    // This has to come before the item is deleted. Removing the item can change the selection and
    // run the show method, which would otherwise find the timer active and try to store the
    // deleted entry.
    if (shown == item->data(idRole).toInt()) {
        (buttons ? emButtonSaveTimer : scenarios ? emScenarioSaveTimer : emMenuSaveTimer)->stop();
        shown = -1;
    }
    // The row is read while the item is still in the list. Deleting a QListWidgetItem also takes
    // it out of its list. The entry that moved into its place is then selected, or the new last
    // one: deleting row 3 of 4 leaves 3 items, and min(3, 2) selects row 2.
    const int row = list->row(item);
    delete item;
    if (list->count() > 0)
        list->setCurrentRow(qMin(row, list->count() - 1));
    if (list == ui->listEMMenus)
        emergencyMenusChanged = true;
}

// An edit still waiting for its store is stored before the editors show an entry again: showing
// another entry, or the same one read again, never drops what was typed.
void SystemSetupDialog::showEmergencyButton()
{
    // The timer is stopped before storing because a failed store calls this method again; with the
    // timer idle that inner call just reloads and does not store once more. The store still goes
    // to the previous addressee, since emShownButtonId changes only below.
    if (emButtonSaveTimer->isActive()) {
        emButtonSaveTimer->stop();
        saveEmergencyButton();
    }
    const int id = currentId(ui->listEMButtons, ButtonIdRole);
    // From here on the editors belong to this id, or to none when it is -1. saveEmergencyButton
    // relies on this being set together with the contents of the fields.
    emShownButtonId = id;
    ui->gbEMButtonParams->setEnabled(id >= 0);
    // Clearing and filling the fields would otherwise emit textChanged and start the timer, so
    // that merely selecting an addressee would write it back. The blockers last until the method
    // returns.
    const QSignalBlocker b1(ui->edEMBtnName), b2(ui->edEMBtnAddr);
    ui->edEMBtnName->clear();
    ui->edEMBtnAddr->clear();
    if (id < 0)
        return;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select btn_name, btn_address from tb_emerg_buttons where btn_id = ?"),
                                  QVariantList{id})) {
        if (q->next()) {
            ui->edEMBtnName->setPlainText(q->value(0).toString());
            ui->edEMBtnAddr->setText(q->value(1).toString());
        }
        delete q;
    }
}

// The stores write the entry whose values the editors hold, wherever the selection is now.
void SystemSetupDialog::saveEmergencyButton()
{
    // With -1 no entry is in the editors and there is nothing to write.
    const int id = emShownButtonId;
    if (id < 0)
        return;
    QListWidgetItem* item = itemWithId(ui->listEMButtons, ButtonIdRole, id);
    const QString name = ui->edEMBtnName->toPlainText();
    // An empty result means the name is accepted. Otherwise the text is shown as the error and the
    // update is not tried.
    QString error = exportedNameError(name);
    if (error.isEmpty()
        && db->dbExecuteInTransaction(
            QStringLiteral("update tb_emerg_buttons set btn_name = ?, btn_address = ? where btn_id = ?"),
            QVariantList{name, ui->edEMBtnAddr->text(), id}, error)) {
        // The list is not read again after a store, so the new name is set on its item here. The
        // item may be null, as the lookup can find nothing.
        if (item)
            item->setText(name);
        return;
    }
    // The fields show what is stored again.
    showEmergencyButton();
    showCritical(this, error);
}

void SystemSetupDialog::showEmergencyScenario()
{
    // Stores the waiting edit of the scenario shown so far before its lists are cleared. This
    // matters more than for an addressee: saveEmergencyScenario reads the members from
    // listEMScenarioButtons, and after the clear below it would store none.
    if (emScenarioSaveTimer->isActive()) {
        emScenarioSaveTimer->stop();
        saveEmergencyScenario();
    }
    const int id = currentId(ui->listEMScenarios, ScenarioIdRole);
    emShownScenarioId = id;
    ui->gbEMScenarioParams->setEnabled(id >= 0);
    ui->gbEMScenarioButtons->setEnabled(id >= 0);
    // Only the two text editors are blocked. The addressee lists start no timer by themselves;
    // moves and reordering start it explicitly.
    const QSignalBlocker b1(ui->edEMScnName), b2(ui->edEMScnText);
    ui->edEMScnName->clear();
    ui->edEMScnText->clear();
    ui->listEMScenarioButtons->clear();
    ui->listEMScenarioButtonsAvail->clear();
    if (id < 0)
        return;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select scn_name, scn_text from tb_emerg_scenarios where scn_id = ?"),
                                  QVariantList{id})) {
        if (q->next()) {
            ui->edEMScnName->setPlainText(q->value(0).toString());
            // Stored HTML as rich text, a plain stored text as it is.
            ui->edEMScnText->setText(q->value(1).toString());
        }
        delete q;
    }
    // The ids in stored order. They are collected first because they are needed twice: to build
    // the ordered list and to leave its members out of the available one.
    QList<int> members;
    if (QSqlQuery* q = db->dbExec(
            QStringLiteral("select button_id from tb_emerg_scnbuttons where scenario_id = ? order by prio"),
            QVariantList{id})) {
        while (q->next())
            members << q->value(0).toInt();
        delete q;
    }
    // A QListWidgetItem belongs to one list at a time, so the entries of the addressee page are
    // copied and not shared. Name and icon come from that list and not from the database.
    auto copyOf = [](QListWidgetItem* source) {
        auto* item = new QListWidgetItem(source->icon(), source->text());
        item->setData(ButtonIdRole, source->data(ButtonIdRole));
        return item;
    };
    // The outer loop runs over the members so that the stored order is kept. With addressees 3, 5,
    // 7 and members 7, 3, the ordered list shows 7, 3 and the available list 5. A member id
    // missing from the addressee list appears in neither.
    for (int member : members)
        for (int i = 0; i < ui->listEMButtons->count(); ++i)
            if (ui->listEMButtons->item(i)->data(ButtonIdRole).toInt() == member)
                ui->listEMScenarioButtons->addItem(copyOf(ui->listEMButtons->item(i)));
    for (int i = 0; i < ui->listEMButtons->count(); ++i)
        if (!members.contains(ui->listEMButtons->item(i)->data(ButtonIdRole).toInt()))
            ui->listEMScenarioButtonsAvail->addItem(copyOf(ui->listEMButtons->item(i)));
    // Queued, so the arrows are set once this method has finished and the lists are complete.
    QMetaObject::invokeMethod(ui->listEMScenarioButtons, "itemSelectionChanged", Qt::QueuedConnection);
    ui->lEMScenarioButtonsCount->setText(QString::number(ui->listEMScenarioButtons->count()));
}

// Replaces the stored members of one scenario or menu by the contents of the list: all rows of the
// owner are deleted, then one is inserted for each item. It opens no transaction, so the caller
// must have one running, or a failure midway would leave a partial list. On failure it returns
// false and sets error.
bool SystemSetupDialog::rewriteEmergencyList(const QString& deleteSql, const QString& insertSql, int ownerId,
                                             QListWidget* list, int idRole, QString& error)
{
    if (!db->dbExecute(deleteSql, QVariantList{ownerId})) {
        error = db->lastError.text();
        return false;
    }
    // The position in the widget becomes the priority, counted from 1: three items are stored with
    // 1, 2 and 3. The show methods sort by it, which is how the order survives. An empty list
    // inserts nothing and leaves the owner without members.
    for (int i = 0; i < list->count(); ++i)
        if (!db->dbExecute(insertSql, QVariantList{ownerId, list->item(i)->data(idRole), i + 1})) {
            error = db->lastError.text();
            return false;
        }
    return true;
}

// Writes the scenario held by the editors, even if another one is selected by now. It runs when
// the timer fires, or from showEmergencyScenario when an edit is still waiting.
void SystemSetupDialog::saveEmergencyScenario()
{
    const int id = emShownScenarioId;
    if (id < 0)
        return;
    QListWidgetItem* item = itemWithId(ui->listEMScenarios, ScenarioIdRole, id);
    const QString name = ui->edEMScnName->toPlainText();
    QString error = exportedNameError(name);
    // Name, text and addressees together: a failure leaves the stored scenario whole.
    if (error.isEmpty()) {
        // The steps form one chain: each runs only if the one before succeeded, with the commit
        // last. A failure at any of them ends in the branch that rolls back.
        if (!db->dbBeginTransaction()) {
            error = ZURVDatabase::errTransactionStart + db->db.lastError().text();
        } else if (db->dbExecute(QStringLiteral("update tb_emerg_scenarios set scn_name = ?, scn_text = ? where scn_id = ?"),
                                 QVariantList{name, ui->edEMScnText->toHtml(), id})
                   && rewriteEmergencyList(
                       QStringLiteral("delete from tb_emerg_scnbuttons where scenario_id = ?"),
                       QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (?, ?, ?)"),
                       id, ui->listEMScenarioButtons, ButtonIdRole, error)
                   && db->dbCommit()) {
            if (item)
                item->setText(name);
            return;
        } else {
            // rewriteEmergencyList fills in its own error. If the update or the commit failed
            // instead, the text is still empty and is taken from the database object, before the
            // rollback can replace it.
            if (error.isEmpty())
                error = db->lastError.text();
            if (db->db.isOpen())
                db->dbRollback();
        }
    }
    // Loads the stored name, text and addressees back, so the page does not show values that were
    // refused. The message comes after that, when the page is already consistent.
    showEmergencyScenario();
    showCritical(this, error);
}

// Follows the same steps as showEmergencyScenario, with scenarios as the members: store a waiting
// edit, remember the id, clear, then load the name and split the scenarios into chosen and
// available.
void SystemSetupDialog::showEmergencyMenu()
{
    if (emMenuSaveTimer->isActive()) {
        emMenuSaveTimer->stop();
        // Has to run before the lists are cleared, because the store takes the menu's scenarios
        // from listEMMenuScenarios.
        saveEmergencyMenu();
    }
    const int id = currentId(ui->listEMMenus, MenuIdRole);
    emShownMenuId = id;
    ui->gbEMMenuParams->setEnabled(id >= 0);
    const QSignalBlocker b1(ui->edEMMenuName);
    ui->edEMMenuName->clear();
    ui->listEMMenuScenarios->clear();
    ui->listEMMenuScenariosAvail->clear();
    if (id < 0)
        return;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select menu_name from tb_emerg_menus where menu_id = ?"),
                                  QVariantList{id})) {
        if (q->next())
            ui->edEMMenuName->setText(q->value(0).toString());
        delete q;
    }
    QList<int> members;
    if (QSqlQuery* q = db->dbExec(
            QStringLiteral("select scenario_id from tb_emerg_menuscenarios where menu_id = ? order by prio"),
            QVariantList{id})) {
        while (q->next())
            members << q->value(0).toInt();
        delete q;
    }
    auto copyOf = [](QListWidgetItem* source) {
        auto* item = new QListWidgetItem(source->icon(), source->text());
        item->setData(ScenarioIdRole, source->data(ScenarioIdRole));
        return item;
    };
    // Goes through the members in priority order and looks each up among the loaded scenarios, so
    // the menu lists them as stored and not as the scenario page does.
    for (int member : members)
        for (int i = 0; i < ui->listEMScenarios->count(); ++i)
            if (ui->listEMScenarios->item(i)->data(ScenarioIdRole).toInt() == member)
                ui->listEMMenuScenarios->addItem(copyOf(ui->listEMScenarios->item(i)));
    // Scenarios that are not members are offered in the order of the scenario page.
    for (int i = 0; i < ui->listEMScenarios->count(); ++i)
        if (!members.contains(ui->listEMScenarios->item(i)->data(ScenarioIdRole).toInt()))
            ui->listEMMenuScenariosAvail->addItem(copyOf(ui->listEMScenarios->item(i)));
    QMetaObject::invokeMethod(ui->listEMMenuScenarios, "itemSelectionChanged", Qt::QueuedConnection);
    ui->lEMMenuScenariosCount->setText(QString::number(ui->listEMMenuScenarios->count()));
}

// Stores the name and the ordered scenarios of the shown menu in one transaction, so that either
// both change or neither does.
void SystemSetupDialog::saveEmergencyMenu()
{
    const int id = emShownMenuId;
    if (id < 0)
        return;
    QListWidgetItem* item = itemWithId(ui->listEMMenus, MenuIdRole, id);
    const QString name = ui->edEMMenuName->text();
    QString error = exportedNameError(name);
    if (error.isEmpty()) {
        if (!db->dbBeginTransaction()) {
            error = ZURVDatabase::errTransactionStart + db->db.lastError().text();
        } else if (db->dbExecute(QStringLiteral("update tb_emerg_menus set menu_name = ? where menu_id = ?"),
                                 QVariantList{name, id})
                   && rewriteEmergencyList(
                       QStringLiteral("delete from tb_emerg_menuscenarios where menu_id = ?"),
                       QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (?, ?, ?)"),
                       id, ui->listEMMenuScenarios, ScenarioIdRole, error)
                   && db->dbCommit()) {
            if (item)
                item->setText(name);
            // Reached only after the commit, so a refused name or a rolled-back store does not
            // mark the menus as changed.
            emergencyMenusChanged = true;
            return;
        } else {
            if (error.isEmpty())
                error = db->lastError.text();
            if (db->db.isOpen())
                db->dbRollback();
        }
    }
    // Puts the stored name and scenario order back in the editors before the error is shown.
    showEmergencyMenu();
    showCritical(this, error);
}

// Moves the selected items between an ordered list and its available list; true means a scenario's
// addressees, false a menu's scenarios. The change is made in the widgets, and the timer started
// at the end has it stored.
void SystemSetupDialog::moveEmergencyListItems(bool scenarioButtons)
{
    QListWidget* entry = scenarioButtons ? ui->listEMScenarioButtons : ui->listEMMenuScenarios;
    QListWidget* available = scenarioButtons ? ui->listEMScenarioButtonsAvail : ui->listEMMenuScenariosAvail;
    // The name test makes the object names part of the logic: "btEMScenarioButtonAdd" matches
    // "add" when case is ignored, "btEMScenarioButtonDel" does not. Without a sender, as in a
    // direct call, the move counts as a removal.
    const bool adding = sender() && sender()->objectName().contains(QLatin1String("add"), Qt::CaseInsensitive);
    QListWidget* source = adding ? available : entry;
    QListWidget* target = adding ? entry : available;
    // A copy of the selection, because taking items out of the source changes it during the loop.
    const QList<QListWidgetItem*> selected = source->selectedItems();
    if (selected.isEmpty())
        return;
    int moved = 0;
    for (QListWidgetItem* item : selected) {
        // The limit holds for addressees of a scenario, not for scenarios of a menu. It is checked
        // before each item and refuses once the list holds 11: with 8 present and 5 selected,
        // three are moved, then the message appears and the other two stay available. Those three
        // are kept and stored.
        if (adding && scenarioButtons && entry->count() > 10) {
            showCritical(this, tr("Достигнуто максимальное число адресатов сценария!"));
            break;
        }
        // takeItem() hands the item over without deleting it and addItem() makes the target its
        // owner, so its id and icon go along. It is appended at the end, which gives an added
        // entry the last priority.
        target->addItem(source->takeItem(source->row(item)));
        ++moved;
    }
    // When the limit stopped the first item, nothing has changed and no store is started.
    if (moved == 0)
        return;
    // The number of rows has changed even if the selection in this list has not, so the arrows are
    // refreshed by emitting the signal.
    QMetaObject::invokeMethod(entry, "itemSelectionChanged", Qt::QueuedConnection);
    (scenarioButtons ? ui->lEMScenarioButtonsCount : ui->lEMMenuScenariosCount)->setText(QString::number(entry->count()));
    (scenarioButtons ? emScenarioSaveTimer : emMenuSaveTimer)->start();
}

void SystemSetupDialog::pickEmergencyButtonAddress()
{
    // Plain selection: an address creates no subscriptions.
    ResourcesEditor selector(2, db, {}, -1, this);
    // The field holds addresses separated by commas. Empty parts are skipped, so "101,,102"
    // preselects 101 and 102, and an empty field preselects nothing.
    selector.setSelection(ui->edEMBtnAddr->text().split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (selector.exec() != QDialog::Accepted)
        return;
    // The changed text restarts the save timer: the addressee is stored 500 ms later.
    ui->edEMBtnAddr->setText(selector.selectedResourceNames(INT_MAX).join(QLatin1Char(',')));
}

// Moves the current row one place up or down and starts the timer that belongs to the list. At
// either end, or with no current row, it does nothing, so no store is started.
void SystemSetupDialog::moveEmergencyEntryRow(QListWidget* list, bool up)
{
    const int row = list->currentRow();
    const int target = up ? row - 1 : row + 1;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    // The item is taken out before it is put in, and the target row holds for the shortened list.
    // Moving B down in A, B, C takes it from row 1, leaving A, C, and inserts it at row 2, which
    // gives A, C, B.
    list->insertItem(target, list->takeItem(row));
    // Keeps the moved entry current, so that pressing the arrow again, or holding it with
    // auto-repeat, goes on moving the same entry.
    list->setCurrentRow(target);
    (list == ui->listEMScenarioButtons ? emScenarioSaveTimer : emMenuSaveTimer)->start();
}

/*
 * Builds and runs the access rights window: three tabs, each with three tables in which the
 * selection in one decides what the next ones show. Users lead to roles and profiles, roles to
 * sections and functions, profiles to object types and objects. A refill drops the table's old
 * signal connections, empties it, queries the database and connects again, so filling never looks
 * like a user's edit. Ticking a box is stored at once through a stored procedure. The buttons act
 * on the table that had the focus before the click, which the focus slots remember, and the
 * current ids are kept as text in members shared by the slots.
 */
#include "systemaccesscontrol.h"

#include "appstate.h"
#include "sarecordeditor.h"
#include "yesnoquestion.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {
// Row colours for the user's role and profile tables: checkedColour marks a ticked row, and
// plainColour is painted back when the tick is removed.
const QColor checkedColour(128, 255, 128);
const QColor plainColour(255, 255, 255);
const char* greyHeader = "QHeaderView::section { background-color:rgb(238,238,238);font-weight: normal; }";
const char* blueSelection =
    "QTableWidget:item:selected:!active { background-color:rgb(170, 220, 255);font-weight: normal; }";

// The role and profile lists hold their ids as integers, as the other windows' lists do.
void holdIdsAsIntegers(QTableWidget* t)
{
    // fillTable writes every plain cell as text, so the ids are converted after the fill.
    // QTableWidgetItem::text() still gives the digits of an integer, so currentId works the same
    // on converted tables.
    for (int r = 0; r < t->rowCount(); ++r)
        if (QTableWidgetItem* id = t->item(r, 0)) {
            // The item takes a value equal to its text as no change: empty it first.
            const int value = id->text().toInt();
            id->setData(Qt::DisplayRole, QVariant());
            id->setData(Qt::DisplayRole, value);
        }
}
} // namespace

SystemAccessControl::SystemAccessControl(ZURVDatabase* db, EventLanguageDictionary*, QWidget* parent)
    : QDialog(parent), database(db)
{
    // All tables, labels and buttons must exist before anything below, because the connections,
    // style sheets and first fills use them through the numbered arrays.
    buildForm();
    setProperty("hostid", -1);
    caption = tr("права доступа");
    setWindowTitle(QStringLiteral("%1 - %2").arg(applicationTitle, caption));
    if (parent) {
        resize(parent->geometry().width(), parent->geometry().height());
        move(-8, -4);
    }
    // FocusObjectMemo keeps the names that the button slots and the section and type check slots
    // test, so without this connection the buttons would do nothing.
    connect(qApp, &QApplication::focusChanged, this, &SystemAccessControl::FocusObjectMemo);

    // The delete slots emit these signals after a successful delete, and each one refills its
    // table. The editors have signals of the same names, which the button slots connect directly
    // to the same refills.
    connect(this, &SystemAccessControl::SysUserListChange, this, &SystemAccessControl::populate_tableWidget_1);
    connect(this, &SystemAccessControl::SysRoleListChange, this, &SystemAccessControl::populate_tableWidget_4);
    connect(this, &SystemAccessControl::SysActGroupListChange, this, &SystemAccessControl::populate_tableWidget_5);
    connect(this, &SystemAccessControl::SysActListChange, this, &SystemAccessControl::populate_tableWidget_6);
    connect(this, &SystemAccessControl::SysProfileListChange, this, &SystemAccessControl::populate_tableWidget_7);

    for (int i : {2, 3, 6, 9})
        table[i]->setStyleSheet(QLatin1String(greyHeader));
    for (int i : {1, 4, 5, 7, 8})
        table[i]->setStyleSheet(QLatin1String(blueSelection));

    // Only the first table of each tab is filled here. Each of these calls also fills the tables
    // that depend on it, using row 0 while no row is current.
    populate_tableWidget_1();
    populate_tableWidget_4();
    populate_tableWidget_7();
    for (int i = 1; i <= 4; ++i)
        table[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    buttonBox->button(QDialogButtonBox::Close)->setText(tr("Закрыть"));
    connect(buttonBox->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::close);
    // Called by hand because the slot is not connected yet: it gives the first tab its selected
    // rows and the focus.
    on_tabWidget_currentChanged(0);
    // Connects the slots named on_<objectName>_<signal> to the child widgets with those names. It
    // must follow buildForm, which sets the names, and renaming a widget or a slot breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);
}

SystemAccessControl::~SystemAccessControl()
{
    // Focus changes during the teardown of the children must not reach a half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, &SystemAccessControl::FocusObjectMemo);
}

void SystemAccessControl::buildForm()
{
    setObjectName(QStringLiteral("SystemAccessControl"));
    resize(943, 696);
    auto* layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);

    const QStringList tabTitles{tr("Права доступа (Пользователи)"), tr("Роли (Функции системы)"),
                                tr("Профили (Системные объекты)")};
    const QStringList labels{tr("Пользователь"), tr("Роль (действия)"), tr("Профиль (объекты)"), tr("Роль"),
                             tr("Раздел функций"), tr("Функция"), tr("Профиль"), tr("Тип системного объекта"),
                             tr("Системный объект")};
    const QStringList buttonTexts{tr("Добавить"), tr(" Редактировать "), tr("Удалить")};
    // Widgets are numbered from 1 across the tabs by tab * 3 + position + 1. The second tab (t =
    // 1) therefore holds buttons, labels and tables 4 to 6, and the same numbers appear in the
    // object names and in the slot names.
    for (int t = 0; t < 3; ++t) {
        // Created without a parent; addTab at the end of the loop hands the page to the tab
        // widget, which then owns it.
        auto* tab = new QWidget;
        tab->setObjectName(t == 0 ? QStringLiteral("tab") : QStringLiteral("tab_%1").arg(t + 1));
        auto* tabLayout = new QVBoxLayout(tab);
        auto* row = new QHBoxLayout;
        for (int b = 0; b < 3; ++b) {
            const int n = t * 3 + b + 1;
            button[n] = new QPushButton(buttonTexts.at(b), tab);
            button[n]->setObjectName(QStringLiteral("pushButton_%1").arg(n));
            row->addWidget(button[n]);
        }
        row->addStretch(1);
        tabLayout->addLayout(row, 1);
        splitter[t + 1] = new QSplitter(Qt::Horizontal, tab);
        splitter[t + 1]->setObjectName(t == 0 ? QStringLiteral("splitter") : QStringLiteral("splitter_%1").arg(t + 1));
        tabLayout->addWidget(splitter[t + 1], 50);
        for (int p = 0; p < 3; ++p) {
            const int n = t * 3 + p + 1;
            auto* pane = new QWidget(splitter[t + 1]);
            auto* paneLayout = new QVBoxLayout(pane);
            paneLayout->setContentsMargins(0, 0, 0, 0);
            label[n] = new QLabel(labels.at(n - 1), pane);
            label[n]->setObjectName(QStringLiteral("label_%1").arg(n));
            paneLayout->addWidget(label[n]);
            table[n] = new QTableWidget(pane);
            table[n]->setObjectName(QStringLiteral("tableWidget_%1").arg(n));
            table[n]->setSelectionMode(QAbstractItemView::SingleSelection);
            table[n]->setSelectionBehavior(QAbstractItemView::SelectRows);
            table[n]->setShowGrid(true);
            table[n]->verticalHeader()->setVisible(false);
            paneLayout->addWidget(table[n], 10);
            // Only the role and profile tables of the users tab (n = 2 and 3) get a tree below
            // them. It shows what the selected role or profile contains.
            if (t == 0 && p > 0) {
                auto* tree = new QTreeWidget(pane);
                tree->setObjectName(QStringLiteral("treeWidget_%1").arg(n));
                tree->setColumnCount(1);
                tree->setHeaderLabels({QString()});
                paneLayout->addWidget(tree, 4);
                (n == 2 ? treeWidget_2 : treeWidget_3) = tree;
            }
        }
        tabWidget->addTab(tab, tabTitles.at(t));
    }
}

void SystemAccessControl::clearTable(QTableWidget* t)
{
    // Disconnecting has to come before the rows are removed. Removing the current row changes the
    // current cell, and a connection still in place would start a refill of dependent tables in
    // the middle of the clearing. It also lets the refills connect again without doubling their
    // slots.
    t->clearSelection();
    // Only the connections the refills make; the view's own ones stay.
    QObject::disconnect(t, &QTableWidget::currentCellChanged, nullptr, nullptr);
    QObject::disconnect(t, &QTableWidget::cellChanged, nullptr, nullptr);
    t->clearContents();
    t->setRowCount(0);
}

void SystemAccessControl::setColumns(QTableWidget* t, const QList<Column>& columns, bool stretchLast)
{
    // A column's width has three meanings: negative hides the column but keeps its data readable,
    // 0 leaves the width as it is, and a positive value is set in pixels. Hidden columns carry ids
    // such as the parent's, which childCheck reads.
    t->setColumnCount(columns.size());
    QStringList headers;
    for (const Column& c : columns)
        headers << c.header;
    t->setHorizontalHeaderLabels(headers);
    // The 20 px id and check columns stay at the header's font-bound minimum instead: 20 px cuts
    // the header "ID" and every id of two digits.
    for (int i = 0; i < columns.size(); ++i) {
        t->setColumnHidden(i, columns.at(i).width < 0);
        if (columns.at(i).width > 0)
            t->setColumnWidth(i, columns.at(i).width);
    }
    t->horizontalHeader()->setStretchLastSection(stretchLast);
}

void SystemAccessControl::fillTable(QTableWidget* t, const QString& sql, const QVariantList& values, int checkColumn,
                                    bool colourChecked, int iconColumn)
{
    // Appends the result rows of a query to the table, in a transaction of its own. If the
    // transaction or the query fails, the table keeps the rows it had, which after clearTable
    // means none. Since setItem reports a cell change, callers connect cellChanged only after this
    // returns.
    if (!database->dbBeginTransaction())
        return;
    QSqlQuery* query = database->dbExec(sql, values);
    if (!query) {
        // dbExec gives null on failure. The rollback ends the transaction opened above, and is
        // tried only while the connection is still open.
        if (database->db.isOpen())
            database->dbRollback();
        return;
    }
    while (query->next()) {
        const QSqlRecord rec = query->record();
        const int row = t->rowCount();
        t->insertRow(row);
        // source counts query fields and col counts table columns. They part when an icon is read,
        // because the icon takes a field but no column of its own. For the object types, column 0
        // reads field 0, column 1 reads field 1 and then the icon from field 2, and the check in
        // column 2 reads field 3.
        int source = 0;
        bool checked = false;
        for (int col = 0; col < t->columnCount(); ++col) {
            auto* item = new QTableWidgetItem;
            if (col == checkColumn) {
                // Only the value 1 ticks the box; null, 0 or another number leaves it clear. A
                // check column shows no text.
                checked = rec.value(source++).toInt() == 1;
                item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setText(rec.value(source++).toString());
                // iconColumn works only as a switch: with any value of 0 or more, the image is
                // taken from the field right after the text of column 1. The field is counted even
                // when the bytes are no valid image, so the check column still reads the right
                // one.
                if (col == 1 && iconColumn >= 0) {
                    QImage image;
                    if (image.loadFromData(rec.value(source++).toByteArray()))
                        item->setData(Qt::DecorationRole,
                                      QPixmap::fromImage(image.scaled(28, 28, Qt::IgnoreAspectRatio)));
                }
            }
            t->setItem(row, col, item);
        }
        // Done after the inner loop because the whole row is coloured, including the cells created
        // before the check value was read.
        if (colourChecked && checked)
            for (int col = 0; col < t->columnCount(); ++col)
                t->item(row, col)->setBackground(checkedColour);
    }
    query->finish();
    delete query;
    database->dbCommit();
}

bool SystemAccessControl::callProcedure(const QString& sql, const QVariantList& values)
{
    // Runs one statement in its own transaction and returns true only if it gave a row and the
    // commit succeeded. A procedure that returns no row is still committed, yet reported as false,
    // so the delete slots refill their list only when the procedure answers with a row.
    if (!database->dbBeginTransaction())
        return false;
    QSqlQuery* query = database->dbExec(sql, values);
    if (!query) {
        if (database->db.isOpen())
            database->dbRollback();
        return false;
    }
    // Read before finish() and the delete, after which the query can no longer be asked. In the
    // return line the commit stands first, so it runs whether or not there was a row.
    const bool hasRow = query->next();
    query->finish();
    delete query;
    return database->dbCommit() && hasRow;
}

int SystemAccessControl::currentRowOrZero(QTableWidget* t) const
{
    // Qt reports -1 when no cell is current, which is the state after every refill. Row 0 then
    // stands in, so the dependent tables show the first entry's data. The table may still be
    // empty, so a caller must check the item.
    return t->currentRow() < 0 ? 0 : t->currentRow();
}

QString SystemAccessControl::currentId(QTableWidget* t) const
{
    // An empty table has no item in row 0, and the result is an empty string. The refills test for
    // that and skip their query.
    const QTableWidgetItem* item = t->item(currentRowOrZero(t), 0);
    return item ? item->text() : QString();
}

void SystemAccessControl::selectRow(QTableWidget* t, int row)
{
    // QTableView::selectRow also moves the current cell, so this can set off the refills connected
    // to currentCellChanged. It ignores a row outside the table, such as the -1 that comes from
    // rowCount() - 1 on an empty table.
    t->selectRow(row);
}

bool SystemAccessControl::askDelete(const QString& question)
{
    return askYesNoQuestion(this, caption, question, tr("Да"), tr("Нет"));
}

// ---- focus -----------------------------------------------------------------------------------

void SystemAccessControl::FocusObjectMemo(QWidget* old, QWidget* now)
{
    // Clicking a button moves the focus to it before its slot runs, so the slot finds the table
    // the user came from here. With the focus in the users table, a click on pushButton_1 leaves
    // "tableWidget_1" in lastFocusName and "pushButton_1" in focusName.
    if (old)
        lastFocusName = old->objectName();
    // There is no new widget when the application loses the focus. focusName and the button states
    // then stay as they were.
    if (!now)
        return;
    focusName = now->objectName();
    // Buttons 7 to 9 work on the profile list only, so they are disabled while the focus is in the
    // object type or object table and enabled again when it goes to another widget.
    const bool inProfileChildren =
        focusName == QLatin1String("tableWidget_8") || focusName == QLatin1String("tableWidget_9");
    for (int i = 7; i <= 9; ++i)
        button[i]->setEnabled(!inProfileChildren);
    FocusObjectName(now);
}

void SystemAccessControl::FocusObjectName(QWidget* now)
{
    focusName = now->objectName();
    // The caption above the focused table turns bold and blue. When the focus is on a button or a
    // tree, none of the nine names matches and all captions are plain.
    for (int i = 1; i <= 9; ++i)
        label[i]->setStyleSheet(focusName == table[i]->objectName()
                                    ? QStringLiteral("font-weight: bold; color: #1c32aa;")
                                    : QStringLiteral("font-weight: normal; color: black;"));
}

void SystemAccessControl::on_tabWidget_currentChanged(int index)
{
    // Qt sends -1 when there is no current tab. For 0 to 2 the first table of the tab is index * 3
    // + 1, so the profiles tab (index 2) uses tables 7 and 8.
    if (index < 0 || index > 2)
        return;
    QTableWidget* main = table[index * 3 + 1];
    QTableWidget* second = table[index * 3 + 2];
    // The first table goes first, because moving its current row refills the second one, which
    // would lose a selection made earlier.
    main->selectRow(0);
    second->selectRow(0);
    main->setFocus();
}

// ---- users tab -------------------------------------------------------------------------------

void SystemAccessControl::populate_tableWidget_1()
{
    // The role and profile tables are cleared as well, so no links of an earlier user stay visible
    // if the user query fails or returns nothing.
    for (int i = 1; i <= 3; ++i)
        clearTable(table[i]);
    // Both connections were dropped by clearTable just above, so repeated refills do not stack up.
    // The slots take none of the signal's arguments and read the current row themselves.
    connect(table[1], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_2);
    connect(table[1], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_3);
    setColumns(table[1], {{QStringLiteral("ID"), 20}, {tr("Пользователь"), 0}});
    fillTable(table[1], QStringLiteral("select user_id, user_name from tb_users order by user_id"), {}, -1);
    // Filling rows does not make one current, so no signal starts these two. They are called here
    // to show the first user's links.
    populate_tableWidget_2();
    populate_tableWidget_3();
}

void SystemAccessControl::populate_tableWidget_2()
{
    userId = currentId(table[1]);
    clearTable(table[2]);
    setColumns(table[2], {{QStringLiteral("ID"), 20}, {tr("Роль"), 300}, {QString(), 20}}, false);
    if (!userId.isEmpty())
        fillTable(table[2], QStringLiteral("select role_id, role_name, check_key from sa_user_role(?)"),
                  {userId.toInt()}, 2, true);
    // Connected only after the fill, because each inserted cell would otherwise count as a tick
    // made by the user and be written back to the database.
    connect(table[2], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_2,
            Qt::UniqueConnection);
    connect(table[2], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_treeWidget_2);
}

void SystemAccessControl::populate_tableWidget_3()
{
    userId = currentId(table[1]);
    clearTable(table[3]);
    setColumns(table[3], {{QStringLiteral("ID"), 20}, {tr("Профиль"), 300}, {QString(), 20}}, false);
    if (!userId.isEmpty())
        fillTable(table[3], QStringLiteral("select profile_id, profile_name, check_key from sa_user_profile(?)"),
                  {userId.toInt()}, 2, true);
    connect(table[3], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_3,
            Qt::UniqueConnection);
    connect(table[3], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_treeWidget_3);
}

void SystemAccessControl::populate_treeWidget_2()
{
    // The slot runs on each move of the current cell, a move within the same row included, and
    // builds the tree anew. With an empty role table the role id is 0 and the name in the header
    // is empty.
    const int row = currentRowOrZero(table[2]);
    const int role = table[2]->item(row, 0) ? table[2]->item(row, 0)->text().toInt() : 0;
    const QString name = table[2]->item(row, 1) ? table[2]->item(row, 1)->text() : QString();
    treeWidget_2->clear();
    treeWidget_2->setColumnCount(1);
    treeWidget_2->setHeaderLabels({tr("Системные функции (") + name + QLatin1Char(')')});
    // This table is never shown; it only holds query results so that fillTable can be used. The
    // section list is read completely and its transaction closed before the loop starts a query
    // for each section, so the transactions do not nest.
    QTableWidget groups;
    groups.setColumnCount(2);
    fillTable(&groups,
              QStringLiteral("select distinct g.group_id, g.group_name from tb_system_right r "
                             "join tb_system_action a on a.act_id=r.act_id "
                             "join tb_system_group g on g.group_id=a.group_id where r.role_id=?"),
              {role}, -1);
    for (int i = 0; i < groups.rowCount(); ++i) {
        auto* top = new QTreeWidgetItem(treeWidget_2, {groups.item(i, 1)->text()});
        QTableWidget acts;
        acts.setColumnCount(1);
        fillTable(&acts,
                  QStringLiteral("select a.act_name from tb_system_action a join tb_system_right r "
                                 "on r.act_id=a.act_id where a.group_id=? and r.role_id=? order by a.act_id"),
                  {groups.item(i, 0)->text().toInt(), role}, -1);
        // A tree item created with a parent adds itself to that parent and is owned by it, so the
        // clear() at the next refill deletes the whole branch.
        for (int j = 0; j < acts.rowCount(); ++j)
            new QTreeWidgetItem(top, {acts.item(j, 0)->text()});
    }
}

void SystemAccessControl::populate_treeWidget_3()
{
    // Works like the role tree: first the object types that occur in the profile, then one query
    // per type for its objects.
    const int row = currentRowOrZero(table[3]);
    const int profile = table[3]->item(row, 0) ? table[3]->item(row, 0)->text().toInt() : 0;
    const QString name = table[3]->item(row, 1) ? table[3]->item(row, 1)->text() : QString();
    treeWidget_3->clear();
    treeWidget_3->setColumnCount(1);
    treeWidget_3->setHeaderLabels({tr("Системные объекты (") + name + QLatin1Char(')')});
    QTableWidget types;
    types.setColumnCount(2);
    fillTable(&types,
              QStringLiteral("select distinct t.se_type_id, t.se_type_desc from tb_profile_element p "
                             "join tb_sys_elements s on s.host_id=p.host_id "
                             "join tb_sys_element_types t on t.se_type_id=s.se_type_id where p.profile_id=?"),
              {profile}, -1);
    for (int i = 0; i < types.rowCount(); ++i) {
        auto* top = new QTreeWidgetItem(treeWidget_3, {types.item(i, 1)->text()});
        QTableWidget elements;
        elements.setColumnCount(1);
        fillTable(&elements,
                  QStringLiteral("select s.se_desc from tb_sys_elements s join tb_profile_element p "
                                 "on p.host_id=s.host_id where s.se_type_id=? and p.profile_id=? order by s.host_id"),
                  {types.item(i, 0)->text().toInt(), profile}, -1);
        for (int j = 0; j < elements.rowCount(); ++j)
            new QTreeWidgetItem(top, {elements.item(j, 0)->text()});
    }
}

namespace {
// The user's role or profile link: colour the row and store the link once per check change.
void userLinkChange(QTableWidget* t, QTableWidget* users, int row, int col, QString& userId,
                    const std::function<void(const QVariantList&)>& call)
{
    // userId is a reference to the window's member, so the member follows the current user even
    // when the function returns early below.
    const QTableWidgetItem* user = users->item(users->currentRow() < 0 ? 0 : users->currentRow(), 0);
    userId = user ? user->text() : QString();
    // cellChanged also fires for the id and name columns, and only column 2 holds the tick. Ids of
    // 0 or less, which include the 0 that toInt() gives for an empty string, are never sent.
    if (col != 2 || userId.toInt() <= 0 || !t->item(row, 0) || !t->item(row, 2))
        return;
    const bool on = t->item(row, 2)->checkState() == Qt::Checked;
    {
        // Recolouring changes the cells again; that is no check change.
        const QSignalBlocker blocker(t);
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->item(row, c))
                t->item(row, c)->setBackground(on ? checkedColour : plainColour);
    }
    t->viewport()->update();
    // The values go in the order user, role or profile, state. Ticking role 7 for user 3 sends (3,
    // 7, 1), and removing the tick sends (3, 7, 0).
    call({userId.toInt(), t->item(row, 0)->text().toInt(), on ? 1 : 0});
}
} // namespace

void SystemAccessControl::change_tableWidget_2(int row, int col)
{
    userLinkChange(table[2], table[1], row, col, userId, [this](const QVariantList& v) {
        callProcedure(QStringLiteral("execute procedure SA_USER_RIGHT_EDT(?,?,?)"), v);
    });
}

void SystemAccessControl::change_tableWidget_3(int row, int col)
{
    userLinkChange(table[3], table[1], row, col, userId, [this](const QVariantList& v) {
        callProcedure(QStringLiteral("execute procedure SA_USER_ACCESS_EDT(?,?,?)"), v);
    });
}

void SystemAccessControl::on_pushButton_1_clicked()
{
    if (lastFocusName != QLatin1String("tableWidget_1"))
        return;
    // The editors get -1 in place of a record id when adding, and the id of the chosen row when
    // editing.
    Sa_user_edt editor(database, this, -1);
    // The editor lives on the stack, so the pointer is valid only while exec() runs and is reset
    // before the slot returns.
    openEditor = &editor;
    connect(&editor, &Sa_user_edt::SysUserListChange, this, &SystemAccessControl::populate_tableWidget_1);
    editor.exec();
    openEditor = nullptr;
    // The list is ordered by user_id, so the last row is the user with the highest id.
    selectRow(table[1], table[1]->rowCount() - 1);
    table[1]->setFocus();
}

void SystemAccessControl::on_pushButton_2_clicked()
{
    if (lastFocusName != QLatin1String("tableWidget_1") || table[1]->rowCount() == 0)
        return;
    // The row number is kept because a save refills the table, and the refill leaves no row
    // current. Selecting it again also brings back this user's roles and profiles.
    const int row = currentRowOrZero(table[1]);
    userId = table[1]->item(row, 0)->text();
    Sa_user_edt editor(database, this, userId.toInt());
    openEditor = &editor;
    connect(&editor, &Sa_user_edt::SysUserListChange, this, &SystemAccessControl::populate_tableWidget_1);
    editor.exec();
    openEditor = nullptr;
    selectRow(table[1], row);
    table[1]->setFocus();
}

void SystemAccessControl::on_pushButton_3_clicked()
{
    QTableWidget* t = table[1];
    if (lastFocusName != QLatin1String("tableWidget_1") || t->currentRow() < 0)
        return;
    // Row, count and id are read before the delete, since the refill started by the signal removes
    // these items.
    const int row = t->currentRow();
    const int count = t->rowCount();
    userId = t->item(row, 0)->text();
    const QString record = QStringLiteral("(") + userId + QStringLiteral(") ") + t->item(row, 1)->text();
    // The order of the conditions matters: the procedure runs only after a yes and with an id
    // present, and the list is refilled only if the procedure succeeds.
    if (askDelete(tr("Удалить пользователя \"%1\"? ").arg(record) + QStringLiteral("\n ")) && !userId.isEmpty()
        && callProcedure(QStringLiteral("execute procedure SA_USER_DEL(?)"), {userId.toInt()}))
        emit SysUserListChange();
    // After the last row is deleted the selection moves up, otherwise it stays on the same row
    // number, which now holds the next user. Of 5 rows, deleting row 4 selects row 3 and deleting
    // row 1 selects row 1 again. A single row gives -1, which selects nothing.
    selectRow(t, row == count - 1 ? count - 2 : row);
    t->setFocus();
}

// ---- roles tab -------------------------------------------------------------------------------

void SystemAccessControl::populate_tableWidget_4()
{
    for (int i = 4; i <= 6; ++i)
        clearTable(table[i]);
    connect(table[4], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_5);
    setColumns(table[4], {{QStringLiteral("ID"), 40}, {tr("Роль"), 0}});
    fillTable(table[4], QStringLiteral("select role_id, role_name from sa_role_list"), {}, -1);
    holdIdsAsIntegers(table[4]);
    populate_tableWidget_5();
}

void SystemAccessControl::populate_tableWidget_5()
{
    // roleId is set here and then used by the function table's refill, so this must run before
    // populate_tableWidget_6 whenever the role changes.
    roleId = currentId(table[4]);
    clearTable(table[5]);
    clearTable(table[6]);
    connect(table[5], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_6);
    setColumns(table[5], {{QStringLiteral("ID"), 20}, {tr("Раздел"), 320}, {QString(), 20}});
    // The procedure counts the granted functions; any of them ticks the section.
    if (!roleId.isEmpty())
        fillTable(table[5],
                  QStringLiteral("select group_id, group_name, iif(act_id > 0, 1, 0) from sa_role_system_group(?)"),
                  {roleId.toInt()}, 2);
    connect(table[5], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_5,
            Qt::UniqueConnection);
    table[5]->selectRow(0);
    // With sections present, selectRow(0) has already started this refill through
    // currentCellChanged. With none it does nothing, and this call still sets groupId to empty and
    // gives the function table its columns.
    populate_tableWidget_6();
}

void SystemAccessControl::populate_tableWidget_6()
{
    groupId = currentId(table[5]);
    clearTable(table[6]);
    // The columns follow the order of the query fields. The tick is in column 5 and the hidden
    // section id in column 7, and change_tableWidget_6 passes these two numbers to childCheck, so
    // a change of the field list must be made in both places.
    setColumns(table[6], {{QStringLiteral("ID"), 20},
                          {tr("Функция"), 200},
                          {tr("Алиас"), 120},
                          {QString(), -1},
                          {QString(), -1},
                          {QString(), 20},
                          {QString(), -1},
                          {QString(), -1}});
    // Both ids are needed: without a role or a section the table stays empty, with only its
    // headers.
    if (!roleId.isEmpty() && !groupId.isEmpty())
        fillTable(table[6],
                  QStringLiteral("select act_id, act_name, act_alias, act_descr, act_ord, check_key, act_level, "
                                 "act_group_id from sa_role_system_action(?,?) order by act_id"),
                  {roleId.toInt(), groupId.toInt()}, 5);
    connect(table[6], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_6,
            Qt::UniqueConnection);
}

void SystemAccessControl::childCheck(QTableWidget* parentTable, QTableWidget* childTable, int row, int col,
                                     int checkCol, int parentIdCol, const QString& ownerId, const QString& procedure)
{
    const QString childId = childTable->item(row, 0) ? childTable->item(row, 0)->text() : QString();
    // Only a change in the check column counts, and both ids must be positive.
    if (col != checkCol || ownerId.toInt() <= 0 || childId.toInt() <= 0)
        return;
    const bool on = childTable->item(row, checkCol)->checkState() == Qt::Checked;
    callProcedure(procedure, {ownerId.toInt(), childId.toInt(), on ? 1 : 0});
    const QString parentId = childTable->item(row, parentIdCol) ? childTable->item(row, parentIdCol)->text()
                                                                 : QString();
    // The parent stays ticked as long as one child on view is ticked. With two of three functions
    // ticked, clearing one leaves the section ticked, and clearing the other one unticks it. The
    // child table holds the children of one parent only, so its rows are enough to decide.
    bool any = false;
    for (int r = 0; r < childTable->rowCount(); ++r)
        any = any || (childTable->item(r, checkCol) && childTable->item(r, checkCol)->checkState() == Qt::Checked);
    // The parent row is found by its id in column 0. Changing its tick fires cellChanged in the
    // parent table, but the slot there returns because the focus is in the child table. Without
    // that test, one cleared function could be taken for an order about its whole section.
    for (int r = 0; r < parentTable->rowCount(); ++r)
        if (parentTable->item(r, 0) && parentTable->item(r, 0)->text() == parentId && parentTable->item(r, 2))
            parentTable->item(r, 2)->setCheckState(any ? Qt::Checked : Qt::Unchecked);
}

void SystemAccessControl::parentCheck(QTableWidget* parentTable, QTableWidget* childTable, int row, int checkCol,
                                      const QString& ownerId, const QString& procedure)
{
    // The child table must already show the children of this row, because its rows are the ones
    // written. The callers select the row first for that reason. In both parent tables the tick is
    // in column 2.
    if (ownerId.toInt() <= 0 || !parentTable->item(row, 2))
        return;
    const bool on = parentTable->item(row, 2)->checkState() == Qt::Checked;
    for (int r = 0; r < childTable->rowCount(); ++r) {
        const QTableWidgetItem* check = childTable->item(r, checkCol);
        // Children already in the wanted state are skipped. Ticking a section whose three
        // functions are ticked, clear and clear makes two calls, each with its own transaction.
        // The child cells are not touched here; the caller's refill shows the new ticks.
        if (!check || (check->checkState() == Qt::Checked) == on)
            continue;
        callProcedure(procedure, {ownerId.toInt(), childTable->item(r, 0)->text().toInt(), on ? 1 : 0});
    }
}

void SystemAccessControl::change_tableWidget_6(int row, int col)
{
    roleId = currentId(table[4]);
    actId = table[6]->item(row, 0) ? table[6]->item(row, 0)->text() : QString();
    childCheck(table[5], table[6], row, col, 5, 7, roleId,
               QStringLiteral("execute procedure SA_SYSTEM_RIGHT_EDT(?,?,?)"));
}

void SystemAccessControl::change_tableWidget_5(int row, int col)
{
    // The tick also changes when childCheck sets it from the function table. Only a change made
    // while this table has the focus is the user's own and may be passed on to all functions of
    // the section.
    if (focusName != QLatin1String("tableWidget_5") || col != 2)
        return;
    // Selecting the row makes the function table show this section's functions before parentCheck
    // goes through them.
    table[5]->selectRow(row);
    roleId = currentId(table[4]);
    parentCheck(table[5], table[6], row, 5, roleId, QStringLiteral("execute procedure SA_SYSTEM_RIGHT_EDT(?,?,?)"));
    // Reads the functions again from the database, so the ticks show what was really stored.
    populate_tableWidget_6();
}

void SystemAccessControl::on_pushButton_4_clicked()
{
    // One button serves the three tables of this tab. t remembers which one was chosen and stays
    // null when the focus came from elsewhere, in which case nothing is opened or selected.
    QTableWidget* t = nullptr;
    if (lastFocusName == QLatin1String("tableWidget_4")) {
        Sa_role_edt editor(database, this, -1);
        openEditor = &editor;
        connect(&editor, &Sa_role_edt::SysRoleListChange, this, &SystemAccessControl::populate_tableWidget_4);
        editor.exec();
        t = table[4];
    } else if (lastFocusName == QLatin1String("tableWidget_5")) {
        Sa_act_group_edt editor(database, this, -1);
        openEditor = &editor;
        connect(&editor, &Sa_act_group_edt::SysActGroupListChange, this,
                &SystemAccessControl::populate_tableWidget_5);
        editor.exec();
        // A new function belongs to the section current in table 5, whose id goes to its editor;
        // that is why the next branch needs at least one section.
        t = table[5];
    } else if (lastFocusName == QLatin1String("tableWidget_6") && table[5]->rowCount() > 0) {
        Sa_act_edt editor(database, this, -1, currentId(table[5]).toInt());
        openEditor = &editor;
        connect(&editor, &Sa_act_edt::SysActListChange, this, &SystemAccessControl::populate_tableWidget_6);
        editor.exec();
        t = table[6];
    }
    openEditor = nullptr;
    if (!t)
        return;
    // Selecting the last row of the role or section table also refills the tables that depend on
    // it.
    selectRow(t, t->rowCount() - 1);
    t->setFocus();
}

void SystemAccessControl::on_pushButton_5_clicked()
{
    QTableWidget* t = nullptr;
    // Each branch needs at least one row, since the id to edit comes from the current row, or from
    // the first one when none is current.
    if (lastFocusName == QLatin1String("tableWidget_4") && table[4]->rowCount() > 0) {
        roleId = currentId(table[4]);
        Sa_role_edt editor(database, this, roleId.toInt());
        openEditor = &editor;
        connect(&editor, &Sa_role_edt::SysRoleListChange, this, &SystemAccessControl::populate_tableWidget_4);
        editor.exec();
        t = table[4];
    } else if (lastFocusName == QLatin1String("tableWidget_5") && table[5]->rowCount() > 0) {
        Sa_act_group_edt editor(database, this, currentId(table[5]).toInt());
        openEditor = &editor;
        connect(&editor, &Sa_act_group_edt::SysActGroupListChange, this,
                &SystemAccessControl::populate_tableWidget_5);
        editor.exec();
        t = table[5];
    } else if (lastFocusName == QLatin1String("tableWidget_6") && table[6]->rowCount() > 0) {
        actId = currentId(table[6]);
        Sa_act_edt editor(database, this, actId.toInt(), currentId(table[5]).toInt());
        openEditor = &editor;
        connect(&editor, &Sa_act_edt::SysActListChange, this, &SystemAccessControl::populate_tableWidget_6);
        editor.exec();
        t = table[6];
    }
    openEditor = nullptr;
    if (t)
        t->setFocus();
}

void SystemAccessControl::on_pushButton_6_clicked()
{
    // One row per table this button can delete from: the question, the procedure and the signal
    // that refills the list. The signal is a member pointer, so one piece of code serves all
    // three.
    struct Target {
        int tableIndex;
        const char* question;
        const char* procedure;
        void (SystemAccessControl::*signal)();
    };
    // QT_TR_NOOP only marks the questions for translation; tr() looks up the translated text when
    // the question is asked.
    static const Target targets[] = {
        {4, QT_TR_NOOP("Удалить роль \"%1\"?"), "execute procedure SA_ROLE_DEL(?)",
         &SystemAccessControl::SysRoleListChange},
        {5, QT_TR_NOOP("Удалить раздел функций \"%1\"?"), "execute procedure SA_ACT_GROUP_DEL(?)",
         &SystemAccessControl::SysActGroupListChange},
        {6, QT_TR_NOOP("Удалить функцию \"%1\"?"), "execute procedure SA_ACT_DEL(?)",
         &SystemAccessControl::SysActListChange},
    };
    for (const Target& target : targets) {
        QTableWidget* t = table[target.tableIndex];
        // At most one entry matches the table that had the focus, and the loop ends with it. For
        // any other widget the button does nothing.
        if (lastFocusName != t->objectName())
            continue;
        if (t->currentRow() < 0)
            return;
        const int row = t->currentRow();
        const int count = t->rowCount();
        const QString id = t->item(row, 0)->text();
        if (target.tableIndex == 4)
            roleId = id;
        if (target.tableIndex == 6)
            actId = id;
        const QString record = id + QLatin1Char('-') + (t->item(row, 1) ? t->item(row, 1)->text() : QString());
        if (askDelete(tr(target.question).arg(record)) && !id.isEmpty()
            && callProcedure(QString::fromLatin1(target.procedure), {id.toInt()}))
            emit(this->*target.signal)();
        // The selection moves as in the users list: up by one from the last row, otherwise the
        // same row number.
        selectRow(t, row == count - 1 ? count - 2 : row);
        t->setFocus();
        return;
    }
}

// ---- profiles tab ----------------------------------------------------------------------------

void SystemAccessControl::populate_tableWidget_7()
{
    // The tables of types and objects are emptied with the profiles, so they cannot show data of a
    // profile no longer listed.
    for (int i = 7; i <= 9; ++i)
        clearTable(table[i]);
    connect(table[7], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_8);
    setColumns(table[7], {{QStringLiteral("ID"), 40}, {tr("Профиль"), 0}});
    fillTable(table[7], QStringLiteral("select profile_id, profile_name from tb_user_profiles order by profile_id"),
              {}, -1);
    holdIdsAsIntegers(table[7]);
    populate_tableWidget_8();
}

void SystemAccessControl::populate_tableWidget_8()
{
    // profileId is set here for the object table's refill as well, which reads it without looking
    // at the profile table again.
    profileId = currentId(table[7]);
    clearTable(table[8]);
    clearTable(table[9]);
    connect(table[8], &QTableWidget::currentCellChanged, this, &SystemAccessControl::populate_tableWidget_9);
    setColumns(table[8], {{QStringLiteral("ID"), 20}, {tr("Тип системного объекта"), 300}, {QString(), 20}}, false);
    table[8]->setIconSize(QSize(28, 28));
    // The icon field stands between the name and the tick in the query, and the last argument
    // turns on its reading. The tick still lands in table column 2, and ticked rows are not
    // coloured.
    if (!profileId.isEmpty())
        fillTable(table[8],
                  QStringLiteral("select se_type_id, se_type_desc, se_type_icon, check_key "
                                 "from sa_profile_element_types(?)"),
                  {profileId.toInt()}, 2, false, 2);
    connect(table[8], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_8,
            Qt::UniqueConnection);
    table[8]->selectRow(0);
    // As with the sections, this covers the case of no types, where selectRow(0) starts no refill.
    populate_tableWidget_9();
}

void SystemAccessControl::populate_tableWidget_9()
{
    typeId = currentId(table[8]);
    clearTable(table[9]);
    // The hidden fourth column holds the object's type id, by which childCheck finds the row to
    // tick in the type table.
    setColumns(table[9], {{QStringLiteral("ID"), 20},
                          {tr("Системный объект"), 300},
                          {QString(), 20},
                          {QStringLiteral("se_type_id"), -1}},
               false);
    if (!profileId.isEmpty() && !typeId.isEmpty())
        fillTable(table[9],
                  QStringLiteral("select host_id, se_desc, check_key, se_type_id from sa_profile_elements(?,?)"),
                  {profileId.toInt(), typeId.toInt()}, 2);
    connect(table[9], &QTableWidget::cellChanged, this, &SystemAccessControl::change_tableWidget_9,
            Qt::UniqueConnection);
}

void SystemAccessControl::change_tableWidget_9(int row, int col)
{
    profileId = currentId(table[7]);
    hostId = table[9]->item(row, 0) ? table[9]->item(row, 0)->text() : QString();
    // Tick column 2 and parent id column 3 match the column list in populate_tableWidget_9.
    childCheck(table[8], table[9], row, col, 2, 3, profileId,
               QStringLiteral("execute procedure SA_PROFILE_ELEMENT_EDT(?,?,?)"));
}

void SystemAccessControl::change_tableWidget_8(int row, int col)
{
    // Keeps out the ticks that childCheck sets here while the user works in the object table.
    if (focusName != QLatin1String("tableWidget_8") || col != 2)
        return;
    // The object table must hold this type's objects before parentCheck writes them, and selecting
    // the row brings them in.
    table[8]->selectRow(row);
    profileId = currentId(table[7]);
    parentCheck(table[8], table[9], row, 2, profileId,
                QStringLiteral("execute procedure SA_PROFILE_ELEMENT_EDT(?,?,?)"));
    populate_tableWidget_9();
}

void SystemAccessControl::on_pushButton_7_clicked()
{
    if (lastFocusName != QLatin1String("tableWidget_7"))
        return;
    Sa_profile_edt editor(database, this, -1);
    openEditor = &editor;
    connect(&editor, &Sa_profile_edt::SysProfileListChange, this, &SystemAccessControl::populate_tableWidget_7);
    editor.exec();
    openEditor = nullptr;
    // Profiles are listed by profile_id, so the last row has the highest id.
    selectRow(table[7], table[7]->rowCount() - 1);
    table[7]->setFocus();
}

void SystemAccessControl::on_pushButton_8_clicked()
{
    if (lastFocusName != QLatin1String("tableWidget_7") || table[7]->rowCount() == 0)
        return;
    profileId = currentId(table[7]);
    Sa_profile_edt editor(database, this, profileId.toInt());
    openEditor = &editor;
    connect(&editor, &Sa_profile_edt::SysProfileListChange, this, &SystemAccessControl::populate_tableWidget_7);
    editor.exec();
    openEditor = nullptr;
    table[7]->setFocus();
}

void SystemAccessControl::on_pushButton_9_clicked()
{
    QTableWidget* t = table[7];
    if (lastFocusName != QLatin1String("tableWidget_7") || t->currentRow() < 0)
        return;
    const int row = t->currentRow();
    // The id is copied before the question and the delete, because the refill that follows
    // destroys the item it came from.
    profileId = t->item(row, 0)->text();
    const QString record = profileId + QLatin1Char('-') + (t->item(row, 1) ? t->item(row, 1)->text() : QString());
    if (askDelete(tr("Удалить профиль \"%1\"?").arg(record)) && !profileId.isEmpty()
        && callProcedure(QStringLiteral("execute procedure SA_PROFILE_DEL(?)"), {profileId.toInt()}))
        emit SysProfileListChange();
    selectRow(t, row);
    t->setFocus();
}

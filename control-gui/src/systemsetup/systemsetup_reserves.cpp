// The terminal reserve groups page: groups of operator positions standing in for one another.
#include "systemsetupdialog.h"

#include "setuphelpers.h"
#include "systemsetupform.h"
#include "zurvdatabase.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace {

// Shared by the member list and the list of available terminals. Items flow downwards, wrap into
// further columns when the height runs out, and are laid out again when the list is resized.
QListWidget* makeMemberList(QWidget* parent, const char* name, int minHeight)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setMinimumHeight(minHeight);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    return list;
}

QLabel* boldLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A terminal row: host id, description, type, and the member's role text when given.
QListWidgetItem* terminalItem(int hostId, const QString& desc, int typeId, const QString& roleName)
{
    // A description "Post 1" with the role "Duty" gives "Post 1 / Duty"; a role of nothing but
    // spaces adds no slash.
    QString text = desc.simplified();
    if (!roleName.simplified().isEmpty())
        text += QStringLiteral(" / ") + roleName.simplified();
    auto* item = new QListWidgetItem(
        QIcon(QStringLiteral(":/images/scheme/%1.png")
                  .arg(typeId == 16 ? QStringLiteral("zurvterminal_tipro2") : QStringLiteral("zurvterminal"))),
        text);
    // The host id is what saveReserveGroupMembers writes. It sits one above Qt::UserRole, while
    // the group list keeps its group id in Qt::UserRole itself.
    item->setData(Qt::UserRole + 1, hostId);
    // Kept so that rewriting the group after a move stores the member's role text again.
    item->setData(Qt::UserRole + 2, roleName);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// Builds the group list on the left and the editor for one group on the right. Choosing a group
// fills the member list and the list of available terminals; moving a terminal between them or
// within the members is written straight away by saveReserveGroupMembers, and a failed write
// reloads both lists from the database.
void SystemSetupDialog::buildReservesPage()
{
    QWidget* toolbar = nullptr;
    ui->tabReserves = makeSetupPage("tabReserves", "toolbarReserves", &toolbar);
    ui->btReserveGroupAdd = makeSetupToolButton(toolbar, "btReserveGroupAdd", tr("Добавить группу резервирования"),
                                                ":/images/adddevice.png");
    ui->btReserveGroupAdd->setAutoRaise(true);
    ui->btReserveGroupDel =
        makeSetupToolButton(toolbar, "btReserveGroupDel", tr("Удалить группу"), ":/images/delete_red.png");
    addSetupToolbarButton(toolbar, ui->btReserveGroupAdd);
    addSetupToolbarButton(toolbar, ui->btReserveGroupDel);
    closeSetupToolbar(toolbar);

    auto* panel = new QWidget(ui->tabReserves);
    panel->setObjectName(QStringLiteral("pReserves"));
    auto* row = new QHBoxLayout(panel);
    ui->listReserveGroups = new QListWidget(panel);
    ui->listReserveGroups->setObjectName(QStringLiteral("listReserveGroups"));
    ui->listReserveGroups->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->listReserveGroups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->listReserveGroups->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->listReserveGroups->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->listReserveGroups->setUniformItemSizes(true);
    row->addWidget(ui->listReserveGroups);

    ui->gbReserveGroupParams = new QGroupBox(tr("Параметры группы"), panel);
    ui->gbReserveGroupParams->setObjectName(QStringLiteral("gbReserveGroupParams"));
    ui->gbReserveGroupParams->setFlat(true);
    ui->gbReserveGroupParams->setMinimumWidth(300);
    auto* form = new QFormLayout(ui->gbReserveGroupParams);
    ui->edReserveGroupName = new QLineEdit(ui->gbReserveGroupParams);
    ui->edReserveGroupName->setObjectName(QStringLiteral("edReserveGroupName"));
    auto* nameLabel = new QLabel(tr("Название"), ui->gbReserveGroupParams);
    nameLabel->setObjectName(QStringLiteral("lReserveGroupName"));
    nameLabel->setBuddy(ui->edReserveGroupName);
    form->addRow(nameLabel, ui->edReserveGroupName);

    auto* content = new QWidget(ui->gbReserveGroupParams);
    content->setObjectName(QStringLiteral("pReserveGroupContent"));
    content->setMinimumHeight(380);
    auto* grid = new QGridLayout(content);
    grid->addWidget(boldLabel(tr("Состав"), "label_19", content), 0, 0, 1, 2);
    ui->listReserveGroupContent = makeMemberList(content, "listReserveGroupContent", 250);
    grid->addWidget(ui->listReserveGroupContent, 1, 0);
    auto* ctrls = new QWidget(content);
    ctrls->setObjectName(QStringLiteral("pReserveGroupContentCtrls"));
    ctrls->setFixedWidth(32);
    auto* ctrlColumn = new QVBoxLayout(ctrls);
    ctrlColumn->setContentsMargins(0, 0, 0, 0);
    // The slots shared by these buttons tell them apart by object name: reserveMove_clicked looks
    // for "up" and reserveGroupMove_clicked for "free". Renaming a button can therefore reverse
    // what it does.
    ui->btReserveUp = makeSetupToolButton(ctrls, "btReserveUp", QString(), ":/images/arrowshapes.up-arrow.png", 30, 30,
                                          QStyle::SP_ArrowUp);
    ui->btReserveDn =
        makeSetupToolButton(ctrls, "btReserveDn", QString(), ":/images/arrowshapes.down-arrow.png", 30, 30,
                            QStyle::SP_ArrowDown);
    ui->btReserveUp->setFixedSize(30, 30);
    ui->btReserveDn->setFixedSize(30, 30);
    ctrlColumn->addWidget(ui->btReserveUp);
    ctrlColumn->addWidget(ui->btReserveDn);
    ctrlColumn->addStretch();
    grid->addWidget(ctrls, 1, 1);
    auto* moves = new QHBoxLayout;
    ui->btReserveMoveToGroup =
        makeSetupToolButton(content, "btReserveMoveToGroup", QString(), ":/images/media-eject.png", 30, 30,
                            QStyle::SP_ArrowUp);
    ui->btReserveMoveToGroup->setToolTip(tr("Добавить терминал в группу"));
    ui->btReserveMoveToFree =
        makeSetupToolButton(content, "btReserveMoveToFree", QString(), ":/images/media-mount.png", 30, 30,
                            QStyle::SP_ArrowDown);
    ui->btReserveMoveToFree->setToolTip(tr("Удалить терминал из группы"));
    moves->addStretch();
    moves->addWidget(ui->btReserveMoveToGroup);
    moves->addWidget(ui->btReserveMoveToFree);
    moves->addStretch();
    grid->addLayout(moves, 2, 0);
    grid->addWidget(boldLabel(tr("Доступные терминалы"), "label_18", content), 3, 0, 1, 2);
    ui->listReserveGroupAvailable = makeMemberList(content, "listReserveGroupAvailable", 150);
    grid->addWidget(ui->listReserveGroupAvailable, 4, 0, 1, 2);
    form->addRow(content);
    row->addWidget(ui->gbReserveGroupParams, 1);
    ui->tabReserves->layout()->addWidget(panel);
}

// Reloads the groups. A selectId of -1 selects none, INT_MAX selects the last row, and any other
// value selects the group with that id.
void SystemSetupDialog::loadReserveGroups(int selectId)
{
    QListWidget* list = ui->listReserveGroups;
    list->blockSignals(true);
    list->clear();
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_terminal_reservegroups order by group_id"))) {
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            auto* item = new QListWidgetItem(QIcon(QStringLiteral(":/images/empty_24x1.png")),
                                             q->value(QStringLiteral("group_name")).toString().simplified(), list);
            const int id = q->value(QStringLiteral("group_id")).toInt();
            item->setData(Qt::UserRole, id);
            if (selectId != -1 && id == selectId)
                item->setSelected(true);
        }
        delete q;
    }
    list->blockSignals(false);
    // INT_MAX serves a group just added: its id is the highest and the query sorts by id, so it is
    // the last row. When nothing can be selected, the selection signal is sent by hand and queued,
    // because the list was cleared with signals blocked and the editor would otherwise keep
    // showing the former group.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (!selected.isEmpty())
        list->setCurrentItem(selected.first());
    else if (selectId == INT_MAX && list->count() > 0)
        list->setCurrentRow(list->count() - 1);
    else
        QMetaObject::invokeMethod(list, "itemSelectionChanged", Qt::QueuedConnection);
}

// Returns -1 when no group is selected, which saveReserveGroupMembers takes as nothing to save.
int SystemSetupDialog::selectedReserveGroupId() const
{
    const QList<QListWidgetItem*> selected = ui->listReserveGroups->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

// Refills the right side from the database for the selected group, or empties and disables it when
// there is none. The methods that move terminals also call it directly after a failed write, to
// throw away the move that was only on screen.
void SystemSetupDialog::reserveGroupList_itemSelectionChanged()
{
    QListWidget* members = ui->listReserveGroupContent;
    QListWidget* free = ui->listReserveGroupAvailable;
    members->blockSignals(true);
    free->blockSignals(true);
    const QList<QListWidgetItem*> selected = ui->listReserveGroups->selectedItems();
    QListWidgetItem* group = selected.isEmpty() ? nullptr : selected.first();
    members->clear();
    free->clear();
    // The move and order buttons start disabled, since clearing the lists also removed their
    // selection. The add and delete buttons for groups sit in the toolbar outside this box and are
    // not touched.
    for (QToolButton* b : ui->gbReserveGroupParams->findChildren<QToolButton*>())
        b->setEnabled(false);
    ui->gbReserveGroupParams->setEnabled(group);
    if (group) {
        ui->edReserveGroupName->setText(group->text());
        // The left join keeps a member whose host has no entry in tb_sys_elements; it then shows
        // with an empty description and the ordinary terminal icon. Dropping such a row here would
        // lose it from the database at the next save, which rewrites the group from this list.
        if (QSqlQuery* q = db->dbExec(
                QStringLiteral("select r.host_id, r.prio, r.role_name, e.se_type_id, e.se_desc from tb_terminal_reserves r "
                               "left join tb_sys_elements e on e.host_id = r.host_id where r.group_id = ? "
                               "order by r.prio"),
                QVariantList{group->data(Qt::UserRole)})) {
            while (q->next())
                if (!q->value(0).isNull())
                    members->addItem(terminalItem(q->value(0).toInt(), q->value(4).toString(), q->value(3).toInt(),
                                                  q->value(2).toString()));
            delete q;
        }
        // Terminals are offered only if they belong to no group at all, not just to none of this
        // one, so a host cannot be put into a second group from here.
        if (QSqlQuery* q = db->dbQuery(
                QStringLiteral("select host_id, se_desc, se_type_id from tb_sys_elements where se_type_id in (1, 16) "
                               "and host_id not in (select host_id from tb_terminal_reserves) order by se_desc"))) {
            while (q->next())
                if (!q->value(0).isNull())
                    free->addItem(terminalItem(q->value(0).toInt(), q->value(1).toString(), q->value(2).toInt(),
                                               QString()));
            delete q;
        }
    } else {
        ui->edReserveGroupName->clear();
    }
    members->blockSignals(false);
    free->blockSignals(false);
}

// Adjusts the buttons to the selected member. With three members, the first can only move down,
// the last only up, and a sole member neither way, though it can still leave the group.
void SystemSetupDialog::onReserveContentSelectionChanged()
{
    const QList<QListWidgetItem*> selected = ui->listReserveGroupContent->selectedItems();
    const int row = selected.isEmpty() ? -1 : ui->listReserveGroupContent->row(selected.first());
    ui->btReserveMoveToFree->setEnabled(row >= 0);
    ui->btReserveUp->setEnabled(row > 0);
    ui->btReserveDn->setEnabled(row >= 0 && row < ui->listReserveGroupContent->count() - 1);
}

// Stores a new group name as soon as the name box reports that editing has finished. It does
// nothing without a sender or a current group.
void SystemSetupDialog::reserveGroupProp_editingFinished()
{
    QListWidgetItem* item = ui->listReserveGroups->currentItem();
    if (!sender() || !item)
        return;
    const QString name = ui->edReserveGroupName->text();
    const QString refused = exportedNameError(name);
    QString error;
    // The name check comes first, so a refused name does not reach the database. The list text
    // changes only after the update succeeded, which is why it can serve as the stored name when
    // the field is put back.
    if (refused.isEmpty()
        && db->dbExecuteInTransaction(
            QStringLiteral("update tb_terminal_reservegroups set group_name = ? where group_id = ?"),
            QVariantList{name, item->data(Qt::UserRole)}, error)) {
        item->setText(name);
        return;
    }
    // The field shows the stored name again, so screen and database agree.
    ui->edReserveGroupName->setText(item->text());
    showCritical(this, refused.isEmpty() ? error : refused);
}

// One slot for both directions between the member list and the available terminals. The moved item
// is placed at the end of the other list, so a terminal joining the group starts in the last
// position.
void SystemSetupDialog::reserveGroupMove_clicked()
{
    if (!sender())
        return;
    const bool toFree = sender()->objectName().contains(QLatin1String("free"), Qt::CaseInsensitive);
    QListWidget* source = toFree ? ui->listReserveGroupContent : ui->listReserveGroupAvailable;
    QListWidget* target = toFree ? ui->listReserveGroupAvailable : ui->listReserveGroupContent;
    const QList<QListWidgetItem*> selected = source->selectedItems();
    if (selected.isEmpty())
        return;
    // takeItem gives up ownership and addItem takes it over, so the same item moves with its host
    // id and role text still attached.
    for (QListWidgetItem* item : selected)
        target->addItem(source->takeItem(source->row(item)));
    // Queued, so the button states are worked out after the item has moved and the lists have
    // settled.
    QMetaObject::invokeMethod(ui->listReserveGroupContent, "itemSelectionChanged", Qt::QueuedConnection);
    if (!saveReserveGroupMembers())
        reserveGroupList_itemSelectionChanged();
}

// Moves the current member one place up or down, then stores the whole group again.
void SystemSetupDialog::reserveMove_clicked()
{
    QListWidget* list = ui->listReserveGroupContent;
    QListWidgetItem* item = list->currentItem();
    if (!item || !sender())
        return;
    const int row = list->row(item);
    const int target = sender()->objectName().contains(QLatin1String("up"), Qt::CaseInsensitive) ? row - 1 : row + 1;
    if (target < 0 || target >= list->count())
        return;
    // The item is taken out before it is put back, so the target counts positions in the shortened
    // list. Moving A down in A, B, C takes A out, leaving B, C, and inserting at 1 gives B, A, C.
    list->insertItem(target, list->takeItem(row));
    list->clearSelection();
    // Taking the item out lost its selection. Selecting it again lets repeated clicks carry the
    // same terminal further.
    list->setCurrentRow(target);
    if (!saveReserveGroupMembers())
        reserveGroupList_itemSelectionChanged();
}

// Replaces the stored members of the selected group with the content of the member list. It
// returns false after showing the error, and the caller then has to reload the lists; with no
// group selected it returns true without touching the database.
bool SystemSetupDialog::saveReserveGroupMembers()
{
    const int group = selectedReserveGroupId();
    if (group < 0)
        return true;
    // One transaction: a failed insert must not leave the group emptied by the delete.
    if (!db->dbBeginTransaction()) {
        showCritical(this, ZURVDatabase::errTransactionStart + db->db.lastError().text());
        return false;
    }
    bool ok = db->dbExecute(QStringLiteral("delete from tb_terminal_reserves where group_id = ?"), QVariantList{group});
    // Rows are inserted from the top of the list down, and the first failure ends the loop. The
    // statement passes no prio, the column the members are sorted by when loaded, so its value
    // comes from the database side.
    for (int i = 0; ok && i < ui->listReserveGroupContent->count(); ++i) {
        bool isInt = false;
        const int host = ui->listReserveGroupContent->item(i)->data(Qt::UserRole + 1).toInt(&isInt);
        // The role text goes back with its member: a reorder must not wipe what is stored.
        const QString role = ui->listReserveGroupContent->item(i)->data(Qt::UserRole + 2).toString();
        // An item without a readable host id is left out instead of failing the save. An empty
        // role is written as null, not as an empty string.
        if (isInt)
            ok = db->dbExecute(
                QStringLiteral("insert into tb_terminal_reserves (group_id, host_id, role_name) values (?, ?, ?)"),
                QVariantList{group, host, role.isEmpty() ? QVariant(QVariant::String) : QVariant(role)});
    }
    // A failed commit takes the same path as a failed delete or insert below.
    if (ok && db->dbCommit())
        return true;
    // The text is taken before the rollback, so the message describes the step that failed. With
    // the connection closed there is nothing to roll back and that call is skipped.
    const QString error = db->lastError.text();
    if (db->db.isOpen())
        db->dbRollback();
    showCritical(this, error);
    return false;
}

void SystemSetupDialog::on_btReserveGroupAdd_clicked()
{
    // Taking the focus away from the name box makes it report editingFinished, so a name still
    // being typed belongs to the old group and not to the new one.
    ui->listReserveGroups->setFocus();
    QString error;
    // The table has no generator of its own: the next id is taken in the same statement.
    if (!db->dbExecuteInTransaction(
            QStringLiteral("insert into tb_terminal_reservegroups (group_id, group_name) "
                           "select coalesce(max(group_id), 0) + 1, cast(? as varchar(256)) from tb_terminal_reservegroups"),
            QVariantList{tr("Новая группа")}, error)) {
        showCritical(this, error);
        return;
    }
    loadReserveGroups(INT_MAX);
}

// Deletes the current group without a question, then selects the group that took its place in the
// list.
void SystemSetupDialog::on_btReserveGroupDel_clicked()
{
    ui->listReserveGroups->setFocus();
    QListWidgetItem* item = ui->listReserveGroups->currentItem();
    if (!item)
        return;
    // Remembered now, because the reload destroys the item and builds the list anew.
    const int row = ui->listReserveGroups->row(item);
    QString error;
    if (!db->dbExecuteInTransaction(QStringLiteral("delete from tb_terminal_reservegroups where group_id = ?"),
                                    QVariantList{item->data(Qt::UserRole)}, error)) {
        showCritical(this, error);
        return;
    }
    loadReserveGroups(-1);
    // Deleting row 1 of four selects row 1 again, the former next group. Deleting row 3, the last,
    // leaves three rows, so the smaller of 3 and 2 selects the new last one.
    if (ui->listReserveGroups->count() > 0)
        ui->listReserveGroups->setCurrentRow(qMin(row, ui->listReserveGroups->count() - 1));
}

// Maps a host id to its pair of group id and prio, over all groups. Rows without a positive host
// id are skipped, and if a host occurred twice the row read last would win. The result reflects
// the database at the time of the call, not the lists on screen.
QHash<int, QPair<int, int>> SystemSetupDialog::reserveAssignments() const
{
    QHash<int, QPair<int, int>> out;
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select group_id, prio, host_id from tb_terminal_reserves"))) {
        while (q->next())
            if (q->value(2).toInt() > 0)
                out.insert(q->value(2).toInt(), qMakePair(q->value(0).toInt(), q->value(1).toInt()));
        delete q;
    }
    return out;
}

// Maps a group id to its number of members. A group without members has no rows to count and is
// missing from the result, so looking it up with value() gives 0.
QHash<int, int> SystemSetupDialog::reserveGroupSizes() const
{
    QHash<int, int> out;
    if (QSqlQuery* q = db->dbQuery(
            QStringLiteral("select group_id, count(group_id) from tb_terminal_reserves group by group_id"))) {
        while (q->next())
            if (q->value(0).toInt() > 0)
                out.insert(q->value(0).toInt(), q->value(1).toInt());
        delete q;
    }
    return out;
}

// Returns the host ids of one group as text. The query has no order clause, so the sequence must
// not be taken as the order of priority; an unknown group or a failed query gives an empty list.
QStringList SystemSetupDialog::reserveGroupHosts(int groupId) const
{
    QStringList out;
    if (QSqlQuery* q = db->dbExec(QStringLiteral("select host_id from tb_terminal_reserves where group_id = ?"),
                                  QVariantList{groupId})) {
        while (q->next())
            out << q->value(0).toString();
        delete q;
    }
    return out;
}

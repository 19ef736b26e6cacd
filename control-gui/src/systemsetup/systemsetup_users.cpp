// The users page: accounts of the control GUI grouped by role.
#include "systemsetupdialog.h"

#include "actionrecord.h"
#include "appstate.h"
#include "controlsettings.h"
#include "getparamsdialog.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Filler for both password fields when an account is opened for editing, since only a digest is
// stored. on_btUserSave_clicked reads the fields as a password only once the pwdchanged property
// is set.
const char* const PasswordPlaceholder = "jqslabta";
// An empty typed password is a password; only a null one keeps the stored digest.
QString nonNullText(const QString& text)
{
    // Qt distinguishes null from empty strings, and the empty literal is not null. An emptied
    // field therefore still counts as a typed password.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

// Builds the page with the account tree on the left and the edit form on the right. No data is
// read here: loadUsers fills the tree and on_btUserEdit_clicked fills the form.
void SystemSetupDialog::buildUsersPage()
{
    QWidget* toolbar = nullptr;
    ui->tabUsers = makeSetupPage("tabUsers", "toolbarUsers", &toolbar);
    ui->btUserAdd = makeSetupToolButton(toolbar, "btUserAdd", tr("Добавить"), ":/images/user-add.png", 90);
    ui->btUserAdd->setAutoRaise(true);
    ui->btUserDel = makeSetupToolButton(toolbar, "btUserDel", tr("Удалить"), ":/images/user-delete-3.png", 90);
    ui->btUserEdit = makeSetupToolButton(toolbar, "btUserEdit", tr("Изменить"), ":/images/details.png", 90);
    for (QWidget* w : {ui->btUserAdd, ui->btUserDel, ui->btUserEdit})
        addSetupToolbarButton(toolbar, w);
    closeSetupToolbar(toolbar);

    auto* panel = new QWidget(ui->tabUsers);
    panel->setObjectName(QStringLiteral("pUserList"));
    auto* row = new QHBoxLayout(panel);
    ui->treeUsers = new QTreeWidget(panel);
    ui->treeUsers->setObjectName(QStringLiteral("treeUsers"));
    ui->treeUsers->setColumnCount(1);
    ui->treeUsers->setHeaderLabels({tr("Имя")});
    ui->treeUsers->setHeaderHidden(true);
    // Names are changed through the form, where they are checked, and not in place in the tree.
    ui->treeUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->treeUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->treeUsers->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui->treeUsers->setUniformRowHeights(true);
    ui->treeUsers->setAnimated(true);
    ui->treeUsers->header()->setStretchLastSection(true);
    row->addWidget(ui->treeUsers, 1);

    ui->gbUserEdit = new QGroupBox(tr("Параметры пользователя"), panel);
    ui->gbUserEdit->setObjectName(QStringLiteral("gbUserEdit"));
    ui->gbUserEdit->setFlat(true);
    ui->gbUserEdit->setMinimumWidth(300);
    auto* outer = new QVBoxLayout(ui->gbUserEdit);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    // The object names matter beyond styling: usersOption_textEdited recognises the password
    // fields by "pwd" in the name, ignoring case. The limit of 64 characters also cuts longer text
    // set by code.
    auto lineEdit = [this](const char* name, bool password) {
        auto* e = new QLineEdit(ui->gbUserEdit);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(64);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    ui->edUserName = lineEdit("edUserName", false);
    ui->edUserPwd = lineEdit("edUserPwd", true);
    ui->edUserPwd2 = lineEdit("edUserPwd2", true);
    form->addRow(tr("Имя пользователя"), ui->edUserName);
    form->addRow(tr("Пароль"), ui->edUserPwd);
    form->addRow(tr("Подтверждение пароля"), ui->edUserPwd2);
    // Title and check box share one container, so a single call hides both, and the save handler
    // reads the container's hidden state to decide whether the check box counts.
    ui->pUserRights = new QWidget(ui->gbUserEdit);
    ui->pUserRights->setObjectName(QStringLiteral("pUserRights"));
    auto* rights = new QVBoxLayout(ui->pUserRights);
    auto* title = new QLabel(tr("Дополнительные права"), ui->pUserRights);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    ui->cbAllowTerminalReboot = new QCheckBox(tr("Разрешена перезагрузка терминалов"), ui->pUserRights);
    ui->cbAllowTerminalReboot->setObjectName(QStringLiteral("cbAllowTerminalReboot"));
    rights->addWidget(title);
    rights->addWidget(ui->cbAllowTerminalReboot);
    form->addRow(ui->pUserRights);
    ui->btUserSave = makeSetupToolButton(ui->gbUserEdit, "btUserSave", tr("Сохранить изменения"), ":/images/save.png");
    outer->addWidget(ui->btUserSave, 0, Qt::AlignRight);
    outer->addStretch();
    row->addWidget(ui->gbUserEdit);
    ui->tabUsers->layout()->addWidget(panel);
}

// Rebuilds the whole tree and optionally selects one account; -1 selects none. The itemChanged
// signal is disconnected meanwhile, because setting up an item emits it, and the unique connection
// at the end prevents a second one.
void SystemSetupDialog::loadUsers(int selectId)
{
    disconnect(ui->treeUsers, &QTreeWidget::itemChanged, this, &SystemSetupDialog::userItemChanged);
    ui->treeUsers->clear();
    // Sorting by role is what lets one pass build the groups: a new header starts whenever the
    // role differs from the previous row. Roles 1, 1, 3 give two headers; unsorted rows could give
    // several for the same role.
    QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_users order by user_role, user_id"));
    // A null query leaves the tree empty. Otherwise the query object belongs to this method, which
    // deletes it after the loop.
    if (q) {
        const QIcon icon(QStringLiteral(":/images/empty_24x1.png"));
        QTreeWidgetItem* group = nullptr;
        int groupRole = 0;
        while (q->next()) {
            // Rows without a value in the first column and the technician account are left out of
            // the list, and no header is created on their behalf.
            if (q->value(0).isNull() || isTechnicianAccount(q->value(QStringLiteral("user_name")).toString()))
                continue;
            const int role = q->value(QStringLiteral("user_role")).toInt();
            if (!group || role != groupRole) {
                group = new QTreeWidgetItem(ui->treeUsers, {roleNames.value(role)});
                group->setIcon(0, icon);
                // Headers keep the role in the same data slot where accounts keep their id.
                // Handlers must check parent() first, since a header has none; otherwise role 3
                // would be taken for account 3.
                group->setData(0, Qt::UserRole, role);
                group->setFlags(group->flags() & ~Qt::ItemIsSelectable);
                group->setFirstColumnSpanned(true);
                QFont f = group->font(0);
                f.setWeight(75);
                group->setFont(0, f);
                groupRole = role;
            }
            auto* user = new QTreeWidgetItem(group, {q->value(QStringLiteral("user_name")).toString()});
            user->setIcon(0, icon);
            const int id = q->value(QStringLiteral("user_id")).toInt();
            // Slot layout of an account item: UserRole holds the id, the next one the option bits,
            // and the one after that the stored password digest. The edit and save handlers depend
            // on these positions.
            user->setData(0, Qt::UserRole, id);
            user->setData(0, Qt::UserRole + 1, q->value(QStringLiteral("user_options")).toInt());
            user->setData(0, Qt::UserRole + 2, q->value(QStringLiteral("user_password")).toString());
            if (selectId != -1 && id == selectId)
                user->setSelected(true);
        }
        delete q;
    }
    ui->treeUsers->expandAll();
    connect(ui->treeUsers, &QTreeWidget::itemChanged, this, &SystemSetupDialog::userItemChanged,
            Qt::UniqueConnection);
}

void SystemSetupDialog::userItemChanged(QTreeWidgetItem*, int) {}

// Deleting is offered if the selection holds an account with a non-zero id other than the
// logged-in one, editing if exactly one item is selected. Any change of selection closes the form,
// dropping edits not yet saved.
void SystemSetupDialog::treeUsers_ItemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = ui->treeUsers->selectedItems();
    bool deletable = false;
    for (QTreeWidgetItem* item : selected) {
        const int id = item->data(0, Qt::UserRole).toInt();
        if (item->parent() && id != 0 && id != currentUserId)
            deletable = true;
    }
    ui->btUserDel->setEnabled(deletable);
    ui->btUserEdit->setEnabled(selected.size() == 1);
    // Focus goes to the tree before the form disappears; otherwise Qt would pass it on from the
    // hidden field to another widget.
    if (ui->gbUserEdit->isVisible())
        ui->treeUsers->setFocus();
    ui->gbUserEdit->hide();
}

void SystemSetupDialog::usersOption_Clicked(bool)
{
    ui->btUserSave->setEnabled(true);
}

// Updates the save button while the user types. The red colour is just a hint: the button stays
// enabled, and on_btUserSave_clicked repeats the checks and explains a refusal.
void SystemSetupDialog::usersOption_textEdited(const QString&)
{
    ui->btUserSave->setEnabled(true);
    // Once set, the flag stays through later edits of the name, until a save succeeds or the form
    // is opened again.
    if (sender() && sender()->objectName().contains(QLatin1String("pwd"), Qt::CaseInsensitive))
        ui->btUserSave->setProperty("pwdchanged", true);
    // The two passwords are compared only after one was typed in; a blank or all-space name is
    // marked in either case.
    const bool bad = (ui->btUserSave->property("pwdchanged").toBool() && ui->edUserPwd->text() != ui->edUserPwd2->text())
                     || ui->edUserName->text().trimmed().isEmpty();
    ui->btUserSave->setStyleSheet(bad ? QStringLiteral("color: red;") : QString());
}

void SystemSetupDialog::on_acAddUser()
{
    // The role of the new account travels in the data of the menu action, so the slot works only
    // when triggered by a QAction.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int role = action->data().toInt();
    GetParamsDialog form(tr("Добавление пользователя"), tr("Введите реквизиты нового пользователя"),
                         {tr("Имя"), tr("Пароль")}, {tr("Новый пользователь"), QString()}, this);
    // Index 1 is the password in the lists above and in form.value(1) below; the three must stay
    // in step.
    form.setPasswordField(1);
    // After a refusal the same form object is run again; the loop ends with a successful insert or
    // when the user cancels.
    while (form.exec() == QDialog::Accepted) {
        const QString name = form.value(0);
        if (name.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), tr("Имя пользователя не может быть пустым!"));
            continue;
        }
        // The name goes into action records, whose fields "|" separates.
        const QString refused = ActionRecord::typedTextError(name);
        if (!refused.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), refused);
            continue;
        }
        QString error;
        // The wrapper digests the password together with the name, as the login does.
        const int id = db->dbAddUser(-1, name, nonNullText(form.value(1)), role, int(currentUserId), 0, false, error);
        // A negative id or an error text means failure. The value -1 stands for a name already
        // taken and gets its own message; other failures show the database text.
        if (id < 0 || !error.isEmpty()) {
            showCritical(this, tr("Ошибка при добавлении!\n\n%1")
                                   .arg(id == -1 ? tr("Уже существует пользователь с тем же именем.") : error));
            continue;
        }
        // Reloading puts the account under its role header, creating one if needed, and selects
        // it.
        loadUsers(id);
        break;
    }
}

void SystemSetupDialog::on_btUserDel_clicked()
{
    const QList<QTreeWidgetItem*> selected = ui->treeUsers->selectedItems();
    // Role headers have no parent and cannot be deleted.
    if (selected.size() != 1 || !selected.first()->parent())
        return;
    QTreeWidgetItem* item = selected.first();
    const int id = item->data(0, Qt::UserRole).toInt();
    // The logged-in account is refused here as well, although the selection handler already
    // disables the button for it.
    if (qint64(item->data(0, Qt::UserRole).toUInt()) == currentUserId) {
        showCritical(this, tr("Невозможно удалить пользователя который в данный момент авторизован!"));
        return;
    }
    if (!askQuestion(tr("Удалить выбранного пользователя?"), item->text(0), this) || id < 0)
        return;
    QString error;
    // Success is reported by returning the same id, and -3 means the last administrator. The item
    // is removed directly, without reloading the tree, so a header stays even when its last
    // account is gone.
    const int result = db->dbDeleteUser(id, error);
    if (result == id) {
        delete item;
        return;
    }
    showCritical(this, tr("Ошибка при удалении!\n\n%1")
                           .arg(result == -3 ? tr("Невозможно удалить единственного Администратора!") : error));
}

// Loads the selected account into the form and resets the editing state. Saving relies on that
// reset: the modified flag tells a typed name from a loaded one, and pwdchanged tells a typed
// password from the filler.
void SystemSetupDialog::on_btUserEdit_clicked()
{
    const QList<QTreeWidgetItem*> selected = ui->treeUsers->selectedItems();
    if (selected.size() != 1 || !selected.first()->parent() || selected.first()->data(0, Qt::UserRole).toInt() < 0)
        return;
    QTreeWidgetItem* item = selected.first();
    ui->edUserName->setText(item->text(0));
    ui->edUserName->setModified(false);
    ui->edUserPwd->setText(QLatin1String(PasswordPlaceholder));
    ui->edUserPwd2->setText(QLatin1String(PasswordPlaceholder));
    // The extra right is shown when a user of role 1 edits an account of role 3; the account's
    // role comes from its header item.
    const bool rights = currentUserRole == 1 && item->parent()->data(0, Qt::UserRole).toInt() == 3;
    ui->pUserRights->setVisible(rights);
    // The right is bit 0 of the options: 3 & 1 is 1 and checks the box, 2 & 1 is 0 and clears it.
    if (rights)
        ui->cbAllowTerminalReboot->setChecked(item->data(0, Qt::UserRole + 1).toInt() & 1);
    ui->btUserSave->setStyleSheet(QString());
    // Stays disabled until one of the usersOption slots reports an edit.
    ui->btUserSave->setEnabled(false);
    ui->btUserSave->setProperty("pwdchanged", false);
    ui->gbUserEdit->show();
    ui->edUserName->setFocus();
}

// Runs its checks first, then writes to the database, and touches the tree, the form and the
// session data only after the write succeeded. A refusal leaves the form open with the input in
// place.
void SystemSetupDialog::on_btUserSave_clicked()
{
    const QList<QTreeWidgetItem*> selected = ui->treeUsers->selectedItems();
    if (selected.size() != 1 || !selected.first()->parent() || selected.first()->data(0, Qt::UserRole).toInt() < 0)
        return;
    QTreeWidgetItem* item = selected.first();
    const bool pwdChanged = ui->btUserSave->property("pwdchanged").toBool();
    // Without a typed password both fields hold the filler, so there is nothing to compare.
    if (pwdChanged && ui->edUserPwd->text() != ui->edUserPwd2->text()) {
        showCritical(this, tr("Введенный пароль не совпадает с подтверждением!\nПроверьте правильность ввода."));
        return;
    }
    if (ui->edUserName->text().trimmed().isEmpty()) {
        showCritical(this, tr("Имя пользователя не может быть пустым!"));
        return;
    }
    // A stored name from before this rule may be kept; a typed one may not hold "|".
    const QString refused = ui->edUserName->isModified() ? ActionRecord::typedTextError(ui->edUserName->text()) : QString();
    if (!refused.isEmpty()) {
        showCritical(this, refused);
        return;
    }
    const QString storedName = item->text(0);
    // Looks for the new name among the listed accounts, matching exact case. Headers are skipped
    // because they have no parent, and the edited item cannot match itself, since its text is the
    // old name.
    if (ui->edUserName->isModified() && ui->edUserName->text() != storedName) {
        for (QTreeWidgetItemIterator it(ui->treeUsers); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == ui->edUserName->text()) {
                showCritical(this, tr("Пользователь с таким именем уже существует!"));
                return;
            }
    }
    // An untouched name is taken from the tree and not from the field, because the field would
    // have cut a stored name of more than 64 characters.
    const QString name = ui->edUserName->isModified() ? ui->edUserName->text() : storedName;
    // The stored digest belongs to the old name: a new name needs the password again, or the
    // account could no longer log in.
    if (!pwdChanged && name != storedName) {
        showCritical(this, tr("Для смены имени пользователя введите пароль."));
        return;
    }
    const int storedOptions = item->data(0, Qt::UserRole + 1).toInt();
    // isHidden reflects the container's own setting and not whether its parents are on screen.
    // With the rights shown, the value becomes 1 or 0; with them hidden, the stored options pass
    // through unchanged.
    const int options = !ui->pUserRights->isHidden() ? (ui->cbAllowTerminalReboot->isChecked() ? 1 : 0) : storedOptions;
    const int id = item->data(0, Qt::UserRole).toInt();
    // Concerns name and options only. Changing just the own password does not send
    // currentUsernameChanged.
    const bool ownChange = id == currentUserId && (storedName != ui->edUserName->text() || storedOptions != options);
    QString error;
    // A null password keeps the stored digest; the typed one is digested by the wrapper.
    const QString password = pwdChanged ? nonNullText(ui->edUserPwd->text()) : QString();
    const int result = db->dbAddUser(id, name, password, item->parent()->data(0, Qt::UserRole).toInt(),
                                     int(currentUserId), options, true, error);
    if (result != id) {
        showCritical(this, tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error));
        return;
    }
    // The tree is updated in place, which keeps the selection and the form open. The digest is
    // computed from the new name, matching what was stored.
    item->setText(0, name);
    item->setData(0, Qt::UserRole + 1, options);
    if (pwdChanged)
        item->setData(0, Qt::UserRole + 2, ZURVDatabase::userPasswordDigest(name, password));
    // Makes the saved state the new starting point: another save without typing a password keeps
    // the digest just written.
    ui->edUserName->setModified(false);
    ui->btUserSave->setEnabled(false);
    ui->btUserSave->setProperty("pwdchanged", false);
    // The re-login after a reconnect uses the remembered password: it follows an own new one.
    if (id == currentUserId && pwdChanged)
        currentUserPassword = password;
    // The session fields are set before the signal, so its receivers already read the new name and
    // options.
    if (ownChange) {
        currentUserName = name;
        currentUserOptions = options;
        emit currentUsernameChanged();
    }
}

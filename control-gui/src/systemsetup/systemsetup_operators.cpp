// The terminal operators page: who may log in at the operator positions.
#include "systemsetupdialog.h"
#include "tablerowheight.h"

#include "appstate.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

// Builds the operators page, fills its table from tb_operators and adds, changes or deletes
// operators through the database object. Building makes the widgets alone; the first loadOperators
// call fills the table, connects the signals through setupOperatorsPage and sets the page property
// "popped", which later calls test. Choosing a row copies it into the editor on the right, typing
// there decides the state of the save button, and saveOperator writes the result back. The
// "pwdchanged" property on that button is shared state: it tells saveOperator whether the password
// boxes hold something the user typed.
void SystemSetupDialog::buildOperatorsPage()
{
    QWidget* toolbar = nullptr;
    ui->tabOperators = makeSetupPage("tabOperators", "toolbarOperators", &toolbar);
    ui->btOperAdd = makeSetupToolButton(toolbar, "btOperAdd", tr("Добавить"), ":/images/user-add.png", 90);
    ui->btOperAdd->setAutoRaise(true);
    ui->btOperDel = makeSetupToolButton(toolbar, "btOperDel", tr("Удалить"), ":/images/user-delete-3.png", 90);
    ui->btOperEdit = makeSetupToolButton(toolbar, "btOperEdit", tr("Изменить"), ":/images/details.png", 90);
    for (QWidget* w : {ui->btOperAdd, ui->btOperDel, ui->btOperEdit})
        addSetupToolbarButton(toolbar, w);
    closeSetupToolbar(toolbar);

    auto* panel = new QWidget(ui->tabOperators);
    panel->setObjectName(QStringLiteral("pOperatorList"));
    auto* row = new QHBoxLayout(panel);
    ui->tableOperators = new QTableWidget(0, 3, panel);
    QTableWidget* t = ui->tableOperators;
    t->setObjectName(QStringLiteral("tableOperators"));
    // The column order is fixed: loadOperators fills name, login and creation date in this order,
    // and the other methods read name and login as columns 0 and 1.
    t->setHorizontalHeaderLabels({tr("Имя"), tr("Логин"), tr("Дата создания")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->verticalHeader()->hide();
    setTableRowHeight(t, 24);
    t->horizontalHeader()->setMinimumSectionSize(60);
    t->horizontalHeader()->setDefaultSectionSize(120);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    row->addWidget(t, 1);

    ui->gbOperatorEdit = new QGroupBox(tr("Параметры оператора"), panel);
    ui->gbOperatorEdit->setObjectName(QStringLiteral("gbOperatorEdit"));
    ui->gbOperatorEdit->setFlat(true);
    ui->gbOperatorEdit->setMinimumWidth(350);
    auto* outer = new QVBoxLayout(ui->gbOperatorEdit);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    // A maxLength of 0 leaves the limit of QLineEdit as it is. The object name matters beyond
    // lookup: onOperatorTextEdited recognises the two password boxes by "pwd" in their names, so a
    // renamed box would no longer mark the password as changed.
    auto lineEdit = [this](const char* name, int maxLength, bool password) {
        auto* e = new QLineEdit(ui->gbOperatorEdit);
        e->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    ui->edOperName = lineEdit("edOperName", 64, false);
    ui->edOperLogin = lineEdit("edOperLogin", 0, false);
    ui->edOperPwd = lineEdit("edOperPwd", 64, true);
    ui->edOperPwd2 = lineEdit("edOperPwd2", 64, true);
    form->addRow(tr("Имя"), ui->edOperName);
    form->addRow(tr("Логин"), ui->edOperLogin);
    form->addRow(tr("Пароль"), ui->edOperPwd);
    form->addRow(tr("Подтверждение пароля"), ui->edOperPwd2);
    // The extra rights block is built here but hidden again by setupOperatorsPage, and
    // saveOperator does not read its check box.
    ui->pOperOptions = new QWidget(ui->gbOperatorEdit);
    ui->pOperOptions->setObjectName(QStringLiteral("pOperOptions"));
    auto* options = new QVBoxLayout(ui->pOperOptions);
    auto* optionsTitle = new QLabel(tr("Дополнительные права"), ui->pOperOptions);
    QFont titleFont = optionsTitle->font();
    titleFont.setBold(true);
    optionsTitle->setFont(titleFont);
    options->addWidget(optionsTitle);
    ui->cbAllowTerminalReboot_2 = new QCheckBox(tr("Разрешена перезагрузка терминала"), ui->pOperOptions);
    ui->cbAllowTerminalReboot_2->setObjectName(QStringLiteral("cbAllowTerminalReboot_2"));
    options->addWidget(ui->cbAllowTerminalReboot_2);
    form->addRow(ui->pOperOptions);
    ui->btOperSave = makeSetupToolButton(ui->gbOperatorEdit, "btOperSave", tr("Сохранить изменения"), ":/images/save.png");
    outer->addWidget(ui->btOperSave, 0, Qt::AlignRight);
    outer->addStretch();
    row->addWidget(ui->gbOperatorEdit);
    ui->tabOperators->layout()->addWidget(panel);
}

// Fills the table, optionally making the operator with selectId current. After the first load a
// negative selectId returns at once, so showing the page again costs no query and keeps unsaved
// typing; an id of 0 or more forces a reload, as addOperator needs for its new row.
void SystemSetupDialog::loadOperators(int selectId)
{
    if (selectId < 0 && ui->tabOperators->property("popped").toBool())
        return;
    QTableWidget* t = ui->tableOperators;
    // With signals blocked, clearing and filling does not run onOperatorCurrentItemChanged for
    // rows still under construction. The editor is therefore refilled explicitly at the end.
    t->blockSignals(true);
    t->clearContents();
    t->setRowCount(0);
    // Nothing is current while the table is empty, so deleting and editing are switched off here;
    // onOperatorCurrentItemChanged switches them on again when a row becomes current.
    ui->btOperDel->setEnabled(false);
    ui->gbOperatorEdit->setEnabled(false);
    ui->btOperSave->setStyleSheet(QString());
    ui->btOperSave->setEnabled(false);
    ui->btOperSave->setProperty("pwdchanged", false);
    // The query object belongs to this method once it is returned, hence the delete below; a null
    // pointer leaves the table empty.
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from tb_operators order by operator_id"))) {
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            const int r = t->rowCount();
            t->insertRow(r);
            const int id = q->value(QStringLiteral("operator_id")).toInt();
            // The date is shown with a 24-hour clock, for example 05.03.2024 09:07. A missing
            // add_date gives an empty cell, because an invalid date and time converts to an empty
            // string.
            const QStringList texts{
                q->value(QStringLiteral("operator_name")).toString(), q->value(QStringLiteral("operator_login")).toString(),
                q->value(QStringLiteral("add_date")).toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"))};
            for (int c = 0; c < 3; ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                t->setItem(r, c, item);
            }
            // The operator id lives only in column 0 under Qt::UserRole. saveOperator and
            // deleteOperator read it from there, whatever column is current.
            t->item(r, 0)->setData(Qt::UserRole, id);
            if (selectId != -1 && id == selectId)
                t->setCurrentItem(t->item(r, 0));
        }
        delete q;
    }
    t->blockSignals(false);
    // This must come before "popped" is set: setupOperatorsPage tests the same property and would
    // otherwise leave the page without its signal connections.
    setupOperatorsPage();
    ui->tabOperators->setProperty("popped", true);
    if (QTableWidgetItem* current = t->currentItem()) {
        t->scrollToItem(current);
        // The current item was set while signals were blocked, so the editor has not heard of it
        // yet.
        refillOperatorEditorLater();
    }
}

// Queued, after the table has settled; the item is looked up then, as it may be gone by then.
void SystemSetupDialog::refillOperatorEditorLater()
{
    QMetaObject::invokeMethod(
        this, [this] { onOperatorCurrentItemChanged(ui->tableOperators->currentItem(), nullptr); },
        Qt::QueuedConnection);
}

// One-time setup at the first load. The guard keeps a reload from connecting the signals again,
// which would run each slot twice per click, so that one press of the add button would create two
// operators.
void SystemSetupDialog::setupOperatorsPage()
{
    if (ui->tabOperators->property("popped").toBool())
        return;
    QTableWidget* t = ui->tableOperators;
    // The view does not take ownership of a delegate, so the table is given as its parent to have
    // it deleted along with the table.
    t->setItemDelegate(new QStyledItemDelegate(t));
    ui->btOperEdit->hide();
    ui->pOperOptions->hide();
    t->setColumnWidth(0, 200);
    t->setColumnWidth(1, 140);
    connect(t, &QTableWidget::currentItemChanged, this, &SystemSetupDialog::onOperatorCurrentItemChanged);
    // The search covers the four line edits of the group box. A line edit added to that box later
    // would be connected as well, and would be counted in the checks for empty text.
    for (QLineEdit* e : ui->gbOperatorEdit->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, &SystemSetupDialog::onOperatorTextEdited);
    connect(ui->btOperSave, &QToolButton::clicked, this, &SystemSetupDialog::saveOperator);
    connect(ui->btOperAdd, &QToolButton::clicked, this, &SystemSetupDialog::addOperator);
    connect(ui->btOperDel, &QToolButton::clicked, this, &SystemSetupDialog::deleteOperator);
}

// Creates an operator under a generated name and login, then reloads the table with the new row
// current so that the administrator can fill in the real data.
void SystemSetupDialog::addOperator()
{
    QTableWidget* t = ui->tableOperators;
    auto taken = [t](int column, const QString& text) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, column) && t->item(r, column)->text() == text)
                return true;
        return false;
    };
    QString name, login;
    // Name and login share one number, and the first number free in both columns wins. With
    // "Оператор 1" in the name column and "oper2" in the login column, 1 and 2 are rejected and 3
    // is used.
    for (int n = 1;; ++n) {
        name = tr("Оператор %1").arg(n);
        login = tr("oper%1").arg(n);
        if (!taken(0, name) && !taken(1, login))
            break;
    }
    // Nobody knows this password: the operator logs in only after an administrator sets one.
    QString error;
    // An id of -1 with the flag false asks for a new record; saveOperator passes an existing id
    // with the flag true.
    const int id = db->dbAddOperator(-1, name, login, QUuid::createUuid().toString(), int(currentUserId), 0, false,
                                     error);
    // Either sign counts as failure, a negative id or an error text, and the table is then left as
    // it was.
    if (id < 0 || !error.isEmpty()) {
        showCritical(this, tr("Ошибка при добавлении!\n\n%1").arg(error));
        return;
    }
    loadOperators(id);
}

// Copies the current row into the editor, or empties and disables the editor when there is no
// current item. It also returns the save button to its untouched state, so it doubles as the reset
// after a save.
void SystemSetupDialog::onOperatorCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* previous)
{
    // Moving between cells of one row also changes the current item. Without this test such a move
    // would overwrite what the user has typed. A queued refill passes no previous item and so gets
    // past it.
    if (current && previous && current->row() == previous->row())
        return;
    ui->btOperDel->setEnabled(current);
    ui->gbOperatorEdit->setEnabled(current);
    const QList<QLineEdit*> edits = ui->gbOperatorEdit->findChildren<QLineEdit*>();
    for (QWidget* w : ui->gbOperatorEdit->findChildren<QWidget*>())
        w->blockSignals(true);
    if (current) {
        QTableWidget* t = ui->tableOperators;
        ui->edOperName->setText(t->item(current->row(), 0)->text());
        ui->edOperLogin->setText(t->item(current->row(), 1)->text());
        // The table carries no password, so both boxes get the same fixed text. It does not reach
        // the database while "pwdchanged" is false, and the two boxes match until one of them is
        // edited.
        ui->edOperPwd->setText(QStringLiteral("jqslabta"));
        ui->edOperPwd2->setText(ui->edOperPwd->text());
    } else {
        for (QLineEdit* e : edits)
            e->clear();
    }
    for (QWidget* w : ui->gbOperatorEdit->findChildren<QWidget*>())
        w->blockSignals(false);
    // onOperatorTextEdited takes the modified flag as proof of typing, so it has to be down after
    // the boxes were filled by code.
    for (QLineEdit* e : edits)
        e->setModified(false);
    ui->btOperSave->setStyleSheet(QString());
    ui->btOperSave->setEnabled(false);
    ui->btOperSave->setProperty("pwdchanged", false);
}

// Runs at each keystroke in the editor and sets two independent things: whether saving is enabled,
// and whether the button text is red as a warning.
void SystemSetupDialog::onOperatorTextEdited()
{
    bool filled = true;
    // A box blocks saving when it was edited and now holds nothing but spaces. Clearing the login
    // disables the button, while an untouched box is not considered.
    for (QLineEdit* e : ui->gbOperatorEdit->findChildren<QLineEdit*>())
        if (e->isModified() && e->text().trimmed().isEmpty())
            filled = false;
    ui->btOperSave->setEnabled(filled);
    // The mark stays set until the editor is refilled, even if the user types the former text
    // back. sender() is valid only while a signal is being delivered, so a direct call leaves the
    // mark alone.
    if (sender() && sender()->objectName().contains(QLatin1String("pwd"), Qt::CaseInsensitive))
        ui->btOperSave->setProperty("pwdchanged", true);
    // Red does not disable the button. While a new password is typed and the confirmation still
    // differs, the button is red yet can be pressed, and saveOperator then explains the mismatch
    // in a message.
    const bool bad = (ui->btOperSave->property("pwdchanged").toBool() && ui->edOperPwd->text() != ui->edOperPwd2->text())
                     || ui->edOperName->text().trimmed().isEmpty() || ui->edOperLogin->text().trimmed().isEmpty();
    ui->btOperSave->setStyleSheet(bad ? QStringLiteral("color: red;") : QString());
}

// Checks the editor, writes the operator and only then changes the table, so a refused or failed
// save leaves the row as it was and the typed text in the boxes.
void SystemSetupDialog::saveOperator()
{
    QTableWidget* t = ui->tableOperators;
    const int row = t->currentRow();
    if (row < 0)
        return;
    const bool pwdChanged = ui->btOperSave->property("pwdchanged").toBool();
    const QString name = ui->edOperName->text();
    const QString login = ui->edOperLogin->text();
    if (pwdChanged && ui->edOperPwd->text() != ui->edOperPwd2->text()) {
        showCritical(this, tr("Введенный пароль не совпадает с подтверждением!\nПроверьте правильность ввода."));
        return;
    }
    if (name.trimmed().isEmpty()) {
        showCritical(this, tr("Имя оператора не может быть пустым!"));
        return;
    }
    if (login.trimmed().isEmpty()) {
        showCritical(this, tr("Логин оператора не может быть пустым!"));
        return;
    }
    // exportedNameError gives an empty string for an acceptable name, otherwise the text to show.
    const QString refused = exportedNameError(name);
    if (!refused.isEmpty()) {
        showCritical(this, refused);
        return;
    }
    // Duplicates are looked for only when the name or login differs from the row, so changing just
    // the password skips the search. The comparison is exact, including letter case and spaces.
    if (name != t->item(row, 0)->text() || login != t->item(row, 1)->text()) {
        for (int r = 0; r < t->rowCount(); ++r)
            if (r != row && (t->item(r, 0)->text() == name || t->item(r, 1)->text() == login)) {
                showCritical(this, tr("Оператор с таким именем или логином уже существует!"));
                return;
            }
    }
    const int id = t->item(row, 0)->data(Qt::UserRole).toInt();
    // A null string stands for an unchanged password. One the user has emptied is turned into an
    // empty but non-null string, so dbAddOperator can tell the two cases apart.
    QString password;
    if (pwdChanged)
        password = ui->edOperPwd->text().isNull() ? QStringLiteral("") : ui->edOperPwd->text();
    QString error;
    // Success is the same id coming back; any other value is reported as an error.
    if (db->dbAddOperator(id, name, login, password, int(currentUserId), 0, true, error) != id) {
        showCritical(this, tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error));
        return;
    }
    t->item(row, 0)->setText(name);
    t->item(row, 1)->setText(login);
    // New cell texts do not change the current item, so the refill is requested here. It clears
    // the modified flags and "pwdchanged" and disables the save button until the next edit.
    refillOperatorEditorLater();
}

// Deletes the current operator after a confirmation that shows the name. The row leaves the table
// only when the database returns the same id.
void SystemSetupDialog::deleteOperator()
{
    QTableWidget* t = ui->tableOperators;
    QTableWidgetItem* current = t->currentItem();
    if (!current)
        return;
    const int row = current->row();
    if (!askQuestion(tr("Удалить выбранного оператора?"), t->item(row, 0)->text(), this))
        return;
    const int id = t->item(row, 0)->data(Qt::UserRole).toInt();
    QString error;
    // Removing the row moves the current item to a neighbour, or to none after the last row, and
    // the connected slot refills or clears the editor accordingly.
    if (db->dbDeleteOperator(id, error) == id)
        t->removeRow(row);
    else
        showCritical(this, tr("Ошибка при удалении!\n\n%1").arg(error));
}

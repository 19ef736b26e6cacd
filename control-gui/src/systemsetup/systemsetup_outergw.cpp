// The outer gateways page: exits to outside telephone networks, edited in place.
#include "systemsetupdialog.h"

#include "getparamsdialog.h"
#include "setuphelpers.h"
#include "systemsetupform.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The value each column last had in the database, so a refused edit can be undone.
const int StoredRole = Qt::UserRole + 1;

// A numeric exit code shows with three digits.
QString exitCodeText(const QString& text)
{
    // Spaces are trimmed and collapsed before the test. "7" becomes "007", "1234" is already long
    // enough and stays, while "12a" and an empty code come back without padding.
    const QString code = text.simplified();
    bool isNumber = false;
    code.toInt(&isNumber);
    return !code.isEmpty() && isNumber ? code.rightJustified(3, QLatin1Char('0')) : code;
}

} // namespace

// Builds the toolbar and the gateway table. Rows are edited in their cells: loadOuterGateways
// fills them, a finished edit reaches outerGwItemChanged and is written at once, so the page has
// no save button. Adding goes through a separate parameter dialog.
void SystemSetupDialog::buildOuterGatewaysPage()
{
    // A grid: the tool row in row 0, the gateways below it.
    ui->tabOuterGw = new QWidget;
    ui->tabOuterGw->setObjectName(QStringLiteral("tabOuterGw"));
    auto* grid = new QGridLayout(ui->tabOuterGw);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    QWidget* toolbar = makeSetupToolbar(ui->tabOuterGw, "frameButtons2");
    grid->addWidget(toolbar, 0, 0);
    ui->btOuterGwAdd = makeSetupToolButton(toolbar, "btOuterGwAdd", tr("Добавить"), ":/images/row_add.png", 90);
    ui->btOuterGwDel = makeSetupToolButton(toolbar, "btOuterGwDel", tr("Удалить"), ":/images/row_del.png", 90);
    for (QToolButton* b : {ui->btOuterGwAdd, ui->btOuterGwDel}) {
        b->setAutoRaise(true);
        addSetupToolbarButton(toolbar, b);
    }
    closeSetupToolbar(toolbar);
    QTreeWidget* t = new QTreeWidget(ui->tabOuterGw);
    ui->treeGws = t;
    t->setObjectName(QStringLiteral("treeGws"));
    t->setColumnCount(5);
    // These positions are used as plain numbers in the rest of the page: 0 name, 1 description, 2
    // dial string, 3 exit code, 4 default caller number. Moving a column means changing loading,
    // saving and the widths below together.
    t->setHeaderLabels({tr("Название"), tr("Описание"), tr("Cтрока выхода (дозвона) на шлюз"), tr("Код выхода"),
                        tr("АОН по умолчанию")});
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                       QAbstractItemView::EditKeyPressed);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setIconSize(QSize(24, 24));
    t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    t->setItemsExpandable(false);
    t->setExpandsOnDoubleClick(false);
    t->setAnimated(true);
    t->header()->setCascadingSectionResizes(true);
    t->header()->setMinimumSectionSize(130);
    t->header()->setDefaultSectionSize(200);
    t->header()->setHighlightSections(true);
    t->header()->setSortIndicatorShown(false);
    t->header()->setStretchLastSection(false);
    const int widths[] = {150, 100, 230, 80, 150};
    for (int c = 0; c < 5; ++c)
        t->setColumnWidth(c, widths[c]);
    grid->addWidget(t, 1, 0);
}

// Rebuilds the list from the database and selects the gateway with selectId, where -1 selects
// none. Each row gets its id under Qt::UserRole in column 0 and a copy of its texts under
// StoredRole.
void SystemSetupDialog::loadOuterGateways(int selectId)
{
    QTreeWidget* t = ui->treeGws;
    // Setting data, flags or an icon on an item already in the tree emits itemChanged. Were the
    // slot still connected, loading would write the rows back to the database one after another.
    disconnect(t, &QTreeWidget::itemChanged, nullptr, nullptr);
    t->clear();
    if (QSqlQuery* q = db->dbQuery(QStringLiteral("select * from get_list_outer_gw(null)"))) {
        const QIcon icon(QStringLiteral(":/images/empty_24x1.png"));
        while (q->next()) {
            if (q->value(0).isNull())
                continue;
            const QStringList texts{q->value(QStringLiteral("gw_name")).toString(),
                                    q->value(QStringLiteral("gw_desc")).toString(),
                                    q->value(QStringLiteral("gw_dialstring")).toString(),
                                    exitCodeText(q->value(QStringLiteral("gw_code")).toString()),
                                    q->value(QStringLiteral("caller_id")).toString()};
            auto* item = new QTreeWidgetItem(t, texts);
            const int id = q->value(QStringLiteral("outer_gw_id")).toInt();
            item->setData(0, Qt::UserRole, id);
            for (int c = 0; c < texts.size(); ++c)
                item->setData(c, StoredRole, texts[c]);
            // The edit triggers of the tree are not enough; an item must also carry the editable
            // flag before a cell opens.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setIcon(0, icon);
            if (selectId != -1 && id == selectId)
                item->setSelected(true);
        }
        delete q;
    }
    t->expandAll();
    // Connected last, when the rows are complete. The unique connection keeps a single edit from
    // being handled twice.
    connect(t, &QTreeWidget::itemChanged, this, &SystemSetupDialog::outerGwItemChanged, Qt::UniqueConnection);
}

void SystemSetupDialog::treeGws_ItemSelectionChanged()
{
    ui->btOuterGwDel->setEnabled(!ui->treeGws->selectedItems().isEmpty());
}

// Puts back the texts the database last accepted. Signals are blocked because each setText would
// otherwise start outerGwItemChanged again and save the row in the middle of being restored.
void SystemSetupDialog::restoreOuterGateway(QTreeWidgetItem* item)
{
    const QSignalBlocker block(ui->treeGws);
    for (int c = 0; c < ui->treeGws->columnCount(); ++c)
        item->setText(c, item->data(c, StoredRole).toString());
}

// Saves a row after one of its cells was edited. The exit code is brought to its display form
// first, then the name is checked, then the whole row is written; a refusal at either of the last
// two steps returns the row to its stored texts. An accepted row becomes the new stored copy.
void SystemSetupDialog::outerGwItemChanged(QTreeWidgetItem* item, int column)
{
    const int id = item->data(0, Qt::UserRole).toInt();
    if (id < 0)
        return;
    // Typing 5 as the exit code shows and saves 005. The text is replaced with signals blocked so
    // that the correction does not count as a second edit.
    if (column == 3) {
        const QString code = exitCodeText(item->text(3).trimmed());
        if (code != item->text(3).trimmed()) {
            const QSignalBlocker block(ui->treeGws);
            item->setText(3, code);
        }
    }
    const QString refused = exportedNameError(item->text(0));
    if (!refused.isEmpty()) {
        restoreOuterGateway(item);
        showCritical(this, refused);
        return;
    }
    QString error;
    // All five texts are sent whichever cell changed. The argument order differs from the column
    // order: the dial string, column 2, goes before the description, column 1. Success is the same
    // id coming back.
    if (db->dbAddOuterGateway(id, item->text(0), item->text(2), item->text(1), item->text(3).trimmed(), item->text(4),
                              true, error) != id) {
        // The row shows what the database still holds.
        restoreOuterGateway(item);
        showCritical(this, tr("Ошибка при сохранении изменений в БД!\n\n%1").arg(error));
        return;
    }
    for (int c = 0; c < ui->treeGws->columnCount(); ++c)
        item->setData(c, StoredRole, item->text(c));
    // Adding and deleting raise the same flag, so it says whether this dialog altered the gateways
    // in any way.
    outerGatewaysChanged = true;
}

// Asks for the data of a new gateway until it is stored or the user cancels. The form is created
// before the loop, so after a refusal it opens again with what was typed.
void SystemSetupDialog::on_btOuterGwAdd_clicked()
{
    GetParamsDialog form(tr("Добавление шлюза"), tr("Введите параметры нового шлюза"),
                         {tr("Название"), tr("Описание"), tr("Cтрока выхода (дозвона)"), tr("Код выхода"),
                          tr("АОН по умолчанию")},
                         {tr("Новый шлюз"), QString(), QStringLiteral("sip:%num%@192.168.12.1"), QString(), QString()},
                         this);
    while (form.exec() == QDialog::Accepted) {
        // The name and the dial string are required; the description, exit code and caller number
        // may stay empty.
        if (form.value(0).isEmpty() || form.value(2).isEmpty()) {
            QMessageBox::warning(this, windowTitle(), tr("Параметр не может быть пустым!"));
            continue;
        }
        const QString refused = exportedNameError(form.value(0));
        if (!refused.isEmpty()) {
            showCritical(this, refused);
            continue;
        }
        QString error;
        const int id = db->dbAddOuterGateway(-1, form.value(0), form.value(2), form.value(1), form.value(3).trimmed(),
                                             form.value(4), false, error);
        // An id of -1 is reported as a gateway with the same name or parameters; for other
        // failures the database text is shown.
        if (id < 0 || !error.isEmpty()) {
            showCritical(this, tr("Ошибка при добавлении!\n\n%1")
                                   .arg(id == -1 ? tr("Уже существует шлюз с тем же именем или параметрами.") : error));
            continue;
        }
        outerGatewaysChanged = true;
        loadOuterGateways(id);
        break;
    }
}

// Deletes the selected gateway after a confirmation. When the database refuses because terminals
// still use it, the message names those terminals instead of the raw error.
void SystemSetupDialog::on_btOuterGwDel_clicked()
{
    const QList<QTreeWidgetItem*> selected = ui->treeGws->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    if (!askQuestion(tr("Удалить выбранный шлюз?"), item->text(0), this))
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    if (id < 0)
        return;
    QString error;
    if (db->dbDeleteOuterGateway(id, error) == id) {
        // Deleting the item also takes it out of the tree, so the pointer must not be used after
        // this line.
        delete item;
        outerGatewaysChanged = true;
        return;
    }
    QString reason = error;
    // The refusal is recognised by the words "foreign key" in the error text. The general sentence
    // set first remains if the terminal list comes back empty; one terminal is named in the
    // singular, several are joined with commas.
    if (error.contains(QLatin1String("foreign key"), Qt::CaseInsensitive)) {
        reason = tr("Шлюз используется в конфигурации некоторых терминалов.");
        QString listError;
        const QStringList terminals = db->dbGetOuterGatewayTerminals(id, listError);
        if (terminals.size() == 1)
            reason = tr("Шлюз используется в конфигурации терминала %1.").arg(terminals.first());
        else if (terminals.size() > 1)
            reason = tr("Шлюз используется в конфигурации следующих терминалов:\n%1.")
                         .arg(terminals.join(QStringLiteral(", ")));
    }
    showCritical(this, tr("Ошибка при удалении!\n\n%1").arg(reason));
}

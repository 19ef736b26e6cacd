/*
 * Edits the set of variables tied to one indicator by moving them between a tree of what the
 * element type's modules offer and a table of what the indicator uses. The table is the working
 * copy: the tree leaves out whatever the table holds, so the table is loaded first and the tree is
 * rebuilt after a removal. The current tree row is kept in three strings, which decide whether an
 * add takes one variable or a whole module. Nothing is written until OK, when the ids in the table
 * go out as one list.
 */
#include "mcindparam.h"

#include "textformat.h"
#include "zurvdatabase.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

MCIndParam::MCIndParam(ZURVDatabase* db, EventLanguageDictionary* dictionary, QWidget* parent, int indicatorId,
                       int typeId, QString elementTypeName, QString indicatorName)
    : QDialog(parent), database(db), eventDictionary(dictionary), se_type_id(typeId), ind_type_id(indicatorId)
{
    setObjectName(QStringLiteral("MCIndParam"));
    resize(1000, 600);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    label = namedLabel(tr("Элемент замены"), "label");
    label_2 = namedLabel(tr("Параметр индикатора"), "label_2");
    treeView = new QTreeView;
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget = new QTableWidget;
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    toolButton = new QToolButton;
    toolButton->setObjectName(QStringLiteral("toolButton"));
    toolButton->setText(QStringLiteral(">"));
    toolButton->setMinimumSize(32, 32);
    toolButton_2 = new QToolButton;
    toolButton_2->setObjectName(QStringLiteral("toolButton_2"));
    toolButton_2->setText(QStringLiteral("<"));
    toolButton_2->setMinimumSize(32, 32);
    grid->addWidget(label, 0, 0);
    grid->addWidget(label_2, 0, 2);
    grid->addWidget(treeView, 1, 0, 4, 1);
    grid->addWidget(tableWidget, 1, 2, 4, 1);
    // Rows 1 and 4 share the spare height, which keeps the two arrow buttons in rows 2 and 3
    // together at mid-height.
    grid->setRowStretch(1, 1);
    grid->addWidget(toolButton, 2, 1);
    grid->addWidget(toolButton_2, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 6);
    grid->setColumnStretch(2, 10);
    top->addLayout(grid);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(buttonBox);

    setWindowTitle(tr("Настройка индикатора"));
    label->setText(elementTypeName);
    label_2->setText(tr("Индикатор: ") + indicatorName);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button box connected its own click handler when it made the button, so accept() runs
    // before onSave. An early return in onSave therefore does not keep the dialog open.
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &MCIndParam::onSave);
    connect(toolButton, &QToolButton::clicked, this, &MCIndParam::onParamAdd);
    connect(toolButton_2, &QToolButton::clicked, this, &MCIndParam::onParamDel);

    populateTableWidgetParam();
    populateTreeViewParam();
}

MCIndParam::~MCIndParam() = default;

// Needs q to stand on a row whose first three columns are variable id, description and module
// name; both queries that feed it begin that way. The caller still steps, finishes and deletes q.
void MCIndParam::appendVariable(const QSqlQuery* q)
{
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    for (int c = 0; c < 3; ++c)
        tableWidget->setItem(row, c, new QTableWidgetItem(q->value(c).toString()));
}

// Both joins are inner, so a variable appears only when its definition and its module type exist.
// onSave sends just what the table holds, so the rows loaded here are the base of the next stored
// set.
void MCIndParam::populateTableWidgetParam()
{
    tableWidget->clearSelection();
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(3);
    tableWidget->setHorizontalHeaderLabels({tr("ID"), tr("Переменная"), tr("Элемент замены")});
    tableWidget->setShowGrid(true);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->hide();
    QSqlQuery* q = database->dbQuery(
        QStringLiteral("select v2.param_type_id, v2.description, v3.re_type_desc, v1.ind_type_id, v2.se_type_id, "
                       "v2.re_type_id from (select * from tb_snmp_indicator_params where ind_type_id = %1) as v1 "
                       "inner join tb_snmp_params v2 on v1.param_type_id = v2.param_type_id inner join "
                       "tb_removable_element_types v3 on v2.re_type_id = v3.re_type_id")
            .arg(ind_type_id));
    // A failed query and an indicator without variables both leave the table empty. The flag
    // separates them, so an empty set can be stored but an unread one cannot.
    tableLoadFailed = q == nullptr;
    if (q) {
        while (q->next())
            appendVariable(q);
        q->finish();
        delete q;
    }
    tableWidget->setColumnWidth(0, 60);
    tableWidget->setColumnWidth(1, 250);
}

// Builds a whole new model with modules at the top and their unused variables below. Columns are
// name, type id, module id and variable id. Each run drops the selection and expands every branch
// again.
void MCIndParam::populateTreeViewParam()
{
    sel_param_type_id = sel_se_type_id = sel_re_type_id = QStringLiteral("0");
    auto* newModel = new QStandardItemModel(0, 4, this);
    newModel->setHorizontalHeaderLabels({tr("Переменная"), QStringLiteral("SE_ID"), QStringLiteral("RE_ID"), tr("ID")});
    QList<QStandardItem*> moduleRows;
    if (QSqlQuery* q = database->dbQuery(
            QStringLiteral("select v2.re_type_id, v2.re_type_desc, v2.signature, v1.amount, v1.place,v1.se_type_id from "
                           "tb_sys_element_complect v1 inner join tb_removable_element_types v2 on "
                           "v1.re_type_id=v2.re_type_id where v1.se_type_id = %1")
                .arg(se_type_id))) {
        // The modules are copied to a list first, so this query is finished and deleted before the
        // queries for each module start.
        QList<QPair<int, QString>> modules;
        while (q->next())
            modules << qMakePair(q->value(0).toInt(), q->value(1).toString());
        q->finish();
        delete q;
        for (const auto& m : modules) {
            // The empty last cell marks a module row: onParamAdd takes an empty variable id to
            // mean all variables of the module.
            QList<QStandardItem*> row{new QStandardItem(m.second), new QStandardItem(QString::number(se_type_id)),
                                      new QStandardItem(QString::number(m.first)), new QStandardItem(QString())};
            newModel->appendRow(row);
            moduleRows << row.first();
            QSqlQuery* p = database->dbQuery(
                QStringLiteral("select param_type_id,oid,se_type_id,re_type_id,oid_by_place,scan_step,is_trap_oid,"
                               "method,timeout,retry_count,description from tb_snmp_params where se_type_id = %1 and "
                               "re_type_id = %2")
                    .arg(se_type_id)
                    .arg(m.first));
            if (!p)
                continue;
            while (p->next()) {
                const int id = p->value(0).toInt();
                // With 5 and 9 in the table, a module that has variables 5, 6 and 9 shows only 6.
                if (onCheckParamExist(id))
                    continue;
                row.first()->appendRow({new QStandardItem(p->value(10).toString()),
                                        new QStandardItem(QString::number(se_type_id)),
                                        new QStandardItem(QString::number(m.first)),
                                        new QStandardItem(QString::number(id))});
            }
            p->finish();
            delete p;
        }
    }
    QStandardItemModel* old = model;
    model = newModel;
    // The view moves to the new model before the old one is deleted, so it does not point at a
    // freed model. On the first run old is null and the delete does nothing.
    treeView->setModel(model);
    delete old;
    treeView->setColumnWidth(0, 300);
    // The id column keeps 40 px unless the ids need more.
    treeView->resizeColumnToContents(3);
    // Contents 28 px wide give 40, contents 64 px wide give 64.
    treeView->setColumnWidth(3, qMax(40, treeView->columnWidth(3)));
    // Hidden columns can still be read through sibling(), which onTreeView_RowSelect depends on.
    treeView->setColumnHidden(1, true);
    treeView->setColumnHidden(2, true);
    treeView->header()->hide();
    treeView->expandAll();
    // setModel gives the view a new selection model, so this connection has to be made again after
    // each rebuild.
    connect(treeView->selectionModel(), &QItemSelectionModel::currentChanged, this, &MCIndParam::onTreeView_RowSelect);
}

// Reads fixed columns of the current row, whichever cell of it is current. An invalid index clears
// all three strings, and onParamAdd then returns at once.
void MCIndParam::onTreeView_RowSelect(QModelIndex current)
{
    if (!current.isValid()) {
        sel_param_type_id.clear();
        sel_se_type_id.clear();
        sel_re_type_id.clear();
        return;
    }
    sel_param_type_id = current.sibling(current.row(), 3).data().toString();
    sel_se_type_id = current.sibling(current.row(), 1).data().toString();
    sel_re_type_id = current.sibling(current.row(), 2).data().toString();
}

// Serves two callers: the tree uses it to hide variables already taken, and onParamAdd to keep
// duplicates out of the table.
bool MCIndParam::onCheckParamExist(int param_type_id)
{
    for (int r = 0; r < tableWidget->rowCount(); ++r)
        if (tableWidget->item(r, 0) && tableWidget->item(r, 0)->text().toInt() == param_type_id)
            return true;
    return false;
}

// A variable row with id 42 adds just that variable. A module row has no variable id, so with type
// 7 and module 3 every variable of that pair is added, except those already in the table.
void MCIndParam::onParamAdd()
{
    if (sel_se_type_id.isEmpty() || sel_re_type_id.isEmpty())
        return;
    const QString columns = QStringLiteral(
        "select v1.param_type_id, v1.description, v2.re_type_desc, v1.se_type_id, v1.re_type_id from tb_snmp_params v1 "
        "inner join tb_removable_element_types v2 on v1.re_type_id = v2.re_type_id ");
    QSqlQuery* q = !sel_param_type_id.isEmpty()
                       ? database->dbExec(columns + QStringLiteral("where v1.param_type_id = ?"),
                                          QVariantList{sel_param_type_id.toInt()})
                       : database->dbExec(columns + QStringLiteral("where v1.se_type_id = ? and v1.re_type_id = ?"),
                                          QVariantList{sel_se_type_id.toInt(), sel_re_type_id.toInt()});
    if (q) {
        while (q->next()) {
            if (!onCheckParamExist(q->value(0).toInt()))
                appendVariable(q);
        }
        q->finish();
        delete q;
    }
    // Removing the row directly keeps the rest of the tree as the user left it, where a rebuild
    // would expand everything. A module row takes its child rows with it. Focus returns to the
    // tree so that the next row can be picked from the keyboard.
    const QModelIndexList selected = treeView->selectionModel()->selectedIndexes();
    if (!selected.isEmpty()) {
        const QModelIndex first = selected.first();
        model->removeRow(first.row(), first.parent());
        treeView->setFocus(Qt::OtherFocusReason);
    }
}

// The tree is rebuilt so that the removed variable can show up again under its module, in the
// order the query gives.
void MCIndParam::onParamDel()
{
    if (tableWidget->currentRow() >= 0)
        tableWidget->removeRow(tableWidget->currentRow());
    populateTreeViewParam();
}

void MCIndParam::onSave()
{
    if (tableLoadFailed) {
        // The variables that were never shown are not replaced: the save stops, and says so.
        emit database->LogMsg(
            QStringLiteral("Variables of indicator %1 not saved: its variable list could not be read").arg(ind_type_id));
        return;
    }
    // Rows 5 and 9 give "5,9,", trailing comma included. An empty table gives an empty list, which
    // is still sent.
    QString list;
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        const QString id = tableWidget->item(r, 0) ? tableWidget->item(r, 0)->text() : QString();
        if (!id.isEmpty())
            list += id + QLatin1Char(',');
    }
    if (QSqlQuery* q = database->dbExec(QStringLiteral("execute procedure ME_SNMP_INDICATOR_PARAMS_MODIFY(?,?)"),
                                        QVariantList{ind_type_id, list})) {
        q->finish();
        delete q;
    }
    emit IndParamChange(-1);
}

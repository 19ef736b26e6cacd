#include "mcparam.h"

#include "limitedtextitemdelegate.h"
#include "monitoringcomplect.h"
#include "queryrows.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const char* const kParamColumns =
    "param_type_id, description, oid, oid_by_place, scan_step, is_trap_oid, method, timeout, retry_count, method_param";

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// A one-row, two-cell frame inside a table cell: a list on the left, an editor on the right.
QTableWidget* cellFrame(QWidget* left, QWidget* right)
{
    auto* frame = new QTableWidget(1, 2);
    frame->horizontalHeader()->hide();
    frame->verticalHeader()->hide();
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setColumnWidth(0, 40);
    frame->horizontalHeader()->setStretchLastSection(true);
    frame->setCellWidget(0, 0, left);
    frame->setCellWidget(0, 1, right);
    return frame;
}

QWidget* frameCell(QTableWidget* table, int row, int column, int inner)
{
    auto* frame = qobject_cast<QTableWidget*>(table->cellWidget(row, column));
    return frame ? frame->cellWidget(0, inner) : nullptr;
}

void selectExact(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

MCparam::MCparam(ZURVDatabase* db, EventLanguageDictionary*, QWidget* parent, int, int se_type_id, int re_type_id,
                 QString se_type_desc, QString re_type_desc, int param_type_id)
    : QDialog(parent), database(db), seTypeId(se_type_id), reTypeId(re_type_id)
{
    resize(998, 735);
    auto* verticalLayout = new QVBoxLayout(this);
    auto* gridLayout = new QGridLayout;
    label = namedLabel(tr("Выбор параметра"), "label");
    label_2 = namedLabel(tr("Параметры: "), "label_2");
    TreeViewParam = new QTreeView;
    TreeViewParam->setObjectName(QStringLiteral("TreeViewParam"));
    TreeViewParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget = new QTableWidget;
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    // The description and the OID hold 128 characters: a longer one would make its row's save fail unseen.
    tableWidget->setItemDelegateForColumn(1, new LimitedTextItemDelegate(128, QString(), this));
    tableWidget->setItemDelegateForColumn(2, new LimitedTextItemDelegate(128, QString(), this));
    // The settings go to small integer (oid_by_place, is_trap_oid) and integer columns: a word or
    // an empty cell would make the row's save fail, and a new variable would be lost.
    for (int column : {3, 5})
        tableWidget->setItemDelegateForColumn(column, new LimitedTextItemDelegate(5, QStringLiteral("-?\\d{1,4}"), this));
    for (int column : {4, 7, 8})
        tableWidget->setItemDelegateForColumn(column, new LimitedTextItemDelegate(10, QStringLiteral("-?\\d{1,9}"), this));
    toolButton = new QToolButton;
    toolButton->setObjectName(QStringLiteral("toolButton"));
    toolButton->setText(QStringLiteral(">"));
    toolButton->setFixedSize(28, 28);
    toolButton_2 = new QToolButton;
    toolButton_2->setObjectName(QStringLiteral("toolButton_2"));
    toolButton_2->setText(QStringLiteral("<"));
    toolButton_2->setFixedSize(28, 28);
    gridLayout->addWidget(label, 0, 0);
    gridLayout->addWidget(label_2, 0, 2);
    gridLayout->addWidget(TreeViewParam, 1, 0, 5, 1);
    gridLayout->addWidget(tableWidget, 1, 2, 5, 1);
    gridLayout->setRowStretch(2, 1);
    gridLayout->addWidget(toolButton, 3, 1);
    gridLayout->addWidget(toolButton_2, 4, 1);
    gridLayout->setRowStretch(5, 1);
    gridLayout->setColumnStretch(0, 12);
    gridLayout->setColumnStretch(2, 20);
    verticalLayout->addLayout(gridLayout);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Отмена"));
    verticalLayout->addWidget(buttonBox);

    connect(toolButton, &QToolButton::clicked, this, &MCparam::doParamCopy);
    connect(toolButton_2, &QToolButton::clicked, this, &MCparam::doParamDel);
    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &MCparam::onSave);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    titleText = tr("Настройка переменных мониторинга");
    label_2->setText(QStringLiteral("%1 -> %2").arg(se_type_desc, re_type_desc));
    setWindowTitle(titleText);

    populateTreeViewParam();
    populateTableWidgetParam();
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        if (tableWidget->item(r, 0) && tableWidget->item(r, 0)->text().toInt() == param_type_id &&
            param_type_id != 0) {
            tableWidget->selectRow(r);
            break;
        }
    }
    tableWidget->setFocus(Qt::OtherFocusReason);
}

MCparam::~MCparam() = default;

QSqlQuery* MCparam::runQuery(const QString& sql) { return database->dbQuery(sql); }

void MCparam::populateTreeViewParam()
{
    if (!treeModel)
        treeModel = new QStandardItemModel(this);
    treeModel->clear();
    treeModel->setHorizontalHeaderLabels({tr("Объект/Элемент/Переменная"), tr("ID"), QString()});
    QSqlQuery* types =
        runQuery(QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types order by se_type_id"));
    if (!types)
        return;
    const auto rowOf = [](const QString& a, const QString& b, const QString& c) {
        return QList<QStandardItem*>{new QStandardItem(a), new QStandardItem(b), new QStandardItem(c)};
    };
    treeModel->appendRow(rowOf(tr("НОВАЯ ПЕРЕМЕННАЯ"), QStringLiteral("NEW"), QString()));
    for (const QVariantList& t : takeQueryRows(types)) {
        const int typeId = t.value(0).toInt();
        if (typeId == seTypeId)
            continue;
        auto typeRow = rowOf(text(t.value(1)), QString(), QString::number(typeId));
        QPixmap icon;
        if (icon.loadFromData(t.value(2).toByteArray()))
            typeRow[0]->setIcon(QIcon(icon.scaled(16, 16, Qt::IgnoreAspectRatio)));
        treeModel->appendRow(typeRow);
        const auto modules = takeQueryRows(runQuery(
            QStringLiteral("select v2.re_type_id, v2.re_type_desc from tb_sys_element_complect v1 inner join "
                           "tb_removable_element_types v2 on v1.re_type_id = v2.re_type_id where v1.se_type_id = %1")
                .arg(typeId)));
        for (const QVariantList& m : modules) {
            const int moduleId = m.value(0).toInt();
            auto moduleRow = rowOf(text(m.value(1)), QString(), QString::number(moduleId));
            typeRow[0]->appendRow(moduleRow);
            const auto params = takeQueryRows(runQuery(
                QStringLiteral("select param_type_id, oid, description from tb_snmp_params where se_type_id = %1 "
                               "and re_type_id = %2")
                    .arg(typeId)
                    .arg(moduleId)));
            for (const QVariantList& p : params)
                moduleRow[0]->appendRow(rowOf(text(p.value(2)), QString::number(p.value(0).toInt()), text(p.value(1))));
        }
    }
    TreeViewParam->setModel(treeModel);
    TreeViewParam->resizeColumnToContents(0);
    TreeViewParam->setColumnHidden(2, true);
    // The id column is 40 pixels unless its ids ("NEW", long ids) need more.
    TreeViewParam->resizeColumnToContents(1);
    TreeViewParam->setColumnWidth(1, qMax(40, TreeViewParam->columnWidth(1)));
    connect(TreeViewParam->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MCparam::onTreeViewParam_RowSelect, Qt::UniqueConnection);
}

void MCparam::onTreeViewParam_RowSelect(QModelIndex current)
{
    const QModelIndex parent = current.parent();
    chosenId = current.sibling(current.row(), 1).data().toString();
    chosenKey = parent.isValid() ? parent.sibling(parent.row(), 2).data().toString() : QString();
    if (chosenId.isEmpty()) {
        chosenParentKey = chosenKey;
        chosenKey = current.sibling(current.row(), 2).data().toString();
    }
}

void MCparam::populateTableWidgetParam()
{
    tableWidget->clearSelection();
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(10);
    tableWidget->setHorizontalHeaderLabels({tr("ID"), tr("Переменная"), tr("OID"), QStringLiteral("oid_by_place"),
                                            QStringLiteral("scan_step"), QStringLiteral("is_trap_oid"),
                                            QStringLiteral("method"), QStringLiteral("timeout"),
                                            QStringLiteral("retry_count"), QStringLiteral("method_param")});
    tableWidget->setShowGrid(true);
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->hide();
    QSqlQuery* q = runQuery(QStringLiteral("select %1 from tb_snmp_params where se_type_id = %2 and re_type_id = %3")
                                .arg(QLatin1String(kParamColumns))
                                .arg(seTypeId)
                                .arg(reTypeId));
    tableLoadFailed = q == nullptr;
    for (const QVariantList& r : takeQueryRows(q))
        appendParamRow(r, true);
    tableWidget->setColumnWidth(0, 80);
    tableWidget->setColumnWidth(1, 300);
    tableWidget->setColumnWidth(2, 200);
}

void MCparam::appendParamRow(const QVariantList& source, bool keepId)
{
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    for (int c : {0, 1, 2, 3, 4, 5, 7, 8})
        tableWidget->setItem(row, c, new QTableWidgetItem(c == 0 && !keepId ? QString() : text(source.value(c))));
    setTabParamMethod(tableWidget, row, text(source.value(6)));
    setTabParamType(tableWidget, row, text(source.value(9)));
}

void MCparam::setTabParamMethod(QTableWidget* paramtab, int paramrow, QString method)
{
    auto* operation = new QComboBox;
    operation->addItems({QStringLiteral("get"), QStringLiteral("set")});
    auto* version = new QComboBox;
    version->addItems({QStringLiteral("1"), QStringLiteral("2c"), QStringLiteral("3")});
    const QStringList parts = method.split(QLatin1Char('_'));
    const QString op = parts.value(0);
    const QString ver = parts.value(1);
    selectExact(operation, op.isEmpty() ? QStringLiteral("get") : op);
    selectExact(version, ver.isEmpty() ? QStringLiteral("2c") : ver);
    paramtab->setCellWidget(paramrow, 6, cellFrame(operation, version));
}

void MCparam::setTabParamType(QTableWidget* paramtab, int paramrow, QString method_str)
{
    auto* type = new QComboBox;
    type->addItems({QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("s")});
    auto* value = new QLineEdit;
    // method_param holds 128 characters: the type letter, the colon and the value.
    value->setMaxLength(126);
    const int colon = method_str.indexOf(QLatin1Char(':'));
    const QString typeText = colon < 0 ? method_str : method_str.left(colon);
    const QString valueText = colon < 0 ? QString() : method_str.mid(colon + 1);
    selectExact(type, typeText.isEmpty() ? QStringLiteral("i") : typeText);
    value->setText(valueText.isEmpty() ? QStringLiteral("0") : valueText);
    paramtab->setCellWidget(paramrow, 9, cellFrame(type, value));
}

QString MCparam::rowMethod(QTableWidget* table, int row)
{
    auto* op = qobject_cast<QComboBox*>(frameCell(table, row, 6, 0));
    auto* ver = qobject_cast<QComboBox*>(frameCell(table, row, 6, 1));
    const QString opText = op ? op->currentText() : QString();
    const QString verText = ver ? ver->currentText() : QString();
    if (opText.isEmpty())
        return QString();
    return verText.isEmpty() ? opText : opText + QLatin1Char('_') + verText;
}

QString MCparam::rowMethodParam(QTableWidget* table, int row)
{
    auto* type = qobject_cast<QComboBox*>(frameCell(table, row, 9, 0));
    auto* value = qobject_cast<QLineEdit*>(frameCell(table, row, 9, 1));
    const QString typeText = type ? type->currentText() : QString();
    const QString valueText = value ? value->text() : QString();
    if (typeText.isEmpty())
        return QString();
    return valueText.isEmpty() ? typeText : typeText + QLatin1Char(':') + valueText;
}

void MCparam::doParamCopy()
{
    QList<QVariantList> rows;
    if (chosenId == QLatin1String("NEW")) {
        QSqlQuery* q = database->dbExec(
            QStringLiteral("select cast(null as integer), cast(? as varchar(128)), '', 0, 30, 0, '', 1, 0, '' "
                           "from rdb$database"),
            QVariantList{tr("Новая переменная")});
        rows = takeQueryRows(q);
    } else if (chosenId.isEmpty() && !chosenKey.isEmpty()) {
        if (!chosenParentKey.isEmpty())
            rows = takeQueryRows(runQuery(QStringLiteral("select %1 from tb_snmp_params where se_type_id = %2 and re_type_id = %3")
                                         .arg(QLatin1String(kParamColumns))
                                         .arg(chosenParentKey.toInt())
                                         .arg(chosenKey.toInt())));
    } else if (!chosenId.isEmpty()) {
        rows = takeQueryRows(runQuery(QStringLiteral("select %1 from tb_snmp_params where param_type_id = %2")
                                     .arg(QLatin1String(kParamColumns))
                                     .arg(chosenId.toInt())));
    }
    for (const QVariantList& r : rows)
        appendParamRow(r, false);
}

void MCparam::doParamDel()
{
    if (!tableWidget->selectionModel()->hasSelection())
        return;
    const int row = tableWidget->currentRow();
    if (row < 0)
        return;
    if (tableWidget->item(row, 0) && !tableWidget->item(row, 0)->text().isEmpty())
        storedRowsDeleted = true;
    tableWidget->removeRow(row);
}

void MCparam::onSave()
{
    if (tableLoadFailed) {
        // What was not shown is not replaced: the save stops, and says so.
        emit database->LogMsg(QStringLiteral("SNMP variables of element type %1, module type %2 not saved: their list "
                                             "could not be read")
                                  .arg(QString::number(seTypeId), QString::number(reTypeId)));
        return;
    }
    QString ids;
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        const QString id = tableWidget->item(r, 0) ? tableWidget->item(r, 0)->text() : QString();
        if (!id.isEmpty())
            ids += id + QLatin1Char(',');
    }
    if (storedRowsDeleted &&
        !MonitoringComplect::askYesNo(this, titleText,
                                      tr("Внимание, некоторые переменные были удалены! \nСохранить изменения?")))
        return;
    auto call = [this](const QString& sql, const QVariantList& values) {
        if (QSqlQuery* q = database->dbExec(sql, values)) {
            q->finish();
            delete q;
        }
    };
    call(QStringLiteral("execute procedure ME_SNMP_PARAMS_CLEAR(?,?,?)"), {seTypeId, reTypeId, ids});
    const auto cell = [this](int r, int c) {
        return tableWidget->item(r, c) ? tableWidget->item(r, c)->text() : QString();
    };
    for (int r = 0; r < tableWidget->rowCount(); ++r) {
        const QString id = cell(r, 0);
        call(QStringLiteral("execute procedure ME_SNMP_PARAMS_MODIFY(?,?,?,?,?,?,?,?,?,?,?,?)"),
             {id.isEmpty() ? QVariant(QVariant::Int) : QVariant(id), cell(r, 2), seTypeId, reTypeId, cell(r, 3),
              cell(r, 4), cell(r, 5), rowMethod(tableWidget, r), cell(r, 7), cell(r, 8), cell(r, 1),
              rowMethodParam(tableWidget, r)});
    }
    emit ParamTypeChange(-1);
}

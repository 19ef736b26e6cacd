// The editor's live views: installed elements, modules and indicators with the values the
// collector stored last, refreshed by the two timers while monitoring is on.
#include "diagramitem.h"
#include "mcparamstatus.h"
#include "mcsnmpcomunity.h"
#include "monitoringcomplect.h"
#include "monitoringcomplectform.h"
#include "queryrows.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

namespace {

// The order follows the selects in the fill methods below. Param ID has to stay last, because
// openLiveVariable takes the id from the last column, however many columns stand in front of it.
const QStringList& tenHeaders()
{
    static const QStringList headers{QObject::tr("OID"),         QObject::tr("OID value"),   QObject::tr("Scan step"),
                                     QObject::tr("Last scan"),   QObject::tr("Is trap"),     QObject::tr("Method"),
                                     QObject::tr("Timeout"),     QObject::tr("Retry count"), QObject::tr("Method param"),
                                     QObject::tr("Param ID")};
    return headers;
}

QString cellOf(const QVariant& v)
{
    // A NULL number would otherwise leave toString() as "0" and look like a measured value; here
    // it stays an empty cell.
    if (v.isNull())
        return QString();
    if (v.type() == QVariant::DateTime)
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return v.toString();
}

QStandardItem* textItem(const QVariant& v)
{
    return new QStandardItem(cellOf(v));
}

// Holds the busy cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// set needs its own restore; the destructor supplies it on early returns too, as when the type
// query fails.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Bytes stored with the type win, squeezed to 16 by 16 without regard to proportions; the scheme's
// picture serves a type that has no bytes. Bytes that cannot be decoded give a blank icon, not the
// scheme's.
QIcon MonitoringComplect::typeIcon(int typeId, const QByteArray& bytes) const
{
    QPixmap picture;
    if (!bytes.isEmpty()) {
        if (picture.loadFromData(bytes))
            return QIcon(picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        return QIcon();
    }
    return schemeImage(typeId);
}

QIcon MonitoringComplect::schemeImage(int typeId) const
{
    // The picture the scheme shows for the type: a temporary item, never added to a scene.
    const DiagramItem item(typeId, nullptr, nullptr);
    return QIcon(item.image());
}

// Types with their elements, the part both trees share; false when the type query failed.
bool MonitoringComplect::buildElementTree(QStandardItemModel* model, int columns,
                                          const std::function<void(QStandardItem*, int)>& addChildren)
{
    // The pointer is tested before takeQueryRows so that a failed query differs from one without
    // rows: the first returns false, the second leaves the model empty and returns true.
    QSqlQuery* types = database->dbQuery(
        QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types order by se_type_id"));
    if (!types)
        return false;
    const auto typeRows = takeQueryRows(types);
    for (const QVariantList& t : typeRows) {
        const QIcon icon = typeIcon(t.value(0).toInt(), t.value(2).toByteArray());
        QList<QStandardItem*> row{new QStandardItem(icon, cellOf(t.value(1))), textItem(t.value(0))};
        // Padding stops one short of the column count to leave the last place for the row's kind.
        // With 6 columns a row gets two cells, three blanks and the kind at index 5; with 4
        // columns, one blank and the kind at index 3.
        while (row.size() < columns - 1)
            row << new QStandardItem;
        // The last column carries the kind as text: 0 for a type, 1 for an installed element, 2
        // for the rows addChildren appends. It tells populate_tableWidget_7 and the double-click
        // methods of the trees what the id in column 1 refers to.
        row << new QStandardItem(QStringLiteral("0"));
        model->appendRow(row);
        QStandardItem* typeItem = row.first();
        const auto elements = takeQueryRows(database->dbQuery(
            QStringLiteral("select host_id, se_desc from tb_sys_elements where se_type_id = %1").arg(t.value(0).toInt())));
        for (const QVariantList& e : elements) {
            QList<QStandardItem*> erow{new QStandardItem(icon, cellOf(e.value(1))), textItem(e.value(0))};
            while (erow.size() < columns - 1)
                erow << new QStandardItem;
            erow << new QStandardItem(QStringLiteral("1"));
            typeItem->appendRow(erow);
            addChildren(erow.first(), e.value(0).toInt());
        }
    }
    return true;
}

// Builds a whole new model and swaps it into the view only if that worked. setModel installs a
// fresh selection model, so the link to populate_tableWidget_7 has to be made again after every
// swap.
void MonitoringComplect::populate_treeView_3()
{
    WaitCursor wait;
    auto* model = new QStandardItemModel(this);
    model->setHorizontalHeaderLabels({tr("Системный объект / Элемент замены"), QStringLiteral("ID"),
                                      QStringLiteral("Place"), QStringLiteral("Status"),
                                      QStringLiteral("Description"), QStringLiteral("ItemType")});
    const bool built = buildElementTree(model, 6, [this](QStandardItem* element, int hostId) {
        const auto modules = takeQueryRows(database->dbQuery(
            QStringLiteral("select v1.re_id, v1.re_desc, v1.place, v1.status, v1.status_desc, v2.re_type_desc from "
                           "tb_removable_elements v1 inner join tb_removable_element_types v2 on v1.re_type_id = "
                           "v2.re_type_id where host_id = %1")
                .arg(hostId)));
        for (const QVariantList& m : modules) {
            // A type "Fan" with the description "left" reads "Fan / left"; with a NULL or empty
            // description it reads just "Fan".
            QString text = cellOf(m.value(5));
            if (!cellOf(m.value(1)).isEmpty())
                text += QStringLiteral(" / ") + cellOf(m.value(1));
            element->appendRow({new QStandardItem(text), textItem(m.value(0)), textItem(m.value(2)),
                                textItem(m.value(3)), textItem(m.value(4)), new QStandardItem(QStringLiteral("2"))});
        }
    });
    if (!built) {
        // A failed type query keeps the tree the user sees.
        delete model;
        return;
    }
    // Fetched before setModel, after which the view knows only the new model. A view does not own
    // its model, so the old one is released here, but only if this window is its parent.
    QAbstractItemModel* old = ui->treeView_3->model();
    ui->treeView_3->setModel(model);
    if (old && old != model && old->parent() == this)
        old->deleteLater();
    ui->treeView_3->resizeColumnToContents(0);
    for (int c : {1, 2, 3})
        ui->treeView_3->setColumnWidth(c, 40);
    ui->treeView_3->setColumnHidden(5, true);
    connect(ui->treeView_3->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { populate_tableWidget_7(current); });
}

// Shows indicators as the third level. Type and element rows have a blank under SE_ID; indicator
// rows carry the element's id there, which populate_tableWidget_8 needs beside the indicator id.
void MonitoringComplect::populate_treeView_4()
{
    WaitCursor wait;
    auto* model = new QStandardItemModel(this);
    model->setHorizontalHeaderLabels(
        {tr("Системный объект / Индикатор"), QStringLiteral("ID"), QStringLiteral("SE_ID"), QString()});
    const bool built = buildElementTree(model, 4, [this](QStandardItem* element, int hostId) {
        const auto indicators = takeQueryRows(database->dbQuery(
            QStringLiteral("select distinct v1.ind_id, v2.name, v1.se_id from (select * from tb_snmp_indicators_value "
                           "where se_id = %1) as v1 inner join tb_snmp_indicator_list v2 on v1.ind_type_id = "
                           "v2.ind_type_id ")
                .arg(hostId)));
        for (const QVariantList& i : indicators)
            element->appendRow({textItem(i.value(1)), textItem(i.value(0)), textItem(i.value(2)),
                                new QStandardItem(QStringLiteral("2"))});
    });
    if (!built) {
        delete model;
        return;
    }
    ui->treeView_4->setModel(model);
    ui->treeView_4->resizeColumnToContents(0);
    ui->treeView_4->setColumnWidth(1, 40);
    ui->treeView_4->setColumnHidden(2, true);
    ui->treeView_4->setColumnHidden(3, true);
    connect(ui->treeView_4->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { populate_tableWidget_8(current); });
}

namespace {
// Steps shared by both live tables: no rows, no connections, plain layout, sorting off. The sort
// column the user chose is kept: a header left out of a narrower layout would otherwise drop it,
// and the next refresh would show the rows unsorted.
void resetLiveTable(QTableWidget* t, const QStringList& headers)
{
    QHeaderView* header = t->horizontalHeader();
    const int sortColumn = header->sortIndicatorSection();
    const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
    t->clearSelection();
    // Cuts every connection going out from the table's signals, not just the double click, so each
    // fill method has to connect its slot again after the reset.
    t->disconnect();
    t->clear();
    t->setRowCount(0);
    // Sorting must be off while rows go in: otherwise setting a cell in the sort column moves the
    // row at once, and its remaining cells would land in a different row.
    t->setSortingEnabled(false);
    MonitoringComplect::setupTable(t, headers);
    // Example: an element's 12 columns are sorted by section 11, Param ID, and the user picks a
    // module with 11 columns. Section 11 is out of range there, so it is not put back.
    if (sortColumn >= 0 && sortColumn < headers.size())
        header->setSortIndicator(sortColumn, sortOrder);
}

void appendTextRow(QTableWidget* t, const QVariantList& values)
{
    const int row = t->rowCount();
    t->insertRow(row);
    for (int c = 0; c < values.size() && c < t->columnCount(); ++c)
        t->setItem(row, c, new QTableWidgetItem(cellOf(values.at(c))));
}

// Reads another column of the same row, hidden or not. An invalid index gives an empty string,
// which toInt() turns into 0, a kind the double-click methods ignore.
QString sibling(const QModelIndex& idx, int column)
{
    return idx.sibling(idx.row(), column).data().toString();
}
} // namespace

// Lists the variables of one module, or of all modules of one element; a type row leaves an empty
// table with the ten common headings. An invalid index changes nothing, so a refresh with no
// current row keeps the table as it is.
void MonitoringComplect::populate_tableWidget_7(QModelIndex idx)
{
    if (!idx.isValid())
        return;
    qDebug() << "REFRESH";
    const int kind = sibling(idx, 5).toInt();
    const int id = sibling(idx, 1).toInt();
    QTableWidget* t = ui->tableWidget_7;
    // One reset with the layout of the row's kind, so that a sort on the last columns survives.
    if (kind == 2)
        resetLiveTable(t, QStringList{tr("Переменная")} + tenHeaders());
    else if (kind == 1)
        resetLiveTable(t, QStringList{tr("Элемент"), tr("Переменная")} + tenHeaders());
    else
        resetLiveTable(t, tenHeaders());
    if (kind == 2) {
        const auto rows = takeQueryRows(database->dbQuery(
            QStringLiteral("select v1.oid,v1.oid_value,v1.scan_step,v1.last_scan_moment,v1.is_trap_oid,v1.method,"
                           "v1.timeout,v1.retry_count,v1.method_param,v1.param_id,v5.description from "
                           "tb_snmp_param_statuses v1 inner join tb_removable_elements v2 on v1.re_id = v2.re_id "
                           "inner join tb_removable_element_types v3 on v2.re_type_id = v3.re_type_id inner join "
                           "tb_sys_elements v4 on v2.host_id = v4.host_id left join tb_snmp_params v5 on (v1.oid = "
                           "v5.oid or v1.oid = v5.oid||'.'||v2.place) and v2.re_type_id = v5.re_type_id and "
                           "v4.se_type_id = v5.se_type_id where v1.re_id = %1 order by v1.param_id")
                .arg(id)));
        // The description is selected last but shown first: value 10 goes ahead of values 0 to 9,
        // which makes 11 cells for 11 headings.
        for (const QVariantList& r : rows)
            appendTextRow(t, QVariantList{r.value(10)} + r.mid(0, 10));
    } else if (kind == 1) {
        const auto rows = takeQueryRows(database->dbQuery(
            QStringLiteral("select v3.re_type_desc|| (case when coalesce(v2.re_desc,'')='' then '' else ' / "
                           "'||v2.re_desc end) as re_desc, v1.oid,v1.oid_value,v1.scan_step,v1.last_scan_moment,"
                           "v1.is_trap_oid,v1.method,v1.timeout,v1.retry_count,v1.method_param,v1.param_id, "
                           "v5.description,v3.re_type_id,v4.se_type_id,v5.oid from tb_snmp_param_statuses v1 inner "
                           "join tb_removable_elements v2 on v1.re_id = v2.re_id inner join "
                           "tb_removable_element_types v3 on v2.re_type_id = v3.re_type_id inner join tb_sys_elements "
                           "v4 on v2.host_id = v4.host_id left join tb_snmp_params v5 on (v1.oid = v5.oid or v1.oid = "
                           "v5.oid||'.'||v2.place) and v2.re_type_id = v5.re_type_id and v4.se_type_id = "
                           "v5.se_type_id where v2.host_id = %1 order by v1.param_id")
                .arg(id)));
        // Value 0 is the module's name, 11 the description, and 1 to 10 the common columns, 12
        // cells in all. Values 12 to 14 of the select are not shown.
        for (const QVariantList& r : rows)
            appendTextRow(t, QVariantList{r.value(0), r.value(11)} + r.mid(1, 10));
    }
    if (kind == 1 || kind == 2)
        t->resizeColumnsToContents();
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_7_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

// The indicator id picks the parameters and the element id narrows them to that element's modules.
// The row is then rearranged like the other table's: values 0 to 2, the description from 13, then
// 3 to 12, for 14 headings.
void MonitoringComplect::populate_tableWidget_8(QModelIndex idx)
{
    if (!idx.isValid())
        return;
    const int indicatorId = sibling(idx, 1).toInt();
    const int hostId = sibling(idx, 2).toInt();
    QTableWidget* t = ui->tableWidget_8;
    resetLiveTable(t, QStringList{tr("Элемент"), tr("place"), tr("status"), tr("Переменная")} +
                          tenHeaders());
    const auto rows = takeQueryRows(database->dbQuery(
        QStringLiteral("select v4.re_type_desc||(case when coalesce(v3.re_desc,'')='' then '' else ' / '||v3.re_desc "
                       "end) as re_desc,v3.place, v3.status, v2.oid,v2.oid_value,v2.scan_step,v2.last_scan_moment,"
                       "v2.is_trap_oid,v2.method,v2.timeout,v2.retry_count,v2.method_param,v2.param_id,"
                       "v6.description from (select * from tb_snmp_indicators where indicator_id = %1) as v1 inner "
                       "join tb_snmp_param_statuses v2 on v1.param_id = v2.param_id inner join tb_removable_elements "
                       "v3 on v2.re_id = v3.re_id and v3.host_id = %2 inner join tb_removable_element_types v4 on "
                       "v3.re_type_id = v4.re_type_id inner join tb_sys_elements v5 on v3.host_id = v5.host_id "
                       "inner join tb_snmp_params v6 on v2.oid = v6.oid and v4.re_type_id = v6.re_type_id and "
                       "v5.se_type_id = v6.se_type_id order by v2.param_id")
            .arg(indicatorId)
            .arg(hostId)));
    for (const QVariantList& r : rows)
        appendTextRow(t, r.mid(0, 3) + QVariantList{r.value(13)} + r.mid(3, 10));
    t->resizeColumnsToContents();
    connect(t, &QTableWidget::doubleClicked, this, &MonitoringComplect::on_tableWidget_8_doubleClicked,
            Qt::UniqueConnection);
    t->setSortingEnabled(true);
}

void MonitoringComplect::refresh_Monitoring_SysObject()
{
    const QModelIndex current = ui->treeView_3->currentIndex();
    qDebug() << "REFRESH_1" << current;
    populate_tableWidget_7(current);
}

void MonitoringComplect::refresh_Monitoring_Indicator()
{
    const QModelIndex current = ui->treeView_4->currentIndex();
    qDebug() << "REFRESH_2" << current;
    populate_tableWidget_8(current);
}

// Opens the dialog for the variable in the current row, then refills the table from the tree's
// current row so that edits show. objectPage has to agree with the table and tree passed in, since
// it alone chooses the fill method.
void MonitoringComplect::openLiveVariable(QTableWidget* table, QTreeView* tree, bool objectPage)
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    const QTableWidgetItem* last = table->item(row, table->columnCount() - 1);
    const int paramId = last ? last->text().toInt() : 0;
    // The id was copied out as a number beforehand: exec() runs its own event loop, so with
    // monitoring on the timers can refill the table meanwhile and delete the item behind last.
    auto* dialog = new MCparamstatus(database, eventDictionary, this, paramId);
    dialog->exec();
    delete dialog;
    const QModelIndex current = tree->selectionModel() ? tree->selectionModel()->currentIndex() : QModelIndex();
    if (objectPage)
        populate_tableWidget_7(current);
    else
        populate_tableWidget_8(current);
    // The refill cleared the selection, so the row is selected again, by its position and not by
    // its parameter id.
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}

void MonitoringComplect::on_tableWidget_7_doubleClicked()
{
    openLiveVariable(ui->tableWidget_7, ui->treeView_3, true);
}

void MonitoringComplect::on_tableWidget_8_doubleClicked()
{
    openLiveVariable(ui->tableWidget_8, ui->treeView_4, false);
}

// Works for elements and modules. The kind goes to the dialog with the id, because an element's id
// and a module's id come from different tables.
void MonitoringComplect::on_treeView_3_doubleClicked(QModelIndex index)
{
    const int kind = sibling(index, 5).toInt();
    if (kind != 1 && kind != 2)
        return;
    auto* dialog = new MCSnmpComunity(database, eventDictionary, this, sibling(index, 1).toInt(), kind);
    dialog->exec();
    delete dialog;
}

void MonitoringComplect::on_treeView_4_doubleClicked(QModelIndex index)
{
    // This tree has four columns, so the kind is at index 3, not 5. Only element rows open the
    // dialog; types and indicators are passed over.
    if (sibling(index, 3).toInt() != 1)
        return;
    auto* dialog = new MCSnmpComunity(database, eventDictionary, this, sibling(index, 1).toInt(), 1);
    dialog->exec();
    delete dialog;
}

// Starts or stops both timers together. The first refresh comes 5000 ms after the box is ticked,
// not at once, and an active timer is left alone because start() would begin its interval anew.
// After a stop the tables keep their last values.
void MonitoringComplect::on_checkBox_4_stateChanged(int)
{
    if (ui->checkBox_4->isChecked()) {
        for (QTimer* t : {timerSysObject, timerIndicator})
            if (!t->isActive())
                t->start(5000);
    } else {
        for (QTimer* t : {timerSysObject, timerIndicator})
            if (t->isActive())
                t->stop();
    }
}

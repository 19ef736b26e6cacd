#include "norggwtablepage.h"

#include "cnorggwproperties.h"
#include "csnmpvalue.h"
#include "gatewayeditortree.h"
#include "gwtablemodel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

NorgGwTablePage::NorgGwTablePage(QTableView* view, GwTableModel* model, QStyledItemDelegate* delegate,
                                 int recordCount, QList<int> checkColumns, const ElementEditorFrame* frame,
                                 bool& handleChanges, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_delegate(delegate)
    , m_recordCount(recordCount)
    , m_checkColumns(std::move(checkColumns))
    , m_frame(frame)
    , m_handleChanges(handleChanges)
{
    view->setModel(model);
    view->setItemDelegate(delegate);
    connect(model, &QStandardItemModel::itemChanged, this, &NorgGwTablePage::itemChanged);
}

void NorgGwTablePage::reset()
{
    if (!alwaysReload)
        m_view->setEnabled(false);
}

void NorgGwTablePage::load(const RecordAt& recordAt, bool current, bool editable,
                           const std::function<void(int, int)>& progress)
{
    if (!alwaysReload && m_view->isEnabled())
        return;
    m_recordAt = recordAt;
    m_handleChanges = false;
    m_model->removeRows(0, m_model->rowCount());
    m_handleChanges = true;
    m_view->setEnabled(true);
    CNORGGWProperties* reader = recordAt(0);
    if (!reader)
        return;
    progress(0, 1);
    QList<CNORGGWProperty*> pending;
    for (int i = 0; i < m_recordCount; ++i) {
        CNORGGWProperties* record = recordAt(i);
        for (int j = 0; record && j < record->count(); ++j)
            pending << record->property(j);
        if (pending.size() > readAbove) {
            progress(i, m_recordCount);
            reader->readList(pending, current);
            pending.clear();
            if (endRecord && endsWithin(i))
                break;
        }
    }
    reader->readList(pending, current);
    progress(0, 1);

    m_handleChanges = false;
    for (int i = 0; i < m_recordCount; ++i) {
        CNORGGWProperties* record = recordAt(i);
        if (record && endRecord && endRecord(record))
            break;
        if (!record || (skipRecord && skipRecord(record)))
            continue;
        QList<QStandardItem*> row;
        for (int j = 0; j < record->count(); ++j) {
            CNORGGWProperty* p = record->property(j);
            auto* cell = new QStandardItem((current ? p->alternative() : p->primary())->value());
            cell->setData(j, GatewayEditorTree::PropertyIndexRole);
            cell->setData(i, GatewayEditorTree::RecordIndexRole);
            if (m_checkColumns.contains(j)) {
                cell->setCheckable(true);
                cell->setCheckState(Qt::Unchecked);
            }
            cell->setEditable(editable && writable && (editableColumns.isEmpty() || editableColumns.contains(j)));
            row << cell;
        }
        for (int e = 0; e < extraColumns; ++e) {
            auto* cell = new QStandardItem;
            cell->setEditable(editable && writable);
            row << cell;
        }
        m_model->appendRow(row);
    }
    m_handleChanges = true;
    for (int column : qAsConst(hiddenColumns))
        m_view->hideColumn(column);
    m_view->resizeColumnsToContents();
    if (resizeRows)
        m_view->resizeRowsToContents();
    if (writable)
        m_delegate->setProperty("editable", editable);
    if (refresh)
        refresh();
}

bool NorgGwTablePage::endsWithin(int last) const
{
    for (int i = 0; i <= last; ++i) {
        CNORGGWProperties* record = m_recordAt(i);
        if (record && endRecord(record))
            return true;
    }
    return false;
}

void NorgGwTablePage::itemChanged(QStandardItem* item)
{
    if (!m_handleChanges || !writable || !m_recordAt)
        return;
    if (editHandler && editHandler(item)) {
        if (refresh)
            refresh();
        return;
    }
    // A loader that skips records shifts the rows: the cell names the record it shows.
    bool ok = false;
    const int index = item->data(GatewayEditorTree::RecordIndexRole).toInt(&ok);
    CNORGGWProperties* record = ok && index >= 0 && index < m_recordCount ? m_recordAt(index) : nullptr;
    if (!record || !record->property(item->column()))
        return;
    GatewayEditorTree::writeProperty(record, item, m_frame, m_handleChanges);
    if (refresh)
        refresh();
}

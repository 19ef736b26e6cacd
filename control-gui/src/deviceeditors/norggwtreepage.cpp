#include "norggwtreepage.h"

#include "cnorggwproperties.h"
#include "csnmpvalue.h"
#include "gatewayeditortree.h"
#include "gwtablemodel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeView>

NorgGwTreePage::NorgGwTreePage(QTreeView* view, GwTableModel* model, QStyledItemDelegate* delegate, int recordCount,
                               QList<int> checkColumns, const ElementEditorFrame* frame, bool& handleChanges,
                               QObject* parent)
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
    connect(view, &QTreeView::expanded, this, &NorgGwTreePage::expanded);
    connect(model, &QStandardItemModel::itemChanged, this, &NorgGwTreePage::itemChanged);
}

bool NorgGwTreePage::isLoaded() const
{
    return m_view->isEnabled();
}

void NorgGwTreePage::reset()
{
    m_view->setEnabled(false);
}

void NorgGwTreePage::clear()
{
    m_handleChanges = false;
    m_model->removeRows(0, m_model->rowCount());
    m_handleChanges = true;
}

void NorgGwTreePage::start(const RecordAt& recordAt, bool current, bool editable)
{
    m_recordAt = recordAt;
    m_current = current;
    m_editable = editable;
    clear();
    m_view->setEnabled(true);
}

QStandardItem* NorgGwTreePage::addInterface(int iface, int rows)
{
    m_handleChanges = false;
    // The last letter is a Latin c, as the gateway's own tools show it.
    auto* node = new QStandardItem(QStringLiteral("Интерфейc %1").arg(iface));
    node->setData(iface, InterfaceRole);
    node->setData(false, ReadRole);
    node->setEditable(false);
    m_model->appendRow(node);
    m_view->setFirstColumnSpanned(node->row(), QModelIndex(), true);
    const int columns = qMax(1, m_model->columnCount());
    for (int r = 0; r < rows; ++r) {
        CNORGGWProperties* record = m_recordAt(iface, r);
        const int cells = record ? record->count() : columns;
        QList<QStandardItem*> row;
        for (int j = 0; j < cells; ++j) {
            auto* cell = new QStandardItem(QString::number(r));
            cell->setData(j, GatewayEditorTree::PropertyIndexRole);
            if (m_checkColumns.contains(j)) {
                cell->setCheckable(true);
                cell->setCheckState(Qt::Unchecked);
            }
            cell->setEditable(m_editable);
            row << cell;
        }
        node->appendRow(row);
    }
    m_handleChanges = true;
    return node;
}

void NorgGwTreePage::setDelegateEditable(bool editable)
{
    m_delegate->setProperty("editable", editable);
}

void NorgGwTreePage::expandAll()
{
    for (int i = 0; i < m_model->rowCount(); ++i) {
        QStandardItem* node = m_model->item(i);
        if (node && node->hasChildren())
            m_view->expand(node->index());
    }
}

void NorgGwTreePage::expanded(const QModelIndex& index)
{
    if (!m_recordAt || !readList || !m_view->isEnabled())
        return;
    QStandardItem* node = m_model->itemFromIndex(index);
    if (!node)
        return;
    if (!node->data(ReadRole).toBool()) {
        bool ok = false;
        const int iface = node->data(InterfaceRole).toInt(&ok);
        if (ok && iface >= 0 && iface <= 3) {
            QList<CNORGGWProperty*> properties;
            QList<CNORGGWProperties*> records;
            for (int r = 0; node->child(r, 0); ++r) {
                CNORGGWProperties* record = r < m_recordCount ? m_recordAt(iface, r) : nullptr;
                records << record;
                for (int j = 0; record && j < record->count(); ++j)
                    properties << record->property(j);
            }
            readList(properties, m_current);
            for (int r = 0; r < records.size(); ++r) {
                if (records.at(r))
                    showRowValues(node, r, records.at(r));
            }
        }
        node->setData(true, ReadRole);
    }
    if (afterRead)
        afterRead();
}

void NorgGwTreePage::showRowValues(QStandardItem* parent, int row, CNORGGWProperties* record)
{
    for (int j = 0; j < record->count(); ++j) {
        QStandardItem* cell = parent->child(row, j);
        if (!cell)
            continue;
        CNORGGWProperty* p = record->property(j);
        m_handleChanges = false;
        cell->setText((m_current ? p->alternative() : p->primary())->value());
        cell->setEditable(m_editable);
        m_handleChanges = true;
    }
}

void NorgGwTreePage::itemChanged(QStandardItem* item)
{
    if (!m_handleChanges || !m_recordAt || !m_view->isEnabled())
        return;
    // Interface nodes themselves are never written: only their rows carry records.
    QStandardItem* parent = item->parent();
    if (!parent)
        return;
    bool ok = false;
    const int iface = parent->data(InterfaceRole).toInt(&ok);
    if (!ok || iface < 0 || iface > 3 || item->row() >= m_recordCount)
        return;
    CNORGGWProperties* record = m_recordAt(iface, item->row());
    if (!record || !record->property(item->column()))
        return;
    GatewayEditorTree::writeProperty(record, item, m_frame, m_handleChanges);
}

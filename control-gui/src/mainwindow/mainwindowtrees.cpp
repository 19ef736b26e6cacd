#include "mainwindow.h"
#include "mainwindowform.h"

#include "diagramitem.h"
#include "diagramscene.h"
#include "diagramview.h"
#include "elementtypes.h"
#include "geoitem.h"
#include "geoitemtitle.h"
#include "journalpages.h"
#include "mainwindowjournals.h"
#include "appstate.h"
#include "cp3monitoringclient.h"
#include "schemestore.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QGraphicsView>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

QIcon elementIcon(int elementType, int techStatus)
{
    DiagramItem sample(elementType);
    sample.setTechStatus(techStatus);
    return QIcon(sample.image());
}

int rowOrderKey(int elementType)
{
    return elementSortKey(elementType);
}

// Rows by the order key of their element type, then text. The type is read where the rows keep it:
// role 256 of the type rows, role 258 of the area tree's element rows (their 257 is the host id,
// which would sort them by a meaningless key).
void sortRows(QList<QTreeWidgetItem*>& rows, int typeRole)
{
    std::stable_sort(rows.begin(), rows.end(), [typeRole](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int ka = rowOrderKey(a->data(0, typeRole).toInt()), kb = rowOrderKey(b->data(0, typeRole).toInt());
        return ka != kb ? ka < kb : a->text(0) < b->text(0);
    });
}

QTreeWidgetItem* elementGeoRow(DiagramItem* item)
{
    auto* row = new QTreeWidgetItem();
    row->setText(0, item->title().simplified());
    row->setData(0, Qt::ToolTipRole, item->address());
    row->setData(0, Qt::UserRole, int(DiagramItem::Type));
    row->setData(0, Qt::UserRole + 1, item->hostId);
    row->setData(0, Qt::UserRole + 2, item->elementType);
    row->setIcon(0, elementIcon(item->elementType, item->techStatus));
    return row;
}

void centreSelection(QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    const int horizontal = tree->horizontalScrollBar()->value();
    tree->scrollToItem(selected.first(), QAbstractItemView::PositionAtCenter);
    tree->horizontalScrollBar()->setValue(horizontal);
}

} // namespace

void MainWindow::rebuildElementTree(int hostId)
{
    if (hostId == -1) {
        for (QGraphicsItem* item : m_scene->selectedItems())
            if (item->type() == DiagramItem::Type) {
                hostId = static_cast<DiagramItem*>(item)->hostId;
                break;
            }
    }
    QTreeWidget* tree = ui->treeSE;
    const QSignalBlocker blocker(tree);
    tree->clear();
    treeSERows.clear();
    QList<QTreeWidgetItem*> typeRows;
    QTreeWidgetItem* toSelect = nullptr;
    struct Row
    {
        int host;
        int type;
        QString desc;
        QString address;
        int tech;
    };
    QList<Row> rows;
    if (QSqlQuery* q = m_db->dbQuery(QStringLiteral(
            "select se.host_id, se.se_type_id, se.se_desc, ip.host_ip, se.tech_status  from tb_sys_elements se  join "
            "tb_ip_address ip on (ip.host_id = se.host_id)  order by se.se_type_id, se.se_desc, ip.host_ip"))) {
        while (q->next())
            if (!q->value(0).isNull())
                rows.append({q->value(0).toInt(), q->value(1).toInt(), q->value(2).toString(), q->value(3).toString(),
                             q->value(4).toInt()});
        delete q;
    }
    int previousType = -1;
    bool missing = false;
    for (const Row& row : rows) {
        if (row.type != previousType || typeRows.isEmpty()) {
            auto* typeRow = new QTreeWidgetItem();
            typeRow->setText(0, elementTypes.value(row.type).desc);
            typeRow->setData(0, Qt::UserRole, row.type);
            typeRow->setData(0, Qt::UserRole + 1, row.type);
            typeRow->setFlags(Qt::ItemIsEnabled);
            typeRow->setIcon(0, elementIcon(row.type, 0));
            typeRows << typeRow;
            previousType = row.type;
        }
        auto* element = new QTreeWidgetItem(typeRows.last());
        element->setText(0, row.desc.simplified());
        element->setData(0, Qt::ToolTipRole, row.address);
        element->setData(0, Qt::UserRole, row.host);
        element->setData(0, Qt::UserRole + 1, row.type);
        element->setData(0, Qt::UserRole + 2, row.address);
        element->setIcon(0, elementIcon(row.type, row.tech));
        if (row.host == hostId)
            toSelect = element;
        treeSERows.insert(row.host, element);
        missing = missing || !findDiagramItem(row.host);
    }
    // Elements of the database without an item get one (stored by its move to a free place).
    if (missing)
        m_schemeStore->addMissingElements(m_view->sceneRect());
    sortRows(typeRows, Qt::UserRole);
    tree->addTopLevelItems(typeRows);
    tree->header()->resizeSections(QHeaderView::ResizeToContents);
    if (toSelect) {
        toSelect->setSelected(true);
        if (toSelect->parent())
            toSelect->parent()->setExpanded(true);
    }
    centreSelection(tree);
    rebuildGeoTree(hostId);
}

void MainWindow::rebuildGeoTree(int hostId)
{
    if (ui->tabsSchemeTrees->count() == 1)
        return;
    QTreeWidget* tree = ui->treeSEGeo;
    const QSignalBlocker blocker(tree);
    tree->clear();
    treeSEGeoRows.clear();
    // An area's subtree: its inner areas first (in the area's child order), then its elements by type and title.
    auto enteredRow = [this](DiagramItem* element) {
        QTreeWidgetItem* row = elementGeoRow(element);
        treeSEGeoRows.insert(element->hostId, row);
        return row;
    };
    std::function<QTreeWidgetItem*(GeoItem*)> areaRow = [&](GeoItem* area) {
        auto* row = new QTreeWidgetItem();
        row->setText(0, area->titleItem() ? area->titleItem()->toPlainText().simplified() : QString());
        row->setData(0, Qt::UserRole, int(GeoItem::Type));
        row->setData(0, Qt::UserRole + 1, area->itemId);
        row->setIcon(0, QIcon(QStringLiteral(":/images/geoitem.png")));
        QList<QTreeWidgetItem*> elements;
        for (QGraphicsItem* child : area->childItems()) {
            if (child->type() == GeoItem::Type) {
                row->addChild(areaRow(static_cast<GeoItem*>(child)));
            } else if (child->type() == DiagramItem::Type) {
                elements << enteredRow(static_cast<DiagramItem*>(child));
            }
        }
        sortRows(elements, Qt::UserRole + 2);
        row->addChildren(elements);
        return row;
    };
    const QList<QGraphicsItem*> all = m_scene->items(Qt::DescendingOrder);
    for (QGraphicsItem* item : all)
        if (item->type() == GeoItem::Type && !item->parentItem())
            tree->addTopLevelItem(areaRow(static_cast<GeoItem*>(item)));
    QList<QTreeWidgetItem*> loose;
    for (QGraphicsItem* item : all) {
        if (item->type() != DiagramItem::Type || item->parentItem())
            continue;
        loose << enteredRow(static_cast<DiagramItem*>(item));
    }
    sortRows(loose, Qt::UserRole + 2);
    tree->addTopLevelItems(loose);
    tree->header()->resizeSections(QHeaderView::ResizeToContents);
    if (hostId != -1) {
        for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NotHidden | QTreeWidgetItemIterator::Selectable
                                                  | QTreeWidgetItemIterator::NoChildren);
             *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == DiagramItem::Type
                && (*it)->data(0, Qt::UserRole + 1).toInt() == hostId) {
                (*it)->setSelected(true);
                if ((*it)->parent())
                    (*it)->parent()->setExpanded(true);
                break;
            }
        }
    }
    centreSelection(tree);
}

QTreeWidgetItem* MainWindow::findGeoTreeItem(int areaId) const
{
    for (QTreeWidgetItemIterator it(ui->treeSEGeo, QTreeWidgetItemIterator::NotHidden | QTreeWidgetItemIterator::Selectable);
         *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == GeoItem::Type && (*it)->data(0, Qt::UserRole + 1).toInt() == areaId)
            return *it;
    return nullptr;
}

namespace {

// Selects, expands to and centres a tree's row without the tree's own selection handlers.
void revealRow(QTreeWidget* tree, QTreeWidgetItem* row)
{
    if (!row || row->isSelected())
        return;
    {
        const QSignalBlocker blocker(tree);
        tree->clearSelection();
        row->setSelected(true);
        if (row->parent())
            row->parent()->setExpanded(true);
        tree->setCurrentItem(row);
    }
    const int horizontal = tree->horizontalScrollBar()->value();
    tree->scrollToItem(row, QAbstractItemView::PositionAtCenter);
    tree->horizontalScrollBar()->setValue(horizontal);
}

// A tree lets go of its row and folds up; no row stays current, so choosing the same row again
// selects its element again.
void dropRow(QTreeWidget* tree)
{
    const QSignalBlocker blocker(tree);
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    tree->collapseAll();
}

// Brings a tree in step with an item's selection; the tree that started the selection is left
// as its user set it (clearing its selection would take the highlight from the row just chosen).
void followSelection(QTreeWidget* tree, bool treeIsSelecting, bool selected, QTreeWidgetItem* row)
{
    if (treeIsSelecting)
        return;
    if (selected)
        revealRow(tree, row);
    else
        dropRow(tree);
}

} // namespace

void MainWindow::itemSelectedHasChanged(GeoItem* item)
{
    if (item)
        followSelection(ui->treeSEGeo, m_geoTreeSelecting, item->isSelected(), findGeoTreeItem(item->itemId));
}

void MainWindow::itemSelectedHasChanged(DiagramItem* item)
{
    applyElementCommandRules(false);
    if (!item)
        return;
    followSelection(ui->treeSE, m_elementTreeSelecting, item->isSelected(), typeTreeItemOfHost(item->hostId));
    followSelection(ui->treeSEGeo, m_geoTreeSelecting, item->isSelected(), geoTreeItemOfHost(item->hostId));
}

void MainWindow::itemToolTipHasChanged(DiagramItem* item)
{
    if (!item)
        return;
    for (QTreeWidgetItem* row : {typeTreeItemOfHost(item->hostId), geoTreeItemOfHost(item->hostId)})
        if (row)
            row->setToolTip(0, item->toolTip());
    if (item->isSelected())
        QTimer::singleShot(100, this, &MainWindow::updateSystemElementPropsWindow);
}

void MainWindow::itemTechStatusChanged(DiagramItem* item)
{
    if (item && m_p3Client)
        m_p3Client->setElementTechStatus(item->hostId, item->techStatus);
}

void MainWindow::itemRemoteNetworkStatus(DiagramItem* item, const QString& mac, const QString& name)
{
    if (!item || item->notInDatabase)
        return;
    QString error;
    m_db->dbSetMacAddress(item->hostId, mac, name, error);
}

void MainWindow::itemMonitoringCheckRequired(DiagramItem* item)
{
    if (item && m_p3Client)
        m_p3Client->sendElementOperation(item->hostId, 2);
}

// The scene passes on what its items report; selection and tool tip changes come with the
// items' scheme parameter reports.
void MainWindow::connectSchemeItemReports()
{
    connect(m_scene, &DiagramScene::itemSchemeParamChange, this,
            [this](QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, const QVariant&) {
                if (!item || (change != QGraphicsItem::ItemSelectedHasChanged
                              && change != QGraphicsItem::ItemToolTipHasChanged))
                    return;
                if (item->type() == DiagramItem::Type) {
                    auto* element = static_cast<DiagramItem*>(item);
                    if (change == QGraphicsItem::ItemSelectedHasChanged)
                        itemSelectedHasChanged(element);
                    else
                        itemToolTipHasChanged(element);
                } else if (item->type() == GeoItem::Type && change == QGraphicsItem::ItemSelectedHasChanged) {
                    itemSelectedHasChanged(static_cast<GeoItem*>(item));
                }
            });
    // Links, texts, areas and removed items change the selection too.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        applyElementCommandRules(false);
        // The font controls show the font of a text that becomes selected.
        const QList<QGraphicsItem*> texts = SchemeStore::itemsOfType(m_scene->selectedItems(), DiagramTextItem::Type);
        if (!texts.isEmpty())
            itemSelectedHasChanged(static_cast<DiagramTextItem*>(texts.first()));
    });
    connect(m_scene, &DiagramScene::itemTechStatusChanged, this, &MainWindow::itemTechStatusChanged);
    connect(m_scene, &DiagramScene::itemRemoteNetworkStatus, this, &MainWindow::itemRemoteNetworkStatus,
            Qt::QueuedConnection);
    connect(m_scene, &DiagramScene::itemMonitoringCheckRequired, this, &MainWindow::itemMonitoringCheckRequired,
            Qt::QueuedConnection);
    connect(m_db, &ZURVDatabase::hostAddressChanged, this,
            [this](int hostId, const QString&) {
                if (m_p3Client)
                    m_p3Client->sendElementOperation(hostId, 5);
            },
            Qt::QueuedConnection);
}

void MainWindow::buildStatisticsElementModel()
{
    if (!featureSettings.value(QStringLiteral("ShowStatistics")).toBool() || !m_journals || !m_journals->pages())
        return;
    QStandardItemModel* model = m_journals->pages()->statisticsTreeModel();
    if (!model)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model->clear();
    model->setHorizontalHeaderLabels({tr("Тип устройства / Системный объект / Элемент замены"), QStringLiteral("ID"),
                                      QStringLiteral("Place"), QStringLiteral("Status"), QStringLiteral("Description"),
                                      QStringLiteral("ItemType")});
    auto row = [](const QString& text, const QVariant& id, const QString& kind, const QIcon& icon = QIcon(),
                  const QVariant& place = QVariant(), const QVariant& status = QVariant(),
                  const QString& description = QString()) {
        auto* first = new QStandardItem(icon, text);
        first->setCheckable(true);
        first->setEditable(false);
        QList<QStandardItem*> cells{first};
        for (const QString& cell : {id.toString(), place.toString(), status.toString(), description, kind}) {
            auto* item = new QStandardItem(cell);
            item->setEditable(false);
            cells << item;
        }
        return cells;
    };
    auto rowsOf = [this](const QString& sql, const QVariantList& values) {
        QList<QVariantList> rows;
        if (QSqlQuery* q = m_db->dbExec(sql, values)) {
            while (q->next()) {
                QVariantList r;
                for (int i = 0; i < q->record().count(); ++i)
                    r << q->value(i);
                rows << r;
            }
            delete q;
        }
        return rows;
    };
    const auto types = rowsOf(QStringLiteral("select se_type_id, se_type_desc, se_type_icon from tb_sys_element_types "
                                             "order by se_type_id"), {});
    for (const QVariantList& type : types) {
        QIcon icon;
        const QByteArray stored = type[2].toByteArray();
        if (!stored.isEmpty()) {
            QImage image;
            if (image.loadFromData(stored))
                icon = QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::IgnoreAspectRatio)));
        } else {
            icon = QIcon(DiagramItem(type[0].toInt()).image());
        }
        const QList<QStandardItem*> typeRow = row(type[1].toString(), type[0], QStringLiteral("0"), icon);
        model->appendRow(typeRow);
        const auto elements = rowsOf(QStringLiteral("select host_id, se_desc from tb_sys_elements where se_type_id = ?"),
                                     {type[0]});
        for (const QVariantList& element : elements) {
            const QList<QStandardItem*> elementRow = row(element[1].toString(), element[0], QStringLiteral("1"), icon);
            typeRow.first()->appendRow(elementRow);
            const auto modules = rowsOf(
                QStringLiteral("select re.re_id, t.re_type_desc, re.re_desc, re.place, re.status, re.status_desc from "
                               "tb_removable_elements re join tb_removable_element_types t on t.re_type_id = re.re_type_id "
                               "where re.host_id = ?"),
                {element[0]});
            for (const QVariantList& module : modules) {
                QString text = module[1].toString();
                if (!module[2].toString().isEmpty())
                    text += QStringLiteral(" / ") + module[2].toString();
                elementRow.first()->appendRow(
                    row(text, module[0], QStringLiteral("2"), QIcon(), module[3], module[4], module[5].toString()));
            }
        }
    }
    QTreeView* view = m_journals->pages()->form()->treeStatSE;
    if (view) {
        view->setModel(model);
        view->resizeColumnToContents(0);
        view->setColumnHidden(5, true);
    }
    QApplication::restoreOverrideCursor();
}

GeoItem* MainWindow::findGeoItem(int id) const
{
    if (id < 1)
        return nullptr;
    for (QGraphicsItem* item : m_scene->items(Qt::DescendingOrder))
        if (item->type() == GeoItem::Type && static_cast<GeoItem*>(item)->itemId == id)
            return static_cast<GeoItem*>(item);
    return nullptr;
}

// The scene item a tree row stands for: element rows of treeSE carry the host id in role 256, rows
// of treeSEGeo their kind in 256 and the host or area id in 257. Null for group rows and for rows
// whose item has left the scheme.
QGraphicsItem* MainWindow::treeRowSceneItem(QTreeWidgetItem* row, bool geoTree) const
{
    if (!row)
        return nullptr;
    if (!geoTree)
        return row->childCount() > 0 ? nullptr : findDiagramItem(row->data(0, Qt::UserRole).toInt());
    const int kind = row->data(0, Qt::UserRole).toInt();
    const int id = row->data(0, Qt::UserRole + 1).toInt();
    if (kind == DiagramItem::Type)
        return findDiagramItem(id);
    if (kind == GeoItem::Type)
        return findGeoItem(id);
    return nullptr;
}

void MainWindow::selectFromTree(QGraphicsItem* item, bool& guard)
{
    if (!item)
        return;
    guard = true;
    m_scene->clearSelection();
    item->setSelected(true);
    m_view->ensureVisible(item, 50, 50);
    guard = false;
}

void MainWindow::treeSE_CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    selectFromTree(treeRowSceneItem(current, false), m_elementTreeSelecting);
}

void MainWindow::treeSEGeo_CurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    selectFromTree(treeRowSceneItem(current, true), m_geoTreeSelecting);
}

void MainWindow::treeSE_ItemDoubleClicked(QTreeWidgetItem* row, int)
{
    if (QGraphicsItem* item = treeRowSceneItem(row, false))
        itemDoubleClicked(static_cast<DiagramItem*>(item));
}

void MainWindow::treeSEGeo_ItemDoubleClicked(QTreeWidgetItem* row, int)
{
    QGraphicsItem* item = treeRowSceneItem(row, true);
    if (item && item->type() == DiagramItem::Type)
        itemDoubleClicked(static_cast<DiagramItem*>(item));
}

// Element rows use the element menu the scene gives every element item; its commands act on the
// scene's selection, so the row's item becomes the selection first.
void MainWindow::showTreeContextMenu(QTreeWidget* tree, const QPoint& pos, bool geoTree)
{
    QGraphicsItem* item = treeRowSceneItem(tree->itemAt(pos), geoTree);
    if (!item)
        return;
    QMenu* menu = item->type() == GeoItem::Type ? static_cast<GeoItem*>(item)->contextMenu : m_elementMenu;
    if (!menu)
        return;
    m_scene->clearSelection();
    item->setSelected(true);
    menu->exec(tree->viewport()->mapToGlobal(pos));
}

void MainWindow::treeSE_CustomContextMenuRequested(const QPoint& pos)
{
    showTreeContextMenu(ui->treeSE, pos, false);
}

void MainWindow::treeSEGeo_CustomContextMenuRequested(const QPoint& pos)
{
    showTreeContextMenu(ui->treeSEGeo, pos, true);
}

void MainWindow::connectTreeSlots()
{
    ui->treeSE->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->treeSEGeo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->treeSE, &QTreeWidget::customContextMenuRequested, this, &MainWindow::treeSE_CustomContextMenuRequested);
    connect(ui->treeSEGeo, &QTreeWidget::customContextMenuRequested, this,
            &MainWindow::treeSEGeo_CustomContextMenuRequested);
    connect(ui->treeSE, &QTreeWidget::itemDoubleClicked, this, &MainWindow::treeSE_ItemDoubleClicked);
    connect(ui->treeSEGeo, &QTreeWidget::itemDoubleClicked, this, &MainWindow::treeSEGeo_ItemDoubleClicked);
    connect(ui->treeSE, &QTreeWidget::currentItemChanged, this, &MainWindow::treeSE_CurrentItemChanged,
            Qt::UniqueConnection);
    connect(ui->treeSEGeo, &QTreeWidget::currentItemChanged, this, &MainWindow::treeSEGeo_CurrentItemChanged,
            Qt::UniqueConnection);
    m_elementTreeSelecting = false;
    m_geoTreeSelecting = false;
    connectSchemeItemReports();
}

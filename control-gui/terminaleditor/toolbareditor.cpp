/*
 * Keeps no list of tiles: the visible child found just inside a cell's top left corner is the
 * cell's content, so geometry and visibility are the state, next to the drop marker. A press runs
 * a whole drag inside mousePressEvent; the receiving widget builds a new tile from the mime data
 * and the source then drops its hidden one. Slots count from 0 at the left, and a changed row is
 * announced by configChanged.
 */
#include "toolbareditor.h"

#include "toolbareditorbutton.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace {
constexpr int kCell = ToolbarEditorButton::kSize;
}

ToolbarEditor::ToolbarEditor(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setFixedSize(m_slotCount * kCell, kCell);
}

QRect ToolbarEditor::cellAt(const QPoint& pos) const
{
    // Integer division snaps to the grid: x = 170 gives 170 / 80 = 2, so the cell starts at 160.
    return QRect((pos.x() / kCell) * kCell, (pos.y() / kCell) * kCell, kCell, kCell);
}

bool ToolbarEditor::isOccupied(const QRect& cell) const
{
    // childAt passes over hidden children, so a tile hidden while it is dragged leaves its cell
    // free and can be dropped back there.
    QWidget* child = childAt(cell.topLeft() + QPoint(4, 4));
    return child && !child->isHidden();
}

bool ToolbarEditor::slotFree(int slot) const
{
    return slot >= 0 && slot < m_slotCount && !isOccupied(QRect(slot * kCell, 0, kCell, kCell));
}

bool ToolbarEditor::addButton(int slot, const QString& name, const QString& caption)
{
    if (!slotFree(slot))
        return false;
    auto* tile = new ToolbarEditorButton(name, caption, this);
    // A new tile lies at 0,0 of its parent; hidden, it does not count as the occupant of slot 0
    // when placeWidget checks the slot again.
    tile->hide();
    if (!placeWidget(slot, tile)) {
        delete tile;
        return false;
    }
    return true;
}

bool ToolbarEditor::placeWidget(int slot, QWidget* widget)
{
    if (!widget || !slotFree(slot))
        return false;
    widget->setParent(this);
    widget->setGeometry(slot * kCell, 0, kCell, kCell);
    // dragTile ends a finished move with close(), which frees the tile only through this
    // attribute; the widget must therefore come from new.
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->show();
    return true;
}

bool ToolbarEditor::removeButton(const QString& name)
{
    return ToolbarEditorButton::removeTile(this, name);
}

QWidget* ToolbarEditor::buttonAt(int slot) const
{
    if (slot < 0 || slot >= m_slotCount)
        return nullptr;
    return childAt(slot * kCell + 4, 4);
}

QString ToolbarEditor::toString() const
{
    // Free places keep their position: tiles a and b in slots 0 and 2 give "a,,b,,,,,".
    QStringList names;
    for (int slot = 0; slot < m_slotCount; ++slot) {
        QWidget* tile = buttonAt(slot);
        names << (tile && !tile->isHidden() ? tile->objectName() : QString());
    }
    return names.join(QLatin1Char(','));
}

void ToolbarEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QWidget* tile = childAt(event->pos());
    if (!tile)
        return;
    if (ToolbarEditorButton::dragTile(this, tile, event->pos()))
        emit configChanged();
    else
        update(cellAt(event->pos()));
}

void ToolbarEditor::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Qt::green, 1, Qt::DotLine));
    for (int slot = 0; slot < m_slotCount; ++slot)
        painter.drawRect(QRect(slot * kCell, 0, kCell, kCell).adjusted(1, 1, -2, -2));
    if (m_dropMarker.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(153, 180, 209));
        painter.drawRect(m_dropMarker.adjusted(1, 1, -2, -2));
    }
}

void ToolbarEditor::dragEnterEvent(QDragEnterEvent* event)
{
    ToolbarEditorButton::acceptTileDrag(event);
}

void ToolbarEditor::dragMoveEvent(QDragMoveEvent* event)
{
    const QRect cell = cellAt(event->pos());
    // Covers the old and the new cell, so one update erases the former marker and draws the next.
    const QRect dirty = m_dropMarker.united(cell);
    if (event->mimeData()->hasFormat(ToolbarEditorButton::mimeType()) && !isOccupied(cell)) {
        m_dropMarker = cell;
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        m_dropMarker = QRect();
        event->ignore();
    }
    update(dirty);
}

void ToolbarEditor::dragLeaveEvent(QDragLeaveEvent* event)
{
    const QRect old = m_dropMarker;
    m_dropMarker = QRect();
    update(old);
    event->accept();
}

void ToolbarEditor::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the marker is cleared here, before the refusals
    // can return.
    const QRect old = m_dropMarker;
    m_dropMarker = QRect();
    update(old);
    const QRect cell = cellAt(event->pos());
    QString name, caption;
    if (isOccupied(cell) || !ToolbarEditorButton::readMimeData(event->mimeData(), name, caption)) {
        event->ignore();
        return;
    }
    if (!addButton(event->pos().x() / kCell, name, caption)) {
        // Tells the source that nothing moved, upon which dragTile shows its tile again.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    update(cell);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit configChanged();
}

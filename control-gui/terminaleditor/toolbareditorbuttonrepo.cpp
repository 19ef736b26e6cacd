/*
 * Holds loose tiles in a flow layout and trades them through the drag format of
 * ToolbarEditorButton. A name occurs once at most, since addButton refuses one that a child
 * already bears.
 */
#include "toolbareditorbuttonrepo.h"

#include "gui/flowlayout.h"
#include "toolbareditorbutton.h"

#include <QDragEnterEvent>
#include <QMimeData>

ToolbarEditorButtonRepo::ToolbarEditorButtonRepo(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setLayout(new FlowLayout(nullptr, 0, 0, 0));
}

bool ToolbarEditorButtonRepo::addButton(const QString& name, const QString& caption)
{
    // Finds hidden children too: a tile dropped back on its own repository meets itself here, the
    // drop is refused and dragTile shows the original again.
    if (findChild<QWidget*>(name))
        return false;
    auto* tile = new ToolbarEditorButton(name, caption, this);
    layout()->addWidget(tile);
    // Lets the close() at the end of dragTile free the tile once another widget has taken it.
    tile->setAttribute(Qt::WA_DeleteOnClose);
    tile->show();
    return true;
}

bool ToolbarEditorButtonRepo::removeButton(const QString& name)
{
    return ToolbarEditorButton::removeTile(this, name);
}

void ToolbarEditorButtonRepo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flow was laid out before the tiles became visible, with every tile as an empty item.
    layout()->invalidate();
}

void ToolbarEditorButtonRepo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QWidget* tile = childAt(event->pos()))
        ToolbarEditorButton::dragTile(this, tile, event->pos());
}

void ToolbarEditorButtonRepo::dragEnterEvent(QDragEnterEvent* event)
{
    ToolbarEditorButton::acceptTileDrag(event);
}

void ToolbarEditorButtonRepo::dropEvent(QDropEvent* event)
{
    QString name, caption;
    if (!ToolbarEditorButton::readMimeData(event->mimeData(), name, caption)) {
        event->ignore();
        return;
    }
    if (addButton(name, caption)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        // Keeps exec in the source from reporting a move, which would make it close its tile.
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

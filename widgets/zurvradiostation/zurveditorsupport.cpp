/*
 * Gives a panel widget its editing behaviour: selecting, moving, resizing, a context menu and a
 * corner mark. Designer mode is the outer switch and turns the geometry mode on or off with it;
 * the geometry mode then decides what a press or drag does. Events arrive either from the widget's
 * own handlers, which call the handle functions, or through the event filter set by
 * takeContainerEvents(). A press stores the start point, moves change the widget at once, and the
 * release reports the change to the host.
 */
#include "zurveditorsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

// The widget is also the QObject parent, so this object lives no longer than the widget it edits.
ZURVEditorSupport::ZURVEditorSupport(QWidget *widget)
    : QObject(widget), m_widget(widget)
{
}

// Returns true only when the mode really changed, so a caller can tie its own follow-up work to
// that.
bool ZURVEditorSupport::setDesignerMode(bool on)
{
    if (on == m_designerMode || !m_widget)
        return false;
    m_designerMode = on;
    setInChangeGeometryMode(on);
    m_widget->setMouseTracking(on);
    if (on) {
        m_widget->setContextMenuPolicy(Qt::CustomContextMenu);
        // The widget is known here only as a QWidget, so the slot is named as text and looked up
        // at run time. Each widget class used with designer mode must declare
        // ShowContextMenu(QPoint) as a slot.
        connect(m_widget, SIGNAL(customContextMenuRequested(QPoint)), m_widget, SLOT(ShowContextMenu(QPoint)),
                Qt::UniqueConnection);
    } else {
        m_widget->setContextMenuPolicy(Qt::DefaultContextMenu);
        // With no receiver given, this removes every connection to the widget's signal, not just
        // the one made above.
        disconnect(m_widget, SIGNAL(customContextMenuRequested(QPoint)), nullptr, nullptr);
    }
    return true;
}

void ZURVEditorSupport::setInChangeGeometryMode(bool on)
{
    // Resize mode (2) is neither value: switching on from it goes back to move mode.
    if (m_changeGeometryMode == (on ? GeometryMove : GeometryOff) || !m_widget)
        return;
    m_changeGeometryMode = on ? GeometryMove : GeometryOff;
    // The arrow stays until the next hover picks a move or resize cursor. The repaint is needed
    // because the corner mark is drawn depending on this mode.
    m_widget->setCursor(Qt::ArrowCursor);
    m_widget->update();
}

bool ZURVEditorSupport::handleMousePress(QMouseEvent *event)
{
    if (!m_widget)
        return false;
    // Comes before the mode test, so in designer mode a press selects the widget even when
    // geometry editing is off.
    if (m_designerMode && !m_widget->property("selectedInDesigner").toBool())
        emit selected();
    if (m_changeGeometryMode == GeometryOff)
        return false;
    m_pressPos = event->localPos().toPoint();
    // A press at the widget's own (0,0) is a drag too: the flag, not the position, tells, so a
    // move begun at that pixel reaches the editor's geometryChanged() and is saved like any other.
    m_dragging = true;
    m_widget->raise();
    return true;
}

bool ZURVEditorSupport::handleMouseMove(QMouseEvent *event)
{
    if (m_changeGeometryMode == GeometryOff || !m_widget)
        return false;
    const QPoint local = event->localPos().toPoint();
    const QPoint parentPos = m_widget->mapToParent(local);
    if (event->buttons() & Qt::LeftButton) {
        m_widget->raise();
        if (m_changeGeometryMode == GeometryResize) {
            // Equals the pointer's position inside the widget, so the lower right corner follows
            // the pointer freely, off the grid.
            const QPoint size = parentPos - m_widget->pos();
            m_widget->resize(size.x(), size.y());
        } else {
            // Local coordinates travel with the widget: after it has moved 4 along with the
            // pointer, the offset is 0 again. The press point therefore stays fixed for the whole
            // drag.
            m_widget->move(snappedMovePosition(m_widget->pos(), local - m_pressPos));
        }
        return true;
    }
    // The mode is chosen only while no button is held, so a running drag can't flip between moving
    // and resizing as it crosses the corner zone.
    if (event->buttons() == Qt::NoButton) {
        m_changeGeometryMode = zoneMode(m_widget->geometry(), parentPos);
        m_widget->setCursor(m_changeGeometryMode == GeometryMove ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    }
    return true;
}

bool ZURVEditorSupport::handleMouseRelease(QMouseEvent *)
{
    if (m_changeGeometryMode == GeometryOff)
        return false;
    // The drag state is cleared before the signal goes out, so a receiver already sees it
    // finished. A press and release without movement is reported too.
    if (m_dragging) {
        m_dragging = false;
        m_pressPos = QPoint();
        if (m_designerMode)
            emit geometryChanged();
    }
    return true;
}

// The context is the translation context, normally the widget's class name, and the caller
// supplies the text of the delete entry.
void ZURVEditorSupport::showContextMenu(const QPoint &pos, const char *context, const char *deleteText)
{
    if (!m_designerMode || !m_widget)
        return;
    QPointer<QWidget> widget = m_widget;
    QMenu menu(widget);
    QAction *geometry = menu.addAction(QIcon(QStringLiteral(":/icons/resize.png")),
                                       QCoreApplication::translate(context, "&Изменить размеры и расположение"));
    geometry->setCheckable(true);
    geometry->setChecked(m_changeGeometryMode != GeometryOff);
    menu.addSeparator();
    QAction *remove = menu.addAction(QIcon(QStringLiteral(":/icons/delete.png")),
                                     QCoreApplication::translate(context, deleteText));
    menu.addSeparator();
    QAction *cut = menu.addAction(QIcon(QStringLiteral(":/icons/edit_cut.png")),
                                  QCoreApplication::translate(context, "&Вырезать"));
    QAction *copy = menu.addAction(QIcon(QStringLiteral(":/icons/edit_copy.png")),
                                   QCoreApplication::translate(context, "&Копировать"));

    // Blocks until the menu closes and returns null if it was dismissed. The position is in the
    // widget's coordinates and must be made global.
    QAction *chosen = menu.exec(widget->mapToGlobal(pos));
    if (!chosen || !widget)
        return;
    // A checkable action has already toggled itself by now, so isChecked() is the newly wanted
    // state. Removal is deferred, so the calling slot can return before the widget is destroyed.
    if (chosen == geometry)
        setInChangeGeometryMode(geometry->isChecked());
    else if (chosen == remove)
        widget->deleteLater();
    else if (chosen == cut)
        emit editorCutRequested();
    else if (chosen == copy)
        emit editorCopyRequested();
}

void ZURVEditorSupport::paintResizeCorner(QPainter &painter) const
{
    if (!m_designerMode || m_changeGeometryMode == GeometryOff || !m_widget)
        return;
    const QPixmap corner(QStringLiteral(":/icons/resize_corner.png"));
    if (corner.isNull())
        return;
    const QRect r = m_widget->rect();
    // right() and bottom() are the last pixels inside, so subtracting 15 places 16 pixels flush
    // with the corner: 84 to 99 in a widget 100 wide.
    painter.drawPixmap(QRect(r.right() - 15, r.bottom() - 15, 16, 16), corner);
}

// PE_Widget draws the style sheet's background and border, which a plain QWidget subclass does not
// paint by itself. Call it only during a paint event, as the painter opens on the widget.
void ZURVEditorSupport::paintStyledWidget() const
{
    if (!m_widget)
        return;
    QStyleOption option;
    option.initFrom(m_widget);
    QPainter painter(m_widget);
    m_widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_widget);
    paintResizeCorner(painter);
}

QPoint ZURVEditorSupport::snappedMovePosition(const QPoint &topLeft, const QPoint &offset)
{
    // Halves round away from zero: 6 becomes 8, and -2 becomes -4.
    auto snapOffset = [](int v) { return int(std::lround(v / 4.0)) * 4; };
    // Stops the widget at the parent's left and top edges; the right and bottom edges set no
    // limit.
    auto snapCoordinate = [](int v) { return v < 0 ? 0 : v - v % 4; };
    const QPoint moved = topLeft + QPoint(snapOffset(offset.x()), snapOffset(offset.y()));
    return QPoint(snapCoordinate(moved.x()), snapCoordinate(moved.y()));
}

// A pointer beyond the right or bottom edge gives a negative distance and still counts as near
// that edge.
quint8 ZURVEditorSupport::zoneMode(const QRect &geometry, const QPoint &parentPos)
{
    if (geometry.right() - parentPos.x() > 10 || geometry.bottom() - parentPos.y() > 10)
        return GeometryMove;
    return GeometryResize;
}

void ZURVEditorSupport::takeContainerEvents()
{
    if (m_widget)
        m_widget->installEventFilter(this);
}

// Returning true keeps the event from the widget. Mouse events are kept only when the handler used
// them, but a paint event is always replaced by the drawing here, so the widget's own paintEvent()
// does not run.
bool ZURVEditorSupport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return handleMousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return handleMouseRelease(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return handleMouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::Paint:
        paintStyledWidget();
        return true;
    default:
        return false;
    }
}

#ifndef ZURVEDITORSUPPORT_H
#define ZURVEDITORSUPPORT_H

#include "zurvradiostation_global.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class QMouseEvent;
class QPainter;
class QWidget;

// The panel editor convention shared by every editable panel widget: designer mode,
// change-geometry mode (0 off, 1 move, 2 resize), moving on a 4-pixel grid, resizing
// from an 11 x 11 pixel bottom-right corner, the four-entry editor menu and the resize
// corner image. The widget owns one instance, forwards its mouse events to it and
// re-emits its signals as its own (selected(), geometryChanged(), editorCopyRequested(),
// editorCutRequested()).
class ZURVRADIOSTATION_EXPORT ZURVEditorSupport : public QObject
{
    Q_OBJECT
public:
    enum GeometryMode : quint8 { GeometryOff = 0, GeometryMove = 1, GeometryResize = 2 };

    explicit ZURVEditorSupport(QWidget *widget);

    bool designerMode() const { return m_designerMode; }
    quint8 changeGeometryMode() const { return m_changeGeometryMode; }
    QPoint pressPos() const { return m_pressPos; }

    // Designer mode steps common to all widgets: stores the mode, enters or leaves move
    // mode, sets mouse tracking and the editor context menu (connected to the widget's
    // ShowContextMenu(QPoint) slot). Returns false when nothing changed; the widget then
    // does its own remaining steps only when true is returned.
    bool setDesignerMode(bool on);
    // Mode 1 when on, 0 when off; nothing when the mode already matches.
    void setInChangeGeometryMode(bool on);

    // Each returns true when the event was taken by the editor and must not reach the
    // widget's ordinary handling.
    bool handleMousePress(QMouseEvent *event);
    bool handleMouseMove(QMouseEvent *event);
    bool handleMouseRelease(QMouseEvent *event);

    // Runs the editor menu at the widget-local position (nothing outside designer mode).
    // Texts are translated in the given context (the widget's class name).
    void showContextMenu(const QPoint &pos, const char *translationContext, const char *deleteText);

    // Draws ":/icons/resize_corner.png" into the bottom-right 16 x 16 square while in
    // designer mode with a change-geometry mode.
    void paintResizeCorner(QPainter &painter) const;
    // The whole paint event of a plain container widget: the widget primitive, so that the
    // style sheet's frame applies, then the resize corner.
    void paintStyledWidget() const;

    // Top-left corner of a widget at topLeft after dragging by offset: the offset rounded
    // per axis to a multiple of 4, positive coordinates lowered to a multiple of 4 and
    // negative ones set to 0.
    static QPoint snappedMovePosition(const QPoint &topLeft, const QPoint &offset);
    // Mode for a pointer at parentPos over a widget with the given geometry: 2 in the
    // 11 x 11 bottom-right corner, 1 elsewhere.
    static quint8 zoneMode(const QRect &geometry, const QPoint &parentPos);

    // For plain container widgets (the radio stations): takes the widget's mouse events
    // through the handlers above and paints it with paintStyledWidget(), so the widget
    // needs no event handlers of its own for them.
    void takeContainerEvents();

signals:
    void selected();
    void geometryChanged();
    void editorCopyRequested();
    void editorCutRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    bool m_designerMode = false;
    quint8 m_changeGeometryMode = GeometryOff;
    QPoint m_pressPos;
    bool m_dragging = false;
};

#endif // ZURVEDITORSUPPORT_H

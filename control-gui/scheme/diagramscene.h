/*
 * Declares the scene that holds the editing state and gathers the items' signals, so that a
 * listener can connect to the scene once instead of to each item. Items enter through
 * addSchemeItem, createDiagramItem or the mouse handlers, and their signals then leave again as
 * signals of the scene. The static helpers serve the item classes, which call them from their own
 * event handlers.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPointF>

class Arrow;
class CP3MonitoringClient;
class DiagramItem;
class DiagramTextItem;
class GeoItem;
class QGraphicsLineItem;
class QMenu;

// The scheme scene: dot grid, editing modes, item wiring and relayed item signals.
class DiagramScene : public QGraphicsScene
{
    Q_OBJECT
public:
    // Decides what a left press does: 1 places an area, 2 places a text, 3 starts a link, and 0
    // leaves the press to the base class.
    enum Mode { PointerMode = 0, GeoAreaMode = 1, TextMode = 2, LinkMode = 3 };
    enum DiagramItemType { ElementItem = 1 };

    // The menus are kept as plain pointers and not deleted here, so they must outlive the scene.
    // With a null sceneMenu, a right-click on empty ground just records its position.
    DiagramScene(QMenu* sceneMenu, QMenu* elementMenu, QMenu* geoAreaMenu, QMenu* textMenu, QMenu* linkMenu,
                 QObject* parent = nullptr);

    // Accepts null and does nothing then. May be called again for an item already in the scene.
    void addSchemeItem(QGraphicsItem* item);
    // The scene owns the returned item.
    DiagramItem* createDiagramItem(int elementType, const QString& title, int hostId, const QString& address);
    // Without an item, the setting goes to everything in the scene; fixed items stay immovable
    // either way.
    void setItemsMovable(bool movable, QGraphicsItem* item = nullptr);
    bool itemsMovable() const { return movable; }
    void setLinksVisible(bool visible);
    void setLineColor(const QColor& color);
    void setTextColor(const QColor& color);
    void setFont(const QFont& font);
    void setItemColor(const QColor& color) { itemColor = color; }
    QColor lineColor() const { return m_lineColor; }
    QColor textColor() const { return m_textColor; }
    QFont font() const { return m_font; }
    Mode mode() const { return m_mode; }
    QPointF lastContextPosition() const { return lastContextPos; }
    static bool isFixedSchemeItem(const QGraphicsItem* item);
    // Helpers the items share: grid snapping of a drag with the left button alone (step gridSize / divisor),
    // the area an item is dropped on (topmost colliding, none of its descendants), a move into an
    // area or to the top level that keeps the item's place, and the item menu at the click.
    static QVariant snapDraggedPosition(const QGraphicsItem* item, const QVariant& proposed, int divisor);
    static GeoItem* dropArea(QGraphicsItem* item);
    static void moveKeepingPlace(QGraphicsItem* item, QGraphicsItem* newParent);
    static void popUpItemMenu(QGraphicsItem* item, QMenu* menu, const QPoint& screenPos);

    // Spacing of the dots and base of the snapping step, in scene units. Must stay above 0,
    // because drawing the background divides by it.
    int gridSize = 24;
    // The main window's collector client; not owned.
    CP3MonitoringClient* monitoringClient = nullptr;

public slots:
    // The scene does not return to PointerMode by itself after an insertion; whoever handles
    // itemInserted or arrowCreated has to call this.
    void setMode(DiagramScene::Mode mode) { m_mode = mode; }
    void setItemType(DiagramScene::DiagramItemType type) { itemType = type; }
    void editorLostFocus(DiagramTextItem* item);

signals:
    void itemCreated(DiagramItem* item);
    // For texts and areas placed with the mouse, already at their final position. Elements are
    // announced by itemCreated and links by arrowCreated.
    void itemInserted(QGraphicsItem* item);
    void arrowCreated(Arrow* arrow);
    void itemDoubleClicked(DiagramItem* item);
    // Relayed from elements, texts and areas; arrows are not connected to it.
    void itemSchemeParamChange(QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, QVariant value);
    void itemPositionHasChanged(DiagramItem* item);
    void itemPositionHasChanged(DiagramTextItem* item);
    void itemPositionHasChanged(GeoItem* item);
    void itemParentHasChanged(DiagramItem* item);
    void itemParentHasChanged(DiagramTextItem* item);
    void itemParentHasChanged(GeoItem* item);
    void itemSizeHasChanged(GeoItem* item);
    void itemSelectedHasChanged(DiagramItem* item);
    void itemSelectedHasChanged(DiagramTextItem* item);
    void itemSelectedHasChanged(GeoItem* item);
    void itemToolTipHasChanged(DiagramItem* item);
    void itemTechStatusChanged(DiagramItem* item);
    void itemRemoteAddressChanged(DiagramItem* item);
    void itemRemoteNetworkStatus(DiagramItem* item, QString mac, QString name);
    // Arrives through a queued connection, so the item's state may have moved on since it was
    // emitted. The same holds for itemMonitoringCheckRequired.
    void itemUIConfigDetailsRequired(DiagramItem* item, uint version);
    void itemMonitoringCheckRequired(DiagramItem* item);
    // The terminal link of an operator position's item.
    void itemUpdaterConnected(DiagramItem* item);
    void itemUpdaterDisconnected(DiagramItem* item, bool ping_timeout);
    void itemUpdaterReceivedVersionInfo(DiagramItem* item);
    void itemUpdaterError(DiagramItem* item, uint error, QString description);
    void onSceneClick();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    void wireElement(DiagramItem* item);

    // Last value given to setItemsMovable; items added later take it over.
    bool movable = false;
    bool linksVisible = false;
    QMenu* sceneMenu;
    QMenu* elementMenu;
    QMenu* geoAreaMenu;
    QMenu* textMenu;
    QMenu* linkMenu;
    // Scene position of the last right-button release; (0, 0) also means there has been none.
    QPointF lastContextPos;
    DiagramItemType itemType = ElementItem;
    Mode m_mode = PointerMode;
    QColor m_textColor = Qt::black;
    QColor itemColor = Qt::white;
    QColor m_lineColor = Qt::gray;
    QFont m_font;
    // The provisional line of a link being drawn, null when none is in progress.
    QGraphicsLineItem* linkLine = nullptr;
};

#pragma once

#include <QGraphicsRectItem>
#include <QObject>
#include <QVariant>

class GeoItemCorner;
class GeoItemTitle;
class QMenu;
class QTimer;

// A rectangular geo area of the scheme that holds elements, texts and other areas.
class GeoItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    enum { Type = UserType + 16 };

    explicit GeoItem(QGraphicsItem* parent = nullptr, int width = 0, int height = 0, QMenu* menu = nullptr);

    int type() const override { return Type; }

    void setContextMenu(QMenu* menu) { contextMenu = menu; }
    // 0 takes one more than the largest id among the areas of the scene.
    void setItemId(int id);
    void placeCorners();
    void showCorners();
    void removeCorners();
    bool isCornerSelected() const;
    GeoItemTitle* titleItem() const { return title; }

    GeoItemCorner* corners[4] = {nullptr, nullptr, nullptr, nullptr};
    int width = 0;
    int height = 0;
    int rectX = 0;
    int rectY = 0;
    int anchorX = 0;
    int anchorY = 0;
    int reserved = 0;
    int itemId = 0;
    int parentId = 0;
    QMenu* contextMenu = nullptr;

signals:
    void itemSchemeParamChange(QGraphicsItem* item, QGraphicsItem::GraphicsItemChange change, QVariant value);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    bool movedByMouse = false;
    QTimer* titleTimer = nullptr;
    GeoItemTitle* title = nullptr;
};

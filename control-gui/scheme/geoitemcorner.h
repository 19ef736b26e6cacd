#pragma once

#include <QGraphicsRectItem>
#include <QObject>

class GeoItem;

// One of the four resize handles of a selected geo area.
class GeoItemCorner : public QObject, public QGraphicsRectItem
{
    Q_OBJECT
public:
    enum { Type = UserType + 18 };

    GeoItemCorner(GeoItem* area, int kind);

    int type() const override { return Type; }
    int cornerKind;
    double grabOffsetX = 0;
    double grabOffsetY = 0;

signals:
    void itemSizeHasChanged(GeoItem* item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    GeoItem* area() const;
};

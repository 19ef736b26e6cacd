#pragma once

#include "diagramtextitem.h"

// Title of a geo area: stays the area's child when dragged and reports every step.
class GeoItemTitle : public DiagramTextItem
{
    Q_OBJECT
public:
    enum { Type = UserType + 17 };

    explicit GeoItemTitle(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

/*
 * Sets the strength at each draw: 0 for a selected item, otherwise 0.7.
 */
#include "coloreffect.h"

#include <QGraphicsItem>

ColorEffect::ColorEffect(QGraphicsItem* item_)
    : QGraphicsColorizeEffect(nullptr), item(item_)
{
}

void ColorEffect::draw(QPainter* painter)
{
    setStrength(item && item->isSelected() ? 0.0 : 0.7);
    QGraphicsColorizeEffect::draw(painter);
}

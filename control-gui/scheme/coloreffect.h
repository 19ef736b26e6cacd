#pragma once

#include <QGraphicsColorizeEffect>

// Colours an element item in trouble; a selected item shows its own colours.
class ColorEffect : public QGraphicsColorizeEffect
{
    Q_OBJECT
public:
    explicit ColorEffect(QGraphicsItem* item = nullptr);

    QGraphicsItem* item;

protected:
    void draw(QPainter* painter) override;
};

#pragma once

#include <QGraphicsScene>

// The scene of the statistics tab's histogram.
class StatisticScene : public QGraphicsScene
{
    Q_OBJECT
public:
    StatisticScene() = default;
};

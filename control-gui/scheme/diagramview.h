#pragma once

#include <QGraphicsView>

// The scheme's view: Ctrl + wheel zooms in 10 % steps between about 20 % and 160 %; the wheel never scrolls.
class DiagramView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit DiagramView(QGraphicsScene* scene, QWidget* parent = nullptr);

signals:
    void scaleChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
};

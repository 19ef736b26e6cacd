#pragma once

#include <QGraphicsTextItem>

// A graphics text item whose whole text keeps one block alignment and takes the natural
// width of its longest line; a right-aligned item keeps its right edge while the text changes.
class DiagramAlignableTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    enum { Type = UserType + 1 };

    explicit DiagramAlignableTextItem(QGraphicsItem* parent = nullptr);
    DiagramAlignableTextItem(const QString& text, QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment getAlignment() const { return alignment; }

    Qt::Alignment alignment = Qt::AlignCenter;
    bool editable = false;

signals:
    void geometryUpdated();
    void lostFocus(DiagramAlignableTextItem* item);
    void selectedChange(QGraphicsItem* item);

public slots:
    void updateGeometry(int from, int charsRemoved, int charsAdded);
    void updateGeometry();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void init();

    bool updating = false;
};

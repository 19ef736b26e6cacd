#pragma once

#include <QSlider>

// A slider that paints its own scale (value / 10 at every multiple of 10), an optional caption
// beside the groove and a red zone for values above 0 dB; a left click beside the handle jumps there.
class TextSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TextSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit TextSlider(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    int handleThickness() const { return m_handleThickness; }

    // Pixel position of a value along the slider, as painting places labels and the red zone.
    int valuePosition(int value) const;
    // Value a left click at a position outside the handle jumps to (before the range clamp).
    int valueAtPosition(const QPoint& position) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect handleRect() const;

    int m_handleThickness = 40;
    QString m_text;
};

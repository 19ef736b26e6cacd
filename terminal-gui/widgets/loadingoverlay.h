#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// Translucent picture over the whole main window while the panel is loading; clicks pass through.
class LoadingOverlay : public QWidget
{
    Q_OBJECT
public:
    LoadingOverlay(const QString& text, const QColor& color, const QString& picture, QWidget* parent);

    QString text;
    QColor color;
    QPixmap pixmap;
    int size = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

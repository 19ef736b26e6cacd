#pragma once

#include <QColor>
#include <QWidget>

// Translucent notice over the whole main window while the position is left unattended; clicks
// pass through to the panel.
class UnattendedOverlay : public QWidget
{
    Q_OBJECT
public:
    UnattendedOverlay(const QString& text, const QColor& color, QWidget* parent);

    QString text;
    QColor color;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#include "gui/clickablelabel.h"

ClickableLabel::ClickableLabel(QWidget* parent, Qt::WindowFlags f) : QLabel(parent, f) {}

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent, Qt::WindowFlags f) : QLabel(text, parent, f) {}

void ClickableLabel::mousePressEvent(QMouseEvent*)
{
    // Replaces the label's own press handling (text selection, links).
    emit clicked();
}

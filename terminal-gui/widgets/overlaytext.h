#pragma once

class QColor;
class QPainter;
class QRect;
class QString;

// The overlays' notice: 92 px bold white text, then the same text in its colour shifted by 3 px.
void drawOverlayText(QPainter& painter, const QRect& rect, const QString& text, const QColor& color);

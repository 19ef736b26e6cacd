#include "zurvradiobuttonrx.h"

#include <QPainter>
#include <QPixmap>

ZURVRadioButtonRx::ZURVRadioButtonRx(QWidget *parent)
    : ZURVRadioButtonBase(parent)
{
    setProperty("radioRX", true);
}

void ZURVRadioButtonRx::paintEvent(QPaintEvent *event)
{
    ZURVRadioButtonBase::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const int c = h / 2;
    const int shift = pressedShift() ? 1 : 0;
    const bool inMux = logicState() == ZURV::LogicM;
    const QString white = inMux ? QStringLiteral("-white") : QString();

    if (radioToTel || radioToTelSingle)
        drawIcon(painter, QRect(QPoint(3, c - 8), QPoint(18, c + 7)).translated(shift, shift),
                 QStringLiteral(":/icons/radiotel%1.png").arg(white));

    if (priority() > 0) {
        // A quarter disc in the bottom-left corner.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (inMux && !flashPhase()) {
            painter.setPen(QColor(255, 255, 255));
            painter.setBrush(QColor(240, 240, 240));
        } else {
            painter.setPen(QColor(92, 89, 89));
            painter.setBrush(QColor(143, 141, 142));
        }
        painter.drawPie(QRect(QPoint(-5, h - 12), QPoint(10, h + 3)).translated(shift, shift), 0, 90 * 16);
        painter.restore();
    }

    if (selfListening && inMux)
        drawIcon(painter, QRect(QPoint(w - 35, 4), QPoint(w - 22, 17)).translated(shift, shift),
                 QStringLiteral(":/icons/media_speaker-white.png"));
}

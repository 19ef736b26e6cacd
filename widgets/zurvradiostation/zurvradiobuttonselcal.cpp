/*
 * Announces the selcal state and draws the what's-this text over the base painting, fitting the
 * font to the button's height anew at each paint.
 */
#include "zurvradiobuttonselcal.h"

#include <QFontMetrics>
#include <QPainter>

ZURVRadioButtonSelcal::ZURVRadioButtonSelcal(QWidget *parent)
    : ZURVSelcalSubButton(parent)
{
}

void ZURVRadioButtonSelcal::setSelcalOn(bool on)
{
    ZURVSelcalSubButton::setSelcalOn(on);
    // Emitted on each call, even when the value stays the same.
    emit selcalSwitched(on);
}

void ZURVRadioButtonSelcal::paintEvent(QPaintEvent *event)
{
    ZURVSelcalSubButton::paintEvent(event);
    const QString text = whatsThis();
    const int w = width();
    const int h = height();
    if (text.isEmpty() || h < 2)
        return;

    // Grow, then shrink, the font one step at a time until the word fills the height.
    QFont font = this->font();
    // A QFont is sized in pixels or in points and returns -1 for pixelSize() in the latter case,
    // so both helpers keep to the unit in use.
    const bool pixels = font.pixelSize() > 0;
    auto size = [&] { return pixels ? font.pixelSize() : font.pointSize(); };
    auto setSize = [&](int s) { pixels ? font.setPixelSize(s) : font.setPointSize(s); };
    const QRect area(QPoint(0, 0), QPoint(w - 1, h - 1));
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    auto textHeight = [&] { return QFontMetrics(font).boundingRect(area, flags, text).height(); };
    if (size() <= 0)
        setSize(1);
    const int limit = h * 4; // no font needs to be taller than this to fill h
    // At height 40 the font grows until the text is at least 39 high; if that overshoots, the
    // second loop steps back until it is at most 39 or the size is 1.
    while (textHeight() < h - 1 && size() < limit)
        setSize(size() + 1);
    while (textHeight() > h - 1 && size() > 1)
        setSize(size() - 1);

    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(selcalOn() || addressStatus == 1 ? Qt::white : Qt::black);
    painter.drawText(pressedShift() ? area.translated(1, 1) : area, flags, text);
}

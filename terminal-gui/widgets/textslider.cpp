/*
 * Paints a slider in layers (groove, scale labels, caption, handle, red zone) and lets a left
 * click beside the handle set the value directly. The style supplies the groove and handle
 * geometry, while valuePosition() maps values to pixels for the labels and the zone. paintEvent()
 * stores the handle thickness that valuePosition() uses on a vertical slider, so positions asked
 * for before the first paint rest on the default of 40.
 */
#include "widgets/textslider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// The stops at 0.4999 and 0.5 almost coincide, so the colour jumps halfway instead of blending and
// leaves two bands with a hard edge.
QLinearGradient boostGradient(const QPointF& from, const QPointF& to)
{
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, QColor(247, 43, 43));
    gradient.setColorAt(0.4999, QColor(235, 27, 27));
    gradient.setColorAt(0.5, QColor(218, 24, 24));
    gradient.setColorAt(1, QColor(203, 39, 39));
    return gradient;
}

} // namespace

TextSlider::TextSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent)
{
}

TextSlider::TextSlider(QWidget* parent)
    : QSlider(parent)
{
}

void TextSlider::setText(const QString& text)
{
    m_text = text;
    update();
}

QRect TextSlider::handleRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

// On a vertical slider the minimum lies at the bottom and the travel is the height less the handle
// thickness. With height 200, thickness 40 and range -80 to 20, value 0 gives 200 - 160 * 0.8 -
// 13.33 = 58.67, rounded to 59, less 1 is 58.
int TextSlider::valuePosition(int value) const
{
    if (orientation() == Qt::Horizontal)
        return QStyle::sliderPositionFromValue(minimum(), maximum(), value, width(), false);
    const double h = height();
    const double t = m_handleThickness;
    const int span = maximum() - minimum();
    const double x = h - (span == 0 ? 0.0 : (h - t) * double(value - minimum()) / span) - t / 3;
    return qRound(x) - 1;
}

int TextSlider::valueAtPosition(const QPoint& position) const
{
    if (orientation() == Qt::Horizontal)
        return QStyle::sliderValueFromPosition(minimum(), maximum(), position.x(), width(), false);
    const double span = maximum() - minimum();
    // An empty range or a zero height would put a zero into a divisor below.
    if (span == 0 || height() == 0)
        return minimum();
    // For height 200 and range -80 to 20, y = 100 gives 20 - 100 / 2 + 1 = -29; y = 0 gives 21,
    // which setValue() clamps to 20.
    return qRound(maximum() - position.y() / (height() / span)) + 1;
}

void TextSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool vertical = orientation() == Qt::Vertical;
    // Must be stored before the labels and the red zone call valuePosition(), which reads it.
    m_handleThickness = vertical ? handle.width() : handle.height();

    QStyleOptionSlider groove = option;
    groove.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &groove, &painter, this);

    if (vertical && tickPosition() != QSlider::NoTicks) {
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(75);
        font.setStyle(QFont::StyleNormal);
        font.setStrikeOut(false);
        font.setUnderline(false);
        painter.setFont(font);
        // The theme's text colour: a fixed black vanishes on the dark themes.
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect probe = painter.boundingRect(rect(), 0, QString::number(-8));
        const int labelHeight = probe.height();
        const int labelWidth = probe.width();
        const int t = m_handleThickness;
        for (int v = minimum(); v <= maximum(); v += 10) {
            if (v % 10 != 0)
                continue;
            // The end labels are placed from the widget's edges and the handle thickness; those
            // between them end at valuePosition().
            int top;
            if (v == minimum())
                top = (height() - 1) - t / 2 - labelHeight / 3;
            else if (v == maximum())
                top = t / 2 - labelHeight / 2 - 2;
            else
                top = valuePosition(v) - labelHeight;
            painter.drawText(QRect(0, top, labelWidth, labelHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(v / 10));
            if (v > maximum() - 10)
                break; // no overflow past INT_MAX
        }
    }

    if (!m_text.isEmpty()) {
        QString spread;
        for (const QChar c : m_text)
            spread += vertical ? QString(c) + QStringLiteral("\n\n") : QString(c) + QStringLiteral("  ");
        // Drops the separator after the last character, which would otherwise shift the aligned
        // caption.
        spread = spread.trimmed();
        if (vertical)
            painter.drawText(QRect(0, 0, width() - 4, height()), Qt::AlignRight | Qt::AlignVCenter, spread);
        else
            painter.drawText(QRect(0, 0, width(), height() - 4), Qt::AlignHCenter | Qt::AlignBottom, spread);
    }

    QStyleOptionSlider handleOnly = option;
    handleOnly.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &handleOnly, &painter, this);

    if (!isEnabled() || minimum() >= 0 || value() <= 0)
        return;
    const QRect grooveRect = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    if (vertical) {
        // With height 200, thickness 40 and range -80 to 20, value 1 lies at 56; a handle ending
        // at 40 leaves rows 41 to 56 to fill, as both corners of a QRect built from points are
        // inclusive.
        const int p = valuePosition(1);
        if (handle.bottom() < p) {
            const QRect zone(QPoint(grooveRect.left() + 1, handle.bottom() + 1), QPoint(grooveRect.right() - 1, p));
            painter.fillRect(zone, boostGradient(QPointF(grooveRect.left(), 0), QPointF(grooveRect.right(), 0)));
        }
    } else {
        const int p = valuePosition(0);
        if (p < handle.left()) {
            const QRect zone(QPoint(p + 1, grooveRect.top() + 1), QPoint(handle.left() - 1, grooveRect.bottom() - 1));
            painter.fillRect(zone, boostGradient(QPointF(0, grooveRect.top()), QPointF(0, grooveRect.bottom())));
        }
    }
}

void TextSlider::mousePressEvent(QMouseEvent* event)
{
    const QPoint position(qRound(event->localPos().x()), qRound(event->localPos().y()));
    // The jump comes first, so QSlider handles the press with the new value already set.
    if (event->button() == Qt::LeftButton && !handleRect().contains(position))
        setValue(valueAtPosition(position));
    QSlider::mousePressEvent(event);
}

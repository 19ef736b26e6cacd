/*
 * Builds a two-state switch from a painted frame, a fill, a knob and two labels. A left press
 * flips the value at once and starts two animations, one on the knob's position and one on the
 * fill's size; the labels and valueChanged follow when the knob arrives. setValue and resizing
 * place the parts directly, without a slide and without the signal.
 */
#include "widgets/switchbutton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

// Stops are pairs of a position from 0 to 1 along the line and a colour; the points are in pixels
// of the widget painted.
QLinearGradient gradient(QPointF from, QPointF to, std::initializer_list<QGradientStop> stops)
{
    QLinearGradient g(from, to);
    for (const QGradientStop& stop : stops)
        g.setColorAt(stop.first, stop.second);
    return g;
}

// Keeps reduced corner radii from going negative: for inner radius r - 5, a radius of 12 gives 7,
// while the square style's 0 gives 0 instead of -5.
int atLeastZero(int r)
{
    return r < 0 ? 0 : r;
}

} // namespace

// Style 0 makes square corners and a square knob, any other value round ones. If only the on text
// is given, it serves both states; if only the off text is given, the on state stays blank.
SwitchButton::SwitchButton(QWidget* parent, const QString& onText, const QString& offText, int style)
    : QWidget(parent)
    , m_onText(onText)
    , m_offText(offText.isEmpty() && !onText.isEmpty() ? onText : offText)
    , m_style(style)
{
    m_frameGradient = gradient({35, 30}, {35, 0}, {{0, QColor(210, 210, 210)}, {0.25, QColor(255, 255, 255)},
                                                   {0.82, QColor(255, 255, 255)}, {1, QColor(210, 210, 210)}});
    m_trackGradient = gradient({50, 30}, {35, 0}, {{0, QColor(230, 230, 230)}, {0.25, QColor(255, 255, 255)},
                                                   {0.82, QColor(255, 255, 255)}, {1, QColor(230, 230, 230)}});
    m_disabledTrackGradient = gradient({50, 30}, {35, 0},
                                       {{0, QColor(200, 200, 200)}, {0.25, QColor(230, 230, 230)},
                                        {0.82, QColor(230, 230, 230)}, {1, QColor(200, 200, 200)}});
    m_radius = m_style == 0 ? 0 : 12;

    // Creation order is stacking order: the fill covers the off text, the on text lies on the
    // fill, and the knob slides above them all.
    m_labelOff = new QLabel(this);
    m_background = new SwitchBackground(this, m_style == 0);
    m_labelOn = new QLabel(this);
    m_circle = new SwitchCircle(this, m_style == 0);
    m_circleAnimation = new QPropertyAnimation(this);
    m_circleAnimation->setTargetObject(m_circle);
    m_circleAnimation->setPropertyName("pos");
    m_backgroundAnimation = new QPropertyAnimation(this);
    m_backgroundAnimation->setTargetObject(m_background);
    m_backgroundAnimation->setPropertyName("size");
    // Only the knob's animation is connected, so a completed slide reports once although two
    // animations run.
    connect(m_circleAnimation, &QPropertyAnimation::finished, this, &SwitchButton::animation_finished);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(45, 24);

    m_labelOff->setText(m_offText);
    m_labelOn->setText(m_onText);
    for (QLabel* label : {m_labelOff, m_labelOn}) {
        label->setGeometry(rect());
        label->setAlignment(Qt::AlignCenter);
    }
    m_labelOff->setStyleSheet(QStringLiteral("color: rgb(120, 120, 120); font-weight: bold;"));
    m_labelOn->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); font-weight: bold;"));

    const int d = height() - 4;
    m_background->resize(d, d);
    m_background->move(2, 2);
    m_circle->move(2, 2);
    showLabelsForValue();
}

SwitchButton::~SwitchButton()
{
    // Animations first: they point at the children.
    delete m_circleAnimation;
    delete m_backgroundAnimation;
    delete m_circle;
    delete m_labelOn;
    delete m_background;
    delete m_labelOff;
}

// Paints nested layers, each inset by one more pixel, so the rim of each stays visible around the
// next. At 45 x 24 they measure 45 x 24, 43 x 22, 41 x 20 and 39 x 18.
void SwitchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    const int r = m_radius;
    p.setBrush(m_borderColor);
    p.drawRoundedRect(QRect(0, 0, w, h), r, r);
    p.setBrush(m_frameGradient);
    p.drawRoundedRect(QRect(1, 1, w - 2, h - 2), atLeastZero(r - 2), atLeastZero(r - 2));
    p.setBrush(QColor(210, 210, 210));
    p.drawRoundedRect(QRect(2, 2, w - 4, h - 4), atLeastZero(r - 2), atLeastZero(r - 2));
    p.setBrush(m_enabled ? m_trackGradient : m_disabledTrackGradient);
    p.drawRoundedRect(QRect(3, 3, w - 6, h - 6), atLeastZero(r - 5), atLeastZero(r - 5));
}

// The knob must get its new size before placeForValue runs, because the on position is worked out
// from the knob's width.
void SwitchButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int d = height() - 4;
    m_background->setFixedHeight(d);
    m_circle->setFixedSize(d, d);
    m_labelOff->setGeometry(rect());
    m_labelOn->setGeometry(rect());
    placeForValue();
}

// Puts knob and fill at their resting places, 2 px inside the frame. At 45 x 24, d is 20: off
// means the knob at x = 2 and a fill of 20 x 20, on means the knob at x = 45 - 20 - 2 = 23 and a
// fill of 41 x 20.
void SwitchButton::placeForValue()
{
    const int d = height() - 4;
    if (m_value) {
        m_circle->move(width() - m_circle->width() - 2, 2);
        m_background->resize(width() - 4, d);
    } else {
        m_circle->move(2, 2);
        m_background->resize(d, d);
    }
}

void SwitchButton::showLabelsForValue()
{
    m_labelOn->setVisible(m_value);
    m_labelOff->setVisible(!m_value);
}

void SwitchButton::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return;
    // Stopping a slide midway does not emit finished, so two quick presses from off report only
    // the last state, false, once.
    m_circleAnimation->stop();
    m_backgroundAnimation->stop();
    m_circleAnimation->setDuration(m_duration);
    m_backgroundAnimation->setDuration(m_duration);

    const int d = height() - 4;
    const QPoint left(2, 2);
    const QPoint right(width() - m_circle->width() - 2, 2);
    const QSize narrow(d, d);
    const QSize wide(width() - 4, d);
    // A slide starts from its end position, also when it interrupts a running one.
    m_circleAnimation->setStartValue(m_value ? right : left);
    m_circleAnimation->setEndValue(m_value ? left : right);
    m_backgroundAnimation->setStartValue(m_value ? wide : narrow);
    m_backgroundAnimation->setEndValue(m_value ? narrow : wide);
    m_circleAnimation->start();
    m_backgroundAnimation->start();
    // Flipped last, since the start and end values above are chosen from the old state. From here
    // value() gives the new state, while the labels keep the old one until the slide ends.
    m_value = !m_value;
}

void SwitchButton::animation_finished()
{
    showLabelsForValue();
    emit valueChanged(m_value);
}

// Changes the state without emitting valueChanged, so a caller can set it from a valueChanged
// handler without a loop. An equal value returns early and touches nothing.
void SwitchButton::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    placeForValue();
    showLabelsForValue();
    // Passes the unchanged flag again, which makes the frame, the fill and the knob repaint.
    setSwitchEnabled(m_enabled);
}

// The flag is kept in three places: here for the track's colours and the press check, and in the
// fill and the knob for their own colours. Going through this method keeps them in step; calling
// setEnabled alone would leave the looks as they were.
void SwitchButton::setSwitchEnabled(bool enabled)
{
    m_enabled = enabled;
    m_background->setEnabledLook(enabled);
    m_circle->setEnabledLook(enabled);
    setEnabled(enabled);
    update();
}

// Uses the same 12 px base radius as the round frame; painting takes 2 off for the rim and 4 for
// the inside, giving 10 and 8. Square corners stay at 0.
SwitchButton::SwitchBackground::SwitchBackground(QWidget* parent, bool square)
    : QWidget(parent)
    , m_square(square)
    , m_radius(square ? 0 : 12)
{
    m_green = gradient({0, 25}, {70, 0}, {{0, QColor(154, 194, 50)}, {0.25, QColor(154, 210, 50)},
                                          {0.95, QColor(154, 194, 50)}});
    m_grey = gradient({0, 25}, {70, 0}, {{0, QColor(190, 190, 190)}, {0.25, QColor(230, 230, 230)},
                                         {0.95, QColor(190, 190, 190)}});
    // Leaves 2 px free above and below within the parent; the width is left open, because the
    // slide animates it.
    setFixedHeight(parent ? parent->height() - 4 : 20);
}

void SwitchButton::SwitchBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    p.setBrush(m_enabledLook ? QColor(154, 190, 50) : QColor(150, 150, 150));
    p.drawRoundedRect(QRect(0, 0, w, h), atLeastZero(m_radius - 2), atLeastZero(m_radius - 2));
    p.setBrush(m_enabledLook ? m_green : m_grey);
    p.drawRoundedRect(QRect(1, 1, w - 2, h - 2), atLeastZero(m_radius - 4), atLeastZero(m_radius - 4));
}

// The side follows the parent's height less 4 px, or is 20 without a parent. For a side of 20 the
// radial gradient is centred at (10, 10) and stays white up to 0.6 * 12 = 7.2 px, then darkens
// outwards.
SwitchButton::SwitchCircle::SwitchCircle(QWidget* parent, bool square)
    : QWidget(parent)
    , m_square(square)
{
    const int side = parent ? parent->height() - 4 : 20;
    setFixedSize(side, side);
    m_radial = QRadialGradient(side / 2, side / 2, 12);
    m_radial.setColorAt(0, QColor(255, 255, 255));
    m_radial.setColorAt(0.6, QColor(255, 255, 255));
    m_radial.setColorAt(1, QColor(205, 205, 205));
    m_enabled = gradient({3, 18}, {20, 4}, {{0, QColor(255, 255, 255)}, {0.55, QColor(230, 230, 230)},
                                           {0.72, QColor(255, 255, 255)}, {1, QColor(255, 255, 255)}});
    m_disabled = gradient({3, 18}, {20, 4}, {{0, QColor(230, 230, 230)}, {0.55, QColor(210, 210, 210)},
                                            {0.72, QColor(230, 230, 230)}, {1, QColor(230, 230, 230)}});
}

void SwitchButton::SwitchCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    // Draws one layer in the knob's style; the four calls below go from the outside in, so each
    // layer leaves a 1 px ring of the one before.
    const auto shape = [&](const QRect& r) {
        if (m_square)
            p.drawRect(r);
        else
            p.drawEllipse(r);
    };
    p.setBrush(m_borderColor);
    shape(QRect(0, 0, w, h));
    p.setBrush(m_radial);
    shape(QRect(1, 1, w - 2, h - 2));
    p.setBrush(QColor(210, 210, 210));
    shape(QRect(2, 2, w - 4, h - 4));
    p.setBrush(m_enabledLook ? m_enabled : m_disabled);
    shape(QRect(3, 3, w - 6, h - 6));
}

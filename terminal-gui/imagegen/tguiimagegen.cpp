// Draws the terminal GUI's built-in images as PNG files.
// Usage: tguiimagegen <output folder> <relative path>...
// The file name picks the drawing. Only shapes are drawn, so no font or display is needed.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using Drawing = std::function<void(QPainter&)>;
const QColor ink(60, 60, 60);
// Toolbar glyphs sit on dark and light buttons alike.
const QColor glyph(165, 170, 178);

// Round caps reach half the width past each end point, so strokes that meet join without notches.
// The width is in the 32-unit grid that main() scales: 3 becomes 4.5 pixels in a 48-pixel image.
QPen pen(const QColor& c, qreal w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// The figures use a 32 by 32 grid with y growing downwards, so the tip at y 23 is below the base
// at y 11. In the 12-pixel volume_switch2 the 20-unit base shrinks to 7.5 pixels.
void downArrow(QPainter& p)
{
    QPainterPath a;
    a.moveTo(6, 11);
    a.lineTo(26, 11);
    a.lineTo(16, 23);
    a.closeSubpath();
    // Sits on the dark drop-down button of the themes.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawPath(a);
}

// Two bars, from x 8 to 14 and from 18 to 24, leave a gap of 4 centred on x 16. The caller's
// colour tells the states apart: red for pause, ink for pause_off.
void pause(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 6, 6, 20), 1.5, 1.5);
    p.drawRoundedRect(QRectF(18, 6, 6, 20), 1.5, 1.5);
}

void funnel(QPainter& p)
{
    QPainterPath f;
    f.moveTo(4, 6);
    f.lineTo(24, 6);
    f.lineTo(16, 16);
    f.lineTo(16, 26);
    f.lineTo(12, 23);
    f.lineTo(12, 16);
    f.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(f);
    p.setPen(pen(QColor(200, 30, 30), 3));
    p.drawLine(QPointF(20, 18), QPointF(28, 26));
    p.drawLine(QPointF(28, 18), QPointF(20, 26));
}

void eraser(QPainter& p)
{
    p.setPen(pen(ink, 2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(7, 5, 18, 22));
    for (int y = 10; y <= 20; y += 5)
        p.drawLine(QPointF(10, y), QPointF(22, y));
    p.setPen(pen(QColor(200, 30, 30), 3));
    p.drawLine(QPointF(4, 28), QPointF(28, 4));
}

void toBottom(QPainter& p)
{
    p.setPen(pen(ink, 3));
    p.drawLine(QPointF(16, 4), QPointF(16, 22));
    // Both head strokes end where the shaft does, at (16, 22); the bar at y 27 keeps a gap below
    // them.
    p.drawLine(QPointF(8, 14), QPointF(16, 22));
    p.drawLine(QPointF(24, 14), QPointF(16, 22));
    p.drawLine(QPointF(6, 27), QPointF(26, 27));
}

// Telephone handset, for the quick handset button and the dialer.
void handset(QPainter& p, const QColor& c)
{
    // One closed outline: down the convex back from (7, 4) to (22, 29), then round the lower end
    // and along the hollow side to the upper end. In cubicTo() the first two points only steer the
    // curve; the third is where it ends.
    QPainterPath h;
    h.moveTo(7, 4);
    h.cubicTo(3, 6, 3, 12, 6, 17);
    h.cubicTo(10, 24, 15, 28, 22, 29);
    h.lineTo(26, 25);
    h.lineTo(21, 20);
    h.lineTo(18, 22);
    h.cubicTo(14, 20, 11, 16, 10, 13);
    h.lineTo(13, 10);
    h.lineTo(8, 4);
    h.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(h);
}

// Headset: head band, two ear cups and a microphone boom.
void headset(QPainter& p, const QColor& c, bool two = false)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c, 3));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
    // and 180 * 16 give the upper half of the ellipse.
    p.drawArc(QRectF(6, 4, 20, 22), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 14, 6, 10), 2, 2);
    p.drawRoundedRect(QRectF(22, 14, 6, 10), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(c, 2));
    // A quarter turn from nine o'clock: the boom leaves the left cup at (7, 22) and ends at (14,
    // 28), where the microphone dot is drawn.
    p.drawArc(QRectF(7, 16, 14, 12), 180 * 16, 90 * 16);
    p.setBrush(c);
    p.drawEllipse(QRectF(13, 25, 4, 4));
    if (two) {
        p.setPen(pen(QColor(30, 90, 150), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(13, 1), QPointF(13, 9));
        p.drawLine(QPointF(19, 1), QPointF(19, 9));
    }
}

void keypad(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    // The last row keeps only its middle dot, which gives 3 * 3 + 1 = 10 keys. Columns start at x
    // 6, 14 and 22, and the fourth row ends at y 30.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            if (row < 3 || col == 1)
                p.drawEllipse(QRectF(6 + col * 8, 2 + row * 7.5, 5.5, 5.5));
}

void bellMuted(QPainter& p)
{
    QPainterPath b;
    b.moveTo(16, 4);
    b.cubicTo(9, 4, 9, 12, 9, 16);
    b.lineTo(6, 22);
    b.lineTo(26, 22);
    b.lineTo(23, 16);
    b.cubicTo(23, 12, 23, 4, 16, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawPath(b);
    p.drawEllipse(QRectF(13, 23, 6, 5));
    p.setPen(pen(QColor(200, 30, 30), 3));
    p.drawLine(QPointF(5, 5), QPointF(27, 27));
}

// One full period across x 2 to 30, since 14 units make half a turn. The sine is subtracted
// because y grows downwards: x 9 gives 16 - 10 = 6, a crest, and x 23 gives 26, a trough.
void sine(QPainter& p)
{
    QPainterPath s;
    s.moveTo(2, 16);
    for (int x = 2; x <= 30; ++x)
        s.lineTo(x, 16 - 10 * std::sin((x - 2) * 3.14159265 / 14));
    p.setPen(pen(QColor(30, 90, 150), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(s);
}

void speakerNotes(QPainter& p)
{
    QPainterPath s;
    s.moveTo(4, 12);
    s.lineTo(10, 12);
    s.lineTo(17, 5);
    s.lineTo(17, 27);
    s.lineTo(10, 20);
    s.lineTo(4, 20);
    s.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawPath(s);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(glyph, 2));
    // Starting at -60 degrees and turning 120 counter-clockwise centres the arc on three o'clock,
    // so both waves bulge to the right.
    p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(13, 6, 14, 20), -60 * 16, 120 * 16);
}

void wrench(QPainter& p)
{
    p.setPen(pen(glyph, 5));
    p.drawLine(QPointF(9, 23), QPointF(20, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    p.drawEllipse(QRectF(17, 3, 12, 12));
    p.setBrush(QColor(0, 0, 0, 0));
    // Clear mode turns the pixels under the rectangle transparent whatever the brush, which cuts
    // the jaw out of the round head. It needs an image with an alpha channel, as main() makes.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(22, 2, 4, 7));
    // Without the switch back, the round end of the handle below would be erased instead of drawn.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(glyph);
    p.drawEllipse(QRectF(5, 20, 7, 7));
}

void padlock(QPainter& p, const QColor& body = QColor(200, 150, 30))
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(glyph, 3));
    // The arc is the upper half of an ellipse centred on y 12, so the two short lines carry the
    // shackle on from there to y 15, just under the top of the body, which is drawn over them.
    p.drawArc(QRectF(9, 4, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 12), QPointF(9, 15));
    p.drawLine(QPointF(23, 12), QPointF(23, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(6, 14, 20, 14), 2, 2);
    p.setBrush(glyph);
    p.drawEllipse(QRectF(14, 18, 4, 4));
}

// Operator devices: a desk with a headset and a handset.
void devices(QPainter& p)
{
    p.save();
    p.scale(0.6, 0.6);
    headset(p, glyph);
    p.restore();
    p.save();
    // The move comes before the scaling, so it counts in full units: the handset's corner (32, 32)
    // lands at 12 + 32 * 0.6 = 31.2, still inside the grid. Scaled first, the move would shrink to
    // 7.2.
    p.translate(12, 12);
    p.scale(0.6, 0.6);
    handset(p, QColor(30, 90, 150));
    p.restore();
}

void indirect(QPainter& p)
{
    p.setPen(pen(glyph, 2.5));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(4, 8 + i * 8), QPointF(20, 8 + i * 8));
    p.setPen(pen(QColor(30, 130, 60), 3));
    p.drawLine(QPointF(22, 16), QPointF(30, 16));
    p.drawLine(QPointF(26, 12), QPointF(30, 16));
    p.drawLine(QPointF(26, 20), QPointF(30, 16));
}

void split(QPainter& p, const QColor& c = glyph)
{
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(4, 16), QPointF(14, 16));
    p.drawLine(QPointF(14, 16), QPointF(26, 7));
    p.drawLine(QPointF(14, 16), QPointF(26, 25));
}

// Three keys, at x 4, 13 and 22. Switched on they turn blue, and the yellow dot is drawn
// afterwards so that it overlaps the corner of the third key.
void toolbarSwitch(QPainter& p, bool on)
{
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(30, 90, 150) : glyph);
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(4 + i * 9, 8, 7, 16), 1.5, 1.5);
    if (on) {
        p.setBrush(QColor(250, 200, 40));
        p.drawEllipse(QRectF(22, 2, 8, 8));
    }
}

// Mains power: a plug, with a dark green body on mains.
void power(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 60));
    p.drawRoundedRect(QRectF(8, 10, 16, 12), 3, 3);
    p.setPen(pen(QColor(40, 140, 60), 3));
    p.drawLine(QPointF(12, 4), QPointF(12, 10));
    p.drawLine(QPointF(20, 4), QPointF(20, 10));
    p.drawLine(QPointF(16, 22), QPointF(16, 29));
}

// Auxiliary power: a battery whose bars show the mode (1 to 3).
void battery(QPainter& p, int bars)
{
    const QColor colour = bars == 1 ? QColor(200, 40, 40) : bars == 2 ? QColor(220, 160, 30) : QColor(40, 140, 60);
    p.setPen(pen(colour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4, 9, 22, 14), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRect(QRectF(26, 13, 3, 6));
    // Bars start at x 7, 13.5 and 20 and are 5 wide, so the third ends at 25, just inside the case
    // that ends at 26. A fourth would not fit.
    for (int i = 0; i < bars; ++i)
        p.drawRect(QRectF(7 + i * 6.5, 12, 5, 8));
}

// The loading picture: a ring of dots fading around.
void loading(QPainter& p)
{
    p.setPen(Qt::NoPen);
    // Twelve dots, 30 degrees apart, starting at three o'clock. Since y grows downwards they run
    // clockwise, and the alpha rises with them from 40 to 40 + 11 * 18 = 238, within the limit of
    // 255.
    for (int i = 0; i < 12; ++i) {
        const double a = i * 3.14159265 / 6;
        p.setBrush(QColor(30, 90, 150, 40 + i * 18));
        p.drawEllipse(QPointF(16 + 11 * std::cos(a), 16 + 11 * std::sin(a)), 2.4, 2.4);
    }
}

// ---- the telephone dialogs ----

void backspace(QPainter& p)
{
    QPainterPath tag;
    tag.moveTo(4, 16);
    tag.lineTo(11, 8);
    tag.lineTo(28, 8);
    tag.lineTo(28, 24);
    tag.lineTo(11, 24);
    tag.closeSubpath();
    p.setPen(pen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tag);
    p.drawLine(QLineF(15, 12, 23, 20));
    p.drawLine(QLineF(23, 12, 15, 20));
}

void redial(QPainter& p)
{
    p.setPen(pen(ink, 2.5));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 60 degrees and turns 300 counter-clockwise, which leaves a gap between
    // three o'clock and the start. The filled head covers the start, at about (21, 7).
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(21, 3);
    head.lineTo(27, 9);
    head.lineTo(19, 11);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(head);
}

void listArrow(QPainter& p, bool up)
{
    QPainterPath a;
    a.moveTo(6, up ? 21 : 11);
    a.lineTo(26, up ? 21 : 11);
    a.lineTo(16, up ? 9 : 23);
    a.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(44, 98, 139));
    p.drawPath(a);
}

void book(QPainter& p)
{
    p.setPen(pen(ink, 2));
    p.setBrush(QColor(229, 244, 252));
    p.drawRoundedRect(QRectF(8, 4, 18, 24), 2, 2);
    p.drawLine(QLineF(5, 9, 10, 9));
    p.drawLine(QLineF(5, 16, 10, 16));
    p.drawLine(QLineF(5, 23, 10, 23));
    p.drawLine(QLineF(14, 11, 22, 11));
}

void clock(QPainter& p)
{
    p.setPen(pen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.drawLine(QLineF(16, 16, 16, 9));
    p.drawLine(QLineF(16, 16, 21, 19));
}

// Drawn around the origin after moving it to the centre, so rotate() turns the receiver on the
// spot. An angle of 0 leaves it lying with the ear pieces down, and positive angles turn it
// clockwise: dialer/phone_hangup uses 135.
void receiver(QPainter& p, const QColor& c, qreal angle)
{
    p.save();
    p.translate(16, 16);
    p.rotate(angle);
    p.setPen(pen(c, 5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-11, -6, 22, 16), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-13, -2, 8, 5), 2, 2);
    p.drawRoundedRect(QRectF(5, -2, 8, 5), 2, 2);
    p.restore();
}

void closeCross(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 3.5));
    p.drawLine(QLineF(8, 8, 24, 24));
    p.drawLine(QLineF(24, 8, 8, 24));
}

// The conference window's page arrows: a chevron pointing left or right.
void pageArrow(QPainter& p, bool back)
{
    p.setPen(pen(QColor(44, 98, 139), 4));
    // The two directions mirror each other about x 16: tip 10 and tail 20 become 22 and 12.
    const qreal tip = back ? 10 : 22;
    const qreal tail = back ? 20 : 12;
    p.drawLine(QLineF(tail, 6, tip, 16));
    p.drawLine(QLineF(tip, 16, tail, 26));
}

// A radio mast with its waves: a conference member that is a radio.
void radioMast(QPainter& p)
{
    p.setPen(pen(ink, 3));
    p.drawLine(QLineF(16, 12, 16, 28));
    p.drawLine(QLineF(10, 28, 22, 28));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(44, 98, 139), 2.5));
    // Both arcs are centred on the mast's top at (16, 12), so the waves appear to spread from it.
    p.drawArc(QRectF(9, 5, 14, 14), 30 * 16, 120 * 16);
    p.drawArc(QRectF(4, 0, 24, 24), 35 * 16, 110 * 16);
}

// Three heads of a conference, with a plus sign when one is to be made.
void conference(QPainter& p, const QColor& c, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Each figure is 8 units wide, so the three stand side by side from x 4 to 28; a head of 6 is
    // set 1 unit in to be centred over its body.
    for (qreal x : {4.0, 12.0, 20.0}) {
        p.drawEllipse(QRectF(x + 1, 9, 6, 6));
        p.drawRoundedRect(QRectF(x, 16, 8, 9), 3, 3);
    }
    if (plus) {
        p.setPen(pen(QColor(40, 160, 60), 3));
        p.drawLine(QLineF(26, 2, 26, 10));
        p.drawLine(QLineF(22, 6, 30, 6));
    }
}

void checkMark(QPainter& p, const QColor& c = QColor(40, 160, 60))
{
    p.setPen(pen(c, 4));
    p.drawLine(QLineF(7, 17, 13, 23));
    p.drawLine(QLineF(13, 23, 25, 9));
}

void gear(QPainter& p)
{
    p.setPen(pen(ink, 4));
    // Eight teeth, 45 degrees apart, from radius 8 to 12. The ring has radius 7 and a 3-unit pen,
    // so it reaches 8.5 and joins the teeth into one shape.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(QLineF(16 + 8 * std::cos(a), 16 + 8 * std::sin(a), 16 + 12 * std::cos(a), 16 + 12 * std::sin(a)));
    }
    p.setPen(pen(ink, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(9, 9, 14, 14));
}

// A call direction arrow in the colour of its result; an indirect call carries a dot.
void callStatus(QPainter& p, const QColor& c, bool incoming, bool indirect)
{
    p.setPen(pen(c, 3));
    const QPointF tip = incoming ? QPointF(8, 24) : QPointF(24, 8);
    const QPointF tail = incoming ? QPointF(24, 8) : QPointF(8, 24);
    p.drawLine(QLineF(tail, tip));
    // The sign d turns the head strokes back towards the tail. Incoming, the tip (8, 24) gets
    // strokes to (8, 15) and (17, 24); outgoing, the tip (24, 8) gets strokes to (24, 17) and (15,
    // 8).
    const qreal d = incoming ? 1 : -1;
    p.drawLine(QLineF(tip, tip + QPointF(0, -9 * d)));
    p.drawLine(QLineF(tip, tip + QPointF(9 * d, 0)));
    if (indirect) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(22, 22, 8, 8));
    }
}

// The incoming-call signal switched off: the struck-out bell in a red ring.
void bellOff(QPainter& p)
{
    bellMuted(p);
    p.setPen(pen(QColor(200, 40, 30), 2.5));
    // bellMuted() leaves its brush set; without this line the ring would be a filled disc over the
    // bell.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 28, 28));
}

// Three heads: a conference of a scenario's calls.
void people(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(glyph);
    for (const QPointF& c : {QPointF(8, 12), QPointF(24, 12), QPointF(16, 9)}) {
        p.drawEllipse(c, 4, 4);
        // The chord closes the upper half of a circle with a straight line, giving shoulders with
        // a flat lower edge at c.y() + 12. The middle figure comes last in the list and so lies in
        // front.
        p.drawChord(QRectF(c.x() - 7, c.y() + 5, 14, 14), 0, 180 * 16);
    }
}

// A check mark struck out: clear the scenario's marks.
void checkRemove(QPainter& p)
{
    p.setPen(pen(QColor(40, 160, 60), 3.5));
    p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(12, 23), QPointF(26, 8)}));
    p.setPen(pen(QColor(200, 40, 30), 3));
    p.drawLine(QLineF(18, 18, 28, 28));
    p.drawLine(QLineF(28, 18, 18, 28));
}

// Conference room and short documentation glyphs.
void plus(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 5));
    p.drawLine(QLineF(16, 6, 16, 26));
    p.drawLine(QLineF(6, 16, 26, 16));
}

void backArrow(QPainter& p)
{
    p.setPen(pen(QColor(44, 98, 139), 4));
    p.drawLine(QLineF(26, 16, 7, 16));
    p.drawPolyline(QPolygonF({QPointF(14, 8), QPointF(7, 16), QPointF(14, 24)}));
}

void callButton(QPainter& p)
{
    p.setPen(pen(ink, 2));
    p.setBrush(QColor(229, 244, 252));
    p.drawRoundedRect(QRectF(4, 8, 24, 16), 3, 3);
    p.drawLine(QLineF(9, 16, 23, 16));
}

void speaker(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(11, 12), QPointF(18, 6), QPointF(18, 26), QPointF(11, 20),
                             QPointF(5, 20)}));
    p.setPen(pen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 9, 10, 14), -60 * 16, 120 * 16);
}

void microphone(QPainter& p, bool on)
{
    p.setPen(pen(ink, 2.5));
    p.setBrush(on ? QColor(40, 160, 60) : QColor(165, 170, 178));
    p.drawRoundedRect(QRectF(12, 4, 8, 15), 4, 4);
    p.setBrush(Qt::NoBrush);
    // The lower half of an ellipse: from (8, 16) through (16, 23), where the stand begins, to (24,
    // 16).
    p.drawArc(QRectF(8, 9, 16, 14), 180 * 16, 180 * 16);
    p.drawLine(QLineF(16, 23, 16, 28));
    if (!on) {
        p.setPen(pen(QColor(200, 40, 30), 3));
        p.drawLine(QLineF(6, 26, 26, 6));
    }
}

void playTriangle(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(26, 16), QPointF(9, 26)}));
}

void stopSquare(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 30));
    p.drawRoundedRect(QRectF(8, 8, 16, 16), 2, 2);
}

// The on-screen keyboard's space bar: a long flat bracket.
void spacebar(QPainter& p)
{
    p.setPen(pen(ink, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(5, 22), QPointF(27, 22), QPointF(27, 15)}));
}

// The layout switch: a globe, grey while off.
void globe(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.drawEllipse(QRectF(11, 5, 10, 22));
    p.drawLine(QLineF(5, 16, 27, 16));
    // At 5.5 units from the centre a circle of radius 11 is about 19 wide, so the two parallels
    // from x 7 to 25 end just inside the rim.
    p.drawLine(QLineF(7, 10.5, 25, 10.5));
    p.drawLine(QLineF(7, 21.5, 25, 21.5));
}

// A tape reel in the colour of the documentation state.
void reel(QPainter& p, const QColor& c)
{
    p.setPen(pen(ink, 2));
    p.setBrush(c);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(13, 13, 6, 6));
}

// Network interface: a socket face, green with a link, red without one.
void networkSocket(QPainter& p, bool up)
{
    const QColor c = up ? QColor(40, 170, 70) : QColor(210, 50, 40);
    // darker(140) divides the brightness by 1.4, so the outline follows the state colour.
    p.setPen(pen(c.darker(140), 1.5));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 6, 24, 20), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30));
    QPainterPath slot;
    slot.moveTo(10, 22);
    slot.lineTo(10, 13);
    slot.lineTo(13, 13);
    slot.lineTo(13, 10);
    slot.lineTo(19, 10);
    slot.lineTo(19, 13);
    slot.lineTo(22, 13);
    slot.lineTo(22, 22);
    slot.closeSubpath();
    p.drawPath(slot);
    // The white cross goes over the dark slot, so a missing link can be told by shape as well as
    // by colour.
    if (!up) {
        p.setPen(pen(Qt::white, 2.5));
        p.drawLine(QLineF(12, 15, 20, 21));
        p.drawLine(QLineF(20, 15, 12, 21));
    }
}

// The login page's emblem: a radar scope with its sweep and two targets.
void emblem(QPainter& p)
{
    const QColor rim(44, 98, 139);
    p.setPen(pen(rim, 1.5));
    p.setBrush(QColor(20, 40, 55));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(70, 150, 200), 0.6));
    p.drawEllipse(QRectF(8, 8, 16, 16));
    p.drawEllipse(QRectF(12.5, 12.5, 7, 7));
    p.drawLine(QLineF(16, 3, 16, 29));
    p.drawLine(QLineF(3, 16, 29, 16));
    // The gradient starts at 60 degrees and runs counter-clockwise. It fades from alpha 200 to 0
    // within the first quarter turn, that is by 150 degrees, and stays clear for the rest, so the
    // sharp edge is at 60 degrees.
    QConicalGradient sweep(16, 16, 60);
    sweep.setColorAt(0, QColor(120, 230, 140, 200));
    sweep.setColorAt(0.25, QColor(120, 230, 140, 0));
    sweep.setColorAt(1, QColor(120, 230, 140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(QColor(150, 255, 160));
    p.drawEllipse(QPointF(21, 9.5), 1.2, 1.2);
    p.drawEllipse(QPointF(10, 20), 1.2, 1.2);
}

// A bell with a slash: the acoustic signal switched off (grey: the default signal).
void bellSlashed(QPainter& p, const QColor& bell, const QColor& slash)
{
    QPainterPath b;
    b.moveTo(16, 4);
    b.cubicTo(9, 4, 9, 12, 9, 16);
    b.lineTo(6, 22);
    b.lineTo(26, 22);
    b.lineTo(23, 16);
    b.cubicTo(23, 12, 23, 4, 16, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(bell);
    p.drawPath(b);
    p.drawEllipse(QRectF(13, 23, 6, 5));
    p.setPen(pen(slash, 3));
    p.drawLine(QPointF(5, 5), QPointF(27, 27));
}

// The frame of a device test key: a raised rim, light on top, dark below (a nine-patch).
void keyFrame(QPainter& p)
{
    // Three layers, each covering part of the one before: the light one is a unit smaller at the
    // right and bottom, which leaves the dark edge there, and the face from 4 to 28 leaves a
    // 4-unit border all round. In the 32-pixel buttontest image units equal pixels.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 124));
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 3, 3);
    p.setBrush(QColor(236, 236, 240));
    p.drawRoundedRect(QRectF(0, 0, 31, 31), 3, 3);
    p.setBrush(QColor(214, 215, 220));
    p.drawRect(QRectF(4, 4, 24, 24));
}

void crossMark(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 4));
    p.drawLine(QLineF(8, 8, 24, 24));
    p.drawLine(QLineF(24, 8, 8, 24));
}

// Operator devices of a VEXA panel, grey when present and red when missing.
void tableMicrophone(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(13, 3, 7, 11), 3.5, 3.5);
    p.setPen(pen(c, 2));
    p.drawLine(QLineF(16.5, 14, 14, 24));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(6, 24, 18, 5), 2, 2);
}

void handMicrophone(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(9, 3, 14, 12));
    p.drawRoundedRect(QRectF(12.5, 13, 7, 16), 2, 2);
}

// Same geometry as speakerNotes(), but in the caller's colour, so one drawing serves the present
// and the missing device.
void deviceSpeaker(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(10, 12), QPointF(17, 5), QPointF(17, 27), QPointF(10, 20),
                             QPointF(4, 20)}));
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(13, 6, 14, 20), -60 * 16, 120 * 16);
}

void headsetSpeaker(QPainter& p, const QColor& c)
{
    p.save();
    // At 0.75 the headset's right cup ends at 28 * 0.75 = 21, which frees the right side for two
    // sound waves. restore() comes before them, so they are placed in full units.
    p.scale(0.75, 0.75);
    headset(p, c);
    p.restore();
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(20, 16, 6, 10), -60 * 16, 120 * 16);
    p.drawArc(QRectF(19, 12, 11, 18), -60 * 16, 120 * 16);
}

// The PTT key on a cord (tangenta).
void pttKey(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 4, 14, 20), 4, 4);
    // Translucent white lightens whatever colour lies below, so the window suits the grey and the
    // red key alike.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawRoundedRect(QRectF(12, 8, 8, 5), 1.5, 1.5);
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath cord;
    cord.moveTo(16, 24);
    cord.cubicTo(16, 30, 24, 26, 26, 30);
    p.drawPath(cord);
}

void encoderKnob(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(9, 9, 14, 14));
    p.setPen(pen(Qt::white, 2));
    p.drawLine(QLineF(16, 10, 16, 15));
}

// A control box with a row of keys (two for the "B" box, three for the "C" box).
void controlBox(QPainter& p, const QColor& c, int keys)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, 26, 16), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The keys share 20 units, each with 1 unit of margin on both sides. Two keys are 8 wide, at x
    // 7 and 17; three are about 4.7 wide, at about 7, 13.7 and 20.3. Both rows end at x 25.
    const qreal w = 20.0 / keys;
    for (int i = 0; i < keys; ++i)
        p.drawRoundedRect(QRectF(6 + i * w + 1, 12, w - 2, 8), 1, 1);
}

void lineInterface(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 11, 12, 10), 2, 2);
    p.drawRect(QRectF(16, 13, 4, 2));
    p.drawRect(QRectF(16, 17, 4, 2));
    p.setPen(pen(c, 2));
    p.drawLine(QLineF(4, 16, 1, 16));
    p.drawLine(QLineF(23, 16, 30, 16));
}

// The hub with three ports; a free port is drawn open.
void hub(QPainter& p, const QColor& c, bool free)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 10, 26, 12), 2, 2);
    for (int i = 0; i < 3; ++i) {
        const QRectF port(7 + i * 7, 13, 4, 6);
        // Only the third port can be free. Each pass sets both pen and brush, because the case
        // outline and the other branch leave different ones.
        if (free && i == 2) {
            p.setPen(pen(QColor(40, 160, 60), 1.5));
            p.setBrush(Qt::NoBrush);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
        }
        p.drawRect(port);
    }
}

void pedal(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(4, 26), QPointF(28, 26), QPointF(28, 22), QPointF(10, 12), QPointF(6, 14)}));
    p.setPen(pen(c, 2));
    p.drawLine(QLineF(10, 12, 8, 6));
}

void unknownDevice(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 3));
    p.setBrush(Qt::NoBrush);
    // From six o'clock the arc turns 270 degrees counter-clockwise to nine o'clock, which leaves
    // the lower left open like a question mark. It starts at (16, 16), where the stem goes on.
    p.drawArc(QRectF(10, 4, 12, 12), -90 * 16, 270 * 16);
    p.drawLine(QLineF(16, 16, 16, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 26), 2, 2);
}

// Images addressed by their path under images/, for names that repeat in several folders.
const std::map<std::string, std::pair<int, Drawing>>& dialerDrawings()
{
    // Built once, on the first call, by a lambda run on the spot, because loops add to the literal
    // entries. A key is the path without images/ and the extension; the pair holds the pixel size
    // and the drawing. main() looks here before drawings(), so a name in both tables is split by
    // folder: images/arrow32-back.png gets backArrow(), while the same name in a subfolder falls
    // through to pageArrow().
    static const std::map<std::string, std::pair<int, Drawing>> table = [] {
        std::map<std::string, std::pair<int, Drawing>> t = {
            {"dialer/backspace", {48, backspace}},
            {"dialer/redial", {48, redial}},
            {"dialer/clear", {48, eraser}},
            {"dialer/arrow-up-dis", {48, [](QPainter& p) { listArrow(p, true); }}},
            {"dialer/arrow-down-dis", {48, [](QPainter& p) { listArrow(p, false); }}},
            {"dialer/keypad", {48, keypad}},
            {"dialer/spacebar", {48, spacebar}},
            {"dialer/language-dis", {48, [](QPainter& p) { globe(p, ink); }}},
            {"dialer/language", {48, [](QPainter& p) { globe(p, QColor(40, 110, 170)); }}},
            {"dialer/arrow-up", {48, [](QPainter& p) { listArrow(p, true); }}},
            {"dialer/phonebook2", {48, book}},
            {"dialer/history2", {48, clock}},
            {"dialer/phone_dial", {40, [](QPainter& p) { receiver(p, QColor(40, 160, 60), 0); }}},
            {"dialer/phone_hangup", {40, [](QPainter& p) { receiver(p, QColor(200, 40, 30), 135); }}},
            // The call key while there is nothing to call.
            {"dialer/phone_dial-dis", {40, [](QPainter& p) { receiver(p, QColor(130, 130, 130), 0); }}},
            {"call_incoming_grey2", {52, [](QPainter& p) { callStatus(p, QColor(128, 128, 128), true, false); }}},
            {"volume_switch2", {12, downArrow}},
            {"call/answered", {16, [](QPainter& p) { receiver(p, QColor(40, 160, 60), 0); }}},
            {"call/radio", {16, radioMast}},
            {"dialog-close2", {24, [](QPainter& p) { closeCross(p, ink); }}},
            {"dialog-close", {32, [](QPainter& p) { closeCross(p, QColor(200, 40, 30)); }}},
        };
        // Four results, two directions and two kinds make 16 entries, for example
        // call/status/missed/callstatus_incoming_indirect in dark red.
        const std::pair<const char*, QColor> results[] = {{"unknown", Qt::black},
                                                          {"answered", Qt::darkGreen},
                                                          {"rejected", Qt::darkYellow},
                                                          {"missed", Qt::darkRed}};
        for (const auto& r : results)
            for (bool incoming : {true, false})
                for (bool indirect : {false, true}) {
                    const std::string name = std::string("call/status/") + r.first + "/callstatus_" +
                                             (incoming ? "incoming" : "outgoing") + (indirect ? "_indirect" : "");
                    // A copy for the lambda to capture: results is gone by the time the picture is
                    // drawn, so a reference into it would dangle.
                    const QColor c = r.second;
                    t[name] = {16, [c, incoming, indirect](QPainter& p) { callStatus(p, c, incoming, indirect); }};
                }
        // Conference room and short documentation.
        const std::pair<const char*, std::pair<int, Drawing>> room[] = {
            // A light rim keeps the green cross visible on the checked (green) button.
            {"conf_add_green", {32, [](QPainter& p) {
                 // The light cross is 9 wide and the green one drawn over it 5, which leaves a rim
                 // of 2 units on each side.
                 p.setPen(pen(QColor(250, 250, 250), 9));
                 p.drawLine(QLineF(16, 6, 16, 26));
                 p.drawLine(QLineF(6, 16, 26, 16));
                 plus(p, QColor(30, 140, 45));
             }}},
            {"dialer/listen", {32, [](QPainter& p) { headset(p, ink); }}},
            {"dialer/params", {32, wrench}},
            {"dialog-apply", {32, [](QPainter& p) { checkMark(p); }}},
            {"arrow32-back", {32, backArrow}},
            {"zurvbutton", {24, callButton}},
            {"speaker_on", {24, speaker}},
            {"microphone24_on", {24, [](QPainter& p) { microphone(p, true); }}},
            {"microphone24_off", {24, [](QPainter& p) { microphone(p, false); }}},
            {"playback-pause", {32, [](QPainter& p) { pause(p, ink); }}},
            {"pause_large_off", {32, [](QPainter& p) { pause(p, ink); }}},
            {"playback-start", {32, [](QPainter& p) { playTriangle(p, ink); }}},
            {"play-start", {24, [](QPainter& p) { playTriangle(p, QColor(40, 160, 60)); }}},
            {"play-stop", {24, stopSquare}},
            {"shortdoc_off", {32, [](QPainter& p) { reel(p, QColor(165, 170, 178)); }}},
            {"shortdoc_on", {32, [](QPainter& p) { reel(p, QColor(40, 160, 60)); }}},
            {"shortdoc_int", {32, [](QPainter& p) { reel(p, QColor(220, 160, 30)); }}},
        };
        for (const auto& r : room)
            t[r.first] = r.second;
        // Network interfaces, the device selector's and tester's pictures.
        t["network/network-on"] = {24, [](QPainter& p) { networkSocket(p, true); }};
        t["network/network-off"] = {24, [](QPainter& p) { networkSocket(p, false); }};
        t["dialer/delete"] = {48, [](QPainter& p) { crossMark(p, QColor(200, 40, 30)); }};
        const QColor present(88, 88, 88);
        const QColor missing(210, 40, 30);
        // These drawings take the colour as an argument, so one row serves two pictures. headset()
        // has to go through a lambda because its third parameter, though defaulted, is still part
        // of its type.
        const std::pair<const char*, std::function<void(QPainter&, const QColor&)>> vexa[] = {
            {"handset", [](QPainter& p, const QColor& c) { handset(p, c); }},
            {"headset", [](QPainter& p, const QColor& c) { headset(p, c); }},
            {"headspk", headsetSpeaker},
            {"speaker", deviceSpeaker},
            {"table_microphone", tableMicrophone},
            {"microphone", handMicrophone},
            {"unknown", unknownDevice},
            {"ptt_pedal_interface", pedal},
            {"tangenta", pttKey},
            {"encoder", encoderKnob},
            {"aux_control_b", [](QPainter& p, const QColor& c) { controlBox(p, c, 2); }},
            {"aux_control_c", [](QPainter& p, const QColor& c) { controlBox(p, c, 3); }},
            {"line_interface", lineInterface},
            {"mhub_control_3", [](QPainter& p, const QColor& c) { hub(p, c, false); }},
        };
        // Each row yields a pair: encoder becomes vexa/encoder in grey and vexa/encoder-red in
        // red. The drawing and the colour are captured by value, since they are local to this
        // builder and the entries outlive it.
        for (const auto& v : vexa) {
            const auto draw = v.second;
            t[std::string("vexa/") + v.first] = {48, [draw, present](QPainter& p) { draw(p, present); }};
            t[std::string("vexa/") + v.first + "-red"] = {48, [draw, missing](QPainter& p) { draw(p, missing); }};
        }
        t["vexa/mhub_control_3-free"] = {48, [present](QPainter& p) { hub(p, present, true); }};
        for (bool incoming : {false, true})
            for (bool indirect : {false, true})
                t[std::string("call/call_") + (incoming ? "incoming" : "outgoing") + (indirect ? "_indirect" : "")] = {
                    48, [incoming, indirect](QPainter& p) { callStatus(p, ink, incoming, indirect); }};
        for (bool incoming : {false, true})
            t[std::string("call/radio_") + (incoming ? "incoming" : "outgoing")] = {
                48, [incoming](QPainter& p) { callStatus(p, QColor(44, 98, 139), incoming, false); }};
        return t;
    }();
    return table;
}

// Searched by base name alone when dialerDrawings() has no match, so the folder is ignored:
// images/pause.png and images/log/pause.png both get the red pause.
const std::map<std::string, std::pair<int, Drawing>>& drawings()
{
    // Functions that take only the painter are named directly. The others are wrapped in a lambda
    // that fixes their colour or state, as default arguments do not survive conversion to
    // std::function.
    static const std::map<std::string, std::pair<int, Drawing>> table = {
        {"volume_switch", {32, downArrow}},
        {"pause", {32, [](QPainter& p) { pause(p, QColor(200, 40, 30)); }}},
        {"pause_off", {32, [](QPainter& p) { pause(p, ink); }}},
        {"filterclear", {32, funnel}},
        {"clear", {32, eraser}},
        {"tobottom", {32, toBottom}},
        {"handset24", {48, [](QPainter& p) { handset(p, glyph); }}},
        {"headset24", {48, [](QPainter& p) { headset(p, glyph); }}},
        {"dualheadset-0", {48, [](QPainter& p) { headset(p, glyph, true); }}},
        {"dialpad", {64, keypad}},
        {"incoming_call_mute_off", {48, bellMuted}},
        {"incoming_call_mute_on", {48, bellOff}},
        {"conference", {32, people}},
        {"checkmarks-remove", {32, checkRemove}},
        {"sine", {32, sine}},
        {"config_audio", {60, speakerNotes}},
        {"config_tools", {60, wrench}},
        {"lock", {48, [](QPainter& p) { padlock(p); }}},
        // The lock button's two states.
        {"lock_red", {48, [](QPainter& p) { padlock(p, QColor(200, 40, 30)); }}},
        {"lock_green", {48, [](QPainter& p) { padlock(p, QColor(40, 160, 60)); }}},
        {"vexas", {48, devices}},
        {"indirect2", {56, indirect}},
        {"split_off", {48, [](QPainter& p) { split(p); }}},
        {"toolbar_switch_off", {48, [](QPainter& p) { toolbarSwitch(p, false); }}},
        {"toolbar_switch_on", {48, [](QPainter& p) { toolbarSwitch(p, true); }}},
        {"power2_0", {22, power}},
        {"power2_1", {22, [](QPainter& p) { battery(p, 1); }}},
        {"power2_2", {22, [](QPainter& p) { battery(p, 2); }}},
        {"power2_3", {22, [](QPainter& p) { battery(p, 3); }}},
        {"loading", {128, loading}},
        {"arrow32-back", {32, [](QPainter& p) { pageArrow(p, true); }}},
        {"arrow32-forward", {32, [](QPainter& p) { pageArrow(p, false); }}},
        {"conf_add_green", {32, [](QPainter& p) { conference(p, ink, true); }}},
        {"conf_grey", {32, [](QPainter& p) { conference(p, QColor(128, 128, 128), false); }}},
        {"dialog-apply", {32, [](QPainter& p) { checkMark(p); }}},
        {"config24", {24, gear}},
        {"norgnew_small", {160, emblem}},
        // The marker of the login field the keys type into: a pen.
        {"active_field_32", {32, [](QPainter& p) {
             // The pen is drawn upright around the centre and turned 45 degrees clockwise, which
             // points its tip to the lower left. The transform is not restored, as main() uses a
             // new painter for each image.
             p.translate(16, 16);
             p.rotate(45);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 140, 60));
             p.drawRoundedRect(QRectF(-3.5, -13, 7, 18), 1.5, 1.5);
             QPainterPath tip;
             tip.moveTo(-3.5, 6);
             tip.lineTo(3.5, 6);
             tip.lineTo(0, 12);
             tip.closeSubpath();
             p.setBrush(QColor(30, 30, 30));
             p.drawPath(tip);
         }}},
        {"audio_mute", {32, [](QPainter& p) { bellSlashed(p, ink, QColor(200, 30, 30)); }}},
        {"audio_mute_grey2", {32, [](QPainter& p) { bellSlashed(p, glyph, QColor(128, 128, 128)); }}},
        {"buttontest", {32, keyFrame}},
        {"dialog-apply-grey", {32, [](QPainter& p) { checkMark(p, QColor(150, 150, 150)); }}},
        {"split_on", {48, [](QPainter& p) { split(p, QColor(40, 160, 60)); }}},
        {"dualheadset-1", {48, [](QPainter& p) { headset(p, QColor(40, 160, 60), true); }}},
        {"dualheadset-2", {48, [](QPainter& p) { headset(p, QColor(220, 160, 30), true); }}},
    };
    return table;
}

} // namespace

// Writes one PNG per path and stops at the first failure, leaving earlier images in place. The
// exit code is 2 for too few arguments, 1 for an unknown name or a failed write, and 0 when all
// were written.
int main(int argc, char* argv[])
{
    // Created before the arguments are counted, since Qt takes the options it knows, such as
    // -platform, out of argc and argv.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tguiimagegen <folder> <image>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString rel = QString::fromLocal8Bit(argv[i]);
        QString key = rel;
        if (key.startsWith(QLatin1String("images/")))
            key.remove(0, 7);
        // Cuts the extension and its dot, so the path must have one: images/dialer/redial.png ends
        // up as dialer/redial.
        key.chop(QFileInfo(key).suffix().size() + 1);
        auto it = dialerDrawings().find(key.toStdString());
        if (it == dialerDrawings().end())
            it = drawings().find(QFileInfo(rel).completeBaseName().toStdString());
        if (it == drawings().end()) {
            std::fprintf(stderr, "no drawing for %s\n", argv[i]);
            return 1;
        }
        const int size = it->second.first;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; what the drawing leaves
        // untouched stays transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit grid to the image: a 48-pixel image is scaled by 1.5, a 12-pixel one by
        // 0.375.
        painter.scale(size / 32.0, size / 32.0);
        it->second.second(painter);
        painter.end();
        // The path keeps its images/ part and its folders; mkpath() creates those that do not
        // exist, because save() does not.
        const QString path = out.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

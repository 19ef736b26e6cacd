// Draws the terminal editor's icons as PNG files.
// Usage: teimagegen <output folder> <relative path>...
// The file's base name picks the drawing. Only shapes are drawn, so no font or display is needed.
// Flat shapes in the colours of the control GUI's other icons; the toolbar tiles are twice as large.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using Drawing = std::function<void(QPainter&)>;

// The shared palette, so that a colour changed here changes in every icon that uses it. Drawings
// with an extra tone build it in place.
const QColor blue(38, 112, 200);
const QColor green(46, 150, 60);
const QColor red(208, 48, 48);
const QColor yellow(244, 188, 30);
const QColor slate(96, 125, 139);
const QColor dark(62, 80, 92);
const QColor paper(250, 250, 250);

// Round caps reach half the width past both end points. A line of width 4 ending at 19, as in
// deleteGrey, therefore shows colour a little beyond 20, which matters for shapes near the edge of
// the 24 grid.
QPen pen(const QColor& c, qreal w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Switching the outline off keeps a shape at its exact size; a pen left over from an earlier
// stroke would widen it by half the pen's width on each side. The setting stays in the painter
// until the next fill, stroke or setPen.
void fill(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// The brush is cleared so that open paths and ellipses stay hollow; a brush left over from fill
// would colour their inside.
void stroke(QPainter& p, const QColor& c, qreal w)
{
    p.setPen(pen(c, w));
    p.setBrush(Qt::NoBrush);
}

// All drawings below use a 24 × 24 grid.

void plus(QPainter& p, const QPointF& centre, qreal half, qreal thick)
{
    // half is the length of an arm from the centre and thick the width of both bars. With centre
    // (12, 12), half 9 and thick 5, the horizontal bar covers x 3 to 21 and y 9.5 to 14.5.
    fill(p, green);
    p.drawRect(QRectF(centre.x() - half, centre.y() - thick / 2, 2 * half, thick));
    p.drawRect(QRectF(centre.x() - thick / 2, centre.y() - half, thick, 2 * half));
}

// A small green plus on a white disc, in the lower right corner.
void plusBadge(QPainter& p)
{
    // The disc covers 12 to 24 and the plus 13 to 23 in both directions, which leaves a rim of one
    // unit at the tips. The badge has to be drawn last, since the disc hides what lies beneath it.
    fill(p, paper);
    p.drawEllipse(QRectF(12, 12, 12, 12));
    plus(p, QPointF(18, 18), 5, 3);
}

// The block arrow of the control GUI's arrow images, pointing right; rotated for the others.
void blockArrow(QPainter& p, int degrees)
{
    // The last translation acts on a point first: the centre moves to the origin, the turn happens
    // there, and the centre moves back. Because y grows downwards, 90 turns the tip from (22, 12)
    // to (12, 22), pointing down, and -90 points it up. The transform is left in the painter, so a
    // caller that draws more afterwards has to save and restore.
    p.translate(12, 12);
    p.rotate(degrees);
    p.translate(-12, -12);
    QPainterPath a;
    a.moveTo(3, 9);
    a.lineTo(12, 9);
    a.lineTo(12, 3);
    a.lineTo(22, 12);
    a.lineTo(12, 21);
    a.lineTo(12, 15);
    a.lineTo(3, 15);
    a.closeSubpath();
    fill(p, blue);
    p.drawPath(a);
}

void listSheet(QPainter& p, const QRectF& r)
{
    p.setPen(pen(slate, 1.5));
    p.setBrush(paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    stroke(p, slate, 2);
    // Rules start 5 units below the top edge and stop before the last 2 units. For the sheet from
    // y 2 to 21 they fall on 7, 11.5 and 16; the next, 20.5, is past the limit of 19.
    for (qreal y = r.top() + 5; y < r.bottom() - 2; y += 4.5)
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

void addLog(QPainter& p)
{
    listSheet(p, QRectF(3, 2, 14, 19));
    plusBadge(p);
}

void addDevice(QPainter& p)
{
    fill(p, slate);
    p.drawRoundedRect(QRectF(1, 3, 18, 13), 2, 2);
    fill(p, QColor(190, 215, 240));
    p.drawRect(QRectF(3.5, 5.5, 13, 8));
    fill(p, slate);
    p.drawRect(QRectF(8, 16, 4, 3));
    p.drawRect(QRectF(5, 19, 10, 2));
    // Comes after the stand, because the badge's disc cuts into the lower right part of the
    // device.
    plusBadge(p);
}

// A cog over a small screen: connect to a device and ask for its configuration.
void config(QPainter& p)
{
    fill(p, slate);
    p.drawRoundedRect(QRectF(1, 5, 15, 11), 2, 2);
    fill(p, QColor(190, 215, 240));
    p.drawRect(QRectF(3, 7, 11, 7));
    fill(p, slate);
    p.drawRect(QRectF(6.5, 16, 4, 2.5));
    p.drawRect(QRectF(4, 18.5, 9, 2));
    p.save();
    // The origin moves to the middle of the cog, so that the teeth turn around it and the two
    // discs can be centred on (0, 0).
    p.translate(17, 15);
    fill(p, blue);
    // The turns add up, and eight steps of 45 degrees make a full circle, so the axes are upright
    // again afterwards. Each tooth reaches from 3 to 7 units off the centre and overlaps the disc
    // of radius 5, which leaves no gap.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.5, -7, 3, 4));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 5, 5);
    fill(p, paper);
    p.drawEllipse(QPointF(0, 0), 2, 2);
    p.restore();
}

// A pointer arrow on a dotted frame: choose something.
void select(QPainter& p)
{
    QPen dots = pen(slate, 1.5);
    // Dash lengths count in pen widths: with a pen of 1.5 the pattern means dashes of 2.25 and
    // gaps of 3 units. The round caps then lengthen each dash to 3.75 and narrow the visible gap
    // to 1.5.
    dots.setDashPattern({1.5, 2});
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, 15, 15));
    QPainterPath a;
    a.moveTo(9, 9);
    a.lineTo(22, 14);
    a.lineTo(16.5, 16.5);
    a.lineTo(21, 21);
    a.lineTo(19, 23);
    a.lineTo(14.5, 18.5);
    a.lineTo(12, 23);
    a.closeSubpath();
    // The pointer is drawn after the frame with an opaque fill, so the dots do not show through
    // it.
    p.setPen(pen(dark, 1));
    p.setBrush(paper);
    p.drawPath(a);
}

// A grey cross: remove a registration.
void deleteGrey(QPainter& p)
{
    // Also serves as the picture for removing a row, under the name "row_del".
    stroke(p, QColor(128, 128, 128), 4);
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
}

void toolboxArrow(QPainter& p)
{
    QPainterPath a;
    a.moveTo(8, 5);
    a.lineTo(17, 12);
    a.lineTo(8, 19);
    a.closeSubpath();
    fill(p, blue);
    p.drawPath(a);
}

void details(QPainter& p)
{
    for (int i = 0; i < 3; ++i) {
        fill(p, blue);
        p.drawRect(QRectF(2, 4 + i * 6.5, 4, 4));
        fill(p, slate);
        p.drawRect(QRectF(8, 5 + i * 6.5, 14, 2));
    }
}

void exitDoor(QPainter& p)
{
    p.setPen(pen(slate, 2));
    p.setBrush(paper);
    p.drawRect(QRectF(3, 2, 11, 20));
    fill(p, slate);
    p.drawEllipse(QRectF(10, 11, 2, 2));
    // Together the three calls map (x, y) to (9 + 0.6x, 0.6(y + 8)). The arrow's x range of 3 to
    // 22 becomes 10.8 to 22.2, and its middle at y 12 stays at 12. The door is finished before
    // this, since the transform is not undone.
    p.translate(9, 0);
    p.scale(0.6, 0.6);
    p.translate(0, 8);
    blockArrow(p, 0);
}

void tintedExternalLink(QPainter& p, const QColor& c)
{
    // The box path stays open at its upper right corner, where the arrow leaves it. stroke() has
    // cleared the brush, so the open path is not filled.
    stroke(p, slate, 2);
    QPainterPath box;
    box.moveTo(10, 4);
    box.lineTo(3, 4);
    box.lineTo(3, 21);
    box.lineTo(20, 21);
    box.lineTo(20, 14);
    p.drawPath(box);
    stroke(p, c, 3);
    p.drawLine(QPointF(10, 14), QPointF(20, 4));
    fill(p, c);
    QPainterPath head;
    head.moveTo(13, 2);
    head.lineTo(22, 2);
    head.lineTo(22, 11);
    head.closeSubpath();
    p.drawPath(head);
}

void externalLink(QPainter& p)
{
    tintedExternalLink(p, blue);
}

void fontChange(QPainter& p)
{
    QPainterPath a;
    a.moveTo(2, 20);
    a.lineTo(8.5, 3);
    a.lineTo(11.5, 3);
    a.lineTo(18, 20);
    a.lineTo(15, 20);
    a.lineTo(13.3, 15);
    a.lineTo(6.7, 15);
    a.lineTo(5, 20);
    a.closeSubpath();
    // The second outline is the hole in the letter. QPainterPath fills by the odd-even rule unless
    // told otherwise, so an area enclosed twice stays empty.
    a.moveTo(7.6, 12.5);
    a.lineTo(12.4, 12.5);
    a.lineTo(10, 6);
    a.closeSubpath();
    fill(p, dark);
    p.drawPath(a);
    fill(p, blue);
    p.drawRect(QRectF(2, 21, 20, 2));
    stroke(p, yellow, 3);
    p.drawLine(QPointF(15, 10), QPointF(21, 4));
}

void grid(QPainter& p)
{
    // The cells are 6 units wide with a pitch of 7, covering 2 to 8, 9 to 15 and 16 to 22. An even
    // sum of row and column gives blue, so the corners and the centre are blue and the other four
    // cells slate.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            fill(p, (r + c) % 2 ? slate : blue);
            p.drawRoundedRect(QRectF(2 + c * 7, 2 + r * 7, 6, 6), 1, 1);
        }
}

void history(QPainter& p)
{
    stroke(p, blue, 2.5);
    // drawArc counts in sixteenths of a degree from three o'clock, with positive angles
    // counter-clockwise. This arc starts at 150 degrees, at the upper left, and runs 300 degrees
    // clockwise, leaving a gap of 60 degrees on the left. The arrowhead below sits at its start.
    p.drawArc(QRectF(3, 3, 18, 18), 150 * 16, -300 * 16);
    fill(p, blue);
    QPainterPath head;
    head.moveTo(1, 6);
    head.lineTo(8, 7);
    head.lineTo(3, 12.5);
    head.closeSubpath();
    p.drawPath(head);
    stroke(p, dark, 2);
    p.drawLine(QPointF(12, 7), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void padlock(QPainter& p)
{
    stroke(p, slate, 3);
    // The upper half of an ellipse whose middle is at y 8.5; the two straight legs carry on from
    // there. They end at 11, just inside the body that starts at 10.5, so the body has to be drawn
    // after them to hide the rounded ends.
    p.drawArc(QRectF(6.5, 2.5, 11, 12), 0, 180 * 16);
    p.drawLine(QPointF(6.5, 8.5), QPointF(6.5, 11));
    p.drawLine(QPointF(17.5, 8.5), QPointF(17.5, 11));
    fill(p, yellow);
    p.drawRoundedRect(QRectF(3.5, 10.5, 17, 12), 2, 2);
    fill(p, dark);
    p.drawEllipse(QRectF(10.5, 14, 3, 3));
    p.drawRect(QRectF(11.3, 16, 1.4, 3.5));
}

void openFolder(QPainter& p)
{
    // The darker back comes first and the yellow front flap covers its lower part; both share the
    // bottom edge from (1, 20) to (19, 20). folderDatabase draws on top of this result and relies
    // on the transform being unchanged.
    fill(p, QColor(214, 160, 16));
    QPainterPath back;
    back.moveTo(1, 20);
    back.lineTo(1, 4);
    back.lineTo(8, 4);
    back.lineTo(10, 6);
    back.lineTo(19, 6);
    back.lineTo(19, 20);
    back.closeSubpath();
    p.drawPath(back);
    fill(p, yellow);
    QPainterPath front;
    front.moveTo(1, 20);
    front.lineTo(5, 10);
    front.lineTo(23, 10);
    front.lineTo(19, 20);
    front.closeSubpath();
    p.drawPath(front);
}

void pinOff(QPainter& p)
{
    // Tilts the pin by 35 degrees around the middle of the grid. pinOn uses the same turn and
    // outline in other colours, so the two states line up when one picture replaces the other; a
    // change of shape belongs in both.
    p.translate(12, 12);
    p.rotate(35);
    p.translate(-12, -12);
    fill(p, QColor(150, 160, 168));
    p.drawRoundedRect(QRectF(8, 2, 8, 3), 1, 1);
    p.drawRect(QRectF(9.5, 5, 5, 7));
    p.drawRoundedRect(QRectF(6, 12, 12, 3), 1, 1);
    stroke(p, slate, 1.5);
    p.drawLine(QPointF(12, 15), QPointF(12, 22));
}

void resize(QPainter& p)
{
    p.setPen(pen(slate, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, 20, 20));
    stroke(p, blue, 2.5);
    p.drawLine(QPointF(7, 17), QPointF(17, 7));
    fill(p, blue);
    QPainterPath heads;
    // Both arrowheads lie in one path, as two closed outlines that do not overlap. The ends of the
    // diagonal line, (7, 17) and (17, 7), lie inside them, which hides its round caps.
    heads.moveTo(5, 19);
    heads.lineTo(5, 11);
    heads.lineTo(13, 19);
    heads.closeSubpath();
    heads.moveTo(19, 5);
    heads.lineTo(19, 13);
    heads.lineTo(11, 5);
    heads.closeSubpath();
    p.drawPath(heads);
}

void floppy(QPainter& p)
{
    fill(p, blue);
    QPainterPath body;
    body.moveTo(2, 2);
    body.lineTo(18, 2);
    body.lineTo(22, 6);
    body.lineTo(22, 22);
    body.lineTo(2, 22);
    body.closeSubpath();
    p.drawPath(body);
    // The label and shutter are laid over the blue body, and the slot after them over the shutter,
    // so the order of the fills matters.
    fill(p, paper);
    p.drawRect(QRectF(6, 2, 10, 7));
    p.drawRect(QRectF(5, 13, 14, 9));
    fill(p, blue);
    p.drawRect(QRectF(12, 3, 2.5, 5));
    stroke(p, slate, 1);
    p.drawLine(QPointF(7, 16), QPointF(17, 16));
    p.drawLine(QPointF(7, 19), QPointF(17, 19));
}

void saveAs(QPainter& p)
{
    p.save();
    // Shrinks the disk from 2 to 22 down to 1.7 to 18.7, which leaves room for the pencil at the
    // lower right. The restore returns to the full grid before the pencil is placed.
    p.scale(0.85, 0.85);
    floppy(p);
    p.restore();
    // A light line of width 6 beneath the yellow one of 3.5 gives the pencil a rim of 1.25 units
    // on each side and separates it from the blue disk.
    stroke(p, paper, 6);
    p.drawLine(QPointF(12, 21), QPointF(21, 12));
    stroke(p, yellow, 3.5);
    p.drawLine(QPointF(12.5, 20.5), QPointF(21, 12));
    fill(p, dark);
    QPainterPath tip;
    tip.moveTo(10, 23);
    tip.lineTo(11, 19.5);
    tip.lineTo(13.5, 22);
    tip.closeSubpath();
    p.drawPath(tip);
}

void subItem(QPainter& p)
{
    stroke(p, slate, 2);
    p.drawLine(QPointF(6, 2), QPointF(6, 13));
    p.drawLine(QPointF(6, 13), QPointF(16, 13));
    fill(p, slate);
    // The arrowhead begins at x 15, one unit before the line ends at 16, so the line's cap
    // disappears inside it.
    QPainterPath head;
    head.moveTo(15, 9);
    head.lineTo(20, 13);
    head.lineTo(15, 17);
    head.closeSubpath();
    p.drawPath(head);
}

// A window with a tab on its top edge.
void tabbed(QPainter& p)
{
    // The tab reaches down to y 8 while the window starts at 7, and the window drawn second covers
    // the overlap, so the tab seems to grow out of its frame.
    fill(p, slate);
    p.drawRoundedRect(QRectF(2, 3, 9, 5), 1, 1);
    p.setPen(pen(slate, 2));
    p.setBrush(paper);
    p.drawRect(QRectF(2, 7, 20, 14));
}

void tabControl(QPainter& p)
{
    // The second tab is added after the window and in a lighter tone, which sets it apart from the
    // tab that tabbed() drew.
    tabbed(p);
    fill(p, QColor(200, 210, 216));
    p.drawRoundedRect(QRectF(12, 4, 8, 4), 1, 1);
    fill(p, blue);
    p.drawRect(QRectF(5, 11, 14, 2));
    p.drawRect(QRectF(5, 15, 9, 2));
}

void tabNew(QPainter& p)
{
    tabbed(p);
    plusBadge(p);
}

void tableGear(QPainter& p)
{
    p.setPen(pen(slate, 1.5));
    p.setBrush(paper);
    p.drawRect(QRectF(1.5, 2.5, 17, 15));
    fill(p, slate);
    p.drawRect(QRectF(1.5, 2.5, 17, 4));
    stroke(p, slate, 1);
    p.drawLine(QPointF(7, 6), QPointF(7, 17));
    p.drawLine(QPointF(13, 6), QPointF(13, 17));
    p.drawLine(QPointF(2, 12), QPointF(18, 12));
    // The gear: a toothed ring.
    fill(p, dark);
    const QPointF c(17.5, 17.5);
    // Each tooth starts from the saved axes and turns by its own angle, so the turns do not add up
    // as they do in config. The teeth lie 3.5 to 6.5 units off the centre and overlap the disc of
    // radius 4.5.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawRect(QRectF(-1.2, -6.5, 2.4, 3));
        p.restore();
    }
    p.drawEllipse(c, 4.5, 4.5);
    fill(p, paper);
    p.drawEllipse(c, 1.8, 1.8);
}

void upload(QPainter& p)
{
    // blockArrow leaves its rotation in the painter, so without the save and restore the tray
    // would be drawn turned as well. The shift by 3 puts the arrow's tail at y 18, just above the
    // tray's floor at 19.
    p.save();
    p.translate(0, -3);
    blockArrow(p, -90);
    p.restore();
    fill(p, slate);
    p.drawRect(QRectF(2, 19, 20, 3));
    p.drawRect(QRectF(2, 15, 3, 5));
    p.drawRect(QRectF(19, 15, 3, 5));
}

void person(QPainter& p, const QPointF& at, qreal scale, const QColor& c)
{
    p.save();
    // The figure has its own coordinates, with x from -8 to 8, y from 0 to 19 and the top of the
    // head at the origin. So "at" is the point above the head's middle, and the scale applies
    // afterwards: at (12, 2) with 1.05 the figure covers x 3.6 to 20.4 and y 2 to about 22.
    p.translate(at);
    p.scale(scale, scale);
    fill(p, c);
    p.drawEllipse(QRectF(-4, 0, 8, 8));
    QPainterPath body;
    body.moveTo(-8, 19);
    body.cubicTo(-8, 11, -4, 9, 0, 9);
    body.cubicTo(4, 9, 8, 11, 8, 19);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

void users(QPainter& p)
{
    person(p, QPointF(15.5, 2), 0.85, slate);
    // A gap around the front figure, cut out of the one behind.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // In Clear mode only the shape counts and the colour has no effect: the covered pixels become
    // transparent. The eraser figure is 8.8 units wide on each side of x 9 and the front figure
    // 7.6, so a gap of 1.2 remains at the sides. The mode has to return to SourceOver before the
    // front figure, which would erase too.
    person(p, QPointF(9, 4), 1.1, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    person(p, QPointF(9, 5), 0.95, blue);
}

void usersAgents(QPainter& p)
{
    person(p, QPointF(9, 2), 1.0, blue);
    // A headset band over the head: the caller is a subscriber of the network.
    stroke(p, dark, 1.5);
    // The band's circle has radius 5 and sits around a head of radius 4, from 20 to 160 degrees,
    // so it passes over the top and ends above the ears.
    p.drawArc(QRectF(4, 0.5, 10, 10), 20 * 16, 140 * 16);
    plusBadge(p);
}

// ---- toolbar tiles: the same style on the tile's light button face.

void speaker(QPainter& p)
{
    QPainterPath s;
    s.moveTo(2, 9);
    s.lineTo(6, 9);
    s.lineTo(11, 4);
    s.lineTo(11, 20);
    s.lineTo(6, 15);
    s.lineTo(2, 15);
    s.closeSubpath();
    fill(p, dark);
    p.drawPath(s);
    stroke(p, blue, 1.8);
    // Three waves open to the right, each from -60 to 60 degrees. They are level at y 12, and
    // their outermost points lie at x 15, 19 and 23, evenly spaced.
    p.drawArc(QRectF(9, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 5, 11, 14), -60 * 16, 120 * 16);
    p.drawArc(QRectF(7, 2, 16, 20), -60 * 16, 120 * 16);
}

void keypad(QPainter& p)
{
    fill(p, dark);
    // The first three rows are full and the last has its middle key only, which gives ten keys.
    // The columns start at 5, 10.2 and 15.4.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            if (row < 3 || col == 1)
                p.drawRoundedRect(QRectF(5 + col * 5.2, 2.5 + row * 5, 3.8, 3.8), 0.8, 0.8);
}

void handset(QPainter& p, const QColor& c)
{
    // One closed outline in the colour passed in, so the same shape serves the dark toolbar tile
    // and the coloured call marks, where callMark shrinks it.
    QPainterPath h;
    h.moveTo(5.25, 3);
    h.cubicTo(2.25, 4.5, 2.25, 9, 4.5, 12.75);
    h.cubicTo(7.5, 18, 11.25, 21, 16.5, 21.75);
    h.lineTo(19.5, 18.75);
    h.lineTo(15.75, 15);
    h.lineTo(13.5, 16.5);
    h.cubicTo(10.5, 15, 8.25, 12, 7.5, 9.75);
    h.lineTo(9.75, 7.5);
    h.lineTo(6, 3);
    h.closeSubpath();
    fill(p, c);
    p.drawPath(h);
}

void headset(QPainter& p, const QColor& c)
{
    stroke(p, c, 2.2);
    p.drawArc(QRectF(4.5, 3, 15, 16.5), 0, 180 * 16);
    fill(p, c);
    p.drawRoundedRect(QRectF(3, 10.5, 4.5, 7.5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(16.5, 10.5, 4.5, 7.5), 1.5, 1.5);
    stroke(p, c, 1.5);
    // The lower left quarter of an ellipse, from its left side at 180 degrees to its bottom at
    // 270. It ends at (10.5, 21), inside the small disc drawn next, which forms the microphone.
    p.drawArc(QRectF(5.25, 12, 10.5, 9), 180 * 16, 90 * 16);
    fill(p, c);
    p.drawEllipse(QRectF(9.75, 18.75, 3, 3));
}

// Arcs in the upper right corner: the function acts on every channel at once.
void everywhere(QPainter& p)
{
    // Both circles are centred on (19, 3), with radii 5 and 8, and only the quarter facing down
    // and right is drawn. The larger one runs past x 24 and is cut off by the image edge.
    stroke(p, blue, 1.6);
    p.drawArc(QRectF(14, -2, 10, 10), -90 * 16, 90 * 16);
    p.drawArc(QRectF(11, -5, 16, 16), -90 * 16, 90 * 16);
}

void dualHeadset(QPainter& p)
{
    // Each headset is 18 units wide and shrinks to about 15. The first covers roughly x -0.5 to
    // 14.9 and the second 8.6 to 23.9, so they overlap in the middle, with the dark one in front.
    // Each has its own save and restore, as otherwise the second shift would add to the first.
    p.save();
    p.translate(-3, 2);
    p.scale(0.85, 0.85);
    headset(p, slate);
    p.restore();
    p.save();
    p.translate(6, 2);
    p.scale(0.85, 0.85);
    headset(p, dark);
    p.restore();
}

void generator(QPainter& p)
{
    p.setPen(pen(slate, 1.5));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(1.5, 4.5, 21, 15), 2, 2);
    QPainterPath s;
    s.moveTo(3, 12);
    // One full sine wave between x 3 and 21, since (21 - 3) * pi / 9 is two pi. Subtracting makes
    // it rise first, as y grows downwards: the crest is at (7.5, 7) and the trough at (16.5, 17).
    // Steps of half a unit are short enough to look smooth.
    for (qreal x = 3; x <= 21; x += 0.5)
        s.lineTo(x, 12 - 5 * std::sin((x - 3) * 3.14159265 / 9));
    stroke(p, blue, 2);
    p.drawPath(s);
}

void bellMuted(QPainter& p)
{
    QPainterPath b;
    b.moveTo(12, 3);
    b.cubicTo(6.75, 3, 6.75, 9, 6.75, 12);
    b.lineTo(4.5, 16.5);
    b.lineTo(19.5, 16.5);
    b.lineTo(17.25, 12);
    b.cubicTo(17.25, 9, 17.25, 3, 12, 3);
    fill(p, dark);
    p.drawPath(b);
    p.drawEllipse(QRectF(9.75, 17.25, 4.5, 3.75));
    // The red stroke comes last so that it crosses the finished bell.
    stroke(p, red, 2.5);
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void indirect(QPainter& p)
{
    stroke(p, dark, 2);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(3, 7 + i * 5), QPointF(13, 7 + i * 5));
    // The green arrow points left at (15, 12), level with the middle one of the three lines at y
    // 7, 12 and 17.
    stroke(p, green, 2.5);
    p.drawLine(QPointF(22, 12), QPointF(15, 12));
    p.drawLine(QPointF(18, 9), QPointF(15, 12));
    p.drawLine(QPointF(18, 15), QPointF(15, 12));
}

void split(QPainter& p)
{
    stroke(p, blue, 2.5);
    // One line from the left reaches the fork at (10, 12) and two branches leave it, each ending
    // in a disc that covers the line's cap.
    p.drawLine(QPointF(2, 12), QPointF(10, 12));
    p.drawLine(QPointF(10, 12), QPointF(19, 5));
    p.drawLine(QPointF(10, 12), QPointF(19, 19));
    fill(p, blue);
    p.drawEllipse(QPointF(20, 5), 2.5, 2.5);
    p.drawEllipse(QPointF(20, 19), 2.5, 2.5);
}

void wrench(QPainter& p)
{
    stroke(p, dark, 3.5);
    p.drawLine(QPointF(5, 19), QPointF(14, 10));
    fill(p, dark);
    p.drawEllipse(QRectF(12, 2, 10, 10));
    // The jaw is cut out of the round head as transparent pixels, so the face of the button shows
    // through whatever its colour. SourceOver has to be back before the end of the handle is
    // drawn.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(16, 1, 3.5, 6));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    fill(p, dark);
    p.drawEllipse(QRectF(3, 16, 5.5, 5.5));
}

// One table entry: the side of the square output in pixels and the function that draws it. The
// function works on the 24 grid whatever the size is, because main scales the painter by size /
// 24.
struct Image
{
    int size;
    Drawing draw;
};

// Player buttons of the media broadcaster: flat dark shapes, the play triangle green.
void playTriangle(QPainter& p)
{
    QPainterPath t;
    t.moveTo(7, 4);
    t.lineTo(20, 12);
    t.lineTo(7, 20);
    t.closeSubpath();
    fill(p, green);
    p.drawPath(t);
}

void stopSquare(QPainter& p)
{
    fill(p, red);
    p.drawRoundedRect(QRectF(5, 5, 14, 14), 1.5, 1.5);
}

void pauseBars(QPainter& p)
{
    fill(p, dark);
    p.drawRect(QRectF(6, 5, 4.5, 14));
    p.drawRect(QRectF(13.5, 5, 4.5, 14));
}

// Two triangles and a bar, pointing right (next) or left (previous).
void skip(QPainter& p, bool next)
{
    // The mirrored form maps x to 24 - x, so the bar at 17.5 to 20.5 moves to 3.5 to 6.5 and the
    // triangles point left. Only one set of coordinates has to be kept up.
    p.save();
    if (!next) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    fill(p, dark);
    // The triangles cover x 3 to 10 and 10 to 17, and the bar follows at 17.5, so the three parts
    // stand almost edge to edge.
    for (qreal x : {3.0, 10.0}) {
        QPainterPath t;
        t.moveTo(x, 6);
        t.lineTo(x + 7, 12);
        t.lineTo(x, 18);
        t.closeSubpath();
        p.drawPath(t);
    }
    p.drawRect(QRectF(17.5, 6, 3, 12));
    p.restore();
}

void reloadArrow(QPainter& p)
{
    stroke(p, blue, 2.5);
    // Runs counter-clockwise from 60 to 350 degrees and leaves a gap of 70 degrees at the right.
    // The arrowhead sits at the 60 degree end, near (16, 5), and points clockwise across the gap.
    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
    fill(p, blue);
    QPainterPath head;
    head.moveTo(13, 1);
    head.lineTo(19, 5.5);
    head.lineTo(12.5, 8.5);
    head.closeSubpath();
    p.drawPath(head);
}

// The marks of a playlist row: the current entry a green arrow, the others empty.
void currentItem(QPainter& p)
{
    // Shown at 8 pixels, where one grid unit is a third of a pixel; the plain triangle of 13 by 16
    // units still comes out about 4 by 5 pixels.
    playTriangle(p);
}

void folderDatabase(QPainter& p)
{
    // The folder is the base, and the cylinder goes over its lower right part: body first, then
    // the lower rim, then the lighter lid.
    openFolder(p);
    fill(p, slate);
    p.drawEllipse(QRectF(13, 12, 10, 4));
    p.drawRect(QRectF(13, 14, 10, 7));
    fill(p, QColor(144, 164, 174));
    p.drawEllipse(QRectF(13, 19, 10, 4));
    fill(p, QColor(176, 190, 197));
    p.drawEllipse(QRectF(13, 12, 10, 4));
}

// ---- the control GUI's main window, journals, prober and dialogs.

const QColor grey(150, 156, 162);
const QColor orange(236, 128, 32);

// A disc in a colour with a white sign: the severity pictures and their switched-off forms.
void disc(QPainter& p, const QColor& c, const QRectF& r = QRectF(2, 2, 20, 20))
{
    // The default rectangle leaves a margin of 2 units on each side of the grid, and the signs
    // below are placed to fit inside it.
    fill(p, c);
    p.drawEllipse(r);
}

void exclamation(QPainter& p, const QColor& c, qreal x = 12, qreal top = 6, qreal bottom = 13.5, qreal dot = 17.5)
{
    // The round cap extends the bar by 1.5 units. With the default values it ends at y 15 and the
    // dot begins at 15.8, which leaves a thin gap between them.
    stroke(p, c, 3);
    p.drawLine(QPointF(x, top), QPointF(x, bottom));
    fill(p, c);
    p.drawEllipse(QPointF(x, dot), 1.7, 1.7);
}

void crossSign(QPainter& p, const QColor& c, qreal w = 3)
{
    stroke(p, c, w);
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
}

void tick(QPainter& p, const QColor& c, qreal w = 3)
{
    // The width can be raised for badges, where the sign is drawn at 0.38 of its size: a width of
    // 4 shrinks to about 1.5 units there.
    stroke(p, c, w);
    p.drawPolyline(QPolygonF({QPointF(6.5, 12.5), QPointF(10.5, 16.5), QPointF(17.5, 8)}));
}

void infoSign(QPainter& p, const QColor& c)
{
    fill(p, c);
    p.drawEllipse(QPointF(12, 7), 1.8, 1.8);
    stroke(p, c, 3);
    p.drawLine(QPointF(12, 11), QPointF(12, 17.5));
}

// A severity picture: "emergency", "error", "alarm", "warning", "success" or "info", in colour or grey.
void severity(QPainter& p, const std::string& kind, bool on)
{
    // Switched off wins over the kind, so every grey picture differs only by its sign. A kind
    // without a branch of its own, such as "debug", gets blue when on and falls through to the
    // exclamation mark below.
    const QColor c = !on                      ? grey
        : kind == "emergency"                 ? QColor(130, 20, 90)
        : kind == "error"                     ? red
        : kind == "alarm"                     ? orange
        : kind == "warning"                   ? QColor(226, 178, 20)
        : kind == "success"                   ? green
                                              : blue;
    disc(p, c);
    // Error, success and info have signs of their own; emergency, alarm and warning share the
    // exclamation mark and differ by colour, so their grey forms look the same.
    if (kind == "error")
        crossSign(p, paper);
    else if (kind == "success")
        tick(p, paper);
    else if (kind == "info")
        infoSign(p, paper);
    else
        exclamation(p, paper);
}

void warningTriangle(QPainter& p, const QColor& body, const QColor& sign, bool outline = false)
{
    QPainterPath t;
    t.moveTo(12, 2);
    t.lineTo(23, 21.5);
    t.lineTo(1, 21.5);
    t.closeSubpath();
    // The outline form leaves the inside transparent, so the background of the place where it is
    // shown stays visible. The filled form gets a thin edge in a darker shade of its body colour.
    if (outline) {
        p.setPen(pen(body, 2));
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(pen(body.darker(130), 1));
        p.setBrush(body);
    }
    p.drawPath(t);
    exclamation(p, sign, 12, 8.5, 14.5, 18);
}

// A small badge in the lower right corner: a sign on a coloured disc with a white rim.
void badge(QPainter& p, const QColor& c, const std::function<void(QPainter&)>& sign)
{
    // The light disc is 12.5 units wide and the coloured one 9.5, both centred on (17.75, 17.75),
    // which leaves a rim of 1.5.
    fill(p, paper);
    p.drawEllipse(QRectF(11.5, 11.5, 12.5, 12.5));
    fill(p, c);
    p.drawEllipse(QRectF(13, 13, 9.5, 9.5));
    p.save();
    // Maps the middle of the grid, (12, 12), to the badge's centre and shrinks the full 24 units
    // to about 9.1. A sign is therefore written for the whole grid and needs a thick stroke. The
    // restore lets the caller go on drawing at normal size.
    p.translate(17.75, 17.75);
    p.scale(0.38, 0.38);
    p.translate(-12, -12);
    sign(p);
    p.restore();
}

void plusSign(QPainter& p, const QColor& c)
{
    // Drawn as strokes in a given colour, unlike plus(), which is fixed to green; this makes it
    // usable as a sign inside badge().
    stroke(p, c, 4);
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void minusSign(QPainter& p, const QColor& c)
{
    stroke(p, c, 4);
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void rightArrowSign(QPainter& p, const QColor& c)
{
    stroke(p, c, 3.5);
    p.drawLine(QPointF(5, 12), QPointF(17, 12));
    // The head is an open angle with its tip at (18, 12). The shaft ends one unit earlier, and its
    // round cap runs into the tip.
    p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(18, 12), QPointF(12, 18)}));
}

void cog(QPainter& p, const QPointF& c, qreal r, const QColor& colour)
{
    fill(p, colour);
    // Everything scales with the radius. For r = 4 a tooth is 1.76 wide and lies 2.6 to 5 units
    // off the centre, so its inner part disappears under the disc of radius 4. The light hole goes
    // last.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        p.drawRect(QRectF(-r * 0.22, -r * 1.25, r * 0.44, r * 0.6));
        p.restore();
    }
    p.drawEllipse(c, r, r);
    fill(p, paper);
    p.drawEllipse(c, r * 0.4, r * 0.4);
}

// A database cylinder, with an optional badge.
void cylinder(QPainter& p, const QColor& c, const QRectF& r = QRectF(3, 2, 15, 20))
{
    // The height of the lid and bottom ellipses. For the default width of 15 it is 5.25, so the
    // straight wall runs from y 4.625 to 19.375, between the middles of the two ellipses. The
    // lighter lid is drawn last and covers the wall's upper edge.
    const qreal e = r.width() * 0.35;
    fill(p, c.darker(115));
    p.drawRect(QRectF(r.left(), r.top() + e / 2, r.width(), r.height() - e));
    p.drawEllipse(QRectF(r.left(), r.bottom() - e, r.width(), e));
    fill(p, c.lighter(125));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), e));
}

void checkBox(QPainter& p, int state)
{
    // The states are 0 for empty, 1 for the bar of a partly checked box and 2 for the tick, the
    // same numbers as Qt::CheckState. Any other value leaves the box empty.
    p.setPen(pen(slate, 1.5));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2.5, 2.5);
    if (state == 2)
        tick(p, green, 3.2);
    else if (state == 1) {
        fill(p, slate);
        p.drawRect(QRectF(7, 10.5, 10, 3));
    }
}

// Two rows of a list with their check boxes, all checked or none.
void checkList(QPainter& p, bool all)
{
    for (int i = 0; i < 2; ++i) {
        p.save();
        // The shift comes before the scaling, so the 11 units count in full size. The boxes shrink
        // to 9 units and lie at y 1.5 to 10.5 and 12.5 to 21.5. The restore returns to full size
        // for the bar beside each box.
        p.translate(0, i * 11);
        p.scale(0.5, 0.5);
        checkBox(p, all ? 2 : 0);
        p.restore();
        fill(p, slate);
        p.drawRect(QRectF(13, 4.5 + i * 11, 10, 2.5));
    }
}

void funnelShape(QPainter& p, const QColor& c)
{
    // The three filter pictures share this outline and differ only in the colour passed in.
    QPainterPath f;
    f.moveTo(2, 3);
    f.lineTo(22, 3);
    f.lineTo(14, 12);
    f.lineTo(14, 21);
    f.lineTo(10, 18.5);
    f.lineTo(10, 12);
    f.closeSubpath();
    fill(p, c);
    p.drawPath(f);
}

void bucket(QPainter& p)
{
    p.save();
    // The box is drawn around the origin, so the turn of -30 degrees tips it about its own middle,
    // counter-clockwise. The restore sets the drop upright again.
    p.translate(10, 13);
    p.rotate(-30);
    p.setPen(pen(dark, 1.5));
    p.setBrush(paper);
    p.drawRect(QRectF(-6, -6, 12, 12));
    p.restore();
    fill(p, blue);
    QPainterPath drop;
    drop.moveTo(20, 12);
    drop.cubicTo(23, 17, 23, 20, 20, 20.5);
    drop.cubicTo(17, 20, 17, 17, 20, 12);
    p.drawPath(drop);
}

void letterBold(QPainter& p)
{
    QPainterPath b;
    b.moveTo(6, 3);
    b.lineTo(13, 3);
    b.cubicTo(19, 3, 19, 11, 14, 11.5);
    b.cubicTo(20, 12, 20, 21, 13, 21);
    b.lineTo(6, 21);
    b.closeSubpath();
    b.addRoundedRect(QRectF(10, 6.5, 4, 3.5), 1.5, 1.5);
    b.addRoundedRect(QRectF(10, 14, 4.5, 3.5), 1.5, 1.5);
    // With the odd-even rule the two rounded rectangles inside the letter are enclosed twice and
    // stay empty, whatever direction the outlines run in. They form the holes of the letter.
    b.setFillRule(Qt::OddEvenFill);
    fill(p, dark);
    p.drawPath(b);
}

void letterItalic(QPainter& p)
{
    stroke(p, dark, 3);
    p.drawLine(QPointF(14, 3), QPointF(10, 21));
    p.drawLine(QPointF(10, 3), QPointF(18, 3));
    p.drawLine(QPointF(6, 21), QPointF(14, 21));
}

void letterUnderline(QPainter& p)
{
    stroke(p, dark, 3);
    p.drawLine(QPointF(7, 2), QPointF(7, 12));
    p.drawLine(QPointF(17, 2), QPointF(17, 12));
    // The lower half of a circle whose middle is at y 12, exactly where the two stems end, so the
    // three strokes join into one letter.
    p.drawArc(QRectF(7, 7, 10, 10), 180 * 16, 180 * 16);
    stroke(p, blue, 2.5);
    p.drawLine(QPointF(4, 21.5), QPointF(20, 21.5));
}

// Five text lines, long and short in turn, placed as the alignment puts them (0 left, 1 centred,
// 2 right, 3 both edges).
void alignedLines(QPainter& p, int alignment)
{
    stroke(p, dark, 2.2);
    for (int i = 0; i < 5; ++i) {
        const qreal y = 3.5 + 4.25 * i;
        // Even lines are 18 units long and odd ones 11, except with alignment 3, where all are 18.
        // A short line thus starts at 3 when left aligned, at 6.5 when centred and at 10 when
        // right aligned; the long ones start at 3 in each case.
        const qreal length = alignment == 3 || i % 2 == 0 ? 18 : 11;
        const qreal left = alignment == 0 || alignment == 3 ? 3 : alignment == 1 ? 12 - length / 2 : 21 - length;
        p.drawLine(QPointF(left, y), QPointF(left + length, y));
    }
}

void geoArea(QPainter& p)
{
    QPolygonF area({QPointF(3, 7), QPointF(11, 2), QPointF(21, 6), QPointF(19, 17), QPointF(9, 21), QPointF(3, 15)});
    p.setPen(pen(green.darker(120), 1.8));
    // An alpha of 90 out of 255 keeps the area see-through, so that the background remains visible
    // inside the border.
    p.setBrush(QColor(46, 150, 60, 90));
    p.drawPolygon(area);
    fill(p, green.darker(120));
    for (const QPointF& pt : area)
        p.drawEllipse(pt, 1.6, 1.6);
}

void openHand(QPainter& p)
{
    p.setPen(pen(dark, 1.2));
    p.setBrush(QColor(250, 220, 180));
    // Four fingers with a pitch of 3.6. The first and the last start 2 units lower than the middle
    // ones, which gives the hand its rounded top.
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(6 + i * 3.6, 3 + (i == 0 || i == 3 ? 2 : 0), 3.2, 11), 1.6, 1.6);
    p.drawRoundedRect(QRectF(6, 10, 14.2, 11), 4, 4);
    p.save();
    p.translate(6, 15);
    p.rotate(-40);
    p.drawRoundedRect(QRectF(-6, -1.6, 7, 3.4), 1.6, 1.6);
    p.restore();
    p.setPen(Qt::NoPen);
    // A patch without an outline, in the skin colour still set as the brush. It covers the lower
    // ends of the fingers and the palm's upper edge, so the separate rectangles read as one hand.
    // It has to be drawn last.
    p.drawRect(QRectF(6.7, 10.6, 12.8, 5));
}

void lineColour(QPainter& p)
{
    stroke(p, dark, 2.5);
    p.drawLine(QPointF(4, 16), QPointF(18, 3));
    fill(p, red);
    p.drawRect(QRectF(2, 19, 20, 4));
}

void cursorArrow(QPainter& p, const QPointF& at = QPointF(6, 2), qreal s = 1)
{
    p.save();
    // "at" is the position of the pointer's tip, since the outline starts at the origin. The scale
    // also thins the outline: at 0.75 a pen of 1.2 comes out as 0.9.
    p.translate(at);
    p.scale(s, s);
    QPainterPath a;
    a.moveTo(0, 0);
    a.lineTo(0, 17);
    a.lineTo(4, 13);
    a.lineTo(7, 20);
    a.lineTo(10, 19);
    a.lineTo(7, 12);
    a.lineTo(12, 12);
    a.closeSubpath();
    p.setPen(pen(dark, 1.2));
    p.setBrush(paper);
    p.drawPath(a);
    p.restore();
}

void textPointer(QPainter& p)
{
    // The pointer is shrunk to the upper left corner to leave space for the letter T built from
    // the two blue lines.
    cursorArrow(p, QPointF(2, 2), 0.75);
    stroke(p, blue, 2.5);
    p.drawLine(QPointF(11, 8), QPointF(22, 8));
    p.drawLine(QPointF(16.5, 8), QPointF(16.5, 21));
}

void linePointer(QPainter& p)
{
    cursorArrow(p, QPointF(2, 2), 0.75);
    stroke(p, blue, 2.2);
    p.drawLine(QPointF(9, 21), QPointF(21, 9));
    fill(p, blue);
    QPainterPath h;
    // The arrowhead is placed over the upper right end of the line, so its cap does not show.
    h.moveTo(22.5, 7.5);
    h.lineTo(21.5, 14);
    h.lineTo(16, 8.5);
    h.closeSubpath();
    p.drawPath(h);
}

void chainLink(QPainter& p)
{
    p.translate(12, 12);
    // Both links are laid out along a horizontal axis and tilted together. They cover -10 to 1 and
    // -1 to 10, so they overlap by 2 units around the centre, with the blue one on top.
    p.rotate(-45);
    stroke(p, slate, 2.5);
    p.drawRoundedRect(QRectF(-10, -3.5, 11, 7), 3.5, 3.5);
    stroke(p, blue, 2.5);
    p.drawRoundedRect(QRectF(-1, -3.5, 11, 7), 3.5, 3.5);
}

void openPadlock(QPainter& p)
{
    stroke(p, slate, 3);
    // The shackle sits 5 units further right than in padlock() and one unit higher. Its left end
    // stops at y 7.5, clear of the body that starts at 10.5, which makes the lock look open.
    p.drawArc(QRectF(11.5, 1.5, 11, 12), 0, 180 * 16);
    p.drawLine(QPointF(22.5, 7.5), QPointF(22.5, 10));
    fill(p, green);
    p.drawRoundedRect(QRectF(1.5, 10.5, 17, 12), 2, 2);
    fill(p, dark);
    p.drawEllipse(QRectF(8.5, 14, 3, 3));
    p.drawRect(QRectF(9.3, 16, 1.4, 3.5));
}

void sheet(QPainter& p)
{
    listSheet(p, QRectF(3, 2, 14, 19));
}

void pinOn(QPainter& p)
{
    p.translate(12, 12);
    p.rotate(35);
    p.translate(-12, -12);
    // Keeps the outline and the turn of pinOff and changes only the colours.
    fill(p, red);
    p.drawRoundedRect(QRectF(8, 2, 8, 3), 1, 1);
    p.drawRect(QRectF(9.5, 5, 5, 7));
    p.drawRoundedRect(QRectF(6, 12, 12, 3), 1, 1);
    stroke(p, dark, 1.5);
    p.drawLine(QPointF(12, 15), QPointF(12, 22));
}

void powerSign(QPainter& p, const QColor& c)
{
    stroke(p, c, 2.8);
    // Runs 300 degrees from 120, so the ring stays open from 60 to 120 degrees at the top, where
    // the upright bar stands.
    p.drawArc(QRectF(4, 4, 16, 16), 120 * 16, 300 * 16);
    p.drawLine(QPointF(12, 2), QPointF(12, 11));
}

void restartSign(QPainter& p)
{
    stroke(p, orange, 2.8);
    // Starts at the top and runs counter-clockwise by three quarters to the right side, leaving
    // the upper right quarter free. The head is fixed at the start and points right into that gap.
    p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
    fill(p, orange);
    QPainterPath h;
    h.moveTo(12, 0.5);
    h.lineTo(18, 4);
    h.lineTo(12, 7.5);
    h.closeSubpath();
    p.drawPath(h);
}

void standbySign(QPainter& p)
{
    fill(p, QColor(226, 178, 20));
    QPainterPath moon;
    moon.addEllipse(QRectF(3, 3, 18, 18));
    QPainterPath cut;
    cut.addEllipse(QRectF(9, 0, 16, 16));
    // The crescent is computed as one disc minus another, shifted to the upper right. The removed
    // part is never painted and stays transparent, so no Clear mode is needed here.
    p.drawPath(moon.subtracted(cut));
}

void printer(QPainter& p)
{
    p.setPen(pen(slate, 1.2));
    p.setBrush(paper);
    p.drawRect(QRectF(6, 2, 12, 8));
    fill(p, slate);
    p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
    // fill() switched the outline off, so the pen is set again for the front sheet. The order is
    // rear sheet, body, front sheet, with each covering a part of the one before.
    p.setPen(pen(slate, 1.2));
    p.setBrush(paper);
    p.drawRect(QRectF(6, 14, 12, 8));
    fill(p, green);
    p.drawEllipse(QPointF(18.5, 11.5), 1.2, 1.2);
}

void curvedArrow(QPainter& p, const QColor& c, bool back)
{
    p.save();
    if (back) {
        // Maps x to 24 - x, so the tip moves from 22 to 2 and the same curve serves both "refer"
        // and "return".
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    stroke(p, c, 3);
    QPainterPath a;
    a.moveTo(4, 20);
    a.cubicTo(4, 10, 8, 8, 16, 8);
    p.drawPath(a);
    fill(p, c);
    QPainterPath h;
    h.moveTo(22, 8);
    h.lineTo(15, 2.5);
    h.lineTo(15, 13.5);
    h.closeSubpath();
    p.drawPath(h);
    p.restore();
}

// Two stacked servers: the reserve pair.
void servers(QPainter& p, const QColor& c)
{
    // The rear server is drawn first in a darker shade; the front one is shifted 4 units right and
    // 8 down. They cover y 4 to 11 and 12 to 19.
    for (int i = 0; i < 2; ++i) {
        fill(p, i ? c : c.darker(130));
        p.drawRoundedRect(QRectF(3 + i * 4, 4 + i * 8, 14, 7), 1.5, 1.5);
        fill(p, paper);
        p.drawEllipse(QPointF(6 + i * 4, 7.5 + i * 8), 1, 1);
    }
}

void role(QPainter& p, const QColor& c)
{
    person(p, QPointF(9, 2), 1.0, c);
    fill(p, yellow);
    QPainterPath star;
    // Ten points, 36 degrees apart, alternate between the radii 5 and 2.2 and make a star with
    // five tips. The first angle of -90 degrees points up because y grows downwards, so the path
    // starts at (18, 12.5).
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? 2.2 : 5;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(18 + r * std::cos(a), 17.5 + r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void magnifier(QPainter& p, int sign)
{
    stroke(p, dark, 3);
    // The handle begins inside the lens, which is drawn afterwards and hides the handle's inner
    // end.
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    p.setPen(pen(slate, 2));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(2, 2, 15, 15));
    stroke(p, blue, 2);
    // A sign of 0 leaves the lens empty, -1 gives the horizontal bar alone, and 1 adds the upright
    // bar to form a plus.
    if (sign != 0)
        p.drawLine(QPointF(6, 9.5), QPointF(13, 9.5));
    if (sign == 1)
        p.drawLine(QPointF(9.5, 6), QPointF(9.5, 13));
    if (sign == 2) {
        p.drawLine(QPointF(6, 7.5), QPointF(13, 7.5));
        p.drawLine(QPointF(6, 11.5), QPointF(13, 11.5));
    }
}

void loudspeaker(QPainter& p, int state)
{
    QPainterPath s;
    s.moveTo(2, 9);
    s.lineTo(6, 9);
    s.lineTo(11, 4);
    s.lineTo(11, 20);
    s.lineTo(6, 15);
    s.lineTo(2, 15);
    s.closeSubpath();
    fill(p, dark);
    p.drawPath(s);
    // State 0 replaces the waves with a red cross. State 1 shows two waves and state 2 three, so
    // the last arc is the only difference between them.
    if (state == 0) {
        stroke(p, red, 2.5);
        p.drawLine(QPointF(14, 8), QPointF(21, 16));
        p.drawLine(QPointF(21, 8), QPointF(14, 16));
        return;
    }
    stroke(p, blue, 1.8);
    p.drawArc(QRectF(9, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 5, 11, 14), -60 * 16, 120 * 16);
    if (state == 2)
        p.drawArc(QRectF(7, 2, 16, 20), -60 * 16, 120 * 16);
}

void tableSelect(QPainter& p, bool all)
{
    p.setPen(pen(slate, 1.2));
    p.setBrush(paper);
    p.drawRect(QRectF(2, 3, 20, 18));
    // The highlight goes beneath the grid lines, so they stay visible across it. It is inset by
    // 0.6, half the frame's pen width, and the single row of 9.5 to 14.5 fits between the lines at
    // 9 and 15.
    fill(p, QColor(120, 170, 230));
    if (all)
        p.drawRect(QRectF(2.6, 3.6, 18.8, 16.8));
    else
        p.drawRect(QRectF(2.6, 9.5, 18.8, 5));
    stroke(p, slate, 1);
    for (qreal y : {9.0, 15.0})
        p.drawLine(QPointF(2, y), QPointF(22, y));
    p.drawLine(QPointF(9, 3), QPointF(9, 21));
}

void clockGlobe(QPainter& p, const QColor& c)
{
    p.setPen(pen(c, 2));
    p.setBrush(paper);
    p.drawEllipse(QRectF(2, 2, 20, 20));
    // The meridian and equator are thinner and lighter than the rim, so that the dark clock hands
    // drawn over them stand out.
    stroke(p, c.lighter(140), 1);
    p.drawEllipse(QRectF(7, 2, 10, 20));
    p.drawLine(QPointF(2, 12), QPointF(22, 12));
    stroke(p, dark, 2);
    p.drawLine(QPointF(12, 12), QPointF(12, 6));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void microphoneShape(QPainter& p, const QColor& c)
{
    fill(p, c);
    p.drawRoundedRect(QRectF(8.5, 2, 7, 12), 3.5, 3.5);
    stroke(p, c, 2);
    // The lower half of an ellipse forms the holder; its lowest point is (12, 17), where the stem
    // begins.
    p.drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 17), QPointF(12, 21));
    p.drawLine(QPointF(8, 21.5), QPointF(16, 21.5));
}

void speakerShape(QPainter& p, const QColor& c)
{
    // The body and the waves share one colour, unlike loudspeaker(), so a red variant turns red as
    // a whole.
    QPainterPath s;
    s.moveTo(3, 9);
    s.lineTo(7, 9);
    s.lineTo(13, 3);
    s.lineTo(13, 21);
    s.lineTo(7, 15);
    s.lineTo(3, 15);
    s.closeSubpath();
    fill(p, c);
    p.drawPath(s);
    stroke(p, c, 1.8);
    p.drawArc(QRectF(11, 8, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(10, 5, 11, 14), -60 * 16, 120 * 16);
}

void lineJack(QPainter& p, const QColor& c)
{
    fill(p, c);
    p.drawRoundedRect(QRectF(3, 8, 10, 8), 1.5, 1.5);
    // The two prongs lie evenly around the axis at y 12, covering 9.5 to 11.3 and 12.7 to 14.5.
    p.drawRect(QRectF(13, 9.5, 3.5, 1.8));
    p.drawRect(QRectF(13, 12.7, 3.5, 1.8));
    stroke(p, c, 2);
    p.drawLine(QPointF(3, 12), QPointF(1, 12));
    p.drawLine(QPointF(18.5, 12), QPointF(23, 12));
}

void recorder(QPainter& p)
{
    p.setPen(pen(dark, 1.5));
    p.setBrush(QColor(60, 60, 66));
    p.drawRoundedRect(QRectF(1.5, 5, 21, 14), 2, 2);
    // The two reels lie 5 units to either side of the middle. Each pass sets its pen and brush in
    // full, as the case behind them uses others.
    for (qreal x : {7.0, 17.0}) {
        p.setPen(pen(paper, 1.2));
        p.setBrush(QColor(120, 120, 128));
        p.drawEllipse(QPointF(x, 12), 3.5, 3.5);
    }
    fill(p, red);
    p.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
}

void playAll(QPainter& p)
{
    fill(p, green);
    // The triangles cover x 3 to 13 and 11 to 21. They are drawn separately in one colour, so the
    // overlap of 2 units simply merges.
    for (qreal x : {3.0, 11.0}) {
        QPainterPath t;
        t.moveTo(x, 5);
        t.lineTo(x + 10, 12);
        t.lineTo(x, 19);
        t.closeSubpath();
        p.drawPath(t);
    }
}

void broadcastMast(QPainter& p)
{
    stroke(p, dark, 2);
    p.drawLine(QPointF(12, 10), QPointF(7, 22));
    p.drawLine(QPointF(12, 10), QPointF(17, 22));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
    fill(p, red);
    p.drawEllipse(QPointF(12, 9), 2, 2);
    stroke(p, blue, 1.8);
    // Both arcs are centred on (12, 9), the middle of the red lamp, so the waves seem to spread
    // from it.
    p.drawArc(QRectF(6, 3, 12, 12), 30 * 16, 120 * 16);
    p.drawArc(QRectF(2, -1, 20, 20), 35 * 16, 110 * 16);
}

void renamePencil(QPainter& p)
{
    p.setPen(pen(slate, 1.2));
    p.setBrush(paper);
    p.drawRect(QRectF(2, 8, 20, 9));
    p.save();
    // The pencil is drawn upright around this point with its tip at the bottom. The turn of -45
    // degrees swings the tip to the lower right, close to (19.7, 17.7).
    p.translate(14, 12);
    p.rotate(-45);
    fill(p, yellow);
    p.drawRect(QRectF(-2, -10, 4, 14));
    fill(p, dark);
    QPainterPath tip;
    tip.moveTo(-2, 4);
    tip.lineTo(2, 4);
    tip.lineTo(0, 8);
    tip.closeSubpath();
    p.drawPath(tip);
    p.restore();
}

void circleArrow(QPainter& p)
{
    disc(p, blue);
    rightArrowSign(p, paper);
}

void refreshArrow(QPainter& p, const QColor& c)
{
    // Built like reloadArrow, with a heavier stroke, a larger head and a free colour.
    stroke(p, c, 2.8);
    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
    fill(p, c);
    QPainterPath head;
    head.moveTo(13, 0.5);
    head.lineTo(20, 5.5);
    head.lineTo(12.5, 9);
    head.closeSubpath();
    p.drawPath(head);
}


// A door with an arrow going in (login), out (logout), or a red cross (refused).
void loginMark(QPainter& p, int kind)
{
    p.setPen(pen(slate, 1.8));
    p.setBrush(paper);
    p.drawRect(QRectF(12, 2, 9, 20));
    // The cross replaces the arrow, and the return comes before the save, so the painter's stack
    // stays balanced.
    if (kind == 2) {
        crossSign(p, red, 3.2);
        return;
    }
    p.save();
    // Kind 0 mirrors the arrow so that it points left, away from the door; kind 1 keeps it
    // pointing right, towards the door. The colour is green for 1 and grey for 0.
    if (kind == 0) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    rightArrowSign(p, kind == 1 ? green : grey);
    p.restore();
}

// Call statistics: a handset with the direction arrow, coloured by the call's end.
void callMark(QPainter& p, const QColor& c, bool incoming, bool indirect)
{
    p.save();
    // The handset shrinks towards the upper left corner, and the arrow is then drawn over it in
    // the upper right at full size.
    p.scale(0.85, 0.85);
    handset(p, c);
    p.restore();
    stroke(p, c.darker(120), 2.2);
    // Both directions use the same shaft between (14, 10) and (22, 2); only the end that carries
    // the head changes. Incoming points down to the handset, outgoing up and away from it.
    if (incoming) {
        p.drawLine(QPointF(22, 2), QPointF(14, 10));
        p.drawPolyline(QPolygonF({QPointF(14, 5), QPointF(14, 10), QPointF(19, 10)}));
    } else {
        p.drawLine(QPointF(14, 10), QPointF(22, 2));
        p.drawPolyline(QPolygonF({QPointF(17, 2), QPointF(22, 2), QPointF(22, 7)}));
    }
    if (indirect) {
        fill(p, orange);
        p.drawEllipse(QPointF(19, 19), 3.5, 3.5);
    }
}

void radioMark(QPainter& p, bool incoming)
{
    stroke(p, dark, 2);
    p.drawLine(QPointF(8, 9), QPointF(4, 22));
    p.drawLine(QPointF(8, 9), QPointF(12, 22));
    fill(p, red);
    p.drawEllipse(QPointF(8, 8), 2, 2);
    stroke(p, blue, 2.2);
    // The arrow follows the rule of callMark, shifted 2 units down: the head is at the mast end
    // for incoming and at the far end for outgoing.
    if (incoming) {
        p.drawLine(QPointF(22, 4), QPointF(14, 12));
        p.drawPolyline(QPolygonF({QPointF(14, 7), QPointF(14, 12), QPointF(19, 12)}));
    } else {
        p.drawLine(QPointF(14, 12), QPointF(22, 4));
        p.drawPolyline(QPolygonF({QPointF(17, 4), QPointF(22, 4), QPointF(22, 9)}));
    }
}

void panelButton(QPainter& p)
{
    p.setPen(pen(slate, 1.5));
    p.setBrush(QColor(229, 244, 252));
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 3, 3);
    stroke(p, dark, 2);
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
}

// The scheme picture of an emergency position: a red screen with a white exclamation mark.
void emergencyTerminal(QPainter& p)
{
    fill(p, red);
    p.drawRoundedRect(QRectF(2, 2.5, 20, 14), 2, 2);
    p.drawRect(QRectF(10.5, 16.5, 3, 3));
    p.drawRoundedRect(QRectF(6, 19.5, 12, 2.5), 1, 1);
    // The mark is shortened and moved up from its default place, because the screen only reaches
    // from y 2.5 to 16.5.
    exclamation(p, paper, 12, 5.5, 10.5, 13.5);
}

void volumeHigh(QPainter& p)
{
    loudspeaker(p, 2);
}

// The volume control: a small loudspeaker and a rising scale of bars.
void volumeControl(QPainter& p)
{
    fill(p, dark);
    p.drawPolygon(QPolygonF({QPointF(1, 10), QPointF(4, 10), QPointF(8, 6), QPointF(8, 18), QPointF(4, 14),
                             QPointF(1, 14)}));
    fill(p, blue);
    // The bars are 4, 8, 12 and 16 units high and all stand on y 21, because the top is computed
    // from the height. The last one ends at x 22.8.
    for (int i = 0; i < 4; ++i) {
        const qreal height = 4 + 4 * i;
        p.drawRect(QRectF(11 + 3.2 * i, 21 - height, 2.2, height));
    }
}


// Returns the table of all named pictures. A key is the relative path without its extension, such
// as "log/add", and has to match the requested file name exactly, including case.
const std::map<std::string, Image>& drawings()
{
    // Built once, at the first call, and kept until the program ends. main can therefore compare
    // an iterator from one call with end() from another, as both belong to the same map.
    static const std::map<std::string, Image> table = [] {
    // When a key appears twice in this list, std::map keeps the first entry without a message, so
    // a new name has to be checked against the existing ones.
    std::map<std::string, Image> t = {
        {"add", {24, [](QPainter& p) { plus(p, QPointF(12, 12), 9, 5); }}},
        {"log/add", {24, addLog}},
        {"adddevice", {24, addDevice}},
        {"arrow", {16, toolboxArrow}},
        {"arrowshapes.up-arrow", {24, [](QPainter& p) { blockArrow(p, -90); }}},
        {"arrowshapes.down-arrow", {24, [](QPainter& p) { blockArrow(p, 90); }}},
        {"arrowshapes.left-arrow", {24, [](QPainter& p) { blockArrow(p, 180); }}},
        {"arrowshapes.right-arrow", {24, [](QPainter& p) { blockArrow(p, 0); }}},
        {"config", {24, config}},
        {"delete_grey", {24, deleteGrey}},
        {"details", {24, details}},
        {"exit", {24, exitDoor}},
        {"externallink", {24, externalLink}},
        {"font_change", {24, fontChange}},
        {"grid", {24, grid}},
        {"history", {24, history}},
        {"lock_on", {24, padlock}},
        {"open", {24, openFolder}},
        {"pin_20_off", {20, pinOff}},
        {"resize24", {24, resize}},
        {"player/play", {24, playTriangle}},
        {"player/stop", {24, stopSquare}},
        {"player/pause", {24, pauseBars}},
        {"player/next", {24, [](QPainter& p) { skip(p, true); }}},
        {"player/prev", {24, [](QPainter& p) { skip(p, false); }}},
        {"player/reload", {24, reloadArrow}},
        {"player/currentitem8", {8, currentItem}},
        {"player/emptyitem8", {8, [](QPainter&) {}}},
        {"folder-database", {24, folderDatabase}},
        {"row_add", {24, [](QPainter& p) { plus(p, QPointF(12, 12), 9, 5); }}},
        {"row_del", {24, deleteGrey}},
        {"save", {24, floppy}},
        {"saveas", {24, saveAs}},
        {"select", {24, select}},
        {"subitem", {16, subItem}},
        {"tab_control", {24, tabControl}},
        {"tab_new", {24, tabNew}},
        {"table_gear", {24, tableGear}},
        {"upload", {24, upload}},
        {"users", {24, users}},
        {"users-agents", {24, usersAgents}},
        {"terminal/btAcoustics", {48, speaker}},
        {"terminal/btDialer", {48, keypad}},
        {"terminal/btDualHeadset", {48, dualHeadset}},
        {"terminal/btGenerator", {48, generator}},
        {"terminal/btGlobalHandset", {48, [](QPainter& p) { handset(p, dark); everywhere(p); }}},
        {"terminal/btGlobalHeadset", {48, [](QPainter& p) { headset(p, dark); everywhere(p); }}},
        {"terminal/btIncomingMute", {48, bellMuted}},
        {"terminal/btIndirect", {48, indirect}},
        {"terminal/btLockTerminal", {48, padlock}},
        {"terminal/btSplit", {48, split}},
        {"terminal/btTools", {48, wrench}},
        // The control GUI's main window, journals, prober and dialogs.
        {"accept_list", {24, [](QPainter& p) { sheet(p); badge(p, green, [](QPainter& q) { tick(q, paper, 4); }); }}},
        {"alerter/emergency2", {48, [](QPainter& p) { severity(p, "error", true); }}},
        {"alerter/error_white", {48, [](QPainter& p) { stroke(p, paper, 2); p.drawEllipse(QRectF(2, 2, 20, 20)); crossSign(p, paper); }}},
        {"alerter/warning_white", {48, [](QPainter& p) { warningTriangle(p, paper, paper, true); }}},
        {"arrowdown", {24, [](QPainter& p) { blockArrow(p, 90); }}},
        {"arrow-circle-right", {24, circleArrow}},
        {"audio-volume-high", {24, volumeHigh}},
        {"audio-volume-muted", {24, [](QPainter& p) { loudspeaker(p, 0); }}},
        {"volume", {24, volumeControl}},
        {"broadcast2", {24, broadcastMast}},
        {"check_all", {24, [](QPainter& p) { checkList(p, true); }}},
        {"check_none", {24, [](QPainter& p) { checkList(p, false); }}},
        {"checkbox_checked", {24, [](QPainter& p) { checkBox(p, 2); }}},
        {"checkboxes/style3/checkbox_checked_16", {16, [](QPainter& p) { checkBox(p, 2); }}},
        {"checkboxes/style3/checkbox_indeterminate_16", {16, [](QPainter& p) { checkBox(p, 1); }}},
        {"checkboxes/style3/checkbox_unchecked_16", {16, [](QPainter& p) { checkBox(p, 0); }}},
        {"database-add", {24, [](QPainter& p) { cylinder(p, slate); badge(p, green, [](QPainter& q) { plusSign(q, paper); }); }}},
        {"database-gear", {24, [](QPainter& p) { cylinder(p, slate); cog(p, QPointF(17.5, 17.5), 4, orange); }}},
        {"database-go", {24, [](QPainter& p) { cylinder(p, slate); badge(p, blue, [](QPainter& q) { rightArrowSign(q, paper); }); }}},
        {"edit-rename", {24, renamePencil}},
        {"filter", {24, [](QPainter& p) { funnelShape(p, slate); }}},
        {"filter_on", {24, [](QPainter& p) { funnelShape(p, green); }}},
        {"filter_off", {24, [](QPainter& p) { funnelShape(p, grey); }}},
        {"floodfill", {24, bucket}},
        {"format-text-bold", {24, letterBold}},
        {"format-text-italic", {24, letterItalic}},
        {"format-text-underline", {24, letterUnderline}},
        {"format-text-align-left", {24, [](QPainter& p) { alignedLines(p, 0); }}},
        {"format-text-align-hcenter", {24, [](QPainter& p) { alignedLines(p, 1); }}},
        {"format-text-align-right", {24, [](QPainter& p) { alignedLines(p, 2); }}},
        {"format-text-align-block", {24, [](QPainter& p) { alignedLines(p, 3); }}},
        {"geoitem", {24, geoArea}},
        {"hand", {24, openHand}},
        {"headset24", {24, [](QPainter& p) { headset(p, dark); }}},
        {"info4", {24, [](QPainter& p) { severity(p, "info", true); }}},
        {"linecolor", {24, lineColour}},
        {"linepointer", {24, linePointer}},
        {"link_0", {24, chainLink}},
        {"lock_off", {24, openPadlock}},
        {"maintenance", {24, wrench}},
        {"newrecord", {24, [](QPainter& p) { sheet(p); plusBadge(p); }}},
        {"pin_20", {20, pinOn}},
        {"pointer", {24, [](QPainter& p) { cursorArrow(p); }}},
        {"power/poweron", {24, [](QPainter& p) { powerSign(p, green); }}},
        {"power/restart", {24, restartSign}},
        {"power/shutdown", {24, [](QPainter& p) { powerSign(p, red); }}},
        {"power/standby", {24, standbySign}},
        {"print_simple", {24, printer}},
        {"refer", {24, [](QPainter& p) { curvedArrow(p, blue, false); }}},
        {"refresh-red", {24, [](QPainter& p) { refreshArrow(p, red); }}},
        {"reserve", {24, [](QPainter& p) { servers(p, blue); }}},
        {"reserve_on", {24, [](QPainter& p) { servers(p, green); }}},
        {"reserve_off", {24, [](QPainter& p) { servers(p, grey); }}},
        {"return", {24, [](QPainter& p) { curvedArrow(p, blue, true); }}},
        {"role", {24, [](QPainter& p) { role(p, blue); }}},
        {"role2", {24, [](QPainter& p) { role(p, slate); }}},
        {"role2_on", {24, [](QPainter& p) { role(p, green); }}},
        {"scheme/emergency_terminal", {48, emergencyTerminal}},
        {"search", {24, [](QPainter& p) { magnifier(p, 0); }}},
        {"zoom-in", {24, [](QPainter& p) { magnifier(p, 1); }}},
        {"zoom-out", {24, [](QPainter& p) { magnifier(p, -1); }}},
        {"zoom-reset", {24, [](QPainter& p) { magnifier(p, 2); }}},
        {"speaker_on", {24, [](QPainter& p) { loudspeaker(p, 1); }}},
        {"speaker_off", {24, [](QPainter& p) { loudspeaker(p, 0); }}},
        {"table_select_all", {24, [](QPainter& p) { tableSelect(p, true); }}},
        {"table_select_row", {24, [](QPainter& p) { tableSelect(p, false); }}},
        {"textpointer", {24, textPointer}},
        {"upload_red", {24, [](QPainter& p) { upload(p); badge(p, red, [](QPainter& q) { exclamation(q, paper, 12, 5, 13, 18); }); }}},
        {"user", {24, [](QPainter& p) { person(p, QPointF(12, 2), 1.05, blue); }}},
        {"user-orange", {24, [](QPainter& p) { person(p, QPointF(12, 2), 1.05, orange); }}},
        {"user-add", {24, [](QPainter& p) { person(p, QPointF(9, 2), 1.0, blue); badge(p, green, [](QPainter& q) { plusSign(q, paper); }); }}},
        {"user-delete-3", {24, [](QPainter& p) { person(p, QPointF(9, 2), 1.0, blue); badge(p, red, [](QPainter& q) { minusSign(q, paper); }); }}},
        {"utc2_on", {24, [](QPainter& p) { clockGlobe(p, blue); }}},
        {"utc2_off", {24, [](QPainter& p) { clockGlobe(p, grey); }}},
        {"externallink_off", {24, [](QPainter& p) { tintedExternalLink(p, grey); }}},
        {"externallink_red", {24, [](QPainter& p) { tintedExternalLink(p, red); }}},
        {"vexa/line_interface", {32, [](QPainter& p) { lineJack(p, dark); }}},
        {"vexa/microphone-red", {32, [](QPainter& p) { microphoneShape(p, red); }}},
        {"vexa/speaker-red", {32, [](QPainter& p) { speakerShape(p, red); }}},
        {"vexa/microphone", {32, [](QPainter& p) { microphoneShape(p, dark); }}},
        {"vexa/speaker", {32, [](QPainter& p) { speakerShape(p, dark); }}},
        {"vexa/recorder", {32, recorder}},
        {"voice_play", {24, playTriangle}},
        {"voice_play_all", {24, playAll}},
        {"voice_stop", {24, stopSquare}},
        {"warning", {24, [](QPainter& p) { warningTriangle(p, QColor(236, 190, 30), dark); }}},
        {"logins/login", {16, [](QPainter& p) { loginMark(p, 1); }}},
        {"logins/logout", {16, [](QPainter& p) { loginMark(p, 0); }}},
        {"logins/loginerr", {16, [](QPainter& p) { loginMark(p, 2); }}},
        {"stats/button", {16, panelButton}},
        {"stats/radio_incoming", {16, [](QPainter& p) { radioMark(p, true); }}},
        {"stats/radio_outgoing", {16, [](QPainter& p) { radioMark(p, false); }}},
    };
    // Call statistics by the call's end, and the journal counters switched off.
    const std::pair<const char*, QColor> ends[] = {{"", green}, {"missed/", red}, {"rejected/", orange}};
    // Three call ends, two directions and two forms give twelve entries, for example
    // "stats/missed/call_incoming_indirect". A completed call has an empty folder part and becomes
    // "stats/call_incoming".
    for (const auto& e : ends)
        for (bool incoming : {true, false})
            for (bool indirect : {false, true}) {
                const std::string name = std::string("stats/") + e.first + "call_" + (incoming ? "incoming" : "outgoing")
                                       + (indirect ? "_indirect" : "");
                const QColor c = e.second;
                // The lambda has to capture by value: it runs long after these loops have ended,
                // when references to their variables would be dangling.
                t[name] = {16, [c, incoming, indirect](QPainter& p) { callMark(p, c, incoming, indirect); }};
            }
    for (const char* kind : {"emergency", "error", "alarm", "warning", "success", "info", "debug"}) {
        // Copied into a string that the lambda can own and severity() can compare. "debug" has no
        // sign of its own there and comes out as a grey disc with an exclamation mark.
        const std::string k = kind;
        t[std::string("log/off/") + kind] = {16, [k](QPainter& p) { severity(p, k, false); }};
    }
    return t;
    }();
    return table;
}

} // namespace

// Exits with 2 when the folder or the first image name is missing, with 1 at the first image that
// has no drawing or cannot be written, and with 0 when all are done. Files written before a
// failure stay on disk.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: teimagegen <folder> <image>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString rel = QString::fromLocal8Bit(argv[i]);
        // The key keeps the sub-folder, since "add" and "log/add" differ.
        const QFileInfo info(rel);
        // "empty_<w>x<h>": a transparent spacer of that size (aligns icon columns).
        static const QRegularExpression spacer(QStringLiteral("^empty_(\\d+)x(\\d+)$"));
        // completeBaseName removes only the part after the last dot, so "arrowshapes.up-arrow.png"
        // keeps its full key "arrowshapes.up-arrow"; baseName would cut it to "arrowshapes".
        const QRegularExpressionMatch m = spacer.match(info.completeBaseName());
        if (m.hasMatch()) {
            // "empty_4x16" gives an image 4 pixels wide and 16 high. A size of 0 passes the
            // pattern but makes a null image, which save() refuses, so it ends as a write error.
            QImage image(m.captured(1).toInt(), m.captured(2).toInt(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it has to be cleared even though nothing is
            // drawn on it.
            image.fill(Qt::transparent);
            const QString path = out.filePath(rel);
            // Creates the sub-folders named in the relative path. The result is not tested here,
            // because a missing folder makes the save below fail.
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (!image.save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
            continue;
        }
        // QFileInfo answers "." for a name without a folder, which must not enter the key:
        // "add.png" becomes "add" and "log/add.png" becomes "log/add".
        const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
        const auto it = drawings().find((dir + info.completeBaseName()).toStdString());
        if (it == drawings().end()) {
            std::fprintf(stderr, "no drawing for %s\n", argv[i]);
            return 1;
        }
        const int size = it->second.size;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The background starts transparent, which the drawings that cut with Clear mode rely on
        // to let the surroundings show through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Turns the 24 grid into the wanted pixel size: a tile of 48 is scaled by 2 and an icon of
        // 16 by two thirds. Pen widths scale as well, so a stroke of 1.5 is one pixel wide at 16.
        painter.scale(size / 24.0, size / 24.0);
        it->second.draw(painter);
        // Ends the painting before the image is saved, so that no drawing operation is still
        // pending on it.
        painter.end();
        const QString path = out.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The format is given explicitly, so the result is a PNG whatever extension the requested
        // name has.
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

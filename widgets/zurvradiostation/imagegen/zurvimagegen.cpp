// Draws the built-in images of the panel widget libraries as PNG files.
// Usage: zurvimagegen <output folder> <relative path>...
// e.g. "icons/vexa/headset-red.png" or "icons/config24.png". The file name (without the
// colour suffix) picks the drawing, the suffix "-white", "-red" or "-green" its colour.
// Only shapes are drawn (no text), so no font or display is needed.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// Used for a name that has neither a colour suffix nor a fixed colour in render.
const QColor darkInk(56, 56, 56);

// Every drawing works on a 32 x 32 canvas; the painter is scaled to the image size.
using Drawing = std::function<void(QPainter &, const QColor &)>;

// The width is in canvas units and scales with the painter: 2.5 becomes 3.75 pixels in a 48 pixel
// image. Round caps and joins let separate strokes meet without notches.
QPen pen(const QColor &c, qreal w = 2.5)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void headband(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 3));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counted counter-clockwise from three o'clock,
    // so this is the upper half of the ellipse.
    p.drawArc(QRectF(6, 4, 20, 22), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3.5, 13, 6, 10), 2, 2);
    p.drawRoundedRect(QRectF(22.5, 13, 6, 10), 2, 2);
}

void headset(QPainter &p, const QColor &c)
{
    headband(p, c);
    // headband leaves the painter with no pen and a filled brush, so both are set again before the
    // boom is stroked.
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath boom;
    boom.moveTo(6.5, 23);
    boom.quadTo(7, 29, 15, 28.5);
    p.drawPath(boom);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(14, 26, 5, 5));
}

// Draws count arcs around (x, y), opening to the right from -45 to 45 degrees, with radii 4, 8 and
// so on. For speaker, with count 2 at (17, 16), the outer arc reaches x = 25.
void waves(QPainter &p, const QColor &c, qreal x, qreal y, int count)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const qreal r = 4 + 4 * i;
        p.drawArc(QRectF(x - r, y - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
}

void headspk(QPainter &p, const QColor &c)
{
    headband(p, c);
    // Two single arcs with different centres give equal curves side by side, reaching x = 16 and x
    // = 21; a count of 2 would give concentric ones instead.
    waves(p, c, 12, 27, 1);
    waves(p, c, 17, 27, 1);
}

void handset(QPainter &p, const QColor &c)
{
    // The shift and rotation, and the pen and brush, end with restore. radiotel depends on this,
    // as it calls this function under its own transform. Between the two calls the coordinates are
    // relative to the canvas centre.
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(-4, -13, 8, 26), 3, 3);
    p.drawRoundedRect(QRectF(-7, -15, 14, 7), 3, 3);
    p.drawRoundedRect(QRectF(-7, 8, 14, 7), 3, 3);
    p.restore();
}

void micCapsule(QPainter &p, const QColor &c, const QRectF &r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A corner radius of half the width turns the short ends into half circles, so r is expected
    // to be at least as high as it is wide.
    p.drawRoundedRect(r, r.width() / 2, r.width() / 2);
}

void tableMicrophone(QPainter &p, const QColor &c)
{
    micCapsule(p, c, QRectF(12, 2, 8, 12));
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath neck;
    neck.moveTo(16, 14);
    neck.cubicTo(16, 20, 22, 20, 16, 26);
    p.drawPath(neck);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6, 25, 20, 5), 2, 2);
}

void microphone(QPainter &p, const QColor &c)
{
    micCapsule(p, c, QRectF(11, 2, 10, 16));
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    // Starting at 180 degrees and going counter-clockwise gives the lower half, whose lowest point
    // (16, 22) is where the stem begins.
    p.drawArc(QRectF(7, 6, 18, 16), 180 * 16, 180 * 16);
    p.drawLine(QPointF(16, 22), QPointF(16, 28));
    p.drawLine(QPointF(10, 29), QPointF(22, 29));
}

void speaker(QPainter &p, const QColor &c)
{
    QPainterPath cone;
    cone.moveTo(3, 12);
    cone.lineTo(9, 12);
    cone.lineTo(17, 5);
    cone.lineTo(17, 27);
    cone.lineTo(9, 20);
    cone.lineTo(3, 20);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(cone);
    waves(p, c, 17, 16, 2);
}

void pttPedal(QPainter &p, const QColor &c)
{
    QPainterPath pedal;
    pedal.moveTo(4, 27);
    pedal.lineTo(28, 27);
    pedal.lineTo(24, 13);
    pedal.lineTo(8, 17);
    pedal.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(pedal);
    p.drawRect(QRectF(3, 27, 26, 3));
    // The white spot is opaque paint over the pedal, not a hole, so it has to come after the
    // pedal.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(13, 18, 6, 5));
}

void tangenta(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 3, 14, 20), 5, 5);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 8, 8, 5), 1.5, 1.5);
    p.setPen(pen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath cord;
    cord.moveTo(16, 23);
    cord.cubicTo(16, 30, 26, 24, 27, 30);
    p.drawPath(cord);
}

void controlBox(QPainter &p, const QColor &c, int buttons)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, 26, 17), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The box is 26 units wide and n buttons leave n + 1 equal gaps. With 3 buttons the step is
    // 6.5 and the centres lie at x = 9.5, 16 and 22.5.
    const qreal step = 26.0 / (buttons + 1);
    for (int i = 1; i <= buttons; ++i)
        p.drawEllipse(QPointF(3 + step * i, 16.5), 2.8, 2.8);
}

void mhub(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(9, 10, 14, 12), 2, 2);
    p.setPen(pen(c, 2.5));
    for (int i = 0; i < 3; ++i) {
        // The left ends lie at y = 8, 16 and 24, so the three lines fan out evenly from the middle
        // of the hub's left side.
        const qreal y = 8 + 8 * i;
        p.drawLine(QPointF(9, 16), QPointF(3, y));
        p.drawEllipse(QPointF(3, y), 1, 1);
    }
    p.drawLine(QPointF(23, 16), QPointF(29, 16));
}

void lineInterface(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, 26, 17), 3, 3);
    QPainterPath sine;
    sine.moveTo(7, 16.5);
    // One period is 12 units, so 18 units show one and a half waves. Canvas y grows downwards, and
    // the minus sign makes the first half wave rise.
    for (int x = 0; x <= 18; ++x)
        sine.lineTo(7 + x, 16.5 - 4 * qSin(x * M_PI / 6));
    p.drawPath(sine);
}

void encoder(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 9, 9);
    for (int i = 0; i < 8; ++i) {
        // Eight marks, 45 degrees apart, run from radius 12 to 14.5 and so stay clear of the
        // knob's ring at radius 9.
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(16 + 12 * qCos(a), 16 + 12 * qSin(a)), QPointF(16 + 14.5 * qCos(a), 16 + 14.5 * qSin(a)));
    }
    p.drawLine(QPointF(16, 16), QPointF(16, 9));
}

void unknown(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 3.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(10, 11);
    // A negative sweep runs clockwise: from the left point over the top and the right side to the
    // bottom at (16, 16), where the curve into the stem continues.
    mark.arcTo(QRectF(10, 4, 12, 12), 180, -270);
    mark.quadTo(16, 17, 16, 21);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 27), 2.3, 2.3);
}

void noDevice(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    // Both ends are 8.5 units from the centre on each axis, about 12 along the diagonal, so the
    // slash ends on the ring.
    p.drawLine(QPointF(7.5, 24.5), QPointF(24.5, 7.5));
}

void multiPtt(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 10, 11, 16), 4, 4);
    p.drawRoundedRect(QRectF(18, 10, 11, 16), 4, 4);
    p.setPen(pen(c, 2.5));
    p.drawLine(QPointF(16, 2), QPointF(16, 8));
    p.drawLine(QPointF(13, 5), QPointF(19, 5));
}

void generator(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 3));
    p.setBrush(Qt::NoBrush);
    QPainterPath sine;
    sine.moveTo(2, 16);
    // One period is 14 units, so the 28 units hold two full waves, between about y = 7 and y = 25.
    for (int x = 0; x <= 28; ++x)
        sine.lineTo(2 + x, 16 - 9 * qSin(x * M_PI / 7));
    p.drawPath(sine);
}

void radiotel(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 4), QPointF(8, 18));
    p.drawLine(QPointF(3, 4), QPointF(8, 9));
    p.drawLine(QPointF(13, 4), QPointF(8, 9));
    p.save();
    // Read from the last call back: the canvas centre moves to the origin, the drawing shrinks to
    // 0.55, then its centre lands at (21, 21). The handset thus fits the lower right, beside the
    // antenna.
    p.translate(21, 21);
    p.scale(0.55, 0.55);
    p.translate(-16, -16);
    handset(p, c);
    p.restore();
}

void retranslate(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    // The arcs cover 30 to 180 and 210 to 360 degrees. The filled triangles below sit at their
    // starting points, at 30 and 210 degrees.
    p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 150 * 16);
    p.drawArc(QRectF(5, 5, 22, 22), 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(25, 6), QPointF(28, 14), QPointF(20, 13)}));
    p.drawPolygon(QPolygonF({QPointF(7, 26), QPointF(4, 18), QPointF(12, 19)}));
}

void gear(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = 0; i < 8; ++i) {
        // Restoring after each tooth makes every rotation start from the unrotated canvas;
        // otherwise the angles would add up. The teeth reach in to radius 8, so the disc of radius
        // 10 overlaps them without a seam.
        p.save();
        p.translate(16, 16);
        p.rotate(45 * i);
        p.drawRect(QRectF(-2.5, -14, 5, 6));
        p.restore();
    }
    p.drawEllipse(QPointF(16, 16), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 4, 4);
}

void powerSymbol(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, -240 * 16);
    p.drawLine(QPointF(16, 3), QPointF(16, 15));
}

// The opaque white fill hides whatever lies below, so callers draw from back to front. The text
// lines lie 4, 8 and 12 units below the top edge, so r must be higher than 12.
void sheet(QPainter &p, const QColor &c, const QRectF &r)
{
    p.setPen(pen(c, 2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    for (int i = 1; i <= 3; ++i)
        p.drawLine(QPointF(r.left() + 3, r.top() + 4 * i), QPointF(r.right() - 3, r.top() + 4 * i));
}

void editCopy(QPainter &p, const QColor &c)
{
    sheet(p, c, QRectF(4, 3, 15, 19));
    sheet(p, c, QRectF(13, 10, 15, 19));
}

void editCut(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 24), 4.5, 4.5);
    p.drawEllipse(QPointF(23, 24), 4.5, 4.5);
    p.drawLine(QPointF(12, 20.5), QPointF(23, 3));
    p.drawLine(QPointF(20, 20.5), QPointF(9, 3));
}

void editPaste(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    // The board keeps this brown for any colour; only the outline, the clip and the sheet's lines
    // follow c.
    p.setBrush(QColor(196, 160, 110));
    p.drawRoundedRect(QRectF(5, 5, 20, 25), 2, 2);
    p.setBrush(c);
    p.drawRect(QRectF(11, 2, 8, 5));
    sheet(p, c, QRectF(13, 13, 15, 17));
}

void deleteMark(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 5));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void resizeCorner(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    for (int i = 0; i < 3; ++i) {
        // With d = 8, 16 and 24 the strokes are parallel diagonals cutting off the lower right
        // corner; the shortest runs from (30, 22) to (22, 30).
        const qreal d = 8 + 8 * i;
        p.drawLine(QPointF(30, 30 - d), QPointF(30 - d, 30));
    }
}

void resizeArrows(QPainter &p, const QColor &c)
{
    p.setPen(pen(c, 2.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 29));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(16, 1), QPointF(11, 7), QPointF(21, 7)}));
    p.drawPolygon(QPolygonF({QPointF(16, 31), QPointF(11, 25), QPointF(21, 25)}));
    p.drawPolygon(QPolygonF({QPointF(1, 16), QPointF(7, 11), QPointF(7, 21)}));
    p.drawPolygon(QPolygonF({QPointF(31, 16), QPointF(25, 11), QPointF(25, 21)}));
}

// The table is built on the first call and then shared. Keys are file names without folder,
// extension and colour suffix. Several names may share one drawing, as headset and headset24 do,
// and then differ only in the size render picks.
const std::map<std::string, Drawing> &drawings()
{
    static const std::map<std::string, Drawing> table = {
        {"headset", headset},
        {"headset24", headset},
        {"headspk", headspk},
        {"handset", handset},
        {"table_microphone", tableMicrophone},
        {"microphone", microphone},
        {"speaker", speaker},
        {"media_speaker", speaker},
        {"ptt_pedal_interface", pttPedal},
        {"tangenta", tangenta},
        {"aux_control_b", [](QPainter &p, const QColor &c) { controlBox(p, c, 2); }},
        {"aux_control_c", [](QPainter &p, const QColor &c) { controlBox(p, c, 3); }},
        {"mhub_control_3", mhub},
        {"line_interface", lineInterface},
        {"encoder", encoder},
        {"unknown", unknown},
        {"nodevice", noDevice},
        {"multiptt", multiPtt},
        {"generator", generator},
        {"radiotel", radiotel},
        {"retranslate", retranslate},
        {"config24", gear},
        {"power_on", powerSymbol},
        {"power_off", powerSymbol},
        {"edit_copy", editCopy},
        {"edit_cut", editCut},
        {"edit_paste", editPaste},
        {"delete", deleteMark},
        {"resize_corner", resizeCorner},
        {"resize", resizeArrows},
    };
    return table;
}

// Writes one image. The file name alone decides drawing, colour and size; the folder part only
// decides where the file goes. Returns false after a message on stderr.
bool render(const QString &outDir, const QString &relativePath)
{
    // Drops the folder and the last extension: "icons/vexa/headset-red.png" gives "headset-red".
    QString base = QFileInfo(relativePath).completeBaseName();
    QColor colour = darkInk;
    const struct {
        const char *suffix;
        QColor colour;
    } suffixes[] = {{"-white", QColor(255, 255, 255)}, {"-red", QColor(215, 30, 30)}, {"-green", QColor(30, 150, 50)}};
    // At most one suffix is removed, so "headset-red" becomes "headset" in red. The table lookup
    // below needs the name without it.
    for (const auto &s : suffixes) {
        if (base.endsWith(QLatin1String(s.suffix))) {
            base.chop(int(qstrlen(s.suffix)));
            colour = s.colour;
            break;
        }
    }
    // Fixed colours where the meaning is the colour.
    if (base == QLatin1String("power_on"))
        colour = QColor(30, 150, 50);
    else if (base == QLatin1String("power_off"))
        colour = QColor(120, 120, 120);
    else if (base == QLatin1String("delete"))
        colour = QColor(215, 30, 30);

    // The match is exact, including case. It comes before any output, so an unknown name creates
    // neither folder nor file.
    const auto it = drawings().find(base.toStdString());
    if (it == drawings().end()) {
        std::fprintf(stderr, "zurvimagegen: no drawing for %s\n", qPrintable(relativePath));
        return false;
    }
    // Tested on the name without its suffix: config24 gives 24 pixels, power_on gives 48, the
    // others 32.
    int size = 32;
    if (base.endsWith(QLatin1String("24")))
        size = 24;
    else if (base.startsWith(QLatin1String("power_")))
        size = 48;

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 32 unit canvas to the image: factor 0.75 for 24 pixels, 1.5 for 48.
        painter.scale(size / 32.0, size / 32.0);
        it->second(painter, colour);
    }
    const QString target = outDir + QLatin1Char('/') + relativePath;
    // Creates the missing parent folders too, since save does not. If that fails, the save below
    // reports it.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!image.save(target, "PNG")) {
        std::fprintf(stderr, "zurvimagegen: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

// Exit code 0 means every image was written, 1 that at least one failed, 2 that the folder or the
// first path is missing.
int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zurvimagegen <output folder> <relative path>...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // render stands left of &&, so the remaining paths are still drawn after a failure, while ok
    // stays false once it is false.
    for (int i = 2; i < argc; ++i)
        ok = render(outDir, QString::fromLocal8Bit(argv[i])) && ok;
    return ok ? 0 : 1;
}

/*
 * Draws a fixed list of icons from vector shapes, saves each as a PNG and writes a resource
 * collection that names them. The constructor fills the list; writeAll() and resourcePaths() only
 * read it, so images and collection entries come from the same paths. Each entry carries a glyph
 * function, which writeAll() calls with a painter already scaled to logical units. Every image
 * gets a painter of its own, so a pen or brush left set by one glyph cannot reach the next icon.
 */
#include "buttoniconpainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSizeF>
#include <QTextStream>
#include <QtMath>

namespace {

const QColor dark(52, 52, 52);
const QColor white(255, 255, 255);
const QColor red(220, 30, 30);
const QColor green(20, 160, 50);
const QColor yellow(235, 185, 0);
const QColor orange(240, 120, 0);
const QColor blue(0, 115, 210);

// Round caps reach half the pen width beyond the end points, so glyph coordinates have to leave
// that margin to the image edge.
QPen strokePen(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Cuts a transparent outline around a shape that is drawn next, so overlapping
// figures stay apart at small sizes.
void clearStroke(QPainter &p, const QPainterPath &path, qreal width)
{
    p.save();
    // Clear mode makes the covered pixels transparent whatever the pen colour. It needs an image
    // with an alpha channel, and restore() has to bring the normal mode back before the shape
    // itself is drawn.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.strokePath(path, QPen(Qt::black, width));
    p.restore();
}

// The angle is the pointing direction with y growing downwards: 0 points right, 180 left. The base
// lies length behind the tip and reaches 0.6 * length to each side. Tip (94, 62), angle 0 and
// length 28 give base corners at x = 66, y = 45.2 and 78.8.
void arrowHead(QPainter &p, QPointF tip, qreal angleDeg, qreal length, const QColor &c)
{
    const qreal a = qDegreesToRadians(angleDeg);
    const QPointF back(-qCos(a) * length, -qSin(a) * length);
    const QPointF side(-qSin(a) * length * 0.6, qCos(a) * length * 0.6);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + back + side);
    head.lineTo(tip + back - side);
    head.closeSubpath();
    p.fillPath(head, c);
}

QPainterPath handsetPath()
{
    QPainterPath h;
    // The three rectangles overlap; with the default odd-even rule the overlaps would become
    // holes.
    h.setFillRule(Qt::WindingFill);
    h.addRoundedRect(QRectF(16, 30, 68, 15), 7, 7);
    h.addRoundedRect(QRectF(6, 34, 26, 30), 9, 9);
    h.addRoundedRect(QRectF(68, 34, 26, 30), 9, 9);
    QTransform t;
    // The transform applies to points in reverse order of these calls: the centre moves to the
    // origin, the shape turns 32 degrees counter-clockwise, then it moves back.
    t.translate(50, 50);
    t.rotate(-32);
    t.translate(-50, -50);
    return t.map(h.simplified());
}

QPainterPath speakerBody(qreal scale = 1.0)
{
    QPainterPath s;
    s.addRect(QRectF(8, 36, 20, 28));
    QPolygonF cone;
    cone << QPointF(28, 36) << QPointF(54, 12) << QPointF(54, 88) << QPointF(28, 64);
    s.addPolygon(cone);
    s.closeSubpath();
    QTransform t;
    t.scale(scale, scale);
    // The box and the cone share the edge at x = 28; simplified() works out one outline for both.
    return t.map(s.simplified());
}

// ---- status glyphs -------------------------------------------------------

void checkmarkGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 18));
    QPolygonF tick;
    tick << QPointF(16, 52) << QPointF(48, 84) << QPointF(118, 14);
    p.drawPolyline(tick);
}

void conferenceGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(18, 40), 11, 11);
    p.drawEllipse(QPointF(82, 40), 11, 11);
    p.drawRoundedRect(QRectF(2, 56, 32, 40), 14, 14);
    p.drawRoundedRect(QRectF(66, 56, 32, 40), 14, 14);
    QPainterPath centre;
    centre.addEllipse(QPointF(50, 26), 15, 15);
    centre.addRoundedRect(QRectF(28, 46, 44, 52), 18, 18);
    // The side figures must already be drawn here, since this cuts into them. The stroke is
    // centred on the outline, so a width of 10 leaves a gap of 5 units outside the middle figure;
    // the fill below covers the inner half.
    clearStroke(p, centre, 10);
    p.fillPath(centre, c);
}

void configGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    QPainterPath gear;
    gear.setFillRule(Qt::WindingFill);
    gear.addEllipse(QPointF(50, 50), 32, 32);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth reaches down to y = 26 while the disc begins at y = 18, so the two overlap by
        // 8 units and no gap opens when the tooth is turned.
        tooth.addRect(QRectF(42, 4, 16, 22));
        QTransform t;
        t.translate(50, 50);
        t.rotate(i * 45);
        t.translate(-50, -50);
        gear.addPath(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(50, 50), 13, 13);
    // Subtracting the hole leaves it transparent, so the icon works on any background.
    p.fillPath(gear.simplified().subtracted(hole), c);
}

void mediaGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    static const int heights[] = {20, 44, 70, 90, 56, 34, 62, 24};
    p.setPen(strokePen(c, 8));
    for (int i = 0; i < 8; ++i) {
        // The bars run from x = 12 to 12 + 7 * 10.8 = 87.6. The tallest, 90, spans y = 5 to 95,
        // and its round caps extend it to 1 and 99.
        const qreal x = 12 + i * 10.8;
        p.drawLine(QPointF(x, 50 - heights[i] / 2.0), QPointF(x, 50 + heights[i] / 2.0));
    }
}

// Loudspeaker of the media path; inner wave for receive, outer wave for transmit.
void mediaSpeakerGlyph(QPainter &p, const QColor &body, const QColor &rxWave, const QColor &txWave)
{
    p.fillPath(speakerBody(), body);
    p.setBrush(Qt::NoBrush);
    // A default-constructed QColor is invalid and stands for a wave that is not drawn.
    if (rxWave.isValid()) {
        p.setPen(strokePen(rxWave, 10));
        // drawArc() takes sixteenths of a degree, counter-clockwise from three o'clock, so this
        // arc runs from -55 to 55 degrees and opens to the left.
        p.drawArc(QRectF(44, 30, 40, 40), -55 * 16, 110 * 16);
    }
    if (txWave.isValid()) {
        p.setPen(strokePen(txWave, 10));
        p.drawArc(QRectF(32, 12, 76, 76), -55 * 16, 110 * 16);
    }
}

void antenna(QPainter &p, const QColor &c, qreal x)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 8));
    p.drawLine(QPointF(x, 34), QPointF(x, 94));
    p.drawLine(QPointF(x - 12, 94), QPointF(x + 12, 94));
    p.setPen(strokePen(c, 6));
    // Both pairs of arcs share the centre (x, 26) with the dot drawn last: radius 12 for the inner
    // pair, 22 for the outer one.
    p.drawArc(QRectF(x - 12, 14, 24, 24), 120 * 16, 120 * 16);
    p.drawArc(QRectF(x - 12, 14, 24, 24), -60 * 16, 120 * 16);
    p.drawArc(QRectF(x - 22, 4, 44, 44), 125 * 16, 110 * 16);
    p.drawArc(QRectF(x - 22, 4, 44, 44), -55 * 16, 110 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(x, 26), 6, 6);
}

void smallHandset(QPainter &p, const QColor &c, qreal x)
{
    QTransform t;
    t.translate(x, 42);
    // Scaling acts on the points first, then the shift: the 100-unit handset ends up in x to x +
    // 58 and 42 to 100, which leaves the right side free for the antenna in telRadioGlyph().
    t.scale(0.58, 0.58);
    p.fillPath(t.map(handsetPath()), c);
}

void telRadioGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    smallHandset(p, c, 0);
    antenna(p, c, 76);
}

void callIncomingMuteGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    p.fillPath(handsetPath(), c);
    QPainterPath slash;
    slash.moveTo(14, 14);
    slash.lineTo(86, 86);
    // Wider than the red line by 12, so a transparent strip of 6 units separates the slash from
    // the handset on each side.
    clearStroke(p, slash, 22);
    p.setPen(strokePen(red, 10));
    p.drawLine(QPointF(14, 14), QPointF(86, 86));
}

void redialGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 11));
    const qreal start = 100, span = 280;
    p.drawArc(QRectF(16, 16, 68, 68), int(start * 16), int(span * 16));
    // arrow head continuing the arc where it ends, along its counter-clockwise tangent
    const qreal end = qDegreesToRadians(start + span);
    // The arc ends at 100 + 280 = 380, that is 20 degrees, at about (82, 38.4). Sine is subtracted
    // because arc angles grow counter-clockwise while y grows downwards.
    const QPointF endPoint(50 + 34 * qCos(end), 50 - 34 * qSin(end));
    const QPointF tangent(-qSin(end), -qCos(end));
    // The tip lies 14 units past the arc's end and the head is 28 long, so the head is centred on
    // that end and hides the round cap.
    arrowHead(p, endPoint + tangent * 14, qRadiansToDegrees(qAtan2(tangent.y(), tangent.x())), 28, c);
}

void redirectGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    QPainterPath path;
    path.moveTo(18, 12);
    path.lineTo(18, 62);
    path.lineTo(70, 62);
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(c, 11));
    p.drawPath(path);
    arrowHead(p, QPointF(94, 62), 0, 28, c);
}

void referGlyph(QPainter &p, const QColor &c, bool incoming, bool internal)
{
    p.setPen(strokePen(c, 10));
    p.drawLine(QPointF(84, 12), QPointF(84, 88));
    // The shaft stops inside the arrow head, not at its tip, so the round cap stays hidden:
    // incoming ends at 52, with the head from 46 to 74.
    if (incoming) {
        p.drawLine(QPointF(10, 50), QPointF(52, 50));
        arrowHead(p, QPointF(74, 50), 0, 28, c);
    } else {
        p.drawLine(QPointF(70, 50), QPointF(30, 50));
        arrowHead(p, QPointF(8, 50), 180, 28, c);
    }
    // Comes last because it switches the pen off, which the lines above need.
    if (internal) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(28, 8, 22, 22));
    }
}

void buttonGlyph(QPainter &p, const QSizeF &, const QColor &c)
{
    QLinearGradient g(0, 0, 0, 100);
    g.setColorAt(0, QColor(120, 170, 225));
    g.setColorAt(1, QColor(40, 85, 160));
    p.setPen(QPen(c, 5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(5, 14, 90, 72), 14, 14);
    QTransform t;
    // Places the handset in 22 to 78 by 24 to 80, inside the rounded frame.
    t.translate(22, 24);
    t.scale(0.56, 0.56);
    p.fillPath(t.map(handsetPath()), white);
}

} // namespace

ButtonIconPainter::ButtonIconPainter()
{
    addStatusIcons();
}

// The path must begin with '/', as writeAll() strips its first character. Duplicates are not
// checked: a repeated path would overwrite the earlier image and be listed twice.
void ButtonIconPainter::add(const QString &path, QSize size, const QColor &colour, const Glyph &glyph)
{
    m_icons.append(Icon{path, size, colour, glyph});
}

void ButtonIconPainter::addStatusIcons()
{
    const QSize s16(16, 16);
    add("/icons/button.png", QSize(32, 32), QColor(20, 50, 100), buttonGlyph);
    add("/icons/call_incoming_mute.png", s16, dark, callIncomingMuteGlyph);
    add("/icons/checkmark.png", QSize(20, 15), green, checkmarkGlyph);
    add("/icons/conference.png", s16, dark, conferenceGlyph);
    add("/icons/conference-white.png", s16, white, conferenceGlyph);
    add("/icons/config.png", s16, dark, configGlyph);
    add("/icons/media.png", s16, dark, mediaGlyph);
    add("/icons/media-white.png", s16, white, mediaGlyph);

    const QSize s14(14, 14);
    struct Speaker
    {
        const char *suffix;
        QColor body, rx, tx;
    };
    const Speaker speakers[] = {
        {"", dark, QColor(), QColor()},
        {"-green", green, green, QColor()},
        {"-norxtx", dark, QColor(), QColor()},
        {"-red", red, QColor(), QColor()},
        {"-rx", dark, green, QColor()},
        {"-rxtx", dark, green, orange},
        {"-tx", dark, QColor(), orange},
        {"-white", white, white, QColor()},
        {"-yellow", yellow, yellow, QColor()},
    };
    for (const Speaker &sp : speakers) {
        // The lambda lives on in m_icons after this array is gone, so it captures a copy; a
        // reference would dangle. It ignores the colour argument and takes all three colours from
        // the copy: "-rxtx" gives a dark body, a green inner and an orange outer wave.
        const Speaker copy = sp;
        add(QStringLiteral("/icons/media_speaker%1.png").arg(QLatin1String(sp.suffix)), s14, sp.body,
            [copy](QPainter &p, const QSizeF &, const QColor &) { mediaSpeakerGlyph(p, copy.body, copy.rx, copy.tx); });
    }

    add("/icons/telradio.png", s16, dark, telRadioGlyph);
    add("/icons/telradio-white.png", s16, white, telRadioGlyph);
    add("/icons/redial.png", s16, dark, redialGlyph);
    add("/icons/redial-white.png", s16, white, redialGlyph);
    add("/icons/redirect.png", s16, dark, redirectGlyph);
    add("/icons/redirect-white.png", s16, white, redirectGlyph);

    const QSize s15(15, 15);
    const QColor internalColour(0, 140, 70);
    add("/icons/refer_in.png", s15, blue, [](QPainter &p, const QSizeF &, const QColor &c) { referGlyph(p, c, true, false); });
    add("/icons/refer_in-int.png", s15, internalColour,
        [](QPainter &p, const QSizeF &, const QColor &c) { referGlyph(p, c, true, true); });
    add("/icons/refer_out.png", s15, blue, [](QPainter &p, const QSizeF &, const QColor &c) { referGlyph(p, c, false, false); });
    add("/icons/refer_out-int.png", s15, internalColour,
        [](QPainter &p, const QSizeF &, const QColor &c) { referGlyph(p, c, false, true); });
}

QStringList ButtonIconPainter::resourcePaths() const
{
    QStringList paths;
    for (const Icon &icon : m_icons)
        paths << icon.path;
    return paths;
}

// Stops at the first failure; images written before it stay on disk. The collection is written
// last, so it is only replaced once every image has been saved.
bool ButtonIconPainter::writeAll(const QString &outDir, const QString &qrcFileName)
{
    QDir root(outDir);
    for (const Icon &icon : m_icons) {
        QImage image(icon.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // For the 20 x 15 check mark the unit is 0.15, and the glyph gets a logical size of
            // about 133.3 x 100.
            const qreal unit = qMin(icon.size.width(), icon.size.height()) / 100.0;
            p.scale(unit, unit);
            // The painter has to be gone before the image is saved, hence the inner block.
            icon.glyph(p, QSizeF(icon.size.width() / unit, icon.size.height() / unit), icon.colour);
        }
        // Without the leading '/' the path is relative to outDir; QDir::filePath() would return an
        // absolute path unchanged.
        const QString file = root.filePath(icon.path.mid(1));
        if (!root.mkpath(QFileInfo(file).absolutePath()) || !image.save(file, "PNG")) {
            m_error = QStringLiteral("cannot write %1").arg(file);
            return false;
        }
    }

    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // run keeps an earlier collection intact.
    QSaveFile qrc(root.filePath(qrcFileName));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        m_error = QStringLiteral("cannot write %1").arg(qrc.fileName());
        return false;
    }
    QTextStream out(&qrc);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Icon &icon : m_icons)
        out << "    <file>" << icon.path.mid(1) << "</file>\n";
    out << "</qresource>\n</RCC>\n";
    // The stream has its own buffer, which must reach the file before commit().
    out.flush();
    if (!qrc.commit()) {
        m_error = QStringLiteral("cannot write %1").arg(qrc.fileName());
        return false;
    }
    return true;
}

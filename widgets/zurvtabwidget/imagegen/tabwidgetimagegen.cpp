// Draws the page container's own images as PNG files.
// Usage: tabwidgetimagegen <output folder> <relative path>...
// The file name picks the drawing ("tab", "tab_new", "tab_control_del", "button_new",
// "missedcall24"); a name ending in "24" is drawn at 24 x 24 pixels, the others at 32 x 32.
// Only shapes are drawn, so no font or display is needed.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// Shared by the drawings below, so a change here recolours all the images that use them.
const QColor ink(56, 56, 56);
const QColor paper(236, 240, 244);
const QColor addGreen(30, 150, 50);
const QColor removeRed(215, 30, 30);

// Round caps and joins keep the thick strokes from ending in square or pointed corners at these
// small sizes.
QPen pen(const QColor &c, qreal w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A page with a raised tab at its top left, on the 32 x 32 canvas.
void page(QPainter &p)
{
    // The outline runs from the bottom left upwards. The tab takes y 6 to 11, slopes down between
    // x 14 and 16, and the page body fills y 11 to 29.
    QPainterPath path;
    path.moveTo(3, 29);
    path.lineTo(3, 6);
    path.lineTo(14, 6);
    path.lineTo(16, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 29);
    path.closeSubpath();
    p.setPen(pen(ink, 2));
    p.setBrush(paper);
    p.drawPath(path);
    // The outline leaves the tab open towards the page; this line draws its lower edge.
    p.drawLine(QPointF(16, 11), QPointF(3, 11));
}

void plus(QPainter &p, const QPointF &centre)
{
    // Without a pen the disc has a radius of exactly 8: around (23, 23) it spans 15 to 31 and
    // stays on the 32 unit canvas.
    p.setPen(Qt::NoPen);
    p.setBrush(addGreen);
    p.drawEllipse(centre, 8, 8);
    p.setPen(pen(Qt::white, 2.5));
    p.drawLine(centre - QPointF(4.5, 0), centre + QPointF(4.5, 0));
    p.drawLine(centre - QPointF(0, 4.5), centre + QPointF(0, 4.5));
}

void cross(QPainter &p, const QPointF &centre)
{
    p.setPen(Qt::NoPen);
    p.setBrush(removeRed);
    p.drawEllipse(centre, 8, 8);
    p.setPen(pen(Qt::white, 2.5));
    // Each arm reaches 3.5 along both axes, about 4.9 from the centre, so the cross looks about as
    // large as the plus with its 4.5.
    p.drawLine(centre - QPointF(3.5, 3.5), centre + QPointF(3.5, 3.5));
    p.drawLine(centre + QPointF(-3.5, 3.5), centre + QPointF(3.5, -3.5));
}

void button(QPainter &p)
{
    p.setPen(pen(ink, 2));
    p.setBrush(QColor(200, 204, 210));
    // The body ends at (26, 24), so a badge around (23, 23) covers its lower right corner.
    p.drawRoundedRect(QRectF(2, 6, 24, 18), 4, 4);
    p.setPen(pen(ink, 2));
    p.drawLine(QPointF(7, 13), QPointF(21, 13));
    p.drawLine(QPointF(7, 18), QPointF(16, 18));
}

// A handset with a red arrow pointing away: a call that was not answered.
void missedCall(QPainter &p)
{
    QPainterPath handset;
    handset.moveTo(4, 22);
    handset.cubicTo(10, 14, 22, 14, 28, 22);
    handset.lineTo(25, 27);
    handset.lineTo(20, 24);
    handset.lineTo(20, 21);
    handset.cubicTo(17, 20, 15, 20, 12, 21);
    handset.lineTo(12, 24);
    handset.lineTo(7, 27);
    handset.closeSubpath();
    p.setPen(pen(ink, 1.5));
    p.setBrush(ink);
    p.drawPath(handset);

    p.setPen(pen(removeRed, 3));
    p.setBrush(Qt::NoBrush);
    // The stroke falls to (15, 11) and turns up to the right, where the arrow head has its tip at
    // (28, 1).
    p.drawLine(QPointF(8, 4), QPointF(15, 11));
    p.drawLine(QPointF(15, 11), QPointF(24, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(removeRed);
    p.drawPolygon(QPolygonF({QPointF(28, 1), QPointF(19, 2), QPointF(26, 9)}));
}

using Drawing = std::function<void(QPainter &)>;

// Built on the first call and shared by later ones. A new image needs an entry whose key equals
// its file name without the last suffix.
const std::map<std::string, Drawing> &drawings()
{
    static const std::map<std::string, Drawing> table = {
        {"tab", [](QPainter &p) { page(p); }},
        {"tab_new", [](QPainter &p) { page(p); plus(p, QPointF(23, 23)); }},
        {"tab_control_del", [](QPainter &p) { page(p); cross(p, QPointF(23, 23)); }},
        {"button_new", [](QPainter &p) { button(p); plus(p, QPointF(23, 23)); }},
        {"missedcall24", missedCall},
    };
    return table;
}

bool render(const QString &outDir, const QString &relativePath)
{
    // The folder part plays no role in the choice: "icons/tab_new.png" gives "tab_new".
    const QString base = QFileInfo(relativePath).completeBaseName();
    const auto it = drawings().find(base.toStdString());
    if (it == drawings().end()) {
        std::fprintf(stderr, "tabwidgetimagegen: no drawing for %s\n", qPrintable(relativePath));
        return false;
    }
    const int size = base.endsWith(QLatin1String("24")) ? 24 : 32;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before shapes are painted over part
    // of it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawings use 32 unit coordinates. At 24 pixels the factor is 0.75, so the point (28, 22)
        // lands on (21, 16.5).
        painter.scale(size / 32.0, size / 32.0);
        it->second(painter);
    }
    const QString target = outDir + QLatin1Char('/') + relativePath;
    // The result is not looked at here; a folder that cannot be made shows up as a failed save.
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!image.save(target, "PNG")) {
        std::fprintf(stderr, "tabwidgetimagegen: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 means wrong usage, 1 means that at least one image failed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: tabwidgetimagegen <output folder> <relative path>...\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // render() stands to the left of &&, so the remaining images are still drawn after one has
    // failed.
    for (int i = 2; i < argc; ++i)
        ok = render(outDir, QString::fromLocal8Bit(argv[i])) && ok;
    return ok ? 0 : 1;
}

// Draws the terminal GUI's built-in images as PNG files.
// Usage: tguiimagegen <output folder> <relative path>...
// The file name picks the drawing. Only shapes are drawn, so no font or display is needed.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

using Drawing = std::function<void(QPainter&)>;
const QColor ink(60, 60, 60);

QPen pen(const QColor& c, qreal w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// Product logo: a ring with three radio waves, 128 px.
void logo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 150));
    p.drawEllipse(QRectF(4, 4, 120, 120));
    p.setBrush(QColor(240, 244, 250));
    p.drawEllipse(QRectF(14, 14, 100, 100));
    p.setBrush(QColor(30, 90, 150));
    p.drawEllipse(QRectF(54, 74, 20, 20));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 22 + 14 * i;
        p.setPen(pen(QColor(170, 0, 0), 7));
        p.drawArc(QRectF(64 - r, 84 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
}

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
    p.drawLine(QPointF(8, 14), QPointF(16, 22));
    p.drawLine(QPointF(24, 14), QPointF(16, 22));
    p.drawLine(QPointF(6, 27), QPointF(26, 27));
}

const std::map<std::string, std::pair<int, Drawing>>& drawings()
{
    static const std::map<std::string, std::pair<int, Drawing>> table = {
        {"halvo", {128, logo}},
        {"volume_switch", {32, downArrow}},
        {"pause", {32, [](QPainter& p) { pause(p, QColor(200, 40, 30)); }}},
        {"pause_off", {32, [](QPainter& p) { pause(p, ink); }}},
        {"filterclear", {32, funnel}},
        {"clear", {32, eraser}},
        {"tobottom", {32, toBottom}},
    };
    return table;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tguiimagegen <folder> <image>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString rel = QString::fromLocal8Bit(argv[i]);
        const auto it = drawings().find(QFileInfo(rel).completeBaseName().toStdString());
        if (it == drawings().end()) {
            std::fprintf(stderr, "no drawing for %s\n", argv[i]);
            return 1;
        }
        const int size = it->second.first;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / (it->first == "halvo" ? 128.0 : 32.0), size / (it->first == "halvo" ? 128.0 : 32.0));
        it->second.second(painter);
        painter.end();
        const QString path = out.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

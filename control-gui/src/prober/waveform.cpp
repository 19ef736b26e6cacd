#include "waveform.h"

#include <QPainter>
#include <QResizeEvent>

#include "audioformatfunctions.h"

Waveform::Waveform(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(40);
}

Waveform::~Waveform()
{
    deletePixmaps();
}

void Waveform::setupWindow(const QAudioFormat& fmt, qint64 bytesPerTile, qint64 windowDurationUs)
{
    clear();
    format = fmt;
    tileBytes = bytesPerTile;
    windowBytes = bytesForDuration(format, windowDurationUs);
    if (tileBytes <= 0)
        return;
    int count = 2;
    if (tileBytes <= windowBytes)
        count = int(windowBytes / tileBytes + 1 + (windowBytes % tileBytes ? 1 : 0));
    pixmapPool.fill(nullptr, count);
    tiles.resize(count);
    createPixmaps(size());
    ready = true;
}

void Waveform::clear()
{
    bufferStart = 0;
    bufferBytes = 0;
    buffer.clear();
    playPosition = 0;
    format = QAudioFormat();
    ready = false;
    deletePixmaps();
    pixmapPool.clear();
    tiles.clear();
    tileBytes = 0;
    firstTileStart = 0;
    windowStart = 0;
    windowBytes = 0;
    update();
}

void Waveform::deletePixmaps()
{
    for (QPixmap*& pixmap : pixmapPool) {
        delete pixmap;
        pixmap = nullptr;
    }
    for (WaveTile& tile : tiles)
        tile.pixmap = nullptr;
}

void Waveform::createPixmaps(const QSize& widgetSize)
{
    if (pixmapPool.isEmpty() || windowBytes <= 0)
        return;
    tileSize = QSize(int(double(widgetSize.width()) * tileBytes / windowBytes), widgetSize.height());
    for (int i = 0; i < pixmapPool.size(); ++i) {
        delete pixmapPool[i];
        pixmapPool[i] = new QPixmap(tileSize);
    }
    for (int i = 0; i < tiles.size(); ++i) {
        tiles[i].pixmap = pixmapPool.at(i);
        tiles[i].painted = false;
    }
}

void Waveform::resizeEvent(QResizeEvent* event)
{
    if (event->size() != event->oldSize())
        createPixmaps(event->size());
    QWidget::resizeEvent(event);
}

int Waveform::tileOffsetToPixel(qint64 offset) const
{
    return tileBytes > 0 ? int(double(offset) / tileBytes * tileSize.width()) : 0;
}

Waveform::TileLocation Waveform::locateTile(qint64 position) const
{
    TileLocation location;
    if (position < firstTileStart || position >= firstTileStart + tiles.size() * tileBytes || tileBytes <= 0)
        return location;
    location.index = int((position - firstTileStart) / tileBytes);
    location.offset = (position - firstTileStart) % tileBytes;
    location.pixelOffset = tileOffsetToPixel(location.offset);
    return location;
}

void Waveform::bufferChanged(qlonglong position, qlonglong length, QByteArray data)
{
    bufferStart = position;
    bufferBytes = length;
    buffer = data;
    paintTiles();
}

bool Waveform::paintTiles()
{
    bool drawn = false;
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).painted)
            continue;
        const qint64 start = tileStart(i);
        if (start >= bufferStart && start + tileBytes <= bufferStart + bufferBytes) {
            paintTile(i);
            drawn = true;
        }
    }
    if (drawn)
        update();
    return drawn;
}

void Waveform::paintTile(int index)
{
    WaveTile& tile = tiles[index];
    if (!tile.pixmap || tile.pixmap->isNull()) {
        tile.painted = true;
        return;
    }
    const int channels = qMax(1, format.channelCount());
    const qint64 frameBytes = channels * 2;
    const qint64 first = (tileStart(index) - bufferStart) & ~qint64(1);
    const qint64 samples = tileBytes / frameBytes;
    const int h = tile.pixmap->height();
    auto sampleAt = [&](qint64 byte) -> qint16 {
        if (byte < 0 || byte + 1 >= buffer.size())
            return 0;
        return qint16(quint8(buffer.at(int(byte))) | (quint8(buffer.at(int(byte + 1))) << 8));
    };
    auto yOf = [&](qint16 sample) { return int(0.5 * (1 + sampleToFraction(sample)) * h); };

    tile.pixmap->fill(backgroundColour);
    QPainter painter(tile.pixmap);
    painter.setPen(Qt::green);
    QPoint last(0, yOf(first > 0 ? sampleAt(first - frameBytes) : 0));
    for (qint64 j = 0; j < samples; ++j) {
        const QPoint next(tileOffsetToPixel(j * frameBytes), yOf(sampleAt(first + j * frameBytes)));
        painter.drawLine(last, next);
        last = next;
    }
    tile.painted = true;
}

void Waveform::audioPositionChanged(qlonglong position)
{
    if (position < bufferStart)
        return;
    if (position + windowBytes > bufferStart + bufferBytes)
        position = qMax<qint64>(0, bufferStart + bufferBytes - windowBytes);
    playPosition = position;
    moveWindow(position);
}

void Waveform::moveWindow(qint64 position)
{
    const qint64 oldStart = windowStart;
    windowStart = position;
    if (tileBytes <= 0 || tiles.isEmpty())
        return;
    if (position < oldStart || position >= firstTileStart + tiles.size() * tileBytes) {
        for (WaveTile& tile : tiles)
            tile.painted = false;
        firstTileStart = position;
    } else {
        const qint64 moves = (position - firstTileStart) / tileBytes;
        for (qint64 m = 0; m < moves; ++m) {
            WaveTile front = tiles.takeFirst();
            front.painted = false;
            tiles.append(front);
            firstTileStart += tileBytes;
        }
    }
    if (!paintTiles() && position != oldStart)
        update();
}

void Waveform::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), backgroundColour);
    painter.setPen(Qt::green);
    painter.drawLine(0, h / 2, w - 1, h / 2);
    if (!ready || windowBytes <= 0)
        return;
    const qint64 end = windowStart + windowBytes;
    qint64 pos = windowStart;
    int left = 0;
    while (pos < end) {
        const TileLocation location = locateTile(pos);
        if (location.index >= tiles.size() || !tiles.at(location.index).painted)
            break;
        if (pos < firstTileStart || pos >= firstTileStart + tiles.size() * tileBytes)
            break;
        const qint64 section = qMin(tileBytes - location.offset, end - pos);
        const int sourceRight = tileOffsetToPixel(location.offset + section);
        const int right = int(double(w) * (pos - windowStart + section) / windowBytes);
        const QPixmap* pixmap = tiles.at(location.index).pixmap;
        if (pixmap)
            painter.drawPixmap(QRect(left, 0, right - left + 1, h), *pixmap,
                               QRect(location.pixelOffset, 0, sourceRight - location.pixelOffset + 1, pixmap->height()));
        pos = tileStart(location.index + 1);
        left = right;
    }
}

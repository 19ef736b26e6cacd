#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QVector>
#include <QWidget>

// Line graph of the owner's 16-bit PCM over a sliding window, cached in pixmap tiles so that
// each stretch of audio is drawn once and moving the window only recycles tiles.
class Waveform : public QWidget
{
    Q_OBJECT
public:
    explicit Waveform(QWidget* parent = nullptr);
    ~Waveform() override;

    void setupWindow(const QAudioFormat& format, qint64 tileBytes, qint64 windowDurationUs);
    void clear();

    bool isReady() const { return ready; }
    int tileCount() const { return tiles.size(); }
    bool tilePainted(int index) const { return index >= 0 && index < tiles.size() && tiles.at(index).painted; }
    qint64 tileStart(int index) const { return index * tileBytes + firstTileStart; }
    qint64 firstTile() const { return firstTileStart; }
    qint64 windowPosition() const { return windowStart; }
    qint64 windowLength() const { return windowBytes; }
    qint64 playPos() const { return playPosition; }
    QSize tilePixmapSize() const { return tileSize; }

public slots:
    void bufferChanged(qlonglong position, qlonglong length, QByteArray buffer);
    void audioPositionChanged(qlonglong position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct WaveTile
    {
        QPixmap* pixmap = nullptr;
        bool painted = false;
    };
    struct TileLocation
    {
        int index = 0;
        qint64 offset = 0;
        int pixelOffset = 0;
    };

    void createPixmaps(const QSize& widgetSize);
    void deletePixmaps();
    TileLocation locateTile(qint64 position) const;
    int tileOffsetToPixel(qint64 offset) const;
    bool paintTiles();
    void paintTile(int index);
    void moveWindow(qint64 position);

    qint64 bufferStart = 0;
    qint64 bufferBytes = 0;
    QByteArray buffer;
    qint64 playPosition = 0;
    QAudioFormat format;
    bool ready = false;
    QSize tileSize{-1, -1};
    QVector<QPixmap*> pixmapPool;
    QVector<WaveTile> tiles;
    qint64 tileBytes = 0;
    qint64 firstTileStart = 0;
    qint64 windowStart = 0;
    qint64 windowBytes = 0;
    QColor backgroundColour = Qt::black;
};

#include "levelmeter.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

#include "audioformatfunctions.h"

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent), redrawTimer(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setMinimumWidth(20);
    connect(redrawTimer, &QTimer::timeout, this, &LevelMeter::redrawTimerExpired);
    redrawTimer->start(100);
}

QString LevelMeter::levelText(double value)
{
    const qint16 sample = qint16(fractionToSample(value));
    return QString::number(20 * 0.4342944819032518 * std::log10(double(sample) * 32768), 'f', 2);
}

QString LevelMeter::topText() const
{
    return highestPeak != 0 && lastRms != 0 ? levelText(highestPeak) : QString();
}

QString LevelMeter::bottomText() const
{
    return highestPeak != 0 && lastRms != 0 ? levelText(lastRms) : QString();
}

void LevelMeter::reset()
{
    smoothedRms = 0;
    risenPeak = 0;
    lastRms = 0;
    highestPeak = 0;
    update();
}

void LevelMeter::levelChanged(double rmsLevel, double peakLevel, int numSamples)
{
    lastRms = rmsLevel;
    highestPeak = qMax(highestPeak, peakLevel);
    const double smooth = std::pow(0.9, numSamples * 0.00390625);
    smoothedRms = (1 - smooth) * rmsLevel + smooth * smoothedRms;
    if (peakLevel > fallingPeak) {
        risenPeak = fallingPeak = peakLevel;
        risenPeakClock.start();
    }
    if (peakLevel > heldPeak) {
        heldPeak = peakLevel;
        peakHoldClock.start();
    }
    update();
}

void LevelMeter::decay(qint64 risenAgeMs, qint64 holdAgeMs)
{
    if (risenAgeMs >= 0) {
        const double fallen = risenPeak - risenAgeMs * peakFallPerMs;
        fallingPeak = fallen > 0 ? fallen : 0;
    }
    if (holdAgeMs > 2000)
        heldPeak = 0;
    if (risenAgeMs >= 0 || holdAgeMs >= 0)
        update();
}

void LevelMeter::redrawTimerExpired()
{
    decay(risenPeakClock.isValid() ? risenPeakClock.elapsed() : -1,
          peakHoldClock.isValid() ? peakHoldClock.elapsed() : -1);
}

void LevelMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int h = height();
    const int w = width();
    painter.fillRect(rect(), Qt::black);

    const int holdTop = int((1 - heldPeak) * h);
    painter.fillRect(QRect(QPoint(0, holdTop), QPoint(w - 1, holdTop + 5)), peakHoldColour);
    const int peakTop = int((1 - fallingPeak) * h);
    painter.fillRect(QRect(QPoint(0, peakTop), QPoint(w - 1, h - 1)), peakColour);
    const int rmsTop = int((1 - smoothedRms) * h);
    painter.fillRect(QRect(QPoint(0, rmsTop), QPoint(w - 1, h - 1)), rmsColour);

    if (highestPeak != 0 && lastRms != 0) {
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(75);
        painter.setFont(f);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop, topText());
        painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, bottomText());
    }
}

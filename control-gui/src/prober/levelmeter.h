#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

class QTimer;

// Narrow vertical meter: smoothed RMS bar, decaying peak bar, peak hold line and the highest
// peak and last RMS as numbers.
class LevelMeter : public QWidget
{
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    double smoothedRmsLevel() const { return smoothedRms; }
    double risenPeakLevel() const { return risenPeak; }
    double fallingPeakLevel() const { return fallingPeak; }
    double heldPeakLevel() const { return heldPeak; }
    double lastRmsLevel() const { return lastRms; }
    double highestPeakLevel() const { return highestPeak; }
    // The read-out of a level, "-inf" style included, as the meter writes it.
    static QString levelText(double value);
    // The top and bottom texts; empty while either value is 0.
    QString topText() const;
    QString bottomText() const;
    // The decay of one timer tick for the given clock ages (ms); a negative age is a stopped clock.
    void decay(qint64 risenAgeMs, qint64 holdAgeMs);

public slots:
    void reset();
    void levelChanged(double rmsLevel, double peakLevel, int numSamples);

private slots:
    void redrawTimerExpired();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double smoothedRms = 0;
    double risenPeak = 0;
    double fallingPeak = 0;
    QElapsedTimer risenPeakClock;
    double peakFallPerMs = 0.001;
    double heldPeak = 0;
    QElapsedTimer peakHoldClock;
    QTimer* redrawTimer;
    QColor rmsColour = Qt::green;
    QColor peakColour = QColor(255, 200, 200, 255);
    QColor peakHoldColour = Qt::red;
    double lastRms = 0;
    double highestPeak = 0;
};

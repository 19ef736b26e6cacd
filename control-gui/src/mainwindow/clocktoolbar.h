#pragma once

#include <QDateTime>
#include <QToolBar>

#include <functional>

class QLabel;
class QTimer;
class QToolButton;

// The clock tool bar "clockToolBar": date and time of the system clock (UTC) or, with the UTC
// switch off, moved by the time zone offset of the database option "TIMEZONE_DIFF"; refreshed
// every 100 ms. Its last button asks for the date and time dialog.
class ClockToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit ClockToolBar(QWidget* parent = nullptr);

    QLabel* dateLabel() const { return lClockDate; }
    QLabel* timeLabel() const { return lClockTime; }
    QToolButton* utcButton() const { return btUTCClock; }
    QToolButton* setClockButton() const { return btSetClock; }
    // Tests inject the system clock.
    void setClockSource(std::function<QDateTime()> source) { m_source = std::move(source); }

signals:
    // The user asks to set the system date and time.
    void setClockClicked();

public slots:
    void clockTimer();
    void on_UTCClockToggled(bool checked);

private:
    QLabel* lClockDate;
    QLabel* lClockTime;
    QToolButton* btUTCClock;
    QToolButton* btSetClock;
    QTimer* m_timer;
    std::function<QDateTime()> m_source;
};

#pragma once

#include <QPushButton>

class QLabel;
class QTableWidget;
class QTimer;

// Text of a duration: "1:02:05" and "00:59" without units; "5.2 сек", "1 мин 05 сек",
// "1 ч 30.4 сек" with them; "042 мс" for short times when allowed.
QString formatMsecDuration(qint64 ms, bool withUnits, bool alwaysMinutes, bool alwaysHours, bool zeroPad,
                           bool allowMilliseconds);

// One row of the conference list: elapsed time, member count and the first five members.
// Checking it makes its conference the active one (the window connects toggled).
class ConferenceInfoWidget : public QPushButton
{
    Q_OBJECT
public:
    ConferenceInfoWidget(int conferenceId, QWidget* parent = nullptr);
    ~ConferenceInfoWidget() override;

    int conferenceId() const { return m_conferenceId; }
    void updateStatus();

    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return size(); }

private:
    void refreshTime();

    const int m_conferenceId;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_counterLabel = nullptr;
    QTableWidget* m_chansTable = nullptr;
    QTimer* m_elapsedTimer = nullptr;
};

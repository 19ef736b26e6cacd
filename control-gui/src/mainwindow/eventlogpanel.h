#pragma once

#include <QColor>
#include <QString>

class QTimer;
class QToolButton;
class Ui_MainWindow;

// The event list at the foot of the main window: coloured lines with time and severity icon,
// capped at 100 lines and cut to 70, the counter buttons that filter and count them, and the
// last monitoring event button. The main window adds the program log, sounds, pop-up and
// printing around it.
class EventLogPanel
{
public:
    // The refresh timer is restarted by every line; it may be null.
    EventLogPanel(Ui_MainWindow* ui, QTimer* refreshTimer);

    struct Line
    {
        QString text;      // the line as shown (time, three blanks, simplified text)
        bool listed;       // false when its counter button is off
    };
    static constexpr qulonglong NoLogId = ~0ULL;
    Line addLine(const QString& text, int severity, quint8 usage, qulonglong logId);

    // Turns every counter button on and marks it ("eventcnt"); resetCounters writes "0".
    void initCounters();
    void resetCounters();

    QToolButton* counterButton(int severity) const;
    static QColor severityBackground(int severity);
    // Player volume (0-100) for a slider position: the slider is logarithmic, the player linear
    // (the conversion of QAudio::convertVolume).
    static int playerVolume(int sliderValue);

private:
    Ui_MainWindow* m_ui;
    QTimer* m_refreshTimer;
};

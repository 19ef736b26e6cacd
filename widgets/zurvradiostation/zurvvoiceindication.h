#ifndef ZURVVOICEINDICATION_H
#define ZURVVOICEINDICATION_H

#include "zurvradiostation_global.h"

#include <QObject>

#include <functional>

class QPushButton;
class QTimer;

// Voice indication of a radio sub-button: while voice is present the "alertOn" (or, where the
// sub-button uses it, "alertExOn") property flashes every 300 ms, and "alerting" is set. The
// sub-button decides when voice starts and ends; the stop timer is there for the sub-buttons
// that end the indication lazily (they connect its timeout themselves).
class ZURVRADIOSTATION_EXPORT ZURVVoiceIndication : public QObject
{
    Q_OBJECT
public:
    // useExProperty tells whether the current phase goes to "alertExOn" rather than to
    // "alertOn"; without it the sub-button never uses "alertExOn".
    ZURVVoiceIndication(QPushButton *button, std::function<bool()> useExProperty);

    bool alerting() const { return m_alerting; }
    bool flashPhase() const { return m_flashPhase; }
    QTimer *stopTimer() const { return m_stopTimer; }

    // Starts or ends the flashing; false when it was already so.
    bool setAlerting(bool on);
    // The next flash phase.
    void flash();

signals:
    void flashingChanged(bool flashing);

private:
    QPushButton *m_button;
    std::function<bool()> m_useExProperty;
    QTimer *m_stopTimer;
    QTimer *m_flashTimer = nullptr; // exists only while flashing
    bool m_alerting = false;
    bool m_flashPhase = false;
};

#endif // ZURVVOICEINDICATION_H

#ifndef ZURVPTTSTUCKSUPERVISOR_H
#define ZURVPTTSTUCKSUPERVISOR_H

#include "zurvradiostation_global.h"

#include <QObject>

class QTimer;

// Supervision of a PTT held too long, for the main sub-buttons of every station kind. From
// the moment PTT becomes active the stuck time runs; when it ends the PTT counts as stuck,
// pttStuck() is emitted and then again every second with a new flash phase. The release
// time runs from the same moment and ends in pttStuckRelease(). A time of 0 is off.
class ZURVRADIOSTATION_EXPORT ZURVPttStuckSupervisor : public QObject
{
    Q_OBJECT
public:
    explicit ZURVPttStuckSupervisor(QObject *parent = nullptr);

    bool stuck() const { return m_stuck; }
    bool flashPhase() const { return m_flashPhase; }

    // Ends any running supervision; with pttActive starts a new one.
    void restart(bool pttActive, int stuckMs, int releaseMs);

signals:
    void pttStuck();
    void pttStuckRelease();
    // The stuck mark or its phase changed: the sub-button repaints.
    void markChanged();

private slots:
    void pttStuckTimer_Timeout();
    void pttStuckFlasherTimer_Timeout();
    void pttStuckReleaseTimer_Timeout();

private:
    QTimer *m_stuckTimer;
    QTimer *m_flasher;
    QTimer *m_releaseTimer;
    bool m_stuck = false;
    bool m_flashPhase = false;
};

#endif // ZURVPTTSTUCKSUPERVISOR_H

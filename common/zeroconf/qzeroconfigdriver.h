#ifndef QZEROCONFIGDRIVER_H
#define QZEROCONFIGDRIVER_H

#include "zeroconfigselection.h"
#include "zeroconfipsetuper.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

// Keeps a link-local address on the terminal's interface: finds one that is there or selects a
// free one by ARP and sets it on the alias label, then checks the interface every period.
// While no address is in place it tries again on every tick; when the interface stops running
// it removes the address it set. Its owner follows ZeroConfigDone to move its own state. The
// ARP search runs beside the owner's thread; its result arrives later, on the event loop.
class QZeroConfigDriver : public QObject
{
    Q_OBJECT
public:
    enum { DefaultCheckPeriodMs = 3000 };

    explicit QZeroConfigDriver(QObject* parent = nullptr);
    ~QZeroConfigDriver() override;

    // The first candidate's third and fourth bytes for a hardware identity and type.
    static void PreferredBytes(int hardId, int hardType, quint8& third, quint8& fourth);

    // Interface to use (default "bond0"); also sets the label to the name followed by ":ZQV".
    void SetInterfaceName(const QString& name);
    void SetInterfaceLabel(const QString& label) { m_label = label; }
    void SetCheckPeriod(int ms) { m_checkPeriodMs = qMax(1, ms); }
    // Waits between ARP probes and between announcements (defaults 400 ms and 300 ms).
    void SetProbeTiming(int probeWaitMs, int claimWaitMs);

    // Stores the identity and starts the first attempt.
    void Start(int hardId, int hardType);
    // Starts an attempt unless one is under way; ZeroConfigDone follows at its end.
    void RunZeroConfig();
    void CheckZeroConfig();

    int LastResult() const { return m_result; }
    QString FoundInterface() const { return m_foundInterface; }
    QHostAddress Address() const { return m_address; }
    bool IsTimerRunning() const { return m_timerId != 0; }
    bool IsSelecting() const { return m_selection.IsRunning(); }

signals:
    void DoLogMSG(int logLevel, QString msg);
    // At the end of every attempt: true with an address in place, false otherwise.
    void ZeroConfigDone(bool complete);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void RestartTimer();
    void OnSelected(int result, QHostAddress address, QString interfaceName);

    ZeroConfIPSetuper m_setuper;
    QString m_interfaceName;
    QString m_label;
    int m_checkPeriodMs = DefaultCheckPeriodMs;
    int m_probeWaitMs;
    int m_claimWaitMs;
    int m_hardId = 0;
    int m_hardType = 0;
    int m_timerId = 0;
    int m_result = 0;
    QString m_foundInterface;
    QHostAddress m_address;
    // Last: destroyed first, so its thread is gone before the rest.
    ZeroConfigSelection m_selection;
};

#endif // QZEROCONFIGDRIVER_H

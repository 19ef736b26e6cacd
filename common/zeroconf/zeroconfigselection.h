#ifndef ZEROCONFIGSELECTION_H
#define ZEROCONFIGSELECTION_H

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// Runs one ARPipSelector::SelectIP at a time on a thread of its own and reports the result in
// the owner's thread. The probes wait seconds for answers from the link; the owner's thread
// (the P3, P1 and P7 servers and every timer of the program) goes on serving meanwhile.
// Cancelling or destroying it stops a search under way within the checker's stop slice and
// reports nothing for it.
class ZeroConfigSelection : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        quint8 third = 1;
        quint8 fourth = 1;
        // SelectIP's interface filter: the wanted name, or "*".
        QString filter;
        QString preferredInterface = QStringLiteral("bond0");
        // Waits between probes and between announcements; 0 keeps the checker's own.
        int probeWaitMs = 0;
        int claimWaitMs = 0;
    };

    explicit ZeroConfigSelection(QObject* parent = nullptr);
    ~ZeroConfigSelection() override;

    // False, and nothing started, while a selection runs.
    bool Begin(const Request& request);
    bool IsRunning() const { return m_running; }
    void Cancel();

signals:
    // The selector's result (ARPipSelector::Result) with the address and interface it named.
    void Selected(int result, QHostAddress address, QString interfaceName);

private:
    void Finish(quint64 run, int result, const QHostAddress& address, const QString& interfaceName);
    void Join();

    std::thread m_thread;
    // Read by the thread; set again only once the thread of the last run is joined.
    std::atomic<bool> m_stop{false};
    quint64 m_run = 0;
    bool m_running = false;
};

#endif // ZEROCONFIGSELECTION_H

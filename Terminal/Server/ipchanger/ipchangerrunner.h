#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QThread>

class CIPChanger;

// Runs the address changer on a thread of its own: its nmcli runs wait up to their time-out
// each, and the threads that serve P1 and P7 must go on meanwhile. Requests are taken in
// order; each one's result comes back on the owner's thread, under the number it was asked
// with.
class IPChangerRunner : public QObject
{
    Q_OBJECT
public:
    explicit IPChangerRunner(QObject* parent = nullptr);
    // Stops after the run under way (its nmcli time-out bounds the wait) and drops the rest.
    ~IPChangerRunner() override;

    // A number no other request of the process has: the callers of one runner tell their
    // answers apart by it.
    static quint64 NewRequestId();

    void SetPrograms(const QString& nmcli, const QString& systemctl, const QString& ifcfgDirectory);
    void SetCommandTimeout(int ms);

public slots:
    // Chooses the mode (nmcli's help) beside the owner's thread.
    void Start();
    // The changer's answer arrives as SetIPFinished(request, ...).
    void RequestSetIP(quint64 request, QString intf, QHostAddress addr);

signals:
    void LogMSG(int LogLevel, QString msg);
    void SetIPFinished(quint64 request, bool ok);

    // To the changer's thread.
    void startRequested();
    void setIPRequested(quint64 request, QString intf, QHostAddress addr);

private:
    QThread m_thread;
    CIPChanger* m_changer = nullptr; // lives on m_thread
};

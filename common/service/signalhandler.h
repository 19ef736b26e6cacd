#pragma once

#include <QObject>

class QSocketNotifier;

// Carries POSIX termination signals from signal context to the main thread. The signal context
// only writes the signal number into a pipe; the main thread reads it through a socket notifier
// and hands the logical value to OnSignal. At most one handler exists in a process.
class SignalHandler : public QObject
{
    Q_OBJECT
public:
    // Logical signals, combined into the mask of the signals a handler takes over.
    enum LogicalSignal {
        SigNone = 1,
        SigInt = 2,     // SIGINT
        SigTerm = 4,    // SIGTERM
        SigClose = 8,   // SIGTERM as well: a closed console
        SigReload = 16, // SIGHUP
        SigReserved = 32
    };

    explicit SignalHandler(int mask, QObject* parent = nullptr);
    ~SignalHandler() override;

    int Mask() const { return m_mask; }

    // The POSIX signal behind a logical value, 0 when none.
    static int PosixSignalFor(int logical);
    // SIGHUP 16, SIGINT 2, SIGTERM 4, anything else 0.
    static int LogicalFromPosix(int posixSignal);

    // Runs on the main thread for every signal taken over; true when the signal was acted on.
    virtual bool OnSignal(int signal);

    // For a library that takes SIGINT and SIGTERM itself and only later, on a thread of its own,
    // tells the program that one of them came (the Firebird client library at its first attach:
    // it calls on to a handler it found in place, never to the default action). Unless the
    // handler takes both (then it had the signal already), the handler gets it now as SIGTERM.
    // Thread-safe; nothing happens without a handler.
    static void TerminationTakenByLibrary();

protected:
    // Signals are delivered only once an event dispatcher exists; until then they wait in the pipe.
    void EnableDelivery();

private slots:
    void ReadPipe();

private:
    int m_mask;
    int m_readFd = -1;
    int m_writeFd = -1;
    QList<int> m_installed;
    QSocketNotifier* m_notifier = nullptr;
};

// The handler of the process, or none.
extern SignalHandler* g_handler;

// The POSIX handler installed for the signals of the mask; async-signal-safe.
void POSIX_handleFunc(int posixSignal);

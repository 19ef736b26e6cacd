#pragma once

#include "service/signalhandler.h"

// SIGINT (Ctrl-C at the console that started it) and SIGTERM (the session's or the demo's stop)
// end the control GUI as a close-all does: without a question, its settings saved and its
// database closed. Without it the Firebird client library takes both signals, closes the
// database under the running program and the program stays.
class StopSignals : public SignalHandler
{
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    bool OnSignal(int signal) override;
    // The signal that asked for the stop, empty while none did: one that came before anything
    // was connected to stopAsked is not lost.
    QString asked() const { return m_asked; }

signals:
    // The name of the signal ("SIGINT", "SIGTERM").
    void stopAsked(const QString& signalName);

private:
    QString m_asked;
};

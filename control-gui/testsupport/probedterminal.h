#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include "terminallink/p1client.h"
#include "testsupport/terminalserverrun.h"

// The terminal a prober probes, inside a test's own network: the real terminal server on the
// standard P1 port and SIP 5060 of 127.0.0.1, whose own operator (a P1 client) answers the
// inspection call and then mixes a 1 kHz tone voice file into it.
class ProbedTerminal : public QObject
{
    Q_OBJECT
public:
    explicit ProbedTerminal(const QString& serverBinary, QObject* parent = nullptr);
    // The server up and the operator connected; false with the reason in error().
    bool start();
    QString error() const { return m_error; }
    // One second of the tone, A-law, as the server plays it.
    QByteArray toneSecond() const { return m_second; }
    // The tone feeds the latest inspection call.
    bool toneMixed() const { return m_mixed; }
    // The operator's link is up.
    bool connected() const { return m_operator.isConnected(); }
    // The inspection calls answered so far.
    int inspections() const { return m_inspections; }
    // What the operator saw: session states and its client's log.
    QStringList seen() const { return m_seen; }

private:
    void onStatus(uint cid, const P1Protocol::P1StatusChannel& rec);

    TerminalServerRun m_server;
    P1Client m_operator;
    QByteArray m_second;
    QString m_error;
    QStringList m_seen;
    quint32 m_inspection = 0;
    quint32 m_tone = 0;
    uint m_toneCid = 0;
    bool m_mixed = false;
    int m_inspections = 0;
};

#pragma once

// Debian's baresip as the peer of a SIP benchmark: two processes on 127.0.0.1, A calling B, B
// answering at once, each driven and heard through its TCP control interface (ctrl_tcp, JSON
// netstrings). Calls carry no audio (no source or player is loaded), as the engine's held calls
// carry none. Two processes: one baresip watches at most 1024 descriptors, some 250 calls with
// both ends in it, some 500 with one end; and one account holds at most 255 calls, so that the
// calls fill accounts of 250 one after the other.

#include "testsupport/mediaports.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class BaresipPeer
{
public:
    // Ready for so many calls at once; Error() says why not.
    explicit BaresipPeer(int calls);
    ~BaresipPeer();

    BaresipPeer(const BaresipPeer&) = delete;
    BaresipPeer& operator=(const BaresipPeer&) = delete;

    bool IsValid() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

    // A dials B; returns once both report the call established (true), or after timeoutMs.
    // seconds gets the time from the command to the later of the two reports.
    bool Place(double* seconds, int timeoutMs = 5000);
    // A hangs up a call of the account that placed the last; returns once both report it closed.
    bool HangUpOne(int timeoutMs = 5000);

private:
    struct Side
    {
        QTemporaryDir dir;
        QProcess process;
        MediaPortBlock media;
        quint16 sip = 0;
        int control = -1;
        QByteArray in;
        explicit Side(int ports) : media(ports) {}
    };

    bool Start(Side& side, const QByteArray& user, int calls);
    bool Command(Side& side, const QByteArray& command, const QByteArray& params);
    // Waits until A has reported eventA and B eventB (each once), or the time is up.
    bool WaitBoth(const QByteArray& eventA, const QByteArray& eventB, int timeoutMs);
    // The events complete in the side's input so far; true when the one named came.
    bool Take(Side& side, const QByteArray& event);

    int m_placed = 0;
    int m_agent = 0;
    std::unique_ptr<Side> m_a;
    std::unique_ptr<Side> m_b;
    QString m_error;
};

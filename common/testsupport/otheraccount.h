#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <sys/types.h>

// A child process of user and group nobody that holds sockets until the test ends it: what any
// other local account can do to a service's ports (take a port while the service is down, flood
// it with connections, send it datagrams from a port of its own). Root only (the child changes
// its user); the child makes no allocation after the fork.
class OtherAccountRun
{
public:
    static constexpr uid_t Nobody = 65534;
    // Connections one child holds at most.
    static constexpr int MaxSockets = 1000;

    OtherAccountRun() = default;
    ~OtherAccountRun();
    OtherAccountRun(const OtherAccountRun&) = delete;
    OtherAccountRun& operator=(const OtherAccountRun&) = delete;

    // Listens on the address and port, accepts every peer and counts what they send; true once
    // it listens (false: it could not, the port being taken, or the child failed).
    bool Listen(const QHostAddress& address, quint16 port, int timeoutMs = 10000);
    // Opens `count` connections to the IPv4 address and port from the source addresses in turn,
    // writes `bytes` on each and reads what comes back; true once every connection is open or
    // was refused.
    bool Connect(const QHostAddress& to, quint16 port, const QList<QHostAddress>& from, int count,
                 const QByteArray& bytes, int timeoutMs = 20000);
    // One connection to the IPv4 address and port, from the source address, with `bytes`
    // written on it, as a client program of that account talks: what comes back is handed to
    // the test (Received). True once it is open.
    bool Converse(const QHostAddress& to, quint16 port, const QByteArray& bytes,
                  const QHostAddress& from = QHostAddress(QHostAddress::LocalHost), int timeoutMs = 20000);
    // What came back on the Converse connection so far.
    QByteArray Received();
    // The connections from IPv6 sockets that reach the IPv4 addresses as ::ffff:a.b.c.d, as a
    // dual-stack client's do.
    void SetDualStack(bool dualStack) { m_dualStack = dualStack; }
    // Sends the datagrams one after another, `intervalMs` apart, from a UDP socket of its own on
    // `from` (any port) to the IPv4 address and port; true once the child sends, which goes on
    // while the caller's event loop turns (SendingDone). At most MaxDatagrams, of at most 1500
    // bytes each.
    bool SendDatagrams(const QHostAddress& to, quint16 port, const QList<QByteArray>& datagrams, int intervalMs,
                       const QHostAddress& from = QHostAddress(QHostAddress::LocalHost), int timeoutMs = 10000);
    static constexpr int MaxDatagrams = 1000;
    bool SendingDone();
    // Connections the child got open (after Connect), datagrams it sent (once SendingDone).
    int Opened() const { return m_opened; }
    int Sent() const { return m_opened; }
    // Peers the listening child has accepted so far.
    int Accepted();
    // Ends the child: the bytes it received in all (what a listener's peers sent, what came back
    // on the connections); -1 when the child failed or was never started.
    qint64 End();
    QString Error() const { return m_error; }

private:
    bool Launch(int mode, const QHostAddress& address, quint16 port, const QList<QHostAddress>& from, int count,
                const QByteArray& bytes, int timeoutMs, bool relay = false, const QList<int>& sizes = {},
                int intervalMs = 0);
    // Takes in what the child has told so far (waiting for nothing), or with untilEnd up to
    // its end (then the bytes it received in all, -1 when it did not end within the time).
    qint64 ReadMessages(bool untilEnd);

    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    int m_opened = 0;
    int m_accepted = 0;
    QByteArray m_received;
    bool m_sendDone = false;
    bool m_dualStack = false;
    QString m_error;
};

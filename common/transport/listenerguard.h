#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

#include "alarm/raisedalarm.h"
#include "log/logrepeatlimiter.h"

// Who a listening TCP server keeps, decided at accept: peers of the allowed networks only, at
// most so many connections per source address, per source network (/24, /64 for IPv6) and in
// total. The host's own programs (127.0.0.1, ::1, of the listener's own account, root or an
// account named by the server) and the reserved hosts (the site's control hosts) each find a
// reserve of places beyond the total that nobody else can take, so a flood from elsewhere, or
// from another local account, never locks them out, and a reserved host (whoever holds its
// address) never takes the host's own programs' places. Both keep their per-address cap and
// count against no per-network cap (other loopback addresses and other accounts are anybody's). Refusals are logged once a second per kind, with the count of
// the refusals left out written when the second ends; accept and listen failures are logged
// once. A listen that fails, and accepting out of descriptors or memory, are alarms on the
// process's alarm board for as long as they last. Every server transport owns one, bounded by
// the defaults below.
class ListenerGuard : public QObject
{
    Q_OBJECT
public:
    using Subnet = QPair<QHostAddress, int>;
    using LogFunction = std::function<void(int level, const QString& line)>;
    enum Defaults {
        DefaultTotal = 256,
        DefaultPerSource = 16,
        DefaultPerNetwork = 64,
        DefaultReserve = 8,
        RefusalLogIntervalMs = 1000
    };
    enum class Verdict { Admitted, Network, Total, PerSource, PerNetwork };

    explicit ListenerGuard(QObject* parent = nullptr);

    // name starts each log line ("P3", "P7S"...); without a log function lines go to qWarning.
    void setLog(const QString& name, LogFunction log);
    // Until set, every network is allowed; an empty list then allows none.
    void setAllowedNetworks(const QList<Subnet>& networks);
    // 0 switches a cap off.
    void setLimits(int perSource, int total)
    {
        m_perSource = perSource;
        m_total = total;
    }
    void setPerNetworkLimit(int perNetwork) { m_perNetwork = perNetwork; }
    // The places beyond the total of the reserved hosts, and as many again of the host's own
    // programs.
    void setReserve(int reserve) { m_reserve = reserve; }
    // Besides the host's own programs, which are always reserved.
    void setReservedHosts(const QList<Subnet>& hosts) { m_reservedHosts = hosts; }
    // Accounts whose loopback peers count as the host's own programs besides the listener's own
    // account and root.
    void setLocalAccounts(const QSet<uint>& accounts) { m_localAccounts = accounts; }
    // Whether a local peer's account (-1: unknown) is one of the host's own programs.
    bool isLocalAccount(qint64 account) const;
    int perSourceLimit() const { return m_perSource; }
    int totalLimit() const { return m_total; }
    int perNetworkLimit() const { return m_perNetwork; }
    int reserve() const { return m_reserve; }

    enum class Standing { Ordinary, OwnHost, Reserved };
    // account: the owner of a loopback peer's socket as the kernel names it, -1 when unknown;
    // without it 127.0.0.1 is an ordinary peer.
    Standing standingOf(const QHostAddress& source, qint64 account = -1) const;
    // For each new connection: Admitted counts it until release(source, standing) with the
    // standing it was admitted with; any other verdict means the caller closes it (the reason
    // is logged).
    Verdict admit(const QHostAddress& source, quint16 port, qint64 account = -1, Standing* standing = nullptr);
    void release(const QHostAddress& source, Standing standing);
    int count() const { return m_count; }
    int countFrom(const QHostAddress& source) const;

    // The listener's accept failures, from the transport: logged once until accepting works
    // again, then with the count of failed tries and how long the episode lasted; one for want
    // of descriptors or memory (resource) is an alarm until then.
    void acceptFailed(const QString& error, int retryMs, bool resource = false);
    void acceptResumed(int failedTries, qint64 failingMs);
    // A listen that failed and is tried again: one alarm line until it listens, then one line.
    void listenFailed(const QString& endpoint, const QString& error, int retryMs);
    // The same alarm again, while the listen still fails.
    void listenStillFailing(const QString& endpoint, const QString& error, qint64 downSeconds);
    void listenResumed(const QString& endpoint);
    // The listener was closed: what it failed at is no longer an alarm.
    void stopped();
    // A server that tells its own alarms (P1) switches the guard's off.
    void setRaisesAlarms(bool raises);
    bool listenAlarmRaised() const { return m_listenAlarm.IsRaised(); }
    bool acceptAlarmRaised() const { return m_acceptAlarm.IsRaised(); }

    // A line of the listener's own (named, rate-free), e.g. a client closed for its backlog.
    void log(int level, const QString& line);
    // A line a peer brings about (its broken stream...): folded once a site floods.
    void peerLog(const char* site, int level, const QString& line) { m_peerLog.Write(site, level, line); }
    QString name() const { return m_name; }

    // The key of the source network a peer counts in.
    static QString NetworkKey(const QHostAddress& source);

private:
    // Whether one more connection of that standing has a place.
    bool placeFor(Standing standing) const;
    // kind: a string literal naming the refusal.
    void refuse(const char* kind, const QString& line);

    QString m_name = QStringLiteral("TCP");
    LogFunction m_log;
    bool m_anyNetwork = true;
    QList<Subnet> m_networks;
    QList<Subnet> m_reservedHosts;
    QSet<uint> m_localAccounts;
    uint m_ownAccount = 0;
    int m_perSource = DefaultPerSource;
    int m_total = DefaultTotal;
    int m_perNetwork = DefaultPerNetwork;
    int m_reserve = DefaultReserve;
    int m_count = 0;
    int m_ownCount = 0;
    int m_reservedCount = 0;
    // The host's own programs are counted apart: another account's connections from 127.0.0.1
    // must not use up their per-address cap.
    QHash<QHostAddress, int> m_perAddress;
    QHash<QHostAddress, int> m_ownPerAddress;
    QHash<QString, int> m_perNetworkCount;
    bool m_acceptFailing = false;
    LogSubsystem::LogRepeatLimiter m_refusalLog{[this](int level, const QString& line) { log(level, line); }};
    LogSubsystem::LogRepeatLimiter m_peerLog{[this](int level, const QString& line) { log(level, line); }};
    bool m_listenFailing = false;
    bool m_raisesAlarms = true;
    RaisedAlarm m_listenAlarm{QStringLiteral("TCP listen")};
    RaisedAlarm m_acceptAlarm{QStringLiteral("TCP accept")};
};

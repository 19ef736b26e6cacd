#ifndef ARPIPSELECTOR_H
#define ARPIPSELECTOR_H

#include "arpipchecker.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

#include <functional>
#include <set>

// Chooses an IPv4 link-local address (169.254.0.0/16) for one interface: keeps one that is
// already there, or probes candidates with ARP starting from the preferred third and fourth
// bytes. One selector serves one SelectIP call; it blocks while it probes (ZeroConfigSelection
// runs it on a thread of its own).
class ARPipSelector
{
public:
    // The zero-configuration results.
    enum Result { NoInterface = 0, NotRunning = 1, NoAddress = 2, ExistingAddress = 3, SelectedAddress = 4 };
    // Stand-in for the ARP check of one candidate (tests); returns true for a free address.
    using CandidateCheck = std::function<bool(const QHostAddress& candidate, const QString& interfaceName)>;

    ARPipSelector();
    virtual ~ARPipSelector();
    ARPipSelector(const ARPipSelector&) = delete;
    ARPipSelector& operator=(const ARPipSelector&) = delete;

    // Picks the interface (filter: its exact name, or "*" for any) and a link-local address on it.
    int SelectIP(quint8 third, quint8 fourth, QHostAddress& address, QString& interfaceName, const QString& filter);
    // The candidate search alone, on a named interface: true with a free address in `address`.
    bool SearchIP(quint8 third, quint8 fourth, QHostAddress& address, const QString& interfaceName);

    // The next fourth byte to try after `candidate`, given a random number; 0 when none is left.
    // The random byte is the candidate; when it was tried, the search goes on from it.
    static quint8 NextFourthByte(const std::set<quint8>& tried, int randomValue);

    // An interface whose name begins with this is preferred (default "bond0").
    void SetPreferredInterface(const QString& prefix) { m_preferredInterface = prefix; }
    ARPipChecker& Checker() { return m_checker; }
    // Raised from another thread, it ends the search at the next wait: no address (2).
    void SetStopFlag(const std::atomic<bool>* stop) { m_checker.SetStopFlag(stop); }
    void SetCandidateCheck(CandidateCheck check) { m_candidateCheck = std::move(check); }

private:
    void Reset(quint8 third, quint8 fourth);
    bool Search(QHostAddress& address, const QString& interfaceName);

    quint8 m_prefix[2] = {169, 254};
    quint8 m_third = 1;
    quint8 m_fourth = 1;
    std::set<quint8> m_tried;
    QString m_candidate;
    QNetworkInterface m_interface;
    ARPipChecker m_checker;
    QString m_preferredInterface = QStringLiteral("bond0");
    CandidateCheck m_candidateCheck;
};

#endif // ARPIPSELECTOR_H

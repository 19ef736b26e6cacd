/*
 * Feeds made-up peer addresses and account numbers straight into a ListenerGuard and checks its
 * verdicts, its log lines and that its places are given back; no connection is opened here. The
 * table rows spell limits and peers as text, which admit() turns into guard settings and Read()
 * into an address and an account. For a row, the held peers are admitted first, then the candidate
 * is judged, then everything is released. The flood test repeats one refusal to check how the log
 * folds it. Both tests build their own guard, so no state passes from one row or test to another.
 */
#include "transport/listenerguard.h"
#include "testsupport/timeoutscale.h"
#include "transport/localpeer.h"
#include "transport/peernetworks.h"

#include <unistd.h>

#include <QtTest>
#include "testsupport/testmain.h"

// QtTest keeps column values in QVariant-style storage, so the enum must be a known metatype
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(ListenerGuard::Verdict)

// Who the guard lets in, from the connections it already holds.
class TestListenerGuard : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs this with admit() by the _data suffix and runs admit() once per row; renaming
    // one without the other breaks the pairing.
    void admit_data();
    void admit();
    void refusalFloodFolds();
};

void TestListenerGuard::admit_data()
{
    using V = ListenerGuard::Verdict;
    QTest::addColumn<QString>("limits");   // total, per source, per network, reserve
    QTest::addColumn<QString>("allowed");  // empty: any network
    QTest::addColumn<QString>("reserved");
    QTest::addColumn<QString>("accounts"); // named besides the listener's own and root
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<ListenerGuard::Verdict>("verdict");

    const QStringList two1 {"10.0.0.1", "10.0.0.1"};
    const QStringList net3 {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    // Four different /24 networks with one connection each, so the total of 4 is reached while the
    // per-source cap of 2 and the per-network cap of 8 stay out of the way.
    const QStringList full4 {"10.1.0.1", "10.2.0.1", "10.3.0.1", "10.4.0.1"};
    QTest::newRow("per address") << "8 2 8 1" << "" << "" << "" << two1 << "10.0.0.1" << V::PerSource;
    QTest::newRow("IPv4-mapped as IPv4") << "8 2 8 1" << "" << "" << "" << two1 << "::ffff:10.0.0.1" << V::PerSource;
    QTest::newRow("neighbour address") << "8 2 8 1" << "" << "" << "" << two1 << "10.0.0.2" << V::Admitted;
    QTest::newRow("per /24") << "8 2 3 1" << "" << "" << "" << net3 << "10.0.0.4" << V::PerNetwork;
    QTest::newRow("next /24") << "8 2 3 1" << "" << "" << "" << net3 << "10.0.1.4" << V::Admitted;
    // 2001:db8::3:3 differs from the held addresses only in its last 64 bits, so it is the third
    // of a /64 capped at 2. In the next row the fourth group is 1 instead of 0, which is another
    // /64.
    QTest::newRow("per /64") << "8 2 2 1" << "" << "" << "" << QStringList {"2001:db8::1", "2001:db8::2"} << "2001:db8::3:3" << V::PerNetwork;
    QTest::newRow("next /64") << "8 2 2 1" << "" << "" << "" << QStringList {"2001:db8::1", "2001:db8::2"} << "2001:db8:0:1::3" << V::Admitted;
    QTest::newRow("total") << "4 2 8 2" << "" << "" << "" << full4 << "10.9.0.1" << V::Total;
    // Loopback peers: "@own" the listener's own account, "@0" root, "@<n>" another account, no
    // suffix an owner the kernel could not name.
    QTest::newRow("total, own program in the reserve") << "4 2 8 2" << "" << "" << "" << full4 << "127.0.0.1@own" << V::Admitted;
    QTest::newRow("total, root's program in the reserve") << "4 2 8 2" << "" << "" << "" << full4 << "::1@0" << V::Admitted;
    QTest::newRow("total, named account in the reserve") << "4 2 8 2" << "" << "" << "65534" << full4 << "127.0.0.1@65534" << V::Admitted;
    QTest::newRow("total, another account is anybody") << "4 2 8 2" << "" << "" << "" << full4 << "127.0.0.1@65534" << V::Total;
    QTest::newRow("total, unknown owner is anybody") << "4 2 8 2" << "" << "" << "" << full4 << "127.0.0.1" << V::Total;
    QTest::newRow("total, reserved host in the reserve") << "4 2 8 2" << "" << "192.168.5.7" << "" << full4 << "192.168.5.7" << V::Admitted;
    QTest::newRow("total, loopback named reserved, own program") << "4 2 8 2" << "" << "127.0.0.1" << "" << full4 << "127.0.0.1@own" << V::Admitted;
    QTest::newRow("total, loopback named reserved, another account") << "4 2 8 2" << "" << "127.0.0.1" << "" << full4 << "127.0.0.1@65534" << V::Total;
    QTest::newRow("reserve used up") << "4 2 8 2" << "" << "" << "" << (full4 + QStringList {"127.0.0.1@own", "::1@own"}) << "127.0.0.1@own" << V::Total;
    QTest::newRow("other loopback addresses are anybody's") << "4 2 8 2" << "" << "" << "" << full4 << "127.0.0.5@own" << V::Total;
    QTest::newRow("own host keeps its address cap") << "8 2 8 1" << "" << "" << "" << QStringList {"127.0.0.1@own", "127.0.0.1@own"} << "127.0.0.1@own" << V::PerSource;
    QTest::newRow("another account leaves the own host's address cap") << "8 2 8 1" << "" << "" << "" << QStringList {"127.0.0.1@65534", "127.0.0.1@65534"} << "127.0.0.1@own" << V::Admitted;
    QTest::newRow("another account has its own address cap") << "8 2 8 1" << "" << "" << "" << QStringList {"127.0.0.1@own", "127.0.0.1@65534", "127.0.0.1@65534"} << "127.0.0.1@65534" << V::PerSource;
    QTest::newRow("own host beside a full loopback /24") << "8 2 2 1" << "" << "" << "" << QStringList {"127.0.0.2", "127.0.0.3"} << "127.0.0.1@own" << V::Admitted;
    // Address and network caps are both 1 here; the reserved host is still refused for its
    // address, so being reserved does not lift that cap.
    QTest::newRow("reserved host keeps its address cap") << "8 1 1 1" << "" << "10.0.0.9" << "" << QStringList {"10.0.0.9"} << "10.0.0.9" << V::PerSource;
    QTest::newRow("reserved host takes nothing of its /24") << "8 2 1 1" << "" << "10.0.0.9" << "" << QStringList {"10.0.0.9", "10.0.0.9"} << "10.0.0.1" << V::Admitted;
    // A reserved host that holds the total and its own reserve leaves the own host's reserve.
    const QStringList reserved6 {"10.0.0.9", "10.0.0.9", "10.0.0.9", "10.0.0.9", "10.0.0.9", "10.0.0.9"};
    // The per-source cap of 16 keeps the address cap from deciding these four rows. Six held
    // connections fill the total of 4 and the reserved host's 2, so its seventh is refused, while
    // the own host still finds its own 2 free.
    QTest::newRow("reserved host past the total and its reserve") << "4 16 8 2" << "" << "10.0.0.9" << "" << reserved6 << "10.0.0.9" << V::Total;
    QTest::newRow("reserved host leaves the own host's reserve") << "4 16 8 2" << "" << "10.0.0.9" << "" << reserved6 << "127.0.0.1@own" << V::Admitted;
    QTest::newRow("own host leaves the reserved host's reserve") << "4 16 8 2" << "" << "10.0.0.9" << "" << (full4 + QStringList {"127.0.0.1@own", "127.0.0.1@own"}) << "10.0.0.9" << V::Admitted;
    QTest::newRow("own host past the total and its reserve") << "4 16 8 2" << "" << "10.0.0.9" << "" << (full4 + QStringList {"127.0.0.1@own", "127.0.0.1@own", "10.0.0.9"}) << "127.0.0.1@own" << V::Total;
    QTest::newRow("outside the allowed networks") << "8 2 8 1" << "10.0.0.0/8" << "" << "" << QStringList {} << "203.0.113.5" << V::Network;
    // The allowed networks outrank the reserve: a reserved host outside them is refused even with
    // nothing held.
    QTest::newRow("reserved host outside the allowed networks") << "8 2 8 1" << "10.0.0.0/8" << "203.0.113.5" << "" << QStringList {} << "203.0.113.5" << V::Network;
    // A limit of 0 means no cap, so a third connection from one address is admitted.
    QTest::newRow("no caps") << "0 0 0 0" << "" << "" << "" << two1 << "10.0.0.1" << V::Admitted;
}

namespace {

struct Peer
{
    QHostAddress address;
    // -1 stands for an owner that could not be named, which the rows expect to be treated like any
    // remote peer.
    qint64 account = -1;
};

Peer Read(const QString& text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    Peer peer;
    peer.address = QHostAddress(text.left(at));
    if (at >= 0) {
        const QString account = text.mid(at + 1);
        peer.account = account == QLatin1String("own") ? qint64(::geteuid()) : account.toLongLong();
    }
    return peer;
}

} // namespace

void TestListenerGuard::admit()
{
    QFETCH(QString, limits);
    QFETCH(QString, allowed);
    QFETCH(QString, reserved);
    QFETCH(QString, accounts);
    QFETCH(QStringList, held);
    QFETCH(QString, candidate);
    QFETCH(ListenerGuard::Verdict, verdict);
    // Run as 65534, "@own" and "@65534" would be the same account and the rows that tell them
    // apart would lose their meaning.
    if (::geteuid() == 65534)
        QSKIP("the tables take 65534 (nobody) for another account");

    ListenerGuard guard;
    QStringList lines;
    guard.setLog(QStringLiteral("T"), [&lines](int, const QString& line) { lines.append(line); });
    const QStringList n = limits.split(QLatin1Char(' '));
    // The arguments are per source first, total second, the reverse of the column's order: "8 2 3
    // 1" becomes setLimits(2, 8).
    guard.setLimits(n.at(1).toInt(), n.at(0).toInt());
    guard.setPerNetworkLimit(n.at(2).toInt());
    guard.setReserve(n.at(3).toInt());
    if (!allowed.isEmpty())
        guard.setAllowedNetworks(PeerNetworks::Parse(allowed));
    guard.setReservedHosts(PeerNetworks::Parse(reserved));
    guard.setLocalAccounts(LocalPeer::ParseAccounts(accounts));
    QList<ListenerGuard::Standing> standings;
    for (const QString& text : held) {
        const Peer peer = Read(text);
        ListenerGuard::Standing standing;
        // Held peers go through the guard like real ones, so a row may list only peers that fit
        // its limits in that order. The standing is kept because release() needs the one given for
        // that same admission.
        QCOMPARE(guard.admit(peer.address, 1, peer.account, &standing), ListenerGuard::Verdict::Admitted);
        standings.append(standing);
    }
    const Peer next = Read(candidate);
    ListenerGuard::Standing standing;
    QCOMPARE(guard.admit(next.address, 2, next.account, &standing), verdict);
    // The held peers were all admitted and must have logged nothing, so a refused candidate
    // accounts for exactly one line.
    QCOMPARE(lines.size(), verdict == ListenerGuard::Verdict::Admitted ? 0 : 1);

    // Releasing gives every place back.
    if (verdict == ListenerGuard::Verdict::Admitted)
        guard.release(next.address, standing);
    for (int i = 0; i < held.size(); ++i)
        guard.release(Read(held.at(i)).address, standings.at(i));
    QCOMPARE(guard.count(), 0);
    // A zero count alone would not show places still taken per address, network or reserve;
    // admitting the same peers again does.
    for (const QString& text : held)
        QCOMPARE(guard.admit(Read(text).address, 1, Read(text).account), ListenerGuard::Verdict::Admitted);
}

// A flood of refusals: one line a second, the count of the others once the flood stops, and
// the next refusal written as itself.
void TestListenerGuard::refusalFloodFolds()
{
    ListenerGuard guard;
    QStringList lines;
    guard.setLog(QStringLiteral("T"), [&lines](int, const QString& line) { lines.append(line); });
    guard.setAllowedNetworks(PeerNetworks::Parse(QStringLiteral("10.0.0.0/8")));
    // The ports run from 1000 to 1099 so that the log text shows which refusal was written and
    // which was the last one folded.
    for (int i = 0; i < 100; ++i)
        QCOMPARE(guard.admit(QHostAddress(QStringLiteral("192.0.2.7")), quint16(1000 + i)), ListenerGuard::Verdict::Network);
    QCOMPARE(lines, QStringList{"T: connection from 192.0.2.7:1000 refused: network not allowed"});
    // The wait runs the event loop, which the loop above never did. The first line plus one
    // summary make 2, and the summary counts 100 - 1 = 99.
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, TestSupport::ScaledMs(30000));
    QCOMPARE(lines.last(), QStringLiteral("99 similar lines left out, the last: T: connection from 192.0.2.7:1099 refused: "
                                          "network not allowed"));
    QCOMPARE(guard.admit(QHostAddress(QStringLiteral("192.0.2.7")), 2000), ListenerGuard::Verdict::Network);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.last(), QStringLiteral("T: connection from 192.0.2.7:2000 refused: network not allowed"));
}

ZEDI_TEST_GUILESS_MAIN(TestListenerGuard)
#include "tst_listenerguard.moc"

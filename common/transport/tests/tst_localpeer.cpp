#include "transport/localpeer.h"
#include "testsupport/timeoutscale.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <vector>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/testmain.h"

namespace {

const uid_t Nobody = 65534;

// The socket address of address and port; its size.
socklen_t SocketAddress(const QHostAddress& address, quint16 port, sockaddr_storage* to)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(to);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        in->sin_port = htons(port);
        return sizeof(sockaddr_in);
    }
    auto* in6 = reinterpret_cast<sockaddr_in6*>(to);
    in6->sin6_family = AF_INET6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, 16);
    in6->sin6_port = htons(port);
    return sizeof(sockaddr_in6);
}

// Connects as user nobody in a child and keeps the connection until the other end closes it
// or the child is killed.
pid_t ConnectAsNobody(const QHostAddress& address, quint16 port)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        ::_exit(90);
    sockaddr_storage to = {};
    const socklen_t size = SocketAddress(address, port, &to);
    const int fd = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), size) != 0)
        ::_exit(91);
    char byte = 0;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    ::_exit(0);
}

// Both ends of many loopback connections on plain descriptors, closed with it.
struct ConnectionCrowd
{
    int listener = -1;
    std::vector<int> clients, accepted;
    ~ConnectionCrowd()
    {
        for (int fd : clients)
            ::close(fd);
        for (int fd : accepted)
            ::close(fd);
        if (listener >= 0)
            ::close(listener);
    }
    // n connections to a listener of its own on address; false (why set) when one fails.
    bool Open(const QHostAddress& address, int n, QString* why)
    {
        sockaddr_storage at = {};
        socklen_t size = SocketAddress(address, 0, &at);
        listener = ::socket(at.ss_family, SOCK_STREAM, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(listener, 64) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
            *why = QStringLiteral("listen: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        for (int i = 0; i < n; ++i) {
            const int client = ::socket(at.ss_family, SOCK_STREAM, 0);
            if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&at), size) != 0) {
                *why = QStringLiteral("connection %1: %2").arg(i).arg(QString::fromLocal8Bit(std::strerror(errno)));
                if (client >= 0)
                    ::close(client);
                return false;
            }
            clients.push_back(client);
            const int served = ::accept(listener, nullptr, nullptr);
            if (served < 0) {
                *why = QStringLiteral("accept %1: %2").arg(i).arg(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            accepted.push_back(served);
        }
        return true;
    }
};

} // namespace

// The owner of the other end of a connection, from the kernel's socket diagnostics and from
// /proc/net/tcp*: both must name the user who connected, and nobody once that end is closed.
class TestLocalPeer : public QObject
{
    Q_OBJECT
private slots:
    void ownerOfTheOtherEnd_data();
    void ownerOfTheOtherEnd();
    void burstFromOneTableRead_data();
    void burstFromOneTableRead();
};

void TestLocalPeer::ownerOfTheOtherEnd_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("tableOnly");
    // Where the other end connects to; empty: the address itself.
    QTest::addColumn<QString>("connectTo");
    for (const char* address : {"127.0.0.1", "::1"}) {
        for (bool other : {false, true}) {
            for (bool table : {false, true}) {
                QTest::addRow("%s %s %s", address, other ? "nobody" : "own user", table ? "/proc table" : "diagnostics")
                    << QString::fromLatin1(address) << other << table << QString();
            }
        }
    }
    // A dual-stack client: its IPv6 socket reaches the IPv4 listener as ::ffff:127.0.0.1, and the
    // kernel keeps it among the IPv6 sockets (once taken for another host's).
    for (bool table : {false, true}) {
        QTest::addRow("127.0.0.1 nobody on a dual-stack socket %s", table ? "/proc table" : "diagnostics")
            << QStringLiteral("127.0.0.1") << true << table << QStringLiteral("::ffff:127.0.0.1");
    }
}

void TestLocalPeer::ownerOfTheOtherEnd()
{
    QFETCH(QString, address);
    QFETCH(bool, otherUser);
    QFETCH(bool, tableOnly);
    QFETCH(QString, connectTo);
    if (otherUser && ::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    QTcpServer server;
    if (!server.listen(QHostAddress(address), 0))
        QSKIP(qPrintable("cannot listen on " + address + ": " + server.errorString()));

    std::unique_ptr<QTcpSocket> own;
    pid_t child = 0;
    if (otherUser) {
        child = ConnectAsNobody(QHostAddress(connectTo.isEmpty() ? address : connectTo), server.serverPort());
        QVERIFY(child > 0);
    } else {
        own = std::make_unique<QTcpSocket>();
        own->connectToHost(QHostAddress(address), server.serverPort());
        QVERIFY(own->waitForConnected(TestSupport::ScaledMs(5000)));
    }
    QVERIFY(server.waitForNewConnection(10000));
    std::unique_ptr<QTcpSocket> accepted(server.nextPendingConnection());
    // Our own hold on the socket: Qt closes its descriptor once it reads the end.
    const int descriptor = ::dup(int(accepted->socketDescriptor()));
    QVERIFY(descriptor >= 0);
    const auto owner = [&](uid_t* uid, QString* why) {
        return tableOnly ? LocalPeer::OwnerUidFromTable(descriptor, uid, why) : LocalPeer::OwnerUid(descriptor, uid, why);
    };
    uid_t uid = 12345;
    QString why;
    QVERIFY2(owner(&uid, &why), qPrintable(why));
    QCOMPARE(uid, otherUser ? Nobody : ::geteuid());

    // The other end closes: what lingers of it is owned by root whoever had it.
    if (own)
        own->disconnectFromHost();
    else
        ::kill(child, SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!owner(&uid, &why), TestSupport::ScaledMs(5000));
    QVERIFY2(why == QLatin1String("the other end is no longer established")
                 || why == QLatin1String("no local socket at the other end"),
             qPrintable(why));
    ::close(descriptor);
    if (child) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
    }
}

void TestLocalPeer::burstFromOneTableRead_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1");
    QTest::newRow("::1") << QStringLiteral("::1");
}

void TestLocalPeer::burstFromOneTableRead()
{
    // Where the kernel's diagnostics cannot be asked, a burst of accepted connections is
    // answered from one whole reading of the table: with thousands of sockets open, a reading for each
    // connection took tens of milliseconds each, a minute for a burst.
    QFETCH(QString, address);
    const int connections = 1100; // 2200 sockets and more in the table
    rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit wide = saved;
    wide.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 2 * connections + 200));
    ::setrlimit(RLIMIT_NOFILE, &wide);
    const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    if (wide.rlim_cur < rlim_t(2 * connections + 100))
        QSKIP("the open-file limit is below the sockets this needs");
    // One of them another user's, when we may: the table's lines are told apart. Its child
    // comes first, so that it holds none of the others.
    pid_t child = 0;
    int nobodys = -1;
    if (::geteuid() == 0) {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress(address), 0));
        child = ConnectAsNobody(QHostAddress(address), server.serverPort());
        QVERIFY(child > 0);
        QVERIFY(server.waitForNewConnection(TestSupport::ScaledMs(10000)));
        QTcpSocket* other = server.nextPendingConnection();
        nobodys = ::dup(int(other->socketDescriptor()));
        QVERIFY(nobodys >= 0);
    }
    const auto reap = qScopeGuard([&] {
        if (nobodys >= 0)
            ::close(nobodys);
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    });
    ConnectionCrowd crowd;
    QString why;
    if (!crowd.Open(QHostAddress(address), connections, &why))
        QSKIP(qPrintable(QStringLiteral("cannot open the connections on %1: %2").arg(address, why)));

    std::vector<int> burst = crowd.accepted;
    if (nobodys >= 0)
        burst.insert(burst.begin() + connections / 2, nobodys);
    LocalPeer::OwnerLookup table(LocalPeer::OwnerLookup::Source::TableOnly);
    LocalPeer::OwnerLookup kernel;
    QElapsedTimer timer;
    timer.start();
    for (int fd : burst) {
        uid_t owner = 12345;
        QVERIFY2(table.OwnerUid(fd, &owner, &why), qPrintable(why));
        QCOMPARE(owner, fd == nobodys ? Nobody : ::geteuid());
    }
    const qint64 tableMs = timer.elapsed();
    for (int fd : burst) {
        uid_t owner = 12345;
        QVERIFY2(kernel.OwnerUid(fd, &owner, &why), qPrintable(why));
        QCOMPARE(owner, fd == nobodys ? Nobody : ::geteuid());
    }
    qInfo("%d owners from the table in %lld ms", int(burst.size()), tableMs);
    // The first one searched for alone, then one reading for all.
    QCOMPARE(table.TableReads(), 2);
    QCOMPARE(kernel.TableReads(), 0);
    QVERIFY2(tableMs < TestSupport::ScaledMs(3000), qPrintable(QString::number(tableMs)));

    // A connection closed since the reading is no longer established for the next burst.
    ::close(crowd.clients.front());
    crowd.clients.erase(crowd.clients.begin());
    LocalPeer::OwnerLookup next(LocalPeer::OwnerLookup::Source::TableOnly);
    uid_t owner = 0;
    QVERIFY(!next.OwnerUid(crowd.accepted.front(), &owner, &why));
    QVERIFY2(why == QLatin1String("the other end is no longer established")
                 || why == QLatin1String("no local socket at the other end"),
             qPrintable(why));
}

ZEDI_TEST_GUILESS_MAIN(TestLocalPeer)

#include "tst_localpeer.moc"

#include "transport/localpeer.h"
#include "testsupport/timeoutscale.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/testmain.h"

namespace {

const uid_t Nobody = 65534;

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
    socklen_t size = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        in->sin_port = htons(port);
        size = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, 16);
        in6->sin6_port = htons(port);
        size = sizeof(sockaddr_in6);
    }
    const int fd = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), size) != 0)
        ::_exit(91);
    char byte = 0;
    while (::recv(fd, &byte, 1, 0) > 0) {
    }
    ::_exit(0);
}

} // namespace

// The owner of the other end of a connection, from the kernel's socket diagnostics and from
// /proc/net/tcp*: both must name the user who connected, and nobody once that end is closed.
class TestLocalPeer : public QObject
{
    Q_OBJECT
private slots:
    void ownerOfTheOtherEnd_data();
    void ownerOfTheOtherEnd();
};

void TestLocalPeer::ownerOfTheOtherEnd_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("tableOnly");
    for (const char* address : {"127.0.0.1", "::1"}) {
        for (bool other : {false, true}) {
            for (bool table : {false, true}) {
                QTest::addRow("%s %s %s", address, other ? "nobody" : "own user", table ? "/proc table" : "diagnostics")
                    << QString::fromLatin1(address) << other << table;
            }
        }
    }
}

void TestLocalPeer::ownerOfTheOtherEnd()
{
    QFETCH(QString, address);
    QFETCH(bool, otherUser);
    QFETCH(bool, tableOnly);
    if (otherUser && ::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    QTcpServer server;
    if (!server.listen(QHostAddress(address), 0))
        QSKIP(qPrintable("cannot listen on " + address + ": " + server.errorString()));

    std::unique_ptr<QTcpSocket> own;
    pid_t child = 0;
    if (otherUser) {
        child = ConnectAsNobody(QHostAddress(address), server.serverPort());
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

ZEDI_TEST_GUILESS_MAIN(TestLocalPeer)

#include "tst_localpeer.moc"

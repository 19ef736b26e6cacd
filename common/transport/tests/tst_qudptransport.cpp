/*
 * Checks QUDPTransport through its return values, socket state, signals and the text it logs. The
 * tests create their transports locally, bind them mostly to port 0 and read back the chosen port,
 * then use signal spies and event-loop waits to see what arrives and when. Log text is read in two
 * ways: MessageCapture takes over Qt's process-wide message handler, while SetLog gives one
 * transport its own callback. The bind-retry tests hold a port with a plain QUdpSocket and release
 * it part-way. The multicast test starts this same executable again, and an environment variable
 * tells the second run to do the real work.
 */
#include "transport/qudptransport.h"
#include "alarm/alarmboard.h"
#include "testsupport/timeoutscale.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QUdpSocket>

#include <memory>
#include <QProcess>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// Collects the lines the transport writes to Qt's message log.
class MessageCapture
{
public:
    // Only one capture may be alive at a time. The lines and the previous handler are static, and
    // a second capture would store Handle itself as the previous handler, so Handle would call
    // itself without end.
    MessageCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&MessageCapture::Handle);
    }
    // Puts back the handler that was active before. The captured lines stay in the static list
    // until the next capture or Clear empties it.
    ~MessageCapture() { qInstallMessageHandler(s_previous); }

    // Returns a copy made under the lock, in order of arrival, so the result does not change while
    // further messages come in.
    QStringList Lines(QtMsgType type) const
    {
        QMutexLocker lock(&s_mutex);
        QStringList lines;
        for (const auto& line : s_lines) {
            if (line.first == type)
                lines << line.second;
        }
        return lines;
    }
    QStringList LinesStartingWith(const QString& start) const
    {
        QMutexLocker lock(&s_mutex);
        QStringList lines;
        for (const auto& line : s_lines) {
            if (line.second.startsWith(start))
                lines << line.second;
        }
        return lines;
    }
    // Lets a test compare the full list for one step without the messages of the steps before it.
    void Clear()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            // The inner scope ends the lock before the message is passed on. The mutex is not
            // recursive, so a previous handler that came back to this class while it was held
            // would deadlock.
            QMutexLocker lock(&s_mutex);
            s_lines.append({type, text});
        }
        if (s_previous)
            s_previous(type, context, text);
    }

    // Static because Qt takes a plain function pointer as handler, which leaves no place for an
    // object to be passed along.
    static QMutex s_mutex;
    static QList<QPair<QtMsgType, QString>> s_lines;
    static QtMessageHandler s_previous;
};

QMutex MessageCapture::s_mutex;
QList<QPair<QtMsgType, QString>> MessageCapture::s_lines;
QtMessageHandler MessageCapture::s_previous = nullptr;

// Set in the copy of this test that runs inside its own network namespace.
const char* const InNamespaceVariable = "ZEDI_UDP_TEST_IN_NETNS";

} // namespace

// The UDP transport over real sockets on 127.0.0.1; multicast inside a private network namespace.
class TestQUDPTransport : public QObject
{
    Q_OBJECT
private slots:
    void bindToAFreePortAndReopen();
    // Qt Test pairs a slot with the one of the same name ending in _data: the latter fills the
    // table, and the test then runs once per row.
    void isMulticast_data();
    void isMulticast();
    void datagramsArriveWholeAndInOrder();
    void failedSendEmitsNothing_data();
    void failedSendEmitsNothing();
    void watchdog();
    void bindIsTriedAgainUntilThePortIsFree();
    void sendWhileTheBindWaitsLeavesItsPortToCome();
    void multicastGroup();

private:
    // Kept out of the slots section so that Qt Test does not run it by itself; outside the
    // namespace it would change the host's loopback and routes.
    void MulticastGroupInNamespace();
};

void TestQUDPTransport::bindToAFreePortAndReopen()
{
    QUDPTransport transport;
    // Port 0 leaves the choice to the system, so the test cannot collide with a port already in
    // use.
    QVERIFY(transport.Bind(QHostAddress(QStringLiteral("0.0.0.0")), 0));
    QCOMPARE(transport.state(), QAbstractSocket::BoundState);
    const quint16 chosen = transport.localPort();
    QVERIFY(chosen != 0);

    // The port the system chose is kept: reopening binds it again.
    QVERIFY(transport.SetActive(false));
    QCOMPARE(transport.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(transport.SetActive(true));
    QCOMPARE(transport.state(), QAbstractSocket::BoundState);
    QCOMPARE(transport.localPort(), chosen);
}

void TestQUDPTransport::isMulticast_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("multicast");

    QTest::newRow("last IPv4 unicast below the range") << "223.255.255.255" << false;
    QTest::newRow("first of the range") << "224.0.0.1" << true;
    QTest::newRow("last of the range") << "239.255.255.255" << true;
    QTest::newRow("reserved above the range") << "240.0.0.1" << false;
    QTest::newRow("IPv4 any") << "0.0.0.0" << false;
    QTest::newRow("IPv4 loopback") << "127.0.0.1" << false;
    QTest::newRow("IPv6 all nodes") << "ff02::1" << true;
    QTest::newRow("IPv6 link-local") << "fe80::1" << false;
    QTest::newRow("IPv6 loopback") << "::1" << false;
    // An IPv6 multicast address begins with the byte ff. The mapped form begins with zero bytes,
    // so the IPv4 address held in its last four bytes does not count.
    QTest::newRow("IPv4-mapped multicast is IPv6 unicast") << "::ffff:224.0.0.1" << false;
    QTest::newRow("null address") << "" << false;
}

void TestQUDPTransport::isMulticast()
{
    QFETCH(QString, address);
    QFETCH(bool, multicast);
    QCOMPARE(QUDPTransport::IsMulticast(QHostAddress(address)), multicast);
}

void TestQUDPTransport::datagramsArriveWholeAndInOrder()
{
    QUDPTransport receiver;
    QUDPTransport sender;
    QVERIFY(receiver.Bind(QHostAddress::LocalHost, 0));
    QVERIFY(sender.Bind(QHostAddress::LocalHost, 0));
    QSignalSpy received(&receiver, &QUDPTransport::DataReceived);
    QSignalSpy sent(&sender, &QUDPTransport::DataSent);

    // 60000 bytes stay below the 65507 that fit in one IPv4 UDP datagram. The pattern repeats
    // every 251 bytes, which is not a power of two, so a block shifted by 256 bytes, for example,
    // would not compare equal.
    QByteArray large(60000, Qt::Uninitialized);
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    // An empty datagram is valid in UDP and must be reported like the others, which is why it sits
    // between two that carry data.
    const QByteArrayList datagrams{"hello", QByteArray(), large};
    for (const QByteArray& datagram : datagrams)
        QVERIFY(sender.Send(datagram, QHostAddress::LocalHost, receiver.localPort()));

    // Compared without running the event loop, so DataSent has to be emitted inside Send. Arrival
    // on the receiver needs the loop, hence the retrying compare that follows.
    QCOMPARE(sent.size(), datagrams.size());
    QTRY_COMPARE(received.size(), datagrams.size());
    // Both signals carry data, address and port in that order. For DataSent the address and port
    // are the destination; for DataReceived they are the source.
    for (int i = 0; i < datagrams.size(); ++i) {
        QCOMPARE(sent.at(i).at(0).toByteArray(), datagrams.at(i));
        QCOMPARE(sent.at(i).at(1).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(sent.at(i).at(2).value<ushort>(), receiver.localPort());

        QCOMPARE(received.at(i).at(0).toByteArray(), datagrams.at(i));
        QCOMPARE(received.at(i).at(1).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(received.at(i).at(2).value<ushort>(), sender.localPort());
    }
    QVERIFY(received.at(1).at(0).toByteArray().isEmpty());
}

void TestQUDPTransport::failedSendEmitsNothing_data()
{
    QTest::addColumn<QHostAddress>("address");
    QTest::addColumn<quint16>("port");
    QTest::addColumn<int>("size");

    QTest::newRow("port 0") << QHostAddress(QHostAddress::LocalHost) << quint16(0) << 10;
    // The limit is 65535 minus 20 bytes of IP header and 8 of UDP header, which is 65507; 70000
    // cannot be sent as one datagram.
    QTest::newRow("larger than an IPv4 datagram") << QHostAddress(QHostAddress::LocalHost) << quint16(9) << 70000;
    QTest::newRow("IPv6 destination from an IPv4 socket") << QHostAddress(QHostAddress::LocalHostIPv6) << quint16(9) << 10;
}

void TestQUDPTransport::failedSendEmitsNothing()
{
    QFETCH(QHostAddress, address);
    QFETCH(quint16, port);
    QFETCH(int, size);

    QUDPTransport sender;
    QVERIFY(sender.Bind(QHostAddress::LocalHost, 0));
    QSignalSpy sent(&sender, &QUDPTransport::DataSent);
    // The failure has to show in the return value at once, and the spy then proves that no
    // DataSent went out for it.
    QVERIFY(!sender.Send(QByteArray(size, 'x'), address, port));
    QCOMPARE(sent.size(), 0);
}

void TestQUDPTransport::watchdog()
{
    MessageCapture capture;

    // Bound and then released: the watchdog warns about it every second and does not rebind.
    QUDPTransport released;
    QVERIFY(released.Bind(QHostAddress::LocalHost, 0));
    // Read before closing, because the warning names the port that was asked for, while laddr and
    // lport below are read from the socket after it was released.
    const quint16 releasedPort = released.localPort();
    QCOMPARE(released.Close(), false);
    QCOMPARE(released.state(), QAbstractSocket::UnconnectedState);
    const QString warning = QStringLiteral("UDPWD mport %1 maddr 127.0.0.1 laddr %2 lport %3")
                                .arg(releasedPort)
                                .arg(released.localAddress().toString())
                                .arg(released.localPort());

    // Bound, but its ready-read notification goes nowhere: the watchdog still delivers.
    QUDPTransport deaf;
    QVERIFY(deaf.Bind(QHostAddress::LocalHost, 0));
    // disconnect returns false when there is no such connection, so this also checks that the
    // transport had wired readyRead to UDPDataReceived.
    QVERIFY(QObject::disconnect(&deaf, &QUdpSocket::readyRead, &deaf, &QUDPTransport::UDPDataReceived));
    QSignalSpy received(&deaf, &QUDPTransport::DataReceived);
    QUDPTransport sender;
    QVERIFY(sender.Bind(QHostAddress::LocalHost, 0));
    QVERIFY(sender.Send("late", QHostAddress::LocalHost, deaf.localPort()));

    // With that connection gone only the watchdog can deliver. The wait of 2500 ms leaves room for
    // two of its one-second ticks.
    QVERIFY(received.wait(2500));
    QCOMPARE(received.first().first().toByteArray(), QByteArray("late"));
    // Two equal lines are needed to show that the warning repeats and is not given just once.
    QTRY_VERIFY_WITH_TIMEOUT(capture.Lines(QtWarningMsg).count(warning) >= 2, TestSupport::ScaledMs(3500));
    QCOMPARE(released.state(), QAbstractSocket::UnconnectedState);
    // A transport that is still bound must not be warned about, so no watchdog line may contain
    // its port.
    QCOMPARE(capture.LinesStartingWith(QStringLiteral("UDPWD")).filter(QString::number(deaf.localPort())).size(), 0);

    // An address whose text holds a numeric scope keeps it in the warning.
    QUDPTransport scoped;
    // The result is not checked, since the host need not own this address. The test only needs the
    // transport closed with this address and port as its last request.
    scoped.Bind(QHostAddress(QStringLiteral("fe80::1%1")), 5000);
    scoped.Close();
    QCOMPARE(scoped.state(), QAbstractSocket::UnconnectedState);
    // The arguments are given in one call, which replaces all markers in a single pass. With
    // chained calls the first would insert fe80::1%1, and the second would take that %1 for its
    // own marker and put the local address where the scope belongs.
    const QString scopedWarning = QStringLiteral("UDPWD mport 5000 maddr %1 laddr %2 lport %3")
                                      .arg(QHostAddress(QStringLiteral("fe80::1%1")).toString(),
                                           scoped.localAddress().toString(), QString::number(scoped.localPort()));
    QTRY_VERIFY_WITH_TIMEOUT(capture.Lines(QtWarningMsg).contains(scopedWarning), TestSupport::ScaledMs(2500));
}

void TestQUDPTransport::bindIsTriedAgainUntilThePortIsFree()
{
    // The port held by another program: one alarm line, a try at each tick, bound and serving
    // within two seconds of the port coming free; a transport closed meanwhile tries no more.
    // The alarm stands on the process's board while the bind waits, and goes with the wait
    // (bound, closed or the transport gone). Twice.
    for (int round = 0; round < 2; ++round) {
        // Held by pointer so that the port can be freed at a chosen moment with reset. The second
        // round shows that an alarm can be raised and cleared again.
        auto holder = std::make_unique<QUdpSocket>();
        // DontShareAddress makes the port exclusive, so that the transport's own bind to it fails.
        QVERIFY(holder->bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
        const quint16 port = holder->localPort();
        // The text ends with the opening bracket so that the port matches in full: without it,
        // port 4000 would also match an alarm for 40001.
        const QString alarm = QStringLiteral("T cannot bind 127.0.0.1:%1 (").arg(port);
        QUDPTransport receiver;
        QStringList lines;
        receiver.SetLog(QStringLiteral("T"), [&lines](int, const QString& line) { lines.append(line); });
        QSignalSpy bound(&receiver, &QUDPTransport::BindResumed);
        QSignalSpy received(&receiver, &QUDPTransport::DataReceived);
        QVERIFY(!receiver.Bind(QHostAddress::LocalHost, port));
        QVERIFY(receiver.BindPending());
        // Must time out. In 2500 ms at least two retries fall due and fail, and the counts below
        // show that they add no further log lines.
        QVERIFY(!bound.wait(2500));
        QCOMPARE(lines.filter(QStringLiteral("ALARM: T cannot bind 127.0.0.1:%1").arg(port)).size(), 1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(AlarmBoard::RaisedTexts().filter(alarm).size(), 1);
        QVERIFY2(AlarmBoard::RaisedTexts().filter(alarm).first().endsWith(QLatin1String("; trying again every 1000 ms")),
                 qPrintable(AlarmBoard::RaisedTexts().join('\n')));

        QUDPTransport closed;
        // The alarm board is shared by the process, so each transport gets its own log name to let
        // its alarm be counted apart from the others on the same port.
        closed.SetLog(QStringLiteral("C"), [](int, const QString&) {});
        QVERIFY(!closed.Bind(QHostAddress::LocalHost, port));
        const QString closedAlarm = QStringLiteral("C cannot bind 127.0.0.1:%1 (").arg(port);
        QCOMPARE(AlarmBoard::RaisedTexts().filter(closedAlarm).size(), 1);
        closed.Close();
        QVERIFY(!closed.BindPending());
        QVERIFY(AlarmBoard::RaisedTexts().filter(closedAlarm).isEmpty());
        {
            // Destroyed at the end of the scope without a Close, so the destructor alone has to
            // take the alarm down.
            QUDPTransport gone;
            gone.SetLog(QStringLiteral("G"), [](int, const QString&) {});
            QVERIFY(!gone.Bind(QHostAddress::LocalHost, port));
            QCOMPARE(AlarmBoard::RaisedTexts().filter(QStringLiteral("G cannot bind")).size(), 1);
        }
        QVERIFY(AlarmBoard::RaisedTexts().filter(QStringLiteral("G cannot bind")).isEmpty());

        QElapsedTimer freed;
        // Started before the port is released, so the measured time can only be too long, never
        // too short.
        freed.start();
        holder.reset();
        // Waits longer than the limit checked next, so that a late bind fails there with its
        // measured time rather than as a plain timeout here.
        QVERIFY(bound.wait(TestSupport::ScaledMs(3000)));
        QVERIFY2(freed.elapsed() < TestSupport::ScaledMs(2000), qPrintable(QString::number(freed.elapsed())));
        QCOMPARE(lines.filter(QStringLiteral("T bound to 127.0.0.1:%1").arg(port)).size(), 1);
        QVERIFY(AlarmBoard::RaisedTexts().filter(alarm).isEmpty());
        QUDPTransport sender;
        QVERIFY(sender.Bind(QHostAddress::LocalHost, 0));
        // Shows that a socket bound by a retry also receives, not just that it reports itself
        // bound.
        QVERIFY(sender.Send("after", QHostAddress::LocalHost, port));
        QVERIFY(received.wait(2500));
        QCOMPARE(received.first().first().toByteArray(), QByteArray("after"));
        QCOMPARE(closed.state(), QAbstractSocket::UnconnectedState);
    }
}

void TestQUDPTransport::sendWhileTheBindWaitsLeavesItsPortToCome()
{
    // A datagram sent while the bind waits would have the system bind the socket to a port of
    // its own choosing, and the retry would never get the port: nothing leaves until it is bound,
    // then it leaves from that port.
    auto holder = std::make_unique<QUdpSocket>();
    QVERIFY(holder->bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress));
    const quint16 port = holder->localPort();
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUDPTransport transport;
    transport.SetLog(QStringLiteral("T"), [](int, const QString&) {});
    QSignalSpy bound(&transport, &QUDPTransport::BindResumed);
    QVERIFY(!transport.Bind(QHostAddress::LocalHost, port));
    QSignalSpy sent(&transport, &QUDPTransport::DataSent);
    // Send has to refuse rather than queue: it returns false, emits nothing and leaves the bind
    // pending.
    QVERIFY(!transport.Send("early", QHostAddress::LocalHost, peer.localPort()));
    QCOMPARE(sent.size(), 0);
    QVERIFY(transport.BindPending());
    holder.reset();
    QVERIFY(bound.wait(TestSupport::ScaledMs(3000)));
    QCOMPARE(transport.localPort(), port);
    QVERIFY(transport.Send("late", QHostAddress::LocalHost, peer.localPort()));
    QTRY_VERIFY(peer.hasPendingDatagrams());
    const QNetworkDatagram d = peer.receiveDatagram();
    // The first datagram the peer gets is "late", so "early" was neither sent nor kept for later.
    QCOMPARE(d.data(), QByteArray("late"));
    QCOMPARE(quint16(d.senderPort()), port);
}

void TestQUDPTransport::multicastGroup()
{
    if (qEnvironmentVariableIsSet(InNamespaceVariable)) {
        // A failed check or a skip in the helper returns only from the helper, so nothing may
        // follow this call except the return.
        MulticastGroupInNamespace();
        return;
    }
    // Joining a group sends IGMP on the host's interfaces: run the real test in a private
    // network namespace whose only interface is the loopback.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InNamespaceVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Merging the channels brings unshare's own error text into the output, where the skip message
    // below can show it.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The final argument names the single test function to run, so the child does not repeat the
    // rest of the suite.
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--net"), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("multicastGroup")});
    if (!child.waitForStarted(5000))
        QSKIP("unshare is not available to make a network namespace");
    QVERIFY(child.waitForFinished(TestSupport::ScaledMs(30000)));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Qt Test prints this banner when it starts. If it is absent, unshare failed before the test
    // program ran, which counts as a skip and not as a failure.
    if (!output.contains(QLatin1String("Start testing of")))
        QSKIP(qPrintable(QStringLiteral("cannot make a network namespace (needs root): ") + output.trimmed()));
    // A skipped test still ends with exit code 0, so the child's skip lines are looked for and
    // passed on; otherwise the reason would be lost.
    const QStringList skips = output.split(QLatin1Char('\n')).filter(QStringLiteral("SKIP   : "));
    if (!skips.isEmpty())
        QSKIP(qPrintable(skips.join(QLatin1Char(' ')).trimmed()));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qWarning().noquote() << output;
    QCOMPARE(child.exitCode(), 0);
    // The exit code alone does not prove that the function ran to its end, so its PASS line is
    // required as well.
    QVERIFY(output.contains(QLatin1String("PASS   : TestQUDPTransport::multicastGroup()")));
}

void TestQUDPTransport::MulticastGroupInNamespace()
{
    // The namespace's loopback starts down; group traffic is routed to it.
    const QList<QStringList> setup{{"link", "set", "lo", "up"},
                                   {"link", "set", "lo", "multicast", "on"},
                                   {"route", "add", "224.0.0.0/4", "dev", "lo"}};
    for (const QStringList& arguments : setup) {
        // execute returns the exit code, or a negative value if ip could not be started or
        // crashed, so one test covers each of these.
        if (QProcess::execute(QStringLiteral("ip"), arguments) != 0)
            QSKIP(qPrintable(QStringLiteral("cannot set up the loopback: ip ") + arguments.join(QLatin1Char(' '))));
    }

    MessageCapture capture;
    const QHostAddress group(QStringLiteral("239.1.1.1"));
    const quint16 port = 5000;
    const QString end = QStringLiteral("[239.1.1.1:5000]");

    QUDPTransport first;
    if (!first.Bind(group, port))
        QSKIP(qPrintable(QStringLiteral("joining a multicast group on the loopback failed: ") + first.errorString()));
    QCOMPARE(first.localPort(), port);
    // The first open of the process has left no group, so nothing is disconnected.
    QCOMPARE(capture.Lines(QtDebugMsg), QStringList{QStringLiteral("TRY JOIN MULTICAST [1+1] -> ") + end});

    // The address is shared: a second member on the same port.
    QUDPTransport second;
    QVERIFY(second.Bind(group, port));
    QUDPTransport sender;
    QVERIFY(sender.Bind(QHostAddress::LocalHost, 0));
    QSignalSpy firstReceived(&first, &QUDPTransport::DataReceived);
    QSignalSpy secondReceived(&second, &QUDPTransport::DataReceived);
    QVERIFY(sender.Send("to the group", group, port));
    QTRY_COMPARE(firstReceived.size(), 1);
    QTRY_COMPARE(secondReceived.size(), 1);
    QCOMPARE(firstReceived.first().first().toByteArray(), QByteArray("to the group"));
    QCOMPARE(secondReceived.first().first().toByteArray(), QByteArray("to the group"));
    QCOMPARE(firstReceived.first().at(2).value<ushort>(), sender.localPort());

    // Leaving marks the process; the next open disconnects before it binds and joins again.
    capture.Clear();
    // The clear above also drops what the second transport logged when it joined, so the exact
    // comparison below sees only the lines from leaving.
    QVERIFY(first.SetActive(false));
    QCOMPARE(first.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(capture.Lines(QtDebugMsg), (QStringList{QStringLiteral("TRY JOIN MULTICAST [0+1] -> ") + end,
                                                      QStringLiteral("LEAVE MULTICAST GROUP & DISCONNECT FROM HOST ") + end}));
    capture.Clear();
    QVERIFY(first.SetActive(true));
    QCOMPARE(capture.Lines(QtDebugMsg), (QStringList{QStringLiteral("TRY JOIN MULTICAST [1+1] -> ") + end,
                                                      QStringLiteral("DISCONNECT FROM HOST ") + end}));
    QCOMPARE(capture.Lines(QtWarningMsg), QStringList());
    // Emptied so that the count of one stands for the datagram received after rejoining and not
    // for the earlier one.
    firstReceived.clear();
    QVERIFY(sender.Send("again", group, port));
    QTRY_COMPARE(firstReceived.size(), 1);
    QCOMPARE(firstReceived.first().first().toByteArray(), QByteArray("again"));
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included here, after the class.
ZEDI_TEST_GUILESS_MAIN(TestQUDPTransport)
#include "tst_qudptransport.moc"

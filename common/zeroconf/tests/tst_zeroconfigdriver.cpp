#include "zeroconf/qzeroconfigdriver.h"
#include "testsupport/testmain.h"
#include "zeroconf/zeroconfipsetuper.h"

#include "netnstest.h"
#include "testsupport/eventwait.h"

#include <QNetworkInterface>
#include <QSignalSpy>

#include <memory>

namespace {

// "level|text" for every line the driver logged.
QStringList LogLines(const QSignalSpy& spy)
{
    QStringList lines;
    for (const QList<QVariant>& arguments : spy)
        lines << QStringLiteral("%1|%2").arg(arguments.at(0).toInt()).arg(arguments.at(1).toString());
    return lines;
}

bool LastDone(const QSignalSpy& spy)
{
    return !spy.isEmpty() && spy.last().first().toBool();
}

// Probes bond0 sent for an address, seen on the other end of the pair.
int ProbesFor(netns::ArpTap& tap, const QByteArray& address)
{
    int probes = 0;
    for (const netns::CapturedFrame& frame : tap.DrainIncoming()) {
        if (frame.bytes.size() >= 42 && frame.bytes.mid(28, 4) == QByteArray(4, '\0') &&
            frame.bytes.mid(38, 4) == address)
            ++probes;
    }
    return probes;
}

} // namespace

// Zero configuration of bond0's link-local alias, driven the way the P7 client drives it; the
// link tests run in a network namespace of their own with a veth pair whose one end is "bond0".
class TestZeroConfigDriver : public QObject
{
    Q_OBJECT
private slots:
    void preferredBytes_data();
    void preferredBytes();
    void setIPRefusals_data();
    void setIPRefusals();
    void interfaceRunning();
    void addressAppearsAndGoesWithTheLink();
    void foundAddressIsWatchedButKept();
    void failedSetKeepsRetrying();
    void searchLeavesTheThreadServing();
};

void TestZeroConfigDriver::preferredBytes_data()
{
    QTest::addColumn<int>("hardId");
    QTest::addColumn<int>("hardType");
    QTest::addColumn<int>("third");
    QTest::addColumn<int>("fourth");
    QTest::newRow("type 15, id 37") << 37 << 15 << 15 << 37;
    QTest::newRow("largest small id") << 254 << 16 << 16 << 254;
    QTest::newRow("id 255 has low byte 255") << 255 << 15 << 2 << 1;
    QTest::newRow("id 300 = 0x12C") << 300 << 16 << 2 << 44;
    QTest::newRow("id 512 has low byte 0") << 512 << 16 << 2 << 1;
    QTest::newRow("id 32767 has low byte 255") << 32767 << 15 << 2 << 1;
}

void TestZeroConfigDriver::preferredBytes()
{
    QFETCH(int, hardId);
    QFETCH(int, hardType);
    QFETCH(int, third);
    QFETCH(int, fourth);
    quint8 gotThird = 0;
    quint8 gotFourth = 0;
    QZeroConfigDriver::PreferredBytes(hardId, hardType, gotThird, gotFourth);
    QCOMPARE(int(gotThird), third);
    QCOMPARE(int(gotFourth), fourth);
}

void TestZeroConfigDriver::setIPRefusals_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    const QString mask = QStringLiteral("255.255.0.0");
    const QString label = QStringLiteral("zqvnone9:ZQV");
    QTest::newRow("address not dotted") << "169.254.1" << mask << label << "ZeroConfIPSetuper: set ip=169.254.1 FAIL";
    QTest::newRow("address out of range") << "300.1.1.1" << mask << label << "ZeroConfIPSetuper: set ip=300.1.1.1 FAIL";
    QTest::newRow("mask not dotted") << "169.254.1.1" << "255.255.0" << label
                                     << "ZeroConfIPSetuper: set mask=255.255.0 FAIL";
    QTest::newRow("label longer than an interface name") << "169.254.1.1" << mask << "averyverylongname:ZQV"
                                                         << "ZeroConfIPSetuper: interface=averyverylongname:ZQV FAIL";
    // The kernel refuses an unknown interface (or a caller without the right); the socket must close.
    QTest::newRow("no such interface") << "169.254.1.1" << mask << label
                                       << "ZeroConfIPSetuper: ioctl set ip=169.254.1.1 FAIL";
}

void TestZeroConfigDriver::setIPRefusals()
{
    QFETCH(QString, address);
    QFETCH(QString, mask);
    QFETCH(QString, label);
    QFETCH(QString, message);

    netns::MessageCapture messages;
    ZeroConfIPSetuper setuper;
    const int descriptors = netns::OpenDescriptors();
    QVERIFY(!setuper.SetIP(address, mask, label));
    QCOMPARE(netns::OpenDescriptors(), descriptors);
    QCOMPARE(messages.All(), QStringList{message});
    QVERIFY(!setuper.IsAddressSet());

    // Nothing was set, so there is nothing to take away.
    messages.Clear();
    setuper.ResetIP();
    QCOMPARE(messages.All(), QStringList());
}

void TestZeroConfigDriver::interfaceRunning()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    QVERIFY(!ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond0")));
    ZEROCONF_IP("link", "set", "bond0", "up");
    // Up but without a carrier: the other end is still down.
    QVERIFY(!ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond0")));
    ZEROCONF_IP("link", "set", "peer0", "up");
    QVERIFY(netns::RunningWithin(QStringLiteral("bond0"), TestSupport::EventWaitMs));
    QVERIFY(ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("peer0")));
    QVERIFY(!ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond")));
    QVERIFY(!ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond00")));
}

void TestZeroConfigDriver::addressAppearsAndGoesWithTheLink()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_BOND0_PAIR_UP();
    netns::ArpTap tap(QStringLiteral("peer0"));
    QVERIFY(tap.IsOpen());

    auto driver = std::make_unique<QZeroConfigDriver>();
    driver->SetProbeTiming(60, 40);
    driver->SetCheckPeriod(150);
    QSignalSpy log(driver.get(), &QZeroConfigDriver::DoLogMSG);
    QSignalSpy done(driver.get(), &QZeroConfigDriver::ZeroConfigDone);

    driver->Start(37, 15);
    QVERIFY(done.wait(TestSupport::EventWaitMs));
    QCOMPARE(driver->LastResult(), 4);
    QCOMPARE(LogLines(log), QStringList{QStringLiteral("0|ZERO CONFIG - set IP=169.254.15.37 OK")});
    QVERIFY(LastDone(done));
    QVERIFY(ProbesFor(tap, QByteArray::fromHex("a9fe0f25")) == 3);
    const QString addresses = netns::Addresses(QStringLiteral("bond0"));
    QVERIFY2(addresses.contains(QLatin1String("inet 169.254.15.37/16")) && addresses.contains(QLatin1String("bond0:ZQV")),
             qPrintable(addresses));

    // While the link runs, ticks leave everything as it is.
    log.clear();
    driver->CheckZeroConfig();
    QCOMPARE(LogLines(log), QStringList());

    ZEROCONF_IP("link", "set", "peer0", "down");
    QTRY_VERIFY(
        LogLines(log).contains(QStringLiteral("3|ZERO CONFIG - INTERFACE DOWN [bond0] - REMOVE IP=169.254.15.37")));
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.15.37")));
    // The next tick searches again and finds no running interface.
    QTRY_VERIFY(LogLines(log).contains(QStringLiteral("3|ZERO CONFIG - bond0 not found")));
    QVERIFY(!LastDone(done));

    log.clear();
    ZEROCONF_IP("link", "set", "peer0", "up");
    QTRY_VERIFY(LogLines(log).contains(QStringLiteral("0|ZERO CONFIG - set IP=169.254.15.37 OK")));
    QVERIFY(LastDone(done));
    QVERIFY(netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("inet 169.254.15.37/16")));

    // The address goes with the driver at service stop.
    driver.reset();
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.15.37")));
}

void TestZeroConfigDriver::foundAddressIsWatchedButKept()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    ZEROCONF_IP("addr", "add", "169.254.7.9/16", "dev", "bond0");
    ZEROCONF_IP("link", "set", "bond0", "up");
    ZEROCONF_IP("link", "set", "peer0", "up");
    QVERIFY(netns::RunningWithin(QStringLiteral("bond0"), TestSupport::EventWaitMs));
    netns::ArpTap tap(QStringLiteral("peer0"));
    QVERIFY(tap.IsOpen());

    auto driver = std::make_unique<QZeroConfigDriver>();
    driver->SetProbeTiming(60, 40);
    driver->SetCheckPeriod(150);
    QSignalSpy log(driver.get(), &QZeroConfigDriver::DoLogMSG);
    QSignalSpy done(driver.get(), &QZeroConfigDriver::ZeroConfigDone);
    driver->Start(37, 15);
    QVERIFY(done.wait(TestSupport::EventWaitMs));
    QCOMPARE(driver->LastResult(), 3);
    QCOMPARE(LogLines(log), QStringList{QStringLiteral("3|ZERO CONFIG - we found existing IP=169.254.7.9")});
    QVERIFY(LastDone(done));
    QCOMPARE(ProbesFor(tap, QByteArray::fromHex("a9fe0f25")), 0);

    ZEROCONF_IP("link", "set", "peer0", "down");
    QTRY_VERIFY(
        LogLines(log).contains(QStringLiteral("3|ZERO CONFIG - INTERFACE DOWN [bond0] - REMOVE IP=169.254.7.9")));
    QTRY_VERIFY(LogLines(log).contains(QStringLiteral("3|ZERO CONFIG - bond0 not found")));
    QVERIFY(!LastDone(done));
    driver.reset();
    // Nobody here set that address, so nobody takes it away.
    QVERIFY(netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("inet 169.254.7.9/16")));
}

void TestZeroConfigDriver::failedSetKeepsRetrying()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_BOND0_PAIR_UP();

    QZeroConfigDriver driver;
    driver.SetProbeTiming(60, 40);
    driver.SetCheckPeriod(150);
    // A label the kernel does not know makes the address set fail.
    driver.SetInterfaceLabel(QStringLiteral("bond9:ZQV"));
    QSignalSpy log(&driver, &QZeroConfigDriver::DoLogMSG);
    QSignalSpy done(&driver, &QZeroConfigDriver::ZeroConfigDone);
    const QString failed = QStringLiteral("0|ZERO CONFIG - can not set IP=169.254.15.37");

    driver.Start(37, 15);
    QVERIFY(done.wait(TestSupport::EventWaitMs));
    QCOMPARE(LogLines(log), QStringList{failed});
    QVERIFY(!LastDone(done));
    QVERIFY(driver.IsTimerRunning());
    QTRY_VERIFY(LogLines(log).count(failed) >= 2);
    QVERIFY(!LastDone(done));
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.15.37")));

    driver.SetInterfaceLabel(QStringLiteral("bond0:ZQV"));
    QTRY_VERIFY(LogLines(log).contains(QStringLiteral("0|ZERO CONFIG - set IP=169.254.15.37 OK")));
    QVERIFY(LastDone(done));
    QCOMPARE(driver.LastResult(), 4);
    const QString addresses = netns::Addresses(QStringLiteral("bond0"));
    QVERIFY2(addresses.contains(QLatin1String("inet 169.254.15.37/16")) && addresses.contains(QLatin1String("bond0:ZQV")),
             qPrintable(addresses));
}

// The ARP waits of a search do not hold the owner's thread: its timers run on through a whole
// search, at the first start and again after the link came back. A driver destroyed during a
// search ends it at once and leaves no address behind; the next one selects as usual.
void TestZeroConfigDriver::searchLeavesTheThreadServing()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_BOND0_PAIR_UP();
    netns::ArpTap tap(QStringLiteral("peer0"));
    QVERIFY(tap.IsOpen());

    // Three probes 800 ms apart and three announcements 600 ms apart: a search takes 4.2 s, so
    // a thread held by it misses its timer for at least that long.
    const int probeMs = 800;
    const int claimMs = 600;
    const qint64 heldAtLeastMs = 3 * probeMs + 3 * claimMs;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, this, [&]() {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });

    auto driver = std::make_unique<QZeroConfigDriver>();
    driver->SetProbeTiming(probeMs, claimMs);
    driver->SetCheckPeriod(150);
    QSignalSpy log(driver.get(), &QZeroConfigDriver::DoLogMSG);
    QSignalSpy done(driver.get(), &QZeroConfigDriver::ZeroConfigDone);
    tap.DrainIncoming();
    const QString selected = QStringLiteral("0|ZERO CONFIG - set IP=169.254.15.37 OK");
    for (int round = 1; round <= 2; ++round) {
        done.clear();
        qint64 began = 0;
        if (round == 1) {
            began = lastTick = clock.elapsed();
            longestGap = 0;
            ticker.start();
            driver->Start(37, 15);
        } else {
            ZEROCONF_IP("link", "set", "peer0", "up");
            // The tick after the link is back starts the search; the gaps count from there.
            QTRY_VERIFY(driver->IsSelecting() && ZeroConfIPSetuper::IsInterfaceRunning(QStringLiteral("bond0")));
            began = lastTick = clock.elapsed();
            longestGap = 0;
        }
        const int doneBefore = done.size();
        int probes = round == 1 ? 0 : ProbesFor(tap, QByteArray::fromHex("a9fe0f25"));
        QTRY_VERIFY2(LogLines(log).count(selected) == round, qPrintable(LogLines(log).join(QLatin1Char('\n'))));
        const qint64 took = clock.elapsed() - began;
        QVERIFY(LastDone(done));
        // One search at a time: the ticks during this one started none beside it.
        probes += ProbesFor(tap, QByteArray::fromHex("a9fe0f25"));
        QVERIFY2(done.size() == doneBefore + 1 && probes == 3,
                 qPrintable(QStringLiteral("round %1: %2 attempts ended, %3 probes sent")
                                .arg(round)
                                .arg(done.size() - doneBefore)
                                .arg(probes)));
        QVERIFY2(took >= heldAtLeastMs - 50, qPrintable(QStringLiteral("round %1: search took %2 ms").arg(round).arg(took)));
        QVERIFY2(longestGap < heldAtLeastMs / 2,
                 qPrintable(QStringLiteral("round %1: the thread stood still for %2 ms of the %3 ms search")
                                .arg(round)
                                .arg(longestGap)
                                .arg(took)));
        QVERIFY(netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("inet 169.254.15.37/16")));
        if (round == 1) {
            ZEROCONF_IP("link", "set", "peer0", "down");
            QTRY_VERIFY(LogLines(log).contains(
                QStringLiteral("3|ZERO CONFIG - INTERFACE DOWN [bond0] - REMOVE IP=169.254.15.37")));
        }
    }
    ticker.stop();
    driver.reset();
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.15.37")));

    // Destroyed while it probes: the search ends within the checker's stop slice, reports
    // nothing and sets nothing; the probes stop.
    for (int round = 1; round <= 2; ++round) {
        auto midway = std::make_unique<QZeroConfigDriver>();
        midway->SetProbeTiming(probeMs, claimMs);
        QSignalSpy midwayDone(midway.get(), &QZeroConfigDriver::ZeroConfigDone);
        tap.DrainIncoming();
        midway->Start(37, 15);
        // Summed: the wait evaluates its condition once more after it came true.
        int probes = 0;
        QTRY_VERIFY((probes += ProbesFor(tap, QByteArray::fromHex("a9fe0f25"))) >= 1);
        QElapsedTimer stopping;
        stopping.start();
        midway.reset();
        const qint64 stopMs = stopping.elapsed();
        QVERIFY2(stopMs < TestSupport::ScaledMs(1000), qPrintable(QStringLiteral("round %1: stopping took %2 ms").arg(round).arg(stopMs)));
        QCOMPARE(midwayDone.size(), 0);
        QTest::qWait(probeMs + claimMs);
        QCOMPARE(ProbesFor(tap, QByteArray::fromHex("a9fe0f25")), 0);
        QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("169.254.15.37")));
    }
    QZeroConfigDriver after;
    after.SetProbeTiming(60, 40);
    QSignalSpy afterDone(&after, &QZeroConfigDriver::ZeroConfigDone);
    after.Start(37, 15);
    QVERIFY(afterDone.wait(TestSupport::EventWaitMs));
    QVERIFY(LastDone(afterDone));
    QCOMPARE(after.LastResult(), 4);
}

ZEDI_TEST_GUILESS_MAIN(TestZeroConfigDriver)
#include "tst_zeroconfigdriver.moc"

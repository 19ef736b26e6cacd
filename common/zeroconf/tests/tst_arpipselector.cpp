#include "zeroconf/arpipselector.h"
#include "testsupport/testmain.h"

#include "netnstest.h"
#include "testsupport/eventwait.h"

#include <QNetworkInterface>

namespace {

const QString Candidate = QStringLiteral("169.254.15.37");

QByteArray Mac(const char* text)
{
    return QByteArray::fromHex(text);
}

// A frame another host could send to bond0, made by hand so the test does not lean on the
// checker's own frame builder.
QByteArray HandMadeArp(const QByteArray& destination, const QByteArray& sender, quint16 operation,
                       const QByteArray& senderProtocol, const QByteArray& targetHardware)
{
    QByteArray frame;
    frame += destination;
    frame += sender;
    frame += QByteArray::fromHex("0806" "0001" "0800" "06" "04");
    frame += char(operation >> 8);
    frame += char(operation & 0xFF);
    frame += sender;
    frame += senderProtocol;
    frame += targetHardware;
    frame += QByteArray(4, '\0');
    frame += QByteArray(60 - frame.size(), '\0');
    return frame;
}

} // namespace

// Address choice and ARP probing; the link tests run in a network namespace of their own with a
// veth pair whose one end is "bond0".
class TestARPipSelector : public QObject
{
    Q_OBJECT
private slots:
    void nextFourthByte_data();
    void nextFourthByte();
    void firstCandidate_data();
    void firstCandidate();
    void searchRunsThroughThirdBytes();
    void interfaceChoice_data();
    void interfaceChoice();
    void wireFramesAndTiming();
    void replyFilter_data();
    void replyFilter();
    void conflictingHostMovesToNextCandidate();
};

void TestARPipSelector::nextFourthByte_data()
{
    QTest::addColumn<QList<int>>("tried");
    QTest::addColumn<int>("random");
    QTest::addColumn<int>("expected");

    // The candidate is the random value mod 254, plus one.
    QTest::newRow("random byte untried") << QList<int>{37} << 99 << 100;
    QTest::newRow("random byte wraps at 254") << QList<int>{37} << 254 + 9 << 10;
    QTest::newRow("random tried: next above it") << QList<int>{37, 100, 101} << 99 << 102;
    QTest::newRow("nothing above: one below") << QList<int>{250, 251, 252, 253, 254, 5} << 249 << 249;
    QList<int> all;
    for (int value = 1; value <= 254; ++value)
        all << value;
    QTest::newRow("candidate 1 with all tried: none") << all << 0 << 0;
    QList<int> aroundTop{200, 199};
    for (int value = 201; value <= 254; ++value)
        aroundTop << value;
    aroundTop << 1 << 2;
    QTest::newRow("below tried too: first untried from 1") << aroundTop << 199 << 3;
}

void TestARPipSelector::nextFourthByte()
{
    QFETCH(QList<int>, tried);
    QFETCH(int, random);
    QFETCH(int, expected);
    std::set<quint8> triedSet{0, 255};
    for (int value : tried)
        triedSet.insert(quint8(value));
    QCOMPARE(int(ARPipSelector::NextFourthByte(triedSet, random)), expected);
}

void TestARPipSelector::firstCandidate_data()
{
    QTest::addColumn<int>("third");
    QTest::addColumn<int>("fourth");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as passed") << 15 << 37 << QStringLiteral("169.254.15.37");
    QTest::newRow("zeros become ones") << 0 << 0 << QStringLiteral("169.254.1.1");
    QTest::newRow("fourth zero") << 2 << 0 << QStringLiteral("169.254.2.1");
}

void TestARPipSelector::firstCandidate()
{
    QFETCH(int, third);
    QFETCH(int, fourth);
    QFETCH(QString, expected);
    ARPipSelector selector;
    QStringList tried;
    selector.SetCandidateCheck([&](const QHostAddress& candidate, const QString& name) {
        tried << candidate.toString() + QLatin1Char('@') + name;
        return true;
    });
    QHostAddress address;
    QVERIFY(selector.SearchIP(quint8(third), quint8(fourth), address, QStringLiteral("bond0")));
    QCOMPARE(tried, QStringList{expected + QStringLiteral("@bond0")});
    QCOMPARE(address.toString(), expected);
}

void TestARPipSelector::searchRunsThroughThirdBytes()
{
    // Every candidate busy: each fourth byte 1..254 once for third byte 253, then for 254, then none.
    ARPipSelector selector;
    QList<QHostAddress> tried;
    selector.SetCandidateCheck([&](const QHostAddress& candidate, const QString&) {
        tried << candidate;
        return false;
    });
    QHostAddress address;
    QVERIFY(!selector.SearchIP(253, 7, address, QStringLiteral("bond0")));
    QCOMPARE(tried.size(), 2 * 254);
    QCOMPARE(tried.first().toString(), QStringLiteral("169.254.253.7"));
    for (int block = 0; block < 2; ++block) {
        std::set<int> fourthBytes;
        for (int index = block * 254; index < (block + 1) * 254; ++index) {
            const quint32 ip = tried.at(index).toIPv4Address();
            QCOMPARE(int(ip >> 16), (169 << 8) | 254);
            QCOMPARE(int((ip >> 8) & 0xFF), 253 + block);
            fourthBytes.insert(int(ip & 0xFF));
        }
        QCOMPARE(int(fourthBytes.size()), 254);
        QCOMPARE(*fourthBytes.begin(), 1);
        QCOMPARE(*fourthBytes.rbegin(), 254);
    }

    // A free candidate in the middle ends the search with it.
    ARPipSelector lucky;
    int calls = 0;
    lucky.SetCandidateCheck([&](const QHostAddress&, const QString&) { return ++calls == 5; });
    QVERIFY(lucky.SearchIP(15, 37, address, QStringLiteral("bond0")));
    QCOMPARE(calls, 5);
    QVERIFY(address.isInSubnet(QHostAddress(QStringLiteral("169.254.15.0")), 24));
}

void TestARPipSelector::interfaceChoice_data()
{
    QTest::addColumn<bool>("bondRunning");
    QTest::addColumn<bool>("otherRunning");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");

    QTest::newRow("bond0 running") << true << true << QString() << "bond0" << 4 << "bond0" << Candidate;
    QTest::newRow("bond0 down, other running") << false << true << QString() << "bond0" << 0 << "" << "";
    QTest::newRow("bond0 down, any name accepted") << false << true << QString() << "*" << 4 << "eth7" << Candidate;
    QTest::newRow("filter names another interface") << true << false << QString() << "eth0" << 0 << "" << "";
    QTest::newRow("nothing but loopback") << false << false << QString() << "bond0" << 0 << "" << "";
    QTest::newRow("link-local already there") << true << false << "169.254.7.9/16" << "bond0" << 3 << "bond0"
                                              << "169.254.7.9";
}

void TestARPipSelector::interfaceChoice()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    QFETCH(bool, bondRunning);
    QFETCH(bool, otherRunning);
    QFETCH(QString, existing);
    QFETCH(QString, filter);
    QFETCH(int, result);
    QFETCH(QString, name);
    QFETCH(QString, address);

    ZEROCONF_IP("link", "set", "lo", "up");
    // The other pair comes first in the host's list, so bond0 wins only by its name.
    ZEROCONF_IP("link", "add", "eth7", "type", "veth", "peer", "name", "eth7p");
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    if (!existing.isEmpty())
        ZEROCONF_IP("addr", "add", existing, "dev", "bond0");
    ZEROCONF_IP("link", "set", "bond0", "up");
    if (bondRunning) {
        ZEROCONF_IP("link", "set", "peer0", "up");
        QVERIFY(netns::RunningWithin(QStringLiteral("bond0"), TestSupport::EventWaitMs));
    }
    if (otherRunning) {
        ZEROCONF_IP("link", "set", "eth7", "up");
        ZEROCONF_IP("link", "set", "eth7p", "up");
        QVERIFY(netns::RunningWithin(QStringLiteral("eth7"), TestSupport::EventWaitMs));
    }

    ARPipSelector selector;
    QStringList checked;
    selector.SetCandidateCheck([&](const QHostAddress& candidate, const QString& interfaceName) {
        checked << candidate.toString() + QLatin1Char('@') + interfaceName;
        return true;
    });
    QHostAddress found;
    QString interfaceName;
    QCOMPARE(selector.SelectIP(15, 37, found, interfaceName, filter), result);
    if (name.isEmpty())
        QVERIFY2(interfaceName.isEmpty(), qPrintable(interfaceName));
    else
        QVERIFY2(interfaceName.startsWith(name), qPrintable(interfaceName));
    QCOMPARE(found.isNull() ? QString() : found.toString(), address);
    if (result == 4)
        QCOMPARE(checked, QStringList{Candidate + QLatin1Char('@') + interfaceName});
    else
        QCOMPARE(checked, QStringList());
}

void TestARPipSelector::wireFramesAndTiming()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    ZEROCONF_BOND0_PAIR_UP();
    netns::ArpTap tap(QStringLiteral("peer0"));
    QVERIFY(tap.IsOpen());
    const QByteArray own = netns::HardwareAddress(QStringLiteral("bond0"));
    QVERIFY(own != QByteArray(6, '\0'));

    // The service's own timing, proven once: three probes 400 ms apart, three announcements 300 ms apart.
    netns::MessageCapture messages;
    ARPipChecker checker;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(checker.Check(QHostAddress(Candidate), QStringLiteral("bond0")));
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= 2100 && took < 3500, qPrintable(QString::number(took)));

    QList<netns::CapturedFrame> frames;
    for (const netns::CapturedFrame& frame : tap.DrainIncoming()) {
        if (frame.bytes.mid(6, 6) == own)
            frames << frame;
    }
    QCOMPARE(frames.size(), 6);

    const QByteArray broadcast = Mac("ffffffffffff");
    const QByteArray head = broadcast + own + QByteArray::fromHex("0806" "0001" "0800" "06" "04" "0001");
    const QByteArray candidate = QByteArray::fromHex("a9fe0f25");
    const QByteArray probe = head + own + QByteArray(4, '\0') + QByteArray(6, '\0') + candidate + QByteArray(18, '\0');
    const QByteArray claim = head + own + candidate + own + candidate + QByteArray(18, '\0');
    QCOMPARE(probe.size(), 60);
    for (int index = 0; index < 6; ++index)
        QCOMPARE(frames.at(index).bytes.toHex(' '), (index < 3 ? probe : claim).toHex(' '));

    const int minimumGaps[] = {400, 400, 400, 300, 300};
    for (int index = 1; index < 6; ++index) {
        const qint64 gap = frames.at(index).atMs - frames.at(index - 1).atMs;
        QVERIFY2(gap >= minimumGaps[index - 1] - 5 && gap < minimumGaps[index - 1] + 250,
                 qPrintable(QStringLiteral("gap %1 before frame %2").arg(gap).arg(index)));
    }
    const QStringList lines = messages.All();
    for (int sent = 1; sent <= 3; ++sent) {
        QVERIFY(lines.contains(QStringLiteral("ARPipChecker: send PROBE[%1] - OK").arg(sent)));
        QVERIFY(lines.contains(QStringLiteral("ARPipChecker: send CLAIME[%1] - OK").arg(sent)));
    }
    QVERIFY(lines.contains(QStringLiteral("ARPipChecker: PROBE [3] - poll timeout")));
    QCOMPARE(lines.filter(QStringLiteral("ARPipChecker: send ARP socket=")).size(), 6);
}

void TestARPipSelector::replyFilter_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("fromCandidate");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("busy");

    // target: "own" is bond0's hardware address, "sender" the answering host's, "third" another one.
    QTest::newRow("reply aimed at us") << 2 << true << "own" << true;
    QTest::newRow("reply aimed at its own sender") << 2 << true << "sender" << true;
    QTest::newRow("reply aimed at a third host") << 2 << true << "third" << false;
    QTest::newRow("request from the candidate") << 1 << true << "own" << false;
    QTest::newRow("reply for another address") << 2 << false << "own" << false;
}

void TestARPipSelector::replyFilter()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    QFETCH(int, operation);
    QFETCH(bool, fromCandidate);
    QFETCH(QString, target);
    QFETCH(bool, busy);

    ZEROCONF_BOND0_PAIR_UP();

    const QByteArray other = Mac("0200000000aa");
    const QByteArray third = Mac("0200000000bb");
    netns::ArpResponder responder(QStringLiteral("peer0"), [&](const QByteArray& probe) {
        const QByteArray own = probe.mid(22, 6);
        const QByteArray address = fromCandidate ? probe.mid(38, 4) : QByteArray::fromHex("a9fe0f26");
        const QByteArray targetHardware = target == QLatin1String("own") ? own
                                        : target == QLatin1String("sender") ? other
                                                                            : third;
        return HandMadeArp(own, other, quint16(operation), address, targetHardware);
    });
    QVERIFY(responder.IsOpen());
    // Sees frames arriving at bond0 in the same pass that queues them on the checker's socket.
    netns::ArpTap arrivals(QStringLiteral("bond0"));
    QVERIFY(arrivals.IsOpen());

    // The checker listens only briefly: hold it after its first probe until the answer is waiting
    // on its socket, so that a responder thread scheduled late still answers inside the window.
    netns::MessageCapture messages;
    bool answerWaiting = false;
    messages.OnLine([&](const QString& line) {
        if (line != QLatin1String("ARPipChecker: send PROBE[1] - OK"))
            return;
        netns::CapturedFrame frame;
        QElapsedTimer clock;
        clock.start();
        while (!answerWaiting && clock.elapsed() < TestSupport::EventWaitMs) {
            if (arrivals.Next(frame, 1000) && !frame.outgoing && frame.bytes.mid(6, 6) == other)
                answerWaiting = true;
        }
    });
    ARPipChecker checker;
    checker.SetTiming(60, 40);
    QCOMPARE(checker.Check(QHostAddress(Candidate), QStringLiteral("bond0")), !busy);
    QVERIFY(answerWaiting);
    QVERIFY(responder.WaitAnswered(1, TestSupport::EventWaitMs));
    QVERIFY(responder.Answered() >= 1);
    const QStringList conflicts = messages.All().filter(QStringLiteral(" is BUSY by "));
    if (busy)
        QCOMPARE(conflicts, QStringList{QStringLiteral("ARPipChecker: IPv4 169.254.15.37 is BUSY by 02:00:00:00:00:AA")});
    else
        QCOMPARE(conflicts, QStringList());
}

void TestARPipSelector::conflictingHostMovesToNextCandidate()
{
    ZEROCONF_IN_OWN_NAMESPACE();
    netns::OtherHost host;
    if (!host.IsRunning())
        QSKIP("cannot start a second network namespace for the other host");
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    const QString peerMac = ARPipChecker::HardwareText(
        reinterpret_cast<const quint8*>(netns::HardwareAddress(QStringLiteral("peer0")).constData()));
    ZEROCONF_IP("link", "set", "peer0", "netns", host.Pid());
    QVERIFY(host.Ip({"addr", "add", Candidate + QStringLiteral("/16"), "dev", "peer0"}));
    QVERIFY(host.Ip({"link", "set", "peer0", "up"}));
    ZEROCONF_IP("link", "set", "bond0", "up");
    QVERIFY(netns::RunningWithin(QStringLiteral("bond0"), TestSupport::EventWaitMs));

    netns::MessageCapture messages;
    ARPipSelector selector;
    selector.Checker().SetTiming(80, 50);
    QHostAddress address;
    QString interfaceName;
    QCOMPARE(selector.SelectIP(15, 37, address, interfaceName, QStringLiteral("bond0")), 4);
    QCOMPARE(interfaceName, QStringLiteral("bond0"));
    QVERIFY(address != QHostAddress(Candidate));
    QVERIFY(address.isInSubnet(QHostAddress(QStringLiteral("169.254.15.0")), 24));

    const QStringList lines = messages.All();
    QVERIFY(lines.contains(QStringLiteral("ARPipChecker: IPv4 169.254.15.37 is BUSY by ") + peerMac));
    const QStringList attempts = lines.filter(QStringLiteral("ARPipSelector: try select ip="));
    QCOMPARE(attempts.size(), 2);
    QVERIFY(attempts.at(0).startsWith(QStringLiteral("ARPipSelector: try select ip=169.254.15.37 on eth=")));
    QVERIFY(attempts.at(1).startsWith(QStringLiteral("ARPipSelector: try select ip=") + address.toString() +
                                      QStringLiteral(" on eth=")));
}

ZEDI_TEST_GUILESS_MAIN(TestARPipSelector)
#include "tst_arpipselector.moc"

// The automation system status link on its real ports. The broadcast needs a route, so the tests
// run in a private network namespace ("unshare -rn" with a veth pair), where this program runs
// itself again.
#include "appstate.h"
#include "testsupport/timeoutscale.h"
#include "cguitestsupport.h"
#include "chalvomonitoring.h"
#include "namespacerun.h"
#include "testsupport/eventwait.h"
#include "transport/qudptransport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

const char InsideVariable[] = "ZEDI_HALVO_TEST_INSIDE";
const QString First = QStringLiteral("10.77.0.1");
const QString Second = QStringLiteral("10.77.0.2");
const QString Healthy = QStringLiteral("Исправно");

QByteArray message(const QString& state, const QString& comment)
{
    return CHalvoMonitoring::datagram(state, comment);
}

// The datagrams the link's socket has taken: on a loaded machine they arrive when they do.
class Arrivals
{
public:
    explicit Arrivals(CHalvoMonitoring& link) : m_spy(link.findChild<QUDPTransport*>(), &QUDPTransport::DataReceived) {}
    // True once the socket has taken n more datagrams than at the last call.
    bool took(int n)
    {
        m_expected += n;
        return QTest::qWaitFor([this] { return m_spy.size() >= m_expected; }, TestSupport::EventWaitMs);
    }

private:
    QSignalSpy m_spy;
    int m_expected = 0;
};

// The own datagrams the link broadcasts, with their arrival times.
class BroadcastListener : public QObject
{
public:
    BroadcastListener()
    {
        m_socket.bind(QHostAddress::AnyIPv4, 53800, QUdpSocket::ShareAddress);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                QByteArray data(int(m_socket.pendingDatagramSize()), '\0');
                m_socket.readDatagram(data.data(), data.size());
                datagrams << data;
                times << m_clock.elapsed();
            }
        });
        m_clock.start();
    }
    QList<QByteArray> datagrams;
    QList<qint64> times;

private:
    QUdpSocket m_socket;
    QElapsedTimer m_clock;
};

} // namespace

class TestHalvoOutside : public QObject
{
    Q_OBJECT

private slots:
    void inNamespace();
};

void TestHalvoOutside::inNamespace()
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-rn")}, InsideVariable, QStringLiteral("1"), 100000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

// Inside the namespace: a veth pair with the two peer addresses on one end, both ends up and
// the default route over it.
class TestHalvoInside : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void broadcasts();
    void folding_data();
    void folding();
    void expiry();
    void serverTableIsBounded();
    void senderIsItsAddress();
    void hostileDatagrams_data();
    void hostileDatagrams();
    void enabledSetting();

private:
    // Sends one datagram to the link from the given local address.
    static void sendFrom(const QString& address, const QByteArray& data);
};

void TestHalvoInside::initTestCase()
{
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    QVERIFY(run({"link", "set", "lo", "up"}));
    if (!run({"link", "add", "zh0", "type", "veth", "peer", "name", "zh1"}))
        QSKIP("no veth interfaces in this namespace");
    QVERIFY(run({"addr", "add", First + "/24", "dev", "zh0"}));
    QVERIFY(run({"addr", "add", Second + "/24", "dev", "zh0"}));
    QVERIFY(run({"link", "set", "zh0", "up"}));
    QVERIFY(run({"link", "set", "zh1", "up"}));
    QVERIFY(run({"route", "add", "default", "dev", "zh0"}));
}

void TestHalvoInside::sendFrom(const QString& address, const QByteArray& data)
{
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(address), 0));
    QCOMPARE(socket.writeDatagram(data, QHostAddress(First), 53700), qint64(data.size()));
}

void TestHalvoInside::broadcasts()
{
    BroadcastListener listener;
    CHalvoMonitoring link(nullptr);
    // Nothing before the first tick, then one datagram every 2000 ms with exactly these bytes.
    QTest::qWait(1500);
    QVERIFY(listener.datagrams.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(listener.datagrams.size(), 3, TestSupport::ScaledMs(5500));
    const QByteArray unknown = CHalvoMonitoring::datagram("???", "???");
    QCOMPARE(unknown, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><state_mgs><state>\?\?\?</state>"
                                 "<comment>\?\?\?</comment></state_msg>"));
    QCOMPARE(listener.datagrams.at(0), unknown);
    QCOMPARE(listener.datagrams.at(2), unknown);
    for (int i = 1; i < 3; ++i) {
        const qint64 gap = listener.times.at(i) - listener.times.at(i - 1);
        QVERIFY2(gap > 1700 && gap < 2400, qPrintable(QString::number(gap)));
    }

    // A new own state goes out at once; the same state again sends nothing.
    link.setOwnState(Healthy, QStringLiteral("Всё работоспособно"));
    link.setOwnState(Healthy, QStringLiteral("Всё работоспособно"));
    QTRY_COMPARE(listener.datagrams.size(), 4);
    QCOMPARE(listener.datagrams.at(3), ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><state_mgs><state>" + Healthy
                                         + "</state><comment>Всё работоспособно</comment></state_msg>").toUtf8());
    QTest::qWait(300);
    QCOMPARE(listener.datagrams.size(), 4);
    QCOMPARE(link.ownState(), Healthy);
}

void TestHalvoInside::folding_data()
{
    QTest::addColumn<QByteArray>("fromFirst");
    QTest::addColumn<QByteArray>("fromSecond");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("states");
    QTest::addColumn<QString>("comments");
    QTest::newRow("last in address order is faulty") << message(Healthy, "a") << message("Авария", "b") << 1
                                                      << "Исправно|Авария" << "a|b";
    QTest::newRow("last in address order is healthy") << message("Авария", "a") << message(Healthy, "b") << 0
                                                       << "Авария|Исправно" << "a|b";
    QTest::newRow("state only") << QByteArray("<state_mgs><state>" + Healthy.toUtf8() + "</state></state_mgs>")
                                << QByteArray() << 0 << Healthy << "???";
    QTest::newRow("later element wins, others skipped")
        << QByteArray("<state_mgs><state>x</state><extra>y</extra><comment>c</comment><state>z</state></state_mgs>")
        << QByteArray() << 1 << "z" << "c";
    QTest::newRow("root named state_msg is ignored")
        << QByteArray("<state_msg><state>x</state><comment>c</comment></state_msg>") << message("y", "d") << 1 << "y" << "d";
    QTest::newRow("not XML") << QByteArray("hello") << QByteArray() << 2 << "???" << "???";
    QTest::newRow("line breaks removed") << QByteArray("<state_mgs>\r\n<state>Исп\r\nравно</state>\n<comment>ok</comment></state_msg>")
                                         << QByteArray() << 0 << Healthy << "ok";
    QTest::newRow("empty first state, no separator") << message("", "") << message("B", "b") << 1 << "B" << "b";
    QTest::newRow("empty later state, separator only") << message("A", "a") << message("", "") << 1 << "A|" << "a|";
}

void TestHalvoInside::folding()
{
    QFETCH(QByteArray, fromFirst);
    QFETCH(QByteArray, fromSecond);
    CHalvoMonitoring link(nullptr);
    QSignalSpy changed(&link, &CHalvoMonitoring::on_halvoStatusChanged);
    Arrivals arrivals(link);
    QCOMPARE(link.status(), 2);
    QCOMPARE(link.peerStates(), QString("???"));
    sendFrom(First, fromFirst);
    if (!fromSecond.isEmpty())
        sendFrom(Second, fromSecond);
    QVERIFY(arrivals.took(fromSecond.isEmpty() ? 1 : 2));
    link.on_timer();
    QTEST(link.status(), "status");
    QTEST(link.peerStates(), "states");
    QTEST(link.peerComments(), "comments");
    QFETCH(int, status);
    QCOMPARE(changed.size(), status == 2 ? 0 : 1);
    // Unchanged folding emits nothing.
    link.on_timer();
    QCOMPARE(changed.size(), status == 2 ? 0 : 1);
}

void TestHalvoInside::expiry()
{
    CHalvoMonitoring link(nullptr);
    QSignalSpy changed(&link, &CHalvoMonitoring::on_halvoStatusChanged);
    QElapsedTimer clock;
    clock.start();
    Arrivals arrivals(link);
    sendFrom(Second, message(Healthy, "ok"));
    QVERIFY(arrivals.took(1));
    link.on_timer();
    QCOMPARE(link.status(), 0);
    QCOMPARE(changed.size(), 1);
    // The silent server goes at the first tick more than 5 s later.
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 2, TestSupport::ScaledMs(9000));
    QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(link.status(), 2);
    QCOMPARE(link.peerStates(), QString("???"));
    QCOMPARE(link.peerComments(), QString("???"));
}

// Senders from more addresses than a site has servers fill no table: past the bound new ones
// are dropped and logged, the known ones go on being heard, and once they go silent new
// senders are taken again.
void TestHalvoInside::serverTableIsBounded()
{
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    const int senders = CHalvoMonitoring::MaxPeers + 8;
    const auto address = [](int i) { return QStringLiteral("10.77.0.%1").arg(100 + i); };
    for (int i = 0; i < senders; ++i)
        QVERIFY(run({"addr", "add", address(i) + "/24", "dev", "zh0"}));
    CHalvoMonitoring link(nullptr);
    Arrivals arrivals(link);
    QStringList warnings;
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (seen)
            *seen << m;
    });
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < senders; ++i)
            sendFrom(address(i), message(i == 0 ? Healthy : QStringLiteral("Сервер %1").arg(i), "c"));
        QVERIFY(arrivals.took(senders));
        link.on_timer();
        QCOMPARE(link.peerStates().split('|').size(), CHalvoMonitoring::MaxPeers);
        QVERIFY2(warnings.contains(QStringLiteral("HALVO: 8 datagrams of new senders dropped, %1 servers already known")
                                       .arg(CHalvoMonitoring::MaxPeers)),
                 qPrintable(warnings.join('\n')));
        warnings.clear();
        // A known server is still heard.
        sendFrom(address(1), message(QStringLiteral("Авария"), "c"));
        QVERIFY(arrivals.took(1));
        link.on_timer();
        QVERIFY(link.peerStates().split('|').contains(QStringLiteral("Авария")));
        QVERIFY(warnings.isEmpty());
        if (round == 0) {
            // All silent: the table empties and takes new senders again.
            QTRY_COMPARE_WITH_TIMEOUT(link.status(), 2, TestSupport::ScaledMs(9000));
        }
    }
    qInstallMessageHandler(old);
    seen = nullptr;
    for (int i = 0; i < senders; ++i)
        run({"addr", "del", address(i) + "/24", "dev", "zh0"});
}

// One server is one address, whatever its source port; an IPv4 server keeps its usual text
// form beside an IPv6 one, so that "10.77.0.1" comes before "2001:db8::5" and the IPv6 server
// decides.
void TestHalvoInside::senderIsItsAddress()
{
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    CHalvoMonitoring link(nullptr);
    Arrivals arrivals(link);
    sendFrom(First, message(QStringLiteral("A"), "a"));
    sendFrom(First, message(QStringLiteral("Авария"), "b"));
    QVERIFY(arrivals.took(2));
    link.on_timer();
    QCOMPARE(link.peerStates(), QStringLiteral("Авария"));
    QCOMPARE(link.peerComments(), QStringLiteral("b"));

    const QString v6 = QStringLiteral("2001:db8::5");
    if (!run({"-6", "addr", "add", v6 + "/64", "dev", "zh0", "nodad"}))
        QSKIP("no IPv6 in this namespace");
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(v6), 0));
    const QByteArray data = message(Healthy, "v6");
    QCOMPARE(socket.writeDatagram(data, QHostAddress(v6), 53700), qint64(data.size()));
    QVERIFY(arrivals.took(1));
    link.on_timer();
    QCOMPARE(link.peerStates(), QStringLiteral("Авария|") + Healthy);
    QCOMPARE(link.status(), 0);
    run({"-6", "addr", "del", v6 + "/64", "dev", "zh0"});
}

// Datagrams built to cost the reader: attributes and nesting cost more than their size, so
// past the longest datagram read they are dropped unread, counted and logged; up to it each is
// read and the next server is still heard.
void TestHalvoInside::hostileDatagrams_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<QString>("warning");
    const auto fill = [](QByteArray head, const QByteArray& step, const QByteArray& tail, int size) {
        while (!step.isEmpty() && head.size() + step.size() + tail.size() <= size)
            head += step;
        return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
    };
    const int most = CHalvoMonitoring::MaxDatagramBytes;
    const QString dropped = QStringLiteral("HALVO: 1 datagrams over %1 bytes dropped").arg(most);
    // Distinct names: the reader compares each attribute with all before it.
    const auto attributes = [&fill](int size) {
        QByteArray names;
        for (int i = 0; names.size() < size; ++i)
            names += " a" + QByteArray::number(i) + "=''";
        return fill("<state_mgs" + names.left(names.lastIndexOf(' ', size - 12)), "", ">", size);
    };
    // More attributes on one element than any state has: passed over unread, as a state that
    // declares anything is, the sender not taken.
    QTest::newRow("attributes at the bound") << attributes(most) << "ok" << QString();
    QTest::newRow("attributes, largest datagram") << attributes(65000) << "ok" << dropped;
    QTest::newRow("nesting at the bound") << fill("<state_mgs><state>", "<a>", "", most) << "???|ok" << QString();
    QTest::newRow("nesting one past the bound") << fill("<state_mgs><state>", "<a>", "", most + 1) << "ok" << dropped;
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e0 \"" + QByteArray(64, 'a') + "\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&e" + QByteArray::number(i - 1) + ';';
        laughs += "\">";
    }
    laughs += "]><state_mgs><state>&e9;</state></state_mgs>";
    // A state declares nothing: the datagram is passed over, the sender not taken.
    QTest::newRow("nested entities") << laughs << "ok" << QString();
    // The longest state that fits, in Cyrillic (two bytes a letter).
    const int letters = (most - message(QString(), "c").size()) / 2;
    QTest::newRow("longest state") << message(QString(letters, QChar(0x416)), "c")
                                   << "c|ok" << QString();
    QTest::newRow("state one byte too long") << message(QString(letters, QChar(0x416)) + "x", "c") << "ok" << dropped;
}

void TestHalvoInside::hostileDatagrams()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, warning);
    CHalvoMonitoring link(nullptr);
    QStringList warnings;
    static QStringList* seen = nullptr;
    seen = &warnings;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (seen)
            *seen << m;
    });
    Arrivals arrivals(link);
    sendFrom(First, data);
    sendFrom(Second, message(Healthy, "ok"));
    QVERIFY(arrivals.took(2));
    link.on_timer();
    qInstallMessageHandler(old);
    seen = nullptr;
    QTEST(link.peerComments(), "comments");
    QCOMPARE(link.status(), 0);
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList {warning});
}

void TestHalvoInside::enabledSetting()
{
    CguiTest::ScratchProgram program;
    program.useSettingsPaths();
    auto portFree = [] {
        QUdpSocket probe;
        return probe.bind(QHostAddress::AnyIPv4, 53700, QUdpSocket::DontShareAddress);
    };
    // Off by default: no link, no socket.
    QVERIFY(!CHalvoMonitoring::enabledInSettings());
    QObject owner;
    QVERIFY(!CHalvoMonitoring::createIfEnabled(&owner));
    QVERIFY(portFree());
    program.writeConfig("control-gui.conf", "[CHalvoMonitoring]\nEnabled=true\n");
    CHalvoMonitoring* link = CHalvoMonitoring::createIfEnabled(&owner);
    QVERIFY(link);
    QCOMPARE(link->parent(), &owner);
    QVERIFY(!portFree());
}

ZEDI_TEST_OWN_MAIN(tst_halvomonitoring)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestHalvoInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestHalvoOutside outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_halvomonitoring.moc"

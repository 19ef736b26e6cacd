// The scanner's whole cycle: poll list, SNMP request to a private snmpd, queued variable write,
// status logic in php, status write and its signal; traps, the racing rule and the status record.
#include "csnmpscanner.h"
#include "database/czurvdatabase.h"
#include "qphprequester.h"
#include "fbtestsupport.h"
#include "scannertestsupport.h"
#include "snmptrapreceivers.h"
#include "snmptrap/snmptrapsender.h"
#include "testsupport/eventwait.h"
#include "testsupport/snmpfixtures.h"
#include "valueorder.h"
#include "worker/dbmanager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/messagetail.h"

#include <algorithm>
#include <memory>
#include <numeric>

using namespace SnmpTestSupport;

namespace {

const QString SysName = ScannerTest::SysName;
const QString TalkTrap = QStringLiteral(".1.3.6.1.4.1.120312.3.10.4");

QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The collector's own trap receiver on a free port, feeding the scanner, and snmptrap to it.
class OwnTrapReceiver
{
public:
    bool open(CSNMPScanner* scanner)
    {
        m_port = FreeUdpPort();
        if (!m_config.isValid() || !m_receiver.open(m_port, QHostAddress(QHostAddress::LocalHost)))
            return false;
        m_receiver.setAcceptedCommunities({QStringLiteral("tuxedo")});
        QObject::connect(&m_receiver, &csnmptrapd::TrapReceived, scanner, &CSNMPScanner::SNMPTrapReceived);
        QObject::connect(&m_receiver, &csnmptrapd::TrapReceived, [this] { ++m_received; });
        return true;
    }
    // snmptrap with what follows the address (uptime, trap OID, bindings); returns once the
    // receiver has taken the trap, so that traps come in the order sent.
    bool send(const QStringList& rest, QString* error)
    {
        const int before = m_received;
        QProcess p;
        p.setProcessEnvironment(m_config.environment());
        p.start(QStringLiteral("snmptrap"), QStringList{"-v", "2c", QStringLiteral("127.0.0.1:%1").arg(m_port)} + rest);
        if (!p.waitForStarted() || !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, TestSupport::ProgramStartMs)
            || p.exitCode() != 0) {
            *error = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        if (QTest::qWaitFor([&] { return m_received > before; }, TestSupport::EventWaitMs))
            return true;
        *error = QStringLiteral("the trap did not come");
        return false;
    }

private:
    csnmptrapd m_receiver;
    ClientConfig m_config{QStringLiteral("tuxedo")};
    quint16 m_port = 0;
    int m_received = 0;
};

} // namespace

class TestScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusRecord_data();
    void statusRecord();
    void talkStatisticText_data();
    void talkStatisticText();
    void valueOrder_data();
    void valueOrder();
    void trapOrderOverRestarts_data();
    void trapOrderOverRestarts();
    void uptimeText_data();
    void uptimeText();

    void pollStoresValueAndStatus();
    void trapMarkOtherThanOne_data();
    void trapMarkOtherThanOne();
    void quietLogLevelKeepsWork();
    void rebuildReloadsPollingData_data();
    void rebuildReloadsPollingData();
    void stepLargerThanTheQueue();
    void trapsAgainstPolls();
    void evaluationSeesStatusesNotYetWritten();
    void statusWrittenAfterAFailedTaskIsEvaluatedAgain();
    void trapsBySource();
    void trapsInTheOrderSent();
    void evaluationRunOnceItsLogicReads();
    void trapValuesReachTheLogicAsValues();
    void forwardedTalkStatistic();
    void stoppedScannerIgnoresWork();
    void regeneratesMissingLocalFile();
    void startFailsOnUnusableFile();
    void unknownUnitFailingIsHeld_data();
    void unknownUnitFailingIsHeld();

private:
    bool waitLog(const QString& text, int timeoutMs);
    bool logHas(const QString& text) const;
    bool startScanner();
    // A trap of the fixture element's system name, as the trap receiver hands it on.
    void sendTrap(const QString& value, const QString& moment);
    // Only the start-up poll: later answers would overwrite what a test stores.
    void pollOnlyAtStart() { QVERIFY(FbTest::runStatement(m_db.get(), "update tb_snmp_param_statuses set scan_step = 0")); }
    QVariant value(const QString& sql);

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<SnmpDaemon> m_snmpd;
    std::unique_ptr<CSNMPScanner> m_scanner;
    std::unique_ptr<CZURVDatabase> m_db;
    QStringList m_log;
    QList<QVariantList> m_reStatus;
    int m_paramId = -1;
};

void TestScanner::initTestCase()
{
    const QString missing = ScannerTest::MissingPrerequisite();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
}

void TestScanner::init()
{
    m_log.clear();
    m_reStatus.clear();
    // The record builders need no fixture.
    const QByteArray name(QTest::currentTestFunction());
    if (name == "statusRecord" || name == "talkStatisticText" || name == "valueOrder" || name == "uptimeText")
        return;
    m_snmpd.reset(new SnmpDaemon(QStringLiteral("tuxedo")));
    m_snmpd->addConfigLine(QStringLiteral("sysName zedi-scan"));
    QString error;
    QVERIFY2(m_snmpd->start(&error), qPrintable(error));

    m_file = m_dir.filePath(QStringLiteral("scan-%1.fdb").arg(QTest::currentTestFunction()));
    error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db.reset(new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                 FbTest::uniqueConnectionName(QStringLiteral("check"))));
    QVERIFY(m_db->open());
    for (const QString& sql : ScannerTest::MonitoredElement(m_snmpd->port()))
        QVERIFY2(FbTest::runStatement(m_db.get(), sql), qPrintable(sql));
    m_paramId = value("select param_id from tb_snmp_param_statuses where re_id = 501").toInt();
    QVERIFY(m_paramId > 0);

    m_scanner.reset(new CSNMPScanner);
    // No hold of failures by default: each status as its evaluation gives it.
    m_scanner->setTickPeriods(100, 400);
    connect(m_scanner.get(), &CSNMPScanner::DoLog, this, [this](int, QString text) { m_log << text; });
    connect(m_scanner.get(), &CSNMPScanner::REStatusChanged, this,
            [this](int se, int re, int seSt, int reSt, QString desc, bool, qulonglong) {
                m_reStatus << QVariantList{se, re, seSt, reSt, desc};
            });
}

void TestScanner::cleanup()
{
    if (m_scanner)
        m_scanner->stopScanning();
    m_scanner.reset();
    m_db.reset();
    m_snmpd.reset();
}

bool TestScanner::logHas(const QString& text) const
{
    for (const QString& line : m_log)
        if (line.contains(text))
            return true;
    return false;
}

bool TestScanner::waitLog(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!logHas(text) && !deadline.hasExpired())
        QTest::qWait(20);
    return logHas(text);
}

void TestScanner::sendTrap(const QString& value, const QString& moment)
{
    QSnmpTrapVariableContainer t;
    t.source = QStringLiteral("127.0.0.1");
    t.trapOid = QStringLiteral(".1.3.6.1.4.1.99.0.1");
    t.moment = moment;
    auto* v = new QSnmpTrapVariable;
    v->oid = SysName;
    v->value = value;
    t.variables << v;
    m_scanner->SNMPTrapReceived(&t);
}

bool TestScanner::startScanner()
{
    m_scanner->startScanning(QString(), m_file, QStringLiteral("SYSDBA"), QString());
    // The set-up ran once a tick saw both connections ready.
    QDeadlineTimer deadline(TestSupport::ProgramStartMs);
    while (m_scanner->tickCounter() == 0 && !deadline.hasExpired())
        QTest::qWait(20);
    return m_scanner->tickCounter() != 0;
}

QVariant TestScanner::value(const QString& sql)
{
    return FbTest::firstValue(m_db.get(), sql);
}

void TestScanner::statusRecord_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("wantState");
    QTest::addColumn<int>("wantDetail");
    QTest::addColumn<bool>("full");
    QTest::newRow("connected") << 0 << 0 << 0 << 0 << true;
    QTest::newRow("disconnected") << 1 << 3 << 1 << 0 << false;
    QTest::newRow("regenerating") << 2 << 4 << 2 << 4 << false;
    // Not open: the state goes on as it is, never as 0.
    QTest::newRow("unknown") << 7 << 2 << 7 << 0 << false;
    QTest::newRow("negative") << -1 << 0 << 1 << 0 << false;
}

void TestScanner::statusRecord()
{
    QFETCH(int, state);
    QFETCH(int, stage);
    SDatabaseStatus s;
    s.state = state;
    s.regenerationStage = quint8(stage);
    s.creationMoment = 1700000000000;
    s.pageSize = 16384;
    s.pages = 321;
    s.newestBackupMoment = 1700000100000;
    s.oldestTransaction = 5;
    s.oldestActive = 6;
    s.nextTransaction = 7;
    s.transactionLimitNear = true;
    const P3Protocol::P3DBStatus r = CSNMPScanner::buildP3DBStatus(s);
    QCOMPARE(int(r.cmdID), 0);
    QCOMPARE(int(r.counter), 0);
    QTEST(int(r.state), "wantState");
    QTEST(int(r.detail), "wantDetail");
    QFETCH(bool, full);
    const QList<quint64> fields{r.creationTime, r.pageSize, r.pages, r.newestBackupTime, r.oldestTransaction,
                                r.oldestActiveTransaction, r.nextTransaction, r.flags};
    if (full)
        QCOMPARE(fields, (QList<quint64>{1700000000000ull, 16384, 321, 1700000100000ull, 5, 6, 7, 1}));
    else
        QCOMPARE(fields, (QList<quint64>{0, 0, 0, 0, 0, 0, 0, 0}));
}

void TestScanner::talkStatisticText_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("text");
    QTest::newRow("spaced, cut at zero") << hexOf(QByteArray("op=0,a\0junk", 11)) << "op=0,a";
    QTest::newRow("plain digits") << QString::fromLatin1(QByteArray("op=1").toHex()) << "op=1";
    QTest::newRow("utf-8") << hexOf(QString::fromUtf8("op=0,Пульт").toUtf8()) << QString::fromUtf8("op=0,Пульт");
}

void TestScanner::talkStatisticText()
{
    QFETCH(QString, hex);
    QTEST(CSNMPScanner::decodeTalkStatistic(hex), "text");
}

void TestScanner::valueOrder_data()
{
    // Events in order (moments in microseconds): "P <made at> <value>" a poll answer of a request
    // made then, "T <received at> <uptime> <value>" a trap from 127.0.0.1 ("T2 ..." from 127.0.0.2), "#<run>:<number>" after
    // it the sender's sequence; answers come at 1000 unless "@<now>" follows. Verdicts: A apply, S stale, R racing, C confirm, W waiting,
    // AC apply and confirm again.
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("verdicts");
    QTest::newRow("late old trap after a newer poll")
        << QStringList{"P 100 3", "T 200 50 0", "P 150 3", "P 250 3", "T 300 60 3"} << QStringList{"A", "C", "S", "A", "A"};
    QTest::newRow("traps of one sender out of order")
        << QStringList{"T 100 1000 3", "T 110 1002 3", "T 120 1001 0", "T 130 1003 0"} << QStringList{"A", "A", "S", "A"};
    QTest::newRow("one hundredth: in arrival order") << QStringList{"T 100 1000 3", "T 101 1000 0"} << QStringList{"A", "A"};
    QTest::newRow("another sender is not ordered") << QStringList{"T 100 1000 3", "T2 101 900 0"} << QStringList{"A", "A"};
    QTest::newRow("restarted sender") << QStringList{"T 100 900000 3", "T 200 50 0"} << QStringList{"A", "A"};
    // 49 s back, but 20 s since the last trap: 69 s behind the sender's clock, later than any trap can be.
    QTest::newRow("restart told by the time since") << QStringList{"T 100 5000 3", "T 20000100 100 0"} << QStringList{"A", "A"};
    QTest::newRow("late within the bound") << QStringList{"T 100 5000 3", "T 5000100 4000 0"} << QStringList{"A", "S"};
    QTest::newRow("across the wrap")
        << QStringList{"T 100 4294967290 3", "T 110 5 0", "T 120 4294967295 3", "T 130 6 1"} << QStringList{"A", "A", "S", "A"};
    // A burst within one hundredth, handed on out of order: the sender's numbers tell.
    QTest::newRow("equal uptimes by the sender's numbers")
        << QStringList{"T 100 1000 3 #a1:1", "T 101 1000 3 #a1:3", "T 102 1000 0 #a1:2"} << QStringList{"A", "A", "S"};
    // Restarted within a minute of its last trap, a minute after its run began: a new run is
    // newer whatever the uptime; the old run's late trap is not.
    QTest::newRow("restart by the sender's numbers")
        << QStringList{"T 100 3000 3 #a1:6", "T 61000000 9100 0 #a1:7", "T 63000000 100 0 #b2:1", "T 66000000 400 3 #b2:2",
                       "T 66000100 9101 1 #a1:8"}
        << QStringList{"A", "A", "A", "A", "S"};
    // Run a1's trap comes after run b2's first, none of a1 seen before: its uptime, a second
    // before b2's first, tells.
    QTest::newRow("an earlier run first seen after the newer")
        << QStringList{"T 100 1000 3 #c3:1", "T 70000000 8000 1 #b2:1", "T 75000000 7900 0 #a1:5", "T 75000100 8001 2 #b2:2"}
        << QStringList{"A", "A", "S", "A"};
    // Without uptimes the runs seen tell: a1's late trap is two restarts back.
    QTest::newRow("two restarts back")
        << QStringList{"T 100 -1 3 #a1:1", "T 200 -1 0 #b2:1", "T 300 -1 1 #c3:1", "T 400 -1 2 #a1:2", "T 500 -1 2 #b2:2"}
        << QStringList{"A", "A", "A", "S", "S"};
    // A late trap of an older run without an uptime is taken for a restart; the newer run's
    // traps are older then only within the delay a trap may have, and after it newer again.
    QTest::newRow("a run taken for a restart")
        << QStringList{"T 100 -1 3 #a1:5", "T 200 -1 0 #b2:3", "T 300 -1 1 #a1:6", "T 61000300 -1 2 #a1:7",
                       "T 61000400 -1 0 #b2:4"}
        << QStringList{"A", "A", "S", "A", "S"};
    QTest::newRow("a sequence that does not read") << QStringList{"T 100 1000 3 #x", "T 101 999 0 #zz:1"}
                                                   << QStringList{"A", "S"};
    QTest::newRow("a minute without traps") << QStringList{"T 100 1000 3", "T 60000200 999 0"} << QStringList{"A", "A"};
    QTest::newRow("poll made before a trap") << QStringList{"T 100 10 3", "P 90 0", "P 90 3", "P 150 0"}
                                             << QStringList{"A", "R", "A", "A"};
    QTest::newRow("traps while confirming")
        << QStringList{"P 0 1", "T 100 10 3", "T 110 12 3", "T 120 11 0", "P 101 0 @125", "P 120 3 @130", "P 126 3 @140"}
        << QStringList{"A", "C", "W", "S", "AC", "S", "A"};
    // The loading state's trap, then the ready one that agrees with the poll: the confirming
    // answer, asked before the ready trap arrived, may be the older of the two.
    QTest::newRow("confirming answer overtaken by a trap")
        << QStringList{"P 0 3", "T 100 10 0", "T 110 11 3", "P 105 0 @120", "P 121 3 @130"}
        << QStringList{"A", "C", "A", "R", "A"};
    QTest::newRow("a trap that agrees is stored") << QStringList{"P 0 1", "T 100 10 1", "P 50 0"} << QStringList{"A", "A", "R"};
    QTest::newRow("polls overtaking") << QStringList{"P 200 a", "P 100 b"} << QStringList{"A", "S"};
    QTest::newRow("a poll a minute before the trap") << QStringList{"P 0 1", "T 60000000 5 3"} << QStringList{"A", "A"};
    QTest::newRow("a poll without a value") << QStringList{"P 900 \x01null", "T 1000 5 3"} << QStringList{"A", "A"};
    QTest::newRow("confirmation given up after a minute")
        << QStringList{"P 0 1", "T 100 5 3", "P 50 1 @60000101"} << QStringList{"A", "C", "A"};
}

void TestScanner::valueOrder()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, verdicts);
    const QHash<int, QString> names{{CValueOrder::Apply, "A"},   {CValueOrder::Stale, "S"},   {CValueOrder::Racing, "R"},
                                    {CValueOrder::Confirm, "C"}, {CValueOrder::Waiting, "W"}, {CValueOrder::ApplyAndConfirm, "AC"}};
    CValueOrder order;
    QStringList got;
    for (const QString& event : events) {
        QStringList f = event.split(' ');
        qint64 now = 1000;
        if (f.last().startsWith('@'))
            now = f.takeLast().mid(1).toLongLong();
        CValueOrder::Sequence sequence;
        if (f.last().startsWith('#'))
            sequence = CValueOrder::ParseSequence(f.takeLast().mid(1));
        if (f[0] == "P") {
            got << names.value(order.Poll(7, f[2], f[1].toLongLong(), now));
        } else {
            const QString source = f[0] == "T2" ? "127.0.0.2" : "127.0.0.1";
            got << names.value(order.Trap(7, f[3], source, f[2].toLongLong(), f[1].toLongLong(), sequence));
        }
    }
    QCOMPARE(got, verdicts);
}

void TestScanner::trapOrderOverRestarts_data()
{
    QTest::addColumn<quint32>("seed");
    // Chances in a hundred that a trap comes after a restart of the agent or of its host.
    QTest::addColumn<int>("agentRestarts");
    QTest::addColumn<int>("hostRestarts");
    // The host's uptime at the first trap, in hundredths.
    QTest::addColumn<qint64>("firstUptime");
    QTest::newRow("agent restarts") << 1u << 5 << 0 << qint64(100000);
    QTest::newRow("agent restarts, other traps") << 2u << 5 << 0 << qint64(100000);
    QTest::newRow("an agent restarting every few traps") << 3u << 30 << 0 << qint64(100000);
    QTest::newRow("host restarts") << 4u << 5 << 5 << qint64(100000);
    QTest::newRow("host restarts, other traps") << 5u << 10 << 10 << qint64(100000);
    QTest::newRow("across the uptime's wrap") << 6u << 10 << 0 << CValueOrder::UptimeWrap - 20000;
}

// One agent's traps of one variable, numbered as the agent numbers them, across restarts of the
// agent and of its host, each handed on up to 59 s late: a trap is stored exactly when it was
// sent after every trap that came before it. A host is up for more than two minutes and takes
// more than one to come back (no trap is late across it).
void TestScanner::trapOrderOverRestarts()
{
    QFETCH(quint32, seed);
    QFETCH(int, agentRestarts);
    QFETCH(int, hostRestarts);
    QFETCH(qint64, firstUptime);
    QRandomGenerator random(seed);
    struct Sent
    {
        qint64 sentUs;
        qint64 arrivesUs;
        qint64 uptime;
        CValueOrder::Sequence sequence;
    };
    QVector<Sent> sent;
    qint64 now = 1000000;
    qint64 bootUs = now - firstUptime * 10000;
    CValueOrder::Sequence sequence{true, random.generate64(), 0};
    for (int i = 0; i < 600; ++i) {
        const int restart = int(random.bounded(100));
        if (restart < hostRestarts && now - bootUs > 120000000) {
            now += 60000000 + qint64(random.bounded(120000000));
            bootUs = now - 500000 - qint64(random.bounded(3000000));
            sequence = {true, random.generate64(), 0};
        } else if (restart < hostRestarts + agentRestarts) {
            now += 500000 + qint64(random.bounded(5000000));
            sequence = {true, random.generate64(), 0};
        }
        // Bursts and pauses; never two traps in one hundredth.
        now += random.bounded(4) == 0 ? 10000 + qint64(random.bounded(50000)) : 10000 + qint64(random.bounded(20000000));
        ++sequence.number;
        // Most are handed on at once, some up to 59 s late.
        const qint64 delay = random.bounded(3) == 0 ? qint64(random.bounded(59000000)) : qint64(random.bounded(200000));
        sent.append({now, now + delay, ((now - bootUs) / 10000) % CValueOrder::UptimeWrap, sequence});
    }
    QVector<int> arrival(sent.size());
    std::iota(arrival.begin(), arrival.end(), 0);
    std::stable_sort(arrival.begin(), arrival.end(), [&](int a, int b) { return sent[a].arrivesUs < sent[b].arrivesUs; });

    CValueOrder order;
    qint64 newestSentUs = -1;
    int stale = 0;
    for (int k = 0; k < arrival.size(); ++k) {
        const Sent& t = sent[arrival[k]];
        const CValueOrder::Verdict verdict =
            order.Trap(7, QString::number(arrival[k]), QStringLiteral("127.0.0.1"), t.uptime, t.arrivesUs, t.sequence);
        const bool newest = t.sentUs > newestSentUs;
        QVERIFY2(verdict == (newest ? CValueOrder::Apply : CValueOrder::Stale),
                 qPrintable(QStringLiteral("trap %1 (run %2:%3, uptime %4, sent %5 us, %6 us late), arrival %7: %8")
                                .arg(arrival[k])
                                .arg(t.sequence.run, 0, 16)
                                .arg(t.sequence.number)
                                .arg(t.uptime)
                                .arg(t.sentUs)
                                .arg(t.arrivesUs - t.sentUs)
                                .arg(k)
                                .arg(newest ? "newest, not stored" : "older, stored")));
        newestSentUs = std::max(newestSentUs, t.sentUs);
        stale += newest ? 0 : 1;
    }
    // The table holds late traps to order.
    QVERIFY2(stale >= 20, qPrintable(QString::number(stale)));
}

void TestScanner::uptimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("hundredths");
    QTest::newRow("trap daemon's print") << "0:0:36:36.00" << qint64(219600);
    QTest::newRow("days") << "2:1:02:03.45" << qint64(((2 * 24 + 1) * 3600 + 2 * 60 + 3) * 100 + 45);
    QTest::newRow("without days") << "1:02:03.4" << qint64((3600 + 123) * 100 + 40);
    QTest::newRow("ticks in brackets") << "Timeticks: (4711) 0:00:47.11" << qint64(4711);
    QTest::newRow("plain number") << "42" << qint64(42);
    QTest::newRow("the largest TimeTicks") << "497:02:27:52.95" << qint64(4294967295);
    QTest::newRow("past TimeTicks") << "497:02:27:52.96" << qint64(-1);
    QTest::newRow("plain number past TimeTicks") << "4294967296" << qint64(-1);
    QTest::newRow("a day field beyond 64 bits") << "99999999999999:0:00:00.00" << qint64(-1);
    QTest::newRow("not a time") << "yesterday" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
}

void TestScanner::uptimeText()
{
    QFETCH(QString, text);
    QTEST(CValueOrder::ParseUptime(text), "hundredths");
}

// Poll, store, evaluate, store the status, signal it; then the agent goes away.
void TestScanner::pollStoresValueAndStatus()
{
    QSignalSpy dbStatus(m_scanner.get(), &CSNMPScanner::DbStatus);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 0, 0, QStringLiteral("1")}));
    QCOMPARE(value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(m_paramId)).toString(),
             QStringLiteral("zedi-scan"));
    QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 0);
    QVERIFY(logHas(QStringLiteral("Recalc status for SE=500")));
    QVERIFY(dbStatus.count() > 0);
    QVERIFY(m_log.indexOf(QRegularExpression("^Start\\. Thread [0-9a-f]{16}\\.$")) >= 0);

    // Without the agent every later request times out: the value becomes null, the part absent.
    m_reStatus.clear();
    m_snmpd->stop();
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 4, 4, QStringLiteral("Request timed out")}));
    QVERIFY(logHas(QStringLiteral("REQUEST TIMEOUT [127.0.0.1:%1]").arg(m_snmpd->port()))
            || logHas(QStringLiteral("REQUEST TIMEOUT [")));
    QTRY_VERIFY(value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(m_paramId)).isNull());
}

void TestScanner::trapMarkOtherThanOne_data()
{
    QTest::addColumn<int>("mark");
    QTest::newRow("2") << 2;
    QTest::newRow("-1") << -1;
}

// A variable whose trap mark is neither 0 nor 1 is polled, and its stored value is evaluated like
// any other: the element is recalculated and its part not polled again and again.
void TestScanner::trapMarkOtherThanOne()
{
    QFETCH(int, mark);
    pollOnlyAtStart();
    QVERIFY(FbTest::runStatement(m_db.get(), QStringLiteral("update tb_snmp_param_statuses set is_trap_oid = %1 "
                                                           "where param_id = %2").arg(mark).arg(m_paramId)));
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 0, 0, QStringLiteral("1")}));
    const QString saved = QStringLiteral("SAVE VAR [id=%1, ").arg(m_paramId);
    QVERIFY(logHas(saved + QStringLiteral("ip=, oid=%1, oid_val=zedi-scan, set_null=0]->[changed=1, se_id=500, ind_id=, "
                                          "is_trap_oid=0]").arg(SysName)));
    // A re-poll would have stored the value again within a few steps.
    const int ticks = m_scanner->tickCounter();
    QTRY_VERIFY_WITH_TIMEOUT(m_scanner->tickCounter() >= ticks + 10, TestSupport::EventWaitMs);
    QCOMPARE(m_log.filter(saved).size(), 1);
}

void TestScanner::rebuildReloadsPollingData_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("reloads");
    for (int op : {0, 1, 2, 3, 5, 255})
        QTest::newRow(qPrintable(QStringLiteral("change %1").arg(op))) << op << true;
    QTest::newRow("change 4") << 4 << false;
}

// A configuration change of an element reads its polling data again and polls it at once; change
// code 4 leaves the poll list as it is. The change is passed on in every case.
void TestScanner::rebuildReloadsPollingData()
{
    QFETCH(int, op);
    QFETCH(bool, reloads);
    pollOnlyAtStart();
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    const QString saved = QStringLiteral("SAVE VAR [id=%1, ").arg(m_paramId);
    QTRY_VERIFY2_WITH_TIMEOUT(m_log.filter(saved).size() == 1, qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QSignalSpy passedOn(m_scanner.get(), &CSNMPScanner::IndicateConfigChanged);
    for (int round = 1; round <= 2; ++round) {
        m_scanner->OnSEMustRebuild(500, uchar(op), nullptr);
        QCOMPARE(passedOn.size(), round);
        QCOMPARE(passedOn.last().at(0).toInt(), 500);
        QCOMPARE(passedOn.last().at(1).toInt(), op);
        if (reloads) {
            QTRY_VERIFY2_WITH_TIMEOUT(m_log.filter(saved).size() == 1 + round, qPrintable(m_log.join('\n')),
                                      TestSupport::EventWaitMs);
        } else {
            const int ticks = m_scanner->tickCounter();
            QTRY_VERIFY_WITH_TIMEOUT(m_scanner->tickCounter() >= ticks + 10, TestSupport::EventWaitMs);
            QCOMPARE(m_log.filter(saved).size(), 1);
        }
    }
}

// At the service's usual log level the per-value lines are neither formatted nor sent, and the
// work behind them still happens: values stored, status logic run, module status changed.
void TestScanner::quietLogLevelKeepsWork()
{
    int loudest = -1;
    QObject listener; // the connection ends with this function, the scanner lives on until cleanup
    connect(m_scanner.get(), &CSNMPScanner::DoLog, &listener, [&loudest](int level, QString) { loudest = qMax(loudest, level); });
    m_scanner->setLogLevel(2);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 0, 0, QStringLiteral("1")}));
    QCOMPARE(value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(m_paramId)).toString(),
             QStringLiteral("zedi-scan"));
    QVERIFY(m_scanner->variableWritesDone() > 0);
    QVERIFY(m_scanner->evaluationsStarted() > 0);
    QVERIFY2(loudest <= 2, qPrintable(m_log.join('\n')));
}

// A step five times the worker's queue is handed over in parts: nothing is refused. A worker held
// up by a lock on the variables stretches the periods: the stretch is logged once however many
// ticks it lasts, and its end once the steps keep time again; there and back twice.
void TestScanner::stepLargerThanTheQueue()
{
    const QStringList oids = {".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.3.0", ".1.3.6.1.2.1.1.4.0",
                              ".1.3.6.1.2.1.1.5.0", ".1.3.6.1.2.1.1.6.0", ".1.3.6.1.2.1.1.7.0"};
    for (int v = 0; v < 59; ++v)
        QVERIFY(FbTest::runStatement(m_db.get(), QStringLiteral("insert into tb_snmp_param_statuses (param_id, re_id, oid, "
                                                               "scan_step, is_trap_oid) values (%1, 501, '%2', 1, 0)")
                                                    .arg(20000 + v)
                                                    .arg(oids.at(v % oids.size()))));
    const int stepSize = 60;
    m_scanner->setWorkerQueueLimit(16); // takes 12 writes of a producer at a time
    m_scanner->setLogLevel(2);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    DBManager* worker = m_scanner->dbManager();
    QVERIFY(worker);
    QCOMPARE(worker->queueLimit(), 16);
    const auto stored = [this] { return m_scanner->variableWritesDone(); };
    QTRY_VERIFY2_WITH_TIMEOUT(stored() >= 3 * stepSize, qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QCOMPARE(worker->refusedWrites(), 0);

    const auto lines = [this](const QString& start) { return m_log.filter(QRegularExpression("^" + QRegularExpression::escape(start))).size(); };
    QSqlDatabase* holder = m_db->connection();
    for (int round = 0; round < 2; ++round) {
        // Steps on time first (a loaded host may have stretched the start-up).
        QTRY_VERIFY2_WITH_TIMEOUT(!m_scanner->isStretching(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        const int begun = lines(QStringLiteral("POLL STRETCHED"));
        const int ended = lines(QStringLiteral("POLL ON TIME again"));
        const qint64 stretches = m_scanner->pollStretches();

        // The worker's writes wait for the rows this transaction holds; taking them may meet
        // one of those writes, and is tried again then.
        QString error;
        QVERIFY2(FbTest::holdRows(*holder, QStringLiteral("update tb_snmp_param_statuses set oid_value = oid_value where re_id = 501"),
                                  TestSupport::EventWaitMs, &error),
                 qPrintable(error));
        QTRY_VERIFY2_WITH_TIMEOUT(m_scanner->isStretching(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        const qint64 late = m_scanner->lateSteps();
        QTRY_VERIFY2_WITH_TIMEOUT(m_scanner->lateSteps() >= late + 3, qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        QCOMPARE(lines(QStringLiteral("POLL STRETCHED")), begun + 1);
        QCOMPARE(m_scanner->pollStretches(), stretches + 1);
        QCOMPARE(lines(QStringLiteral("POLL ON TIME again")), ended);
        // The step's rest waits here, not in the queue, and one value at most per variable.
        QVERIFY(worker->queueLength() <= 12);
        QVERIFY(m_scanner->handOver().waitingValues() > 0);
        QVERIFY(m_scanner->handOver().waitingValues() <= stepSize);

        QVERIFY(holder->rollback());
        const qint64 before = stored();
        QTRY_VERIFY2_WITH_TIMEOUT(!m_scanner->isStretching(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        QCOMPARE(lines(QStringLiteral("POLL ON TIME again")), ended + 1);
        QCOMPARE(lines(QStringLiteral("POLL STRETCHED")), begun + 1);
        QVERIFY(stored() >= before + stepSize);
    }
    QCOMPARE(worker->refusedWrites(), 0);
    QCOMPARE(worker->lostWrites(), 0);
    QVERIFY2(m_log.filter(QStringLiteral("ASYNC FAIL")).isEmpty(), qPrintable(m_log.join('\n')));
    QVERIFY2(m_log.filter(QStringLiteral("async q full")).isEmpty(), qPrintable(m_log.join('\n')));
}

// Traps against polls on the real path: a trap that contradicts the polled value is not stored
// but polled again; a poll made before a stored trap arrived that contradicts it is polled again
// too; one made after it is stored.
void TestScanner::trapsAgainstPolls()
{
    pollOnlyAtStart();
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    const QString stored = QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=%3").arg(m_paramId).arg(SysName);
    QVERIFY(waitLog(stored.arg("zedi-scan"), TestSupport::EventWaitMs));
    QSnmpRequestController* controller = m_scanner->requestController();
    auto makeAnswer = [&](const QString& value) {
        QSnmpCustomRequest* request = controller->createRequest(QStringLiteral("127.0.0.1:1"), QStringLiteral("get"),
                                                                QStringLiteral("tuxedo"), QString(), QString());
        request->addOid(m_paramId, 501, SysName, 1, 0, QString());
        request->variables.first()->value = value;
        request->variables.first()->state = 0;
        request->result = 0;
        return std::unique_ptr<QSnmpCustomRequest>(request);
    };
    auto trap = [&](const QString& value, const QString& uptime) { sendTrap(value, uptime); };
    auto dbValue = [&] {
        return value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(m_paramId)).toString();
    };
    const QString racing = QStringLiteral("RESCAN VAR [ID=%1] - TRAP RACING!").arg(m_paramId);

    // Contradicting the polled name: asked again, and snmpd's answer stays.
    trap(QStringLiteral("trapped"), QStringLiteral("100"));
    QVERIFY(logHas(QStringLiteral("CONFIRM TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=trapped] - polled again").arg(m_paramId).arg(SysName)));
    QVERIFY(logHas(QStringLiteral("snmp single request start OK for RE 501")));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.filter(stored.arg("zedi-scan")).size(), 2, TestSupport::EventWaitMs);
    QVERIFY(!logHas(QStringLiteral("SAVE TRAP VAR")));
    QCOMPARE(dbValue(), QStringLiteral("zedi-scan"));

    // A trap that agrees is stored; a poll made before it arrived that says otherwise is not.
    std::unique_ptr<QSnmpCustomRequest> early = makeAnswer(QStringLiteral("polled"));
    trap(QStringLiteral("zedi-scan"), QStringLiteral("200"));
    QVERIFY(logHas(QStringLiteral("SAVE TRAP VAR[PARAM_ID=%1, RE_ID=501, OID=%2, OID_VALUE=zedi-scan]").arg(m_paramId).arg(SysName)));
    m_log.clear();
    m_scanner->OnRequestFinished(early.get());
    QVERIFY(logHas(racing));
    QTRY_VERIFY_WITH_TIMEOUT(logHas(stored.arg("zedi-scan")), TestSupport::EventWaitMs);
    QVERIFY(!logHas(stored.arg("polled")));

    // Made after the trap: stored, and the element is evaluated again although the trap and the
    // poll before brought the same name.
    m_log.clear();
    trap(QStringLiteral("zedi-scan"), QStringLiteral("300"));
    m_scanner->OnRequestFinished(makeAnswer(QStringLiteral("zedi-scan")).get());
    QTRY_VERIFY_WITH_TIMEOUT(logHas(QStringLiteral("Recalc status for SE=500")), TestSupport::EventWaitMs);
    QVERIFY(!logHas(racing));
    m_scanner->OnRequestFinished(makeAnswer(QStringLiteral("polled")).get());
    QTRY_COMPARE_WITH_TIMEOUT(dbValue(), QStringLiteral("polled"), TestSupport::EventWaitMs);
    QVERIFY(!logHas(racing));

    // An older trap of the same sender than the last one seen is dropped without a poll.
    m_log.clear();
    trap(QStringLiteral("late"), QStringLiteral("250"));
    QVERIFY(logHas(QStringLiteral("IGNORE OLD TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=late, MOMENT=250] - sent before "
                                  "the trap stored last").arg(m_paramId).arg(SysName)));
    QVERIFY(!logHas(QStringLiteral("CONFIRM TRAP VAR")));
    QCOMPARE(dbValue(), QStringLiteral("polled"));
}

// Two values in a row: the second one's evaluation starts while the first one's status has been
// posted to the worker but not written (a row lock of this test's own transaction holds it back).
// The evaluation compares with that status, not with the one the database still holds, so the
// element ends with the status of the newest value.
void TestScanner::evaluationSeesStatusesNotYetWritten()
{
    // The first value's evaluation takes a while, so that the second value is stored meanwhile.
    QVERIFY(FbTest::runStatement(m_db.get(), "update tb_snmp_logic set logic_text = 'foreach ($IN_DATA as $oid => $v) { "
                                             "if ($v[''VALUE''] === ''down'') usleep(1000000); "
                                             "compareStatus($v[''RE''], $v[''VALUE''] === ''zedi-scan'' ? 0 : 2, "
                                             "''by '' . $v[''VALUE''], $v[''RE_STATUS'']); }' where se_type_id = 900"));
    pollOnlyAtStart();
    m_scanner->setMaxTrapDelay(0);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(value("select status from tb_removable_elements where re_id = 501").toInt() == 0
                                  && !m_reStatus.isEmpty(),
                              qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    int uptime = 1000;
    auto trap = [&](const QString& v) { sendTrap(v, QString::number(++uptime)); };
    for (int round = 0; round < 2; ++round) {
        QSqlDatabase holder = QSqlDatabase::cloneDatabase(*m_db->connection(), FbTest::uniqueConnectionName("holder"));
        // A failing check must not leave the worker waiting for the lock: the scanner could not stop.
        struct Release
        {
            QSqlDatabase& db;
            ~Release()
            {
                if (db.isOpen()) {
                    db.rollback();
                    db.close();
                }
            }
        } release{holder};
        QVERIFY(holder.open());
        QString error;
        QVERIFY2(FbTest::holdRows(holder, "update tb_removable_elements set re_desc = re_desc where re_id = 501",
                                  TestSupport::EventWaitMs, &error),
                 qPrintable(error));
        m_log.clear();
        m_reStatus.clear();
        // The second value comes while the first one is evaluated.
        QObject hook;
        connect(m_scanner.get(), &CSNMPScanner::DoLog, &hook, [&](int, QString line) {
            if (line.startsWith(QLatin1String("Recalc status for SE=500")) && line.contains(QLatin1String("'down'"))) {
                hook.disconnect();
                trap(QStringLiteral("zedi-scan"));
            }
        });
        trap(QStringLiteral("down"));
        QTRY_COMPARE_WITH_TIMEOUT(m_log.filter(QStringLiteral("Recalc status for SE=500")).size(), 2, TestSupport::EventWaitMs);
        const QString second = m_log.filter(QStringLiteral("Recalc status for SE=500")).last();
        QVERIFY2(second.contains("'VALUE' => 'zedi-scan'") && second.contains("'RE_STATUS' => 2"), qPrintable(second));
        QVERIFY(holder.commit());
        holder.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_reStatus.size(), 2, TestSupport::EventWaitMs);
        QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 2, 2, QStringLiteral("by down")}));
        QCOMPARE(m_reStatus.last(), (QVariantList{500, 501, 0, 0, QStringLiteral("by zedi-scan")}));
        QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 0);
    }
}

// A failed task, which the worker reports without saying which it was, comes while the status
// of the first value is posted but held back. The second value's evaluation then compares with
// the status the database still holds and finds nothing to change; once the held status is
// written, the element is evaluated again and ends with the status of its newest value. Twice.
void TestScanner::statusWrittenAfterAFailedTaskIsEvaluatedAgain()
{
    pollOnlyAtStart();
    m_scanner->setMaxTrapDelay(0);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(value("select status from tb_removable_elements where re_id = 501").toInt() == 0
                                  && !m_reStatus.isEmpty(),
                              qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    // The first value's evaluation waits for the test twice: before it reports its status, so
    // that the second value is stored meanwhile, and before it ends, so that the failure comes
    // while its status is held. The gates live in the evaluator's own folder, where it may look.
    const QDir gates = QFileInfo(m_scanner->evaluator()->scriptPath()).dir();
    const QString reported = gates.filePath("reported");
    const QString ended = gates.filePath("ended");
    QVERIFY(FbTest::runStatement(m_db.get(), QStringLiteral("update tb_snmp_logic set logic_text = 'foreach ($IN_DATA as $oid => $v) { "
                                                            "$first = $v[''VALUE''] === ''down''; "
                                                            "while ($first && !file_exists(''%1'')) usleep(10000); "
                                                            "compareStatus($v[''RE''], $v[''VALUE''] === ''zedi-scan'' ? 0 : 2, "
                                                            "''by '' . $v[''VALUE''], $v[''RE_STATUS'']); "
                                                            "while ($first && !file_exists(''%2'')) usleep(10000); }' "
                                                            "where se_type_id = 900")
                                                 .arg(reported, ended)));
    int uptime = 1000;
    auto trap = [&](const QString& v) { sendTrap(v, QString::number(++uptime)); };
    const QString recalc = QStringLiteral("Recalc status for SE=500");
    for (int round = 0; round < 2; ++round) {
        QFile::remove(reported);
        QFile::remove(ended);
        QSqlDatabase holder = QSqlDatabase::cloneDatabase(*m_db->connection(), FbTest::uniqueConnectionName("holder"));
        struct Release
        {
            QSqlDatabase& db;
            QString gate;
            ~Release()
            {
                // Neither the worker nor the evaluator may be left waiting: the scanner could not stop.
                QFile(gate).open(QIODevice::WriteOnly);
                if (db.isOpen()) {
                    db.rollback();
                    db.close();
                }
            }
        } release{holder, ended};
        QVERIFY(holder.open());
        QString error;
        QVERIFY2(FbTest::holdRows(holder, "update tb_removable_elements set re_desc = re_desc where re_id = 501",
                                  TestSupport::EventWaitMs, &error),
                 qPrintable(error));
        m_log.clear();
        m_reStatus.clear();
        trap(QStringLiteral("down"));
        QVERIFY2(waitLog(QStringLiteral("'VALUE' => 'down'"), TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
        trap(QStringLiteral("zedi-scan"));
        QVERIFY(waitLog(QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=zedi-scan").arg(m_paramId).arg(SysName),
                        TestSupport::EventWaitMs));
        QVERIFY(QFile(reported).open(QIODevice::WriteOnly));
        QVERIFY(waitLog(QStringLiteral("ASYNC start set RE status [re_id=501, re_status=2"), TestSupport::EventWaitMs));
        m_scanner->onDbAsyncTaskComplete(nullptr, false, nullptr);
        QVERIFY(QFile(ended).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(m_log.filter(recalc).size(), 2, TestSupport::EventWaitMs);
        const QString second = m_log.filter(recalc).last();
        QVERIFY2(second.contains("'VALUE' => 'zedi-scan'") && second.contains("'RE_STATUS' => 0"), qPrintable(second));
        QTRY_VERIFY_WITH_TIMEOUT(!m_scanner->evaluator()->isBusy(), TestSupport::EventWaitMs);
        QVERIFY(holder.commit());
        holder.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_reStatus.size(), 2, TestSupport::EventWaitMs);
        QCOMPARE(m_reStatus.first(), (QVariantList{500, 501, 2, 2, QStringLiteral("by down")}));
        QCOMPARE(m_reStatus.last(), (QVariantList{500, 501, 0, 0, QStringLiteral("by zedi-scan")}));
        const QString third = m_log.filter(recalc).last();
        QVERIFY2(third.contains("'VALUE' => 'zedi-scan'") && third.contains("'RE_STATUS' => 2"), qPrintable(third));
        QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 0);
    }
}

void TestScanner::trapsBySource()
{
    // Traps before the set-up are not applied, and the log says so.
    auto unknown = std::make_unique<QSnmpTrapVariableContainer>();
    unknown->source = QStringLiteral("10.99.0.1");
    unknown->trapOid = SysName;
    unknown->moment = QStringLiteral("42");
    m_scanner->SNMPTrapReceived(unknown.get());
    QCOMPARE(m_log, QStringList{QStringLiteral("RECEIVE TRAP [IP=10.99.0.1, OID=%1, MOMENT=42] -> IGNORE (NOT SCANNING)").arg(SysName)});

    pollOnlyAtStart();
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    m_scanner->SNMPTrapReceived(unknown.get());
    QVERIFY(logHas(QStringLiteral("RECEIVE TRAP [IP=10.99.0.1, OID=%1, MOMENT=42] -> IGNORE (SE NOT FOUND)").arg(SysName)));

    // A trap without variables whose OID is a model variable stores its moment there.
    QSnmpTrapVariableContainer self;
    self.source = QStringLiteral("127.0.0.1");
    self.trapOid = SysName;
    self.moment = QStringLiteral("4242");
    QVERIFY(waitLog(QStringLiteral("SAVE VAR [id=%1").arg(m_paramId), TestSupport::EventWaitMs));
    m_scanner->SNMPTrapReceived(&self);
    QVERIFY(logHas(QStringLiteral("RECEIVE TRAP [IP=127.0.0.1, OID=%1, MOMENT=4242] -> APPLY (SE=500)").arg(SysName)));
    QVERIFY(logHas(QStringLiteral("SAVE SELF TRAP VAR[PARAM_ID=%1, RE_ID=501, OID=%2, OID_VALUE=4242]").arg(m_paramId).arg(SysName)));
    QTRY_COMPARE(value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(m_paramId)).toString(),
                 QStringLiteral("4242"));

    // With its database link gone the scanner keeps the traps, in order, and stores them once it
    // has reconnected and set up again; past its bound the oldest is dropped, counted and said.
    // Twice, the second time one past the bound.
    const QString saved = QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=%3, ");
    for (int round = 0; round < 2; ++round) {
        m_log.clear();
        const int limit = round == 0 ? int(CSNMPScanner::DefaultKeptTrapLimit) : 2;
        m_scanner->setKeptTrapLimit(limit);
        const qint64 lostBefore = m_scanner->trapsLost();
        m_scanner->database()->closeConnection();
        QStringList moments;
        for (int n = 0; n < (round == 0 ? 1 : limit + 1); ++n) {
            self.moment = QString::number(5000 + 10 * round + n);
            moments << self.moment;
            m_scanner->SNMPTrapReceived(&self);
            QVERIFY2(logHas(QStringLiteral("RECEIVE TRAP [IP=127.0.0.1, OID=%1, MOMENT=%2] -> KEPT (DATABASE CLOSED)").arg(SysName, self.moment)),
                     qPrintable(m_log.join('\n')));
        }
        const QStringList kept = round == 0 ? moments : moments.mid(1);
        QCOMPARE(m_scanner->keptTraps(), kept.size());
        QCOMPARE(m_scanner->trapsLost(), lostBefore + moments.size() - kept.size());
        if (round == 1)
            QVERIFY2(logHas(QStringLiteral("TRAP LOST [IP=127.0.0.1, OID=%1, MOMENT=%2]: 2 traps kept already, the oldest dropped "
                                           "(1 lost while the database is away)").arg(SysName, moments.first())),
                     qPrintable(m_log.join('\n')));
        QVERIFY2(waitLog(QStringLiteral("TRAPS APPLIED: %1 traps kept while the database was away applied, %2 lost past the bound of %3")
                             .arg(kept.size()).arg(moments.size() - kept.size()).arg(limit),
                         TestSupport::EventWaitMs),
                 qPrintable(m_log.join('\n')));
        QCOMPARE(m_scanner->keptTraps(), 0);
        // Stored by the worker in the order they came; the lost one never.
        QVERIFY2(waitLog(saved.arg(m_paramId).arg(SysName, kept.last()), TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
        int last = -1;
        for (const QString& moment : kept) {
            int at = last + 1;
            while (at < m_log.size() && !m_log.at(at).startsWith(saved.arg(m_paramId).arg(SysName, moment)))
                ++at;
            QVERIFY2(at < m_log.size(), qPrintable(moment + '\n' + m_log.join('\n')));
            last = at;
        }
        if (round == 1)
            QVERIFY(!logHas(saved.arg(m_paramId).arg(SysName, moments.first())));
        // Back at work: the next trap is applied at once.
        m_log.clear();
        self.moment = QString::number(6000 + round);
        m_scanner->SNMPTrapReceived(&self);
        QVERIFY2(logHas(QStringLiteral("RECEIVE TRAP [IP=127.0.0.1, OID=%1, MOMENT=%2] -> APPLY (SE=500)").arg(SysName, self.moment)),
                 qPrintable(m_log.join('\n')));
    }
}

// The sender's order on the real path (snmptrap to the collector's own receiver), each case on a
// variable of its own that no poll answers: a burst within one hundredth handed on out of order
// (the agents' numbers tell), a sender without numbers across sysUpTime's wrap, and an agent
// restarted within a minute of its last trap, whose late trap of before the restart comes last.
void TestScanner::trapsInTheOrderSent()
{
    pollOnlyAtStart();
    const QString base = QStringLiteral(".1.3.6.1.4.1.99.7.");
    for (int v = 1; v <= 3; ++v)
        QVERIFY(FbTest::runStatement(m_db.get(), QStringLiteral("insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, "
                                                               "is_trap_oid) values (%1, 501, '%2%3.0', 0, 0)")
                                                    .arg(21000 + v)
                                                    .arg(base)
                                                    .arg(v)));
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    // The start-up poll finds none of them.
    for (int v = 1; v <= 3; ++v)
        QVERIFY2(waitLog(QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2%3.0, oid_val=null").arg(21000 + v).arg(base).arg(v),
                         TestSupport::EventWaitMs),
                 qPrintable(m_log.join('\n')));

    OwnTrapReceiver receiver;
    QVERIFY(receiver.open(m_scanner.get()));
    auto send = [&](int v, const QString& uptime, const QString& value, const QString& sequence) {
        QStringList rest{uptime, ".1.3.6.1.4.1.99.0.1", QStringLiteral("%1%2.0").arg(base).arg(v), "s", value};
        if (!sequence.isEmpty())
            rest << QLatin1String(SnmpTrapSender::SequenceOid) << "s" << sequence;
        QString error;
        QVERIFY2(receiver.send(rest, &error), qPrintable(error));
    };
    const QString first = QStringLiteral("1111111111111111:");
    const QString restarted = QStringLiteral("2222222222222222:");
    send(1, "1000", "ready", first + "1");
    send(1, "1000", "ready again", first + "3");
    send(1, "1000", "loading", first + "2");
    send(2, "4294967290", "before the wrap", QString());
    send(2, "5", "after the wrap", QString());
    send(2, "4294967295", "late, before the wrap", QString());
    // A host up for 2.5 hours restarts: its uptime starts again.
    send(3, "900000", "before the restart", first + "10");
    send(3, "100", "loading after the restart", restarted + "1");
    send(3, "400", "ready after the restart", restarted + "2");
    send(3, "900001", "late, before the restart", first + "11");
    const QStringList finals{"ready again", "after the wrap", "ready after the restart"};
    const QStringList lates{"loading", "late, before the wrap", "late, before the restart"};
    for (int v = 1; v <= 3; ++v) {
        const QString oid = QStringLiteral("%1%2.0").arg(base).arg(v);
        const QString line = QStringLiteral("IGNORE OLD TRAP VAR[PARAM_ID=%1, OID=%2, OID_VALUE=%3,").arg(21000 + v).arg(oid, lates[v - 1]);
        QVERIFY2(logHas(line), qPrintable(line + '\n' + m_log.join('\n')));
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("select oid_value from tb_snmp_param_statuses where param_id = %1").arg(21000 + v))
                                      .toString(),
                                  finals[v - 1], TestSupport::EventWaitMs);
    }
    QVERIFY2(waitLog(QStringLiteral("SAVE VAR [id=21003, ip=, oid=%1%2.0, oid_val=ready after the restart,").arg(base).arg(3),
                     TestSupport::EventWaitMs),
             qPrintable(m_log.join('\n')));
    // Every value sent before the last of its variable was stored before it, none after.
    for (int v = 1; v <= 3; ++v) {
        const QStringList stored = m_log.filter(QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2%3.0").arg(21000 + v).arg(base).arg(v));
        QVERIFY2(!stored.isEmpty() && stored.last().contains(QStringLiteral("oid_val=%1,").arg(finals[v - 1])), qPrintable(stored.join('\n')));
    }
    // The sender's order is no value of the element.
    QVERIFY(!logHas(QStringLiteral("IGNORE TRAP VAR[OID=%1").arg(QLatin1String(SnmpTrapSender::SequenceOid))));
}

// An evaluation whose logic cannot be read (the database fails the read) stays queued, is tried
// again and runs once the read succeeds; there and back, twice.
void TestScanner::evaluationRunOnceItsLogicReads()
{
    // The logic read divides by zero while the test's sequence stands at 1.
    QVERIFY(FbTest::runStatement(m_db.get(), "create sequence test_logic_unreadable"));
    QVERIFY(FbTest::runStatement(m_db.get(),
                                 "create or alter procedure SNMP_GET_LOGIC (SYS_ELEMENT_ID integer, IP_ADDR varchar(128)) "
                                 "returns (LOGIC_TEXT blob sub_type 1) as declare variable SE integer; begin "
                                 "SE = 1 / (1 - gen_id(test_logic_unreadable, 0)); "
                                 "LOGIC_TEXT = null; SE = SYS_ELEMENT_ID; "
                                 "select L.LOGIC_TEXT from TB_SYS_ELEMENTS S join TB_SNMP_LOGIC L on L.SE_TYPE_ID = S.SE_TYPE_ID "
                                 "where S.HOST_ID = :SE into :LOGIC_TEXT; suspend; end"));
    pollOnlyAtStart();
    m_scanner->setMaxTrapDelay(0);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty() && m_reStatus.last().at(3).toInt() == 0, qPrintable(m_log.join('\n')),
                              TestSupport::EventWaitMs);
    const auto step = [this](int by) {
        return value(QStringLiteral("select gen_id(test_logic_unreadable, %1) from rdb$database").arg(by)).toInt();
    };
    int uptime = 1000;
    const QString recalc = QStringLiteral("Recalc status for SE=500");
    for (int round = 0; round < 2; ++round) {
        // An empty name is status 3, the polled one 0.
        const QString name = round == 0 ? QString() : QStringLiteral("zedi-scan");
        const int status = round == 0 ? 3 : 0;
        m_log.clear();
        m_reStatus.clear();
        QCOMPARE(step(1), 1);
        const qint64 deferred = m_scanner->evaluationsDeferred();
        sendTrap(name, QString::number(++uptime));
        // Tried when the value changed and again at the ticks after, never run.
        QTRY_VERIFY2_WITH_TIMEOUT(m_scanner->evaluationsDeferred() >= deferred + 3, qPrintable(m_log.join('\n')),
                                  TestSupport::EventWaitMs);
        QVERIFY2(logHas(QStringLiteral("EVALUATION DEFERRED [ID 500]: its logic or variables could not be read")), qPrintable(m_log.join('\n')));
        QVERIFY(m_scanner->recalcQueue().contains(QStringLiteral("ID 500")));
        QVERIFY(!logHas(recalc));
        QVERIFY(m_reStatus.isEmpty());
        QCOMPARE(step(-1), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        QCOMPARE(m_reStatus.first().at(1).toInt(), 501);
        QCOMPARE(m_reStatus.first().at(3).toInt(), status);
        QCOMPARE(m_log.filter(recalc).size(), 1);
        QVERIFY(!m_scanner->recalcQueue().contains(QStringLiteral("ID 500")));
        QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), status);
    }
}

// A trap through the collector's own receiver: the php child gets exactly the intended code
// (seen through a wrapper that copies its input), and the logic sees the value unchanged.
void TestScanner::trapValuesReachTheLogicAsValues()
{
    // The value, and the literal the logic's input must spell it with. Each later arg() of a
    // chain used to fill a marker inside a value inserted before it.
    const QList<QPair<QString, QString>> cases{
        {"http:%2F%2Fdevice%2Fstatus", "'http:%2F%2Fdevice%2Fstatus'"},
        {"%1%2%3%4 %5 %99", "'%1%2%3%4 %5 %99'"},
        {"a'b\\c\"d\\'", "'a\\'b\\\\c\"d\\\\\\''"},
        {"x?>y%1", "'x?'.'>y%1'"},
    };
    // The polled name gives status 3, any other value 2 with the value in hex as the description.
    const QByteArray logic = "foreach ($IN_DATA as $oid => $v) returnREStatus($v['RE'], $v['VALUE'] === 'zedi-scan' ? 3 : 2, "
                             "bin2hex($v['VALUE']));\n";
    QVERIFY(FbTest::runStatement(m_db.get(), "update tb_snmp_logic set logic_text = '" + QString::fromLatin1(logic).replace("'", "''")
                                                 + "' where se_type_id = 900"));
    // The child runs as another user when the test is root: the wrapper and its copy are open to it.
    QTemporaryDir open(QDir::tempPath() + "/zedi-scan-php-XXXXXX");
    QVERIFY(open.isValid());
    QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                   | QFileDevice::ExeGroup));
    const QString copy = open.filePath("input");
    QFile copyFile(copy);
    QVERIFY(copyFile.open(QIODevice::WriteOnly));
    copyFile.close();
    QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    const QString wrapper = open.filePath("php");
    QFile script(wrapper);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntee -a '%1' | '%2' \"$@\"\n")
                     .arg(copy, QStandardPaths::findExecutable(QStringLiteral("php")))
                     .toUtf8());
    script.close();
    QVERIFY(QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                               | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                               | QFileDevice::ExeGroup));
    m_scanner->setPhpProgram(wrapper);
    // The traps bring other names than snmpd's: taken as newer than the start-up poll, not
    // confirmed by a poll.
    m_scanner->setMaxTrapDelay(0);

    pollOnlyAtStart();
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    const QString polled = QString::fromLatin1(QByteArray("zedi-scan").toHex());
    auto reported = [this](int status, const QString& desc) {
        for (const QVariantList& r : m_reStatus)
            if (r.value(1).toInt() == 501 && r.value(3).toInt() == status && r.value(4).toString() == desc)
                return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(reported(3, polled), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
    QVERIFY(copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copyFile.close();

    OwnTrapReceiver receiver;
    QVERIFY(receiver.open(m_scanner.get()));
    auto sendTrap = [&](const QString& value) {
        QString error;
        QVERIFY2(receiver.send({"", ".1.3.6.1.4.1.99.0.1", SysName, "s", value}, &error), qPrintable(error));
    };

    for (const auto& c : cases) {
        sendTrap(c.first);
        const QString hex = QString::fromLatin1(c.first.toUtf8().toHex());
        QTRY_VERIFY2_WITH_TIMEOUT(reported(2, hex), qPrintable(c.first + '\n' + m_log.join('\n')), TestSupport::EventWaitMs);
        const QByteArray expected = "<?php\n$IN_DATA = array(\n'" + SysName.toUtf8() + "' => array('VALUE' => "
                                    + c.second.toUtf8() + ", 'RE' => 501, 'RE_STATUS' => 3));\n" + logic + "?>\n";
        QVERIFY(copyFile.open(QIODevice::ReadOnly));
        QCOMPARE(copyFile.readAll(), expected);
        copyFile.close();
        QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 2);
        // Back to status 3, so that the next input starts from the same status.
        m_reStatus.clear();
        sendTrap(QStringLiteral("zedi-scan"));
        QTRY_VERIFY2_WITH_TIMEOUT(reported(3, polled), qPrintable(m_log.join('\n')), TestSupport::EventWaitMs);
        QVERIFY(copyFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copyFile.close();
    }
}

// snmptrapd forwards the system's talk-statistics trap to the receiver; it becomes a row.
void TestScanner::forwardedTalkStatistic()
{
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    CSNMPTrapper trapper;
    const quint16 port = FreeUdpPort();
    QVERIFY(trapper.open(port));
    connect(&trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    TrapReceiver daemon(QStringLiteral("fixture-only"));
    daemon.addConfigLine("authCommunity log,execute,net tuxedo");
    daemon.addConfigLine(QStringLiteral("traphandle default /bin/bash -c 'cat >/dev/udp/127.0.0.1/%1'").arg(port));
    QString error;
    QVERIFY2(daemon.start(&error), qPrintable(error));

    QByteArray record("op=0,chan_id=3,flags=1,start=1700000000000,dur=12,button=B1,called=100");
    record.append('\0');
    ClientConfig config(QStringLiteral("tuxedo"));
    QVERIFY(config.isValid());
    QProcess p;
    p.setProcessEnvironment(config.environment());
    p.start(QStringLiteral("snmptrap"), {"-v", "2c", daemon.address(), "", TalkTrap,
                                         ".1.3.6.1.4.1.120312.3.1.11.0", "x", QString::fromLatin1(record.toHex())});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, TestSupport::ProgramStartMs);
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY2(waitLog(QStringLiteral("SAVE TERM STAT [se_id=500]->OK"), TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
    QCOMPARE(value("select count(*) from tb_terminal_talk_statistic where se_id = 500 and channel_id = 3 "
                   "and duration = 12 and button_name = 'B1' and call_address = '100'").toInt(), 1);
}

// Completions, traps and relays while stopped go nowhere and never crash.
void TestScanner::stoppedScannerIgnoresWork()
{
    m_scanner->stopScanning();
    QSignalSpy backup(m_scanner.get(), &CSNMPScanner::DbBackupProcessStatus);
    QSignalSpy list(m_scanner.get(), &CSNMPScanner::DbBackupListStatus);
    m_scanner->onDBBackupRequested(0);
    m_scanner->onDBBackupListRequested();
    QCOMPARE(backup.count(), 1);
    QCOMPARE(backup.first().at(2).value<P3Protocol::DbOperationStatus>(), P3Protocol::dbStStartFailed);
    QCOMPARE(list.count(), 1);
    m_scanner->onDbAsyncTaskComplete(nullptr, true, new DBDataAnswer);
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n')));
    // A kind the database does not run answers at once, as a backup that did not start (not as
    // the kind asked for: 1 would be a failed restore).
    m_scanner->onDBBackupRequested(1);
    m_scanner->onDBBackupRequested(9);
    QCOMPARE(backup.count(), 3);
    for (int i : {1, 2}) {
        QCOMPARE(backup.at(i).at(0).toString(), QString());
        QCOMPARE(backup.at(i).at(1).value<P3Protocol::DbOperationType>(), P3Protocol::dbOpBackup);
        QCOMPARE(backup.at(i).at(2).value<P3Protocol::DbOperationStatus>(), P3Protocol::dbStStartFailed);
    }
    // Starting a started scanner starts afresh with the set-up pending.
    QVERIFY(m_scanner->startScanning(QString(), m_file, QStringLiteral("SYSDBA"), QString()));
    QCOMPARE(m_scanner->tickCounter(), 0);
}

// A missing local database file is rebuilt from the built-in empty database; while that restore
// runs the scanner neither reconnects nor starts a second regeneration, then it comes up.
void TestScanner::regeneratesMissingLocalFile()
{
    const QString missing = m_dir.filePath(QStringLiteral("regen/missing.fdb"));
    QDir().mkpath(QFileInfo(missing).absolutePath());
    QVERIFY(m_scanner->startScanning(QString(), missing, QStringLiteral("SYSDBA"), QString()));
    QVERIFY2(waitLog(QStringLiteral("RECONNECTED TO THE DATABASE - SUCCESSFULLY"), 120000), qPrintable(m_log.join('\n')));
    QVERIFY(QFile::exists(missing));
    const int restored = m_log.indexOf(QRegularExpression(QStringLiteral("^DBM: Database restore from .* - OK$")));
    QVERIFY(restored >= 0);
    for (int i = 0; i < restored; ++i) {
        QVERIFY2(!m_log.at(i).startsWith(QLatin1String("TRY RECONNECT")), qPrintable(m_log.at(i)));
        QVERIFY2(!m_log.at(i).startsWith(QLatin1String("DB: Start database restore empty")), qPrintable(m_log.at(i)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_scanner->tickCounter() != 0, TestSupport::ProgramStartMs);
}

// A file that exists but is no database is not recreated: the failed attach is reported (the
// start does not wait for it) and the tick keeps retrying.
void TestScanner::startFailsOnUnusableFile()
{
    const QString junk = m_dir.filePath(QStringLiteral("junk.fdb"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
    file.close();
    m_scanner->startScanning(QString(), junk, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(waitLog(QStringLiteral("RECONNECT TO THE DATABASE FAILED ["), TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
    QVERIFY2(waitLog(QStringLiteral("TRY RECONNECT TO THE DATABASE.."), TestSupport::EventWaitMs), qPrintable(m_log.join('\n')));
    QVERIFY(!logHas(QStringLiteral("Start database restore empty")));
    QCOMPARE(m_scanner->tickCounter(), 0);
}

// A unit whose state is not known yet (new, or reset as a demo's start resets it) that the first
// poll finds failing, as a position still coming up: with a site's hold its failure is held as a
// working unit's is. Working within the hold, only that is filed; still failing after it, the
// failure is filed then. Without a hold (the default) it is filed at once.
void TestScanner::unknownUnitFailingIsHeld_data()
{
    QTest::addColumn<bool>("comesUp");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QStringList>("journal");
    QTest::newRow("comes up within the hold") << true << true << QStringList{"0"};
    QTest::newRow("stays down past the hold") << false << true << QStringList{"3"};
    QTest::newRow("no hold by default") << false << false << QStringList{"3"};
}

void TestScanner::unknownUnitFailingIsHeld()
{
    QFETCH(bool, comesUp);
    QFETCH(bool, held);
    QFETCH(QStringList, journal);
    // A name the test sets: the part is normal once snmpd answers it, failing before.
    m_snmpd.reset(new SnmpDaemon(QStringLiteral("tuxedo")));
    m_snmpd->setWritable(true);
    QString error;
    QVERIFY2(m_snmpd->start(&error), qPrintable(error));
    QVERIFY(FbTest::runStatement(m_db.get(), QStringLiteral("update tb_snmp_comunity set port = %1 where se_id = 500").arg(m_snmpd->port())));
    QVERIFY(FbTest::runStatement(m_db.get(), "update tb_snmp_logic set logic_text = 'foreach ($IN_DATA as $oid => $v) { if ($oid === ''"
                                                 + SysName + "'') compareStatus($v[''RE''], $v[''VALUE''] === ''zedi-up'' ? 0 : 3, "
                                                             "''1'', $v[''RE_STATUS'']); }' where se_type_id = 900"));
    QVERIFY(value("select status from tb_removable_elements where re_id = 501").isNull());
    const int holdMs = held ? TestSupport::ScaledMs(3000) : 0;
    if (held)
        m_scanner->setStatusHoldMs(holdMs);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(startScanner(), qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
    if (!held) {
        QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)),
                                  TestSupport::EventWaitMs);
        QVERIFY(!logHas(QStringLiteral("STATUS HELD")));
        QTRY_COMPARE_WITH_TIMEOUT(value("select list(status) from tb_sys_monitoring_log where re_id = 501").toString(),
                                  journal.join(','), TestSupport::EventWaitMs);
        return;
    }
    QVERIFY2(waitLog(QStringLiteral("STATUS HELD [RE_ID=501, status=3]"), TestSupport::EventWaitMs), qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
    QVERIFY(m_reStatus.isEmpty());
    if (comesUp) {
        const SnmpDaemon::ToolResult set = m_snmpd->run(QStringLiteral("snmpset"), {SysName, QStringLiteral("s"), QStringLiteral("zedi-up")});
        QVERIFY2(set.exitCode == 0, qPrintable(set.err));
        QVERIFY2(waitLog(QStringLiteral("STATUS NOT FILED [RE_ID=501, status=3"), holdMs + TestSupport::EventWaitMs), qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
        QCOMPARE(m_scanner->failuresNotFiled(), qint64(1));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!m_reStatus.isEmpty(), qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)), holdMs + TestSupport::EventWaitMs);
    if (!comesUp)
        QVERIFY2(clock.elapsed() >= holdMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(value("select list(status) from tb_sys_monitoring_log where re_id = 501").toString(), journal.join(','),
                              TestSupport::EventWaitMs);
}

ZEDI_TEST_MAIN(TestScanner)
#include "tst_snmpscanner.moc"

// The collector finds its own host id from the machine's private IPv4 addresses. The test runs
// itself again inside a private network namespace whose veth interface carries a private and a
// public address, so the machine's real addresses play no part.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "namespacerun.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

const char* const InsideVariable = "ZEDI_HOSTID_TEST_IN_NETNS";
const QString Sysdba = QStringLiteral("SYSDBA");

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(10000))
        return false;
    if (process.exitCode() != 0)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')), process.readAll().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool exec(CZURVDatabase& db, const QString& sql)
{
    if (!db.tr_st())
        return false;
    if (db.execStatement(sql, nullptr))
        return db.tr_co();
    db.tr_ro();
    return false;
}

int count(CZURVDatabase& db, const QString& sql)
{
    int n = -1;
    if (!db.tr_st())
        return n;
    QSqlQuery* query = db.execQuery(sql);
    if (query && query->next())
        n = query->value(0).toInt();
    delete query;
    db.tr_co();
    return n;
}

} // namespace

class TestHostIdOutside : public QObject
{
    Q_OBJECT

private slots:
    void inNetworkNamespace();
};

void TestHostIdOutside::inNetworkNamespace()
{
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("--net")}, InsideVariable, QStringLiteral("1"), 120000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

class TestHostIdInside : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void hostIdFromAddresses_data();
    void hostIdFromAddresses();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestHostIdInside::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    if (!run("ip", {"link", "set", "lo", "up"}) || !run("ip", {"link", "add", "zedi0", "type", "veth", "peer", "name", "zedi1"}))
        QSKIP("cannot make a veth pair in the namespace");
    QVERIFY(run("ip", {"addr", "add", "8.8.4.4/32", "dev", "zedi0"}));
    QVERIFY(run("ip", {"addr", "add", "172.20.1.5/24", "dev", "zedi0"}));
    QVERIFY(run("ip", {"link", "set", "zedi0", "up"}));
    QVERIFY(run("ip", {"link", "set", "zedi1", "up"}));

    m_file = m_dir.filePath(QStringLiteral("hostid.fdb"));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Records hardware addresses the way the collector's procedure does, unless the database
    // already carries that procedure.
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("SETUP"));
    QVERIFY(db.open());
    if (count(db, "select count(*) from rdb$procedures where rdb$procedure_name = 'SET_MAC_ADDRESS'") == 0) {
        QVERIFY(exec(db, "create procedure set_mac_address (host_id integer, macname varchar(256), mac varchar(256))"
                         " returns (result smallint) as begin"
                         " update or insert into tb_mac_address (host_id, host_macname, host_mac)"
                         " values (:host_id, :macname, :mac) matching (host_id, host_macname);"
                         " result = 0; end"));
    }
}

void TestHostIdInside::cleanup()
{
    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("CLEANUP"));
    QVERIFY(db.open());
    QVERIFY(exec(db, "delete from tb_sys_elements where host_id >= 50"));
}

void TestHostIdInside::hostIdFromAddresses_data()
{
    QTest::addColumn<int>("seType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("hostId");
    QTest::addColumn<bool>("macRecorded");
    QTest::newRow("monitoring server in 172.16.0.0/12") << 14 << "172.20.1.5" << 51 << true;
    QTest::newRow("server with control position: second lookup") << 108 << "172.20.1.5" << 51 << false;
    QTest::newRow("other element type") << 5 << "172.20.1.5" << -1 << false;
    QTest::newRow("public address is not examined") << 14 << "8.8.4.4" << -1 << false;
    QTest::newRow("loopback is not examined") << 14 << "127.0.0.1" << -1 << false;
}

void TestHostIdInside::hostIdFromAddresses()
{
    QFETCH(int, seType);
    QFETCH(QString, address);
    QFETCH(int, hostId);
    QFETCH(bool, macRecorded);

    CZURVDatabase db(QString(), m_file, Sysdba, QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open()); // no settings file: the walk runs
    QCOMPARE(db.hostId(), -1);
    QVERIFY(exec(db, QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (51, %1, 'me')").arg(seType)));
    QVERIFY(exec(db, QStringLiteral("insert into tb_ip_address (host_id, host_ip) values (51, '%1')").arg(address)));

    log.clear();
    db.loadHostId();
    QCOMPARE(db.hostId(), hostId);
    QCOMPARE(log.lines.last(), QStringLiteral("DB: HostId is %1").arg(hostId));
    QVERIFY2(log.lines.filter("Error").isEmpty(), qPrintable(log.lines.join('\n')));

    const int interfaces = QNetworkInterface::allInterfaces().size();
    QCOMPARE(count(db, "select count(*) from tb_mac_address where host_id = 51"), macRecorded ? interfaces : 0);
    if (macRecorded) {
        QCOMPARE(count(db, QStringLiteral("select count(*) from tb_mac_address where host_id = 51 and host_macname = 'zedi0'"
                                          " and host_mac = '%1'").arg(QNetworkInterface::interfaceFromName("zedi0").hardwareAddress())), 1);
    }
}

ZEDI_TEST_OWN_MAIN(tst_hostid)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestHostIdInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestHostIdOutside outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_hostid.moc"

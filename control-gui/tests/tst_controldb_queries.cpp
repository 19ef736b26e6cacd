// The database wrapper's query families on a small model: one gateway element 500 at 127.0.0.1
// and a terminal made through the wrapper itself. Every case runs on an embedded database and
// again through the private server.
#include "appstate.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

// init() runs these through runAll after the database file is built, so every test starts from the
// same rows. The odd values are deliberate: padded blanks in the description, three MAC rows out
// of name order, an option with both a text and the integer 0. "update or insert ... matching"
// works whether or not the base already holds the row. Commas separate statements and adjacent
// literals join, so a lost comma would merge two statements into one.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Other')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc, se_desc2, tech_status, tech_status_bak)"
    " values (500, 900, ' G   1 ', 'Second', 2, 5)",
    "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (500, 'eth1', 'dd:04')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (500, '', 'bb:02,,cc:03')",
    "insert into tb_mac_address (host_id, host_macname, host_mac) values (500, 'eth0', 'aa:01')",
    "insert into tb_snmp_comunity (se_id, port) values (500, 1161)",
    "insert into tb_se_settings (host_id, log_level, syslog_address) values (500, 3, '10.0.0.9')",
    "insert into tb_se_editors (host_id, editorhost_id, editoruser_id, edit_starttime)"
    " values (500, 500, 0, timestamp '2026-01-02 03:04:05')",
    "update or insert into tb_stm_settings (stm_settings_id, settings_data) values (1, 'blob')"
    " matching (stm_settings_id)",
    "update or insert into db_options (option_name, str_value, int_value) values ('ZZ_ZERO', 'text', 0)"
    " matching (option_name)",
    "update or insert into db_options (option_name, str_value, int_value) values ('ZZ_STR', 'hello', null)"
    " matching (option_name)",
};

// Takes the first argument of each recorded emission, in emission order. Callers use first() and
// last() on the result, which need at least one recorded line.
QStringList logOf(const QSignalSpy& spy)
{
    QStringList lines;
    for (const auto& args : spy)
        lines << args.at(0).toString();
    return lines;
}

} // namespace

// Qt Test calls initTestCase() once per object, and init() and cleanup() around every test
// function and every data row. So each case gets its own database file, connection and terminal,
// and no case may rely on rows that another one wrote.
class TestControlDbQueries : public QObject
{
    Q_OBJECT
public:
    // The mode is fixed for the life of the object. The main function makes one object per mode,
    // and makeDb(), makeGuest(), initTestCase() and init() branch on it.
    explicit TestControlDbQueries(bool viaServer) : m_viaServer(viaServer) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void elementReads();
    void missingHost();
    void macAddresses();
    void options();
    void findHostByIp_data();
    void findHostByIp();
    void users();
    void terminalChannels();
    void outerGateways();
    void terminalLists();
    void systemLists();
    void resourceNames_data();
    void resourceNames();
    void unreachableDatabase();

    void addSystemElement();
    void deleteSystemElement();
    void hostAddress();
    void schemeItemsAndStatistics();
    void refusedStatements();

    void versionNumbers();
    void createUIConfVersion();
    void versionBookkeeping();
    void refusedVersionStatements();

private:
    void runAll(const QStringList& statements);
    QVariant value(const QString& sql);
    // An empty user selects the default account of the current mode; a named user is passed on
    // with the given password.
    std::unique_ptr<ZURVDatabase> makeDb(const QString& user = QString(), const QString& password = QString());
    // A connection whose user holds no rights: every statement of a member fails.
    std::unique_ptr<ZURVDatabase> makeGuest();
    void verifyNoOpenTransaction(ZURVDatabase& db);

    // False for the embedded engine, true for the private server.
    bool m_viaServer;
    // Filled by initTestCase() in server mode only; in embedded mode it keeps its default values
    // and is not read.
    FbTest::ServerInfo m_server;
    QTemporaryDir m_dir;
    // Path of the current test's database, set in init() and removed in cleanup().
    QString m_file;
    std::unique_ptr<ZURVDatabase> m_db;
    // Id of the terminal that init() adds. The database assigns it, so the tests build their SQL
    // and expected lines from this value instead of a fixed number.
    int m_terminal = -1;
};

// QSKIP here skips every test of the object, not just this step. The embedded engine is checked
// before the mode, so without it the server run is skipped too.
void TestControlDbQueries::initTestCase()
{
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
    if (m_viaServer) {
        m_server = FbTest::serverInfo();
        if (!m_server.available)
            QSKIP(qPrintable(m_server.skipReason));
    }
}

// The choice of account depends on the user alone: in server mode a password given with an empty
// user is ignored in favour of the server's own. In embedded mode the host stays empty and SYSDBA
// is used with whatever password was given, normally none.
std::unique_ptr<ZURVDatabase> TestControlDbQueries::makeDb(const QString& user, const QString& password)
{
    if (m_viaServer)
        return std::make_unique<ZURVDatabase>(m_server.host, m_file, user.isEmpty() ? m_server.user : user,
                                              user.isEmpty() ? m_server.password : password);
    return std::make_unique<ZURVDatabase>(QString(), m_file, user.isEmpty() ? QStringLiteral("SYSDBA") : user,
                                          password);
}

// Returns null when such a connection cannot be had, in server mode or when the embedded engine
// does not open for this user. Callers must test the pointer and skip the case.
std::unique_ptr<ZURVDatabase> TestControlDbQueries::makeGuest()
{
    // Through the server a user needs an account; the embedded engine takes the name as given.
    if (m_viaServer)
        return nullptr;
    auto guest = makeDb(QStringLiteral("GUEST"), QStringLiteral("x"));
    if (!guest->checkConnection())
        return nullptr;
    return guest;
}

void TestControlDbQueries::verifyNoOpenTransaction(ZURVDatabase& db)
{
    // A closed connection would refuse a transaction as well, so the connection is checked first.
    // A failure on the next step then points to a transaction that was left open.
    QVERIFY(db.checkConnection());
    // The driver refuses a second transaction while one is open.
    QVERIFY(db.db.transaction());
    // The probe ends its own transaction, otherwise later calls on the same connection would find
    // that one open.
    QVERIFY(db.db.rollback());
}

// The order matters: the file must exist before makeDb() points at it, the connection must exist
// before runAll() uses it, and the terminal is added last, on top of the fixture rows.
void TestControlDbQueries::init()
{
    // The server opens the database file itself, so in server mode the file goes into the server's
    // data folder. The process id in the name keeps test processes running at the same time apart.
    const QString folder = m_viaServer ? m_server.dataDir : m_dir.path();
    m_file = QDir(folder).filePath(QStringLiteral("controldb-%1.fdb").arg(QCoreApplication::applicationPid()));
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = makeDb();
    runAll(Fixture);
    QString text;
    // Adding the terminal through the wrapper also brings what belongs to it: terminalChannels()
    // finds twelve channels although Fixture inserts none. A failed call returns -1, hence the
    // check for a positive id.
    m_terminal = m_db->dbAddSystemElement(1, QStringLiteral("10.1.1.21"), QStringLiteral("Desk"), text);
    QVERIFY2(m_terminal > 0, qPrintable(text));
    // Set again for every test, so a changed value cannot carry over. versionNumbers() expects
    // user_id 0 in the version row it creates.
    currentUserId = 0;
}

void TestControlDbQueries::cleanup()
{
    // The connection goes before the file: an open database may not be removable, and the next
    // init() builds a file under the same name.
    m_db.reset();
    QFile::remove(m_file);
}

// Works on m_db, so it can only run after init() has made the connection. A failed QVERIFY2 leaves
// this helper and marks the test as failed, but the calling test goes on with its next line; the
// message names the statement.
void TestControlDbQueries::runAll(const QStringList& statements)
{
    for (const QString& statement : statements) {
        QString error;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, error), qPrintable(statement + ": " + error));
    }
}

// Gives the first column of the first row, or an invalid QVariant when the query fails or has no
// row. dbQuery hands over the query object, so it is finished and deleted here once the value has
// been copied out.
QVariant TestControlDbQueries::value(const QString& sql)
{
    QSqlQuery* query = m_db->dbQuery(sql);
    if (!query)
        return QVariant();
    QVariant v;
    if (query->next())
        v = query->value(0);
    query->finish();
    delete query;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Options, elements, hosts and users

void TestControlDbQueries::elementReads()
{
    ZURVDatabase& db = *m_db;
    // Starting with a leftover text shows that a successful read clears it. An untouched argument
    // would fail the isEmpty() check after the first call.
    QString error = "stale";
    QCOMPARE(db.dbGetElementTypeId(500, error), 900);
    QVERIFY(error.isEmpty());
    QCOMPARE(db.dbGetElementTypeDesc(500, error), QStringLiteral("Gate"));
    QCOMPARE(db.dbGetHostIp(500, error), QStringLiteral("127.0.0.1"));
    // The description comes back as stored, blanks included. Other members tidy it: the refusal
    // text in hostAddress() shows the same element as 'G 1'.
    QCOMPARE(db.dbGetElementDesc(500, error), QStringLiteral(" G   1 "));
    QCOMPARE(db.dbGetElementDesc2(500, error), QStringLiteral("Second"));
    // The flag picks the column: false reads tech_status, which is 2 in the fixture, and true
    // reads tech_status_bak, which is 5.
    QCOMPARE(db.dbGetElementTechStatus(500, false, error), 2);
    QCOMPARE(db.dbGetElementTechStatus(500, true, error), 5);
    QCOMPARE(db.dbGetSnmpPort(500, error), QStringLiteral("1161"));
    QCOMPARE(db.dbGetStmSettings(error), QByteArray("blob"));

    // Only the columns that hold a value, under upper-case names.
    const QHash<QString, QString> settings = db.dbGetElementSettings(500, error);
    QCOMPARE(settings, (QHash<QString, QString>{{"HOST_ID", "500"}, {"LOG_LEVEL", "3"}, {"SYSLOG_ADDRESS", "10.0.0.9"}}));

    int editorHost = 0, editorUser = 0;
    QDateTime start;
    QVERIFY(db.dbGetEditorLock(500, editorHost, editorUser, start, error));
    QCOMPARE(editorHost, 500);
    QCOMPARE(editorUser, 0);
    QCOMPARE(start, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // The same variables are passed again on purpose. They still hold 500, 0 and a valid time from
    // the call above, so a call that finds no lock must overwrite them with -1, -1 and an invalid
    // time. Having no lock is not an error, so the text stays empty.
    QVERIFY(!db.dbGetEditorLock(m_terminal, editorHost, editorUser, start, error));
    QCOMPARE(editorHost, -1);
    QCOMPARE(editorUser, -1);
    QVERIFY(!start.isValid());
    QVERIFY(error.isEmpty());

    // A version without an option row counts as unprotected and gives 0; the row inserted next
    // turns the answer into 1.
    QCOMPARE(db.dbGetUIVersionProtection(77, error), 0);
    runAll({"insert into tb_ui_conf_options (ui_conf_version, protect) values (77, 1)"});
    QCOMPARE(db.dbGetUIVersionProtection(77, error), 1);
    // 0 is the answer of a working query here, while unreachableDatabase() expects -1 from the
    // same member when the connection fails.
    QCOMPARE(db.dbGetFirstVoiceVersion(error), 0);
    QVERIFY(error.isEmpty());
}

// A host without rows gives every member's empty value and no error text.
void TestControlDbQueries::missingHost()
{
    ZURVDatabase& db = *m_db;
    const int none = 9999;
    QString error = "stale";
    // The empty value differs by member: -1 for the type id, 0 for the technical status, an empty
    // string or container for the rest. Callers cannot test one common value for "not there".
    QCOMPARE(db.dbGetElementTypeId(none, error), -1);
    QCOMPARE(error, QString());
    QCOMPARE(db.dbGetElementTypeDesc(none, error), QString());
    QCOMPARE(db.dbGetHostIp(none, error), QString());
    QCOMPARE(db.dbGetElementDesc(none, error), QString());
    QCOMPARE(db.dbGetElementTechStatus(none, true, error), 0);
    QCOMPARE(db.dbGetSnmpPort(none, error), QString());
    QVERIFY(db.dbGetElementSettings(none, error).isEmpty());
    QVERIFY(db.dbGetHostMacs(none, error).isEmpty());
    QVERIFY(db.dbGetHostMacsSorted(none, error).isEmpty());
    QVERIFY(db.dbGetTerminalChannels(none, error).isEmpty());
    QCOMPARE(error, QString());
}

void TestControlDbQueries::macAddresses()
{
    QString error;
    // Named rows by name descending; the unnamed row's list split with the empty part dropped.
    QCOMPARE(m_db->dbGetHostMacsSorted(500, error), (QStringList{"dd:04", "aa:01", "bb:02", "cc:03"}));
    // The hash form does not split anything. The unnamed row is a single entry under an empty key,
    // with its list and the double comma as stored.
    QCOMPARE(m_db->dbGetHostMacs(500, error),
             (QHash<QString, QString>{{"eth1", "dd:04"}, {"eth0", "aa:01"}, {"", "bb:02,,cc:03"}}));
    QVERIFY(error.isEmpty());
}

void TestControlDbQueries::options()
{
    ZURVDatabase& db = *m_db;
    QString error;
    const QHash<QString, QString> all = db.dbGetOptions(error);
    QVERIFY(error.isEmpty());
    // This row holds both 'text' and the integer 0, and the integer wins even though it is zero.
    // The text is taken when the integer is null, as for ZZ_STR below.
    QCOMPARE(all.value("ZZ_ZERO"), QStringLiteral("0"));
    QCOMPARE(all.value("ZZ_STR"), QStringLiteral("hello"));
    // This row is not in Fixture; it comes with the patched database itself.
    QCOMPARE(all.value("LANGUAGE"), QStringLiteral("ru"));

    QCOMPARE(db.dbGetStrOption("ZZ_STR", error), QStringLiteral("hello"));
    QCOMPARE(db.dbGetIntOption("ZZ_ZERO", error), 0);
    // A missing integer option gives -1 without an error text. The refused read in
    // refusedStatements() also gives -1, so only the error text tells the two apart.
    QCOMPARE(db.dbGetIntOption("ZZ_MISSING", error), -1);
    QVERIFY(error.isEmpty());
    QCOMPARE(db.dbGetStrOption("ZZ_MISSING", error), QString());
    QVERIFY(error.isEmpty());

    // The first call creates the row and the second one adds the integer to the same name; the
    // reads below show that neither write clears the other's column. The apostrophe would end an
    // SQL literal, so it must reach the database as part of the value.
    QVERIFY(db.dbSetStrOption("ZZ_NEW", "it's", error));
    QVERIFY(db.dbSetIntOption("ZZ_NEW", 42, error));
    QCOMPARE(db.dbGetStrOption("ZZ_NEW", error), QStringLiteral("it's"));
    QCOMPARE(db.dbGetIntOption("ZZ_NEW", error), 42);
    // A value too long for the column: the statement fails and the transaction is gone.
    QVERIFY(!db.dbSetStrOption(QString(300, 'n'), "x", error));
    QVERIFY(!error.isEmpty());
    verifyNoOpenTransaction(db);
}

void TestControlDbQueries::findHostByIp_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<int>("expected");
    QTest::newRow("any type") << "127.0.0.1" << -1 << 500;
    QTest::newRow("its type") << "127.0.0.1" << 900 << 500;
    // Type 901 exists in the fixture but is not the type of element 500, so the address matches
    // and the type does not. A type id of -1, as in the first row, means no type filter.
    QTest::newRow("other type") << "127.0.0.1" << 901 << -1;
    QTest::newRow("unknown") << "10.9.9.9" << -1 << -1;
    // The whole text must be compared as one address, which no host has. If it became part of the
    // statement, the or-condition would hold for every row and a host would be found instead of
    // -1.
    QTest::newRow("quote") << "127.0.0.1' or '1'='1" << -1 << -1;
}

void TestControlDbQueries::findHostByIp()
{
    QFETCH(QString, ip);
    QFETCH(int, typeId);
    QFETCH(int, expected);
    QString error = "stale";
    QCOMPARE(m_db->dbFindHostByIp(ip, typeId, error), expected);
    QCOMPARE(error, QString());
}

void TestControlDbQueries::users()
{
    QString error;
    // User 0 is a real account that comes with the patched database. That is why the unknown user
    // below is marked by -1 and not by 0.
    const UserLoginInfo root = m_db->dbGetUser(0, error);
    QCOMPARE(root.userId, 0);
    QCOMPARE(root.role, 1);
    QCOMPARE(root.userName, QStringLiteral("root"));
    QVERIFY(root.password.isEmpty());
    const UserLoginInfo none = m_db->dbGetUser(9999, error);
    QCOMPARE(none.userId, -1);
    QCOMPARE(none.role, -1);
    QCOMPARE(none.options, 0);
    QVERIFY(none.userName.isEmpty());
    QVERIFY(error.isEmpty());
}

void TestControlDbQueries::terminalChannels()
{
    QString error;
    // Without the filter no location is appended, although the sections carry one.
    const QHash<int, QString> all = m_db->dbGetTerminalChannels(m_terminal, error);
    QCOMPARE(all.size(), 12);
    for (const QString& desc : all)
        QVERIFY2(!desc.contains('('), qPrintable(desc));
    // The filter changes both the set and the text: one of the twelve channels drops out, and the
    // descriptions checked below gain their location in brackets.
    const QHash<int, QString> devices = m_db->dbGetTerminalChannels(m_terminal, error, true);
    QCOMPARE(devices.size(), 11);
    QCOMPARE(devices.value(1), all.value(1) + " (HEADSET)");
    QCOMPARE(devices.value(3), all.value(3) + " (SPEAKER_#1)");
    QVERIFY(error.isEmpty());
}

void TestControlDbQueries::outerGateways()
{
    runAll({"insert into tb_outer_gw (outer_gw_id, gw_name, gw_dialstring, gw_callerid, gw_code) values (1, 'City', '9', '100', 7)",
            "insert into tb_outer_gw (outer_gw_id, gw_name, gw_dialstring, gw_callerid) values (2, 'Port', '8', null)",
            "insert into tb_ui_conf (ui_conf_version, modify_time) values (7, current_timestamp)",
            "insert into tb_outer_gw_conf (outer_gw_id, ui_conf_version, caller_id) values (1, 7, '555')"});
    QString error;
    // The spy is made after the inserts, so the log holds only what the reads below produce.
    QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
    // Gateway 1 is part of version 7, so the caller id '555' set for that version replaces its own
    // '100', and the last field is 1. Gateway 2 is not part of it and is left out unless the
    // second argument is true; then its null caller id and code become empty fields and the last
    // field is 0.
    QCOMPARE(m_db->dbGetOuterGateways(7, false, error), (QHash<int, QString>{{1, "City|9|555|7|1"}}));
    QCOMPARE(m_db->dbGetOuterGateways(7, true, error),
             (QHash<int, QString>{{1, "City|9|555|7|1"}, {2, "Port|8|||0"}}));
    // A negative version stands for no version and must go to the procedure as null, which the
    // logged statement shows.
    QCOMPARE(m_db->dbGetOuterGateways(-1, true, error).size(), 2);
    QVERIFY(logOf(log).last().startsWith("q(select * from get_list_outer_gw(null))"));
    QVERIFY(error.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Terminal directories and lists

void TestControlDbQueries::terminalLists()
{
    ZURVDatabase& db = *m_db;
    const QString t = QString::number(m_terminal);
    QString error = "stale";
    QVERIFY(db.dbGetTerminalNotebook(m_terminal, error).isEmpty());
    QCOMPARE(error, QString());

    // The select calls a procedure that writes, so it runs in an explicit transaction and needs
    // the commit to last. The generated ids are copied out before the query is finished and
    // deleted, because the expected lines below are built from them.
    QVERIFY(db.dbBeginTransaction());
    QSqlQuery* q = db.dbExec("select group_id, rec_id from add_terminal_nb(?, 'Tower', '100', 'a', 'Anna %1', null, 'x')",
                             QVariantList{m_terminal});
    QVERIFY(q && q->next());
    const QString group = q->value(0).toString(), rec = q->value(1).toString();
    q->finish();
    delete q;
    QVERIFY(db.dbCommit());
    // The percent sign stays as it is; a null dial string leaves the last field empty.
    QCOMPARE(db.dbGetTerminalNotebook(m_terminal, error), QStringList{group + "|" + rec + "|Anna %1|"});
    QCOMPARE(db.dbGetTerminalNotebookGroups(m_terminal, error), QStringList{group + "|Tower|100"});

    bool isDefault = false;
    // Without a row of its own the terminal takes the value from the options and the flag is set.
    // Once tb_terminal_themes holds a row for it, that row wins and the flag is cleared.
    runAll({"update db_options set str_value = 'Light' where option_name = 'COLORTHEME_DEFAULT'",
            "update db_options set int_value = 42 where option_name = 'EMERGENCYMENU_DEFAULT'"});
    QCOMPARE(db.dbGetColorTheme(m_terminal, isDefault, error), QStringLiteral("Light"));
    QVERIFY(isDefault);
    runAll({"insert into tb_terminal_themes (host_id, theme_name) values (" + t + ", 'Dark')"});
    QCOMPARE(db.dbGetColorTheme(m_terminal, isDefault, error), QStringLiteral("Dark"));
    QVERIFY(!isDefault);
    // The flag is still false from the theme call, so this also shows that the member sets it
    // itself.
    QCOMPARE(db.dbGetEmergencyMenuId(m_terminal, isDefault, error), 42);
    QVERIFY(isDefault);

    runAll({"insert into tb_alarms (alarm_id, alarm_name) values (9, 'Fire')",
            "insert into tb_alarm_paths (alarm_id, path_id, host_id, confirm_timeout, options, repeat_count)"
            " values (9, 1, " + t + ", 20, 1, 2)",
            "insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_address, custom_name, custom_caller)"
            " values (9, 3, 0, 'sip:9@10.9.9.9', '  Chief   of  shift ', '100')"});
    // Path 1 has no custom values, so name and address come from the terminal, with port 5060
    // added. Path 3 has host 0 and uses its custom fields: '  Chief   of  shift ' is reduced to
    // single blanks, and the unset timeout, options and repeat count give 0. The leading blank in
    // some fields is part of the format.
    QCOMPARE(db.dbGetAlarmPaths(9, error),
             (QStringList{t + "| Desk| 10.1.1.21:5060|1|20|1| |2", "0| Chief of shift| sip:9@10.9.9.9|3|0|0| 100|0"}));

    // The data contains %1, the place marker of QString::arg, and must come through the building
    // of the line unchanged.
    runAll({"insert into tb_terminal_aons (aon_id, host_id, aon_name, aon_data) values (4, " + t + ", 'n', '200%1')"});
    QCOMPARE(db.dbGetTerminalAons(m_terminal, error), QStringList{"4|200%1"});

    const QStringList endpoints = db.dbGetSipEndpoints(m_terminal, error);
    QCOMPARE(endpoints, QStringList{"sip:10.1.1.21:5060"});
    const int sipChannel = db.dbGetFirstSipEndpointChannel(m_terminal, error);
    // The channel id is assigned by the database, so it is compared with the stored row. Element
    // 500 has no such row and gives -1.
    QCOMPARE(sipChannel, value("select endp_channel_id from tb_terminal_sip_ip where host_id = " + t).toInt());
    QCOMPARE(db.dbGetFirstSipEndpointChannel(500, error), -1);

    QVERIFY(db.dbGetTerminalReserveInfo(m_terminal, error).isEmpty());
    runAll({"insert into tb_terminal_reservegroups (group_id, group_name) values (3, 'R')",
            "insert into tb_terminal_reserves (group_id, prio, host_id) values (3, null, " + t + ")",
            "insert into tb_terminal_reserves (group_id, prio, host_id) values (3, 3, 500)"});
    // The terminal was put into group 3 with a null priority. In the lines below priorities come
    // out one higher than stored, with null counted as 0: null gives 1 for the terminal, and 3
    // gives 4 for element 500.
    QCOMPARE(db.dbGetTerminalReserveInfo(m_terminal, error), QStringList{"3:1"});
    QCOMPARE(db.dbGetTerminalReserves(m_terminal, error),
             (QStringList{"1|" + t + "|10.1.1.21:5060", "4|500|127.0.0.1:5060"}));
    QVERIFY(error.isEmpty());
}

void TestControlDbQueries::systemLists()
{
    ZURVDatabase& db = *m_db;
    QString error;
    // The inserted names carry extra blanks, some columns are left null and one text contains %1,
    // so the lists below show how each is handled. The resource table is emptied first, so only
    // the three known resources remain.
    runAll({"insert into tb_agents_groups (agroup_id, agroup_name) values (5, 'Desk')",
            "insert into tb_agents (agent_id, agroup_id, agent_name, agent_dialstring) values (7, 5, ' Anna  B ', '101')",
            "insert into tb_agents (agent_id, agroup_id, agent_name) values (8, 5, 'Empty')",
            "delete from tb_resources",
            "insert into tb_resources (res_name, res_id, res_hostid, res_type, res_desc) values (' R  3 ', 3, 500, 2, '50%1')",
            "insert into tb_resources (res_name, res_id, res_hostid, res_type) values ('R7', 7, 500, 5)",
            "insert into tb_resources (res_name, res_id, res_hostid, res_type) values ('R12', 12, 500, 1)",
            "insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (7, 3, 1)",
            "insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (7, 7, 2)",
            "insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (7, 12, 3)",
            "insert into tb_operators (operator_id, operator_name, operator_login, operator_password, operator_options)"
            " values (1, 'Op  One', 'op1', 'abc123', null)",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'U')",
            "insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number, li_channel, li_type)"
            " values (1, 501, 500, 1, 1, 0)",
            "insert into tb_terminal_channels (channel_id, channel_desc) values (900, ' Radio   one ')",
            "insert into tb_terminal_radio (gw_resource_id, radio_channel_id, remoteaddress, remoteport)"
            " values (1, 900, ' 10.5.5.5 ', null)"});
    // The resource ids of agent 7 are joined with underscores here, but with commas in
    // dbGetAgentResourceLists(). Agent 8 has no resources: here it keeps an empty last field,
    // there it has no entry at all.
    QCOMPARE(db.dbGetAgents(error), (QStringList{"7|5|Anna B|101||3_7_12", "8|5|Empty|||"}));
    QCOMPARE(db.dbGetAgentResourceLists(error), (QHash<int, QString>{{7, "3,7,12"}}));
    QCOMPARE(db.dbGetAgentNames(error), (QHash<int, QString>{{7, "Anna B"}, {8, "Empty"}}));
    QVERIFY(db.dbGetResources(error).contains(QStringLiteral("R 3|500||2|50%1|||3")));
    // The null options column comes out as 0, and the two blanks in the name become one.
    QCOMPARE(db.dbGetOperators(error), QStringList{"1|Op One|op1|abc123|0"});
    QCOMPARE(db.dbGetRadioStations(error), QStringList{"900|Radio one|10.5.5.5|0"});
    QVERIFY(error.isEmpty());
}

void TestControlDbQueries::resourceNames_data()
{
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QString>("statementEnd");
    QTest::addColumn<QList<int>>("ids");
    // An empty type list must give a statement without any condition. The closing bracket belongs
    // to the log format, which wraps the statement as q(...), so matching it proves that nothing
    // follows.
    QTest::newRow("all") << QVector<int>{} << "from tb_resources)" << QList<int>{3, 7, 12};
    // Types 2 and 5 select resources 3 and 7; resource 12 has type 1 and falls out.
    QTest::newRow("two types") << QVector<int>{2, 5} << "where res_type in (2,5))" << QList<int>{3, 7};
}

void TestControlDbQueries::resourceNames()
{
    QFETCH(QVector<int>, types);
    QFETCH(QString, statementEnd);
    QFETCH(QList<int>, ids);
    runAll({"delete from tb_resources",
            "insert into tb_resources (res_name, res_id, res_type) values (' R  3 ', 3, 2)",
            "insert into tb_resources (res_name, res_id, res_type) values ('R7', 7, 5)",
            "insert into tb_resources (res_name, res_id, res_type) values ('R12', 12, 1)"});
    QSignalSpy log(m_db.get(), &ZURVDatabase::LogMsg);
    QString error;
    const QHash<int, QString> names = m_db->dbGetResourceNames(error, types);
    QList<int> keys = names.keys();
    // QHash returns its keys in no fixed order, so they are sorted before being compared with the
    // expected list.
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, ids);
    QCOMPARE(names.value(3), QStringLiteral("R 3"));
    // The lookup must be the first thing logged after the spy was made; a statement run ahead of
    // it would fail this check.
    QVERIFY2(logOf(log).first().contains(statementEnd), qPrintable(logOf(log).first()));
}

// A connection that cannot be opened: failure values, the older error text, a re-open next time.
void TestControlDbQueries::unreachableDatabase()
{
    // Nothing creates this file, and the empty host means the server is not asked, in server mode
    // either. The object is separate from m_db, which stays untouched.
    ZURVDatabase db(QString(), m_dir.filePath("missing.fdb"), "SYSDBA", "x");
    QSignalSpy log(&db, &ZURVDatabase::LogMsg);
    QString error = "stale";
    QCOMPARE(db.dbGetElementTypeId(500, error), -1);
    // This member clears the old text but reports nothing about the failed open, whereas
    // dbGetActualUIVersionNumber() and dbAddSystemElement() below do set a text.
    QCOMPARE(error, QString());
    QCOMPARE(db.dbGetFirstVoiceVersion(error), -1);
    QVERIFY(db.dbGetTerminalNotebook(500, error).isEmpty());
    QCOMPARE(db.dbGetFirstSipEndpointChannel(500, error), -1);
    QCOMPARE(db.dbGetActualUIVersionNumber(500, error), -1);
    QVERIFY(error.startsWith("dbGetActualUIVersionNumber. "));
    QCOMPARE(db.dbAddSystemElement(1, "10.0.0.1", "x", error), -1);
    QVERIFY(error.startsWith(QString::fromUtf8("Ошибка добавления устройства!\n")));
    QCOMPARE(log.count(), 6); // one failed open per member, nothing run
    for (const QString& line : logOf(log))
        QVERIFY2(line.startsWith("checkConnection"), qPrintable(line));
}

// ---------------------------------------------------------------------------------------------
// Options and system elements

void TestControlDbQueries::addSystemElement()
{
    ZURVDatabase& db = *m_db;
    QString error;
    QCOMPARE(value("select host_ip from tb_ip_address where host_id = " + QString::number(m_terminal)).toString(),
             QStringLiteral("10.1.1.21"));

    // An address in use is refused and the element that holds it keeps its name.
    QCOMPARE(db.dbAddSystemElement(1, "10.1.1.21", "Other desk", error), -1);
    QCOMPARE(error, QString::fromUtf8("Ошибка добавления устройства!\n"
                                      "В системе уже зарегистрировано устройство с IP адресом 10.1.1.21."));
    QCOMPARE(db.dbGetElementDesc(m_terminal, error), QStringLiteral("Desk"));
    verifyNoOpenTransaction(db);

    // An unknown type: the procedure fails, nothing is added.
    const int before = value("select count(*) from tb_sys_elements").toInt();
    QCOMPARE(db.dbAddSystemElement(9999, "10.1.1.22", "x", error), -1);
    QVERIFY(error.endsWith("10.1.1.22."));
    QCOMPARE(value("select count(*) from tb_sys_elements").toInt(), before);
    verifyNoOpenTransaction(db);

    const int gate = db.dbAddSystemElement(900, "10.1.1.23", "Gate 2", error);
    // New ids rise, so an element added later has a higher id than the terminal from init(). The
    // error text from the failed call above must be cleared as well.
    QVERIFY(gate > m_terminal);
    QVERIFY(error.isEmpty());
    QCOMPARE(db.dbFindHostByIp("10.1.1.23", 900, error), gate);
}

void TestControlDbQueries::deleteSystemElement()
{
    QString error;
    QCOMPARE(m_db->dbDeleteSystemElement(500, error), 500);
    QVERIFY(error.isEmpty());
    QCOMPARE(m_db->dbGetElementTypeId(500, error), -1);
    // The result tells three outcomes apart: the id itself when the element was deleted, -2 when
    // there is none, and -1 when the database refuses the statement, as refusedStatements() shows.
    QCOMPARE(m_db->dbDeleteSystemElement(500, error), -2);
    QCOMPARE(error, ZURVDatabase::errInternal + "NOTFOUND");
    verifyNoOpenTransaction(*m_db);
}

void TestControlDbQueries::hostAddress()
{
    ZURVDatabase& db = *m_db;
    QString error;
    // The second argument is a host to leave out of the search. With 0 nobody is left out and
    // element 500 is found; with 500 the holder of the address is ignored and the result is empty.
    QCOMPARE(db.dbCheckIfSystemElementExist("127.0.0.1", 0, error), QStringLiteral(" G   1 "));
    QCOMPARE(db.dbCheckIfSystemElementExist("127.0.0.1", 500, error), QString());
    QCOMPARE(db.dbCheckIfSystemElementExist("10.9.9.9", 0, error), QString());
    QVERIFY(error.isEmpty());

    QSignalSpy changed(&db, &ZURVDatabase::hostAddressChanged);
    // The address belongs to element 500, so the change is refused: the stored address stays and
    // no signal is sent.
    QVERIFY(!db.dbSetHostIp(m_terminal, "127.0.0.1", error));
    QCOMPARE(error, QString::fromUtf8("В системе уже зарегистрировано устройство с IP адресом 127.0.0.1: 'G 1'."));
    QCOMPARE(db.dbGetHostIp(m_terminal, error), QStringLiteral("10.1.1.21"));
    QCOMPARE(changed.count(), 0);

    // Setting the address the terminal already has is accepted and also sends the signal, which is
    // why two signals are expected after these two calls.
    QVERIFY(db.dbSetHostIp(m_terminal, "10.1.1.21", error));
    QVERIFY(db.dbSetHostIp(m_terminal, "10.1.1.40", error));
    QVERIFY(error.isEmpty());
    QCOMPARE(db.dbGetHostIp(m_terminal, error), QStringLiteral("10.1.1.40"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last(), (QVariantList{m_terminal, QStringLiteral("10.1.1.40")}));
}

void TestControlDbQueries::schemeItemsAndStatistics()
{
    ZURVDatabase& db = *m_db;
    QString error;
    runAll({"insert into tb_scheme_items (item_id, item_type) values (77, 1)",
            "insert into tb_terminal_talk_statistic (id, se_id, channel_id) values (1, 500, 1)"});
    QVERIFY(db.dbDeleteSchemeItem(77, error));
    QVERIFY(error.isEmpty());
    QCOMPARE(value("select count(*) from tb_scheme_items where item_id = 77").toInt(), 0);
    // The outcome is read from the error text alone, so an empty text is the sign of success.
    db.dbStatsCleanup(error);
    QVERIFY(error.isEmpty());
    QCOMPARE(value("select count(*) from tb_terminal_talk_statistic").toInt(), 0);
    verifyNoOpenTransaction(db);
}

// Statements that the database refuses: the member's error text and no transaction left open.
void TestControlDbQueries::refusedStatements()
{
    // The guest is a second connection to the same file, beside m_db, which stays open.
    auto guest = makeGuest();
    if (!guest)
        QSKIP("a user without rights needs the embedded engine");
    QString error;
    QVERIFY(!guest->dbDeleteSchemeItem(77, error));
    // The prefix "dbDeleteSchemeItem. " is exactly 20 characters long, so a longer text proves
    // that a reason follows it.
    QVERIFY2(error.startsWith("dbDeleteSchemeItem. ") && error.size() > 20, qPrintable(error));
    verifyNoOpenTransaction(*guest);

    guest->dbStatsCleanup(error);
    QVERIFY(!error.isEmpty());
    verifyNoOpenTransaction(*guest);

    QCOMPARE(guest->dbAddSystemElement(1, "10.1.1.50", "x", error), -1);
    QCOMPARE(error, QString::fromUtf8("Ошибка добавления устройства!\n") + guest->lastError.text());
    verifyNoOpenTransaction(*guest);
    // Element 500 exists, so -1 reports the refusal and not a missing element, which would give
    // -2.
    QCOMPARE(guest->dbDeleteSystemElement(500, error), -1);
    QCOMPARE(error, guest->lastError.text());
    QVERIFY(!guest->dbSetHostIp(m_terminal, "10.1.1.50", error));
    QCOMPARE(error, guest->lastError.text());
    verifyNoOpenTransaction(*guest);

    QVERIFY(guest->dbGetOptions(error).isEmpty());
    QCOMPARE(error, ZURVDatabase::errQueryExec + guest->lastError.text());
    QVERIFY(guest->dbGetElementSettings(500, error).isEmpty());
    QVERIFY(error.startsWith(ZURVDatabase::errQueryExec));
    QCOMPARE(guest->dbCheckIfSystemElementExist("127.0.0.1", 0, error), QString());
    QVERIFY(error.startsWith("dbCheckIfSystemElementExist. " + ZURVDatabase::errQueryExec));
    QVERIFY(guest->dbGetTerminalNotebook(m_terminal, error).isEmpty());
    QCOMPARE(error, guest->lastError.text());
    QVERIFY(!error.isEmpty());
    // The LANGUAGE option exists, so -1 comes from the refused read; the error text must say so,
    // unlike for a missing option.
    QCOMPARE(guest->dbGetIntOption("LANGUAGE", error), -1);
    QCOMPARE(error, guest->lastError.text());
}

// ---------------------------------------------------------------------------------------------
// Terminal configuration versions

void TestControlDbQueries::versionNumbers()
{
    ZURVDatabase& db = *m_db;
    QString error = "stale";
    QSignalSpy log(&db, &ZURVDatabase::LogMsg);
    // No UI load record: one statement, three unknown versions.
    QCOMPARE(db.dbGetActualVersionNumbers(m_terminal, error), (QHash<int, int>{{0, -1}, {1, -1}, {2, -1}}));
    QCOMPARE(error, QString());
    QCOMPARE(log.count(), 1);

    const int v1 = db.dbCreateUIConfVersion("form one", "A", "1,3", "info", 0, 0, error);
    const int v2 = db.dbCreateUIConfVersion("form two", "B", "1", QString(), 0, uint(v1), error);
    QVERIFY2(v1 > 0 && v2 > v1, qPrintable(error));
    // The channel list "1,3" is split into one row per channel, hence two rows for this version.
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version = " + QString::number(v1)).toInt(), 2);
    QCOMPARE(value("select user_id from tb_ui_conf where ui_conf_version = " + QString::number(v1)).toInt(), 0);

    // The newest record counts, not the highest version.
    QVERIFY(db.dbSetTerminalConfVersions(m_terminal, uint(v2), 1, 0, error));
    QVERIFY(db.dbSetTerminalConfVersions(m_terminal, uint(v1), 1, 0, error));
    QCOMPARE(db.dbGetActualUIVersionNumber(m_terminal, error), v1);
    runAll({"update db_options set int_value = 6 where option_name = 'SYSTEM_CONF_VERSION'"});
    // Entry 0 follows the SYSTEM_CONF_VERSION option, set to 6 just above, and entry 1 is the UI
    // version recorded last for the terminal.
    QCOMPARE(db.dbGetActualVersionNumbers(m_terminal, error), (QHash<int, int>{{0, 6}, {1, v1}, {2, 0}}));
    QVERIFY(error.isEmpty());

    // -5 is a value the member does not return here, so the 0 below proves that it was written.
    int voice = -5;
    QCOMPARE(db.dbGetUIConfig(m_terminal, error, voice, uint(v1)), QByteArray("form one"));
    QCOMPARE(voice, 0);
    QVERIFY(error.isEmpty());
    // A null result means failure, and the error text names which part was missing: the version
    // here, the terminal below, where element 500 is not a terminal.
    QVERIFY(db.dbGetUIConfig(m_terminal, error, voice, 99999).isNull());
    QCOMPARE(error, "dbGetUIConfig. " + ZURVDatabase::errInternal + "UI_CONF_VERSION NOT EXIST");
    QVERIFY(db.dbGetUIConfig(500, error, voice, uint(v1)).isNull());
    QCOMPARE(error, "dbGetUIConfig. " + ZURVDatabase::errInternal + "TERMINAL NOT EXIST");
}

void TestControlDbQueries::createUIConfVersion()
{
    ZURVDatabase& db = *m_db;
    QString error;
    const int before = value("select count(*) from tb_ui_conf").toInt();
    // Channel 3 is accepted, 99 is unknown and x is not a number. One bad entry refuses the whole
    // version, and the message lists all the bad ones, not just the first.
    QCOMPARE(db.dbCreateUIConfVersion("p", "A", "3,99,x", QString(), 0, 0, error), -1);
    QCOMPARE(error, QString::fromUtf8("Проверьте у всех ли кнопок настроен параметр 'Канальное оборудование'.\n"
                                      "ERROR: 99, x"));
    verifyNoOpenTransaction(db);
    QCOMPARE(db.dbCreateUIConfVersion("p", "A", "3", QString(), 77, 0, error), -1);
    QCOMPARE(error, QString::fromUtf8("Проверьте настройки голосовых файлов."));
    verifyNoOpenTransaction(db);
    QCOMPARE(value("select count(*) from tb_ui_conf").toInt(), before);
    // The valid channel 3 was part of both refused calls, so this checks that no channel row
    // outlives the version it was meant for.
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version > 0 and channel_id = 3").toInt(), 0);
}

void TestControlDbQueries::versionBookkeeping()
{
    ZURVDatabase& db = *m_db;
    QString error;
    const QString t = QString::number(m_terminal);
    const int v1 = db.dbCreateUIConfVersion("form", "A", "1", QString(), 0, 0, error);
    QVERIFY(v1 > 0);

    // No user: a null user and no load time.
    QSignalSpy log(&db, &ZURVDatabase::LogMsg);
    QVERIFY(db.dbSetTerminalConfVersions(m_terminal, uint(v1), 1, -1, error));
    // QStringList::indexOf matches a regular expression against the whole line, so the ".*" at
    // both ends is needed to find the call inside a longer log line.
    QVERIFY2(logOf(log).indexOf(QRegularExpression(".*set_terminal_conf\\(" + t + ", \\d+, 1, NULL\\).*")) >= 0,
             qPrintable(logOf(log).join('\n')));
    QCOMPARE(value("select count(*) from tb_terminal_loading where host_id = " + t +
                   " and user_id is null and load_time is null").toInt(), 1);
    // The third argument selects what the version number refers to: 1 is used for UI versions and
    // 0 for the system configuration. 5 is neither and is refused, with the transaction closed
    // again.
    QVERIFY(!db.dbSetTerminalConfVersions(m_terminal, uint(v1), 5, 0, error));
    QCOMPARE(error, "dbSetTerminalConfVersions. " + ZURVDatabase::errInternal);
    verifyNoOpenTransaction(db);

    QVERIFY(db.dbSetTerminalConfVersions(m_terminal, 3, 0, 0, error));
    // Applying fills apply_time in the terminal's open load records. The system version 3 recorded
    // just before then shows up in the terminal's settings.
    QVERIFY(db.dbApplyUploadedTerminalConfigs(m_terminal, error));
    QCOMPARE(value("select count(*) from tb_terminal_loading where host_id = " + t + " and apply_time is null").toInt(), 0);
    QCOMPARE(value("select system_conf_version from tb_terminal_settings where host_id = " + t).toInt(), 3);

    // Derived from the current version: the custom version goes as null.
    log.clear();
    QVERIFY2(db.dbTriggerUIConfVersion(m_terminal, 0, error), qPrintable(error));
    QVERIFY(logOf(log).indexOf(QRegularExpression(".*int_trigger_ui_conf\\(" + t + ",NULL\\).*")) >= 0);
    // The call has made a new version and recorded it as the terminal's current one, so the number
    // read back is higher than v1.
    const int v2 = db.dbGetActualUIVersionNumber(m_terminal, error);
    QVERIFY(v2 > v1);
    QVERIFY(!db.dbTriggerUIConfVersion(m_terminal, 99999, error));
    QCOMPARE(error, "dbTriggerUIConfVersion. " + ZURVDatabase::errInternal);
    verifyNoOpenTransaction(db);

    QVERIFY(db.dbSetUIVersionProtectionStatus(uint(v1), true, error));
    QCOMPARE(db.dbGetUIVersionProtection(uint(v1), error), 1);
    QVERIFY(db.dbSetUIVersionProtectionStatus(uint(v1), false, error));
    QCOMPARE(db.dbGetUIVersionProtection(uint(v1), error), 0);

    // An unused version goes to the archive; the terminal's own stays.
    const int unused = db.dbCreateUIConfVersion("spare", "S", "1", QString(), 0, 0, error);
    QVERIFY(unused > v2);
    db.dbUIConfCleanup(error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    verifyNoOpenTransaction(db);
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = " + QString::number(unused)).toInt(), 0);
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = " + QString::number(v2)).toInt(), 1);

    const int spare = db.dbCreateUIConfVersion("spare", "S", "1", QString(), 0, 0, error);
    // This member returns its error text directly, so a null string means the version was deleted;
    // refusedVersionStatements() expects a filled text.
    QVERIFY(db.dbDeleteUIConfig(uint(spare)).isNull());
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = " + QString::number(spare)).toInt(), 0);
}

void TestControlDbQueries::refusedVersionStatements()
{
    auto guest = makeGuest();
    if (!guest)
        QSKIP("a user without rights needs the embedded engine");
    QString error;
    QVERIFY(!guest->dbSetUIVersionProtectionStatus(1, true, error));
    QCOMPARE(error, "dbSetUIVersionProtectionStatus. " + guest->lastError.text());
    // If the database text were empty, the comparison above would pass with the bare prefix, so
    // the text itself is checked too.
    QVERIFY(!guest->lastError.text().isEmpty());
    verifyNoOpenTransaction(*guest);
    QVERIFY(!guest->dbDeleteUIConfig(1).isEmpty());
    QCOMPARE(guest->dbCreateUIConfVersion("p", "A", "1", QString(), 0, 0, error), -1);
    QVERIFY(error.startsWith("dbCreateUIConfVersion. " + ZURVDatabase::errQueryExec));
    QVERIFY(!guest->dbApplyUploadedTerminalConfigs(m_terminal, error));
    QVERIFY(error.startsWith("dbApplyUploadedTerminalConfigs. " + ZURVDatabase::errQueryExec));
    guest->dbUIConfCleanup(error);
    QVERIFY(!error.isEmpty());
    verifyNoOpenTransaction(*guest);
    QCOMPARE(guest->dbGetActualVersionNumbers(m_terminal, error), (QHash<int, int>{{0, -1}, {1, -1}, {2, -1}}));
    // The text carries the prefix of dbGetActualUIVersionNumber although dbGetActualVersionNumbers
    // was called. On failure all three entries stay at -1, the same as for a terminal without a
    // load record, so the text is what marks the error.
    QVERIFY(error.startsWith("dbGetActualUIVersionNumber. " + ZURVDatabase::errQueryExec));
}

// ---------------------------------------------------------------------------------------------
ZEDI_TEST_OWN_MAIN(tst_controldb_queries)
{
    QCoreApplication app(argc, argv);
    // qExec returns 0 when nothing failed. Combining both results with a bitwise or keeps the exit
    // status at 0 only if both runs pass, and a failure in the first run does not stop the second.
    int status = 0;
    {
        // The block ends the life of the first object, and with it the temporary folder, before
        // the server run starts.
        TestControlDbQueries t(false);
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestControlDbQueries t(true);
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_controldb_queries.moc"

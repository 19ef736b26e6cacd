// Stored procedures of the central database on a small model: one element at 127.0.0.1 with
// two parts and three variables, an address range of its type. Every case runs on an
// embedded database and again through the private server.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

using Row = QVariantList;

// Element 500 of type 900 owns parts 501 (place 0) and 502 (place 1). Variable 601 of part 501 has
// a step of 10 s and was last read 20 s ago, so it is due; 602 has step 0 and 603 is a trap
// variable, both on part 502. Most cases count on exactly these ids and numbers, so a row added
// here changes their expected counts. The last statement raises the event log level, without which
// the event rows carry no text to compare.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Other')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G1')",
    "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'U')",
    "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (502, 8, 500, 1, 'P')",
    "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid, last_scan_moment)"
    " values (601, 501, '1.3.6.1.2.1.1.3.0', 10, 0, dateadd(-20 second to current_timestamp))",
    "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (602, 502, '1.3.6.1.4.1.1', 0, 0)",
    "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (603, 502, '1.3.6.1.4.1.2', 0, 1)",
    "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (900, '10.9.8.101', '10.9.8.130')",
    "insert into tb_p7_system_elements (p7_hard_id, se_type_id) values (77, 900)",
    "update db_options set int_value = 1 where option_name = 'SNMP_EVENT_LOG_LEVEL'",
};

// The name is part of the hashed text, so two users with the same password have different digests,
// and a digest made for one name does not fit another. The result is 56 hexadecimal digits (224
// bits).
QString digest(const QString& name, const QString& password)
{
    return QString::fromLatin1(QCryptographicHash::hash((name + ':' + password).toUtf8(),
                                                        QCryptographicHash::Sha3_224).toHex());
}

} // namespace

// init() and cleanup() run around every test function and, for the data-driven ones, around every
// data row. Each row therefore starts from a newly made database with the Fixture rows, which is
// why the cases can use fixed ids and expect exact counts and sequence values.
class TestProcedures : public QObject
{
    Q_OBJECT
public:
    // Has no default value on purpose of the main function below, which makes one object for each
    // way of connecting; nothing else differs between the two runs.
    explicit TestProcedures(bool viaServer) : m_viaServer(viaServer) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollLists_data();
    void pollLists();
    void setVar_data();
    void setVar();
    void resetMakesVariablesWait();
    void removableStatus_data();
    void removableStatus();
    void aggregation_data();
    void aggregation();
    void indicator();
    void delLog_data();
    void delLog();
    void logMessages();
    void talkStatistics();
    void suitableAddress_data();
    void suitableAddress();
    void hardwareLookup_data();
    void hardwareLookup();
    void gatewayArchive();
    void actionRecordFields();
    void macAddress();
    void login();
    void userMaintenance_data();
    void userMaintenance();
    void updateOfMissingRow_data();
    void updateOfMissingRow();
    void rights();
    void systemModel();
    void modelEditor();
    void instantiation();
    void addPart_data();
    void addPart();
    void autoconfiguration_data();
    void autoconfiguration();
    void terminalElement();
    void terminalBooks();
    void rebuildAndFreePlaces();
    void outerGateways();
    void summaries_data();
    void summaries();
    void summariesOfChosenTerminals_data();
    void summariesOfChosenTerminals();
    void chosenTerminalsWithoutRecordsReadNothing();
    void terminalChannels();
    void terminalConfigurationText_data();
    void terminalConfigurationText();
    void panelVersions();
    void panelArchive();
    void outerGatewayRenewsPanels();
    void voiceSets_data();
    void voiceSets();
    void gatewayResources_data();
    void gatewayResources();
    void radioResourceChanges();
    void configurationArchive();
    void modelEditorTypes();
    void partTypeClear();
    void alarms();
    void alarmRunOfBothPositions_data();
    void alarmRunOfBothPositions();
    void alarmRunsPageReadsWhatItShows();
    void emergencyMenusAndReserves();
    void agentsAndThemes();
    void monitoringReport_data();
    void monitoringReport();
    void monitoringPickAcrossTheWalk_data();
    void monitoringPickAcrossTheWalk();
    void terminalJournalPickAcrossTheWalk_data();
    void terminalJournalPickAcrossTheWalk();
    void schemeBooksAndResources();
    void cleanupAll();

private:
    // The helpers below each open and end a transaction of their own, so a test must not call them
    // with a transaction already open, and each call sees what the earlier ones committed.
    bool run(const QString& sql, QVector<QVariant> binds = {});
    QList<Row> rows(const QString& sql, QVector<QVariant> binds = {});
    QVariant value(const QString& sql, QVector<QVariant> binds = {});
    void runAll(const QStringList& statements);
    QString text(const QString& sql, QVector<QVariant> binds = {});
    int makeTerminal(const QString& address);

    bool m_viaServer;
    // Filled in initTestCase() and read by init() in the server run; in the embedded run it keeps
    // its initial state.
    FbTest::ServerInfo m_server;
    QTemporaryDir m_dir;
    // Set anew by init() and removed by cleanup(), so it names the file of the row that is
    // running.
    QString m_file;
    // Owns the connection of the current row. cleanup() empties it before the file is deleted.
    std::unique_ptr<CZURVDatabase> m_db;
};

void TestProcedures::initTestCase()
{
    QString reason;
    // Both runs need the embedded engine, the server run included; that one needs the server on
    // top of it.
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
    if (m_viaServer) {
        m_server = FbTest::serverInfo();
        if (!m_server.available)
            QSKIP(qPrintable(m_server.skipReason));
    }
}

void TestProcedures::init()
{
    // The server opens the file itself, so in the server run it has to lie in the server's data
    // folder. The process id in the name keeps two test processes that share that folder from
    // taking each other's file.
    const QString folder = m_viaServer ? m_server.dataDir : m_dir.path();
    m_file = QDir(folder).filePath(QStringLiteral("procedures-%1.fdb").arg(QCoreApplication::applicationPid()));
    // The database is made and patched completely before the connection under test opens it, so
    // the cases see the schema at its final level.
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An empty host name selects the embedded engine, which is opened here with a user name and no
    // password. Every connection gets a fresh name because Qt keeps connections in a table by
    // name, and a repeated name would replace the earlier one.
    m_db.reset(m_viaServer ? new CZURVDatabase(m_server.host, m_file, m_server.user, m_server.password,
                                               FbTest::uniqueConnectionName(QStringLiteral("procedures")))
                           : new CZURVDatabase(QString(), m_file, QStringLiteral("SYSDBA"), QString(),
                                               FbTest::uniqueConnectionName(QStringLiteral("procedures"))));
    QVERIFY2(m_db->open(), qPrintable(m_db->lastError().text()));
    runAll(Fixture);
}

void TestProcedures::cleanup()
{
    // The connection goes first: a database file that is still open may not be removable, and the
    // next row would then find the old file under the same name.
    m_db.reset();
    QFile::remove(m_file);
}

// Runs one statement in its own transaction: commit on success, rollback on failure. The answer is
// false if the transaction does not start, the statement fails or the commit fails, so true means
// that the change is stored and visible to the next call.
bool TestProcedures::run(const QString& sql, QVector<QVariant> binds)
{
    if (!m_db->tr_st())
        return false;
    // No values means a null pointer, not a pointer to an empty list. The list is this function's
    // own copy, so its address stays valid for the whole call.
    if (m_db->execStatement(sql, binds.isEmpty() ? nullptr : &binds))
        return m_db->tr_co();
    m_db->tr_ro();
    return false;
}

void TestProcedures::runAll(const QStringList& statements)
{
    // Each statement is committed separately. The first one that fails marks the test as failed
    // with its own text and the database's message, and the rest of the list is not run; the
    // statements before it stay stored.
    for (const QString& statement : statements)
        QVERIFY2(run(statement), qPrintable(statement + QStringLiteral(": ") + m_db->lastError().text()));
}

// Reads the whole result and commits, so a procedure that is called by a select and writes data,
// such as snmp_set_var, keeps its changes. An empty list can mean no rows, no transaction or a
// failed statement; for a failed statement the warning printed here tells the difference.
QList<Row> TestProcedures::rows(const QString& sql, QVector<QVariant> binds)
{
    QList<Row> result;
    if (!m_db->tr_st())
        return result;
    QSqlQuery* query = m_db->execQuery(sql, binds.isEmpty() ? nullptr : &binds);
    if (!query) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(m_db->lastError().text()));
        m_db->tr_ro();
        return result;
    }
    // A selectable procedure runs on as its rows are fetched. Reading to the end makes sure that
    // it has finished its work before the commit below; stopping after the first row could leave
    // the later part undone.
    while (query->next()) {
        Row row;
        for (int i = 0; i < query->record().count(); ++i)
            row << query->value(i);
        result << row;
    }
    // The cursor is closed before the transaction that it belongs to ends.
    delete query;
    m_db->tr_co();
    return result;
}

// The first field of the first row. No row gives an invalid value and a null field gives a valid
// but null one, so isNull() holds for both while isValid() proves that a row came back. toInt()
// turns either into 0, which matters where 0 is the expected number.
QVariant TestProcedures::value(const QString& sql, QVector<QVariant> binds)
{
    const QList<Row> all = rows(sql, binds);
    return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
}


// All rows of a query, fields joined by blanks and rows by "|".
QString TestProcedures::text(const QString& sql, QVector<QVariant> binds)
{
    // Null is written out as "null" while an empty string leaves nothing, so the two can be told
    // apart in an expected text: a row with the fields 'A', '' and 'OK' becomes "A  OK" with two
    // blanks.
    QStringList lines;
    for (const Row& row : rows(sql, binds)) {
        QStringList fields;
        for (const QVariant& v : row)
            fields << (v.isNull() ? QStringLiteral("null") : v.toString());
        lines << fields.join(' ');
    }
    return lines.join('|');
}

// A terminal with its standard set: local devices and the default SIP endpoint.
int TestProcedures::makeTerminal(const QString& address)
{
    // Type 1 is a terminal type. Callers check the answer for a positive id before they go on,
    // since -1 would otherwise be bound as an element id in every later statement of the case.
    const QList<Row> r = rows("select host_id, result from add_sys_element(?, 1, 'Desk')", {address});
    if (r.size() != 1 || r[0][1].toString() != QLatin1String("SUCCESS"))
        return -1;
    return r[0][0].toInt();
}

// ---------------------------------------------------------------------------------------------
void TestProcedures::pollLists_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // "var address community v3"

    // The argument chooses the list: 0 asks for the variables whose step has passed, 1 for every
    // variable that is polled at all, as needed right after a start. The trap variable 603 is
    // expected in neither.
    const QString scan0 = "select var_id, ip_addr, comunity, v3extension from snmp_get_var2scan(0)";
    const QString scan1 = "select var_id, ip_addr, comunity, v3extension from snmp_get_var2scan(1)";
    // Variable 601 was read 20 s ago with a step of 10 s and is due. 602 has step 0, so it is not
    // repeated and shows up in the start list of the next row alone. An element without an access
    // row gets the default community and six empty version 3 fields, which print as five commas.
    QTest::newRow("due variables only") << QStringList() << scan0
        << QStringList{"601 127.0.0.1 tuxedo ,,,,,"};
    QTest::newRow("just started: every polled variable, step 0 too") << QStringList() << scan1
        << QStringList{"601 127.0.0.1 tuxedo ,,,,,", "602 127.0.0.1 tuxedo ,,,,,"};
    QTest::newRow("default community from the option")
        << QStringList{"update db_options set str_value = 'public' where option_name = 'SNMP_DEFAULT_COMMUNITY'"}
        << scan0 << QStringList{"601 127.0.0.1 public ,,,,,"};
    QTest::newRow("access row with port and version 3")
        << QStringList{"insert into tb_snmp_comunity (se_id, comunity, v3user_name, port) values (500, 'c', 'u', 1161)"}
        << scan0 << QStringList{"601 127.0.0.1:1161 c MD5,noAuthNoPriv,,DES,u,"};
    QTest::newRow("hidden part left out of the list")
        << QStringList{"update tb_removable_elements set re_hidden = 1 where re_id = 502"}
        << scan1 << QStringList{"601 127.0.0.1 tuxedo ,,,,,"};
    // Hiding a part takes its variables out of the periodic lists, yet a direct read by variable
    // id still answers, so the two queries must not be expected to agree for hidden parts.
    QTest::newRow("hidden part still read by variable id")
        << QStringList{"update tb_removable_elements set re_hidden = 1 where re_id = 502"}
        << "select 602, ip_addr, comunity, v3extension from snmp_get_var4var(602)"
        << QStringList{"602 127.0.0.1 tuxedo ,,,,,"};
    // The id filter differs from the hidden case above: a trap variable gives no row at all,
    // because its value arrives by itself and is not asked for.
    QTest::newRow("trap variable not read by id") << QStringList()
        << "select 603, ip_addr, comunity, v3extension from snmp_get_var4var(603)" << QStringList();
    // The start list is used here because it is the widest one: if it is empty, the list of due
    // variables is empty too.
    QTest::newRow("element out of service not polled")
        << QStringList{"update tb_sys_elements set tech_status = 2 where host_id = 500"} << scan1 << QStringList();
    QTest::newRow("element without address not polled")
        << QStringList{"delete from tb_ip_address"} << scan1 << QStringList();
    QTest::newRow("variables of a part")
        << QStringList() << "select var_id, ip_addr, comunity, v3extension from snmp_get_var4re(502)"
        << QStringList{"602 127.0.0.1 tuxedo ,,,,,"};
    // Unlike the poll lists this query includes the trap variable, and it repeats the part's
    // status on each variable's row. Part 501 was given status 1, while part 502 has none, which
    // is reported as 4.
    QTest::newRow("status logic input: one row per variable, 4 for no status")
        << QStringList{"update tb_removable_elements set status = 1 where re_id = 501"}
        << "select param_id, re_id, re_status, coalesce(oid, '-') from snmp_get_var4se(500) order by param_id"
        << QStringList{"601 501 1 1.3.6.1.2.1.1.3.0", "602 502 4 1.3.6.1.4.1.1", "603 502 4 1.3.6.1.4.1.2"};
}

void TestProcedures::pollLists()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    runAll(setup);
    QStringList got;
    // Fields are joined with plain toString(), so a null shows as an empty text here, not as the
    // word "null" that text() writes. The order of the rows is compared too.
    for (const Row& row : rows(query)) {
        QStringList fields;
        for (const QVariant& v : row)
            fields << v.toString();
        got << fields.join(' ');
    }
    QCOMPARE(got, expected);
}

void TestProcedures::setVar_data()
{
    // A null parameter id makes the procedure look the variable up by address and identifier; with
    // an id given, the other two are sent as null. Variable 603 can be set although it is left out
    // of the poll lists, since this is the way a trap's value comes in.
    QTest::addColumn<QVariant>("paramId");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("oid");
    QTest::addColumn<QString>("first");   // found changed element
    QTest::addColumn<QString>("second");  // the same value again
    QTest::addColumn<int>("logLines");

    QTest::newRow("by id") << QVariant(601) << QString() << QString() << "1 1 500" << "1 0 500" << 1;
    QTest::newRow("by address and oid (trap)") << QVariant(QVariant::Int) << "127.0.0.1" << "1.3.6.1.4.1.2"
                                               << "1 1 500" << "1 0 500" << 1;
    // For a variable that is not found the element is null, which leaves the blank at the end of
    // "0 0 ". There is still one row, and nothing is logged.
    QTest::newRow("unknown id") << QVariant(9999) << QString() << QString() << "0 0 " << "0 0 " << 0;
    QTest::newRow("unknown address") << QVariant(QVariant::Int) << "10.0.0.1" << "1.3.6.1.4.1.2"
                                     << "0 0 " << "0 0 " << 0;
}

// A repeated value only refreshes the moment; a change is logged with old and new value.
void TestProcedures::setVar()
{
    QFETCH(QVariant, paramId);
    QFETCH(QString, address);
    QFETCH(QString, oid);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, logLines);
    const QString call = "select var_found, var_changed, sys_element_id from snmp_set_var(?, ?, ?, ?)";
    // A wrong number of rows becomes part of the compared text. The test then fails with a
    // readable message instead of reading fields of a row that does not exist.
    auto summary = [](const QList<Row>& r) {
        return r.size() == 1 ? QStringLiteral("%1 %2 %3").arg(r[0][0].toString(), r[0][1].toString(), r[0][2].toString())
                             : QStringLiteral("rows: %1").arg(r.size());
    };
    // QString() in the data stands for SQL null, which differs from an empty text. It has to be
    // turned into a null value of string type, so that the procedure sees the parameter as not
    // given.
    const QVector<QVariant> binds{paramId, address.isNull() ? QVariant(QVariant::String) : QVariant(address),
                                  oid.isNull() ? QVariant(QVariant::String) : QVariant(oid), QStringLiteral("17")};
    // The same values are sent twice. The first call changes null to 17 and answers "1 1 500"; the
    // second finds 17 already stored and answers "1 0 500". The log count below covers both calls
    // and is still 1.
    QCOMPARE(summary(rows(call, binds)), first);
    QCOMPARE(summary(rows(call, binds)), second);
    // Square brackets are ordinary characters in a Firebird LIKE pattern, so "[NULL]->[17]" has to
    // appear literally. The percent signs stand for the parts that differ between the data rows.
    QCOMPARE(value("select count(*) from tb_snmp_event_log where description like 'Variable(%)-change value[NULL]->[17] for Gate[G1] ~ %'").toInt(),
             logLines);
    // A change also leaves the id of its log row on the variable, which links the stored value to
    // the event that set it.
    if (logLines)
        QCOMPARE(value("select count(*) from tb_snmp_param_statuses where oid_value = '17' and log_id is not null").toInt(), 1);
}

// After a reset the variables carry the reset moment: they wait a full step before the next poll.
void TestProcedures::resetMakesVariablesWait()
{
    QCOMPARE(rows("select var_id from snmp_get_var2scan(0)").size(), 1);
    runAll({"update tb_snmp_param_statuses set oid_value = 'x'",
            "update tb_removable_elements set status = 2, alarmstatus = 1",
            "execute procedure snmp_reset_all_vars"});
    // Variable 601 was due one line earlier in the test; after the reset its last moment is now,
    // so ten seconds have to pass before it is listed again.
    QCOMPARE(rows("select var_id from snmp_get_var2scan(0)").size(), 0);
    // The polled variables 601 and 602 are emptied. The trap variable 603 keeps its value, as no
    // poll would fill it again.
    QCOMPARE(value("select count(*) from tb_snmp_param_statuses where oid_value is null").toInt(), 2);
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 603").toString(), QStringLiteral("x"));
    // Both parts lose status and alarm status and show a question mark as description until a new
    // status is worked out.
    QCOMPARE(value("select count(*) from tb_removable_elements where status is null and status_desc = '?' and alarmstatus is null").toInt(), 2);
    // One record for each of the element's two parts, not one for the element.
    QCOMPARE(value("select count(*) from tb_snmp_event_log where description starting with 'Reset status Gate[G1]'").toInt(), 2);

    // Showing a hidden part again resets its element through the trigger.
    runAll({"update tb_removable_elements set status = 0, re_hidden = 1 where re_id = 502",
            "update tb_snmp_param_statuses set oid_value = 'y'",
            "update tb_removable_elements set re_hidden = 0 where re_id = 502"});
    // The values were set to 'y' after the part was hidden, so the two nulls can come from showing
    // it again and from nothing earlier. They are again 601 and 602, though the part shown was 502
    // alone: the reset covers the whole element.
    QCOMPARE(value("select count(*) from tb_snmp_param_statuses where oid_value is null").toInt(), 2);
    QCOMPARE(value("select status_desc from tb_sys_elements where host_id = 500").toString(), QStringLiteral("?"));

    // Hiding a part that was never hidden: one in normal status touches nothing else, one that
    // failed resets the element's other, visible parts.
    runAll({"update tb_removable_elements set re_hidden = null, status = 0 where re_id = 502",
            "update tb_snmp_param_statuses set oid_value = 'z'",
            "update tb_sys_elements set status_desc = 'kept' where host_id = 500",
            "update tb_removable_elements set re_hidden = 1 where re_id = 502"});
    // All three values, the trap variable's included, survive hiding a part in normal status: such
    // a part had no share in a bad element status, so nothing has to be worked out anew.
    QCOMPARE(value("select count(*) from tb_snmp_param_statuses where oid_value = 'z'").toInt(), 3);
    QCOMPARE(value("select status_desc from tb_sys_elements where host_id = 500").toString(), QStringLiteral("kept"));
    runAll({"update tb_removable_elements set re_hidden = null, status = 3 where re_id = 502",
            "update tb_removable_elements set re_hidden = 1 where re_id = 502"});
    // The failed part may have decided the element's status, so the visible part 501 is reset and
    // read again. Variable 602 belongs to the part that is now hidden and still holds 'z', which
    // also shows that setting re_hidden back to null did not reset it.
    QVERIFY(value("select oid_value from tb_snmp_param_statuses where param_id = 601").isNull());
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 602").toString(), QStringLiteral("z"));
    QCOMPARE(value("select status_desc from tb_sys_elements where host_id = 500").toString(), QStringLiteral("?"));
}

void TestProcedures::removableStatus_data()
{
    // The call under test reports status 0 for a part. The other part is at 0 and the element is
    // stored at 2, so whenever the element is worked out again its status goes from 2 to 0 and
    // counts as changed.
    QTest::addColumn<QString>("stored");  // status of part 501 before
    QTest::addColumn<QVariant>("partId");
    QTest::addColumn<QString>("expected"); // found changed se_changed se_status
    QTest::addColumn<int>("monitoringRows");

    // A part without status that reports 0 has changed, and the element follows from 2 to 0: "1 1
    // 1 0". Two monitoring rows are written, one for the part and one for the element.
    QTest::newRow("first status") << "null" << QVariant(501) << "1 1 1 0" << 2;
    // A part back from a stored 4 answers 3, which the scanner reads as "all unavailable".
    QTest::newRow("back from 4") << "4" << QVariant(501) << "1 3 0 2" << 0;
    // Nothing changed, so the element is not worked out again and the answer carries its stored
    // status 2. The same holds for the return from 4 above, where the new part status is
    // nevertheless stored.
    QTest::newRow("same status") << "0" << QVariant(501) << "1 0 0 2" << 0;
    QTest::newRow("new status") << "2" << QVariant(501) << "1 1 1 0" << 2;
    // One row comes back even for an unknown part: found is 0 and the element status is null,
    // hence the blank at the end.
    QTest::newRow("missing part") << "0" << QVariant(9999) << "0 0 0 " << 0;
}

void TestProcedures::removableStatus()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, partId);
    QFETCH(QString, expected);
    QFETCH(int, monitoringRows);
    runAll({"update tb_removable_elements set status = 0, status_desc = 'ok' where re_id = 502",
            QStringLiteral("update tb_removable_elements set status = %1, status_desc = 'ok' where re_id = 501").arg(stored),
            "update tb_sys_elements set status = 2 where host_id = 500"});
    const QList<Row> r = rows("select re_found, re_status_changed, se_status_changed, se_status"
                              " from snmp_set_removable_status(?, 0, 'ok')", {partId});
    QCOMPARE(r.size(), 1);
    QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(r[0][0].toString(), r[0][1].toString(), r[0][2].toString(), r[0][3].toString()),
             expected);
    // The table starts empty in each data row, as init() makes a new database, so the total is the
    // number of rows this one call wrote.
    QCOMPARE(value("select count(*) from tb_sys_monitoring_log").toInt(), monitoringRows);
    if (partId.toInt() == 501)
        QCOMPARE(value("select status from tb_removable_elements where re_id = 501").toInt(), 0);
    if (monitoringRows) {
        // The element's description is the number of a text, not the text itself: 201 stands for
        // status 0, as in the list of aggregation().
        QCOMPARE(value("select status_desc from tb_sys_elements where host_id = 500").toString(), QStringLiteral("201"));
        // A part that had no status is logged as coming from 4, the code for "no status"; any
        // other stored value is logged as it was. The description stored before the call, 'ok',
        // goes with it.
        QCOMPARE(value("select count(*) from tb_snmp_event_log where description like 'Status for Gate[G1] ~ %[U] changed from "
                       + QString(stored == "null" ? "4[ok]" : stored + "[ok]") + " to 0[ok]'").toInt(), 1);
    }
}

void TestProcedures::aggregation_data()
{
    // The three values are the statuses of the parts 501, 502 and 503. The highest one becomes the
    // element's, but one part without status is enough to make the whole element 4, even next to a
    // 2.
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<int>("expected");
    QTest::newRow("a part without status") << "0,2,null" << 4;
    QTest::newRow("worst status") << "0,2,1" << 2;
    QTest::newRow("all normal") << "0,0,0" << 0;
    QTest::newRow("unknown code") << "0,7,0" << 7;
}

void TestProcedures::aggregation()
{
    QFETCH(QString, statuses);
    QFETCH(int, expected);
    const QStringList s = statuses.split(',');
    // Part 504 is hidden and has status 3, which is higher than the results expected for "0,2,1"
    // and "0,0,0". If hidden parts were counted, those rows would answer 3.
    runAll({"insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (503, 10, 500, 2, 'E')",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, re_hidden, status) values (504, 10, 500, 3, 'H', 1, 3)",
            QStringLiteral("update tb_removable_elements set status = %1 where re_id = 501").arg(s[0]),
            QStringLiteral("update tb_removable_elements set status = %1 where re_id = 502").arg(s[1]),
            QStringLiteral("update tb_removable_elements set status = %1 where re_id = 503").arg(s[2])});
    const QList<Row> r = rows("select is_changed, status from snmp_check_sys_status(500, null)");
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0][1].toInt(), expected);
    // The element has no status before the call. A result of 4 means the same, so it is no change,
    // while every other result is one.
    QCOMPARE(r[0][0].toInt(), expected == 4 ? 0 : 1);
    // Indexed by the status: 0 to 3 have texts of their own, and 4 and above share one. The
    // unknown code 7 is thus stored as status 7 but described by 205.
    const char* texts[] = {"201", "202", "203", "204", "205", "205", "205", "205"};
    if (expected != 4)
        QCOMPARE(value("select status_desc from tb_sys_elements where host_id = 500").toString(),
                 QString::fromLatin1(texts[expected]));
    // An unknown element still gives a row, with status -1, so the caller need not treat a missing
    // row as a special case.
    QCOMPARE(value("select status from snmp_check_sys_status(9999, null)").toInt(), -1);
}

void TestProcedures::indicator()
{
    runAll({"insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (1, 'Load', 'logic text')",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values (700, 1, 500, 0, '5')",
            "insert into tb_snmp_indicators (indicator_id, param_id) values (700, 601)"});
    // The logic text belongs to the indicator's type and is reached through the indicator id, so
    // indicators of one type share it.
    QCOMPARE(value("select logic_text from snmp_get_logic_ind(700)").toString(), QStringLiteral("logic text"));
    QVERIFY(value("select logic_text from snmp_get_logic_ind(701)").isNull());
    QCOMPARE(rows("select oid, ind_value from snmp_get_var4ind(700)"),
             (QList<Row>{Row{QStringLiteral("1.3.6.1.2.1.1.3.0"), QStringLiteral("5")}}));
    // Setting a variable names the indicators that depend on it, so that the caller knows which
    // ones to work out again.
    QCOMPARE(value("select indicator_id from snmp_set_var(601, null, null, '1')").toString(), QStringLiteral("700"));

    // An indicator set to what it already holds gives no row, unlike a variable, which gives a row
    // with "changed" at 0.
    QCOMPARE(rows("select * from snmp_set_ind(700, 0, '5')").size(), 0); // unchanged: no row
    // The row carries the element and the id of the new log record. That id is used below to read
    // exactly this record, so other log rows cannot satisfy the check.
    const QList<Row> r = rows("select sys_element_id, log_id from snmp_set_ind(700, 2, '9')");
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0][0].toInt(), 500);
    QCOMPARE(value("select description from tb_snmp_event_log where log_id = ?", {r[0][1]}).toString(),
             QStringLiteral("Indicator(Load)-change value[5]->[9] for status [0]->[2]"));
    QCOMPARE(value("select count(*) from tb_sys_monitoring_log where ind_id = 700 and status = 2").toInt(), 1);

    // A variable that feeds many indicators still stores its value and names every one of them.
    QStringList links;
    QStringList expected{QStringLiteral("700")};
    // Forty ids of seven digits plus 700 and the commas between them make a list of 323
    // characters. The ids are chosen this long to make the list outgrow a short text field.
    for (int id = 1000001; id <= 1000040; ++id) {
        links << QStringLiteral("insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id) values (%1, 1, 500)").arg(id)
              << QStringLiteral("insert into tb_snmp_indicators (indicator_id, param_id) values (%1, 601)").arg(id);
        expected << QString::number(id);
    }
    runAll(links);
    const QList<Row> many = rows("select var_changed, indicator_id from snmp_set_var(601, null, null, '2')");
    QCOMPARE(many.size(), 1);
    QCOMPARE(many[0][0].toInt(), 1);
    QStringList named = many[0][1].toString().split(QLatin1Char(','));
    // The order of the ids within the list is not part of the rule, so both sides are sorted as
    // text before they are compared.
    named.sort();
    expected.sort();
    QCOMPARE(named, expected);
    // The long list must not have rolled back or cut short the actual work, which is to store the
    // new value.
    QCOMPARE(value("select oid_value from tb_snmp_param_statuses where param_id = 601").toString(), QStringLiteral("2"));
}

void TestProcedures::delLog_data()
{
    QTest::addColumn<QVariant>("days");
    QTest::addColumn<int>("left");
    // The rows are 93, 10 and 0 days old. A null number of days stands for 92, so the one of 93
    // days goes and two stay; with 5 days only today's row is left.
    QTest::newRow("default 92 days") << QVariant(QVariant::Int) << 2;
    QTest::newRow("5 days") << QVariant(5) << 1;
    // The row was stored with the insert's own moment minus ten days, and the cleanup runs a
    // little later, so by then the row is slightly older than ten days.
    QTest::newRow("boundary row goes too") << QVariant(10) << 1;
}

void TestProcedures::delLog()
{
    QFETCH(QVariant, days);
    QFETCH(int, left);
    // Both journals get the same three ages, so that one expected number fits both and a cleanup
    // that forgets one table is noticed.
    for (const QString& age : {QStringLiteral("-93"), QStringLiteral("-10"), QStringLiteral("0")}) {
        runAll({QStringLiteral("insert into tb_snmp_event_log (log_id, moment, log_type) values (next value for gn_snmp_log,"
                               " dateadd(%1 day to current_timestamp), 0)").arg(age),
                QStringLiteral("insert into tb_terminal_talk_statistic (id, start_time) values (next value for gn_term_tlk_prot_id,"
                               " dateadd(%1 day to current_timestamp))").arg(age)});
    }
    // The boundary row: stored exactly DAYS ago, then the cleanup (a later moment) removes it.
    QVERIFY(run("execute procedure del_log(?)", {days}));
    QCOMPARE(value("select count(*) from tb_snmp_event_log").toInt(), left);
    QCOMPARE(value("select count(*) from tb_terminal_talk_statistic").toInt(), left);
}

void TestProcedures::logMessages()
{
    QVERIFY(run("update db_options set int_value = 0 where option_name = 'SNMP_EVENT_LOG_LEVEL'"));
    // A message written through int_logmsg keeps its text even at log level 0 and is entered in
    // both logs under one log id. The texts of snmp_set_log_msg below depend on the level.
    QVERIFY(run("execute procedure int_logmsg(500, null, 3, '307|1|Gate|10.0.0.1')"));
    QCOMPARE(value("select count(*) from tb_snmp_event_log e join tb_sys_monitoring_log m on m.log_id = e.log_id"
                   " where e.description = '307|1|Gate|10.0.0.1' and m.status = 3 and e.log_type = 3").toInt(), 1);
    // Without log level the event rows keep no text; a missing part writes nothing.
    QVERIFY(value("select log_id from snmp_set_log_msg(501, 'text', 1)").isValid());
    // The element id is filled in from the part, as the call names the part alone.
    QCOMPARE(value("select count(*) from tb_snmp_event_log where re_id = 501 and description is null and se_id = 500").toInt(), 1);
    QVERIFY(value("select log_id from snmp_set_log_msg(9999, 'text', 1)").isNull());
    // The description of an unknown part is a sentence with its id, not null, so it can be put
    // into a log line as it is.
    QCOMPARE(value("select re_desc from sys_get_removable_desc(9999)").toString(),
             QStringLiteral("removable element with ID=9999 is absent in the system"));
    QCOMPARE(rows("select re_element_id, same_type_count from sys_get_removables(500)").size(), 2);
}

void TestProcedures::talkStatistics()
{
    // One procedure takes every kind of report, and the flags decide which table it goes to. The
    // two calls with 0x10 and 0xA1 answer a positive record id; the alarm reports with 0xF0 and
    // 0xF1 answer 0.
    const QString call = "select prot_id from save_terminal_talk_statistic(500, ?, ?, current_timestamp, ?, ?, ?)";
    QVERIFY(value(call, {3, 0x10, 12, "b", "sip:1"}).toInt() > 0);
    QVERIFY(value(call, {3, 0xA1, 0, "b", "sip:1"}).toInt() > 0);
    runAll({"insert into tb_alarms (alarm_id, alarm_name) values (9, 'Fire')"});
    // For an alarm report the other fields change their meaning: the first value is the alarm's
    // id, the third one goes to the path's host id, and the button text is split at "|" into the
    // run id and the name of the path.
    QCOMPARE(value(call, {9, 0xF0, 501, "run1|Tower", "sip:2"}).toInt(), 0);
    QCOMPARE(value(call, {9, 0xF1, 501, "run1|Tower", "sip:2"}).toInt(), 0);
    // One row in each of the two journals for four reports: the alarm reports must not show up as
    // calls or operator actions.
    QCOMPARE(value("select count(*) from tb_terminal_talk_statistic").toInt(), 1);
    QCOMPARE(value("select count(*) from tb_terminal_operator_actions").toInt(), 1);
    QCOMPARE(value("select alarm_name || ' ' || alarm_owner_host_name from tb_alarms_statistic where alarm_run_id = 'run1'").toString(),
             QStringLiteral("Fire G1"));
    // The report with 0xF0 set the creation time and the one with 0xF1 the answer time of the same
    // path. No confirmation was reported, so that moment is still empty.
    QCOMPARE(value("select path_name || ' ' || path_host_id from tb_alarm_paths_statistic"
                   " where create_time is not null and answer_time is not null and confirm_time is null").toString(),
             QStringLiteral("Tower 501"));
}

void TestProcedures::suitableAddress_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("crossId");
    QTest::addColumn<QVariant>("expected");
    const QString take = "insert into tb_ip_address (host_id, host_ip) values (500, '%1')";
    QTest::newRow("place id inside the range") << QStringList() << 900 << QVariant(5) << QVariant("10.9.8.106");
    QTest::newRow("place id taken: lowest free") << QStringList{take.arg("10.9.8.106"), take.arg("10.9.8.101")}
                                                 << 900 << QVariant(5) << QVariant("10.9.8.102");
    // 101 + 40 is 141, beyond the upper bound 130, so the place id is given up and the lowest free
    // address is used.
    QTest::newRow("place id beyond the range") << QStringList() << 900 << QVariant(40) << QVariant("10.9.8.101");
    QTest::newRow("without place id") << QStringList() << 900 << QVariant(QVariant::Int) << QVariant("10.9.8.101");
    // The range runs from .1 to .2 and .1 is taken. The answer is an empty text: the search from
    // the bottom does not hand out the top address.
    QTest::newRow("range full below its top")
        << QStringList{"delete from tb_se_type_ip_range", "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (900, '10.9.8.1', '10.9.8.2')",
                       take.arg("10.9.8.1")}
        << 900 << QVariant(QVariant::Int) << QVariant("");
    // The bounds 0 and 255 become 1 and 254. Place 253 then gives 1 + 253 = 254, the highest
    // address allowed; counted from 0 it would have been 253.
    QTest::newRow("octets forced into 1..254")
        << QStringList{"delete from tb_se_type_ip_range", "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (900, '10.9.8.0', '10.9.8.255')"}
        << 900 << QVariant(253) << QVariant("10.9.8.254");
    // No range gives null, in contrast to the empty text for a range without a free address.
    QTest::newRow("type without range") << QStringList() << 901 << QVariant(5) << QVariant();
}

void TestProcedures::suitableAddress()
{
    QFETCH(QStringList, setup);
    QFETCH(int, type);
    QFETCH(QVariant, crossId);
    QFETCH(QVariant, expected);
    runAll(setup);
    const QList<Row> r = rows("select ip from int_find_suit_ip(?, ?)", {type, crossId});
    QCOMPARE(r.size(), 1);
    // Compared on its own because toString() turns both null and the empty text into an empty
    // string, and the two answers mean different things.
    QCOMPARE(r[0][0].isNull(), expected.isNull());
    QCOMPARE(r[0][0].toString(), expected.toString());
}

void TestProcedures::hardwareLookup_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("hardType");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("crossId");
    QTest::addColumn<QString>("expected"); // result element
    const QString gw = "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (510, 900, 'G2')";
    const QString gwIp = "insert into tb_ip_address (host_id, host_ip) values (510, '10.9.8.20')";
    const QString conf = "insert into tb_gw_configs (host_id, cross_id, conf_version, conf_cfg) values (510, 4, 2, 'x')";
    // -2 says that the hardware type belongs to no element type, -1 that the type is known but no
    // element fits.
    QTest::newRow("unmapped hardware") << QStringList() << 78 << "10.9.8.20" << 4 << "-2 ";
    QTest::newRow("unknown device") << QStringList() << 77 << "10.9.8.20" << 4 << "-1 ";
    // Element 500 of the Fixture is of the mapped type 900 and has exactly this address, yet it
    // must not be found.
    QTest::newRow("loopback never matches") << QStringList() << 77 << "127.0.0.1" << 4 << "-1 ";
    // 0 is the full match of place and address. The blanks around the address are ignored.
    QTest::newRow("same place and address") << QStringList{gw, gwIp, conf} << 77 << " 10.9.8.20 " << 4 << "0 510";
    // Without a configuration row there is no place to compare, so the address alone decides and
    // the answer is 1.
    QTest::newRow("no configuration row") << QStringList{gw, gwIp} << 77 << "10.9.8.20" << 4 << "1 510";
    // The results 2 and 3 tell which half differs: 2 for a device that kept its place but has a
    // new address, 3 for one that kept its address but reports another place. If both differ, no
    // element can be named.
    QTest::newRow("same place, new address") << QStringList{gw, gwIp, conf} << 77 << "10.9.8.21" << 4 << "2 510";
    QTest::newRow("same address, other place") << QStringList{gw, gwIp, conf} << 77 << "10.9.8.20" << 5 << "3 510";
    QTest::newRow("both differ") << QStringList{gw, gwIp, conf} << 77 << "10.9.8.21" << 5 << "-1 ";
}

void TestProcedures::hardwareLookup()
{
    QFETCH(QStringList, setup);
    QFETCH(int, hardType);
    QFETCH(QString, address);
    QFETCH(int, crossId);
    QFETCH(QString, expected);
    runAll(setup);
    const QList<Row> r = rows("select result, se_id from int_p7_get_hardhost(?, ?, ?)", {hardType, address, crossId});
    QCOMPARE(r.size(), 1);
    // The element is null when none was found, so the joined text then ends with a blank.
    QCOMPARE(r[0][0].toString() + ' ' + r[0][1].toString(), expected);
    QCOMPARE(rows("select se_type_id from int_find_se_type_by_p7_hard_id(77)"), (QList<Row>{Row{900}}));
}

// Every save archives the configuration it replaces; the cleanup keeps the newest unnamed ones
// and every named one.
void TestProcedures::gatewayArchive()
{
    // The row starts at version 0 with place 3, so the first save already has something to
    // archive: version 0.
    runAll({"insert into tb_gw_configs (host_id, cross_id, conf_version) values (500, 3, 0)"});
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(value("select conf_version from save_gw_configs(500, null, ?, 0)", {QByteArray("cfg") + QByteArray::number(i)}).toInt(), i);
    // The saves passed null as place, which keeps the stored 3 instead of clearing it.
    QCOMPARE(value("select cross_id from tb_gw_configs where host_id = 500").toInt(), 3);
    // Four saves replaced the versions 0, 1, 2 and 3; the current version 4 is not in the archive.
    QCOMPARE(value("select count(*) from tb_gw_configs_prot where host_id = 500 and prot_user = 0").toInt(), 4);
    QCOMPARE(value("select count(*) from tb_snmp_event_log where description = '315|root|0'").toInt(), 4);
    QCOMPARE(rows("select host_id, host_ip, conf_version from get_list_gw_configs(3)"),
             (QList<Row>{Row{500, QStringLiteral("127.0.0.1"), 4}}));
    // Version 0 is given a name and is thereby kept apart from the limit. Of the unnamed versions
    // 1, 2 and 3 the newest two stay, so 1 is the one removed and "0,2,3" remains.
    runAll({"update tb_gw_configs_prot set conf_name = 'kept' where conf_version = 0",
            "update db_options set int_value = 2 where option_name = 'DB_CONF_GW_LIMIT'",
            "execute procedure srv_conf_gw_limit(500)"});
    QCOMPARE(value("select list(conf_version, ',') from (select conf_version from tb_gw_configs_prot order by conf_version)").toString(),
             QStringLiteral("0,2,3"));
    // A limit of 0 switches the cleanup off; it does not mean that no configuration is kept.
    runAll({"update db_options set int_value = 0 where option_name = 'DB_CONF_GW_LIMIT'",
            "execute procedure srv_conf_gw_limit(500)"});
    QCOMPARE(value("select count(*) from tb_gw_configs_prot").toInt(), 3);
}

// The journal reads an action record's fields by splitting it at "|": a "|" in a user, element
// or element type name is a blank in the record, so no later field moves; the names stay stored.
void TestProcedures::actionRecordFields()
{
    runAll({"update tb_users set user_name = 'ro|ot' where user_id = 0",
            "update tb_sys_element_types set se_type_desc = 'Шлюз|ТЧ' where se_type_id = 3",
            "update db_options set int_value = 0 where option_name = 'HARDCONFIG_IP_IGNORE'",
            "delete from tb_se_type_ip_range where se_type_id = 3",
            "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (3, '10.3.0.101', '10.3.0.130')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (530, 3, 'Old')",
            "insert into tb_ip_address (host_id, host_ip) values (530, '10.3.0.60')",
            "insert into tb_gw_configs (host_id, cross_id, conf_version) values (500, 3, 0)"});
    QCOMPARE(value("select conf_version from save_gw_configs(500, null, 'cfg', 0)").toInt(), 1);
    QCOMPARE(value("select count(*) from tb_snmp_event_log where description = '315|ro ot|0'").toInt(), 1);
    // list() joins every matching record with commas, so comparing its result with a single record
    // also proves that there is just one with this code.
    const auto record = [this](const char* code) {
        return value("select list(description) from tb_snmp_event_log where description starting with ?",
                     {QString::fromLatin1(code)}).toString();
    };
    // No address is proposed and the place is 5, so the element gets an address of the type's
    // range.
    const QList<Row> created = rows("select host_id, result, host_ip_out from add_sys_element_autoconf(null, 3, 'GW|7', 5)");
    QCOMPARE(created.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    // The fields after the code are the element, its place, its type, its name and its address.
    // Each "|" within a name has become a blank, which keeps the address in the last field.
    QCOMPARE(record("306|"), QStringLiteral("306|%1|5|Шлюз ТЧ|GW 7|%2").arg(created[0][0].toString(), created[0][2].toString()));
    // The replacement is made for the record alone: the element keeps the name that was sent.
    QCOMPARE(value("select se_desc from tb_sys_elements where host_id = ?", {created[0][0]}).toString(), QStringLiteral("GW|7"));
    // The address belongs to element 530 of the same type, so the device is attached to it. The
    // record shows the name sent with the call, "GW 8", and not the stored 'Old'.
    QCOMPARE(rows("select result from add_sys_element_autoconf('10.3.0.60', 3, 'GW|8', 6)").value(0).value(0).toString(),
             QStringLiteral("ATTACHED"));
    QCOMPARE(record("309|"), QStringLiteral("309|530|6|Шлюз ТЧ|GW 8|10.3.0.60"));
    // With neither a proposed address nor a range the call creates nothing, answers -2 as element
    // and records the place and the type.
    runAll({"delete from tb_se_type_ip_range where se_type_id = 3"});
    QCOMPARE(rows("select host_id from add_sys_element_autoconf(null, 3, 'GW|9', 7)").value(0).value(0).toInt(), -2);
    QCOMPARE(record("308|"), QStringLiteral("308|7|Шлюз ТЧ"));
}

void TestProcedures::macAddress()
{
    // -1 is an unknown element, 0 a stored address and 1 an address that was already known for
    // this interface.
    QCOMPARE(value("select result from set_mac_address(9999, 'eth0', 'aa')").toInt(), -1);
    QCOMPARE(value("select result from set_mac_address(500, 'eth0', 'aa')").toInt(), 0);
    QCOMPARE(value("select result from set_mac_address(500, 'eth0', 'aa')").toInt(), 1);
    QVERIFY(run("execute procedure set_mac_address(500, 'eth0', 'bb')"));
    // The second address of eth0 replaced the first: there is one row for each element and
    // interface, not a history.
    QCOMPARE(value("select list(host_mac) from tb_mac_address where host_id = 500").toString(), QStringLiteral("bb"));
}

// A user made with a digest logs in with the same digest only; refusals of a known name are
// recorded without any password text, unknown names leave no trace.
void TestProcedures::login()
{
    const QString good = digest("anna", "secret");
    // The call stores the digest and not the password. The values 2 and 5 are the role and the
    // options that the login hands back below.
    const QList<Row> added = rows("select out_user_id, result from user_add(null, 'anna', ?, 2, 0, 5)", {good});
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0][1].toString(), QStringLiteral("SUCCESS"));
    const int id = added[0][0].toInt();

    const QString call = "select out_user_id, out_user_role, out_user_options, result from user_login(?, ?, '10.0.0.7', ?)";
    // The last argument selects what is done: 1 checks the digest and records the outcome, -1
    // checks it without a record, and 0 records the end of a session, for which the digest plays
    // no part.
    QCOMPARE(rows(call, {"anna", good, 1}), (QList<Row>{Row{id, 2, 5, QStringLiteral("OK")}}));
    QCOMPARE(rows(call, {"anna", digest("anna", "guess"), 1}), (QList<Row>{Row{-1, -1, 0, QStringLiteral("FAIL")}}));
    QCOMPARE(rows(call, {"nobody", good, 1}), (QList<Row>{Row{-1, -1, 0, QStringLiteral("FAIL")}}));
    QCOMPARE(rows(call, {"anna", good, -1}).value(0).value(3).toString(), QStringLiteral("OK"));
    QCOMPARE(rows(call, {"anna", "anything", 0}).value(0).value(3).toString(), QStringLiteral("OK"));
    // In the order of time: 1 for the login, 2 for the refusal and 0 for the end of the session.
    // The call with -1 left nothing.
    QCOMPARE(value("select list(op_event, ',') from (select op_event from tb_users_login where user_id = ? order by login_time)", {id}).toString(),
             QStringLiteral("1,2,0"));
    // Every call came from this address, the one for the unknown name included, so 3 proves that
    // it was not recorded.
    QCOMPARE(value("select count(*) from tb_users_login where ip_address = '10.0.0.7'").toInt(), 3);
    // "containing" ignores case, so the digest is found in whatever letters it might be written.
    // The digest is looked for as well as the clear texts.
    QCOMPARE(value("select count(*) from tb_users_login l where l.invalid_data containing 'secret' or l.invalid_data containing 'guess'"
                   " or l.invalid_data containing ?", {good}).toInt(), 0);

    // The built-in users log in with the digests of their default passwords.
    QCOMPARE(rows(call, {"root", digest("root", ""), -1}).value(0).value(3).toString(), QStringLiteral("OK"));
    QCOMPARE(rows(call, {"vivu_derudar", digest("vivu_derudar", "vivu_derudar"), -1}).value(0).value(3).toString(), QStringLiteral("OK"));
}

void TestProcedures::userMaintenance_data()
{
    // The call is a whole query because value() reads one field: where the id matters too, id and
    // result are joined with a blank into that field, as in "-1 UPDATE_FAIL".
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVector<QVariant>>("binds");
    QTest::addColumn<QString>("expected");
    const QString d = digest("bob", "pw");
    QTest::newRow("update keeps the digest when none is given")
        << "select result from user_add(1, 'tech', null, null, null, 0)" << QVector<QVariant>() << "UPDATE_OK";
    // An edit of a row that is gone answers no id, so that the caller does not take it as saved.
    QTest::newRow("update of a missing user") << "select out_user_id || ' ' || result from user_add(77, 'x', ?, 1, 0, 0)"
                                              << QVector<QVariant>{d} << "-1 UPDATE_FAIL";
    QTest::newRow("update of a missing operator")
        << "select out_operator_id || ' ' || result from operator_add(77, 'x', 'x', ?, 0, 0)" << QVector<QVariant>{d}
        << "-1 UPDATE_FAIL";
    QTest::newRow("update of a missing preset") << "select out_preset_id || ' ' || result from trainer_preset_add(77, 'x', 'd', 1)"
                                                << QVector<QVariant>() << "-1 UPDATE_FAIL";
    QTest::newRow("password text refused") << "select result from user_add(null, 'bob', 'pw', 1, 0, 0)" << QVector<QVariant>() << "FAIL";
    // For a taken name the answer is the id of the user who has it, here 0, not a negative number.
    // A caller has to look at the result text to know that nothing was created.
    QTest::newRow("taken name") << "select out_user_id || ' ' || result from sa_user_add(null, 'root', ?, 1, 0, 0)" << QVector<QVariant>{d} << "0 EXIST";
    // The role is null, so the new user gets role 3; the test checks this after the call.
    QTest::newRow("new user") << "select result from sa_user_add(null, 'bob', ?, null, 0, 0)" << QVector<QVariant>{d} << "SUCCESS";
    QTest::newRow("edit without a role keeps it")
        << "select result || ' ' || (select user_role from tb_users where user_id = 0) from user_add(0, 'root', null, null, null, null)"
        << QVector<QVariant>() << "UPDATE_OK 1";
    // User 0 is the one administrator in the database. Neither a change of role nor a deletion may
    // leave it without any, and both are refused with -3.
    QTest::newRow("last administrator not demoted") << "select out_user_id || ' ' || result from user_add(0, 'root', null, 3, 0, 0)"
                                                    << QVector<QVariant>() << "-3 LASTROOT";
    QTest::newRow("last administrator stays") << "select out_user_id || ' ' || result from user_del(0)" << QVector<QVariant>() << "-3 LASTROOT";
    QTest::newRow("missing user") << "select out_user_id || ' ' || result from user_del(77)" << QVector<QVariant>() << "-2 NOTFOUND";
    QTest::newRow("technician deleted") << "select out_user_id || ' ' || result from user_del(1)" << QVector<QVariant>() << "1 SUCCESS";
}

void TestProcedures::userMaintenance()
{
    QFETCH(QString, call);
    QFETCH(QVector<QVariant>, binds);
    QFETCH(QString, expected);
    // Read before the call, so that the digest after an edit without one can be compared with it.
    const QString before = value("select user_password from tb_users where user_id = 1").toString();
    QCOMPARE(value(call, binds).toString(), expected);
    // Equal to the whole text, which holds for the first data row alone: the others with this
    // result have an id or a role joined to it. Name, role and digest of user 1 are then known.
    if (expected == "UPDATE_OK") {
        QCOMPARE(value("select user_password || ' ' || user_role || ' ' || user_name from tb_users where user_id = 1").toString(),
                 before + QStringLiteral(" 3 tech"));
    }
    if (expected == "SUCCESS")
        QCOMPARE(value("select user_role from tb_users where user_name = 'bob'").toInt(), 3);
    // Checked after each row: whatever the procedure answers, the clear text must not have been
    // stored as a password.
    QCOMPARE(value("select count(*) from tb_users where user_password = 'pw'").toInt(), 0);
}

// An edit naming an id that does not exist answers -1 with UPDATE_FAIL and creates nothing: a caller
// that reads the id alone must not take it for a saved row.
void TestProcedures::updateOfMissingRow_data()
{
    // The digest is written into the statement itself, as the test runs each call without bound
    // values.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("table");
    const QString d = digest("ghost", "pw");
    QTest::newRow("user") << "select out_user_id, result from user_add(77, 'ghost', '" + d + "', 3, 0, 0)" << "tb_users";
    // This procedure looks for a taken name first. The name is free here, so the call gets as far
    // as the missing id.
    QTest::newRow("user, name checked first") << "select out_user_id, result from sa_user_add(77, 'ghost', '" + d + "', 3, 0, 0)"
                                              << "tb_users";
    QTest::newRow("operator") << "select out_operator_id, result from operator_add(77, 'Ghost', 'ghost', 'x', 0, 0)" << "tb_operators";
    QTest::newRow("trainer preset") << "select out_preset_id, result from trainer_preset_add(77, 'P', 'data', 1)" << "tb_trainer_presets";
    QTest::newRow("role") << "select out_role_id, result from sa_role_edt(999, 'x')" << "tb_user_roles";
    QTest::newRow("action") << "select out_act_id, result from sa_action_edt(9999, null, 'x', 'acX', 'd')" << "tb_system_action";
    QTest::newRow("action group") << "select out_act_group_id, result from sa_act_group_edt(9999, 'x')" << "tb_system_group";
    QTest::newRow("profile") << "select out_profile_id, result from sa_profile_edt(9999, 'x')" << "tb_user_profiles";
    QTest::newRow("outer gateway") << "select out_gw_id, result from add_outer_gw(9999, 'City', '8', 'd', 1, '100')" << "tb_outer_gw";
    QTest::newRow("agent group") << "select out_group_id, result from agent_group_add(9999, 'x')" << "tb_agents_groups";
}

void TestProcedures::updateOfMissingRow()
{
    QFETCH(QString, call);
    QFETCH(QString, table);
    const int before = value("select count(*) from " + table).toInt();
    // Both fields are compared: the text for the callers that read it, and -1 for those that look
    // at the id alone.
    QCOMPARE(text(call), QStringLiteral("-1 UPDATE_FAIL"));
    // A count suffices to show that no row was added under the unknown id or a new one.
    QCOMPARE(value("select count(*) from " + table).toInt(), before);
}

// Roles, actions and profiles edited through their procedures, then read back as a user's rights.
void TestProcedures::rights()
{
    const QList<Row> role = rows("select out_role_id, result from sa_role_edt(null, 'Watch')");
    QCOMPARE(role.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    const int roleId = role[0][0].toInt();
    // The ids up to 3 belong to the built-in roles, so a new role must lie above them.
    QVERIFY(roleId > 3);
    const QList<Row> group = rows("select out_act_group_id, result from sa_act_group_edt(null, 'Reports')");
    QCOMPARE(group.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    // The action is created inside the group just made. The ids returned here link all later
    // steps: role, action, and the user who holds the role.
    const QList<Row> action = rows("select out_act_id, result from sa_action_edt(null, ?, 'Show', 'acShow', 'd')", {group[0][0]});
    QCOMPARE(action.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    const QVariant actId = action[0][0];
    // The last argument of these edits is a switch: 1 gives the right and 0 takes it away.
    QCOMPARE(value("select result from sa_system_right_edt(?, ?, 1)", {roleId, actId}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from sa_user_right_edt(1, ?, 1)", {roleId}).toString(), QStringLiteral("SUCCESS"));
    // There is no user 77. The link is refused instead of being stored without an owner.
    QCOMPARE(value("select result from sa_user_right_edt(77, ?, 1)", {roleId}).toString(), QStringLiteral("FAIL"));

    // User 1 has the action through the role alone, so this check follows the whole chain from
    // user to role to action.
    QCOMPARE(value("select act_alias from sys_user_action(1) where act_id = ?", {actId}).toString(), QStringLiteral("acShow"));
    // The first field says whether the user may use the action, and it turns 0 below once the role
    // is taken from the user.
    QCOMPARE(rows("select res, act_level from sys_user_action_check(1, ?)", {actId}), (QList<Row>{Row{1, 0}}));
    QCOMPARE(value("select check_key from sa_user_role(1) where role_id = ?", {roleId}).toInt(), 1);
    QCOMPARE(value("select check_key from sa_role_system_action(?, ?) where act_id = ?", {roleId, group[0][0], actId}).toInt(), 1);
    // A section marks that the role holds some function of it: 1, not the number of them.
    const QVariant actId2 = value("select out_act_id from sa_action_edt(null, ?, 'Print', 'acPrint', 'd')", {group[0][0]});
    QCOMPARE(value("select result from sa_system_right_edt(?, ?, 1)", {roleId, actId2}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select act_id from sa_role_system_group(?) where group_id = ?", {roleId, group[0][0]}).toInt(), 1);
    // Role 1 holds no action of the new group and still gets a row for it, with 0: the list names
    // every group, marked or not.
    QCOMPARE(value("select act_id from sa_role_system_group(1) where group_id = ?", {group[0][0]}).toInt(), 0);
    QCOMPARE(value("select result from sa_act_del(?)", {actId2}).toString(), QStringLiteral("SUCCESS"));
    // The group still contains the first action, so its deletion is refused. It succeeds further
    // down, after that action has gone.
    QCOMPARE(value("select result from sa_act_group_del(?)", {group[0][0]}).toString(), QStringLiteral("FAIL"));

    // The role is taken from the user, while the role itself and its action stay.
    QCOMPARE(value("select result from sa_user_right_edt(1, ?, 0)", {roleId}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(rows("select res from sys_user_action_check(1, ?)", {actId}), (QList<Row>{Row{0}}));
    // An edit handed another section keeps the function where it is.
    QCOMPARE(value("select result from sa_action_edt(?, 1, 'Shown', 'acShow', 'd')", {actId}).toString(),
             QStringLiteral("UPDATE_OK"));
    // The edit named group 1, yet the action is still in its own group. The new name was stored,
    // so the edit did take place.
    QCOMPARE(rows("select group_id, act_name from tb_system_action where act_id = ?", {actId}),
             (QList<Row>{Row{group[0][0], QStringLiteral("Shown")}}));
    QCOMPARE(value("select result from sa_role_edt(?, 'Watchers')", {roleId}).toString(), QStringLiteral("UPDATE_OK"));
    QCOMPARE(value("select result from sa_role_edt(999, 'x')").toString(), QStringLiteral("UPDATE_FAIL"));
    // The administrator's role cannot be deleted.
    QCOMPARE(value("select result from sa_role_del(1)").toString(), QStringLiteral("FAIL")); // root's role
    QCOMPARE(value("select result from sa_role_del(?)", {roleId}).toString(), QStringLiteral("SUCCESS"));
    // The role was deleted before, although it still held this action. The remaining order
    // matters: the action first, then the group, which has to be empty.
    QCOMPARE(value("select result from sa_act_del(?)", {actId}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from sa_act_group_del(?)", {group[0][0]}).toString(), QStringLiteral("SUCCESS"));

    // Profiles say which elements a user may see. The chain is like the one for roles: the element
    // is put into the profile and the profile is given to the user.
    const QVariant profile = value("select out_profile_id from sa_profile_edt(null, 'Tower')");
    QCOMPARE(value("select result from sa_profile_element_edt(?, 500, 1)", {profile}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from sa_user_access_edt(1, ?, 1)", {profile}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select check_key from sa_profile_elements(?, 900) where host_id = 500", {profile}).toInt(), 1);
    // An element type is marked as soon as the profile holds an element of it; here that is
    // element 500 of type 900.
    QCOMPARE(value("select check_key from sa_profile_element_types(?) where se_type_id = 900", {profile}).toInt(), 1);
    QCOMPARE(value("select check_key from sa_user_profile(1) where profile_id = ?", {profile}).toInt(), 1);
    QCOMPARE(value("select result from sa_profile_del(?)", {profile}).toString(), QStringLiteral("SUCCESS"));
    // Deleting a profile takes it from the users who had it, so no link to a missing profile
    // remains.
    QCOMPARE(value("select count(*) from tb_user_access where user_id = 1").toInt(), 0);
}

void TestProcedures::summaries_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected"); // count duration
    // The seven are two calls of terminal 500 (30), one of 510 (30), three unanswered ones of 520
    // (0) and one of 530 with 2147482648. The sum 2147482708 still fits a 32-bit number, though
    // with less than a thousand to spare.
    QTest::newRow("all terminals") << QString() << "7 2147482708";
    QTest::newRow("one terminal") << "500" << "2 30";
    // The blank after the comma belongs to the test: lists are typed by people and may contain
    // blanks.
    QTest::newRow("list of terminals") << "500, 510" << "3 60";
    QTest::newRow("unanswered calls only") << "520" << "3 0";
    QTest::newRow("terminal without records") << "77" << "0 0";
}

// Records of another kind, outside the bounds or with a negative duration are not counted. A call
// that was not answered (2147483647 minus its end cause: 2147483631 no answer, 2147483647 and
// 2147482649, the last code) counts as a call of no duration; 2147482648 is a duration.
void TestProcedures::summaries()
{
    QFETCH(QString, list);
    QFETCH(QString, expected);
    // The four places are the terminal, the flags, the start time and the duration. They are
    // filled by one arg() call with four texts.
    const QString insert = "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration)"
                           " values (next value for gn_term_tlk_prot_id, %1, 1, %2, timestamp '%3', %4)";
    // The two calls of terminal 500 at 10:00 and 12:00 lie exactly on the bounds and are counted.
    // Its other three rows are left out: a duration of -1, flags 2 in place of 1, and a start on
    // the next day.
    runAll({insert.arg("500", "1", "2026-01-01 10:00:00", "10"), insert.arg("500", "1", "2026-01-01 12:00:00", "20"),
            insert.arg("510", "1", "2026-01-01 11:00:00", "30"), insert.arg("500", "1", "2026-01-01 11:00:00", "-1"),
            insert.arg("500", "2", "2026-01-01 11:00:00", "40"), insert.arg("500", "1", "2026-01-02 11:00:00", "50"),
            insert.arg("520", "1", "2026-01-01 11:00:00", "2147483631"), insert.arg("520", "1", "2026-01-01 11:00:00", "2147483647"),
            insert.arg("520", "1", "2026-01-01 11:00:00", "2147482649"), insert.arg("530", "1", "2026-01-01 11:00:00", "2147482648")});
    const QString bounds = "(timestamp '2026-01-01 10:00:00', timestamp '2026-01-01 12:00:00', 1, ?)";
    // A null text stands for all terminals and is bound as SQL null.
    const QVariant bind = list.isNull() ? QVariant(QVariant::String) : QVariant(list);
    const QList<Row> r = rows("select total_count, total_dur from stats_getsummaries" + bounds, {bind});
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0][0].toString() + ' ' + r[0][1].toString(), expected);
    // Every call was made on channel 1, so the list by channel has one row with the same totals.
    // Where nothing matches it has no row at all, while the plain totals above give one row of
    // zeros.
    const QList<Row> byChannel = rows("select channel_id, total_count, total_dur from stats_getsummaries_bychannel" + bounds, {bind});
    if (expected == "0 0")
        QVERIFY(byChannel.isEmpty());
    else
        QCOMPARE(byChannel.value(0).value(1).toString() + ' ' + byChannel.value(0).value(2).toString(), expected);
    // The split always makes 100 intervals; 100 minutes are chosen so that each is one minute
    // long, and interval 0 ends at 10:01.
    QCOMPARE(rows("select i from stat_time_range_split(timestamp '2026-01-01 10:00:00', timestamp '2026-01-01 11:40:00')").size(), 100);
    QCOMPARE(value("select t2 from stat_time_range_split(timestamp '2026-01-01 10:00:00', timestamp '2026-01-01 11:40:00') where i = 0").toDateTime(),
             QDateTime(QDate(2026, 1, 1), QTime(10, 1)));
}

namespace {

// Talk records of terminals 1 to 1200 over three days: kinds 0, 1, 2 and 4, channels 1 to 3, a
// negative duration and an unanswered call now and then; terminal 12 has a record of its own kind 6.
const QString ChosenTerminalsFixture =
    "execute block as declare i integer = 0; begin while (i < 3600) do begin "
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration) values "
    "(:i, 1 + mod(:i, 1200), 1 + mod(:i, 3), decode(mod(:i, 4), 0, 0, 1, 1, 2, 2, 4), "
    "dateadd(:i * 60 second to timestamp '2026-01-01 00:00:00'), "
    "iif(mod(:i, 17) = 0, -1, iif(mod(:i, 13) = 0, 2147483631 - mod(:i, 7), :i))); "
    "i = i + 1; end "
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration) values "
    "(9000, 12, 2, 6, timestamp '2026-01-01 12:00:00', 5000); end";

// Both ends are included and no blanks are added. A thousand ids from 1 make 3892 characters and
// two thousand ids of four digits 9999, which is how the data rows get on either side of the limit
// for a bound text.
QString idRange(int first, int last)
{
    QStringList ids;
    for (int id = first; id <= last; ++id)
        ids << QString::number(id);
    return ids.join(',');
}

} // namespace

void TestProcedures::summariesOfChosenTerminals_data()
{
    // A variant and not a text, as the column has to carry SQL null as well as an empty list.
    QTest::addColumn<QVariant>("terminals");
    QTest::addColumn<QString>("kinds");
    // Kind 9 occurs in no record and kind 6 in a single one, of terminal 12. The list therefore
    // also covers a kind that finds nothing.
    const QString every = "0,1,2,4,6,9";
    QTest::newRow("thousand chosen") << QVariant(idRange(1, 1000)) << every;
    QTest::newRow("thousand chosen, one kind") << QVariant(idRange(101, 1100)) << "4";
    // Longer than a bound text holds through a UTF-8 connection (8191 characters).
    QTest::newRow("two thousand chosen, 12 the last") << QVariant(idRange(5001, 7000) + ",12") << every;
    // Names every terminal that has records, so the result must equal that of an empty list,
    // though it is reached by way of the ids.
    QTest::newRow("every terminal listed") << QVariant(idRange(1, 1200)) << every;
    QTest::newRow("thousand without records") << QVariant(idRange(5001, 6000)) << every;
    QTest::newRow("empty list: all terminals") << QVariant(QString()) << every;
    QTest::newRow("null list: all terminals") << QVariant(QVariant::String) << "0,2";
    QTest::newRow("blank list: all terminals") << QVariant("  ") << every;
    // The list is matched item by item: 12 must find neither terminal 1, whose number it begins
    // with, nor 120, which begins with it. The next row is the same check for 1.
    QTest::newRow("12, not its prefix 1 nor 120") << QVariant("12") << every;
    QTest::newRow("1, not 12 nor 120") << QVariant("1") << every;
    // Blanks, empty items and repeated ids are harmless: a terminal or kind named twice is still
    // counted once.
    QTest::newRow("blanks and repeats") << QVariant(" 12 , 1,12,, 120 ") << "6, 0,6";
    // An item has to be written just as the number is: leading zeros, a plus sign, letters and a
    // number too large for an id match no terminal. The list is not empty, though, so it does not
    // fall back to all terminals.
    QTest::newRow("no numbers match nothing") << QVariant("x,007,+12,99999999999") << every;
    // An empty list of kinds finds nothing, unlike an empty list of terminals, which stands for
    // all of them.
    QTest::newRow("no kind") << QVariant("12") << "";
    QTest::newRow("kind that is no number") << QVariant(QString()) << "a,1";
}

// The totals, per kind and channel, per channel of a kind and of a kind alone, as the list was
// matched before: every record of the period whose terminal and kind appear as items of the lists.
void TestProcedures::summariesOfChosenTerminals()
{
    QFETCH(QVariant, terminals);
    QFETCH(QString, kinds);
    runAll({ChosenTerminalsFixture});
    // The period starts six hours into the first day and ends before the last records, so some
    // rows lie outside it at either end.
    const QVariant from = QDateTime(QDate(2026, 1, 1), QTime(6, 0));
    const QVariant to = QDateTime(QDate(2026, 1, 3), QTime(6, 0));
    const QString records = "from tb_terminal_talk_statistic t ";
    // The talk time of the answered calls.
    const QString talk = "sum(iif(t.duration < 2147482649, t.duration, 0))";
    // The plain reference: each record is matched against the lists as text. The commas put around
    // both sides make whole items match, so ",12," is found in ",1,12," but not in ",120,". The
    // list is cast to a blob to be free of the length limit of a text.
    const QString matched =
        "where t.duration >= 0 and t.start_time between ? and ? "
        "and position(',' || t.flags || ',' in ',' || replace(cast(? as varchar(256) character set ascii), ' ', '') || ',') > 0 "
        "and (char_length(trim(coalesce(cast(? as blob sub_type text character set ascii), ''))) = 0 "
        "or position(',' || t.se_id || ',' in ',' || replace(cast(? as blob sub_type text character set ascii), ' ', '') "
        "|| ',') > 0)";
    // The terminals are bound twice, once for the test whether the list is empty and once for the
    // match. The left join keeps records whose channel has no description row, and max() is there
    // only because the description is not grouped by.
    const QString expected =
        text("select t.flags, t.channel_id, max(c.channel_desc), count(*), " + talk + " " + records
                 + "left join tb_terminal_channels c on c.channel_id = t.channel_id " + matched
                 + " group by t.flags, t.channel_id order by 1, 2",
             {from, to, kinds, terminals, terminals});
    // The sort has to be the same on both sides, as text() keeps the order of the rows. Within the
    // result, a pair of kind and channel occurs once.
    QCOMPARE(text("select flags, channel_id, channel_desc, total_count, total_dur from "
                  "stats_getsummaries_bykind(?, ?, ?, ?) order by 1, 2",
                  {from, to, kinds, terminals}),
             expected);
    // Terminal 12 has the rows i = 11, 1211 and 2411 of the fixture. The first starts at 00:11 and
    // lies before the period; the other two and the extra record of kind 6 make 3.
    if (QByteArray(QTest::currentDataTag()).startsWith("12, not")) {
        // 12 of 1200 terminals: 3 records, 1 of them of kind 0, and its record of kind 6.
        QCOMPARE(value("select sum(total_count) from stats_getsummaries_bykind(?, ?, ?, ?)",
                       {from, to, kinds, terminals}).toInt(), 3);
        // One call of 5000 on channel 2. The channel's description between them can be any text
        // without "|", blanks included, so the pattern leaves it open.
        QVERIFY2(expected.contains(QRegularExpression("(^|\\|)6 2 [^|]+ 1 5000($|\\|)")), qPrintable(expected));
    }
    // The two older procedures take the list as text of at most 8191 characters when it is bound.
    if (terminals.toString().size() > 8191)
        return;
    // Kind 0 is spread over the terminals, and kind 6 has a single record, so most lists find
    // nothing for it.
    for (int kind : {0, 6}) {
        const QString one = QString::number(kind);
        QCOMPARE(text("select channel_id, total_count, total_dur from stats_getsummaries_bychannel(?, ?, ?, ?) "
                      "order by 1", {from, to, kind, terminals}),
                 text("select t.channel_id, count(*), " + talk + " " + records + matched + " group by 1 order by 1",
                      {from, to, one, terminals, terminals}));
        // Without a matching record a sum is null, while the procedure answers 0; coalesce makes
        // the reference do the same.
        QCOMPARE(text("select total_count, total_dur from stats_getsummaries(?, ?, ?, ?)", {from, to, kind, terminals}),
                 text("select count(*), coalesce(" + talk + ", 0) " + records + matched,
                      {from, to, one, terminals, terminals}));
    }
}

// The chosen ids drive the reading: a thousand terminals without records read no record of the
// period (the list matched per record read all 3600).
void TestProcedures::chosenTerminalsWithoutRecordsReadNothing()
{
    runAll({ChosenTerminalsFixture});
    // Counts the records that this connection has read so far, by full scans and through indexes.
    // The monitoring tables show one fixed state within a transaction, so the number moves on
    // because value() opens a new transaction for each reading.
    const QString reads = "select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
                          "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
                          "where a.mon$attachment_id = current_connection";
    const QVariant from = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    const QVariant to = QDateTime(QDate(2026, 1, 4), QTime(0, 0));
    // The rows are fetched between two readings of the counter, and the difference is what the
    // query cost, together with the little that the readings themselves add.
    const auto readsOf = [&](const QVariant& terminals) {
        const qint64 before = value(reads).toLongLong();
        const int rowsSeen = rows("select flags from stats_getsummaries_bykind(?, ?, '0,1,2,4,6,9', ?)",
                                  {from, to, terminals}).size();
        return std::make_pair(rowsSeen, value(reads).toLongLong() - before);
    };
    const auto all = readsOf(QString());
    // Four kinds times three channels make 12 pairs, all of which occur since 4 and 3 have no
    // common factor; the single record of kind 6 adds the thirteenth.
    QCOMPARE(all.first, 13);
    // Makes sure that the counter works at all: reading every record must show up in it. Without
    // this check the small number below would prove nothing.
    QVERIFY2(all.second >= 3600, qPrintable(QString::number(all.second)));
    const auto none = readsOf(idRange(5001, 6000));
    QCOMPARE(none.first, 0);
    // The bound leaves room for reads that do not touch the journal, and it lies far below 3600.
    QVERIFY2(none.second < 100, qPrintable(QString::number(none.second)));
}

// Scheme links, the edit lock, SNMP access and deletions of the system model.
void TestProcedures::systemModel()
{
    runAll({"insert into tb_sys_elements (host_id, se_type_id, se_desc) values (510, 901, 'O1')"});
    // The second field is the outcome: -1 for an element that does not exist, 1 for a new link and
    // -2 for one that is already there.
    QCOMPARE(rows("select link_id, res from scheme_create_link(500, 9999)").value(0).value(1).toInt(), -1);
    const QList<Row> link = rows("select link_id, res from scheme_create_link(500, 510)");
    QCOMPARE(link.value(0).value(1).toInt(), 1);
    // A link has no direction: from 510 to 500 it is the same as from 500 to 510, so the id of the
    // existing one is returned.
    QCOMPARE(rows("select link_id, res from scheme_create_link(510, 500)"), (QList<Row>{Row{link[0][0], -2}}));
    QCOMPARE(rows("select link_id from get_host_links(510)"), (QList<Row>{Row{link[0][0]}}));

    // Element 500 is locked by host 510. Another host is refused and told who holds the lock,
    // while the holder itself may lock again.
    QCOMPARE(value("select result from sys_lock_editor(500, 510, 0)").toString(), QStringLiteral("OK"));
    QCOMPARE(rows("select out_editor_host_id, result from sys_lock_editor(500, 500, 1)"),
             (QList<Row>{Row{510, QStringLiteral("ALREADYLOCKED")}}));
    QCOMPARE(value("select result from sys_lock_editor(500, 510, 1)").toString(), QStringLiteral("OK"));
    // Releasing names just the element; after that the host refused before gets the lock.
    QVERIFY(run("execute procedure sys_unlock_editor(500)"));
    QCOMPARE(value("select result from sys_lock_editor(500, 500, 1)").toString(), QStringLiteral("OK"));

    // Callers give only the leading values; the community comes from the installation's option.
    runAll({"update db_options set str_value = 'public' where option_name = 'SNMP_DEFAULT_COMMUNITY'",
            "execute procedure snmp_set_comunity(500, 1161)"});
    // Both settings took effect without a community being passed: the port from the call and the
    // community from the option.
    QCOMPARE(value("select ip_addr || ' ' || comunity from snmp_get_var4var(601)").toString(), QStringLiteral("127.0.0.1:1161 public"));
    // Null as port removes the one set before, so the address is given without a port again.
    runAll({"execute procedure snmp_set_comunity(500, null, 'private')"});
    QCOMPARE(value("select ip_addr || ' ' || comunity from snmp_get_var4var(601)").toString(), QStringLiteral("127.0.0.1 private"));

    // Just the part's id is passed; the element it belongs to is worked out and returned.
    QCOMPARE(rows("select obj_type_desc, obj_desc, out_se_id from int_get_obj_desc(null, 501, null)").value(0).value(2).toInt(), 500);
    QCOMPARE(rows("select obj_type_desc, obj_desc from int_get_obj_desc(500, null, null)"),
             (QList<Row>{Row{QStringLiteral("Gate"), QStringLiteral("G1")}}));
    QCOMPARE(rows("select re_id from sys_get_element_status_detail(500)").size(), 2);
    // The new description is 'Power', and the status detail below has to show it in brackets after
    // the name of the part's type.
    QCOMPARE(rows("select out_re_id, result from mod_removable_element(502, 'Power', 1, 0)"),
             (QList<Row>{Row{502, QStringLiteral("SUCCESS")}}));
    QCOMPARE(rows("select out_re_id, result from mod_removable_element(9999, 'Power', 1, 0)"),
             (QList<Row>{Row{-2, QStringLiteral("NOTFOUND")}}));
    QVERIFY(value("select re_desc from sys_get_element_status_detail(500) where re_id = 502").toString().endsWith("[Power]"));

    QCOMPARE(rows("select out_re_id, result from del_removable_element(9999)"), (QList<Row>{Row{-2, QStringLiteral("NOTFOUND")}}));
    QCOMPARE(rows("select out_re_id, result from del_removable_element(502)"), (QList<Row>{Row{502, QStringLiteral("SUCCESS")}}));
    // Writes an event row for the element, so that the empty log after the deletion proves
    // something.
    QVERIFY(value("select log_id from snmp_set_log_msg(501, 'x', 1)").isValid());
    QCOMPARE(rows("select out_host_id, result from del_sys_element(500, 1)"), (QList<Row>{Row{500, QStringLiteral("SUCCESS")}}));
    // The element's events and links go with it, which the two counts show. The part 501, still
    // present before the call, does not have to be deleted first.
    QCOMPARE(value("select count(*) from tb_snmp_event_log").toInt(), 0);
    QCOMPARE(value("select count(*) from tb_sys_links").toInt(), 0);
    QCOMPARE(rows("select out_host_id, result from del_sys_element(500, 1)"), (QList<Row>{Row{-2, QStringLiteral("NOTFOUND")}}));
}

// Model import and the list-driven editing of templates, indicator types and address ranges.
void TestProcedures::modelEditor()
{
    // The Fixture's types end with 901, so the imported type becomes 902.
    const QVariant type = value("select se_type_id from me_load_sys_element_types('Radio', null, 1, 'logic', '10.1.1.1', '10.1.1.9')");
    QCOMPARE(type.toInt(), 902);
    QCOMPARE(value("select count(*) from tb_se_type_ip_range where se_type_id = 902").toInt(), 1);
    // The import suggests an id for a part type. This is the first free one, and the ids expected
    // below are counted from it.
    const int nextPart = value("select max(re_type_id) + 1 from tb_removable_element_types").toInt();
    // Free trial id: a new type; existing id with the same trimmed name: attached; other name: new.
    QCOMPARE(value("select re_type_id from me_load_removable_element_types(902, ?, 'Rx', 'RX_#', 2, 0)", {nextPart}).toInt(), nextPart);
    QCOMPARE(value("select re_type_id from me_load_removable_element_types(901, ?, '  Rx ', 'RX_#', 1, 0)", {nextPart}).toInt(), nextPart);
    // The suggested id exists by now under the name 'Rx', so 'Tx' is not attached to it but
    // becomes a new type with the next id.
    QCOMPARE(value("select re_type_id from me_load_removable_element_types(900, ?, 'Tx', 'TX_#', 1, 0)", {nextPart}).toInt(), nextPart + 1);
    // The part type is in the standard sets of 902 and 901, once each.
    QCOMPARE(value("select count(*) from tb_sys_element_complect where re_type_id = ?", {nextPart}).toInt(), 2);

    // A pattern for three templates: %1 becomes the last number of the identifier, while the
    // question marks are bound to the suggested template id and the part type. A null id asks for
    // a new one.
    const QString load = "select param_type_id from me_load_snmp_params(?, '.1.2.%1', 902, ?, 0, 10, 0, 'set_2c', 1, 0, 'd', 'INTEGER 5')";
    const int t1 = value(load.arg(1), {QVariant(QVariant::Int), nextPart}).toInt();
    const int t2 = value(load.arg(2), {QVariant(QVariant::Int), nextPart}).toInt();
    const int t3 = value(load.arg(3), {QVariant(QVariant::Int), nextPart}).toInt();
    QVERIFY(t1 > 0 && t2 == t1 + 1 && t3 == t2 + 1);
    // An id that exists is accepted but not returned: null says that nothing new was created.
    QVERIFY(value(load.arg(1), {t1, nextPart}).isNull()); // attached again: nothing new

    // The ids are given as text with blanks around it, which must not get in the way of the first
    // and last one.
    const QVariant ind = value("select ind_type_id from me_snmp_indicator_add('Sum', 'l', ?)", {QStringLiteral(" %1,%2 ").arg(t1).arg(t3)});
    const QVariant other = value("select ind_type_id from me_snmp_indicator_add('Other', 'l', ?)", {QString::number(t3)});
    // The list replaces the bound templates: t3 is dropped and t2 added. The item that is no
    // number and the comma at the end are passed over.
    QVERIFY(run("execute procedure me_snmp_indicator_params_modify(?, ?)", {ind, QStringLiteral("%1,x,%2,").arg(t1).arg(t2)}));
    QCOMPARE(value("select list(param_type_id) from (select param_type_id from tb_snmp_indicator_params where ind_type_id = ? order by 1)", {ind}).toString(),
             QStringLiteral("%1,%2").arg(t1).arg(t2));
    // The other indicator type also uses t3 and must not have lost it when the first one did.
    QCOMPARE(value("select param_type_id from tb_snmp_indicator_params where ind_type_id = ?", {other}).toInt(), t3);
    // A blank field is skipped, not the end of the list: the ids after it stay bound.
    QVERIFY(run("execute procedure me_snmp_indicator_params_modify(?, ?)", {other, QStringLiteral(",%1,,%2").arg(t1).arg(t3)}));
    QCOMPARE(value("select list(param_type_id) from (select param_type_id from tb_snmp_indicator_params where ind_type_id = ? order by 1)", {other}).toString(),
             QStringLiteral("%1,%2").arg(t1).arg(t3));
    // Puts the binding to t3 alone again, so that the checks after this point start from a known
    // state.
    QVERIFY(run("execute procedure me_snmp_indicator_params_modify(?, ?)", {other, QString::number(t3)}));

    // The copy keeps the set value of its template.
    QVERIFY(run("execute procedure me_removable_element_param_copy(900, 1, 902, ?)", {nextPart}));
    // All three templates were copied to type 900 and part type 1, each with its set value.
    QCOMPARE(value("select count(*) from tb_snmp_params where se_type_id = 900 and re_type_id = 1 and method_param = 'INTEGER 5'").toInt(), 3);

    // The list names the templates that stay. Of the three, t2 is missing from it and is deleted,
    // which leaves 2; the next call keeps t1 alone. Empty items, blanks and a comma at the end are
    // allowed.
    QVERIFY(run("execute procedure me_snmp_params_clear(902, ?, ?)", {nextPart, QStringLiteral(",%1,, %2,").arg(t1).arg(t3)}));
    QCOMPARE(value("select count(*) from tb_snmp_params where se_type_id = 902").toInt(), 2);
    QVERIFY(run("execute procedure me_snmp_params_clear(902, ?, ?)", {nextPart, QStringLiteral("%1,").arg(t1)}));
    QCOMPARE(value("select count(*) from tb_snmp_params where se_type_id = 902").toInt(), 1);
    // A deleted template is taken out of the indicator types that used it.
    QCOMPARE(value("select count(*) from tb_snmp_indicator_params where param_type_id in (?, ?)", {t2, t3}).toInt(), 0);

    // Addresses are read in pairs, so the third one, which has no partner, is dropped. The new
    // list replaces the range given at the import.
    QVERIFY(run("execute procedure me_element_iprange_add(902, ' 10.2.0.1, 10.2.0.9, 10.3.0.1 ')"));
    QCOMPARE(rows("select min_ip, max_ip from tb_se_type_ip_range where se_type_id = 902"),
             (QList<Row>{Row{QStringLiteral("10.2.0.1"), QStringLiteral("10.2.0.9")}}));

    // Type 900 has the element 500 and is in use: the answer is 2 and nothing of it is deleted,
    // its three copied templates included.
    QCOMPARE(value("select result from me_element_type_del(900)").toInt(), 2);
    QCOMPARE(value("select count(*) from tb_snmp_params where se_type_id = 900").toInt(), 3);
    // No element is of type 902, so it is deleted, along with its ranges and the indicator type
    // built on its templates.
    QCOMPARE(value("select result from me_element_type_del(902)").toInt(), 1);
    QCOMPARE(value("select count(*) from tb_snmp_indicator_list where ind_type_id = ?", {ind}).toInt(), 0);
    QCOMPARE(value("select count(*) from tb_se_type_ip_range where se_type_id = 902").toInt(), 0);
    // Takes the part type out of the set of 901. The part type itself stays, as the count after it
    // shows.
    QCOMPARE(value("select result from me_removable_element_type_del(901, ?)", {nextPart}).toInt(), 1);
    QCOMPARE(value("select count(*) from tb_removable_element_types where re_type_id = ?", {nextPart}).toInt(), 1);
}

// Templates become variables of a part (identifier resolved by place) and indicator links;
// a second run adds nothing.
void TestProcedures::instantiation()
{
    runAll({"update tb_removable_elements set place = 3 where re_id = 502",
            "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, is_trap_oid, method)"
            " values (9001, '.1.3.6.X.5', 900, 8, 2, 30, 0, 'get')",
            "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, is_trap_oid)"
            " values (9002, '.1.3.7', 900, 8, 1, 30, 0)",
            "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, scan_step, is_trap_oid)"
            " values (9003, '.1.3.8', 900, 1, 30, 0)",
            "insert into tb_snmp_indicator_list (ind_type_id, name) values (5, 'Power')",
            "insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (5, 9001)",
            "execute procedure snmp_re_element_created(502)",
            "execute procedure snmp_re_element_created(502)"});
    // Part 502 is at place 3. Mode 2 puts place + 1 where the X stands, so ".1.3.6.X.5" becomes
    // ".1.3.6.4.5"; mode 1 appends the place, so ".1.3.7" becomes ".1.3.7.3". The variables of the
    // Fixture have no leading dot and are thus left out of the list.
    QCOMPARE(value("select list(oid, ' ') from (select oid from tb_snmp_param_statuses where re_id = 502 and oid starting with '.' order by oid)").toString(),
             QStringLiteral(".1.3.6.4.5 .1.3.7.3"));
    // The procedure ran twice, but the record of the creation exists once. The part type's name is
    // read from the table so that the expected text does not depend on its wording.
    QCOMPARE(value("select count(*) from tb_snmp_event_log where description = 'Variable(.1.3.6.4.5)-created for Gate[G1] ~ '"
                   " || (select re_type_desc from tb_removable_element_types where re_type_id = 8) || '[P]'").toInt(), 1);
    // The indicator, too, is created once, and through the link checked next it depends on the
    // variable made from its template 9001.
    QCOMPARE(value("select count(*) from tb_snmp_indicators_value where se_id = 500 and ind_type_id = 5").toInt(), 1);
    QCOMPARE(value("select count(*) from tb_snmp_indicators i join tb_snmp_param_statuses p on p.param_id = i.param_id"
                   " where p.oid = '.1.3.6.4.5'").toInt(), 1);
    // Goes over all elements, so that part 501 gets the variable of template 9003. The template
    // names no method, and 'get' is filled in.
    runAll({"execute procedure snmp_recreate_vars"});
    QCOMPARE(value("select count(*) from tb_snmp_param_statuses where re_id = 501 and oid = '.1.3.8' and method = 'get'").toInt(), 1);
}

void TestProcedures::addPart_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("expected");
    // The standard set allows two parts of type 10 starting at place 1, that is the places 1 and
    // 2.
    const QString set = "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (900, 10, 2, 1)";
    const QString used = "insert into tb_removable_elements (re_id, re_type_id, host_id, place) values (520, 10, 500, 1)";
    const QString used2 = "insert into tb_removable_elements (re_id, re_type_id, host_id, place) values (521, 10, 500, 2)";
    // A new part is named after the pattern of its type, with the place put in: "ETH_2" for place
    // 2.
    QTest::newRow("free place") << QStringList{set} << "add_removable_element(500, 10, 2, 0)" << "SUCCESS ETH_2";
    // -1 asks for the first free place; place 1 is used, so it is place 2.
    QTest::newRow("first free place") << QStringList{set, used} << "add_removable_element(500, 10, -1, 0)" << "SUCCESS ETH_2";
    QTest::newRow("occupied place") << QStringList{set, used} << "add_removable_element(500, 10, 1, 0)" << "NOTEMPTYSLOT ";
    // Place 3 is beyond the two places of the set. This is told apart from a place that exists but
    // is occupied.
    QTest::newRow("beyond the standard amount") << QStringList{set} << "add_removable_element(500, 10, 3, 0)" << "INVALIDSLOT ";
    QTest::newRow("all places used") << QStringList{set, used, used2} << "add_removable_element(500, 10, -1, 0)" << "NOFREESLOT ";
    // The last argument lifts the limits of the set: with both places used, the next one is 3.
    QTest::newRow("limits ignored") << QStringList{set, used, used2} << "add_removable_element(500, 10, -1, 1)" << "SUCCESS ETH_3";
    QTest::newRow("unknown element") << QStringList() << "add_removable_element(9999, 10, 1, 0)" << "INVALIDHOST ";
    QTest::newRow("unknown part type") << QStringList() << "add_removable_element(500, 9999, 1, 0)" << "INVALIDTYPE ";
}

void TestProcedures::addPart()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, call);
    QFETCH(QString, expected);
    runAll(setup);
    const QList<Row> r = rows("select result, out_re_id from " + call);
    QCOMPARE(r.size(), 1);
    // The name is read back by the returned id. After a refusal there is no such part and the name
    // is empty, which leaves the blank at the end of the expected text.
    QCOMPARE(r[0][0].toString() + ' ' + value("select re_desc from tb_removable_elements where re_id = ?", {r[0][1]}).toString(),
             expected);
}

void TestProcedures::autoconfiguration_data()
{
    QTest::addColumn<int>("ignoreAddress");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected"); // result address
    QTest::addColumn<QString>("log");
    QTest::newRow("proposed address kept") << 0 << "10.3.0.50" << 3 << "SUCCESS 10.3.0.50" << "306|";
    // With the option at 1 the proposal is put aside and the range decides: 101 plus place 5 gives
    // 10.3.0.106.
    QTest::newRow("proposed address ignored") << 1 << "10.3.0.50" << 3 << "SUCCESS 10.3.0.106" << "306|";
    // Element 530 of the same type is already at this address, so the device takes it over and no
    // new element is made.
    QTest::newRow("address of an element of the type") << 0 << "10.3.0.60" << 3 << "ATTACHED 10.3.0.60" << "309|";
    QTest::newRow("address taken by another type") << 0 << "127.0.0.2" << 3 << "FAIL " << "";
    QTest::newRow("loopback refused") << 0 << "127.0.0.1" << 3 << "FAIL " << "";
    QTest::newRow("unspecified address refused") << 0 << "0.0.0.0" << 3 << "FAIL " << "";
    QTest::newRow("multicast refused") << 0 << "224.0.0.5" << 3 << "FAIL " << "";
    // The range of type 4 is deleted in the test and the proposed address is ignored, so there is
    // nothing to choose from. The record names the place 5.
    QTest::newRow("no range for the type") << 1 << "10.3.0.50" << 4 << "FAIL " << "308|5|";
    QTest::newRow("unknown type") << 0 << "10.3.0.50" << 9999 << "FAIL " << "";
}

// An announcing device gets an element (with its standard set and configuration row) at the
// address it proposes or one of its type's range, or is attached to the element it had.
void TestProcedures::autoconfiguration()
{
    QFETCH(int, ignoreAddress);
    QFETCH(QString, proposed);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QFETCH(QString, log);
    // Type 3 gets a known range and an existing element; type 4 is left without a range on
    // purpose.
    runAll({QStringLiteral("update db_options set int_value = %1 where option_name = 'HARDCONFIG_IP_IGNORE'").arg(ignoreAddress),
            "delete from tb_se_type_ip_range where se_type_id in (3, 4)",
            "insert into tb_se_type_ip_range (se_type_id, min_ip, max_ip) values (3, '10.3.0.101', '10.3.0.130')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (530, 3, 'Old')",
            "insert into tb_ip_address (host_id, host_ip) values (530, '10.3.0.60')"});
    const QList<Row> r = rows("select host_id, result, host_ip_out from add_sys_element_autoconf(?, ?, 'GW', 5)", {proposed, type});
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0][1].toString() + ' ' + r[0][2].toString(), expected);
    if (!log.isEmpty())
        QCOMPARE(value("select count(*) from tb_snmp_event_log where description starting with ?", {log}).toInt(), 1);
    if (expected.startsWith("SUCCESS")) {
        const QVariant host = r[0][0];
        // A new element receives every part of its type's standard set. The number is read from
        // the set, so the test does not depend on its size.
        QCOMPARE(value("select count(*) from tb_removable_elements where host_id = ?", {host}).toInt(),
                 value("select sum(amount) from tb_sys_element_complect where se_type_id = 3").toInt());
        QCOMPARE(value("select host_ip from tb_ip_address where host_id = ?", {host}).toString(), r[0][2].toString());
    }
    // New and attached elements alike have a configuration row with the reported place and version
    // 0: nothing was saved for them yet.
    if (!expected.startsWith("FAIL"))
        QCOMPARE(value("select cross_id || ' ' || conf_version from tb_gw_configs where host_id = ?", {r[0][0]}).toString(),
                 QStringLiteral("5 0"));
    if (log == "308|5|")
        QCOMPARE(r[0][0].toInt(), -2);
}

// A terminal gets its network resource and its default SIP endpoint; a name taken by another
// element gets the id appended.
void TestProcedures::terminalElement()
{
    runAll({"insert into tb_resources (res_name, res_hostid, res_type) values ('Desk 1', 500, 1)"});
    // The line feed in the name is turned into a blank. The name is then "Desk 1", which a
    // resource of element 500 already has, so the id is added to it.
    const QList<Row> r = rows("select host_id, result from add_sys_element('10.1.1.21', 1, 'Desk' || ascii_char(10) || '1')");
    QCOMPARE(r.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    const QVariant host = r[0][0];
    // The number for SIP is 21, the last part of the address 10.1.1.21.
    QCOMPARE(value("select res_name || ' ' || res_type || ' ' || res_sipname from tb_resources where res_hostid = ?", {host}).toString(),
             QStringLiteral("Desk 1_%1 0 21").arg(host.toInt()));
    // The default endpoint listens on the terminal's own address at port 5060. Its description is
    // the channel's, which shows that the endpoint has a channel of its own.
    QCOMPARE(value("select e.port || ' ' || e.mediaaddress || ' ' || e.capacity || ' ' || e.transporttype || ' ' || c.channel_desc"
                   " from tb_terminal_sip_ip i join tb_terminal_sip_endp e on e.endp_channel_id = i.endp_channel_id"
                   " join tb_terminal_channels c on c.channel_id = e.endp_channel_id where i.host_id = ?", {host}).toString(),
             QStringLiteral("5060 10.1.1.21 100 udp SIP-точка по умолчанию"));
    // The same address and type again is no error and no second element: the description is
    // updated and the same id returned.
    QCOMPARE(rows("select host_id, result from add_sys_element('10.1.1.21', 1, 'Renamed')"),
             (QList<Row>{Row{host, QStringLiteral("UDT_DESCRIPTION")}}));
    QCOMPARE(rows("select host_id, result from add_sys_element('10.1.1.22', 9999, 'x')"),
             (QList<Row>{Row{-1, QStringLiteral("FAIL")}}));
}

// Phone book groups found by name, emergency menus with the system default, trainer presets.
void TestProcedures::terminalBooks()
{
    const QList<Row> first = rows("select group_id, rec_id from add_terminal_nb(500, 'Tower', '100', 'a', 'Anna', '101', 'x')");
    const QList<Row> second = rows("select group_id, rec_id from add_terminal_nb(500, 'Tower', '200', 'b', 'Bert', '102', 'y')");
    // Both entries name the group 'Tower'. The second finds the group made by the first instead of
    // making another, but it is an entry of its own.
    QCOMPARE(second.value(0).value(0), first.value(0).value(0));
    QVERIFY(second[0][1] != first[0][1]);
    // One group remains, and its dial string is the one given last.
    QCOMPARE(rows("select group_dialstring from get_terminal_nb_groups(500)"), (QList<Row>{Row{QStringLiteral("200")}}));
    QCOMPARE(value("select list(rec_name) from get_terminal_nb(500)").toString(), QStringLiteral("Anna,Bert"));
    QCOMPARE(rows("select rec_id from get_terminal_nb(510)").size(), 0);

    const QVariant menu = value("select menu_id from emerg_add_menu('Fire')");
    QVERIFY(value("select button_id from emerg_add_button('Tower', 'sip:1@10.0.0.1')").toInt() > 0);
    QVERIFY(value("select scenario_id from emerg_add_scenario('Evacuate', 'text')").toInt() > 0);
    runAll({"update db_options set int_value = 42 where option_name = 'EMERGENCYMENU_DEFAULT'"});
    // Without a menu of its own the terminal gets the system default, with a mark that says so.
    // Menu 42 does not exist here; the option's value is handed on as it is.
    QCOMPARE(rows("select menu_id, is_system_default from emerg_get_terminal_menu(500)"), (QList<Row>{Row{42, 1}}));
    // An own menu takes precedence over the default, and the mark turns 0.
    QCOMPARE(value("select result from emerg_set_terminal_menu(500, ?)", {menu}).toInt(), 0);
    QCOMPARE(rows("select menu_id, is_system_default from emerg_get_terminal_menu(500)"), (QList<Row>{Row{menu, 0}}));
    // The answers tell two mistakes apart: -1 for an unknown menu and 1 for an unknown terminal.
    QCOMPARE(value("select result from emerg_set_terminal_menu(500, 9999)").toInt(), -1);
    QCOMPARE(value("select result from emerg_set_terminal_menu(9999, ?)", {menu}).toInt(), 1);
    // Null removes the terminal's own menu, after which the default applies again.
    QCOMPARE(value("select result from emerg_set_terminal_menu(500, null)").toInt(), 0);
    QCOMPARE(value("select is_system_default from emerg_get_terminal_menu(500)").toInt(), 1);

    const QList<Row> preset = rows("select out_preset_id, result from trainer_preset_add(null, 'P', 'data', 1)");
    QCOMPARE(preset.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from trainer_preset_add(?, 'Q', 'data', 1)", {preset[0][0]}).toString(), QStringLiteral("UPDATE_OK"));
    QCOMPARE(value("select result from trainer_preset_del(?)", {preset[0][0]}).toString(), QStringLiteral("DELETE_OK"));
    QCOMPARE(rows("select out_preset_id, result from trainer_preset_del(?)", {preset[0][0]}),
             (QList<Row>{Row{-1, QStringLiteral("DELETE_FAIL")}}));
    // A missing argument gives FAIL and an id that is not found DELETE_FAIL; the id returned is -1
    // in both cases.
    QCOMPARE(text("select out_preset_id, result from trainer_preset_del(null)"), QStringLiteral("-1 FAIL"));
}

void TestProcedures::rebuildAndFreePlaces()
{
    runAll({"insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (900, 10, 2, 1)",
            "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, scan_step, is_trap_oid)"
            " values (9003, '.1.3.8', 900, 1, 30, 0)"});
    // The set holds two parts of type 10 and the element has none, so both are free. Once one is
    // added the list says 1.
    QCOMPARE(rows("select re_type_id, amount from get_list_unused_re(500)"), (QList<Row>{Row{10, 2}}));
    QCOMPARE(value("select result from add_removable_element(500, 10, -1, 0)").toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(rows("select re_type_id, amount from get_list_unused_re(500)"), (QList<Row>{Row{10, 1}}));
    // The types counted as terminals, as a fixed list of the database; the order is part of the
    // comparison.
    QCOMPARE(rows("select setypeid from int_get_terminals_typeid"), (QList<Row>{Row{1}, Row{16}}));

    // Old variables and logs go; every part is instantiated again from the templates.
    QCOMPARE(value("select gen from int_snmp_rebuild").toInt(), 3);
    // Template 9003 belongs to part type 1, so of all parts just 501 gets a variable. Its id is 1
    // as the numbering starts over, and the three variables of the Fixture are gone.
    QCOMPARE(rows("select param_id, re_id, oid from tb_snmp_param_statuses"), (QList<Row>{Row{1, 501, QStringLiteral(".1.3.8")}}));
    QCOMPARE(value("select count(*) from tb_snmp_event_log").toInt(), 1);
}

void TestProcedures::outerGateways()
{
    const QList<Row> gw = rows("select out_gw_id, result from add_outer_gw(null, 'City', '9', 'd', 1, '100')");
    QCOMPARE(gw.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    const QVariant id = gw[0][0];
    QCOMPARE(value("select result from add_outer_gw(?, 'City', '8', 'd', 1, '100')", {id}).toString(), QStringLiteral("UPDATE_OK"));
    QCOMPARE(text("select out_gw_id, result from add_outer_gw(9999, 'City', '8', 'd', 1, '100')"), QStringLiteral("-1 UPDATE_FAIL"));
    // The panel version 7 and the terminal's use of it are entered by hand, so that no other
    // procedure takes part in this case.
    runAll({"insert into tb_ui_conf (ui_conf_version, modify_time) values (7, current_timestamp)",
            "update or insert into tb_terminal_settings (host_id, ui_conf_version) values (500, 7) matching (host_id)"});
    // A grant for a panel version that does not exist is refused, with null as the version.
    QCOMPARE(rows("select new_ui_conf_version, result from save_outer_gw_conf(?, 99, '1', 1)", {id}),
             (QList<Row>{Row{QVariant(), QStringLiteral("FAIL")}}));
    QCOMPARE(rows("select new_ui_conf_version, result from save_outer_gw_conf(?, 7, '555', 1)", {id}),
             (QList<Row>{Row{7, QStringLiteral("INS or UDT")}}));
    // The list for a panel names the gateway with its caller id and the access mark 1.
    QCOMPARE(rows("select caller_id, ui_access from get_list_outer_gw(7) where outer_gw_id = ?", {id}),
             (QList<Row>{Row{QStringLiteral("555"), 1}}));
    // The terminals of a gateway are found through the panel that each one uses: 500 uses version
    // 7, and version 7 has the grant.
    QCOMPARE(rows("select host_desc from get_list_outer_gw_terminals(?)", {id}), (QList<Row>{Row{QStringLiteral("G1")}}));
    // Access 0 removes the grant. The gateway itself stays in the panel's list, now with the mark
    // 0.
    QCOMPARE(value("select result from save_outer_gw_conf(?, 7, null, 0)", {id}).toString(), QStringLiteral("DEL"));
    QCOMPARE(value("select ui_access from get_list_outer_gw(7) where outer_gw_id = ?", {id}).toInt(), 0);
    QCOMPARE(rows("select out_gw_id, result from del_outer_gw(?)", {id}), (QList<Row>{Row{id, QStringLiteral("SUCCESS")}}));
    // A second deletion is answered with -2 and does no harm.
    QCOMPARE(rows("select out_gw_id, result from del_outer_gw(?)", {id}), (QList<Row>{Row{-2, QStringLiteral("NOTFOUND")}}));
}

// Local devices take the channels of their type, SIP endpoints carry their registrations and
// subscriptions into the channel sections of the configuration text.
void TestProcedures::terminalChannels()
{
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    // Two headsets, a handset, four speakers, a pedal, a microphone, two recorder lines.
    QCOMPARE(value("select count(*) from tb_terminal_local_devs d join tb_removable_elements r on r.re_id = d.re_id"
                   " where r.host_id = ?", {host}).toInt(), 11);
    // The terminal came with its devices already connected to channels, so there is nothing to
    // add.
    QCOMPARE(text("select num_add_channels, result from check_terminal_local_channels"), QStringLiteral("0 SUCCESS"));
    const QVariant sip = value("select endp_channel_id from tb_terminal_sip_ip where host_id = ?", {host});
    const QVariant reg = value("select registration_id from add_sip_registration(null, ?, 'u', 'p', 60, 'reg', null, 0)", {sip});
    // The registration was made without a description, and its id is shown in that place.
    QCOMPARE(value("select host_desc from get_sip_registrations(?)", {sip}).toString(), reg.toString());
    // With an existing id the same call changes the registration and returns the same id; an id
    // that does not exist gives -2 and creates nothing. The new interval 90 appears in the
    // configuration text below.
    QCOMPARE(value("select registration_id from add_sip_registration(?, ?, 'u', 'p', 90, 'reg', 'r', 0)", {reg, sip}), reg);
    QCOMPARE(value("select registration_id from add_sip_registration(9999, ?, 'u', 'p', 60, 'reg', null, 1)", {sip}).toInt(), -2);
    const QVariant sub = value("select subscription_id from add_sip_subscription(null, ?, 'presence', 30, 'c')", {sip});
    QCOMPARE(value("select subscription_id from add_sip_subscription(9999, ?, 'x', 30, 'c')", {sip}).toInt(), -2);

    // A map, so that the sections are sorted by channel id whatever order the procedure returns
    // them in.
    QMap<int, QString> sections;
    for (const Row& r : rows("select channel_id, section_ini, result from get_list_channels(?)", {host})) {
        QCOMPARE(r[2].toString(), QStringLiteral("SUCCESS"));
        sections.insert(r[0].toInt(), r[1].toString());
    }
    // Eleven local devices and one SIP endpoint.
    QCOMPARE(sections.size(), 12);
    // The channels 1 to 10 come first, then the SIP channel. The last one has a higher number than
    // the SIP channel, and its section is that of a headset.
    QCOMPARE(sections.keys().mid(0, 11), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, sip.toInt()}));
    QCOMPARE(sections.last(), QStringLiteral("[VEXA.%1]\nLocation=HEADSET\n\n[Channel.%1]\nConnection=VEXA.%1\n\n")
                                  .arg(sections.lastKey()));
    QCOMPARE(sections.value(1), QStringLiteral("[VEXA.1]\nLocation=HEADSET\n\n[Channel.1]\nConnection=VEXA.1\n\n"));
    // A speaker has an output device and a microphone an input device, each with its location; a
    // headset has a location alone.
    QCOMPARE(sections.value(3), QStringLiteral("[AUDIO.3]\nOutDevice=SPEAKER_#1\nLocation=SPEAKER_#1\n\n[Channel.3]\nConnection=AUDIO.3\n\n"));
    QCOMPARE(sections.value(8), QStringLiteral("[AUDIO.8]\nInDevice=MIC_#1\nLocation=MIC_#1\n\n[Channel.8]\nConnection=AUDIO.8\n\n"));
    // The whole text of the section, since the terminal's software reads it line by line.
    // Registrations and subscriptions are numbered from 0, and each kind is followed by its count.
    // The 0 passed as last value of the registration appears as "publish=no".
    QCOMPARE(sections.value(sip.toInt()),
             QStringLiteral("[SIP.%1]\nType=udp\nCapacity=100\nReceiverAddress=10.1.1.21:5060\nURIScheme=sip\n"
                            "MediaPorts=8000-8999\nMediaAddress=10.1.1.21\nUACRegister0=\"u:p:90@reg;publish=no\"\n"
                            "UACRegisterCount=1\nUACSubscriber0=presence:30:c\nUACSubscriberCount=1\n\n"
                            "[Channel.%1]\nConnection=SIP.%1\n\n").arg(sip.toInt()));
    // Element 500 is no terminal and has no channels, so the answer is an empty list and not an
    // error.
    QCOMPARE(rows("select channel_id from get_list_channels(500)").size(), 0);

    QCOMPARE(value("select result from del_sip_subscription(?)", {sub}).toInt(), 1);
    QCOMPARE(value("select result from del_sip_subscription(?)", {sub}).toInt(), -2);
    QCOMPARE(value("select result from del_sip_registration(?)", {reg}).toInt(), 1);
    QCOMPARE(value("select result from del_sip_registration(?)", {reg}).toInt(), -2);

    const QVariant second = value("select channel_id from add_sip_endpoint(null, ?, 'tcp', '10.1.1.21', 5070, 'sips',"
                                  " '10.1.1.21', '9000-9099', 10, 'Second')", {host});
    QCOMPARE(text("select channel_desc, transporttype, host_sip_ip, port, capacity from get_sip_endpoints(?) where channel_id = ?",
                  {host, second}), QStringLiteral("Second tcp 10.1.1.21 5070 10"));
    // With the id given the endpoint is edited in place: the id stays, while the address and the
    // description change.
    QCOMPARE(value("select channel_id from add_sip_endpoint(?, ?, 'udp', '10.1.1.22', 5071, 'sip', '10.1.1.21', '9000-9099',"
                   " 10, 'Renamed')", {second, host}), second);
    QCOMPARE(text("select channel_desc, host_sip_ip from get_sip_endpoints(?) where channel_id = ?", {host, second}),
             QStringLiteral("Renamed 10.1.1.22"));
    QCOMPARE(value("select channel_id from add_sip_endpoint(9999, ?, 'udp', 'a', 1, 'sip', 'a', '1-2', 1, 'x')", {host}).toInt(), -2);
    QCOMPARE(value("select result from del_sip_endpoint(?)", {second}).toInt(), 1);
    QCOMPARE(value("select result from del_sip_endpoint(?)", {second}).toInt(), -2);
    // An endpoint and its channel belong together, so the channel has to go with it.
    QCOMPARE(value("select count(*) from tb_terminal_channels where channel_id = ?", {second}).toInt(), 0);

    // A missing recorder channel is made again.
    runAll({"delete from tb_terminal_channels where channel_id = 10"});
    // The call counts the channels it makes. One of the two recorder channels was deleted, so it
    // is one, and there are two again afterwards.
    QCOMPARE(text("select num_add_channels, result from check_terminal_local_channels"), QStringLiteral("1 SUCCESS"));
    QCOMPARE(value("select count(*) from tb_terminal_channels where re_type_id = 7").toInt(), 2);
}

void TestProcedures::terminalConfigurationText_data()
{
    // The first two columns are words, not ids, because the terminal and the panel version get
    // their ids while the test runs.
    QTest::addColumn<QString>("host");     // "terminal" or "other"
    QTest::addColumn<QString>("version");  // "saved" or "missing"
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("excludes");

    // The values are those of a system whose options were not touched. %V is replaced with the
    // panel version in the test.
    const QString main = "[MAIN]\nLogLevel=13\nLogAddress=0.0.0.0:0\nNetworkIFs=enp2s0,enp3s0\nMainInPort=37000\n"
                         "ConfVersion=0\nUIConfVersion=%V\nVoiceVersion=0\n\n[SNMP]\nAgentAddress=127.0.0.1:37001\n";
    // The channel for playing files has the highest 32-bit number as its id, which keeps it clear
    // of the ids given out by the sequence.
    const QString file = "[FILE.2147483647]\nCapacity=925\n\n[Channel.2147483647]\nConnection=FILE.2147483647\n\n";
    // Type 0 holds the terminal's own devices and, of the other channels, just those listed in the
    // panel. The panel lists the SIP endpoint and not the radio channel, which is why that one
    // must be absent.
    QTest::newRow("system text: devices and listed channels") << "terminal" << "saved" << 0 << QStringList()
        << "SUCCESS" << QStringList{main, "[VEXA.1]", "[SIP.", file} << QStringList{"[RADIO-VEXA."};
    // Type -1 ignores the panel's list, so the radio channel appears too.
    QTest::newRow("all channels") << "terminal" << "saved" << -1 << QStringList() << "SUCCESS"
        << QStringList{"[RADIO-VEXA.", "LocalAddress=10.0.0.5:4000\nRemoteAddress=127.0.0.1:5000\n", file} << QStringList();
    // The terminal's own setting takes the place of the general log level. %H stands for the
    // terminal's id.
    QTest::newRow("own log level") << "terminal" << "saved" << 0
        << QStringList{"insert into tb_se_settings (host_id, log_level) values (%H, 3)"} << "SUCCESS"
        << QStringList{"[MAIN]\nLogLevel=3\n"} << QStringList();
    // The capacity of the file channel depends on the voice events: without any it is 91 instead
    // of 925.
    QTest::newRow("no voice events") << "terminal" << "saved" << 0 << QStringList{"delete from tb_voice_events"}
        << "SUCCESS" << QStringList{"[FILE.2147483647]\nCapacity=91\n"} << QStringList();
    // Type 1 returns the saved panel text itself, with no section added to it.
    QTest::newRow("panel text") << "terminal" << "saved" << 1 << QStringList() << "SUCCESS"
        << QStringList{"panel text"} << QStringList{"[MAIN]"};
    QTest::newRow("invalid type") << "terminal" << "saved" << 2 << QStringList() << "INVALID CONF_TYPE"
        << QStringList() << QStringList();
    QTest::newRow("not a terminal") << "other" << "saved" << 0 << QStringList() << "TERMINAL NOT EXIST"
        << QStringList() << QStringList();
    QTest::newRow("unknown version") << "terminal" << "missing" << 0 << QStringList() << "UI_CONF_VERSION NOT EXIST"
        << QStringList() << QStringList();
}

void TestProcedures::terminalConfigurationText()
{
    QFETCH(QString, host);
    QFETCH(QString, version);
    QFETCH(int, type);
    QFETCH(QStringList, setup);
    QFETCH(QString, result);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, excludes);
    const int terminal = makeTerminal("10.1.1.21");
    QVERIFY(terminal > 0);
    runAll({"insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number, li_channel, li_type)"
            " values (800, 501, 500, 0, 0, 1)"});
    // The radio channel is made but not put into the panel's channel list below. That is what
    // makes types 0 and -1 differ.
    QCOMPARE(value("select result from add_radio_channel(800, '10.0.0.5', 4000, '127.0.0.1', 5000, 'Radio')").toString(),
             QStringLiteral("SUCCESS"));
    const QVariant sip = value("select endp_channel_id from tb_terminal_sip_ip where host_id = ?", {terminal});
    const QList<Row> saved = rows("select ui_conf_version, result from save_ui_conf('panel text', 'A', ?, 0, null, 0, null)",
                                  {sip.toString()});
    QCOMPARE(saved.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    // 9999 is a version that was not saved. The panel is saved in any case, so all rows have the
    // same state.
    const QString v = version == "saved" ? saved[0][0].toString() : QStringLiteral("9999");
    // Taken by value because replace() changes the text in place; the list in the data stays as it
    // is.
    for (QString statement : setup)
        QVERIFY(run(statement.replace("%H", QString::number(terminal))));

    const QList<Row> r = rows("select voice_version, system_conf_version, terminal_conf_cfg, result from load_terminal_conf(?, ?, ?)",
                              {host == "terminal" ? terminal : 500, v.toInt(), type});
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0][3].toString(), result);
    const QString cfg = r[0][2].toString();
    // A copy here as well, for the same reason. When a piece is missing, the failure prints the
    // whole configuration text.
    for (QString piece : contains)
        QVERIFY2(cfg.contains(piece.replace("%V", v)), qPrintable(cfg));
    for (const QString& piece : excludes)
        QVERIFY2(!cfg.contains(piece), qPrintable(cfg));
    // The panel was saved with voice version 0, and that is handed to the terminal.
    if (result == "SUCCESS")
        QCOMPARE(r[0][0].toInt(), 0);
}

// Saving, delivering, confirming, regenerating and stepping through panel versions.
void TestProcedures::panelVersions()
{
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    // There is no voice version 77, so the panel is refused altogether.
    QCOMPARE(text("select ui_conf_version, result from save_ui_conf('p', 'A', '3', 0, null, 77, null)"), QStringLiteral("-1 FAIL"));
    // The channel 99 and the item x are unknown, and the message names both. The repeated 3 is no
    // mistake and does not appear in it.
    const QList<Row> bad = rows("select ui_conf_version, result from save_ui_conf('p', 'A', '3,3,99,x', 0, null, 0, null)");
    QCOMPARE(bad.value(0).value(1).toString(), QStringLiteral("ERROR: 99, x"));
    // An id is returned although the save failed, so a caller must look at the result text; the
    // two counts below show that neither the panel nor its channels were kept.
    QVERIFY(bad[0][0].toInt() > 0);
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = ?", {bad[0][0]}).toInt(), 0);
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version = ?", {bad[0][0]}).toInt(), 0);

    QCOMPARE(text("select new_ui_conf_version, result from int_trigger_ui_conf(?, null)", {host}),
             QStringLiteral("-1 UI_CONF_VERSION NOT EXIST"));
    // A blank and a comma at the end are accepted; two channels are stored.
    const QVariant v1 = value("select ui_conf_version from save_ui_conf('p', 'A', '3, 1,', 0, null, 0, null)");
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version = ?", {v1}).toInt(), 2);
    QCOMPARE(value("select result from set_terminal_conf(?, ?, 5, 0)", {host, v1}).toString(), QStringLiteral("INVALID CONF_TYPE"));
    // Type 1 is a panel and type 0 a system configuration. Each has a queue of its own, so the
    // panel version waits next to the system configurations that follow.
    QCOMPARE(value("select result from set_terminal_conf(?, ?, 1, 0)", {host, v1}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from set_terminal_conf(?, 4, 0, null)", {host}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from set_terminal_conf(?, 5, 0, null)", {host}).toString(), QStringLiteral("SUCCESS"));
    // The undelivered system configuration 4 was replaced by 5.
    QCOMPARE(value("select list(conf_version) from tb_terminal_loading where host_id = ? and conf_type = 0", {host}).toString(),
             QStringLiteral("5"));
    // Two deliveries were open, the panel and system configuration 5. Both are confirmed by the
    // first call and nothing is left for the second.
    QCOMPARE(value("select udt_records from apply_terminal_conf(?)", {host}).toInt(), 2);
    QCOMPARE(value("select udt_records from apply_terminal_conf(?)", {host}).toInt(), 0);
    // Only the confirmation makes the versions the terminal's current ones.
    QCOMPARE(text("select ui_conf_version, system_conf_version from tb_terminal_settings where host_id = ?", {host}),
             QStringLiteral("%1 5").arg(v1.toInt()));
    QCOMPARE(text("select host_desc, host_ip, ui_conf_version, ui_conf_name, user_name from get_terminal_ui_versions where host_id = ?",
                  {host}), QStringLiteral("Desk 10.1.1.21 %1 A root").arg(v1.toInt()));
    // The second name is the comment alone, in the terminals' list and in a terminal's history.
    runAll({QStringLiteral("update tb_ui_conf set add_info = 'Night shift' where ui_conf_version = %1").arg(v1.toInt())});
    QCOMPARE(value("select ui_conf_name_ex from get_terminal_ui_versions where host_id = ?", {host}).toString(),
             QStringLiteral("Night shift"));
    QCOMPARE(value("select ui_conf_name_ex from get_terminal_ui_history(?)", {host}).toString(), QStringLiteral("Night shift"));
    runAll({QStringLiteral("update tb_ui_conf set add_info = null where ui_conf_version = %1").arg(v1.toInt())});

    // The new version keeps the listed channels and gains every local device of the terminal.
    const QList<Row> v2 = rows("select new_ui_conf_version, result from int_trigger_ui_conf(?, null)", {host});
    QCOMPARE(v2.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    // The old version listed the channels 3 and 1, which are local ones. Together with all the
    // others that makes 11, so no channel was entered twice.
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version = ?", {v2[0][0]}).toInt(), 11);
    // The new version is entered as already loaded, unlike one sent with set_terminal_conf, which
    // waits for its confirmation.
    QCOMPARE(value("select count(*) from tb_terminal_loading where conf_version = ? and conf_type = 1 and load_time is not null",
                   {v2[0][0]}).toInt(), 1);

    // Steps through the versions of this terminal: 1 goes to the next newer and -1 to the next
    // older one. At either end the version given is returned, and so is one the terminal does not
    // know, such as 9999. A caller can thus use the answer without checking it.
    QCOMPARE(value("select new_ui_conf_version from srv_ui_conf_next(?, ?, 1)", {host, v1}), v2[0][0]);
    QCOMPARE(value("select new_ui_conf_version from srv_ui_conf_next(?, ?, 1)", {host, v2[0][0]}), v2[0][0]);
    QCOMPARE(value("select new_ui_conf_version from srv_ui_conf_next(?, ?, -1)", {host, v2[0][0]}), v1);
    QCOMPARE(value("select new_ui_conf_version from srv_ui_conf_next(?, ?, -1)", {host, v1}), v1);
    QCOMPARE(value("select new_ui_conf_version from srv_ui_conf_next(?, 9999, 1)", {host}).toInt(), 9999);
    // The newest version comes first.
    QCOMPARE(text("select ui_conf_version from get_terminal_ui_history(?)", {host}),
             QStringLiteral("%1|%2").arg(v2[0][0].toInt()).arg(v1.toInt()));

    // Each pair of name and additional information once; a name's whole history.
    QCOMPARE(value("select count(*) from get_ui_conf_list(null) where ui_conf_name = 'A'").toInt(), 1);
    // Both versions are called 'A': the general list shows the name once, while the list for a
    // name has every version of it.
    QCOMPARE(rows("select ui_conf_version from get_ui_conf_list('A')").size(), 2);
}

// Free versions move to the archive with their grants and come back on demand; the cleanup keeps
// the newest versions of each terminal and the protected ones.
void TestProcedures::panelArchive()
{
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    const QVariant used = value("select ui_conf_version from save_ui_conf('p', 'Used', '', 0, null, 0, null)");
    const QVariant freeVersion = value("select ui_conf_version from save_ui_conf('q', 'Free', '', 0, null, 0, null)");
    const QVariant gw = value("select out_gw_id from add_outer_gw(null, 'City', '9', 'd', 1, '100')");
    QCOMPARE(value("select result from save_outer_gw_conf(?, ?, '555', 1)", {gw, freeVersion}).toString(), QStringLiteral("INS or UDT"));
    // Makes one of the two versions the terminal's current panel. That is what separates a used
    // version from a free one here.
    runAll({QStringLiteral("insert into tb_terminal_settings (host_id, ui_conf_version) values (%1, %2)").arg(host).arg(used.toInt())});
    // The version in use is not offered, and therefore not moved to the archive by the next call.
    QCOMPARE(text("select ui_conf_version from srv_ui_conf_free"), freeVersion.toString());
    QVERIFY(run("execute procedure srv_ui_conf_prot"));
    // The version has left the main table, and its grant went with it to the archive table, as the
    // following checks show.
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = ?", {freeVersion}).toInt(), 0);
    QCOMPARE(text("select ui_conf_name, vc_version from tb_ui_conf_prot where ui_conf_version = ?", {freeVersion}),
             QStringLiteral("Free 0"));
    QCOMPARE(value("select caller_id from tb_outer_gw_conf_prot where ui_conf_version = ?", {freeVersion}).toString(),
             QStringLiteral("555"));
    QCOMPARE(value("select count(*) from tb_ui_conf where ui_conf_version = ?", {used}).toInt(), 1);

    // Reading an archived version restores it with its grants.
    QCOMPARE(value("select result from load_terminal_conf(?, ?, 1)", {host, freeVersion}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select caller_id from tb_outer_gw_conf where ui_conf_version = ?", {freeVersion}).toString(), QStringLiteral("555"));
    // Restoring moves the rows and does not copy them: both archive tables are empty again.
    QCOMPARE(value("select count(*) from tb_outer_gw_conf_prot").toInt(), 0);
    QCOMPARE(value("select count(*) from tb_ui_conf_prot").toInt(), 0);

    // 22 archived deliveries, the oldest protected; without the option 20 stay.
    QStringList setup{"delete from db_options where option_name = 'DB_CONF_UI_LIMIT'",
                      "insert into tb_ui_conf_options (ui_conf_version, protect) values (1001, 1)"};
    // The versions 1001 to 1022 are all deliveries to one terminal. The newest 20 are 1003 to
    // 1022, so 1001 and 1002 are past the limit, and 1001 is protected.
    for (int v = 1001; v <= 1022; ++v) {
        setup << QStringLiteral("insert into tb_ui_conf_prot (ui_conf_version, ui_conf_name) values (%1, 'Old')").arg(v)
              << QStringLiteral("insert into tb_terminal_loading (host_id, conf_version, conf_type) values (%1, %2, 1)").arg(host).arg(v)
              << QStringLiteral("insert into tb_ui_channels (ui_conf_version, channel_id) values (%1, 1)").arg(v);
    }
    // A channel row of a version that exists nowhere, which the cleanup has to remove as well.
    setup << "insert into tb_ui_channels (ui_conf_version, channel_id) values (5000, 1)";
    runAll(setup);
    QVERIFY(run("execute procedure srv_ui_conf_cleanup(null)"));
    // Limited to the versions below 1004, where the border lies: 1002 is gone, 1001 stays by its
    // protection and 1003 by being among the newest 20.
    QCOMPARE(value("select list(ui_conf_version) from (select ui_conf_version from tb_ui_conf_prot"
                   " where ui_conf_version < 1004 order by 1)").toString(), QStringLiteral("1001,1003"));
    // The 20 newest and the protected one.
    QCOMPARE(value("select count(*) from tb_ui_conf_prot").toInt(), 21);
    QCOMPARE(value("select count(*) from tb_terminal_loading where conf_version in (1002, 5000)").toInt(), 0);
    QCOMPARE(value("select count(*) from tb_ui_channels where ui_conf_version in (1002, 5000)").toInt(), 0);
    // A version old for one terminal but among the newest of another that received it stays.
    const int other = makeTerminal("10.1.1.22");
    QVERIFY(other > 0);
    runAll({QStringLiteral("insert into tb_terminal_loading (host_id, conf_version, conf_type) values (%1, 1005, 1)").arg(other)});
    // With a limit of 2 the first terminal keeps 1021 and 1022 and the second one its single
    // version 1005. Together with the protected 1001 that makes four.
    QVERIFY(run("execute procedure srv_ui_conf_cleanup(2)"));
    QCOMPARE(value("select list(ui_conf_version) from (select ui_conf_version from tb_ui_conf_prot order by 1)").toString(),
             QStringLiteral("1001,1005,1021,1022"));
    // As the version stays, so do the records of its delivery to both terminals, the first one
    // included.
    QCOMPARE(value("select count(*) from tb_terminal_loading where conf_version = 1005").toInt(), 2);
}

// A changed or deleted outer gateway renews the loaded panels that grant it, channel list included.
void TestProcedures::outerGatewayRenewsPanels()
{
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    const QVariant sip = value("select endp_channel_id from tb_terminal_sip_ip where host_id = ?", {host});
    // The panel lists one local channel and the SIP endpoint. The renewed version must have just
    // these two again.
    const QVariant v1 = value("select ui_conf_version from save_ui_conf('p', 'A', ?, 0, null, 0, null)", {QString("1,%1").arg(sip.toInt())});
    const QVariant gw = value("select out_gw_id from add_outer_gw(null, 'City', '9', 'd', 1, '100')");
    QCOMPARE(value("select result from save_outer_gw_conf(?, ?, '555', 1)", {gw, v1}).toString(), QStringLiteral("INS or UDT"));
    QCOMPARE(value("select result from set_terminal_conf(?, ?, 1, 0)", {host, v1}).toString(), QStringLiteral("SUCCESS"));

    // Changes the prefix of a gateway that the loaded panel grants. The terminal has the old data,
    // so it needs a new panel version.
    QCOMPARE(value("select result from add_outer_gw(?, 'City', '8', 'd', 1, '100')", {gw}).toString(), QStringLiteral("UPDATE_OK"));
    // The latest delivery to the terminal; its version is the renewed panel.
    const QList<Row> renewed = rows("select first 1 conf_version, load_time from tb_terminal_loading where host_id = ?"
                                    " and conf_type = 1 order by load_id desc", {host});
    const QVariant w = renewed.value(0).value(0);
    QVERIFY(w.toInt() > v1.toInt());
    // Not confirmed yet: the terminal still has to fetch the new version.
    QVERIFY(renewed[0][1].isNull());
    QCOMPARE(value("select list(channel_id) from (select channel_id from tb_ui_channels where ui_conf_version = ? order by 1)", {w}).toString(),
             QStringLiteral("1,%1").arg(sip.toInt()));
    // The grant was copied to the new version with its caller id.
    QCOMPARE(value("select caller_id from tb_outer_gw_conf where ui_conf_version = ?", {w}).toString(), QStringLiteral("555"));
    // Proves that the new version can be used: its configuration text contains the SIP section,
    // which depends on the copied channel list.
    const QString sections = value("select terminal_conf_cfg from load_terminal_conf(?, ?, 0)", {host, w}).toString();
    QVERIFY(sections.contains(QStringLiteral("[SIP.%1]").arg(sip.toInt())));

    // Deleting the gateway renews the panel again, then its grants are gone.
    const int before = value("select count(*) from tb_ui_conf").toInt();
    QCOMPARE(value("select result from del_outer_gw(?)", {gw}).toString(), QStringLiteral("SUCCESS"));
    // One terminal has one panel with the grant, so one version is added.
    QCOMPARE(value("select count(*) from tb_ui_conf").toInt(), before + 1);
    // The grants are removed from the old versions as well as from the new one.
    QCOMPARE(value("select count(*) from tb_outer_gw_conf where outer_gw_id = ?", {gw}).toInt(), 0);
}

void TestProcedures::voiceSets_data()
{
    QTest::addColumn<QString>("list"); // %F: a stored file
    QTest::addColumn<int>("result");   // 1: a new version
    QTest::addColumn<QString>("events");
    // The pairs are written as event=file. One wrong pair makes the whole list invalid: "1=%F,2=x"
    // stores nothing, although its first pair is good.
    QTest::newRow("event=file pairs") << "1=%F, 2=%F" << 1 << "1,2";
    QTest::newRow("colon is no pair") << "1:%F" << -2 << "";
    QTest::newRow("not a number") << "1=%F,2=x" << -2 << "";
    QTest::newRow("unknown event") << "1=%F,99=%F" << -2 << "";
    QTest::newRow("unknown file") << "1=99999" << -2 << "";
}

void TestProcedures::voiceSets()
{
    QFETCH(QString, list);
    QFETCH(int, result);
    QFETCH(QString, events);
    // The length is given because the content has a zero byte in it; without the length the array
    // would end there after four bytes.
    const QVariant file = value("select file_id from add_voice_file('a.wav', 'info', ?)", {QByteArray("RIFF\0\1", 6)});
    QVERIFY(file.toInt() > 0);
    const int versions = value("select count(*) from tb_voice_version").toInt();
    const QVariant version = value("select out_version_id from save_voice_conf(null, ?, 'set')",
                                   {QString(list).replace("%F", file.toString())});
    // Any positive id stands for success and is turned into 1, as the id itself is not known in
    // advance; an error code is compared as it is.
    QCOMPARE(version.toInt() > 0 ? 1 : version.toInt(), result);
    // After a refused list the number of versions is the same as before, so no half-filled version
    // remains.
    QCOMPARE(value("select count(*) from tb_voice_version").toInt(), versions + (result == 1 ? 1 : 0));
    if (result != 1)
        return;
    QCOMPARE(value("select list(vc_event_id) from load_voice_conf(?)", {version}).toString(), events);
    // The file comes back byte for byte, including the zero byte, together with its name and the
    // version's description.
    QCOMPARE(rows("select vc_version_info, vc_file_name, vc_file_content from load_voice_conf(?)", {version}).value(0),
             (Row{QStringLiteral("set"), QStringLiteral("a.wav"), QByteArray("RIFF\0\1", 6)}));

    // A replaced version gets a new id and the panels that used it follow.
    const QVariant panel = value("select ui_conf_version from save_ui_conf('p', 'A', '', 0, null, ?, null)", {version});
    // Replacing a version makes a new one with a higher id and deletes the old one, so that
    // terminals notice the change by the number.
    const QVariant replaced = value("select out_version_id from save_voice_conf(?, ?, 'new')", {version, QStringLiteral("3=%1").arg(file.toInt())});
    QVERIFY(replaced.toInt() > version.toInt());
    QCOMPARE(text("select vc_version_info, vc_event_id from load_voice_conf(?)", {replaced}), QStringLiteral("new 3"));
    // The panel named the old version and must point to the new one; otherwise it would refer to a
    // version that no longer exists.
    QCOMPARE(value("select vc_version from tb_ui_conf where ui_conf_version = ?", {panel}), replaced);
    QCOMPARE(value("select count(*) from tb_voice_version where vc_version_id = ?", {version}).toInt(), 0);
    // The id was replaced above and no longer exists, which gives -1. An invalid list gives -2.
    QCOMPARE(value("select out_version_id from save_voice_conf(?, '3=1', 'x')", {version}).toInt(), -1);
}

void TestProcedures::gatewayResources_data()
{
    QTest::addColumn<QString>("ruri");
    QTest::addColumn<QString>("turi");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("channels");
    // Each end in the first URI becomes a channel of its own. The name before the colon may be
    // written in any case, and what follows the port is ignored. The transmit URI has a port
    // alone, so the remote address is the local machine.
    QTest::newRow("three ends") << "rtp:10.0.0.5:4000,rtp:10.0.0.6:4002:x,Rtp:10.0.0.7:4004" << "rtp:5000" << 1 << 3
        << "10.0.0.5 4000 127.0.0.1 5000|10.0.0.6 4002 127.0.0.1 5000|10.0.0.7 4004 127.0.0.1 5000";
    // The transmit URI may name an address as well, and the blank before it is dropped. The host
    // name is stored in capital letters.
    QTest::newRow("remote address of the transmit URI") << "rtp:gw.local:4000" << "rtp: 10.9.9.9:6000" << 1 << 1
        << "GW.LOCAL 4000 10.9.9.9 6000";
    // An end without a port is passed over and the others are still used, so the result is 1 and
    // not an error.
    QTest::newRow("end without port skipped") << "rtp:10.0.0.5,rtp:10.0.0.6:4002" << "rtp:5000" << 1 << 1
        << "10.0.0.6 4002 127.0.0.1 5000";
    // 0 says that there was no channel to make, while -1 in the rows below says that one of the
    // URIs cannot be used.
    QTest::newRow("radio transmit URI") << "rtp:10.0.0.5:4000" << "radio:1" << 1 << 0 << "";
    QTest::newRow("no remote end") << "rtp:10.0.0.5:4000" << "sip:1@x" << 1 << -1 << "";
    QTest::newRow("malformed local port") << "rtp:10.0.0.5:abc" << "rtp:5000" << 1 << -1 << "";
    QTest::newRow("malformed remote port") << "rtp:10.0.0.5:4000" << "rtp:x" << 1 << -1 << "";
    // Type 2 is accepted with the result 1 but makes no radio channel, so the list stays empty.
    QTest::newRow("training intercom") << "rtp:10.0.0.5:4000" << "rtp:5000" << 2 << 1 << "";
}

void TestProcedures::gatewayResources()
{
    QFETCH(QString, ruri);
    QFETCH(QString, turi);
    QFETCH(int, type);
    QFETCH(int, result);
    QFETCH(QString, channels);
    runAll({"insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (510, 16, 500, 2, 'LI')"});
    // Line interface 2 is entered with three channels, numbered from 0 and of type 0 until a
    // resource is assigned to them.
    QCOMPARE(value("select add_desc from add_norg_gw_li(500, 510, 2, 3)").toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(text("select li_channel, li_type from get_gw_resources(500)"), QStringLiteral("0 0|1 0|2 0"));
    // The description says "success" even where the number is -1: the resource was stored, and the
    // number speaks of its channels.
    QCOMPARE(text("select result, result_desc from add_norg_gw_resource(-1, 500, 2, 5, ?, ?, ?, 'R')", {type, ruri, turi}),
             QStringLiteral("%1 success").arg(result));
    // Channel 5 was not among the three entered before, so the call creates it. It is stored with
    // its type in every data row, those with the result -1 included.
    QCOMPARE(value("select li_type from tb_norg_gw_resources where li_number = 2 and li_channel = 5").toInt(), type);
    QCOMPARE(text("select localaddress, localport, remoteaddress, remoteport from get_radio_stations order by channel_id"), channels);
}

// A resource's radio channels follow its changes; the ids of the kept ones stay.
void TestProcedures::radioResourceChanges()
{
    // A line interface added to a gateway offers its eight channels.
    const QVariant gateway = value("select host_id from add_sys_element('10.3.0.5', 3, 'GW')");
    // The last argument lifts the limits of the standard set, so that the part can be added at
    // place 1 in any case.
    const QVariant li = value("select out_re_id from add_removable_element(?, 16, 1, 1)", {gateway});
    // The channels are 0 to 7, the interface number is the place 1, and the type is 0 for all of
    // them.
    QCOMPARE(text("select count(*), min(li_channel), max(li_channel), max(li_number), max(re_id), max(li_type)"
                  " from get_gw_resources(?)", {gateway}), QStringLiteral("8 0 7 1 %1 0").arg(li.toInt()));

    runAll({"insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (510, 16, 500, 2, 'LI')"});
    // Element 500 has no line interface at place 7.
    QCOMPARE(text("select result, result_desc from add_norg_gw_resource(-1, 500, 7, 0, 1, 'rtp:a:1', 'rtp:2', 'R')"),
             QStringLiteral("-1 li not found"));
    QCOMPARE(text("select result, result_desc from add_norg_gw_resource(-1, 500, -1, 0, 1, 'rtp:a:1', 'rtp:2', 'R')"),
             QStringLiteral("1 success")); // the system unit carries it
    const QString three = "rtp:10.0.0.5:4000,rtp:10.0.0.6:4002,rtp:10.0.0.7:4004";
    QCOMPARE(value("select result from add_norg_gw_resource(-1, 500, 2, 0, 1, ?, 'rtp:5000', 'R')", {three}).toInt(), 3);
    const QVariant res = value("select resource_id from tb_norg_gw_resources where li_number = 2 and li_channel = 0");
    // The ids of the three channels in ascending order, kept to be compared after the resource has
    // changed.
    const QString ids = value("select list(radio_channel_id) from (select radio_channel_id from tb_terminal_radio"
                              " where gw_resource_id = ? order by 1)", {res}).toString();
    // Two ends instead of three, with other addresses.
    QCOMPARE(value("select result from add_norg_gw_resource(?, 500, 2, 0, 1, 'rtp:10.0.0.8:4010,rtp:10.0.0.9:4012', 'rtp:5000', 'S')",
                   {res}).toInt(), 2);
    // The first two channels were changed in place and have their old ids, so panels that list
    // them stay valid; section() takes the first two of the three ids.
    QCOMPARE(value("select list(radio_channel_id) from (select radio_channel_id from tb_terminal_radio"
                   " where gw_resource_id = ? order by 1)", {res}).toString(), ids.section(',', 0, 1));
    // The third channel has no end any more and was removed, also from the general list of
    // channels.
    QCOMPARE(value("select count(*) from tb_terminal_channels where channel_id = ?", {ids.section(',', 2, 2).toInt()}).toInt(), 0);
    // The new addresses and the new name reached the channels that were kept.
    QCOMPARE(text("select localaddress, channel_desc from get_radio_stations where li_number = 2 order by channel_id"),
             QStringLiteral("10.0.0.8 S|10.0.0.9 S"));
    // A radio transmit URI leaves the channels alone; another type drops them.
    QCOMPARE(value("select result from add_norg_gw_resource(?, 500, 2, 0, 1, 'rtp:1.1.1.1:1', 'radio:x', 'S')", {res}).toInt(), 0);
    QCOMPARE(rows("select channel_id from get_radio_stations where li_number = 2").size(), 2);
    // Type 2 has no radio channels, so the two that existed are removed by the change of type.
    QCOMPARE(value("select result from add_norg_gw_resource(?, 500, 2, 0, 2, 'rtp:1.1.1.1:1', 'rtp:2', 'S')", {res}).toInt(), 1);
    QCOMPARE(rows("select channel_id from get_radio_stations where li_number = 2").size(), 0);

    // An id that does not exist is not created; null as id makes a new channel.
    QCOMPARE(value("select channel_id from add_radio_station(9999, ?, 'a', 1, 'b', 2, 'x')", {res}).toInt(), -2);
    const QVariant ch = value("select channel_id from add_radio_station(null, ?, 'a', 1, 'b', 2, 'x')", {res});
    QCOMPARE(value("select result from del_radio_station(?)", {ch}).toInt(), 1);
    QCOMPARE(value("select result from del_radio_station(?)", {ch}).toInt(), -2);
    QCOMPARE(value("select count(*) from tb_terminal_channels where channel_id = ?", {ch}).toInt(), 0);
    // Deletes the resource after its radio channels were dealt with above; a second call finds
    // nothing.
    QCOMPARE(value("select result from del_gw_resource(?)", {res}).toString(), QStringLiteral("SUCCESS"));
    QCOMPARE(value("select result from del_gw_resource(?)", {res}).toString(), QStringLiteral("NOTFOUND"));
}

// Element configurations become system configurations of their hardware type and come back
// from the archive or from a system configuration.
void TestProcedures::configurationArchive()
{
    // The Fixture gives element 500 no configuration, so the first save makes version 1 and sets
    // the place 5. The second passes null and keeps it.
    QCOMPARE(value("select conf_version from save_gw_configs(500, 5, 'cfg1', 0)").toInt(), 1);
    QCOMPARE(value("select conf_version from save_gw_configs(500, null, 'cfg2', 0)").toInt(), 2);
    // The second argument says where the configuration comes from: 1 is an element's current one
    // and 2 an archived one. The hardware type 77 follows from the element's type.
    const QList<Row> sys = rows("select conf_id, host_id, p7_hard_id, host_ip from add_p7_system_config(500, 1, 0)");
    QCOMPARE(text("select host_id, p7_hard_id, host_ip from add_p7_system_config(500, 1, 0)"), QStringLiteral("500 77 127.0.0.1"));
    QCOMPARE(text("select host_id, cross_id, conf_version, prot_user_name from get_gw_system_configs(null, null, 0) where conf_id = ?",
                  {sys.value(0).value(0)}), QStringLiteral("500 5 2 root"));
    // A source that does not exist still gives one row, with nothing in it.
    QCOMPARE(rows("select conf_id from add_p7_system_config(500, 9, 0) where host_id is null").size(), 1);
    // The second save put version 1 into the archive, and this is its id.
    const QVariant prot = value("select prot_id from get_gw_archive_configs(500, null, null, 0)");
    // The last argument asks for named configurations alone, and there are none yet.
    QCOMPARE(rows("select prot_id from get_gw_archive_configs(500, null, null, 1)").size(), 0);
    const QVariant fromArchive = value("select conf_id from add_p7_system_config(?, 2, 0)", {prot});
    QCOMPARE(value("select conf_version from tb_p7_system_configs where conf_id = ?", {fromArchive}).toInt(), 1);

    runAll({"update tb_gw_configs_prot set conf_name = 'Named', conf_desc = 'd'"});
    // Restoring does not bring back the old number: the content of version 1 becomes version 3,
    // and the name and description come along.
    QCOMPARE(text("select conf_version, conf_name, conf_desc from save_gw_configs_restore(500, ?, 2, 0)", {prot}),
             QStringLiteral("3 Named d"));
    // The content is stored as binary data and is cast to a short text, so that it can be
    // compared.
    QCOMPARE(text("select cast(conf_cfg as varchar(8)), conf_name from tb_gw_configs where host_id = 500"), QStringLiteral("cfg1 Named"));
    // Source 3 is a system configuration. It was taken from the element at version 2, so the
    // content is 'cfg2', and it has no name.
    QCOMPARE(text("select conf_version, conf_name from save_gw_configs_restore(500, ?, 3, 0)", {sys[0][0]}), QStringLiteral("4 null"));
    QCOMPARE(value("select cast(conf_cfg as varchar(8)) from tb_gw_configs where host_id = 500").toString(), QStringLiteral("cfg2"));
    // An unknown source changes nothing and answers nulls.
    QCOMPARE(text("select conf_version, conf_name from save_gw_configs_restore(500, ?, 9, 0)", {sys[0][0]}), QStringLiteral("null null"));
    // The restored named configuration was archived with its name by the second restore.
    QCOMPARE(text("select conf_version, conf_name from get_gw_archive_configs(500, null, null, 1)"), QStringLiteral("3 Named|1 Named"));
}

void TestProcedures::modelEditorTypes()
{
    const QVariant type = value("select se_type_id from me_element_type_add('T', null, 1, 'logic', ' 10.5.0.1, 10.5.0.9,10.6.0.1,10.6.0.5,')");
    // The type is listed once for each of its address ranges, so two ranges give two rows. The
    // addresses come as one text of pairs, with blanks and a comma at the end allowed.
    QCOMPARE(text("select se_type_desc, se_type_access, logic_text, min_ip, max_ip from me_element_type_sel where se_type_id = ?", {type}),
             QStringLiteral("T 1 logic 10.5.0.1 10.5.0.9|T 1 logic 10.6.0.1 10.6.0.5"));
    // For the editor a range is split into the common first three numbers and the last number of
    // either end.
    QCOMPARE(text("select subnet, min_ip, max_ip from me_element_iprange_sel(?)", {type}),
             QStringLiteral("10.5.0 1 9|10.6.0 1 5"));
    // The edit replaces all it is given: the two ranges give way to the new one, and null removes
    // the logic text.
    QCOMPARE(value("select result from me_element_type_edt(?, 'T2', null, 1, null, '10.7.0.1,10.7.0.2')", {type}).toInt(), 1);
    QCOMPARE(text("select se_type_desc, logic_text, min_ip from me_element_type_sel where se_type_id = ?", {type}),
             QStringLiteral("T2 null 10.7.0.1"));
    QCOMPARE(value("select result from me_element_type_edt(9999, 'x', null, 1, null, '')").toInt(), -2);

    const QVariant part = value("select re_type_id_new from me_removable_element_type_add(?, null, 'Card', 'CARD_#', 2, 0)", {type});
    // The ids up to 20 are taken by the built-in part types.
    QVERIFY(part.toInt() > 20);
    // 0 asks for a new module type like null, also when a module type 0 was made by hand.
    runAll({"insert into tb_removable_element_types (re_type_id, re_type_desc) values (0, 'Zero')"});
    // Were 0 taken for an id, the call would attach the part type made by hand; instead a new type
    // with the next id is made, and the count after it shows that 0 is in no set.
    QCOMPARE(value("select re_type_id_new from me_removable_element_type_add(?, 0, 'Card 2', 'C2_#', 1, 0)", {type}).toInt(),
             part.toInt() + 1);
    QCOMPARE(value("select count(*) from tb_sys_element_complect where se_type_id = ? and re_type_id = 0", {type}).toInt(), 0);
    const QString ethernet = value("select re_type_desc from tb_removable_element_types where re_type_id = 10").toString();
    // An existing part type is just added to the set. The name and the pattern sent along are not
    // used, since the type is shared with other elements.
    QCOMPARE(value("select re_type_id_new from me_removable_element_type_add(?, 10, 'ignored', 'x', 1, 3)", {type}).toInt(), 10);
    QCOMPARE(value("select re_type_desc from tb_removable_element_types where re_type_id = 10").toString(), ethernet);
    QVERIFY(run("execute procedure me_removable_element_type_edt(?, ?, 'Board', 'BRD_#', 4, 1)", {type, part}));
    // The amount and the place are kept for each element type, the name and the pattern with the
    // part type. Type 10 therefore shows its old name with the new 1 and 3.
    QCOMPARE(text("select t.re_type_desc, t.signature, c.amount, c.place from tb_removable_element_types t"
                  " join tb_sys_element_complect c on c.re_type_id = t.re_type_id and c.se_type_id = ? where t.re_type_id in (10, ?)"
                  " order by t.re_type_id", {type, part}), ethernet + QStringLiteral(" ETH_# 1 3|Board BRD_# 4 1"));

    runAll({"insert into tb_snmp_indicator_list (ind_type_id, name) values (5, 'Load')",
            "insert into tb_snmp_indicator_list (ind_type_id, name) values (6, 'Temp')",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id) values (700, 5, 500)"});
    // Type 5 is used by an indicator: the answer is 2 and it stays. Type 6 is unused and is
    // deleted with 1.
    QCOMPARE(value("select result from me_snmp_indicator_del(5)").toInt(), 2);
    QCOMPARE(value("select count(*) from tb_snmp_indicator_list where ind_type_id = 5").toInt(), 1);
    QCOMPARE(value("select result from me_snmp_indicator_del(6)").toInt(), 1);
    QCOMPARE(value("select count(*) from tb_snmp_indicator_list where ind_type_id = 6").toInt(), 0);
    // Deleting what is gone already counts as success too, as nothing uses it.
    QCOMPARE(value("select result from me_snmp_indicator_del(6)").toInt(), 1);

    runAll({"insert into tb_snmp_event_language (id_event, lang, status_text) values (9001, 'ru', 'Текст')",
            "insert into tb_snmp_event_language (id_event, lang, status_text) values (9001, 'en', 'Text')"});
    // The text is chosen by the LANGUAGE option, which is Russian in the new database and is set
    // to English for the second reading. trim() removes padding, so the comparison does not depend
    // on the length of the field.
    QCOMPARE(value("select trim(status_text) from snmp_get_event_lang(9001)").toString(), QString::fromUtf8("Текст"));
    runAll({"update db_options set str_value = 'en' where option_name = 'LANGUAGE'"});
    QCOMPARE(value("select trim(status_text) from snmp_get_event_lang(9001)").toString(), QStringLiteral("Text"));
}

// A part type goes with its templates, channels, parts, variables and their log rows.
void TestProcedures::partTypeClear()
{
    // One row in each table that refers, directly or through another row, to part type 950. A
    // table that the procedure forgets shows up in the list below by its name.
    runAll({"insert into tb_removable_element_types (re_type_id, re_type_desc) values (950, 'X')",
            "insert into tb_sys_element_complect (se_type_id, re_type_id, amount) values (900, 950, 1)",
            "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, scan_step, is_trap_oid) values (9500, '.1', 900, 950, 10, 0)",
            "insert into tb_snmp_indicator_list (ind_type_id, name) values (5, 'Load')",
            "insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (5, 9500)",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (560, 950, 500, 0, 'X0')",
            "insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid) values (660, 560, '.1', 10, 0)",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id) values (760, 5, 500)",
            "insert into tb_snmp_indicators (indicator_id, param_id) values (760, 660)",
            "insert into tb_snmp_event_log (log_id, re_id, se_id, moment, log_type) values (90001, 560, 500, current_timestamp, 0)",
            "insert into tb_sys_monitoring_log (log_id, se_id, re_id, moment, status) values (90001, 500, 560, current_timestamp, 0)",
            "insert into tb_terminal_channels (channel_id, logic, re_type_id) values (990, 'VEXA', 950)",
            "insert into tb_ui_channels (ui_conf_version, channel_id) values (1, 990)",
            "insert into tb_terminal_local_devs (channel_id, re_id) values (990, 560)",
            "insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number, li_channel, li_type) values (801, 560, 500, 0, 0, 0)",
            "insert into tb_sys_links (link_id, host1_id, host2_id, re1_id) values (77, 500, 500, 560)"});
    QVERIFY(run("execute procedure me_re_type_clear(950)"));
    // Each text is a table with its condition and is put after "select count(*) from".
    const QStringList gone{"tb_removable_element_types where re_type_id = 950", "tb_sys_element_complect where re_type_id = 950",
                           "tb_snmp_params where re_type_id = 950", "tb_snmp_indicator_params where param_type_id = 9500",
                           "tb_removable_elements where re_id = 560", "tb_snmp_param_statuses where param_id = 660",
                           "tb_snmp_indicators where param_id = 660", "tb_snmp_event_log where log_id = 90001",
                           "tb_sys_monitoring_log where re_id = 560", "tb_terminal_channels where channel_id = 990",
                           "tb_ui_channels where channel_id = 990", "tb_norg_gw_resources where resource_id = 801",
                           "tb_sys_links where link_id = 77"};
    for (const QString& where : gone)
        QVERIFY2(value("select count(*) from " + where).toInt() == 0, qPrintable(where));
    // The Fixture's own two parts are of other types and must still be there.
    QCOMPARE(value("select count(*) from tb_removable_elements where host_id = 500").toInt(), 2);
    // The indicator lost its variable but belongs to the element, so it is kept.
    QCOMPARE(value("select count(*) from tb_snmp_indicators_value where ind_id = 760").toInt(), 1);
}

// Alarm paths are called on a terminal's SIP endpoint, an element's address, a custom address or
// the SIP address of the resource named like the subscriber; excluded paths are left out.
void TestProcedures::alarms()
{
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    // Each path reaches its address in another way: 1 by the terminal's endpoint, 2 by the
    // element's address, 3 by its own custom address and 4 by the resource called 'Ext'. Path 5 is
    // excluded.
    runAll({"insert into tb_alarms (alarm_id, alarm_name, signal_duration, signal_fileid, voice_fileid, voice_selfplay, button_color)"
            " values (9, 'Fire', 30, 1, 2, 1, '#ff0000')",
            "insert into tb_alarms (alarm_id, alarm_name) values (10, 'Flood')",
            QStringLiteral("insert into tb_alarm_paths (alarm_id, path_id, host_id, confirm_timeout, options, repeat_count)"
                           " values (9, 1, %1, 20, 1, 2)").arg(host),
            "insert into tb_alarm_paths (alarm_id, path_id, host_id) values (9, 2, 500)",
            "insert into tb_alarm_paths (alarm_id, path_id, host_id, custom_address, custom_name, custom_caller)"
            " values (9, 3, 0, 'sip:9@10.9.9.9', 'Chief', '100')",
            "insert into tb_alarm_paths (alarm_id, path_id, custom_name) values (9, 4, 'Ext')",
            "insert into tb_alarm_paths (alarm_id, path_id, custom_name, excluded) values (9, 5, 'Gone', 1)",
            "insert into tb_resources (res_name, res_id, res_hostip, res_sipname) values ('Ext', 900, '10.2.2.2', '55')"});
    QCOMPARE(text("select out_alarm_id, name, signaldur, voice_selfplay, button_color from get_alarms(null)"),
             QStringLiteral("9 Fire 30 1 #ff0000|10 Flood null null null"));
    QCOMPARE(text("select name from get_alarms(10)"), QStringLiteral("Flood"));
    QCOMPARE(text("select host_id, name, address, path_id, confirm_timeout, custom_caller from get_alarmpaths(9)"),
             QStringLiteral("%1 Desk 10.1.1.21:5060 1 20 null|500 G1 127.0.0.1 2 null null|0 Chief sip:9@10.9.9.9 3 null 100|"
                            "0 Ext sip:55@10.2.2.2 4 null null").arg(host));

    const QVariant copy = value("select alarm_id from add_alarm_clone(9, 'Fire 2')");
    QCOMPARE(text("select name, signaldur from get_alarms(?)", {copy}), QStringLiteral("Fire 2 30"));
    // The copy has all five paths, the excluded one as well: being excluded is a setting of the
    // path and not a deletion.
    QCOMPARE(value("select count(*) from tb_alarm_paths where alarm_id = ?", {copy}).toInt(), 5);
    QCOMPARE(value("select alarm_id from add_alarm_clone(999, 'x')").toInt(), -1);

    // 240 is the flag of a started alarm. The answer is 0, as for every alarm report.
    QCOMPARE(value("select prot_id from save_terminal_talk_statistic(?, 9, 240, timestamp '2026-01-01 10:00:00', 501, 'run1|Tower', 'sip:2')",
                   {host}).toInt(), 0);
    // The moment is written by Qt in ISO form with milliseconds. The host is the terminal that
    // sent the report.
    QCOMPARE(text("select alarm_name, alarm_start_time, alarm_host_name, alarm_run_id, alarm_id, alarm_host_id from get_alarms_statistic"),
             QStringLiteral("Fire 2026-01-01T10:00:00.000 Desk run1 9 %1").arg(host));
}

// The reports of an alarm from the position that raised it ("A": run id and path name) and from
// the called one ("B": run id, its title and the caller's origin) make one run, owned by A, with
// B's answer and confirmation on A's path.
void TestProcedures::alarmRunOfBothPositions_data()
{
    QTest::addColumn<QStringList>("reports"); // who, flags, run id, called address, seconds after 10:00
    // A run takes the flags 240 when it starts, 241 when it is answered and 242 when it is
    // confirmed. Both positions report each step, a second or so apart.
    QTest::newRow("run id carried")
        << QStringList{"A 240 run1 p2@10.1.1.22 0", "B 240 run1 p2@10.1.1.22 1", "A 241 run1 p2@10.1.1.22 2",
                       "B 241 run1 p2@10.1.1.22 3", "B 242 run1 p2@10.1.1.22 8", "A 242 run1 p2@10.1.1.22 9"};
    // "-" stands for an empty run id. The reports then have to be joined to the run by the called
    // address.
    QTest::newRow("called position knows no run id")
        << QStringList{"A 240 run1 p2@10.1.1.22 0", "B 240 - p2@10.1.1.22 1", "B 241 - p2@10.1.1.22 3",
                       "B 242 - p2@10.1.1.22 8"};
    // The called position made up a run id of its own and writes the address with capitals, a port
    // and a parameter. The address must still be recognised as the one the raiser called.
    QTest::newRow("called address with port and parameters")
        << QStringList{"A 240 run1 p2@10.1.1.22 0", "B 241 2026-01-01-10-00-9 P2@10.1.1.22:5060;user=phone 3",
                       "B 242 2026-01-01-10-00-9 p2@10.1.1.22:5060 8"};
    // The run is created by the called position's report, yet it has to end up owned by the raiser
    // when that one's report arrives.
    QTest::newRow("called position's report first")
        << QStringList{"B 240 run1 p2@10.1.1.22 0", "A 240 run1 p2@10.1.1.22 0", "B 241 run1 p2@10.1.1.22 3",
                       "B 242 run1 p2@10.1.1.22 8"};
}

void TestProcedures::alarmRunOfBothPositions()
{
    QFETCH(QStringList, reports);
    const int caller = makeTerminal(QStringLiteral("10.1.1.21"));
    const int called = makeTerminal(QStringLiteral("10.1.1.22"));
    QVERIFY(caller > 0 && called > 0);
    QVERIFY(run(QStringLiteral("insert into tb_alarms (alarm_id, alarm_name) values (9, 'Fire')")));
    // makeTerminal() gives both terminals the same description, so the caller is renamed to tell
    // in the result whose name the run has.
    QVERIFY(run(QStringLiteral("update tb_sys_elements set se_desc = 'Position 1' where host_id = ?"), {caller}));
    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0));
    for (const QString& report : reports) {
        const QStringList f = report.split(QLatin1Char(' '));
        // A is the position that raised the alarm; the rest of the report is read in the order
        // given at the column.
        const bool raiser = f.at(0) == QLatin1String("A");
        const QString runId = f.at(2) == QLatin1String("-") ? QString() : f.at(2);
        // The raiser names the path and gives its path id; the called one its title, origin and host id.
        const QString button = raiser ? runId + QStringLiteral("|Position 2") : runId + QStringLiteral("|Position 2|10.1.1.21");
        // The two positions fill the id field differently: the raiser sends the path's id, 7, and
        // the called one its own host id. The result must show 7, whichever report came last.
        QCOMPARE(value("select prot_id from save_terminal_talk_statistic(?, 9, ?, ?, ?, ?, ?)",
                       {raiser ? caller : called, f.at(1).toInt(), start.addSecs(f.at(4).toInt()), raiser ? 7 : called, button, f.at(3)})
                     .toInt(),
                 0);
    }
    // One run for all reports, under the raiser's id and name, starting at the first second.
    QCOMPARE(text("select alarm_run_id, alarm_host_id, alarm_host_name, alarm_start_time from get_alarms_statistic"),
             QStringLiteral("run1 %1 Position 1 2026-01-01T10:00:00.000").arg(caller));
    // The creation time is that of the first report, while the later of two answers or
    // confirmations stands. In the first data row the answers come after 2 and 3 seconds and the
    // confirmations after 8 and 9, which gives 10:00:03 and 10:00:09.
    QCOMPARE(text("select path_address, path_name, path_host_id, create_time, answer_time, confirm_time, cancel_time "
                  "from tb_alarm_paths_statistic"),
             QStringLiteral("p2@10.1.1.22 Position 2 7 2026-01-01T10:00:00.000 2026-01-01T10:00:03.000 %1 null")
                 .arg(reports.last().startsWith("A 242") ? "2026-01-01T10:00:09.000" : "2026-01-01T10:00:08.000"));
}

// The alarm journal's page of a large journal: the runs newest first (runs of one start by
// descending run id), and the page reads no more runs than it shows, however many the journal
// holds. Each refresh once sorted the whole journal, which spilled to a temporary file at
// 100,000 runs.
void TestProcedures::alarmRunsPageReadsWhatItShows()
{
    QVERIFY(run(QStringLiteral("execute block as declare i integer = 0; begin while (i < 3000) do begin "
                               "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time) "
                               "values ('run' || :i, 1, 'Fire', dateadd(:i minute to timestamp '2026-01-01 00:00:00')); "
                               "i = i + 1; end end")));
    // Two more runs with the same start, later than all the others, to check the order by run id
    // among equals.
    QVERIFY(run(QStringLiteral("insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time) "
                               "values ('runX', 1, 'Fire', timestamp '2026-01-05 00:00:00')")));
    QVERIFY(run(QStringLiteral("insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time) "
                               "values ('runY', 1, 'Fire', timestamp '2026-01-05 00:00:00')")));
    // Records read by this connection, as in chosenTerminalsWithoutRecordsReadNothing(); again
    // each reading needs its own transaction to be up to date.
    const QString reads = QStringLiteral("select r.mon$record_seq_reads + r.mon$record_idx_reads from mon$attachments a "
                                         "join mon$record_stats r on r.mon$stat_id = a.mon$stat_id "
                                         "where a.mon$attachment_id = current_connection");
    const qint64 before = value(reads).toLongLong();
    // The page as the journal asks for it: the period's runs, the first of them.
    const QString page = text("select alarm_run_id, alarm_start_time from get_alarms_statistic where alarm_start_time >= ? "
                              "and alarm_start_time <= ? rows 1 to 3",
                              {QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 2, 1), QTime(0, 0))});
    const qint64 read = value(reads).toLongLong() - before;
    // Compared with the number of runs in the table: a query that sorts them all would read at
    // least 3002 records.
    QVERIFY2(read < 100, qPrintable(QStringLiteral("%1 records read for a page of 3 runs of 3002").arg(read)));
    // runY comes before runX by descending id. The third is the last of the loop: 2999 minutes
    // after midnight of January 1 is January 3, 01:59.
    QCOMPARE(page, QStringLiteral("runY 2026-01-05T00:00:00.000|runX 2026-01-05T00:00:00.000|run2999 2026-01-03T01:59:00.000"));
}

void TestProcedures::emergencyMenusAndReserves()
{
    // An unknown element and an element without any menu are told apart by the result text; both
    // give one row without a scenario.
    QCOMPARE(text("select scenario_id, result from emerg_get_menu_contents(9999)"), QStringLiteral("null TERMINAL NOT EXIST"));
    QCOMPARE(text("select scenario_id, result from emerg_get_menu_contents(500)"), QStringLiteral("null MENU NOT SET"));
    const QVariant first = value("select menu_id from emerg_add_menu('First')");
    const QVariant own = value("select menu_id from emerg_add_menu('Own')");
    const QVariant a = value("select scenario_id from emerg_add_scenario('A', 'text a')");
    const QVariant b = value("select scenario_id from emerg_add_scenario('B', 'text b')");
    const QVariant b1 = value("select button_id from emerg_add_button('One', 'sip:1')");
    const QVariant b2 = value("select button_id from emerg_add_button('Two', 'sip:2')");
    // The menu 'Own' has B before A, against the order in which they were made, and scenario B has
    // button Two before One. The results below can thus come only from the priorities and not from
    // the ids.
    runAll({QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (%1, %2, 2)").arg(own.toInt()).arg(a.toInt()),
            QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (%1, %2, 1)").arg(own.toInt()).arg(b.toInt()),
            QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (%1, %2, 1)").arg(first.toInt()).arg(a.toInt()),
            QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 2)").arg(b.toInt()).arg(b1.toInt()),
            QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 1)").arg(b.toInt()).arg(b2.toInt())});
    // Without an own menu or a valid default the first menu applies.
    QCOMPARE(text("select scenario_name, result from emerg_get_menu_contents(500)"), QStringLiteral("A OK"));
    QCOMPARE(value("select result from emerg_set_terminal_menu(500, ?)", {own}).toInt(), 0);
    // Scenario A has no button: its list is empty, which leaves two blanks before OK.
    QCOMPARE(text("select scenario_name, scenario_text, scenario_buttons, result from emerg_get_menu_contents(500)"),
             QStringLiteral("B text b %1,%2 OK|A text a  OK").arg(b2.toInt()).arg(b1.toInt()));
    // A scenario of many buttons is still read, with all of them.
    QStringList buttons;
    // 150 ids of seven digits with their commas make a text of 1199 characters.
    for (int id = 1000001; id <= 1000150; ++id)
        buttons << QStringLiteral("insert into tb_emerg_buttons (btn_id, btn_name, btn_address) values (%1, 'B', 'sip:b')").arg(id)
                << QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 3)")
                       .arg(a.toInt()).arg(id);
    runAll(buttons);
    const QList<Row> menu = rows("select scenario_id, scenario_buttons from emerg_get_menu_contents(500)");
    QCOMPARE(menu.size(), 2);
    // The second row is scenario A, which received the buttons.
    QCOMPARE(menu[1][1].toString().split(QLatin1Char(',')).size(), 150);

    const int host = makeTerminal("10.1.1.21");
    // The terminal has no priority in the group and element 500 has priority 3.
    runAll({"insert into tb_terminal_reservegroups (group_id, group_name) values (3, 'R')",
            QStringLiteral("insert into tb_terminal_reserves (group_id, prio, host_id) values (3, null, %1)").arg(host),
            "insert into tb_terminal_reserves (group_id, prio, host_id) values (3, 3, 500)"});
    // The priorities are given out one higher than stored, with null taken as 0: null becomes 1
    // and 3 becomes 4. Element 500 has no SIP endpoint, so its address gets the usual port 5060.
    QCOMPARE(text("select prio, hostid, address from get_terminal_reserves(?)", {host}),
             QStringLiteral("1 %1 10.1.1.21:5060|4 500 127.0.0.1:5060").arg(host));
    QCOMPARE(rows("select prio from get_terminal_reserves(9999)").size(), 0);
}

void TestProcedures::agentsAndThemes()
{
    const QList<Row> group = rows("select out_group_id, result from agent_group_add(null, 'Desk')");
    QCOMPARE(group.value(0).value(1).toString(), QStringLiteral("SUCCESS"));
    // With an id the group is renamed and keeps that id.
    QCOMPARE(text("select out_group_id, result from agent_group_add(?, 'Desk 2')", {group[0][0]}),
             QStringLiteral("%1 UPDATE_OK").arg(group[0][0].toInt()));
    QCOMPARE(text("select out_group_id, result from agent_group_add(9999, 'x')"), QStringLiteral("-1 UPDATE_FAIL"));
    const QVariant agent = value("select out_agent_id from agent_add(?, null, 'Anna')", {group[0][0]});
    // An agent cannot be made in a group that does not exist; the result has a name of its own, so
    // the cause is clear.
    QCOMPARE(text("select out_agent_id, result from agent_add(9999, null, 'x')"), QStringLiteral("-1 FAIL_NOGROUP"));
    QCOMPARE(text("select result from agent_add(?, ?, 'Anne')", {group[0][0], agent}), QStringLiteral("UPDATE_OK"));
    // The resource 901 has priority 2 and 902 priority 1, so the list must read 902,901.
    runAll({"insert into tb_resources (res_name, res_id, res_hostid) values ('R1', 901, 500)",
            "insert into tb_resources (res_name, res_id, res_hostid) values ('R2', 902, 500)",
            QStringLiteral("insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (%1, 901, 2)").arg(agent.toInt()),
            QStringLiteral("insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (%1, 902, 1)").arg(agent.toInt())});
    QCOMPARE(text("select agent_id, group_id, agent_name, agent_resourcelist from get_agents"),
             QStringLiteral("%1 %2 Anne 902,901").arg(agent.toInt()).arg(group[0][0].toInt()));
    // An agent of many resources is still listed, with all of them.
    QStringList more;
    // The ids and names lie clear of those used above. With these the agent has 2 + 150 = 152
    // resources.
    for (int id = 1000001; id <= 1000150; ++id)
        more << QStringLiteral("insert into tb_resources (res_name, res_id, res_hostid) values ('M%1', %1, 500)").arg(id)
             << QStringLiteral("insert into tb_agents_resources (agent_id, resource_id, resource_prio) values (%1, %2, 3)")
                    .arg(agent.toInt()).arg(id);
    runAll(more);
    QCOMPARE(value("select agent_resourcelist from get_agents").toString().split(QLatin1Char(',')).size(), 152);

    // The rules are those of the emergency menus: the element's own theme first, otherwise the
    // system's default with the mark 1.
    runAll({"update db_options set str_value = 'Light' where option_name = 'COLORTHEME_DEFAULT'"});
    QCOMPARE(text("select theme_name, is_system_default from get_colortheme(500)"), QStringLiteral("Light 1"));
    QCOMPARE(value("select result from set_colortheme(500, 'Dark')").toInt(), 0);
    QCOMPARE(text("select theme_name, is_system_default from get_colortheme(500)"), QStringLiteral("Dark 0"));
    // 1 is the answer for an unknown element; null as theme goes back to the default.
    QCOMPARE(value("select result from set_colortheme(9999, 'Dark')").toInt(), 1);
    QCOMPARE(value("select result from set_colortheme(500, null)").toInt(), 0);
    QCOMPARE(text("select theme_name, is_system_default from get_colortheme(500)"), QStringLiteral("Light 1"));
    // A deleted element takes its theme along.
    QCOMPARE(value("select result from set_colortheme(500, 'Dark')").toInt(), 0);
    QCOMPARE(value("select result from del_sys_element(500, 1)").toString(), QStringLiteral("SUCCESS"));
    // Set again just before the deletion, so that there was a row to remove.
    QCOMPARE(value("select count(*) from tb_terminal_themes").toInt(), 0);
}

void TestProcedures::monitoringReport_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("expected"); // status interval per row, newest first
    // The two hours from 09:00 to 11:00 are split into 100 intervals of 72 s. 10:30 is 5400 s
    // after the start and falls on 75, 10:00 on 50 and 09:30 on 25; 09:15 is at 12.5 and is
    // counted as 13. The fifth row, at 12:00, lies outside.
    const QString all = "2:75 0:50 3:25 4:13";
    QTest::newRow("no filter") << 0 << "" << "" << "" << "" << all;
    // The order in the list does not matter; the rows stay sorted from the newest to the oldest.
    QTest::newRow("statuses") << 0 << "3, 0" << "" << "" << "" << "0:50 3:25";
    QTest::newRow("part") << 0 << "" << "" << "501" << "" << "0:50";
    // All four rows are of an element of type 900, also those entered for a part or an indicator,
    // since the element is found through these.
    QTest::newRow("element type") << 0 << "" << "" << "" << "900" << all;
    QTest::newRow("other element type") << 0 << "" << "" << "" << "901" << "";
    QTest::newRow("element") << 0 << "" << "500" << "" << "" << all;
    // An item that is not a number chooses nothing, and since the list is not empty it does not
    // stand for "no filter" either.
    QTest::newRow("field that is no number") << 0 << "" << "500) or (1=1" << "" << "" << "";
    QTest::newRow("row limit") << 1 << "" << "" << "" << "" << "2:75";
    // Filters of different kinds narrow each other: a row has to satisfy all of them, as the rows
    // after this one show in pairs.
    QTest::newRow("element of the type") << 0 << "" << "500" << "" << "900" << all;
    QTest::newRow("element not of the type") << 0 << "" << "500" << "" << "901" << "";
    QTest::newRow("element and part") << 0 << "" << "500" << "502" << "" << "2:75";
    QTest::newRow("part and type") << 0 << "" << "" << "501" << "900" << "0:50";
    QTest::newRow("part and other status") << 0 << "3" << "" << "501" << "" << "";
    QTest::newRow("element and statuses") << 0 << "4,2" << "500" << "" << "" << "2:75 4:13";
    // The list contains 500 as one id among many, so the result is the same as for 500 alone.
    QTest::newRow("thousand elements") << 0 << "" << idRange(1, 1000) << "" << "" << all;
    QTest::newRow("thousand elements, row limit") << 2 << "" << idRange(1, 1000) << "" << "" << "2:75 0:50";
    QTest::newRow("thousand elements without rows") << 0 << "" << idRange(1001, 2000) << "" << "" << "";
    // The list includes 501 and 502. Rows of the element itself or its indicator have no part and
    // drop out, so two are left.
    QTest::newRow("thousand parts") << 0 << "" << "" << idRange(1, 1000) << "" << "2:75 0:50";
    QTest::newRow("thousand types") << 0 << "" << "" << "" << idRange(1, 1000) << all;
    // Past the 32000 characters that the lists once held as text.
    QTest::newRow("ten thousand elements") << 0 << "" << idRange(1, 10000) << "" << "" << all;
    QTest::newRow("ten thousand parts, row limit") << 1 << "" << "" << idRange(1, 10000) << "" << "2:75";
    QTest::newRow("ten thousand types and the element") << 0 << "" << "500" << "" << idRange(1, 10000) << all;
    // Matched as a whole id: 50 must not find 500.
    QTest::newRow("50, prefix of the element") << 0 << "" << "50" << "" << "" << "";
}

// Rows between two moments with their object names and the interval of the split they fall in.
void TestProcedures::monitoringReport()
{
    QFETCH(int, limit);
    QFETCH(QString, statuses);
    QFETCH(QString, elements);
    QFETCH(QString, parts);
    QFETCH(QString, types);
    QFETCH(QString, expected);
    // The element's own rows, its parts' and its indicator's.
    runAll({"insert into tb_snmp_indicator_list (ind_type_id, name) values (9150, 'State')",
            "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values "
            "(7101, 9150, 500, 0, '1')"});
    // The columns are the log id, the element, the part, the status and the indicator. Each row
    // names just one object, so the report has to find the element of parts and indicators by
    // itself.
    const char* rowsToAdd[][5] = {{"90001", "500", "null", "3", "null"}, {"90002", "null", "501", "0", "null"},
                                  {"90003", "null", "502", "2", "null"}, {"90004", "500", "null", "1", "null"},
                                  {"90005", "null", "null", "4", "7101"}};
    const char* moments[] = {"09:30", "10:00", "10:30", "12:00", "09:15"};
    // Every monitoring row gets an event row with the same log id and moment, as the procedures of
    // the database write them.
    for (int i = 0; i < 5; ++i)
        runAll({QStringLiteral("insert into tb_snmp_event_log (log_id, moment, log_type) values (%1, timestamp '2026-01-01 %2:00', 0)")
                    .arg(rowsToAdd[i][0], moments[i]),
                QStringLiteral("insert into tb_sys_monitoring_log (log_id, se_id, re_id, ind_id, moment, status, description)"
                               " values (%1, %2, %3, %4, timestamp '2026-01-01 %5:00', %6, 'd')")
                    .arg(rowsToAdd[i][0], rowsToAdd[i][1], rowsToAdd[i][2], rowsToAdd[i][4], moments[i], rowsToAdd[i][3])});
    const QString d1 = "2026-01-01 09:00:00", d2 = "2026-01-01 11:00:00";
    QStringList got;
    for (const Row& r : rows("select status, i, se_desc, obj_desc, out_se_id, t1, t2 from stat_get_monitoring_timesplit(?, ?, ?, ?, ?, ?, ?)",
                             {limit, d1, d2, statuses, elements, parts, types})) {
        got << r[0].toString() + ':' + r[1].toString();
        // Holds for every row: the element's name and id are there even if the row was entered for
        // a part or an indicator.
        QCOMPARE(r[2].toString(), QStringLiteral("G1"));
        QCOMPARE(r[4].toInt(), 500);
        QVERIFY(r[5].toDateTime() <= r[6].toDateTime());
    }
    QCOMPARE(got.join(' '), expected);
    // The bounds are passed the wrong way round and give the same row. Interval 75 begins at
    // 10:30:00 and lasts 72 s, until 10:31:12.
    if (expected.startsWith("2:75"))
        QCOMPARE(text("select obj_desc, t1, t2 from stat_get_monitoring_timesplit(1, ?, ?, '', '', '', '')", {d2, d1}),
                 QStringLiteral("P 2026-01-01T10:30:00.000 2026-01-01T10:31:12.000"));
    // The plain list takes the same filters and must find as many rows as the report does.
    QCOMPARE(rows("select log_id from stat_get_monitoring_log_filter(?, ?, ?, ?, ?, ?, ?)",
                  {limit, d1, d2, statuses, elements, parts, types}).size(), got.size());
}

void TestProcedures::monitoringPickAcrossTheWalk_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("byMoment");
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("reference"); // the condition of the same rows on tb_sys_monitoring_log m
    // Rows of the element itself, as those of a part have re_id set. Type 990 has the one element
    // 9001, so the row for the type uses the same condition.
    const QString sparse = "m.se_id = 9001 and m.re_id is null";
    const QString dense = "m.se_id = 500 and m.re_id is null and m.ind_id is null";
    // A page of a frequent element is full within the walk; the rows of a rare one, its part's or its
    // type's are found partly by the walk and the rest by their indexes, from where the walk stopped
    // (the walk reads at most ten times the limit), or by the indexes alone when every row is asked
    // for.
    for (int byMoment : {1, 0}) {
        // Both orders are needed: some rows have no log id and four rows share each moment, so the
        // two orders differ.
        const QByteArray order = byMoment ? " by moment" : " by log id";
        QTest::newRow("frequent element" + order) << 20 << byMoment << "500" << "" << "" << dense;
        QTest::newRow("rare element" + order) << 5 << byMoment << "9001" << "" << "" << sparse;
        QTest::newRow("rare element, every row" + order) << 0 << byMoment << "9001" << "" << "" << sparse;
        // Fewer than one row in ten of the first thousand is chosen: the walk stops before its budget.
        QTest::newRow("rare element, a page past its rows" + order) << 140 << byMoment << "9001" << "" << "" << sparse;
        // The part has 40 of the 1600 rows and belongs to element 9002, which is not chosen here.
        QTest::newRow("rare part" + order) << 3 << byMoment << "" << "9101" << "" << "m.re_id = 9101";
        QTest::newRow("rare type" + order) << 4 << byMoment << "" << "" << "990" << sparse;
        // A mix of a rare and a frequent element in one list: the rows of both have to be merged
        // in the right order.
        QTest::newRow("both elements" + order) << 7 << byMoment << "9001,500" << "" << ""
                                               << "((" + sparse + ") or (" + dense + "))";
    }
}

// The newest rows of a choice, in their order, whether the walk from the newest end found them or
// the indexes of the chosen objects did after it; rows of one moment, and of no log id, on both
// sides of where the walk stopped.
void TestProcedures::monitoringPickAcrossTheWalk()
{
    QFETCH(int, limit);
    QFETCH(int, byMoment);
    QFETCH(QString, elements);
    QFETCH(QString, parts);
    QFETCH(QString, types);
    QFETCH(QString, reference);
    runAll({"insert into tb_sys_element_types (se_type_id, se_type_desc) values (990, 'Rare')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9001, 990, 'R1')",
            "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (9002, 901, 'O1')",
            "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (9101, 1, 9002, 0, 'RP')",
            // Four rows a moment; two of every eight rows have no log id.
            "execute block as declare i integer = 0; begin while (i < 1600) do begin "
            "if (mod(:i, 8) >= 2) then insert into tb_snmp_event_log (log_id, moment, log_type) values "
            "(:i + 1, dateadd(:i / 4 second to timestamp '2026-01-01 00:00:00'), 0); "
            "insert into tb_sys_monitoring_log (log_id, se_id, re_id, moment, status, description) values ("
            "iif(mod(:i, 8) >= 2, :i + 1, null), "
            "iif(mod(:i, 25) < 2, 9001, iif(mod(:i, 3) = 0, 500, 9002)), iif(mod(:i, 40) = 3, 9101, null), "
            "dateadd(:i / 4 second to timestamp '2026-01-01 00:00:00'), 0, 'r' || :i); "
            "i = i + 1; end end"});
    // The second field decides among equals: four rows of one moment, or the rows without a log
    // id.
    const QString order = byMoment ? "m.moment desc, m.log_id desc" : "m.log_id desc, m.moment desc";
    const QString first = limit > 0 ? QStringLiteral("first %1 ").arg(limit) : QString();
    // Turns the rows into a text of moment and log id. The description is different for each row,
    // so a row returned twice, once by the walk and once by the indexes, is noticed and marked
    // with "again".
    auto keys = [](const QList<Row>& found) {
        QStringList k;
        QSet<QString> seen;
        for (const Row& r : found) {
            k << r[0].toDateTime().toString("hh:mm:ss") + '/' + r[1].toString();
            if (seen.contains(r[2].toString()))
                k << "again " + r[2].toString();
            seen << r[2].toString();
        }
        return k.join(' ');
    };
    // The reference is a plain query on the table with the same condition, order and limit.
    const QString expected = keys(rows(QStringLiteral("select %1m.moment, m.log_id, m.description from "
                                                      "tb_sys_monitoring_log m where %2 order by %3")
                                           .arg(first, reference, order)));
    // An empty reference would let the comparison pass without testing anything.
    QVERIFY(!expected.isEmpty());
    const QString d1 = "2026-01-01 00:00:00", d2 = "2026-01-01 01:00:00";
    // The procedure returns record keys and no data; the rows are fetched by these keys, which the
    // engine can do directly.
    QCOMPARE(keys(rows("select m.moment, m.log_id, m.description from int_monitoring_log_pick(?, ?, ?, '', ?, ?, ?, ?) p "
                       "join tb_sys_monitoring_log m on m.rdb$db_key = p.row_key",
                       {limit, d1, d2, elements, parts, types, byMoment})),
             expected);
    // The public list sorts by moment, so it can be compared in that order alone. Its bounds are
    // passed the wrong way round here, which must make no difference.
    if (byMoment)
        QCOMPARE(keys(rows("select moment, log_id, description from stat_get_monitoring_log_filter(?, ?, ?, '', ?, ?, ?)",
                           {limit, d2, d1, elements, parts, types})),
                 expected);
}

void TestProcedures::terminalJournalPickAcrossTheWalk_data()
{
    QTest::addColumn<int>("journal");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("terminals");
    QTest::addColumn<QString>("reference"); // the condition of the same rows on the journal t
    // Terminal 9001 has 2 of every 25 rows, that is 320 of 4000. This is 8 percent and below the
    // one in ten at which the walk gives up early.
    const QString rare = "t.se_id = 9001";
    // A page of a frequent terminal is full within the walk; the rows of a rare one are found
    // partly by the walk and the rest by the terminal index, from where the walk stopped (at most
    // ten times the limit, or a thousand rows with fewer than one in ten chosen), or by the index
    // alone when every row is asked for.
    for (int journal : {1, 2}) {
        // Both journals have the same columns and are filled alike, so each data row exists once
        // for either table.
        const QByteArray name = journal == 1 ? ", calls" : ", operator actions";
        QTest::newRow("frequent terminal" + name) << journal << 20 << true << "" << "500" << "t.se_id = 500";
        QTest::newRow("rare terminal" + name) << journal << 5 << true << "" << "9001" << rare;
        QTest::newRow("rare terminal, every row" + name) << journal << 0 << true << "" << "9001" << rare;
        QTest::newRow("rare terminal, a page past the walk" + name) << journal << 100 << true << "" << "9001" << rare;
        // Every page size to 60 (limit -60): the walk stops after rows of the terminal and after others.
        QTest::newRow("rare terminal, each page size" + name) << journal << -60 << true << "" << "9001" << rare;
        QTest::newRow("rare terminal, one kind" + name) << journal << 30 << true << "4" << "9001"
                                                       << rare + " and t.flags = 4";
        QTest::newRow("both terminals, two kinds" + name) << journal << 60 << true << "4, 2" << "9001,500"
                                                          << "t.se_id in (9001, 500) and t.flags in (2, 4)";
        // An open range takes the rows without a start time too, as the page's text conditions do.
        QTest::newRow("rare terminal, open range" + name) << journal << 0 << false << "" << "9001" << rare;
        // The one choice without any rows; the test allows an empty reference for it.
        QTest::newRow("terminal without rows" + name) << journal << 10 << true << "" << "7777" << "t.se_id = 7777";
        // The 9999 ids from 9003 to 19001 have no rows, and 9001 is the ten-thousandth. The list
        // leaves out 9002, which has most of the rows.
        QTest::newRow("ten thousand terminals" + name) << journal << 100 << true << ""
                                                       << idRange(9003, 19001) + ",9001" << rare;
        // No terminal is chosen here: the newest rows of one kind, whoever they belong to.
        QTest::newRow("no choice" + name) << journal << 15 << true << "2" << "" << "t.flags = 2";
    }
}

// The newest rows by id of the chosen terminals in a terminal journal, whether the walk from the
// newest end found them or the terminal index did after it; ids not in the order of the start times.
void TestProcedures::terminalJournalPickAcrossTheWalk()
{
    QFETCH(int, journal);
    QFETCH(int, limit);
    QFETCH(bool, bounded);
    QFETCH(QString, flags);
    QFETCH(QString, terminals);
    QFETCH(QString, reference);
    const QString table = journal == 1 ? "tb_terminal_talk_statistic" : "tb_terminal_operator_actions";
    // The start time is worked out from i * 7 within 4000, so it jumps back several times while
    // the ids rise. A procedure that took the order of the times for that of the ids would fail.
    // One row in 50 has no start time.
    runAll({QStringLiteral("execute block as declare i integer = 0; begin while (i < 4000) do begin "
                           "insert into %1 (id, se_id, channel_id, flags, start_time, duration, button_name, call_address) "
                           "values (:i + 1, iif(mod(:i, 25) < 2, 9001, iif(mod(:i, 3) = 0, 500, 9002)), 1, "
                           "iif(mod(:i, 7) = 0, 4, iif(mod(:i, 7) = 1, 2, 6)), "
                           "iif(mod(:i, 50) = 24, null, dateadd(mod(:i * 7, 4000) / 10 second to timestamp '2026-01-01 00:00:00')), "
                           "0, 'b', 'a'); i = i + 1; end end")
                .arg(table)});
    // The start times run from 0 to 399 s after midnight; the bounds at 50 s and 300 s cut off
    // rows at both ends. For an open range both bounds are bound as SQL null.
    const QVariant d1 = bounded ? QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 50))) : QVariant(QVariant::DateTime);
    const QVariant d2 = bounded ? QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 5, 0))) : QVariant(QVariant::DateTime);
    const QString range = bounded ? " and t.start_time between timestamp '2026-01-01 00:00:50' and timestamp '2026-01-01 00:05:00'"
                                  : QString();
    auto ids = [](const QList<Row>& found) {
        QStringList k;
        for (const Row& r : found)
            k << r[0].toString();
        return k.join(' ');
    };
    // A negative limit runs every page size from 1 up to its amount. Any other limit is used once,
    // and 0 means no limit, for which the reference has no "first" clause.
    for (int page = limit < 0 ? 1 : limit; page <= qAbs(limit); ++page) {
        const QString first = page > 0 ? QStringLiteral("first %1 ").arg(page) : QString();
        const QString expected = ids(rows(QStringLiteral("select %1t.id from %2 t where %3%4 order by t.id desc")
                                              .arg(first, table, reference, range)));
        // Every other choice must find something, so that the comparison cannot pass with two
        // empty texts.
        if (terminals != "7777")
            QVERIFY(!expected.isEmpty());
        QCOMPARE(ids(rows(QStringLiteral("select t.id from int_terminal_journal_pick(?, ?, ?, ?, ?, ?) p "
                                         "join %1 t on t.rdb$db_key = p.row_key").arg(table),
                          {journal, page, d1, d2, flags, terminals})),
                 expected);
    }
}

void TestProcedures::schemeBooksAndResources()
{
    // The three bound values are the item's id, its x position and its element; the rest is fixed.
    const QString call = "select out_item_id from scheme_create_item(?, 1, ?, 2.5, 0, 10, 10, null, 900, ?, 'G1', 'Sans', '#000', 1, 0, 0)";
    const QVariant item = value(call, {QVariant(QVariant::Int), 1.5, 500});
    QVERIFY(item.toInt() > 0);
    // The element's item is reused whatever id is sent.
    QCOMPARE(value(call, {QVariant(QVariant::Int), 7.5, 500}), item);
    QCOMPARE(value(call, {4242, 8.5, 500}), item);
    // Three calls for element 500 left one item, at the position of the last call.
    QCOMPARE(text("select count(*), max(item_x) from tb_scheme_items where host_id = 500"), QStringLiteral("1 8.5"));
    // Without an element the id that was sent is used, even if no such item existed.
    QCOMPARE(value(call, {4242, 1.0, QVariant(QVariant::Int)}).toInt(), 4242);
    QCOMPARE(value(call, {QVariant(QVariant::Int), 1.0, QVariant(QVariant::Int)}).toInt() > item.toInt(), true);
    // An item that holds the sequence's next id (kept from the older scheme form, or left over a
    // restart of the sequence) is stepped past, not overwritten, by both ways of taking a new id.
    for (const QString& take : {QStringLiteral("select item_id from scheme_create_itemid"),
                                QStringLiteral("select out_item_id from scheme_create_item(null, 1, 9.5, 0, 0, 1, 1, null, null, null,"
                                               " 'new', 'Sans', '#000', 1, 0, 0)")}) {
        // gen_id with 0 reads the sequence without moving it, so the next id handed out would be
        // this number plus one, which is already added here.
        const int ahead = value("select gen_id(gn_scheme_item_id, 0) + 1 from rdb$database").toInt();
        // Puts an item on that very id by hand.
        QCOMPARE(value(call, {ahead, 3.5, QVariant(QVariant::Int)}).toInt(), ahead);
        // The id in use is skipped and the one after it is taken.
        QCOMPARE(value(take).toInt(), ahead + 1);
        // The item put there keeps its position 3.5, so it was not overwritten by the new one,
        // which has 9.5.
        QCOMPARE(value("select item_x from tb_scheme_items where item_id = ?", {ahead}).toDouble(), 3.5);
    }

    // Entries without a group, as older databases have them. The upgrade puts them into a group
    // with a default name, where the newer query finds them.
    runAll({"insert into tb_terminal_notebook (rec_id, host_id, rec_name, rec_dialstring) values (1, 500, 'Anna', '101')",
            "insert into tb_terminal_notebook (rec_id, host_id, rec_name, rec_dialstring) values (2, 500, 'Bert', '102')",
            "execute procedure int_upgrade_notebooks"});
    QCOMPARE(text("select group_name from get_terminal_nb_groups(500)"), QString::fromUtf8("Телефонная книга"));
    QCOMPARE(text("select rec_name, rec_dialstring from get_terminal_nb(500)"), QStringLiteral("Anna 101|Bert 102"));
    QCOMPARE(rows("select rec_id from get_terminal_phonebook(500)").size(), 0);

    QCOMPARE(text("select sign(out_res_id), out_res_name_dup from int_create_resource('Tower', 500, '127.0.0.1', 1, 'd', '1', '77')"),
             QStringLiteral("1 null"));
    // A name that is taken gives -1 and a SIP name that is taken -2. The second field names the
    // resource that has it, 'Tower' in both cases.
    QCOMPARE(text("select out_res_id, out_res_name_dup from int_create_resource('Tower', 500, '127.0.0.1', 1, 'd', '1', '78')"),
             QStringLiteral("-1 Tower"));
    QCOMPARE(text("select out_res_id, out_res_name_dup from int_create_resource('Mast', 500, '127.0.0.1', 1, 'd', '1', '77')"),
             QStringLiteral("-2 Tower"));

    const int host = makeTerminal("10.1.1.21");
    // The resources are made again from the elements. Element 500 is no terminal and gets none, so
    // there is a single one.
    runAll({"delete from tb_resources", "execute procedure int_init_resources"});
    QCOMPARE(text("select res_name, res_type, res_sipname from tb_resources where res_hostid = ?", {host}), QStringLiteral("Desk 0 21"));
    QCOMPARE(value("select count(*) from tb_resources").toInt(), 1);

    // A second element of that name whose name with its id is taken by hand as well still comes
    // in, under a further number, and keeps that name when the resources are made again.
    const int next = value("select gen_id(gn_se_id, 0) + 1 from rdb$database").toInt();
    // Takes the name "Desk_" with the id that the next element will get, so that the usual way
    // out, adding the id, is blocked too.
    QCOMPARE(value("select sign(out_res_id) from int_create_resource(?, null, '10.9.9.9', 1, 'd', null, null)",
                   {QStringLiteral("Desk_%1").arg(next)}).toInt(), 1);
    // The id has to be the one foreseen; otherwise the name taken above would not be in the way
    // and the check would be without value.
    QCOMPARE(makeTerminal("10.1.1.22"), next);
    const QString expected = QStringLiteral("Desk_%1_2").arg(next);
    QCOMPARE(value("select res_name from tb_resources where res_hostid = ?", {next}).toString(), expected);
    runAll({"execute procedure int_init_resources"});
    // The first terminal has the plain name again, and the second keeps its further number as the
    // name taken by hand is still there.
    QCOMPARE(text("select res_name from tb_resources where res_hostid in (?, ?) order by res_hostid", {host, next}),
             "Desk|" + expected);
}

// A fresh start keeps only root and the technician with their initial digests and the local
// channels; ids start again.
void TestProcedures::cleanupAll()
{
    // Read before any change and compared with the state after the cleanup, digests included.
    const QString users = text("select user_id, user_name, user_password, user_role from tb_users order by user_id");
    const int host = makeTerminal("10.1.1.21");
    QVERIFY(host > 0);
    QCOMPARE(value("select result from set_colortheme(?, 'Dark')", {host}).toInt(), 0);
    // Rows in tables that the cleanup has to empty, and an option that it has to set back to 0.
    runAll({"insert into tb_se_settings (host_id, log_level) values (500, 3)",
            "insert into tb_terminal_notebook (rec_id, host_id, rec_name) values (1, 500, 'Anna')",
            "update db_options set int_value = 7 where option_name = 'SYSTEM_CONF_VERSION'",
            // A resource made by hand stays, holding an id the restarted sequence hands out again.
            "insert into tb_resources (res_name, res_id, res_hostip) values ('Dispatcher', 1, '10.9.9.9')"});
    // A third user, who must be gone afterwards: the list of users has to be the one read at the
    // start.
    QCOMPARE(value("select result from user_add(null, 'op', ?, 2, 0, 0)", {digest("op", "pw")}).toString(), QStringLiteral("SUCCESS"));
    QVERIFY(value("select ui_conf_version from save_ui_conf('p', 'A', '1', 0, null, 0, null)").toInt() > 0);
    QCOMPARE(value("select result from set_terminal_conf(?, 1, 0, 0)", {host}).toString(), QStringLiteral("SUCCESS"));

    QCOMPARE(value("select gen from int_cleanup_all").toInt(), 2);
    QCOMPARE(text("select user_id, user_name, user_password, user_role from tb_users order by user_id"), users);
    // The two users that stay have their roles again: user 0 role 1 and user 1 role 3.
    QCOMPARE(text("select user_id, role_id from tb_user_right order by user_id"), QStringLiteral("0 1|1 3"));
    // The tables filled above, directly or by the procedures called. A failure names the table
    // that still has rows.
    for (const QString& table : {"tb_sys_elements", "tb_snmp_event_log", "tb_ui_conf", "tb_terminal_loading", "tb_terminal_themes",
                                 "tb_terminal_notebook", "tb_terminal_settings", "tb_ui_channels"})
        QVERIFY2(value("select count(*) from " + table).toInt() == 0, qPrintable(table));
    QCOMPARE(value("select int_value from db_options where option_name = 'SYSTEM_CONF_VERSION'").toInt(), 0);
    // The local channels of the standard sets, numbered from 1.
    QCOMPARE(text("select min(channel_id), max(channel_id), count(*) from tb_terminal_channels"), QStringLiteral("1 11 11"));
    // By part type: two, one, four, one, one and two channels, the eleven of a terminal's standard
    // set.
    QCOMPARE(text("select re_type_id, count(*) from tb_terminal_channels group by re_type_id"),
             QStringLiteral("2 2|3 1|4 4|5 1|6 1|7 2"));
    // The elements are numbered from 1 again, so the first new one gets this id.
    QCOMPARE(value("select host_id from add_sys_element('10.1.1.30', 1, 'New')").toInt(), 1);
    // The resource made by hand was kept with id 1. The sequence starts over and would give 1
    // again, so the new terminal's resource has to pass on to 2.
    QCOMPARE(text("select res_id, res_name from tb_resources order by res_id"), QStringLiteral("1 Dispatcher|2 New"));
    QCOMPARE(value("select out_res_id from int_create_resource('Mast', null, '10.9.9.8', 1, 'd', null, null)").toInt(), 3);
    // The stored digest is taken straight from the table, which shows that the administrator can
    // still log in after the cleanup.
    QCOMPARE(value("select result from user_login('root', (select user_password from tb_users where user_id = 0), '127.0.0.1', 1)").toString(),
             QStringLiteral("OK"));
}

// ---------------------------------------------------------------------------------------------
ZEDI_TEST_OWN_MAIN(tst_procedures)
{
    // One application object serves both runs, as Qt allows just one at a time; the database
    // drivers and the process id used for the file name depend on it.
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        // The block ends the first object, with its temporary folder and connection, before the
        // second run begins.
        TestProcedures t(false);
        // qExec() returns the number of failed tests. Joined bit by bit, the result is 0 only if
        // both runs had no failure.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestProcedures t(true);
        // Runs even if the first one failed, so a single start of the program shows the results
        // for both ways of connecting. Without a server its cases are skipped and do not count as
        // failures.
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_procedures.moc"

/*
 * Runs the database wrapper's members against real Firebird files and checks the return value, the
 * error text, the stored rows and often the logged statement. The main function runs the class
 * twice, first embedded and then through a server, with the mode fixed per object. Before a test
 * function, init creates a database file, opens the wrapper on it, attaches a signal spy and adds
 * a terminal, whose id most tests pass on. The helpers read and write rows through the same
 * wrapper in short transactions, so a test can look past the member's own answer. Closing runs in
 * reverse: spy, wrapper, file.
 */
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

// The procedure members and terminal-data queries of the database wrapper on a database restored
// from the built-in backup and patched, one fresh copy per test function: embedded, then through
// the private server.
class TestControlDbProcedures : public QObject
{
    Q_OBJECT

public:
    explicit TestControlDbProcedures(bool viaServer) : m_viaServer(viaServer) {}

private:
    // True makes initTestCase look for the server and init place the database in that server's
    // data directory. False keeps the file in the object's temporary directory and passes an empty
    // host.
    bool m_viaServer;
    // Filled by initTestCase in server mode and read by init in that mode alone; an embedded run
    // leaves it at its defaults.
    FbTest::ServerInfo m_server;
    QString m_file;
    QTemporaryDir m_dir;
    // Raised before a file name is built, so names within one run differ. With process id 4711 the
    // first file is controldb-4711-1.fdb, the next controldb-4711-2.fdb.
    int m_copy = 0;
    std::unique_ptr<ZURVDatabase> m_db;
    // Watches the wrapper's LogMsg signal. It is declared after the wrapper, so it is also
    // destroyed before it when the test object goes away.
    std::unique_ptr<QSignalSpy> m_log;
    // Host id of the terminal that init adds. The database assigns it, so tests build expected
    // texts from this value instead of a fixed number.
    int m_terminal = -1;

    // First column of the first row, the statement in a transaction of its own.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        // No transaction, a failed statement and an empty result all give an invalid QVariant. Its
        // toInt is 0, which is why callers check new ids with "> 0".
        if (!m_db->dbBeginTransaction())
            return QVariant();
        QSqlQuery* q = m_db->dbExec(sql, values);
        QVariant v;
        // The query object belongs to this helper once dbExec has returned it. It is finished and
        // deleted before the commit, so no open cursor outlives the transaction.
        if (q) {
            if (q->next())
                v = q->value(0);
            q->finish();
            delete q;
        }
        // A commit is needed even for a select: several callers select from procedures that add
        // rows, such as add_sys_element, and those rows must stay. It also closes the transaction
        // when the statement failed.
        m_db->dbCommit();
        return v;
    }
    bool run(const QString& sql, const QVariantList& values = {})
    {
        QString error;
        const bool ok = m_db->dbExecuteInTransaction(sql, values, error);
        // The surrounding QVERIFY reports just a false result, so the statement and its error text
        // are written to the test output here.
        if (!ok)
            qWarning() << sql << error;
        return ok;
    }
    // Takes the first argument of the signals caught since the last clear, in order. Tests mostly
    // join the lines and search for a fragment, so it does not matter which line holds it.
    QStringList log() const
    {
        QStringList lines;
        for (const auto& args : *m_log)
            lines << args.at(0).toString();
        return lines;
    }
    // A member that failed must leave no transaction open: a new one starts at once.
    bool noOpenTransaction()
    {
        // Asks the connection itself, bypassing the wrapper's begin member. The trial transaction
        // is rolled back at once, so the check can be repeated at any point of a test.
        if (!m_db->db.transaction())
            return false;
        m_db->db.rollback();
        return true;
    }

private slots:
    // A skip here skips all test functions of this object. If the embedded preparation fails, both
    // runs are skipped; if just the server is unavailable, the embedded run still counts.
    void initTestCase()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        if (m_viaServer) {
            m_server = FbTest::serverInfo();
            if (!m_server.available)
                QSKIP(qPrintable(m_server.skipReason));
        }
    }

    // Qt Test calls this before each test function and again for each data row, so the four rows
    // of snmpPort work on four separate databases. A failed check here keeps the test body from
    // running.
    void init()
    {
        // In server mode the server process opens the file, so it has to lie in the directory
        // reported for that server.
        const QString folder = m_viaServer ? m_server.dataDir : m_dir.path();
        m_file = QDir(folder).filePath(
            QStringLiteral("controldb-%1-%2.fdb").arg(QCoreApplication::applicationPid()).arg(++m_copy));
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_db = m_viaServer ? std::make_unique<ZURVDatabase>(m_server.host, m_file, m_server.user, m_server.password)
                           : std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"),
                                                            QStringLiteral("masterkey"));
        // The spy records nothing emitted before it exists, so it is attached before the first
        // statement goes through the wrapper.
        m_log = std::make_unique<QSignalSpy>(m_db.get(), &ZURVDatabase::LogMsg);
        // The description 'Desk' matters later: outerGateways adds a second terminal with the same
        // one.
        m_terminal = value("select host_id from add_sys_element('10.1.1.21', 1, 'Desk')").toInt();
        QVERIFY(m_terminal > 0);
        // Drops what the setup itself logged. elementSetting expects an empty log after a refusal
        // and would otherwise see the statement that added the terminal.
        m_log->clear();
    }

    void cleanup()
    {
        // The order counts: the spy refers to the wrapper, and the wrapper holds the database
        // open, which can block the removal of the file. Resetting an empty pointer does nothing,
        // so this also works after an init that stopped early.
        m_log.reset();
        m_db.reset();
        QFile::remove(m_file);
    }

    // ---- elements, channels and gateways ------------------------------------------------------

    void elementColumns()
    {
        // Starts with text so that the check after the first call shows that success clears it.
        QString error = "old";
        QVERIFY(m_db->dbSetElementDesc(m_terminal, "Tower 'A'", error));
        QVERIFY(error.isEmpty());
        QVERIFY(m_db->dbSetElementDesc2(m_terminal, "Second", error));
        QVERIFY(m_db->dbSetElementTechStatus(m_terminal, 3, error));
        // One read covers three columns. In SQL a null operand makes the whole concatenation null,
        // so a column that was not stored fails the comparison as well. The quotes in the name
        // must come back unchanged.
        QCOMPARE(value("select se_desc || '/' || se_desc2 || '/' || tech_status from tb_sys_elements where host_id=?",
                       {m_terminal}).toString(),
                 QStringLiteral("Tower 'A'/Second/3"));

        // Stored, already stored, unknown host: the last is false with an empty text.
        QVERIFY(m_db->dbSetMacAddress(m_terminal, "00:11:22:33:44:55", "eth0", error));
        QVERIFY(m_db->dbSetMacAddress(m_terminal, "00:11:22:33:44:55", "eth0", error));
        QCOMPARE(value("select host_mac from tb_mac_address where host_id=? and host_macname='eth0'", {m_terminal})
                     .toString(),
                 QStringLiteral("00:11:22:33:44:55"));
        QVERIFY(!m_db->dbSetMacAddress(99999, "00:11:22:33:44:55", "eth0", error));
        QVERIFY(error.isEmpty());
        QVERIFY(noOpenTransaction());

        // The check itself sees a transaction left open.
        QVERIFY(m_db->dbBeginTransaction());
        QVERIFY(!noOpenTransaction());
        // Ends the transaction that was opened on purpose, so the wrapper is closed with nothing
        // pending.
        m_db->dbRollback();
    }

    // A row holds the port text, the expected logged call with %1 for the terminal id, and the
    // stored port, where an empty QVariant stands for a null column. Blank text becomes null,
    // while "abc" becomes 0, the value a failed conversion to a number gives.
    void snmpPort_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("empty") << "" << "snmp_set_comunity(%1,null)" << QVariant();
        QTest::newRow("blank") << "  " << "snmp_set_comunity(%1,null)" << QVariant();
        QTest::newRow("number") << "161" << "snmp_set_comunity(%1,161)" << QVariant(161);
        QTest::newRow("no number") << "abc" << "snmp_set_comunity(%1,0)" << QVariant(0);
    }
    void snmpPort()
    {
        QFETCH(QString, portText);
        QFETCH(QString, logged);
        QFETCH(QVariant, stored);
        QString error;
        QVERIFY(m_db->dbSetSnmpCommunity(m_terminal, portText, error));
        QVERIFY(error.isEmpty());
        // For terminal 12 the row "number" looks for snmp_set_comunity(12,161). On a mismatch the
        // whole log is printed.
        QVERIFY2(log().join('\n').contains(logged.arg(m_terminal)), qPrintable(log().join('\n')));
        const QVariant port = value("select port from tb_snmp_comunity where se_id=?", {m_terminal});
        // Null is compared before the number because toInt turns a null into 0; without this step
        // the rows "empty" and "no number" could not be told apart.
        QCOMPARE(port.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(port.toInt(), stored.toInt());
    }

    void snmpPortKeepsCredentials()
    {
        // The collector polls with the stored community and SNMPv3 settings: a port change keeps them.
        QString error;
        // Fills the port and all credential columns by calling the procedure directly, since the
        // member under test takes nothing but the port.
        QVERIFY2(m_db->dbExecuteInTransaction("execute procedure snmp_set_comunity(?, 1161, 'secret', 'pw', 'SHA', "
                                              "'authPriv', 'ctx', 'AES', 'user', 'privpw')",
                                              QVariantList{m_terminal}, error),
                 qPrintable(error));
        QVERIFY(m_db->dbSetSnmpCommunity(m_terminal, "2161", error));
        // If the port change set one of these columns to null, the whole text would be null and
        // the comparison below would fail.
        const QString stored = "select port || ' ' || comunity || ' ' || passwd || ' ' || v3auth_protocol || ' ' || "
                               "v3level || ' ' || v3context || ' ' || v3priv_protocol || ' ' || v3user_name || ' ' || "
                               "v3priv_passwd from tb_snmp_comunity where se_id=?";
        QCOMPARE(value(stored, {m_terminal}).toString(), QStringLiteral("2161 secret pw SHA authPriv ctx AES user privpw"));
        QVERIFY(m_db->dbSetSnmpCommunity(m_terminal, "", error));
        // An empty port text removes the port but leaves the rest of the row, so the community and
        // the user name are still there afterwards.
        QVERIFY(value("select port from tb_snmp_comunity where se_id=?", {m_terminal}).isNull());
        QCOMPARE(value("select comunity || ' ' || v3user_name from tb_snmp_comunity where se_id=?", {m_terminal})
                     .toString(),
                 QStringLiteral("secret user"));
    }

    void editorLock()
    {
        // Two control positions as editors.
        const int own = value("select host_id from add_sys_element('10.1.1.31', 1, 'Position A')").toInt();
        // The second position competes with the first for the same terminal; both ids must be
        // valid, or a refusal below could have another cause.
        const int other = value("select host_id from add_sys_element('10.1.1.32', 1, 'Position B')").toInt();
        QVERIFY(own > 0 && other > 0);
        QString error;
        QVERIFY2(m_db->dbLockEditor(m_terminal, own, 1, error), qPrintable(error));
        // Unlike the members that clear the text on success, this one hands on the procedure's
        // answer in both cases: OK, ALREADYLOCKED or FAIL.
        QCOMPARE(error, QStringLiteral("OK"));
        QVERIFY(!m_db->dbLockEditor(m_terminal, other, 1, error));
        QCOMPARE(error, QStringLiteral("ALREADYLOCKED"));
        // The position that holds the lock may take it again; a repeated request by the holder is
        // no conflict.
        QVERIFY(m_db->dbLockEditor(m_terminal, own, 1, error));
        QCOMPARE(error, QStringLiteral("OK"));
        QVERIFY(!m_db->dbLockEditor(99999, own, 1, error));
        QCOMPARE(error, QStringLiteral("FAIL"));
        // Unlocking names just the terminal, not the position that holds the lock. The other
        // position can then lock it, which was refused before.
        QVERIFY(m_db->dbUnlockEditor(m_terminal, error));
        QVERIFY(error.isEmpty());
        QVERIFY(m_db->dbLockEditor(m_terminal, other, 1, error));
        QVERIFY(noOpenTransaction());
    }

    void sipEndpoints()
    {
        QString error;
        // The id -1 together with a false update flag adds an endpoint, and the result is the new
        // channel id. An existing id with true changes that channel and returns the same id.
        const int channel = m_db->dbAddSipEndpoint(-1, m_terminal, "udp", "10.1.1.21", 5070, "sip", "10.1.1.21",
                                                   "9000-9099", 10, "First", false, error);
        QVERIFY2(channel > 0, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(m_db->dbAddSipEndpoint(channel, m_terminal, "tcp", "10.1.1.22", 5071, "sips", "10.1.1.22",
                                        "9000-9099", 10, "Renamed", true, error),
                 channel);
        // The returned id alone would not prove a change, so the description is read back from the
        // table.
        QCOMPARE(value("select channel_desc from tb_terminal_channels where channel_id=?", {channel}).toString(),
                 QStringLiteral("Renamed"));

        // The expected text ends right after the last blank: this refusal carries no result word,
        // unlike the UPDATE_FAIL of the outer gateways.
        const QString refused = QStringLiteral("Ошибка добавления канала!\nВнутренняя ошибка БД. ");
        // A change of a channel that is no SIP endpoint.
        QCOMPARE(m_db->dbAddSipEndpoint(99999, m_terminal, "udp", "a", 1, "sip", "a", "1-2", 1, "x", true, error), -1);
        QCOMPARE(error, refused);
        QVERIFY(noOpenTransaction());

        // A change without a channel names neither channel nor host.
        m_log->clear();
        // The return value is left unchecked on purpose of the log: with the id -1 and the update
        // flag set, both ids are sent as NULL, although a valid terminal is passed in.
        m_db->dbAddSipEndpoint(-1, m_terminal, "udp", "a", 1, "sip", "a", "1-2", 1, "x", true, error);
        QVERIFY2(log().join('\n').contains("add_sip_endpoint(NULL,NULL,'udp'"), qPrintable(log().join('\n')));
        QVERIFY(noOpenTransaction());
    }

    void outerGateways()
    {
        QString error;
        // The gateway member separates two kinds of failure. A refusal by the procedure gives -2
        // and the internal error text with the result word; a statement that fails gives -1 and
        // the driver's own text.
        const int gw = m_db->dbAddOuterGateway(-1, "City", "9", "desc", "1", "100", false, error);
        QVERIFY2(gw > 0, qPrintable(error));
        QCOMPARE(m_db->dbAddOuterGateway(gw, "City", "8", "desc", "1", "100", true, error), gw);
        QVERIFY(error.isEmpty());
        QCOMPARE(m_db->dbAddOuterGateway(99999, "Gone", "8", "d", "1", "100", true, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. UPDATE_FAIL"));
        QVERIFY(noOpenTransaction());

        // A name too long for its column fails in the database: the driver's text, rolled back.
        QCOMPARE(m_db->dbAddOuterGateway(-1, QString(200, 'n'), "9", "d", "1", "100", false, error), -1);
        QVERIFY(!error.isEmpty());
        // Tells the driver's message from a refusal, whose text would begin with this constant.
        QVERIFY(!error.startsWith(ZURVDatabase::errInternal));
        QVERIFY(noOpenTransaction());

        // Grants to UI configuration versions of two terminals' settings.
        QVERIFY(run("insert into tb_ui_conf (ui_conf_version, modify_time) values (7, current_timestamp)"));
        QVERIFY(run("insert into tb_ui_conf (ui_conf_version, modify_time) values (8, current_timestamp)"));
        // The statement works whether or not the terminal already has a settings row, and it puts
        // the terminal on version 7.
        QVERIFY(run("update or insert into tb_terminal_settings (host_id, ui_conf_version) values (?, 7) matching (host_id)",
                    {m_terminal}));
        // The value -5 is a marker: reading 7 after the call proves that the member wrote the
        // output parameter.
        int version = -5;
        QVERIFY(m_db->dbSaveOuterGatewayConf(gw, 7, "555", 1, version, error));
        QCOMPARE(version, 7);
        QVERIFY(error.isEmpty());
        // Version 8 is granted before a terminal uses it; the second terminal is put on that
        // version below.
        QVERIFY(m_db->dbSaveOuterGatewayConf(gw, 8, "555", 1, version, error));
        // A second terminal of the same name on the other version is named once.
        const int second = value("select host_id from add_sys_element('10.1.1.22', 1, 'Desk')").toInt();
        QVERIFY(run("update or insert into tb_terminal_settings (host_id, ui_conf_version) values (?, 8) matching (host_id)",
                    {second}));
        // Two hosts match, one through version 7 and one through version 8, but the member returns
        // names without duplicates, so "Desk" appears once.
        QCOMPARE(m_db->dbGetOuterGatewayTerminals(gw, error), QStringList{"Desk"});
        QVERIFY(error.isEmpty());

        // Set back to the marker, since the 7 left by the earlier call would otherwise satisfy the
        // check below by itself.
        version = -5;
        QVERIFY(m_db->dbSaveOuterGatewayConf(gw, 7, QString(), 0, version, error));
        QCOMPARE(version, 7);
        // No configuration row was added for version 99, and the procedure answers FAIL, which is
        // appended to the internal error text.
        QVERIFY(!m_db->dbSaveOuterGatewayConf(gw, 99, "1", 1, version, error));
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. FAIL"));
        QVERIFY(noOpenTransaction());

        QCOMPARE(m_db->dbDeleteOuterGateway(gw, error), gw);
        // A second deletion finds no row and is refused with -2, so a repeated delete is not
        // reported as a success.
        QCOMPARE(m_db->dbDeleteOuterGateway(gw, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. NOTFOUND"));
    }

    void removableElements()
    {
        QString error;
        // The second argument is a type that has to exist: 10 is accepted, while 99999 below is
        // answered with INVALIDTYPE. The third is the place.
        const int re = m_db->dbAddRemovableElement(m_terminal, 10, 7, true, error);
        QVERIFY2(re > 0, qPrintable(error));
        // The boolean is sent as a number, so true appears as 1 in the logged call.
        QVERIFY(log().join('\n').contains(QStringLiteral("add_removable_element(%1,10,7,1)").arg(m_terminal)));
        QCOMPARE(m_db->dbAddRemovableElement(99999, 10, 7, true, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. INVALIDHOST"));
        QCOMPARE(m_db->dbAddRemovableElement(m_terminal, 99999, 7, true, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. INVALIDTYPE"));

        // The last argument goes to re_hidden as a number, and 2 is stored as it is, so the column
        // holds more than a yes or no. The read below gives Module/8/2.
        QCOMPARE(m_db->dbModifyRemovableElement(re, "Module", 8, 2, error), re);
        QCOMPARE(value("select re_desc || '/' || place || '/' || re_hidden from tb_removable_elements where re_id=?", {re})
                     .toString(),
                 QStringLiteral("Module/8/2"));
        QCOMPARE(m_db->dbDeleteRemovableElement(re, error), re);
        QCOMPARE(m_db->dbDeleteRemovableElement(re, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. NOTFOUND"));
        // The element was deleted just above, so a change must be refused instead of creating it
        // again.
        QCOMPARE(m_db->dbModifyRemovableElement(re, "x", 1, 0, error), -2);
        QVERIFY(noOpenTransaction());
    }

    // Every changing member reports a connection that cannot be opened before it runs anything.
    void transactionStartFails()
    {
        // The folder "missing" does not exist, so the database cannot be opened. Construction
        // still succeeds and the failure shows up in the first member call. The host is empty in
        // both runs, so this wrapper does not use the server.
        ZURVDatabase broken(QString(), m_dir.filePath("missing/REZE.FDB"), "SYSDBA", "masterkey");
        QString error;
        QVERIFY(!broken.dbSetElementDesc(1, "x", error));
        QVERIFY(error.startsWith(ZURVDatabase::errTransactionStart));
        // The failure value depends on the member: false for the setter above, -1 for members that
        // return an id, and 0 for dbCreateResource below. Comparing just the start of the text
        // leaves room for details after the constant.
        QCOMPARE(broken.dbAddOuterGateway(-1, "a", "b", "c", "1", "d", false, error), -1);
        QVERIFY(error.startsWith(ZURVDatabase::errTransactionStart));
        QCOMPARE(broken.dbAddSipEndpoint(-1, 1, "udp", "a", 1, "sip", "a", "1-2", 1, "x", false, error), -1);
        // The endpoint member puts its own headline and a line break before the common text, so
        // the constant is not at the start here.
        QVERIFY(error.startsWith("Ошибка добавления канала!\n" + ZURVDatabase::errTransactionStart));
        QCOMPARE(broken.dbCreateResource("r", -1, "", 1, "", "", "", error), 0);
        QVERIFY(error.startsWith(ZURVDatabase::errTransactionStart));
        QCOMPARE(broken.dbAddUser(-1, "u", "p", 3, 1, 0, false, error), -1);
        QVERIFY(error.startsWith(ZURVDatabase::errTransactionStart));
    }

    // ---- users, operators, voice and records --------------------------------------------------

    void users()
    {
        QString error;
        // With a false update flag the given id is not used: 12345 is passed, but the logged call
        // has NULL in its place. The returned id is used from here on.
        const int user = m_db->dbAddUser(12345, "clerk", "s3cret", 3, 1, 0, false, error);
        QVERIFY2(user > 0, qPrintable(error));
        // The mask must stand where the password would be, while the other arguments stay
        // readable.
        QVERIFY2(log().join('\n').contains("user_add(NULL,'clerk'," + ZURVDatabase::secretMask() + ",3,1,0)"),
                 qPrintable(log().join('\n')));
        // The digest takes the login name as well as the password, unlike the operator digest
        // below, which takes the password alone.
        const QString digest = ZURVDatabase::userPasswordDigest("clerk", "s3cret");
        QCOMPARE(value("select user_password from tb_users where user_id=?", {user}).toString(), digest);
        // Storing and logging in must agree on the digest; a successful login with the plain
        // password shows that they do.
        QCOMPARE(m_db->userLogin("clerk", "s3cret", "", -1, error).userId, user);

        // An edit without a password keeps the stored digest, not a digest of it.
        QCOMPARE(m_db->dbAddUser(user, "clerk", QString(), 2, 1, 1, true, error), user);
        QCOMPARE(value("select user_password from tb_users where user_id=?", {user}).toString(), digest);
        // The role has changed from 3 to 2, so the edit did reach the row, and the old password
        // still works.
        QCOMPARE(m_db->userLogin("clerk", "s3cret", "", -1, error).role, 2);
        // So does an edit that hands back the stored digest.
        QCOMPARE(m_db->dbAddUser(user, "clerk", digest, 2, 1, 1, true, error), user);
        QCOMPARE(value("select user_password from tb_users where user_id=?", {user}).toString(), digest);
        // A password that is neither null nor the stored digest counts as a new plain password and
        // is digested before it is stored.
        QCOMPARE(m_db->dbAddUser(user, "clerk", "n3w", 2, 1, 1, true, error), user);
        QCOMPARE(m_db->userLogin("clerk", "n3w", "", -1, error).userId, user);

        // The procedure answers an update of a missing user with -1 and UPDATE_FAIL.
        QCOMPARE(m_db->dbAddUser(99999, "ghost", "x", 3, 1, 0, true, error), -2);
        // The procedure's own -1 reaches the caller as -2, which leaves -1 for a transaction or
        // statement that failed.
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. UPDATE_FAIL"));
        QVERIFY(noOpenTransaction());

        QCOMPARE(m_db->dbDeleteUser(user, error), user);
        QVERIFY(error.isEmpty());
        // The built-in administrator is the last one of its role.
        const int root = value("select min(user_id) from tb_users where user_role=1").toInt();
        // The user added above had the roles 3 and 2, so it never counted as a second
        // administrator, and the deletion is refused with -3.
        QCOMPARE(m_db->dbDeleteUser(root, error), -3);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. LASTROOT"));
        QVERIFY(noOpenTransaction());

        // Covers everything logged since init, including the edit that was handed the stored
        // digest. The closing quote in "n3w'" narrows the search to a quoted value.
        for (const QString& line : log()) {
            QVERIFY2(!line.contains("s3cret") && !line.contains("n3w'") && !line.contains(digest), qPrintable(line));
        }
    }

    void operators()
    {
        QString error;
        const int op = m_db->dbAddOperator(-1, "Ivanov", "ivanov", "1234", 1, 0, false, error);
        QVERIFY2(op > 0, qPrintable(error));
        const QString digest = ZURVDatabase::operatorPasswordDigest("1234");
        // The written-out digest pins the format. The other checks compute their expected value
        // with the same function, so they would still pass if the algorithm changed and stored
        // passwords stopped matching.
        QCOMPARE(digest, QStringLiteral("b0f3dc043a9c5c05f67651a8c9108b4c2b98e7246b2eea14cb204295"));
        QCOMPARE(value("select operator_password from tb_operators where operator_id=?", {op}).toString(), digest);

        // A null string keeps the stored password while the name changes; the read below checks
        // both in one text.
        QCOMPARE(m_db->dbAddOperator(op, "Petrov", "petrov", QString(), 1, 0, true, error), op);
        QCOMPARE(value("select operator_name || '/' || operator_password from tb_operators where operator_id=?", {op})
                     .toString(),
                 "Petrov/" + digest);
        // An empty string that is not null is a password of its own, and its digest replaces the
        // stored one. A caller that wants to keep the password has to pass QString(), not "".
        QCOMPARE(m_db->dbAddOperator(op, "Petrov", "petrov", "", 1, 0, true, error), op);
        QCOMPARE(value("select operator_password from tb_operators where operator_id=?", {op}).toString(),
                 ZURVDatabase::operatorPasswordDigest(""));

        QCOMPARE(m_db->dbAddOperator(99999, "Ghost", "ghost", "1", 1, 0, true, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. UPDATE_FAIL"));
        QCOMPARE(m_db->dbDeleteOperator(op, error), op);
        QCOMPARE(m_db->dbDeleteOperator(op, error), -2);
        QCOMPARE(error, QStringLiteral("Внутренняя ошибка БД. NOTFOUND"));
        QVERIFY(noOpenTransaction());
        // The plain password is searched for with its quotes, so the same digits inside another
        // number do not count as a match.
        for (const QString& line : log())
            QVERIFY2(!line.contains(digest) && !line.contains("'1234'"), qPrintable(line));
    }

    void themeAndMenu()
    {
        QString error;
        QVERIFY(m_db->dbSetColorTheme(m_terminal, "Night", false, error));
        // With the last flag set the theme name is not sent: the log shows NULL although "Night"
        // is passed. The emergency menu member below treats its id the same way.
        QVERIFY(m_db->dbSetColorTheme(m_terminal, "Night", true, error));
        QVERIFY(log().join('\n').contains(QStringLiteral("set_colortheme(%1,NULL)").arg(m_terminal)));
        // An unknown host gives false with an empty text, as with the MAC address, so callers
        // cannot rely on the text alone to notice a refusal.
        QVERIFY(!m_db->dbSetColorTheme(99999, "Night", false, error));
        QVERIFY(error.isEmpty());

        // The menu must exist before it can be assigned; the unknown id 99999 is refused below for
        // a valid terminal.
        const int menu = value("select menu_id from emerg_add_menu('Own')").toInt();
        QVERIFY(m_db->dbSetEmergencyMenu(m_terminal, menu, false, error));
        QVERIFY(m_db->dbSetEmergencyMenu(m_terminal, menu, true, error));
        QVERIFY(log().join('\n').contains(QStringLiteral("emerg_set_terminal_menu(%1,NULL)").arg(m_terminal)));
        QVERIFY(!m_db->dbSetEmergencyMenu(99999, menu, false, error));
        QVERIFY(!m_db->dbSetEmergencyMenu(m_terminal, 99999, false, error));
        QVERIFY(noOpenTransaction());
    }

    // A column name cannot be bound like a value, so the member must accept known names only. The
    // refused rows are a real column that is no setting, an accepted name in the wrong case, and
    // an accepted name followed by more SQL.
    void elementSetting_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("syslog") << "SYSLOG_ADDRESS" << QVariant("10.0.0.1:514") << true;
        QTest::newRow("log level") << "LOG_LEVEL" << QVariant(3) << true;
        QTest::newRow("gui level") << "LOG_LEVEL_GUI" << QVariant(2) << true;
        QTest::newRow("interfaces") << "TERMINAL_IFACES" << QVariant("eth0") << true;
        QTest::newRow("payloads") << "PAYLOADS_AUDIO" << QVariant("PCMA") << true;
        QTest::newRow("other column") << "HOST_ID" << QVariant(1) << false;
        QTest::newRow("lower case") << "log_level" << QVariant(1) << false;
        QTest::newRow("injection") << "LOG_LEVEL) values(1, 1) matching(host_id) --" << QVariant(1) << false;
    }
    void elementSetting()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QString error;
        QCOMPARE(m_db->dbSetElementSetting(m_terminal, column, value, error), accepted);
        if (accepted) {
            QVERIFY(error.isEmpty());
            // The fetched variable named value hides the helper, hence "this->". Comparing as text
            // lets one check serve numbers and strings, for example 3 and "3".
            QCOMPARE(this->value(QStringLiteral("select %1 from tb_se_settings where host_id=?").arg(column), {m_terminal})
                         .toString(),
                     value.toString());
        } else {
            QVERIFY(error.contains(ZURVDatabase::errInternal));
            // The empty log shows that a refused name is turned away before a statement is logged.
            QVERIFY(log().isEmpty());
        }
    }

    void voiceFiles()
    {
        QTemporaryDir tmp;
        QFile sound(tmp.filePath("bell.wav"));
        QVERIFY(sound.open(QIODevice::WriteOnly));
        // The length is given because a plain C string would end at the zero byte after RIFF. The
        // 12 bytes include control characters, so a member that treated the content as text would
        // be noticed.
        const QByteArray bytes("RIFF\0\1\2\3WAVE", 12);
        sound.write(bytes);
        // Closing writes out buffered bytes; the member gets a file name and reads the file by
        // itself.
        sound.close();

        QString error;
        const int file = m_db->dbAddVoiceFile(sound.fileName(), "Bell", error);
        QVERIFY2(file > 0, qPrintable(error));
        // The file name is stored without its folder, although the full path was passed.
        QCOMPARE(value("select vc_file_name from tb_voice_files where vc_file_id=?", {file}).toString(),
                 QStringLiteral("bell.wav"));
        QCOMPARE(m_db->dbAddVoiceFile(tmp.filePath("missing.wav"), "x", error), -1);
        QVERIFY(!error.isEmpty());

        const QString path = m_db->dbExtractVoiceFile(file, tmp.path(), true, error);
        // For file 5 in /tmp/x the path looks like /tmp/x/voice_5_AbC123.tmp, with six varying
        // characters. The folder is escaped because it may contain characters with a meaning in a
        // regular expression.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1/voice_%2_[^/]{6}\\.tmp$")
                                        .arg(QRegularExpression::escape(tmp.path()))
                                        .arg(file))
                     .match(path)
                     .hasMatch(),
                 qPrintable(path));
        QFile extracted(path);
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), bytes);

        // An id without a file: nothing when empty ones are skipped, else an empty file.
        const QString skipped = m_db->dbExtractVoiceFile(99999, tmp.path(), true, error);
        // A null path with an empty error text means "nothing to extract". The missing folder
        // below also gives a null path, but with a text, so a caller needs both to tell them
        // apart.
        QVERIFY(skipped.isNull());
        QVERIFY(error.isEmpty());
        const QString empty = m_db->dbExtractVoiceFile(99999, tmp.path(), false, error);
        QVERIFY(!empty.isNull());
        // Without skipping, the caller gets a real path to a file of size 0.
        QCOMPARE(QFileInfo(empty).size(), 0);
        QVERIFY(m_db->dbExtractVoiceFile(file, tmp.filePath("no/such/dir"), false, error).isNull());
        QVERIFY(!error.isEmpty());

        // Voice versions: a new one, a replaced one, and the procedure's own refusals passed on.
        const int version = m_db->dbSaveVoiceConf(-1, QStringLiteral("1=%1").arg(file), "First", error);
        QVERIFY2(version > 0, qPrintable(error));
        // The version -1 is sent as NULL and asks for a new version. The list pairs a number with
        // a file id, separated by commas: for file 5 the second call below sends "1=5,2=5".
        QVERIFY(log().join('\n').contains("save_voice_conf(NULL, "));
        // A replacement is a new version in place of the old one.
        const int replaced = m_db->dbSaveVoiceConf(version, QStringLiteral("1=%1,2=%1").arg(file), "Second", error);
        QVERIFY(replaced > version);
        // The old version was replaced just above, so naming it again is refused with -1.
        QCOMPARE(m_db->dbSaveVoiceConf(version, QStringLiteral("1=%1").arg(file), "Third", error), -1);
        QCOMPARE(m_db->dbSaveVoiceConf(-1, "not a list", "Bad", error), -2);
        // The refusals -1 and -2 leave the text empty here, so the caller has to look at the
        // number.
        QVERIFY(error.isEmpty());
        QVERIFY(noOpenTransaction());
    }

    void presetsRecordsAndResources()
    {
        QString error;
        // A new preset is asked for with 0, where other members take -1. A positive id changes
        // that preset and comes back unchanged.
        const int preset = m_db->dbSaveTrainerPreset(0, "Morning", "data", 1, error);
        QVERIFY2(preset > 0, qPrintable(error));
        QCOMPARE(m_db->dbSaveTrainerPreset(preset, "Evening", "data2", 1, error), preset);
        QCOMPARE(m_db->dbDeleteTrainerPreset(preset, error), preset);
        QCOMPARE(m_db->dbDeleteTrainerPreset(preset, error), -2);
        QVERIFY(error.startsWith(ZURVDatabase::errInternal));

        // The outcome is judged by the error text and by the row count below. The quotes and the
        // bar in the message must be stored literally.
        m_db->dbLogAction(m_terminal, "309|changed 'x'", error);
        QVERIFY(error.isEmpty());
        QCOMPARE(value("select count(*) from tb_sys_monitoring_log where se_id=? and status=0 and re_id is null"
                       " and description=?",
                       {m_terminal, "309|changed 'x'"})
                     .toInt(),
                 1);

        // The host -1 is sent as NULL, so the resource is created without naming a terminal.
        const int res = m_db->dbCreateResource("Tower", -1, "10.2.2.2", 1, "d", "sip1", "77", error);
        QVERIFY2(res > 0, qPrintable(error));
        QVERIFY(error.isEmpty());
        QVERIFY(log().join('\n').contains("int_create_resource('Tower',NULL,"));
        // The name is already taken, which gives -1 although the last argument differs from the
        // first call.
        QCOMPARE(m_db->dbCreateResource("Tower", m_terminal, "10.2.2.2", 1, "d", "sip1", "78", error), -1);
        // Here the name is new but the remaining values repeat those of the first resource, which
        // gives -2. The text is then just that resource's name, without the usual error prefix.
        QCOMPARE(m_db->dbCreateResource("Mast", m_terminal, "10.2.2.2", 1, "d", "sip1", "77", error), -2);
        QCOMPARE(error, QStringLiteral("Tower"));
        QVERIFY(noOpenTransaction());
    }

    // ---- alarms, emergency menus, gateway resources and terminal data -------------------------

    void alarms()
    {
        // The extra blanks must shrink to "Fire at %3" in the record. The %3 must survive, so
        // building the record may not treat the name as a template with placeholders.
        QVERIFY(run("insert into tb_alarms (alarm_id, alarm_name, signal_duration, signal_fileid, voice_fileid,"
                    " voice_selfplay, button_color) values (9, '  Fire   at %3  ', 30, 1, 2, 1, '#ff0000')"));
        // Leaves the other columns unset: the record shows 0 for missing numbers and an empty
        // field for the missing colour.
        QVERIFY(run("insert into tb_alarms (alarm_id, alarm_name) values (10, 'Flood')"));
        QString error;
        QCOMPARE(m_db->dbGetAlarmIds(error), (QVector<int>{9, 10}));
        // The id 0 asks for all alarms and is sent as NULL, while 10 below selects one. The fields
        // are id, name, duration, signal file, colour, voice file and self-play, so the colour
        // stands between the two file ids.
        QCOMPARE(m_db->dbGetAlarms(0, error), (QStringList{"9|Fire at %3|30|1|#ff0000|2|1", "10|Flood|0|0||0|0"}));
        QVERIFY(log().join('\n').contains("get_alarms(NULL)"));
        QCOMPARE(m_db->dbGetAlarms(10, error), QStringList{"10|Flood|0|0||0|0"});
        QVERIFY(error.isEmpty());
    }

    void emergencyMenu()
    {
        QString error;
        // Starts with an entry so that the check below shows that the member clears the list
        // before filling it.
        QVector<int> buttons{99};
        // No menu at all: a row without a scenario.
        QCOMPARE(m_db->dbGetEmergencyMenuContents(m_terminal, buttons, error), QStringList{"0|||"});
        QVERIFY(buttons.isEmpty());

        const int menu = value("select menu_id from emerg_add_menu('Own')").toInt();
        // Cyrillic names check that the text is turned into UTF-8 before it is encoded. The empty
        // scenario text must give an empty field.
        const int a = value("select scenario_id from emerg_add_scenario('Пожар', '')").toInt();
        const int b = value("select scenario_id from emerg_add_scenario('B', 'text b')").toInt();
        const int b1 = value("select button_id from emerg_add_button('One', 'sip:1')").toInt();
        const int b2 = value("select button_id from emerg_add_button('Два', 'sip:2')").toInt();
        // Belongs to no scenario, so it must not turn up in the results.
        value("select button_id from emerg_add_button('Unused', 'sip:3')");
        QVERIFY(run(QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (%1, %2, 1)").arg(menu).arg(a)));
        QVERIFY(run(QStringLiteral("insert into tb_emerg_menuscenarios (menu_id, scenario_id, prio) values (%1, %2, 2)").arg(menu).arg(b)));
        // The first scenario gets b2, the second gets b1 and then b2. The shared button lets the
        // test see whether repeats are dropped.
        QVERIFY(run(QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 1)").arg(a).arg(b2)));
        QVERIFY(run(QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 1)").arg(b).arg(b1)));
        QVERIFY(run(QStringLiteral("insert into tb_emerg_scnbuttons (scenario_id, button_id, prio) values (%1, %2, 2)").arg(b).arg(b2)));
        // The contents are looked up by terminal, so the menu has to be assigned before they are
        // read.
        QVERIFY(m_db->dbSetEmergencyMenu(m_terminal, menu, false, error));

        // Builds expected fields: UTF-8, then Base64. The Base64 alphabet has no bar or comma, so
        // a name containing one cannot split a record.
        const auto b64 = [](const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
        QCOMPARE(m_db->dbGetEmergencyMenuContents(m_terminal, buttons, error),
                 (QStringList{QStringLiteral("%1|%2||%3").arg(a).arg(b64("Пожар"), b64(QString::number(b2))),
                              QStringLiteral("%1|%2|%3|%4").arg(b).arg(b64("B"), b64("text b"),
                                                                       b64(QStringLiteral("%1,%2").arg(b1).arg(b2)))}));
        // Buttons are listed in the order they are first met: b2 from the first scenario, then b1
        // from the second, whose repeated b2 adds nothing.
        QCOMPARE(buttons, (QVector<int>{b2, b1}));
        // The request names b2 before b1, but the records come back with b1 first, so callers must
        // match them by id and not by position.
        QCOMPARE(m_db->dbGetEmergencyButtons(buttons, error),
                 (QStringList{QStringLiteral("%1|%2|%3").arg(b1).arg(b64("One"), b64("sip:1")),
                              QStringLiteral("%1|%2|%3").arg(b2).arg(b64("Два"), b64("sip:2"))}));
        QVERIFY(m_db->dbGetEmergencyButtons({}, error).isEmpty());
        QVERIFY(error.isEmpty());
    }

    // Button lists as the member splits them, from a stand-in procedure with a fixed answer.
    void emergencyButtonList()
    {
        // Replaces the procedure in this test's database file alone; the next test starts from a
        // new one. The first row adds 4 and 7, skipping the gap and the repeat, and the second
        // adds 9, skipping "x" and the known 7.
        QVERIFY(run("create or alter procedure emerg_get_menu_contents (host_id integer) returns (scenario_id integer,"
                    " scenario_name varchar(128), scenario_text blob sub_type 1, scenario_buttons varchar(1024),"
                    " result varchar(64)) as begin scenario_id = 1; scenario_buttons = '4,,7,4'; suspend;"
                    " scenario_id = 2; scenario_buttons = 'x,7,9'; suspend; end"));
        QString error;
        QVector<int> buttons;
        const QStringList records = m_db->dbGetEmergencyMenuContents(m_terminal, buttons, error);
        QCOMPARE(records.size(), 2);
        // The record keeps the button text as the procedure gave it, gap and repeat included; the
        // clean-up affects just the separate id list.
        QCOMPARE(records.first(), QStringLiteral("1|||") + QString::fromLatin1(QByteArray("4,,7,4").toBase64()));
        QCOMPARE(buttons, (QVector<int>{4, 7, 9}));
    }

    void gatewayResourcesAndCallerIds()
    {
        QVERIFY(run(QStringLiteral("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc)"
                                   " values (901, 16, %1, 5, 'LI')").arg(m_terminal)));
        // Chained arg calls fill %1 to %6 in turn, so the first row becomes 801, 901, the
        // terminal, 1, 0, 2, 'B'. Element 901 from the insert above is shared by the three
        // resources.
        const QString resource = QStringLiteral("insert into tb_norg_gw_resources (resource_id, re_id, host_id, li_number,"
                                                " li_channel, li_type, resource_desc) values (%1, 901, %2, %3, %4, %5, '%6')");
        QVERIFY(run(resource.arg(801).arg(m_terminal).arg(1).arg(0).arg(2).arg("B")));
        QVERIFY(run(resource.arg(802).arg(m_terminal).arg(0).arg(1).arg(2).arg("A")));
        QVERIFY(run(resource.arg(803).arg(m_terminal).arg(5).arg(0).arg(1).arg("C")));
        QString error;
        const QList<GatewayResource> resources = m_db->dbGetGatewayResources(m_terminal, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList got;
        for (const GatewayResource& r : resources)
            got << QStringLiteral("%1:%2").arg(r.liType).arg(r.resourceDesc);
        // The rows went in as B, A, C. Type comes first, so C with type 1 leads; within type 2 the
        // number decides before the channel, so A with number 0 precedes B, although B has the
        // lower channel.
        QCOMPARE(got, (QStringList{"1:C", "2:A", "2:B"}));

        QVERIFY(run("insert into tb_terminal_aons (aon_id, host_id, aon_name, aon_data) values (5, ?, 'Five', '555')", {m_terminal}));
        QVERIFY(run("insert into tb_terminal_aons (aon_id, host_id, aon_name, aon_data) values (2, ?, 'Two', '22')", {m_terminal}));
        const QMap<int, AonRecord> aons = m_db->dbGetTerminalAonMap(m_terminal, error);
        // Inserted as 5 and then 2. QMap keeps its keys sorted, so the order holds whatever order
        // the query returns.
        QCOMPARE(aons.keys(), (QList<int>{2, 5}));
        QCOMPARE(aons[5].aonName, QStringLiteral("Five"));
        QCOMPARE(aons[5].aonData, QStringLiteral("555"));
        QCOMPARE(aons[2].aonId, 2);
    }

    void terminalSystemConfig()
    {
        // Creates a UI configuration version first, because the member asks for the settings of a
        // terminal under such a version.
        const int version = value("select ui_conf_version from save_ui_conf('panel', 'A', '', 0, null, 0, null)").toInt();
        QVERIFY(version > 0);
        QString error;
        int systemVersion = -1;
        const QByteArray config = m_db->dbGetTerminalSystemConfig(m_terminal, uint(version), systemVersion, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A null array marks a refusal, while an empty one would still be an answer, so the check
        // is for null and not for empty.
        QVERIFY(!config.isNull());

        QVERIFY(m_db->dbGetTerminalSystemConfig(99999, uint(version), systemVersion, error).isNull());
        QCOMPARE(error, QStringLiteral("dbGetTerminalSystemConfig. Внутренняя ошибка БД. TERMINAL NOT EXIST"));
        // A refusal sets the version to 0, so no value from the earlier successful call is left
        // behind.
        QCOMPARE(systemVersion, 0);

        // A warning comes with the configuration.
        QVERIFY(run("create or alter procedure load_terminal_conf (host_id integer, ui_conf_version integer,"
                    " conf_type integer) returns (voice_version integer, system_conf_version integer,"
                    " terminal_conf_cfg blob sub_type 1, result varchar(64)) as begin system_conf_version = 42;"
                    " terminal_conf_cfg = '[Main]'; result = 'ERROR: no channels'; suspend; end"));
        // The configuration, version 42 and the warning arrive together, and the warning has no
        // member name in front. A non-empty text is therefore no proof of failure here; the null
        // array is.
        QCOMPARE(m_db->dbGetTerminalSystemConfig(m_terminal, 1, systemVersion, error), QByteArray("[Main]"));
        QCOMPARE(systemVersion, 42);
        QCOMPARE(error, QStringLiteral("ERROR: no channels"));
        // Only the upper-case word marks a warning: any other text is a refusal.
        QVERIFY(run("create or alter procedure load_terminal_conf (host_id integer, ui_conf_version integer,"
                    " conf_type integer) returns (voice_version integer, system_conf_version integer,"
                    " terminal_conf_cfg blob sub_type 1, result varchar(64)) as begin system_conf_version = 42;"
                    " terminal_conf_cfg = '[Main]'; result = 'error: no channels'; suspend; end"));
        // The row is the same except for the case of one word, yet the configuration is withheld,
        // the version goes to 0 and the text gets the member's prefix.
        QVERIFY(m_db->dbGetTerminalSystemConfig(m_terminal, 1, systemVersion, error).isNull());
        QCOMPARE(error, QStringLiteral("dbGetTerminalSystemConfig. Внутренняя ошибка БД. error: no channels"));
        QCOMPARE(systemVersion, 0);
    }

    void statsTotals()
    {
        QString error = "old";
        // Fixed start of a one-day window. The calls added below start 600 and 700 seconds after
        // it, so both lie inside.
        const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
        // Kind 0's totals over what the grouped pass returns.
        const auto totals = [&](const QVector<int>& hosts) {
            std::pair<qint64, qint64> sum;
            // Asks for kinds 0 and 1 but adds up the rows of kind 0, giving a pair of call count
            // and total duration.
            for (const StatsSummary& s : m_db->dbStatsGetSummaries(from, from.addDays(1), {0, 1}, hosts, error)) {
                if (s.flags == 0) {
                    sum.first += s.totalCount;
                    sum.second += s.totalDuration;
                }
            }
            return sum;
        };
        QCOMPARE(totals({}), (std::pair<qint64, qint64>(0, 0)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        totals({m_terminal, 7});
        // The hosts are sent as one text joined by commas without blanks: for terminal 12 the
        // logged call ends with '12,7').
        QVERIFY(log().join('\n').contains(QStringLiteral("'%1,7')").arg(m_terminal)));

        // A choice of two thousand terminals (longer than a bound text holds) still finds the
        // chosen one's calls, in the totals and per channel; another kind is not counted.
        QVERIFY(run("insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration) "
                    "values (987001, ?, -1, 0, ?, 1500)", {m_terminal, from.addSecs(600)}));
        // A call of kind 4 by the same terminal at nearly the same time. If it were counted, the
        // totals would be 2 and 2200 instead of 1 and 1500.
        QVERIFY(run("insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration) "
                    "values (987002, ?, -1, 4, ?, 700)", {m_terminal, from.addSecs(700)}));
        QVector<int> many;
        for (int id = 100000; id < 102000; ++id)
            many << id;
        // Two thousand six-digit ids with commas take about 14000 characters. The terminal goes
        // last, so a list cut short would lose just the id that has calls.
        many << m_terminal;
        QCOMPARE(totals(many), (std::pair<qint64, qint64>(1, 1500)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QVector<StatsSummary> rows = m_db->dbStatsGetSummaries(from, from.addDays(1), {0}, many, error);
        QCOMPARE(rows.size(), 1);
        // The stored channel id is itself -1, so the number cannot tell whether a row belongs to a
        // channel; hasChannel does.
        QVERIFY(rows.first().hasChannel);
        QCOMPARE(rows.first().channelId, -1);
        // The per-channel procedure takes a bound list of at most 8191 characters.
        QStringList ids{QString::number(m_terminal)};
        // One thousand ids of seven characters each, comma included, come to about 7000 and stay
        // below the limit. The procedure is called directly here, not through the member.
        for (int id = 100000; id < 101000; ++id)
            ids << QString::number(id);
        QCOMPARE(value("select total_count from stats_getsummaries_bychannel(?, ?, 0, ?)",
                       {from, from.addDays(1), ids.join(',')}).toInt(), 1);
        // Takes out the terminal, which was added last. The two thousand ids that remain have no
        // calls, so a total of 0 shows that the list really filters.
        many.removeLast();
        QCOMPARE(totals(many).first, qint64(0));
        QVERIFY(run("delete from tb_terminal_talk_statistic where id in (987001, 987002)"));

        // A failed statement names the member.
        QVERIFY(run("create or alter procedure stats_getsummaries_bykind (a integer) returns (flags integer,"
                    " total_count integer) as begin suspend; end"));
        // The replaced procedure has a different parameter list, so the member's statement fails
        // in the database, and the text must begin with the member's name.
        m_db->dbStatsGetSummaries(from, from.addDays(1), {0}, {}, error);
        QVERIFY(error.startsWith("dbStatsGetSummaries. " + ZURVDatabase::errQueryExec));
    }
};

ZEDI_TEST_OWN_MAIN(tst_controldb_procedures)
{
    QCoreApplication app(argc, argv);
    TestControlDbProcedures embedded(false);
    // Both runs get the same command line, so test functions named there are run in both modes.
    int status = QTest::qExec(&embedded, argc, argv);
    TestControlDbProcedures server(true);
    // The results are combined bit by bit, so a failure in either run gives a non-zero exit code.
    // It is not a sum of failures: 1 and 2 give 3, but 2 and 2 give 2.
    status |= QTest::qExec(&server, argc, argv);
    return status;
}
#include "tst_controldb_procedures.moc"

/*
 * Runs a Firebird database wrapper against a real embedded database and checks its connection
 * handling, statement logging, transactions, version reading and login. The setup slot builds one
 * patched database file, and the slots after it open their own wrappers on that file. Rows changed
 * by one slot are therefore seen by the next, and Qt Test runs the slots in the order they are
 * declared. Signal spies on the wrapper capture its log lines and query start and stop signals.
 * Queries handed back as raw pointers belong to the caller, so the tests delete them.
 */
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

// The database wrapper on an embedded database restored from the built-in backup and patched.
class TestZurvDatabase : public QObject
{
    Q_OBJECT

private:
    // Holds the database file and deletes it with the directory when the test object dies. The
    // wrappers are local to their slots, so they are gone before that.
    QTemporaryDir m_dir;
    // Empty until initTestCase has run; makeDb depends on it.
    QString m_file;

    // Each call gives a separate wrapper on the same file, which lets a test play two clients
    // against each other. The caller owns it, and it is closed when the slot ends.
    std::unique_ptr<ZURVDatabase> makeDb()
    {
        return std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    }

    static QStringList logOf(QSignalSpy& spy)
    {
        // Takes the first argument of each captured signal, in emission order. The list is empty
        // when nothing was logged, so callers check the count before using first() where a missing
        // line is possible.
        QStringList lines;
        for (const auto& args : spy)
            lines << args.at(0).toString();
        return lines;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without a usable embedded
        // engine reports a skip with its reason. A failure to build the database is a real failure
        // instead.
        QString reason;
        if (!FbTest::prepareEmbedded(&reason))
            QSKIP(qPrintable(reason));
        m_file = m_dir.filePath(QStringLiteral("REZE.FDB"));
        const QString error = FbTest::makePatchedDatabase(m_file);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void distinctConnections()
    {
        auto a = makeDb();
        auto b = makeDb();
        QVERIFY(a->connectionName() != b->connectionName());
        QVERIFY(a->connectionName().startsWith("REZE_DATABASE"));
        // The prefix has 13 characters and the unique suffix 36, so a name is 49 characters long.
        QCOMPARE(a->connectionName().size(), QStringLiteral("REZE_DATABASE").size() + 36);
        QVERIFY(a->checkConnection());
        QVERIFY(b->checkConnection());
        // Qt keeps connections in a registry keyed by name. With a shared name, destroying the
        // first wrapper would take the second one's connection with it, so the second must still
        // answer a query afterwards.
        a.reset();
        QString error;
        QVERIFY(b->dbVersion(error) > 0);
        QVERIFY(error.isEmpty());
    }

    void logText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("logged");
        // Numbers go in bare and text goes in quoted, with an inner quote doubled, so the logged
        // line is valid SQL.
        QTest::newRow("int and quoted text") << "select ? from t where a=?" << QVariantList{5, "O'Neil"}
                                             << "select 5 from t where a='O''Neil'";
        // A question mark inside a literal is not a placeholder: the values 1 and 2 go to the
        // first and third marks, and the middle one stays.
        QTest::newRow("marker inside a literal") << "select ? from t where a='?' and b=?" << QVariantList{1, 2}
                                                 << "select 1 from t where a='?' and b=2";
        QTest::newRow("no values, trimmed") << "  select '?' from t  " << QVariantList{} << "select '?' from t";
        // A value wrapped by secret() is logged as the mask, while the plain value beside it stays
        // readable.
        QTest::newRow("secret") << "select * from user_login(?,?)"
                                << QVariantList{"u", ZURVDatabase::secret("pw")}
                                << "select * from user_login('u'," + ZURVDatabase::secretMask() + ")";
        QTest::newRow("null") << "update t set a=?" << QVariantList{QVariant(QVariant::String)} << "update t set a=NULL";
        // The cut counts the opening quote: 1 quote plus 249 characters are kept, then four dots
        // and the closing quote follow, 255 characters in all for a 300 character value.
        QTest::newRow("long text cut") << "select ?" << QVariantList{QString(300, 'x')}
                                       << "select '" + QString(249, 'x') + "....'";
    }
    void logText()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(QString, logged);
        auto db = makeDb();
        QVERIFY(db->checkConnection());
        QCOMPARE(db->statementLogText(sql, values), logged);
    }

    void statementsAreLogged()
    {
        auto db = makeDb();
        QSignalSpy log(db.get(), &ZURVDatabase::LogMsg);
        QSignalSpy start(db.get(), &ZURVDatabase::queryStart);
        QSignalSpy stop(db.get(), &ZURVDatabase::queryStop);
        QSqlQuery* q = db->dbExec("select str_value from db_options where option_name=?", QVariantList{"LANGUAGE"});
        QVERIFY(q);
        QVERIFY(q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("ru"));
        q->finish();
        delete q;
        QCOMPARE(start.count(), 1);
        QCOMPARE(stop.count(), 1);
        QCOMPARE(log.count(), 1);
        // A statement run through dbExec with values is logged with the prefix p, the values
        // filled in, then two spaces and a number. The dbQuery call further down uses the prefix
        // q.
        QVERIFY2(QRegularExpression("^p\\(select str_value from db_options where option_name='LANGUAGE'\\)  \\d+$")
                     .match(logOf(log).first())
                     .hasMatch(),
                 qPrintable(logOf(log).first()));

        // A statement error: null, logged with the driver's text, the connection stays open.
        log.clear();
        QVERIFY(!db->dbQuery("selec 1 from rdb$database"));
        QCOMPARE(log.count(), 1);
        QVERIFY(logOf(log).first().startsWith("q(selec 1 from rdb$database) "));
        QVERIFY(!db->lastError.text().isEmpty());
        QVERIFY(logOf(log).first().contains(db->lastError.text()));
        QVERIFY(db->db.isOpen());
        QVERIFY(db->dbPing());
    }

    void unreachableServer()
    {
        ZURVDatabase db("127.0.0.1/1", "/nonexistent/REZE.FDB", "SYSDBA", "x");
        QSignalSpy log(&db, &ZURVDatabase::LogMsg);
        QSignalSpy start(&db, &ZURVDatabase::queryStart);
        QVERIFY(!db.dbQuery("select 1 from rdb$database"));
        // The connection is checked before the statement starts, so a failed connect emits no
        // queryStart and logs one line from the check itself.
        QCOMPARE(start.count(), 0);
        QCOMPARE(log.count(), 1);
        QVERIFY(logOf(log).first().startsWith("checkConnection: "));
        QVERIFY(!logOf(log).first().contains("x'"));
    }

    void reconnectAfterLostConnection()
    {
        auto db = makeDb();
        auto killer = makeDb();
        QVERIFY(db->checkConnection());
        // Firebird's current_connection is the id of this attachment; the second wrapper needs it
        // to end exactly this one.
        QSqlQuery* q = db->dbQuery("select current_connection from rdb$database");
        QVERIFY(q && q->next());
        const qlonglong attachment = q->value(0).toLongLong();
        q->finish();
        delete q;
        QString error;
        // Deleting a row from mon$attachments makes Firebird close that attachment, which imitates
        // a dropped connection while the wrapper still believes it is open.
        QVERIFY(killer->dbExecuteInTransaction(
            QStringLiteral("delete from mon$attachments where mon$attachment_id=%1").arg(attachment), std::nullopt, error));
        QSignalSpy log(db.get(), &ZURVDatabase::LogMsg);
        // The statement that meets the lost connection is not retried: it returns null and leaves
        // the connection closed.
        QVERIFY(!db->dbQuery("select 1 from rdb$database"));
        QVERIFY(!db->db.isOpen());
        // The next statement opens the connection again.
        QVERIFY(db->dbPing());
        QVERIFY(db->db.isOpen());
        QString v;
        QVERIFY(db->dbVersion(v) > 0);
    }

    void failedStatementLeavesNoTransaction()
    {
        auto db = makeDb();
        // Starts with text in it so that the later comparison proves the call overwrites the
        // argument. The successful update at the end must empty it again.
        QString error = "stale";
        // DB_OPTIONS has OPTION_NAME as its key: a duplicate fails.
        QVERIFY(!db->dbExecuteInTransaction("insert into db_options (option_name) values (?)",
                                            QVariantList{"LANGUAGE"}, error));
        QVERIFY(!error.isEmpty());
        // The caller gets the bare driver text, without the errQueryExec prefix.
        QVERIFY(!error.startsWith(ZURVDatabase::errQueryExec));
        QCOMPARE(error, db->lastError.text());
        // A transaction still open would refuse a new one.
        QVERIFY(db->db.transaction());
        QVERIFY(db->db.rollback());
        // Assigns the column to itself, so the row is really written but later slots find the same
        // value.
        QVERIFY(db->dbExecuteInTransaction("update db_options set int_value=int_value where option_name=?",
                                           QVariantList{"LANGUAGE"}, error));
        QVERIFY(error.isEmpty());
    }

    // A commit that Firebird refuses is rolled back: its row locks go with it, so the next edit of
    // the same row works, there and back and a second time.
    void failedCommitReleasesLocks()
    {
        auto db = makeDb();
        QString error;
        // The exception must exist before the trigger that raises it, and at the end the trigger
        // is dropped first because it depends on the exception.
        QVERIFY2(db->dbExecuteInTransaction("create exception e_test_commit 'commit refused'", std::nullopt, error),
                 qPrintable(error));
        // The trigger fires on commits by any connection to this file, but the flag it reads lives
        // in the transaction that set it. Where the flag is unset the comparison with '1' is not
        // true, so other commits pass.
        QVERIFY2(db->dbExecuteInTransaction(
                     "create trigger t_test_commit on transaction commit as begin "
                     "if (rdb$get_context('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') then exception e_test_commit; end",
                     std::nullopt, error),
                 qPrintable(error));
        const QString update = QStringLiteral("update db_options set int_value=? where option_name='LANGUAGE'");
        // Round 1 writes 101, has the commit refused, then writes 1; round 2 does the same with
        // 102 and 2. The second round shows that the recovery leaves the connection fit for
        // another refused commit.
        for (int round = 1; round <= 2; ++round) {
            QVERIFY(db->dbBeginTransaction());
            QSqlQuery* q = db->dbExec(update, QVariantList{100 + round});
            QVERIFY(q);
            delete q;
            q = db->dbExec("select rdb$set_context('USER_TRANSACTION', 'REFUSE_COMMIT', '1') from rdb$database");
            // Fetching the row matters, as Firebird evaluates the select list, and so sets the
            // flag, when the row is produced.
            QVERIFY(q && q->next());
            delete q;
            QSignalSpy log(db.get(), &ZURVDatabase::LogMsg);
            QVERIFY(!db->dbCommit());
            QVERIFY2(db->lastError.text().contains("E_TEST_COMMIT"), qPrintable(db->lastError.text()));
            // Callers that read the connection's error see the same reason.
            QCOMPARE(db->db.lastError().text(), db->lastError.text());
            QVERIFY2(db->dbExecuteInTransaction(update, QVariantList{round}, error), qPrintable(error));
            QVERIFY2(logOf(log).join('\n').contains("dbCommit: rolled back"), qPrintable(logOf(log).join('\n')));
        }
        // A lock still held by the first wrapper would block this update from another connection.
        // Reading 7 back through the first wrapper shows it is not stuck in an older snapshot
        // either.
        auto other = makeDb();
        QVERIFY2(other->dbExecuteInTransaction(update, QVariantList{7}, error), qPrintable(error));
        QSqlQuery* q = db->dbQuery("select int_value from db_options where option_name='LANGUAGE'");
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toInt(), 7);
        delete q;
        QVERIFY2(db->dbExecuteInTransaction("drop trigger t_test_commit", std::nullopt, error), qPrintable(error));
        QVERIFY2(db->dbExecuteInTransaction("drop exception e_test_commit", std::nullopt, error), qPrintable(error));
    }

    void version()
    {
        auto db = makeDb();
        QString error;
        const int level = db->dbVersion(error);
        QCOMPARE(level, FbTest::highestCarriedPatch());
        QVERIFY(db->dbExecuteInTransaction("update db_options set description=? where option_name=?",
                                           QVariantList{"Patch run FAILED at 5", "DB_PATCH_RELEASE"}, error));
        // A description that reports a failed run turns the level negative: level 12 would read as
        // -12. The 5 in the text plays no part.
        QCOMPARE(db->dbVersion(error), -level);
        QVERIFY(db->dbExecuteInTransaction("delete from db_options where option_name=?",
                                           QVariantList{"DB_PATCH_RELEASE"}, error));
        // A missing row gives -1 with an empty error, so this case is told apart from a query
        // failure by the error text.
        QCOMPARE(db->dbVersion(error), -1);
        QVERIFY(error.isEmpty());
        // Puts the deleted row back, so the shared file again reports its real level.
        QVERIFY(db->dbExecuteInTransaction("insert into db_options (option_name, int_value, description) values (?,?,?)",
                                           QVariantList{"DB_PATCH_RELEASE", level, "ok"}, error));
        QCOMPARE(db->dbVersion(error), level);
        QCOMPARE(db->dbLanguage(error), QStringLiteral("ru"));
    }

    void login()
    {
        auto db = makeDb();
        QSignalSpy log(db.get(), &ZURVDatabase::LogMsg);
        QString error;
        const UserLoginInfo info = db->userLogin("vivu_derudar", "vivu_derudar", "10.0.0.7", 1, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(info.userId, 1);
        QCOMPARE(info.role, 3);
        QCOMPARE(info.userName, QStringLiteral("vivu_derudar"));
        // A successful login leaves a row with the caller's address; the newest one is taken, in
        // case the user has earlier entries.
        QSqlQuery* q = db->dbQuery("select op_event, ip_address from tb_users_login where user_id=1 "
                                   "order by login_time desc rows 1");
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toInt(), 1);
        QCOMPARE(q->value(1).toString(), QStringLiteral("10.0.0.7"));
        q->finish();
        delete q;

        const UserLoginInfo bad = db->userLogin("vivu_derudar", "wrong", "10.0.0.7", 1, error);
        QCOMPARE(bad.userId, -1);
        QCOMPARE(bad.role, -1);
        QVERIFY(bad.userName.isEmpty());
        QCOMPARE(error, QStringLiteral("userLogin. Внутренняя ошибка БД. FAIL"));

        // Computed here to search the log for it, since the digest must stay out of the log just
        // like the password.
        const QString digest = ZURVDatabase::userPasswordDigest("vivu_derudar", "vivu_derudar");
        QCOMPARE(digest.size(), 56);
        const QString all = logOf(log).join('\n');
        QVERIFY(all.contains("user_login('vivu_derudar'," + ZURVDatabase::secretMask() + ",'10.0.0.7',1)"));
        // Name and password are the same text here, so searching for the password alone would hit
        // the name. The adjacent pair would appear only if the password were logged in clear.
        QVERIFY(!all.contains("'vivu_derudar','vivu_derudar'"));
        QVERIFY(!all.contains("wrong"));
        QVERIFY(!all.contains(digest));
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a source file
// needs its generated code compiled in that same file.
ZEDI_TEST_GUILESS_MAIN(TestZurvDatabase)
#include "tst_zurvdatabase.moc"

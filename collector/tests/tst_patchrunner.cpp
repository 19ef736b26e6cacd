// The patch runner with a test patch set (patches 254 to 256 and a language patch "xx") on a
// database restored from the built-in backup, which stands at level 253.
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

// Each case restores the built-in backup into a file of its own in m_dir, so the patches run by
// one case leave the other's database untouched and the cases can run in either order.
class TestPatchRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void splitStatements_data();
    void splitStatements();
    void failedPatchStopsAndResumes();
    void languagePatchIgnoresErrors();

private:
    QString textOf(CZURVDatabase& db, int id);
    QTemporaryDir m_dir;
};

void TestPatchRunner::initTestCase()
{
    // A skip raised here skips the other test functions of the class as well, so a machine without
    // the embedded engine reports skipped cases instead of failed ones.
    QString reason;
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
}

void TestPatchRunner::splitStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements");
    // A caret ends a statement when a line feed, CRLF, a blank or the end of the text follows it.
    // Text after the last caret is a statement too, blank pieces are dropped, and white space
    // around a statement is trimmed.
    QTest::newRow("caret and line feed") << "a^\nb^\n" << QStringList{"a", "b"};
    QTest::newRow("caret and CRLF, blank lines") << "a^\r\n\r\n  b^\r\n" << QStringList{"a", "b"};
    QTest::newRow("caret and blank") << "a^ b" << QStringList{"a", "b"};
    QTest::newRow("caret at the very end") << "a^\nb^" << QStringList{"a", "b"};
    QTest::newRow("caret before a letter stays") << "x = 'p^q'^\n" << QStringList{"x = 'p^q'"};
    QTest::newRow("caret before a tab stays") << "a^\tb" << QStringList{"a^\tb"};
    QTest::newRow("no statement") << "  \n^\n \n" << QStringList{};
    QTest::newRow("last statement without caret") << "a^\nb" << QStringList{"a", "b"};
}

void TestPatchRunner::splitStatements()
{
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    QCOMPARE(CZURVDatabase::splitPatchStatements(text), statements);
}

// Answers an empty text when the row is absent or the query fails, and a marker text when no
// transaction starts. A comparison with QString() therefore means "row not there" and cannot pass
// by way of a failed start.
QString TestPatchRunner::textOf(CZURVDatabase& db, int id)
{
    // The braces build a list holding one value, the id; with round brackets it would be a list of
    // id empty values.
    QVector<QVariant> binds{id};
    QString text;
    if (!db.tr_st())
        return QStringLiteral("<no transaction>");
    QSqlQuery* query = db.execQuery(QStringLiteral("select s from t_text where id = ?"), &binds);
    if (query && query->next())
        text = query->value(0).toString();
    // The query belongs to the caller and is released before the commit, so that no open cursor is
    // left on the transaction.
    delete query;
    db.tr_co();
    return text;
}

void TestPatchRunner::failedPatchStopsAndResumes()
{
    QCOMPARE(FbTest::highestCarriedPatch(), 256);
    const QString file = m_dir.filePath(QStringLiteral("runner.fdb"));
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    QCOMPARE(db.getPatchRelease(), 253);

    // Patch 255 fails on its third statement: T_GATE does not exist yet.
    log.clear();
    db.checkPatches();
    QVERIFY2(log.contains("DB: Info: trying to patch database from 253 to 256"), qPrintable(log.lines.join('\n')));
    QVERIFY(log.contains("DB: Patch 254 successfully applied"));
    QVERIFY(log.contains("DB: Sql 3 - failed [patch 255 - interrupted]"));
    QVERIFY(log.contains("DB: Error while making patch 255 - exit incomplete"));
    QVERIFY(!log.lines.filter("Start patch 256").size());
    // The level names the last patch that ran to its end: 254 succeeded and 255 broke off, so the
    // next run has to start with 255 again.
    QCOMPARE(db.getPatchRelease(), 254);
    QCOMPARE(textOf(db, 1), QStringLiteral("a^b"));
    QCOMPARE(textOf(db, 2), QStringLiteral("second")); // earlier statements of the failed patch stay
    QCOMPARE(textOf(db, 3), QString());
    {
        QVERIFY(db.tr_st());
        QSqlQuery* q = db.execQuery(QStringLiteral("select description from db_options where option_name = 'DB_PATCH_RELEASE'"));
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("Patch 255 failed on 3 change"));
        delete q;
        QVERIFY(db.tr_co());
    }

    // Once the gate exists the next run retries 255 from its first statement; re-creating
    // T_TEXT fails with "already exists", which is ignored.
    QVERIFY(db.tr_st());
    QVERIFY(db.execStatement(QStringLiteral("create table t_gate (id integer)"), nullptr));
    QVERIFY(db.tr_co());
    log.clear();
    db.checkPatches();
    QVERIFY2(log.contains("DB: Info: trying to patch database from 254 to 256"), qPrintable(log.lines.join('\n')));
    const int ignored = log.indexOf("DB: Error IGNORED");
    // Greater than 0, not just found: the next check reads the line before it, which carries the
    // database's own message.
    QVERIFY(ignored > 0);
    QVERIFY(log.lines.at(ignored - 1).contains("already exists"));
    QVERIFY(log.contains("DB: Patch 255 successfully applied"));
    QVERIFY(log.contains("DB: Patch 256 successfully applied"));
    QCOMPARE(db.getPatchRelease(), 256);
    QCOMPARE(textOf(db, 3), QStringLiteral("after gate"));
    QCOMPARE(textOf(db, 4), QStringLiteral("x^y"));
    QCOMPARE(textOf(db, 5), QStringLiteral("last")); // the caret at the very end closes it
    {
        QVERIFY(db.tr_st());
        QSqlQuery* q = db.execQuery(QStringLiteral("select description from db_options where option_name = 'DB_PATCH_RELEASE'"));
        QVERIFY(q && q->next());
        QCOMPARE(q->value(0).toString(), QStringLiteral("Successfully patched with 2 changes"));
        delete q;
        QVERIFY(db.tr_co());
    }

    log.clear();
    db.checkPatches();
    QVERIFY(log.contains("DB: Info: database patch is correct [256]"));
    // The same index serves both lists, as levels holds the level of the line at that place in
    // lines.
    QCOMPARE(log.levels.at(log.indexOf("DB: Info: database patch is correct [256]")), 1);
    QVERIFY(log.lines.filter("Running sql").isEmpty());
}

void TestPatchRunner::languagePatchIgnoresErrors()
{
    const QString file = m_dir.filePath(QStringLiteral("language.fdb"));
    const QString error = FbTest::restoreBuiltIn(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CZURVDatabase db(QString(), file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("REZE_DATABASE"));
    FbTest::LogCollector log(&db);
    QVERIFY(db.open());
    QVERIFY(db.tr_st());
    // The numbered patches do not run in this case, so the table that the language patch writes
    // to, and from which row 6 is read below, is made by hand.
    QVERIFY(db.execStatement(QStringLiteral("create table t_text (id integer not null primary key, s varchar(40))"), nullptr));
    QVERIFY(db.tr_co());

    QSignalSpy changed(&db, &CZURVDatabase::DBOptionsChange);
    log.clear();
    // Saving the option is all it takes to start the language patch; checkPatches() is not called
    // in this case.
    db.saveDBOption(QStringLiteral("LANGUAGE"), QStringLiteral("xx"), QStringLiteral("string"));
    QCOMPARE(changed.count(), 1);
    // Size and compression are read from the resource itself, so that editing the patch text or
    // building with other resource settings does not break the expected line.
    QVERIFY2(log.contains("DB: Start patch 2 [size=" + QString::number(QResource(":/patches/patch_lang_xx.sql").size())
                          + ", compressed=" + (QResource(":/patches/patch_lang_xx.sql").compressionAlgorithm() == QResource::NoCompression ? "no" : "yes") + "]->"),
             qPrintable(log.lines.join('\n')));
    QVERIFY(log.contains("DB: Error IGNORED"));
    QVERIFY(log.contains("DB: Patch 2 successfully applied"));
    QCOMPARE(textOf(db, 6), QStringLiteral("language"));
    QCOMPARE(db.getPatchRelease(), 253); // a language patch leaves the level alone

    // A code without a language patch is stored and runs nothing.
    log.clear();
    db.saveDBOption(QStringLiteral("LANGUAGE"), QStringLiteral("de"), QStringLiteral("string"));
    QVERIFY(log.lines.filter("Start patch").isEmpty());
    QString language;
    QVERIFY(db.getStrOption(QStringLiteral("LANGUAGE"), &language));
    QCOMPARE(language, QStringLiteral("de"));
}

ZEDI_TEST_GUILESS_MAIN(TestPatchRunner)
#include "tst_patchrunner.moc"

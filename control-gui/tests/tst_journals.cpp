// The journal models on embedded Firebird: filter cases per model against a few thousand fixture
// rows, the 1000-row cap, failed queries, and the cell rules over literal rows of a given query.
#include "alarmssqlquerymodel.h"
#include "appstate.h"
#include "eventlanguagedictionary.h"
#include "eventlogsqlquerymodel.h"
#include "fbtestsupport.h"
#include "loginssqlquerymodel.h"
#include "opssqlquerymodel.h"
#include "statisticscene.h"
#include "statistichistogram.h"
#include "statisticssqlquerymodel.h"
#include "histogramrectitem.h"
#include "statssqlquerymodel.h"
#include "textformat.h"
#include "zurvdatabase.h"

#include <QApplication>
#include <QBrush>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

namespace {

// Minute 0 of the fixture: the insert statements below write this moment as the literal 2026-03-01
// 00:00:00, so the two must change together. Expected dates in the tests are counted from here,
// for example minute 100 is 01:40 of the same day.
const QDateTime Base(QDate(2026, 3, 1), QTime(0, 0));

// Events every minute from Base: status i mod 5, element 500 (type 900) or 501 (type 901).
// Calls and operator actions every minute, logins every minute.
const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Radio')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 900, 'G1')",
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (501, 901, 'R1')",
    "execute block as declare i integer = 0; begin while (i < 3000) do begin "
    "insert into tb_sys_monitoring_log (se_id, moment, status, description) values "
    "(500 + mod(:i, 2), dateadd(:i minute to timestamp '2026-03-01 00:00:00'), mod(:i, 5), 'ev ' || :i); "
    "i = i + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 2000) do begin "
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (:i, 500 + mod(:i, 2), 1, decode(mod(:i, 6), 0, 0, 1, 2, 2, 4, 3, 6, 4, 1, 9), "
    "dateadd(:i minute to timestamp '2026-03-01 00:00:00'), :i * 1000, 'b' || :i, 'a' || :i); "
    "insert into tb_terminal_operator_actions (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (:i, 500 + mod(:i, 2), 1, 160 + mod(:i, 4), "
    "dateadd(:i minute to timestamp '2026-03-01 00:00:00'), :i, 'b' || :i, 'x'); "
    "insert into tb_users_login (user_id, login_time, op_event, ip_address, invalid_data) values "
    "(mod(:i, 2), dateadd(:i minute to timestamp '2026-03-01 00:00:00'), mod(:i, 4), '10.0.0.1', 'd'); "
    "i = i + 1; end end",
};

// Turns a fixture row number into its moment, since row i was inserted i minutes after Base. So
// minutes(1990) is 33 h 10 min later, 02.03.2026 09:10:00, and a range from minutes(a) to
// minutes(b) holds b - a + 1 rows, both bounds being inclusive.
QDateTime minutes(int m)
{
    return Base.addSecs(m * 60);
}

// One filter choice for the data-driven cases, shared by three kinds of model. An invalid date
// leaves that side of the range open and an empty list means no restriction.
struct Filters
{
    QDateTime from, to;
    // The meaning depends on the test: eventFilters reads a, b, c as statuses, types and hosts,
    // callFilters reads a and b as flags and terminals and leaves c alone, and statisticsQuery
    // reads them as statuses, element types and elements.
    QVector<int> a, b, c; // status/flags, type/terminal, host
};

// Literal rows as a query text: each row a list of SQL expressions.
QString literalRows(const QList<QStringList>& rows)
{
    // rdb$database is Firebird's system table with exactly one row, so a select of constants from
    // it yields one literal row, and union all stacks them without merging equal ones. The
    // trailing %WHERE% is there because the models take a template with that placeholder; with no
    // filter set it adds no condition to the last select.
    QStringList parts;
    for (const QStringList& row : rows)
        parts << QStringLiteral("select %1 from rdb$database").arg(row.join(QLatin1Char(',')));
    return parts.join(QStringLiteral(" union all ")) + QStringLiteral(" %WHERE%");
}

// Opens the range and loads the model.
template <typename Model>
void loadAll(Model& model)
{
    // Both bounds are cleared because a model may start with a default range, as the logins model
    // does with its last month. The literal rows and the fixture lie at fixed dates, which such a
    // range would cut off depending on the day of the run. Fits only models with rangeStart and
    // rangeEnd, so the alarm and statistics models are set up by hand.
    model.rangeStart = QDateTime();
    model.rangeEnd = QDateTime();
    model.refresh();
}

// Gives callCells its expected duration texts through the application's own formatter, so those
// cases check that the cell uses this formatter with these switches, not the wording itself. The
// last switch is true here, while msecDuration passes false to formatMsecDuration.
QString formatDurationText(qint64 ms)
{
    return formatDuration(ms, true, false, false, false, true);
}

} // namespace

// Lets Filters travel in a QVariant, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand at global scope, after the struct is complete and before its first
// use in a _data slot.
Q_DECLARE_METATYPE(Filters)

class TestJournals : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the private slots through the meta-object. It runs initTestCase first and
    // cleanupTestCase last, and runs a test once per row of the slot with the same name plus
    // _data. The cases in between share one database, so a case that adds rows to a table others
    // count must take them out again.
    void initTestCase();
    void cleanupTestCase();
    void msecDuration_data();
    void msecDuration();
    void alarmJournals();

    void eventFilters_data();
    void eventFilters();
    void eventFiltersFollowObjects();
    void callFilters_data();
    void callFilters();
    void opsAndLoginFilters();
    void rowCap();
    void failedQuery();

    void eventStatuses_data();
    void eventStatuses();
    void eventCells();
    void callCells_data();
    void callCells();
    void operatorActions();
    void loginCells();

    void statisticsQuery_data();
    void statisticsQuery();
    void statisticsFailures();
    void statisticsCells();
    void histogramBars();
    void histogramScale();
    void histogramTallestBar_data();
    void histogramTallestBar();
    void histogramEmpty();

private:
    // Declared before m_db on purpose: members are destroyed in reverse order, so the connection
    // goes before the temporary folder that holds its file is removed.
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<ZURVDatabase> m_db;
    // Initialised when the test object is built, so the application object must already exist by
    // then. The models get the same metrics as the size hint checks, which is why the expected
    // widths can be computed exactly.
    QFontMetrics m_metrics{QApplication::font()};
};

// Builds the shared database once: embedded engine, patched schema in a temporary file, one
// connection, then the fixture rows. A failure here keeps the other tests from running, since they
// would have nothing to read.
void TestJournals::initTestCase()
{
    QString reason;
    // A machine without a usable embedded Firebird skips the tests with the reason instead of
    // failing them. This must come before the file is made, which already needs the engine.
    if (!FbTest::prepareEmbedded(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("journals.fdb"));
    // The helper reports by text: an empty string is success, anything else is the error shown by
    // the next check.
    const QString error = FbTest::makePatchedDatabase(m_file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db = std::make_unique<ZURVDatabase>(QString(), m_file, QStringLiteral("SYSDBA"), QString());
    // The database's log is silent unless JOURNALS_LOG is set in the environment, whatever its
    // value. Passing this as context ends the connection with the test object.
    connect(m_db.get(), &ZURVDatabase::LogMsg, this, [](const QString& line) { if (qEnvironmentVariableIsSet("JOURNALS_LOG")) qDebug().noquote() << line; });
    // Order matters: element types first, then the elements that name them, then the journal rows
    // that name the elements. On failure the message holds both the statement and the text the
    // database call returned.
    for (const QString& statement : Fixture) {
        QString text;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }
}

void TestJournals::cleanupTestCase()
{
    // Closes the connection while the temporary folder still exists. When the set-up was skipped
    // the pointer is empty and reset does nothing.
    m_db.reset();
}

// Edge cases of the duration text. Zero minutes are left out but seconds stay even when zero, so
// 3600000 ms reads as 1 hour and 0 seconds. Seconds get a leading zero only after minutes: 65000
// ms is 1 min 05 s, yet 3605300 ms is 1 h 5.3 s.
void TestJournals::msecDuration_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 сек";
    QTest::newRow("tenths") << qint64(1500) << "1.5 сек";
    // 1120 ms has the tenths digit 1, which the text drops, while the digit 5 of 1500 ms is shown.
    // The alarm path case relies on the same rule for an answer that came after 120 ms.
    QTest::newRow("tenth of 1 hidden") << qint64(1120) << "1 сек";
    QTest::newRow("minutes") << qint64(65000) << "1 мин 05 сек";
    QTest::newRow("hours") << qint64(3725000) << "1 ч 2 мин 05 сек";
    QTest::newRow("one hour") << qint64(3600000) << "1 ч 0 сек";
    QTest::newRow("hour and tenths") << qint64(3605300) << "1 ч 5.3 сек";
}

void TestJournals::msecDuration()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(formatMsecDuration(ms, true, false, false, false, false), text);
}

// Covers the two alarm models in one go, from their query text to their cells and item sizes. They
// differ from the other journals: the range members are dateFrom and dateTo, and the caps are 500
// runs and 2000 paths.
void TestJournals::alarmJournals()
{
    // 600 runs, 2100 paths of one run; one run id with a quote in it.
    const QStringList fixture = {
        "execute block as declare i integer = 0; begin while (i < 600) do begin "
        "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time, "
        "alarm_owner_host_id, alarm_owner_host_name) values ('run' || :i, :i, 'A  ' || :i, "
        "dateadd(:i minute to timestamp '2026-03-01 00:00:00'), 500, ' Host  1 '); i = i + 1; end end",
        "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name) values ('it''s', 1, 'quoted')",
        "execute block as declare i integer = 0; begin while (i < 2100) do begin "
        "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name, create_time) values "
        "('run0', 'addr' || :i, 'p' || lpad(:i, 4, '0'), timestamp '2026-03-01 10:00:00'); i = i + 1; end end",
        "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name, create_time, answer_time, "
        "confirm_time, cancel_time) values ('it''s', 'a1', 'answered', timestamp '2026-03-01 10:00:00', "
        "timestamp '2026-03-01 10:00:05.300', null, null)",
        "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name, create_time, answer_time, "
        "confirm_time) values ('it''s', 'a2', 'confirmed', timestamp '2026-03-01 10:00:00', "
        "timestamp '2026-03-01 10:00:00.120', timestamp '2026-03-01 10:01:00')",
        "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name, create_time, confirm_time, "
        "cancel_time) values ('it''s', 'a3', 'cancelled', timestamp '2026-03-01 10:00:00', "
        "timestamp '2026-03-01 10:00:30', timestamp '2026-03-01 10:02:00')",
        "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name) values ('it''s', 'a4', 'idle')",
    };
    // These rows stay in the database for the remaining cases. That is harmless to their counts,
    // because no other case here reads the two alarm tables.
    for (const QString& statement : fixture) {
        QString text;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }

    AlarmsSqlQueryModel alarms(m_db.get(), QString(), m_metrics, false);
    alarms.dateFrom = QDateTime();
    alarms.dateTo = QDateTime();
    // With both dates cleared the placeholder must vanish without leaving a bare where behind;
    // either leftover would be a syntax error in Firebird.
    QVERIFY(!alarms.buildQuery().contains(QLatin1String("%WHERE%")));
    QVERIFY(!alarms.buildQuery().contains(QLatin1String(" where ")));
    alarms.dateTo = minutes(10);
    // The doubled space after where belongs to the expected text: a condition brings its own
    // blanks on both sides. With only the end date set there must be one condition and no joining
    // word.
    QVERIFY(alarms.buildQuery().contains(QLatin1String(" where  (alarm_start_time <= '01.03.2026 00:10:00') ")));
    alarms.dateTo = QDateTime();
    QSignalSpy changed(&alarms, &AlarmsSqlQueryModel::queryChanged);
    alarms.refresh();
    QCOMPARE(changed.count(), 1);
    // The table holds 601 runs, 600 from the loop and the quoted one, so 500 shows the cap. The
    // newest run comes first: i = 599 started 599 minutes after midnight, at 09:59. The quoted run
    // has no start time and must not land on top.
    QCOMPARE(alarms.rowCount(), 500);
    QCOMPARE(alarms.columnCount(), 6);
    QCOMPARE(alarms.data(alarms.index(0, 0)).toString(), QStringLiteral("A 599"));
    QCOMPARE(alarms.data(alarms.index(0, 1)).toString(), QStringLiteral("01.03.2026 09:59:00"));
    // The cell shows the name with blanks trimmed and runs of them collapsed, while the tooltip
    // keeps the stored text. That is also why 'A  599' was expected as "A 599" above.
    QCOMPARE(alarms.data(alarms.index(0, 2)).toString(), QStringLiteral("Host 1"));
    QCOMPARE(alarms.data(alarms.index(0, 2), Qt::ToolTipRole).toString(), QStringLiteral(" Host  1 "));
    // Six columns are fetched but this one has no header text, so the model answers with an
    // invalid value, not with an empty string.
    QVERIFY(!alarms.headerData(3, Qt::Horizontal).isValid());

    AlarmPathSqlQueryModel paths(m_db.get(), QString(), m_metrics, false);
    paths.alarmRunId = QStringLiteral("run0");
    // The run id is a bound value, never part of the statement.
    QVERIFY(!paths.buildQuery().contains(QLatin1String("run0")));
    // Binding is what makes the run id with a quote work further down: written into the statement,
    // it's would end the literal early. The first check alone would also pass if the condition
    // were missing, so this one demands it.
    QVERIFY(paths.buildQuery().contains(QLatin1String("alarm_run_id = ?")));
    paths.refresh();
    // 2100 paths exist for run0, so the cap of 2000 is reached. Names are padded to four digits by
    // lpad, which makes the text order equal the number order and p0000 the first row.
    QCOMPARE(paths.rowCount(), 2000);
    QCOMPARE(paths.data(paths.index(0, 0)).toString(), QStringLiteral("p0000"));
    paths.alarmRunId = QStringLiteral("it's");
    paths.refresh();
    QCOMPARE(paths.rowCount(), 4);
    // Sorted by name: answered, cancelled, confirmed, idle.
    QCOMPARE(paths.data(paths.index(0, 2)).toString(), QStringLiteral("01.03.2026 10:00:05 (+5.3 сек)"));
    // This path was answered 0.12 s after creation, and the delay in brackets is left out, while
    // the 5.3 s of the first path are shown. Compare the hidden tenth in msecDuration_data.
    QCOMPARE(paths.data(paths.index(2, 2)).toString(), QStringLiteral("01.03.2026 10:00:00"));
    QCOMPARE(paths.data(paths.index(1, 3)).toString(), QStringLiteral("01.03.2026 10:00:30"));
    QCOMPARE(paths.data(paths.index(3, 1)).toString(), QString());
    // The colour follows the furthest state of the path. Row 1 has a confirm and a cancel time and
    // is dark grey, so cancelling outranks confirming; row 2 has an answer and a confirm time and
    // is dark green, so confirming outranks answering; row 3 has no times and stays grey.
    QCOMPARE(paths.data(paths.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(paths.data(paths.index(1, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGray));
    QCOMPARE(paths.data(paths.index(2, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::darkGreen));
    QCOMPARE(paths.data(paths.index(3, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    // run1 exists as an alarm but has no paths. The refresh must replace the four rows shown
    // before with none, not keep them.
    paths.alarmRunId = QStringLiteral("run1");
    paths.refresh();
    QCOMPARE(paths.rowCount(), 0);

    AlarmsItemDelegate delegate;
    QStyleOptionViewItem option;
    // Column 0 holds the alarm's name, no icon: as wide as the name.
    QCOMPARE(delegate.sizeHint(option, alarms.index(0, 0)).height(), 18);
    // Strictly wider than the bare text, so the name has some margin and is not cut off. The text
    // measured is the collapsed one that the cell shows.
    QVERIFY(delegate.sizeHint(option, alarms.index(0, 0)).width() > option.fontMetrics.horizontalAdvance(QStringLiteral("A 599")));
    QCOMPARE(delegate.sizeHint(option, alarms.index(0, 2)).height(), 18);
}

// Each row gives the filters, a piece the statement must contain (empty means no where at all) and
// the number of rows. Counts follow from the fixture: 100 minutes hold 20 events of each status
// and 50 of each element.
void TestJournals::eventFilters_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << Filters{} << QString() << 1000;
    // Both bounds are inclusive: minutes 100 to 199 are 100 events, from 01:40 to 03:19. With an
    // exclusive end it would be 99.
    QTest::newRow("dates") << Filters{minutes(100), minutes(199), {}, {}, {}}
                           << " where  (mlog.moment >= '01.03.2026 01:40:00')  and  (mlog.moment <= "
                              "'01.03.2026 03:19:00') " << 100;
    QTest::newRow("end only") << Filters{QDateTime(), minutes(9), {}, {}, {}}
                              << " where  (mlog.moment <= '01.03.2026 00:09:00') " << 10;
    // Statuses run through 0 to 4 in turn, so two of the five in 100 minutes make 40 rows.
    QTest::newRow("statuses") << Filters{minutes(0), minutes(99), {3, 4}, {}, {}}
                              << " and  (mlog.status in (3,4)) " << 40;
    // Choosing a type or host changes the shape of the statement: the rows are picked by a joined
    // procedure instead of a condition. Type 901 belongs to element 501, which owns the odd
    // minutes, hence 50.
    QTest::newRow("type") << Filters{minutes(0), minutes(99), {}, {901}, {}}
                          << " join int_monitoring_log_pick(1000, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = fchosen.row_key " << 50;
    QTest::newRow("hosts") << Filters{minutes(0), minutes(99), {0}, {}, {500, 501}}
                           << " (mlog.status in (0)) " << 20;
    QTest::newRow("nothing matches") << Filters{QDateTime(), QDateTime(), {}, {}, {777}}
                                     << " join int_monitoring_log_pick(1000, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = fchosen.row_key " << 0;
    // More ids than a list in the statement text may hold, and ids that begin like the chosen one.
    QVector<int> many;
    // These ids name no element of the fixture; they only make the list long. Element 501 is added
    // per row to a copy, so many itself can be lengthened further below.
    for (int id = 1000; id < 3000; ++id)
        many << id;
    QTest::newRow("2000 hosts") << Filters{minutes(0), minutes(99), {}, {}, many + QVector<int>{501}} << " join int_monitoring_log_pick(1000, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = fchosen.row_key " << 50;
    // Neither id exists, but 50 is the beginning of 500 and 501, and 501 is the beginning of 5010.
    // A list compared as text without regard to the commas would find rows here; whole ids give 0.
    QTest::newRow("hosts 50 and 5010") << Filters{minutes(0), minutes(99), {}, {}, {50, 5010}} << " join int_monitoring_log_pick(1000, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = fchosen.row_key " << 0;
    // Lengthens the list to 10001 ids, 1000 to 11000, and with 500 and 501 added to 10003. Both
    // real elements are chosen, so the 100 minutes come back in full.
    for (int id = 3000; id <= 11000; ++id)
        many << id;
    QTest::newRow("10000 hosts") << Filters{minutes(0), minutes(99), {}, {}, many + QVector<int>{500, 501}} << " join int_monitoring_log_pick(1000, ?, ?, ?, ?, '', ?, 0) fchosen on mlog.rdb$db_key = fchosen.row_key " << 100;
}

// Runs one filter choice through the event model: first the statement text, then the bound values,
// then the loaded rows. The rows are checked against the filter again, so a right count made of
// wrong rows does not pass.
void TestJournals::eventFilters()
{
    QFETCH(Filters, filters);
    QFETCH(QString, where);
    QFETCH(int, rows);
    EventLanguageDictionary dictionary(nullptr);
    EventLogSqlQueryModel model(m_db.get(), &dictionary, QString(), m_metrics, false);
    // Setting up the model loads nothing; rows appear only with refresh. The filters can therefore
    // be set one after another without a query for each.
    QCOMPARE(model.rowCount(), 0);
    model.rangeStart = filters.from;
    model.rangeEnd = filters.to;
    model.statusFilter = filters.a;
    model.typeFilter = filters.b;
    model.hostFilter = filters.c;
    const QString sql = model.buildQuery();
    QVERIFY(!sql.contains(QStringLiteral("%WHERE%")));
    if (where.isEmpty())
        QVERIFY2(!sql.contains(QStringLiteral(" where ")), qPrintable(sql));
    else
        QVERIFY2(sql.contains(where), qPrintable(sql));
    // The chosen elements' rows come from the procedure, which takes the range, the statuses and
    // both lists as bound values.
    const bool byElement = !filters.b.isEmpty() || !filters.c.isEmpty();
    // A host or type filter alone adds no where, as it works through the join. So the count is 1
    // only if a date or a status is set; the case with host 777 and no dates expects 0.
    QCOMPARE(sql.count(QStringLiteral(" where ")), filters.from.isValid() || filters.to.isValid() || !filters.a.isEmpty() ? 1 : 0);
    QVariantList values;
    model.buildQuery(&values);
    // Five values match the five question marks of the procedure call: start, end, statuses,
    // hosts, types. Without a host or type there is no call and nothing may be bound, or the
    // number of values would not fit the statement.
    QCOMPARE(values.size(), byElement ? 5 : 0);
    if (byElement) {
        QCOMPARE(values.at(0).toDateTime(), filters.from);
        QCOMPARE(values.at(1).toDateTime(), filters.to);
        // A list is bound as one comma-separated text, so n ids have n - 1 commas: 2001 hosts give
        // 2000. An empty list is an empty text with no comma, where size - 1 would be -1, hence
        // the qMax.
        QCOMPARE(values.at(3).toString().count(QLatin1Char(',')), qMax(0, filters.c.size() - 1));
        QCOMPARE(values.at(4).toString().count(QLatin1Char(',')), qMax(0, filters.b.size() - 1));
    }
    QSignalSpy changed(&model, &EventLogSqlQueryModel::queryChanged);
    model.refresh();
    // One refresh, one signal, also when no row matches. Whoever listens may count on it to learn
    // that the load is over.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.rangeFrom(), filters.from);
    QCOMPARE(model.rangeTo(), filters.to);
    // Newest first; every shown row keeps to the filter.
    for (int r = 0; r < model.rowCount(); ++r) {
        // The moment is read back from the shown text, which has whole seconds. That loses nothing
        // here because fixture moments lie on full minutes.
        const QDateTime moment = QDateTime::fromString(model.data(model.index(r, 2)).toString(),
                                                       QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        if (filters.from.isValid())
            QVERIFY(moment >= filters.from);
        if (filters.to.isValid())
            QVERIFY(moment <= filters.to);
        // The edit role gives the status number; the display role of this column gives its name
        // and could not be compared with the filter.
        if (!filters.a.isEmpty())
            QVERIFY(filters.a.contains(model.data(model.index(r, 1), Qt::EditRole).toInt()));
        // The fixture has one event a minute, so equal moments in neighbouring rows would mean
        // that the join brought the same event twice.
        if (r > 0)
            QVERIFY(model.data(model.index(r, 2)).toString() != model.data(model.index(r - 1, 2)).toString());
    }
    if (rows > 0 && filters.b == QVector<int>{901})
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("Radio"));
}

// A module's or an indicator's row belongs to the element that owns the object, whatever element
// the row itself names: the type and element filters and the shown texts follow the object.
void TestJournals::eventFiltersFollowObjects()
{
    const QStringList rows = {
        "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9101, 'Board', '')",
        "insert into tb_snmp_indicator_list (ind_type_id, name) values (9150, 'State')",
        "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (7001, 9101, 501, 0, 'left')",
        "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) values (7101, 9150, 500, 0, '1')",
        "insert into tb_sys_monitoring_log (se_id, re_id, moment, status, description) values "
        "(500, 7001, timestamp '2027-01-01 10:00:00', 1, 'module')",
        "insert into tb_sys_monitoring_log (se_id, ind_id, moment, status, description) values "
        "(501, 7101, timestamp '2027-01-01 10:00:01', 1, 'indicator')",
    };
    // The other cases count the fixture's rows: these go again whatever the outcome.
    struct Cleanup
    {
        ZURVDatabase* db;
        ~Cleanup()
        {
            QString text;
            // Rows that refer to others go first: log rows, then the indicator and the module,
            // then their types. Left behind, the two events of 2027 would be the newest in the
            // table, and rowCap would find "ev 2002" in its last row instead of "ev 2000".
            for (const char* statement : {"delete from tb_sys_monitoring_log where re_id = 7001 or ind_id = 7101",
                                          "delete from tb_snmp_indicators_value where ind_id = 7101",
                                          "delete from tb_removable_elements where re_id = 7001",
                                          "delete from tb_snmp_indicator_list where ind_type_id = 9150",
                                          "delete from tb_removable_element_types where re_type_id = 9101"})
                db->dbExecuteInTransaction(QLatin1String(statement), std::nullopt, text);
        }
    } cleanup{m_db.get()};
    for (const QString& statement : rows) {
        QString text;
        QVERIFY2(m_db->dbExecuteInTransaction(statement, std::nullopt, text), qPrintable(statement + ": " + text));
    }
    // One choice of types and hosts with the messages expected in shown order. The indicator comes
    // first where both appear, because it is one second newer and the journal lists newest first.
    struct Case { QVector<int> types, hosts; QStringList texts; };
    const QList<Case> cases = {
        {{}, {}, {"indicator", "module"}},
        {{}, {501}, {"module"}},
        {{}, {500}, {"indicator"}},
        {{901}, {}, {"module"}},
        {{900}, {}, {"indicator"}},
        {{900}, {501}, {}},
    };
    for (const Case& c : cases) {
        EventLogSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
        // The window lies in 2027, far past the last fixture event, so the model can find only the
        // two rows inserted here and the texts can be compared as a whole list.
        model.rangeStart = QDateTime(QDate(2027, 1, 1), QTime(9, 0));
        model.rangeEnd = QDateTime(QDate(2027, 1, 1), QTime(11, 0));
        model.typeFilter = c.types;
        model.hostFilter = c.hosts;
        model.refresh();
        QStringList texts;
        for (int r = 0; r < model.rowCount(); ++r)
            texts << model.data(model.index(r, 7)).toString();
        // Must hold before the next loop: once the lists are equal, texts has one entry per model
        // row and can be indexed by r.
        QCOMPARE(texts, c.texts);
        for (int r = 0; r < model.rowCount(); ++r) {
            const bool module = texts.at(r) == QLatin1String("module");
            QCOMPARE(model.data(model.index(r, 4)).toString(), module ? QStringLiteral("R1") : QStringLiteral("G1"));
            QCOMPARE(model.data(model.index(r, 3)).toString(), module ? QStringLiteral("Radio") : QStringLiteral("Gate"));
        }
    }
}

// Flags repeat every six minutes as 0, 2, 4, 6, 1, 9, and terminal 501 owns the odd minutes. In
// 120 minutes each flag value comes 20 times and each terminal has 60 calls.
void TestJournals::callFilters_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << Filters{} << QString() << 1000;
    // The calls end at minute 1999, so an open end from minute 1990 leaves 10.
    QTest::newRow("start only") << Filters{minutes(1990), QDateTime(), {}, {}, {}}
                                << " where  (stat.start_time >= '02.03.2026 09:10:00') " << 10;
    QTest::newRow("flags") << Filters{minutes(0), minutes(119), {0, 2}, {}, {}}
                           << " and  (stat.flags in (0,2)) " << 40;
    const QString terminals = " join int_terminal_journal_pick(1, 1000, ?, ?, ?, ?) fchosen on stat.rdb$db_key = fchosen.row_key ";
    QTest::newRow("terminals") << Filters{minutes(0), minutes(119), {}, {501}, {}} << terminals << 60;
    // Flag 9 stands at minutes 5, 11, 17 and so on, which are all odd, so adding terminal 501
    // takes nothing away from its 20 rows. The terminal is picked through the join and the flag
    // still appears as a condition in the text.
    QTest::newRow("radio reception on 501") << Filters{minutes(0), minutes(119), {9}, {501}, {}}
                                            << " (stat.flags in (9)) " << 20;
    // More ids than a list in the statement text may hold, and ids that begin like the chosen one.
    QVector<int> many;
    for (int id = 1000; id < 3000; ++id)
        many << id;
    QTest::newRow("2000 terminals") << Filters{minutes(0), minutes(119), {}, many + QVector<int>{501}, {}} << terminals
                                    << 60;
    QTest::newRow("terminals 50 and 5010") << Filters{minutes(0), minutes(119), {}, {50, 5010}, {}} << terminals << 0;
}

// Same path as eventFilters for the call journal: filters, statement text, one refresh with one
// signal, then rows. Only the terminal is checked per row, since just one of the two fixture
// terminals is ever among the chosen ids.
void TestJournals::callFilters()
{
    QFETCH(Filters, filters);
    QFETCH(QString, where);
    QFETCH(int, rows);
    StatsSqlQueryModel model(m_db.get(), QString(), m_metrics, false);
    model.rangeStart = filters.from;
    model.rangeEnd = filters.to;
    model.flagsFilter = filters.a;
    model.terminalFilter = filters.b;
    const QString sql = model.buildQuery();
    if (where.isEmpty())
        QVERIFY2(!sql.contains(QStringLiteral(" where ")), qPrintable(sql));
    else
        QVERIFY2(sql.contains(where), qPrintable(sql));
    QSignalSpy changed(&model, &StatsSqlQueryModel::queryChanged);
    model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.rowCount(model.index(0, 0)), rows); // the parent is ignored
    for (int r = 0; r < model.rowCount(); ++r) {
        if (!filters.b.isEmpty())
            QCOMPARE(model.data(model.index(r, 1)).toString(), QStringLiteral("R1"));
    }
}

// Takes the operator journal and the login journal through one filter choice each. Both are
// compared with longer pieces of the statement, so the order of the conditions and their blanks
// count.
void TestJournals::opsAndLoginFilters()
{
    OpsSqlQueryModel ops(m_db.get(), QString(), m_metrics, false);
    ops.rangeStart = minutes(0);
    ops.rangeEnd = minutes(39);
    ops.flagsFilter = {161, 163};
    ops.terminalFilter = {501};
    QVariantList values;
    // The same call returns the text and fills the values, which keeps the question marks and the
    // list in step. The first argument 2 sets this journal apart from the calls, which pass 1 to
    // the same procedure.
    const QString opsQuery = ops.buildQuery(&values);
    QVERIFY2(opsQuery.contains(QStringLiteral(
                 "int_terminal_journal_pick(2, 1000, ?, ?, ?, ?) fchosen on stat.rdb$db_key = fchosen.row_key   where  "
                 "(stat.start_time >= '01.03.2026 00:00:00')  and  "
                 "(stat.start_time <= '01.03.2026 00:39:00')  and  (stat.flags in (161,163)) ")),
             qPrintable(opsQuery));
    // The lists are bound as comma-separated text in the order start, end, flags, terminals. Range
    // and flags also appear in the where text, so both the pick and the outer select are limited
    // by them.
    QCOMPARE(values, (QVariantList{minutes(0), minutes(39), QStringLiteral("161,163"), QStringLiteral("501")}));
    ops.refresh();
    // Odd minutes carry the flags 161 and 163 and belong to terminal 501, so both filters choose
    // the same 20 of the 40 rows. The newest is minute 39, and 39 mod 4 is 3, which makes it flag
    // 163.
    QCOMPARE(ops.rowCount(), 20);
    QCOMPARE(ops.data(ops.index(0, 0)).toString(), QStringLiteral("Назначен РП на прием"));

    LoginsSqlQueryModel logins(m_db.get(), QString(), m_metrics, false);
    // The default range is about a month back from now. secsTo runs from the end to the start and
    // is therefore negative; 28 days is the shortest month, and the 5 seconds allow for the two
    // bounds being taken at slightly different times.
    QVERIFY(logins.rangeTo().secsTo(logins.rangeFrom()) <= -28 * 86400 + 5);
    logins.rangeStart = minutes(10);
    logins.rangeEnd = minutes(19);
    QVERIFY(logins.buildQuery().contains(QStringLiteral(
        " where  (ulog.login_time >= '01.03.2026 00:10:00')  and  (ulog.login_time <= '01.03.2026 00:19:00') ")));
    logins.refresh();
    QCOMPARE(logins.rowCount(), 10);
    QCOMPARE(logins.data(logins.index(0, 1)).toString(), QStringLiteral("01.03.2026 00:19:00"));
    QCOMPARE(logins.data(logins.index(0, 2)).toString(), QStringLiteral("vivu_derudar"));
    // Clearing the dates opens the range. All 2000 logins match then, so the count below is the
    // cap and not the number of matches.
    logins.rangeStart = QDateTime();
    logins.rangeEnd = QDateTime();
    QVERIFY(!logins.buildQuery().contains(QStringLiteral(" where ")));
    logins.refresh();
    QCOMPARE(logins.rowCount(), 1000);
}

// Checks the limit of 1000 rows from both sides: more matches than that must be cut, and exactly
// 1000 must come through whole. A limit off by one would show in the last row.
void TestJournals::rowCap()
{
    // A caller's own text without a cap still yields at most 1000 rows.
    const QString uncapped = QStringLiteral(
        "select mlog.log_id,mlog.status,mlog.moment,'t','d','ot','od',mlog.description,cast(null as integer) "
        "from tb_sys_monitoring_log mlog %WHERE% order by mlog.moment desc");
    EventLogSqlQueryModel events(m_db.get(), nullptr, uncapped, m_metrics, false);
    loadAll(events);
    QCOMPARE(events.rowCount(), 1000);
    // The newest event is number 2999, so row 999 is 2999 - 999 = 2000. This also shows that the
    // cap cuts the oldest events and not the newest.
    QCOMPARE(events.data(events.index(999, 7)).toString(), QStringLiteral("ev 2000"));
    StatsSqlQueryModel calls(m_db.get(),
                             QStringLiteral("select flags, '', button_name, start_time, duration, call_address from "
                                            "tb_terminal_talk_statistic %WHERE%"),
                             m_metrics, false);
    loadAll(calls);
    QCOMPARE(calls.rowCount(), 1000);
    // Exactly 1000 matching rows fill the table exactly.
    EventLogSqlQueryModel exact(m_db.get(), nullptr, QString(), m_metrics, false);
    // Events 2000 to 2999 are exactly 1000. The last row must be minute 2000, which is 33 h 20 min
    // after Base, 02.03.2026 09:20:00.
    exact.rangeStart = minutes(2000);
    exact.rangeEnd = QDateTime();
    exact.refresh();
    QCOMPARE(exact.rowCount(), 1000);
    QCOMPARE(exact.data(exact.index(999, 2)).toString(), QStringLiteral("02.03.2026 09:20:00"));
}

// A query that fails must look like an empty result to the outside: no rows, one signal, no valid
// cell. The first model shows that the database itself answers, so the empty results after it come
// from the broken text.
void TestJournals::failedQuery()
{
    EventLogSqlQueryModel events(m_db.get(), nullptr, QString(), m_metrics, false);
    events.rangeStart = QDateTime();
    events.rangeEnd = QDateTime();
    events.refresh();
    QCOMPARE(events.rowCount(), 1000);

    // The same model over a broken text: the earlier rows are gone and the signal still comes.
    const QString broken = QStringLiteral("select nothing from no_such_table %WHERE%");
    EventLogSqlQueryModel e2(m_db.get(), nullptr, broken, m_metrics, false);
    StatsSqlQueryModel s2(m_db.get(), broken, m_metrics, false);
    OpsSqlQueryModel o2(m_db.get(), broken, m_metrics, false);
    LoginsSqlQueryModel l2(m_db.get(), broken, m_metrics, false);
    QSignalSpy se(&e2, &EventLogSqlQueryModel::queryChanged);
    QSignalSpy ss(&s2, &StatsSqlQueryModel::queryChanged);
    QSignalSpy so(&o2, &OpsSqlQueryModel::queryChanged);
    QSignalSpy sl(&l2, &LoginsSqlQueryModel::queryChanged);
    // A view follows the model by its reset and not by queryChanged, so the reset has to come on
    // failure too, and only once.
    QSignalSpy reset(&e2, &QAbstractItemModel::modelReset);
    e2.refresh();
    s2.refresh();
    o2.refresh();
    l2.refresh();
    QCOMPARE(se.count(), 1);
    QCOMPARE(ss.count(), 1);
    QCOMPARE(so.count(), 1);
    QCOMPARE(sl.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(e2.rowCount() + s2.rowCount() + o2.rowCount() + l2.rowCount(), 0);
    // With no rows, index gives an invalid index, and data must answer that with an invalid value
    // instead of reaching into the row store.
    QVERIFY(!e2.data(e2.index(0, 0)).isValid());
}

// Pairs each status with its text, icon and row colour. Text and colour are known for 0 to 4; 5
// falls back to the debug icon, while 8 and 11 get an icon numbered with three digits, as in
// usage/008. These last ones have no text and keep the plain background.
void TestJournals::eventStatuses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("background");
    // Read from the palette because the plain background depends on the style in use; a fixed
    // white would fail under a dark one.
    const QColor base = QApplication::palette().color(QPalette::Current, QPalette::Base);
    QTest::newRow("info") << 0 << "Информация" << "success" << base;
    QTest::newRow("warning") << 1 << "Предупреждение" << "warning" << QColor(Qt::yellow).lighter(190);
    QTest::newRow("pre-alarm") << 2 << "Предаварийное состояние" << "alarm" << QColor(255, 128, 64).lighter(190);
    QTest::newRow("alarm") << 3 << "Авария" << "error" << QColor(Qt::red).lighter(190);
    QTest::newRow("unknown") << 4 << "Неизвестное состояние" << "emergency" << QColor(Qt::red).lighter(170);
    QTest::newRow("usage 8") << 8 << "" << "usage/008" << base;
    QTest::newRow("usage 11") << 11 << "" << "usage/011" << base;
    QTest::newRow("above 4") << 5 << "" << "debug" << base;
    // 0x103 is 259, whose low byte is 3, so it is shown just as status 3.
    QTest::newRow("high byte ignored") << 0x103 << "Авария" << "error" << QColor(Qt::red).lighter(190);
}

void TestJournals::eventStatuses()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QColor, background);
    // The nine columns follow the model's own query: id, status, moment, type, element, object
    // type, object, message, and a hidden last one. The casts give the id and the null the types
    // that a bare literal would not have.
    const QString sql = literalRows({{"cast(1 as bigint)", QString::number(status), "timestamp '2026-01-02 03:04:05'",
                                      "'T'", "'D'", "'ot'", "'od'", "'msg'", "cast(null as integer)"}});
    EventLogSqlQueryModel model(m_db.get(), nullptr, sql, m_metrics, false);
    loadAll(model);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex cell = model.index(0, 1);
    QCOMPARE(model.data(cell).toString(), text);
    QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(), text);
    // Only the shown text drops the high byte. The edit role hands back the stored number, 259 for
    // the case 0x103.
    QCOMPARE(model.data(cell, Qt::EditRole).toInt(), status);
    QCOMPARE(EventLogSqlQueryModel::statusIconName(status), icon);
    const QString detail = model.data(cell, Qt::UserRole + 1).toString();
    QVERIFY(detail.contains(QStringLiteral(":/images/log/%1.png").arg(icon)));
    QVERIFY2(text.isEmpty() || detail.contains(text), qPrintable(detail));
    // The whole row is coloured, not just the status cell, so each of the eight visible columns is
    // asked.
    for (int c = 0; c < 8; ++c)
        QCOMPARE(model.data(model.index(0, c), Qt::BackgroundRole).value<QBrush>().color(), background);
    QCOMPARE(model.data(model.index(0, 4), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
}

// Three rows for the text rules of the event table: one with stray blanks and the word indicator
// as object name, one whose last column is set, one ordinary. Hidden columns, cells outside the
// table and size hints follow.
void TestJournals::eventCells()
{
    const QString sql = literalRows({
        {"cast(1 as bigint)", "0", "timestamp '2026-01-02 03:04:05'", "cast('Gate' as varchar(40))",
         "cast(' G   1 ' as varchar(40))", "cast(' Port ' as varchar(40))", "cast('indicator' as varchar(40))",
         "cast('a  b ' as varchar(40))", "cast(null as integer)"},
        {"cast(2 as bigint)", "0", "timestamp '2026-01-02 03:04:06'", "'Gate'", "'G1'", "'Port'", "'eth0'", "'x'",
         "500"},
        {"cast(3 as bigint)", "0", "timestamp '2026-01-02 03:04:07'", "'Gate'", "'G1'", "'Port'", "'eth0'", "'x'",
         "cast(null as integer)"},
    });
    EventLogSqlQueryModel model(m_db.get(), nullptr, sql, m_metrics, false);
    loadAll(model);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("02.01.2026 03:04:05"));
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral("G 1"));
    QCOMPARE(model.data(model.index(0, 4), Qt::ToolTipRole).toString(), QStringLiteral(" G   1 "));
    // The word is a filler and not a name, so only the object type remains, trimmed. The third row
    // shows the usual form, type and name with three blanks between.
    QCOMPARE(model.data(model.index(0, 6)).toString(), QStringLiteral("Port")); // "indicator" dropped
    QCOMPARE(model.data(model.index(0, 7)).toString(), QStringLiteral("a  b ")); // plain text unchanged
    // The last column of this row is 500 and not null, which marks an event of the element as a
    // whole. The object columns stay empty although the row carries Port and eth0.
    QCOMPARE(model.data(model.index(1, 5)).toString(), QString()); // whole element: no object
    QCOMPARE(model.data(model.index(1, 6)).toString(), QString());
    QCOMPARE(model.data(model.index(2, 6)).toString(), QStringLiteral("Port   eth0"));
    // Hidden column 8 and outside cells.
    QVERIFY(!model.headerData(8, Qt::Horizontal).isValid());
    QCOMPARE(model.headerData(7, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Содержание сообщения"));
    QVERIFY(!model.headerData(1, Qt::Vertical).isValid());
    QVERIFY(!model.data(model.index(3, 0)).isValid());
    // A table has no children, so a valid parent must give 0 here. The call journal differs: there
    // callFilters expects the parent to be ignored.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    const QSize hint = model.data(model.index(0, 1), Qt::SizeHintRole).toSize();
    QCOMPARE(hint.width(), m_metrics.boundingRect(QStringLiteral("Информация")).width() + 32);
    QCOMPARE(hint.height(), m_metrics.height());
}

// The stored duration doubles as an end code when it lies close to the largest 32-bit integer,
// 2147483647. A value 16 below it reads as no answer, 1 below as rejected, and the maximum itself
// as nothing. 2147482648 lies 999 below and is still a time.
void TestJournals::callCells_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QColor>("background");
    const QColor base = QApplication::palette().color(QPalette::Current, QPalette::Base);
    QTest::newRow("outgoing") << 0 << qint64(0) << "Исходящий вызов ГГС" << ":/images/stats/call_outgoing.png" << "-"
                              << base;
    QTest::newRow("missed") << 2 << qint64(2147483631) << "Входящий вызов ГГС, нет ответа"
                            << ":/images/stats/missed/call_incoming.png" << "нет ответа" << QColor(250, 241, 241);
    QTest::newRow("rejected") << 0 << qint64(2147483646) << "Исходящий вызов ГГС, отклонён"
                              << ":/images/stats/rejected/call_outgoing.png" << "отклонён" << QColor(245, 244, 233);
    QTest::newRow("end code 0") << 0 << qint64(2147483647) << "Исходящий вызов ГГС"
                                << ":/images/stats/call_outgoing.png" << "" << base;
    QTest::newRow("indirect incoming") << 6 << qint64(1500) << "Входящий косвенный  вызов ГГС"
                                       << ":/images/stats/call_incoming_indirect.png"
                                       << formatDurationText(1500) << base;
    // A radio call with an end code gets the text and the background of a missed call but keeps
    // its ordinary icon and tooltip, unlike the missed incoming call above.
    QTest::newRow("radio with end code") << 1 << qint64(2147483631) << "Передача по радио"
                                         << ":/images/stats/radio_outgoing.png" << "нет ответа" << QColor(250, 241, 241);
    QTest::newRow("radio reception") << 9 << qint64(500) << "Прием по радио" << ":/images/stats/radio_incoming.png"
                                     << formatDurationText(500) << base;
    QTest::newRow("still a time") << 0 << qint64(2147482648) << "Исходящий вызов ГГС"
                                  << ":/images/stats/call_outgoing.png" << formatDurationText(2147482648) << base;
}

void TestJournals::callCells()
{
    QFETCH(int, flags);
    QFETCH(qint64, duration);
    QFETCH(QString, tip);
    QFETCH(QString, icon);
    QFETCH(QString, shown);
    QFETCH(QColor, background);
    // The largest duration used, 2147483647, is just what a Firebird integer can hold, so the cast
    // fits for each row of the data.
    const QString sql = literalRows({{QString::number(flags), "'T1'", "'btn'", "timestamp '2026-01-02 03:04:05'",
                                      QStringLiteral("cast(%1 as integer)").arg(duration), "'a  b'"}});
    StatsSqlQueryModel model(m_db.get(), sql, m_metrics, false);
    loadAll(model);
    QCOMPARE(model.rowCount(), 1);
    // The first column shows an icon only: its text is empty and the meaning is in the tooltip.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString());
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), tip);
    QCOMPARE(StatsSqlQueryModel::iconPath(flags, StatsSqlQueryModel::endCode(duration)), icon);
    QCOMPARE(model.data(model.index(0, 4)).toString(), shown);
    // Only real times get the milliseconds in the tooltip, as in "(500 миллисекунд)". Zero and the
    // end codes are left out, since their number is no length of time.
    if (duration > 0 && duration <= 2147482648)
        QCOMPARE(model.data(model.index(0, 4), Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 (%2 миллисекунд)").arg(shown).arg(duration));
    for (int c = 0; c < 6; ++c)
        QCOMPARE(model.data(model.index(0, c), Qt::BackgroundRole).value<QBrush>().color(), background);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("02.01.2026 03:04:05"));
    QCOMPARE(model.data(model.index(0, 5)).toString(), QStringLiteral("a b"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Время вызова"));
}

void TestJournals::operatorActions()
{
    // An unknown action, here 170, gives a text with its number if the second argument is true and
    // an empty one if it is false. A known action such as 195 has its text even with false.
    QCOMPARE(OpsSqlQueryModel::operatorActionText(170, true), QStringLiteral("Неизвестное событие 170"));
    QCOMPARE(OpsSqlQueryModel::operatorActionText(170, false), QString());
    QCOMPARE(OpsSqlQueryModel::operatorActionText(195, false), QStringLiteral("Деактивация ПРД"));
    const QString sql = literalRows({{"170", "'T1'", "'btn'", "timestamp '2026-01-02 03:04:05'", "cast(' 5  ' as varchar(10))", "'x'"}});
    OpsSqlQueryModel model(m_db.get(), sql, m_metrics, false);
    loadAll(model);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Неизвестное событие 170"));
    // The fifth column is passed on as stored, blanks included. The value is a varchar on purpose:
    // a number could not show whether the text was trimmed.
    QCOMPARE(model.data(model.index(0, 4)).toString(), QStringLiteral(" 5  "));
    QVERIFY(!model.data(model.index(0, 1), Qt::BackgroundRole).isValid());
    QVERIFY(!model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Дополнительная информация"));
    QCOMPARE(model.data(model.index(0, 0), Qt::SizeHintRole).toSize().width(),
             m_metrics.boundingRect(QStringLiteral("Неизвестное событие 170")).width() + 56);
}

// Events 0 and 1 are ordinary, 2 is a wrong password, and 7 stands for an unknown number: it has
// no tooltip but shares the error icon. The lists below are in row order, so index r belongs to
// the same event in each.
void TestJournals::loginCells()
{
    const QString sql = literalRows({{"0", "timestamp '2026-01-02 03:04:05'", "'u'", "'r'", "'ip'", "'info'"},
                                     {"1", "timestamp '2026-01-02 03:04:06'", "'u'", "'r'", "'ip'", "'info'"},
                                     {"2", "timestamp '2026-01-02 03:04:07'", "'u'", "'r'", "'ip'", "'secret'"},
                                     {"7", "timestamp '2026-01-02 03:04:08'", "'u'", "'r'", "'ip'", "'other'"}});
    LoginsSqlQueryModel model(m_db.get(), sql, m_metrics, false);
    loadAll(model);
    QCOMPARE(model.rowCount(), 4);
    const QStringList tips = {"Завершение сеанса", "Начало сеанса", "При попытке авторизации указан неверный пароль",
                              ""};
    const QStringList icons = {"logout", "login", "loginerr", "loginerr"};
    const int events[] = {0, 1, 2, 7};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(model.data(model.index(r, 0), Qt::ToolTipRole).toString(), tips.at(r));
        QCOMPARE(LoginsSqlQueryModel::iconPath(events[r]), QStringLiteral(":/images/logins/%1.png").arg(icons.at(r)));
        // Asks whether there is a background at all: only the rows of events 2 and 7 have one, and
        // they have it in all six columns.
        for (int c = 0; c < 6; ++c)
            QCOMPARE(model.data(model.index(r, c), Qt::BackgroundRole).isValid(), r >= 2);
    }
    QCOMPARE(model.data(model.index(2, 3), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red).lighter(190));
    const qint32 savedRole = currentUserRole;
    // The role is a global which the cells consult each time they are read, so the loaded model
    // changes its answer without a refresh. Role 3 sees a notice instead of the details of events
    // 2 and 7, in the cell and the tooltip, while the login's details stay readable; role 1 sees
    // them all. The old value is put back for the cases that follow.
    currentUserRole = 3;
    QCOMPARE(model.data(model.index(2, 5)).toString(), QStringLiteral("<данные скрыты>"));
    QCOMPARE(model.data(model.index(3, 5), Qt::ToolTipRole).toString(), QStringLiteral("<данные скрыты>"));
    QCOMPARE(model.data(model.index(1, 5)).toString(), QStringLiteral("info"));
    currentUserRole = 1;
    QCOMPARE(model.data(model.index(2, 5)).toString(), QStringLiteral("secret"));
    currentUserRole = savedRole;
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("02.01.2026 03:04:05"));
}

// The period and the row limit are written into the call, while the four lists are bound. The
// expected texts are in binding order, statuses, elements, modules, types, which is not the order
// of the fields in Filters.
void TestJournals::statisticsQuery_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("lists"); // bound: statuses, elements, modules, types
    QTest::addColumn<int>("rows");
    QTest::newRow("no lists") << Filters{minutes(0), minutes(99), {}, {}, {}} << 1000
                              << "stat_get_monitoring_timesplit(1000, '01.03.2026 00:00:00', '01.03.2026 01:39:00', "
                                 "?, ?, ?, ?)" << QStringList{"", "", "", ""} << 100;
    // The list keeps the order of the choice, 3 before 2, as nothing sorts it. Each of the two
    // statuses has 20 events in 100 minutes.
    QTest::newRow("statuses in list order") << Filters{minutes(0), minutes(99), {3, 2}, {}, {}} << 1000
                                            << "'01.03.2026 01:39:00', ?" << QStringList{"3,2", "", "", ""} << 40;
    // Element and type filters must both hold: both elements are chosen but only 501 has type 901,
    // which leaves 50 of the 100 events.
    QTest::newRow("elements and types") << Filters{minutes(0), minutes(99), {}, {901}, {501, 500}} << 1000 << "?"
                                        << QStringList{"", "501,500", "", "901"} << 50;
    QTest::newRow("row limit") << Filters{minutes(0), minutes(99), {}, {}, {}} << 10
                               << "stat_get_monitoring_timesplit(10, " << QStringList{"", "", "", ""} << 10;
    // A choice far past what a list written into the text held (about 6400 ids).
    QVector<int> many;
    QStringList manyText;
    for (int id = 1; id <= 10000; ++id) {
        many << id;
        manyText << QString::number(id);
    }
    QTest::newRow("ten thousand elements") << Filters{minutes(0), minutes(99), {}, {}, many} << 1000 << "?"
                                           << QStringList{"", manyText.join(','), "", ""} << 100;
}

// Checks the statement, its bound values and the loaded rows of the statistics model for one
// choice. Its members have names of their own, periodFrom and periodTo among them, so the helper
// for open ranges does not apply.
void TestJournals::statisticsQuery()
{
    QFETCH(Filters, filters);
    QFETCH(int, limit);
    QFETCH(QString, call);
    QFETCH(QStringList, lists);
    QFETCH(int, rows);
    StatisticsSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
    QCOMPARE(model.rowLimit, 1000);
    QVERIFY(!model.tmin.isValid());
    model.periodFrom = filters.from;
    model.periodTo = filters.to;
    model.statusList = filters.a;
    model.elementTypeList = filters.b;
    model.elementList = filters.c;
    model.rowLimit = limit;
    QVERIFY2(model.queryText().contains(call), qPrintable(model.queryText()));
    // No percent sign may remain, which proves that each placeholder of the built-in template was
    // replaced.
    QVERIFY(!model.queryText().contains(QLatin1Char('%')));
    QStringList bound;
    for (const QVariant& v : model.queryValues())
        bound << v.toString();
    QCOMPARE(bound, lists);
    QSignalSpy changed(&model, &StatisticsSqlQueryModel::queryChanged);
    model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), rows);
    // The span equals the chosen period even if the rows cover less of it, as in the case limited
    // to 10 rows. The histogram takes its date labels from it.
    QCOMPARE(model.tmin, filters.from);
    QCOMPARE(model.tmax, filters.to);
    QCOMPARE(model.rangeFrom(), filters.from);
    for (int r = 0; r < model.rowCount(); ++r) {
        if (!filters.a.isEmpty())
            QVERIFY(filters.a.contains(model.data(model.index(r, 1), Qt::EditRole).toInt()));
        if (!filters.c.isEmpty() && filters.b == QVector<int>{901})
            QCOMPARE(model.data(model.index(r, 4)).toString(), QStringLiteral("R1"));
        // Column 8 carries the number of the event's interval under the decoration role. The
        // histogram has 100 bars, so a number outside 0 to 99 would have no bar to go to.
        const int bin = model.data(model.index(r, 8), Qt::DecorationRole).toInt();
        QVERIFY(bin >= 0 && bin < 100);
    }
}

void TestJournals::statisticsFailures()
{
    // An invalid bound keeps its placeholder: the procedure call fails, the model stays empty.
    StatisticsSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
    model.periodFrom = QDateTime();
    model.periodTo = minutes(99);
    // The quoted placeholder is no timestamp, so the call fails in the database and the refresh
    // ends as a failed query. The bound that is valid still appears as tmax.
    QVERIFY(model.queryText().contains(QStringLiteral("'%RANGE_D1%'")));
    QSignalSpy changed(&model, &StatisticsSqlQueryModel::queryChanged);
    model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.tmin.isValid());
    QCOMPARE(model.tmax, minutes(99));

    // Nothing in range: the span stays the filter range.
    model.periodFrom = minutes(100000);
    model.periodTo = minutes(100100);
    model.refresh();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.tmin, minutes(100000));
    QCOMPARE(model.tmax, minutes(100100));

    // A given text is the template, with the same substitutions.
    StatisticsSqlQueryModel own(m_db.get(), nullptr, QStringLiteral("select %ROW_COUNT%, '%SE_LIST%' from rdb$database"),
                                m_metrics, false);
    own.elementList = {7};
    QCOMPARE(own.queryText(), QStringLiteral("select 1000, '7' from rdb$database"));
    QVERIFY(own.queryValues().isEmpty());
}

// Ten events, two of each status, compared cell by cell with the static helpers of the event
// journal, so that both tables name and colour a status alike.
void TestJournals::statisticsCells()
{
    StatisticsSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
    model.periodFrom = minutes(0);
    model.periodTo = minutes(9);
    model.refresh();
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.columnCount(), 13);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
    QCOMPARE(model.headerData(6, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Объект мониторинга"));
    QVERIFY(!model.headerData(8, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    for (int r = 0; r < model.rowCount(); ++r) {
        const int status = model.data(model.index(r, 1), Qt::EditRole).toInt();
        const int severity = EventLogSqlQueryModel::statusSeverity(status);
        QCOMPARE(model.data(model.index(r, 1)).toString(), EventLogSqlQueryModel::statusText(status));
        QCOMPARE(model.data(model.index(r, 3), Qt::BackgroundRole).value<QBrush>(),
                 EventLogSqlQueryModel::severityBackground(severity));
        // This column returns a plain number as background, unlike the brushes of the visible
        // ones. It has no header either: it holds data for the histogram and is not meant for a
        // view.
        QCOMPARE(model.data(model.index(r, 8), Qt::BackgroundRole).type(), QVariant::Int);
    }
    // Row order comes from the procedure; find the event of minute 4 (status 4).
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.data(model.index(r, 2)).toString() == QStringLiteral("01.03.2026 00:04:00"))
            row = r;
    QVERIFY(row >= 0);
    QCOMPARE(model.data(model.index(row, 1)).toString(), QStringLiteral("Неизвестное состояние"));
    QCOMPARE(model.data(model.index(row, 7)).toString(), QStringLiteral("ev 4"));
    // Minute 4 is even and belongs to element 500, hence G1.
    QCOMPARE(model.data(model.index(row, 4)).toString(), QStringLiteral("G1"));
    const int w1 = model.data(model.index(row, 1), Qt::SizeHintRole).toSize().width();
    QCOMPARE(w1, m_metrics.boundingRect(model.data(model.index(row, 1)).toString()).width() + 32);
    QVERIFY(!model.data(model.index(row, 13)).isValid());
    // The detail panel names the status as the table does: higher bytes are ignored there too.
    StatisticsSqlQueryModel high(m_db.get(), nullptr,
                                 QStringLiteral("select 1, 259, timestamp '2026-03-01 00:00:00', '', '', '', '', 'd', 0, "
                                                "timestamp '2026-03-01 00:00:00', timestamp '2026-03-01 00:00:00', "
                                                "timestamp '2026-03-01 00:00:00' as tmin, timestamp '2026-03-01 "
                                                "00:01:00' as tmax from rdb$database"),
                                 m_metrics, false);
    high.refresh();
    QCOMPARE(high.rowCount(), 1);
    QCOMPARE(high.data(high.index(0, 1)).toString(), QStringLiteral("Авария"));
    const QString detail = high.data(high.index(0, 1), Qt::UserRole + 1).toString();
    QVERIFY2(detail.contains(QStringLiteral("Авария")), qPrintable(detail));
}

namespace {

// Picks the bars out of the histogram's children, passing over axes and labels. Qt lists children
// in stacking order, so bars added one by one come back in that order and entry k can be read as
// interval k. The items still belong to the histogram.
QList<HistogramRectItem*> barsOf(StatisticHistogram* histogram)
{
    QList<HistogramRectItem*> bars;
    for (QGraphicsItem* child : histogram->childItems())
        if (auto* bar = dynamic_cast<HistogramRectItem*>(child))
            bars << bar;
    return bars;
}

// Saves a picture of the scene for a person to look at, if ZEDI_SCREENSHOT_DIR is set; otherwise
// it does nothing. No check depends on it.
void writeShot(QGraphicsScene& scene, const QString& name)
{
    const QString dir = qEnvironmentVariable("ZEDI_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QImage image(scene.sceneRect().size().toSize() + QSize(20, 20), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter);
    // Painting has to end before the image is saved, as the painter is still active on it until
    // then.
    painter.end();
    image.save(QDir(dir).filePath(name));
}

} // namespace

// One event a minute over 100 minutes, spread over the 100 intervals. Checks the geometry of the
// bars against the counts they carry, then tooltips and labels.
void TestJournals::histogramBars()
{
    StatisticsSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
    model.periodFrom = minutes(0);
    model.periodTo = minutes(99);
    model.refresh();
    QCOMPARE(model.rowCount(), 100);
    StatisticScene scene;
    StatisticHistogram* histogram = addStatisticHistogram(&scene, &model);
    // The histogram is in the scene, which owns its items and deletes them, so the test does not.
    QCOMPARE(histogram->scene(), &scene);
    QCOMPARE(histogram->rect(), QRectF(0, 0, 800, 400));
    const QList<HistogramRectItem*> bars = barsOf(histogram);
    QCOMPARE(bars.size(), 100);
    // One event a minute: the fullest interval is 300 pixels high, the others in proportion.
    int total = 0;
    int max = 0;
    // The tallest count is found first because heights are relative to it. If it were 2, a bar
    // with one event would be 150 pixels high.
    for (const HistogramRectItem* bar : bars)
        max = std::max(max, bar->eventCount);
    for (int k = 0; k < 100; ++k) {
        const int count = bars.at(k)->eventCount;
        total += count;
        const int h = int(std::ceil(count * 300.0 / max));
        // Bars are 7 pixels wide and stand on y = 350 from x = 50 on, so bar 99 covers 743 to 750
        // and ends with the axis. The y of a bar is its top, so a taller bar starts at a smaller
        // y.
        QCOMPARE(bars.at(k)->rect(), QRectF(50 + 7 * k, 350 - h, 7, h));
    }
    // The bars together must hold each event once: a lost event would lower the sum and one
    // counted in two intervals would raise it.
    QCOMPARE(total, 100);
    // Interval 0 holds the event of minute 0 (status 0) only; the tooltip gives its count and dates.
    const QString tip = bars.at(0)->toolTip();
    QCOMPARE(bars.at(0)->eventCount, 1);
    QVERIFY2(tip.contains(QStringLiteral("Событий: ")) && tip.contains(QStringLiteral(">1</td>")), qPrintable(tip));
    QVERIFY(bars.at(0)->intervalStart.isValid());
    QVERIFY2(tip.contains(bars.at(0)->intervalStart.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))), qPrintable(tip));
    QVERIFY(tip.contains(bars.at(0)->intervalEnd.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    QVERIFY(tip.contains(QStringLiteral("Информация: 1")));
    QVERIFY(!tip.contains(QStringLiteral("Авария")));
    // Range labels in the short year format.
    QStringList labels;
    for (QGraphicsItem* child : histogram->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child))
            labels << text->text() + QStringLiteral("@%1,%2").arg(text->pos().x()).arg(text->pos().y());
    QVERIFY2(labels.contains(QStringLiteral("01.03.26 00:00:00@12,380")), qPrintable(labels.join('|')));
    QVERIFY(labels.contains(QStringLiteral("01.03.26 01:39:00@700,380")));
    QVERIFY(labels.contains(QStringLiteral("T@763,338")));
    QVERIFY(labels.contains(QStringLiteral("N@38,25")));
    writeShot(scene, QStringLiteral("histogram-even.png"));
}

// A very uneven spread. The query moves the event of minute 0 to interval 5 with status 7 and
// leaves minutes 1 to 1000 in interval 0, which makes 1001 rows, 200 of each status in the tall
// bar.
void TestJournals::histogramScale()
{
    // 1000 events in interval 0, one in interval 5 with statuses 0: the small bar is 1 pixel high.
    const QString sql = QStringLiteral(
        "select m.log_id, iif(m.moment = timestamp '2026-03-01 00:00:00', 7, m.status), m.moment, '', '', '', '', "
        "m.description, iif(m.moment = timestamp '2026-03-01 00:00:00', 5, 0), m.moment, m.moment, "
        "timestamp '2026-03-01 00:00:00' as tmin, timestamp '2026-03-01 16:40:00' as tmax "
        "from tb_sys_monitoring_log m where m.moment <= timestamp '2026-03-01 16:40:00'");
    StatisticsSqlQueryModel model(m_db.get(), nullptr, sql, m_metrics, false);
    model.refresh();
    QCOMPARE(model.rowCount(), 1001);
    QCOMPARE(model.tmax, minutes(1000));
    StatisticScene scene;
    StatisticHistogram* histogram = addStatisticHistogram(&scene, &model);
    const QList<HistogramRectItem*> bars = barsOf(histogram);
    QCOMPARE(bars.size(), 100);
    QCOMPARE(bars.at(0)->rect().height(), 300.0);
    // One event in 1000 scales to 300 / 1000 = 0.3 pixels. Rounding up gives 1, so that a single
    // event remains visible, while an interval without events keeps the height 0.
    QCOMPARE(bars.at(5)->rect().height(), 1.0);
    QCOMPARE(bars.at(1)->rect().height(), 0.0);
    // An empty interval has no events to take dates from, so its start is invalid, but it still
    // has a tooltip with the count 0.
    QVERIFY(!bars.at(1)->intervalStart.isValid());
    QVERIFY(bars.at(1)->toolTip().contains(QStringLiteral(">0</td>")));
    // An out-of-table status counts as information; the tooltip lists keys in severity order.
    QVERIFY2(bars.at(5)->toolTip().contains(QStringLiteral("Информация: 1")), qPrintable(bars.at(5)->toolTip()));
    const QString tip = bars.at(0)->toolTip();
    const int unknown = tip.indexOf(QStringLiteral("Неизвестное состояние: 200"));
    const int alarm = tip.indexOf(QStringLiteral("Авария: 200"));
    const int prealarm = tip.indexOf(QStringLiteral("Предаварийное состояние: 200"));
    const int warning = tip.indexOf(QStringLiteral("Предупреждение: 200"));
    const int info = tip.indexOf(QStringLiteral("Информация: 200"));
    // The chain proves presence as well as order: indexOf gives -1 for a missing text, and no such
    // value fits between the first position above 0 and the ones that must follow it.
    QVERIFY2(unknown > 0 && unknown < alarm && alarm < prealarm && prealarm < warning && warning < info, qPrintable(tip));
    writeShot(scene, QStringLiteral("histogram-skewed.png"));
}

void TestJournals::histogramTallestBar_data()
{
    QTest::addColumn<int>("events");
    // Counts whose scale divides back to a hair above 300 in floating point.
    QTest::newRow("79") << 79;
    QTest::newRow("313") << 313;
    QTest::newRow("300") << 300;
}

// Guards the rounding of the fullest bar. If its scaled height came out slightly above 300,
// rounding up would give 301 and the bar would start at y = 49, above the end of the axis.
void TestJournals::histogramTallestBar()
{
    // All events in one interval: its bar is exactly the 300 pixels between the axes' ends.
    QFETCH(int, events);
    // The rows clause takes the first events by time, as many as the case asks for, and the
    // constant 5 puts them all into interval 5. The bar's left edge is therefore 50 + 35 = 85.
    const QString sql = QStringLiteral(
        "select m.log_id, m.status, m.moment, '', '', '', '', m.description, 5, m.moment, m.moment, "
        "timestamp '2026-03-01 00:00:00' as tmin, timestamp '2026-03-01 16:40:00' as tmax "
        "from tb_sys_monitoring_log m order by m.moment rows %1").arg(events);
    StatisticsSqlQueryModel model(m_db.get(), nullptr, sql, m_metrics, false);
    model.refresh();
    QCOMPARE(model.rowCount(), events);
    StatisticScene scene;
    const QList<HistogramRectItem*> bars = barsOf(addStatisticHistogram(&scene, &model));
    QCOMPARE(bars.at(5)->rect(), QRectF(50 + 7 * 5, 50, 7, 300));
}

// A period without events still draws the frame. Neither bars nor date labels are made, so a
// reader of the children must not expect 100 bars in every histogram.
void TestJournals::histogramEmpty()
{
    StatisticsSqlQueryModel model(m_db.get(), nullptr, QString(), m_metrics, false);
    model.periodFrom = minutes(100000);
    model.periodTo = minutes(100100);
    model.refresh();
    StatisticScene scene;
    StatisticHistogram* histogram = addStatisticHistogram(&scene, &model);
    QCOMPARE(histogram->childItems().size(), 4); // two axes, "T" and "N"
    QVERIFY(histogram->xAxis && histogram->yAxis);
    // The axis lengths fit the bars: 700 pixels across for 100 bars of 7, and 300 up for the
    // fullest one. The vertical axis is drawn from the bottom, at y = 350, to the top.
    QCOMPARE(histogram->xAxis->line(), QLineF(50, 350, 750, 350));
    QCOMPARE(histogram->yAxis->line(), QLineF(50, 350, 50, 50));
    writeShot(scene, QStringLiteral("histogram-empty.png"));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// meta-object code has to be included here, after the class is known.
ZEDI_TEST_MAIN(TestJournals)
#include "tst_journals.moc"

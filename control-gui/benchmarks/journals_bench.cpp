// Refresh of each journal model and of the statistics model over 100 000 fixture rows per journal
// (1000 shown), on embedded Firebird. The rows belong to 1000 terminals; another 10 000 have none.
// The alarm journal holds 100 000 alarms, each with one subscriber's path (500 shown).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "alarmssqlquerymodel.h"
#include "checkcombobox.h"
#include "eventlogsqlquerymodel.h"
#include "journalloader.h"
#include "journalpages.h"
#include "mainwindowform.h"
#include "fbtestsupport.h"
#include "loginssqlquerymodel.h"
#include "opssqlquerymodel.h"
#include "statisticssqlquerymodel.h"
#include "statssqlquerymodel.h"
#include "zurvdatabase.h"

#include <functional>
#include <memory>

namespace {

QTemporaryDir* g_dir = nullptr;
std::unique_ptr<ZURVDatabase> g_db;
const QDateTime Base(QDate(2026, 3, 1), QTime(0, 0));

const QStringList Fixture = {
    "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')",
    "execute block as declare i integer = 0; begin while (i < 1000) do begin "
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500 + :i, 900, 'G' || :i); "
    "i = i + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 10000) do begin "
    "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (3000 + :i, 900, 'N' || :i); "
    "i = i + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 100000) do begin "
    "insert into tb_sys_monitoring_log (se_id, moment, status, description) values "
    "(500 + mod(:i, 1000), dateadd(:i second to timestamp '2026-03-01 00:00:00'), mod(:i, 5), 'ev ' || :i); "
    "insert into tb_terminal_talk_statistic (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (:i, 500 + mod(:i, 1000), 1 + mod(:i, 7), mod(:i, 3) * 2, dateadd(:i second to timestamp '2026-03-01 00:00:00'), "
    ":i, 'b', 'a'); "
    "insert into tb_terminal_operator_actions (id, se_id, channel_id, flags, start_time, duration, button_name, "
    "call_address) values (:i, 500 + mod(:i, 1000), 1, 160, dateadd(:i second to timestamp '2026-03-01 00:00:00'), "
    ":i, 'b', 'x'); "
    "insert into tb_users_login (user_id, login_time, op_event, ip_address, invalid_data) values "
    "(mod(:i, 2), dateadd(:i second to timestamp '2026-03-01 00:00:00'), mod(:i, 4), '10.0.0.1', 'd'); "
    "i = i + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 100000) do begin "
    "insert into tb_alarms_statistic (alarm_run_id, alarm_id, alarm_name, alarm_start_time, alarm_owner_host_id, "
    "alarm_owner_host_name) values ('run ' || :i, 1 + mod(:i, 50), 'Alarm ' || mod(:i, 50), "
    "dateadd(:i second to timestamp '2026-03-01 00:00:00'), 500 + mod(:i, 1000), 'G' || mod(:i, 1000)); "
    "insert into tb_alarm_paths_statistic (alarm_run_id, path_address, path_name, path_host_id, create_time, "
    "answer_time) values ('run ' || :i, 'sip:' || (2000 + mod(:i, 1000)) || '@10.0.0.1', 'P' || mod(:i, 1000), "
    "500 + mod(:i, 1000), dateadd(:i second to timestamp '2026-03-01 00:00:00'), "
    "dateadd(:i + 2 second to timestamp '2026-03-01 00:00:00')); "
    "i = i + 1; end end",
};

// The rows of a table, as the database counts them (-1 when it cannot).
int tableRows(const QString& table)
{
    std::unique_ptr<QSqlQuery> query(g_db->dbExec(QStringLiteral("select count(*) from %1").arg(table)));
    const int rows = query && query->next() ? query->value(0).toInt() : -1;
    if (query)
        query->finish();
    return rows;
}

template <typename Model>
void openRange(Model& model)
{
    model.rangeStart = Base;
    model.rangeEnd = Base.addSecs(100000);
}

template <typename Model>
void refreshLoop(benchmark::State& state, Model& model)
{
    for (auto _ : state) {
        model.refresh();
        if (model.rowCount() != 1000) {
            state.SkipWithError("expected 1000 rows");
            return;
        }
    }
}

void BM_EventLogRefresh(benchmark::State& state)
{
    EventLogSqlQueryModel model(g_db.get(), nullptr, QString(), QFontMetrics(QApplication::font()), false);
    openRange(model);
    refreshLoop(state, model);
}

void BM_CallStatsRefresh(benchmark::State& state)
{
    StatsSqlQueryModel model(g_db.get(), QString(), QFontMetrics(QApplication::font()), false);
    openRange(model);
    refreshLoop(state, model);
}

void BM_OperatorActionsRefresh(benchmark::State& state)
{
    OpsSqlQueryModel model(g_db.get(), QString(), QFontMetrics(QApplication::font()), false);
    openRange(model);
    refreshLoop(state, model);
}

void BM_LoginsRefresh(benchmark::State& state)
{
    LoginsSqlQueryModel model(g_db.get(), QString(), QFontMetrics(QApplication::font()), false);
    openRange(model);
    refreshLoop(state, model);
}

void BM_StatisticsRefresh(benchmark::State& state)
{
    StatisticsSqlQueryModel model(g_db.get(), nullptr, QString(), QFontMetrics(QApplication::font()), false);
    model.periodFrom = Base;
    model.periodTo = Base.addSecs(100000);
    for (auto _ : state) {
        model.refresh();
        if (model.rowCount() != 1000) {
            state.SkipWithError("expected 1000 rows");
            return;
        }
    }
}

// A filter of 200 elements, as a ticked scheme tree gives it.
QVector<int> twoHundredElements()
{
    QVector<int> ids;
    for (int i = 0; i < 200; ++i)
        ids << 400 + i;
    return ids;
}

void BM_EventLogRefresh_Tree200(benchmark::State& state)
{
    EventLogSqlQueryModel model(g_db.get(), nullptr, QString(), QFontMetrics(QApplication::font()), false);
    openRange(model);
    model.hostFilter = twoHundredElements();
    refreshLoop(state, model);
}

void BM_StatisticsRefresh_Tree200(benchmark::State& state)
{
    StatisticsSqlQueryModel model(g_db.get(), nullptr, QString(), QFontMetrics(QApplication::font()), false);
    model.periodFrom = Base;
    model.periodTo = Base.addSecs(100000);
    model.elementList = twoHundredElements();
    for (auto _ : state)
        model.refresh();
    state.counters["rows"] = model.rowCount();
}

// The main window's journal pages on a bare form.
struct Pages
{
    QMainWindow window;
    Ui_MainWindow form;
    std::unique_ptr<JournalPages> pages;
    Pages()
    {
        form.setupUi(&window);
        pages = std::make_unique<JournalPages>(&form, &window);
        pages->setDatabase(g_db.get(), nullptr);
        // In the main window's load order.
        pages->initEventLog();
        pages->initStatistics();
        pages->fillTerminalEventFilter();
        pages->fillTerminalActionFilter();
        pages->initLoginsJournal();
        pages->initAlarmJournal();
    }
    static void range(JournalPageWidgets& w)
    {
        w.startDate->setDate(Base.date());
        w.startTime->setTime(QTime(0, 0));
        w.endDate->setDate(Base.addSecs(100000).date());
        w.endTime->setTime(Base.addSecs(100000).time());
    }
};

// The terminal filter of a page run: none (0), the 200 elements above (old runs, one argument),
// or as many terminals as the first argument names: with records (second argument 1) the 1000
// terminals of every record first and then terminals without records, else only the latter.
QVector<int> pageFilter(const benchmark::State& state)
{
    if (state.range(0) == 0)
        return {};
    if (state.range(0) == 1)
        return twoHundredElements();
    QVector<int> ids;
    for (int i = 0; state.range(1) && i < 1000 && ids.size() < state.range(0); ++i)
        ids << 500 + i;
    for (int i = 0; ids.size() < state.range(0); ++i)
        ids << 3000 + i;
    return ids;
}

// The page's Refresh until its rows are shown: the pages that load on the loader's thread
// return at once, and the rows come through the event loop.
void refreshAndWait(BaseFilteredSqlQueryModel* model, const std::function<void()>& refresh)
{
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(model, &BaseFilteredSqlQueryModel::loadingChanged,
                                                          &loop, [&loop](bool loading) {
                                                              if (!loading)
                                                                  loop.quit();
                                                          });
    refresh();
    if (model->isLoading())
        loop.exec();
    QObject::disconnect(done);
}

// Each run's window is new, with a new loader connection: its first refresh is timed apart and
// "first_refresh_ms" gives the slowest first refresh of the case in this process (the process's
// first refresh of the page among them); the rest make the steady figure.
void pageLoop(benchmark::State& state, const QString& page, BaseFilteredSqlQueryModel* model,
              const std::function<void()>& refresh)
{
    static QHash<QString, double> firsts;
    const QString name = QStringLiteral("%1/%2/%3").arg(page).arg(state.range(0)).arg(state.range(0) > 1 ? state.range(1) : 0);
    bool first = true;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        refreshAndWait(model, refresh);
        if (first)
            firsts[name] = qMax(firsts.value(name), clock.nsecsElapsed() / 1e6);
        first = false;
    }
    state.counters["rows"] = model->rowCount();
    state.counters["first_refresh_ms"] = firsts.value(name);
}

// Apply's filter fields, its deferred click let pass unheard (it would refresh the page once more
// inside the measured loop, without the choice set below).
void apply(QToolButton* applyButton, QToolButton* refresh)
{
    QSignalBlocker quiet(refresh);
    applyButton->click();
    QElapsedTimer clock;
    clock.start();
    while (refresh->isDown() || clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The page Refresh: reload, counters, current row, details.
void BM_EventLogPageRefresh(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->log);
    apply(f->log.apply, f->log.refresh);
    EventLogSqlQueryModel* model = p.pages->eventLogModel;
    model->hostFilter = pageFilter(state);
    pageLoop(state, QStringLiteral("log"), model, [&p] { p.pages->on_btEventLogRefresh_clicked(); });
}

void BM_StatisticsPageRefresh(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->statistics);
    apply(f->statistics.apply, f->statistics.refresh);
    StatisticsSqlQueryModel* model = p.pages->statisticsModel;
    model->elementList = pageFilter(state);
    pageLoop(state, QStringLiteral("statistics"), model, [&p] { p.pages->on_btEventLogRefresh_Statistics_clicked(); });
}

// The totals are read on the page's loader: a run lasts until they are shown, the GUI thread
// waiting in its event loop (not spinning, which would take a core from the loader).
void totalsAndWait(JournalPages* pages, void (JournalPages::*request)())
{
    QEventLoop loop;
    // After the page's own handler, which shows the totals.
    const QMetaObject::Connection done = QObject::connect(pages->loader(), &JournalLoader::loaded, &loop, [&loop, pages] {
        if (!pages->totalsLoading())
            loop.quit();
    });
    (pages->*request)();
    if (pages->totalsLoading())
        loop.exec();
    QObject::disconnect(done);
}

void BM_CallStatsPageRefresh(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->stat);
    apply(f->stat.apply, f->stat.refresh);
    p.pages->statsModel->terminalFilter = pageFilter(state);
    pageLoop(state, QStringLiteral("calls"), p.pages->statsModel, [&p] { p.pages->on_btEventLogRefresh_Stat_clicked(); });
}

// The call totals of all six kinds and the per-channel tree over 100 000 talk records.
void BM_CallTotals(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->stat);
    p.pages->on_btEventLogFilterApply_Stat_clicked();
    p.pages->statsModel->terminalFilter = pageFilter(state);
    for (auto _ : state)
        totalsAndWait(p.pages.get(), &JournalPages::onStatTotalsUpdateTimer_Timeout);
    state.counters["channels"] = f->tableStatsByChannel->topLevelItemCount();
}

void BM_OperatorActionsPageRefresh(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->actions);
    apply(f->actions.apply, f->actions.refresh);
    p.pages->opsModel->terminalFilter = pageFilter(state);
    pageLoop(state, QStringLiteral("actions"), p.pages->opsModel,
             [&p] { p.pages->on_btEventLogRefresh_Actions_clicked(); });
}

// The operator action page's call counters over the talk records of its terminals.
void BM_OperatorActionsTotals(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->actions);
    p.pages->on_btEventLogFilterApply_Actions_clicked();
    p.pages->opsModel->terminalFilter = pageFilter(state);
    for (auto _ : state)
        totalsAndWait(p.pages.get(), &JournalPages::onOpsTotalsUpdateTimer_Timeout);
}

// The login and alarm journals filter by period only.
void BM_LoginsPageRefresh(benchmark::State& state)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->logins);
    p.pages->on_btEventLogFilterApply_Logins_clicked();
    for (auto _ : state)
        p.pages->on_btEventLogRefresh_Logins_clicked();
    state.counters["rows"] = p.pages->loginsModel->rowCount();
}

// Over the 100 000 alarms: the whole period (its 500 newest shown, the first one's paths with
// them) or a day without alarms (none shown, every alarm read to tell).
void BM_AlarmsPageRefresh(benchmark::State& state, bool wholePeriod)
{
    Pages p;
    JournalPagesForm* f = p.pages->form();
    Pages::range(f->sao);
    if (!wholePeriod) {
        f->sao.startDate->setDate(Base.date().addDays(-2));
        f->sao.endDate->setDate(Base.date().addDays(-1));
    }
    p.pages->on_btEventLogFilterApply_Sao_clicked();
    for (auto _ : state)
        p.pages->on_btEventLogRefresh_Sao_clicked();
    state.counters["rows"] = p.pages->alarmsModel->rowCount();
    state.counters["path_rows"] = p.pages->alarmPathModel->rowCount();
    state.counters["table_rows"] = tableRows(QStringLiteral("tb_alarms_statistic"));
}

void thousandTerminals(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"terminals", "records"})->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMillisecond);
}

void tenThousandTerminals(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"terminals", "records"})->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_EventLogRefresh_Tree200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsRefresh_Tree200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLogPageRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsPageRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallTotals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLogPageRefresh)->Apply(thousandTerminals);
BENCHMARK(BM_StatisticsPageRefresh)->Apply(thousandTerminals);
BENCHMARK(BM_EventLogPageRefresh)->Apply(tenThousandTerminals);
BENCHMARK(BM_StatisticsPageRefresh)->Apply(tenThousandTerminals);
BENCHMARK(BM_CallStatsPageRefresh)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallStatsPageRefresh)->Apply(thousandTerminals);
BENCHMARK(BM_CallStatsPageRefresh)->Apply(tenThousandTerminals);
BENCHMARK(BM_CallTotals)->Apply(thousandTerminals);
BENCHMARK(BM_OperatorActionsPageRefresh)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorActionsPageRefresh)->Apply(thousandTerminals);
BENCHMARK(BM_OperatorActionsPageRefresh)->Apply(tenThousandTerminals);
BENCHMARK(BM_OperatorActionsTotals)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorActionsTotals)->Apply(thousandTerminals);
BENCHMARK(BM_LoginsPageRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AlarmsPageRefresh, whole_period, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AlarmsPageRefresh, empty_period, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventLogRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallStatsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorActionsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoginsRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        fprintf(stderr, "embedded Firebird unavailable: %s\n", qPrintable(reason));
        return 1;
    }
    QTemporaryDir dir;
    g_dir = &dir;
    const QString file = dir.filePath(QStringLiteral("journals.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    if (!error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QString());
    // The statement log on demand, to see why a case shows no rows.
    if (qEnvironmentVariableIsSet("JOURNALS_LOG"))
        QObject::connect(g_db.get(), &ZURVDatabase::LogMsg,
                         [](const QString& line) { fprintf(stderr, "%s\n", qPrintable(line.left(2000))); });
    for (const QString& statement : Fixture) {
        QString text;
        if (!g_db->dbExecuteInTransaction(statement, std::nullopt, text)) {
            fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(text));
            return 1;
        }
    }
    // The event log's read-time line would flood the output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_db.reset();
    return 0;
}

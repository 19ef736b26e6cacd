// Export of a monitoring model of 200 types, 2000 variables and 500 indicators to the
// "system_elements" document, and its import into a fresh database, on embedded Firebird.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "fbtestsupport.h"
#include "modelimport.h"
#include "modelxml.h"
#include "zurvdatabase.h"

#include <memory>

namespace {

// Times the two directions of the model's XML round trip, which meet in g_document: the export
// benchmark overwrites it and the import benchmark parses it. main prepares everything they share,
// in order: the temporary directory, the source database filled by Fixture, the type ids, and a
// first document. The source database is only read by the export, while each import round gets a
// database file of its own in the same directory.
QTemporaryDir* g_dir = nullptr;
std::unique_ptr<ZURVDatabase> g_db;
// Must match the ids Fixture inserts, 2001 + t for t in 0..199. For t = 3 and v = 4 the fixture
// makes type 2004, module type 3004 and variable 100035.
QList<int> g_types;
QString g_document;

// Types 2001..2200, each with its own module type holding ten variables; indicators 5001..5500,
// each on two variables of one type.
const QStringList Fixture = {
    "execute block as declare t integer = 0; declare v integer; begin while (t < 200) do begin "
    "insert into tb_sys_element_types (se_type_id, se_type_desc, se_type_icon, se_type_access) values "
    "(2001 + :t, 'Bench type ' || :t, x'89504e470d0a1a0a', 1); "
    "insert into tb_snmp_logic (se_type_id, logic_text) values (2001 + :t, 'returnINDStatus(IND, VALUE);'); "
    "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values "
    "(3001 + :t, 'Bench module ' || :t, 'bm_#'); "
    "insert into tb_sys_element_complect (se_type_id, re_type_id, amount, place) values (2001 + :t, 3001 + :t, 2, 0); "
    "v = 0; while (v < 10) do begin "
    "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, is_trap_oid, "
    "method, timeout, retry_count, description, method_param) values (100001 + :t * 10 + :v, "
    "'.1.3.6.1.4.1.99.' || :v, 2001 + :t, 3001 + :t, 1, 30, 0, 'get_2c', 1, 0, 'Variable ' || :v, 'i:0'); "
    "v = v + 1; end t = t + 1; end end",
    "execute block as declare i integer = 0; begin while (i < 500) do begin "
    "insert into tb_snmp_indicator_list (ind_type_id, name, logic) values (5001 + :i, 'Indicator ' || :i, 'x'); "
    "insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (5001 + :i, 100001 + mod(:i, 200) * 10); "
    "insert into tb_snmp_indicator_params (ind_type_id, param_type_id) values (5001 + :i, 100002 + mod(:i, 200) * 10); "
    "i = i + 1; end end",
};

void BM_ExportXml(benchmark::State& state)
{
    // The result goes to the global, so an import that runs later parses the document of the last
    // pass.
    for (auto _ : state) {
        g_document = MonitoringModelXml::write(g_db.get(), g_types, {});
        benchmark::DoNotOptimize(g_document);
    }
}

void BM_ImportIntoEmptyDatabase(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        // Creating the file and constructing its database object stay off the clock; parsing and
        // loading are measured. The target object is destroyed at the end of the loop body, with
        // the timer running again, so that is part of the figure too.
        state.PauseTiming();
        // The counter gives each round a new name, import-1.fdb and then import-2.fdb, so the
        // second round does not load into a database that already holds the model.
        const QString file = g_dir->filePath(QStringLiteral("import-%1.fdb").arg(++round));
        const QString error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        ZURVDatabase target(QString(), file, QStringLiteral("SYSDBA"), QString());
        state.ResumeTiming();
        QList<SSysElementTypeData> types = MonitoringModelXml::parse(g_document);
        // Anything but 0 ends the benchmark with an error, so a partly failed import never shows
        // up as a time.
        if (MonitoringModelImport::load(&target, types, {}) != 0) {
            state.SkipWithError("failed calls");
            return;
        }
    }
}

BENCHMARK(BM_ExportXml)->Unit(benchmark::kMillisecond);
// The fixed count bounds the number of databases created; left to itself the library would choose
// the count from the timed part alone and ignore the costly paused setup.
BENCHMARK(BM_ImportIntoEmptyDatabase)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is constructed, so it has to be set first. It lets
    // the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        fprintf(stderr, "embedded Firebird unavailable: %s\n", qPrintable(reason));
        return 1;
    }
    QTemporaryDir dir;
    // Borrowed pointer to a local of main: valid while the benchmarks run, and the directory with
    // all import files goes away when main returns.
    g_dir = &dir;
    const QString file = dir.filePath(QStringLiteral("model.fdb"));
    const QString error = FbTest::makePatchedDatabase(file);
    if (!error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QString());
    // Order matters: the second statement's indicators refer to variable ids the first one
    // creates. Indicator 5204 (i = 203) takes mod 200 = 3 and so variables 100031 and 100032, both
    // of type 2004.
    for (const QString& statement : Fixture) {
        QString text;
        if (!g_db->dbExecuteInTransaction(statement, std::nullopt, text)) {
            fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(text));
            return 1;
        }
    }
    for (int id = 2001; id <= 2200; ++id)
        g_types << id;
    // Written once up front so that the import has a document even when a command-line filter
    // leaves the export out.
    g_document = MonitoringModelXml::write(g_db.get(), g_types, {});
    // Every statement logs a line: keep the output to the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to static destruction, the database would be closed only after main's application
    // object and temporary directory were gone.
    g_db.reset();
    return 0;
}

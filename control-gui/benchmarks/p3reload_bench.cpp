// A full reload of the element monitoring state: 10 000 elements, each with three removable
// elements and two indicator values, from embedded Firebird into the status holder.
#include "cp3monitoringclient.h"
#include "csemonitoringstatusholder.h"
#include "eventlanguagedictionary.h"
#include "fbtestsupport.h"
#include "zurvdatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Fills a temporary database once, then measures repeated reloads of it through a monitoring
// client. main owns the Fixture and publishes it through the global pointer, since a registered
// benchmark function receives nothing but its State. Setup failures travel as text in the
// fixture's error field, and the benchmark turns them into a skipped run. This constant sizes both
// the inserted data and the reported throughput, so the two stay in step.
constexpr int Elements = 10000;

// An empty error means ready for use. When preparation or file creation fails, db stays null, so
// error has to be checked before db is touched.
struct Fixture
{
    // Declared before db on purpose of order: members are destroyed in reverse, so the database
    // object goes before the directory holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<ZURVDatabase> db;
    QString error;

    Fixture()
    {
        QString reason;
        if (!FbTest::prepareEmbedded(&reason)) {
            error = reason;
            return;
        }
        const QString file = dir.filePath(QStringLiteral("REZE.FDB"));
        error = FbTest::makePatchedDatabase(file);
        if (!error.isEmpty())
            return;
        db = std::make_unique<ZURVDatabase>(QString(), file, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
        // The two type rows come first because the block refers to their ids, 9101 and 9150.
        // Multiplying by 3 and by 2 keeps the ids of neighbouring elements apart: i = 5 gives
        // element 100005, removable elements 1000015 to 1000017 and indicator values 2000010 and
        // 2000011.
        const QStringList sql = {
            "insert into tb_removable_element_types (re_type_id, re_type_desc, signature) values (9101, 'Board', '')",
            "insert into tb_snmp_indicator_list (ind_type_id, name) values (9150, 'State')",
            QStringLiteral("execute block as declare i int = 0; begin while (i < %1) do begin "
                           "insert into tb_sys_elements (host_id, tech_status) values (100000 + :i, 0); "
                           "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc) "
                           "values (1000000 + :i * 3, 9101, 100000 + :i, 0, 'left', 0, 'ok'); "
                           "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc) "
                           "values (1000001 + :i * 3, 9101, 100000 + :i, 1, '', 2, 'warm'); "
                           "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc, status, status_desc) "
                           "values (1000002 + :i * 3, 9101, 100000 + :i, 2, '', 0, 'ok'); "
                           "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) "
                           "values (2000000 + :i * 2, 9150, 100000 + :i, 0, '12'); "
                           "insert into tb_snmp_indicators_value (ind_id, ind_type_id, se_id, ind_status, ind_value) "
                           "values (2000001 + :i * 2, 9150, 100000 + :i, 1, 'x'); "
                           "i = i + 1; end end")
                .arg(Elements)};
        for (const QString& statement : sql)
            if (!db->dbExecute(statement)) {
                // Cut to 80 characters, as the block statement runs to many lines; its start is
                // enough to tell which one failed.
                error = QStringLiteral("fixture statement failed: ") + statement.left(80);
                return;
            }
    }
};

Fixture* fixture = nullptr;

void BM_FullReload(benchmark::State& state)
{
    if (!fixture->error.isEmpty()) {
        state.SkipWithError(qPrintable(fixture->error));
        return;
    }
    // Declared before the client, which is handed its address, so the dictionary is destroyed
    // after the client.
    EventLanguageDictionary dictionary(fixture->db.get());
    CP3MonitoringClient client;
    // Nobody listens there: the client only dials, the holder exists.
    client.connectToCollector(QStringLiteral("127.0.0.1:1"), fixture->db.get(), &dictionary);
    for (auto _ : state) {
        client.reloadElementData(-1);
        benchmark::DoNotOptimize(client.statusHolder()->count());
    }
    // Read back from the holder after the last reload, so a result other than 10000 shows that the
    // figure does not cover the whole fixture.
    state.counters["elements"] = client.statusHolder()->count();
    // Counts elements only, not their removable elements or indicator values: three iterations
    // make 30000 items.
    state.SetItemsProcessed(state.iterations() * Elements);
}
BENCHMARK(BM_FullReload)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Built after the application object and destroyed before it. Its error is not examined here;
    // BM_FullReload reports it.
    Fixture f;
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}

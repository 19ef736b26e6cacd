// Reading every table of a NORG gateway (second version) and of an EC gateway from the fake SNMP
// device: one group read (one snmpget) per table row. Reports the tool runs and the wall time per
// table.
#include "cnorggwsetuper.h"
#include "csnmpvalue.h"
#include "ecsetuper.h"
#include "fakesnmpdevice.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Times group reads through named row getters that are registered as benchmarks at run time. main
// builds the gateway trees twice: the first pair only supplies the OIDs that serveRows loads into
// the fake device, while the second pair carries the started device's address and is what
// readTable reads. The getters bridge the two, because they capture the tree pointers by reference
// and return the rows of whichever tree is current when they are called. The device is therefore
// loaded first, then started, then the trees are swapped, and only then do the benchmarks run.
struct Table
{
    const char* name;
    // A getter instead of a ready list: a list taken from the first trees would still point at
    // their rows after main replaces them.
    std::function<QList<CNORGGWProperties*>()> rows;
};

// Holder is any table type whose records offer a size field and at(). Only pointers are copied, in
// record order, and an empty table gives an empty list.
template <class Holder>
QList<CNORGGWProperties*> rowsOf(Holder* holder)
{
    QList<CNORGGWProperties*> rows;
    for (int r = 0; r < holder->records.size; ++r)
        rows << holder->records.at(r);
    return rows;
}

// Every value of every row on the device, so that each read answers in full.
void serveRows(FakeSnmpDevice& device, const QList<CNORGGWProperties*>& rows)
{
    static const char* const types[] = {"integer", "gauge", "string", "string", "octet", "ipaddress"};
    static const char* const values[] = {"1", "2", "text", "1.5", "01 02", "10.0.0.1"};
    for (CNORGGWProperties* row : rows) {
        for (int i = 0; i < row->count(); ++i) {
            for (CSNMPValue* value : {row->property(i)->primary(), row->property(i)->alternative()}) {
                // The type indexes both arrays above, which must stay parallel: type 3 is served
                // as "string" with "1.5". Anything outside 0..5, such as -1 or 6, falls back to
                // entry 0, the integer "1", instead of reading past the arrays.
                const int type = value->type() >= 0 && value->type() <= 5 ? value->type() : 0;
                device.addRow(value->oid(), QLatin1String(types[type]), QLatin1String(values[type]));
            }
        }
    }
}

void readTable(benchmark::State& state, const std::function<QList<CNORGGWProperties*>()>& rowsOfTable)
{
    // Called when the benchmark runs, after main has swapped the trees, and before the loop so
    // that building the list is not timed.
    const QList<CNORGGWProperties*> rows = rowsOfTable();
    int failures = 0;
    for (auto _ : state) {
        for (CNORGGWProperties* row : rows)
            if (!row->readAll())
                ++failures;
    }
    state.counters["tool_runs"] = double(rows.size());
    state.counters["failed"] = failures;
    // The rate flag multiplies the rows by the iterations and divides by the elapsed time; kInvert
    // turns that into time per row. 20 rows in 0.4 s are 50 per second, inverted to 0.02 s.
    state.counters["ms_per_run"] =
        benchmark::Counter(double(rows.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakeSnmpDevice device;
    auto norg = std::make_unique<CNorgGWSetuper>(QStringLiteral("127.0.0.1"), 2, nullptr);
    auto ec = std::make_unique<ECSetuper>(QStringLiteral("127.0.0.1"), 1, nullptr);
    CNORGGWLineInterface* li = norg->lineInterfaces->interfaces[0];
    const Table tables[] = {
        {"norg2/voip_peers", [&] { return rowsOf(norg->voipPeersTable); }},
        {"norg2/sound_files", [&] { return rowsOf(norg->soundFilesTable); }},
        {"norg2/patterns", [&] { return rowsOf(norg->patternsTable); }},
        {"norg2/standby", [&] { return rowsOf(norg->standbyTable); }},
        {"norg2/standby_status", [&] { return rowsOf(norg->standbyStatusTable); }},
        {"norg2/li0_uri0", [&] { return rowsOf(li->uriTables[0]); }},
        {"norg2/li0_iva", [&] { return rowsOf(li->ivaTable); }},
        {"norg2/li0_dtmf", [&] { return rowsOf(li->dtmfTable); }},
        {"norg2/li0_mb", [&] { return rowsOf(li->mbTable); }},
        {"norg2/li0_fxo", [&] { return rowsOf(li->fxoTable); }},
        {"norg2/li0_fxs", [&] { return rowsOf(li->fxsTable); }},
        {"norg2/li0_channels",
         [&] {
             // Channels are rows themselves, not records of a holder, so rowsOf does not fit and
             // the list is gathered here.
             QList<CNORGGWProperties*> rows;
             for (auto* channel : li->channels)
                 rows << channel;
             return rows;
         }},
        {"ec/hsp", [&] { return rowsOf(ec->hspTable); }},
        {"ec/hsp_status", [&] { return rowsOf(ec->hspStatusTable); }},
        {"ec/buttons", [&] { return rowsOf(ec->btnTable); }},
        {"ec/button_status", [&] { return rowsOf(ec->btnStatusTable); }},
        {"ec/pib", [&] { return rowsOf(ec->pibTable); }},
        {"ec/pib_status", [&] { return rowsOf(ec->pibStatusTable); }},
    };
    for (const Table& table : tables)
        serveRows(device, table.rows());
    QString error;
    if (!device.start(&error)) {
        fprintf(stderr, "fake device: %s\n", qPrintable(error));
        return 1;
    }
    // The trees address the device now that its port is known.
    gatewayVersion = 2;
    norg = std::make_unique<CNorgGWSetuper>(device.address(), 2, nullptr);
    ec = std::make_unique<ECSetuper>(device.address(), 1, nullptr);
    // li is a raw pointer into the tree just replaced. The li0 getters captured it by reference,
    // so this assignment is what moves them to the new tree.
    li = norg->lineInterfaces->interfaces[0];
    for (const Table& table : tables)
        benchmark::RegisterBenchmark(table.name, readTable, table.rows)->Iterations(1)->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

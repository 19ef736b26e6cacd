// SNMP values per second through the library request kind against a private snmpd (512 requests
// in flight), and status evaluations per second through one php child.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "qphprequester.h"
#include "qsnmprequest.h"
#include "snmptrapreceivers.h"
#include "testsupport/eventloopwait.h"
#include "testsupport/snmpfixtures.h"

namespace {

// Set by main before the benchmarks run, since a benchmark function receives only its State; it
// points at a local of main and is never owned here.
SnmpTestSupport::SnmpDaemon* g_daemon = nullptr;

void LibraryGets(benchmark::State& state)
{
    const int oids = int(state.range(0));
    const int inFlight = 512;
    QSnmpRequestController ctl;
    int finished = 0, good = 0;
    QObject::connect(&ctl, &QSnmpRequestController::RequestFinished, [&](QSnmpCustomRequest* r) {
        ++finished;
        // A request counts as finished whatever its outcome, but only variables with state 0 count
        // as values. The sum runs over all iterations, unlike finished, which restarts with each
        // batch.
        for (auto* v : r->variables)
            good += v->state == 0;
    });
    for (auto _ : state) {
        finished = 0;
        for (int i = 0; i < inFlight; ++i) {
            QSnmpCustomRequest* r = ctl.createRequest(g_daemon->peer(), "get_2c", "tuxedo", "", "");
            // The last arc cycles through 1 to 7: with 20 variables, k = 7 asks for .1.0 again, so
            // OIDs repeat within one request.
            for (int k = 0; k < oids; ++k)
                r->addOid(k, 1, QStringLiteral(".1.3.6.1.2.1.1.%1.0").arg(1 + k % 7), 5, 1, "");
            ctl.startRequest(r);
        }
        TestSupport::WaitInEventLoop([&] { return !(finished < inFlight); }, 600000);
    }
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()) * inFlight, benchmark::Counter::kIsRate);
    state.counters["values/s"] = benchmark::Counter(double(good), benchmark::Counter::kIsRate);
}

void PhpEvaluations(benchmark::State& state)
{
    QPhpRequester php;
    int ready = 0;
    QObject::connect(&php, &QPhpRequester::Ready2Process, [&] { ++ready; });
    php.startProcessor();
    // The first READY is awaited here, so php's start stays outside the timed loop.
    TestSupport::WaitInEventLoop([&] { return !(ready < 1); }, 600000);
    QList<QSnmpTrapVariable*> vars;
    for (int i = 0; i < 10; ++i) {
        auto* v = new QSnmpTrapVariable;
        v->oid = QStringLiteral(".1.3.6.1.4.1.99.%1.0").arg(i);
        // Values run 0, 7, ... 63: against the limit of 30 in the logic, i = 4 (28) gives status 0
        // and i = 5 (35) gives 2, five elements each.
        v->value = QString::number(i * 7);
        v->reId = 100 + i;
        v->status = 0;
        vars << v;
    }
    const QByteArray code = QPhpRequester::buildSEInput(
        vars, "foreach ($IN_DATA as $oid => $v) { compareStatus($v['RE'], $v['VALUE'] > 30 ? 2 : 0, 'x', $v['RE_STATUS']); }\n");
    for (auto _ : state) {
        // Taken before the send, so the READY that ends this block is told from earlier ones;
        // blocks go one at a time.
        const int before = ready;
        php.sendCode(code);
        TestSupport::WaitInEventLoop([&] { return !(ready == before); }, 600000);
    }
    php.stopProcessor();
    qDeleteAll(vars);
    // One evaluation here is a whole block of ten variables, not one status.
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

// Rates need wall time: the work is largely done in another process while this one waits.
BENCHMARK(LibraryGets)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PhpEvaluations)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SnmpTestSupport::SnmpDaemon daemon;
    QString error;
    if (!daemon.start(&error)) {
        fprintf(stderr, "snmpd: %s\n", qPrintable(error));
        return 1;
    }
    g_daemon = &daemon;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The scanner's whole cycle against a private snmpd: poll list, merged requests, queued variable
// writes, status logic in php and status writes. ScannerCycle: 200 elements with 20 variables
// each, on its own, with a CPU hog on half the cores of the CPU set, and with four spinning
// threads on each of its cores. ScannerLevel: 4000, 8000 and 16000 variables due per second
// (200, 400 and 800 elements, 1 s period) on an otherwise idle process, around what the worker
// stores: past it the periods stretch, and the stored rate must not fall as the load rises.
// Values refused by the full worker queue (or given up) are counted apart from refused status
// writes; after the run, polled values neither stored nor counted are reported.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "csnmpscanner.h"
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "testsupport/cpuhog.h"
#include "testsupport/eventloopwait.h"
#include "testsupport/processcpu.h"
#include "testsupport/snmpfixtures.h"
#include "worker/dbmanager.h"

namespace {

QString g_file;
SnmpTestSupport::SnmpDaemon* g_snmpd = nullptr;
const int CycleElements = 200;
const int MaxElements = 800;
const int Vars = 20;

// Objects the fixture daemon answers; sysUpTime changes with every poll, so each poll of an
// element changes a value and runs its logic.
const QStringList Oids = {
    ".1.3.6.1.2.1.1.3.0", ".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.4.0", ".1.3.6.1.2.1.1.5.0",
    ".1.3.6.1.2.1.1.6.0", ".1.3.6.1.2.1.1.7.0", ".1.3.6.1.2.1.1.8.0",
};

// CPU time of the whole process: the scanner, its worker and the wait (the hog's threads too).
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool run(CZURVDatabase* db, const QString& sql)
{
    if (FbTest::runStatement(db, sql))
        return true;
    fprintf(stderr, "failed: %s\n", qPrintable(sql));
    return false;
}

// The model keeps one element per address text: distinct spellings of 127.0.0.1 with leading
// zeros, which the resolver reads as the same address.
QString loopbackSpelling(int n)
{
    return QStringLiteral("127.") + QString(1 + n % 10, QLatin1Char('0')) + QLatin1Char('.')
        + QString(1 + (n / 10) % 10, QLatin1Char('0')) + QLatin1Char('.') + QString(n / 100, QLatin1Char('0'))
        + QLatin1Char('1');
}

bool exec(CZURVDatabase* db, const QString& sql)
{
    if (db->execStatement(sql, nullptr))
        return true;
    fprintf(stderr, "failed: %s\n", qPrintable(sql));
    return false;
}

// All the elements a run may switch on, in one transaction.
bool model(CZURVDatabase* db, quint16 port)
{
    if (!db->tr_st())
        return false;
    bool ok = exec(db, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')");
    ok = ok && exec(db, "insert into tb_snmp_logic (se_type_id, logic_text) values (900, "
                        "'foreach ($IN_DATA as $oid => $v) { if ($oid === ''.1.3.6.1.2.1.1.3.0'') "
                        "compareStatus($v[''RE''], $v[''VALUE''] !== '''' ? 0 : 3, ''1'', $v[''RE_STATUS'']); }')");
    int param = 10000;
    for (int e = 0; ok && e < MaxElements; ++e) {
        const int host = 5000 + e;
        ok = exec(db, QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc, tech_status) values (%1, 900, 'G%1', 2)").arg(host))
            && exec(db, QStringLiteral("insert into tb_ip_address (host_id, host_ip) values (%1, '%2')").arg(host).arg(loopbackSpelling(e)))
            && exec(db, QStringLiteral("insert into tb_snmp_comunity (se_id, comunity, port) values (%1, 'tuxedo', %2)").arg(host).arg(port))
            && exec(db, QStringLiteral("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (%1, 1, %1, 0, 'U')").arg(host));
        for (int v = 0; ok && v < Vars; ++v, ++param)
            ok = exec(db, QStringLiteral("insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid)"
                                         " values (%1, %2, '%3', 1, 0)").arg(param).arg(host).arg(Oids.at(v % Oids.size())));
    }
    if (!ok) {
        db->tr_ro();
        return false;
    }
    return db->tr_co();
}

// The spinning threads of a run: 0 none, 1 one on half the cores of the CPU set (at least one),
// k > 1 k on every core of it.
unsigned hogThreads(int kind)
{
    const unsigned cores = CpuHog::AllowedCores();
    if (kind <= 0)
        return 0;
    if (kind == 1)
        return std::max(1u, cores / 2);
    return cores * unsigned(kind);
}

// One run: the first `elements` elements monitored (1 s period), `seconds` measured, the hog's
// threads spinning meanwhile.
void runScanner(benchmark::State& state, int elements, int seconds, unsigned threads)
{
    std::unique_ptr<CpuHog> hog;
    if (threads > 0)
        hog = std::make_unique<CpuHog>(std::chrono::seconds(seconds + 120), threads);
    CSNMPScanner scanner;
    scanner.setTickPeriods(100, 1000);
    // The service's default log level: lines of the levels it drops are not even formatted.
    scanner.setLogLevel(2);
    qint64 polled = 0, failed = 0, storeFailed = 0, statusFailed = 0;
    const auto stored = [&]() { return scanner.variableWritesDone(); };
    const auto evaluated = [&]() { return scanner.evaluationsStarted(); };
    QObject::connect(&scanner, &CSNMPScanner::DoLog, [&](int, QString text) {
        if (text.startsWith(QLatin1String("SaveOIDValue ASYNC FAIL")))
            ++storeFailed;
        else if (text.startsWith(QLatin1String("SaveREStatus ASYNC FAIL")) || text.startsWith(QLatin1String("SaveINDStatus ASYNC FAIL")))
            ++statusFailed;
    });
    // The time between two polls of one variable, over the polls answered in the window.
    QElapsedTimer clock;
    clock.start();
    QHash<int, qint64> lastPolled;
    bool measuring = false;
    double periodSum = 0;
    qint64 periods = 0;
    QObject::connect(scanner.requestController(), &QSnmpRequestController::RequestFinished,
                     [&](QSnmpCustomRequest* r) {
                         polled += r->variables.size();
                         if (r->result != 0 && failed++ < 3)
                             fprintf(stderr, "request %d to %s\n", r->result, qPrintable(r->address));
                         const qint64 now = clock.nsecsElapsed();
                         for (const QSnmpRequestVariable* v : qAsConst(r->variables)) {
                             auto it = lastPolled.find(v->varId);
                             if (it != lastPolled.end()) {
                                 if (measuring) {
                                     periodSum += double(now - it.value()) / 1e9;
                                     ++periods;
                                 }
                                 it.value() = now;
                             } else {
                                 lastPolled.insert(v->varId, now);
                             }
                         }
                     });
    {
        CZURVDatabase db(QString(), g_file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("switch-on"));
        if (!db.open()
            || !run(&db, QStringLiteral("update tb_sys_elements set tech_status = iif(host_id < %1, 0, 2) where host_id >= 5000")
                             .arg(5000 + elements)))
            state.SkipWithError("elements not switched on");
    }
    scanner.startScanning(QString(), g_file, QStringLiteral("SYSDBA"), QString());
    // Until the set-up ran.
    if (!TestSupport::WaitInEventLoop([&] { return scanner.tickCounter() != 0; }, 120000))
        state.SkipWithError("the scanner did not start");
    qint64 polledInWindow = 0, storedInWindow = 0, evaluatedInWindow = 0;
    double cpuSeconds = 0;
    double snmpdSeconds = 0;
    for (auto _ : state) {
        const qint64 polled0 = polled, stored0 = stored(), evaluated0 = evaluated();
        const double cpu0 = processCpuSeconds();
        const double snmpd0 = TestSupport::CpuSeconds(g_snmpd->pid());
        measuring = true;
        TestSupport::WaitInEventLoop([] { return false; }, seconds * 1000);
        measuring = false;
        cpuSeconds = processCpuSeconds() - cpu0;
        snmpdSeconds = TestSupport::CpuSeconds(g_snmpd->pid()) - snmpd0;
        polledInWindow = polled - polled0;
        storedInWindow = stored() - stored0;
        evaluatedInWindow = evaluated() - evaluated0;
    }
    const qint64 stretches = scanner.pollStretches();
    const qint64 lateSteps = scanner.lateSteps();
    const int mostKept = scanner.handOver().mostWaiting();
    // Every polled value is stored or counted as lost. The elements are switched off for
    // monitoring so that no new poll starts; once the requests, the hand-over and the worker's
    // queue are done the totals must meet, and any gap went missing without a word.
    if (scanner.database())
        run(scanner.database(), QStringLiteral("update tb_sys_elements set tech_status = 2 where host_id >= 5000"));
    // Values are set against values only: a refused status write is lost too, but it is no
    // polled value and must not hide a missing one.
    const auto lostValues = [&]() { return scanner.dbManager() ? scanner.dbManager()->lostValueWrites() : 0; };
    const auto lostOther = [&]() {
        return scanner.dbManager() ? scanner.dbManager()->lostWrites() - scanner.dbManager()->lostValueWrites() : 0;
    };
    TestSupport::WaitInEventLoop(
        [&] {
            return scanner.requestController()->queueLength() == 0 && scanner.dbManager()
                && scanner.handOver().isEmpty() && scanner.dbManager()->queueLength() == 0
                && polled - stored() - lostValues() == 0;
        },
        120000);
    const qint64 unaccounted = polled - stored() - lostValues();
    const qint64 droppedValues = lostValues();
    const qint64 droppedOther = lostOther();
    const qint64 refused = scanner.dbManager() ? scanner.dbManager()->refusedValueWrites() : 0;
    const qint64 storedTotal = stored();
    scanner.stopScanning();
    if (droppedValues + droppedOther > 0 || unaccounted != 0 || refused > 0)
        fprintf(stderr, "%d elements, hog %u threads: %lld of %lld values stored, %lld values (%lld refused) and %lld status writes lost, %lld unaccounted\n",
                elements, threads, (long long)storedTotal, (long long)polled, (long long)droppedValues, (long long)refused,
                (long long)droppedOther, (long long)unaccounted);
    state.counters["due_per_s"] = benchmark::Counter(double(elements * Vars));
    state.counters["polled_per_s"] = benchmark::Counter(double(polledInWindow) / seconds);
    state.counters["stored_per_s"] = benchmark::Counter(double(storedInWindow) / seconds);
    state.counters["refused"] = double(refused);
    state.counters["mean_period_s"] = periods > 0 ? periodSum / double(periods) : 0.0;
    state.counters["stretches"] = double(stretches);
    state.counters["late ticks"] = double(lateSteps);
    state.counters["most kept"] = double(mostKept);
    state.counters["evaluated/s"] = benchmark::Counter(double(evaluatedInWindow) / seconds);
    state.counters["values lost"] = double(droppedValues);
    state.counters["status writes lost"] = double(droppedOther);
    state.counters["store failures"] = double(storeFailed);
    state.counters["status failures"] = double(statusFailed);
    state.counters["hog threads"] = double(threads);
    state.counters["cpu s"] = cpuSeconds;
    // Beside its peer: the collector (the hog's threads too, where there is one) and snmpd, which
    // answers every poll, in % of a core over the window.
    state.counters["collector_cpu_percent"] = 100.0 * cpuSeconds / seconds;
    state.counters["snmpd_cpu_percent"] = 100.0 * snmpdSeconds / seconds;
    state.counters["unaccounted"] = double(unaccounted);
    state.counters["failed requests"] = double(failed);
    state.counters["polled"] = double(polled);
}

// Arguments: seconds measured, and the hog (see hogThreads).
void ScannerCycle(benchmark::State& state)
{
    runScanner(state, CycleElements, int(state.range(0)), hogThreads(int(state.range(1))));
}

// Argument: variables due per second (20 per element, 1 s period).
void ScannerLevel(benchmark::State& state)
{
    runScanner(state, int(state.range(0)) / Vars, 15, 0);
}

} // namespace

BENCHMARK(ScannerCycle)->Args({15, 0})->Args({15, 1})->Args({15, 4})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(ScannerLevel)->ArgName("due")->Arg(4000)->Arg(8000)->Arg(16000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 8192) {
        limit.rlim_cur = std::min<rlim_t>(8192, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    SnmpTestSupport::SnmpDaemon snmpd(QStringLiteral("tuxedo"));
    QString error;
    if (!snmpd.start(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    g_snmpd = &snmpd;
    QTemporaryDir dir;
    g_file = dir.filePath(QStringLiteral("bench.fdb"));
    error = FbTest::makePatchedDatabase(g_file);
    if (!error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        CZURVDatabase db(QString(), g_file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("setup"));
        if (!db.open() || !model(&db, snmpd.port())) {
            fprintf(stderr, "model set-up failed\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

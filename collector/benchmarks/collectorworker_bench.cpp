// Queued status writes per second through the database worker on embedded Firebird
// (SNMP_SET_VAR with and without a change, SNMP_SET_REMOVABLE_STATUS with re-aggregation), and
// the time of one poll-list read of 1000 elements with 20 variables each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>

#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "qsnmprequest.h"
#include "testsupport/eventloopwait.h"
#include "worker/dbmanager.h"

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_file;

// Gives each statement its own transaction: commit if it ran, roll back if it failed, so the next
// call starts from a finished transaction either way.
bool run(CZURVDatabase* db, const QString& sql)
{
    db->tr_st();
    const bool ok = db->execStatement(sql, nullptr);
    ok ? db->tr_co() : db->tr_ro();
    return ok;
}

// The benchmarks rely on the ids made here. Element e gets host_id 5000 + e, reused as its re_id,
// and its variables take consecutive param_ids from 10000: with 20 per element, 10000 to 10019
// belong to element 5000 and 10020 starts element 5001.
void model(CZURVDatabase* db, int elements, int vars)
{
    run(db, "insert into tb_sys_element_types (se_type_id, se_type_desc) values (900, 'Gate')");
    int param = 10000;
    for (int e = 0; e < elements; ++e) {
        const int host = 5000 + e;
        run(db, QStringLiteral("insert into tb_sys_elements (host_id, se_type_id, se_desc) values (%1, 900, 'G%1')").arg(host));
        run(db, QStringLiteral("insert into tb_ip_address (host_id, host_ip) values (%1, '127.0.%2.%3')")
                    .arg(host).arg(1 + e / 250).arg(1 + e % 250));
        run(db, QStringLiteral("insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (%1, 1, %1, 0, 'U')")
                    .arg(host));
        for (int v = 0; v < vars; ++v, ++param)
            run(db, QStringLiteral("insert into tb_snmp_param_statuses (param_id, re_id, oid, scan_step, is_trap_oid)"
                                   " values (%1, %2, '1.3.6.1.4.1.%3', 10, 0)").arg(param).arg(host).arg(v));
    }
}

// Posts a batch of writes and waits for every answer.
template <typename Post>
void writes(benchmark::State& state, Post post)
{
    DBManager manager(QString(), g_file, QStringLiteral("SYSDBA"), QString(), 0);
    QObject::connect(&manager, &DBManager::logmsg, [](int, QString text) {
        if (text.contains(QLatin1String("Error")))
            fprintf(stderr, "%s\n", qPrintable(text.left(300)));
    });
    int done = 0, good = 0, total = 0;
    // The handler owns the answer and deletes it. `done` restarts with each batch, while `good`
    // and `total` run on so that the check at the end covers the whole run.
    QObject::connect(&manager, &DBManager::sqlQueryCompleted, [&](QObject*, bool ok, PDBDataAnswer a) {
        delete a;
        ++done;
        ++total;
        good += ok;
    });
    manager.startThread();
    const int batch = 500;
    // Runs on across batches, so SetVarChanged does not repeat a value within a run.
    int n = 0;
    for (auto _ : state) {
        done = 0;
        for (int i = 0; i < batch; ++i)
            post(manager, n++);
        // The next batch is posted only after this wait, which bounds the backlog; it gives up
        // after ten minutes.
        TestSupport::WaitInEventLoop([&] { return done >= batch; }, 600000);
    }
    manager.stopThread();
    state.counters["writes/s"] = benchmark::Counter(double(state.iterations()) * batch, benchmark::Counter::kIsRate);
    if (good != total)
        state.SkipWithError("a write failed");
}

void SetVarChanged(benchmark::State& state)
{
    // Cycles through the 20 variables of element 5000: param 10000 gets "0", then "20", then "40",
    // a new value each time.
    writes(state, [](DBManager& m, int n) { m.setVarAsync(10000 + n % 20, QString(), QString(), QString::number(n), false, false); });
}

void SetVarUnchanged(benchmark::State& state)
{
    // Once the first 20 writes have stored the text, each later one meets the value already there.
    writes(state, [](DBManager& m, int n) { m.setVarAsync(10000 + n % 20, QString(), QString(), QStringLiteral("same"), false, false); });
}

void SetRemovableStatus(benchmark::State& state)
{
    // 20 is no multiple of 3, so an element's status differs from its previous one: 5000 gets 0,
    // 2, 1 for n = 0, 20, 40.
    writes(state, [](DBManager& m, int n) { m.setREStatusAsync(5000 + n % 20, n % 3, QStringLiteral("s%1").arg(n % 3)); });
}

void GetVarsToScan(benchmark::State& state)
{
    CZURVDatabase db(QString(), g_file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("bench"));
    db.open();
    QSnmpRequestController controller;
    int requests = 0;
    for (auto _ : state) {
        db.getVarsToScan(&controller, true);
        // Counting and dropping the requests stays out of the measured time; the count must be
        // taken before stopAll.
        state.PauseTiming();
        requests = controller.queueLength();
        controller.stopAll();
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
}

} // namespace

BENCHMARK(SetVarChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SetVarUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SetRemovableStatus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GetVarsToScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    DBManager::registerMetaTypes();
    // One library session per request: 1000 elements need more descriptors than the default.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 8192) {
        // An unprivileged process may raise its soft limit only up to the hard one: with a hard
        // limit of 4096 the result is 4096.
        limit.rlim_cur = std::min<rlim_t>(8192, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    QString reason;
    if (!FbTest::prepareEmbedded(&reason)) {
        fprintf(stderr, "%s\n", qPrintable(reason));
        return 1;
    }
    // Lives until main returns, because the benchmarks open the database file inside it; its
    // destructor removes the directory.
    QTemporaryDir dir;
    g_dir = &dir;
    g_file = dir.filePath(QStringLiteral("bench.fdb"));
    const QString error = FbTest::makePatchedDatabase(g_file);
    if (!error.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        // The block ends the set-up connection before the benchmarks open their own.
        CZURVDatabase db(QString(), g_file, QStringLiteral("SYSDBA"), QString(), QStringLiteral("setup"));
        db.open();
        model(&db, 1000, 20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

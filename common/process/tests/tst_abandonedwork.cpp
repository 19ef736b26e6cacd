#include "process/abandonedwork.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

const char* const ChildMode = "ZEDI_ABANDONED_WORK_CHILD";
const char* const ShutDownLine = "library shut down";

// A library whose shutdown at exit waits until its calls under way have returned, as the
// database client library's does.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_callReturned = false;

void libraryShutdown()
{
    std::unique_lock<std::mutex> lock(g_mutex);
    g_changed.wait(lock, [] { return g_callReturned; });
    std::fputs(ShutDownLine, stdout);
    std::fputc('\n', stdout);
}

// What the library keeps in globals that its exit handlers destroy without waiting for the calls
// (as Qt's connection registry is): a call that returns afterwards uses them.
std::atomic<bool> g_globalsDestroyed{false};
const char* const GlobalsGoneLine = "the call found the library's globals destroyed";
struct LibraryGlobals
{
    ~LibraryGlobals() { g_globalsDestroyed = true; }
};

// A call on a thread of its own that returns after ms, or never (ms < 0).
void startCall(int ms)
{
    AbandonedWork::Begin();
    std::thread([ms] {
        std::unique_lock<std::mutex> lock(g_mutex);
        if (ms < 0)
            g_changed.wait(lock, [] { return false; });
        g_changed.wait_for(lock, std::chrono::milliseconds(ms));
        g_callReturned = true;
        lock.unlock();
        g_changed.notify_all();
        if (g_globalsDestroyed)
            std::fprintf(stderr, "%s\n", GlobalsGoneLine);
        AbandonedWork::Finish();
    }).detach();
}

int runChild(const QByteArray& mode)
{
    std::atexit(libraryShutdown);
    static LibraryGlobals globals;
    if (mode == "returns") {
        // Given up on, but it returns within the grace: the orderly shutdown runs, after the
        // call, so that the call never sees the globals it uses go.
        startCall(300);
        AbandonedWork::GuardExit(TestSupport::ScaledMs(10000));
    } else if (mode == "stuck") {
        startCall(-1);
        AbandonedWork::GuardExit(300);
    } else if (mode == "handler added later") {
        startCall(-1);
        AbandonedWork::GuardExit(300);
        // The library adds an exit handler of its own once the guard stands, as a part of it
        // loaded by a later attach does.
        std::atexit(libraryShutdown);
        AbandonedWork::RenewGuard();
    } else if (mode == "nothing given up") {
        startCall(0);
        while (AbandonedWork::UnderWay() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Nothing given up on and nothing under way: no guard is registered.
        AbandonedWork::RenewGuard();
    }
    return 3;
}

} // namespace

class TestAbandonedWork : public QObject
{
    Q_OBJECT
private slots:
    void exitWithCallsLeftInALibrary_data();
    void exitWithCallsLeftInALibrary();
};

// A process that gave up on a call still running inside a library ends with its own exit status
// instead of waiting in the library's shutdown for good; one whose calls returned shuts the
// library down as usual.
void TestAbandonedWork::exitWithCallsLeftInALibrary_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("guardEnds");
    QTest::newRow("call returns within the grace") << QByteArray("returns") << false;
    QTest::newRow("call never returns") << QByteArray("stuck") << true;
    QTest::newRow("library adds a handler later") << QByteArray("handler added later") << true;
    QTest::newRow("nothing given up") << QByteArray("nothing given up") << false;
}

void TestAbandonedWork::exitWithCallsLeftInALibrary()
{
    QFETCH(QByteArray, mode);
    QFETCH(bool, guardEnds);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildMode), QString::fromLatin1(mode));
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(TestSupport::ScaledMs(10000)));
    if (!child.waitForFinished(TestSupport::ScaledMs(30000))) {
        child.kill();
        child.waitForFinished(5000);
        QFAIL("the child did not end: it waits in the library's shutdown");
    }
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 3);
    QCOMPARE(err.contains("given up on still run inside a library at exit"), guardEnds);
    QVERIFY2(out.contains(ShutDownLine) != guardEnds, out.constData());
    QVERIFY2(!err.contains(GlobalsGoneLine), err.constData());
}

ZEDI_TEST_OWN_MAIN(tst_abandonedwork)
{
    const QByteArray mode = qgetenv(ChildMode);
    if (!mode.isEmpty())
        return runChild(mode);
    QCoreApplication app(argc, argv);
    TestAbandonedWork t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_abandonedwork.moc"

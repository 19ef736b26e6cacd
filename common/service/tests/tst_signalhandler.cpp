/*
 * Checks the signal bridge with real signals raised in the test process: how logical bits map to
 * POSIX signals, which handlers are installed and restored, and when a stop event is posted. A
 * raised signal is only noted by the handler and reaches OnSignal later, from the event loop, so
 * the tests run the loop before they look at results. Handlers live in inner scopes where the test
 * needs their destructor to have run, since g_handler and the signal actions are shared by the
 * whole process.
 */
#include "service/mainthreadprocessorbase.h"
#include "service/signalhandler.h"
#include "service/zediapplication.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>
#include <thread>

namespace {

// Counts the stop events it receives instead of ending the loop.
class StopEventCounter : public QObject
{
public:
    int stops = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(CMainThreadProcessorBase::StopEventType)) {
            ++stops;
            // True marks the event as handled; other events go on to QObject.
            return true;
        }
        return QObject::event(e);
    }
};

// Records the logical signals it is handed.
class RecordingHandler : public SignalHandler
{
public:
    explicit RecordingHandler(int mask) : SignalHandler(mask) {}
    QList<int> received;
    bool OnSignal(int signal) override
    {
        received << signal;
        return true;
    }
};

using HandlerFunction = void (*)(int);

// Asks with a null new action, so reading the handler doesn't change it.
HandlerFunction CurrentAction(int posixSignal)
{
    struct sigaction action;
    sigaction(posixSignal, nullptr, &action);
    return action.sa_handler;
}

// Lets the pipe's notifier and the posted events run.
void Deliver()
{
    // One pass may not be enough: the notifier has to run first, and what it posts is then
    // delivered by a later pass.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace

class TestSignalHandler : public QObject
{
    Q_OBJECT
private slots:
    void mapsLogicalAndPosixSignals_data();
    void mapsLogicalAndPosixSignals();
    void takesOverMaskedSignalsAndRestoresDefaults_data();
    void takesOverMaskedSignalsAndRestoresDefaults();
    void firstSignalPostsOneStopEvent();
    void postsNothingWithoutRunningApplication();
    void terminationTakenByLibraryReachesHandler_data();
    void terminationTakenByLibraryReachesHandler();
};

void TestSignalHandler::mapsLogicalAndPosixSignals_data()
{
    QTest::addColumn<int>("logical");
    QTest::addColumn<int>("posix");
    QTest::addColumn<int>("back");
    QTest::newRow("1: none") << 1 << 0 << 0;
    QTest::newRow("2: SIGINT") << 2 << int(SIGINT) << 2;
    QTest::newRow("4: SIGTERM") << 4 << int(SIGTERM) << 4;
    // Two logical bits share SIGTERM, so the way back can't restore 8 and settles on 4.
    QTest::newRow("8: SIGTERM too, back as 4") << 8 << int(SIGTERM) << 4;
    QTest::newRow("16: SIGHUP") << 16 << int(SIGHUP) << 16;
    QTest::newRow("32: none") << 32 << 0 << 0;
}

void TestSignalHandler::mapsLogicalAndPosixSignals()
{
    QFETCH(int, logical);
    QFETCH(int, posix);
    QFETCH(int, back);
    QCOMPARE(SignalHandler::PosixSignalFor(logical), posix);
    // Rows without a POSIX signal have nothing to convert back.
    if (posix != 0)
        QCOMPARE(SignalHandler::LogicalFromPosix(posix), back);
    // A signal outside the mapping gives 0, which is no logical bit.
    QCOMPARE(SignalHandler::LogicalFromPosix(SIGUSR1), 0);
}

void TestSignalHandler::takesOverMaskedSignalsAndRestoresDefaults_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("intTaken");
    QTest::addColumn<bool>("termTaken");
    // 14 is 2 + 4 + 8, so it covers SIGINT and both bits for SIGTERM.
    QTest::newRow("terminal server and agent: 14") << 14 << true << true;
    QTest::newRow("collector: 2") << 2 << true << false;
    QTest::newRow("8 alone takes SIGTERM") << 8 << false << true;
}

void TestSignalHandler::takesOverMaskedSignalsAndRestoresDefaults()
{
    QFETCH(int, mask);
    QFETCH(bool, intTaken);
    QFETCH(bool, termTaken);
    {
        CZediApplication handler(mask);
        QCOMPARE(g_handler, &handler);
        // Comparing the result with the expected flag tests both directions: a masked signal is
        // taken over, and an unmasked one is left alone.
        QCOMPARE(CurrentAction(SIGINT) == &POSIX_handleFunc, intTaken);
        QCOMPARE(CurrentAction(SIGTERM) == &POSIX_handleFunc, termTaken);
        // SIGHUP is bit 16, which none of the masks 14, 2 and 8 contains.
        QVERIFY(CurrentAction(SIGHUP) != &POSIX_handleFunc);
    }
    QCOMPARE(g_handler, nullptr);
    QVERIFY(CurrentAction(SIGINT) == SIG_DFL);
    QVERIFY(CurrentAction(SIGTERM) == SIG_DFL);
}

void TestSignalHandler::firstSignalPostsOneStopEvent()
{
    StopEventCounter processor;
    CZediApplication handler(14);
    // Setting the application also enables delivery; without it the raised signals would not reach
    // the processor.
    handler.SetApplication(QCoreApplication::instance());
    handler.SetProcessor(&processor);

    // Both signals are raised before the loop runs, so two are waiting at once and only the first
    // may post.
    std::raise(SIGTERM);
    std::raise(SIGINT);
    QTRY_COMPARE(processor.stops, 1);
    QVERIFY(handler.StopPosted());

    std::raise(SIGTERM);
    // Running the loop gives a wrong second stop event the chance to arrive before the count is
    // checked.
    Deliver();
    QVERIFY(!handler.OnSignal(SignalHandler::SigInt));
    Deliver();
    QCOMPARE(processor.stops, 1);
}

void TestSignalHandler::postsNothingWithoutRunningApplication()
{
    StopEventCounter processor;
    {
        CZediApplication handler(14);
        handler.SetProcessor(&processor);
        // before the application is handed over, and after the loop has ended
        QVERIFY(!handler.OnSignal(SignalHandler::SigTerm));
        handler.SetApplication(QCoreApplication::instance());
        // The first call enables delivery and the second clears the application, the state after
        // the loop has ended.
        handler.SetApplication(nullptr);
        std::raise(SIGTERM);
        Deliver();
        QVERIFY(!handler.OnSignal(SignalHandler::SigTerm));
        // A refused signal must not use up the single stop event, or a later one could no longer
        // end the program.
        QVERIFY(!handler.StopPosted());
    }
    {
        // and without a receiver
        CZediApplication noReceiver(14);
        noReceiver.SetApplication(QCoreApplication::instance());
        QVERIFY(!noReceiver.OnSignal(SignalHandler::SigTerm));
    }
    // The processor outlives both handlers, so anything they posted to it would be counted now.
    Deliver();
    QCOMPARE(processor.stops, 0);
}

void TestSignalHandler::terminationTakenByLibraryReachesHandler_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<QList<int>>("received");
    // A library calls on only to a handler it found in place: one that takes both had the signal.
    QTest::newRow("14: it had the signal") << 14 << QList<int>();
    // Mask 2 lacks SIGTERM and mask 4 lacks SIGINT, and one missing signal is enough. The handler
    // is told SigTerm either way, whichever signal the library really took.
    QTest::newRow("2: SIGTERM left to the library") << 2 << QList<int>{SignalHandler::SigTerm};
    QTest::newRow("4: SIGINT left to the library") << 4 << QList<int>{SignalHandler::SigTerm};
}

// The library's word comes on a thread of its own, after its handler ran.
void TestSignalHandler::terminationTakenByLibraryReachesHandler()
{
    QFETCH(int, mask);
    QFETCH(QList<int>, received);
    {
        RecordingHandler handler(mask);
        // join finishes the call before the loop runs, so the list is never read while the other
        // thread is at work.
        std::thread([] { SignalHandler::TerminationTakenByLibrary(); }).join();
        Deliver();
        QCOMPARE(handler.received, received);
        // Handed on each time the library tells.
        SignalHandler::TerminationTakenByLibrary();
        Deliver();
        // The list doubles: two SigTerm entries for masks 2 and 4, still none for 14.
        QCOMPARE(handler.received, received + received);
    }
    // Without a handler nothing happens, and a handler made later gets nothing of it.
    SignalHandler::TerminationTakenByLibrary();
    // Mask 2 is one that would be told, so an empty list proves that the earlier call was not kept
    // for it.
    RecordingHandler later(2);
    Deliver();
    QCOMPARE(later.received, QList<int>());
}

ZEDI_TEST_GUILESS_MAIN(TestSignalHandler)
#include "tst_signalhandler.moc"

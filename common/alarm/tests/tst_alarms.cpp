/*
 * Checks the joining of alarm texts against a byte bound, row by row, and the way from a
 * RaisedAlarm through the board to an AlarmWatcher's signal. In the second test the alarms are
 * raised and cleared on a worker thread while the watcher lives on the test's thread, whose event
 * loop runs only inside the spy's waits. The board is shared by the whole process, so alarms left
 * standing would show up in later expectations.
 */
#include "alarm/alarmboard.h"
#include "alarm/alarmtext.h"
#include "alarm/alarmwatcher.h"
#include "alarm/raisedalarm.h"
#include "testsupport/timeoutscale.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

#include "testsupport/testmain.h"

class TestAlarms : public QObject
{
    Q_OBJECT
private slots:
    void joinKeepsWholeAlarmsWithinTheBound_data();
    void joinKeepsWholeAlarmsWithinTheBound();
    void watcherTellsRaisedRenewedAndCleared();
};

void TestAlarms::joinKeepsWholeAlarmsWithinTheBound_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("bound");
    QTest::addColumn<QString>("joined");
    const QString a(10, 'a'), b(10, 'b'), c(10, 'c');
    QTest::newRow("none") << QStringList() << 40 << QString();
    QTest::newRow("empty texts skipped") << QStringList{QString(), a, QString()} << 40 << a;
    QTest::newRow("all at the bound") << QStringList{a, b} << 22 << a + "; " + b;
    // One byte past: the last goes whole and is counted.
    QTest::newRow("one byte past, the count alone") << QStringList{a, b} << 21 << QStringLiteral("2 alarms left out");
    // An exact fit: the 10 bytes of a and the 23 of "; 1 more alarm left out" make 33.
    QTest::newRow("room for the count")
        << QStringList{a, QString(30, 'b')} << 33 << a + "; 1 more alarm left out";
    // The plural note takes 24 bytes, so 10 + 24 = 34 just fits.
    QTest::newRow("two left out")
        << QStringList{a, QString(30, 'b'), c} << 34 << a + "; 2 more alarms left out";
    // A first text alone past the bound: cut at a character, marked, the rest counted.
    QTest::newRow("first alone too long")
        << QStringList{QString(30, QChar(0x0416)), b} << 40
        << QString(7, QChar(0x0416)) + QStringLiteral("\u2026; 1 more alarm left out");
    // No note with a single text: 10 less 3 for the mark leaves 7 bytes, room for three two-byte
    // characters, and the result is 9 bytes long.
    QTest::newRow("only one, cut") << QStringList{QString(30, QChar(0x0416))} << 10
                                   << QString(3, QChar(0x0416)) + QStringLiteral("\u2026");
}

void TestAlarms::joinKeepsWholeAlarmsWithinTheBound()
{
    QFETCH(QStringList, texts);
    QFETCH(int, bound);
    QFETCH(QString, joined);
    const QString result = AlarmText::Join(texts, bound);
    QVERIFY2(result.toUtf8().size() <= bound, qPrintable(result));
    QCOMPARE(result, joined);
}

// Raised, renewed and cleared on another thread, each told on the watcher's thread once it has
// settled; an alarm raised and cleared at once is never told; a handle that goes clears its alarm.
void TestAlarms::watcherTellsRaisedRenewedAndCleared()
{
    AlarmWatcher watcher;
    QSignalSpy changed(&watcher, &AlarmWatcher::Changed);
    QThread worker;
    QObject there;
    there.moveToThread(&worker);
    worker.start();
    std::unique_ptr<RaisedAlarm> first, second;
    // Blocks until the work is done, so the work may capture locals by reference, and its changes
    // are on the board when the wait begins.
    const auto onWorker = [&there](std::function<void()> work) {
        QVERIFY(QMetaObject::invokeMethod(&there, std::move(work), Qt::BlockingQueuedConnection));
    };
    const int waitMs = TestSupport::ScaledMs(5000);
    onWorker([&] {
        first = std::make_unique<RaisedAlarm>(QStringLiteral("first"));
        second = std::make_unique<RaisedAlarm>(QStringLiteral("second"));
    });
    // The second round raises through the same handles and keys: after a Clear an alarm is
    // appended afresh.
    for (int round = 0; round < 2; ++round) {
        changed.clear();
        onWorker([&] {
            second->Raise(QStringLiteral("B"));
            first->Raise(QStringLiteral("A"));
        });
        QVERIFY(changed.wait(waitMs));
        // B comes first because it was raised first; names and keys play no part in the order.
        QCOMPARE(changed.takeFirst().first().toStringList(), (QStringList{"B", "A"}));
        // The same text again is news again (a repetition of the alarm).
        onWorker([&] { second->Raise(QStringLiteral("B")); });
        QVERIFY(changed.wait(waitMs));
        QCOMPARE(changed.takeFirst().first().toStringList(), (QStringList{"B", "A"}));
        onWorker([&] {
            RaisedAlarm brief(QStringLiteral("brief"));
            brief.Raise(QStringLiteral("C"));
            brief.Clear();
            RaisedAlarm gone(QStringLiteral("gone"));
            gone.Raise(QStringLiteral("D"));
        });
        // Three settle times pass in silence: C and D are gone before the timer fires, so the list
        // equals the one last told.
        QVERIFY(!changed.wait(AlarmWatcher::SettleMs * 3));
        onWorker([&] { second->Clear(); });
        QVERIFY(changed.wait(waitMs));
        QCOMPARE(changed.takeFirst().first().toStringList(), QStringList{"A"});
        onWorker([&] { first->Clear(); });
        QVERIFY(changed.wait(waitMs));
        QCOMPARE(changed.takeFirst().first().toStringList(), QStringList());
        QVERIFY(changed.isEmpty());
    }
    // One that goes with its alarm raised clears it.
    onWorker([&] { first->Raise(QStringLiteral("A")); });
    QVERIFY(changed.wait(waitMs));
    // second has raised nothing since its last Clear, so only the end of first changes the board.
    onWorker([&] { first.reset(); second.reset(); });
    QVERIFY(changed.wait(waitMs));
    QCOMPARE(changed.last().first().toStringList(), QStringList());
    QVERIFY(AlarmBoard::Raised().isEmpty());
    // A watcher made later is told what stands.
    RaisedAlarm standing(QStringLiteral("standing"));
    standing.Raise(QStringLiteral("E"));
    AlarmWatcher late;
    // The spy may come after the watcher: the timer started in the constructor fires only once the
    // event loop runs.
    QSignalSpy told(&late, &AlarmWatcher::Changed);
    QVERIFY(told.wait(waitMs));
    QCOMPARE(told.first().first().toStringList(), QStringList{"E"});
    worker.quit();
    worker.wait();
}

ZEDI_TEST_GUILESS_MAIN(TestAlarms)
#include "tst_alarms.moc"

/*
 * Checks a detector that emits userInactive when no operator input has arrived for a set time. The
 * tests write interval in milliseconds, call restart() to apply it and read timer to see whether
 * it runs. Where real event delivery matters, the detector is installed as an event filter on the
 * application and taken off again before it is destroyed. runIdleDetectorTests() hands the suite
 * to QTest and passes its result back to the caller.
 */
#include "testsuites.h"

#include "core/idledetector.h"

#include <QtTest>
#include <QLineEdit>
#include <QWidget>

#include <climits>

class TestIdleDetector : public QObject
{
    Q_OBJECT
private slots:
    void offByDefault();
    void firesRepeatedlyWithoutInput();
    void inputPostponesOtherEventsDoNot_data();
    void inputPostponesOtherEventsDoNot();
    void consumedKeyStillCounts();
    void largeMinuteSettingsStayOn_data();
    void largeMinuteSettingsStayOn();
};

void TestIdleDetector::offByDefault()
{
    IdleDetector detector;
    QCOMPARE(detector.interval, 0);
    QVERIFY(!detector.timer->isActive());
    QSignalSpy spy(&detector, &IdleDetector::userInactive);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The filter returns false so that the event still reaches its receiver. With interval 0 the
    // move must not start the timer either.
    QVERIFY(!detector.eventFilter(this, &move));
    QVERIFY(!detector.timer->isActive());
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

void TestIdleDetector::firesRepeatedlyWithoutInput()
{
    IdleDetector detector;
    QSignalSpy spy(&detector, &IdleDetector::userInactive);
    detector.interval = 40;
    detector.restart();
    // Two signals from a single restart() show that the timer repeats and is not single-shot.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 2000);
    // Setting interval alone is not enough here: restart() applies it, and with 0 it stops the
    // running timer.
    detector.interval = 0;
    detector.restart();
    QVERIFY(!detector.timer->isActive());
}

void TestIdleDetector::inputPostponesOtherEventsDoNot_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("postpones");
    QTest::newRow("mouse move") << 0 << true;
    QTest::newRow("mouse press") << 1 << true;
    QTest::newRow("key press") << 2 << true;
    QTest::newRow("wheel") << 3 << true;
    QTest::newRow("paint") << 4 << false;
    QTest::newRow("timer") << 5 << false;
    QTest::newRow("focus") << 6 << false;
    QTest::newRow("touch") << 7 << false;
}

void TestIdleDetector::inputPostponesOtherEventsDoNot()
{
    QFETCH(int, kind);
    QFETCH(bool, postpones);
    auto* detector = new IdleDetector(qApp);
    qApp->installEventFilter(detector);
    QWidget target;
    target.resize(50, 50);
    target.show();
    QSignalSpy spy(detector, &IdleDetector::userInactive);
    detector->interval = 300;
    detector->restart();
    QElapsedTimer clock;
    clock.start();
    // The event comes about 200 ms into a 300 ms period. If it counts as input, the signal moves
    // to about 500 ms, otherwise it stays at about 300 ms, roughly 100 ms after the event.
    QTest::qWait(200);
    const int timerId = 12345;
    switch (kind) {
    case 0: QTest::mouseMove(&target, QPoint(10, 10)); break;
    case 1: QTest::mousePress(&target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); break;
    case 2: QTest::keyPress(&target, Qt::Key_A); break;
    case 3: {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&target, &wheel);
        break;
    }
    case 4: target.repaint(); break;
    case 5: { QTimerEvent te(timerId); QCoreApplication::sendEvent(&target, &te); break; }
    case 6: { QFocusEvent fe(QEvent::FocusIn); QCoreApplication::sendEvent(&target, &fe); break; }
    case 7: { QEvent touch(QEvent::TouchBegin); QCoreApplication::sendEvent(&target, &touch); break; }
    }
    const qint64 inputAt = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
    const qint64 firedAt = clock.elapsed();
    // The two limits, 280 and 250 ms after the event, lie between the expected 300 and 100 ms. The
    // 20 ms below 300 allow for timer tolerance and for inputAt being read just after delivery.
    if (postpones)
        QVERIFY2(firedAt >= inputAt + 280, qPrintable(QString("fired %1 ms, input %2 ms").arg(firedAt).arg(inputAt)));
    else
        QVERIFY2(firedAt < inputAt + 250, qPrintable(QString("fired %1 ms, input %2 ms").arg(firedAt).arg(inputAt)));
    qApp->removeEventFilter(detector);
    delete detector;
}

void TestIdleDetector::consumedKeyStillCounts()
{
    // A line edit takes the key press; the application filter sees it first.
    IdleDetector detector;
    qApp->installEventFilter(&detector);
    QLineEdit edit;
    edit.show();
    // A coarse Qt timer may shift by up to 5 percent, which on 100000 ms is far more than the 100
    // ms waited below. The precise type keeps the two remainingTime() readings comparable.
    detector.timer->setTimerType(Qt::PreciseTimer);
    detector.interval = 100000;
    detector.restart();
    QTest::qWait(100);
    const int before = detector.timer->remainingTime();
    QTest::keyClick(&edit, Qt::Key_B);
    QCOMPARE(edit.text(), QStringLiteral("b"));
    QVERIFY(detector.timer->remainingTime() > before);
    qApp->removeEventFilter(&detector);
}

void TestIdleDetector::largeMinuteSettingsStayOn_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("interval");
    QTest::newRow("off") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-5) << 0;
    QTest::newRow("one") << qint64(1) << 60000;
    // 35791 * 60000 is 2147460000, just under INT_MAX (2147483647). One minute more gives
    // 2147520000, which an int cannot hold, so the rows after this one expect INT_MAX.
    QTest::newRow("largest exact") << qint64(35791) << 35791 * 60000;
    QTest::newRow("would overflow") << qint64(35792) << INT_MAX;
    QTest::newRow("huge") << qint64(INT_MAX) << INT_MAX;
}

void TestIdleDetector::largeMinuteSettingsStayOn()
{
    QFETCH(qint64, minutes);
    QFETCH(int, interval);
    IdleDetector detector;
    detector.setInactivityMinutes(minutes);
    QCOMPARE(detector.interval, interval);
    QCOMPARE(detector.timer->isActive(), interval > 0);
}

int runIdleDetectorTests(int argc, char** argv)
{
    TestIdleDetector t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_idledetector.moc"

#include "gui/idledetector.h"
#include "gui/singleinstance.h"

#include <QtTest>
#include <QLineEdit>
#include <QLocalSocket>
#include <QWidget>

#include <atomic>
#include <climits>
#include <thread>
#include <unistd.h>

class TestCommonGui : public QObject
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
    void singleInstanceInProcess();
    void singleInstanceRefusesOversizedMessage();
};

void TestCommonGui::offByDefault()
{
    IdleDetector detector;
    QCOMPARE(detector.interval, 0);
    QVERIFY(!detector.timer->isActive());
    QSignalSpy spy(&detector, &IdleDetector::userInactive);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!detector.eventFilter(this, &move));
    QVERIFY(!detector.timer->isActive());
    QTest::qWait(50);
    QCOMPARE(spy.count(), 0);
}

void TestCommonGui::firesRepeatedlyWithoutInput()
{
    IdleDetector detector;
    QSignalSpy spy(&detector, &IdleDetector::userInactive);
    detector.interval = 40;
    detector.restart();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 2000);
    detector.interval = 0;
    detector.restart();
    QVERIFY(!detector.timer->isActive());
}

void TestCommonGui::inputPostponesOtherEventsDoNot_data()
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

void TestCommonGui::inputPostponesOtherEventsDoNot()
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
    if (postpones)
        QVERIFY2(firedAt >= inputAt + 280, qPrintable(QString("fired %1 ms, input %2 ms").arg(firedAt).arg(inputAt)));
    else
        QVERIFY2(firedAt < inputAt + 250, qPrintable(QString("fired %1 ms, input %2 ms").arg(firedAt).arg(inputAt)));
    qApp->removeEventFilter(detector);
    delete detector;
}

void TestCommonGui::consumedKeyStillCounts()
{
    // A line edit takes the key press; the application filter sees it first.
    IdleDetector detector;
    qApp->installEventFilter(&detector);
    QLineEdit edit;
    edit.show();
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

void TestCommonGui::largeMinuteSettingsStayOn_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("interval");
    QTest::newRow("off") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-5) << 0;
    QTest::newRow("one") << qint64(1) << 60000;
    QTest::newRow("largest exact") << qint64(35791) << 35791 * 60000;
    QTest::newRow("would overflow") << qint64(35792) << INT_MAX;
    QTest::newRow("huge") << qint64(INT_MAX) << INT_MAX;
}

void TestCommonGui::largeMinuteSettingsStayOn()
{
    QFETCH(qint64, minutes);
    QFETCH(int, interval);
    IdleDetector detector;
    detector.setInactivityMinutes(minutes);
    QCOMPARE(detector.interval, interval);
    QCOMPARE(detector.timer->isActive(), interval > 0);
}

void TestCommonGui::singleInstanceInProcess()
{
    const QString id = "tst-si-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(id);
    QVERIFY(first.isPrimary());
    QVERIFY(!first.sendMessage("to myself", 500));
    QWidget window;
    window.showMinimized();
    first.setActivationWindow(&window);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(id);
    QVERIFY(!second.isPrimary());
    // The send blocks: a second start runs in a thread while this loop serves the first one.
    std::atomic<bool> done{false};
    bool secondPrimary = true;
    bool accepted = false;
    std::thread secondStart([&] {
        SingleInstance second(id);
        secondPrimary = second.isPrimary();
        if (!secondPrimary)
            accepted = second.sendMessage(QStringLiteral("привет"), 5000);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    secondStart.join();
    QVERIFY(!secondPrimary);
    QVERIFY(accepted);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("привет"));
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));

    // Lock and socket live in a folder only this user can enter.
    const QFileInfo folder(SingleInstance::runtimeDirectory());
    QVERIFY(folder.isDir());
    QCOMPARE(folder.ownerId(), uint(::getuid()));
    QCOMPARE(int(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther)), 0);
    QVERIFY(first.serverName().startsWith(folder.filePath() + '/'));

    // Without a primary the message goes nowhere.
    SingleInstance other("tst-si-none-" + QString::number(QCoreApplication::applicationPid()));
    QVERIFY(other.isPrimary());
}

void TestCommonGui::singleInstanceRefusesOversizedMessage()
{
    const QString id = "tst-si-big-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(id);
    QVERIFY(first.isPrimary());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QLocalSocket socket;
    socket.connectToServer(first.serverName());
    QVERIFY(socket.waitForConnected(1000));
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(SingleInstance::MaxMessageBytes + 1);
    socket.write(frame);
    socket.flush();
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(received.count(), 0);

    // A peer that stops half-way is dropped after the time-out; the next one is served.
    first.setPeerTimeout(200);
    QLocalSocket slow;
    slow.connectToServer(first.serverName());
    QVERIFY(slow.waitForConnected(1000));
    slow.write(QByteArray("\0\0", 2));
    slow.flush();
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QLocalSocket::UnconnectedState, 3000);
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(received.count(), 0);
}

QTEST_MAIN(TestCommonGui)
#include "tst_commongui.moc"

/*
 * Tests GUI helpers (idle timer, single instance, flow layout, clickable label, plain tooltips)
 * with real widgets, timers and local sockets. Most tests act on an object and then let the event
 * loop run until a state or a signal count is reached, with some time limits stretched by
 * TestSupport::ScaledMs(). The idle tests send input and read the detector's timer. The
 * single-instance tests play the later start in a thread, because its send blocks while the first
 * instance answers from the test's own loop. Layout tests compare exact pixel geometry.
 */
#include "gui/clickablelabel.h"
#include "gui/plaintooltip.h"
#include "testsupport/timeoutscale.h"
#include "gui/flowlayout.h"
#include "gui/idledetector.h"
#include "gui/singleinstance.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>
#include "testsupport/testmain.h"
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolTip>
#include <QWidget>

#include <atomic>
#include <climits>
#include <thread>
#include <unistd.h>

namespace {

// Flow layout on a bare widget with fixed spacings, items without widgets.
struct Flow
{
    // Declared before layout, since members are built in this order and the layout takes the
    // address of host.
    QWidget host;
    FlowLayout* layout;
    explicit Flow(int margin = 0)
        : layout(new FlowLayout(&host, margin, 0, 0))
    {
    }
    // A fixed spacer has exactly the given size, so no font or style changes the expected pixels.
    void Add(int w, int h) { layout->addItem(new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed)); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is no
// test: it fills the table for the slot whose name it extends, which then runs once for each row.
class TestCommonGui : public QObject
{
    Q_OBJECT
private slots:
    void clickableLabelReportsEveryButton();
    void plainToolTipsReadAsTyped_data();
    void plainToolTipsReadAsTyped();
    void offByDefault();
    void firesRepeatedlyWithoutInput();
    void inputPostponesOtherEventsDoNot_data();
    void inputPostponesOtherEventsDoNot();
    void consumedKeyStillCounts();
    void largeMinuteSettingsStayOn_data();
    void largeMinuteSettingsStayOn();
    void singleInstanceInProcess();
    void singleInstanceListensOnceItCan();
    void singleInstanceRefusesOversizedMessage();
    void singleInstanceLockIsNoFile_data();
    void singleInstanceLockIsNoFile();
    void flowWrapsAtTheLastPixel_data();
    void flowWrapsAtTheLastPixel();
    void flowEdges();
    void flowPlacesFixedWidgetsWithTheirSize();
    void flowStyleSpacingAndRewrap();
};

void TestCommonGui::offByDefault()
{
    IdleDetector detector;
    QCOMPARE(detector.interval, 0);
    QVERIFY(!detector.timer->isActive());
    QSignalSpy spy(&detector, &IdleDetector::userInactive);
    // Handed straight to the filter. It must come back as not consumed, and with an interval of 0
    // it must not start the timer.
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
    // One restart() has to give two signals, so the timer repeats by itself.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, TestSupport::ScaledMs(2000));
    // A new interval is followed by restart(), which stops the timer when it finds 0.
    detector.interval = 0;
    detector.restart();
    QVERIFY(!detector.timer->isActive());
}

// The number picks the case in the test's switch: 0 to 3 are input and start the wait again, 4 to
// 7 must leave it running.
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
    // The application as parent still owns the detector if a failed check returns before the
    // delete below.
    auto* detector = new IdleDetector(qApp);
    qApp->installEventFilter(detector);
    QWidget target;
    target.resize(50, 50);
    target.show();
    QSignalSpy spy(detector, &IdleDetector::userInactive);
    // The event comes about 200 ms into a wait of 300. If it postpones, the signal is due about
    // 300 ms after the event (near 500 in all); if not, about 100 ms after it (near 300). The
    // limits of 280 and 250 tell the two apart and leave room for timer inaccuracy.
    detector->interval = 300;
    detector->restart();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(200);
    // Any number will do: the event is only delivered to the target, and no timer is started for
    // it.
    const int timerId = 12345;
    switch (kind) {
    case 0: QTest::mouseMove(&target, QPoint(10, 10)); break;
    case 1: QTest::mousePress(&target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); break;
    case 2: QTest::keyPress(&target, Qt::Key_A); break;
    case 3: {
        // Built by hand and sent with sendEvent(), which passes the application's event filters as
        // real input does.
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
    // Taken from the same clock as firedAt, so the difference does not depend on how long the wait
    // before the event really was.
    const qint64 inputAt = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, TestSupport::ScaledMs(3000));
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
    // Set before the timer starts, so that remainingTime() is not blurred by the rounding of
    // coarse timers.
    detector.timer->setTimerType(Qt::PreciseTimer);
    // Far longer than the test, so the timer cannot run out. After 100 ms about 99900 are left;
    // the key press sets it back to about 100000, which is more than before.
    detector.interval = 100000;
    detector.restart();
    QTest::qWait(100);
    const int before = detector.timer->remainingTime();
    QTest::keyClick(&edit, Qt::Key_B);
    // Shows that the edit really got the key, so the filter saw it without swallowing it.
    QCOMPARE(edit.text(), QStringLiteral("b"));
    QVERIFY(detector.timer->remainingTime() > before);
    qApp->removeEventFilter(&detector);
}

void TestCommonGui::largeMinuteSettingsStayOn_data()
{
    // The rows wrap their numbers in qint64() because the type of a value must match its column's
    // type exactly.
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("interval");
    QTest::newRow("off") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-5) << 0;
    QTest::newRow("one") << qint64(1) << 60000;
    // 35791 minutes are 2147460000 ms, just below INT_MAX (2147483647). One minute more would be
    // 2147520000, so from there on the interval is held at INT_MAX instead of wrapping to a
    // negative value, which would turn the detector off.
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
    // The setter starts or stops the timer itself; no restart() is called here.
    QCOMPARE(detector.timer->isActive(), interval > 0);
}

namespace {

// A second start of the identity hands its message over: true when it found a primary that took
// it. The send blocks: the start runs in a thread while the caller's loop serves the first one.
bool SecondStartHandsOver(const QString& id, const QString& message)
{
    // Read by the waiting loop while the thread writes it, hence atomic. The plain accepted is
    // read only after join(), which puts the thread's write before the read.
    std::atomic<bool> done{false};
    bool accepted = false;
    std::thread secondStart([&] {
        // Created inside the thread, so that the object is used in the thread it belongs to.
        SingleInstance second(id);
        // If this start becomes primary itself, nothing is sent and accepted stays false.
        if (!second.isPrimary())
            accepted = second.sendMessage(message, 5000);
        done = true;
    });
    // Waiting runs the event loop, which the first instance needs to accept and read the message.
    // A plain join() here would block that loop until the send timed out.
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, TestSupport::ScaledMs(10000));
    // Needed after a time-out too: the thread uses locals of this function, and destroying a
    // std::thread that was not joined ends the program.
    secondStart.join();
    return ended && accepted;
}

} // namespace

void TestCommonGui::singleInstanceInProcess()
{
    // The process id keeps test runs going on at the same time from meeting each other's instance.
    const QString id = "tst-si-" + QString::number(QCoreApplication::applicationPid());
    SingleInstance first(id);
    QVERIFY(first.isPrimary());
    QVERIFY(!first.sendMessage("to myself", 500));
    QWidget window;
    // Minimized, so that the activation by a later start can be seen: the check below wants the
    // flag gone.
    window.showMinimized();
    first.setActivationWindow(&window);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(id);
    QVERIFY(!second.isPrimary());
    // Text outside ASCII shows that the message keeps its characters on the way through the
    // socket.
    QVERIFY(SecondStartHandsOver(id, QStringLiteral("привет")));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("привет"));
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));

    // Lock and socket live in a folder only this user can enter.
    const QFileInfo folder(SingleInstance::runtimeDirectory());
    QVERIFY(folder.isDir());
    QCOMPARE(folder.ownerId(), uint(::getuid()));
    // The mask holds the six group and other bits; one of them set makes the result differ from 0.
    QCOMPARE(int(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                         | QFile::WriteOther | QFile::ExeOther)), 0);
    QVERIFY(first.serverName().startsWith(folder.filePath() + '/'));

    // Without a primary the message goes nowhere.
    SingleInstance other("tst-si-none-" + QString::number(QCoreApplication::applicationPid()));
    QVERIFY(other.isPrimary());
}

void TestCommonGui::singleInstanceListensOnceItCan()
{
    // Something in the socket's place (a folder nobody removes as a stale socket): the primary
    // says so once and listens as soon as the place is free; a later start then reaches it.
    const QString id = "tst-si-retry-" + QString::number(QCoreApplication::applicationPid());
    // The path is known from the id alone, before an instance exists, so the place can be blocked
    // first.
    const QString place = SingleInstance::socketPath(id);
    QVERIFY(QDir().mkpath(place));
    // Announced before the constructor that writes it. An expected message that never comes fails
    // the test, so this also checks the warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot listen on .*; trying again every second")));
    SingleInstance first(id);
    // Being primary does not depend on listening: the instance holds its role while the socket's
    // place is taken.
    QVERIFY(first.isPrimary());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QVERIFY(QDir().rmdir(place));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("single instance: listening on ")));
    // The folder is gone, so whatever exists here now is the socket. With a try every second, 3000
    // ms leave room for more than one.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(place).exists(), TestSupport::ScaledMs(3000));
    QVERIFY(SecondStartHandsOver(id, QStringLiteral("again")));
    QCOMPARE(received.count(), 1);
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
    // Only the four length bytes are sent and no text follows, so the refusal has to come from the
    // announced size, one byte above the bound.
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(SingleInstance::MaxMessageBytes + 1);
    socket.write(frame);
    socket.flush();
    // The wait also runs the loop in which the first instance reads the length and closes the
    // connection.
    QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(received.count(), 0);

    // A peer that stops half-way is dropped after the time-out; the next one is served.
    first.setPeerTimeout(200);
    QLocalSocket slow;
    slow.connectToServer(first.serverName());
    QVERIFY(slow.waitForConnected(1000));
    // Two of the four length bytes. The size is given because QByteArray would otherwise stop at
    // the first zero and hold nothing.
    slow.write(QByteArray("\0\0", 2));
    slow.flush();
    QElapsedTimer clock;
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QLocalSocket::UnconnectedState, TestSupport::ScaledMs(3000));
    // At least 150 ms for a time-out of 200: the peer was given its time and not dropped at once,
    // with 50 ms left for inaccuracy.
    QVERIFY(clock.elapsed() >= 150);
    QCOMPARE(received.count(), 0);
}

void TestCommonGui::singleInstanceLockIsNoFile_data()
{
    QTest::addColumn<bool>("liveProcess");
    QTest::newRow("naming a live process") << true;
    QTest::newRow("naming this process") << false;
}

// A lock file left where the lock lies (by an instance that was killed, its number then taken by
// another process) holds nothing: the next start holds the lock, and a later one meets it.
void TestCommonGui::singleInstanceLockIsNoFile()
{
    QFETCH(bool, liveProcess);
    const QString id = "tst-si-file-" + QString::number(QCoreApplication::applicationPid());
    QProcess sleeper;
    if (liveProcess) {
        // Sleeps far longer than the test takes, so its process id stays in use until the guard
        // below ends it.
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(sleeper.waitForStarted());
    }
    // A guard, because a failed check returns from the middle of the function and the process
    // would go on running.
    auto endSleeper = qScopeGuard([&] {
        sleeper.kill();
        sleeper.waitForFinished();
    });
    const qint64 pid = liveProcess ? sleeper.processId() : QCoreApplication::applicationPid();
    const QString program = liveProcess ? QStringLiteral("sleep") : QCoreApplication::applicationName();
    QFile lock(SingleInstance::socketPath(id) + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Three lines: process id, program name and host name, all true for a running process, so the
    // file looks as if its holder were alive.
    lock.write(QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    // Declared before the instances, so the file is removed after they are destroyed.
    auto removeLock = qScopeGuard([&] { lock.remove(); });

    SingleInstance first(id);
    QVERIFY(first.isPrimary());
    QVERIFY(first.startError().isEmpty());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QVERIFY(SecondStartHandsOver(id, QStringLiteral("-ca")));
    QCOMPARE(received.count(), 1);
    // Let go (as a restart does before it starts the new process): the next start holds it.
    first.release();
    SingleInstance next(id);
    QVERIFY(next.isPrimary());
}

void TestCommonGui::flowWrapsAtTheLastPixel_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("height");
    // Width 100: the last pixel column is 99.
    QTest::newRow("last pixel on the edge wraps") << QList<int>{50, 50} << 20;
    // The second item covers pixels 50 to 98 and stays: one row, height 10. In the row above, 50 +
    // 50 reaches pixel 99, which already wraps: two rows, height 20.
    QTest::newRow("one pixel narrower stays") << QList<int>{50, 49} << 10;
    QTest::newRow("first item never wraps") << QList<int>{150} << 10;
    // The 150 does not fit behind the 10, and nothing fits behind the 150: three rows of 10.
    QTest::newRow("wide second item") << QList<int>{10, 150, 10} << 30;
}

void TestCommonGui::flowWrapsAtTheLastPixel()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, height);
    Flow flow;
    for (int w : widths)
        flow.Add(w, 10);
    // Asked before any geometry is set: the height is worked out for the width alone. Each item is
    // 10 high, so it is ten times the number of rows.
    QCOMPARE(flow.layout->heightForWidth(100), height);
    flow.layout->setGeometry(QRect(0, 0, 100, height));
    QCOMPARE(flow.layout->itemAt(0)->geometry().topLeft(), QPoint(0, 0));
}

void TestCommonGui::flowEdges()
{
    Flow flow(5);
    QVERIFY(flow.layout->hasHeightForWidth());
    QCOMPARE(flow.layout->expandingDirections(), Qt::Orientations());
    // An empty layout is as high as its two margins of 5.
    QCOMPARE(flow.layout->heightForWidth(100), 10);
    // 9 is what both margins give when added to a default QSize, which is -1 by -1 and not 0 by 0.
    QCOMPARE(flow.layout->minimumSize(), QSize(9, 9));
    flow.Add(30, 10);
    flow.Add(40, 20);
    // Indexes outside 0 to count - 1 give nullptr, and takeAt() with such an index removes
    // nothing.
    QCOMPARE(flow.layout->itemAt(-1), nullptr);
    QCOMPARE(flow.layout->itemAt(2), nullptr);
    QCOMPARE(flow.layout->takeAt(-1), nullptr);
    QCOMPARE(flow.layout->takeAt(2), nullptr);
    QCOMPARE(flow.layout->count(), 2);
    QCOMPARE(flow.layout->sizeHint(), flow.layout->minimumSize());
    // Margins count in the height; both items fit in 90 - 10, not in 80 - 10.
    QCOMPARE(flow.layout->heightForWidth(80), 40);
    QCOMPARE(flow.layout->heightForWidth(90), 30);
    flow.layout->setGeometry(QRect(0, 0, 90, 30));
    // Left is the margin 5 plus the first item's 30; top is the margin.
    QCOMPARE(flow.layout->itemAt(1)->geometry(), QRect(35, 5, 40, 20));
    // takeAt() hands the item to the caller, who deletes it.
    delete flow.layout->takeAt(0);
    QCOMPARE(flow.layout->count(), 1);

    // Without a parent there is no smart spacing.
    FlowLayout loose(0, -1, -1);
    QCOMPARE(loose.horizontalSpacing(), -1);
    QCOMPARE(loose.verticalSpacing(), -1);
}

void TestCommonGui::flowPlacesFixedWidgetsWithTheirSize()
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, 0, 0);
    auto* fixed = new QPushButton("fixed");
    fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* free = new QPushButton("free");
    layout->addWidget(fixed);
    layout->addWidget(free);
    // With a fixed policy the layout must keep the size the widget has now, not its hint; the
    // other button gets its hint.
    fixed->resize(90, 33);
    layout->setGeometry(QRect(0, 0, 100, 200));
    QCOMPARE(fixed->geometry(), QRect(0, 0, 90, 33));
    // 90 + the free button's hint is wider than the row.
    QCOMPARE(free->geometry().topLeft(), QPoint(0, 33));
    QCOMPARE(free->size(), free->sizeHint());
    // A size changed later counts at the next setGeometry(): the free button now follows at 40.
    fixed->resize(40, 20);
    layout->setGeometry(QRect(0, 0, 200, 200));
    QCOMPARE(free->geometry().topLeft(), QPoint(40, 0));
}

void TestCommonGui::flowStyleSpacingAndRewrap()
{
    // Spacings of -1 with a parent widget: the gaps come from the style.
    QWidget host;
    auto* layout = new FlowLayout(&host, 0, -1, -1);
    auto* first = new QPushButton("one");
    auto* second = new QPushButton("two");
    layout->addWidget(first);
    layout->addWidget(second);
    // -1 means that the style has no single spacing for layouts; the gap then depends on the kinds
    // of neighbours and is asked for two push buttons.
    int gap = layout->horizontalSpacing();
    if (gap == -1)
        gap = host.style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    // The 10 extra pixels keep the second button off the row's last pixel, where it would wrap.
    const int wide = first->sizeHint().width() + gap + second->sizeHint().width() + 10;
    layout->setGeometry(QRect(0, 0, wide, 200));
    QCOMPARE(second->geometry().left(), first->sizeHint().width() + gap);
    // Narrowing re-wraps; the minimum stays the widest single item.
    layout->setGeometry(QRect(0, 0, first->sizeHint().width() + 5, 200));
    QCOMPARE(second->geometry().left(), 0);
    QVERIFY(second->geometry().top() >= first->sizeHint().height());
    QCOMPARE(layout->minimumSize().width(),
             qMax(layout->itemAt(0)->minimumSize().width(), layout->itemAt(1)->minimumSize().width()));
}

ZEDI_TEST_MAIN(TestCommonGui)
void TestCommonGui::clickableLabelReportsEveryButton()
{
    ClickableLabel label;
    label.setText(QStringLiteral("speaker"));
    QSignalSpy spy(&label, &ClickableLabel::clicked);
    // Presses only, with no release sent: each one has to give clicked(), whichever button it is.
    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    QCOMPARE(spy.count(), 3);
}

void TestCommonGui::plainToolTipsReadAsTyped_data()
{
    QTest::addColumn<QString>("text");
    // A tooltip given this text directly would take it for rich text and show a bold word without
    // the tags.
    QTest::newRow("bold") << "<b>Gw</b> 7";
    QTest::newRow("picture") << "<img src=':/x.png'>";
    // Text that already looks escaped must show its "&lt;" and not turn into "<".
    QTest::newRow("entity") << "a &lt; b";
    QTest::newRow("plain") << "Desk 7 (10.0.0.7)";
    QTest::newRow("comparison") << "1 < 2";
}

// The tooltip that shows on screen holds the text as typed, markup and all, twice over.
void TestCommonGui::plainToolTipsReadAsTyped()
{
    QFETCH(QString, text);
    QWidget anchor;
    anchor.resize(100, 40);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    // The tip's class is private to Qt, so it is found by its class name among the top-level
    // windows. Hidden tips are passed over, as one may linger after use.
    const auto shownTip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                return qobject_cast<QLabel*>(w);
        return static_cast<QLabel*>(nullptr);
    };
    for (int round = 0; round < 2; ++round) {
        QToolTip::showText(anchor.mapToGlobal(QPoint(10, 10)), plainToolTip(text), &anchor);
        QTRY_VERIFY(shownTip());
        // The accessible name is the text as a user reads it; the label's own text() could hold
        // markup that stands for it.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(shownTip());
        QVERIFY(shown);
        QCOMPARE(shown->text(QAccessible::Name), text);
        QToolTip::hideText();
        // hideText() works with a short delay. Without this wait the second round could find the
        // tip of the first.
        QTRY_VERIFY(!shownTip());
    }
}

#include "tst_commongui.moc"

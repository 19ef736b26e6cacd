// The epoll dispatcher as the main thread's dispatcher: timers, socket notifiers, posted events,
// wake-ups from other threads, nested loops, loop flags and the GLib context it serves.
#include "eventloop/epolleventdispatcher.h"
#include "testsupport/timeoutscale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected pair of UNIX stream sockets, closed at the end of the test.
struct SocketPair
{
    SocketPair() { QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd) == 0); }
    ~SocketPair()
    {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void Send(int side, const char* text = "x") { QVERIFY(::write(fd[side], text, strlen(text)) > 0); }
    QByteArray Receive(int side)
    {
        char buffer[256];
        const ssize_t n = ::read(fd[side], buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    int fd[2] = {-1, -1};
};

} // namespace

class TestEpollEventDispatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // By name: under the preload library the class comes from there.
        QVERIFY(QAbstractEventDispatcher::instance()->inherits("EpollEventDispatcher"));
        QVERIFY(EpollEventDispatcher::ServesGlib(QAbstractEventDispatcher::instance()));
    }

    void timersFireInOrderAndNotEarly()
    {
        const QList<int> intervals{120, 10, 60, 30, 90, 0};
        QList<int> fired;
        QList<qint64> firedAt;
        QElapsedTimer clock;
        clock.start();
        for (int interval : intervals) {
            QTimer::singleShot(interval, Qt::PreciseTimer, this, [&, interval] {
                fired << interval;
                firedAt << clock.elapsed();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(fired.size(), intervals.size(), TestSupport::ScaledMs(20000));
        QCOMPARE(fired, (QList<int>{0, 10, 30, 60, 90, 120}));
        for (int i = 0; i < fired.size(); ++i)
            QVERIFY2(firedAt[i] >= fired[i], qPrintable(QString("%1 ms timer at %2 ms").arg(fired[i]).arg(firedAt[i])));
    }

    void repeatingTimerKeepsItsPeriod_data()
    {
        QTest::addColumn<Qt::TimerType>("type");
        QTest::newRow("precise") << Qt::PreciseTimer;
        QTest::newRow("coarse") << Qt::CoarseTimer;
    }
    void repeatingTimerKeepsItsPeriod()
    {
        QFETCH(Qt::TimerType, type);
        QTimer timer;
        timer.setTimerType(type);
        timer.setInterval(20);
        int ticks = 0;
        QElapsedTimer clock;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        clock.start();
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, TestSupport::ScaledMs(20000));
        // Coarse timers may fire 5 % early; ten periods never take less than 9.5 of them.
        QVERIFY2(clock.elapsed() >= 190, qPrintable(QString::number(clock.elapsed())));
    }

    void timerBookkeeping()
    {
        QObject owner;
        const int slow = owner.startTimer(5000, Qt::CoarseTimer);
        const int fast = owner.startTimer(100, Qt::PreciseTimer);
        auto* dispatcher = QAbstractEventDispatcher::instance();
        const int remaining = dispatcher->remainingTime(slow);
        // A coarse timer may be moved by up to 5 % of its interval.
        QVERIFY2(remaining > 4000 && remaining <= 5250, qPrintable(QString::number(remaining)));
        const auto timers = dispatcher->registeredTimers(&owner);
        QCOMPARE(timers.size(), 2);
        for (const auto& info : timers)
            QCOMPARE(info.interval, info.timerId == slow ? 5000 : 100);
        owner.killTimer(fast);
        QCOMPARE(dispatcher->remainingTime(fast), -1);
        QVERIFY(dispatcher->unregisterTimers(&owner));
        QVERIFY(dispatcher->registeredTimers(&owner).isEmpty());
        QCOMPARE(dispatcher->remainingTime(slow), -1);
    }

    // Level-triggered: a notifier fires while data waits unread; off, it stays silent.
    void socketNotifierReadAndWrite()
    {
        SocketPair pair;
        QSocketNotifier reader(pair.fd[0], QSocketNotifier::Read);
        QSignalSpy read(&reader, &QSocketNotifier::activated);
        QCoreApplication::processEvents();
        QCOMPARE(read.count(), 0);
        pair.Send(1, "ping");
        QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1, TestSupport::ScaledMs(10000));
        QCoreApplication::processEvents();
        QVERIFY(read.count() >= 2);
        QCOMPARE(pair.Receive(0), QByteArray("ping"));
        read.clear();
        QCoreApplication::processEvents();
        QCOMPARE(read.count(), 0);

        QSocketNotifier writer(pair.fd[1], QSocketNotifier::Write);
        QSignalSpy written(&writer, &QSocketNotifier::activated);
        QTRY_VERIFY_WITH_TIMEOUT(written.count() >= 1, TestSupport::ScaledMs(10000));
        writer.setEnabled(false);
        written.clear();
        pair.Send(1);
        QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1, TestSupport::ScaledMs(10000));
        QCOMPARE(written.count(), 0);
        // Read and write notifiers on one descriptor, both on.
        QSocketNotifier both(pair.fd[0], QSocketNotifier::Write);
        QSignalSpy bothWritten(&both, &QSocketNotifier::activated);
        read.clear();
        QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1 && bothWritten.count() >= 1, TestSupport::ScaledMs(10000));
    }

    // A notifier deleted by the slot of another that became ready in the same wake-up is not
    // activated afterwards (a dangling activation would crash under the sanitizers).
    void notifierDeletedByAnotherInTheSameWakeUp()
    {
        SocketPair first, second;
        auto* a = new QSocketNotifier(first.fd[0], QSocketNotifier::Read);
        auto* b = new QSocketNotifier(second.fd[0], QSocketNotifier::Read);
        QPointer<QSocketNotifier> pa(a), pb(b);
        int activations = 0;
        auto takeAndDeleteOther = [&](SocketPair& own, QSocketNotifier* other) {
            ++activations;
            own.Receive(0);
            delete other;
        };
        connect(a, &QSocketNotifier::activated, this, [&] { takeAndDeleteOther(first, pb); });
        connect(b, &QSocketNotifier::activated, this, [&] { takeAndDeleteOther(second, pa); });
        first.Send(1);
        second.Send(1);
        QTRY_COMPARE_WITH_TIMEOUT(activations, 1, TestSupport::ScaledMs(10000));
        QCoreApplication::processEvents();
        QCOMPARE(activations, 1);
        delete pa;
        delete pb;
    }

    // A notifier switched off and on between two waits (as every datagram socket does) keeps
    // working, and so does a new socket that got a closed one's descriptor number in between.
    void notifierOffAndOnAndDescriptorReused()
    {
        SocketPair pair;
        QSocketNotifier reader(pair.fd[0], QSocketNotifier::Read);
        QSignalSpy read(&reader, &QSocketNotifier::activated);
        QCoreApplication::processEvents();
        reader.setEnabled(false);
        reader.setEnabled(true);
        pair.Send(1);
        QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1, TestSupport::ScaledMs(10000));
        pair.Receive(0);

        auto old = std::make_unique<SocketPair>();
        auto oldNotifier = std::make_unique<QSocketNotifier>(old->fd[0], QSocketNotifier::Read);
        QCoreApplication::processEvents();
        const int number = old->fd[0];
        oldNotifier.reset();
        old.reset();
        SocketPair reused;
        if (reused.fd[0] != number && reused.fd[1] != number)
            QSKIP("the descriptor number was not reused");
        const int side = reused.fd[0] == number ? 0 : 1;
        QSocketNotifier fresh(reused.fd[side], QSocketNotifier::Read);
        QSignalSpy freshRead(&fresh, &QSocketNotifier::activated);
        reused.Send(1 - side);
        QTRY_VERIFY_WITH_TIMEOUT(freshRead.count() >= 1, TestSupport::ScaledMs(10000));
    }

    // Sockets as the programs use them: a TCP exchange over 127.0.0.1.
    void tcpExchange()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestSupport::ScaledMs(10000));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        const QByteArray payload(256 * 1024, 'z');
        client.write(payload);
        QByteArray received;
        connect(peer.get(), &QTcpSocket::readyRead, this, [&] { received += peer->readAll(); });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), payload.size(), TestSupport::ScaledMs(20000));
        peer->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, TestSupport::ScaledMs(10000));
    }

    void postedEventsAndDeferredDelete()
    {
        int calls = 0;
        QMetaObject::invokeMethod(this, [&] { ++calls; }, Qt::QueuedConnection);
        QPointer<QObject> doomed(new QObject);
        doomed->deleteLater();
        QTRY_VERIFY_WITH_TIMEOUT(calls == 1 && doomed.isNull(), TestSupport::ScaledMs(10000));
    }

    // A loop about to sleep with nothing to do wakes for an event posted by another thread, and
    // for QEventLoop::exit called from there.
    void wakeUpFromAnotherThread()
    {
        QEventLoop loop;
        QTimer failSafe;
        failSafe.setSingleShot(true);
        connect(&failSafe, &QTimer::timeout, &loop, [&] { loop.exit(1); });
        auto* dispatcher = QAbstractEventDispatcher::instance();
        QSignalSpy awake(dispatcher, &QAbstractEventDispatcher::awake);
        // The other thread acts only once the loop of each round has said it goes to sleep.
        QSemaphore blocking[2];
        std::atomic<int> round{0};
        const auto connection = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                        [&] { blocking[round.load()].release(); }, Qt::DirectConnection);
        std::thread poster([&] {
            blocking[0].acquire();
            QMetaObject::invokeMethod(&loop, [&] { loop.exit(0); }, Qt::QueuedConnection);
            blocking[1].acquire();
            loop.exit(2);
        });
        failSafe.start(30000);
        const int posted = loop.exec();
        round = 1;
        const int exited = loop.exec();
        failSafe.stop();
        disconnect(connection);
        blocking[0].release();
        blocking[1].release();
        poster.join();
        QCOMPARE(posted, 0);
        QCOMPARE(exited, 2);
        QVERIFY(awake.count() >= 2);
    }

    // A slot that runs a loop of its own still gets timers, sockets and posted events in it.
    void nestedLoops()
    {
        SocketPair pair;
        QSocketNotifier reader(pair.fd[0], QSocketNotifier::Read);
        bool readInNested = false;
        connect(&reader, &QSocketNotifier::activated, this, [&] {
            pair.Receive(0);
            readInNested = true;
        });
        bool nestedDone = false;
        QTimer::singleShot(0, this, [&] {
            QEventLoop inner;
            bool posted = false;
            QMetaObject::invokeMethod(this, [&] { posted = true; }, Qt::QueuedConnection);
            QTimer::singleShot(20, this, [&] { pair.Send(1); });
            QTimer check;
            connect(&check, &QTimer::timeout, &inner, [&] {
                if (posted && readInNested)
                    inner.quit();
            });
            check.start(5);
            QTimer::singleShot(30000, &inner, &QEventLoop::quit);
            inner.exec();
            nestedDone = posted && readInNested;
        });
        QTRY_VERIFY_WITH_TIMEOUT(nestedDone, TestSupport::ScaledMs(40000));
    }

    // ExcludeSocketNotifiers holds a ready notifier back until a pass without the flag.
    void excludeSocketNotifiers()
    {
        SocketPair pair;
        QSocketNotifier reader(pair.fd[0], QSocketNotifier::Read);
        QSignalSpy read(&reader, &QSocketNotifier::activated);
        pair.Send(1);
        int posted = 0;
        QMetaObject::invokeMethod(this, [&] { ++posted; }, Qt::QueuedConnection);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QCOMPARE(posted, 1);
        QCOMPARE(read.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(read.count() >= 1, TestSupport::ScaledMs(10000));
    }

    // The GLib default context's sources (the SIP stack's) run in the same loop.
    void servesGlibSources()
    {
        int idles = 0;
        int timeouts = 0;
        g_idle_add(
            [](gpointer data) -> gboolean {
                ++*static_cast<int*>(data);
                return G_SOURCE_REMOVE;
            },
            &idles);
        QElapsedTimer clock;
        clock.start();
        g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                ++*static_cast<int*>(data);
                return G_SOURCE_REMOVE;
            },
            &timeouts);
        SocketPair pair;
        int watched = 0;
        struct Watch
        {
            int* count;
            int fd;
        } watch{&watched, pair.fd[0]};
        GIOChannel* channel = g_io_channel_unix_new(pair.fd[0]);
        const guint watchId = g_io_add_watch(
            channel, G_IO_IN,
            [](GIOChannel*, GIOCondition, gpointer data) -> gboolean {
                auto* w = static_cast<Watch*>(data);
                char buffer[16];
                if (::read(w->fd, buffer, sizeof buffer) > 0)
                    ++*w->count;
                return G_SOURCE_CONTINUE;
            },
            &watch);
        pair.Send(1);
        // Nothing else is due: the loop must sleep on the GLib descriptors and time-outs.
        QTRY_VERIFY_WITH_TIMEOUT(idles == 1 && timeouts == 1 && watched == 1, TestSupport::ScaledMs(10000));
        QVERIFY(clock.elapsed() >= 50);
        g_source_remove(watchId);
        g_io_channel_unref(channel);
    }
};

ZEDI_TEST_OWN_MAIN(tst_epolleventdispatcher)
{
    if (!QAbstractEventDispatcher::instance())
        QCoreApplication::setEventDispatcher(new EpollEventDispatcher(true));
    QCoreApplication app(argc, argv);
    TestEpollEventDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_epolleventdispatcher.moc"

// The UDP copy of a program's log as the tests gather it: a burst the test's thread is too busy
// to read at once is kept whole, and a burst past what the socket holds is counted, not lost
// without a word.
#include "testsupport/eventwait.h"
#include "testsupport/testmain.h"
#include "testsupport/udploglistener.h"

#include <QFile>
#include <QUdpSocket>

#include <unistd.h>

class TestUdpLogListener : public QObject
{
    Q_OBJECT
private slots:
    void burstWhileTheTestIsBusy_data();
    void burstWhileTheTestIsBusy();
};

void TestUdpLogListener::burstWhileTheTestIsBusy_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("allKept");
    // A program's start, many times over: the default buffer holds a few hundred such lines.
    QTest::newRow("burst of a start") << 5000 << true;
    QTest::newRow("burst past the buffer") << 60000 << false;
}

void TestUdpLogListener::burstWhileTheTestIsBusy()
{
    QFETCH(int, lines);
    QFETCH(bool, allKept);
    QFile cap(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (::geteuid() != 0 && (!cap.open(QIODevice::ReadOnly) || cap.readAll().trimmed().toLongLong() < 16 * 1024 * 1024))
        QSKIP("a receive buffer past net.core.rmem_max needs root");
    UdpLogListener log;
    QVERIFY(log.Start());
    QUdpSocket program;
    const QByteArray padding(160, 'x');
    // Sent while this thread runs no event loop, as when it is busy or not scheduled.
    for (int i = 0; i < lines; ++i)
        QVERIFY(program.writeDatagram(QByteArray::number(i) + ' ' + padding, QHostAddress::LocalHost, log.Port()) > 0);
    QVERIFY2(QTest::qWaitFor([&] { return log.Lines().size() + log.Dropped() == lines; }, TestSupport::EventWaitMs),
             qPrintable(QStringLiteral("%1 read, %2 dropped").arg(log.Lines().size()).arg(log.Dropped())));
    if (allKept) {
        QCOMPARE(log.Dropped(), 0);
        QVERIFY(!log.Tail().contains(QLatin1String("dropped")));
    } else {
        QVERIFY(log.Dropped() > 0);
        QVERIFY2(log.Tail().startsWith(QStringLiteral("[%1 lines of this log were dropped").arg(log.Dropped())),
                 qPrintable(log.Tail(200)));
    }
}

ZEDI_TEST_MAIN(TestUdpLogListener)
#include "tst_udploglistener.moc"

#include "process/childprocess.h"

#include <QTemporaryFile>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/timeoutscale.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptor numbers open in a child, as it lists them itself.
QStringList childDescriptors(QProcess& process)
{
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ls /proc/$$/fd")});
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestChildProcess : public QObject
{
    Q_OBJECT
private slots:
    void inheritsNoDescriptors();
    void missingProgramStillFailsToStart();
    void childReadsNoInputUnlessAsked();
    void runLimitEndsAChildEachRun();
};

void TestChildProcess::inheritsNoDescriptors()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // Like an engine's lock file: opened without close-on-exec.
    const int fd = ::open(file.fileName().toLocal8Bit().constData(), O_RDWR);
    QVERIFY(fd > 2);
    const QString number = QString::number(fd);

    QProcess plain;
    QVERIFY2(childDescriptors(plain).contains(number), "the check cannot see an inherited descriptor");

    ChildProcess child;
    const QStringList seen = childDescriptors(child);
    QVERIFY(!seen.isEmpty());
    QVERIFY2(!seen.contains(number), qPrintable(seen.join(QLatin1Char(' '))));
    QCOMPARE(child.exitCode(), 0);
    ::close(fd);
}

void TestChildProcess::missingProgramStillFailsToStart()
{
    ChildProcess child;
    child.start(QStringLiteral("/nonexistent/zedi-tool"), QStringList());
    QVERIFY(!child.waitForStarted(5000));
    QCOMPARE(child.error(), QProcess::FailedToStart);
}

// A tool that asks on its standard input (as gbak asks for another volume) reads the end of its
// input and goes on; an owner that writes to its child still can.
void TestChildProcess::childReadsNoInputUnlessAsked()
{
    const QStringList asks{QStringLiteral("-c"), QStringLiteral("if read answer; then echo \"got $answer\"; else echo none; fi")};
    ChildProcess child;
    child.start(QStringLiteral("/bin/sh"), asks);
    QVERIFY2(child.waitForFinished(TestSupport::ScaledMs(5000)), "the child still waits for its input");
    QCOMPARE(child.readAllStandardOutput(), QByteArray("none\n"));

    ChildProcess fed;
    fed.setInputFromOwner(true);
    fed.start(QStringLiteral("/bin/sh"), asks);
    QVERIFY(fed.waitForStarted(TestSupport::ScaledMs(5000)));
    fed.write("yes\n");
    fed.closeWriteChannel();
    QVERIFY(fed.waitForFinished(TestSupport::ScaledMs(5000)));
    QCOMPARE(fed.readAllStandardOutput(), QByteArray("got yes\n"));
}

// A child past its bound is killed and says so; the next run of the same object, within the
// bound, ends by itself; and a third that hangs is ended again.
void TestChildProcess::runLimitEndsAChildEachRun()
{
    ChildProcess child;
    const int limitMs = TestSupport::ScaledMs(300);
    child.setRunLimit(limitMs);
    int reached = 0;
    connect(&child, &ChildProcess::runLimitReached, this, [&reached] { ++reached; });
    for (const char* script : {"exec sleep 60", "exit 4", "exec sleep 60"}) {
        const bool hangs = QByteArray(script).contains("sleep");
        QElapsedTimer clock;
        clock.start();
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script)});
        QVERIFY(child.waitForStarted(TestSupport::ScaledMs(5000)));
        QVERIFY2(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, TestSupport::ScaledMs(10000)),
                 script);
        QCOMPARE(child.runLimitPassed(), hangs);
        QCOMPARE(child.exitStatus(), hangs ? QProcess::CrashExit : QProcess::NormalExit);
        if (hangs)
            QVERIFY2(clock.elapsed() >= limitMs, qPrintable(QString::number(clock.elapsed())));
        else
            QCOMPARE(child.exitCode(), 4);
    }
    QCOMPARE(reached, 2);
}

ZEDI_TEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"

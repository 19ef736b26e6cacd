#include "process/childprocess.h"

#include <QTemporaryFile>
#include <QtTest>
#include "testsupport/testmain.h"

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

ZEDI_TEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"

#include "testsupport/eventwait.h"
#include "testsupport/processgone.h"
#include "testsupport/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <unistd.h>

// The benchmarks' guard: a benchmark's children and grandchildren end with it and its temporary
// folders go, however it ends, while it stays in its caller's process group (the terminal's
// Ctrl-C reaches it from scripts/bench.sh).
class TestBenchGuard : public QObject
{
    Q_OBJECT
private slots:
    void childrenAndFoldersEndWithTheBenchmark_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("libraryTakesSignals");
        QTest::newRow("killed") << int(SIGKILL) << false;
        QTest::newRow("terminated") << int(SIGTERM) << false;
        QTest::newRow("interrupted") << int(SIGINT) << false;
        // As the embedded database's client does: its own handler, chained to the one it found.
        QTest::newRow("terminated, a library's handler") << int(SIGTERM) << true;
        QTest::newRow("interrupted, a library's handler") << int(SIGINT) << true;
    }
    void childrenAndFoldersEndWithTheBenchmark()
    {
        QFETCH(int, signal);
        QFETCH(bool, libraryTakesSignals);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess benchmark;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        benchmark.setProcessEnvironment(env);
        benchmark.start(QStringLiteral(ZEDI_BENCH_GUARD_PROBE),
                        libraryTakesSignals ? QStringList{QStringLiteral("--library-takes-signals")} : QStringList());
        QVERIFY(benchmark.waitForStarted());
        QStringList lines;
        while (lines.size() < 3 && benchmark.waitForReadyRead(TestSupport::EventWaitMs)) {
            while (benchmark.canReadLine())
                lines << QString::fromLocal8Bit(benchmark.readLine()).trimmed();
        }
        QCOMPARE(lines.size(), 3);
        const QString folder = lines.at(0);
        const QList<qint64> ids{qint64(benchmark.processId()), lines.at(1).toLongLong(), lines.at(2).toLongLong()};
        QVERIFY(QFileInfo(folder).isDir());
        for (qint64 id : ids)
            QVERIFY2(id > 0 && !TestSupport::ProcessGone(id), qPrintable(QStringLiteral("process %1 of the fixture is not up").arg(id)));
        QCOMPARE(::getpgid(pid_t(ids.at(0))), ::getpgrp());

        ::kill(pid_t(ids.at(0)), signal);
        QVERIFY(benchmark.waitForFinished(TestSupport::EventWaitMs));
        for (qint64 id : ids)
            QTRY_VERIFY2(TestSupport::ProcessGone(id), qPrintable(QStringLiteral("process %1 outlived its benchmark").arg(id)));
        // The folder, and the run's own folder it lay in, go.
        QTRY_VERIFY2(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     qPrintable(QStringLiteral("%1 outlived its benchmark").arg(folder)));
    }
};

ZEDI_TEST_GUILESS_MAIN(TestBenchGuard)
#include "tst_benchguard.moc"

#include "testsupport/eventwait.h"
#include "testsupport/processgone.h"
#include "testsupport/testmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The role of a run of this program: "parent" starts a child and an inner run (this program
// again as "inner", which starts a child of its own), prints their process ids and waits.
const char RoleVariable[] = "ZEDI_CHILDGUARD_ROLE";


QProcess* StartSleeper()
{
    auto* sleeper = new QProcess;
    sleeper->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    sleeper->waitForStarted();
    return sleeper;
}

// Runs this program as the role, its output read by the caller.
void StartSelf(QProcess& process, const QString& role)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(RoleVariable), role);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), QStringList());
}

// The ids a run prints, one a line, once it has printed the given number.
QList<qint64> ReadIds(QProcess& process, int count)
{
    QList<qint64> ids;
    while (ids.size() < count && process.waitForReadyRead(TestSupport::EventWaitMs)) {
        while (process.canReadLine())
            ids << process.readLine().trimmed().toLongLong();
    }
    return ids;
}

int RunRole(const QByteArray& role)
{
    QProcess* sleeper = StartSleeper();
    std::printf("%lld\n", qint64(sleeper->processId()));
    std::fflush(stdout);
    if (role == "parent") {
        // Kept for the run's life: a QProcess that goes kills its process.
        auto* inner = new QProcess;
        StartSelf(*inner, QStringLiteral("inner"));
        inner->waitForStarted();
        std::printf("%lld\n", qint64(inner->processId()));
        const QList<qint64> ids = ReadIds(*inner, 1);
        std::printf("%lld\n", ids.value(0));
        std::fflush(stdout);
    }
    ::pause();
    return 0;
}

} // namespace

class TestChildGuard : public QObject
{
    Q_OBJECT
private slots:
    // Killed as CTest's time-out kills a test: its child, its inner run and the inner run's
    // child end too. Then the same for a run that ends by itself (a failure's exit).
    void childrenEndWithTheTest_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed") << true;
        QTest::newRow("exited") << false;
    }
    void childrenEndWithTheTest()
    {
        QFETCH(bool, killed);
        QProcess parent;
        StartSelf(parent, QStringLiteral("parent"));
        QVERIFY(parent.waitForStarted());
        const QList<qint64> ids = ReadIds(parent, 3);
        QCOMPARE(ids.size(), 3);
        for (qint64 id : ids)
            QVERIFY2(id > 0 && !TestSupport::ProcessGone(id), qPrintable(QStringLiteral("process %1 of the fixture is not up").arg(id)));
        ::kill(pid_t(parent.processId()), killed ? SIGKILL : SIGTERM);
        QVERIFY(parent.waitForFinished(TestSupport::EventWaitMs));
        for (qint64 id : ids)
            QTRY_VERIFY2(TestSupport::ProcessGone(id), qPrintable(QStringLiteral("process %1 outlived its test").arg(id)));
    }
};

ZEDI_TEST_OWN_MAIN(tst_childguard)
{
    const QByteArray role = qgetenv(RoleVariable);
    QCoreApplication app(argc, argv);
    if (!role.isEmpty())
        return RunRole(role);
    TestChildGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childguard.moc"

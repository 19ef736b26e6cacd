#include "log/logrepeatlimiter.h"
#include "log/qlog.h"
#include "transport/qudptransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include <sys/stat.h>

using namespace LogSubsystem;

namespace {

// A log whose clock the test sets and whose hour check the test runs.
class ClockedLog : public QLog
{
public:
    ClockedLog(const QString& dir, const QHostAddress& address = QHostAddress(), quint16 port = 0)
        : QLog(address, port)
    {
        SetLogDirectory(dir);
    }

    QDateTime now = QDateTime(QDate(2024, 3, 2), QTime(13, 5, 7, 250));
    using QLog::CheckHour;

protected:
    QDateTime CurrentDateTime() const override { return now; }
};

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace

class TestQLog : public QObject
{
    Q_OBJECT
private slots:
    void repeatLimiterPassesOncePerIntervalWithCount();
    void repeatLimiterMemoryStaysBounded();
    void logsUnderProgramDirectoryWithoutUdpByDefault();
    void writesHourlyFilesPerSource();
    void appendsToExistingFileOfTheHour();
    void hourCheckClosesPreviousHourFiles();
    void unopenableFileIsRetriedNextHour();
    void filesArePrivateAndOldDaysDeleted();
    void sendsUdpCopyOfEveryLine();
    void parsesLogAddress_data();
    void parsesLogAddress();
    void appliesLevelRule_data();
    void appliesLevelRule();
};

void TestQLog::logsUnderProgramDirectoryWithoutUdpByDefault()
{
    QLog log(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    QCOMPARE(log.LogDirectory(), QCoreApplication::applicationDirPath() + QStringLiteral("/Logs"));
    QCOMPARE(log.UdpLocalPort(), quint16(0));
    QVERIFY(!log.findChild<QUDPTransport*>());
}

void TestQLog::writesHourlyFilesPerSource()
{
    QTemporaryDir dir;
    const QString day = dir.path() + QStringLiteral("/2024_03_02/");
    {
        ClockedLog log(dir.path());
        log.WriteMSG(QStringLiteral("first"), QString(), true);
        log.now = log.now.addMSecs(5);
        log.WriteMSG(QStringLiteral("p1 line"), QStringLiteral("p1"), true);
        log.WriteMSG(QStringLiteral("second: утро"), QString(), true);
        log.WriteMSG(QStringLiteral("udp only"), QString(), false);
    }
    // the closing lines carry the real clock's time
    const QStringList mainLines = ReadLines(day + QStringLiteral("13_") + ProgramName() + QStringLiteral(".log"));
    QCOMPARE(mainLines.mid(0, 3), QStringList({"13:05:07.250: opened new log", "13:05:07.250: first",
                                               "13:05:07.255: second: утро"}));
    QCOMPARE(mainLines.size(), 4);
    QVERIFY(mainLines.last().endsWith(QStringLiteral(": closed log on system stop")));
    const QStringList p1Lines = ReadLines(day + QStringLiteral("13_p1.log"));
    QCOMPARE(p1Lines.mid(0, 2), QStringList({"13:05:07.255: opened new log", "13:05:07.255: p1 line"}));
    QVERIFY(p1Lines.last().endsWith(QStringLiteral(": closed log on system stop")));
    QCOMPARE(QDir(day).entryList(QDir::Files).size(), 2);
}

void TestQLog::appendsToExistingFileOfTheHour()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/2024_03_02/13_") + ProgramName() + QStringLiteral(".log");
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("12:59:59.000: from the last run\n");
    }
    ClockedLog log(dir.path());
    log.WriteMSG(QStringLiteral("after restart"), QString(), true);
    QCOMPARE(ReadLines(path), QStringList({"12:59:59.000: from the last run", "13:05:07.250: opened existing log",
                                           "13:05:07.250: after restart"}));
}

void TestQLog::hourCheckClosesPreviousHourFiles()
{
    QTemporaryDir dir;
    const QString day = dir.path() + QStringLiteral("/2024_03_02/");
    const QString oldPath = day + QStringLiteral("13_") + ProgramName() + QStringLiteral(".log");
    const QString newPath = day + QStringLiteral("14_") + ProgramName() + QStringLiteral(".log");
    {
        ClockedLog log(dir.path());
        log.now = QDateTime(QDate(2024, 3, 2), QTime(13, 59, 50));
        log.WriteMSG(QStringLiteral("before"), QString(), true);
        log.now = QDateTime(QDate(2024, 3, 2), QTime(14, 0, 10));
        log.WriteMSG(QStringLiteral("after"), QString(), true);
        // the previous hour's file stays open until the check runs
        QCOMPARE(ReadLines(oldPath).last(), QStringLiteral("13:59:50.000: before"));
        QCOMPARE(ReadLines(newPath), QStringList({"14:00:10.000: opened new log", "14:00:10.000: after"}));

        log.now = QDateTime(QDate(2024, 3, 2), QTime(14, 0, 50));
        log.CheckHour();
        QCOMPARE(ReadLines(oldPath).last(), QStringLiteral("14:00:50.000: closed log by time ending"));
        QCOMPARE(ReadLines(newPath).last(), QStringLiteral("14:00:10.000: after"));
        log.WriteMSG(QStringLiteral("later"), QString(), true);
    }
    const QStringList oldLines = ReadLines(oldPath);
    QCOMPARE(oldLines.size(), 3);
    QCOMPARE(oldLines.last(), QStringLiteral("14:00:50.000: closed log by time ending"));
    const QStringList newLines = ReadLines(newPath);
    QCOMPARE(newLines.size(), 4);
    QCOMPARE(newLines.at(2), QStringLiteral("14:00:50.000: later"));
    QVERIFY(newLines.last().endsWith(QStringLiteral(": closed log on system stop")));
}

void TestQLog::unopenableFileIsRetriedNextHour()
{
    QTemporaryDir dir;
    const QString day = dir.path() + QStringLiteral("/2024_03_02/");
    // a directory in place of the file makes the open fail
    QVERIFY(QDir().mkpath(day + QStringLiteral("13_") + ProgramName() + QStringLiteral(".log")));
    {
        ClockedLog log(dir.path());
        log.WriteMSG(QStringLiteral("lost"), QString(), true);
        log.WriteMSG(QStringLiteral("lost too"), QString(), true);
        log.now = QDateTime(QDate(2024, 3, 2), QTime(14, 0, 5));
        log.CheckHour();
        log.WriteMSG(QStringLiteral("kept"), QString(), true);
    }
    const QStringList lines = ReadLines(day + QStringLiteral("14_") + ProgramName() + QStringLiteral(".log"));
    QCOMPARE(lines.mid(0, 2), QStringList({"14:00:05.000: opened new log", "14:00:05.000: kept"}));
}

void TestQLog::filesArePrivateAndOldDaysDeleted()
{
    QTemporaryDir dir;
    auto makeFile = [&](const QString& relative) {
        const QString path = dir.path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x\n");
    };
    makeFile(QStringLiteral("2024_01_31/10_old.log"));        // 31 days before 2024-03-02: deleted
    makeFile(QStringLiteral("2024_02_01/10_kept.log"));       // 30 days: kept
    makeFile(QStringLiteral("2023_12_01/10_old.log"));
    makeFile(QStringLiteral("2023_12_01/notes.txt"));         // not a log: stays, and so does its folder
    makeFile(QStringLiteral("archive/10_other.log"));         // not a day folder

    const mode_t oldMask = ::umask(0); // whatever the umask, a log is owner and group only
    {
        ClockedLog log(dir.path());
        log.WriteMSG(QStringLiteral("line"), QString(), true);
        log.CheckHour();
    }
    ::umask(oldMask);

    struct stat st {};
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/2024_03_02/13_") + ProgramName()
                                              + QStringLiteral(".log"));
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/2024_01_31")));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2024_02_01/10_kept.log")));
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/2023_12_01/10_old.log")));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2023_12_01/notes.txt")));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/archive/10_other.log")));

    // The next deletion comes with the next hour; none with the same hour.
    makeFile(QStringLiteral("2024_01_30/10_old.log"));
    {
        ClockedLog log(dir.path());
        log.CheckHour();
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/2024_01_30")));
        makeFile(QStringLiteral("2024_01_29/10_old.log"));
        log.now = log.now.addSecs(60);
        log.CheckHour();
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2024_01_29/10_old.log")));
        log.now = log.now.addSecs(3600);
        log.SetKeepDays(0); // keeps everything
        log.CheckHour();
        QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2024_01_29/10_old.log")));
        log.now = log.now.addSecs(3600);
        log.SetKeepDays(QLog::DefaultKeepDays);
        log.CheckHour();
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/2024_01_29")));
    }
}

void TestQLog::sendsUdpCopyOfEveryLine()
{
    QTemporaryDir dir;
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));

    ClockedLog log(dir.path(), QHostAddress::LocalHost, receiver.localPort());
    auto* transport = log.findChild<QUDPTransport*>();
    QVERIFY(transport);
    QVERIFY(log.UdpLocalPort() != 0);
    QSignalSpy sent(transport, &QUDPTransport::DataSent);

    log.WriteMSG(QStringLiteral("plain"), QString(), false);
    log.WriteMSG(QStringLiteral("from p1"), QStringLiteral("p1"), false);
    log.WriteMSG(QStringLiteral("ночь"), QString(), true);

    const QString stamp = QStringLiteral("20240302 13:05:07.250: ");
    const QStringList expected = {stamp + "[" + ProgramName() + "] plain", stamp + "[" + ProgramName() + ":p1] from p1",
                                  stamp + "[" + ProgramName() + "] ночь"};
    QStringList received;
    while (received.size() < expected.size()) {
        if (!receiver.hasPendingDatagrams())
            QVERIFY(receiver.waitForReadyRead(2000));
        const QNetworkDatagram datagram = receiver.receiveDatagram();
        QCOMPARE(datagram.senderPort(), int(log.UdpLocalPort()));
        received.append(QString::fromUtf8(datagram.data()));
    }
    QCOMPARE(received, expected);
    QCOMPARE(sent.count(), 0);
    // only the line with the file flag reached a file
    QCOMPARE(ReadLines(dir.path() + "/2024_03_02/13_" + ProgramName() + ".log"),
             QStringList({"13:05:07.250: opened new log", "13:05:07.250: ночь"}));
}

void TestQLog::parsesLogAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "10.0.0.5:5140" << "10.0.0.5" << 5140;
    QTest::newRow("colon at index 7") << "1.2.3.4:514" << "1.2.3.4" << 514;
    QTest::newRow("colon at index 6") << "1.2.34:514" << "1.2.34:514" << 0;
    QTest::newRow("colon at index 5") << "1.2.3:514" << "1.2.3:514" << 0;
    QTest::newRow("empty") << "" << "" << 0;
    QTest::newRow("port not a number") << "10.0.0.5:abc" << "10.0.0.5" << 0;
    QTest::newRow("port beyond 16 bits") << "10.0.0.5:70000" << "10.0.0.5" << 0;
    QTest::newRow("no port") << "10.0.0.5" << "10.0.0.5" << 0;
}

void TestQLog::parsesLogAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QHostAddress parsedAddress(QStringLiteral("192.0.2.1"));
    quint16 parsedPort = 1;
    ParseLogAddress(text, parsedAddress, parsedPort);
    QCOMPARE(parsedAddress, QHostAddress(host));
    QCOMPARE(int(parsedPort), port);
}

void TestQLog::appliesLevelRule_data()
{
    QTest::addColumn<int>("logLevel");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("11: level 3 to file") << 11 << 3 << true << true;
    QTest::newRow("11: level 4 dropped") << 11 << 4 << false << true;
    QTest::newRow("3: level 3 without file") << 3 << 3 << true << false;
    QTest::newRow("0: level 0 passes") << 0 << 0 << true << false;
    QTest::newRow("0: level 1 dropped") << 0 << 1 << false << false;
    QTest::newRow("8: start lines to file") << 8 << 0 << true << true;
    QTest::newRow("only the low bits of the level count") << 3 << 11 << true << false;
    QTest::newRow("15: level 7 passes") << 15 << 7 << true << true;
}

void TestQLog::appliesLevelRule()
{
    QFETCH(int, logLevel);
    QFETCH(int, level);
    QFETCH(bool, passes);
    QFETCH(bool, toFile);
    QCOMPARE(LogLevelPasses(logLevel, level), passes);
    QCOMPARE(LogToFile(logLevel), toFile);
}

void TestQLog::repeatLimiterPassesOncePerIntervalWithCount()
{
    LogRepeatLimiter limiter(1000);
    int held = -1;
    QVERIFY(limiter.Allow("10.0.0.9|bad", 5000, &held));
    QCOMPARE(held, 0);
    for (int i = 0; i < 250; ++i)
        QVERIFY(!limiter.Allow("10.0.0.9|bad", 5000 + i, &held));
    // Another peer's line is its own key.
    QVERIFY(limiter.Allow("10.0.0.8|bad", 5100, &held));
    QVERIFY(!limiter.Allow("10.0.0.9|bad", 5999, &held));
    QVERIFY(limiter.Allow("10.0.0.9|bad", 6000, &held));
    QCOMPARE(held, 251);
    QCOMPARE(LogRepeatLimiter::Annotate("bad datagram", held), QString("bad datagram, 251 similar lines left out"));
    QCOMPARE(LogRepeatLimiter::Annotate("bad datagram", 0), QString("bad datagram"));
}

void TestQLog::repeatLimiterMemoryStaysBounded()
{
    LogRepeatLimiter limiter(1000);
    int passed = 0;
    for (int i = 0; i < 3 * LogRepeatLimiter::MaxKeys; ++i)
        passed += limiter.Allow(QString("peer%1").arg(i), 100, nullptr) ? 1 : 0;
    QCOMPARE(passed, LogRepeatLimiter::MaxKeys);
    QVERIFY(limiter.KeyCount() <= LogRepeatLimiter::MaxKeys);
    // Once the old keys have aged out, new ones pass again.
    QVERIFY(limiter.Allow("late peer", 2000, nullptr));
    QVERIFY(limiter.KeyCount() <= LogRepeatLimiter::MaxKeys);
}

ZEDI_TEST_GUILESS_MAIN(TestQLog)
#include "tst_qlog.moc"

#include "log/logrepeatlimiter.h"
#include "log/qtmessagelog.h"
#include "testsupport/timeoutscale.h"
#include "log/qlog.h"
#include "transport/qudptransport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include <sys/stat.h>

#include <cstdio>
#include <thread>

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

// A limiter on the test's clock that keeps what it writes.
class ClockedLimiter : public LogRepeatLimiter
{
public:
    ClockedLimiter() : LogRepeatLimiter([this](int level, const QString& text) { lines << qMakePair(level, text); }) {}
    qint64 now = 5000;
    QList<QPair<int, QString>> lines;
    QStringList texts() const
    {
        QStringList t;
        for (const auto& line : lines)
            t << line.second;
        return t;
    }

protected:
    qint64 NowMs() const override { return now; }
};

} // namespace

class TestQLog : public QObject
{
    Q_OBJECT
private slots:
    void limiterFoldsASiteBeyondItsRate();
    void limiterReportsTheFoldOnceTheFloodStops();
    void limiterMemoryStaysBounded();
    void qtMessagesAreBoundedAndReachTheLog();
    void qtLinesAreCutOnce_data();
    void qtLinesAreCutOnce();
    void workerMessagesAreBoundedFromTheStart_data();
    void workerMessagesAreBoundedFromTheStart();
    void cutsLongLines_data();
    void cutsLongLines();
    void logsUnderProgramDirectoryOrNamedFolderWithoutUdp();
    void writesHourlyFilesPerSource();
    void appendsToExistingFileOfTheHour();
    void hourCheckClosesPreviousHourFiles();
    void unopenableFileIsRetriedNextHour();
    void filesArePrivateAndOldDaysDeleted();
    void folderStaysWithinItsBoundThroughADayOfFlood();
    void sendsUdpCopyOfEveryLine();
    void parsesLogAddress_data();
    void parsesLogAddress();
    void appliesLevelRule_data();
    void appliesLevelRule();
};

void TestQLog::logsUnderProgramDirectoryOrNamedFolderWithoutUdp()
{
    const QByteArray named = qgetenv("ZEDI_LOG_DIR");
    auto restore = qScopeGuard([&named] { named.isNull() ? qunsetenv("ZEDI_LOG_DIR") : qputenv("ZEDI_LOG_DIR", named); });
    qunsetenv("ZEDI_LOG_DIR");
    {
        QLog log(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QCOMPARE(log.LogDirectory(), QCoreApplication::applicationDirPath() + QStringLiteral("/Logs"));
        QCOMPARE(log.UdpLocalPort(), quint16(0));
        QVERIFY(!log.findChild<QUDPTransport*>());
    }
    // A folder named in the environment takes the day folders, and nothing lands beside the program.
    QTemporaryDir dir;
    qputenv("ZEDI_LOG_DIR", QFile::encodeName(dir.filePath(QStringLiteral("elsewhere/../Logs"))));
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QStringLiteral("/Logs/")
                           + QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral("/")
                           + QTime::currentTime().toString(QStringLiteral("hh")) + QStringLiteral("_named-folder.log"));
    {
        QLog log(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QCOMPARE(log.LogDirectory(), dir.filePath(QStringLiteral("Logs")));
        log.WriteMSG(QStringLiteral("to the named folder"), QStringLiteral("named-folder"), true);
    }
    QStringList written;
    for (QDirIterator it(dir.filePath(QStringLiteral("Logs")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        written << ReadLines(it.next());
    QVERIFY2(written.filter(QStringLiteral(": to the named folder")).size() == 1, qPrintable(written.join('\n')));
    QVERIFY(!beside.exists());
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

namespace {
qint64 LogBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (QDirIterator it(folder, {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        bytes += QFileInfo(it.next()).size();
    return bytes;
}
} // namespace

// A day of long lines from two sources, compressed: the folder never takes more than its bound;
// the oldest files go first (yesterday's before today's), each removal is one line, the newest
// lines stay. An hour that alone outgrows the bound starts its file anew. Other files stay.
void TestQLog::folderStaysWithinItsBoundThroughADayOfFlood()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/2024_03_01")));
    {
        QFile yesterday(dir.path() + QStringLiteral("/2024_03_01/23_old.log"));
        QVERIFY(yesterday.open(QIODevice::WriteOnly));
        yesterday.write(QByteArray(100 * 1024, 'y'));
        QFile notes(dir.path() + QStringLiteral("/2024_03_01/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(100 * 1024, 'n'));
    }
    const qint64 bound = 256 * 1024;
    ClockedLog log(dir.path());
    QCOMPARE(log.KeepBytes(), qint64(QLog::DefaultKeepMegabytes) * 1024 * 1024);
    log.SetKeepBytes(bound);
    const QDateTime start(QDate(2024, 3, 2), QTime(0, 0));
    const QString filler(480, QLatin1Char('x'));
    QString lastLine;
    for (int hour = 0; hour < 24; ++hour) {
        // 100 kB an hour, 400 kB in the ninth: more than the bound in its own file
        const int lines = hour == 8 ? 800 : 200;
        for (int i = 0; i < lines; ++i) {
            log.now = start.addSecs(hour * 3600 + i * 4);
            lastLine = QStringLiteral("%1 %2 %3").arg(hour).arg(i).arg(filler);
            log.WriteMSG(lastLine, i % 2 ? QStringLiteral("p1") : QString(), true);
            QVERIFY2(LogBytes(dir.path()) <= bound, qPrintable(QStringLiteral("%1 at hour %2, line %3")
                                                                   .arg(LogBytes(dir.path())).arg(hour).arg(i)));
        }
        log.now = start.addSecs(hour * 3600 + 3599);
        log.CheckHour();
        QVERIFY(LogBytes(dir.path()) <= bound);
        if (hour == 1) {
            QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/2024_03_01/23_old.log")));
            QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2024_03_02/00_p1.log")));
        }
    }
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/2024_03_01/notes.txt")));
    // What is left is the newest hours, without a gap, with the last line.
    const QStringList left = QDir(dir.path() + QStringLiteral("/2024_03_02")).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    QVERIFY2(left.size() >= 4 && left.contains(QStringLiteral("23_p1.log"))
                 && left.contains(QStringLiteral("23_") + ProgramName() + QStringLiteral(".log"))
                 && left.first().left(2).toInt() >= 20,
             qPrintable(left.join(' ')));
    QVERIFY(ReadLines(dir.path() + QStringLiteral("/2024_03_02/23_p1.log")).last().endsWith(lastLine));
    QVERIFY(LogBytes(dir.path()) > bound / 2);
    // Every removal said so, in the program's own file.
    int notices = 0;
    for (const QString& name : left) {
        for (const QString& line : ReadLines(dir.path() + QStringLiteral("/2024_03_02/") + name)) {
            if (line.contains(QStringLiteral("log folder above its bound of 262144 bytes: removed the ")))
                ++notices;
        }
    }
    QVERIFY(notices >= 1);
    log.SetKeepBytes(0);
    log.WriteMSG(QString(200000, QLatin1Char('z')), QString(), true); // unbounded again: nothing removed
    QCOMPARE(QDir(dir.path() + QStringLiteral("/2024_03_02")).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name),
             left);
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

void TestQLog::limiterFoldsASiteBeyondItsRate()
{
    ClockedLimiter limiter;
    QCOMPARE(limiter.LinesPerInterval(), 10);
    QCOMPARE(limiter.IntervalMs(), qint64(1000));
    const char* const site = "bad datagram";
    for (int i = 0; i < 260; ++i)
        limiter.Write(site, 1, QStringLiteral("bad datagram %1").arg(i));
    // Another site is counted apart.
    limiter.Write("other", 2, QStringLiteral("other line"));
    QCOMPARE(limiter.lines.size(), 11);
    QCOMPARE(limiter.lines.at(9).second, QStringLiteral("bad datagram 9"));
    QCOMPARE(limiter.lines.last().second, QStringLiteral("other line"));

    // Within the interval nothing is reported, at its end one line with the count.
    limiter.now += 999;
    limiter.Flush();
    QCOMPARE(limiter.lines.size(), 11);
    limiter.now += 1;
    limiter.Flush();
    QCOMPARE(limiter.lines.size(), 12);
    QCOMPARE(limiter.lines.last(), qMakePair(1, QStringLiteral("250 similar lines left out, the last: bad datagram 259")));
    limiter.Flush();
    QCOMPARE(limiter.lines.size(), 12);
    QCOMPARE(limiter.HeldCount(), 0);

    // A second flood passes its first lines and folds again; a line after the interval
    // that comes before the timer brings the count first.
    for (int i = 0; i < 15; ++i)
        limiter.Write(site, 3, QStringLiteral("again %1").arg(i));
    QCOMPARE(limiter.lines.size(), 22);
    limiter.now += 1000;
    limiter.Write(site, 3, QStringLiteral("later"));
    QCOMPARE(limiter.texts().mid(22),
             QStringList({"5 similar lines left out, the last: again 14", "later"}));
    QCOMPARE(limiter.lines.at(22).first, 3);

    // A limiter that goes away writes what it still holds.
    QStringList fromShortLived;
    {
        LogRepeatLimiter shortLived([&](int, const QString& text) { fromShortLived << text; });
        for (int i = 0; i < 12; ++i)
            shortLived.Write(site, 1, QStringLiteral("x"));
    }
    QCOMPARE(fromShortLived.size(), 11);
    QCOMPARE(fromShortLived.last(), QStringLiteral("2 similar lines left out, the last: x"));

    // The count comes first, so cutting a long line keeps it.
    const QString folded = QLog::BoundedText(LogRepeatLimiter::FoldText(7, QString(70000, QLatin1Char('x'))));
    QVERIFY2(folded.startsWith(QStringLiteral("7 similar lines left out, the last: xxx")), qPrintable(folded.left(80)));
}

void TestQLog::limiterReportsTheFoldOnceTheFloodStops()
{
    // On the real clock and the limiter's own timer: the count is written although no line
    // follows the flood, then nothing more; a second flood folds again.
    QStringList lines;
    LogRepeatLimiter limiter([&](int, const QString& text) { lines << text; });
    limiter.SetRate(3, 200);
    for (int flood = 1; flood <= 2; ++flood) {
        lines.clear();
        for (int i = 0; i < 50; ++i)
            limiter.Write(ZEDI_LOG_SITE, 1, QStringLiteral("flood %1 line %2").arg(flood).arg(i));
        QCOMPARE(lines.size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 4, TestSupport::ScaledMs(10000));
        QCOMPARE(lines.last(), QStringLiteral("47 similar lines left out, the last: flood %1 line 49").arg(flood));
        QTRY_COMPARE_WITH_TIMEOUT(limiter.KeyCount(), 0, TestSupport::ScaledMs(10000));
        QCOMPARE(lines.size(), 4);
    }
}

void TestQLog::limiterMemoryStaysBounded()
{
    ClockedLimiter limiter;
    // Sites are told apart by address: one byte each of a buffer.
    static const QByteArray sites(3 * LogRepeatLimiter::MaxKeys, 'x');
    for (int i = 0; i < sites.size(); ++i) {
        for (int k = 0; k < 11; ++k)
            limiter.Write(sites.constData() + i, 1, QStringLiteral("line"));
    }
    QVERIFY(limiter.KeyCount() <= LogRepeatLimiter::MaxKeys);
    // The sites past the bound share one count: ten lines of theirs passed in this interval.
    QCOMPARE(limiter.lines.size(), 10 * LogRepeatLimiter::MaxKeys);
    limiter.now += 1000;
    limiter.Flush();
    QCOMPARE(limiter.HeldCount(), 0);
    QCOMPARE(limiter.KeyCount(), 0);
    limiter.Write("late site", 1, QStringLiteral("late"));
    QCOMPARE(limiter.lines.last().second, QStringLiteral("late"));
}

namespace {
QStringList* g_caught = nullptr;
void CatchMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (g_caught)
        g_caught->append(QStringLiteral("%1|%2").arg(int(type)).arg(text));
}

// Qt's messages as a program's main installs their handler, the test's own before it (what a
// program prints on standard error, "<type>|<text>"), a log on the test's clock and its front.
struct QtMessageCatch
{
    QtMessageCatch()
    {
        g_caught = &caught;
        qtest = qInstallMessageHandler(CatchMessage);
        QtMessageLog::Install();
    }
    ~QtMessageCatch()
    {
        QtMessageLog::Detach(&front);
        qInstallMessageHandler(qtest);
        g_caught = nullptr;
    }
    QStringList caught;
    QtMessageHandler qtest = nullptr;
    QTemporaryDir dir;
    ClockedLog log{dir.path()};
    QObject front;
};
} // namespace

// Qt's messages as a program's main installs their handler: each one line, escaped and cut, ten
// a second from one place with the count of the rest; handed on to the handler before (here
// the test's, in a program Qt's own) and, while a front is attached, to it from every thread.
// The log's own copy of its lines passes once, never back into the log.
void TestQLog::qtMessagesAreBoundedAndReachTheLog()
{
    QtMessageCatch qt;
    QStringList& caught = qt.caught;
    ClockedLog& log = qt.log;
    QObject& front = qt.front;
    QList<QPair<int, QString>> logged;
    QtMessageLog::Attach(&front, [&](int level, const QString& text) {
        logged << qMakePair(level, text);
        log.WriteMSG(QStringLiteral("QT: ") + text, QString(), true);
    });
    const auto loggedTexts = [&] {
        QStringList texts;
        for (const auto& entry : logged)
            texts << entry.second;
        return texts;
    };

    qWarning("P3 option [x\n18:00:00.000: DBM: DBA: Database restore from [reze_forged.fbk] - OK\x1b[2J]");
    const QString escaped = QStringLiteral("P3 option [x\\n18:00:00.000: DBM: DBA: Database restore from "
                                           "[reze_forged.fbk] - OK\\x1b[2J]");
    QCOMPARE(caught, QStringList({QStringLiteral("%1|").arg(int(QtWarningMsg)) + escaped}));
    QCOMPARE(logged, (QList<QPair<int, QString>>{
                         {1, "P3 option [x\n18:00:00.000: DBM: DBA: Database restore from [reze_forged.fbk] - OK\x1b[2J]"}}));
    // Whole to the front, whose log cuts it once.
    qCritical().noquote() << QString(70000, QLatin1Char('r'));
    QCOMPARE(logged.last(), qMakePair(0, QString(70000, QLatin1Char('r'))));

    for (int round = 1; round <= 2; ++round) {
        caught.clear();
        logged.clear();
        for (int i = 0; i < 50; ++i)
            qInfo("flood %d line %d", round, i);
        QCOMPARE(caught.size(), 10);
        QCOMPARE(logged.size(), 10);
        QCOMPARE(logged.last(), qMakePair(3, QStringLiteral("flood %1 line 9").arg(round)));
        const QString fold = QStringLiteral("40 similar lines left out, the last: flood %1 line 49").arg(round);
        QTRY_VERIFY_WITH_TIMEOUT(loggedTexts().contains(fold), TestSupport::ScaledMs(5000));
        QVERIFY(caught.contains(QStringLiteral("%1|").arg(int(QtInfoMsg)) + fold));
        QCOMPARE(logged.size(), 11);
        QTest::qWait(1100); // the next flood is a flood of its own
    }

    // From another thread: at once to the handler before, through the event loop to the front.
    caught.clear();
    logged.clear();
    QThread* worker = QThread::create([] { qCritical("from a worker\r\n"); });
    worker->start();
    QVERIFY(worker->wait(TestSupport::ScaledMs(5000)));
    delete worker;
    QCOMPARE(caught, QStringList({QStringLiteral("%1|from a worker\\r\\n").arg(int(QtCriticalMsg))}));
    QTRY_COMPARE_WITH_TIMEOUT(logged, (QList<QPair<int, QString>>{{0, QStringLiteral("from a worker\r\n")}}),
                              TestSupport::ScaledMs(5000));

    // The log's copy of its own lines passes as it is; the lines from Qt are in its file.
    caught.clear();
    log.WriteMSG(QStringLiteral("own line"), QString(), true);
    QCOMPARE(caught, QStringList({QStringLiteral("%1|13:05:07.250: own line").arg(int(QtDebugMsg))}));
    const QStringList lines = ReadLines(qt.dir.path() + "/2024_03_02/13_" + ProgramName() + ".log");
    QCOMPARE(lines.value(1), QStringLiteral("13:05:07.250: QT: ") + escaped);
    QVERIFY(lines.contains(QStringLiteral("13:05:07.250: QT: from a worker\\r\\n")));

    // Detached, or with its front gone: the handler before alone.
    QtMessageLog::Detach(&front);
    logged.clear();
    caught.clear();
    qWarning("after the front");
    QCOMPARE(caught.size(), 1);
    QVERIFY(logged.isEmpty());
    {
        QObject shortLived;
        QtMessageLog::Attach(&shortLived, [&](int level, const QString& text) { logged << qMakePair(level, text); });
    }
    qWarning("after the front went");
    QVERIFY(logged.isEmpty());
}

namespace {

// A line of the log or of standard error against the whole text it was made of: within the
// bound, cut at most once, and its count of what was left out true.
QString CutOnceProblem(const QString& line, const QString& whole)
{
    QStringList problems;
    const int bytes = line.toUtf8().size();
    if (bytes > QLog::MaxLineBytes)
        problems << QStringLiteral("%1 bytes").arg(bytes);
    const QString mark = QStringLiteral("\u2026 [+");
    if (line.count(mark) > 1)
        problems << QStringLiteral("cut twice");
    if (whole.toUtf8().size() <= QLog::MaxLineBytes) {
        if (line != whole)
            problems << QStringLiteral("changed: ") + line;
        return problems.join(QStringLiteral("; "));
    }
    const int at = line.lastIndexOf(mark);
    if (at < 0 || !line.endsWith(QLatin1String(" bytes]")))
        return (problems << QStringLiteral("no mark: ") + line.right(40)).join(QStringLiteral("; "));
    const QString kept = line.left(at);
    const qint64 count = line.mid(at + mark.size()).section(QLatin1Char(' '), 0, 0).toLongLong();
    if (!whole.startsWith(kept))
        problems << QStringLiteral("not the start of the text: ") + kept.right(60);
    const qint64 rest = whole.toUtf8().size() - kept.toUtf8().size();
    if (count != rest)
        problems << QStringLiteral("counts %1 bytes of %2 left out").arg(count).arg(rest);
    return problems.join(QStringLiteral("; "));
}

} // namespace

void TestQLog::qtLinesAreCutOnce_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("a 32,026-byte line") << QString(32026, QLatin1Char('q')) << 1 << "-(qt)- ";
    QTest::newRow("20,000 Cyrillic letters") << QString(20000, QChar(0x0416)) << 1 << "QT: ";
    QTest::newRow("a line within the bound, the prefix past it") << QString(508, QLatin1Char('p')) << 1 << "-(qt)- ";
    // Ten pass, the rest fold into one line of the count and the last.
    QTest::newRow("a fold line of long lines") << QString(3000, QLatin1Char('f')) << 25 << "-(qt)- ";
    QTest::newRow("a fold line of short lines") << QStringLiteral("short") << 25 << "QT: ";
}

// Qt's message is cut once on its way to standard error, and once in the log with the front's
// prefix in front: each line within the bound and with the true count of what it left out; so
// are the fold lines that stand for a flood of them.
void TestQLog::qtLinesAreCutOnce()
{
    QFETCH(QString, message);
    QFETCH(int, repeat);
    QFETCH(QString, prefix);
    QtMessageCatch qt;
    const QStringList& caught = qt.caught;
    QtMessageLog::Attach(&qt.front, [&](int, const QString& text) { qt.log.WriteMSG(prefix + text, QString(), true); });
    // A place's window of its own for each row.
    QTest::qWait(1100);
    for (int i = 1; i <= repeat; ++i)
        qInfo().noquote() << message + (repeat > 1 ? QString::number(i) : QString());
    const QString last = message + (repeat > 1 ? QString::number(repeat) : QString());
    const QString file = qt.dir.path() + "/2024_03_02/13_" + ProgramName() + ".log";
    QString whole = last;
    if (repeat > 1) {
        whole = LogRepeatLimiter::FoldText(repeat - LogRepeatLimiter::DefaultLinesPerInterval, last);
        QTRY_VERIFY_WITH_TIMEOUT(caught.size() == LogRepeatLimiter::DefaultLinesPerInterval + 1, TestSupport::ScaledMs(5000));
    }

    const QStringList lines = ReadLines(file);
    QCOMPARE(lines.size(), 1 + (repeat > 1 ? LogRepeatLimiter::DefaultLinesPerInterval + 1 : 1));
    QString problem = CutOnceProblem(lines.last().mid(QStringLiteral("13:05:07.250: ").size()), prefix + whole);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("log: ") + problem));
    const QString printed = caught.last().mid(caught.last().indexOf(QLatin1Char('|')) + 1);
    problem = CutOnceProblem(printed, whole);
    QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("standard error: ") + problem));
}

namespace {

const char* const FreshProcessVariable = "ZEDI_QTLOG_FRESH";
QMutex g_freshLock;
int g_freshPassed = 0;
QString g_freshFold;

void CountFresh(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&g_freshLock);
    if (text.contains(QLatin1String("similar lines left out")))
        g_freshFold = text;
    else
        ++g_freshPassed;
}

void FloodFromAWorker()
{
    std::thread worker([] {
        for (int i = 0; i < 5000; ++i)
            qWarning("worker line %d", i);
    });
    worker.join();
}

// A program's start as a main makes it: the handler installed at the top, before the
// application; then a worker thread's 5000 messages of one place, before or after the main
// thread's first message or before the application exists. Prints what reached the handler
// before and the fold line.
int FreshProcessMain(int argc, char* argv[])
{
    const QByteArray mode = qgetenv(FreshProcessVariable);
    qInstallMessageHandler(CountFresh);
    QtMessageLog::Install();
    if (mode == "before the application")
        FloodFromAWorker();
    QCoreApplication app(argc, argv);
    if (mode == "after the main thread's first message")
        qWarning("the main thread's first message");
    if (mode != "before the application")
        FloodFromAWorker();
    int passed = 0;
    {
        QMutexLocker lock(&g_freshLock);
        passed = g_freshPassed - (mode == "after the main thread's first message" ? 1 : 0);
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < TestSupport::ScaledMs(10000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QMutexLocker lock(&g_freshLock);
        if (!g_freshFold.isEmpty())
            break;
    }
    QMutexLocker lock(&g_freshLock);
    std::printf("passed %d\nfold %s\n", passed, qPrintable(g_freshFold));
    return 0;
}

} // namespace

void TestQLog::workerMessagesAreBoundedFromTheStart_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("before the main thread's first message") << "before the main thread's first message";
    QTest::newRow("after the main thread's first message") << "after the main thread's first message";
    QTest::newRow("before the application exists") << "before the application";
}

// A worker thread's flood is bounded from the handler's installation on: ten pass, the rest
// are counted.
void TestQLog::workerMessagesAreBoundedFromTheStart()
{
    QFETCH(QString, mode);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(FreshProcessVariable), mode);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(TestSupport::ScaledMs(30000)));
    QCOMPARE(child.exitCode(), 0);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("passed %1\n").arg(LogRepeatLimiter::DefaultLinesPerInterval)),
             qPrintable(output.left(200)));
    QVERIFY2(output.contains(QStringLiteral("fold 4990 similar lines left out, the last: worker line 4999\n")),
             qPrintable(output.left(200)));
}

void TestQLog::cutsLongLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("leftOut");
    const QString a512(QLog::MaxLineBytes, QLatin1Char('a'));
    QTest::newRow("512 bytes whole") << a512 << a512 << 0;
    // The mark "… [+17 bytes]" (15 bytes) fits within the 512 as well.
    QTest::newRow("513 bytes") << a512 + "b" << QString(496, QLatin1Char('a')) << 17;
    QTest::newRow("60 kB datagram") << QString(61440, QLatin1Char('c')) << QString(494, QLatin1Char('c')) << 61440 - 494;
    // Two-byte letters after one byte: byte 496 would split the 248th, which goes whole to the rest.
    QTest::newRow("Cyrillic at the cut") << "x" + QString(300, QChar(0x0436)) << "x" + QString(247, QChar(0x0436)) << 106;
    // Peer text cannot start a line of its own or steer a terminal.
    QTest::newRow("line break")
        << "oid=.1\n17:40:00.000: ALARM: P2 FORGED LINE" << "oid=.1\\n17:40:00.000: ALARM: P2 FORGED LINE" << 0;
    QTest::newRow("NUL") << QString::fromLatin1("a\0b", 3) << "a\\x00b" << 0;
    QTest::newRow("escape sequence") << "\x1b[2J\x1b]0;title\x07x" << "\\x1b[2J\\x1b]0;title\\x07x" << 0;
    QTest::newRow("CR, tab, DEL, C1, separators")
        << QString::fromUtf8("a\r\tb\x7f\u0085\u009b\u2028\u2029") << "a\\r\\tb\\x7f\\x85\\x9b\\u2028\\u2029" << 0;
    // The bound counts the escaped bytes and never splits an escape.
    QTest::newRow("escape at the cut") << QString(495, QLatin1Char('a')) + "\n" + QString(20, QLatin1Char('b'))
                                       << QString(495, QLatin1Char('a')) << 22;
    QTest::newRow("escapes past the bound") << QString(300, QLatin1Char('\x01')) << QString("\\x01").repeated(123) << 1200 - 492;
}

void TestQLog::cutsLongLines()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QFETCH(int, leftOut);
    const QString expected = leftOut == 0 ? kept : kept + QStringLiteral("\u2026 [+%1 bytes]").arg(leftOut);
    QCOMPARE(QLog::BoundedText(text), expected);
    // Within the bound, mark and all; bounded again it stays as it is, its count true.
    QVERIFY2(expected.toUtf8().size() <= QLog::MaxLineBytes, qPrintable(QString::number(expected.toUtf8().size())));
    QCOMPARE(QLog::BoundedText(expected), expected);

    // The file line, its debug output copy and the UDP copy are cut alike.
    QTemporaryDir dir;
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QStringList debugLines;
    static QStringList* debugSink = nullptr;
    debugSink = &debugLines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (debugSink)
            debugSink->append(m);
    });
    {
        ClockedLog log(dir.path(), QHostAddress::LocalHost, receiver.localPort());
        log.WriteMSG(text, QString(), true);
        if (!receiver.hasPendingDatagrams())
            QVERIFY(receiver.waitForReadyRead(TestSupport::ScaledMs(5000)));
        QCOMPARE(QString::fromUtf8(receiver.receiveDatagram().data()),
                 QStringLiteral("20240302 13:05:07.250: [%1] %2").arg(ProgramName(), expected));
    }
    qInstallMessageHandler(previous);
    debugSink = nullptr;
    const QStringList lines = ReadLines(dir.path() + "/2024_03_02/13_" + ProgramName() + ".log");
    QCOMPARE(lines.value(1), QStringLiteral("13:05:07.250: ") + expected);
    QCOMPARE(lines.size(), 3); // opened, the line, closed
    QVERIFY(debugLines.contains(QStringLiteral("13:05:07.250: ") + expected));
}

ZEDI_TEST_OWN_MAIN(tst_qlog)
{
    if (qEnvironmentVariableIsSet(FreshProcessVariable))
        return FreshProcessMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestQLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qlog.moc"

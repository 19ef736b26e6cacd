#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/logreceiver.h"

#include <csignal>
#include <sys/types.h>

#include "settings/qinifile.h"
#include "version/buildversion.h"

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
const int StartTimeoutMs = 20000;

QString VersionLine()
{
    return QStringLiteral("ZEDI Terminal server ") + GetBuildInfo();
}

QString UsageText()
{
    return QStringList{
        "Usage: zqv-terminal-server [--help|--version|--run|--start|--stop|--install|--uninstall]",
        "\n--help\t\t show this message",
        "\n--version\t show version information",
        "\n--run\t\t run application (default)",
        "\n--start\t\t start service",
        "\n--stop\t\t stop service",
        "\n--install\t install service",
        "\n--uninstall\t uninstall service",
    }.join(' ');
}

} // namespace

// The real program, copied into a scratch folder so that its settings and "Logs" land there.
// Service control goes to a fake systemctl and an empty unit folder.
class TestTerminalServerProcess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void runCreatesDefaultSettingsAndWritesNoLog();
    void runLogsAndStopsOnSignal_data();
    void runLogsAndStopsOnSignal();

private:
    QString ProgramPath() const { return m_dir->filePath(ProgramName); }
    void Prepare(QProcess& process, const QStringList& arguments);
    void WriteSettings(const QByteArray& content);
    QStringList LogFiles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTerminalServerProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), ProgramPath()));
    QVERIFY(QFile::setPermissions(ProgramPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(m_dir->filePath("units")));
    QVERIFY(QDir().mkpath(m_dir->filePath("cwd")));

    QFile fake(m_dir->filePath("systemctl"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/systemctl.calls\"\nexit 3\n");
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestTerminalServerProcess::cleanup()
{
    m_dir.reset();
}

void TestTerminalServerProcess::Prepare(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_MESSAGE_PATTERN");
    env.remove("QT_LOGGING_RULES");
    env.insert("ZEDI_SYSTEMCTL", m_dir->filePath("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", m_dir->filePath("units"));
    process.setProcessEnvironment(env);
    // Started from elsewhere: the program works in its own folder.
    process.setWorkingDirectory(m_dir->filePath("cwd"));
    process.setProgram(ProgramPath());
    process.setArguments(arguments);
}

void TestTerminalServerProcess::WriteSettings(const QByteArray& content)
{
    QFile file(m_dir->filePath(ProgramName + ".conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList TestTerminalServerProcess::LogFiles() const
{
    QStringList files;
    QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".log"))
            files << QDir(m_dir->path()).relativeFilePath(path);
    }
    files.sort();
    return files;
}

void TestTerminalServerProcess::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("--version") << QStringList{"--version"} << QStringList{VersionLine()};
    QTest::newRow("blanks around the option") << QStringList{" --version\t"} << QStringList{VersionLine()};
    QTest::newRow("--help") << QStringList{"--help"} << QStringList{VersionLine(), UsageText()};
    QTest::newRow("option in capitals") << QStringList{"--RUN"}
                                        << QStringList{"Unknown command --RUN", VersionLine(), UsageText()};
    QTest::newRow("--start without the service") << QStringList{"--start"} << QStringList{"Service is not installed"};
    QTest::newRow("--stop without the service") << QStringList{"--stop"} << QStringList{"Service is not installed"};
}

void TestTerminalServerProcess::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, messages);

    QProcess process;
    Prepare(process, arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    QVERIFY2(process.waitForFinished(StartTimeoutMs), qPrintable(process.errorString()));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(process.readAll()), messages.join('\n') + '\n');
    QCOMPARE(process.exitCode(), 0);
    // None of these runs the service.
    QVERIFY(!QFile::exists(m_dir->filePath(ProgramName + ".conf")));
}

void TestTerminalServerProcess::runCreatesDefaultSettingsAndWritesNoLog()
{
    const QString settingsPath = m_dir->filePath(ProgramName + ".conf");
    QProcess process;
    Prepare(process, {"--run"});
    process.start();
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settingsPath), StartTimeoutMs);
    QCOMPARE(process.state(), QProcess::Running);

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(StartTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QIniFile ini(settingsPath);
    QVERIFY(ini.Load());
    const QMap<QString, QString> expected{
        {"MAIN/LogLevel", "0"},          {"MAIN/LogAddress", "0.0.0.0:0"},
        {"MAIN/MainInPort", "37000"},    {"MAIN/UIFileName", "uiConfiguration.ui"},
        {"MAIN/ConfVersion", "0"},       {"MAIN/UIConfVersion", "0"},
        {"MAIN/VoiceVersion", "0"},      {"MAIN/NetworkIFs", "enp2s0,enp3s0"},
        {"SNMP/AgentAddress", "127.0.0.1:37001"}, {"SNMP/ReceiverAddresses", ""},
    };
    QMap<QString, QString> written;
    for (const QString& section : ini.Sections()) {
        for (const QString& key : ini.Keys(section))
            written.insert(section + '/' + key, ini.Value(section, key));
    }
    QCOMPARE(written, expected);

    // Level 0: the start and stop lines reach no file.
    QCOMPARE(LogFiles(), QStringList());
    QVERIFY(QDir(m_dir->filePath("cwd")).isEmpty());
}

void TestTerminalServerProcess::runLogsAndStopsOnSignal_data()
{
    QTest::addColumn<int>("logLevel");
    QTest::addColumn<QList<int>>("signalsToSend");

    QTest::newRow("SIGTERM") << 11 << QList<int>{SIGTERM};
    QTest::newRow("SIGINT") << 11 << QList<int>{SIGINT};
    QTest::newRow("second SIGTERM right after the first") << 11 << QList<int>{SIGTERM, SIGTERM};
    QTest::newRow("SIGINT then SIGTERM") << 11 << QList<int>{SIGINT, SIGTERM};
    QTest::newRow("UDP copy only without the file bit") << 3 << QList<int>{SIGTERM};
}

void TestTerminalServerProcess::runLogsAndStopsOnSignal()
{
    QFETCH(int, logLevel);
    QFETCH(QList<int>, signalsToSend);

    QUdpSocket receiver;
    QVERIFY(TestSupport::BindLogReceiver(receiver));
    const QString logAddress = QStringLiteral("127.0.0.1:%1").arg(receiver.localPort());
    // Any free P1 port and an agent that refuses, so that parallel tests do not collide.
    WriteSettings(QStringLiteral("[MAIN]\nLogLevel=%1\nLogAddress=%2\nMainInPort=0\n"
                                 "[SNMP]\nAgentAddress=127.0.0.1:1\n")
                      .arg(logLevel)
                      .arg(logAddress)
                      .toUtf8());

    QProcess process;
    Prepare(process, {"--run"});
    process.start();
    QVERIFY(process.waitForStarted());

    const QString started = QStringLiteral("SYSTEM STARTED [ZEDI Terminal server (app mode), version %1, "
                                           "logLevel %2, logAddr %3]")
                                .arg(GetBuildInfo()).arg(logLevel).arg(logAddress);
    QVERIFY(receiver.waitForReadyRead(StartTimeoutMs));
    for (int s : signalsToSend)
        ::kill(pid_t(process.processId()), s);
    QVERIFY(process.waitForFinished(StartTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // One datagram per line: "yyyyMMdd hh:mm:ss.zzz: [program] text".
    QStringList datagrams;
    while (receiver.hasPendingDatagrams() || receiver.waitForReadyRead(200)) {
        const QString text = QString::fromUtf8(receiver.receiveDatagram().data());
        QVERIFY2(QDateTime::fromString(text.left(21), "yyyyMMdd hh:mm:ss.zzz").isValid(), qPrintable(text));
        QCOMPARE(text.mid(21, 2), QString(": "));
        datagrams << text.mid(23);
    }
    // The processor's own start and stop lines, in order; the processors' lines carry "-(".
    // Whether the hardware identity reads depends on the host: only the P7 line's subject counts.
    QStringList own;
    for (const QString& line : qAsConst(datagrams)) {
        if (line.contains(QLatin1String("] -(")))
            continue;
        own << (line.contains(QLatin1String("Processor for P7 protocol")) ? QStringLiteral("<P7>") : line);
    }
    const QString p = QStringLiteral("[zqv-terminal-server] ");
    QCOMPARE(own, (QStringList{p + started, p + "START IP Changer", "<P7>",
                               p + "START Processor for P1 protocol [port=0, ui=<uiConfiguration.ui>]",
                               p + "START Processor for P2 protocol [receivers=<>, agent=<127.0.0.1:1>",
                               p + "START channel processor", p + "STOP channel processor",
                               p + "STOP Processor for P2 protocol", p + "STOP Processor for P1 protocol",
                               p + "STOP IP Changer", p + "SYSTEM STOPPED with code 0"}));

    const QStringList files = LogFiles();
    if (!(logLevel & 8)) {
        QCOMPARE(files, QStringList());
        return;
    }
    // "Logs/yyyy_MM_dd/hh_zqv-terminal-server.log"; two when the run crossed an hour.
    QVERIFY(!files.isEmpty() && files.size() <= 2);
    QStringList lines;
    for (const QString& relative : files) {
        const QStringList parts = relative.split('/');
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts.at(0), QString("Logs"));
        QVERIFY2(QDate::fromString(parts.at(1), "yyyy_MM_dd").isValid(), qPrintable(relative));
        QVERIFY2(QRegularExpression("^([01][0-9]|2[0-3])_zqv-terminal-server\\.log$").match(parts.at(2)).hasMatch(),
                 qPrintable(relative));

        QFile file(m_dir->filePath(relative));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList fileLines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(fileLines.last(), QString()); // every line ends with a line feed
        for (const QString& line : fileLines.mid(0, fileLines.size() - 1)) {
            QVERIFY2(QTime::fromString(line.left(12), "hh:mm:ss.zzz").isValid(), qPrintable(line));
            QCOMPARE(line.mid(12, 2), QString(": "));
            lines << line.mid(14);
        }
    }
    QCOMPARE(lines.first(), QString("opened new log"));
    QCOMPARE(lines.count(started), 1);
    QCOMPARE(lines.count("SYSTEM STOPPED with code 0"), 1);
    QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"SYSTEM STOPPED with code 0", "closed log on system stop"}));
}

ZEDI_TEST_GUILESS_MAIN(TestTerminalServerProcess)
#include "tst_terminalserverprocess.moc"

/*
 * Tests the P7 client processor from end to end: small shell scripts stand in for the hardware
 * tools and the reboot, and a FakeCollector on the loopback address stands in for the server. A
 * network test writes its files into the temporary directory, sets the collector's answer, builds
 * the processor from Options() and calls Start(); the event loop then carries the exchange while
 * the test waits. Results are read back from the files on disk, the recorded tool calls, the log
 * signal and the exit signal. The answer is set before Start(), since announcements are answered
 * as they arrive.
 */
#include <QDir>
#include "testsupport/timeoutscale.h"
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include "testsupport/testmain.h"

#include <sys/stat.h>

#include "archive/ziparchive.h"
#include "fakecollector.h"
#include "p7/cfgarchiver.h"
#include "p7/cp7clientprocessor.h"
#include "p7/cp7configcontroller.h"

using namespace P7Protocol;
using P7ProtocolNamespace::CP7ClientOptions;
using P7ProtocolNamespace::CP7ClientProcessor;
using P7ProtocolNamespace::CP7Connector;

namespace {

// QVERIFY returns from this function alone: after a failure here the calling test is marked failed
// but runs on. The file is closed before anyone starts it, because Linux refuses to execute a file
// that is open for writing.
void WriteFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
}

// A missing file reads as empty. hardwareIdentity() uses this to compare the call record of a tool
// that was not run with an empty string.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fake tool: records its arguments in "<name>.calls" beside itself, prints and exits.
QByteArray FakeTool(const QByteArray& stdoutText, const QByteArray& stderrText = QByteArray(), int exitCode = 0)
{
    // printf with '%s' prints the text unchanged, percent signs included. The text stands between
    // single quotes in the script, so it must not contain one. Calls are appended, which makes a
    // second run visible as a second line.
    return "#!/bin/sh\necho \"$@\" >> \"$0.calls\"\nprintf '%s' '" + stdoutText + "'\nprintf '%s' '" + stderrText
           + "' >&2\nexit " + QByteArray::number(exitCode) + "\n";
}

} // namespace

// QTest runs init() and cleanup() around every data row, so each row starts with a fresh directory
// and fresh tools. Whatever a test needs beyond these it writes itself.
class TestP7ClientProcessor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hardwareIdentity_data();
    void hardwareIdentity();
    void hostName_data();
    void hostName();
    void collectorConfigurationIsDownloadedAppliedAndRebooted();
    void localConfigurationIsUploaded();
    void onePositionsConfigurationIsAppliedAtAnother_data();
    void onePositionsConfigurationIsAppliedAtAnother();
    void collectorAddressIsTakenOnceWhileTheChangerWorks();
    void disabledOrUnreadIdentityDoesNotStart();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    CP7ClientOptions Options(const FakeCollector* collector = nullptr, const QString& program = "program") const;
    void WriteConfiguration();
    // The collector's side of a download: waits for the terminal's RECEIVE READY, pushes the
    // archive and, once it is saved, sends the apply answer with that version and hash.
    static bool Download(FakeCollector& collector, const QByteArray& archive, quint32 confVer, quint64 confHash);
    // Makes the collector ask every announcing terminal for its configuration.
    static bool AskForUpload(FakeCollector& collector);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestP7ClientProcessor::initTestCase()
{
    // As the service does: file names are UTF-8 whatever the caller's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void TestP7ClientProcessor::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(Path("program")));
    // By default i2cget reports 0x002a, so the identity is 42 unless a test replaces the script;
    // 42 is also the number in the host name "zazo42.zurv" expected after a download.
    WriteFile(Path("i2cset"), FakeTool(""), true);
    WriteFile(Path("i2cget"), FakeTool("0x002a\n"), true);
    WriteFile(Path("poweroff"), FakeTool(""), true);
    WriteFile(Path("hostname"), "old-name\n");
}

void TestP7ClientProcessor::cleanup()
{
    m_dir.reset();
}

CP7ClientOptions TestP7ClientProcessor::Options(const FakeCollector* collector, const QString& program) const
{
    CP7ClientOptions options;
    options.i2cConfigPath = Path("norg-i2c.conf");
    options.programDir = Path(program);
    options.programBaseName = QStringLiteral("zqv-terminal-server");
    options.i2cSetProgram = Path("i2cset");
    options.i2cGetProgram = Path("i2cget");
    options.i2cTimeoutMs = 5000;
    options.hostnamePath = Path("hostname");
    options.rebootProgram = Path("poweroff");
    options.zeroConfig = false;
    if (collector) {
        // Everything stays on the loopback address. Local ports are given as 0 and not as fixed
        // numbers, which is why Download() takes the receive port from the RECEIVE READY datagram.
        // The periods of 100 ms keep the waits short.
        options.connector.discoveryAddress = QHostAddress(QHostAddress::LocalHost);
        options.connector.localUdpPort = 0;
        options.connector.collectorUdpPort = collector->UdpPort();
        options.connector.firstReceivePort = 0;
        options.connector.lastReceivePort = 0;
        options.connector.selectionWindowMs = 100;
        options.connector.transferTickMs = 100;
        options.connector.ownAddress = [] { return QHostAddress(QStringLiteral("192.168.77.5")); };
    }
    return options;
}

// The settings and the form differ from those in the archives the tests download, so a file that
// was not replaced shows up in the comparison.
void TestP7ClientProcessor::WriteConfiguration()
{
    WriteFile(Path("program/zqv-terminal-server.conf"), "[MAIN]\nConfVersion=1\n");
    WriteFile(Path("program/uiConfiguration.ui"), "<ui>local</ui>");
    WriteFile(Path("program/voices/local.wav"), "local");
}

bool TestP7ClientProcessor::Download(FakeCollector& collector, const QByteArray& archive, quint32 confVer,
                                     quint64 confHash)
{
    // The terminal announces, gets the DOWNLOAD answer and then reports the port it receives on.
    // Automatic answers must therefore be on before this call.
    if (!QTest::qWaitFor([&] { return collector.Count(P7_RECEIVE_READY) >= 1; }, TestSupport::ScaledMs(3000)))
        return false;
    collector.SetAutoAnswer(false);
    QByteArray payload;
    P7_RECEIVE_READY_PACKET ready;
    if (!SplitDatagram(collector.Received(P7_RECEIVE_READY).at(0).bytes, payload)
        || !P7_RECEIVE_READY_PACKET::Read(payload, ready))
        return false;
    const QList<P7_TR_STATUS_PACKET> statuses =
        collector.Push(ready.rcvPort, FakeCollector::FilePackets(ready.reqID, ready.seID, archive));
    // Push() returns one status per packet, so the last belongs to OPERATION end. An empty list
    // means that the connection failed.
    if (statuses.isEmpty() || statuses.last().status != P7_TR_SAVED)
        return false;
    P7_APPLY_ANS_PACKET apply;
    apply.reqID = ready.reqID;
    apply.seID = ready.seID;
    apply.confVer = confVer;
    apply.confHash = confHash;
    // The apply answer goes by UDP to the socket the terminal announced from, not to the receive
    // port used for the file. Its reqID and seID repeat those of RECEIVE READY.
    collector.SendApply(apply, collector.Received(P7_ANONCE).first());
    return true;
}

bool TestP7ClientProcessor::AskForUpload(FakeCollector& collector)
{
    // The listener has to be open first, because its system-chosen port is part of the answer.
    if (!collector.ListenTR())
        return false;
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_UPLOAD;
    answer.seID = 8;
    answer.portTCP = collector.TRPort();
    collector.SetAutoAnswer(true, answer);
    return true;
}

// In a row, an empty i2cConf means no settings file and an empty i2cset means that the program is
// missing. Empty arguments state that i2cget was not reached.
void TestP7ClientProcessor::hardwareIdentity_data()
{
    QTest::addColumn<QByteArray>("i2cConf");
    QTest::addColumn<QByteArray>("i2cset");
    QTest::addColumn<QByteArray>("i2cget");
    QTest::addColumn<int>("identity");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("arguments"); // of i2cget

    const QByteArray quiet = FakeTool("");
    QTest::newRow("0x0012") << QByteArray() << quiet << FakeTool("0x0012\n") << 18 << "" << "-y 8 0x20 0 w";
    // Address 33 appears in hexadecimal on the command line, as 0x21. The value 0x7fff is the
    // largest that stays positive in 16 signed bits.
    QTest::newRow("bus and address from the settings")
        << QByteArray("[P7]\nI2CBus=3\nI2CBusAddr=33\n") << quiet << FakeTool("0x7fff") << 32767 << "" << "-y 3 0x21 0 w";
    QTest::newRow("unreadable settings give the defaults")
        << QByteArray("[P7]\nI2CBus=abc\nI2CBusAddr=-1\n") << quiet << FakeTool("0x0001") << 1 << "" << "-y 8 0x20 0 w";
    QTest::newRow("register holds 0") << QByteArray() << quiet << FakeTool("0x0000") << 0 << "" << "-y 8 0x20 0 w";
    // The word is taken as a signed 16-bit number: 0xffff becomes -1, the same value as a failed
    // read, but with an empty error text.
    QTest::newRow("no identity fitted") << QByteArray() << quiet << FakeTool("0xffff") << -1 << "" << "-y 8 0x20 0 w";
    // 0x8001 is 32769, and 32769 - 65536 gives -32767. A negative identity such as this leaves the
    // state at p7sNone.
    QTest::newRow("bit 15 set") << QByteArray() << quiet << FakeTool("0x8001") << int(qint16(0x8001)) << "" << "-y 8 0x20 0 w";
    QTest::newRow("no number") << QByteArray() << quiet << FakeTool("Error: nothing") << -1 << "Fail parse return value"
                               << "-y 8 0x20 0 w";
    // Exit code 0 does not help: text on the error channel is enough to fail, and i2cget is then
    // not run.
    QTest::newRow("i2cset complains, exit code 0")
        << QByteArray() << FakeTool("", "Error: Could not open file /dev/i2c-8") << FakeTool("0x0012") << -1
        << "Error: Could not open file /dev/i2c-8" << "";
    QTest::newRow("i2cget complains") << QByteArray() << quiet << FakeTool("0x0012", "Error: Read failed", 2) << -1
                                      << "Error: Read failed" << "-y 8 0x20 0 w";
    QTest::newRow("i2cset missing") << QByteArray() << QByteArray() << FakeTool("0x0012") << -1
                                    << "Can not run I2C command (i2cset)" << "";
}

void TestP7ClientProcessor::hardwareIdentity()
{
    QFETCH(QByteArray, i2cConf);
    QFETCH(QByteArray, i2cset);
    QFETCH(QByteArray, i2cget);
    QFETCH(int, identity);
    QFETCH(QString, error);
    QFETCH(QString, arguments);

    if (!i2cConf.isEmpty())
        WriteFile(Path("norg-i2c.conf"), i2cConf);
    // init() has put a working i2cset there; without the removal the row with the missing program
    // would find it.
    QFile::remove(Path("i2cset"));
    if (!i2cset.isEmpty())
        WriteFile(Path("i2cset"), i2cset, true);
    WriteFile(Path("i2cget"), i2cget, true);

    CP7ClientProcessor processor(nullptr, Options());
    QCOMPARE(int(processor.HardID()), identity);
    QCOMPARE(processor.ErrorText(), error);
    QCOMPARE(processor.State(), identity >= 0 ? CP7ClientProcessor::p7sHardDetected : CP7ClientProcessor::p7sNone);
    QCOMPARE(QString::fromLatin1(ReadFile(Path("i2cget.calls"))).trimmed(), arguments);
    if (!i2cset.isEmpty())
        QVERIFY(ReadFile(Path("i2cset.calls")).trimmed().endsWith(" 4 0xffff w"));
}

void TestP7ClientProcessor::hostName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("type 15") << 15 << 42 << "zazo42.zurv";
    QTest::newRow("type 16") << 16 << 300 << "dod300.zurv";
    QTest::newRow("other type") << 3 << 1 << "unknown1.zurv";
}

void TestP7ClientProcessor::hostName()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(QString, name);
    QCOMPARE(CP7ClientProcessor::HostName(type, id), name);
}

// Follows a whole download: the collector answers DOWNLOAD with a new address, Download() pushes
// the archive and sends the apply answer, and the terminal must then have replaced its files,
// requested the address change, renamed the host and called the reboot program.
void TestP7ClientProcessor::collectorConfigurationIsDownloadedAppliedAndRebooted()
{
    WriteConfiguration();
    // The collector's archive: new settings, form and voice files.
    QTemporaryDir source;
    WriteFile(source.filePath("zqv-terminal-server.conf"), "[MAIN]\nConfVersion=9\n");
    WriteFile(source.filePath("uiConfiguration.ui"), "<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"collector\"/></ui>");
    WriteFile(source.filePath("voices/alarm.wav"), QByteArray(4000, 'v'));
    CFGArchiver archiver;
    archiver.addFile(source.filePath("zqv-terminal-server.conf"));
    archiver.addFile(source.filePath("uiConfiguration.ui"));
    archiver.addDirectory(source.filePath("voices"));
    QVERIFY(archiver.write(source.filePath("cfg.zip")));
    const QByteArray archive = ReadFile(source.filePath("cfg.zip"));

    FakeCollector collector;
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.seID = 5;
    answer.seIP = QHostAddress(QStringLiteral("10.1.2.3")).toIPv4Address();
    collector.SetAutoAnswer(true, answer);

    CP7ClientProcessor processor(nullptr, Options(&collector));
    QCOMPARE(int(processor.HardID()), 42);
    QSignalSpy log(&processor, &CP7ClientProcessor::DoLogMSG);
    QSignalSpy exitSpy(&processor, &CP7ClientProcessor::normalExit);
    QList<QPair<QString, QHostAddress>> setIP;
    // Plays the address changer. The reply is queued, so OnSetIPFinished() runs from the event
    // loop and not inside the emit of DoSetIP; the request number is handed back with it.
    connect(&processor, &CP7ClientProcessor::DoSetIP, &processor, [&setIP, &processor](quint64 request, QString intf, QHostAddress addr) {
        setIP << qMakePair(intf, addr);
        QMetaObject::invokeMethod(&processor, [&processor, request] { processor.OnSetIPFinished(request, true); },
                                  Qt::QueuedConnection);
    });
    processor.Start(15);
    // Checked without running the event loop: Start() has reached this state by the time it
    // returns.
    QCOMPARE(processor.State(), CP7ClientProcessor::p7sZCFGComplete);
    // Version 0x1A and hash 0x2B return in the archive's file name as 8 and 16 hexadecimal digits:
    // 0000001a and 000000000000002b.
    QVERIFY(Download(collector, archive, 0x1A, 0x2B));
    // Download() returns as soon as the apply answer is sent, so the files can be checked only
    // after the exit signal.
    QTRY_COMPARE(exitSpy.count(), 1);

    // Filed under the collector's version and hash; the download file is gone.
    QCOMPARE(ReadFile(Path("program/zurv-config.0000001a.000000000000002b.zip")), archive);
    QVERIFY(!QFile::exists(Path("program/zurv-config.2load.zip")));
    QCOMPARE(ReadFile(Path("program/zqv-terminal-server.conf")), QByteArray("[MAIN]\nConfVersion=9\n"));
    QCOMPARE(ReadFile(Path("program/uiConfiguration.ui")), QByteArray("<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"collector\"/></ui>"));
    QCOMPARE(ReadFile(Path("program/voices/alarm.wav")), QByteArray(4000, 'v'));
    QCOMPARE(setIP, (QList<QPair<QString, QHostAddress>>{qMakePair(QStringLiteral("bond0"), QHostAddress("10.1.2.3"))}));
    QTRY_COMPARE(ReadFile(Path("hostname")), QByteArray("zazo42.zurv"));
    // The reboot program is a separate process and may write its record after normalExit, hence
    // the repeated check.
    QTRY_COMPARE(ReadFile(Path("poweroff.calls")), QByteArray("--reboot\n"));
    QVERIFY(processor.IsRebooting());

    QStringList lines;
    for (const QList<QVariant>& args : log)
        lines << args.at(1).toString();
    QVERIFY(lines.contains("Autoconfig zip NOT synchronized!"));
    QVERIFY(!lines.contains("Autoconfig zip applied!"));
    QVERIFY(lines.contains("Config [file=" + Path("program/zurv-config.0000001a.000000000000002b.zip") + "]- applied"));
    QVERIFY(lines.contains("Hostname changed to <zazo42.zurv>!"));
    QVERIFY(lines.contains("Make reboot after apply configuration from autoconfig server!"));
    QVERIFY(!lines.filter(QRegularExpression("^AC connector: Sent ANONCE to 127.0.0.1 .* - OK$")).isEmpty());
}

void TestP7ClientProcessor::localConfigurationIsUploaded()
{
    WriteConfiguration();
    FakeCollector collector;
    QVERIFY(AskForUpload(collector));

    CP7ClientProcessor processor(nullptr, Options(&collector));
    QSignalSpy exitSpy(&processor, &CP7ClientProcessor::normalExit);
    processor.Start(16);
    // Two operations mean BEGIN and END. TCP keeps the order, so all data chunks have been
    // recorded by then.
    QTRY_COMPARE_WITH_TIMEOUT(collector.UploadOperations().size(), 2, TestSupport::ScaledMs(5000));
    const QString current = Path("program/zurv-config.2save.zip");
    QCOMPARE(collector.Uploaded(), ReadFile(current));
    ZipArchive::CZipArchiveReader reader;
    QVERIFY(reader.Open(current));
    QByteArray form;
    // The entry is looked up by name, so its place in the archive is free; if it is missing, form
    // stays empty and the comparison below fails.
    for (int i = 0; i < reader.Entries().size(); ++i)
        if (reader.Entries().at(i).name == "uiConfiguration.ui")
            QVERIFY(reader.Read(i, form));
    QCOMPARE(form, QByteArray("<ui>local</ui>"));

    // The uploaded archive becomes the autoconfig archive; the current one stays.
    QTRY_VERIFY(QFile::exists(Path("program/zurv-config.00000000.0000000000000000.zip")));
    QVERIFY(QFile::exists(current));
    QCOMPARE(processor.Connector()->Status(), CP7Connector::csServerSelected);
    QCOMPARE(exitSpy.count(), 0);
    QVERIFY(!QFile::exists(Path("poweroff.calls")));
}

// Position A's configuration, uploaded to the collector, reaches position B whole but for the
// voice file it cannot carry: A leaves that out and tells it, and keeps its archive; B applies
// the rest and reboots. A link in "voices" to the folder above is not followed: every file is
// carried once.
void TestP7ClientProcessor::onePositionsConfigurationIsAppliedAtAnother_data()
{
    QTest::addColumn<QString>("name"); // in A's "voices"
    QTest::addColumn<QString>("kind"); // a file, a link to the folder above, an empty folder, a FIFO
    QTest::addColumn<QString>("other"); // a second file beside it, "" for none
    QTest::addColumn<bool>("carried");

    QTest::newRow("Cyrillic name") << QStringLiteral("Тревога: полоса 2, борт ЁЖ-1234.wav") << "file" << "" << true;
    // On Linux this is a single file name, but read with the backslash as a separator it would
    // lead out of "voices".
    QTest::newRow("backslash") << QStringLiteral("..\\tone.wav") << "file" << "" << false;
    QTest::newRow("control character") << QStringLiteral("tone\x01.wav") << "file" << "" << false;
    QTest::newRow("link to a parent folder") << QStringLiteral("up") << "link" << "" << false;
    QTest::newRow("a trailing blank") << QStringLiteral("tone.wav ") << "file" << "" << true;
    QTest::newRow("a trailing dot") << QStringLiteral("tone.") << "file" << "" << true;
    QTest::newRow("names that differ in case only") << QStringLiteral("Tone.wav") << "file" << "tone.wav" << true;
    // "й" composed and decomposed: two names to the file system.
    QTest::newRow("names that differ in normalisation only")
        << QStringLiteral("\u0439.wav") << "file" << QStringLiteral("\u0438\u0306.wav") << true;
    // The letter takes two bytes in UTF-8: 127 * 2 + 1 = 255 bytes, the longest file name common
    // Linux file systems accept.
    QTest::newRow("the longest name") << QString(127, QChar(0x0416)) + "." << "file" << "" << true;
    // Each level takes three bytes, so the name has 500 * 3 + 5 = 1505 bytes, which leaves room
    // for the temporary path in front of it below Linux's path limit of 4096.
    QTest::newRow("500 folders deep") << QStringLiteral("п/").repeated(500) + "x.wav" << "file" << "" << true;
    QTest::newRow("an empty folder") << QStringLiteral("пусто") << "folder" << "" << true;
    // Opening a FIFO for reading normally blocks until a writer comes, so packing one like a file
    // would stall the terminal.
    QTest::newRow("a FIFO") << QStringLiteral("pipe.wav") << "fifo" << "" << false;
}

void TestP7ClientProcessor::onePositionsConfigurationIsAppliedAtAnother()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, other);
    QFETCH(bool, carried);

    const QByteArray settings = "[MAIN]\nConfVersion=4\n";
    // A form the position's GUI takes: a position applies no archive with any other.
    const QByteArray form = "<?xml version=\"1.0\"?>\n<ui><widget class=\"QWidget\" name=\"positionA\"/></ui>";
    const QByteArray voice(3000, 'k');
    WriteFile(Path("a/program/zqv-terminal-server.conf"), settings);
    WriteFile(Path("a/program/uiConfiguration.ui"), form);
    WriteFile(Path("a/program/voices/ok.wav"), voice);
    const QString special = Path("a/program/voices/" + name);
    if (kind == "link")
        QVERIFY(QFile::link(QStringLiteral(".."), special));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(special));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(special).constData(), 0644), 0);
    else
        WriteFile(special, "row");
    if (!other.isEmpty())
        WriteFile(Path("a/program/voices/" + other), "other");

    // Position A uploads its configuration.
    QByteArray archive;
    QStringList logA;
    {
        // The block ends position A and its collector before position B starts; both positions use
        // the same hostname file and reboot program, as the second argument of Options() changes
        // the program folder alone.
        FakeCollector collector;
        QVERIFY(AskForUpload(collector));
        CP7ClientProcessor positionA(nullptr, Options(&collector, "a/program"));
        QSignalSpy log(&positionA, &CP7ClientProcessor::DoLogMSG);
        positionA.Start(16);
        // A plain wait instead of QTRY, so that the log is collected first and can be printed if
        // the upload did not finish.
        const bool uploaded = QTest::qWaitFor([&] { return collector.UploadOperations().size() == 2; },
                                              TestSupport::ScaledMs(5000));
        for (const QList<QVariant>& args : log)
            logA << args.at(1).toString();
        QVERIFY2(uploaded, qPrintable(logA.join('\n')));
        archive = collector.Uploaded();
        QCOMPARE(archive, ReadFile(Path("a/program/zurv-config.2save.zip")));
    }
    const QString leftOut = "AC configurator: Config item <" + special + "> left out of the archive [";
    QCOMPARE(logA.filter(leftOut).size(), carried ? 0 : 1);
    ZipArchive::CZipArchiveReader reader;
    QVERIFY(reader.OpenData(archive));
    QStringList names;
    for (const ZipArchive::Entry& entry : reader.Entries())
        names << entry.name;
    names.sort();
    QStringList expected{"uiConfiguration.ui", "voices/", "voices/ok.wav", "zqv-terminal-server.conf"};
    // A folder entry ends in a slash. In the row 500 folders deep only the innermost folder is
    // expected as an entry: section() drops "x.wav", and the levels between it and "voices/" have
    // none.
    if (carried)
        expected << "voices/" + name + (kind == "folder" ? "/" : "");
    // A file's own folder has an entry of its own.
    if (carried && name.contains('/'))
        expected << "voices/" + name.section('/', 0, -2) + "/";
    if (!other.isEmpty())
        expected << "voices/" + other;
    expected.sort();
    QCOMPARE(names, expected);

    // Position B downloads it from its collector, applies it and reboots.
    WriteConfiguration();
    FakeCollector collector;
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.seID = 9;
    answer.seIP = QHostAddress(QStringLiteral("192.168.77.5")).toIPv4Address(); // the address it has
    collector.SetAutoAnswer(true, answer);
    // The answer names the address the terminal already has, so nobody here needs to finish a
    // DoSetIP request; with another address the exit signal would wait for OnSetIPFinished().
    CP7ClientProcessor positionB(nullptr, Options(&collector));
    QSignalSpy log(&positionB, &CP7ClientProcessor::DoLogMSG);
    QSignalSpy exitSpy(&positionB, &CP7ClientProcessor::normalExit);
    positionB.Start(15);
    QVERIFY(Download(collector, archive, 0x3C, 0x4D));
    QTRY_COMPARE(exitSpy.count(), 1);
    QStringList logB;
    for (const QList<QVariant>& args : log)
        logB << args.at(1).toString();
    QVERIFY2(logB.contains("Config [file=" + Path("program/zurv-config.0000003c.000000000000004d.zip") + "]- applied"),
             qPrintable(logB.join('\n')));
    QTRY_COMPARE(ReadFile(Path("poweroff.calls")), QByteArray("--reboot\n"));
    QCOMPARE(ReadFile(Path("program/zqv-terminal-server.conf")), settings);
    QCOMPARE(ReadFile(Path("program/uiConfiguration.ui")), form);
    QCOMPARE(ReadFile(Path("program/voices/ok.wav")), voice);
    const QFileInfo there(Path("program/voices/" + name));
    QCOMPARE(there.exists(), carried);
    // exists() follows links and is false for a dangling one, so a link that did arrive is looked
    // for separately.
    QVERIFY(!there.isSymLink());
    if (carried && kind == "folder")
        QVERIFY(there.isDir());
    else if (carried)
        QCOMPARE(ReadFile(there.filePath()), QByteArray("row"));
    if (!other.isEmpty())
        QCOMPARE(ReadFile(Path("program/voices/" + other)), QByteArray("other"));
}

void TestP7ClientProcessor::collectorAddressIsTakenOnceWhileTheChangerWorks()
{
    WriteConfiguration();
    FakeCollector collector;
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_SYNCHRONIZED;
    answer.seID = 3;
    answer.seIP = QHostAddress(QStringLiteral("10.1.2.4")).toIPv4Address();
    collector.SetAutoAnswer(true, answer);

    CP7ClientOptions options = Options(&collector);
    options.connector.selectedPeriodMs = 100;
    CP7ClientProcessor processor(nullptr, options);
    QSignalSpy exitSpy(&processor, &CP7ClientProcessor::normalExit);
    // The changer takes its time: every answer meanwhile names the same new address.
    QList<quint64> requests;
    connect(&processor, &CP7ClientProcessor::DoSetIP, &processor,
            [&requests](quint64 request, QString, QHostAddress) { requests << request; });
    processor.Start(15);
    // The request is left open on purpose. Four announcements have brought several answers with
    // the same new address by now, and there must still be a single request and no exit.
    QTRY_VERIFY_WITH_TIMEOUT(collector.Count(P7_ANONCE) >= 4, TestSupport::ScaledMs(5000));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(exitSpy.count(), 0);

    // A change that failed: logged, the host name stays, the reboot follows, and no second try.
    processor.OnSetIPFinished(requests.first(), false);
    // No waiting here: the exit signal has come by the time OnSetIPFinished() returns.
    QCOMPARE(exitSpy.count(), 1);
    QCOMPARE(ReadFile(Path("hostname")), QByteArray("old-name\n"));
    const int announces = collector.Count(P7_ANONCE);
    // Two more rounds give further answers with the new address time to arrive, which could
    // otherwise lead to a second request.
    QTRY_VERIFY_WITH_TIMEOUT(collector.Count(P7_ANONCE) >= announces + 2, TestSupport::ScaledMs(5000));
    QCOMPARE(requests.size(), 1);
}

void TestP7ClientProcessor::disabledOrUnreadIdentityDoesNotStart()
{
    // The marker's name is the program's base name followed by "-disable.p7", in the program
    // folder. An empty file is enough, and it is there before the processor is built.
    WriteFile(Path("program/zqv-terminal-server-disable.p7"), "");
    CP7ClientProcessor disabled(nullptr, Options());
    // -2 tells a disabled client from -1, an identity that could not be read. The missing call
    // record shows that i2cset was not run.
    QCOMPARE(int(disabled.HardID()), -2);
    QVERIFY(!QFile::exists(Path("i2cset.calls")));
    QSignalSpy log(&disabled, &CP7ClientProcessor::DoLogMSG);
    disabled.Start(15);
    // Start() ends after this one line: no archive of the local configuration is made and the
    // state does not move.
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(1).toString(), QStringLiteral("P7 client - disabled"));
    QCOMPARE(disabled.State(), CP7ClientProcessor::p7sNone);
    QVERIFY(!QFile::exists(Path("program/zurv-config.2save.zip")));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
ZEDI_TEST_GUILESS_MAIN(TestP7ClientProcessor)
#include "tst_p7clientprocessor.moc"

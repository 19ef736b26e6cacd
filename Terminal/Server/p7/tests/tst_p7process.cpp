/*
 * Starts the real server program in a scratch folder with fake system tools and checks the log
 * line that the P7 start leaves in each case. A data row chooses the disable marker, the identity
 * read over I2C and a corrupt archive, and all of these are laid out before the launch. The P1
 * start line is the meeting point: it has to come after the P7 line, so the result can be read
 * once it appears. SIGTERM then ends the program, which must log a P7 stop exactly when P7 had
 * started.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"

#include <csignal>
#include <sys/types.h>

#include "archive/tests/zipfixtures.h"

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
// Applies to each wait by itself, not to the whole test.
const int TimeoutMs = 20000;

} // namespace

// The real program in a scratch folder: how the P7 client's start shows in the service log.
class TestP7Process : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void p7Start_data();
    void p7Start();

private:
    QString LogText() const;
    void WriteFile(const QString& name, const QByteArray& content, bool executable = false);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestP7Process::init()
{
    // QtTest calls this before each data row, so a marker or archive from one row cannot reach the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), m_dir->filePath(ProgramName)));
    QVERIFY(QFile::setPermissions(m_dir->filePath(ProgramName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(m_dir->filePath("units")));
    QVERIFY(QDir().mkpath(m_dir->filePath("bin")));
    WriteFile("systemctl", "#!/bin/sh\nexit 3\n", true);
    // This nmcli fails on every call and is found through PATH, while systemctl is named to the
    // program by an environment variable.
    WriteFile("bin/nmcli", "#!/bin/sh\nexit 1\n", true);
}

void TestP7Process::cleanup()
{
    m_dir.reset();
}

void TestP7Process::WriteFile(const QString& name, const QByteArray& content, bool executable)
{
    QFile file(m_dir->filePath(name));
    // A failed check leaves only this helper: the failure is recorded, but the calling function
    // carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    if (executable)
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QString TestP7Process::LogText() const
{
    QString text;
    QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(".log"))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void TestP7Process::p7Start_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QByteArray>("i2cget"); // empty: no I2C tools on the path
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("corruptArchive"); // an autoconfig archive whose header lies about a size

    // The identity is a usable 5, so the row shows that the marker wins over it.
    QTest::newRow("disable marker") << true << QByteArray("0x0005")
                                    << "Processor for P7 protocol stopped [disabled]. Remove disable file option to "
                                       "activate this function."
                                    << false;
    QTest::newRow("identity 0") << false << QByteArray("0x0000")
                                << "Processor for P7 protocol stopped [hardID=0]. Set non-zerro value to activate this function."
                                << false;
    QTest::newRow("no I2C tools") << false << QByteArray()
                                  << "FAIL to START Processor for P7 protocol [read ID error <Can not run I2C command (i2cset)>]"
                                  << false;
    // Started: without an interface "bond0" zero configuration reports and keeps trying.
    QTest::newRow("identity 42") << false << QByteArray("0x002a") << "START Processor for P7 protocol [hardID=42]"
                                 << false;
    // Compared and unpacked at start: refused at once, and the program starts all the same.
    QTest::newRow("identity 42, corrupt autoconfig archive")
        << false << QByteArray("0x002a") << "START Processor for P7 protocol [hardID=42]" << true;
}

void TestP7Process::p7Start()
{
    QFETCH(bool, marker);
    QFETCH(QByteArray, i2cget);
    QFETCH(QString, line);
    QFETCH(bool, corruptArchive);

    // The name carries version 4 and hash 5 in hex, padded to 8 and 16 digits. The file is written
    // before the launch because the program looks at it while starting.
    const QString archive = m_dir->filePath("zurv-config.00000004.0000000000000005.zip");
    if (corruptArchive) {
        ZipFixtures::RawEntry lying;
        // Claims 4294967295 compressed bytes, far more than the file holds.
        lying.compressedSize = 0xFFFFFFFF;
        QVERIFY(ZipFixtures::WriteBytes(archive, ZipFixtures::Raw(lying)));
    }
    if (marker)
        WriteFile(ProgramName + "-disable.p7", "");
    if (!i2cget.isEmpty()) {
        // The script records its arguments beside itself, in bin/i2cset.calls. Without an i2cget
        // value neither tool is created.
        WriteFile("bin/i2cset", "#!/bin/sh\necho \"$@\" >> \"$0.calls\"\n", true);
        WriteFile("bin/i2cget", "#!/bin/sh\nprintf '%s\\n' " + i2cget + "\n", true);
    }
    // The port goes into the settings and into the expected P1 line, so that line also proves the
    // settings were read.
    const quint16 port = FreeTcpPort();
    QVERIFY(port != 0);
    WriteFile(ProgramName + ".conf",
              "[MAIN]\nLogLevel=11\nMainInPort=" + QByteArray::number(port)
                  + "\n[SNMP]\nAgentAddress=127.0.0.1:1\n");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", m_dir->filePath("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", m_dir->filePath("units"));
    // Only our fakes and the basic tools: no real I2C or network tools are reached.
    env.insert("PATH", m_dir->filePath("bin") + ":/bin:/usr/bin");
    process.setProcessEnvironment(env);
    process.setProgram(m_dir->filePath(ProgramName));
    process.setArguments({"--run"});
    process.start();
    QVERIFY(process.waitForStarted());
    const QString p1Line = QStringLiteral("START Processor for P1 protocol [port=%1, ui=<uiConfiguration.ui>]").arg(port);
    QTRY_VERIFY_WITH_TIMEOUT(LogText().contains(p1Line), TimeoutMs);

    const QString log = LogText();
    QVERIFY2(log.contains(line), qPrintable(log));
    QVERIFY(log.indexOf(line) < log.indexOf(p1Line));
    QVERIFY(log.indexOf("START IP Changer") < log.indexOf(line));
    // With the marker present the I2C tools must not even be tried, although they are there to be
    // found.
    if (marker)
        QVERIFY(!QFile::exists(m_dir->filePath("bin/i2cset.calls")));
    // The test is for the beginning of the line because "FAIL to START" contains the word too.
    // Only the two rows with 0x002a, which is 2 * 16 + 10 = 42, count as started.
    const bool started = line.startsWith("START");
    if (started)
        QVERIFY(log.contains("-(P7)- Start ZeroCFG [hardID=42, hardTypeID=15]"));
    if (corruptArchive) {
        QVERIFY(log.contains("Archive <" + archive + "> cannot be read"));
        QVERIFY(log.contains("Unpack config <" + archive + "> - FAIL"));
        // Read afresh, since the copy in log was taken when P1 started and may end before this
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(LogText().contains("SYSTEM STARTED"), TimeoutMs);
    }

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(TimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(LogText().contains("STOP Processor for P7 protocol"), started);
}

ZEDI_TEST_GUILESS_MAIN(TestP7Process)
#include "tst_p7process.moc"

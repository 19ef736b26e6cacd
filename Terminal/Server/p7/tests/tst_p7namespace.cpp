/*
 * Runs the real server program against a fake collector in private mount and network namespaces
 * and follows one configuration from address claim to reboot. The test function runs twice: the
 * first pass, as root, notes its namespaces in an environment variable and starts a child; the
 * child compares them with its own before it mounts anything. Links, fake tools and the collector
 * must be ready before the program starts, because each later step waits for what the program does
 * next. Results are read from files in one temporary folder: logs, recorded calls and the unpacked
 * configuration.
 */
#include <QDir>
#include "testsupport/timeoutscale.h"
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include "testsupport/testmain.h"

#include "archive/ziparchive.h"
#include "fakecollector.h"
#include "netnstest.h"

#include <sys/mount.h>
#include <unistd.h>

#include <memory>

using namespace P7Protocol;

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
// Where the parent test names its own namespaces, so that its child can prove it left them
// before it mounts anything.
const char* const HostNamespacesVariable = "ZEDI_P7_TEST_HOST_NAMESPACES";

// The same number comes back in three forms: 0x0025 from the fake i2cget, the last octet of
// LinkLocal and the 37 in the expected host name. Change them together.
const quint16 HardId = 37;
const QString LinkLocal = QStringLiteral("169.254.15.37");
const quint32 SeID = 0x00C0FFEE;
// Sent to the program as seIP in the collector's answer and expected back in the nmcli calls with
// "/24" added.
const QString KeptAddress = QStringLiteral("192.168.77.37");
const quint32 ConfVer = 0x1A2B;
const quint64 ConfHash = Q_UINT64_C(0x0123456789ABCDEF);
// The space is useful: a program that split the name into two arguments would be recorded as
// "bond|link|" and fail the comparison.
const QString ConnectionName = QStringLiteral("bond link");

QString Namespaces()
{
    // Each link target carries the namespace's inode number, so two processes share a namespace
    // exactly when the texts match. Neither target contains "|", which lets the caller split the
    // pair again.
    return QFileInfo(QStringLiteral("/proc/self/ns/mnt")).symLinkTarget() + QLatin1Char('|') +
           QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
}

bool BindMount(const QString& source, const QString& target)
{
    // A bind mount ignores the file system type and data, hence the null pointers. Both paths must
    // exist already; the file under the target is hidden in this mount namespace, not changed.
    return ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                   nullptr) == 0;
}

// Probes sent from bond0 for the address, seen at the other end of the pair.
int ProbesFor(netns::ArpTap& tap, const QByteArray& address)
{
    int probes = 0;
    for (const netns::CapturedFrame& frame : tap.DrainIncoming()) {
        // The offsets count a 14-byte Ethernet header and then 28 bytes of ARP, 42 in all. The
        // sender's address is at 14 + 14 = 28 and the target's at 14 + 24 = 38. A probe leaves the
        // sender's address zero, so announcements and ordinary requests are not counted.
        if (frame.bytes.size() >= 42 && frame.bytes.mid(28, 4) == QByteArray(4, '\0') &&
            frame.bytes.mid(38, 4) == address)
            ++probes;
    }
    return probes;
}

} // namespace

// The real program in private network and mount namespaces: "bond0" is one end of a veth pair,
// the I2C tools, nmcli and the power-off program are fakes, /etc/hostname is a scratch file and
// a collector on the same host answers with a configuration to download.
class TestP7Namespace : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void collectorConfigurationIsDownloadedAppliedAndRebooted();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    bool WriteFile(const QString& name, const QByteArray& content, bool executable = false);
    QByteArray ReadFile(const QString& path) const;
    QString LogText() const;
    // A shell script that appends its arguments, each followed by "|", as one line to a file.
    QByteArray Recorder(const QString& record, const QByteArray& body = QByteArray()) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestP7Namespace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestP7Namespace::cleanup()
{
    // Deletes the folder with everything in it. QtTest calls this after a failed test too.
    m_dir.reset();
}

bool TestP7Namespace::WriteFile(const QString& name, const QByteArray& content, bool executable)
{
    QFile file(Path(name));
    // A short write counts as a failure, so a truncated script or settings file is caught here and
    // not as odd behaviour of the program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray TestP7Namespace::ReadFile(const QString& path) const
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which lets a test poll for a record file that a
    // fake has not created yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TestP7Namespace::LogText() const
{
    QString text;
    // Reads everything again on each call, so it can be polled while the program is writing. Files
    // come in no sorted order: positions in the text show which line came first only within one
    // log file.
    QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".log")))
            text += QString::fromUtf8(ReadFile(path));
    }
    return text;
}

QByteArray TestP7Namespace::Recorder(const QString& record, const QByteArray& body) const
{
    const QByteArray file = QFile::encodeName(Path(record));
    // Called with con, show and "bond link", the script adds the line "con|show|bond link|"; the
    // bars keep argument borders visible. The body runs after the call is recorded, and the exit
    // code is 0 unless the body exits earlier. The path stands in single quotes, so it must not
    // contain one.
    return "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + file + "'\necho >> '" + file + "'\n" + body + "exit 0\n";
}

void TestP7Namespace::collectorConfigurationIsDownloadedAppliedAndRebooted()
{
    // The first pass ends inside this block with the child's result; only the child goes on to the
    // steps below it.
    if (!netns::Inside()) {
        if (::geteuid() != 0)
            QSKIP("needs root to make private network and mount namespaces");
        // Must be set before the child starts, since the child inherits the environment and has no
        // other way to learn these names.
        qputenv(HostNamespacesVariable, Namespaces().toLocal8Bit());
        const netns::ChildRun run =
            netns::RunInNamespace(QTest::currentTestFunction(), QTest::currentDataTag(),
                                  {QStringLiteral("--mount"), QStringLiteral("--net"), QStringLiteral("--propagation"),
                                   QStringLiteral("private")});
        // A reason to skip is passed on as a skip, so a machine that cannot make namespaces does
        // not report a failure.
        if (!run.skip.isEmpty())
            QSKIP(qPrintable(run.skip));
        if (!run.passed)
            qWarning().noquote() << run.output;
        QVERIFY2(run.passed, "the test failed inside its namespaces");
        return;
    }

    // Nothing below may touch the host: refuse to mount unless both namespaces are our own.
    const QStringList host = qEnvironmentVariable(HostNamespacesVariable).split(QLatin1Char('|'));
    const QStringList own = Namespaces().split(QLatin1Char('|'));
    // An unset variable splits into one empty part, so the size check also stops a run that did
    // not come through the first pass. Both names must differ: a private network alone would leave
    // the host's mounts exposed.
    QVERIFY2(host.size() == 2 && own.size() == 2 && host.at(0) != own.at(0) && host.at(1) != own.at(1),
             "not in namespaces of its own");
    // Makes every mount below "/" private, so the bind mounts over system files further down do
    // not spread to another namespace.
    QVERIFY(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);

    // A new network namespace starts with its loopback interface down. The veth pair then passes
    // each frame sent on bond0 to peer0, and both ends must be up before either has a carrier.
    ZEROCONF_IP("link", "set", "lo", "up");
    ZEROCONF_IP("link", "add", "bond0", "type", "veth", "peer", "name", "peer0");
    ZEROCONF_IP("link", "set", "bond0", "up");
    ZEROCONF_IP("link", "set", "peer0", "up");
    // Opened before the program starts, so that the first probe is not missed.
    netns::ArpTap tap(QStringLiteral("peer0"));
    QVERIFY(tap.IsOpen());

    // The program with its settings, in a folder of its own.
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), Path(ProgramName)));
    QVERIFY(QFile::setPermissions(Path(ProgramName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray settings = "[MAIN]\nLogLevel=11\nMainInPort=37000\n[SNMP]\nAgentAddress=127.0.0.1:1\n";
    QVERIFY(WriteFile(ProgramName + ".conf", settings));
    QVERIFY(QDir().mkpath(Path("units")));
    QVERIFY(QDir().mkpath(Path("ifcfg")));
    QVERIFY(QDir().mkpath(Path("bin")));

    // Identity 37 from the I2C register; every platform program is a recording fake.
    QVERIFY(WriteFile("bin/i2cset", Recorder("i2cset.calls"), true));
    // 0x0025 is 2 * 16 + 5 = 37, the value of HardId.
    QVERIFY(WriteFile("bin/i2cget", "#!/bin/sh\necho 0x0025\n", true));
    // Only "dev show" gets an answer, with the device name repeated from $3 and the connection
    // name. Any other call is recorded, prints nothing and succeeds.
    QVERIFY(WriteFile("nmcli",
                      Recorder("nmcli.calls", "if [ \"$1 $2\" = 'dev show' ]; then\n"
                                              "  echo \"GENERAL.DEVICE:      $3\"\n"
                                              "  echo 'GENERAL.CONNECTION:  " + ConnectionName.toLatin1() + "'\n"
                                              "fi\n"),
                      true));
    QVERIFY(WriteFile("poweroff", Recorder("poweroff.calls"), true));
    QVERIFY(WriteFile("systemctl", "#!/bin/sh\nexit 3\n", true));
    // The second guard: whatever starts the system's own power-off program reaches this one.
    QVERIFY(WriteFile("poweroff-guard", Recorder("poweroff-guard.calls"), true));
    QVERIFY(WriteFile("hostname", "host-before\n"));
    // The target must exist on this machine for the mount to work. The fake is written first
    // because the mount shows that very file.
    QVERIFY(BindMount(Path("poweroff-guard"), QStringLiteral("/usr/sbin/poweroff")));
    // What is written to /etc/hostname lands in the scratch file, where the test reads it later. A
    // mount point cannot be replaced by a rename, so the file has to be rewritten in place.
    QVERIFY(BindMount(Path("hostname"), QStringLiteral("/etc/hostname")));

    // The configuration the collector keeps for this terminal: settings, panel form and a
    // voice file big enough for several chunks.
    const QByteArray newSettings = settings + "ConfVersion=9\n";
    const QByteArray form = "<?xml version=\"1.0\"?>\n<ui version=\"4.0\"><class>Panel</class><widget class=\"QWidget\" name=\"Panel\"/></ui>\n";
    // The factor 7 is odd, so the bytes run through all 256 values before they repeat, zeros and
    // line ends included. Handling the file as text would damage it visibly.
    QByteArray voice(2500, '\0');
    for (int i = 0; i < voice.size(); ++i)
        voice[i] = char(i * 7);
    // A folder apart from the program's own, so that the program can get the archive only through
    // the download.
    QTemporaryDir scratch;
    {
        const QFileDevice::Permissions rw = QFile::ReadOwner | QFile::WriteOwner;
        ZipArchive::CZipArchiveWriter zip;
        QVERIFY(zip.Open(scratch.filePath("collector.zip")));
        QVERIFY(zip.AddFile(ProgramName + ".conf", newSettings, rw, 0, false));
        QVERIFY(zip.AddFile(QStringLiteral("uiConfiguration.ui"), form, rw, 0, false));
        QVERIFY(zip.AddDirectory(QStringLiteral("voices"), rw | QFile::ExeOwner));
        QVERIFY(zip.AddFile(QStringLiteral("voices/hello.raw"), voice, rw, 0, false));
        QVERIFY(zip.Close());
    }
    QFile zipFile(scratch.filePath("collector.zip"));
    QVERIFY(zipFile.open(QIODevice::ReadOnly));
    const QByteArray archive = zipFile.readAll();
    // More than two full chunks means at least three are sent, so there is a chunk that is neither
    // first nor last.
    QVERIFY(archive.size() > 2 * P7ChunkSize);

    FakeCollector collector(QHostAddress(QHostAddress::AnyIPv4), 50001);
    QVERIFY(collector.IsBound());
    P7_ANONCE_ANS_PACKET_CL answer;
    answer.confStatus = P7_CONF_DOWNLOAD;
    answer.seID = SeID;
    answer.seIP = QHostAddress(KeptAddress).toIPv4Address();
    answer.srvPrio = 1;
    answer.portTCP = 37010;
    // Set before the program starts, so that even the first announcement finds its answer ready.
    collector.SetAutoAnswer(true, answer);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", Path("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", Path("units"));
    env.insert("ZEDI_NMCLI", Path("nmcli"));
    env.insert("ZEDI_POWEROFF", Path("poweroff"));
    env.insert("ZEDI_IFCFG_DIR", Path("ifcfg"));
    // The fakes come first in the search, so i2cset and i2cget resolve to them even where the real
    // tools are installed.
    env.insert("PATH", Path("bin") + ":/bin:/usr/bin");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setProgram(Path(ProgramName));
    program.setArguments({QStringLiteral("--run")});
    program.start();
    QVERIFY(program.waitForStarted());
    // A function and not a string, because the log must be read when a message is built; text
    // taken here would predate the waits.
    auto explain = [&] { return LogText().toLocal8Bit(); };

    // The link-local address from the identity, set on the alias after three probes.
    QTRY_VERIFY2_WITH_TIMEOUT(netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("inet 169.254.15.37/16")),
                              explain().constData(), TestSupport::ScaledMs(10000));
    QVERIFY(netns::Addresses(QStringLiteral("bond0")).contains(QLatin1String("bond0:ZQV")));
    // The hex bytes are a9 = 169, fe = 254, 0f = 15 and 25 = 37. Counting waits until the address
    // is set, because the probes come before it.
    QCOMPARE(ProbesFor(tap, QByteArray::fromHex("a9fe0f25")), 3);

    // The announcement reaches port 50001 from the new address, without a configuration yet.
    QTRY_VERIFY2_WITH_TIMEOUT(collector.Count(P7_ANONCE) > 0, explain().constData(), TestSupport::ScaledMs(5000));
    const FakeCollector::Datagram first = collector.Received(P7_ANONCE).first();
    QCOMPARE(first.from, QHostAddress(LinkLocal));
    QCOMPARE(first.port, quint16(50000));
    QCOMPARE(first.bytes.size(), 32);
    QByteArray payload;
    P7_ANONCE_PACKET anonce;
    QVERIFY(SplitDatagram(first.bytes, payload) && P7_ANONCE_PACKET::Read(payload, anonce));
    QCOMPARE(anonce.hID, HardId);
    QCOMPARE(anonce.hrdtype, quint8(15));
    QCOMPARE(anonce.seIP, quint32(0));

    // Once the selection window has closed, the verdict asks for a download.
    QTRY_VERIFY2_WITH_TIMEOUT(collector.Count(P7_RECEIVE_READY) > 0, explain().constData(), TestSupport::ScaledMs(8000));
    const FakeCollector::Datagram ready = collector.Received(P7_RECEIVE_READY).first();
    P7_RECEIVE_READY_PACKET receive;
    QVERIFY(SplitDatagram(ready.bytes, payload) && P7_RECEIVE_READY_PACKET::Read(payload, receive));
    QCOMPARE(receive.seID, SeID);
    QVERIFY(receive.rcvPort >= 37500);

    // The request number and the port both come from the program's own message, so the push
    // matches the transfer it is waiting for. With at least three chunks, at least five statuses
    // come back.
    const QList<P7_TR_STATUS_PACKET> statuses =
        collector.Push(receive.rcvPort, FakeCollector::FilePackets(receive.reqID, SeID, archive), ready.from);
    QCOMPARE(statuses.size(), 2 + int(ChunkCount(quint64(archive.size())))); // begin, the chunks, end
    QCOMPARE(int(statuses.last().status), int(P7_TR_SAVED));
    QCOMPARE(statuses.last().progress, quint32(archive.size()));

    P7_APPLY_ANS_PACKET apply;
    apply.reqID = receive.reqID;
    apply.seID = SeID;
    apply.confVer = ConfVer;
    apply.confHash = ConfHash;
    // Names the same request as the transfer, and brings the version and hash that make up the
    // stored file's name.
    collector.SendApply(apply, ready);

    // Applied, the address handed to the changer, the host renamed, then the reboot and an
    // orderly end that takes the link-local address away.
    QVERIFY2(program.waitForFinished(TestSupport::ScaledMs(10000)), explain().constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString log = LogText();

    // Lower-case hex padded with zeros to 8 and 16 digits, here
    // zurv-config.00001a2b.0123456789abcdef.zip.
    const QString stored = Path(QStringLiteral("zurv-config.%1.%2.zip")
                                    .arg(ConfVer, 8, 16, QLatin1Char('0'))
                                    .arg(ConfHash, 16, 16, QLatin1Char('0')));
    QVERIFY2(QFile::exists(stored), qPrintable(QDir(m_dir->path()).entryList().join(' ')));
    QCOMPARE(ReadFile(stored), archive);
    QVERIFY(!QFile::exists(Path("zurv-config.2load.zip")));
    QCOMPARE(ReadFile(Path(ProgramName + ".conf")), newSettings);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), form);
    QCOMPARE(ReadFile(Path("voices/hello.raw")), voice);

    const QString connection = ConnectionName;
    const QStringList nmcli = QString::fromLatin1(ReadFile(Path("nmcli.calls"))).split('\n', Qt::SkipEmptyParts);
    // The whole list is compared, so an extra, missing or reordered call fails. The connection
    // name in the later calls can only come from the fake's "dev show" answer, and the address is
    // changed before the connection goes down and up.
    QCOMPARE(nmcli, (QStringList{"--help|", "dev|show|bond0|", "con|show|" + connection + "|",
                                 "con|mod|" + connection + "|ipv4.addr|" + KeptAddress + "/24|",
                                 "con|down|" + connection + "|", "con|up|" + connection + "|"}));
    QCOMPARE(ReadFile(Path("hostname")), QByteArray("zazo37.zurv"));
    QVERIFY2(log.contains("-(P7)- Hostname changed to <zazo37.zurv>!"), qPrintable(log));

    // Polled because the fake may still be writing after the program has ended. The exact text
    // allows one call with one argument.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(Path("poweroff.calls")), QByteArray("--reboot|\n"), TestSupport::ScaledMs(5000));
    QVERIFY2(!QFile::exists(Path("poweroff-guard.calls")), "the system's own power-off program was started");
    // The rename line was found above, so its position is zero or more. A missing reboot line
    // gives -1 and fails the comparison.
    QVERIFY(log.indexOf("Hostname changed to") < log.indexOf("Make reboot after apply configuration from autoconfig server!"));
    QVERIFY(log.contains("SYSTEM STOPPED with code 0"));
    QVERIFY(!netns::Addresses(QStringLiteral("bond0")).contains(LinkLocal));
}

ZEDI_TEST_GUILESS_MAIN(TestP7Namespace)
#include "tst_p7namespace.moc"

/*
 * Drives the server as a child process and checks it from outside, by its answers, the files it
 * leaves, the tool runs recorded by fake scripts, its exit code and its log. init() lays out the
 * folder and the settings, with the port in them, before StartProgram() launches the binary and
 * waits for that port to accept. The tests then play both sides of the protocol: a control
 * program, registered with P1_PING_L1, uploads or gives orders, and a GUI, registered with
 * P1_PING, approves with Apply(). Upload() is built on Exchange(), which waits for the answer to
 * one packet before the next is sent.
 */
#include <memory>
#include "testsupport/timeoutscale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QRegularExpression>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/freeports.h"

#include <csignal>
#include <sys/types.h>

#include "p1/tests/p1testpeer.h"
#include "settings/serversettings.h"

using namespace P1Protocol;
using namespace P1TestSupport;

namespace {

// Also the stem of the settings file, "<name>.conf", and of the note on a held setup,
// "<name>.conf.apply".
const QString ProgramName = QStringLiteral("zqv-terminal-server");

// A missing file reads as empty, which Calls() relies on for a tool that has never been run.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A script that appends its arguments, each in <>, as one line to "<name>.calls".
bool WriteRecorder(const QString& path, const QByteArray& tail = "exit 0\n")
{
    // One run makes one line: "poweroff --reboot" adds "<--reboot>" to poweroff.calls. The
    // brackets keep an argument with a space recognisable as one, as in "<Office LAN>". The line
    // is written before the tail runs, so a tail that sleeps is already on record while it sleeps.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>' \"$a\"; done >> \"" + path.toUtf8()
        + ".calls\"; echo >> \"" + path.toUtf8() + ".calls\"\n" + tail;
    // Without the execute bit the program could not start the script.
    return WriteFile(path, script) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Management and configuration over real P1 connections to the real program in a scratch
// folder, with fake poweroff, nmcli and systemctl programs.
class TestManagementProcess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void panelFormApprovedByTheGuiAndDownloaded();
    void channelConfigurationReplacesTheSettings();
    void pendingSetupSurvivesARestart();
    void restartEndsTheProgram();
    void rebootAndAddressDefinitionUseThePlatformTools();
    void slowAddressChangerLeavesP1Answering();
    void controlFromOutsideTheControlNetworksIsRefused();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // The extra text lands at the end of the [MAIN] section, unless it opens a section of its own.
    QByteArray Settings(const QByteArray& extra = QByteArray()) const;
    // Variables given here win over the defaults that point to the fake tools.
    bool StartProgram(const QMap<QString, QString>& extraEnv = {});
    bool StopProgram();
    // One entry for each recorded run, in the order of the runs; empty when there was none.
    QStringList Calls(const QString& name) const
    {
        return QString::fromUtf8(ReadFile(Path(name + ".calls"))).split('\n', Qt::SkipEmptyParts);
    }
    // Waits for the first answer of the management codes.
    static QByteArray Exchange(Peer& peer, const QByteArray& packet);
    // True if all steps were acknowledged; the first refusal or timeout ends it.
    static bool Upload(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& name,
                       const QByteArray& data);
    // Does not wait: the outcome reaches the GUI as a P1_CONFIGURE_OPERATION, which the caller
    // reads.
    static void Apply(Peer& gui, quint8 type);
    // Everything the program has logged so far.
    QString LogText() const
    {
        QString text;
        QDirIterator it(m_dir->path(), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += QString::fromUtf8(ReadFile(it.next()));
        return text;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    // Chosen once for each test, so a program started a second time is found on the same port.
    quint16 m_port = 0;
};

void TestManagementProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The program runs from the scratch folder, where the tests look for its settings and for
    // uiConfiguration.ui.
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), Path(ProgramName)));
    QVERIFY(QFile::setPermissions(Path(ProgramName), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(WriteRecorder(Path("poweroff")));
    QVERIFY(WriteRecorder(Path("systemctl")));
    // NM mode: "dev show" names the connection, everything else succeeds.
    QVERIFY(WriteRecorder(Path("nmcli"), "[ \"$1 $2\" = 'dev show' ] && echo 'GENERAL.CONNECTION: Office LAN'\nexit 0\n"));
    m_port = FreeTcpPort();
    QVERIFY(m_port != 0);
    QVERIFY(WriteFile(Path(ProgramName + ".conf"), Settings()));
}

void TestManagementProcess::cleanup()
{
    // Still running here means that the test ended early; a kill is enough, as nothing is checked
    // any more.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(TestSupport::ScaledMs(5000));
    }
    // The process goes before the folder that holds its binary and files.
    m_process.reset();
    m_dir.reset();
}

QByteArray TestManagementProcess::Settings(const QByteArray& extra) const
{
    return QStringLiteral("[MAIN]\nLogLevel=0\nMainInPort=%1\nNetworkIFs=lo\n")
               .arg(m_port)
               .toUtf8()
        + extra + "[SNMP]\nAgentAddress=127.0.0.1:1\n";
}

bool TestManagementProcess::StartProgram(const QMap<QString, QString>& extraEnv)
{
    // A test may start the program twice; the new object drops the finished process of the first
    // run.
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", Path("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", Path("units"));
    env.insert("ZEDI_POWEROFF", Path("poweroff"));
    env.insert("ZEDI_NMCLI", Path("nmcli"));
    env.insert("ZEDI_IFCFG_DIR", m_dir->path());
    // Comes after the defaults, since a later insert of the same name replaces the earlier value.
    for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
        env.insert(it.key(), it.value());
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(Path(ProgramName), {"--run"});
    if (!m_process->waitForStarted())
        return false;
    // Ready once the P1 port accepts.
    return WaitUntil([&] {
        // Each try uses a fresh socket and closes it again, so the program sees a short connection
        // that sends nothing before the real peers come.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        return socket.waitForConnected(200);
    }, TestSupport::ScaledMs(20000));
}

// An orderly end: SIGTERM has to lead to exit code 0 within the time limit.
bool TestManagementProcess::StopProgram()
{
    ::kill(pid_t(m_process->processId()), SIGTERM);
    return m_process->waitForFinished(TestSupport::ScaledMs(20000)) && m_process->exitCode() == 0;
}

QByteArray TestManagementProcess::Exchange(Peer& peer, const QByteArray& packet)
{
    // Drops what came earlier, so that an old answer with one of these codes is not taken for the
    // new one.
    peer.Packets().clear();
    peer.Send(packet);
    QByteArray found;
    WaitUntil([&] {
        for (const QByteArray& p : peer.Packets()) {
            const quint16 code = Peer::CodeOf(p);
            // Other packets are passed over. A refusal comes as P1_RESULT_L1, so callers that
            // expect another code see it as a failure at once and not after the timeout.
            if (code == P1_SETUP_CONTROL || code == P1_UPLOAD || code == P1_RESULT_L1) {
                found = p;
                return true;
            }
        }
        return false;
    }, TestSupport::ScaledMs(10000));
    // Still empty if no such packet came in time.
    return found;
}

bool TestManagementProcess::Upload(Peer& peer, quint32 cid, quint8 type, quint32 version, const QByteArray& name,
                                   const QByteArray& data)
{
    // An operation counts as accepted when it is answered with its own code, P1_SETUP_CONTROL.
    auto control = [&](quint8 operation) {
        return Peer::CodeOf(Exchange(peer, SetupControlPacket(cid, type, operation, name))) == P1_SETUP_CONTROL;
    };
    if (!control(1))
        return false;
    // Operation 1 comes before the data and 3 after it. A form of 70000 bytes goes out as 17
    // chunks of 4096 and a last one of 368, since mid() stops at the end of the data; the total
    // size is sent with each of them.
    for (int at = 0; at < data.size(); at += 4096) {
        if (Peer::CodeOf(Exchange(peer, UploadChunkPacket(cid, type, version, data.mid(at, 4096), quint32(data.size()), 0)))
            != P1_UPLOAD)
            return false;
    }
    return control(3);
}

void TestManagementProcess::Apply(Peer& gui, quint8 type)
{
    P1SetupApply apply;
    apply.setupType = type;
    gui.SendRecord(apply);
}

void TestManagementProcess::panelFormApprovedByTheGuiAndDownloaded()
{
    QVERIFY(StartProgram());
    Peer gui(m_port);
    QVERIFY(gui.Register(P1_PING));
    Peer control(m_port);
    QVERIFY(control.Register(P1_PING_L1));

    // Large enough that neither the upload nor the download fits in a single chunk.
    const QByteArray form = TestPanelForm("pushed", 70000);
    QVERIFY(Upload(control, 200, 1, 42, "", form));
    // Status 1 tells the GUI that a setup of type 1 is waiting. Until the GUI applies it the form
    // must not be on disk; status 0 then reports it installed.
    const auto waiting = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION, 10000));
    QCOMPARE(int(waiting.setupType), 1);
    QCOMPARE(int(waiting.status), 1);
    QVERIFY(!QFile::exists(Path("uiConfiguration.ui")));
    Apply(gui, 1);
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION, 10000)).status), 0);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), form);
    // The version given with the upload is stored in the settings; they are read afresh from the
    // file here.
    QCOMPARE(CServerSettings(Path(ProgramName + ".conf")).UIConfVersion(), 42u);

    // A voice file name that leaves the "voices" folder is refused.
    const auto refused = Decode<P1Result>(Exchange(control, SetupControlPacket(201, 2, 1, "../x")));
    QCOMPARE(refused.result, 3u);
    // Taken from the "voices" folder, "../x" would be this very path in the scratch folder.
    QVERIFY(!QFile::exists(Path("x")));

    // The GUI fetches the form in three chunks.
    QByteArray received;
    QList<int> chunks;
    gui.Send(BuildPacket(P1_UI_SETUP, 300, 0));
    // The program sends one chunk at a time and an empty one at the end. The total size stands in
    // that last one too, so it is checked before the loop is left.
    for (;;) {
        const auto chunk = Decode<P1UISetupChunk>(gui.Next(P1_UI_SETUP, 10000));
        QCOMPARE(chunk.totalSize, 70000u);
        if (chunk.data.isEmpty())
            break;
        chunks << int(chunk.chunkNumber);
        received += chunk.data;
        P1UISetupRequest ack;
        ack.head.cid = 300;
        ack.hasReceived = true;
        // The acknowledgement names all bytes received so far, not the size of the last chunk.
        ack.received = quint32(received.size());
        gui.SendRecord(ack);
    }
    QCOMPARE(chunks, (QList<int>{1, 2, 3}));
    QCOMPARE(received, form);
    QVERIFY(StopProgram());
}

void TestManagementProcess::channelConfigurationReplacesTheSettings()
{
    QVERIFY(StartProgram());
    Peer control(m_port);
    QVERIFY(control.Register(P1_PING_L1));
    // The uploaded text says ConfVersion=1 while the upload itself carries 33. Reading 33 back
    // shows that the upload's version is the one that counts.
    const QByteArray channels = Settings("ConfVersion=1\n") + "[SIP.a]\nAddress=sip:1@127.0.0.1\n[CHANNEL.7]\nConnection=SIP.a\n";
    QVERIFY(Upload(control, 210, 0, 33, "", channels));
    // Type 0 needs no approval by a GUI. The settings are read again on each try, as the file may
    // be replaced after the last answer to the upload.
    QTRY_COMPARE_WITH_TIMEOUT(CServerSettings(Path(ProgramName + ".conf")).ConfVersion(), 33u, TestSupport::ScaledMs(10000));
    CServerSettings installed(Path(ProgramName + ".conf"));
    QCOMPARE(installed.ChannelCount(), 1);
    // The id comes from the section name, [CHANNEL.7].
    QCOMPARE(installed.ChannelAt(0)->ChannelId(), 7u);
    QVERIFY(StopProgram());
}

void TestManagementProcess::pendingSetupSurvivesARestart()
{
    QVERIFY(StartProgram());
    {
        Peer gui(m_port);
        QVERIFY(gui.Register(P1_PING));
        Peer control(m_port);
        QVERIFY(control.Register(P1_PING_L1));
        QVERIFY(Upload(control, 220, 1, 17, "", TestPanelForm("held")));
        // The announcement shows that the setup is waiting before the program is stopped; both
        // connections close with this block.
        QVERIFY(!gui.Next(P1_CONFIGURE_OPERATION, 10000).isEmpty());
    }
    QVERIFY(StopProgram());
    // The note on the waiting setup lies on disk, which is how it outlives the process; the form
    // itself is not installed yet.
    QVERIFY(ReadFile(Path(ProgramName + ".conf.apply")).contains("UI"));
    QVERIFY(!QFile::exists(Path("uiConfiguration.ui")));

    QVERIFY(StartProgram());
    Peer gui(m_port);
    QVERIFY(gui.Register(P1_PING));
    // No new upload here: the restarted program announces the held setup to a GUI that has just
    // registered.
    const auto announced = Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION, 10000));
    QCOMPARE(int(announced.setupType), 1);
    QCOMPARE(int(announced.status), 1);
    Apply(gui, 1);
    QCOMPARE(int(Decode<P1ConfigureOperation>(gui.Next(P1_CONFIGURE_OPERATION, 10000)).status), 0);
    QCOMPARE(ReadFile(Path("uiConfiguration.ui")), TestPanelForm("held"));
    // The version was given before the restart and has to survive it along with the form.
    QCOMPARE(CServerSettings(Path(ProgramName + ".conf")).UIConfVersion(), 17u);
    QVERIFY(StopProgram());
}

void TestManagementProcess::restartEndsTheProgram()
{
    QVERIFY(StartProgram());
    Peer control(m_port);
    QVERIFY(control.Register(P1_PING_L1));
    P1AppControlRequest restart;
    restart.head.cid = 230;
    // Action 1 ends the program and action 0, used in the next test, reboots the host.
    restart.action = 1;
    QByteArray packet;
    restart.Write(packet);
    const auto answer = Decode<P1Result>(Exchange(control, packet));
    QCOMPARE(answer.result, 0u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("OK"));
    // No signal is sent: the program answers first and then ends by itself, with the exit code of
    // an orderly stop.
    QVERIFY(m_process->waitForFinished(TestSupport::ScaledMs(20000)));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
}

void TestManagementProcess::rebootAndAddressDefinitionUseThePlatformTools()
{
    QVERIFY(StartProgram());
    Peer control(m_port);
    QVERIFY(control.Register(P1_PING_L1));

    P1AppControlRequest reboot;
    reboot.action = 0;
    QByteArray packet;
    reboot.Write(packet);
    QCOMPARE(Decode<P1Result>(Exchange(control, packet)).result, 0u);
    // Polled, because the answer may arrive before the script has written its line.
    QTRY_COMPARE(Calls("poweroff"), QStringList{"<--reboot>"});
    // The fake tool reboots nothing, and the request alone must not end the program.
    QCOMPARE(m_process->state(), QProcess::Running);

    P1IPDefineRequest define;
    define.address = "10.20.30.40";
    define.intf = "eth1";
    packet.clear();
    define.Write(packet);
    // Unlike the reboot, the answer comes after the tools have run, so the calls can be compared
    // at once without polling.
    QCOMPARE(Decode<P1Result>(Exchange(control, packet)).result, 0u);
    // The help run belongs to the program's start. The connection name comes from the fake's reply
    // to "dev show", and the "/24" is added by the program, as the request names a bare address.
    QCOMPARE(Calls("nmcli"), (QStringList{"<--help>", "<dev><show><eth1>", "<con><show><Office LAN>",
                                          "<con><mod><Office LAN><ipv4.addr><10.20.30.40/24>",
                                          "<con><down><Office LAN>", "<con><up><Office LAN>"}));
    // After an address change the program ends by itself with code 0.
    QVERIFY(m_process->waitForFinished(TestSupport::ScaledMs(20000)));
    QCOMPARE(m_process->exitCode(), 0);
}

// An nmcli that takes seconds for each run, at the start (its help) and in an address change:
// meanwhile the server answers a GUI's PING at once, and the change's answer comes when the
// changer is done.
void TestManagementProcess::slowAddressChangerLeavesP1Answering()
{
    const int slowS = 6;
    // Replaces the quick script of init() and must be in place before the program starts. A single
    // arg() fills both places of %1.
    QVERIFY(WriteRecorder(Path("nmcli"), QStringLiteral("[ \"$1\" = '--help' ] && sleep %1\n"
                                                        "[ \"$1 $2\" = 'dev show' ] && sleep %1 && echo 'GENERAL.CONNECTION: Office LAN'\n"
                                                        "exit 0\n")
                                             .arg(slowS)
                                             .toUtf8()));
    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(StartProgram());
    // Gives the time to the answer in milliseconds, or -1 if none came; the checks below therefore
    // test for >= 0 as well.
    const auto pingAnsweredMs = [](Peer& gui) {
        QElapsedTimer clock;
        clock.start();
        P1Ping ping;
        ping.head = {P1_PING, 0, 0};
        ping.timeout = 30000;
        gui.SendRecord(ping);
        return gui.Next(P1_PING, TestSupport::ScaledMs(5000)).isEmpty() ? -1 : int(clock.elapsed());
    };
    Peer gui(m_port);
    QVERIFY(gui.WaitConnected());
    const int atStart = pingAnsweredMs(gui);
    QVERIFY2(atStart >= 0 && atStart < TestSupport::ScaledMs(1000), qPrintable(QString::number(atStart)));
    // The help run was still under way: the answer did not wait for it.
    QVERIFY2(sinceStart.elapsed() < slowS * 1000 || Calls("nmcli").isEmpty(),
             qPrintable(QStringLiteral("%1 ms after the start").arg(sinceStart.elapsed())));

    Peer control(m_port);
    QVERIFY(control.Register(P1_PING_L1));
    // Waits until the help run is on record, so that the counts below start from 1.
    QTRY_VERIFY_WITH_TIMEOUT(Calls("nmcli").size() == 1, TestSupport::ScaledMs(slowS * 2000));
    P1IPDefineRequest define;
    define.head.cid = 71;
    define.address = "10.20.30.40";
    define.intf = "eth1";
    control.SendRecord(define);
    // The second line is "dev show", written before its sleep of 6 s, so the PING below falls into
    // the middle of the change.
    QTRY_VERIFY_WITH_TIMEOUT(Calls("nmcli").size() == 2, TestSupport::ScaledMs(5000));
    const int duringChange = pingAnsweredMs(gui);
    QVERIFY2(duringChange >= 0 && duringChange < TestSupport::ScaledMs(1000), qPrintable(QString::number(duringChange)));
    // Had the sleeping run ended, "con show" would have followed as a third line.
    QVERIFY2(Calls("nmcli").size() == 2, "the change was over before the PING was answered");
    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1, TestSupport::ScaledMs(slowS * 3000)));
    // Ties the late answer to the address request.
    QCOMPARE(answer.head.cid, 71u);
    QCOMPARE(answer.result, 0u);
    QCOMPARE(Calls("nmcli").last(), QStringLiteral("<con><up><Office LAN>"));
    QVERIFY(m_process->waitForFinished(TestSupport::ScaledMs(20000)));
    QCOMPARE(m_process->exitCode(), 0);
}

void TestManagementProcess::controlFromOutsideTheControlNetworksIsRefused()
{
    // Level 0 and the log file (bit 3).
    QVERIFY(WriteFile(Path(ProgramName + ".conf"), Settings().replace("LogLevel=0", "LogLevel=8")));
    // 127.0.0.1 lies outside the only control network named.
    QVERIFY(StartProgram({{"ZEDI_P1_CONTROL_NETWORKS", "192.0.2.0/24"}}));
    // Only connected, not registered: the registration is what must fail here.
    Peer control(m_port);
    QVERIFY(control.WaitConnected());
    P1Ping ping;
    ping.head = {P1_PING_L1, 3, 0};
    ping.timeout = 30000;
    control.SendRecord(ping);
    // The refusal comes as P1_RESULT, not as the P1_RESULT_L1 that registered control programs
    // get. Exchange() does not look for that code, so this test reads its answers with Next().
    auto refused = Decode<P1Result>(control.Next(P1_RESULT));
    QCOMPARE(refused.result, 4u);
    QCOMPARE(QString::fromUtf8(refused.text), QString("WRONG PROTOCOL LEVEL"));

    // Restart, reboot and address changes stay closed: answered 4, nothing run.
    for (quint8 action : {quint8(1), quint8(0)}) {
        // The action is part of the cid, 41 for the restart and 40 for the reboot, so an answer to
        // the wrong request would show.
        P1AppControlRequest request;
        request.head.cid = 40 + action;
        request.action = action;
        control.SendRecord(request);
        const auto answer = Decode<P1Result>(control.Next(P1_RESULT));
        QCOMPARE(answer.head.cid, 40u + action);
        QCOMPARE(answer.result, 4u);
    }
    P1IPDefineRequest define;
    define.address = "10.20.30.40";
    control.SendRecord(define);
    QCOMPARE(Decode<P1Result>(control.Next(P1_RESULT)).result, 4u);
    // An answer of 4 is not enough: the program must still run, and neither tool may have been
    // asked to change anything.
    QCOMPARE(m_process->state(), QProcess::Running);
    QVERIFY(Calls("poweroff").isEmpty());
    // (The address changer only asks nmcli for its help at start.)
    QCOMPARE(Calls("nmcli").filter("<con>"), QStringList());

    // A GUI on the same host is not a control program and registers as before.
    Peer gui(m_port);
    // Same address as the refused peer, but with P1_PING, so the network list does not apply to
    // it.
    QVERIFY(gui.Register(P1_PING));
    // The program has ended before its log is read, so no line can still be on its way to the
    // file.
    QVERIFY(StopProgram());
    QVERIFY(LogText().contains(
        QRegularExpression("-\\(P1\\)- ERROR: Control registration refused from <127\\.0\\.0\\.1:\\d+>")));
}

ZEDI_TEST_GUILESS_MAIN(TestManagementProcess)
#include "tst_managementprocess.moc"

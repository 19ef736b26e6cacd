/*
 * Runs the built server binary as a child process in a temporary folder and drives it as a TCP
 * client, with a fake SNMP agent on its other side. init() writes the settings and starts the
 * process, callsOverP1() takes sessions through activation, refusal, deactivation and mixing, and
 * cleanup() ends whatever still runs. Evidence comes from three places: packets the client
 * received, records the agent collected and the log files in the folder. The steps of the test
 * build on each other, so later ones depend on the channels that earlier ones used or freed.
 */
#include <memory>
#include "testsupport/timeoutscale.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include <csignal>
#include <sys/types.h>

#include "testsupport/freeports.h"
#include "tpktpeer.h"

using namespace P1Protocol;

namespace {

// Names both the copied binary and, with ".conf" added, the settings file, so the two stay in
// step.
const QString ProgramName = QStringLiteral("zqv-terminal-server");

quint16 FreePort()
{
    return FreeTcpPort();
}

} // namespace

// The real program in a scratch folder, with one SIP point of capacity 1 and its channel, a
// GUI on its P1 port and a fake SNMP agent on its P2 link.
class TestChannelServerProcess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void callsOverP1();

private:
    QString LogText() const;

    // Holds the binary, settings, scripts and logs, so it must outlive the process; cleanup()
    // removes it last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeAgent> m_agent;
    QProcess m_process;
    // Chosen before the settings are written, because the program and the test client must use the
    // same number.
    quint16 m_port = 0;
};

void TestChannelServerProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString program = m_dir->filePath(ProgramName);
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(m_dir->filePath("units")));
    // This script answers any command with exit status 3 and does nothing else. ZEDI_SYSTEMCTL
    // below carries its path.
    QFile fake(m_dir->filePath("systemctl"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\nexit 3\n");
    // Linux refuses to execute a file that is still open for writing, so the handle is closed
    // before the process starts.
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    m_agent = std::make_unique<FakeAgent>();
    m_port = FreePort();
    // Fixed ports collide with other tests running at the same time.
    const quint16 sipPort = FreePortPair();
    const quint16 radio1 = FreePortPair();
    quint16 radio2 = FreePortPair();
    // Draws again, at most 20 times, while the second radio would share a port with the first
    // radio or the SIP point.
    for (int i = 0; i < 20 && (radio2 == radio1 || radio2 == sipPort); ++i)
        radio2 = FreePortPair();
    QVERIFY(sipPort && radio1 && radio2 && radio1 != sipPort);
    QFile settings(m_dir->filePath(ProgramName + ".conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Channels 1, 3 and 4 exist and 2 does not; the not-found check relies on that gap. The
    // password in UACRegister0 is the text the log must later show only as asterisks.
    settings.write(QStringLiteral("[MAIN]\nLogLevel=11\nLogAddress=127.0.0.1:1\nMainInPort=%1\nNetworkIFs=lo\n\n"
                                  "[SNMP]\nAgentAddress=127.0.0.1:%2\nReceiverAddresses=\n\n"
                                  "[SIP.1]\nCapacity=1\nReceiverAddress=127.0.0.1:%3\nUACRegisterCount=1\nUACRegister0=op1:topsecret:60@127.0.0.1\n\n"
                                  "[Channel.1]\nConnection=SIP.1\n\n"
                                  "[RADIO-VEXA.1]\nCapacity=2\nRemoteAddress=127.0.0.1:5004\nLocalAddress=127.0.0.1:%4\n\n"
                                  "[Channel.3]\nConnection=RADIO-VEXA.1\n\n"
                                  "[RADIO-VEXA.2]\nRemoteAddress=127.0.0.1:5006\nLocalAddress=127.0.0.1:%5\n\n"
                                  "[Channel.4]\nConnection=RADIO-VEXA.2\n")
                       .arg(m_port)
                       .arg(m_agent->Port())
                       .arg(sipPort)
                       .arg(radio1)
                       .arg(radio2)
                       .toUtf8());
    settings.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", m_dir->filePath("systemctl"));
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", m_dir->filePath("units"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir->path());
    m_process.setProgram(program);
    m_process.setArguments({"--run"});
    // Error output of the program appears in the test's own output, while its standard output is
    // discarded.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
    QVERIFY(m_process.waitForStarted());
}

void TestChannelServerProcess::cleanup()
{
    // A passing test has already stopped the program, so this branch serves runs that ended early.
    // SIGTERM comes first to allow an orderly stop, and kill() follows only after 20 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished(TestSupport::ScaledMs(5000));
    }
    // The agent and the folder go only after the process, which may use both until it ends.
    m_agent.reset();
    m_dir.reset();
}

// Reads the files afresh on each call, so polling it sees new lines. A file that cannot be opened
// adds nothing, and the order of several files is not fixed.
QString TestChannelServerProcess::LogText() const
{
    QString text;
    QDirIterator it(m_dir->path(), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

void TestChannelServerProcess::callsOverP1()
{
    TpktPeer gui;
    // A started process is not yet a listening one, so the connection is retried until it succeeds
    // or time runs out.
    QVERIFY(QTest::qWaitFor([&] { return gui.Connect(m_port); }, TestSupport::ScaledMs(20000)));
    gui.Send(GuiPing(1));
    QVERIFY(gui.WaitFor([](const QByteArray& p) { return TpktPeer::P1Code(p) == P1_PING; }, TestSupport::ScaledMs(10000)));

    // The registration line may come after the ping answer, so the log is polled for it; the
    // checks below then share one snapshot.
    QTRY_VERIFY_WITH_TIMEOUT(LogText().contains("Register signalling point: OK [type=<SIP 2.0>, name=SIP.1]"), TestSupport::ScaledMs(10000));
    const QString log = LogText();
    QVERIFY(log.contains("Connection 0 [Name=<SIP.1>, Type=<SIP 2.0>]"));
    QVERIFY(log.contains("UACRegister0=op1:***:60@127.0.0.1"));
    QVERIFY(log.contains("Channel [ID=1, GID=0, Name=CHANNEL.1, Connection=SIP.1]"));
    QVERIFY(!log.contains("topsecret"));

    P1Result result;
    // Channel 2 is missing from the settings. The first argument is the request number by which
    // WaitResult() finds the answer.
    gui.Send(ActivatePacket(10, 2));
    QVERIFY(gui.WaitResult(10, result));
    QCOMPARE(result.result, uint(P1R_CID_NOT_FOUND));

    // Calls of the SIP point are not possible yet in the program: the session flow runs on the
    // second radio channel (a radio takes two sessions; the second cannot bind the radio's local
    // port while the first holds it, but it is a session all the same).
    P1StatusChannel up;
    gui.Send(ActivatePacket(11, 4));
    QVERIFY(gui.WaitResult(11, result));
    QCOMPARE(result.result, 0u);
    // Keeps the session number that the teardown and the agent check need later.
    QVERIFY(gui.WaitStatus(CS_UP, CS_UP, &up));
    QCOMPARE(up.channel, 4u);
    gui.Send(ActivatePacket(18, 4));
    QVERIFY(gui.WaitResult(18, result));
    QCOMPARE(result.result, 0u);

    // Two sessions already occupy channel 4, so the third request is refused.
    gui.Send(ActivatePacket(12, 4));
    QVERIFY(gui.WaitResult(12, result));
    QCOMPARE(result.result, uint(P1R_NO_MORE_CHANNELS));

    // Relies on the second session having the next number: if the first is 7, the loop ends 7 and
    // then 8.
    for (quint32 session : {up.session, up.session + 1}) {
        // Without this, the second pass could match the destroyed status left over from the first.
        gui.Received().clear();
        gui.Send(DeactivatePacket(13, session));
        P1StatusChannel last;
        QVERIFY(gui.WaitStatus(CS_DESTROYED, CS_DESTROYED, &last));
        QCOMPARE(last.session, session);
    }

    // The session is already gone, so a repeated deactivation must be answered with an error.
    gui.Send(DeactivatePacket(14, up.session));
    QVERIFY(gui.WaitResult(14, result));
    QCOMPARE(result.result, uint(P1R_SESSION_NOT_FOUND));

    // The agent has its own link and may hear of the end later than the client, so its records are
    // searched again until the deadline.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const P2Protocol::P2ChannelStatus& rec : m_agent->SessionRecords())
                if (rec.sid == up.session && rec.s_status == CS_DESTROYED)
                    return true;
            return false;
        }(),
        TestSupport::ScaledMs(10000));

    // The position is present and working for the SNMP agent: 128 + 1.
    QTRY_VERIFY_WITH_TIMEOUT(!m_agent->Messages(P2Protocol::P2_TERMINAL_STATUS).isEmpty()
                                 && quint8(m_agent->Messages(P2Protocol::P2_TERMINAL_STATUS).last().at(1)) == 0x81,
                             TestSupport::ScaledMs(10000));

    // Two radio sessions mixed: b listens to a. Each radio has a local RTP port of its own.
    P1StatusChannel a;
    P1StatusChannel b;
    // Session a takes channel 3 by request 15 and b takes channel 4 by request 16. Channel 4 has
    // room again because both earlier sessions were destroyed.
    for (P1StatusChannel* radio : {&a, &b}) {
        gui.Received().clear();
        gui.Send(ActivatePacket(radio == &a ? 15 : 16, radio == &a ? 3 : 4));
        QVERIFY(gui.WaitStatus(CS_UP, CS_UP, radio));
    }
    // The comparison below looks at the first packet received, so older ones must go; the result
    // must also arrive ahead of any status packet.
    gui.Received().clear();
    gui.Send(MuxPacket(17, 4, 1, a.session, {b.session}, {}));
    QVERIFY(gui.WaitFor([](const QByteArray& p) { return TpktPeer::P1Code(p) == P1_RESULT; }));
    QCOMPARE(gui.Received().first(),
             QByteArray::fromHex("0300" "11000000" "04000000" "00000000") + QByteArray("Muxer command started"));
    // The mix shows in a's own status: it listens to exactly b and talks to nobody.
    QVERIFY(gui.WaitFor([&](const QByteArray& p) {
        P1StatusChannel rec;
        return TpktPeer::P1Code(p) == P1_SESSION_STATUS && P1StatusChannel::Read(p, rec) && rec.session == a.session
            && rec.form == 1 && rec.listen == QVector<quint32>{b.session} && rec.talk.isEmpty();
    }));

    ::kill(pid_t(m_process.processId()), SIGTERM);
    // The program must end by itself with code 0 after SIGTERM. Once it has ended, the log can be
    // read without polling.
    QVERIFY(m_process.waitForFinished(TestSupport::ScaledMs(20000)));
    QCOMPARE(m_process.exitCode(), 0);
    QVERIFY(LogText().contains("STOP channel processor"));
}

ZEDI_TEST_GUILESS_MAIN(TestChannelServerProcess)
#include "tst_channelserverprocess.moc"

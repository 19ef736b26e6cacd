// The real program with a VEXA point and channel, a pseudo-terminal device under its device root
// and a GUI on P1: the device comes up, is kept alive, and its keys become P1 session information.
#include "vexasimulator.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/freeports.h"

#include "protocols/p1/p1protocol.h"
#include "transport/qtpktclienttransport.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace P1Protocol;

namespace {

// Names both the copied binary and its .conf file, so the two stay a matching pair in the
// temporary directory.
const QString ProgramName = QStringLiteral("zqv-terminal-server");

} // namespace

class TestVexaServer : public QObject
{
    Q_OBJECT
private slots:
    void deviceChannelThroughTheRunningServer();
};

// Runs one scenario from start to finish, and each stage relies on the one before. A failed
// QVERIFY or QCOMPARE returns at once, so cleanup rests on the destructors of the locals.
void TestVexaServer::deviceChannelThroughTheRunningServer()
{
    // Declared first and so destroyed last: the server process and the simulator's link are gone
    // before the directory is removed.
    QTemporaryDir dir;
    const QString root = dir.filePath("vexa");
    VexaSimulator device(root, "8020", "Aux_Control_B_#2");
    QVERIFY(device.isValid());
    // What the device reports first tells its address; it comes while the device settles.
    device.sendFrame(0x1003, QByteArray::fromHex("0109"), 0x0200);

    const QString program = dir.filePath(ProgramName);
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const quint16 port = FreeTcpPort();
    QFile settings(dir.filePath(ProgramName + ".conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // Location has to equal the name given to the simulator, since that name is the link the
    // server must find under the device root. Channel.1 is the channel the GUI activates below.
    settings.write(QStringLiteral("[MAIN]\nLogLevel=0\nMainInPort=%1\nNetworkIFs=zedi-absent0,zedi-absent1\n"
                                  "[SNMP]\nAgentAddress=127.0.0.1:1\n"
                                  "[VEXA.1]\nLocation=Aux_Control_B_#2\n"
                                  "[Channel.1]\nConnection=VEXA.1\n")
                       .arg(port)
                       .toUtf8());
    // Closing flushes the buffered text to disk, which must happen before the server starts and
    // reads it.
    settings.close();

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the server at the simulator's directory tree instead of real devices.
    env.insert("ZEDI_VEXA_DIR", root);
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(dir.path());
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(program, {"--run"});
    QVERIFY(server.waitForStarted());
    // A started process does not yet listen, so a fresh socket probes the port, waiting up to 100
    // ms each time, until one connects.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
            return probe.waitForConnected(100);
        },
        TestSupport::ScaledMs(20000)));

    QTPKTClientTransport gui;
    // Collects every packet for the whole test; the checks below search this list again rather
    // than consume it.
    QList<QByteArray> packets;
    bool connected = false;
    connect(&gui, &QTPKTClientTransport::ServerConnected, this, [&] { connected = true; });
    connect(&gui, &QTPKTClientTransport::ServerDataReceived, this, [&](QByteArray data) { packets.append(data); });
    gui.Connect(QHostAddress(QHostAddress::LocalHost), port, false);
    QVERIFY(QTest::qWaitFor([&] { return connected; }, TestSupport::ScaledMs(5000)));

    P1Ping ping;
    ping.head.cid = 1;
    ping.timeout = 30000;
    QByteArray packet;
    ping.Write(packet);
    QVERIFY(gui.Send(packet));
    QVERIFY(QTest::qWaitFor([&] { return !packets.isEmpty(); }, TestSupport::ScaledMs(5000)));

    P1ActivateChannel sa;
    sa.head.cid = 2;
    sa.channel = 1;
    packet.clear();
    sa.Write(packet);
    QVERIFY(gui.Send(packet));

    // The control device comes up, gets its opening message and then a keep-alive every second.
    QTRY_VERIFY_WITH_TIMEOUT(device.count(0x1004) >= 2, TestSupport::ScaledMs(6000));
    QCOMPARE(device.raw().left(16).toHex(), QByteArray("2dabe5e40000000000000510000 0edba").replace(" ", ""));
    // By now 0x1004 has been seen at least twice, yet 0x1005 must have been sent exactly once.
    QCOMPARE(device.count(0x1005), 1);

    // Rescans all packets on each call, so its size is a running total: 1 after the press and 2
    // after the release.
    auto infos = [&] {
        QList<P1InfoChannel> found;
        for (const QByteArray& p : packets) {
            P1InfoChannel info;
            if (readUInt16LE(p, 0) == P1_SESSION_INFO && P1InfoChannel::Read(p, info) && info.kind == INFO_BUTTON_STATUS)
                found.append(info);
        }
        return found;
    };
    // The payload 01 04 is expected back as button 4 with flags 1, and 00 04 further down as flags
    // 0.
    device.sendFrame(0x1003, QByteArray::fromHex("0104"), 0x0200);
    QTRY_COMPARE_WITH_TIMEOUT(infos().size(), 1, TestSupport::ScaledMs(5000));
    device.sendFrame(0x1003, QByteArray::fromHex("0104"), 0x0200); // no change: no event
    device.sendFrame(0x1003, QByteArray::fromHex("0004"), 0x0200);
    QTRY_COMPARE_WITH_TIMEOUT(infos().size(), 2, TestSupport::ScaledMs(5000));
    // Leaves time for a late third event, which the exact size check below would then catch;
    // without the wait a wrongly repeated press could slip through.
    QTest::qWait(200);
    const QList<P1InfoChannel> found = infos();
    QCOMPARE(found.size(), 2);
    QCOMPARE(int(found.at(0).buttonId), 4);
    QCOMPARE(int(found.at(0).buttonFlags), 1);
    QCOMPARE(int(found.at(1).buttonFlags), 0);
    // Keep-alives now carry the device's address.
    const int before = device.count(0x1004);
    // count() reads the master side on each call, so polling it is also what brings new frames in.
    QTRY_VERIFY_WITH_TIMEOUT(device.count(0x1004) > before, TestSupport::ScaledMs(3000));
    QCOMPARE(device.framesOfType(0x1004).last().flags, quint16(0x0200));

    ::kill(pid_t(server.processId()), SIGTERM);
    // The server has to end by itself after SIGTERM, within the scaled limit and with exit code 0.
    QVERIFY(server.waitForFinished(TestSupport::ScaledMs(20000)));
    QCOMPARE(server.exitCode(), 0);
}

// Returns the result of qExec, which is 0 only when no test failed.
int RunVexaServerTests(int argc, char** argv)
{
    TestVexaServer t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_vexaserver.moc"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include "gatewayradio.h"
#include "p1gui.h"

#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/types.h>

#include "protocols/p1/p1protocol.h"
#include "transport/qtpktclienttransport.h"

using namespace P1Protocol;
using namespace GatewayRadioTest;

#define CHECKED(expr)                                                                                                  \
    do {                                                                                                               \
        expr;                                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (0)

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
const int StartTimeoutMs = 20000;
const int AnswerTimeoutMs = 5000;

quint16 FreeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.serverPort();
}

QByteArray Ptt(quint32 session, bool on, quint8 type)
{
    P1ControlChannel rec;
    rec.head.cid = 0x300 + session;
    rec.session = session;
    rec.param = SP_TANGENTA;
    rec.radioFlags = quint8((on ? 1 : 0) | (type << 4));
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

} // namespace

// Radio channels of the system's gateways in the running terminal server: real RTP over
// 127.0.0.1 to gateway radios simulated here, driven by a GUI over P1.
class TestRadioGatewayProcess : public QObject
{
    Q_OBJECT
private slots:
    void gatewayRadioChannels();
};

void TestRadioGatewayProcess::gatewayRadioChannels()
{
    GatewayRadio radioA;
    GatewayRadio radioB;
    const quint16 portA = FreePortPair();
    quint16 portB = FreePortPair();
    while (portB == portA)
        portB = FreePortPair();
    quint16 portC = FreePortPair();
    while (portC == portA || portC == portB)
        portC = FreePortPair();
    // The third radio's local port is held by someone else, without address sharing.
    auto squatter = std::make_unique<QUdpSocket>();
    QVERIFY(squatter->bind(QHostAddress(QHostAddress::LocalHost), portC, QAbstractSocket::DontShareAddress));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(ProgramName);
    QVERIFY(QFile::copy(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(dir.filePath("units")));
    const quint16 p1Port = FreeTcpPort();
    QFile settings(dir.filePath(ProgramName + ".conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[MAIN]\nLogLevel=0\nMainInPort=%1\nNetworkIFs=zedi-absent0,zedi-absent1\n"
                                  "[SNMP]\nAgentAddress=127.0.0.1:1\n"
                                  "[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%2\nRemoteAddress=127.0.0.1:%3\n"
                                  "[RADIO-VEXA.2]\nLocalAddress=127.0.0.1:%4\nRemoteAddress=127.0.0.1:%5\n"
                                  "[RADIO-VEXA.3]\nLocalAddress=127.0.0.1:%6\nRemoteAddress=127.0.0.1:%7\n"
                                  "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n[CHANNEL.2]\nConnection=RADIO-VEXA.2\n"
                                  "[CHANNEL.3]\nConnection=RADIO-VEXA.3\n")
                       .arg(p1Port)
                       .arg(portA)
                       .arg(radioA.Port())
                       .arg(portB)
                       .arg(radioB.Port())
                       .arg(portC)
                       .arg(radioB.Port())
                       .toUtf8());
    settings.close();

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    env.insert("ZEDI_SYSTEMD_UNIT_DIR", dir.filePath("units"));
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(dir.path());
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(program, {"--run"});
    QVERIFY2(server.waitForStarted(), qPrintable(server.errorString()));
    auto stop = qScopeGuard([&server] {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    });
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QVERIFY2(server.state() == QProcess::Running, "the program ended during its start");
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), p1Port);
        if (probe.waitForConnected(200))
            break;
        QVERIFY2(waited.elapsed() < StartTimeoutMs, "P1 port never opened");
        QTest::qWait(50);
    }

    Gui gui;
    CHECKED(gui.Open(p1Port));

    // Both radios come up.
    quint32 sessionA = 0;
    quint32 sessionB = 0;
    CHECKED(gui.Send(Activate(1)));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &sessionA));
    CHECKED(gui.Send(Activate(2)));
    QVERIFY(gui.WaitForStatus(2, CS_UP, &sessionB));

    // PTT from the operator: the gateway's PTT command.
    CHECKED(gui.Send(Ptt(sessionA, true, 2)));
    QVERIFY(radioA.WaitFor([](const GatewayRadio::Packet& p) {
        return p.extensionId == 0x1337 && p.extension == Hex("03 24 00 00") && p.payload.isEmpty();
    }));

    // A gateway report becomes the session's radio information; a repeated sequence number is dropped.
    auto radioInfo = [&](quint32 session, quint32* chan, float* frequency) {
        return gui.WaitFor([&](const QByteArray& p) {
            P1InfoChannel info;
            if (readUInt16LE(p, 0) != P1_SESSION_INFO || !P1InfoChannel::Read(p, info) || info.session != session
                || info.kind != INFO_RADIO_INFO)
                return false;
            *chan = info.ch;
            *frequency = info.frq;
            return true;
        });
    };
    quint32 chan = 0;
    float frequency = 0;
    radioA.Send(portA, 8, 500, 0x1337, Hex("84 00 00 00 00 00 00 03 43 0a 00 00"));
    QVERIFY(radioInfo(sessionA, &chan, &frequency));
    QCOMPARE(chan, 3u);
    QCOMPARE(frequency, 138.0f);
    radioA.Send(portA, 8, 500, 0x1337, Hex("84 00 00 00 00 00 00 04 43 0a 00 00"));
    radioA.Send(portA, 8, 501, 0x1337, Hex("84 00 00 00 00 00 00 05 42 ed 00 00"));
    QVERIFY(radioInfo(sessionA, &chan, &frequency));
    QCOMPARE(chan, 5u);
    QCOMPARE(frequency, 118.5f);

    // Audio of radio A reaches radio B through the mixer.
    CHECKED(gui.Send(Mix(sessionA, sessionB)));
    CHECKED(gui.Send(Mix(sessionB, sessionA)));
    QTest::qWait(200);
    const QByteArray voice = [] {
        QByteArray v;
        for (int i = 0; i < 160; ++i)
            v.append(char(i % 2 ? 0x80 : 0x90));
        return v;
    }();
    for (quint16 seq = 600; seq < 650; ++seq)
        radioA.Send(portA, 8, seq, -1, QByteArray(), voice);
    QVERIFY(radioB.WaitFor([](const GatewayRadio::Packet& p) {
        return p.pt == 8 && p.payload.size() == 160 && p.payload.count(char(0xD5)) < 80;
    }));

    // The third radio stays down while its port is taken, and comes up once it is free.
    quint32 sessionC = 0;
    CHECKED(gui.Send(Activate(3)));
    QVERIFY(gui.WaitForStatus(3, CS_DOWN, &sessionC));
    QVERIFY(!gui.WaitForStatus(3, CS_UP, nullptr, 2500));
    squatter.reset();
    QVERIFY(gui.WaitForStatus(3, CS_UP, nullptr, 2000 + 2500));

    ::kill(pid_t(server.processId()), SIGTERM);
    QVERIFY(server.waitForFinished(StartTimeoutMs));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestRadioGatewayProcess)
#include "tst_radiogatewayprocess.moc"

#include <memory>

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport/testmain.h"

#include "p1/cp1serverprocessor.h"
#include "p1/tests/p1testpeer.h"
#include "settings/serversettings.h"
#include "testsupport/otheraccount.h"
#include "transport/tpktframe.h"

#include <unistd.h>

using namespace P1Protocol;
using namespace P1ProtocolNamespace;
using namespace P1TestSupport;

// Management requests of control programs over real sockets: application control, address
// definition, refer orders and the tunnel.
class TestP1Management : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void applicationControl_data();
    void applicationControl();
    void restartAnswersAndAsksToStop();
    void powerCommandWithoutGui_data();
    void powerCommandWithoutGui();
    void rebootWithGuiClosesItFirst();
    void stopOrdersOnlyFromTheServersAccounts_data();
    void stopOrdersOnlyFromTheServersAccounts();
    void defineIP_data();
    void defineIP();
    void referToGui_data();
    void referToGui();
    void tunnel_data();
    void tunnel();

private:
    void MakeServer(const QByteArray& extraMain = QByteArray());
    QString WriteFakePowerOff(int exitCode);
    QStringList PowerOffCalls() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CServerSettings> m_settings;
    std::unique_ptr<CP1ServerProcessor> m_server;
};

void TestP1Management::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void TestP1Management::cleanup()
{
    m_server.reset();
    m_settings.reset();
    m_dir.reset();
}

void TestP1Management::MakeServer(const QByteArray& extraMain)
{
    QFile file(m_dir->filePath("zqv-terminal-server.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[MAIN]\nMainInPort=0\nNetworkIFs=lo\n" + extraMain);
    file.close();
    m_settings = std::make_unique<CServerSettings>(file.fileName());
    m_server = std::make_unique<CP1ServerProcessor>(nullptr, m_settings.get());
    QVERIFY(m_server->IsListening());
}

QString TestP1Management::WriteFakePowerOff(int exitCode)
{
    const QString path = m_dir->filePath("poweroff");
    QFile fake(path);
    fake.open(QIODevice::WriteOnly);
    fake.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> \"%1\"\nexit %2\n")
                   .arg(m_dir->filePath("poweroff.calls"))
                   .arg(exitCode)
                   .toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList TestP1Management::PowerOffCalls() const
{
    QFile calls(m_dir->filePath("poweroff.calls"));
    if (!calls.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts);
}

void TestP1Management::applicationControl_data()
{
    QTest::addColumn<bool>("withGui");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<int>("indicatorKind"); // -1: the GUI gets nothing
    QTest::addColumn<QByteArray>("indicatorText");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    QTest::newRow("role") << true << 2 << QByteArray("ops") << 0 << QByteArray("ops") << 0 << "OK";
    QTest::newRow("manual update") << true << 4 << QByteArray("x") << 3 << QByteArray() << 0 << "OK";
    QTest::newRow("passive mode") << true << 5 << QByteArray("1") << 4 << QByteArray("1") << 0 << "OK";
    QTest::newRow("language") << true << 6 << QByteArray("en") << 5 << QByteArray("en") << 0 << "OK";
    QTest::newRow("maintenance") << true << 7 << QByteArray("1") << 6 << QByteArray("1") << 0 << "OK";
    QTest::newRow("passive without GUI") << false << 5 << QByteArray("1") << -1 << QByteArray() << 1
                                         << "GUI not connected";
    QTest::newRow("role without GUI") << false << 2 << QByteArray("ops") << -1 << QByteArray() << 1
                                      << "GUI not connected";
    QTest::newRow("action 9") << true << 9 << QByteArray() << -1 << QByteArray() << 3
                              << "Application failed with code 9";
}

void TestP1Management::applicationControl()
{
    QFETCH(bool, withGui);
    QFETCH(int, action);
    QFETCH(QByteArray, argument);
    QFETCH(int, indicatorKind);
    QFETCH(QByteArray, indicatorText);
    QFETCH(int, result);
    QFETCH(QString, text);

    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    std::unique_ptr<Peer> gui;
    if (withGui) {
        gui = std::make_unique<Peer>(m_server->ServerPort());
        QVERIFY(gui->Register(P1_PING));
    }
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);

    P1AppControlRequest request;
    request.head.cid = 31;
    request.head.mid = 900;
    request.action = quint8(action);
    request.argument = argument;
    control.SendRecord(request);

    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1));
    QCOMPARE(answer.head.cid, 31u);
    QVERIFY(answer.head.mid != 900u); // the connection's own counter
    QCOMPARE(int(answer.result), result);
    QCOMPARE(QString::fromUtf8(answer.text), text);
    if (gui) {
        const QByteArray packet = gui->Next(P1_GUI_STATUS_INDICATOR, indicatorKind < 0 ? 200 : 5000);
        if (indicatorKind < 0) {
            QVERIFY(packet.isEmpty());
        } else {
            const auto indicator = Decode<P1MSGGuiStatusIndicator>(packet);
            QCOMPARE(indicator.head.cid, 0u);
            QCOMPARE(int(indicator.kind), indicatorKind);
            QCOMPARE(indicator.text, indicatorText);
            QVERIFY(indicator.text2.isEmpty());
        }
    }
    QCOMPARE(exits.count(), 0);
}

void TestP1Management::restartAnswersAndAsksToStop()
{
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);
    P1AppControlRequest request;
    request.head.cid = 3;
    request.action = 1;
    control.SendRecord(request);
    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1));
    QCOMPARE(answer.result, 0u);
    QCOMPARE(QString::fromUtf8(answer.text), QString("OK"));
    QCOMPARE(exits.count(), 1);
}

void TestP1Management::powerCommandWithoutGui_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("programPresent");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    QTest::newRow("reboot") << 0 << true << QStringList{"--reboot"} << 0 << "OK";
    QTest::newRow("power-off") << 3 << true << QStringList{"--poweroff --force"} << 0 << "OK";
    QTest::newRow("reboot, no program") << 0 << false << QStringList() << 12 << "Cannot reboot operating system";
}

void TestP1Management::powerCommandWithoutGui()
{
    QFETCH(int, action);
    QFETCH(bool, programPresent);
    QFETCH(QStringList, calls);
    QFETCH(int, result);
    QFETCH(QString, text);

    const QString program = programPresent ? WriteFakePowerOff(0) : m_dir->filePath("absent/poweroff");
    qputenv("ZEDI_POWEROFF", program.toUtf8());
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);

    P1AppControlRequest request;
    request.action = quint8(action);
    control.SendRecord(request);
    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1));
    QCOMPARE(int(answer.result), result);
    QCOMPARE(QString::fromUtf8(answer.text), text);
    QTRY_COMPARE(PowerOffCalls(), calls);
    // The host's shutdown ends the service; it does not stop itself.
    QCOMPARE(exits.count(), 0);
}

void TestP1Management::rebootWithGuiClosesItFirst()
{
    qputenv("ZEDI_POWEROFF", WriteFakePowerOff(0).toUtf8());
    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    Peer gui(m_server->ServerPort());
    QVERIFY(gui.Register(P1_PING));
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);

    P1AppControlRequest request;
    request.action = 0;
    control.SendRecord(request);
    const auto indicator = Decode<P1MSGGuiStatusIndicator>(gui.Next(P1_GUI_STATUS_INDICATOR));
    QCOMPARE(int(indicator.kind), int(GI_CLOSE));
    QCOMPARE(indicator.text, QByteArray("1000"));
    QCOMPARE(Decode<P1Result>(control.Next(P1_RESULT_L1)).result, 0u);
    QCOMPARE(PowerOffCalls(), QStringList());
    QVERIFY(exits.wait(3000));
    QCOMPARE(exits.count(), 1);
    QTRY_COMPARE(PowerOffCalls(), QStringList{"--reboot"});
}

void TestP1Management::stopOrdersOnlyFromTheServersAccounts_data()
{
    // action: an APP CONTROL action, or -1 for an address definition.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("otherAccount");
    QTest::addColumn<bool>("carriedOut");
    QTest::addColumn<QString>("line");
    QTest::newRow("reboot, other account") << 0 << true << false << "APP CONTROL [action=0 reboot, argument=]";
    QTest::newRow("restart, other account") << 1 << true << false << "APP CONTROL [action=1 restart, argument=]";
    QTest::newRow("power-off, other account") << 3 << true << false << "APP CONTROL [action=3 power-off, argument=]";
    QTest::newRow("address, other account") << -1 << true << false << "IP DEFINE [address=10.1.2.3, interface=eth1]";
    // An order to the GUI changes the position: refused the same way, carried out for its own.
    QTest::newRow("role, other account") << 2 << true << false << "APP CONTROL [action=2 role, argument=ops]";
    QTest::newRow("role, own account") << 2 << false << true << "APP CONTROL [action=2 role, argument=ops]";
    QTest::newRow("restart, own account") << 1 << false << true << "APP CONTROL [action=1 restart, argument=]";
    QTest::newRow("reboot, own account") << 0 << false << true << "APP CONTROL [action=0 reboot, argument=]";
}

void TestP1Management::stopOrdersOnlyFromTheServersAccounts()
{
    // Another local account could take the P1 port while the server restarts: on this host only
    // the server's own programs may stop it. Every request is logged with who sent it.
    QFETCH(int, action);
    QFETCH(bool, otherAccount);
    QFETCH(bool, carriedOut);
    QFETCH(QString, line);
    if (::geteuid() != 0)
        QSKIP("a peer of another account needs root");
    qputenv("ZEDI_POWEROFF", WriteFakePowerOff(0).toUtf8());
    MakeServer();
    QStringList log;
    connect(m_server.get(), &CP1ServerProcessor::DoLogMSG, this,
            [&log](int level, QString msg) { log.append(QStringLiteral("%1 %2").arg(level).arg(msg)); });
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);
    QSignalSpy setIP(m_server.get(), &CP1ServerProcessor::DoSetIP);

    QByteArray request;
    if (action >= 0) {
        P1AppControlRequest rec;
        rec.action = quint8(action);
        rec.argument = action == 2 ? QByteArray("ops") : QByteArray();
        rec.Write(request);
    } else {
        P1IPDefineRequest rec;
        rec.address = "10.1.2.3";
        rec.intf = "eth1";
        rec.Write(request);
    }
    P1Ping ping;
    ping.head.code = P1_PING_L1;
    QByteArray pingPacket;
    ping.Write(pingPacket);
    OtherAccountRun other;
    std::unique_ptr<Peer> own;
    if (otherAccount) {
        QByteArray bytes, frame;
        QVERIFY(TPKTFrame::Encode(pingPacket, frame));
        bytes += frame;
        QVERIFY(TPKTFrame::Encode(request, frame));
        bytes += frame;
        QVERIFY2(other.Connect(QHostAddress(QHostAddress::LocalHost), m_server->ServerPort(), {}, 1, bytes),
                 qPrintable(other.Error()));
    } else {
        own = std::make_unique<Peer>(m_server->ServerPort());
        QVERIFY(own->Register(P1_PING_L1));
        own->Send(request);
    }
    const QString account = otherAccount ? QStringLiteral("account 65534 of this host")
                                         : QStringLiteral("account %1 of this host").arg(::geteuid());
    QTRY_COMPARE(log.filter(line).size(), 1);
    const QString logged = log.filter(line).first();
    QVERIFY2(logged.contains(account), qPrintable(logged));
    QVERIFY2(logged.contains("from <127.0.0.1:"), qPrintable(logged));
    QCOMPARE(logged.contains("refused"), !carriedOut);
    // Orders that stop the position, and refusals, are logged at every level.
    QCOMPARE(logged.startsWith("0 "), action != 2 || !carriedOut);
    if (own)
        QCOMPARE(int(Decode<P1Result>(own->Next(P1_RESULT_L1)).result), action == 0 || action == 1 ? 0 : 1);
    if (action == 0 && carriedOut)
        QTRY_COMPARE(PowerOffCalls(), QStringList{"--reboot"});
    QCOMPARE(exits.count(), action == 1 && carriedOut ? 1 : 0);
    if (!carriedOut) {
        QTest::qWait(200);
        QCOMPARE(exits.count(), 0);
        QCOMPARE(setIP.count(), 0);
        QCOMPARE(PowerOffCalls(), QStringList());
    }
}

void TestP1Management::defineIP_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("intf");
    QTest::addColumn<bool>("changerResult");
    QTest::addColumn<QString>("expectedCall"); // empty: the changer is not asked
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty interface is bond0") << QByteArray("10.1.2.3") << QByteArray() << true
                                              << "bond0 10.1.2.3" << 0 << "";
    QTest::newRow("named interface") << QByteArray("192.168.5.7\0", 12) << QByteArray("eth1") << true
                                     << "eth1 192.168.5.7" << 0 << "";
    QTest::newRow("changer refuses") << QByteArray("10.1.2.3") << QByteArray("eth1") << false << "eth1 10.1.2.3"
                                     << 12 << "Error while call IP changer";
    QTest::newRow("empty address") << QByteArray() << QByteArray("eth1") << true << "" << 3
                                   << "BAD IP ADDRESS [ip_addr=";
    QTest::newRow("not an address") << QByteArray("10.1.2") << QByteArray() << true << "" << 3
                                    << "BAD IP ADDRESS [ip_addr=10.1.2";
    QTest::newRow("any address") << QByteArray("0.0.0.0") << QByteArray() << true << "" << 3
                                 << "BAD IP ADDRESS [ip_addr=0.0.0.0";
    QTest::newRow("loopback") << QByteArray("127.0.0.5") << QByteArray() << true << "" << 3
                              << "BAD IP ADDRESS [ip_addr=127.0.0.5";
    QTest::newRow("multicast") << QByteArray("239.1.1.1") << QByteArray() << true << "" << 3
                               << "BAD IP ADDRESS [ip_addr=239.1.1.1";
    QTest::newRow("broadcast") << QByteArray("255.255.255.255") << QByteArray() << true << "" << 3
                               << "BAD IP ADDRESS [ip_addr=255.255.255.255";
    QTest::newRow("IPv6") << QByteArray("fe80::1") << QByteArray() << true << "" << 3
                          << "BAD IP ADDRESS [ip_addr=fe80::1";
    QTest::newRow("interface with a path") << QByteArray("10.1.2.3") << QByteArray("../../etc/x") << true << "" << 3
                                           << "BAD IP ADDRESS [ip_addr=10.1.2.3";
}

void TestP1Management::defineIP()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, intf);
    QFETCH(bool, changerResult);
    QFETCH(QString, expectedCall);
    QFETCH(int, result);
    QFETCH(QString, text);

    MakeServer();
    QStringList changerCalls;
    // The changer answers later, on its own: the server's answer waits for it.
    connect(m_server.get(), &CP1ServerProcessor::DoSetIP, this, [&](quint64 request, QString i, QHostAddress a) {
        changerCalls << i + ' ' + a.toString();
        QTimer::singleShot(50, m_server.get(), [this, request, changerResult] { m_server->OnSetIPFinished(request, changerResult); });
    });
    QSignalSpy exits(m_server.get(), &CP1ServerProcessor::normalExit);
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));

    P1IPDefineRequest request;
    request.head.cid = 8;
    request.address = address;
    request.intf = intf;
    control.SendRecord(request);
    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1));
    QCOMPARE(answer.head.cid, 8u);
    QCOMPARE(int(answer.result), result);
    QCOMPARE(QString::fromUtf8(answer.text), text);
    QCOMPARE(changerCalls, expectedCall.isEmpty() ? QStringList() : QStringList{expectedCall});
    QCOMPARE(exits.count(), result == 0 ? 1 : 0);
}

void TestP1Management::referToGui_data()
{
    QTest::addColumn<bool>("withGui");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QByteArray>("shownTarget");
    QTest::addColumn<QByteArray>("shownDescription");

    // The control GUI's forms: an empty first text, then the address, "-" or nothing.
    QTest::newRow("address second") << true << QByteArray() << QByteArray("sip:999@h:5070") << QByteArray()
                                    << QByteArray("sip:999@h:5070");
    QTest::newRow("back to own second") << true << QByteArray() << QByteArray("-") << QByteArray() << QByteArray("-");
    QTest::newRow("off") << true << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("target and description") << true << QByteArray("1234") << QByteArray("tower")
                                            << QByteArray("1234") << QByteArray("tower");
    // A sender that gives the state as its only text.
    QTest::newRow("target only") << true << QByteArray("1234") << QByteArray() << QByteArray("1234")
                                 << QByteArray("1234");
    QTest::newRow("no GUI") << false << QByteArray("1234") << QByteArray() << QByteArray() << QByteArray();
}

void TestP1Management::referToGui()
{
    QFETCH(bool, withGui);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, shownTarget);
    QFETCH(QByteArray, shownDescription);

    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    std::unique_ptr<Peer> gui;
    if (withGui) {
        gui = std::make_unique<Peer>(m_server->ServerPort());
        QVERIFY(gui->Register(P1_PING));
    }
    P1ReferRequest request;
    request.head.cid = 12;
    request.kind = 9;
    request.target = target;
    request.description = description;
    control.SendRecord(request);
    const P1Result answer = Decode<P1Result>(control.Next(P1_RESULT_L1));
    if (!withGui) {
        QCOMPARE(answer.result, 1u);
        QCOMPARE(QString::fromUtf8(answer.text), QString("GUI not connected"));
        return;
    }
    QCOMPARE(answer.result, 0u);
    const auto indicator = Decode<P1MSGGuiStatusIndicator>(gui->Next(P1_GUI_STATUS_INDICATOR));
    QCOMPARE(int(indicator.kind), int(GI_REFER));
    QCOMPARE(indicator.text, shownTarget);
    QCOMPARE(indicator.text2, shownDescription);
}

void TestP1Management::tunnel_data()
{
    QTest::addColumn<QByteArray>("body"); // after the head
    QTest::addColumn<int>("result");       // -1: no answer
    QTest::addColumn<quint32>("cid");
    QTest::addColumn<QString>("text");

    // An SA (code 11) that ends before its fields: its own decode failure, with its own CID.
    const QByteArray brokenSA = BuildPacket(P1_SA, 77, 0, QByteArray::fromHex("01"));
    QTest::newRow("embedded SA that does not decode") << QByteArray("\x01", 1) + brokenSA << 3 << 77u
                                                      << "Cannot decode activate packet";
    QTest::newRow("embedded part of 6 bytes") << QByteArray("\x01", 1) + QByteArray(6, '\x01') << 11 << 40u
                                              << "Bad packet for TOLVAN code=1";
    QTest::newRow("kind 7") << QByteArray("\x07", 1) << 11 << 40u << "Cannot find TOLVAN code=7";
    QTest::newRow("session list") << QByteArray::fromHex("000500") << -1 << 0u << "";
}

void TestP1Management::tunnel()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(quint32, cid);
    QFETCH(QString, text);

    MakeServer();
    Peer control(m_server->ServerPort());
    QVERIFY(control.Register(P1_PING_L1));
    control.Send(BuildPacket(P1_TOLVAN, 40, 41, body));
    const QByteArray packet = control.Next(P1_RESULT_L1, result < 0 ? 300 : 5000);
    if (result < 0) {
        QVERIFY(packet.isEmpty());
        return;
    }
    const P1Result answer = Decode<P1Result>(packet);
    QCOMPARE(int(answer.result), result);
    QCOMPARE(answer.head.cid, cid);
    QCOMPARE(QString::fromUtf8(answer.text), text);
}

ZEDI_TEST_GUILESS_MAIN(TestP1Management)
#include "tst_p1management.moc"

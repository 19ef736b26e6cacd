#include "callmanager/tests/sippeer.h"
#include "testsupport/timeoutscale.h"
#include "gatewayradio.h"
#include "testsupport/p1gui.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/mediaports.h"
#include "testsupport/programplacement.h"
#include "testsupport/logreceiver.h"

#include <csignal>
#include <memory>
#include <vector>
#include <sys/types.h>

namespace {

const QString ProgramName = QStringLiteral("zqv-terminal-server");
const int StartTimeoutMs = 20000;
// The factory polls the SIP shutdown 200 times every 16 ms; the rest of the stop is quick.
const int StopLimitMs = 200 * 16 + TestSupport::ScaledMs(1500);

// A TCP port nobody listens on, for the program's P1 server.
// The program's log lines, one datagram each, with the time they carry.
class LogReceiver : public QObject
{
public:
    LogReceiver()
    {
        TestSupport::BindLogReceiver(m_socket);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QString text = QString::fromUtf8(m_socket.receiveDatagram().data());
                times << QDateTime::fromString(text.left(21), QStringLiteral("yyyyMMdd hh:mm:ss.zzz"));
                lines << text.mid(23);
            }
        });
    }
    quint16 Port() const { return m_socket.localPort(); }
    int IndexOf(const QString& part, int from = 0) const
    {
        for (int i = from; i < lines.size(); ++i) {
            if (lines.at(i).contains(part))
                return i;
        }
        return -1;
    }
    bool Has(const QString& part) const { return IndexOf(part) >= 0; }

    QStringList lines;
    QList<QDateTime> times;

private:
    QUdpSocket m_socket;
};

} // namespace

// The SIP engine in the running program: SIP.x points on 127.0.0.1, a registrar scripted over
// UDP, OPTIONS from a plain socket, and the stop on SIGTERM.
class TestSipEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pointAnswersOptionsRegistersAndLogsOffOnSigterm();
    void busyPortIsRetriedThenRegisters();
    void silentRegistrarDoesNotHoldTheStop();
    void callBetweenTwoPointsOverP1();
    void presenceBetweenPointsAndWatcherOverP1();
    void heldCallGivesTheFarEndNoCredential();
    void radioCallStreamReadsInWireshark();
    void realCallerNamedThroughAFloodOfNumbers();

private:
    // "MAIN/LogLevel" 5 (the SIP stack's detail lines) unless given.
    void Start(const QString& points, int logLevel = 5);
    void Stop(SipPeer& registrar);
    QString Point(quint16 port, quint16 registrarPort) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<LogReceiver> m_log;
    // The points' media ports: SIP.1 and SIP.A the block's first unit, SIP.B its second.
    std::unique_ptr<MediaPortBlock> m_media;
    quint16 m_p1Port = 0;
};

void TestSipEndToEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), m_dir->filePath(ProgramName)));
    m_log = std::make_unique<LogReceiver>();
    m_media = std::make_unique<MediaPortBlock>(200);
    QVERIFY2(m_media->IsValid(), "no free block of media ports");
    m_p1Port = 0;
}

void TestSipEndToEnd::cleanup()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
    m_log.reset();
    m_dir.reset();
    m_media.reset();
}

QString TestSipEndToEnd::Point(quint16 port, quint16 registrarPort) const
{
    return QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\n"
                          "MediaPorts=%3\nUACRegisterCount=1\nUACRegister0=alice:s3cr3t:120@127.0.0.1:%2\n"
                          "[CHANNEL.1]\nConnection=SIP.1\n")
        .arg(port).arg(registrarPort).arg(m_media->Range(0, 99));
}

void TestSipEndToEnd::Start(const QString& points, int logLevel)
{
    QFile settings(m_dir->filePath(ProgramName + ".conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // UDP copy only. Any free P1 port, an agent that refuses.
    settings.write(QStringLiteral("[MAIN]\nLogLevel=%3\nLogAddress=127.0.0.1:%1\nMainInPort=%2\nNetworkIFs=\"lo\"\n"
                                  "[SNMP]\nAgentAddress=127.0.0.1:1\n")
                       .arg(m_log->Port())
                       .arg(m_p1Port)
                       .arg(logLevel)
                       .toUtf8()
                   + points.toUtf8());
    settings.close();

    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_MESSAGE_PATTERN");
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_dir->path());
    m_process->setProgram(m_dir->filePath(ProgramName));
    m_process->setArguments({"--run"});
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start();
    QVERIFY(m_process->waitForStarted());
}

// SIGTERM with the registration up: the account logs off, and the program ends in time with 0.
void TestSipEndToEnd::Stop(SipPeer& registrar)
{
    const int registers = registrar.Requests("REGISTER").size();
    const int publishes = registrar.Requests("PUBLISH").size();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(m_process->processId()), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("REGISTER").size(), registers + 1, StopLimitMs);
    const SipMessage unregister = registrar.Requests("REGISTER").last();
    QVERIFY2(unregister.Header("Contact").contains("expires=0") || unregister.Header("Expires") == "0",
             qPrintable(unregister.Header("Contact")));
    QCOMPARE(unregister.Header("WG67-Version"), QString("radio.01,phone.01"));
    registrar.Respond(unregister, 200, "OK");
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("PUBLISH").size(), publishes + 1, StopLimitMs);
    registrar.Respond(registrar.Requests("PUBLISH").last(), 200, "OK", {"Expires: 0"});

    QVERIFY(m_process->waitForFinished(StopLimitMs));
    QVERIFY2(clock.elapsed() < StopLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
    QTRY_VERIFY(m_log->Has(QStringLiteral("Logoff result [srv=sip:127.0.0.1:%1, login=alice] - OK").arg(registrar.Port())));
    QTRY_VERIFY(m_log->Has("SYSTEM STOPPED with code 0"));
    // Neither the password nor its digest hash reaches the log.
    const QString ha1 = QString::fromLatin1(Md5Hex(QStringLiteral("alice:terminals:s3cr3t")));
    for (const QString& line : qAsConst(m_log->lines)) {
        QVERIFY2(!line.contains("s3cr3t"), qPrintable(line));
        QVERIFY2(!line.contains(ha1), qPrintable(line));
    }
}

void TestSipEndToEnd::pointAnswersOptionsRegistersAndLogsOffOnSigterm()
{
    SipPeer registrar;
    SipPeer probe;
    const quint16 port = FreeUdpPort();
    const quint16 tcpPort = FreeUdpPort();
    Start(Point(port, registrar.Port())
          + QStringLiteral("[SIP.2]\nType=tcp\nReceiverAddress=127.0.0.1:%1\n[CHANNEL.2]\nConnection=SIP.2\n"
                           "[SIP.3]\nReceiverAddress=[::1]:5062\n[CHANNEL.3]\nConnection=SIP.3\n").arg(tcpPort));

    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(QStringLiteral("endpt transport <UDP> [127.0.0.1:%1]: attached "
                                                       "[media=127.0.0.1:%2]").arg(port).arg(m_media->Range(0, 99))),
                             StartTimeoutMs);
    QVERIFY(m_log->Has(QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - SUCCESS").arg(port)));
    QVERIFY(m_log->Has(QStringLiteral("Media resource [address=127.0.0.1, start port=%1, stop port=%2] - reserved")
                           .arg(m_media->First())
                           .arg(m_media->First() + 98)));
    // TCP and IPv6 points are refused.
    QTRY_VERIFY(m_log->Has(QStringLiteral("FAIL init endpt transport [127.0.0.1:%1]: tcp").arg(tcpPort)));
    QTRY_VERIFY(m_log->Has("FAIL init endpt transport [[::1]:5062]: unsupported IPv6 address"));

    // OPTIONS from a plain socket: 200 with the system's headers.
    probe.SendOptions(port, "options-1");
    QTRY_COMPARE(probe.Responses().size(), 1);
    const SipMessage answer = probe.Responses().at(0);
    QCOMPARE(answer.Status(), 200);
    QCOMPARE(answer.Header("Call-ID"), QString("options-1"));
    QCOMPARE(answer.Header("User-Agent"), QString("KOVRA ZEDI ver. 3.1"));
    QCOMPARE(answer.Header("WG67-Version"), QString("radio.01,phone.01"));
    QVERIFY(answer.Header("Allow").contains("INVITE"));
    QVERIFY(answer.Header("Allow").contains("OPTIONS"));
    QVERIFY(answer.Header("Accept").contains("application/sdp"));
    QVERIFY(answer.Has("Supported"));
    QVERIFY(answer.Header("Allow-Events").contains("presence"));

    // The account registers with its contact and expiry, then publishes once.
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("REGISTER").size(), 1, StartTimeoutMs);
    const SipMessage reg = registrar.Requests("REGISTER").at(0);
    QVERIFY2(reg.Header("Contact").contains(QStringLiteral("<sip:alice@127.0.0.1:%1>").arg(port)),
             qPrintable(reg.Header("Contact")));
    QCOMPARE(reg.Header("Expires"), QString("120"));
    QCOMPARE(reg.Header("User-Agent"), QString("KOVRA ZEDI ver. 3.1"));
    QCOMPARE(reg.Header("WG67-Version"), QString("radio.01,phone.01"));
    registrar.Respond(reg, 401, "Unauthorized", {"WWW-Authenticate: Digest realm=\"terminals\", nonce=\"x1\""});
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 2);
    const SipMessage authorised = registrar.Requests("REGISTER").at(1);
    const QMap<QString, QString> digest = DigestParams(authorised.Header("Authorization"));
    QCOMPARE(digest.value("realm"), QString("terminals"));
    QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, "REGISTER", "s3cr3t"));
    registrar.Respond(authorised, 200, "OK", {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=120").arg(port)});

    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 1);
    const SipMessage publish = registrar.Requests("PUBLISH").at(0);
    QCOMPARE(publish.Header("Event"), QString("presence"));
    QVERIFY(publish.body.contains("<zurv:terminal:status>EMPTY</zurv:terminal:status>"));
    QVERIFY(publish.body.contains("operator:started"));
    registrar.Respond(publish, 200, "OK", {"Expires: 120", "SIP-ETag: t1"});
    QTRY_VERIFY(m_log->Has(QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=alice] - SUCCESS").arg(registrar.Port())));
    QTest::qWait(100);
    QCOMPARE(registrar.Requests("PUBLISH").size(), 1);

    Stop(registrar);
}

void TestSipEndToEnd::busyPortIsRetriedThenRegisters()
{
    SipPeer registrar;
    SipPeer probe;
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 port = squatter.localPort();
    Start(Point(port, registrar.Port()));

    const QString listen = QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - ").arg(port);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(listen + "FAIL [RECONNECT STARTED]"), StartTimeoutMs);
    QTRY_VERIFY(m_log->Has(QStringLiteral("FAIL init endpt transport [127.0.0.1:%1]: udp").arg(port)));
    // Retried every 2000 ms while the port stays taken; nothing is registered meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(listen + "FAIL [RECONNECT CONTINUE]"), TestSupport::ScaledMs(5000));
    const int started = m_log->IndexOf(listen + "FAIL [RECONNECT STARTED]");
    const int retried = m_log->IndexOf(listen + "FAIL [RECONNECT CONTINUE]");
    const qint64 gap = m_log->times.at(started).msecsTo(m_log->times.at(retried));
    QVERIFY2(gap >= 1800 && gap <= 4000, qPrintable(QString::number(gap)));
    QVERIFY(registrar.Requests("REGISTER").isEmpty());

    squatter.close();
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(listen + "SUCCESS [RECONNECT STOPED]"), TestSupport::ScaledMs(5000));
    QTRY_VERIFY(m_log->Has(QStringLiteral("endpt transport <UDP> [127.0.0.1:%1]: attached [media=127.0.0.1:%2]")
                               .arg(port)
                               .arg(m_media->Range(0, 99))));
    probe.SendOptions(port, "late");
    QTRY_COMPARE(probe.Responses().size(), 1);
    QCOMPARE(probe.Responses().at(0).Status(), 200);

    // The point kept its account while it waited.
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 1);
    const SipMessage reg = registrar.Requests("REGISTER").at(0);
    QVERIFY(reg.Header("Contact").contains(QStringLiteral("<sip:alice@127.0.0.1:%1>").arg(port)));
    registrar.Respond(reg, 200, "OK", {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=120").arg(port)});
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 1);
    registrar.Respond(registrar.Requests("PUBLISH").at(0), 200, "OK", {"Expires: 120", "SIP-ETag: t2"});
    QTRY_VERIFY(m_log->Has(QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=alice] - SUCCESS").arg(registrar.Port())));

    Stop(registrar);
}

// The registrar stops answering: the stop waits no longer than the factory allows.
void TestSipEndToEnd::silentRegistrarDoesNotHoldTheStop()
{
    SipPeer registrar;
    const quint16 port = FreeUdpPort();
    Start(Point(port, registrar.Port()));
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("REGISTER").size(), 1, StartTimeoutMs);
    registrar.Respond(registrar.Requests("REGISTER").at(0), 200, "OK",
                      {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=120").arg(port)});
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 1);
    registrar.Respond(registrar.Requests("PUBLISH").at(0), 200, "OK", {"Expires: 120", "SIP-ETag: t3"});
    QTRY_VERIFY(m_log->Has("- SUCCESS"));

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(m_process->processId()), SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("REGISTER").size(), 2, StopLimitMs);
    QVERIFY(m_process->waitForFinished(StopLimitMs + TestSupport::ScaledMs(5000)));
    QVERIFY2(clock.elapsed() < StopLimitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), 0);
}

// Point A calls point B of the same program over loopback, driven by a GUI over P1: B reports
// the incoming session, answers, both bring their RTP streams up on ports of their own ranges,
// and the voice of one gateway radio reaches another through A, the SIP call and B.
void TestSipEndToEnd::callBetweenTwoPointsOverP1()
{
    using namespace GatewayRadioTest;
    m_p1Port = FreeTcpPort();
    QVERIFY(m_p1Port != 0);
    GatewayRadio source;
    GatewayRadio sink;
    const quint16 sourcePort = FreePortPair();
    quint16 sinkPort = FreePortPair();
    while (sinkPort == sourcePort)
        sinkPort = FreePortPair();
    const quint16 pointA = FreeUdpPort();
    const quint16 pointB = FreeUdpPort();
    Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%7\n"
                         "[SIP.B]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\nMediaPorts=%8\n"
                         "[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%3\nRemoteAddress=127.0.0.1:%4\n"
                         "[RADIO-VEXA.2]\nLocalAddress=127.0.0.1:%5\nRemoteAddress=127.0.0.1:%6\n"
                         "[CHANNEL.1]\nConnection=SIP.A\n[CHANNEL.2]\nConnection=SIP.B\n"
                         "[CHANNEL.3]\nConnection=RADIO-VEXA.1\n[CHANNEL.4]\nConnection=RADIO-VEXA.2\n")
              .arg(pointA).arg(pointB).arg(sourcePort).arg(source.Port()).arg(sinkPort).arg(sink.Port())
              .arg(m_media->Range(0, 10), m_media->Range(100, 10)));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - SUCCESS").arg(pointB)),
                             StartTimeoutMs);
    Gui gui;
    QTest::qWait(200);
    gui.Open(m_p1Port);
    if (QTest::currentTestFailed())
        return;

    quint32 radioIn = 0;
    quint32 radioOut = 0;
    gui.Send(Activate(3));
    QVERIFY(gui.WaitForStatus(3, CS_UP, &radioIn));
    gui.Send(Activate(4));
    QVERIFY(gui.WaitForStatus(4, CS_UP, &radioOut));

    P1ActivateChannel call;
    call.head.cid = 0x501;
    call.channel = 1;
    call.caller = "100";
    call.called = QStringLiteral("sip:200@127.0.0.1:%1").arg(pointB).toLatin1();
    call.ised = true;
    QByteArray packet;
    call.Write(packet);
    gui.Send(packet);
    quint32 sessionB = 0;
    QVERIFY(gui.WaitForStatus(2, CS_INCOMING, &sessionB));
    P1ActivateChannel answer;
    answer.head.cid = 0x502;
    answer.session = sessionB;
    answer.ised = true;
    packet.clear();
    answer.Write(packet);
    gui.Send(packet);
    quint32 sessionA = 0;
    QVERIFY(gui.WaitForStatus(1, CS_UP, &sessionA));
    // A port of each point's range: the block's units start at a multiple of 100.
    QTRY_VERIFY(m_log->Has(QStringLiteral("MEDIA MUST BE UP[srcAddress=127.0.0.1:%1").arg(m_media->First() / 10)));
    QTRY_VERIFY(m_log->Has(QStringLiteral("MEDIA MUST BE UP[srcAddress=127.0.0.1:%1").arg((m_media->First() + 100) / 10)));

    // source radio -> A -> SIP call -> B -> sink radio.
    gui.Send(Mix(sessionA, radioIn));
    gui.Send(Mix(radioIn, sessionA));
    gui.Send(Mix(sessionB, radioOut));
    gui.Send(Mix(radioOut, sessionB));
    QTest::qWait(300);
    const QByteArray voice = Voice();
    for (quint16 seq = 100; seq < 200; ++seq)
        source.Send(sourcePort, 8, seq, -1, QByteArray(), voice);
    QVERIFY(sink.WaitFor([](const GatewayRadio::Packet& p) {
        return p.pt == 8 && p.payload.size() == 160 && p.payload.count(char(0xD5)) < 80;
    }));

    // Ending A's session ends the call on both sides.
    P1DeactivateChannel down;
    down.head.cid = 0x503;
    down.session = sessionA;
    down.releaseCause = 16;
    packet.clear();
    down.Write(packet);
    gui.Send(packet);
    QVERIFY(gui.WaitForStatus(2, CS_DOWN, nullptr));
    QTRY_VERIFY(m_log->Has("SESSION STATUS CHANGED"));
}

// SIP.A subscribes to SIP.B's presence and a watcher scripted here subscribes to SIP.B: the
// watcher gets the position's status, and a new one when a GUI registers on P1; B's status
// reaches the GUI as an address status of A's subscription.
void TestSipEndToEnd::presenceBetweenPointsAndWatcherOverP1()
{
    using namespace GatewayRadioTest;
    m_p1Port = FreeTcpPort();
    QVERIFY(m_p1Port != 0);
    const quint16 pointA = FreeUdpPort();
    const quint16 pointB = FreeUdpPort();
    Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%3\n"
                         "UACSubscriberCount=1\nUACSubscriber0=\"PRESENCE:60:200@127.0.0.1:%2\"\n"
                         "[SIP.B]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\nMediaPorts=%4\n"
                         "[CHANNEL.1]\nConnection=SIP.A\n[CHANNEL.2]\nConnection=SIP.B\n")
              .arg(pointA).arg(pointB).arg(m_media->Range(0, 10), m_media->Range(100, 10)));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - SUCCESS").arg(pointB)),
                             StartTimeoutMs);

    SipPeer watcher;
    watcher.autoAnswer << "NOTIFY";
    const QString subscribe = QStringLiteral("SUBSCRIBE sip:200@127.0.0.1:%1 SIP/2.0\r\n"
                                             "Via: SIP/2.0/UDP 127.0.0.1:%2;rport;branch=z9hG4bK-e2e1\r\n"
                                             "Max-Forwards: 70\r\nFrom: <sip:watcher@127.0.0.1:%2>;tag=w1\r\n"
                                             "To: <sip:200@127.0.0.1:%1>\r\nCall-ID: e2e-watch\r\nCSeq: 1 SUBSCRIBE\r\n"
                                             "Contact: <sip:watcher@127.0.0.1:%2>\r\nEvent: presence\r\n"
                                             "Expires: 60\r\nContent-Length: 0\r\n\r\n")
                                  .arg(pointB).arg(watcher.Port());
    auto notifies = [&watcher] {
        QList<QByteArray> bodies;
        for (const SipMessage& m : watcher.Requests("NOTIFY"))
            bodies << m.body;
        return bodies;
    };
    watcher.Send(subscribe.toUtf8(), pointB);
    QTRY_VERIFY(!notifies().isEmpty());
    QVERIFY(watcher.Requests("NOTIFY").first().Header("Subscription-State").startsWith("active"));
    QVERIFY2(notifies().first().contains("<zurv:terminal:status>EMPTY</zurv:terminal:status>"), notifies().first());

    // A GUI on P1: the position is no longer empty, and the watcher hears of it at once.
    Gui gui;
    gui.Open(m_p1Port);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!notifies().last().contains("<zurv:terminal:status>EMPTY"), TestSupport::ScaledMs(3000));

    // A's subscription to B: B's status, no longer empty, reaches the GUI as an address status.
    P1StatusAddress status;
    QVERIFY(gui.WaitFor([&](const QByteArray& p) {
        return readUInt16LE(p, 0) == P1_ADDRESS_STATUS && P1StatusAddress::Read(p, status)
               && status.address.contains(QStringLiteral("200@127.0.0.1:%1").arg(pointB).toUtf8())
               && status.status != AS_UNAVAILABLE;
    }, TestSupport::ScaledMs(5000)));
    QTRY_VERIFY(m_log->Has(QStringLiteral("Presence info [contact=sip:200@127.0.0.1:%1").arg(pointB)));
}

// A call of the account's identity through its registrar, which does not record-route: the
// registrar's challenge to the INVITE is answered, the far end answers from its own Contact.
// Held and resumed by the GUI over P1, the call's re-INVITEs and its BYE go to the far end with
// no credential, and the far end's own challenge to the hold goes unanswered; the call stays up.
void TestSipEndToEnd::heldCallGivesTheFarEndNoCredential()
{
    using namespace GatewayRadioTest;
    m_p1Port = FreeTcpPort();
    QVERIFY(m_p1Port != 0);
    SipPeer registrar;
    SipPeer farEnd;
    const quint16 port = FreeUdpPort();
    Start(Point(port, registrar.Port()));
    QTRY_COMPARE_WITH_TIMEOUT(registrar.Requests("REGISTER").size(), 1, StartTimeoutMs);
    registrar.Respond(registrar.Requests("REGISTER").at(0), 401, "Unauthorized",
                      {"WWW-Authenticate: Digest realm=\"terminals\", nonce=\"x1\""});
    QTRY_COMPARE(registrar.Requests("REGISTER").size(), 2);
    registrar.Respond(registrar.Requests("REGISTER").at(1), 200, "OK",
                      {QStringLiteral("Contact: <sip:alice@127.0.0.1:%1>;expires=120").arg(port)});
    QTRY_COMPARE(registrar.Requests("PUBLISH").size(), 1);
    registrar.Respond(registrar.Requests("PUBLISH").at(0), 200, "OK", {"Expires: 120", "SIP-ETag: h1"});
    QTRY_VERIFY(m_log->Has(QStringLiteral("Login result [srv=sip:127.0.0.1:%1, login=alice] - SUCCESS").arg(registrar.Port())));

    Gui gui;
    gui.Open(m_p1Port);
    if (QTest::currentTestFailed())
        return;
    const QString server = QStringLiteral("127.0.0.1:%1").arg(registrar.Port());
    gui.Send(Activate(1, ("alice@" + server).toLatin1(), ("sip:300@" + server).toLatin1()));

    // The registrar's challenge: answered with the account's password in its realm.
    QTRY_COMPARE(registrar.Requests("INVITE").size(), 1);
    registrar.Respond(registrar.Requests("INVITE").at(0), 407, "Proxy Authentication Required",
                      {"Proxy-Authenticate: Digest realm=\"terminals\", nonce=\"c1\""});
    QTRY_COMPARE(registrar.Requests("INVITE").size(), 2);
    const SipMessage authorised = registrar.Requests("INVITE").at(1);
    const QMap<QString, QString> digest = DigestParams(authorised.Header("Proxy-Authorization"));
    QCOMPARE(digest.value("realm"), QString("terminals"));
    QCOMPARE(digest.value("response").toLatin1(), ExpectedDigest(digest, "INVITE", "s3cr3t"));
    const QString farContact = QStringLiteral("Contact: <sip:300@127.0.0.1:%1>").arg(farEnd.Port());
    registrar.Respond(authorised, 200, "OK", {farContact, "Content-Type: application/sdp"}, farEnd.AudioOffer(40000));
    quint32 session = 0;
    QVERIFY(gui.WaitForStatus(1, CS_UP, &session));
    QTRY_COMPARE(farEnd.Requests("ACK").size(), 1);

    const auto modify = [&](quint8 flags) { gui.Send(MediaModify(session, flags)); };
    // Hold: the re-INVITE goes to the far end's Contact, which challenges it in its own realm.
    modify(1);
    QTRY_COMPARE(farEnd.Requests("INVITE").size(), 1);
    const SipMessage hold = farEnd.Requests("INVITE").at(0);
    QVERIFY(hold.body.contains("a=sendonly"));
    QVERIFY2(!hold.Has("Proxy-Authorization") && !hold.Has("Authorization"), qPrintable(hold.Header("Proxy-Authorization")));
    farEnd.Respond(hold, 407, "Proxy Authentication Required", {"Proxy-Authenticate: Digest realm=\"far-end\", nonce=\"f1\""});
    QTRY_VERIFY(m_log->Has(QStringLiteral("Challenge to the INVITE of the call to sip:300@127.0.0.1:%1 not answered")
                               .arg(farEnd.Port())));
    // Resume: the next re-INVITE is the call's own, the refused one is over, the call is up.
    modify(3);
    QTRY_COMPARE(farEnd.Requests("INVITE").size(), 2);
    const SipMessage resume = farEnd.Requests("INVITE").at(1);
    QVERIFY(!resume.body.contains("a=sendonly"));
    farEnd.Respond(resume, 200, "OK", {farContact, "Content-Type: application/sdp"}, farEnd.AudioOffer(40000));
    QTRY_COMPARE(farEnd.Requests("ACK").size(), 3);

    gui.Send(Deactivate(session, 0x720));
    QTRY_COMPARE(farEnd.Requests("BYE").size(), 1);
    farEnd.Respond(farEnd.Requests("BYE").at(0), 200, "OK");
    QVERIFY(gui.WaitForStatus(1, CS_DOWN, nullptr));

    // Nothing the position sent the far end carried a credential (the ACK of the answered INVITE
    // repeats the INVITE's, as SIP requires), and the registrar got no second call.
    for (const SipMessage& m : farEnd.received) {
        if (!m.IsRequest() || (m.Method() == "ACK" && m.Header("CSeq").section(' ', 0, 0) == authorised.Header("CSeq").section(' ', 0, 0)))
            continue;
        QVERIFY2(!m.Has("Authorization") && !m.Has("Proxy-Authorization"), qPrintable(m.startLine + " " + m.Header("CSeq")));
    }
    QCOMPARE(registrar.Requests("INVITE").size(), 2);
    Stop(registrar);
}

namespace {

// Datagrams to 127.0.0.1 as a pcap file of raw IPv4, for tshark.
QByteArray Pcap(const QList<QPair<quint16, QByteArray>>& datagrams, quint16 to)
{
    auto le32 = [](QByteArray& b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto be16 = [](QByteArray& b, quint16 v) { b.append(char(v >> 8)).append(char(v & 0xFF)); };
    QByteArray file;
    le32(file, 0xa1b2c3d4);
    file.append(char(2)).append(char(0)).append(char(4)).append(char(0));
    le32(file, 0);
    le32(file, 0);
    le32(file, 65535);
    le32(file, 101); // raw IP
    quint32 usec = 0;
    for (const auto& d : datagrams) {
        QByteArray ip = QByteArray::fromHex("4500");
        be16(ip, quint16(28 + d.second.size()));
        // id, don't fragment, TTL 64, UDP, no checksum, 127.0.0.1 to 127.0.0.1
        ip.append(QByteArray::fromHex("0000400040110000" "7f000001" "7f000001"));
        be16(ip, d.first);
        be16(ip, to);
        be16(ip, quint16(8 + d.second.size()));
        be16(ip, 0);
        ip.append(d.second);
        le32(file, 1000 + usec / 1000000);
        le32(file, usec % 1000000);
        le32(file, quint32(ip.size()));
        le32(file, quint32(ip.size()));
        file.append(ip);
        usec += 20000;
    }
    return file;
}

} // namespace

// An ED-137 radio call from a point to a radio scripted here: Subject and Priority, the radio's
// ED-137 answer, then the RTP stream's keep-alives and its PTT field on a P1 PTT, which
// Wireshark's ED-137 dissector reads without errors; without fields from the radio the stream
// goes down after kap x kam = 2000 ms.
void TestSipEndToEnd::radioCallStreamReadsInWireshark()
{
    using namespace GatewayRadioTest;
    m_p1Port = FreeTcpPort();
    QVERIFY(m_p1Port != 0);
    SipPeer radio;
    QUdpSocket radioRtp;
    QVERIFY(radioRtp.bind(QHostAddress(QHostAddress::LocalHost), FreePortPair()));
    const quint16 pointA = FreeUdpPort();
    Start(QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%2\n"
                         "[CHANNEL.1]\nConnection=SIP.A\n").arg(pointA).arg(m_media->Range(0, 10)));
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(QStringLiteral("UDP LISTEN [ip=127.0.0.1, port=%1] - SUCCESS").arg(pointA)),
                             StartTimeoutMs);
    Gui gui;
    gui.Open(m_p1Port);
    if (QTest::currentTestFailed())
        return;

    P1ActivateChannel call;
    call.head.cid = 0x601;
    call.channel = 1;
    call.caller = "100";
    call.called = QStringLiteral("sip:radio@127.0.0.1:%1").arg(radio.Port()).toLatin1();
    call.mode = 5;
    call.rst = 2;
    call.frequency = "118.000";
    call.ised = true;
    QByteArray packet;
    call.Write(packet);
    gui.Send(packet);
    QTRY_COMPARE_WITH_TIMEOUT(radio.Requests("INVITE").size(), 1, TestSupport::ScaledMs(5000));
    const SipMessage invite = radio.Requests("INVITE").first();
    QCOMPARE(invite.Header("Subject"), QString("radio"));
    QCOMPARE(invite.Header("Priority"), QString("normal"));
    QVERIFY(invite.body.contains("a=type:Radio-TxRx\r\na=txrxmode:TxRx\r\na=fid:118.000\r\na=rtphe:1\r\n"));
    const QByteArray answer = QStringLiteral("v=0\r\no=radio 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                             "m=audio %1 RTP/AVP 8 123\r\na=rtpmap:8 PCMA/8000\r\n"
                                             "a=rtpmap:123 R2S/8000\r\na=type:Radio-TxRx\r\na=txrxmode:TxRx\r\n"
                                             "a=rtphe:1\r\na=ptt-id:3\r\na=R2S-KeepAlivePeriod:200\r\n"
                                             "a=R2S-KeepAliveMultiplier:10\r\n")
                                  .arg(radioRtp.localPort()).toUtf8();
    radio.Respond(invite, 200, "OK", {QStringLiteral("Contact: <sip:radio@127.0.0.1:%1>").arg(radio.Port()),
                                      "Content-Type: application/sdp"}, answer);
    quint32 session = 0;
    QVERIFY(gui.WaitForStatus(1, CS_UP, &session));
    QTRY_VERIFY(m_log->Has("MEDIA MUST BE UP GRS [ls-e=KeepLS"));

    // Keep-alives first, then the PTT field once the operator presses PTT.
    QList<QPair<quint16, QByteArray>> captured;
    quint16 serverPort = 0;
    auto collect = [&](int ms, auto pred) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (!radioRtp.hasPendingDatagrams() && !radioRtp.waitForReadyRead(20)) {
                QCoreApplication::processEvents();
                continue;
            }
            const QNetworkDatagram d = radioRtp.receiveDatagram();
            serverPort = quint16(d.senderPort());
            captured.append({serverPort, d.data()});
            if (pred(d.data()))
                return true;
        }
        return false;
    };
    auto ed137 = [](const QByteArray& d) {
        return d.size() >= 20 && (quint8(d.at(0)) & 0x10) && quint8(d.at(12)) == 0x01 && quint8(d.at(13)) == 0x67;
    };
    // Returns at the first keep-alive; the bound only matters on a loaded machine.
    QVERIFY(collect(10000, [&](const QByteArray& d) { return ed137(d) && (quint8(d.at(1)) & 0x7F) == 123; }));
    // From now on the radio sends its keep-alives every 200 ms as a real one does, until the
    // silence below: the checks in between may outlast kap x kam on a loaded machine.
    quint16 radioSeq = 0;
    const auto sendKeepAlive = [&] {
        QByteArray packet = QByteArray::fromHex("907b0001000000a012345678" "01670001" "00000000");
        ++radioSeq;
        packet[2] = char(radioSeq >> 8);
        packet[3] = char(radioSeq);
        radioRtp.writeDatagram(packet, QHostAddress(QHostAddress::LocalHost), serverPort);
    };
    QTimer keepAlives;
    QObject::connect(&keepAlives, &QTimer::timeout, sendKeepAlive);
    keepAlives.start(200);
    P1ControlChannel ptt;
    ptt.head.cid = 0x602;
    ptt.session = session;
    ptt.param = SP_TANGENTA;
    ptt.radioFlags = 1 | (1 << 4);
    packet.clear();
    ptt.Write(packet);
    gui.Send(packet);
    QVERIFY(collect(10000, [&](const QByteArray& d) { return ed137(d) && (quint8(d.at(16)) >> 5) != 0; }));

    QTemporaryDir dir;
    const QString file = dir.filePath("radio.pcap");
    QFile pcap(file);
    QVERIFY(pcap.open(QIODevice::WriteOnly));
    pcap.write(Pcap(captured, radioRtp.localPort()));
    pcap.close();
    const QString tshark = QStandardPaths::findExecutable("tshark");
    if (tshark.isEmpty()) {
        qWarning("tshark is not installed: the ED-137 dissector check is left out");
    } else {
        QProcess run;
        run.start(tshark, {"-r", file, "-d", QStringLiteral("udp.port==%1,rtp").arg(radioRtp.localPort()), "-T", "fields",
                           "-e", "rtp.p_type", "-e", "rtp.ext.ed137a.ptt_type", "-e", "rtp.ext.ed137a.ptt_id",
                           "-e", "_ws.malformed", "-e", "_ws.expert.severity"});
        // With the event loop running: the radio's keep-alives go on meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, TestSupport::ScaledMs(20000)));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(run.exitCode() == 0, qPrintable(QString::fromUtf8(run.readAllStandardError())));
        const QStringList rows = out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), captured.size());
        bool keepAlive = false;
        bool pttOn = false;
        for (const QString& row : rows) {
            const QStringList f = row.split('\t');
            QVERIFY2(f.value(3).isEmpty(), qPrintable(row)); // nothing malformed
            if (f.value(0) == "123" && !f.value(1).isEmpty())
                keepAlive = true;
            if (!f.value(1).isEmpty() && f.value(1) != "0")
                pttOn = true;
        }
        QVERIFY2(keepAlive && pttOn, qPrintable(out));
    }

    // The last keep-alive from the radio, then silence: the stream goes down 2000 ms later.
    keepAlives.stop();
    gui.WaitFor([](const QByteArray&) { return false; }, 200);
    sendKeepAlive();
    QElapsedTimer silent;
    silent.start();
    QVERIFY(gui.WaitFor(
        [&](const QByteArray& p) {
            P1StatusChannel s;
            return readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, s) && s.session == session
                   && s.mediaStatus == CS_DOWN;
        },
        TestSupport::ScaledMs(6000)));
    QVERIFY2(silent.elapsed() >= 1800 && silent.elapsed() < 2000 + TestSupport::ScaledMs(1500), qPrintable(QString::number(silent.elapsed())));
}

// Callers with numbers call a point whose channel has no room, six sources each within its
// INVITE rate, while a real caller (sip:2002) calls the position's point: its call rings the
// position and a line names it, though the engines' line of each INVITE received passes only
// ten every ten seconds at its place, the flood's and the real caller's alike (LogLevel 3, as a
// site's 11).
void TestSipEndToEnd::realCallerNamedThroughAFloodOfNumbers()
{
    using namespace GatewayRadioTest;
    m_p1Port = FreeTcpPort();
    QVERIFY(m_p1Port != 0);
    const quint16 position = FreeUdpPort();
    const quint16 full = FreeUdpPort();
    Start(QStringLiteral("[SIP.1]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%3\n"
                         "[SIP.2]\nType=udp\nReceiverAddress=127.0.0.1:%2\nMediaAddress=127.0.0.1\nMediaPorts=%4\n"
                         "Capacity=0\n[CHANNEL.1]\nConnection=SIP.1\n[CHANNEL.2]\nConnection=SIP.2\n")
              .arg(position)
              .arg(full)
              .arg(m_media->Range(0, 50), m_media->Range(100, 50)),
          3);
    // Both points answer before the GUI comes.
    SipPeer probe;
    for (const quint16 port : {position, full}) {
        QVERIFY(QTest::qWaitFor([&] {
            probe.SendOptions(port, QStringLiteral("ready-%1").arg(port));
            return QTest::qWaitFor([&] { return probe.HasResponse(QStringLiteral("ready-%1").arg(port), 200); }, 200);
        }, StartTimeoutMs));
    }
    Gui gui;
    gui.Open(m_p1Port);
    if (QTest::currentTestFailed())
        return;

    // Each source in a /24 of its own, five INVITEs a second (its rate is ten).
    std::vector<std::unique_ptr<SipPeer>> flooders;
    for (int i = 0; i < 6; ++i)
        flooders.push_back(std::make_unique<SipPeer>(QHostAddress(QStringLiteral("127.0.%1.1").arg(10 + i))));
    int number = 1000;
    QTimer flood;
    flood.setInterval(200);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        for (auto& peer : flooders) {
            const QString id = QStringLiteral("flood-%1").arg(++number);
            QByteArray invite = peer->OutOfDialog("INVITE", QHostAddress::LocalHost, full, id, 1, {},
                                                  peer->AudioOffer(40000));
            invite.replace("sip:100@", "sip:" + QByteArray::number(number) + "@");
            peer->Send(invite, full);
        }
    });
    flood.start();
    // The calls refused, each once.
    const auto refused = [&] {
        QSet<QString> calls;
        for (auto& peer : flooders) {
            for (const SipMessage& m : peer->Responses()) {
                if (m.Status() >= 400)
                    calls.insert(m.Header("Call-ID"));
            }
        }
        return calls.size();
    };
    // Past the ten lines the place may write.
    QTRY_VERIFY_WITH_TIMEOUT(refused() >= 20, TestSupport::ScaledMs(10000));

    SipPeer caller(QHostAddress(QStringLiteral("127.0.1.2")));
    QByteArray invite = caller.OutOfDialog("INVITE", QHostAddress::LocalHost, position, "real-call", 1, {},
                                           caller.AudioOffer(40000));
    invite.replace("sip:100@", "sip:2002@");
    caller.Send(invite, position);
    quint32 session = 0;
    QVERIFY(gui.WaitForStatus(1, CS_INCOMING, &session));
    QTest::qWait(2000);
    flood.stop();
    const int sent = number - 1000;

    const QString named = QStringLiteral("caller=sip:2002@127.0.1.2");
    QTRY_VERIFY_WITH_TIMEOUT(m_log->Has(named), TestSupport::ScaledMs(5000));
    int received = 0;
    for (const QString& line : qAsConst(m_log->lines))
        received += line.contains(QLatin1String("DEBUG[invite]: Incoming call")) ? 1 : 0;
    qInfo("%d INVITEs of the flood, %d refused; %d lines of INVITEs received", sent, refused(), received);
    QVERIFY2(received <= 2 * 10, qPrintable(QString::number(received)));
    QVERIFY2(refused() >= sent / 2, qPrintable(QString::number(refused())));
}

ZEDI_TEST_GUILESS_MAIN(TestSipEndToEnd)
#include "tst_sipendtoend.moc"

#include <QDir>
#include <QDirIterator>
#include "testsupport/timeoutscale.h"
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include "gatewayradio.h"
#include "testsupport/otheraccount.h"
#include "testsupport/p1gui.h"
#include "testsupport/plantedtemp.h"
#include "testsupport/terminalserverrun.h"

#include <QtTest>
#include "testsupport/testmain.h"

#include <memory>

#include <unistd.h>

#include "callmanager/file/voicefilepaths.h"
#include "callmanager/rtp/tests/recordersimulator.h"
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

const int AnswerTimeoutMs = 5000;

// The program in a scratch folder of its own, with the given channel configuration.
class RunningServer
{
public:
    RunningServer()
    {
        m_run.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        m_run.SetEnvironment("ZEDI_MAP_DIR", m_run.Path("maps"));
    }
    QString Path() const { return m_run.Folder(); }
    void SetLogLevel(int level) { m_run.SetLogLevel(level); }
    void SetOutputFile(const QString& path) { m_run.SetOutputFile(path); }
    quint16 P1Port() const { return m_run.P1Port(); }
    void Start(const QString& channels) { QVERIFY2(m_run.Start(channels.toUtf8()), qPrintable(m_run.Error())); }
    void Terminate() { QVERIFY2(m_run.Stop(), qPrintable(m_run.Error())); }

private:
    TerminalServerRun m_run{QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)};
};

// A file operation on a voice-file session: an empty name saves a streamer's ring.
QByteArray FileOperation(quint32 session, const QByteArray& name)
{
    return Control(session, SP_FILE_OPERATION, [&name](P1ControlChannel& rec) { rec.fileName = name; });
}

// A listen/talk MUX: the session hears the talk sessions, the listen sessions hear it.
QByteArray MuxListenTalk(quint32 session, const QVector<quint32>& listen, const QVector<quint32>& talk)
{
    P1MuxChannel rec;
    rec.head.cid = 0x500 + session;
    rec.form = 1;
    rec.session = session;
    rec.listen = listen;
    rec.talk = talk;
    QByteArray packet;
    rec.Write(packet);
    return packet;
}

// Until the session's information of that kind comes (its record in *out).
bool WaitForInfo(Gui& gui, quint32 session, quint8 kind, P1InfoChannel* out)
{
    return gui.WaitFor(
        [&](const QByteArray& p) {
            P1InfoChannel i;
            if (readUInt16LE(p, 0) != P1_SESSION_INFO || !P1InfoChannel::Read(p, i) || i.session != session || i.kind != kind)
                return false;
            *out = i;
            return true;
        },
        AnswerTimeoutMs);
}

} // namespace

// Radio channels of the system's gateways in the running terminal server: real RTP over
// 127.0.0.1 to gateway radios simulated here, driven by a GUI over P1.
class TestRadioGatewayProcess : public QObject
{
    Q_OBJECT
private slots:
    void gatewayRadioChannels();
    void otherSenderOnTheRadiosHostIsIgnored();
    void recordingChannels();
    void recordingSurvivesTalkMux_data();
    void recordingSurvivesTalkMux();
    void voiceFileChannels();
    void mapsBesideAnotherAccountsFolder_data();
    void mapsBesideAnotherAccountsFolder();
    void refusedRecorderBlockIsLoggedInAFewCutLines();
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

    RunningServer server;
    CHECKED(server.Start(QString::fromUtf8(
        RadioChannels({{portA, radioA.Port()}, {portB, radioB.Port()}, {portC, radioB.Port()}}))));
    const quint16 p1Port = server.P1Port();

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
    CHECKED(gui.Send(Mix(sessionA, {sessionB})));
    CHECKED(gui.Send(Mix(sessionB, {sessionA})));
    QTest::qWait(200);
    const QByteArray voice = Voice();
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

    CHECKED(server.Terminate());
}

// Another local account on the radio's host sends RTP from a port of its own to the radio
// channel's port: neither its voice (mixed to the other radio) nor its report (the radio's
// channel number) is taken. The radio's own stream from its port still is, afterwards.
void TestRadioGatewayProcess::otherSenderOnTheRadiosHostIsIgnored()
{
    if (::geteuid() != 0)
        QSKIP("another account's sender needs root");
    GatewayRadio radioA;
    GatewayRadio radioB;
    const quint16 portA = FreePortPair();
    const quint16 portB = FreePortPair();
    RunningServer server;
    CHECKED(server.Start(QString::fromUtf8(RadioChannels({{portA, radioA.Port()}, {portB, radioB.Port()}}))));
    Gui gui;
    CHECKED(gui.Open(server.P1Port()));
    quint32 sessionA = 0;
    quint32 sessionB = 0;
    CHECKED(ActivateAndMix(gui, 1, 2, &sessionA, &sessionB));
    CHECKED(gui.Send(Mix(sessionB, {sessionA})));

    const QByteArray voice = Voice();
    // A report naming radio channel 7 and voice, as nobody sends them.
    const auto packet = [&](quint16 sequence, const QByteArray& report) {
        QByteArray b = Hex(report.isEmpty() ? "80 08" : "90 08");
        b.append(char(sequence >> 8)).append(char(sequence & 0xFF));
        const quint32 ts = quint32(sequence) * 160;
        for (int shift : {24, 16, 8, 0})
            b.append(char((ts >> shift) & 0xFF));
        b.append(Hex("0a 0b 0c 0d"));
        if (!report.isEmpty())
            return b.append(Hex("13 37 00 03")).append(report);
        return b.append(voice);
    };
    QList<QByteArray> forged{packet(699, Hex("84 00 00 00 00 00 00 07 43 0a 00 00"))};
    for (quint16 seq = 700; seq < 750; ++seq)
        forged << packet(seq, QByteArray());
    OtherAccountRun nobody;
    QVERIFY2(nobody.SendDatagrams(QHostAddress(QHostAddress::LocalHost), portA, forged, 20), qPrintable(nobody.Error()));
    QTRY_VERIFY_WITH_TIMEOUT(nobody.SendingDone(), TestSupport::ScaledMs(10000));
    QCOMPARE(nobody.Sent(), forged.size());

    // The radio's own report: the first radio information the GUI gets for the session.
    radioA.Send(portA, 8, 800, 0x1337, Hex("84 00 00 00 00 00 00 03 43 0a 00 00"));
    quint32 chan = 0;
    QVERIFY(gui.WaitFor([&](const QByteArray& p) {
        P1InfoChannel info;
        if (readUInt16LE(p, 0) != P1_SESSION_INFO || !P1InfoChannel::Read(p, info) || info.session != sessionA
            || info.kind != INFO_RADIO_INFO)
            return false;
        chan = info.ch;
        return true;
    }));
    QCOMPARE(chan, 3u);
    // Nothing of the forged voice reached radio B; the radio's own does.
    const auto heard = [](const GatewayRadio::Packet& p) {
        return p.pt == 8 && p.payload.size() == 160 && p.payload.count(char(0xD5)) < 80;
    };
    while (radioB.socket.hasPendingDatagrams()) {
        GatewayRadio::Packet p;
        QVERIFY(!GatewayRadio::Parse(radioB.socket.receiveDatagram().data(), p) || !heard(p));
    }
    for (quint16 seq = 801; seq < 851; ++seq)
        radioA.Send(portA, 8, seq, -1, QByteArray(), voice);
    QVERIFY(radioB.WaitFor(heard));
    nobody.End();
    CHECKED(server.Terminate());
}

// A gateway radio recorded by two recording channels: one interleaved on its RTSP
// connection, one by UDP to the port its recorder names.
void TestRadioGatewayProcess::recordingChannels()
{
    GatewayRadio radio;
    GatewayRadio udpMedia; // the second recorder's media port
    RecorderSimulator tcpRecorder;
    RecorderSimulator udpRecorder;
    udpRecorder.setupTransport = QStringLiteral("RTP/AVP;unicast;destination=10.9.9.9;server_port=%1-%2")
                                     .arg(udpMedia.Port())
                                     .arg(udpMedia.Port() + 1);
    const quint16 radioPort = FreePortPair();
    quint16 recPort1 = FreePortPair();
    while (recPort1 == radioPort)
        recPort1 = FreePortPair();
    quint16 recPort2 = FreePortPair();
    while (recPort2 == radioPort || recPort2 == recPort1)
        recPort2 = FreePortPair();

    RunningServer server;
    CHECKED(server.Start(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                                                "[FILE.1]\nFileName=rtsp:127.0.0.1:%3;u=0\n"
                                                "[FILE.2]\nFileName=rtsp:127.0.0.1:%4;path=tower\n"
                                                "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n"
                                                "[CHANNEL.2]\nConnection=FILE.1\n[CHANNEL.3]\nConnection=FILE.2\n")
                                     .arg(radioPort)
                                     .arg(radio.Port())
                                     .arg(tcpRecorder.Port())
                                     .arg(udpRecorder.Port())));
    const quint16 p1Port = server.P1Port();
    Gui gui;
    CHECKED(gui.Open(p1Port));
    quint32 sessionRadio = 0;
    quint32 sessionTcp = 0;
    quint32 sessionUdp = 0;
    CHECKED(gui.Send(Activate(1)));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &sessionRadio));
    CHECKED(gui.Send(Activate(2, QStringLiteral("127.0.0.1:%1").arg(recPort1).toLatin1())));
    QVERIFY(gui.WaitForStatus(2, CS_UP, &sessionTcp));
    CHECKED(gui.Send(Activate(3, QStringLiteral("127.0.0.1:%1").arg(recPort2).toLatin1())));
    QVERIFY(gui.WaitForStatus(3, CS_UP, &sessionUdp));

    // ANNOUNCE, SETUP, RECORD with the SDP of the stream's own port.
    QVERIFY(tcpRecorder.WaitFor("RECORD"));
    const auto tcpRequests = tcpRecorder.Requests();
    QCOMPARE(tcpRequests.size(), 3);
    QCOMPARE(tcpRequests[0].method, QString("ANNOUNCE"));
    QCOMPARE(tcpRequests[0].uri, QStringLiteral("rtsp://127.0.0.1:%1/0").arg(tcpRecorder.Port()));
    QCOMPARE(tcpRequests[0].Header("WG67-Version"), QString("recorder.01"));
    QCOMPARE(tcpRequests[0].Header("Content-Type"), QString("application/sdp"));
    QVERIFY(tcpRequests[0].body.contains(QStringLiteral("m=audio %1 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n").arg(recPort1).toLatin1()));
    QCOMPARE(tcpRequests[1].method, QString("SETUP"));
    QVERIFY(tcpRequests[1].Header("Transport").startsWith("RTP/AVP/TCP;interleaved=0;mode=\"RECORD\","));
    QCOMPARE(tcpRequests[2].Header("Session"), QString("4711"));
    QCOMPARE(tcpRequests[2].Header("CSeq"), QString("3"));
    QVERIFY(udpRecorder.WaitFor("RECORD"));
    QCOMPARE(udpRecorder.Requests().first().uri, QStringLiteral("rtsp://127.0.0.1:%1/tower").arg(udpRecorder.Port()));
    QCOMPARE(udpRecorder.Requests("SETUP").first().Header("Transport"),
             QStringLiteral("RTP/AVP;unicast;mode=\"RECORD\";client_port=%1-%2").arg(recPort2).arg(recPort2 + 1));

    // The radio's voice reaches both recorders through the mixer, in 960-byte PCMA packets.
    CHECKED(gui.Send(Mix(sessionTcp, {sessionRadio})));
    CHECKED(gui.Send(Mix(sessionUdp, {sessionRadio})));
    CHECKED(gui.Send(Mix(sessionRadio, {sessionTcp, sessionUdp})));
    QTest::qWait(200);
    const QByteArray voice = Voice();
    for (quint16 seq = 700; seq < 760; ++seq) {
        radio.Send(radioPort, 8, seq, -1, QByteArray(), voice);
        if (seq % 10 == 0)
            QTest::qWait(20);
    }
    auto voiced = [](const QByteArray& payload) { return payload.size() == 960 && payload.count(char(0xD5)) < 480; };
    QVERIFY(RecorderSimulator::Wait(
        [&] {
            for (const auto& f : tcpRecorder.frames) {
                GatewayRadio::Packet p;
                if (f.form == '$' && f.channel == 0 && GatewayRadio::Parse(f.payload, p) && p.pt == 8 && voiced(p.payload))
                    return true;
            }
            return false;
        },
        5000));
    QVERIFY(udpMedia.WaitFor([&](const GatewayRadio::Packet& p) { return p.pt == 8 && voiced(p.payload); }));

    // The recorder's own OPTIONS is answered; a keep-alive comes within 5000 ms and a 454 to it
    // restarts the exchange.
    tcpRecorder.Write("OPTIONS * RTSP/1.0\r\nCSeq: 7\r\n\r\n");
    QVERIFY(RecorderSimulator::Wait([&] { return tcpRecorder.responses.contains("CSeq: 7\r\nPublic: OPTION\r\n"); }));
    tcpRecorder.script["GET_PARAMETER"] = {RecorderSimulator::Answer{454, {}, false}};
    QVERIFY(tcpRecorder.WaitFor("GET_PARAMETER", 1, TestSupport::ScaledMs(6000)));
    QCOMPARE(tcpRecorder.Requests("GET_PARAMETER").first().Header("Session"), QString("4711"));
    QVERIFY(tcpRecorder.WaitFor("RECORD", 2));

    // A dropped connection with half an answer on it is dialled again after 3000 ms and starts clean.
    tcpRecorder.Write("RTSP/1.0 200 OK\r\nCSeq: 1");
    QTest::qWait(50);
    tcpRecorder.Drop();
    QElapsedTimer down;
    down.start();
    QVERIFY(tcpRecorder.WaitFor("RECORD", 3, TestSupport::ScaledMs(6000)));
    QVERIFY2(down.elapsed() >= 2800, qPrintable(QString::number(down.elapsed())));
    QCOMPARE(tcpRecorder.connections, 2);
    const int before = tcpRecorder.frames.size();
    for (quint16 seq = 800; seq < 830; ++seq)
        radio.Send(radioPort, 8, seq, -1, QByteArray(), voice);
    QVERIFY(RecorderSimulator::Wait([&] { return tcpRecorder.frames.size() > before; }, 3000));

    CHECKED(server.Terminate());
}

void TestRadioGatewayProcess::recordingSurvivesTalkMux_data()
{
    QTest::addColumn<bool>("withListener");
    QTest::newRow("talk only") << false;
    QTest::newRow("talk and listen") << true;
}

// A recorder that is given the radio to hear by a MUX on its own session keeps recording:
// the MUX touches no stream direction, so the session stays up and the audio arrives.
void TestRadioGatewayProcess::recordingSurvivesTalkMux()
{
    QFETCH(bool, withListener);
    GatewayRadio radio;
    RecorderSimulator recorder;
    const quint16 radioPort = FreePortPair();
    quint16 recPort = FreePortPair();
    while (recPort == radioPort)
        recPort = FreePortPair();

    RunningServer server;
    CHECKED(server.Start(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                                        "[FILE.1]\nFileName=rtsp:127.0.0.1:%3;u=0\n"
                                        "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n[CHANNEL.2]\nConnection=FILE.1\n")
                             .arg(radioPort)
                             .arg(radio.Port())
                             .arg(recorder.Port())));
    Gui gui;
    CHECKED(gui.Open(server.P1Port()));
    quint32 sessionRadio = 0;
    quint32 sessionRec = 0;
    CHECKED(gui.Send(Activate(1)));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &sessionRadio));
    CHECKED(gui.Send(Activate(2, QStringLiteral("127.0.0.1:%1").arg(recPort).toLatin1())));
    QVERIFY(gui.WaitForStatus(2, CS_UP, &sessionRec));
    QVERIFY(recorder.WaitFor("RECORD"));

    CHECKED(gui.Send(MuxListenTalk(sessionRec, withListener ? QVector<quint32>{sessionRadio} : QVector<quint32>{},
                                   {sessionRadio})));
    const QByteArray voice = Voice();
    auto voicedFrames = [&] {
        int n = 0;
        for (const auto& f : recorder.frames) {
            GatewayRadio::Packet p;
            if (f.form == '$' && f.channel == 0 && GatewayRadio::Parse(f.payload, p) && p.pt == 8
                && p.payload.size() == 960 && p.payload.count(char(0xD5)) < 480)
                ++n;
        }
        return n;
    };
    quint16 seq = 1000;
    QElapsedTimer clock;
    clock.start();
    // Two seconds of voice at the radio's pace: several recorded packets, the session never down.
    while (clock.elapsed() < 2000) {
        radio.Send(radioPort, 8, seq++, -1, QByteArray(), voice);
        QTest::qWait(20);
    }
    QVERIFY(RecorderSimulator::Wait([&] { return voicedFrames() >= 3; }, 5000));
    QVERIFY(!gui.WaitForStatus(2, CS_DOWN, nullptr, 10));
    QVERIFY(recorder.Requests("TEARDOWN").isEmpty());
    QCOMPARE(recorder.connections, 1);

    CHECKED(server.Terminate());
}

// Voice files in the running terminal server: a player heard on a gateway radio until its
// play count, a recorder writing the radio's voice, missing and outside names, and the
// streamer's saved ring and its deletion.
void TestRadioGatewayProcess::voiceFileChannels()
{
    GatewayRadio radio;
    const quint16 radioPort = FreePortPair();
    RunningServer server;
    QByteArray pattern;
    for (int i = 0; i < 4000; ++i) // half a second
        pattern.append(char(i % 2 ? 0x80 : 0x90));
    QVERIFY(QDir().mkpath(server.Path() + "/voices"));
    for (const QString& name : {server.Path() + "/voices/hello.alaw", server.Path() + "/outside.alaw"}) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pattern);
    }
    CHECKED(server.Start(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                                                "[FILE.1]\nFileName=\n[FILE.2]\nFileName=\n[FILE.3]\nFileName=\n"
                                                "[FILE.4]\nFileName=600000:map\n"
                                                "[CHANNEL.1]\nConnection=RADIO-VEXA.1\n[CHANNEL.2]\nConnection=FILE.1\n"
                                                "[CHANNEL.3]\nConnection=FILE.2\n[CHANNEL.4]\nConnection=FILE.3\n"
                                                "[CHANNEL.5]\nConnection=FILE.4\n")
                                     .arg(radioPort)
                                     .arg(radio.Port())));
    const quint16 p1Port = server.P1Port();
    Gui gui;
    CHECKED(gui.Open(p1Port));
    quint32 sessionRadio = 0;
    CHECKED(gui.Send(Activate(1)));
    QVERIFY(gui.WaitForStatus(1, CS_UP, &sessionRadio));
    auto info = [&](quint32 session, quint8 kind, P1InfoChannel* out) { return WaitForInfo(gui, session, kind, out); };
    auto voiced = [](const QByteArray& payload) { return payload.count(char(0xD5)) < payload.size() / 2; };

    // A player with play count 2, heard on the radio once the radio listens to it.
    quint32 sessionPlay = 0;
    CHECKED(gui.Send(Activate(2, "play", "hello.alaw", 2)));
    QVERIFY(gui.WaitForStatus(2, CS_UP, &sessionPlay));
    CHECKED(gui.Send(Mix(sessionPlay, {sessionRadio}))); // a listener: the player starts
    QVERIFY(radio.WaitFor([&](const GatewayRadio::Packet& p) { return p.pt == 8 && voiced(p.payload); }));
    P1InfoChannel played;
    QVERIFY(info(sessionPlay, INFO_PLAYER, &played));
    while (played.playerFlags != 2)
        QVERIFY(info(sessionPlay, INFO_PLAYER, &played));
    QTest::qWait(300);
    while (radio.socket.hasPendingDatagrams()) // what was sent before the end
        radio.socket.receiveDatagram();
    QVERIFY(!radio.WaitFor([&](const GatewayRadio::Packet& p) { return voiced(p.payload); }, 500));

    // A recorder writes what the radio brings in.
    quint32 sessionRec = 0;
    CHECKED(gui.Send(Activate(3, "recorder", "taped.alaw")));
    QVERIFY(gui.WaitForStatus(3, CS_UP, &sessionRec));
    CHECKED(gui.Send(Mix(sessionRadio, {sessionRec})));
    QTest::qWait(200);
    for (quint16 seq = 900; seq < 950; ++seq) {
        radio.Send(radioPort, 8, seq, -1, QByteArray(), pattern.left(160));
        if (seq % 5 == 0)
            QTest::qWait(20);
    }
    const QString taped = server.Path() + "/voices/taped.alaw";
    QVERIFY(RecorderSimulator::Wait(
        [&] {
            QFile f(taped);
            return f.open(QIODevice::ReadOnly) && voiced(f.readAll());
        },
        5000));

    // A missing file, and a file outside "voices": started, failed, stopped.
    for (const QByteArray& name : {QByteArray("absent.alaw"), QByteArray("../outside.alaw")}) {
        CHECKED(gui.Send(Activate(4, "play", name, 1)));
        QVERIFY2(gui.WaitForStatus(4, CS_ERROR, nullptr), name.constData());
        QVERIFY2(gui.WaitForStatus(4, CS_DOWN, nullptr), name.constData());
    }

    // The streamer saves its ring to a map file it reports, and deletes it on request.
    quint32 sessionMap = 0;
    CHECKED(gui.Send(Activate(5)));
    QVERIFY(gui.WaitForStatus(5, CS_UP, &sessionMap));
    CHECKED(gui.Send(Mix(sessionRadio, {sessionRec, sessionMap})));
    QTest::qWait(500);
    CHECKED(gui.Send(FileOperation(sessionMap, QByteArray())));
    P1InfoChannel saved;
    QVERIFY(info(sessionMap, INFO_FILE, &saved));
    const QString map = QString::fromLatin1(saved.fileName);
    QVERIFY2(map.startsWith(server.Path() + "/maps/"), qPrintable(map));
    QVERIFY(saved.fileSize > 0);
    QVERIFY(QFile::exists(map));
    CHECKED(gui.Send(FileOperation(sessionMap, saved.fileName)));
    P1InfoChannel deleted;
    QVERIFY(info(sessionMap, INFO_FILE, &deleted));
    QCOMPARE(deleted.fileName, saved.fileName);
    QCOMPARE(deleted.fileSize, 0u);
    QVERIFY(!QFile::exists(map));

    CHECKED(server.Terminate());
}

void TestRadioGatewayProcess::mapsBesideAnotherAccountsFolder_data()
{
    QTest::addColumn<bool>("configured"); // ZEDI_MAP_DIR names the folder, else each server's default
    QTest::newRow("the folder ZEDI_MAP_DIR names") << true;
    QTest::newRow("the default folders") << false;
}

// Another account made the map folders' names in the shared temporary folder first, each with a
// map file of its own in it: the streamers of two positions on one machine still save their
// rings, each into a private folder of its server's, apart from the other's, and delete them on
// request; what the other account left stays as it was.
void TestRadioGatewayProcess::mapsBesideAnotherAccountsFolder()
{
    QFETCH(bool, configured);
    PlantedTemp temp;
    if (!temp.IsValid())
        QSKIP(qPrintable(temp.Error()));
    const QString home = temp.PrivateFolder(QStringLiteral("home"));
    TerminalServerRun runs[2]{TerminalServerRun(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)),
                              TerminalServerRun(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY))};
    QStringList planted;
    for (int n = 0; n < 2; ++n) {
        TerminalServerRun& run = runs[n];
        run.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
        run.SetEnvironment("TMPDIR", temp.Path());
        run.SetEnvironment("HOME", home);
        const QString name = configured ? QStringLiteral("maps-%1").arg(n)
                                        : QFileInfo(VoiceFilePaths::DefaultMapDirectory(run.Folder())).fileName();
        if (configured)
            run.SetEnvironment("ZEDI_MAP_DIR", temp.FilePath(name));
        planted << temp.FilePath(name);
        QVERIFY(temp.AsNobody(QStringLiteral("mkdir -m 755 %1 && echo theirs >%1/rec-map-00000000").arg(name)));
        QVERIFY2(run.Start("[FILE.1]\nFileName=600000:map\n[CHANNEL.1]\nConnection=FILE.1\n"), qPrintable(run.Error()));
    }
    QStringList maps;
    for (int n = 0; n < 2; ++n) {
        Gui gui;
        CHECKED(gui.Open(runs[n].P1Port()));
        quint32 session = 0;
        CHECKED(gui.Send(Activate(1)));
        QVERIFY(gui.WaitForStatus(1, CS_UP, &session));
        const auto fileInfo = [&](P1InfoChannel* out) { return WaitForInfo(gui, session, INFO_FILE, out); };
        CHECKED(gui.Send(FileOperation(session, QByteArray())));
        P1InfoChannel saved;
        QVERIFY2(fileInfo(&saved), qPrintable(planted.at(n)));
        const QString map = QString::fromLatin1(saved.fileName);
        const QFileInfo folder(QFileInfo(map).path());
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(planted.at(n)) + "-[A-Za-z0-9]{6}$")
                     .match(folder.filePath())
                     .hasMatch(),
                 qPrintable(map));
        QCOMPARE(folder.ownerId(), uint(::geteuid()));
        QCOMPARE(int(folder.permissions() & 0x0077), 0);
        QVERIFY(QFile::exists(map));
        maps << map;
        CHECKED(gui.Send(FileOperation(session, saved.fileName)));
        P1InfoChannel deleted;
        QVERIFY(fileInfo(&deleted));
        QCOMPARE(deleted.fileName, saved.fileName);
        QVERIFY(!QFile::exists(map));
    }
    QVERIFY(maps.at(0) != maps.at(1));
    for (TerminalServerRun& run : runs)
        QVERIFY2(run.Stop(), qPrintable(run.Error()));
    for (const QString& folder : planted) {
        QFile theirs(folder + QStringLiteral("/rec-map-00000000"));
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(theirs.readAll(), QByteArray("theirs\n"));
    }
}

namespace {
// The lines of a file from a byte offset on.
QStringList LinesOfFileFrom(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ServerLogFileLines(const QString& folder)
{
    QStringList lines;
    for (QDirIterator it(folder + QStringLiteral("/Logs"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        lines += LinesOfFileFrom(it.next(), 0);
    return lines;
}
} // namespace

// A recorder's 32 KB header block of lines that are no start line is refused in a few cut
// lines, on standard error and in the log alike (it gave two for each of its 10,666 lines,
// 21,337 in all), and the connection goes on with the next request.
void TestRadioGatewayProcess::refusedRecorderBlockIsLoggedInAFewCutLines()
{
    RecorderSimulator recorder;
    const quint16 recPort = FreePortPair();
    RunningServer server;
    const QString output = server.Path() + QStringLiteral("/output.txt");
    server.SetOutputFile(output);
    server.SetLogLevel(11);
    CHECKED(server.Start(QStringLiteral("[FILE.1]\nFileName=rtsp:127.0.0.1:%1;u=0\n[CHANNEL.2]\nConnection=FILE.1\n")
                             .arg(recorder.Port())));
    Gui gui;
    CHECKED(gui.Open(server.P1Port()));
    quint32 session = 0;
    CHECKED(gui.Send(Activate(2, QStringLiteral("127.0.0.1:%1").arg(recPort).toLatin1())));
    QVERIFY(gui.WaitForStatus(2, CS_UP, &session));
    QVERIFY(recorder.WaitFor("RECORD"));

    const qint64 before = QFileInfo(output).size();
    const QByteArray block = QByteArray("a\r\n").repeated(10666) + "\r\n";
    QCOMPARE(block.size(), 32000);
    recorder.Write(block);
    recorder.Write("OPTIONS * RTSP/1.0\r\nCSeq: 7\r\n\r\n");
    QVERIFY(RecorderSimulator::Wait([&] { return recorder.responses.contains("CSeq: 7\r\nPublic: OPTION\r\n"); }));
    CHECKED(server.Terminate());

    const auto aboutTheBlock = [](const QStringList& lines) {
        QStringList found;
        for (const QString& line : lines) {
            if (line.contains(QLatin1String("RTSP error")) || line.contains(QLatin1String("Invalid RTSP"))
                || line.contains(QLatin1String("parse rtsp msg")))
                found << line;
        }
        return found;
    };
    const QStringList printed = aboutTheBlock(LinesOfFileFrom(output, before));
    const QStringList logged = aboutTheBlock(ServerLogFileLines(server.Path()));
    for (const QStringList& lines : {printed, logged}) {
        QVERIFY2(!lines.isEmpty() && lines.size() <= 5, qPrintable(lines.mid(0, 8).join(QLatin1Char('\n'))));
        for (const QString& line : lines)
            QVERIFY2(line.toUtf8().size() < 700, qPrintable(line.left(100)));
    }
    QVERIFY2(printed.filter(QStringLiteral("parse rtsp msg: [a\\r\\na\\r\\n")).size() == 1, qPrintable(printed.join(QLatin1Char('\n'))));
    QVERIFY2(logged.filter(QStringLiteral("-(qt)- RTSP error (10666 more lines that are no start line passed over)")).size()
                 == 1,
             qPrintable(logged.join(QLatin1Char('\n'))));
}

ZEDI_TEST_GUILESS_MAIN(TestRadioGatewayProcess)
#include "tst_radiogatewayprocess.moc"

// The diagnostic P1 client against a scripted peer and the real terminal server, the status log
// texts, and the local test terminal server's manager; the manager's fixed port 37004 needs a
// private network namespace, where this program runs itself again.
#include <csignal>
#include "testsupport/timeoutscale.h"
#include <functional>

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

#include "appstate.h"
#include "cguitestsupport.h"
#include "namespacerun.h"
#include "protocols/p1/p1codec.h"
#include "protocols/p1/p1types.h"
#include "terminallink/cp1controlclient.h"
#include "terminallink/p1client.h"
#include "terminallink/p1manager.h"
#include "terminallink/p1statuslog.h"
#include "terminallink/terminalupdater.h"
#include "testsupport/p1scriptedpeer.h"
#include "testsupport/processmemory.h"
#include "testsupport/programplacement.h"
#include "testsupport/terminalserverrun.h"

using namespace P1Protocol;

namespace {

// The environment variable decides which role a run of this program takes, as main reads it: unset
// runs TestP1Client, "holder" keeps a local server running until it is killed, and another value,
// "private" or "bare", runs TestP1ManagerInside with that value as its mode.
const char InsideVariable[] = "ZEDI_P1MANAGER_INSIDE";
// In the "private" mode this address is put on the interface zedi0. The generated configuration
// must then name it, and a dial to it on port 37004 must be refused.
const char PrivateAddress[] = "10.77.0.5";
// Well within the client's own 10 s redial, and not scaled: the manager's dial every 300 ms runs
// in this process's quiet event loop, whatever the server's start costs.
const int LinkAfterListeningMs = TestSupport::ScaledMs(2500);

// A file that cannot be opened reads the same as an empty one. Where that difference matters,
// check QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the configuration the manager is expected to generate, from the same kind of template
// with its placeholders filled in. An empty address is allowed: it leaves "MediaAddress=" without
// a value and "ReceiverAddress=:5064" with the port alone, which serverLifecycle checks in the
// bare mode.
QByteArray templateFor(const QByteArray& address, const QString& program)
{
    QByteArray conf = readFile(":/files/server_min.conf");
    conf.replace("%CONTROLPORT%", "37004").replace("%SIPLOCALIP%", address).replace("%SIPLOCALPORT%", "5064");
    // The broadcaster's sound files, the only folder played by full path.
    conf.replace("%PLAYERFOLDERS%", QDir::cleanPath(program + "/broadcasts/_files").toUtf8());
    return conf;
}

// The processes running the program at this path (read from /proc).
QList<pid_t> processIdsOf(const QString& program)
{
    // The program file must exist when this is called: canonicalFilePath() is empty for a path
    // that does not resolve, and that would equal the result for a /proc entry with no readable
    // exe link. Comparing resolved paths also makes a symbolic link in the temporary folder's path
    // harmless.
    QList<pid_t> found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs))
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == QFileInfo(program).canonicalFilePath())
            found << pid_t(pid.toInt());
    return found;
}

int processesOf(const QString& program)
{
    return processIdsOf(program).size();
}

using ClientOperation = std::function<void(P1Client&)>;

// Builds an expected packet from a readable body: fromHex skips the spaces, and the MID is 0. The
// header before the body is 10 bytes, two of code, four of CID and four of MID, all little-endian,
// which is why the tests below look at bodies with mid(10).
QByteArray Frame(quint16 code, quint32 cid, const QByteArray& hexBody)
{
    return BuildPacket(code, cid, 0, QByteArray::fromHex(hexBody));
}

// P1Client::logMsg carries its text as the second argument, hence at(1); the manager's signal of
// the same name has it first.
QStringList logLines(const QSignalSpy& log)
{
    QStringList lines;
    for (const auto& args : log)
        lines << args.at(1).toString();
    return lines;
}

bool haveServer()
{
    return QFile::exists(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
}

} // namespace

// The macro has to stand outside the unnamed namespace, and it must come before the tests that use
// the type: it lets a std::function be stored in a QtTest column and fetched again with QFETCH.
Q_DECLARE_METATYPE(ClientOperation)

class TestP1Client : public QObject
{
    Q_OBJECT

private slots:
    void addressParsing_data();
    void addressParsing();
    void pingAndCommandBytes();
    void terminalGuiCommands_data();
    void terminalGuiCommands();
    void receiverTable();
    void closedBeforeFirstPingIsDialledAgain();
    void realServerSessionAndSetupStatus();
    void statusLogTexts_data();
    void statusLogTexts();
    void managerConfigurationOnTheHost();
    void managerKeepsNoServerOutput();
    void managerInNamespace_data();
    void managerInNamespace();
};

// Without a colon the port falls back to 37000, but a colon followed by text that is not a number
// gives port 0 and not the default.
void TestP1Client::addressParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("manager's") << "127.0.0.1:37004" << "127.0.0.1" << 37004;
    QTest::newRow("no colon") << "10.0.0.1" << "10.0.0.1" << 37000;
    QTest::newRow("not a number") << "10.0.0.1:x" << "10.0.0.1" << 0;
}

void TestP1Client::addressParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    P1Client client(nullptr, text);
    QCOMPARE(client.host(), host);
    QCOMPARE(int(client.port()), port);
    // A new client hands out 1001 as its first CID. The byte checks in the following tests count
    // on from this number.
    QCOMPARE(client.nextCmdID(), 1001u);
}

// Checks commands at both ends: the exact bytes the peer received and the "CMD:" line the client
// logged. The CIDs are predictable only because the two packets the client sends by itself are
// waited for first.
void TestP1Client::pingAndCommandBytes()
{
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    P1Client client(nullptr, peer.Address());
    QSignalSpy state(&client, &P1Client::connectionStateChanged);
    QSignalSpy stopped(&client, &P1Client::stopped);
    QSignalSpy log(&client, &P1Client::logMsg);
    client.start(true);
    QVERIFY(state.wait(5000));
    QCOMPARE(state.at(0).at(0).toBool(), true);
    QVERIFY(peer.WaitFor(P1_PING) >= 0);
    // The PING on connection took CID 1001 (the answered PING brings the configuration request,
    // code 1, with 1002: waited for, so that the commands below take the CIDs from 1003 on):
    // flags 3, time-out 30000, empty operator text.
    QVERIFY(peer.WaitFor(1) >= 0);
    const QByteArray ping = peer.ReceivedWithCode(P1_PING).first();
    // The numbers are little-endian: e9030000 is 0x3e9, CID 1001, and 3075 is 0x7530, the time-out
    // of 30000. The last two bytes are the length of the empty text.
    QCOMPARE(ping, QByteArray::fromHex("0000" "e9030000" "00000000" "3075" "03" "0000"));
    // start(false) on a running client does nothing; start() replaces the transport.
    client.start(false);
    QCOMPARE(stopped.size(), 0);

    // Each of these nine calls draws its CID in the caller, so they take 1003 to 1011 in order,
    // and the call with session 0 uses up 1008 although it sends nothing. The log lines checked
    // below, with 1003, 1006, 1010 and 1011, depend on this order: a call added in between shifts
    // the numbers after it.
    client.activateChannel(client.nextCmdID(), 0, 5, "a", "b", 5, 1, 9, "1234567");
    client.activateChannel(client.nextCmdID(), 0, 5, "a", "b", 5, 1, 9, "123");
    client.activateTolvanChannel(client.nextCmdID(), 6, "", "", 1, 2, 0);
    client.setChannelPcm(client.nextCmdID(), 7, true, 20);
    client.setChannelPcm(client.nextCmdID(), 7, false, 0);
    client.setChannelPcm(client.nextCmdID(), 0, true, 20); // session 0: nothing
    client.requestTolvanSessionList(client.nextCmdID(), 0);
    client.sendTolvanL0Message(client.nextCmdID(), QByteArray(), "HELP ME DOCTOR TOLVAN!");
    client.muxChannel(client.nextCmdID(), 0, {{1, 1.0f}}, 1); // logged only
    // The two 0x801E packets are the last ones these calls send. TCP keeps the order, so once both
    // have arrived the SA and SP packets have too, and their counts can be compared without
    // another wait.
    QTRY_COMPARE(peer.ReceivedWithCode(0x801E).size(), 2);
    const QList<QByteArray> sa = peer.ReceivedWithCode(P1_SA);
    QCOMPARE(sa.size(), 3);
    // After the first byte come session 0 and channel 5 as four bytes each, then the two texts,
    // each behind a two-byte length: "0100" and one letter.
    const QByteArray saHead = QByteArray::fromHex("01" "00000000" "05000000" "0100") + "a" + QByteArray::fromHex("0100") + "b";
    QCOMPARE(sa.at(0).mid(10), saHead + QByteArray::fromHex("05" "09") + "1234567");
    // The seven characters "1234567" follow the bytes for mode 5 and rst 9, but the three
    // characters "123" are left out and the packet ends after those two bytes.
    QCOMPARE(sa.at(1).mid(10), saHead + QByteArray::fromHex("05" "09"));
    QCOMPARE(sa.at(2).mid(10), QByteArray::fromHex("01" "00000000" "06000000" "0000" "0000" "07" "0100" "0200")
                                   + QByteArray(16, '\0'));
    const QList<QByteArray> sp = peer.ReceivedWithCode(P1_SP);
    QCOMPARE(sp.size(), 2);
    // The value is preceded by its length. Switching PCM on sends 3 bytes, 01 and the 16-bit size
    // 20 (1400); switching it off sends the single byte 00 without a size.
    QCOMPARE(sp.at(0).mid(10), QByteArray::fromHex("01" "07000000" "1600" "0300" "01" "1400"));
    QCOMPARE(sp.at(1).mid(10), QByteArray::fromHex("01" "07000000" "1600" "0100" "00"));
    const QList<QByteArray> tolvan = peer.ReceivedWithCode(0x801E);
    QCOMPARE(tolvan.at(0).mid(10), QByteArray::fromHex("00"));
    // The message is a whole P1 packet wrapped in another. The outer header takes 10 bytes and the
    // selector byte 01 one more, so the inner code is at offset 11, the inner CID at 13 and the
    // inner body at 21. Both headers must carry the same CID.
    const quint32 cid = readUInt32LE(tolvan.at(1), 2);
    QCOMPARE(tolvan.at(1).mid(10, 1), QByteArray::fromHex("01"));
    QCOMPARE(readUInt16LE(tolvan.at(1), 11), quint16(P1_SYS_MSG));
    QCOMPARE(readUInt32LE(tolvan.at(1), 13), cid);
    // The inner body has an empty address, length 0000, and then the text with its length: 1600 is
    // 22, the number of characters in "HELP ME DOCTOR TOLVAN!".
    QCOMPARE(tolvan.at(1).mid(21), QByteArray::fromHex("0000" "1600") + "HELP ME DOCTOR TOLVAN!");
    QStringList lines;
    for (const auto& args : log)
        lines << args.at(1).toString();
    QVERIFY2(lines.contains("CMD: SA c=1003 s=0, ch=5, clr=a, cld=b, mode=5, ised=1, rst=9, frq=1234567, tolvan=0:0:0"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("CMD: SP c=1006 s=7, p=PCM, f=1(on), sz=20ms"));
    QVERIFY(lines.contains("CMD: MUX c=1011 s=0, l='1:1', op=+ BAD SESSION!"));
    QVERIFY(lines.contains("CMD: TOLVAN_L0_SENDMSG c=1010, addr=, msg=HELP ME DOCTOR TOLVAN!"));
    // Placeholders in the caller's texts stay as given and move no later value of the line.
    const uint saCid = client.nextCmdID();
    client.activateChannel(saCid, 0, 5, "sip:%1@a", "%2", 5, 0, 0, QByteArray());
    QCOMPARE(log.last().at(1).toString(),
             "CMD: SA c=" + QString::number(saCid)
                 + " s=0, ch=5, clr=sip:%1@a, cld=%2, mode=5, ised=0, rst=0, frq=, tolvan=0:0:0");
    // The slots keep their meta-object indexes 14 to 20 after the 14 signals.
    const QMetaObject& meta = P1Client::staticMetaObject;
    // Subtracting methodOffset() removes the methods inherited from QObject. The meta-object
    // compiler numbers signals before slots, so adding or removing a signal, or reordering the
    // slots, changes these indexes and fails here.
    QCOMPARE(meta.indexOfSlot("start(bool)") - meta.methodOffset(), 14);
    QCOMPARE(meta.indexOfSlot("onTCPServerDataSent(QByteArray)") - meta.methodOffset(), 20);

    // Unlike start(false) above, this call ends the running transport, and stopped reports that
    // exactly once.
    client.start();
    QCOMPARE(stopped.size(), 1);
}

// The commands the client shares with the terminal GUI: the same bytes and "CMD:" line, and
// nothing at all while the link is down or the session is 0.
void TestP1Client::terminalGuiCommands_data()
{
    // The operation is stored as a function so that one row can be applied to three clients, two
    // without a link and one with it. An empty packet together with an empty line means that even
    // the linked client must send and log nothing.
    QTest::addColumn<ClientOperation>("operation");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("line");
    using C = P1Client;
    // The body reads: session 5, parameter 0x11, value length 4, the colour as 01 02 ff and the
    // button number 2 at the end, although the call names the button before the colour.
    QTest::newRow("BUTTON_RGB") << ClientOperation([](C& c) { c.sendButtonRgb(1, 5, 2, QColor(1, 2, 255)); })
                                << Frame(P1_SP, 1, "01 05000000 1100 0400 01 02 ff 02")
                                << "CMD: SP c=1 s=5, p=BUTTON_RGB, bt=2, c=#0102ff";
    QTest::newRow("BUTTON_RGB session 0") << ClientOperation([](C& c) { c.sendButtonRgb(1, 0, 2, Qt::red); })
                                          << QByteArray() << QString();
    // Id 3 and parameter 5 share the byte 0x35, the id in the upper half. The values 10, 20, 30
    // travel as 20, 10, 30 (14 0a 1e), while the log line shows them as 10-30-20. The last
    // argument selects the parameter code: 0x12 for false, 0x13 for true.
    QTest::newRow("ENCODER_VALUE") << ClientOperation([](C& c) { c.sendEncoderValue(1, 5, 3, 5, 10, 20, 30, false); })
                                   << Frame(P1_SP, 1, "01 05000000 1200 0400 35 14 0a 1e")
                                   << "CMD: SP c=1 s=5, p=ENCODER_VALUE, id=3, prm=5, val=10-30-20, disp=0";
    QTest::newRow("ENCODER_VALUE shown") << ClientOperation([](C& c) { c.sendEncoderValue(1, 5, 1, 2, 0, 0, 0, true); })
                                         << Frame(P1_SP, 1, "01 05000000 1300 0400 12 00 00 00")
                                         << "CMD: SP c=1 s=5, p=ENCODER_VALUE, id=1, prm=2, val=0-0-0, disp=1";
    QTest::newRow("ENCODER_VALUE session 0")
        << ClientOperation([](C& c) { c.sendEncoderValue(1, 0, 1, 2, 0, 0, 0, true); }) << QByteArray() << QString();
    QTest::newRow("MUTE") << ClientOperation([](C& c) { c.sendMute(1, 5); }) << Frame(P1_SP, 1, "01 05000000 1400 0000")
                          << "CMD: SP c=1 s=5, p=MUTE";
    QTest::newRow("MUTE session 0") << ClientOperation([](C& c) { c.sendMute(1, 0); }) << QByteArray() << QString();
    // The VAD value is always 7 bytes; the parameters travel only when configuring.
    QTest::newRow("VAD count 7") << ClientOperation([](C& c) { c.sendVad(1, 5, true, true, false, 300, 400, 5, 6); })
                                 << Frame(P1_SP, 1, "01 05000000 1500 0700 21 0000 0000 00 00")
                                 << "CMD: SP c=1 s=5, p=VAD, f=33(rx_on,tx_on), cfg=-";
    QTest::newRow("VAD configured") << ClientOperation([](C& c) { c.sendVad(1, 5, true, false, true, 300, 400, 5, 6); })
                                    << Frame(P1_SP, 1, "01 05000000 1500 0700 1f 2c01 9001 05 06")
                                    << "CMD: SP c=1 s=5, p=VAD, f=31(rx_on,tx_off), cfg=300/400/5/6";
    QTest::newRow("VAD session 0") << ClientOperation([](C& c) { c.sendVad(1, 0, true, true, false, 0, 0, 0, 0); })
                                   << QByteArray() << QString();
    // Each list is sent as a 16-bit count and four bytes per session. Repeats are dropped and the
    // order is kept, so {5, 5, 7} goes out as two entries, 5 and 7, and {8, 8} as one; the log
    // line shows the shortened lists too.
    QTest::newRow("MUX1 without duplicates")
        << ClientOperation([](C& c) { c.sendMuxChannel1(1, 5, {5, 5, 7}, {8, 8}); })
        << Frame(P1_MUX, 1, "01 05000000 64 64 0200 05000000 07000000 0100 08000000")
        << "CMD: MUX1 c=1 s=5, l=5,7, t=8";
    // The order on the wire differs from the order of the arguments: flags, then the frequency as
    // a 32-bit float (1.5 is 0000c03f), then the port (5000 is 8813), and the address last.
    QTest::newRow("RADIO_INFO") << ClientOperation([](C& c) { c.sendRadioInfo(1, 3, "x", 5000, 1.5f); })
                                << Frame(P1_RADIO_INFO, 1, "03 0000c03f 8813 0100 78")
                                << "CMD: RADIO_INFO c=1 radio_flags=3 radio_freq=1.500 port=5000 address=x";
    // The body holds the channel in four bytes, one byte of flags, the start time in eight bytes,
    // the duration in four, and then the two texts with their lengths. The boolean arguments end
    // up in the flags byte alone: 06 here and f2, which is 242, in the next row.
    QTest::newRow("STATS incoming indirect")
        << ClientOperation([](C& c) { c.sendStatisticFix(1, 7, 1, 2, "b", "a", true, true, false, false, false); })
        << Frame(P1_STATS, 1, "07000000 06 0100000000000000 02000000 0100 62 0100 61")
        << "CMD: STATS c=1 flags=6 chan=7 stime=1 dur=2 btn=b addr=a";
    QTest::newRow("STATS alarm confirmed")
        << ClientOperation([](C& c) { c.sendStatisticFix(1, 7, 1, 2, "", "", false, false, true, true, false); })
        << Frame(P1_STATS, 1, "07000000 f2 0100000000000000 02000000 0000 0000")
        << "CMD: STATS c=1 flags=242 chan=7 stime=1 dur=2 btn= addr=";
    // The operator action draws its own CID: 1001 went to the PING, 1002 to the configuration request.
    QTest::newRow("STATS OA") << ClientOperation([](C& c) { c.sendOperatorAction(160, "b", QString::fromUtf8("ж"), 2, 7, 1); })
                              << Frame(P1_STATS, 1003, "07000000 a0 0100000000000000 02000000 0100 62 0200 d0b6")
                              << QString::fromUtf8("CMD: STATS OA c=1003 flags=160 chan=7 stime=1 dur=2 btn=b addr=ж");
    // Events 0 and 2 carry the same four value bytes and differ only in how the log names them.
    // Event 5 sends a value length of 0, and its log line stops after "event=5, " with the
    // trailing space.
    QTest::newRow("DEV_CTL event 0") << ClientOperation([](C& c) { c.sendDevCtlChange(1, "dev", 0, 1, 2, 3, 4); })
                                     << Frame(P1_DEV_CTL, 1, "0300 646576 00 0400 01020304")
                                     << "CMD: DEV_CTL c=1, dev=dev, event=0, no=1, min=2, max=3, val=4";
    QTest::newRow("DEV_CTL event 2") << ClientOperation([](C& c) { c.sendDevCtlChange(1, "dev", 2, 1, 2, 3, 4); })
                                     << Frame(P1_DEV_CTL, 1, "0300 646576 02 0400 01020304")
                                     << "CMD: DEV_CTL c=1, dev=dev, event=2, r=1, g=2, b=3, pos=4";
    QTest::newRow("DEV_CTL event 5") << ClientOperation([](C& c) { c.sendDevCtlChange(1, "dev", 5, 1, 2, 3, 4); })
                                     << Frame(P1_DEV_CTL, 1, "0300 646576 05 0000")
                                     << "CMD: DEV_CTL c=1, dev=dev, event=5, ";
}

void TestP1Client::terminalGuiCommands()
{
    QFETCH(ClientOperation, operation);
    QFETCH(QByteArray, packet);
    QFETCH(QString, line);

    // Link down: a client never started, and one still dialling a closed port.
    P1Client idle(nullptr, "127.0.0.1:1");
    P1Client dialling(nullptr, "127.0.0.1:1");
    dialling.start();
    QSignalSpy idleLog(&idle, &P1Client::logMsg);
    QSignalSpy diallingLog(&dialling, &P1Client::logMsg);
    operation(idle);
    operation(dialling);
    // The idle client must log nothing whatsoever. The dialling one may report its connection
    // attempts, so only its command lines are looked at.
    QCOMPARE(logLines(idleLog), QStringList());
    QCOMPARE(logLines(diallingLog).filter("CMD:"), QStringList());

    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    P1Client client(nullptr, peer.Address());
    QSignalSpy log(&client, &P1Client::logMsg);
    client.start();
    // This request is the last packet the client sends by itself after connecting. Waiting for it
    // fixes the next CID at 1003, which the operator action row expects, and lets the frames and
    // log lines so far be cleared without losing one that is still on its way.
    QTRY_COMPARE(peer.ReceivedWithCode(P1_UI_SETUP).size(), 1);
    peer.ClearReceived();
    log.clear();
    operation(client);
    // A marker after the command shows that everything before it has arrived.
    client.sendCommand(0x7777, 9, QByteArray());
    QVERIFY(peer.WaitFor(0x7777) >= 0);
    QList<QByteArray> frames;
    // Everything except the marker and configuration requests is kept, so a command that sent a
    // second packet, or sent one for session 0, would fail the comparison.
    for (const QByteArray& frame : peer.Received())
        if (readUInt16LE(frame, 0) != 0x7777 && readUInt16LE(frame, 0) != P1_UI_SETUP)
            frames << frame;
    QCOMPARE(frames, packet.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{packet});
    QCOMPARE(logLines(log).filter("CMD:"), line.isEmpty() ? QStringList() : QStringList{line});
}

// Feeds the client one packet after another as a server would, and checks each by its answer, its
// signal or its log line. The counts of configuration packets run on through the whole test (1, 3,
// 4, 5), so an injected packet that draws an additional answer upsets the steps after it.
void TestP1Client::receiverTable()
{
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    P1Client client(nullptr, peer.Address());
    QSignalSpy state(&client, &P1Client::connectionStateChanged);
    QSignalSpy log(&client, &P1Client::logMsg);
    QSignalSpy errors(&client, &P1Client::p1Error);
    QSignalSpy pending(&client, &P1Client::guireloadpending);
    QSignalSpy required(&client, &P1Client::guireloadrequired);
    client.start(true);
    QVERIFY(state.wait(5000));
    // A connection alone does not arm the timer; the first PING from the server does.
    QVERIFY(!client.timerArmed());
    // The server's PING arms the timer and brings one configuration request.
    peer.Inject(BuildPacket(P1_PING, 7, 0));
    peer.Inject(BuildPacket(P1_PING, 8, 0));
    QTRY_VERIFY(client.timerArmed());
    QTRY_COMPARE(peer.ReceivedWithCode(P1_UI_SETUP).size(), 1);
    // The request is a bare header of 10 bytes without a body.
    QCOMPARE(peer.ReceivedWithCode(P1_UI_SETUP).at(0).size(), 10);

    // A 14-byte configuration frame is echoed; 10 to 21 bytes otherwise are ignored.
    peer.Inject(BuildPacket(P1_UI_SETUP, 40, 0, QByteArray::fromHex("11223344")));
    peer.Inject(BuildPacket(P1_UI_SETUP, 41, 0, QByteArray(5, 'x')));
    // A download frame begins with three 32-bit numbers: this frame's number, the number of frames
    // and the total size, here 1 of 2 and 6 bytes. With the 10-byte header that makes 22 bytes
    // before the data. The frame is answered under its own CID with 3, the size of "abc".
    QByteArray frame;
    AppendUInt32(1, frame);
    AppendUInt32(2, frame);
    AppendUInt32(6, frame);
    peer.Inject(BuildPacket(P1_UI_SETUP, 42, 0, frame + "abc"));
    QTRY_COMPARE(peer.ReceivedWithCode(P1_UI_SETUP).size(), 3);
    QCOMPARE(peer.ReceivedWithCode(P1_UI_SETUP).at(1), BuildPacket(P1_UI_SETUP, 40, 0, QByteArray::fromHex("11223344")));
    QCOMPARE(peer.ReceivedWithCode(P1_UI_SETUP).at(2), BuildPacket(P1_UI_SETUP, 42, 0, QByteArray::fromHex("03000000")));
    QByteArray second;
    AppendUInt32(2, second);
    AppendUInt32(2, second);
    AppendUInt32(6, second);
    peer.Inject(BuildPacket(P1_UI_SETUP, 42, 0, second + "def"));
    QTRY_COMPARE(peer.ReceivedWithCode(P1_UI_SETUP).size(), 4);
    // This frame 2 of 2 has no data after its three numbers. It is sent only after the frame with
    // "def" has been answered, and the reload signal is awaited from here on.
    peer.Inject(BuildPacket(P1_UI_SETUP, 42, 0, second));
    QVERIFY(required.wait(3000));

    // Setup changes: the form and the channels at status 1 announce a reload; 11 bytes count as
    // status 0.
    for (quint8 type : {quint8(2), quint8(0), quint8(1)})
        peer.Inject(BuildPacket(2, 50, 0, QByteArray(1, char(type)) + QByteArray(1, '\1')));
    QVERIFY(pending.wait(3000));
    QCOMPARE(client.setupStatus(0), quint8(1));
    peer.Inject(BuildPacket(2, 51, 0, QByteArray(1, '\1')));
    QTRY_COMPARE(peer.ReceivedWithCode(P1_UI_SETUP).size(), 5); // status 0 for the form: asked again
    QCOMPARE(client.setupStatus(1), quint8(0));
    peer.Inject(BuildPacket(2, 52, 0, QByteArray::fromHex("0900")));

    // Errors up to their zero byte; short, unknown and undecodable packets only logged.
    peer.Inject(BuildPacket(3, 60, 0, QByteArray::fromHex("05000000") + QByteArray("bad\0rest", 8)));
    peer.Inject(QByteArray::fromHex("0b00"));
    peer.Inject(BuildPacket(99, 61, 0, "zz"));
    peer.Inject(BuildPacket(4, 62, 0, QByteArray::fromHex("05")));
    peer.Inject(BuildPacket(0x801E, 63, 0, QByteArray::fromHex("00aabbcc")));
    // This is the last packet injected, and its log line is the one waited for below. Packets are
    // handled in the order they arrive, so the lines of the earlier ones can then be checked
    // without waiting.
    peer.Inject(BuildPacket(5, 64, 0, QByteArray::fromHex("02")));
    QVERIFY(errors.wait(3000));
    QCOMPARE(errors.at(0).at(0).toUInt(), 60u);
    QCOMPARE(errors.at(0).at(1).toUInt(), 5u);
    QCOMPARE(errors.at(0).at(2).toString(), QString("bad"));
    QStringList lines;
    QTRY_VERIFY([&] {
        lines.clear();
        for (const auto& args : log)
            lines << args.at(1).toString();
        return lines.contains("OPIND: [CID=64, ind=2]");
    }());
    QVERIFY(lines.contains("ERROR: Wrong P1 packet received with length 2"));
    QVERIFY(lines.contains("ERROR: Unknown P1 packet received [code=99, CID=61, MID=0, len=2]"));
    QVERIFY(lines.contains("ERROR: packet decoding failed [code=4, CID=62, MID=0, len=1]"));
    // The body has four bytes but the log says 3: the leading selector byte 00 is not counted.
    QVERIFY(lines.contains("TOLVAN_SESLIST [len=3]"));
    QVERIFY(lines.contains("Receiving config: frame 1 of 2, totalsize 6 bytes"));
    QVERIFY(lines.contains("Setup changed, type=9, status=0"));
}

void TestP1Client::closedBeforeFirstPingIsDialledAgain()
{
    P1ScriptedPeer peer;
    QVERIFY(peer.Listen());
    P1Client client(nullptr, peer.Address());
    QSignalSpy state(&client, &P1Client::connectionStateChanged);
    QSignalSpy lost(&client, &P1Client::netDisconnected);
    client.start(true);
    QVERIFY(state.wait(5000));
    peer.DropClients();
    QVERIFY(lost.wait(5000));
    // Here no PING ever armed the timer, so the loss of the connection must arm it. Without that,
    // a server that accepts and closes at once would never be dialled again. The redial comes
    // after 10 s, which the 13 s limit below allows for.
    QVERIFY(client.timerArmed());
    QTRY_COMPARE_WITH_TIMEOUT(peer.Connections(), 2, TestSupport::ScaledMs(13000));
    QTRY_VERIFY(client.isConnected());
}

// Runs against the real server and covers two ways a setup reaches the client: the form that is
// downloaded after the server's first PING, and a new one pushed by a TerminalUpdater while this
// client is connected.
void TestP1Client::realServerSessionAndSetupStatus()
{
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    // The form must be in place before the server starts, since the client asks for it as soon as
    // the server's first PING arrives.
    QVERIFY(server.WriteFile("uiConfiguration.ui", QByteArray(70000, 'f')));
    QVERIFY2(server.Start("[Channel.2147483647]\nConnection=FILE.2147483647\n[FILE.2147483647]\nCapacity=10\n"),
             qPrintable(server.Error()));
    P1Client client(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QSignalSpy required(&client, &P1Client::guireloadrequired);
    QSignalSpy sessions(&client, &P1Client::p1SessionStatus);
    QSignalSpy errors(&client, &P1Client::p1Error);
    client.start();
    // The server's PING asks for the panel form: downloaded, acknowledged frame by frame, dropped.
    QVERIFY(required.wait(30000));
    QVERIFY(client.timerArmed());
    client.activateChannel(client.nextCmdID(), 0, 2147483647u, "diag", "", 0, 0, 0, QByteArray());
    // Waiting for a session or an error, whichever comes first, lets a refused channel fail at
    // once with the server's own text instead of running into the time limit.
    QTRY_VERIFY_WITH_TIMEOUT(!sessions.isEmpty() || !errors.isEmpty(), TestSupport::ScaledMs(5000));
    QVERIFY2(!sessions.isEmpty(), errors.isEmpty() ? "" : qPrintable(errors.first().at(2).toString()));
    const auto rec = sessions.first().at(1).value<P1StatusChannel>();
    QCOMPARE(rec.channel, 2147483647u);
    QVERIFY(rec.session != 0);

    // A panel form pushed over the control link waits for this client's approval: status 1.
    QTemporaryDir dir;
    QFile form(dir.filePath("form.ui"));
    const QByteArray panel =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><widget class=\"QWidget\" name=\"panel\"/></ui>\n";
    QVERIFY(form.open(QIODevice::WriteOnly) && form.write(panel) == panel.size());
    // The form is closed, and so written out to disk, before the updater is told to send it by
    // name.
    form.close();
    TerminalUpdater updater(QStringLiteral("127.0.0.1:%1").arg(server.P1Port()), nullptr);
    QSignalSpy connected(&updater, &TerminalUpdater::onTerminalConnected);
    updater.Activate();
    QVERIFY(connected.wait(5000));
    updater.StartFileTransfer(12, 1, form.fileName(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(client.setupStatus(1), quint8(1), TestSupport::ScaledMs(5000));
}

// Each row stores a finished text, so the records can be changed and used again for the next row.
// Fields set earlier therefore stay in force further down: the last address row, for example,
// still has the texts set at the top. Moving a row can change what it prints.
void TestP1Client::statusLogTexts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ok") << P1StatusLog::Error(5, 0, "fine") << "< P1OK: cmd=5 errorcode=0 msg='fine'";
    QTest::newRow("error") << P1StatusLog::Error(6, 2, "no") << "< P1Error: cmd=6 errorcode=2 msg='no'";
    P1StatusAddress address;
    address.address = "1001";
    address.status = 11;
    // The explicit length keeps the zero byte in the text; the log must stop there and show "s".
    // Status 11 has no name and appears as the number in brackets only, while 0 and 9 in later
    // rows appear as Ready(0) and Alarm(9).
    address.texts = {{"n", "t", QByteArray("s\0x", 3), "c"}};
    QTest::newRow("address status out of table")
        << P1StatusLog::AddressStatus(7, address) << "< P1AddressStatus: c=7, adr=1001, st=(11), note=n, tuple=t, stat=s, cid=c";
    address.status = 0;
    // Taking the third comma-separated field leaves its leading space in place, so the expected
    // text begins with one.
    QTest::newRow("address status") << P1StatusLog::AddressStatus(7, address).section(',', 2, 2) << " st=Ready(0)";
    P1MSGNetworkStatus net;
    net.hwAddress = "AA:BB";
    net.name = "eth0";
    net.flags = 3;
    QTest::newRow("network") << P1StatusLog::NetworkStatus(1, net) << "< P1NetworkStatus: c=1, name='eth0', mac=AA:BB, flags=3";
    P1MSGGuiStatusIndicator gui;
    gui.kind = 2;
    gui.text = "desc";
    gui.text2 = "ref";
    QTest::newRow("gui") << P1StatusLog::GuiStatus(2, gui) << "< P1GuiStatus: c=2 status=2 refer=ref desc=desc";
    P1MSGDevCtlInfo dev;
    dev.device = "usb1";
    dev.event = 0;
    // The five bytes are printed in another order: the first is the status, the last the position,
    // and the three in the middle the colour, so 01 02 03 04 05 gives status=1, pos=5, rgb=2,3,4.
    dev.values = QByteArray::fromHex("0102030405");
    QTest::newRow("dev ptt") << P1StatusLog::DevCtlInfo(3, dev) << "< P1DevCtlInfo: c=3, devname=usb1, event=PTT, status=1, pos=5, rgb=2,3,4";
    dev.event = 9;
    QTest::newRow("dev unknown") << P1StatusLog::DevCtlInfo(3, dev) << "< P1DevCtlInfo: c=3, devname=usb1, event=9<unknown>";
    P1StatusChannel status;
    // The form decides how the line ends: 2 adds the mixer levels as m='...', 1 adds the listen
    // and talk lists, and 0 stops after cld. The sections counted from the end in the rows below
    // rely on this.
    status.form = 2;
    status.session = 12;
    status.channel = 3;
    status.mediaStatus = 2;
    status.sigStatus = 13;
    status.caller = "a";
    status.called = "b";
    QTest::newRow("session status, empty levels")
        << P1StatusLog::SessionStatus(4, status)
        << "< P1SessionStatus: c=4, s=12, ch=3, med=Up(2), sig=(13), me=, rc=0, mp=0, mode=0, clr=a, cld=b, m=''";
    // A record with its mode byte: mp says the mode is there, mode is that byte (not the codec list after it).
    P1StatusChannel withMode = status;
    withMode.hasMode = true;
    withMode.mode = 37;
    withMode.list1.fill(255);
    QTest::newRow("session status, with a mode")
        << P1StatusLog::SessionStatus(4, withMode)
        << "< P1SessionStatus: c=4, s=12, ch=3, med=Up(2), sig=(13), me=, rc=0, mp=1, mode=37, clr=a, cld=b, m=''";
    P1MuxEntry e1;
    e1.session = 5;
    e1.gain = 0.5f;
    // Two equal entries are both printed; the log does not merge repeats as sendMuxChannel1 does
    // when sending.
    status.mixer = {e1, e1};
    QTest::newRow("session status, levels") << P1StatusLog::SessionStatus(4, status).section(", ", -1) << "m='5:0.5,5:0.5'";
    status.form = 1;
    status.listen = {1, 2};
    QTest::newRow("session status, lists") << P1StatusLog::SessionStatus(4, status).section(", ", -2) << "listen='1,2', talk=''";
    // A peer's text that holds placeholders stays as sent and moves no later value.
    status.form = 0;
    status.me = "user%1";
    status.cause = 1;
    QTest::newRow("session status, placeholder in a text")
        << P1StatusLog::SessionStatus(4, status)
        << "< P1SessionStatus: c=4, s=12, ch=3, med=Up(2), sig=(13), me=user%1, rc=1, mp=0, mode=0, clr=a, cld=b";
    net.name = "eth%4";
    QTest::newRow("network, placeholder in a text")
        << P1StatusLog::NetworkStatus(1, net) << "< P1NetworkStatus: c=1, name='eth%4', mac=AA:BB, flags=3";
    P1InfoChannel file;
    file.session = 9;
    file.kind = 9;
    file.fileOperation = 1;
    file.fileName = "a%4%5.wav";
    // The size is shown twice, as given in milliseconds and multiplied by eight: 20 becomes
    // 20ms(160b).
    file.fileSize = 20;
    QTest::newRow("file, placeholder in a text")
        << P1StatusLog::SessionInfo(8, file) << "< P1SessionInfo: c=8, s=9, code=FILE_INFO, fop=1, fname=a%4%5.wav, fsize=20ms(160b)";
    P1InfoChannel info;
    info.session = 9;
    info.kind = 13;
    QTest::newRow("button without colour") << P1StatusLog::SessionInfo(8, info) << "< P1SessionInfo: c=8, s=9, code=BUTTON_STATUS, id=0, flags=0, rgb=-";
    // Until this is set the colour prints as "-", which keeps it apart from black. Green was never
    // set and stays 0, so 255, 0, 10 gives #ff000a.
    info.colourPresent = true;
    info.r = 255;
    info.b = 10;
    QTest::newRow("button colour") << P1StatusLog::SessionInfo(8, info).section('=', -1) << "#ff000a";
    info.kind = 11;
    QTest::newRow("empty button set") << P1StatusLog::SessionInfo(8, info) << "< P1SessionInfo: c=8, s=9, code=BUTTON_SET_INFO, info=";
    info.kind = 22;
    // An empty text means that there is no line to log for this kind.
    QTest::newRow("pcm voice not logged") << P1StatusLog::SessionInfo(8, info) << "";
    info.kind = 24;
    QTest::newRow("unknown info") << P1StatusLog::SessionInfo(8, info) << "< P1SessionInfo: c=8, s=9, code=24<unknown>";
    info.kind = 2;
    info.ch = 4;
    info.frq = 118.5f;
    QTest::newRow("radio info") << P1StatusLog::SessionInfo(8, info)
                                << "< P1SessionInfo: c=8, s=9, code=RADIO_INFO, radio_chan=4, radio_freq=118.500, sqlmode=0, rtemode=0";
    // Six significant digits, exponent notation below 1e-4 and from 1e6 on.
    info.kind = 3;
    info.q = 0.00001f;
    QTest::newRow("quality, small") << P1StatusLog::SessionInfo(8, info).section(", ", -1) << "radio_qual=1e-05";
    info.q = 0.25f;
    QTest::newRow("quality") << P1StatusLog::SessionInfo(8, info).section(", ", -1) << "radio_qual=0.25";
    info.kind = 6;
    info.plr = -12.5f;
    info.tlr = 1234567.0f;
    QTest::newRow("media power") << P1StatusLog::SessionInfo(8, info).section(", ", -2)
                                 << "player=-12.5dB, talker=1.23457e+06dB";
    info.kind = 11;
    // The entries are pairs of bytes, button number and value, and each printed pair ends with a
    // space, the last one included.
    info.buttonEntries = QByteArray::fromHex("01000201");
    QTest::newRow("button set") << P1StatusLog::SessionInfo(8, info).section(", ", -1) << "info=1:0 2:1 ";
    info.kind = 12;
    // An entry takes three bytes: the number 1, then 0x52 with the model 2 in its lower half and
    // the parameters 5 in its upper half, then the capabilities 7.
    info.encoderEntries = QByteArray::fromHex("015207");
    QTest::newRow("encoder set") << P1StatusLog::SessionInfo(8, info).section(", ", -1)
                                 << "info={1: model=2 params=5 caps=7} ";
    info.kind = 14;
    info.encoderStatus = {{0x35, 10, 20, 30}};
    QTest::newRow("encoder status, values b1 b3 b2") << P1StatusLog::SessionInfo(8, info).section(", ", -3)
                                                     << "id=3, prm=5, val=10-30-20";
    info.kind = 18;
    // Of 0x35 only the upper half, the id 3, is printed for a click.
    info.encoderClick = 0x35;
    QTest::newRow("encoder click") << P1StatusLog::SessionInfo(8, info).section(", ", -1) << "id=3";
    info.kind = 20;
    info.vad = 2;
    QTest::newRow("vad") << P1StatusLog::SessionInfo(8, info).section(", ", -1) << "f=2 rx=off tx=on";
    info.kind = 23;
    info.tolvanId = 7;
    info.tolvanProtocolPresent = true;
    info.tolvanProtocol = 0;
    info.tolvanPort = 22002;
    // Spaces and tabs at the ends are removed and those in the middle become one space, so the
    // reference prints as "a b".
    info.tolvanRef = "  a \t b ";
    QTest::newRow("user message, P1") << P1StatusLog::SessionInfo(8, info).section(", ", -1)
                                      << "id=7 prot=y pid=P1 port=22002 ref=a b";
    // The value 0 reads as P1 only if the protocol field was there; without it the bare number is
    // printed. The values 1 and 5 below show that ACP is named even without the field, and that a
    // number with no name stays a number.
    info.tolvanProtocolPresent = false;
    QTest::newRow("user message, no protocol") << P1StatusLog::SessionInfo(8, info).section(", ", -1)
                                               << "id=7 prot=n pid=0 port=22002 ref=a b";
    info.tolvanProtocol = 1;
    QTest::newRow("user message, ACP") << P1StatusLog::SessionInfo(8, info).section(", ", -1)
                                       << "id=7 prot=n pid=ACP port=22002 ref=a b";
    info.tolvanProtocol = 5;
    QTest::newRow("user message, other peer") << P1StatusLog::SessionInfo(8, info).section(", ", -1)
                                              << "id=7 prot=n pid=5 port=22002 ref=a b";
    address.status = 9;
    QTest::newRow("address status alarm") << P1StatusLog::AddressStatus(7, address).section(',', 2, 2) << " st=Alarm(9)";
}

void TestP1Client::statusLogTexts()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(line, expected);
}

// Creating a manager is enough to prepare its configuration; no server is started here. That is
// why this test needs neither port 37004 nor a namespace of its own.
void TestP1Client::managerConfigurationOnTheHost()
{
    QTemporaryDir program;
    const QString serverDir = program.filePath("server");
    QVERIFY(QDir().mkpath(serverDir));
    // A configuration with a SIP point stays as it is, marker files untouched.
    const QByteArray own = "[SIP.5]\nCapacity=1\n\n[SIP.3]\nCapacity=2\n";
    QFile conf(serverDir + "/zqv-terminal-server.conf");
    QVERIFY(conf.open(QIODevice::WriteOnly) && conf.write(own) == own.size());
    conf.close();
    {
        P1Manager manager(nullptr, program.path());
        QCOMPARE(readFile(manager.confPath()), own);
        QVERIFY(!QFile::exists(serverDir + "/zqv-terminal-server-disable.p7"));
        // The result is 3 although [SIP.5] stands first in the file.
        QCOMPARE(manager.channel(), 3);
    }
    // Only SIP.0: generated anew.
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate) && conf.write("[SIP.0]\nA=1\n") > 0);
    conf.close();
    P1Manager manager(nullptr, program.path());
    QCOMPARE(readFile(manager.confPath()), templateFor(P1Manager::localPrivateAddress().toLatin1(), program.path()));
    // The marker file appears only together with a newly generated configuration; the first
    // manager, which kept the existing one, did not create it.
    QVERIFY(QFile::exists(serverDir + "/zqv-terminal-server-disable.p7"));
    QCOMPARE(readFile(serverDir + "/uiConfiguration.ui"), QByteArray());
    QCOMPARE(readFile(serverDir + "/voices/gen"), readFile(":/files/gen"));
    QCOMPARE(manager.channel(), 1);
    QCOMPARE(manager.channelAudioDevice(10), QString("PnP"));
    QCOMPARE(manager.channelAudioDevice(11), QString());
    // The device is stored under a longer name, "~audio-speaker~Speaker_#1", as both the output
    // device and the location, and channel 11 is pointed at the section AUDIO.11. Reading it back
    // through channelAudioDevice returns the short name again.
    manager.setChannelAudioDevice(11, "Speaker", false);
    QSettings settings(manager.confPath(), QSettings::IniFormat);
    QCOMPARE(settings.value("Channel.11/Connection").toString(), QString("AUDIO.11"));
    QCOMPARE(settings.value("AUDIO.11/OutDevice").toString(), QString("~audio-speaker~Speaker_#1"));
    QCOMPARE(settings.value("AUDIO.11/Location").toString(), QString("~audio-speaker~Speaker_#1"));
    QCOMPARE(manager.channelAudioDevice(11), QString("Speaker"));
    // Unregistering when nothing runs changes nothing.
    QVERIFY(manager.removeClient(this));
    QVERIFY(!manager.serverRunning());
}

// A server that writes much to its console: this program neither holds it in memory nor
// stops the server writing. Twice, across a restart.
void TestP1Client::managerKeepsNoServerOutput()
{
    QTemporaryDir program;
    const QString serverDir = program.filePath("server");
    QVERIFY(QDir().mkpath(serverDir));
    const int megabytes = 64;
    {
        QFile script(serverDir + "/zqv-terminal-server");
        QVERIFY(script.open(QIODevice::WriteOnly));
        // A shell script takes the server's place: it writes half the amount to standard output
        // and half to standard error, then appends a line to the file "written". If nobody emptied
        // or discarded the output, a full pipe would block it before that line. The exec replaces
        // the shell with sleep, so a signal to the started process ends it directly and leaves no
        // child behind.
        script.write(QStringLiteral("#!/bin/sh\nhead -c %1M /dev/zero | tr '\\0' o\nhead -c %1M /dev/zero | tr '\\0' e >&2\n"
                                    "echo >>written\nexec sleep 600\n")
                         .arg(megabytes / 2)
                         .toUtf8());
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    P1Manager manager(nullptr, program.path());
    QSignalSpy finished(&manager, &P1Manager::serverFinished);
    // Memory is measured before the server starts, so the growth covers both runs of it.
    const qint64 before = ResidentKiB(QCoreApplication::applicationPid());
    QVERIFY(before > 0);
    QObject panel;
    QVERIFY(manager.addClient(&panel));
    for (int round = 1; round <= 2; ++round) {
        // The script appends, so the file holds one line after the first start and two after the
        // restart.
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(serverDir + "/written").count('\n') == round,
                                  qPrintable(QStringLiteral("round %1: the server did not get its output out").arg(round)),
                                  TestSupport::ScaledMs(30000));
        const qint64 grown = ResidentKiB(QCoreApplication::applicationPid()) - before;
        // Each stream carries 32 MiB, so holding even one of them in full would exceed the limit
        // of 16 MiB, which still leaves room for ordinary growth.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("round %1: %2 MiB of the server's %3 MiB held")
                                                    .arg(round)
                                                    .arg(grown / 1024)
                                                    .arg(megabytes)));
        if (round == 1) {
            manager.restartServer();
            QVERIFY(finished.wait(TestSupport::ScaledMs(10000)));
        }
    }
    QVERIFY(manager.removeClient(&panel));
    // Removing the last client only begins the stop; the process ends later, so its end has to be
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!manager.serverRunning(), TestSupport::ScaledMs(10000));
}

void TestP1Client::managerInNamespace_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("private address") << "private";
    QTest::newRow("bare namespace") << "bare";
}

void TestP1Client::managerInNamespace()
{
    QFETCH(QString, mode);
    if (!haveServer())
        QSKIP("zqv-terminal-server is not built");
    // Starts this same program again with the variable set to the mode, so that main runs the
    // inside tests there. A skip in the child is passed on as a skip with its reason and not as a
    // pass.
    const auto run = NamespaceTestSupport::RunSelfInNamespace({QStringLiteral("-rn")}, InsideVariable, mode, 170000);
    if (run.outcome == NamespaceTestSupport::ChildRun::Skipped)
        QSKIP(qPrintable(run.message));
    QVERIFY2(run.outcome == NamespaceTestSupport::ChildRun::Passed, qPrintable(run.message));
}

// Runs inside "unshare -rn": loopback up, and in the "private" mode a dummy interface with a
// private address.
class TestP1ManagerInside : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serverLifecycle();
    void diallingEndsAfterItsWindow();
    void watchedInterfaceReachesTheControlClient();

private:
    // Either "private" or "bare", taken from the environment. In the bare mode only the generated
    // configuration is checked, because the other tests return early or do not depend on the
    // address.
    QString m_mode;
};

void TestP1ManagerInside::initTestCase()
{
    m_mode = qEnvironmentVariable(InsideVariable);
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    // The loopback interface of a new network namespace is down, and until it is up nothing can
    // connect to 127.0.0.1.
    QVERIFY(run({"link", "set", "lo", "up"}));
    if (m_mode == "private") {
        // A dummy interface where the kernel has them, else one end of a veth pair.
        if (!run({"link", "add", "zedi0", "type", "dummy"})) {
            if (!run({"link", "add", "zedi0", "type", "veth", "peer", "name", "zedi1"}))
                QSKIP("neither dummy nor veth interfaces in this namespace");
            // One end of a veth pair has a carrier only while its peer is up.
            QVERIFY(run({"link", "set", "zedi1", "up"}));
        }
        QVERIFY(run({"addr", "add", QString(PrivateAddress) + "/24", "dev", "zedi0"}));
        QVERIFY(run({"link", "set", "zedi0", "up"}));
        // The manager takes the first private address it finds: the case needs it to be seen.
        QTRY_VERIFY2(P1Manager::localPrivateAddress() == QLatin1String(PrivateAddress),
                     qPrintable(QStringLiteral("private address seen: \"%1\"").arg(P1Manager::localPrivateAddress())));
    }
}

void TestP1ManagerInside::serverLifecycle()
{
    QTemporaryDir program;
    const QString serverDir = program.filePath("server");
    QVERIFY(QDir().mkpath(serverDir));
    // The copy in the temporary folder gives the server a path of its own, so processesOf counts
    // this test's server and not another one on the machine.
    QVERIFY(PlaceProgram(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY), serverDir + "/zqv-terminal-server"));

    P1Manager manager(nullptr, program.path());
    const QByteArray address = m_mode == "private" ? QByteArray(PrivateAddress) : QByteArray();
    // Line by line: a difference shows as the line that differs.
    QCOMPARE(readFile(manager.confPath()).split('\n'), templateFor(address, program.path()).split('\n'));
    if (address.isEmpty())
        QVERIFY(readFile(manager.confPath()).contains("\nMediaAddress=\n") && readFile(manager.confPath()).contains("ReceiverAddress=:5064\n"));
    if (m_mode != "private")
        return; // the server needs a media address to bring its SIP point up
    // Channel 11 has no device in the generated configuration. It gets one before the server
    // starts, because it is activated along with channel 10 below.
    manager.setChannelAudioDevice(11, "PnP", false);
    QSignalSpy log(&manager, &P1Manager::logMsg);
    QSignalSpy finished(&manager, &P1Manager::serverFinished);
    manager.createClient();
    QObject first;
    QObject second;
    QVERIFY(manager.addClient(&first));
    // Registering the same object twice counts once: at the end a single removal of it, followed
    // by one of the second object, stops the server.
    QVERIFY(manager.addClient(&first));
    QVERIFY(manager.addClient(&second));
    // The client outlives a restart of the server: the same object is used after it, and so are
    // the spies attached here.
    P1Client* client = manager.client();
    QVERIFY(client);
    QSignalSpy sessions(client, &P1Client::p1SessionStatus);
    QSignalSpy errors(client, &P1Client::p1Error);
    // The sanitized server takes seconds to listen; the manager dials it until it does, so the
    // link comes right after the port opens, not at the client's next 10 s redial.
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs),
             "the local server never opened its P1 port");
    QElapsedTimer sinceListening;
    sinceListening.start();
    QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), CguiTest::ClientDialMs);
    QVERIFY2(sinceListening.elapsed() < LinkAfterListeningMs,
             qPrintable(QStringLiteral("linked %1 ms after the port opened").arg(sinceListening.elapsed())));
    QTRY_VERIFY(!manager.dialling());
    QCOMPARE(processesOf(serverDir + "/zqv-terminal-server"), 1);
    // A test server of this desk alone: its P1 port is not open on the network address.
    QTcpSocket fromNetwork;
    fromNetwork.connectToHost(QHostAddress(QString(PrivateAddress)), 37004);
    QVERIFY(!fromNetwork.waitForConnected(3000));
    QCOMPARE(fromNetwork.error(), QAbstractSocket::ConnectionRefusedError);
    for (uint channel : {10u, 11u, 2147483647u})
        client->activateChannel(client->nextCmdID(), 0, channel, "diag", "", 0, 0, 0, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(sessions.size() + errors.size() >= 3, TestSupport::ScaledMs(10000));
    // Answers are gathered by channel, so the order in which the server replies does not matter.
    QSet<uint> accepted;
    for (const auto& args : sessions)
        accepted << args.at(1).value<P1StatusChannel>().channel;
    QVERIFY2(accepted.contains(10) && accepted.contains(11) && accepted.contains(2147483647u),
             qPrintable(errors.isEmpty() ? QString("missing sessions") : errors.first().at(2).toString()));

    // A restart lets the old server finish its orderly stop (over a second) before the new one
    // takes the ports; the client finds the new one.
    QSignalSpy state(client, &P1Client::connectionStateChanged);
    manager.restartServer();
    QVERIFY(finished.wait(12000));
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs),
             "the restarted server never opened its P1 port");
    sinceListening.start();
    QTRY_VERIFY_WITH_TIMEOUT(state.contains({QVariant(true)}), CguiTest::ClientDialMs);
    QVERIFY2(sinceListening.elapsed() < LinkAfterListeningMs,
             qPrintable(QStringLiteral("after the restart, linked %1 ms after the port opened").arg(sinceListening.elapsed())));
    // Sessions reported by the old server must not count as an answer from the new one.
    sessions.clear();
    client->activateChannel(client->nextCmdID(), 0, 2147483647u, "diag", "", 0, 0, 0, QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!sessions.isEmpty(), TestSupport::ScaledMs(10000));

    // False means that another client is still registered, and the server must then keep running.
    QVERIFY(!manager.removeClient(&first));
    QVERIFY(manager.serverRunning());
    QVERIFY(manager.removeClient(&second));
    // Exit code 0 is the server's orderly stop ("SYSTEM STOPPED with code 0"); a kill is not.
    QVERIFY(finished.wait(12000));
    QCOMPARE(finished.last().at(0).toInt(), 0);
    QVERIFY(!manager.serverRunning());
    QCOMPARE(processesOf(serverDir + "/zqv-terminal-server"), 0);
    QStringList lines;
    for (const auto& args : log)
        lines << args.at(0).toString();
    QVERIFY(lines.contains("Creating P1 client"));
    QVERIFY(lines.contains("Stopping P1 client"));

    // A program killed while its server runs takes the server with it: the demo stops the control
    // GUI with SIGTERM, and neither that, a crash nor SIGKILL runs the manager's destructor.
    // Twice: the second program's server starts on the ports the first one's left.
    for (int round = 1; round <= 2; ++round) {
        // The holder is this program again, with the variable set to "holder" and the folder
        // passed in a second variable; it uses the configuration and the server already placed
        // there. No server process is left at the start of a round, so the listener found below is
        // the holder's.
        QProcess holder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(InsideVariable), QStringLiteral("holder"));
        environment.insert(QStringLiteral("ZEDI_P1MANAGER_DIR"), program.path());
        holder.setProcessEnvironment(environment);
        holder.setProcessChannelMode(QProcess::ForwardedChannels);
        holder.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(holder.waitForStarted(TestSupport::ScaledMs(10000)));
        // A survivor fails the round and is ended here, so that it does not outlive the test.
        auto endSurvivors = qScopeGuard([&] {
            for (pid_t pid : processIdsOf(serverDir + "/zqv-terminal-server"))
                ::kill(pid, SIGKILL);
        });
        QVERIFY2(CguiTest::waitForLocalListener(CguiTest::LocalServerPort, CguiTest::LocalServerStartMs),
                 "the holder's server never opened its P1 port");
        QCOMPARE(processesOf(serverDir + "/zqv-terminal-server"), 1);
        ::kill(pid_t(holder.processId()), round == 1 ? SIGKILL : SIGTERM);
        QVERIFY(holder.waitForFinished(TestSupport::ScaledMs(10000)));
        // Its orderly stop takes over a second on SIGINT.
        QTRY_VERIFY2_WITH_TIMEOUT(processesOf(serverDir + "/zqv-terminal-server") == 0,
                                  qPrintable(QStringLiteral("round %1: the server outlived its program").arg(round)),
                                  TestSupport::ScaledMs(30000));
    }
}

// A server that never listens: the manager dials it only for its window, then leaves it to the
// client's own 10 s redial; a restart dials again. Twice.
void TestP1ManagerInside::diallingEndsAfterItsWindow()
{
    QTemporaryDir program;
    const QString serverDir = program.filePath("server");
    QVERIFY(QDir().mkpath(serverDir));
    {
        QFile script(serverDir + "/zqv-terminal-server");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    P1Manager manager(nullptr, program.path());
    // The window must be set before addClient starts the server. At 1500 ms it ends well within
    // the 5 s that QTRY_VERIFY2 waits by default.
    manager.setStartDialWindow(1500);
    QSignalSpy finished(&manager, &P1Manager::serverFinished);
    manager.createClient();
    QObject panel;
    QVERIFY(manager.addClient(&panel));
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(manager.dialling(), qPrintable(QStringLiteral("round %1: not dialling after the start").arg(round)));
        QTRY_VERIFY2(!manager.dialling(), qPrintable(QStringLiteral("round %1: still dialling").arg(round)));
        QVERIFY(!manager.client()->isConnected());
        // When the window closes the client must still have its own timer armed; otherwise a
        // server that comes up late would never be reached.
        QVERIFY2(manager.client()->timerArmed(), qPrintable(QStringLiteral("round %1: no redial left").arg(round)));
        if (round == 1) {
            manager.restartServer();
            // The restart is complete only when the old process has ended and dialling has begun
            // again, so both are waited for before the next round checks dialling().
            QTRY_VERIFY(finished.size() == 1 && manager.dialling());
        }
    }
    QVERIFY(manager.removeClient(&panel));
    QTRY_VERIFY(!manager.serverRunning());
}

// An interface the real terminal server watches, as the control GUI's client hears it: with its
// address and flags when the client registers and whenever they change; an interface that
// vanishes is told only to GUIs (its address zero), and its return with its new address to both.
// Gone and back, twice.
void TestP1ManagerInside::watchedInterfaceReachesTheControlClient()
{
    if (m_mode != "private")
        return; // the namespace of the private address runs it, once
    auto run = [](const QStringList& args) { return QProcess::execute("ip", args) == 0; };
    const auto create = [&](const QString& mac) {
        if (!run({"link", "add", "zedi2", "address", mac, "type", "dummy"})
            && !run({"link", "add", "zedi2", "address", mac, "type", "veth", "peer", "name", "zedi3"}))
            return false;
        return true;
    };
    if (!create("02:00:00:00:00:21"))
        QSKIP("neither dummy nor veth interfaces in this namespace");
    // The record carries the flags in one byte, so only the lowest byte is compared. They are read
    // anew at each check, because a recreated interface need not have the flags of the earlier
    // one.
    const auto flagsNow = [] { return int(QNetworkInterface::interfaceFromName("zedi2").flags()) & 0xFF; };

    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetNetworkInterfaces("zedi2");
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    CP1ControlClient control(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QStringList heard; // the control client's records: "mac|name|flags"
    connect(&control, &CP1ControlClient::onRemoteNetworkStatus, this,
            [&](QString mac, QString name, uchar flags) { heard << QStringLiteral("%1|%2|%3").arg(mac, name).arg(flags); });
    P1Client gui(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.P1Port()));
    QStringList guiHeard;
    connect(&gui, &P1Client::p1NetworkStatus, this, [&](uint, P1MSGNetworkStatus rec) {
        guiHeard << QStringLiteral("%1|%2|%3").arg(QString::fromUtf8(rec.hwAddress), QString::fromUtf8(rec.name)).arg(rec.flags);
    });
    QSignalSpy connected(&control, &CP1ControlClient::onTerminalConnected);
    control.Start();
    QVERIFY(connected.wait(TestSupport::ScaledMs(5000)));
    gui.start(false);
    // The next record each side hears, after `from`.
    const auto next = [](const QStringList& list, int from) {
        QTest::qWaitFor([&] { return list.size() > from; }, TestSupport::ScaledMs(15000));
        return list.size() > from ? list.at(from) : QString();
    };
    const auto entry = [](const QString& mac, int flags) { return QStringLiteral("%1|zedi2|%2").arg(mac).arg(flags); };
    QCOMPARE(next(heard, 0), entry("02:00:00:00:00:21", flagsNow()));
    // The GUI first hears a record without address or name, and only then the interface; the
    // control client hears the interface as its first record.
    QCOMPARE(next(guiHeard, 0), QStringLiteral("||0"));
    QCOMPARE(next(guiHeard, 1), entry("02:00:00:00:00:21", flagsNow()));

    for (int round = 1; round <= 2; ++round) {
        // Gone: the GUI hears it absent, the control client nothing.
        const int c = heard.size();
        const int g = guiHeard.size();
        // Deleting one end of a veth pair removes the other as well, so create can use both names
        // again.
        QVERIFY(run({"link", "del", "zedi2"}));
        QCOMPARE(next(guiHeard, g), QStringLiteral("00:00:00:00:00:00|zedi2|0"));
        // Back with another address: both hear it.
        const QString newMac = QStringLiteral("02:00:00:00:00:2%1").arg(round + 1);
        QVERIFY(create(newMac));
        QCOMPARE(next(heard, c), entry(newMac, flagsNow()));
        QCOMPARE(next(guiHeard, g + 1), entry(newMac, flagsNow()));
    }
    QCOMPARE(heard.filter("00:00:00:00:00:00"), QStringList());
    control.Stop();
    gui.stop();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    // This is only tidying up, so its result is not checked.
    run({"link", "del", "zedi2"});
}

ZEDI_TEST_OWN_MAIN(tst_p1manager)
{
    // The application object comes before the choice of role, because each role needs it for
    // sockets, processes, timers or the event loop.
    QCoreApplication app(argc, argv);
    // This test must come before the more general one below: the variable is set for the holder
    // too, and it would otherwise run the inside tests.
    if (qEnvironmentVariable(InsideVariable) == QLatin1String("holder")) {
        // A program that keeps the local server running for a panel until it is ended.
        P1Manager manager(nullptr, qEnvironmentVariable("ZEDI_P1MANAGER_DIR"));
        QObject panel;
        // The registration starts the server, and the event loop keeps manager and panel alive
        // until a signal ends the process.
        manager.addClient(&panel);
        return app.exec();
    }
    if (qEnvironmentVariableIsSet(InsideVariable)) {
        TestP1ManagerInside inside;
        return QTest::qExec(&inside, argc, argv);
    }
    TestP1Client outside;
    return QTest::qExec(&outside, argc, argv);
}

#include "tst_p1manager.moc"

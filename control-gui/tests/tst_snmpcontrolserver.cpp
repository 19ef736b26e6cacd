// The local SNMP responder over real UDP on 127.0.0.1 and its status traps into private snmptrapd
// daemons.
#include "appstate.h"
#include "cguitestsupport.h"
#include "protocols/p1/p1buildversion.h"
#include "snmpcontrolserver.h"
#include "snmptrap/snmptrapsender.h"
#include "testsupport/eventwait.h"
#include "testsupport/snmpfixtures.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"

namespace {

// The two OIDs are neighbours in the order the responder walks: a getnext on the version lands on
// the user, and a getnext on the user ends the walk. The rows of requests_data() and the variable
// order checked in the traps both depend on this order.
const QString VersionOid = QStringLiteral(".1.3.6.1.4.1.120312.5.1.1.0");
const QString UserOid = QStringLiteral(".1.3.6.1.4.1.120312.5.1.2.0");
// Cyrillic on purpose: every reply and trap that carries the name has to be UTF-8, and a Latin
// name would pass with the wrong encoding too.
const QString UserName = QStringLiteral("Иван Петров");
// An unusual text, so that a search for it in the log lines of statusTraps() cannot match by
// chance.
const QString Community = QStringLiteral("vault-7-community");

// Takes argument 1 of each logmsg emission, the text. Argument 0 is the level, which requests()
// and startAndStop() check by themselves.
QStringList texts(const QSignalSpy& spy)
{
    QStringList result;
    for (const auto& args : spy)
        result << args.at(1).toString();
    return result;
}

} // namespace

// Each test builds its own server on a port found free at that moment, so the tests share no
// responder. What they do share is set once in initTestCase(): the settings paths, the trap
// community and the global user name.
class TestSnmpControlServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void versionText_data();
    void versionText();
    void buildVersion();
    void requests_data();
    void requests();
    void startAndStop();
    void receivers_data();
    void receivers();
    void statusTraps();
    void variableTypeLetters();
    void receiverWithoutAddressRefused();

private:
    // Belongs to the test object, not to one test, so the written settings stay in place from
    // initTestCase() to the last test.
    CguiTest::ScratchProgram m_program;
};

void TestSnmpControlServer::initTestCase()
{
    QVERIFY(m_program.isValid());
    m_program.useSettingsPaths();
    // The server gets the community from this key and from nowhere else in these tests. The trap
    // receivers are started with the same constant, so a trap counted in statusTraps() also shows
    // that the setting was read.
    m_program.writeConfig("control-gui.conf", "[SNMPControlServer]\nTrapCommunity=" + Community.toUtf8() + "\n");
    // The responder serves this global under UserOid and puts it into the status trap.
    currentUserName = UserName;
}

// The status byte holds two things: the low two bits choose the word and, above 7, the value
// shifted right by three follows as a number. 9 is 8 + 1, so word 1 with number 1 gives "beta1";
// 11 is 8 + 3 and gives "test1"; 2 stays below 8 and gives a plain "alpha".
void TestSnmpControlServer::versionText_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("is64bit");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QString>("text");
    QTest::newRow("release") << 0 << true << false << "3.2.0.80 (release)";
    QTest::newRow("alpha") << 2 << true << false << "3.2.0.80 (alpha)";
    QTest::newRow("status 9") << 9 << true << false << "3.2.0.80 (beta1)";
    QTest::newRow("status 11") << 11 << true << false << "3.2.0.80 (test1)";
    QTest::newRow("32-bit debug") << 0 << false << true << "3.2.0.80 (release) x86 debug";
}

void TestSnmpControlServer::versionText()
{
    QFETCH(int, status);
    QFETCH(bool, is64bit);
    QFETCH(bool, debug);
    QTEST(FormatVersionText(3, 2, 0, 80, quint8(status), is64bit, debug), "text");
}

void TestSnmpControlServer::buildVersion()
{
    // The resources of this build: its version, build number and status word.
    static const char* const words[] = {"release", "beta", "alpha", "test"};
    // Rebuilds the text from the build's own constants by the rule of versionText_data(): mask
    // with 3 for the word, shift by 3 for the number, and no number up to 7. A new version or
    // status therefore needs no edit here.
    QString expected = QStringLiteral(ZEDI_TEST_VERSION " (") + words[ZEDI_TEST_STATUS & 3]
                     + (ZEDI_TEST_STATUS > 7 ? QString::number(ZEDI_TEST_STATUS >> 3) : QString()) + ")";
#ifndef NDEBUG
    expected += " debug";
#endif
    QCOMPARE(buildVersionText(), expected);
}

// A request is "oid|operation" and a reply "oid|type|value". The operation column is the word
// expected in the log, which can differ from the word sent: anything but an exact lower-case "get"
// in these rows is handled as getnext.
void TestSnmpControlServer::requests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reply");
    const QString version = buildVersionText();
    const QString versionEntry = VersionOid + "|string|" + version;
    const QString userEntry = UserOid + "|string|" + UserName;
    QTest::newRow("get version") << (VersionOid + "|get").toUtf8() << "get" << versionEntry;
    QTest::newRow("get user") << (UserOid + "|get").toUtf8() << "get" << userEntry;
    // A get needs the full OID of a served value. An unknown leaf and a branch above the served
    // ones get the same answer, which does not even repeat the OID asked for.
    QTest::newRow("get unknown") << QByteArray(".1.3.6.1.4.1.120312.5.1.3.0|get") << "get" << "NONE||";
    QTest::newRow("get branch") << QByteArray(".1.3.6.1.4.1.120312.5|get") << "get" << "NONE||";
    // The length 6 is given explicitly because a QByteArray made from a plain C string would end
    // at the leading zero byte and the junk would never be sent.
    QTest::newRow("text ends at a zero byte") << (VersionOid + "|get").toUtf8() + QByteArray("\0|junk", 6) << "get" << versionEntry;
    QTest::newRow("no operation is getnext") << VersionOid.toUtf8() << "getnext" << userEntry;
    QTest::newRow("getnext version") << (VersionOid + "|getnext").toUtf8() << "getnext" << userEntry;
    QTest::newRow("upper-case GET is getnext") << (VersionOid + "|GET").toUtf8() << "getnext" << userEntry;
    QTest::newRow("getnext branch") << QByteArray(".1.3.6.1.4.1.120312.5|getnext") << "getnext" << versionEntry;
    QTest::newRow("getnext empty") << QByteArray("|getnext") << "getnext" << "|string|" + version;
    // The end of the walk is answered with the requested OID and an empty type and value, unlike
    // the "NONE||" of a failed get.
    QTest::newRow("end of the walk") << (UserOid + "|getnext").toUtf8() << "getnext" << UserOid + "||";
    // The prefix lacks the final ".0", and the one served OID beginning with it is the last. The
    // walk reports its end here instead of returning the user entry, although the branch above
    // both OIDs does lead to the version entry.
    QTest::newRow("only the last starts with it") << QByteArray(".1.3.6.1.4.1.120312.5.1.2|getnext") << "getnext"
                                                  << ".1.3.6.1.4.1.120312.5.1.2||";
    QTest::newRow("getnext outside") << QByteArray(".1.3.6.1.2.1|getnext") << "getnext" << ".1.3.6.1.2.1||";
}

void TestSnmpControlServer::requests()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, operation);
    QFETCH(QString, reply);
    if (reply.startsWith("|string|"))
        reply.prepend(VersionOid); // an empty OID walks to the first served one

    const quint16 port = SnmpTestSupport::FreeUdpPort();
    SNMPControlServer server;
    QSignalSpy log(&server, &SNMPControlServer::logmsg);
    QVERIFY(server.start(port));
    QUdpSocket client;
    // Port 0 lets the system choose a free one. The client has to be bound before it sends, since
    // the reply comes back to the address and port the request left from.
    QVERIFY(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QCOMPARE(client.writeDatagram(request, QHostAddress::LocalHost, port), qint64(request.size()));
    // The server object lives in this same thread, so waiting has to keep the event loop turning;
    // a blocking wait would leave the request unread.
    QTRY_VERIFY(client.hasPendingDatagrams());
    QByteArray answer(int(client.pendingDatagramSize()), '\0');
    client.readDatagram(answer.data(), answer.size());
    // UTF-8 carries the Cyrillic user name.
    QCOMPARE(answer, reply.toUtf8());
    // The OID as the log should show it: the request cut at its first zero byte, or whole without
    // one, then the part before the first "|". For the row with junk this gives the bare version
    // OID.
    const QString requested = QString::fromUtf8(request.left(request.indexOf('\0') >= 0 ? request.indexOf('\0') : request.size()))
                                  .section('|', 0, 0);
    // Answered requests are logged with level 2, while the start lines checked in startAndStop()
    // have level 0.
    QCOMPARE(log.last().at(0).value<uchar>(), uchar(2));
    QCOMPARE(log.last().at(1).toString(), QString("%1 %2 -> %3").arg(operation, requested, reply));
}

void TestSnmpControlServer::startAndStop()
{
    const quint16 port = SnmpTestSupport::FreeUdpPort();
    SNMPControlServer server;
    QSignalSpy log(&server, &SNMPControlServer::logmsg);
    // Stopping a server that was never started does nothing and logs nothing.
    server.stop();
    QVERIFY(log.isEmpty());
    QVERIFY(server.start(port));
    QCOMPARE(texts(log), (QStringList {QString("starting on port %1....").arg(port), QString("starting on port %1....OK").arg(port)}));
    QCOMPARE(log.at(0).at(0).value<uchar>(), uchar(0));
    log.clear();
    // A restart stops first; a taken port shows in the log once, and the responder takes the
    // port when it comes free.
    QUdpSocket blocker;
    const quint16 taken = SnmpTestSupport::FreeUdpPort();
    QVERIFY(blocker.bind(QHostAddress::LocalHost, taken));
    // The start succeeds although the port is occupied: the server counts as running and keeps
    // trying to bind. The failure is visible in the log alone, as the ALARM line and the closing
    // "FAIL".
    QVERIFY(server.start(taken));
    const QStringList lines = texts(log);
    // Two lines for stopping the old responder, one for starting, one alarm and one result. A
    // second alarm from a repeated attempt inside start() would break this count.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.mid(0, 3), (QStringList {"stopping....", "stopping....OK", QString("starting on port %1....").arg(taken)}));
    QVERIFY2(lines.at(3).startsWith(QStringLiteral("ALARM: the SNMP responder cannot bind 127.0.0.1:%1").arg(taken)), qPrintable(lines.at(3)));
    QCOMPARE(lines.at(4), QString("starting on port %1....FAIL").arg(taken));
    QVERIFY(server.isRunning());
    blocker.close();
    // contains() on a string list compares whole entries, so the line has to match exactly. The
    // wait runs the event loop, which the new bind attempt needs.
    QVERIFY(QTest::qWaitFor([&] { return texts(log).contains(QStringLiteral("the SNMP responder bound to 127.0.0.1:%1").arg(taken)); },
                            TestSupport::EventWaitMs));
    log.clear();
    server.stop();
    QCOMPARE(texts(log), (QStringList {"stopping....", "stopping....OK"}));
    QVERIFY(!server.isRunning());
}

void TestSnmpControlServer::receivers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("receivers");
    // %1 and %2 become free ports of 127.0.0.1: the traps go nowhere, the list is what counts.
    QTest::newRow("quoted pair") << "\"127.0.0.1:%1,127.0.0.1:%2\"" << QStringList {"127.0.0.1:%1", "127.0.0.1:%2"};
    QTest::newRow("empty") << "" << QStringList {};
    // Splitting at the commas gives five parts, three of them empty and dropped. The blank before
    // the second address stays, since the parts are not trimmed.
    QTest::newRow("empty parts, no trimming") << ",127.0.0.1:%1,, 127.0.0.1:%2,"
                                              << QStringList {"127.0.0.1:%1", " 127.0.0.1:%2"};
}

void TestSnmpControlServer::receivers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, receivers);
    const quint16 a = SnmpTestSupport::FreeUdpPort();
    const quint16 b = SnmpTestSupport::FreeUdpPort();
    // The value is taken by copy, so the replacements leave the fetched text alone. The same
    // function fills the input and the expected list, which keeps both on the same two ports.
    auto ports = [a, b](QString value) {
        return value.replace("%1", QString::number(a)).replace("%2", QString::number(b));
    };
    for (QString& receiver : receivers)
        receiver = ports(receiver);
    SNMPControlServer server;
    QSignalSpy log(&server, &SNMPControlServer::logmsg);
    server.setTrapReceivers(ports(text));
    QCOMPARE(server.trapReceivers(), receivers);
    // Setting the receivers sends a status trap at once. It is logged once even for an empty list,
    // and the server need not have been started.
    QCOMPARE(texts(log), QStringList {"send trap STATUS"});
}

void TestSnmpControlServer::statusTraps()
{
    const QString missing = SnmpTestSupport::MissingPrograms();
    // The traps are received by the real net-snmp daemon. On a machine without the programs the
    // test is skipped instead of failing.
    if (!missing.isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + missing));
    SnmpTestSupport::TrapReceiver first(Community);
    SnmpTestSupport::TrapReceiver second(Community);
    QString error;
    QVERIFY2(first.start(&error), qPrintable(error));
    QVERIFY2(second.start(&error), qPrintable(error));

    SNMPControlServer server;
    QSignalSpy log(&server, &SNMPControlServer::logmsg);
    QVERIFY(server.start(SnmpTestSupport::FreeUdpPort()));
    server.setTrapReceivers("\"" + first.address() + "," + second.address() + "\"");
    for (const SnmpTestSupport::TrapReceiver* receiver : {&first, &second}) {
        // No sendStatusTrap() has been called yet: this first trap comes from setTrapReceivers()
        // itself.
        QVERIFY(receiver->waitForCount(1));
        const SnmpTestSupport::ReceivedTrap trap = receiver->traps().at(0);
        QCOMPARE(trap.trapOid, QString(".1.3.6.1.4.1.120312.5.10.1"));
        QCOMPARE(trap.oids(), (QStringList {VersionOid, UserOid}));
        QCOMPARE(trap.value(VersionOid), buildVersionText().toUtf8());
        QCOMPARE(trap.value(UserOid), UserName.toUtf8());
    }
    QFile raw(first.logPath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // This is the standard sysUpTime.0, which an SNMPv2 trap carries as its first variable. The
    // parsed trap's oids() lists the two own variables alone, so the uptime is looked for in the
    // daemon's raw log.
    QVERIFY(raw.readAll().contains(".1.3.6.1.2.1.1.3.0"));

    // The stopping trap carries empty values; traps still go out after a restart.
    server.sendStatusTrap(true);
    QVERIFY(first.waitForCount(2));
    QCOMPARE(first.traps().at(1).value(VersionOid), QByteArray());
    QCOMPARE(first.traps().at(1).value(UserOid), QByteArray());
    QCOMPARE(first.traps().at(1).oids(), (QStringList {VersionOid, UserOid}));
    server.stop();
    QVERIFY(server.start(SnmpTestSupport::FreeUdpPort()));
    server.sendStatusTrap(false);
    // Third trap for this receiver: one from setting the list, the stopping one and the one after
    // the restart. The restart itself sends none, or the log count of 3 below would not hold.
    QVERIFY(second.waitForCount(3));
    QCOMPARE(second.traps().at(2).value(UserOid), UserName.toUtf8());
    // One log line per trap, whatever the number of receivers, and never the community.
    QCOMPARE(texts(log).filter("send trap STATUS").size(), 3);
    for (const QString& line : texts(log))
        QVERIFY2(!line.contains(Community), qPrintable(line));
}

// A variable without a type text goes out as an integer; one whose type letter lies past Latin-1
// has no letter, and the library leaves it out.
void TestSnmpControlServer::variableTypeLetters()
{
    const QString missing = SnmpTestSupport::MissingPrograms();
    if (!missing.isEmpty())
        QSKIP(qPrintable("net-snmp programs missing: " + missing));
    SnmpTestSupport::TrapReceiver receiver(Community);
    QString error;
    QVERIFY2(receiver.start(&error), qPrintable(error));
    // Three variables, one for each case: no type, the letter "s" for a string, and a Cyrillic
    // letter that has no Latin-1 form. The third has to be missing at the receiver without taking
    // the other two with it.
    const SNMPTrap trap{QStringLiteral(".1.3.6.1.4.1.120312.4.10"),
                        {{QStringLiteral(".1.3.6.1.4.1.120312.4.1.0"), QString(), QStringLiteral("3")},
                         {QStringLiteral(".1.3.6.1.4.1.120312.4.2.0"), QStringLiteral("s"), QStringLiteral("text")},
                         {QStringLiteral(".1.3.6.1.4.1.120312.4.3.0"), QStringLiteral("\u0456"), QStringLiteral("4")}}};
    // Sent twice in one process, so that anything the first send leaves behind in the library
    // would show in the second.
    for (int round = 1; round <= 2; ++round) {
        QVERIFY(SnmpTrapSender::Send(trap, receiver.address(), Community));
        QVERIFY(receiver.waitForCount(round));
        const SnmpTestSupport::ReceivedTrap got = receiver.traps().at(round - 1);
        QCOMPARE(got.oids(), (QStringList {".1.3.6.1.4.1.120312.4.1.0", ".1.3.6.1.4.1.120312.4.2.0"}));
        QCOMPARE(got.vars.at(0).type, QString("INTEGER"));
        QCOMPARE(got.vars.at(0).value, QByteArray("3"));
        QCOMPARE(got.vars.at(1).type, QString("STRING"));
    }
}

// A receiver without an address is no receiver: net-snmp would send to this machine's wildcard
// address. Refused before anything is opened, with one line saying so.
void TestSnmpControlServer::receiverWithoutAddressRefused()
{
    const SNMPTrap trap{QStringLiteral(".1.3.6.1.4.1.120312.5.10.1"), {}};
    // A port without a host, nothing at all, and a blank where the host should be. The blank
    // counts as no address too.
    for (const QString& receiver : {QStringLiteral(":162"), QString(), QStringLiteral(" :1162")}) {
        QStringList lines;
        QVERIFY(!SnmpTrapSender::Send(trap, receiver, Community, [&lines](const QString& l) { lines << l; }));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("Trap receiver without an address refused")), qPrintable(lines.at(0)));
    }
}

// The test class has Q_OBJECT inside a .cpp file, so the generated moc code is included below;
// without it the class has no meta-object to link with.
ZEDI_TEST_GUILESS_MAIN(TestSnmpControlServer)
#include "tst_snmpcontrolserver.moc"

#include "snmptrapreceivers.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/snmpfixtures.h"

#include <QProcess>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace SnmpTestSupport;

namespace {

struct Trap
{
    QString source, trapOid, moment;
    QList<QPair<QString, QString>> vars;
    QString value(const QString& oid) const
    {
        for (const auto& v : vars)
            if (v.first == oid)
                return v.second;
        return QStringLiteral("<none>");
    }
};

// One BER element of short length (every message here is under 128 bytes a part).
QByteArray Tlv(char tag, const QByteArray& content)
{
    return QByteArray(1, tag) + QByteArray(1, char(content.size())) + content;
}

// An SNMPv2c message with the given PDU tag and variable bindings (each name and value already
// encoded as whole elements).
QByteArray V2cMessage(char pduTag, const QList<QPair<QByteArray, QByteArray>>& bindings)
{
    QByteArray list;
    for (const auto& b : bindings)
        list += Tlv('\x30', b.first + b.second);
    const QByteArray pdu = Tlv(pduTag, Tlv('\x02', "\x01") + Tlv('\x02', QByteArray(1, '\0'))
                                           + Tlv('\x02', QByteArray(1, '\0')) + Tlv('\x30', list));
    return Tlv('\x30', Tlv('\x02', "\x01") + Tlv('\x04', "public") + pdu);
}

Trap Copy(const QSnmpTrapVariableContainer* c)
{
    Trap t{c->source, c->trapOid, c->moment, {}};
    for (const QSnmpTrapVariable* v : c->variables)
        t.vars.append({v->oid, v->value});
    return t;
}

} // namespace

class TestSnmpTraps : public QObject
{
    Q_OBJECT

    QList<Trap> m_traps;
    QStringList m_log;

    template <typename Receiver> void watch(Receiver* r)
    {
        connect(r, &Receiver::TrapReceived, this, [this](QSnmpTrapVariableContainer* c) { m_traps << Copy(c); });
        connect(r, &Receiver::DoLog, this, [this](int level, const QString& text) {
            m_log << QStringLiteral("%1 %2").arg(level).arg(text);
        });
    }

    // Sends with a net-snmp tool; the community comes from a private snmp.conf.
    void send(const QString& community, const QString& tool, const QStringList& args)
    {
        ClientConfig config(community);
        QVERIFY(config.isValid());
        QProcess p;
        p.setProcessEnvironment(config.environment());
        p.start(tool, args);
        QVERIFY(p.waitForStarted());
        // The receiver lives in this thread: keep the event loop turning while the tool runs.
        QTRY_VERIFY_WITH_TIMEOUT(p.state() == QProcess::NotRunning, TestSupport::ScaledMs(15000));
    }

    // A real snmptrapd whose community "tuxedo" hands every trap to 127.0.0.1:port as the sample
    // configures it (the fixture's own community only logs).
    static bool StartForwarder(TrapReceiver& daemon, quint16 port, QString* error)
    {
        daemon.addConfigLine("authCommunity log,execute,net tuxedo");
        daemon.addConfigLine(QStringLiteral("traphandle default /bin/bash -c 'cat >/dev/udp/127.0.0.1/%1'").arg(port));
        return daemon.start(error);
    }

    bool logged(const QString& text) const
    {
        for (const QString& line : m_log)
            if (line.contains(text))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        const QString missing = MissingPrograms();
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("net-snmp programs missing: %1").arg(missing)));
    }
    void init()
    {
        m_traps.clear();
        m_log.clear();
    }

    void parseForwarded_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("trapOid");
        QTest::addColumn<QStringList>("vars"); // oid=value
        QTest::newRow("snmptrapd layout")
            << QByteArray("localhost\nUDP: [10.1.2.3]:4000->[127.0.0.1]:162\n.1.3.6.1.2.1.1.3.0 0:0:01:00.00\n"
                          ".1.3.6.1.6.3.1.1.4.1.0 .1.3.6.1.4.1.99.0.1\n.1.3.6.1.4.1.99.1 \"hello world\"\n"
                          ".1.3.6.1.4.1.99.2 \"\n  novalue  \n.1.3.6.1.4.1.99.3 42\n")
            << "10.1.2.3" << ".1.3.6.1.4.1.99.0.1"
            << QStringList{".1.3.6.1.4.1.99.1=hello world", ".1.3.6.1.4.1.99.2=", ".1.3.6.1.4.1.99.3=42"};
        // The daemon prints a text of bytes past ASCII in hexadecimal, 16 bytes a line: the text
        // is stored as the own receiver and a poll store it.
        QTest::newRow("wrapped hex string")
            << QByteArray("localhost\nUDP: [10.1.2.3]:4000->[127.0.0.1]:162\n.1.3.6.1.2.1.1.3.0 0:0:01:00.00\n"
                          ".1.3.6.1.6.3.1.1.4.1.0 .1.3.6.1.4.1.99.0.1\n"
                          ".1.3.6.1.4.1.99.1 \"20 D0 94 D0 B8 D1 81 D0 BF D0 B5 D1 82 D1 87 D0 \n"
                          "B5 D1 80 D1 81 D0 BA D0 B0 D1 8F 0D 0A 31 20 \"\n.1.3.6.1.4.1.99.3 42\n")
            << "10.1.2.3" << ".1.3.6.1.4.1.99.0.1"
            << QStringList{QStringLiteral(".1.3.6.1.4.1.99.1=Диспетчерская\r\n1"), ".1.3.6.1.4.1.99.3=42"};
        // Printable bytes print as the text itself, also where it looks like hexadecimal.
        QTest::newRow("text of hex digits")
            << QByteArray("localhost\nUDP: [10.1.2.3]:4000->[127.0.0.1]:162\n.1.3.6.1.2.1.1.3.0 0:0:01:00.00\n"
                          ".1.3.6.1.6.3.1.1.4.1.0 .1.3.6.1.4.1.99.0.1\n.1.3.6.1.4.1.99.1 \"41 42 \"\n")
            << "10.1.2.3" << ".1.3.6.1.4.1.99.0.1" << QStringList{".1.3.6.1.4.1.99.1=41 42"};
        // A text's line ends go on over the lines of the print; blanks around it are not stored,
        // and a time is stored in hundredths, as a poll stores them.
        QTest::newRow("text over lines")
            << QByteArray("localhost\nUDP: [10.1.2.3]:4000->[127.0.0.1]:162\n.1.3.6.1.2.1.1.3.0 0:0:01:00.00\n"
                          ".1.3.6.1.6.3.1.1.4.1.0 .1.3.6.1.4.1.99.0.1\n.1.3.6.1.4.1.99.1 \" a \\\"b\\\"\r\n"
                          ".1.3.6.1.4.1.99.9 x\n\"\n.1.3.6.1.4.1.99.2 1:2:03:04.05\n")
            << "10.1.2.3" << ".1.3.6.1.4.1.99.0.1"
            << QStringList{".1.3.6.1.4.1.99.1=a \"b\"\r\n.1.3.6.1.4.1.99.9 x", ".1.3.6.1.4.1.99.2=9378405"};
        QTest::newRow("no brackets") << QByteArray("x\n  agent-7  \nup 5\ntrap .1.2\0ignored", 28) << "agent-7" << ".1.2"
                                     << QStringList{};
        QTest::newRow("two lines") << QByteArray("x\n[1.2.3.4]") << "" << "" << QStringList{};
    }
    void parseForwarded()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, source);
        QFETCH(QString, trapOid);
        QFETCH(QStringList, vars);
        CSNMPTrapper trapper;
        watch(&trapper);
        QScopedPointer<QSnmpTrapVariableContainer> c(trapper.parseForwardedTrap(payload));
        if (source.isEmpty()) {
            QVERIFY(!c);
            QVERIFY(logged("3 SNMPTraper: ERROR!! Receive wrong trap forward ["));
            return;
        }
        QVERIFY(c);
        QCOMPARE(c->source, source);
        QCOMPARE(c->trapOid, trapOid);
        QStringList got;
        for (auto* v : c->variables)
            got << v->oid + "=" + v->value;
        QCOMPARE(got, vars);
    }

    // A real snmptrapd configured as the sample forwards a trap to the receiver.
    void forwardedBySnmptrapd()
    {
        CSNMPTrapper trapper;
        watch(&trapper);
        const quint16 port = FreeUdpPort();
        QVERIFY(trapper.open(port));
        TrapReceiver daemon(QStringLiteral("fixture-only"));
        QString error;
        QVERIFY2(StartForwarder(daemon, port, &error), qPrintable(error));
        send("tuxedo", "snmptrap", {"-v", "2c", daemon.address(), "", ".1.3.6.1.4.1.99.0.1",
                                    ".1.3.6.1.4.1.99.1", "s", "hello world", ".1.3.6.1.4.1.99.2", "i", "-5"});
        QTRY_VERIFY_WITH_TIMEOUT(m_traps.size() == 1 || !m_log.isEmpty(), TestSupport::ScaledMs(10000));
        QVERIFY2(m_traps.size() == 1, qPrintable(m_log.join('\n')));
        QCOMPARE(m_traps[0].source, QString("127.0.0.1"));
        QCOMPARE(m_traps[0].trapOid, QString(".1.3.6.1.4.1.99.0.1"));
        QVERIFY(!m_traps[0].moment.isEmpty());
        QCOMPARE(m_traps[0].value(".1.3.6.1.4.1.99.1"), QString("hello world"));
        QCOMPARE(m_traps[0].value(".1.3.6.1.4.1.99.2"), QString("-5"));

        // A broken datagram on the same port is logged, not delivered.
        QUdpSocket s;
        s.writeDatagram("garbage", QHostAddress::LocalHost, port);
        QTRY_VERIFY(logged("ERROR!! Receive wrong trap forward [garbage]"));
        QCOMPARE(m_traps.size(), 1);
    }

    // The own receiver: v2c and v1 traps, an inform ignored and unanswered, garbage logged.
    void ownReceiver()
    {
        csnmptrapd receiver;
        watch(&receiver);
        const quint16 port = FreeUdpPort();
        QVERIFY(receiver.open(port, QHostAddress(QHostAddress::LocalHost)));
        const QString to = QStringLiteral("127.0.0.1:%1").arg(port);

        send("any-community", "snmptrap", {"-v", "2c", to, "12345", ".1.3.6.1.4.1.99.0.1",
                                           ".1.3.6.1.4.1.99.1", "s", "Ж ok", ".1.3.6.1.4.1.99.2", "i", "7"});
        QTRY_COMPARE(m_traps.size(), 1);
        QCOMPARE(m_traps[0].source, QString("127.0.0.1"));
        QCOMPARE(m_traps[0].trapOid, QString(".1.3.6.1.4.1.99.0.1"));
        QVERIFY2(m_traps[0].moment.contains("12345") || m_traps[0].moment.contains("0:02:03.45"),
                 qPrintable(m_traps[0].moment));
        QCOMPARE(m_traps[0].value(".1.3.6.1.4.1.99.2"), QString("7"));
        QCOMPARE(m_traps[0].vars.size(), 2);

        send("tuxedo", "snmptrap", {"-v", "1", to, ".1.3.6.1.4.1.99", "127.0.0.1", "6", "17", "",
                                    ".1.3.6.1.4.1.99.5", "i", "5"});
        QTRY_COMPARE(m_traps.size(), 2);
        const Trap v1 = m_traps[1];
        QCOMPARE(v1.trapOid, QString(".1.3.6.1.4.1.99.0.17"));
        QCOMPARE(v1.vars.first().first, QString(".1.3.6.1.4.1.99.5"));
        QCOMPARE(v1.value(".1.3.6.1.6.3.18.1.3.0"), QString("127.0.0.1"));
        QVERIFY(v1.value(".1.3.6.1.6.3.18.1.4.0").contains("tuxedo"));

        QElapsedTimer informTime;
        informTime.start();
        send("tuxedo", "snmpinform", {"-v", "2c", "-t", "1", "-r", "0", to, "", ".1.3.6.1.4.1.99.0.2"});
        QVERIFY(logged("0 Ignore noneTRAP MSG from 127.0.0.1:"));
        QVERIFY2(informTime.elapsed() >= 900, "the inform was answered");
        QCOMPARE(m_traps.size(), 2);

        QUdpSocket s;
        s.writeDatagram("\x30\x03\x02\x01", QHostAddress::LocalHost, port);
        QTRY_VERIFY(logged("0 Error parse TRAP from 127.0.0.1:"));
        QCOMPARE(m_traps.size(), 2);
    }

    // The real trap port: this program runs itself again inside a private user and network
    // namespace, where it may bind 0.0.0.0:162 without touching the host.
    void ownReceiverOnPort162()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEDI_TRAP162_CHILD", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("unshare", {"-Urn", QCoreApplication::applicationFilePath()});
        if (!child.waitForStarted())
            QSKIP("unshare is not available");
        QVERIFY(child.waitForFinished(TestSupport::ScaledMs(60000)));
        const QString out = QString::fromUtf8(child.readAll());
        if (child.exitCode() == 77)
            QSKIP(qPrintable("no private network namespace here: " + out));
        // unshare itself refused (a chroot or a container without user namespaces).
        if (child.exitCode() != 0 && out.startsWith(QLatin1String("unshare:")))
            QSKIP(qPrintable("unshare -Urn is refused here: " + out.trimmed()));
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
    }

    // Texts with backslashes and quotes reach the scanner as sent, through the own receiver and
    // forwarded by a real snmptrapd.
    void textValuesKeepBackslashesAndQuotes()
    {
        const QString text = QStringLiteral("C:\\ops \"desk\" \\\\x");
        csnmptrapd receiver;
        watch(&receiver);
        const quint16 port = FreeUdpPort();
        QVERIFY(receiver.open(port, QHostAddress(QHostAddress::LocalHost)));
        send("tuxedo", "snmptrap", {"-v", "2c", QStringLiteral("127.0.0.1:%1").arg(port), "", ".1.3.6.1.4.1.99.0.1",
                                    ".1.3.6.1.4.1.99.1", "s", text});
        QTRY_COMPARE(m_traps.size(), 1);
        QCOMPARE(m_traps[0].value(".1.3.6.1.4.1.99.1"), text);

        CSNMPTrapper trapper;
        watch(&trapper);
        const quint16 forwardPort = FreeUdpPort();
        QVERIFY(trapper.open(forwardPort));
        TrapReceiver daemon(QStringLiteral("fixture-only"));
        QString error;
        QVERIFY2(StartForwarder(daemon, forwardPort, &error), qPrintable(error));
        send("tuxedo", "snmptrap", {"-v", "2c", daemon.address(), "", ".1.3.6.1.4.1.99.0.1", ".1.3.6.1.4.1.99.1", "s", text});
        QTRY_VERIFY_WITH_TIMEOUT(m_traps.size() == 2, TestSupport::ScaledMs(10000));
        QCOMPARE(m_traps[1].value(".1.3.6.1.4.1.99.1"), text);
    }

    // The longest call record the collector's row keeps (512 Cyrillic characters each of key
    // name and call text), hex as the agent's statistic trap carries it, some 4.4 kB of message:
    // whole through the own receiver and forwarded by a real snmptrapd.
    void longestRecordArrivesWhole()
    {
        const QString name(512, QChar(0x0416));
        const QByteArray hex = ("op=0,chan_id=4294967295,flags=255,start=18446744073709551615,dur=4294967295,button="
                                + name.toUtf8() + ",called=" + name.toUtf8())
                                   .toHex();
        QVERIFY(hex.size() > 4200);
        const QStringList trap{"", ".1.3.6.1.4.1.120312.3.10.4", ".1.3.6.1.4.1.120312.3.1.11.0", "s", QString::fromLatin1(hex)};
        csnmptrapd receiver;
        watch(&receiver);
        const quint16 port = FreeUdpPort();
        QVERIFY(receiver.open(port, QHostAddress(QHostAddress::LocalHost)));
        send("tuxedo", "snmptrap", QStringList{"-v", "2c", QStringLiteral("127.0.0.1:%1").arg(port)} + trap);
        QTRY_COMPARE(m_traps.size(), 1);
        QCOMPARE(m_traps[0].value(".1.3.6.1.4.1.120312.3.1.11.0"), QString::fromLatin1(hex));

        CSNMPTrapper trapper;
        watch(&trapper);
        const quint16 forwardPort = FreeUdpPort();
        QVERIFY(trapper.open(forwardPort));
        TrapReceiver daemon(QStringLiteral("fixture-only"));
        QString error;
        QVERIFY2(StartForwarder(daemon, forwardPort, &error), qPrintable(error));
        for (int round = 1; round <= 2; ++round) {
            send("tuxedo", "snmptrap", QStringList{"-v", "2c", daemon.address()} + trap);
            QTRY_VERIFY_WITH_TIMEOUT(m_traps.size() == 1 + round, TestSupport::ScaledMs(10000));
            QCOMPARE(m_traps[round].value(".1.3.6.1.4.1.120312.3.1.11.0"), QString::fromLatin1(hex));
        }
        QVERIFY2(!logged("wrong trap forward"), qPrintable(m_log.join('\n')));
    }

    // 100,000 bad datagrams from one source: a few lines a second and the count, not a line each.
    void parseErrorFloodAggregated()
    {
        csnmptrapd receiver;
        qint64 logBytes = 0;
        int lines = 0;
        QString lastLine;
        connect(&receiver, &csnmptrapd::DoLog, this, [&](int, const QString& text) {
            logBytes += text.toUtf8().size() + 1;
            ++lines;
            lastLine = text;
        });
        const quint16 port = FreeUdpPort();
        QVERIFY(receiver.open(port, QHostAddress(QHostAddress::LocalHost)));
        QUdpSocket s;
        const QByteArray bad("\x30\x03\x02\x01", 4);
        for (int i = 0; i < 100000; ++i) {
            s.writeDatagram(bad, QHostAddress::LocalHost, port);
            if (i % 200 == 199)
                QCoreApplication::processEvents();
        }
        // Once the flood has stopped the count is written without a further datagram.
        QTRY_VERIFY_WITH_TIMEOUT(lastLine.contains("similar lines left out, the last: Error parse TRAP from 127.0.0.1:"),
                                 TestSupport::ScaledMs(10000));
        QVERIFY(lines >= 2);
        QVERIFY2(logBytes < 100 * 1024, qPrintable(QString::number(logBytes)));
        // The next datagram is written as it is.
        m_log.clear();
        watch(&receiver);
        s.writeDatagram(bad, QHostAddress::LocalHost, port);
        QTRY_VERIFY_WITH_TIMEOUT(logged("0 Error parse TRAP from 127.0.0.1:"), TestSupport::ScaledMs(10000));
        QVERIFY2(!m_log.last().contains("left out"), qPrintable(m_log.join(QLatin1Char(10))));
    }

    // A notification is delivered only with a trap OID that is an OID and an uptime in TimeTicks;
    // without either it is dropped without a line. Messages built by hand, since the tools always
    // send both.
    void notificationNeedsTrapOidAndUptime_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("delivered");
        const QByteArray trapOidName = Tlv('\x06', QByteArray::fromHex("2b060106030101040100"));
        const QByteArray upName = Tlv('\x06', QByteArray::fromHex("2b06010201010300"));
        const QByteArray trapOid = Tlv('\x06', QByteArray::fromHex("2b06010401630001"));
        const QByteArray ticks = Tlv('\x43', QByteArray::fromHex("3039"));
        const QByteArray extraName = Tlv('\x06', QByteArray::fromHex("2b060104016301"));
        const QByteArray extra = Tlv('\x02', "\x07");
        QTest::newRow("complete") << V2cMessage('\xa7', {{upName, ticks}, {trapOidName, trapOid}, {extraName, extra}})
                                  << true;
        QTest::newRow("no uptime") << V2cMessage('\xa7', {{trapOidName, trapOid}, {extraName, extra}}) << false;
        QTest::newRow("uptime not in ticks")
            << V2cMessage('\xa7', {{upName, Tlv('\x02', "\x05")}, {trapOidName, trapOid}}) << false;
        QTest::newRow("no trap OID") << V2cMessage('\xa7', {{upName, ticks}, {extraName, extra}}) << false;
        QTest::newRow("trap OID not an OID")
            << V2cMessage('\xa7', {{upName, ticks}, {trapOidName, Tlv('\x04', "x")}}) << false;
    }
    void notificationNeedsTrapOidAndUptime()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, delivered);
        csnmptrapd receiver;
        watch(&receiver);
        QScopedPointer<QSnmpTrapVariableContainer> trap(
            receiver.wrap_snmp_parse(message, QHostAddress(QStringLiteral("10.1.2.3")), 4000));
        QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join('\n')));
        QCOMPARE(bool(trap), delivered);
        if (!trap)
            return;
        QCOMPARE(trap->source, QStringLiteral("10.1.2.3"));
        QCOMPARE(trap->trapOid, QStringLiteral(".1.3.6.1.4.1.99.0.1"));
        QVERIFY2(trap->moment.contains("12345") || trap->moment.contains("0:02:03.45"), qPrintable(trap->moment));
        QCOMPARE(trap->variables.size(), 1);
        QCOMPARE(trap->variables.first()->oid, QStringLiteral(".1.3.6.1.4.1.99.1"));
        QCOMPARE(trap->variables.first()->value, QStringLiteral("7"));
    }

    // With an accept-list, other communities are refused and logged without the community.
    void communityAcceptList()
    {
        csnmptrapd receiver;
        watch(&receiver);
        receiver.setAcceptedCommunities({"tuxedo"});
        const quint16 port = FreeUdpPort();
        QVERIFY(receiver.open(port, QHostAddress(QHostAddress::LocalHost)));
        const QString to = QStringLiteral("127.0.0.1:%1").arg(port);
        send("intruder", "snmptrap", {"-v", "2c", to, "", ".1.3.6.1.4.1.99.0.1"});
        QTRY_VERIFY(logged("Refused TRAP"));
        QVERIFY(!m_log.join('\n').contains("intruder"));
        send("tuxedo", "snmptrap", {"-v", "2c", to, "", ".1.3.6.1.4.1.99.0.1"});
        QTRY_COMPARE(m_traps.size(), 1);
    }
};

// Inside the namespace: loopback up, receiver on 0.0.0.0:162, one trap through it.
int RunTrap162Child()
{
    if (QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0) {
        fprintf(stderr, "cannot bring lo up\n");
        return 77;
    }
    csnmptrapd receiver;
    if (!receiver.open(162)) {
        fprintf(stderr, "cannot bind port 162\n");
        return 77;
    }
    int got = 0;
    QString trapOid;
    QObject::connect(&receiver, &csnmptrapd::TrapReceived, [&](QSnmpTrapVariableContainer* c) {
        ++got;
        trapOid = c->trapOid;
    });
    ClientConfig config("tuxedo");
    QProcess p;
    p.setProcessEnvironment(config.environment());
    p.start("snmptrap", {"-v", "2c", "127.0.0.1:162", "", ".1.3.6.1.4.1.99.0.9"});
    QDeadlineTimer deadline(20000);
    while ((got == 0 || p.state() != QProcess::NotRunning) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (got != 1 || trapOid != ".1.3.6.1.4.1.99.0.9") {
        fprintf(stderr, "trap not received (%d, %s)\n", got, qPrintable(trapOid));
        return 1;
    }
    return 0;
}

QObject* NewTestSnmpTraps()
{
    return new TestSnmpTraps;
}

#include "tst_snmptraps.moc"

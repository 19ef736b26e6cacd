/*
 * Runs SNMP requests through QSnmpRequestController against an snmpd started for the tests, and
 * checks parsing, encoding and argument building without any agent. Tests that need an agent build
 * a request with createRequest, fill it with addOid and hand it to the helper run, which starts it
 * and spins the event loop until RequestFinished arrives or a deadline passes. The same controller
 * serves a library kind ("int") and a command-line tool kind ("ext"), chosen by setUseTools before
 * the request is created. One agent is shared by the whole class, so values written by one test
 * stay visible to the later ones.
 */
#include "qsnmprequest.h"
#include "testsupport/timeoutscale.h"
#include "testsupport/snmpfixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/freeports.h"
#include <QElapsedTimer>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

using namespace SnmpTestSupport;

namespace {
// The leading dot is part of the form the requests expect: getFromAgent adds the sysName OID
// without it and gets "notreceived" for that variable.
const QString SysName = QStringLiteral(".1.3.6.1.2.1.1.5.0");
const QString SysUpTime = QStringLiteral(".1.3.6.1.2.1.1.3.0");
const QString SysContact = QStringLiteral(".1.3.6.1.2.1.1.4.0");
// Lies under the same system group as the others but names no object there, so the agent answers
// it with an error rather than with silence.
const QString Unknown = QStringLiteral(".1.3.6.1.2.1.1.99.0");
}

class TestSnmpRequests : public QObject
{
    Q_OBJECT

    SnmpDaemon m_daemon;
    QStringList m_log;

    // Starts a request and waits for its report; the variables are copied out of it then.
    bool run(QSnmpRequestController& ctl, QSnmpCustomRequest* request, int* result,
             QList<QSnmpRequestVariable>* vars, int timeoutMs = 15000)
    {
        // Both locals and the caller's pointers are written from the handler below. If no report
        // comes, *result keeps the value the caller gave it, which is why callers start it at -1.
        bool finished = false;
        auto c = connect(&ctl, &QSnmpRequestController::RequestFinished, this, [&](QSnmpCustomRequest* r) {
            // The signal is raised for every request of the controller, so the pointer comparison
            // keeps another request's report from ending this wait.
            if (r != request)
                return;
            finished = true;
            *result = r->result;
            vars->clear();
            for (auto* v : r->variables)
                vars->append(*v);
        });
        // The handler is connected before the start, so a report raised while startRequest is
        // still running is not lost.
        const bool started = ctl.startRequest(request);
        QDeadlineTimer deadline(timeoutMs);
        // A refused start skips the loop and returns false at once. Otherwise qWait keeps events
        // running, which the controller needs to get its answers; a plain sleep would block them
        // until the deadline.
        while (started && !finished && !deadline.hasExpired())
            QTest::qWait(20);
        // The controller can outlive this call, and a report arriving after the deadline would
        // otherwise write to locals that no longer exist.
        disconnect(c);
        return started && finished;
    }

private slots:
    void initTestCase()
    {
        const QString missing = MissingPrograms();
        // A skip in initTestCase makes QtTest skip the remaining tests of the class too, including
        // those that need no agent.
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("net-snmp programs missing: %1").arg(missing)));
        // Configuration lines go in before start, since the agent reads them as it comes up. The
        // set tests write through this community, which is accepted from the loopback address
        // alone.
        m_daemon.addConfigLine(QStringLiteral("rwcommunity private 127.0.0.1"));
        // Gives the sysName comparisons a known value. snmpd treats an object set in its
        // configuration as read-only, so the set tests write SysContact instead.
        m_daemon.addConfigLine(QStringLiteral("sysName zedi-ws1"));
        QString error;
        QVERIFY2(m_daemon.start(&error), qPrintable(error));
    }

    void parseMethod_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("version");
        QTest::newRow("get_2c") << "get_2c" << "snmpget" << "2c";
        QTest::newRow("set_1") << "set_1" << "snmpset" << "1";
        QTest::newRow("set_3") << "set_3" << "snmpset" << "3";
        // Without a version suffix the result is 2c, and the next two rows show that case is
        // ignored and that a bare 2 also means 2c.
        QTest::newRow("get is 2c") << "get" << "snmpget" << "2c";
        QTest::newRow("GET") << "GET" << "snmpget" << "2c";
        QTest::newRow("get_2") << "get_2" << "snmpget" << "2c";
        // The suffix does not count here: unlike set_1, which gives version 1, getnext_1 ends as
        // snmpget with the default 2c.
        QTest::newRow("getnext_1") << "getnext_1" << "snmpget" << "2c";
        // An unknown verb leaves the method empty; failedStarts shows that startRequest refuses
        // such a request.
        QTest::newRow("walk") << "walk_1" << "" << "2c";
    }
    void parseMethod()
    {
        QFETCH(QString, text);
        QSnmpRequestController ctl;
        // This request is never started, so the test owns and deletes it. Requests handed to
        // startRequest are not deleted by the tests, not even refused ones.
        QScopedPointer<QSnmpCustomRequest> r(ctl.createRequest("127.0.0.1", text, "c", "", ""));
        r->parseMethod(text);
        QFETCH(QString, method);
        QFETCH(QString, version);
        QCOMPARE(r->method, method);
        QCOMPARE(r->version, version);
    }

    void mergeAndV3Extension()
    {
        QSnmpRequestController ctl;
        // The last argument is split by commas, and empty fields keep their place: SHA, authPriv,
        // an empty third field, AES, ops. The privacy pass phrase would be the sixth field, as in
        // toolSecretsStayOffTheCommandLine, so here it stays empty.
        QScopedPointer<QSnmpCustomRequest> r(ctl.createRequest("10.0.0.1", "get_2c", "pub", "pw", "SHA,authPriv,,AES,ops"));
        QCOMPARE(r->authProtocol, QString("SHA"));
        QCOMPARE(r->securityLevel, QString("authPriv"));
        QCOMPARE(r->privProtocol, QString("AES"));
        QCOMPARE(r->securityName, QString("ops"));
        QVERIFY(r->privPassword.isEmpty());
        QVERIFY(r->canMerge("10.0.0.1", "get_2c", "pub", 0, 7)); // empty: any time-out
        r->addOid(1, 1, SysName, 0, 0, "");
        QCOMPARE(r->timeout, 1);
        // The first variable fixes the request's time-out at the raised value 1, while canMerge
        // compares the caller's number as given: 0 does not match 1, and the next line's 1 does.
        QVERIFY(!r->canMerge("10.0.0.1", "get_2c", "pub", 0, 0)); // time-out 0 raised to 1
        QVERIFY(r->canMerge("10.0.0.1", "get_2c", "pub", 1, 0));
        QVERIFY(!r->canMerge("10.0.0.1", "get_2c", "other", 1, 0));
        QVERIFY(!r->canMerge("10.0.0.2", "get_2c", "pub", 1, 0));
    }

    void encodeSetValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        // Integers are expected as the bytes of a native long, so length and byte order follow the
        // platform. With a 64-bit little-endian long, 7 is 07 followed by seven zero bytes.
        auto num = [](long v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); };
        // Ж takes two bytes in UTF-8, so the value is three bytes long with no terminator counted.
        // The literal is split because a hex escape would otherwise swallow the following 1.
        QTest::newRow("s: as UTF-8") << "s:Ж1" << int(ASN_OCTET_STR) << QByteArray("\xD0\x96" "1");
        // Text that is not a number is encoded as 0 and not refused.
        QTest::newRow("i:abc") << "i:abc" << int(ASN_INTEGER) << num(0);
        QTest::newRow("i:-5") << "i:-5" << int(ASN_INTEGER) << num(-5);
        QTest::newRow("u:7") << "u:7" << int(ASN_GAUGE) << num(7);
        QTest::newRow("bare 15") << "15" << int(ASN_INTEGER) << num(15);
    }
    void encodeSetValue()
    {
        QFETCH(QString, text);
        uchar gotType = 0;
        size_t length = 0;
        uchar* buffer = QSnmpRequestInt::encodeSetValue(text, &gotType, &length);
        // The buffer comes from new[] and belongs to the caller. QByteArray makes its own copy
        // here, so the buffer can be released before the comparisons, which may leave the function
        // early.
        const QByteArray got(reinterpret_cast<const char*>(buffer), int(length));
        delete[] buffer;
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QCOMPARE(int(gotType), type);
        QCOMPARE(got, bytes);
    }

    // Both kinds read the same agent; the library kind gives raw TimeTicks and the exception
    // texts, and leaves a variable with a broken OID unpolled instead of polling another object.
    // A library request asked for SNMPv3 is refused at once: the library's session would first
    // wait for the agent's engine discovery (the whole time-out where the agent does not
    // answer) and then send the request without the v3 user, which the agent refuses anyway.
    void libraryRefusesV3AtOnce()
    {
        QSnmpRequestController ctl;
        ctl.setUseTools(false);
        QSignalSpy logSpy(&ctl, &QSnmpRequestController::logSignal);
        QSnmpCustomRequest* r = ctl.createRequest(QStringLiteral("127.0.0.1:%1").arg(FreeUdpPort()), "get_3", "tuxedo", "", "");
        r->addOid(1, 10, SysName, 3, 2, "");
        QElapsedTimer clock;
        clock.start();
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(!run(ctl, r, &result, &vars, 2000));
        // run returns false both for a refused start and for a missed deadline. A wait up to its
        // 2000 ms limit would break this bound, so only an early refusal passes.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        bool logged = false;
        for (const auto& args : logSpy)
            logged |= args.at(0).toInt() == 0 && args.at(1).toString().contains("SNMPv3 is not supported by library requests");
        QVERIFY(logged);
    }

    void getFromAgent_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::newRow("library") << false;
        QTest::newRow("tools") << true;
    }
    void getFromAgent()
    {
        QFETCH(bool, tools);
        QSnmpRequestController ctl;
        ctl.setUseTools(tools);
        QSignalSpy logSpy(&ctl, &QSnmpRequestController::logSignal);
        QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "get_2c", "tuxedo", "", "");
        // The kind is settled when the request is created, so setUseTools has to come first.
        QCOMPARE(r->kind, tools ? QString("ext") : QString("int"));
        r->addOid(1, 10, SysName, 1, 1, "");
        r->addOid(2, 10, SysUpTime, 1, 1, "");
        r->addOid(3, 10, Unknown, 1, 1, "");
        r->addOid(4, 10, "1.3.6.1.2.1.1.5.0", 1, 1, ""); // no leading dot: never matched
        if (!tools)
            r->addOid(5, 10, ".1.3.6.x.1", 1, 1, "");
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(run(ctl, r, &result, &vars));
        // The result describes the exchange as a whole: it is 0 although some variables below
        // failed. Each variable's own outcome is in its state, 0 for a value and 1 for none.
        QCOMPARE(result, 0);
        // The tools keep the quotes of a printed string, the library kind drops them.
        QCOMPARE(vars[0].value, tools ? QString("\"zedi-ws1\"") : QString("zedi-ws1"));
        QCOMPARE(vars[0].state, 0);
        QCOMPARE(vars[3].value, QString("notreceived"));
        QCOMPARE(vars[3].state, 1);
        QVERIFY(!ctl.hasVariable(1));
        QCOMPARE(ctl.queueLength(), 0);
        if (tools)
            return;
        bool numeric = false;
        // TimeTicks must come as a plain count; a formatted duration with colons would not
        // convert.
        vars[1].value.toUInt(&numeric);
        QVERIFY2(numeric, qPrintable(vars[1].value));
        QCOMPARE(vars[1].state, 0);
        // Under 2c a missing object is marked on its own variable, so the sysName and uptime
        // values in the same answer survive.
        QCOMPARE(vars[2].value, QString::fromUtf8("Неизвестный объект"));
        QCOMPARE(vars[2].state, 1);
        QCOMPARE(vars[4].value, QString("notreceived"));
        bool logged = false;
        for (const auto& args : logSpy)
            logged |= args.at(0).toInt() == 0 && args.at(1).toString().startsWith("SRC: SR: ")
                      && args.at(1).toString().contains(".1.3.6.x.1");
        QVERIFY2(logged, "broken OID not logged");
    }

    // A device whose messages are small (SNMP's least, 484 bytes) answers "too big" for the
    // request of three long texts: they are asked again in parts, and each comes, where every
    // one of them was lost at every poll.
    void answerTooBigIsAskedInParts()
    {
        SnmpDaemon small;
        // At most 255 bytes each, what snmpd takes of these settings.
        const QString contact(230, QLatin1Char('c')), location(230, QLatin1Char('l')), name(230, QLatin1Char('n'));
        // The three texts hold 690 bytes, above the 484 limit. Even two do not fit: 460 bytes of
        // text, 20 for two encoded OIDs and 6 for the string headers make 486, so each long text
        // needs an answer of its own.
        small.addConfigLine(QStringLiteral("[snmp] sendMessageMaxSize 484"));
        small.addConfigLine(QStringLiteral("sysContact ") + contact);
        small.addConfigLine(QStringLiteral("sysLocation ") + location);
        small.addConfigLine(QStringLiteral("sysName ") + name);
        QString error;
        QVERIFY2(small.start(&error), qPrintable(error));
        QSnmpRequestController ctl;
        // The second round reuses the controller and the same variable ids, so a split request
        // must leave nothing behind that disturbs the next poll.
        for (int round = 1; round <= 2; ++round) {
            QSnmpCustomRequest* r = ctl.createRequest(small.peer(), "get_2c", "tuxedo", "", "");
            r->addOid(1, 10, SysContact, 2, 0, "");
            r->addOid(2, 10, SysName, 2, 0, "");
            r->addOid(3, 10, QStringLiteral(".1.3.6.1.2.1.1.6.0"), 2, 0, "");
            r->addOid(4, 10, Unknown, 2, 0, "");
            int result = -1;
            QList<QSnmpRequestVariable> vars;
            QVERIFY(run(ctl, r, &result, &vars));
            QCOMPARE(result, 0);
            QCOMPARE(vars.size(), 4);
            QCOMPARE(vars[0].value, contact);
            QCOMPARE(vars[1].value, name);
            QCOMPARE(vars[2].value, location);
            QCOMPARE(vars[3].state, 1);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(vars[i].state, 0);
        }
        QCOMPARE(ctl.queueLength(), 0);
    }

    // SNMPv1: an unknown OID is an error status for the whole PDU.
    void v1ErrorStatusOnEveryVariable()
    {
        QSnmpRequestController ctl;
        QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "get_1", "tuxedo", "", "");
        r->addOid(1, 1, SysName, 1, 0, "");
        r->addOid(2, 1, Unknown, 1, 0, "");
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(run(ctl, r, &result, &vars));
        QCOMPARE(result, 0);
        for (const auto& v : vars) {
            // SNMPv1 has no per-variable exceptions: error status 2, noSuchName, covers the whole
            // answer, so even the existing sysName gets the error text. The result is still 0
            // because the agent did answer.
            QCOMPARE(v.value, QString::fromUtf8("Ошибка в данных [2]"));
            QCOMPARE(v.state, 1);
        }
    }

    // The tools under SNMPv1: the agent's error names the failed object on standard error; that
    // variable takes the reason, the tool asks again for the others, which keep their values.
    void toolNamesTheFailedObject()
    {
        QSnmpRequestController ctl;
        ctl.setUseTools(true);
        QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "get_1", "tuxedo", "", "");
        r->addOid(1, 1, SysName, 1, 0, "");
        r->addOid(2, 1, Unknown, 1, 0, "");
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(run(ctl, r, &result, &vars));
        QCOMPARE(result, 0);
        QCOMPARE(vars[0].value, QString("\"zedi-ws1\""));
        QCOMPARE(vars[0].state, 0);
        QVERIFY2(vars[1].value.contains("noSuchName"), qPrintable(vars[1].value));
        // The tool prints its explanation behind a "Reason" label, which must be cut off before
        // the text becomes the value.
        QVERIFY(!vars[1].value.startsWith("Reason"));
        QCOMPARE(vars[1].state, 1);
    }

    void setThroughPrivate_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<QString>("text");
        QTest::newRow("library") << false << QString::fromUtf8("Жуков, смена 2");
        QTest::newRow("tools") << true << QString::fromUtf8("ops desk «A»");
    }
    void setThroughPrivate()
    {
        QFETCH(bool, tools);
        QFETCH(QString, text);
        QSnmpRequestController ctl;
        ctl.setUseTools(tools);
        QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "set_2c", "private", "", "");
        r->addOid(1, 1, SysContact, 1, 0, "s:" + text);
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(run(ctl, r, &result, &vars));
        QCOMPARE(result, 0);
        // Reads the value back with a separate snmpget, so the check does not depend on the code
        // under test. Hex output avoids any escaping or character set conversion of the text.
        const auto read = m_daemon.run("snmpget", {SysContact}, {"-Oqvx"});
        QCOMPARE(read.exitCode, 0);
        QString hex = read.out;
        // Drops quotes, spaces and line breaks, leaving only the digits that fromHex turns back
        // into the UTF-8 bytes.
        hex.remove(QRegularExpression("[^0-9A-Fa-f]"));
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(hex.toLatin1())), text);
    }

    // A text with backslashes and quotes comes back as its bytes, not as the library prints it
    // (with escapes).
    void textValueKeepsBackslashesAndQuotes()
    {
        // After C++ escaping the text is C:\ops "desk" \\x, with one backslash before ops and two
        // before x. Printed with escapes, each backslash and quote would gain another backslash.
        const QString text = QStringLiteral("C:\\ops \"desk\" \\\\x");
        QSnmpRequestController ctl;
        QSnmpCustomRequest* set = ctl.createRequest(m_daemon.peer(), "set_2c", "private", "", "");
        set->addOid(1, 1, SysContact, 1, 0, "s:" + text);
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        QVERIFY(run(ctl, set, &result, &vars));
        QCOMPARE(result, 0);
        QSnmpCustomRequest* get = ctl.createRequest(m_daemon.peer(), "get_2c", "tuxedo", "", "");
        get->addOid(2, 1, SysContact, 1, 0, "");
        vars.clear();
        QVERIFY(run(ctl, get, &result, &vars));
        QCOMPARE(result, 0);
        QCOMPARE(vars.size(), 1);
        QCOMPARE(vars[0].value, text);
        QCOMPARE(vars[0].state, 0);
    }

    // Nobody answers: the request times out with every variable "notreceived"; a controller
    // destroyed with running requests reports none of them.
    void silentPortTimesOut()
    {
        QUdpSocket silent;
        // The bound socket holds the port open and never replies. On a closed port the system
        // could report the destination unreachable, which is a different case from silence.
        QVERIFY(silent.bind(QHostAddress(QHostAddress::LocalHost), quint16(0)));
        const QString peer = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
        {
            QSnmpRequestController ctl;
            QSnmpCustomRequest* r = ctl.createRequest(peer, "get_2c", "tuxedo", "", "");
            r->addOid(1, 1, SysName, 1, 0, "");
            int result = -1;
            QList<QSnmpRequestVariable> vars;
            QVERIFY(run(ctl, r, &result, &vars));
            QCOMPARE(result, 1);
            QCOMPARE(vars[0].value, QString("notreceived"));
            QCOMPARE(vars[0].state, 1);
        }
        // Allocated on the heap so that it can be destroyed at a chosen moment, while the spy
        // lives on to count the reports.
        auto* ctl = new QSnmpRequestController;
        QSignalSpy finished(ctl, &QSnmpRequestController::RequestFinished);
        QSnmpCustomRequest* r = ctl->createRequest(peer, "get_2c", "tuxedo", "", "");
        r->addOid(7, 1, SysName, 5, 0, "");
        QVERIFY(ctl->startRequest(r));
        QVERIFY(ctl->hasVariable(7));
        // Long enough for the request to be under way, yet far short of its time-out of 5, so the
        // delete meets a request still waiting. The request pointer is not used after that.
        QTest::qWait(200);
        delete ctl;
        QCOMPARE(finished.count(), 0);
    }

    // A start that fails leaves nothing queued; a tool that cannot start ends its request
    // with result 2 instead of holding its variables for ever.
    void failedStarts()
    {
        QSnmpRequestController ctl;
        QSnmpCustomRequest* v3 = ctl.createRequest(m_daemon.peer(), "get_3", "tuxedo", "", "");
        v3->addOid(1, 1, SysName, 1, 0, "");
        QVERIFY(!ctl.startRequest(v3));
        QCOMPARE(ctl.queueLength(), 0);
        QVERIFY(!ctl.hasVariable(1));

        ctl.setUseTools(true);
        QSnmpCustomRequest* walk = ctl.createRequest(m_daemon.peer(), "walk_2c", "tuxedo", "", "");
        QVERIFY(!ctl.startRequest(walk));
        QCOMPARE(ctl.queueLength(), 0);

        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // With an empty directory as the whole PATH, snmpget cannot be found, so the launch itself
        // fails.
        qputenv("PATH", QFile::encodeName(empty.path()));
        QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "get_2c", "tuxedo", "", "");
        r->addOid(2, 1, SysName, 1, 0, "");
        int result = -1;
        QList<QSnmpRequestVariable> vars;
        // The outcome is kept and checked only after PATH is restored: a failing QVERIFY leaves
        // the function at once and would pass the empty PATH on to the later tests.
        const bool ok = run(ctl, r, &result, &vars);
        qputenv("PATH", path);
        QVERIFY(ok);
        // The start itself was accepted, since run returned true; the failed launch arrives
        // through RequestFinished as result 2, distinct from 1 for a time-out.
        QCOMPARE(result, 2);
        QVERIFY(!ctl.hasVariable(2));
    }

    // The community and the pass phrases of the tools stand in a private file, not in argv.
    void toolSecretsStayOffTheCommandLine()
    {
        QSnmpRequestExt r(nullptr, "127.0.0.1:1161", "get_3", "sec ret", "authpass", "SHA,authPriv,,AES,ops,privpass");
        // parseMethod sets the method field, so it is given a copy of the text and not the field
        // it overwrites.
        r.parseMethod(QString(r.method));
        r.addOid(1, 1, SysName, 1, 0, "");
        // Joining with spaces also catches a community that was split at its blank into two
        // arguments.
        const QString args = r.buildArguments().join(' ');
        QVERIFY(!args.contains("sec ret") && !args.contains("authpass") && !args.contains("privpass"));
        QVERIFY(args.contains("-u ops") && args.contains("-l authPriv"));
        const QByteArray conf = r.buildConfig();
        // The community contains a blank, so it has to be quoted in the configuration to be read
        // back as one word.
        QVERIFY(conf.contains("defCommunity \"sec ret\""));
        QVERIFY(conf.contains("defAuthPassphrase \"authpass\""));
        QVERIFY(conf.contains("defPrivPassphrase \"privpass\""));
    }

    // 600 requests at once: one tick polls 512 sockets, then 88, and every request finishes.
    void sixHundredRequests()
    {
        QSnmpRequestController ctl;
        int finished = 0, good = 0;
        connect(&ctl, &QSnmpRequestController::RequestFinished, this, [&](QSnmpCustomRequest* r) {
            ++finished;
            // Adds one only for a request that succeeded with the right value. Counting this apart
            // from finished tells lost requests from wrongly answered ones.
            good += r->result == 0 && r->variables.at(0)->value == QLatin1String("zedi-ws1");
        });
        for (int i = 0; i < 600; ++i) {
            QSnmpCustomRequest* r = ctl.createRequest(m_daemon.peer(), "get_2c", "tuxedo", "", "");
            r->addOid(i, 1, SysName, 5, 1, "");
            QVERIFY(ctl.startRequest(r));
        }
        QTRY_VERIFY(!ctl.lastPollBatches().isEmpty());
        // No events run between the wait above and this comparison, so it sees the very batches
        // that ended the wait: 512 + 88 = 600.
        QCOMPARE(ctl.lastPollBatches(), (QList<int>{512, 88}));
        QTRY_COMPARE_WITH_TIMEOUT(finished, 600, TestSupport::ScaledMs(30000));
        QCOMPARE(good, 600);
        QCOMPARE(ctl.queueLength(), 0);
    }
};

// The class is known only in this source, so it is handed out as a plain QObject. It has no
// parent, and deleting it is left to the caller.
QObject* NewTestSnmpRequests()
{
    return new TestSnmpRequests;
}

#include "tst_snmprequests.moc"

// The monitoring of an operator position from end to end: the real terminal GUI on the real
// terminal server, its status agent behind a private snmpd (the pass-through program), the
// agent's traps through a private snmptrapd that hands each one on to the collector's forwarded
// trap receiver, and the scanner on the embedded database with the real php.
#include "csnmpscanner.h"
#include "statushold.h"
#include "database/czurvdatabase.h"
#include "fbtestsupport.h"
#include "scannertestsupport.h"
#include "panelforms.h"
#include "snmptrapreceivers.h"
#include "snmptrap/snmptrapsender.h"
#include "valueorder.h"
#include "testsupport/accessibilitybus.h"
#include "testsupport/eventwait.h"
#include "testsupport/messagetail.h"
#include "testsupport/freeports.h"
#include "testsupport/guiprogramrun.h"
#include "testsupport/programplacement.h"
#include "testsupport/snmpfixtures.h"
#include "testsupport/xvfbrun.h"
#include "testsupport/terminalserverrun.h"
#include "protocols/p1/p1protocol.h"
#include "transport/qtpktclienttransport.h"
#include "Terminal/Server/callmanager/tests/sippeer.h"
#include "Terminal/Server/tests/gatewayradio.h"
#include "Terminal/Server/callmanager/usb/tests/vexasimulator.h"
#include "testsupport/p1gui.h"
#include "protocols/p2/p2protocol.h"
#include "testsupport/mediaports.h"
#include "protocols/bytereader.h"
#include <QSqlError>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>
#include "testsupport/testmain.h"
#include "testsupport/logreceiver.h"

#include <csignal>
#include <functional>
#include <memory>

using namespace SnmpTestSupport;

namespace {

const QString P = QStringLiteral(".1.3.6.1.4.1.120312.3");
const QString TermState = P + QStringLiteral(".1.1.0");
const QString Working = QStringLiteral("Позиция работает");
const QString NotWorking = QStringLiteral("Позиция не работает");
const int PollPeriodMs = 1000;

// A key name and a caller's address as long as a site writes them: 400 Cyrillic letters and
// blanks (the collector's row keeps 512), and 120 digits.
QString LongKeyName()
{
    return QStringLiteral("Диспетчерская служба аэропорта Шереметьево ").repeated(10).left(400).trimmed();
}
const QString LongCaller = QString(120, QLatin1Char('7'));

// The position 500 at 127.0.0.1:<port> with one unit 501 whose status the PHP `logic` gives from
// the variable `oid`, polled every second, beside the variables `more` (polled as well).
QStringList Model(quint16 port, const QString& oid, const QString& logic, const QStringList& more = QStringList())
{
    QStringList polled;
    for (int i = 0; i < more.size(); ++i)
        polled << QStringLiteral("insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
                                 "is_trap_oid, method, timeout, retry_count, description) "
                                 "values (%1, '%2', 901, 1, 0, 1, 0, 'get', 1, 1, 'polled')")
                      .arg(9102 + i)
                      .arg(more.at(i));
    return QStringList{
        "insert into tb_sys_element_types (se_type_id, se_type_desc) values (901, 'Position')",
        "insert into tb_snmp_params (param_type_id, oid, se_type_id, re_type_id, oid_by_place, scan_step, "
        "is_trap_oid, method, timeout, retry_count, description) "
        "values (9101, '" + oid + "', 901, 1, 0, 1, 0, 'get', 1, 1, 'state')",
        "insert into tb_sys_elements (host_id, se_type_id, se_desc) values (500, 901, 'Position 1')",
        "insert into tb_ip_address (host_id, host_ip) values (500, '127.0.0.1')",
        QStringLiteral("insert into tb_snmp_comunity (se_id, comunity, port) values (500, 'tuxedo', %1)").arg(port),
    } + polled + QStringList{
        "insert into tb_removable_elements (re_id, re_type_id, host_id, place, re_desc) values (501, 1, 500, 0, 'Unit')",
        "execute procedure SNMP_RE_ELEMENT_CREATED(501)",
        "insert into tb_snmp_logic (se_type_id, logic_text) values (901, '" + QString(logic).replace("'", "''") + "')",
    };
}

// The unit follows the published terminal state: 2 and 3 are a working position.
QStringList Model(quint16 port)
{
    return Model(port, TermState,
                 QStringLiteral("foreach ($IN_DATA as $oid => $v) { if ($oid === '%1') { $up = intval($v['VALUE']) >= 2; "
                                "compareStatus($v['RE'], $up ? 0 : 3, $up ? '%2' : '%3', $v['RE_STATUS']); } }")
                     .arg(TermState, Working, NotWorking));
}

// The agent copied into a scratch folder with its settings; its log copy comes to this process.
class AgentRun
{
public:
    AgentRun() { TestSupport::BindLogReceiver(m_log); }
    ~AgentRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool start(quint16 port, quint16 bridge)
    {
        const QString program = m_dir.filePath("status-agent");
        QFile conf(m_dir.filePath("status-agent.conf"));
        if (!PlaceProgram(QStringLiteral(STATUS_AGENT_BINARY), program) || !conf.open(QIODevice::WriteOnly))
            return false;
        // The agent's own hang check (a server that leaves its status request unanswered) waits
        // longer on a busy host: a slow answer is no hang of the GUI this test makes.
        conf.write(QStringLiteral("[MAIN]\nLogLevel=2\nLogAddress=127.0.0.1:%1\nServerPort=%2\nBridgePort=%3\nTrapCommunity=tuxedo\n"
                                  "ProbeTimeout=%4\n")
                       .arg(m_log.localPort())
                       .arg(port)
                       .arg(bridge)
                       .arg(TestSupport::ScaledMs(3000))
                       .toUtf8());
        conf.close();
        QDir().mkpath(m_dir.filePath("units"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEDI_SYSTEMD_UNIT_DIR", m_dir.filePath("units"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {"--run"});
        return m_process.waitForStarted()
            && QTest::qWaitFor([&] { return !lines().filter(QStringLiteral("P2 server [port=%1] - STARTED").arg(port)).isEmpty(); },
                               TestSupport::ProgramStartMs);
    }
    QStringList lines()
    {
        while (m_log.hasPendingDatagrams()) {
            QByteArray datagram(int(m_log.pendingDatagramSize()), 0);
            m_log.readDatagram(datagram.data(), datagram.size());
            const QString line = QString::fromUtf8(datagram);
            const int at = line.indexOf(QLatin1String("] "));
            m_lines << (at >= 0 ? line.mid(at + 2) : line);
        }
        return m_lines;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUdpSocket m_log;
    QStringList m_lines;
};

// A trap daemon of the fixture's community that hands every trap to the bash `script`.
bool StartForwardingDaemon(TrapReceiver& daemon, const QString& handler, const QString& script, QString* error)
{
    QFile file(handler);
    // One write of the whole text.
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return false;
    file.close();
    daemon.addConfigLine("authCommunity log,execute,net tuxedo");
    daemon.addConfigLine(QStringLiteral("traphandle default /bin/bash %1").arg(handler));
    return daemon.start(error);
}

// A trap daemon that hands each trap on at once to the receiver on `port`, one datagram per trap.
bool StartImmediateForwarding(TrapReceiver& daemon, const QString& handler, quint16 port, const QString& scratch, QString* error)
{
    return StartForwardingDaemon(daemon, handler,
                                 QStringLiteral("#!/bin/bash\nheld=$(mktemp -p '%2')\ncat >\"$held\"\ncat \"$held\" >/dev/udp/127.0.0.1/%1\n"
                                                "rm -f \"$held\"\n")
                                     .arg(port)
                                     .arg(scratch),
                                 error);
}

// The forwarded trap receiver with a trap daemon in front of it that hands each trap on at once.
struct ForwardedTraps
{
    CSNMPTrapper trapper;
    TrapReceiver daemon{QStringLiteral("fixture-only")};
    bool start(const QString& handler, const QString& scratch, QString* error)
    {
        const quint16 port = FreeUdpPort();
        return trapper.open(port) && StartImmediateForwarding(daemon, handler, port, scratch, error);
    }
};

#if defined(ZQV_TERMINAL_SERVER_BINARY)
// A position's programs for startPosition, the GUI ended with them.
struct PositionRun
{
    AgentRun agent;
    TerminalServerRun server{QStringLiteral(ZQV_TERMINAL_SERVER_BINARY)};
    QProcess gui;
    ~PositionRun()
    {
        gui.kill();
        gui.waitForFinished();
    }
};
#endif

} // namespace

class TestPositionMonitoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void followsTheTerminalGui();
    void operatorActionsAndCallsReachTheirRows();
    void forwardedCallsAreFiledUnderTheDialledParty();
    void restartsFileOnlyRealOutages();
    void sessionsAndVersionsReachTheCollector();
    void headsetRowReachesTheCollector();
    void mixerCuttingAudioFailsTheUnitUntilItKeepsTime();

private:
    // The stored terminal state and the unit's status, "<value>/<status>".
    QString stored();
    // The unit's statuses in the journal, in order: those of a position, or the `texts`.
    QStringList journal(const QStringList& texts = QStringList());
    bool waitStored(const QString& state, int timeoutMs);
    // Waits until the scanner has stored `count` more polls of the variable.
    bool waitPolls(int count);
    QString published();
    // The value snmpd gives for `oid`, as text without quotes; "?" when it gives none.
    QString snmpValue(const QString& oid);
    // The value the collector stored for the unit's variable `oid`; "null" for none.
    QString storedValue(const QString& oid);
    // Whether each of `oids` is stored as snmpd gives it (absent as null); else the first that
    // differs in `differing`.
    bool sameAsSnmpd(const QStringList& oids, QString* differing);
    // A database at `file` with the position's model (`model`, else the terminal state's), open
    // as m_db, m_paramId its unit's variable m_polledOid, and a scanner for it, not started.
    void makeScanner(const QString& file, const QStringList& model = QStringList());
    // The position's agent on a free P2 port (`port`), and snmpd for it.
    void startAgent(AgentRun& agent, quint16* port);
    // The GUI on `display` with `environment` added when a display is given, else offscreen.
    void startPosition(AgentRun& agent, TerminalServerRun& server, QProcess& gui, const QString& trapReceivers,
                       const QByteArray& form, const QString& guiFolder, const QByteArray& settings = QByteArray(),
                       const QString& display = QString(), const QProcessEnvironment& environment = QProcessEnvironment());

    QTemporaryDir m_dir;
    std::unique_ptr<CZURVDatabase> m_db;
    std::unique_ptr<CSNMPScanner> m_scanner;
    std::unique_ptr<SnmpDaemon> m_snmpd;
    QStringList m_log;
    int m_paramId = -1;
    QString m_polledOid = TermState;
};

void TestPositionMonitoring::initTestCase()
{
    const QString missing = ScannerTest::MissingPrerequisite();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(m_dir.isValid());
}

void TestPositionMonitoring::cleanup()
{
    if (m_scanner)
        m_scanner->stopScanning();
    m_scanner.reset();
    m_db.reset();
    m_snmpd.reset();
    m_polledOid = TermState;
}

QString TestPositionMonitoring::stored()
{
    const QString value = FbTest::firstValue(m_db.get(), QStringLiteral("select oid_value from tb_snmp_param_statuses "
                                                                        "where param_id = %1").arg(m_paramId))
                              .toString();
    const QVariant status = FbTest::firstValue(m_db.get(), "select status from tb_removable_elements where re_id = 501");
    return value + QLatin1Char('/') + (status.isNull() ? QStringLiteral("null") : status.toString());
}

QStringList TestPositionMonitoring::journal(const QStringList& texts)
{
    const QStringList kept = texts.isEmpty() ? QStringList{Working, NotWorking} : texts;
    QStringList entries;
    QSqlQuery query(*m_db->connection());
    // The unit's own statuses; the variable and reset notes of the same log are left out.
    if (query.exec("select description from tb_sys_monitoring_log where re_id = 501 order by log_id"))
        while (query.next())
            if (kept.contains(query.value(0).toString()))
                entries << query.value(0).toString();
    return entries;
}

bool TestPositionMonitoring::waitStored(const QString& state, int timeoutMs)
{
    return QTest::qWaitFor([&] { return stored() == state; }, timeoutMs);
}

bool TestPositionMonitoring::waitPolls(int count)
{
    const QString line = QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=").arg(m_paramId).arg(m_polledOid);
    const int before = m_log.filter(line).size();
    return QTest::qWaitFor([&] { return m_log.filter(line).size() >= before + count; }, TestSupport::EventWaitMs);
}

QString TestPositionMonitoring::published()
{
    const SnmpDaemon::ToolResult result = m_snmpd->run("snmpget", {TermState});
    return result.exitCode == 0 ? result.out.section(QLatin1String("INTEGER: "), 1).trimmed() : QString();
}

QString TestPositionMonitoring::snmpValue(const QString& oid)
{
    const SnmpDaemon::ToolResult result = m_snmpd->run("snmpget", {oid}, {"-Oqv"});
    if (result.exitCode != 0 || result.out.contains(QLatin1String("No Such")))
        return QStringLiteral("?");
    QString text = result.out.trimmed();
    if (text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    return text;
}

QString TestPositionMonitoring::storedValue(const QString& oid)
{
    QSqlQuery query(*m_db->connection());
    query.prepare("select oid_value from tb_snmp_param_statuses where re_id = 501 and oid = ?");
    query.addBindValue(oid);
    if (!query.exec() || !query.next())
        return QStringLiteral("no variable");
    return query.value(0).isNull() ? QStringLiteral("null") : query.value(0).toString();
}

bool TestPositionMonitoring::sameAsSnmpd(const QStringList& oids, QString* differing)
{
    for (const QString& oid : oids) {
        const QString shown = snmpValue(oid);
        const QString kept = storedValue(oid);
        if (kept != (shown == QLatin1String("?") ? QStringLiteral("null") : shown)) {
            *differing = QStringLiteral("%1: stored %2, snmpd %3").arg(oid, kept, shown);
            return false;
        }
    }
    return true;
}

void TestPositionMonitoring::makeScanner(const QString& file, const QStringList& model)
{
    const QString error = FbTest::makePatchedDatabase(file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_db.reset(new CZURVDatabase(QString(), file, QStringLiteral("SYSDBA"), QString(), FbTest::uniqueConnectionName("check")));
    QVERIFY(m_db->open());
    for (const QString& sql : model.isEmpty() ? Model(m_snmpd->port()) : model)
        QVERIFY2(FbTest::runStatement(m_db.get(), sql), qPrintable(sql));
    m_paramId = FbTest::firstValue(m_db.get(), QStringLiteral("select param_id from tb_snmp_param_statuses where re_id = 501 and oid = '%1'")
                                                   .arg(m_polledOid))
                    .toInt();
    QVERIFY(m_paramId > 0);
    m_scanner.reset(new CSNMPScanner);
    m_scanner->setTickPeriods(100, PollPeriodMs);
    connect(m_scanner.get(), &CSNMPScanner::DoLog, this, [this](int, QString text) { m_log << text; });
}

void TestPositionMonitoring::startAgent(AgentRun& agent, quint16* port)
{
    *port = FreeTcpPort();
    const quint16 bridge = FreeUdpPort();
    QVERIFY(agent.start(*port, bridge));
    QString error;
    m_snmpd.reset(new SnmpDaemon(QStringLiteral("tuxedo")));
    m_snmpd->addConfigLine(QStringLiteral("pass_persist %1 %2 -p %3").arg(P, QStringLiteral(STATUS_AGENT_PASS_BINARY)).arg(bridge));
    QVERIFY2(m_snmpd->start(&error), qPrintable(error));
}

// The position: its agent, snmpd for it, the terminal server with the panel `form` sending its
// traps to `trapReceivers`, and the GUI in `guiFolder`, up until the agent publishes an
// automatic terminal with its panel loaded.
void TestPositionMonitoring::startPosition(AgentRun& agent, TerminalServerRun& server, QProcess& gui,
                                           const QString& trapReceivers, const QByteArray& form, const QString& guiFolder,
                                           const QByteArray& settings, const QString& display,
                                           const QProcessEnvironment& environment)
{
    quint16 agentPort = 0;
    startAgent(agent, &agentPort);
    if (QTest::currentTestFailed())
        return;
    server.SetSnmpSettings(QStringLiteral("AgentAddress=127.0.0.1:%1\nReceiverAddresses=%2\n").arg(agentPort).arg(trapReceivers).toUtf8());
    QVERIFY(server.WriteFile("uiConfiguration.ui", form));
    QVERIFY2(server.Start(settings), qPrintable(server.Error()));
    QVERIFY(QDir().mkpath(guiFolder + "/config"));
    {
        QFile conf(guiFolder + "/config/terminal-gui.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[MAIN]\nServerAddress=127.0.0.1:%1\n[Misc]\nFullscreenOn=false\n[Debug]\nIgnoreHasVexas=true\n")
                       .arg(server.P1Port())
                       .toUtf8());
    }
#if defined(TERMINAL_GUI_PATH)
    QVERIFY(StartGuiProgram(gui, QStringLiteral(TERMINAL_GUI_PATH), guiFolder, QStringLiteral(ZEDI_WIDGET_PLUGIN_DIR),
                            display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb"), display, {},
                            environment));
#endif
    QVERIFY2(QTest::qWaitFor([&] { return published() == "3"; }, TestSupport::ProgramStartMs), qPrintable(agent.lines().join('\n')));
}

// The traps the position sends as it comes up are held back by a busy trap daemon and handed on
// only after the collector has polled the working position: they change nothing and file no
// journal entry. Then the GUI hangs (SIGSTOP) until its server drops it, and goes on (SIGCONT):
// the position is "not working" and, within a poll period of the GUI's return, "working" again,
// although the GUI's quick states after its return (locked, loading, ready) come as a burst of
// traps. Twice.
// Loading is published as 0 between two 3s. The trap daemon hands the burst on one trap at a
// time, so on a busy host the loading trap (or a poll made while the GUI loaded) may be stored
// and evaluated before the ready one arrives: then, and only then, the journal holds the loading
// state as well, and the ready state's status is written an evaluation after its value.
void TestPositionMonitoring::followsTheTerminalGui()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    // The forwarded trap receiver, and the trap daemon in front of it: each trap goes to a
    // program of its own that waits while the gate file is missing. While the reorder file is
    // there, a trap of the loading state (terminal state 0) waits until a trap the agent sent
    // after it has been handed on (at most 3 s): it comes late, as from a busy daemon.
    CSNMPTrapper trapper;
    const quint16 forwardPort = FreeUdpPort();
    QVERIFY(trapper.open(forwardPort));
    const QString gate = m_dir.filePath("gate-open");
    const QString reorder = m_dir.filePath("reorder");
    const QString forwarded = m_dir.filePath("forwarded");
    TrapReceiver daemon(QStringLiteral("fixture-only"));
    QString error;
    // One datagram per trap.
    QVERIFY2(StartForwardingDaemon(daemon, m_dir.filePath("forward.sh"), QStringLiteral("#!/bin/bash\nheld=$(mktemp -p '%3')\ncat >\"$held\"\n"
                                    "while [ ! -e '%1' ]; do sleep 0.05; done\n"
                                    "number=$(sed -n 's/.*120312\\.3\\.1\\.24\\.0 \"\\{0,1\\}[0-9a-f]*:\\([0-9]*\\).*/\\1/p' \"$held\")\n"
                                    "forward() { cat \"$held\" >/dev/udp/127.0.0.1/%2; echo \"$number\" >>'%5'; rm -f \"$held\"; }\n"
                                    // The daemon runs one handler at a time: the held one goes on apart.
                                    "if [ -e '%4' ] && [ -n \"$number\" ] && grep -Eq '120312\\.3\\.1\\.1\\.0 0[[:space:]]*$' \"$held\"; then\n"
                                    "  ( for i in $(seq 1 60); do\n"
                                    "      awk -v n=\"$number\" '$1 > n { found = 1 } END { exit !found }' '%5' 2>/dev/null && break\n"
                                    "      sleep 0.05\n"
                                    "    done\n"
                                    "    forward ) </dev/null >/dev/null 2>&1 &\n"
                                    "  exit 0\n"
                                    "fi\n"
                                    "forward\n")
                         .arg(gate)
                         .arg(forwardPort)
                         .arg(m_dir.path())
                                                 .arg(reorder, forwarded),
                                   &error),
             qPrintable(error));

    // The position: agent, snmpd for it, terminal server, GUI.
    AgentRun agent;
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    QProcess gui;
    struct Resume
    {
        QProcess& p;
        ~Resume()
        {
            if (p.processId() > 0)
                ::kill(pid_t(p.processId()), SIGCONT);
            p.kill();
            p.waitForFinished();
        }
    } resume{gui};
    using namespace PanelForms;
    startPosition(agent, server, gui, daemon.address(),
                  plainForm(tabs("tabs", {{"Phone", callButton("c1", "Director", 10, 10)}}), {{"toolbar", "btHold=2"}}),
                  m_dir.filePath("gui"));
    if (QTest::currentTestFailed())
        return;

    // The collector comes up on a database with the position, its traps still held back.
    const QString file = m_dir.filePath("monitoring.fdb");
    makeScanner(file);
    if (QTest::currentTestFailed())
        return;
    // Each status trap as it comes, and what the scanner did with it (its lines between the two
    // handlers): one that comes after a trap the agent sent later must not be stored.
    int trapLogFrom = 0;
    quint64 newestSent = 0;
    QStringList lateTraps;
    QStringList lateStored;
    connect(&trapper, &CSNMPTrapper::TrapReceived, this, [&](QSnmpTrapVariableContainer*) { trapLogFrom = m_log.size(); });
    connect(&trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    connect(&trapper, &CSNMPTrapper::TrapReceived, this, [&](QSnmpTrapVariableContainer* trap) {
        if (!trap || trap->trapOid != P + QLatin1String(".10.1"))
            return;
        QString term;
        CValueOrder::Sequence sequence;
        for (const QSnmpTrapVariable* v : qAsConst(trap->variables)) {
            if (v->oid == TermState)
                term = v->value;
            else if (v->oid == QLatin1String(SnmpTrapSender::SequenceOid))
                sequence = CValueOrder::ParseSequence(v->value);
        }
        if (!sequence.known || sequence.number > newestSent) {
            newestSent = qMax(newestSent, sequence.number);
            return;
        }
        lateTraps << QStringLiteral("%1 (number %2)").arg(term).arg(sequence.number);
        const QString stored = QStringLiteral("SAVE TRAP VAR[PARAM_ID=%1, RE_ID=501, OID=%2, OID_VALUE=%3]").arg(m_paramId).arg(TermState, term);
        if (!m_log.mid(trapLogFrom).filter(stored).isEmpty())
            lateStored << QStringLiteral("%1 (number %2)").arg(term).arg(sequence.number);
    });
    connect(&trapper, &CSNMPTrapper::DoLog, this, [this](int, QString text) { m_log << text; });
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(waitStored("3/0", TestSupport::ProgramStartMs), qPrintable(stored() + '\n' + m_log.join('\n')));
    QCOMPARE(journal(), QStringList{Working});

    // The held traps (the agent's start, 0 and 1 before the GUI came) go on to the collector.
    const auto statusTrapsSent = [&] { return agent.lines().filter(QStringLiteral("Send term status [")).size(); };
    // Counted as they come, not by the scanner's trap lines: a burst of more than the log's
    // rate folds those lines into a count.
    int statusTrapsReceived = 0;
    connect(&trapper, &CSNMPTrapper::TrapReceived, this, [&](QSnmpTrapVariableContainer* trap) {
        if (trap && trap->trapOid == P + QLatin1String(".10.1"))
            ++statusTrapsReceived;
    });
    const int held = statusTrapsSent();
    QVERIFY2(held >= 2, qPrintable(agent.lines().join('\n')));
    QCOMPARE(statusTrapsReceived, 0);
    QVERIFY(QFile(gate).open(QIODevice::WriteOnly));
    // On a failure: how many came, the trap lines on both sides, and the traps still held by the
    // handler (its files not yet forwarded).
    QVERIFY2(QTest::qWaitFor([&] { return statusTrapsReceived >= held; }, TestSupport::EventWaitMs),
             qPrintable(QStringLiteral("%1 of %2 status traps arrived, %3 held; ")
                            .arg(statusTrapsReceived)
                            .arg(held)
                            .arg(QDir(m_dir.path()).entryList({QStringLiteral("tmp.*")}, QDir::Files).size())
                        + (agent.lines().filter(QStringLiteral("Send term status [")) + m_log.filter(QStringLiteral("TRAP")))
                              .join('\n')
                              .right(TestSupport::MessageTailChars)));
    QVERIFY(waitPolls(2));
    QCOMPARE(stored(), QStringLiteral("3/0"));
    QCOMPARE(journal(), QStringList{Working});

    // The scanner's and the agent's lines since a moment, when a state never comes.
    const auto dump = [&](int from, int agentFrom) {
        for (const QString& line : m_log.mid(from))
            qInfo().noquote() << line;
        for (const QString& line : agent.lines().mid(agentFrom))
            qInfo().noquote() << "agent:" << line;
    };
    QStringList expected{Working};
    // A journal out of step: the lines since the last round's return say which state came.
    int settledFrom = m_log.size();
    int agentSettledFrom = agent.lines().size();
    const auto compareJournal = [&] {
        const bool same = journal() == expected;
        if (!same)
            dump(settledFrom, agentSettledFrom);
        return same;
    };
    for (int round = 1; round <= 2; ++round) {
        // The GUI hangs: its server drops it once its 30 s ping time-out has passed, and the
        // collector files the failure once it has lasted the status hold.
        const int sinceStop = m_log.size();
        const int agentSinceStop = agent.lines().size();
        QCOMPARE(::kill(pid_t(gui.processId()), SIGSTOP), 0);
        if (!waitStored("1/3", TestSupport::ScaledMs(60000 + StatusHold::DefaultMs))) {
            dump(sinceStop, agentSinceStop);
            QCOMPARE(stored(), QStringLiteral("1/3"));
        }
        expected << NotWorking;
        QVERIFY2(compareJournal(), qPrintable(journal().join(", ")));
        // It goes on, finds its link gone, comes back locked, loads its panel and is ready; the
        // loading state's trap comes after the ready one.
        const int sinceReturn = m_log.size();
        const int agentSinceReturn = agent.lines().size();
        const int lateBefore = lateTraps.size();
        QVERIFY(QFile(reorder).open(QIODevice::WriteOnly));
        QCOMPARE(::kill(pid_t(gui.processId()), SIGCONT), 0);
        QVERIFY(QTest::qWaitFor([&] { return published() == "3"; }, TestSupport::ProgramStartMs));
        QElapsedTimer back;
        back.start();
        QVERIFY2(waitStored("3/0", PollPeriodMs + TestSupport::EventWaitMs), qPrintable(stored()));
        qInfo("round %d: stored as working %lld ms after the agent published it", round, back.elapsed());
        QVERIFY2(back.elapsed() <= PollPeriodMs + TestSupport::ScaledMs(1500), qPrintable(QString::number(back.elapsed())));
        // And stays so. A value stored within these polls (the ready state after the loading
        // one) is evaluated once its write is answered, and the status is written after that:
        // the element ends working, not at the moment the value lands.
        QVERIFY(waitPolls(3));
        if (!waitStored("3/0", TestSupport::EventWaitMs)) {
            // The scanner's lines since the return tell how the status got out of step.
            dump(sinceReturn, agentSinceReturn);
            QCOMPARE(stored(), QStringLiteral("3/0"));
        }
        // The burst is over once the agent has sent the loading state and the ready one after it,
        // and all its status traps have come (the held one after the ready one).
        const auto sentSinceReturn = [&] { return agent.lines().mid(agentSinceReturn).filter(QStringLiteral("Send term status [")); };
        const auto burstSent = [&] {
            const QStringList lines = sentSinceReturn();
            int loading = -1;
            for (int i = 0; i < lines.size(); ++i)
                if (lines[i].contains(QLatin1String("[term=0,")))
                    loading = i;
            return loading >= 0 && !lines.mid(loading + 1).filter(QStringLiteral("[term=3,")).isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(burstSent, TestSupport::ProgramStartMs), qPrintable(sentSinceReturn().join('\n')));
        QVERIFY2(QTest::qWaitFor([&] { return statusTrapsReceived >= statusTrapsSent(); }, TestSupport::EventWaitMs),
                 qPrintable(QStringLiteral("%1 of %2 status traps arrived").arg(statusTrapsReceived).arg(statusTrapsSent())));
        QVERIFY(QFile::remove(reorder));
        // The loading state's trap came after the ready one and was not stored: the agent sent
        // it before. The ready state stays.
        const QString sent = sentSinceReturn().join('\n');
        QVERIFY2(lateTraps.size() > lateBefore, qPrintable(QStringLiteral("no trap came late; sent:\n") + sent));
        QVERIFY2(lateStored.isEmpty(), qPrintable(QStringLiteral("stored although sent before the trap stored last: ")
                                                  + lateStored.join(", ") + "\nsent:\n" + sent));
        // So the loading state is journalled only when a poll caught it while the GUI loaded:
        // then it was the position's state at that moment, stored in its order.
        const QString loadingSaved = QStringLiteral("SAVE VAR [id=%1, ip=, oid=%2, oid_val=0,").arg(m_paramId).arg(TermState);
        const bool loadingPolled = !m_log.mid(sinceReturn).filter(loadingSaved).isEmpty();
        if (loadingPolled && journal().size() > expected.size() + 1) {
            qInfo("round %d: a poll caught the loading state and it was journalled", round);
            expected << Working << NotWorking;
        }
        expected << Working;
        QVERIFY2(compareJournal(), qPrintable(journal().join(", ")));
        settledFrom = sinceReturn;
        agentSettledFrom = agentSinceReturn;
    }
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// An operator action of the real terminal GUI (maintenance switched on and off from the control
// link) goes as a STATS record to its server, on to the agent, as the agent's statistic trap
// through snmptrapd to the collector, and into the operator-action table that the control GUI's
// journal reads: each action once, in order, with its name, its position and a time of now
// (milliseconds at the GUI, a local timestamp in the row). Twice. Then unanswered calls to the
// position take the same road into the call statistics, filed now, and the totals the control
// GUI shows count them as calls without adding time.
void TestPositionMonitoring::operatorActionsAndCallsReachTheirRows()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    ForwardedTraps traps;
    QString error;
    QVERIFY2(traps.start(m_dir.filePath("forward-now.sh"), m_dir.path(), &error), qPrintable(error));
    PositionRun position;
    AgentRun& agent = position.agent;
    TerminalServerRun& server = position.server;
    QProcess& gui = position.gui;
    using namespace PanelForms;
    // The position's telephone: a SIP point of the server on channel 1, on the panel's key.
    const quint16 sipPort = FreeUdpPort();
    const MediaPortBlock mediaPorts(10);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    // Its second key (the position's own address as the caller's target, the SIP caller 100 of
    // this host) answers that caller's calls by itself, as the position's own answer.
    const QByteArray phone = "<widget class=\"ZURVButton\" name=\"c1\">" + geometry(10, 10, 150, 70) + prop("buttonID", "string", "c1")
                             + prop("text", "string", "Director") + prop("channelID", "uint", "1")
                             + prop("called", "string", "sip:c1@10.0.0.1") + "</widget>\n"
                             + "<widget class=\"ZURVButton\" name=\"a1\">" + geometry(170, 10, 150, 70) + prop("buttonID", "string", "a1")
                             + prop("text", "string", "Tower") + prop("channelID", "uint", "1")
                             + prop("caller", "string", "sip:200@127.0.0.1") + prop("called", "string", "sip:100@127.0.0.1")
                             + prop("autoanswer", "bool", "true") + "</widget>\n"
                             // A key of a long Cyrillic name for a caller of a long address,
                             // answered by itself as well: its records are several traps long.
                             + "<widget class=\"ZURVButton\" name=\"l1\">" + geometry(330, 10, 150, 70)
                             + prop("buttonID", "string", "l1") + prop("text", "string", LongKeyName().toUtf8())
                             + prop("channelID", "uint", "1") + prop("caller", "string", "sip:200@127.0.0.1")
                             + prop("called", "string", "sip:" + LongCaller.toUtf8() + "@127.0.0.1")
                             + prop("autoanswer", "bool", "true") + "</widget>\n";
    // And its headset, on a sound card that keeps what it plays: a call is answered into it.
    server.AddAlsaFileOutput(QStringLiteral("zedi_headset"));
    startPosition(agent, server, gui, traps.daemon.address(),
                  plainForm(tabs("tabs", {{"Phone", phone}}), {{"vexachannels", "7"}, {"defvexachannels", "7,7,7,7"}}),
                  m_dir.filePath("gui-actions"),
                  QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%2\n"
                                 "[CHANNEL.1]\nConnection=SIP.A\n[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset_#1\n"
                                 "[CHANNEL.7]\nConnection=AUDIO.HS\n")
                      .arg(sipPort)
                      .arg(mediaPorts.Range(0, 10))
                      .toUtf8());
    if (QTest::currentTestFailed())
        return;

    const QString file = m_dir.filePath("actions.fdb");
    makeScanner(file);
    if (QTest::currentTestFailed())
        return;
    connect(&traps.trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());

    // The control link, as the control GUI's client opens it: a level-1 PING, then the orders.
    QTPKTClientTransport link;
    QSignalSpy linked(&link, &QTPKTClientTransport::ServerConnected);
    QSignalSpy answers(&link, &QTPKTClientTransport::ServerDataReceived);
    link.Connect(QHostAddress(QHostAddress::LocalHost), server.P1Port(), false);
    QVERIFY(linked.count() > 0 || linked.wait(TestSupport::EventWaitMs));
    const auto send = [&](auto rec) {
        QByteArray packet;
        rec.Write(packet);
        const int before = answers.size();
        return link.Send(packet) && QTest::qWaitFor([&] { return answers.size() > before; }, TestSupport::EventWaitMs);
    };
    P1Protocol::P1Ping ping;
    ping.head.code = P1Protocol::P1_PING_L1;
    ping.timeout = 60000;
    QVERIFY(send(ping));
    const auto maintenance = [&](bool on) {
        P1Protocol::P1AppControlRequest order;
        order.head.cid = on ? 1 : 2;
        order.action = 7;
        order.argument = on ? "1" : "0";
        return send(order);
    };

    const QString name = QStringLiteral("Техобслуживание");
    const auto rows = [&] {
        QStringList found;
        QSqlQuery query(*m_db->connection());
        if (query.exec("select se_id, channel_id, flags, button_name, start_time from tb_terminal_operator_actions order by id"))
            while (query.next()) {
                const QDateTime at = query.value(4).toDateTime();
                const qint64 off = qAbs(at.secsTo(QDateTime::currentDateTime()));
                found << QStringLiteral("%1 %2 %3 %4 %5").arg(query.value(0).toString(), query.value(1).toString(),
                                                             query.value(2).toString(), query.value(3).toString(),
                                                             off < 600 ? QStringLiteral("now") : at.toString(Qt::ISODate));
            }
        return found;
    };
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
        for (const bool on : {true, false}) {
            QVERIFY(maintenance(on));
            expected << QStringLiteral("500 0 %1 %2 now").arg(on ? 176 : 177).arg(name);
            if (!QTest::qWaitFor([&] { return rows().size() >= expected.size(); }, TestSupport::ProgramStartMs)) {
                // Where the action stopped: the GUI's statistic commands, the agent, the scanner.
                const QStringList out = QString::fromUtf8(gui.readAllStandardOutput()).split('\n');
                qInfo().noquote() << out.filter("STATS OA").join('\n') << agent.lines().join('\n').right(2000)
                                  << m_log.join('\n').right(2000);
            }
            QCOMPARE(rows(), expected);
        }
    }

    // Calls nobody answered, each given up by its caller (300, of no key) while it rang at the
    // position: each is a call in the statistics, with the code of its end in place of a
    // duration, and the totals count them without adding time.
    SipPeer caller;
    const auto fromUnknown = [](QByteArray request) { return request.replace("sip:100@", "sip:300@"); };
    const auto talks = [&] {
        QStringList found;
        QSqlQuery query(*m_db->connection());
        if (query.exec("select se_id, channel_id, duration, start_time, flags from tb_terminal_talk_statistic order by id"))
            while (query.next()) {
                const qint64 off = qAbs(query.value(3).toDateTime().secsTo(QDateTime::currentDateTime()));
                found << QStringLiteral("%1 %2 %3 %4 %5").arg(query.value(0).toString(), query.value(1).toString(),
                                                             query.value(2).toLongLong() > 2147482648LL ? QStringLiteral("unanswered")
                                                                                                       : query.value(2).toString(),
                                                             off < 600 ? QStringLiteral("now") : query.value(3).toDateTime().toString(Qt::ISODate),
                                                             query.value(4).toString());
            }
        return found;
    };
    QStringList calls;
    for (int call = 1; call <= 2; ++call) {
        const QString callId = QStringLiteral("stat%1").arg(call);
        caller.Send(fromUnknown(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, {},
                                                   caller.AudioOffer(FreePortPair()))),
                    sipPort);
        const auto answered = [&](int status) { return caller.HasResponse(callId, status); };
        QVERIFY(QTest::qWaitFor([&] { return answered(180); }, TestSupport::EventWaitMs));
        caller.Send(fromUnknown(caller.OutOfDialog("CANCEL", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1)), sipPort);
        QVERIFY(QTest::qWaitFor([&] { return answered(487); }, TestSupport::EventWaitMs));
        caller.Send(fromUnknown(caller.OutOfDialog("ACK", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1)), sipPort);
        calls << QStringLiteral("500 1 unanswered now 6"); // incoming (2), indirect (4): a caller of no key
        QVERIFY2(QTest::qWaitFor([&] { return talks().size() >= calls.size(); }, TestSupport::ProgramStartMs),
                 qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
        QCOMPARE(talks(), calls);
    }
    const QVariant flags = FbTest::firstValue(m_db.get(), "select first 1 flags from tb_terminal_talk_statistic");
    QSqlQuery totals(*m_db->connection());
    QVERIFY(totals.prepare("select total_count, total_dur from STATS_GETSUMMARIES(dateadd(-1 day to current_timestamp), "
                           "dateadd(1 day to current_timestamp), ?, '')"));
    totals.addBindValue(flags);
    QVERIFY2(totals.exec() && totals.next(), qPrintable(totals.lastError().text()));
    QCOMPARE(totals.value(0).toInt(), 2);
    QCOMPARE(totals.value(1).toLongLong(), 0LL);

    // Calls of the caller 100 that the position answers (its key answers by itself), talked for
    // a while and ended by the caller: each is filed with its talk time, which lies between what
    // the caller held it (from the answer to its BYE) and the whole call; the totals the control
    // GUI shows by kind count every call, and add the answered calls' time only.
    qint64 answeredSum = 0;
    for (int call = 1; call <= 2; ++call) {
        const QString callId = QStringLiteral("talk%1").arg(call);
        QElapsedTimer whole;
        whole.start();
        caller.Send(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, {},
                                       caller.AudioOffer(FreePortPair())),
                    sipPort);
        if (!QTest::qWaitFor([&] { return caller.HasResponse(callId, 200); }, TestSupport::EventWaitMs)) {
            for (const SipMessage& m : caller.Responses())
                qInfo().noquote() << m.Header("Call-ID") << m.Status();
            QFAIL(qPrintable(QString::fromUtf8(gui.readAllStandardOutput()).right(TestSupport::MessageTailChars)));
        }
        QElapsedTimer held;
        held.start();
        const SipMessage ok = caller.FinalAnswers(callId).first();
        caller.Send(caller.InDialog("ACK", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, ok), sipPort);
        QTest::qWait(2000 * call);
        const qint64 heldMs = held.elapsed();
        caller.Send(caller.InDialog("BYE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 2, ok), sipPort);
        QVERIFY(QTest::qWaitFor([&] { return caller.FinalAnswers(callId).size() >= 2; }, TestSupport::EventWaitMs));
        QVERIFY2(QTest::qWaitFor([&] { return talks().size() >= calls.size() + 1; }, TestSupport::ProgramStartMs),
                 qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
        const qint64 wholeMs = whole.elapsed();
        const QStringList row = talks().value(calls.size()).split(' ');
        QCOMPARE(row.size(), 5);
        QCOMPARE(row.mid(0, 2), (QStringList{"500", "1"}));
        QCOMPARE(row.at(3), QStringLiteral("now"));
        QCOMPARE(row.at(4), QStringLiteral("2")); // incoming, on its own key
        const qint64 duration = row.at(2).toLongLong();
        // The GUI learns of the answer and of the end a moment after the caller: slack for a
        // loaded host.
        const qint64 slackMs = TestSupport::ScaledMs(300);
        QVERIFY2(duration >= heldMs - slackMs && duration <= wholeMs + slackMs,
                 qPrintable(QStringLiteral("%1 ms filed, held %2 ms, whole %3 ms").arg(row.at(2)).arg(heldMs).arg(wholeMs)));
        answeredSum += duration;
        calls << talks().value(calls.size());
        QCOMPARE(talks(), calls);
    }
    QSqlQuery byKind(*m_db->connection());
    QVERIFY(byKind.prepare("select flags, total_count, total_dur from STATS_GETSUMMARIES_BYKIND(dateadd(-1 day to current_timestamp), "
                           "dateadd(1 day to current_timestamp), '2,6', '') order by flags"));
    QVERIFY2(byKind.exec(), qPrintable(byKind.lastError().text()));
    QStringList kinds;
    while (byKind.next())
        kinds << QStringLiteral("%1: %2 calls, %3 ms").arg(byKind.value(0).toString(), byKind.value(1).toString(), byKind.value(2).toString());
    QCOMPARE(kinds, (QStringList{QStringLiteral("2: 2 calls, %1 ms").arg(answeredSum), QStringLiteral("6: 2 calls, 0 ms")}));

    // Calls of the long address on the key of the long Cyrillic name: each record (some 1100
    // bytes, 2200 as the trap's hex, where a trap used to carry some 350) reaches its row
    // whole, the key's name and the call's text with both addresses. Twice.
    const auto longRows = [&] {
        QStringList found;
        QSqlQuery query(*m_db->connection());
        if (query.exec("select button_name, call_address from tb_terminal_talk_statistic where channel_id = 1 order by id"))
            while (query.next())
                if (query.value(0).toString() == LongKeyName())
                    found << query.value(1).toString();
        return found;
    };
    const auto fromLong = [](QByteArray request) { return request.replace("sip:100@", "sip:" + LongCaller.toUtf8() + "@"); };
    for (int call = 1; call <= 2; ++call) {
        const QString callId = QStringLiteral("long%1").arg(call);
        caller.Send(fromLong(caller.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, {},
                                                caller.AudioOffer(FreePortPair()))),
                    sipPort);
        QVERIFY2(QTest::qWaitFor([&] { return caller.HasResponse(callId, 200); }, TestSupport::EventWaitMs),
                 qPrintable(QString::fromUtf8(gui.readAllStandardOutput()).right(TestSupport::MessageTailChars)));
        const SipMessage ok = caller.FinalAnswers(callId).first();
        caller.Send(fromLong(caller.InDialog("ACK", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 1, ok)), sipPort);
        QTest::qWait(500);
        caller.Send(fromLong(caller.InDialog("BYE", QHostAddress(QHostAddress::LocalHost), sipPort, callId, 2, ok)), sipPort);
        QVERIFY2(QTest::qWaitFor([&] { return longRows().size() >= call; }, TestSupport::ProgramStartMs),
                 qPrintable((agent.lines().filter("Trap finished") + m_log.filter("TRAP")).join('\n').right(TestSupport::MessageTailChars)));
        const QString text = longRows().value(call - 1);
        QVERIFY2(text.contains(LongCaller + QStringLiteral("@127.0.0.1")) && text.contains(QLatin1String("200@127.0.0.1")),
                 qPrintable(text));
        QVERIFY2(text.toUtf8().size() + LongKeyName().toUtf8().size() > 1000, qPrintable(text));
    }
    QVERIFY(agent.lines().filter("Trap finished FAIL").isEmpty());
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// Forwarded calls in the call statistics, as the position's server reports their parties. A call
// the position forwards (its own forwarding set, so the server answers the ringing call with a
// 302 naming the target) leaves no row there: the position forgets a session once it has
// referred it. A call the operator places that the far end redirects with a 302 goes on to the
// target, and its row names the dialled party: the server's session keeps the called address
// it was activated with, the redirect reaches the GUI only as the session's refer state, and the
// row's text takes the called party from the session status. Twice each.
void TestPositionMonitoring::forwardedCallsAreFiledUnderTheDialledParty()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    ZEDI_SCREEN_WITH_ACCESSIBILITY(xvfb, bus);
    ForwardedTraps traps;
    QString error;
    QVERIFY2(traps.start(m_dir.filePath("forward-redirect.sh"), m_dir.path(), &error), qPrintable(error));
    PositionRun position;
    using namespace PanelForms;
    const quint16 sipPort = FreeUdpPort();
    const MediaPortBlock mediaPorts(10);
    QVERIFY2(mediaPorts.IsValid(), "no free block of media ports");
    // The dialled party redirects every call of the position to the target, which answers.
    SipPeer dialled;
    SipPeer target;
    target.autoAnswer << QStringLiteral("BYE");
    const QString dialledAddress = QStringLiteral("sip:200@127.0.0.1:%1").arg(dialled.Port());
    const QString targetAddress = QStringLiteral("sip:300@127.0.0.1:%1").arg(target.Port());
    const QString key = QStringLiteral("Диспетчер подхода");
    const QByteArray phone = "<widget class=\"ZURVButton\" name=\"c1\">" + geometry(10, 10, 150, 70) + prop("buttonID", "string", "c1")
                             + prop("text", "string", key.toUtf8()) + prop("channelID", "uint", "1")
                             + prop("caller", "string", "sip:100@127.0.0.1") + prop("called", "string", dialledAddress.toUtf8())
                             + "</widget>\n";
    // The position forwards its incoming calls to the same target.
    const QString guiFolder = m_dir.filePath("gui-forwarded");
    QVERIFY(QDir().mkpath(guiFolder + "/config"));
    {
        QFile state(guiFolder + "/config/referstate.conf");
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(QStringLiteral("[Refer]\nName=Target\nTo=%1\nChan=\nMode=0\n").arg(targetAddress).toUtf8());
    }
    position.server.AddAlsaFileOutput(QStringLiteral("zedi_headset"));
    startPosition(position.agent, position.server, position.gui, traps.daemon.address(),
                  plainForm(phone, {{"vexachannels", "7"},
                                    {"defvexachannels", "7,7,7,7"},
                                    {"toolbar", "btGlobalHangup=2"},
                                    {"toolbar1", "btGlobalHangup"}}),
                  guiFolder,
                  QStringLiteral("[SIP.A]\nType=udp\nReceiverAddress=127.0.0.1:%1\nMediaAddress=127.0.0.1\nMediaPorts=%2\n"
                                 "[CHANNEL.1]\nConnection=SIP.A\n[AUDIO.HS]\nOutDevice=~audio-head~zedi_headset_#1\n"
                                 "[CHANNEL.7]\nConnection=AUDIO.HS\n")
                      .arg(sipPort)
                      .arg(mediaPorts.Range(0, 10))
                      .toUtf8(),
                  xvfb.Display(), bus.Environment());
    if (QTest::currentTestFailed())
        return;
    bus.Follow(position.gui.processId());
    const QString file = m_dir.filePath("forwarded.fdb");
    makeScanner(file);
    if (QTest::currentTestFailed())
        return;
    connect(&traps.trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());

    const auto rows = [&] {
        QStringList found;
        QSqlQuery query(*m_db->connection());
        if (query.exec("select flags, button_name, call_address from tb_terminal_talk_statistic order by id"))
            while (query.next())
                found << QStringLiteral("%1 %2: %3").arg(query.value(0).toString(), query.value(1).toString(),
                                                         query.value(2).toString());
        return found;
    };
    const auto guiTail = [&] { return QString::fromUtf8(position.gui.readAllStandardOutput()).right(TestSupport::MessageTailChars); };
    const QString plainDialled = dialledAddress.mid(4);
    const QString plainTarget = targetAddress.mid(4);
    for (int round = 1; round <= 2; ++round) {
        const QString name = QStringLiteral("round %1: ").arg(round);
        // The dialled party calls the position: forwarded to the target by a 302.
        const QString incoming = QStringLiteral("fwd%1").arg(round);
        dialled.Send(dialled.OutOfDialog("INVITE", QHostAddress(QHostAddress::LocalHost), sipPort, incoming, 1, {},
                                         dialled.AudioOffer(FreePortPair())),
                     sipPort);
        QVERIFY2(QTest::qWaitFor([&] { return dialled.HasResponse(incoming, 302); }, TestSupport::ProgramStartMs),
                 qPrintable(name + guiTail()));
        const SipMessage moved = dialled.FinalAnswers(incoming).first();
        QVERIFY2(moved.Header("Contact").contains(plainTarget), qPrintable(name + moved.Header("Contact")));
        dialled.Send(dialled.OutOfDialog("ACK", QHostAddress(QHostAddress::LocalHost), sipPort, incoming, 1), sipPort);

        // The operator calls the dialled party, which redirects the call to the target.
        const int invites = dialled.Requests("INVITE").size();
        const QRect where = bus.WaitFor(QString(), key, TestSupport::EventWaitMs);
        QVERIFY2(!where.isNull(), qPrintable(bus.Dump()));
        QVERIFY(xvfb.Click(where));
        QVERIFY2(QTest::qWaitFor([&] { return dialled.Requests("INVITE").size() > invites; }, TestSupport::EventWaitMs),
                 qPrintable(name + guiTail()));
        const SipMessage placed = dialled.Requests("INVITE").last();
        QVERIFY2(placed.RequestUri() == dialledAddress, qPrintable(placed.RequestUri()));
        const int redirected = target.Requests("INVITE").size();
        dialled.Respond(placed, 302, "Moved Temporarily", {QStringLiteral("Contact: <%1>").arg(targetAddress)});
        QVERIFY2(QTest::qWaitFor([&] { return target.Requests("INVITE").size() > redirected; }, TestSupport::EventWaitMs),
                 qPrintable(name + guiTail()));
        const SipMessage invite = target.Requests("INVITE").last();
        QCOMPARE(invite.RequestUri(), targetAddress);
        const int acks = target.Requests("ACK").size();
        target.Respond(invite, 200, "OK", {QStringLiteral("Contact: <%1>").arg(targetAddress), "Content-Type: application/sdp"},
                       target.AudioOffer(FreePortPair()));
        QVERIFY2(QTest::qWaitFor([&] { return target.Requests("ACK").size() > acks; }, TestSupport::EventWaitMs),
                 qPrintable(name + guiTail()));
        // Talked a moment; the row does not depend on how long.
        QTest::qWait(1000);
        const int byes = target.Requests("BYE").size();
        const QRect hangup = bus.WaitFor(QString(), QStringLiteral("ОТБОЙ"), TestSupport::EventWaitMs);
        QVERIFY2(!hangup.isNull(), qPrintable(bus.Dump()));
        QVERIFY(xvfb.Click(hangup));
        QVERIFY2(QTest::qWaitFor([&] { return target.Requests("BYE").size() > byes; }, TestSupport::EventWaitMs),
                 qPrintable(name + guiTail()));

        // One row a round: the placed call, outgoing (flags 0) on its key, to the dialled party.
        QVERIFY2(QTest::qWaitFor([&] { return rows().size() >= round; }, TestSupport::ProgramStartMs),
                 qPrintable(name + m_log.join('\n').right(TestSupport::MessageTailChars)));
        const QStringList found = rows();
        QCOMPARE(found.size(), round);
        const QString row = found.last();
        QVERIFY2(row.startsWith(QStringLiteral("0 ") + key + QStringLiteral(": ")), qPrintable(row));
        QVERIFY2(row.contains(QStringLiteral("100@127.0.0.1 -> ") + plainDialled), qPrintable(row));
        QVERIFY2(!row.contains(plainTarget), qPrintable(row));
    }
    QVERIFY2(position.server.Stop(), qPrintable(position.server.Error()));
#endif
}

// The position's server restarted twice: the collector sees the position down (the agent's
// terminal state 0 stored), the server and its GUI are back within the collector's status hold,
// and the journal files no outage; the failure is counted as not filed. Each restart comes right
// after the GUI's keep-alive, so that the GUI dials again a whole keep-alive period later (the
// longest a restart lasts): the failure it shows the collector is shorter than the collector's
// shipped hold as it stands, unscaled. Then the server stays away longer than the hold: the
// outage is filed once the hold has passed, and its end as soon as the server and GUI are back.
void TestPositionMonitoring::restartsFileOnlyRealOutages()
{
#if !defined(TERMINAL_GUI_PATH) || !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal GUI or server is not built");
#else
    ForwardedTraps traps;
    QString error;
    QVERIFY2(traps.start(m_dir.filePath("forward-restarts.sh"), m_dir.path(), &error), qPrintable(error));
    PositionRun position;
    TerminalServerRun& server = position.server;
    // Where the GUI dials again after each restart.
    server.SetP1Port(FreeTcpPort());
    // The GUI's keep-alives in the server's output (level 6, with the log files that echo it).
    const QString serverOutput = m_dir.filePath("server-restarts.log");
    server.SetOutputFile(serverOutput);
    server.SetLogLevel(8 + 6);
    const auto guiPings = [&] {
        QFile output(serverOutput);
        return output.open(QIODevice::ReadOnly) ? int(output.readAll().count("DBG: PING from SCN")) : 0;
    };
    using namespace PanelForms;
    startPosition(position.agent, server, position.gui, traps.daemon.address(), plainForm(tabs("tabs", {{"Phone", callButton("c1", "Director", 10, 10)}})),
                  m_dir.filePath("gui-restarts"));
    if (QTest::currentTestFailed())
        return;
    const QString file = m_dir.filePath("restarts.fdb");
    makeScanner(file);
    if (QTest::currentTestFailed())
        return;
    // A site's hold for restarts, scaled for what the scanner does on a loaded host; unscaled, it
    // must outlast a restart of the server with its GUI's return, which dials again only at its
    // next 10 s keep-alive tick.
    const int holdMs = TestSupport::ScaledMs(StatusHold::RestartMs);
    m_scanner->setStatusHoldMs(holdMs);
    connect(&traps.trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(waitStored("3/0", TestSupport::ProgramStartMs), qPrintable(stored() + '\n' + m_log.join('\n').right(TestSupport::MessageTailChars)));
    QCOMPARE(journal(), QStringList{Working});

    for (int round = 1; round <= 2; ++round) {
        const qint64 notFiled = m_scanner->failuresNotFiled();
        const int fromLine = m_log.size();
        // Right after a keep-alive of the GUI.
        const int pings = guiPings();
        QVERIFY2(QTest::qWaitFor([&] { return guiPings() > pings; }, TestSupport::ScaledMs(15000)), "the GUI sent no keep-alive");
        QElapsedTimer restart;
        restart.start();
        QVERIFY2(server.Stop(), qPrintable(server.Error()));
        // The collector has seen the position down and holds its failure.
        QVERIFY2(waitStored("0/0", holdMs), qPrintable(stored()));
        QVERIFY2(QTest::qWaitFor([&] { return m_scanner->failuresHeld() == 1; }, holdMs),
                 qPrintable(stored() + '\n' + m_log.join('\n').right(TestSupport::MessageTailChars)));
        QCOMPARE(stored(), QStringLiteral("0/0"));
        QVERIFY2(server.Start(), qPrintable(server.Error()));
        QVERIFY(QTest::qWaitFor([&] { return published() == "3"; }, TestSupport::ProgramStartMs));
        QVERIFY2(waitStored("3/0", TestSupport::EventWaitMs), qPrintable(stored()));
        qInfo("round %d: the position was back after %lld ms (hold %d ms)", round, restart.elapsed(), holdMs);
        QVERIFY2(QTest::qWaitFor([&] { return m_scanner->failuresNotFiled() == notFiled + 1; }, holdMs + TestSupport::EventWaitMs),
                 qPrintable(m_log.join('\n').right(TestSupport::MessageTailChars)));
        // The unit's element, evaluated after the unit, may end its own held failure a turn later.
        QVERIFY2(QTest::qWaitFor([&] { return m_scanner->failuresHeld() == 0; }, TestSupport::EventWaitMs),
                 qPrintable(QString::number(m_scanner->failuresHeld()) + '\n' + m_log.join('\n').right(TestSupport::MessageTailChars)));
        // How long the collector saw the position fail: the longest failure not filed.
        qint64 failedMs = -1;
        static const QRegularExpression over(QStringLiteral("STATUS NOT FILED \\[RE_ID=501, status=3.*: over after (\\d+) ms"));
        for (const QString& line : m_log.mid(fromLine)) {
            const QRegularExpressionMatch m = over.match(line);
            if (m.hasMatch())
                failedMs = qMax(failedMs, m.captured(1).toLongLong());
        }
        qInfo("round %d: the collector saw the position fail for %lld ms; the restart hold is %d ms", round, failedMs,
              StatusHold::RestartMs);
        QVERIFY2(failedMs >= 0 && failedMs < StatusHold::RestartMs, qPrintable(QString::number(failedMs)));
        // And it stays working. On a loaded host the returned GUI's panel loading, or a server
        // slow to answer the agent, may show a moment's failure more: held and not filed either.
        QVERIFY(waitPolls(2));
        QVERIFY2(waitStored("3/0", TestSupport::EventWaitMs),
                 qPrintable(stored() + '\n' + position.agent.lines().filter(QStringLiteral("term")).join('\n').right(TestSupport::MessageTailChars)));
        QCOMPARE(journal(), QStringList{Working});
        QVERIFY(m_log.filter(QStringLiteral("STATUS NOT FILED [RE_ID=501, status=3")).size() >= round);
    }

    // A real outage: filed once it has lasted the hold, and its end at once.
    QElapsedTimer outage;
    outage.start();
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
    QVERIFY2(waitStored("0/3", holdMs + TestSupport::EventWaitMs), qPrintable(stored()));
    QVERIFY2(outage.elapsed() >= holdMs, qPrintable(QString::number(outage.elapsed())));
    QCOMPARE(journal(), (QStringList{Working, NotWorking}));
    QVERIFY2(server.Start(), qPrintable(server.Error()));
    QVERIFY2(waitStored("3/0", TestSupport::ProgramStartMs), qPrintable(stored()));
    QCOMPARE(journal(), (QStringList{Working, NotWorking, Working}));
    QVERIFY(m_scanner->failuresNotFiled() >= 2);
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// A radio session that a GUI opens on the real terminal server, as the real agent behind snmpd
// publishes it and the scanner polls and stores it: every column of the session table, the
// session count and the version values are stored as snmpd gives them, and mean what the GUI
// was told (session, channel, states, addresses). Closed, the count is 0 and the row's columns
// are stored as absent. Twice.
void TestPositionMonitoring::sessionsAndVersionsReachTheCollector()
{
#if !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal server is not built");
#else
    using namespace GatewayRadioTest;
    AgentRun agent;
    quint16 agentPort = 0;
    startAgent(agent, &agentPort);
    if (QTest::currentTestFailed())
        return;
    // Nobody answers at the radio: the session is up once opened.
    QUdpSocket radio;
    QVERIFY(radio.bind(QHostAddress::LocalHost, FreeUdpPort()));
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetSnmpSettings(QStringLiteral("AgentAddress=127.0.0.1:%1\n").arg(agentPort).toUtf8());
    QVERIFY2(server.Start(QStringLiteral("[RADIO-VEXA.1]\nLocalAddress=127.0.0.1:%1\nRemoteAddress=127.0.0.1:%2\n"
                                         "[CHANNEL.3]\nConnection=RADIO-VEXA.1\n")
                              .arg(FreeUdpPort())
                              .arg(radio.localPort())
                              .toUtf8()),
             qPrintable(server.Error()));

    const QString row = P + QStringLiteral(".2.1.1.%1.0");
    const QString count = P + QStringLiteral(".2.2.0");
    QStringList columns;
    for (int column = 1; column <= 13; ++column)
        columns << row.arg(column);
    const QStringList versions{P + ".1.18.0", P + ".1.19.0", P + ".1.20.0", P + ".1.21.0"};
    const QString file = m_dir.filePath("sessions.fdb");
    makeScanner(file, Model(m_snmpd->port(), TermState, QStringLiteral("$x = 1;"), QStringList{count} + columns + versions));
    if (QTest::currentTestFailed())
        return;
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());
    // Each value stored as snmpd gives it, once the scanner has polled it since the change.
    QString differing;
    QVERIFY2(QTest::qWaitFor([&] { return sameAsSnmpd(versions, &differing); }, TestSupport::ProgramStartMs), qPrintable(differing));
    // The server's and the agent's own version texts: release numbers, not the "unknown" of a
    // GUI that never told its own.
    QVERIFY2(storedValue(P + ".1.20.0").contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+")), qPrintable(storedValue(P + ".1.20.0")));
    QVERIFY2(storedValue(P + ".1.21.0").contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+")), qPrintable(storedValue(P + ".1.21.0")));

    Gui gui;
    gui.Open(server.P1Port());
    if (QTest::currentTestFailed())
        return;
    for (int round = 0; round < 2; ++round) {
        P1StatusChannel told;
        gui.Send(Activate(3, "dispatcher", QStringLiteral("Радио %1").arg(round).toUtf8()));
        QVERIFY(gui.WaitFor([&](const QByteArray& p) {
            return readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, told) && told.channel == 3 && told.sigStatus == CS_UP;
        }, TestSupport::ProgramStartMs));
        QVERIFY2(QTest::qWaitFor([&] { return storedValue(count) == "1" && sameAsSnmpd(QStringList{count} + columns, &differing); },
                                 TestSupport::ProgramStartMs),
                 qPrintable(differing));
        // What the stored columns mean: the row, the session and channel the GUI was told, an
        // outgoing radio session, its states, the addresses as the GUI gave them.
        QCOMPARE(storedValue(row.arg(1)), QStringLiteral("0"));
        QCOMPARE(storedValue(row.arg(2)), QString::number(told.session));
        QCOMPARE(storedValue(row.arg(3)), QStringLiteral("3"));
        QCOMPARE(storedValue(row.arg(4)), QStringLiteral("1"));
        QCOMPARE(storedValue(row.arg(5)), QStringLiteral("1"));
        QCOMPARE(storedValue(row.arg(6)), QString::number(told.sigStatus));
        QCOMPARE(storedValue(row.arg(7)), QString::number(told.mediaStatus));
        QCOMPARE(storedValue(row.arg(12)), QString::fromUtf8(ByteReader::upToFirstZero(told.caller)));
        QCOMPARE(storedValue(row.arg(13)), QString::fromUtf8(ByteReader::upToFirstZero(told.called)));

        gui.Send(Deactivate(told.session, 0x300 + quint32(round)));
        QVERIFY(gui.WaitForStatus(3, CS_DESTROYED, nullptr, TestSupport::ProgramStartMs));
        QVERIFY2(QTest::qWaitFor([&] { return storedValue(count) == "0" && storedValue(row.arg(2)) == "null"; }, TestSupport::ProgramStartMs),
                 qPrintable(storedValue(count) + " " + storedValue(row.arg(2))));
        QVERIFY2(sameAsSnmpd(columns, &differing), qPrintable(differing));
    }
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// A USB headset (the server's VEXA device simulator on a pseudo-terminal, named as a headset at
// position 2) on a device channel of the real terminal server, as the real agent behind snmpd
// publishes its row of the headset table and the scanner polls and stores it, the unit's status
// taken from the row's status column. Opened by the GUI: the row of position 2 holds its number,
// the device name the server reported and the status up (1), the row before it none; the
// session's row is an operator device's. Unplugged, the session stays but is not up (2); plugged
// again, up; closed by the GUI, the row is gone (the agent keeps only the table's first row) and
// no session is left. Each change is journalled once, and its device trap reaches the
// collector's trap receiver with the same status. Twice.
void TestPositionMonitoring::headsetRowReachesTheCollector()
{
#if !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal server is not built");
#else
    using namespace GatewayRadioTest;
    const QString root = m_dir.filePath("vexa");
    const QString name = QStringLiteral("Headset_#2");
    auto headset = std::make_unique<VexaSimulator>(root, QStringLiteral("8003"), name);
    if (!headset->isValid())
        QSKIP("no pseudo-terminal for the headset simulator (openpty or the link under the device root failed)");
    ForwardedTraps traps;
    QString error;
    QVERIFY2(traps.start(m_dir.filePath("forward-headset.sh"), m_dir.path(), &error), qPrintable(error));
    AgentRun agent;
    quint16 agentPort = 0;
    startAgent(agent, &agentPort);
    if (QTest::currentTestFailed())
        return;
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetEnvironment("ZEDI_VEXA_DIR", root);
    server.SetSnmpSettings(
        QStringLiteral("AgentAddress=127.0.0.1:%1\nReceiverAddresses=%2\n").arg(agentPort).arg(traps.daemon.address()).toUtf8());
    QVERIFY2(server.Start(QStringLiteral("[VEXA.1]\nLocation=%1\n[CHANNEL.1]\nConnection=VEXA.1\n").arg(name).toUtf8()),
             qPrintable(server.Error()));

    // Headset position 2 is row 1 of the table; row 0 has no device.
    const QString cell = P + QStringLiteral(".1.7.1.%1.%2");
    const QString status = cell.arg(3).arg(1);
    const QString session = P + QStringLiteral(".2.1.1.%1.0");
    const QString count = P + QStringLiteral(".2.2.0");
    QStringList polled{count};
    for (int row = 0; row <= 1; ++row)
        for (int column = 1; column <= 3; ++column)
            if (row != 1 || column != 3)
                polled << cell.arg(column).arg(row);
    for (int column : {2, 3, 4, 13})
        polled << session.arg(column);
    const QString up = QStringLiteral("Headset up");
    const QString notUp = QStringLiteral("Headset not up");
    m_polledOid = status;
    const QString file = m_dir.filePath("headset.fdb");
    makeScanner(file, Model(m_snmpd->port(), status,
                            QStringLiteral("foreach ($IN_DATA as $oid => $v) { if ($oid === '%1') { $up = strval($v['VALUE']) === '1'; "
                                           "compareStatus($v['RE'], $up ? 0 : 3, $up ? '%2' : '%3', $v['RE_STATUS']); } }")
                                .arg(status, up, notUp),
                            polled));
    if (QTest::currentTestFailed())
        return;
    // The headset's status as each device trap brings it to the collector.
    QStringList trapped;
    connect(&traps.trapper, &CSNMPTrapper::TrapReceived, this, [&](QSnmpTrapVariableContainer* trap) {
        if (trap && trap->trapOid == P + QLatin1String(".10.2"))
            for (const QSnmpTrapVariable* v : qAsConst(trap->variables))
                if (v->oid == status)
                    trapped << v->value;
    });
    connect(&traps.trapper, &CSNMPTrapper::TrapReceived, m_scanner.get(), &CSNMPScanner::SNMPTrapReceived);
    const auto lastTrapped = [&](const QString& value) {
        return QTest::qWaitFor([&] { return !trapped.isEmpty() && trapped.last() == value; }, TestSupport::EventWaitMs);
    };
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());
    const QStringList all = QStringList{status} + polled;
    QString differing;

    Gui gui;
    gui.Open(server.P1Port());
    if (QTest::currentTestFailed())
        return;
    // The channel's next status as the GUI is told it, its signalling status `wanted` (or, with
    // `other`, any other).
    P1StatusChannel told;
    const auto toldStatus = [&](quint8 wanted, bool other) {
        return gui.WaitFor([&](const QByteArray& p) {
            return readUInt16LE(p, 0) == P1_SESSION_STATUS && P1StatusChannel::Read(p, told) && told.channel == 1
                && (told.sigStatus == wanted) != other;
        }, TestSupport::ProgramStartMs);
    };
    // The headset's row and the unit as stored, once the scanner has stored what snmpd gives.
    const auto storedAs = [&](const QString& state, const QString& shown) {
        return QTest::qWaitFor([&] { return stored() == state && sameAsSnmpd(all, &differing); }, TestSupport::ProgramStartMs)
            && storedValue(cell.arg(2).arg(1)) == shown;
    };
    // Before the first opening the unit may be journalled as not up (no row yet): the journal
    // is followed from there.
    const QStringList headsetTexts{up, notUp};
    QVERIFY(waitPolls(2));
    const int from = journal(headsetTexts).size();
    QStringList expected;
    const auto plugIn = [&] {
        if (!headset)
            headset = std::make_unique<VexaSimulator>(root, QStringLiteral("8003"), name);
        QVERIFY(headset->isValid());
        QVERIFY2(toldStatus(CS_UP, false), "the headset never came up");
        QVERIFY2(storedAs(QStringLiteral("1/0"), name), qPrintable(stored() + ' ' + differing + ' ' + storedValue(cell.arg(2).arg(1))));
        expected << up;
        QCOMPARE(journal(headsetTexts).mid(from), expected);
        QVERIFY2(lastTrapped(QStringLiteral("1")), qPrintable(trapped.join(',')));
        // What the stored row means: position 2, the device the GUI was told of, in the session
        // table an operator device's session on channel 1.
        QCOMPARE(storedValue(cell.arg(1).arg(1)), QStringLiteral("1"));
        QCOMPARE(storedValue(cell.arg(2).arg(1)), QString::fromUtf8(ByteReader::upToFirstZero(told.called)));
        QCOMPARE(storedValue(cell.arg(1).arg(0)), QStringLiteral("0"));
        QCOMPARE(storedValue(cell.arg(2).arg(0)), QStringLiteral("NONE"));
        QCOMPARE(storedValue(cell.arg(3).arg(0)), QStringLiteral("0"));
        QCOMPARE(storedValue(count), QStringLiteral("1"));
        QCOMPARE(storedValue(session.arg(2)), QString::number(told.session));
        QCOMPARE(storedValue(session.arg(3)), QStringLiteral("1"));
        QCOMPARE(storedValue(session.arg(4)), QString::number(CT_VEXA));
        QCOMPARE(storedValue(session.arg(13)), name);
    };
    for (int round = 1; round <= 2; ++round) {
        gui.Send(Activate(1));
        plugIn();
        if (QTest::currentTestFailed())
            return;
        const quint32 opened = told.session;
        // Unplugged: the server keeps the session, not up.
        headset.reset();
        QVERIFY2(toldStatus(CS_UP, true), "the headset stayed up although unplugged");
        QCOMPARE(told.session, opened);
        QVERIFY2(storedAs(QStringLiteral("2/3"), name), qPrintable(QStringLiteral("round %1: %2 %3").arg(round).arg(stored(), differing)));
        QCOMPARE(storedValue(count), QStringLiteral("1"));
        QVERIFY2(lastTrapped(QStringLiteral("2")), qPrintable(trapped.join(',')));
        expected << notUp;
        QCOMPARE(journal(headsetTexts).mid(from), expected);
        plugIn();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(told.session, opened);

        gui.Send(Deactivate(opened, 0x300 + quint32(round)));
        QVERIFY(toldStatus(CS_DESTROYED, false));
        QVERIFY2(storedAs(QStringLiteral("/3"), QStringLiteral("null")), qPrintable(stored() + ' ' + differing));
        QCOMPARE(storedValue(count), QStringLiteral("0"));
        QCOMPARE(storedValue(session.arg(2)), QStringLiteral("null"));
        QCOMPARE(storedValue(cell.arg(2).arg(0)), QStringLiteral("NONE"));
        // The trap of the closing tells the status 0 of a row the agent no longer serves.
        QVERIFY2(lastTrapped(QStringLiteral("0")), qPrintable(trapped.join(',')));
        expected << notUp;
        QCOMPARE(journal(headsetTexts).mid(from), expected);
    }
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

// The real terminal server mixes one gateway radio into another while it is stopped again and
// again for longer than its mixer makes up (as on a host that starves it): the mixer gives up
// steps, cutting the admitted audio, and raises its alarm. The alarm goes through P2 to the agent,
// snmpd publishes it and the collector's poll fails the unit; once the stops end the mixer keeps
// time, the alarm clears and the unit works again. Twice. A server killed while its alarm is
// raised leaves it standing in the agent only until the next server comes up.
void TestPositionMonitoring::mixerCuttingAudioFailsTheUnitUntilItKeepsTime()
{
#if !defined(ZQV_TERMINAL_SERVER_BINARY)
    QSKIP("the terminal server is not built");
#else
    using namespace GatewayRadioTest;
    const QString alarmOid = QString::fromLatin1(P2Protocol::AlarmOid);
    const QString raised = QStringLiteral("out of resources: mixer overloaded (");
    AgentRun agent;
    quint16 agentPort = 0;
    startAgent(agent, &agentPort);
    if (QTest::currentTestFailed())
        return;
    // The alarm text as snmpd publishes it; "?" when it publishes none.
    const auto published = [&] { return snmpValue(alarmOid); };

    // The position's radios, one mixed into the other: the mixer makes a step every 8 ms.
    GatewayRadio radioA;
    GatewayRadio radioB;
    const quint16 serverA = FreePortPair();
    const quint16 serverB = FreePortPair();
    TerminalServerRun server(QStringLiteral(ZQV_TERMINAL_SERVER_BINARY));
    server.SetEnvironment("ZEDI_SYSTEMCTL", "/nonexistent/systemctl");
    const QString output = m_dir.filePath("mixer-alarm.log");
    server.SetOutputFile(output);
    server.SetLogLevel(8);
    server.SetSnmpSettings(QStringLiteral("AgentAddress=127.0.0.1:%1\n").arg(agentPort).toUtf8());
    const QByteArray radios = RadioChannels({{serverA, radioA.Port()}, {serverB, radioB.Port()}});
    QVERIFY2(server.Start(radios), qPrintable(server.Error()));
    // Before any alarm the server has told the agent that none is raised.
    QVERIFY2(QTest::qWaitFor([&] { return published().isEmpty(); }, TestSupport::ProgramStartMs), qPrintable(published()));
    auto gui = std::make_unique<Gui>();
    gui->Open(server.P1Port());
    if (QTest::currentTestFailed())
        return;
    quint32 a = 0;
    quint32 b = 0;
    ActivateAndMix(*gui, 1, 2, &a, &b);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(radioB.WaitFor([](const GatewayRadio::Packet&) { return true; }, TestSupport::ScaledMs(20000)),
             "radio B hears nothing from the mixer");

    const QString file = m_dir.filePath("mixer-alarm.fdb");
    m_polledOid = alarmOid;
    makeScanner(file, Model(m_snmpd->port(), alarmOid,
                            QStringLiteral("foreach ($IN_DATA as $oid => $v) { if ($oid === '%1') { $alarm = strval($v['VALUE']) !== ''; "
                                           "compareStatus($v['RE'], $alarm ? 3 : 0, $alarm ? 'Alarm' : 'No alarm', $v['RE_STATUS']); } }")
                                .arg(alarmOid)));
    if (QTest::currentTestFailed())
        return;
    m_scanner->startScanning(QString(), file, QStringLiteral("SYSDBA"), QString());
    QVERIFY2(waitStored("/0", TestSupport::ProgramStartMs), qPrintable(stored() + '\n' + m_log.join('\n').right(TestSupport::MessageTailChars)));

    const auto logCount = [&](const QString& text) {
        QFile log(output);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(text) : -1;
    };
    const auto storedAlarm = [&] { return stored().startsWith(raised) && stored().endsWith(QLatin1String("/3")); };
    // Stops the server for 250 ms of every 400 (13 steps beyond those the mixer makes up) until
    // `done` or the time-out.
    const auto stallUntil = [&](const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            ::kill(pid_t(server.ProcessId()), SIGSTOP);
            QTest::qWait(250);
            ::kill(pid_t(server.ProcessId()), SIGCONT);
            QTest::qWait(150);
        }
        return true;
    };
    for (int round = 1; round <= 2; ++round) {
        QVERIFY2(stallUntil(storedAlarm, TestSupport::ScaledMs(60000)),
                 qPrintable(QStringLiteral("round %1: stored %2, published %3").arg(round).arg(stored(), published())));
        QVERIFY2(published().startsWith(raised), qPrintable(published()));
        QCOMPARE(logCount(QStringLiteral("ALARM: out of resources: mixer overloaded (")), round);
        QVERIFY(logCount(QStringLiteral("steps skipped so far")) >= round);
        // The stops end: the mixer keeps time, and the unit works again.
        QVERIFY2(waitStored("/0", TestSupport::ScaledMs(30000)), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(stored())));
        QCOMPARE(published(), QString());
        QCOMPARE(logCount(QStringLiteral("ALARM CLEARED: mixer no longer overloaded (")), round);
    }

    // Killed with its alarm raised: the agent keeps it until the next server tells it none is.
    QVERIFY(stallUntil([&] { return published().startsWith(raised); }, TestSupport::ScaledMs(60000)));
    ::kill(pid_t(server.ProcessId()), SIGKILL);
    QVERIFY(server.WaitEnded(TestSupport::ProgramStartMs));
    gui.reset();
    QVERIFY2(QTest::qWaitFor(storedAlarm, TestSupport::EventWaitMs), qPrintable(stored()));
    QVERIFY(waitPolls(2));
    QVERIFY2(storedAlarm(), qPrintable(stored()));
    QVERIFY2(server.Start(radios), qPrintable(server.Error()));
    QVERIFY2(waitStored("/0", TestSupport::ProgramStartMs), qPrintable(stored() + " published " + published()));
    QVERIFY2(server.Stop(), qPrintable(server.Error()));
#endif
}

ZEDI_TEST_MAIN(TestPositionMonitoring)
#include "tst_positionmonitoring.moc"

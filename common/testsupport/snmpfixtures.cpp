/*
 * Runs Net-SNMP's snmptrapd and snmpd as child processes on loopback UDP ports, and its
 * command-line tools against the agent. Each daemon keeps its configuration, log and persistent
 * data in a scratch folder, and counts as up once its version line appears in that log. Traps
 * travel through the log as well: the configuration sets a record format, and every query reads
 * the file again and parses the finished records. The waits poll and keep the caller's event loop
 * turning, because the code under test may live in the same process. Ports and the client
 * configuration are set by start(), so addresses and tool runs depend on it.
 */
#include "testsupport/snmpfixtures.h"
#include "timeoutscale.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>

namespace SnmpTestSupport {

namespace {

// Applies to each wait on its own, so a start() that uses all its tries can take several times as
// long.
const int StartTimeoutMs = TestSupport::ScaledMs(10000);
// The receiver's log: one record per trap, ended by a tab and END (hexadecimal values span lines).
const QByteArray RecordEnd = QByteArrayLiteral("\tEND\n");

bool WritePrivateFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The rights are narrowed while the file is still empty, so the community string is not
    // written to a file that others may read.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return file.write(content) == content.size();
}

// A missing file reads as empty, which suits polling a log that the daemon has not created yet.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lets queued work of the test's own event loop run while waiting for a daemon.
void Pause(int ms)
{
    // processEvents returns early when nothing is pending, so the sleep below is what keeps the
    // polling loops from spinning. One call can take up to about twice ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(quint32(ms));
}

bool WaitForLog(const QString& path, const QByteArray& text, const QProcess& process, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (ReadFile(path).contains(text))
            return true;
        // A daemon that has exited, for instance because its port was taken, ends the wait at once
        // instead of using up the timeout. QProcess notices the exit while Pause() runs the event
        // loop.
        if (process.state() == QProcess::NotRunning)
            return false;
        Pause(20);
    }
    return false;
}

QByteArray UnquoteString(const QString& text)
{
    // The first and last characters are dropped unchecked, so callers pass trimmed text with its
    // quotes. After a backslash the next character is taken as it is: "a\"b" in quotes gives a"b.
    QString inner = text.mid(1, text.size() - 2);
    QString out;
    for (int i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        out += inner.at(i);
    }
    return out.toUtf8();
}

// Splits "<oid> = <type>: <value>" into its parts. Text without " = " becomes an OID alone, and a
// value without a type label leaves the type empty unless it is quoted.
TrapVariable ParseVariable(const QString& text)
{
    TrapVariable var;
    const int eq = text.indexOf(QLatin1String(" = "));
    if (eq < 0) {
        var.oid = text.trimmed();
        return var;
    }
    var.oid = text.left(eq).trimmed();
    const QString rest = text.mid(eq + 3);
    // Quoted text without a label is handled before the search for ": ", because the text may
    // contain that itself: "a: b" would otherwise be cut in the middle.
    if (rest.startsWith(QLatin1Char('"'))) {
        var.type = QStringLiteral("STRING");
        var.value = UnquoteString(rest.trimmed());
        return var;
    }
    const int colon = rest.indexOf(QLatin1String(": "));
    if (colon < 0) {
        var.value = rest.trimmed().toUtf8();
        return var;
    }
    var.type = rest.left(colon);
    const QString value = rest.mid(colon + 2);
    // Hexadecimal strings are reported as STRING too, so a test compares bytes whichever way they
    // were printed. Spaces and line breaks go first: "41 42" becomes the two bytes AB.
    if (var.type == QLatin1String("Hex-STRING")) {
        var.type = QStringLiteral("STRING");
        QString digits = value;
        digits.remove(QRegularExpression(QStringLiteral("\\s")));
        var.value = QByteArray::fromHex(digits.toLatin1());
    } else if (var.type == QLatin1String("STRING")) {
        var.value = UnquoteString(value.trimmed());
    } else {
        // Other types keep their printed form, so a Timeticks value stays "(4711) 0:00:47.11".
        var.value = value.trimmed().toUtf8();
    }
    return var;
}

} // namespace

// Looks in the PATH first and then in the system folders, which an ordinary user's PATH often
// leaves out. An empty result means that all were found.
QString MissingPrograms()
{
    QStringList missing;
    for (const char* program : {"snmpd", "snmptrapd", "snmpget", "snmpgetnext", "snmpwalk"}) {
        const QString name = QLatin1String(program);
        if (QStandardPaths::findExecutable(name).isEmpty()
            && QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}).isEmpty())
            missing << name;
    }
    return missing.join(QStringLiteral(", "));
}

static QString Program(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // The bare name is kept when nothing was found, so that starting it fails and QProcess
    // supplies the error text.
    return path.isEmpty() ? name : path;
}

// ---- client configuration ----

ClientConfig::ClientConfig(const QString& community)
{
    // The version and community defaults let run() call the tools without naming either. The
    // two-argument arg() fills both places in one pass, so a "%2" inside the community is not
    // replaced by the path.
    m_valid = m_dir.isValid()
        && WritePrivateFile(m_dir.filePath(QStringLiteral("snmp.conf")),
                            QStringLiteral("defVersion 2c\ndefCommunity %1\nmibs :\npersistentDir %2\n")
                                .arg(community, m_dir.path())
                                .toUtf8());
}

QProcessEnvironment ClientConfig::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the tools at the scratch folder in place of the usual configuration folders, so
    // settings of the host or the user do not change a result.
    env.insert(QStringLiteral("SNMPCONFPATH"), m_dir.path());
    env.insert(QStringLiteral("MIBS"), QStringLiteral(":"));
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir.path());
    return env;
}

// ---- traps ----

bool ReceivedTrap::has(const QString& oid) const
{
    for (const TrapVariable& v : vars) {
        if (v.oid == oid)
            return true;
    }
    return false;
}

// The first variable with that OID counts. An absent one and an empty one look alike here; has()
// tells them apart.
QByteArray ReceivedTrap::value(const QString& oid) const
{
    for (const TrapVariable& v : vars) {
        if (v.oid == oid)
            return v.value;
    }
    return QByteArray();
}

QStringList ReceivedTrap::oids() const
{
    QStringList list;
    for (const TrapVariable& v : vars)
        list << v.oid;
    return list;
}

bool ParseTrapLine(const QString& line, ReceivedTrap& trap)
{
    if (!line.startsWith(QLatin1String("TRAP ")))
        return false;
    // Clears what an earlier parse left in the caller's object. A line without the "TRAP " prefix
    // returns before this and leaves it untouched.
    trap = ReceivedTrap();
    // Variables are separated by a tab in front of the next ".<digits> = ".
    static const QRegularExpression separator(QStringLiteral("\\t(?=\\.[0-9][0-9.]* = )"));
    // Both this split and the comparisons below rely on numeric OIDs with a leading dot, which
    // snmptrapd's -On option gives. A tab inside a value does not split it unless such an OID and
    // " = " follow.
    const QStringList parts = line.mid(5).split(separator);
    for (const QString& part : parts) {
        const TrapVariable var = ParseVariable(part);
        // snmpTrapOID.0 and sysUpTime.0, which come with every SNMPv2 trap, get fields of their
        // own and do not appear in vars.
        if (var.oid == QLatin1String(".1.3.6.1.6.3.1.1.4.1.0")) {
            trap.trapOid = QString::fromUtf8(var.value);
        } else if (var.oid == QLatin1String(".1.3.6.1.2.1.1.3.0")) {
            // "Timeticks: (4711) 0:00:47.11"
            static const QRegularExpression ticks(QStringLiteral("^\\((\\d+)\\)"));
            // The bracketed number counts hundredths of a second, so 4711 stands for 47.11 s.
            const QRegularExpressionMatch m = ticks.match(QString::fromUtf8(var.value));
            if (m.hasMatch())
                trap.uptime = m.captured(1).toLongLong();
        } else {
            trap.vars << var;
        }
    }
    // A record that does not say which trap it is counts as unparsed, and traps() leaves it out.
    return !trap.trapOid.isEmpty();
}

TrapReceiver::TrapReceiver(const QString& community) : m_community(community) {}

TrapReceiver::~TrapReceiver() { stop(); }

// The port is chosen by start() and may change with each try, so ask for the address only after
// start() has succeeded.
QString TrapReceiver::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QString TrapReceiver::logPath() const { return m_dir.filePath(QStringLiteral("traps.log")); }

bool TrapReceiver::start(QString* error)
{
    // Every failure passes through here, so no daemon is left running after start() returns false.
    // The error pointer may be null.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no scratch folder"));
    const QString conf = m_dir.filePath(QStringLiteral("snmptrapd.conf"));
    // arg() replaces numbered places only, so %b, %V and %v reach snmptrapd, which fills in the
    // sender, the separator and the variables. The tabs are real characters, while the doubled
    // backslash leaves \n for snmptrapd to turn into a line end. This format must stay in step
    // with RecordEnd, ParseTrapLine() and traps().
    if (!WritePrivateFile(conf, (QStringLiteral("authCommunity log %1\nformat2 FROM %b TRAP %V\t%v\tEND\\n\n").arg(m_community)
                                + m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                                   .toUtf8()))
        return fail(QStringLiteral("cannot write %1").arg(conf));

    // A port taken between the probe and the start costs one more try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreeUdpPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIBS"), QStringLiteral(":"));
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir.path());
        env.insert(QStringLiteral("SNMPCONFPATH"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // A version line left by the previous try would make WaitForLog() succeed at once, and old
        // traps would be counted again.
        QFile::remove(logPath());
        // Senders stay numeric (-n): a name looked up for each one holds up every trap behind it
        // where no name server answers.
        m_process.start(Program(QStringLiteral("snmptrapd")),
                        {QStringLiteral("-f"), QStringLiteral("-On"), QStringLiteral("-n"), QStringLiteral("-C"),
                         QStringLiteral("-c"), conf, QStringLiteral("-Lf"), logPath(),
                         QStringLiteral("udp:127.0.0.1:%1").arg(m_port)});
        // A program that cannot be executed is not tried again, as another port would not help.
        if (!m_process.waitForStarted(StartTimeoutMs))
            return fail(QStringLiteral("snmptrapd does not start: %1").arg(m_process.errorString()));
        if (WaitForLog(logPath(), QByteArrayLiteral("NET-SNMP version"), m_process, StartTimeoutMs))
            return true;
        // A daemon that is alive but never reported must end first, because QProcess does not
        // start a second program while one runs.
        stop();
    }
    return fail(QStringLiteral("snmptrapd does not listen: %1").arg(QString::fromUtf8(ReadFile(logPath()))));
}

// Asks the daemon to end and kills it only when it does not in time. Nothing happens when it is
// not running, so start() and the destructor can call this in any state.
void TrapReceiver::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(TestSupport::ScaledMs(5000))) {
            m_process.kill();
            m_process.waitForFinished(TestSupport::ScaledMs(2000));
        }
    }
}

// Parses the whole log on each call. Records keep their order as the log grows, so an index from
// one call stays valid in the next until start() is called again.
QList<ReceivedTrap> TrapReceiver::traps() const
{
    QList<ReceivedTrap> list;
    const QByteArray content = ReadFile(logPath());
    int from = 0;
    while (true) {
        const int start = content.indexOf("TRAP ", from);
        if (start < 0)
            break;
        const int end = content.indexOf(RecordEnd, start);
        if (end < 0)
            break; // still being written
        ReceivedTrap trap;
        if (ParseTrapLine(QString::fromUtf8(content.mid(start, end - start)), trap)) {
            // "FROM UDP: [127.0.0.2]:40000->[127.0.0.1]:162 TRAP ..."
            const int line = content.lastIndexOf('\n', start) + 1;
            // This from hides the outer read position, which is needed unchanged after the block.
            // The first bracketed address is the sender, so the example above gives 127.0.0.2.
            const QByteArray from = content.mid(line, start - line);
            const int open = from.indexOf('[');
            const int close = from.indexOf(']', open);
            if (from.startsWith("FROM ") && open > 0 && close > open)
                trap.source = QString::fromLatin1(from.mid(open + 1, close - open - 1));
            list << trap;
        }
        // Continuing behind the end mark means that "TRAP " inside a variable's value is not taken
        // for a new record.
        from = end + RecordEnd.size();
    }
    return list;
}

// Waits for at least count traps, counted since start(). The log is read before the deadline is
// checked, so a timeout of 0 still looks once.
bool TrapReceiver::waitForCount(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (traps().size() < count) {
        if (deadline.hasExpired())
            return false;
        Pause(10);
    }
    return true;
}

bool TrapReceiver::waitFor(const std::function<bool(const ReceivedTrap&)>& match, ReceivedTrap* found, int skip,
                           int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const QList<ReceivedTrap> list = traps();
        // Passes over the first skip traps, usually those a test has already dealt with: 2 begins
        // at the third. A trap that arrived before the call still matches.
        for (int i = skip; i < list.size(); ++i) {
            if (match(list.at(i))) {
                if (found)
                    *found = list.at(i);
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        Pause(10);
    }
}

// ---- snmpd ----

SnmpDaemon::SnmpDaemon(const QString& community) : m_community(community) {}

SnmpDaemon::~SnmpDaemon() { stop(); }

QString SnmpDaemon::peer() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

QString SnmpDaemon::logText() const { return QString::fromUtf8(ReadFile(m_dir.filePath(QStringLiteral("snmpd.log")))); }

bool SnmpDaemon::start(QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no scratch folder"));
    // Made anew on each start; run() takes its environment from it.
    m_client = std::make_unique<ClientConfig>(m_community);
    if (!m_client->isValid())
        return fail(QStringLiteral("cannot write the client configuration"));

    const QString conf = m_dir.filePath(QStringLiteral("snmpd.conf"));
    const QString log = m_dir.filePath(QStringLiteral("snmpd.log"));
    QStringList lines{(m_writable ? QStringLiteral("rwcommunity %1 127.0.0.1") : QStringLiteral("rocommunity %1 127.0.0.1"))
                          .arg(m_community)};
    lines << m_lines;
    if (!WritePrivateFile(conf, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        return fail(QStringLiteral("cannot write %1").arg(conf));

    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = FreeUdpPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIBS"), QStringLiteral(":"));
        env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), m_dir.path());
        env.insert(QStringLiteral("SNMPCONFPATH"), m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QFile::remove(log);
        // With -f the daemon stays in the foreground; otherwise it would fork, and QProcess would
        // see its child exit. -C with -c reads this configuration alone, and -I -smux leaves out
        // the SMUX module.
        m_process.start(Program(QStringLiteral("snmpd")),
                        {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-c"), conf, QStringLiteral("-I"),
                         QStringLiteral("-smux"), QStringLiteral("-Lf"), log,
                         QStringLiteral("udp:127.0.0.1:%1").arg(m_port)});
        if (!m_process.waitForStarted(StartTimeoutMs))
            return fail(QStringLiteral("snmpd does not start: %1").arg(m_process.errorString()));
        if (WaitForLog(log, QByteArrayLiteral("NET-SNMP version"), m_process, StartTimeoutMs))
            return true;
        stop();
    }
    return fail(QStringLiteral("snmpd does not listen: %1").arg(logText()));
}

void SnmpDaemon::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(TestSupport::ScaledMs(5000))) {
            m_process.kill();
            m_process.waitForFinished(TestSupport::ScaledMs(2000));
        }
    }
}

// When the tool does not start or runs out of time, the result comes back as constructed, without
// any output collected so far.
SnmpDaemon::ToolResult SnmpDaemon::run(const QString& tool, const QStringList& oids, const QStringList& options,
                                       int timeoutMs) const
{
    ToolResult result;
    // Before the first start() there is no client configuration and no port to ask.
    if (!m_client)
        return result;
    QProcess process;
    process.setProcessEnvironment(m_client->environment());
    QStringList arguments{QStringLiteral("-On")};
    // Net-SNMP tools expect the options first, then the agent's address, then the OIDs.
    arguments << options << peer() << oids;
    process.start(Program(tool), arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        return result;
    // The tool may wait on a daemon that waits on the caller's event loop: keep it turning.
    QDeadlineTimer deadline(timeoutMs);
    // The state is checked as well because the tool may end during processEvents().
    // waitForFinished() returns false for a process that has already ended, so without the check
    // the loop would run on to the deadline and lose the result.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(10)) {
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(TestSupport::ScaledMs(2000));
            return result;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // A tool that crashed has no meaningful exit code and reports -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace SnmpTestSupport

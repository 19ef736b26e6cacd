#include "csnmpconfigurator.h"

#include "csnmpvalue.h"
#include "snmptools/snmptoolconfig.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>

namespace {

const int ToolTimeoutMs = 30000;

QString TextUpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

CSNMPConfigurator::CSNMPConfigurator(QObject* parent) : QObject(parent) {}

void CSNMPConfigurator::setAddress(const QString& address)
{
    m_address = address;
}

void CSNMPConfigurator::clearRequests()
{
    m_requests.clear();
}

void CSNMPConfigurator::addRequest(CSNMPValue* value)
{
    if (value)
        m_requests.insert(value->oid(), value);
}

bool CSNMPConfigurator::checkAddress(const QString& address, QString* normalized)
{
    // A leading "-" would be taken for an option: only a host and an optional port pass.
    static const QRegularExpression form(QStringLiteral(
        "^((?:\\d{1,3}\\.){3}\\d{1,3}|[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*)"
        "(?::(\\d{0,5}))?$"));
    const QRegularExpressionMatch match = form.match(address.trimmed());
    if (!match.hasMatch())
        return false;
    const QString host = match.captured(1);
    if (host.at(0).isDigit() && host.count(QLatin1Char('.')) == 3) {
        for (const QString& part : host.split(QLatin1Char('.')))
            if (part.toInt() > 255)
                return false;
    }
    const QString port = match.captured(2);
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535))
        return false;
    if (normalized)
        *normalized = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    return true;
}

bool CSNMPConfigurator::runTool(const QString& program, const QStringList& arguments, QString& output,
                                const QProcessEnvironment& environment)
{
    auto* process = new QProcess(this);
    process->setProcessEnvironment(environment);
    process->start(program, arguments, QIODevice::ReadWrite);
    const bool finished = process->waitForStarted(ToolTimeoutMs) && process->waitForFinished(ToolTimeoutMs);
    bool result = false;
    if (finished && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0) {
        output = TextUpToZero(process->readAllStandardOutput());
        result = true;
    } else {
        output = TextUpToZero(process->readAllStandardError());
        if (finished)
            qDebug().noquote() << program << arguments.join(QLatin1Char(',')) << "error code:" << process->exitCode()
                               << "result:" << output;
    }
    delete process; // stops a tool still running after the time-out
    return result;
}

bool CSNMPConfigurator::run(Operation operation, const QString& version, QString& output)
{
    m_toolRan = false;
    QString address;
    if (!checkAddress(m_address, &address)) {
        output.clear();
        m_errorText = m_address.trimmed().isEmpty() ? QStringLiteral("Empty remote address")
                                                    : QStringLiteral("Invalid remote address");
        return false;
    }
    const bool isSet = operation == Operation::Set;
    const QString community = isSet ? snmpWriteCommunity(m_family) : snmpReadCommunity;
    SnmpToolConfig config;
    if (!SnmpToolConfig::isSafe(community)
        || !config.write("defVersion " + version.toLatin1() + "\ndefCommunity " + SnmpToolConfig::token(community)
                         + '\n')) {
        output.clear();
        m_errorText = QStringLiteral("Cannot write the SNMP tool configuration");
        return false;
    }
    // The version and the community come from the private snmp.conf.
    QStringList arguments{QStringLiteral("-O"), QStringLiteral("xnQe"), QStringLiteral("-I"), QStringLiteral("h"),
                          QStringLiteral("-L"), QStringLiteral("n"),    QStringLiteral("-r"), QStringLiteral("0"),
                          QStringLiteral("-t"), QStringLiteral("1"),    address};
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        if (!it.value())
            continue;
        arguments << it.key();
        if (isSet)
            arguments << CSNMPValue::typeLetter(it.value()->type()) << it.value()->value();
    }
    static const char* const programs[] = {"snmpget", "snmpset", "snmpgetnext", "snmpwalk"};
    m_toolRan = true;
    return runTool(QLatin1String(programs[int(operation)]), arguments, output, config.environment());
}

bool CSNMPConfigurator::runGetSet(Operation operation, const QString& version)
{
    if (m_requests.isEmpty()) {
        m_errorText = QStringLiteral("No data to set");
        return false;
    }
    if (operation == Operation::Set) {
        // A diagnostic shown in place of a value is never sent as the value.
        for (const CSNMPValue* value : qAsConst(m_requests)) {
            if (value && !value->isValid()) {
                m_errorText = QStringLiteral("Value of %1 is not valid: %2").arg(value->oid(), value->value());
                return false;
            }
        }
    }
    QString output;
    const bool ok = run(operation, version, output);
    if (ok)
        parseOutput(output);
    else if (m_toolRan)
        m_errorText = output;
    return ok;
}

bool CSNMPConfigurator::runGetNext(const QString& version)
{
    if (m_requests.isEmpty()) {
        m_errorText = QStringLiteral("No data to set");
        return false;
    }
    QString output;
    const bool ok = run(Operation::GetNext, version, output);
    if (!ok) {
        if (m_toolRan)
            m_errorText = output;
        return false;
    }
    // Store the answer under the requested identifier only when it is that identifier or lies
    // below it: a sibling that merely shares its text (row 10 for row 1) is another variable.
    const QString requested = m_requests.cbegin().key();
    QString text = output;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return true;
    const QString answered = text.left(eq).trimmed();
    if (answered != requested && !answered.startsWith(requested + QLatin1Char('.')))
        return true;
    parseOutput(requested + QLatin1String(" ") + text.mid(eq));
    return true;
}

bool CSNMPConfigurator::get()
{
    return runGetSet(Operation::Get, QStringLiteral("2c"));
}

bool CSNMPConfigurator::getV1()
{
    return runGetSet(Operation::Get, QStringLiteral("1"));
}

bool CSNMPConfigurator::set()
{
    return runGetSet(Operation::Set, QStringLiteral("2c"));
}

bool CSNMPConfigurator::setV1()
{
    return runGetSet(Operation::Set, QStringLiteral("1"));
}

bool CSNMPConfigurator::getNext()
{
    return runGetNext(QStringLiteral("2c"));
}

bool CSNMPConfigurator::getNextV1()
{
    return runGetNext(QStringLiteral("1"));
}

QStringList CSNMPConfigurator::walk()
{
    QString output;
    // A failed walk lists nothing: its error lines would otherwise be taken for identifiers and
    // become rows of the caller's table. The error text keeps them.
    if (!run(Operation::Walk, QStringLiteral("1"), output)) {
        if (m_toolRan)
            m_errorText = output;
        return {};
    }
    output.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString before = (eq < 0 ? line : line.left(eq)).trimmed();
        if (before.isEmpty())
            lines << line;
        else if (before.startsWith(QLatin1Char('.')))
            lines << before;
        // else: the rest of a hex string the tool wrapped, no identifier
    }
    return lines;
}

void CSNMPConfigurator::parseOutput(const QString& output)
{
    QString text = output;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.remove(QLatin1Char('\r'));
    // A line that does not start with "." continues the value before it (a wrapped hex string).
    text.replace(QLatin1String("\n."), QLatin1String("|."));
    text.remove(QLatin1Char('\n'));
    const QStringList parts = text.split(QLatin1Char('|'));
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            if (!part.isEmpty())
                qDebug().noquote() << "BADVAL=" + part;
            continue;
        }
        CSNMPValue* value = m_requests.value(part.left(eq).trimmed());
        if (!value)
            continue;
        QString answer = part.mid(eq + 1);
        answer.remove(QLatin1Char('"'));
        value->setValue(answer.trimmed(), true);
    }
}

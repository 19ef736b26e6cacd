/*
 * Runs an SNMP request by starting a net-snmp command line tool as a child process and reading the
 * text it prints. start() settles the community, writes the secrets into a private configuration
 * and launches the program named by method. Output and error text pile up in two strings while the
 * process runs; request_finished() drains the rest, parses values first and errors second, and
 * emits RequestFinished. A process that cannot start ends in finishFailed() instead, and
 * m_finished lets just one of these two ends report.
 */
#include "qsnmprequest.h"

#include "log/onepassargs.h"

#include "snmptools/snmptoolconfig.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTimer>

namespace {

// Shared by the whole process and read in start(), so a change reaches requests started
// afterwards, not those already running.
QString s_defaultCommunity = QStringLiteral("tuxedo");

// The bytes "ab\0cd" give "ab"; without a zero byte the whole array is decoded as UTF-8.
QString TextUpToZero(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

void QSnmpRequestExt::setDefaultCommunity(const QString& community)
{
    s_defaultCommunity = community;
}

QSnmpRequestExt::QSnmpRequestExt(QObject* parent, const QString& address, const QString& method,
                                 const QString& community, const QString& password, const QString& v3ext)
    : QSnmpCustomRequest(parent, address, method, community, password, v3ext)
{
}

QSnmpRequestExt::~QSnmpRequestExt()
{
    stop();
}

// The order is options, address, variables. A version 2c snmpget of one variable gives -v 2c -One
// -Ln, the address and the OID. The n in -One makes the tool print numeric OIDs, which
// parseOutput() needs to find its variables by plain text comparison.
QStringList QSnmpRequestExt::buildArguments() const
{
    // The community and the pass phrases stand in the private snmp.conf (buildConfig).
    QStringList args{QStringLiteral("-v"), version, QStringLiteral("-One"), QStringLiteral("-Ln")};
    if (version == QLatin1String("3")) {
        const QPair<QString, QString> pairs[] = {{QStringLiteral("-a"), authProtocol},
                                                 {QStringLiteral("-l"), securityLevel},
                                                 {QStringLiteral("-n"), contextName},
                                                 {QStringLiteral("-u"), securityName},
                                                 {QStringLiteral("-x"), privProtocol}};
        // An empty setting adds neither option nor value; an option without its value would
        // swallow the next argument.
        for (const auto& pair : pairs)
            if (!pair.second.isEmpty())
                args << pair.first << pair.second;
    }
    args << address;
    const bool isSet = method == QLatin1String("snmpset");
    for (const QSnmpRequestVariable* var : variables) {
        args << var->oid;
        if (isSet) {
            // snmpset needs "OID type value" for every variable.
            const QString& v = var->setValue;
            // "s:up" becomes s up, "u:7" becomes u 7, and both "i:-1" and a bare "-1" become i -1.
            // Numbers pass through a conversion, so a text that is no number goes out as 0.
            if (v.startsWith(QLatin1String("s:")))
                args << QStringLiteral("s") << v.mid(2);
            else if (v.startsWith(QLatin1String("u:")))
                args << QStringLiteral("u") << QString::number(v.mid(2).toUInt());
            else
                args << QStringLiteral("i")
                     << QString::number(v.startsWith(QLatin1String("i:")) ? v.mid(2).toInt() : v.toInt());
        }
    }
    return args;
}

QByteArray QSnmpRequestExt::buildConfig() const
{
    QByteArray conf = "defCommunity " + SnmpToolConfig::token(community) + '\n';
    if (version == QLatin1String("3")) {
        if (!password.isEmpty())
            conf += "defAuthPassphrase " + SnmpToolConfig::token(password) + '\n';
        if (!privPassword.isEmpty())
            conf += "defPrivPassphrase " + SnmpToolConfig::token(privPassword) + '\n';
    }
    return conf;
}

bool QSnmpRequestExt::start()
{
    // Must come before buildConfig(), which writes the community into the configuration.
    if (community.isEmpty())
        community = s_defaultCommunity;
    result = 0;
    parseMethod(QString(method));
    if (method.isEmpty())
        return false;
    // Each secret stands on a configuration line of its own, and a line break would carry the rest
    // of it into a further line. The test comes before the write, so a refused secret leaves
    // nothing on disk.
    for (const QString& secret : {community, password, privPassword}) {
        if (!SnmpToolConfig::isSafe(secret)) {
            log(0, QStringLiteral("[%1] - line break in a secret refused").arg(label()));
            return false;
        }
    }

    // Held in a member, as the process goes on running after start() has returned.
    m_confDir = std::make_unique<SnmpToolConfig>();
    if (!m_confDir->write(buildConfig())) {
        log(0, QStringLiteral("[%1] - cannot write the tool configuration").arg(label()));
        return false;
    }

    errorText.clear();
    outputText.clear();
    started = true;

    // The connections stand before the launch because QProcess may report a failed start from
    // inside start().
    connect(&m_process, &QProcess::started, this, &QSnmpRequestExt::request_started);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QSnmpRequestExt::request_finished);
    connect(&m_process, &QProcess::errorOccurred, this, &QSnmpRequestExt::request_error);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &QSnmpRequestExt::request_readyReadStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &QSnmpRequestExt::request_readyReadStandardError);

    m_process.setProcessEnvironment(m_confDir->environment());
    m_process.start(method, buildArguments(), QIODevice::ReadOnly);
    // True means that the launch was asked for. Whether it worked is learnt later, through
    // request_started() or request_error().
    return true;
}

void QSnmpRequestExt::stop()
{
    // Cuts the signals of this object to the outside as well, so a stopped request emits no
    // RequestFinished to its former receivers.
    disconnect(this, nullptr, nullptr, nullptr);
    // Without this the kill below would come back as a crash and a finish, and the slots would run
    // on a request being torn down.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Blocks the caller for at most two seconds, so that the process is normally gone before
        // the QProcess member is destroyed.
        m_process.waitForFinished(2000);
    }
}

void QSnmpRequestExt::request_started()
{
    log(5, QStringLiteral("[%1] - started").arg(label()));
}

void QSnmpRequestExt::request_finished(int exitCode, QProcess::ExitStatus)
{
    if (m_finished)
        return;
    m_finished = true;
    log(5, OnePass(QStringLiteral("[%1] - finished [exitCode=%2]"), label(), exitCode));
    // Output that arrived just before the exit may still be unread, so both channels are drained
    // before parsing.
    request_readyReadStandardOutput();
    request_readyReadStandardError();
    result = 0;
    // Errors are parsed after values, so a variable named in a failure ends with the reason and
    // state 1. The result stays 0 unless parseErrors() finds a timeout.
    parseOutput();
    parseErrors();
    emit RequestFinished();
}

void QSnmpRequestExt::finishFailed()
{
    if (m_finished)
        return;
    m_finished = true;
    result = 2;
    emit RequestFinished();
}

void QSnmpRequestExt::request_error(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        log(0, QStringLiteral("[%1] - fail to start (CRITICAL)").arg(label()));
        // No finish follows a failed start: end the request so its variables are polled again.
        QTimer::singleShot(0, this, &QSnmpRequestExt::finishFailed);
        break;
    // QProcess emits finished after a crash too, so this case just logs and request_finished()
    // ends the request.
    case QProcess::Crashed:
        log(0, QStringLiteral("[%1] - fail while run (CRASHED)").arg(label()));
        break;
    case QProcess::Timedout:
        log(0, QStringLiteral("[%1] - fail while run (TIMEOUT)").arg(label()));
        break;
    case QProcess::ReadError:
        log(0, QStringLiteral("[%1] - fail read from the process (CRITICAL)").arg(label()));
        break;
    case QProcess::WriteError:
        log(0, QStringLiteral("[%1] - fail write to the process (CRITICAL)").arg(label()));
        break;
    default:
        log(0,
            OnePass(QStringLiteral("[%1] - unknown fail error code %2 (CRITICAL)"), label(), int(m_process.error())));
        break;
    }
}

void QSnmpRequestExt::request_readyReadStandardError()
{
    const QString text = TextUpToZero(m_process.readAllStandardError()).trimmed();
    if (text.isEmpty())
        return;
    // A line feed between chunks: a "Reason: " line and its "Failed object: " line may come
    // in two reads and must stay two lines for parseErrors().
    if (!errorText.isEmpty())
        errorText += QLatin1Char('\n');
    errorText += text;
}

void QSnmpRequestExt::request_readyReadStandardOutput()
{
    // Joined without trimming or a separator, unlike the error text: a chunk may stop in the
    // middle of a line that the next one continues.
    outputText += TextUpToZero(m_process.readAllStandardOutput());
}

void QSnmpRequestExt::parseOutput()
{
    if (method != QLatin1String("snmpget"))
        return;
    log(5, QStringLiteral("[%1] - text(ok): \n%2\n").arg(label(), outputText));
    const QStringList lines = outputText.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // ".1.3.6.1.2.1.1.7.0 = INTEGER: 72" splits into the OID before " = " and the value "72"
        // after the type. A line without " = " is skipped.
        const int eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0)
            continue;
        const QString oid = line.left(eq);
        QString rest = line.mid(eq + 3);
        const int colon = rest.indexOf(QLatin1String(": "));
        if (colon >= 0)
            rest = rest.mid(colon + 2);
        rest = rest.trimmed();
        // The loop does not stop at the first match, so an OID requested twice fills both
        // variables.
        for (QSnmpRequestVariable* var : qAsConst(variables)) {
            if (var->oid == oid) {
                var->value = rest;
                var->state = 0;
            }
        }
    }
}

void QSnmpRequestExt::parseErrors()
{
    // A timeout concerns the request as a whole: result becomes 1 and the variables are left as
    // they are.
    if (errorText.contains(QLatin1String("timeout"), Qt::CaseInsensitive)) {
        result = 1;
        log(5, QStringLiteral("[%1] - text(err): \n%2\n").arg(label(), QStringLiteral("timeouted")));
        return;
    }
    if (!errorText.isEmpty())
        log(5, QStringLiteral("[%1] - text(err): \n%2\n").arg(label(), errorText));
    const QStringList lines = errorText.split(QLatin1Char('\n'));
    const QLatin1String marker("Failed object: ");
    // Starts at the second line because the reason is taken from the line before the marker.
    for (int i = 1; i < lines.size(); ++i) {
        const int at = lines.at(i).indexOf(marker);
        if (at < 0)
            continue;
        const QString failed = lines.at(i).mid(at + marker.size()).trimmed();
        // Drops the 8 characters of "Reason: ", so "Reason: (noSuchName)" leaves "(noSuchName)".
        const QString reason = lines.at(i - 1).mid(8).trimmed();
        for (QSnmpRequestVariable* var : qAsConst(variables)) {
            if (var->oid == failed) {
                var->value = reason;
                var->state = 1;
            }
        }
    }
}

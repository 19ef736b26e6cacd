#include "qphprequester.h"

#include "evaluatorfolder.h"
#include "snmptrapreceivers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QResource>
#include <QTimer>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// A child that ends sooner than this after its start is restarted only after a pause.
const qint64 HealthyRunMs = 10000;
const int MaxBackoffMs = 60000;

// What the logic may not do: start programs, change the process, reach the network.
const char* const DisabledFunctions =
    "exec,passthru,shell_exec,system,proc_open,popen,pcntl_exec,pcntl_fork,pcntl_signal,dl,putenv,"
    "mail,link,symlink,chmod,chown,chgrp,posix_kill,posix_setuid,posix_setgid,fsockopen,pfsockopen,"
    "stream_socket_client,stream_socket_server,socket_create,curl_exec,curl_multi_exec,ini_set,ini_alter,"
    "set_include_path,proc_nice,proc_terminate";

} // namespace

// The script's resource lives in a static library: register it explicitly.
static void InitEvalShellResource()
{
    Q_INIT_RESOURCE(collectorsnmp);
}

QPhpRequester::QPhpRequester(QObject* parent) : QObject(parent)
{
    InitEvalShellResource();
    // The evaluator reads each element's code on its standard input.
    m_process.setInputFromOwner(true);
    // Busy in a block that never ends, a child whose collector was killed would run for ever.
    m_process.setParentDeathSignal(SIGKILL);
    m_restartTimer = new QTimer(this);
    m_restartTimer->setSingleShot(true);
    connect(m_restartTimer, &QTimer::timeout, this, &QPhpRequester::launch);
    // The requester works on a thread of the scanner's, which runs on into the program's stop.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { m_programStopping = true; },
                Qt::DirectConnection);
}

QPhpRequester::~QPhpRequester()
{
    m_restart = false;
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_folder.reset();
}

void QPhpRequester::log(int level, const QString& text)
{
    emit logSignal(level, QStringLiteral("PHPR: %1").arg(text));
}

QString QPhpRequester::phpString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("'.\"\\n\".'");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("'.\"\\r\".'");
        } else if (c == QLatin1Char('?') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('>')) {
            out += QStringLiteral("?'.'");
        } else {
            if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out + QLatin1Char('\'');
}

// Every entry is filled by one multi-argument arg(): a chained arg() would look for markers
// ("%1".."%99") inside the values already inserted, and a value could rewrite the code.
QByteArray QPhpRequester::buildSEInput(const QList<QSnmpTrapVariable*>& vars, const QByteArray& logic,
                                       QString* dataText)
{
    QStringList entries;
    for (const QSnmpTrapVariable* var : vars)
        entries << QStringLiteral("%1 => array('VALUE' => %2, 'RE' => %3, 'RE_STATUS' => %4)")
                       .arg(phpString(var->oid), phpString(var->value), QString::number(var->reId),
                            QString::number(var->status));
    const QString text = QStringLiteral("<?php\n$IN_DATA = array(\n%1);\n").arg(entries.join(QStringLiteral(",\n")));
    if (dataText)
        *dataText = text;
    return text.toUtf8() + logic + "?>\n";
}

QByteArray QPhpRequester::buildIndicatorInput(int indicatorId, const QList<QSnmpTrapVariable*>& vars,
                                              const QByteArray& logic, QString* dataText)
{
    QStringList entries;
    for (const QSnmpTrapVariable* var : vars)
        entries << QStringLiteral("%1 => array('VALUE' => %2, 'IND' => %3, 'IND_STATUS' => %4, 'IND_VALUE' => %5)")
                       .arg(phpString(var->oid), phpString(var->value), QString::number(indicatorId),
                            QString::number(var->status), phpString(var->indValue));
    const QString text = QStringLiteral("<?php\n$IN_DATA = array(\n%1);\n").arg(entries.join(QStringLiteral(",\n")));
    if (dataText)
        *dataText = text;
    return text.toUtf8() + logic + "?>\n";
}

QStringList QPhpRequester::command() const
{
    const QString basedir = m_folder ? m_folder->path() : QString();
    QStringList php{m_program,
                    QStringLiteral("-n"),
                    QStringLiteral("-d"), QStringLiteral("display_errors=stderr"),
                    QStringLiteral("-d"), QStringLiteral("open_basedir=%1").arg(basedir),
                    QStringLiteral("-d"), QStringLiteral("disable_functions=%1").arg(QLatin1String(DisabledFunctions)),
                    QStringLiteral("-d"), QStringLiteral("allow_url_fopen=0"),
                    QStringLiteral("-d"), QStringLiteral("allow_url_include=0"),
                    m_scriptPath};
    if (geteuid() == 0 && !m_user.isEmpty()) {
        // Logic texts come from the database: never run them as root.
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(m_user),
                           QStringLiteral("--regid=%1").arg(m_user == QLatin1String("nobody") ? QStringLiteral("nogroup") : m_user),
                           QStringLiteral("--clear-groups"),
                           // The change of account clears the parent death signal: set again.
                           QStringLiteral("--pdeathsig=KILL"), QStringLiteral("--")}
            + php;
    }
    return php;
}

// The folder of the evaluator's own folder: the temporary folder, unless the evaluator runs as
// another account that cannot pass through it (a TMPDIR of the owner's own, mode 0700): that
// account could not open its script, and every start ended at once.
static QString RuntimeParent(bool otherAccount)
{
    const QString temp = QDir::tempPath();
    if (!otherAccount)
        return temp;
    for (QFileInfo at(temp); !at.isRoot(); at = QFileInfo(at.absolutePath()))
        if (!(at.permissions() & QFileDevice::ExeOther))
            return QStringLiteral("/tmp");
    return temp;
}

void QPhpRequester::startProcessor()
{
    // A second start while the evaluator runs keeps it and the folder it runs from.
    if (m_process.state() != QProcess::NotRunning)
        return;
    const bool otherAccount = geteuid() == 0 && !m_user.isEmpty();
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (otherAccount) {
        const passwd* pw = getpwnam(m_user.toLocal8Bit().constData());
        if (!pw) {
            log(0, QStringLiteral("Error creating file [file=%1, error=<no user %2>]").arg(QLatin1String(EvaluatorFolder::ScriptName), m_user));
            return;
        }
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    const QString parent = RuntimeParent(otherAccount);
    // A collector stopped normally takes its folder with it; one killed (or past its stop's bound)
    // leaves it. Only such folders go, of the account its evaluator runs as, at this start: the
    // folder of a collector still running is locked, and one an evaluator still runs from named
    // by that process.
    for (const QString& name : EvaluatorFolder::removeStale(parent, uid))
        log(1, QStringLiteral("Removed the folder %1/%2 of an evaluator whose collector did not stop").arg(parent, name));

    // A private folder of its own rather than the program's folder; the one before goes.
    m_folder = std::make_unique<EvaluatorFolder>();
    QString error;
    if (!m_folder->create(parent, &error)) {
        log(0, QStringLiteral("Error creating file [file=%1/%2XXXXXX, error=<%3>]").arg(parent, QLatin1String(EvaluatorFolder::Prefix), error));
        m_folder.reset();
        m_scriptPath.clear();
        return;
    }
    m_scriptPath = m_folder->scriptPath();

    QResource resource(QStringLiteral(":/version/eval-shell.php"));
    if (!resource.isValid()) {
        log(0, QStringLiteral("Error extracting resource!"));
        return;
    }
    QFile source(resource.absoluteFilePath());
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    if (bytes.isEmpty()) {
        log(0, QStringLiteral("Error filling file [file=%1, error=<empty resource>]").arg(m_scriptPath));
        return;
    }
    if (!m_folder->writeScript(bytes, otherAccount ? uid : uid_t(-1), gid, &error)) {
        log(0, QStringLiteral("Error creating file [file=%1, error=<%2>]").arg(m_scriptPath, error));
        return;
    }
    log(3, QStringLiteral("PHP processor code successfully extracted"));

    if (!m_connected) {
        m_connected = true;
        connect(&m_process, &QProcess::started, this, &QPhpRequester::request_started);
        connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                &QPhpRequester::request_finished);
        connect(&m_process, &QProcess::errorOccurred, this, &QPhpRequester::request_error);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, &QPhpRequester::request_readyReadStandardOutput);
        connect(&m_process, &QProcess::readyReadStandardError, this, &QPhpRequester::request_readyReadStandardError);
    }
    launch();
}

void QPhpRequester::launch()
{
    if (m_process.state() != QProcess::NotRunning)
        return;
    if (m_programStopping) {
        log(3, QStringLiteral("not started: the program stops"));
        return;
    }
    m_buffer.clear();
    // Checked here because under setpriv a missing php would only show as an early exit.
    if (QStandardPaths::findExecutable(m_program).isEmpty() && !QFileInfo(m_program).isExecutable()) {
        log(0, QStringLiteral("fail to start (CRITICAL - do not try to restart)"));
        m_restart = false;
        return;
    }
    QStringList cmd = command();
    const QString program = cmd.takeFirst();
    m_process.start(program, cmd, QIODevice::ReadWrite);
}

void QPhpRequester::request_started()
{
    if (m_startFailing) {
        m_startFailing = false;
        log(0, QStringLiteral("started again after its start failed"));
    }
    m_restart = true;
    m_runTime.start();
    log(3, QStringLiteral("started"));
}

void QPhpRequester::request_finished(int, QProcess::ExitStatus)
{
    if (!m_restart)
        return;
    log(3, QStringLiteral("do restart"));
    // A child that dies at once would otherwise be restarted in a tight loop.
    if (m_runTime.isValid() && m_runTime.elapsed() >= HealthyRunMs) {
        m_backoffMs = 0;
        launch();
        return;
    }
    m_backoffMs = m_backoffMs == 0 ? 1000 : qMin(m_backoffMs * 2, MaxBackoffMs);
    m_restartTimer->start(m_backoffMs);
}

void QPhpRequester::request_error(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        // launch() has found the program: what failed is the process's creation, for want of
        // descriptors, memory or processes, which passes. Given up on, no status would be
        // evaluated again until the collector's restart.
        if (m_folder && (!QStandardPaths::findExecutable(m_program).isEmpty() || QFileInfo(m_program).isExecutable())) {
            m_restart = false;
            m_backoffMs = m_backoffMs == 0 ? 1000 : qMin(m_backoffMs * 2, MaxBackoffMs);
            if (!m_startFailing)
                log(0, QStringLiteral("ALARM: fail to start (%1): trying again, at most every %2 ms")
                           .arg(m_process.errorString())
                           .arg(MaxBackoffMs));
            m_startFailing = true;
            m_restartTimer->start(m_backoffMs);
            break;
        }
        log(0, QStringLiteral("fail to start (CRITICAL - do not try to restart)"));
        m_restart = false;
        break;
    case QProcess::Crashed:
        log(0, QStringLiteral("fail while run (CRASHED - will try to restart)"));
        break;
    case QProcess::Timedout:
        log(0, QStringLiteral("fail while run (TIMEOUT - ignore it)"));
        break;
    case QProcess::ReadError:
        log(0, QStringLiteral("fail read from the process (CRITICAL - will try to restart)"));
        break;
    case QProcess::WriteError:
        log(0, QStringLiteral("fail write to the process (CRITICAL - will try to restart)"));
        break;
    case QProcess::UnknownError:
        log(0, QStringLiteral("unknown fail error code %1 (CRITICAL - will try to restart)").arg(int(m_process.error())));
        break;
    }
}

void QPhpRequester::sendCode(const QByteArray& code)
{
    if (!m_restart)
        return;
    const qint64 written = m_process.write(code);
    if (written != code.size()) {
        log(3, QStringLiteral("code length %1 - not sent (%2)").arg(code.size()).arg(m_process.errorString()));
        return;
    }
    log(3, QStringLiteral("code length %1 - sent %2").arg(code.size()).arg(written));
    m_busy = true;
}

void QPhpRequester::request_readyReadStandardOutput()
{
    QByteArray bytes = m_process.readAllStandardOutput();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    m_buffer += QString::fromUtf8(bytes);
    log(3, QStringLiteral("STDOUT:\n<\n%1>").arg(m_buffer));
    // Only complete lines: a line split across two reads waits for its end.
    const int last = m_buffer.lastIndexOf(QLatin1Char('\n'));
    if (last < 0)
        return;
    const QStringList lines = m_buffer.left(last).split(QLatin1Char('\n'));
    m_buffer = m_buffer.mid(last + 1);
    for (const QString& line : lines)
        handleLine(line.trimmed());
}

void QPhpRequester::handleLine(const QString& line)
{
    const bool re = line.startsWith(QLatin1String("RE "));
    const bool ind = !re && line.startsWith(QLatin1String("IND "));
    if (!re && !ind) {
        if (line.startsWith(QLatin1String("READY"))) {
            m_busy = false;
            emit Ready2Process();
        }
        return;
    }
    const QString rest = line.mid(re ? 3 : 4);
    int id = -1, status = -1;
    QString desc;
    const int blank = rest.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        bool ok = false;
        id = rest.left(blank).toInt(&ok);
        if (!ok)
            id = -1;
        const QString after = rest.mid(blank + 1);
        const int blank2 = after.indexOf(QLatin1Char(' '));
        const QString statusText = blank2 < 0 ? after : after.left(blank2);
        if (blank2 >= 0)
            desc = after.mid(blank2 + 1).trimmed();
        status = statusText.toInt(&ok);
        if (!ok)
            status = -1;
    }
    if (id == -1 || status == -1)
        return;
    if (re)
        emit RElementStatusChanged(id, status, desc);
    else
        emit IndicatorChanged(id, status, desc);
}

void QPhpRequester::request_readyReadStandardError()
{
    QByteArray bytes = m_process.readAllStandardError();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    log(3, QStringLiteral("STDERROR:\n<\n%1>").arg(QString::fromUtf8(bytes)));
}

void QPhpRequester::stopProcessor()
{
    m_restart = false;
    m_restartTimer->stop();
    disconnect(this, nullptr, nullptr, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // A stopped evaluator needs no folder.
    m_folder.reset();
}

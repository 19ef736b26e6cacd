#include "fbrequests.h"

#include "log/onepassargs.h"

#include "czurvdatabase.h"
#include "databasefiles.h"
#include "settings/qinifile.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {

QString textUpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? bytes.left(nul) : bytes);
}

} // namespace

QFBCustomRequestExt::QFBCustomRequestExt(QObject* parent, QString host, QString file, QString user, QString password)
    : QObject(parent)
    , host(host)
    , databaseFile(file)
    , user(user)
    , password(password)
{
}

QFBCustomRequestExt::~QFBCustomRequestExt()
{
    abort();
}

QString QFBCustomRequestExt::serverAddress() const
{
    return host.isEmpty() ? databaseFile : host + QLatin1Char(':') + databaseFile;
}

QString QFBCustomRequestExt::toolProgram(const QString& key, const QString& defaultName)
{
    QIniFile settings(CZURVDatabase::programSettingsPath());
    settings.Load();
    const QString value = settings.Value(QStringLiteral("MAIN"), key).trimmed();
    return value.isEmpty() ? defaultName : value;
}

int QFBCustomRequestExt::toolRunLimitMs()
{
    QIniFile settings(CZURVDatabase::programSettingsPath());
    settings.Load();
    bool ok = false;
    const int limit = settings.Value(QStringLiteral("MAIN"), QStringLiteral("DatabaseToolMs")).toInt(&ok);
    return ok ? qMax(int(MinToolRunLimitMs), limit) : int(ToolRunLimitMs);
}

bool QFBCustomRequestExt::start(int timeoutMs)
{
    connect(&process, &QProcess::started, this, &QFBCustomRequestExt::request_started, Qt::UniqueConnection);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QFBCustomRequestExt::request_finished, Qt::UniqueConnection);
    connect(&process, &QProcess::errorOccurred, this, &QFBCustomRequestExt::request_error, Qt::UniqueConnection);
    connect(&process, &QProcess::readyReadStandardOutput, this,
            &QFBCustomRequestExt::request_readyReadStandardOutput, Qt::UniqueConnection);
    connect(&process, &QProcess::readyReadStandardError, this,
            &QFBCustomRequestExt::request_readyReadStandardError, Qt::UniqueConnection);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!user.isEmpty())
        env.insert(QStringLiteral("ISC_USER"), user);
    if (!password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), password);
    else
        env.remove(QStringLiteral("ISC_PASSWORD"));
    prepareEnvironment(env);
    process.setProcessEnvironment(env);
    // The tools get no input (ChildProcess): nobody answers their questions, and gbak out of
    // room waited for ever for the name of another volume.
    process.setRunLimit(toolRunLimitMs());
    connect(&process, &ChildProcess::runLimitReached, this, &QFBCustomRequestExt::request_runLimitReached,
            Qt::UniqueConnection);
    process.start(programName(), buildArguments(), QIODevice::ReadOnly);
    return process.waitForStarted(timeoutMs);
}

void QFBCustomRequestExt::abort()
{
    disconnect(&process, nullptr, nullptr, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        for (const QString& file : qAsConst(cleanupFiles))
            QFile::remove(file);
    }
}

void QFBCustomRequestExt::reportError()
{
    emit logmsg(0, QStringLiteral("process [%1] - error: \n%2\n").arg(operationName(), errorText));
}

void QFBCustomRequestExt::reportSubclassError()
{
    emit logmsg(0, QStringLiteral("process [%1] - error:\n%2\n").arg(operationName(), errorText));
}

void QFBCustomRequestExt::request_started()
{
    emit logmsg(5, QStringLiteral("process [%1] - started").arg(operationName()));
}

void QFBCustomRequestExt::request_finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Output still buffered when the process ends belongs to this run.
    request_readyReadStandardOutput();
    request_readyReadStandardError();
    if (exitStatus == QProcess::CrashExit) {
        emit logmsg(5, QStringLiteral("process [%1] - finished [%2]").arg(operationName(), QStringLiteral("CRUSH")));
        reportError();
    } else {
        emit logmsg(5, OnePass(QStringLiteral("process [%1] - finished [exitCode=%2]"), operationName(), exitCode));
        if (exitCode != 0) {
            reportError();
        } else {
            succeeded = true;
            parseResult();
        }
    }
    emit RequestFinished();
}

void QFBCustomRequestExt::request_error(QProcess::ProcessError error)
{
    auto* p = qobject_cast<QProcess*>(sender());
    const QString head = QStringLiteral("process [%1:%2 %3] - [%4]")
                             .arg(operationName(), programName(), buildArguments().join(QLatin1Char(' ')),
                                  p ? p->errorString() : QString());
    switch (error) {
    case QProcess::FailedToStart: emit logmsg(0, head + QStringLiteral(" - fail to start (CRITICAL)")); break;
    case QProcess::Crashed: emit logmsg(0, head + QStringLiteral(" - fail while run (CRASHED)")); break;
    case QProcess::Timedout: emit logmsg(0, head + QStringLiteral(" - fail while run (TIMEOUT)")); break;
    case QProcess::ReadError: emit logmsg(0, head + QStringLiteral(" - fail read from the process (CRITICAL)")); break;
    case QProcess::WriteError: emit logmsg(0, head + QStringLiteral(" - fail write to the process (CRITICAL)")); break;
    case QProcess::UnknownError:
        emit logmsg(0,
                    OnePass(QStringLiteral("%1 - unknown fail error code %2 (CRITICAL)"), head, int(process.error())));
        break;
    }
}

void QFBCustomRequestExt::request_runLimitReached()
{
    emit logmsg(0, QStringLiteral("process [%1] - still running after %2 ms: ended (TIMEOUT)")
                       .arg(operationName())
                       .arg(process.runLimit()));
}

void QFBCustomRequestExt::request_readyReadStandardError()
{
    errorText += textUpToNul(process.readAllStandardError()).trimmed();
}

void QFBCustomRequestExt::request_readyReadStandardOutput()
{
    outputText += textUpToNul(process.readAllStandardOutput());
}

void QFBStatRequestExt::parseResult()
{
    emit logmsg(5, QStringLiteral("process [%1] - text(ok): \n%2\n").arg(operationName(), outputText));
    const QStringList lines = outputText.split(QLatin1Char('\n'));
    auto number32 = [this](const QString& key, const QString& v, quint32* field) {
        bool ok = false;
        *field = v.toUInt(&ok);
        if (!ok) {
            *field = 0;
            emit logmsg(0, QStringLiteral("process [%1] - parse error <%3>: %2\n").arg(operationName(), v, QString(key).remove(QLatin1Char(':'))));
        }
    };
    auto number64 = [this](const QString& key, const QString& v, quint64* field) {
        bool ok = false;
        *field = v.toULongLong(&ok);
        if (!ok) {
            *field = 0;
            emit logmsg(0, QStringLiteral("process [%1] - parse error <%3>: %2\n").arg(operationName(), v, key));
        }
    };
    SDatabaseStatus& s = statistics;
    for (const QString& line : lines) {
        auto value = [&line](const QString& key, QString* out) {
            const int at = line.indexOf(key);
            if (at < 0)
                return false;
            *out = line.mid(at + key.size()).trimmed();
            return true;
        };
        QString v;
        if (value(QStringLiteral("Flags"), &v)) number32(QStringLiteral("Flags"), v, &s.headerFlags);
        if (value(QStringLiteral("Checksum"), &v)) number32(QStringLiteral("Checksum"), v, &s.headerChecksum);
        if (value(QStringLiteral("Generation"), &v)) number64(QStringLiteral("Generation"), v, &s.generation);
        if (value(QStringLiteral("Page size"), &v)) number64(QStringLiteral("Page size"), v, &s.pageSize);
        if (value(QStringLiteral("ODS version"), &v)) s.odsVersionText = v;
        if (value(QStringLiteral("Oldest transaction"), &v)) number64(QStringLiteral("Oldest transaction"), v, &s.oldestTransaction);
        if (value(QStringLiteral("Oldest active"), &v)) number64(QStringLiteral("Oldest active"), v, &s.oldestActive);
        if (value(QStringLiteral("Oldest snapshot"), &v)) number64(QStringLiteral("Oldest snapshot"), v, &s.oldestSnapshot);
        if (value(QStringLiteral("Next transaction"), &v)) number64(QStringLiteral("Next transaction"), v, &s.nextTransaction);
        if (value(QStringLiteral("Bumped transaction"), &v)) number32(QStringLiteral("Bumped transaction"), v, &s.bumpedTransaction);
        if (value(QStringLiteral("Sequence number"), &v)) number32(QStringLiteral("Sequence number"), v, &s.sequenceNumber);
        if (value(QStringLiteral("Next attachment ID"), &v)) number32(QStringLiteral("Next attachment ID"), v, &s.nextAttachmentId);
        if (value(QStringLiteral("Implementation ID"), &v)) number32(QStringLiteral("Implementation ID"), v, &s.implementationId);
        if (value(QStringLiteral("Shadow count"), &v)) number32(QStringLiteral("Shadow count"), v, &s.shadowCount);
        if (value(QStringLiteral("Page buffers"), &v)) number32(QStringLiteral("Page buffers"), v, &s.pageBuffers);
        if (value(QStringLiteral("Next header page"), &v)) number32(QStringLiteral("Next header page"), v, &s.nextHeaderPage);
        if (value(QStringLiteral("Database dialect"), &v)) number32(QStringLiteral("Database dialect"), v, &s.databaseDialect);
        if (value(QStringLiteral("Creation date"), &v)) s.creationDateText = v;
        if (value(QStringLiteral("Attributes"), &v)) s.attributesText = v;
        if (value(QStringLiteral("Sweep interval:"), &v)) number32(QStringLiteral("Sweep interval:"), v, &s.sweepInterval);
    }
}

const char* const QFBBackupRequestExt::PartSuffix = ".part";

bool QFBBackupRequestExt::placeWrittenFile(QString* error)
{
    return partFile.isEmpty() || DatabaseFiles::replace(partFile, backupFile, error);
}

QFBRestoreRequestExt::~QFBRestoreRequestExt()
{
    abort();
    if (removeBackupFile)
        QFile::remove(backupFile);
}

QStringList QFBRestoreRequestExt::buildArguments()
{
    return {replaceDatabase ? QStringLiteral("-rep") : QStringLiteral("-r"), QStringLiteral("-p"),
            QStringLiteral("16384"), backupFile, serverAddress()};
}

QStringList QFBArchiveRequestExt::buildArguments()
{
    return {unpacking() ? unpackerOptions : packerOptions, sourceFile};
}

void QFBArchiveRequestExt::loadSettings()
{
    QIniFile settings(CZURVDatabase::programSettingsPath());
    settings.Load();
    const QString group = QStringLiteral("MAIN");
    if (settings.Contains(group, QStringLiteral("Packer"))) {
        packer = settings.Value(group, QStringLiteral("Packer"), packer);
        packerOptions = settings.Value(group, QStringLiteral("PackerOptions"), packerOptions);
        unpackerOptions = settings.Value(group, QStringLiteral("UnpackerOptions"), unpackerOptions);
        return;
    }
    packer = QStringLiteral("/usr/bin/") + packer;
    settings.SetValue(group, QStringLiteral("Packer"), packer);
    settings.SetValue(group, QStringLiteral("PackerOptions"), packerOptions);
    settings.SetValue(group, QStringLiteral("UnpackerOptions"), unpackerOptions);
    settings.Save();
}

QStringList FileCopyRequestExt::buildArguments()
{
    return {QStringLiteral("-Lnu"), QDir::toNativeSeparators(sourceFile), QDir::toNativeSeparators(targetFile)};
}

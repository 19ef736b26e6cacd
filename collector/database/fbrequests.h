#pragma once

#include "process/childprocess.h"
#include "dbtypes.h"
#include "protocols/p3/p3protocol.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// One run of a database tool, the packer or the copy program as a child process.
// Database credentials reach the tools only through ISC_USER/ISC_PASSWORD in the child's
// environment, never on the command line (readable by every user through /proc).
class QFBCustomRequestExt : public QObject
{
    Q_OBJECT
public:
    QFBCustomRequestExt(QObject* parent, QString host, QString file, QString user, QString password);
    ~QFBCustomRequestExt() override;

    bool start(int timeoutMs);
    void abort();

    virtual QStringList buildArguments() = 0;
    virtual QString programName() = 0;
    virtual QString operationName() { return QStringLiteral("unknown"); }
    virtual void parseResult() {}
    virtual void reportError();
    virtual void loadSettings() {}

    // The database as the tools name it: the plain path for the embedded engine, else host:file.
    QString serverAddress() const;
    // A tool program from the collector's settings (group MAIN), with its Debian name as default.
    static QString toolProgram(const QString& key, const QString& defaultName);
    // How long a tool may run ("MAIN/DatabaseToolMs" of the collector's settings): one still
    // running then is killed and its run fails, so that a hung tool cannot hold its job's slot
    // (every later backup, or restore) until the collector restarts.
    enum { ToolRunLimitMs = 3600000, MinToolRunLimitMs = 1000 };
    static int toolRunLimitMs();

    QString host;
    QString databaseFile;
    QString user;
    QString password;
    QString errorText;
    QString outputText;
    QStringList cleanupFiles;
    ChildProcess process;
    bool succeeded = false;

signals:
    void logmsg(int level, QString MSG);
    void RequestFinished();

public slots:
    void request_started();
    void request_finished(int exitCode, QProcess::ExitStatus exitStatus);
    void request_error(QProcess::ProcessError error);
    void request_readyReadStandardError();
    void request_readyReadStandardOutput();
    void request_runLimitReached();

protected:
    void reportSubclassError();
    // Further variables of the child's environment (secrets go here, not into arguments).
    virtual void prepareEnvironment(QProcessEnvironment& env) { Q_UNUSED(env) }
};

class QFBStatRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    QStringList buildArguments() override { return {serverAddress(), QStringLiteral("-h")}; }
    // The distribution installs the server's statistics tool as "fbstat" ("gstat" names another
    // package's program there); "MAIN/StatProgram" names it otherwise.
    QString programName() override { return toolProgram(QStringLiteral("StatProgram"), QStringLiteral("fbstat")); }
    QString operationName() override { return QStringLiteral("statistics"); }
    void parseResult() override;
    void reportError() override { reportSubclassError(); }
    SDatabaseStatus statistics;
};

class QFBBackupRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    QStringList buildArguments() override
    {
        return {QStringLiteral("-b"), serverAddress(), partFile.isEmpty() ? backupFile : partFile};
    }
    QString programName() override { return toolProgram(QStringLiteral("GbakProgram"), QStringLiteral("gbak")); }
    QString operationName() override { return QStringLiteral("backup"); }
    void reportError() override { reportSubclassError(); }
    // Writes partFile (PartSuffix after backupFile, a name the backup list does not offer) and,
    // once the tool succeeded, gives it backupFile's name (placeWrittenFile): a cut file is never
    // listed nor restored from.
    static const char* const PartSuffix;
    void writeUnderPartName() { partFile = backupFile + QLatin1String(PartSuffix); }
    bool placeWrittenFile(QString* error);
    QString backupFile;
    QString partFile;
    P3Protocol::DbOperationType op = P3Protocol::dbOpBackup;
    bool fromScheduler = false;
};

class QFBRestoreRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    ~QFBRestoreRequestExt() override;
    QStringList buildArguments() override;
    QString programName() override { return toolProgram(QStringLiteral("GbakProgram"), QStringLiteral("gbak")); }
    QString operationName() override { return QStringLiteral("restore"); }
    void reportError() override { reportSubclassError(); }
    QString backupFile;
    bool removeBackupFile = false;
    bool replaceDatabase = false;
};

class QFBSweepRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    QStringList buildArguments() override { return {QStringLiteral("-sweep"), serverAddress()}; }
    QString programName() override { return toolProgram(QStringLiteral("GfixProgram"), QStringLiteral("gfix")); }
    QString operationName() override { return QStringLiteral("sweep"); }
    void reportError() override {}
};

class QFBArchiveRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    QStringList buildArguments() override;
    QString programName() override { return packer; }
    QString operationName() override { return QStringLiteral("archive"); }
    void reportError() override { reportSubclassError(); }
    void loadSettings() override;
    bool unpacking() const { return sourceFile.endsWith(QLatin1String(".xz"), Qt::CaseInsensitive); }
    QString sourceFile;
    QString packer = QStringLiteral("xz");
    QString packerOptions = QStringLiteral("-1kef");
    QString unpackerOptions = QStringLiteral("-dkf");
};

class FileCopyRequestExt : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    using QFBCustomRequestExt::QFBCustomRequestExt;
    QStringList buildArguments() override;
    QString programName() override { return program; }
    QString operationName() override { return QStringLiteral("copy"); }
    void reportError() override { reportSubclassError(); }
    QString sourceFile;
    QString targetFile;
    QString program = QStringLiteral("cp");
};

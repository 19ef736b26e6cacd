/*
 * Turns the parameters of a transfer into an rsync command line and a child environment, all in
 * the constructor, and leaves running it to the base class.
 */
#include "rsyncrunner.h"

#include <QProcessEnvironment>

rsyncRunner::rsyncRunner(const QString& localPath, const QString& host, const QString& module,
                         const QString& remotePath, const QString& user, const QString& password, int compressLevel,
                         bool upload, QObject* parent)
    : ScriptRunner(QStringLiteral("rsync"), {}, {}, parent)
    , m_localPath(localPath)
    , m_host(host)
    , m_module(module)
    , m_remotePath(remotePath)
    , m_user(user)
    , m_password(password)
    , m_compressLevel(compressLevel)
    , m_upload(upload)
{
    // One pass, so a value holding "%2" stays as it is.
    const QString url = QStringLiteral("rsync://%1@%2/%3/%4").arg(user, host, module, remotePath);
    QStringList arguments{QStringLiteral("-avz"), QStringLiteral("--compress-level=%1").arg(compressLevel)};
    // rsync takes the source first and the destination last, so the order of these two arguments
    // alone decides the direction.
    if (upload)
        arguments << localPath << url;
    else
        arguments << url << localPath;
    setCommand(QStringLiteral("rsync"), arguments, QString());

    // setProcessEnvironment replaces the child's whole environment, so the variable is added to a
    // copy of the current one; otherwise PATH and the rest would be lost.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RSYNC_PASSWORD"), password);
    process.setProcessEnvironment(environment);
}

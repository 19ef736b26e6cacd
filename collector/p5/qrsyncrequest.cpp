/*
 * Turns the request's fields into an rsync command line and hands the password over in the
 * environment.
 */
#include "qrsyncrequest.h"

#include "log/onepassargs.h"

#include <QProcessEnvironment>

QRSYNCRequest::QRSYNCRequest(QObject* parent) : QFBCustomRequestExt(parent, QString(), QString(), QString(), QString()) {}

QStringList QRSYNCRequest::buildArguments()
{
    const QString host = port ? OnePass(QStringLiteral("%1:%2"), hostAddress, port) : hostAddress;
    return {QStringLiteral("-avz"), QStringLiteral("--compress-level=%1").arg(compressionLevel),
            QStringLiteral("rsync://%1@%2/%3/%4").arg(rsyncUser, host, module, file), destination};
}

void QRSYNCRequest::prepareEnvironment(QProcessEnvironment& env)
{
    env.insert(QStringLiteral("RSYNC_PASSWORD"), rsyncPassword);
}

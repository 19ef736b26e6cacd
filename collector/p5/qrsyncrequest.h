#pragma once

#include "database/fbrequests.h"

// Pulls one file of an rsync daemon module into a directory. The password reaches rsync
// through RSYNC_PASSWORD only, never on its command line.
class QRSYNCRequest : public QFBCustomRequestExt
{
    Q_OBJECT
public:
    explicit QRSYNCRequest(QObject* parent);

    QStringList buildArguments() override;
    QString programName() override { return QStringLiteral("rsync"); }
    QString operationName() override { return QStringLiteral("RSYNC receive"); }
    void reportError() override {}

    QString hostAddress;
    quint16 port = 0;  // 0: the daemon's standard port
    QString destination;
    QString module;
    QString file;
    QString rsyncUser;
    QString rsyncPassword;
    quint8 compressionLevel = 5;

protected:
    void prepareEnvironment(QProcessEnvironment& env) override;
};

// A backup with gbak that skips garbage collection: the MAIN's database is not swept meanwhile.
class QFBNoGarbBackupRequest : public QFBBackupRequestExt
{
    Q_OBJECT
public:
    using QFBBackupRequestExt::QFBBackupRequestExt;
    QStringList buildArguments() override
    {
        QStringList args = QFBBackupRequestExt::buildArguments();
        args.insert(1, QStringLiteral("-g"));
        return args;
    }
};

#pragma once

#include "scriptrunner.h"

// An rsync transfer between a local path and a module of an rsync daemon. The password reaches
// rsync only through RSYNC_PASSWORD in the child's environment.
class rsyncRunner : public ScriptRunner
{
    Q_OBJECT
public:
    rsyncRunner(const QString& localPath, const QString& host, const QString& module, const QString& remotePath,
                const QString& user, const QString& password, int compressLevel, bool upload,
                QObject* parent = nullptr);

    bool isUpload() const { return m_upload; }

private:
    QString m_localPath;
    QString m_host;
    QString m_module;
    QString m_remotePath;
    QString m_user;
    QString m_password;
    int m_compressLevel;
    bool m_upload;
};

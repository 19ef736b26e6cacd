#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The evaluator's private folder "zedi-php-XXXXXX" in the temporary folder, holding only its
// script. Its owner holds a lock on the folder for as long as it lives; the kernel drops the lock
// however the owner ends, so that a later start can tell a folder a killed collector left behind
// from one still in use.
class EvaluatorFolder
{
public:
    static const char Prefix[];
    static const char ScriptName[];
    // How deep the evaluator's own folders are removed; anything deeper stays, and the folder with it.
    static constexpr int MaxDepth = 32;

    EvaluatorFolder() = default;
    ~EvaluatorFolder();
    EvaluatorFolder(const EvaluatorFolder&) = delete;
    EvaluatorFolder& operator=(const EvaluatorFolder&) = delete;

    // A new locked folder in parent; false with the reason in *error.
    bool create(const QString& parent, QString* error);
    // The script, readable by its owner only; handed with the folder to uid/gid unless uid is -1.
    bool writeScript(const QByteArray& bytes, uid_t uid, gid_t gid, QString* error);
    // The folder with whatever the evaluator put there, through its descriptor; the lock goes last.
    void remove();

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString scriptPath() const;

    // Removes the folders in parent that an owner ended without its stop (SIGKILL, a crash, a
    // stop past its bound) left: named as ours, a folder (not a link) of mode 0700 owned by uid
    // holding nothing but the script (a regular file of uid), no owner holding its lock, and no
    // process naming it on its command line (an evaluator still running). Anything else is kept.
    // Bounded work for each entry, however many a folder planted there holds.
    // The names removed.
    static QStringList removeStale(const QString& parent, uid_t uid);

private:
    int m_fd = -1;
    int m_parentFd = -1;
    QString m_path;
    QByteArray m_name;
};

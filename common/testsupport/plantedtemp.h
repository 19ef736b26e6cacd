#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A stand-in for the shared temporary folder (mode 1777, as /tmp; a program reaches it through
// TMPDIR) in a scratch folder that every account can pass through, and what another account
// (nobody) leaves in it before a program runs: folders, files, a lock file naming a live process
// of its own. Root only (the planting runs as nobody).
class PlantedTemp
{
public:
    static constexpr uid_t Nobody = 65534;

    PlantedTemp();
    ~PlantedTemp();
    PlantedTemp(const PlantedTemp&) = delete;
    PlantedTemp& operator=(const PlantedTemp&) = delete;

    // False (Error says why) where the stand-in cannot be made or the test is not root.
    bool IsValid() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    // The stand-in (its path has no links).
    QString Path() const { return m_temp; }
    QString FilePath(const QString& name) const { return m_temp + QLatin1Char('/') + name; }
    // A folder beside the stand-in, of the test's account and mode 0700 (a home, a program's folder).
    QString PrivateFolder(const QString& name) const;

    // Runs the shell command as nobody in the stand-in; true when it ends with 0.
    bool AsNobody(const QString& shellCommand);
    // A process of nobody's that runs until this ends: its process id (0 when it did not start).
    qint64 NobodyProcess();
    // The contents of a lock file QLockFile takes as held by that live process.
    static QByteArray LockFileNaming(qint64 pid, const QString& program);

private:
    QTemporaryDir m_scratch;
    QString m_temp;
    QString m_error;
    std::unique_ptr<QProcess> m_sleeper;
};

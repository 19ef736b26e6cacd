#include "plantedtemp.h"
#include "timeoutscale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList AsNobodyArguments(const QString& shellCommand)
{
    return {QStringLiteral("--reuid=%1").arg(PlantedTemp::Nobody), QStringLiteral("--regid=%1").arg(PlantedTemp::Nobody),
            QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"), shellCommand};
}

} // namespace

PlantedTemp::PlantedTemp()
{
    if (::geteuid() != 0) {
        m_error = QStringLiteral("needs root to plant files as another account");
        return;
    }
    if (!m_scratch.isValid()) {
        m_error = QStringLiteral("no scratch folder");
        return;
    }
    const QString scratch = QFileInfo(m_scratch.path()).canonicalFilePath();
    m_temp = scratch + QStringLiteral("/tmp");
    // Every account passes through the scratch folder and writes the stand-in, as /tmp.
    if (!QFile::setPermissions(scratch, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
        || !QDir().mkdir(m_temp) || ::chmod(QFile::encodeName(m_temp).constData(), 01777) != 0)
        m_error = QStringLiteral("cannot make the stand-in %1").arg(m_temp);
    else if (!AsNobody(QStringLiteral("test -w .")))
        m_error = QStringLiteral("nobody cannot write %1 (setpriv missing?)").arg(m_temp);
}

PlantedTemp::~PlantedTemp()
{
    if (m_sleeper) {
        m_sleeper->kill();
        m_sleeper->waitForFinished(TestSupport::ScaledMs(5000));
    }
}

QString PlantedTemp::PrivateFolder(const QString& name) const
{
    const QString path = QFileInfo(m_scratch.path()).canonicalFilePath() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool PlantedTemp::AsNobody(const QString& shellCommand)
{
    QProcess p;
    p.setWorkingDirectory(m_temp);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("setpriv"), AsNobodyArguments(shellCommand));
    return p.waitForFinished(TestSupport::ScaledMs(10000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

qint64 PlantedTemp::NobodyProcess()
{
    if (!m_sleeper) {
        m_sleeper = std::make_unique<QProcess>();
        m_sleeper->setWorkingDirectory(m_temp);
        m_sleeper->start(QStringLiteral("setpriv"), AsNobodyArguments(QStringLiteral("exec sleep 3600")));
        if (!m_sleeper->waitForStarted(TestSupport::ScaledMs(5000)))
            return 0;
    }
    return m_sleeper->processId();
}

QByteArray PlantedTemp::LockFileNaming(qint64 pid, const QString& program)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

#include "p1/quireceivetask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "files/privatefolder.h"
#include "p1/setupfiles.h"
#include "protocols/p1/p1types.h"

namespace P1ProtocolNamespace {

namespace {

std::unique_ptr<QTemporaryFile> NewStagingFile()
{
    // Created by QTemporaryFile with owner-only permissions; in /tmp where TMPDIR names a folder
    // that is gone, which would refuse every upload.
    return std::make_unique<QTemporaryFile>(PrivateFolder::TemporaryFolder() + QStringLiteral("/zedi-upload-XXXXXX"));
}

} // namespace

QUIReceiveTask::QUIReceiveTask(quint8 type, quint32 id, const QStringList& names, QTcpSocket* connection,
                               const QString& connectionAddress)
    : setupType(type), transactionId(id), stagedNames(names), owner(connection), ownerAddress(connectionAddress),
      m_staging(NewStagingFile())
{
    age.start();
}

QUIReceiveTask::~QUIReceiveTask() = default;

bool QUIReceiveTask::EnsureStagingOpen()
{
    return m_inProgress && (m_staging->isOpen() || m_staging->open());
}

bool QUIReceiveTask::AppendChunk(const QByteArray& data)
{
    if (!EnsureStagingOpen() || m_staging->write(data) != data.size())
        return false;
    received += quint32(data.size());
    totalReceived += data.size();
    return true;
}

void QUIReceiveTask::AddVersionSuffix()
{
    for (QString& name : stagedNames)
        name += QLatin1Char('.') + QString::number(version);
    m_suffixed = true;
}

QString QUIReceiveTask::FileName(int index) const { return stagedNames.value(index); }

bool QUIReceiveTask::CommitCurrentFile()
{
    // A file without any chunk is staged empty (a voice file to remove).
    if (stagedNames.isEmpty() || !EnsureStagingOpen())
        return false;
    // A first file without any chunk still has the bare target as its name: it must never
    // be written over the target itself.
    if (!m_suffixed)
        AddVersionSuffix();
    if (!m_staging->flush() || !m_staging->seek(0))
        return false;
    const bool copied = SetupFiles::CopyOwnerOnly(*m_staging, stagedNames.last());
    m_staging = NewStagingFile();
    m_inProgress = false;
    return copied;
}

bool QUIReceiveTask::StartNextFile(const QString& targetPath)
{
    if (targetPath.isEmpty() || !CommitCurrentFile())
        return false;
    received = 0;
    stagedNames.append(targetPath + QLatin1Char('.') + QString::number(version));
    m_inProgress = true;
    return true;
}

bool QUIReceiveTask::DropCurrentFile()
{
    if (!m_inProgress)
        return false;
    if (!stagedNames.isEmpty())
        stagedNames.removeLast();
    m_staging = NewStagingFile();
    m_inProgress = false;
    return true;
}

void QUIReceiveTask::DiscardFiles()
{
    for (const QString& name : qAsConst(stagedNames))
        if (!TargetOf(name).isEmpty())
            QFile::remove(name);
    stagedNames.clear();
}

QString QUIReceiveTask::TargetOf(const QString& stagedName)
{
    const int dot = stagedName.lastIndexOf(QLatin1Char('.'));
    const int slash = stagedName.lastIndexOf(QLatin1Char('/'));
    return dot > slash + 1 ? stagedName.left(dot) : QString();
}

bool QUIReceiveTask::InstallFiles()
{
    bool all = true;
    for (const QString& name : qAsConst(stagedNames)) {
        const QString target = TargetOf(name);
        if (target.isEmpty())
            continue;
        const QFileInfo staged(name);
        if (!staged.isFile()) {
            all = false; // gone: the target stays as it is
            continue;
        }
        // An empty voice file removes its voice. An empty settings file or panel form is no
        // setup: installed, it would start the position without its channels or its panel, so
        // the target stays and the setup fails (its version is not written).
        if (staged.size() == 0) {
            QFile::remove(name);
            if (setupType == P1Protocol::SETUP_VOICES)
                QFile::remove(target);
            else
                all = false;
            continue;
        }
        if (!SetupFiles::ReplaceFile(name, target)) {
            QFile::remove(name);
            all = false;
        }
    }
    stagedNames.clear();
    return all;
}

} // namespace P1ProtocolNamespace

#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class QTcpSocket;
class QTemporaryFile;

namespace P1ProtocolNamespace {

// One configuration upload: the files of one setup type that a control program sends in
// chunks. The file in progress is written to a private temporary file, created with its first
// chunk (an opened upload that sends nothing holds no descriptor); each finished file is
// copied beside its target as "<target>.<version>" (a staged file) until it is installed.
class QUIReceiveTask
{
public:
    QUIReceiveTask(quint8 setupType, quint32 transactionId, const QStringList& names, QTcpSocket* owner = nullptr,
                   const QString& ownerAddress = QString());
    virtual ~QUIReceiveTask();

    // The last staged name becomes the file in progress (an upload that was just opened).
    void StartFirstFile() { m_inProgress = true; }
    bool IsFileInProgress() const { return m_inProgress; }

    bool AppendChunk(const QByteArray& data);
    void AddVersionSuffix();
    bool IsSuffixed() const { return m_suffixed; }
    QString FileName(int index) const;
    bool CommitCurrentFile();
    bool StartNextFile(const QString& targetPath);
    bool DropCurrentFile();
    void DiscardFiles();
    // Replaces every target by its staged file; false when any of them could not be installed
    // (that target is then left as it was). An empty staged file removes its target only when
    // the setup type allows it (voice files); the settings file and the panel form are never
    // emptied that way.
    bool InstallFiles();

    // "<target>.<version>" -> "<target>"; empty for a name without a ".".
    static QString TargetOf(const QString& stagedName);

    quint8 setupType = 0;
    quint32 transactionId = 0;
    QElapsedTimer age;
    quint32 received = 0;
    quint32 version = 0;
    QStringList stagedNames;
    bool approved = false;
    // Bytes of all files of this upload so far, against the size cap.
    qint64 totalReceived = 0;
    // The connection that opened the upload; an open upload ends with it. None when restored.
    QTcpSocket* owner = nullptr;
    // The address the owner connected from: the uploads of one host are capped together.
    QString ownerAddress;

private:
    // Opens the temporary file of the file in progress when it is not open yet.
    bool EnsureStagingOpen();

    std::unique_ptr<QTemporaryFile> m_staging;
    bool m_inProgress = false; // the last staged name is being received
    bool m_suffixed = false; // the last staged name carries its version
};

} // namespace P1ProtocolNamespace

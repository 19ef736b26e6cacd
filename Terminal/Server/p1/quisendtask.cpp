#include "p1/quisendtask.h"

#include <QDir>
#include <QFile>

namespace P1ProtocolNamespace {

QUISendTask::QUISendTask(quint32 id, const QString& formPath, quint32 size, QTcpSocket* connection)
    : transferId(id), staging(QDir::tempPath() + QStringLiteral("/zedi-form-XXXXXX")), chunkSize(size),
      owner(connection)
{
    age.start();
    QFile form(formPath);
    if (!form.open(QIODevice::ReadOnly) || form.size() > qint64(0xFFFFFFFFu))
        return;
    if (!staging.open())
        return;
    QByteArray block;
    while (!(block = form.read(4096)).isEmpty()) {
        if (staging.write(block) != block.size()) {
            staging.close();
            return;
        }
    }
    totalSize = quint32(staging.size());
    chunkCount = chunkSize ? (totalSize + chunkSize - 1) / chunkSize : 0;
    staging.flush();
    staging.seek(0);
}

bool QUISendTask::ReadChunk(QByteArray& data)
{
    age.restart();
    if (!staging.isOpen())
        return false;
    data = staging.read(chunkSize);
    if (data.isEmpty())
        return false;
    ++chunksSent;
    return true;
}

} // namespace P1ProtocolNamespace

/*
 * Hands out a panel form piece by piece: offset moves on by the bytes returned until it reaches
 * totalSize, from where ReadChunk returns false.
 */
#include "p1/quisendtask.h"

namespace P1ProtocolNamespace {

QUISendTask::QUISendTask(quint32 id, const QByteArray& bytes, bool isReadable, quint32 size, QTcpSocket* connection)
    : transferId(id), form(bytes), readable(isReadable), chunkSize(size), owner(connection)
{
    age.start();
    if (!readable)
        return;
    totalSize = quint32(form.size());
    // Rounds up: 70000 bytes in chunks of 30720 give 100719 / 30720 = 3.
    chunkCount = chunkSize ? (totalSize + chunkSize - 1) / chunkSize : 0;
}

bool QUISendTask::ReadChunk(QByteArray& data)
{
    age.restart();
    if (!readable || offset >= totalSize || chunkSize == 0)
        return false;
    // mid() of a shared array copies only the chunk.
    data = form.mid(int(offset), int(chunkSize));
    offset += quint32(data.size());
    ++chunksSent;
    return true;
}

} // namespace P1ProtocolNamespace

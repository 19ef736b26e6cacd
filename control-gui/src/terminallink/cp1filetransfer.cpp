#include "cp1filetransfer.h"

#include <QDebug>
#include <QRandomGenerator>

#include <atomic>

quint32 CP1FileTransfer::NextTransactionId()
{
    static std::atomic<quint32> next{QRandomGenerator::global()->generate()};
    quint32 id = next.fetch_add(1);
    while (id == 0)
        id = next.fetch_add(1);
    return id;
}

CP1FileTransfer::CP1FileTransfer(quint8 type, bool deleteFile)
    : setupType(type)
    , deleteAfterSending(deleteFile)
{
    Reset();
}

CP1FileTransfer::~CP1FileTransfer()
{
    Reset();
}

void CP1FileTransfer::Reset()
{
    file.close();
    if (deleteAfterSending && !fileName.isEmpty()) {
        QFile doomed(fileName);
        if (doomed.remove())
            qDebug().noquote() << "DeleteOK: " + fileName;
        else
            qWarning().noquote() << "DeleteFAIL: " + doomed.errorString() + " " + fileName;
    }
    fileName.clear();
    chunkNumber = 1;
    chunkCount = 0;
    fileSize = 0;
    acknowledged = 0;
}

bool CP1FileTransfer::Open(quint32 newVersion, const QString& newFileName, const QString& newName)
{
    if (file.isOpen()) {
        if (!Complete())
            return true;
        Reset();
    }
    version = newVersion;
    name = newName;
    fileName = newFileName;
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ++fileCounter;
    fileSize = quint32(file.size());
    chunkCount = fileSize == 0 ? 1 : quint32((quint64(fileSize) + ChunkSize - 1) / ChunkSize);
    return true;
}

bool CP1FileTransfer::NextChunk(quint32& number, QByteArray& bytes)
{
    if (!file.isOpen() || (file.atEnd() && fileSize != 0))
        return false;
    // An empty file goes as exactly one chunk; without this it would be sent again on every reply.
    if (chunkNumber > chunkCount)
        return false;
    bytes = file.read(ChunkSize);
    if (bytes.isEmpty() && fileSize != 0)
        return false;
    number = chunkNumber++;
    return true;
}

quint8 CP1FileTransfer::Percent() const
{
    if (fileSize == 0)
        return 100;
    const quint64 percent = quint64(acknowledged) * 100 / fileSize;
    if (percent >= 100 && acknowledged != fileSize)
        return 99;
    return quint8(qMin<quint64>(percent, 100));
}

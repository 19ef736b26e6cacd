#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryFile>

class QTcpSocket;

namespace P1ProtocolNamespace {

// One panel form download of a GUI: a copy of the form taken at the start, served in chunks.
struct QUISendTask
{
    QUISendTask(quint32 transferId, const QString& formPath, quint32 chunkSize, QTcpSocket* owner = nullptr);

    // Restarts the age timer; true when at least one byte was read into data.
    bool ReadChunk(QByteArray& data);
    bool IsOpen() const { return staging.isOpen(); }

    quint32 transferId = 0;
    QTemporaryFile staging;
    QElapsedTimer age;
    quint32 chunkCount = 0;
    quint32 chunksSent = 0;
    quint32 chunkSize = 0;
    quint32 totalSize = 0;
    // The GUI connection that started it; the download ends with that connection.
    QTcpSocket* owner = nullptr;
};

} // namespace P1ProtocolNamespace

#pragma once

#include <QByteArray>
#include <QElapsedTimer>

class QTcpSocket;

namespace P1ProtocolNamespace {

// One panel form download of a GUI: the form as it was at the start, served in chunks. The
// bytes are shared with every other download of the same form: no copy per download.
struct QUISendTask
{
    QUISendTask(quint32 transferId, const QByteArray& form, bool readable, quint32 chunkSize,
                QTcpSocket* owner = nullptr);

    // Restarts the age timer; true when at least one byte was read into data.
    bool ReadChunk(QByteArray& data);
    bool IsOpen() const { return readable; }

    quint32 transferId = 0;
    QByteArray form;
    bool readable = false;
    quint32 offset = 0; // bytes of the form handed out
    QElapsedTimer age;
    quint32 chunkCount = 0;
    quint32 chunksSent = 0;
    quint32 chunkSize = 0;
    quint32 totalSize = 0;
    // The GUI connection that started it; the download ends with that connection.
    QTcpSocket* owner = nullptr;
};

} // namespace P1ProtocolNamespace

#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

// The one transfer record of a terminal control link: the transaction, the current file and
// how much of it the terminal server has stored. A file flagged for deletion is removed when
// the record is reset or destroyed, whatever the outcome of its transfer.
class CP1FileTransfer
{
public:
    static constexpr quint32 ChunkSize = 4096;

    CP1FileTransfer(quint8 setupType, bool deleteAfterSending);
    ~CP1FileTransfer();
    CP1FileTransfer(const CP1FileTransfer&) = delete;
    CP1FileTransfer& operator=(const CP1FileTransfer&) = delete;

    // Closes the file, deletes it when flagged, and zeroes the chunk and byte counts.
    void Reset();
    // Opens a file as the next of the transaction; false when it cannot be opened (counters
    // then unchanged). An open file not yet fully acknowledged is kept and true returned.
    bool Open(quint32 version, const QString& fileName, const QString& name);
    // The next chunk (at most ChunkSize bytes); false when nothing is to be sent.
    bool NextChunk(quint32& chunkNumber, QByteArray& bytes);
    // 0..100; 99 until every byte is acknowledged. Computed in 64 bits: sizes above 42 MB
    // would otherwise wrap.
    quint8 Percent() const;
    bool Complete() const { return acknowledged == fileSize; }
    // Never 0 (the id of pings); starts at a random point in every program.
    static quint32 NextTransactionId();

    quint8 setupType = 0;
    quint8 operation = 0;
    // Unique per transfer: the terminal server keys uploads by it, so two control programs (or
    // two links of one) pushing to the same position must not share one.
    quint32 transactionId = NextTransactionId();
    qint32 fileCounter = -1;
    quint32 version = 0;
    quint32 chunkNumber = 1;
    quint32 chunkCount = 0;
    quint32 fileSize = 0;
    quint32 acknowledged = 0;
    QString name;
    QString fileName;
    QFile file;
    bool deleteAfterSending = false;
};

// Panel form download of the position's GUIs (code 1).
#include "p1/cp1serverprocessor.h"

#include "log/onepassargs.h"

#include <QFile>
#include <QFileInfo>

#include "p1/p1clientinfo.h"
#include "p1/quisendtask.h"
#include "transport/qtpktservertransport.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

// Returns the cached form while path, modification time and size still match, and otherwise reads
// the file whole. The result alone can't tell an empty form from a failure, so callers must look
// at readable, which stays false on every path that returns without a form.
QByteArray CP1ServerProcessor::PanelForm(bool& readable)
{
    // Read again only when the file changed: a thousand downloads share one copy in memory
    // and hold no descriptor.
    const QString path = UIFilePath();
    const QFileInfo info(path);
    readable = false;
    if (!info.isFile()) {
        m_form = QByteArray();
        m_formPath.clear();
        return QByteArray();
    }
    // The size is compared with the bytes actually held, so a copy whose length differs from the
    // file's present size is read again.
    if (path == m_formPath && info.lastModified() == m_formModified && info.size() == m_form.size()) {
        readable = true;
        return m_form;
    }
    QFile file(path);
    // Failures from here on leave the cached copy and its path as they were, but this caller still
    // gets nothing.
    if (info.size() > DefaultUploadLimit || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QByteArray();
    // The three cache fields change together and only after an error-free read, because the match
    // above relies on them describing the same file.
    m_form = bytes;
    m_formPath = path;
    m_formModified = info.lastModified();
    readable = true;
    return m_form;
}

// The client drives the transfer: received 0 starts it, and each later request states the bytes it
// has and draws one more chunk.
void CP1ServerProcessor::OnUISetupRequest(P1ClientInfo* client, P1CID cid, quint32 received)
{
    if (client->kind != P1ClientInfo::GuiTerminal) {
        SendResult(client, cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
                   QStringLiteral("Connection MUST be in LEVEL 0"));
        return;
    }

    QUISendTask* task = nullptr;
    if (received == 0) {
        // One download per connection: a new start replaces the running one.
        delete m_downloads.take(client->socket);
        // The connection's own old download is already gone here, so with MaxDownloads running a
        // restart counts one less and is admitted.
        if (m_downloads.size() >= MaxDownloads) {
            SendResult(client, cid, client->NextMessageId(), P1R_USER_INTERFACE_NOT_ACCESSIBLE,
                       QStringLiteral("Too many downloads in progress"));
            LogFromPeer(ZEDI_LOG_SITE, 0,
                        OnePass(QStringLiteral("ERROR: UI Setup download refused to <%1>: %2 downloads in progress"),
                                PeerText(client->socket), m_downloads.size()));
            return;
        }
        bool readable = false;
        const QByteArray form = PanelForm(readable);
        task = new QUISendTask(cid, form, readable, UIChunkSize, client->socket);
        m_downloads.insert(client->socket, task);
    } else {
        // A download belongs to the GUI connection that started it.
        task = m_downloads.value(client->socket, nullptr);
        // The cid of the start request must come back in each later one. Once the download has
        // ended, a repeated request lands here too.
        if (!task || task->transferId != cid) {
            SendResult(client, cid, client->NextMessageId(), P1R_TRANSACTION_NOT_EXIST,
                       QStringLiteral("Transaction is not found"));
            return;
        }
    }

    // An unreadable form was stored as a task all the same; taking it out here frees its slot.
    if (!task->IsOpen()) {
        SendResult(client, cid, client->NextMessageId(), P1R_USER_INTERFACE_NOT_ACCESSIBLE,
                   QStringLiteral("File not found"));
        delete m_downloads.take(client->socket);
        LogFromPeer(ZEDI_LOG_SITE, 0, QStringLiteral("UI Setup file is not found [%1]").arg(UIFilePath()));
        return;
    }

    P1UISetupChunk reply;
    reply.head.cid = cid;
    reply.chunkNumber = task->chunksSent;
    reply.chunkCount = task->chunkCount;
    reply.totalSize = task->totalSize;

    // The download ends when the client confirms the full size, not when the last chunk leaves.
    // With a totalSize of 2500 and chunks of 1000, requests of 0, 1000 and 2000 bring data, and
    // 2500 brings a closing reply without any.
    if (received == task->totalSize) {
        LogFromPeer(ZEDI_LOG_SITE, 5, QStringLiteral("UI Setup transfer successfully completed [%1 bytes transfered]")
                             .arg(task->totalSize));
        delete m_downloads.take(client->socket);
    } else {
        QByteArray data;
        if (task->ReadChunk(data)) {
            // Read again after ReadChunk so that the number reflects this chunk.
            reply.chunkNumber = task->chunksSent;
            reply.data = data;
        } else {
            const quint32 total = task->totalSize;
            SendResult(client, cid, client->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Transaction is in wait close status [size is %1, must be %2]")
                           .arg(received)
                           .arg(total));
            LogFromPeer(ZEDI_LOG_SITE, 5,
                        QStringLiteral("UI Setup transfer completed with error [size is %1, must be %2]")
                            .arg(received)
                            .arg(total));
            delete m_downloads.take(client->socket);
        }
    }
    reply.head.mid = client->NextMessageId();
    QByteArray packet;
    reply.Write(packet);
    m_transport->Send(client->socket, packet);
}

} // namespace P1ProtocolNamespace

// Panel form download of the position's GUIs (code 1).
#include "p1/cp1serverprocessor.h"

#include "p1/p1clientinfo.h"
#include "p1/quisendtask.h"
#include "transport/qtpktservertransport.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

void CP1ServerProcessor::OnUISetupRequest(P1ClientInfo* client, P1CID cid, quint32 received)
{
    if (client->kind != P1ClientInfo::GuiTerminal) {
        SendResult(client, cid, client->NextMessageId(), P1R_WRONG_PROTOCOL_LEVEL,
                   QStringLiteral("Connection MUST be in LEVEL 0"));
        return;
    }

    QUISendTask* task = nullptr;
    if (received == 0) {
        delete m_downloads.take(cid);
        task = new QUISendTask(cid, UIFilePath(), UIChunkSize, client->socket);
        m_downloads.insert(cid, task);
    } else {
        // A download belongs to the GUI connection that started it.
        task = m_downloads.value(cid, nullptr);
        if (!task || task->owner != client->socket) {
            SendResult(client, cid, client->NextMessageId(), P1R_TRANSACTION_NOT_EXIST,
                       QStringLiteral("Transaction is not found"));
            return;
        }
    }

    if (!task->IsOpen()) {
        SendResult(client, cid, client->NextMessageId(), P1R_USER_INTERFACE_NOT_ACCESSIBLE,
                   QStringLiteral("File not found"));
        delete m_downloads.take(cid);
        emit DoLogMSG(0, QStringLiteral("UI Setup file is not found [%1]").arg(UIFilePath()));
        return;
    }

    P1UISetupChunk reply;
    reply.head.cid = cid;
    reply.chunkNumber = task->chunksSent;
    reply.chunkCount = task->chunkCount;
    reply.totalSize = task->totalSize;

    if (received == task->totalSize) {
        emit DoLogMSG(5, QStringLiteral("UI Setup transfer successfully completed [%1 bytes transfered]")
                             .arg(task->totalSize));
        delete m_downloads.take(cid);
    } else {
        QByteArray data;
        if (task->ReadChunk(data)) {
            reply.chunkNumber = task->chunksSent;
            reply.data = data;
        } else {
            const quint32 total = task->totalSize;
            SendResult(client, cid, client->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Transaction is in wait close status [size is %1, must be %2]")
                           .arg(received)
                           .arg(total));
            emit DoLogMSG(5, QStringLiteral("UI Setup transfer completed with error [size is %1, must be %2]")
                                 .arg(received)
                                 .arg(total));
            delete m_downloads.take(cid);
        }
    }
    reply.head.mid = client->NextMessageId();
    QByteArray packet;
    reply.Write(packet);
    m_transport->Send(client->socket, packet);
}

} // namespace P1ProtocolNamespace

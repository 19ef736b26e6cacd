// Configuration upload transactions of control programs (codes 0x8001 and 0x8002).
#include "p1/cp1serverprocessor.h"

#include "log/onepassargs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "p1/p1clientinfo.h"
#include "p1/qconfapplier.h"
#include "p1/quireceivetask.h"
#include "p1/setupfiles.h"
#include "settings/serversettings.h"
#include "transport/peernetworks.h"
#include "transport/qtpktservertransport.h"
#include "xml/panelform.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

namespace {
const QString VoicesDirectory = QStringLiteral("voices");
const QString DefaultUIFileName = QStringLiteral("uiConfiguration.ui");
} // namespace

QString CP1ServerProcessor::ProgramDirectory() const { return QFileInfo(m_settings->FilePath()).absolutePath(); }

QString CP1ServerProcessor::MarkerPath() const { return m_settings->FilePath() + QStringLiteral(".apply"); }

QString CP1ServerProcessor::UIFilePath() const
{
    // The name comes from an uploaded settings file: it may name a file of the program's
    // folder only.
    QString name = m_settings->UIFileName();
    if (!SetupFiles::IsPlainFileName(name))
        name = DefaultUIFileName;
    return ProgramDirectory() + QLatin1Char('/') + name;
}

QString CP1ServerProcessor::TargetPath(quint8 setupType, const QString& fileName) const
{
    switch (setupType) {
    case SETUP_CHANNELS:
        return m_settings->FilePath();
    case SETUP_UI_FORM:
        return UIFilePath();
    case SETUP_VOICES: {
        if (!SetupFiles::IsPlainFileName(fileName))
            return QString();
        const QString folder = ProgramDirectory() + QLatin1Char('/') + VoicesDirectory;
        QDir().mkpath(folder);
        return folder + QLatin1Char('/') + fileName;
    }
    default:
        return QString();
    }
}

bool CP1ServerProcessor::AcceptsPanelForm(const QString& path, QString* refusal) const
{
    QFile file(path);
    if (file.size() > qint64(PanelForm::MaxSize) || !file.open(QIODevice::ReadOnly)) {
        *refusal = QStringLiteral("the form (%1 bytes) cannot be read or is larger than %2 bytes")
                       .arg(file.size())
                       .arg(PanelForm::MaxSize);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QString reason;
    const PanelForm::Check check = PanelForm::Unpack(bytes, nullptr, &reason);
    if (check == PanelForm::Check::Ok)
        return true;
    *refusal = QStringLiteral("the form (%1 bytes) %2").arg(bytes.size()).arg(PanelForm::CheckText(check, reason));
    return false;
}

bool CP1ServerProcessor::InstalledVersion(quint8 setupType, quint32& version) const
{
    switch (setupType) {
    case SETUP_CHANNELS: version = m_settings->ConfVersion(); return true;
    case SETUP_UI_FORM: version = m_settings->UIConfVersion(); return true;
    case SETUP_VOICES: version = m_settings->VoiceVersion(); return true;
    default: version = 0; return false;
    }
}

void CP1ServerProcessor::SendSetupControlReply(P1ClientInfo* client, P1CID cid, quint32 version)
{
    P1SetupControlReply reply;
    reply.head.cid = cid;
    reply.head.mid = client->NextMessageId();
    reply.version = version;
    QByteArray packet;
    reply.Write(packet);
    m_transport->Send(client->socket, packet);
}

void CP1ServerProcessor::OnSetupControl(P1ClientInfo* client, const P1SetupControlRequest& rec)
{
    const P1CID id = rec.head.cid;
    const QString fileName = textFromZeroPadded(rec.name);
    auto notExist = [&] {
        SendResult(client, id, client->NextMessageId(), P1R_TRANSACTION_NOT_EXIST,
                   QStringLiteral("Transaction is not exist %1").arg(id));
    };
    // An upload belongs to the connection that opened it.
    const TransactionKey key(client->socket, id);
    QUIReceiveTask* task = m_transactions.value(key, nullptr);

    switch (rec.operation) {
    case 0: {
        quint32 version = 0;
        if (InstalledVersion(rec.setupType, version))
            SendSetupControlReply(client, id, version);
        else
            SendResult(client, id, rec.head.mid, P1R_BAD_PARAMS,
                       QStringLiteral("Unknown setup control type %1").arg(uint(rec.setupType)));
        return;
    }
    case 1: {
        if (task)
            DeleteTransaction(key);
        const QString target = TargetPath(rec.setupType, fileName);
        if (target.isEmpty()) {
            SendResult(client, id, client->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Unknown setup control type %1").arg(uint(rec.setupType)));
            return;
        }
        // Each transaction that receives data holds a staging file: a few per host, whatever
        // number of connections it opens.
        const QString address = PeerNetworks::Source(client->socket->peerAddress()).toString();
        int open = 0;
        for (const QUIReceiveTask* t : qAsConst(m_transactions))
            if (t->ownerAddress == address)
                ++open;
        if (open >= MaxTransactionsPerAddress) {
            SendResult(client, id, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                       QStringLiteral("Too many open transactions (%1)").arg(open));
            LogFromPeer(
                ZEDI_LOG_SITE, 0,
                OnePass(QStringLiteral("ERROR: upload transaction %1 refused to <%2>: %3 open from that address"), id,
                        PeerText(client->socket), open));
            return;
        }
        // A newer upload of the type replaces the one still waiting for installation.
        if (m_applier->Held(rec.setupType)) {
            m_applier->Drop(rec.setupType);
            m_applier->ClearMarker(rec.setupType);
        }
        auto* created = new QUIReceiveTask(rec.setupType, id, {target}, client->socket, address);
        created->StartFirstFile();
        m_transactions.insert(key, created);
        quint32 version = 0;
        InstalledVersion(rec.setupType, version);
        SendSetupControlReply(client, id, version);
        return;
    }
    case 2:
        if (!task)
            return notExist();
        SendSetupControlReply(client, id, task->version);
        DeleteTransaction(key);
        return;
    case 3: {
        if (!task)
            return notExist();
        // The settings file and the panel form are never replaced by an empty file: the position
        // would start without its channels or its panel. The commit is refused and the
        // installed files and versions stay.
        if (task->setupType != SETUP_VOICES && task->received == 0) {
            DeleteTransaction(key);
            SendResult(client, id, client->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Empty file in transaction %1").arg(id));
            return;
        }
        // A copy that fails is told and dropped: installed, the setup would be stale or missing.
        if (!task->CommitCurrentFile()) {
            DeleteTransaction(key);
            SendResult(client, id, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                       QStringLiteral("Cannot save data in transaction %1").arg(id));
            return;
        }
        // A panel form the position's GUI would refuse is refused here, with the GUI's own
        // reading, before anything is installed or announced: installed, it would be served
        // again at every start of the GUI.
        QString refusal;
        if (task->setupType == SETUP_UI_FORM && !AcceptsPanelForm(task->stagedNames.last(), &refusal)) {
            DeleteTransaction(key);
            SendResult(client, id, client->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Panel form refused in transaction %1: %2").arg(id).arg(refusal));
            LogFromPeer(ZEDI_LOG_SITE, 0,
                        OnePass(QStringLiteral("ERROR: panel form of transaction %1 from <%2> refused: %3"), id,
                                PeerText(client->socket), refusal));
            return;
        }
        SendSetupControlReply(client, id, task->version);
        m_transactions.remove(key);
        HandOver(task);
        return;
    }
    case 4: {
        if (!task)
            return notExist();
        // Only voice setups have several files; the name is one of the transaction's type.
        const QString target = task->setupType == SETUP_VOICES ? TargetPath(task->setupType, fileName) : QString();
        if (target.isEmpty() || !task->StartNextFile(target)) {
            SendResult(client, id, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                       QStringLiteral("Cannot continue transaction %1 [%2]").arg(id).arg(fileName));
            return;
        }
        SendSetupControlReply(client, id, task->version);
        return;
    }
    default:
        SendResult(client, id, client->NextMessageId(), P1R_BAD_PARAMS,
                   QStringLiteral("Unknown setup control operation code %1").arg(uint(rec.operation)));
        return;
    }
}

void CP1ServerProcessor::OnUploadRequest(P1ClientInfo* client, const P1UploadRequest& rec)
{
    const P1CID id = rec.head.cid;
    const TransactionKey key(client->socket, id);
    QUIReceiveTask* task = m_transactions.value(key, nullptr);
    if (!task) {
        SendResult(client, id, client->NextMessageId(), P1R_TRANSACTION_NOT_EXIST,
                   QStringLiteral("Transaction is not exist %1").arg(id));
        return;
    }
    task->version = rec.version;
    if (task->received == 0 && task->stagedNames.size() == 1 && !task->IsSuffixed())
        task->AddVersionSuffix();
    if (task->totalReceived + rec.data.size() > m_uploadLimit || !task->AppendChunk(rec.data)) {
        DeleteTransaction(key);
        SendResult(client, id, client->NextMessageId(), P1R_SYSTEM_FAILURE,
                   QStringLiteral("Cannot save data in transaction %1").arg(id));
        return;
    }

    P1UploadReply reply;
    reply.head.cid = id;
    reply.head.mid = client->NextMessageId();
    reply.setupType = task->setupType;
    reply.received = task->received;
    reply.fileIndex = quint32(task->stagedNames.size() - 1);
    QByteArray packet;
    reply.Write(packet);
    m_transport->Send(client->socket, packet);
    qDebug().noquote() << QStringLiteral("Upload request [type=%1, ver=%2, received=%3, trans=%4, all=%5] - OK")
                              .arg(uint(rec.setupType))
                              .arg(rec.version)
                              .arg(task->received)
                              .arg(id)
                              .arg(rec.fileSize);
}

} // namespace P1ProtocolNamespace

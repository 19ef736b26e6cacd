// Installation of committed setups: approval by the position's GUI, installation, versions,
// the channel manager restart and the completion of a whole configuration.
#include "p1/cp1serverprocessor.h"

#include "p1/ccfgchangemarker.h"
#include "p1/p1clientinfo.h"
#include "p1/qconfapplier.h"
#include "p1/quireceivetask.h"
#include "settings/serversettings.h"
#include "transport/qtpktservertransport.h"

using namespace P1Protocol;

namespace P1ProtocolNamespace {

void CP1ServerProcessor::SendConfigureOperation(quint8 setupType, quint8 status, P1CID cid)
{
    if (P1ClientInfo* gui = FirstGuiClient()) {
        P1ConfigureOperation rec;
        rec.head.cid = cid;
        rec.head.mid = gui->NextMessageId();
        rec.setupType = setupType;
        rec.status = status;
        QByteArray packet;
        rec.Write(packet);
        m_transport->Send(gui->socket, packet);
    }
    emit DoLogMSG(3, QStringLiteral("Send configure operation [type=%1, status=%2, cid=%3]")
                         .arg(uint(setupType))
                         .arg(uint(status))
                         .arg(cid));
}

void CP1ServerProcessor::EmitConfigOperationIfIdle()
{
    if (!m_applier->AnyHeld())
        emit ConfigOperation(0);
}

void CP1ServerProcessor::AnnouncePending(P1ClientInfo* client)
{
    Q_UNUSED(client);
    for (quint8 type = 0; type < QConfApplier::SetupTypeCount; ++type)
        if (m_applier->Held(type))
            SendConfigureOperation(type, 1, 0);
    emit ConfigOperation(m_applier->AnyHeld() ? 1 : 0);
}

void CP1ServerProcessor::HandOver(QUIReceiveTask* task)
{
    m_transactions.remove({task->owner, task->transactionId});
    const quint8 type = task->setupType;
    m_applier->Hold(task);
    m_applier->WriteMarker(type);
    emit ConfigOperation(1);
    ApplySetup(type, task->transactionId);
}

void CP1ServerProcessor::OnSetupApply(P1ClientInfo* client, P1CID cid, quint8 setupType)
{
    OnApplyConfig(client, setupType, cid);
}

void CP1ServerProcessor::OnApplyConfig(P1ClientInfo* client, quint8 setupType, P1CID cid)
{
    Q_UNUSED(client);
    emit DoLogMSG(3, QStringLiteral("CMD <applyConfig>: FROM GUI [setup type=%1, CID=%2]").arg(uint(setupType)).arg(cid));
    if (setupType >= QConfApplier::SetupTypeCount) {
        if (P1ClientInfo* gui = FirstGuiClient())
            SendResult(gui, cid, gui->NextMessageId(), P1R_BAD_PARAMS,
                       QStringLiteral("Unknown setup type %1").arg(uint(setupType)));
        return;
    }
    if (QUIReceiveTask* held = m_applier->Held(setupType))
        held->approved = true;
    ApplySetup(setupType, cid);
}

void CP1ServerProcessor::ApplySetup(quint8 setupType, P1CID cid)
{
    switch (setupType) {
    case SETUP_CHANNELS: ApplyChannelSetup(cid); break;
    case SETUP_UI_FORM: ApplyUiSetup(cid); break;
    case SETUP_VOICES: ApplyVoiceSetup(cid); break;
    default: break;
    }
}

bool CP1ServerProcessor::ApplyCommonStart(quint8 setupType, P1CID cid)
{
    QUIReceiveTask* held = m_applier->Held(setupType);
    if (!held) {
        SendConfigureOperation(setupType, 0, cid);
        return false;
    }
    if (!held->approved) {
        if (FirstGuiClient()) {
            // The operator's GUI decides when.
            SendConfigureOperation(setupType, 1, cid);
            return false;
        }
        held->approved = true;
    }
    return true;
}

// A setup whose files cannot all be installed (a staged file gone, or an empty settings file
// or panel form) is dropped: what was installed before stays, with its version, and the GUI is
// told the setup is over (status 0).
void CP1ServerProcessor::FailSetup(quint8 setupType, P1CID cid)
{
    emit DoLogMSG(0, QStringLiteral("ERROR: cannot install setup [type=%1, cid=%2]").arg(uint(setupType)).arg(cid));
    m_applier->Drop(setupType);
    m_applier->ClearMarker(setupType);
    SendConfigureOperation(setupType, 0, cid);
    EmitConfigOperationIfIdle();
}

void CP1ServerProcessor::ReportInstalled(quint8 setupType)
{
    switch (setupType) {
    case SETUP_CHANNELS: m_changeMarker->ReportChannelVersion(m_settings->ConfVersion()); break;
    case SETUP_UI_FORM: m_changeMarker->ReportUiVersion(m_settings->UIConfVersion()); break;
    case SETUP_VOICES: m_changeMarker->ReportVoiceVersion(m_settings->VoiceVersion()); break;
    default: return;
    }
    if (m_changeMarker->TakeCompleted())
        emit ChangeConfigCompleted();
}

void CP1ServerProcessor::ApplyChannelSetup(P1CID cid)
{
    if (!ApplyCommonStart(SETUP_CHANNELS, cid))
        return;
    QUIReceiveTask* held = m_applier->Held(SETUP_CHANNELS);
    // The version is stored only once the new settings file is in place.
    if (!held->InstallFiles())
        return FailSetup(SETUP_CHANNELS, cid);
    SendConfigureOperation(SETUP_CHANNELS, 2, cid);
    m_settings->SetConfVersion(held->version);
    emit DoLogMSG(3, QStringLiteral("NEW channel version [%1]").arg(held->version));
    // Nobody connected answers false: the setup then waits for the deferred restart.
    if (emit RestartChannelManager())
        EndChannelSetup(cid);
    ReportInstalled(SETUP_CHANNELS);
    WatchNetworkInterfaces();
    SendNetworkStatusList();
}

void CP1ServerProcessor::EndChannelSetup(P1CID cid)
{
    SendConfigureOperation(SETUP_CHANNELS, 0, cid);
    m_applier->ClearMarker(SETUP_CHANNELS);
    delete m_applier->Take(SETUP_CHANNELS);
    EmitConfigOperationIfIdle();
}

void CP1ServerProcessor::onLongChannelManagerRestarted()
{
    if (QUIReceiveTask* held = m_applier->Held(SETUP_CHANNELS)) {
        // Only an installed setup waits for the restart; one still waiting for approval stays.
        if (held->approved && held->stagedNames.isEmpty())
            EndChannelSetup(held->transactionId);
    }
}

void CP1ServerProcessor::ApplyUiSetup(P1CID cid)
{
    if (!ApplyCommonStart(SETUP_UI_FORM, cid))
        return;
    QUIReceiveTask* held = m_applier->Held(SETUP_UI_FORM);
    // A form staged before the check at the upload (kept across a restart) is checked here.
    QString refusal;
    if (held->stagedNames.isEmpty() || !AcceptsPanelForm(held->stagedNames.last(), &refusal)) {
        emit DoLogMSG(0, QStringLiteral("ERROR: panel form of setup [cid=%1] refused: %2").arg(cid).arg(refusal));
        return FailSetup(SETUP_UI_FORM, cid);
    }
    if (!held->InstallFiles())
        return FailSetup(SETUP_UI_FORM, cid);
    m_settings->SetUIConfVersion(held->version);
    emit DoLogMSG(3, QStringLiteral("NEW ui version [%1]").arg(held->version));
    m_applier->ClearMarker(SETUP_UI_FORM);
    delete m_applier->Take(SETUP_UI_FORM);
    EmitConfigOperationIfIdle();
    SendConfigureOperation(SETUP_UI_FORM, 0, cid);
    ReportInstalled(SETUP_UI_FORM);
}

void CP1ServerProcessor::ApplyVoiceSetup(P1CID cid)
{
    if (!ApplyCommonStart(SETUP_VOICES, cid))
        return;
    QUIReceiveTask* held = m_applier->Held(SETUP_VOICES);
    SendConfigureOperation(SETUP_VOICES, 2, cid);
    // As for the other types, the version is stored once the files are in place.
    if (!held->InstallFiles())
        return FailSetup(SETUP_VOICES, cid);
    m_settings->SetVoiceVersion(held->version);
    emit DoLogMSG(3, QStringLiteral("NEW voice version [%1]").arg(held->version));
    SendConfigureOperation(SETUP_VOICES, 0, cid);
    m_applier->ClearMarker(SETUP_VOICES);
    delete m_applier->Take(SETUP_VOICES);
    EmitConfigOperationIfIdle();
    ReportInstalled(SETUP_VOICES);
}

} // namespace P1ProtocolNamespace

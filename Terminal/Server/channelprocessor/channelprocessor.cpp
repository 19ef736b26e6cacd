/*
 * Owns the channel manager for the time between Start and Stop and joins it by Qt signals to the
 * P1 server and the P2 client. Commands travel from P1 into the manager; its packets go back to
 * P1, and its status records and alarms go to P2. The manager pointer doubles as the running flag:
 * Start does nothing while it is set, and Stop and RegisterSignallingPoints do nothing while it is
 * null. The settings, P1 and P2 objects belong to the caller and are not deleted here.
 */
#include "channelprocessor/channelprocessor.h"

#include "channelmanager/channelmanager.h"
#include "p1/cp1serverprocessor.h"
#include "p2/cp2clientprocessor.h"

using P1ProtocolNamespace::CP1ServerProcessor;
using P2ProtocolNamespace::CP2ClientProcessor;
using namespace P1Protocol;

bool StartsWithPathSeparator(const QString& text)
{
    // The emptiness test must come first, because at(0) on an empty QString is out of range.
    return !text.isEmpty() && (text.at(0) == QLatin1Char('/') || text.at(0) == QLatin1Char('\\'));
}

namespace ChannelProcessorNamespace {

CChannelProcessor::CChannelProcessor(QObject* parent) : QObject(parent) {}

CChannelProcessor::~CChannelProcessor()
{
    if (m_manager)
        Stop();
}

void CChannelProcessor::Start(CServerSettings* settings, CP1ServerProcessor* p1, CP2ClientProcessor* p2,
                              int hardwareId)
{
    // A second Start keeps the running manager and ignores the new arguments; call Stop first to
    // change them.
    if (m_manager)
        return;
    m_settings = settings;
    m_p1 = p1;
    m_p2 = p2;
    m_manager = new CChannelManager(settings, uint(hardwareId), this);
    CChannelManager* m = m_manager;

    // The links are made before the manager starts, so that nothing it emits during its Start is
    // lost.
    connect(m, &CChannelManager::DoLogMSG, this, &CChannelProcessor::RetransmitChannelManagerLogMSG);
    // Either peer may be null; its links are then left out and the manager runs without it.
    if (p1) {
        connect(m, QOverload<const QByteArray&>::of(&CChannelManager::SendP1Packet), p1,
                &CP1ServerProcessor::onSendP1MSG2Level0);
        connect(p1, &CP1ServerProcessor::OnActivateChannel, m, &CChannelManager::ProcessOnActivateChannel);
        connect(p1, &CP1ServerProcessor::OnDeactivateChannel, m, &CChannelManager::ProcessOnDeactivateChannel);
        connect(p1, &CP1ServerProcessor::OnModifyActiveChannel, m, &CChannelManager::ProcessOnModifyActiveChannel);
        connect(p1, &CP1ServerProcessor::OnSendMessage, m, &CChannelManager::ProcessOnSendMessage);
        connect(p1, &CP1ServerProcessor::OnMuxActiveChannel, m, &CChannelManager::ProcessOnMuxActiveChannel);
        connect(p1, &CP1ServerProcessor::OnOperatorIndicator, m, &CChannelManager::ProcessOnOperatorIndicator);
        connect(p1, &CP1ServerProcessor::LostAllGUI, m, &CChannelManager::OnNoGUIPresent);
        connect(p1, &CP1ServerProcessor::SomeGUIConnected, m, &CChannelManager::OnGUIConnected);
        connect(p1, &CP1ServerProcessor::ConfigOperation, m, &CChannelManager::OnConfigOperation);
        connect(p1, &CP1ServerProcessor::RestartChannelManager, m, &CChannelManager::RestartManager);
        connect(p1, &CP1ServerProcessor::OnStatisticFix, m, &CChannelManager::ProcessStatisticFix);
        connect(p1, &CP1ServerProcessor::OnNetworkIFChange, m, &CChannelManager::ProcessNetworkIFChange);
        connect(p1, &CP1ServerProcessor::OnGuiVersionInfo, m, &CChannelManager::ProcessGuiVersionInfo);
        connect(p1, &CP1ServerProcessor::OnP2DynVarForward, m, &CChannelManager::ProcessOnP2DynVarForward);
        connect(m, &CChannelManager::LongRestarted, p1, &CP1ServerProcessor::onLongChannelManagerRestarted);
    }
    if (p2) {
        // Each SaveP2Status overload needs its own connection, since QOverload picks one signature
        // by parameter type; a new record type needs another pair here.
        connect(m, QOverload<P1InfoChannel>::of(&CChannelManager::SaveP2Status), p2,
                QOverload<P1InfoChannel>::of(&CP2ClientProcessor::SaveP2Status));
        connect(m, QOverload<ChannelTypes, bool, P1StatusChannel>::of(&CChannelManager::SaveP2Status), p2,
                QOverload<ChannelTypes, bool, P1StatusChannel>::of(&CP2ClientProcessor::SaveP2Status));
        connect(m, QOverload<P2Protocol::P2TerminalStatus>::of(&CChannelManager::SaveP2Status), p2,
                QOverload<P2Protocol::P2TerminalStatus>::of(&CP2ClientProcessor::SaveP2Status));
        connect(m, QOverload<P2Protocol::P2FixStatistic>::of(&CChannelManager::SaveP2Status), p2,
                QOverload<P2Protocol::P2FixStatistic>::of(&CP2ClientProcessor::SaveP2Status));
        connect(m, QOverload<P2Protocol::P2HwSwInfo>::of(&CChannelManager::SaveP2Status), p2,
                QOverload<P2Protocol::P2HwSwInfo>::of(&CP2ClientProcessor::SaveP2Status));
        connect(m, &CChannelManager::ForwardP2DynVar, p2, QOverload<QByteArray>::of(&CP2ClientProcessor::SaveP2Status));
        // With p2 as the context object Qt drops the link when p2 is destroyed, so the captured
        // pointer is not used afterwards.
        connect(m, &CChannelManager::MixerAlarm, p2,
                [p2](const QString& text) { p2->SetAlarm(CP2ClientProcessor::MixerAlarm, text); });
        connect(m, &CChannelManager::SipAlarm, p2,
                [p2](const QString& text) { p2->SetAlarm(CP2ClientProcessor::SipAlarm, text); });
    }

    m->Start();
    RegisterSignallingPoints();
}

void CChannelProcessor::Stop()
{
    if (!m_manager)
        return;
    m_settings = nullptr;
    // Shutdown runs while the links still stand, so log lines, packets and status records it emits
    // can still reach their receivers.
    m_manager->Shutdown();
    disconnect(m_manager, &CChannelManager::DoLogMSG, this, &CChannelProcessor::RetransmitChannelManagerLogMSG);
    // The members are QPointers, so a peer that was destroyed earlier reads as null and is
    // skipped.
    if (m_p1) {
        disconnect(m_p1, nullptr, m_manager, nullptr);
        disconnect(m_manager, nullptr, m_p1, nullptr);
    }
    if (m_p2)
        disconnect(m_manager, nullptr, m_p2, nullptr);
    delete m_manager;
    // A null pointer marks the processor as stopped, which turns a repeated Stop into a no-op and
    // allows a new Start.
    m_manager = nullptr;
    m_p1 = nullptr;
    m_p2 = nullptr;
}

void CChannelProcessor::RegisterSignallingPoints()
{
    if (m_manager)
        m_manager->RegisterSignallingPoints();
}

void CChannelProcessor::RetransmitChannelManagerLogMSG(int LogLevel, const QString& msg)
{
    emit DoLogMSG(LogLevel, msg);
}

} // namespace ChannelProcessorNamespace

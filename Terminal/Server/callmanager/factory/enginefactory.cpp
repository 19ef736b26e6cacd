/*
 * Builds the five media engines, passes slot commands to the one responsible and runs the timed
 * work around them. A command first follows the slot-to-engine table; without an entry its type
 * decides, and a creation goes by engine kind. The table is only read and pruned here, so a new
 * slot has to be entered through SlotEngines() before a slot-bound command such as Tangenta can
 * reach its engine. Two timers share timerEvent: one drives the RTP engine, the other ends the
 * wait inside Shutdown.
 */
#include "enginefactory.h"

#include "callmanager/audio/audiomediaengine.h"
#include "callmanager/engine/logconnector.h"
#include "callmanager/engine/slotcmd.h"
#include "callmanager/file/filemediaengine.h"
#include "callmanager/rtp/rtpmediaengine.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/usb/usbmediaengine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimerEvent>

using namespace EngineNamespace;

namespace EngineFactoryNamespace {

namespace {
EngineBuilder& CurrentBuilder()
{
    // Constructed on first use, so a builder can be set before any factory exists.
    static EngineBuilder builder;
    return builder;
}
} // namespace

// Takes effect at the next construction; a factory that already exists keeps its engines.
void CEngineFactory::SetEngineBuilder(EngineBuilder builder)
{
    CurrentBuilder() = std::move(builder);
}

EngineSet CEngineFactory::ProgramEngines(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
{
    EngineSet set;
    set.rtp = new CRTPMediaEngine(mixer, queue, log);
    set.sip = new CSIPMediaEngine(mixer, queue, log);
    set.usb = new CUSBMediaEngine(mixer, queue, log);
    set.file = new CFileMediaEngine(mixer, queue, log);
    set.audio = new CAudioMediaEngine(mixer, queue, log);
    return set;
}

CEngineFactory::CEngineFactory(MixerInterface* mixer, QueueInterface* queue, QObject* parent)
    : QObject(parent), m_mixer(mixer), m_queue(queue)
{
    m_housekeepingTimer = startTimer(HousekeepingMs, Qt::CoarseTimer);
    // The connector must exist and be connected before the engines are built: they receive its
    // pointer, and lines logged while they are constructed would otherwise be lost.
    m_logConnector = new CLogConnector(this);
    connect(m_logConnector, &CLogConnector::DoLogMSG, this, &CEngineFactory::LogMsg);
    connect(m_logConnector, &CLogConnector::ResourceAlarm, this, &CEngineFactory::ResourceAlarm);

    const EngineBuilder& builder = CurrentBuilder();
    m_engines = builder ? builder(mixer, queue, m_logConnector) : ProgramEngines(mixer, queue, m_logConnector);
}

CEngineFactory::~CEngineFactory()
{
    if (m_housekeepingTimer != 0)
        killTimer(m_housekeepingTimer);
    if (m_shutdownTimer != 0)
        killTimer(m_shutdownTimer);
    // The log connector is a child object, deleted only by the QObject base destructor, so its
    // pointer stays valid while the engines are destroyed.
    delete m_engines.sip;
    delete m_engines.rtp;
    delete m_engines.usb;
    delete m_engines.file;
    delete m_engines.audio;
}

CCustomMediaEngine* CEngineFactory::EngineForKind(quint8 engineKind) const
{
    switch (engineKind) {
    case 0:
        return m_engines.usb;
    case 1:
    case 7:
        return m_engines.rtp;
    case 3:
        return m_engines.sip;
    case 4:
    case 6:
        return m_engines.file;
    case 5:
        return m_engines.audio;
    default:
        return nullptr;
    }
}

MediaEngineError CEngineFactory::RouteSlotCMD(SlotCMD* cmd)
{
    const auto known = m_slotEngines.constFind(cmd->SlotId());
    if (known != m_slotEngines.constEnd() && known.value()) {
        // The engine pointer is copied out first and the entry is later removed by id, so the
        // iterator is not used after the engine call, which could change the table.
        CCustomMediaEngine* engine = known.value();
        const MediaEngineError result = engine->MakeSlotCMD(cmd);
        // The slot is gone for good: its id is never given again, so forget it.
        if (cmd->Type() == SlotCMD::Destroy && result == MediaDone)
            m_slotEngines.remove(cmd->SlotId());
        return result;
    }

    CCustomMediaEngine* engine = nullptr;
    switch (cmd->Type()) {
    case SlotCMD::Create:
        engine = EngineForKind(static_cast<SlotCMDCreate*>(cmd)->engineKind);
        if (!engine)
            return MediaUnknown;
        break;
    case SlotCMD::Address:
        // Presence reaches the RTP stream slots first; its result is not used.
        if (static_cast<NoSlotCMDAddress*>(cmd)->kind != QLatin1String("MSG"))
            m_engines.rtp->MakeSlotCMD(cmd);
        // Both text and presence end here, so the caller gets the SIP engine's result.
        engine = m_engines.sip;
        break;
    case SlotCMD::DelFile:
        engine = m_engines.file;
        break;
    case SlotCMD::CtlDevice:
        engine = m_engines.usb;
        break;
    case SlotCMD::AudioDeviceCtl:
        engine = m_engines.audio;
        break;
    default:
        // A second Destroy for the same slot ends here, because the first successful one removed
        // the table entry.
        return MediaNoSlot;
    }
    return engine->MakeSlotCMD(cmd);
}

void CEngineFactory::ResetSignallingPoints()
{
    m_engines.sip->ResetSignallingPoints();
    m_engines.rtp->ResetSignallingPoints();
    m_engines.usb->ResetSignallingPoints();
}

bool CEngineFactory::RegisterSignallingPoint(quint8 engineKind, const QString& name,
                                             const QStringList& parameters, int logLevel)
{
    CCustomMediaEngine* engine = EngineForKind(engineKind);
    return engine ? engine->RegisterSignallingPoint(name, parameters, logLevel) : false;
}

void CEngineFactory::SignallingPointsRegistered()
{
    m_engines.sip->StartRegistrations();
}

void CEngineFactory::NotifyGuiReady()
{
    if (!m_finished)
        m_engines.sip->UpdateLocalAddresses();
}

void CEngineFactory::UpdateLocalAddresses()
{
    if (!m_finished)
        m_engines.rtp->UpdateLocalAddresses();
}

void CEngineFactory::Shutdown()
{
    // Once only; a call from inside the waiting loop must not start a second wait.
    if (m_finished || m_shutdownTimer != 0)
        return;
    if (m_housekeepingTimer != 0) {
        killTimer(m_housekeepingTimer);
        m_housekeepingTimer = 0;
    }
    m_shutdownClock.start();
    // The tick must run before the loop below: WaitForMoreEvents blocks until something arrives,
    // and timerEvent is what sets m_finished.
    m_shutdownTimer = startTimer(ShutdownTickMs, Qt::CoarseTimer);
    m_engines.sip->BeginShutdown();
    while (!m_finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void CEngineFactory::LogMsg(int log_level, const QString& msg)
{
    emit DoLogMSG(log_level, msg);
}

void CEngineFactory::timerEvent(QTimerEvent* event)
{
    if (m_shutdownTimer != 0 && event->timerId() == m_shutdownTimer) {
        // The limit is 16 * 200 = 3200 ms of elapsed time, not a tick count: with ticks arriving
        // every 100 ms the wait ends at the 32nd.
        if (m_engines.sip->IsShutdownComplete() || m_shutdownClock.elapsed() >= ShutdownLimitMs) {
            m_finished = true;
            killTimer(m_shutdownTimer);
            // Zero means no timer, which keeps the destructor from killing this id again.
            m_shutdownTimer = 0;
        }
    }
    if (m_housekeepingTimer != 0 && event->timerId() == m_housekeepingTimer)
        m_engines.rtp->OnTimer();
}

} // namespace EngineFactoryNamespace

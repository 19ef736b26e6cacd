#pragma once

#include "callmanager/engine/mediaengineerror.h"
#include "callmanager/engine/slotsignallinginterface.h"
#include "callmanager/mixer/slotmixerinterface.h"

#include <QHash>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace EngineNamespace {
class CCustomMediaEngine;
class CCustomMediaSlot;
class CLogConnector;
class SlotCMD;
class SlotMSG;
}

namespace EngineFactoryNamespace {

// The five engines a factory runs; the factory owns them once built.
struct EngineSet
{
    EngineNamespace::CCustomMediaEngine* rtp = nullptr;
    EngineNamespace::CCustomMediaEngine* sip = nullptr;
    EngineNamespace::CCustomMediaEngine* usb = nullptr;
    EngineNamespace::CCustomMediaEngine* file = nullptr;
    EngineNamespace::CCustomMediaEngine* audio = nullptr;
};

using EngineBuilder = std::function<EngineSet(SlotMixerInterface<EngineNamespace::CCustomMediaSlot>*,
                                              SlotSignallingInterface<EngineNamespace::SlotMSG>*,
                                              EngineNamespace::CLogConnector*)>;

// Creates and owns the media engines, routes every slot command to the engine that must carry
// it out, relays the engines' log lines, runs the RTP engine's periodic check and shuts the
// SIP engine down in order. Main thread only.
class CEngineFactory : public QObject
{
    Q_OBJECT
public:
    using MixerInterface = SlotMixerInterface<EngineNamespace::CCustomMediaSlot>;
    using QueueInterface = SlotSignallingInterface<EngineNamespace::SlotMSG>;
    using SlotEngineTable = QHash<quint64, EngineNamespace::CCustomMediaEngine*>;

    static constexpr int HousekeepingMs = 2000;
    static constexpr int ShutdownTickMs = 16;
    // The SIP engine's orderly end is waited for this long on the clock, however late the ticks
    // come on a busy host.
    static constexpr int ShutdownLimitMs = ShutdownTickMs * 200;

    CEngineFactory(MixerInterface* mixer, QueueInterface* queue, QObject* parent = nullptr);

    // The engines every factory of the process is built with from now on; an empty builder
    // restores the program's own engines. Tests hand stand-in engines this way.
    static void SetEngineBuilder(EngineBuilder builder);
    static EngineSet ProgramEngines(MixerInterface* mixer, QueueInterface* queue,
                                    EngineNamespace::CLogConnector* log);
    ~CEngineFactory() override;

    // The engine of a slot known to the slot-to-engine table, else by command type: creations
    // by engine kind (8 when no engine serves it), presence/text, file deletion, device and
    // sound-card control to their engines; 2 for anything else.
    EngineNamespace::MediaEngineError RouteSlotCMD(EngineNamespace::SlotCMD* cmd);
    void ResetSignallingPoints();
    bool RegisterSignallingPoint(quint8 engineKind, const QString& name, const QStringList& parameters,
                                 int logLevel);
    void SignallingPointsRegistered();
    void NotifyGuiReady();
    void UpdateLocalAddresses();
    // Asks the SIP engine to end and waits for it (at most 200 ticks of 16 ms) while the
    // thread's events keep being served.
    void Shutdown();

    // 0 USB; 1 and 7 RTP; 3 SIP; 4 and 6 voice file; 5 sound card; other kinds none. No recorder
    // engine is made (recordings run in the RTP engine's RTSP sessions), so none is built.
    EngineNamespace::CCustomMediaEngine* EngineForKind(quint8 engineKind) const;

    // Which engine owns a slot; written by the channel manager when a slot is confirmed.
    SlotEngineTable& SlotEngines() { return m_slotEngines; }

    bool IsFinished() const { return m_finished; }
    EngineNamespace::CCustomMediaEngine* RtpEngine() const { return m_engines.rtp; }
    EngineNamespace::CCustomMediaEngine* SipEngine() const { return m_engines.sip; }
    EngineNamespace::CCustomMediaEngine* UsbEngine() const { return m_engines.usb; }
    EngineNamespace::CCustomMediaEngine* FileEngine() const { return m_engines.file; }
    EngineNamespace::CCustomMediaEngine* AudioEngine() const { return m_engines.audio; }
    EngineNamespace::CLogConnector* LogConnector() const { return m_logConnector; }

signals:
    void DoLogMSG(int log_level, const QString& msg);
    // The engines' resource alarm (the SIP stack's calls waiting for their answer).
    void ResourceAlarm(const QString& text);

public slots:
    void LogMsg(int log_level, const QString& msg);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    MixerInterface* m_mixer;
    QueueInterface* m_queue;
    bool m_finished = false;
    QElapsedTimer m_shutdownClock;
    int m_shutdownTimer = 0;
    int m_housekeepingTimer = 0;
    SlotEngineTable m_slotEngines;
    EngineSet m_engines;
    EngineNamespace::CLogConnector* m_logConnector = nullptr;
};

} // namespace EngineFactoryNamespace

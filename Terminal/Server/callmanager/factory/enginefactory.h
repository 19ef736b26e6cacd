#pragma once

#include "callmanager/engine/mediaengineerror.h"
#include "callmanager/engine/slotsignallinginterface.h"
#include "callmanager/mixer/slotmixerinterface.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class CAudioMediaEngine;
class CFileMediaEngine;
class CRTPMediaEngine;
class CSIPMediaEngine;
class CUSBMediaEngine;

namespace EngineNamespace {
class CCustomMediaEngine;
class CCustomMediaSlot;
class CLogConnector;
class SlotCMD;
class SlotMSG;
}

namespace EngineFactoryNamespace {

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
    static constexpr int ShutdownTickLimit = 200;

    CEngineFactory(MixerInterface* mixer, QueueInterface* queue, QObject* parent = nullptr);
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

    // 0 USB; 1 and 7 RTP; 3 SIP; 4 and 6 voice file; 5 sound card; other kinds none.
    EngineNamespace::CCustomMediaEngine* EngineForKind(quint8 engineKind) const;

    // Which engine owns a slot; written by the channel manager when a slot is confirmed.
    SlotEngineTable& SlotEngines() { return m_slotEngines; }

    bool IsFinished() const { return m_finished; }
    CRTPMediaEngine* RtpEngine() const { return m_rtp; }
    CSIPMediaEngine* SipEngine() const { return m_sip; }
    CUSBMediaEngine* UsbEngine() const { return m_usb; }
    CFileMediaEngine* FileEngine() const { return m_file; }
    CAudioMediaEngine* AudioEngine() const { return m_audio; }
    EngineNamespace::CLogConnector* LogConnector() const { return m_logConnector; }

signals:
    void DoLogMSG(int log_level, const QString& msg);

public slots:
    void LogMsg(int log_level, const QString& msg);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    MixerInterface* m_mixer;
    QueueInterface* m_queue;
    bool m_finished = false;
    int m_shutdownTicks = 0;
    int m_shutdownTimer = 0;
    int m_housekeepingTimer = 0;
    SlotEngineTable m_slotEngines;
    CRTPMediaEngine* m_rtp = nullptr;
    CUSBMediaEngine* m_usb = nullptr;
    CSIPMediaEngine* m_sip = nullptr;
    CFileMediaEngine* m_file = nullptr;
    CAudioMediaEngine* m_audio = nullptr;
    EngineNamespace::CLogConnector* m_logConnector = nullptr;
};

} // namespace EngineFactoryNamespace

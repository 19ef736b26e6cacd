#pragma once

#include "callmanager/engine/custommediaslot.h"
#include "callmanager/engine/radiosessionparams.h"
#include "callmanager/engine/tolvanactivateparams.h"

#include <QList>
#include <QMutex>
#include <QVector>
#include <atomic>

namespace EngineNamespace {

class CPlaceholderMediaEngine;
class SlotCMDActivate;

// What a slot's last activation carried.
struct PlaceholderActivation
{
    QString connectionName;
    QString callerAddress;
    QString calledAddress;
    quint8 mode = 0;
    bool hasRadioParams = false;
    RadioSessionParams radioParams;
    bool hasTolvanParams = false;
    TolvanActivateParams tolvanParams;
    quint32 sessionId = 0;
    quint32 channelId = 0;
};

// Stand-in slot for the engines whose media subsystems are not built yet. Its media is up
// from Start to Stop; with the engine's automatic states it reports Up on Start and Down
// (with the cause) on Stop, otherwise a test drives the states through SetState. Frames
// from the mixer and commands are recorded for tests.
class CPlaceholderMediaSlot : public CCustomMediaSlot
{
public:
    explicit CPlaceholderMediaSlot(CPlaceholderMediaEngine* engine);

    MediaEngineError PutAudio(QByteArray* frame) override;
    MediaEngineError DoSlotCMD(SlotCMD* cmd) override;
    MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) override;
    // Answers 6: the Down state follows as a slot message.
    MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override { return m_up.load(); }

    // Stores the addresses and parameters of an activation (before Start).
    void ApplyActivation(const SlotCMDActivate& cmd);

    // Test hooks.
    int FrameCount() const { return m_frameCount.load(); }
    QList<QByteArray> Frames() const; // the first frames received, at most FrameRecordLimit
    QVector<int> CommandTypes() const { return m_commandTypes; }
    const PlaceholderActivation& LastActivation() const { return m_activation; }
    int StartCount() const { return m_starts; }
    int StopCount() const { return m_stops; }
    quint8 StartMode() const { return m_startMode; }
    quint8 StopCause() const { return m_stopCause; }

    static constexpr int FrameRecordLimit = 512;

protected:
    // Command types the slot carries out (answer 0); others answer 8.
    virtual bool Handles(int type) const;
    void RecordFrame(const QByteArray& frame);
    void RecordCommand(int type) { m_commandTypes.append(type); }

private:
    CPlaceholderMediaEngine* m_owner;
    std::atomic<bool> m_up{false};
    std::atomic<int> m_frameCount{0};
    mutable QMutex m_frameMutex;
    QList<QByteArray> m_frames;
    QVector<int> m_commandTypes;
    PlaceholderActivation m_activation;
    int m_starts = 0;
    int m_stops = 0;
    quint8 m_startMode = 0;
    quint8 m_stopCause = 0;
};

} // namespace EngineNamespace

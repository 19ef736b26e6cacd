#pragma once

#include "audiocommunicator.h"
#include "callmanager/engine/custommediaslot.h"

#include <QElapsedTimer>

#include <atomic>
#include <memory>

class CAudioMediaEngine;
class CAudioWrapper;

// A sound-card channel: its wrapper's capture goes to the mixer, the mixer's audio to the
// wrapper's output; device states become slot states and capture levels power messages.
class CAudioMediaSlot : public EngineNamespace::CCustomMediaSlot, public CAudioCommunicator
{
public:
    explicit CAudioMediaSlot(CAudioMediaEngine* engine);
    ~CAudioMediaSlot() override;

    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    // 0 when the wrapper is started, else 9.
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) override;
    // 6 when a started wrapper was stopped, else 0.
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override;

    void OnCapturedAudio(QByteArray alaw) override;
    void OnAudioState(int state) override;
    void OnAudioLevel(int level, int minimum, int maximum) override;

    // Level messages for 7 s, beginning 1 s from now.
    void ArmMeasurementWindow();

    CAudioWrapper* Wrapper() const { return m_wrapper.get(); }
    bool ContinuousMeasurement() const { return m_continuous.load(); }

private:
    std::unique_ptr<CAudioWrapper> m_wrapper;
    std::atomic<bool> m_continuous{false};
    std::atomic<qint64> m_windowStart{0};
    std::atomic<qint64> m_windowEnd{0};
    QElapsedTimer m_clock;
};

#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

#include <QList>

// Sound-card engine (stand-in until the sound-card subsystem exists): creates the sound-card
// slot and takes the sound-card controls and the echo canceller mode.
class CAudioMediaEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CAudioMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CAudioMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    // Test hooks. Without a sound card the controls answer 9.
    void SetSoundCardOpen(bool open) { m_soundCardOpen = open; }
    const QList<quint32>& DeviceControls() const { return m_controls; }
    int EchoCancellerMode() const { return m_echoMode; }

private:
    bool m_soundCardOpen = false;
    QList<quint32> m_controls;
    int m_echoMode = -1;
};

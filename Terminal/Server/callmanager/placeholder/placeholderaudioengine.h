#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

#include <QList>

class CPlaceholderAudioEngine;

// Stand-in sound-card slot for tests of the factory and the channel manager: records the
// frames it would play; answers 5 to commands while its media is not up.
class CPlaceholderAudioSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CPlaceholderAudioSlot(CPlaceholderAudioEngine* engine);

    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    quint8 MeasureValue() const { return m_measureValue; }

private:
    quint8 m_measureValue = 0;
};

// Stand-in sound-card engine: creates sound-card slots and takes the sound-card controls and
// the echo canceller mode.
class CPlaceholderAudioEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CPlaceholderAudioEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CPlaceholderAudioEngine() override;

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

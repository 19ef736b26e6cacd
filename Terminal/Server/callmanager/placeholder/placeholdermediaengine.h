#pragma once

#include "callmanager/engine/custommediaengine.h"

namespace EngineNamespace {

class SlotCMDActivate;

// Common ground of the stand-in engines: slot activation and the passing of commands to a
// slot, with automatic slot states that tests can switch off.
class CPlaceholderMediaEngine : public CCustomMediaEngine
{
public:
    CPlaceholderMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log)
        : CCustomMediaEngine(mixer, queue, log) {}
    ~CPlaceholderMediaEngine() override { ClearSlots(); }

    // On (the default): slots report Up on Start and Down on Stop by themselves.
    void SetAutoStates(bool on) { m_autoStates = on; }
    bool AutoStates() const { return m_autoStates; }

protected:
    // Deactivation: Stop with stopCause. Activation: the addresses and parameters are stored,
    // then Start with startMode. 2 when the slot is unknown.
    MediaEngineError ActivateSlot(SlotCMDActivate* cmd, quint8 stopCause, quint8 startMode);
    // The slot's own DoSlotCMD; 2 when the slot is unknown.
    MediaEngineError PassToSlot(SlotCMD* cmd);

private:
    bool m_autoStates = true;
};

} // namespace EngineNamespace

#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

// RTP/ED-137 radio engine (stand-in until the RTP subsystem exists): creates RTP slots,
// carries their commands, follows the network state and the shared radio table.
class CRTPMediaEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CRTPMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CRTPMediaEngine() override;

    // Every 2000 ms from the engine factory: is any non-loopback interface running?
    void OnTimer() override;
    bool NetworkUp() const { return m_networkUp; }

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void UpdateLocalAddresses() override;
    void UpdateSharedRadio(const QString& key, quint32 radioState) override;

    // Test hooks.
    int TimerCalls() const { return m_timerCalls; }
    int LocalAddressUpdates() const { return m_localAddressUpdates; }
    int AddressCommands() const { return m_addressCommands; }

private:
    bool m_networkUp = false;
    int m_timerCalls = 0;
    int m_localAddressUpdates = 0;
    int m_addressCommands = 0;
};

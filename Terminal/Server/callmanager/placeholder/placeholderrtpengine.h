#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"
#include "callmanager/placeholder/placeholdermediaslot.h"

class CPlaceholderRtpEngine;

// Stand-in RTP slot for tests of the factory and the channel manager: carries the RTP
// commands and records the mixer's frames; it has no RTP stream.
class CPlaceholderRtpSlot : public EngineNamespace::CPlaceholderMediaSlot
{
public:
    explicit CPlaceholderRtpSlot(CPlaceholderRtpEngine* engine, bool streamSlot);

    // An RTP stream slot serves a voice-file channel whose called address names a stream.
    bool IsStreamSlot() const { return m_streamSlot; }

    // Stores a relayed radio field; true when it differed from the stored one.
    bool UpdateSharedRadioState(quint32 state);
    quint32 SharedRadioState() const { return m_sharedRadioState; }
    int SharedRadioUpdates() const { return m_sharedRadioUpdates; }

protected:
    bool Handles(int type) const override;

private:
    bool m_streamSlot;
    quint32 m_sharedRadioState = 0;
    int m_sharedRadioUpdates = 0;
};

// Stand-in RTP engine with test hooks: creates stand-in RTP slots, carries their commands,
// follows the network state and relays radio fields through the stream registry.
class CPlaceholderRtpEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CPlaceholderRtpEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CPlaceholderRtpEngine() override;

    // Every 2000 ms from the engine factory: is any non-loopback interface running?
    void OnTimer() override;
    bool NetworkUp() const { return m_networkUp; }

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void UpdateLocalAddresses() override;
    void RelayRadioField(const QString& key, quint32 field) override;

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

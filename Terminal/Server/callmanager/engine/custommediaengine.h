#pragma once

#include "mediaengineerror.h"
#include "sharedradiotable.h"
#include "slotsignallinginterface.h"
#include "callmanager/mixer/slotmixerinterface.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

class QByteArray;

namespace EngineNamespace {

class CCustomMediaSlot;
class CLogConnector;
class SlotCMD;
class SlotCMDCreate;
class SlotMSG;

// Base of every media engine: holds the engine's slots, carries slot commands to them,
// hands their audio to the mixer and their messages to the manager queue. Slot tables and
// commands are main-thread only; PutAudioToMixer and PostSlotMessage may be called from an
// engine's own threads.
class CCustomMediaEngine
{
public:
    using MixerInterface = SlotMixerInterface<CCustomMediaSlot>;
    using QueueInterface = SlotSignallingInterface<SlotMSG>;

    CCustomMediaEngine(MixerInterface* mixer, QueueInterface* queue, CLogConnector* log);
    virtual ~CCustomMediaEngine();

    CCustomMediaEngine(const CCustomMediaEngine&) = delete;
    CCustomMediaEngine& operator=(const CCustomMediaEngine&) = delete;

    // 1 when a slot with this id is already held (nothing changes), else 0.
    virtual MediaEngineError AddSlot(CCustomMediaSlot* slot);
    // Takes the slot out of the table, detaches it from the mixer and deletes it.
    virtual bool RemoveSlot(CCustomMediaSlot* slot);
    virtual bool IsLocalAddress(const QHostAddress& address) const;
    // 0 when the mixer took the audio, 4 when it refused; the audio is given away either way.
    virtual MediaEngineError PutAudioToMixer(CCustomMediaSlot* slot, QByteArray* audio);
    // 0 when the queue took the message, 7 when it refused; the message is given away either way.
    virtual MediaEngineError PostSlotMessage(SlotMSG* message);
    // Base: carries out SlotCMDDestroy (0 removed, 2 unknown slot) and answers 8 to the rest.
    // Every engine runs it first and carries on with its own commands when it does not return 0.
    virtual MediaEngineError MakeSlotCMD(SlotCMD* cmd);
    virtual void ResetSignallingPoints();
    virtual bool RegisterSignallingPoint(const QString& name, const QStringList& parameters, int logLevel);
    // Hands a 4-byte radio information field (big-endian) to every RTP slot of the stream
    // group under the key; nothing in the base.
    virtual void RelayRadioField(const QString& key, quint32 field);
    virtual void UpdateLocalAddresses();
    virtual void Log(int level, const QString& text);

    // What the engine factory asks of every engine; engines without the duty keep these.
    // After every signalling point was registered.
    virtual void StartRegistrations() {}
    // Every 2000 ms while the factory runs.
    virtual void OnTimer() {}
    // Orderly end: BeginShutdown once, then IsShutdownComplete polled until true (or the limit).
    virtual void BeginShutdown() {}
    virtual bool IsShutdownComplete() { return true; }

    // Deletes every slot; engines call it from their destructors.
    void ClearSlots();

    CCustomMediaSlot* FindSlot(quint64 slotId) const { return m_slots.value(slotId, nullptr); }
    const QHash<quint64, CCustomMediaSlot*>& Slots() const { return m_slots; }
    const QList<QHostAddress>& LocalAddresses() const { return m_localAddresses; }

    // Process-wide media port registry (main thread only): which even RTP ports of a local
    // address are free.
    static void AcceptMediaPortRange(const QString& address, quint16 first, quint16 last);
    // A free port of the address, marked reserved; 0 when none. For the "any" address of a
    // family the first registered address of that family with a free port is used and
    // written back into address.
    static quint16 ReserveMediaPort(QString& address);
    // The same within first..last: signalling points that share a media address each keep
    // to their own range.
    static quint16 ReserveMediaPortInRange(QString& address, quint16 first, quint16 last);
    static bool ReleaseMediaPort(const QString& address, quint16 port);
    static void RemoveMediaAddress(const QString& address);
    static void ClearMediaPortRanges();

    // Process-wide shared radio table, the stream registry (main thread only).
    static SharedRadioTableType& SharedRadioTable();

protected:
    // The common end of a slot creation: adds the slot, writes it into the command and
    // answers with a SlotRespMSG carrying a copy of the command. Result 6 (the answer follows
    // as a message), not 0, for every engine: the channel session takes the new slot from that
    // answer and treats 6 as "created". When the slot cannot be added it is deleted and the
    // addition's result returned.
    MediaEngineError AdoptCreatedSlot(SlotCMDCreate* cmd, CCustomMediaSlot* slot);

    MixerInterface* Mixer() const { return m_mixer; }
    QueueInterface* Queue() const { return m_queue; }
    CLogConnector* LogConnector() const { return m_log; }

    QList<QHostAddress> m_localAddresses;

private:
    static quint16 FindFreeMediaPort(QString& address, quint16 first = 0, quint16 last = 65535);

    MixerInterface* m_mixer;
    QueueInterface* m_queue;
    CLogConnector* m_log;
    QHash<quint64, CCustomMediaSlot*> m_slots;
};

} // namespace EngineNamespace

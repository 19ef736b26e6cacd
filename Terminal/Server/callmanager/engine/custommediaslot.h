#pragma once

#include "mediaengineerror.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace EngineNamespace {

class CCustomMediaEngine;
class SlotCMD;

// Base of every endpoint an engine serves. A slot's id names it everywhere (engines, mixer,
// manager tables); ids come from one process-wide counter and are never reused, so a late
// message of a deleted slot can never be taken for a new slot.
class CCustomMediaSlot
{
public:
    explicit CCustomMediaSlot(CCustomMediaEngine* engine);
    virtual ~CCustomMediaSlot();

    CCustomMediaSlot(const CCustomMediaSlot&) = delete;
    CCustomMediaSlot& operator=(const CCustomMediaSlot&) = delete;

    // One mixed frame from the mixer (mixer thread); the frame now belongs to the slot.
    virtual MediaEngineError PutAudio(QByteArray* frame) = 0;
    // A command addressed to this slot; 8 for a type the slot does not handle.
    virtual MediaEngineError DoSlotCMD(SlotCMD* cmd) = 0;
    // Called for an activation, after the engine applied its addresses and parameters.
    virtual MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) = 0;
    // Called for a deactivation with the release cause.
    virtual MediaEngineError Stop(quint8 cause) = 0;
    virtual bool IsUp() const = 0;

    virtual void SetAddress(const QByteArray& address) { m_address = address; }
    // Stores the cause; reports a SlotStatusMSG when state or hold status changed.
    virtual void SetState(int state, quint8 cause, quint8 holdStatus);
    virtual void SetMixerIds(int id1, int id2)
    {
        m_mixerId1 = id1;
        m_mixerId2 = id2;
    }
    virtual void SetName(const QString& name) { m_name = name; }

    // Mixer and removal hooks, after the operations every slot kind shares.
    // PutAudio from a mixing step: the frame's first heardBytes bytes are mixed audio, the
    // rest silence the step filled in because its sources had no more.
    virtual MediaEngineError PutMixedAudio(QByteArray* frame, int heardBytes)
    {
        Q_UNUSED(heardBytes)
        return PutAudio(frame);
    }
    // The slot takes mixed frames longer than a step (any thread): a source's standing delay
    // can then be worked off by sending its audio a little early instead of cutting it.
    virtual bool TakesLongFrames() const { return false; }
    // The mixer could not run its steps for that many bytes of audio time (mixer thread): no
    // frame comes for that time, and a stream that carries the time must show the gap.
    virtual void MissedMixedAudio(int bytes) { Q_UNUSED(bytes) }
    // Before removal: no thread of the slot's own hands the mixer audio any more.
    virtual void StopFeedingMixer() {}

    // Hands audio the slot received to the mixer through its engine (any thread).
    MediaEngineError HandAudioToMixer(QByteArray* audio);

    quint64 SlotId() const { return m_slotId; }
    CCustomMediaEngine* Engine() const { return m_engine; }
    int State() const { return m_state; }
    quint8 Cause() const { return m_cause; }
    quint8 HoldStatus() const { return m_holdStatus; }
    const QString& Name() const { return m_name; }
    const QByteArray& Address() const { return m_address; }
    int MixerId1() const { return m_mixerId1; }
    int MixerId2() const { return m_mixerId2; }

    // Gains in dB, -20 to 20, written by the channel session.
    qint8 RxGain() const { return m_rxGain; }
    qint8 TxGain() const { return m_txGain; }
    void SetRxGain(qint8 gain) { m_rxGain = gain; }
    void SetTxGain(qint8 gain) { m_txGain = gain; }

private:
    int m_state = 0;
    CCustomMediaEngine* m_engine;
    quint64 m_slotId;
    QString m_name;
    quint8 m_cause = 0;
    qint8 m_rxGain = 0;
    qint8 m_txGain = 0;
    quint8 m_holdStatus = 0;
    QByteArray m_address;
    int m_mixerId1 = 0;
    int m_mixerId2 = 0;
};

} // namespace EngineNamespace

#pragma once

#include "callmanager/engine/custommediaslot.h"

#include <QString>

class CPJSIPSession;
class CPJSIPWrapper;
class CSIPMediaEngine;
struct RadioSessionParams;
struct TolvanActivateParams;

// One SIP call towards the channel manager. It carries no audio: the call's RTP stream is an
// RTP slot started when the media is negotiated.
class CSIPMediaSlot : public EngineNamespace::CCustomMediaSlot
{
public:
    explicit CSIPMediaSlot(CSIPMediaEngine* engine);
    ~CSIPMediaSlot() override;

    EngineNamespace::MediaEngineError PutAudio(QByteArray* frame) override;
    EngineNamespace::MediaEngineError DoSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    EngineNamespace::MediaEngineError Start(quint8 mode, quint32 arg1, quint32 arg2) override;
    EngineNamespace::MediaEngineError Stop(quint8 cause) override;
    bool IsUp() const override;
    void SetMixerIds(int id1, int id2) override;
    // State from the call: a change posts the state with a clear hold flag.
    virtual void SetCallState(int state, quint8 cause);

    EngineNamespace::MediaEngineError StartCall(quint8 mode, const RadioSessionParams* params,
                                                const TolvanActivateParams* tolvan);
    void SetPartyAddresses(const QString& caller, const QString& called, const QString& point);
    void SetWrapper(CPJSIPWrapper* wrapper) { m_wrapper = wrapper; }
    // The slot owns the session from now on.
    void SetSession(CPJSIPSession* session);
    CPJSIPSession* TakeSession();

    CPJSIPSession* Session() const { return m_session; }
    CPJSIPWrapper* Wrapper() const { return m_wrapper; }
    const QString& Caller() const { return m_caller; }
    const QString& Called() const { return m_called; }
    const QString& PointName() const { return m_point; }

private:
    void RepostState();

    CPJSIPSession* m_session = nullptr;
    CPJSIPWrapper* m_wrapper = nullptr;
    QString m_caller;
    QString m_called;
    QString m_point;
};

#pragma once

#include <QHash>

#include "pjsipwrapper.h"

#include "callmanager/engine/custommediaengine.h"

class CSIPMediaEngine;

namespace EngineNamespace {
class NoSlotCMDAddress;
}

// Owns the engine's SIP wrapper; shuts it down before deleting it.
class CSIPWrapperHolder
{
public:
    explicit CSIPWrapperHolder(CSIPMediaEngine* owner) : engine(owner) {}
    virtual ~CSIPWrapperHolder();

    CSIPWrapperHolder(const CSIPWrapperHolder&) = delete;
    CSIPWrapperHolder& operator=(const CSIPWrapperHolder&) = delete;

    CSIPMediaEngine* engine;
    CPJSIPWrapper* wrapper = nullptr;
};

// The media engine of the SIP signalling points: one SIP wrapper for all points, one slot per
// call. Turns slot commands into wrapper operations and wrapper reports into slot messages.
class CSIPMediaEngine : public EngineNamespace::CCustomMediaEngine, public CPJWrapperCommunicator
{
public:
    CSIPMediaEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CSIPMediaEngine() override;

    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;
    void ResetSignallingPoints() override;
    bool RegisterSignallingPoint(const QString& name, const QStringList& parameters, int logLevel) override;
    void UpdateLocalAddresses() override;
    // After every point was registered: accounts and services start.
    void StartRegistrations() override;
    void BeginShutdown() override;
    bool IsShutdownComplete() override;

    CPJSIPWrapper* Wrapper() const { return m_holder->wrapper; }

    static int sessionStateToSlotState(int sessionState);

    // Kept in step with the engine's slot table for SlotOf.
    EngineNamespace::MediaEngineError AddSlot(EngineNamespace::CCustomMediaSlot* slot) override;
    bool RemoveSlot(EngineNamespace::CCustomMediaSlot* slot) override;

    // Reports of the wrapper.
    bool OnIncomingCall(CPJSIPSession* session) override;
    void OnSessionStateChanged(CPJSIPSession* session, quint8 cause) override;
    void OnMediaMustBeUp(CPJSIPSession* session, const RadioSessionParams& params) override;
    void OnAddressStatus(const QString& contact, const QString& status, const QString& note,
                         const QString& resource, const QString& statistic, const QString& radioState) override;
    void OnDtmfReceived(CPJSIPSession* session, const QString& signal, const QString& duration) override;
    void Log(int level, const QString& text) override;
    void OnRefer(CPJSIPSession* session, int kind, const QString& target, const QString& info) override;
    void OnTolvanConfirm(CPJSIPSession* session) override;
    void OnMessageReceived(CPJSIPSession* session, const QByteArray& data) override;
    void AcceptMediaPortRange(const QString& address, int first, quint16 last) override;
    void ClearMediaPortRanges() override;
    void RemoveMediaAddress(const QString& address) override;
    void ReleaseMediaPort(const QString& address, int port) override;
    quint16 ReserveMediaPort(QString& address) override;
    quint16 ReserveMediaPortInRange(QString& address, quint16 first, quint16 last) override;
    void OnResourceAlarm(const QString& text) override;

private:
    EngineNamespace::MediaEngineError HandleAddresslessMessage(EngineNamespace::NoSlotCMDAddress* cmd);
    // The session's slot when it is still one of this engine's slots.
    EngineNamespace::CCustomMediaSlot* SlotOf(const CPJSIPSession* session) const;

    CSIPWrapperHolder* m_holder;
    // Id of every slot this engine holds, by address: SlotOf in constant time without touching a
    // slot that may be gone (ids are never reused).
    QHash<const EngineNamespace::CCustomMediaSlot*, quint64> m_slotIds;
};

#pragma once

#include "callmanager/placeholder/placeholdermediaengine.h"

#include <QMap>
#include <QPair>
#include <QStringList>

class CPlaceholderSipSlot;

// Stand-in SIP engine for tests of the factory and the channel manager: the only engine that
// accepts signalling points; creates SIP slots, carries their commands, answers presence and
// text messages once its stack runs, and ends in an orderly shutdown.
class CPlaceholderSipEngine : public EngineNamespace::CPlaceholderMediaEngine
{
public:
    CPlaceholderSipEngine(MixerInterface* mixer, QueueInterface* queue, EngineNamespace::CLogConnector* log);
    ~CPlaceholderSipEngine() override;

    void ResetSignallingPoints() override;
    bool RegisterSignallingPoint(const QString& name, const QStringList& parameters, int logLevel) override;
    // After every point was registered: the stack serves the registered points.
    void StartRegistrations() override;
    void BeginShutdown() override;
    // True when nothing is left to end (also when there is no stack).
    bool IsShutdownComplete() override;
    void UpdateLocalAddresses() override;
    EngineNamespace::MediaEngineError MakeSlotCMD(EngineNamespace::SlotCMD* cmd) override;

    bool StackRunning() const { return m_stackRunning; }
    const QMap<QString, QStringList>& SignallingPoints() const { return m_points; }

    // Test hooks.
    // A new incoming call on a point: the slot joins the slot table and a SlotIncomingMSG
    // is posted.
    CPlaceholderSipSlot* SimulateIncomingCall(const QString& pointName, const QString& callerAddress,
                                        const QString& calledAddress, quint8 modePresent = 0,
                                        quint8 mode = 0);
    // How many completion polls the shutdown needs: 0 completes at the first poll, -1 never.
    void SetShutdownPollsNeeded(int polls) { m_pollsNeeded = polls; }
    int ShutdownPolls() const { return m_shutdownPolls; }
    bool ShutdownBegun() const { return m_shutdownBegun; }
    int LocalAddressUpdates() const { return m_localAddressUpdates; }
    // (address, text) of each text message sent; (kind, text) of each presence published.
    const QList<QPair<QString, QString>>& TextMessages() const { return m_textMessages; }
    const QList<QPair<QString, QString>>& PresencePublications() const { return m_presence; }

private:
    QMap<QString, QStringList> m_points;
    bool m_stackRunning = false;
    bool m_shutdownBegun = false;
    int m_pollsNeeded = 0;
    int m_shutdownPolls = 0;
    int m_localAddressUpdates = 0;
    QList<QPair<QString, QString>> m_textMessages;
    QList<QPair<QString, QString>> m_presence;
};

/*
 * Keeps what an engine posts so that a test can look at it afterwards, and starts the calls that
 * make the engine post. A test hands the queue to the engine, registers a point with the settings
 * built here and starts a call, then looks messages up by type and by the id of the returned slot.
 * The lookups return pointers into the queue's own list and take no lock, so posting and looking
 * must not overlap.
 */
#pragma once

// The slot messages a SIP engine posts, kept for tests; and small helpers for points on loopback.

#include "callmanager/engine/slotcmd.h"
#include "testsupport/freeports.h"
#include "callmanager/engine/slotcmdcounter.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotsignallinginterface.h"
#include "callmanager/sip/sipmediaengine.h"
#include "callmanager/sip/sipmediaslot.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QUdpSocket>

#include <memory>
#include <vector>

class RecordingQueue : public SlotSignallingInterface<EngineNamespace::SlotMSG>
{
public:
    bool Post(EngineNamespace::SlotMSG* message) override
    {
        // The queue owns the message from here on and frees it when the list is cleared or
        // destroyed.
        messages.emplace_back(message);
        return true;
    }

    template <typename T>
    QList<const T*> Of(int type, quint64 slotId = 0) const
    {
        // The cast is not checked, so T must be the class that belongs to the type. Slot id 0
        // matches the messages of every slot, and the order of posting is kept.
        QList<const T*> found;
        for (const auto& m : messages) {
            if (m->Type() == type && (slotId == 0 || m->SlotId() == slotId))
                found << static_cast<const T*>(m.get());
        }
        return found;
    }
    QList<int> States(quint64 slotId) const
    {
        QList<int> states;
        for (const EngineNamespace::SlotStatusMSG* s : Of<EngineNamespace::SlotStatusMSG>(EngineNamespace::SlotMSG::Status, slotId))
            states << int(s->state);
        return states;
    }
    const EngineNamespace::SlotStatusMSG* LastStatus(quint64 slotId) const
    {
        const auto all = Of<EngineNamespace::SlotStatusMSG>(EngineNamespace::SlotMSG::Status, slotId);
        return all.isEmpty() ? nullptr : all.last();
    }

    std::vector<std::unique_ptr<EngineNamespace::SlotMSG>> messages;
};

// The settings of a point on 127.0.0.1 with its media range and extra keys.
inline QStringList LoopbackPoint(quint16 port, const QString& ports, const QStringList& extra = {})
{
    return QStringList{QStringLiteral("Type=udp"), QStringLiteral("ReceiverAddress=127.0.0.1:%1").arg(port),
                       QStringLiteral("MediaAddress=127.0.0.1"), QStringLiteral("MediaPorts=%1").arg(ports)}
           + extra;
}

// Creates a slot of the engine and activates it as an outgoing call from the point.
inline CSIPMediaSlot* StartCall(CSIPMediaEngine& engine, EngineNamespace::SlotCMDCounter& counter, const QString& point,
                                const QString& caller, const QString& called, quint8 mode = 0,
                                const RadioSessionParams* radio = nullptr)
{
    using namespace EngineNamespace;
    SlotCMDCreate create(counter, 3);
    if (engine.MakeSlotCMD(&create) != MediaPending)
        return nullptr;
    auto* slot = static_cast<CSIPMediaSlot*>(create.createdSlot);
    SlotCMDActivate activate(counter, slot->SlotId(), point, true, caller, called, mode, radio, nullptr, 11, 22);
    if (engine.MakeSlotCMD(&activate) != MediaPending)
        return nullptr;
    // The call is only under way here; its progress shows in the messages posted later.
    return slot;
}

#pragma once

#include "callmanager/engine/engineeventtypes.h"
#include "callmanager/engine/slotmsg.h"
#include "callmanager/engine/slotmsgevent.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QThread>

// Receiver for the manager queue in tests: keeps what each delivered event carried, since
// the event deletes its message right after delivery.
class MessageCollector : public QObject
{
public:
    struct Record
    {
        int eventType = 0;
        QThread* thread = nullptr;
        int type = -1; // slot message type; -1 for other events
        quint64 slotId = 0;
        int commandType = -1;
        int commandId = 0;
        EngineNamespace::CCustomMediaSlot* createdSlot = nullptr;
        quint32 state = 0;
        quint8 cause = 0;
        quint8 holdStatus = 0;
        QString text;
    };

    QList<Record> records;

    QList<Record> OfType(int messageType) const
    {
        QList<Record> found;
        for (const Record& r : records) {
            if (r.type == messageType)
                found.append(r);
        }
        return found;
    }

protected:
    bool event(QEvent* e) override
    {
        Record r;
        r.eventType = e->type();
        r.thread = QThread::currentThread();
        if (e->type() == EngineNamespace::CEngineEventTypes::SlotMessage()) {
            using namespace EngineNamespace;
            const SlotMSG* msg = static_cast<SlotMSGEvent<SlotMSG>*>(e)->Message();
            r.type = msg->Type();
            r.slotId = msg->SlotId();
            if (auto* resp = dynamic_cast<const SlotRespMSG*>(msg)) {
                r.commandType = resp->command->Type();
                r.commandId = resp->command->CommandId();
                if (auto* create = dynamic_cast<const SlotCMDCreate*>(resp->command.get()))
                    r.createdSlot = create->createdSlot;
            } else if (auto* status = dynamic_cast<const SlotStatusMSG*>(msg)) {
                r.state = status->state;
                r.cause = status->cause;
                r.holdStatus = status->holdStatus;
            } else if (auto* incoming = dynamic_cast<const SlotIncomingMSG*>(msg)) {
                r.createdSlot = incoming->newSlot;
                r.text = incoming->connectionName;
            }
            records.append(r);
            return true;
        }
        if (e->type() >= QEvent::User) {
            records.append(r);
            return true;
        }
        return QObject::event(e);
    }
};

#pragma once

#include "engineeventtypes.h"
#include "slotmsgevent.h"
#include "slotsignallinginterface.h"

#include <QCoreApplication>
#include <QObject>

// The one door from the engines to the channel manager: a message handed over from any
// thread becomes a posted event of the registered slot-message type, handled later on the
// receiver's thread. Qt's posted-event queue keeps the order per posting thread; the queue
// itself holds no lock and no list.
template <class TMessage>
class CChannelManagerQueue : public SlotSignallingInterface<TMessage>
{
public:
    explicit CChannelManagerQueue(QObject* receiver) : m_receiver(receiver) {}

    // Without a receiver the message is refused and stays with the caller.
    bool Post(TMessage* message) override
    {
        if (!m_receiver)
            return false;
        QCoreApplication::postEvent(
            m_receiver,
            new SlotMSGEvent<TMessage>(EngineNamespace::CEngineEventTypes::SlotMessage(), message),
            Qt::NormalEventPriority);
        return true;
    }

    QObject* Receiver() const { return m_receiver; }

private:
    QObject* m_receiver;
};

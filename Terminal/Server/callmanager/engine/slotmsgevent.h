#pragma once

#include <QEvent>

// Carries one slot message to the channel manager's thread. The event owns the message:
// destroying the event, delivered or not, deletes the message.
template <class TMessage>
class SlotMSGEvent : public QEvent
{
public:
    SlotMSGEvent(QEvent::Type type, TMessage* message) : QEvent(type), m_message(message) {}
    ~SlotMSGEvent() override { delete m_message; }

    SlotMSGEvent(const SlotMSGEvent&) = delete;
    SlotMSGEvent& operator=(const SlotMSGEvent&) = delete;

    TMessage* Message() const { return m_message; }

private:
    TMessage* m_message;
};

/*
 * Ties one key on the board to a handle's lifetime; m_raised spares the board a Clear when nothing
 * is raised.
 */
#include "alarm/raisedalarm.h"

#include "alarm/alarmboard.h"

RaisedAlarm::RaisedAlarm(const QString& name) : m_key(AlarmBoard::NewKey(name)) {}

RaisedAlarm::~RaisedAlarm() { Clear(); }

void RaisedAlarm::Raise(const QString& text)
{
    m_raised = true;
    AlarmBoard::Raise(m_key, text);
}

void RaisedAlarm::Clear()
{
    if (!m_raised)
        return;
    m_raised = false;
    AlarmBoard::Clear(m_key);
}

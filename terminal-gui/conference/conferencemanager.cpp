#include "conference/conferencemanager.h"

ConferenceManager* ConferenceManager::instance()
{
    static ConferenceManager manager;
    return &manager;
}

int ConferenceManager::createConference()
{
    m_conferences << ++lastConferenceId;
    return lastConferenceId;
}

void ConferenceManager::destroyConference(int id)
{
    m_conferences.removeAll(id);
    m_members.remove(id);
    m_started.remove(id);
    m_operatorIn.removeAll(id);
    if (m_active == id)
        m_active = -1;
}

void ConferenceManager::addMember(int id, TerminalChannel* channel)
{
    if (!m_conferences.contains(id))
        m_conferences << id;
    if (!m_members[id].contains(channel))
        m_members[id] << channel;
    if (!m_started.value(id).isValid())
        m_started[id].start();
}

void ConferenceManager::removeMember(TerminalChannel* channel)
{
    for (auto it = m_members.begin(); it != m_members.end(); ++it) {
        it.value().removeAll(channel);
        // The time runs only while the conference has members.
        if (it.value().isEmpty())
            m_started.remove(it.key());
    }
}

void ConferenceManager::setOperatorIn(int id, bool on)
{
    m_operatorIn.removeAll(id);
    if (on)
        m_operatorIn << id;
}

void ConferenceManager::clear()
{
    m_conferences.clear();
    m_members.clear();
    m_started.clear();
    m_operatorIn.clear();
    m_active = -1;
    lastConferenceId = 3;
}

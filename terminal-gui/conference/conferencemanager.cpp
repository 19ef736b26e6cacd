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
    if (m_active == id)
        m_active = -1;
}

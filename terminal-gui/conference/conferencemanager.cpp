#include "conference/conferencemanager.h"

#include "channel/terminalchannel.h"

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

void ConferenceManager::setActiveConference(int id)
{
    if (m_active == id)
        return;
    m_active = id;
    emit activeConferenceChanged(id);
}

int ConferenceManager::newConference()
{
    const int id = createConference();
    emit conferenceChanged(id, {}, {});
    return id;
}

void ConferenceManager::destroyConference(int id)
{
    const bool existed = m_conferences.contains(id);
    const QList<TerminalChannel*> members = m_members.value(id);
    m_conferences.removeAll(id);
    m_members.remove(id);
    m_started.remove(id);
    m_operatorIn.removeAll(id);
    if (m_active == id)
        setActiveConference(-1);
    if (!existed)
        return;
    for (TerminalChannel* member : members)
        if (member->conferenceId() == id)
            member->setConferenceId(-1);
    if (!members.isEmpty())
        emit conferenceChanged(id, {}, members);
    emit conferenceDestroyed(id);
}

void ConferenceManager::setConferenceChannels(int id, const QList<TerminalChannel*>& channels, int mode)
{
    if (!m_conferences.contains(id))
        return;
    QList<TerminalChannel*> added;
    QList<TerminalChannel*> removed;
    for (TerminalChannel* channel : channels) {
        if (!channel)
            continue;
        if (mode == 1 && !m_members.value(id).contains(channel)) {
            addMember(id, channel);
            channel->setConferenceId(id);
            added << channel;
        } else if (mode == 2 && m_members.value(id).contains(channel)) {
            m_members[id].removeAll(channel);
            if (m_members.value(id).isEmpty())
                m_started.remove(id);
            if (channel->conferenceId() == id)
                channel->setConferenceId(-1);
            removed << channel;
        }
    }
    emit conferenceChanged(id, added, removed);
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

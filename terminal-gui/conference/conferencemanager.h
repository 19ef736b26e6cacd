#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>

class TerminalChannel;

// The position's conferences. Conference ids above 3 are made at run time.
class ConferenceManager : public QObject
{
    Q_OBJECT
public:
    explicit ConferenceManager(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The program-wide instance.
    static ConferenceManager* instance();

    int activeConference() const { return m_active; }
    // Reports activeConferenceChanged when the id changes.
    void setActiveConference(int id);
    int createConference();
    // A conference without members, reported by conferenceChanged.
    int newConference();
    // Its members leave first (one conferenceChanged), then conferenceDestroyed; the
    // conference is gone before either is sent, so a handler never finds it half-destroyed.
    void destroyConference(int id);
    // Mode 1 adds the channels, 2 removes them; one conferenceChanged with what changed.
    void setConferenceChannels(int id, const QList<TerminalChannel*>& channels, int mode);
    QList<int> conferences() const { return m_conferences; }
    int lastConferenceId = 3;

    // Members of a conference and whether the operator takes part; "conf(id)" calls are
    // recorded for checks until the conference dialog lands.
    bool hasConference(int id) const { return m_conferences.contains(id); }
    QList<TerminalChannel*> members(int id) const { return m_members.value(id); }
    // Whether the channel is a member of any conference.
    bool hasChannel(const TerminalChannel* channel) const
    {
        for (auto it = m_members.cbegin(); it != m_members.cend(); ++it)
            if (it->contains(const_cast<TerminalChannel*>(channel)))
                return true;
        return false;
    }
    // The counter that numbers conferences made at run time (a window's reset writes 0).
    void setConferenceCounter(int value) { lastConferenceId = value; }
    // How long the conference has had members; 0 while it has none.
    qint64 elapsedMs(int id) const
    {
        const QElapsedTimer timer = m_started.value(id);
        return timer.isValid() ? timer.elapsed() : 0;
    }
    void addMember(int id, TerminalChannel* channel);
    void removeMember(TerminalChannel* channel);
    bool hasOperator(int id) const { return m_operatorIn.contains(id); }
    void setOperatorIn(int id, bool on);
    void clear();

signals:
    void managerInitialized();
    void conferenceChanged(int confId, QList<TerminalChannel*> added, QList<TerminalChannel*> removed);
    void conferenceDestroyed(int confId);
    void activeConferenceChanged(int confId);

private:
    int m_active = -1;
    QList<int> m_conferences;
    QHash<int, QList<TerminalChannel*>> m_members;
    QList<int> m_operatorIn;
    QHash<int, QElapsedTimer> m_started;
};

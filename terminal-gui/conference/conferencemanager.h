#pragma once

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
    void setActiveConference(int id) { m_active = id; }
    int createConference();
    void destroyConference(int id);
    QList<int> conferences() const { return m_conferences; }
    int lastConferenceId = 3;

signals:
    void managerInitialized();

private:
    int m_active = -1;
    QList<int> m_conferences;
};

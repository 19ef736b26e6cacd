#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QVector>

class TerminalChannel;

// Channels of one conference; travels in signal arguments.
using ChanList = QList<TerminalChannel*>;

// The position's conferences: numbered sets of channels that the channel manager mixes together.
// Id 1 is the main window's quick-add conference, 2 the conference room's, 3 is never handed out,
// newConference() hands out ids from 4 upward.
class ConferenceManager : public QObject
{
    Q_OBJECT
public:
    struct Conference
    {
        int id = 0;
        QElapsedTimer timer; // runs while the conference has members
        ChanList channels;
        // True when every member belongs to an emergency scenario (and for no members).
        bool isEmergencyMenuConference() const;
    };

    enum ChannelsMode { SetChannels = 0, AddChannels = 1, RemoveChannels = 2 };

    explicit ConferenceManager(QObject* parent = nullptr);
    ~ConferenceManager() override;

    // The program-wide instance.
    static ConferenceManager* instance();

    int activeConference() const { return activeId; }
    void setActiveConference(int confId);
    Conference* findConference(int confId) const;
    int newConference(const ChanList& channels);
    int createConference(int confId, const ChanList& channels);
    bool setConferenceChannels(int confId, const ChanList& channels, int mode);
    bool destroyConference(int confId);
    void reset();

    // Helpers of the channel manager.
    bool hasConference(int id) const { return findConference(id) != nullptr; }
    ChanList members(int id) const;
    // Drops a channel that is going away from every conference, without signals or stamps.
    void forgetChannel(TerminalChannel* channel);
    // Whether the operator's devices are mixed into a conference that is not the active one.
    bool hasOperator(int id) const { return operatorIn.contains(id); }
    void setOperatorIn(int id, bool on);

    // The conference GUI counts its conferences from its own start value.
    void setConferenceCounter(int value) { lastId = value; }
    // How long the conference has had members, 0 when none or unknown.
    qint64 elapsedMs(int confId) const;

    int lastId = 3;
    int activeId = -1;
    QVector<Conference*> conferences;

signals:
    void managerInitialized();
    void managerLogMsg(QString msg);
    void conferenceChanged(int confId, ChanList addedChans, ChanList removedChans);
    void conferenceDestroyed(int confId);
    void activeConferenceChanged(int confId);

private:
    Conference* buildConference(int confId, const ChanList& channels);
    QList<int> operatorIn;
};

Q_DECLARE_METATYPE(ChanList)

#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The reserve group of operator positions: which position of the group is active. The state
// the channel manager reads and the peer records it is handed.
class ReserveManager : public QObject
{
    Q_OBJECT
public:
    explicit ReserveManager(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // Set from the P1 network status.
    bool networkUp = true;
    // 0 Active, 1 Passive, 2 ActiveNone; -1 while unknown.
    int ownStatus = -1;
    // -1 when the position belongs to no group.
    int group = -1;
    int priority = -1;
    QStringList groupPositions;
    bool partnerStatusReceived = false;
    // Moment of the own status record (ms, local time); -1 without one.
    qint64 ownStatusMoment = -1;
    // The last record of each peer, by address.
    QHash<QString, QString> peerRecords;
    // Cleared while the GUI is being (re)built; the election result of that moment is kept.
    bool guiReady = false;
    int savedStatus = -1;

    int groupSize() const { return groupPositions.size(); }
    void fixSelfStatusMoment() { ownStatusMoment = QDateTime::currentMSecsSinceEpoch(); }
    // Stores a peer's record; true when the peer should hear the own status (a record not seen before).
    bool updatePeerStatus(const QString& address, const QString& record);
    void setPeerUnavailable(const QString& address);
    // The status the group election gives this position; until the election is built, the own
    // status as it stands (ActiveNone while unknown).
    int electActive() const { return ownStatus >= 0 ? ownStatus : 2; }

signals:
    // The group settings are taken: group, priority and members are valid.
    void managerInitialized();
    // The position's own status (0 Active, 1 Passive, 2 ActiveNone) changed.
    void selfStatusChanged(int status, int prevStatus, bool forced);
    void managerLogMsg(QString msg);
};

// The one reserve manager of the program; null until the main window creates it.
extern ReserveManager* reserveManager;

#pragma once

#include <QList>
#include <QObject>
#include <QString>

// 0 Active, 1 Passive, 2 ActiveNone (active because no partner can be reached).
enum ReserveStatus { Active = 0, Passive = 1, ActiveNone = 2 };

// One position of the reserve group as last heard of.
struct ReserveRecord
{
    QString address;
    int groupId = 0;
    int prio = 0;
    int status = Active;
    // Local wall-clock milliseconds when the status was taken; -1 never.
    qint64 moment = -1;
    bool isSelf = false;
};

// The reserve group of operator positions: keeps the group's members and their last known
// statuses and elects this position's own status. It sends nothing itself: the channel manager
// builds and hands over the RESERVST messages, the main window applies the result.
class ReserveManager : public QObject
{
    Q_OBJECT
public:
    explicit ReserveManager(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    int groupId = -1;
    int prio = -1;
    QString reservesText;
    bool networkUp = true;
    // Cleared while the GUI is being (re)built; the election result of that moment is kept.
    bool guiReady = false;
    int savedStatus = -1;
    QList<ReserveRecord> statuses;
    QList<ReserveRecord> members;

    // Local wall-clock milliseconds, the time base of the records and of RESERVST.
    static qint64 localMoment();
    static QString statusName(int status);

    bool isConfigured() const { return groupId >= 0 && members.size() >= 2; }
    int groupSize() const { return members.size(); }
    // Whether the address is one of the configured members (default port added, "sip:" ignored).
    bool isMember(const QString& address) const;

    void setReserveInfo(int groupId, const QString& reserves);
    int electActive();
    void setSelfStatus(int status, bool quiet);
    void fixSelfStatusMoment();
    // A received RESERVST (sender, text after "|"); true when the sender should hear the own status.
    bool updatePeerStatus(const QString& address, const QString& args);
    void removePeer(const QString& address);
    // Every record but the own ones goes: all networks of the position are down.
    void dropPeers();
    qint64 selfMoment() const;

signals:
    // The group number changed.
    void managerInitialized();
    void selfStatusChanged(int status, int prevStatus, bool forced);
    void managerLogMsg(QString msg);

private:
    void parseReserves(const QString& reserves);
    ReserveRecord* findOrAdd(const QString& address);
};

// The one reserve manager of the program; null until the main window creates it.
extern ReserveManager* reserveManager;

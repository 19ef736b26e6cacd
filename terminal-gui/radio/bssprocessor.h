#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// What a best-signal group currently does: each channel of the group and whether it is the
// one chosen now (at most 32 entries).
struct GroupActivity
{
    struct Entry
    {
        QString name;
        bool active = false;
    };
    QList<Entry> entries;
    int count() const { return entries.size(); }
};
Q_DECLARE_METATYPE(GroupActivity)

// Best signal selection over the radios of a group. This is the interface the channel
// manager relies on; it records the calls it gets so that they can be checked, and its
// signals are emitted by whoever drives it.
class BssProcessor : public QObject
{
    Q_OBJECT
public:
    explicit BssProcessor(QObject* parent = nullptr);

    // The program-wide instance.
    static BssProcessor* instance();

    // Drops every radio group.
    void init();
    // Creates or updates a group.
    void setGroupConfig(int radioGroupID, const QString& config);
    void setChannelUsage(int radioGroupID, const QString& channel, int inUse, int flag);
    void setScore(int radioGroupID, const QString& channel, float score);
    // Group -777: every group.
    void setPttActivity(int radioGroupID, const QString& channel, bool on);
    void setVadActivity(int radioGroupID, const QString& channel, bool on);

    // "name(args)" of every call since the last clear.
    QStringList calls;
    QList<int> groupIds() const { return m_groups; }

signals:
    void ActivityUpdated(int radioGroupID, GroupActivity ac);
    void LogMsg(int radioGroupID, QString msg);

private:
    QList<int> m_groups;
};

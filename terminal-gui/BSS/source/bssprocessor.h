#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include "BSS/source/voqumproxy.h"
#include "BSS/source/voqumtypes.h"

// Best signal selection of every radio group of the panel: one configuration and one
// engine per group, with changes of use applied at once or by the group update timer.
class BssProcessor : public QObject
{
    Q_OBJECT
public:
    explicit BssProcessor(QObject* parent = nullptr);
    ~BssProcessor() override;

    // The program-wide instance.
    static BssProcessor* instance();

    // The "Debug" switch "BssIgnoreDelayedGroupConfigUpdate": deferred changes apply at once.
    bool ignoreDelayedGroupConfigUpdate = false;

    void setGroupConfig(int radioGroupID, const QString& chName);
    void setChannelUsage(int radioGroupID, const QString& chName, bool used, bool deferred);
    // A radio whose receive line failed stays out of its group, whoever asks to use it, until
    // the line is reported back.
    void setChannelLineFailed(int radioGroupID, const QString& chName, bool failed);
    void setVadActivity(int radioGroupID, const QString& chName, bool isActive);
    void setVoqumScore(int radioGroupID, const VoqumScore& score);
    // Group -777: every group.
    void setPttActivity(int radioGroupID, const VoqumPtt& ptt);
    // Copies the general BSS settings into every group.
    void applySettings();
    // Drops every radio group.
    void init();
    void sendGroupActivity(int radioGroupID);
    void reapplyGroupConfig(int radioGroupID);

    QList<int> groupIds() const { return m_configs.keys(); }
    VoqumConfig groupConfig(int radioGroupID) const { return m_configs.value(radioGroupID); }
    VoqumProxy* engine(int radioGroupID) const { return m_engines.value(radioGroupID); }
    bool updateTimerActive() const { return m_updateTimer->isActive(); }

    static constexpr int AllGroups = -777;

signals:
    void ActivityUpdated(int radioGroupID, GroupActivity ac);
    void LogMsg(int radioGroupID, QString msg);

private slots:
    void intActivityUpdated(GroupActivity ac);
    void proxyLogMsg(QString msg);
    void onGroupUpdateTimer();

private:
    void applyGeneralSettings(VoqumConfig& config) const;

    QHash<int, VoqumConfig> m_configs;
    QHash<int, VoqumProxy*> m_engines;
    QHash<int, QSet<QString>> m_failedLines;
    QTimer* m_updateTimer;
};

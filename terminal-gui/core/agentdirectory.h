#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One agent of the configuration section "agents".
struct AgentRecord
{
    int agent_id = 0;
    int group_id = 0;
    QString agent_name;
    QString agent_dialstring;
    QString agent_description;
    QList<int> agent_resourcelist;
};

// Named parties reached through a dial string over resources of the resource directory.
class AgentDirectory
{
public:
    int load(const QString& sectionText);

    AgentRecord findById(int id) const;
    AgentRecord lookup(const QString& key) const;
    QString addressFor(const QString& key, int resId) const;
    QString addressList(const QString& keys, const QString& resIds) const;
    QString nameForAddress(const QString& address) const;

    QList<AgentRecord> agents;

private:
    AgentRecord at(int position) const;

    QHash<int, int> m_byId;
    QHash<QString, int> m_byName;
};

// The one directory of the program; null until the main window creates it.
extern AgentDirectory* agentDirectory;

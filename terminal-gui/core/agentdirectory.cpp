/*
 * Keeps the agents of a configuration section and translates between agent names and SIP
 * addresses. load() fills the list and two indexes that hold positions in it, so changing the list
 * elsewhere would leave them stale. Address building and the reverse search fetch hosts and stream
 * prefixes from the global resource directory; while that is null, every resource counts as
 * unknown.
 */
#include "core/agentdirectory.h"

#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"

#include <QStringList>

AgentDirectory* agentDirectory = nullptr;

namespace {
ResourceRecord resourceById(int id)
{
    return resourceDirectory ? resourceDirectory->findById(id) : ResourceRecord();
}
} // namespace

// Records are separated by commas and fields by "|": "7|2|Desk|100|Info|3_5" is agent 7 in group
// 2, with dial string 100 and resources 3 and 5. Returns the number of agents kept.
int AgentDirectory::load(const QString& sectionText)
{
    agents.clear();
    m_byId.clear();
    m_byName.clear();
    const QStringList records = sectionText.split(QLatin1Char(','));
    for (const QString& record : records) {
        const QStringList f = record.split(QLatin1Char('|'));
        // Also drops the single empty record that splitting an empty section yields.
        if (f.size() < 6)
            continue;
        bool ok = false;
        AgentRecord a;
        a.agent_id = f.at(0).toInt(&ok, 10);
        if (!ok)
            continue;
        a.group_id = f.at(1).toInt(nullptr, 10);
        a.agent_name = f.at(2);
        a.agent_dialstring = f.at(3);
        a.agent_description = f.at(4);
        const QStringList ids = f.at(5).split(QLatin1Char('_'));
        for (const QString& id : ids) {
            bool idOk = false;
            const int v = id.toInt(&idOk, 10);
            if (idOk)
                a.agent_resourcelist << v;
        }
        const int position = agents.size();
        agents.append(a);
        // An agent without a name stays in the list and the count but can't be looked up, not even
        // by id. For a repeated id or name the later record replaces the earlier one in the index.
        if (!a.agent_name.isEmpty()) {
            m_byId.insert(a.agent_id, position);
            m_byName.insert(a.agent_name, position);
        }
    }
    return agents.size();
}

AgentRecord AgentDirectory::at(int position) const
{
    return position >= 0 && position < agents.size() ? agents.at(position) : AgentRecord();
}

AgentRecord AgentDirectory::findById(int id) const
{
    return at(m_byId.value(id, -1));
}

// "a:12" is looked up by id 12; any other key is taken as a name. No match gives a default record
// with agent_id 0.
AgentRecord AgentDirectory::lookup(const QString& key) const
{
    if (key.startsWith(QLatin1String("a:")))
        return findById(key.section(QLatin1Char(':'), 1, 1).toInt(nullptr, 10));
    return at(m_byName.value(key, -1));
}

QString AgentDirectory::addressFor(const QString& key, int resId) const
{
    const AgentRecord agent = lookup(key);
    // A key that names no agent is returned unchanged, without the scheme step at the end.
    if (agent.agent_id < 1)
        return key;
    const QString dial = agent.agent_dialstring;
    QString address;
    const ResourceRecord given = resourceById(resId);
    // A known resId decides alone: prefix P, dial string 100 and host h give "P~100@h", and
    // without a prefix just "100".
    if (!given.res_name.isEmpty()) {
        const QString prefix = ResourceDirectory::streamPrefix(given);
        if (!prefix.isEmpty())
            address = prefix + (dial.isEmpty() ? QString() : QStringLiteral("~") + dial) + QStringLiteral("@")
                      + given.res_hostip;
        else
            address = dial;
    } else if (!agent.agent_resourcelist.isEmpty()) {
        // Takes the first known resource that yields an address; without a dial string its
        // res_sipname stands in as the user.
        for (int id : agent.agent_resourcelist) {
            const ResourceRecord r = resourceById(id);
            if (r.res_name.isEmpty())
                continue;
            const QString user = dial.isEmpty() ? r.res_sipname : dial;
            const QString prefix = ResourceDirectory::streamPrefix(r);
            if (!prefix.isEmpty())
                address = prefix + (user.isEmpty() ? QString() : QStringLiteral("~") + user) + QStringLiteral("@")
                          + r.res_hostip;
            else
                address = user + (user.isEmpty() ? QString() : QStringLiteral("@")) + r.res_hostip;
            if (!address.isEmpty())
                break;
        }
        if (address.isEmpty())
            address = dial;
    } else {
        address = dial;
    }
    return ResourceDirectory::withSipScheme(address);
}

// Pairs keys and ids by position. A missing or malformed id becomes 0, so keys "A,B" with ids "5"
// resolve A with 5 and B with 0.
QString AgentDirectory::addressList(const QString& keys, const QString& resIds) const
{
    const QStringList keyList = keys.split(QLatin1Char(','));
    const QStringList idList = resIds.split(QLatin1Char(','));
    QStringList out;
    for (int i = 0; i < keyList.size(); ++i)
        out << addressFor(keyList.at(i), idList.value(i).toInt(nullptr, 10));
    return out.join(QLatin1Char(','));
}

// Returns the first agent in list order whose address agrees in the first two split parts, or the
// address itself when none does.
QString AgentDirectory::nameForAddress(const QString& address) const
{
    if (address.isEmpty())
        return address;
    const QStringList target = splitSipAddresses(address);
    auto matches = [&target](const QString& candidate) {
        const QStringList c = splitSipAddresses(candidate);
        return c.at(0) == target.at(0) && c.at(1) == target.at(1);
    };
    for (const AgentRecord& agent : agents) {
        const QString dial = agent.agent_dialstring;
        // Without resources there is no host to add, so the dial string is compared alone.
        if (agent.agent_resourcelist.isEmpty()) {
            if (matches(dial))
                return agent.agent_name;
            continue;
        }
        for (int id : agent.agent_resourcelist) {
            const ResourceRecord r = resourceById(id);
            if (r.res_name.isEmpty())
                continue;
            if (matches((dial.isEmpty() ? QString() : dial + QStringLiteral("@")) + r.res_hostip))
                return agent.agent_name;
        }
    }
    return address;
}

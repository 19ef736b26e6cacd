// Display names of addresses and the panel button an address belongs to.
#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/sipaddressmatch.h"
#include "dialer/phonebook.h"
#include "mainwindow/addresshelpers.h"
#include "manager/terminalchannelmanager.h"
#include "protocols/p1/p1codec.h"

using namespace P1Protocol;

namespace {

bool sameUserAndHost(const QString& a, const QString& b)
{
    return compareSipAddresses(a, b, false, false) == 2;
}

bool sameHost(const QString& a, const QString& b)
{
    return splitSipAddresses(a).at(1) == splitSipAddresses(b).at(1);
}

// The panel keys an incoming call can ring on, by its address or by the resource it came over:
// telephone keys and training intercoms of the panel itself.
bool isIncomingCallKey(const TerminalChannel* c)
{
    return (c->kind == CT_SIP || c->kind == CT_SIP_RADIO) && c->widget && !c->isSessionChannel && !c->indirect &&
           !c->helpedChannel;
}

} // namespace

bool TerminalChannelManager::isGatewayKeyEntry(const QString& entry, const QString& resolved) const
{
    // A key of a gateway trunk or board, or of a host alone (an exchange): its callers bring the
    // outside number as their user part.
    const QString user = splitSipAddresses(resolved).at(0);
    if (user.isEmpty() || user.startsWith(QLatin1String("TRUNK-")) || user.startsWith(QLatin1String("BOARD-")))
        return true;
    if (!resourceDirectory)
        return false;
    const ResourceRecord r = resourceDirectory->find(entry);
    return !r.res_name.isEmpty() && (r.res_type == 2 || r.res_type == 3);
}

TerminalChannel* TerminalChannelManager::findChannelByAddress(const QString& ownAddress, const QString& remoteAddress,
                                                              bool noFallback) const
{
    const QString own = stripCallModePrefix(ownAddress, true);
    const QString remote = stripCallModePrefix(remoteAddress, true);
    QList<TerminalChannel*> candidates;
    for (TerminalChannel* channel : channelList())
        if (isIncomingCallKey(channel))
            candidates << channel;
    const auto callerOf = [](TerminalChannel* c) {
        const QString caller = c->callerAddress(false, -1, false);
        return caller.isEmpty() ? stripCallModePrefix(generalSettings.DefaultAON, true) : caller;
    };
    for (TerminalChannel* c : candidates) {
        if (!sameUserAndHost(callerOf(c), own))
            continue;
        for (const QString& entry : c->calledAddress(true, -1, true).split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (sameUserAndHost(entry, remote))
                return c;
    }
    if (noFallback)
        return nullptr;
    // Host alone: a SIP server or a position host carries many users, so an entry that names
    // another user (a position, a subscriber with a key of his own) is not the caller's key. Nor
    // is it the key of a caller without a user part (a prober at the host): the host names no
    // position. Gateway and exchange keys take their callers by the host.
    const QString remoteUser = splitSipAddresses(remote).at(0);
    TerminalChannel* found = nullptr;
    for (TerminalChannel* c : candidates) {
        const int cmp = compareSipAddresses(callerOf(c), own, false, false);
        if (cmp != 2 && !(cmp == 1 && !own.contains(QLatin1Char('@'))))
            continue;
        const QStringList entries = c->calledAddress(true, -1, true).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QStringList raw = c->calledAddress(true, -1, false).split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool ok = remote.isEmpty() && !entries.isEmpty();
        for (int k = 0; k < entries.size() && !ok; ++k) {
            const QString& entry = entries.at(k);
            if (!sameHost(entry, remote))
                continue;
            const QString user = splitSipAddresses(entry).at(0);
            ok = user == remoteUser ||
                 isGatewayKeyEntry(raw.size() == entries.size() ? raw.at(k) : entry, entry);
        }
        if (ok)
            found = c;
    }
    return found;
}

QString TerminalChannelManager::addressDisplayName(const QString& address, const QString& fallbackAddress,
                                                   bool noFallback) const
{
    QString name;
    if (TerminalChannel* c = findChannelByAddress(address, fallbackAddress, noFallback))
        name = c->title(true, true);
    const QString key = address.isEmpty() || stripCallModePrefix(address, true) == stripCallModePrefix(generalSettings.DefaultAON, true)
                            ? fallbackAddress
                            : address;
    if (name.isEmpty())
        name = phoneBookName(key);
    if (name.isEmpty() && resourceDirectory)
        name = resourceDirectory->resolveList(key);
    if (name.isEmpty() || name == key)
        name = agentDirectory ? agentDirectory->nameForAddress(key) : key;
    if (name.isEmpty())
        name = key;
    return name.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ? name.mid(4) : name;
}

QString TerminalChannelManager::callDisplayName(const QString& address, bool noFallback) const
{
    return addressDisplayName(stripCallModePrefix(generalSettings.DefaultAON, true), stripCallModePrefix(address, true), noFallback);
}

namespace {

// An agent reached over a resource: its dial string at the resource's host.
QString agentAddressOver(const AgentRecord& agent, const ResourceRecord& resource)
{
    const QString& dial = agent.agent_dialstring;
    return dial + (dial.isEmpty() ? QString() : QStringLiteral("@")) + resource.res_hostip;
}

} // namespace

TerminalChannel* TerminalChannelManager::findButtonByResource(const QString& resource, const QString& callerKey) const
{
    if (!resourceDirectory || !agentDirectory)
        return nullptr;
    QList<TerminalChannel*> candidates;
    for (TerminalChannel* c : channelList())
        if (isIncomingCallKey(c))
            candidates << c;
    const auto throughResource = [&](const AgentRecord& agent, int resId) {
        if (resId <= 0 || !resourceDirectory->containsId(resId))
            return false;
        const ResourceRecord r = resourceDirectory->findById(resId);
        return ResourceDirectory::streamPrefix(r) == resource && sameUserAndHost(agentAddressOver(agent, r), callerKey);
    };
    // Three passes, each over every button: the button's own resource for an agent, the agent's
    // resources, and a resource named on the button.
    for (int pass = 0; pass < 3; ++pass) {
        for (TerminalChannel* c : qAsConst(candidates)) {
            const QStringList entries = c->calledAddress(true, -1, false).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (int k = 0; k < entries.size(); ++k) {
                const QString& entry = entries.at(k);
                const AgentRecord agent = agentDirectory->lookup(entry);
                bool hit = false;
                if (pass == 0) {
                    hit = agent.agent_id > 0 && throughResource(agent, c->calledResourceId(k));
                } else if (pass == 1) {
                    if (agent.agent_id > 0)
                        for (int id : agent.agent_resourcelist)
                            hit = hit || throughResource(agent, id);
                } else {
                    const ResourceRecord r = resourceDirectory->find(entry);
                    const QString own = QStringLiteral("%1%2%3").arg(
                        r.res_sipname, r.res_hostip.isEmpty() ? QString() : QStringLiteral("@"), r.res_hostip);
                    hit = !r.res_name.isEmpty() && ResourceDirectory::streamPrefix(r) == resource &&
                          sameUserAndHost(own, callerKey);
                }
                if (hit)
                    return c;
            }
        }
    }
    return nullptr;
}

TerminalChannel* TerminalChannelManager::findButtonForIncomingCall(TerminalChannel* incoming, bool noFallback) const
{
    if (!incoming)
        return nullptr;
    // A call through a gateway names the trunk or board it came over: the button of the agent
    // or resource reached there owns it, whatever its address.
    const QString resource = incoming->callerParam(QStringLiteral("resource"));
    if (!resource.isEmpty())
        if (TerminalChannel* c = findButtonByResource(resource, stripCallModePrefix(incoming->callerAddress(false, -1, false), true)))
            return c;
    return findChannelByAddress(incoming->calledAddress(false, -1, true), incoming->callerAddress(false, -1, false),
                                noFallback);
}

QString TerminalChannelManager::callerDisplayName(const QString& callerAddress, const QString& resource,
                                                  bool noFallback) const
{
    const QString key = stripCallModePrefix(callerAddress, true);
    QString name;
    if (agentDirectory) {
        if (!resource.isEmpty() && resourceDirectory) {
            for (const AgentRecord& agent : qAsConst(agentDirectory->agents)) {
                for (int id : agent.agent_resourcelist)
                    if (resourceDirectory->containsId(id) &&
                        sameUserAndHost(agentAddressOver(agent, resourceDirectory->findById(id)), key)) {
                        name = agent.agent_name;
                        break;
                    }
                if (!name.isEmpty())
                    break;
            }
        }
        const QString user = splitSipAddresses(key).at(0);
        for (int round = 0; round < 2 && name.isEmpty(); ++round) {
            const QString wanted = round == 0 ? key : user;
            if (wanted.isEmpty())
                break;
            for (const AgentRecord& agent : qAsConst(agentDirectory->agents))
                if (agent.agent_resourcelist.isEmpty() && compareSipAddresses(agent.agent_dialstring, wanted, false, false) == 2)
                    name = agent.agent_name;
        }
    }
    if (name.isEmpty())
        name = callDisplayName(key, noFallback);
    return name;
}

QString TerminalChannelManager::incomingCallerDisplayName(TerminalChannel* incoming, bool noFallback) const
{
    if (!incoming)
        return QString();
    return callerDisplayName(incoming->callerAddress(false, -1, false), incoming->callerParam(QStringLiteral("resource")),
                             noFallback);
}

bool TerminalChannelManager::isEavesdroppedSource(const P1StatusChannel& status) const
{
    // A host this position listens in on: users are not compared, its other users count too.
    const QString source = stripCallModePrefix(utf8TextFromZeroPadded(status.caller), true);
    for (TerminalChannel* c : channelList()) {
        const TerminalChannel* child = c->eavesdropperChild;
        if (!child || (child->logicState() != ZURV::LogicWSA && child->logicState() != ZURV::LogicS))
            continue;
        if (sameHost(child->calledAddress(false, -1, true), source))
            return true;
    }
    return false;
}

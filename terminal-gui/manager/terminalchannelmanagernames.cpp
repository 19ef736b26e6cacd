// Display names of addresses and the panel button an address belongs to.
#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/sipaddressmatch.h"
#include "dialer/phonebook.h"
#include "mainwindow/addresshelpers.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

namespace {

QString stripped(const QString& address)
{
    return stripCallModePrefix(address.section(QLatin1Char(';'), 0, 0));
}

bool sameUserAndHost(const QString& a, const QString& b)
{
    return compareSipAddresses(a, b, false, false) == 2;
}

bool sameHost(const QString& a, const QString& b)
{
    return splitSipAddresses(a).at(1) == splitSipAddresses(b).at(1);
}

} // namespace

TerminalChannel* TerminalChannelManager::findChannelByAddress(const QString& ownAddress, const QString& remoteAddress,
                                                              bool noFallback) const
{
    const QString own = stripped(ownAddress);
    const QString remote = stripped(remoteAddress);
    QList<TerminalChannel*> candidates;
    for (TerminalChannel* channel : channelList())
        if (channel->kind == CT_SIP && channel->widget && !channel->isSessionChannel)
            candidates << channel;
    const auto callerOf = [](TerminalChannel* c) {
        const QString caller = c->callerAddress(false, -1, false);
        return caller.isEmpty() ? stripped(generalSettings.DefaultAON) : caller;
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
    TerminalChannel* found = nullptr;
    for (TerminalChannel* c : candidates) {
        const int cmp = compareSipAddresses(callerOf(c), own, false, false);
        if (cmp != 2 && !(cmp == 1 && !own.contains(QLatin1Char('@'))))
            continue;
        const QStringList entries = c->calledAddress(true, -1, true).split(QLatin1Char(','), Qt::SkipEmptyParts);
        bool ok = remote.isEmpty() && !entries.isEmpty();
        for (const QString& entry : entries)
            ok = ok || sameHost(entry, remote);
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
    const QString key = address.isEmpty() || stripped(address) == stripped(generalSettings.DefaultAON)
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
    return addressDisplayName(stripped(generalSettings.DefaultAON), stripped(address), noFallback);
}

TerminalChannel* TerminalChannelManager::findIncomingDestination(TerminalChannel* incoming, bool noFallback) const
{
    if (!incoming)
        return nullptr;
    return findChannelByAddress(incoming->calledAddress(false, -1, true), incoming->callerAddress(false, -1, false),
                                noFallback);
}

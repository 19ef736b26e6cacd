// The address status queue: statuses of called parties, radios and other positions.
#include <QCoreApplication>

#include "log/onepassargs.h"
#include <QScopedValueRollback>

#include "core/agentdirectory.h"
#include "core/outergateways.h"
#include "core/p1/terminalp1processor.h"
#include "core/resourcedirectory.h"
#include "core/sipaddresses.h"
#include "core/sipaddressmatch.h"
#include "mainwindow/addresshelpers.h"
#include "manager/channelstats.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"
#include "operators/reservemanager.h"

using namespace P1Protocol;
using namespace SessionTexts;

namespace {

bool isToolChannel(const TerminalChannel* channel)
{
    return channel->isDeviceChannel() || channel->kind == CT_FILE;
}

// The called list of a telephone, radio or intercom channel followed by its current called
// address, each entry once; nothing for other channels.
QStringList calledEntries(const TerminalChannel* channel, bool resolve)
{
    if (channel->kind != CT_SIP && channel->kind != CT_RADIO && channel->kind != CT_ED137 &&
        channel->kind != CT_SIP_RADIO)
        return {};
    QStringList entries = channel->calledAddress(true, -1, resolve).split(QLatin1Char(','), Qt::SkipEmptyParts);
    entries << channel->calledAddress(false, -1, resolve);
    entries.removeAll(QString());
    return uniqueStringList(entries);
}

// A call made for one purpose only (an alarm call, a helper) that no button shows.
bool isLooseTemporary(const TerminalChannel* channel)
{
    return channel->deleteOnSessionEnd && !channel->parentChannel;
}

} // namespace

void TerminalChannelManager::P1AddressStatus(uint cmdID, P1StatusAddress rec)
{
    Q_UNUSED(cmdID)
    if (rec.status != AS_INCOMING_MSG) {
        const QString key = normalizeQueueAddress(textOf(rec.address));
        for (int i = 0; i < pendingAddressStatuses.size(); ++i) {
            if (pendingAddressStatuses.at(i).status != AS_INCOMING_MSG &&
                normalizeQueueAddress(textOf(pendingAddressStatuses.at(i).address)) == key) {
                pendingAddressStatuses.remove(i);
                break;
            }
        }
    }
    pendingAddressStatuses.append(rec);
    if (guiReady)
        processPendingAddressStatuses();
}

void TerminalChannelManager::processPendingAddressStatuses()
{
    // The drain lets events run and can be reached again from its timer or a click: a second
    // entry would walk the same records twice.
    if (addressStatusDraining)
        return;
    const int n = pendingAddressStatuses.size();
    if (n == 0)
        return;
    QScopedValueRollback<bool> guard(addressStatusDraining, true);
    if (n > 2)
        log(QStringLiteral("P1AddressStatus: processing %1 pending ...").arg(n));
    const bool allRadiosAddressed = radioAddressesKnown();
    const bool networkUp = !reserveManager || reserveManager->networkUp;
    // Records may arrive while events run: walk a copy and take out only what was handled.
    const QVector<P1StatusAddress> batch = pendingAddressStatuses;
    QVector<int> handled;
    int count = 0;
    for (int i = 0; i < batch.size(); ++i) {
        const P1StatusAddress& rec = batch.at(i);
        log(QStringLiteral("P1AddressStatus: a=%1, st=%2, n=%3, t=%4, s=%5, c=%6")
                .arg(textOf(rec.address), addressStatusName(rec.status), textOf(rec.texts[0]), textOf(rec.texts[1]),
                     textOf(rec.texts[2]), textOf(rec.texts[3])));
        const bool consumed = processAddressStatusRecord(rec);
        if (allRadiosAddressed || consumed || (!networkUp && rec.status == AS_UNAVAILABLE))
            handled << i;
        if (++count % 4 == 0) {
            if (p1)
                p1->sendPing(QStringLiteral("-"));
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        }
    }
    // The queue may have changed meanwhile; remove the handled records by identity of content.
    for (int k = handled.size() - 1; k >= 0; --k) {
        const P1StatusAddress& rec = batch.at(handled.at(k));
        for (int j = 0; j < pendingAddressStatuses.size(); ++j) {
            const P1StatusAddress& q = pendingAddressStatuses.at(j);
            if (q.address == rec.address && q.status == rec.status && q.texts == rec.texts) {
                pendingAddressStatuses.remove(j);
                break;
            }
        }
    }
    if (pendingAddressStatuses.isEmpty() && n > 2) {
        log(QStringLiteral("P1AddressStatus: queue cleared"));
        if (p1) {
            p1->sendMessage(p1->nextCommandId(), QByteArray(),
                                     QStringLiteral("%1|%2")
                                         .arg(QStringLiteral("RXPRVNT"), uintVectorToString(rxPreventChannelIds()))
                                         .toUtf8());
            p1->sendMessage(p1->nextCommandId(), QByteArray(),
                                     QStringLiteral("%1|%2")
                                         .arg(QStringLiteral("RETRST"), uintVectorToString(retranslateChannelIds()))
                                         .toUtf8());
        }
    }
    if (n > 10)
        QCoreApplication::processEvents();
}

bool TerminalChannelManager::processAddressStatusRecord(const P1StatusAddress& rec)
{
    if (rec.status == AS_INCOMING_MSG)
        return handleSystemMessage(rec);
    const QString address = textOf(rec.address);
    const QString tuple = textOf(rec.texts[1]);
    const QString key = address + QLatin1Char('|') + tuple;
    const auto status = P1Protocol::P1AddressStatus(rec.status);
    bool consumed = false;
    QSet<TerminalChannel*> done;
    const QList<QPair<TerminalChannel*, uint>> cached = addressStatusCache.values(key);
    for (const auto& entry : cached) {
        if (!isKnownChannel(entry.first))
            continue;
        log(OnePass(QStringLiteral("P1AddressStatus: cached ch='%1' subch=%2"), entry.first->title(true, true),
                    entry.second));
        entry.first->setCalledStatus(status, entry.second);
        done.insert(entry.first);
        consumed = true;
    }
    const auto apply = [&](TerminalChannel* channel, uint subchannel) {
        channel->setCalledStatus(status, subchannel);
        if (!addressStatusCache.contains(key, qMakePair(channel, subchannel)))
            addressStatusCache.insert(key, qMakePair(channel, subchannel));
        consumed = true;
    };
    if (done.isEmpty() || !indirectCalls.isEmpty()) {
        const QMultiHash<TerminalChannel*, QString> matches = channelsByCalledAddress(address);
        for (auto it = matches.cbegin(); it != matches.cend(); ++it) {
            TerminalChannel* channel = it.key();
            if (isToolChannel(channel) || done.contains(channel))
                continue;
            const int index = channel->calledIndexOf(it.value(), true);
            const uint subchannel = index < 0 ? 0u : uint(index);
            if (tuple.isEmpty()) {
                apply(channel, subchannel);
            } else if (tuple == QLatin1String("operator")) {
                if (rec.status == AS_READY && channel->isBoardOrTrunkResource(index))
                    continue;
                apply(channel, subchannel);
            } else if (address == it.value() || (address.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) &&
                                                 address.midRef(4).startsWith(it.value()))) {
                // An entry written without "sip:" is met by the address behind its prefix, port or not.
                apply(channel, subchannel);
            }
        }
    }
    if (done.isEmpty()) {
        const QString cid = textOf(rec.texts[3]);
        for (const QString& part : cid.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint id = part.toUInt(&ok);
            if (!ok)
                continue;
            const QList<TerminalChannel*> list = channelsWithId(id);
            consumed = true;
            for (TerminalChannel* channel : list)
                if (channel->kind == CT_RADIO && !isToolChannel(channel) && !isLooseTemporary(channel))
                    apply(channel, id);
        }
        // A board or trunk line of a gateway: the buttons that call one of its resources.
        int lineKind = 0;
        QString lineName;
        QString lineNumber;
        if (parseBoardTrunkAddress(tuple, lineKind, lineName, lineNumber)) {
            QString ip;
            QString port;
            splitIpPort(address, &ip, &port);
            QMultiHash<TerminalChannel*, QString> matches;
            if (resourceDirectory)
                for (const ResourceRecord& resource :
                     resourceDirectory->findByHostAndDescription(ip, port, lineKind, lineName, lineNumber))
                    matches.unite(channelsByResource(resource));
            consumed = true;
            for (auto it = matches.cbegin(); it != matches.cend(); ++it) {
                TerminalChannel* channel = it.key();
                if (isToolChannel(channel) || isLooseTemporary(channel))
                    continue;
                const int index = channel->calledIndexOf(it.value(), false);
                apply(channel, index < 0 ? 0u : uint(index));
            }
        }
    }
    if (rec.status == AS_UNAVAILABLE) {
        for (TerminalChannel* call : listeningInCalls()) {
            const QString caller =
                stripCallModePrefix(call->callerAddress(false, -1, false).section(QLatin1Char(';'), 0, 0));
            if (compareSipAddresses(caller, address, false, false) == 1) {
                log(QStringLiteral("P1AddressStatus: deactivate unavailable eavesdropper %1").arg(caller));
                deactivateChannel(call, 19, false, 0);
            }
        }
    }
    if (updateOuterGatewayStatus(outerGateways, rec))
        emit outerGatewayAddressStatusChanged();
    if (tuple == QLatin1String("operator") || rec.status == AS_UNAVAILABLE)
        updateOperatorStatus(rec);
    else if (tuple.startsWith(QLatin1String("RADIO-")))
        applyRadioFlags(rec);
    return consumed;
}

QMultiHash<TerminalChannel*, QString> TerminalChannelManager::channelsByCalledAddress(const QString& address) const
{
    QMultiHash<TerminalChannel*, QString> found;
    const QStringList wanted = splitSipAddresses(address);
    for (TerminalChannel* channel : channelList()) {
        for (const QString& entry : calledEntries(channel, true)) {
            bool match = entry.compare(address, Qt::CaseInsensitive) == 0;
            if (!match) {
                const QStringList parts = splitSipAddresses(entry);
                match = parts.at(1) == wanted.at(1) && parts.at(2) == wanted.at(2) &&
                        (wanted.at(0).isEmpty() || parts.at(0) == wanted.at(0));
            }
            if (match)
                found.insert(channel, entry);
        }
    }
    return found;
}

QMultiHash<TerminalChannel*, QString> TerminalChannelManager::channelsByResource(const ResourceRecord& resource) const
{
    QMultiHash<TerminalChannel*, QString> found;
    for (TerminalChannel* channel : channelList()) {
        for (const QString& entry : calledEntries(channel, false)) {
            // An agent reached over several resources counts for each of them.
            const bool match = entry == resource.res_name ||
                               (agentDirectory && agentDirectory->lookup(entry).agent_resourcelist.contains(resource.res_id));
            if (match)
                found.insert(channel, entry);
        }
    }
    return found;
}

QList<TerminalChannel*> TerminalChannelManager::channelsWithId(uint id) const
{
    QList<TerminalChannel*> list;
    for (TerminalChannel* channel : channels.values(int(id)))
        if (channel->channelIDs(0, 0).contains(id) && !list.contains(channel))
            list << channel;
    return list;
}

QList<TerminalChannel*> TerminalChannelManager::listeningInCalls() const
{
    QList<TerminalChannel*> list;
    for (TerminalChannel* channel : channelList())
        if (channel->kind == CT_SIP && channel->logicState() == ZURV::LogicS &&
            (channel->isEavesdrop() || channel->inspection))
            list << channel;
    return list;
}

void TerminalChannelManager::applyRadioFlags(const P1StatusAddress& rec)
{
    uint id = 0;
    uint flags = 0;
    if (!parseIdValue(textOf(rec.texts[2]), &id, &flags))
        return;
    const QString line = QStringLiteral("P1AddressStatus: FLAGS ch=%1, f=%2").arg(id).arg(flags);
    log(line);
    const QList<TerminalChannel*> list = channelsWithId(id);
    if (list.isEmpty()) {
        log(line + QStringLiteral(" -> chan unknown"));
        return;
    }
    for (TerminalChannel* channel : list) {
        log(line + QStringLiteral(" -> %1").arg(channel->title(true, true)));
        channel->setSeslessFlags(int(id), flags);
    }
}

// Messages between operator positions (SYS_MSG) and the presence of the other positions.
#include <QDateTime>

#include "log/onepassargs.h"
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include "core/generalsettings.h"
#include "core/p1/terminalp1processor.h"
#include "core/resourcedirectory.h"
#include "core/sipaddressmatch.h"
#include "manager/channelstats.h"
#include "manager/sessiontexts.h"
#include "manager/terminalchannelmanager.h"

#include <QWidget>
#include <algorithm>
#include "operators/reservemanager.h"
#include "saoalarmlist.h"

using namespace P1Protocol;
using namespace SessionTexts;

namespace {

QByteArray targetOf(const QString& address)
{
    return ResourceDirectory::withSipScheme(address).toUtf8();
}

// The second "|" field split on ",", padded so that parts 0 to 2 exist.
QStringList transferParts(const QString& text)
{
    // Without a "|" the section is empty and the split gives one empty string; the three added
    // ones let callers use at(0) to at(2) unchecked. "RATRCMD|id,info" gives id, info and an empty
    // result.
    QStringList parts = text.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(','));
    parts << QString() << QString() << QString();
    return parts;
}

} // namespace

// False means the record is some other status and nothing was touched. True means it was taken as
// a message, including one whose keyword is unknown or whose content was ignored.
bool TerminalChannelManager::handleSystemMessage(const P1StatusAddress& rec)
{
    if (rec.status != AS_INCOMING_MSG)
        return false;
    const QString text = textOf(rec.texts[0]);
    const QString address = textOf(rec.address);
    const QString sender = withoutSip(address);
    log(QStringLiteral("P1AddressStatus: SYS_MSG from %1: %2").arg(sender, text));
    const bool own = isOwnAddress(address);
    // The separator is part of the test, so a longer word that merely begins with the keyword does
    // not match.
    const auto starts = [&](const char* keyword) { return text.startsWith(QLatin1String(keyword) + QLatin1Char('|')); };

    // Tested without the helper above because the word goes on after this prefix (SAOCALLCREATED,
    // SAOCALLANSWERED and so on), so any later "|" will do.
    if (text.startsWith(QLatin1String("SAOCALL")) && text.indexOf(QLatin1Char('|')) >= 1) {
        handleAlarmCallStatus(text);
    } else if (starts("REFERID") && !referAddress.isEmpty()) {
        const QString id = text.section(QLatin1Char('|'), 1);
        // The id this position sent out has come back through the others' forwarding, so the chain
        // is closed. The timer is stopped and its slot run by hand, which leaves the same state as
        // an expiry before the cancel signal goes out.
        if (!referMsgId.isEmpty() && id == referMsgId) {
            referMsgIdClearTimer->stop();
            on_referMsgIdClearTimer();
            log(QStringLiteral("REFER: cycle detected, cancel referer activation %1").arg(id));
            emit referCancelRequired();
        } else {
            const qint64 now = monotonicNowMs();
            // Expired ids are dropped before the lookup, so an id may be forwarded again once the
            // window has passed, and the table does not keep old entries for good.
            for (auto it = forwardedReferIds.begin(); it != forwardedReferIds.end();)
                it = now - it.value() >= referIdRepeatWindowMs ? forwardedReferIds.erase(it) : std::next(it);
            if (forwardedReferIds.contains(id)) {
                // An id that comes round again on a cycle without its originator would travel for ever.
                log(QStringLiteral("REFER: id %1 already forwarded, dropped").arg(id));
            } else {
                // Noted before sending, with the text passed on unchanged: the originator can
                // recognise its id only if every hop keeps it. With a message given, sendReferId
                // leaves this position's own referMsgId alone.
                forwardedReferIds.insert(id, now);
                sendReferId(referAddress, text);
            }
        }
    } else if (starts("RXPRVNT")) {
        if (!own) {
            // The message carries the full list, which replaces the former one.
            // "RXPRVNT|12,0,x,15" yields 12 and 15; zero and non-numbers are skipped, and a list
            // with nothing left removes the sender's entry.
            QVector<quint32> ids;
            for (const QString& part : text.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(','))) {
                bool ok = false;
                const uint id = part.toUInt(&ok);
                if (ok && id != 0)
                    ids << id;
            }
            if (ids.isEmpty())
                channelStats->addressChannels.remove(address);
            else
                channelStats->addressChannels.insert(address, ids);
            channelStats->updateAllUsage();
        }
    } else if (starts("QUEIN")) {
        if (!own) {
            QStringList items;
            // Callers that match one of this position's own addresses are filtered out, so the
            // remote queue holds only calls from elsewhere.
            for (const QString& item : text.section(QLatin1Char('|'), 1, 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QString caller = queueEntryParts(item).at(1);
                bool fromOwnHost = false;
                for (const QString& mine : qAsConst(ownAddressList))
                    fromOwnHost = fromOwnHost || compareSipAddresses(caller, mine, false, false) != 0;
                if (!fromOwnHost)
                    items << item;
            }
            if (items.isEmpty())
                remoteQueues.remove(address);
            else
                remoteQueues.insert(address, items);
            // Sent for an emptied queue as well, since listeners must also learn that the last
            // entry has gone.
            emit incomingQueueChangedRemote(address);
        }
    } else if (starts("RATRCMD")) {
        const QStringList parts = transferParts(text);
        // With no free place the request is answered at once. Passing the received id on makes
        // sendRadioTransfer build a RATRMSG reply instead of a new request, and "-" is its result
        // field.
        if (freeTransferRadios(true).isEmpty())
            sendRadioTransfer(address, parts.at(1), parts.at(0), QStringLiteral("-"));
        else
            emit incomingRadioTransfer(address, parts.at(1), parts.at(0));
    } else if (starts("RATRMSG")) {
        const QStringList parts = transferParts(text);
        TerminalChannel* radio = radioTransfers.value(parts.at(0), nullptr);
        // The lookup above gives null for an unknown id as well as for a stored null, so contains
        // decides whether the transfer was started here.
        if (!radioTransfers.contains(parts.at(0))) {
            log(QStringLiteral("P1AddressStatus: unknown radio transfer result!"));
        } else {
            // A result text such as the "-" of a position without a free radio brings the signal;
            // an empty result is passed on silently.
            if (!parts.at(2).isEmpty())
                playAcousticSignal(4, false);
            emit outgoingRadioTransferResult(radio, address, parts.at(1), parts.at(0), parts.at(2));
            // A transfer takes one result. A second message with the same id is then logged as
            // unknown.
            radioTransfers.remove(parts.at(0));
        }
    } else if (starts("RESERVST") && reserveManager && reserveManager->isConfigured() && !own) {
        // The reply hangs on the return value: if both sides answered each status unconditionally,
        // their messages would go back and forth without end.
        if (reserveManager->updatePeerStatus(address, text.section(QLatin1Char('|'), 1, 1)))
            sendReserveStatus(address, false);
    } else if (starts("RETRST")) {
        if (!own)
            retranslationStats->setRetranslatedChannels(address, text.section(QLatin1Char('|'), 1, 1));
    }
    // Reached by all messages, handled or not, with the sender shown without its scheme.
    emit incomingTextMessage(sender, text);
    return true;
}

// Reads the fields by position as sendSaoCallState writes them: keyword, time in milliseconds,
// alarm id, path address. A message with fewer than four fields, a non-numeric id or no button for
// the alarm is dropped.
void TerminalChannelManager::handleAlarmCallStatus(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char('|'));
    if (fields.size() < 4)
        return;
    bool ok = false;
    const int alarmId = fields.at(2).toInt(&ok);
    if (!ok)
        return;
    TerminalChannel* button = fpAlarmButton(alarmId);
    if (!button)
        return;
    const QString path = fields.at(3);
    // Paths the button is told to leave out keep their state.
    const QStringList exclusions = button->alarmPathsExclusions();
    // The button lists path ids while the message names an address, so the alarm's paths serve to
    // translate. Addresses are compared without scheme and case; if the alarm is not found,
    // nothing is excluded.
    if (!exclusions.isEmpty() && alarms) {
        if (const SaoAlarm* alarm = alarms->alarm(alarmId)) {
            for (const SaoAlarmPath& p : alarm->paths)
                if (withoutSip(p.address).compare(withoutSip(path), Qt::CaseInsensitive) == 0 &&
                    exclusions.contains(QString::number(p.pathId)))
                    return;
        }
    }
    const QString keyword = fields.at(0);
    // Stays 0 for a SAOCALL word outside the list below. The numbers are cast straight to
    // AlarmCallStatus, so they must follow that enum; 4 is not set from a message.
    int code = 0;
    if (keyword == QLatin1String("SAOCALLCREATED"))
        code = 1;
    else if (keyword == QLatin1String("SAOCALLANSWERED"))
        code = 2;
    else if (keyword == QLatin1String("SAOCALLCONFIRMED"))
        code = 3;
    else if (keyword == QLatin1String("SAOCALLCANCELLED"))
        code = 5;
    button->setAlarmCallStatus(path, ZURVButton::AlarmCallStatus(code), fields.at(1).toLongLong());
}

// Takes over a position's reported state: remembers it, sends this position's lists to one that
// has just come up, clears what was known of one that has gone, and rebuilds its channel usage
// from the third text.
void TerminalChannelManager::updateOperatorStatus(const P1StatusAddress& rec)
{
    const QString address = textOf(rec.address);
    const QString tuple = textOf(rec.texts[1]);
    const int status = rec.status;
    if (tuple == QLatin1String("operator"))
        recordOperatorAddress(address, status != AS_UNAVAILABLE);
    // addressStates is keyed by the normalized form, while the channel, usage and queue tables use
    // the address as received. Keep the two apart when adding a lookup.
    const QString key = normalizeSipPort(address, true);
    // -1 marks an address not seen before, so its first report counts as a change whatever the
    // status.
    const int prev = channelStats->addressStates.value(key, -1);
    const bool changed = status != prev;
    const QByteArray target = targetOf(address);
    if (changed) {
        channelStats->addressStates.insert(key, status);
        // A position coming into reach cannot be assumed to hold the current lists, so both are
        // sent in full. Changes between two reachable states send nothing, which spares a message
        // on each status report.
        if (status != AS_UNAVAILABLE && (prev == -1 || prev == AS_UNAVAILABLE || prev == AS_BLOCKED) && p1) {
            p1->sendMessage(p1->nextCommandId(), target,
                                     QStringLiteral("%1|%2")
                                         .arg(QStringLiteral("RXPRVNT"), uintVectorToString(rxPreventChannelIds()))
                                         .toUtf8());
            p1->sendMessage(p1->nextCommandId(), target,
                                     QStringLiteral("%1|%2")
                                         .arg(QStringLiteral("RETRST"), uintVectorToString(retranslateChannelIds()))
                                         .toUtf8());
        }
        // Its reports end with it: channels it blocked or retranslated would otherwise stay marked
        // with nobody left to clear them.
        if (status == AS_UNAVAILABLE) {
            channelStats->addressChannels.remove(address);
            channelStats->updateAllUsage();
            retranslationStats->setRetranslatedChannels(address, QString());
        }
    }
    // Channel usage of the position: its old entries out, the reported ones in.
    for (auto it = channelStats->channelUsers.begin(); it != channelStats->channelUsers.end();) {
        // channelUsers owns the inner hashes, so an emptied one is deleted before its entry is
        // erased. The signal comes first, while the entry still exists. The continue is needed
        // because erase has already moved to the next element.
        if (it.value() && it.value()->remove(address) > 0) {
            emit channelStats->channelUsageChanged(it.key(), channelStats->usageCount(it.key()));
            if (it.value()->isEmpty()) {
                delete it.value();
                it = channelStats->channelUsers.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (const QString& item : textOf(rec.texts[2]).split(QLatin1Char(','))) {
        uint id = 0;
        uint value = 0;
        if (!parseIdValue(item, &id, &value))
            continue;
        // A reference to the stored pointer: the index operator adds a null entry for a new id,
        // and the assignment below puts the new hash into the table itself.
        QHash<QString, quint8>*& users = channelStats->channelUsers[id];
        if (!users)
            users = new QHash<QString, quint8>;
        users->insert(address, quint8(value));
        emit channelStats->channelUsageChanged(id, channelStats->usageCount(id));
    }
    // Outside the change test, yet repeated reports stay quiet: the queue signal is sent only if
    // an entry was really removed.
    if (status == AS_UNAVAILABLE) {
        if (remoteQueues.remove(address) > 0)
            emit incomingQueueChangedRemote(address);
        if (changed && reserveManager)
            reserveManager->removePeer(address);
    } else if (changed && (prev == -1 || prev == AS_UNAVAILABLE)) {
        // Narrower than the condition for the lists above: a position that was blocked gets the
        // lists again but no reserve status.
        sendReserveStatus(address, false);
    }
    log(QStringLiteral("P1AddressStatus: STATS %1").arg(channelStats->toString()));
}

// Ids come in the order the channels are found, each once even if several buttons share it. Only
// CT_RADIO and CT_ED137 channels with rxPreventOff set contribute.
QVector<uint> TerminalChannelManager::rxPreventChannelIds() const
{
    QVector<uint> ids;
    for (TerminalChannel* channel : channelList()) {
        if ((channel->kind != CT_RADIO && channel->kind != CT_ED137) || !channel->rxPreventOff())
            continue;
        for (P1CID id : channel->channelIDs(0, 0))
            if (!ids.contains(id))
                ids << id;
    }
    return ids;
}

QVector<uint> TerminalChannelManager::retranslateChannelIds() const
{
    QVector<uint> ids;
    for (TerminalChannel* channel : radioChannels(false, true)) {
        // Bit value 2 of the mode selects the channel's wider query: modes 2 and 3 take
        // channelIDs(0, 0), mode 1 takes channelIDs(0, 2).
        const QVector<P1CID> list = (channel->retranslateMode() & 2) ? channel->channelIDs(0, 0) : channel->channelIDs(0, 2);
        for (P1CID id : list)
            if (!ids.contains(id))
                ids << id;
    }
    return ids;
}

// Free means a CT_RADIO channel that is none of the three switch kinds and has no channel id
// assigned. An empty list makes the RATRCMD branch refuse the transfer.
QList<TerminalChannel*> TerminalChannelManager::freeTransferRadios(bool stopAtFirst) const
{
    QList<TerminalChannel*> list;
    for (TerminalChannel* channel : channelList()) {
        if (channel->kind != CT_RADIO || channel->powerSwitch() || channel->bssSwitch() || channel->pttSwitch())
            continue;
        if (!channel->channelIDs(0, 0).isEmpty())
            continue;
        list << channel;
    }
    // Row by row, left to right: a strict weak ordering, so the first free place is well defined.
    auto position = [](const TerminalChannel* c) {
        // Mapped to the window rather than taken from the parent, so buttons in different
        // containers can be compared. A channel without a widget counts as (0, 0) and sorts to the
        // front.
        const auto* w = qobject_cast<const QWidget*>(c->widget);
        return w ? w->mapTo(w->window(), QPoint(0, 0)) : QPoint(0, 0);
    };
    // Being stable, the sort keeps the channel list's order for places that compare equal.
    std::stable_sort(list.begin(), list.end(), [&position](const TerminalChannel* a, const TerminalChannel* b) {
        const QPoint pa = position(a);
        const QPoint pb = position(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    // Cut only after sorting: stopping the search at the first hit would return the first in list
    // order, not the topmost, leftmost place.
    if (stopAtFirst && list.size() > 1)
        list = list.mid(0, 1);
    return list;
}

// The transfer id selects the message. Empty starts a new transfer: an id is made and RATRCMD
// sent, with the result unused. Otherwise it is the answer, RATRMSG, under the caller's id.
// Returns the id used, or an empty string if nothing was sent.
QString TerminalChannelManager::sendRadioTransfer(const QString& address, const QString& channelsInfo,
                                                  const QString& transferId, const QString& result)
{
    if (!p1 || address.isEmpty())
        return QString();
    QString id = transferId;
    QString text;
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        text = QStringLiteral("%1|%2,%3").arg(QStringLiteral("RATRCMD"), id, channelsInfo);
    } else {
        text = QStringLiteral("%1|%2,%3,%4").arg(QStringLiteral("RATRMSG"), id, channelsInfo, result);
    }
    const QByteArray target = radioTransferBroadcast ? QByteArray() : targetOf(address);
    p1->sendMessage(p1->nextCommandId(), target, TerminalP1Processor::utf8Cut(text));
    return id;
}

void TerminalChannelManager::startRadioTransfer(TerminalChannel* radio, const QString& address,
                                                const QString& channelsInfo)
{
    const QString id = sendRadioTransfer(address, channelsInfo, QString(), QString());
    // An empty id means no request went out, so no entry is left waiting. A stored one stays until
    // handleSystemMessage gets the RATRMSG with the same id.
    if (!id.isEmpty())
        radioTransfers.insert(id, radio);
}

// Has three uses. A message text is forwarded as it is; an address alone starts a new round with a
// fresh id; both empty ends the round by stopping the timer and clearing at once.
void TerminalChannelManager::sendReferId(const QString& address, const QString& messageId)
{
    if (!p1)
        return;
    if (!messageId.isEmpty()) {
        p1->sendMessage(p1->nextCommandId(), targetOf(address), TerminalP1Processor::utf8Cut(messageId));
    } else if (!address.isEmpty()) {
        // Remembered before the message leaves, so that the id can be recognised in
        // handleSystemMessage when it returns.
        referMsgId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p1->sendMessage(p1->nextCommandId(), targetOf(address),
                                 (QStringLiteral("REFERID|") + referMsgId).toUtf8());
        referMsgIdClearTimer->start();
    } else {
        referMsgIdClearTimer->stop();
        on_referMsgIdClearTimer();
    }
}

void TerminalChannelManager::sendReserveStatus(const QString& address, bool zeroMoment)
{
    if (!p1 || !reserveManager || !reserveManager->isConfigured())
        return;
    // Must precede the text below, which reads selfMoment: with the network down the moment is
    // fixed first and then sent.
    if (!reserveManager->networkUp)
        reserveManager->fixSelfStatusMoment();
    const QString text = QStringLiteral("RESERVST|%1,%2,%3,%4")
                             .arg(reserveManager->groupId)
                             .arg(reserveManager->prio)
                             .arg(p1->passiveStatus)
                             .arg(zeroMoment ? 0 : reserveManager->selfMoment());
    p1->sendMessage(p1->nextCommandId(), targetOf(address), text.toUtf8());
}

// The pointer refers into the alarm's own path list, so use it at once and do not keep it. Null
// covers no alarm list, an unknown alarm and an address that is not among its paths.
const SaoAlarmPath* TerminalChannelManager::alarmPathOf(int alarmId, const QString& address) const
{
    const SaoAlarm* alarm = alarms ? alarms->alarm(alarmId) : nullptr;
    if (!alarm)
        return nullptr;
    const QString wanted = withoutSip(address);
    for (const SaoAlarmPath& path : alarm->paths)
        if (withoutSip(path.address).compare(wanted, Qt::CaseInsensitive) == 0)
            return &path;
    return nullptr;
}

// Uses the same record as an ended call with other meanings: the three flags that say session,
// indirect and radio there say created, answered and confirmed here, and the tenth argument, false
// for calls, is true. The callers put an id into the duration. p1 must be set; sendSaoCallState
// and sendAlarmCallStatus check it first.
void TerminalChannelManager::sendAlarmStatistic(int alarmId, qint64 now, uint duration, const QString& button,
                                                const QString& address, const QString& state)
{
    // Case-sensitive on purpose: any other text is counted as no state at all.
    p1->sendStatisticFix(p1->nextCommandId(), uint(alarmId), quint64(now), duration, button.toUtf8(),
                                  address.toUtf8(), state == QLatin1String("SAOCALLCREATED"),
                                  state == QLatin1String("SAOCALLANSWERED"), state == QLatin1String("SAOCALLCONFIRMED"),
                                  true, state == QLatin1String("SAOCALLCANCELLED"));
}

void TerminalChannelManager::sendSaoCallState(int alarmId, const QString& runId, const QString& address,
                                              const QString& state)
{
    if (!p1)
        return;
    // Taken once, so the message to the other positions and the statistic carry the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString bare = withoutSip(address);
    const QString text = OnePass(QStringLiteral("%1|%2|%3|%4"), state, now, alarmId, bare);
    // The empty target names no single receiver. Receivers split the text by position in
    // handleAlarmCallStatus, so the field order must not change.
    p1->sendMessage(p1->nextCommandId(), QByteArray(), text.toUtf8());
    const SaoAlarmPath* path = alarmPathOf(alarmId, address);
    // A known path adds its name after the run id, and its id goes into the duration field below;
    // an unknown one leaves the run id alone and 0.
    const QString button = path ? runId + QLatin1Char('|') + path->pathName : runId;
    sendAlarmStatistic(alarmId, now, path ? uint(path->pathId) : 0u, button, bare, state);
}

void TerminalChannelManager::sendAlarmCallStatus(TerminalChannel* alarmChannel, const QString& status)
{
    if (!alarmChannel || !alarmChannel->alarmCall || !p1)
        return;
    const QString caller = withoutSip(alarmChannel->callerAddress(false, -1, false));
    // Finds an IPv4 address at the very end, with or without a port, each part limited to 0 to
    // 255. The character before it may be neither digit nor dot, so the tail of a longer dotted
    // number is not taken for an address. Built once, as it is static.
    static const QRegularExpression ipv4AtEnd(QStringLiteral(
        "(?:^|[^0-9.])((?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]))"
        "(?::[0-9]{1,5})?$"));
    const QRegularExpressionMatch match = ipv4AtEnd.match(caller);
    // Without such an address the whole caller text is kept, so the origin is not lost.
    const QString origin = match.hasMatch() ? match.captured(1) : caller;
    const QString button =
        alarmChannel->alarmPaths + QLatin1Char('|') + generalSettings.TT.simplified() + QLatin1Char('|') + origin;
    // Here the duration field carries the HID setting, where sendSaoCallState puts the path id.
    sendAlarmStatistic(alarmChannel->alarmId(), QDateTime::currentMSecsSinceEpoch(), uint(generalSettings.HID), button,
                       withoutSip(alarmChannel->calledAddress(false, -1, true)), status);
}

/*
 * Decides whether this position is Active, Passive or ActiveNone within its reserve group. members
 * holds the configured positions, and statuses holds what is known of each one, this position
 * included. setSelfStatus, updatePeerStatus and removePeer run electActive before and after their
 * change and emit selfStatusChanged only if the GUI is ready and the result differs.
 * setReserveInfo has to supply the group before messages from peers are accepted.
 */
#include "operators/reservemanager.h"

#include "log/onepassargs.h"

#include <QDateTime>
#include <QStringList>

#include "core/sipaddressmatch.h"

ReserveManager* reserveManager = nullptr;

namespace {

// Ranks two records when neither is Active and their statuses differ. ActiveNone (50) beats
// Passive (10), so a position at ActiveNone facing a Passive partner of its group becomes Active,
// and the partner reaches the matching result.
int weight(int status)
{
    switch (status) {
    case Active:
        return 100;
    case ActiveNone:
        return 50;
    case Passive:
        return 10;
    default:
        return 0;
    }
}

// The form in which records keep an address: a port, no "sip:".
QString recordAddress(const QString& address)
{
    QString text = normalizeSipPort(address, true);
    if (text.startsWith(QLatin1String("sip:")))
        text.remove(0, 4);
    return text;
}

QString paddedName(int status)
{
    // Ten is the length of "ActiveNone", the longest name, so the columns of the log line up.
    return ReserveManager::statusName(status).leftJustified(10, QLatin1Char(' '));
}

} // namespace

// Milliseconds since the epoch shifted by the local UTC offset: at UTC+3, 10800 s * 1000 =
// 10,800,000 ms are added. Compare such a moment only with others made the same way, not with
// plain epoch time.
qint64 ReserveManager::localMoment()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toMSecsSinceEpoch() + qint64(now.offsetFromUtc()) * 1000;
}

QString ReserveManager::statusName(int status)
{
    switch (status) {
    case Active:
        return QStringLiteral("Active");
    case Passive:
        return QStringLiteral("Passive");
    case ActiveNone:
        return QStringLiteral("ActiveNone");
    default:
        return QString();
    }
}

bool ReserveManager::isMember(const QString& address) const
{
    // Both sides go through peerAddressKey, so different spellings are compared in one common
    // form.
    const QString key = peerAddressKey(address);
    for (const ReserveRecord& member : members)
        if (peerAddressKey(member.address) == key)
            return true;
    return false;
}

// A new group number discards everything heard so far and announces the fresh start. If only the
// text changed, the members are read again and the statuses stay; if neither changed, nothing
// happens.
void ReserveManager::setReserveInfo(int newGroupId, const QString& reserves)
{
    if (newGroupId != groupId) {
        groupId = newGroupId;
        statuses.clear();
        members.clear();
        parseReserves(reserves);
        emit managerInitialized();
    } else if (reserves != reservesText) {
        parseReserves(reserves);
    }
}

void ReserveManager::parseReserves(const QString& reserves)
{
    reservesText = reserves;
    members.clear();
    for (const QString& part : reserves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char('|'));
        bool ok = false;
        // Field 0 is the priority and field 2 the address. An entry whose priority isn't a number
        // is dropped; value(2) yields an empty string where the field is absent, not an
        // out-of-range access.
        const int memberPrio = fields.at(0).toInt(&ok);
        if (!ok)
            continue;
        ReserveRecord record;
        record.address = fields.value(2);
        record.prio = memberPrio;
        // The position's one own-address test, without case as everywhere else (a host name
        // written in capitals in "reserves" is still this position).
        record.isSelf = isOwnAddress(record.address);
        members.append(record);
    }
}

// Returns a pointer into statuses, to be used before that list changes again. Null means a foreign
// address while no group is configured. A new record of a peer starts with group and priority 0
// until updatePeerStatus fills them in.
ReserveRecord* ReserveManager::findOrAdd(const QString& address)
{
    const bool own = isOwnAddress(address);
    if (!isConfigured() && !own)
        return nullptr;
    const QString wanted = normalizeSipPort(address, true);
    for (ReserveRecord& record : statuses)
        if (record.address == wanted)
            return &record;
    ReserveRecord record;
    record.address = wanted;
    record.groupId = own ? groupId : 0;
    record.prio = own ? prio : 0;
    record.isSelf = own;
    statuses.append(record);
    return &statuses.last();
}

// Works out the status from the records without changing them. The checks run in order: no
// network, a saved status while the GUI isn't ready, the best Active record, the comparison within
// a pair, and last the fallbacks.
int ReserveManager::electActive()
{
    if (!networkUp) {
        emit managerLogMsg(QStringLiteral("selfStatus -> %1(%2) *nonetwork").arg(int(ActiveNone)).arg(statusName(ActiveNone)));
        return ActiveNone;
    }
    if (!guiReady && savedStatus != -1) {
        emit managerLogMsg(QStringLiteral("selfStatus -> %1(%2) *nogui+saved").arg(savedStatus).arg(statusName(savedStatus)));
        return savedStatus;
    }
    const ReserveRecord* candidate = nullptr;
    for (const ReserveRecord& record : qAsConst(statuses)) {
        emit managerLogMsg(OnePass(
            QStringLiteral("%1 %2(%3) %4(%5)%6"), record.address, record.status, paddedName(record.status),
            record.moment,
            // The moment holds the local offset already: shown as is, not shifted again.
            QDateTime::fromMSecsSinceEpoch(record.moment, Qt::UTC).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")),
            record.isSelf ? QStringLiteral("*") : QString()));
        // The first Active record leads until one of the same group beats it by higher priority,
        // or by a later moment at equal priority. Priority 6 beats 5 whatever the moments; at 5
        // against 5, moment 2000 beats 1000. A record of another group never displaces it.
        if (record.status != Active)
            continue;
        if (!candidate)
            candidate = &record;
        else if (record.groupId == candidate->groupId &&
                 (record.prio > candidate->prio || (record.prio == candidate->prio && record.moment > candidate->moment)))
            candidate = &record;
    }
    emit managerLogMsg(QStringLiteral("->active rec is %1").arg(candidate ? candidate->address : QStringLiteral("-")));

    int result = ActiveNone;
    if (candidate) {
        // An Active peer in the lead makes this position Passive. If its own record leads in a
        // configured pair but the partner hasn't been heard, the result is only ActiveNone.
        if (!candidate->isSelf)
            result = Passive;
        else if (members.size() == 2 && statuses.size() != 2)
            result = ActiveNone;
        else
            result = Active;
    } else if (members.size() == 2 && statuses.size() == 2) {
        const ReserveRecord& self = statuses.at(0).isSelf ? statuses.at(0) : statuses.at(1);
        const ReserveRecord& partner = statuses.at(0).isSelf ? statuses.at(1) : statuses.at(0);
        bool highest = false;
        if (self.groupId != partner.groupId)
            highest = false;
        else if (self.status == partner.status)
            highest = self.prio > partner.prio || (self.prio == partner.prio && self.moment > partner.moment);
        else
            highest = weight(self.status) > weight(partner.status);
        emit managerLogMsg(QStringLiteral("->selfIsHighestRank=%1").arg(highest ? 1 : 0));
        if (self.status == partner.status)
            result = highest ? Passive : Active;
        else
            result = highest ? Active : Passive;
    } else if (members.size() == 2 || isConfigured()) {
        // A pair not fully heard is ActiveNone even without a group number.
        result = ActiveNone;
    } else {
        result = statuses.isEmpty() ? int(ActiveNone) : statuses.first().status;
    }
    emit managerLogMsg(QStringLiteral("selfStatus -> %1(%2)").arg(result).arg(paddedName(result)));
    return result;
}

// Stores the status under the first own address with a fresh moment. The elected result may differ
// from the status passed in: Active, set in a pair whose partner is unheard, still elects
// ActiveNone. With quiet set, no signal is sent.
void ReserveManager::setSelfStatus(int status, bool quiet)
{
    const int before = electActive();
    emit managerLogMsg(QStringLiteral("setSelfStatus -> %1(%2)").arg(status).arg(statusName(status)));
    if (!ownAddressList.isEmpty()) {
        if (ReserveRecord* record = findOrAdd(recordAddress(ownAddressList.first()))) {
            record->status = status;
            record->moment = localMoment();
        }
    }
    const int after = electActive();
    if (!quiet && guiReady && after != before)
        emit selfStatusChanged(after, before, false);
}

void ReserveManager::fixSelfStatusMoment()
{
    for (ReserveRecord& record : statuses) {
        if (record.isSelf) {
            record.moment = localMoment();
            emit managerLogMsg(QStringLiteral("fixSelfStatusMoment"));
            return;
        }
    }
}

bool ReserveManager::updatePeerStatus(const QString& address, const QString& args)
{
    if (!isConfigured())
        return false;
    // The fields are group, priority, status and moment. For group 7, a message must start with
    // "7," and have at least four fields, or it is ignored.
    const QStringList parts = args.split(QLatin1Char(','));
    if (parts.size() < 4 || parts.at(0).toInt() != groupId)
        return false;
    // A RESERVST can reach this position from anything the server relays: only the configured
    // members take part in the election.
    if (!isMember(address)) {
        emit managerLogMsg(
            OnePass(QStringLiteral("RESERVST from %1 ignored: not a member of group %2"), address, groupId));
        return false;
    }
    // While networkUp is false this gives ActiveNone, so the comparison at the end also notices a
    // status that changes just because the network is back.
    const int before = electActive();
    const int status = parts.at(2).toInt();
    const QString sender = recordAddress(address);
    // An accepted message from a member proves that the network works again. The own record is
    // refreshed first, and only then does networkUp let the election look at the records.
    if (!networkUp) {
        if (members.size() == 2 && statuses.size() == 1 && status == Passive && !isOwnAddress(sender)) {
            emit managerLogMsg(QStringLiteral("special case: network was off for a short time, others doesn't know"));
            setSelfStatus(Passive, true);
        } else {
            fixSelfStatusMoment();
        }
        networkUp = true;
    }
    bool changed = false;
    if (ReserveRecord* record = findOrAdd(sender)) {
        const qint64 moment = parts.at(3).toLongLong();
        // The return value tells whether the peer's record brought news, with moment -1 counting
        // as not yet reported. It is independent of the signal, which concerns this position's own
        // elected status.
        changed = record->moment == -1 || status != record->status || moment != record->moment;
        record->groupId = parts.at(0).toInt();
        record->prio = parts.at(1).toInt();
        record->status = status;
        record->moment = moment;
    }
    const int after = electActive();
    if (after != before && guiReady)
        emit selfStatusChanged(after, before, false);
    return changed;
}

void ReserveManager::removePeer(const QString& address)
{
    if (!isConfigured())
        return;
    // The election before the change is logged whether or not the address has a record.
    const int before = electActive();
    // Records are stored without "sip:", so the prefix is put back on a copy before comparing.
    const QString wanted = normalizeQueueAddress(address);
    for (int i = 0; i < statuses.size(); ++i) {
        QString recorded = statuses.at(i).address;
        if (!recorded.isEmpty() && !recorded.startsWith(QLatin1String("sip:")))
            recorded.prepend(QStringLiteral("sip:"));
        if (recorded != wanted)
            continue;
        statuses.removeAt(i);
        // In a pair, losing an Active partner while the own record is Passive turns the result
        // from Passive into ActiveNone, and that change is signalled.
        const int after = electActive();
        if (after != before && guiReady)
            emit selfStatusChanged(after, before, false);
        return;
    }
}

void ReserveManager::dropPeers()
{
    // Goes backwards so that a removal doesn't shift entries still to be visited. No election is
    // run and no signal sent; the next election sees the shorter list.
    for (int i = statuses.size() - 1; i >= 0; --i)
        if (!statuses.at(i).isSelf)
            statuses.removeAt(i);
}

qint64 ReserveManager::selfMoment() const
{
    // Gives -1 as long as this position has no record of its own.
    for (const ReserveRecord& record : statuses)
        if (record.isSelf)
            return record.moment;
    return -1;
}

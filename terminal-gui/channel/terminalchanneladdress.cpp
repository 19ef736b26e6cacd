/*
 * Works out a channel's caller and called addresses, picks the current entry of a comma-separated
 * called list, and collects the subchannel and session ids belonging to the channel. Answers come
 * from the attached radio, button, ggs or ed137 object where there is one, and otherwise mostly
 * from lastStatus or the channel's own ownCaller and ownCalled, with kind choosing the branch.
 * Address lookups build on each other: calledAddress picks an entry through calledEntry and can
 * expand it through the agent and resource directories, and the text checks then work on the
 * result. List positions are kept zero-based, but the status of an entry is asked for with its
 * position plus one.
 */
#include "channel/terminalchannel.h"

#include <algorithm>

#include <QRegularExpression>

#include "channel/terminalchannellocal.h"
#include "core/agentdirectory.h"
#include "core/generalsettings.h"
#include "core/resourcedirectory.h"
#include "zurvbutton.h"
#include "zurvradiobuttonbss.h"
#include "zurvradiobuttonmain.h"
#include "zurvradiobuttonpower.h"
#include "zurvradiobuttonrx.h"
#include "zurvradiobuttonselcal.h"
#include "zurvradiobuttontx.h"
#include "zurvradioed137buttonbss.h"
#include "zurvradioed137buttonmain.h"
#include "zurvradioed137buttonrx.h"
#include "zurvradioed137buttontx.h"
#include "zurvradioggsbuttonbss.h"
#include "zurvradioggsbuttonmain.h"
#include "zurvradioggsbuttonrx.h"
#include "zurvradioggsbuttontx.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

using namespace P1Protocol;

namespace {

// Everything before the first ';' is dropped, and text without a ';' gives an empty hash. Each
// item is cut at its first '=', so a value may itself contain '='. "addr;x=1;y" gives x with "1"
// and y with an empty value; a repeated key keeps its last value.
QHash<QString, QString> parseParams(const QString& text)
{
    QHash<QString, QString> params;
    const int semi = text.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return params;
    const QStringList items = text.mid(semi + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            params.insert(item, QString());
        else
            params.insert(item.left(eq), item.mid(eq + 1));
    }
    return params;
}

// Writes a hash back in the form parseParams reads. An empty value is written as the bare key, so
// "x=" comes back as "x". The order of items follows the hash and can differ from the original
// text. The leading ';' is added only when there is at least one item, so an address can be joined
// with the result directly.
QString paramsText(const QHash<QString, QString>& params, bool leadingSeparator)
{
    QStringList items;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        items << (it.value().isEmpty() ? it.key() : it.key() + QLatin1Char('=') + it.value());
    const QString text = items.join(QLatin1Char(';'));
    return leadingSeparator && !items.isEmpty() ? QLatin1Char(';') + text : text;
}

} // namespace

// ---- called status -------------------------------------------------------------------------------

P1AddressStatus TerminalChannel::calledStatus(P1CID subchannelId) const
{
    if (auto* r = radio())
        return P1AddressStatus(r->calledStatus(subchannelId));
    if (auto* b = button())
        return P1AddressStatus(b->calledStatus(subchannelId));
    if (auto* g = ggs())
        return P1AddressStatus(g->calledStatus());
    if (auto* e = ed137())
        return P1AddressStatus(e->calledStatus(subchannelId, false));
    // With no attached object there is nothing that could hold a status, so the channel counts as
    // ready.
    return AS_READY;
}

void TerminalChannel::setCalledStatus(P1AddressStatus status, P1CID subchannelId)
{
    // Has to be read before the setter runs, because the old value is gone from the attached
    // object afterwards.
    const P1AddressStatus previous = calledStatus(subchannelId);
    if (auto* r = radio())
        r->setCalledStatus(status, subchannelId);
    else if (auto* b = button())
        b->setCalledStatus(status, subchannelId);
    else if (auto* g = ggs())
        g->setCalledStatus(status);
    else if (auto* e = ed137())
        e->setCalledStatus(status, subchannelId, false);
    // The status is read back rather than passed on, so listeners get what the attached object now
    // reports. The signal also goes out when the value did not change; receivers can compare the
    // two arguments.
    emit calledStatusChanged(calledStatus(subchannelId), previous, subchannelId);
}

// ---- ED-137 ----------------------------------------------------------------------------------

QString TerminalChannel::ed137Frequency(bool rx, int index) const
{
    auto* e = ed137();
    if (!e)
        return QString();
    // -1 stands for the active subchannel of the chosen direction. The replacement goes through
    // the same range check below, so having no valid active subchannel gives an empty string.
    if (index == -1)
        index = rx ? e->activeSubchannelIdRx(false) : e->activeSubchannelId(false);
    const QStringList list = rx ? e->rxFreqList() : e->txFreqList();
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

// Searches for the address as given first, and only on a miss, with resolve set, for the form the
// resource directory makes of it. The rx flag filled in by the search is not passed on, so the
// index alone does not tell the direction.
int TerminalChannel::ed137CalledIndex(const QString& address, bool resolve) const
{
    auto* e = ed137();
    if (!e)
        return -1;
    bool rx = false;
    int index = e->findCalledIndex(address, rx);
    if (index == -1 && resolve && resourceDirectory)
        index = e->findCalledIndex(resourceDirectory->resolveList(address), rx);
    return index;
}

// ---- parameters ----------------------------------------------------------------------------------

QString TerminalChannel::callerParamsText(bool leadingSeparator) const
{
    return paramsText(callerParams, leadingSeparator);
}

QString TerminalChannel::calledParamsText(bool leadingSeparator) const
{
    return paramsText(calledParams, leadingSeparator);
}

// ---- addresses, called lists, channel ids ---------------------------------------------------------

QString TerminalChannel::calledEntry(const QString& list, int index) const
{
    // Tries the requested index, then the channel's current list index, then gives up and returns
    // the whole text. For "a,b,c", index 1 gives "b"; index 7 with a current index of 0 gives "a".
    const QStringList entries = list.split(QLatin1Char(','));
    if (index >= 0 && index < entries.size())
        return entries.at(index);
    const int current = calledListIndex();
    if (current >= 0 && current < entries.size())
        return entries.at(current);
    return list;
}

// The resource directory works on the output of the agent directory, so the order matters. A
// directory that is not set is skipped, and with neither set the text comes back unchanged.
QString TerminalChannel::resolveCalled(const QString& text, const QString& resources) const
{
    QString resolved = text;
    if (agentDirectory)
        resolved = agentDirectory->addressList(resolved, resources);
    if (resourceDirectory)
        resolved = resourceDirectory->addressList(resolved);
    return resolved;
}

// The source depends on kind. The arguments all and index matter only for kind 3 with a button,
// whose caller can be a list; the other branches ignore them.
QString TerminalChannel::callerAddress(bool all, int index, bool withDefault) const
{
    QString result;
    switch (kind) {
    case 0:
    case 5:
        result = textOf(lastStatus.caller);
        break;
    case 1:
        if (auto* r = radio())
            result = r->radioTitle();
        break;
    case 3:
        if (auto* b = button()) {
            result = b->caller();
            if (!all) {
                result = calledEntry(result, index);
                // An entry that is a positive whole number is treated as a key into aonsTable and
                // replaced by the value stored there. Text that is not a number, or a number
                // without a table entry, stays as it is.
                bool ok = false;
                const int number = result.toInt(&ok);
                if (ok && number > 0 && aonsTable.contains(number))
                    result = aonsTable.value(number);
            }
        } else if (isSessionChannel || !(indirect || isEavesdrop())) {
            result = textOf(lastStatus.caller);
        } else {
            result = ownCaller;
        }
        break;
    case 4:
    case 123:
        result = ownCaller;
        break;
    case 6:
        if (auto* g = ggs())
            result = g->caller();
        else if (!isSessionChannel && (indirect || isEavesdrop()))
            result = ownCaller;
        else
            result = textOf(lastStatus.caller);
        break;
    case 7:
        if (auto* e = ed137())
            result = e->caller();
        break;
    default:
        break;
    }
    // The default replaces an empty result only on request. Code that searches or rewrites the
    // caller passes false so that it sees the channel's real value.
    if (withDefault && result.isEmpty())
        result = generalSettings.DefaultAON;
    return result;
}

// With all set, kind 1 and a kind 3 button return the complete list; otherwise one entry is chosen
// by index, where -1 falls back to the current one. The resolve flag has no effect on addresses
// taken from lastStatus, statusByChannel or ownCalled.
QString TerminalChannel::calledAddress(bool all, int index, bool resolve) const
{
    switch (kind) {
    case 0:
    case 5:
        return textOf(lastStatus.called);
    case 1: {
        auto calledOf = [this](P1CID id) {
            // The text ends at the first NUL byte. split() returns at least one part even for an
            // empty array, so first() has an element to return.
            return statusByChannel.contains(id) ? QString::fromLatin1(statusByChannel.value(id).called.split('\0').first())
                                                : QString();
        };
        if (all) {
            QStringList list;
            for (const P1StatusChannel& s : statusByChannel)
                list << QString::fromLatin1(s.called.split('\0').first());
            return uniqueStringList(list).join(QLatin1Char(','));
        }
        const QString rx = calledOf(rxChannelId(index));
        const QString tx = calledOf(txChannelId(index));
        // Equal receive and transmit addresses collapse into one: "A" and "A" give "A", while "A"
        // and "B" give "A,B". If just one side is known the comma stays, as in ",B".
        return rx == tx ? rx : rx + QLatin1Char(',') + tx;
    }
    case 3:
        if (auto* b = button()) {
            const QString called = b->called();
            if (all)
                return resolve && !called.isEmpty() ? resolveCalled(called, b->calledResources()) : called;
            const QString entry = calledEntry(called, index);
            if (!resolve || entry.isEmpty())
                return entry;
            QString resolved = entry;
            // A single entry is looked up together with its own resource id, unlike the full list,
            // which goes through resolveCalled. calledResourceId returns -1 when there is no
            // usable id, and qMax turns that into 0.
            if (agentDirectory)
                resolved = agentDirectory->addressFor(resolved, qMax(0, calledResourceId(index)));
            if (resourceDirectory)
                resolved = resourceDirectory->addressList(resolved);
            return resolved;
        }
        // An eavesdropping channel reports the address of its target, but an index of -1 is first
        // replaced by this channel's own list index, so the choice made here wins over the
        // target's.
        if (eavesdropper && eavesdropTarget)
            return eavesdropTarget->calledAddress(all, index == -1 ? calledListIndex() : index, resolve);
        if (!isSessionChannel && (indirect || eavesdropper || helpedChannel))
            return ownCalled;
        return textOf(lastStatus.called);
    case 4:
    case 123:
        return ownCalled;
    case 6:
        if (auto* g = ggs()) {
            const QString called = g->called();
            return resolve && !called.isEmpty() ? resolveCalled(called, QString()) : called;
        }
        if (!isSessionChannel && (indirect || isEavesdrop()))
            return ownCalled;
        return textOf(lastStatus.called);
    case 7:
        // Both directions are joined even when they are equal or empty, so the result holds at
        // least one comma, with receive first.
        return ed137Address(true, index, resolve) + QLatin1Char(',') + ed137Address(false, index, resolve);
    default:
        return QString();
    }
}

QString TerminalChannel::ed137Address(bool rx, int index, bool resolve) const
{
    if (auto* e = ed137()) {
        if (index == -1)
            index = rx ? e->activeSubchannelIdRx(false) : e->activeSubchannelId(false);
        const QStringList list = rx ? e->rxAddrList() : e->txAddrList();
        const QString entry = index >= 0 && index < list.size() ? list.at(index) : QString();
        return resolve && !entry.isEmpty() ? resolveCalled(entry, QString()) : entry;
    }
    // Kind 7 must be answered here from lastStatus. Passing it on to calledAddress would come
    // straight back to this method and recurse without end.
    if (kind == 7)
        return textOf(lastStatus.called);
    return calledAddress(false, -1, true);
}

// Compares the resolved addresses of the active receive and transmit subchannels. Without an ed137
// object both calls take the same path regardless of direction, so the result is true.
bool TerminalChannel::ed137SameRxTxAddress() const
{
    return ed137Address(false, -1, true) == ed137Address(true, -1, true);
}

bool TerminalChannel::isRtpChannel() const
{
    return containsCi(callerAddress(false, -1, false), "rtp:") || containsCi(calledAddress(false, -1, true), "rtp:");
}

// Copies only between channels of the same kind and ignores a null source. What is stored is the
// resolved current entry, not the whole list, and calledAddress returns it only in the branches
// that read ownCalled.
void TerminalChannel::copyCalledAddressFrom(TerminalChannel* other)
{
    if (other && other->kind == kind)
        ownCalled = other->calledAddress(false, -1, true);
}

bool TerminalChannel::isDocumentationTarget() const
{
    // Kind 0 accepts a target anywhere in the called address, ignoring case, whereas kind 4 needs
    // an exact match. Empty settings must be skipped, since every string contains the empty string
    // and each kind 0 call would match.
    const QStringList targets{generalSettings.GDocO, generalSettings.GDocR, generalSettings.GDocRo};
    if (kind == 0) {
        const QString called = calledAddress(false, -1, true);
        for (const QString& t : targets)
            if (!t.isEmpty() && called.contains(t, Qt::CaseInsensitive))
                return true;
        return false;
    }
    if (kind == 4) {
        const QString called = calledAddress(false, -1, true);
        for (const QString& t : targets)
            if (!t.isEmpty() && called == t)
                return true;
    }
    return false;
}

bool TerminalChannel::isBoardOrTrunkResource(int index) const
{
    if (!resourceDirectory)
        return false;
    // The lookup uses the unresolved address. An empty res_name in the returned record is taken as
    // no match, so the type is only trusted for a named record.
    const ResourceRecord r = resourceDirectory->find(calledAddress(false, index, false));
    return !r.res_name.isEmpty() && (r.res_type == 2 || r.res_type == 3);
}

// "ALARM12_x" gives 12 and "ALARM_x" gives 0, because the digits may be missing and an empty
// capture converts to 0. 5000 is returned when the caller has no such marker at all, which keeps
// that case apart from 0.
int TerminalChannel::alarmIdFromCaller() const
{
    static const QRegularExpression re(QStringLiteral("%1(\\d*)_").arg(QStringLiteral("ALARM")));
    const QRegularExpressionMatch m = re.match(callerAddress(false, -1, false));
    if (!m.hasMatch())
        return 5000;
    return m.captured(1).toInt();
}

// Ids of 0 or below are written without digits, so "ALARM12_x" becomes "ALARM_x" and
// alarmIdFromCaller then reads 0. Every marker in the text is replaced. A caller without a marker
// is still copied into ownCaller, unchanged.
void TerminalChannel::setAlarmIdInCaller(int id)
{
    static const QRegularExpression re(QStringLiteral("%1\\d*_").arg(QStringLiteral("ALARM")));
    const QString replacement = id <= 0 ? QStringLiteral("%1_").arg(QStringLiteral("ALARM"))
                                        : QStringLiteral("%1%2_").arg(QStringLiteral("ALARM")).arg(id);
    ownCaller = callerAddress(false, -1, false).replace(re, replacement);
}

bool TerminalChannel::hasCallerParam(const QString& key, bool nonEmpty) const
{
    return callerParams.contains(key) && (!nonEmpty || !callerParams.value(key).isEmpty());
}

void TerminalChannel::setCallerParam(const QString& key, const QString& value, bool remove)
{
    if (remove)
        callerParams.remove(key);
    else
        callerParams.insert(key, value);
}

// Replaces the whole set instead of merging, so text without a ';' clears all caller parameters.
void TerminalChannel::setCallerParams(const QString& text)
{
    callerParams = parseParams(text);
}

void TerminalChannel::setCalledParams(const QString& text)
{
    calledParams = parseParams(text);
}

// Needs a button with more than one called entry, recognised by the comma, plus either the
// button's own flag or the global ForceSimCal setting.
bool TerminalChannel::isSimultaneousCall() const
{
    auto* b = button();
    return b && (b->simultaneousActivate() || terminalSettings.ForceSimCal) && b->called().contains(QLatin1Char(','));
}

int TerminalChannel::calledResourceId(int index) const
{
    auto* b = button();
    if (!b)
        return -1;
    // Resource ids run parallel to the called entries, so empty parts are kept in the split. With
    // "10,,12", index 1 yields an empty part, which fails the number conversion and gives -1. An
    // index outside the list falls back to the button's current one, and an id unknown to the
    // resource directory also gives -1.
    const QStringList ids = b->calledResources().split(QLatin1Char(','));
    if (index < 0 || index >= ids.size())
        index = b->calledIndex;
    bool ok = false;
    const int id = ids.value(index).toInt(&ok);
    return ok && resourceDirectory && resourceDirectory->containsId(id) ? id : -1;
}

void TerminalChannel::resetCalledListIndex(bool firstEntry)
{
    // Cleared before the button check, so channels without a button lose their chosen entry too.
    ownCalledListIndex = -1;
    auto* b = button();
    if (!b)
        return;
    b->calledIndex = 0;
    if (!firstEntry)
        b->calledIndex = firstFreeCalledIndex(false);
    b->update();
}

// Returns the zero-based position of the first entry that is neither unavailable nor blocked. If
// none qualifies, or statuses are to be ignored, it falls back to 0, so a button keeps a usable
// index; -1 means there is no button.
int TerminalChannel::firstFreeCalledIndex(bool ignoreStatus) const
{
    auto* b = button();
    if (!b)
        return -1;
    if (ignoreStatus)
        return 0;
    const int count = b->called().split(QLatin1Char(',')).size();
    for (int i = 0; i < count; ++i) {
        const int status = b->calledStatus(uint(i + 1));
        if (status != AS_UNAVAILABLE && status != AS_BLOCKED)
            return i;
    }
    return 0;
}

// Moves to another called entry and returns true only when the selection changed. With ic set it
// steps to the next entry in a circle without looking at statuses; otherwise it searches for a
// free one. The rx argument matters only for an ed137 object, which does its own switching.
bool TerminalChannel::advanceToNextCalledListIndex(bool ic, bool rx)
{
    bool result = false;
    auto freeStatus = [](int status) { return status != AS_UNAVAILABLE && status != AS_BLOCKED; };
    if (auto* b = button()) {
        if (b->called().contains(QLatin1Char(','))) {
            const int n = b->called().split(QLatin1Char(',')).size();
            const int d = b->calledIndex;
            if (ic) {
                // Wraps to the start after the last entry: with three entries, index 2 goes to 0.
                b->calledIndex = d + 1 < n ? d + 1 : 0;
                b->update();
                result = n > 1 && b->calledIndex != d;
            } else {
                // An index left beyond a shortened list has no place to start after: try all.
                const bool inList = d >= 0 && d < n;
                // Starting at step 1 leaves the current entry out of the search. With n = 3 and d
                // = 1 the order is 2, then 0. If nothing qualifies, the index stays where it was
                // and the result is false.
                for (int step = inList ? 1 : 0; step < n; ++step) {
                    const int i = inList ? (d + step) % n : step;
                    // An entry must pass both tests: a release code of 0 or 16 and a free status.
                    // Both lookups use the one-based position.
                    const int code = b->releaseCode(uint(i + 1), 1000);
                    if ((code == 0 || code == 16) && freeStatus(b->calledStatus(uint(i + 1)))) {
                        b->calledIndex = i;
                        b->update();
                        result = n > 1 && i != d;
                        break;
                    }
                }
            }
        }
    } else if (kind == 3 && eavesdropper && eavesdropTarget) {
        // The length comes from the target's full, unresolved list, but the position is kept in
        // ownCalledListIndex, so stepping here does not move the target's own selection.
        const int n = eavesdropTarget->calledAddress(true, -1, false).split(QLatin1Char(',')).size();
        const int d = ownCalledListIndex;
        if (ic) {
            ownCalledListIndex = d + 1 < n ? d + 1 : 0;
            result = n > 1 && ownCalledListIndex != d;
        } else {
            // Without a chosen entry (or with one beyond the list) every entry is a candidate.
            const bool inList = d >= 0 && d < n;
            for (int step = inList ? 1 : 0; step < n; ++step) {
                const int i = inList ? (d + step) % n : step;
                if (freeStatus(eavesdropTarget->calledStatus(P1CID(i + 1)))) {
                    ownCalledListIndex = i;
                    // Coming from -1, a hit on any entry counts as a change, including entry 0,
                    // provided the list has more than one entry.
                    result = n > 1 && i != d;
                    break;
                }
            }
        }
    } else if (auto* e = ed137()) {
        result = e->switchToNextAvailableSubchannel(rx);
    }
    log(QStringLiteral("DBG: advanceToNextCalledListIndex(ic=%1,rx=%2)=%3").arg(ic ? 1 : 0).arg(rx ? 1 : 0).arg(result ? 1 : 0));
    return result;
}

void TerminalChannel::setReferrer(const QString& referrer)
{
    // A referrer that differs only in letter case counts as the same: it is neither stored nor
    // announced.
    if (referrer.compare(m_referrer, Qt::CaseInsensitive) == 0)
        return;
    m_referrer = referrer;
    emit referrerChanged(referrer);
}

bool TerminalChannel::selectCalledAddress(int index, bool force)
{
    // Stored before any check, so the chosen index stays remembered even when the method returns
    // false. The button's own index below changes only after the range and status checks pass.
    ownCalledListIndex = index;
    if (auto* b = button()) {
        const int n = b->called().split(QLatin1Char(',')).size();
        if (index < 0 || index >= n)
            return false;
        const int status = b->calledStatus(uint(index + 1));
        if (!force && (status == AS_UNAVAILABLE || status == AS_BLOCKED))
            return false;
        b->calledIndex = index;
        b->update();
        return true;
    }
    if (kind == 3 && eavesdropper && eavesdropTarget) {
        const int n = eavesdropTarget->calledAddress(true, -1, false).split(QLatin1Char(',')).size();
        if (index < 0 || index >= n)
            return false;
        // force skips the status check but not the range check above it.
        if (force)
            return true;
        const int status = eavesdropTarget->calledStatus(P1CID(index + 1));
        return status != AS_UNAVAILABLE && status != AS_BLOCKED;
    }
    return false;
}

// The return value is an id fit for per-entry status queries, not a list position. A radio gives
// the matching key of statusByChannel, or channelId if none matches. A button gives the one-based
// entry number, or 0 when there is no list or no match.
int TerminalChannel::calledIndexOf(const QString& address, bool resolve) const
{
    if (radio()) {
        for (auto it = statusByChannel.cbegin(); it != statusByChannel.cend(); ++it)
            if (textOf(it->called) == address)
                return int(it.key());
        return int(channelId);
    }
    if (auto* b = button()) {
        QString called = b->called();
        if (!called.contains(QLatin1Char(',')))
            return 0;
        if (resolve)
            called = resolveCalled(called, b->calledResources());
        const QStringList entries = called.split(QLatin1Char(','));
        const int at = entries.indexOf(address);
        if (at >= 0)
            return at + 1;
        // One resource id per called entry: an empty one keeps its place.
        const QStringList ids = b->calledResources().split(QLatin1Char(','));
        if (!b->calledResources().isEmpty() && resourceDirectory) {
            const int id = resourceDirectory->idOf(address);
            // If the text was not found, the address is matched by its resource id instead. With
            // ids "4,,9" and an address whose id is 9, the position is 2 and the result 3, the
            // same numbering as for a text match.
            const int idAt = ids.indexOf(QString::number(id));
            if (idAt >= 0)
                return idAt + 1;
        }
        return 0;
    }
    return kind == 3 ? 0 : int(channelId);
}

QStringList TerminalChannel::circularList() const
{
    return fromButton(&ZURVButton::circularList, QStringList());
}

QStringList TerminalChannel::alarmPathsExclusions() const
{
    return fromButton(&ZURVButton::alarmPathsExclusions, QStringList());
}

// An id of 0, or one without a stored status, gives the channel's latest overall status instead of
// an empty record.
P1StatusChannel TerminalChannel::subchannelStatus(P1CID id) const
{
    if (id != 0 && statusByChannel.contains(id))
        return statusByChannel.value(id);
    return lastStatus;
}

// An id used for both directions passes this test and isTxChannelId alike. For a channel without a
// radio, its single nonzero channelId also counts as both.
bool isRxChannelId(const TerminalChannel* channel, P1CID id)
{
    return id != 0 && channel && channel->channelIDs(0, 1).contains(id);
}

bool isTxChannelId(const TerminalChannel* channel, P1CID id)
{
    return id != 0 && channel && channel->channelIDs(0, 2).contains(id);
}

// Gathers the ids without duplicates, leaving out exclude. Mode 1 keeps receive ids, mode 2
// transmit ids, and other values keep both. With receive ids 5 and 6 and transmit ids 6 and 7 in
// designer mode, mode 1 gives 5, 6 and mode 2 gives 6, 7.
QVector<P1CID> TerminalChannel::channelIDs(P1CID exclude, int mode) const
{
    QVector<P1CID> ids;
    if (auto* r = radio()) {
        // In designer mode no subchannel is active; the configured ids still count.
        if (!r->designerMode())
            ids << r->activeSubchannelId(true) << r->activeSubchannelIdRx(true, true);
        // value() returns 0 for a slot that does not exist, so shorter vectors are fine here; the
        // removeAll(0) that follows drops those fillers.
        for (int i = 0; i < 4; ++i)
            ids << r->rxChannels.value(i) << r->txChannels.value(i);
        ids.removeAll(0);
        const QVector<uint> rxIds = r->rxChannels;
        const QVector<uint> txIds = r->txChannels;
        // Only ids belonging purely to the other direction are removed. Shared ids stay, and so
        // does an active id found in neither vector.
        if (mode == 1)
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](P1CID id) { return txIds.contains(id) && !rxIds.contains(id); }),
                      ids.end());
        else if (mode == 2)
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](P1CID id) { return rxIds.contains(id) && !txIds.contains(id); }),
                      ids.end());
    } else {
        ids << channelId;
    }
    ids.removeAll(exclude);
    // The first occurrence is kept, so the active ids stay in front of the configured ones.
    QVector<P1CID> unique;
    for (P1CID id : ids)
        if (!unique.contains(id))
            unique << id;
    return unique;
}

QVector<P1CID> TerminalChannel::mixedSessions(P1CID subchannel) const
{
    // Dereferencing the iterator yields the stored element itself, so the reference binds to it
    // without copying the status; value() would return a copy.
    const P1StatusChannel& status =
        subchannel != 0 && statusByChannel.contains(subchannel) ? *statusByChannel.find(subchannel) : lastStatus;
    QVector<P1CID> ids;
    for (const P1MuxEntry& e : status.mixer)
        if (!ids.contains(e.session))
            ids << e.session;
    // For kind 7 the mixers of all sessions are added, whichever subchannel was asked for.
    if (kind == 7)
        for (const P1StatusChannel& s : statusBySession)
            for (const P1MuxEntry& e : s.mixer)
                if (!ids.contains(e.session))
                    ids << e.session;
    return ids;
}

QVector<P1CID> TerminalChannel::mixedSessionsOfSession(P1CID session) const
{
    QVector<P1CID> ids;
    // An unknown session yields a default-constructed status here, not an error.
    const P1StatusChannel status = statusBySession.value(session);
    for (const P1MuxEntry& e : status.mixer)
        if (!ids.contains(e.session))
            ids << e.session;
    return ids;
}

// Settles pending logic states of a radio after a mixer change; other states are left alone. The
// transmit side is judged by the sessions passed in, while the receive side looks up the mixer of
// the active receive subchannel through mixedSessions.
void TerminalChannel::onMixerAffectedSessions(const P1MuxList& sessions)
{
    if (!radio())
        return;
    if (!sessions.isEmpty() && logicStateTx() == ZURV::LogicWM)
        setLogicStateTx(ZURV::LogicM);
    else if (logicStateTx() == ZURV::LogicWD)
        setLogicStateTx(ZURV::LogicNone);
    if (!mixedSessions(activeSubchannelIdRx(true, true)).isEmpty() && logicStateRx() == ZURV::LogicWM)
        setLogicStateRx(ZURV::LogicM);
    else if (logicStateRx() == ZURV::LogicWD)
        setLogicStateRx(ZURV::LogicNone);
}

// Direction 1 links for receive, 2 for transmit and 0 for both. The lists hold plain pointers, and
// linking does not take ownership.
void TerminalChannel::linkChannel(TerminalChannel* ch, int direction)
{
    if (direction == 0 || direction == 1)
        linkedRx.append(ch);
    if (direction == 0 || direction == 2)
        linkedTx.append(ch);
}

// Returns the channel linked earliest among those still listed for that direction, or null when
// there is none.
TerminalChannel* TerminalChannel::firstLinkedChannel(bool rx) const
{
    const QList<TerminalChannel*>& list = rx ? linkedRx : linkedTx;
    return list.isEmpty() ? nullptr : list.first();
}

// Uses the same codes as linkChannel, but 0 is returned both for a channel linked in both
// directions and for one not linked at all, so it does not prove that a link exists.
int TerminalChannel::linkDirection(TerminalChannel* ch) const
{
    const bool inRx = linkedRx.contains(ch);
    const bool inTx = linkedTx.contains(ch);
    return inRx && !inTx ? 1 : inTx && !inRx ? 2 : 0;
}

/*
 * Keeps a list of conversations in which an end time of -1 marks an open one. callStarted appends
 * a record and callEnded closes it; both take key and direction from recordKey, which is how an
 * end finds its start. purgeExpired moves the shared shortdocStartTime forward, and trim then cuts
 * or drops the records that lie before it.
 */
#include "radio/shortdoclogger.h"

#include <QDateTime>

#include "channel/terminalchannel.h"
#include "core/generalsettings.h"
#include "manager/logtexts.h"

qint64 shortdocStartTime = 0;

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// The button an incoming call is shown on, else the channel itself.
TerminalChannel* shownOn(TerminalChannel* owner)
{
    return owner->isSessionChannel && owner->parentChannel ? owner->parentChannel : owner;
}

} // namespace

ShortdocLogger::ShortdocLogger(QObject* parent)
    : QObject(parent)
{
}

qint64 ShortdocLogger::windowMs()
{
    return generalSettings.LongDoc > 0 ? generalSettings.LongDoc : 1800000;
}

// Null means that the event is not to be recorded, and key and direction are then left as they
// were. Otherwise the returned channel, which may differ from the one passed in, is the one to
// build the record from.
TerminalChannel* ShortdocLogger::recordKey(TerminalChannel* channel, bool rx, QString& key, uchar& direction)
{
    if (!channel)
        return nullptr;
    TerminalChannel* owner = channel;
    if (channel->isBssOn()) {
        // Only the receiver the group has chosen counts, under the group's switch radio.
        if (!channel->radioBssActive())
            return nullptr;
        if (channel->bssGroupSwitchRadio)
            owner = channel->bssGroupSwitchRadio;
    } else if (channel->helpedChannel) {
        owner = channel->helpedChannel;
    }
    key = shownOn(owner)->buttonID();
    // Calls whose ID has this suffix are told apart by their addresses as well: the key becomes
    // the ID, the caller and the called party joined by slashes, so two such calls with different
    // callers get separate records.
    if (key.contains(QLatin1String("_BUTTON}")))
        key += QLatin1Char('/') + owner->callerAddress(false, -1, false) + QLatin1Char('/') +
               owner->calledAddress(false, -1, true);
    // For a radio this separates reception from transmission, so one key can have an open record
    // of each at the same time.
    direction = isRadioKind(channel) ? uchar(rx) : uchar(owner->isSessionChannel);
    return owner;
}

// Appends without looking for an open duplicate, which callStarted does beforehand. Both times are
// still -1 on return. The reference points into the vector, so use it before records changes
// again.
ShortdocRecord& ShortdocLogger::appendRecord(TerminalChannel* channel, const QString& key, bool rx)
{
    ShortdocRecord r;
    const bool radio = isRadioKind(channel);
    const bool incoming = channel->isSessionChannel;
    r.key = key;
    r.direction = radio ? uchar(rx) : uchar(incoming);
    r.title = shownOn(channel)->title(true, true);
    if (r.title.isEmpty() && channel->indirect)
        r.title = incoming ? channel->callerAddress(false, -1, false) : channel->calledAddress(false, -1, true);
    // A title of "sip:100" is stored as "100".
    if (r.title.startsWith(QLatin1String("sip:")))
        r.title.remove(0, 4);
    // The caller's address can carry an alarm number, 0 included, although the call itself is not
    // marked as an alarm. Such a call gets its own text but the same AlarmCall flag.
    const bool alarmListen = incoming && !channel->alarmCall && channel->alarmIdFromCaller() >= 0;
    if (radio) {
        r.eventText = rx ? tr("ПРМ") : tr("ПРД");
        r.flags |= rx ? ShortdocRecord::RadioRx : ShortdocRecord::RadioTx;
    } else if (channel->kind == 3) {
        // The first match decides the text, so an intrusion that is also simplex reads as an
        // intrusion. The flags below are set independently and keep both facts.
        if (channel->isIntrusion())
            r.eventText = tr("вторжение");
        else if (channel->isSimplex())
            r.eventText = tr("симплекс");
        else if (channel->halfduplex())
            r.eventText = tr("полудуплекс");
        else if (channel->alarmCall)
            r.eventText = tr("тревога");
        else if (alarmListen)
            r.eventText = tr("тревога прослуш");
    }
    if (incoming)
        r.flags |= ShortdocRecord::Incoming;
    if (channel->indirect)
        r.flags |= ShortdocRecord::Indirect;
    if (channel->isSimplex())
        r.flags |= ShortdocRecord::Simplex;
    if (channel->halfduplex())
        r.flags |= ShortdocRecord::HalfDuplex;
    if (channel->isIntrusion())
        r.flags |= ShortdocRecord::Intrusion;
    if (channel->alarmCall || alarmListen)
        r.flags |= ShortdocRecord::AlarmCall;
    records.append(r);
    return records.last();
}

void ShortdocLogger::callStarted(TerminalChannel* channel, qint64 timeMs, bool rx)
{
    QString key;
    uchar direction = 0;
    TerminalChannel* owner = recordKey(channel, rx, key, direction);
    if (!owner)
        return;
    // The newest record with this key and direction decides: if it is open, the start is a repeat
    // and is ignored; if it is closed, a new record follows it.
    for (int i = records.size() - 1; i >= 0; --i) {
        const ShortdocRecord& r = records.at(i);
        if (r.key == key && r.direction == direction) {
            if (r.endTime == -1)
                return; // already recorded
            break;
        }
    }
    appendRecord(owner, key, rx).startTime = timeMs == -1 ? nowMs() : timeMs;
}

void ShortdocLogger::callEnded(TerminalChannel* channel, qint64 timeMs, bool rx)
{
    QString key;
    uchar direction = 0;
    if (!recordKey(channel, rx, key, direction))
        return;
    // Looks no further than the newest match. A repeated end leaves the first end time in place,
    // and an end without a start changes nothing.
    for (int i = records.size() - 1; i >= 0; --i) {
        ShortdocRecord& r = records[i];
        if (r.key == key && r.direction == direction) {
            if (r.endTime == -1)
                r.endTime = timeMs == -1 ? nowMs() : timeMs;
            return;
        }
    }
}

// With a cutoff of 10000, a record of 4000 to 9000 is removed, 4000 to 12000 becomes 10000 to
// 12000, and an open one from 4000 now starts at 10000. The index advances only past records that
// stay, since a removal shifts the next one into its place.
void ShortdocLogger::trim()
{
    const qint64 cutoff = shortdocStartTime;
    for (int i = 0; i < records.size();) {
        ShortdocRecord& r = records[i];
        if (r.endTime == -1) {
            if (r.startTime < cutoff)
                r.startTime = cutoff;
        } else if (r.endTime <= cutoff) {
            records.remove(i);
            continue;
        } else if (r.startTime < cutoff) {
            r.startTime = cutoff;
            // Only a record cut just now is dropped for being this short: 4000 to 10800 would
            // leave 800 ms. A brief one that began after the cutoff stays.
            if (r.endTime - cutoff <= 1000) {
                records.remove(i);
                continue;
            }
        }
        ++i;
    }
}

void ShortdocLogger::purgeExpired()
{
    // Without a recording start there is nothing to measure the window from.
    if (shortdocStartTime <= 0)
        return;
    const qint64 window = windowMs();
    const qint64 now = nowMs();
    // The start only moves forward: with a window of 1800000 and 1900000 ms elapsed, it advances
    // by 100000. Within the window the records are left untouched.
    if (now - shortdocStartTime > window) {
        shortdocStartTime = now - window;
        trim();
    }
}

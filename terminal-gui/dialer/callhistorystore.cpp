/*
 * Keeps finished calls as a list, newest first, and mirrors it to an INI file with one numbered
 * group for each record. The constructor loads the file; addRecord cleans the addresses, merges or
 * prepends the record, trims the list to the limit and saves the whole file again. The other
 * changes to the list, clear and keepLatestPerDisplay, touch memory alone until save is called.
 * Group number and list index are the same thing, so group 0 holds the newest call.
 */
#include "dialer/callhistorystore.h"

#include "core/statustexts.h"

#include <QRegularExpression>
#include <QSettings>

bool isIncomingCallResult(uint status)
{
    return status == 1 || status == 2 || status == 3 || status == 9;
}

QString callStatusKey(uint status, uint indirect)
{
    // For status 4 with indirect set, the key is callResultName(4, true) followed by
    // "/callstatus_outgoing_indirect". Codes outside the incoming set, 0 included, count as
    // outgoing.
    return QStringLiteral("%1/callstatus_%2%3")
        .arg(callResultName(int(status), true),
             isIncomingCallResult(status) ? QStringLiteral("incoming") : QStringLiteral("outgoing"),
             indirect ? QStringLiteral("_indirect") : QString());
}

namespace {

// Only the default SIP port is cut; other ports belong to the address.
QString withoutDefaultPort(const QString& address)
{
    // Anchored at the end: "host:5060" becomes "host", while "host:5070" and "host:50600" stay
    // whole.
    static const QRegularExpression port(QStringLiteral("(\\:\\d{1,5})$"));
    const QRegularExpressionMatch m = port.match(address);
    if (m.hasMatch() && m.captured(1) == QLatin1String(":5060"))
        return address.left(m.capturedStart(1));
    return address;
}

} // namespace

CallHistoryStore::CallHistoryStore(const QString& fileName, int limit) : fileName(fileName), limit(limit)
{
    load();
}

void CallHistoryStore::load()
{
    // Emptied first, so loading again replaces the list instead of doubling it.
    records.clear();
    QSettings file(fileName, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    // Groups are read in number order; one without "time" is skipped, not the end of the file,
    // because the next save would otherwise drop every record after it.
    QList<int> groups;
    for (const QString& g : file.childGroups()) {
        bool ok = false;
        const int n = g.toInt(&ok);
        if (ok && n >= 0)
            groups << n;
    }
    // Sorted as numbers because as text "10" comes before "2", which would break the newest-first
    // order.
    std::sort(groups.begin(), groups.end());
    for (int n : qAsConst(groups)) {
        file.beginGroup(QString::number(n));
        if (file.contains(QStringLiteral("time"))) {
            CallHistoryRecord r;
            r.time = file.value(QStringLiteral("time")).toDateTime();
            r.status = file.value(QStringLiteral("status"), 0).toUInt();
            // A group without this key is read as an indirect call, unlike a fresh
            // CallHistoryRecord, where the field starts at 0.
            r.indirect = file.value(QStringLiteral("i"), 1).toUInt();
            r.simplex = file.value(QStringLiteral("s"), 0).toUInt();
            r.caller = file.value(QStringLiteral("caller")).toString();
            r.called = file.value(QStringLiteral("called")).toString();
            r.display = file.value(QStringLiteral("display"), r.called).toString();
            r.clrp = file.value(QStringLiteral("clrp")).toString();
            r.cldp = file.value(QStringLiteral("cldp")).toString();
            records << r;
        }
        file.endGroup();
    }
}

void CallHistoryStore::save() const
{
    QSettings file(fileName, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    // Drops the groups of a longer earlier list; after shrinking from 200 records to 5, groups 5
    // to 199 would otherwise come back on the next load.
    file.clear();
    auto text = [&file](const char* key, const QString& value) {
        // Empty texts are not written. On loading, a missing key reads as empty, except display,
        // which falls back to called.
        if (!value.isEmpty())
            file.setValue(QLatin1String(key), value);
    };
    for (int n = 0; n < records.size(); ++n) {
        const CallHistoryRecord& r = records.at(n);
        file.beginGroup(QString::number(n));
        file.setValue(QStringLiteral("time"), r.time);
        file.setValue(QStringLiteral("status"), r.status);
        file.setValue(QStringLiteral("i"), r.indirect);
        file.setValue(QStringLiteral("s"), r.simplex);
        text("caller", r.caller);
        text("called", r.called);
        text("display", r.display);
        text("clrp", r.clrp);
        text("cldp", r.cldp);
        file.endGroup();
    }
    file.sync();
}

bool CallHistoryStore::addRecord(uint status, const QString& caller, const QString& called, const QString& display,
                                 bool merge, bool mergeWithinWindow, uint indirect, uint simplex, const QString& clrp,
                                 const QString& cldp, const QDateTime& time)
{
    CallHistoryRecord r;
    // A call is listed at the moment it began, not when its record is made at its end: the
    // operator looks a call up by when it came.
    r.time = time.isValid() ? time : QDateTime::currentDateTime();
    r.status = status;
    r.indirect = indirect & 0xFF;
    r.simplex = simplex & 0xFF;
    r.caller = withoutDefaultPort(caller);
    r.called = withoutDefaultPort(called);
    // The fallback takes the caller as passed in, so a default port cut from r.caller stays in the
    // shown text.
    r.display = display.isEmpty() ? caller : display;
    if (r.display.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive))
        r.display.remove(0, 4);
    r.clrp = clrp;
    r.cldp = cldp;

    bool inserted = true;
    if (!records.isEmpty() && merge) {
        CallHistoryRecord& newest = records.first();
        const bool repeat = newest.display == r.display && newest.status == r.status && newest.caller == r.caller &&
                            newest.called == r.called;
        // With the window on, a repeat 300 ms after the newest record merges and one after 800 ms
        // becomes a record of its own; without it, the time does not matter.
        if (repeat && (!mergeWithinWindow || newest.time.msecsTo(r.time) <= 500)) {
            newest.time = r.time;
            inserted = false;
        }
    }
    if (inserted)
        records.prepend(r);
    while (records.size() > limit)
        records.removeLast();
    save();
    return inserted;
}

CallHistoryRecord CallHistoryStore::lastIndirectOutgoing() const
{
    // The first match is the latest call because the list runs newest first. With no match, the
    // returned record has status 0, which callers can test for.
    for (const CallHistoryRecord& r : records)
        if (r.indirect && (r.status == 4 || r.status == 5 || r.status == 6))
            return r;
    return CallHistoryRecord();
}

void CallHistoryStore::keepLatestPerDisplay()
{
    QList<CallHistoryRecord> kept;
    // Walks from oldest to newest, so a later call displaces an earlier one with the same display
    // text. With A3, B2, A1 the kept list grows as A1, then B2 A1, then A3 B2.
    for (int i = records.size() - 1; i >= 0; --i) {
        const CallHistoryRecord& r = records.at(i);
        for (int k = 0; k < kept.size(); ++k)
            if (kept.at(k).display == r.display) {
                kept.removeAt(k);
                break;
            }
        kept.prepend(r);
    }
    records = kept;
}

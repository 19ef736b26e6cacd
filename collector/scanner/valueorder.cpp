#include "valueorder.h"

#include <chrono>

#include <QRegularExpression>
#include <QStringList>

const QString CValueOrder::NullValue = QStringLiteral("\x01null");

qint64 CValueOrder::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// A run of decimal digits as a number, -1 when it is none or larger than the limit.
qint64 BoundedNumber(const QString& digits, qint64 limit)
{
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    return ok && n <= qulonglong(limit) ? qint64(n) : -1;
}

} // namespace

qint64 CValueOrder::ParseUptime(const QString& text)
{
    const qint64 most = UptimeWrap - 1;
    static const QRegularExpression ticks(QStringLiteral("\\((\\d+)\\)"));
    const QRegularExpressionMatch inBrackets = ticks.match(text);
    if (inBrackets.hasMatch())
        return BoundedNumber(inBrackets.captured(1), most);
    const QString t = text.trimmed();
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    if (number.match(t).hasMatch())
        return BoundedNumber(t, most);
    // [days:]hours:minutes:seconds.hundredths; every field within what TimeTicks holds, so that
    // the sum stays far inside 64 bits.
    static const QRegularExpression clock(QStringLiteral("^(?:(\\d+):)?(\\d+):(\\d+):(\\d+)(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = clock.match(t);
    if (!m.hasMatch())
        return -1;
    const qint64 days = m.captured(1).isEmpty() ? 0 : BoundedNumber(m.captured(1), most / 8640000);
    const qint64 hours = BoundedNumber(m.captured(2), most / 360000);
    const qint64 minutes = BoundedNumber(m.captured(3), most / 6000);
    const qint64 seconds = BoundedNumber(m.captured(4), most / 100);
    if (days < 0 || hours < 0 || minutes < 0 || seconds < 0)
        return -1;
    QString fraction = m.captured(5);
    if (fraction.size() == 1)
        fraction += QLatin1Char('0');
    const qint64 total = (((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 100 + fraction.toLongLong();
    return total <= most ? total : -1;
}

CValueOrder::Sequence CValueOrder::ParseSequence(const QString& text)
{
    Sequence s;
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon > 16)
        return s;
    bool runOk = false;
    bool numberOk = false;
    s.run = text.leftRef(colon).toULongLong(&runOk, 16);
    s.number = text.midRef(colon + 1).toULongLong(&numberOk, 10);
    s.known = runOk && numberOk && !text.midRef(colon + 1).startsWith(QLatin1Char('-'))
              && !text.midRef(colon + 1).startsWith(QLatin1Char('+'));
    return s;
}

void CValueOrder::StoreTrap(Entry& e, const QString& value, qint64 nowUs)
{
    e.recalc = true;
    e.origin = Trapped;
    e.value = value;
    e.trapReceivedUs = nowUs;
}

bool CValueOrder::OlderUptime(qint64 refUptime, qint64 refSeenUs, qint64 uptime, qint64 nowUs) const
{
    if (uptime < 0 || refUptime < 0)
        return false;
    // A trap that came longer after the other than any trap can be late was sent after it.
    const qint64 sinceUs = qMax<qint64>(0, nowUs - refSeenUs);
    if (sinceUs > m_maxTrapDelayUs)
        return false;
    // The difference across the wrap: within half the counter either way.
    qint64 ahead = (uptime - refUptime) % UptimeWrap;
    if (ahead < 0)
        ahead += UptimeWrap;
    if (ahead >= UptimeWrap / 2)
        ahead -= UptimeWrap;
    if (ahead >= 0)
        return false;
    // Where the sender's clock stands now, by the other trap, less this trap's uptime: a trap
    // cannot be later than that, else the sender has restarted.
    const qint64 behindUs = -ahead * 10000 + sinceUs;
    return behindUs <= m_maxTrapDelayUs;
}

bool CValueOrder::OlderRun(const Entry& e, quint64 run, qint64 uptime, qint64 nowUs) const
{
    // Runs are random numbers: only what was seen of them orders them. A trap of an older run
    // was sent before the newest run's first trap, so it comes within the trap delay of it.
    if (nowUs - e.runFirstSeenUs > m_maxTrapDelayUs)
        return false;
    if (e.earlierRuns.contains(run))
        return true;
    // A run not seen before: a restart, unless the sender's uptime (its host's clock, which
    // goes on across the agent's restarts) puts it before the newest run began.
    return OlderUptime(e.runFirstUptime, e.runFirstSeenUs, uptime, nowUs);
}

bool CValueOrder::OlderTrap(const Entry& e, const QString& source, qint64 uptime, qint64 nowUs,
                            const Sequence& sequence) const
{
    if (!e.trapSeen || e.trapSource != source)
        return false;
    if (sequence.known && e.runKnown) {
        if (sequence.run == e.run)
            return sequence.number <= e.runNumber;
        return OlderRun(e, sequence.run, uptime, nowUs);
    }
    return OlderUptime(e.trapUptime, e.trapSeenUs, uptime, nowUs);
}

void CValueOrder::NoteRun(Entry& e, const Sequence& sequence, qint64 uptime, qint64 nowUs, bool older)
{
    if (e.runKnown && sequence.run == e.run) {
        if (!older)
            e.runNumber = sequence.number;
        return;
    }
    if (older) {
        if (!e.earlierRuns.contains(sequence.run))
            e.earlierRuns.append(sequence.run);
    } else {
        // A restart: the run it ended is older now.
        e.earlierRuns.removeAll(sequence.run);
        if (e.runKnown)
            e.earlierRuns.append(e.run);
        e.runKnown = true;
        e.run = sequence.run;
        e.runNumber = sequence.number;
        e.runFirstUptime = uptime;
        e.runFirstSeenUs = nowUs;
    }
    // Older runs than these come later than any trap can be late.
    if (e.earlierRuns.size() > MaxEarlierRuns)
        e.earlierRuns.remove(0, e.earlierRuns.size() - MaxEarlierRuns);
}

CValueOrder::Verdict CValueOrder::Trap(int paramId, const QString& value, const QString& source, qint64 uptime,
                                       qint64 nowUs, const Sequence& sequence)
{
    Entry& e = m_entries[paramId];
    if (e.trapSeen && e.trapSource != source) {
        // Another sender: its runs say nothing of this one's.
        e.runKnown = false;
        e.earlierRuns.clear();
    }
    const bool older = OlderTrap(e, source, uptime, nowUs, sequence);
    if (sequence.known)
        NoteRun(e, sequence, uptime, nowUs, older);
    if (older)
        return Stale;
    e.trapSeen = true;
    e.trapSource = source;
    e.trapUptime = uptime;
    e.trapSeenUs = nowUs;
    if (e.origin == Polled && value != e.value && e.value != NullValue && nowUs - e.pollRequestUs < m_maxTrapDelayUs) {
        if (e.confirming && nowUs - e.confirmSinceUs < ConfirmLimitUs) {
            e.waiting = true;
            e.waitingValue = value;
            return Waiting;
        }
        e.confirming = true;
        e.confirmSinceUs = nowUs;
        return Confirm;
    }
    StoreTrap(e, value, nowUs);
    return Apply;
}

void CValueOrder::ConfirmUnavailable(int paramId, const QString& value, qint64 nowUs)
{
    Entry& e = m_entries[paramId];
    e.confirming = false;
    e.waiting = false;
    StoreTrap(e, value, nowUs);
}

CValueOrder::Verdict CValueOrder::Poll(int paramId, const QString& value, qint64 requestUs, qint64 nowUs)
{
    Entry& e = m_entries[paramId];
    Verdict verdict = Apply;
    if (e.confirming) {
        // Only an answer to a request made after the trap arrived tells what is true now.
        if (requestUs < e.confirmSinceUs && nowUs - e.confirmSinceUs < ConfirmLimitUs)
            return Stale;
        // A trap that agreed with the stored value came while the poll was on its way: the
        // answer may be older than it, so a poll made now decides.
        if (e.origin == Trapped && requestUs < e.trapReceivedUs && value != e.value)
            return Racing;
        e.confirming = false;
        if (e.waiting && e.waitingValue != value) {
            e.confirming = true;
            e.confirmSinceUs = nowUs;
            verdict = ApplyAndConfirm;
        }
        e.waiting = false;
    } else if (e.origin == Trapped && requestUs < e.trapReceivedUs && value != e.value) {
        return Racing;
    } else if (e.origin == Polled && requestUs < e.pollRequestUs) {
        return Stale;
    }
    e.origin = Polled;
    e.value = value;
    e.pollRequestUs = requestUs;
    return verdict;
}

bool CValueOrder::TakeRecalc(int paramId)
{
    auto it = m_entries.find(paramId);
    if (it == m_entries.end() || !it->recalc)
        return false;
    it->recalc = false;
    return true;
}

bool CValueOrder::Confirming(int paramId) const
{
    const auto it = m_entries.constFind(paramId);
    return it != m_entries.constEnd() && it->confirming;
}

#include "valueorder.h"

#include <chrono>

#include <QRegularExpression>
#include <QStringList>

const QString CValueOrder::NullValue = QStringLiteral("\x01null");

qint64 CValueOrder::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

qint64 CValueOrder::ParseUptime(const QString& text)
{
    static const QRegularExpression ticks(QStringLiteral("\\((\\d+)\\)"));
    const QRegularExpressionMatch inBrackets = ticks.match(text);
    if (inBrackets.hasMatch())
        return inBrackets.captured(1).toLongLong();
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 plain = t.toLongLong(&ok);
    if (ok)
        return plain >= 0 ? plain : -1;
    // [days:]hours:minutes:seconds.hundredths
    static const QRegularExpression clock(QStringLiteral("^(?:(\\d+):)?(\\d+):(\\d+):(\\d+)(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = clock.match(t);
    if (!m.hasMatch())
        return -1;
    const qint64 days = m.captured(1).toLongLong();
    const qint64 seconds = ((days * 24 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 60
        + m.captured(4).toLongLong();
    QString fraction = m.captured(5);
    if (fraction.size() == 1)
        fraction += QLatin1Char('0');
    return seconds * 100 + fraction.toLongLong();
}

void CValueOrder::StoreTrap(Entry& e, const QString& value, qint64 nowUs)
{
    e.recalc = true;
    e.origin = Trapped;
    e.value = value;
    e.trapReceivedUs = nowUs;
}

CValueOrder::Verdict CValueOrder::Trap(int paramId, const QString& value, const QString& source, qint64 uptime,
                                       qint64 nowUs)
{
    Entry& e = m_entries[paramId];
    if (uptime >= 0 && e.trapUptime >= 0 && e.trapSource == source) {
        const qint64 back = e.trapUptime - uptime;
        if (back > 0 && back < RestartWindowCs && nowUs - e.trapSeenUs < RestartWindowCs * 10000)
            return Stale;
    }
    if (uptime >= 0) {
        e.trapSource = source;
        e.trapUptime = uptime;
        e.trapSeenUs = nowUs;
    }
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

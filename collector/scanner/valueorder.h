#pragma once

#include <QHash>
#include <QString>
#include <QVector>

// The sender's order of a trap: a run of its sender (new at each start) and the trap's number
// in that run.
struct TrapSequence
{
    bool known = false;
    quint64 run = 0;
    quint64 number = 0;
};

// Which of two values of one variable is the newer one: the scanner stores a value only when it
// is newer than the one it stored before, whichever way either came.
// - Polls are dated by the moment their request was made, on the collector's clock: the answer
//   holds what the device had at some moment after that.
// - Traps of one sender are ordered by the sender's own sequence where they carry one (the
//   system's agents number their traps), else by its uptime (sysUpTime.0, hundredths of a
//   second, wrapping at 2^32): a trap daemon may hand them on late and out of order.
// - The two clocks cannot be compared. A trap that contradicts a value polled shortly before it
//   arrived is therefore not stored: the variable is polled again, and that answer, made after
//   the trap arrived, decides. A poll made before a stored trap arrived that contradicts it is
//   polled again as well, also when it is the confirming one.
class CValueOrder
{
public:
    enum Verdict {
        Apply,   // newer than what is stored: store it
        Stale,   // older than what is stored: dropped
        Racing,  // a poll that may be older than the trap stored since: dropped, poll again
        Confirm, // a trap that contradicts a polled value: poll again, the answer decides
        Waiting, // a trap while such a poll is on its way: the poll decides
        ApplyAndConfirm // a confirming poll's answer: store it, and poll again, since a trap
                        // that came while it was on its way says otherwise
    };

    using Sequence = TrapSequence;
    // The agents' sequence value, "<run in hex>:<number>"; an unknown sequence for anything else.
    static Sequence ParseSequence(const QString& text);
    // sysUpTime counts hundredths of a second in 32 bits and starts again at 0.
    static constexpr qint64 UptimeWrap = qint64(1) << 32;
    // Moments are in microseconds of a monotonic clock: a request made in the millisecond after
    // a trap arrived is still told apart from one made before it.
    // A confirming poll that has not been answered by then no longer holds other answers back.
    static constexpr qint64 ConfirmLimitUs = 60000000;
    // How late a trap daemon may hand a trap on: a poll made longer before a trap arrived is
    // older than the trap, and a poll that brought no value tells nothing.
    static constexpr qint64 DefaultMaxTrapDelayUs = 60000000;
    void SetMaxTrapDelay(qint64 us) { m_maxTrapDelayUs = us; }
    // The value of a poll that brought none (time-out, error, no such object).
    static const QString NullValue;

    // The monotonic clock of request and receipt moments (QElapsedTimer's), in microseconds.
    static qint64 NowUs();
    // Hundredths of a second from a sysUpTime text: "(123)", "0:0:01:23.45", "1:02:03.04" or a
    // plain number; -1 for anything else, and for more than a TimeTicks value holds.
    static qint64 ParseUptime(const QString& text);

    // A trap's value, received at nowUs from source with the sender's uptime (-1: unknown) and
    // sequence. Of one sender's traps an older one is Stale: by the sequence when both carry
    // one; else by the uptime, where a smaller uptime is taken for a restart once it lies
    // further below the last trap's uptime plus the time since that trap than any trap can be
    // late (the maximum trap delay). Equal uptimes without a sequence keep the arrival order.
    // A trap of another run than the sender's newest is older only while that run's first
    // trap came less than the maximum trap delay ago (a trap sent before it cannot come
    // later): when its run was seen before, or when its uptime places it before that first
    // trap by the rule above; otherwise it is a restart.
    Verdict Trap(int paramId, const QString& value, const QString& source, qint64 uptime, qint64 nowUs,
                 const Sequence& sequence = Sequence());
    // No confirming poll could be made (the variable is not polled): the trap's value is stored.
    void ConfirmUnavailable(int paramId, const QString& value, qint64 nowUs);
    // The confirming poll asked for by ApplyAndConfirm could not be made: none is awaited.
    void CancelConfirm(int paramId) { m_entries[paramId].confirming = false; }
    // A polled value (NullValue for none) of a request made at requestUs.
    Verdict Poll(int paramId, const QString& value, qint64 requestUs, qint64 nowUs);
    // After a poll was stored: true once when a trap had been stored before it, so that the
    // element is evaluated again even when the poll changes nothing.
    bool TakeRecalc(int paramId);
    bool Confirming(int paramId) const;
    void Clear() { m_entries.clear(); }
    int Size() const { return m_entries.size(); }

private:
    enum Origin { None, Polled, Trapped };
    // Older runs remembered for each variable: a sender restarted more often within the trap
    // delay is not ordered by its runs beyond them, only by its uptime.
    static constexpr int MaxEarlierRuns = 8;
    struct Entry
    {
        Origin origin = None;
        QString value;            // what was stored last
        qint64 pollRequestUs = 0; // request moment of the poll stored last
        qint64 trapReceivedUs = 0; // receipt of the trap stored last
        // The newest trap seen of this variable (stored or not), to order the next one.
        bool trapSeen = false;
        QString trapSource;
        qint64 trapUptime = -1;
        qint64 trapSeenUs = 0;
        // The sender's newest run, its newest number, and its first trap's uptime and receipt.
        bool runKnown = false;
        quint64 run = 0;
        quint64 runNumber = 0;
        qint64 runFirstUptime = -1;
        qint64 runFirstSeenUs = 0;
        // Runs of that sender known to be older: their late traps are older.
        QVector<quint64> earlierRuns;
        bool confirming = false;
        qint64 confirmSinceUs = 0;
        // The last trap that came while the confirming poll was on its way.
        bool waiting = false;
        QString waitingValue;
        bool recalc = false;
    };
    void StoreTrap(Entry& e, const QString& value, qint64 nowUs);
    bool OlderTrap(const Entry& e, const QString& source, qint64 uptime, qint64 nowUs, const Sequence& sequence) const;
    bool OlderRun(const Entry& e, quint64 run, qint64 uptime, qint64 nowUs) const;
    // True when a trap of this uptime, received at nowUs, was sent before the one of refUptime
    // received at refSeenUs.
    bool OlderUptime(qint64 refUptime, qint64 refSeenUs, qint64 uptime, qint64 nowUs) const;
    static void NoteRun(Entry& e, const Sequence& sequence, qint64 uptime, qint64 nowUs, bool older);

    QHash<int, Entry> m_entries;
    qint64 m_maxTrapDelayUs = DefaultMaxTrapDelayUs;
};

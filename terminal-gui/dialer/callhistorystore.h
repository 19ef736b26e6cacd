#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One finished call of the dialer's history.
struct CallHistoryRecord
{
    QDateTime time;
    uint status = 0; // call result code; 1, 2, 3 and 9 are incoming
    uint indirect = 0;
    uint simplex = 0;
    QString caller;
    QString called;
    QString display;
    QString clrp;
    QString cldp;
};

// True for the result codes of incoming calls.
bool isIncomingCallResult(uint status);
// "<result>/callstatus_<incoming|outgoing>[_indirect]", the icon and filter key of a record.
QString callStatusKey(uint status, uint indirect);

// The call history over an INI file, newest first, trimmed to a limit when calls are added.
class CallHistoryStore
{
public:
    CallHistoryStore(const QString& fileName, int limit);

    void load();
    void save() const;
    void clear() { records.clear(); }
    // True when a new record went to the front, false when a repeat was merged into the newest.
    // The record is stamped with time when it is valid (the call's start), else with now.
    bool addRecord(uint status, const QString& caller, const QString& called, const QString& display, bool merge,
                   bool mergeWithinWindow, uint indirect, uint simplex, const QString& clrp, const QString& cldp,
                   const QDateTime& time = QDateTime());
    CallHistoryRecord lastIndirectOutgoing() const;
    void keepLatestPerDisplay();

    QString fileName;
    int limit;
    QList<CallHistoryRecord> records;
};

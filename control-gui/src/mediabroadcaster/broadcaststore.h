#pragma once

#include <QList>
#include <QString>

// One stored broadcast of "broadcasts.info" (groups B1..Bn).
struct BroadcastSettings
{
    QString title;
    QString caller;   // local address, "localip:port"
    QString called;   // multicast address, "mcastip:port"
    QString playlist;
    int repeat = 0;   // 0 endless, 1 once, -1 one file
    int volume = -1;  // slider position 0..100; -1 when not stored
};

// The gain of a volume slider position, one decimal, computed as the mixer has always had it.
float broadcastGain(int volume);
// "+0.0", "-2.0", "+4.0".
QString broadcastGainText(float gain);
// An address field of a broadcast: AddressList joins the two with ",", so neither may hold one.
bool isValidBroadcastAddress(const QString& address);

// The progress bar's text format for a file of length ms played up to value ms: "%1 / %2  %p%"
// with the played time padded to 10 characters; empty once the file has played to its end.
QString broadcastProgressFormat(qint64 value, qint64 length);

// Where a broadcast goes when its current file has played to its end.
struct BroadcastAdvance
{
    int entry = 0;     // the new active entry (-1 after a playlist played once)
    bool stop = false; // the broadcast ends instead of opening the entry
    bool keep = false; // the active entry stays as it is (one file)
};
// active: the active entry, repeat: 0 endless, 1 playlist once, -1 one file; count: entries.
BroadcastAdvance nextBroadcastEntry(int active, int repeat, int count);

QList<BroadcastSettings> readBroadcasts(const QString& storageDir);
// Rewrites the groups B1..Bn; groups of other names are kept as they are.
bool writeBroadcasts(const QString& storageDir, const QList<BroadcastSettings>& broadcasts);

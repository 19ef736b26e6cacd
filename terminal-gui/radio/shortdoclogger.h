#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class TerminalChannel;

// One conversation on the position's channels: a call, a radio reception or a transmission.
struct ShortdocRecord
{
    enum Flag : unsigned char {
        RadioTx = 0x01,
        Incoming = 0x02,
        Indirect = 0x04,
        RadioRx = 0x08,
        Simplex = 0x10,
        HalfDuplex = 0x20,
        Intrusion = 0x40,
        AlarmCall = 0x80,
    };
    qint64 startTime = -1; // ms since the epoch
    qint64 endTime = -1;   // -1 while the conversation lasts
    QString key;
    QString title;
    QString eventText;
    uchar direction = 0;
    uchar flags = 0;
};

// Start of the stretch the short documentation recording and its records cover (ms since the
// epoch, 0 before the first recording).
extern qint64 shortdocStartTime;

// The conversations of the short documentation window, oldest first; fed by the channel manager.
class ShortdocLogger : public QObject
{
    Q_OBJECT
public:
    explicit ShortdocLogger(QObject* parent = nullptr);

    void callStarted(TerminalChannel* channel, qint64 timeMs, bool rx);
    void callEnded(TerminalChannel* channel, qint64 timeMs, bool rx);
    // Cuts the records at shortdocStartTime.
    void trim();
    // Moves shortdocStartTime forward to now minus the documentation window, then trims.
    void purgeExpired();

    static TerminalChannel* recordKey(TerminalChannel* channel, bool rx, QString& key, uchar& direction);
    ShortdocRecord& appendRecord(TerminalChannel* channel, const QString& key, bool rx);

    // The documentation window: "LongDoc" when set, else 30 minutes.
    static qint64 windowMs();

    QVector<ShortdocRecord> records;
};

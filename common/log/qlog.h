#pragma once

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QFile;
class QUDPTransport;

namespace LogSubsystem {

// The log of every program: hourly files "Logs/yyyy_MM_dd/hh_<source>.log" under the
// program's directory (the day folders under ZEDI_LOG_DIR where it is set) and, with a target
// port other than 0, one UDP datagram per line.
// Used from the thread that created it only.
class QLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int HourCheckIntervalMs = 60000;
    // Days a day folder of logs is kept ("MAIN/LogKeepDays").
    static constexpr int DefaultKeepDays = 30;
    // Megabytes the log folder may take ("MAIN/LogKeepMB"): a flood of lines, each within its
    // bound and its site's rate, still wrote 0.5 GB a day.
    static constexpr int DefaultKeepMegabytes = 1024;
    // Bytes of UTF-8 text a line takes at most, the mark of a cut included.
    static constexpr int MaxLineBytes = 512;

    QLog(const QHostAddress& address, quint16 port, QObject* parent = nullptr);
    ~QLog() override;

    // One line; the UDP copy first, then the file when toFile is set. A text longer than
    // MaxLineBytes is cut here (file, UDP copy and debug output alike): the text comes whole,
    // prefixes and all, so that the one cut counts what it leaves out.
    void WriteMSG(const QString& text, const QString& source, bool toFile);

    // The text as one line: control characters (C0, DEL, C1, the Unicode line and paragraph
    // separators) written as "\n", "\r", "\t", "\xHH" or "\uHHHH", then, when longer than
    // MaxLineBytes bytes of UTF-8, cut (at a character or escape boundary) and ended with
    // "… [+N bytes]" for the N bytes left out, within MaxLineBytes in all; plain shorter texts
    // unchanged. A line it gave passes it again unchanged.
    static QString BoundedText(const QString& text);

    // Folder that holds the day folders ("<program dir>/Logs", or ZEDI_LOG_DIR).
    QString LogDirectory() const { return m_logDir; }

    // Day folders older than this many days are deleted at each change of the hour; 0 keeps all.
    void SetKeepDays(int days) { m_keepDays = days; }
    int KeepDays() const { return m_keepDays; }

    // The log files of the folder take at most this many bytes: before a line would pass it, the
    // oldest files are removed (the hour's open ones too, when they alone are too large) until
    // a tenth of the bound is free, and one line says so. 0 leaves the size unbounded.
    void SetKeepBytes(qint64 bytes) { m_keepBytes = qMax<qint64>(0, bytes); }
    qint64 KeepBytes() const { return m_keepBytes; }

    // Local port of the UDP copy's socket; 0 without a UDP copy.
    quint16 UdpLocalPort() const;

protected:
    void timerEvent(QTimerEvent* event) override;

    // The clock of the log; tests replace it to cross hour boundaries.
    virtual QDateTime CurrentDateTime() const;
    // Closes the files that belong to an hour other than the current one and, when the hour
    // changed, deletes the day folders older than the kept days.
    void CheckHour();
    void DeleteOldLogs(const QDateTime& now);
    // Makes room for a line of so many bytes within the folder's bound.
    void ReserveRoom(qint64 bytes, const QDateTime& now);
    void SetLogDirectory(const QString& dir) { m_logDir = dir; }

private:
    QFile* FileFor(const QString& source, const QDateTime& now);
    void WriteFileLine(QFile* file, const QString& text, const QDateTime& now);
    void CloseFile(QFile* file, const QString& lastLine);

    QHostAddress m_address;
    quint16 m_port = 0;
    QUDPTransport* m_udp = nullptr;
    QString m_logDir;
    QString m_programName;
    QHash<QString, QFile*> m_files;
    int m_timerId = 0;
    int m_keepDays = DefaultKeepDays;
    qint64 m_keepBytes = qint64(DefaultKeepMegabytes) * 1024 * 1024;
    // What the log files of the folder take, as last counted plus what was written since; -1
    // until counted.
    qint64 m_folderBytes = -1;
    QString m_lastHour; // "yyyy_MM_dd hh" of the last check
};

// The rule every log front applies: (LogLevel & 7) >= (level & 7).
inline bool LogLevelPasses(int logLevel, int level) { return (logLevel & 7) >= (level & 7); }
// Bit 3 of "MAIN/LogLevel" switches file logging on.
inline bool LogToFile(int logLevel) { return (logLevel & 8) != 0; }

// Splits "MAIN/LogAddress": only a colon at index 7 or later splits host and port;
// otherwise the whole text is the host and the port is 0 (no UDP copy).
void ParseLogAddress(const QString& text, QHostAddress& address, quint16& port);

} // namespace LogSubsystem

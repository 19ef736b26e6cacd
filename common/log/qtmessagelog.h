#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace LogSubsystem {

// Qt's own messages (qDebug, qInfo, qWarning, qCritical, qFatal) bounded as log lines are: at
// most ten a second from each place in the code (the rest counted: "N similar lines left out,
// the last: ..."), of every thread from the handler's installation on. Each message that passes
// goes to the handler installed before (Qt's own writes standard error; a test's keeps catching
// them) escaped and cut (QLog::BoundedText), and, while a program's log front is attached, whole
// to the front, whose log cuts the line once with the front's prefix in front. Messages of other
// threads reach the front through its thread's event loop.
namespace QtMessageLog {

// Qt message types as log levels: critical and fatal 0, warning 1, info 3, debug 5.
int LevelOf(int qtMsgType);

// Installs the handler (again, when another has taken its place since) and its bound; at the
// top of main, on the main thread.
void Install();

// How many messages of one place pass in an interval (ten a second unless set).
void SetRate(int linesPerInterval, qint64 intervalMs);

// The log front: lines go to sink on owner's thread until owner goes or Detach is called. The
// text is whole and may hold control characters: the sink hands it to a log, which bounds it.
using Sink = std::function<void(int level, const QString& text)>;
void Attach(QObject* owner, Sink sink);
void Detach(QObject* owner);

// Set while a log writes its own copy of a line to Qt's debug output: that copy is already
// bounded and passes as it is, not back into the log.
class EchoScope
{
public:
    EchoScope();
    ~EchoScope();
    EchoScope(const EchoScope&) = delete;
    EchoScope& operator=(const EchoScope&) = delete;
    // True inside such a scope, or while a Qt message is handed to the front (whose log then
    // leaves out its own copy: the handler has printed the message already).
    static bool Active();

private:
    bool m_was;
};

} // namespace QtMessageLog
} // namespace LogSubsystem

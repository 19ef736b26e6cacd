#include "log/qtmessagelog.h"

#include "log/logrepeatlimiter.h"
#include "log/qlog.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimerEvent>

namespace LogSubsystem {
namespace QtMessageLog {

namespace {

// Sites are told apart by file and line where Qt passes them (debug builds, and the release
// builds of this project), else by category and type.
constexpr int MaxSiteNames = LogRepeatLimiter::MaxKeys;

class QtLimiter;

// Kept to the end of the process: Qt may still print while static objects are destroyed.
struct State {
    QMutex mutex;
    QtMessageHandler previous = nullptr;
    QPointer<QObject> owner;
    Sink sink;
    QtLimiter* limiter = nullptr;
    int linesPerInterval = LogRepeatLimiter::DefaultLinesPerInterval;
    qint64 intervalMs = LogRepeatLimiter::DefaultIntervalMs;
    // Made once: after the application's end messages pass unbounded (Qt may print while
    // static objects are destroyed).
    bool limiterDropped = false;
    // The thread that installed the handler: the main thread, before the application exists.
    QThread* installThread = nullptr;
    // Stable names for the limiter's keys (it tells sites apart by the address of their name).
    QHash<QByteArray, QByteArray> siteNames;
};

State& S()
{
    static State* const state = new State;
    return *state;
}

thread_local bool t_inHandler = false;
thread_local bool t_echo = false;
// The context of the message being handed on, for the handler before ours.
thread_local const QMessageLogContext* t_context = nullptr;
thread_local QtMsgType t_type = QtDebugMsg;

struct InHandler {
    bool was = t_inHandler;
    InHandler() { t_inHandler = true; }
    ~InHandler() { t_inHandler = was; }
};

QtMsgType TypeOf(int level)
{
    switch (level) {
    case 0:
        return QtCriticalMsg;
    case 1:
        return QtWarningMsg;
    case 3:
        return QtInfoMsg;
    default:
        return QtDebugMsg;
    }
}

void CallPrevious(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (S().previous)
        S().previous(type, context, text);
}

void ToFront(int level, const QString& text)
{
    if (!S().owner || !S().sink)
        return;
    if (QThread::currentThread() == S().owner->thread()) {
        // The handler has printed the line: the log leaves out its own copy.
        EchoScope echo;
        S().sink(level, text);
        return;
    }
    QObject* owner = S().owner.data();
    QMetaObject::invokeMethod(
        owner,
        [owner, level, text] {
            Sink sink;
            {
                QMutexLocker lock(&S().mutex);
                if (S().owner.data() != owner)
                    return;
                sink = S().sink;
            }
            InHandler inHandler;
            EchoScope echo;
            if (sink)
                sink(level, text);
        },
        Qt::QueuedConnection);
}

// Called under S().mutex: the handler before ours gets the line cut, the front the whole text,
// which its log cuts once with its own prefix in front: a second cut would replace the count of
// the first.
void Deliver(int level, const QString& text)
{
    static const QMessageLogContext noContext;
    const QMessageLogContext& context = t_context ? *t_context : noContext;
    CallPrevious(t_context ? t_type : TypeOf(level), context, QLog::BoundedText(text));
    ToFront(level, text);
}

class QtLimiter : public LogRepeatLimiter
{
public:
    QtLimiter() : LogRepeatLimiter([](int level, const QString& text) { Deliver(level, text); }) {}

protected:
    void timerEvent(QTimerEvent* event) override
    {
        QMutexLocker lock(&S().mutex);
        InHandler inHandler;
        t_context = nullptr;
        LogRepeatLimiter::timerEvent(event);
    }
    void ArmTimer() override
    {
        if (QThread::currentThread() == thread()) {
            LogRepeatLimiter::ArmTimer();
            return;
        }
        // Written to from another thread: the timer starts on the limiter's own.
        QMetaObject::invokeMethod(
            this,
            [this] {
                QMutexLocker lock(&S().mutex);
                InHandler inHandler;
                LogRepeatLimiter::ArmTimer();
            },
            Qt::QueuedConnection);
    }
};

const char* SiteName(QtMsgType type, const QMessageLogContext& context)
{
    const QByteArray key = context.file && context.line > 0
        ? QByteArray(context.file) + ':' + QByteArray::number(context.line)
        : QByteArray(context.category ? context.category : "default") + ':' + QByteArray::number(int(type));
    auto it = S().siteNames.constFind(key);
    if (it == S().siteNames.constEnd()) {
        if (S().siteNames.size() >= MaxSiteNames)
            return "qt:*";
        it = S().siteNames.insert(key, key);
    }
    return it.value().constData();
}

void DropLimiter()
{
    QMutexLocker lock(&S().mutex);
    InHandler inHandler;
    t_context = nullptr;
    // Its destructor writes the counts still held.
    delete S().limiter;
    S().limiter = nullptr;
    S().limiterDropped = true;
}

// Called under S().mutex, from any thread: the bound exists from the handler's installation
// on, so that no thread's messages pass before it. It lives on the application's thread (the
// main thread: Install is called there before the application exists).
void MakeLimiter()
{
    if (S().limiter || S().limiterDropped)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app && QThread::currentThread() != S().installThread)
        return;
    auto* limiter = new QtLimiter;
    limiter->SetRate(S().linesPerInterval, S().intervalMs);
    if (app && limiter->thread() != app->thread())
        limiter->moveToThread(app->thread());
    S().limiter = limiter;
    qAddPostRoutine(DropLimiter);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_echo) {
        // A log's own copy of its line, bounded already.
        CallPrevious(type, context, message);
        return;
    }
    if (t_inHandler) {
        CallPrevious(type, context, QLog::BoundedText(message));
        return;
    }
    QMutexLocker lock(&S().mutex);
    InHandler inHandler;
    const QMessageLogContext* const outerContext = t_context;
    const QtMsgType outerType = t_type;
    t_context = &context;
    t_type = type;
    MakeLimiter();
    const int level = LevelOf(type);
    if (type == QtFatalMsg || !S().limiter)
        Deliver(level, message);
    else
        S().limiter->Write(SiteName(type, context), level, message);
    t_context = outerContext;
    t_type = outerType;
}

} // namespace

int LevelOf(int qtMsgType)
{
    switch (qtMsgType) {
    case QtCriticalMsg:
    case QtFatalMsg:
        return 0;
    case QtWarningMsg:
        return 1;
    case QtInfoMsg:
        return 3;
    default:
        return 5;
    }
}

void Install()
{
    QMutexLocker lock(&S().mutex);
    const QtMessageHandler old = qInstallMessageHandler(&Handle);
    if (old != &Handle)
        S().previous = old;
    S().installThread = QThread::currentThread();
    MakeLimiter();
}

void SetRate(int linesPerInterval, qint64 intervalMs)
{
    QMutexLocker lock(&S().mutex);
    S().linesPerInterval = linesPerInterval;
    S().intervalMs = intervalMs;
    if (S().limiter)
        S().limiter->SetRate(linesPerInterval, intervalMs);
}

void Attach(QObject* owner, Sink sink)
{
    QMutexLocker lock(&S().mutex);
    S().owner = owner;
    S().sink = owner ? std::move(sink) : Sink();
}

void Detach(QObject* owner)
{
    QMutexLocker lock(&S().mutex);
    if (S().owner.data() != owner && S().owner)
        return;
    S().owner = nullptr;
    S().sink = Sink();
}

EchoScope::EchoScope() : m_was(t_echo)
{
    t_echo = true;
}

EchoScope::~EchoScope()
{
    t_echo = m_was;
}

bool EchoScope::Active()
{
    return t_echo;
}

} // namespace QtMessageLog
} // namespace LogSubsystem

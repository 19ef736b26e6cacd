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

QMutex g_mutex;
QtMessageHandler g_previous = nullptr;
QPointer<QObject> g_owner;
Sink g_sink;
class QtLimiter;
QtLimiter* g_limiter = nullptr;
// Stable names for the limiter's keys (it tells sites apart by the address of their name).
QHash<QByteArray, QByteArray>* g_siteNames = nullptr;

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
    if (g_previous)
        g_previous(type, context, text);
}

void ToFront(int level, const QString& text)
{
    if (!g_owner || !g_sink)
        return;
    if (QThread::currentThread() == g_owner->thread()) {
        // The handler has printed the line: the log leaves out its own copy.
        EchoScope echo;
        g_sink(level, text);
        return;
    }
    QObject* owner = g_owner.data();
    QMetaObject::invokeMethod(
        owner,
        [owner, level, text] {
            Sink sink;
            {
                QMutexLocker lock(&g_mutex);
                if (g_owner.data() != owner)
                    return;
                sink = g_sink;
            }
            InHandler inHandler;
            EchoScope echo;
            if (sink)
                sink(level, text);
        },
        Qt::QueuedConnection);
}

// Called under g_mutex: the handler before ours, then the front.
void Deliver(int level, const QString& text)
{
    static const QMessageLogContext noContext;
    const QMessageLogContext& context = t_context ? *t_context : noContext;
    CallPrevious(t_context ? t_type : TypeOf(level), context, text);
    ToFront(level, text);
}

class QtLimiter : public LogRepeatLimiter
{
public:
    QtLimiter() : LogRepeatLimiter([](int level, const QString& text) { Deliver(level, text); }) {}

protected:
    void timerEvent(QTimerEvent* event) override
    {
        QMutexLocker lock(&g_mutex);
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
                QMutexLocker lock(&g_mutex);
                InHandler inHandler;
                LogRepeatLimiter::ArmTimer();
            },
            Qt::QueuedConnection);
    }
};

const char* SiteName(QtMsgType type, const QMessageLogContext& context)
{
    if (!g_siteNames)
        g_siteNames = new QHash<QByteArray, QByteArray>;
    const QByteArray key = context.file && context.line > 0
        ? QByteArray(context.file) + ':' + QByteArray::number(context.line)
        : QByteArray(context.category ? context.category : "default") + ':' + QByteArray::number(int(type));
    auto it = g_siteNames->constFind(key);
    if (it == g_siteNames->constEnd()) {
        if (g_siteNames->size() >= MaxSiteNames)
            return "qt:*";
        it = g_siteNames->insert(key, key);
    }
    return it.value().constData();
}

void DropLimiter()
{
    QMutexLocker lock(&g_mutex);
    InHandler inHandler;
    t_context = nullptr;
    // Its destructor writes the counts still held.
    delete g_limiter;
    g_limiter = nullptr;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_echo) {
        // A log's own copy of its line, bounded already.
        CallPrevious(type, context, message);
        return;
    }
    const QString text = QLog::BoundedText(message);
    if (t_inHandler) {
        CallPrevious(type, context, text);
        return;
    }
    QMutexLocker lock(&g_mutex);
    InHandler inHandler;
    const QMessageLogContext* const outerContext = t_context;
    const QtMsgType outerType = t_type;
    t_context = &context;
    t_type = type;
    if (!g_limiter && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        g_limiter = new QtLimiter;
        qAddPostRoutine(DropLimiter);
    }
    const int level = LevelOf(type);
    if (type == QtFatalMsg || !g_limiter)
        Deliver(level, text);
    else
        g_limiter->Write(SiteName(type, context), level, text);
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
    QMutexLocker lock(&g_mutex);
    const QtMessageHandler old = qInstallMessageHandler(&Handle);
    if (old != &Handle)
        g_previous = old;
}

void Attach(QObject* owner, Sink sink)
{
    QMutexLocker lock(&g_mutex);
    g_owner = owner;
    g_sink = owner ? std::move(sink) : Sink();
}

void Detach(QObject* owner)
{
    QMutexLocker lock(&g_mutex);
    if (g_owner.data() != owner && g_owner)
        return;
    g_owner = nullptr;
    g_sink = Sink();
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

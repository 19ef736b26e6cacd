#include "diagnosticfold.h"

#include "logrepeatlimiter.h"

#include <QPointer>
#include <QThread>

#include <set>
#include <string>

namespace LogSubsystem {

namespace {

// Shapes remembered; those past the bound share one key.
const size_t MaxShapes = LogRepeatLimiter::MaxKeys;
const int ShapeLength = 48;
const char OtherShapes[] = "diagnostic";

QtMessageHandler s_previous = nullptr;
QPointer<LogRepeatLimiter> s_limiter;
// The node-based set keeps each shape's text in place: its address is the limiter's key.
std::set<std::string>* s_shapes = nullptr;
thread_local bool t_inHandler = false;
// The place of the message being written, so that a line passed on keeps it: the handler after
// this one bounds by place. A fold's count line has none.
thread_local const QMessageLogContext* t_context = nullptr;

const char* ShapeOf(const QString& text)
{
    std::string shape;
    shape.reserve(ShapeLength);
    for (const QChar c : text) {
        if (int(shape.size()) >= ShapeLength)
            break;
        if (c.isDigit())
            continue;
        shape += c.unicode() < 0x80 ? char(c.unicode()) : '?';
    }
    auto it = s_shapes->find(shape);
    if (it != s_shapes->end())
        return it->c_str();
    if (s_shapes->size() >= MaxShapes)
        return OtherShapes;
    return s_shapes->insert(shape).first->c_str();
}

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (s_previous)
        s_previous(type, context, text);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    LogRepeatLimiter* limiter = s_limiter.data();
    if (type == QtFatalMsg || t_inHandler || !limiter || QThread::currentThread() != limiter->thread()) {
        Pass(type, context, text);
        return;
    }
    t_inHandler = true;
    t_context = &context;
    limiter->Write(ShapeOf(text), int(type), text);
    t_context = nullptr;
    t_inHandler = false;
}

} // namespace

void FoldDiagnosticOutput(QObject* owner)
{
    if (s_limiter || !owner)
        return;
    if (!s_shapes)
        s_shapes = new std::set<std::string>;
    auto* limiter = new LogRepeatLimiter(
        [](int level, const QString& text) {
            const bool inside = t_inHandler;
            t_inHandler = true;
            const QMessageLogContext place = t_context ? QMessageLogContext(t_context->file, t_context->line,
                                                                            t_context->function, t_context->category)
                                                       : QMessageLogContext();
            Pass(QtMsgType(level), place, text);
            t_inHandler = inside;
        },
        owner);
    limiter->SetRate(LogRepeatLimiter::DefaultLinesPerInterval, LogRepeatLimiter::FloodIntervalMs);
    s_limiter = limiter;
    s_previous = qInstallMessageHandler(Handler);
    QObject::connect(limiter, &QObject::destroyed, [] {
        qInstallMessageHandler(s_previous);
        s_previous = nullptr;
        s_shapes->clear();
    });
}

} // namespace LogSubsystem

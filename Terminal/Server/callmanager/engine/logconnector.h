#pragma once

#include <QObject>
#include <QString>

namespace EngineNamespace {

// Relay of the engines' log lines. It lives in the main thread; lines emitted from an
// engine's own thread reach the receivers through Qt's queued connection.
class CLogConnector : public QObject
{
    Q_OBJECT
public:
    explicit CLogConnector(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void DoLogMSG(int log_level, const QString& msg);
    // An engine's resource alarm: its text once raised, an empty text once cleared.
    void ResourceAlarm(const QString& text);
};

} // namespace EngineNamespace

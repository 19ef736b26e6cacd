#pragma once

#include <QObject>
#include <QStringList>

// Short documentation event log: what happened since the recording started.
class ShortdocLogger : public QObject
{
    Q_OBJECT
public:
    explicit ShortdocLogger(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    void addEvent(const QString& text) { m_events << text; }
    void clearEvents() { m_events.clear(); }
    QStringList events() const { return m_events; }
    void setRecordingStart(qint64 ms) { m_recordingStart = ms; }
    qint64 recordingStart() const { return m_recordingStart; }

private:
    QStringList m_events;
    qint64 m_recordingStart = 0;
};

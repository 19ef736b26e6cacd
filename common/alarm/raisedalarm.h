#pragma once

#include <QString>

// One alarm of a component on the process's alarm board, under a key of its own: raised with
// its text, renewed, cleared, and cleared when the component goes, so that no alarm outlives
// what raised it.
class RaisedAlarm
{
public:
    // name: what kind of component raises it ("UDP bind", "TCP listen"...), the start of its key.
    explicit RaisedAlarm(const QString& name);
    ~RaisedAlarm();
    RaisedAlarm(const RaisedAlarm&) = delete;
    RaisedAlarm& operator=(const RaisedAlarm&) = delete;

    // Raises it, or renews it with this text.
    void Raise(const QString& text);
    void Clear();
    bool IsRaised() const { return m_raised; }
    QString Key() const { return m_key; }

private:
    const QString m_key;
    bool m_raised = false;
};

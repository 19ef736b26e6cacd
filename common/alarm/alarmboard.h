#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The alarms raised in this process, each under its component's own key, in the order they were
// first raised: the transports, listeners and engines raise and clear them here without knowing
// who reports them (the terminal server's P2 client, the agent's own alarm variable). Used from
// any thread; listeners are called on the thread that raised or cleared, under the board's lock,
// and must only post work to their own thread.
class AlarmBoard
{
public:
    struct Entry
    {
        QString key;
        QString text;
        // Grows at every raise: a renewal with the same text is news as well.
        quint64 serial = 0;
        bool operator==(const Entry& other) const
        {
            return key == other.key && text == other.text && serial == other.serial;
        }
    };
    using Listener = std::function<void()>;

    // Raises the alarm under key with its text (without "ALARM: "), or renews a raised one.
    static void Raise(const QString& key, const QString& text);
    static void Clear(const QString& key);
    static QList<Entry> Raised();
    // Their texts alone, in the same order.
    static QStringList RaisedTexts();
    // A key of its own for each component: the name and a number unique in the process.
    static QString NewKey(const QString& name);

    static int Subscribe(Listener listener);
    static void Unsubscribe(int id);
};

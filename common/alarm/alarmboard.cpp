/*
 * Keeps one process-wide list of raised alarms behind one mutex. Raise and Clear change it and
 * then call the listeners with the mutex still held, so a listener that calls back into the board
 * deadlocks. Readers get a copy and work on it after the lock is gone.
 */
#include "alarm/alarmboard.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Board
{
    QMutex mutex;
    QList<AlarmBoard::Entry> raised;
    QMap<int, AlarmBoard::Listener> listeners;
    quint64 serial = 0;
    quint64 keys = 0;
    int nextListener = 1;

    void notify()
    {
        for (const AlarmBoard::Listener& listener : qAsConst(listeners))
            listener();
    }
};

// Never destroyed: components that go at the process's end still clear their alarms here.
Board& TheBoard()
{
    static Board* board = new Board;
    return *board;
}

} // namespace

void AlarmBoard::Raise(const QString& key, const QString& text)
{
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    const quint64 serial = ++board.serial;
    bool found = false;
    // A renewal keeps its place in the list and changes only text and serial: with B, A raised,
    // raising B again leaves B first.
    for (Entry& entry : board.raised) {
        if (entry.key == key) {
            entry.text = text;
            entry.serial = serial;
            found = true;
            break;
        }
    }
    if (!found)
        board.raised.append(Entry{key, text, serial});
    board.notify();
}

void AlarmBoard::Clear(const QString& key)
{
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    for (int i = 0; i < board.raised.size(); ++i) {
        if (board.raised.at(i).key == key) {
            board.raised.removeAt(i);
            board.notify();
            return;
        }
    }
}

QList<AlarmBoard::Entry> AlarmBoard::Raised()
{
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    return board.raised;
}

QStringList AlarmBoard::RaisedTexts()
{
    QStringList texts;
    for (const Entry& entry : Raised())
        texts << entry.text;
    return texts;
}

QString AlarmBoard::NewKey(const QString& name)
{
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    // The count runs across all names: first#1, then second#2.
    return QStringLiteral("%1#%2").arg(name).arg(++board.keys);
}

int AlarmBoard::Subscribe(Listener listener)
{
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    const int id = board.nextListener++;
    board.listeners.insert(id, std::move(listener));
    return id;
}

void AlarmBoard::Unsubscribe(int id)
{
    // Listeners run under this lock, so once this returns the removed one is neither running nor
    // called again, and what it captured may go.
    Board& board = TheBoard();
    QMutexLocker lock(&board.mutex);
    board.listeners.remove(id);
}

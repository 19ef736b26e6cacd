#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class TerminalChannelManager;

// "Выбор сигнала входящего вызова": no signal (-1), the position's default (0) or one of the
// incoming-call signals (6, 12..25) that has a player channel in session.
class voiceeventSelector : public QDialog
{
    Q_OBJECT
public:
    voiceeventSelector(QObject* manager, QWidget* parent = nullptr);

    void showForEvent(int eventId);
    int currentEventId() const { return m_eventId; }
    QListWidget* list() const { return m_list; }

signals:
    void windowMoved();
    void logMsg(QString msg);
    void eventSelected(int eventId);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void fillList();
    void page(bool up);
    void stamp();

    QObject* m_manager;
    int m_eventId = 0;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_close = nullptr;
};

// Incoming-call signals are 6 and 12 to 25.
bool isIncomingCallSignal(int eventId);

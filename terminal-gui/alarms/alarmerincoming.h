#pragma once

#include <QDialog>
#include <QStyledItemDelegate>

#include "zurvbutton.h"

class QListWidget;
class QPushButton;
class SaoAlarmList;
class TerminalChannel;
class TerminalChannelManager;

Q_DECLARE_METATYPE(ZURVButton::SaoAlarmCallStatus)

// Paints one alarm path row: its name coloured by the call state, the answer time below it and
// the confirmation time in a second column.
class AlarmCallItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The time line under a path name: "dd.MM.yyyy hh:mm:ss" and " (<seconds>)" when positive.
    static QString timeText(qint64 time, qint64 since);
    // Where the confirmation time column starts in a row painted with the time font.
    static int secondColumnOffset(const QFont& font);
    // Makes the time font small enough for both time columns to fit a row of the given width.
    static void fitTimeColumns(QFont& font, int width, const QString& confirmed);
};

// The confirmation log of one alarm button: every path of its alarm with the state of its call.
class alarmerIncoming : public QDialog
{
    Q_OBJECT
public:
    enum Roles { PathRole = Qt::UserRole + 1, StatusRole = Qt::UserRole + 2 };

    alarmerIncoming(TerminalChannelManager* manager, SaoAlarmList* alarms, QWidget* parent = nullptr);

    TerminalChannel* channel() const { return m_channel; }
    TerminalChannelManager* channelManager() const { return m_manager; }
    QListWidget* list() const { return m_list; }

    // Whether two alarm addresses are the same: without a leading "sip:", case-insensitive.
    static bool sameAddress(const QString& a, const QString& b);

signals:
    void windowMoved();
    void logMsg(QString msg);

public slots:
    void chanManagerIncomingTextMessage(QString address, QString message)
    {
        Q_UNUSED(address)
        Q_UNUSED(message)
    }
    void setChannel(TerminalChannel* channel);

private slots:
    void on_listButtonClicked();
    void on_btClose_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void rebuild();
    void applyStates();

    TerminalChannelManager* m_manager;
    SaoAlarmList* m_alarms;
    TerminalChannel* m_channel = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_close = nullptr;
};

#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TerminalChannelManager;

// The intercept list: calls queued at other positions (their "QUEIN" texts); a touch takes one over.
class interceptList : public QDialog
{
    Q_OBJECT
public:
    interceptList(TerminalChannelManager* manager, QWidget* parent = nullptr);
    TerminalChannelManager* channelManager() const { return m_manager; }
    // Rebuilds the list from the other positions' queues; only while visible.
    void refresh();
    int refreshCount() const { return m_refreshes; }
    QTreeWidget* tree() const { return m_tree; }

signals:
    void windowMoved();

public slots:
    void currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_listUpDownButtonClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TerminalChannelManager* m_manager;
    QTreeWidget* m_tree;
    QWidget* m_emptyNotice;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_close;
    QTreeWidgetItem* m_current = nullptr;
    int m_refreshes = 0;
};

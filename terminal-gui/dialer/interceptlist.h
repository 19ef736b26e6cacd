#pragma once

#include <QDialog>

class TerminalChannel;
class TerminalChannelManager;

// The intercept list: other positions' queued calls.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class interceptList : public QDialog
{
    Q_OBJECT
public:
    interceptList(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("interceptList"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }
    // Rebuilds the list from the other positions' queues.
    void refresh() { ++m_refreshes; }
    int refreshCount() const { return m_refreshes; }

private:
    int m_refreshes = 0;
    TerminalChannelManager* m_manager;


signals:
    void windowMoved();
};

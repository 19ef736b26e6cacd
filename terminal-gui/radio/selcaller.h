#pragma once

#include <QDialog>
#include "protocols/p1/p1protocol.h"

class TerminalChannel;
class TerminalChannelManager;

// The selective calling dialog of a radio channel.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class Selcaller : public QDialog
{
    Q_OBJECT
public:
    Selcaller(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("Selcaller"));
    }
    TerminalChannel* channel() const { return m_channel; }

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec) { Q_UNUSED(cmdID) Q_UNUSED(rec) }
    void setChannel(TerminalChannel* channel) { m_channel = channel; }

signals:
    void windowMoved();
};

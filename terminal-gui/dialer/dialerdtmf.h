#pragma once

#include <QDialog>

class TerminalChannel;
class TerminalChannelManager;

// The DTMF pad of the active call.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class DialerDTMF : public QDialog
{
    Q_OBJECT
public:
    DialerDTMF(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("DialerDTMF"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }
    // The call the pad sends its digits to; none detaches it.
    void setChannel(TerminalChannel* channel) { m_channel = channel; }
    TerminalChannel* channel() const { return m_channel; }

private:
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;

};

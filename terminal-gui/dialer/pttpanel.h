#pragma once

#include <QDialog>
#include <QList>

class TerminalChannel;
class TerminalChannelManager;

// The PTT panel: one button per radio of the position.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class PTTPanel : public QDialog
{
    Q_OBJECT
public:
    PTTPanel(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("PTTPanel"));
    }
    QList<TerminalChannel*> channels() const { return m_channels; }
    int buttonCount() const { return m_channels.size(); }

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    QList<TerminalChannel*> m_channels;

public slots:
    void setChannels(const QList<TerminalChannel*>& channels) { m_channels = channels; }
    // Refreshes the button of one radio.
    void updateChannel(TerminalChannel* channel)
    {
        if (channel && !m_channels.contains(channel))
            m_channels << channel;
    }

signals:
    void buttonsNeedEvents();
};

#pragma once

#include <QDialog>

class TerminalChannel;
class TerminalChannelManager;

// The dialer: numbers, phone book, outer gateways and the indirect call queue.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class Dialer : public QDialog
{
    Q_OBJECT
public:
    Dialer(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("Dialer"));
    }
    TerminalChannel* channel() const { return m_channel; }
    bool radioToTelephone = false;
    int gatewayMenuBuilds = 0;

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;
    bool m_embedded = false;

public slots:
    void setChannel(TerminalChannel* channel) { m_channel = channel; }
    void updateGatewayMenu(int keep) { Q_UNUSED(keep) ++gatewayMenuBuilds; }
    void setEmbedded(bool embedded) { m_embedded = embedded; }

signals:
    void vexaConfigDialogRequested(TerminalChannel* channel);
    void radioToTelSingleChannelSelected(TerminalChannel* channel);
    void queueChanged(int count);
    void functionCodeEntered(int code);
    void windowMoved();
};

#pragma once

#include <QDialog>
#include <QList>

class TerminalChannel;
class TerminalChannelManager;

// The position set-up dialog: listener and talker devices.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class DeviceTester : public QDialog
{
    Q_OBJECT
public:
    DeviceTester(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("DeviceTester"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    QList<TerminalChannel*> m_devices;

public slots:
    void setDeviceChannels(const QList<TerminalChannel*>& channels) { m_devices = channels; }

signals:
    void windowMoved();
};

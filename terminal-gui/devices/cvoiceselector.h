#pragma once

#include <QDialog>
#include <QList>
#include "manager/terminalchannelmanager.h"

class TerminalChannel;
class TerminalChannelManager;

// The acoustic signal selector.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class cvoiceselector : public QDialog
{
    Q_OBJECT
public:
    cvoiceselector(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("cvoiceselector"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    QList<TerminalChannel*> m_devices;

public slots:
    void setDeviceChannels(const QList<TerminalChannel*>& channels, int current) { m_devices = channels; Q_UNUSED(current) }

signals:
    void AcousticLevelChanged(CAcousticVoice voice);
    void AcousticSetTestMode(bool on, int eventId);
    void AcousticDeviceChanged(TerminalChannel* channel, quint32 eventMask, int device);
    void windowMoved();
};

#pragma once

#include <QDialog>
#include <QList>
#include "protocols/p1/p1protocol.h"

class TerminalChannel;
class TerminalChannelManager;

// Button ids of a device's PTT buttons.
using ButtonIdList = QList<quint8>;

// The device selector of a channel: listening, talking and PTT devices.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class cdeviceselector : public QDialog
{
    Q_OBJECT
public:
    cdeviceselector(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("cdeviceselector"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }
    TerminalChannel* channel() const { return m_channel; }

private:
    TerminalChannelManager* m_manager;
    TerminalChannel* m_channel = nullptr;
    QList<TerminalChannel*> m_devices;

public slots:
    void setChannel(TerminalChannel* channel)
    {
        if (m_channel && m_channel != channel)
            emit channelConfigFinished(m_channel);
        m_channel = channel;
    }
    void setVexaChannels(const QList<TerminalChannel*>& channels) { m_devices = channels; }

signals:
    void PlayDeviceChanged(TerminalChannel* channel, int device);
    void TalkDeviceChanged(TerminalChannel* channel, int device);
    void PttListChanged(TerminalChannel* channel, QString list);
    void PttButtonListChanged(TerminalChannel* channel, P1Protocol::P1CID cid, ButtonIdList buttons);
    void PlayVolumeChanged(TerminalChannel* channel);
    void TalkVolumeChanged(TerminalChannel* channel);
    void MuteIncomingChanged(TerminalChannel* channel);
    void IncomingVoiceEventChanged(TerminalChannel* channel, int event);
    void channelConfigFinished(TerminalChannel* channel);
    void windowMoved();
};

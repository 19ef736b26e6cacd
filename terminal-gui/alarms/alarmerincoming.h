#pragma once

#include <QDialog>

class SaoAlarmList;
class TerminalChannel;
class TerminalChannelManager;

// The incoming alarm log.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class alarmerIncoming : public QDialog
{
    Q_OBJECT
public:
    alarmerIncoming(TerminalChannelManager* manager, SaoAlarmList* alarms, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager), m_alarms(alarms)
    {
        setObjectName(QStringLiteral("alarmerIncoming"));
    }
    TerminalChannel* channel() const { return m_channel; }

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    SaoAlarmList* m_alarms;
    TerminalChannel* m_channel = nullptr;

public slots:
    void chanManagerIncomingTextMessage(QString address, QString message) { Q_UNUSED(address) Q_UNUSED(message) }
    void setChannel(TerminalChannel* channel) { m_channel = channel; }

signals:
    void logMsg(QString msg);
    void windowMoved();
};

#pragma once

#include <QDialog>
#include <QList>

class TerminalChannel;
class TerminalChannelManager;

// The conference room: members, sources and an embedded dialer.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class ConferenceRoom : public QDialog
{
    Q_OBJECT
public:
    ConferenceRoom(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("ConferenceRoom"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    QList<QWidget*> m_sources;

public slots:
    void setButtonSources(const QList<QWidget*>& sources) { m_sources = sources; }
    void setPhonebook() {}
    void setDialerSource() {}
    void setNetworkSubscribers() {}
    void updateChannelState(TerminalChannel* channel) { Q_UNUSED(channel) }

signals:
    void roomLogMsg(QString msg);
    void visibilityChanged();
    void windowMoved();
};

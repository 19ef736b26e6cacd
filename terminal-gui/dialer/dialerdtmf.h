#pragma once

#include "zurvlogicstate.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class TerminalChannel;
class TerminalChannelManager;

// The DTMF pad: twelve keys that send their digits into the bound call while it is in session.
class DialerDTMF : public QDialog
{
    Q_OBJECT
public:
    DialerDTMF(TerminalChannelManager* manager, QWidget* parent = nullptr);
    TerminalChannelManager* channelManager() const { return m_manager; }
    // Binds the pad to a call and empties its field.
    void setChannel(TerminalChannel* channel);
    TerminalChannel* channel() const { return m_channel; }
    QLineEdit* field() const { return m_edDialed; }

public slots:
    void on_buttonClicked();
    void on_channelLogicStateChanged(ZURV::ButtonLogicState state, ZURV::ButtonLogicState prevState);
    void on_chanManagerIncomingCallEnded(TerminalChannel* channel);

signals:
    void windowMoved();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    TerminalChannelManager* m_manager;
    QPointer<TerminalChannel> m_channel;
    QLineEdit* m_edDialed;
};

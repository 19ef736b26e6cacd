#pragma once

#include <QDialog>
#include "protocols/p1/p1protocol.h"

class TerminalChannel;
class TerminalChannelManager;

// The radio parameters dialog: frequency, self-listening and selective calling.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class radioFreq : public QDialog
{
    Q_OBJECT
public:
    radioFreq(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("radioFreq"));
    }
    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec) { Q_UNUSED(cmdID) Q_UNUSED(rec) }

signals:
    void setFrequency(P1Protocol::P1SessionID session, P1Protocol::P1RadioChanID channel, P1Protocol::P1Frequency frequency);
    void selflistenVolumeChanged(TerminalChannel* channel);
    void selcalSwitched(TerminalChannel* channel);
    void windowMoved();
};

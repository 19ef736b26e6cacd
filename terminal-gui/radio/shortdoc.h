#pragma once

#include <QDialog>
#include "protocols/p1/p1protocol.h"

class TerminalChannel;
class TerminalChannelManager;

// The short documentation dialog: playback of the last recorded minutes.
// For now the frame that the main window creates and wires; the dialog's content comes later.
class shortDoc : public QDialog
{
    Q_OBJECT
public:
    shortDoc(TerminalChannelManager* manager, QWidget* parent = nullptr)
        : QDialog(parent), m_manager(manager)
    {
        setObjectName(QStringLiteral("shortDoc"));
    }
    bool isSayAgainActive() const { return m_sayAgain; }
    int initCount = 0;

    TerminalChannelManager* channelManager() const { return m_manager; }

private:
    TerminalChannelManager* m_manager;
    bool m_sayAgainVisible = false;
    bool m_sayAgain = false;

public slots:
    void P1SessionInfo(uint cmdID, P1Protocol::P1InfoChannel rec) { Q_UNUSED(cmdID) Q_UNUSED(rec) }
    void P1SessionStatus(uint cmdID, P1Protocol::P1StatusChannel rec) { Q_UNUSED(cmdID) Q_UNUSED(rec) }
    void chanManagerShortdocChannelSignallingChanged(P1Protocol::P1ChannelStatus signalling) { Q_UNUSED(signalling) }
    void init() { ++initCount; emit logMsg(QStringLiteral("init")); }
    void setSayAgainVisible(bool visible) { m_sayAgainVisible = visible; }
    void startSayAgain() { m_sayAgain = true; }
    void stopSayAgain() { m_sayAgain = false; }

signals:
    void logMsg(QString msg);
    void playerStarted();
    void playerStopped();
    void windowMoved();
};

// Channels the position keeps running besides the panel, and the tool functions that follow
// the channel tables after a reload.
#include "mainwindow/terminalmain.h"

#include "channel/terminalchannel.h"
#include "manager/terminalchannelmanager.h"

void TerminalMain::activateSignalPlayers()
{
    if (!m_chanManager)
        return;
    // A reload may have changed the signals' settings.
    m_chanManager->reloadAcousticSignals();
    m_chanManager->activateDocChannel();
    // Up before the first generator use, so that use needs no session round of its own.
    m_chanManager->ensureGeneratorChannel();
    for (const CAcousticVoice& voice : qAsConst(m_chanManager->acousticSignalList())) {
        TerminalChannel* player = m_chanManager->eventPlayerChannel(voice.eventId);
        if (!player)
            player = m_chanManager->createFileChannel(QStringLiteral("event%1").arg(voice.eventId), false, false, -1,
                                                      0, 0);
        // The activation's mode is the play count: 0 loops until the signal is taken off its
        // listeners, 1 plays the file once and the server reports its end.
        if (m_chanManager->channelSessionId(player, false, false) == 0)
            m_chanManager->activateChannel(
                player, TerminalChannelManager::isContinuousAcousticSignal(voice.eventId) ? 0 : 1, QString());
    }
}

void TerminalMain::refreshToolFunctions()
{
    updateGlobalHangupAndAnswer();
    updateHold();
    updateGlobalVexaFunctions();
    updateIntercept();
    updateTransfer();
}


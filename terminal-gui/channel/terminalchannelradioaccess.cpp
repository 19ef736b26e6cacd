#include "channel/terminalchannel.h"

bool TerminalChannel::pttTakesEffectAtOnce() const
{
    // A panel channel holds its session itself while it is set up or in session; a session
    // channel always does.
    const bool ownSession = isSessionChannel || logicState() == ZURV::LogicWSA || logicState() == ZURV::LogicS;
    if (ownSession && (lastStatus.mode & 7) == 5)
        return true;
    if (kind != 7)
        return false;
    return (parentChannel && parentChannel->isSessionChannel) || !linkedRx.isEmpty() || !linkedTx.isEmpty();
}

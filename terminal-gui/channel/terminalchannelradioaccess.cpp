#include "channel/terminalchannel.h"

bool TerminalChannel::isRadioAccessCall() const
{
    if (isSessionChannel && (lastStatus.mode & 7) == 5)
        return true;
    if (kind != 7)
        return false;
    return (parentChannel && parentChannel->isSessionChannel) || !linkedRx.isEmpty() || !linkedTx.isEmpty();
}

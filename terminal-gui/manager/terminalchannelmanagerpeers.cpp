// Which other positions this position knows: the callers allowed to inspect and intercept.
#include "core/resourcedirectory.h"
#include "core/sipaddressmatch.h"
#include "manager/terminalchannelmanager.h"

void TerminalChannelManager::recordOperatorAddress(const QString& address, bool present)
{
    const QString key = peerAddressKey(address);
    if (key.isEmpty())
        return;
    if (present)
        operatorAddresses.insert(key);
    else
        operatorAddresses.remove(key);
}

bool TerminalChannelManager::isRegisteredPeer(const QString& address) const
{
    const QString key = peerAddressKey(address);
    if (key.isEmpty() || key.startsWith(QLatin1Char('@')))
        return false;
    if (operatorAddresses.contains(key))
        return true;
    return resourceDirectory && resourceDirectory->isTerminalAddress(QStringLiteral("sip:") + key);
}

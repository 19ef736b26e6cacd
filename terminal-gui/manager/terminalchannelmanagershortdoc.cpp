// The channels and the short documentation recorders as the conference room and the replay
// dialog see them.
#include "channel/terminalchannel.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

bool TerminalChannelManager::hasChannel(const TerminalChannel* channel) const
{
    if (!channel)
        return false;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        if (it.value() == channel)
            return true;
    return false;
}

bool TerminalChannelManager::isShortdocRecording() const
{
    for (TerminalChannel* recorder : {docChannel1, docChannel2})
        if (hasChannel(recorder) && recorder->lastStatus.sigStatus == CS_UP)
            return true;
    return false;
}

void TerminalChannelManager::requestShortdocFileInfo()
{
    for (TerminalChannel* recorder : {docChannel1, docChannel2}) {
        if (!hasChannel(recorder))
            continue;
        const uint session = channelSessionId(recorder, false, false);
        if (!session)
            continue;
        P1ControlChannel value; // an empty name asks for the current file
        sendControl(session, SP_FILE_OPERATION, value);
    }
}

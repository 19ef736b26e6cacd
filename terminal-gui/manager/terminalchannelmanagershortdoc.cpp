// The short documentation recorders as the replay dialog sees them.
#include "channel/terminalchannel.h"
#include "manager/terminalchannelmanager.h"

using namespace P1Protocol;

bool TerminalChannelManager::isShortdocRecording() const
{
    for (TerminalChannel* recorder : {shortdocRecorderTel, shortdocRecorderRad})
        if (recorder && isKnownChannel(recorder) && recorder->lastStatus.sigStatus == CS_UP)
            return true;
    return false;
}

void TerminalChannelManager::requestShortdocFileInfo()
{
    for (TerminalChannel* recorder : {shortdocRecorderTel, shortdocRecorderRad}) {
        if (!recorder || !isKnownChannel(recorder))
            continue;
        const uint session = channelSessionId(recorder, false, false);
        if (!session)
            continue;
        P1ControlChannel value; // an empty name asks for the current file
        sendControl(session, SP_FILE_OPERATION, value);
    }
}

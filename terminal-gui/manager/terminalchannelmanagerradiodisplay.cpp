// Radio display helpers of the manager: the receiver release permission and the display refresh.
#include "manager/terminalchannelmanager.h"

#include "manager/channelstats.h"

using namespace P1Protocol;

bool TerminalChannelManager::rxReleaseAllowed(TerminalChannel* radio) const
{
    if (!radio)
        return false;
    if (radio->radioToTelSingle())
        return false;
    const bool preventOff = radio->rxPreventOff();
    if (!preventOff && !radio->rxPreventOffLocal())
        return true;
    if (!preventOff)
        return false;
    // The receiver may go only while another position still receives the channel.
    return channelStats && channelStats->usageCount(radio->activeSubchannelIdRx(true, true)) >= 1;
}

void TerminalChannelManager::refreshRadioDisplay(TerminalChannel* channel, int delay)
{
    // -1: the device buttons take the radio's new colours at once.
    refreshVexaButtonColours(delay);
    if (channel && (channel->kind == CT_RADIO || channel->kind == CT_ED137 || channel->kind == CT_SIP_RADIO))
        emit channelDisplayStateChanged_Radio(channel);
}

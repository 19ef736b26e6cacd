// The toolbar's "Сброс РП": the operator's device choices are dropped, so every channel's device
// assignment is the configuration's again and that is what the operator's settings hold.
#include "manager/terminalchannelmanager.h"

void TerminalChannelManager::saveChannelDeviceSettings()
{
    resetOperativeSettings();
}

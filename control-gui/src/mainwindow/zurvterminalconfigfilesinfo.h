#pragma once

#include "terminallink/intstringhash.h"

#include <QMetaType>
#include <QString>

// One position's prepared update files, handed between the main window and the trainer tool.
struct ZURVTerminalConfigFilesInfo
{
    int hostId = -1;
    // Set by the trainer tool once the position's upload has succeeded.
    bool updated = false;
    uint uiversion = 0xFFFFFFFFu; // unknown until the files are prepared
    QString uifilename;
    uint sysversion = 0;
    QString sysfilename;
    uint voiceversion = 0;
    IntStringHash voicefiles;
};
Q_DECLARE_METATYPE(ZURVTerminalConfigFilesInfo)

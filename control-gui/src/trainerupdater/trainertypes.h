#pragma once

#include "terminallink/intstringhash.h"

#include <QMetaType>
#include <QString>

// A terminal offered to the trainer pairs.
struct TrainerTerminal
{
    int hostId = 0;
    QString hostIp;
    QString name;
};

// A panel configuration at its newest version.
struct TrainerUiConf
{
    uint version = 0;
    QString name;
    QString addInfo;
};

// An instructor terminal tied to a dispatcher terminal, with the pair's direction finder.
struct TrainerHostConn
{
    int hostId = 0;
    int hostId2 = 0;
    QString bearingAddress;
};

// The prepared configuration files of one terminal position, passed by value between the main
// window and the trainer updater.
struct ZURVTerminalConfigFilesInfo
{
    int hostId = -1;
    bool done = false;
    int uiversion = -1;
    QString uifilename;
    int sysversion = 0;
    QString sysfilename;
    int voiceversion = 0;
    IntStringHash voicefiles;
};
Q_DECLARE_METATYPE(ZURVTerminalConfigFilesInfo)

#pragma once

#include "zurvterminalconfigfilesinfo.h"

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


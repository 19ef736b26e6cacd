#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The router's state as the YACP client keeps it for the diagnostic prober.

struct YACPBoard
{
    qint64 state = 0; // BoardState
    QString name;
    QString host;
    QString port;
    int usedMedia = 0;
};

struct YACPTrunk
{
    qint64 trunk = 0;
    qint64 state = 0; // TrunkState
    QString name;
    bool clockMaster = false;
    qint64 type = 0; // TrunkType
};

struct YACPFixedConnection
{
    qint32 ownerId = 0;
    qint32 id = 0;
    QString name;
    qint64 type = 0; // FixedConnectionType
    QString rxAddress;
    quint16 rxPort = 0;
    QString txAddress;
    quint16 txPort = 0;
    qint16 trunk = 0;    // cas resources
    qint16 timeslot = 0;
    qint16 board = 0;    // e2m resources
    qint16 channel = 0;
};

// AK and gateway targets alike.
struct YACPTarget
{
    qint32 ownerId = 0;
    qint32 id = 0;
    QString name;
    qint32 board = 0;
    qint32 channel = 0;
    QString called;
    QString caller;
};

struct YACPResourceState
{
    qint64 ownerId = 0;
    qint32 number = 0;     // trunk or board
    qint32 subNumber = -1; // timeslot or channel; -1 for all of them
    qint64 state = 0;      // BoardResourceState: 0 available, 1 blocked
};

// A gateway router's resource kinds, each asked for by one router command.
enum ACPRouterResource : quint8 {
    Sessions = 0,
    FixedConnections = 1,
    Patterns = 2,
    Targets = 3,
    Recorders = 4,
    RecorderPatterns = 5
};
Q_DECLARE_METATYPE(ACPRouterResource)

// The name of a YAcpErrorCode value, or the code in decimal.
QString yacpErrorName(qint64 code);

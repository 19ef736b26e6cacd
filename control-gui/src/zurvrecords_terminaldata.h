#pragma once

#include <QString>

// The calls of one kind over a period.
struct StatsTotals
{
    qint64 totalCount = 0;
    qint64 totalDuration = 0; // milliseconds; a month of talk time passes 32 bits
};

// One line interface resource of a gateway.
struct GatewayResource
{
    qint16 liType = 0;
    QString resourceDesc;
};

// One caller-ID record of a terminal.
struct AonRecord
{
    int aonId = 0;
    QString aonName;
    QString aonData;
};

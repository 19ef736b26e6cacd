#pragma once

#include <QString>

// Call statistics of one kind on one channel over a period.
struct StatsSummary
{
    int flags = 0;           // the call kind
    bool hasChannel = false; // records without a channel count in the totals only
    int channelId = 0;
    QString channelDesc;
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

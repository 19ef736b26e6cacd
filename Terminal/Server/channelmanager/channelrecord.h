#pragma once

#include <QtGlobal>

class CChannelConfig;

// One configured channel in the channel manager's table: how many sessions it may hold at
// once, how many it holds now, and its settings group (owned by the settings).
struct CChannelRecord
{
    quint16 capacity = 1;
    quint16 used = 0;
    CChannelConfig* channel = nullptr;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include "radioinfolist.h"

// Reads the "channelsinfo" text of a radio transfer: "rx1+tx1+...+rx4+tx4" (or one id for both),
// "~", the Base64 UTF-8 title, "~", the flags. The id lists keep the sender's slot layout (zeros
// and repeats); names are those of the distinct non-zero ids in `radios` (none without a list).
void parseChannelsInfo(const QString& channelsinfo, QVector<uint>& rxChannels, QVector<uint>& txChannels,
                       QStringList& names, QString& title, QString& flags,
                       const RadioInfoList* radios = radioInfoList);

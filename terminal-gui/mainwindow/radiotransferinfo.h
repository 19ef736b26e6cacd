#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class RadioInfoList;

// The channel information of a radio offered to another position: "ids~title~options", the ids
// either one id for both directions or four "rx+tx+" pairs with the last "+" dropped.
struct RadioTransferInfo
{
    QVector<uint> rxIds;
    QVector<uint> txIds;
    // Configured radio names of the distinct non-zero ids, receive ids first.
    QStringList names;
    QString title;
    QString options;
};

RadioTransferInfo parseRadioTransferInfo(const QString& text, const RadioInfoList* radios);

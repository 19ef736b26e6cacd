#pragma once

#include <QMetaType>
#include <QString>

// One operator of the "opers" list.
struct OperatorInfo
{
    int id = -1;
    QString name;
    QString login;
    QString digest;
    int number = 0;
};
Q_DECLARE_METATYPE(OperatorInfo)

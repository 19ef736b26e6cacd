#pragma once

#include <QMetaType>
#include <QString>

// One operator of the "opers" list; id -1 marks that there is no operator.
struct OperatorInfo
{
    int id = -1;
    QString name;
    QString login;
    // SHA3-224 of the password's UTF-8 bytes, lower-case hex.
    QString digest;
    int number = 0;
};
Q_DECLARE_METATYPE(OperatorInfo)

#pragma once

#include <QString>
#include <QtGlobal>

// TOLVAN values of a mode-7 activation, copied into the slot activation. Sessions leave
// the last three fields at 0 and empty.
struct TolvanActivateParams
{
    quint16 value3 = 0;
    quint16 value1 = 0;
    quint16 value2 = 0;
    quint32 reserved1 = 0;
    QString reservedText;
    quint32 reserved2 = 0;

    bool operator==(const TolvanActivateParams& o) const
    {
        return value3 == o.value3 && value1 == o.value1 && value2 == o.value2
            && reserved1 == o.reserved1 && reservedText == o.reservedText && reserved2 == o.reserved2;
    }
};

#include "zurvstationhelpers.h"

#include <cmath>

namespace ZURV {

QString radioFrequencyText(float frequency, bool trimmed)
{
    if (std::fabs(frequency) <= 0.00001f)
        return QString();
    QString text = QString::number(double(frequency), 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.append(QLatin1Char('0'));
    }
    return trimmed ? text : QLatin1Char('\n') + text;
}

} // namespace ZURV

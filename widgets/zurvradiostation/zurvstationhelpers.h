#ifndef ZURVSTATIONHELPERS_H
#define ZURVSTATIONHELPERS_H

#include "zurvradiostation_global.h"

#include <QList>
#include <QString>

// Small pieces that the radio station widgets of every kind share.
namespace ZURV {

// The station's frequency for its title: empty for 0, else with at most three decimals and at
// least one, after a line break unless trimmed ("\n118.25", "118.0").
ZURVRADIOSTATION_EXPORT QString radioFrequencyText(float frequency, bool trimmed);

// Writes one of the flags that the station sets directly on its sub-buttons, and repaints them.
template <class Button, class Owner, class Value>
void setSubButtonFlag(const QList<Button *> &buttons, Value Owner::*flag, Value value)
{
    for (Button *button : buttons) {
        button->*flag = value;
        button->update();
    }
}

} // namespace ZURV

#endif // ZURVSTATIONHELPERS_H

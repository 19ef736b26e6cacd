#ifndef ZURVSTATIONHELPERS_H
#define ZURVSTATIONHELPERS_H

#include "zurvradiostation_global.h"

#include <QList>
#include <QString>

class QWidget;

// Small pieces that the radio station widgets of every kind share.
namespace ZURV {

// The station's frequency for its title: empty for 0, else with at most three decimals and at
// least one, after a line break unless trimmed ("\n118.25", "118.0").
ZURVRADIOSTATION_EXPORT QString radioFrequencyText(float frequency, bool trimmed);

// A fixed sub-button width given twice: as the widget's own limits and as its style sheet
// "min-width:%1px;max-width:%1px;", which wins when the panel's style sheet polishes the widget
// (it then adds the style's frame). Applied only when the width changes, so that repeated
// layout updates leave the polished result.
ZURVRADIOSTATION_EXPORT void setFixedSubButtonWidth(QWidget *widget, int width);
// The largest widget size as fixed width and an empty style sheet: the grid gives the widget
// whatever width it leaves.
ZURVRADIOSTATION_EXPORT void clearFixedSubButtonWidth(QWidget *widget);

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

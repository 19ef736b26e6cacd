#ifndef ZURVWIDGETABSTRACT_H
#define ZURVWIDGETABSTRACT_H

// Empty marker bases. A widget declares them after its Qt widget base, so that
// qobject_cast-style lookups by the names "ZURVWidgetAbstract" and
// "ZURVRadioStationAbstract" (Q_INTERFACES) find the panel widget itself.

#include <QtPlugin>

class ZURVWidgetAbstract
{
};

class ZURVRadioStationAbstract
{
};

Q_DECLARE_INTERFACE(ZURVWidgetAbstract, "ZURVWidgetAbstract")
Q_DECLARE_INTERFACE(ZURVRadioStationAbstract, "ZURVRadioStationAbstract")

#endif // ZURVWIDGETABSTRACT_H

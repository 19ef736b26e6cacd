#ifndef ZURVLOGICSTATE_H
#define ZURVLOGICSTATE_H

#include "zurvradiostation_global.h"

#include <QObject>
#include <QString>

class QWidget;

namespace ZURV {
Q_NAMESPACE_EXPORT(ZURVRADIOSTATION_EXPORT)

// Logic state of a panel button or radio station, decided by the GUIs and only shown by the widgets.
enum ButtonLogicState : int {
    LogicNone = 0, // idle, no session
    LogicErr = 1,  // error
    LogicWSA = 2,  // waiting for session activation
    LogicS = 3,    // in session
    LogicWSD = 4,  // waiting for session deactivation
    LogicWM = 5,   // waiting for multiplexing
    LogicM = 6,    // in multiplexing
    LogicWD = 7,   // used by the GUIs only
    LogicMO = 8,   // in another position's multiplexing
    LogicIN = 9,   // used by the GUIs only
    LogicIA = 10,  // used by the GUIs only
    LogicAR = 11   // used by the GUIs only
};
Q_ENUM_NS(ButtonLogicState)

// The short name the GUIs print in their diagnostics ("None" ... "AR"); "" outside 0..11.
ZURVRADIOSTATION_EXPORT QString logicStateShortName(int state);

// Sets the six logic style properties of a widget, all together, in their fixed order.
// The caller restyles the widget afterwards (refreshStyle).
ZURVRADIOSTATION_EXPORT void setLogicStyleProperties(QWidget *widget, ButtonLogicState state);

// Makes changed dynamic properties take effect: polishes the widget again, keeps its font and repaints.
ZURVRADIOSTATION_EXPORT void refreshStyle(QWidget *widget);

} // namespace ZURV

#endif // ZURVLOGICSTATE_H

/*
 * Turns a logic state into a short text or into dynamic properties that a style sheet can select
 * on. Setting the properties does not restyle the widget, so refreshStyle() has to follow
 * setLogicStyleProperties().
 */
#include "zurvlogicstate.h"

#include <QFont>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace ZURV {

QString logicStateShortName(int state)
{
    static const char *const names[] = {"None", "Err", "WSA", "S", "WSD", "WM",
                                        "M",    "WD",  "MO",  "IN", "IA", "AR"};
    // The table is indexed by the enum value, so its order and this bound must follow
    // ButtonLogicState; 8 gives "MO".
    if (state < 0 || state > 11)
        return QString();
    return QString::fromLatin1(names[state]);
}

void setLogicStyleProperties(QWidget *widget, ButtonLogicState state)
{
    if (!widget)
        return;
    // At most one of the six becomes true. States without a property here, such as LogicWSD, set
    // all six to false and so clear the previous mark.
    widget->setProperty("logic_wsessionactivate", state == LogicWSA);
    widget->setProperty("logic_insession", state == LogicS);
    widget->setProperty("logic_inerror", state == LogicErr);
    widget->setProperty("logic_wmux", state == LogicWM);
    widget->setProperty("logic_inmux", state == LogicM);
    widget->setProperty("logic_inmuxother", state == LogicMO);
}

void refreshStyle(QWidget *widget)
{
    if (!widget)
        return;
    // A style-sheet polish may replace the font; the widget keeps the one it had.
    const QFont font = widget->font();
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->setFont(font);
    widget->update();
}

} // namespace ZURV

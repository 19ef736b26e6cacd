#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The keyboard focus ring of a shown window, walked with Tab and Shift+Tab as the user presses
// them on the focus widget.
namespace FocusRing {

// The controls Tab has to reach: visible, enabled, taking the focus by Tab and not standing
// behind a focus proxy (the proxy is the stop), inside the window itself (no popups or tool
// windows), in the order of its focus chain.
QList<QWidget*> tabStops(QWidget* window);

// The controls the focus visits, the start first, pressing Tab (Shift+Tab when backward) until it
// is back at the start or has circled elsewhere. A control that keeps the focus over several
// presses (a table stepping through its cells) counts once; one that never lets it go ends the walk.
QList<QWidget*> walk(QWidget* start, bool forward);

// Empty when Tab from the start visits every tab stop once in a ring back to the start, the named
// controls in this order among them, and Shift+Tab the same ring the other way; else what differs.
// The window must be shown and active. The start is the first name, or the first tab stop.
QString check(QWidget* window, const QStringList& order = QStringList());

} // namespace FocusRing

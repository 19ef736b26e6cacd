#pragma once

#include <QString>

class QWidget;

// Window position, size and maximised state kept in the settings file under
// "Geometry/<name><suffix>" with "_P", "_S" and "_M"; <name> is the class name, or the object
// name of a plain QWidget or QDialog. positionOnly leaves the size alone.
void restoreWidgetGeometry(QWidget* widget, const QString& suffix, bool positionOnly);
void saveWidgetGeometry(QWidget* widget, const QString& suffix, bool positionOnly);

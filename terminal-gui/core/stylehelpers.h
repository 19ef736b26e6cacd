#pragma once

#include <QVariant>

class QObject;
class QWidget;

// Sets a dynamic property and re-polishes a widget so that style sheet rules selecting on it apply
// at once; returns what QObject::setProperty returned.
bool setPropertyAndPolish(QObject* object, const char* name, const QVariant& value);

// Flashes a boolean style property: on, then off and on in turn every 150 ms for nine ticks,
// ending off. The tick count lives in the widget's "flashGordon" property.
void flashWidgetProperty(QWidget* widget, const QString& property);

// True when the first program argument is "--service" or "-s".
bool isServiceMode();

/*
 * Changes style properties at run time and makes the style sheet follow, once or as a timed flash.
 */
#include "stylehelpers.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

void polish(QWidget* widget)
{
    QStyle* style = widget->style() ? widget->style() : QApplication::style();
    // Qt evaluates property selectors when a widget is polished, so a changed property shows only
    // after the old style is taken off and applied again.
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

} // namespace

bool setPropertyAndPolish(QObject* object, const char* name, const QVariant& value)
{
    if (!object)
        return false;
    const bool result = object->setProperty(name, value);
    if (auto* widget = qobject_cast<QWidget*>(object))
        polish(widget);
    return result;
}

void flashWidgetProperty(QWidget* widget, const QString& property)
{
    if (!widget)
        return;
    const QByteArray name = property.toLatin1();
    // The widget owns the timer and is also the context of the connection, so destroying it in
    // mid-flash ends both.
    auto* timer = new QTimer(widget);
    timer->setInterval(150);
    widget->setProperty(name.constData(), true);
    polish(widget);
    QObject::connect(timer, &QTimer::timeout, widget, [widget, timer, name] {
        const int counter = widget->property("flashGordon").toInt();
        // Counts 0 to 8 set off, on, off and so on, with 8 setting off; the count then returns to
        // 0 for the next flash.
        widget->setProperty(name.constData(), bool(counter & 1));
        polish(widget);
        const int next = counter >= 8 ? 0 : counter + 1;
        widget->setProperty("flashGordon", next);
        if (next == 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

bool isServiceMode()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return false;
    const QString& first = arguments.at(1);
    return first == QLatin1String("--service") || first == QLatin1String("-s");
}

/*
 * Keeps a widget's place between runs in the INI file named by settingsFilePath. Saving and
 * restoring both get their key from baseKey, so changing how it is built orphans the stored
 * entries.
 */
#include "widgetgeometry.h"

#include "terminalshared.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

// A class PhoneBook with suffix "2" gives "Geometry/PhoneBook2". Plain widgets without an object
// name would share one key.
QString baseKey(const QWidget* widget, const QString& suffix)
{
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    const QString name = (className == QLatin1String("QWidget") || className == QLatin1String("QDialog"))
                             ? widget->objectName()
                             : className;
    return QStringLiteral("Geometry/%1%2").arg(name, suffix);
}

} // namespace

void restoreWidgetGeometry(QWidget* widget, const QString& suffix, bool positionOnly)
{
    if (!widget)
        return;
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString key = baseKey(widget, suffix);
    // A value under the bare key is a whole restoreGeometry() block and overrides the separate
    // entries, until the next save removes it.
    if (settings.contains(key)) {
        widget->restoreGeometry(settings.value(key).toByteArray());
        return;
    }
    if (!positionOnly && settings.contains(key + QLatin1String("_S"))) {
        const QVariant value = settings.value(key + QLatin1String("_S"), QSize(600, 400));
        if (value.canConvert<QSize>()) {
            const QSize size = value.toSize();
            if (size.width() >= 0 && size.height() >= 0)
                widget->resize(size);
        }
    }
    if (settings.contains(key + QLatin1String("_P"))) {
        QPoint point = settings.value(key + QLatin1String("_P"), QPoint(48, 48)).toPoint();
        QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // Keeps the corner at least 600 by 400 pixels from the right and bottom edges: on an
            // area 1920 wide from 0, x 1900 becomes 1320.
            point.setX(std::max(point.x(), area.left()));
            point.setY(std::max(point.y(), area.top()));
            if (point.x() >= area.left() + area.width() - 600)
                point.setX(area.left() + area.width() - 600);
            if (point.y() >= area.top() + area.height() - 400)
                point.setY(area.top() + area.height() - 400);
        }
        widget->move(point);
    }
    // Applied last, so the size and position set above remain as the normal geometry.
    if (settings.value(key + QLatin1String("_M"), false).toBool())
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
}

void saveWidgetGeometry(QWidget* widget, const QString& suffix, bool positionOnly)
{
    if (!widget)
        return;
    QSettings settings(settingsFilePath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString key = baseKey(widget, suffix);
    settings.remove(key);
    // A maximised widget leaves "_P" and "_S" untouched, so the last normal place survives.
    if (widget->isMaximized()) {
        settings.setValue(key + QLatin1String("_M"), true);
    } else {
        settings.remove(key + QLatin1String("_M"));
        settings.setValue(key + QLatin1String("_P"), widget->pos());
        if (!positionOnly)
            settings.setValue(key + QLatin1String("_S"), widget->size());
    }
    settings.sync();
}

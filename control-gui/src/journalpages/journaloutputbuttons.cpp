#include "journaloutputbuttons.h"

#include "mainwindowtr.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

namespace JournalOutputButtons {

namespace {

const char* const PrinterProperty = "printerMissing";
const char* const DriveProperty = "driveMissing";

void mark(QWidget* window, const char* property, bool missing)
{
    if (!window)
        return;
    static const QRegularExpression notices(QStringLiteral("^lOutputNotice"));
    for (QLabel* notice : window->findChildren<QLabel*>(notices)) {
        notice->setProperty(property, missing);
        QStringList parts;
        if (notice->property(PrinterProperty).toBool())
            parts << mainWindowTr("Печать недоступна: принтер не задан");
        if (notice->property(DriveProperty).toBool())
            parts << mainWindowTr("Экспорт недоступен: накопитель не подключён");
        notice->setText(parts.join(QStringLiteral("; ")));
        notice->setVisible(!parts.isEmpty());
    }
}

} // namespace

const QRegularExpression& printButtons()
{
    static const QRegularExpression pattern(QStringLiteral("^bt(EventLog|Report)Pri"));
    return pattern;
}

const QRegularExpression& exportButtons()
{
    static const QRegularExpression pattern(QStringLiteral("^bt(EventLog|Report)Exp"));
    return pattern;
}

void setPrinterMissing(QWidget* window, bool missing)
{
    mark(window, PrinterProperty, missing);
}

void setDriveMissing(QWidget* window, bool missing)
{
    mark(window, DriveProperty, missing);
}

} // namespace JournalOutputButtons

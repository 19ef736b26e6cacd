#pragma once

#include <QCoreApplication>
#include <QString>

// The parts split out of the main window (its form, tool bars, journals, scheme storage, drives)
// speak for it: their texts are translated in its context, where a site's translation finds them.
inline QString mainWindowTr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

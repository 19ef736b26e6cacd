#pragma once

#include <QColor>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

class IdleDetector;

// Tables and program-wide globals shared by the terminal GUIs.

// Object names of the function ids (1 to 32): buttonFunctionNames, buttonFunctionName.
#include "gui/buttonfunctionnames.h"

// Device button colours by precedence, index 0 highest.
extern const QList<QColor> buttonColorPriority;
// Rank of a colour in buttonColorPriority; colours not listed rank after every listed one.
int buttonColorRank(const QColor& color);

// One key of the on-screen keyboard. Key 0 ends a row; a text containing "/" is an icon path.
struct ScreenKeyDef
{
    int key;
    QString text;
    QString shiftedText;
    QString altText;
    QString altShiftedText;
};
extern const QList<ScreenKeyDef> screenKeyboardLayout;

// Memo of the device display-name priority function; filled on demand, never emptied.
extern QMap<QString, QString> displayNameCache;

// File paths, empty until start-up fills them (fillGlobalPaths).
extern QString settingsFilePath;
extern QString uiConfigFilePath;
extern QString radioStateFilePath;
extern QString generatorStateFilePath;
extern QString referStateFilePath;
extern QString selcalHistoryFilePath;
// Named for the panel GUIs; neither reads or writes the file.
extern QString callHistoryFilePath;
extern QString dialHistoryFilePath;

extern QString applicationTitle;
extern QLocale applicationLocale;
extern IdleDetector* idleDetector;

// The program file's name up to its first dot ("terminal-gui").
QString programBaseName();
// The program's directory followed by "/config/".
QString configDirectoryPath();
// Fills the seven path globals from a configuration directory (ending in "/") and a base name.
void fillGlobalPaths(const QString& configDirectory, const QString& baseName);

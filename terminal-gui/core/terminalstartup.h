#pragma once

#include <QStringList>

// Program entry of the terminal GUI: version query, refusal of the superuser, single
// instance, translations, globals, theme, main window, idle detector and event loop.
int runTerminalGui(int argc, char* argv[]);

class TerminalMain;
// What tells the panel GUI programs apart at start-up: their texts and their main window.
class QWidget;

struct PanelGuiProgram
{
    // "ZEDI Terminal GUI": the version line and the refusal of the superuser.
    QString productName;
    // The application name, e.g. "ZEDI Terminal".
    QString applicationName;
    // The second word of the window title, untranslated ("ВЕЛК").
    const char* titleWord = "ВЕЛК";
    TerminalMain* (*createWindow)() = nullptr;
};
int runPanelGui(int argc, char* argv[], const PanelGuiProgram& program);

// Registers the built-in images and style sheets of the static library.
void initTerminalResources();

// Shows a program's main window as the program does (frameless hints, shown, fitted to its
// screen with room for a title bar).
void showPanelWindow(QWidget* window);

// The first of the program's directory and its "/translations" folder holding fileName;
// empty when neither does.
QString findTranslationDirectory(const QString& programDirectory, const QString& fileName);

// Style sheet files of a theme: ":/styles/<theme>/*.css" when that folder exists, else the
// base ":/styles/*.css", in name order.
QStringList themeStyleSheetFiles(const QString& theme);
// Their texts, concatenated in that order; unreadable files are left out.
QString themeStyleSheet(const QString& theme);
// Reads "Misc/Theme" from the settings file and sets the application's style sheet.
void loadTheme();

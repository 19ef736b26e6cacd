#pragma once

#include <QString>

#include <functional>

class QApplication;
class QSettings;

// The control GUI's program entry: checks the command line and the user, reads the settings,
// loads translations and style sheets, logs in to the database and runs the event loop.
// Returns the process exit code.
int runControlGui(int argc, char** argv);

// Called once the application object exists (tests arm their timers there).
void setControlGuiStartupHook(std::function<void(QApplication&)> hook);

// Chooses currentDbProfile from "MAIN/LastDbIndex" of the main file, or a "db<n>" argument,
// and the profile file ("DB<key>" group, "MAIN/P3Port"); the current values are the defaults
// (the title only when titleFromCurrent).
void readStartupProfile(QSettings& main, QSettings& db, const QString& argument, bool titleFromCurrent);

// Resources of the control GUI library (pictures, style sheets).
void initControlGuiResources();

// The style sheets under ":/styles" ("*.css") joined, as start-up appends them to the
// application's style sheet.
QString builtInStyleSheets();

#pragma once

#include <functional>

class QApplication;

// The control GUI's program entry: checks the command line and the user, reads the settings,
// loads translations and style sheets, logs in to the database and runs the event loop.
// Returns the process exit code.
int runControlGui(int argc, char** argv);

// Called once the application object exists (tests arm their timers there).
void setControlGuiStartupHook(std::function<void(QApplication&)> hook);

// Resources of the control GUI library (pictures, style sheets).
void initControlGuiResources();

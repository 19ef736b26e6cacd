#pragma once

// Puts the terminal editor into the main window's table of editor windows (class "TerminalEditor");
// the program calls it before the main window opens, since the editor lives above the main
// window's library.
void registerTerminalEditorWindow();

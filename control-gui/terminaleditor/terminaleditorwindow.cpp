/*
 * Registers a creator for the terminal editor, which yields null unless the parent is the main
 * window that supplies the database.
 */
#include "terminaleditorwindow.h"

#include "mainwindow.h"
#include "terminaleditor.h"
#include "toolwindowfactory.h"

void registerTerminalEditorWindow()
{
    ToolWindowFactory::instance().registerWindow(QStringLiteral("TerminalEditor"), [](QWidget* parent, int hostId) {
        auto* window = qobject_cast<MainWindow*>(parent);
        return window ? new TerminalEditor(hostId, window->database(), parent) : nullptr;
    });
}

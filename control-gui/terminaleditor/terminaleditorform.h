#pragma once

// The terminal editor's generated form record, Ui_TerminalEditor, for the editor and its tests.
#include "specialspinbox.h"
#include "terminaleditorresources.h"
#include "ui_terminaleditor.h"

// The generated set-up and translation of the form, compiled once here: each is a function of
// thousands of lines that every caller's file would otherwise compile again.
void setupTerminalEditorForm(Ui_TerminalEditor& ui, QDialog* dialog);
void retranslateTerminalEditorForm(Ui_TerminalEditor& ui, QDialog* dialog);

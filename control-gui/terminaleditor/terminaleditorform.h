#pragma once

// The terminal editor's generated form record, Ui_TerminalEditor, for the editor and its tests.
#include "specialspinbox.h"
#include "terminaleditorresources.h"
#include "ui_terminaleditor.h"

/*
 * Wraps the generated methods; set-up must come first, since retranslation needs its widgets.
 */
#include "terminaleditorform.h"

void setupTerminalEditorForm(Ui_TerminalEditor& ui, QDialog* dialog)
{
    ui.setupUi(dialog);
}

void retranslateTerminalEditorForm(Ui_TerminalEditor& ui, QDialog* dialog)
{
    ui.retranslateUi(dialog);
}

#include "terminaleditor.h"

#include "terminaleditorfields.h"
#include "terminaleditorform.h"

#include <QStyle>

// Operations whose full form belongs to the editor's other pages (versions, trees, validation
// marks, toolbars, conference sources, general parameters). They keep their place in the load
// order; until those pages are built they leave the editor as it is.

void TerminalEditor::loadToolbars() {}
void TerminalEditor::loadConferenceGroups() {}

QString TerminalEditor::generalSectionText() const
{
    return QString();
}

void TerminalEditor::checkTOOLBARChanges()
{
    setPropertyAndRepolish(ui->btSaveToolbarSettings, "changed", exportFormText() != savedFormText);
}

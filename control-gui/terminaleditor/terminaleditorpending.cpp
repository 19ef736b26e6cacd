#include "terminaleditor.h"

#include "terminaleditorform.h"

#include <QStyle>

// Operations whose full form belongs to the editor's other pages (versions, trees, validation
// marks, toolbars, conference sources, general parameters). They keep their place in the load
// order; until those pages are built they leave the editor as it is.

void TerminalEditor::loadUIConfigTitle(int) {}
void TerminalEditor::updateProtectButton(int) {}
void TerminalEditor::validateWidgetChannels() {}
void TerminalEditor::resetRadioStationChannels() {}
void TerminalEditor::markInvalidHardware(const QList<int>&) {}
void TerminalEditor::loadToolbars() {}
void TerminalEditor::loadConferenceGroups() {}
void TerminalEditor::checkMAINChanges() {}
void TerminalEditor::delayedSaveProps() {}
void TerminalEditor::populateCircularTree() {}
void TerminalEditor::populateRadiosDepTree() {}

QString TerminalEditor::generalSectionText() const
{
    return QString();
}

void TerminalEditor::updateDependenciesOnButtonDeletion()
{
    if (treeRebuildSuspended)
        return;
    populateRadiosDepTree();
    populateCircularTree();
}

static void setPropertyAndRepolish(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    widget->style()->polish(widget);
    widget->update();
}

void TerminalEditor::checkUIChanges()
{
    const bool changed = uiForcedChanged || exportFormText() != savedFormText;
    setPropertyAndRepolish(ui->btEditorFileSave, "changed", changed);
    setPropertyAndRepolish(ui->lUiConfigName, "changed", changed);
}

void TerminalEditor::checkTOOLBARChanges()
{
    setPropertyAndRepolish(ui->btSaveToolbarSettings, "changed", exportFormText() != savedFormText);
}

/*
 * Finds unsaved edits in the terminal editor and marks the save controls through a dynamic
 * "changed" property. Settings fields are compared with a value kept on the field itself:
 * rememberMainSettings stores it, mainSettingsChanged reads it back, and checkMAINChanges paints
 * the result. The edited form is compared as a whole, by its exported text. rememberFieldValue and
 * isFieldChanged choose by widget class in parallel, so a field kind added to one needs the same
 * branch and value type in the other.
 */
#include "terminaleditor.h"

#include "terminaleditorfields.h"
#include "terminaleditorform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {

const char* const OValue = "OValue";

void setChangedMark(QWidget* widget, bool changed)
{
    setPropertyAndRepolish(widget, "changed", changed);
}

// User-role texts of the checked codecs in list order, comma-joined.
QString checkedCodecs(QListWidget* list)
{
    QString text;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            text += list->item(i)->data(Qt::UserRole).toString() + QLatin1Char(',');
    }
    // With A and C checked the loop builds "A,C," and the chop leaves "A,C"; on an empty text it
    // does nothing.
    text.chop(1);
    return text;
}

} // namespace

void TerminalEditor::checkUIChanges()
{
    const bool changed = uiForcedChanged || exportFormText() != savedFormText;
    setChangedMark(ui->btEditorFileSave, changed);
    setChangedMark(ui->lUiConfigName, changed);
    markInvalidHardware({});
}

void TerminalEditor::checkMAINChanges()
{
    setChangedMark(ui->btSaveMainSettings, mainSettingsChanged(true));
}

void TerminalEditor::setChangedMarks(bool changed)
{
    setChangedMark(ui->btVoiceVersionSave, changed);
    setChangedMark(ui->lVoiceConfigName, changed);
}

void TerminalEditor::rememberFieldValue(QObject* field)
{
    if (auto* box = qobject_cast<QCheckBox*>(field))
        field->setProperty(OValue, int(box->checkState()));
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        field->setProperty(OValue, combo->currentIndex());
    else if (auto* spin = qobject_cast<QSpinBox*>(field))
        field->setProperty(OValue, spin->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        field->setProperty(OValue, edit->text());
    else if (auto* edit = qobject_cast<QTextEdit*>(field))
        field->setProperty(OValue, edit->toPlainText());
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        field->setProperty(OValue, edit->toPlainText());
    else if (field == ui->lwCodecsDefault)
        field->setProperty(OValue, checkedCodecs(ui->lwCodecsDefault));
    else if (field == ui->tbMACs && extraAddressesItem) {
        // Writing the item roles would raise the table's change signal, so it is held back; the
        // previous blocking state returns afterwards, which keeps nested use intact.
        const bool blocked = ui->tbMACs->blockSignals(true);
        extraAddressesItem->setData(ExtraChangedRole, false);
        extraAddressesItem->setData(ExtraLoadedRole, extraAddressesItem->text());
        ui->tbMACs->blockSignals(blocked);
    }
}

bool TerminalEditor::isFieldChanged(QObject* field) const
{
    // The editor an item view opens in a cell is a private Qt class, hence the test by class name.
    if (!field || field->inherits("QExpandingLineEdit"))
        return false;
    // A field that was never remembered yields an invalid variant, read as 0 or empty text: a spin
    // box at 5 would then count as changed, one at 0 would not.
    const QVariant kept = field->property(OValue);
    if (auto* box = qobject_cast<QCheckBox*>(field))
        return int(box->checkState()) != kept.toInt();
    if (auto* combo = qobject_cast<QComboBox*>(field))
        return combo->currentIndex() != kept.toInt();
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        return spin->value() != kept.toInt();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text() != kept.toString();
    if (auto* edit = qobject_cast<QTextEdit*>(field))
        return edit->toPlainText() != kept.toString();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
        return edit->toPlainText() != kept.toString();
    if (field == ui->lwCodecsDefault)
        return checkedCodecs(ui->lwCodecsDefault) != kept.toString();
    if (field == ui->tbMACs)
        return extraAddressesItem && extraAddressesItem->data(ExtraChangedRole).toBool();
    return false;
}

bool TerminalEditor::mainSettingsChanged(bool includeAddressFields) const
{
    // A changed caller identity that buttons use goes out with a new form version.
    if (!changedAonsInUse.isEmpty())
        return true;
    if (includeAddressFields && (isFieldChanged(ui->edIPAddress) || isFieldChanged(ui->tbMACs)))
        return true;
    for (QWidget* field : ui->tabProps->findChildren<QWidget*>()) {
        // The line edit inside a spin box repeats the value of the spin box, which is tested
        // itself.
        if (field == ui->tableAONs || field->objectName() == QLatin1String("qt_spinbox_lineedit"))
            continue;
        if (isFieldChanged(field))
            return true;
    }
    return false;
}

void TerminalEditor::rememberMainSettings()
{
    // Stopped before the new values are kept, so that no check already scheduled fires after them.
    mainChangeTimer->stop();
    for (QWidget* field : ui->tabProps->findChildren<QWidget*>())
        rememberFieldValue(field);
}

void TerminalEditor::setDefaultRadioPriority(int priority)
{
    const int index = ui->cbRadioPrioDefault->findData(priority, Qt::UserRole, Qt::MatchExactly);
    ui->cbRadioPrioDefault->setCurrentIndex(index < 0 ? 15 : index);
    // The index is read back from the box and kept at once, so a priority set from code does not
    // count as an edit.
    ui->cbRadioPrioDefault->setProperty(OValue, ui->cbRadioPrioDefault->currentIndex());
}


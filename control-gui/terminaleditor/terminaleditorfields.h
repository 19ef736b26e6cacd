#pragma once

#include <QVector>

class QObject;
class QVariant;
class QWidget;

// One field of a property page and the widget property it shows. Selection fills the field from
// the property, the save writes it back; both read the same table so they cannot drift apart.
struct PanelField
{
    enum Kind {
        Checked,    // check box = bool (an int property stores 1 or 0)
        Unchecked,  // check box = !bool
        NoFixation, // check box = buttonKind is NoFixationKind
        Text,       // line edit or plain text edit
        Number,     // spin box or double spin box
        UserValue,  // combo box item whose user role equals the value
    };
    const char* control;
    const char* property;
    Kind kind;
};

// Page fields of each selectable class, in the order the save writes them.
const QVector<PanelField>& buttonPanelFields();
const QVector<PanelField>& radioPanelFields();
const QVector<PanelField>& radioGgsPanelFields();
const QVector<PanelField>& radioEd137PanelFields();
// Talk device page, shared by all classes (the PTT priority only by radio stations).
const QVector<PanelField>& vexaPanelFields(bool radio);

void fillPanelField(QWidget* page, const PanelField& field, const QObject* widget);
void savePanelField(QWidget* page, const PanelField& field, QObject* widget);

// Sets a dynamic property the style sheet draws from ("invalid", "changed") and applies it at once.
void setPropertyAndRepolish(QWidget* widget, const char* name, const QVariant& value);

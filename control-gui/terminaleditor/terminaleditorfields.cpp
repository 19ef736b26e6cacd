/*
 * Moves values between the controls of a property page and the Qt properties of a widget, driven
 * by tables of control name, property name and kind. Table rows go one at a time to
 * fillPanelField, which shows the widget's values, or to savePanelField, which stores the edits.
 * Both find the control by name in the page and choose the conversion by its actual class, while
 * the kind only matters for check boxes. The two branch chains therefore have to be changed
 * together. A row whose control is not found is skipped without a message.
 */
#include "terminaleditorfields.h"

#include "zurvbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>

using F = PanelField;

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. Names are matched as strings at run time: after renaming a form control or property the
// code still compiles, but the row stops working.
const QVector<PanelField>& buttonPanelFields()
{
    // The volume row is inverted because the box disables what the property allows:
    // volumeAdjustAllowed true shows a clear box, and ticking the box stores false.
    static const QVector<PanelField> fields = {
        {"edButtonTitle", "text", F::Text},
        {"cbNoFixation", "buttonKind", F::NoFixation},
        {"cbAutoAnswer", "autoanswer", F::Checked},
        {"cbEmergency", "emergency", F::Checked},
        {"cbSimplex", "simplex", F::Checked},
        {"cbHalfduplex", "halfduplex", F::Checked},
        {"cbConfCircular", "confCircular", F::Checked},
        {"cbSimultaneousActivate", "simultaneousActivate", F::Checked},
        {"cbDisableVolumeChange", "volumeAdjustAllowed", F::Unchecked},
        {"cbIncomingCallMute", "muteIncomingCall", F::Checked},
        {"cbParallelChannel", "parallelChannel", F::Checked},
        {"cbPlayMoh", "playMoh", F::Checked},
        {"edMaxCallSilence_Button", "maxCallSilence", F::Number},
        {"edDTMF", "DTMF", F::Text},
        {"cbDTMFNeedDialer", "DTMFNeedDialer", F::Checked},
    };
    return fields;
}

// Many of these properties recur in the two station tables below under control names with another
// suffix. A property added here reaches the other station pages only when it gets a row in their
// tables too.
const QVector<PanelField>& radioPanelFields()
{
    // The cb prefix covers check boxes and combo boxes alike; the UserValue rows, such as
    // cbRadioRTEModeNormal, are the combo boxes.
    static const QVector<PanelField> fields = {
        {"cbNoFixation_Radio", "buttonKind", F::NoFixation},
        {"cbRadioTxHoldToActivate", "txHoldToActivate", F::Checked},
        {"cbRadioBssHoldToActivate", "bssHoldToActivate", F::Checked},
        {"cbRadioRxActivateWithTx", "rxActivateWithTx", F::Checked},
        {"cbRadioShowSessionlessVad", "showSessionlessVad", F::Checked},
        {"cbListenOnly_Radio", "listenOnly", F::Checked},
        {"cbRadioPowerSwitch", "powerSwitch", F::Checked},
        {"cbRadioBSSSwitch", "bssSwitch", F::Checked},
        {"cbRadioPttSwitch", "pttSwitch", F::Checked},
        {"cbRadioBssAllowPreferredTxSelection", "bssAllowPreferredTxSelection", F::Checked},
        {"cbRadioCarrierSpacing", "carrierSpacing", F::Checked},
        {"cbRadioPttOnAllChannels", "pttOnAllChannels", F::Unchecked},
        {"edRadioTitle", "radioTitle", F::Text},
        {"edRadioFrequency", "radioFrequency", F::Number},
        {"cbRadioFreqInit", "radioFrequencyInit", F::Checked},
        {"cbRadioFreqChangeAllowed", "radioFrequencyChangeAllowed", F::Checked},
        {"edRadioGroupID", "radioGroupID", F::Number},
        {"edRadioPttWidth", "radioPttWidth", F::Number},
        {"edRadioBearingAddress", "bearingAddress", F::Text},
        {"cbRadioSendBearing", "sendBearing", F::Checked},
        {"cbRadioSelcal", "selcal", F::Checked},
        {"cbRadioRTEModeNormal", "rteModeNormal", F::UserValue},
        {"cbRadioRTEModeSelcal", "rteModeSelcal", F::UserValue},
        {"cbRadioReserve", "reserveSwitch", F::Checked},
        {"cbRadioStandby", "standbySwitch", F::Checked},
        {"cbRadioRxPrio", "rxPriority", F::Checked},
        {"cbRadioPreventRxOff", "rxPreventOff", F::Checked},
        {"cbRadioPreventRxOffLocal", "rxPreventOffLocal", F::Checked},
        {"cbRadioExcludeFromShortdoc", "excludeFromShortdoc", F::Checked},
        {"cbRadioExcludeFromVolume", "excludeFromVolume", F::Checked},
        {"cbRadioExcludeFromSplit", "excludeFromSplit", F::Checked},
        {"cbRadioExcludeFromGlobalHeadset", "excludeFromGlobalHeadset", F::Checked},
        {"cbRadioDisableVolumeChange", "volumeAdjustAllowed", F::Unchecked},
    };
    return fields;
}

// Unlike the other two station tables, this one has both caller and called, and it has no rows for
// txHoldToActivate or standbySwitch.
const QVector<PanelField>& radioGgsPanelFields()
{
    static const QVector<PanelField> fields = {
        {"cbNoFixation_RadioGgs", "buttonKind", F::NoFixation},
        {"cbListenOnly_RadioGgs", "listenOnly", F::Checked},
        {"cbRadioPowerSwitchGgs", "powerSwitch", F::Checked},
        {"cbRadioBSSSwitchGgs", "bssSwitch", F::Checked},
        {"edRadioTitleGgs", "radioTitle", F::Text},
        {"edInParamAONRadioGgs", "caller", F::Text},
        {"edOutParamAONRadioGgs", "called", F::Text},
        {"edRadioFrequencyGgs", "radioFrequency", F::Number},
        {"cbRadioFreqInitGgs", "radioFrequencyInit", F::Checked},
        {"cbRadioFreqChangeAllowedGgs", "radioFrequencyChangeAllowed", F::Checked},
        {"edRadioGroupIDGgs", "radioGroupID", F::Number},
        {"edRadioPttWidthGgs", "radioPttWidth", F::Number},
        {"edRadioBearingAddressGgs", "bearingAddress", F::Text},
        {"cbRadioSendBearingGgs", "sendBearing", F::Checked},
        {"cbRadioSelcalGgs", "selcal", F::Checked},
        {"cbRadioRTEModeNormalGgs", "rteModeNormal", F::UserValue},
        {"cbRadioRTEModeSelcalGgs", "rteModeSelcal", F::UserValue},
        {"cbRadioReserveGgs", "reserveSwitch", F::Checked},
        {"cbRadioRxPrioGgs", "rxPriority", F::Checked},
        {"cbRadioPreventRxOffGgs", "rxPreventOff", F::Checked},
        {"cbRadioExcludeFromShortdocGgs", "excludeFromShortdoc", F::Checked},
        {"cbRadioExcludeFromVolumeGgs", "excludeFromVolume", F::Checked},
        {"cbRadioExcludeFromSplitGgs", "excludeFromSplit", F::Checked},
        {"cbRadioDisableVolumeChangeGgs", "volumeAdjustAllowed", F::Unchecked},
    };
    return fields;
}

// Only this table has tetraMode. It has caller without called and standbySwitch without
// reserveSwitch, so it is not radioGgsPanelFields with another suffix.
const QVector<PanelField>& radioEd137PanelFields()
{
    static const QVector<PanelField> fields = {
        {"cbNoFixation_RadioEd137", "buttonKind", F::NoFixation},
        {"cbListenOnly_RadioEd137", "listenOnly", F::Checked},
        {"cbRadioPowerSwitchEd137", "powerSwitch", F::Checked},
        {"cbRadioBSSSwitchEd137", "bssSwitch", F::Checked},
        {"cbRadioTxHoldToActivateEd137", "txHoldToActivate", F::Checked},
        {"edRadioTitleEd137", "radioTitle", F::Text},
        {"edInParamAONRadioEd137", "caller", F::Text},
        {"edRadioFrequencyEd137", "radioFrequency", F::Number},
        {"cbRadioFreqInitEd137", "radioFrequencyInit", F::Checked},
        {"cbRadioFreqChangeAllowedEd137", "radioFrequencyChangeAllowed", F::Checked},
        {"edRadioGroupIDEd137", "radioGroupID", F::Number},
        {"edRadioPttWidthEd137", "radioPttWidth", F::Number},
        {"edRadioBearingAddressEd137", "bearingAddress", F::Text},
        {"cbRadioSendBearingEd137", "sendBearing", F::Checked},
        {"cbRadioSelcalEd137", "selcal", F::Checked},
        {"cbRadioRTEModeNormalEd137", "rteModeNormal", F::UserValue},
        {"cbRadioRTEModeSelcalEd137", "rteModeSelcal", F::UserValue},
        {"cbRadioStandbyEd137", "standbySwitch", F::Checked},
        {"cbRadioRxPrioEd137", "rxPriority", F::Checked},
        {"cbRadioPreventRxOffEd137", "rxPreventOff", F::Checked},
        {"cbRadioExcludeFromShortdocEd137", "excludeFromShortdoc", F::Checked},
        {"cbRadioExcludeFromVolumeEd137", "excludeFromVolume", F::Checked},
        {"cbRadioExcludeFromSplitEd137", "excludeFromSplit", F::Checked},
        {"cbRadioDisableVolumeChangeEd137", "volumeAdjustAllowed", F::Unchecked},
        {"cbRadioTetraModeEd137", "tetraMode", F::Checked},
    };
    return fields;
}

// False gives the four common rows, true gives the same four followed by pttPriority.
const QVector<PanelField>& vexaPanelFields(bool radio)
{
    static const QVector<PanelField> button = {
        {"cbVexaListener", "vexaListener", F::UserValue},
        {"cbVexaTalker", "vexaTalker", F::UserValue},
        {"edVexaPlayVolume", "vexaPlayVolume", F::Number},
        {"edVexaTalkVolume", "vexaTalkVolume", F::Number},
    };
    // This list copies button, so button must be declared first; both are built on the first call,
    // whichever one is asked for.
    static const QVector<PanelField> station = button + QVector<PanelField>{
        {"cbRadioPttPrio", "pttPriority", F::UserValue},
    };
    return radio ? station : button;
}

// Sets the box without emitting its change signals, so slots connected to them do not take the
// filling of a page for a click by the user.
static void setCheckedQuietly(QCheckBox* box, bool on)
{
    // blockSignals returns the earlier state. Restoring that state instead of plain false keeps
    // the box silent if it was already blocked before the call.
    const bool blocked = box->blockSignals(true);
    box->setChecked(on);
    box->blockSignals(blocked);
}

// A property the widget does not have reads as an invalid QVariant, which converts to false, 0 or
// an empty text. The control then shows that default, and an Unchecked box appears ticked.
void fillPanelField(QWidget* page, const PanelField& field, const QObject* widget)
{
    // findChild searches the whole subtree, so the control may sit in a nested container, but its
    // name has to be unique within the page.
    QWidget* control = page->findChild<QWidget*>(QLatin1String(field.control));
    if (!control)
        return;
    const QVariant value = widget->property(field.property);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        if (field.kind == F::NoFixation)
            setCheckedQuietly(box, value.toInt() == ZURVButton::NoFixationKind);
        else
            setCheckedQuietly(box, field.kind == F::Unchecked ? !value.toBool() : value.toBool());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The text, double spin box and combo box branches do not block signals, so slots
        // connected to their change signals run while the page is filled.
        edit->setText(value.toString());
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        edit->setPlainText(value.toString());
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        edit->setPlainText(value.toString());
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // A spin box with the focus is not refilled, so a refresh does not replace a number that
        // is being typed.
        if (!spin->hasFocus()) {
            const bool blocked = spin->blockSignals(true);
            spin->setValue(value.toInt());
            spin->blockSignals(blocked);
        }
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        spin->setValue(value.toDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // findData gives -1 when no item carries the value, and qMax turns that into the first
        // entry: with item data 0, 1 and 2, a property value of 7 selects the item at index 0.
        combo->setCurrentIndex(qMax(0, combo->findData(value.toInt(), Qt::UserRole, Qt::MatchExactly)));
    }
}

// The property is written even when the value has not changed, so a setter behind it runs on every
// save of its row.
void savePanelField(QWidget* page, const PanelField& field, QObject* widget)
{
    QWidget* control = page->findChild<QWidget*>(QLatin1String(field.control));
    if (!control)
        return;
    QVariant value;
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // The cast stores a plain int, which fillPanelField reads back with toInt. A clear box
        // gives FixationKind.
        if (field.kind == F::NoFixation)
            value = int(box->isChecked() ? ZURVButton::NoFixationKind : ZURVButton::FixationKind);
        else
            value = field.kind == F::Unchecked ? !box->isChecked() : box->isChecked();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        value = edit->text();
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        value = edit->toPlainText();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        value = edit->toPlainText();
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        value = spin->value();
    } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        value = spin->value();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // What is stored is the item's user data, not its index: an item at index 2 with data 5
        // stores 5. Without a current item the result is 0.
        value = combo->currentIndex() < 0 ? 0 : combo->currentData(Qt::UserRole).toInt();
    } else {
        // A control of another class leaves the property as it was. Passing on the still invalid
        // value would remove a dynamic property.
        return;
    }
    // A name the class does not declare is no error for Qt: the value becomes a dynamic property,
    // so a misspelt table row goes unnoticed.
    widget->setProperty(field.property, value);
}

void setPropertyAndRepolish(QWidget* widget, const char* name, const QVariant& value)
{
    widget->setProperty(name, value);
    // Qt does not evaluate style sheet property selectors again when a dynamic property changes.
    // Polishing does that, and update schedules the repaint.
    widget->style()->polish(widget);
    widget->update();
}

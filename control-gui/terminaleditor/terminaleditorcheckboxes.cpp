/*
 * Keeps the check boxes of the property panel consistent and shows the rows that suit the chosen
 * station type. The panel's boxes share one slot, which works in a fixed order: exclusion rules
 * for a click by the user, then boxes forced by others, then row visibility, then a single save.
 * Boxes changed by the slot call it again, but without focus, so those nested calls refresh the
 * panel without applying the user rules or saving. A state of -1, which no check box sends, asks
 * for a refresh of all three radio pages.
 */
#include "terminaleditor.h"

#include "terminaleditorform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

namespace {

// Only a real change of the flag, so that unchanged rows cause no relayout.
void setVisibleIfChanged(QWidget* widget, bool visible)
{
    // isHidden() is the widget's own flag and stays meaningful on a page that is not shown, where
    // isVisible() would be false for its children; equal values here mean the flag must flip.
    if (widget && widget->isHidden() == visible)
        widget->setVisible(visible);
}

void uncheckOthers(QWidget* page, QCheckBox* keep, bool keepBss)
{
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        // With keepBss, boxes with "bss" in their object name keep their state, so those names
        // matter.
        if (box == keep || (keepBss && box->objectName().contains(QLatin1String("bss"), Qt::CaseInsensitive)))
            continue;
        box->setChecked(false);
    }
}

} // namespace

void TerminalEditor::connectPropertyCheckBoxes()
{
    // A repeated call adds no second connection, so the slot still runs once per change.
    for (QCheckBox* box : ui->pPropEditor->findChildren<QCheckBox*>())
        connect(box, &QCheckBox::stateChanged, this, &TerminalEditor::on_PropCheckboxStateChanged,
                Qt::UniqueConnection);
}

// The page of a station type box whose rule clears the page's other boxes, or null.
QWidget* TerminalEditor::stationTypePage(QCheckBox* box) const
{
    if (box == ui->cbRadioPowerSwitch || box == ui->cbRadioPttSwitch || box == ui->cbRadioBSSSwitch)
        return ui->propRadio;
    if (box == ui->cbRadioPowerSwitchGgs || box == ui->cbRadioBSSSwitchGgs)
        return ui->propRadioGgs;
    // The ED-137 type boxes have no such rule and also end here.
    return nullptr;
}

void TerminalEditor::on_PropCheckboxStateChanged(int state)
{
    // While the panel is being filled, changes come from loading, not from input; running the
    // rules would alter the loaded values.
    if (propertyPanelFilling)
        return;
    auto* sender = qobject_cast<QCheckBox*>(this->sender());
    // The focus test separates a click from setChecked in code; a direct call without a sender is
    // not a user action either.
    const bool byUser = sender && sender->hasFocus() && ui->mainTabs->currentWidget() == ui->tabEditor;
    if (byUser) {
        const bool on = sender->isChecked();
        // Simplex passes its own state to both options, so unticking it also clears them.
        if (sender == ui->cbSimplex) {
            ui->cbNoFixation->setChecked(on);
            ui->cbAutoAnswer->setChecked(on);
            if (on) {
                ui->cbHalfduplex->setChecked(false);
                ui->cbConfCircular->setChecked(false);
            }
        } else if (sender == ui->cbHalfduplex) {
            // Unticking half-duplex leaves cbNoFixation ticked; the box merely becomes changeable
            // again unless simplex holds it.
            if (on) {
                ui->cbNoFixation->setChecked(true);
                ui->cbSimplex->setChecked(false);
                ui->cbConfCircular->setChecked(false);
            }
        } else if (sender == ui->cbNoFixation) {
            if (!on) {
                ui->cbSimplex->setChecked(false);
                ui->cbHalfduplex->setChecked(false);
            }
        } else if (sender == ui->cbAlarmMode1 || sender == ui->cbAlarmMode3) {
            // The two modes exclude each other. Unticking the other one raises a nested call
            // without focus, so cbAlarm returns to its first entry only when the user leaves both
            // off.
            QCheckBox* other = sender == ui->cbAlarmMode1 ? ui->cbAlarmMode3 : ui->cbAlarmMode1;
            if (on)
                other->setChecked(false);
            else if (!other->isChecked())
                ui->cbAlarm->setCurrentIndex(0);
            ui->listAlarmPathsExclusions->setEnabled(ui->cbAlarmMode3->isChecked());
            ui->lAlarmPathsExclusions->setEnabled(ui->cbAlarmMode3->isChecked());
        } else if (QWidget* typePage = stationTypePage(sender)) {
            // Power and PTT switch types take no other option; BSS keeps its own ones.
            if (on)
                uncheckOthers(typePage, sender,
                              sender == ui->cbRadioBSSSwitch || sender == ui->cbRadioBSSSwitchGgs);
        } else if (sender == ui->cbRadioPreventRxOff) {
            if (on)
                ui->cbRadioPreventRxOffLocal->setChecked(false);
        } else if (sender == ui->cbRadioPreventRxOffLocal) {
            if (on)
                ui->cbRadioPreventRxOff->setChecked(false);
        }
    }

    // A disabled box shows the value it is forced to.
    ui->cbAutoAnswer->setEnabled(!ui->cbSimplex->isChecked());
    if (!ui->cbAutoAnswer->isEnabled())
        ui->cbAutoAnswer->setChecked(true);
    // The order counts: this step may tick cbNoFixation, and the cbConfCircular rule below reads
    // the result. Half-duplex on forces cbNoFixation on, and cbConfCircular is then disabled and
    // cleared.
    ui->cbNoFixation->setEnabled(!ui->cbSimplex->isChecked() && !ui->cbHalfduplex->isChecked());
    if (!ui->cbNoFixation->isEnabled())
        ui->cbNoFixation->setChecked(true);
    ui->cbConfCircular->setEnabled(!ui->cbSimplex->isChecked() && !ui->cbHalfduplex->isChecked() &&
                                   !ui->cbNoFixation->isChecked());
    if (!ui->cbConfCircular->isEnabled())
        ui->cbConfCircular->setChecked(false);
    ui->cbRadioBssAllowPreferredTxSelection->setEnabled(ui->cbRadioBSSSwitch->isChecked());
    if (!ui->cbRadioBssAllowPreferredTxSelection->isEnabled())
        ui->cbRadioBssAllowPreferredTxSelection->setChecked(false);

    // Painting pauses while many rows change visibility and resumes below, which avoids flicker
    // and repeated redraws.
    ui->toolBoxPropEdit->setUpdatesEnabled(false);
    const QList<QCheckBox*> radioTypes = {ui->cbRadioTypeNormal, ui->cbListenOnly_Radio, ui->cbRadioPowerSwitch,
                                          ui->cbRadioBSSSwitch, ui->cbRadioPttSwitch};
    if (state == -1 || radioTypes.contains(sender)) {
        // With only the BSS box ticked, the channel and frequency rows go, and the BSS hold and
        // carrier spacing options appear.
        const bool n = ui->cbRadioTypeNormal->isChecked(), l = ui->cbListenOnly_Radio->isChecked(),
                   p = ui->cbRadioPowerSwitch->isChecked(), b = ui->cbRadioBSSSwitch->isChecked(),
                   t = ui->cbRadioPttSwitch->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(ui->wRadioPttWidth), static_cast<QWidget*>(ui->cbRadioTxHoldToActivate),
                           static_cast<QWidget*>(ui->cbRadioRxActivateWithTx), static_cast<QWidget*>(ui->cbRadioSelcal),
                           static_cast<QWidget*>(ui->pRadioRTEMode), static_cast<QWidget*>(ui->cbRadioPttOnAllChannels),
                           static_cast<QWidget*>(ui->cbRadioSendBearing), static_cast<QWidget*>(ui->wRadioSendBearing)})
            setVisibleIfChanged(w, n);
        setVisibleIfChanged(ui->widgetRadioChannels, n || l || p);
        for (QWidget* w : {static_cast<QWidget*>(ui->pRadioFreq), static_cast<QWidget*>(ui->cbRadioShowSessionlessVad),
                           static_cast<QWidget*>(ui->cbRadioStandby), static_cast<QWidget*>(ui->cbRadioReserve),
                           static_cast<QWidget*>(ui->cbRadioPreventRxOff), static_cast<QWidget*>(ui->cbRadioPreventRxOffLocal),
                           static_cast<QWidget*>(ui->cbRadioRxPrio), static_cast<QWidget*>(ui->cbRadioExcludeFromShortdoc),
                           static_cast<QWidget*>(ui->cbRadioDisableVolumeChange),
                           static_cast<QWidget*>(ui->cbRadioExcludeFromVolume),
                           static_cast<QWidget*>(ui->cbRadioExcludeFromSplit),
                           static_cast<QWidget*>(ui->cbRadioExcludeFromGlobalHeadset)})
            setVisibleIfChanged(w, n || l);
        setVisibleIfChanged(ui->cbNoFixation_Radio, n || t);
        setVisibleIfChanged(ui->cbRadioBssHoldToActivate, b);
        setVisibleIfChanged(ui->cbRadioCarrierSpacing, b);
        setVisibleIfChanged(ui->lRadioParamsExTitle, !p);
    }
    if (state == -1 || sender == ui->cbRadioTypeNormalGgs || sender == ui->cbListenOnly_RadioGgs) {
        const bool n = ui->cbRadioTypeNormalGgs->isChecked(), l = ui->cbListenOnly_RadioGgs->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(ui->cbRadioSelcalGgs), static_cast<QWidget*>(ui->pRadioRTEModeGgs),
                           static_cast<QWidget*>(ui->cbRadioSendBearingGgs), static_cast<QWidget*>(ui->wRadioSendBearingGgs)})
            setVisibleIfChanged(w, n);
        for (QWidget* w : {static_cast<QWidget*>(ui->cbRadioExcludeFromShortdocGgs),
                           static_cast<QWidget*>(ui->cbRadioDisableVolumeChangeGgs),
                           static_cast<QWidget*>(ui->cbRadioExcludeFromVolumeGgs),
                           static_cast<QWidget*>(ui->cbRadioExcludeFromSplitGgs)})
            setVisibleIfChanged(w, n || l);
    }
    if (state == -1 || sender == ui->cbRadioTypeNormalEd137 || sender == ui->cbListenOnly_RadioEd137 ||
        sender == ui->cbRadioTetraModeEd137) {
        const bool n = ui->cbRadioTypeNormalEd137->isChecked();
        for (QWidget* w : {static_cast<QWidget*>(ui->wRadioPttWidthEd137), static_cast<QWidget*>(ui->cbNoFixation_RadioEd137),
                           static_cast<QWidget*>(ui->cbRadioTxHoldToActivateEd137)})
            setVisibleIfChanged(w, n);
        const bool tetra = ui->cbRadioTetraModeEd137->isChecked();
        // Builds names such as "edRadioEd137_RxAddr2"; rows 2 to 4 hide in TETRA mode, row 1 is
        // not touched. A name without a widget gives null, which setVisibleIfChanged ignores.
        for (const char* dir : {"Rx", "Tx"})
            for (const char* kind : {"L", "Addr", "Freq", "McastL", "Mcast", "Sep", "Spa", "Cap"})
                for (int row = 2; row <= 4; ++row)
                    setVisibleIfChanged(ui->widgetRadioEd137Addr->findChild<QWidget*>(
                                            QStringLiteral("edRadioEd137_%1%2%3").arg(QLatin1String(dir), QLatin1String(kind)).arg(row)),
                                        !tetra);
    }
    ui->toolBoxPropEdit->setUpdatesEnabled(true);
    // Runs after the type rules, which may have just shown these rows: with a normal type and
    // cbRadioSendBearing unticked, wRadioSendBearing is shown above and hidden here. A ticked box
    // that is itself hidden does not keep its row.
    auto follows = [](QWidget* row, QCheckBox* box) {
        setVisibleIfChanged(row, !box->isHidden() && box->isChecked());
    };
    follows(ui->wRadioSendBearing, ui->cbRadioSendBearing);
    follows(ui->pRadioRTEMode, ui->cbRadioSelcal);
    follows(ui->wRadioSendBearingGgs, ui->cbRadioSendBearingGgs);
    follows(ui->pRadioRTEModeGgs, ui->cbRadioSelcalGgs);
    // The page is filled with the boxes' signals blocked, so the ED-137 bearing row follows here too.
    follows(ui->wRadioSendBearingEd137, ui->cbRadioSendBearingEd137);

    // Last, so that the forced values are settled and one click causes one save.
    if (byUser)
        ui->btSaveProps->click();
}

/*
 * Moves the property panel from one selected widget to the next. Each selection slot takes its
 * widget from sender() and calls beginSelection, which records the selection, blanks the panel
 * through clearSelection and opens the tool box pages that suit the class. The slot then copies
 * the values of its own class into the panel, fillSharedPages adds the talk devices and the member
 * tree, and endSelection finishes. propertyPanelFilling is up from the first step to the last, so
 * a slot that calls beginSelection must also reach endSelection.
 */
#include "terminaleditor.h"
#include "gui/plaintooltip.h"

#include "appstate.h"

#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Dynamic property set on the widget shown in the panel. clearSelection finds the old selection by
// this mark, because beginSelection has already overwritten the selected pointers by the time it
// calls it.
const char* const SelectedMark = "selectedInDesigner";

ZURVRadioStationCore* stationCore(QWidget* widget)
{
    // Gives null for a widget that is not a station, so callers test the result before using it.
    return dynamic_cast<ZURVRadioStationCore*>(widget);
}

void resetSelector(QToolButton* selector, const QString& text)
{
    // Zero is also what showChannelSelector stores for a widget without a channelID, since an
    // unset property reads as 0.
    selector->setProperty("chanid", 0);
    selector->setText(text);
    selector->setToolTip(plainToolTip(text));
}

} // namespace

QString TerminalEditor::channelTitle(int channelId) const
{
    // The fallback text doubles as a marker: showChannelSelector compares the title with the same
    // literal to flag an unknown channel, so the two must be changed together.
    return terminalChannels.value(channelId, tr("Неизвестное оборудование"));
}

void TerminalEditor::clearSelection()
{
    // With reselecting set, the marks, the field values and the enabled state all stay.
    // beginSelection then finds its widget still marked and skips the restyling.
    if (reselecting)
        return;
    for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>()) {
        if (button->property(SelectedMark).toBool()) {
            button->setProperty(SelectedMark, false);
            button->refreshStyle(false);
        }
    }
    for (QWidget* widget : ui->guiContainer->findChildren<QWidget*>()) {
        ZURVRadioStationCore* station = stationCore(widget);
        if (station && widget->property(SelectedMark).toBool()) {
            widget->setProperty(SelectedMark, false);
            station->refreshStyle();
        }
    }

    // Generic blanking by widget type, so a field added to the panel is reset without being listed
    // here. Line edits and combo boxes still emit their change signals, which is why
    // beginSelection raises propertyPanelFilling before the call.
    for (QWidget* child : ui->pPropEditor->findChildren<QWidget*>()) {
        if (auto* box = qobject_cast<QCheckBox*>(child)) {
            const bool blocked = box->blockSignals(true);
            box->setChecked(false);
            box->blockSignals(blocked);
        } else if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            // The recursive search also returns the line edit inside a spin box or an editable
            // combo box. Those belong to their parent, which has its own branch below, and
            // clearing them directly would leave the parent showing no text.
            if (!qobject_cast<QSpinBox*>(edit->parentWidget()) && !qobject_cast<QComboBox*>(edit->parentWidget()))
                edit->clear();
        } else if (auto* edit = qobject_cast<QTextEdit*>(child)) {
            edit->clear();
        } else if (auto* edit = qobject_cast<QPlainTextEdit*>(child)) {
            edit->clear();
        } else if (auto* spin = qobject_cast<QSpinBox*>(child)) {
            setSpinBoxValueQuietly(spin, 0);
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(child)) {
            spin->setValue(0);
        } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
            combo->setCurrentIndex(0);
        }
    }

    resetSelector(ui->btSelectChannel, tr("Выбрать канал"));
    // The optional digit takes in btSelectChannel_Radio as well as btSelectChannel2_Radio, while
    // the closing anchor keeps out btSelectChannel_RadioGgs and btSelectChannel_RadioEd137, which
    // are reset by name below.
    static const QRegularExpression radioSelector(QStringLiteral("^btSelectChannel\\d?_Radio$"));
    for (QToolButton* selector : ui->propRadio->findChildren<QToolButton*>(radioSelector)) {
        resetSelector(selector, tr("Выбрать радиостанцию"));
        selector->setMenu(nullptr);
        selector->setPopupMode(QToolButton::DelayedPopup);
    }
    resetSelector(ui->btSelectChannel_RadioGgs, tr("Выбрать радиостанцию"));
    resetSelector(ui->btSelectChannel_RadioEd137, tr("Выбрать канал"));

    // Has to come after the loop over the panel's children, which puts spin boxes at 0; these six
    // must end at -1.
    for (QSpinBox* spin : {ui->edRadioGroupID, ui->edRadioPttWidth, ui->edRadioGroupIDGgs, ui->edRadioPttWidthGgs,
                           ui->edRadioGroupIDEd137, ui->edRadioPttWidthEd137})
        setSpinBoxValueQuietly(spin, -1);
    ui->cbRadioTypeNormal->setChecked(true);
    ui->cbRadioTypeNormalGgs->setChecked(true);
    ui->cbRadioTypeNormalEd137->setChecked(true);
    ui->cbRadioTetraModeEd137->setChecked(false);

    // Unchecking an item emits itemChanged, so the list is silenced and its earlier blocking state
    // is put back afterwards, in case a caller had blocked it too.
    const bool blocked = ui->listRadioPtt->blockSignals(true);
    for (int i = 0; i < ui->listRadioPtt->count(); ++i)
        ui->listRadioPtt->item(i)->setCheckState(Qt::Unchecked);
    ui->listRadioPtt->blockSignals(blocked);

    // Called alone, this method leaves the panel disabled, meaning nothing is selected.
    // beginSelection enables it again straight afterwards.
    ui->pPropEditor->setEnabled(false);
}

// The first steps every selection handler shares; page is the class page (1-4).
void TerminalEditor::beginSelection(QWidget* widget, int page)
{
    propertyPanelFilling = true;
    // A cast that does not fit gives null, so selecting a station also drops the pointer to a
    // button selected earlier, with no separate reset.
    selectedButton = qobject_cast<ZURVButton*>(widget);
    selectedRadioStation = qobject_cast<ZURVRadioStation*>(widget);
    selectedRadioStationGgs = qobject_cast<ZURVRadioStationGgs*>(widget);
    selectedRadioStationEd137 = qobject_cast<ZURVRadioStationEd137*>(widget);
    clearSelection();
    ui->pPropEditor->setEnabled(true);
    // A detached panel is hidden by every load; the selection brings it back.
    if (featureSettings.value(QStringLiteral("ShowPropsDetached")).toBool()) {
        ui->pPropEditor->show();
        ui->pPropEditor->raise();
    }

    // After a normal clearSelection the mark is off and is set here. It is still on when
    // reselecting kept it, and the style is then left alone.
    if (!widget->property(SelectedMark).toBool()) {
        widget->setProperty(SelectedMark, true);
        if (selectedButton)
            selectedButton->refreshStyle(false);
        else if (ZURVRadioStationCore* station = stationCore(widget))
            station->refreshStyle();
    }

    // Page 0 (panel) always; the class page; talk devices; circular list or dependent radios.
    QToolBox* box = ui->toolBoxPropEdit;
    // A button (page 1) gives {0, 1, 5, 6}, so pages 2, 3, 4 and 7 are disabled; page 3 gives {0,
    // 3, 5, 7}.
    const QSet<int> enabled = {0, page, 5, page == 1 ? 6 : 7};
    // The tool box itself moves off a page being disabled, to a neighbour: judge by the page shown before.
    const int shown = box->currentIndex();
    for (int i = 1; i < box->count(); ++i)
        box->setItemEnabled(i, enabled.contains(i));
    // A page that both widgets share stays open: with page 5 shown, going from a button to a
    // station keeps 5. With page 6 shown, the same step opens the station's class page, since 6 is
    // not in its set.
    if (!enabled.contains(shown))
        box->setCurrentIndex(page);

    ui->wRadioPttList->show();
    // These delays are filled in ui_radioSelected alone, so the other classes hide the row.
    ui->wRadioRxDelayMux->setVisible(selectedRadioStation != nullptr);
    showWidgetGeometry(panelOf(widget), false);
    const QList<QSpinBox*> fields = geometryFields(widget);
    // The order must match that of geometryFields. The loop bound comes from the fields and not
    // from this array, so geometryFields may return four spin boxes at most.
    const int values[] = {widget->x(), widget->y(), widget->width(), widget->height()};
    for (int i = 0; i < fields.size(); ++i)
        setSpinBoxValueQuietly(fields.at(i), values[i]);
}

void TerminalEditor::endSelection()
{
    // A plain radio station is never bound automatically, so this only acts for the other classes.
    needAutoAssignChannelToButton();
    // Lowered after the automatic binding but before the handler below, which therefore runs as it
    // would outside a fill. Its argument -1 is no Qt::CheckState value, so it cannot be mistaken
    // for a real state change.
    propertyPanelFilling = false;
    on_PropCheckboxStateChanged(-1);
    flashPropertyEditor();
}

// Shared talk-device page and the dependency (or circular) tree of the selected widget.
void TerminalEditor::fillSharedPages(QWidget* widget, bool radio)
{
    for (const PanelField& field : vexaPanelFields(radio))
        fillPanelField(ui->pPropEditor, field, widget);
    // A widget without the property gives an empty list, which unchecks each device. Both states
    // are written, so nothing remains from the widget shown before.
    const QStringList pttList = widget->property("vexaPttList").toStringList();
    bool blocked = ui->listRadioPtt->blockSignals(true);
    for (int i = 0; i < ui->listRadioPtt->count(); ++i) {
        QListWidgetItem* item = ui->listRadioPtt->item(i);
        item->setCheckState(pttList.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    ui->listRadioPtt->blockSignals(blocked);

    // The flag picks the tree and the property as a pair: dependentList goes with treeRadiosDep,
    // circularList with treeCircular. The same flag also selects the shared field table above.
    QTreeWidget* tree = radio ? ui->treeRadiosDep : ui->treeCircular;
    const QStringList members = widget->property(radio ? "dependentList" : "circularList").toStringList();
    const QString ownId = widget->property("buttonID").toString();
    blocked = tree->blockSignals(true);
    // NoChildren visits leaves only, so a group row gets no check state of its own; its visibility
    // is handled through its child below.
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NoChildren); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const QString key = item->data(0, Qt::UserRole).toString();
        const bool own = key == ownId;
        // A widget must not be picked as a member of itself, so its own row is hidden and loses
        // its flags. The other branch gives the flags back to the row that belonged to the
        // previous selection.
        item->setHidden(own);
        if (own) {
            item->setFlags(Qt::NoItemFlags);
        } else {
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(0, members.contains(key) ? Qt::Checked : Qt::Unchecked);
        }
        // childCount includes hidden rows, so a group holding just one row follows that row: it
        // disappears when the row is the selected widget's own and returns when another widget is
        // selected.
        if (item->parent() && item->parent()->childCount() == 1)
            item->parent()->setHidden(own);
    }
    tree->blockSignals(blocked);
}

void TerminalEditor::showChannelSelector(QToolButton* selector, QWidget* widget, bool bssReset)
{
    // This changes the widget and not just the panel: a station with bssSwitch set has its
    // channelID put to 0 when it is selected. Buttons pass false and keep theirs.
    if (bssReset && widget->property("bssSwitch").toBool())
        widget->setProperty("channelID", 0u);
    const uint id = widget->property("channelID").toUInt();
    const QString title = channelTitle(int(id));
    selector->setProperty("chanid", id);
    selector->setText(title);
    selector->setToolTip(plainToolTip(QString::number(id) + QLatin1Char(' ') + title));
    // Must use the same text as the fallback in channelTitle, as no separate flag says that the id
    // was not found.
    setPropertyAndRepolish(selector, "invalid", title == tr("Неизвестное оборудование"));
}

void TerminalEditor::ui_buttonSelected()
{
    // sender() is set only while a signal is being delivered, so a plain call of this slot returns
    // here without touching the panel. The station slots work the same way.
    auto* button = qobject_cast<ZURVButton*>(sender());
    if (!button)
        return;
    beginSelection(button, 1);
    QToolBox* box = ui->toolBoxPropEdit;
    box->setItemText(1, tr("Параметры кнопки ГГС"));
    const bool alarm = button->isAlarmButton();
    // The casts give the braced list one element type, without which the loop would not compile.
    // An alarm button swaps these rows for pAlarm, and any other button swaps them back.
    for (QWidget* row : {static_cast<QWidget*>(ui->lDTMF), static_cast<QWidget*>(ui->edDTMF),
                         static_cast<QWidget*>(ui->cbDTMFNeedDialer), static_cast<QWidget*>(ui->pAddresses),
                         static_cast<QWidget*>(ui->lineBtnParams), static_cast<QWidget*>(ui->lBtnParams),
                         static_cast<QWidget*>(ui->cbSimplex), static_cast<QWidget*>(ui->cbHalfduplex),
                         static_cast<QWidget*>(ui->cbNoFixation), static_cast<QWidget*>(ui->cbAutoAnswer),
                         static_cast<QWidget*>(ui->cbConfCircular), static_cast<QWidget*>(ui->cbSimultaneousActivate),
                         static_cast<QWidget*>(ui->cbEmergency), static_cast<QWidget*>(ui->cbDisableVolumeChange),
                         static_cast<QWidget*>(ui->cbIncomingCallMute), static_cast<QWidget*>(ui->cbParallelChannel),
                         static_cast<QWidget*>(ui->cbPlayMoh), static_cast<QWidget*>(ui->pMaxCallSilence)})
        row->setVisible(!alarm);
    ui->pAlarm->setVisible(alarm);
    if (alarm) {
        box->setItemText(1, tr("Параметры кнопки Аварийного Оповещения"));
        // Takes back pages 5 and 6, which beginSelection has just enabled for page 1.
        for (int i : {5, 6, 7})
            box->setItemEnabled(i, false);
        // Disabling the page on show makes the tool box jump to a neighbour, so whatever is
        // current now, other than page 0, is replaced by the button's own page.
        if (box->currentIndex() != 0)
            box->setCurrentIndex(1);
    }

    for (const PanelField& field : buttonPanelFields())
        fillPanelField(ui->pPropEditor, field, button);

    // An alarm id missing from the list gives -1: the combo box falls back to row 0, both mode
    // boxes stay off, and the invalid property shows that row 0 is not the stored value.
    const int alarmIndex = ui->cbAlarm->findData(button->alarmId(), Qt::UserRole, Qt::MatchExactly);
    ui->cbAlarm->setCurrentIndex(qMax(0, alarmIndex));
    ui->cbAlarmMode1->setChecked(alarmIndex >= 0 && button->alarmMode() == ZURVButton::AlarmModeTdo);
    ui->cbAlarmMode3->setChecked(alarmIndex >= 0 && button->alarmMode() == ZURVButton::AlarmModeFp);
    setPropertyAndRepolish(ui->cbAlarm, "invalid", alarmIndex < 0);
    const QStringList exclusions = button->alarmPathsExclusions();
    const bool blocked = ui->listAlarmPathsExclusions->blockSignals(true);
    for (int i = 0; i < ui->listAlarmPathsExclusions->count(); ++i) {
        QListWidgetItem* item = ui->listAlarmPathsExclusions->item(i);
        // The list is inverted: the button stores the excluded paths, and an excluded path is an
        // unchecked item.
        if (exclusions.contains(item->data(Qt::UserRole).toString()))
            item->setCheckState(Qt::Unchecked);
    }
    ui->listAlarmPathsExclusions->blockSignals(blocked);
    // Reads the check box set above, so it has to follow it; the exclusions are open for editing
    // in AlarmModeFp alone.
    ui->listAlarmPathsExclusions->setEnabled(ui->cbAlarmMode3->isChecked());
    ui->lAlarmPathsExclusions->setEnabled(ui->cbAlarmMode3->isChecked());

    showChannelSelector(ui->btSelectChannel, button, false);
    populateAddressTable(button->called(), button->caller(), button->calledResources());
    fillSharedPages(button, false);
    endSelection();
}

void TerminalEditor::ui_radioSelected()
{
    auto* station = qobject_cast<ZURVRadioStation*>(sender());
    if (!station)
        return;
    beginSelection(station, 2);
    for (int n = 1; n <= 4; ++n) {
        for (bool rx : {true, false}) {
            // Builds names such as cbChannel_Radio_Rx1, so the form's combo boxes must keep this
            // pattern. A name that is not found is skipped.
            const QString name = QStringLiteral("cbChannel_Radio_%1%2").arg(rx ? "Rx" : "Tx").arg(n);
            auto* combo = ui->widgetRadioChannels->findChild<QComboBox*>(name);
            if (!combo)
                continue;
            const QVector<uint>& list = rx ? station->rxChannels : station->txChannels;
            // Field n shows entry n - 1. With rxChannels holding 7 and 9, Rx1 looks up 7, Rx2
            // looks up 9, and Rx3 and Rx4 look up 0; an id missing from the combo box selects row
            // 0.
            const uint id = n <= list.size() ? list.at(n - 1) : 0;
            combo->clearFocus();
            combo->setCurrentIndex(qMax(0, combo->findData(id, Qt::UserRole, Qt::MatchExactly)));
        }
    }
    for (const PanelField& field : radioPanelFields())
        fillPanelField(ui->pPropEditor, field, station);
    const QVector<uint> delays = station->rxDelayedMuxValues();
    for (int n = 1; n <= 4; ++n) {
        // Matched by position like the channels: with two delays stored, fields 3 and 4 show 0.
        if (auto* spin = ui->wRadioRxDelayMux->findChild<QSpinBox*>(QStringLiteral("edRadioRxDelayMux%1").arg(n)))
            setSpinBoxValueQuietly(spin, n <= delays.size() ? int(delays.at(n - 1)) : 0);
    }
    fillSharedPages(station, true);
    endSelection();
}

void TerminalEditor::ui_radioGgsSelected()
{
    auto* station = qobject_cast<ZURVRadioStationGgs*>(sender());
    if (!station)
        return;
    beginSelection(station, 3);
    showChannelSelector(ui->btSelectChannel_RadioGgs, station, true);
    for (const PanelField& field : radioGgsPanelFields())
        fillPanelField(ui->pPropEditor, field, station);
    fillSharedPages(station, true);
    endSelection();
}

void TerminalEditor::ui_radioEd137Selected()
{
    auto* station = qobject_cast<ZURVRadioStationEd137*>(sender());
    if (!station)
        return;
    beginSelection(station, 4);
    showChannelSelector(ui->btSelectChannel_RadioEd137, station, true);
    for (const PanelField& field : radioEd137PanelFields())
        fillPanelField(ui->pPropEditor, field, station);
    for (int n = 1; n <= 4; ++n) {
        // Each address kind is one string list on the station, and its entry n - 1 goes to the
        // edit named by kind and n. Kinds without a field for some n are skipped, and a short list
        // leaves the rest empty.
        for (const QString& kind : ed137AddressKinds()) {
            auto* edit = ui->widgetRadioEd137Addr->findChild<QLineEdit*>(
                QStringLiteral("edRadioEd137_%1%2").arg(kind).arg(n));
            if (!edit)
                continue;
            const QStringList list =
                station->property(ed137AddressProperty(kind.toLatin1().constData())).toStringList();
            edit->setText(n <= list.size() ? list.at(n - 1) : QString());
        }
    }
    fillSharedPages(station, true);
    endSelection();
}

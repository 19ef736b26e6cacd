/*
 * Writes the values of the property panel into the element selected in the designer, a button or
 * one of three kinds of radio station. on_btSaveProps_clicked finds the marked elements and calls
 * their save method. These methods apply the panel properties, then the fields listed in the
 * PanelField tables, then channels, addresses and lists that need their own handling, and finally
 * validate the element. The delayed and combo box triggers click the save button, so they follow
 * the same path.
 */
#include "terminaleditor.h"

#include "buttonstyle.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

const char* const SelectedMark = "selectedInDesigner";

bool isMarked(QWidget* widget)
{
    // A null pointer or a widget without the property counts as unmarked.
    return widget && widget->property(SelectedMark).toBool();
}

QStringList checkedKeys(QListWidget* list, Qt::CheckState state)
{
    // The caller chooses the state to collect: the alarm path exclusions are the unchecked
    // entries, the PTT list the checked ones.
    QStringList keys;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == state)
            keys << list->item(i)->data(Qt::UserRole).toString();
    }
    return keys;
}

// Leaf items of a tree that are shown and checked, in tree order.
QStringList checkedTreeKeys(QTreeWidget* tree)
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NotHidden | QTreeWidgetItemIterator::NoChildren |
                                              QTreeWidgetItemIterator::Checked);
         *it; ++it)
        keys << (*it)->data(0, Qt::UserRole).toString();
    return keys;
}

QTreeWidgetItem* treeItemOf(QTreeWidget* tree, const QString& key)
{
    // Only leaves carry an element's key here, so group items are skipped. Null means the element
    // has no entry in the tree, and callers then leave the texts alone.
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::NoChildren); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    }
    return nullptr;
}

// An entry that stands for "no resource" or "no caller" ("-1") becomes empty; a list of empty
// entries only is cleared. Entries that merely contain "-1" ("8-10-1234") are numbers and stay.
QStringList withoutUnsetEntries(QStringList list)
{
    bool allEmpty = true;
    for (QString& entry : list) {
        if (entry == QLatin1String("-1"))
            entry.clear();
        allEmpty = allEmpty && entry.isEmpty();
    }
    // "-1,,12" becomes ",,12", which keeps the entries in step with their addresses, while "-1,-1"
    // becomes an empty list.
    return allEmpty ? QStringList() : list;
}

} // namespace

QStringList TerminalEditor::ed137AddressKinds()
{
    // These names are also parts of the line edits' object names, as in edRadioEd137_RxAddr1, and
    // keys of ed137AddressProperty.
    return {"RxAddr", "TxAddr", "RxFreq", "TxFreq", "RxMcast"};
}

const char* TerminalEditor::ed137AddressProperty(const char* kind)
{
    // QByteArray keys compare the text and not the pointer. An unknown kind gives null.
    static const QHash<QByteArray, const char*> names = {
        {"RxAddr", "rxAddrList"}, {"TxAddr", "txAddrList"}, {"RxFreq", "rxFreqList"},
        {"TxFreq", "txFreqList"}, {"RxMcast", "rxMcastList"}};
    return names.value(kind);
}

QString TerminalEditor::addressTableCaller() const
{
    // Index 2 is the caller list in the order that addressTableLists returns.
    return addressTableLists().value(2);
}

// called, calledResources and caller as the button stores them.
QStringList TerminalEditor::addressTableLists() const
{
    QStringList called, resources, callers;
    QTableWidget* table = ui->tableAddresses;
    // Each row adds exactly one entry to all three lists, empty where a cell is missing, so that
    // equal positions belong together after joining.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* address = table->item(row, 0);
        const QTableWidgetItem* resource = table->item(row, 1);
        const QTableWidgetItem* caller = table->item(row, 2);
        const uint agent = address ? address->data(Qt::UserRole + 2).toUInt() : 0;
        // An agent is written back by its id, as in "a:12", because the cell shows its name. With
        // agent 0 the visible text is stored.
        if (address && address->data(Qt::UserRole + 1).toUInt() == 2 && agent != 0)
            called << QStringLiteral("a:%1").arg(agent);
        else
            called << (address ? address->text() : QString());
        resources << (resource ? resource->data(Qt::UserRole + 3).toString() : QString());
        callers << (caller ? caller->data(Qt::UserRole + 4).toString() : QString());
    }
    return {called.join(QLatin1Char(',')), withoutUnsetEntries(resources).join(QLatin1Char(',')),
            withoutUnsetEntries(callers).join(QLatin1Char(','))};
}

void TerminalEditor::applyAlarmStyle(ZURVButton* button)
{
    // Depends on the button's alarm id and mode, so both must be set before this is called.
    // Without an alarm the button's own style sheet is cleared.
    if (button->alarmId() <= 0 || button->alarmMode() == ZURVButton::AlarmModeNone) {
        button->setStyleSheet(QString());
        return;
    }
    // The alarm entry carries "background:text": "#00ff00:#000000" gives a green button with black
    // text. An empty pair means white on red.
    const QString pair = ui->cbAlarm->currentData(Qt::UserRole + 1).toString();
    const QString background = pair.isEmpty() ? QStringLiteral("#ff0000") : pair.section(QLatin1Char(':'), 0, 0);
    const QString text = pair.isEmpty() ? QStringLiteral("#ffffff") : pair.section(QLatin1Char(':'), 1, 1);
    const QString light = QColor(background).lighter(160).name();
    button->setStyleSheet(buttonGradientStyleSheet(light, background, text));
}

// Only one station of a class may take the receive priority.
template <class Station>
static void clearOtherRxPriority(QWidget* container, Station* keep)
{
    // The search covers the whole container, so stations on role pages that are not shown are
    // reset too.
    for (Station* other : container->findChildren<Station*>()) {
        if (other != keep)
            other->setRxPriority(0);
    }
}

void TerminalEditor::saveButtonProps(ZURVButton* button)
{
    applyPanelProps(panelOf(button), button->parentWidget());
    // The table-driven fields are copied first; what follows has no simple one-to-one editor.
    for (const PanelField& field : buttonPanelFields())
        savePanelField(ui->pPropEditor, field, button);
    button->update();

    // If both boxes are checked, the first one wins.
    const auto mode = ui->cbAlarmMode1->isChecked() ? ZURVButton::AlarmModeTdo
                      : ui->cbAlarmMode3->isChecked() ? ZURVButton::AlarmModeFp
                                                      : ZURVButton::AlarmModeNone;
    // The alarm controls are updated just when the mode or the id really changes.
    if (button->alarmMode() != mode) {
        button->setAlarmMode(mode);
        button->updateAlarmControls();
    }
    // No selection gives id 0, which applyAlarmStyle treats as no alarm.
    const int alarmId = ui->cbAlarm->currentIndex() < 0 ? 0 : ui->cbAlarm->currentData(Qt::UserRole).toInt();
    if (button->alarmId() != alarmId) {
        button->setAlarmId(alarmId);
        button->updateAlarmControls();
    }
    applyAlarmStyle(button);
    button->setAlarmPathsExclusions(checkedKeys(ui->listAlarmPathsExclusions, Qt::Unchecked));
    button->setChannelID(ui->btSelectChannel->property("chanid").toUInt());

    const QStringList addresses = addressTableLists();
    button->setCaller(addresses.at(2));
    button->setCalledResources(addresses.at(1));
    button->setCalled(addresses.at(0));

    for (const PanelField& field : vexaPanelFields(false))
        savePanelField(ui->pPropEditor, field, button);
    button->setVexaPttList(checkedKeys(ui->listRadioPtt, Qt::Checked));

    // setText below makes the tree report a changed item, which must not look like an edit by the
    // user.
    const bool blocked = ui->treeCircular->blockSignals(true);
    button->setCircularList(checkedTreeKeys(ui->treeCircular));
    button->updateEnabledState();
    // The button's own entry follows its new text without a rebuild of the tree; simplified() puts
    // a multi-line text on one line.
    if (QTreeWidgetItem* own = treeItemOf(ui->treeCircular, button->buttonID()))
        own->setText(0, button->text().simplified());
    ui->treeCircular->blockSignals(blocked);

    validateButton(button);
}

// Shared tail of the three station sections: talk devices, PTT list and dependency list.
void TerminalEditor::saveStationShared(QWidget* station)
{
    for (const PanelField& field : vexaPanelFields(true))
        savePanelField(ui->pPropEditor, field, station);
    // The three station classes arrive here as a plain QWidget, so the lists are set through Qt
    // properties.
    station->setProperty("vexaPttList", checkedKeys(ui->listRadioPtt, Qt::Checked));
    const bool blocked = ui->treeRadiosDep->blockSignals(true);
    station->setProperty("dependentList", checkedTreeKeys(ui->treeRadiosDep));
    // Title or frequency may just have been saved, so the station's entry is renamed in place.
    if (QTreeWidgetItem* own = treeItemOf(ui->treeRadiosDep, station->property("buttonID").toString()))
        own->setText(0, radioTreeText(station));
    ui->treeRadiosDep->blockSignals(blocked);
}

// The text a station's entry carries in the dependency tree: title and frequency.
QString TerminalEditor::radioTreeText(QWidget* station)
{
    auto* core = dynamic_cast<ZURVRadioStationCore*>(station);
    const QString frequency = core ? core->radioFrequencyStr(true) : QString();
    QString text = QStringLiteral("%1 (%2)").arg(station->property("radioTitle").toString().simplified(), frequency);
    // With no frequency "Tower ()" is cut by three characters to "Tower".
    if (text.endsWith(QLatin1String(" ()")))
        text.chop(3);
    return text;
}

void TerminalEditor::saveRadioProps(ZURVRadioStation* station)
{
    applyPanelProps(panelOf(station), station->parentWidget());
    // Remembered before the fields are saved, so that the end of the method can tell whether the
    // power switch was changed.
    const bool powerBefore = station->powerSwitch();
    for (const PanelField& field : radioPanelFields())
        savePanelField(ui->pPropEditor, field, station);
    // Either switch takes the station's channels away: the four ids become 0 and the combo boxes
    // go back to their first entry.
    const bool noChannels = station->bssSwitch() || station->pttSwitch();
    const uint main = noChannels ? 0u : ~0u;
    station->setChannelID(main);
    station->setChannelID2(main);
    station->setChannelID3(main);
    station->setChannelID4(main);

    for (int n = 1; n <= 4; ++n) {
        for (bool rx : {true, false}) {
            auto* combo = ui->widgetRadioChannels->findChild<QComboBox*>(
                QStringLiteral("cbChannel_Radio_%1%2").arg(rx ? "Rx" : "Tx").arg(n));
            uint value = 0;
            if (combo && noChannels) {
                // Resetting the box must not trigger its handlers while the save is still running.
                const bool blocked = combo->blockSignals(true);
                combo->setCurrentIndex(0);
                combo->blockSignals(blocked);
            } else if (combo && combo->currentIndex() >= 0) {
                value = combo->currentData(Qt::UserRole).toUInt();
            }
            // The reference writes straight into the station's list, so the id list is updated and
            // the dirty flags are set by hand below.
            QVector<uint>& list = rx ? station->rxChannels : station->txChannels;
            // Grows the list so that entry n - 1 exists; a missing combo box or selection stores
            // 0.
            while (list.size() < n)
                list.append(0);
            list[n - 1] = value;
            station->updateChannelIDList(~0u);
            station->activeRxDirty = true;
            station->activeTxDirty = true;
        }
    }
    if (ui->cbRadioRxPrio->isChecked())
        clearOtherRxPriority(ui->guiContainer, station);

    QStringList delays;
    for (int n = 1; n <= 4; ++n) {
        if (auto* spin = ui->wRadioRxDelayMux->findChild<QSpinBox*>(QStringLiteral("edRadioRxDelayMux%1").arg(n)))
            delays << QString::number(spin->value());
    }
    // Brings the list up to four values when spin boxes are missing.
    while (delays.size() < 4)
        delays << QStringLiteral("0");
    station->setRxDelayedMuxValuesStr(delays);

    saveStationShared(station);
    validateRadioStation(station);
    // The tree is rebuilt after a power change only, and later, once this save has finished.
    if (station->powerSwitch() != powerBefore)
        QTimer::singleShot(100, this, &TerminalEditor::populateRadiosDepTree);
}

void TerminalEditor::saveRadioGgsProps(ZURVRadioStationGgs* station)
{
    applyPanelProps(panelOf(station), station->parentWidget());
    const bool powerBefore = station->powerSwitch();
    for (const PanelField& field : radioGgsPanelFields())
        savePanelField(ui->pPropEditor, field, station);
    // With the BSS switch checked the channel is 0; otherwise it is the id kept in the selection
    // button's "chanid" property.
    station->setChannelID(ui->cbRadioBSSSwitchGgs->isChecked()
                              ? 0u
                              : ui->btSelectChannel_RadioGgs->property("chanid").toUInt());
    if (ui->cbRadioRxPrioGgs->isChecked())
        clearOtherRxPriority(ui->guiContainer, station);
    saveStationShared(station);
    validateRadioStation(station);
    if (station->powerSwitch() != powerBefore)
        QTimer::singleShot(100, this, &TerminalEditor::populateRadiosDepTree);
}

void TerminalEditor::saveRadioEd137Props(ZURVRadioStationEd137* station)
{
    applyPanelProps(panelOf(station), station->parentWidget());
    const bool powerBefore = station->powerSwitch();
    for (const PanelField& field : radioEd137PanelFields())
        savePanelField(ui->pPropEditor, field, station);
    station->setChannelID(ui->cbRadioBSSSwitchEd137->isChecked()
                              ? 0u
                              : ui->btSelectChannel_RadioEd137->property("chanid").toUInt());
    for (int n = 1; n <= 4; ++n) {
        for (const QString& kind : ed137AddressKinds()) {
            auto* edit = ui->widgetRadioEd137Addr->findChild<QLineEdit*>(
                QStringLiteral("edRadioEd137_%1%2").arg(kind).arg(n));
            // Without an edit field the stored address is left as it is.
            if (!edit)
                continue;
            const char* property = ed137AddressProperty(kind.toLatin1().constData());
            // The list is read, changed at position n - 1 and written back, so the other entries
            // are kept. Address 3 in an empty list gives two empty entries before it.
            QStringList list = station->property(property).toStringList();
            while (list.size() < n)
                list << QString();
            list[n - 1] = edit->text().trimmed();
            station->setProperty(property, list);
        }
    }
    if (ui->cbRadioRxPrioEd137->isChecked())
        clearOtherRxPriority(ui->guiContainer, station);
    saveStationShared(station);
    validateRadioStation(station);
    if (station->powerSwitch() != powerBefore)
        QTimer::singleShot(100, this, &TerminalEditor::populateRadiosDepTree);
}

void TerminalEditor::on_btSaveProps_clicked()
{
    bool saved = false;
    // The four checks are independent, so several marked elements are saved in one click; the
    // geometry update follows once, and just when something was saved.
    if (isMarked(selectedButton)) {
        saveButtonProps(selectedButton);
        saved = true;
    }
    if (isMarked(selectedRadioStation)) {
        saveRadioProps(selectedRadioStation);
        saved = true;
    }
    if (isMarked(selectedRadioStationGgs)) {
        saveRadioGgsProps(selectedRadioStationGgs);
        saved = true;
    }
    if (isMarked(selectedRadioStationEd137)) {
        saveRadioEd137Props(selectedRadioStationEd137);
        saved = true;
    }
    if (saved)
        ui_buttonGeometryChanged();
}

void TerminalEditor::delayedSaveProps()
{
    // click() does nothing while the button is disabled, so a delayed save cannot get round that
    // state.
    ui->btSaveProps->click();
}

void TerminalEditor::on_VexaComboboxActivated(int)
{
    auto* combo = qobject_cast<QWidget*>(sender());
    // Just a choice made in the focused box on the editor tab saves at once; other activations are
    // ignored.
    if (combo && combo->hasFocus() && ui->mainTabs->currentWidget() == ui->tabEditor)
        ui->btSaveProps->click();
}

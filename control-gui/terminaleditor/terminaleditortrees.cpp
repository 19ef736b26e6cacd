/*
 * Fills the two dependency trees from the widgets on the role page and the channel boxes from the
 * database, and switches dependent input fields with their check boxes. populateDependencyTree
 * does the work for both trees: it goes through the tabs page by page and adds a leaf for each
 * call button or station that qualifies. Each rebuild starts unchecked, so the checks have to be
 * set again afterwards. Signals are blocked while trees and boxes are filled, because the change
 * handlers here click the button that saves the properties.
 */
#include "terminaleditor.h"

#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"
#include "zurvtabwidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

// The tree text of a listed station, or empty when the station is not listed (no id, or a
// switch that takes part in no dependency).
QString listedStationText(QWidget* widget)
{
    const ZURVRadioStationCore* core = nullptr;
    if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
        // This type is also left out when it is a PTT switch; the two types below are tested for
        // power and BSS switches only.
        if (station->powerSwitch() || station->bssSwitch() || station->pttSwitch())
            return QString();
        core = station;
    } else if (auto* station = qobject_cast<ZURVRadioStationEd137*>(widget)) {
        if (station->powerSwitch() || station->bssSwitch())
            return QString();
        core = station;
    } else if (auto* station = qobject_cast<ZURVRadioStationGgs*>(widget)) {
        if (station->powerSwitch() || station->bssSwitch())
            return QString();
        core = station;
    }
    // core is still null for a widget that is none of the three station types. A station without
    // an id cannot be referred to by a leaf.
    if (!core || core->buttonID().isEmpty())
        return QString();
    // Without a frequency the pattern gives "Tower ()", and cutting the last three characters
    // leaves "Tower". If the title is empty too, nothing remains and the caller treats the station
    // as not listed.
    QString text = QStringLiteral("%1 (%2)").arg(core->radioTitle().simplified(), core->radioFrequencyStr(true));
    if (text.endsWith(QLatin1String(" ()")))
        text.chop(3);
    return text;
}

// Creates the page heading with the first leaf and hands it back through the reference, so later
// leaves of that page share it and a page with nothing to list gets no heading.
void addLeaf(QTreeWidget* tree, QTreeWidgetItem*& pageItem, const QString& pageTitle, const QString& text,
             const QString& id)
{
    if (!pageItem) {
        pageItem = new QTreeWidgetItem(tree, QStringList{pageTitle});
        // A heading is enabled only, so it can be neither selected nor checked.
        pageItem->setFlags(Qt::ItemIsEnabled);
    }
    auto* leaf = new QTreeWidgetItem(pageItem, QStringList{text});
    leaf->setData(0, Qt::UserRole, id);
    leaf->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    // The item view draws a check box only for items that have a check state, so it has to be set
    // even though it is unchecked.
    leaf->setCheckState(0, Qt::Unchecked);
}

} // namespace

// Rebuilt from the current role page only, never patched; the selection handlers set the checks.
void TerminalEditor::populateDependencyTree(QTreeWidget* tree, bool withCallButtons)
{
    // Adding leaves changes items, and treeCircularListItemChanged would answer by saving the
    // properties in the middle of the rebuild.
    const bool blocked = tree->blockSignals(true);
    // Deletes the old items, so no pointer to an item may be kept across a rebuild.
    tree->clear();
    for (QTabWidget* tabs : roleStack()->findChildren<QTabWidget*>()) {
        // Tab widgets of other types are passed over; only ZURVTabWidget panels count.
        auto* panel = qobject_cast<ZURVTabWidget*>(tabs);
        if (!panel)
            continue;
        for (int i = 0; i < panel->count(); ++i) {
            QWidget* page = panel->widget(i);
            if (!page)
                continue;
            const QString title = panel->tabText(i).simplified();
            // Reset for each page and shared by both loops below, so buttons and stations end up
            // under one heading, buttons first.
            QTreeWidgetItem* pageItem = nullptr;
            if (withCallButtons) {
                for (QPushButton* push : page->findChildren<QPushButton*>()) {
                    auto* button = qobject_cast<ZURVButton*>(push);
                    // The id is what the leaf stores, so a button without one cannot be listed.
                    // Alarm buttons are left out as well.
                    if (button && !button->buttonID().isEmpty() && !button->isAlarmButton())
                        addLeaf(tree, pageItem, title, button->text().simplified(), button->buttonID());
                }
            }
            for (QWidget* widget : page->findChildren<QWidget*>()) {
                const QString text = listedStationText(widget);
                // The loop knows the station only as a QWidget, so the id is read as a property.
                // listedStationText has already turned away stations without an id.
                if (!text.isEmpty())
                    addLeaf(tree, pageItem, title, text, widget->property("buttonID").toString());
            }
        }
    }
    tree->expandAll();
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->blockSignals(blocked);
}

// This tree offers call buttons as well as stations; populateRadiosDepTree differs only in leaving
// the buttons out.
void TerminalEditor::populateCircularTree()
{
    populateDependencyTree(ui->treeCircular, true);
}

void TerminalEditor::populateRadiosDepTree()
{
    populateDependencyTree(ui->treeRadiosDep, false);
}

// Runs from the 150 ms timer, so a cut of several widgets rebuilds once.
void TerminalEditor::updateDependenciesOnButtonDeletion()
{
    // A request that arrives while rebuilding is suspended is dropped, not queued, so the trees
    // stay as they are until something asks again.
    if (treeRebuildSuspended)
        return;
    populateRadiosDepTree();
    populateCircularTree();
}

// A changed check is saved at once by clicking the save button, which does nothing while the
// button is disabled. Code that sets checks has to block the tree's signals if it does not want to
// save.
void TerminalEditor::treeCircularListItemChanged(QTreeWidgetItem*, int)
{
    ui->btSaveProps->click();
}

void TerminalEditor::radioPttList_itemChanged(QListWidgetItem*)
{
    ui->btSaveProps->click();
}

// Reads the stations into radioStations and refills the channel boxes from that list. Without a
// database or a query the list is empty and each box keeps just its blank entry.
void TerminalEditor::loadRadioStations()
{
    radioStations.clear();
    QSqlQuery* query = db ? db->dbQuery(QStringLiteral("select channel_id, channel_desc, remoteaddress, remoteport "
                                                       "from get_radio_stations order by channel_desc"))
                          : nullptr;
    if (query) {
        while (query->next()) {
            // A null id would convert to 0, the value that stands for no channel in the blank
            // entry below.
            if (query->value(0).isNull())
                continue;
            RadioStationRecord record;
            record.channelId = query->value(0).toUInt();
            record.description = query->value(1).toString();
            record.remoteAddress = query->value(2).toString();
            record.remotePort = query->value(3).toUInt();
            radioStations << record;
        }
        query->finish();
        // The query object belongs to the caller here, so it has to be deleted after use.
        delete query;
    }

    static const QRegularExpression radioBoxes(QStringLiteral("^cbChannel_Radio_.*"));
    static const QRegularExpression confBoxes(QStringLiteral("^cbConfSourceChan.*"));
    const QList<QComboBox*> boxes = ui->widgetRadioChannels->findChildren<QComboBox*>(radioBoxes)
                                    + ui->pConfSourceEdit->findChildren<QComboBox*>(confBoxes);
    for (QComboBox* box : boxes) {
        const bool blocked = box->blockSignals(true);
        // This drops the current selection too, so the channel of a selected station must be shown
        // again afterwards, as gwResourceChangedInAnotherEditor does.
        box->clear();
        box->setToolTip(QString());
        box->addItem(QString(), 0u);
        for (const RadioStationRecord& record : qAsConst(radioStations))
            box->addItem(record.description, record.channelId);
        box->blockSignals(blocked);
    }
}

// Reloads the boxes and then emits the selected station's own signal, so that the usual selection
// handlers fill in its values again.
void TerminalEditor::gwResourceChangedInAnotherEditor()
{
    loadRadioStations();
    if (selectedRadioStation) {
        // The flag is set just for the duration of the emit. It reaches slots that are called
        // directly; a queued slot would run after it is cleared.
        reselecting = true;
        emit selectedRadioStation->selected();
        reselecting = false;
    }
}

// Bearing and SELCAL details are shown only while their switch is on.
void TerminalEditor::on_cbRadioSendBearing_toggled(bool on)
{
    ui->wRadioSendBearing->setVisible(on);
}

void TerminalEditor::on_cbRadioSendBearingGgs_toggled(bool on)
{
    ui->wRadioSendBearingGgs->setVisible(on);
}

void TerminalEditor::on_cbRadioSendBearingEd137_toggled(bool on)
{
    ui->wRadioSendBearingEd137->setVisible(on);
}

void TerminalEditor::on_cbRadioSelcal_toggled(bool on)
{
    ui->pRadioRTEMode->setVisible(on);
}

void TerminalEditor::on_cbRadioSelcalGgs_toggled(bool on)
{
    ui->pRadioRTEModeGgs->setVisible(on);
}

// Only a full check enables the fields; a partially checked state counts as off. The same holds
// for the two handlers below.
void TerminalEditor::on_cbLongDoc_stateChanged(int state)
{
    ui->lLongDocTime->setEnabled(state == Qt::Checked);
    ui->edLongDocTime->setEnabled(state == Qt::Checked);
}

void TerminalEditor::on_cbScreensaver_stateChanged(int state)
{
    // The casts give the list one element type, since the label, the edit field and the check box
    // have different classes.
    for (QWidget* w : {static_cast<QWidget*>(ui->lScreensaverTo), static_cast<QWidget*>(ui->edScreensaverTo),
                       static_cast<QWidget*>(ui->cbScreensaverOffGgs)})
        w->setEnabled(state == Qt::Checked);
}

void TerminalEditor::on_cbBSSSupportPriority_stateChanged(int state)
{
    ui->lRadioRxPriorityVolumeBss->setEnabled(state == Qt::Checked);
    ui->edRadioRxPriorityVolumeBss->setEnabled(state == Qt::Checked);
}

/*
 * Connects the elements of the edited form with the channels they use: collects the ids in use,
 * lets the user choose one, and corrects references to channels the editor does not know. A choice
 * runs from a selector's click slot through chooseChannel to an assign method or
 * setRadioSubchannel; these put the id into the selector's "chanid" property and click
 * btSaveProps. The id 0 stands for no channel throughout. Call buttons, GGS and ED-137 stations
 * are bound to one channel here, while a plain radio station has separate lists for receiving and
 * transmitting.
 */
#include "terminaleditor.h"
#include "gui/plaintooltip.h"

#include "channelselectordialog.h"
#include "terminaleditorfields.h"
#include "terminaleditorform.h"
#include "zurvbutton.h"
#include "zurvdatabase.h"
#include "zurvradiostation.h"
#include "zurvradiostationed137.h"
#include "zurvradiostationggs.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

// Channel ids the edited form uses, comma-joined, each once; "0" (no channel) never counts.
QString TerminalEditor::usedChannelIds(bool radioOnly) const
{
    QStringList ids;
    if (!radioOnly) {
        bool isInt = false;
        const int indirect = ui->cbIndirectChannelID->currentData(Qt::UserRole).toInt(&isInt);
        // Without a selection, or with data that is not a number, the box adds nothing.
        if (ui->cbIndirectChannelID->currentIndex() >= 0 && isInt && indirect >= 0)
            ids << QString::number(indirect);
        for (ZURVButton* button : ui->guiContainer->findChildren<ZURVButton*>())
            ids << QString::number(button->channelID());
        for (int i = 0; i < ui->treeSips->topLevelItemCount(); ++i)
            ids << QString::number(ui->treeSips->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    }
    for (QWidget* widget : ui->guiContainer->findChildren<QWidget*>()) {
        if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
            // BSS and PTT switches count as having no channels, whatever their lists still hold.
            if (!station->bssSwitch() && !station->pttSwitch()) {
                for (uint id : radioStationChannelIds(station))
                    ids << QString::number(id);
            }
        } else if (auto* station = qobject_cast<ZURVRadioStationGgs*>(widget)) {
            ids << QString::number(station->channelID());
        } else if (auto* station = qobject_cast<ZURVRadioStationEd137*>(widget)) {
            ids << QString::number(station->channelID());
        }
    }
    if (!radioOnly && db) {
        QString error;
        for (int id : db->dbGetTerminalChannels(hostId, error, true).keys())
            ids << QString::number(id);
    }
    // Matches whole entries only, so "10" survives: 5, 0, 10, 5 ends as "5,10".
    ids.removeAll(QStringLiteral("0"));
    ids.removeDuplicates();
    return ids.join(QLatin1Char(','));
}

namespace {

// The selector shows the id and its title; the red mark goes, the save follows at once.
void showAssignedChannel(TerminalEditor* editor, QToolButton* selector, int id)
{
    // The id is kept in the property and the button shows the title; the tooltip reads the text
    // just set, so setText has to come first.
    selector->setProperty("chanid", id);
    selector->setText(editor->channelTitle(id));
    selector->setToolTip(plainToolTip(QString::number(id) + QLatin1Char(' ') + selector->text()));
    setPropertyAndRepolish(selector, "invalid", false);
}

} // namespace

// Selecting and saving are one step: click() raises the save button's signal at once, but does
// nothing while btSaveProps is disabled.
void TerminalEditor::assignButtonChannel(int id)
{
    showAssignedChannel(this, ui->btSelectChannel, id);
    ui->btSaveProps->click();
}

void TerminalEditor::assignRadioChannel(int id)
{
    showAssignedChannel(this, ui->btSelectChannel_Radio, id);
    ui->btSaveProps->click();
}

void TerminalEditor::assignRadioGgsChannel(int id)
{
    showAssignedChannel(this, ui->btSelectChannel_RadioGgs, id);
    ui->btSaveProps->click();
}

void TerminalEditor::assignRadioEd137Channel(int id)
{
    showAssignedChannel(this, ui->btSelectChannel_RadioEd137, id);
    ui->btSaveProps->click();
}

// Runs the chooser modally; on acceptance the titles are reloaded first, so that a connection
// created since the editor opened shows its description.
bool TerminalEditor::chooseChannel(int kind, int& id)
{
    auto* dialog = new ChannelSelectorDialog(db, hostId, kind, this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        loadTerminalChannels();
        // Read while the dialog still exists; on rejection the caller's id keeps its value.
        id = dialog->selectedChannelId;
    }
    dialog->deleteLater();
    return accepted;
}

void TerminalEditor::on_btSelectChannel_clicked()
{
    int id = 0;
    if (chooseChannel(0, id))
        assignButtonChannel(id);
}

void TerminalEditor::on_btSelectChannel_RadioGgs_clicked()
{
    int id = 0;
    if (chooseChannel(0, id))
        assignRadioGgsChannel(id);
}

void TerminalEditor::on_btSelectChannel_RadioEd137_clicked()
{
    int id = 0;
    if (chooseChannel(0, id))
        assignRadioEd137Channel(id);
}

// A fresh call button or GGS/ED-137 station takes the position's first SIP connection; a plain
// radio station is bound through its channel boxes only.
void TerminalEditor::needAutoAssignChannelToButton()
{
    if (ui->treeSips->topLevelItemCount() == 0)
        return;
    const int id = ui->treeSips->topLevelItem(0)->data(0, Qt::UserRole).toInt();
    if (id < 0)
        return;
    // Only an element still at 0 is filled, so an existing binding is not replaced; the assign
    // method saves at once.
    if (selectedButton && selectedButton->channelID() == 0)
        assignButtonChannel(id);
    else if (selectedRadioStationGgs && selectedRadioStationGgs->channelID() == 0)
        assignRadioGgsChannel(id);
    else if (selectedRadioStationEd137 && selectedRadioStationEd137->channelID() == 0)
        assignRadioEd137Channel(id);
}

void TerminalEditor::setRadioSubchannel(int id, uint index)
{
    // Index 1 gives "btSelectChannel_Radio", index 3 gives "btSelectChannel3_Radio"; an index
    // without such a button ends the call.
    const QString name =
        QStringLiteral("btSelectChannel%1_Radio").arg(index == 1 ? QString() : QString::number(index));
    auto* selector = ui->propRadio->findChild<QToolButton*>(name);
    if (!selector)
        return;
    selector->setProperty("chanid", id);
    // With no channel the drop-down is detached, but the menu object stays in "pmenu" and returns
    // with the next channel.
    QMenu* menu = nullptr;
    if (id <= 0) {
        selector->setText(tr("Выбрать радиостанцию"));
        selector->setToolTip(plainToolTip(selector->text()));
    } else {
        selector->setText(channelTitle(id));
        selector->setToolTip(plainToolTip(QString::number(id) + QLatin1Char(' ') + selector->text()));
        menu = selector->property("pmenu").value<QMenu*>();
    }
    selector->setMenu(menu);
    selector->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    setPropertyAndRepolish(selector, "invalid", false);
    // A channel beyond the first turns the standby option on; this comes before the save click so
    // that both go into the same save.
    if (id > 0 && index > 1)
        ui->cbRadioStandby->setChecked(true);
    ui->btSaveProps->click();
}

void TerminalEditor::selectChannelRadioX_clicked()
{
    // Taken at the start, because the modal dialog below runs its own event loop.
    QObject* source = sender();
    int id = 0;
    if (!chooseChannel(1, id))
        return;
    bool valid = false;
    // A selector without a "chanidh" number leaves valid false, and the choice goes to
    // assignRadioChannel instead.
    const uint index = source ? source->property("chanidh").toUInt(&valid) : 0;
    if (valid)
        setRadioSubchannel(id, index);
    else
        assignRadioChannel(id);
}

void TerminalEditor::resetChannelRadio()
{
    // Channel 0 clears the selector whose index the action carries and takes away its menu.
    if (auto* action = qobject_cast<QAction*>(sender()))
        setRadioSubchannel(0, action->property("chanidh").toUInt());
}

// Channel references of the form against the channels the editor knows now: a call button or
// GGS/ED-137 station whose connection went takes the first one; unknown radio channels become 0.
void TerminalEditor::validateWidgetChannels()
{
    QList<int> endpoints;
    for (int i = 0; i < ui->treeSips->topLevelItemCount(); ++i)
        endpoints << ui->treeSips->topLevelItem(i)->data(0, Qt::UserRole).toInt();
    QSet<uint> radios;
    for (const RadioStationRecord& record : qAsConst(radioStations))
        radios.insert(record.channelId);
    // With endpoints 7 and 9, an element bound to 12 moves to 7 and one bound to 9 stays; with no
    // endpoints at all, 12 becomes 0.
    const uint fallback = endpoints.isEmpty() ? 0u : uint(endpoints.first());
    // After a failed read of the position's endpoints the empty tree says nothing about them.
    const bool endpointsKnown = !db || sipEndpointsRead;
    auto rebind = [&](QWidget* widget) {
        if (!endpointsKnown)
            return;
        // Read by property name, which lets one lambda serve three widget classes; id 0 means
        // unbound and stays so.
        const uint id = widget->property("channelID").toUInt();
        if (id != 0 && !endpoints.contains(int(id)))
            widget->setProperty("channelID", fallback);
    };
    for (QWidget* widget : ui->guiContainer->findChildren<QWidget*>()) {
        if (qobject_cast<ZURVButton*>(widget) || qobject_cast<ZURVRadioStationGgs*>(widget)
            || qobject_cast<ZURVRadioStationEd137*>(widget)) {
            rebind(widget);
        } else if (auto* station = qobject_cast<ZURVRadioStation*>(widget)) {
            const bool noChannels = station->bssSwitch() || station->pttSwitch();
            QVector<uint> rx = station->rxChannels;
            QVector<uint> tx = station->txChannels;
            // Both copies are brought to at least four entries so that the index loop stays in
            // range: with only 5 known, {5, 8} becomes {5, 0, 0, 0}.
            for (QVector<uint>* list : {&rx, &tx}) {
                while (list->size() < 4)
                    list->append(0);
                for (int i = 0; i < 4; ++i) {
                    if (noChannels || !radios.contains(list->at(i)))
                        (*list)[i] = 0;
                }
            }
            // The setter runs only for a real difference; a list that was merely padded also
            // counts as one.
            if (rx != station->rxChannels)
                station->setRxChannels(rx);
            if (tx != station->txChannels)
                station->setTxChannels(tx);
        }
    }
}

// The four channel properties of a radio station are the designer's placeholder (switches: 0);
// the channel lists stay as they are.
void TerminalEditor::resetRadioStationChannels()
{
    for (ZURVRadioStation* station : ui->guiContainer->findChildren<ZURVRadioStation*>()) {
        // The || binds before the ?:, so either switch kind gives 0.
        const uint id = station->bssSwitch() || station->pttSwitch() ? 0u : ZURVRadioStation::DesignerChannelId;
        station->setChannelID(id);
        station->setChannelID2(id);
        station->setChannelID3(id);
        station->setChannelID4(id);
    }
}

/*
 * Builds tree rows for a gateway's SNMP properties and moves values between those cells and the
 * gateway. propertyRow stores the property's index in the value cell; fillGroupValues and
 * writeProperty find the property through it, so a caller may skip or rename rows. The caller's
 * handleChanges flag is down while code fills a cell, so that the editor's change handler does not
 * take the fill for an operator's edit. The remaining functions serve the editors' trigger writes,
 * file dialog, progress bar and tables.
 */
#include "gatewayeditortree.h"
#include "tablerowheight.h"

#include "appstate.h"
#include "cnorggwproperties.h"
#include "csnmpvalue.h"
#include "elementeditorframe.h"
#include "norggwconfigmodel.h"

#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QTreeView>
#include <QHeaderView>
#include <QTableView>
#include <QStandardItemModel>
#include <QCoreApplication>
#include <QStandardItem>

namespace GatewayEditorTree {

QStandardItem* groupRow(QStandardItem* parent, const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    parent->appendRow(item);
    return item;
}

QStandardItem* propertyRow(QStandardItem* parent, CNORGGWProperties* group, int index, RowClass rowClass,
                           const QString& shownName)
{
    CNORGGWProperty* property = group->property(index);
    QString help;
    const int kind = gwHelpKind(property->help(), &help);
    auto* name = new QStandardItem(shownName.isEmpty() ? property->name() : shownName);
    name->setEditable(false);
    name->setToolTip(help);
    name->setWhatsThis(help);
    name->setData(help, HelpTextRole);
    // Until fillGroupValues runs, the value cell holds the property's index as its text, so
    // property 3 reads "3".
    auto* value = new QStandardItem(QString::number(index));
    value->setToolTip(help);
    value->setWhatsThis(help);
    value->setData(help, HelpTextRole);
    value->setData(kind, HelpKindRole);
    value->setData(index, PropertyIndexRole);
    // State and Fixed rows are locked whatever their help kind, a Description row only when the
    // kind is 4. fillGroupValues leaves cells with this role alone, so the lock outlasts a switch
    // to editing.
    const bool readOnly = rowClass == RowClass::State || rowClass == RowClass::Fixed
        || (rowClass == RowClass::Description && kind == 4);
    value->setData(readOnly, ReadOnlyRole);
    value->setEditable(rowClass == RowClass::Parameter || (rowClass == RowClass::Description && kind != 4));
    parent->appendRow({name, value});
    return name;
}

void fillGroupValues(QStandardItem* parent, CNORGGWProperties* group, bool current, bool editable,
                     bool& handleChanges)
{
    // The two reads serve different halves of a property, so the same flag has to choose between
    // alternative() and primary() below.
    if (current)
        group->readAllAlternative();
    else
        group->readAll();
    for (int r = 0; r < parent->rowCount(); ++r) {
        // Nested group rows have no second cell and channel rows carry no index in theirs, so both
        // are passed over.
        QStandardItem* value = parent->child(r, 1);
        if (!value || !value->data(PropertyIndexRole).isValid())
            continue;
        CNORGGWProperty* property = group->property(value->data(PropertyIndexRole).toInt());
        if (!property)
            continue;
        // setData and setEditable both make the model report a change, which the editor would
        // answer with a write. The former flag is put back instead of true, so a caller that had
        // already lowered it keeps it lowered.
        const bool saved = handleChanges;
        handleChanges = false;
        value->setData((current ? property->alternative() : property->primary())->value(), Qt::EditRole);
        if (!value->data(ReadOnlyRole).toBool())
            value->setEditable(editable && value->data(HelpKindRole).toInt() != 4);
        handleChanges = saved;
    }
}

void writeProperty(CNORGGWProperties* group, QStandardItem* item, const ElementEditorFrame* frame,
                   bool& handleChanges)
{
    if (!item->data(PropertyIndexRole).isValid())
        return;
    CNORGGWProperty* property = group->property(item->data(PropertyIndexRole).toInt());
    if (!property)
        return;
    // The text goes into the primary value before write() is called, as write() is given only the
    // property. A read-only property ends here without a write or an error box.
    property->primary()->setValue(item->data(Qt::EditRole).toString(), false);
    if (property->isReadOnly() || group->write(property))
        return;
    frame->showError(QCoreApplication::translate("QObject", "Ошибка записи параметра \"%1\": %2")
                         .arg(property->name(), group->errorText()));
    // The cell shows what the gateway holds, not the refused text.
    group->read(property, false);
    // Putting the held value back is itself a cell change; with the flag up it would start another
    // write.
    const bool saved = handleChanges;
    handleChanges = false;
    item->setData(property->primary()->value(), Qt::EditRole);
    handleChanges = saved;
}

bool writeTrigger(CNORGGWProperties* group, const ElementEditorFrame* frame, const QString& failureText)
{
    group->property(0)->primary()->setInt(1);
    if (group->writeAll())
        return true;
    frame->showError(failureText.arg(group->errorText()));
    return false;
}

// removeRows destroys the former items, so pointers to them are dead afterwards and the caller has
// to keep the returned row instead. The flag ends up true whatever it was before.
QStandardItem* showConnectingRow(QStandardItemModel* model, QTreeView* view, const QString& address,
                                 bool& handleChanges)
{
    handleChanges = false;
    model->removeRows(0, model->rowCount());
    auto* row = new QStandardItem(QCoreApplication::translate("GatewayEditorTree",
                                                              "Подключение к шлюзу по адресу %1...")
                                      .arg(address));
    row->setEditable(false);
    model->appendRow(row);
    view->setFirstColumnSpanned(0, QModelIndex(), true);
    handleChanges = true;
    return row;
}

QByteArray choosePatternFile(QWidget* parent, const QString& filter)
{
    const QString fileName = QFileDialog::getOpenFileName(
        parent, QCoreApplication::translate("QObject", "Выберите файл паттерна"), patternsDir, filter, nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != 64)
        return QByteArray();
    // The size test does not guarantee a full read, so a short one is caught here and gives an
    // empty result.
    const QByteArray bytes = file.read(64);
    return bytes.size() == 64 ? bytes : QByteArray();
}

void showProgress(QProgressBar* bar, int value, int total)
{
    // With total 4, value 0 shows 1 of 5 and value 3 shows 4 of 5, while value 4 fills the bar.
    // The maximum is set first because QProgressBar ignores a value outside its range.
    if (value != total) {
        bar->setMaximum(total + 1);
        bar->setValue(value + 1);
    } else {
        bar->setMaximum(total);
        bar->setValue(total);
    }
    bar->show();
}

void setUpTableView(QTableView* view, bool stateTable)
{
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setTextElideMode(Qt::ElideMiddle);
    view->setIconSize(QSize(16, 16));
    view->horizontalHeader()->setMinimumSectionSize(24);
    view->horizontalHeader()->setDefaultSectionSize(160);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->hide();
    setTableRowHeight(view, 21);
    view->setEditTriggers(stateTable ? QAbstractItemView::NoEditTriggers
                                     : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

} // namespace GatewayEditorTree
